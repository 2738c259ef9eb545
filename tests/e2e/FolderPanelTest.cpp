// The side bar's Folder page of Korvalo.exe seen from outside: shown at
// start by "ExpBar" with the default save folder selected, a click on a
// page in it opening that page in a tab, and a file type typed into the
// box (Enter) leaving only the matching file.
#include "e2e/ProgramFolder.h"
#include "e2e/ProgramWindows.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const int kFileTypesId = 101;

// The lambda takes unsigned char because tolower is undefined for negative values, which plain
// char can give for bytes above 127.
std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)tolower(c); });
    return s;
}

// Another process's tree view, read through memory of that process.
class RemoteTree {
public:
    // If the process cannot be opened or the block not allocated, m_pRemote stays null; Text then
    // returns "" and LabelPoint returns (-1, -1).
    RemoteTree(DWORD dwProcessId, HWND hTree) : m_hTree(hTree)
    {
        m_hProcess = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, dwProcessId);
        // One block serves every call: the structure goes at offset 0 and label text at offset
        // 1024, so each call overwrites the one before.
        if (m_hProcess)
            m_pRemote = (char*)::VirtualAllocEx(m_hProcess, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE);
    }
    ~RemoteTree()
    {
        if (m_pRemote)
            ::VirtualFreeEx(m_hProcess, m_pRemote, 0, MEM_RELEASE);
        if (m_hProcess)
            ::CloseHandle(m_hProcess);
    }
    RemoteTree(const RemoteTree&) = delete;
    RemoteTree& operator=(const RemoteTree&) = delete;

    // Needs no remote memory: item handles travel as plain message values and have meaning only to
    // the tree that issued them.
    HTREEITEM Next(HTREEITEM hItem, UINT nCode) const
    {
        return (HTREEITEM)::SendMessageA(m_hTree, TVM_GETNEXTITEM, nCode, (LPARAM)hItem);
    }
    HTREEITEM Selected() const { return Next(nullptr, TVGN_CARET); }
    std::string Text(HTREEITEM hItem) const
    {
        if (!m_pRemote || !hItem)
            return "";
        TVITEMA item = {};
        item.mask = TVIF_TEXT;
        item.hItem = hItem;
        // The address must be valid in the tree's process, not here. The text ends at 1024 + 512 =
        // 1536 at most, inside the 4096 bytes.
        item.pszText = m_pRemote + 1024;
        item.cchTextMax = 512;
        ::WriteProcessMemory(m_hProcess, m_pRemote, &item, sizeof(item), nullptr);
        // Zero-filled, and read one byte short of its size, so the string is terminated even if
        // the label fills the buffer. A failed message leaves it empty.
        char sz[512] = "";
        if (::SendMessageA(m_hTree, TVM_GETITEMA, 0, (LPARAM)m_pRemote))
            ::ReadProcessMemory(m_hProcess, m_pRemote + 1024, sz, sizeof(sz) - 1, nullptr);
        return sz;
    }
    // The labels below the item, sorted.
    std::vector<std::string> Children(HTREEITEM hParent) const
    {
        std::vector<std::string> out;
        // A null parent gives an empty list, so a poll made while nothing is selected simply fails
        // to match.
        for (HTREEITEM h = hParent ? Next(hParent, TVGN_CHILD) : nullptr; h; h = Next(h, TVGN_NEXT))
            out.push_back(Text(h));
        std::sort(out.begin(), out.end());
        return out;
    }
    // Looks at direct children only and compares case-sensitively; null means no such label.
    HTREEITEM Find(HTREEITEM hParent, const std::string& text) const
    {
        for (HTREEITEM h = hParent ? Next(hParent, TVGN_CHILD) : nullptr; h; h = Next(h, TVGN_NEXT)) {
            if (Text(h) == text)
                return h;
        }
        return nullptr;
    }
    // TVM_GETITEMRECT uses the same memory both ways: it reads the item handle from the start of
    // the RECT, then overwrites it with the rectangle. TRUE asks for the label's text alone, in
    // the tree's client coordinates. A label at left 40, top 16, bottom 32 gives the point (44,
    // 24).
    POINT LabelPoint(HTREEITEM hItem) const
    {
        RECT rc = {};
        if (!m_pRemote)
            return POINT{-1, -1};
        ::WriteProcessMemory(m_hProcess, m_pRemote, &hItem, sizeof(hItem), nullptr);
        if (::SendMessageA(m_hTree, TVM_GETITEMRECT, TRUE, (LPARAM)m_pRemote))
            ::ReadProcessMemory(m_hProcess, m_pRemote, &rc, sizeof(rc), nullptr);
        return POINT{rc.left + 4, (rc.top + rc.bottom) / 2};
    }

private:
    HWND m_hTree;
    HANDLE m_hProcess = nullptr;
    char* m_pRemote = nullptr;
};

class FolderPanelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(MakeTempFolder("kvfolderpage", m_dir)); }
    void TearDown() override
    {
        // The handle is still set only when the test stopped before its normal end. Killing comes
        // before the folder is removed, as a running program could still hold it open.
        if (m_process.hProcess)
            ProgramFolder::Kill(m_process);
        RemoveTree(m_dir);
    }

    std::string m_dir;
    ProgramFolder m_folder;
    ProgramFolder::Process m_process{};
};

