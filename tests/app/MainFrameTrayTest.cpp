// The tray icon, hiding to it, and the show/hide hot key on the test host's
// main frame: the icon in Wine's own tray window clicked, a failed add, a
// restarted tray, minimize and close to the tray, a protected page's
// password on the way back, and a held hot key.
#include "app/HostFrameTest.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "res/resource.h"
#include "support/KeyInput.h"
#include "support/WineTray.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Keys no other test registers.
const UINT kTestModifiers = MOD_CONTROL | MOD_ALT;
const UINT kTestKey = VK_F9;

int g_nShellAdds = 0;
BOOL g_bShellFails = FALSE;
// Stands in for Shell_NotifyIcon so that most tests need no real tray. An add is counted even when
// it is made to fail.
BOOL WINAPI FakeShellNotifyIcon(DWORD dwMessage, NOTIFYICONDATAA*)
{
    if (dwMessage == NIM_ADD)
        g_nShellAdds++;
    return !g_bShellFails;
}

void Pump(DWORD ms)
{
    HtmlViewTestHost::PumpUntil([] { return false; }, ms);
}

class MainFrameTrayTest : public HostFrameTest {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        // Starts without pages, so that a page left open elsewhere, perhaps a protected one, has
        // no part in showing the window.
        HtmlViewTestHost::CloseAllPages();
        m_pMain->m_bMinimizeToTray = TRUE;
        m_pMain->m_bCloseToTray = TRUE;
        m_pMain->m_bCloseAllWhenCloseToTray = FALSE;
        m_pMain->m_bShowTrayIcon = TRUE;
        g_nShellAdds = 0;
        g_bShellFails = FALSE;
        CMainFrame::s_pfnShellNotifyIcon = FakeShellNotifyIcon;
        m_askPassword = CChildFrame::s_askPassword;
    }
    void TearDown() override
    {
        // The real function comes back before the icon is deleted, so an icon put in the real tray
        // by a test that stopped early is removed there.
        CMainFrame::s_pfnShellNotifyIcon = m_pfnShell;
        m_pMain->DeleteTrayIcon();
        m_pMain->RegisterShowHideHotKey(0, 0);
        CChildFrame::s_askPassword = m_askPassword;
        // A test may leave the window minimized, hidden or both; the first call undoes the one,
        // the second the other.
        m_pMain->ShowWindow(SW_RESTORE);
        m_pMain->ShowWindow(SW_SHOW);
        HtmlViewTestHost::CloseAllPages();
        HtmlViewTestHost::BringToFront();
    }

    // A minimized window still counts as visible for Windows, so both checks are needed.
    bool Shown() { return m_pMain->IsWindowVisible() && !m_pMain->IsIconic(); }
    bool WaitHidden() { return HtmlViewTestHost::PumpUntil([&] { return !m_pMain->IsWindowVisible(); }, 3000); }
    bool WaitShown() { return HtmlViewTestHost::PumpUntil([&] { return Shown(); }, 3000); }

    // Initialised when the fixture is constructed, before SetUp puts in the fake, so it holds the
    // function that was in use before.
    BOOL(WINAPI* m_pfnShell)(DWORD, NOTIFYICONDATAA*) = CMainFrame::s_pfnShellNotifyIcon;
    std::function<int(CString&)> m_askPassword;
};

TEST_F(MainFrameTrayTest, AClickOnTheIconInWinesTrayHidesAndShowsTheWindow)
{
    CMainFrame::s_pfnShellNotifyIcon = m_pfnShell;
    // The new icon is found by comparing with those already there, so this must be taken before
    // the icon is added.
    std::vector<HWND> before = WineTrayIcons();
    ASSERT_TRUE(m_pMain->AddTrayIcon());
    HWND hIcon = nullptr;
    ASSERT_TRUE(HtmlViewTestHost::PumpUntil([&] { return (hIcon = NewWineTrayIcon(before)) != nullptr; }, 5000));
    for (bool bHides : {true, false}) {
        // The same icon is clicked twice: the first click hides the window, the second shows it.
        ClickWineTrayIcon(hIcon);
        EXPECT_TRUE(bHides ? WaitHidden() : WaitShown()) << bHides;
    }
    EXPECT_TRUE(m_pMain->DeleteTrayIcon());
    EXPECT_TRUE(HtmlViewTestHost::PumpUntil([&] { return !HasWineTrayIcon(hIcon); }, 5000));
}

TEST_F(MainFrameTrayTest, WithoutAnIconInTheTrayMinimizeAndCloseStayOnTheTaskBar)
{
    g_bShellFails = TRUE;
    EXPECT_FALSE(m_pMain->AddTrayIcon());
    // The user's wish for an icon outlives the failed add; m_bTrayIconAdded tells whether one is
    // really there.
    EXPECT_TRUE(m_pMain->m_bShowTrayIcon);
    // A hot key would be another way back to a hidden window, and the checks below need there to
    // be none.
    ASSERT_FALSE(g_bHotKeyRegistered);

    // Minimizing to the tray is switched on, but with no icon the window would be out of reach, so
    // it is minimized in the ordinary way: iconic, yet still visible.
    m_pMain->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
    Pump(100);
    EXPECT_TRUE(m_pMain->IsIconic());
    EXPECT_TRUE(m_pMain->IsWindowVisible());
    m_pMain->ShowWindow(SW_RESTORE);
    m_pMain->OnFileHideShow();
    Pump(50);
    EXPECT_TRUE(Shown());

    // The restarted tray takes the icon again, and with it the window hides.
    g_bShellFails = FALSE;
    m_pMain->SendMessage(CMainFrame::s_uTaskbarCreated);
    // One failed add at the start and one when the tray announced itself.
    EXPECT_EQ(g_nShellAdds, 2);
    EXPECT_TRUE(m_pMain->m_bTrayIconAdded);
    m_pMain->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    EXPECT_TRUE(WaitHidden());
    EXPECT_TRUE(::IsWindow(m_pMain->m_hWnd));  // hidden, not closed
}

