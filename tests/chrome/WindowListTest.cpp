// Tools / Window's list of pages and what a right click on an item of an
// open menu does, on the test host's frame with real pages.
#include "pages/PageTestSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/SettingsAccess.h"
#include "chrome/OwnerDrawMenu.h"
#include "pages/StubCalls.h"
#include "res/resource.h"

#include <mshtmdid.h>

#include "chrome/MenuBar.h"
#include "support/KeyInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the faked member popup returns: 0 stands for a popup left without a choice, another value
// for the command picked in it.
UINT g_nMemberChoice = 0;
int g_nMemberMenus = 0;
// Stands in for the popup of a group's members. It opens nothing and returns at once, so a test
// can count the calls and fix the choice without a modal menu loop.
UINT FakeTrackMemberMenu(CMenu* pMenu, CPoint, CWnd*)
{
    g_nMemberMenus++;
    return g_nMemberChoice ? g_nMemberChoice : (pMenu ? 0u : 0u);
}

// Read while the globals are initialized, before a SetUp puts the fake in the same pointer. The
// test with the real right click needs this copy to get the real function back.
UINT (*const s_realTrackMemberMenu)(CMenu*, CPoint, CWnd*) = CMainFrame::s_pfnTrackMemberMenu;

int g_nShellChoice = 0;
// The path of each file the shell menu was asked for, in call order, with " recurse" added when
// bRecurse was set, so that one string comparison checks both arguments.
std::vector<std::string> g_shellFiles;
// Takes the place of the shell's context menu. It carries out no command: a test that returns a
// command here has to bring about its effect itself, as the Favorites test does for Delete.
int FakeShellMenu(HWND, LPCTSTR pszFile, int, int, BOOL bRecurse)
{
    g_shellFiles.push_back(std::string(pszFile) + (bRecurse ? " recurse" : ""));
    return g_nShellChoice;
}

// Runs each test on the host's frame with both popup functions faked and the recorded calls
// emptied. The fakes and their results are globals, so SetUp resets them and no test sees what the
// one before it chose.
class WindowListTest : public PageTestSuite {
protected:
    void SetUp() override
    {
        PageTestSuite::SetUp();
        // The menu bar is made only if the frame has none yet, since the tests read the main menu
        // and call the frame's menu handlers.
        if (!m_pMain->m_wndMenuBar.m_hWnd) {
            ASSERT_TRUE(m_pMain->CreateMenuBar());
        }
        m_pMain->m_nMenuSize = Settings::MenuSize.nDefault;
        m_pMain->m_bKeepOnePage = FALSE;
        g_bKillDupWin = FALSE;
        CMainFrame::s_pfnTrackMemberMenu = FakeTrackMemberMenu;
        CMainFrame::s_pfnShowShellMenu = FakeShellMenu;
        g_nMemberChoice = 0;
        g_nMemberMenus = 0;
        g_nShellChoice = 0;
        g_shellFiles.clear();
        // Emptied last, after the menu bar and the settings are in place, so calls recorded during
        // the setup don't count as a test's own.
        g_stubCalls.clear();
        m_pMain->m_pageCalls.clear();
    }
    void TearDown() override
    {
        PageTestSuite::TearDown();
        // These are values the tests or SetUp changed. They are put back after the base class has
        // taken its part down, so that later tests start from them again.
        g_bKillDupWin = TRUE;
        m_pMain->m_bGroupMenuShowMember = TRUE;
        for (CString& s : g_strUpUrls)
            s.Empty();
    }

