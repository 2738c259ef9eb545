// The side bar's Favorites page in a plain window of its own: the tree from
// a temporary Favorites folder and a scratch order key, real clicks on its
// items, both context menus chosen from by keys, renaming in place, the
// startup folder, the toolbar, and the commands' effects on files, pages,
// the clipboard and the profile. The shell is faked.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/PageTestSuite.h"

#include "app/ChildFrm.h"
#include "app/FakeShellFavorites.h"
#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "base/IniProfile.h"
#include "favorites/FavoritesPanel.h"
#include "favorites/GroupDialogs.h"
#include "favorites/MenuOrderRegistry.h"
#include "favorites/core/MenuOrderBytes.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "support/KeyInput.h"
#include "support/TempFolder.h"

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

using MenuOrderBytes::Entry;
using MenuOrderBytes::Value;

// Ends with a backslash because a folder's relative path is appended to it: "" gives the key of
// the top level, "News" the key of that sub-folder.
const char kScratchKey[] = "Software\\KorvaloTest\\FavoritesPanel\\";
// The same key without the final backslash, for deleting the whole scratch tree. Change the two
// together, or values from one test stay behind for the next.
const char kScratchRoot[] = "Software\\KorvaloTest\\FavoritesPanel";

// Creates the folder's key if it is missing and stores the bytes as its binary "Order" value. The
// panel finds them there because SetUp points CMenuOrder at the same base key. False means that
// the key or the value could not be written.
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

// Asks for the value without a buffer, so it tests presence alone, whatever the type. A missing
// key and a missing value both give false.
bool HasOrder(const std::string& relative)
{
    std::string key = std::string(kScratchKey) + relative;
    return ::RegGetValueA(HKEY_CURRENT_USER, key.c_str(), "Order", RRF_RT_ANY, nullptr, nullptr, nullptr) ==
           ERROR_SUCCESS;
}

// True for folders as well as files, and for hidden ones.
bool Exists(const std::string& path)
{
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Reads in binary mode, so line ends stay "\r\n" and a test can search for text that spans two
// lines. A file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "#32768" is the window class of popup menus. Each call of FindWindowEx goes on after the window
// found last, so hidden menu windows are stepped over until a visible one turns up.
HWND VisiblePopup()
{
    for (HWND h = ::FindWindowExA(nullptr, nullptr, "#32768", nullptr); h;
         h = ::FindWindowExA(nullptr, h, "#32768", nullptr)) {
        if (::IsWindowVisible(h))
            return h;
    }
    return nullptr;
}

// For the helper thread, which may not pump this thread's messages.
bool WaitFor(const std::function<bool()>& condition, DWORD dwTimeoutMs = 5000)
{
    // The condition is tested before the clock, so one that already holds succeeds whatever the
    // timeout.
    DWORD dwStart = ::GetTickCount();
    while (!condition()) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it gives 0x20, that is 32 ms.
        if (::GetTickCount() - dwStart > dwTimeoutMs)
            return false;
        ::Sleep(20);
    }
    return true;
}

// Sends real input at a screen position, so the click goes to whichever window lies there. Click
// and Menu bring the test window forward first for that reason. The call returns before the click
// has been handled.
void ClickAt(POINT pt, bool bRight)
{
    ::SetCursorPos(pt.x, pt.y);
    INPUT in[3] = {};
    for (INPUT& i : in)
        i.type = INPUT_MOUSE;
    // The offsets are zero and the move is relative, so the cursor stays where SetCursorPos put
    // it. This event is sent ahead of the button events, which follow together as a pair.
    in[0].mi.dwFlags = MOUSEEVENTF_MOVE;
    in[1].mi.dwFlags = bRight ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
    in[2].mi.dwFlags = bRight ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
    ::SendInput(1, &in[0], sizeof(INPUT));
    ::SendInput(2, &in[1], sizeof(INPUT));
}

// What a tracked menu showed: "text" per item, "-" for a separator, with
// " [grey]" and " [check]" for those states.
std::vector<std::string> MenuLines(HMENU hMenu)
{
    std::vector<std::string> out;
    for (int i = 0, n = ::GetMenuItemCount(hMenu); i < n; i++) {
        // Set up afresh for each item, because GetMenuItemInfo replaces cch with the length of the
        // text it found. Reusing that value would cut off the next item's text.
        MENUITEMINFOA mii = {};
        char sz[256] = "";
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_STRING;
        mii.dwTypeData = sz;
        mii.cch = sizeof(sz);
        ::GetMenuItemInfoA(hMenu, (UINT)i, TRUE, &mii);
        if (mii.fType & MFT_SEPARATOR) {
            out.push_back("-");
            continue;
        }
        // The text keeps its "&", so the expected lines in the tests also show which letter
        // chooses the item.
        std::string line = sz;
        if (mii.fState & MFS_GRAYED)
            line += " [grey]";
        if (mii.fState & MFS_CHECKED)
            line += " [check]";
        out.push_back(line);
    }
    return out;
}

// The calls FakeShell received, oldest first, as "verb file | directory". SetUp empties it.
std::vector<std::string> g_shell;
// Takes the place of CMainFrame::s_pfnShellExecute, so a command is noted and no shell window
// opens. Only the directory may be null, which is noted as "(none)"; the verb and the file must be
// real strings.
BOOL FakeShell(LPCTSTR lpszVerb, LPCTSTR lpszFile, LPCTSTR lpszDirectory)
{
    g_shell.push_back(std::string(lpszVerb) + " " + lpszFile + " | " + (lpszDirectory ? lpszDirectory : "(none)"));
    return TRUE;
}
// The property sheet changed the file while it was shown.
std::string g_strSheetWrites;
// Notes the call as FakeShell does, then writes the new address into the file before it returns.
// To the caller it looks like a sheet in which the user changed the target. With g_strSheetWrites
// empty the file is left alone.
BOOL FakeShellEditing(LPCTSTR lpszVerb, LPCTSTR lpszFile, LPCTSTR lpszDirectory)
{
    FakeShell(lpszVerb, lpszFile, lpszDirectory);
    if (!g_strSheetWrites.empty())
        IniWritePrivateProfileString("InternetShortcut", "URL", g_strSheetWrites.c_str(), lpszFile);
    IniFlush(nullptr);
    return TRUE;
}

