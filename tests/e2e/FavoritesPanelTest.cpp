// The side bar's Favorites page of Korvalo.exe seen from outside: shown at
// start by "ExpBar", its tree in the order of an order value the test wrote
// (Wine's directory order is not the names'), a click filling a folder and
// another loading a loopback page in a tab, and the View / Side Bar /
// Favorites command hiding the bar for this run and the next.
#include "support/TestHttpServer.h"

#include "e2e/ProgramFolder.h"
#include "e2e/ProgramWindows.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

namespace {

// Drives the running program from a second process: it prepares a favorites folder, an ini file
// and a registry order value, starts the program, then clicks, drags and posts commands at its
// windows. RemoteTree reads the labels and rectangles of the program's tree view, and those give
// the points for the mouse. Results show in the tree, in the test server's request log, on disk
// and in the ini file. All set-up has to be written before the start. Each normal exit clears
// m_process, since TearDown kills a process still recorded there.
const char kPages[] = KORVALO_TEST_DATA "/e2e";
const char kOrderKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MenuOrder\\Favorites";
const UINT kViewSideBarFavorites = 32793;

// Lowest byte first, whatever the byte order of the machine: 39 becomes 27 00 00 00 in hex.
std::vector<BYTE> Dword(DWORD dw)
{
    return {(BYTE)dw, (BYTE)(dw >> 8), (BYTE)(dw >> 16), (BYTE)(dw >> 24)};
}

// An order value as the shell stores it: the names at their positions.
std::vector<BYTE> OrderValue(const std::vector<std::pair<std::string, bool>>& items)
{
    // The entries are built first because the header written before them holds their total size.
    std::vector<BYTE> entries;
    int nPosition = 0;
    for (const auto& item : items) {
        const std::string& name = item.first;
        // The fixed parts of an entry take 4 + 4 + 2 + 2 + 8 + 2 + 8 = 30 bytes, and the name
        // comes on top without a terminator of its own. "Zebra.url" has 9 characters, so its entry
        // is 39 bytes long. A field added or dropped below has to change the 30 as well.
        std::vector<BYTE> e = Dword((DWORD)(30 + name.size()));
        for (BYTE b : Dword((DWORD)nPosition++))
            e.push_back(b);
        // This inner size starts at its own two bytes: 2 + 2 + 8 + 2 = 14, the name, and the first
        // two of the eight zero bytes behind it, which end the name. For "Zebra.url" that is 25.
        WORD wSize = (WORD)(16 + name.size());
        e.insert(e.end(), {(BYTE)wSize, (BYTE)(wSize >> 8), (BYTE)(item.second ? 0x31 : 0x32), 0});
        e.insert(e.end(), 8, 0);
        e.insert(e.end(), {(BYTE)(item.second ? 0x10 : 0x20), 0});
        e.insert(e.end(), name.begin(), name.end());
        e.insert(e.end(), 8, 0);
        entries.insert(entries.end(), e.begin(), e.end());
    }
    std::vector<BYTE> v;
    // Five DWORDs, 20 bytes, lead the entries. The third counts from itself to the end: itself,
    // the two after it and the entries, hence 12. Four entries of 39, 34, 39 and 35 bytes make
    // 147, so it holds 159 and the whole value is 167 bytes long.
    for (DWORD dw : {(DWORD)8, (DWORD)2, (DWORD)(12 + entries.size()), (DWORD)1, (DWORD)items.size()}) {
        auto b = Dword(dw);
        v.insert(v.end(), b.begin(), b.end());
    }
    v.insert(v.end(), entries.begin(), entries.end());
    return v;
}

// Another process's tree view, read through memory of that process.
class RemoteTree {
public:
    // The system does not translate pointers in tree view messages between processes, so
    // structures and text buffers have to lie in the memory of the process that owns the tree. One
    // block of 4096 bytes there serves all calls. If the process can't be opened or the block
    // can't be had, m_pRemote stays null and the readers return empty results.
    RemoteTree(DWORD dwProcessId, HWND hTree) : m_hTree(hTree)
    {
        m_hProcess = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, dwProcessId);
        if (m_hProcess)
            m_pRemote = (char*)::VirtualAllocEx(m_hProcess, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE);
    }
    // The block is freed before the handle is closed, because freeing it needs the handle.
    ~RemoteTree()
    {
        if (m_pRemote)
            ::VirtualFreeEx(m_hProcess, m_pRemote, 0, MEM_RELEASE);
        if (m_hProcess)
            ::CloseHandle(m_hProcess);
    }
    // Item handles and codes travel in the message parameters themselves, so walking the tree
    // needs no remote memory.
    HTREEITEM Next(HTREEITEM hItem, UINT nCode) const
    {
        return (HTREEITEM)::SendMessageA(m_hTree, TVM_GETNEXTITEM, nCode, (LPARAM)hItem);
    }
    // Writes the request to the start of the remote block, lets the tree fill in the text 1024
    // bytes further on, and copies that text back. An item whose label can't be read gives an
    // empty string.
    std::string Text(HTREEITEM hItem) const
    {
        if (!m_pRemote)
            return "";
        TVITEMA item = {};
        item.mask = TVIF_TEXT;
        item.hItem = hItem;
        // An address in the other process, to be used there and never read through here. The
        // structure before it fits in the first 1024 bytes, and the 512 for the text end well
        // inside the block.
        item.pszText = m_pRemote + 1024;
        item.cchTextMax = 512;
        ::WriteProcessMemory(m_hProcess, m_pRemote, &item, sizeof(item), nullptr);
        // Zeroed, and read one byte short of its size, so the text is terminated even when the
        // label fills the buffer.
        char sz[512] = "";
        if (::SendMessageA(m_hTree, TVM_GETITEMA, 0, (LPARAM)m_pRemote))
            ::ReadProcessMemory(m_hProcess, m_pRemote + 1024, sz, sizeof(sz) - 1, nullptr);
        return sz;
    }
    // The labels below hParent (NULL: the top level).
    std::vector<std::string> Children(HTREEITEM hParent) const
    {
        std::vector<std::string> out;
        for (HTREEITEM h = hParent ? Next(hParent, TVGN_CHILD) : Next(nullptr, TVGN_ROOT); h; h = Next(h, TVGN_NEXT))
            out.push_back(Text(h));
        return out;
    }
    // Looks one level deep, at the direct children of hParent or at the top level for null, and
    // returns the first item with exactly this label.
    HTREEITEM Find(HTREEITEM hParent, const std::string& text) const
    {
        for (HTREEITEM h = hParent ? Next(hParent, TVGN_CHILD) : Next(nullptr, TVGN_ROOT); h; h = Next(h, TVGN_NEXT)) {
            if (Text(h) == text)
                return h;
        }
        return nullptr;
    }
    // The item's label in the tree's client area; empty when not shown.
    RECT LabelRect(HTREEITEM hItem) const
    {
        // Stays all zero when the tree reports no rectangle, which is how LabelPoint recognizes an
        // item that is not shown.
        RECT rc = {};
        if (!m_pRemote)
            return rc;
        ::WriteProcessMemory(m_hProcess, m_pRemote, &hItem, sizeof(hItem), nullptr);
        // The message takes the item's handle from the first bytes of the very rectangle it fills,
        // so the handle is written there first and overwritten by the answer. TRUE asks for the
        // label alone, not the whole row.
        if (::SendMessageA(m_hTree, TVM_GETITEMRECT, TRUE, (LPARAM)m_pRemote))
            ::ReadProcessMemory(m_hProcess, m_pRemote, &rc, sizeof(rc), nullptr);
        return rc;
    }
    // A point on the item's label, in the tree's client area.
    POINT LabelPoint(HTREEITEM hItem) const
    {
        RECT rc = LabelRect(hItem);
        if (::IsRectEmpty(&rc))
            return POINT{-1, -1};
        // Four pixels into the label and halfway down: a label from x 20 and y 32 to 48 gives the
        // point 24, 40.
        return POINT{rc.left + 4, (rc.top + rc.bottom) / 2};
    }

private:
    HWND m_hTree;
    HANDLE m_hProcess = nullptr;
    char* m_pRemote = nullptr;
};

