// The menu bar in a frame, driven by real input from a helper thread while
// the test's thread runs the messages (and the popups' own loops): one popup
// per button, switching by mouse and arrows, Esc, Alt, mnemonics, a command,
// and the right click the system does not report.
#include "chrome/MenuBar.h"

#include "support/MessagePump.h"
#include "win/Frame.h"
#include "win/ReBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A frame as the main frame wires its menu bar: pre-translation, menu
// selection, owner drawing, and the commands of the menu (1001 to 1099).
class CMenuTestFrame : public CFrameWnd {
public:
    CReBar m_wndReBar;
    CMenuBar m_wndMenuBar;
    // Filled on the test's thread and read there after Run has joined the helper, so it needs no
    // lock.
    std::vector<UINT> m_commands;
    // Atomic because the test's thread counts while the helper polls the value.
    std::atomic<int> m_nRButtonUps{0};
    // The popups that opened, in order.
    std::vector<HMENU> m_popups;
    std::mutex m_mutex;
    // Tells whether the popup has opened since the list was last cleared, even if it has closed
    // again; OpenPopupMenu tells what is open now. It may be called from the helper while
    // OnInitMenuPopup appends, hence the lock.
    bool Opened(HMENU hMenu)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::find(m_popups.begin(), m_popups.end(), hMenu) != m_popups.end();
    }

    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        // The bar sees every message first, but just the release of Alt is swallowed when the bar
        // has dealt with it. Passed on, that release would make the default window procedure enter
        // its own menu mode. Other messages go on to the base class even if the bar used them.
        if (m_wndMenuBar.TranslateFrameMessage(pMsg) && IsAltRelease(pMsg))
            return TRUE;
        return CFrameWnd::PreTranslateMessage(pMsg);
    }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        // Both bounds are exclusive. Update requests and commands are claimed alike, and TRUE ends
        // the routing; an update request carries its CCmdUI in pExtra, while a command is recorded
        // for the test to compare.
        if (nID > 1000 && nID < 1100) {
            if (nCode == (int)CN_UPDATE_COMMAND_UI)
                static_cast<CCmdUI*>(pExtra)->Enable(TRUE);
            else if (nCode == CN_COMMAND)
                m_commands.push_back(nID);
            return TRUE;
        }
        return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }

protected:
    afx_msg void OnMeasureItem(int, LPMEASUREITEMSTRUCT lpMIS)
    {
        // A temporary without a menu handle is enough: what is to be measured comes with the
        // structure.
        COwnerDrawMenu menu;
        menu.MeasureItem(lpMIS);
    }
    afx_msg void OnDrawItem(int, LPDRAWITEMSTRUCT lpDIS)
    {
        COwnerDrawMenu menu;
        menu.DrawItem(lpDIS);
    }
    afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hMenu)
    {
        CFrameWnd::OnMenuSelect(nItemID, nFlags, hMenu);
        // Windows reports a closing menu with flags 0xFFFF and no handle, and the bar is not told
        // of that. For an item with a sub-menu nItemID is its position; any other item has a
        // command id there, so -1 is passed in its place.
        if (hMenu && nFlags != 0xFFFF)
            m_wndMenuBar.OnMenuSelect(hMenu, (nFlags & MF_POPUP) ? nItemID : (UINT)-1);
    }
    afx_msg void OnInitMenuPopup(CMenu* pMenu, UINT nIndex, BOOL bSysMenu)
    {
        {
            // The block ends the lock before the base class runs, so the helper is not kept
            // waiting during the handling of the message.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_popups.push_back(pMenu ? pMenu->m_hMenu : nullptr);
        }
        CFrameWnd::OnInitMenuPopup(pMenu, nIndex, bSysMenu);
    }
    afx_msg LRESULT OnMenuRButtonUp(WPARAM, LPARAM)
    {
        m_nRButtonUps++;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMenuTestFrame, CFrameWnd)
    ON_WM_MEASUREITEM()
    ON_WM_DRAWITEM()
    ON_WM_MENUSELECT()
    ON_WM_INITMENUPOPUP()
    ON_MESSAGE(WM_MENURBUTTONUP, OnMenuRButtonUp)
END_MESSAGE_MAP()

