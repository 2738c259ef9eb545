// Dragging in the side bar's Favorites tree with the real mouse: a
// temporary Favorites folder and a scratch order key, links and folders
// dragged within a folder, into filled and unfilled folders, copied with
// Ctrl, drops that cannot happen, a folder with order values of its own,
// scrolling at the edge and a folder opening under the resting pointer. The
// files, the tree and the "Order" bytes are checked; the expected bytes come
// from the folder as the system lists it.
#include "app/HtmlViewTestHost.h"

#include "base/IniProfile.h"
#include "favorites/FavoritesPanel.h"
#include "favorites/MenuOrderRegistry.h"
#include "support/CStringText.h"
#include "pages/HeldKey.h"
#include "support/KeyInput.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

const char kScratchKey[] = "Software\\KorvaloTest\\FavoritesDrag\\";
const char kScratchRoot[] = "Software\\KorvaloTest\\FavoritesDrag";

std::vector<BYTE> Le(DWORD dw, int cb)
{
    std::vector<BYTE> out;
    for (int i = 0; i < cb; i++)
        out.push_back((BYTE)(dw >> (8 * i)));
    return out;
}

// The "Order" value the folder's items in this display order should give,
// built from the folder as FindFirstFile lists it: one entry per named
// file, folders first, then files, each group by name without case.
std::vector<BYTE> ExpectedOrder(const std::string& folder, const std::vector<std::string>& displayOrder)
{
    struct Item {
        std::string name;
        std::vector<BYTE> bytes;
        bool bFolder;
    };
    std::vector<Item> items;
    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA((folder + "\\*.*").c_str(), &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return {};
    do {
        int nPosition = -1;
        for (size_t i = 0; i < displayOrder.size(); i++) {
            if (::lstrcmpiA(displayOrder[i].c_str(), fd.cFileName) == 0)
                nPosition = (int)i;
        }
        if (nPosition < 0)
            continue;
        bool bFolder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        WORD wDate = 0, wTime = 0;
        ::FileTimeToDosDateTime(&fd.ftLastWriteTime, &wDate, &wTime);
        size_t cchLong = std::strlen(fd.cFileName), cchShort = std::strlen(fd.cAlternateFileName);
        std::vector<BYTE> e;
        for (auto part : {Le((DWORD)(30 + cchLong + cchShort), 4), Le((DWORD)nPosition, 4),
                          Le((DWORD)(16 + cchLong + cchShort), 2), Le(bFolder ? 0x31 : 0x32, 2),
                          Le(fd.nFileSizeLow, 4), Le(wDate, 2), Le(wTime, 2), Le(bFolder ? 0x10 : 0x20, 2)})
            e.insert(e.end(), part.begin(), part.end());
        e.insert(e.end(), fd.cFileName, fd.cFileName + cchLong + 1);
        e.insert(e.end(), fd.cAlternateFileName, fd.cAlternateFileName + cchShort + 1);
        e.insert(e.end(), 6, 0);
        items.push_back({fd.cFileName, e, bFolder});
    } while (::FindNextFileA(hFind, &fd));
    ::FindClose(hFind);
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.bFolder != b.bFolder)
            return a.bFolder;
        return ::lstrcmpiA(a.name.c_str(), b.name.c_str()) < 0;
    });
    std::vector<BYTE> body;
    for (const Item& item : items)
        body.insert(body.end(), item.bytes.begin(), item.bytes.end());
    std::vector<BYTE> v;
    for (DWORD dw : {(DWORD)8, (DWORD)2, (DWORD)(12 + body.size()), (DWORD)1, (DWORD)items.size()}) {
        auto b = Le(dw, 4);
        v.insert(v.end(), b.begin(), b.end());
    }
    v.insert(v.end(), body.begin(), body.end());
    return v;
}

// A folder's "Order" bytes, empty when it has none.
std::vector<BYTE> ReadOrder(const std::string& relative)
{
    std::string key = std::string(kScratchRoot) + (relative.empty() ? "" : "\\" + relative);
    DWORD cb = 0;
    if (::RegGetValueA(HKEY_CURRENT_USER, key.c_str(), "Order", RRF_RT_REG_BINARY, nullptr, nullptr, &cb) !=
            ERROR_SUCCESS ||
        cb == 0)
        return {};
    std::vector<BYTE> value(cb);
    ::RegGetValueA(HKEY_CURRENT_USER, key.c_str(), "Order", RRF_RT_REG_BINARY, nullptr, value.data(), &cb);
    value.resize(cb);
    return value;
}

