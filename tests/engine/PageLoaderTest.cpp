/*
 * These tests drive CPageLoader from a thread that pumps messages and compare what its sink hears
 * with what a local http server, files, resources or hand-written protocols supply. Start is
 * expected to return before any callback, so a test starts a load, pumps until the sink has its
 * "done", then reads the stored result. The http cases get their data through urlmon, where the
 * protocol classes here can be registered to answer a request, hand it back or hold it. Sinks are
 * declared before the loaders that point to them, so a loader is gone before its sink.
 * Registrations and the body limit act on the whole process and are undone by destructors.
 */
#include "support/TestHttpServer.h"

#include "support/ProtocolFactory.h"
#include "support/MessagePump.h"
#include "support/TempFolder.h"

#include "engine/PageLoader.h"
#include "engine/FailingAllocations.h"

#include <gtest/gtest.h>

#include <urlmon.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

// The macro has to expand to a string literal, because the two parts are joined at compile time.
// The http server is built on the same folder, so page.htm can be loaded from disk and over http
// and be expected to hold the same text.
const char kLoaderData[] = KORVALO_TEST_DATA "/engine/loader";

// Runs the message loop until done() holds; false when timeoutMs passes first.
void PumpFor(DWORD ms)
{
    // The condition never holds, so the full time is spent pumping. Tests use this to show that
    // something does not happen: a late or second callback would be delivered during the wait and
    // change the counts checked afterwards.
    PumpUntil([] { return false; }, ms);
}

// Every callback in order: "redirect <url>", "progress", "status", "done".
class CRecordingSink : public IPageLoadSink {
public:
    void OnLoadRedirect(CPageLoader* p, const std::string& url) override { Record(p, "redirect " + url); }
    void OnLoadProgress(CPageLoader* p, ULONG nProgress, ULONG nMax) override
    {
        // A total of 0 is taken as unknown and not compared. A violation is only remembered here;
        // ExpectWellOrdered reports it once the load is over.
        if (nMax && nProgress > nMax)
            progressOverMax = true;
        Record(p, "progress");
    }
    void OnLoadStatusText(CPageLoader* p, const CString&) override { Record(p, "status"); }
    void OnLoadDone(CPageLoader* p, const CPageLoadResult& result) override
    {
        // The result is stored before Record runs, because Record calls the hook and hooks ask
        // DoneCount whether this was the end. In the other order a hook that deletes the loader at
        // its first "done" would see a count of 0 and do nothing.
        results.push_back(result);
        Record(p, "done");
    }

    int DoneCount() const { return (int)results.size(); }
    // The wait ends at n or more, so a surplus "done" does not turn into a timeout. Tests that
    // need an exact number pump a little longer and then compare DoneCount.
    bool WaitDone(int n = 1, DWORD ms = 10000) { return PumpUntil([&] { return DoneCount() >= n; }, ms); }
    // Needs at least one finished load, since back() on an empty vector is undefined. Callers wait
    // first or look at results.empty().
    const CPageLoadResult& Result() const { return results.back(); }
    std::vector<std::string> Kinds() const
    {
        // Cuts each entry at its first space, so "redirect" followed by an address becomes just
        // "redirect". An entry without a space, such as "done", is kept whole because find gives
        // npos and substr then takes everything.
        std::vector<std::string> kinds;
        for (const auto& e : log)
            kinds.push_back(e.substr(0, e.find(' ')));
        return kinds;
    }

    std::vector<std::string> log;
    // Runs parallel to log: cookies[i] is the cookie of the loader that caused log[i]. That is how
    // a test with several loaders on one sink tells them apart.
    std::vector<UINT_PTR> cookies;
    std::vector<CPageLoadResult> results;
    bool progressOverMax = false;
    // Runs after each callback has been recorded.
    std::function<void(CPageLoader*)> after;

private:
    // The cookie is read before the hook runs because the hook may delete p. Nothing may touch p
    // after the call to the hook.
    void Record(CPageLoader* p, const std::string& what)
    {
        log.push_back(what);
        cookies.push_back(p->GetCookie());
        if (after)
            after(p);
    }
};

// One "done", last; redirects only before it.
void ExpectWellOrdered(const CRecordingSink& sink)
{
    // With exactly one "done" and that one in last place, a redirect can only stand before it. The
    // empty check comes first because back() needs an element; its ASSERT leaves this function
    // only, so the calling test carries on.
    auto kinds = sink.Kinds();
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ("done", kinds.back());
    EXPECT_EQ(1, std::count(kinds.begin(), kinds.end(), "done"));
    EXPECT_FALSE(sink.progressOverMax);
}

// ---- a namespace handler of the test's own ----------------------------------------

// Answers addresses ending in "/filtered" with its own bytes and leaves the
// rest to the system's handler.
class CTestNamespaceHandler : public IInternetProtocol {
public:
    // Static because urlmon creates the handler objects through a class factory and the test never
    // holds one. The addresses stay readable after the registration has ended; the next
    // CNamespaceRegistration empties the list.
    static std::vector<std::string> s_starts;
    // The bind flags and verb of each request, as a content filter reads them.
    static std::vector<std::pair<DWORD, DWORD>> s_bindInfo;

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IInternetProtocolRoot) ||
            IsEqualIID(riid, IID_IInternetProtocol)) {
            *ppv = static_cast<IInternetProtocol*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return (ULONG)++m_nRef; }
    STDMETHOD_(ULONG, Release)() override
    {
        ULONG n = (ULONG)--m_nRef;
        if (!n)
            delete this;
        return n;
    }

    // Records each request, then decides. An address it does not want is handed back before
    // anything has been reported to pSink, so the default handler starts with an untouched sink. A
    // wanted one is answered completely inside this call: type, data, then result.
    STDMETHOD(Start)(LPCWSTR szUrl, IInternetProtocolSink* pSink, IInternetBindInfo* pBindInfo, DWORD, HANDLE_PTR) override
    {
        std::wstring url = szUrl ? szUrl : L"";
        // Each wide character is narrowed to one char, which keeps ASCII addresses such as the
        // test server's intact.
        s_starts.push_back(std::string(url.begin(), url.end()));
        DWORD flags = 0;
        BINDINFO info = {};
        // GetBindInfo reads cbSize to learn how large a structure the caller has, so it must be
        // set before the call. What the call fills in, such as post data, belongs to the caller
        // and is freed by ReleaseBindInfo.
        info.cbSize = sizeof(info);
        if (pBindInfo && SUCCEEDED(pBindInfo->GetBindInfo(&flags, &info))) {
            s_bindInfo.push_back({flags, info.dwBindVerb});
            ReleaseBindInfo(&info);
        }
        // "/filtered" is 9 characters long. The length test comes first so that size() - 9 cannot
        // wrap round on a shorter address. An address ending in "/page.htm", also 9 characters,
        // passes the length test, differs in the comparison and goes back to the system.
        if (url.size() < 9 || url.compare(url.size() - 9, 9, L"/filtered") != 0)
            return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
        pSink->ReportProgress(BINDSTATUS_MIMETYPEAVAILABLE, L"text/html");
        // The whole body is in memory already, so this one notification is the first, the last and
        // the complete one, with progress equal to the total. The result follows it because it
        // marks the end of the answer.
        pSink->ReportData(BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE,
                          (ULONG)m_data.size(), (ULONG)m_data.size());
        pSink->ReportResult(S_OK, 0, nullptr);
        return S_OK;
    }
    STDMETHOD(Continue)(PROTOCOLDATA*) override { return S_OK; }
    STDMETHOD(Abort)(HRESULT, DWORD) override { return S_OK; }
    STDMETHOD(Terminate)(DWORD) override { return S_OK; }
    STDMETHOD(Suspend)() override { return E_NOTIMPL; }
    STDMETHOD(Resume)() override { return E_NOTIMPL; }
    STDMETHOD(Read)(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        // Never copies more than is left, so a read past the end gives 0 bytes. S_FALSE comes
        // together with the last bytes: the body has 49, so reads of 32 give 32 with S_OK, then 17
        // with S_FALSE.
        ULONG n = (ULONG)std::min<size_t>(cb, m_data.size() - m_nRead);
        memcpy(pv, m_data.data() + m_nRead, n);
        m_nRead += n;
        if (pcbRead)
            *pcbRead = n;
        return m_nRead == m_data.size() ? S_FALSE : S_OK;
    }
    STDMETHOD(Seek)(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHOD(LockRequest)(DWORD) override { return S_OK; }
    STDMETHOD(UnlockRequest)() override { return S_OK; }

private:
    // Private, so that an object can neither live on the stack nor be deleted from outside;
    // Release does it when the count reaches 0. The count starts at 1 for whoever created the
    // object.
    virtual ~CTestNamespaceHandler() = default;
    LONG m_nRef = 1;
    std::string m_data = "<html><body>the handler's own bytes</body></html>";
    size_t m_nRead = 0;
};