// File (Open, More >, Exit), Edit (Copy), View (Zoom).
HMENU MakeMenu()
{
    // Every id lies in the range the frame claims, so each item is enabled and recorded. Appending
    // a popup hands it to its parent: destroying the top menu destroys them all. The positions 0,
    // 1 and 2 are what the tests pass to Popup and ButtonCenter.
    HMENU hMenu = ::CreateMenu();
    HMENU hFile = ::CreatePopupMenu();
    HMENU hMore = ::CreatePopupMenu();
    ::AppendMenuA(hMore, MF_STRING, 1010, "Inner");
    ::AppendMenuA(hFile, MF_STRING, 1001, "&Open");
    ::AppendMenuA(hFile, MF_POPUP, (UINT_PTR)hMore, "&More");
    ::AppendMenuA(hFile, MF_STRING, 1002, "E&xit");
    HMENU hEdit = ::CreatePopupMenu();
    ::AppendMenuA(hEdit, MF_STRING, 1003, "&Copy");
    HMENU hView = ::CreatePopupMenu();
    ::AppendMenuA(hView, MF_STRING, 1004, "&Zoom");
    ::AppendMenuA(hMenu, MF_POPUP, (UINT_PTR)hFile, "&File");
    ::AppendMenuA(hMenu, MF_POPUP, (UINT_PTR)hEdit, "&Edit");
    ::AppendMenuA(hMenu, MF_POPUP, (UINT_PTR)hView, "&View");
    return hMenu;
}

// ---- input from the helper thread -----------------------------------------------------

void SendKey(WORD vk, bool bUp)
{
    INPUT in = {};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = bUp ? KEYEVENTF_KEYUP : 0;
    ::SendInput(1, &in, sizeof(in));
}

void PressKey(WORD vk)
{
    SendKey(vk, false);
    SendKey(vk, true);
}

// Acts wherever the pointer is, so MoveTo has to come first.
void SendMouse(DWORD dwFlags)
{
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = dwFlags;
    ::SendInput(1, &in, sizeof(in));
}

// Several small absolute moves, so that the menu loop sees the pointer
// arrive; the cursor is put there too, or a window that shows meanwhile
// reports the pointer where the display still has it.
void MoveTo(POINT pt)
{
    int cx = ::GetSystemMetrics(SM_CXSCREEN), cy = ::GetSystemMetrics(SM_CYSCREEN);
    // Comes in from the right and ends on the point: for x = 100 the steps are 103, 102, 101 and
    // 100. The sleeps add up to 80 ms, during which the calling thread runs no messages.
    for (int i = 3; i >= 0; i--) {
        ::SetCursorPos(pt.x + i, pt.y);
        INPUT in = {};
        in.type = INPUT_MOUSE;
        // Absolute moves use a scale of 65536 across the screen. With a width of 1024, x = 512
        // gives (512 * 65536 + 512) / 1024 = 32768, the middle.
        in.mi.dx = ((pt.x + i) * 65536 + cx / 2) / cx;
        in.mi.dy = (pt.y * 65536 + cy / 2) / cy;
        in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
        ::SendInput(1, &in, sizeof(in));
        ::Sleep(20);
    }
}

void Click(POINT pt)
{
    MoveTo(pt);
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    SendMouse(MOUSEEVENTF_LEFTUP);
}

// Polls without running messages, so it belongs on the helper thread; on the test's thread it
// would hold up the very thing it waits for. A condition that already holds returns at once.
bool WaitFor(const std::function<bool()>& condition, DWORD dwTimeoutMs = 3000)
{
    DWORD dwStart = ::GetTickCount();
    while (!condition()) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 0x20, or 32 ms.
        if (::GetTickCount() - dwStart > dwTimeoutMs)
            return false;
        ::Sleep(15);
    }
    return true;
}

// The open popup window, NULL when none shows.
HWND OpenPopupWindow()
{
    // "#32768" is the system's window class for popup menus. The search covers the whole desktop,
    // so a menu that another program has open would be found too. Hidden windows of the class are
    // passed over.
    for (HWND h = ::FindWindowExA(nullptr, nullptr, "#32768", nullptr); h;
         h = ::FindWindowExA(nullptr, h, "#32768", nullptr)) {
        if (::IsWindowVisible(h))
            return h;
    }
    return nullptr;
}

int CountOpenPopups()
{
    int n = 0;
    for (HWND h = ::FindWindowExA(nullptr, nullptr, "#32768", nullptr); h;
         h = ::FindWindowExA(nullptr, h, "#32768", nullptr))
        n += ::IsWindowVisible(h) != FALSE;
    // The comparison with FALSE makes each visible window count as exactly 1, whatever nonzero
    // value IsWindowVisible returns.
    return n;
}

