// Gestures, right-button drag scrolling and the replayed right click, with
// real mouse input on pages of the built-in engine.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/PageTestSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/HtmlViewTestHost.h"
#include "app/PellbrookApp.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "support/CStringText.h"
#include "support/TempFolder.h"

#include <fstream>
#include <sstream>
#include <string>

using HtmlViewTestHost::PumpUntil;

namespace {

// Counts the right-button releases that reach the page's own window.
WNDPROC g_pfnEngineProc = nullptr;
// Zeroed in SetUp and raised by CountingProc. Messages are dispatched only while a test pumps, so
// pump before comparing it.
int g_nEngineRButtonUps = 0;
// Takes the place of the engine window's procedure once OpenInFront has installed it. Everything
// except the right release must go on to g_pfnEngineProc, or the page could neither paint nor
// scroll.
LRESULT CALLBACK CountingProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Counted, and kept from the page: its context menu would wait for the user.
    if (msg == WM_RBUTTONUP) {
        g_nEngineRButtonUps++;
        return 0;
    }
    return ::CallWindowProcA(g_pfnEngineProc, hWnd, msg, wParam, lParam);
}

// Tests call OpenInFront first, then drive the page with Mouse, whose points are offsets from
// m_ptCentre. The outcome is read from the main frame's two mode flags, the view's capture flag
// and the release counter.
class MouseGesturesWindowTest : public PageTestSuite {
protected:
    void SetUp() override
    {
        PageTestSuite::SetUp();
        m_pMain->m_bRMouseGesture = TRUE;
        m_pMain->m_bRMouseDrag = FALSE;
        m_pMain->m_nRButtonDown = 0;
        m_pMain->m_bShowGesture = TRUE;
        m_pMain->m_listMouseGesture.RemoveAll();
        // Drawn right then down, it turns drag scrolling on: a command the test can see.
        m_pMain->m_listMouseGesture.Add("RD", ID_TOOLS_MOUSE_DRAG_PAGE);
        g_nEngineRButtonUps = 0;
    }
    // The engine window gets its own procedure back before the base class tears down. IsWindow
    // guards against a page that is already gone, and g_pfnEngineProc is cleared only after it has
    // been used.
    void TearDown() override
    {
        if (m_hEngine && g_pfnEngineProc && ::IsWindow(m_hEngine))
            ::SetWindowLongPtrA(m_hEngine, GWLP_WNDPROC, (LONG_PTR)g_pfnEngineProc);
        g_pfnEngineProc = nullptr;
        m_pMain->m_listMouseGesture.RemoveAll();
        // The tests flip these two through commands, so both go back to gestures on and drag
        // scrolling off.
        m_pMain->m_bRMouseGesture = TRUE;
        m_pMain->m_bRMouseDrag = FALSE;
        PageTestSuite::TearDown();
    }

    // A page in front, its engine window watched; its centre on the screen.
    bool OpenInFront(const char* path)
    {
        std::string url = Url(path);
        CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, url.c_str(), nullptr, TRUE);
        if (!pFrame)
            return false;
        m_pView = pFrame->m_pView;
        if (!PumpUntil([&] { return Text(m_pView->m_strUrl) == url && m_pView->m_nProgress == -10; }))
            return false;
        // SendInput reaches whatever window lies under the pointer, so the main window has to be
        // large and in front before the centre is measured.
        m_pMain->ShowWindow(SW_MAXIMIZE);
        HtmlViewTestHost::BringToFront();
        // A condition that is never true makes PumpUntil run its full time: a wait during which
        // messages are still handled.
        PumpUntil([] { return false; }, 200);
        m_hEngine = ::GetDlgItem(m_pView->m_hWnd, 100);
        if (!m_hEngine)
            return false;
        // The call returns the previous procedure, needed both for forwarding messages and for the
        // restore in TearDown.
        g_pfnEngineProc = (WNDPROC)::SetWindowLongPtrA(m_hEngine, GWLP_WNDPROC, (LONG_PTR)CountingProc);
        RECT rc;
        ::GetWindowRect(m_hEngine, &rc);
        m_ptCentre = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        // False when another window covers the centre, since the clicks would then land there
        // instead of on the page.
        return ::WindowFromPoint(m_ptCentre) == m_hEngine;
    }

    // The real mouse: to a point relative to the centre, with button flags.
    void Mouse(int dx, int dy, DWORD dwButtons = 0)
    {
        POINT pt = {m_ptCentre.x + dx, m_ptCentre.y + dy};
        ::SetCursorPos(pt.x, pt.y);
        INPUT input = {};
        input.type = INPUT_MOUSE;
        // Absolute mouse input runs from 0 to 65535 across the primary screen, and half the screen
        // width is added to round to nearest. On a screen 1920 wide, x = 960 gives (960 * 65535 +
        // 960) / 1919 = 32785.
        input.mi.dx = (pt.x * 65535 + ::GetSystemMetrics(SM_CXSCREEN) / 2) / (::GetSystemMetrics(SM_CXSCREEN) - 1);
        input.mi.dy = (pt.y * 65535 + ::GetSystemMetrics(SM_CYSCREEN) / 2) / (::GetSystemMetrics(SM_CYSCREEN) - 1);
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | dwButtons;
        ::SendInput(1, &input, sizeof(INPUT));
        // Lets the view handle this move or click before the next one is sent, so that a path
        // arrives as separate steps.
        PumpUntil([] { return false; }, 60);
    }

    // Reads the vertical scroll bar of the engine window. The structure starts zeroed, so a failed
    // query gives 0.
    int ScrollTop() const
    {
        SCROLLINFO si = {};
        si.cbSize = sizeof(si);
        si.fMask = SIF_POS;
        ::GetScrollInfo(m_hEngine, SB_VERT, &si);
        return si.nPos;
    }

    CPellbrookView* m_pView = nullptr;
    HWND m_hEngine = nullptr;
    POINT m_ptCentre = {};
};

} // namespace