std::vector<std::string> CTestNamespaceHandler::s_starts;
std::vector<std::pair<DWORD, DWORD>> CTestNamespaceHandler::s_bindInfo;

// While it lives, every http load of the process is answered by a T.
template <typename T>
class CHttpNameSpace {
public:
    // The constructor cannot return an error, so success is kept in a flag that tests must check
    // through Registered(). If no session is obtained, the && stops before m_pSession is used.
    explicit CHttpNameSpace(const CLSID& clsid)
    {
        if (CoInternetGetSession(0, &m_pSession, 0) == S_OK &&
            m_pSession->RegisterNameSpace(&m_factory, clsid, L"http", 0, nullptr, 0) == S_OK)
            m_bRegistered = true;
    }
    // Unregisters while the session is still held and while m_factory still exists, since members
    // are destroyed after this body. A registration that failed is not undone, but a session
    // obtained before the failure is still released.
    ~CHttpNameSpace()
    {
        if (m_bRegistered)
            m_pSession->UnregisterNameSpace(&m_factory, L"http");
        if (m_pSession)
            m_pSession->Release();
    }
    // A copy would unregister and release the same session a second time.
    CHttpNameSpace(const CHttpNameSpace&) = delete;
    CHttpNameSpace& operator=(const CHttpNameSpace&) = delete;
    bool Registered() const { return m_bRegistered; }

private:
    CProtocolFactory<T> m_factory;
    IInternetSession* m_pSession = nullptr;
    bool m_bRegistered = false;
};

// {6E1B0A3C-2F4D-4C8B-9A51-0D7E3C2B1F40}
const CLSID CLSID_TestNamespaceHandler = {0x6e1b0a3c, 0x2f4d, 0x4c8b, {0x9a, 0x51, 0x0d, 0x7e, 0x3c, 0x2b, 0x1f, 0x40}};

// Registered for "http" in this process while it lives, as the content filter registers its own.
class CNamespaceRegistration {
public:
    // Emptying the records here lets each registration count from zero. The destructor leaves them
    // alone, so a test can still read them after the handler has gone.
    CNamespaceRegistration() : m_nameSpace(CLSID_TestNamespaceHandler)
    {
        CTestNamespaceHandler::s_starts.clear();
        CTestNamespaceHandler::s_bindInfo.clear();
    }
    bool Registered() const { return m_nameSpace.Registered(); }

private:
    CHttpNameSpace<CTestNamespaceHandler> m_nameSpace;
};

// Gives each test its own http server and an OLE-initialised thread. Load wraps the usual run of
// one request; tests that must act while a load is under way create their own CPageLoader instead.
class PageLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // OleInitialize must be matched by OleUninitialize in TearDown. SUCCEEDED also accepts
        // S_FALSE, the answer when the thread had been initialised already.
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        ASSERT_TRUE(m_server.Start());
    }
    void TearDown() override
    {
        m_server.Stop();
        OleUninitialize();
    }

    // Runs one request to its end with a loader that lives only for this call. The sink must be
    // fresh, because an empty log right after Start is what shows that Start makes no callback
    // itself. Failures are recorded without stopping, so the caller still gets a result to
    // examine.
    CPageLoadResult Load(const CPageLoadRequest& request, CRecordingSink& sink)
    {
        CPageLoader loader(&sink);
        loader.Start(request);
        EXPECT_TRUE(loader.IsLoading());
        EXPECT_TRUE(sink.log.empty()) << "a callback came from inside Start";
        EXPECT_TRUE(sink.WaitDone()) << request.url;
        EXPECT_FALSE(loader.IsLoading());
        // After a timeout there is no result to take, so a default one is returned in place of
        // back() on an empty vector.
        return sink.results.empty() ? CPageLoadResult() : sink.Result();
    }
    CPageLoadResult Load(const std::string& url, CRecordingSink& sink)
    {
        CPageLoadRequest request;
        request.url = url;
        return Load(request, sink);
    }

    // Returns copies of the server's records whose path matches exactly, query included:
    // "/form?x=1" is not found under "/form", although its response is registered under that
    // shorter path.
    std::vector<CTestHttpRequest> RequestsFor(const std::string& path) const
    {
        std::vector<CTestHttpRequest> found;
        for (const auto& r : m_server.Requests())
            if (r.path == path)
                found.push_back(r);
        return found;
    }

    CTestHttpServer m_server{kLoaderData};
};

// The network tests run twice: straight, and with a namespace handler in the
// process that hands every request back to the system (the content filter's
// usual answer), so the loads must come through it unchanged.
class PageLoaderHttpTest : public PageLoaderTest, public ::testing::WithParamInterface<bool> {
protected:
    // The handler is registered for the cases with parameter true only. It stays registered for
    // the test's whole run, so a load made anywhere in the test goes through it.
    void SetUp() override
    {
        PageLoaderTest::SetUp();
        if (GetParam()) {
            m_pHandler = std::make_unique<CNamespaceRegistration>();
            ASSERT_TRUE(m_pHandler->Registered());
        }
    }
    void TearDown() override
    {
        // Every case loads over http at least once: the handler was asked.
        if (m_pHandler) {
            // Guards against a run that passes without having met the handler, which would merely
            // repeat the straight run.
            EXPECT_FALSE(CTestNamespaceHandler::s_starts.empty());
        }
        // The handler goes before the base class shuts OLE down, because its destructor still
        // calls the urlmon session.
        m_pHandler.reset();
        PageLoaderTest::TearDown();
    }

    std::unique_ptr<CNamespaceRegistration> m_pHandler;
};

// Turns the parameter into a readable suffix, giving names such as
// Loads/PageLoaderHttpTest.RedirectGivesTheFinalUrl/Straight. Google Test wants such suffixes
// built from letters and digits.
INSTANTIATE_TEST_SUITE_P(Loads, PageLoaderHttpTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "ThroughNamespaceHandler" : "Straight");
});

// ---- http ---------------------------------------------------------------------

TEST_P(PageLoaderHttpTest, HttpAnswerCarriesStatusTypeCharsetAndBody)
{
    CTestHttpResponse utf8;
    utf8.contentType = "text/html; charset=UTF-8";
    // The two escapes are the UTF-8 bytes of an e with an acute accent. A hex escape runs on as
    // long as hex digits follow, so it matters that the next character is "<".
    utf8.body = "<html><body>caf\xC3\xA9</body></html>";
    m_server.SetResponse("/utf8", utf8);
    CTestHttpResponse quoted;
    quoted.contentType = "text/plain;Charset=\"ISO-8859-2\"";
    quoted.body = "plain";
    m_server.SetResponse("/quoted", quoted);
    CTestHttpResponse missing;
    missing.status = 404;
    missing.body = "<html><body>No such page here</body></html>";
    m_server.SetResponse("/missing", missing);
    // Far more than one read: every byte, NULs included, in order.
    CTestHttpResponse big;
    big.contentType = "application/octet-stream";
    // Grows the body to at least 3 MiB. Each round adds the byte i % 251 and then i in decimal:
    // round 0 gives NUL and "0", round 251 gives NUL and "251". The running number makes a lost,
    // repeated or swapped block show up as a difference.
    for (int i = 0; big.body.size() < (3u << 20); i++)
        big.body += std::string(1, (char)(i % 251)) + std::to_string(i);
    m_server.SetResponse("/big", big);

    const struct {
        const char* path;
        int status;
        const char* type;
        // Expected in lower case and without quotes: UTF-8 becomes utf-8 and "ISO-8859-2" becomes
        // iso-8859-2. It is empty when the answer names no charset.
        const char* charset;
        // A std::string where the others are char pointers, because the big body contains NULs and
        // would end at the first one.
        std::string body;
    } cases[] = {
        {"/utf8", 200, "text/html", "utf-8", utf8.body},
        {"/quoted", 200, "text/plain", "iso-8859-2", "plain"},
        {"/page.htm", 200, "text/html", "", "<html><head><title>Loader page</title></head><body><p>Plain page</p></body></html>\n"},
        // An HTTP error is a page of its own, not a failed load.
        {"/missing", 404, "text/html", "", missing.body},
        {"/big", 200, "application/octet-stream", "", big.body},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CRecordingSink sink;
        CPageLoadResult r = Load(m_server.Url(c.path), sink);
        EXPECT_EQ(S_OK, r.hr) << std::hex << r.hr << " " << (LPCSTR)r.strErrorText;
        EXPECT_EQ(c.status, r.nHttpStatus);
        EXPECT_EQ(c.type, r.contentType);
        EXPECT_EQ(c.charset, r.charset);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both bodies on a mismatch, and
        // one of them is over 3 MiB. The message shows the sizes and the first 200 bytes instead.
        EXPECT_TRUE(c.body == r.body) << "expected " << c.body.size() << " bytes: " << c.body.substr(0, 200)
                                      << "\ngot " << r.body.size() << " bytes: " << r.body.substr(0, 200);
        EXPECT_EQ(m_server.Url(c.path), r.url);
        ExpectWellOrdered(sink);
    }
}