bool KeyExists(const std::string& relative)
{
    HKEY hKey = nullptr;
    std::string key = std::string(kScratchRoot) + "\\" + relative;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(hKey);
    return true;
}

void WriteOrder(const std::string& relative, const std::vector<BYTE>& value)
{
    std::string key = std::string(kScratchRoot) + (relative.empty() ? "" : "\\" + relative);
    HKEY hKey = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                               &hKey, nullptr));
    ::RegSetValueExA(hKey, "Order", 0, REG_BINARY, value.data(), (DWORD)value.size());
    ::RegCloseKey(hKey);
}

bool Exists(const std::string& path)
{
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Every file and folder below a folder with the files' contents.
void Snapshot(const std::string& folder, const std::string& prefix, std::map<std::string, std::string>& out)
{
    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA((folder + "\\*.*").c_str(), &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == "..")
            continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out[prefix + name + "\\"] = "";
            Snapshot(folder + "\\" + name, prefix + name + "\\", out);
        } else {
            std::ifstream in(folder + "\\" + name, std::ios::binary);
            out[prefix + name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    } while (::FindNextFileA(hFind, &fd));
    ::FindClose(hFind);
}

// For the input thread, which may not pump the tree's messages.
bool WaitFor(const std::function<bool()>& condition, DWORD dwTimeoutMs = 3000)
{
    DWORD dwStart = ::GetTickCount();
    while (!condition()) {
        if (::GetTickCount() - dwStart > dwTimeoutMs)
            return false;
        ::Sleep(15);
    }
    return true;
}

void MouseTo(POINT pt)
{
    ::SetCursorPos(pt.x, pt.y);
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = MOUSEEVENTF_MOVE;
    ::SendInput(1, &in, sizeof(INPUT));
}

void MouseButton(bool bUp)
{
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = bUp ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
    ::SendInput(1, &in, sizeof(INPUT));
}

// Where the pointer goes over an item.
enum Half { UPPER, LOWER };

class FavoritesTreeDragTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(HtmlViewTestHost::Start()); }
    static void TearDownTestSuite() { HtmlViewTestHost::Stop(); }

    void SetUp() override
    {
        m_pMain = HtmlViewTestHost::MainFrame();
        ASSERT_NE(m_pMain, nullptr);
        m_pMain->ResetHooks();
        ASSERT_TRUE(MakeTempFolder("kvfavdrag", m_fav));
        for (const char* pszFolder : {"News", "Empty", "Deep", "Deep\\Sub"})
            ASSERT_TRUE(::CreateDirectoryA(Fav(pszFolder).c_str(), nullptr));
        for (const char* pszLink : {"Zeta", "alpha", "News\\a", "News\\b", "News\\c", "Deep\\Sub\\x"})
            UrlFile(std::string(pszLink) + ".url", std::string("http://127.0.0.1/") + pszLink);

        ::RegDeleteTreeA(HKEY_CURRENT_USER, kScratchRoot);
        m_pszOldBaseKey = CMenuOrder::s_pszBaseKey;
        CMenuOrder::s_pszBaseKey = kScratchKey;
        // Zeta, then News; in News c first.
        WriteOrder("", ExpectedOrder(m_fav, {"Zeta.url", "News"}));
        WriteOrder("News", ExpectedOrder(Fav("News"), {"c.url"}));
        WriteOrder("Deep", ExpectedOrder(Fav("Deep"), {"Sub"}));

        m_pMain->m_bUseDefaultFavPath = FALSE;
        m_pMain->m_strFavPath = m_fav.c_str();
        m_pMain->m_bShowHiddenFav = FALSE;
        m_pMain->m_strStartFolder.Empty();
        m_pMain->m_nFavoritesChanged = 0;

        ASSERT_TRUE(m_parent.CreateEx(WS_EX_TOPMOST, nullptr, "favorites drag", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                                      60, 60, 260, 420, nullptr, nullptr));
        m_pPanel = new CFavoritesPanel;
        ASSERT_TRUE(m_pPanel->Create(&m_parent));
        CRect rc;
        m_parent.GetClientRect(&rc);
        m_pPanel->GetWindow()->MoveWindow(rc);
        ASSERT_TRUE(m_pPanel->Fill());
        ToFront();
        ASSERT_EQ((std::vector<std::string>{"Zeta", "News/", "Deep/", "Empty/", "alpha"}), Items());
    }
    void TearDown() override
    {
        MouseButton(true);
        delete m_pPanel;
        m_pPanel = nullptr;
        m_parent.DestroyWindow();
        m_pMain->m_strStartFolder.Empty();
        m_pMain->m_nFavoritesChanged = 0;
        CMenuOrder::s_pszBaseKey = m_pszOldBaseKey;
        ::RegDeleteTreeA(HKEY_CURRENT_USER, kScratchRoot);
        RemoveTree(m_fav);
    }

    std::string Fav(const std::string& relative) { return m_fav + "\\" + relative; }
    void UrlFile(const std::string& name, const std::string& url)
    {
        std::ofstream out(Fav(name), std::ios::binary);
        out << "[InternetShortcut]\r\nURL=" << url << "\r\n";
    }
    CFavoritesTreeCtrl& Tree() { return static_cast<CFavoritesPanelWnd*>(m_pPanel->GetWindow())->m_wndTree; }

    // The children's labels: a folder with "/", the bold one with "*".
    std::vector<std::string> Items(HTREEITEM hParent = nullptr)
    {
        CFavoritesTreeCtrl& tree = Tree();
        std::vector<std::string> out;
        for (HTREEITEM h = hParent ? tree.GetChildItem(hParent) : tree.GetRootItem(); h;
             h = tree.GetNextSiblingItem(h)) {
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
            size_t nSlash = path.find('/', nStart);
            std::string name = path.substr(nStart, nSlash == std::string::npos ? std::string::npos : nSlash - nStart);
            HTREEITEM h = hParent ? tree.GetChildItem(hParent) : tree.GetRootItem();
            while (h && Text(tree.GetItemText(h)) != name)
                h = tree.GetNextSiblingItem(h);
            if (!h || nSlash == std::string::npos)
                return h;
            hParent = h;
            nStart = nSlash + 1;
        }
    }
    // A screen point on the item's label: its middle, or near the top or
    // the bottom of its line.
    POINT ItemPoint(HTREEITEM h, int nHalf = -1)
    {
        CRect rc;
        Tree().GetItemRect(h, &rc, TRUE);
        POINT pt = {rc.left + 4, nHalf == UPPER ? rc.top + 2 : nHalf == LOWER ? rc.bottom - 2 : (rc.top + rc.bottom) / 2};
        ::ClientToScreen(Tree().m_hWnd, &pt);
        return pt;
    }
    // Where to press on an item: its image (a press on the label of the
    // selected item starts an edit, not a drag), and never twice running
    // on one spot, which would be a double click.
    POINT PressPoint(HTREEITEM h)
    {
        CRect rc;
        Tree().GetItemRect(h, &rc, TRUE);
        POINT pt = {rc.left - 13 + (m_nPresses++ % 2) * 8, (rc.top + rc.bottom) / 2};
        ::ClientToScreen(Tree().m_hWnd, &pt);
        return pt;
    }
    void ToFront()
    {
        PumpUntil([&] {
            ::SetForegroundWindow(m_parent.m_hWnd);
            return ::GetForegroundWindow() == m_parent.m_hWnd;
        }, 3000);
    }
    // Fills and opens a folder by a click on it.
    // An in-place edit of the item's label, ended as Enter ends it.
    void Rename(const std::string& path, const char* pszText)
    {
        HTREEITEM h = Find(path);
        ASSERT_NE(h, nullptr) << path;
        CEdit* pEdit = Tree().EditLabel(h);
        ASSERT_NE(pEdit, nullptr) << path;
        pEdit->SetWindowText(pszText);
        Tree().SendMessage(TVM_ENDEDITLABELNOW, FALSE);
        ASSERT_TRUE(PumpUntil([&] { return Tree().GetEditControl() == nullptr; }, 3000)) << path;
    }
    void Open(const std::string& path)
    {
        HTREEITEM h = Find(path);
        ASSERT_NE(h, nullptr) << path;
        ToFront();
        MouseTo(PressPoint(h));
        MouseButton(false);
        MouseButton(true);
        ASSERT_TRUE(PumpUntil([&] { return (Tree().GetItemState(h, TVIS_EXPANDED) & TVIS_EXPANDED) != 0; }, 3000))
            << path;
        // Away, so that the next press is no double click.
        PumpUntil([] { return false; }, 50);
    }

    // Presses the mouse on hFrom, moves it past the drag threshold, then as
    // during() says (on the input thread, pointer positions taken before),
    // and lets go once the tree aims where it should. FALSE when the drag
    // did not start or the tree did not aim there.
    struct DragSteps {
        std::vector<POINT> points;   // visited in turn
        HTREEITEM hTarget = nullptr;
        BOOL bOnto = FALSE;
        bool bCtrl = false;
        // Run on the input thread once the tree aims at the target; the
        // button goes up after it.
        std::function<void()> atTarget;
    };
    bool Drag(HTREEITEM hFrom, const DragSteps& steps)
    {
        if (!hFrom)
            return false;
        ToFront();
        POINT ptFrom = PressPoint(hFrom);
        CFavoritesTreeCtrl& tree = Tree();
        std::atomic<bool> bDone{false};
        bool bStarted = false, bAimed = false;
        // Ctrl as the tree reads it at the drop.
        std::unique_ptr<HeldKey> ctrl(steps.bCtrl ? new HeldKey(VK_CONTROL) : nullptr);
        std::thread input([&] {
            MouseTo(ptFrom);
            MouseButton(false);
            for (int i = 1; i <= 4; i++) {
                ::Sleep(20);
                MouseTo(POINT{ptFrom.x + 5 * i, ptFrom.y});
            }
            bStarted = WaitFor([&] { return tree.m_bDragging != FALSE; });
            for (POINT pt : steps.points) {
                ::Sleep(20);
                MouseTo(pt);
            }
            bAimed = WaitFor([&] { return tree.m_hDropTarget == steps.hTarget && tree.m_bDropOnto == steps.bOnto; });
            if (steps.atTarget)
                steps.atTarget();
            MouseButton(true);
            WaitFor([&] { return !tree.m_bDragging; });
            bDone = true;
        });
        PumpUntil([&] { return bDone.load(); }, 20000);
        input.join();
        PumpUntil([] { return false; }, 30);
        EXPECT_TRUE(bStarted) << "no drag";
        EXPECT_TRUE(bAimed) << "the drop went elsewhere";
        return bStarted && bAimed;
    }
    bool DragOnto(HTREEITEM hFrom, HTREEITEM hOver, Half half, HTREEITEM hTarget, BOOL bOnto, bool bCtrl = false)
    {
        if (!hOver)
            return false;
        DragSteps steps;
        steps.points = {ItemPoint(hOver, half)};
        steps.hTarget = hTarget;
        steps.bOnto = bOnto;
        steps.bCtrl = bCtrl;
        return Drag(hFrom, steps);
    }

    CTestMainFrame* m_pMain = nullptr;
    std::string m_fav;
    const char* m_pszOldBaseKey = nullptr;
    CWnd m_parent;
    CFavoritesPanel* m_pPanel = nullptr;
    int m_nPresses = 0;
};

} // namespace

