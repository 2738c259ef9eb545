// Message maps: window messages, commands, ranges, notifications and
// reflection, dispatched through real windows.
#include "win/Frame.h"
#include "win/Gdi.h"
#include "win/Menu.h"
#include "win/WinApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const UINT WM_PROBE = WM_APP + 1;
// The system assigns this number at run time, so it cannot be a constant and the map entry refers
// to the variable.
UINT g_nRegisteredProbe = ::RegisterWindowMessageA("KorvaloTestProbe");

// Each handler writes one line to calls, so a test can compare which handlers ran and in what
// order. Creating a window already sends messages such as WM_SIZE, so clear the list after
// creation.
class CProbeWnd : public CWnd {
public:
    std::vector<std::string> calls;
    void Log(const std::string& s) { calls.push_back(s); }

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy)
    {
        Log("size " + std::to_string(nType) + " " + std::to_string(cx) + "x" + std::to_string(cy));
    }
    afx_msg LRESULT OnProbe(WPARAM wParam, LPARAM lParam)
    {
        Log("probe " + std::to_string(wParam) + " " + std::to_string(lParam));
        return 42;
    }
    afx_msg LRESULT OnRegistered(WPARAM, LPARAM) { Log("registered"); return 7; }
    afx_msg void OnOne() { Log("one"); }
    afx_msg void OnRange(UINT nID) { Log("range " + std::to_string(nID)); }
    afx_msg void OnClicked() { Log("clicked"); }
    // The value put in *pResult becomes the return value of the WM_NOTIFY that was sent.
    afx_msg void OnNotifyClick(NMHDR* pNMHDR, LRESULT* pResult)
    {
        Log("notify click " + std::to_string(pNMHDR->idFrom));
        *pResult = 5;
    }
    afx_msg BOOL OnNotifyExRange(UINT nID, NMHDR*, LRESULT*)
    {
        // Logged before the decision, so a declined id still leaves a line here ahead of the one
        // from the plain handler.
        Log("notify ex " + std::to_string(nID));
        return nID != 31;  // declines 31, which then goes on to the plain handler
    }
    afx_msg void OnNotifyRange(UINT nID, NMHDR*, LRESULT*) { Log("notify range " + std::to_string(nID)); }
    // Throws a bare int, not a framework exception type, so a catch limited to the framework's own
    // exceptions would miss it.
    afx_msg void OnThrow() { throw 1; }
    DECLARE_MESSAGE_MAP()
};

// The order of the two NM_DBLCLK entries matters: both cover 30 to 39, and the one that may
// decline must come first for the plain range handler to receive what it turns down.
BEGIN_MESSAGE_MAP(CProbeWnd, CWnd)
    ON_WM_SIZE()
    ON_MESSAGE(WM_PROBE, OnProbe)
    ON_REGISTERED_MESSAGE(g_nRegisteredProbe, OnRegistered)
    ON_COMMAND(1000, OnOne)
    ON_COMMAND_RANGE(1100, 1199, OnRange)
    ON_BN_CLICKED(1200, OnClicked)
    ON_COMMAND(1300, OnThrow)
    ON_NOTIFY(NM_CLICK, 20, OnNotifyClick)
    ON_NOTIFY_EX_RANGE(NM_DBLCLK, 30, 39, OnNotifyExRange)
    ON_NOTIFY_RANGE(NM_DBLCLK, 30, 39, OnNotifyRange)
END_MESSAGE_MAP()

// A derived map: its entry for 1000 hides the base's, the rest still reach the base.
class CDerivedProbeWnd : public CProbeWnd {
protected:
    afx_msg void OnOneDerived() { Log("one derived"); }
    DECLARE_MESSAGE_MAP()
};

// Naming CProbeWnd as the base links the two maps, so an id without an entry here is looked up
// there.
BEGIN_MESSAGE_MAP(CDerivedProbeWnd, CProbeWnd)
    ON_COMMAND(1000, OnOneDerived)
END_MESSAGE_MAP()

