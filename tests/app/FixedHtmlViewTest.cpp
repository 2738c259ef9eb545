// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "app/HtmlViewTestHost.h"
#include "app/PellbrookApp.h"
#include "engine/BuiltinEngine.h"
#include "res/resource.h"
#include "support/CStringText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// Adjacent literals are joined at compile time, so KORVALO_TEST_DATA must be defined as a string
// literal. The folder is what the test server is started on.
const char kPages[] = KORVALO_TEST_DATA "/app/htmlview";


// ---- a fake engine for the own history -------------------------------------------------

class CFakeWindow : public IPageWindow {
public:
    // Set by the test before each step, in place of the length a real page's window would report.
    long nHistoryLength = 0;
    HRESULT ExecScript(LPCTSTR, LPCTSTR) override { return E_NOTIMPL; }
    HRESULT ScrollBy(long, long) override { return E_NOTIMPL; }
    long GetHistoryLength() override { return nHistoryLength; }
};

class CFakeDocument : public IPageDocument {
public:
    // Shared with the view through GetParentWindow, so a test can change the length between two
    // navigations without making a new document.
    std::shared_ptr<CFakeWindow> pWindow = std::make_shared<CFakeWindow>();
    CString GetTitle() override { return CString(); }
    CString GetURL() override { return CString(); }
    CString GetCharset() override { return CString(); }
    HRESULT SetCharset(LPCTSTR) override { return E_NOTIMPL; }
    CString GetProtocol() override { return CString(); }
    PagePtr<IPageElement> GetBody() override { return nullptr; }
    PagePtr<IPageElement> GetActiveElement() override { return nullptr; }
    PagePtr<IPageElement> ElementFromPoint(long, long) override { return nullptr; }
    PagePtr<IPageElementCollection> GetLinks() override { return nullptr; }
    PagePtr<IPageElementCollection> GetImages() override { return nullptr; }
    PagePtr<IPageElementCollection> GetAll() override { return nullptr; }
    PagePtr<IPageSelection> GetSelection() override { return nullptr; }
    PagePtr<IPageWindow> GetParentWindow() override { return pWindow; }
    HRESULT Save(LPCTSTR) override { return E_NOTIMPL; }
    HRESULT Exec(const GUID*, DWORD, DWORD, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT OnAmbientPropertyChange(long) override { return E_NOTIMPL; }
};

class CFakeTravelLog : public IPageTravelLog {
public:
    // Holds no entries: the test that uses this class checks only that the view finds the log and
    // keeps the pointer.
    long GetCount(DWORD) override { return 0; }
    BOOL GetEntry(DWORD, long, CString*, CString*) override { return FALSE; }
    HRESULT TravelTo(long) override { return E_NOTIMPL; }
};

// A browser that only answers the history's questions: its document's
// history length, its travel log, and back and forward that succeed a
// given number of times.
class CFakeBrowser : public IPageBrowser {
public:
    std::shared_ptr<CFakeDocument> pDocument = std::make_shared<CFakeDocument>();
    // Null unless a test sets it, and that is what makes the view fall back on its own lists.
    PagePtr<IPageTravelLog> pTravelLog;
    int nBackCalls = 0;
    int nForwardCalls = 0;
    // The allowance counts for each direction separately. The default is far above the steps any
    // case asks for, so moves fail only where a test lowers it.
    int nMovesAllowed = 1000;

    BOOL Create(HWND, UINT, const RECT&, IPageEvents*, IPageHost*) override { return FALSE; }
    void Destroy() override {}
    HWND GetWindow() const override { return nullptr; }
    void MoveWindow(const RECT&) override {}
    void Focus() override {}
    BOOL TranslateAccelerator(MSG*) override { return FALSE; }
    HRESULT Navigate2(LPCTSTR, DWORD, LPCTSTR, const BYTE*, DWORD, LPCTSTR) override { return E_NOTIMPL; }
    HRESULT GoHome() override { return E_NOTIMPL; }
    // The call is counted before it is compared, so failed calls count too: with one move allowed,
    // the first call gives 1 <= 1 and succeeds, the second gives 2 <= 1 and fails.
    HRESULT GoBack() override { return ++nBackCalls <= nMovesAllowed ? S_OK : E_FAIL; }
    HRESULT GoForward() override { return ++nForwardCalls <= nMovesAllowed ? S_OK : E_FAIL; }
    HRESULT Stop() override { return S_OK; }
    HRESULT Refresh2(int) override { return S_OK; }
    CString GetLocationURL() override { return CString(); }
    CString GetLocationName() override { return CString(); }
    BOOL GetBusy() override { return FALSE; }
    PagePtr<IPageDocument> GetDocument() override { return pDocument; }
    IPageBrowser* GetApplication() override { return this; }
    long GetWidth() override { return 0; }
    long GetHeight() override { return 0; }
    HRESULT SetWidth(long) override { return E_NOTIMPL; }
    HRESULT SetHeight(long) override { return E_NOTIMPL; }
    HRESULT ExecWB(OLECMDID, OLECMDEXECOPT, VARIANT*, VARIANT*) override { return E_NOTIMPL; }
    PagePtr<IPageTravelLog> GetTravelLog() override { return pTravelLog; }
};

// ---- the own history, without a window -------------------------------------------------

class FixedHtmlViewHistoryTest : public ::testing::Test {
protected:
    // The view only borrows the browser, which is a member of this fixture. TearDown takes the
    // pointer back before the view is destroyed, so its destructor never sees the fake.
    void SetUp() override { m_view.m_pBrowserApp = &m_browser; }
    void TearDown() override { m_view.m_pBrowserApp = nullptr; }

