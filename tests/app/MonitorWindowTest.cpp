// The monitor window on the test host's frame, driven as a user drives it:
// the command shows it on top and see-through at its stored place (brought
// back from off the screen), hides it and shows it again; the real mouse
// drags it, right-clicks it for the tray menu and double-clicks it to hide
// and show the main window; a shortcut dropped on it while the main window
// is hidden opens its page; and the load percentage shows on it while a
// slow page loads, the window itself staying.
#include "pages/PageTestSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/MonitorDlg.h"
#include "app/SettingsAccess.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "support/TempFolder.h"

#include <shlobj.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The file list of a drop from the shell, as WM_DROPFILES carries it.
HDROP MakeDrop(const std::string& file)
{
    // The two bytes past the name stay zero from GMEM_ZEROINIT: the first ends the path, the
    // second ends the list, as the drop format asks. The zeroed fWide field marks the names as
    // ANSI, which matches the char copy below.
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + file.size() + 2);
    DROPFILES* p = (DROPFILES*)::GlobalLock(h);
    // An offset in bytes from the start of the block, not a pointer; p + 1 below is that same
    // place.
    p->pFiles = sizeof(DROPFILES);
    std::memcpy(p + 1, file.c_str(), file.size());
    ::GlobalUnlock(h);
    // The block is not freed here: the handle goes out as the WPARAM of WM_DROPFILES.
    return (HDROP)h;
}

// What the update handler of a command says.
class CCheckUI : public CCmdUI {
public:
    // Replaces the MFC version, which would act on a menu item; here there is none, so the value
    // is just kept. It stays -1 when the handler never calls SetCheck.
    void SetCheck(int nCheck) override { m_nCheck = nCheck; }
    int m_nCheck = -1;
};

// The messages the main frame is sent while a test records them.
std::vector<std::pair<UINT, LPARAM>> g_sentToMain;
HWND g_hRecordedMain = nullptr;
// A WH_CALLWNDPROC hook runs before the window procedure and sees messages that are sent, not
// those that are posted. It takes no part in handling them: it notes the two kinds of interest for
// the recorded window and passes the call on.
LRESULT CALLBACK RecordSent(int nCode, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* p = (const CWPSTRUCT*)lParam;
    if (nCode == HC_ACTION && p->hwnd == g_hRecordedMain && (p->message == WM_TRAY_NOTIFY || p->message == WM_HOTKEY))
        g_sentToMain.push_back({p->message, p->lParam});
    return ::CallNextHookEx(nullptr, nCode, wParam, lParam);
}

// The real mouse: each event at a screen point, all in one call so that a
// drag's modal loop finds the rest of them queued.
void MouseEvents(const std::vector<std::pair<POINT, DWORD>>& events)
{
    int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
    std::vector<INPUT> in;
    for (const auto& e : events) {
        INPUT i = {};
        i.type = INPUT_MOUSE;
        // Absolute mouse input runs from 0 to 65535 across the primary display, whatever its size.
        // Adding half of cx rounds to the nearest step: on a screen 1920 wide, x = 316 gives
        // (20709060 + 960) / 1919 = 10792, and the last column, 1919, gives exactly 65535.
        i.mi.dx = (e.first.x * 65535 + cx / 2) / (cx - 1);
        i.mi.dy = (e.first.y * 65535 + cy / 2) / (cy - 1);
        // Every event carries its position, so a button goes down or up at its own point; a flag
        // of 0 in the list is a plain move.
        i.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | e.second;
        in.push_back(i);
    }
    ::SendInput((UINT)in.size(), in.data(), sizeof(INPUT));
}

