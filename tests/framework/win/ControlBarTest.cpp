// Control bars in a real MDI frame: the toolbar, status bar and rebar take
// their room around the MDI client; update handlers of the frame's route
// drive toolbar buttons and status panes in one update pass; commands of a
// toolbar inside the status bar reach the frame; a toolbar outside any frame
// answers its own tips.
#include "win/ReBar.h"
#include "win/StatusBar.h"
#include "win/ToolBar.h"
#include "win/WinApp.h"

#include "framework/win/ControlBarTestRes.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// gtest looks for PrintTo by argument-dependent lookup, that is in the namespace of the value's
// own type. The overload therefore stands beside CRect in the global namespace; inside the unnamed
// one below it would not be found.
inline void PrintTo(const CRect& rc, std::ostream* os)
{
    *os << "(" << rc.left << "," << rc.top << ")-(" << rc.right << "," << rc.bottom << ")";
}

namespace {

// Ids of the commands the frame's handlers ran, in order. It outlives a test, so SetUp empties it;
// otherwise a count would include the clicks of earlier tests.
std::vector<UINT> g_commands;

// The frame gives the buttons different sets of handlers, and the update tests rest on the
// differences: ENABLED, DISABLED and CHECKED have a command and an update handler, PLAIN has a
// command handler alone, and ORPHAN and OWN have nothing here. An entry added to the map changes
// what those tests prove.
class CBarTestFrame : public CMDIFrameWnd {
public:
    BOOL m_bChecked = TRUE;
    CString m_strClock = "12:34:56";
    CWnd* m_pUpdateBar = nullptr;   // m_pOther of the last toolbar update
    UINT m_nUpdateID = 0;
    BOOL m_bFrameTips = FALSE;

protected:
    afx_msg void OnEnabled() { g_commands.push_back(ID_BAR_ENABLED); }
    afx_msg void OnDisabled() { g_commands.push_back(ID_BAR_DISABLED); }
    afx_msg void OnChecked() { g_commands.push_back(ID_BAR_CHECKED); }
    // No update handler goes with this one. The button stays enabled because the update pass finds
    // this command handler on the route.
    afx_msg void OnPlain() { g_commands.push_back(ID_BAR_PLAIN); }
    afx_msg void OnUpdateEnabled(CCmdUI* pCmdUI)
    {
        m_pUpdateBar = pCmdUI->m_pOther;
        m_nUpdateID = pCmdUI->m_nID;
        pCmdUI->Enable(TRUE);
    }
    afx_msg void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    afx_msg void OnUpdateChecked(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_bChecked); }
    afx_msg void OnUpdateClock(CCmdUI* pCmdUI) { pCmdUI->SetText(m_strClock); }
    afx_msg void OnUpdateNarrow(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    // With the flag off, the base's answer and return value go back unchanged. With it on, the
    // structure receives a pointer to a literal, which is still there after the return; a local
    // buffer would be gone by the time the text is read.
    afx_msg BOOL OnFrameTip(UINT, NMHDR* pNMHDR, LRESULT* pResult)
    {
        if (!m_bFrameTips)
            return OnToolTipText(0, pNMHDR, pResult);
        ((NMTTDISPINFOA*)pNMHDR)->lpszText = const_cast<LPSTR>("from the frame");
        *pResult = 0;
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};

// The tip entry is for the ANSI code and takes the ids from 0 to 0xFFFF. AskTip below asks with
// the wide code, so "from the frame" can come back only if the toolbar passes the request on in
// ANSI form.
BEGIN_MESSAGE_MAP(CBarTestFrame, CMDIFrameWnd)
    ON_COMMAND(ID_BAR_ENABLED, OnEnabled)
    ON_COMMAND(ID_BAR_DISABLED, OnDisabled)
    ON_COMMAND(ID_BAR_CHECKED, OnChecked)
    ON_COMMAND(ID_BAR_PLAIN, OnPlain)
    ON_UPDATE_COMMAND_UI(ID_BAR_ENABLED, OnUpdateEnabled)
    ON_UPDATE_COMMAND_UI(ID_BAR_DISABLED, OnUpdateDisabled)
    ON_UPDATE_COMMAND_UI(ID_BAR_CHECKED, OnUpdateChecked)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_CLOCK, OnUpdateClock)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_NARROW, OnUpdateNarrow)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnFrameTip)