// Gives each test a Favorites folder, an order key, a profile and a top-level window of its own,
// then builds the page in it. The main window and the globals are shared with other tests, so a
// setting changed in SetUp needs its counterpart in TearDown. Tests find items by label and act on
// them through real mouse and key input.
class FavoritesPanelTest : public PageTestSuite {
protected:
    void SetUp() override
    {
        // Runs first, because the lines below already use the main window and the server.
        PageTestSuite::SetUp();
        ASSERT_TRUE(MakeTempFolder("kvfavpane", m_fav));
        ASSERT_TRUE(MakeTempFolder("kvfavuser", m_user));
        // "Deep" must come before "Deep\\Sub", as CreateDirectory makes one level at a time.
        for (const char* pszFolder : {"News", "Empty", "Deep", "Deep\\Sub", "Hidden"})
            ASSERT_TRUE(::CreateDirectoryA((m_fav + "\\" + pszFolder).c_str(), nullptr));
        ::SetFileAttributesA((m_fav + "\\Hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
        UrlFile("Zeta.url", Url("/start.html"));
        UrlFile("alpha.url", Url("/second.html"));
        UrlFile("News\\b.url", Url("/third.html"));
        UrlFile("News\\a.url", Url("/second.html"));
        UrlFile("News\\c.url", Url("/start.html"));
        UrlFile("Deep\\Sub\\x.url", Url("/third.html"));
        // A shortcut whose target cannot be read.
        UrlFile("gone.lnk", "not a shell link");

        ::RegDeleteTreeA(HKEY_CURRENT_USER, kScratchRoot);
        m_pszOldBaseKey = CMenuOrder::s_pszBaseKey;
        // Set before the panel is filled further down, or the tree would take its order from the
        // program's own key.
        CMenuOrder::s_pszBaseKey = kScratchKey;
        // Zeta, then News; the rest by name. In News: c, then a and b.
        ASSERT_TRUE(WriteOrder("", Value({Entry("Zeta.url", "", 0, MENUORDER_TYPE_FILE, MENUORDER_ATTR_FILE),
                                          Entry("News", "", 1, MENUORDER_TYPE_FOLDER, MENUORDER_ATTR_FOLDER)})));
        // Only c has an entry. Files without one follow by name, which gives c, a, b.
        ASSERT_TRUE(WriteOrder("News", Value({Entry("c.url", "", 0, MENUORDER_TYPE_FILE, MENUORDER_ATTR_FILE)})));
        // Gives Deep a value too, so that a test can show that resetting the order of News leaves
        // it in place.
        ASSERT_TRUE(WriteOrder("Deep", Value({Entry("Sub", "", 0, MENUORDER_TYPE_FOLDER, MENUORDER_ATTR_FOLDER)})));

        m_pMain->m_bUseDefaultFavPath = FALSE;
        m_pMain->m_strFavPath = m_fav.c_str();
        m_pMain->m_bShowHiddenFav = FALSE;
        m_pMain->m_strStartFolder.Empty();
        // Tests compare this with exact values, so it has to start at 0. A deletion, a rename or
        // an edit in the property sheet leaves 2 here, a refused rename leaves 0.
        m_pMain->m_nFavoritesChanged = 0;
        m_pMain->m_nInterval = 0;
        m_pMain->m_mapAlias.RemoveAll();
        m_bOldFavInNewWindow = g_bFavInNewWindow;
        g_bFavInNewWindow = FALSE;
        m_nOldMaxWins = g_nMaxWins;
        // With 0 there is no limit here: Open All Links then opens all three links of News, while
        // a value of 2 stops it after two.
        g_nMaxWins = 0;
        m_pOldShell = CMainFrame::s_pfnShellExecute;
        CMainFrame::s_pfnShellExecute = FakeShell;
        g_shell.clear();
        g_strSheetWrites.clear();
        m_pszOldProfile = AfxGetApp()->m_pszProfileName;
        m_profile = m_user + "\\Korvalo.ini";
        // A heap copy, which TearDown frees. From here on the profile is Korvalo.ini in the
        // temporary user folder; the old pointer is kept and put back, not freed.
        AfxGetApp()->m_pszProfileName = _strdup(m_profile.c_str());
        s_server->ClearRequests();

        // Topmost, because real clicks go to the window on top at that point and another window
        // lying over the page would take them.
        ASSERT_TRUE(m_parent.CreateEx(WS_EX_TOPMOST, nullptr, "favorites page", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                                      60, 60, 260, 420, nullptr, nullptr));
        m_pPanel = new CFavoritesPanel;
        ASSERT_TRUE(m_pPanel->Create(&m_parent));
        CRect rc;
        m_parent.GetClientRect(&rc);
        m_pPanel->GetWindow()->MoveWindow(rc);
        // The tree is built here, so the files, the order values, the folder path and the hidden
        // setting must all be in place by now.
        ASSERT_TRUE(m_pPanel->Fill());
        // Windows may refuse a request for the foreground, so it is repeated for up to three
        // seconds. Key presses go to the foreground window, and without it the tests would type
        // elsewhere.
        ASSERT_TRUE(PumpUntil([&] {
            ::SetForegroundWindow(m_parent.m_hWnd);
            return ::GetForegroundWindow() == m_parent.m_hWnd;
        }, 3000));
    }
    // Undoes SetUp. The page goes before the window that holds it, and the temporary folders go
    // last, once nothing writes to them any more.
    void TearDown() override
    {
        delete m_pPanel;
        m_pPanel = nullptr;
        m_parent.DestroyWindow();
        PageTestSuite::TearDown();
        // The main window lives on after the base class has finished. Links still waiting to open
        // are dropped and the timer is given time to stop, so that they do not open pages in the
        // next test.
        m_pMain->m_listOpenQueue.RemoveAll();
        PumpUntil([&] { return m_pMain->m_nOpenQueueTimer == 0; }, 3000);
        CMainFrame::s_pfnShellExecute = m_pOldShell;
        g_bFavInNewWindow = m_bOldFavInNewWindow;
        g_nMaxWins = m_nOldMaxWins;
        m_pMain->m_strStartFolder.Empty();
        m_pMain->m_mapAlias.RemoveAll();
        m_pMain->m_nFavoritesChanged = 0;
        CMenuOrder::s_pszBaseKey = m_pszOldBaseKey;
        ::RegDeleteTreeA(HKEY_CURRENT_USER, kScratchRoot);
        // Done while the profile name still points to the temporary file and its folder still
        // exists.
        IniFlush(nullptr);
        // Frees the copy that SetUp made with _strdup. The cast is needed because the member
        // points to const text.
        free((void*)AfxGetApp()->m_pszProfileName);
        AfxGetApp()->m_pszProfileName = m_pszOldProfile;
        RemoveTree(m_fav);
        RemoveTree(m_user);
    }

    // Writes a file below the Favorites folder, whose sub-folder must exist; a file of that name
    // is replaced. Text that begins with "http" becomes an internet shortcut to that address, and
    // other text is written as it stands, which is how gone.lnk gets its unreadable content.
    void UrlFile(const std::string& name, const std::string& url)
    {
        std::string text = url.rfind("http", 0) == 0 ? "[InternetShortcut]\r\nURL=" + url + "\r\n" : url;
        std::ofstream out(m_fav + "\\" + name, std::ios::binary);
        out << text;
    }

    // Looked up through m_pPanel on each call, so it follows when a test replaces the panel. It
    // needs a panel whose window has been created.
    CFavoritesTreeCtrl& Tree() { return static_cast<CFavoritesPanelWnd*>(m_pPanel->GetWindow())->m_wndTree; }
    CFavoritesPanelWnd& PanelWnd() { return *static_cast<CFavoritesPanelWnd*>(m_pPanel->GetWindow()); }

    // The children's labels: a folder with "/", the bold one with "*".
    std::vector<std::string> Items(HTREEITEM hParent = nullptr)
    {
        CFavoritesTreeCtrl& tree = Tree();
        std::vector<std::string> out;
        // Lists one level: the children of hParent, or the top level when it is null. A folder
        // that has not been filled yet gives an empty list.
        for (HTREEITEM h = hParent ? tree.GetChildItem(hParent) : tree.GetRootItem(); h;
             h = tree.GetNextSiblingItem(h)) {
            // The marks combine, so the startup folder News reads "*News/".
            std::string text = (tree.GetItemState(h, TVIS_BOLD) & TVIS_BOLD) ? "*" : "";
            text += Text(tree.GetItemText(h));
            if (tree.IsFolderItem(h))
                text += "/";
            out.push_back(text);
        }
        return out;
    }
    // "News/b": by labels from the top.
    HTREEITEM Find(const std::string& path)
    {
        CFavoritesTreeCtrl& tree = Tree();
        HTREEITEM hParent = nullptr;
        size_t nStart = 0;
        while (true) {
            // Takes one label per round. For "Deep/Sub" the first round finds Deep at the top
            // level and the second looks for Sub among its children.
            size_t nSlash = path.find('/', nStart);
            std::string name = path.substr(nStart, nSlash == std::string::npos ? std::string::npos : nSlash - nStart);
            HTREEITEM h = hParent ? tree.GetChildItem(hParent) : tree.GetRootItem();
            while (h && Text(tree.GetItemText(h)) != name)
                h = tree.GetNextSiblingItem(h);
            // A null result can also mean that the parent folder has not been filled yet, so tests
            // click the folder before they look inside it. Among equal labels the first one is
            // found.
            if (!h || nSlash == std::string::npos)
                return h;
            hParent = h;
            nStart = nSlash + 1;
        }
    }
    // Gives a screen position on the item's label. Successive calls alternate between 3 and 13
    // pixels from its left edge.
    POINT ItemPoint(HTREEITEM h)
    {
        CRect rc;
        // Scrolled into view first, since the tree has no rectangle for an item inside a folded
        // folder and a click needs a visible one.
        Tree().EnsureVisible(h);
        // TRUE asks for the text's rectangle alone, so the click hits the label and not the expand
        // button beside it.
        Tree().GetItemRect(h, &rc, TRUE);
        // Never twice on one spot: that would be a double click.
        POINT pt = {rc.left + 3 + (m_nClicks++ % 2) * 10, (rc.top + rc.bottom) / 2};
        ::ClientToScreen(Tree().m_hWnd, &pt);
        return pt;
    }
    // A page that finished loading, or a dialog that closed, may have
    // brought the main window forward.
    void ToFront()
    {
        PumpUntil([&] {
            ::SetForegroundWindow(m_parent.m_hWnd);
            return ::GetForegroundWindow() == m_parent.m_hWnd;
        }, 3000);
    }
    // Returns as soon as the input is sent, so the caller has to pump messages until the effect
    // shows. A null item fails the test but leaves just this method; the test itself goes on.
    void Click(HTREEITEM h)
    {
        ASSERT_NE(h, nullptr);
        ToFront();
        ClickAt(ItemPoint(h), false);
    }
    // Right-clicks the item for real; once its menu shows, notes its lines
    // and presses the keys. Esc closes a menu the keys left open.
    std::vector<std::string> Menu(HTREEITEM h, const std::vector<WORD>& keys)
    {
        std::vector<std::string> lines;
        if (!h) {
            ADD_FAILURE() << "no item";
            return lines;
        }
        // Set by the helper whether or not a menu came up, so that the pump below ends in both
        // cases.
        std::atomic<bool> bDone{false};
        // While a menu is open, this thread is held in the menu's own message loop and could not
        // press keys. The helper does it from outside, and also reads the items while the menu
        // still exists.
        std::thread helper([&] {
            if (WaitFor([] { return VisiblePopup() != nullptr; })) {
                // The lines are read before the first key, so they show the state before the
                // command ran.
                lines = MenuLines((HMENU)::SendMessageA(VisiblePopup(), 0x01E1 /* MN_GETHMENU */, 0, 0));
                for (WORD vk : keys)
                    PressKey(vk, 100);
                // Waits up to a second for the menus to go and presses Esc only if one is still
                // there, up to five times, as nested menus close one by one. Without the check a
                // stray Esc could end the label edit that Rename has just started.
                for (int i = 0; i < 5 && !WaitFor([] { return VisiblePopup() == nullptr; }, 1000); i++)
                    PressKey(VK_ESCAPE);
            }
            bDone = true;
        });
        ToFront();
        ClickAt(ItemPoint(h), true);
        PumpUntil([&] { return bDone.load(); }, 15000);
        // The lines are written by the helper, so they may be read only after it has ended.
        helper.join();
        // The chosen command is posted to the tree.
        PumpUntil([] { return false; }, 200);
        return lines;
    }
    // Goes through the tabs by index until there is no further frame, so the pages come in tab
    // order.
    std::vector<CChildFrame*> Pages()
    {
        std::vector<CChildFrame*> out;
        for (int i = 0; CChildFrame* pFrame = m_pMain->GetTabFrame(i); i++)
            out.push_back(pFrame);
        return out;
    }
    // A frame without a view gives an empty string, so the list is as long as the list of pages.
    std::vector<std::string> PageUrls()
    {
        std::vector<std::string> out;
        for (CChildFrame* pFrame : Pages())
            out.push_back(pFrame->m_pView ? Text(pFrame->m_pView->m_strUrl) : "");
        return out;
    }
    std::string Fav(const std::string& relative) { return m_fav + "\\" + relative; }

    std::string m_fav, m_user, m_profile;
    // This and the other "Old" members hold what SetUp found, for TearDown to put back.
    const char* m_pszOldBaseKey = nullptr;
    LPCTSTR m_pszOldProfile = nullptr;
    BOOL m_bOldFavInNewWindow = FALSE;
    int m_nOldMaxWins = 0;
    BOOL (*m_pOldShell)(LPCTSTR, LPCTSTR, LPCTSTR) = nullptr;
    CWnd m_parent;
    CFavoritesPanel* m_pPanel = nullptr;
    // Counts the positions handed out by ItemPoint; whether it is odd or even picks the spot.
    int m_nClicks = 0;
};

} // namespace

// ---- filling and clicking ---------------------------------------------------------------------

TEST_F(FavoritesPanelTest, TheTreeFollowsTheOrderValueAndFillsAFolderWhenFirstClicked)
{
    // Zeta and News by the order value, the other folders, then the links;
    // the hidden folder is left out.
    EXPECT_EQ((std::vector<std::string>{"Zeta", "News/", "Deep/", "Empty/", "alpha", "gone"}), Items());
    HTREEITEM hNews = Find("News");
    EXPECT_TRUE(Items(hNews).empty()) << "filled before its first click";
    // A folder carries -1 here, whereas a link carries its index in m_listTargets, as the check of
    // c below shows.
    EXPECT_EQ(-1, (LONG_PTR)Tree().GetItemData(hNews));

    Click(hNews);
    ASSERT_TRUE(PumpUntil([&] { return !Items(hNews).empty(); }));
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b"}), Items(hNews));
    EXPECT_TRUE(Tree().GetItemState(hNews, TVIS_EXPANDED) & TVIS_EXPANDED);
    // Each link is a target, numbered on from the top level's.
    HTREEITEM hC = Find("News/c");
    POSITION pos = Tree().m_listTargets.FindIndex((INT_PTR)Tree().GetItemData(hC));
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(Url("/start.html"), Text(Tree().m_listTargets.GetAt(pos)));
    // Three from the top level, where the unreadable gone counts as well, and three from News. The
    // link in Deep\Sub is missing because Deep was never opened.
    EXPECT_EQ(6, (int)Tree().m_listTargets.GetCount());

    // A second click folds it and fills nothing more.
    Click(hNews);
    ASSERT_TRUE(PumpUntil([&] { return !(Tree().GetItemState(hNews, TVIS_EXPANDED) & TVIS_EXPANDED); }));
    EXPECT_EQ(3u, Items(hNews).size());

    // An empty folder stays empty and shows no button.
    Click(Find("Empty"));
    // There is no change to wait for, so the messages run for a fixed time in which an unwanted
    // item would appear.
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(Items(Find("Empty")).empty());

    // Folder only: the links go, at every level.
    PanelWnd().SendMessage(WM_COMMAND, ID_FAVPANE_FOLDER_ONLY);
    EXPECT_EQ((std::vector<std::string>{"News/", "Deep/", "Empty/"}), Items());
    Click(Find("News"));
    PumpUntil([] { return false; }, 300);
    // News holds nothing but links, so with the flag set its click adds no items.
    EXPECT_TRUE(Items(Find("News")).empty());
}

TEST_F(FavoritesPanelTest, AClickedLinkLoadsInTheActivePageOrANewOne)
{
    // No page yet: a new one.
    Click(Find("Zeta"));
    ASSERT_TRUE(PumpUntil([&] { return PageUrls() == std::vector<std::string>{Url("/start.html")}; }))
        << PageUrls().size();
    CPellbrookView* pView = Pages()[0]->m_pView;
    ASSERT_TRUE(WaitLoaded(pView, Url("/start.html")));
    // The next click loads into the active page, so this one has to be active before going on.
    m_pMain->MDIActivate(Pages()[0]);
    ASSERT_TRUE(PumpUntil([&] { return m_pMain->GetActivePageView() == pView; }));

    // Then the active page, unless FavInNewWindow asks for a new one.
    Click(Find("alpha"));
    ASSERT_TRUE(WaitLoaded(pView, Url("/second.html")));
    // The same view loaded the second address, so no page was added.
    EXPECT_EQ(1u, Pages().size());
    g_bFavInNewWindow = TRUE;
    Click(Find("Zeta"));
    ASSERT_TRUE(PumpUntil([&] { return Pages().size() == 2; }));
    EXPECT_TRUE(WaitLoaded(Pages()[1]->m_pView, Url("/start.html")));

    // A shortcut that does not resolve opens a blank page.
    std::vector<std::string> before = PageUrls();
    Click(Find("gone"));
    ASSERT_TRUE(PumpUntil([&] { return Pages().size() == 3; }));
    // The two open pages keep their addresses and a blank one joins them. Both lists are sorted,
    // so the place of the new tab does not matter.
    std::vector<std::string> expected = before;
    expected.push_back("about:blank");
    std::sort(expected.begin(), expected.end());
    EXPECT_TRUE(PumpUntil([&] {
        std::vector<std::string> now = PageUrls();
        std::sort(now.begin(), now.end());
        return now == expected;
    }));
}

// ---- the link menu ----------------------------------------------------------------------------

TEST_F(FavoritesPanelTest, TheLinkMenuCopiesDeletesAndOpensInANewPage)
{
    // The letter C chooses "&Copy URL". The startup item is grey because SetUp left no startup
    // folder set.
    std::vector<std::string> lines = Menu(Find("alpha"), {'C'});
    EXPECT_EQ((std::vector<std::string>{"Add To &Group", "Add To &Startup Folder [grey]", "Open in &New Window",
                                        "Add to URL &Alias...", "Add to &Quick Key...", "-", "&Copy URL", "&Delete",
                                        "Rena&me", "-", "P&roperty..."}),
              lines);
    EXPECT_EQ(Url("/second.html"), Text(GetClipboardText()));

    // Copy gives a shortcut's entry as stored, unresolved.
    Menu(Find("gone"), {'C'});
    EXPECT_EQ(Fav("gone.lnk"), Text(GetClipboardText()));

    Menu(Find("alpha"), {'N'});
    ASSERT_TRUE(PumpUntil([&] { return Pages().size() == 1; }));
    EXPECT_TRUE(WaitLoaded(Pages()[0]->m_pView, Url("/second.html")));

    // Delete takes a.url, else a.lnk, with no question.
    Menu(Find("alpha"), {'D'});
    EXPECT_FALSE(Exists(Fav("alpha.url")));
    EXPECT_EQ(nullptr, Find("alpha"));
    EXPECT_EQ(2, m_pMain->m_nFavoritesChanged);
    Menu(Find("gone"), {'D'});
    EXPECT_FALSE(Exists(Fav("gone.lnk")));
    EXPECT_EQ((std::vector<std::string>{"Zeta", "News/", "Deep/", "Empty/"}), Items());
}

TEST_F(FavoritesPanelTest, AnAliasIsSavedTrimmedAndThePropertySheetsEditCounts)
{
    HWND hInput = nullptr;
    std::string offered;
    CModalScript script;
    // The condition also stores the dialog's handle, which the second step then uses. The offered
    // texts are read before the alias is overwritten.
    script.Then([&] { return (hInput = CModalScript::FindOwnedBox(m_pMain->m_hWnd)) != nullptr; },
                [&] {
                    offered = CModalScript::ItemText(hInput, IDC_INPUT_ALIAS_ALIAS) + "|" +
                              CModalScript::ItemText(hInput, IDC_INPUT_ALIAS_URL);
                    ::SetDlgItemTextA(hInput, IDC_INPUT_ALIAS_ALIAS, "  z  ");
                    CModalScript::Click(hInput, IDOK);
                });
    // Must be running before the menu command, because the dialog is modal and nothing after Menu
    // would run until it is closed.
    script.Start();
    Menu(Find("Zeta"), {'A'});
    PumpUntil([&] { return script.Finished(); }, 5000);
    script.Stop();
    EXPECT_EQ("Zeta|" + Url("/start.html"), offered);
    CString strUrl;
    EXPECT_TRUE(m_pMain->m_mapAlias.Lookup("z", strUrl));
    EXPECT_EQ(Url("/start.html"), Text(strUrl));
    // The profile is read straight from disk below, so the writes have to reach the file first.
    IniFlush(nullptr);
    // The first alias is stored under number 0, as the pair A0 and U0, and without the blanks
    // typed around it.
    EXPECT_NE(ReadFile(m_profile).find("A0=z\r\nU0=" + Url("/start.html")), std::string::npos) << ReadFile(m_profile);

    // The sheet is the shell's; what it writes to the file is the new target.
    CMainFrame::s_pfnShellExecute = FakeShellEditing;
    g_strSheetWrites = Url("/third.html");
    Menu(Find("Zeta"), {'R'});
    EXPECT_EQ((std::vector<std::string>{"properties " + Fav("Zeta.url") + " | " + m_fav + "\\"}), g_shell);
    EXPECT_EQ(2, m_pMain->m_nFavoritesChanged);
    // Copying now gives the third page, so the page took over the target that the sheet wrote.
    Menu(Find("Zeta"), {'C'});
    EXPECT_EQ(Url("/third.html"), Text(GetClipboardText()));
    // An edit made after the sheet returned counts at the next use.
    IniWritePrivateProfileString("InternetShortcut", "URL", Url("/second.html").c_str(), Fav("Zeta.url").c_str());
    IniFlush(nullptr);
    Click(Find("Zeta"));
    ASSERT_TRUE(PumpUntil([&] { return Pages().size() == 1; }));
    // The second page opens, not the third that was copied above: the click goes by what the file
    // says now.
    EXPECT_TRUE(WaitLoaded(Pages()[0]->m_pView, Url("/second.html")));
}

// ---- the folder menu --------------------------------------------------------------------------

TEST_F(FavoritesPanelTest, TheStartupFolderIsSetUnsetAndTakesLinksAfterARefresh)
{
    std::vector<std::string> lines = Menu(Find("News"), {'S'});
    EXPECT_EQ((std::vector<std::string>{"&Open All Links", "&Set As Startup Folder", "&Find...", "-",
                                        "&Reset Order", "Rena&me", "-", "Folder On&ly"}),
              lines);
    // Kept with its final backslash, although the setting may also be given without one, as tested
    // further down.
    EXPECT_EQ(Fav("News\\"), Text(m_pMain->m_strStartFolder));
    EXPECT_EQ("*News/", Items()[1]);

    // Another folder takes the bold; the same one again clears it.
    Menu(Find("Empty"), {'S'});
    EXPECT_EQ((std::vector<std::string>{"Zeta", "News/", "Deep/", "*Empty/", "alpha", "gone"}), Items());
    // The second item, by arrows: its new text has no key letter.
    lines = Menu(Find("Empty"), {VK_DOWN, VK_DOWN, VK_RETURN});
    ASSERT_GT(lines.size(), 1u);
    EXPECT_EQ("Unset Startup Folder", lines[1]);
    EXPECT_TRUE(m_pMain->m_strStartFolder.IsEmpty());
    EXPECT_EQ((std::vector<std::string>{"Zeta", "News/", "Deep/", "Empty/", "alpha", "gone"}), Items());

    // A setting without its backslash still names News; after a refresh
    // the new item is the startup folder and takes a copy of the link.
    m_pMain->m_strStartFolder = Fav("News").c_str();
    m_pPanel->Refresh(TRUE);
    EXPECT_EQ("*News/", Items()[1]);
    // News is filled first, so that the copied link can be checked as an item as well as a file.
    Click(Find("News"));
    ASSERT_TRUE(PumpUntil([&] { return Items(Find("News")).size() == 3; }));
    lines = Menu(Find("Zeta"), {'S'});
    ASSERT_GT(lines.size(), 1u);
    EXPECT_EQ("Add To &Startup Folder", lines[1]);
    EXPECT_TRUE(Exists(Fav("News\\Zeta.url")));
    EXPECT_TRUE(Exists(Fav("Zeta.url")));
    // The new item goes to the end of the filled folder and the original stays at the top level.
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b", "Zeta"}), Items(Find("News")));
    // A link of the startup folder is not copied onto itself.
    Menu(Find("News/a"), {'S'});
    EXPECT_EQ(4u, Items(Find("News")).size());

    // A startup folder deep down is not in the refreshed tree until its
    // parent is filled: nothing is copied meanwhile.
    Click(Find("Deep"));
    ASSERT_TRUE(PumpUntil([&] { return Find("Deep/Sub") != nullptr; }));
    Menu(Find("Deep/Sub"), {'S'});
    EXPECT_EQ("*Sub/", Items(Find("Deep"))[0]);
    m_pPanel->Refresh(TRUE);
    // The setting still names Deep\Sub, but after the refresh there is no item for it. The menu
    // goes by the item, so the command is grey.
    EXPECT_EQ(nullptr, Tree().m_hStartFolderItem);
    lines = Menu(Find("alpha"), {'S'});
    ASSERT_GT(lines.size(), 1u);
    EXPECT_EQ("Add To &Startup Folder [grey]", lines[1]);
    EXPECT_FALSE(Exists(Fav("Deep\\Sub\\alpha.url")));
}

TEST_F(FavoritesPanelTest, FolderCommandsResetTheOrderFindAndOpenAllLinks)
{
    HTREEITEM hNews = Find("News");
    Click(hNews);
    ASSERT_TRUE(PumpUntil([&] { return Items(hNews).size() == 3; }));
    Menu(hNews, {'R'});
    EXPECT_FALSE(HasOrder("News"));
    EXPECT_TRUE(HasOrder("")) << "only the folder's own value goes";
    EXPECT_TRUE(HasOrder("Deep"));
    // The reset also empties the folder in the tree. Its next click fills it again, now by name,
    // since the value is gone.
    EXPECT_TRUE(Items(hNews).empty());
    Click(hNews);
    ASSERT_TRUE(PumpUntil([&] { return Items(hNews).size() == 3; }));
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), Items(hNews));

    Menu(hNews, {'F'});
    EXPECT_EQ((std::vector<std::string>{"find " + Fav("News\\") + " | (none)"}), g_shell);

    // Open All Links: the first now, the rest through the queue.
    g_nMaxWins = 2;
    Menu(hNews, {'O'});
    // Waits for the queue's timer as well as the page count, as the count alone may be reached
    // while links are still waiting.
    ASSERT_TRUE(PumpUntil([&] { return Pages().size() == 2 && m_pMain->m_nOpenQueueTimer == 0; }));
    PumpUntil([] { return false; }, 300);
    // The links open in the tree's new order a, b, c. With a limit of two, c with the start page
    // is left out.
    EXPECT_EQ((std::vector<std::string>{Url("/second.html"), Url("/third.html")}), PageUrls());
    CloseAllPages();
    g_nMaxWins = 0;
    Menu(Find("Deep"), {'O'});
    // Deep was never clicked, so the command itself filled it. It does not go down into Sub, whose
    // link stays closed.
    EXPECT_TRUE(Items(Find("Deep")).size() == 1) << "the folder is filled";
    EXPECT_TRUE(Pages().empty()) << "a folder of folders opens nothing";
    Menu(hNews, {'O'});
    ASSERT_TRUE(PumpUntil([&] { return Pages().size() == 3 && m_pMain->m_nOpenQueueTimer == 0; }));
    EXPECT_EQ((std::vector<std::string>{Url("/second.html"), Url("/third.html"), Url("/start.html")}), PageUrls());
}

