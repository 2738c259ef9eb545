// Page frames, opening pages and the navigation policy, on the built-in
// engine against the loopback server.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/PageTestSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/HtmlViewTestHost.h"
#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "support/CStringText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

const char kPages[] = KORVALO_TEST_DATA "/pages";


// ---- what the tests put in place of the clock, the shell and the sound ----

int64_t g_now = 1000000;
const int64_t kFrequency = 1000;  // counts per second: the clock counts milliseconds

// Time stands still unless a test adds to g_now. SetUp doesn't reset g_now, so it keeps growing
// over a run, and tests may rely on differences between two readings but not on a reading itself.
LARGE_INTEGER FakeNow()
{
    LARGE_INTEGER li;
    li.QuadPart = g_now;
    return li;
}

LARGE_INTEGER FakeFrequency()
{
    LARGE_INTEGER li;
    li.QuadPart = kFrequency;
    return li;
}

std::vector<std::string> g_shellOpened;
// Records the address and reports success, so the caller believes the shell took it and nothing
// starts on the desktop. A verb other than "open" fails the running test, but the address is still
// recorded.
BOOL FakeShellOpen(LPCTSTR lpszVerb, LPCTSTR lpszAddress, LPCTSTR)
{
    EXPECT_STREQ(lpszVerb, "open");
    g_shellOpened.push_back(lpszAddress);
    return TRUE;
}

int g_nSounds = 0;
void FakePlaySound(LPCTSTR)
{
    g_nSounds++;
}

// Answers for the password prompt, and how often it was asked.
int g_nPasswordAsked = 0;
int g_nPasswordAnswer = IDCANCEL;
CString g_strPasswordTyped;
// Hands over the typed text even when the answer is IDCANCEL, so a caller has to look at the
// returned button before it compares the password.
int FakeAskPassword(CString& strPassword)
{
    g_nPasswordAsked++;
    strPassword = g_strPasswordTyped;
    return g_nPasswordAnswer;
}

// Presses a button of the next message box this process shows, from
// another thread, while the test's thread runs the box's loop.
class MessageBoxAnswer {
public:
    // The thread starts polling as soon as the object exists. Create the object before the call
    // that shows the box, because that call doesn't return until the box is answered.
    explicit MessageBoxAnswer(int nButton) : m_thread([this, nButton] { Run(nButton); }) {}
    // Set the flag before joining: if no box appeared, the thread then leaves at its next poll
    // instead of using up its remaining tries. The join is required, since destroying a
    // std::thread that is still joinable ends the process.
    ~MessageBoxAnswer()
    {
        m_stop = true;
        m_thread.join();
    }
    bool Answered() const { return m_answered; }

private:
    // EnumWindows calls this for each top-level window. It accepts a visible window of this
    // process with the class "#32770", the Windows dialog class, stores the handle through lParam
    // and returns FALSE to end the search. With no match the caller's handle stays null.
    static BOOL CALLBACK FindBox(HWND hWnd, LPARAM lParam)
    {
        DWORD dwProcess = 0;
        ::GetWindowThreadProcessId(hWnd, &dwProcess);
        // GetClassNameA cuts a longer class name to 15 characters. That can't cause a false match,
        // because the name looked for has only six.
        char szClass[16];
        if (dwProcess == ::GetCurrentProcessId() && ::IsWindowVisible(hWnd) &&
            ::GetClassNameA(hWnd, szClass, sizeof(szClass)) && lstrcmpA(szClass, "#32770") == 0) {
            *reinterpret_cast<HWND*>(lParam) = hWnd;
            return FALSE;
        }
        return TRUE;
    }
    void Run(int nButton)
    {
        // 500 tries with a 10 ms sleep after each give the box about five seconds to appear. After
        // that the thread gives up with m_answered still false, and the test's check of Answered()
        // fails.
        for (int i = 0; i < 500 && !m_stop; i++) {
            HWND hBox = nullptr;
            ::EnumWindows(FindBox, (LPARAM)&hBox);
            if (hBox) {
                ::PostMessageA(hBox, WM_COMMAND, MAKEWPARAM(nButton, BN_CLICKED), 0);
                // The click was posted, not sent, so this thread never waits for the box's own
                // thread to handle it.
                m_answered = true;
                return;
            }
            ::Sleep(10);
        }
    }
    // Keep both flags above m_thread. Members are initialised in the order they are declared and
    // the thread runs at once, so flags declared below it could be read before they have their
    // values.
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_answered{false};
    std::thread m_thread;
};

// Fixture for the tests of page frames. Tests write settings straight into the globals and the
// main frame, then drive pages with OpenUrl, Navigate, Navigate2 and window messages. The usual
// pattern is a click, a step of g_now that gives the click an age, and a navigation whose outcome
// depends on that age.
class PageFramesTest : public PageTestSuite {
protected:
    // The globals outlive a single test, so each one a test may change gets its value again here.
    // The base class's SetUp comes first because the lines after it write through m_pMain.
    void SetUp() override
    {
        PageTestSuite::SetUp();
        // The defaults of the settings file.
        g_bKillPop = g_bKillAutoWin = g_bKillDupWin = g_bKillListWin = TRUE;
        g_bLinkInNewWindow = FALSE;
        g_bFilteBlank = FALSE;
        g_bConfirmCloseLock = TRUE;
        g_bShowIndex = TRUE;
        g_bShowRead = FALSE;
        g_nPageMax = 0;
        g_pLastActiveFrame = nullptr;
        m_pMain->m_bKeepOnePage = FALSE;
        m_pMain->m_bActiveNew = FALSE;
        m_pMain->m_nCloseSequence = 2;
        m_pMain->m_bOpenFolderOut = TRUE;
        m_pMain->m_nFtpOpenType = 0;
        m_pMain->m_nManagerIndex = 0;
        m_pMain->m_dPopupBound = 1.2;
        m_pMain->m_bOutputSaveFilter = FALSE;
        m_pMain->m_bCheckNextPopup = FALSE;
        m_pMain->m_nFilteredCount = 0;
        m_pMain->m_bPlayPopupFilterSound = TRUE;
        // First and end being equal means there are no undo entries. The closing test relies on
        // it: its first closed page must land in entry 0 and move the end to 1.
        m_pMain->m_nUndoCloseFirst = m_pMain->m_nUndoCloseEnd = 0;
        m_pMain->m_nProtectedTabs = 0;
        // From here on the program's hooks point at the fakes above, so a test can count shell
        // opens, sounds and password prompts, and decide for itself how much time has passed.
        CMainFrame::s_pfnShellExecute = FakeShellOpen;
        CPellbrookView::s_pfnNow = FakeNow;
        CPellbrookView::s_pfnFrequency = FakeFrequency;
        CPellbrookView::s_pfnPlaySound = FakePlaySound;
        CChildFrame::s_askPassword = FakeAskPassword;
        g_shellOpened.clear();
        g_nSounds = 0;
        g_nPasswordAsked = 0;
        g_nPasswordAnswer = IDCANCEL;
        g_strPasswordTyped.Empty();
        s_server->ClearRequests();
    }