TEST_F(FolderPanelTest, TheDefaultFolderShowsAtStartOpensAPageAndFiltersByTheTypedType)
{
    // The list admits both *.htm and *.txt, so both files show at first and the later change to
    // *.txt; has something to hide.
    m_folder.WriteFile("User\\Korvalo.ini",
                       std::string(kQuietSettings) + "StartupMode=6\r\nExpBar=Folder\r\nDefaultDir=" + m_dir +
                           "\r\nFileTypes=*.htm;*.html;*.shtm;*.shtml;*.mht;*.txt;\r\n[Monitor]\r\nShowMonitor=0\r\n");
    {
        // Written with the system's functions: the test is another program.
        HANDLE h = ::CreateFileA((m_dir + "\\a.htm").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // The title differs from the file name, so finding it in a tab shows that the page was
        // loaded, not just its name displayed.
        const char kPage[] = "<html><head><title>Folder Page A</title></head><body>A</body></html>";
        DWORD dw = 0;
        ::WriteFile(h, kPage, sizeof(kPage) - 1, &dw, nullptr);
        ::CloseHandle(h);
        h = ::CreateFileA((m_dir + "\\b.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        ::WriteFile(h, "b", 1, &dw, nullptr);
        ::CloseHandle(h);
    }

    m_process = m_folder.Start("");
    HWND hMain = ProgramFolder::WaitForMainWindow(m_process);
    ASSERT_NE(hMain, nullptr);
    HWND hTree = nullptr;
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return (hTree = FindChildOfClass(hMain, WC_TREEVIEWA)) != nullptr; }))
        << "no Folder page at start";
    RemoteTree tree(m_process.dwProcessId, hTree);
    // The last path component is the folder's label in the tree: "C:\Temp\kvAb1" gives "kvab1".
    // Both sides are lowered so that a difference in case does not matter.
    std::string name = Lower(m_dir.substr(m_dir.rfind('\\') + 1));
    const std::vector<std::string> kBoth = {"a.htm", "b.txt"};
    // Selection and children are checked in one condition and read afresh on each pass, because
    // the tree may be found before it is filled.
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        HTREEITEM hSelected = tree.Selected();
        return Lower(tree.Text(hSelected)) == name && tree.Children(hSelected) == kBoth;
    })) << "selected: " << tree.Text(tree.Selected());
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(hMain));
    // The tree's parent also holds the file-type box used below; the window above that carries the
    // caption.
    HWND hBar = ::GetParent(::GetParent(hTree));
    EXPECT_EQ(WindowText(hBar), "Folder");
    EXPECT_TRUE(::IsWindowVisible(hBar) && ::IsWindowVisible(hTree)) << "shown, and drawn once filled";

    // A click on the page opens it in a tab.
    HTREEITEM hFolder = tree.Selected();
    HTREEITEM hPage = tree.Find(hFolder, "a.htm");
    ASSERT_NE(hPage, nullptr);
    ASSERT_TRUE(ClickAt(hMain, hTree, tree.LabelPoint(hPage)));
    RemoteTabs tabs(m_process.dwProcessId, hMain);
    // Searches within the text because a tab label can hold more than the page title, such as a
    // number in front.
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        for (const std::string& text : tabs.Texts()) {
            if (text.find("Folder Page A") != std::string::npos)
                return true;
        }
        return false;
    })) << "tabs: " << tabs.Texts().size();

    // "*.txt;" and Enter in the file-type box: b.txt alone below the folder.
    HWND hBox = ::GetDlgItem(::GetParent(hTree), kFileTypesId);
    ASSERT_NE(hBox, nullptr);
    // The typing goes to the box's inner edit window. WM_SETTEXT may carry a local string, since
    // the system copies it between processes, which it does not do for the tree messages.
    HWND hEdit = ::GetWindow(hBox, GW_CHILD);
    ASSERT_NE(hEdit, nullptr);
    ::SendMessageA(hEdit, WM_SETTEXT, 0, (LPARAM)"*.txt;");
    ::PostMessageA(hEdit, WM_KEYDOWN, VK_RETURN, 1);
    ::PostMessageA(hEdit, WM_KEYUP, VK_RETURN, 0xC0000001);
    const std::vector<std::string> kText = {"b.txt"};
    // The selected item is asked for again rather than reusing hFolder, so the check holds even if
    // filtering rebuilds the items.
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] {
        HTREEITEM hSelected = tree.Selected();
        return Lower(tree.Text(hSelected)) == name && tree.Children(hSelected) == kText;
    })) << "selected: " << tree.Text(tree.Selected()) << ", " << tree.Children(tree.Selected()).size();

    ::SetWindowPos(hMain, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ASSERT_TRUE(::PostMessageA(hMain, WM_CLOSE, 0, 0));
    ASSERT_TRUE(ProgramFolder::WaitForExit(m_process, 30000));
    // Cleared so that TearDown does not try to kill a process that has already ended.
    m_process = {};
    EXPECT_NE(m_folder.ReadFile("User\\Korvalo.ini").find("FileTypes=*.txt;"), std::string::npos)
        << "the typed list is kept";
}

} // namespace