HMENU OpenPopupMenu()
{
    // The message is answered by the thread that owns the popup. Called from the helper, this
    // blocks until the test's thread, inside the menu's own loop, gets to it.
    HWND h = OpenPopupWindow();
    return h ? (HMENU)::SendMessageA(h, 0x01E1 /* MN_GETHMENU */, 0, 0) : nullptr;
}

// One frame serves the whole suite, so SetUp puts back the state a test may have changed, and each
// script must close what it opened.
class MenuBarTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pFrame = new CMenuTestFrame;
        ASSERT_TRUE(s_pFrame->Create(nullptr, "menu bar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 640, 300)));
        ASSERT_TRUE(s_pFrame->m_wndReBar.Create(s_pFrame));
        ASSERT_TRUE(s_pFrame->m_wndMenuBar.Create(&s_pFrame->m_wndReBar));
        // Has to be checked here, before the first SetUp overwrites the static.
        EXPECT_EQ(CMenuBarLogic::s_nMouseIgnore, 10);   // a new bar ignores the mouse at first
        // The steps depend on each other: SetMenu gives the bar the handle, m_menuMain attaches to
        // that handle, and BuildOwnerDrawMenu then works through m_menuMain to turn the items into
        // owner-drawn ones. The image list is made before its address is passed on.
        s_pFrame->m_wndMenuBar.SetMenu(MakeMenu());
        ASSERT_TRUE(s_pFrame->m_wndMenuBar.m_menuMain.Attach(s_pFrame->m_wndMenuBar.m_hMenu));
        ASSERT_TRUE(s_images.Create(16, 16, ILC_COLORDDB | ILC_MASK, 1, 1));
        BuildOwnerDrawMenu(&s_pFrame->m_wndMenuBar.m_menuMain, "MenuMain", &s_images);
        ASSERT_TRUE(s_pFrame->m_wndReBar.AddBar(&s_pFrame->m_wndMenuBar));
        s_pFrame->RecalcLayout();
    }
    static void TearDownTestSuite()
    {
        if (s_pFrame)
            s_pFrame->DestroyWindow();
        s_pFrame = nullptr;
    }
    void SetUp() override
    {
        ASSERT_NE(s_pFrame, nullptr);
        // Static, so it outlives the test that changed it; each test begins from the same value.
        CMenuBarLogic::s_nMouseIgnore = -1;
        // In these tests 0 is the idle bar and 1 is keyboard mode without a popup, the state
        // between the first and the second Esc.
        Bar().m_nTrackingState = 0;
        s_pFrame->m_commands.clear();
        s_pFrame->m_nRButtonUps = 0;
        // Keys sent with SendInput go to the foreground window. The system may refuse the request,
        // so it is repeated on every pass until it takes effect or 3 seconds are over.
        ASSERT_TRUE(PumpUntil([] {
            ::SetForegroundWindow(s_pFrame->m_hWnd);
            return ::GetForegroundWindow() == s_pFrame->m_hWnd;
        }, 3000));
    }
    // A popup left open would take the next test's input, so the test that left it is the one to
    // fail.
    void TearDown() override { EXPECT_EQ(CountOpenPopups(), 0) << "a popup stayed open"; }

    static CMenuBar& Bar() { return s_pFrame->m_wndMenuBar; }
    static HMENU Popup(int n) { return ::GetSubMenu(Bar().m_hMenu, n); }
    static POINT ButtonCenter(int n)
    {
        // The toolbar gives the rectangle in its own client coordinates, while mouse input needs
        // screen ones. From the helper this again depends on the test's thread running messages.
        CRect rc;
        Bar().GetToolBarCtrl().GetItemRect(n, &rc);
        POINT pt = rc.CenterPoint();
        ::ClientToScreen(Bar().m_hWnd, &pt);
        return pt;
    }
    static int HotItem() { return (int)::SendMessageA(Bar().m_hWnd, TB_GETHOTITEM, 0, 0); }

    // Runs script on a helper thread while this thread runs the messages the
    // way the program's loop does (pre-translation first). The script's
    // failures come back as lines.
    void Run(const std::function<void(std::vector<std::string>&)>& script)
    {
        // Written by the helper alone and read here after the join, so it needs no lock. bDone is
        // set after the script's last step.
        std::vector<std::string> failures;
        std::atomic<bool> bDone{false};
        std::thread helper([&] {
            script(failures);
            bDone = true;
        });
        DWORD dwStart = ::GetTickCount();
        // An open popup runs its own loop inside DispatchMessage, and bDone is not looked at until
        // that returns. A script therefore has to close its popups before it ends.
        while (!bDone && ::GetTickCount() - dwStart < 30000) {
            MSG msg;
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                // TRUE means the message was used up, so it is neither translated nor dispatched.
                // Alt and the mnemonics reach the bar this way, through the frame's
                // PreTranslateMessage.
                if (!CWnd::WalkPreTranslateTree(s_pFrame->m_hWnd, &msg)) {
                    ::TranslateMessage(&msg);
                    ::DispatchMessageA(&msg);
                }
            }
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        helper.join();
        for (const std::string& line : failures)
            ADD_FAILURE() << line;
    }

    static inline CMenuTestFrame* s_pFrame = nullptr;
    static inline CImageList s_images;
};

