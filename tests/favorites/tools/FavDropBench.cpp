// A drop in the side bar's Favorites tree within a folder of 5,000
// favorites: the last link dropped after the first, which moves one tree
// item and writes the folder's order (the scan of the folder, the matching
// of its files to the tree's items, the save), against scanning the folder
// alone. One run each in the same process, under wine64; prints both times
// and their ratio. Goal: at most 2 times.
//
//   FavDropBench.exe [favorites]
#include "app/HtmlViewTestHost.h"

#include "favorites/FavoritesPanel.h"
#include "favorites/MenuOrderRegistry.h"
#include "favorites/core/FavoritesDragRules.h"
#include "support/TempFolder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char kScratchKey[] = "Software\\KorvaloTest\\FavDropBench\\";
const char kScratchRoot[] = "Software\\KorvaloTest\\FavDropBench";

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

std::string Name(int n)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "Favorite %05d", n);
    return sz;
}

// The peer: the folder's listing as any reader of it takes it.
size_t ScanFolder(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA((folder + "\\*.*").c_str(), &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return 0;
    do {
        names.push_back(fd.cFileName);
    } while (::FindNextFileA(hFind, &fd));
    ::FindClose(hFind);
    return names.size();
}

} // namespace

int main(int argc, char** argv)
{
    int nFavorites = argc > 1 ? std::atoi(argv[1]) : 5000;
    std::string folder;
    if (nFavorites < 2 || !MakeTempFolder("kvfavdrop", folder)) {
        std::fprintf(stderr, "no folder\n");
        return 1;
    }
    for (int i = 0; i < nFavorites; i++) {
        std::ofstream out(folder + "\\" + Name(i) + ".url", std::ios::binary);
        out << "[InternetShortcut]\r\nURL=http://127.0.0.1/page" << i << ".html\r\n";
    }
    ::RegDeleteTreeA(HKEY_CURRENT_USER, kScratchRoot);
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
    parent.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, 300, 600, nullptr, nullptr);
    CFavoritesPanel panel;
    if (!panel.Create(&parent)) {
        std::fprintf(stderr, "no page\n");
        return 1;
    }
    panel.GetWindow()->MoveWindow(0, 0, 300, 600);
    panel.Fill();
    CFavoritesTreeCtrl& tree = static_cast<CFavoritesPanelWnd*>(panel.GetWindow())->m_wndTree;
    HTREEITEM hFirst = tree.GetRootItem();
    HTREEITEM hLast = hFirst;
    while (HTREEITEM hNext = tree.GetNextSiblingItem(hLast))
        hLast = hNext;
    std::string moved = (LPCTSTR)tree.GetItemText(hLast);

    // The system's listing cache is warm for both: the fill read the folder.
    Clock::time_point t0 = Clock::now();
    size_t nScanned = ScanFolder(folder);
    Clock::time_point t1 = Clock::now();
    BOOL bDropped = tree.DropItem(hLast, hFirst, TRUE, FALSE);
    Clock::time_point t2 = Clock::now();

    // Where the drop's time goes: reading the tree's items, the listing
    // with its file data, the matching, the save.
    Clock::time_point t3 = Clock::now();
    std::vector<FavoriteTreeChild> children;
    for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h)) {
        FavoriteTreeChild child;
        child.strText = tree.GetItemText(h);
        child.bFolder = tree.IsFolderItem(h);
        children.push_back(child);
    }
    Clock::time_point t4 = Clock::now();
    std::vector<FavoriteFoundFile> listing;
    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA((folder + "\\*.*").c_str(), &fd);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            FavoriteFoundFile file;
            file.strName = fd.cFileName;
            file.strShortName = fd.cAlternateFileName;
            file.dwAttributes = fd.dwFileAttributes;
            file.dwSizeLow = fd.nFileSizeLow;
            ::FileTimeToDosDateTime(&fd.ftLastWriteTime, &file.wDosDate, &file.wDosTime);
            listing.push_back(file);
        } while (::FindNextFileA(hFind, &fd));
        ::FindClose(hFind);
    }
    Clock::time_point t5 = Clock::now();
    CMenuOrder built;
    BuildFavoriteFolderOrder(children, listing, built);
    Clock::time_point t6 = Clock::now();
    built.Save("");
    Clock::time_point t7 = Clock::now();
    HTREEITEM hExtra = tree.InsertItem("extra", 1, 1, TVI_ROOT, tree.GetRootItem());
    tree.DeleteItem(hExtra);
    Clock::time_point t8 = Clock::now();
    tree.SendMessage(WM_SETREDRAW, FALSE);
    hExtra = tree.InsertItem("extra", 1, 1, TVI_ROOT, tree.GetRootItem());
    tree.DeleteItem(hExtra);
    tree.SendMessage(WM_SETREDRAW, TRUE);
    tree.Invalidate();
    Clock::time_point t9 = Clock::now();
    std::printf("the same with the drawing held %.3f s\n", Seconds(t8, t9));
    std::printf("of it: the tree's items %.3f s, the listing %.3f s, matching %.3f s, the save %.3f s, an item "
                "inserted and deleted %.3f s\n",
                Seconds(t3, t4), Seconds(t4, t5), Seconds(t5, t6), Seconds(t6, t7), Seconds(t7, t8));

    CMenuOrder order;
    BOOL bSaved = order.Load("");
    HTREEITEM hSecond = tree.GetNextSiblingItem(tree.GetRootItem());
    bool bPlaced = hSecond && moved == (LPCTSTR)tree.GetItemText(hSecond);

    double dScan = Seconds(t0, t1), dDrop = Seconds(t1, t2);
    std::printf("scanning the folder of %d favorites: %.3f s (%zu entries)\n", nFavorites, dScan, nScanned);
    std::printf("dropping \"%s\" after the first, its order saved: %.3f s (%d entries written)\n", moved.c_str(),
                dDrop, bSaved ? order.m_nCount : 0);
    std::printf("ratio: %.2f (goal at most 2)\n", dScan > 0 ? dDrop / dScan : 0.0);

    panel.Clear();
    parent.DestroyWindow();
    HtmlViewTestHost::Stop();
    ::RegDeleteTreeA(HKEY_CURRENT_USER, kScratchRoot);
    RemoveTree(folder);
    return bDropped && bPlaced && bSaved && order.m_nCount == nFavorites ? 0 : 1;
}