TEST_F(FavoritesPanelTest, FolderOnlyFromTheMenuAndTheToolbarIsOneFlag)
{
    CToolBarCtrl& buttons = PanelWnd().m_wndToolBar.GetToolBarCtrl();
    // Add, Organize and Folder Only, in this order; the clicks below address them by index 0, 1
    // and 2.
    EXPECT_EQ(3, buttons.GetButtonCount());
    std::vector<std::string> lines = Menu(Find("News"), {'L'});
    ASSERT_FALSE(lines.empty());
    // No check mark yet, because the lines were noted before the key switched the flag on.
    EXPECT_EQ("Folder On&ly", lines.back());
    EXPECT_TRUE(PanelWnd().m_bFolderOnly);
    EXPECT_TRUE(buttons.IsButtonChecked(ID_FAVPANE_FOLDER_ONLY));
    EXPECT_EQ((std::vector<std::string>{"News/", "Deep/", "Empty/"}), Items());

    lines = Menu(Find("News"), {VK_ESCAPE});
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("Folder On&ly [check]", lines.back());

    // The toolbar's button, clicked for real.
    CRect rc;
    buttons.GetItemRect(2, &rc);
    POINT pt = {rc.CenterPoint().x, rc.CenterPoint().y};
    ::ClientToScreen(buttons.m_hWnd, &pt);
    ClickAt(pt, false);
    ASSERT_TRUE(PumpUntil([&] { return !PanelWnd().m_bFolderOnly; }));
    EXPECT_FALSE(buttons.IsButtonChecked(ID_FAVPANE_FOLDER_ONLY));
    EXPECT_EQ(6u, Items().size());

    // Add and Organize are the main window's.
    m_pMain->m_pageCalls.clear();
    FakeShellFavorites::Reset();
    for (int i : {0, 1}) {
        buttons.GetItemRect(i, &rc);
        pt = {rc.CenterPoint().x, rc.CenterPoint().y};
        ::ClientToScreen(buttons.m_hWnd, &pt);
        ClickAt(pt, false);
        // Waits until the first command has arrived before clicking the second button, so the
        // order of the calls is certain.
        PumpUntil([&] { return m_pMain->m_pageCalls.size() == (size_t)i + 1; }, 3000);
    }
    EXPECT_EQ((std::vector<std::string>{"Command " + std::to_string(ID_FAVORITES_ADD),
                                        "Command " + std::to_string(ID_FAVORITES_ORGANIZE)}),
              m_pMain->m_pageCalls);
    // Organize reached the shell's dialog on the Favorites folder.
    CString strFavorites;
    m_pMain->GetFavoritesPath(strFavorites);
    EXPECT_EQ(FakeShellFavorites::g_calls, (std::vector<std::string>{"OrganizeFavDlg " + std::string(strFavorites)}));
}

