// The rebar with its chevron, the main toolbar, the View/Toolbars commands
// and the customize dialog, on the test frame under Wine.
#include "app/HtmlViewTestHost.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "chrome/ChevBar.h"
#include "chrome/CustomizeDlg.h"
#include "chrome/MenuBar.h"
#include "chrome/OwnerDrawMenu.h"
#include "chrome/core/BandLayout.h"
#include "chrome/core/ToolbarButtons.h"
#include "pages/ModalScript.h"
#include "res/resource.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One item of a tracked chevron popup.
struct MenuLine {
    std::string text;
    UINT nId;          // 0 for a separator, (UINT)-1 for a sub-menu
    // The MFS_ bits as GetMenuItemInfo reports them, so checked and greyed items can be tested
    // with a mask.
    UINT nState;
};

// What RecordTrack read from the last popup. It is a copy, so a test can look at it once the
// chevron's handler has returned and whatever became of the menu. A further track replaces it;
// g_nTracks tells "no popup" from "an empty popup".
std::vector<MenuLine> g_tracked;
int g_nTracks = 0;

// Gives the record behind an owner-drawn item, or null when the position does not exist or the
// item is a plain one. The record still belongs to the menu, so the pointer is good only until the
// menu's records are freed.
COwnerDrawItem* GetOwnerDrawRecord(HMENU hMenu, int nPosition)
{
    MENUITEMINFOA mii = {};
    mii.cbSize = sizeof(mii);
    // The type has to be asked for together with the data: dwItemData is a record only where
    // MFT_OWNERDRAW is set, and may be any number elsewhere.
    mii.fMask = MIIM_FTYPE | MIIM_DATA;
    if (!::GetMenuItemInfoA(hMenu, (UINT)nPosition, TRUE, &mii) || !(mii.fType & MFT_OWNERDRAW))
        return nullptr;
    return reinterpret_cast<COwnerDrawItem*>(mii.dwItemData);
}

std::vector<MenuLine> ReadMenu(HMENU hMenu)
{
    std::vector<MenuLine> lines;
    // A null or dead handle gives -1, so the loop does not run and the result is empty.
    int n = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < n; i++) {
        // Owner-drawn items keep their texts in their records.
        CString strText = GetMenuItemText(hMenu, i);
        MENUITEMINFOA mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_STATE;
        ::GetMenuItemInfoA(hMenu, (UINT)i, TRUE, &mii);
        // The sub-menu is tested first, since a popup item's wID is no command. (UINT)-1 is also
        // what GetMenuItemID returns for such an item.
        UINT nId = mii.hSubMenu ? (UINT)-1 : (mii.fType & MFT_SEPARATOR) ? 0 : mii.wID;
        lines.push_back({(LPCTSTR)strText, nId, mii.fState});
    }
    return lines;
}

// The items of each sub-menu of the tracked popup, by position.
std::vector<std::vector<MenuLine>> g_trackedSubs;

// Takes the place of the call that shows the chevron's popup. It returns at once instead of
// running a modal menu loop, so pushing the chevron in a test neither blocks nor needs a click.
BOOL RecordTrack(HMENU hMenu, UINT, int, int, HWND)
{
    g_nTracks++;
    g_tracked = ReadMenu(hMenu);
    g_trackedSubs.clear();
    for (int i = 0; i < ::GetMenuItemCount(hMenu); i++) {
        HMENU hSub = ::GetSubMenu(hMenu, i);
        // An item without a sub-menu gets an empty entry, which keeps the index the same in both
        // lists: g_trackedSubs[5] belongs to g_tracked[5].
        g_trackedSubs.push_back(hSub ? ReadMenu(hSub) : std::vector<MenuLine>());
    }
    return TRUE;
}

// The frame's main menu is the menu bar's: hMenu stands in for it while the
// object lives.
class MainMenuSwap {
public:
    // Detach takes the old menu out of the CMenu without destroying it. The new menu stays the
    // caller's: it must outlive this object, and the caller destroys it afterwards.
    MainMenuSwap(CMainFrame* pFrame, HMENU hMenu)
        : m_bar(pFrame->m_wndMenuBar), m_hOldShown(m_bar.m_hMenu), m_hOldMain(m_bar.m_menuMain.Detach())
    {
        m_bar.m_hMenu = hMenu;
    }
    ~MainMenuSwap()
    {
        // Whatever the CMenu holds by now is let go, not destroyed, because Attach expects a CMenu
        // without a handle.
        m_bar.m_menuMain.Detach();
        m_bar.m_hMenu = m_hOldShown;
        // The frame may have had no main menu at all; then the CMenu stays empty.
        if (m_hOldMain)
            m_bar.m_menuMain.Attach(m_hOldMain);
    }

private:
    // Must stay the first member. Members are initialised in the order of their declaration, and
    // the two handles below are read through this reference.
    CMenuBar& m_bar;
    HMENU m_hOldShown;
    HMENU m_hOldMain;
};