END_MESSAGE_MAP()

// A window that is no frame, with handlers of its own, as a dialog is.
class CBoxWnd : public CWnd {
protected:
    afx_msg void OnEnabled() {}
    afx_msg void OnUpdateTipOnly(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};

// ID_BAR_ENABLED has a command handler alone and ID_BAR_TIPONLY an update handler alone, so one
// pass leaves the first enabled and the second disabled.
BEGIN_MESSAGE_MAP(CBoxWnd, CWnd)
    ON_COMMAND(ID_BAR_ENABLED, OnEnabled)
    ON_UPDATE_COMMAND_UI(ID_BAR_TIPONLY, OnUpdateTipOnly)
END_MESSAGE_MAP()

// A toolbar that answers for one of its buttons itself, as a menu bar does
// for its top-level items.
class COwnToolBar : public CToolBar {
protected:
    // The frame has no entry for ID_BAR_OWN, so the button ends enabled after a pass just because
    // the bar's own map is asked too.
    afx_msg void OnUpdateOwn(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(COwnToolBar, CToolBar)
    ON_UPDATE_COMMAND_UI(ID_BAR_OWN, OnUpdateOwn)
END_MESSAGE_MAP()

const UINT kButtons[] = {ID_BAR_ENABLED, ID_BAR_DISABLED, ID_SEPARATOR, ID_BAR_CHECKED,
                         ID_BAR_ORPHAN,  ID_BAR_PLAIN,    ID_BAR_OWN};
// The separator comes first and becomes pane 0, the stretching one that shows the frame's
// messages. The tests use the pane numbers 1, 2 and 3 as they follow from this order.
const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_WIDE, ID_INDICATOR_NARROW, ID_INDICATOR_CLOCK};

CRect ChildRect(CWnd* pParent, HWND hChild)
{
    CRect rc;
    ::GetWindowRect(hChild, &rc);
    pParent->ScreenToClient(&rc);
    return rc;
}

CRect WindowRect(CWnd* pWnd)
{
    CRect rc;
    pWnd->GetWindowRect(&rc);
    return rc;
}

// Empties the queue and returns without waiting. Layouts and updates that were posted take effect
// here, and a WM_QUIT is taken out like another message, so it cannot stay behind for the next
// test.
void PumpMessages()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// SetUp builds the application, the frame and then the bars, since the bars need the frame as
// parent. The bars are members and the frame is not: TearDown ends it with DestroyWindow and
// without delete, as MFC frame windows delete themselves when their window is gone.
class ControlBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_commands.clear();
        app.InitApplicationState(nullptr, nullptr, SW_HIDE);
        frame = new CBarTestFrame;
        ASSERT_TRUE(frame->Create(nullptr, "Bars", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 400)));
        app.m_pMainWnd = frame;
        ASSERT_TRUE(toolBar.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_FLYBY));
        ASSERT_TRUE(toolBar.LoadBitmap(IDB_BAR_STRIP));
        ASSERT_TRUE(toolBar.SetButtons(kButtons, (int)(sizeof(kButtons) / sizeof(kButtons[0]))));
        ASSERT_TRUE(statusBar.Create(frame));
        ASSERT_TRUE(statusBar.SetIndicators(kIndicators, (int)(sizeof(kIndicators) / sizeof(kIndicators[0]))));
        frame->RecalcLayout();
    }
    void TearDown() override
    {
        // gtest runs TearDown even after a fatal failure in SetUp. If the frame could not be
        // created the pointer is still null and there is no window to destroy.
        if (app.m_pMainWnd)
            frame->DestroyWindow();
        PumpMessages();
        AfxDeleteTempMaps();
    }

    CRect Client() const
    {
        CRect rc;
        frame->GetClientRect(&rc);
        return rc;
    }
    CRect MdiClient() const { return ChildRect(frame, frame->m_hWndMDIClient); }
    BOOL Enabled(UINT nID) const { return toolBar.GetToolBarCtrl().IsButtonEnabled((int)nID); }
    BOOL Checked(UINT nID) const { return toolBar.GetToolBarCtrl().IsButtonChecked((int)nID); }

    CWinApp app{"KorvaloBars"};
    CBarTestFrame* frame = nullptr;
    COwnToolBar toolBar;
    CStatusBar statusBar;
};