// The body limit lowered for one test.
struct CBodyLimit {
    // Read by its own initialiser before the constructor body sets the new limit, so it holds the
    // earlier value. The limit is static in CPageLoader; the destructor puts it back even when an
    // ASSERT leaves the test early, otherwise later tests would run with it.
    size_t old = CPageLoader::MaxBodySize();
    explicit CBodyLimit(size_t cb) { CPageLoader::SetMaxBodySize(cb); }
    ~CBodyLimit() { CPageLoader::SetMaxBodySize(old); }
};

TEST_P(PageLoaderHttpTest, ABodyOverTheSizeLimitFailsTheLoad)
{
    CBodyLimit limit(64 * 1024);
    CTestHttpResponse big, fits;
    // 204800 bytes against a limit of 65536 must fail, while the second body has exactly 65536 and
    // must load: the limit itself is still allowed. A refused body is expected to be dropped
    // whole, not cut to size.
    big.body = std::string(200 * 1024, 'x');
    fits.body = std::string(64 * 1024, 'y');
    m_server.SetResponse("/big", big);
    m_server.SetResponse("/fits", fits);
    CRecordingSink sink;
    CPageLoadResult r = Load(m_server.Url("/big"), sink);
    EXPECT_EQ(CPageLoader::kBodyTooLarge, r.hr) << std::hex << r.hr;
    EXPECT_TRUE(r.body.empty());
    EXPECT_FALSE(r.strErrorText.IsEmpty());
    CRecordingSink sink2;
    r = Load(m_server.Url("/fits"), sink2);
    EXPECT_EQ(S_OK, r.hr) << std::hex << r.hr;
    EXPECT_EQ(fits.body, r.body);
}

TEST_P(PageLoaderHttpTest, RedirectGivesTheFinalUrl)
{
    // Both kinds of redirect go through the same path, each pass replacing the response for
    // "/old". The result must carry the target's address, status 200 and body; the 301 or 302 and
    // its "elsewhere" text must not reach it.
    for (int status : {301, 302}) {
        SCOPED_TRACE(status);
        CTestHttpResponse moved;
        moved.status = status;
        moved.headers = {{"Location", m_server.Url("/moved.htm")}};
        moved.body = "elsewhere";
        m_server.SetResponse("/old", moved);
        CRecordingSink sink;
        CPageLoadResult r = Load(m_server.Url("/old"), sink);
        EXPECT_EQ(S_OK, r.hr);
        EXPECT_EQ(200, r.nHttpStatus);
        EXPECT_EQ(m_server.Url("/moved.htm"), r.url);
        EXPECT_EQ("<html><body>Moved here</body></html>\n", r.body);
        ExpectWellOrdered(sink);
        EXPECT_NE(sink.log.end(), std::find(sink.log.begin(), sink.log.end(), "redirect " + m_server.Url("/moved.htm")));
    }
}

TEST_P(PageLoaderHttpTest, RefusedConnectionIsAnErrorWithText)
{
    // A port that was free a moment ago: nobody listens there.
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    // The zeroed structure leaves the port at 0, which asks the system to pick a free one.
    // getsockname then tells which it was, and closing the socket leaves that port without a
    // listener, so a connection to it is refused.
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof(addr);
    ASSERT_EQ(0, bind(s, (sockaddr*)&addr, sizeof(addr)));
    ASSERT_EQ(0, getsockname(s, (sockaddr*)&addr, &len));
    closesocket(s);
    std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";

    CRecordingSink sink;
    CPageLoadResult r = Load(url, sink);
    EXPECT_TRUE(FAILED(r.hr));
    EXPECT_FALSE(r.strErrorText.IsEmpty());
    EXPECT_TRUE(r.body.empty());
    ExpectWellOrdered(sink);
}

TEST_P(PageLoaderHttpTest, PostSendsDataAndExtraHeaders)
{
    CPageLoadRequest request;
    request.url = m_server.Url("/form?x=1");
    // The length 14 covers the 13 characters written and the literal's closing NUL. The data
    // therefore contains control bytes and a NUL, and arrives complete only if it is sent by
    // length and not as a C string.
    request.postData = std::string("name=a+b&v=\x01\x02", 14);
    request.headers = "Content-Type: application/x-www-form-urlencoded\r\nX-Korvalo-Test: yes";
    CTestHttpResponse ok;
    ok.body = "posted";
    m_server.SetResponse("/form", ok);

    CRecordingSink sink;
    CPageLoadResult r = Load(request, sink);
    EXPECT_EQ(S_OK, r.hr);
    EXPECT_EQ("posted", r.body);
    auto seen = RequestsFor("/form?x=1");
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("POST", seen[0].method);
    EXPECT_EQ(request.postData, seen[0].body);
    // The server's header map is asked with lower-case names, whatever case the request used. The
    // subscript would insert a missing key, which is harmless on this copy; the check for absence
    // further down uses count instead.
    EXPECT_EQ("yes", seen[0].headers["x-korvalo-test"]);
    EXPECT_EQ("application/x-www-form-urlencoded", seen[0].headers["content-type"]);

    // A plain load of the same address is a GET with no body.
    CRecordingSink again;
    Load(m_server.Url("/form?x=2"), again);
    auto get = RequestsFor("/form?x=2");
    ASSERT_EQ(1u, get.size());
    EXPECT_EQ("GET", get[0].method);
    EXPECT_TRUE(get[0].body.empty());
    EXPECT_EQ(0u, get[0].headers.count("x-korvalo-test"));
}

TEST_P(PageLoaderHttpTest, TwoLoadsAtOnceEachGetTheirOwnAnswer)
{
    CTestHttpResponse a, b;
    a.body = "first answer";
    b.body = "second answer";
    m_server.SetResponse("/a", a);
    m_server.SetResponse("/b", b);
    CRecordingSink sink;
    // Three loaders share one sink, two on http and one on a local file, so their callbacks may
    // mix in the log. The cookies set next are the only thing that ties an entry to its load.
    CPageLoader first(&sink), second(&sink), third(&sink);
    first.SetCookie(1);
    second.SetCookie(2);
    third.SetCookie(3);
    CPageLoadRequest request;
    request.url = m_server.Url("/a");
    first.Start(request);
    request.url = m_server.Url("/b");
    second.Start(request);
    request.url = std::string(kLoaderData) + "/page.htm";
    third.Start(request);
    ASSERT_TRUE(sink.WaitDone(3));
    // Leaves time for a surplus "done" to arrive before the exact count is checked.
    PumpFor(100);
    ASSERT_EQ(3, sink.DoneCount());
    std::map<UINT_PTR, std::string> bodies;
    // The log holds every callback, but results only the finished loads, so n moves on at each
    // "done" alone. If "done" stands at log positions 4 and 7, they pair with results 0 and 1, and
    // the cookie at the same log position names the loader.
    for (size_t i = 0, n = 0; i < sink.log.size(); i++)
        if (sink.log[i] == "done")
            bodies[sink.cookies[i]] = sink.results[n++].body;
    EXPECT_EQ("first answer", bodies[1]);
    EXPECT_EQ("second answer", bodies[2]);
    EXPECT_NE(std::string::npos, bodies[3].find("Plain page"));
}

// ---- cancel ----------------------------------------------------------------------