// A profile of our own for a test, the old one back afterwards.
class ProfileTest : public ::testing::Test {
protected:
    // Runs once for each test suite derived from this class, not for each test. The tests of a
    // suite therefore share one frame, and what they change in it has to be put back.
    static void SetUpTestSuite() { ASSERT_TRUE(HtmlViewTestHost::Start()); }
    static void TearDownTestSuite() { HtmlViewTestHost::Stop(); }
    void SetUp() override
    {
        static int counter;
        // The tick count keeps separate runs apart, the counter keeps tests apart that start
        // within the same tick.
        m_folder = fs::temp_directory_path() / ("kvbars-" + std::to_string(::GetTickCount()) + "-" +
                                                 std::to_string(++counter));
        fs::create_directories(m_folder);
        m_pszOldProfile = AfxGetApp()->m_pszProfileName;
        m_strProfile = (m_folder / "Korvalo.ini").string();
        // Allocated with _strdup because TearDown releases it with free. The old pointer is only
        // set aside, never freed here, so that it can be given back.
        AfxGetApp()->m_pszProfileName = _strdup(m_strProfile.c_str());
    }
    void TearDown() override
    {
        free((void*)AfxGetApp()->m_pszProfileName);
        AfxGetApp()->m_pszProfileName = m_pszOldProfile;
        // With an error code, a file that is still in use leaves a folder behind rather than
        // throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }
    void WriteInt(LPCTSTR section, const std::string& key, int n) { AfxGetApp()->WriteProfileInt(section, key.c_str(), n); }
    // The default of -999 marks a key that is not there. The cast brings back negative numbers
    // such as the -1 that ends a button order, since GetProfileInt returns a UINT.
    int ReadInt(LPCTSTR section, const std::string& key, int nDefault = -999)
    {
        return (int)AfxGetApp()->GetProfileInt(section, key.c_str(), nDefault);
    }
    // Writes one key for each position: B0, B1 and so on. The caller supplies the closing -1, and
    // keys of a longer order written before are left in place.
    void WriteOrder(const std::vector<int>& order)
    {
        for (size_t i = 0; i < order.size(); i++)
            WriteInt("ToolBar", "B" + std::to_string(i), order[i]);
    }

    fs::path m_folder;
    std::string m_strProfile;
    LPCTSTR m_pszOldProfile = nullptr;
};

// ---- the chevron ---------------------------------------------------------------------------

class ChevronTest : public ProfileTest {
protected:
    void SetUp() override
    {
        ProfileTest::SetUp();
        g_tracked.clear();
        g_nTracks = 0;
        // The old function was already saved when the fixture was constructed, before this line
        // could overwrite it.
        CChevBar::s_pfnTrackChevronMenu = RecordTrack;
        ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), "chevron", WS_POPUP | WS_VISIBLE,
                                      CRect(0, 0, 700, 80), nullptr, 0));
        ASSERT_TRUE(m_bar.Create(&m_parent, RBS_BANDBORDERS, WS_CHILD | WS_VISIBLE | CBRS_TOP, AFX_IDW_REBAR));
        m_bar.MoveWindow(0, 0, 700, 40);
        ASSERT_TRUE(m_toolBar.CreateEx(&m_bar, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP,
                                       CRect(0, 0, 0, 0), AFX_IDW_TOOLBAR));
        // MFC wants a button at least 7 wider and 6 higher than its image: 16 + 7 = 23 fits in 24,
        // and 16 + 6 = 22 is just met.
        m_toolBar.SetSizes(CSize(24, 22), CSize(16, 16));
    }
    void TearDown() override
    {
        // The hook is static and would outlast the test, so it goes back first. The windows then
        // go from the innermost outwards, and the profile last, as it was set up first.
        CChevBar::s_pfnTrackChevronMenu = m_pfnOldTrack;
        m_toolBar.DestroyWindow();
        m_bar.DestroyWindow();
        m_parent.DestroyWindow();
        ProfileTest::TearDown();
    }
    // The buttons of table entries, in a band with a chevron.
    void AddButtons(const std::vector<int>& entries, UINT nBandId)
    {
        std::vector<TBBUTTON> buttons;
        for (int n : entries) {
            // The numbers in the list are positions in the program's button table, not command
            // ids.
            const ToolbarButtonInfo& info = g_aToolbarButtons[n];
            TBBUTTON b = {};
            b.idCommand = (int)info.nCommand;
            b.fsStyle = (BYTE)info.nStyle;
            b.fsState = TBSTATE_ENABLED;
            b.iBitmap = info.nImage;
            // No text in the control. The names the tests expect in the popup therefore cannot
            // come from the buttons themselves.
            b.iString = -1;
            buttons.push_back(b);
        }
        m_toolBar.GetToolBarCtrl().AddButtons((int)buttons.size(), buttons.data());
        // The chevron style alone shows nothing: the rebar draws the chevron only while the band
        // is narrower than the ideal width set below.
        ASSERT_TRUE(m_bar.AddBar(&m_toolBar, nullptr, nullptr, RBBS_USECHEVRON | RBBS_GRIPPERALWAYS));
        CRect rcLast;
        m_toolBar.GetToolBarCtrl().GetItemRect((int)entries.size() - 1, &rcLast);
        REBARBANDINFO rbbi = {};
        rbbi.cbSize = sizeof(rbbi);
        rbbi.fMask = RBBIM_ID | RBBIM_IDEALSIZE | RBBIM_CHILDSIZE;
        rbbi.wID = nBandId;
        // The right edge of the last button, so the chevron is there as soon as that button is
        // cut.
        rbbi.cxIdeal = (UINT)rcLast.right;
        // Without a minimum width of 0 the rebar could refuse to shrink the band as far as
        // ShowUpTo needs.
        rbbi.cxMinChild = 0;
        rbbi.cyMinChild = 22;
        m_bar.GetReBarCtrl().SetBandInfo(0, &rbbi);
    }
    // Narrows the rebar until the toolbar shows buttons up to nLastShown whole.
    void ShowUpTo(int nLastShown)
    {
        // Needs a button after nLastShown, as its rectangle is the upper limit checked at the end.
        // The last button can therefore not be asked for.
        CRect rcShown, rcNext;
        m_toolBar.GetToolBarCtrl().GetItemRect(nLastShown, &rcShown);
        m_toolBar.GetToolBarCtrl().GetItemRect(nLastShown + 1, &rcNext);
        int nWant = rcShown.right + 2;
        int nRebar = 700;
        // The rebar keeps some width for gripper, borders and chevron, so its own width is found
        // by correction. If the toolbar should be 74 wide and measures 680 in a rebar of 700, the
        // next try is 700 + 74 - 680 = 94. Further rounds settle what changes on the way, such as
        // the chevron appearing.
        for (int i = 0; i < 4; i++) {
            m_bar.MoveWindow(0, 0, nRebar, 40);
            CRect rc;
            m_toolBar.GetWindowRect(&rc);
            nRebar += nWant - rc.Width();
        }
        CRect rc;
        m_toolBar.GetWindowRect(&rc);
        // The last wanted button ends inside the toolbar, and there is no room beyond the right
        // edge of the next one.
        ASSERT_GT(rc.Width(), rcShown.right);
        ASSERT_LE(rc.Width(), rcNext.right);
    }

    CWnd m_parent;
    CChevBar m_bar;
    CToolBar m_toolBar;
    BOOL (*m_pfnOldTrack)(HMENU, UINT, int, int, HWND) = CChevBar::s_pfnTrackChevronMenu;
};