// Each test calls ShowAt first, which makes a fresh monitor window through the real command; Rect,
// Centre, Alpha and the percentage helpers then use Dlg() without a null check. The main frame is
// shared state, so whatever a test changes on it is put back in TearDown.
class MonitorWindowTest : public PageTestSuite {
protected:
    void SetUp() override
    {
        PageTestSuite::SetUp();
        // Kept so that TearDown can restore it; the tests then count on an opacity of 180 whatever
        // the settings hold.
        m_nOldTrans = m_pMain->m_nMonitorTrans;
        m_pMain->m_nMonitorTrans = 180;
    }
    void TearDown() override
    {
        // The hook comes off before the windows are touched, so the messages of the clean-up are
        // not recorded.
        if (m_hHook)
            ::UnhookWindowsHookEx(m_hHook);
        DestroyMonitor();
        // Done after the window is gone, so the stored place ends at the defaults whatever a test
        // wrote there.
        WriteSetting(Settings::MonitorLeft, Settings::MonitorLeft.nDefault);
        WriteSetting(Settings::MonitorTop, Settings::MonitorTop.nDefault);
        m_pMain->m_nMonitorTrans = m_nOldTrans;
        // A test may end with the main window hidden, by a double click or the hot key; the next
        // one expects it shown.
        m_pMain->ShowWindow(SW_SHOW);
        PageTestSuite::TearDown();
    }

    CMonitorDlg* Dlg() { return static_cast<CMonitorDlg*>(m_pMain->m_pMonitorDlg); }
    // As the frame's close does it, so that the next command makes it anew.
    void DestroyMonitor()
    {
        // The object can exist without a window, so both are checked. The window goes first, then
        // the object that wraps it.
        if (Dlg() && Dlg()->m_hWnd)
            Dlg()->DestroyWindow();
        delete Dlg();
        // Without this, Dlg() would hand out the deleted object, and ShowAt, which comes through
        // here each time, would delete it twice.
        m_pMain->m_pMonitorDlg = nullptr;
    }
    // Sent, not posted: the handler has run by the time this returns, so the tests can check its
    // effect on the next line.
    void Command() { m_pMain->SendMessage(WM_COMMAND, ID_TOOLS_MONITOR); }
    int Checked()
    {
        CCheckUI ui;
        ui.m_nID = ID_TOOLS_MONITOR;
        m_pMain->OnUpdateToolsMonitor(&ui);
        return ui.m_nCheck;
    }
    // Shown by the command at (nLeft, nTop) as stored.
    CMonitorDlg* ShowAt(int nLeft, int nTop)
    {
        // The old window has to go first: the command would otherwise toggle the existing one
        // instead of making one at the stored place.
        DestroyMonitor();
        WriteSetting(Settings::MonitorLeft, nLeft);
        WriteSetting(Settings::MonitorTop, nTop);
        Command();
        return Dlg() && Dlg()->m_hWnd && Dlg()->IsWindowVisible() ? Dlg() : nullptr;
    }
    CRect Rect()
    {
        CRect rc;
        Dlg()->GetWindowRect(&rc);
        return rc;
    }
    POINT Centre()
    {
        CRect rc = Rect();
        // Half of the window's 32 by 32 pixels, in screen coordinates.
        return {rc.left + 16, rc.top + 16};
    }
    int Alpha()
    {
        BYTE b = 0;
        DWORD dwFlags = 0;
        COLORREF key = 0;
        // Gives -1 when the window is not layered, when its attributes cannot be read, or when no
        // alpha is in force, so that none of these passes for a real opacity of 0 to 255.
        if (!(Dlg()->GetExStyle() & WS_EX_LAYERED) || !::GetLayeredWindowAttributes(Dlg()->m_hWnd, &key, &b, &dwFlags))
            return -1;
        return dwFlags & LWA_ALPHA ? (int)b : -1;
    }
    // A minimised window still counts as visible to Windows, hence the second test.
    bool MainShown() { return m_pMain->IsWindowVisible() && !m_pMain->IsIconic(); }
    void RecordMessagesToMain()
    {
        g_sentToMain.clear();
        g_hRecordedMain = m_pMain->m_hWnd;
        // Limited to this thread, which is why no module handle is needed. The list is emptied and
        // the window set beforehand, so that the hook finds both ready from its first call.
        m_hHook = ::SetWindowsHookExA(WH_CALLWNDPROC, RecordSent, nullptr, ::GetCurrentThreadId());
    }
    std::string PercentText()
    {
        CString s;
        Dlg()->m_wndPercent.GetWindowText(s);
        return Text(s);
    }
    // IsWindowVisible also looks at the parents, so this is false while the monitor window itself
    // is hidden.
    bool PercentShown() { return Dlg()->m_wndPercent.IsWindowVisible() != FALSE; }