TEST_F(FavoritesTreeDragTest, WithinItsFolderALinkGoesAfterTheItemOrFirstAndOnlyTheOrderChanges)
{
    Open("News");
    ASSERT_EQ((std::vector<std::string>{"c", "a", "b"}), Items(Find("News")));
    std::map<std::string, std::string> before, after;
    Snapshot(m_fav, "", before);

    // The lower half of c: directly after it.
    ASSERT_TRUE(DragOnto(Find("News/b"), Find("News/c"), LOWER, Find("News/c"), TRUE));
    EXPECT_EQ((std::vector<std::string>{"c", "b", "a"}), Items(Find("News")));
    EXPECT_EQ(ExpectedOrder(Fav("News"), {"c.url", "b.url", "a.url"}), ReadOrder("News"));
    EXPECT_EQ(2, m_pMain->m_nFavoritesChanged);

    // The upper half of the first item: the folder's first.
    ASSERT_TRUE(DragOnto(Find("News/a"), Find("News/c"), UPPER, Find("News"), TRUE));
    EXPECT_EQ((std::vector<std::string>{"a", "c", "b"}), Items(Find("News")));
    EXPECT_EQ(ExpectedOrder(Fav("News"), {"a.url", "c.url", "b.url"}), ReadOrder("News"));
    Snapshot(m_fav, "", after);
    EXPECT_EQ(before, after) << "files moved";

    // A moved link still opens its address.
    HTREEITEM hA = Find("News/a");
    CString strTarget;
    ASSERT_TRUE(Tree().GetItemTarget(hA, strTarget));
    EXPECT_EQ("http://127.0.0.1/News\\a", Text(strTarget));

    // Above the very first item there is no drop.
    std::vector<BYTE> top = ReadOrder("");
    ASSERT_TRUE(DragOnto(Find("alpha"), Find("Zeta"), UPPER, nullptr, FALSE));
    EXPECT_EQ((std::vector<std::string>{"Zeta", "News/", "Deep/", "Empty/", "alpha"}), Items());
    EXPECT_EQ(top, ReadOrder(""));
}

