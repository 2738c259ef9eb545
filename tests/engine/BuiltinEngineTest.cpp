// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"
#include "support/MessagePump.h"

#include "engine/BuiltinEngine.h"
#include "win/OleDataSource.h"
#include "support/CStringText.h"
#include "support/TempFolder.h"

#include <shellapi.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The folder is used in two ways: the test server serves its files, and some tests read the same
// files directly to compare them byte for byte with what the engine saved or dragged out. The two
// literals are joined at compile time, so KORVALO_TEST_DATA has to be a string literal.
const char kPages[] = KORVALO_TEST_DATA "/engine/pages";

// Reads in binary mode, so line ends are compared as they are on disk. A file that cannot be
// opened gives an empty string, not an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Records the events as short lines: "Before url", "Complete url",
// "DocumentComplete url", with " [frame]" when pDisp is not the browser
// itself. Progress while loading folds into one "Progress" line; the end of a
// load is "Progress 0/0". Status texts other than "Done" are left out (the
// loader's wording is its own).
class CRecordingSink : public IPageEvents {
public:
    // Lines are added by Add() and taken away by Clear(). The tests compare whole runs of them, so
    // the order in which the engine raises its events is part of what is checked.
    std::vector<std::string> log;
    // The browser the sink belongs to. It has to be set before the engine raises its first event:
    // Frame() and the completion count compare each event's object with it, and with nothing set a
    // top-level event would be logged as a frame's.
    IPageBrowser* pTop = nullptr;
    // Decide BeforeNavigate2: return TRUE to cancel.
    std::function<BOOL(const std::string& url)> cancel;
    // Answer NewWindow2.
    std::function<void(IPageBrowser** ppDisp, BOOL* pbCancel)> newWindow;
    // The object of each DocumentComplete, in the order of those lines in the log. The pointers
    // hold no reference; a test uses them to reach a frame's own browser object while its page is
    // there.
    std::vector<IPageBrowser*> completeDisps;
    // These three hold what the latest BeforeNavigate2 brought, a frame's included. Each such
    // event overwrites them, and Clear() leaves them alone.
    std::string lastPostData;
    std::string lastHeaders;
    std::string lastTarget;
    // Starts as TRUE so that a test expecting FALSE also fails when no top-level DocumentComplete
    // ever came.
    BOOL busyAtTopComplete = TRUE;
    // What most waits look at. Clear() sets it back to zero, so after a Clear() a test waits for
    // "> 0", while Load() compares it with the count it took before navigating.
    int nTopCompletes = 0;
    // The frame objects by the address NavigateComplete2 gave them.
    std::map<std::string, IPageBrowser*> frames;
    // Called with each line as it is logged.
    std::function<void(const std::string& line)> onEvent;

    // The line is logged before the answer is given, so a refused navigation still leaves its
    // "Before" line. *pbCancel is written only to refuse; otherwise it keeps the value the engine
    // passed in.
    void BeforeNavigate2(IPageBrowser* pDisp, LPCTSTR url, DWORD, LPCTSTR targetFrame, const BYTE* postData,
                         DWORD postLen, LPCTSTR headers, BOOL* pbCancel) override
    {
        Add("Before " + std::string(url) + Frame(pDisp));
        // The post data comes with a length and need not end in a zero, so it is copied by count.
        // No data at all becomes an empty string.
        lastPostData = postData ? std::string((const char*)postData, postLen) : std::string();
        lastHeaders = headers ? headers : "";
        lastTarget = targetFrame ? targetFrame : "";
        if (cancel && cancel(url))
            *pbCancel = TRUE;
    }
    void NavigateComplete2(IPageBrowser* pDisp, LPCTSTR url) override
    {
        // Stored before the line is logged, because onEvent runs inside Add() and a handler may
        // look the frame up at once. Two frames that show the same address share one key, and the
        // later one stays.
        if (pDisp != pTop)
            frames[url] = pDisp;
        Add("Complete " + std::string(url) + Frame(pDisp));
    }
    // The log line comes first, then the object, then the count. A handler called by Add()
    // therefore runs before nTopCompletes has grown for this event.
    void DocumentComplete(IPageBrowser* pDisp, LPCTSTR url) override
    {
        Add("DocumentComplete " + std::string(url) + Frame(pDisp));
        completeDisps.push_back(pDisp);
        if (pDisp == pTop) {
            // Asked from inside the event, not afterwards: the engine must already count as idle
            // when it tells that the top document is complete, because a program may look at the
            // busy state right here.
            busyAtTopComplete = pTop->GetBusy();
            ++nTopCompletes;
        }
    }
    void TitleChange(LPCTSTR title) override { Add("Title " + std::string(title)); }
    void ProgressChange(long progress, long progressMax) override
    {
        // A maximum of zero ends a load. The calls (10, 100), (50, 100), (0, 0) give two lines,
        // "Progress" and "Progress 0/0"; the value is logged too, so an end with a value other
        // than zero would not match what the waits look for.
        if (progressMax == 0) {
            Add("Progress " + std::to_string(progress) + "/0");
            return;
        }
        EXPECT_GE(progressMax, 100) << "a load in progress must not look finished";
        EXPECT_GE(progress, 0);
        EXPECT_LE(progress, progressMax);
        // Only neighbouring progress lines fold. Another event between two reports starts a new
        // "Progress" line, which is why the log of a plain load holds two of them, one before the
        // page arrives and one after its title.
        if (log.empty() || log.back() != "Progress")
            Add("Progress");
    }
    void StatusTextChange(LPCTSTR text) override
    {
        if (std::string(text) == "Done")
            Add("Status Done");
    }
    void CommandStateChange(long command, BOOL enable) override
    {
        // The command becomes a word, so that a test can ask for "Back on" or "Forward off". A
        // command that is neither of the two is logged as "Command" and would make an exact
        // comparison of the log fail.
        Add(std::string(command == CSC_NAVIGATEBACK ? "Back " : command == CSC_NAVIGATEFORWARD ? "Forward " : "Command ") +
            (enable ? "on" : "off"));
    }
    void NewWindow2(IPageBrowser** ppDisp, BOOL* pbCancel) override
    {
        // The engine has to pass an empty slot. Without a newWindow handler neither output is
        // touched, so the engine gets neither a window nor a refusal.
        Add("NewWindow");
        EXPECT_EQ(nullptr, *ppDisp);
        if (newWindow)
            newWindow(ppDisp, pbCancel);
    }

    // Forgets the events but keeps the frame objects, the last post data, headers and target, and
    // the handlers. Tests rely on this: they take a frame out of the map, clear the log and go on
    // using that frame.
    void Clear()
    {
        log.clear();
        completeDisps.clear();
        nTopCompletes = 0;
    }
    bool Has(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }

private:
    // The line is in the log before the handler is called, so the handler finds it at log.back()
    // and the event before it at log[n - 2]. A handler may stop a load, which raises further
    // events and comes back in here; the text passed on is the caller's own string, not the log's
    // element, and so outlives a growing log.
    void Add(const std::string& s)
    {
        log.push_back(s);
        if (onEvent)
            onEvent(s);
    }
    // Compares object identity, not addresses: a frame that shows the same address as the top page
    // is still marked as a frame.
    std::string Frame(IPageBrowser* pDisp) const { return pDisp == pTop ? "" : " [frame]"; }
};

// Answers the engine's questions to its host with values a test can change between loads, and
// keeps what the engine reported. One host serves both engines of the fixture, so its counts and
// errors may come from either.
class CTestHost : public IPageHost {
public:
    // With FALSE the flags are left unwritten and the engine falls back on a default of its own;
    // the images test shows that pictures load in that case.
    BOOL bAnswer = TRUE;
    // By default pictures, videos and sounds are wanted and scripts are not forbidden. A page
    // keeps the flags it was loaded with, so a change made here shows at the next load.
    DWORD dwFlags = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS;
    // Counts the questions, also those answered with FALSE.
    int nAsked = 0;
    BOOL GetDownloadControl(DWORD* pdwFlags) override
    {
        ++nAsked;
        if (bAnswer)
            *pdwFlags = dwFlags;
        return bAnswer;
    }
    // Script errors as the host hears of them: "message @line".
    std::vector<std::string> errors;
    // Not owned. The test that sets it takes it out again before its object leaves scope; with
    // nothing set, the host offers no external object.
    IDispatch* pExternal = nullptr;
    // Keeps the error instead of showing it, so no message box can hold up the test run. The line
    // number goes into the text, where a test can look for " @2".
    BOOL ShowScriptError(LPCTSTR message, LPCTSTR, long line, long) override
    {
        errors.push_back(std::string(message) + " @" + std::to_string(line));
        return TRUE;
    }
    IDispatch* GetExternal() override
    {
        // The pointer goes out with a reference of its own for the caller to release, as COM asks
        // of a returned interface.
        if (pExternal)
            pExternal->AddRef();
        return pExternal;
    }
};


// One server and one parent window serve the whole suite, while each test gets its own engines,
// sink and host. The sink and host members are declared before the engines, so they are destroyed
// after them and the engines' pointers to them stay valid to the end.
class BuiltinEngineTest : public ::testing::Test {
protected:
    // Runs once for each suite, so a fixture derived from this one gets a new server and window
    // through the same two static pointers. If the server does not start, the window stays null
    // and SetUp() stops each test with a clear failure.
    static void SetUpTestSuite()
    {
        s_pServer = new CTestHttpServer(kPages);
        ASSERT_TRUE(s_pServer->Start());
        // One frame window for the suite: destroying a top-level window costs Wine seconds.
        s_hParent = ::CreateWindowExA(0, "STATIC", "page host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480,
                                      nullptr, nullptr, nullptr, nullptr);
    }
    static void TearDownTestSuite()
    {
        ::DestroyWindow(s_hParent);
        // Both pointers go back to null because the next fixture derived from this one fills the
        // same statics again.
        s_hParent = nullptr;
        delete s_pServer;
        s_pServer = nullptr;
    }

    // The order matters: OLE is initialised before an engine exists, and the sink knows its
    // browser before Create() can raise an event. The request list is emptied last, so that a test
    // finds only its own requests in it.
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
        m_hParent = s_hParent;
        ASSERT_TRUE(m_hParent != nullptr);
        m_sink.pTop = &m_engine;
        // The size that FindPoint() scans. A test that looks for elements by position depends on
        // the page being laid out in these 600 by 400 pixels.
        RECT rc = {0, 0, 600, 400};
        ASSERT_TRUE(m_engine.Create(m_hParent, 100, rc, &m_sink, &m_host));
        s_pServer->ClearRequests();
    }

    // The engines go before OLE is shut down, so that none of their COM objects is released after
    // it. Destroy() is also called on a second engine that was never created and on a first one
    // that a test destroyed itself, so it has to accept both.
    void TearDown() override
    {
        m_engine.Destroy();
        m_second.Destroy();
        ::OleUninitialize();
    }

    // The plain address, the same on each call. It fits pages named inside other pages and
    // responses a test has set itself; where a cached copy would hide a request, the tests use
    // Fresh().
    static std::string Url(const std::string& path) { return s_pServer->Url(path); }

    // A request counter unique in the run keeps WinINet's cache out of the way.
    static std::string Fresh(const std::string& path)
    {
        // The counter runs on through all tests of the process. With the counter at 6,
        // "/plain.html" becomes "/plain.html?n=7", and a path that has a query already gets "&n=7"
        // at its end.
        static int n = 0;
        return Url(path + (path.find('?') == std::string::npos ? "?n=" : "&n=") + std::to_string(++n));
    }

    // Navigates the first engine and runs the message loop until that load is over. FALSE comes
    // back at once when the engine refuses the address, or after the wait's time limit when the
    // page does not complete.
    bool Load(const std::string& url, CRecordingSink* pSink = nullptr)
    {
        CRecordingSink& sink = pSink ? *pSink : m_sink;
        // Taken before the navigation so that the log need not be cleared first: a completion left
        // over from an earlier load does not count.
        int before = sink.nTopCompletes;
        if (FAILED(m_engine.Navigate2(url.c_str(), 0, nullptr, nullptr, 0, nullptr)))
            return false;
        // Both halves are needed. DocumentComplete comes before the final progress event, so the
        // count alone would return too early, and a "Progress 0/0" left by an earlier load would
        // satisfy the second half at once.
        return PumpUntil([&] { return sink.nTopCompletes > before && !sink.log.empty() && sink.log.back() == "Progress 0/0"; });
    }

    // Paths the server was asked for, query included.
    static std::vector<std::string> RequestedPaths()
    {
        // Works on the server's list of requests at this moment, in the order they came in;
        // ClearRequests() marks where a test starts to look.
        std::vector<std::string> out;
        for (const CTestHttpRequest& r : s_pServer->Requests())
            out.push_back(r.path);
        return out;
    }
    // Compares the beginning only, because Fresh() adds a counter: "/find.html" matches
    // "/find.html?n=3". For the same reason a numbered path has to be chosen with care, since
    // "?left=1" would also match "?left=11".
    static bool WasRequested(const std::string& prefix)
    {
        for (const std::string& p : RequestedPaths())
            if (p.compare(0, prefix.size(), prefix) == 0)
                return true;
        return false;
    }

    static CTestHttpServer* s_pServer;
    static HWND s_hParent;
    HWND m_hParent = nullptr;
    CRecordingSink m_sink;
    CTestHost m_host;
    CBuiltinEngine m_engine;
    // Stands for the window a page opens. It has no window until a test calls Create() on it, and
    // that test gives it a sink of its own.
    CBuiltinEngine m_second;
};

CTestHttpServer* BuiltinEngineTest::s_pServer = nullptr;
HWND BuiltinEngineTest::s_hParent = nullptr;

TEST_F(BuiltinEngineTest, WindowIsAChildWithItsIdAndSize)
{
    // The handle is kept in a local because the engine forgets it: after Destroy() the test asks
    // the system about this value, while GetWindow() must give null.
    HWND hWnd = m_engine.GetWindow();
    ASSERT_TRUE(::IsWindow(hWnd));
    EXPECT_EQ(m_hParent, ::GetParent(hWnd));
    EXPECT_EQ(100, ::GetDlgCtrlID(hWnd));
    EXPECT_EQ(600, m_engine.GetWidth());
    EXPECT_EQ(400, m_engine.GetHeight());
    EXPECT_EQ(S_OK, m_engine.SetWidth(500));
    EXPECT_EQ(500, m_engine.GetWidth());
    // A rectangle is given by its edges, so the size is the difference: 210 - 10 is 200 wide and
    // 120 - 20 is 100 high.
    RECT rc = {10, 20, 210, 120};
    m_engine.MoveWindow(rc);
    EXPECT_EQ(200, m_engine.GetWidth());
    EXPECT_EQ(100, m_engine.GetHeight());
    m_engine.Focus();
    EXPECT_EQ(hWnd, ::GetFocus());
    EXPECT_FALSE(m_engine.Create(m_hParent, 102, rc, &m_sink, &m_host)) << "one window per engine";

    // After this the engine has to answer calls with a failure or null, since the program may
    // still hold it when its window is gone.
    m_engine.Destroy();
    EXPECT_FALSE(::IsWindow(hWnd));
    EXPECT_EQ(nullptr, m_engine.GetWindow());
    EXPECT_TRUE(FAILED(m_engine.Navigate2("about:blank", 0, nullptr, nullptr, 0, nullptr)));
}

// ---- navigation events -------------------------------------------------------------------

TEST_F(BuiltinEngineTest, PlainLoadRaisesTheEventsInTheControlsOrder)
{
    std::string url = Fresh("/plain.html");
    ASSERT_TRUE(SUCCEEDED(m_engine.Navigate2(url.c_str(), 0, nullptr, nullptr, 0, nullptr)));
    // Nothing has pumped messages since Navigate2, so the answer cannot have been handled yet:
    // this is the state in the middle of a load.
    EXPECT_TRUE(m_engine.GetBusy());
    EXPECT_EQ("", Text(m_engine.GetLocationURL())) << "the address changes only when the page arrives";
    ASSERT_TRUE(PumpUntil([&] { return m_sink.Has("Progress 0/0"); }));

    // The whole log is compared, so an extra, missing or moved event fails the test. The command
    // states come before "Complete", so a program that updates its buttons there sees the new
    // history. The title follows, and the idle progress is the last event of all.
    std::vector<std::string> expected = {
        "Before " + url, "Progress", "Forward off", "Back off", "Complete " + url, "Title Plain page",
        "Progress", "Status Done", "DocumentComplete " + url, "Progress 0/0",
    };
    EXPECT_EQ(expected, m_sink.log);
    EXPECT_FALSE(m_sink.busyAtTopComplete);
    EXPECT_FALSE(m_engine.GetBusy());
    EXPECT_EQ(url, Text(m_engine.GetLocationURL()));
    EXPECT_EQ("Plain page", Text(m_engine.GetLocationName()));
    EXPECT_GT(m_host.nAsked, 0) << "the host is asked for the download flags";
}

TEST_F(BuiltinEngineTest, RedirectReportsTheFinalAddressWithoutASecondBeforeNavigate)
{
    CTestHttpResponse moved;
    moved.status = 302;
    moved.headers.push_back({"Location", Url("/plain.html?redirected=1")});
    moved.body = "moved";
    // The response is set for the path alone, while the request below carries a query, so the
    // server has to look it up without the query.
    s_pServer->SetResponse("/old-address", moved);
    std::string from = Url("/old-address?x=1");
    std::string to = Url("/plain.html?redirected=1");

    ASSERT_TRUE(Load(from));
    // Counts the "Before" lines: the one for the first address is expected, and the hop to the
    // second must add none.
    EXPECT_EQ(1, std::count_if(m_sink.log.begin(), m_sink.log.end(),
                               [](const std::string& s) { return s.compare(0, 7, "Before ") == 0; }));
    EXPECT_TRUE(m_sink.Has("Complete " + to));
    EXPECT_TRUE(m_sink.Has("DocumentComplete " + to));
    EXPECT_EQ(to, Text(m_engine.GetLocationURL()));
    EXPECT_EQ("Plain page", Text(m_engine.GetLocationName()));
}

TEST_F(BuiltinEngineTest, CancelledNavigationKeepsTheOldDocument)
{
    std::string first = Fresh("/plain.html");
    ASSERT_TRUE(Load(first));
    std::string second = Fresh("/find.html");
    m_sink.Clear();
    s_pServer->ClearRequests();
    // Only the second address is refused. The comparison is exact, so the counter that Fresh()
    // added is part of it.
    m_sink.cancel = [&](const std::string& url) { return url == second; };

    ASSERT_TRUE(SUCCEEDED(m_engine.Navigate2(second.c_str(), 0, nullptr, nullptr, 0, nullptr)));
    // No message has been pumped yet, so the refusal has to take effect inside Navigate2 itself.
    EXPECT_FALSE(m_engine.GetBusy());
    // A condition that is never true turns the wait into a pause that keeps handling messages. It
    // gives late events 300 ms to show up before the log is checked for their absence.
    PumpUntil([] { return false; }, 300);

    EXPECT_EQ(std::vector<std::string>{"Before " + second}, m_sink.log);
    EXPECT_FALSE(WasRequested("/find.html"));
    EXPECT_EQ(first, Text(m_engine.GetLocationURL()));
    PagePtr<IPageDocument> pDoc = m_engine.GetDocument();
    ASSERT_TRUE(pDoc != nullptr);
    EXPECT_EQ("Plain page", Text(pDoc->GetTitle()));
}

TEST_F(BuiltinEngineTest, StopBeforeThePageArrivesKeepsTheOldDocument)
{
    std::string first = Fresh("/plain.html");
    ASSERT_TRUE(Load(first));
    m_sink.Clear();
    std::string second = Fresh("/find.html");
    ASSERT_TRUE(SUCCEEDED(m_engine.Navigate2(second.c_str(), 0, nullptr, nullptr, 0, nullptr)));
    ASSERT_TRUE(m_engine.GetBusy());
    ASSERT_EQ(S_OK, m_engine.Stop());
    EXPECT_FALSE(m_engine.GetBusy());
    PumpUntil([] { return false; }, 300);
    // A stopped load ends with the idle progress, so that the program can put its progress bar
    // away, but without "Complete" or "DocumentComplete", since no new document came.
    EXPECT_EQ((std::vector<std::string>{"Before " + second, "Progress", "Progress 0/0"}), m_sink.log);
    EXPECT_EQ(first, Text(m_engine.GetLocationURL()));
    EXPECT_EQ("Plain page", Text(m_engine.GetDocument()->GetTitle()));
    EXPECT_EQ(S_OK, m_engine.Stop()) << "stopping an idle browser does nothing";
}

TEST_F(BuiltinEngineTest, CancelledFirstNavigationShowsTheCancelledPage)
{
    // The program closes a blocked popup when this page completes.
    m_sink.cancel = [](const std::string&) { return TRUE; };
    std::string url = Fresh("/plain.html");
    ASSERT_TRUE(SUCCEEDED(m_engine.Navigate2(url.c_str(), 0, nullptr, nullptr, 0, nullptr)));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.nTopCompletes > 0; }));
    // There is no old document to keep, so a page of the engine's own is shown. The handler
    // refuses every address, so this page has to come without asking; the log shows no second
    // "Before" line.
    EXPECT_EQ((std::vector<std::string>{"Before " + url, "Complete about:NavigationCanceled",
                                        "Title Navigation Canceled", "DocumentComplete about:NavigationCanceled"}),
              m_sink.log);
    EXPECT_EQ("about:NavigationCanceled", Text(m_engine.GetLocationURL()));
}

TEST_F(BuiltinEngineTest, ErrorBecomesAPageWithTheErrorText)
{
    // Nothing listens on port 1.
    std::string url = "http://127.0.0.1:1/nothing.html";
    // Load() succeeds although the server cannot be reached, because the error page goes through
    // the same completion events as a real one.
    ASSERT_TRUE(Load(url));
    EXPECT_TRUE(m_sink.Has("Complete " + url));
    EXPECT_EQ(url, Text(m_engine.GetLocationURL())) << "a refresh of the error page tries the address again";
    PagePtr<IPageDocument> pDoc = m_engine.GetDocument();
    ASSERT_TRUE(pDoc != nullptr);
    EXPECT_EQ("The page cannot be displayed", Text(pDoc->GetTitle()));
    std::string body = Text(pDoc->GetBody()->GetInnerText());
    // The text names the address that failed, so the user can see which one it was.
    EXPECT_NE(std::string::npos, body.find(url)) << body;
}

TEST_F(BuiltinEngineTest, RefreshReloadsWithoutNavigationEvents)
{
    std::string url = Fresh("/plain.html");
    ASSERT_TRUE(Load(url));
    // The wait below looks for "Progress 0/0", and the first load left one in the log. Without
    // clearing it the wait would be over before the refresh had begun.
    m_sink.Clear();
    s_pServer->ClearRequests();
    ASSERT_TRUE(SUCCEEDED(m_engine.Refresh2(REFRESH_COMPLETELY)));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.Has("Progress 0/0"); }));
    // The title comes again because the document is new, but there is no "Before", "Complete" or
    // "DocumentComplete". That is also why the test waits for the progress line and not for
    // nTopCompletes.
    EXPECT_EQ((std::vector<std::string>{"Progress", "Title Plain page", "Progress", "Status Done", "Progress 0/0"}),
              m_sink.log);
    EXPECT_TRUE(WasRequested("/plain.html")) << "a complete refresh goes to the server";
    EXPECT_EQ(0, m_engine.GetTravelLog()->GetCount(TLEF_RELATIVE_BACK)) << "a refresh adds no history";
}

TEST_F(BuiltinEngineTest, PostDataAndHeadersReachTheServerAndTheEvent)
{
    std::string url = Fresh("/plain.html");
    const char body[] = "a=1&b=two";
    const char headers[] = "Content-Type: application/x-www-form-urlencoded\r\nX-Korvalo: yes\r\n";
    // The 9 is the byte count of "a=1&b=two" without its closing zero: three, one and five
    // characters.
    ASSERT_TRUE(SUCCEEDED(m_engine.Navigate2(url.c_str(), 0, nullptr, (const BYTE*)body, 9, headers)));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.nTopCompletes > 0; }));
    EXPECT_EQ("a=1&b=two", m_sink.lastPostData);
    EXPECT_EQ(headers, m_sink.lastHeaders);
    std::vector<CTestHttpRequest> requests = s_pServer->Requests();
    // SetUp() emptied the list, so its first entry is this navigation. The server keeps header
    // names in small letters, which is how they are asked for below.
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ("POST", requests[0].method);
    EXPECT_EQ("a=1&b=two", requests[0].body);
    EXPECT_EQ("yes", requests[0].headers["x-korvalo"]);
}

// ---- history ---------------------------------------------------------------------------------

TEST_F(BuiltinEngineTest, BackAndForwardFollowTheHistoryWithCommandStates)
{
    std::string a = Fresh("/plain.html"), b = Fresh("/find.html"), c = Fresh("/form.html");
    // Has to fail without a document, when the history is still empty.
    EXPECT_TRUE(FAILED(m_engine.GoBack())) << "nothing to go back to";
    ASSERT_TRUE(Load(a));
    ASSERT_TRUE(Load(b));
    ASSERT_TRUE(Load(c));

    struct Step {
        std::function<HRESULT()> move;
        std::string url;
        std::string back, forward;
    };
    // From c, the third of three entries, the moves lead to b, a, b, c and a. Each row names the
    // states expected on arrival: at a nothing lies behind, at c nothing lies ahead, and b has
    // both.
    std::vector<Step> steps = {
        {[&] { return m_engine.GoBack(); }, b, "Back on", "Forward on"},
        {[&] { return m_engine.GoBack(); }, a, "Back off", "Forward on"},
        {[&] { return m_engine.GoForward(); }, b, "Back on", "Forward on"},
        {[&] { return m_engine.GetTravelLog()->TravelTo(1); }, c, "Back on", "Forward off"},
        {[&] { return m_engine.GetTravelLog()->TravelTo(-2); }, a, "Back off", "Forward on"},
    };
    for (const Step& s : steps) {
        // Sets the completion count back to zero as well, so the wait below sees this step's load
        // and not the one before it.
        m_sink.Clear();
        ASSERT_TRUE(SUCCEEDED(s.move()));
        ASSERT_TRUE(PumpUntil([&] { return m_sink.nTopCompletes > 0 && m_sink.log.back() == "Progress 0/0"; }));
        // A move through the history asks BeforeNavigate2 like any other navigation, and it does
        // so before any other event.
        EXPECT_EQ("Before " + s.url, m_sink.log.front());
        EXPECT_TRUE(m_sink.Has(s.back)) << s.url;
        EXPECT_TRUE(m_sink.Has(s.forward)) << s.url;
        EXPECT_EQ(s.url, Text(m_engine.GetLocationURL()));
    }
    EXPECT_TRUE(FAILED(m_engine.GoBack()));
    // Moving about neither adds nor removes entries: a, b and c are still there although a is
    // shown.
    EXPECT_EQ(3, m_engine.GetDocument()->GetParentWindow()->GetHistoryLength());
}

TEST_F(BuiltinEngineTest, TravelLogListsTitlesNearestFirstAndANewPageDropsTheForwardList)
{
    std::string a = Fresh("/plain.html"), b = Fresh("/find.html"), c = Fresh("/form.html");
    ASSERT_TRUE(Load(a));
    ASSERT_TRUE(Load(b));
    ASSERT_TRUE(Load(c));
    // The same object is used to the end of the test, so it has to answer for the history as it is
    // at each call and not for a copy made here.
    PagePtr<IPageTravelLog> pLog = m_engine.GetTravelLog();
    ASSERT_TRUE(pLog != nullptr);
    ASSERT_EQ(2, pLog->GetCount(TLEF_RELATIVE_BACK));
    EXPECT_EQ(0, pLog->GetCount(TLEF_RELATIVE_FORE));
    CString title, url;
    // Index 0 is the nearest entry. The page shown is c, so 0 is b and 1 is a; 2 is past the end
    // and gives FALSE.
    ASSERT_TRUE(pLog->GetEntry(TLEF_RELATIVE_BACK, 0, &title, &url));
    EXPECT_EQ("Find", Text(title));
    EXPECT_EQ(b, Text(url));
    ASSERT_TRUE(pLog->GetEntry(TLEF_RELATIVE_BACK, 1, &title, &url));
    EXPECT_EQ("Plain page", Text(title));
    EXPECT_FALSE(pLog->GetEntry(TLEF_RELATIVE_BACK, 2, &title, &url));

    m_sink.Clear();
    // Two steps back from c lead to a, which puts b and c ahead. Forward, too, index 0 is the
    // nearest entry, so it is b.
    ASSERT_TRUE(SUCCEEDED(pLog->TravelTo(-2)));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.nTopCompletes > 0; }));
    EXPECT_EQ(2, pLog->GetCount(TLEF_RELATIVE_FORE));
    ASSERT_TRUE(pLog->GetEntry(TLEF_RELATIVE_FORE, 0, &title, &url));
    EXPECT_EQ(b, Text(url));

    std::string d = Fresh("/links.html");
    // The page is loaded from a, so b and c are dropped and the history becomes a, d. That leaves
    // one entry behind and none ahead, and a step forward has to fail.
    ASSERT_TRUE(Load(d));
    EXPECT_EQ(0, pLog->GetCount(TLEF_RELATIVE_FORE));
    EXPECT_EQ(1, pLog->GetCount(TLEF_RELATIVE_BACK));
    EXPECT_TRUE(FAILED(pLog->TravelTo(1)));

    // navNoHistory replaces the current entry.
    std::string e = Fresh("/plain.html");
    m_sink.Clear();
    ASSERT_TRUE(SUCCEEDED(m_engine.Navigate2(e.c_str(), navNoHistory, nullptr, nullptr, 0, nullptr)));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.nTopCompletes > 0; }));
    // The history was a, d and is now a, e. Had the page been added, two entries would lie behind
    // it.
    EXPECT_EQ(1, pLog->GetCount(TLEF_RELATIVE_BACK));
    ASSERT_TRUE(pLog->GetEntry(TLEF_RELATIVE_BACK, 0, &title, &url));
    EXPECT_EQ(a, Text(url));
}