    // Tools / Window of the main menu.
    CMenu* WindowMenu()
    {
        // Tools is taken by its position, 5, but Window is looked up by its first command, so
        // items may move within Tools. GetSubMenu gives null for an item without a submenu, hence
        // the check of pSub. A null result means that Window was not found.
        CMenu* pTools = m_pMain->GetMainMenu()->GetSubMenu(5);
        for (int i = 0; pTools && i < (int)pTools->GetMenuItemCount(); i++) {
            CMenu* pSub = pTools->GetSubMenu(i);
            if (pSub && pSub->GetMenuItemID(0) == ID_WINDOW_CASCADE)
                return pSub;
        }
        return nullptr;
    }
    CChildFrame* OpenBlank()
    {
        return m_pMain->OpenUrl(OPENURL_NEW_ONLY, PAGE_KIND_BLANK, nullptr, nullptr, TRUE);
    }
    // Reads the text of an owner-drawn item by position. Windows keeps no string for such an item;
    // the text hangs on its item data. "?" marks an item that is not owner-drawn or has no data,
    // which a comparison can tell from an empty text.
    static std::string ItemText(CMenu* pMenu, int nPos)
    {
        MENUITEMINFOA mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_DATA | MIIM_FTYPE;
        if (!::GetMenuItemInfoA(pMenu->m_hMenu, (UINT)nPos, TRUE, &mii) || !(mii.fType & MFT_OWNERDRAW) ||
            !mii.dwItemData)
            return "?";
        auto* pItem = reinterpret_cast<COwnerDrawItem*>(mii.dwItemData);
        return pItem->m_pszText ? pItem->m_pszText : "";
    }
    // The commands the frame received since the last call.
    std::vector<std::string> Commands()
    {
        // The condition is never true, so this pumps messages until the limit of 30 runs out.
        // Commands are posted, and without the pumping they would still wait in the queue when the
        // list is read.
        HtmlViewTestHost::PumpUntil([] { return false; }, 30);
        std::vector<std::string> commands;
        for (const auto& call : m_pMain->m_pageCalls)
            if (call.rfind("Command ", 0) == 0)
                commands.push_back(call);
        m_pMain->m_pageCalls.clear();
        return commands;
    }
    // Whether a WM_CANCELMODE waits for the frame.
    bool CancelPosted()
    {
        MSG msg;
        // The filter lets through WM_CANCELMODE alone, so a posted command stays queued for
        // Commands(). PM_REMOVE takes the message out, and the next question is about the next
        // click.
        return ::PeekMessageA(&msg, m_pMain->m_hWnd, WM_CANCELMODE, WM_CANCELMODE, PM_REMOVE) != FALSE;
    }
};

// The fixed items fill positions 0 to 8, so three pages make 12 items, the pages at 9, 10 and 11
// with commands counting up from ID_WINDOW_TAB_FIRST.
TEST_F(WindowListTest, ListsThePagesAfterTheFixedItemsWithTheCurrentOneDefault)
{
    CMenu* pWindow = WindowMenu();
    ASSERT_NE(pWindow, nullptr);
    ASSERT_EQ(pWindow->GetMenuItemID(7), (UINT)ID_WINDOW_CURRENT_PAGES);
    CChildFrame* pFirst = OpenBlank();
    CChildFrame* pSecond = OpenBlank();
    CChildFrame* pThird = OpenBlank();
    ASSERT_TRUE(pFirst && pSecond && pThird);
    // The three pages cover three sources of the text: a fixed title, no title set here, which
    // shows as about:blank, and a plain title.
    pFirst->m_strFixedTitle = "Fixed one";
    pThird->m_strTitle = "Third page";
    m_pMain->SelectTab(m_pMain->FindTab(pSecond));
    // The second round shows that the old entries go before the new ones are added: if they
    // stayed, the count would be 15 instead of 12.
    for (int nOpen = 0; nOpen < 2; nOpen++) {
        m_pMain->SendMessage(WM_INITMENUPOPUP, (WPARAM)pWindow->m_hMenu, 0);
        ASSERT_EQ(pWindow->GetMenuItemCount(), 12u) << "opened again, the list is made anew";
        std::vector<std::string> texts;
        for (int i = 9; i < 12; i++) {
            EXPECT_EQ(pWindow->GetMenuItemID(i), (UINT)(ID_WINDOW_TAB_FIRST + i - 9));
            texts.push_back(ItemText(pWindow, i));
        }
        EXPECT_EQ(texts, (std::vector<std::string>{"Fixed one", "about:blank", "Third page"}));
        // The second tab was selected above, so the default item is the first page's command plus
        // 1. The FALSE asks for the command, not the position.
        EXPECT_EQ(::GetMenuDefaultItem(pWindow->m_hMenu, FALSE, 0), (UINT)(ID_WINDOW_TAB_FIRST + 1));
        EXPECT_FALSE(pWindow->GetMenuState(ID_WINDOW_TAB_FIRST + 2, MF_BYCOMMAND) & MF_GRAYED);
    }
    // Choosing the third selects its tab.
    m_pMain->SendMessage(WM_COMMAND, ID_WINDOW_TAB_FIRST + 2);
    EXPECT_EQ(m_pMain->GetSelectedTab(), m_pMain->FindTab(pThird));
    CloseAllPages();
    // With no page left, opening the menu again takes the page entries out and leaves the nine
    // fixed items.
    m_pMain->SendMessage(WM_INITMENUPOPUP, (WPARAM)pWindow->m_hMenu, 0);
    EXPECT_EQ(pWindow->GetMenuItemCount(), 9u);
}