TEST_F(FavoritesTreeDragTest, IntoAFilledFolderALinkIsLastIntoAnUnfilledOneItOnlyMoves)
{
    Open("News");
    // Above the first item of an opened folder: into it, as its last.
    ASSERT_TRUE(DragOnto(Find("alpha"), Find("News/c"), UPPER, Find("News"), TRUE));
    EXPECT_TRUE(Exists(Fav("News\\alpha.url")));
    EXPECT_FALSE(Exists(Fav("alpha.url")));
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b", "alpha"}), Items(Find("News")));
    EXPECT_EQ((std::vector<std::string>{"Zeta", "News/", "Deep/", "Empty/"}), Items());
    EXPECT_EQ(ExpectedOrder(Fav("News"), {"c.url", "a.url", "b.url", "alpha.url"}), ReadOrder("News"));
    EXPECT_EQ(ExpectedOrder(m_fav, {"Zeta.url", "News", "Deep", "Empty"}), ReadOrder(""));

    // The lower half of a folder never opened: the file goes, no item, no
    // order of that folder.
    ASSERT_TRUE(DragOnto(Find("Zeta"), Find("Empty"), LOWER, Find("Empty"), TRUE));
    EXPECT_TRUE(Exists(Fav("Empty\\Zeta.url")));
    EXPECT_FALSE(Exists(Fav("Zeta.url")));
    EXPECT_TRUE(Items(Find("Empty")).empty());
    EXPECT_TRUE(ReadOrder("Empty").empty());
    EXPECT_EQ(ExpectedOrder(m_fav, {"News", "Deep", "Empty"}), ReadOrder(""));
    Open("Empty");
    EXPECT_EQ((std::vector<std::string>{"Zeta"}), Items(Find("Empty")));
    EXPECT_EQ(2, m_pMain->m_nFavoritesChanged);
}