TEST_F(MainFrameTrayTest, AProtectedPageAsksForItsPasswordOnTheWayBack)
{
    ASSERT_TRUE(m_pMain->AddTrayIcon());
    CTestHtmlView* pView = HtmlViewTestHost::OpenPage();
    ASSERT_NE(pView, nullptr);
    CChildFrame* pFrame = m_pMain->GetActiveChildFrame();
    ASSERT_NE(pFrame, nullptr);
    pFrame->m_bProtected = TRUE;
    pFrame->m_strPassword = "Secret";
    int nAsked = 0;
    CString strAnswer;
    int nResult = IDCANCEL;
    // Captures by reference, so the test changes the answer and the result between calls. TearDown
    // must put the old function back, as these locals are gone by then.
    CChildFrame::s_askPassword = [&](CString& strPassword) {
        nAsked++;
        strPassword = strAnswer;
        return nResult;
    };

    m_pMain->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE);
    ASSERT_TRUE(WaitHidden());
    // An id of 0 toggles the window as the hot key does. Hiding never asks; showing does, and
    // anything but IDOK leaves the window hidden.
    m_pMain->OnHotKey(0, 0);  // cancelled: back to the tray
    EXPECT_EQ(nAsked, 1);
    EXPECT_FALSE(m_pMain->IsWindowVisible());
    strAnswer = "Secret";
    nResult = IDOK;
    m_pMain->OnHotKey(0, 0);
    EXPECT_EQ(nAsked, 2);
    EXPECT_TRUE(WaitShown());

    // A later copy's hand-off shows it without a question.
    m_pMain->OnHotKey(0, 0);
    ASSERT_TRUE(WaitHidden());
    // An id of 1 only shows the window and skips the question, so the count stays at 2.
    m_pMain->OnHotKey(1, 0);
    EXPECT_EQ(nAsked, 2);
    EXPECT_TRUE(WaitShown());

    // Minimized to the task bar (no way back by the tray): restoring asks too.
    m_pMain->DeleteTrayIcon();
    // Calling ShowWindow directly bypasses the frame's handling of SC_MINIMIZE, and with the icon
    // gone the window is simply on the task bar.
    m_pMain->ShowWindow(SW_MINIMIZE);
    nResult = IDCANCEL;
    m_pMain->SendMessage(WM_SYSCOMMAND, SC_RESTORE);
    EXPECT_EQ(nAsked, 3);
    EXPECT_TRUE(m_pMain->IsIconic());
    nResult = IDOK;
    m_pMain->SendMessage(WM_SYSCOMMAND, SC_RESTORE);
    EXPECT_EQ(nAsked, 4);
    EXPECT_FALSE(m_pMain->IsIconic());
}

TEST_F(MainFrameTrayTest, AHeldHotKeyTogglesOnceUntilItIsReleased)
{
    ASSERT_TRUE(HtmlViewTestHost::BringToFront());
    ASSERT_TRUE(m_pMain->RegisterShowHideHotKey(kTestModifiers, kTestKey));
    ASSERT_TRUE(g_bHotKeyRegistered);
    SendKeyEvent(VK_CONTROL, false);
    SendKeyEvent(VK_MENU, false);
    // Three presses without a release, as a held key repeats. The first hides the window; if the
    // repeats toggled too, the second would show it again.
    for (int i = 0; i < 3; i++) {
        SendKeyEvent((WORD)kTestKey, false);
        if (i == 0)
            EXPECT_TRUE(WaitHidden());
        else
            Pump(150);
        EXPECT_FALSE(m_pMain->IsWindowVisible()) << i;
    }
    SendKeyEvent((WORD)kTestKey, true);
    // WM_HOTKEY reports no release, so the frame has to notice it for itself. Pressing again
    // before it has done so would count as one more repeat and show nothing.
    EXPECT_TRUE(HtmlViewTestHost::PumpUntil([&] { return !m_pMain->m_hotKeyRepeat.IsHeld(); }, 3000));
    SendKeyEvent((WORD)kTestKey, false);
    SendKeyEvent((WORD)kTestKey, true);
    EXPECT_TRUE(WaitShown());
    // Keys pressed by SendInput stay down until released and would otherwise change the input of
    // later tests.
    SendKeyEvent(VK_MENU, true);
    SendKeyEvent(VK_CONTROL, true);
    Pump(50);
}

TEST_F(MainFrameTrayTest, AHotKeyTakenElsewhereIsNotRegistered)
{
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), "other", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    // Windows gives a key combination to one window at a time, so the frame's own attempt below
    // must fail. The id 7 belongs to this window and is needed again to release the key.
    ASSERT_TRUE(::RegisterHotKey(other.m_hWnd, 7, kTestModifiers, kTestKey));
    EXPECT_FALSE(m_pMain->RegisterShowHideHotKey(kTestModifiers, kTestKey));
    EXPECT_FALSE(g_bHotKeyRegistered);
    // No tray and no hot key: the window does not hide.
    m_pMain->OnFileHideShow();
    EXPECT_TRUE(Shown());
    ::UnregisterHotKey(other.m_hWnd, 7);
    other.DestroyWindow();
}

} // namespace