// For scripts given to Run: it needs their failures list in scope. The condition is evaluated anew
// on each poll, for up to 3 seconds. A failure is noted and the script goes on, so that the keys
// which close the popups are still sent.
#define EXPECT_SOON(cond, what)                                   \
    do {                                                          \
        if (!WaitFor([&] { return (cond); }))                      \
            failures.push_back(std::string("not seen: ") + what); \
    } while (0)

TEST_F(MenuBarTest, ButtonsCarryTheTopLevelTextsAndTheirPositionsAsIds)
{
    ASSERT_EQ(Bar().GetCount(), 3);
    EXPECT_EQ(Bar().m_nButtonCount, 3);
    const char* texts[] = {"&File", "&Edit", "&View"};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(Bar().GetItemID(i), (UINT)i);
        EXPECT_EQ(std::string(Bar().m_arrButtonTexts[i]), texts[i]);
    }
    // Starts at a value that is no button's position, so a result left unwritten cannot pass for
    // 1, the position of "&Edit".
    UINT nID = 99;
    EXPECT_TRUE(Bar().MapAccelerator('E', &nID));
    EXPECT_EQ(nID, 1u);
}

TEST_F(MenuBarTest, TheChevronListsAButtonWithItsRecordTextAndACopyOfItsPopup)
{
    COwnerDrawMenu chevron;
    ASSERT_TRUE(chevron.CreatePopupMenu());
    ASSERT_TRUE(Bar().AddChevronItem(&chevron, 0));
    ASSERT_EQ(chevron.GetMenuItemCount(), 1u);
    MENUITEMINFO mii = {};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_SUBMENU;
    ASSERT_TRUE(chevron.GetMenuItemInfo(0, &mii, TRUE));
    EXPECT_TRUE(mii.fType & MFT_OWNERDRAW);
    // An owner-drawn item keeps its text in the record its item data points to, so the text is
    // checked there and not through the menu.
    auto* pItem = reinterpret_cast<COwnerDrawItem*>(mii.dwItemData);
    ASSERT_NE(pItem, nullptr);
    EXPECT_STREQ(pItem->m_pszText, "&File");   // the main menu's items are owner-drawn: no menu text
    EXPECT_EQ(pItem->m_pImageList, &Bar().m_imgMenuIcons);

    // The copy has its own handles and records, with the same ids and texts, nested too.
    HMENU hCopy = mii.hSubMenu;
    ASSERT_NE(hCopy, nullptr);
    // A separate handle is essential: destroying a menu destroys its sub-menus, so the main menu's
    // own popup, placed in the chevron, would go with it.
    EXPECT_NE(hCopy, Popup(0));
    ASSERT_EQ(::GetMenuItemCount(hCopy), ::GetMenuItemCount(Popup(0)));
    for (int i = 0; i < ::GetMenuItemCount(hCopy); i++) {
        // Copying mii carries over cbSize; the mask and the fields it names are set again below.
        MENUITEMINFO a = mii, b = mii;
        a.fMask = b.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_SUBMENU | MIIM_ID;
        ASSERT_TRUE(::GetMenuItemInfo(hCopy, (UINT)i, TRUE, &a));
        ASSERT_TRUE(::GetMenuItemInfo(Popup(0), (UINT)i, TRUE, &b));
        EXPECT_EQ(a.wID, b.wID);
        EXPECT_EQ((a.hSubMenu != nullptr), (b.hSubMenu != nullptr));
        if (b.hSubMenu) {
            EXPECT_NE(a.hSubMenu, b.hSubMenu);
        }
        auto* pa = reinterpret_cast<COwnerDrawItem*>(a.dwItemData);
        auto* pb = reinterpret_cast<COwnerDrawItem*>(b.dwItemData);
        ASSERT_TRUE(pa && pb);
        EXPECT_NE(pa, pb);
        EXPECT_STREQ(pa->m_pszText, pb->m_pszText);
    }
    // A popup-less position adds nothing.
    EXPECT_FALSE(Bar().AddChevronItem(&chevron, 7));
    EXPECT_EQ(chevron.GetMenuItemCount(), 1u);
    // Destroying the chevron's popup frees its copies; the main menu keeps its own.
    chevron.DestroyMenu();
    // Read after the chevron is gone: the text can come just from the main menu's own record,
    // which must still be there.
    MENUITEMINFO keep = {};
    keep.cbSize = sizeof(keep);
    keep.fMask = MIIM_DATA;
    ASSERT_TRUE(::GetMenuItemInfo(Popup(0), 0, TRUE, &keep));
    EXPECT_STREQ(reinterpret_cast<COwnerDrawItem*>(keep.dwItemData)->m_pszText, "&Open");
}