TEST_F(ControlBarTest, BarsTakeTheirHeightsAroundTheMdiClient)
{
    CRect client = Client();
    int cyTool = WindowRect(&toolBar).Height();
    int cyStatus = WindowRect(&statusBar).Height();
    ASSERT_GE(cyTool, 22) << "at least a button high";
    ASSERT_GT(cyStatus, 10);
    EXPECT_EQ(ChildRect(frame, toolBar.m_hWnd), CRect(0, 0, client.right, cyTool));
    EXPECT_EQ(ChildRect(frame, statusBar.m_hWnd), CRect(0, client.bottom - cyStatus, client.right, client.bottom));
    EXPECT_EQ(MdiClient(), CRect(0, cyTool, client.right, client.bottom - cyStatus));
    EXPECT_EQ(frame->GetControlBar(AFX_IDW_TOOLBAR), &toolBar);
    EXPECT_EQ(frame->GetControlBar(AFX_IDW_STATUS_BAR), &statusBar);
    EXPECT_EQ(frame->GetControlBar(1234), nullptr);

    // A hidden bar takes no room; shown again it takes it back.
    frame->ShowControlBar(&toolBar, FALSE, FALSE);
    EXPECT_FALSE(toolBar.IsVisible());
    EXPECT_EQ(MdiClient().top, 0);
    // The last argument asks for a delayed layout: the MDI client keeps its bottom edge until the
    // frame gets WM_IDLEUPDATECMDUI two lines down.
    frame->ShowControlBar(&statusBar, FALSE, TRUE);
    EXPECT_EQ(MdiClient().bottom, client.bottom - cyStatus) << "a delayed layout waits for the idle pass";
    frame->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    EXPECT_EQ(MdiClient(), CRect(0, 0, client.right, client.bottom));
    frame->ShowControlBar(&toolBar, TRUE, FALSE);
    frame->ShowControlBar(&statusBar, TRUE, FALSE);
    EXPECT_EQ(MdiClient(), CRect(0, cyTool, client.right, client.bottom - cyStatus));

    // Resizing the frame lays the bars out again.
    frame->MoveWindow(0, 0, 340, 260);
    client = Client();
    EXPECT_EQ(ChildRect(frame, statusBar.m_hWnd), CRect(0, client.bottom - cyStatus, client.right, client.bottom));
    EXPECT_EQ(MdiClient(), CRect(0, cyTool, client.right, client.bottom - cyStatus));
}