// Ten buttons stand at positions 0 to 9. With 0 to 2 visible, seven are hidden; the separator at
// position 3 would open the popup and is dropped, which leaves the six lines expected below.
TEST_F(ChevronTest, PushListsExactlyTheHiddenButtonsWithSeparatorsBetween)
{
    // New, Home, Refresh, |, Back, Forward, |, Stop, Text Size, Group.
    AddButtons({0, 6, 5, 1, 2, 3, 7, 4, 17, 38}, BAND_TOOLBAR);
    // Stop is disabled and Forward checked, to see both states arrive in the popup.
    m_toolBar.GetToolBarCtrl().EnableButton(32778, FALSE);
    m_toolBar.GetToolBarCtrl().CheckButton(32788, TRUE);
    // A main menu with Groups (4) holding one group.
    HMENU hMain = ::CreateMenu();
    // The Group button takes its items from the fifth top-level menu, so four empty ones have to
    // stand before it.
    for (int i = 0; i < 5; i++) {
        HMENU hSub = ::CreatePopupMenu();
        if (i == 4)
            ::AppendMenuA(hSub, MF_STRING, 4242, "My group");
        ::AppendMenuA(hMain, MF_POPUP, (UINT_PTR)hSub, "top");
    }
    // Owner-drawn, as the program makes its main menu.
    BuildOwnerDrawMenu(CMenu::FromHandle(hMain), "MenuMain", nullptr);
    CMainFrame* pFrame = HtmlViewTestHost::MainFrame();
    // Any value but 0 would do: the check at the end shows that the push set it back to 0.
    g_nTabCommandTarget = 2;

    ShowUpTo(2);
    {
        // The swap ends with this block, before the menu is destroyed, so the frame is never left
        // with a dead handle.
        MainMenuSwap swap(pFrame, hMain);
        // The rebar notifies its parent while this call runs, so RecordTrack has already been
        // called, or not, when it returns.
        m_bar.GetReBarCtrl().PushChevron(0, 0);
    }
    // Has to come before DestroyMenu. Windows does not free the data of owner-drawn items, and the
    // records can only be reached through the menu.
    FreeOwnerDrawData(hMain, 0);
    ::DestroyMenu(hMain);

    ASSERT_EQ(g_nTracks, 1);
    ASSERT_EQ(g_tracked.size(), 6u);
    // The separator before Back comes before any item: left out.
    EXPECT_EQ(g_tracked[0].text, "Back");
    EXPECT_EQ(g_tracked[0].nId, 32787u);  // a drop-down shown as a plain item
    EXPECT_EQ(g_tracked[1].text, "Forward");
    EXPECT_TRUE(g_tracked[1].nState & MFS_CHECKED);
    EXPECT_EQ(g_tracked[2].nId, 0u);
    EXPECT_EQ(g_tracked[3].text, "Stop");
    EXPECT_TRUE(g_tracked[3].nState & MFS_DISABLED);
    // Text Size's menu does not exist: the button stays a command.
    EXPECT_EQ(g_tracked[4].text, "Text Size");
    EXPECT_EQ(g_tracked[4].nId, 32795u);
    EXPECT_EQ(g_tracked[5].text, "Group");
    EXPECT_EQ(g_tracked[5].nId, (UINT)-1);
    ASSERT_EQ(g_trackedSubs[5].size(), 1u);
    EXPECT_EQ(g_trackedSubs[5][0].text, "My group");
    EXPECT_EQ(g_trackedSubs[5][0].nId, 4242u);
    EXPECT_EQ(g_nTabCommandTarget, 0);
}

// Covers both reasons for showing no popup: nothing is hidden, or the band's id is not one whose
// buttons are listed.
TEST_F(ChevronTest, NothingIsShownWhenEveryButtonIsVisibleOrTheBandIsNoToolbar)
{
    AddButtons({0, 6, 5}, BAND_TOOLBAR);
    m_bar.MoveWindow(0, 0, 700, 40);
    m_bar.GetReBarCtrl().PushChevron(0, 0);
    EXPECT_EQ(g_nTracks, 0);

    // Another band's buttons: the bars that list theirs do not exist yet.
    REBARBANDINFO rbbi = {};
    rbbi.cbSize = sizeof(rbbi);
    rbbi.fMask = RBBIM_ID;
    rbbi.wID = 12345;
    m_bar.GetReBarCtrl().SetBandInfo(0, &rbbi);
    // Now buttons 1 and 2 really are hidden, so the unknown band id is the only thing left that
    // can keep the popup away.
    ShowUpTo(0);
    m_bar.GetReBarCtrl().PushChevron(0, 0);
    EXPECT_EQ(g_nTracks, 0);
}