    CFakeBrowser m_browser;
    CFixedHtmlView m_view;
};

// One navigation as the engine reports it: the history length the page's
// window gives, Back and Forward as CommandStateChange left them, the steps
// asked for before it (GoBack n > 0, GoForward -n < 0), the address arrived
// at; then the position and result expected.
struct HistoryStep {
    long nLength;
    BOOL bBack;
    BOOL bForward;
    int nGo;
    const char* url;
    int nPos;
    BOOL bChanged;
};

struct HistoryCase {
    const char* what;
    std::vector<const char*> entries;  // the lists before the first step (titles as URLs)
    // A position equal to the number of entries means that the page shown is not in the lists yet;
    // prevUrl then holds its address. With a, b, c listed and position 3, the page shown is d.
    int nPos;                          // and the position
    const char* prevUrl;
    std::vector<HistoryStep> steps;
    std::vector<std::string> entriesAfter;  // empty: not checked
};

TEST_F(FixedHtmlViewHistoryTest, PositionFollowsTheNavigationsTheEngineReports)
{
    // The lists take a page when it is left, so after loading a, b and c they hold only a and b,
    // with the position at 2. Pending steps move the position first: from 3, back two gives 1,
    // where the address matches. The cases with seven entries fix the order of the search around
    // that position: the position itself, one before, two before, one after, two after. Where Back
    // or Forward rules out an end of the lists, the position is kept off that end even if the
    // address there matches.
    const HistoryCase cases[] = {
        {"new pages grow the lists with the page left",
         {},
         -1,
         "",
         {{0, FALSE, FALSE, 0, "http://a/", 0, FALSE},
          {1, TRUE, FALSE, 0, "http://b/", 1, TRUE},
          {2, TRUE, FALSE, 0, "http://c/", 2, TRUE}},
         {"http://a/", "http://b/"}},
        {"a new page after going back cuts the forward entries",
         {"http://a/", "http://b/", "http://c/", "http://d/", "http://e/"},
         2,
         "http://x/",
         {{3, TRUE, FALSE, 0, "http://f/", 3, TRUE}},
         {"http://a/", "http://b/", "http://x/"}},
        {"back two lands on the entry two back",
         {"http://a/", "http://b/", "http://c/"},
         3,
         "http://d/",
         {{3, TRUE, TRUE, 2, "http://b/", 1, FALSE}},
         {}},
        {"back to the first page",
         {"http://a/", "http://b/"},
         2,
         "http://c/",
         {{2, FALSE, TRUE, 2, "http://a/", 0, FALSE}},
         {}},
        {"forward one to the last page",
         {"http://a/", "http://b/", "http://c/"},
         1,
         "http://b/",
         {{3, TRUE, FALSE, -1, "http://c/", 2, FALSE}},
         {}},
        {"the entry at the position matches",
         {"u0", "u1", "X", "X", "X", "u5", "u6"},
         3,
         "",
         {{7, TRUE, TRUE, 0, "X", 3, FALSE}},
         {}},
        {"one before is looked at first",
         {"u0", "X", "X", "u3", "X", "u5", "u6"},
         3,
         "",
         {{7, TRUE, TRUE, 0, "X", 2, FALSE}},
         {}},
        {"two before comes before one after",
         {"u0", "X", "u2", "u3", "X", "u5", "u6"},
         3,
         "",
         {{7, TRUE, TRUE, 0, "X", 1, FALSE}},
         {}},
        {"one after comes before two after",
         {"u0", "u1", "u2", "u3", "X", "X", "u6"},
         3,
         "",
         {{7, TRUE, TRUE, 0, "X", 4, FALSE}},
         {}},
        {"two after is the last looked at",
         {"X", "u1", "u2", "u3", "u4", "X", "u6"},
         3,
         "",
         {{7, TRUE, TRUE, 0, "X", 5, FALSE}},
         {}},
        {"no match keeps the position, near the end as well",
         {"X", "u1", "u2", "u3", "u4", "u5", "u6"},
         5,
         "",
         {{7, TRUE, TRUE, 0, "Y", 5, FALSE}},
         {}},
        {"addresses compare without case",
         {"u0", "u1", "HTTP://Host/Page", "u3", "u4"},
         3,
         "",
         {{5, TRUE, TRUE, 0, "http://host/page", 2, FALSE}},
         {}},
        {"with forward possible the last entry is not the position",
         {"u0", "u1", "u2", "X"},
         3,
         "",
         {{4, TRUE, TRUE, 0, "X", 2, FALSE}},
         {}},
        {"with back possible the first entry is not the position",
         {"X", "u1", "u2", "u3"},
         1,
         "",
         {{4, TRUE, TRUE, 1, "X", 1, FALSE}},
         {}},
        {"back not possible: the first entry whatever the address",
         {"u0", "u1", "u2", "X"},
         3,
         "",
         {{4, FALSE, TRUE, 0, "X", 0, FALSE}},
         {}},
        {"the blank page before the first load is passed over",
         {},
         -1,
         "",
         {{5, TRUE, TRUE, 0, "about:blank", -1, FALSE}, {1, FALSE, FALSE, 0, "http://a/", 0, TRUE}},
         {"about:blank"}},
        {"an unreadable length changes nothing and drops the pending steps",
         {"http://a/", "http://b/", "http://c/"},
         3,
         "http://d/",
         {{-1, TRUE, TRUE, 2, "http://b/", 3, FALSE}},
         {}},
    };
    for (const HistoryCase& c : cases) {
        SCOPED_TRACE(c.what);
        CFixedHtmlView& v = m_view;
        // One view serves all the cases, so each field the tracking depends on is set again here;
        // anything left over from the case before would shift the positions expected.
        v.m_bTravelLogChecked = FALSE;
        v.m_arrHistoryUrls.RemoveAll();
        v.m_arrHistoryTitles.RemoveAll();
        for (const char* entry : c.entries) {
            v.m_arrHistoryUrls.Add(entry);
            v.m_arrHistoryTitles.Add(entry);
        }
        // Starts in step with the lists, as if the entries had been collected by earlier
        // navigations.
        v.m_nHistoryLength = (int)c.entries.size();
        v.m_nHistoryPos = c.nPos;
        v.m_strPrevUrl = c.prevUrl;
        v.m_strCurrentTitle.Empty();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const HistoryStep& s = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i) + " to " + s.url);
            m_browser.pDocument->pWindow->nHistoryLength = s.nLength;
            v.m_bCanGoBack = s.bBack;
            v.m_bCanGoForward = s.bForward;
            // The fake browser lets these moves succeed, so what matters is the number of steps
            // they leave pending for TrackHistory.
            if (s.nGo > 0)
                v.GoBack(s.nGo);
            else if (s.nGo < 0)
                v.GoForward(-s.nGo);
            // As NavigateComplete2 does without a travel log.
            BOOL bChanged = v.TrackHistory(s.url);
            // The next step records this address as the page left. The blank page case depends on
            // it: its second step puts about:blank into the lists.
            v.m_strPrevUrl = s.url;
            EXPECT_EQ(s.bChanged, bChanged);
            EXPECT_EQ(s.nPos, v.m_nHistoryPos);
            // Pending steps belong to one navigation. They must be used up even when the length
            // was unreadable, or they would move the position at the next page.
            EXPECT_EQ(0, v.m_nPendingSteps);
        }
        if (!c.entriesAfter.empty()) {
            std::vector<std::string> urls;
            for (INT_PTR i = 0; i < v.m_arrHistoryUrls.GetSize(); ++i)
                urls.push_back(Text(v.m_arrHistoryUrls[i]));
            EXPECT_EQ(c.entriesAfter, urls);
            // Titles and addresses are parallel arrays, so a cut or an addition has to reach both.
            EXPECT_EQ(v.m_arrHistoryUrls.GetSize(), v.m_arrHistoryTitles.GetSize());
        }
    }
}

