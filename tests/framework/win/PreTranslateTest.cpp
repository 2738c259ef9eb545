// Pre-translation: from the focused window up through its parents to the
// main frame, then the frame's accelerators and the MDI keys.
#include "win/Controls.h"
#include "win/Frame.h"
#include "win/Menu.h"
#include "win/ToolBar.h"
#include "win/WinApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The trace every window and command handler writes to. SetUp empties it, and only WM_KEYDOWN is
// noted by the windows, so other messages do not disturb the order compared.
std::vector<std::string> g_seen;
const UINT ID_ACCEL_CMD = 3001;

class CSeeingView : public CView {
    DECLARE_DYNCREATE(CSeeingView)
public:
    BOOL bEat = FALSE;
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN)
            g_seen.push_back("view");
        // Does not call the base, so bEat alone decides whether the walk goes on to the child
        // frame.
        return bEat;
    }
};
// Needed because the test does not construct the view itself: the child frame makes it from the
// runtime class in the create context.
IMPLEMENT_DYNCREATE(CSeeingView, CView)

class CSeeingChild : public CMDIChildWnd {
public:
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN)
            g_seen.push_back("child");
        // Notes the visit before calling the base, so the trace keeps the order of the walk even
        // if the base takes the message.
        return CMDIChildWnd::PreTranslateMessage(pMsg);
    }
};

class CAccelFrame : public CMDIFrameWnd {
public:
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN)
            g_seen.push_back("frame");
        return CMDIFrameWnd::PreTranslateMessage(pMsg);
    }

protected:
    // Runs when the accelerator's WM_COMMAND comes through the message map, so its entry shows the
    // command was delivered, not just that the key was taken.
    afx_msg void OnAccel() { g_seen.push_back("accelerator command"); }
    afx_msg void OnOK() { g_seen.push_back("IDOK"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CAccelFrame, CMDIFrameWnd)
    ON_COMMAND(ID_ACCEL_CMD, OnAccel)
    ON_COMMAND(IDOK, OnOK)
END_MESSAGE_MAP()

class PreTranslateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen.clear();
        app.InitApplicationState(nullptr, nullptr, SW_HIDE);
        frame = new CAccelFrame;
        ASSERT_TRUE(frame->Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300)));
        // With FVIRTKEY the 'K' is a virtual key code, and FCONTROL makes Windows look at the
        // thread's key state for Ctrl, not at the message.
        ACCEL accel = {FVIRTKEY | FCONTROL, 'K', (WORD)ID_ACCEL_CMD};
        frame->m_hAccelTable = ::CreateAcceleratorTableA(&accel, 1);
        app.m_pMainWnd = frame;

        CCreateContext ctx;
        ctx.m_pNewViewClass = RUNTIME_CLASS(CSeeingView);
        child = new CSeeingChild;
        ASSERT_TRUE(child->Create(nullptr, "page", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                                  frame, &ctx));
        // The cast holds because the context named CSeeingView as the class to create.
        view = static_cast<CSeeingView*>(child->GetActiveView());
        ASSERT_NE(view, nullptr);
        // A plain system control made without a C++ object, so it adds nothing to the trace and
        // the view is the first entry.
        edit = ::CreateWindowA("EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, view->m_hWnd, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        frame->DestroyWindow();
        MSG msg;
        // Empties the thread's queue so that messages left by the destroyed windows do not turn up
        // in the next test.
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ;
    }
    // Builds the message without posting it; tests pass it straight to the application. The 1 in
    // lParam is the repeat count.
    MSG KeyDown(HWND hWnd, WPARAM vk)
    {
        MSG msg = {};
        msg.hwnd = hWnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = vk;
        msg.lParam = 1;
        return msg;
    }
    CWinApp app{"KorvaloPreTranslate"};
    CAccelFrame* frame = nullptr;
    CSeeingChild* child = nullptr;
    CSeeingView* view = nullptr;
    HWND edit = nullptr;
};

TEST_F(PreTranslateTest, KeysWalkFromTheFocusedControlUpToTheFrameAccelerators)
{
    // Ctrl held: the accelerator fires after every window on the way had its look.
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    // The high bit means the key is down. SetKeyboardState changes the table for this thread, and
    // it must be reset after the call or the next key would count as Ctrl+K too.
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    MSG msg = KeyDown(edit, 'K');
    EXPECT_TRUE(app.PreTranslateMessage(&msg));
    keys[VK_CONTROL] = 0;
    ::SetKeyboardState(keys);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"view", "child", "frame", "accelerator command"}));

    g_seen.clear();
    msg = KeyDown(edit, 'K');
    EXPECT_FALSE(app.PreTranslateMessage(&msg)) << "without Ctrl nothing takes the key";
    EXPECT_EQ(g_seen, (std::vector<std::string>{"view", "child", "frame"}));
}

TEST_F(PreTranslateTest, AWindowThatAnswersTrueEndsTheWalk)
{
    view->bEat = TRUE;
    MSG msg = KeyDown(edit, 'K');
    EXPECT_TRUE(app.PreTranslateMessage(&msg));
    // Neither the child, the frame nor the accelerator table gets the key once the view has
    // answered TRUE.
    EXPECT_EQ(g_seen, std::vector<std::string>{"view"});
}

// A bar's combo box: Enter reaches the frame as IDOK through the dialog
// keys, after the frame's accelerators had their turn.
TEST_F(PreTranslateTest, EnterInABarsComboReachesTheOwnerAsOkAfterTheAccelerators)
{
    CToolBar bar;
    ASSERT_TRUE(bar.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP));
    CComboBoxEx combo;
    // The combo's parent is the bar and the bar's is the frame, so keys typed here go up past
    // neither the view nor the MDI child.
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_AUTOHSCROLL, CRect(0, 0, 200, 200), &bar, 0xE801));
    CEdit* pEdit = combo.GetEditCtrl();
    ASSERT_NE(pEdit, nullptr);
    frame->ShowWindow(SW_SHOW);
    pEdit->SetFocus();

    MSG msg = KeyDown(pEdit->m_hWnd, VK_RETURN);
    EXPECT_TRUE(app.PreTranslateMessage(&msg));
    // Enter is not in the accelerator table, so it passes the frame and then comes back to it as
    // the IDOK command.
    EXPECT_EQ(g_seen, (std::vector<std::string>{"frame", "IDOK"}));

    g_seen.clear();
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    // Ctrl+K typed in the bar must still fire the frame's accelerator; the dialog keys may not
    // take it first.
    msg = KeyDown(pEdit->m_hWnd, 'K');
    EXPECT_TRUE(app.PreTranslateMessage(&msg));
    keys[VK_CONTROL] = 0;
    ::SetKeyboardState(keys);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"frame", "accelerator command"}));

    // A key for a window outside every bar is no bar's business.
    g_seen.clear();
    msg = KeyDown(edit, VK_RETURN);
    // The edit control lies in the view, so the walk goes through view, child and frame and no
    // IDOK follows.
    EXPECT_FALSE(app.PreTranslateMessage(&msg));
    EXPECT_EQ(g_seen, (std::vector<std::string>{"view", "child", "frame"}));
    // Destroyed here, while bar and combo are still alive as locals; TearDown would take the
    // windows down after both objects are gone.
    bar.DestroyWindow();
}

} // namespace