// The source is destroyed before the copy is looked at. DestroyMenu takes sub-menus with it, so a
// copy that merely pointed at the old sub-menu would fail at "Inner".
TEST(CopyPopupMenu, CopiesItemsStatesAndSubMenusIndependently)
{
    HMENU hSource = ::CreatePopupMenu();
    HMENU hSub = ::CreatePopupMenu();
    ::AppendMenuA(hSub, MF_STRING | MF_CHECKED, 11, "Inner");
    ::AppendMenuA(hSource, MF_STRING, 10, "First");
    ::AppendMenuA(hSource, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuA(hSource, MF_STRING | MF_GRAYED, 12, "Grey");
    ::AppendMenuA(hSource, MF_POPUP, (UINT_PTR)hSub, "Sub");
    HMENU hCopy = CChevBar::CopyPopupMenu(hSource);
    ::DestroyMenu(hSource);  // the copy lives on alone
    ASSERT_TRUE(::IsMenu(hCopy));
    std::vector<MenuLine> lines = ReadMenu(hCopy);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].text, "First");
    EXPECT_EQ(lines[0].nId, 10u);
    EXPECT_EQ(lines[1].nId, 0u);
    EXPECT_TRUE(lines[2].nState & MFS_GRAYED);
    EXPECT_EQ(lines[3].text, "Sub");
    std::vector<MenuLine> inner = ReadMenu(::GetSubMenu(hCopy, 3));
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].nId, 11u);
    EXPECT_TRUE(inner[0].nState & MFS_CHECKED);
    ::DestroyMenu(hCopy);
}

// The main menu is owner-drawn: a copy must carry records of its own, or its
// items show no text, and freeing one menu would free the other's.
TEST(CopyPopupMenu, OwnerDrawnItemsGetCopiesOfTheirRecords)
{
    // Makes a record on the heap. Windows keeps only the pointer in the item, so FreeOwnerDrawData
    // must be called on the menu to release it.
    auto record = [](const char* text, const char* text2, int nImage) {
        auto* pItem = new COwnerDrawItem;
        SetOwnerDrawItemText(text, pItem);
        SetOwnerDrawItemText2(text2, pItem);
        pItem->m_nImage = nImage;
        return pItem;
    };
    HMENU hSource = ::CreatePopupMenu();
    HMENU hSub = ::CreatePopupMenu();
    ::AppendMenuA(hSub, MF_OWNERDRAW | MF_CHECKED, 21, (LPCSTR)record("Deep", nullptr, 3));
    ::AppendMenuA(hSource, MF_OWNERDRAW | MF_GRAYED, 20, (LPCSTR)record("Drawn\tCtrl+D", "http://a/", 7));
    ::AppendMenuA(hSource, MF_OWNERDRAW | MF_SEPARATOR, 0, (LPCSTR)record(nullptr, nullptr, -1));
    ::AppendMenuA(hSource, MF_OWNERDRAW | MF_POPUP, (UINT_PTR)hSub, (LPCSTR)record("Folder", nullptr, 5));
    HMENU hCopy = CChevBar::CopyPopupMenu(hSource);
    ASSERT_TRUE(::IsMenu(hCopy));
    // Compared while both menus still have their records; once one set is freed, its addresses
    // mean nothing. Two missing records would both be null and fail here too.
    for (int i = 0; i < 3; i++)
        EXPECT_NE(GetOwnerDrawRecord(hCopy, i), GetOwnerDrawRecord(hSource, i)) << i;
    // Freed before the copy is read, so that a record shared by the two menus would show up below
    // as lost text or a bad read.
    FreeOwnerDrawData(hSource, 0);
    ::DestroyMenu(hSource);

    std::vector<MenuLine> lines = ReadMenu(hCopy);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "Drawn\tCtrl+D");
    EXPECT_EQ(lines[0].nId, 20u);
    EXPECT_TRUE(lines[0].nState & MFS_GRAYED);
    COwnerDrawItem* pFirst = GetOwnerDrawRecord(hCopy, 0);
    // Stops the test here instead of reading through a null pointer in the next lines.
    ASSERT_NE(pFirst, nullptr);
    EXPECT_STREQ(pFirst->m_pszText2, "http://a/");
    EXPECT_EQ(pFirst->m_nImage, 7);
    EXPECT_EQ(lines[1].nId, 0u);
    EXPECT_EQ(lines[2].text, "Folder");
    EXPECT_EQ(lines[2].nId, (UINT)-1);
    std::vector<MenuLine> inner = ReadMenu(::GetSubMenu(hCopy, 2));
    ASSERT_EQ(inner.size(), 1u);
    EXPECT_EQ(inner[0].text, "Deep");
    EXPECT_EQ(inner[0].nId, 21u);
    EXPECT_TRUE(inner[0].nState & MFS_CHECKED);
    // The copy owns its records, including the one in its sub-menu, and needs its own release.
    FreeOwnerDrawData(hCopy, 0);
    ::DestroyMenu(hCopy);
    EXPECT_EQ(CChevBar::CopyPopupMenu(nullptr), nullptr);
}

// ---- the toolbar and the bands of the test frame ----------------------------------------------

class FrameBarsTest : public ProfileTest {
protected:
    void SetUp() override
    {
        ProfileTest::SetUp();
        m_pFrame = HtmlViewTestHost::MainFrame();
        ASSERT_NE(m_pFrame, nullptr);
        m_nOldTabPos = m_pFrame->m_nTabPos;
        m_bOldLock = m_pFrame->m_bLockToolbar;
        m_strOldSkinPath = theApp.m_strSkinPath;
        // The frame lives as long as the suite, so only the first test to run finds no toolbar and
        // makes one.
        if (!m_pFrame->m_wndToolBar.m_hWnd) {
            ASSERT_TRUE(static_cast<CFrameAccess*>(m_pFrame)->MakeToolBar());
        }
    }
    void TearDown() override
    {
        // Only the lock and the skin path return to their saved values; the label, icon size and
        // skin name go to fixed ones. The buttons and bands stay as the test left them, which is
        // why tests rebuild the toolbar before relying on it.
        m_pFrame->m_bLockToolbar = m_bOldLock;
        m_pFrame->m_bTextLabel = 0;
        m_pFrame->m_bSmallToolbar = FALSE;
        theApp.m_strSkinPath = m_strOldSkinPath;
        m_pFrame->m_strSkinName = "default";
        ProfileTest::TearDown();
    }
    // Reaches the creation steps a test frame leaves out.
    class CFrameAccess : public CMainFrame {
    public:
        BOOL MakeToolBar() { return CreateMainToolBar(); }
    };
    // Reads a band by its id, as its index changes with the order of the bands. A missing band
    // gives fMask 0 and a zeroed style, so a check that a style bit is clear proves something only
    // if the band exists.
    REBARBANDINFO Band(UINT nBandId)
    {
        REBARBANDINFO rbbi = {};
        rbbi.cbSize = sizeof(rbbi);
        rbbi.fMask = RBBIM_STYLE | RBBIM_CHILDSIZE | RBBIM_IDEALSIZE | RBBIM_SIZE | RBBIM_ID | RBBIM_CHILD;
        int n = m_pFrame->m_wndReBar.GetReBarCtrl().IDToIndex(nBandId);
        if (n < 0 || !m_pFrame->m_wndReBar.GetReBarCtrl().GetBandInfo((UINT)n, &rbbi))
            rbbi.fMask = 0;
        return rbbi;
    }
    CToolBarCtrl& ToolBar() { return m_pFrame->m_wndToolBar.GetToolBarCtrl(); }

