// Command routing and update-UI through a real MDI frame, a child frame
// and its view, and the application's idle loop.
#include "win/Frame.h"
#include "win/Gdi.h"
#include "win/Menu.h"
#include "win/WinApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The handlers below append their names here. SendMessage returns after the handler has run, so a
// test can read the log directly after sending. It is shared by all tests in this file, so SetUp
// clears it and loops clear it before each case.
std::vector<std::string> g_log;

// Ids: 1 view only, 2 child only, 3 frame only, 4 app only, 5 everywhere,
// 6 nowhere, 7 command without update handler, 8 update handler only, 9 disabled by the view.
enum { ID_VIEW = 2001, ID_CHILD, ID_FRAME, ID_APP, ID_ALL, ID_NONE, ID_PLAIN, ID_UIONLY, ID_VIEWOFF };

class CTestApp : public CWinApp {
public:
    CTestApp() : CWinApp("KorvaloRouting") {}
    // One entry for each OnIdle call, in call order. IdleCountRestartsAfterEachBurstOfMessages
    // reads the runs of counts from it.
    std::vector<LONG> idleCounts;
    LONG idleLimit = 3;
    BOOL OnIdle(LONG lCount) override
    {
        CWinApp::OnIdle(lCount);
        idleCounts.push_back(lCount);
        // TRUE asks for another idle call. With idleLimit 3 the counts 0, 1 and 2 ask for more and
        // 3 does not, so an undisturbed run is 0, 1, 2, 3.
        return lCount < idleLimit;
    }

protected:
    afx_msg void OnApp() { g_log.push_back("app"); }
    afx_msg void OnAll() { g_log.push_back("app all"); }
    // Sets only the check mark and leaves enabling undecided, so ID_APP is enabled because OnApp
    // exists.
    afx_msg void OnUpdateApp(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestApp, CWinApp)
    ON_COMMAND(ID_APP, OnApp)
    ON_COMMAND(ID_ALL, OnAll)
    ON_UPDATE_COMMAND_UI(ID_APP, OnUpdateApp)
END_MESSAGE_MAP()

class CTestView : public CView {
    DECLARE_DYNCREATE(CTestView)
public:
    // Not reset between tests, so a test can rely on a lower bound but not on an exact value.
    static int s_nInitialUpdates;
    // Constructor and destructor keep this in balance. TearDown expects 0, which shows that
    // destroying the windows also deleted the view objects.
    static int s_nLive;
    CTestView() { s_nLive++; }
    ~CTestView() override { s_nLive--; }
    void OnInitialUpdate() override { s_nInitialUpdates++; }

protected:
    afx_msg void OnView() { g_log.push_back("view"); }
    afx_msg void OnAll() { g_log.push_back("view all"); }
    afx_msg void OnViewOff() { g_log.push_back("view off"); }
    // Disables the command although OnViewOff exists. "view off" can therefore reach the log only
    // on a path that does not ask this handler first.
    afx_msg void OnUpdateViewOff(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    // Changes the text and does not call Enable. ID_UIONLY has no ON_COMMAND entry in any map
    // here, so the default for commands without a handler still disables it.
    afx_msg void OnUpdateUiOnly(CCmdUI* pCmdUI) { pCmdUI->SetText("from view"); }
    DECLARE_MESSAGE_MAP()
};
int CTestView::s_nInitialUpdates = 0;
int CTestView::s_nLive = 0;

IMPLEMENT_DYNCREATE(CTestView, CView)
BEGIN_MESSAGE_MAP(CTestView, CView)
    ON_COMMAND(ID_VIEW, OnView)
    ON_COMMAND(ID_ALL, OnAll)
    ON_COMMAND(ID_VIEWOFF, OnViewOff)
    ON_UPDATE_COMMAND_UI(ID_VIEWOFF, OnUpdateViewOff)
    ON_UPDATE_COMMAND_UI(ID_UIONLY, OnUpdateUiOnly)
END_MESSAGE_MAP()

class CTestChild : public CMDIChildWnd {
    DECLARE_DYNCREATE(CTestChild)
public:
    static int s_nLive;
    CTestChild() { s_nLive++; }
    ~CTestChild() override { s_nLive--; }

protected:
    afx_msg void OnChild() { g_log.push_back("child"); }
    afx_msg void OnAll() { g_log.push_back("child all"); }
    DECLARE_MESSAGE_MAP()
};
int CTestChild::s_nLive = 0;

IMPLEMENT_DYNCREATE(CTestChild, CMDIChildWnd)
BEGIN_MESSAGE_MAP(CTestChild, CMDIChildWnd)
    ON_COMMAND(ID_CHILD, OnChild)
    ON_COMMAND(ID_ALL, OnAll)
END_MESSAGE_MAP()

class CTestFrame : public CMDIFrameWnd {
public:
    // Counts the update calls that came with a menu, not just the one that rebuilt it. A value of
    // 1 after a popup update means the handler ran once for that popup.
    int nRebuilds = 0;

protected:
    afx_msg void OnFrame() { g_log.push_back("frame"); }
    afx_msg void OnAll() { g_log.push_back("frame all"); }
    afx_msg void OnPlain() { g_log.push_back("plain"); }
    // Rebuilds the popup it is part of, as the program's dynamic menus do.
    afx_msg void OnUpdateFrame(CCmdUI* pCmdUI)
    {
        // Without a menu, as with CRecordCmdUI, the && stops before the increment and nothing is
        // rebuilt. With one, only the first call passes, because the old count is compared with 0.
        if (pCmdUI->m_pMenu && nRebuilds++ == 0) {
            CMenu* pMenu = pCmdUI->m_pMenu;
            // Position 0 is the item being updated, so the handler deletes its own item. Both
            // inserts then go to position 0, which puts the second in front: "none inserted",
            // "view again", then the untouched rest.
            pMenu->DeleteMenu(0, MF_BYPOSITION);
            pMenu->InsertMenu(0, MF_BYPOSITION | MF_STRING, ID_VIEW, "view again");
            pMenu->InsertMenu(0, MF_BYPOSITION | MF_STRING, ID_NONE, "none inserted");
        }
        pCmdUI->SetCheck(1);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestFrame, CMDIFrameWnd)
    ON_COMMAND(ID_FRAME, OnFrame)
    ON_COMMAND(ID_ALL, OnAll)
    ON_COMMAND(ID_PLAIN, OnPlain)
    ON_UPDATE_COMMAND_UI(ID_FRAME, OnUpdateFrame)
END_MESSAGE_MAP()

// Records what an update handler decided.
class CRecordCmdUI : public CCmdUI {
public:
    // -1 means the matching method was not called, which is different from a call with 0. A fresh
    // object is needed for each command to keep that meaning.
    int enabled = -1, checked = -1;
    std::string text;
    void Enable(BOOL bOn) override
    {
        enabled = bOn ? 1 : 0;
        // The override does not call the base class, so it has to mark the enabling as decided
        // itself. Otherwise the default could overrule the handler: ID_VIEWOFF has a command
        // handler and would come out enabled.
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int n) override { checked = n; }
    void SetText(LPCTSTR s) override { text = s; }
};

// Each test gets its own application object and a real main frame. The app is a member, so it
// exists before SetUp and outlives TearDown. Frames, children and views are made on the heap and
// no test deletes them: they go with their windows.
class RoutingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        app.InitApplicationState(nullptr, nullptr, SW_HIDE);
        frame = new CTestFrame;
        ASSERT_TRUE(frame->Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 400)));
        app.m_pMainWnd = frame;
    }
    void TearDown() override
    {
        // SetUp sets m_pMainWnd only after Create has succeeded, so a failed Create leaves nothing
        // to destroy here. The frame pointer cannot tell, since it is set before Create.
        if (app.m_pMainWnd)
            frame->DestroyWindow();
        MSG msg;
        // PeekMessage also removes WM_QUIT. Left in the thread's queue, it would end the message
        // loop of a later test that calls app.Run() as soon as it started.
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ;  // the main window's end posts WM_QUIT
        EXPECT_EQ(CTestChild::s_nLive, 0);
        EXPECT_EQ(CTestView::s_nLive, 0);
    }
    // Builds a child frame together with its view and returns null when Create fails, so callers
    // assert on the result before using it.
    CTestChild* NewChild(const char* title)
    {
        CCreateContext ctx;
        // The view is created from its runtime class, which is why CTestView needs the DYNCREATE
        // macros. No test constructs a view directly.
        ctx.m_pNewViewClass = RUNTIME_CLASS(CTestView);
        CTestChild* child = new CTestChild;
        if (!child->Create(nullptr, title, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, frame,
                           &ctx))
            return nullptr;
        // Has to follow Create, since the view exists only then. This is the step that leads to
        // CTestView::OnInitialUpdate and its counter.
        child->InitialUpdateFrame(TRUE);
        return child;
    }
    CTestApp app;
    CTestFrame* frame = nullptr;
};

