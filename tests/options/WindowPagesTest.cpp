// The Window, Menu, Toolbars, Status Bar and Collector option pages from
// their own templates, each a child of a plain window of the test: every
// control exchanges with its member both ways, refused input keeps the page
// open, the lists hold the entries whose positions are the stored values, and
// a language file translates the pages.
#include "options/WindowPages.h"

#include "app/HostFrameTest.h"
#include "app/PellbrookApp.h"
#include "options/PageTestHelpers.h"
#include "pages/ModalScript.h"
#include "res/resource.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace pagetest;

// Returns the zero-based positions of the entries whose text is exactly five hyphens, so {"a",
// "-----", "b"} gives {1}. The result is a set, so it compares directly with positions collected
// from a menu. A list without separators gives an empty set.
std::set<int> SeparatorPositions(const std::vector<std::string>& items)
{
    std::set<int> positions;
    for (size_t i = 0; i < items.size(); i++) {
        if (items[i] == "-----")
            positions.insert((int)i);
    }
    return positions;
}

// How a control shows an int member.
enum class Kind { Check, Number, List, Radio };

// One row of an exchange table. BOOL is a typedef of int, so one int member pointer covers check
// boxes, numbers, list positions and radio positions alike. nFilled and nEntered have to differ in
// a row, or a control that never writes back would still pass.
template <class Page>
struct Field {
    int nIDC;  // a radio group: its first button
    Kind kind;
    int Page::*pMember;
    int nFilled;  // what the options command put in
    int nEntered; // what the user makes of it
};

// Base of the tests below. A test sets members, calls Open to build the page inside m_host, works
// on the real controls through their window handles and calls Save to bring the values back.
// Helpers that use ASSERT macros return void because a fatal failure leaves its function with a
// plain return.
class WindowPagesTest : public HostFrameTest {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        // With WS_POPUP the frame passed as parent becomes the owner, so this is a separate
        // top-level window. WS_EX_CONTROLPARENT lets dialog keyboard navigation step into the page
        // it contains.
        ASSERT_TRUE(m_host.CreateEx(WS_EX_CONTROLPARENT, nullptr, "pages", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500,
                                    m_pMain->m_hWnd, nullptr));
    }
    void TearDown() override
    {
        // The language settings sit in the global application object and would carry over into
        // later tests, so the flag, the path and the loaded texts are all reset. Tests that never
        // called UseLanguage skip this.
        if (m_bLanguage) {
            theApp.m_bUseLngFile = FALSE;
            theApp.m_strLngFile.Empty();
            theApp.LoadLngFile("");
        }
        m_host.DestroyWindow();
        // The folder is non-empty only when UseLanguage made one, so no removal is tried with an
        // empty path.
        if (!m_folder.empty())
            RemoveTree(m_folder);
    }

    // Members that are to appear in the controls must be set before this call, since they are
    // shown while the page is being created. A test that changes a member afterwards has to call
    // UpdateData(FALSE) itself.
    void Open(CSAPrefsSubDlg& page)
    {
        ASSERT_TRUE(page.Create(page.GetTemplateID(), &m_host));
        page.ShowWindow(SW_SHOW);
    }

    // The exchange as the host runs it on OK, with its prompts answered.
    BOOL Save(CSAPrefsSubDlg& page, std::vector<std::string>* pPrompts = nullptr)
    {
        // The answerer must exist before the exchange starts, because a refused value opens a
        // modal box inside UpdateData and the test would wait there for a user.
        CBoxAnswerer boxes;
        BOOL bResult = page.UpdateData(TRUE);
        // The texts are copied out while the answerer still exists. A caller that passes no vector
        // learns of a refusal only from the FALSE result.
        if (pPrompts)
            *pPrompts = boxes.texts;
        return bResult;
    }

    static HWND Item(CWnd& page, int nIDC) { return ::GetDlgItem(page.m_hWnd, nIDC); }

    // Reads the state from the window itself and not from the page's members, so a member that
    // never reached its control is noticed. The result uses the same scale as the Field values:
    // check state, number, list position or index of the radio button.
    template <class Page>
    static int Shown(Page& page, const Field<Page>& f)
    {
        HWND h = Item(page, f.nIDC);
        switch (f.kind) {
        case Kind::Check:
            return (int)::SendMessageA(h, BM_GETCHECK, 0, 0);
        case Kind::Number:
            // stoi throws when the box holds no leading number, so an empty box fails the test
            // with an exception and not with a comparison.
            return std::stoi(WindowText(h));
        case Kind::List:
            return (int)::SendMessageA(h, CB_GETCURSEL, 0, 0);
        case Kind::Radio:
            // The group is walked by consecutive control numbers until one is missing on the page.
            // The buttons must therefore be numbered without gaps, and the number after the last
            // button must not belong to another control of the same page.
            for (int i = 0; Item(page, f.nIDC + i); i++) {
                if (::SendMessageA(Item(page, f.nIDC + i), BM_GETCHECK, 0, 0) == BST_CHECKED)
                    return i;
            }
            // No button is checked. List kinds report the same -1, because CB_ERR has that value.
            return -1;
        }
        // Reached only for a kind without a case above. The value matches no expected one in the
        // tables, so the comparison fails.
        return -2;
    }

    // Puts nEntered into the control by message. BM_SETCHECK and CB_SETCURSEL change the state
    // without sending the page a click or selection notice, so these tables test the exchange
    // alone. Tests that need the click handling send BM_CLICK instead.
    template <class Page>
    static void Enter(Page& page, const Field<Page>& f)
    {
        HWND h = Item(page, f.nIDC);
        switch (f.kind) {
        case Kind::Check:
            ::SendMessageA(h, BM_SETCHECK, (WPARAM)f.nEntered, 0);
            break;
        case Kind::Number:
            ::SetWindowTextA(h, std::to_string(f.nEntered).c_str());
            break;
        case Kind::List:
            ::SendMessageA(h, CB_SETCURSEL, (WPARAM)f.nEntered, 0);
            break;
        case Kind::Radio:
            // BM_SETCHECK does not clear the other buttons of a group, so each button is set
            // explicitly. Otherwise the old and the new choice could both stay checked.
            for (int i = 0; Item(page, f.nIDC + i); i++)
                ::SendMessageA(Item(page, f.nIDC + i), BM_SETCHECK, i == f.nEntered ? BST_CHECKED : BST_UNCHECKED, 0);
            break;
        }
    }

    // Fills the members, opens the page and checks every control; enters the
    // new values and checks every member after the exchange.
    template <class Page>
    void ExpectExchange(Page& page, const std::vector<Field<Page>>& fields)
    {
        // All members are filled before the page exists, and all controls are entered before the
        // single Save. A control wired to its neighbour's member therefore shows up as a wrong
        // value in one of the two comparison loops.
        for (const auto& f : fields)
            page.*f.pMember = f.nFilled;
        Open(page);
        for (const auto& f : fields) {
            ASSERT_NE(Item(page, f.nIDC), nullptr) << f.nIDC;
            EXPECT_EQ(Shown(page, f), f.nFilled) << "control " << f.nIDC << " shows its member";
        }
        for (const auto& f : fields)
            Enter(page, f);
        // The prompts are kept so that a refusal reports its own text. A table value outside a
        // field's allowed range would stop the test here, before any member is compared.
        std::vector<std::string> prompts;
        ASSERT_TRUE(Save(page, &prompts)) << (prompts.empty() ? "" : prompts[0]);
        for (const auto& f : fields)
            EXPECT_EQ(page.*f.pMember, f.nEntered) << "control " << f.nIDC << " fills its member";
    }

    void UseLanguage(const std::string& text)
    {
        ASSERT_TRUE(MakeTempFolder("kvwinpages", m_folder));
        // The temporary stream is destroyed at the end of its statement, which closes the file
        // before it is loaded. Binary mode keeps the CR LF pairs exactly as the text gives them.
        std::string path = m_folder + "\\test.lng";
        std::ofstream(path, std::ios::binary) << text;
        theApp.m_bUseLngFile = TRUE;
        theApp.m_strLngFile = path.c_str();
        theApp.LoadLngFile(theApp.m_strLngFile);
        // Set before the last check, so that TearDown resets the application even when that check
        // ends the test.
        m_bLanguage = true;
        // Confirms that the flag is still on after loading, since the translation checks would be
        // pointless with the language file switched off.
        ASSERT_TRUE(theApp.m_bUseLngFile);
    }

    CWnd m_host;
    std::string m_folder;
    bool m_bLanguage = false;
};