TEST_F(MouseGesturesWindowTest, AGestureSaveThatCannotWriteTheProfileIsReported)
{
    std::string strFolder;
    ASSERT_TRUE(MakeTempFolder("kvgestures", strFolder));
    std::string strProfile = strFolder + "\\Korvalo.ini", strBlocked = strFolder + "\\Blocked.ini";
    // A folder where the profile should be: nothing can replace it.
    ASSERT_TRUE(::CreateDirectoryA(strBlocked.c_str(), nullptr));
    CString strExpected;
    ASSERT_TRUE(strExpected.LoadString(IDS_GESTURE_SAVE_FAILED));
    struct {
        std::string strProfile;
        BOOL bSaved;
        std::vector<std::string> told;
    } const cases[] = {{strBlocked, FALSE, {"Status " + Text(strExpected)}}, {strProfile, TRUE, {}}};
    // The application holds a bare pointer, which the loop aims at strings owned by cases. It must
    // be put back before they go; the loop uses EXPECT, not ASSERT, so a failed check still
    // reaches that line.
    LPCTSTR pszProfile = theApp.m_pszProfileName;
    for (const auto& c : cases) {
        theApp.m_pszProfileName = c.strProfile.c_str();
        m_pMain->ResetHooks();
        EXPECT_EQ(m_pMain->SaveMouseGestures(), c.bSaved) << c.strProfile;
        EXPECT_EQ(m_pMain->m_pageCalls, c.told) << c.strProfile;
    }
    theApp.m_pszProfileName = pszProfile;
    std::stringstream ss;
    ss << std::ifstream(strProfile, std::ios::binary).rdbuf();
    // The single gesture is written as the pair N0 and C0, followed by an empty N1 that has no C1.
    EXPECT_EQ(ss.str(), "[MouseGesture]\r\nN0=RD\r\nC0=" + std::to_string(ID_TOOLS_MOUSE_DRAG_PAGE) + "\r\nN1=\r\n");
    ::DeleteFileA(strProfile.c_str());
    ::RemoveDirectoryA(strBlocked.c_str());
    ::RemoveDirectoryA(strFolder.c_str());
}

TEST_F(MouseGesturesWindowTest, ARightThenDownGestureRunsItsCommandWithoutAContextMenu)
{
    ASSERT_TRUE(OpenInFront("/start.html"));
    Mouse(0, 0, MOUSEEVENTF_RIGHTDOWN);
    ASSERT_TRUE(m_pView->m_bMouseCaptured) << "the press was not recorded";
    // Three steps of 12 pixels to the right, then three down, must give one letter per direction,
    // RD, and not one per step.
    for (int x : {12, 24, 36})
        Mouse(x, 0);
    for (int y : {12, 24, 36})
        Mouse(36, y);
    EXPECT_EQ(Text(CPellbrookView::GetGestureLetters()), "RD");
    Mouse(36, 36, MOUSEEVENTF_RIGHTUP);
    // Only the command bound to RD sets this flag, so it shows that the command ran. Pumping
    // allows for it running after the release has been handled.
    EXPECT_TRUE(PumpUntil([&] { return m_pMain->m_bRMouseDrag != FALSE; }, 2000)) << "the gesture's command did not run";
    EXPECT_FALSE(m_pMain->m_bRMouseGesture);
    EXPECT_FALSE(m_pView->m_bMouseCaptured);
    // Gives a late right click time to reach the page before the counter is checked for zero.
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(g_nEngineRButtonUps, 0);
}