    CMainFrame* m_pFrame = nullptr;
    int m_nOldTabPos = 0;
    BOOL m_bOldLock = FALSE;
    CString m_strOldSkinPath;
};

TEST_F(FrameBarsTest, RebuildSetsButtonsTextsSizesAndTheBandAndKeepsTheLock)
{
    // The closing -1 is not a button, so six remain: New, separator, Back, Forward, Favorites,
    // Stop.
    WriteOrder({0, 1, 2, 3, 9, 4, -1});
    m_pFrame->m_bTextLabel = TEXT_LABEL_SELECTIVE;
    m_pFrame->RebuildToolbar(FALSE);
    m_pFrame->LoadBandLayout();
    m_pFrame->m_bLockToolbar = TRUE;
    m_pFrame->ApplyToolbarLock();
    // Rebuilt once more after locking: the gripper bits checked below must survive a rebuild, not
    // just the lock itself.
    m_pFrame->RebuildToolbar(FALSE);

    ASSERT_EQ(ToolBar().GetButtonCount(), 6);
    const UINT kIds[] = {32980, 0, 32787, 32788, 32793, 32778};
    const char* const kTexts[] = {"", "", "Back", "Forward", "Favorites", ""};
    for (int i = 0; i < 6; i++) {
        TBBUTTON b = {};
        ToolBar().GetButton(i, &b);
        EXPECT_EQ((UINT)b.idCommand, kIds[i]) << i;
        EXPECT_EQ(std::string((LPCTSTR)m_pFrame->m_wndToolBar.GetButtonText(i)), kTexts[i]) << i;
    }
    // The list style puts the text beside the image rather than under it.
    EXPECT_TRUE(m_pFrame->m_wndToolBar.GetStyle() & TBSTYLE_LIST);

    REBARBANDINFO rbbi = Band(BAND_TOOLBAR);
    ASSERT_NE(rbbi.fMask, 0u);
    CRect rcFirst, rcLast;
    ToolBar().GetItemRect(0, &rcFirst);
    ToolBar().GetItemRect(5, &rcLast);
    EXPECT_EQ(rbbi.cxIdeal, (UINT)rcLast.right);
    // The band can be narrowed to its first button and 2 more: a button 24 wide gives a minimum of
    // 26.
    EXPECT_EQ(rbbi.cxMinChild, (UINT)rcFirst.Width() + 2);
    // The button height, but at least 18: a height of 22 stays 22, one of 16 would become 18.
    EXPECT_EQ(rbbi.cyMinChild, (UINT)std::max(18, (int)rcFirst.Height()));
    EXPECT_TRUE(rbbi.fStyle & RBBS_NOGRIPPER);
    EXPECT_FALSE(rbbi.fStyle & RBBS_GRIPPERALWAYS);

    // Text under every button: taller buttons and every text.
    m_pFrame->m_bTextLabel = TEXT_LABEL_ALL;
    m_pFrame->RebuildToolbar(FALSE);
    EXPECT_FALSE(m_pFrame->m_wndToolBar.GetStyle() & TBSTYLE_LIST);
    EXPECT_EQ(std::string((LPCTSTR)m_pFrame->m_wndToolBar.GetButtonText(0)), "New");
    EXPECT_EQ(std::string((LPCTSTR)m_pFrame->m_wndToolBar.GetButtonText(5)), "Stop");
    ToolBar().GetItemRect(0, &rcFirst);
    EXPECT_GE(rcFirst.Height(), 36);

    // No labels: small icons give smaller buttons (the control keeps them
    // around their images), and a setting change keeps the rebuild's size.
    m_pFrame->m_bTextLabel = TEXT_LABEL_NONE;
    m_pFrame->RebuildToolbar(TRUE);
    ToolBar().GetItemRect(0, &rcFirst);
    // Kept for comparison, since the control itself decides the exact heights and only their order
    // can be relied on.
    int cyLarge = rcFirst.Height();
    m_pFrame->m_bSmallToolbar = TRUE;
    m_pFrame->RebuildToolbar(TRUE);
    EXPECT_EQ(std::string((LPCTSTR)m_pFrame->m_wndToolBar.GetButtonText(2)), "");
    ToolBar().GetItemRect(0, &rcFirst);
    int cySmall = rcFirst.Height();
    EXPECT_LT(cySmall, cyLarge);
    m_pFrame->SendMessage(WM_SETTINGCHANGE, 0, 0);
    ToolBar().GetItemRect(0, &rcFirst);
    EXPECT_EQ(rcFirst.Height(), cySmall);
    EXPECT_TRUE(Band(BAND_TOOLBAR).fStyle & RBBS_NOGRIPPER);

    // An empty list: no button, the band 2 wide.
    WriteOrder({-1});
    // Only B0 was overwritten; B1 to B6 still hold the first order. The count of 0 shows that
    // reading stops at the first -1.
    m_pFrame->RebuildToolbar(FALSE);
    EXPECT_EQ(ToolBar().GetButtonCount(), 0);
    EXPECT_EQ(Band(BAND_TOOLBAR).cxIdeal, 2u);
}