class FavoritesPanelTest : public ::testing::Test {
protected:
    // The order key belongs to the user's registry, not to the program folder, so a value left by
    // an earlier run would change the order seen here. It is deleted both before and after each
    // test.
    void SetUp() override
    {
        ASSERT_TRUE(m_server.Start());
        ::RegDeleteTreeA(HKEY_CURRENT_USER, kOrderKey);
    }
    void TearDown() override
    {
        if (m_process.hProcess)
            ProgramFolder::Kill(m_process);
        ::RegDeleteTreeA(HKEY_CURRENT_USER, kOrderKey);
    }

    // An empty relative path means the favorites folder itself, another one the key of a
    // sub-folder below it. A failed assertion leaves only this helper, not the test that called
    // it.
    void WriteOrder(const std::string& relative, const std::vector<BYTE>& value)
    {
        std::string key = std::string(kOrderKey) + (relative.empty() ? "" : "\\" + relative);
        HKEY hKey = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, ::RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                                   nullptr, &hKey, nullptr));
        ::RegSetValueExA(hKey, "Order", 0, REG_BINARY, value.data(), (DWORD)value.size());
        ::RegCloseKey(hKey);
    }
    // The path is relative to Fav, and the tree shows the name without its ".url".
    void Shortcut(const std::string& relative, const std::string& url)
    {
        m_folder.WriteFile("Fav\\" + relative, "[InternetShortcut]\r\nURL=" + url + "\r\n");
    }
    bool Requested(const std::string& path)
    {
        for (const CTestHttpRequest& request : m_server.Requests()) {
            if (request.path == path)
                return true;
        }
        return false;
    }
    // The tree of the side bar's Favorites page, once it is there.
    HWND FindTree(HWND hMain) { return FindChildOfClass(hMain, WC_TREEVIEWA); }

    CTestHttpServer m_server{kPages};
    ProgramFolder m_folder;
    ProgramFolder::Process m_process{};
};