TEST_F(WindowPagesTest, WindowPageExchangesEveryControlBothWays)
{
    // Neighbouring check boxes alternate between 1 and 0, so two swapped ones cannot pass
    // unnoticed. The transparency values include 5 and 255, both ends of the accepted range, and
    // the new window positions 9 and 3 are real entries, not separators.
    CWindowProp page;
    ExpectExchange<CWindowProp>(page, {
        {IDC_WINDOW_NEW_SEQUENCE, Kind::List, &CWindowProp::m_nNewSequence, 1, 2},
        {IDC_WINDOW_CLOSE_SEQUENCE, Kind::List, &CWindowProp::m_nCloseSequence, 2, 0},
        {IDC_WINDOW_NEW_WINDOW, Kind::List, &CWindowProp::m_nNewWindow, 9, 3},
        {IDC_WINDOW_INTERVAL, Kind::Number, &CWindowProp::m_nInterval, 3, 12},
        {IDC_WINDOW_MAX_WINS, Kind::Number, &CWindowProp::m_nMaxWins, 100, 2500},
        {IDC_WINDOW_COLLECTOR_TRANS, Kind::Number, &CWindowProp::m_nCollectorTrans, 200, 5},
        {IDC_WINDOW_MONITOR_TRANS, Kind::Number, &CWindowProp::m_nMonitorTrans, 180, 255},
        {IDC_WINDOW_ADDRESS_IN_NEW, Kind::Check, &CWindowProp::m_bAddressInNewWindow, 1, 0},
        {IDC_WINDOW_HIS_IN_NEW, Kind::Check, &CWindowProp::m_bHisInNewWindow, 0, 1},
        {IDC_WINDOW_FILE_IN_NEW, Kind::Check, &CWindowProp::m_bFileInNewWindow, 1, 0},
        {IDC_WINDOW_LINK_IN_NEW, Kind::Check, &CWindowProp::m_bLinkInNewWindow, 0, 1},
        {IDC_WINDOW_FAV_IN_NEW, Kind::Check, &CWindowProp::m_bFavInNewWindow, 1, 0},
        {IDC_WINDOW_HOME_IN_NEW, Kind::Check, &CWindowProp::m_bHomeInNewWindow, 0, 1},
        {IDC_WINDOW_ACTIVE_NEW, Kind::Check, &CWindowProp::m_bActiveNew, 1, 0},
        {IDC_WINDOW_ACTIVE_FILE_NEW, Kind::Check, &CWindowProp::m_bActiveFileNew, 0, 1},
        {IDC_WINDOW_ACTIVE_NEW_ADDRESS, Kind::Check, &CWindowProp::m_bActiveNewAddress, 1, 0},
        {IDC_WINDOW_OPEN_FOLDER_OUT, Kind::Check, &CWindowProp::m_bOpenFolderOut, 0, 1},
        {IDC_WINDOW_RELOAD_UNSHOWN_IMAGE, Kind::Check, &CWindowProp::m_bReloadUnShownImage, 1, 0},
        {IDC_WINDOW_AUTO_REFRESH_ACTIVE, Kind::Check, &CWindowProp::m_bAutoRefreshActive, 0, 1},
        {IDC_WINDOW_KEEP_ONE_PAGE, Kind::Check, &CWindowProp::m_bKeepOnePage, 1, 0},
        {IDC_WINDOW_BLANK_MONITOR_CLIP, Kind::Check, &CWindowProp::m_nBlankMonitorClip, 0, 1},
        {IDC_WINDOW_USE_TARGET_FRAME_NAME, Kind::Check, &CWindowProp::m_bUseTargetFrameName, 1, 0},
    });
}