TEST_F(FixedHtmlViewHistoryTest, AnEngineWithATravelLogKeepsNoOwnLists)
{
    m_browser.pTravelLog = std::make_shared<CFakeTravelLog>();
    // A length and a Back state that the own tracking would have to deal with, so that the empty
    // lists below are owed to the travel log alone.
    m_browser.pDocument->pWindow->nHistoryLength = 3;
    m_view.m_bCanGoBack = TRUE;
    m_view.NavigateComplete2(&m_browser, "http://a/");
    EXPECT_TRUE(m_view.m_bTravelLogChecked);
    EXPECT_EQ(m_browser.pTravelLog, m_view.m_pTravelLog);
    // The second navigation is the one that tells: the log is known by now, so the previous
    // address stays at the first page while the event address moves on.
    m_view.NavigateComplete2(&m_browser, "http://b/");
    EXPECT_EQ(-1, m_view.m_nHistoryPos);
    EXPECT_EQ(0, m_view.m_arrHistoryUrls.GetSize());
    EXPECT_STREQ("http://a/", m_view.m_strPrevUrl) << "kept only while the travel log is unknown";
    EXPECT_STREQ("http://b/", m_view.m_strEventUrl);
}

TEST_F(FixedHtmlViewHistoryTest, BackAndForwardStopAtTheFirstFailureAndRecordTheSteps)
{
    // With one move allowed, GoBack(3) makes two calls and gives up. The pending count is still 3,
    // the number asked for and not the number that worked. GoForward has its own counter, so it
    // also gets one success, and its -2 replaces the 3 instead of being added to it.
    m_browser.nMovesAllowed = 1;
    m_view.GoBack(3);
    EXPECT_EQ(2, m_browser.nBackCalls) << "one that worked, one that failed";
    EXPECT_EQ(3, m_view.m_nPendingSteps);
    m_view.GoForward(2);
    EXPECT_EQ(2, m_browser.nForwardCalls);
    EXPECT_EQ(-2, m_view.m_nPendingSteps);
}

// ---- views on the built-in engine ------------------------------------------------------

class FixedHtmlViewTest : public ::testing::Test {
protected:
    // The engine variable is set before the host starts, so that the pages the tests open use the
    // built-in engine. The server runs for the whole suite; /submit gets a prepared answer because
    // the form tests post to it.
    static void SetUpTestSuite()
    {
        ::SetEnvironmentVariableA("KORVALO_PAGE_ENGINE", "builtin");
        s_pServer = new CTestHttpServer(kPages);
        ASSERT_TRUE(s_pServer->Start());
        CTestHttpResponse sent;
        sent.body = "<html><head><title>Sent</title></head><body>Sent</body></html>";
        s_pServer->SetResponse("/submit", sent);
        ASSERT_TRUE(HtmlViewTestHost::Start());
    }
    // The host goes first, so that no page is left to ask a server that has been deleted.
    static void TearDownTestSuite()
    {
        HtmlViewTestHost::Stop();
        delete s_pServer;
        s_pServer = nullptr;
        ::SetEnvironmentVariableA("KORVALO_PAGE_ENGINE", nullptr);
    }

    // The main frame outlives the single test, so the switches that tests change are put back
    // here. A mouse command or a swallowed button release left over from one test would otherwise
    // change the next.
    void SetUp() override
    {
        CMainFrame* pMain = g_pMainFrame;
        ASSERT_TRUE(pMain != nullptr);
        pMain->m_bConfirmUnsafePage = TRUE;
        pMain->m_bUseTargetFrameName = TRUE;
        pMain->m_bSwallowRButtonUp = FALSE;
        pMain->m_nRightLeft = pMain->m_nLeftRight = pMain->m_nMButtonDown = pMain->m_nLDbClick = 0;
        s_pServer->ClearRequests();
        CTestHtmlView::s_newWindow = nullptr;
    }

    void TearDown() override
    {
        // The callbacks capture locals of the finished test by reference. They are dropped before
        // any message runs below, since a new window asked for now would reach variables that no
        // longer exist.
        CTestHtmlView::s_newWindow = nullptr;
        // Every page of the test goes; the main frame stays for the next.
        CMDIFrameWnd* pMain = HtmlViewTestHost::MainFrame();
        // DestroyWindow returns after the child is gone, so each round finds another page until
        // MDIGetActive gives null.
        while (CMDIChildWnd* pChild = pMain->MDIGetActive())
            pChild->DestroyWindow();
        // A condition that is never true makes this a plain wait of 20 ms, in which messages
        // posted during the closing are handled before the next test starts.
        PumpUntil([] { return false; }, 20);
    }

    static std::string Url(const std::string& path) { return s_pServer->Url(path); }
    // A query unique in the run keeps the URL cache out of the way.
    static std::string Fresh(const std::string& path)
    {
        static int n = 0;
        // The number is joined with whichever separator the path still needs: "/page.html" becomes
        // "/page.html?n=1", and a path that already has a query gets "&n=2".
        return Url(path + (path.find('?') == std::string::npos ? "?n=" : "&n=") + std::to_string(++n));
    }