TEST_F(MouseGesturesWindowTest, AStillRightClickReachesThePageAndAnUnknownGestureRunsNothing)
{
    ASSERT_TRUE(OpenInFront("/start.html"));
    Mouse(0, 0, MOUSEEVENTF_RIGHTDOWN);
    Mouse(0, 0, MOUSEEVENTF_RIGHTUP);
    // A press and release on the same spot is no gesture, so the page must receive the click,
    // exactly once.
    EXPECT_TRUE(PumpUntil([] { return g_nEngineRButtonUps == 1; }, 2000)) << g_nEngineRButtonUps;

    // Left only: no entry; nothing runs, and the page gets no context menu.
    Mouse(0, 0, MOUSEEVENTF_RIGHTDOWN);
    // The list holds RD alone, so a stroke to the left matches no entry. The counter must stay at
    // the 1 left by the still click above.
    for (int x : {-12, -24})
        Mouse(x, 0);
    Mouse(-24, 0, MOUSEEVENTF_RIGHTUP);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(g_nEngineRButtonUps, 1);
    EXPECT_FALSE(m_pMain->m_bRMouseDrag);
    EXPECT_TRUE(m_pMain->m_bRMouseGesture);
}

TEST_F(MouseGesturesWindowTest, DragScrollingMovesThePageAndOpensNoMenu)
{
    // Sent before the page is opened: the two modes exclude each other, so turning drag scrolling
    // on turns gestures off.
    m_pMain->SendMessage(WM_COMMAND, ID_TOOLS_MOUSE_DRAG_PAGE);
    ASSERT_TRUE(m_pMain->m_bRMouseDrag);
    ASSERT_FALSE(m_pMain->m_bRMouseGesture);
    ASSERT_TRUE(OpenInFront("/long.html"));
    ASSERT_EQ(ScrollTop(), 0);
    Mouse(0, 100, MOUSEEVENTF_RIGHTDOWN);
    for (int y : {80, 60, 40, 20})
        Mouse(0, y);
    Mouse(0, 20, MOUSEEVENTF_RIGHTUP);
    PumpUntil([] { return false; }, 200);
    // The pointer went from 100 to 20 below the centre, 80 pixels up, and the page scrolls by the
    // same 80.
    EXPECT_EQ(ScrollTop(), 80) << "the page follows the hand";
    EXPECT_EQ(g_nEngineRButtonUps, 0) << "no context menu after a drag";

    // The gesture command turns drag scrolling off again.
    m_pMain->SendMessage(WM_COMMAND, ID_TOOLS_MOUSE_GESTURE);
    EXPECT_TRUE(m_pMain->m_bRMouseGesture);
    EXPECT_FALSE(m_pMain->m_bRMouseDrag);
}

TEST_F(MouseGesturesWindowTest, WithARightButtonCommandNoGestureIsRecorded)
{
    ASSERT_TRUE(OpenInFront("/start.html"));
    // A command on the right press: the view captures for it and draws nothing.
    m_pMain->m_nRButtonDown = ID_VIEW_UNDO_CLOSE;
    Mouse(0, 0, MOUSEEVENTF_RIGHTDOWN);
    // This is the same path that gives RD in the gesture test, so the press command is the only
    // difference.
    for (int x : {12, 24, 36})
        Mouse(x, 0);
    for (int y : {12, 24, 36})
        Mouse(36, y);
    EXPECT_EQ(Text(CPellbrookView::GetGestureLetters()), "");
    Mouse(36, 36, MOUSEEVENTF_RIGHTUP);
    PumpUntil([] { return false; }, 200);
    EXPECT_FALSE(m_pMain->m_bRMouseDrag) << "RD ran although a press command is set";
    // TearDown does not touch this setting, so the test clears it itself.
    m_pMain->m_nRButtonDown = 0;
}
