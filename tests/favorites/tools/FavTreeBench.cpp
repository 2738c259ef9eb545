// Fills the side bar's Favorites tree from a folder of 5,000 favorites whose
// "Order" value places every one of them (reversed names), against inserting
// the same files into a plain tree view in directory order, unsorted. One run
// each in the same process, under wine64; prints both times and their ratio.
// Goal: at most 1.5 times.
//
//   FavTreeBench.exe [favorites]
#include "app/HtmlViewTestHost.h"

#include "favorites/FavoritesPanel.h"
#include "favorites/MenuOrderRegistry.h"
#include "favorites/core/MenuOrderBytes.h"
#include "base/IniProfile.h"
#include "support/TempFolder.h"

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The same key in two spellings: with the final backslash as the base CMenuOrder puts in front of
// a folder's subkey, and without it for the registry calls that create and delete the key. Both
// must change together, or the order written here is not the one that gets loaded.
const char kScratchKey[] = "Software\\KorvaloTest\\FavTreeBench\\";
const char kScratchRoot[] = "Software\\KorvaloTest\\FavTreeBench";

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The zero padding makes text order equal number order up to 99999: "Favorite 00009" sorts before
// "Favorite 00010".
std::string Name(int n)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "Favorite %05d", n);
    return sz;
}

// The peer: what any listing of the folder costs, without reading, ordering
// or the program's item data.
int InsertInDirectoryOrder(HWND hTree, const std::string& folder)
{
    int nItems = 0;
    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA((folder + "\\*.*").c_str(), &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return 0;
    do {
        // Passes over "." and ".." too, as both are directories. In a do-while loop, continue
        // jumps to the condition, so the search still moves on.
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        std::string name = fd.cFileName;
        // Cuts the four characters of ".url". This relies on the folder holding no shorter file
        // names, which is true of the one main fills.
        name.resize(name.size() - 4);
        TVINSERTSTRUCTA tvis = {};
        tvis.hParent = TVI_ROOT;
        // Appends without any sorting, so the items stay in the order the listing returns them.
        tvis.hInsertAfter = TVI_LAST;
        tvis.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
        // The control copies the text during the insert, so the string may go away at the end of
        // this pass.
        tvis.item.pszText = const_cast<char*>(name.c_str());
        tvis.item.iImage = tvis.item.iSelectedImage = 1;
        tvis.item.lParam = nItems;
        // The message returns the new item's handle, or null on failure, so only items really
        // inserted are counted.
        if (::SendMessageA(hTree, TVM_INSERTITEMA, 0, (LPARAM)&tvis))
            nItems++;
    } while (::FindNextFileA(hFind, &fd));
    ::FindClose(hFind);
    return nItems;
}

} // namespace