// A server that writes raw answers of the test's own: each connection gets
// answer(n) for the n-th request (from 0); with hold set it then keeps the
// connection open until released, as a slow server would.
class CRawServer {
public:
    // Only stores its arguments. Start opens the socket and the thread, and must have succeeded
    // before Url gives a usable address.
    CRawServer(std::function<std::string(int)> answer, bool bHold) : m_answer(std::move(answer)), m_bHold(bHold) {}
    bool Start()
    {
        m_listen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int len = sizeof(addr);
        if (bind(m_listen, (sockaddr*)&addr, sizeof(addr)) || listen(m_listen, 4) ||
            getsockname(m_listen, (sockaddr*)&addr, &len))
            return false;
        m_port = ntohs(addr.sin_port);
        // A manual-reset event: once set it stays set, so a connection accepted after Release is
        // not held either. It is created before the thread, because Serve waits on it; the
        // listening socket and port are ready by then for the same reason.
        m_release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        m_thread = std::thread([this] { Serve(); });
        return true;
    }
    // The order matters. Release ends a wait in Serve, closing the listening socket makes accept
    // fail so that the thread returns, and join waits for that. The event is closed last because
    // the thread may use it until then. The thread is not joinable when Start failed.
    ~CRawServer()
    {
        Release();
        closesocket(m_listen);
        if (m_thread.joinable())
            m_thread.join();
        CloseHandle(m_release);
    }
    void Release() { SetEvent(m_release); }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    // Atomic because the server thread raises it while the test thread polls it.
    std::atomic<int> answered{0};

private:
    // Handles one connection at a time on the server thread, so a held connection also keeps the
    // next one waiting. The loop ends when accept fails, which is how the destructor stops it.
    void Serve()
    {
        for (;;) {
            SOCKET s = accept(m_listen, nullptr, nullptr);
            if (s == INVALID_SOCKET)
                return;
            std::string request;
            char buf[4096];
            // Reads up to the blank line that ends the headers. The end may be split over two
            // reads, so the gathered text is searched, not the last piece. A closed or failed
            // connection ends the reading but is still answered and counted.
            while (request.find("\r\n\r\n") == std::string::npos) {
                int n = recv(s, buf, sizeof(buf), 0);
                if (n <= 0)
                    break;
                request.append(buf, (size_t)n);
            }
            std::string out = m_answer(answered.load());
            send(s, out.data(), (int)out.size(), 0);
            // Raised only after send has returned, so a value above 0 tells the test that the
            // answer has been handed to the socket. The answer function was given the earlier
            // value and therefore counts from 0.
            answered++;
            // The wait comes before the connection is shut down, so the client sees an open
            // connection that has gone quiet. The 15 seconds are a limit for a test that never
            // calls Release.
            if (m_bHold)
                WaitForSingleObject(m_release, 15000);
            shutdown(s, SD_BOTH);
            closesocket(s);
        }
    }

    std::function<std::string(int)> m_answer;
    bool m_bHold;
    SOCKET m_listen = INVALID_SOCKET;
    unsigned short m_port = 0;
    HANDLE m_release = nullptr;
    std::thread m_thread;
};

// The headers and the start of a long body, the rest never comes.
std::string SlowAnswer(int)
{
    // Promises 200000 bytes and delivers 8204: 12 for the two tags and 8192 for the filling. The
    // client therefore has data to report but no complete body.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 200000\r\nConnection: close\r\n\r\n"
           "<html><body>" + std::string(8192, 'x');
}

TEST_P(PageLoaderHttpTest, CancelBeforeAnyDataReportsNothing)
{
    // One address for each way a load is answered: over http, from a file, and without any source
    // to read. Cancelling has to silence all three.
    const std::string urls[] = {m_server.Url("/page.htm"), std::string(kLoaderData) + "/page.htm", "about:blank"};
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        CRecordingSink sink;
        CPageLoader loader(&sink);
        CPageLoadRequest request;
        request.url = url;
        loader.Start(request);
        // Cancelled before the message loop has run once, so whatever Start has queued or begun is
        // still undelivered. The pumping afterwards gives such leftovers the chance to reach the
        // sink, which must stay empty.
        loader.Cancel();
        EXPECT_FALSE(loader.IsLoading());
        PumpFor(300);
        EXPECT_TRUE(sink.log.empty());
        // The loader is good for the next load.
        loader.Start(request);
        ASSERT_TRUE(sink.WaitDone());
        EXPECT_EQ(S_OK, sink.Result().hr);
    }
}

TEST_P(PageLoaderHttpTest, CancelOrDestroyDuringASlowAnswerEndsIt)
{
    for (bool bDestroy : {false, true}) {
        SCOPED_TRACE(bDestroy ? "destroy" : "cancel");
        CRawServer slow(SlowAnswer, true);
        ASSERT_TRUE(slow.Start());
        CRecordingSink sink;
        auto loader = std::make_unique<CPageLoader>(&sink);
        CPageLoadRequest request;
        request.url = slow.Url("/slow");
        loader->Start(request);
        // Both conditions are needed to act in mid-transfer: the server has sent its part and the
        // sink has heard something. Cancelling earlier would only repeat the case before any data.
        ASSERT_TRUE(PumpUntil([&] { return slow.answered.load() > 0 && !sink.log.empty(); }));
        PumpFor(100);
        EXPECT_EQ(0, sink.DoneCount());
        size_t seen = sink.log.size();
        if (bDestroy)
            loader.reset();
        else
            loader->Cancel();
        // Letting the server close the connection ends the transfer far short of its promised
        // length. A loader still listening would now report an end, so the unchanged number of log
        // entries shows that it no longer does.
        slow.Release();
        PumpFor(500);
        EXPECT_EQ(seen, sink.log.size());
        EXPECT_EQ(0, sink.DoneCount());
    }
}

TEST_P(PageLoaderHttpTest, SinkMayCancelRestartOrDeleteFromItsCallback)
{
    CTestHttpResponse moved;
    moved.status = 302;
    moved.headers = {{"Location", m_server.Url("/moved.htm")}};
    m_server.SetResponse("/old", moved);

    // Deleted at the redirect: nothing more, no crash.
    {
        CRecordingSink sink;
        CPageLoader* loader = new CPageLoader(&sink);
        // Deletes the loader at whichever callback comes first, so the log must stay at one entry.
        // Setting the pointer to null both tells the waiting test and keeps the comparison from
        // matching again.
        sink.after = [&](CPageLoader* p) {
            if (p == loader) {
                delete loader;
                loader = nullptr;
            }
        };
        CPageLoadRequest request;
        request.url = m_server.Url("/old");
        loader->Start(request);
        ASSERT_TRUE(PumpUntil([&] { return loader == nullptr; }));
        PumpFor(300);
        EXPECT_EQ(1u, sink.log.size());
    }
    // Restarted with another address at the first callback: only the second load finishes.
    {
        CRecordingSink sink;
        CPageLoader loader(&sink);
        bool restarted = false;
        // The flag is set before Start, so callbacks of the second load cannot restart it again.
        // The first load must then vanish without a "done", which is why exactly one is expected,
        // for about:blank.
        sink.after = [&](CPageLoader* p) {
            if (!restarted) {
                restarted = true;
                CPageLoadRequest next;
                next.url = "about:blank";
                p->Start(next);
            }
        };
        CPageLoadRequest request;
        request.url = m_server.Url("/old");
        loader.Start(request);
        ASSERT_TRUE(sink.WaitDone());
        PumpFor(300);
        ASSERT_EQ(1, sink.DoneCount());
        EXPECT_EQ("about:blank", sink.Result().url);
    }
    // Deleted in OnLoadDone, the usual end of a sub-resource.
    {
        CRecordingSink sink;
        CPageLoader* loader = new CPageLoader(&sink);
        sink.after = [&](CPageLoader* p) {
            // Earlier callbacks are let through, and the loader is deleted only when a result has
            // been stored. The result stays readable because the sink keeps its own copy.
            if (sink.DoneCount() && p == loader) {
                delete loader;
                loader = nullptr;
            }
        };
        CPageLoadRequest request;
        request.url = m_server.Url("/page.htm");
        loader->Start(request);
        ASSERT_TRUE(PumpUntil([&] { return loader == nullptr; }));
        EXPECT_EQ(S_OK, sink.Result().hr);
    }
    // Replaced by a new loader in OnLoadDone, as a page replaces the one before it.
    {
        CRecordingSink sink;
        std::unique_ptr<CPageLoader> loader(new CPageLoader(&sink));
        sink.after = [&](CPageLoader*) {
            // True only in the callback of the first "done". While the second load runs, DoneCount
            // is still 1 but the newest entry is a different one; at its end the count is 2. The
            // last entry is checked so that the new loader is not replaced again.
            if (sink.DoneCount() == 1 && sink.log.back() == "done") {
                loader.reset(new CPageLoader(&sink));
                loader->SetCookie(2);
                CPageLoadRequest next;
                next.url = "about:blank";
                loader->Start(next);
                // Start must not call the sink directly even when it is itself called from a
                // callback.
                EXPECT_EQ(1, sink.DoneCount());
            }
        };
        CPageLoadRequest request;
        request.url = m_server.Url("/page.htm");
        loader->Start(request);
        ASSERT_TRUE(sink.WaitDone(2));
        PumpFor(200);
        ASSERT_EQ(2, sink.DoneCount());
        EXPECT_EQ("about:blank", sink.Result().url);
        EXPECT_EQ(2u, sink.cookies.back());
    }
}