    HHOOK m_hHook = nullptr;
    int m_nOldTrans = 180;
};

TEST_F(MonitorWindowTest, TheCommandShowsItOnTopSeeThroughAtItsPlaceThenHidesAndShowsIt)
{
    ASSERT_NE(ShowAt(300, 200), nullptr);
    EXPECT_EQ(Rect(), CRect(300, 200, 332, 232));
    EXPECT_TRUE(Dlg()->GetExStyle() & WS_EX_TOPMOST);
    EXPECT_EQ(Alpha(), 180);
    EXPECT_EQ(Checked(), 1);
    EXPECT_EQ(::GetForegroundWindow(), m_pMain->m_hWnd) << "the main window keeps the front";

    // Kept to tell hiding from destroying: the second command must leave this handle valid, and
    // the third must show the same window again.
    HWND hMonitor = Dlg()->m_hWnd;
    Command();
    EXPECT_FALSE(Dlg()->IsWindowVisible());
    EXPECT_EQ(Checked(), 0);
    EXPECT_TRUE(::IsWindow(hMonitor)) << "hidden, not destroyed";
    Command();
    EXPECT_TRUE(Dlg()->IsWindowVisible());
    EXPECT_EQ(Dlg()->m_hWnd, hMonitor);
    EXPECT_EQ(Rect(), CRect(300, 200, 332, 232)) << "where it was";
}

TEST_F(MonitorWindowTest, APlaceOffEveryDisplayComesBackOnTheNearestOne)
{
    MONITORINFO mi = {};
    mi.cbSize = sizeof(mi);
    ASSERT_TRUE(::GetMonitorInfoA(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi));
    // The work area leaves out the taskbar, so a window brought back must not end up beneath it.
    const CRect work = mi.rcWork;
    // A place wholly outside is moved just far enough for all 32 pixels to fit. With a work area
    // of 0,0 to 1920,1040, (100000, 50) becomes (1888, 50) and (200, 2000000000) becomes (200,
    // 1008). A left edge 20 pixels out still shows 12 pixels and stays. The last case uses the
    // smallest and largest int, where adding the window's size to the stored value would overflow.
    struct Case {
        int nLeft, nTop;
        CPoint expected;
    } cases[] = {
        {653, 180, CPoint(653, 180)},                              // the default, on screen
        {work.left - 20, 180, CPoint(work.left - 20, 180)},         // partly on screen: left alone
        {100000, 50, CPoint(work.right - 32, 50)},
        {-100000, -100000, CPoint(work.left, work.top)},
        {200, 2000000000, CPoint(200, work.bottom - 32)},
        {-2147483647 - 1, 2147483647, CPoint(work.left, work.bottom - 32)},
    };
    for (const Case& c : cases) {
        ASSERT_NE(ShowAt(c.nLeft, c.nTop), nullptr) << c.nLeft << "," << c.nTop;
        EXPECT_EQ(Rect().TopLeft(), c.expected) << c.nLeft << "," << c.nTop;
        EXPECT_EQ(Rect().Size(), CSize(32, 32));
    }
}

TEST_F(MonitorWindowTest, TheOpacityChangesAtOnceAnd255IsOpaque)
{
    ASSERT_NE(ShowAt(300, 200), nullptr);
    // At 255 the window must still be layered, or Alpha() would give -1; leaving the layered style
    // is ToggleLayered's work.
    for (int nAlpha : {255, 60, 180}) {
        Dlg()->SetAlpha(nAlpha);
        EXPECT_EQ(Alpha(), nAlpha);
    }
    // Flipping twice leaves it where it was.
    Dlg()->ToggleLayered(255);
    EXPECT_FALSE(Dlg()->GetExStyle() & WS_EX_LAYERED);
    // The style was taken off just above, so this call puts it back, with the opacity passed in.
    Dlg()->ToggleLayered(90);
    EXPECT_EQ(Alpha(), 90);
}

