// Dialogs from templates: the modal loop, modeless boxes and pages, and who
// gets the keys.
#include "win/Dialog.h"
#include "win/Frame.h"
#include "win/WinApp.h"

#include "framework/win/DialogTestRes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Runs dialogs made from templates, modal and modeless, and compares the result, the state of the
// windows and the lines in g_log with what is expected. A modal loop holds the test until it ends,
// so the test's action is set beforehand as a callback on CProbeDialog and runs inside DoModal,
// where SeeModal can look at the box and its owner. The key tests run no loop: they build a
// message with KeyDown and pass it to PreTranslateMessage. The fixture supplies an owner window
// with a child, and clears the log and the message queue between tests.
const INT_PTR kTimedOut = -2;
const UINT_PTR kWatchdogTimer = 77;
const UINT ID_TEST_F5 = 3101;

std::vector<std::string> g_log;

// A dialog that logs its handlers and runs a test's action at the end of
// OnInitDialog, at a message posted from there (before the queue first runs
// dry, so the box is never shown), or at its first idle moment. A watchdog
// ends a modal loop that a fault would leave running.
class CProbeDialog : public CDialog {
public:
    CProbeDialog(UINT nIDTemplate, CWnd* pParent, const char* pszName = "dialog")
        : CDialog(nIDTemplate, pParent), m_strName(pszName)
    {
    }

    std::function<void(CProbeDialog&)> onInit;
    // Has to be set before the dialog is created: OnInitDialog posts WM_PROBE only when it is, and
    // so OnProbe calls it without a check.
    std::function<void(CProbeDialog&)> onPosted;
    std::function<void(CProbeDialog&)> onIdle;
    // Keeps the idle action and its log line to the first WM_KICKIDLE.
    BOOL bKicked = FALSE;

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        g_log.push_back(m_strName + " init");
        SetTimer(kWatchdogTimer, 5000);
        if (onPosted)
            PostMessage(WM_PROBE);
        // Runs last, so the base set-up, the log line and the watchdog are in place even when the
        // action ends the dialog here.
        if (onInit)
            onInit(*this);
        return TRUE;
    }
    void OnOK() override
    {
        g_log.push_back(m_strName + " ok");
        CDialog::OnOK();
    }
    void OnCancel() override
    {
        g_log.push_back(m_strName + " cancel");
        CDialog::OnCancel();
    }

    static constexpr UINT WM_PROBE = WM_APP + 3;

protected:
    afx_msg LRESULT OnProbe(WPARAM, LPARAM)
    {
        onPosted(*this);
        return 0;
    }
    afx_msg LRESULT OnKickIdle(WPARAM, LPARAM)
    {
        if (!bKicked) {
            bKicked = TRUE;
            g_log.push_back(m_strName + " idle");
            if (onIdle)
                onIdle(*this);
        }
        return 0;
    }
    afx_msg void OnTimer(UINT_PTR nIDEvent)
    {
        if (nIDEvent == kWatchdogTimer)
            EndDialog((int)kTimedOut);
    }
    std::string m_strName;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeDialog, CDialog)
    ON_MESSAGE(WM_PROBE, OnProbe)
    ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
    ON_WM_TIMER()
END_MESSAGE_MAP()

// What a running modal dialog looked like at its first idle moment.
struct ModalState {
    // bOwnerEnabled, hWndOwner and bSubclassed start at the opposite of what the tests expect, so
    // a probe that did not run is noticed.
    BOOL bOwnerEnabled = TRUE;
    BOOL bVisible = FALSE;
    HWND hWndOwner = nullptr;
    BOOL bSubclassed = FALSE;
};

// Must be called while the box is up, since its window is gone once DoModal returns. bSubclassed
// needs both signs: the permanent handle map leads to this object, and m_pfnSuper is set.
ModalState SeeModal(CProbeDialog& dlg, HWND hWndTop)
{
    ModalState s;
    s.bOwnerEnabled = ::IsWindowEnabled(hWndTop);
    s.bVisible = dlg.IsWindowVisible();
    s.hWndOwner = ::GetWindow(dlg.m_hWnd, GW_OWNER);
    s.bSubclassed = CWnd::FromHandlePermanent(dlg.m_hWnd) == &dlg && dlg.m_pfnSuper != nullptr;
    return s;
}