// The popup menu a right click tracks, read from inside its menu loop and closed.
HMENU g_hTrackedMenu = nullptr;
// Called from the menu's own message loop, which dispatches timers while the popup is open. Until
// the popup is visible it just returns and is tried again 50 ms later. Ending the menu lets the
// blocked SendMessage in MenuOfRightClick return.
void CALLBACK ReadOpenMenu(HWND, UINT, UINT_PTR nTimer, DWORD)
{
    HWND hPopup = ::FindWindowA("#32768", nullptr);
    if (!hPopup || !::IsWindowVisible(hPopup))
        return;
    g_hTrackedMenu = (HMENU)::SendMessageA(hPopup, MN_GETHMENU, 0, 0);
    ::KillTimer(nullptr, nTimer);
    ::EndMenu();
}

// Sends the frame the notification a right click on the toolbar or rebar would cause, and returns
// the menu that opened, or null if none did. Only the handle is returned; the menu itself remains
// the frame's.
HMENU MenuOfRightClick(CMainFrame* pFrame, UINT nFrom)
{
    g_hTrackedMenu = nullptr;
    // Must be set before the message is sent, as the send does not return while a menu is open.
    // Without a window the timer gets an id of its own, which is needed to stop it.
    UINT_PTR nTimer = ::SetTimer(nullptr, 0, 50, ReadOpenMenu);
    // Away from every bar: the desktop's corner.
    NMHDR nm = {};
    nm.hwndFrom = nFrom == AFX_IDW_REBAR ? pFrame->m_wndReBar.m_hWnd : pFrame->m_wndToolBar.m_hWnd;
    nm.idFrom = nFrom;
    nm.code = NM_RCLICK;
    DWORD dwStart = ::GetTickCount();
    pFrame->SendMessage(WM_NOTIFY, nFrom, (LPARAM)&nm);
    // A menu that never opened leaves the timer: it must not reach the next test.
    ::KillTimer(nullptr, nTimer);
    EXPECT_LT(::GetTickCount() - dwStart, 5000u);
    return g_hTrackedMenu;
}

TEST_F(FrameBarsTest, RightClicksShowTheToolbarsMenuAndTheTrayMenu)
{
    HMENU hMain = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_NE(hMain, nullptr);
    // Held by pointer so that the swap can be undone by hand before hMain is destroyed at the end.
    auto swap = std::make_unique<MainMenuSwap>(m_pFrame, hMain);
    if (!m_pFrame->m_menuTray.m_hMenu)
        m_pFrame->m_menuTray.LoadMenu(IDR_MENU_TRAY);
    // A popup menu needs its owner in the foreground to behave normally, for instance to close
    // when it should.
    ASSERT_TRUE(HtmlViewTestHost::BringToFront());
    ::SetCursorPos(0, 0);

    HMENU hToolbars = ::GetSubMenu(::GetSubMenu(hMain, 2), 0);
    EXPECT_EQ(MenuOfRightClick(m_pFrame, AFX_IDW_TOOLBAR), hToolbars);
    // The handle shows that the right menu came up, the item id that these positions in the
    // resource still lead to the toolbars' menu.
    EXPECT_EQ(::GetMenuItemID(hToolbars, 3), (UINT)ID_VIEW_TOOLBAR);
    EXPECT_EQ(MenuOfRightClick(m_pFrame, AFX_IDW_REBAR), ::GetSubMenu(m_pFrame->m_menuTray.m_hMenu, 0));

    // Over the tab bar neither menu shows.
    CRect rcTabs;
    m_pFrame->m_wndTabBar.GetWindowRect(&rcTabs);
    // Runs only if the tab bar is really the window under that point; hidden or covered, it would
    // make the checks meaningless.
    if (m_pFrame->m_wndTabBar.IsWindowVisible() && ::WindowFromPoint(rcTabs.CenterPoint()) == m_pFrame->m_wndTabBar.m_hWnd) {
        ::SetCursorPos(rcTabs.CenterPoint().x, rcTabs.CenterPoint().y);
        EXPECT_EQ(MenuOfRightClick(m_pFrame, AFX_IDW_TOOLBAR), nullptr);
        EXPECT_EQ(MenuOfRightClick(m_pFrame, AFX_IDW_REBAR), nullptr);
    }
    swap.reset();
    ::DestroyMenu(hMain);
}

// The last three bands have no title even with titles on, and with titles off no band in the table
// has one.
TEST_F(FrameBarsTest, BandTitlesNameFiveBarsWhileTitlesAreOn)
{
    BOOL bOld = m_pFrame->m_bShowToolbarLabel;
    struct Case {
        UINT nBandId;
        const char* title;
    } cases[] = {
        {BAND_ADDRESS_BAR, "Address"}, {BAND_SEARCH_BAR, "Search"}, {BAND_FAVORITES_BAR, "Favorites"},
        {BAND_LINKS_BAR, "Links"},     {BAND_TOOLS_BAR, "Tools"},   {BAND_TOOLBAR, ""},
        {BAND_TAB_BAR, ""},            {BAND_MENU_BAR, ""},
    };
    for (const Case& c : cases) {
        m_pFrame->m_bShowToolbarLabel = TRUE;
        EXPECT_EQ(std::string((LPCTSTR)m_pFrame->GetBandTitle(c.nBandId)), c.title) << c.nBandId;
        m_pFrame->m_bShowToolbarLabel = FALSE;
        EXPECT_EQ(std::string((LPCTSTR)m_pFrame->GetBandTitle(c.nBandId)), "") << c.nBandId;
    }
    m_pFrame->m_bShowToolbarLabel = bOld;
    // Only the bars of the table have bands; the status bar's id is known, others are not.
    EXPECT_EQ(m_pFrame->GetBandBar(BAND_TOOLBAR), &m_pFrame->m_wndToolBar);
    EXPECT_EQ(m_pFrame->GetBandBar(BAND_TAB_BAR), &m_pFrame->m_wndTabBar);
    EXPECT_EQ(m_pFrame->GetBandBar(12345), nullptr);
}

