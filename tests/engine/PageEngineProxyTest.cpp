// The engine's loads through the engine proxy: one loopback test server is
// both proxy and origin, and its log tells a proxied request (absolute
// target) from a direct one (a path).
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "support/ProtocolFactory.h"

#include "engine/PageEngineProxy.h"
#include "engine/PageLoader.h"
#include "support/InternetSettings.h"
#include "support/MessagePump.h"

#include <urlmon.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The .test domain is reserved and has no public DNS entry, so a load of this host succeeds only
// when the proxy, which is the test server, answers for it.
const char kFar[] = "http://far.korvalo.test";

// Keeps what the loader reports so a test can look at it afterwards. Nothing is cleared between
// loads, so a sink that already holds a result cannot be used to wait for another load.
class CSink : public IPageLoadSink {
public:
    void OnLoadRedirect(CPageLoader*, const std::string& url) override { redirects.push_back(url); }
    void OnLoadProgress(CPageLoader*, ULONG, ULONG) override { progress++; }
    void OnLoadDone(CPageLoader*, const CPageLoadResult& r) override
    {
        results.push_back(r);
    }
    bool WaitDone(DWORD ms = 15000)
    {
        // The callbacks arrive while this thread pumps messages, so a plain sleep here would not
        // do. A result that is already there satisfies the condition at once.
        return PumpUntil([&] { return !results.empty(); }, ms);
    }
    std::vector<std::string> redirects;
    std::vector<CPageLoadResult> results;
    int progress = 0;
};

// ---- request handlers, as the program's content filter passes requests on ----

// kPass: the handler answers ".../filtered" itself and runs the protocol the
// engine hands it for the rest (the program's filter does this).
// kHandBack: it hands every request back, and the loader runs it (Wine fails
// a bind a handler hands back, so the loader drives the protocol itself).
enum class HandlerMode { kPass, kHandBack };
// Global because handlers are made through a class factory, where a test has no way to pass an
// argument. SetUp sets it from the test parameter before any load starts.
HandlerMode g_mode = HandlerMode::kPass;