TEST_F(ControlBarTest, OneUpdatePassSetsButtonsFromTheFramesHandlers)
{
    for (UINT nID : {ID_BAR_ENABLED, ID_BAR_DISABLED, ID_BAR_ORPHAN, ID_BAR_OWN})
        ASSERT_TRUE(Enabled(nID)) << "buttons start enabled: " << nID;
    // Pressed by the program and not by the mouse. The update passes below change the check of
    // this button and must leave the pressed state alone.
    toolBar.GetToolBarCtrl().PressButton(ID_BAR_CHECKED, TRUE);

    // The application's idle pass updates a visible main window, and the fixture's frame starts
    // hidden. SW_SHOWNA shows it without making it active.
    frame->ShowWindow(SW_SHOWNA);
    app.OnIdle(0);

    struct Case {
        UINT nID;
        BOOL bEnabled;
        const char* why;
    };
    // The rows cover the rule in order: an update handler decides if there is one; without it a
    // command handler means enabled; with neither the button is disabled. The last row shows that
    // the bar's own map counts as well as the frame's.
    const Case cases[] = {
        {ID_BAR_ENABLED, TRUE, "its update handler enables it"},
        {ID_BAR_DISABLED, FALSE, "its update handler disables it"},
        {ID_BAR_CHECKED, TRUE, "a command handler and a check"},
        {ID_BAR_ORPHAN, FALSE, "no handler at all"},
        {ID_BAR_PLAIN, TRUE, "a command handler without an update handler"},
        {ID_BAR_OWN, TRUE, "the toolbar's own update handler"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Enabled(c.nID), c.bEnabled) << c.why;
    EXPECT_TRUE(Checked(ID_BAR_CHECKED));
    EXPECT_FALSE(Checked(ID_BAR_ENABLED));
    EXPECT_EQ(frame->m_pUpdateBar, &toolBar) << "the handler sees the bar it updates";
    EXPECT_EQ(frame->m_nUpdateID, (UINT)ID_BAR_ENABLED);

    // The check follows the handler; the pressed state is the program's own.
    frame->m_bChecked = FALSE;
    frame->UpdateControlBarsCmdUI();
    EXPECT_FALSE(Checked(ID_BAR_CHECKED));
    EXPECT_TRUE(toolBar.GetToolBarCtrl().IsButtonPressed(ID_BAR_CHECKED));

    // Without the auto-disable rule a button nobody handles keeps its state.
    toolBar.GetToolBarCtrl().EnableButton(ID_BAR_ORPHAN, TRUE);
    toolBar.SendMessage(WM_IDLEUPDATECMDUI, FALSE);
    EXPECT_TRUE(Enabled(ID_BAR_ORPHAN));
    EXPECT_FALSE(Enabled(ID_BAR_DISABLED));

    // A hidden bar is not updated.
    toolBar.ShowWindow(SW_HIDE);
    // Set against what the handler would do: had the pass reached the hidden bar, OnUpdateDisabled
    // would have disabled the button again.
    toolBar.GetToolBarCtrl().EnableButton(ID_BAR_DISABLED, TRUE);
    frame->UpdateControlBarsCmdUI();
    EXPECT_TRUE(Enabled(ID_BAR_DISABLED));
}

TEST_F(ControlBarTest, ButtonsByIndexStylesAndTexts)
{
    // Blank buttons first, filled one by one, as a toolbar built from settings is.
    ASSERT_TRUE(toolBar.SetButtons(nullptr, 3));
    EXPECT_EQ(toolBar.GetCount(), 3);
    // Blank buttons are separators. The mask keeps the style in the low bits and drops the button
    // state, which the TBBS values carry in the high word.
    EXPECT_EQ(toolBar.GetButtonStyle(0) & 0xFF, (UINT)TBSTYLE_SEP);
    toolBar.SetButtonInfo(0, ID_BAR_ENABLED, TBBS_DROPDOWN, 2);
    // For a separator the last argument is its width, here 12 pixels; for a button it is the image
    // index in the strip.
    toolBar.SetButtonInfo(1, ID_SEPARATOR, TBBS_SEPARATOR, 12);
    toolBar.SetButtonInfo(2, ID_BAR_CHECKED, TBBS_BUTTON | TBBS_CHECKED, 1);

    struct Case {
        int nIndex;
        UINT nID;
        UINT nStyle;
        int iImage;
    };
    const Case cases[] = {
        {0, ID_BAR_ENABLED, TBBS_DROPDOWN, 2},
        {1, ID_SEPARATOR, TBBS_SEPARATOR, 12},
        {2, ID_BAR_CHECKED, TBBS_BUTTON | TBBS_CHECKED, 1},
    };
    for (const Case& c : cases) {
        UINT nID, nStyle;
        int iImage;
        toolBar.GetButtonInfo(c.nIndex, nID, nStyle, iImage);
        EXPECT_EQ(nID, c.nID) << c.nIndex;
        EXPECT_EQ(nStyle, c.nStyle) << c.nIndex;
        EXPECT_EQ(iImage, c.iImage) << c.nIndex;
        EXPECT_EQ(toolBar.GetItemID(c.nIndex), c.nID);
    }
    EXPECT_EQ(toolBar.CommandToIndex(ID_BAR_CHECKED), 2);
    EXPECT_EQ(toolBar.CommandToIndex(ID_BAR_ORPHAN), -1);

    toolBar.SetButtonStyle(0, TBBS_DROPDOWN | TBBS_DISABLED);
    EXPECT_FALSE(Enabled(ID_BAR_ENABLED));
    EXPECT_EQ(toolBar.GetButtonStyle(0), (UINT)(TBBS_DROPDOWN | TBBS_DISABLED));

    ASSERT_TRUE(toolBar.SetButtonText(0, "Go"));
    EXPECT_EQ(std::string(toolBar.GetButtonText(0)), "Go");
    EXPECT_EQ(std::string(toolBar.GetButtonText(2)), "");

    // The bar's height in the layout follows its buttons.
    toolBar.SetSizes(CSize(40, 36), CSize(16, 16));
    frame->RecalcLayout();
    EXPECT_GE(MdiClient().top, 36);
    EXPECT_EQ(MdiClient().top, WindowRect(&toolBar).Height());
}

TEST_F(ControlBarTest, StatusPanesTextWidthsAndUpdateHandlers)
{
    ASSERT_EQ(statusBar.GetCount(), 4);
    EXPECT_EQ(statusBar.CommandToIndex(ID_INDICATOR_CLOCK), 3);
    EXPECT_EQ(statusBar.GetItemID(1), (UINT)ID_INDICATOR_WIDE);
    EXPECT_EQ(std::string(statusBar.GetStatusBarCtrl().GetText(1)), "WWWWWWWWWW") << "the indicator's string";

    // Widths: a pane fits its string; the stretching pane takes the rest.
    UINT nID, nStyle;
    int cxWide, cxNarrow;
    statusBar.GetPaneInfo(1, nID, nStyle, cxWide);
    statusBar.GetPaneInfo(2, nID, nStyle, cxNarrow);
    // Ten W against the two letters "ii" of the narrow pane. The factor 3 leaves room for the font
    // in use and still fails if both panes had one fixed width.
    EXPECT_GT(cxWide, 3 * cxNarrow);
    CRect rc0, rc3, rcClient;
    statusBar.GetItemRect(0, &rc0);
    statusBar.GetItemRect(3, &rc3);
    statusBar.GetClientRect(&rcClient);
    EXPECT_GE(rc3.right, rcClient.right - 8) << "the panes fill the bar";
    EXPECT_GT(rc0.Width(), rcClient.Width() / 2);

    // A new width moves the panes; the part is the width and its edges.
    HICON hIcon = ::LoadIcon(nullptr, IDI_APPLICATION);
    // The icon is set before the pane is resized, since the question is whether setting the new
    // widths loses it.
    statusBar.GetStatusBarCtrl().SetIcon(0, hIcon);
    statusBar.SetPaneInfo(3, ID_INDICATOR_CLOCK, SBPS_NOBORDERS, 80);
    statusBar.GetItemRect(3, &rc3);
    // A width of 80 gives a part of 86, even with SBPS_NOBORDERS.
    EXPECT_EQ(rc3.Width(), 80 + 6);
    EXPECT_EQ(statusBar.GetStatusBarCtrl().GetIcon(0), hIcon) << "resizing panes keeps the message pane's icon";

    // Texts set directly, and by the frame's status messages on pane 0.
    EXPECT_TRUE(statusBar.SetPaneText(1, "Loading"));
    EXPECT_EQ(std::string(statusBar.GetStatusBarCtrl().GetText(1)), "Loading");
    frame->SetMessageText("Ready to go");
    // The text is asked from two places: the bar's own record and the control that draws it. They
    // agree here and differ for a disabled pane further down.
    EXPECT_EQ(std::string(statusBar.GetPaneText(0)), "Ready to go");
    EXPECT_EQ(std::string(statusBar.GetStatusBarCtrl().GetText(0)), "Ready to go");
    // The string of a command holds a prompt, a newline and a tip. Just the prompt goes to the
    // pane; the tip test gets "Enabled" from the same id.
    frame->SetMessageText(ID_BAR_ENABLED);
    EXPECT_EQ(std::string(statusBar.GetPaneText(0)), "Runs the enabled command") << "a command's prompt line";

    // One update pass: the clock pane's handler sets its text; a disabled
    // pane keeps its text but shows none; a pane without handler is untouched.
    frame->ShowWindow(SW_SHOWNA);
    app.OnIdle(0);
    EXPECT_EQ(std::string(statusBar.GetStatusBarCtrl().GetText(3)), "12:34:56");
    EXPECT_EQ(std::string(statusBar.GetPaneText(2)), "ii");
    EXPECT_EQ(std::string(statusBar.GetStatusBarCtrl().GetText(2)), "");
    EXPECT_TRUE(statusBar.GetPaneStyle(2) & SBPS_DISABLED);
    EXPECT_EQ(std::string(statusBar.GetStatusBarCtrl().GetText(1)), "Loading");
    frame->m_strClock = "12:34:57";
    statusBar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    EXPECT_EQ(std::string(statusBar.GetPaneText(3)), "12:34:57");
}

TEST_F(ControlBarTest, FlyByShowsThePromptOfTheButtonUnderTheMouse)
{
    frame->ShowWindow(SW_SHOWNA);
    frame->SetMessageText("idle");
    CRect rc;
    toolBar.GetItemRect(toolBar.CommandToIndex(ID_BAR_CHECKED), &rc);
    // Three pixels inside the corner of the button, in the toolbar's client coordinates. The
    // message is sent, so the prompt is already there on the next line.
    toolBar.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(rc.left + 3, rc.top + 3));
    EXPECT_EQ(std::string(statusBar.GetPaneText(0)), "Runs the checked command");
    toolBar.SendMessage(WM_MOUSELEAVE);
    EXPECT_NE(std::string(statusBar.GetPaneText(0)), "Runs the checked command") << "leaving takes the prompt away";
}