// ---- renaming ---------------------------------------------------------------------------------

TEST_F(FavoritesPanelTest, LabelEditsRenameOnlyWhatTheyCanAndOnce)
{
    // Runs one whole edit and returns when the edit control is gone, so the next can start
    // cleanly. The keys go to the focused window, hence the focus on the control. A failed
    // assertion leaves the lambda, not the test.
    auto Edit = [&](const std::string& path, const char* pszText, WORD vkEnd) {
        HTREEITEM h = Find(path);
        ASSERT_NE(h, nullptr) << path;
        CEdit* pEdit = Tree().EditLabel(h);
        ASSERT_NE(pEdit, nullptr) << path;
        pEdit->SetWindowText(pszText);
        ::SetFocus(pEdit->m_hWnd);
        PressKey(vkEnd);
        ASSERT_TRUE(PumpUntil([&] { return Tree().GetEditControl() == nullptr; }, 3000)) << path;
    };
    // Enter renames the file and the label, trimmed.
    Edit("alpha", "  beta ", VK_RETURN);
    EXPECT_TRUE(Exists(Fav("beta.url")));
    EXPECT_FALSE(Exists(Fav("alpha.url")));
    ASSERT_NE(Find("beta"), nullptr);
    EXPECT_EQ(2, m_pMain->m_nFavoritesChanged);

    // Esc, no name, a name no file can have, the name of another link:
    // neither files nor label change.
    m_pMain->m_nFavoritesChanged = 0;
    Edit("beta", "gamma", VK_ESCAPE);
    Edit("beta", "   ", VK_RETURN);
    Edit("beta", "a/b", VK_RETURN);
    Edit("beta", "Zeta", VK_RETURN);
    EXPECT_TRUE(Exists(Fav("beta.url")));
    EXPECT_TRUE(Exists(Fav("Zeta.url")));
    EXPECT_FALSE(Exists(Fav("gamma.url")));
    // This is the file that an empty name would have produced.
    EXPECT_FALSE(Exists(Fav(".url")));
    EXPECT_EQ((std::vector<std::string>{"Zeta", "News/", "Deep/", "Empty/", "beta", "gone"}), Items());
    EXPECT_EQ(0, m_pMain->m_nFavoritesChanged);

    // A shortcut renames its .lnk; a folder its own name, and its links
    // open from there.
    Edit("gone", "lost", VK_RETURN);
    EXPECT_TRUE(Exists(Fav("lost.lnk")));
    Edit("News", "Old News", VK_RETURN);
    // News had not been filled when it was renamed, so the click below has to read it from its new
    // path.
    EXPECT_TRUE(Exists(Fav("Old News\\a.url")));
    Click(Find("Old News"));
    ASSERT_TRUE(PumpUntil([&] { return Items(Find("Old News")).size() == 3; }));

    // The end of an edit that already ended (Wine sends a second one) does nothing.
    HTREEITEM hBeta = Find("beta");
    // Builds the notification by hand and sends it while no label is being edited. The sender's id
    // stands both in the header and in wParam, as WM_NOTIFY requires.
    NMTVDISPINFOA info = {};
    info.hdr.hwndFrom = Tree().m_hWnd;
    info.hdr.idFrom = 100;
    info.hdr.code = TVN_ENDLABELEDITA;
    info.item.mask = TVIF_TEXT;
    info.item.hItem = hBeta;
    // An array, because pszText points to text that is not const.
    char szText[] = "delta";
    info.item.pszText = szText;
    PanelWnd().SendMessage(WM_NOTIFY, 100, (LPARAM)&info);
    EXPECT_TRUE(Exists(Fav("beta.url")));
    EXPECT_FALSE(Exists(Fav("delta.url")));

    // Rename from the menu starts the edit.
    Menu(Find("beta"), {'M'});
    EXPECT_TRUE(PumpUntil([&] { return Tree().GetEditControl() != nullptr; }, 3000));
    // Ends the edit, so that none is open when TearDown deletes the panel.
    PressKey(VK_ESCAPE);
    PumpUntil([&] { return Tree().GetEditControl() == nullptr; }, 3000);
}

