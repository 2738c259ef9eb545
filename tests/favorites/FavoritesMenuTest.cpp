// The Favorites menu and the two bars built from a temporary Favorites
// folder on the test host's frame: the shell's order from the registry, the
// files and folders listed (hidden, system, upper-case extensions), the
// items' records, the folder menus filled once when they first open, the
// links bar, the tooltips across a rebuild, and the ids of the folder heads.
#include "app/HtmlViewTestHost.h"

#include "app/AppMessages.h"
#include "app/HostFrameTest.h"
#include "base/IniProfile.h"
#include "chrome/MenuBar.h"
#include "chrome/OwnerDrawMenu.h"
#include "favorites/FavoritesPanel.h"
#include "favorites/MenuOrderRegistry.h"
#include "favorites/core/MenuOrderBytes.h"
#include "pages/StubCalls.h"
#include "res/resource.h"
#include "support/CStringText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using MenuOrderBytes::Entry;
using MenuOrderBytes::Value;

const char kScratchKey[] = "Software\\KorvaloTest\\FavoritesMenu\\";

bool WriteOrder(const std::string& relative, const std::vector<BYTE>& value)
{
    std::string key = std::string(kScratchKey) + relative;
    HKEY hKey = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr) !=
        ERROR_SUCCESS)
        return false;
    bool ok = ::RegSetValueExA(hKey, "Order", 0, REG_BINARY, value.data(), (DWORD)value.size()) == ERROR_SUCCESS;
    ::RegCloseKey(hKey);
    return ok;
}

void DeleteTree(const std::string& path)
{
    WIN32_FIND_DATAA data;
    HANDLE h = ::FindFirstFileA((path + "\\*").c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = data.cFileName;
            if (name == "." || name == "..")
                continue;
            std::string child = path + "\\" + name;
            ::SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                DeleteTree(child);
            else
                ::DeleteFileA(child.c_str());
        } while (::FindNextFileA(h, &data));
        ::FindClose(h);
    }
    ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::RemoveDirectoryA(path.c_str());
}

std::vector<std::string> FilesIn(const std::string& path)
{
    std::vector<std::string> files;
    WIN32_FIND_DATAA data;
    HANDLE h = ::FindFirstFileA((path + "\\*").c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            files.push_back(data.cFileName);
        } while (::FindNextFileA(h, &data));
        ::FindClose(h);
    }
    std::sort(files.begin(), files.end());
    return files;
}

COwnerDrawItem* ItemData(HMENU hMenu, int nPos, UINT* pType = nullptr)
{
    MENUITEMINFOA mii = {};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_FTYPE | MIIM_DATA;
    if (!::GetMenuItemInfoA(hMenu, (UINT)nPos, TRUE, &mii))
        return nullptr;
    if (pType)
        *pType = mii.fType;
    return (mii.fType & MFT_OWNERDRAW) ? reinterpret_cast<COwnerDrawItem*>(mii.dwItemData) : nullptr;
}

// The items from position nFirst, as "text" with a "/" after a folder and
// "-" for a separator.
std::vector<std::string> Items(HMENU hMenu, int nFirst = 0)
{
    std::vector<std::string> out;
    int n = ::GetMenuItemCount(hMenu);
    for (int i = nFirst; i < n; i++) {
        UINT nType = 0;
        ItemData(hMenu, i, &nType);
        if (nType & MFT_SEPARATOR)
            out.push_back("-");
        else
            out.push_back(std::string(GetMenuItemText(hMenu, i).GetString()) + (::GetSubMenu(hMenu, i) ? "/" : ""));
    }
    return out;
}

int FindItem(HMENU hMenu, const std::string& text)
{
    int n = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < n; i++) {
        if (std::string(GetMenuItemText(hMenu, i).GetString()) == text)
            return i;
    }
    return -1;
}

std::vector<std::string> ButtonTexts(CToolBar& bar)
{
    std::vector<std::string> out;
    int n = (int)bar.SendMessage(TB_BUTTONCOUNT);
    for (int i = 0; i < n; i++) {
        // By index: the folder buttons share one command.
        char sz[260] = "";
        TBBUTTONINFOA tbi = {};
        tbi.cbSize = sizeof(tbi);
        tbi.dwMask = TBIF_BYINDEX | TBIF_TEXT;
        tbi.pszText = sz;
        tbi.cchText = sizeof(sz);
        bar.SendMessage(TB_GETBUTTONINFOA, (WPARAM)i, (LPARAM)&tbi);
        out.push_back(sz);
    }
    return out;
}