    // Opens an address and waits until the page shows it.
    CPellbrookView* OpenAndWait(const std::string& url, BOOL bActivate = FALSE, int nMode = OPENURL_NAVIGATE)
    {
        // With the default mode OPENURL_NAVIGATE a finished blank page may take the address, so
        // the view returned is not always a new one. Pass OPENURL_NEW_ONLY when a blank page has
        // to stay as it is.
        CChildFrame* pFrame = m_pMain->OpenUrl(nMode, PAGE_KIND_URL, url.c_str(), nullptr, bActivate);
        if (!pFrame)
            return nullptr;
        CPellbrookView* pView = pFrame->m_pView;
        // A null result means either that OpenUrl refused the address or that the page didn't load
        // in time. Callers check for it before they use the view.
        return WaitLoaded(pView, url) ? pView : nullptr;
    }

    // The frames the MDI client holds, hidden ones too.
    int PageWindowCount()
    {
        int n = 0;
        // Walks the sibling windows under the MDI client. This count can be higher than
        // m_nTabCount, because a frame that hasn't navigated yet is hidden and has no tab but is
        // still a child window here.
        for (HWND h = ::GetWindow(m_pMain->m_hWndMDIClient, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
            // FromHandlePermanent finds only windows that already have an MFC object and gives
            // null for others, so the walk creates no temporary wrappers.
            CWnd* pWnd = CWnd::FromHandlePermanent(h);
            if (pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CChildFrame)))
                n++;
        }
        return n;
    }

    // A left click the page's window reports to the view, at the fake clock's now.
    void Click(CPellbrookView* pView, int x = 5, int y = 5)
    {
        // Windows sends WM_PARENTNOTIFY to a parent when a child window is clicked. Sending it
        // directly records a click without touching a link, so the navigation the click is meant
        // to explain has to be started separately.
        pView->SendMessage(WM_PARENTNOTIFY, MAKEWPARAM(WM_LBUTTONDOWN, 0), MAKELPARAM(x, y));
    }

};

// ---- opening pages -----------------------------------------------------------------------

TEST_F(PageFramesTest, OpenUrlRefusesOrHandsOutsideWithoutMakingAPage)
{
    // The addresses vary in letter case, leading blanks and trailing line breaks, so the test also
    // covers how OpenUrl tidies an address before it looks at the scheme. The shell field tells
    // whether the address is handed on or simply dropped.
    struct {
        const char* url;
        bool shell;
    } const cases[] = {
        {"javascript:alert(1)", false},
        {"  VBScript:msgbox(1)\r\n", false},
        {"MailTo:someone@example.com", false},
        {"C:\\", true},
        {"\\\\server\\share", true},
        {"shell:Favorites", true},
    };
    for (const auto& c : cases) {
        g_shellOpened.clear();
        for (int nMode : {OPENURL_WINDOW_ONLY, OPENURL_NAVIGATE, OPENURL_NEW_ONLY})
            EXPECT_EQ(m_pMain->OpenUrl(nMode, PAGE_KIND_URL, c.url, nullptr, TRUE), nullptr) << c.url;
        EXPECT_EQ(PageWindowCount(), 0) << c.url;
        // The three modes run between two clearings of the list, so an address that goes to the
        // shell is recorded three times, once for each mode.
        EXPECT_EQ(g_shellOpened.size(), c.shell ? 3u : 0u) << c.url;
    }
    // With OpenFolderOut off a folder is a page like any other.
    m_pMain->m_bOpenFolderOut = FALSE;
    EXPECT_NE(m_pMain->OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_URL, "C:\\", nullptr, FALSE), nullptr);
    EXPECT_EQ(PageWindowCount(), 1);
}

TEST_F(PageFramesTest, BadAddressesOpenNothingAndBreakNothing)
{
    // The address is over 64 KB long and points at port 1, where no server is expected to answer.
    // It serves twice: behind "javascript:" it must be refused, and alone it must end in an error
    // page.
    std::string huge = "http://127.0.0.1:1/" + std::string(65536, 'a');
    EXPECT_EQ(m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, ("javascript:" + huge).c_str(), nullptr, TRUE),
              nullptr);
    EXPECT_EQ(PageWindowCount(), 0);

    // An empty address opens a blank page.
    CChildFrame* pBlank = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, " \r\n", nullptr, FALSE);
    ASSERT_NE(pBlank, nullptr);
    EXPECT_TRUE(WaitLoaded(pBlank->m_pView, "about:blank"));

    // A page that cannot be reached shows the engine's error page in its tab; a
    // 64 KB address goes the same way.
    CChildFrame* pDead = m_pMain->OpenUrl(OPENURL_NEW_ONLY, PAGE_KIND_URL, "http://127.0.0.1:1/", nullptr, FALSE);
    ASSERT_NE(pDead, nullptr);
    CChildFrame* pHuge = m_pMain->OpenUrl(OPENURL_NEW_ONLY, PAGE_KIND_URL, huge.c_str(), nullptr, FALSE);
    ASSERT_NE(pHuge, nullptr);
    // OpenUrl returned frames for both addresses because a failed load only shows later. Both
    // loads run side by side, and the wait ends when both have reached -10 and the first is no
    // longer busy.
    EXPECT_TRUE(PumpUntil([&] {
        return pDead->m_pView->m_nProgress == -10 && pHuge->m_pView->m_nProgress == -10 && !pDead->m_pView->GetBusy();
    }));
    EXPECT_GE(m_pMain->FindTab(pDead), 0);
    EXPECT_GE(m_pMain->FindTab(pHuge), 0);
    // The three tabs are the blank page, the dead address and the huge one. OPENURL_NEW_ONLY kept
    // the last two from being loaded into the blank page.
    EXPECT_EQ(m_pMain->m_nTabCount, 3);

    // The browser goes on.
    EXPECT_NE(OpenAndWait(Url("/second.html")), nullptr);
}