// Works in one of two states, told apart by m_pInner. While it is null the handler serves its own
// page from m_own; once Start has created the engine's protocol, calls such as Read, Abort and
// Terminate are forwarded to it.
class CPassingHandler : public IInternetProtocol {
public:
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IInternetProtocolRoot) ||
            IsEqualIID(riid, IID_IInternetProtocol)) {
            *ppv = static_cast<IInternetProtocol*>(this);
            AddRef();
            return S_OK;
        }
        // HTTP status and header queries can be answered only by the protocol that talks to the
        // server. The pointer handed out belongs to the inner object and holds a reference on
        // that, not on this handler. Without an inner protocol the query ends in E_NOINTERFACE.
        if (m_pInner && (IsEqualIID(riid, IID_IWinInetInfo) || IsEqualIID(riid, IID_IWinInetHttpInfo)))
            return m_pInner->QueryInterface(riid, ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return (ULONG)InterlockedIncrement(&m_nRef); }
    STDMETHOD_(ULONG, Release)() override
    {
        LONG n = InterlockedDecrement(&m_nRef);
        if (!n)
            delete this;
        // The count is returned from the local copy because the object may be gone by now.
        return (ULONG)n;
    }
    STDMETHOD(Start)(LPCWSTR szUrl, IInternetProtocolSink* pSink, IInternetBindInfo* pBindInfo, DWORD grfPI,
                     HANDLE_PTR dw) override
    {
        std::wstring url = szUrl;
        if (url.size() > 9 && url.compare(url.size() - 9, 9, L"/filtered") == 0) {
            m_bOwn = true;
            // The whole answer is reported before Start returns: type, then data, then result. The
            // sink may call Read from inside ReportData, which works because m_own is complete and
            // m_pInner is still null.
            pSink->ReportProgress(BINDSTATUS_MIMETYPEAVAILABLE, L"text/html");
            pSink->ReportData(BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE,
                              (ULONG)m_own.size(), (ULONG)m_own.size());
            pSink->ReportResult(S_OK, 0, nullptr);
            return S_OK;
        }
        // Comes after the filter check, so a filtered address is answered here in both modes.
        // m_pInner stays null on this path.
        if (g_mode == HandlerMode::kHandBack)
            return INET_E_USE_DEFAULT_PROTOCOLHANDLER;
        // Only the flags are wanted, to ask for a protocol that matches the caller's synchronous
        // or asynchronous bind. GetBindInfo also fills BINDINFO with resources the receiver owns,
        // hence the release. If the call fails, flags stays 0 and a synchronous protocol is
        // requested.
        DWORD flags = 0;
        BINDINFO bi = {};
        bi.cbSize = sizeof(bi);
        if (SUCCEEDED(pBindInfo->GetBindInfo(&flags, &bi)))
            ReleaseBindInfo(&bi);
        HRESULT hr = CreatePageEngineHttpProtocol(szUrl, (flags & BINDF_ASYNCHRONOUS) != 0, &m_pInner);
        if (FAILED(hr))
            return hr;
        // The inner protocol gets the caller's own sink, so its progress, data and result reports
        // bypass this handler. Only calls made on the protocol, such as Read, still pass through
        // here.
        return m_pInner->Start(szUrl, pSink, pBindInfo, grfPI, dw);
    }
    STDMETHOD(Continue)(PROTOCOLDATA* p) override { return m_pInner ? m_pInner->Continue(p) : S_OK; }
    STDMETHOD(Abort)(HRESULT hr, DWORD o) override { return m_pInner ? m_pInner->Abort(hr, o) : S_OK; }
    STDMETHOD(Terminate)(DWORD o) override { return m_pInner ? m_pInner->Terminate(o) : S_OK; }
    STDMETHOD(Suspend)() override { return E_NOTIMPL; }
    STDMETHOD(Resume)() override { return E_NOTIMPL; }
    STDMETHOD(Read)(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        if (m_pInner)
            return m_pInner->Read(pv, cb, pcbRead);
        // Hands out the page in portions no larger than the caller's buffer. With a 16-byte buffer
        // the 39-byte page comes as 16, 16 and 7 bytes.
        ULONG n = (ULONG)std::min<size_t>(cb, m_own.size() - m_nRead);
        memcpy(pv, m_own.data() + m_nRead, n);
        m_nRead += n;
        *pcbRead = n;
        // S_FALSE comes together with the last bytes, not on an extra empty read, so a caller must
        // use *pcbRead before it stops. Reading again after that gives 0 bytes and S_FALSE.
        return m_nRead == m_own.size() ? S_FALSE : S_OK;
    }
    STDMETHOD(Seek)(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHOD(LockRequest)(DWORD o) override { return m_pInner ? m_pInner->LockRequest(o) : S_OK; }
    STDMETHOD(UnlockRequest)() override { return m_pInner ? m_pInner->UnlockRequest() : S_OK; }

private:
    // Private, so that the object can be neither placed on the stack nor deleted from outside;
    // Release is the way it ends. The reference on the inner protocol is given up here.
    virtual ~CPassingHandler()
    {
        if (m_pInner)
            m_pInner->Release();
    }
    // Starts at one: the creator owns the first reference and must release it.
    LONG m_nRef = 1;
    IInternetProtocol* m_pInner = nullptr;
    bool m_bOwn = false;
    std::string m_own = "<html><body>filtered here</body></html>";
    size_t m_nRead = 0;
};

// {3B0C52E1-7A4F-4E61-8C0D-5F2A9B7D6E13}
const CLSID CLSID_TestPassingHandler = {0x3b0c52e1, 0x7a4f, 0x4e61, {0x8c, 0x0d, 0x5f, 0x2a, 0x9b, 0x7d, 0x6e, 0x13}};

// Returns a loopback port with no listener. The zeroed sin_port makes bind choose a free port,
// getsockname reads the choice back, and closing the socket leaves nobody there. Winsock must
// already be started.
unsigned short FreePort()
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof(addr);
    bind(s, (sockaddr*)&addr, sizeof(addr));
    getsockname(s, (sockaddr*)&addr, &len);
    closesocket(s);
    return ntohs(addr.sin_port);
}