TEST_F(WindowPagesTest, MenuToolbarsStatusBarAndCollectorPagesExchangeEveryControlBothWays)
{
    {
        CMenuProp page;
        ExpectExchange<CMenuProp>(page, {
            {IDC_MENU_SINGLE_MENU, Kind::Check, &CMenuProp::m_bSingleMenu, 1, 0},
            {IDC_MENU_COMPACT_FAV_BAR, Kind::Check, &CMenuProp::m_bCompactFavBar, 0, 1},
            {IDC_MENU_FAV_SHOW_URL, Kind::Check, &CMenuProp::m_bFavShowUrl, 1, 0},
            {IDC_MENU_DISPLAY_ADD_FAV, Kind::Check, &CMenuProp::m_bDisplayAddFav, 0, 1},
            {IDC_MENU_DISPLAY_OPEN_ALL, Kind::Check, &CMenuProp::m_bDisplayOpenAll, 1, 0},
            {IDC_MENU_SHOW_HIDDEN_FAV, Kind::Check, &CMenuProp::m_bShowHiddenFav, 0, 1},
            {IDC_MENU_SIZE, Kind::Number, &CMenuProp::m_nMenuSize, 50, 1200},
        });
    }
    {
        CToolbarProp page;
        ExpectExchange<CToolbarProp>(page, {
            {IDC_TOOLBAR_SHOW_LABEL, Kind::Check, &CToolbarProp::m_bShowToolbarLabel, 1, 0},
            {IDC_TOOLBAR_ADDRESS_BUTTON, Kind::Check, &CToolbarProp::m_bShowAddressBarButton, 0, 1},
            {IDC_TOOLBAR_SEARCH_BUTTON, Kind::Check, &CToolbarProp::m_bShowSearchBarButton, 1, 0},
            {IDC_TOOLBAR_COMBO_ICON, Kind::Check, &CToolbarProp::m_bComboShowIcon, 0, 1},
            {IDC_TOOLBAR_GO_PROXY_MENU, Kind::Check, &CToolbarProp::m_bGoProxyMenu, 1, 0},
        });
    }
    {
        // The radio row goes from 1 to 0: the second button is checked at first, then the first
        // one, whose control number names the group.
        CCollectorProp page;
        ExpectExchange<CCollectorProp>(page, {
            {IDC_COLLECTOR_PROP_SAVE_TIME, Kind::Check, &CCollectorProp::m_bOutputSaveTime, 1, 0},
            {IDC_COLLECTOR_PROP_ADD_TO_TOP, Kind::Radio, &CCollectorProp::m_nCollectorAddtoBottom, 1, 0},
            {IDC_COLLECTOR_PROP_SAVE_FILTER, Kind::Check, &CCollectorProp::m_bOutputSaveFilter, 0, 1},
            {IDC_COLLECTOR_PROP_SAVE_URL_FILTER, Kind::Check, &CCollectorProp::m_bOutputSaveUrlFilter, 1, 0},
            {IDC_COLLECTOR_PROP_SAVE_PAGE, Kind::Check, &CCollectorProp::m_bOutputSavePage, 0, 1},
            {IDC_COLLECTOR_PROP_SAVE_IMG, Kind::Check, &CCollectorProp::m_bOutputSaveImg, 1, 0},
            {IDC_COLLECTOR_PROP_SAVE_TEXT, Kind::Check, &CCollectorProp::m_bOutputSaveText, 0, 1},
            {IDC_COLLECTOR_PROP_AUTO_CLEAN, Kind::Check, &CCollectorProp::m_bOutputAutoClean, 1, 0},
        });
    }
    {
        // The format is a CString, which the int pointer in Field cannot hold, so this page is
        // exchanged by hand.
        CStatusBarProp page;
        page.m_strStatusDispFormat = "L_J_D:E:F";
        Open(page);
        EXPECT_EQ(WindowText(Item(page, IDC_STATUSBAR_FORMAT)), "L_J_D:E:F");
        ::SetWindowTextA(Item(page, IDC_STATUSBAR_FORMAT), "A-B-C H");
        ASSERT_TRUE(Save(page));
        EXPECT_STREQ(page.m_strStatusDispFormat, "A-B-C H");
        // The legend keeps its line breaks.
        EXPECT_EQ(WindowText(Item(page, IDC_STATUSBAR_LEGEND_3)), "T.Proxy Server Name\r\nU.Proxy Server Address");
    }
}