TEST_F(BuiltinEngineTest, GoHomeLoadsTheStartPageFromTheRegistry)
{
    const char key[] = "Software\\Microsoft\\Internet Explorer\\Main";
    HKEY hKey;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                                               &hKey, nullptr));
    // The machine's own start page is read first and written back at the end with the type and
    // byte count found here, because the test overwrites and deletes the value the engine reads.
    char saved[2048] = "";
    DWORD cb = sizeof saved, type = 0;
    bool had = ::RegQueryValueExA(hKey, "Start Page", nullptr, &type, (BYTE*)saved, &cb) == ERROR_SUCCESS;
    std::string home = Fresh("/plain.html");
    ::RegSetValueExA(hKey, "Start Page", 0, REG_SZ, (const BYTE*)home.c_str(), (DWORD)home.size() + 1);

    ASSERT_TRUE(SUCCEEDED(m_engine.GoHome()));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.nTopCompletes > 0; }));
    EXPECT_EQ(home, Text(m_engine.GetLocationURL()));

    ::RegDeleteValueA(hKey, "Start Page");
    m_sink.Clear();
    ASSERT_TRUE(SUCCEEDED(m_engine.GoHome()));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.nTopCompletes > 0; }));
    // With the value deleted, GoHome() still succeeds and falls back on the blank page.
    EXPECT_EQ("about:blank", Text(m_engine.GetLocationURL()));

    // Written back only if there was one; otherwise the value stays deleted, as the test found it.
    if (had)
        ::RegSetValueExA(hKey, "Start Page", 0, type, (const BYTE*)saved, cb);
    ::RegCloseKey(hKey);
}

// ---- new windows and frames --------------------------------------------------------------

TEST_F(BuiltinEngineTest, BlankTargetAsksForANewWindowAndTheAnswerDecides)
{
    CRecordingSink secondSink;
    secondSink.pTop = &m_second;
    RECT rc = {0, 0, 300, 200};
    ASSERT_TRUE(m_second.Create(m_hParent, 101, rc, &secondSink, &m_host));

    struct Case {
        const char* target;
        bool allow;
    };
    // The first two cases hand over the second engine, the last one refuses. The order matters for
    // the check after the loop: the second engine gets its name in the middle case, and the
    // refused one must not change it.
    for (Case c : {Case{"_blank", true}, Case{"helper", true}, Case{"_blank", false}}) {
        SCOPED_TRACE(c.target);
        m_sink.Clear();
        secondSink.Clear();
        s_pServer->ClearRequests();
        m_sink.newWindow = [&](IPageBrowser** ppDisp, BOOL* pbCancel) {
            if (c.allow)
                *ppDisp = m_second.GetApplication();
            else
                *pbCancel = TRUE;
        };
        std::string url = Fresh("/plain.html");
        ASSERT_TRUE(SUCCEEDED(m_engine.Navigate2(url.c_str(), 0, c.target, nullptr, 0, nullptr)));
        // The question is put inside Navigate2, so the log is complete when the call returns. No
        // "Before" may follow it, since the first engine keeps its page.
        EXPECT_EQ(std::vector<std::string>{"NewWindow"}, m_sink.log) << "the opener itself does not navigate";
        if (c.allow) {
            ASSERT_TRUE(PumpUntil([&] { return secondSink.nTopCompletes > 0; }));
            EXPECT_EQ("Before " + url, secondSink.log.front());
            // "_blank" asks for a window without a name and reaches it as an empty target. A name
            // of the caller's own is passed on, and the window answers to it from then on.
            EXPECT_EQ(std::string(c.target) == "_blank" ? "" : c.target, secondSink.lastTarget);
            EXPECT_EQ(url, Text(m_second.GetLocationURL()));
        } else {
            PumpUntil([] { return false; }, 300);
            EXPECT_TRUE(secondSink.log.empty());
            EXPECT_FALSE(WasRequested("/plain.html"));
        }
    }
    EXPECT_EQ("helper", Text(m_second.GetWindowName()));
}

TEST_F(BuiltinEngineTest, FramesCompleteBeforeTheTopDocumentAndNamedTargetsNavigateThem)
{
    std::string url = Fresh("/frames.html");
    ASSERT_TRUE(Load(url));
    std::string left = Url("/left.html"), right = Url("/right.html");

    // A position in the log for comparing the order of events. A missing line would give the end
    // of the log and could pass as "later", so the frames' lines are asserted to be there first.
    auto at = [&](const std::string& line) {
        return std::find(m_sink.log.begin(), m_sink.log.end(), line) - m_sink.log.begin();
    };
    ASSERT_TRUE(m_sink.Has("DocumentComplete " + left + " [frame]"));
    ASSERT_TRUE(m_sink.Has("DocumentComplete " + right + " [frame]"));
    EXPECT_LT(at("Complete " + url), at("Complete " + left + " [frame]"));
    EXPECT_LT(at("Complete " + left + " [frame]"), at("DocumentComplete " + left + " [frame]"));
    EXPECT_LT(at("DocumentComplete " + left + " [frame]"), at("DocumentComplete " + url));
    EXPECT_LT(at("DocumentComplete " + right + " [frame]"), at("DocumentComplete " + url));
    EXPECT_EQ(&m_engine, m_sink.completeDisps.back()) << "the top document completes last, with the browser itself";

    // Frame objects answer for their own document.
    IPageBrowser* pLeft = m_sink.completeDisps[0];
    ASSERT_NE(&m_engine, pLeft);
    EXPECT_EQ(&m_engine, pLeft->GetApplication());
    EXPECT_FALSE(Text(pLeft->GetLocationURL()).empty());

    m_sink.Clear();
    std::string target = Url("/plain.html?in=right");
    ASSERT_TRUE(SUCCEEDED(m_engine.Navigate2(target.c_str(), 0, "right", nullptr, 0, nullptr)));
    // Waits for the frame's own line, because no top-level completion comes when only a frame
    // navigates.
    ASSERT_TRUE(PumpUntil([&] { return m_sink.Has("DocumentComplete " + target + " [frame]"); }));
    EXPECT_EQ("Before " + target + " [frame]", m_sink.log.front());
    EXPECT_FALSE(m_sink.Has("DocumentComplete " + url)) << "only the frame loads again";
    EXPECT_EQ(url, Text(m_engine.GetLocationURL()));
    EXPECT_EQ("right", m_sink.lastTarget);
}

TEST_F(BuiltinEngineTest, ANetworkPageLoadsNoLocalFrameWhereALocalPageDoes)
{
    const std::string localFrame = "file:///" + std::string(kPages) + "/left.html";
    const std::string netFrame = Url("/right.html");
    // Three frames in one page: one on this machine's disk, one on the server and one in a
    // program's resources. The network frame shows that the page itself handles frames, so the
    // absence of the other two means a refusal.
    const std::string html = "<html><body><iframe src=\"" + localFrame + "\"></iframe><iframe src=\"" + netFrame +
                             "\"></iframe><iframe src=\"res://korvalo.exe/missing.htm\"></iframe></body></html>";
    CTestHttpResponse page;
    page.body = html;
    s_pServer->SetResponse("/zone.html", page);
    ASSERT_TRUE(Load(Fresh("/zone.html")));
    EXPECT_TRUE(m_sink.Has("DocumentComplete " + netFrame + " [frame]"));
    EXPECT_FALSE(m_sink.Has("Complete " + localFrame + " [frame]"));
    EXPECT_FALSE(m_sink.Has("Complete res://korvalo.exe/missing.htm [frame]"));

    // The same markup from a file of this machine loads the local frame.
    char dir[MAX_PATH];
    ASSERT_NE(0u, ::GetTempPathA(MAX_PATH, dir));
    std::string path = std::string(dir) + "kv-zone-page.html";
    {
        std::ofstream out(path, std::ios::binary);
        out << html;
    }
    // A file address is written with forward slashes. The same form still works for the deletion
    // at the end, since the file functions take either slash.
    std::replace(path.begin(), path.end(), '\\', '/');
    m_sink.Clear();
    ASSERT_TRUE(Load("file:///" + path));
    EXPECT_TRUE(m_sink.Has("DocumentComplete " + localFrame + " [frame]"));
    EXPECT_TRUE(m_sink.Has("DocumentComplete " + netFrame + " [frame]"));
    ::DeleteFileA(path.c_str());
}

TEST_F(BuiltinEngineTest, StoppingAFrameStopsOnlyThatFramesLoads)
{
    // More images on the left than load at once: those not yet asked for when
    // the left frame stops are never asked for.
    CTestHttpResponse top, left, right;
    top.body = "<html><frameset cols=\"50%,50%\"><frame name=left src=\"stopleft.html\">"
               "<frame name=right src=\"stopright.html\"></frameset></html>";
    left.body = "<html><body><p>Left</p>";
    // The images have numbers from 0 to 11. The last, "left=11", is the one tested below, as the
    // least likely to have been asked for when the stop comes.
    for (int i = 0; i < 12; ++i)
        left.body += "<img src=\"pixel.bmp?left=" + std::to_string(i) + "\">";
    right.body = "<html><body><p>Right</p><img src=\"pixel.bmp?right=0\"><img src=\"pixel.bmp?right=1\"></body></html>";
    s_pServer->SetResponse("/stopframes.html", top);
    s_pServer->SetResponse("/stopleft.html", left);
    s_pServer->SetResponse("/stopright.html", right);
    std::string leftUrl = Url("/stopleft.html"), rightUrl = Url("/stopright.html");

    // The left frame stops as soon as its document is in and its images are asked for.
    bool bStopped = false;
    // The left frame's page has just arrived when its "Complete" is directly followed by a
    // progress line. The flag is set before Stop() is called, because stopping raises events that
    // lead back into this handler.
    m_sink.onEvent = [&](const std::string& line) {
        size_t n = m_sink.log.size();
        if (!bStopped && line == "Progress" && n >= 2 && m_sink.log[n - 2] == "Complete " + leftUrl + " [frame]") {
            bStopped = true;
            EXPECT_EQ(S_OK, m_sink.frames[leftUrl]->Stop());
        }
    };
    std::string url = Fresh("/stopframes.html");
    ASSERT_TRUE(Load(url));
    // The handler refers to locals of this test, so it is taken out once the load it watches is
    // over.
    m_sink.onEvent = nullptr;
    ASSERT_TRUE(bStopped);
    EXPECT_TRUE(m_sink.Has("DocumentComplete " + leftUrl + " [frame]")) << "the stopped frame is as complete as it got";
    EXPECT_TRUE(m_sink.Has("DocumentComplete " + rightUrl + " [frame]"));
    // The last line is the idle progress, so the one before it has to be the top document's
    // completion: the stopped frame may not keep the page from completing.
    EXPECT_EQ("DocumentComplete " + url, m_sink.log[m_sink.log.size() - 2]);
    EXPECT_FALSE(m_engine.GetBusy());
    EXPECT_TRUE(WasRequested("/pixel.bmp?right=0"));
    EXPECT_TRUE(WasRequested("/pixel.bmp?right=1"));
    // Had the stop been ignored, the page would have loaded to its end and this image with it.
    EXPECT_FALSE(WasRequested("/pixel.bmp?left=11"));

    // A frame's own navigation stopped before its page arrives: the frame
    // keeps its document, and nothing else was loading.
    IPageBrowser* pRight = m_sink.frames[rightUrl];
    std::string next = Fresh("/plain.html");
    m_sink.Clear();
    ASSERT_EQ(S_OK, pRight->Navigate2(next.c_str(), 0, nullptr, nullptr, 0, nullptr));
    EXPECT_TRUE(pRight->GetBusy());
    // The browser counts as busy while one of its frames loads, although it was not told to
    // navigate itself.
    EXPECT_TRUE(m_engine.GetBusy());
    ASSERT_EQ(S_OK, pRight->Stop());
    // Both must be idle as soon as Stop() returns, before any message is handled.
    EXPECT_FALSE(pRight->GetBusy());
    EXPECT_FALSE(m_engine.GetBusy());
    EXPECT_EQ("Progress 0/0", m_sink.log.back());
    PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(m_sink.Has("Complete " + next + " [frame]"));
    EXPECT_EQ(rightUrl, Text(pRight->GetLocationURL()));
}

// A server of its own port that answers every request with one page, but
// only once released: a slow server, whose answer comes after the others.
class CHeldServer {
public:
    explicit CHeldServer(std::string body) : m_body(std::move(body)) {}
    // The order keeps the thread from hanging: releasing first ends a wait inside Serve(), closing
    // the listening socket then makes accept() fail and the loop return, and only after the join
    // is the event closed, since the thread waits on it.
    ~CHeldServer()
    {
        Release();
        closesocket(m_listen);
        if (m_thread.joinable())
            m_thread.join();
        if (m_release)
            CloseHandle(m_release);
    }
    bool Start()
    {
        m_listen = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        // The port is left at zero, so the system picks a free one, and getsockname() reads it
        // back into the same structure for Url(). Only the loopback address is bound.
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int len = sizeof(addr);
        if (m_listen == INVALID_SOCKET || bind(m_listen, (sockaddr*)&addr, sizeof(addr)) || listen(m_listen, 4) ||
            getsockname(m_listen, (sockaddr*)&addr, &len))
            return false;
        m_port = ntohs(addr.sin_port);
        // A manual-reset event, closed at first. Once set it stays set, so later requests are
        // answered without delay.
        m_release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // Started after the port and the event are in place, since Serve() uses both the socket
        // and the event from its first request on.
        m_thread = std::thread([this] { Serve(); });
        return m_release != nullptr;
    }
    void Release()
    {
        if (m_release)
            SetEvent(m_release);
    }
    // Unique in the run, so that no cached answer stands in for the server.
    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path + "?t=" + std::to_string(::GetTickCount());
    }
    // Counted on the server's thread and read on the test's, hence atomic.
    std::atomic<int> requests{0};

private:
    // Takes one connection at a time. While an answer is held back, further connections wait in
    // the listening queue until this one is finished.
    void Serve()
    {
        for (;;) {
            SOCKET s = accept(m_listen, nullptr, nullptr);
            if (s == INVALID_SOCKET)
                return;
            std::string request;
            char buf[4096];
            // Reads up to the blank line that ends the request's head, which may come in several
            // pieces. A body is not read, and a connection that ends early leaves the loop and
            // still counts as a request.
            while (request.find("\r\n\r\n") == std::string::npos) {
                int n = recv(s, buf, sizeof(buf), 0);
                if (n <= 0)
                    break;
                request.append(buf, (size_t)n);
            }
            // Counted before the wait, so that a test can tell that the request has arrived while
            // its answer is still held back.
            ++requests;
            // After 15 seconds the answer goes out even without a release, so a test that fails
            // early cannot hold the thread for good.
            WaitForSingleObject(m_release, 15000);
            std::string out = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                              std::to_string(m_body.size()) + "\r\nConnection: close\r\n\r\n" + m_body;
            send(s, out.data(), (int)out.size(), 0);
            shutdown(s, SD_BOTH);
            closesocket(s);
        }
    }

    std::string m_body;
    SOCKET m_listen = INVALID_SOCKET;
    unsigned short m_port = 0;
    // Shared by both threads: made before the thread starts, set by the test and closed after the
    // thread has ended.
    HANDLE m_release = nullptr;
    std::thread m_thread;
};

TEST_F(BuiltinEngineTest, AFrameNavigationOfThePageThatGoesGoesWithIt)
{
    CHeldServer held("<html><body><p>Late</p></body></html>");
    ASSERT_TRUE(held.Start());
    std::string url = Fresh("/frames.html");
    ASSERT_TRUE(Load(url));
    IPageBrowser* pRight = m_sink.frames[Url("/right.html")];
    ASSERT_TRUE(pRight);
    // An object of the old page keeps it, and the frame, from being freed.
    PagePtr<IPageDocument> pOld = m_engine.GetDocument();

    // While the next page loads, a frame of the page still shown navigates;
    // its answer comes after the next page is in.
    std::string next = Fresh("/plain.html"), late = held.Url("/late.html");
    m_sink.Clear();
    // The order sets up the case: the top page is already on its way out when its frame starts a
    // navigation of its own to the slow server.
    ASSERT_EQ(S_OK, m_engine.Navigate2(next.c_str(), 0, nullptr, nullptr, 0, nullptr));
    ASSERT_EQ(S_OK, pRight->Navigate2(late.c_str(), 0, nullptr, nullptr, 0, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.nTopCompletes > 0 && m_sink.log.back() == "Progress 0/0"; }));
    ASSERT_EQ(next, Text(m_engine.GetLocationURL()));
    // Gives the frame's request up to a second to reach the server. The result is not checked,
    // because an engine that drops the navigation before it is sent is right as well.
    PumpUntil([&] { return held.requests > 0; }, 1000);
    // Taken before the answer is let go. Half a second later the log must have the same length, so
    // not even a progress event may come from the frame that went with its page.
    size_t nLogged = m_sink.log.size();
    held.Release();
    PumpUntil([] { return false; }, 500);

    EXPECT_EQ(nLogged, m_sink.log.size()) << "no event of the page that went: " << m_sink.log.back();
    EXPECT_FALSE(m_sink.Has("Complete " + late + " [frame]"));
    EXPECT_FALSE(m_engine.GetBusy());
    EXPECT_EQ(next, Text(m_engine.GetLocationURL()));
    // Two entries, the page with frames and the one after it. The late navigation must have left
    // none.
    EXPECT_EQ(2, m_engine.GetDocument()->GetParentWindow()->GetHistoryLength());
}

TEST_F(BuiltinEngineTest, StopDuringAFramesOwnNavigationCompletesNoTopDocument)
{
    CTestHttpResponse many;
    many.body = "<html><body><p>Many</p>";
    for (int i = 0; i < 12; ++i)
        many.body += "<img src=\"pixel.bmp?many=" + std::to_string(i) + "\">";
    s_pServer->SetResponse("/many.html", many);
    std::string url = Fresh("/frames.html");
    ASSERT_TRUE(Load(url));
    IPageBrowser* pLeft = m_sink.frames[Url("/left.html")];
    ASSERT_TRUE(pLeft);

    // The browser stops once the frame's page is in and its images are asked for.
    std::string inLeft = Fresh("/many.html");
    bool bStopped = false;
    m_sink.onEvent = [&](const std::string& line) {
        size_t n = m_sink.log.size();
        // The same moment as in the test that stops a frame: the frame's page is in and its images
        // have just been asked for. Here the browser is stopped, not the frame.
        if (!bStopped && line == "Progress" && n >= 2 && m_sink.log[n - 2] == "Complete " + inLeft + " [frame]") {
            bStopped = true;
            EXPECT_EQ(S_OK, m_engine.Stop());
        }
    };
    m_sink.Clear();
    ASSERT_EQ(S_OK, pLeft->Navigate2(inLeft.c_str(), 0, nullptr, nullptr, 0, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return bStopped; }));
    m_sink.onEvent = nullptr;
    // The completion this test rules out might come by a message after Stop(), so the loop runs on
    // for 300 ms before the log is checked.
    PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(m_sink.Has("DocumentComplete " + url)) << "the top document completed with its own load";
    EXPECT_EQ(0, m_sink.nTopCompletes);
    EXPECT_EQ("Progress 0/0", m_sink.log.back());
    EXPECT_FALSE(m_engine.GetBusy());
}

TEST_F(BuiltinEngineTest, FrameNavigationsMakeHistoryEntriesThatTravelBack)
{
    std::string url = Fresh("/frames.html");
    ASSERT_TRUE(Load(url));
    std::string left = Url("/left.html"), right = Url("/right.html");
    IPageBrowser* pLeft = m_sink.frames[left];
    IPageBrowser* pRight = m_sink.frames[right];
    ASSERT_TRUE(pLeft && pRight);
    // Belongs to the top document, which stays while its frames navigate, so this one object can
    // be asked for the history's length throughout.
    PagePtr<IPageWindow> pWindow = m_engine.GetDocument()->GetParentWindow();
    EXPECT_EQ(1, pWindow->GetHistoryLength());
    auto frameDone = [&](const std::string& frameUrl) {
        return PumpUntil([&] { return m_sink.Has("DocumentComplete " + frameUrl + " [frame]"); });
    };

    // A link's target and a frame's own Navigate2 each make an entry.
    std::string inRight = Fresh("/plain.html"), inLeft = Fresh("/find.html");
    m_sink.Clear();
    ASSERT_EQ(S_OK, m_engine.Navigate2(inRight.c_str(), 0, "right", nullptr, 0, nullptr));
    ASSERT_TRUE(frameDone(inRight));
    // Compares only the first four lines, since progress and title lines follow. The history
    // changes before the frame's page is reported: the new entry lies behind nothing and has the
    // first one behind it.
    EXPECT_EQ((std::vector<std::string>{"Before " + inRight + " [frame]", "Forward off", "Back on",
                                        "Complete " + inRight + " [frame]"}),
              std::vector<std::string>(m_sink.log.begin(), m_sink.log.begin() + 4));
    ASSERT_EQ(S_OK, pLeft->Navigate2(inLeft.c_str(), 0, nullptr, nullptr, 0, nullptr));
    ASSERT_TRUE(frameDone(inLeft));
    // Entry 1 has the first page in both frames, entry 2 a new page on the right, entry 3 a new
    // page on the left as well.
    EXPECT_EQ(3, pWindow->GetHistoryLength());
    PagePtr<IPageTravelLog> pLog = m_engine.GetTravelLog();
    CString title, entryUrl;
    ASSERT_TRUE(pLog->GetEntry(TLEF_RELATIVE_BACK, 0, &title, &entryUrl));
    EXPECT_EQ(url, Text(entryUrl)) << "an entry names the top document";

    struct Step {
        bool back;
        IPageBrowser* pFrame;
        std::string frameUrl;
        const char* backState;
        const char* forwardState;
    };
    // From entry 3, back to 2 gives the left frame its first page again; back to 1 does the same
    // for the right frame and leaves nothing behind; forward to 2 brings the right frame's second
    // page back.
    for (const Step& step : {Step{true, pLeft, left, "Back on", "Forward on"},
                             Step{true, pRight, right, "Back off", "Forward on"},
                             Step{false, pRight, inRight, "Back on", "Forward on"}}) {
        SCOPED_TRACE(step.frameUrl);
        m_sink.Clear();
        ASSERT_EQ(S_OK, step.back ? m_engine.GoBack() : m_engine.GoForward());
        ASSERT_TRUE(frameDone(step.frameUrl));
        EXPECT_EQ("Before " + step.frameUrl + " [frame]", m_sink.log.front()) << "only the frame navigates";
        EXPECT_TRUE(m_sink.Has(step.backState));
        EXPECT_TRUE(m_sink.Has(step.forwardState));
        EXPECT_EQ(step.frameUrl, Text(step.pFrame->GetLocationURL()));
        EXPECT_EQ(url, Text(m_engine.GetLocationURL()));
        EXPECT_EQ(3, pWindow->GetHistoryLength());
    }

    // Back from another page: the frames show what they showed in the entry.
    ASSERT_TRUE(Load(Fresh("/plain.html")));
    s_pServer->ClearRequests();
    m_sink.Clear();
    ASSERT_EQ(S_OK, m_engine.GoBack());
    ASSERT_TRUE(PumpUntil([&] { return m_sink.nTopCompletes > 0 && m_sink.log.back() == "Progress 0/0"; }));
    EXPECT_TRUE(m_sink.Has("DocumentComplete " + inRight + " [frame]"));
    EXPECT_TRUE(m_sink.Has("DocumentComplete " + left + " [frame]"));
    // The right frame goes straight to the page of the entry. The address in the frame's markup
    // must not be loaded first and replaced afterwards.
    EXPECT_FALSE(m_sink.Has("Complete " + right + " [frame]"));

    // A fragment in a frame moves within the frame's document and makes an entry too.
    IPageBrowser* pLeftAgain = m_sink.frames[left];
    m_sink.Clear();
    s_pServer->ClearRequests();
    ASSERT_EQ(S_OK, pLeftAgain->Navigate2((left + "#x").c_str(), 0, nullptr, nullptr, 0, nullptr));
    // The log is complete as soon as the call returns and holds no progress line, because nothing
    // is loaded.
    EXPECT_EQ((std::vector<std::string>{"Before " + left + "#x [frame]", "Forward off", "Back on",
                                        "Complete " + left + "#x [frame]", "DocumentComplete " + left + "#x [frame]"}),
              m_sink.log);
    EXPECT_EQ(left + "#x", Text(pLeftAgain->GetLocationURL()));
    ASSERT_EQ(S_OK, m_engine.GoBack());
    ASSERT_TRUE(frameDone(left));
    EXPECT_EQ(left, Text(pLeftAgain->GetLocationURL()));
}

// ---- commands ---------------------------------------------------------------------------------

TEST_F(BuiltinEngineTest, AFramesEarlierDocumentsGoOnceTheirScriptsAreClosed)
{
    CTestHttpResponse framed;
    framed.body = "<body><p id=p>framed</p><script>var kept = document.getElementById('p'); document.title = 'x'</script>";
    s_pServer->SetResponse("/framed-script.html", framed);
    ASSERT_TRUE(Load(Fresh("/frames.html")));
    // Counts the documents alive in the whole process, so the check below compares with this
    // number and not with a fixed one.
    size_t nBefore = kvengine::Document::Instances();
    PagePtr<IPageWindow> pWindow = m_engine.GetDocument()->GetParentWindow();
    // The top page's script keeps objects of the frame's first document.
    ASSERT_EQ(S_OK, pWindow->ExecScript("var oldBody = frames[1].document.body; var oldAll = frames[1].document.all;",
                                        "javascript"));
    // Forty pages in the same frame, every other one with a script that keeps an element of its
    // own document. Without a release each of them would add one document to the count.
    for (int i = 0; i < 40; ++i) {
        std::string to = Fresh(i % 2 ? "/plain.html" : "/framed-script.html");
        m_sink.Clear();
        ASSERT_EQ(S_OK, m_engine.Navigate2(to.c_str(), 0, "right", nullptr, 0, nullptr));
        ASSERT_TRUE(PumpUntil([&] { return m_sink.Has("DocumentComplete " + to + " [frame]"); })) << i;
    }
    CBuiltinPage& page = *m_engine.GetPage();
    // Old documents are let go from the message loop, not at once, so the test waits for it. Up to
    // two may still be waiting their turn.
    EXPECT_TRUE(PumpUntil([&] { return page.retired.size() <= 2; })) << page.retired.size() << " kept";
    EXPECT_LE(kvengine::Document::Instances(), nBefore + 2);
    EXPECT_LE(page.sources.size(), 3u + 2u);
    // What the script kept of the first document answers no more, and harms nothing.
    ASSERT_EQ(S_OK, pWindow->ExecScript("var r = []; try { r.push(oldBody.tagName); } catch (e) { r.push('gone'); }"
                                        "try { r.push(oldAll.length); } catch (e) { r.push('gone'); }"
                                        "document.title = r.join(' ');",
                                        "javascript"));
    // Both reads have to throw and be caught by the script. The two words also show that the top
    // page's own scripts still run after the frame's documents are gone.
    EXPECT_EQ("gone gone", page.pDocument->Title());
}

TEST_F(BuiltinEngineTest, ZoomStepsAreReadAndSet)
{
    ASSERT_TRUE(Load(Fresh("/plain.html")));
    VARIANT in, out;
    ::VariantInit(&in);
    ::VariantInit(&out);
    // Without an input value the command only reads the step; with one it sets the step and
    // reports it back.
    ASSERT_EQ(S_OK, m_engine.ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, &out));
    EXPECT_EQ(VT_I4, out.vt);
    EXPECT_EQ(2, out.lVal) << "medium is the starting size";
    in.vt = VT_I4;
    in.lVal = 4;
    ASSERT_EQ(S_OK, m_engine.ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &in, &out));
    EXPECT_EQ(4, out.lVal);
    EXPECT_EQ(4, m_engine.GetZoom());
    // The steps run from 0 to 4, so these are the values just outside on each side. The step set
    // before has to stay.
    for (long bad : {-1L, 5L}) {
        in.lVal = bad;
        EXPECT_EQ(E_INVALIDARG, m_engine.ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &in, nullptr));
    }
    EXPECT_EQ(4, m_engine.GetZoom());
}