TEST_F(MonitorWindowTest, ALeftPressDragsItAndTheMainWindowComesForward)
{
    ASSERT_NE(ShowAt(300, 200), nullptr);
    ASSERT_EQ(::WindowFromPoint(Centre()), Dlg()->m_hWnd) << "the icon lets the mouse through";
    // Taken once before the drag: Centre() follows the window and would give other points once it
    // moves.
    POINT from = Centre();
    // The pointer ends 60 right and 40 down of where it was pressed, so the corner must go from
    // (300, 200) to (360, 240). The step between gives the drag a move before the final one.
    MouseEvents({{from, 0},
                 {from, MOUSEEVENTF_LEFTDOWN},
                 {{from.x + 20, from.y + 15}, 0},
                 {{from.x + 60, from.y + 40}, 0},
                 {{from.x + 60, from.y + 40}, MOUSEEVENTF_LEFTUP}});
    EXPECT_TRUE(HtmlViewTestHost::PumpUntil([&] { return Rect().TopLeft() == CPoint(360, 240); }, 3000))
        << Rect().left << "," << Rect().top;
    EXPECT_TRUE(HtmlViewTestHost::PumpUntil([&] { return ::GetForegroundWindow() == m_pMain->m_hWnd; }, 2000));
    EXPECT_TRUE(Dlg()->IsWindowVisible());
}

TEST_F(MonitorWindowTest, ARightClickGivesTheTrayMenu)
{
    ASSERT_NE(ShowAt(300, 200), nullptr);
    // The tray menu tracks in a loop of its own: the script sees it and ends it.
    if (!m_pMain->m_menuTray.m_hMenu)
        m_pMain->m_menuTray.LoadMenu(IDR_MENU_TRAY);
    // Must come before the click, as the message checked at the end is sent while the click is
    // handled.
    RecordMessagesToMain();
    bool bMenuSeen = false;
    CModalScript script;
    // #32768 is the window class of Windows menus, so finding one means that a menu is up.
    script.Then([] { return ::FindWindowA("#32768", nullptr) != nullptr; },
                [&] {
                    bMenuSeen = true;
                    ::EndMenu();
                });
    // Started before the click, because the menu's own loop holds up the code below until the
    // script ends the menu.
    script.Start(5000);
    POINT pt = Centre();
    MouseEvents({{pt, 0}, {pt, MOUSEEVENTF_RIGHTDOWN}, {pt, MOUSEEVENTF_RIGHTUP}});
    EXPECT_TRUE(HtmlViewTestHost::PumpUntil([&] { return script.Finished(); }, 5000));
    EXPECT_TRUE(bMenuSeen);
    ASSERT_FALSE(g_sentToMain.empty());
    // The click reaches the main frame in the form a tray icon's click has: the mouse message
    // travels in lParam.
    EXPECT_EQ(g_sentToMain[0], std::make_pair((UINT)WM_TRAY_NOTIFY, (LPARAM)WM_RBUTTONDOWN));
}

TEST_F(MonitorWindowTest, ADoubleClickHidesAndShowsTheMainWindow)
{
    ASSERT_NE(ShowAt(300, 200), nullptr);
    ASSERT_TRUE(MainShown());
    RecordMessagesToMain();
    // A shown monitor is a way back, so the main window may hide.
    for (bool bHides : {true, false}) {
        Dlg()->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(16, 16));
        EXPECT_TRUE(HtmlViewTestHost::PumpUntil([&] { return MainShown() != bHides; }, 3000)) << bHides;
        EXPECT_TRUE(Dlg()->IsWindowVisible()) << bHides;
    }
    // One hot key message for each of the two double clicks, and no tray message beside them.
    ASSERT_EQ(g_sentToMain.size(), 2u);
    EXPECT_EQ(g_sentToMain[0], std::make_pair((UINT)WM_HOTKEY, (LPARAM)0));
}