TEST_F(FavoritesTreeDragTest, WithCtrlHeldALinkIsCopiedAndBothOrdersAreSaved)
{
    Open("News");
    ASSERT_TRUE(DragOnto(Find("alpha"), Find("News"), LOWER, Find("News"), TRUE, true));
    EXPECT_TRUE(Exists(Fav("News\\alpha.url")));
    EXPECT_TRUE(Exists(Fav("alpha.url")));
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b", "alpha"}), Items(Find("News")));
    EXPECT_EQ((std::vector<std::string>{"Zeta", "News/", "Deep/", "Empty/", "alpha"}), Items());
    EXPECT_EQ(ExpectedOrder(Fav("News"), {"c.url", "a.url", "b.url", "alpha.url"}), ReadOrder("News"));
    EXPECT_EQ(ExpectedOrder(m_fav, {"Zeta.url", "News", "Deep", "Empty", "alpha.url"}), ReadOrder(""));
}

TEST_F(FavoritesTreeDragTest, ADropThatCannotHappenChangesNothing)
{
    UrlFile("News\\alpha.url", "http://127.0.0.1/other");
    Open("News");
    Open("Deep");
    // A full rebuild is owed from before.
    m_pMain->m_nFavoritesChanged = 1;
    std::map<std::string, std::string> before;
    Snapshot(m_fav, "", before);
    std::vector<std::vector<BYTE>> orders = {ReadOrder(""), ReadOrder("News"), ReadOrder("Deep")};
    std::vector<std::string> top = Items(), news = Items(Find("News")), deep = Items(Find("Deep"));

    const struct {
        const char* pszCase;
        const char* pszFrom;
        const char* pszOver;
    } kCases[] = {
        {"the name is taken there", "alpha", "News"},
        {"a folder onto itself", "Deep", "Deep"},
        {"a folder into its own sub-folder", "Deep", "Deep/Sub"},
    };
    for (const auto& c : kCases) {
        HTREEITEM hOver = Find(c.pszOver);
        ASSERT_TRUE(DragOnto(Find(c.pszFrom), hOver, LOWER, hOver, TRUE)) << c.pszCase;
        std::map<std::string, std::string> after;
        Snapshot(m_fav, "", after);
        EXPECT_EQ(before, after) << c.pszCase;
        EXPECT_EQ(top, Items()) << c.pszCase;
        EXPECT_EQ(news, Items(Find("News"))) << c.pszCase;
        EXPECT_EQ(deep, Items(Find("Deep"))) << c.pszCase;
        EXPECT_EQ(orders, (std::vector<std::vector<BYTE>>{ReadOrder(""), ReadOrder("News"), ReadOrder("Deep")}))
            << c.pszCase;
        EXPECT_EQ(1, m_pMain->m_nFavoritesChanged) << c.pszCase;
    }
}

