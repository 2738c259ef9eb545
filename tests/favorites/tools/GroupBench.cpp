// Opens a group of loopback pages by its command on the program's frame
// (the built-in engine), then the same pages one after another, each once the
// one before completed; the group runs first, so that its memory is counted
// on a heap that has held no such pages yet. Each page's time is taken at its
// DocumentComplete, as the view reports it. Prints the time each group page
// took to complete, the last one's against the same pages one after another,
// and the private memory the group's tabs added.
//
//   GroupBench.exe [pages]
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/HtmlViewTestHost.h"
#include "app/PellbrookApp.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The process's committed private memory, region by region (Wine leaves
// the memory counters' private usage near zero).
SIZE_T PrivateBytes()
{
    SIZE_T nTotal = 0;
    MEMORY_BASIC_INFORMATION mbi;
    for (char* p = nullptr; ::VirtualQuery(p, &mbi, sizeof(mbi)) == sizeof(mbi); p = (char*)mbi.BaseAddress + mbi.RegionSize) {
        if (mbi.State == MEM_COMMIT && mbi.Type == MEM_PRIVATE)
            nTotal += mbi.RegionSize;
        if ((char*)mbi.BaseAddress + mbi.RegionSize < p)
            break;
    }
    return nTotal;
}

// A page of some text and links, about 6 KB.
std::string PageBody(int n)
{
    std::string body = "<html><head><title>Page " + std::to_string(n) + "</title></head><body>";
    for (int p = 0; p < 20; p++) {
        body += "<p>Paragraph " + std::to_string(p) + " of page " + std::to_string(n) +
                ": some words to lay out across the width of the view, and a <a href=\"/p" + std::to_string(p) +
                ".html\">link</a> among them.</p>";
    }
    return body + "</body></html>";
}

// When each page completed, by its address: taken in the view's
// DocumentComplete, not when the benchmark next looks.
struct Completions {
    std::vector<std::string> urls;
    std::vector<double> seconds;  // from the start; -1 until the page completed
    Clock::time_point start;
    int nDone = 0;

    void Reset(std::vector<std::string> addresses)
    {
        urls = std::move(addresses);
        seconds.assign(urls.size(), -1.0);
        nDone = 0;
        start = Clock::now();
    }
    void Record(const CString& strUrl)
    {
        double d = Seconds(start, Clock::now());
        for (size_t i = 0; i < urls.size(); i++) {
            if (seconds[i] < 0 && strUrl == urls[i].c_str()) {
                seconds[i] = d;
                nDone++;
                return;
            }
        }
    }
    bool All() const { return nDone == (int)urls.size(); }
    double Last() const { return seconds.empty() ? 0.0 : *std::max_element(seconds.begin(), seconds.end()); }
};

Completions g_completions;

void OnPageComplete(CPellbrookView* pView)
{
    g_completions.Record(pView->m_strUrl);
}

} // namespace