TEST_F(FavoritesPanelTest, ThePageShowsTheStoredOrderOpensLinksAndGoesWithItsCommand)
{
    // CreateDirectoryA makes one level at a time, so Fav has to come before its sub-folders.
    ASSERT_TRUE(::CreateDirectoryA(m_folder.Path("Fav").c_str(), nullptr));
    for (const char* pszFolder : {"Fav\\Music", "Fav\\Work"})
        ASSERT_TRUE(::CreateDirectoryA(m_folder.Path(pszFolder).c_str(), nullptr));
    Shortcut("Apple.url", m_server.Url("/start.html"));
    Shortcut("Zebra.url", m_server.Url("/second.html"));
    Shortcut("Music\\Song.url", m_server.Url("/third.html"));
    // Name order would be Music, Work, Apple, Zebra.
    WriteOrder("", OrderValue({{"Zebra.url", false}, {"Work", true}, {"Apple.url", false}, {"Music", true}}));
    m_folder.WriteFile("User\\Korvalo.ini",
                       std::string(kQuietSettings) +
                           "StartupMode=6\r\nUseDefaultFavPath=0\r\nFavPath=.\\Fav\r\nExpBar=Favorites\r\n");

    m_process = m_folder.Start("");
    HWND hMain = ProgramFolder::WaitForMainWindow(m_process);
    ASSERT_NE(hMain, nullptr);
    HWND hTree = nullptr;
    // The main window can be there before its side bar, so the tree is polled for and its handle
    // kept from the try that found it.
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return (hTree = FindTree(hMain)) != nullptr; })) << "no tree";
    RemoteTree tree(m_process.dwProcessId, hTree);
    const std::vector<std::string> kStored = {"Zebra", "Work", "Apple", "Music"};
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return tree.Children(nullptr) == kStored; }))
        << tree.Children(nullptr).size();
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(hMain));

    // A click fills the folder, a click on its link loads the page in a tab.
    HTREEITEM hMusic = tree.Find(nullptr, "Music");
    // Must hold before Children is asked: a null handle would list the top level instead of the
    // folder.
    ASSERT_NE(hMusic, nullptr);
    // The folder has a link on disk but no child in the tree yet; the click below brings it in.
    EXPECT_TRUE(tree.Children(hMusic).empty());
    ASSERT_TRUE(ClickAt(hMain, hTree, tree.LabelPoint(hMusic)));
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return tree.Children(hMusic) == std::vector<std::string>{"Song"}; }));
    size_t nPages = PageWindows(hMain).size();
    // Cleared just before the click, so a request for the page found afterwards was made after it.
    m_server.ClearRequests();
    ASSERT_TRUE(ClickAt(hMain, hTree, tree.LabelPoint(tree.Find(hMusic, "Song"))));
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return Requested("/third.html"); }));
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return PageWindows(hMain).size() == nPages + 1; }))
        << PageWindows(hMain).size();

    // The command of the page shown hides the bar.
    ::PostMessageA(hMain, WM_COMMAND, kViewSideBarFavorites, 0);
    // Also satisfied when a parent of the tree is hidden or the tree is destroyed, so the test
    // does not depend on how the bar goes away.
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return !::IsWindowVisible(hTree); }));
    ::SetWindowPos(hMain, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_TRUE(::PostMessageA(hMain, WM_CLOSE, 0, 0));
    ASSERT_TRUE(ProgramFolder::WaitForExit(m_process, 30000));
    // The process has ended; with the record emptied, TearDown has nothing to kill.
    m_process = {};
    EXPECT_EQ(std::string::npos, m_folder.ReadFile("User\\Korvalo.ini").find("ExpBar=Favorites"));

    // The next start shows no side bar.
    m_process = m_folder.Start("");
    hMain = ProgramFolder::WaitForMainWindow(m_process);
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(hMain));
    // Looked up once, without polling: an absence can only be judged after the start-up has ended.
    // No tree at all is as good as a hidden one.
    HWND hShown = FindTree(hMain);
    EXPECT_TRUE(!hShown || !::IsWindowVisible(hShown)) << "the side bar came back";
    ASSERT_TRUE(::PostMessageA(hMain, WM_CLOSE, 0, 0));
    EXPECT_TRUE(ProgramFolder::WaitForExit(m_process, 30000));
    m_process = {};
}