    // Loads a page and waits for its last event. The document count alone is not enough, because
    // "Progress 0/0" comes after the top document completes and would land in a log the test has
    // just cleared. The count is compared with its earlier value, so a view can be loaded
    // repeatedly; false means that the wait ran out.
    static bool Load(CTestHtmlView* pView, const std::string& url)
    {
        int before = pView->m_nTopCompletes;
        pView->Navigate2(url.c_str());
        return PumpUntil([&] {
            return pView->m_nTopCompletes > before && !pView->m_log.empty() && pView->m_log.back() == "Progress 0/0";
        });
    }

    static bool IsOpen(HWND hWnd) { return ::IsWindow(hWnd) != FALSE; }

    static CTestHttpServer* s_pServer;
};

CTestHttpServer* FixedHtmlViewTest::s_pServer = nullptr;

TEST_F(FixedHtmlViewTest, ViewHostsTheEngineWindowOverItsWholeClientArea)
{
    CTestHtmlView* pView = HtmlViewTestHost::OpenPage();
    ASSERT_TRUE(pView != nullptr);
    HWND hBrowser = pView->m_wndBrowser.m_hWnd;
    ASSERT_TRUE(IsOpen(hBrowser));
    EXPECT_EQ(hBrowser, ::GetDlgItem(pView->m_hWnd, 100));
    // FromHandlePermanent looks only at the permanent handle map and creates no wrapper, so a
    // match proves that m_wndBrowser itself is bound to the window.
    EXPECT_EQ(&pView->m_wndBrowser, CWnd::FromHandlePermanent(hBrowser)) << "attached, not a temporary wrapper";
    EXPECT_EQ(pView->m_pBrowserApp, pView->GetApplication());
    // Windows sends double-click messages only to windows whose class has this style.
    EXPECT_TRUE(::GetClassLongPtrA(pView->m_hWnd, GCL_STYLE) & CS_DBLCLKS);

    // Grown by 2 on every side, after every size change of the view.
    for (SIZE size : {SIZE{300, 200}, SIZE{420, 260}}) {
        pView->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOMOVE);
        CRect rcView, rcBrowser;
        pView->GetClientRect(&rcView);
        ::GetWindowRect(hBrowser, &rcBrowser);
        // GetWindowRect gives screen coordinates. In the view's own coordinates a client area of
        // 300 by 200 must give (-2, -2, 302, 202), so the engine window's outer edge lies outside
        // the visible part.
        pView->ScreenToClient(&rcBrowser);
        EXPECT_EQ(CRect(-2, -2, rcView.right + 2, rcView.bottom + 2), rcBrowser);
    }
}

TEST_F(FixedHtmlViewTest, EngineStartsOnTheGivenRectangleOrTheMaximizedPagesOne)
{
    CTestHtmlView* pPage = HtmlViewTestHost::OpenPage();
    ASSERT_TRUE(pPage != nullptr);
    CRect rcClient;
    ::GetClientRect(HtmlViewTestHost::MainFrame()->m_hWndMDIClient, &rcClient);
    // With g_nPageMax 0 the engine takes the rectangle passed to Create, grown by 2: 120 by 80
    // becomes (-2, -2, 122, 82). With 1 it takes the client area of the MDI client instead, grown
    // in the same way.
    struct Case {
        int nPageMax;
        CRect expected;
    } cases[] = {
        {0, CRect(-2, -2, 122, 82)},
        {1, CRect(-2, -2, rcClient.right + 2, rcClient.bottom + 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nPageMax);
        g_nPageMax = c.nPageMax;
        // A second view beside the page's, which no frame layout moves.
        CTestHtmlView* pView = new CTestHtmlView;
        // The framework's layout gives the remaining space of a frame to the pane
        // AFX_IDW_PANE_FIRST. The next id keeps this view out of that, so the rectangle measured
        // is the one used at creation.
        BOOL bCreated = pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 120, 80),
                                      pPage->GetParentFrame(), AFX_IDW_PANE_FIRST + 1);
        // Put back before the assertion, because a failed ASSERT leaves the function and the
        // global would then affect the tests after this one.
        g_nPageMax = 0;
        ASSERT_TRUE(bCreated);
        CRect rcBrowser;
        ::GetWindowRect(pView->m_wndBrowser.m_hWnd, &rcBrowser);
        pView->ScreenToClient(&rcBrowser);
        EXPECT_EQ(c.expected, rcBrowser);
        pView->DestroyWindow();  // the view deletes itself
    }
}

TEST_F(FixedHtmlViewTest, EventsReachTheVirtualsInTheEnginesOrder)
{
    CTestHtmlView* pView = HtmlViewTestHost::OpenPage();
    ASSERT_TRUE(pView != nullptr);

    // A plain load.
    std::string url = Fresh("/page.html");
    ASSERT_TRUE(Load(pView, url));
    // The whole log is compared, so an extra, missing or displaced event fails the test. The title
    // and the last status arrive before the document completes, and the final progress arrives
    // after it.
    std::vector<std::string> expected = {
        "Before " + url, "Progress", "Forward off", "Back off", "Complete " + url, "Title Page",
        "Progress", "Status Done", "Document " + url + " top", "Progress 0/0",
    };
    EXPECT_EQ(expected, pView->m_log);
    EXPECT_FALSE(pView->m_bLastPostData);
    EXPECT_EQ(url, Text(pView->m_strEventUrl));
    CString location;
    pView->GetLocationURL(location);
    EXPECT_EQ(url, Text(location));

    // A frame set: the frames' documents complete first, with m_pTopDispatch
    // still set; it is NULL only for the top document's.
    pView->m_log.clear();
    std::string frames = Fresh("/frames.html");
    ASSERT_TRUE(Load(pView, frames));
    std::vector<std::string> documents;
    for (const std::string& line : pView->m_log)
        if (line.compare(0, 9, "Document ") == 0)
            documents.push_back(line);
    // Two frames and the frame set itself. The top document must be the last to complete, which is
    // checked before the sort below leaves it in place.
    ASSERT_EQ(3u, documents.size());
    EXPECT_EQ("Document " + frames + " top", documents.back());
    std::sort(documents.begin(), documents.end() - 1);  // the frames arrive in either order
    EXPECT_EQ("Document " + Url("/page.html?left") + " frame", documents[0]);
    EXPECT_EQ("Document " + Url("/page.html?right") + " frame", documents[1]);
    // Gives the position of a line in the log, so that two events can be compared by order.
    auto at = [&](const std::string& line) {
        return std::find(pView->m_log.begin(), pView->m_log.end(), line) - pView->m_log.begin();
    };
    EXPECT_LT(at("Complete " + frames), at("Complete " + Url("/page.html?left")));
    EXPECT_EQ(nullptr, pView->m_pTopDispatch);

    // A cancelled navigation: nothing after BeforeNavigate2, the page stays.
    pView->m_log.clear();
    std::string refused = Fresh("/page.html");
    // Refuses this one address only. The view still logs "Before" for it, which shows that the
    // question was asked.
    pView->m_cancel = [&](const std::string& u) { return u == refused; };
    pView->Navigate2(refused.c_str());
    // There is no event to wait for when nothing is to happen, so the full 300 ms pass before the
    // log is checked.
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(std::vector<std::string>{"Before " + refused}, pView->m_log);
    pView->GetLocationURL(location);
    EXPECT_EQ(frames, Text(location));
    EXPECT_FALSE(pView->m_bClosing);
}