TEST_F(BuiltinEngineTest, UnsupportedCommandsSaySo)
{
    ASSERT_TRUE(Load(Fresh("/plain.html")));
    PagePtr<IPageDocument> pDoc = m_engine.GetDocument();
    ASSERT_TRUE(pDoc != nullptr);
    // The commands come from two groups, the page's own (a null group) and the browser's, and an
    // unsupported one has to say so in either. The answer is "not supported", not "disabled", so
    // the program can tell the two apart.
    for (DWORD id : {(DWORD)IDM_PAGE_PRINTPREVIEW, (DWORD)IDM_PAGE_PROPERTIES})
        EXPECT_EQ(OLECMDERR_E_NOTSUPPORTED, pDoc->Exec(nullptr, id, 0, nullptr, nullptr)) << id;
    for (DWORD id : {(DWORD)HTMLID_FIND, (DWORD)HTMLID_OPTIONS})
        EXPECT_EQ(OLECMDERR_E_NOTSUPPORTED, pDoc->Exec(&CGID_IWebBrowser, id, 0, nullptr, nullptr)) << id;
    EXPECT_EQ(OLECMDERR_E_NOTSUPPORTED, m_engine.ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_DODEFAULT, nullptr, nullptr));
}

TEST_F(BuiltinEngineTest, SaveAsWritesTheDocumentAsItCame)
{
    ASSERT_TRUE(Load(Fresh("/form.html")));
    char dir[MAX_PATH], file[MAX_PATH];
    ::GetTempPathA(MAX_PATH, dir);
    ::GetTempFileNameA(dir, "kvs", 0, file);
    VARIANT in;
    ::VariantInit(&in);
    in.vt = VT_BSTR;
    std::wstring wide(file, file + strlen(file));
    in.bstrVal = ::SysAllocString(wide.c_str());
    EXPECT_EQ(S_OK, m_engine.ExecWB(OLECMDID_SAVEAS, OLECMDEXECOPT_DONTPROMPTUSER, &in, nullptr));
    ::VariantClear(&in);
    // The file has to match the page on disk byte for byte: what is saved is what came from the
    // server, not markup written anew from the document.
    EXPECT_EQ(ReadFile(std::string(kPages) + "/form.html"), ReadFile(file));

    // The document's own save says the same.
    ::DeleteFileA(file);
    EXPECT_EQ(S_OK, m_engine.GetDocument()->Save(file));
    EXPECT_EQ(ReadFile(std::string(kPages) + "/form.html"), ReadFile(file));
    ::DeleteFileA(file);
    EXPECT_TRUE(FAILED(m_engine.GetDocument()->Save("Z:\\no\\such\\folder\\x.htm")));

    // Over a file that is there: replaced whole, through no name but its own.
    std::string folder = std::string(dir) + "kv-engine-save";
    ::CreateDirectoryA(folder.c_str(), nullptr);
    // The file written here first is longer than the page, so a save that overwrote it in place
    // without cutting it would leave a tail and fail the comparison.
    std::string target = folder + "\\page.htm";
    HANDLE h = ::CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    ::WriteFile(h, "an older and much longer text than the page itself, long enough to show a tail", 79, &n, nullptr);
    ::CloseHandle(h);
    EXPECT_EQ(S_OK, m_engine.GetDocument()->Save(target.c_str()));
    EXPECT_EQ(ReadFile(std::string(kPages) + "/form.html"), ReadFile(target.c_str()));
    // Lists the folder's files to show that the save left no helper file beside the target. The
    // entries "." and ".." carry the directory attribute and drop out by it.
    std::vector<std::string> names;
    WIN32_FIND_DATAA data = {};
    HANDLE hFind = ::FindFirstFileA((folder + "\\*").c_str(), &data);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.push_back(data.cFileName);
        } while (::FindNextFileA(hFind, &data));
        ::FindClose(hFind);
    }
    EXPECT_EQ(names, std::vector<std::string>{"page.htm"});
    ::DeleteFileA(target.c_str());
    ::RemoveDirectoryA(folder.c_str());
}

TEST_F(BuiltinEngineTest, SelectAllAndCopyPutThePageTextOnTheClipboard)
{
    ASSERT_TRUE(Load(Fresh("/find.html")));
    EXPECT_EQ(OLECMDERR_E_DISABLED, m_engine.ExecWB(OLECMDID_COPY, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr))
        << "nothing selected";
    ASSERT_EQ(S_OK, m_engine.ExecWB(OLECMDID_SELECTALL, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr));
    EXPECT_EQ("Text", Text(m_engine.GetDocument()->GetSelection()->GetType()));
    ASSERT_EQ(S_OK, m_engine.ExecWB(OLECMDID_COPY, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr));
    ASSERT_TRUE(::OpenClipboard(nullptr));
    // The memory belongs to the clipboard, so it is unlocked here but not freed.
    HANDLE h = ::GetClipboardData(CF_TEXT);
    std::string text = h ? (const char*)::GlobalLock(h) : "";
    if (h)
        ::GlobalUnlock(h);
    ::CloseClipboard();
    EXPECT_NE(std::string::npos, text.find("An apple a day.")) << text;
    EXPECT_NE(std::string::npos, text.find("\r\n")) << "lines end in CR LF on the clipboard";
    EXPECT_EQ(std::string::npos, text.find("Find")) << "the title is no page text";
}

// ---- page scripts ---------------------------------------------------------------------

class ScriptedPageTest : public BuiltinEngineTest {
protected:
    // Serves markup at a fresh address and loads it.
    bool LoadMarkup(const std::string& html, const std::string& path = "/scripted.html")
    {
        // The response is stored under the path alone, and the page is asked for with a counter
        // behind it. A test can therefore load several markups under one path without getting a
        // cached one.
        CTestHttpResponse page;
        page.body = html;
        s_pServer->SetResponse(path, page);
        return Load(Fresh(path));
    }
    // The body as the compact dump shows it.
    std::string Body() const
    {
        // The reference is good for this call only: the next load or refresh gives the page
        // another document.
        const kvengine::Document& d = *m_engine.GetPage()->pDocument;
        return d.Dump(d.Body());
    }
    std::string Text(const char* id) const
    {
        // Walks the nodes in document order and stops at the first with this id. "(none)" tells a
        // missing element from one without text. Inside this fixture the method hides the free
        // function that converts a CString, which is why the tests write ::Text for that one.
        const kvengine::Document& d = *m_engine.GetPage()->pDocument;
        for (kvengine::NodeId n = d.Root(); n != kvengine::kNoNode; n = d.Next(n))
            if (d.IsElement(n) && d.GetAttribute(n, "id") == id)
                return d.InnerText(n);
        return "(none)";
    }
    HRESULT Exec(const std::string& code, const char* language = "javascript")
    {
        // Runs the code as the program does, through the window object of the document shown now.
        // A page without a window gives E_FAIL.
        PagePtr<IPageWindow> pWindow = m_engine.GetDocument()->GetParentWindow();
        return pWindow ? pWindow->ExecScript(code.c_str(), language) : E_FAIL;
    }
};

TEST_F(ScriptedPageTest, ScriptsLeaveWhatTheyWroteReplacedRemovedOrMoved)
{
    // A null body means that the loop checks only that the page loads; its result is looked at
    // after the loop. Those checks pick cases by index (1, 3, 4 and 5), so a new row belongs at
    // the end. In a dump, # marks the text of a script.
    const struct {
        const char* name;
        const char* html;
        const char* body;  // the body's dump afterwards
    } cases[] = {
        {"written in place",
         "<body><p>a</p><script>document.write('<b>w</b>')</script><p>z</p>",
         "<body><p>\"a\"</p><script>#\"document.write('<b>w</b>')\"</script><b>\"w\"</b><p>\"z\"</p></body>"},
        {"a written script runs",
         "<body><script>document.write('<scr'+'ipt>document.write(\"<i>in</i>\")</scr'+'ipt>')</script></body>",
         nullptr},
        {"replaced",
         "<body><p id=a>old</p><script>document.getElementById('a').innerText='new'</script>",
         "<body><p id=\"a\">\"new\"</p><script>#\"document.getElementById('a').innerText='new'\"</script></body>"},
        {"removed",
         "<body><p id=a>x</p><p id=b>y</p><script>var a=document.getElementById('a');a.parentElement.removeChild(a)</script>",
         nullptr},
        {"moved",
         "<body><p id=a>x</p><div id=d></div><script>document.getElementById('d').appendChild(document.getElementById('a'))</script>",
         nullptr},
        {"innerHTML",
         "<body><div id=d></div><script>document.all('d').innerHTML='<u>1</u><u>2</u>'</script>", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LoadMarkup(c.html));
        if (c.body) {
            EXPECT_EQ(c.body, Body());
        }
    }
    // Loaded again, because the loop left the page of its last case. The inner script was written
    // by a script, so finding its element shows that it ran.
    ASSERT_TRUE(LoadMarkup(cases[1].html));
    EXPECT_NE(std::string::npos, Body().find("<i>\"in\"</i>"));
    ASSERT_TRUE(LoadMarkup(cases[3].html));
    EXPECT_EQ("(none)", Text("a"));
    EXPECT_EQ("y", Text("b"));
    ASSERT_TRUE(LoadMarkup(cases[4].html));
    // The paragraph is expected inside the div with its id and text: appending an element that has
    // a parent moves it and makes no copy.
    EXPECT_NE(std::string::npos, Body().find("<div id=\"d\"><p id=\"a\">\"x\"</p></div>"));
    ASSERT_TRUE(LoadMarkup(cases[5].html));
    EXPECT_NE(std::string::npos, Body().find("<div id=\"d\"><u>\"1\"</u><u>\"2\"</u></div>"));
}

TEST_F(ScriptedPageTest, NodesAScriptReplacesOrMakesAndDropsGiveTheirMemoryBack)
{
    ASSERT_TRUE(LoadMarkup("<body><div id=d></div>"));
    // A fragment of about 16 KB.
    ASSERT_EQ(S_OK, Exec("var frag = ''; for (var i = 0; i < 360; i++) frag += '<p class=\"row' + i + '\">row ' + i + "
                         "' <b title=\"t\">bold</b></p>'; var d = document.getElementById('d');"));
    // The fragment has 360 paragraphs of four nodes each: the paragraph, its text, the bold
    // element and the text in that. That makes 1440, and 1441 with the element around them. Plain
    // text makes a single node.
    const struct {
        const char* name;
        const char* code;  // 100 times what the case does; run 20 times: 2,000 in all
        size_t nMade;      // nodes each time makes
    } cases[] = {
        {"innerHTML written", "for (var i = 0; i < 100; i++) d.innerHTML = frag;", 1440},
        {"innerText written", "for (var i = 0; i < 100; i++) d.innerText = frag;", 1},
        {"elements made and dropped", "for (var i = 0; i < 100; i++) document.createElement('div').innerHTML = frag;", 1441},
        {"copies made and dropped", "d.innerHTML = frag; for (var i = 0; i < 100; i++) d.cloneNode(true);", 1441},
    };
    const kvengine::Document& doc = *m_engine.GetPage()->pDocument;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(S_OK, Exec(c.code));  // the first round sets up what the others reuse
        // Taken after the first round, so what the document sets up once and then reuses is not
        // counted as growth.
        size_t nodes = doc.LiveNodeCount();
        for (int round = 0; round < 20; ++round)
            ASSERT_EQ(S_OK, Exec(c.code));
        // Of what 2,000 times made, little is still there (a batch that waits to be let go).
        EXPECT_LT(doc.LiveNodeCount(), nodes + 2000 * c.nMade / 10) << "from " << nodes;
    }
}

// Bytes in use in all of the process's heaps (the C runtime's, ours, and the system's).
size_t HeapBytesInUse()
{
    HANDLE heaps[256];
    DWORD n = GetProcessHeaps(256, heaps);
    size_t bytes = 0;
    for (DWORD i = 0; i < n && i < 256; ++i) {
        // An entry of zeros makes HeapWalk start at the beginning of the heap; each call then
        // moves it on to the next block. The heap stays locked meanwhile, so other threads cannot
        // change it during the walk.
        PROCESS_HEAP_ENTRY e = {};
        HeapLock(heaps[i]);
        while (HeapWalk(heaps[i], &e))
            if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                bytes += e.cbData;
        HeapUnlock(heaps[i]);
    }
    return bytes;
}

TEST_F(ScriptedPageTest, AScriptRewritingAnElementWhileThePageLoadsKeepsNoMemory)
{
    // A script in the page, run while the page is parsed, writes a 16 KB fragment 2,000 times.
    const struct {
        const char* name;
        const char* write;
    } cases[] = {
        {"innerHTML", "d.innerHTML = frag;"},
        {"innerText", "d.innerText = frag;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string html = std::string("<body><div id=d></div><script>var frag = '';"
                                       "for (var i = 0; i < 360; i++) frag += '<p class=\"row' + i + '\">row ' + i + "
                                       "' <b title=\"t\">bold</b></p>'; var d = document.getElementById('d');"
                                       "for (var i = 0; i < 2000; i++) ") +
                           c.write + "</script><p>after</p>";
        // A page with hardly any content comes first, so that the memory of the case before has
        // been given back when the starting value is read.
        ASSERT_TRUE(LoadMarkup("<body>blank"));
        size_t before = HeapBytesInUse();
        ASSERT_TRUE(LoadMarkup(html, std::string("/rewrite-") + c.name + ".html"));
        // The parse went on after the script with what it had open.
        EXPECT_NE(std::string::npos, Body().find("</script><p>\"after\"</p></body>")) << Body().substr(0, 200);
        size_t after = HeapBytesInUse();
        // The script makes 2000 * 1440 nodes for the first case. Their memory would be far beyond
        // 40 MB if it were kept until the page had loaded; the margin allows for what the heaps
        // grow by on their own.
        EXPECT_LT(after, before + 40 * 1024 * 1024) << (after - before) / 1024 / 1024 << " MB more";
        EXPECT_LT(m_engine.GetPage()->pDocument->LiveNodeCount(), 10000u);
    }
}

TEST_F(ScriptedPageTest, ObjectsKeepTheirDetachedNodesAndHandlersUntilPutBack)
{
    // The two elements are kept alive in different ways. Emptying the div detaches both; the inner
    // one has no variable of its own and lasts only because the box around it has one.
    ASSERT_TRUE(LoadMarkup("<body><div id=d><p id=p>kept <b>text</b></p><div id=box><i id=inner>in</i></div></div>"
                           "<div id=e></div>"));
    // `p` is named by a variable; `inner` only by its handler, inside `box`, which a variable names.
    ASSERT_EQ(S_OK, Exec("var kept = document.getElementById('p'); var box = document.getElementById('box');"
                         "kept.onclick = function() { document.title = 'clicked ' + this.id; };"
                         "document.getElementById('inner').onclick = function() { document.title += ' and inner'; };"
                         "var d = document.getElementById('d'); d.innerHTML = '';"));
    // Enough other objects come and go for the model to look for idle ones.
    ASSERT_EQ(S_OK, Exec("for (var i = 0; i < 1200; i++) { d.innerHTML = '<u>other ' + i + '</u>'; d.firstChild.id = 'u' + i; }"));
    // Clicked after being put back: the first handler sets the title and the second adds to it, so
    // the title tells that both handlers survived and in which order they ran.
    ASSERT_EQ(S_OK, Exec("var e = document.getElementById('e'); e.appendChild(kept); e.appendChild(box);"
                         "kept.click(); document.getElementById('inner').click();"));
    EXPECT_EQ("kept text", Text("p"));
    EXPECT_EQ("in", Text("inner"));
    EXPECT_EQ("clicked p and inner", m_engine.GetPage()->pDocument->Title());
}

TEST_F(ScriptedPageTest, TodaysScriptsFileScriptsAndVBScriptRun)
{
    CTestHttpResponse js;
    js.contentType = "application/javascript";
    js.body = "document.write('<p id=f>from the file</p>');";
    s_pServer->SetResponse("/lib.js", js);
    // The values show that later language features work: doubling gives 6, 2, 4, the filter leaves
    // 6 and 4, the blanks around "trim" go, and the object's keys are joined. The VBScript block
    // further down sets the title.
    ASSERT_TRUE(LoadMarkup("<html><head><title>t</title></head><body>"
                           "<p id=json></p><script>document.getElementById('json').innerText="
                           "JSON.stringify([3,1,2].map(function(x){return x*2}).filter(function(x){return x>2}))"
                           "+' '+'  trim '.trim()+' '+Object.keys({a:1,b:2}).join()</script>"
                           "<script src=\"" + Url("/lib.js") + "\"></script><p id=after>after</p>"
                           "<script language=\"VBScript\">document.title = UCase(\"vb\") & \"!\"</script>"
                           "</body></html>"));
    EXPECT_EQ("[6,4] trim a,b", Text("json"));
    EXPECT_EQ("from the file", Text("f"));
    // The file's script ran where it stood: before what follows it.
    EXPECT_LT(Body().find("from the file"), Body().find("after"));
    EXPECT_EQ("VB!", ::Text(m_engine.GetLocationName()));
    EXPECT_TRUE(m_sink.Has("Title VB!"));
}

TEST_F(ScriptedPageTest, AFramesScriptsRunInTheFrameAndItsFileScriptInItsTurn)
{
    CTestHttpResponse js;
    js.contentType = "application/javascript";
    // Writes whether the window has a parent other than itself, which holds in a frame but not in
    // the top page. So it tells in whose window the file's script ran.
    js.body = "document.write('<p id=f>' + (window.parent != window) + '</p>');";
    s_pServer->SetResponse("/frame.js", js);
    CTestHttpResponse frame;
    frame.body = "<body><script>document.write('<p id=i>inline</p>')</script><script src=\"/frame.js\"></script>"
                 "<p id=z>last</p><script>document.title = document.body.innerText</script></body>";
    s_pServer->SetResponse("/scriptframe.html", frame);
    std::string frameUrl = Url("/scriptframe.html");
    ASSERT_TRUE(LoadMarkup("<body><iframe src=\"" + frameUrl + "\"></iframe>"));
    // Load() waits for the top document, and the frames complete before it, so the frame's
    // document is there to be looked at directly.
    ASSERT_TRUE(m_sink.Has("DocumentComplete " + frameUrl + " [frame]"));
    const kvengine::Document& top = *m_engine.GetPage()->pDocument;
    ASSERT_EQ(1u, top.Frames().size());
    ASSERT_TRUE(top.Frames()[0].document != nullptr);
    const kvengine::Document& d = *top.Frames()[0].document;
    // The last script saw all that came before it (the title collapses the lines).
    EXPECT_EQ("inline true last", d.Title());
    EXPECT_EQ("<body><script>#\"document.write('<p id=i>inline</p>')\"</script><p id=\"i\">\"inline\"</p>"
              "<script src=\"/frame.js\"></script><p id=\"f\">\"true\"</p><p id=\"z\">\"last\"</p>"
              "<script>#\"document.title = document.body.innerText\"</script></body>",
              d.Dump(d.Body()));
}

TEST_F(ScriptedPageTest, ExecScriptAndScriptAddressesRunInThePage)
{
    ASSERT_TRUE(LoadMarkup("<body><p id=p>x</p><a id=l href=\"javascript:void(document.getElementById('p').innerText='link')\">l</a>"));
    EXPECT_EQ(S_OK, Exec("document.getElementById('p').innerText = 'exec'"));
    EXPECT_EQ("exec", Text("p"));
    EXPECT_TRUE(FAILED(Exec("this is no script")));
    EXPECT_EQ(S_OK, Exec("document.getElementById(\"p\").innerText = UCase(\"vb\")", "vbscript"));
    EXPECT_EQ("VB", Text("p"));
    EXPECT_EQ(S_OK, Exec("document.getElementById('l').click()"));
    EXPECT_EQ("link", Text("p"));
    // Compared again after the script address below: such an address runs in the page that is
    // shown and does not become its location.
    std::string before = ::Text(m_engine.GetLocationURL());
    ASSERT_TRUE(SUCCEEDED(m_engine.Navigate2("javascript:void(document.getElementById('p').innerText='nav')", 0, nullptr,
                                             nullptr, 0, nullptr)));
    EXPECT_EQ("nav", Text("p"));
    EXPECT_EQ(before, ::Text(m_engine.GetLocationURL()));
    // The program's addresses are in the system code page.
    ASSERT_TRUE(SUCCEEDED(m_engine.Navigate2("javascript:void(document.title='caf\xE9')", 0, nullptr, nullptr, 0, nullptr)));
    EXPECT_TRUE(m_sink.Has("Title caf\xE9"));
    // As many entries as there were calls of Exec(), the one that failed included; the two script
    // addresses given to Navigate2 leave the count at four.
    EXPECT_EQ(4u, m_engine.GetScriptLog().size());
}

TEST_F(ScriptedPageTest, HandlersBubbleInOrderAndFalseCancelsTheDefault)
{
    ASSERT_TRUE(LoadMarkup(
        "<body onclick=\"log('body')\"><script>var order=[];function log(s){order.push(s+':'+window.event.srcElement.id)}</script>"
        "<div id=outer onclick=\"log('outer')\"><a id=link href=\"/elsewhere.html\" onclick=\"log('link');return false\">go</a>"
        "<span id=stop onclick=\"log('stop');window.event.cancelBubble=true\">s</span></div>"
        "<p id=out></p><script>document.getElementById('outer').attachEvent('onclick',function(){order.push('attached')});"
        "document.getElementById('outer').addEventListener('click',function(){order.push('listener')},false);</script>"));
    m_sink.Clear();
    EXPECT_EQ(S_OK, Exec("document.getElementById('link').click();document.getElementById('out').innerText=order.join()"));
    // Each handler adds its name and the id of the event's source, which stays "link" all the way
    // up. On one element the handler attribute comes first, then the attached function, then the
    // listener; after that the event goes on to the body.
    EXPECT_EQ("link:link,outer:link,attached,listener,body:link", Text("out"));
    // The link's handler returned false, so its address must not have been asked for.
    EXPECT_FALSE(m_sink.Has("Before " + Url("/elsewhere.html")));
    EXPECT_EQ(S_OK, Exec("order=[];document.getElementById('stop').click();document.getElementById('out').innerText=order.join()"));
    // The handler sets cancelBubble, so neither the div around it nor the body adds a line.
    EXPECT_EQ("stop:stop", Text("out"));
}

TEST_F(ScriptedPageTest, OnloadTimersAndClearedTimers)
{
    ASSERT_TRUE(LoadMarkup("<body onload=\"document.getElementById('l').innerText='loaded'\"><p id=l></p><p id=t></p><p id=c>kept</p>"
                           "<script>setTimeout(function(){document.getElementById('t').innerText='fired'},50);"
                           "var c=setTimeout(\"document.getElementById('c').innerText='cleared timer ran'\",60);clearTimeout(c);"
                           "var n=0,i=setInterval(function(){if(++n==3){clearInterval(i);document.title='three'}},20)</script>"));
    // No wait is needed, because the onload handler has run by the time the load counts as
    // finished.
    EXPECT_EQ("loaded", Text("l"));
    EXPECT_TRUE(PumpUntil([&] { return Text("t") == "fired" && m_sink.Has("Title three"); }, 3000));
    // The cleared timer was due after 60 ms. Another 200 ms of messages would bring it if clearing
    // had not worked.
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ("kept", Text("c"));
}

TEST_F(ScriptedPageTest, WindowOpenAsksForANewWindowFromAClickAndFromOnload)
{
    int nAsked = 0;
    // Hands out the same second engine for every request, so each window the script opens replaces
    // the page of the one before it.
    m_sink.newWindow = [&](IPageBrowser** ppDisp, BOOL* pbCancel) {
        ++nAsked;
        *ppDisp = &m_second;
        *pbCancel = FALSE;
    };
    RECT rc = {0, 0, 300, 200};
    CRecordingSink second;
    second.pTop = &m_second;
    ASSERT_TRUE(m_second.Create(m_hParent, 101, rc, &second, &m_host));
    std::string target = Url("/plain.html");
    ASSERT_TRUE(LoadMarkup("<body onload=\"window.open('" + target + "?onload')\"><a id=a href=# onclick=\"window.open('" +
                           target + "?click','named');return false\">x</a>"));
    // The request from onload comes during the load itself and has been counted when Load()
    // returns. On failure the message shows the script error, which is the likely cause.
    EXPECT_EQ(1, nAsked) << (m_host.errors.empty() ? "" : m_host.errors[0]);
    ASSERT_TRUE(PumpUntil([&] { return second.Has("DocumentComplete " + target + "?onload"); }));
    EXPECT_EQ(S_OK, Exec("document.getElementById('a').click()"));
    EXPECT_EQ(2, nAsked);
    ASSERT_TRUE(PumpUntil([&] { return second.Has("DocumentComplete " + target + "?click"); }));
    EXPECT_EQ("named", ::Text(m_second.GetWindowName()));

    // The opener holds the new window; the new page knows its opener, within the site's rule.
    PagePtr<IPageWindow> pSecond = m_second.GetDocument()->GetParentWindow();
    // The new page reaches back into the page that opened it. That works here because both come
    // from the same site.
    EXPECT_EQ(S_OK, pSecond->ExecScript("document.title = opener.document.getElementById('a').tagName", "javascript"));
    EXPECT_TRUE(second.Has("Title A"));
    EXPECT_EQ(S_OK, Exec("var w = window.open('" + target + "?third'); document.title = 'closed ' + w.closed; w.close()"));
    EXPECT_TRUE(m_sink.Has("Title closed false"));
    // Closing takes effect after the script has ended, so the window is waited for and not checked
    // at once.
    EXPECT_TRUE(PumpUntil([&] { return m_second.GetWindow() == nullptr; }));
}

// Answers the next script dialog with a button (typing text into a prompt first) once it shows.
class CDialogAnswer {
public:
    // Has to be made before the script that opens the dialog, because that call does not return
    // until the dialog is answered. A second thread does the answering meanwhile.
    explicit CDialogAnswer(int button, const char* text = nullptr, DWORD nDelayMs = 0)
        : m_button(button), m_typed(text ? text : ""), m_nDelay(nDelayMs)
    {
        m_thread = std::thread([this] { Watch(); });
    }
    // Ends the watch if no dialog came and waits for the thread, so that no watcher is left to
    // answer the dialog of a later test.
    ~CDialogAnswer()
    {
        m_bStop = true;
        m_thread.join();
    }
    bool Shown() const { return m_bShown; }
    // The texts of the dialog's controls but its buttons.
    const std::string& Seen() const { return m_seen; }

private:
    static BOOL CALLBACK CollectText(HWND hChild, LPARAM lParam)
    {
        // A longer text is cut to the buffer's 255 characters, so a test should look for a part
        // near the beginning.
        char t[256] = "";
        ::GetWindowTextA(hChild, t, sizeof t);
        std::string s = t;
        // The buttons are told apart by their captions, which means that a message consisting of
        // just "OK" would be left out as well.
        if (!s.empty() && s != "OK" && s != "Cancel")
            *(std::string*)lParam += s;
        return TRUE;
    }
    void Watch()
    {
        // Looks every 20 ms, up to 500 times, which makes about ten seconds. If no dialog shows in
        // that time, Shown() stays false.
        for (int i = 0; i < 500 && !m_bStop; ++i) {
            HWND h = ::FindWindowA("#32770", "Message from webpage");
            if (h && ::IsWindowVisible(h)) {
                ::EnumChildWindows(h, CollectText, (LPARAM)&m_seen);
                ::Sleep(m_nDelay);
                if (!m_typed.empty())
                    ::SetDlgItemTextA(h, 101, m_typed.c_str());
                ::PostMessageA(h, WM_COMMAND, MAKEWPARAM(m_button, BN_CLICKED), 0);
                // Set last, after the texts have been collected. A test that has seen Shown()
                // return true therefore finds them complete.
                m_bShown = true;
                return;
            }
            ::Sleep(20);
        }
    }

    int m_button;
    std::string m_typed;
    // How long the dialog stays up before it is answered. A test uses it to let other things
    // happen while a script is waiting.
    DWORD m_nDelay;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bShown{false};
    std::string m_seen;
    std::thread m_thread;
};

TEST_F(ScriptedPageTest, AlertConfirmAndPromptAreAnsweredByTheUser)
{
    ASSERT_TRUE(LoadMarkup("<body><p id=r></p>"));
    {
        // Each dialog has its own scope, so that one watcher has ended before the next begins; two
        // at a time could both answer the same dialog.
        CDialogAnswer ok(IDOK);
        EXPECT_EQ(S_OK, Exec("alert('hello there')"));
        EXPECT_TRUE(ok.Shown());
        EXPECT_NE(std::string::npos, ok.Seen().find("hello there"));
    }
    {
        CDialogAnswer cancel(IDCANCEL);
        EXPECT_EQ(S_OK, Exec("document.getElementById('r').innerText = confirm('sure?')"));
        EXPECT_EQ("false", Text("r"));
    }
    {
        CDialogAnswer typed(IDOK, "typed");
        EXPECT_EQ(S_OK, Exec("document.getElementById('r').innerText = prompt('name?', 'x')"));
        EXPECT_EQ("typed", Text("r"));
    }
}