// Moves the real mouse in steps of a few pixels, the button held or not.
void MouseTo(HWND hTree, POINT ptClient)
{
    POINT pt = ptClient;
    ::ClientToScreen(hTree, &pt);
    ::SetCursorPos(pt.x, pt.y);
    INPUT input = {};
    input.type = INPUT_MOUSE;
    // With dx and dy left at zero this relative move shifts nothing; it adds a mouse input event
    // at the place SetCursorPos has just set.
    input.mi.dwFlags = MOUSEEVENTF_MOVE;
    ::SendInput(1, &input, sizeof(INPUT));
}

// Carries no position: the button acts wherever the last MouseTo left the pointer.
void MouseButton(bool bUp)
{
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = bUp ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_LEFTDOWN;
    ::SendInput(1, &input, sizeof(INPUT));
}

TEST_F(FavoritesPanelTest, ALinkDraggedOntoAnOpenedFolderBecomesItsLastItemForTheNextRunToo)
{
    ASSERT_TRUE(::CreateDirectoryA(m_folder.Path("Fav").c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryA(m_folder.Path("Fav\\Sub").c_str(), nullptr));
    Shortcut("a.url", m_server.Url("/start.html"));
    Shortcut("b.url", m_server.Url("/second.html"));
    Shortcut("Sub\\x.url", m_server.Url("/third.html"));
    Shortcut("Sub\\y.url", m_server.Url("/third.html"));
    m_folder.WriteFile("User\\Korvalo.ini",
                       std::string(kQuietSettings) +
                           "StartupMode=6\r\nUseDefaultFavPath=0\r\nFavPath=.\\Fav\r\nExpBar=Favorites\r\n");

    m_process = m_folder.Start("");
    HWND hMain = ProgramFolder::WaitForMainWindow(m_process);
    ASSERT_NE(hMain, nullptr);
    HWND hTree = nullptr;
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return (hTree = FindTree(hMain)) != nullptr; })) << "no tree";
    RemoteTree tree(m_process.dwProcessId, hTree);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return tree.Children(nullptr).size() == 3; }));
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(hMain));
    HTREEITEM hSub = tree.Find(nullptr, "Sub");
    ASSERT_NE(hSub, nullptr);
    // Opening Sub pushes the items below it down, so b's point is taken only after its two
    // children are in the tree.
    ASSERT_TRUE(ClickAt(hMain, hTree, tree.LabelPoint(hSub)));
    const std::vector<std::string> kSorted = {"x", "y"};
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return tree.Children(hSub) == kSorted; }));

    // b pressed and moved past the drag threshold until the tree holds the
    // mouse for its drag; then to Sub's lower half and let go there. The
    // tree takes the moves before the release, in order.
    HTREEITEM hB = tree.Find(nullptr, "b");
    ASSERT_NE(hB, nullptr);
    POINT ptFrom = tree.LabelPoint(hB);
    RECT rcSub = tree.LabelRect(hSub);
    ASSERT_FALSE(::IsRectEmpty(&rcSub));
    ::SetWindowPos(hMain, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_TRUE(BringToForeground(hMain));
    DWORD dwTreeThread = ::GetWindowThreadProcessId(hTree, nullptr);
    // GetCapture sees only the calling thread's own capture. GetGUIThreadInfo reports that of the
    // tree's thread, and needs cbSize set beforehand.
    auto Dragging = [&] {
        GUITHREADINFO info = {};
        info.cbSize = sizeof(info);
        return ::GetGUIThreadInfo(dwTreeThread, &info) && info.hwndCapture == hTree;
    };
    MouseTo(hTree, ptFrom);
    MouseButton(false);
    int nStep = 0;
    bool bDragging = ProgramFolder::WaitUntil([&] {
        // The offset runs 5, 10, 15, 20, 25, 30 and starts again at 5, so the pointer keeps moving
        // near b for as long as the wait lasts.
        MouseTo(hTree, POINT{ptFrom.x + 5 * (1 + nStep++ % 6), ptFrom.y});
        ::Sleep(20);
        return Dragging();
    }, 10000);
    // Two different points, so that the tree sees movement over the target. With a label from y 20
    // to 36 they are at 29 and 34, both below the middle at 28.
    MouseTo(hTree, POINT{rcSub.left + 4, (rcSub.top + rcSub.bottom) / 2 + 1});
    MouseTo(hTree, POINT{rcSub.left + 6, rcSub.bottom - 2});
    // Released before bDragging is asserted: a failed assertion returns at once and would leave
    // the real mouse button held down for whatever runs next.
    MouseButton(true);
    ASSERT_TRUE(bDragging) << "no drag";
    // By name b would come before x, so the last place shows that the drop decided the position.
    const std::vector<std::string> kMoved = {"x", "y", "b"};
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return tree.Children(hSub) == kMoved; })) << tree.Children(hSub).size();
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        return ::GetFileAttributesA(m_folder.Path("Fav\\Sub\\b.url").c_str()) != INVALID_FILE_ATTRIBUTES;
    }));
    // With b.url found in Sub, the old path must be free: the file was moved, not copied.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(m_folder.Path("Fav\\b.url").c_str()));
    EXPECT_EQ((std::vector<std::string>{"Sub", "a"}), tree.Children(nullptr));

    ::SetWindowPos(hMain, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_TRUE(::PostMessageA(hMain, WM_CLOSE, 0, 0));
    ASSERT_TRUE(ProgramFolder::WaitForExit(m_process, 30000));
    m_process = {};

    // The next run shows Sub in the dropped order, not sorted.
    m_process = m_folder.Start("");
    hMain = ProgramFolder::WaitForMainWindow(m_process);
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return (hTree = FindTree(hMain)) != nullptr; })) << "no tree";
    // Item handles and remote memory belong to the process that has ended, so the new run needs a
    // RemoteTree of its own and has to look Sub up again.
    RemoteTree again(m_process.dwProcessId, hTree);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return again.Children(nullptr).size() == 2; }));
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(hMain));
    hSub = again.Find(nullptr, "Sub");
    ASSERT_NE(hSub, nullptr);
    ASSERT_TRUE(ClickAt(hMain, hTree, again.LabelPoint(hSub)));
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return again.Children(hSub) == kMoved; }))
        << again.Children(hSub).size();
    ::SetWindowPos(hMain, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_TRUE(::PostMessageA(hMain, WM_CLOSE, 0, 0));
    EXPECT_TRUE(ProgramFolder::WaitForExit(m_process, 30000));
    m_process = {};
}

} // namespace
