// Sorts a hidden report list of 5,000 rows by a text column through a header
// click of CSortableListCtrl (the first column, then a subitem column), and,
// as the peer, through LVM_SORTITEMS on the same list with a comparison of
// item data only. Before every timed sort the rows are shuffled (untimed),
// so every sort starts from a random order. Prints the medians and the
// ratios to the peer; then, once, the cost of looking both rows up in the
// list at every comparison instead of reading the texts first.
//
//   ListSortBench.exe [rows] [rounds]
#include "chrome/SortableListCtrl.h"
#include "win/WinApp.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<unsigned> g_shuffleKey;  // indexed by item data

int CALLBACK CompareShuffleKey(LPARAM lParam1, LPARAM lParam2, LPARAM)
{
    unsigned a = g_shuffleKey[(size_t)lParam1], b = g_shuffleKey[(size_t)lParam2];
    return a < b ? -1 : a > b ? 1 : 0;
}

int CALLBACK CompareItemData(LPARAM lParam1, LPARAM lParam2, LPARAM)
{
    return lParam1 < lParam2 ? -1 : lParam1 > lParam2 ? 1 : 0;
}

// A page title or address of 10 to 60 characters, mixed case.
std::string RandomText(std::mt19937& rng)
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ./-";
    std::uniform_int_distribution<int> len(10, 60), pick(0, (int)sizeof kChars - 2);
    std::string s(len(rng), ' ');
    for (char& c : s)
        c = kChars[pick(rng)];
    return s;
}

// Each comparison finds both rows by item data and reads their texts from the list.
struct LookupSort {
    CSortableListCtrl* pList;
    int nColumn;
};

int CALLBACK CompareByLookup(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort)
{
    const LookupSort* p = (const LookupSort*)lParamSort;
    CString a = p->pList->GetItemText(p->pList->FindItemByData((DWORD_PTR)lParam1), p->nColumn);
    CString b = p->pList->GetItemText(p->pList->FindItemByData((DWORD_PTR)lParam2), p->nColumn);
    return a.CompareNoCase(b);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    int nRows = argc > 1 ? atoi(argv[1]) : 5000;
    int nRounds = argc > 2 ? atoi(argv[2]) : 11;
    if (nRows < 2)
        nRows = 2;
    if (nRounds < 1)
        nRounds = 1;

    CWinApp app("KorvaloListSortBench");
    app.InitApplicationState(nullptr, nullptr, SW_HIDE);
    CWnd parent;
    if (!parent.CreateEx(0, nullptr, "bench", WS_OVERLAPPEDWINDOW, 0, 0, 600, 400, nullptr, nullptr))
        return 1;
    CSortableListCtrl list;
    if (!list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 580, 380), &parent, 1040))
        return 1;
    list.InsertColumn(0, "Title", LVCFMT_LEFT, 200);
    list.InsertColumn(1, "Address", LVCFMT_LEFT, 300);

    std::mt19937 rng(12345);
    for (int i = 0; i < nRows; i++) {
        list.InsertItem(i, RandomText(rng).c_str());
        list.SetItemText(i, 1, RandomText(rng).c_str());
    }
    list.RenumberItemData();
    g_shuffleKey.resize((size_t)nRows);

    auto shuffle = [&] {
        for (unsigned& k : g_shuffleKey)
            k = (unsigned)rng();
        list.SortItems(CompareShuffleKey, 0);
    };
    // The list's own column-click notification to its parent, which
    // reflects it to the list, as a header click sends it.
    auto clickHeader = [&](int nColumn) {
        NMLISTVIEW nm = {};
        nm.hdr.hwndFrom = list.m_hWnd;
        nm.hdr.idFrom = 1040;
        nm.hdr.code = LVN_COLUMNCLICK;
        nm.iItem = -1;
        nm.iSubItem = nColumn;
        parent.SendMessage(WM_NOTIFY, 1040, (LPARAM)&nm);
    };
    auto millis = [](Clock::time_point t0) {
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };

    // Each column's clicks alternate ascending and descending; the order the
    // click gave is checked (untimed).
    std::vector<double> click[2], peer;
    int nClicks[2] = {0, 0};
    bool bOrdered = true;
    auto timedClick = [&](int nColumn) {
        shuffle();
        Clock::time_point t0 = Clock::now();
        clickHeader(nColumn);
        click[nColumn].push_back(millis(t0));
        // A column's first click in a round sorts ascending, its second descending.
        bool bAscending = nClicks[nColumn]++ % 2 == 0;
        for (int i = 1; i < nRows && bOrdered; i++) {
            int n = list.GetItemText(i - 1, nColumn).CompareNoCase(list.GetItemText(i, nColumn));
            bOrdered = bAscending ? n <= 0 : n >= 0;
        }
    };
    for (int r = 0; r < nRounds; r++) {
        // Two clicks on a column before moving on, so that each column's
        // first click is its ascending one.
        timedClick(0);
        timedClick(0);
        timedClick(1);
        timedClick(1);
        shuffle();
        Clock::time_point t0 = Clock::now();
        list.SortItems(CompareItemData, 0);
        peer.push_back(millis(t0));
    }

    shuffle();
    LookupSort lookup = {&list, 0};
    Clock::time_point t0 = Clock::now();
    list.SortItems(CompareByLookup, (DWORD_PTR)&lookup);
    double dLookup = millis(t0);

    double dFirst = Median(click[0]), dSubitem = Median(click[1]), dPeer = Median(peer);
    printf("list sort, %d rows, median of %d rounds:\n", nRows, nRounds);
    printf("  header click, first column:        %8.2f ms  ratio %.2f\n", dFirst, dFirst / dPeer);
    printf("  header click, subitem column:      %8.2f ms  ratio %.2f\n", dSubitem, dSubitem / dPeer);
    printf("  peer: LVM_SORTITEMS by item data:  %8.2f ms\n", dPeer);
    printf("  goal: a ratio of at most 3%s\n", bOrdered ? "" : "; ROWS OUT OF ORDER");
    printf("  once, rows looked up per comparison: %.0f ms\n", dLookup);
    parent.DestroyWindow();
    return bOrdered ? 0 : 1;
}