// ---- groups and quick keys --------------------------------------------------------------------

namespace {

std::vector<std::string> g_groupOffers;
// Answers in place of the dialog: it notes the offered name and address as "name|url" and accepts
// them unchanged.
INT_PTR AcceptMember(CGroupUrlDlg& dlg)
{
    g_groupOffers.push_back(Text(dlg.m_strName) + "|" + Text(dlg.m_strUrl));
    return IDOK;
}

} // namespace

TEST_F(FavoritesPanelTest, ALinkGoesToTheFirstGroupAndToAQuickKeyByItsTarget)
{
    std::string groups;
    ASSERT_TRUE(MakeTempFolder("kvfavgroups", groups));
    CString strOldGroups = theApp.m_strGroupPath;
    theApp.m_strGroupPath = (groups + "\\").c_str();
    // Both groups start with the third page alone, so the start page can appear in one of them
    // only if the command added it.
    for (const char* pszName : {"First.cgp", "Second.cgp"}) {
        std::ofstream out(groups + "\\" + pszName, std::ios::binary);
        out << "[Group]\r\nname0=A\r\nurl0=" << Url("/third.html") << "\r\n";
    }
    auto* pOldAnswer = CGroupUrlDlg::s_pfnAnswer;
    CGroupUrlDlg::s_pfnAnswer = AcceptMember;
    g_groupOffers.clear();

    // G opens the list of groups and Return takes its first entry, First.
    std::vector<std::string> lines = Menu(Find("Zeta"), {'G', VK_RETURN});
    CGroupUrlDlg::s_pfnAnswer = pOldAnswer;
    theApp.m_strGroupPath = strOldGroups;
    // Read into strings, as the folder is removed before the checks.
    std::string first = ReadFile(groups + "\\First.cgp");
    std::string second = ReadFile(groups + "\\Second.cgp");
    RemoveTree(groups);
    EXPECT_EQ((std::vector<std::string>{"Zeta|" + Url("/start.html")}), g_groupOffers);
    EXPECT_NE(first.find(Url("/start.html")), std::string::npos) << first;
    EXPECT_EQ(second.find(Url("/start.html")), std::string::npos) << second;

    // The quick-key dialog opens with the target; the dialog does the rest.
    HWND hKey = nullptr;
    std::string offered;
    CModalScript script;
    script.Then([&] { return (hKey = CModalScript::FindOwnedBox(m_pMain->m_hWnd)) != nullptr; },
                [&] {
                    offered = CModalScript::ItemText(hKey, IDC_KEY_URL);
                    // Cancelled, so the test assigns no quick key.
                    CModalScript::Click(hKey, IDCANCEL);
                });
    script.Start();
    Menu(Find("News"), {VK_ESCAPE});
    Menu(Find("alpha"), {'Q'});
    PumpUntil([&] { return script.Finished(); }, 5000);
    script.Stop();
    EXPECT_EQ(Url("/second.html"), offered);
}