TEST_F(MenuBarTest, EachButtonOpensItsOwnPopupAndMovingSwitches)
{
    Run([&](std::vector<std::string>& failures) {
        for (int n = 0; n < 3; n++) {
            Click(ButtonCenter(n));
            EXPECT_SOON(OpenPopupMenu() == Popup(n), "the popup of button " + std::to_string(n));
            // The first Esc closes the popup but leaves keyboard mode on. Its closing is awaited
            // before the second Esc is sent, so that each key meets the state it is meant for.
            PressKey(VK_ESCAPE);
            EXPECT_SOON(CountOpenPopups() == 0, "the popup closing");
            PressKey(VK_ESCAPE);   // out of keyboard mode
            EXPECT_SOON(Bar().m_nTrackingState == 0, "keyboard mode ending");
        }
        // Open File, then move to Edit and to View: each opens in its turn.
        // (A popup that maps under Xvfb may report the pointer where the
        // display last had it, which can switch back once: what counts is
        // that the moves opened their popups, one at a time.)
        s_pFrame->m_popups.clear();
        // The list of opened popups was emptied just before, so those from the loop above cannot
        // satisfy the Opened checks that follow.
        Click(ButtonCenter(0));
        EXPECT_SOON(OpenPopupMenu() == Popup(0), "File");
        MoveTo(ButtonCenter(1));
        EXPECT_SOON(s_pFrame->Opened(Popup(1)), "Edit after moving there");
        MoveTo(ButtonCenter(2));
        EXPECT_SOON(s_pFrame->Opened(Popup(2)), "View after moving there");
        if (CountOpenPopups() > 1)
            failures.push_back("two popups open");
        PressKey(VK_ESCAPE);
        PressKey(VK_ESCAPE);
        EXPECT_SOON(CountOpenPopups() == 0 && Bar().m_nTrackingState == 0, "all closed");

        // A click on the open button closes it and opens nothing.
        Click(ButtonCenter(2));
        EXPECT_SOON(OpenPopupMenu() == Popup(2), "View");
        ::Sleep(100);
        Click(ButtonCenter(2));
        EXPECT_SOON(CountOpenPopups() == 0, "View closing on its own button");
        ::Sleep(200);
        // The 200 ms before this give a popup wrongly opened by the same click time to appear; a
        // check made at once could miss it.
        if (CountOpenPopups() != 0)
            failures.push_back("a popup opened again");
    });
    // Both statics are shared by all bars and must be null once no popup is tracked, or they would
    // reach into the next test.
    EXPECT_EQ(CMenuBar::s_hMsgHook, nullptr);
    EXPECT_EQ(CMenuBar::s_pTrackingBar, nullptr);
}