TEST_F(PageFramesTest, AFinishedBlankPageIsReusedUnlessANewOneIsAsked)
{
    CChildFrame* pBlank = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_BLANK, nullptr, nullptr, FALSE);
    ASSERT_NE(pBlank, nullptr);
    // The wait is part of the rule under test: a blank page is reused once it has finished
    // loading.
    ASSERT_TRUE(WaitLoaded(pBlank->m_pView, "about:blank"));

    CChildFrame* pReused = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, Url("/second.html").c_str(), nullptr,
                                            FALSE);
    EXPECT_EQ(pReused, pBlank);
    ASSERT_TRUE(WaitLoaded(pBlank->m_pView, Url("/second.html")));
    EXPECT_EQ(Text(pBlank->m_strTitle), "Second Page");
    EXPECT_EQ(m_pMain->m_nTabCount, 1);

    // A page that shows something is never reused.
    CChildFrame* pNew = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, Url("/third.html").c_str(), nullptr, FALSE);
    EXPECT_NE(pNew, pBlank);

    // NEW_ONLY makes a page even beside a blank one.
    CChildFrame* pBlank2 = m_pMain->OpenUrl(OPENURL_NEW_ONLY, PAGE_KIND_BLANK, nullptr, nullptr, FALSE);
    ASSERT_TRUE(WaitLoaded(pBlank2->m_pView, "about:blank"));
    CChildFrame* pNew2 = m_pMain->OpenUrl(OPENURL_NEW_ONLY, PAGE_KIND_URL, Url("/third.html").c_str(), nullptr, FALSE);
    EXPECT_NE(pNew2, pBlank2);
    EXPECT_TRUE(WaitLoaded(pNew2->m_pView, Url("/third.html")));
    // The four tabs are the first blank page, which now shows the second page, then pNew, pBlank2
    // and pNew2. The reuse at the start added no tab.
    EXPECT_EQ(m_pMain->m_nTabCount, 4);
}

TEST_F(PageFramesTest, AReusedBlankPageComesForwardWhenItsNavigationStarts)
{
    CChildFrame* pBlank = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_BLANK, nullptr, nullptr, FALSE);
    ASSERT_TRUE(WaitLoaded(pBlank->m_pView, "about:blank"));
    // OPENURL_NEW_ONLY is needed here: in the default mode the waiting blank page would take this
    // address, and there would be no second page to stand in front.
    CPellbrookView* pFront = OpenAndWait(Url("/start.html"), TRUE, OPENURL_NEW_ONLY);
    ASSERT_NE(pFront, nullptr);
    ASSERT_EQ(m_pMain->GetActiveChildFrame(), pFront->GetChildFrame());

    // Not asked to come forward: the blank page takes the address behind.
    CChildFrame* pReused = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, Url("/second.html").c_str(), nullptr,
                                            FALSE);
    ASSERT_EQ(pReused, pBlank);
    ASSERT_TRUE(WaitLoaded(pBlank->m_pView, Url("/second.html")));
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), pFront->GetChildFrame());

    // With ActiveNew it comes forward as its navigation starts.
    pBlank->m_pView->Navigate("about:blank");
    // Once it is back at about:blank and finished, the same page can be reused a second time.
    ASSERT_TRUE(WaitLoaded(pBlank->m_pView, "about:blank"));
    m_pMain->m_bActiveNew = TRUE;
    pReused = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, Url("/third.html").c_str(), nullptr, FALSE);
    ASSERT_EQ(pReused, pBlank);
    // Nothing is pumped between OpenUrl and this check, so the page has to come forward when the
    // navigation starts and not when it has loaded. The call itself passed FALSE for activation;
    // m_bActiveNew alone brings the page forward.
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), pBlank);
    EXPECT_EQ(m_pMain->GetSelectedTab(), m_pMain->FindTab(pBlank));
    EXPECT_TRUE(WaitLoaded(pBlank->m_pView, Url("/third.html")));
}

TEST_F(PageFramesTest, ANewPageStaysHiddenUntilItsFirstNavigationGivesItATab)
{
    CPellbrookView* pFirst = OpenAndWait(Url("/start.html"), TRUE);
    ASSERT_NE(pFirst, nullptr);
    // OPENURL_WINDOW_ONLY with no address makes the frame and its view but starts no navigation,
    // which is the state of a window a page has asked for before its first address is known.
    CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_URL, nullptr, pFirst, FALSE);
    ASSERT_NE(pFrame, nullptr);
    EXPECT_FALSE(pFrame->GetStyle() & WS_VISIBLE);
    // FindTab gives -2 for this frame, which has no tab yet, and a position counted from 0 for a
    // page that has one. Other tests check only for a value below 0.
    EXPECT_EQ(m_pMain->FindTab(pFrame), -2);
    EXPECT_EQ(m_pMain->m_nTabCount, 1);

    pFrame->m_pView->Navigate(Url("/second.html").c_str());
    // The frame is shown and gets its tab inside the Navigate call, before any message is pumped,
    // so these checks don't wait for the load.
    EXPECT_TRUE(pFrame->GetStyle() & WS_VISIBLE);
    EXPECT_EQ(m_pMain->FindTab(pFrame), 1);
    ASSERT_TRUE(WaitLoaded(pFrame->m_pView, Url("/second.html")));
    // Opened in the background: the first page stays in front, and the new
    // one is marked unread.
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), pFirst->GetChildFrame());
    EXPECT_EQ(m_pMain->GetTabImage(1), TAB_IMAGE_UNREAD);
    // A tab's text is its position counted from 1, a dash and the title, so the tab at index 1
    // reads "2-Second Page".
    EXPECT_EQ(Text(m_pMain->GetTabText(1)), "2-Second Page");
}

TEST_F(PageFramesTest, SettingsOfTheSourcePageGoToThePageItOpens)
{
    CPellbrookView* pSource = OpenAndWait(Url("/start.html"), TRUE);
    ASSERT_NE(pSource, nullptr);
    pSource->m_strWebProxy = "http://proxy.example/?u=%s";
    pSource->m_bWebProxy = TRUE;
    pSource->m_dwDownloadFlags = 0x90;
    pSource->m_nScrollSpeed = 3;
    m_pMain->m_strDefaultWebProxy = "http://default.example/";

    CChildFrame* pOnly = m_pMain->OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_URL, nullptr, pSource, FALSE);
    ASSERT_NE(pOnly, nullptr);
    EXPECT_EQ(Text(pOnly->m_pView->m_strWebProxy), "http://proxy.example/?u=%s");
    EXPECT_TRUE(pOnly->m_pView->m_bWebProxy);
    EXPECT_EQ(pOnly->m_pView->m_dwDownloadFlags, 0x90u);
    EXPECT_EQ(pOnly->m_pView->m_nScrollSpeed, 3);

    // A page the open itself navigates takes the default template.
    pSource->m_bWebProxy = FALSE;
    // The source still holds its own template and only its switch is off. Finding the default
    // address in the new page therefore shows that the template came from m_strDefaultWebProxy and
    // not from the source.
    CChildFrame* pNavigated = m_pMain->OpenUrl(OPENURL_NEW_ONLY, PAGE_KIND_URL, Url("/third.html").c_str(), pSource,
                                               FALSE);
    ASSERT_NE(pNavigated, nullptr);
    EXPECT_EQ(Text(pNavigated->m_pView->m_strWebProxy), "http://default.example/");
    // SetUp doesn't reset this string, so the test empties it itself to keep it away from later
    // tests.
    m_pMain->m_strDefaultWebProxy.Empty();
}