TEST_F(FavoritesTreeDragTest, AMovedFolderTakesItsOrderValuesAndTheStartupFolderAlong)
{
    WriteOrder("Deep\\Sub", ExpectedOrder(Fav("Deep\\Sub"), {"x.url"}));
    std::vector<BYTE> deepOrder = ReadOrder("Deep"), subOrder = ReadOrder("Deep\\Sub");
    m_pMain->m_strStartFolder = (Fav("Deep\\Sub") + "\\").c_str();
    Open("News");

    // Onto an opened folder: its last item.
    ASSERT_TRUE(DragOnto(Find("Deep"), Find("News"), LOWER, Find("News"), TRUE));
    EXPECT_TRUE(Exists(Fav("News\\Deep\\Sub\\x.url")));
    EXPECT_FALSE(Exists(Fav("Deep")));
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b", "Deep/"}), Items(Find("News")));
    EXPECT_EQ((std::vector<std::string>{"Zeta", "News/", "Empty/", "alpha"}), Items());
    EXPECT_EQ(deepOrder, ReadOrder("News\\Deep"));
    EXPECT_EQ(subOrder, ReadOrder("News\\Deep\\Sub"));
    EXPECT_FALSE(KeyExists("Deep"));
    EXPECT_EQ(ExpectedOrder(Fav("News"), {"c.url", "a.url", "b.url", "Deep"}), ReadOrder("News"));
    // The startup folder inside it went along, and shows bold there.
    EXPECT_EQ(Fav("News\\Deep\\Sub") + "\\", Text(m_pMain->m_strStartFolder));
    Open("News/Deep");
    EXPECT_EQ((std::vector<std::string>{"*Sub/"}), Items(Find("News/Deep")));

    // The startup folder itself moved: the bold item follows it.
    m_pMain->m_strStartFolder = (Fav("News\\Deep") + "\\").c_str();
    Tree().SetStartFolderItem(Find("News/Deep"));
    ASSERT_TRUE(DragOnto(Find("News/Deep"), Find("Zeta"), LOWER, Find("Zeta"), TRUE));
    EXPECT_EQ((std::vector<std::string>{"Zeta", "*Deep/", "News/", "Empty/", "alpha"}), Items());
    EXPECT_EQ(Fav("Deep") + "\\", Text(m_pMain->m_strStartFolder));
    EXPECT_TRUE(Exists(Fav("Deep\\Sub\\x.url")));
    EXPECT_EQ(subOrder, ReadOrder("Deep\\Sub"));
    EXPECT_FALSE(KeyExists("News\\Deep"));
    EXPECT_EQ(ExpectedOrder(m_fav, {"Zeta.url", "Deep", "News", "Empty", "alpha.url"}), ReadOrder(""));
}