TEST_F(FixedHtmlViewTest, NamedTargetReuseHandsTheWholePostToThePageCarryingTheName)
{
    std::vector<CTestHtmlView*> opened;
    // Called when a view needs a new window. The engine of the page opened here is handed back to
    // carry the navigation; if no page could be opened, ppDisp is left as it was. The order of
    // opened matters below: the first is the page that keeps the name, the second the one that
    // gives way.
    CTestHtmlView::s_newWindow = [&](CTestHtmlView*, IPageBrowser** ppDisp, BOOL*) {
        CTestHtmlView* pNew = HtmlViewTestHost::OpenPage();
        if (pNew) {
            opened.push_back(pNew);
            *ppDisp = pNew->GetApplication();
        }
    };
    CTestHtmlView* pOpener = HtmlViewTestHost::OpenPage();
    ASSERT_TRUE(pOpener != nullptr);

    // The first page for the name records it.
    std::string first = Fresh("/page.html");
    pOpener->Navigate2(first.c_str(), 0, "win1");
    // The callback opens the page and the load follows through messages, so both conditions are
    // waited for. The size is tested first, since opened[0] must exist before its count is read.
    ASSERT_TRUE(PumpUntil([&] { return opened.size() == 1 && opened[0]->m_nTopCompletes > 0; }));
    CTestHtmlView* pNamed = opened[0];
    EXPECT_EQ("win1", Text(pNamed->m_strTargetFrame));
    // The window handle is kept because IsWindow can be asked about it even after the page object
    // has been deleted.
    HWND hNamedFrame = pNamed->GetParentFrame()->m_hWnd;

    // The form posts to the name: the new page gives way.
    ASSERT_TRUE(Load(pOpener, Fresh("/named.html")));
    PagePtr<IPageElementCollection> pAll = pOpener->GetHtmlDocument()->GetAll();
    PagePtr<IPageForm> pForm;
    // Looks for the first control that belongs to a form and takes the form from it. The loop also
    // ends on a null collection or when no control is found, and the assertion after it catches
    // both.
    for (long i = 0; pAll && i < pAll->GetLength() && !pForm; ++i) {
        PagePtr<IPageFormElement> pControl = pAll->Item(i)->GetFormElement();
        if (pControl)
            pForm = pControl->GetForm();
    }
    ASSERT_TRUE(pForm != nullptr);
    // Forgets the requests of the two page loads, so that the single request expected later can
    // only be the post.
    s_pServer->ClearRequests();
    int before = CTestHtmlView::s_nDestroyed;
    int namedCompletes = pNamed->m_nTopCompletes;
    ASSERT_EQ(S_OK, pForm->Submit());
    // The second page is there as soon as Submit returns, with no messages pumped in between. It
    // is only marked as closing at this point, so its members can still be read.
    ASSERT_EQ(2u, opened.size());
    CTestHtmlView* pGivingWay = opened[1];
    EXPECT_TRUE(pGivingWay->m_bClosing);
    // Taken while the page still exists; after the wait below, pGivingWay points to a deleted view
    // and must not be used.
    HWND hGivingWayFrame = pGivingWay->GetParentFrame()->m_hWnd;
    // Both ends are waited for, since the answer reaching the named page and the other page's
    // closing are separate events with no order promised here.
    ASSERT_TRUE(PumpUntil([&] { return pNamed->m_nTopCompletes > namedCompletes && !IsOpen(hGivingWayFrame); }));

    EXPECT_EQ(before + 1, CTestHtmlView::s_nDestroyed) << "the page that gave way is gone";
    EXPECT_TRUE(IsOpen(hNamedFrame));
    std::vector<CTestHttpRequest> requests = s_pServer->Requests();
    // One request shows that the post was handed over before the new page sent anything of its
    // own.
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("POST", requests[0].method);
    EXPECT_EQ("/submit", requests[0].path);
    EXPECT_EQ("q=hello+world", requests[0].body);
    // Position 0 means that the header starts with this type, so a charset after it would be
    // accepted.
    EXPECT_EQ(0u, requests[0].headers["content-type"].find("application/x-www-form-urlencoded"));
    CString location;
    pNamed->GetLocationURL(location);
    EXPECT_EQ(Url("/submit"), Text(location));
    EXPECT_TRUE(pNamed->m_bLastPostData);
    EXPECT_EQ("win1", Text(pNamed->m_strTargetFrame)) << "the page keeps its name";

    // A later navigation of a loaded page to the name only records it.
    pOpener->m_log.clear();
    std::string again = Fresh("/page.html");
    CTestHtmlView* pThird = nullptr;
    CTestHtmlView::s_newWindow = [&](CTestHtmlView*, IPageBrowser** ppDisp, BOOL*) {
        pThird = HtmlViewTestHost::OpenPage();
        if (pThird) {
            // A filled address is what sets this page apart from the one that gave way: a page
            // with content is not closed in favour of another, even though pNamed still carries
            // the name.
            pThird->m_strUrl = "http://loaded.example/";  // as if it had loaded a page already
            *ppDisp = pThird->GetApplication();
        }
    };
    pOpener->Navigate2(again.c_str(), 0, "win1");
    // The callback runs inside Navigate2, so the page is known without pumping messages.
    ASSERT_TRUE(pThird != nullptr);
    EXPECT_FALSE(pThird->m_bClosing);
    EXPECT_EQ("win1", Text(pThird->m_strTargetFrame));
}