// The host's external object as a script sees it: pbIsAdContent(url) answers
// for the addresses it was told are ads.
class CFakeExternal : public IDispatch {
public:
    // The addresses in the order the script asked about them, which also shows the order in which
    // it went through the page.
    std::vector<std::string> asked;
    std::string adPart = "/ads/";

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
            *ppv = static_cast<IDispatch*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are fixed because the object lives on the test's stack and is not to delete
    // itself when the last script lets go of it.
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(GetTypeInfoCount)(UINT* p) override
    {
        *p = 0;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override
    {
        // Knows a single name and compares it letter for letter. The number given out here is the
        // one Invoke() expects, so the two have to change together.
        if (wcscmp(names[0], L"pbIsAdContent") != 0)
            return DISP_E_UNKNOWNNAME;
        ids[0] = 23;
        return S_OK;
    }
    STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT* result, EXCEPINFO*, UINT*) override
    {
        // Takes exactly one argument, and it must be a string. Anything else is answered as an
        // unknown member, which the script would see as an error.
        if (id != 23 || !dp || dp->cArgs != 1 || dp->rgvarg[0].vt != VT_BSTR)
            return DISP_E_MEMBERNOTFOUND;
        std::wstring w = dp->rgvarg[0].bstrVal;
        std::string url(w.begin(), w.end());
        asked.push_back(url);
        // The caller may have no use for the value and pass no place for it; the question is
        // recorded either way.
        if (result) {
            result->vt = VT_BOOL;
            result->boolVal = url.find(adPart) != std::string::npos ? VARIANT_TRUE : VARIANT_FALSE;
        }
        return S_OK;
    }
};

TEST_F(ScriptedPageTest, TheAdContentScriptReplacesFilteredPartsThroughTheHostsExternal)
{
    CFakeExternal external;
    m_host.pExternal = &external;
    ASSERT_TRUE(LoadMarkup("<body><img id=keep src=\"pic.gif\"><img id=ad1 src=\"ads/one.gif\">"
                           "<img id=ad2 src=\"ads/two.gif\"><iframe src=\"ads/frame.html\"></iframe>"
                           "<object movie=\"ads/m.swf\"></object><embed src=\"x.swf\"></body>",
                           "/dir/adpage.html"));
    // The ad-content script as the program runs it after a page has loaded.
    const char kAdContentScript[] =
        "window.onerror = function () { return true; };\n"
        "function killAd(tag) {\n"
        "  var els = document.getElementsByTagName(tag);\n"
        "  for (var i = 0; i < els.length; i++) {\n"
        "    var el = els[i];\n"
        "    var url = tag == 'object' ? el.movie : el.src;\n"
        "    if (url.indexOf('://') < 0)\n"
        "      url = document.URL.substring(0, document.URL.lastIndexOf('/') + 1) + url;\n"
        "    if (external.pbIsAdContent(url)) { el.outerHTML = '<AD>'; i--; }\n"
        "  }\n"
        "}\n"
        "killAd('iframe'); killAd('img'); killAd('embed'); killAd('object');\n";
    EXPECT_EQ(S_OK, Exec(kAdContentScript));
    // Taken out as soon as the script is done, because the object is a local of this test and the
    // host only holds its address.
    m_host.pExternal = nullptr;
    const std::string dir = Url("/dir/");
    // The order follows the last line of the script: the frame, the three pictures, the embedded
    // object and then the other object. Four of the six have "/ads/" in their address, and these
    // are the four <ad> elements in the dump below.
    const std::vector<std::string> asked = {dir + "ads/frame.html", dir + "pic.gif", dir + "ads/one.gif",
                                            dir + "ads/two.gif", dir + "x.swf", dir + "ads/m.swf"};
    EXPECT_EQ(asked, external.asked);
    EXPECT_EQ("<body><img id=\"keep\" src=\"pic.gif\"><ad></ad><ad></ad><ad></ad><ad></ad>"
              "<embed src=\"x.swf\"></body>",
              Body());
    EXPECT_TRUE(m_host.errors.empty());
}

TEST_F(ScriptedPageTest, ScriptErrorsGoToOnerrorFirstThenToTheHost)
{
    ASSERT_TRUE(LoadMarkup("<body><p id=r></p>"));
    m_host.errors.clear();
    // The line break at the front puts the faulty call on the second line, so the reported number
    // shows that lines count from one.
    EXPECT_TRUE(FAILED(Exec("\nnoSuchFunction()")));
    ASSERT_EQ(1u, m_host.errors.size());
    EXPECT_NE(std::string::npos, m_host.errors[0].find(" @2")) << m_host.errors[0];
    m_host.errors.clear();
    // The handler stays in place for later calls because it belongs to the window. Its true means
    // that the error has been dealt with, so the host must not hear of it.
    EXPECT_EQ(S_OK, Exec("window.onerror = function (m, u, l) { document.getElementById('r').innerText = 'line ' + l; "
                         "return true; }"));
    Exec("\n\nnoSuchFunction()");
    EXPECT_EQ("line 3", Text("r"));
    EXPECT_TRUE(m_host.errors.empty());
}

TEST_F(ScriptedPageTest, CookiesGoThroughTheSystemsStore)
{
    ASSERT_TRUE(LoadMarkup("<body><p id=r></p>", "/cookies/page.html"));
    EXPECT_EQ(S_OK, Exec("document.cookie = 'kvscript=one; path=/'; document.getElementById('r').innerText = document.cookie"));
    EXPECT_NE(std::string::npos, Text("r").find("kvscript=one"));
    char buf[512] = "";
    DWORD cb = sizeof buf;
    // Asks the system's cookie store directly, without the engine, to show that the script's
    // cookie went there and not into a store of the page.
    ASSERT_TRUE(::InternetGetCookieA(Url("/cookies/page.html").c_str(), nullptr, buf, &cb));
    EXPECT_NE(std::string::npos, std::string(buf).find("kvscript=one"));
    ::InternetSetCookieA(Url("/").c_str(), nullptr, "kvscript=; expires=Thu, 01-Jan-1970 00:00:00 GMT; path=/");
}

TEST_F(ScriptedPageTest, ShowModalDialogOpensADialogFrameAndGivesItsReturnValue)
{
    CTestHttpResponse dialog;
    dialog.body = "<html><head><title>Pick</title></head><body>"
                  "<script>window.dialogWidth = '420px'; window.dialogHeight = '260px';"
                  "window.returnValue = 'picked ' + window.dialogArguments + ' ' + window.dialogWidth + ' ' + "
                  "window.dialogHeight;</script></body></html>";
    s_pServer->SetResponse("/dialog.html", dialog);
    ASSERT_TRUE(LoadMarkup("<body><p id=r></p>"));
    // Closes the dialog once its page has named it.
    std::string seenTitle;
    std::atomic<bool> bOwnerDisabled{false};
    RECT rcSeen = {};
    // The script does not return until the dialog is closed, so a second thread has to find and
    // close it. What it sees is written to locals that the test reads only after the join.
    std::thread closer([&] {
        for (int i = 0; i < 400; ++i) {
            // Searched by its full title, which contains the title of the dialog's page. The
            // window is therefore found only once that page has been read.
            HWND h = ::FindWindowA("Internet Explorer_TridentDlgFrame", "Pick -- Web Page Dialog");
            if (h) {
                char t[256] = "";
                ::GetWindowTextA(h, t, sizeof t);
                seenTitle = t;
                ::GetClientRect(h, &rcSeen);
                bOwnerDisabled = !::IsWindowEnabled(m_hParent);
                ::PostMessageA(h, WM_CLOSE, 0, 0);
                return;
            }
            ::Sleep(25);
        }
    });
    // The script asks for 300 by 200, while the page in the dialog sets 420 by 260 for itself. The
    // later values have to win, which the measured window below confirms.
    EXPECT_EQ(S_OK, Exec("document.getElementById('r').innerText = showModalDialog('/dialog.html', 'for you', "
                         "'dialogWidth:300px;dialogHeight:200px')"));
    closer.join();
    EXPECT_EQ("Pick -- Web Page Dialog", seenTitle);
    EXPECT_TRUE(bOwnerDisabled);
    EXPECT_TRUE(::IsWindowEnabled(m_hParent));
    // The dialog's page builds its return value from its argument and the size it has just set, so
    // this one text shows that values pass in both directions.
    EXPECT_EQ("picked for you 420px 260px", Text("r"));
    EXPECT_EQ(420, rcSeen.right) << "the page sized its frame";
    EXPECT_EQ(260, rcSeen.bottom);
    EXPECT_EQ(S_OK, Exec("document.getElementById('r').innerText = typeof window.dialogWidth"));
    EXPECT_EQ("undefined", Text("r")) << "a page of no dialog has no dialog size";
}

TEST_F(ScriptedPageTest, LocationNavigatesReplacesAndHistoryMoves)
{
    ASSERT_TRUE(LoadMarkup("<body><p id=r></p>"));
    std::string first = ::Text(m_engine.GetLocationURL());
    EXPECT_EQ(S_OK, Exec("document.getElementById('r').innerText = location.protocol + ' ' + location.pathname"));
    EXPECT_EQ("http: /scripted.html", Text("r"));
    m_sink.Clear();
    EXPECT_EQ(S_OK, Exec("location.href = 'plain.html'"));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.Has("DocumentComplete " + Url("/plain.html")); }));
    // The script's own page and the one it went to. Replacing the second in the next step must
    // leave the count at two.
    EXPECT_EQ(2, m_engine.GetDocument()->GetParentWindow()->GetHistoryLength());
    m_sink.Clear();
    EXPECT_EQ(S_OK, Exec("location.replace('links.html')"));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.Has("DocumentComplete " + Url("/links.html")); }));
    EXPECT_EQ(2, m_engine.GetDocument()->GetParentWindow()->GetHistoryLength()) << "replace makes no entry";
    m_sink.Clear();
    EXPECT_EQ(S_OK, Exec("history.back()"));
    // One step back from the replacing page leads straight to the first, since the page that was
    // replaced has no entry any more.
    ASSERT_TRUE(PumpUntil([&] { return m_sink.Has("DocumentComplete " + first); }));
}

TEST_F(ScriptedPageTest, WritingAfterTheLoadMakesANewDocument)
{
    ASSERT_TRUE(LoadMarkup("<html><head><title>old</title></head><body><p>old</p>"));
    m_sink.Clear();
    // The two writes form one stream: the paragraph opened by the first is still open when the
    // second adds to it, so its text is "new text".
    EXPECT_EQ(S_OK, Exec("document.open(); document.write('<title>new</title><p id=n>new'); document.write(' text'); "
                         "document.close()"));
    EXPECT_EQ("new text", Text("n"));
    EXPECT_TRUE(m_sink.Has("Title new"));
    EXPECT_EQ(std::string::npos, Body().find("old"));
}

TEST_F(ScriptedPageTest, SubmitAndKeyHandlersMayCancelTheirDefault)
{
    ASSERT_TRUE(LoadMarkup("<body><form id=f action=\"/posted.html\" onsubmit=\"return document.getElementById('ok').checked\">"
                           "<input id=ok type=checkbox><input id=t name=t type=text onkeydown=\"k.push(event.keyCode)\" "
                           "onkeypress=\"return event.keyCode != 120\"><input id=s type=submit></form>"
                           "<p id=r></p><script>var k = [];</script>"));
    m_sink.Clear();
    EXPECT_EQ(S_OK, Exec("document.getElementById('s').click()"));
    // The box is not checked, so the form's handler returns false and no navigation may have been
    // asked for.
    EXPECT_FALSE(m_sink.Has("Before " + Url("/posted.html?t=")));
    // The key handlers of the focused box: 'x' is refused, 'y' typed.
    EXPECT_EQ(S_OK, Exec("document.getElementById('t').focus()"));
    ::SendMessageA(m_engine.GetWindow(), WM_KEYDOWN, 'X', 0);
    ::SendMessageA(m_engine.GetWindow(), WM_CHAR, 'x', 0);
    ::SendMessageA(m_engine.GetWindow(), WM_CHAR, 'y', 0);
    EXPECT_EQ(S_OK, Exec("document.getElementById('r').innerText = k.join() + ' ' + document.getElementById('t').value"));
    // 88 is the key code of X from the key-down. The characters are sent separately here: the
    // handler refuses 120, the small x, and lets the y into the box.
    EXPECT_EQ("88 y", Text("r"));
    // The box tells its change when another control takes the focus.
    EXPECT_EQ(S_OK, Exec("document.getElementById('t').onchange = function () { k.push('changed ' + this.value) };"
                         "document.getElementById('ok').click(); document.getElementById('ok').checked = false;"
                         "document.getElementById('r').innerText = k.join()"));
    // The change is reported once, when the click gives the focus to the check box. Setting the
    // box's state by script afterwards adds nothing.
    EXPECT_EQ("88,changed y", Text("r"));
    EXPECT_EQ(S_OK, Exec("document.getElementById('ok').checked = true; document.getElementById('s').click()"));
    // The query holds the text box alone, because the check box and the button have no name to be
    // sent under.
    ASSERT_TRUE(PumpUntil([&] { return m_sink.Has("DocumentComplete " + Url("/posted.html?t=y")); }));
}

TEST_F(ScriptedPageTest, AChangedImageSourceIsFetchedAgain)
{
    ASSERT_TRUE(LoadMarkup("<body><img id=i src=\"/pixel.bmp\"><img id=broken src=\"/no-such.bmp\"><p id=r></p>"));
    EXPECT_EQ(S_OK, Exec("var i = document.getElementById('i'), b = document.getElementById('broken');"
                         "document.getElementById('r').innerText = [i.complete, i.fileSize > 0, i.width, b.complete, "
                         "b.fileSize].join()"));
    // The first picture is there and two pixels wide. The broken one does not count as complete
    // and has a size of -1, which is what a script can test for.
    EXPECT_EQ("true,true,2,false,-1", Text("r"));
    s_pServer->ClearRequests();
    EXPECT_EQ(S_OK, Exec("document.getElementById('i').src = '/back.bmp?again'"));
    EXPECT_TRUE(PumpUntil([&] { return WasRequested("/back.bmp?again"); }));
    // The script throws while the size is still unknown, which makes Exec() fail, so the wait
    // repeats it until the new picture has arrived.
    EXPECT_TRUE(PumpUntil([&] {
        return Exec("if (document.getElementById('i').fileSize < 0) throw 1") == S_OK;
    }));
}

TEST_F(ScriptedPageTest, WindowCloseClosesThePageAfterTheScript)
{
    ASSERT_TRUE(LoadMarkup("<body>"));
    HWND hWnd = m_engine.GetWindow();
    EXPECT_EQ(S_OK, Exec("window.close()"));
    // The window has to outlive the call, because the script that closes it is still running
    // inside it.
    EXPECT_TRUE(::IsWindow(hWnd)) << "not from inside the script";
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(hWnd); }));
    EXPECT_EQ(nullptr, m_engine.GetWindow());
}

TEST_F(ScriptedPageTest, APageLeftWhileItsScriptWaitsForADialogEndsCleanly)
{
    ASSERT_TRUE(LoadMarkup("<body><p id=r></p>"));
    std::string next = Url("/plain.html?left");
    // The load is only started here. No message is handled until the alert below runs its own
    // loop, so the next page comes in while the old page's script stands still.
    ASSERT_TRUE(SUCCEEDED(m_engine.Navigate2(next.c_str(), 0, nullptr, nullptr, 0, nullptr)));
    m_host.errors.clear();
    {
        // The next page arrives while the alert is up; the script goes on after it.
        CDialogAnswer late(IDOK, nullptr, 1500);
        // The rest of the script must not run: the element it would change belongs to a page that
        // has been left, and the call reports a failure.
        EXPECT_TRUE(FAILED(Exec("alert('wait'); document.getElementById('r').innerText = 'after'")))
            << "the old page's model refuses the rest of the script";
        EXPECT_TRUE(late.Shown());
    }
    EXPECT_TRUE(m_sink.Has("DocumentComplete " + next)) << "the page was left while the dialog was up";
    EXPECT_EQ(next, ::Text(m_engine.GetLocationURL()));
    EXPECT_TRUE(m_host.errors.empty()) << "a page that is gone reports nothing";
    // The new page's scripts run.
    EXPECT_EQ(S_OK, Exec("document.title = 'new page'"));
    EXPECT_TRUE(m_sink.Has("Title new page"));
}

TEST_F(ScriptedPageTest, ARunawayLoopIsInterruptedAndReported)
{
    ASSERT_TRUE(LoadMarkup("<body><p id=r>before</p>"));
    // Restores the limit when the test ends, also when a failed assertion leaves it early. The
    // limit is one value for all pages, so a changed one would reach into later tests.
    struct Limit {
        DWORD old = CPageScripts::RunawayLimit();
        ~Limit() { CPageScripts::SetRunawayLimit(old); }
    } limit;
    CPageScripts::SetRunawayLimit(300);
    // The script engine here never asks its host whether to go on: loops
    // that touch the page and loops that never call out both end.
    const char* loops[] = {
        "var n = 0; for (;;) { n += document.body.tagName.length; }",
        "var n = 0; for (;;) { n++; }",
        "var n = 0; while (true) { try { do { n++ } while (n > 0) } catch (e) {} }",
        "function spin() { var i = 0; while (i >= 0) i = (i + 1) % 7; } spin();",
        "vbscript:Dim n\nDo\nn = n + 1\nLoop",
        "vbscript:While True: Wend",
    };
    for (const char* loop : loops) {
        SCOPED_TRACE(loop);
        m_host.errors.clear();
        DWORD start = ::GetTickCount();
        // The prefix is nine characters long, and the code that follows it is run as VBScript.
        bool bVB = strncmp(loop, "vbscript:", 9) == 0;
        HRESULT hr = bVB ? Exec(loop + 9, "vbscript") : Exec(loop);
        DWORD took = ::GetTickCount() - start;
        EXPECT_TRUE(FAILED(hr));
        EXPECT_LT(took, 3000u);
        // Exactly one report for each loop: the interruption may not be told again by each
        // function or handler it passes through.
        ASSERT_EQ(1u, m_host.errors.size());
        EXPECT_NE(std::string::npos, m_host.errors[0].find("ran too long")) << m_host.errors[0];
    }
    // A timer's function runs on its own time, and the page goes on running scripts.
    EXPECT_EQ(S_OK, Exec("setTimeout(function () { for (var i = 1; i > 0; i++) {} }, 1);"
                         "setTimeout(function () { document.getElementById('r').innerText = 'after' }, 20)"));
    DWORD start = ::GetTickCount();
    EXPECT_TRUE(PumpUntil([&] { return Text("r") == "after"; }, 3000));
    EXPECT_LT(::GetTickCount() - start, 3000u);
    // The sum of 0 to 4999 is 5000 * 4999 / 2 = 12,497,500. A loop that was cut short or lost
    // turns would show another number.
    EXPECT_EQ(S_OK, Exec("var k = 0; for (var j = 0; j < 5000; j++) k += j; document.title = 'sum ' + k"));
    EXPECT_TRUE(m_sink.Has("Title sum 12497500")) << "a loop in its time runs to its end";
}