// Runs a test with the passing handler registered for http and the engine proxy pointing at
// m_server. The tests then read the server's request log to see which way a load went.
class PageEngineProxyTest : public ::testing::TestWithParam<HandlerMode> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        g_mode = GetParam();
        // Taken before the first proxy change, so that TearDown can show that the engine's proxy
        // left the user's settings alone.
        m_settings = InternetSettingsSnapshot::Take();
        CTestHttpResponse page;
        page.contentType = "text/html; charset=ISO-8859-1";
        page.body = "<html><body>far page</body></html>";
        m_server.SetResponse("/page.htm", page);
        m_server.SetConcurrent(true);
        // Must come before Proxy() is used below, which builds its address from the server's port.
        ASSERT_TRUE(m_server.Start());
        ASSERT_EQ(S_OK, CoInternetGetSession(0, &m_pSession, 0));
        // The registration holds for this process, so the loader's http binds reach
        // CPassingHandler. It refers to m_factory by address, and therefore has to be undone
        // before the fixture is destroyed.
        ASSERT_EQ(S_OK, m_pSession->RegisterNameSpace(&m_factory, CLSID_TestPassingHandler, L"http", 0, nullptr, 0));
        SetProxy(Proxy());
    }
    void TearDown() override
    {
        SetPageEngineProxy("", "");
        // TearDown runs even when an assertion ended SetUp early, so the session may not exist.
        if (m_pSession) {
            m_pSession->UnregisterNameSpace(&m_factory, L"http");
            m_pSession->Release();
        }
        m_server.Stop();
        EXPECT_EQ(m_settings, InternetSettingsSnapshot::Take()) << "the user's Internet settings were changed";
        OleUninitialize();
    }

    std::string Proxy() const { return "127.0.0.1:" + std::to_string(m_server.Port()); }
    static void SetProxy(const std::string& server, const std::string& byPass = "")
    {
        SetPageEngineProxy(server.c_str(), byPass.c_str());
    }

    CPageLoadResult Load(const CPageLoadRequest& request, CSink& sink)
    {
        // The loader lives only for this call, while the sink belongs to the caller and outlives
        // it. After a timeout a default result is returned, so the calling test goes on to its own
        // checks. The sink must be fresh, or WaitDone returns before this load has finished.
        CPageLoader loader(&sink);
        loader.Start(request);
        EXPECT_TRUE(sink.WaitDone()) << request.url;
        return sink.results.empty() ? CPageLoadResult() : sink.results.back();
    }
    CPageLoadResult Load(const std::string& url)
    {
        CSink sink;
        CPageLoadRequest request;
        request.url = url;
        return Load(request, sink);
    }
    // The targets the server saw, in order.
    std::vector<std::string> Targets() const
    {
        std::vector<std::string> targets;
        for (const auto& r : m_server.Requests())
            targets.push_back(r.target);
        return targets;
    }
    // WinINet names the default port in a proxied target.
    static bool IsFarTarget(const std::string& target, const std::string& path)
    {
        return target == kFar + path || target == std::string(kFar) + ":80" + path;
    }

    CTestHttpServer m_server{KORVALO_TEST_DATA "/engine/loader"};
    std::map<std::string, std::string> m_settings;
    CProtocolFactory<CPassingHandler> m_factory;
    IInternetSession* m_pSession = nullptr;
};

// Runs each TEST_P of the fixture once per handler mode. The suffix returned below becomes part of
// the test name, where only letters, digits and underscores are allowed.
INSTANTIATE_TEST_SUITE_P(Handlers, PageEngineProxyTest,
                         ::testing::Values(HandlerMode::kPass, HandlerMode::kHandBack),
                         [](const ::testing::TestParamInfo<HandlerMode>& info) {
                             return std::string(info.param == HandlerMode::kPass ? "Passed" : "HandedBack");
                         });

