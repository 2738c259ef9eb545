// Parses and lays out about 1 MB of HTML (a generated page of articles,
// tables, lists, forms and links, or the file named on the command line)
// and prints the time of each step and the peak memory of the process.
// Goal: under 50 ms and 20 MB for both steps together.
//
// The first round against warm ones: the first round takes its memory fresh
// from the system, as the first page a browser shows does; later rounds
// find what the page before them left. Nothing before the first round
// parses or lays out anything, nor frees memory of the page's size. Goal:
// the first round at most 1.3 times the median of the later ones.
//
//   EngineBench [file.html] [rounds]
#include "engine/core/HtmlParser.h"
#include "engine/core/Layout.h"
#include "tests/engine/tools/BenchPage.h"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using namespace kvengine;

namespace {

using Clock = std::chrono::steady_clock;

double Millis(Clock::time_point t0, Clock::time_point t1)
{
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

// Peak memory of the process so far, in MB.
double PeakMegabytes()
{
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return (double)pmc.PeakPagefileUsage / (1024.0 * 1024.0);
#else
    struct rusage ru = {};
    getrusage(RUSAGE_SELF, &ru);
    return (double)ru.ru_maxrss / 1024.0;
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    std::string html;
    if (argc > 1 && argv[1][0] != '\0' && !(argv[1][0] >= '0' && argv[1][0] <= '9')) {
        std::ifstream f(argv[1], std::ios::binary);
        if (!f) {
            fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        // Read at its size: no blocks of the page's size freed before the first round.
        f.seekg(0, std::ios::end);
        std::streamoff size = f.tellg();
        if (size < 0) {
            fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        html.resize((size_t)size);
        f.seekg(0);
        f.read(&html[0], (std::streamsize)size);
        --argc;
        ++argv;
    } else {
        html = GeneratedBenchPage(1 << 20);
    }
    int rounds = argc > 1 ? atoi(argv[1]) : 10;
    if (rounds < 1)
        rounds = 1;

    double before = PeakMegabytes();
    double bestParse = 1e30, bestLayout = 1e30, bestTotal = 1e30, peak = 0;
    std::vector<double> totals;
    size_t nodes = 0, items = 0;
    int height = 0;
    // One layout object for all rounds, as the engine's view keeps one for
    // every page it shows; each round parses into a new document.
    PageLayout layout;
    for (int round = 0; round < rounds; ++round) {
        FixedTextMeasurer measurer;
        LayoutOptions options;
        options.width = 1000;
        options.height = 700;
        auto t0 = Clock::now();
        ParseResult r = ParseHtml(html, "http://bench.test/page.html", "");
        auto t1 = Clock::now();
        layout.Build(*r.document, options, measurer);
        auto t2 = Clock::now();
        bestParse = std::min(bestParse, Millis(t0, t1));
        bestLayout = std::min(bestLayout, Millis(t1, t2));
        bestTotal = std::min(bestTotal, Millis(t0, t2));
        totals.push_back(Millis(t0, t2));
        if (round == 0)
            peak = PeakMegabytes();
        nodes = r.document->NodeCount();
        items = layout.Items().size();
        height = layout.Height();
    }
    printf("input %zu bytes: %zu nodes, %zu layout items, page height %d\n", html.size(), nodes, items, height);
    printf("best of %d: parse %.1f ms, layout %.1f ms, together %.1f ms (goal < 50 ms)\n", rounds, bestParse,
           bestLayout, bestTotal);
    if (rounds > 1) {
        std::vector<double> warm(totals.begin() + 1, totals.end());
        std::sort(warm.begin(), warm.end());
        size_t m = warm.size() / 2;
        double median = warm.size() % 2 ? warm[m] : (warm[m - 1] + warm[m]) / 2;
        printf("first round against warm: %.1f ms, median of the %zu after it %.1f ms: %.2fx (goal <= 1.3x)\n",
               totals[0], warm.size(), median, totals[0] / median);
    } else {
        printf("first round: %.1f ms (no warm rounds to compare)\n", totals[0]);
    }
    printf("peak memory: %.1f MB before, %.1f MB after the first round: %.1f MB for parse + layout (goal < 20 MB)\n",
           before, peak, peak - before);
    return 0;
}