TEST_F(ControlBarTest, AToolBarInsideTheStatusBarReachesTheFrame)
{
    CToolBar inner;
    // The status bar is the parent, so a command or an update of this bar has one more window to
    // pass before it gets to the frame.
    ASSERT_TRUE(inner.CreateEx(&statusBar, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), 0xE804));
    const UINT ids[] = {ID_BAR_ENABLED, ID_BAR_DISABLED};
    ASSERT_TRUE(inner.SetButtons(ids, 2));
    inner.MoveWindow(0, 0, 100, 22);
    EXPECT_EQ(inner.GetDockingFrame(), frame);

    // A click on a button: the control tells its parent, the status bar, which passes it on.
    CRect rc;
    inner.GetItemRect(0, &rc);
    // A toolbar sends its command when the mouse is released over the button that was pressed, so
    // both messages go to the same point.
    inner.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rc.left + 3, rc.top + 3));
    inner.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(rc.left + 3, rc.top + 3));
    ASSERT_EQ(g_commands.size(), 1u);
    EXPECT_EQ(g_commands[0], (UINT)ID_BAR_ENABLED);

    // The update reaches it through the frame's route, posted as a timer would.
    inner.PostMessage(WM_IDLEUPDATECMDUI, TRUE);
    PumpMessages();
    EXPECT_FALSE(inner.GetToolBarCtrl().IsButtonEnabled(ID_BAR_DISABLED));
    EXPECT_TRUE(inner.GetToolBarCtrl().IsButtonEnabled(ID_BAR_ENABLED));
    inner.DestroyWindow();
    EXPECT_EQ(frame->GetControlBar(0xE804), nullptr) << "a destroyed bar leaves the frame's list";
}