TEST_P(PageEngineProxyTest, ALoadGoesThroughTheProxyWithItsAnswerWhole)
{
    CSink sink;
    CPageLoadRequest request;
    request.url = std::string(kFar) + "/page.htm";
    CPageLoadResult r = Load(request, sink);
    EXPECT_EQ(S_OK, r.hr);
    EXPECT_EQ(200, r.nHttpStatus);
    EXPECT_EQ("text/html", r.contentType);
    // The Content-Type header is split: the type loses its parameter, and the charset is reported
    // in lower case although the server sent "ISO-8859-1".
    EXPECT_EQ("iso-8859-1", r.charset);
    EXPECT_EQ("<html><body>far page</body></html>", r.body);
    EXPECT_EQ(request.url, r.url);
    EXPECT_GT(sink.progress, 0);
    std::vector<std::string> targets = Targets();
    ASSERT_EQ(1u, targets.size());
    EXPECT_TRUE(IsFarTarget(targets[0], "/page.htm")) << targets[0];

    // An error answer keeps its status and page.
    r = Load(std::string(kFar) + "/nothing-here.htm");
    // An HTTP error is still a completed load. hr tells whether an answer arrived, and nHttpStatus
    // tells what the server said.
    EXPECT_EQ(S_OK, r.hr);
    EXPECT_EQ(404, r.nHttpStatus);
    EXPECT_NE(std::string::npos, r.body.find("Not Found"));
}

TEST_P(PageEngineProxyTest, ByPassedHostsAndNoProxyGoDirect)
{
    static const struct {
        const char* proxy;  // "*": the test server
        const char* byPass;
    } kCases[] = {
        {"*", "127.0.0.1"},
        {"*", "127.0.0.*;<local>"},
        {"", ""},
        {"http=127.0.0.1:1", "http://127.0.0.1"},
        {"ftp=127.0.0.1:1", ""},  // no entry for http
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.proxy) + " / " + c.byPass);
        SetProxy(std::string(c.proxy) == "*" ? Proxy() : c.proxy, c.byPass);
        m_server.ClearRequests();
        CPageLoadResult r = Load(m_server.Url("/page.htm"));
        EXPECT_EQ(S_OK, r.hr);
        EXPECT_EQ("<html><body>far page</body></html>", r.body);
        // The body alone proves nothing where the proxy is the test server itself, since it would
        // give the same page either way. The bare path shows that the request went direct. In the
        // cases with port 1, a load sent to the proxy would not reach this log at all.
        EXPECT_EQ(std::vector<std::string>{"/page.htm"}, Targets());
    }
}

TEST_P(PageEngineProxyTest, AFilteredAddressIsAnsweredFirstAndNeverSent)
{
    CPageLoadResult r = Load(std::string(kFar) + "/ad/filtered");
    EXPECT_EQ(S_OK, r.hr);
    EXPECT_EQ("<html><body>filtered here</body></html>", r.body);
    // An empty log shows that the handler answered before anything was sent, in both modes.
    EXPECT_TRUE(Targets().empty());
}

TEST_P(PageEngineProxyTest, PostBodyAndHeadersGoThroughTheProxy)
{
    CTestHttpResponse ok;
    ok.body = "posted";
    m_server.SetResponse("/form", ok);
    CPageLoadRequest request;
    request.url = std::string(kFar) + "/form?x=1";
    // The explicit length of 14 is one more than the 13 characters written, so the body also takes
    // in the literal's terminating zero. A path that treated the data as a C string would lose
    // that byte and fail the comparison below.
    request.postData = std::string("name=a+b&v=\x01\x02", 14);
    request.headers = "Content-Type: application/x-www-form-urlencoded\r\nX-Korvalo-Test: yes";
    CSink sink;
    CPageLoadResult r = Load(request, sink);
    EXPECT_EQ(S_OK, r.hr);
    EXPECT_EQ("posted", r.body);
    std::vector<CTestHttpRequest> seen = m_server.Requests();
    ASSERT_EQ(1u, seen.size());
    EXPECT_TRUE(IsFarTarget(seen[0].target, "/form?x=1")) << seen[0].target;
    EXPECT_EQ("POST", seen[0].method);
    EXPECT_EQ(request.postData, seen[0].body);
    // Header names are looked up in lower case in the server's record. A missing header reads as
    // an empty string and fails the comparison.
    EXPECT_EQ("yes", seen[0].headers["x-korvalo-test"]);
    EXPECT_EQ("application/x-www-form-urlencoded", seen[0].headers["content-type"]);
}