// Answers the next message box of this thread from another thread, and keeps its text.
class MessageBoxAnswer {
public:
    MessageBoxAnswer(int nAnswer, int nWaitMs)
    {
        // The thread id is taken in the capture, which is evaluated on the constructing thread.
        // Inside the body it would be the helper's own id, and the box would never be found.
        m_thread = std::thread([this, nAnswer, nWaitMs, threadId = ::GetCurrentThreadId()] {
            // Looks every 25 ms: a wait of 10000 ms allows 400 tries, one of 1000 ms allows 40. It
            // ends early once a box is found.
            for (int i = 0; i < nWaitMs / 25 && !m_hDlg; ++i) {
                ::EnumThreadWindows(threadId, FindBox, (LPARAM)&m_hDlg);
                if (!m_hDlg)
                    std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
            if (!m_hDlg)
                return;
            // 0xFFFF is the id a message box gives its text control. The text is read before the
            // answer is posted, because the box goes away on the answer.
            char text[1024] = "";
            ::GetDlgItemTextA(m_hDlg, 0xFFFF, text, sizeof text);
            m_text = text;
            ::PostMessageA(m_hDlg, WM_COMMAND, (WPARAM)nAnswer, 0);
        });
    }
    // Destroying a std::thread that is still joinable ends the program, so a test that leaves
    // early through an assertion needs this join.
    ~MessageBoxAnswer() { Join(); }
    // The results are read after this call: the helper writes m_hDlg and m_text without a lock,
    // and the join makes them complete and visible to the test. A second call does nothing.
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool Asked() const { return m_hDlg != nullptr; }
    std::string m_text;

private:
    static BOOL CALLBACK FindBox(HWND h, LPARAM l)
    {
        char cls[16] = "";
        ::GetClassNameA(h, cls, sizeof cls);
        // "#32770" is the system's class for dialogs, message boxes included. TRUE goes on to the
        // thread's next window and FALSE stops the enumeration at the box found.
        if (strcmp(cls, "#32770") != 0 || !::IsWindowVisible(h))
            return TRUE;
        *(HWND*)l = h;
        return FALSE;
    }
    HWND m_hDlg = nullptr;
    // Started in the constructor's body, when m_hDlg and m_text are already initialized, so the
    // helper can write to them at once.
    std::thread m_thread;
};

TEST_F(FixedHtmlViewTest, SpoofingQuestionDecidesBetweenThePageAndItsClosing)
{
    std::string plain = Fresh("/page.html");
    // The address has a control character before the '@', which brings up the question. The escape
    // ends at '@' because that is no hexadecimal digit.
    std::string hiding = Url("/page.html?bank.example\x01@evil");
    struct Case {
        const char* what;
        BOOL bConfirm;
        int nAnswer;  // 0: no question expected
        bool bClosed;
    } cases[] = {
        {"yes follows the address", TRUE, IDYES, false},
        {"no closes the whole page", TRUE, IDNO, true},
        {"warning off: no question", FALSE, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_pMainFrame->m_bConfirmUnsafePage = c.bConfirm;
        CTestHtmlView* pView = HtmlViewTestHost::OpenPage();
        ASSERT_TRUE(pView != nullptr);
        ASSERT_TRUE(Load(pView, plain));
        HWND hFrame = pView->GetParentFrame()->m_hWnd;
        // The plain load has filled the log; emptied here, it can show that a refused navigation
        // never reached the view.
        pView->m_log.clear();
        int before = CTestHtmlView::s_nDestroyed;
        {
            // Without a question expected the helper only waits a second, in case one comes.
            MessageBoxAnswer answer(c.nAnswer ? c.nAnswer : IDYES, c.nAnswer ? 10000 : 1000);
            // The message box runs its own loop inside this call, so this thread cannot answer it
            // and the helper must already be waiting. In the case without a question, an
            // unexpected box is answered with Yes, so the test fails instead of hanging.
            pView->Navigate2(hiding.c_str());
            answer.Join();
            EXPECT_EQ(c.nAnswer != 0, answer.Asked());
            if (c.nAnswer) {
                // The text must begin with the whole address, followed by an empty line.
                EXPECT_EQ(0u, answer.m_text.find(hiding + "\r\n\r\n")) << answer.m_text;
            }
        }
        if (c.bClosed) {
            // The page is only marked while no messages are pumped, so the view can still be read
            // here. After the wait below it is deleted, and the case must end without touching
            // pView.
            EXPECT_TRUE(pView->m_bClosing);
            EXPECT_TRUE(pView->m_log.empty()) << "the navigation is cancelled before the view hears of it";
            ASSERT_TRUE(PumpUntil([&] { return !IsOpen(hFrame); }));
            EXPECT_EQ(before + 1, CTestHtmlView::s_nDestroyed);
            continue;
        }
        EXPECT_FALSE(pView->m_bClosing);
        EXPECT_TRUE(pView->m_bUseStoredUrl);
        EXPECT_EQ(hiding, Text(pView->m_strUrl));
        CString location;
        pView->GetLocationURL(location);
        EXPECT_EQ(hiding, Text(location)) << "the accepted address answers for the page";
        // An ordinary address asks the engine again.
        ASSERT_TRUE(Load(pView, plain));
        EXPECT_FALSE(pView->m_bUseStoredUrl);
        // The page that stayed open is removed by hand, so that each case starts with its own.
        pView->GetParentFrame()->DestroyWindow();
    }
}

TEST_F(FixedHtmlViewTest, PageWhoseEngineWindowGoesIsClosedWithItsFrame)
{
    CTestHtmlView* pView = HtmlViewTestHost::OpenPage();
    ASSERT_TRUE(pView != nullptr);
    ASSERT_TRUE(Load(pView, Fresh("/page.html")));
    HWND hFrame = pView->GetParentFrame()->m_hWnd;
    // Both handles are copied first, because the view that holds them goes away during the test.
    HWND hBrowser = pView->m_wndBrowser.m_hWnd;
    int before = CTestHtmlView::s_nDestroyed;

    // As a page script closing its window does.
    ::DestroyWindow(hBrowser);
    // Losing the engine window marks the page at once; the frame itself goes later, through the
    // message loop.
    EXPECT_TRUE(pView->m_bClosing);
    // Windows can give the same handle value to a new window, which a leftover map entry would
    // then tie to the old object.
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hBrowser)) << "no map entry left for the gone window";
    ASSERT_TRUE(PumpUntil([&] { return !IsOpen(hFrame); }));
    EXPECT_EQ(before + 1, CTestHtmlView::s_nDestroyed);
    EXPECT_TRUE(IsOpen(HtmlViewTestHost::MainFrame()->m_hWnd)) << "a page never closes the program";
}