std::string TipOf(CToolBar& bar, UINT nCommand)
{
    HWND hTips = (HWND)bar.SendMessage(TB_GETTOOLTIPS);
    char sz[2100] = "";
    TOOLINFOA ti = {};
    ti.cbSize = sizeof(ti);
    ti.hwnd = bar.m_hWnd;
    ti.uId = nCommand;
    ti.lpszText = sz;
    ::SendMessageA(hTips, TTM_GETTEXTA, sizeof(sz), (LPARAM)&ti);
    return sz;
}

class FavoritesMenuTest : public HostFrameTest {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        if (!m_pMain->m_wndMenuBar.m_hWnd) {
            ASSERT_TRUE(m_pMain->CreateMenuBar());
        }
        if (!m_pMain->m_wndLinksBar.m_hWnd) {
            ASSERT_TRUE(m_pMain->CreateLinksBar());
            ASSERT_TRUE(m_pMain->CreateFavBar());
        }
        ASSERT_TRUE(MakeTempFolder("kvfav", m_fav));
        Url("Zeta.url", "http://127.0.0.1/zeta");
        Url("alpha.url", "http://127.0.0.1/alpha");
        Url("Upper.URL", "http://127.0.0.1/upper");
        Url("Caps.LNK", "");
        Url("Shell.lnk", "");
        Url("sys.url", "http://127.0.0.1/sys");
        ::SetFileAttributesA((m_fav + "\\sys.url").c_str(), FILE_ATTRIBUTE_SYSTEM);
        Url("hid.url", "http://127.0.0.1/hid");
        ::SetFileAttributesA((m_fav + "\\hid.url").c_str(), FILE_ATTRIBUTE_HIDDEN);
        Url("notes.txt", "");
        for (const char* pszFolder : {"News", "Hidden", "System", "Links", "Links\\Sub"})
            ASSERT_TRUE(::CreateDirectoryA((m_fav + "\\" + pszFolder).c_str(), nullptr));
        ::SetFileAttributesA((m_fav + "\\Hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
        ::SetFileAttributesA((m_fav + "\\System").c_str(), FILE_ATTRIBUTE_SYSTEM);
        Url("News\\b.url", "http://127.0.0.1/b");
        Url("News\\a.url", "http://127.0.0.1/a");
        Url("Links\\home.url", "http://127.0.0.1/home");
        Url("Links\\Sub\\deep.url", "http://127.0.0.1/deep");

        ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\KorvaloTest\\FavoritesMenu");
        m_pszOldBaseKey = CMenuOrder::s_pszBaseKey;
        CMenuOrder::s_pszBaseKey = kScratchKey;
        // Zeta before News; the rest by name.
        ASSERT_TRUE(WriteOrder("", Value({Entry("News", "", 1, MENUORDER_TYPE_FOLDER, MENUORDER_ATTR_FOLDER),
                                          Entry("Zeta.url", "", 0, MENUORDER_TYPE_FILE, MENUORDER_ATTR_FILE)})));
        ASSERT_TRUE(WriteOrder("News", Value({Entry("b.url", "", 0, MENUORDER_TYPE_FILE, MENUORDER_ATTR_FILE)})));

        m_pMain->m_bUseDefaultFavPath = FALSE;
        m_pMain->m_strFavPath = m_fav.c_str();
        m_pMain->m_bUseDefaultLinkPath = TRUE;
        m_pMain->m_bShowHiddenFav = FALSE;
        m_pMain->m_bDisplayOpenAll = TRUE;
        m_pMain->m_bDisplayAddFav = TRUE;
        m_pMain->m_bFavShowUrl = TRUE;
        m_pMain->m_nMenuSize = 50;
        g_bSingleMenu = FALSE;
        g_bCompactFavBar = FALSE;
        g_stubCalls.clear();
    }
    void TearDown() override
    {
        m_pMain->ResetHooks();
        CMenuOrder::s_pszBaseKey = m_pszOldBaseKey;
        ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\KorvaloTest\\FavoritesMenu");
        DeleteTree(m_fav);
    }

    void Url(const std::string& name, const std::string& url)
    {
        std::string text = url.empty() ? "" : "[InternetShortcut]\r\nURL=" + url + "\r\n";
        HANDLE h = ::CreateFileA((m_fav + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
        DWORD dw = 0;
        ::WriteFile(h, text.data(), (DWORD)text.size(), &dw, nullptr);
        ::CloseHandle(h);
    }
    void Rebuild(WPARAM wValue = 2) { m_pMain->SendMessage(WM_FAVORITES_CHANGED, wValue); }
    HMENU Favorites() { return ::GetSubMenu(m_pMain->GetMainMenu()->m_hMenu, 3); }
    HMENU Popup(HMENU hMenu, const std::string& text)
    {
        int n = FindItem(hMenu, text);
        return n >= 0 ? ::GetSubMenu(hMenu, n) : nullptr;
    }
    void Open(HMENU hPopup) { m_pMain->SendMessage(WM_INITMENUPOPUP, (WPARAM)hPopup, 0); }

    std::string m_fav;
    const char* m_pszOldBaseKey = nullptr;
};

TEST_F(FavoritesMenuTest, TheMenuFollowsTheStoredOrderAndListsWhatTheRulesAllow)
{
    Rebuild();
    HMENU hFav = Favorites();
    // The fixed head stays; then the folder's own head and its contents:
    // Zeta and News by the order value, the other folders case-sensitively,
    // the other links without case. Hidden items, system files, X.LNK and
    // other files are left out; a system folder is listed.
    EXPECT_EQ((std::vector<std::string>{"Add URL Here...", "Open All URL", "-", "Zeta", "News/", "Links/", "System/",
                                        "alpha", "Shell", "Upper"}),
              Items(hFav, 4));
    EXPECT_EQ(4, FindItem(hFav, "Add URL Here..."));

    m_pMain->m_bShowHiddenFav = TRUE;
    Rebuild();
    EXPECT_EQ((std::vector<std::string>{"Add URL Here...", "Open All URL", "-", "Zeta", "News/", "Hidden/", "Links/",
                                        "System/", "alpha", "hid", "Shell", "Upper"}),
              Items(Favorites(), 4));
}

TEST_F(FavoritesMenuTest, ItemsCarryTheirRecordsAndFoldersWaitForTheirFirstOpening)
{
    Rebuild();
    HMENU hFav = Favorites();
    COwnerDrawItem* pZeta = ItemData(hFav, FindItem(hFav, "Zeta"));
    ASSERT_NE(pZeta, nullptr);
    EXPECT_EQ(1, pZeta->m_nKind);
    EXPECT_EQ(1, pZeta->m_nImage);
    EXPECT_EQ(&m_pMain->m_wndMenuBar.m_imgFavIcons, pZeta->m_pImageList);
    ASSERT_NE(pZeta->m_pszText2, nullptr);
    EXPECT_EQ(m_fav + "\\Zeta.url", pZeta->m_pszText2);
    UINT nZeta = ::GetMenuItemID(hFav, FindItem(hFav, "Zeta"));
    EXPECT_GE(nZeta, (UINT)ID_FAV_ITEM_FIRST);
    EXPECT_LE(nZeta, (UINT)ID_FAV_ITEM_LAST);

    COwnerDrawItem* pNews = ItemData(hFav, FindItem(hFav, "News"));
    ASSERT_NE(pNews, nullptr);
    EXPECT_EQ(0, pNews->m_nImage);

    // Until it opens, News holds one disabled placeholder naming its folder.
    HMENU hNews = Popup(hFav, "News");
    ASSERT_NE(hNews, nullptr);
    ASSERT_EQ(1, ::GetMenuItemCount(hNews));
    COwnerDrawItem* pPlaceholder = ItemData(hNews, 0);
    ASSERT_NE(pPlaceholder, nullptr);
    EXPECT_EQ(0, pPlaceholder->m_nKind);
    EXPECT_EQ(m_fav + "\\News\\", pPlaceholder->m_pszText);
    EXPECT_EQ(0u, ::GetMenuItemID(hNews, 0));
    EXPECT_TRUE(::GetMenuState(hNews, 0, MF_BYPOSITION) & MF_GRAYED);

    int nBefore = m_pMain->m_nFavMenuItems;
    Open(hNews);
    EXPECT_EQ((std::vector<std::string>{"Add URL Here...", "Open All URL", "-", "b", "a"}), Items(hNews));
    // Its links take the indices after all given so far.
    EXPECT_EQ(nBefore + 2, m_pMain->m_nFavMenuItems);
    UINT nB = ::GetMenuItemID(hNews, 3);
    UINT nA = ::GetMenuItemID(hNews, 4);
    EXPECT_GE((int)std::min(nA, nB), ID_FAV_ITEM_FIRST + nBefore);
    EXPECT_LE((int)std::max(nA, nB), ID_FAV_ITEM_FIRST + nBefore + 1);

    // A second opening fills nothing more.
    Open(hNews);
    EXPECT_EQ(5, ::GetMenuItemCount(hNews));
    EXPECT_EQ(nBefore + 2, m_pMain->m_nFavMenuItems);

    // A folder without links offers Add URL Here and a separator only; with
    // both heads off it is empty.
    HMENU hSystem = Popup(hFav, "System");
    Open(hSystem);
    EXPECT_EQ((std::vector<std::string>{"Add URL Here...", "-"}), Items(hSystem));
    m_pMain->m_bDisplayOpenAll = m_pMain->m_bDisplayAddFav = FALSE;
    Rebuild();
    hSystem = Popup(Favorites(), "System");
    Open(hSystem);
    EXPECT_TRUE(Items(hSystem).empty());
    EXPECT_EQ((std::vector<std::string>{"Zeta", "News/", "Links/", "System/", "alpha", "Shell", "Upper"}),
              Items(Favorites(), 4));
}

TEST_F(FavoritesMenuTest, TheHeadsOpenTheirOwnFolders)
{
    Rebuild();
    HMENU hFav = Favorites();
    // The links folder and its sub-folder were filled with the menu: the
    // Favorites folder's head comes last in the list of folders.
    int nFolders = (int)m_pMain->m_listFavFolders.GetCount();
    ASSERT_EQ(3, nFolders);
    EXPECT_EQ((UINT)(ID_FAV_ADD_HERE_FIRST + 2), ::GetMenuItemID(hFav, 4));
    EXPECT_EQ((UINT)(ID_FAV_OPEN_ALL_FIRST + 2), ::GetMenuItemID(hFav, 5));
    // Open All URL opens the folder's links (taken outside here, so no page
    // is made): the first at once, the rest through the queue; hidden and
    // system files, folders and links that do not resolve are passed over.
    std::vector<std::string> opened;
    m_pMain->m_tryOpenOutside = [&](const CString& url) {
        opened.push_back(Text(url));
        return TRUE;
    };
    m_pMain->SendMessage(WM_COMMAND, ID_FAV_OPEN_ALL_FIRST + 2);
    EXPECT_EQ(1u, opened.size());
    ASSERT_TRUE(HtmlViewTestHost::PumpUntil([&] { return m_pMain->m_nOpenQueueTimer == 0; }));
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ((std::vector<std::string>{"http://127.0.0.1/alpha", "http://127.0.0.1/upper", "http://127.0.0.1/zeta"}),
              opened);
    opened.clear();
    // Add URL Here adds the active page; with none it asks nothing and writes nothing.
    ASSERT_EQ(m_pMain->GetActiveChildFrame(), nullptr);
    m_pMain->m_nFavoritesChanged = 0;
    std::vector<std::string> before = FilesIn(m_fav);
    m_pMain->SendMessage(WM_COMMAND, ID_FAV_ADD_HERE_FIRST + 2);
    EXPECT_EQ(FilesIn(m_fav), before);
    EXPECT_EQ(m_pMain->m_nFavoritesChanged, 0);

    HMENU hLinks = Popup(hFav, "Links");
    ASSERT_NE(hLinks, nullptr);
    EXPECT_EQ((std::vector<std::string>{"Add URL Here...", "Open All URL", "-", "Sub/", "home"}), Items(hLinks));
    UINT nLinksOpenAll = ::GetMenuItemID(hLinks, 1);
    // Its folder is listed without the backslash.
    m_pMain->SendMessage(WM_COMMAND, nLinksOpenAll);
    EXPECT_EQ((std::vector<std::string>{"http://127.0.0.1/home"}), opened);
    m_pMain->ResetHooks();
    HMENU hSub = Popup(hLinks, "Sub");
    EXPECT_EQ((std::vector<std::string>{"Add URL Here...", "Open All URL", "-", "deep"}), Items(hSub));

}

TEST_F(FavoritesMenuTest, BarsShowTheTopLevelAndTheLinksFolderWithTheirUrlsAsTips)
{
    Rebuild();
    EXPECT_EQ((std::vector<std::string>{"Zeta", "News", "Links", "System", "alpha", "Shell", "Upper"}),
              ButtonTexts(m_pMain->m_wndFavBar));
    EXPECT_EQ((std::vector<std::string>{"Sub", "home"}), ButtonTexts(m_pMain->m_wndLinksBar));
    ASSERT_EQ(7, g_arrFavBarFolders.GetSize());
    EXPECT_STREQ("News", g_arrFavBarFolders[1]);
    EXPECT_STREQ("home", g_arrLinksBarFolders[1]);

    // A folder button holds its folder's menu; a link button its command and tip.
    TBBUTTON tbb = {};
    m_pMain->m_wndFavBar.SendMessage(TB_GETBUTTON, 1, (LPARAM)&tbb);
    EXPECT_EQ(ID_FAVBAR_FOLDER, tbb.idCommand);
    EXPECT_EQ(Popup(Favorites(), "News"), (HMENU)tbb.dwData);
    m_pMain->m_wndLinksBar.SendMessage(TB_GETBUTTON, 0, (LPARAM)&tbb);
    EXPECT_EQ(ID_LINKSBAR_FOLDER, tbb.idCommand);
    m_pMain->m_wndFavBar.SendMessage(TB_GETBUTTON, 0, (LPARAM)&tbb);
    UINT nZeta = (UINT)tbb.idCommand;
    EXPECT_EQ(::GetMenuItemID(Favorites(), FindItem(Favorites(), "Zeta")), nZeta);
    EXPECT_EQ("http://127.0.0.1/zeta", TipOf(m_pMain->m_wndFavBar, nZeta));
    m_pMain->m_wndFavBar.SendMessage(TB_GETBUTTON, 5, (LPARAM)&tbb);
    EXPECT_EQ("", TipOf(m_pMain->m_wndFavBar, (UINT)tbb.idCommand));   // a shell link has no address

    // The side bar shows the program's Favorites page meanwhile.
    m_pMain->SendMessage(WM_COMMAND, ID_VIEW_SIDEBAR_FAVORITES);
    ASSERT_TRUE(m_pMain->IsSidePanelShown(IDS_BAND_FAVORITES));
    auto TreeHas = [&](const std::string& text) {
        CFavoritesTreeCtrl& tree = static_cast<CFavoritesPanel*>(m_pMain->m_pSideBarPanel)->m_wndPanel.m_wndTree;
        for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h)) {
            if (std::string(tree.GetItemText(h).GetString()) == text)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(TreeHas("alpha"));

    // After a rebuild the same command may stand for another favorite: the
    // tips follow the files, not the last build.
    Url("Zeta.url", "http://127.0.0.1/zeta-moved");
    ::DeleteFileA((m_fav + "\\alpha.url").c_str());
    // The profile engine looks at a file it read at most every 100 ms: the
    // rebuild once it has seen the change.
    ASSERT_TRUE(HtmlViewTestHost::PumpUntil([&] {
        char szUrl[256] = "";
        IniGetPrivateProfileString("InternetShortcut", "URL", "", szUrl, sizeof(szUrl), (m_fav + "\\Zeta.url").c_str());
        return std::string(szUrl) == "http://127.0.0.1/zeta-moved";
    }, 10000));
    Rebuild(1);
    m_pMain->m_wndFavBar.SendMessage(TB_GETBUTTON, 0, (LPARAM)&tbb);
    EXPECT_EQ("http://127.0.0.1/zeta-moved", TipOf(m_pMain->m_wndFavBar, (UINT)tbb.idCommand));
    for (int i = 0; i < (int)m_pMain->m_wndFavBar.SendMessage(TB_BUTTONCOUNT); i++) {
        m_pMain->m_wndFavBar.SendMessage(TB_GETBUTTON, (WPARAM)i, (LPARAM)&tbb);
        EXPECT_NE("http://127.0.0.1/alpha", TipOf(m_pMain->m_wndFavBar, (UINT)tbb.idCommand)) << i;
    }
    // A rebuild for a change the side bar did not make refreshes its page
    // too; one for a change the page made itself leaves it as it is.
    EXPECT_FALSE(TreeHas("alpha"));
    EXPECT_TRUE(TreeHas("Zeta"));
    Url("beta.url", "http://127.0.0.1/beta");
    Rebuild(2);
    EXPECT_FALSE(TreeHas("beta"));
    Rebuild(1);
    EXPECT_TRUE(TreeHas("beta"));
    ::DeleteFileA((m_fav + "\\beta.url").c_str());
    m_pMain->SendMessage(WM_COMMAND, ID_VIEW_SIDEBAR_FAVORITES);
    EXPECT_FALSE(m_pMain->m_wndSideBar.IsVisible());
    m_pMain->DestroySidePanel();
    EXPECT_TRUE(g_stubCalls.empty());

    // Folder buttons only, without images, when the settings say so.
    m_pMain->m_bFavShowUrl = FALSE;
    g_bCompactFavBar = TRUE;
    Rebuild();
    EXPECT_EQ((std::vector<std::string>{"News", "Links", "System"}), ButtonTexts(m_pMain->m_wndFavBar));
    m_pMain->m_wndFavBar.SendMessage(TB_GETBUTTON, 0, (LPARAM)&tbb);
    EXPECT_EQ(-1, tbb.iBitmap);
    EXPECT_EQ((std::vector<std::string>{"Sub", "home"}), ButtonTexts(m_pMain->m_wndLinksBar));
    // Compact bars have no image list; the loaders give it back when the setting goes.
    for (CToolBar* pBar : {&m_pMain->m_wndFavBar, &m_pMain->m_wndLinksBar})
        EXPECT_EQ(0, pBar->SendMessage(TB_GETIMAGELIST));
    g_bCompactFavBar = FALSE;
    m_pMain->LoadFavoritesBarImages();
    m_pMain->LoadLinksBarImages();
    for (CToolBar* pBar : {&m_pMain->m_wndFavBar, &m_pMain->m_wndLinksBar})
        EXPECT_EQ((LRESULT)m_pMain->m_wndMenuBar.m_imgFavIcons.GetSafeHandle(), pBar->SendMessage(TB_GETIMAGELIST));
}

TEST_F(FavoritesMenuTest, ACorruptOrderValueGivesTheSortedOrder)
{
    std::vector<BYTE> value = Value({Entry("Zeta.url", "", 0, MENUORDER_TYPE_FILE, MENUORDER_ATTR_FILE)});
    value[16] = 0xFF;   // a count far beyond the value
    value[17] = 0xFF;
    value[20] = 3;      // an entry length below its fixed fields
    ASSERT_TRUE(WriteOrder("", value));
    Rebuild();
    EXPECT_EQ((std::vector<std::string>{"Add URL Here...", "Open All URL", "-", "Links/", "News/", "System/", "alpha",
                                        "Shell", "Upper", "Zeta"}),
              Items(Favorites(), 4));
}

TEST_F(FavoritesMenuTest, LongMenusBreakIntoColumnsAndKeepTheirItems)
{
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    for (int i = 0; i < 200; i++)
        m_pMain->AppendOwnerDrawItem(&menu, 0, 100 + i, ("Item " + std::to_string(i)).c_str());
    m_pMain->SplitLongMenu(&menu, 2);
    std::vector<int> breaks;
    for (int i = 0; i < 200; i++) {
        UINT nType = 0;
        COwnerDrawItem* pItem = ItemData(menu.m_hMenu, i, &nType);
        ASSERT_NE(pItem, nullptr) << i;
        EXPECT_TRUE(nType & MFT_OWNERDRAW) << i;
        EXPECT_EQ((UINT)(100 + i), ::GetMenuItemID(menu.m_hMenu, i));
        if (nType & MFT_MENUBARBREAK)
            breaks.push_back(i);
    }
    // Columns of one height; the head of two items the caller adds later
    // counts in the first one.
    ASSERT_GE(breaks.size(), 2u);
    int nSpacing = breaks[1] - breaks[0];
    EXPECT_EQ(nSpacing - 2, breaks[0]);
    for (size_t k = 1; k < breaks.size(); k++)
        EXPECT_EQ(nSpacing, breaks[k] - breaks[k - 1]) << k;
    FreeOwnerDrawData(menu.m_hMenu, 0);
}

} // namespace