TEST_P(PageEngineProxyTest, RedirectsAreFollowedAndEachAddressChoosesItsWay)
{
    static const struct {
        int status;
        bool bPost;
        bool bToByPassed;       // the new address is spared the proxy
        const char* newMethod;
    } kCases[] = {
        {302, false, false, "GET"},
        {301, true, false, "GET"},
        {303, true, false, "GET"},
        {307, true, false, "POST"},
        {302, false, true, "GET"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.status) + (c.bPost ? " POST" : " GET") + (c.bToByPassed ? " to direct" : ""));
        SetProxy(Proxy(), "127.0.0.1");
        std::string target = c.bToByPassed ? m_server.Url("/moved.htm") : std::string(kFar) + "/moved.htm";
        CTestHttpResponse moved;
        moved.status = c.status;
        // Redirects that stay on the far host send a relative Location, which has to be resolved
        // against the address first asked for. The one to the bypassed host must be absolute
        // because the host changes.
        moved.headers = {{"Location", c.bToByPassed ? target : "/moved.htm"}};
        moved.body = "elsewhere";
        m_server.SetResponse("/old", moved);
        // The server is shared by the cases, so the log is emptied for the count of two requests
        // to hold.
        m_server.ClearRequests();

        CSink sink;
        CPageLoadRequest request;
        request.url = std::string(kFar) + "/old";
        if (c.bPost)
            request.postData = "a=1";
        CPageLoadResult r = Load(request, sink);
        EXPECT_EQ(S_OK, r.hr);
        EXPECT_EQ(200, r.nHttpStatus);
        EXPECT_EQ(target, r.url);
        // This page has no canned response; it comes from the data folder given to m_server.
        EXPECT_EQ("<html><body>Moved here</body></html>\n", r.body);
        EXPECT_EQ(std::vector<std::string>{target}, sink.redirects);
        std::vector<CTestHttpRequest> seen = m_server.Requests();
        ASSERT_EQ(2u, seen.size());
        EXPECT_TRUE(IsFarTarget(seen[0].target, "/old")) << seen[0].target;
        // The proxy decision is made anew for the new address. In the last case /old arrives with
        // an absolute target and /moved.htm with a bare path, within one load.
        if (c.bToByPassed) {
            EXPECT_EQ("/moved.htm", seen[1].target);
        } else {
            EXPECT_TRUE(IsFarTarget(seen[1].target, "/moved.htm")) << seen[1].target;
        }
        EXPECT_EQ(c.newMethod, seen[1].method);
        // After 301 and 303 the POST becomes a GET and its body is dropped. After 307 both are
        // kept, so "a=1" arrives a second time.
        EXPECT_EQ(std::string(c.newMethod) == "POST" ? "a=1" : "", seen[1].body);
    }
}

TEST_P(PageEngineProxyTest, ARefreshAsksPastTheCachesOnTheWay)
{
    for (bool bResynchronize : {false, true}) {
        SCOPED_TRACE(bResynchronize);
        m_server.ClearRequests();
        CSink sink;
        CPageLoadRequest request;
        // The flag becomes ?0 or ?1, which gives the two loads different addresses. A cached
        // answer to the first can then not stand in for the second.
        request.url = std::string(kFar) + "/page.htm?" + std::to_string(bResynchronize);
        request.bResynchronize = bResynchronize;
        EXPECT_EQ(S_OK, Load(request, sink).hr);
        std::vector<CTestHttpRequest> seen = m_server.Requests();
        ASSERT_EQ(1u, seen.size());
        std::string all;
        for (const auto& h : seen[0].headers)
            all += h.first + ": " + h.second + "; ";
        // Checks both directions: the header must be present on a refresh and absent on an
        // ordinary load.
        EXPECT_EQ(bResynchronize, seen[0].headers["pragma"] == "no-cache") << all;
    }
}