// The handler gets a position and a menu, and is called directly with no menu open. The positions
// are 0 a plain command, 1 a grayed one, 2 a separator, 3 a submenu, 4 and 5 two Up entries, 6
// Load Images.
TEST_F(WindowListTest, ARightClickPostsOnlyWhatALeftClickCould)
{
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    CMenu sub;
    ASSERT_TRUE(sub.CreatePopupMenu());
    // A command no handler takes: the frame only records it.
    const UINT kCommand = 33291;
    menu.AppendMenu(MF_STRING, kCommand, "Nothing");
    menu.AppendMenu(MF_STRING | MF_GRAYED, ID_FILE_NEW_HOME, "Home");
    menu.AppendMenu(MF_SEPARATOR, 0, (LPCTSTR)nullptr);
    menu.AppendMenu(MF_POPUP, (UINT_PTR)sub.m_hMenu, "Sub");
    menu.AppendMenu(MF_STRING, 31232 + 3, "Up 4");
    menu.AppendMenu(MF_STRING, 31232 + 10, "Up 11");
    menu.AppendMenu(MF_STRING, 32808, "Load Images");
    // The submenu now belongs to the menu it was appended to and is destroyed with it. Without
    // Detach the destructor of sub would destroy the same handle a second time.
    sub.Detach();

    m_pMain->OnMenuRButtonUp(0, &menu);
    EXPECT_EQ(Commands(), std::vector<std::string>{"Command " + std::to_string(kCommand)});
    // Grayed item, separator, submenu and the eleventh Up entry: a right click on these must post
    // no command.
    for (UINT nPos : {1u, 2u, 3u, 5u}) {
        m_pMain->OnMenuRButtonUp(nPos, &menu);
        EXPECT_EQ(Commands(), std::vector<std::string>{}) << nPos;
        EXPECT_FALSE(CancelPosted()) << nPos << ": the menu stays open";
    }
    // Load Images without a page: nothing; with one: its images switch.
    ASSERT_EQ(m_pMain->GetActiveChildFrame(), nullptr);
    m_pMain->OnMenuRButtonUp(6, &menu);
    EXPECT_FALSE(CancelPosted());
    CChildFrame* pFrame = OpenBlank();
    ASSERT_NE(pFrame, nullptr);
    DWORD dwBefore = pFrame->m_pView->m_dwDownloadFlags;
    m_pMain->OnMenuRButtonUp(6, &menu);
    // The exclusive or flips the image bit and leaves the others, so the check holds whether
    // images were on or off before. The applied flags must follow, or the view would keep its old
    // setting.
    EXPECT_EQ(pFrame->m_pView->m_dwDownloadFlags, dwBefore ^ DLCTL_DLIMAGES);
    EXPECT_EQ(pFrame->m_pView->m_dwAppliedDownloadFlags, dwBefore ^ DLCTL_DLIMAGES);
    EXPECT_EQ(Commands(), std::vector<std::string>{}) << "the command itself does not run";
    // The fourth Up entry opens as a page.
    for (int i = 0; i < 4; i++)
        g_strUpUrls[i] = U(i == 3 ? "/second.html" : "/third.html");
    m_pMain->OnMenuRButtonUp(4, &menu);
    // The page is looked for while messages are pumped, as its address may not be there right
    // after the click. A tab can also lack its frame or view at that moment, hence the null
    // checks.
    EXPECT_TRUE(HtmlViewTestHost::PumpUntil([&] {
        for (int i = 0; i < m_pMain->m_nTabCount; i++) {
            CChildFrame* pTab = m_pMain->GetTabFrame(i);
            if (pTab && pTab->m_pView && Text(pTab->m_pView->m_strUrl) == Url("/second.html"))
                return true;
        }
        return false;
    }));
    // Must run while the handle is still valid; the destructor of menu destroys it at the end of
    // the test.
    FreeOwnerDrawData(menu.m_hMenu, 0);
}