// ---- answered without the network ------------------------------------------------

std::string ModulePath()
{
    char path[MAX_PATH * 4];
    // Returns the length without the closing NUL, which is passed on so that the string has
    // exactly that many characters.
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
    return std::string(path, n);
}

std::string ModuleName()
{
    std::string path = ModulePath();
    // Without a separator find_last_of gives npos, and npos + 1 is 0, so the whole path is
    // returned.
    return path.substr(path.find_last_of("\\/") + 1);
}

TEST_F(PageLoaderTest, LocalAnswers)
{
    const std::string page = "<html><head><title>Loader page</title></head><body><p>Plain page</p></body></html>\n";
    const std::string resource = "<html><head><title>From the resources</title></head><body>Resource page</body></html>\n";
    std::string folder = kLoaderData;  // Z:/...
    std::string backslashed = folder;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    const std::string module = ModuleName();
    // The explicit length keeps the NUL in the fourth place, where a plain conversion would stop
    // after "BIN". The space after the last escape ends it; a hex digit there would be taken into
    // it.
    const std::string binary("BIN\0\x01\x02\xFF\xFE data\n", 14);
    const struct {
        std::string url;
        // Empty means that the address is reported as it was given. In the table a file address
        // keeps its "%67" and "#top" in the result although page.htm is what gets opened, and only
        // the plain path is rewritten. Resource names match in either case, and a resource may be
        // named by number as well as by text.
        std::string finalUrl;
        const char* type;
        std::string body;
    } cases[] = {
        {"about:blank", "about:blank", "text/html", ""},
        {"file:///" + folder + "/page.htm", "file:///" + folder + "/page.htm", "text/html", page},
        {"file://localhost/" + folder + "/page.htm", "file://localhost/" + folder + "/page.htm", "text/html", page},
        {"file:///" + folder + "/pa%67e.htm#top", "file:///" + folder + "/pa%67e.htm#top", "text/html", page},
        {"file://" + backslashed + "\\resource.bin", "file://" + backslashed + "\\resource.bin",
         "application/octet-stream", binary},
        // A plain path is shown as the file: address it is.
        {backslashed + "\\page.htm", "file:///" + folder + "/page.htm", "text/html", page},
        {"res://" + module + "/LOADERTEST.HTM", "", "text/html", resource},
        {"res://" + module + "/loadertest.htm", "", "text/html", resource},
        {"res://" + module + "/23/LOADERTEST.HTM", "", "text/html", resource},
        {"res://" + module + "/#23/#4101", "", "text/html", resource},
        {"res://" + module + "/#10/LOADERDATA", "", "application/octet-stream", binary},
        // Another module than the program is mapped as data only.
        {"res://" + ModulePath() + "/LOADERTEST.HTM", "", "text/html", resource},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        CRecordingSink sink;
        CPageLoadResult r = Load(c.url, sink);
        EXPECT_EQ(S_OK, r.hr) << std::hex << r.hr << " " << (LPCSTR)r.strErrorText;
        EXPECT_EQ(c.finalUrl.empty() ? c.url : c.finalUrl, r.url);
        EXPECT_EQ(c.type, r.contentType);
        EXPECT_EQ(c.body, r.body);
        // No http answer is involved in these loads, so the status stays 0.
        EXPECT_EQ(0, r.nHttpStatus);
        ExpectWellOrdered(sink);
    }
}

TEST_F(PageLoaderTest, ALocalFileOverTheSizeLimitFailsTheLoad)
{
    CBodyLimit limit(64);  // page.htm has 83 bytes, resource.bin 14
    std::string folder = kLoaderData;
    CRecordingSink sink;
    CPageLoadResult r = Load("file:///" + folder + "/page.htm", sink);
    EXPECT_EQ(CPageLoader::kBodyTooLarge, r.hr) << std::hex << r.hr;
    EXPECT_TRUE(r.body.empty());
    EXPECT_FALSE(r.strErrorText.IsEmpty());
    CRecordingSink sink2;
    r = Load("file:///" + folder + "/resource.bin", sink2);
    EXPECT_EQ(S_OK, r.hr) << std::hex << r.hr;
    EXPECT_EQ(14u, r.body.size());
}

TEST_F(PageLoaderTest, LocalFailuresGiveAnErrorPageText)
{
    const std::string module = ModuleName();
    const std::string folder = kLoaderData;
    // Covers things that do not exist, things of the wrong kind and addresses without a resource
    // name. The exact error is left open; required are a failure code, a text for the user and an
    // empty body.
    const std::string urls[] = {
        "file:///" + folder + "/no-such-page.htm",
        folder + "/no-such-folder/page.htm",
        "file:///" + folder,  // a folder is no document
        "res://" + module + "/NOSUCH.HTM",
        "res://" + module + "/#10/LOADERTEST.HTM",  // right name, wrong type
        "res://no-such-module.dll/LOADERTEST.HTM",
        "res://" + module,
        "res://" + module + "/",
    };
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        CRecordingSink sink;
        CPageLoadResult r = Load(url, sink);
        EXPECT_TRUE(FAILED(r.hr));
        EXPECT_FALSE(r.strErrorText.IsEmpty());
        EXPECT_TRUE(r.body.empty());
        ExpectWellOrdered(sink);
    }
}

// The system's http protocol as a request handed back by a namespace handler
// meets it, standing in for it in this process: it reports its end with its
// whole answer still unread, as a protocol may.
class CEagerHttpProtocol : public IInternetProtocol {
public:
    explicit CEagerHttpProtocol(const std::string& body) : m_body(body) {}
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IInternetProtocolRoot) ||
            IsEqualIID(riid, IID_IInternetProtocol)) {
            *ppv = static_cast<IInternetProtocol*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return (ULONG)++m_nRef; }
    STDMETHOD_(ULONG, Release)() override
    {
        ULONG n = (ULONG)--m_nRef;
        if (!n)
            delete this;
        return n;
    }
    STDMETHOD(Start)(LPCWSTR, IInternetProtocolSink* pSink, IInternetBindInfo*, DWORD, HANDLE_PTR) override
    {
        // Reports the type and then the end, with no ReportData in between. A loader that reads
        // only when told of data would finish with an empty body; here it has to fetch the answer
        // through Read after the result has come.
        pSink->ReportProgress(BINDSTATUS_MIMETYPEAVAILABLE, L"text/html");
        pSink->ReportResult(S_OK, 0, nullptr);
        return S_OK;
    }
    STDMETHOD(Continue)(PROTOCOLDATA*) override { return S_OK; }
    STDMETHOD(Abort)(HRESULT, DWORD) override { return S_OK; }
    STDMETHOD(Terminate)(DWORD) override
    {
        // Counted so that the test can demand exactly one Terminate even though the load fails
        // halfway.
        ++s_nTerminated;
        return S_OK;
    }
    STDMETHOD(Suspend)() override { return E_NOTIMPL; }
    STDMETHOD(Resume)() override { return E_NOTIMPL; }
    STDMETHOD(Read)(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        // Gives at most cb bytes, and S_FALSE with the last of them. A body of over 4 MiB
        // therefore reaches the reader in pieces whose size the reader chooses.
        ULONG n = (ULONG)std::min<size_t>(cb, m_body.size() - m_nRead);
        memcpy(pv, m_body.data() + m_nRead, n);
        m_nRead += n;
        *pcbRead = n;
        return m_nRead == m_body.size() ? S_FALSE : S_OK;
    }
    STDMETHOD(Seek)(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHOD(LockRequest)(DWORD) override { return S_OK; }
    STDMETHOD(UnlockRequest)() override { return S_OK; }

    static int s_nTerminated;

private:
    virtual ~CEagerHttpProtocol() = default;
    LONG m_nRef = 1;
    // A reference, not a copy: the string belongs to the test and has to outlive the factory and
    // the protocols it makes.
    const std::string& m_body;
    size_t m_nRead = 0;
};

int CEagerHttpProtocol::s_nTerminated = 0;