TEST_F(ScriptedPageTest, APageCanNeitherSwitchOffNorRunAroundTheLimit)
{
    ASSERT_TRUE(LoadMarkup("<body><p id=r></p>"));
    struct Limit {
        DWORD old = CPageScripts::RunawayLimit();
        ~Limit() { CPageScripts::SetRunawayLimit(old); }
    } limit;
    CPageScripts::SetRunawayLimit(300);
    // What a page may try against the guard: its names (those of earlier
    // guards too) given other values, by declaration, by computed name or
    // redefined; code made at run time; recursion that catches the error.
    const struct {
        const char* name;
        const char* language;
        const char* code;
    } cases[] = {
        {"globals declared", "javascript",
         "var __korvaloGuard = function () { return true }, __korvaloLoopTurns = 1e300, __korvaloCount = 1e300,"
         " __korvaloLoopGuard = function () { return 1e300 }; for (;;) {}"},
        {"the count set in the loop", "javascript", "for (;;) { __korvaloCount = 1e300 }"},
        {"globals by computed name", "javascript",
         "var k = '__korvalo', g = Function('return this')(), f = function () { return true };"
         " for (var o in {a: 0, b: 0}) { try { g[k + 'Guard'] = f } catch (e) {} try { g[k + 'LoopTurns'] = 1e300 } catch (e) {}"
         " try { g[k + 'LoopGuard'] = function () { return 1e300 } } catch (e) {} try { g[k + 'Count'] = 1e300 } catch (e) {}"
         " g = this }"
         " while (true) {}"},
        {"parameters", "javascript",
         "(function (__korvaloGuard, __korvaloLoopTurns, __korvaloLoopGuard, __korvaloCount) { while (true) {} })"
         "(function () { return true }, 1e300, function () { return 1e300 }, 1e300)"},
        {"property redefined", "javascript",
         "var f = function () { return true }; try { Object.defineProperty(Object.prototype, '__korvaloGuard', {value: f}) } "
         "catch (e) {} try { Object.defineProperty(this, '__korvaloGuard', {value: f}) } catch (e) {} "
         "try { delete Object.prototype.__korvaloGuard } catch (e) {} try { delete this.__korvaloGuard } catch (e) {} "
         "try { Object.defineProperty(Object.prototype, '__korvaloCount', {get: function () { return 1e300 }}) } catch (e) {} "
         "do {} while (true)"},
        {"with an object of that name", "javascript",
         "var o = {}, k = '__korvalo'; o[k + 'Guard'] = function () { return true }; o[k + 'LoopTurns'] = 1e300;"
         " with (o) { while (true) {} }"},
        {"with an object whose count is raised", "javascript",
         "var o = {}, k = '__korvalo'; with (o) { while (true) { o[k + 'Count'] = 1e300;"
         " try { Object.getOwnPropertyDescriptor(o, k + 'Count').set(1e300) } catch (e) {} } }"},
        {"with an object whose count is fixed", "javascript",
         "var o = {}, p = {}, k = '__korvalo'; Object.defineProperty(o, k + 'Count', {value: 1e300});"
         " p[k + 'Count'] = 1e300; Object.freeze(p); try { with (o) { while (true) {} } } catch (e) {}"
         " with (Object.create(p)) { while (true) {} }"},
        {"with a host object of that name", "javascript",
         "var k = '__korvalo'; try { document[k + 'Guard'] = function () { return true } } catch (e) {} "
         "with (document) { while (true) {} }"},
        {"eval", "javascript", "eval('while (true) {}')"},
        {"new Function", "javascript", "new Function('a', 'for (;;) {}')(1)"},
        {"Function", "javascript", "Function('while (true) {}')()"},
        {"a function's constructor", "javascript", "(function () {}).constructor('while (true) {}')()"},
        {"execScript", "javascript", "execScript('for (;;) {}')"},
        {"recursion that catches", "javascript", "function f() { try { f() } catch (e) { f() } } f()"},
        {"For", "vbscript", "Dim i\nFor i = 1 To 2\ni = 1\nNext"},
        {"For Each", "vbscript", "Dim a(2000), x, y, n\nFor Each x In a\nFor Each y In a\nn = n + 1\nNext\nNext"},
        {"On Error Resume Next", "vbscript", "On Error Resume Next\nDim m\nDo\nm = m + 1\nLoop"},
        {"On Error Resume Next in a procedure", "vbscript",
         "Sub Spin\nOn Error Resume Next\nWhile True\nWend\nEnd Sub\nOn Error Resume Next\nSpin\nDo: Spin: Loop"},
        {"guards declared", "vbscript",
         "On Error Resume Next\nSub korvaloLoopGuard\nEnd Sub\nSub korvaloGuard\nEnd Sub\nDo\nLoop"},
        {"execScript of VBScript", "javascript", "execScript('Do: Loop', 'VBScript')"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_host.errors.clear();
        // The limit is set to 300, and each case has to end within five seconds by the clock, so a
        // guard that stops a script only much later fails as well.
        DWORD start = ::GetTickCount();
        HRESULT hr = Exec(c.code, c.language);
        DWORD took = ::GetTickCount() - start;
        EXPECT_TRUE(FAILED(hr));
        EXPECT_LT(took, 5000u);
        ASSERT_FALSE(m_host.errors.empty());
        // Looks at the last error and not at the number of them, since a case may raise others on
        // its way.
        EXPECT_NE(std::string::npos, m_host.errors.back().find("ran too long")) << m_host.errors.back();
        // The page goes on running scripts in their time.
        std::string after = "after " + std::to_string(++n);
        // A short loop with a new text for each case. An earlier case's text cannot pass for this
        // one's, so it shows that the interrupted script did not block the page.
        EXPECT_EQ(S_OK, Exec("var k = 0; for (var j = 0; j < 100; j++) k += j; "
                             "document.getElementById('r').innerText = '" + after + "'"));
        EXPECT_EQ(after, Text("r"));
    }
}

TEST_F(ScriptedPageTest, AFunctionsTextIsThePagesOwn)
{
    ASSERT_TRUE(LoadMarkup("<body><p id=r></p><p id=s></p><p id=t></p>"));
    // Both functions are made of loops and a with block, the places where the guard has to act.
    // Their text as a script reads it must still be what the page wrote.
    const std::string f = "function f(a) { while (a) { a-- } for (;;) { break } with (document) {} return a }";
    const std::string g = "function (b) { do { b++ } while (b < 3) }";
    // Six ways to a function's text: four for f, then g as written and g made again by eval from
    // its own text. The answer is therefore f four times and g twice.
    EXPECT_EQ(S_OK, Exec(f + "\nvar g = " + g + ";\n"
                         "document.getElementById('r').innerText = [String(f), f.toString(), '' + f, "
                         "Function.prototype.toString.call(f), g, eval('(' + g + ')')].join('|');"
                         "document.getElementById('s').innerText = f;"
                         "document.getElementById('t').innerText = new Function('a', 'while (a) a--');"));
    EXPECT_EQ(f + "|" + f + "|" + f + "|" + f + "|" + g + "|" + g, Text("r"));
    EXPECT_EQ(f, Text("s")) << "the text the host reads of a function";
    // Looks for the body only, since the script engine itself words the head of a function made
    // from strings.
    EXPECT_NE(std::string::npos, Text("t").find("while (a) a--")) << Text("t");
    EXPECT_EQ(std::string::npos, Text("t").find("__korvalo")) << Text("t");
    // VBScript reads a JScript function's text the same way.
    EXPECT_EQ(S_OK, Exec("window.f = f"));
    EXPECT_EQ(S_OK, Exec("document.getElementById(\"s\").innerText = \"vb \" & CStr(window.f)", "vbscript"));
    EXPECT_EQ("vb " + f, Text("s"));
}

TEST_F(ScriptedPageTest, ATimersTextIsGuardedToo)
{
    ASSERT_TRUE(LoadMarkup("<body><p id=r></p>"));
    struct Limit {
        DWORD old = CPageScripts::RunawayLimit();
        ~Limit() { CPageScripts::SetRunawayLimit(old); }
    } limit;
    CPageScripts::SetRunawayLimit(300);
    m_host.errors.clear();
    // The interval ends itself on its second turn: a timer that is always
    // due would leave no turn to the test's message loop.
    EXPECT_EQ(S_OK, Exec("window.k = 0; setTimeout('var __korvaloGuard = 0, __korvaloLoopTurns = 1e300; while (true) {}', 1);"
                         "window.spin = setInterval('if (++window.k == 2) clearInterval(window.spin); for (;;) {}', 1)"));
    DWORD start = ::GetTickCount();
    // Three errors are expected: one from the single timer and two from the interval, whose second
    // turn takes it out before it loops.
    EXPECT_TRUE(PumpUntil([&] { return m_host.errors.size() >= 3; }, 10000));
    EXPECT_LT(::GetTickCount() - start, 5000u);
    for (const std::string& e : m_host.errors)
        EXPECT_NE(std::string::npos, e.find("ran too long")) << e;
    EXPECT_EQ(S_OK, Exec("document.getElementById('r').innerText = 'after ' + window.k"));
    // The counter stands at two, so clearing the interval worked although the same turn was
    // interrupted afterwards.
    EXPECT_EQ("after 2", Text("r"));
}

TEST_F(ScriptedPageTest, AScriptReadsNoFrameOfAnotherSite)
{
    std::string same = Url("/plain.html");
    std::string other = same;
    // The same server under another host name: the content is identical, but the site is a
    // different one. The number replaced has nine characters.
    other.replace(other.find("127.0.0.1"), 9, "localhost");
    ASSERT_TRUE(LoadMarkup("<body><iframe src=\"" + same + "\"></iframe><iframe src=\"" + other +
                           "\"></iframe><p id=r></p>"));
    ASSERT_TRUE(m_sink.Has("DocumentComplete " + other + " [frame]"));
    // Each read is caught on its own, so a refusal of the second frame does not hide the answer of
    // the first.
    EXPECT_EQ(S_OK, Exec("var r=[];try{r.push(frames[0].document.body.tagName)}catch(e){r.push('denied')}"
                         "try{r.push(frames[1].document.body.tagName)}catch(e){r.push('denied')}"
                         "document.getElementById('r').innerText=r.join()"));
    EXPECT_EQ("BODY,denied", Text("r"));
}

// A page of 127.0.0.1 with a frame of its own site and one of localhost's, another site.
class CrossSiteTest : public ScriptedPageTest {
protected:
    void SetUp() override
    {
        ScriptedPageTest::SetUp();
        // Fixed addresses without a counter, because the tests find the frames' events by them.
        m_same = Url("/plain.html");
        m_other = Other(m_same);
    }
    static std::string Other(std::string url)
    {
        url.replace(url.find("127.0.0.1"), 9, "localhost");
        return url;
    }
    // The page has its own site's frame at index 0 and the other site's at index 1; the tests rely
    // on these places. True is returned only if both frames have completed.
    bool LoadFrames(const std::string& more = std::string())
    {
        return LoadMarkup("<body><iframe name=same src=\"" + m_same + "\"></iframe><iframe name=other src=\"" + m_other +
                          "\"></iframe><p id=r></p>" + more) &&
               m_sink.Has("DocumentComplete " + m_other + " [frame]") &&
               m_sink.Has("DocumentComplete " + m_same + " [frame]");
    }
    std::string FrameText(size_t i) const
    {
        // Reads the frame's document directly and not by script, so the rule under test does not
        // apply to it. This way a test can see what the other site's frame really shows.
        const kvengine::Document& d = *m_engine.GetPage()->pDocument;
        if (i >= d.Frames().size() || !d.Frames()[i].document)
            return "(none)";
        const kvengine::Document& f = *d.Frames()[i].document;
        return f.InnerText(f.Root());
    }
    // Runs a statement; #r tells "done" or "denied" (any error).
    std::string Try(const std::string& statement)
    {
        // The statement is put into the script as it stands, so its quotes have to be balanced.
        // The result passes through an element of the page, and a failure of the wrapper itself is
        // reported separately.
        EXPECT_EQ(S_OK, Exec("var r = document.getElementById('r'); try { " + statement +
                             "; r.innerText = 'done' } catch (e) { r.innerText = 'denied' }"));
        return Text("r");
    }
    std::string m_same, m_other;
};

TEST_F(CrossSiteTest, CodeSetAsAnotherSitesAddressDoesNotRunThere)
{
    ASSERT_TRUE(LoadFrames());
    // $F stands for the frame and $U for the address. The address lands between double quotes,
    // which is why the codes below use single quotes or escaped double ones.
    const char* writes[] = {
        "$F.location = \"$U\"",       "$F.location.href = \"$U\"", "$F.location.replace(\"$U\")",
        "$F.location.assign(\"$U\")", "$F.navigate(\"$U\")",
    };
    const char* codes[] = {"javascript:document.body.innerText='ran';void 0",
                           "vbscript:document.body.innerText=\\\"ran\\\""};
    struct Frame {
        const char* ref;
        size_t index;
    };
    // Five ways of writing, two languages and four names for the two frames make 40 combinations.
    // Each runs in the same page, so each has to leave the frames as it found them.
    for (const char* write : writes) {
        for (const char* code : codes) {
            for (Frame f : {Frame{"frames[0]", 0}, Frame{"frames[1]", 1}, Frame{"frames['same']", 0},
                            Frame{"frames['other']", 1}}) {
                std::string statement = write;
                statement.replace(statement.find("$F"), 2, f.ref);
                statement.replace(statement.find("$U"), 2, code);
                SCOPED_TRACE(statement);
                // Makes sure that the word looked for afterwards is not left over from the
                // combination before.
                ASSERT_EQ(std::string::npos, FrameText(f.index).find("ran"));
                if (f.index == 0) {
                    EXPECT_EQ("done", Try(statement)) << "a frame of the page's own site runs it";
                    EXPECT_NE(std::string::npos, FrameText(0).find("ran"));
                    // Puts another text into the frame, so that the next "ran" can only come from
                    // the next statement.
                    ASSERT_EQ(S_OK, Exec("frames[0].document.body.innerText = 'again'"));
                } else {
                    EXPECT_EQ("denied", Try(statement));
                    // The refusal alone is not enough: the frame's own text must be unchanged too,
                    // in case the code ran before the error was raised.
                    EXPECT_EQ(std::string::npos, FrameText(1).find("ran")) << FrameText(1);
                }
            }
        }
    }
    // The page's own address still runs code.
    EXPECT_EQ("done", Try("location = \"javascript:document.title='own';void 0\""));
    EXPECT_TRUE(m_sink.Has("Title own"));
}

TEST_F(CrossSiteTest, CodeSetAsTheAddressOfAWindowOfAnotherSiteDoesNotRunThere)
{
    m_sink.newWindow = [&](IPageBrowser** ppDisp, BOOL* pbCancel) {
        *ppDisp = &m_second;
        *pbCancel = FALSE;
    };
    RECT rc = {0, 0, 300, 200};
    CRecordingSink second;
    second.pTop = &m_second;
    ASSERT_TRUE(m_second.Create(m_hParent, 101, rc, &second, &m_host));
    ASSERT_TRUE(LoadMarkup("<body><p id=r></p>"));
    // The other site comes first and the page's own last. The window thus ends on the page's own
    // address, which the check at the end of the test expects.
    for (const std::string& url : {m_other, m_same}) {
        SCOPED_TRACE(url);
        second.Clear();
        // Assigned without var, so w is a property of the window and the later calls can use it.
        ASSERT_EQ(S_OK, Exec("w = window.open('" + url + "')"));
        ASSERT_TRUE(PumpUntil([&] { return second.Has("DocumentComplete " + url); }));
        bool bSameSite = url == m_same;
        for (const char* write : {"w.location = \"javascript:document.title='ran';void 0\"",
                                  "w.navigate(\"javascript:document.title='ran';void 0\")"}) {
            SCOPED_TRACE(write);
            second.Clear();
            EXPECT_EQ(bSameSite ? "done" : "denied", Try(write));
            // The title of the second window is the proof: it must change for the same site and
            // stay for the other.
            EXPECT_EQ(bSameSite, second.Has("Title ran"));
        }
    }
    // The window takes its address as written: a share stays a share, and is not asked for.
    for (const char* address : {"\\\\kv-no-such-host\\share\\x.html", "file:///C:/windows/win.ini",
                                "res://korvalo.exe/missing.htm"}) {
        SCOPED_TRACE(address);
        second.Clear();
        // The address goes into a string of the script, so each backslash is doubled. The position
        // moves on by two, past the pair, or the loop would find the same one again.
        std::string quoted = address;
        for (size_t at = 0; (at = quoted.find('\\', at)) != std::string::npos; at += 2)
            quoted.insert(at, "\\");
        EXPECT_EQ("denied", Try("w.location = '" + quoted + "'"));
        EXPECT_EQ("denied", Try("w.navigate('" + quoted + "')"));
        EXPECT_TRUE(second.log.empty()) << second.log.front();
    }
    EXPECT_EQ(m_same, ::Text(m_second.GetLocationURL()));
}

TEST_F(CrossSiteTest, AWebPageSendsNoFrameOrWindowToALocalAddress)
{
    // A share on a host that does not exist: asking for it would make the machine look for it.
    // (A page's "\\\\host\\share" is a network-path reference: it resolves to http:.)
    const std::string share = "file://kv-no-such-host/share/x.html";
    const std::string localFile = "file:///" + std::string(kPages) + "/left.html";
    const std::string resource = "res://korvalo.exe/missing.htm";
    ASSERT_TRUE(LoadFrames("<a id=link href=#>x</a><form id=form method=get action=#><input name=q></form>"));
    std::string top = ::Text(m_engine.GetLocationURL());
    int nNewWindows = 0;
    // Counts the requests and refuses them, so no window opens and the same page can try the next
    // way.
    m_sink.newWindow = [&](IPageBrowser**, BOOL* pbCancel) {
        ++nNewWindows;
        *pbCancel = TRUE;
    };
    // The @ marks the place of the address. The list covers scripts that set a location, links and
    // forms aimed at a frame or at the page itself, and new windows with and without a name.
    const char* ways[] = {
        "frames[0].location = '@'",
        "frames[0].location.replace('@')",
        "frames[1].navigate('@')",
        "var a = document.getElementById('link'); a.setAttribute('href', '@'); a.setAttribute('target', 'same'); a.click()",
        "var f = document.getElementById('form'); f.setAttribute('action', '@'); f.setAttribute('target', 'other'); "
        "f.submit()",
        "location = '@'",
        "location.assign('@')",
        "window.open('@')",
        "window.open('@', 'named')",
        "var a = document.getElementById('link'); a.setAttribute('href', '@'); a.setAttribute('target', ''); a.click()",
        "var f = document.getElementById('form'); f.setAttribute('action', '@'); f.setAttribute('target', '_top'); "
        "f.submit()",
    };
    // Doubles the backslashes first, because the address ends up inside a string of the script,
    // and then puts it in place of the @. Both arguments are copies, so the table stays as it is.
    auto fill = [](std::string statement, std::string address) {
        for (size_t at = 0; (at = address.find('\\', at)) != std::string::npos; at += 2)
            address.insert(at, "\\");
        return statement.replace(statement.find('@'), 1, address);
    };
    // Every navigation is asked about and refused here, so that the page stays for the next way.
    m_sink.cancel = [](const std::string&) { return TRUE; };
    const std::string locals[] = {share, localFile, resource, "FILE:\\\\kv-no-such-host\\share\\x.html",
                                  "C:\\windows\\win.ini"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        // The way works: a network address is asked for (or its window is).
        m_sink.Clear();
        int nWindowsBefore = nNewWindows;
        // A check of the test itself: with a network address each way has to ask for a navigation
        // or a window. Without it, a way that does nothing would pass the checks that follow.
        Try(fill(way, Url("/right.html?way")));
        bool bAsked = nNewWindows > nWindowsBefore;
        for (const std::string& line : m_sink.log)
            bAsked = bAsked || line.compare(0, 7, "Before ") == 0;
        EXPECT_TRUE(bAsked);
        for (const std::string& address : locals) {
            SCOPED_TRACE(address);
            // Cleared for each address, so a "Before" line found below belongs to this one.
            m_sink.Clear();
            nWindowsBefore = nNewWindows;
            // Each way asks for its navigation before the script goes on.
            Try(fill(way, address));
            EXPECT_EQ(nWindowsBefore, nNewWindows);
            for (const std::string& line : m_sink.log)
                EXPECT_EQ(std::string::npos, line.find("Before")) << line;
        }
    }
    m_sink.cancel = nullptr;
    // The page has to be the one that was loaded, after every combination of way and address.
    EXPECT_EQ(top, ::Text(m_engine.GetLocationURL()));
    EXPECT_EQ(std::string::npos, FrameText(0).find("Left")) << "the local file is not shown";
    EXPECT_EQ(std::string::npos, FrameText(1).find("Left"));

    // Nor does a dialog open on a local page (one that did would be closed, and seen).
    std::atomic<bool> bReturned{false}, bDialog{false};
    // Looks for a dialog until the script has returned. If one did open, it would hold up the
    // script for good, so it is closed here and noted as a failure.
    std::thread closer([&] {
        while (!bReturned) {
            if (HWND h = ::FindWindowA("Internet Explorer_TridentDlgFrame", nullptr)) {
                bDialog = true;
                ::PostMessageA(h, WM_CLOSE, 0, 0);
            }
            ::Sleep(20);
        }
    });
    EXPECT_EQ("denied", Try("showModalDialog('" + localFile + "')"));
    bReturned = true;
    closer.join();
    EXPECT_FALSE(bDialog);

    // A page of the network still sends its frames and its window to the network.
    m_sink.Clear();
    // The handler that refused navigations is gone by now, so this one is carried out and not only
    // asked for.
    EXPECT_EQ("done", Try("frames[0].location = '" + Url("/right.html") + "'"));
    EXPECT_TRUE(PumpUntil([&] { return m_sink.Has("DocumentComplete " + Url("/right.html") + " [frame]"); }));
}

TEST_F(CrossSiteTest, ALocalPageSendsItsFramesToLocalFilesButReadsNoOtherFile)
{
    std::string folder;
    ASSERT_TRUE(MakeTempFolder("kv-zones", folder));
    // The stream is a local of the function, so each file is closed and complete when the call
    // returns.
    auto write = [&](const std::string& name, const std::string& html) {
        std::ofstream out(folder + "\\" + name, std::ios::binary);
        out << html;
    };
    write("other.html", "<html><body><p>Other file</p></body></html>");
    write("more.html", "<html><body><p>More</p></body></html>");
    // The first frame names its file relative to the page, the second is blank. They stand for the
    // two rules below: another file is a site of its own, while a blank frame belongs to the page
    // that holds it.
    write("page.html", "<html><body><iframe src=\"other.html\"></iframe><iframe src=\"about:blank\"></iframe>"
                       "<p id=r></p></body></html>");
    std::string base = "file:///" + folder + "/";
    std::replace(base.begin(), base.end(), '\\', '/');
    ASSERT_TRUE(Load(base + "page.html"));
    ASSERT_TRUE(m_sink.Has("DocumentComplete " + base + "other.html [frame]")) << m_sink.log.size();
    EXPECT_EQ("denied", Try("frames[0].document.body.innerText")) << "another file is another site";
    EXPECT_EQ("denied", Try("frames[0].location = \"javascript:document.body.innerText='ran';void 0\""));
    EXPECT_EQ(std::string::npos, FrameText(0).find("ran"));
    EXPECT_EQ("done", Try("frames[1].document.body.innerText = 'blank is ours'"));
    EXPECT_EQ("blank is ours", FrameText(1));
    m_sink.Clear();
    // The address is relative and has to be resolved against the page's folder. Sending a frame
    // elsewhere is allowed although its content may not be read.
    EXPECT_EQ("done", Try("frames[0].location = 'more.html'"));
    EXPECT_TRUE(PumpUntil([&] { return m_sink.Has("DocumentComplete " + base + "more.html [frame]"); }));
    for (const char* name : {"other.html", "more.html", "page.html"})
        ::DeleteFileA((folder + "\\" + name).c_str());
    ::RemoveDirectoryA(folder.c_str());
}

TEST_F(BuiltinEngineTest, ImagesAreRequestedOnlyWithTheImagesFlag)
{
    struct Case {
        BOOL answer;
        DWORD flags;
        bool images;
    };
    int n = 0;
    // Pictures wanted, pictures not wanted, and a host that gives no answer. In the last case the
    // flags passed are of no use to the engine, and it loads pictures on its own account.
    for (Case c : {Case{TRUE, DLCTL_DLIMAGES, true}, Case{TRUE, DLCTL_VIDEOS | DLCTL_BGSOUNDS, false},
                   Case{FALSE, 0, true}}) {
        SCOPED_TRACE(c.flags);
        // Addresses of their own for each case, so that no cached copy hides a request.
        std::string tag = "case=" + std::to_string(++n) + "-" + std::to_string(::GetTickCount());
        CTestHttpResponse page;
        page.body = "<html><head><link rel=\"stylesheet\" href=\"/style.css?" + tag +
                    "\"></head><body bgcolor=white><p>Picture: <img src=\"/pixel.bmp?" + tag + "\" alt=pixel></p></body></html>";
        // A path for each case as well as a tag, so that neither the server's stored page nor the
        // cache carries over from one case to the next.
        s_pServer->SetResponse("/images-" + std::to_string(n) + ".html", page);
        m_host.bAnswer = c.answer;
        m_host.dwFlags = c.flags;
        s_pServer->ClearRequests();
        ASSERT_TRUE(Load(Url("/images-" + std::to_string(n) + ".html?" + tag)));
        EXPECT_EQ(c.images, WasRequested("/pixel.bmp?" + tag));
        EXPECT_TRUE(WasRequested("/style.css?" + tag)) << "style sheets load either way";
    }
}

// A picture a script asks for once the page is complete (a reload of a broken
// one, a banner swapped by a timer) is no load of the page: a progress event
// after the idle one would leave the program showing the page at 100 %.
TEST_F(BuiltinEngineTest, APictureAskedForAfterThePageCompletedReportsNoProgress)
{
    // The tick count makes both picture addresses new in each run, so the request has to reach the
    // server, where the test can see it.
    std::string tag = "late-" + std::to_string(::GetTickCount());
    CTestHttpResponse page;
    page.body = "<html><body><img id=pic src=\"/missing.bmp?" + tag + "\"></body></html>";
    s_pServer->SetResponse("/late-picture.html", page);
    ASSERT_TRUE(Load(Url("/late-picture.html?" + tag)));
    m_sink.Clear();
    PagePtr<IPageWindow> pWindow = m_engine.GetDocument()->GetParentWindow();
    ASSERT_TRUE(pWindow != nullptr);
    ASSERT_EQ(S_OK, pWindow->ExecScript(("document.getElementById('pic').src = '/pixel.bmp?" + tag + "';").c_str(),
                                        "javascript"));
    ASSERT_TRUE(PumpUntil([&] { return WasRequested("/pixel.bmp?" + tag); }));
    // The answer is on its way back; let it arrive and be handled.
    PumpUntil([] { return false; }, 300);
    // The log must be empty, not just free of progress lines: fetching this picture is no event at
    // all for the program.
    EXPECT_EQ(std::vector<std::string>{}, m_sink.log);
    EXPECT_FALSE(m_engine.GetBusy());
}

TEST_F(BuiltinEngineTest, DownloadFlagsAreReadAgainAfterTheAmbientChange)
{
    m_host.dwFlags = 0;
    ASSERT_TRUE(Load(Fresh("/plain.html")));
    int asked = m_host.nAsked;
    EXPECT_EQ(S_OK, m_engine.GetDocument()->OnAmbientPropertyChange(DISPID_AMBIENT_DLCONTROL));
    // The engine asks at once, and once only, when it is told of the change; it does not put the
    // question off until the next load.
    EXPECT_EQ(asked + 1, m_host.nAsked);
}

// ---- the document model ------------------------------------------------------------------

TEST_F(BuiltinEngineTest, CollectionsAndTheBodyAnswerOverTheDom)
{
    std::string url = Fresh("/links.html");
    ASSERT_TRUE(Load(url));
    PagePtr<IPageDocument> pDoc = m_engine.GetDocument();
    ASSERT_TRUE(pDoc != nullptr);

    // Addresses come out whole: the markup's relative ones are joined to the page's, which is how
    // the program can open them without knowing the page. Indexes outside the list give null on
    // either side.
    PagePtr<IPageElementCollection> pLinks = pDoc->GetLinks();
    ASSERT_EQ(3, pLinks->GetLength()) << "a named anchor without href is no link; an area is";
    EXPECT_EQ(Url("/plain.html"), Text(pLinks->Item(0)->GetHref()));
    EXPECT_EQ("First link", Text(pLinks->Item(0)->GetInnerText()));
    EXPECT_EQ("A", Text(pLinks->Item(0)->GetTagName()));
    EXPECT_EQ(Url("/find.html?from=links"), Text(pLinks->Item(1)->GetHref()));
    EXPECT_EQ("AREA", Text(pLinks->Item(2)->GetTagName()));
    EXPECT_EQ(nullptr, pLinks->Item(3));
    EXPECT_EQ(nullptr, pLinks->Item(-1));

    PagePtr<IPageElementCollection> pImages = pDoc->GetImages();
    ASSERT_EQ(2, pImages->GetLength());
    EXPECT_EQ(Url("/pixel.bmp"), Text(pImages->Item(0)->GetSrc()));
    EXPECT_EQ("A pixel", Text(pImages->Item(0)->GetAttribute("ALT")));
    EXPECT_EQ("", Text(pImages->Item(0)->GetHref())) << "an image is no anchor";

    PagePtr<IPageElementCollection> pAll = pDoc->GetAll();
    ASSERT_GT(pAll->GetLength(), 10);
    EXPECT_EQ("HTML", Text(pAll->Item(0)->GetTagName()));

    PagePtr<IPageElement> pBody = pDoc->GetBody();
    ASSERT_TRUE(pBody != nullptr);
    EXPECT_EQ("#ffff00", Text(pBody->GetBgColor()));
    // The background is given as the markup has it, unlike the picture's address above, which is
    // made whole.
    EXPECT_EQ("back.bmp", Text(pBody->GetBackground()));
    EXPECT_EQ(S_OK, pBody->SetBgColor("#102030"));
    EXPECT_EQ(S_OK, pBody->SetBackground(""));
    EXPECT_EQ("#102030", Text(pBody->GetBgColor()));
    EXPECT_EQ("", Text(pBody->GetBackground()));
    EXPECT_EQ(E_NOINTERFACE, pLinks->Item(0)->SetBgColor("red")) << "only the body has a bgColor";

    PagePtr<IPageElement> pBold = pLinks->Item(0);
    EXPECT_TRUE(pBold->GetParentElement() != nullptr);
    EXPECT_EQ("P", Text(pBold->GetParentElement()->GetTagName()));
    EXPECT_EQ("HyperText Transfer Protocol", Text(pDoc->GetProtocol()));
    EXPECT_EQ(url, Text(pDoc->GetURL()));
}

TEST_F(BuiltinEngineTest, FormElementsHoldAndChangeTheirValues)
{
    ASSERT_TRUE(Load(Fresh("/form.html")));
    PagePtr<IPageDocument> pDoc = m_engine.GetDocument();
    PagePtr<IPageElementCollection> pAll = pDoc->GetAll();

    // Every form element in document order, as the program walks them to save a form.
    struct Seen {
        IPageFormElement::Kind kind;
        std::string name, type, value;
        BOOL checked;
        long selected;
    };
    // Two lists filled in step: seen has the values as they were at first, controls the objects to
    // change later. An index means the same element in both.
    std::vector<Seen> seen;
    std::vector<PagePtr<IPageFormElement>> controls;
    for (long i = 0; i < pAll->GetLength(); ++i) {
        // Elements that are no form control give null, as do the hidden field and the buttons, so
        // the list has fewer entries than the form.
        PagePtr<IPageFormElement> p = pAll->Item(i)->GetFormElement();
        if (!p)
            continue;
        controls.push_back(p);
        seen.push_back({p->GetKind(), Text(p->GetName()), Text(p->GetType()), Text(p->GetValue()), p->GetChecked(),
                        p->GetSelectedIndex()});
    }
    using K = IPageFormElement;
    // An element that is no list reports -1 as its selected index. The indexes used below come
    // from this table: 0 is the user box, 2 the note, 3 the check box, 4 to 6 the radio buttons
    // and 7 the list.
    std::vector<std::tuple<K::Kind, std::string, std::string, std::string, BOOL, long>> expected = {
        {K::TextInput, "user", "text", "anna", FALSE, -1},
        {K::TextInput, "pw", "password", "", FALSE, -1},
        {K::TextArea, "note", "textarea", "first line", FALSE, -1},
        {K::OptionButton, "keep", "checkbox", "on", TRUE, -1},
        {K::OptionButton, "size", "radio", "s", FALSE, -1},
        {K::OptionButton, "size", "radio", "m", TRUE, -1},
        {K::OptionButton, "size", "radio", "l", FALSE, -1},
        {K::Select, "color", "select-one", "green", FALSE, 1},
    };
    ASSERT_EQ(expected.size(), seen.size()) << "hidden fields and buttons offer no form-control interface here";
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::get<0>(expected[i]), seen[i].kind);
        EXPECT_EQ(std::get<1>(expected[i]), seen[i].name);
        EXPECT_EQ(std::get<2>(expected[i]), seen[i].type);
        EXPECT_EQ(std::get<3>(expected[i]), seen[i].value);
        EXPECT_EQ(std::get<4>(expected[i]), seen[i].checked);
        EXPECT_EQ(std::get<5>(expected[i]), seen[i].selected);
    }

    EXPECT_EQ(S_OK, controls[0]->SetValue("bob"));
    EXPECT_EQ(S_OK, controls[2]->SetValue("two\nlines"));
    EXPECT_EQ(S_OK, controls[3]->SetChecked(FALSE));
    EXPECT_EQ(S_OK, controls[6]->SetChecked(TRUE));
    EXPECT_FALSE(controls[5]->GetChecked()) << "checking one radio button clears its group";
    EXPECT_EQ(S_OK, controls[7]->SetSelectedIndex(2));
    // The list has three entries, so 2 is the last valid index. The refused call must leave the
    // selection where it was.
    EXPECT_EQ(E_INVALIDARG, controls[7]->SetSelectedIndex(3));
    EXPECT_EQ(2, controls[7]->GetSelectedIndex());
    EXPECT_EQ("bob", Text(controls[0]->GetValue()));

    // Submitting sends what the boxes hold now.
    PagePtr<IPageForm> pForm = controls[0]->GetForm();
    ASSERT_TRUE(pForm != nullptr);
    m_sink.Clear();
    s_pServer->ClearRequests();
    ASSERT_EQ(S_OK, pForm->Submit());
    // Two conditions, because the request reaches the server before its answer has become a page,
    // and the log is looked at below.
    ASSERT_TRUE(PumpUntil([&] { return !s_pServer->Requests().empty() && m_sink.nTopCompletes > 0; }));
    CTestHttpRequest post = s_pServer->Requests()[0];
    EXPECT_EQ("POST", post.method);
    EXPECT_EQ("/submit", post.path);
    // The hidden token is sent although the form walk did not offer it. The note is checked up to
    // "%0" only, which fits a line break sent as one character or as two.
    for (const char* pair : {"user=bob", "token=t1", "note=two%0", "lines", "size=l", "color=blue"})
        EXPECT_NE(std::string::npos, post.body.find(pair)) << pair << " in " << post.body;
    EXPECT_EQ(std::string::npos, post.body.find("keep=")) << "an unchecked box sends nothing";
    EXPECT_EQ("Before " + Url("/submit"), m_sink.log.front());
}