TEST_F(FavoritesTreeDragTest, ARenameSavesTheFoldersOrderAndMovesAFoldersValues)
{
    Open("News");
    ASSERT_TRUE(DragOnto(Find("News/a"), Find("News/b"), LOWER, Find("News/b"), TRUE));
    ASSERT_EQ((std::vector<std::string>{"c", "b", "a"}), Items(Find("News")));
    WriteOrder("News\\Inner", ExpectedOrder(Fav("News"), {"c.url"}));
    std::vector<BYTE> inner = ReadOrder("News\\Inner");

    Rename("News/b", "bee");
    EXPECT_TRUE(Exists(Fav("News\\bee.url")));
    EXPECT_EQ(ExpectedOrder(Fav("News"), {"c.url", "bee.url", "a.url"}), ReadOrder("News"));

    Rename("News", "Daily");
    EXPECT_TRUE(Exists(Fav("Daily\\bee.url")));
    EXPECT_EQ(ExpectedOrder(Fav("Daily"), {"c.url", "bee.url", "a.url"}), ReadOrder("Daily"));
    EXPECT_EQ(inner, ReadOrder("Daily\\Inner"));
    EXPECT_FALSE(KeyExists("News"));
    EXPECT_EQ(ExpectedOrder(m_fav, {"Zeta.url", "Daily", "Deep", "Empty", "alpha.url"}), ReadOrder(""));
}

TEST_F(FavoritesTreeDragTest, ARenamedFolderTakesTheStartupFolderAlong)
{
    // A folder holding the startup folder.
    m_pMain->m_strStartFolder = (Fav("Deep\\Sub") + "\\").c_str();
    Rename("Deep", "Deeper");
    ASSERT_TRUE(Exists(Fav("Deeper\\Sub\\x.url")));
    EXPECT_EQ(Fav("Deeper\\Sub") + "\\", Text(m_pMain->m_strStartFolder));

    // The startup folder itself: the setting follows and the item stays bold.
    m_pMain->m_strStartFolder = (Fav("Deeper") + "\\").c_str();
    Tree().SetStartFolderItem(Find("Deeper"));
    Rename("Deeper", "Down");
    EXPECT_EQ(Fav("Down") + "\\", Text(m_pMain->m_strStartFolder));
    EXPECT_EQ((std::vector<std::string>{"Zeta", "News/", "*Down/", "Empty/", "alpha"}), Items());

    // Another folder, and a link, leave it alone.
    Rename("Empty", "Vacant");
    Rename("alpha", "Down");
    EXPECT_TRUE(Exists(Fav("Vacant")));
    EXPECT_TRUE(Exists(Fav("Down.url")));
    EXPECT_EQ(Fav("Down") + "\\", Text(m_pMain->m_strStartFolder));
}

TEST_F(FavoritesTreeDragTest, OutsideADragTheStatusBarShowsTheLinkUnderThePointer)
{
    ToFront();
    // The pointer may rest on an item from an earlier test: start from empty
    // space with nothing hovered, so that every item below is a change.
    CRect rc;
    Tree().GetClientRect(&rc);
    POINT ptEmpty = {rc.left + 20, rc.bottom - 4};
    ::ClientToScreen(Tree().m_hWnd, &ptEmpty);
    MouseTo(ptEmpty);
    PumpUntil([] { return false; }, 100);
    Tree().m_hLastHover = nullptr;
    m_pMain->m_pageCalls.clear();
    auto Over = [&](const char* pszPath, const std::string& expected) {
        MouseTo(ItemPoint(Find(pszPath)));
        EXPECT_TRUE(PumpUntil([&] {
            return !m_pMain->m_pageCalls.empty() && m_pMain->m_pageCalls.back() == expected;
        }, 3000)) << pszPath << ": " << (m_pMain->m_pageCalls.empty() ? "" : m_pMain->m_pageCalls.back());
    };
    Over("Zeta", "Status http://127.0.0.1/Zeta");
    Over("News", "Status ");
    Over("alpha", "Status http://127.0.0.1/alpha");
}