TEST_F(ControlBarTest, TheViewCommandOfTheStatusBarShowsAndHidesIt)
{
    const UINT ids[] = {ID_VIEW_STATUS_BAR};
    ASSERT_TRUE(toolBar.SetButtons(ids, 1));
    frame->ShowWindow(SW_SHOWNA);
    // With a child frame active the command goes to it first; it has no status bar.
    CMDIChildWnd* pChild = new CMDIChildWnd;
    ASSERT_TRUE(pChild->Create(nullptr, "Page", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                               frame));
    ASSERT_EQ(frame->MDIGetActive(), pChild);
    int nBottom = Client().bottom;

    // The bar starts visible, so the first command hides it and the second brings it back.
    for (BOOL bVisible : {FALSE, TRUE}) {
        frame->SendMessage(WM_COMMAND, ID_VIEW_STATUS_BAR);
        EXPECT_EQ(statusBar.IsVisible(), bVisible);
        EXPECT_EQ(MdiClient().bottom == nBottom, !bVisible) << "the layout follows";
        frame->UpdateControlBarsCmdUI();
        EXPECT_EQ(Checked(ID_VIEW_STATUS_BAR), bVisible) << "the button shows whether the bar is visible";
    }
    // The child was made with new and is not deleted here: like the frame, it deletes itself when
    // its window ends.
    pChild->MDIDestroy();
}