TEST_F(PageFramesTest, WithFilteBlankANewAddressOfThePageGoesIntoItsFreshPopup)
{
    g_bFilteBlank = TRUE;
    CPellbrookView* pSource = OpenAndWait(Url("/start.html"), TRUE);
    ASSERT_NE(pSource, nullptr);
    CChildFrame* pPopup = m_pMain->OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_URL, nullptr, pSource, FALSE);
    ASSERT_NE(pPopup, nullptr);
    // The popup link and its time are set by hand, which lets the test choose the popup's age
    // exactly without a click or a real new window.
    pSource->GetChildFrame()->m_pPopupFrame = pPopup;
    pSource->GetChildFrame()->m_liPopupTime = FakeNow();

    g_now += 100;  // 0.1 s later: still its popup
    EXPECT_EQ(m_pMain->OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_URL, nullptr, pSource, FALSE), pPopup);
    // The steps add up to 100 + 300 = 400 counts since m_liPopupTime was set, which at 1000 counts
    // per second is 0.4 s.
    g_now += 300;  // 0.4 s: too old, and not blank
    EXPECT_NE(m_pMain->OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_URL, nullptr, pSource, FALSE), pPopup);

    // The popup's pointer goes when the popup does.
    pPopup->DestroyWindow();
    EXPECT_EQ(pSource->GetChildFrame()->m_pPopupFrame, nullptr);
    EXPECT_NE(m_pMain->OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_URL, nullptr, pSource, FALSE), nullptr);
}

// ---- the navigation policy ---------------------------------------------------------------

TEST_F(PageFramesTest, ForbiddenNavigationAndDownloadManagerComeFirst)
{
    CPellbrookView* pView = OpenAndWait(Url("/start.html"), TRUE);
    ASSERT_NE(pView, nullptr);

    pView->m_bForbidNavigate = TRUE;
    pView->Navigate2(U("/second.html"));
    // The condition is never true, so this pumps messages for the full 200 ms. It gives a
    // navigation that should have been stopped the time to happen, since a check made at once
    // would pass even if the load were merely late. Other tests use the same idiom.
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(Text(pView->m_strUrl), Url("/start.html"));
    pView->m_bForbidNavigate = FALSE;

    m_pMain->m_nManagerIndex = 1;
    // Replaces the check for file types the download manager takes: an address containing ".zip"
    // anywhere counts.
    m_pMain->m_isDownloadManagerType = [](const CString& url) { return Text(url).find(".zip") != std::string::npos; };
    s_server->ClearRequests();
    pView->Navigate2(U("/file.zip"));
    ASSERT_EQ(m_pMain->m_sentToDownloadManager.size(), 1u);
    EXPECT_EQ(m_pMain->m_sentToDownloadManager[0], Url("/file.zip"));
    PumpUntil([] { return false; }, 200);
    // The empty request list shows that the navigation was cancelled before the engine asked the
    // server for anything, so the file isn't fetched twice.
    EXPECT_TRUE(s_server->Requests().empty());
}

// The two calls stand for two origins. Navigate2 acts as the page going somewhere by itself, while
// Navigate is the program acting for the user. The same folder must be ignored in the first case
// and reach the shell in the second.
TEST_F(PageFramesTest, OnlyTheUsersOwnAndLocalPagesHandFoldersToTheShell)
{
    CPellbrookView* pWeb = OpenAndWait(Url("/start.html"), TRUE);
    ASSERT_NE(pWeb, nullptr);
    // The page itself goes to a folder: not from the web, neither to the
    // shell nor into the page.
    pWeb->Navigate2("C:\\windows");
    EXPECT_TRUE(g_shellOpened.empty());
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(Text(pWeb->m_strShownUrl), Url("/start.html"));

    // The user's own navigation of the same page does.
    pWeb->Navigate("C:\\windows");
    ASSERT_EQ(g_shellOpened.size(), 1u);
    EXPECT_EQ(g_shellOpened[0], "C:\\windows");

    // Nor do windows the web page opens.
    for (const char* folder : {"C:\\windows", "\\\\server\\share", "file:///C:/windows"}) {
        // A click 100 ms old would normally allow a new window, so if nothing reaches the shell,
        // it is the rule about folders that stopped it and not the popup timing.
        Click(pWeb);
        g_now += 100;
        pWeb->Navigate2(folder, 0, "_blank");
        PumpUntil([] { return false; }, 100);
    }
    // The one entry is the user's own navigation from above; the three windows added nothing.
    EXPECT_EQ(g_shellOpened.size(), 1u);

    // A page from the disk may.
    std::string local = std::string("file:///") + kPages + "/local.html";
    // The folder may be spelled with backslashes, while a file address uses forward slashes.
    for (char& c : local)
        if (c == '\\')
            c = '/';
    CChildFrame* pLocal = m_pMain->OpenUrl(OPENURL_NEW_ONLY, PAGE_KIND_URL, local.c_str(), nullptr, TRUE);
    ASSERT_NE(pLocal, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Text(pLocal->m_pView->m_strUrl).find("local.html") != std::string::npos &&
                                       pLocal->m_pView->m_nProgress == -10; }));
    pLocal->m_pView->Navigate2("file:///C:/windows");
    ASSERT_EQ(g_shellOpened.size(), 2u);
    EXPECT_EQ(g_shellOpened[1], "file:///C:/windows");
}

TEST_F(PageFramesTest, TheAddressJustSentToANewPageIsNotLoadedAgainHere)
{
    CPellbrookView* pView = OpenAndWait(Url("/start.html"), TRUE);
    ASSERT_NE(pView, nullptr);
    Click(pView);
    g_now += 500;
    // Set by hand to the state a view is in after it has sent an address to a new page; the
    // locked-tab test below shows the view filling this field itself.
    pView->m_strLastNewWindowUrl = Url("/second.html").c_str();
    s_server->ClearRequests();
    pView->Navigate2(U("/second.html"));
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(Text(pView->m_strUrl), Url("/start.html"));
    // The remembered address is used up by the navigation it stops. If it stayed, the link could
    // never be opened in this tab again.
    EXPECT_TRUE(pView->m_strLastNewWindowUrl.IsEmpty());
    // Once: the next one loads.
    pView->Navigate2(U("/second.html"));
    EXPECT_TRUE(WaitLoaded(pView, Url("/second.html")));
}