TEST_F(WindowPagesTest, PagesAreBorderlessChildrenWithinThePageArea)
{
    CWindowProp window;
    CMenuProp menu;
    CToolbarProp toolbar;
    CStatusBarProp status;
    CCollectorProp collector;
    // All five pages are open in the same host at once. Each is measured right after its own
    // creation.
    for (CSAPrefsSubDlg* pPage : std::vector<CSAPrefsSubDlg*>{&window, &menu, &toolbar, &status, &collector}) {
        Open(*pPage);
        LONG_PTR nStyle = ::GetWindowLongPtrA(pPage->m_hWnd, GWL_STYLE);
        EXPECT_TRUE(nStyle & WS_CHILD) << pPage->GetTemplateID();
        // WS_CAPTION includes WS_BORDER and WS_DLGFRAME, so a dialog frame without a title is
        // caught as well.
        EXPECT_FALSE(nStyle & (WS_CAPTION | WS_BORDER | WS_THICKFRAME)) << pPage->GetTemplateID();
        // The limit is 270 by 250 dialog units. MapDialogRect turns it into pixels with the page's
        // own font, and because left and top are 0, right and bottom can be compared directly with
        // the page's width and height.
        RECT rcLimit = {0, 0, 270, 250};
        ::MapDialogRect(pPage->m_hWnd, &rcLimit);
        RECT rcPage;
        ::GetWindowRect(pPage->m_hWnd, &rcPage);
        EXPECT_LE(rcPage.right - rcPage.left, rcLimit.right) << pPage->GetTemplateID();
        EXPECT_LE(rcPage.bottom - rcPage.top, rcLimit.bottom) << pPage->GetTemplateID();
        // Walks the direct children of the page. Their rectangles and the page's are both in
        // screen coordinates, so they compare without conversion. Touching the edge is allowed.
        for (HWND h = ::GetWindow(pPage->m_hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
            RECT rc;
            ::GetWindowRect(h, &rc);
            EXPECT_TRUE(rc.left >= rcPage.left && rc.top >= rcPage.top && rc.right <= rcPage.right &&
                        rc.bottom <= rcPage.bottom)
                << pPage->GetTemplateID() << " control " << ::GetDlgCtrlID(h) << " lies outside its page";
        }
    }
}

TEST_F(WindowPagesTest, ToolbarsPageShowsTheMasksAndRebuildsOnlyTheirTenBoxBits)
{
    CToolbarProp page;
    // 588 is 512 + 64 + 8 + 4, that is bits 9, 6, 3 and 2. Counted from 0 in the names below,
    // these are Status Bar, Tab Bar, Search Bar and Address Bar.
    page.m_dwFullScreenShow = 588 | 0x400 | 0x10000;  // bits above 9 have no box
    page.m_dwAutoHideShow = 0x3FF | 0x800;
    Open(page);
    const char* const names[] = {"Toolbar", "External Toolbar", "Address Bar", "Search Bar", "Favorites Bar",
                                 "Link Bar", "Tab Bar", "System Bar", "Menu Bar", "Status Bar"};
    std::set<std::string> fullScreen, autoHide;
    // Box i stands for bit i of its mask. Both columns need ten consecutive control numbers in the
    // order of names, and checking each caption proves that the order holds.
    for (int i = 0; i < 10; i++) {
        HWND hFull = Item(page, IDC_TOOLBAR_FULL_SCREEN_TOOLBAR + i);
        HWND hAuto = Item(page, IDC_TOOLBAR_AUTO_HIDE_TOOLBAR + i);
        ASSERT_TRUE(hFull && hAuto) << i;
        EXPECT_EQ(WindowText(hFull), names[i]);
        EXPECT_EQ(WindowText(hAuto), names[i]);
        if (::SendMessageA(hFull, BM_GETCHECK, 0, 0) == BST_CHECKED)
            fullScreen.insert(names[i]);
        if (::SendMessageA(hAuto, BM_GETCHECK, 0, 0) == BST_CHECKED)
            autoHide.insert(names[i]);
    }
    EXPECT_EQ(fullScreen, (std::set<std::string>{"Address Bar", "Search Bar", "Tab Bar", "Status Bar"}));
    EXPECT_EQ(autoHide.size(), 10u);

    // Status Bar off and Toolbar on under Full Screen; Auto Hide untouched.
    ::SendMessageA(Item(page, IDC_TOOLBAR_FULL_SCREEN_STATUS), BM_CLICK, 0, 0);
    ::SendMessageA(Item(page, IDC_TOOLBAR_FULL_SCREEN_TOOLBAR), BM_CLICK, 0, 0);
    // The masks are compared only after both the exchange and OnOK have run, the two steps that an
    // accepted OK consists of here.
    ASSERT_TRUE(Save(page));
    page.OnOK();
    // Bit 9 is cleared and bit 0 set: 588 - 512 + 1 = 77, with 0x400 and 0x10000 carried over.
    // Rebuilding the mask from the boxes alone would lose those two.
    EXPECT_EQ(page.m_dwFullScreenShow, (DWORD)((588 - 512 + 1) | 0x400 | 0x10000));
    EXPECT_EQ(page.m_dwAutoHideShow, (DWORD)(0x3FF | 0x800));
}

TEST_F(WindowPagesTest, ClipboardBoxKeepsAnyTextWhileStillChecked)
{
    // The box has two states but the setting has three values. An unchanged box must return the
    // stored number, so 2 stays 2. One click on a box showing 2 unchecks it and gives 0, and
    // checking an empty box gives 1, not 2.
    const struct {
        int nFilled;
        int nClick;  // 0: leave the box, 1: click it once
        bool bShown;
        int nSaved;
    } cases[] = {
        {2, 0, true, 2},  // "any text" survives an untouched OK
        {2, 1, true, 0},
        {1, 0, true, 1},
        {0, 0, false, 0},
        {0, 1, false, 1},
    };
    CWindowProp page;
    Open(page);
    for (const auto& c : cases) {
        page.m_nBlankMonitorClip = c.nFilled;
        // The page is reused for all rows, so each row pushes its member into the box again. This
        // also replaces the state that the previous row's click left behind.
        page.UpdateData(FALSE);
        HWND hBox = Item(page, IDC_WINDOW_BLANK_MONITOR_CLIP);
        EXPECT_EQ(::SendMessageA(hBox, BM_GETCHECK, 0, 0), c.bShown ? BST_CHECKED : BST_UNCHECKED) << c.nFilled;
        if (c.nClick)
            ::SendMessageA(hBox, BM_CLICK, 0, 0);
        ASSERT_TRUE(Save(page));
        EXPECT_EQ(page.m_nBlankMonitorClip, c.nSaved) << c.nFilled << " click " << c.nClick;
    }
}

TEST_F(WindowPagesTest, ValuesNoEntryCanShowStayAsRead)
{
    // The open queue parks NewSequence at 0 (Tail): shown and kept. A value
    // without an entry shows nothing and survives the exchange.
    CWindowProp window;
    // The three values differ in kind: 0 is a valid first entry, 7 lies beyond the three sequence
    // entries, and 15 lies beyond the eleven entries of the new window list.
    window.m_nNewSequence = 0;
    window.m_nCloseSequence = 7;
    window.m_nNewWindow = 15;
    Open(window);
    EXPECT_EQ(::SendMessageA(Item(window, IDC_WINDOW_NEW_SEQUENCE), CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(::SendMessageA(Item(window, IDC_WINDOW_CLOSE_SEQUENCE), CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(::SendMessageA(Item(window, IDC_WINDOW_NEW_WINDOW), CB_GETCURSEL, 0, 0), CB_ERR);
    // An empty selection reads as CB_ERR, which is -1. Storing it blindly would replace 7 and 15,
    // so the exchange has to leave such members alone.
    ASSERT_TRUE(Save(window));
    EXPECT_EQ(window.m_nNewSequence, 0);
    EXPECT_EQ(window.m_nCloseSequence, 7);
    EXPECT_EQ(window.m_nNewWindow, 15);

    CCollectorProp collector;
    // No radio button has position 5, so the number must outlast the exchange in the same way as
    // the list values above.
    collector.m_nCollectorAddtoBottom = 5;
    // A box setting stored as a number other than 1 shows checked and stays
    // that number until the box changes.
    collector.m_bOutputSaveTime = 5;
    collector.m_bOutputAutoClean = -1;
    Open(collector);
    EXPECT_EQ(collector.IsDlgButtonChecked(IDC_COLLECTOR_PROP_SAVE_TIME), 1u);
    EXPECT_EQ(collector.IsDlgButtonChecked(IDC_COLLECTOR_PROP_AUTO_CLEAN), 1u);
    ASSERT_TRUE(Save(collector));
    EXPECT_EQ(collector.m_nCollectorAddtoBottom, 5);
    EXPECT_EQ(collector.m_bOutputSaveTime, 5);
    EXPECT_EQ(collector.m_bOutputAutoClean, -1);
    // Once the box really differs from what was shown, the old 5 gives way to the plain value 0.
    collector.CheckDlgButton(IDC_COLLECTOR_PROP_SAVE_TIME, BST_UNCHECKED);
    ASSERT_TRUE(Save(collector));
    EXPECT_EQ(collector.m_bOutputSaveTime, 0);
}

TEST_F(WindowPagesTest, ListsHoldTheEntriesWhosePositionsAreTheValues)
{
    CWindowProp page;
    Open(page);
    const std::vector<std::string> sequence = {"Tail", "Next", "Previous"};
    EXPECT_EQ(ComboItems(Item(page, IDC_WINDOW_NEW_SEQUENCE)), sequence);
    EXPECT_EQ(ComboItems(Item(page, IDC_WINDOW_CLOSE_SEQUENCE)), sequence);

    // One number serves the list and File / New: the separators stand where
    // the submenu has its own.
    std::vector<std::string> newWindow = ComboItems(Item(page, IDC_WINDOW_NEW_WINDOW));
    HMENU hMenu = ::LoadMenuA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_NE(hMenu, nullptr);
    // The first popup of the menu bar, then the popup at its first position. Both handles belong
    // to hMenu and end with it, so everything needed from hNew is read before the menu is
    // destroyed.
    HMENU hNew = ::GetSubMenu(::GetSubMenu(hMenu, 0), 0);
    ASSERT_NE(hNew, nullptr);
    std::set<int> menuSeparators;
    int nItems = ::GetMenuItemCount(hNew);
    // Menu positions count separators too, as list positions do, so the two sets can be compared
    // without any shift.
    for (int i = 0; i < nItems; i++) {
        if (::GetMenuState(hNew, (UINT)i, MF_BYPOSITION) & MF_SEPARATOR)
            menuSeparators.insert(i);
    }
    ::DestroyMenu(hMenu);
    EXPECT_EQ((int)newWindow.size(), nItems);
    EXPECT_EQ(SeparatorPositions(newWindow), menuSeparators);
    // The fixed set is checked besides the menu comparison, because a change made to the menu and
    // the list together would still match while stored numbers took on a new meaning.
    EXPECT_EQ(SeparatorPositions(newWindow), (std::set<int>{1, 4, 7}));
    EXPECT_EQ(newWindow[2], "Home Page");
    EXPECT_EQ(newWindow[10], "Current Root Page");
}

TEST_F(WindowPagesTest, RefusedInputKeepsThePageOpenOnTheField)
{
    // The rows pair each limit with the value just outside it: 4 is refused and 5 accepted, 256
    // refused and 255 accepted. The others are not whole numbers: letters, a number with a
    // trailing letter, and an empty box.
    const struct {
        int nIDC;
        const char* text;
        const char* prompt;  // "" for accepted
    } cases[] = {
        {IDC_WINDOW_COLLECTOR_TRANS, "4", "between 5 and 255"},
        {IDC_WINDOW_COLLECTOR_TRANS, "5", ""},
        {IDC_WINDOW_MONITOR_TRANS, "256", "between 5 and 255"},
        {IDC_WINDOW_MONITOR_TRANS, "255", ""},
        {IDC_WINDOW_MONITOR_TRANS, "abc", "Please enter an integer"},
        {IDC_WINDOW_INTERVAL, "2s", "Please enter an integer"},
        {IDC_WINDOW_MAX_WINS, "", "Please enter an integer"},
    };
    CWindowProp page;
    Open(page);
    for (const auto& c : cases) {
        // Every field gets a valid value again before the row's text goes in. Without this, a text
        // refused in an earlier row, such as "abc", would still be there and could cause the
        // prompt meant for another field.
        page.m_nInterval = page.m_nMaxWins = 0;
        page.m_nCollectorTrans = 255;
        page.m_nMonitorTrans = 180;
        page.UpdateData(FALSE);
        ::SetWindowTextA(Item(page, c.nIDC), c.text);
        std::vector<std::string> prompts;
        BOOL bSaved = Save(page, &prompts);
        if (!*c.prompt) {
            EXPECT_TRUE(bSaved) << c.text;
            EXPECT_TRUE(prompts.empty()) << c.text;
            continue;
        }
        EXPECT_FALSE(bSaved) << c.text;
        // Exactly one prompt shows that the exchange stops at the first refusal.
        ASSERT_EQ(prompts.size(), 1u) << c.text;
        EXPECT_NE(prompts[0].find(c.prompt), std::string::npos) << prompts[0];
        // The focus has to be on the refused control, so the user can correct the value at once.
        EXPECT_EQ(::GetFocus(), Item(page, c.nIDC)) << c.text;
    }

    CMenuProp menu;
    Open(menu);
    ::SetWindowTextA(Item(menu, IDC_MENU_SIZE), "1.5");
    std::vector<std::string> prompts;
    EXPECT_FALSE(Save(menu, &prompts));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find("Please enter an integer"), std::string::npos) << prompts[0];
}

TEST_F(WindowPagesTest, SeparatorAsNewWindowIsRefusedNamingTheReason)
{
    CString strWhy;
    strWhy.LoadString(IDS_WINDOW_NEW_WINDOW_SEPARATOR);
    // Searching for an empty text succeeds in any string, so a missing resource would make the
    // prompt check below pass without meaning.
    ASSERT_FALSE(strWhy.IsEmpty());
    CWindowProp page;
    Open(page);
    // Covers all three separators, the first and last entries, and one entry in between.
    for (int nPosition : {0, 1, 2, 4, 7, 10}) {
        ::SendMessageA(Item(page, IDC_WINDOW_NEW_WINDOW), CB_SETCURSEL, (WPARAM)nPosition, 0);
        // The exchange accepts a separator and stores its position. Refusing it is left to
        // ValidatePage, which is called after the value has been saved.
        ASSERT_TRUE(Save(page));
        EXPECT_EQ(page.m_nNewWindow, nPosition);
        bool bSeparator = nPosition == 1 || nPosition == 4 || nPosition == 7;
        // Created anew for each position, so the count of prompts starts at zero every time.
        CBoxAnswerer boxes;
        BOOL bValid = static_cast<CSAPrefsSubDlg&>(page).ValidatePage();
        EXPECT_EQ(bValid, !bSeparator) << nPosition;
        if (bSeparator) {
            ASSERT_EQ(boxes.texts.size(), 1u) << nPosition;
            EXPECT_NE(boxes.texts[0].find((LPCTSTR)strWhy), std::string::npos) << boxes.texts[0];
            EXPECT_EQ(::GetFocus(), Item(page, IDC_WINDOW_NEW_WINDOW)) << nPosition;
        } else {
            EXPECT_TRUE(boxes.texts.empty()) << nPosition;
        }
    }
}

// A small language file. The doubled backslashes put a literal \n into it, which the list
// translations use to divide entries; the leading one adds no empty entry, so 1156 yields three.
// In 1104 the hyphens stand at 1, 4 and 7, as in the built-in list. Key 61450 supplies the reason
// for refusing a separator.
const char kLanguage[] =
    "[Information]\r\n"
    "Language=Testish\r\n"
    "[StringTable]\r\n"
    "61450=No separator here\r\n"
    "[DialogWindowProp]\r\n"
    "1433=Order\r\n"
    "1156=\\nEnd\\nAfter\\nBefore\r\n"
    "1104=\\nEmpty\\n-----\\nStart\\nPasted\\n-----\\nText\\nLinks\\n-----\\nThis\\nUp\\nRoot\r\n"
    "[DialogMenuProp]\r\n"
    "1381=Longest text:\r\n"
    "[DialogToolbarProp]\r\n"
    "1231=Bottom Bar\r\n"
    "[DialogStatusBarProp]\r\n"
    "1419=T.Proxy\\r\\nU.Address\r\n"
    "[DialogCollectorProp]\r\n"
    "1280=Below\r\n";

TEST_F(WindowPagesTest, LanguageFileTranslatesEveryPageAndKeepsTheListPositions)
{
    UseLanguage(kLanguage);
    CWindowProp window;
    // Position 2 is the last sequence entry and position 5 lies behind two separators, so a
    // translation that dropped or added an entry would show the wrong text or selection.
    window.m_nNewSequence = 2;
    window.m_nNewWindow = 5;
    Open(window);
    EXPECT_EQ(WindowText(Item(window, IDC_WINDOW_SEQUENCE_GROUP)), "Order");
    // Translated after the exchange, the lists keep the selected positions.
    EXPECT_EQ(ComboItems(Item(window, IDC_WINDOW_NEW_SEQUENCE)), (std::vector<std::string>{"End", "After", "Before"}));
    EXPECT_EQ(::SendMessageA(Item(window, IDC_WINDOW_NEW_SEQUENCE), CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(ComboItems(Item(window, IDC_WINDOW_NEW_WINDOW))[5], "Text");
    EXPECT_EQ(::SendMessageA(Item(window, IDC_WINDOW_NEW_WINDOW), CB_GETCURSEL, 0, 0), 5);
    // Keys the file lacks keep the built-in texts.
    EXPECT_EQ(ComboItems(Item(window, IDC_WINDOW_CLOSE_SEQUENCE)), (std::vector<std::string>{"Tail", "Next", "Previous"}));
    ASSERT_TRUE(Save(window));
    EXPECT_EQ(window.m_nNewSequence, 2);
    EXPECT_EQ(window.m_nNewWindow, 5);
    // The refusal's reason is translated too.
    ::SendMessageA(Item(window, IDC_WINDOW_NEW_WINDOW), CB_SETCURSEL, 4, 0);
    ASSERT_TRUE(Save(window));
    {
        // A separate answerer is needed here, because the one inside Save is gone once Save
        // returns.
        CBoxAnswerer boxes;
        EXPECT_FALSE(static_cast<CSAPrefsSubDlg&>(window).ValidatePage());
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts[0].find("No separator here"), std::string::npos) << boxes.texts[0];
    }

    CMenuProp menu;
    Open(menu);
    EXPECT_EQ(WindowText(Item(menu, IDC_MENU_SIZE_LABEL)), "Longest text:");
    CToolbarProp toolbar;
    Open(toolbar);
    EXPECT_EQ(WindowText(Item(toolbar, IDC_TOOLBAR_FULL_SCREEN_STATUS)), "Bottom Bar");
    // Only the Full Screen box has a key in the file. The Auto Hide box with the same English
    // caption keeps it, so translation goes by control number and not by text.
    EXPECT_EQ(WindowText(Item(toolbar, IDC_TOOLBAR_AUTO_HIDE_STATUS)), "Status Bar");
    CStatusBarProp status;
    Open(status);
    // The file holds the characters \r\n in escaped form, and the page has to show them as a real
    // line break.
    EXPECT_EQ(WindowText(Item(status, IDC_STATUSBAR_LEGEND_3)), "T.Proxy\r\nU.Address");
    CCollectorProp collector;
    Open(collector);
    EXPECT_EQ(WindowText(Item(collector, IDC_COLLECTOR_PROP_ADD_TO_BOTTOM)), "Below");
}

TEST_F(WindowPagesTest, ShippedTranslationKeepsTheSeparatorsOfTheNewWindowList)
{
    std::ifstream in(KORVALO_TEST_DATA "/../../data/Language/ChineseSimplified.ini", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A stream that could not be opened just reads as empty, so this check turns a wrong path into
    // a clear failure.
    ASSERT_FALSE(text.empty());
    UseLanguage(text);
    CWindowProp page;
    // Position 8 comes right after the third separator, so losing any separator in the translated
    // list would move the selection onto another entry.
    page.m_nNewWindow = 8;
    Open(page);
    std::vector<std::string> items = ComboItems(Item(page, IDC_WINDOW_NEW_WINDOW));
    EXPECT_EQ(items.size(), 11u);
    EXPECT_EQ(SeparatorPositions(items), (std::set<int>{1, 4, 7}));
    // Shows that the translation was really applied. The untranslated list has the same size and
    // separators and would pass the other checks.
    EXPECT_NE(items[0], "Blank Page");
    EXPECT_EQ(ComboItems(Item(page, IDC_WINDOW_NEW_SEQUENCE)).size(), 3u);
    EXPECT_EQ(::SendMessageA(Item(page, IDC_WINDOW_NEW_WINDOW), CB_GETCURSEL, 0, 0), 8);
}

// The five pages in the host as the options command registers them.
struct CWindowOptions {
    CWindowProp window;
    CMenuProp menu;
    CToolbarProp toolbar;
    CStatusBarProp status;
    CCollectorProp collector;
    COptionsDlg host;
    CWindowOptions()
    {
        host.AddPage(window, "Window");
        host.AddPage(menu, "Menu", &window);
        host.AddPage(toolbar, "Toolbars", &window);
        host.AddPage(status, "Status Bar", &window);
        host.AddPage(collector, "Collector", &window);
    }
    // False for a page that has not been created yet. IsWindowVisible also looks at the parents,
    // so a page counts only once the host itself is on screen.
    bool Showing(CWnd& page) const { return page.m_hWnd && ::IsWindowVisible(page.m_hWnd); }
};

TEST_F(WindowPagesTest, HostRefusesTheRangeAndTheSeparatorNamingPageAndFieldThenCommits)
{
    CString strWhy;
    strWhy.LoadString(IDS_WINDOW_NEW_WINDOW_SEPARATOR);
    CWindowOptions o;
    o.window.m_nCollectorTrans = 200;
    o.window.m_nNewWindow = 0;
    // Bit 11 has no box on the page and has to come through the whole dialog unchanged.
    o.toolbar.m_dwFullScreenShow = 588 | 0x800;
    o.host.SetStartPage(2);  // Toolbars, then Window
    CBoxAnswerer boxes;
    // DoModal blocks until the dialog closes, so the user's part is queued beforehand as pairs of
    // a condition to wait for and an action. The lambdas capture locals by reference, and these
    // live until after Stop.
    CModalScript script;
    script.Then([&] { return o.Showing(o.toolbar); }, [&] { o.host.ShowPageWnd(&o.window); });
    script.Then([&] { return o.Showing(o.window); }, [&] {
        ::SetWindowTextA(Item(o.window, IDC_WINDOW_COLLECTOR_TRANS), "4");
        ::SendMessageA(Item(o.window, IDC_WINDOW_NEW_WINDOW), CB_SETCURSEL, 4, 0);
        // Leaving the Window page with two bad values is allowed. They are refused only on OK,
        // which is pressed while another page is showing.
        o.host.ShowPageWnd(&o.toolbar);
    });
    script.Then([&] { return o.Showing(o.toolbar); }, [&] { CModalScript::Click(o.host.m_hWnd, IDOK); });
    script.Then([&] { return boxes.texts.size() == 1; }, [&] {
        // Here "Window" is the page and "Collector" the label of the transparency field, not the
        // Collector page. The range is reported first, although the separator is already selected
        // too.
        EXPECT_EQ(boxes.texts[0], "Window / Collector: Please enter an integer between 5 and 255.");
        EXPECT_TRUE(o.Showing(o.window));
        EXPECT_EQ(::GetFocus(), Item(o.window, IDC_WINDOW_COLLECTOR_TRANS));
        ::SetWindowTextA(Item(o.window, IDC_WINDOW_COLLECTOR_TRANS), "5");
        CModalScript::Click(o.host.m_hWnd, IDOK);
    });
    script.Then([&] { return boxes.texts.size() == 2; }, [&] {
        EXPECT_EQ(boxes.texts[1], std::string("Window / Ctrl+N, New Button: ") + (LPCTSTR)strWhy);
        EXPECT_EQ(::GetFocus(), Item(o.window, IDC_WINDOW_NEW_WINDOW));
        EXPECT_EQ(o.toolbar.m_dwFullScreenShow, (DWORD)(588 | 0x800)) << "no page was committed";
        ::SendMessageA(Item(o.window, IDC_WINDOW_NEW_WINDOW), CB_SETCURSEL, 2, 0);
        ::SendMessageA(Item(o.toolbar, IDC_TOOLBAR_FULL_SCREEN_MENU), BM_CLICK, 0, 0);
        CModalScript::Click(o.host.m_hWnd, IDOK);
    });
    script.Start();
    INT_PTR nResult = o.host.DoModal();
    script.Stop();
    // Checked before the results, since a step whose condition never came true would make all
    // later comparisons misleading.
    EXPECT_FALSE(script.TimedOut()) << "stuck after step " << script.StepsRun();
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(nResult, IDOK);
    EXPECT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(o.window.m_nCollectorTrans, 5);
    EXPECT_EQ(o.window.m_nNewWindow, 2);
    // Menu Bar is box 8, so its click adds 0x100 to 588, where that bit was clear. The unboxed
    // 0x800 is still present.
    EXPECT_EQ(o.toolbar.m_dwFullScreenShow, (DWORD)(588 | 0x100 | 0x800));
    EXPECT_EQ(o.menu.m_hWnd, nullptr) << "a page never shown is never made";
}

} // namespace