TEST_F(WindowListTest, AGroupsRightClickListsItsMembersInAPopup)
{
    // Selects the popup for this test; TearDown sets the member back to TRUE.
    m_pMain->m_bGroupMenuShowMember = FALSE;
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, ID_GROUP_OPEN_FIRST, "Group");
    // Left without a choice: the menus stay open.
    m_pMain->OnMenuRButtonUp(0, &menu);
    EXPECT_EQ(g_nMemberMenus, 1);
    EXPECT_FALSE(CancelPosted());
    // A command of the popup is posted, and the menus close.
    g_nMemberChoice = 33291;
    m_pMain->OnMenuRButtonUp(0, &menu);
    // Asked before Commands(), whose pumping would take the waiting WM_CANCELMODE off the queue.
    EXPECT_TRUE(CancelPosted());
    EXPECT_EQ(Commands(), std::vector<std::string>{"Command 33291"});
}

// Three clicks on one item: no choice, a command that leaves the file alone, and Delete. The item
// goes only in the last case, when the file is gone too.
TEST_F(WindowListTest, AFavoritesRightClickOpensTheShellMenuOfItsFile)
{
    char szTemp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, szTemp);
    std::string file = std::string(szTemp) + "kv-right-click.url";
    // An empty file is enough, but it has to exist on disk, because the test deletes it later to
    // play the shell's part.
    HANDLE h = ::CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ::CloseHandle(h);
    // An item of the Favorites menu, its file in the second text.
    CMenu* pFavorites = m_pMain->GetMainMenu()->GetSubMenu(3);
    ASSERT_NE(pFavorites, nullptr);
    const UINT nID = ID_FAV_ITEM_LAST - 3;
    ASSERT_TRUE(m_pMain->AppendOwnerDrawItem2(pFavorites, 0, nID, "Fav", file.c_str()));
    // The new item is the last one. If the menu then has 10 items it is at position 9, and once it
    // is removed the count is 9, which is why the count is later compared with nPos.
    int nPos = (int)pFavorites->GetMenuItemCount() - 1;
    // Left without a choice: the menus stay open.
    m_pMain->OnMenuRButtonUp((UINT)nPos, pFavorites);
    EXPECT_EQ(g_shellFiles, std::vector<std::string>{file + " recurse"});
    EXPECT_FALSE(CancelPosted());
    // Another shell command: the item stays, the menus close.
    g_nShellChoice = 5;
    m_pMain->OnMenuRButtonUp((UINT)nPos, pFavorites);
    EXPECT_TRUE(CancelPosted());
    EXPECT_EQ(pFavorites->GetMenuItemID(nPos), nID);
    // The shell's Delete removed the file: the item goes.
    ::DeleteFileA(file.c_str());
    // The fake only reports the choice, so the file was deleted by hand just before. 18 is the
    // result the frame takes as Delete.
    g_nShellChoice = 18;
    m_pMain->OnMenuRButtonUp((UINT)nPos, pFavorites);
    EXPECT_TRUE(CancelPosted());
    EXPECT_EQ((int)pFavorites->GetMenuItemCount(), nPos);
    EXPECT_EQ(Commands(), std::vector<std::string>{}) << "the favorite does not open";
}

// The visible menu popups of this process.
int OpenPopups()
{
    int n = 0;
    for (HWND h = ::FindWindowExA(nullptr, nullptr, "#32768", nullptr); h;
         h = ::FindWindowExA(nullptr, h, "#32768", nullptr)) {
        DWORD dwProcess = 0;
        ::GetWindowThreadProcessId(h, &dwProcess);
        n += dwProcess == ::GetCurrentProcessId() && ::IsWindowVisible(h);
    }
    return n;
}

// Looks every 20 ms for up to ten seconds and wants exactly n popups, not at least n. The unsigned
// subtraction stays right when the tick count wraps around.
bool WaitForPopups(int n)
{
    for (DWORD dwStart = ::GetTickCount(); ::GetTickCount() - dwStart < 10000; ::Sleep(20)) {
        if (OpenPopups() == n)
            return true;
    }
    return false;
}