TEST_F(PageFramesTest, LinksOfALockedTabOpenInNewPages)
{
    CPellbrookView* pView = OpenAndWait(Url("/start.html"), TRUE);
    ASSERT_NE(pView, nullptr);
    CChildFrame* pFrame = pView->GetChildFrame();
    pFrame->m_bLocked = TRUE;

    Click(pView);
    g_now += 200;
    pView->Navigate2(U("/third.html"));
    EXPECT_EQ(Text(pView->m_strUrl), Url("/start.html"));
    // The locked tab remembers the address it sent away, so that the same address arriving again
    // right after isn't loaded here as well.
    EXPECT_EQ(Text(pView->m_strLastNewWindowUrl), Url("/third.html"));
    ASSERT_EQ(m_pMain->m_nTabCount, 2);
    CChildFrame* pNew = m_pMain->GetTabFrame(1);
    ASSERT_TRUE(WaitLoaded(pNew->m_pView, Url("/third.html")));
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), pFrame) << "a new page is not activated by default";

    // A form post stays in the tab, and so does a script address.
    Click(pView);
    g_now += 200;
    // The last two arguments are the post data and its length, three bytes for "a=1". A post is
    // kept in the tab even though the tab is locked and the click is only 0.2 s old.
    pView->Navigate2(U("/second.html"), 0, nullptr, "Content-Type: application/x-www-form-urlencoded\r\n", "a=1", 3);
    EXPECT_TRUE(WaitLoaded(pView, Url("/second.html")));
    EXPECT_EQ(m_pMain->m_nTabCount, 2);
    Click(pView);
    g_now += 200;
    pView->Navigate2("JavaScript:void(0)");
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(m_pMain->m_nTabCount, 2);

    // A link of the web page to a folder opens no new page that hands it to the shell.
    Click(pView);
    g_now += 200;
    pView->Navigate2("C:\\windows");
    PumpUntil([] { return false; }, 100);
    EXPECT_TRUE(g_shellOpened.empty());

    // A navigation long after the click is the page's own: it stays too.
    Click(pView);
    // 5000 counts are 5 s, too long for the navigation to belong to the click. The page therefore
    // loads in the locked tab, and the last check shows that the stale click time was reset to 0.
    g_now += 5000;
    pView->Navigate2(U("/third.html"));
    EXPECT_TRUE(WaitLoaded(pView, Url("/third.html")));
    EXPECT_EQ(m_pMain->m_nTabCount, 2);
    EXPECT_EQ(pView->m_liLastClick.QuadPart, 0);

}

TEST_F(PageFramesTest, ALinkToAnOpenAddressActivatesItsTabInstead)
{
    g_bLinkInNewWindow = TRUE;
    CPellbrookView* pOther = OpenAndWait(Url("/second.html"), TRUE);
    ASSERT_NE(pOther, nullptr);
    // The page with the link is opened last so that it is in front. The later change of the active
    // frame can then only come from the link.
    CPellbrookView* pView = OpenAndWait(Url("/start.html"), TRUE);
    ASSERT_NE(pView, nullptr);
    ASSERT_EQ(m_pMain->GetActiveChildFrame(), pView->GetChildFrame());

    Click(pView);
    g_now += 200;
    pView->Navigate2(U("/second.html"));
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), pOther->GetChildFrame());
    EXPECT_EQ(m_pMain->m_nTabCount, 2);
    EXPECT_EQ(Text(pView->m_strUrl), Url("/start.html"));
}

TEST_F(PageFramesTest, APageOnThePopupListIsClosedAndLogged)
{
    m_pMain->m_isPopupFiltered = [](const CString& url) { return Text(url).find("third") != std::string::npos; };
    CPellbrookView* pView = OpenAndWait(Url("/start.html"), TRUE);
    ASSERT_NE(pView, nullptr);
    CChildFrame* pFrame = pView->GetChildFrame();
    s_server->ClearRequests();
    // The view is marked as blocked before this call returns, but its frame closes later through
    // the message loop, which is why the tab is waited for and the flag is not.
    pView->Navigate2(U("/third.html"));
    EXPECT_TRUE(pView->m_bPopupBlocked);
    EXPECT_EQ(Text(pView->m_strBlockedUrl), Url("/third.html"));
    ASSERT_TRUE(PumpUntil([&] { return m_pMain->FindTab(pFrame) < 0; }));
    EXPECT_EQ(m_pMain->m_nTabCount, 0);
    ASSERT_EQ(m_pMain->m_filtered.size(), 1u);
    // An entry holds the address and a number. It is 2 for this page, which was closed on its own
    // navigation, and 0 for the new window in the timing test below.
    EXPECT_EQ(m_pMain->m_filtered[0], std::make_pair(Url("/third.html"), 2));
    EXPECT_TRUE(s_server->Requests().empty());
}

// ---- new windows a page asks for -------------------------------------------------------------

TEST_F(PageFramesTest, ANewWindowRightAfterAClickOpensInABackgroundTab)
{
    // The second pass runs the same steps with g_nPageMax at 1. The outcome is the same except
    // that the page's frame is then maximised, which the last check of the loop looks at.
    for (int nPageMax : {0, 1}) {
    CloseAllPages();
    g_nPageMax = nPageMax;
    CPellbrookView* pView = OpenAndWait(Url("/start.html"), FALSE);
    ASSERT_NE(pView, nullptr);
    Click(pView);
    g_now += 300;
    pView->Navigate2(U("/second.html"), 0, "_blank");
    ASSERT_TRUE(PumpUntil([&] { return m_pMain->m_nTabCount == 2; }));
    CChildFrame* pNew = m_pMain->GetTabFrame(1);
    ASSERT_TRUE(WaitLoaded(pNew->m_pView, Url("/second.html")));
    EXPECT_TRUE(pNew->m_pView->m_bNewWindow);
    EXPECT_EQ(pView->GetChildFrame()->m_pPopupFrame, pNew);
    // The first page was opened without asking for activation, yet it is the active one because it
    // was alone. The new tab must not take that place.
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), pView->GetChildFrame());
    EXPECT_EQ(Text(pNew->m_strTitle), "Second Page");
    EXPECT_FALSE(pView->m_bClickPending) << "one click opens one window";
    EXPECT_EQ(::IsZoomed(pView->GetChildFrame()->m_hWnd), nPageMax == 1);
    }
}