int main(int argc, char** argv)
{
    int nPages = argc > 1 ? std::atoi(argv[1]) : 50;
    if (nPages <= 0 || nPages > 255)
        nPages = 50;

    char szTemp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, szTemp);
    std::string folder = std::string(szTemp) + "kvgroupbench-" + std::to_string(::GetTickCount()) + "\\";
    ::CreateDirectoryA(folder.c_str(), nullptr);

    CTestHttpServer server(folder);
    // Many pages ask at once: a server that answers one at a time would time itself.
    server.SetConcurrent(getenv("GROUPBENCH_SERIAL_SERVER") == nullptr);
    for (int i = 0; i < nPages; i++) {
        CTestHttpResponse page;
        page.body = PageBody(i);
        server.SetResponse("/page" + std::to_string(i) + ".html", page);
    }
    if (!server.Start()) {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }
    if (!HtmlViewTestHost::Start()) {
        std::fprintf(stderr, "the frame could not be made (is DISPLAY a running X server?)\n");
        return 1;
    }
    CTestMainFrame* pMain = HtmlViewTestHost::MainFrame();
    theApp.m_strGroupPath = folder.c_str();
    // Pages maximized, as the program opens them unless told otherwise:
    // a background page lies under the one in front.
    g_nPageMax = 1;

    // Each run asks for its own addresses, so that no run is served from the other's cache.
    auto Address = [&](int i, const char* run) {
        return server.Url("/page" + std::to_string(i) + ".html?" + run);
    };
    std::string group = "[Group]\r\n";
    for (int i = 0; i < nPages; i++)
        group += "name" + std::to_string(i) + "=Page " + std::to_string(i) + "\r\nurl" + std::to_string(i) + "=" +
                 Address(i, "group") + "\r\n";
    std::string groupFile = folder + "Bench.cgp";
    if (FILE* f = std::fopen(groupFile.c_str(), "wb")) {
        std::fwrite(group.data(), 1, group.size(), f);
        std::fclose(f);
    }

    auto Addresses = [&](const char* run) {
        std::vector<std::string> urls;
        for (int i = 0; i < nPages; i++)
            urls.push_back(Address(i, run));
        return urls;
    };
    CPellbrookView::s_pfnPageComplete = OnPageComplete;

    // A first page warms the engine and the connection up.
    g_completions.Reset({Address(0, "warm")});
    pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, Address(0, "warm").c_str(), nullptr, FALSE);
    HtmlViewTestHost::PumpUntil([] { return g_completions.All(); }, 20000);
    HtmlViewTestHost::CloseAllPages(200);

    // The group by its command.
    HtmlViewTestHost::PumpUntil([] { return false; }, 500);
    SIZE_T nBefore = PrivateBytes();
    g_completions.Reset(Addresses("group"));
    pMain->SendMessage(WM_COMMAND, ID_GROUP_OPEN_FIRST);
    double dCommand = Seconds(g_completions.start, Clock::now());
    HtmlViewTestHost::PumpUntil([] { return g_completions.All(); }, 60000);
    Completions grouped = g_completions;
    // The pages' memory once the last one completed.
    SIZE_T nAfter = PrivateBytes();
    HtmlViewTestHost::CloseAllPages(200);

    // One after another, each opened once the one before completed.
    g_completions.Reset(Addresses("one"));
    for (int i = 0; i < nPages; i++) {
        pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, Address(i, "one").c_str(), nullptr, FALSE);
        HtmlViewTestHost::PumpUntil([&] { return g_completions.seconds[(size_t)i] >= 0; }, 20000);
    }
    Completions sequential = g_completions;
    CPellbrookView::s_pfnPageComplete = nullptr;
    HtmlViewTestHost::CloseAllPages(200);

    for (int i = 0; i < nPages; i++)
        std::printf("group page %d complete: %.3f s\n", i, grouped.seconds[(size_t)i]);
    double dGroup = grouped.All() ? grouped.Last() : -1.0;
    double dSequential = sequential.All() ? sequential.Last() : -1.0;
    double dRatio = dGroup > 0 && dSequential > 0 ? dGroup / dSequential : -1.0;
    double dPerTab = nAfter > nBefore ? (double)(nAfter - nBefore) / nPages / (1024.0 * 1024.0) : 0.0;
    std::printf("group of %d pages: %d complete, the last at %.3f s (goal at most 2 s)\n", nPages, grouped.nDone, dGroup);
    std::printf("the command itself (the first pages made): %.3f s\n", dCommand);
    std::printf("one after another: %d complete, the last at %.3f s\n", sequential.nDone, dSequential);
    std::printf("group / one after another: %.2f (goal at most 0.5)\n", dRatio);
    std::printf("private memory per group tab: %.2f MiB (%.1f MiB before the group, %.1f MiB with it; goal at most 2)\n",
                dPerTab, nBefore / (1024.0 * 1024.0), nAfter / (1024.0 * 1024.0));
    bool bMet = grouped.All() && sequential.All() && dGroup <= 2.0 && dRatio <= 0.5 && dPerTab <= 2.0;
    std::printf("goals: %s\n", bMet ? "met" : "missed");

    HtmlViewTestHost::CloseAllPages(200);
    HtmlViewTestHost::Stop();
    ::DeleteFileA(groupFile.c_str());
    ::RemoveDirectoryA(folder.c_str());
    return 0;
}