TEST_F(FrameBarsTest, CheckOfASkinnedToolbarButtonIsItsPressedState)
{
    WriteOrder({2, 3, -1});
    m_pFrame->RebuildToolbar(FALSE);
    // Records the check instead of passing it to a control, so the pressed state seen below can
    // only come from SetCmdUICheck itself. A value of -1 means that SetCheck was not called.
    struct CRecordingCmdUI : CCmdUI {
        int nCheck = -1;
        void SetCheck(int n) override { nCheck = n; }
    } ui;
    ui.m_nID = 32787;
    ui.m_pOther = &m_pFrame->m_wndToolBar;
    m_pFrame->m_strSkinName = "default";
    m_pFrame->SetCmdUICheck(&ui, 1);
    // With a skin the check is replaced: the plain check is cleared while the button is pressed.
    EXPECT_EQ(ui.nCheck, 0);
    EXPECT_TRUE(ToolBar().IsButtonPressed(32787));
    EXPECT_FALSE(ToolBar().IsButtonPressed(32788));
    m_pFrame->SetCmdUICheck(&ui, 0);
    EXPECT_FALSE(ToolBar().IsButtonPressed(32787));
    // Without a skin, and in a menu, the plain check.
    m_pFrame->m_strSkinName.Empty();
    m_pFrame->SetCmdUICheck(&ui, 1);
    EXPECT_EQ(ui.nCheck, 1);
    EXPECT_FALSE(ToolBar().IsButtonPressed(32787));
    m_pFrame->m_strSkinName = "default";
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    // A command that comes from a menu gets the plain check even though the skin is set again. The
    // recorded value is reset first, as it is still 1 from the step before.
    ui.m_pMenu = &menu;
    ui.nCheck = -1;
    m_pFrame->SetCmdUICheck(&ui, 1);
    EXPECT_EQ(ui.nCheck, 1);
}

TEST_F(FrameBarsTest, ShowHideCommandsFollowTheBandsAndLayoutRoundTrips)
{
    WriteOrder({0, 4, 5, -1});
    m_pFrame->RebuildToolbar(FALSE);
    m_pFrame->LoadBandLayout();
    CReBarCtrl& rebar = m_pFrame->m_wndReBar.GetReBarCtrl();
    ASSERT_GE(rebar.IDToIndex(BAND_TOOLBAR), 0);
    // A bar that does not exist has no band.
    EXPECT_EQ(rebar.IDToIndex(BAND_SYSTEM_BAR), -1);

    // Asks the frame to update a command and gives 1 or 0 for its check, -1 if no check was set
    // and -2 if it was disabled. DoUpdate gets FALSE, so a command without a handler is not
    // disabled by MFC, and -2 always comes from a handler.
    auto Checked = [this](UINT nId) {
        struct CTestCmdUI : CCmdUI {
            int nCheck = -1;
            BOOL bEnabled = TRUE;
            void SetCheck(int n) override { nCheck = n; }
            void Enable(BOOL b) override { bEnabled = b; }
        } ui;
        ui.m_nID = nId;
        ui.DoUpdate(m_pFrame, FALSE);
        return ui.bEnabled ? ui.nCheck : -2;
    };
    EXPECT_EQ(Checked(ID_VIEW_TOOLBAR), 1);
    m_pFrame->SendMessage(WM_COMMAND, ID_VIEW_TOOLBAR);
    EXPECT_TRUE(Band(BAND_TOOLBAR).fStyle & RBBS_HIDDEN);
    EXPECT_FALSE(m_pFrame->m_wndToolBar.IsWindowVisible());
    EXPECT_EQ(Checked(ID_VIEW_TOOLBAR), 0);
    // The layout does not bring it back: its bar is hidden too.
    m_pFrame->RecalcLayout();
    EXPECT_TRUE(Band(BAND_TOOLBAR).fStyle & RBBS_HIDDEN);

    // Saved hidden, read back hidden.
    m_pFrame->SaveBandLayout();
    int nToolBarAt = -1;
    // The place of the toolbar in the saved layout depends on the band order, so it is searched
    // for. The first missing key reads as -999 and ends the loop.
    for (int i = 0; ReadInt("BandBar", "band" + std::to_string(i)) > 0; i++) {
        if (ReadInt("BandBar", "band" + std::to_string(i)) == (int)BAND_TOOLBAR)
            nToolBarAt = i;
    }
    ASSERT_GE(nToolBarAt, 0);
    EXPECT_TRUE(ReadInt("BandBar", "style" + std::to_string(nToolBarAt)) & RBBS_HIDDEN);
    // Shown again before loading, so that the hidden state found afterwards must come from the
    // saved layout.
    m_pFrame->SendMessage(WM_COMMAND, ID_VIEW_TOOLBAR);
    EXPECT_FALSE(Band(BAND_TOOLBAR).fStyle & RBBS_HIDDEN);
    EXPECT_TRUE(m_pFrame->m_wndToolBar.IsWindowVisible());
    m_pFrame->LoadBandLayout();
    EXPECT_TRUE(Band(BAND_TOOLBAR).fStyle & RBBS_HIDDEN);
    EXPECT_FALSE(m_pFrame->m_wndToolBar.IsWindowVisible());
    // Makes the toolbar visible again, for the steps below and for later tests on the same frame.
    m_pFrame->SendMessage(WM_COMMAND, ID_VIEW_TOOLBAR);

    // Bars not built yet: their items are disabled.
    EXPECT_EQ(Checked(ID_VIEW_SYSTEM_BAR), -2);
    // Lock flips both gripper bits of every band and back.
    DWORD dwBefore = Band(BAND_TOOLBAR).fStyle;
    // Starts unlocked so that the first command locks. The second result is compared with the
    // computed unlocked style, not with dwBefore, which may have been read while the bands were
    // locked.
    m_pFrame->m_bLockToolbar = FALSE;
    m_pFrame->SendMessage(WM_COMMAND, ID_VIEW_LOCK_TOOLBARS);
    EXPECT_EQ(Checked(ID_VIEW_LOCK_TOOLBARS), 1);
    EXPECT_EQ(Band(BAND_TOOLBAR).fStyle, LockedBandStyle(dwBefore, TRUE));
    m_pFrame->SendMessage(WM_COMMAND, ID_VIEW_LOCK_TOOLBARS);
    EXPECT_EQ(Band(BAND_TOOLBAR).fStyle, LockedBandStyle(dwBefore, FALSE));
}