// A tip asked of a toolbar as its tooltip asks: TTN_NEEDTEXTW to the toolbar.
std::string AskTip(CToolBar& bar, UINT nID)
{
    NMTTDISPINFOW info = {};
    info.hdr.hwndFrom = (HWND)bar.SendMessage(TB_GETTOOLTIPS);
    info.hdr.idFrom = nID;
    info.hdr.code = TTN_NEEDTEXTW;
    info.lpszText = info.szText;  // as the tooltip sends it
    bar.SendMessage(WM_NOTIFY, nID, (LPARAM)&info);
    // The answer may be a pointer of the answerer or text written into szText; a null pointer is
    // read as the latter.
    const WCHAR* pwsz = info.lpszText ? info.lpszText : info.szText;
    char szText[160] = "";
    ::WideCharToMultiByte(CP_ACP, 0, pwsz, -1, szText, (int)sizeof(szText), nullptr, nullptr);
    return szText;
}

TEST_F(ControlBarTest, TipsComeFromTheFrameOrFromTheBarOutsideFrames)
{
    CToolBar framed;
    ASSERT_TRUE(framed.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS,
                                CRect(0, 0, 0, 0), 0xE810));
    const UINT ids[] = {ID_BAR_ENABLED, ID_BAR_TIPONLY};
    ASSERT_TRUE(framed.SetButtons(ids, 2));
    frame->m_bFrameTips = TRUE;
    EXPECT_EQ(AskTip(framed, ID_BAR_ENABLED), "from the frame") << "the frame may have texts of its own";
    frame->m_bFrameTips = FALSE;
    EXPECT_EQ(AskTip(framed, ID_BAR_ENABLED), "Enabled");

    // In a window that is no frame (a dialog) nobody else answers: the bar
    // does, and the window's own handlers drive its buttons.
    CBoxWnd box;
    // A popup without parent or owner, so a search for a frame upwards from the bar ends with
    // nothing.
    ASSERT_TRUE(box.CreateEx(0, nullptr, "box", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
    CToolBar boxed;
    ASSERT_TRUE(boxed.CreateEx(&box, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOOLTIPS, CRect(0, 0, 0, 0), 0xE800));
    ASSERT_TRUE(boxed.SetButtons(ids, 2));
    EXPECT_EQ(boxed.GetDockingFrame(), nullptr);
    EXPECT_EQ(AskTip(boxed, ID_BAR_ENABLED), "Enabled");
    EXPECT_EQ(AskTip(boxed, ID_BAR_TIPONLY), "Tip without a newline");
    boxed.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    EXPECT_TRUE(boxed.GetToolBarCtrl().IsButtonEnabled(ID_BAR_ENABLED)) << "the window's command handler";
    EXPECT_FALSE(boxed.GetToolBarCtrl().IsButtonEnabled(ID_BAR_TIPONLY)) << "the window's update handler";
    boxed.DestroyWindow();
    box.DestroyWindow();
}

TEST_F(ControlBarTest, ReBarBandsKnowTheirBarsIdealSizes)
{
    CReBar reBar;
    ASSERT_TRUE(reBar.Create(frame));
    COwnToolBar inBand;
    ASSERT_TRUE(
        inBand.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0), 0xE811));
    ASSERT_TRUE(inBand.LoadBitmap(IDB_BAR_STRIP));
    ASSERT_TRUE(inBand.SetButtons(kButtons, (int)(sizeof(kButtons) / sizeof(kButtons[0]))));
    // Taken while the bar still belongs to the frame and compared later with what the rebar
    // recorded for its band. FALSE and TRUE ask for the unstretched horizontal size.
    CSize sizeBar = inBand.CalcFixedLayout(FALSE, TRUE);
    // A window that is no control bar: the rebar has to take its ideal size from the window
    // itself, 120 by 30.
    CWnd plain;
    ASSERT_TRUE(plain.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 120, 30, frame->m_hWnd,
                               (HMENU)(UINT_PTR)0xE812));

    ASSERT_TRUE(reBar.AddBar(&inBand, "Tools"));
    // RBBS_BREAK starts a new row, which is why the rebar's height must later cover both bands.
    ASSERT_TRUE(reBar.AddBar(&plain, nullptr, nullptr, RBBS_BREAK));
    CReBarCtrl& ctrl = reBar.GetReBarCtrl();
    ASSERT_EQ(ctrl.GetBandCount(), 2u);
    EXPECT_EQ(ctrl.IDToIndex(0xE811), 0);

    struct Case {
        UINT nBand;
        UINT cxIdeal, cyMinChild;
    };
    const Case cases[] = {{0, (UINT)sizeBar.cx, (UINT)sizeBar.cy}, {1, 120, 30}};
    for (const Case& c : cases) {
        REBARBANDINFO rbbi = {};
        rbbi.cbSize = sizeof(rbbi);
        rbbi.fMask = RBBIM_IDEALSIZE | RBBIM_CHILDSIZE | RBBIM_CHILD;
        ASSERT_TRUE(ctrl.GetBandInfo(c.nBand, &rbbi));
        EXPECT_EQ(rbbi.cxIdeal, c.cxIdeal) << c.nBand;
        EXPECT_EQ(rbbi.cyMinChild, c.cyMinChild) << c.nBand;
    }
    EXPECT_EQ(::GetParent(inBand.m_hWnd), reBar.m_hWnd);

    // The rebar's two rows push the client down below the toolbar.
    frame->RecalcLayout();
    int cyReBar = WindowRect(&reBar).Height();
    EXPECT_GE(cyReBar, sizeBar.cy + 30);
    EXPECT_EQ(MdiClient().top, WindowRect(&toolBar).Height() + cyReBar);

    // Hiding a band changes the rebar's height; the frame follows by itself.
    ctrl.ShowBand(1, FALSE);
    // Messages the rebar posted about its new height are handled here, before the frame's layout
    // is measured.
    PumpMessages();
    EXPECT_LT(WindowRect(&reBar).Height(), cyReBar);
    EXPECT_EQ(MdiClient().top, WindowRect(&toolBar).Height() + WindowRect(&reBar).Height());
    // Ends the windows of both bands with the rebar, so the three local objects are destroyed
    // without windows.
    reBar.DestroyWindow();
}

} // namespace