// Hands out protocol objects that all read the same body, so urlmon can create one whenever the
// system's http protocol is asked for.
class CEagerHttpFactory : public IClassFactory {
public:
    explicit CEagerHttpFactory(const std::string& body) : m_body(body) {}
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed answers, because the factory lives on the test's stack and must not delete itself when
    // references are dropped. The test has to revoke it before it goes out of scope.
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(CreateInstance)(IUnknown* pOuter, REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        if (pOuter)
            return CLASS_E_NOAGGREGATION;
        auto* p = new CEagerHttpProtocol(m_body);
        HRESULT hr = p->QueryInterface(riid, ppv);
        // Gives up the creator's reference. After a successful QueryInterface one reference
        // remains and belongs to the caller; after a failed one the count reaches 0 and the object
        // is deleted here.
        p->Release();
        return hr;
    }
    STDMETHOD(LockServer)(BOOL) override { return S_OK; }

private:
    const std::string& m_body;
};

TEST_F(PageLoaderTest, RunningOutOfMemoryWhileReadingFailsTheLoadOnce)
{
    // 4 MiB of filling and 26 bytes of tags, against a limit of 1 MiB on a single allocation. The
    // whole body cannot be gathered in one buffer while that limit holds.
    const std::string body = "<html><body>" + std::string(4 << 20, 'x') + "</body></html>";
    CEagerHttpFactory factory(body);
    DWORD dwCookie = 0;
    // While this registration lasts, creating the http protocol in this process reaches the
    // factory above. The cookie is needed to take it back, which must happen before the factory
    // goes out of scope.
    ASSERT_EQ(S_OK, CoRegisterClassObject(CLSID_HttpProtocol, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                          &dwCookie));
    CNamespaceRegistration handBack;  // hands the request to the system's protocol, which is ours now
    ASSERT_TRUE(handBack.Registered());
    CEagerHttpProtocol::s_nTerminated = 0;

    // Records the end only, and lets memory come back first.
    class CEndSink : public IPageLoadSink {
    public:
        void OnLoadDone(CPageLoader*, const CPageLoadResult& result) override
        {
            // The limit is lifted before the vector grows, so that recording the result cannot
            // fail too. This class overrides OnLoadDone alone; the other callbacks keep what
            // IPageLoadSink gives them.
            FailAllocationsAbove(0);
            hrs.push_back(result.hr);
        }
        std::vector<HRESULT> hrs;
    } sink;
    {
        // The inner scope ends the loader before the class object is revoked and before Terminate
        // calls are counted.
        CPageLoader loader(&sink);
        CPageLoadRequest request;
        request.url = m_server.Url("/large");
        FailAllocationsAbove(1 << 20);
        loader.Start(request);
        // The outcome is kept in a variable and checked only after the limit is off, because a
        // failing check builds messages and needs memory. Lifting the limit again below covers a
        // load that never reached OnLoadDone.
        bool bDone = PumpUntil([&] { return !sink.hrs.empty(); });
        PumpFor(200);
        FailAllocationsAbove(0);
        EXPECT_TRUE(bDone);
        EXPECT_FALSE(loader.IsLoading());
    }
    CoRevokeClassObject(dwCookie);
    ASSERT_EQ(1u, sink.hrs.size());
    EXPECT_EQ(E_OUTOFMEMORY, sink.hrs[0]) << std::hex << sink.hrs[0];
    EXPECT_EQ(1, CEagerHttpProtocol::s_nTerminated);
}

TEST_F(PageLoaderTest, ALocalFileIsReadOffTheWindowThreadInPieces)
{
    std::string folder;
    ASSERT_TRUE(MakeTempFolder("kv-loader", folder));
    const std::string path = folder + "\\big.htm";
    // Several pieces' worth: the reading thread hands them over as they come.
    std::string body = "<html><body>";
    // The numbered lines make 428916 bytes with the tags. Since no two are alike, a piece that is
    // lost, doubled or out of order changes the comparison at the end.
    for (int i = 0; i < 40000; ++i)
        body += "line " + std::to_string(i) + "\n";
    body += "</body></html>";
    {
        // Binary mode keeps each "\n" a single byte, so the file equals the string. The block
        // closes the file before the load opens it.
        std::ofstream out(path, std::ios::binary);
        out << body;
    }
    CRecordingSink sink;
    CPageLoader loader(&sink);
    CPageLoadRequest request;
    request.url = path;
    loader.Start(request);
    EXPECT_TRUE(loader.IsLoading());
    EXPECT_TRUE(sink.log.empty()) << "the file is not read inside Start";
    ASSERT_TRUE(sink.WaitDone());
    EXPECT_EQ(S_OK, sink.Result().hr) << std::hex << sink.Result().hr;
    EXPECT_EQ(body, sink.Result().body);
    ExpectWellOrdered(sink);
    ::DeleteFileA(path.c_str());
    ::RemoveDirectoryA(folder.c_str());
}

TEST_F(PageLoaderTest, OnlyDiskFilesAreReadNeverPipesOrDevices)
{
    // A pipe whose server is there but never writes: a reader of it would wait for ever.
    const std::string name = "korvalo-loader-" + std::to_string(GetCurrentProcessId());
    // The process id in the name keeps test runs side by side from meeting on one pipe. The handle
    // stays open through all the loads, so the pipe exists when the loader is given its address.
    HANDLE hPipe = CreateNamedPipeA(("\\\\.\\pipe\\" + name).c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                    PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, hPipe);
    // The same pipe is named in several spellings, and device names appear bare, in either case,
    // with an extension and below a folder. Each has to be refused in whatever form it comes.
    const std::string urls[] = {
        "\\\\.\\pipe\\" + name, "file://./pipe/" + name,
        "\\\\127.0.0.1\\pipe\\" + name, "file:CON", "file:NUL", "file:nul", "file:COM1", "file:LPT1",
        "file:CONIN$", "C:\\nul.htm", "C:\\windows\\Con", "file:///C:/windows/con.html", "\\\\.\\C:",
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        CRecordingSink sink;
        CPageLoader loader(&sink);
        CPageLoadRequest request;
        request.url = url;
        loader.Start(request);
        // A failed wait is recorded without leaving the test, so the remaining addresses are tried
        // as well. The check after it skips to the next address because there would be no result
        // to read.
        EXPECT_TRUE(sink.WaitDone(1, 3000)) << "the load ends";
        if (sink.results.empty())
            continue;
        EXPECT_TRUE(FAILED(sink.Result().hr)) << std::hex << sink.Result().hr;
        EXPECT_TRUE(sink.Result().body.empty());
        EXPECT_FALSE(sink.Result().strErrorText.IsEmpty());
        ExpectWellOrdered(sink);
    }
    // Closing the server lets a reader that did open it go.
    CloseHandle(hPipe);
}

TEST_F(PageLoaderTest, TheLoaderWindowTakesNoObjectFromAMessage)
{
    // Any process can find the window by its class and post it this message.
    const UINT kProtocolMessage = WM_APP + 0x4D;
    CRecordingSink sink;
    CPageLoader loader(&sink);
    CPageLoadRequest request;
    request.url = m_server.Url("/page.htm");
    loader.Start(request);
    HWND hWnd = nullptr;
    // The window may not exist at once, so the search is repeated while messages are pumped. The
    // condition stores the handle as it tests it. HWND_MESSAGE is given as the parent because
    // message-only windows are not found among the top-level ones.
    PumpUntil([&] { return (hWnd = FindWindowExA(HWND_MESSAGE, nullptr, "KorvaloPageLoader", nullptr)) != nullptr; });
    ASSERT_NE(nullptr, hWnd);
    // A small number, the address of a real object of another type, and an address nothing was
    // placed at. A window procedure that used the parameter as a pointer would fail on these; the
    // load must instead finish as if no message had come.
    std::vector<LPARAM> junk = {1, (LPARAM)&sink, (LPARAM)0xDEADBEE0};
    for (LPARAM l : junk)
        SendMessageA(hWnd, kProtocolMessage, 0, l);
    ASSERT_TRUE(sink.WaitDone());
    EXPECT_EQ(S_OK, sink.Result().hr);
    EXPECT_NE(std::string::npos, sink.Result().body.find("Plain page"));
}

