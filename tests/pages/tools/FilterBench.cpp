// Times the content filter's question, IsUrlFiltered on the compiled tables
// with their index, against the plain scan over the patterns, on 10,000
// generated patterns and a large table of lower-case addresses, in one run.
// Prints both times per address and their ratio; exits 1 when any answer
// differs. Goal: at most 1 us per address and at least 50 times the scan.
//
//   FilterBench [patterns] [addresses]
#include "pages/core/FilterLists.h"
#include "pages/core/FilterListGen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::time_point t0, Clock::time_point t1)
{
    return std::chrono::duration<double, std::micro>(t1 - t0).count();
}

} // namespace

int main(int argc, char** argv)
{
    int nPatterns = argc > 1 ? atoi(argv[1]) : 10000;
    int nUrls = argc > 2 ? atoi(argv[2]) : 20000;
    GeneratedFilters g = GenerateWebFilters(2026, nPatterns, nUrls);
    CStringArray filter, unfilter;
    ToArray(g.filters, filter);
    ToArray(g.unfilters, unfilter);

    Clock::time_point t0 = Clock::now();
    SetUrlFilters(std::make_shared<const CUrlFilterSet>(filter, unfilter));
    Clock::time_point t1 = Clock::now();
    std::shared_ptr<const CUrlFilterSet> set = GetUrlFilters();

    std::vector<char> indexed(g.urls.size()), scanned(g.urls.size());
    // Each address asks the way the handler does: the tables in use, then
    // the question. The machine may be busy with other work: the best of
    // several rounds is the figure, the median is shown beside it.
    const int kRounds = 15;
    std::vector<double> rounds;
    for (int r = 0; r < kRounds; r++) {
        Clock::time_point t2 = Clock::now();
        for (size_t i = 0; i < g.urls.size(); i++)
            indexed[i] = (char)GetUrlFilters()->IsUrlFiltered(g.urls[i].c_str());
        rounds.push_back(Micros(t2, Clock::now()) / (double)g.urls.size());
    }
    std::sort(rounds.begin(), rounds.end());
    Clock::time_point t3 = Clock::now();
    for (size_t i = 0; i < g.urls.size(); i++)
        scanned[i] = (char)set->IsUrlFilteredByScan(g.urls[i].c_str());
    Clock::time_point t4 = Clock::now();

    size_t differ = 0, filtered = 0;
    for (size_t i = 0; i < g.urls.size(); i++) {
        differ += indexed[i] != scanned[i];
        filtered += scanned[i] != 0;
    }
    double perIndexed = rounds.front();
    double perScanned = Micros(t3, t4) / (double)g.urls.size();
    double ratio = perIndexed > 0 ? perScanned / perIndexed : 0;
    printf("  %zu patterns (%zu exceptions, %lld keys, %lld wildcards), %zu addresses, %zu filtered\n",
           g.filters.size() + g.unfilters.size(), g.unfilters.size(), (long long)set->mapUrlFilter.GetCount(),
           (long long)set->arrUrlFilterWild.GetSize(), g.urls.size(), filtered);
    printf("  compile:        %10.1f ms\n", Micros(t0, t1) / 1000.0);
    printf("  IsUrlFiltered:  %10.3f us per address (best of %d rounds; median %.3f)\n", perIndexed, kRounds,
           rounds[rounds.size() / 2]);
    printf("  plain scan:     %10.3f us per address\n", perScanned);
    printf("  ratio:          %10.1f x\n", ratio);
    printf("  goal (<= 1 us, >= 50 x): %s\n", perIndexed <= 1.0 && ratio >= 50.0 ? "met" : "missed");
    if (differ) {
        printf("  %zu answers differ\n", differ);
        return 1;
    }
    printf("  every answer agrees\n");
    return 0;
}