// Posted, not sent: a sent message goes straight to the window procedure and would bypass the
// loop's pre-translation.
void PostKey(HWND hWnd, WPARAM vk)
{
    ::PostMessageA(hWnd, WM_KEYDOWN, vk, 1);
}

// Built by hand and not queued, so a test can call PreTranslateMessage itself and see whether the
// key was taken. The lParam of 1 is a repeat count of one.
MSG KeyDown(HWND hWnd, WPARAM vk)
{
    MSG msg = {};
    msg.hwnd = hWnd;
    msg.message = WM_KEYDOWN;
    msg.wParam = vk;
    msg.lParam = 1;
    return msg;
}

class CAccelFrame : public CFrameWnd {
protected:
    afx_msg void OnF5() { g_log.push_back("frame F5"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CAccelFrame, CFrameWnd)
    ON_COMMAND(ID_TEST_F5, OnF5)
END_MESSAGE_MAP()

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        app.InitApplicationState(nullptr, nullptr, SW_HIDE);
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                   nullptr));
        // Lets a test name a child as the parent and see that the box is owned by the top-level
        // window above it.
        ASSERT_TRUE(ownerChild.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &owner, 1));
    }
    void TearDown() override
    {
        owner.DestroyWindow();
        MSG msg;
        // The queue belongs to the thread, not to the test: a message left here, above all a
        // WM_QUIT, would reach the next test's loop.
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ;
    }
    CWinApp app{"KorvaloDialogTest"};
    CWnd owner;
    CWnd ownerChild;
};