TEST_F(FavoritesTreeDragTest, NearTheBottomEdgeTheTreeScrollsAndAimsAtTheLastVisibleItem)
{
    for (int i = 0; i < 40; i++)
        UrlFile("many " + std::to_string(100 + i) + ".url", "http://127.0.0.1/many");
    m_pPanel->Refresh(TRUE);
    HTREEITEM hFirst = Tree().GetFirstVisibleItem();
    ASSERT_NE(hFirst, nullptr);
    CRect rc;
    Tree().GetClientRect(&rc);
    POINT ptBelow = {rc.left + 40, rc.bottom + 90};
    ::ClientToScreen(Tree().m_hWnd, &ptBelow);

    // Right of the tree nothing scrolls and nothing is aimed at.
    POINT ptAside = {rc.right + 60, (rc.top + rc.bottom) / 2};
    ::ClientToScreen(Tree().m_hWnd, &ptAside);

    CFavoritesTreeCtrl& tree = Tree();
    bool bScrolled = false, bAimsAtLast = false;
    POINT ptFrom = PressPoint(Find("Zeta"));
    std::atomic<bool> bDone{false};
    std::thread input([&] {
        MouseTo(ptFrom);
        MouseButton(false);
        for (int i = 1; i <= 4; i++) {
            ::Sleep(20);
            MouseTo(POINT{ptFrom.x + 5 * i, ptFrom.y});
        }
        WaitFor([&] { return tree.m_bDragging != FALSE; });
        MouseTo(ptBelow);
        bScrolled = WaitFor([&] { return tree.GetFirstVisibleItem() != hFirst; });
        bAimsAtLast = WaitFor([&] {
            HTREEITEM hLast = tree.GetFirstVisibleItem();
            UINT nVisible = (UINT)tree.SendMessage(TVM_GETVISIBLECOUNT);
            for (UINT i = 1; hLast && i < nVisible && tree.GetNextVisibleItem(hLast); i++)
                hLast = tree.GetNextVisibleItem(hLast);
            return tree.m_hDropTarget == hLast && tree.GetDropHilightItem() == hLast;
        });
        MouseTo(ptAside);
        WaitFor([&] { return tree.m_hDropTarget == nullptr; });
        MouseButton(true);
        WaitFor([&] { return !tree.m_bDragging; });
        bDone = true;
    });
    PumpUntil([&] { return bDone.load(); }, 20000);
    input.join();
    EXPECT_TRUE(bScrolled);
    EXPECT_TRUE(bAimsAtLast);
}

TEST_F(FavoritesTreeDragTest, AFolderOpensWhenThePointerRestsOnItTwoSeconds)
{
    CFavoritesTreeCtrl& tree = Tree();
    HTREEITEM hDeep = Find("Deep"), hNews = Find("News");
    DWORD dwArrived = 0, dwOpened = 0;
    DragSteps steps;
    // A while over Deep first: News's time counts from reaching News.
    steps.points = {ItemPoint(hDeep, LOWER)};
    steps.hTarget = hDeep;
    steps.bOnto = TRUE;
    POINT ptNews = ItemPoint(hNews, LOWER);
    POINT ptNowhere = ItemPoint(Find("Zeta"), UPPER);
    steps.atTarget = [&] {
        ::Sleep(1200);
        MouseTo(ptNews);
        if (!WaitFor([&] { return tree.m_hDropTarget == hNews; }))
            return;
        dwArrived = ::GetTickCount();
        if (WaitFor([&] { return (tree.GetItemState(hNews, TVIS_EXPANDED) & TVIS_EXPANDED) != 0; }, 4000))
            dwOpened = ::GetTickCount();
        MouseTo(ptNowhere);
        WaitFor([&] { return tree.m_hDropTarget == nullptr; });
    };
    Drag(Find("alpha"), steps);
    ASSERT_NE(0u, dwOpened) << "News never opened";
    EXPECT_GE(dwOpened - dwArrived, 1800u);
    EXPECT_EQ((std::vector<std::string>{"c", "a", "b"}), Items(hNews));
    EXPECT_TRUE(Items(hDeep).empty()) << "Deep opened";
    EXPECT_TRUE(::GetFileAttributesA(Fav("alpha.url").c_str()) != INVALID_FILE_ATTRIBUTES);
}