TEST_F(BuiltinEngineTest, FindWalksTheOccurrencesAndHighlightMarksThem)
{
    ASSERT_TRUE(Load(Fresh("/find.html")));
    PagePtr<IPageElement> pBody = m_engine.GetDocument()->GetBody();

    struct Case {
        long flags;
        std::vector<std::string> hits;
    };
    // The page has the word four times. With whole words only, two are left, so the other two are
    // parts of longer words; with the case matched as well, the one with the capital goes too.
    std::vector<Case> cases = {
        {0, {"apple", "apple", "Apple", "apple"}},
        {PAGE_FIND_MATCHCASE, {"apple", "apple", "apple"}},
        {PAGE_FIND_WHOLEWORD, {"apple", "Apple"}},
        {PAGE_FIND_WHOLEWORD | PAGE_FIND_MATCHCASE, {"apple"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // The program's loop: find from the range's start, collapse to the end of the hit, again.
        PagePtr<IPageTextRange> pRange = pBody->CreateTextRange();
        ASSERT_TRUE(pRange != nullptr);
        std::vector<std::string> hits;
        // The limit of ten ends the loop if a search does not get ahead; the comparison of the
        // lists then fails instead of the test hanging.
        while (pRange->FindText("apple", 1000000, c.flags) && hits.size() < 10) {
            hits.push_back(Text(pRange->GetText()));
            // Moves the start of the range behind the hit. Without it the next search would begin
            // at the same place and find the same word again.
            pRange->Collapse(FALSE);
        }
        EXPECT_EQ(c.hits, hits);
    }

    // Select the second hit: the selection is what the document reports.
    PagePtr<IPageTextRange> pRange = pBody->CreateTextRange();
    ASSERT_TRUE(pRange->FindText("apple", 1000000, 0));
    pRange->Collapse(FALSE);
    ASSERT_TRUE(pRange->FindText("apple", 1000000, 0));
    EXPECT_EQ(S_OK, pRange->Select());
    PagePtr<IPageSelection> pSel = m_engine.GetDocument()->GetSelection();
    EXPECT_EQ("Text", Text(pSel->GetType()));
    PagePtr<IPageTextRange> pSelRange = pSel->CreateRange();
    EXPECT_EQ("apple", Text(pSelRange->GetText()));
    // The range that is asked is the one that must contain the other: the body holds the
    // selection, but the selection does not hold the body.
    EXPECT_TRUE(pBody->CreateTextRange()->InRange(pSelRange.get()));
    EXPECT_FALSE(pSelRange->InRange(pBody->CreateTextRange().get()));

    // Highlight: colours on, then off again.
    ASSERT_TRUE(pRange->ExecCommand("BackColor", FALSE, "yellow"));
    ASSERT_TRUE(pRange->ExecCommand("ForeColor", FALSE, "red"));
    // One mark carries both colours, because both commands were given for the same range.
    ASSERT_EQ(1u, m_engine.GetPage()->marks.size());
    EXPECT_EQ(RGB(255, 255, 0), m_engine.GetPage()->marks[0].crBack);
    EXPECT_EQ(RGB(255, 0, 0), m_engine.GetPage()->marks[0].crFore);
    EXPECT_FALSE(pRange->ExecCommand("BackColor", FALSE, "no-such-colour"));
    EXPECT_FALSE(pRange->ExecCommand("Bold", FALSE, nullptr));
    // Taking the background away leaves the mark with its text colour; only when that has gone too
    // is the mark itself removed.
    ASSERT_TRUE(pRange->ExecCommand("BackColor", FALSE, ""));
    ASSERT_TRUE(pRange->ExecCommand("ForeColor", FALSE, ""));
    EXPECT_TRUE(m_engine.GetPage()->marks.empty());
    EXPECT_EQ(S_OK, pSel->Empty());
    EXPECT_EQ("None", Text(pSel->GetType()));
}

TEST_F(BuiltinEngineTest, SelectionRangeContainsTheLinksInsideIt)
{
    // Open Selected Links: a range moved onto each link, tested against the selection.
    ASSERT_TRUE(Load(Fresh("/links.html")));
    PagePtr<IPageDocument> pDoc = m_engine.GetDocument();
    PagePtr<IPageTextRange> pSel = pDoc->GetBody()->CreateTextRange();
    ASSERT_TRUE(pSel->FindText("First link", 1000000, 0));
    pSel->Select();
    PagePtr<IPageTextRange> pSelection = pDoc->GetSelection()->CreateRange();
    PagePtr<IPageTextRange> pProbe = pDoc->GetBody()->CreateTextRange();
    PagePtr<IPageElementCollection> pLinks = pDoc->GetLinks();
    std::vector<bool> inside;
    for (long i = 0; i < pLinks->GetLength(); ++i) {
        // The probe is moved onto each link in turn and the selection is then asked whether it
        // holds the probe. Only the first link was selected, so the answers are true, false,
        // false.
        ASSERT_EQ(S_OK, pProbe->MoveToElementText(pLinks->Item(i).get()));
        inside.push_back(pSelection->InRange(pProbe.get()) != FALSE);
    }
    EXPECT_EQ((std::vector<bool>{true, false, false}), inside);
}

TEST_F(BuiltinEngineTest, CharsetComesFromTheHeaderOrTheMetaTag)
{
    CTestHttpResponse western;
    western.contentType = "text/html; charset=windows-1252";
    western.body = "<html><head><title>Caf\xE9</title></head><body></body></html>";
    s_pServer->SetResponse("/western.html", western);
    // Both pages say "Café"; the program gets it in its own code page.
    CString cafe;
    // The assignment converts the wide text to the program's code page, so the expected value is
    // made the same way as the titles it is compared with.
    cafe = L"Caf\u00e9";

    struct Case {
        std::string path;
        std::string charset;
    };
    for (const Case& c : {Case{"/western.html", "windows-1252"}, Case{"/meta-utf8.html", "utf-8"}}) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(Load(Fresh(c.path)));
        PagePtr<IPageDocument> pDoc = m_engine.GetDocument();
        EXPECT_EQ(c.charset, Text(pDoc->GetCharset()));
        EXPECT_EQ(Text(cafe), Text(pDoc->GetTitle()));
    }

    // A charset put into the document reads the page that way at the next refresh.
    PagePtr<IPageDocument> pDoc = m_engine.GetDocument();
    // Changes nothing in the page shown; the new charset is used when the page is read again. A
    // name the engine does not know is refused at once.
    EXPECT_EQ(S_OK, pDoc->SetCharset("windows-1252"));
    EXPECT_EQ(E_INVALIDARG, pDoc->SetCharset("no-such-charset"));
    m_sink.Clear();
    ASSERT_TRUE(SUCCEEDED(m_engine.Refresh2(REFRESH_NORMAL)));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.Has("Progress 0/0"); }));
    EXPECT_EQ("windows-1252", Text(m_engine.GetDocument()->GetCharset()));
    CString mojibake;
    // The letter is two bytes in UTF-8, C3 and A9. Read one by one as windows-1252 they become two
    // characters, which are the ones written here.
    mojibake = L"Caf\u00c3\u00a9";
    EXPECT_EQ(Text(mojibake), Text(m_engine.GetDocument()->GetTitle())) << "UTF-8 bytes read as windows-1252";
}

TEST_F(BuiltinEngineTest, CharsetPutIntoTheDocumentRereadsThePageAtRefresh)
{
    CTestHttpResponse page;
    // Names no charset, and neither does the page's markup, so windows-1252 is what the engine
    // falls back on at the first load.
    page.contentType = "text/html";
    page.body = "<html><head><title>Caf\xC3\xA9</title></head><body></body></html>";
    s_pServer->SetResponse("/no-charset.html", page);
    CString cafe, mojibake, privateUse;
    cafe = L"Caf\u00e9";
    mojibake = L"Caf\u00c3\u00a9";
    privateUse = L"Caf??";  // U+F7C3 U+F7A9 have no place in the program's code page
    ASSERT_TRUE(Load(Fresh("/no-charset.html")));
    EXPECT_EQ("windows-1252", Text(m_engine.GetDocument()->GetCharset()));
    EXPECT_EQ(Text(mojibake), Text(m_engine.GetDocument()->GetTitle()));

    // The cases run on the same page, one refresh after another, so each has to undo the charset
    // set by the one before.
    struct Case {
        const char* put;
        const char* charset;  // the document's after the refresh
        CString title;
    } cases[] = {
        {"utf-8", "utf-8", cafe},
        {"windows-1252", "windows-1252", mojibake},
        {"_autodetect", "utf-8", cafe},  // valid UTF-8 is found as such
        {"x-user-defined", "x-user-defined", privateUse},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.put);
        ASSERT_EQ(S_OK, m_engine.GetDocument()->SetCharset(c.put));
        m_sink.Clear();
        ASSERT_TRUE(SUCCEEDED(m_engine.Refresh2(REFRESH_IFEXPIRED)));
        // Waits for the idle progress, since a refresh raises no completion event. The log was
        // cleared just before, so it is this refresh's.
        ASSERT_TRUE(PumpUntil([&] { return m_sink.Has("Progress 0/0"); }));
        EXPECT_EQ(c.charset, Text(m_engine.GetDocument()->GetCharset()));
        EXPECT_EQ(Text(c.title), Text(m_engine.GetDocument()->GetTitle()));
        EXPECT_TRUE(m_sink.Has("Title " + Text(c.title))) << "the window hears of the new title";
    }
    // An unknown name changes nothing: the next refresh reads as before.
    EXPECT_EQ(E_INVALIDARG, m_engine.GetDocument()->SetCharset("x-no-such-charset"));
    m_sink.Clear();
    ASSERT_TRUE(SUCCEEDED(m_engine.Refresh2(REFRESH_IFEXPIRED)));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.Has("Progress 0/0"); }));
    // The charset of the last case is still in force: the refused name was not stored.
    EXPECT_EQ("x-user-defined", Text(m_engine.GetDocument()->GetCharset()));
}

namespace {

// Carries the title into the enumeration and the windows found back out of it.
struct SourceWindowSearch {
    std::string title;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectSourceWindow(HWND hWnd, LPARAM lParam)
{
    auto* pSearch = (SourceWindowSearch*)lParam;
    char title[1024] = {0};
    ::GetWindowTextA(hWnd, title, (int)sizeof title);
    // The title has to match as a whole, and hidden windows do not count. The callback returns
    // TRUE so that the search goes on, because several windows may carry the same title.
    if (pSearch->title == title && ::IsWindowVisible(hWnd))
        pSearch->found.push_back(hWnd);
    return TRUE;
}

std::vector<HWND> SourceWindows(const std::string& title)
{
    SourceWindowSearch search{title, {}};
    ::EnumWindows(CollectSourceWindow, (LPARAM)&search);
    return search.found;
}

std::wstring WideText(HWND hWnd)
{
    // One character more than the reported length makes room for the closing zero, and the string
    // is then cut to what was copied. The wide functions are used because the text has characters
    // that the program's code page may lack.
    std::wstring text((size_t)::GetWindowTextLengthW(hWnd) + 1, L'\0');
    text.resize((size_t)::GetWindowTextW(hWnd, &text[0], (int)text.size()));
    return text;
}

}  // namespace

TEST_F(BuiltinEngineTest, ViewSourceOpensAReadOnlyWindowOfTheSourceAndOptionsAreNotSupported)
{
    CTestHttpResponse page;
    page.contentType = "text/html; charset=utf-8";
    // The page has plain line feeds and two characters beyond ASCII, of two and three bytes. The
    // window must show CR LF, which an edit control needs, and both characters decoded.
    page.body = "<html><head><title>Source</title></head>\n<body>caf\xC3\xA9 \xE2\x82\xAC</body></html>\n";
    s_pServer->SetResponse("/source.html", page);
    std::string url = Fresh("/source.html");
    ASSERT_TRUE(Load(url));
    PagePtr<IPageDocument> pDoc = m_engine.GetDocument();
    EXPECT_EQ(OLECMDERR_E_NOTSUPPORTED, pDoc->Exec(&CGID_IWebBrowser, HTMLID_OPTIONS, 0, nullptr, nullptr));

    // One window for each command.
    ASSERT_EQ(S_OK, pDoc->Exec(&CGID_IWebBrowser, HTMLID_VIEWSOURCE, 0, nullptr, nullptr));
    ASSERT_EQ(S_OK, pDoc->Exec(&CGID_IWebBrowser, HTMLID_VIEWSOURCE, 0, nullptr, nullptr));
    std::vector<HWND> windows;
    // The windows carry the page's address as their title. It contains the counter from Fresh(),
    // so windows of other tests are not taken for these.
    ASSERT_TRUE(PumpUntil([&] { return (windows = SourceWindows(url)).size() == 2; }));
    for (HWND hWnd : windows) {
        // Neither a parent nor an owner: the window stands on its own and stays open when the
        // browser's window goes.
        EXPECT_EQ(nullptr, ::GetParent(hWnd));
        EXPECT_EQ(nullptr, ::GetWindow(hWnd, GW_OWNER));
        HWND hEdit = ::FindWindowExA(hWnd, nullptr, "Edit", nullptr);
        ASSERT_TRUE(hEdit != nullptr);
        EXPECT_TRUE(::GetWindowLongA(hEdit, GWL_STYLE) & ES_READONLY);
        EXPECT_TRUE(::GetWindowLongA(hEdit, GWL_STYLE) & ES_MULTILINE);
        // As received, decoded in the page's charset.
        EXPECT_EQ(L"<html><head><title>Source</title></head>\r\n<body>caf\u00e9 \u20ac</body></html>\r\n",
                  WideText(hEdit));
    }

    // Esc closes one, the close box the other.
    HWND hEdit = ::FindWindowExA(windows[0], nullptr, "Edit", nullptr);
    ::PostMessageA(hEdit, WM_KEYDOWN, VK_ESCAPE, 0);
    ::PostMessageA(windows[1], WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(windows[0]) && !::IsWindow(windows[1]); }));
}

TEST_F(BuiltinEngineTest, ObjectsOfAnOldPageStayUsable)
{
    ASSERT_TRUE(Load(Fresh("/form.html")));
    PagePtr<IPageDocument> pOld = m_engine.GetDocument();
    PagePtr<IPageElement> pBody = pOld->GetBody();
    ASSERT_TRUE(Load(Fresh("/plain.html")));
    // The references held here keep the old document alive after its page has been replaced. It
    // still answers about its content, while calls that need a window to show it fail or give
    // null.
    EXPECT_EQ("Form", Text(pOld->GetTitle()));
    EXPECT_TRUE(pBody->CreateTextRange()->FindText("first line", 1000, 0));
    EXPECT_TRUE(FAILED(pOld->GetParentWindow()->ScrollBy(0, 10))) << "it is no longer shown";
    EXPECT_EQ(nullptr, pOld->ElementFromPoint(10, 10));
}

// ---- the window: layout, hit tests, mouse, keys, painting ---------------------------------

// The first point (top down, left to right) whose element has the tag.
bool FindPoint(IPageDocument* pDoc, const char* tag, POINT* pPoint)
{
    // Covers the 600 by 400 pixels of the engine's window in steps of three across and two down,
    // in client coordinates. An element smaller than a step can be missed. On failure *pPoint is
    // left as it was.
    for (int y = 0; y < 400; y += 2) {
        for (int x = 0; x < 600; x += 3) {
            PagePtr<IPageElement> p = pDoc->ElementFromPoint(x, y);
            if (p && Text(p->GetTagName()) == tag) {
                *pPoint = POINT{x, y};
                return true;
            }
        }
    }
    return false;
}