TEST_F(DialogTest, ModalDialogRunsOwnedByTheParentsTopLevelWindowAndReturnsItsResult)
{
    enum When { AtInit, Posted, AtIdle };
    struct Case {
        const char* name;
        When when;
        std::function<void(CProbeDialog&)> act;
        INT_PTR nExpected;
        std::vector<std::string> expectedLog;
    };
    // The posted cases expect no idle line, because their messages end the loop before the queue
    // runs dry. EndDialog in OnInitDialog does not pass through OnCancel, hence a log with the
    // init line alone even though the result is IDCANCEL.
    const Case cases[] = {
        {"posted IDOK", Posted, [](CProbeDialog& d) { d.PostMessage(WM_COMMAND, IDOK); }, IDOK,
         {"dialog init", "dialog ok"}},
        {"posted IDCANCEL", Posted, [](CProbeDialog& d) { d.PostMessage(WM_COMMAND, IDCANCEL); }, IDCANCEL,
         {"dialog init", "dialog cancel"}},
        // Keys reach the dialog manager only through the loop's pre-translation.
        {"Enter in the edit", Posted, [](CProbeDialog& d) { PostKey(::GetDlgItem(d, IDC_MODAL_EDIT), VK_RETURN); },
         IDOK, {"dialog init", "dialog ok"}},
        {"Esc in the edit", Posted, [](CProbeDialog& d) { PostKey(::GetDlgItem(d, IDC_MODAL_EDIT), VK_ESCAPE); },
         IDCANCEL, {"dialog init", "dialog cancel"}},
        {"close box", Posted, [](CProbeDialog& d) { d.PostMessage(WM_CLOSE); }, IDCANCEL,
         {"dialog init", "dialog cancel"}},
        {"EndDialog in OnInitDialog", AtInit, [](CProbeDialog& d) { d.EndDialog(IDCANCEL); }, IDCANCEL,
         {"dialog init"}},
        {"EndDialog when idle", AtIdle, [](CProbeDialog& d) { d.EndDialog(42); }, 42,
         {"dialog init", "dialog idle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        CProbeDialog dlg(IDD_TEST_MODAL, &ownerChild);
        ModalState seen;
        HWND hWndSeen = nullptr;
        // Goes into whichever callback the case names. It looks first and acts after, because the
        // action may end the dialog; the handle is kept since dlg.m_hWnd is null once DoModal has
        // returned.
        auto probe = [&](CProbeDialog& d) {
            seen = SeeModal(d, owner.m_hWnd);
            hWndSeen = d.m_hWnd;
            c.act(d);
        };
        (c.when == AtInit ? dlg.onInit : c.when == Posted ? dlg.onPosted : dlg.onIdle) = probe;

        EXPECT_EQ(dlg.DoModal(), c.nExpected);
        EXPECT_EQ(g_log, c.expectedLog);
        EXPECT_EQ(seen.hWndOwner, owner.m_hWnd) << "a popup is owned by the top-level window";
        EXPECT_TRUE(seen.bSubclassed);
        if (c.when != AtInit) {
            EXPECT_FALSE(seen.bOwnerEnabled) << "the owner is disabled while the box runs";
        }
        EXPECT_EQ(seen.bVisible, c.when == AtIdle ? TRUE : FALSE) << "shown once the queue ran dry, not before";
        EXPECT_TRUE(owner.IsWindowEnabled()) << "and enabled again after";
        EXPECT_EQ(dlg.m_hWnd, nullptr);
        EXPECT_FALSE(::IsWindow(hWndSeen)) << "the box is destroyed";
    }
}

TEST_F(DialogTest, WithoutAParentTheBoxBelongsToTheMainWindowOrTheBoxAlreadyUp)
{
    app.m_pMainWnd = &owner;
    CProbeDialog outer(IDD_TEST_MODAL, nullptr, "outer");
    ModalState outerSeen;
    ModalState innerSeen;
    BOOL bOuterEnabledUnderInner = TRUE;
    BOOL bOuterEnabledAfterInner = FALSE;
    INT_PTR nInner = 0;
    HWND hWndOuter = nullptr;
    // Runs inside the outer loop, so inner.DoModal nests a second loop there and returns before
    // the outer box is cancelled. That gives the log its order: inner ok, then outer cancel.
    outer.onPosted = [&](CProbeDialog& o) {
        outerSeen = SeeModal(o, owner.m_hWnd);
        hWndOuter = o.m_hWnd;
        CProbeDialog inner(IDD_TEST_MODAL, nullptr, "inner");
        inner.onPosted = [&](CProbeDialog& i) {
            innerSeen = SeeModal(i, owner.m_hWnd);
            bOuterEnabledUnderInner = o.IsWindowEnabled();
            i.PostMessage(WM_COMMAND, IDOK);
        };
        nInner = inner.DoModal();
        bOuterEnabledAfterInner = o.IsWindowEnabled();
        o.PostMessage(WM_COMMAND, IDCANCEL);
    };
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    app.m_pMainWnd = nullptr;

    EXPECT_EQ(nInner, IDOK);
    EXPECT_EQ(outerSeen.hWndOwner, owner.m_hWnd);
    EXPECT_EQ(innerSeen.hWndOwner, hWndOuter) << "the box already up owns the new one";
    // This is the main window, not the inner box's direct owner: it must stay disabled while the
    // outer box is still up.
    EXPECT_FALSE(innerSeen.bOwnerEnabled);
    EXPECT_FALSE(bOuterEnabledUnderInner) << "the inner box disables the outer one";
    EXPECT_TRUE(bOuterEnabledAfterInner);
    EXPECT_TRUE(owner.IsWindowEnabled());
    EXPECT_EQ(g_log, (std::vector<std::string>{"outer init", "inner init", "inner ok", "outer cancel"}));
}

TEST_F(DialogTest, QuitWhileModalEndsTheBoxAndReachesTheOuterLoop)
{
    CProbeDialog dlg(IDD_TEST_MODAL, &owner);
    dlg.onPosted = [](CProbeDialog&) { ::PostQuitMessage(7); };
    EXPECT_EQ(dlg.DoModal(), -1);
    EXPECT_TRUE(owner.IsWindowEnabled());
    MSG msg;
    // The modal loop must end on WM_QUIT without using it up: the message and its exit code 7 are
    // still due to the loop outside, which would otherwise run on.
    ASSERT_TRUE(::PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(DialogTest, AMissingTemplateFailsWithoutTouchingTheOwner)
{
    // The id 4242 stands for a template that does not exist; creation fails before OnInitDialog,
    // so nothing is logged.
    CProbeDialog modal(4242, &owner);
    EXPECT_EQ(modal.DoModal(), -1);
    EXPECT_TRUE(owner.IsWindowEnabled());
    CProbeDialog modeless(0, nullptr);
    EXPECT_FALSE(modeless.Create(4242, &owner));
    EXPECT_EQ(modeless.m_hWnd, nullptr);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(DialogTest, ModelessBoxOutlivesEndDialogAndItsButtons)
{
    CProbeDialog box(0, nullptr, "box");
    ASSERT_TRUE(box.Create(IDD_TEST_MODAL, &owner));
    box.KillTimer(kWatchdogTimer);
    EXPECT_EQ(g_log, std::vector<std::string>{"box init"});
    EXPECT_EQ(CWnd::FromHandlePermanent(box.m_hWnd), &box);
    EXPECT_EQ(::GetWindow(box, GW_OWNER), owner.m_hWnd);
    EXPECT_TRUE(owner.IsWindowEnabled()) << "a modeless box leaves its owner enabled";
    box.ShowWindow(SW_SHOW);

    box.EndDialog(IDOK);
    box.SendMessage(WM_COMMAND, IDOK);
    box.SendMessage(WM_COMMAND, IDCANCEL);
    MSG msg;
    // Gives anything the three calls may have posted the chance to close the box before the
    // checks.
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageA(&msg);
    EXPECT_EQ(g_log, (std::vector<std::string>{"box init", "box ok", "box cancel"}));
    EXPECT_TRUE(::IsWindow(box.m_hWnd));
    EXPECT_TRUE(box.IsWindowVisible()) << "EndDialog does nothing to a modeless box";

    HWND hWnd = box.m_hWnd;
    EXPECT_TRUE(box.DestroyWindow());
    EXPECT_EQ(box.m_hWnd, nullptr);
    EXPECT_FALSE(::IsWindow(hWnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(hWnd), nullptr);
    EXPECT_TRUE(box.Create(IDD_TEST_MODAL, &owner)) << "the object is still there (its owner deletes it) and reusable";
    box.DestroyWindow();
}

TEST_F(DialogTest, ChildPageLivesInItsParentUntilTheParentGoes)
{
    CProbeDialog page(0, nullptr, "page");
    ASSERT_TRUE(page.Create(IDD_TEST_PAGE, &owner));
    page.KillTimer(kWatchdogTimer);
    EXPECT_EQ(::GetParent(page), owner.m_hWnd);
    EXPECT_TRUE(page.GetStyle() & WS_CHILD);
    page.EndDialog(IDCANCEL);
    // The style bit is read instead of IsWindowVisible, which also needs visible parents: owner is
    // created without WS_VISIBLE, so that call would say FALSE here.
    EXPECT_TRUE(page.GetStyle() & WS_VISIBLE);
    CString text;
    page.SetDlgItemText(IDC_PAGE_EDIT, "typed");
    EXPECT_EQ(page.GetDlgItemText(IDC_PAGE_EDIT, text), 5);
    EXPECT_EQ(text, "typed");

    HWND hWndPage = page.m_hWnd;
    // Destroying a parent destroys its children, so the page object must drop its handle though
    // nobody called its own DestroyWindow.
    owner.DestroyWindow();
    EXPECT_EQ(page.m_hWnd, nullptr) << "destroyed with its parent, and not left mapped";
    EXPECT_EQ(CWnd::FromHandlePermanent(hWndPage), nullptr);
}

TEST_F(DialogTest, ItemsByIdAndTheTabOrder)
{
    CProbeDialog dlg(0, nullptr);
    ASSERT_TRUE(dlg.Create(IDD_TEST_DDX, &owner));
    dlg.KillTimer(kWatchdogTimer);

    // The UINT argument carries -12 as 4294967284; TRUE marks it as signed when it is written and
    // again when it is read.
    dlg.SetDlgItemInt(IDC_DDX_INT, (UINT)-12, TRUE);
    BOOL bTranslated = FALSE;
    EXPECT_EQ((int)dlg.GetDlgItemInt(IDC_DDX_INT, &bTranslated, TRUE), -12);
    EXPECT_TRUE(bTranslated);
    dlg.CheckDlgButton(IDC_DDX_CHECK3, BST_INDETERMINATE);
    EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_DDX_CHECK3), (UINT)BST_INDETERMINATE);
    EXPECT_EQ(dlg.GetDlgItem(IDC_DDX_INT)->GetDlgCtrlID(), IDC_DDX_INT);

    dlg.GotoDlgCtrl(dlg.GetDlgItem(IDC_DDX_INT));
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(dlg, IDC_DDX_INT));
    dlg.NextDlgCtrl();
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(dlg, IDC_DDX_UINT)) << "the next tab stop";
    dlg.DestroyWindow();
}

// ---- keys ------------------------------------------------------------------------

TEST_F(DialogTest, APageLeavesTheKeysToTheDialogAroundIt)
{
    CProbeDialog host(0, nullptr, "host");
    ASSERT_TRUE(host.Create(IDD_TEST_HOST, &owner));
    CProbeDialog page(0, nullptr, "page");
    ASSERT_TRUE(page.Create(IDD_TEST_PAGE, &host));
    g_log.clear();

    MSG msg = KeyDown(::GetDlgItem(page, IDC_PAGE_EDIT), VK_ESCAPE);
    // The page refuses the key, so the application can offer it to the dialog around it. There Esc
    // becomes IDCANCEL for the host, and the page logs no cancel of its own.
    EXPECT_FALSE(page.PreTranslateMessage(&msg));
    EXPECT_TRUE(app.PreTranslateMessage(&msg));
    EXPECT_EQ(g_log, std::vector<std::string>{"host cancel"});
    page.DestroyWindow();
    host.DestroyWindow();
}

TEST_F(DialogTest, FrameAcceleratorsReachAPanelInTheFrameButNotABox)
{
    CAccelFrame* frame = new CAccelFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300)));
    ACCEL accel = {FVIRTKEY, VK_F5, (WORD)ID_TEST_F5};
    frame->m_hAccelTable = ::CreateAcceleratorTableA(&accel, 1);
    app.m_pMainWnd = frame;

    CProbeDialog panel(0, nullptr, "panel");
    // The page template makes a child window that lies within the frame; the box created next is a
    // window of its own that the frame merely owns. That difference decides whether F5 reaches the
    // frame's table.
    ASSERT_TRUE(panel.Create(IDD_TEST_PAGE, frame));
    CProbeDialog box(0, nullptr, "box");
    ASSERT_TRUE(box.Create(IDD_TEST_MODAL, frame));
    g_log.clear();

    MSG msg = KeyDown(::GetDlgItem(panel, IDC_PAGE_EDIT), VK_F5);
    EXPECT_TRUE(app.PreTranslateMessage(&msg));
    EXPECT_EQ(g_log, std::vector<std::string>{"frame F5"}) << "a panel behaves as a form view";

    g_log.clear();
    // PreTranslateMessage returned TRUE for the panel's F5 and does so here, so the result alone
    // cannot tell who took the key; the log can.
    msg = KeyDown(::GetDlgItem(box, IDC_MODAL_EDIT), VK_F5);
    EXPECT_TRUE(app.PreTranslateMessage(&msg)) << "the box's dialog manager takes the key";
    EXPECT_TRUE(g_log.empty()) << "no frame command from a key typed in a box";
    msg = KeyDown(::GetDlgItem(box, IDC_MODAL_EDIT), VK_ESCAPE);
    EXPECT_TRUE(app.PreTranslateMessage(&msg));
    EXPECT_EQ(g_log, std::vector<std::string>{"box cancel"});

    box.DestroyWindow();
    panel.DestroyWindow();
    app.m_pMainWnd = nullptr;
    ::DestroyAcceleratorTable(frame->m_hAccelTable);
    // Comes after the table is released, because its handle is read from the frame.
    frame->DestroyWindow();
}

} // namespace