TEST_F(MenuBarTest, ArrowsSwitchPopupsAndEscLeavesKeyboardModeInTwoSteps)
{
    Run([&](std::vector<std::string>& failures) {
        Click(ButtonCenter(0));
        EXPECT_SOON(OpenPopupMenu() == Popup(0), "File");
        PressKey(VK_RIGHT);   // "Open" has no sub-menu
        EXPECT_SOON(OpenPopupMenu() == Popup(1), "Edit after Right");
        PressKey(VK_LEFT);
        EXPECT_SOON(OpenPopupMenu() == Popup(0), "File after Left");
        // From position 0, one step to the left goes round to the last button, 2.
        PressKey(VK_LEFT);
        EXPECT_SOON(OpenPopupMenu() == Popup(2), "View after Left wraps");
        PressKey(VK_ESCAPE);
        EXPECT_SOON(CountOpenPopups() == 0 && Bar().m_nTrackingState == 1, "keyboard mode after Esc");
        // Checked once without waiting, since the keyboard mode awaited above is already on. The
        // button whose popup was closed stays hot.
        if (HotItem() != 2)
            failures.push_back("View is not hot after Esc: " + std::to_string(HotItem()));
        PressKey(VK_ESCAPE);
        EXPECT_SOON(Bar().m_nTrackingState == 0 && HotItem() == -1, "no keyboard mode after the second Esc");
    });
}

TEST_F(MenuBarTest, AltHighlightsTheFirstButtonAndAltWithAMnemonicOpensItsPopup)
{
    Run([&](std::vector<std::string>& failures) {
        // Alt pressed and released with no key between highlights a button without opening
        // anything.
        PressKey(VK_MENU);
        EXPECT_SOON(Bar().m_nTrackingState == 1 && HotItem() == 0, "File hot after Alt");
        PressKey(VK_RIGHT);
        EXPECT_SOON(HotItem() == 1, "Edit hot after Right");
        PressKey(VK_MENU);
        EXPECT_SOON(Bar().m_nTrackingState == 0 && HotItem() == -1, "no hot button after a second Alt");

        // Alt is held while E is struck, so the letter arrives as a mnemonic. The release comes
        // after it and must not end or restart the mode while the popup is open.
        SendKey(VK_MENU, false);
        PressKey('E');
        SendKey(VK_MENU, true);
        EXPECT_SOON(OpenPopupMenu() == Popup(1), "Edit after Alt+E");
        PressKey(VK_ESCAPE);
        PressKey(VK_ESCAPE);
        EXPECT_SOON(CountOpenPopups() == 0 && Bar().m_nTrackingState == 0, "all closed");
    });
}

TEST_F(MenuBarTest, EnterOnAnItemSendsItsCommandToTheFrame)
{
    Run([&](std::vector<std::string>& failures) {
        SendKey(VK_MENU, false);
        PressKey('F');
        SendKey(VK_MENU, true);
        EXPECT_SOON(OpenPopupMenu() == Popup(0), "File after Alt+F");
        // The first item is selected by the posted Down.
        EXPECT_SOON(::GetMenuState(Popup(0), 0, MF_BYPOSITION) & MF_HILITE, "Open selected");
        PressKey(VK_RETURN);
        EXPECT_SOON(CountOpenPopups() == 0, "the popup closing on Enter");
        EXPECT_SOON(Bar().m_nTrackingState == 0, "no keyboard mode after a command");
    });
    // Exactly one command, that of "&Open", so a command sent twice fails as well.
    EXPECT_EQ(s_pFrame->m_commands, std::vector<UINT>({1001}));
}

TEST_F(MenuBarTest, ARightClickOnAPopupItemReachesTheFrameOnce)
{
    Run([&](std::vector<std::string>& failures) {
        Click(ButtonCenter(1));
        EXPECT_SOON(OpenPopupMenu() == Popup(1), "Edit");
        RECT rc = {};
        if (!::GetMenuItemRect(nullptr, Popup(1), 0, &rc)) {
            failures.push_back("no item rectangle");
        } else {
            // The middle of the item in screen coordinates, as GetMenuItemRect gives them. The
            // pointer must be on the item before the button goes down.
            MoveTo({(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
            SendMouse(MOUSEEVENTF_RIGHTDOWN);
            SendMouse(MOUSEEVENTF_RIGHTUP);
            EXPECT_SOON(s_pFrame->m_nRButtonUps > 0, "WM_MENURBUTTONUP");
            ::Sleep(200);
        }
        PressKey(VK_ESCAPE);
        PressKey(VK_ESCAPE);
        EXPECT_SOON(CountOpenPopups() == 0 && Bar().m_nTrackingState == 0, "all closed");
    });
    // The script waits for the first report and then another 200 ms, so a second one would be
    // counted by now.
    EXPECT_EQ(s_pFrame->m_nRButtonUps, 1);
    // The right click must not choose the item, so Copy's command, 1003, is not recorded.
    EXPECT_TRUE(s_pFrame->m_commands.empty());
}

} // namespace