TEST_F(FrameBarsTest, TabBarCommandHidesTheBandBelowThePages)
{
    if (m_pFrame->m_nTabPos != 0)
        GTEST_SKIP() << "the test frame keeps its tabs at the top";
    CReBarCtrl& below = m_pFrame->m_wndTabReBar.GetReBarCtrl();
    ASSERT_GT(below.GetBandCount(), 0u);
    m_pFrame->SendMessage(WM_COMMAND, ID_VIEW_TAB_BAR);
    EXPECT_FALSE(m_pFrame->m_wndTabBar.IsWindowVisible());
    m_pFrame->SaveTabBandVisibility();
    EXPECT_EQ(ReadInt("Bands", "bandb0"), 0);
    // The command toggles, so this also gives the shared frame its tab bar back.
    m_pFrame->SendMessage(WM_COMMAND, ID_VIEW_TAB_BAR);
    EXPECT_TRUE(m_pFrame->m_wndTabBar.IsWindowVisible());
    m_pFrame->SaveTabBandVisibility();
    EXPECT_EQ(ReadInt("Bands", "bandb0"), 1);
}

// ---- the customize dialog -------------------------------------------------------------------

std::vector<int> ListData(CListCtrl& list)
{
    // Each row carries its table entry as item data. In the current list the last row carries -1,
    // so positions can be compared with the written order directly.
    std::vector<int> data;
    for (int i = 0; i < list.GetItemCount(); i++)
        data.push_back((int)list.GetItemData(i));
    return data;
}

void Select(CListCtrl& list, int nRow)
{
    // Row -1 means all rows: the old selection is cleared first so that exactly one row is
    // selected. For the same reason nRow must be a real row, as -1 would address the whole list.
    list.SetItemState(-1, 0, LVIS_SELECTED);
    list.SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// Sent, not posted: the dialog has finished the edit when this returns, and the next step can rely
// on the new rows.
void Click(CDialog& dlg, int nId)
{
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), (LPARAM)::GetDlgItem(dlg.m_hWnd, nId));
}

TEST_F(FrameBarsTest, CustomizeDialogEditsTheOrderAndOkWritesIt)
{
    WriteOrder({0, 1, 2, 41, 50, -1});
    std::vector<int> seenCurrent, seenAfter;
    CCustomizeDlg dlg(m_pFrame);
    CModalScript script;
    // DoModal does not return until the dialog closes, so the steps are queued beforehand and run
    // once the dialog is visible.
    script.Then([&] { return dlg.m_hWnd && ::IsWindowVisible(dlg.m_hWnd); }, [&] {
        seenCurrent = ListData(dlg.m_listCurrent);
        // Stop (entry 4) before Back; then Back up above the separator; remove New.
        int nStop = -1;
        std::vector<int> available = ListData(dlg.m_listAvailable);
        for (size_t i = 0; i < available.size(); i++)
            if (available[i] == 4)
                nStop = (int)i;
        Select(dlg.m_listAvailable, nStop);
        Select(dlg.m_listCurrent, 2);
        // From 0, 1, 2, 41, 1, -1 with row 2 selected, Stop goes in before it: 0, 1, 4, 2, 41, 1,
        // -1. Moving row 3 up gives 0, 1, 2, 4, 41, 1, -1, and removing row 0 leaves 1, 2, 4, 41,
        // 1, -1.
        Click(dlg, IDC_CUSTOMIZE_ADD);
        Select(dlg.m_listCurrent, 3);
        Click(dlg, IDC_CUSTOMIZE_UP);
        Select(dlg.m_listCurrent, 0);
        Click(dlg, IDC_CUSTOMIZE_REMOVE);
        seenAfter = ListData(dlg.m_listCurrent);
        // Posted, so that this step ends before the dialog starts to close.
        dlg.PostMessage(WM_COMMAND, IDOK);
    });
    script.Start();
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // All 44 entries count: Fill Form (41) stays, 50 is a separator.
    EXPECT_EQ(seenCurrent, (std::vector<int>{0, 1, 2, 41, 1, -1}));
    EXPECT_EQ(seenAfter, (std::vector<int>{1, 2, 4, 41, 1, -1}));
    std::vector<int> written;
    // Reads two keys more than the order has, to see that nothing is written after the -1.
    for (int i = 0; i < 8; i++)
        written.push_back(ReadInt("ToolBar", "B" + std::to_string(i), -999));
    EXPECT_EQ(written, (std::vector<int>{1, 2, 4, 41, 1, -1, -999, -999}));

    // Cancel writes nothing.
    CCustomizeDlg cancel(m_pFrame);
    CModalScript cancelScript;
    cancelScript.Then([&] { return cancel.m_hWnd && ::IsWindowVisible(cancel.m_hWnd); }, [&] {
        Select(cancel.m_listCurrent, 0);
        Click(cancel, IDC_CUSTOMIZE_REMOVE);
        cancel.PostMessage(WM_COMMAND, IDCANCEL);
    });
    cancelScript.Start();
    EXPECT_EQ(cancel.DoModal(), IDCANCEL);
    // Had the removal been saved, B0 would now be 2, the entry that followed in the order.
    EXPECT_EQ(ReadInt("ToolBar", "B0"), 1);
}

} // namespace