// Each row opens a page, optionally clicks, sets the click's age and the last button, then asks
// for a new window. A row that opens reaches two tabs. A blocked row raises the filtered count and
// plays one sound, unless the collector wants the window.
TEST_F(PageFramesTest, NewWindowTiming)
{
    struct {
        const char* name;
        int64_t msAfterClick;  // -1: no click at all
        int nLastButton;
        bool outputSaveFilter;
        bool opens;
        int filteredCount;
    } const cases[] = {
        {"0.5 s after a left click", 500, 0, false, true, 0},
        {"5 s after a left click", 5000, 0, false, false, 1},
        {"no click, last button left", -1, 0, false, false, 1},
        {"no click, last button none", -1, 2, false, true, 0},
        {"no click, last button right", -1, 1, false, true, 0},
        // Kept for the collector: it opens, its first address is tested, and
        // it is closed and logged before it has a tab.
        {"blocked but kept for the collector", 5000, 0, true, false, 0},
    };
    for (const auto& c : cases) {
        CloseAllPages();
        m_pMain->m_nFilteredCount = 0;
        m_pMain->m_bOutputSaveFilter = c.outputSaveFilter;
        g_nSounds = 0;
        CPellbrookView* pView = OpenAndWait(Url("/start.html"), TRUE);
        ASSERT_NE(pView, nullptr) << c.name;
        if (c.msAfterClick >= 0) {
            Click(pView);
            g_now += c.msAfterClick;
        }
        // Set after the click so that the table's value is the one in force when the window is
        // asked for, whatever the click may have stored there.
        pView->m_nLastButton = c.nLastButton;
        pView->Navigate2(U("/second.html"), 0, "_blank");
        // A row that opens ends this wait early. In a blocked row the count never reaches 2, so
        // the full 1500 ms pass before the checks.
        PumpUntil([&] { return m_pMain->m_nTabCount == 2; }, 1500);
        EXPECT_EQ(m_pMain->m_nTabCount == 2, c.opens) << c.name;
        EXPECT_EQ(m_pMain->m_nFilteredCount, c.filteredCount) << c.name;
        EXPECT_EQ(g_nSounds, c.filteredCount) << c.name;
        // The value 2 lets one window through and then becomes 0. By the row "no click, last
        // button left", a further window without a click would be blocked.
        if (c.nLastButton == 2 && c.opens) {
            EXPECT_EQ(pView->m_nLastButton, 0) << c.name << ": allowed once";
        }
        // With the collector on, the window is really made so that its address can be learned. The
        // frame exists for a while without a tab, so the last check counts windows and waits until
        // only the opener is left.
        if (c.outputSaveFilter) {
            ASSERT_EQ(m_pMain->m_filtered.size(), 1u);
            EXPECT_EQ(m_pMain->m_filtered[0], std::make_pair(Url("/second.html"), 0));
            EXPECT_TRUE(PumpUntil([&] { return PageWindowCount() == 1; })) << c.name;
        } else {
            // A window blocked by timing is counted but not logged. The loop doesn't clear
            // m_filtered itself, so the collector row has to stay last or its entry would show up
            // in the rows after it.
            EXPECT_TRUE(m_pMain->m_filtered.empty()) << c.name;
        }
    }
}

TEST_F(PageFramesTest, APopupOfAnAddressOpenElsewhereClosesItselfAndShowsThatTab)
{
    CPellbrookView* pOther = OpenAndWait(Url("/second.html"), TRUE);
    ASSERT_NE(pOther, nullptr);
    CPellbrookView* pView = OpenAndWait(Url("/start.html"), TRUE);
    ASSERT_NE(pView, nullptr);
    Click(pView);
    g_now += 200;
    pView->Navigate2(U("/second.html"), 0, "_blank");
    // The click is only 0.2 s old, so the popup is allowed and a third frame is made. Its first
    // address is already open, so the other tab comes forward at once, and the extra frame goes
    // away a little later through the message loop.
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), pOther->GetChildFrame());
    ASSERT_TRUE(PumpUntil([&] { return PageWindowCount() == 2; }));
    EXPECT_EQ(m_pMain->m_nTabCount, 2);
}

// ---- the web proxy -------------------------------------------------------------------------

TEST_F(PageFramesTest, ProgramNavigationsGoThroughThePagesWebProxy)
{
    CPellbrookView* pView = OpenAndWait(Url("/start.html"), TRUE);
    ASSERT_NE(pView, nullptr);
    pView->m_bWebProxy = TRUE;
    // The test server's third page plays the proxy, so its request list shows exactly what the
    // program built. The %s is where the wanted address goes.
    pView->m_strWebProxy = (Url("/third.html") + "?u=%s").c_str();
    s_server->ClearRequests();
    pView->Navigate(Url("/second.html").c_str());
    EXPECT_EQ(pView->m_nProgress, -1);
    ASSERT_TRUE(PumpUntil([&] { return !s_server->Requests().empty(); }));
    // The address is escaped before it goes into the template, with ":" as %3A and "/" as %2F.
    // Unescaped, its own punctuation could be read as part of the proxy's address.
    EXPECT_EQ(s_server->Requests()[0].path, "/third.html?u=http%3A%2F%2F127.0.0.1%3A" +
                                                std::to_string(s_server->Port()) + "%2Fsecond.html");

    // Switching proxies skips addresses the proxy leaves alone.
    s_server->ClearRequests();
    pView->m_bWebProxy = FALSE;
    // The last argument, TRUE, marks this as a switch of proxy. The loopback address is one the
    // proxy leaves alone, so the page has nothing to reload and the server sees no request.
    pView->Navigate(Url("/second.html").c_str(), 0, nullptr, nullptr, nullptr, 0, TRUE);
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(s_server->Requests().empty());
}

// ---- closing -----------------------------------------------------------------------------

TEST_F(PageFramesTest, ClosingPushesUndoEntriesAndBringsTheNeighbourForward)
{
    CPellbrookView* pA = OpenAndWait(Url("/start.html"), TRUE);
    CPellbrookView* pB = OpenAndWait(Url("/second.html"), TRUE);
    CPellbrookView* pC = OpenAndWait(Url("/third.html"), TRUE);
    ASSERT_TRUE(pA && pB && pC);
    ASSERT_EQ(m_pMain->GetActiveChildFrame(), pC->GetChildFrame());

    // CloseSequence 2: the left neighbour.
    pC->GetChildFrame()->SendMessage(WM_CLOSE);
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), pB->GetChildFrame());
    EXPECT_EQ(m_pMain->m_nTabCount, 2);
    EXPECT_EQ(m_pMain->m_nUndoCloseEnd, 1);
    EXPECT_EQ(Text(m_pMain->m_strUndoCloseUrl[0]), Url("/third.html"));
    EXPECT_EQ(Text(m_pMain->m_strUndoCloseTitle[0]), "Third Page");
    EXPECT_EQ(Text(m_pMain->GetTabText(1)), "2-Second Page");

    // A background page closes without changing the front one.
    pA->GetChildFrame()->SendMessage(WM_CLOSE);
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), pB->GetChildFrame());
    // With the first page gone the second moves to index 0, and its number must follow from 2 to
    // 1.
    EXPECT_EQ(Text(m_pMain->GetTabText(0)), "1-Second Page") << "renumbered";

    // A blank page leaves no undo entry.
    CChildFrame* pBlank = m_pMain->OpenUrl(OPENURL_NEW_ONLY, PAGE_KIND_BLANK, nullptr, nullptr, TRUE);
    ASSERT_TRUE(WaitLoaded(pBlank->m_pView, "about:blank"));
    pBlank->SendMessage(WM_CLOSE);
    // The two entries are the third page and the first page. Closing the blank page leaves the end
    // where it was.
    EXPECT_EQ(m_pMain->m_nUndoCloseEnd, 2);
}