TEST_F(FavoritesPanelTest, TheFramesUpdateOfTheBarsLeavesThePagesButtonsAsThePageHasThem)
{
    CToolBarCtrl& buttons = PanelWnd().m_wndToolBar.GetToolBarCtrl();
    PanelWnd().ToggleFolderOnly();
    // The side bar asks every bar inside it, with the main frame as target,
    // which has no handlers for these buttons.
    PanelWnd().m_wndToolBar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    // With TRUE, MFC disables a button for which it finds no handler. The page has to keep all
    // three usable all the same.
    for (UINT nID : {(UINT)ID_FAVORITES_ADD, (UINT)ID_FAVORITES_ORGANIZE, (UINT)ID_FAVPANE_FOLDER_ONLY})
        EXPECT_TRUE(buttons.IsButtonEnabled(nID)) << nID;
    EXPECT_TRUE(buttons.IsButtonChecked(ID_FAVPANE_FOLDER_ONLY));
    PanelWnd().ToggleFolderOnly();
    // Asked a second time with the flag off, to show that the check mark follows the flag both
    // ways.
    PanelWnd().m_wndToolBar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    EXPECT_FALSE(buttons.IsButtonChecked(ID_FAVPANE_FOLDER_ONLY));
}

TEST_F(FavoritesPanelTest, WithALanguageFileTheMenusAndButtonsAreTranslated)
{
    std::string path = m_user + "\\Other.ini";
    {
        // The inner block closes the stream, so the file is complete before it is loaded.
        std::ofstream out(path, std::ios::binary);
        // Menu items go by command number, but the group item opens a submenu and is named by X0
        // instead. As the checks below show, string 156 is the text for unsetting the startup
        // folder and 762 that of the Add button.
        out << "[Information]\r\nLanguage=Other\r\n[StringTable]\r\n156=Unmark Start\r\n762=Plus\r\n"
               "[MenuFavUrl]\r\nX0=To &Group\r\n32859=Cop&y Address\r\n"
               "[MenuFavFolder]\r\n32862=Open &Each\r\n";
    }
    BOOL bOldUse = theApp.m_bUseLngFile;
    CString strOldFile = theApp.m_strLngFile;
    theApp.m_bUseLngFile = TRUE;
    theApp.m_strLngFile = path.c_str();
    theApp.LoadLngFile(theApp.m_strLngFile);
    // A page made in this language.
    delete m_pPanel;
    // Kept in m_pPanel, so the helpers use the new page and TearDown deletes it.
    m_pPanel = new CFavoritesPanel;
    bool bMade = m_pPanel->Create(&m_parent) && m_pPanel->Fill();
    std::vector<std::string> url, folder, unset;
    char szButton[64] = "";
    if (bMade) {
        CRect rc;
        m_parent.GetClientRect(&rc);
        m_pPanel->GetWindow()->MoveWindow(rc);
        // Makes News the startup folder, so its menu offers the unset text, while Empty still
        // shows the ordinary one.
        m_pMain->m_strStartFolder = Fav("News\\").c_str();
        m_pPanel->Refresh(TRUE);
        url = Menu(Find("alpha"), {VK_ESCAPE});
        folder = Menu(Find("Empty"), {VK_ESCAPE});
        unset = Menu(Find("News"), {VK_ESCAPE});
        PanelWnd().m_wndToolBar.GetToolBarCtrl().SendMessage(TB_GETBUTTONTEXTA, ID_FAVORITES_ADD, (LPARAM)szButton);
    }
    // The language is put back before the first assertion, because a failed ASSERT leaves the test
    // at once and later tests would then run translated.
    theApp.m_bUseLngFile = bOldUse;
    theApp.m_strLngFile = strOldFile;
    theApp.LoadLngFile(theApp.m_strLngFile);
    ASSERT_TRUE(bMade);
    ASSERT_GT(url.size(), 6u);
    EXPECT_EQ("To &Group", url[0]);
    // Separators count as lines: five items and one separator come before Copy, which puts it at
    // index 6.
    EXPECT_EQ("Cop&y Address", url[6]);
    EXPECT_EQ("Rena&me", url[8]) << "what the file leaves out stays";
    ASSERT_GT(folder.size(), 1u);
    EXPECT_EQ("Open &Each", folder[0]);
    ASSERT_GT(unset.size(), 1u);
    EXPECT_EQ("Unmark Start", unset[1]);
    EXPECT_STREQ("Plus", szButton);
}