TEST(PageLoaderErrorText, NamesTheErrorAndItsCode)
{
    // Errors from urlmon, from Win32 and from the internet functions, and one that has no system
    // text. Even for the last the text must name the code.
    const HRESULT codes[] = {INET_E_RESOURCE_NOT_FOUND, INET_E_CANNOT_CONNECT, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
                             HRESULT_FROM_WIN32(12029), (HRESULT)0x8badf00d};
    for (HRESULT hr : codes) {
        CString text = CPageLoader::GetErrorText(hr);
        char code[16];
        // Eight upper-case digits with leading zeros: Win32 error 12029 becomes 0x80072EFD. That
        // is ten characters, so a length above 14 shows that the text holds more than the code.
        snprintf(code, sizeof(code), "0x%08lX", (unsigned long)hr);
        EXPECT_NE(-1, text.Find(code)) << (LPCSTR)text;
        EXPECT_GT(text.GetLength(), 14) << (LPCSTR)text;
    }
}

TEST_F(PageLoaderTest, NamespaceHandlerSeesAndAnswersTheLoads)
{
    CRecordingSink own, passed;
    CPageLoadResult r, p;
    {
        // The scope ends the registration after two loads, one that the handler answers itself and
        // one that it hands back. The server's records tell them apart: nothing for "/filtered"
        // and exactly one request for "/page.htm".
        CNamespaceRegistration registration;
        ASSERT_TRUE(registration.Registered());
        r = Load(m_server.Url("/filtered"), own);
        p = Load(m_server.Url("/page.htm"), passed);
    }
    EXPECT_EQ(S_OK, r.hr);
    EXPECT_EQ("<html><body>the handler's own bytes</body></html>", r.body);
    EXPECT_EQ("text/html", r.contentType);
    EXPECT_TRUE(RequestsFor("/filtered").empty());
    ExpectWellOrdered(own);

    EXPECT_EQ(S_OK, p.hr) << std::hex << p.hr;
    EXPECT_NE(std::string::npos, p.body.find("Plain page"));
    EXPECT_EQ(1u, RequestsFor("/page.htm").size());

    const std::vector<std::string> starts = {m_server.Url("/filtered"), m_server.Url("/page.htm")};
    EXPECT_EQ(starts, CTestNamespaceHandler::s_starts);

    // Gone with its registration.
    CRecordingSink after;
    // The same address as before now has to reach the server. The result is not looked at; what
    // counts is that the server saw the request and that the handler's list still has two entries.
    Load(m_server.Url("/filtered"), after);
    EXPECT_EQ(1u, RequestsFor("/filtered").size());
    EXPECT_EQ(2u, CTestNamespaceHandler::s_starts.size());
}

TEST_F(PageLoaderTest, HandlerSeesTheBindFlagsOfEachKindOfLoad)
{
    const DWORD kAsync = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE | BINDF_PULLDATA;
    const DWORD kFresh = BINDF_RESYNCHRONIZE | BINDF_GETNEWESTVERSION;
    const struct {
        bool bResynchronize;
        const char* post;
        DWORD verb;
        // Bits in set must all be present and bits in clear all absent; bits in neither are left
        // open. A resynchronizing load needs both kFresh bits, while a post is only checked for
        // BINDF_GETNEWESTVERSION.
        DWORD set;
        DWORD clear;
        // When not 0 it goes into dwBindFlags in place of the loader's own choice. 0x100083 is the
        // three kAsync flags, 0x83 together, plus BINDF_FROMURLMON, 0x100000. In that row clear
        // holds every other bit, so set and clear together demand equality.
        DWORD exact;  // a request that names its own flags
    } cases[] = {
        {false, "", BINDVERB_GET, kAsync, kFresh, 0},  // a normal load may come from the cache
        {true, "", BINDVERB_GET, kAsync | kFresh, 0, 0},
        {false, "a=1", BINDVERB_POST, kAsync | BINDF_GETNEWESTVERSION, 0, 0},
        {false, "", BINDVERB_GET, kAsync | BINDF_FROMURLMON, ~(DWORD)(kAsync | BINDF_FROMURLMON), 0x100083},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exact ? "dialog" : c.bResynchronize ? "resynchronize" : *c.post ? "post" : "normal");
        // Made anew for each case, because its constructor empties s_bindInfo and the check below
        // expects exactly one entry.
        CNamespaceRegistration registration;
        ASSERT_TRUE(registration.Registered());
        CPageLoadRequest request;
        request.url = m_server.Url("/page.htm");
        request.bResynchronize = c.bResynchronize;
        request.postData = c.post;
        request.dwBindFlags = c.exact;
        CRecordingSink sink;
        EXPECT_EQ(S_OK, Load(request, sink).hr);
        ASSERT_EQ(1u, CTestNamespaceHandler::s_bindInfo.size());
        DWORD flags = CTestNamespaceHandler::s_bindInfo[0].first;
        EXPECT_EQ(c.set, flags & c.set) << std::hex << flags;
        EXPECT_EQ(0u, flags & c.clear) << std::hex << flags;
        EXPECT_EQ(c.verb, CTestNamespaceHandler::s_bindInfo[0].second);
        // Exactly this set is how a content filter knows a script dialog's request.
        if (c.exact) {
            EXPECT_EQ(c.exact, flags);
        } else {
            // The other kinds of load must not happen to produce the dialog's exact set, or they
            // could not be told from it.
            EXPECT_NE(kAsync | BINDF_FROMURLMON, flags);
        }
    }
}

// ---- the order of several loads ----------------------------------------------------

// A namespace handler whose answers the test hands out piece by piece, on
// this thread, for every http address while it is registered.
class CHeldProtocol : public IInternetProtocol {
public:
    // Start adds an object and takes a reference for the list; the destructor of CHeldRegistration
    // gives these back. Until then the pointers stay valid even if urlmon has let go of the
    // protocol.
    static std::vector<CHeldProtocol*> s_started;  // each holds a reference

    std::string url;

    // Hands the next bytes over; the last piece ends the answer.
    void Send(const std::string& bytes, ULONG nTotal, bool bLast)
    {
        // The sink is null after Terminate, so a piece sent to a load that has been cancelled is
        // dropped silently.
        if (!m_pSink)
            return;
        IInternetProtocolSink* pSink = m_pSink;
        // Reporting can make the receiver call Terminate, which releases and clears m_pSink. The
        // extra reference keeps the sink alive for the calls that follow in this function.
        pSink->AddRef();
        DWORD flags = m_data.empty() ? BSCF_FIRSTDATANOTIFICATION : BSCF_INTERMEDIATEDATANOTIFICATION;
        if (m_data.empty())
            pSink->ReportProgress(BINDSTATUS_MIMETYPEAVAILABLE, L"text/html");
        // The bytes and the end mark are stored before ReportData, because the receiver may call
        // Read from inside it. The progress reported is the sum so far: pieces of 2012 and 3988
        // bytes are announced as 2012 and then 6000.
        m_data += bytes;
        m_bDone = bLast;
        if (bLast)
            flags |= BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE;
        pSink->ReportData(flags, (ULONG)m_data.size(), nTotal);
        if (bLast)
            pSink->ReportResult(S_OK, 0, nullptr);
        pSink->Release();
    }

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IInternetProtocolRoot) ||
            IsEqualIID(riid, IID_IInternetProtocol)) {
            *ppv = static_cast<IInternetProtocol*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return (ULONG)++m_nRef; }
    STDMETHOD_(ULONG, Release)() override
    {
        ULONG n = (ULONG)--m_nRef;
        if (!n)
            delete this;
        return n;
    }
    STDMETHOD(Start)(LPCWSTR szUrl, IInternetProtocolSink* pSink, IInternetBindInfo*, DWORD, HANDLE_PTR) override
    {
        std::wstring w = szUrl ? szUrl : L"";
        url.assign(w.begin(), w.end());
        // The sink is kept beyond this call and therefore needs its own reference, which Terminate
        // gives back. Start reports nothing; the load stays open until the test calls Send.
        m_pSink = pSink;
        m_pSink->AddRef();
        AddRef();
        s_started.push_back(this);
        return S_OK;
    }
    STDMETHOD(Continue)(PROTOCOLDATA*) override { return S_OK; }
    STDMETHOD(Abort)(HRESULT, DWORD) override { return S_OK; }
    STDMETHOD(Terminate)(DWORD) override
    {
        // Clearing the pointer makes a second call harmless. That is needed because the destructor
        // calls Terminate as well.
        if (m_pSink) {
            m_pSink->Release();
            m_pSink = nullptr;
        }
        return S_OK;
    }
    STDMETHOD(Suspend)() override { return E_NOTIMPL; }
    STDMETHOD(Resume)() override { return E_NOTIMPL; }
    STDMETHOD(Read)(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        ULONG n = (ULONG)std::min<size_t>(cb, m_data.size() - m_nRead);
        memcpy(pv, m_data.data() + m_nRead, n);
        m_nRead += n;
        if (pcbRead)
            *pcbRead = n;
        // Bytes come with S_OK, even the last ones. Only an empty read tells the two states apart:
        // S_FALSE when the answer is complete, E_PENDING when more will be sent, so the reader
        // waits for the next ReportData.
        if (n)
            return S_OK;
        return m_bDone ? S_FALSE : E_PENDING;
    }
    STDMETHOD(Seek)(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHOD(LockRequest)(DWORD) override { return S_OK; }
    STDMETHOD(UnlockRequest)() override { return S_OK; }

private:
    virtual ~CHeldProtocol() { Terminate(0); }
    LONG m_nRef = 1;
    IInternetProtocolSink* m_pSink = nullptr;
    std::string m_data;
    size_t m_nRead = 0;
    bool m_bDone = false;
};