int main(int argc, char** argv)
{
    int nFavorites = argc > 1 ? std::atoi(argv[1]) : 5000;
    std::string folder;
    // atoi gives 0 for text that is not a number, so such an argument stops here, before a folder
    // is made.
    if (nFavorites <= 0 || !MakeTempFolder("kvfavbench", folder)) {
        std::fprintf(stderr, "no folder\n");
        return 1;
    }
    std::vector<std::vector<BYTE>> entries;
    for (int i = 0; i < nFavorites; i++) {
        // Binary mode keeps each "\r\n" as written. The stream closes at the end of each pass, so
        // every file is complete before the fill is timed.
        std::ofstream out(folder + "\\" + Name(i) + ".url", std::ios::binary);
        out << "[InternetShortcut]\r\nURL=http://127.0.0.1/page" << i << ".html\r\n";
        // The positions run backwards: with 5000 files, number 0 gets 4999 and number 4999 gets 0.
        // An applied order therefore puts "Favorite 04999" first, which the printed first item
        // makes visible.
        entries.push_back(MenuOrderBytes::Entry((Name(i) + ".url").c_str(), "", nFavorites - 1 - i,
                                                MENUORDER_TYPE_FILE, MENUORDER_ATTR_FILE));
    }
    std::vector<BYTE> value = MenuOrderBytes::Value(entries);
    ::RegDeleteTreeA(HKEY_CURRENT_USER, kScratchRoot);
    HKEY hKey = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, kScratchRoot, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey, nullptr) !=
            ERROR_SUCCESS ||
        ::RegSetValueExA(hKey, "Order", 0, REG_BINARY, value.data(), (DWORD)value.size()) != ERROR_SUCCESS) {
        std::fprintf(stderr, "no order value\n");
        return 1;
    }
    ::RegCloseKey(hKey);
    // Has to be set before Fill, which would otherwise look for the order under a different key.
    CMenuOrder::s_pszBaseKey = kScratchKey;

    if (!HtmlViewTestHost::Start()) {
        std::fprintf(stderr, "no frame\n");
        return 1;
    }
    CTestMainFrame* pMain = HtmlViewTestHost::MainFrame();
    pMain->m_bUseDefaultFavPath = FALSE;
    pMain->m_strFavPath = folder.c_str();
    pMain->m_strStartFolder.Empty();

    CWnd parent;
    // The window is visible, so drawing can take its part in the timed inserts.
    parent.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 300, 600, nullptr, nullptr);
    CFavoritesPanel panel;
    if (!panel.Create(&parent)) {
        std::fprintf(stderr, "no page\n");
        return 1;
    }
    panel.GetWindow()->MoveWindow(0, 0, 300, 600);
    // Taken after the panel is created and sized, so the time covers Fill alone.
    Clock::time_point t0 = Clock::now();
    panel.Fill();
    Clock::time_point t1 = Clock::now();
    CFavoritesTreeCtrl& tree = static_cast<CFavoritesPanelWnd*>(panel.GetWindow())->m_wndTree;
    UINT nFilled = tree.GetCount();
    std::string first = (LPCTSTR)tree.GetItemText(tree.GetRootItem());

    CTreeCtrl plain;
    plain.Create(WS_CHILD | WS_VISIBLE | TVS_LINESATROOT | TVS_EDITLABELS | TVS_SHOWSELALWAYS | TVS_TRACKSELECT |
                     TVS_FULLROWSELECT,
                 CRect(0, 0, 300, 600), &parent, 101);
    // Fill has already been through the folder, so this listing does not pay for a first read.
    Clock::time_point t2 = Clock::now();
    int nPlain = InsertInDirectoryOrder(plain.m_hWnd, folder);
    Clock::time_point t3 = Clock::now();
    // The same with the tree's drawing held, as Fill holds it.
    plain.DeleteAllItems();
    // Emptying the tree stays outside the timed span. The clock readings are not numbered in the
    // order they are taken: t7 and t8 come before t4 to t6.
    Clock::time_point t7 = Clock::now();
    plain.SendMessage(WM_SETREDRAW, FALSE);
    int nHeld = InsertInDirectoryOrder(plain.m_hWnd, folder);
    plain.SendMessage(WM_SETREDRAW, TRUE);
    Clock::time_point t8 = Clock::now();

    // Where the fill's time goes: reading the files' addresses, and the order.
    Clock::time_point t4 = Clock::now();
    for (int i = 0; i < nFavorites; i++) {
        // The address is read and dropped, as only the time of the reads matters here.
        char szUrl[2049] = "";
        IniGetPrivateProfileString("InternetShortcut", "URL", "", szUrl, sizeof(szUrl),
                                   (folder + "\\" + Name(i) + ".url").c_str());
    }
    Clock::time_point t5 = Clock::now();
    // Stays empty because the benchmark creates files only.
    std::vector<CString> folders;
    std::vector<FavoriteListItem> links;
    for (int i = 0; i < nFavorites; i++) {
        FavoriteListItem link;
        link.strName = (Name(i) + ".url").c_str();
        link.nId = i;
        links.push_back(link);
    }
    // Loading the value falls within the time printed for the order, together with building the
    // list of links and arranging it.
    CMenuOrder order;
    order.Load("");
    size_t nOrdered = OrderFavoriteItems(&order, folders, links, MenuOrderSystemCompare(), MenuOrderSystemCompareNoCase()).size();
    Clock::time_point t6 = Clock::now();
    std::printf("of it: reading the addresses %.3f s, the order %.3f s (%zu items)\n", Seconds(t4, t5), Seconds(t5, t6),
                nOrdered);

    // Each ratio below is printed as 0 when its divisor is 0, which avoids a division by zero on a
    // very short run.
    double dFill = Seconds(t0, t1), dPlain = Seconds(t2, t3);
    std::printf("Fill of %d favorites with a full order value: %.3f s (%u items, first \"%s\")\n", nFavorites, dFill,
                nFilled, first.c_str());
    std::printf("the same files inserted in directory order, unsorted: %.3f s (%d items)\n", dPlain, nPlain);
    std::printf("ratio: %.2f (goal at most 1.5)\n", dPlain > 0 ? dFill / dPlain : 0.0);
    double dHeld = Seconds(t7, t8);
    std::printf("the same files inserted with the drawing held: %.3f s (%d items); ratio %.2f\n", dHeld, nHeld,
                dHeld > 0 ? dFill / dHeld : 0.0);

    // The panel lets go of its items while its window and the frame still exist. The windows go
    // next, then the host, and the scratch key and folder last, when nothing uses them any more.
    panel.Clear();
    plain.DestroyWindow();
    parent.DestroyWindow();
    HtmlViewTestHost::Stop();
    ::RegDeleteTreeA(HKEY_CURRENT_USER, kScratchRoot);
    RemoveTree(folder);
    // The exit code tells whether both trees got every file. A ratio above the goal is printed but
    // does not change it.
    return nFilled == (UINT)nFavorites && nPlain == nFavorites ? 0 : 1;
}