TEST_F(WindowListTest, ARealRightClickInAPopupOfTheProgramOpensTheGroupsMembers)
{
    // Under Wine only the fallback sees the release: the system sends no
    // WM_MENURBUTTONUP.
    CMainFrame::s_pfnTrackMemberMenu = s_realTrackMemberMenu;
    m_pMain->m_bGroupMenuShowMember = FALSE;
    // The simulated mouse and keyboard input goes to whatever is in front, so the frame has to be
    // there before the menu opens.
    ASSERT_TRUE(HtmlViewTestHost::BringToFront());
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, ID_FILE_NEW_BLANK, "Blank");
    menu.AppendMenu(MF_STRING, ID_GROUP_OPEN_FIRST, "Group");
    RECT rcMain = {};
    m_pMain->GetWindowRect(&rcMain);
    HWND hMain = m_pMain->m_hWnd;
    // How far the user thread got: 1 the outer menu is open, 2 the member popup as well. Atomic,
    // because that thread writes it and the test thread reads it.
    std::atomic<int> nStep{0};
    // Tracking a menu holds this thread in a modal loop until the menu closes, so a second thread
    // has to play the user. It waits for the menu first, and so may start before it is opened.
    std::thread user([&] {
        // Whatever fails, the menus close at the end.
        auto step = [&]() -> void {
            if (!WaitForPopups(1))
                return;
            nStep = 1;
            RECT rc = {};
            ::GetMenuItemRect(nullptr, menu.m_hMenu, 1, &rc);
            // Position 1 is the group item, and its rectangle is in screen coordinates, as
            // SetCursorPos needs.
            POINT pt = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
            // Comes in from 3 pixels to the right and ends on the centre. The extra move of zero
            // distance makes real mouse input, so that the menu notices the pointer and selects
            // the item.
            for (int i = 3; i >= 0; i--) {
                ::SetCursorPos(pt.x + i, pt.y);
                INPUT move = {};
                move.type = INPUT_MOUSE;
                move.mi.dwFlags = MOUSEEVENTF_MOVE;
                ::SendInput(1, &move, sizeof(move));
                ::Sleep(30);
            }
            for (DWORD dwFlags : {MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP}) {
                INPUT in = {};
                in.type = INPUT_MOUSE;
                in.mi.dwFlags = dwFlags;
                ::SendInput(1, &in, sizeof(in));
                ::Sleep(30);
            }
            if (!WaitForPopups(2))
                return;
            nStep = 2;
            ::Sleep(100);
            PressKey(VK_ESCAPE);
            // Waits for fewer than two popups, not for exactly one, since Esc may close the outer
            // menu along with the inner.
            for (DWORD dwStart = ::GetTickCount(); OpenPopups() >= 2 && ::GetTickCount() - dwStart < 10000;)
                ::Sleep(20);
        };
        step();
        // Up to three times Esc for menus still open, and then a WM_CANCELMODE. If a menu stayed
        // open, the call that tracks it would not return and the test would hang before the join.
        for (int i = 0; i < 3 && OpenPopups() > 0; i++) {
            PressKey(VK_ESCAPE);
            WaitForPopups(0);
        }
        if (OpenPopups() > 0)
            ::PostMessageA(hMain, WM_CANCELMODE, 0, 0);
    });
    CMenuBar::TrackPopupWithRightClick(&menu, TPM_LEFTALIGN | TPM_LEFTBUTTON, rcMain.left + 100, rcMain.top + 100,
                                       m_pMain);
    // Joined before nStep is read and before the locals the thread uses by reference go away.
    // Destroying a thread that was not joined would end the program.
    user.join();
    EXPECT_GE(nStep.load(), 2) << "the member popup did not open";
    // Left with Esc, the member popup chose nothing. (Wine here ends the
    // outer menu with the nested one; Windows keeps it open.)
    EXPECT_EQ(Commands(), std::vector<std::string>{});
    // No page was opened, so neither Blank nor the group ran as a command.
    EXPECT_EQ(m_pMain->m_nTabCount, 0);
}

} // namespace