// Sends each command to the frame and looks at who answered. ID_ALL has a handler on all four
// levels, so the single entry "view all" shows both that the view is asked first and that routing
// stops at the first handler.
TEST_F(RoutingTest, CommandsGoViewThenChildThenFrameThenApp)
{
    CTestChild* child = NewChild("one");
    ASSERT_NE(child, nullptr);
    ASSERT_NE(child->GetActiveView(), nullptr) << "the view made from the context is the active view";
    EXPECT_EQ(frame->MDIGetActive(), child);

    struct Case {
        UINT nID;
        const char* handler;
    } cases[] = {
        {ID_VIEW, "view"}, {ID_CHILD, "child"}, {ID_FRAME, "frame"},
        {ID_APP, "app"},   {ID_ALL, "view all"}, {ID_NONE, nullptr},
    };
    for (const Case& c : cases) {
        g_log.clear();
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(c.nID, 0), 0);
        if (c.handler) {
            // Compares the whole log with a one-entry list, so a second handler or a repeated call
            // fails too.
            EXPECT_EQ(g_log, std::vector<std::string>{c.handler}) << c.nID;
        } else {
            EXPECT_TRUE(g_log.empty()) << c.nID;
        }
    }
}

// With no child there is no view either: ID_ALL is taken by the frame before the app, and ID_VIEW
// finds no handler. The log is not cleared between the two sends, so the single entry also proves
// that the second one added nothing.
TEST_F(RoutingTest, WithoutAChildTheFrameAndTheAppAnswer)
{
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_ALL, 0), 0);
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_VIEW, 0), 0);
    EXPECT_EQ(g_log, std::vector<std::string>{"frame all"});
}