// A control that handles some of its own notifications.
class CReflectingCtrl : public CWnd {
public:
    // Not owned. It has to be set before a notification is reflected, because the handlers use it
    // unchecked. Pointing it at the parent's list puts the lines of both windows in one sequence.
    std::vector<std::string>* log = nullptr;

protected:
    // The plain reflected form always counts as handled, so the parent's own NM_CLICK entry is not
    // reached.
    afx_msg void OnReflectClick(NMHDR*, LRESULT* pResult)
    {
        log->push_back("reflected click");
        *pResult = 9;
    }
    afx_msg BOOL OnReflectRClick(NMHDR*, LRESULT*)
    {
        log->push_back("reflected rclick");
        return FALSE;  // the parent sees it too
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectingCtrl, CWnd)
    ON_NOTIFY_REFLECT(NM_CLICK, OnReflectClick)
    ON_NOTIFY_REFLECT_EX(NM_RCLICK, OnReflectRClick)
END_MESSAGE_MAP()

class CParentProbe : public CProbeWnd {
protected:
    afx_msg void OnChildRClick(NMHDR*, LRESULT*) { Log("parent rclick"); }
    afx_msg void OnChildClick(NMHDR*, LRESULT*) { Log("parent click"); }
    DECLARE_MESSAGE_MAP()
};

// Both codes have an entry for the child's id, so a line missing from the log means the control
// kept the notification to itself.
BEGIN_MESSAGE_MAP(CParentProbe, CProbeWnd)
    ON_NOTIFY(NM_RCLICK, 50, OnChildRClick)
    ON_NOTIFY(NM_CLICK, 50, OnChildClick)
END_MESSAGE_MAP()

LRESULT SendNotify(CWnd& to, HWND hwndFrom, UINT_PTR idFrom, UINT code)
{
    // A local is enough, since SendMessage returns only after the handlers have finished with it.
    NMHDR nm = {hwndFrom, idFrom, code};
    return to.SendMessage(WM_NOTIFY, idFrom, (LPARAM)&nm);
}

class MessageMapTest : public ::testing::Test {
protected:
    // The application state has to be in place before the tests create windows through the
    // framework.
    void SetUp() override { app.InitApplicationState(nullptr, nullptr, SW_HIDE); }
    template <class T>
    void CreateTop(T& wnd)
    {
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, "probe", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr));
    }
    CWinApp app{"KorvaloTest"};
};

TEST_F(MessageMapTest, WindowMessagesReachTheirCrackedHandlers)
{
    CProbeWnd wnd;
    CreateTop(wnd);
    wnd.calls.clear();
    // Sent by hand without resizing the window, so the 120 and 80 in the log come purely from
    // unpacking lParam. SIZE_RESTORED is logged as 0.
    wnd.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(120, 80));
    EXPECT_EQ(wnd.SendMessage(WM_PROBE, 3, 4), 42);
    EXPECT_EQ(wnd.SendMessage(g_nRegisteredProbe), 7);
    EXPECT_EQ(wnd.calls, (std::vector<std::string>{"size 0 120x80", "probe 3 4", "registered"}));
    wnd.DestroyWindow();
    EXPECT_EQ(wnd.m_hWnd, nullptr) << "WM_NCDESTROY clears the handle";
}

TEST_F(MessageMapTest, CommandsRangesAndControlNotifications)
{
    CDerivedProbeWnd wnd;
    CreateTop(wnd);
    // For a child window the menu argument holds the control id, here 1200.
    HWND hButton = ::CreateWindowA("BUTTON", "b", WS_CHILD, 0, 0, 10, 10, wnd.m_hWnd, (HMENU)1200, nullptr, nullptr);
    wnd.calls.clear();
    // The rows probe both ends of the 1100 to 1199 range and the ids just outside it that have no
    // entry, 1099 and 1201. A focus notification from button 1200 must not be taken for a click.
    struct Case {
        WPARAM wParam;
        LPARAM lParam;
        const char* expected;  // nullptr: nothing handles it
    } cases[] = {
        {MAKEWPARAM(1000, 0), 0, "one derived"},
        {MAKEWPARAM(1100, 0), 0, "range 1100"},
        {MAKEWPARAM(1150, 1), 0, "range 1150"},  // from an accelerator
        {MAKEWPARAM(1199, 0), 0, "range 1199"},
        {MAKEWPARAM(1200, BN_CLICKED), (LPARAM)hButton, "clicked"},
        {MAKEWPARAM(1200, BN_SETFOCUS), (LPARAM)hButton, nullptr},
        {MAKEWPARAM(1099, 0), 0, nullptr},
        {MAKEWPARAM(1200 + 1, 0), 0, nullptr},
    };
    for (const Case& c : cases) {
        wnd.calls.clear();
        wnd.SendMessage(WM_COMMAND, c.wParam, c.lParam);
        if (c.expected) {
            EXPECT_EQ(wnd.calls, std::vector<std::string>{c.expected}) << c.expected;
        } else {
            EXPECT_TRUE(wnd.calls.empty()) << LOWORD(c.wParam);
        }
    }
    wnd.DestroyWindow();
}