TEST_F(PageFramesTest, TheCloseSequenceChoosesThePageThatComesForward)
{
    struct {
        int sequence;
        // The page being closed is B, in the middle. Index 2 is its right neighbour C and index 0
        // its left neighbour A.
        int front;  // index among A, B, C
    } const cases[] = {{0, 2}, {1, 2}, {2, 0}};
    for (const auto& c : cases) {
        CloseAllPages();
        m_pMain->m_nCloseSequence = c.sequence;
        CPellbrookView* views[] = {OpenAndWait(Url("/start.html"), TRUE), OpenAndWait(Url("/second.html"), TRUE),
                                   OpenAndWait(Url("/third.html"), TRUE)};
        ASSERT_TRUE(views[0] && views[1] && views[2]);
        // The first page is second in the z-order: the one MDI itself would bring forward.
        m_pMain->MDIActivate(views[0]->GetChildFrame());
        // Activating A and then B leaves the z-order B, A, C. MDI by itself would bring A forward
        // when B closes, so the two sequences that expect C show that the program makes its own
        // choice.
        m_pMain->MDIActivate(views[1]->GetChildFrame());
        views[1]->GetChildFrame()->SendMessage(WM_CLOSE);
        EXPECT_EQ(m_pMain->GetActiveChildFrame(), views[c.front]->GetChildFrame()) << c.sequence;
        EXPECT_EQ(m_pMain->GetSelectedTab(), m_pMain->FindTab(views[c.front]->GetChildFrame())) << c.sequence;
    }
}

TEST_F(PageFramesTest, KeepOnePageKeepsTheLastBlankPageAndReplacesTheLastOther)
{
    m_pMain->m_bKeepOnePage = TRUE;
    CChildFrame* pBlank = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_BLANK, nullptr, nullptr, TRUE);
    ASSERT_TRUE(WaitLoaded(pBlank->m_pView, "about:blank"));
    pBlank->SendMessage(WM_CLOSE);
    EXPECT_EQ(m_pMain->FindTab(pBlank), 0) << "the last blank page cannot be closed";
    // Destroying the window directly goes around the refusal, which sits in the handling of
    // WM_CLOSE. The test needs to start again with no page.
    pBlank->DestroyWindow();
    PumpUntil([] { return false; }, 30);

    CPellbrookView* pView = OpenAndWait(Url("/start.html"), TRUE);
    ASSERT_NE(pView, nullptr);
    // The handle is kept because the frame object may no longer exist after the close; a handle
    // can still be passed to IsWindow.
    HWND hFrame = pView->GetChildFrame()->m_hWnd;
    ::SendMessage(hFrame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(hFrame));
    ASSERT_EQ(m_pMain->m_nTabCount, 1) << "a new blank page took its place";
    EXPECT_TRUE(WaitLoaded(m_pMain->GetTabFrame(0)->m_pView, "about:blank"));
}

TEST_F(PageFramesTest, ALockedTabAsksBeforeItCloses)
{
    CPellbrookView* pView = OpenAndWait(Url("/start.html"), TRUE);
    ASSERT_NE(pView, nullptr);
    CChildFrame* pFrame = pView->GetChildFrame();
    pFrame->m_bLocked = TRUE;
    {
        // The helper has to exist before WM_CLOSE is sent, because SendMessage returns only when
        // the box is closed. The inner block joins its thread before the next helper starts, so
        // two of them never look for the same box.
        MessageBoxAnswer answer(IDNO);
        pFrame->SendMessage(WM_CLOSE);
        EXPECT_TRUE(answer.Answered());
    }
    EXPECT_EQ(m_pMain->FindTab(pFrame), 0);
    {
        MessageBoxAnswer answer(IDYES);
        pFrame->SendMessage(WM_CLOSE);
        EXPECT_TRUE(answer.Answered());
    }
    EXPECT_EQ(m_pMain->m_nTabCount, 0);
}

// ---- protected tabs ------------------------------------------------------------------------

TEST_F(PageFramesTest, AProtectedTabAsksOnceUntilAnotherPageWasInFront)
{
    CPellbrookView* pA = OpenAndWait(Url("/start.html"), TRUE);
    CPellbrookView* pB = OpenAndWait(Url("/second.html"), TRUE);
    ASSERT_TRUE(pA && pB);
    CChildFrame* pProtected = pA->GetChildFrame();
    pProtected->m_bProtected = TRUE;
    pProtected->m_strPassword = "Secret";
    // The test protects the tab by setting its fields directly, so it also has to keep the main
    // frame's count of protected tabs in step.
    m_pMain->m_nProtectedTabs = 1;

    // A wrong password (case counts) leaves it behind.
    g_nPasswordAnswer = IDOK;
    g_strPasswordTyped = "secret";
    {
        // This button answers the message about the wrong password. The password prompt itself
        // shows no box here, because the fake answers it.
        MessageBoxAnswer answer(IDOK);  // "Password is incorrect."
        m_pMain->MDIActivate(pProtected);
        EXPECT_TRUE(answer.Answered());
    }
    EXPECT_EQ(g_nPasswordAsked, 1);
    EXPECT_NE(m_pMain->GetActiveChildFrame(), pProtected);
    EXPECT_TRUE(pA->GetStyle() & WS_VISIBLE) << "its view is shown again";

    // The right one lets it in.
    m_pMain->MDIActivate(pB->GetChildFrame());
    g_strPasswordTyped = "Secret";
    m_pMain->MDIActivate(pProtected);
    EXPECT_EQ(g_nPasswordAsked, 2);
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), pProtected);
    EXPECT_TRUE(pA->GetStyle() & WS_VISIBLE);

    // Again at once: no question.
    m_pMain->MDIActivate(pProtected);
    // The tab is already in front, so activating it again isn't a new entry and the number of
    // prompts stays at 2.
    EXPECT_EQ(g_nPasswordAsked, 2);

    // Another page in between: asked again.
    m_pMain->MDIActivate(pB->GetChildFrame());
    m_pMain->MDIActivate(pProtected);
    EXPECT_EQ(g_nPasswordAsked, 3);

    // A protected page closed is not offered for undo.
    int nEnd = m_pMain->m_nUndoCloseEnd;
    // An undo entry would keep the address and title of a page that was behind a password, so the
    // end of the list must not move.
    pProtected->SendMessage(WM_CLOSE);
    EXPECT_EQ(m_pMain->m_nUndoCloseEnd, nEnd);
    EXPECT_EQ(m_pMain->m_nProtectedTabs, 0);
}