TEST_F(RoutingTest, UpdateUiDecidesAndDisablesCommandsWithoutHandler)
{
    ASSERT_NE(NewChild("one"), nullptr);
    struct Case {
        UINT nID;
        // -1 stands for "not called", as in CRecordCmdUI.
        int enabled, checked;
        const char* text;
    } cases[] = {
        {ID_VIEWOFF, 0, -1, ""},      // its update handler disables it
        {ID_VIEW, 1, -1, ""},         // a command handler in the view
        {ID_FRAME, 1, 1, ""},         // a command handler exists: stays enabled
        {ID_APP, 1, 1, ""},           // update handler in the app
        {ID_PLAIN, 1, -1, ""},        // command handler, no update handler
        {ID_NONE, 0, -1, ""},         // nothing anywhere: disabled
        {ID_UIONLY, 0, -1, "from view"},  // update handler that leaves enabling alone, no command
    };
    for (const Case& c : cases) {
        CRecordCmdUI ui;
        ui.m_nID = c.nID;
        // TRUE asks for the command to be disabled when no handler is found. The call starts at
        // the frame, so it takes the same route through the active view and child as a command
        // does.
        ui.DoUpdate(frame, TRUE);
        EXPECT_EQ(ui.enabled, c.enabled) << c.nID;
        EXPECT_EQ(ui.checked, c.checked) << c.nID;
        EXPECT_EQ(ui.text, c.text) << c.nID;
    }
}

TEST_F(RoutingTest, DisabledCommandsFromMenusAndKeysAreDropped)
{
    ASSERT_NE(NewChild("one"), nullptr);
    // The high word gives the source when lParam is 0: 1 is an accelerator key, 0 in the next line
    // a menu item.
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_VIEWOFF, 1), 0);
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_VIEWOFF, 0), 0);
    EXPECT_TRUE(g_log.empty()) << "the view's update handler disables ID_VIEWOFF";
    // From a control the command is not checked: the control itself was enabled.
    HWND hButton = ::CreateWindowA("BUTTON", "b", WS_CHILD, 0, 0, 10, 10, frame->m_hWnd, (HMENU)ID_VIEWOFF, nullptr, nullptr);
    // BN_CLICKED is 0, the same high word as for a menu item. Only the window handle in lParam
    // marks this as a control's message, so the frame has to test lParam, not the code.
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_VIEWOFF, BN_CLICKED), (LPARAM)hButton);
    EXPECT_EQ(g_log, std::vector<std::string>{"view off"});
}