std::vector<CHeldProtocol*> CHeldProtocol::s_started;

// {3C7A2E51-9B0D-4F6E-8A23-5D1C0B7E9F12}
const CLSID CLSID_HeldProtocol = {0x3c7a2e51, 0x9b0d, 0x4f6e, {0x8a, 0x23, 0x5d, 0x1c, 0x0b, 0x7e, 0x9f, 0x12}};

// While it lives, every http load of the process is answered by a CHeldProtocol.
class CHeldRegistration {
public:
    CHeldRegistration() : m_nameSpace(CLSID_HeldProtocol) {}
    // Gives back the references taken in Start and empties the list for the next test. This body
    // runs before m_nameSpace is destroyed.
    ~CHeldRegistration()
    {
        for (CHeldProtocol* p : CHeldProtocol::s_started)
            p->Release();
        CHeldProtocol::s_started.clear();
    }
    bool Registered() const { return m_nameSpace.Registered(); }
    // Returns null when no request with this exact address has started. The pointer is borrowed
    // and must not be released by the caller.
    CHeldProtocol* Find(const std::string& url) const
    {
        for (CHeldProtocol* p : CHeldProtocol::s_started)
            if (p->url == url)
                return p;
        return nullptr;
    }

private:
    CHttpNameSpace<CHeldProtocol> m_nameSpace;
};

// Every callback with its loader and its figures, in the order they came.
class COrderSink : public IPageLoadSink {
public:
    struct Entry {
        UINT_PTR cookie;
        std::string kind;
        // Filled for "progress" only; the other kinds store 0.
        ULONG nProgress;
    };
    void OnLoadRedirect(CPageLoader* p, const std::string&) override { log.push_back({p->GetCookie(), "redirect", 0}); }
    void OnLoadProgress(CPageLoader* p, ULONG nProgress, ULONG) override
    {
        log.push_back({p->GetCookie(), "progress", nProgress});
    }
    void OnLoadStatusText(CPageLoader* p, const CString&) override { log.push_back({p->GetCookie(), "status", 0}); }
    void OnLoadDone(CPageLoader* p, const CPageLoadResult& result) override
    {
        log.push_back({p->GetCookie(), "done", 0});
        bodies[p->GetCookie()] = result.body;
    }

    // The position of the first entry that satisfies pred, or the log's size.
    size_t First(const std::function<bool(const Entry&)>& pred) const
    {
        // Returning the size for "not found" lets a caller test for presence with a simple
        // comparison, and makes an absent entry count as later than all present ones.
        for (size_t i = 0; i < log.size(); i++)
            if (pred(log[i]))
                return i;
        return log.size();
    }
    std::vector<Entry> Of(UINT_PTR cookie) const
    {
        std::vector<Entry> own;
        for (const Entry& e : log)
            if (e.cookie == cookie)
                own.push_back(e);
        return own;
    }

    std::vector<Entry> log;
    std::map<UINT_PTR, std::string> bodies;
};

// Three loads run on held protocols, one of which finishes between two progress reports of the
// others. The test then checks that its "done" reaches the sink before the later reports, although
// all were made without pumping in between.
TEST_F(PageLoaderTest, AFinishedLoadComesBeforeTheLaterProgressOfTheOthers)
{
    CHeldRegistration registration;
    ASSERT_TRUE(registration.Registered());
    COrderSink sink;
    const UINT_PTR kFinishing = 1;
    const std::vector<UINT_PTR> kOthers = {2, 3};
    std::map<UINT_PTR, std::unique_ptr<CPageLoader>> loaders;
    std::map<UINT_PTR, std::string> urls;
    for (UINT_PTR cookie : {kFinishing, kOthers[0], kOthers[1]}) {
        loaders[cookie] = std::make_unique<CPageLoader>(&sink);
        loaders[cookie]->SetCookie(cookie);
        urls[cookie] = "http://127.0.0.1:9/held" + std::to_string(cookie) + ".htm";
        CPageLoadRequest request;
        request.url = urls[cookie];
        loaders[cookie]->Start(request);
    }
    // All three protocols must have started before Find can be relied on to return an object for
    // each address.
    ASSERT_TRUE(PumpUntil([&] { return CHeldProtocol::s_started.size() == 3; }));
    // Whatever the starts reported is out of the way.
    PumpFor(100);
    sink.log.clear();

    // The others have news waiting when the one load ends, and more after it:
    // all of it reported before the thread's queue runs again.
    const std::string head = "<html><body>" + std::string(2000, 'x');
    const ULONG kOtherTotal = 20000, kLater = 6000;
    // These calls run straight on the test's thread with no pumping between them. In turn the
    // others report 2012 of 20000, the finishing load reports 3026 of 3026 and its end, and the
    // others report 6000 of 20000.
    for (UINT_PTR cookie : kOthers)
        registration.Find(urls[cookie])->Send(head, kOtherTotal, false);
    const std::string whole = "<html><body>" + std::string(3000, 'y') + "</body></html>";
    registration.Find(urls[kFinishing])->Send(whole, (ULONG)whole.size(), true);
    for (UINT_PTR cookie : kOthers)
        registration.Find(urls[cookie])->Send(std::string(kLater - head.size(), 'z'), kOtherTotal, false);

    // Builds a test for one loader's second report. The bound of 6000 lies above the first report
    // of 2012, so the early news does not match. Both values are copied, so the returned function
    // does not depend on the parameter's lifetime.
    auto isLater = [&](UINT_PTR cookie) {
        return [cookie, kLater](const COrderSink::Entry& e) {
            return e.cookie == cookie && e.kind == "progress" && e.nProgress >= kLater;
        };
    };
    ASSERT_TRUE(PumpUntil([&] {
        return !sink.bodies.empty() && sink.First(isLater(kOthers[0])) < sink.log.size() &&
               sink.First(isLater(kOthers[1])) < sink.log.size();
    }));
    // If no "done" were found this would be the log's size, and the comparison below would fail,
    // because the later reports have been found at smaller positions.
    size_t nDone = sink.First([&](const COrderSink::Entry& e) { return e.cookie == kFinishing && e.kind == "done"; });
    for (UINT_PTR cookie : kOthers) {
        SCOPED_TRACE(cookie);
        EXPECT_LT(nDone, sink.First(isLater(cookie)));
        // The others' own news keeps its order and does not end them.
        ULONG nLast = 0;
        for (const auto& e : sink.Of(cookie)) {
            EXPECT_NE("done", e.kind);
            if (e.kind == "progress") {
                // Equal figures are allowed, falling ones are not: reports of one loader may be
                // repeated but must not overtake each other.
                EXPECT_LE(nLast, e.nProgress);
                nLast = e.nProgress;
            }
        }
    }
    // The finished load brings what it reported before its end, in order, and its whole body.
    auto own = sink.Of(kFinishing);
    ASSERT_FALSE(own.empty());
    EXPECT_EQ("done", own.back().kind);
    EXPECT_EQ(1, std::count_if(own.begin(), own.end(), [](const COrderSink::Entry& e) { return e.kind == "done"; }));
    // The report of all 3026 bytes must have been delivered too; finishing early may not swallow
    // what came before the end.
    EXPECT_NE(own.end(), std::find_if(own.begin(), own.end(), [&](const COrderSink::Entry& e) {
                  return e.kind == "progress" && e.nProgress == whole.size();
              }));
    EXPECT_EQ(whole, sink.bodies[kFinishing]);
    EXPECT_FALSE(loaders[kFinishing]->IsLoading());
    for (UINT_PTR cookie : kOthers)
        EXPECT_TRUE(loaders[cookie]->IsLoading());
    // The two unfinished loads are ended here, while the registration and the sink they use still
    // exist.
    loaders.clear();
}

} // namespace