TEST_F(PageFramesTest, CancellingThePasswordWhenEveryTabIsProtectedOpensABlankPage)
{
    CPellbrookView* pA = OpenAndWait(Url("/start.html"), TRUE);
    CPellbrookView* pB = OpenAndWait(Url("/second.html"), TRUE);
    ASSERT_TRUE(pA && pB);
    for (CPellbrookView* pView : {pA, pB}) {
        pView->GetChildFrame()->m_bProtected = TRUE;
        pView->GetChildFrame()->m_strPassword = "x";
    }
    // Both pages are protected, so after a cancelled prompt there is no open page left to fall
    // back on. The program has to make a third tab rather than show either page or ask for the
    // second password.
    m_pMain->m_nProtectedTabs = 2;
    g_nPasswordAnswer = IDCANCEL;
    m_pMain->MDIActivate(pA->GetChildFrame());
    EXPECT_EQ(g_nPasswordAsked, 1);
    EXPECT_EQ(m_pMain->m_nTabCount, 3);
    CChildFrame* pActive = m_pMain->GetActiveChildFrame();
    ASSERT_NE(pActive, nullptr);
    EXPECT_NE(pActive, pA->GetChildFrame());
    EXPECT_NE(pActive, pB->GetChildFrame());
    EXPECT_TRUE(WaitLoaded(pActive->m_pView, "about:blank"));
}

} // namespace

namespace {

// ---- download control ------------------------------------------------------------------------

TEST_F(PageFramesTest, ThePagesDownloadFlagsDecideWhetherItsPicturesLoad)
{
    CPellbrookView* pView = OpenAndWait(Url("/start.html"), TRUE);
    ASSERT_NE(pView, nullptr);
    auto pictureRequested = [] {
        for (const CTestHttpRequest& request : s_server->Requests()) {
            if (request.path == "/pic.gif")
                return true;
        }
        return false;
    };
    struct {
        DWORD dwFlags;
        bool picture;
    } const cases[] = {{0, false}, {DLCTL_DLIMAGES, true}};
    for (const auto& c : cases) {
        pView->m_dwDownloadFlags = c.dwFlags;
        // Changing the field alone isn't the whole step: this call applies it to the page, and
        // m_dwAppliedDownloadFlags shows what was applied. It comes before the navigation so that
        // the new page loads under the new flags.
        pView->ApplyDownloadFlags();
        EXPECT_EQ(pView->m_dwAppliedDownloadFlags, c.dwFlags);
        s_server->ClearRequests();
        pView->Navigate(Url("/picture.html").c_str());
        ASSERT_TRUE(WaitLoaded(pView, Url("/picture.html")));
        // The page can count as loaded before its picture is asked for, so a late request gets
        // another 100 ms to arrive.
        PumpUntil([] { return false; }, 100);
        EXPECT_EQ(pictureRequested(), c.picture) << c.dwFlags;
        // Leaving the picture page makes the next pass a fresh navigation to it instead of one to
        // the address already shown.
        pView->Navigate(Url("/start.html").c_str());
        ASSERT_TRUE(WaitLoaded(pView, Url("/start.html")));
    }
    // The zone rule's two answers.
    pView->SetZoneDownloadFlags();
    EXPECT_EQ(pView->m_dwDownloadFlags, (DWORD)(DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS));
    pView->RestoreDownloadFlags();
    EXPECT_EQ(pView->m_dwDownloadFlags, (DWORD)DLCTL_DLIMAGES);
}

} // namespace

namespace {

// ---- the start-page lock ---------------------------------------------------------------------

TEST_F(PageFramesTest, ALockedStartPageIsPutBackWhenAPageChangedIt)
{
    const char kKey[] = "Software\\Microsoft\\Internet Explorer\\Main";
    // The test writes to the real start-page setting of the current user, so the value found is
    // kept here and written back at the end.
    CString strSaved = RegGetString(HKEY_CURRENT_USER, kKey, "Start Page");
    g_bLockHomepage = TRUE;
    m_pMain->m_strHomePage = "http://home.example/";
    for (const char* changed : {"http://other.example/", "about:blank", ""}) {
        RegSetString(HKEY_CURRENT_USER, kKey, "Start Page", changed);
        // Nothing here asks for the start page to be repaired. Opening and loading a page is what
        // must put the registry value back, while the program's own copy stays unchanged.
        CPellbrookView* pView = OpenAndWait(Url("/start.html"), TRUE);
        ASSERT_NE(pView, nullptr);
        EXPECT_EQ(Text(RegGetString(HKEY_CURRENT_USER, kKey, "Start Page")), "http://home.example/") << changed;
        EXPECT_EQ(Text(m_pMain->m_strHomePage), "http://home.example/") << changed;
        // Closing the page makes the next value meet a newly opened one, as the first did.
        CloseAllPages();
    }
    g_bLockHomepage = FALSE;
    RegSetString(HKEY_CURRENT_USER, kKey, "Start Page", strSaved);
}

} // namespace

// A page view whose window cannot be made, as when no page engine can be had.
class CFailingPageView : public CPellbrookView {
    // The frame makes its view from a runtime class, so this type needs MFC's dynamic creation,
    // with the matching IMPLEMENT macro below.
    DECLARE_DYNCREATE(CFailingPageView)
public:
    BOOL Create(LPCTSTR, LPCTSTR, DWORD, const RECT&, CWnd*, UINT, void*) override
    {
        // This works only for an object made with new, as MFC's runtime class does. Nothing may
        // touch a member after it, and the return uses none.
        delete this;  // as a view that fails deletes itself
        return FALSE;
    }
};
IMPLEMENT_DYNCREATE(CFailingPageView, CPellbrookView)

namespace {

TEST_F(PageFramesTest, AFrameWhoseViewFailsIsNotMade)
{
    CCreateContext context;
    // The context tells the frame which view class to create, and this is how the failing view
    // gets in without any change to CChildFrame.
    context.m_pNewViewClass = RUNTIME_CLASS(CFailingPageView);
    // CreateObject only constructs the C++ object; the window and its view come with Create.
    CChildFrame* pFrame = static_cast<CChildFrame*>(RUNTIME_CLASS(CChildFrame)->CreateObject());
    // The frame must report the view's failure as its own and leave neither a window nor a tab.
    // MFC frame windows delete themselves with their window, so the test doesn't use pFrame after
    // this line.
    EXPECT_FALSE(pFrame->Create(nullptr, "", WS_CHILD | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, m_pMain, &context));
    EXPECT_EQ(PageWindowCount(), 0);
    EXPECT_EQ(m_pMain->m_nTabCount, 0);
}

} // namespace