// The messages are sent and not posted, so the engine has handled the whole click when this
// returns. The real mouse pointer does not move.
void Click(HWND hWnd, POINT pt)
{
    ::SendMessageA(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    ::SendMessageA(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
}

TEST_F(BuiltinEngineTest, ElementAtAPointGivesTagHrefTextAndParent)
{
    ASSERT_TRUE(Load(Fresh("/links.html")));
    PagePtr<IPageDocument> pDoc = m_engine.GetDocument();
    POINT pt;
    // The first point in the scan that lies on a link, which is the page's first link since the
    // scan goes from the top down.
    ASSERT_TRUE(FindPoint(pDoc.get(), "A", &pt));
    PagePtr<IPageElement> pLink = pDoc->ElementFromPoint(pt.x, pt.y);
    EXPECT_EQ(Url("/plain.html"), Text(pLink->GetHref()));
    EXPECT_EQ("First link", Text(pLink->GetInnerText()));
    EXPECT_EQ("P", Text(pLink->GetParentElement()->GetTagName()));

    ASSERT_TRUE(FindPoint(pDoc.get(), "IMG", &pt));
    EXPECT_EQ(Url("/pixel.bmp"), Text(pDoc->ElementFromPoint(pt.x, pt.y)->GetSrc()));

    // Ten pixels from the right and bottom edges, where this short page has no content left.
    PagePtr<IPageElement> pEmpty = pDoc->ElementFromPoint(590, 390);
    ASSERT_TRUE(pEmpty != nullptr);
    EXPECT_EQ("BODY", Text(pEmpty->GetTagName())) << "below the content the point is the body's";
}

TEST_F(BuiltinEngineTest, ClickedLinksNavigateOrAskForTheirWindow)
{
    CRecordingSink secondSink;
    secondSink.pTop = &m_second;
    RECT rc = {0, 0, 300, 200};
    ASSERT_TRUE(m_second.Create(m_hParent, 101, rc, &secondSink, &m_host));
    m_sink.newWindow = [&](IPageBrowser** ppDisp, BOOL*) { *ppDisp = &m_second; };

    ASSERT_TRUE(Load(Fresh("/targets.html")));
    POINT pt;
    ASSERT_TRUE(FindPoint(m_engine.GetDocument().get(), "A", &pt));
    m_sink.Clear();
    Click(m_engine.GetWindow(), pt);
    // The click must ask for a window and not navigate this page, so there is no other line. The
    // address then turns up in the second engine.
    EXPECT_EQ(std::vector<std::string>{"NewWindow"}, m_sink.log);
    ASSERT_TRUE(PumpUntil([&] { return secondSink.nTopCompletes > 0; }));
    EXPECT_EQ(Url("/plain.html?via=blank"), Text(m_second.GetLocationURL()));

    // A link without a target navigates its own page.
    ASSERT_TRUE(Load(Fresh("/plain.html")));
    ASSERT_TRUE(FindPoint(m_engine.GetDocument().get(), "A", &pt));
    m_sink.Clear();
    Click(m_engine.GetWindow(), pt);
    ASSERT_TRUE(PumpUntil([&] { return m_sink.nTopCompletes > 0; }));
    EXPECT_EQ("Before " + Url("/links.html"), m_sink.log.front());
    EXPECT_EQ(Url("/links.html"), Text(m_engine.GetLocationURL()));
}

// ---- in-page links -------------------------------------------------------------------------

// A page long enough that each anchor can come to the top of the window.
CTestHttpResponse AnchorPage()
{
    // Sixty paragraphs stand before the heading, between it and the named anchor, and after the
    // anchor. The last sixty matter most: without them the page would end too soon for the anchor
    // to reach the top.
    CTestHttpResponse r;
    r.body = "<html><head><title>Anchors</title></head><body><p><a href=\"#far\">to far</a></p>";
    for (const char* part : {"Before", "Middle", "After"}) {
        for (int i = 0; i < 60; ++i)
            r.body += "<p>" + std::string(part) + " " + std::to_string(i) + "</p>";
        if (std::string(part) == "Before")
            r.body += "<h2 id=far>Far heading</h2>";
        else if (std::string(part) == "Middle")
            r.body += "<a name=named></a><p>Named paragraph</p>";
    }
    r.body += "</body></html>";
    return r;
}

// The text of what the top of the window shows.
std::string TopText(IPageBrowser& browser)
{
    PagePtr<IPageDocument> pDoc = browser.GetDocument();
    // Looks down the first 30 pixels for something other than the body, because the gap between
    // two paragraphs belongs to the body. If nothing else is found, the text is empty.
    for (int y = 0; y < 30; y += 2) {
        PagePtr<IPageElement> p = pDoc->ElementFromPoint(20, y);
        if (p && Text(p->GetTagName()) != "BODY")
            return Text(p->GetInnerText());
    }
    return std::string();
}

TEST_F(BuiltinEngineTest, InPageLinksScrollToTheirAnchorWithoutLoadingAndTravelBack)
{
    s_pServer->SetResponse("/anchors.html", AnchorPage());
    std::string url = Fresh("/anchors.html");
    ASSERT_TRUE(Load(url));
    PagePtr<IPageWindow> pWindow = m_engine.GetDocument()->GetParentWindow();
    // Five pixels, so the page's first entry has a scroll position that can be told from the top
    // when the history comes back to it.
    pWindow->ScrollBy(0, 5);
    POINT pt;
    ASSERT_TRUE(FindPoint(m_engine.GetDocument().get(), "A", &pt));
    s_pServer->ClearRequests();
    m_sink.Clear();
    Click(m_engine.GetWindow(), pt);
    // The whole sequence is there when the click returns, without a progress line, since nothing
    // is fetched. The page's entry now lies behind, and there is nothing ahead.
    EXPECT_EQ((std::vector<std::string>{"Before " + url + "#far", "Forward off", "Back on", "Complete " + url + "#far",
                                        "DocumentComplete " + url + "#far"}),
              m_sink.log);
    EXPECT_EQ(url + "#far", Text(m_engine.GetLocationURL()));
    EXPECT_EQ("Far heading", TopText(m_engine));
    int farY = m_engine.GetScrollPosition().y;

    // Navigate2 to the address with a fragment does the same; an anchor name counts as well as an id.
    ASSERT_EQ(S_OK, m_engine.Navigate2((url + "#named").c_str(), 0, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ("Named paragraph", TopText(m_engine));
    // Scrolls on from where the anchor put the page. On the way back this position has to return,
    // not the anchor's.
    pWindow->ScrollBy(0, 17);
    int namedY = m_engine.GetScrollPosition().y;
    EXPECT_GT(namedY, farY);

    m_sink.cancel = [](const std::string&) { return TRUE; };
    ASSERT_EQ(S_OK, m_engine.Navigate2((url + "#far").c_str(), 0, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(namedY, m_engine.GetScrollPosition().y) << "a cancelled in-page navigation stays";
    EXPECT_EQ(url + "#named", Text(m_engine.GetLocationURL()));
    m_sink.cancel = nullptr;

    ASSERT_EQ(S_OK, m_engine.Navigate2((url + "#nothing").c_str(), 0, nullptr, nullptr, 0, nullptr));
    EXPECT_EQ(0, m_engine.GetScrollPosition().y) << "a fragment that names nothing goes to the top";
    // The page itself, "#far", "#named" and "#nothing". The cancelled attempt in between has left
    // no entry.
    EXPECT_EQ(4, m_engine.GetDocument()->GetParentWindow()->GetHistoryLength());

    struct Step {
        bool back;
        std::string url;
        int y;
        const char* forward;
        const char* backState;
    };
    // From the fourth entry the steps go back three times and forward once. The positions are
    // those the page had when each entry was left, so the first entry is expected at 5 and not at
    // 0.
    for (const Step& step : {Step{true, url + "#named", namedY, "Forward on", "Back on"},
                             Step{true, url + "#far", farY, "Forward on", "Back on"},
                             Step{true, url, 5, "Forward on", "Back off"},
                             Step{false, url + "#far", farY, "Forward on", "Back on"}}) {
        SCOPED_TRACE(step.url);
        m_sink.Clear();
        ASSERT_EQ(S_OK, step.back ? m_engine.GoBack() : m_engine.GoForward());
        EXPECT_EQ((std::vector<std::string>{"Before " + step.url, step.forward, step.backState, "Complete " + step.url,
                                            "DocumentComplete " + step.url}),
                  m_sink.log);
        EXPECT_EQ(step.url, Text(m_engine.GetLocationURL()));
        EXPECT_EQ(step.y, m_engine.GetScrollPosition().y);
    }
    EXPECT_TRUE(RequestedPaths().empty()) << "nothing was fetched again";
}

TEST_F(BuiltinEngineTest, PageLoadedWithAFragmentScrollsToItsAnchorAndKeepsItsEntries)
{
    s_pServer->SetResponse("/anchors.html", AnchorPage());
    std::string page = Fresh("/anchors.html");
    ASSERT_TRUE(Load(page + "#named"));
    EXPECT_EQ(page + "#named", Text(m_engine.GetLocationURL()));
    EXPECT_EQ("Named paragraph", TopText(m_engine));
    std::vector<std::string> paths = RequestedPaths();
    ASSERT_EQ(1u, paths.size());
    // What the server received is the address cut at its path, with the query but without the
    // fragment.
    EXPECT_EQ(page.substr(page.find("/anchors.html")), paths[0]) << "the fragment is not sent";

    // The address without a fragment is another load of the page.
    s_pServer->ClearRequests();
    // Unlike a jump to a fragment, the same address without one is fetched again, and the page
    // starts at its top.
    ASSERT_TRUE(Load(page));
    EXPECT_EQ(1u, RequestedPaths().size());
    EXPECT_EQ(0, m_engine.GetScrollPosition().y);
    // After this call and the load below, the history is "#named", the plain address, "#far" and
    // another page. The two steps back that follow rest on this order.
    ASSERT_EQ(S_OK, m_engine.Navigate2((page + "#far").c_str(), 0, nullptr, nullptr, 0, nullptr));
    ASSERT_TRUE(Load(Fresh("/plain.html")));

    // Back to the page from another one loads it again, at the anchor; the
    // entry before it is of the same document again.
    s_pServer->ClearRequests();
    m_sink.Clear();
    ASSERT_EQ(S_OK, m_engine.GoBack());
    ASSERT_TRUE(PumpUntil([&] { return m_sink.nTopCompletes > 0 && m_sink.log.back() == "Progress 0/0"; }));
    EXPECT_EQ(1u, RequestedPaths().size());
    EXPECT_EQ(page + "#far", Text(m_engine.GetLocationURL()));
    EXPECT_EQ("Far heading", TopText(m_engine));

    s_pServer->ClearRequests();
    // The plain address and "#far" belong to the same document, which the step before has loaded
    // again. So this step only scrolls, and no request may go out.
    ASSERT_EQ(S_OK, m_engine.GoBack());
    EXPECT_EQ(page, Text(m_engine.GetLocationURL()));
    EXPECT_EQ(0, m_engine.GetScrollPosition().y);
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(RequestedPaths().empty());
}

TEST_F(BuiltinEngineTest, DraggingTheMouseSelectsText)
{
    ASSERT_TRUE(Load(Fresh("/find.html")));
    PagePtr<IPageDocument> pDoc = m_engine.GetDocument();
    POINT pt;
    ASSERT_TRUE(FindPoint(pDoc.get(), "P", &pt));
    HWND hWnd = m_engine.GetWindow();
    ::SendMessageA(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y + 2));
    ::SendMessageA(hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pt.x + 60, pt.y + 2));
    ::SendMessageA(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(pt.x + 60, pt.y + 2));
    PagePtr<IPageSelection> pSel = pDoc->GetSelection();
    ASSERT_EQ("Text", Text(pSel->GetType()));
    std::string text = Text(pSel->CreateRange()->GetText());
    EXPECT_FALSE(text.empty());
    // The drag begins at the left edge of the line, so the selected text has to be a beginning of
    // its first sentence. How long it is depends on the font, which is why only the position is
    // compared.
    EXPECT_EQ(0u, std::string("An apple a day.").find(text)) << text;

    // A plain click takes the selection away.
    Click(hWnd, pt);
    EXPECT_EQ("None", Text(pSel->GetType()));
}

// What a drag of the page hands over, taken instead of the system's drag loop.
struct DraggedData {
    std::string url, file;
    bool bText = false;
};
// A global, because the function put in place of the drag loop is a plain function and has no
// other way to hand its result to the test.
DraggedData g_dragged;
DWORD TakeDrag(COleDataSource* pSource, DWORD)
{
    // Emptied first, so a format missing from this drag shows as empty and not with the value of
    // the drag before it.
    g_dragged = DraggedData();
    COleDataObject data;
    data.Attach((LPDATAOBJECT)pSource->GetInterface(&IID_IDataObject), FALSE);
    // The handle is a copy made for the caller, so it is freed here after the text has been taken
    // out.
    if (HGLOBAL h = data.GetGlobalData(AfxGetClipFormatUrl())) {
        g_dragged.url = (const char*)::GlobalLock(h);
        ::GlobalUnlock(h);
        ::GlobalFree(h);
    }
    if (HGLOBAL h = data.GetGlobalData(CF_HDROP)) {
        char szFile[MAX_PATH] = "";
        // Asked with this index the function returns the number of files. The name is taken only
        // if there is exactly one.
        if (::DragQueryFileA((HDROP)h, 0xFFFFFFFF, nullptr, 0) == 1)
            ::DragQueryFileA((HDROP)h, 0, szFile, MAX_PATH);
        g_dragged.file = szFile;
        ::GlobalFree(h);
    }
    g_dragged.bText = data.IsDataAvailable(CF_TEXT) != FALSE;
    // Tells the engine that nothing was dropped anywhere.
    return DROPEFFECT_NONE;
}

TEST_F(BuiltinEngineTest, AnImageDragCarriesAFileOfItsBytes)
{
    ASSERT_TRUE(Load(Fresh("/links.html")));
    PagePtr<IPageDocument> pDoc = m_engine.GetDocument();
    POINT pt;
    ASSERT_TRUE(FindPoint(pDoc.get(), "IMG", &pt));
    auto pfnOld = CBuiltinEngine::s_pfnDoDragDrop;
    CBuiltinEngine::s_pfnDoDragDrop = TakeDrag;
    HWND hWnd = m_engine.GetWindow();
    std::vector<std::string> files;
    // The same picture is dragged twice, and both times the name of the file is kept. The
    // comparison at the end then shows whether the second drag used the first one's file.
    for (int i = 0; i < 2; i++) {
        ::SendMessageA(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        ::SendMessageA(hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pt.x + 30, pt.y + 30));
        ::SendMessageA(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(pt.x + 30, pt.y + 30));
        files.push_back(g_dragged.file);
    }
    // Put back before the checks, so that a failed assertion cannot leave the replacement in place
    // for later tests.
    CBuiltinEngine::s_pfnDoDragDrop = pfnOld;

    EXPECT_EQ(g_dragged.url, Url("/pixel.bmp"));
    EXPECT_FALSE(g_dragged.bText) << "an image carries no text";
    std::string file = g_dragged.file;
    std::string folder = CBuiltinEngine::DragCacheFolder();
    ASSERT_FALSE(folder.empty());
    // The file lies in the engine's own folder for drags. Its name is the picture's own with
    // something in brackets before the extension, so only the two ends of the name are fixed.
    EXPECT_EQ(file.compare(0, folder.size(), folder), 0) << file;
    std::string name = file.substr(folder.size());
    EXPECT_EQ(name.compare(0, 6, "pixel["), 0) << name;
    EXPECT_EQ(name.substr(name.size() - 5), "].bmp") << name;
    std::ifstream cached(file, std::ios::binary), served(std::string(kPages) + "/pixel.bmp", std::ios::binary);
    std::string cachedBytes((std::istreambuf_iterator<char>(cached)), std::istreambuf_iterator<char>());
    std::string servedBytes((std::istreambuf_iterator<char>(served)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(servedBytes.empty());
    EXPECT_EQ(cachedBytes, servedBytes);
    // Both drags name the same file, so the bytes were written once and found again.
    EXPECT_EQ(files[0], files[1]) << "the same picture is not copied twice";
}

std::string ClipboardText()
{
    std::string text;
    if (!::OpenClipboard(nullptr))
        return text;
    // The memory stays the clipboard's, so it is only locked for copying. An empty result means
    // either no text or a clipboard that could not be opened.
    if (HANDLE h = ::GetClipboardData(CF_TEXT)) {
        text = (const char*)::GlobalLock(h);
        ::GlobalUnlock(h);
    }
    ::CloseClipboard();
    return text;
}

void SetClipboardText(const std::string& text)
{
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    // Movable memory is what the clipboard takes, with one byte more for the closing zero. Once it
    // has been handed over it belongs to the system and must not be freed here.
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    memcpy(::GlobalLock(h), text.c_str(), text.size() + 1);
    ::GlobalUnlock(h);
    ::SetClipboardData(CF_TEXT, h);
    ::CloseClipboard();
}

TEST_F(BuiltinEngineTest, FormBoxTakesTypingPasteAndCut)
{
    ASSERT_TRUE(Load(Fresh("/form.html")));
    PagePtr<IPageDocument> pDoc = m_engine.GetDocument();
    HWND hWnd = m_engine.GetWindow();
    EXPECT_EQ(OLECMDERR_E_DISABLED, m_engine.ExecWB(OLECMDID_PASTE, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr))
        << "no box has the focus";
    POINT pt;
    // The first input of the form, which is the user box and starts with "anna".
    ASSERT_TRUE(FindPoint(pDoc.get(), "INPUT", &pt));
    Click(hWnd, pt);
    PagePtr<IPageElement> pActive = pDoc->GetActiveElement();
    ASSERT_EQ("INPUT", Text(pActive->GetTagName()));
    PagePtr<IPageFormElement> pBox = pActive->GetFormElement();
    ASSERT_EQ("user", Text(pBox->GetName()));

    // Tab moves the focus (its key-down did): its character types nothing.
    for (char c : std::string("x\ty\b"))
        ::SendMessageA(hWnd, WM_CHAR, (WPARAM)(unsigned char)c, 0);
    // The x is typed, the tab adds nothing, the y is typed and then removed by the backspace.
    EXPECT_EQ("annax", Text(pBox->GetValue()));

    SetClipboardText("Z\r\n1");
    ASSERT_EQ(S_OK, m_engine.ExecWB(OLECMDID_PASTE, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr));
    // The clipboard held a line break between Z and 1. The box leaves it out and takes the text on
    // both sides of it.
    EXPECT_EQ("annaxZ1", Text(pBox->GetValue())) << "a one-line box takes no line break";
    ASSERT_EQ(S_OK, m_engine.ExecWB(OLECMDID_CUT, OLECMDEXECOPT_DONTPROMPTUSER, nullptr, nullptr));
    // Nothing was marked in the box, and the cut still takes its whole text and leaves the box
    // empty.
    EXPECT_EQ("annaxZ1", ClipboardText());
    EXPECT_EQ("", Text(pBox->GetValue()));

    // Enter in a text box sends its form.
    ::SendMessageA(hWnd, WM_CHAR, 'q', 0);
    s_pServer->ClearRequests();
    m_sink.Clear();
    ::SendMessageA(hWnd, WM_CHAR, '\r', 0);
    ASSERT_TRUE(PumpUntil([&] { return m_sink.nTopCompletes > 0; }));
    ASSERT_FALSE(s_pServer->Requests().empty());
    // The form begins with the user box, so its pair has to stand at the very start of what is
    // sent.
    EXPECT_EQ(0u, s_pServer->Requests()[0].body.find("user=q&")) << s_pServer->Requests()[0].body;
}

TEST_F(BuiltinEngineTest, ScrollingByCallKeysAndFindFollowsThePage)
{
    std::string body = "<html><body>";
    for (int i = 0; i < 200; ++i)
        body += "<p>Line " + std::to_string(i) + "</p>";
    body += "<p>needle</p></body></html>";
    CTestHttpResponse tall;
    tall.body = body;
    s_pServer->SetResponse("/tall.html", tall);
    ASSERT_TRUE(Load(Fresh("/tall.html")));
    PagePtr<IPageDocument> pDoc = m_engine.GetDocument();
    HWND hWnd = m_engine.GetWindow();

    EXPECT_EQ(S_OK, pDoc->GetParentWindow()->ScrollBy(0, 100));
    EXPECT_EQ(100, m_engine.GetScrollPosition().y);
    // More than the distance to the top; the position has to stop at zero and not go below it.
    EXPECT_EQ(S_OK, pDoc->GetParentWindow()->ScrollBy(0, -1000));
    EXPECT_EQ(0, m_engine.GetScrollPosition().y) << "the page does not scroll above its top";
    ::SendMessageA(hWnd, WM_KEYDOWN, VK_NEXT, 0);
    int afterPage = m_engine.GetScrollPosition().y;
    EXPECT_GT(afterPage, 100);
    ::SendMessageA(hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_LT(m_engine.GetScrollPosition().y, afterPage) << "the wheel turned away from the user scrolls up";
    ::SendMessageA(hWnd, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(0, m_engine.GetScrollPosition().y);

    PagePtr<IPageTextRange> pRange = pDoc->GetBody()->CreateTextRange();
    ASSERT_TRUE(pRange->FindText("needle", 1000000, 0));
    EXPECT_EQ(S_OK, pRange->ScrollIntoView(TRUE));
    // The needle is the last paragraph of 200 others, so bringing it into view has to scroll much
    // further than one page.
    int atNeedle = m_engine.GetScrollPosition().y;
    EXPECT_GT(atNeedle, afterPage);

    // Larger text makes a longer page.
    ::SendMessageA(hWnd, WM_KEYDOWN, VK_END, 0);
    // The end of the page at the medium text size. At the largest size the lines are taller, so
    // the same key has to lead further down.
    int bottomMedium = m_engine.GetScrollPosition().y;
    VARIANT in;
    ::VariantInit(&in);
    in.vt = VT_I4;
    in.lVal = 4;
    ASSERT_EQ(S_OK, m_engine.ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &in, nullptr));
    ::SendMessageA(hWnd, WM_KEYDOWN, VK_END, 0);
    EXPECT_GT(m_engine.GetScrollPosition().y, bottomMedium);
}

// The scroll bars the engine sets, through its seam: each call is counted
// by window and bar, then made, so that the bars come and go for real.
std::vector<std::pair<HWND, int>> g_barSets;

// Has the signature of the system function it stands in for. The window is recorded along with the
// bar because several engines set their bars through the same pointer.
int WINAPI CountingSetScrollInfo(HWND hWnd, int nBar, LPCSCROLLINFO psi, BOOL bRedraw)
{
    // Recorded first, then passed on to the system, so a call counts whatever it returns.
    g_barSets.emplace_back(hWnd, nBar);
    return ::SetScrollInfo(hWnd, nBar, psi, bRedraw);
}

int BarSets(HWND hWnd, int nBar)
{
    return (int)std::count(g_barSets.begin(), g_barSets.end(), std::make_pair(hWnd, nBar));
}

TEST_F(BuiltinEngineTest, APageLoadSetsEachScrollBarOnceAndOnlyARealChangeSetsItAgain)
{
    // Lines that wrap in a narrow window, not in a wide one.
    auto lines = [](int n) {
        std::string body = "<html><body>";
        for (int i = 0; i < n; ++i)
            body += "<p id=p" + std::to_string(i) + ">Line " + std::to_string(i) +
                    " has enough words in it to wrap in a narrow window</p>";
        return body + "</body></html>";
    };
    CTestHttpResponse page, longer;
    page.body = lines(60);
    longer.body = lines(120);
    s_pServer->SetResponse("/bars.html", page);
    s_pServer->SetResponse("/bars-longer.html", longer);
    // The old pointer is stored by the member's initialiser, before the constructor puts the
    // counter in its place. The destructor puts it back however the test ends.
    struct Seam {
        decltype(CBuiltinEngine::s_pfnSetScrollInfo) pfnOld = CBuiltinEngine::s_pfnSetScrollInfo;
        Seam() { CBuiltinEngine::s_pfnSetScrollInfo = CountingSetScrollInfo; }
        ~Seam() { CBuiltinEngine::s_pfnSetScrollInfo = pfnOld; }
    } seam;
    g_barSets.clear();

    // A tab's page: the window opens, takes its size, then the page arrives and is painted.
    CRecordingSink sink;
    sink.pTop = &m_second;
    ASSERT_TRUE(m_second.Create(m_hParent, 101, RECT{0, 0, 300, 200}, &sink, &m_host));
    HWND hWnd = m_second.GetWindow();
    // The window changes its size before there is a page. That must not set the bars, or the count
    // after the load would be more than one.
    m_second.MoveWindow(RECT{0, 0, 600, 400});
    // Waits for the load and then until the window has nothing left to paint. The layout, and with
    // it the bars, may be put off until the painting, so a count taken earlier could be too low.
    auto loadAndPaint = [&](const std::string& url) {
        int before = sink.nTopCompletes;
        return SUCCEEDED(m_second.Navigate2(url.c_str(), 0, nullptr, nullptr, 0, nullptr)) &&
               PumpUntil([&] { return sink.nTopCompletes > before; }) &&
               PumpUntil([&] { return !::GetUpdateRect(hWnd, nullptr, FALSE); });
    };
    ASSERT_TRUE(loadAndPaint(Fresh("/bars.html")));
    EXPECT_EQ(1, BarSets(hWnd, SB_VERT)) << "one page load sets the vertical bar once";
    EXPECT_LE(BarSets(hWnd, SB_HORZ), 1) << "and the horizontal one at most once";
    // What it set is the page's in the window the bars leave.
    auto bar = [&](int nBar) {
        SCROLLINFO si = {};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        ::GetScrollInfo(hWnd, nBar, &si);
        return si;
    };
    RECT rc;
    ::GetClientRect(hWnd, &rc);
    ASSERT_TRUE(::GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_VSCROLL) << "a page longer than the window has its bar";
    EXPECT_FALSE(::GetWindowLongPtrA(hWnd, GWL_STYLE) & WS_HSCROLL);
    // The bar's page is the height of the client area, and the horizontal one's is the width that
    // the vertical bar leaves. A value worked out before the vertical bar appeared would still be
    // 600.
    EXPECT_EQ((UINT)rc.bottom, bar(SB_VERT).nPage);
    EXPECT_EQ((UINT)rc.right, bar(SB_HORZ).nPage) << "the width left beside the vertical bar";
    EXPECT_LT(rc.right, 600);

    PagePtr<IPageWindow> pWindow = m_second.GetDocument()->GetParentWindow();
    // A change to make, how many times the vertical bar may be set for it, and what must then hold
    // between the old and the new state of the bar.
    struct Change {
        const char* what;
        std::function<bool()> make;
        int nVertSets;
        std::function<bool(const SCROLLINFO& before, const SCROLLINFO& after)> holds;
    };
    Change changes[] = {
        {"a new text of the same size", [&] {
             // The new text has the same letters in another order, so it takes the same room. The
             // page is laid out again, but its height stays, and the bar must not be touched.
             return pWindow->ExecScript("document.getElementById('p3').innerText ="
                                        " 'Line 3 has enough words in it to warp in a narrow window'",
                                        "javascript") == S_OK &&
                    PumpUntil([&] { return !::GetUpdateRect(hWnd, nullptr, FALSE); });
         }, 0, [](const SCROLLINFO& b, const SCROLLINFO& a) { return a.nMax == b.nMax; }},
        {"a longer page", [&] { return loadAndPaint(Fresh("/bars-longer.html")); }, 1,
         [](const SCROLLINFO& b, const SCROLLINFO& a) { return a.nMax > b.nMax; }},
        {"a narrower window", [&] {
             m_second.MoveWindow(RECT{0, 0, 200, 400});
             return PumpUntil([&] { return !::GetUpdateRect(hWnd, nullptr, FALSE); });
         }, 1, [](const SCROLLINFO& b, const SCROLLINFO& a) { return a.nMax > b.nMax; }},
        {"a scroll", [&] { return m_second.GetDocument()->GetParentWindow()->ScrollBy(0, 100) == S_OK; }, 1,
         [](const SCROLLINFO&, const SCROLLINFO& a) { return a.nPos == 100; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        int nBefore = BarSets(hWnd, SB_VERT);
        SCROLLINFO before = bar(SB_VERT);
        ASSERT_TRUE(c.make());
        // Exact in both directions: a missing call would leave the bar wrong, and one too many
        // makes it flicker.
        EXPECT_EQ(nBefore + c.nVertSets, BarSets(hWnd, SB_VERT));
        SCROLLINFO after = bar(SB_VERT);
        EXPECT_TRUE(c.holds(before, after)) << before.nMax << " " << after.nMax << " " << after.nPos;
    }

    // A tab opened behind the others sets its bars when it is first shown, not before.
    HWND hBehind = ::CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 600, 400, m_hParent, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hBehind != nullptr);
    {
        // Has its own scope, so that the engine and its window are gone before the window around
        // them is destroyed.
        CBuiltinEngine behind;
        CRecordingSink behindSink;
        behindSink.pTop = &behind;
        ASSERT_TRUE(behind.Create(hBehind, 102, RECT{0, 0, 600, 400}, &behindSink, &m_host));
        HWND hPage = behind.GetWindow();
        std::string url = Fresh("/bars.html");
        ASSERT_TRUE(SUCCEEDED(behind.Navigate2(url.c_str(), 0, nullptr, nullptr, 0, nullptr)));
        ASSERT_TRUE(PumpUntil([&] { return behindSink.nTopCompletes > 0; }));
        // The page has been loaded and is complete, but its parent is hidden. The bars are set
        // only when the window is first shown and painted.
        EXPECT_EQ(0, BarSets(hPage, SB_VERT) + BarSets(hPage, SB_HORZ)) << "nothing is laid out while hidden";
        ::ShowWindow(hBehind, SW_SHOW);
        ASSERT_TRUE(PumpUntil([&] { return !::GetUpdateRect(hPage, nullptr, FALSE); }));
        EXPECT_EQ(1, BarSets(hPage, SB_VERT));
        EXPECT_LE(BarSets(hPage, SB_HORZ), 1);
    }
    ::DestroyWindow(hBehind);
}

// The window's pixels as the screen shows them (0x00RRGGBB), read in process.
// What the window draws, asked of the window itself: other test programs on
// the same display may cover it.
std::vector<DWORD> CaptureWindow(HWND hWnd)
{
    RECT rc;
    ::GetClientRect(hWnd, &rc);
    int cx = rc.right - rc.left, cy = rc.bottom - rc.top;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = cx;
    // A negative height makes the first row of the bitmap the top one, so pixels can be read from
    // the top down.
    bi.bmiHeader.biHeight = -cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* pBits = nullptr;
    HDC hScreen = ::GetDC(nullptr);
    HDC hMem = ::CreateCompatibleDC(hScreen);
    HBITMAP hBmp = ::CreateDIBSection(hScreen, &bi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    HGDIOBJ hOld = ::SelectObject(hMem, hBmp);
    ::SendMessage(hWnd, WM_PRINTCLIENT, (WPARAM)hMem, PRF_CLIENT);
    ::GdiFlush();
    ::SelectObject(hMem, hOld);
    // Copied before the bitmap is deleted, because the bits belong to it. The flush before this
    // makes sure that all drawing has reached them.
    std::vector<DWORD> pixels((const DWORD*)pBits, (const DWORD*)pBits + (size_t)cx * cy);
    ::DeleteObject(hBmp);
    ::DeleteDC(hMem);
    ::ReleaseDC(nullptr, hScreen);
    return pixels;
}

size_t CountPixels(const std::vector<DWORD>& pixels, const std::function<bool(int r, int g, int b)>& test)
{
    // Takes a pixel apart into red, green and blue, the lowest byte being blue, so that a test can
    // describe a colour by ranges.
    return (size_t)std::count_if(pixels.begin(), pixels.end(), [&](DWORD p) {
        return test((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    });
}

TEST_F(BuiltinEngineTest, PaintedPageShowsTextLinksAndHighlights)
{
    CTestHttpResponse page;
    page.body = "<html><body bgcolor=white><h1>Heading text here</h1><p>Some plain words and "
                "<a href=\"plain.html\">a link to follow here</a>.</p></body></html>";
    s_pServer->SetResponse("/painted.html", page);
    ASSERT_TRUE(Load(Fresh("/painted.html")));
    ::SetWindowPos(m_hParent, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    // Ranges and not exact values, because the edges of letters are smoothed into shades between
    // the colours.
    auto white = [](int r, int g, int b) { return r > 240 && g > 240 && b > 240; };
    auto dark = [](int r, int g, int b) { return r < 90 && g < 90 && b < 90; };
    auto blue = [](int r, int g, int b) { return b > 150 && r < 90 && g < 90; };
    auto yellow = [](int r, int g, int b) { return r > 220 && g > 220 && b < 60; };

    std::vector<DWORD> pixels = CaptureWindow(m_engine.GetWindow());
    EXPECT_GT(CountPixels(pixels, white), pixels.size() / 2) << "a white page";
    EXPECT_GT(CountPixels(pixels, dark), 100u) << "black text";
    EXPECT_GT(CountPixels(pixels, blue), 30u) << "a link in link colour";
    // The starting point for the highlight: any yellow found later comes from it.
    EXPECT_EQ(0u, CountPixels(pixels, yellow));

    PagePtr<IPageTextRange> pRange = m_engine.GetDocument()->GetBody()->CreateTextRange();
    ASSERT_TRUE(pRange->FindText("plain words", 1000000, 0));
    ASSERT_TRUE(pRange->ExecCommand("BackColor", FALSE, "yellow"));
    pixels = CaptureWindow(m_engine.GetWindow());
    EXPECT_GT(CountPixels(pixels, yellow), 100u) << "the highlight is drawn";
    ASSERT_TRUE(pRange->ExecCommand("BackColor", FALSE, ""));
    pixels = CaptureWindow(m_engine.GetWindow());
    // Not a single yellow pixel may remain, so the whole area of the words has to be painted again
    // when the highlight goes.
    EXPECT_EQ(0u, CountPixels(pixels, yellow)) << "and taken off again";
}

// ---- page scripts and the window's input ----------------------------------------------------

TEST_F(ScriptedPageTest, MouseEventsReachTheElementUnderTheMouseInTheirOrder)
{
    // The same handlers for both elements. The context menu's handler also returns false, so that
    // no menu opens and waits for an answer.
    const char* handlers = "onmousedown=log() onmouseup=log() onclick=log() ondblclick=log() onmouseover=log() "
                           "onmouseout=log() oncontextmenu=\"log();return false\"";
    // Each event adds its type and its source, with the button for presses and the element entered
    // for over and out. The body only counts the moves, so that they do not fill the list.
    ASSERT_TRUE(LoadMarkup(std::string("<body onmousemove=moves++><p id=r></p><b id=a ") + handlers +
                           ">AAAAAAAA</b> <i id=i " + handlers + ">IIIIIIII</i>"
                           "<script>var L = [], moves = 0; function log() { var e = window.event, s = e.type + ':' + "
                           "e.srcElement.id; if (e.type == 'mousedown' || e.type == 'mouseup') s += '/' + e.button; "
                           "if (e.type == 'mouseover' || e.type == 'mouseout') s += '>' + (e.toElement ? "
                           "e.toElement.id : '-'); L.push(s) }</script>"));
    PagePtr<IPageDocument> pDoc = m_engine.GetDocument();
    POINT a, i;
    ASSERT_TRUE(FindPoint(pDoc.get(), "B", &a));
    ASSERT_TRUE(FindPoint(pDoc.get(), "I", &i));
    HWND hWnd = m_engine.GetWindow();
    // One move onto the first element, a click, the second half of a double click, a click with
    // the right button, then a move to the second element and out of the window.
    LPARAM atA = MAKELPARAM(a.x, a.y), atI = MAKELPARAM(i.x, i.y);
    ::SendMessageA(hWnd, WM_MOUSEMOVE, 0, atA);
    Click(hWnd, a);
    ::SendMessageA(hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, atA);
    ::SendMessageA(hWnd, WM_LBUTTONUP, 0, atA);
    ::SendMessageA(hWnd, WM_RBUTTONDOWN, MK_RBUTTON, atA);
    ::SendMessageA(hWnd, WM_RBUTTONUP, 0, atA);
    ::SendMessageA(hWnd, WM_MOUSEMOVE, 0, atI);
    ::SendMessageA(hWnd, WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(S_OK, Exec("document.getElementById('r').innerText = L.join() + ' ' + moves"));
    // The second press of the double click gives a press and a release, but "dblclick" in place of
    // "click". The old element is left before the new one is entered. The 2 at the end counts the
    // moves; leaving the window is none.
    EXPECT_EQ("mouseover:a>a,mousedown:a/1,mouseup:a/1,click:a,mousedown:a/1,mouseup:a/1,dblclick:a,"
              "mousedown:a/2,mouseup:a/2,contextmenu:a,mouseout:a>i,mouseover:i>i,mouseout:i>- 2",
              Text("r"));
}

TEST_F(ScriptedPageTest, TheElementUnderTheMouseStaysItselfWhenAScriptTakesItOut)
{
    ASSERT_TRUE(LoadMarkup("<body><p id=r></p><div id=box><b id=a>AAAAAAAA</b></div> <i id=i onmouseover=log()>IIIIIIII</i>"
                           "<script>var L = []; function log() { var e = window.event; "
                           "L.push(e.type + ':' + e.srcElement.id) }</script>"));
    PagePtr<IPageDocument> pDoc = m_engine.GetDocument();
    POINT a, i;
    ASSERT_TRUE(FindPoint(pDoc.get(), "B", &a));
    HWND hWnd = m_engine.GetWindow();
    ::SendMessageA(hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(a.x, a.y));
    // The element under the mouse goes; new ones that would take its place listen for mouseout.
    ASSERT_EQ(S_OK, Exec("var h = ''; for (var k = 0; k < 40; k++) h += '<u id=n' + k + ' onmouseout=log()></u>';"
                         "document.getElementById('box').innerHTML = h;"));
    ASSERT_TRUE(FindPoint(pDoc.get(), "I", &i));
    ::SendMessageA(hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(i.x, i.y));
    EXPECT_EQ(S_OK, Exec("document.getElementById('r').innerText = L.join()"));
    // The next move only enters the other element: the one that was under the mouse is gone and
    // gets no event, and nobody gets it in its stead.
    EXPECT_EQ("mouseover:i", Text("r"));
}

TEST_F(ScriptedPageTest, FocusBlurChangeAndKeysFollowTheKeyboard)
{
    // The div around the boxes listens for focus and blur as well. Its word must not show up in
    // the list, because these two events stay with their element.
    ASSERT_TRUE(LoadMarkup("<body><div onfocus=\"L.push('bubbled')\" onblur=\"L.push('bubbled')\"><form>"
                           "<input id=a onfocus=log() onblur=log() onchange=log() onkeyup=log()>"
                           "<input type=hidden id=h onfocus=log()><input id=b onfocus=log() onblur=log()></form></div>"
                           "<p id=r></p><script>var L = []; function log() { var e = window.event; "
                           "L.push(e.type + ':' + e.srcElement.id + (e.keyCode ? ':' + e.keyCode : '')) }</script>"));
    HWND hWnd = m_engine.GetWindow();
    EXPECT_EQ(S_OK, Exec("document.getElementById('a').focus()"));
    ::SendMessageA(hWnd, WM_CHAR, 'z', 0);
    ::SendMessageA(hWnd, WM_KEYUP, 'Z', 0);
    // Tab leaves the box: its change, its blur, the next box's focus (the hidden one is passed).
    ::SendMessageA(hWnd, WM_KEYDOWN, VK_TAB, 0);
    ::SendMessageA(hWnd, WM_KEYDOWN, VK_TAB, 0);  // past the last: the page keeps no focus
    ::SendMessageA(hWnd, WM_KEYDOWN, VK_TAB, 0);  // and round to the first again
    EXPECT_EQ(S_OK, Exec("document.getElementById('a').blur(); document.getElementById('r').innerText = L.join()"));
    // Leaving the first box reports its change before its blur, as something was typed into it.
    // The second visit ends with a blur alone, because the text was not altered again.
    EXPECT_EQ("focus:a,keyup:a:90,change:a,blur:a,focus:b,blur:b,focus:a,blur:a", Text("r"));
    // The engine asks for the Tab key itself; otherwise a dialog around it would use the key to
    // move on to its next control.
    EXPECT_EQ(DLGC_WANTTAB, ::SendMessageA(hWnd, WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB);
}

TEST_F(ScriptedPageTest, TextNodesAreObjectsBesideTheElements)
{
    ASSERT_TRUE(LoadMarkup("<body><p id=p>one<b>two</b>three<!-- note --></p><p id=r></p>"));
    // The paragraph has three child nodes, two texts and the bold element; the comment is not
    // among them. The list is filled before anything is changed, so the first eleven values
    // describe the page as it came.
    EXPECT_EQ(S_OK, Exec("var p = document.getElementById('p'), f = p.firstChild, r = [p.childNodes.length, "
                         "p.children.length, f.nodeType, f.nodeName, f.data, f.nextSibling.tagName, "
                         "f.nextSibling.nextSibling.nodeValue, p.lastChild.data, f.parentNode.id, "
                         "f === p.childNodes[0], f.length];"
                         "f.data = 'ONE'; p.appendChild(document.createTextNode('four'));"
                         "p.insertBefore(document.createTextNode('zero'), f);"
                         "p.getElementsByTagName('b')[0].firstChild.nodeValue = 'TWO';"
                         "r.push(p.innerText); document.getElementById('r').innerText = r.join()"));
    // The paragraph's text at the end shows the four changes in their places: a text put in front,
    // the two altered ones and one added behind.
    EXPECT_EQ("3,1,3,#text,one,B,three,three,p,true,3,zeroONETWOthreefour", Text("r"));
}

TEST_F(ScriptedPageTest, ReferrerAndWindowNameAsPagesSeeThem)
{
    CTestHttpResponse next;
    next.body = "<body><p id=r></p><script>document.getElementById('r').innerText = "
                "'[' + document.referrer + '] [' + window.name + ']'</script>";
    s_pServer->SetResponse("/next.html", next);
    ASSERT_TRUE(LoadMarkup("<body><a id=l href=\"/next.html\">n</a><a id=t target=w1 href=\"/next.html?t\">t</a>"
                           "<iframe name=f1 src=\"/plain.html\"></iframe><p id=r></p>",
                           "/from.html"));
    std::string from = ::Text(m_engine.GetLocationURL());
    // Typed, the page has no referrer and the window no name.
    EXPECT_EQ(S_OK, Exec("document.getElementById('r').innerText = '[' + document.referrer + '] [' + window.name + "
                         "'] [' + frames[0].name + ']'"));
    // The page was opened by an address and not by a link, so it has no referrer, and nobody named
    // its window. The frame has the name from its markup.
    EXPECT_EQ("[] [] [f1]", Text("r"));
    m_sink.Clear();
    EXPECT_EQ(S_OK, Exec("document.getElementById('l').click()"));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.Has("DocumentComplete " + Url("/next.html")); }));
    EXPECT_EQ("[" + from + "] []", Text("r"));
    // A name the page gives its window stays with it, and links aimed at it navigate it.
    ASSERT_TRUE(LoadMarkup("<body><a id=t target=w1 href=\"/next.html?t\">t</a><p id=r></p>", "/from.html"));
    from = ::Text(m_engine.GetLocationURL());
    m_sink.Clear();
    EXPECT_EQ(S_OK, Exec("window.name = 'w1'; document.getElementById('t').click()"));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.Has("DocumentComplete " + Url("/next.html?t")); }));
    // The target is the window's own name by now, so the page is loaded in place. Before it had
    // that name, the same target would have asked for a new window.
    EXPECT_FALSE(m_sink.Has("NewWindow"));
    EXPECT_EQ("[" + from + "] [w1]", Text("r"));
    // Reloaded, the page keeps its referrer.
    EXPECT_EQ(S_OK, Exec("document.getElementById('r').innerText = 'old'"));
    m_sink.Clear();
    ASSERT_TRUE(SUCCEEDED(m_engine.Refresh2(REFRESH_COMPLETELY)));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.Has("Progress 0/0"); }));
    // The refresh runs the page's script again, which writes the text anew. The referrer has to be
    // the one from the first visit, and the name belongs to the window and stays.
    EXPECT_EQ("[" + from + "] [w1]", Text("r"));
    EXPECT_EQ(S_OK, Exec("window.name = ''"));
}

TEST_F(ScriptedPageTest, HandlerAttributesOfAVBScriptPageAreVBScript)
{
    // The page's first script is VBScript, and handlers without a language of their own are read
    // as that. The code in them is no valid JavaScript, so it would fail in the wrong language.
    ASSERT_TRUE(LoadMarkup("<html><head><script language=\"VBScript\">Dim n : n = 0</script></head>"
                           "<body onload='document.getElementById(\"r\").innerText = \"loaded \" & UCase(\"vb\")'>"
                           "<p id=r></p><a id=l href=\"/elsewhere.html\" onclick='n = n + 1 : "
                           "document.title = \"clicked \" & n : window.event.returnValue = False'>l</a>"
                           "<span id=s language=javascript onclick=\"document.title = 'js ' + [1, 2].length\">s</span>"
                           "</body></html>"));
    EXPECT_EQ("loaded VB", Text("r"));
    m_sink.Clear();
    EXPECT_EQ(S_OK, Exec("document.getElementById('l').click()"));
    // The count starts at 0 in the head's script and the handler raises it, so both share the same
    // variables.
    EXPECT_TRUE(m_sink.Has("Title clicked 1"));
    EXPECT_FALSE(m_sink.Has("Before " + Url("/elsewhere.html"))) << "returnValue = False keeps the link's default";
    EXPECT_EQ(S_OK, Exec("document.getElementById('s').click()"));
    EXPECT_TRUE(m_sink.Has("Title js 2")) << "an element's own language attribute decides";
}

TEST_F(ScriptedPageTest, TheBodysStyleZoomEnlargesThePage)
{
    ASSERT_TRUE(LoadMarkup("<body><h1>Heading</h1><b>bold</b>"));
    PagePtr<IPageDocument> pDoc = m_engine.GetDocument();
    POINT before, after;
    ASSERT_TRUE(FindPoint(pDoc.get(), "B", &before));
    // The zoom commands' script.
    EXPECT_EQ(S_OK, Exec("document.body.style.zoom = '200%'"));
    ASSERT_TRUE(FindPoint(pDoc.get(), "B", &after));
    // At 200 % the distance from the top about doubles. Half as much again is asked for, which
    // leaves room for rounding and for the steps of the search.
    EXPECT_GT(after.y, before.y + before.y / 2);
    // Reads the value back from the style, takes 100 from the 200 and writes 100 %. The element
    // has to return to exactly its old row.
    EXPECT_EQ(S_OK, Exec("var z = parseInt(document.body.style.zoom); document.body.style.zoom = (z - 100) + '%'"));
    ASSERT_TRUE(FindPoint(pDoc.get(), "B", &after));
    EXPECT_EQ(before.y, after.y);
}

TEST_F(ScriptedPageTest, APicturesStyleZoomFromAScriptResizesItsBox)
{
    ASSERT_TRUE(LoadMarkup("<body><p><img id=i width=30 height=20 alt=\"\">&nbsp;<b>after</b></p>"));
    PagePtr<IPageDocument> pDoc = m_engine.GetDocument();
    POINT before, after;
    ASSERT_TRUE(FindPoint(pDoc.get(), "B", &before));
    EXPECT_EQ(S_OK, Exec("document.getElementById('i').style.zoom = '300%'"));
    ASSERT_TRUE(FindPoint(pDoc.get(), "B", &after));
    // The picture grows from 30 to 90 pixels, so the text moves by 60. The search goes in steps of
    // three, hence the five pixels of tolerance.
    EXPECT_GE(after.x - before.x, 55) << "the picture is 90 pixels wide now, not 30";
    EXPECT_EQ(S_OK, Exec("document.getElementById('i').style.zoom = ''; document.body.style.zoom = '200%'"));
    ASSERT_TRUE(FindPoint(pDoc.get(), "B", &after));
    // With the picture's own zoom gone, it is 60 pixels wide instead of 30, and the space beside
    // it grows as well.
    EXPECT_GE(after.x - before.x, 30) << "the body's zoom doubles the picture and the space";
}

// DLCTL_NO_SCRIPTS without DLCTL_DLIMAGES: the page shows, but none of its
// scripts runs and nothing it names as a picture or a script file is asked
// for; flags changed for the next load take effect when the page loads again.
TEST_F(ScriptedPageTest, ScriptsAndImagesOffHoldUntilThePageLoadsWithOtherFlags)
{
    // Part of the address of both the picture and the script file, so that a cached copy cannot
    // hide a request for either.
    std::string tag = "quiet-" + std::to_string(::GetTickCount());
    CTestHttpResponse code;
    code.contentType = "application/x-javascript";
    code.body = "document.title = 'file ran';";
    s_pServer->SetResponse("/code.js", code);
    m_host.dwFlags = DLCTL_NO_SCRIPTS | DLCTL_VIDEOS;
    s_pServer->ClearRequests();
    ASSERT_TRUE(LoadMarkup("<html><head><title>quiet</title><script src=\"/code.js?" + tag + "\"></script>"
                           "<script>document.title = document.title + ' block ran'</script></head>"
                           "<body onload=\"document.getElementById('r').innerText = 'loaded'\">"
                           "<p id=r>still</p><p><img src=\"/pixel.bmp?" + tag + "\" alt=pic></p>"
                           "<p><b onclick=\"document.title = 'clicked'\">click me</b></p>"
                           "<p><a href=\"javascript:document.title = 'address ran'; void 0\">script link</a></p>"
                           "</body></html>"));
    PagePtr<IPageDocument> pDoc = m_engine.GetDocument();
    HWND hWnd = m_engine.GetWindow();
    auto title = [&] { return ::Text(m_engine.GetDocument()->GetTitle()); };
    // Clicks the element with the handler and then the script link, and gives the title after
    // each. The document is asked for anew each time, because the refresh below replaces it.
    auto tryAll = [&] {
        POINT pt;
        if (FindPoint(m_engine.GetDocument().get(), "B", &pt))
            Click(hWnd, pt);
        std::string afterClick = title();
        if (FindPoint(m_engine.GetDocument().get(), "A", &pt))
            Click(hWnd, pt);
        PumpUntil([] { return false; }, 100);
        return afterClick + " / " + title();
    };
    EXPECT_EQ("quiet", title());
    EXPECT_EQ("still", Text("r"));
    EXPECT_FALSE(WasRequested("/pixel.bmp?" + tag));
    EXPECT_FALSE(WasRequested("/code.js?" + tag));
    EXPECT_EQ("quiet / quiet", tryAll()) << "neither the handler nor the script link ran";
    EXPECT_EQ(S_OK, m_engine.Navigate2("javascript:document.title = 'navigated'; void 0", 0, nullptr, nullptr, 0,
                                       nullptr));
    EXPECT_EQ("quiet", title());
    // What the program itself runs in the page (its zoom, its own scripts) still runs.
    EXPECT_EQ(S_OK, Exec("document.getElementById('r').innerText = 'host'"));
    EXPECT_EQ("host", Text("r"));

    // The new flags are for the next load: the page shown keeps its own.
    m_host.dwFlags = DLCTL_DLIMAGES;
    EXPECT_EQ(S_OK, pDoc->OnAmbientPropertyChange(DISPID_AMBIENT_DLCONTROL));
    // The host has answered with other flags, but neither the handler nor the link may start to
    // work in the page that is already there.
    EXPECT_EQ("quiet / quiet", tryAll());

    m_sink.Clear();
    ASSERT_TRUE(SUCCEEDED(m_engine.Refresh2(REFRESH_COMPLETELY)));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.Has("Progress 0/0"); }));
    EXPECT_TRUE(WasRequested("/pixel.bmp?" + tag));
    EXPECT_TRUE(WasRequested("/code.js?" + tag));
    // The script file set the title and the block added to it, so both ran, and in the order of
    // the markup.
    EXPECT_EQ("file ran block ran", title());
    EXPECT_EQ("loaded", Text("r"));
    EXPECT_EQ("clicked / address ran", tryAll());
}

// ---- scrolling paints only what it uncovers ----------------------------------------------

// The window's pixels as they are on its surface now, without asking it to paint.
std::vector<DWORD> ShownPixels(HWND hWnd)
{
    RECT rc;
    ::GetClientRect(hWnd, &rc);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = rc.right;
    bi.bmiHeader.biHeight = -rc.bottom;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* pBits = nullptr;
    // The window's own device context holds what was last painted there. Comparing this with
    // CaptureWindow(), which has the page drawn afresh, shows whether a scroll left something
    // wrong behind.
    HDC hWindow = ::GetDC(hWnd);
    HDC hMem = ::CreateCompatibleDC(hWindow);
    HBITMAP hBmp = ::CreateDIBSection(hWindow, &bi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    HGDIOBJ hOld = ::SelectObject(hMem, hBmp);
    ::BitBlt(hMem, 0, 0, rc.right, rc.bottom, hWindow, 0, 0, SRCCOPY);
    ::GdiFlush();
    ::SelectObject(hMem, hOld);
    std::vector<DWORD> pixels((const DWORD*)pBits, (const DWORD*)pBits + (size_t)rc.right * rc.bottom);
    ::DeleteObject(hBmp);
    ::DeleteDC(hMem);
    ::ReleaseDC(hWnd, hWindow);
    return pixels;
}

TEST_F(ScriptedPageTest, AScrollPaintsOnlyTheStripItUncoversAndShowsWhatAWholePaintWould)
{
    std::string html = "<html><body bgcolor=white>";
    // Mixes plain text, bold text, links and picture boxes, so that the edge of a painted strip
    // cuts through different kinds of content.
    for (int i = 0; i < 150; ++i)
        html += "<p>Line " + std::to_string(i) + (i % 3 ? " <b>bold words</b>" : " <a href=x.html>a link</a>") +
                (i % 7 ? "" : "<br><img width=40 height=30 alt=box>") + "</p>";
    ASSERT_TRUE(LoadMarkup(html + "</body></html>"));
    HWND hWnd = m_engine.GetWindow();
    ::SetWindowPos(m_hParent, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    // The first painting has to be over, or the first scroll would find the whole window waiting
    // and paint all of it.
    ASSERT_TRUE(PumpUntil([&] { return !::GetUpdateRect(hWnd, nullptr, FALSE); }));
    PagePtr<IPageWindow> pWindow = m_engine.GetDocument()->GetParentWindow();
    RECT rcClient;
    ::GetClientRect(hWnd, &rcClient);
    const LONG cx = rcClient.right, cy = rcClient.bottom;
    ASSERT_GT(cy, 100);

    // Scrolling down by n uncovers the bottom n rows, scrolling up the top n. The last step is
    // longer than the window is high, so nothing can be moved and the whole area is painted. The
    // steps add up so that the position stays above zero and is not cut off.
    const struct {
        long dx, dy;
        RECT strip;  // what is painted
    } steps[] = {
        {0, 1, {0, cy - 1, cx, cy}},
        {0, 1, {0, cy - 1, cx, cy}},
        {0, 37, {0, cy - 37, cx, cy}},
        {0, -5, {0, 0, cx, 5}},
        {0, -20, {0, 0, cx, 20}},
        {0, cy + 10, {0, 0, cx, cy}},  // nothing shown stays in view
    };
    // "" when the window shows what a whole paint of it draws; else where it first differs.
    auto DifferFromWhole = [&]() -> std::string {
        std::vector<DWORD> shown = ShownPixels(hWnd);
        std::vector<DWORD> whole = CaptureWindow(hWnd);
        if (whole.size() != shown.size())
            return "sizes differ";
        size_t nDiffer = 0, nFirst = 0;
        for (size_t i = 0; i < whole.size(); ++i)
            if ((whole[i] & 0xFFFFFF) != (shown[i] & 0xFFFFFF) && nDiffer++ == 0)
                nFirst = i;
        return nDiffer ? std::to_string(nDiffer) + " pixels, first at row " + std::to_string(nFirst / (size_t)cx) : "";
    };
    // Handles just the messages that are waiting and does not wait for more. The bar is updated by
    // one of them, so it is checked after this.
    auto drain = [] {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.dy);
        long yBefore = m_engine.GetScrollPosition().y;
        // Emptied before each step, so that the rectangle compared below was written by the
        // painting of this scroll.
        m_engine.m_rcLastPaint = RECT{};
        ASSERT_EQ(S_OK, pWindow->ScrollBy(step.dx, step.dy));
        // Makes sure that the page moved by the whole distance. A scroll cut short at an end of
        // the page would uncover a smaller strip than the table says.
        ASSERT_EQ(yBefore + step.dy, m_engine.GetScrollPosition().y);
        ::UpdateWindow(hWnd);
        EXPECT_TRUE(::EqualRect(&m_engine.m_rcLastPaint, &step.strip))
            << m_engine.m_rcLastPaint.left << "," << m_engine.m_rcLastPaint.top << ","
            << m_engine.m_rcLastPaint.right << "," << m_engine.m_rcLastPaint.bottom;
        // The bar is drawn at its new place afterwards, and nothing of the page with it.
        drain();
        EXPECT_FALSE(::GetUpdateRect(hWnd, nullptr, FALSE));
        SCROLLINFO si = {};
        si.cbSize = sizeof si;
        si.fMask = SIF_POS;
        ::GetScrollInfo(hWnd, SB_VERT, &si);
        EXPECT_EQ(m_engine.GetScrollPosition().y, si.nPos);
        EXPECT_EQ("", DifferFromWhole());
    }
    // A part of the window waiting to be painted moves with the scroll, and is painted with the strip.
    RECT rcWaiting = {10, 100, 60, 120};
    ::InvalidateRect(hWnd, &rcWaiting, FALSE);
    ASSERT_EQ(S_OK, pWindow->ScrollBy(0, 3));
    RECT rcUpdate = {};
    EXPECT_TRUE(::GetUpdateRect(hWnd, &rcUpdate, FALSE));
    // The waiting part began at row 100 and moves up by three to 97. Together with the three
    // uncovered rows at the bottom, its bounds run over the full width from 97 to the end.
    RECT rcExpect = {0, 97, cx, cy};  // the bounds of the moved part and the strip
    EXPECT_TRUE(::EqualRect(&rcUpdate, &rcExpect))
        << rcUpdate.left << "," << rcUpdate.top << "," << rcUpdate.right << "," << rcUpdate.bottom;
    ::UpdateWindow(hWnd);
    drain();
    EXPECT_EQ("", DifferFromWhole());
    // A change of the page while a scroll is due paints all of it.
    ASSERT_EQ(S_OK, Exec("document.body.firstChild.innerText = 'changed'"));
    // Moving pixels would be wrong here, since those on the screen show the old text. The whole
    // window has to be marked for painting.
    ASSERT_EQ(S_OK, pWindow->ScrollBy(0, 1));
    EXPECT_TRUE(::GetUpdateRect(hWnd, &rcUpdate, FALSE));
    EXPECT_TRUE(::EqualRect(&rcUpdate, &rcClient));
}

// ---- page setup and print ----------------------------------------------------------------------

// A printer the test answers for: a sheet of 8.5 x 11 inches at 100 dpi whose
// printable area starts a quarter inch in, drawn into a memory bitmap that is
// read back at the end of each sheet.
struct FakePrinter {
    // The printable area is the paper without 25 pixels at each edge: 850 - 50 is 800 and 1100 -
    // 50 is 1050.
    static constexpr int kDpi = 100, kPaperX = 850, kPaperY = 1100, kOffset = 25, kResX = 800, kResY = 1050;
    // A colour that the printed pages do not use. What still has it when a sheet is finished was
    // not drawn on.
    static constexpr DWORD kUnpainted = 0x00FF00FF;
    BOOL bSetupOk = TRUE;
    // The margins the fake dialog gives back, in thousandths of an inch, as left, top, right and
    // bottom.
    RECT rcSetupAnswer = {};
    // A copy of what the engine passed in, made before the fake dialog writes its answer into the
    // structure.
    PAGESETUPDLGA setupAsked = {};
    int nSetups = 0;
    BOOL bPrintOk = TRUE;
    PRINTDLGA printAsked = {};
    HGLOBAL hDevMode = nullptr;  // the printer page setup hands back
    // The order of the calls made to the printer. Page setup is not in it and is counted
    // separately.
    std::vector<std::string> calls;
    std::vector<std::vector<DWORD>> sheets;
    HBITMAP hBitmap = nullptr;
    // Points into the bitmap's own memory, so it is valid only as long as the bitmap is.
    DWORD* pBits = nullptr;
    ~FakePrinter()
    {
        if (hBitmap)
            ::DeleteObject(hBitmap);
    }
    void Blank()
    {
        std::fill(pBits, pBits + (size_t)kResX * kResY, kUnpainted);
    }
};
// The replaced functions are plain ones with the system's signatures, so they find the printer
// through this pointer. It is set while a PrintTest runs and null otherwise.
FakePrinter* g_printer = nullptr;

BOOL WINAPI FakePageSetupDlg(LPPAGESETUPDLGA p)
{
    g_printer->setupAsked = *p;
    ++g_printer->nSetups;
    // Written on Cancel too, so that a test can show that the engine ignores the structure's new
    // values when the dialog returns FALSE.
    p->rtMargin = g_printer->rcSetupAnswer;  // what the user typed, kept only on OK
    if (!p->hDevMode)
        p->hDevMode = g_printer->hDevMode;
    return g_printer->bSetupOk;
}

BOOL WINAPI FakePrintDlg(LPPRINTDLGA p)
{
    g_printer->printAsked = *p;
    g_printer->calls.push_back("PrintDlg");
    // On Cancel the function returns before there is a device context, as the engine then has
    // nothing to draw on and nothing to clean up.
    if (!g_printer->bPrintOk)
        return FALSE;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = FakePrinter::kResX;
    bi.bmiHeader.biHeight = -FakePrinter::kResY;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    if (g_printer->hBitmap)
        ::DeleteObject(g_printer->hBitmap);
    // The bitmap has the size of the printable area, so its first pixel is where the device's own
    // coordinates begin, a quarter inch from the paper's edges.
    g_printer->hBitmap = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, (void**)&g_printer->pBits, nullptr, 0);
    p->hDC = ::CreateCompatibleDC(nullptr);
    ::SelectObject(p->hDC, g_printer->hBitmap);
    return TRUE;
}

// Describes the sheet above. A property that is not listed gives 0, so if the engine starts to ask
// for another one, it has to be added here.
int WINAPI FakeDeviceCaps(HDC, int n)
{
    switch (n) {
    case LOGPIXELSX: case LOGPIXELSY: return FakePrinter::kDpi;
    case PHYSICALWIDTH: return FakePrinter::kPaperX;
    case PHYSICALHEIGHT: return FakePrinter::kPaperY;
    case PHYSICALOFFSETX: case PHYSICALOFFSETY: return FakePrinter::kOffset;
    case HORZRES: return FakePrinter::kResX;
    case VERTRES: return FakePrinter::kResY;
    default: return 0;
    }
}

int WINAPI FakeStartDoc(HDC, const DOCINFOA* pdi)
{
    g_printer->calls.push_back(std::string("StartDoc ") + (pdi->lpszDocName ? pdi->lpszDocName : ""));
    return 1;
}
int WINAPI FakeStartPage(HDC)
{
    // Fills the sheet with the marker colour before the engine draws, so nothing of the sheet
    // before it is left.
    g_printer->Blank();
    g_printer->calls.push_back("StartPage");
    return 1;
}
int WINAPI FakeEndPage(HDC)
{
    ::GdiFlush();
    // The drawing has been flushed, so the copy has the whole sheet. It has to be a copy, because
    // the next sheet is drawn into the same memory.
    g_printer->sheets.emplace_back(g_printer->pBits, g_printer->pBits + (size_t)FakePrinter::kResX * FakePrinter::kResY);
    g_printer->calls.push_back("EndPage");
    return 1;
}
int WINAPI FakeEndDoc(HDC)
{
    g_printer->calls.push_back("EndDoc");
    return 1;
}
int WINAPI FakeAbortDoc(HDC)
{
    g_printer->calls.push_back("AbortDoc");
    return 1;
}

class PrintTest : public ScriptedPageTest {
protected:
    void SetUp() override
    {
        ScriptedPageTest::SetUp();
        // The table of calls and the page setup belong to the class and not to one engine. They
        // are saved here and put back in TearDown(), so other tests neither print to this printer
        // nor get its margins.
        m_oldCalls = CBuiltinEngine::s_print;
        m_oldSetup = CBuiltinEngine::s_printSetup;
        CBuiltinEngine::s_print = {FakePageSetupDlg, FakePrintDlg, FakeDeviceCaps, FakeStartDoc,
                                   FakeStartPage,    FakeEndPage,  FakeEndDoc,     FakeAbortDoc};
        // Starts each test with the engine's default margins, whatever was set before.
        CBuiltinEngine::s_printSetup = CBuiltinEngine::PrintSetup();
        // Stands for the printer the user picks. The tests only look whether the same handle comes
        // back, so its content is left at zero. This fixture frees it.
        m_printer.hDevMode = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
        g_printer = &m_printer;
    }
    void TearDown() override
    {
        // The engine's own calls are put back before the printer is let go, and the base class
        // destroys the engine after that.
        CBuiltinEngine::s_print = m_oldCalls;
        CBuiltinEngine::s_printSetup = m_oldSetup;
        g_printer = nullptr;
        if (m_printer.hDevMode)
            ::GlobalFree(m_printer.hDevMode);
        ScriptedPageTest::TearDown();
    }
    HRESULT PageCommand(DWORD id) { return m_engine.GetDocument()->Exec(nullptr, id, 0, nullptr, nullptr); }
    // Runs the page setup command with a dialog that answers these margins and OK. The values are
    // thousandths of an inch.
    HRESULT SetMargins(RECT rc)
    {
        m_printer.rcSetupAnswer = rc;
        m_printer.bSetupOk = TRUE;
        return PageCommand(IDM_PAGE_PAGESETUP);
    }
    // Pixels of a sheet outside a rectangle that were painted, and the painted share inside it.
    static size_t PaintedOutside(const std::vector<DWORD>& sheet, const RECT& rc)
    {
        size_t n = 0;
        for (int y = 0; y < FakePrinter::kResY; ++y)
            for (int x = 0; x < FakePrinter::kResX; ++x)
                if ((x < rc.left || x >= rc.right || y < rc.top || y >= rc.bottom) &&
                    (sheet[(size_t)y * FakePrinter::kResX + x] & 0xFFFFFF) != FakePrinter::kUnpainted)
                    ++n;
        return n;
    }
    static DWORD At(const std::vector<DWORD>& sheet, int x, int y)
    {
        return sheet[(size_t)y * FakePrinter::kResX + x] & 0xFFFFFF;
    }
    static size_t DarkInside(const std::vector<DWORD>& sheet, const RECT& rc)
    {
        size_t n = 0;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x) {
                DWORD p = At(sheet, x, y);
                // Dark in red and green is enough, so blue link text counts as text as well.
                if (p != FakePrinter::kUnpainted && ((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100)
                    ++n;
            }
        return n;
    }

    FakePrinter m_printer;
    CBuiltinEngine::PrintCalls m_oldCalls = {};
    CBuiltinEngine::PrintSetup m_oldSetup;
};

TEST_F(PrintTest, PageSetupShowsTheValuesInForceAndKeepsThemOnlyOnOk)
{
    ASSERT_TRUE(LoadMarkup("<body><p>Short page</p>"));
    ASSERT_EQ(S_OK, SetMargins(RECT{1000, 500, 1250, 2000}));
    EXPECT_TRUE(m_printer.setupAsked.Flags & PSD_MARGINS);
    EXPECT_TRUE(m_printer.setupAsked.Flags & PSD_INTHOUSANDTHSOFINCHES);
    RECT rcStart = {750, 750, 750, 750};
    EXPECT_TRUE(::EqualRect(&m_printer.setupAsked.rtMargin, &rcStart)) << "three quarters of an inch all round to begin with";
    EXPECT_EQ(::GetAncestor(m_engine.GetWindow(), GA_ROOT), m_printer.setupAsked.hwndOwner);

    // Cancelled: the dialog showed what is in force, and that stays.
    m_printer.rcSetupAnswer = RECT{1, 2, 3, 4};
    m_printer.bSetupOk = FALSE;
    EXPECT_EQ(OLECMDERR_E_CANCELED, PageCommand(IDM_PAGE_PAGESETUP));
    RECT expect = {1000, 500, 1250, 2000};
    EXPECT_TRUE(::EqualRect(&m_printer.setupAsked.rtMargin, &expect));
    EXPECT_EQ(m_printer.hDevMode, m_printer.setupAsked.hDevMode) << "the printer the first one chose";
    // Opening page setup once more shows what was in force before it: the margins accepted first,
    // not those of the cancelled dialog.
    ASSERT_EQ(S_OK, SetMargins(RECT{0, 0, 0, 0}));
    EXPECT_TRUE(::EqualRect(&m_printer.setupAsked.rtMargin, &expect));

    // Print offers the printer and paper page setup chose.
    ASSERT_EQ(S_OK, PageCommand(IDM_PAGE_PRINT));
    // The print dialog starts from the printer of the page setup, and it is asked to return a
    // device context to draw on.
    EXPECT_EQ(m_printer.hDevMode, m_printer.printAsked.hDevMode);
    EXPECT_TRUE(m_printer.printAsked.Flags & PD_RETURNDC);
}

TEST_F(PrintTest, PrintingDrawsSheetsWithinTheMarginsOfPageSetup)
{
    std::string html = "<html><head><title>Long page</title></head><body>";
    for (int i = 0; i < 120; ++i)
        html += "<p>Paragraph number " + std::to_string(i) + " with some words to print</p>";
    ASSERT_TRUE(LoadMarkup(html + "</body></html>"));
    // Margins from the paper's edge; the device starts a quarter inch in.
    const struct {
        RECT margins;
        RECT area;  // on the device
    } cases[] = {
        {{1000, 1000, 1000, 1000}, {75, 75, 725, 975}},
        {{500, 2000, 1500, 250}, {25, 175, 675, 1050}},
        {{0, 0, 0, 0}, {0, 0, FakePrinter::kResX, FakePrinter::kResY}},  // no more than the printable area
    };
    std::vector<size_t> counts;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area.left);
        ASSERT_EQ(S_OK, SetMargins(c.margins));
        m_printer.calls.clear();
        m_printer.sheets.clear();
        ASSERT_EQ(S_OK, PageCommand(IDM_PAGE_PRINT));
        size_t n = m_printer.sheets.size();
        ASSERT_GE(n, 3u) << "a long page takes several sheets";
        // Built from the number of sheets that came out. Each sheet must have its own start and
        // end in turn, and the document is closed once, after the last one.
        std::vector<std::string> expect = {"PrintDlg", "StartDoc Long page"};
        for (size_t i = 0; i < n; ++i) {
            expect.push_back("StartPage");
            expect.push_back("EndPage");
        }
        expect.push_back("EndDoc");
        EXPECT_EQ(expect, m_printer.calls);
        for (size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            const std::vector<DWORD>& sheet = m_printer.sheets[i];
            EXPECT_EQ(0u, PaintedOutside(sheet, c.area)) << "nothing in the margins";
            // The two upper corners of the area have to be painted in the page's white; together
            // with the check before them this fixes the area's left, top and right edges.
            EXPECT_EQ(0xFFFFFFu, At(sheet, c.area.left, c.area.top)) << "the page's white from the area's corner";
            EXPECT_EQ(0xFFFFFFu, At(sheet, c.area.right - 1, c.area.top));
            EXPECT_GT(DarkInside(sheet, c.area), 200u) << "text on every sheet";
        }
        counts.push_back(n);
    }
    // The third case has the whole printable area, the first only the part inside one-inch
    // margins, so the same text needs fewer sheets there.
    EXPECT_LT(counts[2], counts[0]) << "the larger area takes fewer sheets";
}

TEST_F(PrintTest, SheetsCountByTheAreasHeight)
{
    // One box with no picture: 8 px of the body's margin above and below it;
    // the area of 9 inches holds 864 page pixels at 96 to the inch.
    ASSERT_TRUE(LoadMarkup("<body>"));
    ASSERT_EQ(S_OK, SetMargins(RECT{1000, 1000, 1000, 1000}));
    // The box and the 16 pixels of margin are divided into sheets of 864. 800 + 16 still fits one;
    // 1700 + 16 = 1716 fits two, which hold 1728; 1800 + 16 does not and needs a third; 4000 + 16
    // takes five.
    const struct {
        int height;
        size_t sheets;
    } cases[] = {{500, 1}, {800, 1}, {1000, 2}, {1700, 2}, {1800, 3}, {4000, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        ASSERT_TRUE(LoadMarkup("<body><img width=100 height=" + std::to_string(c.height) + " alt=\"\"></body>"));
        m_printer.sheets.clear();
        ASSERT_EQ(S_OK, PageCommand(IDM_PAGE_PRINT));
        EXPECT_EQ(c.sheets, m_printer.sheets.size());
    }
}

TEST_F(PrintTest, ACancelledPrintDialogPrintsNothingAndPreviewAndPropertiesAreNotOffered)
{
    ASSERT_TRUE(LoadMarkup("<body><p>Page</p>"));
    m_printer.bPrintOk = FALSE;
    EXPECT_EQ(OLECMDERR_E_CANCELED, PageCommand(IDM_PAGE_PRINT));
    // The dialog is the only call: a cancelled print must not open a document, not even one to be
    // aborted.
    EXPECT_EQ(std::vector<std::string>{"PrintDlg"}, m_printer.calls);
    for (DWORD id : {(DWORD)IDM_PAGE_PRINTPREVIEW, (DWORD)IDM_PAGE_PROPERTIES}) {
        EXPECT_EQ(OLECMDERR_E_NOTSUPPORTED, PageCommand(id)) << id;
    }
    EXPECT_EQ(std::vector<std::string>{"PrintDlg"}, m_printer.calls);
    EXPECT_EQ(0, m_printer.nSetups);
    // Margins that leave no room: nothing starts.
    m_printer.bPrintOk = TRUE;
    // Five inches on each side are more than the 8.5 inches of the paper. The dialog is still
    // shown, since the paper is known only after it, but no document is started.
    ASSERT_EQ(S_OK, SetMargins(RECT{5000, 1000, 5000, 1000}));
    m_printer.calls.clear();
    EXPECT_EQ(E_INVALIDARG, PageCommand(IDM_PAGE_PRINT));
    EXPECT_EQ(std::vector<std::string>{"PrintDlg"}, m_printer.calls);
}

}  // namespace