// The point of the first element with that tag, in the engine window's client coordinates.
bool FindPoint(IPageDocument* pDoc, const char* tag, POINT* pPoint)
{
    // Tries points row by row on a grid of 3 by 2 pixels within the first 300 by 300, so the point
    // found is the leftmost on the element's topmost row that the grid meets. An element narrower
    // or lower than the grid can be missed. The engine window must be large enough to cover the
    // area.
    for (int y = 0; y < 300; y += 2) {
        for (int x = 0; x < 300; x += 3) {
            PagePtr<IPageElement> p = pDoc->ElementFromPoint(x, y);
            // The comparison is exact, so callers pass tag names in capitals. The point is written
            // only on success.
            if (p && Text(p->GetTagName()) == tag) {
                *pPoint = POINT{x, y};
                return true;
            }
        }
    }
    return false;
}

// Both messages are sent and not posted, so the page has dealt with the click when the function
// returns. The release carries no button flag, as the left button is up by then.
void Click(HWND hWnd, POINT pt)
{
    ::SendMessageA(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    ::SendMessageA(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
}

TEST_F(FixedHtmlViewTest, FocusTypeTellsTextInputsAndTextAreasFromTheRest)
{
    CTestHtmlView* pView = HtmlViewTestHost::OpenPage();
    ASSERT_TRUE(pView != nullptr);
    EXPECT_EQ(0, pView->GetFocusType()) << "no document yet";
    // Large enough for the whole area that FindPoint searches.
    pView->SetWindowPos(nullptr, 0, 0, 400, 300, SWP_NOZORDER | SWP_NOMOVE);
    ASSERT_TRUE(Load(pView, Fresh("/fields.html")));
    PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
    ASSERT_TRUE(pDoc != nullptr);
    struct Case {
        const char* tag;
        // The expected focus type: 1 for a text input, 2 for a text area, 0 for anything else. The
        // paragraph comes last, so its click must also take the type back from 2 to 0.
        int expected;
    } cases[] = {{"INPUT", 1}, {"TEXTAREA", 2}, {"P", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        POINT pt;
        // Must stop the test on failure, since pt has no value when no point was found.
        ASSERT_TRUE(FindPoint(pDoc.get(), c.tag, &pt));
        Click(pView->m_wndBrowser.m_hWnd, pt);
        EXPECT_EQ(c.expected, pView->GetFocusType());
    }
}

TEST_F(FixedHtmlViewTest, EnterInATextBoxSendsTheFormOnce)
{
    CTestHtmlView* pView = HtmlViewTestHost::OpenPage();
    ASSERT_TRUE(pView != nullptr);
    pView->SetWindowPos(nullptr, 0, 0, 400, 300, SWP_NOZORDER | SWP_NOMOVE);
    ASSERT_TRUE(Load(pView, Fresh("/fields.html")));
    POINT pt;
    ASSERT_TRUE(FindPoint(pView->GetHtmlDocument().get(), "INPUT", &pt));
    HWND hBrowser = pView->m_wndBrowser.m_hWnd;
    Click(hBrowser, pt);
    // Enter sends the form only from a text input, so the test has no meaning if the click did not
    // put the focus there.
    ASSERT_EQ(1, pView->GetFocusType());
    s_pServer->ClearRequests();
    // Set to zero so that a value after the key can only come from the key itself.
    pView->m_liLastClick.QuadPart = 0;
    int before = pView->m_nTopCompletes;

    // Through the program's pre-translation, as the message loop runs it.
    ::PostMessageA(hBrowser, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    ::PostMessageA(hBrowser, WM_KEYUP, VK_RETURN, 0xC01C0001);
    ASSERT_TRUE(PumpUntil([&] { return pView->m_nTopCompletes > before; }));
    EXPECT_NE(0, pView->m_liLastClick.QuadPart) << "the key-down counts as a user click";
    // The first answer is already in. These 200 ms give a second post, caused by the same key,
    // time to arrive and be counted.
    PumpUntil([] { return false; }, 200);
    std::vector<CTestHttpRequest> requests = s_pServer->Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("POST", requests[0].method);
    EXPECT_EQ("/submit", requests[0].path);
    // The state of the Enter key is static, shared by all views, and must end with the release,
    // which shows that the key-up passed through the pre-translation as well.
    EXPECT_EQ((UINT)WM_KEYUP, CFixedHtmlView::s_enterKey.nLastMessage);
}

TEST_F(FixedHtmlViewTest, MouseCommandsRunFromThePreTranslation)
{
    CTestHtmlView* pView = HtmlViewTestHost::OpenPage();
    ASSERT_TRUE(pView != nullptr);
    CMainFrame* pMain = g_pMainFrame;
    // The commands are configured on the main frame, where SetUp clears them again for the next
    // test.
    pMain->m_nRightLeft = ID_VIEW_GO_NEXT_WINDOW;
    pMain->m_nMButtonDown = ID_TOOLS_OPEN_LINK;
    HWND hBrowser = pView->m_wndBrowser.m_hWnd;
    MSG msg = {};
    msg.hwnd = hBrowser;

    // Right-left rocker: the command runs, the click is no user click, the
    // coming right-button release is swallowed.
    pView->m_strLastNewWindowUrl = "http://popup.example/";
    pView->m_bMouseCaptured = TRUE;
    pView->m_liLastClick.QuadPart = 0;
    msg.message = WM_LBUTTONUP;
    // The flag says that the right button is still held while the left one is released, which is
    // what makes this a rocker movement and not a plain click.
    msg.wParam = MK_RBUTTON;
    EXPECT_TRUE(pView->PreTranslateMessage(&msg));
    EXPECT_EQ(std::vector<UINT>{(UINT)ID_VIEW_GO_NEXT_WINDOW}, pView->m_commands);
    EXPECT_EQ(0u, pView->m_liLastClick.LowPart);
    EXPECT_TRUE(pView->m_bClickPending);
    EXPECT_STREQ("", pView->m_strLastNewWindowUrl);
    EXPECT_FALSE(pView->m_bMouseCaptured);
    EXPECT_TRUE(pMain->m_bSwallowRButtonUp);
    msg.message = WM_RBUTTONUP;
    msg.wParam = 0;
    EXPECT_TRUE(pView->PreTranslateMessage(&msg));
    // The swallowing is good for one release only; a flag left set would cost the user the next
    // context menu.
    EXPECT_FALSE(pMain->m_bSwallowRButtonUp);

    // Middle click with Open Link: no link under the cursor leaves the click
    // to the page. Addressed to no window, a message handed on comes back
    // unhandled, where the page's window would have been given it.
    msg.hwnd = nullptr;
    pView->m_commands.clear();
    pView->m_bClickPending = FALSE;
    // The test view records commands and answers them with this value. FALSE stands for a command
    // that found no link, so the same click is tried with both answers.
    pView->m_bCommandResult = FALSE;
    msg.message = WM_MBUTTONDOWN;
    msg.wParam = MK_MBUTTON;
    EXPECT_FALSE(pView->PreTranslateMessage(&msg));
    EXPECT_EQ(std::vector<UINT>{(UINT)ID_TOOLS_OPEN_LINK}, pView->m_commands);
    EXPECT_FALSE(pView->m_bClickPending);
    pView->m_bCommandResult = TRUE;
    EXPECT_TRUE(pView->PreTranslateMessage(&msg));
    EXPECT_TRUE(pView->m_bClickPending) << "the opened link counts as a user click";

    // Ctrl+Right outside a text field: the main frame switches pages.
    msg.hwnd = hBrowser;
    BYTE keys[256];
    ::GetKeyboardState(keys);
    // Only this thread's key table is changed, and the old value is kept to put back.
    BYTE saved = keys[VK_CONTROL];
    // The high bit of an entry means that the key is down.
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_RIGHT;
    // The result is kept in a variable so that the key table is restored before anything can fail
    // and leave Ctrl held for later tests.
    BOOL bHandled = pView->PreTranslateMessage(&msg);
    keys[VK_CONTROL] = saved;
    ::SetKeyboardState(keys);
    EXPECT_TRUE(bHandled);
    MSG posted;
    // The switch is posted to the main frame and not run directly. Taking the message out of the
    // queue proves it was posted and keeps the command from running during the clean-up.
    ASSERT_TRUE(::PeekMessageA(&posted, pMain->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ((WPARAM)ID_VIEW_GO_NEXT_WINDOW, posted.wParam);

    EXPECT_TRUE(pView->PreTranslateMessage(nullptr)) << "a missing message counts as handled";
}

// ---- the system's control ------------------------------------------------------------

TEST_F(FixedHtmlViewTest, SystemControlViewIsCreatedNavigatedAndDestroyed)
{
    ::SetEnvironmentVariableA("KORVALO_PAGE_ENGINE", "system");
    // The system engine is selected only while the page is being opened. The variable is set back
    // before the first assertion, so a failure here cannot change the engine of other tests.
    int before = CTestHtmlView::s_nDestroyed;
    CTestHtmlView* pView = HtmlViewTestHost::OpenPage();
    ::SetEnvironmentVariableA("KORVALO_PAGE_ENGINE", "builtin");
    ASSERT_TRUE(pView != nullptr) << "the control is created under Wine";
    HWND hFrame = pView->GetParentFrame()->m_hWnd;
    EXPECT_EQ(nullptr, dynamic_cast<CBuiltinEngine*>(pView->m_pBrowserApp)) << "the system's control hosts it";
    EXPECT_TRUE(IsOpen(pView->m_wndBrowser.m_hWnd));
    std::string url = Fresh("/page.html");
    pView->Navigate2(url.c_str());
    // Waits for the first event and not for a finished load, since the test asks only whether the
    // control's events arrive.
    PumpUntil([&] { return !pView->m_log.empty(); }, 3000);
    // Stops the test when no event came, because front() must not be called on an empty log.
    ASSERT_FALSE(pView->m_log.empty());
    EXPECT_EQ("Before " + url, pView->m_log.front()) << "the control's events reach the view";
    ::SendMessageA(hFrame, WM_CLOSE, 0, 0);
    // The close is sent, but the wait still allows for parts of the closing that arrive as
    // messages.
    PumpUntil([&] { return !IsOpen(hFrame); }, 3000);
    EXPECT_FALSE(IsOpen(hFrame));
    EXPECT_EQ(before + 1, CTestHtmlView::s_nDestroyed) << "the view object went with its window";
}

// A page script that closes the window makes the control destroy its own
// window, a grandchild of the view: the page still closes.
TEST_F(FixedHtmlViewTest, SystemControlClosingItsWindowClosesThePage)
{
    ::SetEnvironmentVariableA("KORVALO_PAGE_ENGINE", "system");
    CTestHtmlView* pView = HtmlViewTestHost::OpenPage();
    ::SetEnvironmentVariableA("KORVALO_PAGE_ENGINE", "builtin");
    ASSERT_TRUE(pView != nullptr);
    HWND hFrame = pView->GetParentFrame()->m_hWnd;
    // The control's own window lies one level below the window the view is attached to. Destroying
    // it leaves m_wndBrowser's window standing, so the view has to learn of the loss in another
    // way than with the built-in engine.
    HWND hControl = ::GetWindow(pView->m_wndBrowser.m_hWnd, GW_CHILD);
    ASSERT_TRUE(IsOpen(hControl));
    int before = CTestHtmlView::s_nDestroyed;

    ::DestroyWindow(hControl);
    ASSERT_TRUE(PumpUntil([&] { return !IsOpen(hFrame); }, 5000));
    EXPECT_EQ(before + 1, CTestHtmlView::s_nDestroyed);
    EXPECT_TRUE(IsOpen(HtmlViewTestHost::MainFrame()->m_hWnd));
}

} // namespace