TEST_P(PageEngineProxyTest, CookiesOfAProxiedSiteComeBack)
{
    CTestHttpResponse setter;
    setter.body = "set";
    setter.headers = {{"Set-Cookie", "kvproxy=42; path=/"}};
    m_server.SetResponse("/set", setter);
    Load(std::string(kFar) + "/set");
    Load(std::string(kFar) + "/page.htm");
    std::vector<CTestHttpRequest> seen = m_server.Requests();
    ASSERT_EQ(2u, seen.size());
    EXPECT_NE(std::string::npos, seen[1].headers["cookie"].find("kvproxy=42")) << seen[1].headers["cookie"];
}

TEST_P(PageEngineProxyTest, ProxiesThatCannotServeEndInAnErrorPage)
{
    // A proxy nobody listens at, and one only a SOCKS entry names: neither
    // hangs, and neither goes around the proxy to the origin.
    for (std::string proxy : {"127.0.0.1:" + std::to_string(FreePort()), "socks=" + Proxy()}) {
        SCOPED_TRACE(proxy);
        SetProxy(proxy);
        m_server.ClearRequests();
        DWORD dwStart = GetTickCount();
        // The address is the test server's own, which a direct connection would reach. A fallback
        // around the proxy would therefore succeed and show up in the log, which a far address
        // could not reveal.
        CPageLoadResult r = Load(m_server.Url("/page.htm"));
        EXPECT_TRUE(FAILED(r.hr));
        EXPECT_FALSE(r.strErrorText.IsEmpty());
        EXPECT_TRUE(r.body.empty());
        // The unsigned subtraction stays right when the tick count wraps. The limit lies below the
        // 15 seconds of WaitDone, so a slow failure is caught even if a result does arrive.
        EXPECT_LT(GetTickCount() - dwStart, 10000u);
        EXPECT_TRUE(Targets().empty());
    }
}

TEST_P(PageEngineProxyTest, ABodyLargerThanTheBufferArrivesWholeAndInOrder)
{
    CTestHttpResponse big;
    big.contentType = "application/octet-stream";
    // Counts upwards ("0,1,2,...") until the body holds at least 3,146,505 bytes. As the text does
    // not repeat itself, a lost, doubled or swapped block changes the content, which a single
    // repeated character would hide.
    for (int i = 0; big.body.size() < (3u << 20) + 777; i++)
        big.body += std::to_string(i) + ",";
    big.pieces = 7;
    m_server.SetResponse("/big.bin", big);
    CPageLoadResult r = Load(std::string(kFar) + "/big.bin");
    EXPECT_EQ(S_OK, r.hr);
    EXPECT_EQ(big.body.size(), r.body.size());
    // Compared as a truth value so that a mismatch does not print megabytes of text.
    EXPECT_TRUE(big.body == r.body);
}

TEST_P(PageEngineProxyTest, TheBodyCapHoldsThroughTheProxy)
{
    // The limit is static and applies to all loaders in the process, so it is put back before the
    // checks. The page has 34 bytes, well over the limit of 10.
    size_t cbWas = CPageLoader::MaxBodySize();
    CPageLoader::SetMaxBodySize(10);
    CPageLoadResult r = Load(std::string(kFar) + "/page.htm");
    CPageLoader::SetMaxBodySize(cbWas);
    EXPECT_EQ(CPageLoader::kBodyTooLarge, r.hr);
    // The part that was received before the limit is not handed out.
    EXPECT_TRUE(r.body.empty());
}