TEST_F(RoutingTest, PopupUpdateSurvivesAHandlerThatRebuildsThePopup)
{
    ASSERT_NE(NewChild("one"), nullptr);
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    // ID_FRAME must be the first item, because its update handler deletes position 0.
    popup.AppendMenu(MF_STRING, ID_FRAME, "frame");
    popup.AppendMenu(MF_SEPARATOR, 0, (LPCTSTR)nullptr);
    popup.AppendMenu(MF_STRING, ID_NONE, "none");
    popup.AppendMenu(MF_STRING, ID_APP, "app");

    // Sent by hand, so the popup is updated without being shown. The FALSE in the high word says
    // that it is not the window's system menu.
    frame->SendMessage(WM_INITMENUPOPUP, (WPARAM)popup.m_hMenu, MAKELPARAM(0, FALSE));
    EXPECT_EQ(frame->nRebuilds, 1);
    // The handler replaced "frame" by two items; every item after it was still updated.
    auto state = [&](UINT nID) { return popup.GetMenuState(nID, MF_BYCOMMAND); };
    // 4 items, less the deleted one, plus the two inserted ones.
    EXPECT_EQ(popup.GetMenuItemCount(), 5);
    EXPECT_TRUE(state(ID_NONE) & MF_GRAYED) << "no handler anywhere";
    EXPECT_TRUE(state(ID_APP) & MF_CHECKED);
    // For a missing item GetMenuState returns -1, which has all bits set. This check would then
    // fail, so it also proves that ID_APP is still in the menu.
    EXPECT_FALSE(state(ID_APP) & MF_GRAYED);
    EXPECT_EQ(state(ID_FRAME), (UINT)-1) << "deleted by the handler";
}

TEST_F(RoutingTest, MdiChildrenActivateCycleAndCloseFromOutside)
{
    CTestChild* a = NewChild("a");
    CTestChild* b = NewChild("b");
    CTestChild* c = NewChild("c");
    ASSERT_TRUE(a && b && c);
    // The counter also holds the views of earlier tests, so only a lower bound can be checked.
    EXPECT_EQ(CTestView::s_nInitialUpdates >= 3, true);
    EXPECT_EQ(frame->MDIGetActive(), c);
    frame->MDIActivate(a);
    EXPECT_EQ(frame->MDIGetActive(), a);
    frame->MDINext();
    // Which child comes next depends on the window order, so the test asks only that the active
    // one has changed.
    EXPECT_NE(frame->MDIGetActive(), a);

    // Routing follows activation.
    frame->MDIActivate(b);
    g_log.clear();
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_CHILD, 0), 0);
    EXPECT_EQ(g_log, std::vector<std::string>{"child"});

    // The handle is saved first because closing the window deletes b, after which b->m_hWnd must
    // not be read.
    HWND hB = b->m_hWnd;
    ::SendMessage(hB, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(hB));
    EXPECT_EQ(CTestChild::s_nLive, 2) << "the closed child deleted itself and its view";
    EXPECT_EQ(CTestView::s_nLive, 2);
    EXPECT_NE(frame->MDIGetActive(), nullptr) << "another child became active";

    frame->MDIMaximize(a);
    BOOL bMax = FALSE;
    // Maximizing also activates, so a is expected here whichever child took over from b.
    EXPECT_EQ(frame->MDIGetActive(&bMax), a);
    EXPECT_TRUE(bMax);
}

TEST_F(RoutingTest, IdleCountRestartsAfterEachBurstOfMessages)
{
    app.idleLimit = 3;
    // Two bursts: a posted message, then the quit.
    static int s_nTicks;
    // Tick is a plain callback and cannot capture a local, so the counter is static. It keeps its
    // value if the test is repeated in one process, hence the reset.
    s_nTicks = 0;
    struct Poster {
        // Called from the message loop inside app.Run(). The first tick posts a message that does
        // nothing but wake the loop. The second stops the timer before it quits, so no further
        // tick comes while TearDown works on the frame.
        static void CALLBACK Tick(HWND hWnd, UINT, UINT_PTR id, DWORD)
        {
            if (++s_nTicks == 1) {
                ::PostMessage(hWnd, WM_NULL, 0, 0);
            } else {
                ::KillTimer(hWnd, id);
                ::PostQuitMessage(0);
            }
        }
    };
    ::SetTimer(frame->m_hWnd, 77, 30, Poster::Tick);
    app.Run();
    // Each burst ends an idle run 0..3 and the next starts from 0 again.
    ASSERT_GE(app.idleCounts.size(), 8u);
    // Written as i + 1 < size() because size() - 1 would wrap around for an empty list.
    for (size_t i = 0; i + 1 < app.idleCounts.size(); i++) {
        LONG cur = app.idleCounts[i], next = app.idleCounts[i + 1];
        // A message may arrive in the middle of a run, so a restart from 0 is allowed after any
        // count. A skipped or repeated count other than 0 is not.
        EXPECT_TRUE(next == cur + 1 || next == 0) << "at " << i;
        if (cur == app.idleLimit) {
            EXPECT_EQ(next, 0) << "no idle call past FALSE until a message comes";
        }
    }
    EXPECT_EQ(app.idleCounts.front(), 0);
}

} // namespace