TEST_F(MessageMapTest, NotificationsByIdRangeAndDeclinedExHandlers)
{
    CProbeWnd wnd;
    CreateTop(wnd);
    // One window stands in as the sender throughout; the entries are matched by the id in the
    // notification, which the calls below vary freely.
    HWND hFrom = ::CreateWindowA("STATIC", "", WS_CHILD, 0, 0, 1, 1, wnd.m_hWnd, (HMENU)20, nullptr, nullptr);

    wnd.calls.clear();
    EXPECT_EQ(SendNotify(wnd, hFrom, 20, NM_CLICK), 5);
    SendNotify(wnd, hFrom, 21, NM_CLICK);
    SendNotify(wnd, hFrom, 30, NM_DBLCLK);
    SendNotify(wnd, hFrom, 31, NM_DBLCLK);
    SendNotify(wnd, hFrom, 40, NM_DBLCLK);
    // 21 and 40 match no entry and leave nothing. 30 is settled by the first handler, while 31 is
    // declined there and so logs twice.
    EXPECT_EQ(wnd.calls, (std::vector<std::string>{"notify click 20", "notify ex 30", "notify ex 31", "notify range 31"}));
    wnd.DestroyWindow();
}

TEST_F(MessageMapTest, NotificationsAreReflectedToTheControlFirst)
{
    CParentProbe parent;
    CreateTop(parent);
    CReflectingCtrl ctrl;
    // Set before the window is created, so the pointer is valid by the time a notification can be
    // reflected.
    ctrl.log = &parent.calls;
    ASSERT_TRUE(ctrl.CreateEx(0, nullptr, nullptr, WS_CHILD, CRect(0, 0, 10, 10), &parent, 50));

    parent.calls.clear();
    EXPECT_EQ(SendNotify(parent, ctrl.m_hWnd, 50, NM_CLICK), 9) << "the control's result is returned";
    SendNotify(parent, ctrl.m_hWnd, 50, NM_RCLICK);
    // The click stops at the control, so "parent click" is absent; the right click returns FALSE
    // and goes on to the parent.
    EXPECT_EQ(parent.calls, (std::vector<std::string>{"reflected click", "reflected rclick", "parent rclick"}));
    parent.DestroyWindow();
    EXPECT_EQ(ctrl.m_hWnd, nullptr) << "a child destroyed with its parent is not left mapped";
    EXPECT_EQ(CWnd::FromHandlePermanent(parent.m_hWnd), nullptr);
}

TEST_F(MessageMapTest, AnExceptionInAHandlerDoesNotCrossTheWindowProcedure)
{
    CProbeWnd wnd;
    CreateTop(wnd);
    // The exception must be stopped before it leaves the window procedure, since it would
    // otherwise unwind through system code. The sender sees a plain 0.
    EXPECT_EQ(wnd.SendMessage(WM_COMMAND, MAKEWPARAM(1300, 0)), 0);
    EXPECT_EQ(wnd.SendMessage(WM_PROBE, 1, 2), 42) << "the window still works";
    wnd.DestroyWindow();
}

TEST_F(MessageMapTest, TemporaryWrappersAreFreedAtIdleAndNeverOwnTheWindow)
{
    HWND hForeign = ::CreateWindowA("STATIC", "foreign", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    CWnd* pTemp = CWnd::FromHandle(hForeign);
    ASSERT_NE(pTemp, nullptr);
    EXPECT_EQ(CWnd::FromHandle(hForeign), pTemp) << "one wrapper per handle until idle";
    EXPECT_EQ(CWnd::FromHandlePermanent(hForeign), nullptr);
    CString text;
    pTemp->GetWindowText(text);
    EXPECT_EQ(text, "foreign");
    // pTemp is dangling after this call, which is why the checks that follow use the raw handle.
    EXPECT_FALSE(app.OnIdle(1)) << "the second idle pass frees temporaries and asks for no more";
    EXPECT_TRUE(::IsWindow(hForeign)) << "freeing a wrapper leaves the window alone";

    CWnd owner;
    ASSERT_TRUE(owner.SubclassWindow(hForeign));
    EXPECT_EQ(CWnd::FromHandle(hForeign), &owner) << "a subclassed window answers with its owner";
    // Gives the window back before it is destroyed through the raw API, so owner no longer refers
    // to it when it goes out of scope.
    owner.UnsubclassWindow();
    ::DestroyWindow(hForeign);
}

} // namespace