TEST_F(MonitorWindowTest, AShortcutDroppedWhileTheMainWindowIsHiddenShowsItAndOpensItsPage)
{
    ASSERT_NE(ShowAt(300, 200), nullptr);
    std::string folder;
    ASSERT_TRUE(MakeTempFolder("kvmonitor", folder));
    std::string shortcut = folder + "\\Second.url";
    // The unnamed stream closes at the end of this statement, so the file is complete before it is
    // dropped. Binary mode keeps each \r\n as written.
    std::ofstream(shortcut, std::ios::binary) << "[InternetShortcut]\r\nURL=" << Url("/second.html") << "\r\n";
    m_pMain->SendMessage(WM_HOTKEY, 0, 0);
    ASSERT_TRUE(HtmlViewTestHost::PumpUntil([&] { return !m_pMain->IsWindowVisible(); }, 3000));

    Dlg()->SendMessage(WM_DROPFILES, (WPARAM)MakeDrop(shortcut));
    // Checked without pumping: the window must be back by the time the drop message returns.
    EXPECT_TRUE(MainShown());
    CChildFrame* pFrame = m_pMain->GetActiveChildFrame();
    ASSERT_NE(pFrame, nullptr);
    EXPECT_TRUE(WaitLoaded(pFrame->m_pView, Url("/second.html")));
    EXPECT_TRUE(Dlg()->IsWindowVisible());
    ::DeleteFileA(shortcut.c_str());
    ::RemoveDirectoryA(folder.c_str());
}

TEST_F(MonitorWindowTest, ThePercentageShowsWhilePagesLoadAndTheWindowStays)
{
    if (!m_pMain->m_wndStatusBar.m_hWnd) {
        ASSERT_TRUE(m_pMain->CreateStatusBar());
        m_pMain->RecalcLayout();
    }
    CTestHttpResponse page;
    // The padding, the sending in pieces and the slow picture stretch the load, so that the
    // polling below can catch a percentage on the way.
    page.body = "<html><body><p>Slow</p><img src=\"/monitor-slow.gif\" width=20 height=20>" +
                std::string(2000, ' ') + "</body></html>";
    page.pieces = 4;
    page.pieceDelayMs = 250;
    s_server->SetResponse("/monitor-slow.html", page);
    CTestHttpResponse image;
    image.contentType = "image/gif";
    // The length is given because the picture holds zero bytes; without it the string would end
    // after seven characters.
    image.body = std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00\x21\xF9\x04\x01\x00\x00\x00"
                             "\x00\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B",
                             43);
    image.pieces = 4;
    image.pieceDelayMs = 250;
    s_server->SetResponse("/monitor-slow.gif", image);

    ASSERT_NE(ShowAt(300, 200), nullptr);
    // MFC sends this message when the program is idle; sending it by hand updates the status bar
    // at a known moment, whatever the pump does about idle time.
    auto refresh = [&] { m_pMain->m_wndStatusBar.SendMessage(WM_IDLEUPDATECMDUI, TRUE); };
    refresh();
    EXPECT_FALSE(PercentShown()) << "nothing loads";
    EXPECT_TRUE(Dlg()->IsWindowVisible());

    CChildFrame* pFrame =
        m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, Url("/monitor-slow.html").c_str(), nullptr, TRUE);
    ASSERT_NE(pFrame, nullptr);
    std::string shown, expected;
    // The shown text and the progress are read in the same pass right after a refresh, with no
    // messages pumped between, so a load that moves on cannot make them differ.
    EXPECT_TRUE(HtmlViewTestHost::PumpUntil(
        [&] {
            refresh();
            if (!PercentShown())
                return false;
            shown = PercentText();
            expected = std::to_string(g_nForegroundProgress) + "%";
            return true;
        },
        5000))
        << "progress " << g_nForegroundProgress << ", status bar's " << m_pMain->m_wndStatusBar.m_bProgressShown;
    EXPECT_EQ(shown, expected) << "the page's own percentage";
    EXPECT_TRUE(Dlg()->IsWindowVisible());

    // The load has to be over before the percentage can be expected to go away.
    ASSERT_TRUE(WaitLoaded(pFrame->m_pView, Url("/monitor-slow.html")));
    EXPECT_TRUE(HtmlViewTestHost::PumpUntil(
        [&] {
            refresh();
            return !PercentShown();
        },
        3000));
    EXPECT_TRUE(Dlg()->IsWindowVisible()) << "only the percentage goes when loading ends";
    EXPECT_EQ(Checked(), 1);
}

} // namespace