TEST_P(PageEngineProxyTest, ChangingTheProxyAffectsOnlyLaterLoads)
{
    CTestHttpServer second{KORVALO_TEST_DATA "/engine/loader"};
    ASSERT_TRUE(second.Start());
    CTestHttpResponse slow;
    slow.body = std::string(3000, 'x');
    slow.pieces = 3;
    slow.pieceDelayMs = 150;
    m_server.SetResponse("/slow", slow);

    CSink first;
    CPageLoader loader(&first);
    CPageLoadRequest request;
    request.url = std::string(kFar) + "/slow";
    loader.Start(request);
    // The proxy may change only once the first request has reached m_server. Changed earlier, the
    // first load might not yet have settled on its proxy.
    ASSERT_TRUE(PumpUntil([&] { return !m_server.Requests().empty(); }));
    SetProxy("127.0.0.1:" + std::to_string(second.Port()));

    // Waiting for this load pumps messages on the same thread, so the slow one moves on meanwhile
    // and may finish first. Its sink keeps the result for the wait below.
    CPageLoadResult later = Load(std::string(kFar) + "/page.htm");
    ASSERT_TRUE(first.WaitDone());
    EXPECT_EQ(S_OK, first.results[0].hr);
    EXPECT_EQ(slow.body, first.results[0].body);
    // The log of the first server must hold the slow request alone, which shows that the later
    // load did not go there.
    EXPECT_EQ(std::vector<std::string>{"/slow"},
              [&] {
                  std::vector<std::string> paths;
                  for (const auto& q : m_server.Requests())
                      paths.push_back(q.path);
                  return paths;
              }());
    std::vector<CTestHttpRequest> seen = second.Requests();
    ASSERT_EQ(1u, seen.size());
    EXPECT_TRUE(IsFarTarget(seen[0].target, "/page.htm")) << seen[0].target;
    EXPECT_EQ(S_OK, later.hr);
    EXPECT_NE("<html><body>far page</body></html>", later.body) << "the second server has its file, not the canned page";
    second.Stop();
}

TEST_P(PageEngineProxyTest, CancelOrDestroyDuringAProxiedAnswerEndsIt)
{
    CTestHttpResponse slow;
    slow.body = std::string(3000, 'x');
    slow.pieces = 3;
    slow.pieceDelayMs = 200;
    m_server.SetResponse("/slow", slow);
    for (bool bDestroy : {false, true}) {
        SCOPED_TRACE(bDestroy ? "destroy" : "cancel");
        m_server.ClearRequests();
        // Declared before the loader, which keeps a pointer to it, so that the loader is destroyed
        // first when the scope ends.
        CSink sink;
        auto loader = std::make_unique<CPageLoader>(&sink);
        CPageLoadRequest request;
        request.url = std::string(kFar) + "/slow";
        loader->Start(request);
        // Makes sure the load is under way; otherwise the test would only cover stopping one that
        // had not yet sent anything.
        ASSERT_TRUE(PumpUntil([&] { return sink.progress > 0 || !m_server.Requests().empty(); }));
        if (bDestroy)
            loader.reset();
        else
            loader->Cancel();
        // The condition is never true, so this pumps for the full 700 ms. That outlasts three
        // pieces at 200 ms, giving a late OnLoadDone the time to appear if the stopped load were
        // still running.
        PumpUntil([] { return false; }, 700);
        EXPECT_TRUE(sink.results.empty());
        if (loader) {
            EXPECT_FALSE(loader->IsLoading());
        }
    }
}

// Pages of the system control take the process's Internet option with the
// system's own prompts: the engine keeps no proxy of its own for them.
TEST(PageEngineProxyChoice, OnlyTheBuiltInEngineKeepsAProxy)
{
    char szOld[64] = "";
    DWORD n = ::GetEnvironmentVariableA("KORVALO_PAGE_ENGINE", szOld, sizeof(szOld));
    // On success the function returns the length without the terminator; 0 means no value, and a
    // number of at least the buffer size means it did not fit. Only a value read whole is put back
    // at the end.
    const bool bHadOld = n > 0 && n < sizeof(szOld);
    ::SetEnvironmentVariableA("KORVALO_PAGE_ENGINE", "system");
    // The same call is made under both engine choices, and the outcome is stored each time. The
    // checks wait until the proxy and the variable have been reset.
    SetPageEngineProxy("127.0.0.1:9", "<local>");
    const bool bSetForSystem = IsPageEngineProxySet();
    ::SetEnvironmentVariableA("KORVALO_PAGE_ENGINE", "builtin");
    SetPageEngineProxy("127.0.0.1:9", "<local>");
    const bool bSetForBuiltin = IsPageEngineProxySet();
    // Done while the built-in engine is still chosen, so that the proxy just stored is cleared
    // before the variable changes back.
    SetPageEngineProxy("", "");
    ::SetEnvironmentVariableA("KORVALO_PAGE_ENGINE", bHadOld ? szOld : nullptr);
    EXPECT_FALSE(bSetForSystem);
    EXPECT_TRUE(bSetForBuiltin);
}

}  // namespace
