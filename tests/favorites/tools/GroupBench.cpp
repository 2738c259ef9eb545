// Opens a group of loopback pages by its command on the program's frame
// (the built-in engine), then the same pages one after another, each once the
// one before completed; the group runs first, so that its memory is counted
// on a heap that has held no such pages yet. Prints the time each group page took to complete,
// the private memory the group's tabs added, and both totals.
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

bool Complete(CChildFrame* pFrame)
{
    return pFrame && pFrame->m_pView && pFrame->m_pView->m_nProgress == -10;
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
    if (!server.Start() || !HtmlViewTestHost::Start()) {
        std::fprintf(stderr, "no server or no frame\n");
        return 1;
    }
    CTestMainFrame* pMain = HtmlViewTestHost::MainFrame();
    theApp.m_strGroupPath = folder.c_str();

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

    // A first page warms the engine and the connection up.
    CChildFrame* pWarm = pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, Address(0, "warm").c_str(), nullptr, FALSE);
    HtmlViewTestHost::PumpUntil([&] { return Complete(pWarm); }, 20000);
    HtmlViewTestHost::CloseAllPages(200);

    // The group by its command.
    HtmlViewTestHost::PumpUntil([] { return false; }, 500);
    SIZE_T nBefore = PrivateBytes();
    std::vector<double> done((size_t)nPages, -1.0);
    Clock::time_point groupStart = Clock::now();
    pMain->SendMessage(WM_COMMAND, ID_GROUP_OPEN_FIRST);
    double dCommand = Seconds(groupStart, Clock::now());
    HtmlViewTestHost::PumpUntil([&] {
        int nTabs = pMain->m_wndTabBar.GetItemCount();
        bool bAll = nTabs == nPages;
        Clock::time_point now = Clock::now();
        for (int t = 0; t < nTabs; t++) {
            CChildFrame* pFrame = pMain->GetTabFrame(t);
            if (!Complete(pFrame)) {
                bAll = false;
                continue;
            }
            // The tab's page by its address.
            CString strUrl = pFrame->m_pView->m_strUrl;
            for (int i = 0; i < nPages; i++) {
                if (done[(size_t)i] < 0 && strUrl == Address(i, "group").c_str())
                    done[(size_t)i] = Seconds(groupStart, now);
            }
        }
        return bAll && std::find(done.begin(), done.end(), -1.0) == done.end();
    }, 60000);
    double dGroup = Seconds(groupStart, Clock::now());
    SIZE_T nAfter = PrivateBytes();

    HtmlViewTestHost::CloseAllPages(200);

    // One after another.
    Clock::time_point seqStart = Clock::now();
    int nSeqDone = 0;
    for (int i = 0; i < nPages; i++) {
        CChildFrame* pFrame =
            pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, Address(i, "one").c_str(), nullptr, FALSE);
        if (HtmlViewTestHost::PumpUntil([&] { return Complete(pFrame); }, 20000))
            nSeqDone++;
    }
    double dSequential = Seconds(seqStart, Clock::now());
    HtmlViewTestHost::CloseAllPages(200);

    int nGroupDone = 0;
    double dSlowest = 0;
    for (double d : done) {
        if (d >= 0) {
            nGroupDone++;
            dSlowest = std::max(dSlowest, d);
        }
    }
    double dPerTab = nAfter > nBefore ? (double)(nAfter - nBefore) / nPages / (1024.0 * 1024.0) : 0.0;
    std::printf("group of %d pages: %d complete, slowest %.3f s, total %.3f s\n", nPages, nGroupDone, dSlowest, dGroup);
    std::printf("the command itself (every page made and its load started): %.3f s\n", dCommand);
    std::printf("one after another: %d complete, total %.3f s\n", nSeqDone, dSequential);
    std::printf("group / one after another: %.2f\n", dSequential > 0 ? dGroup / dSequential : 0.0);
    std::printf("private memory per group tab: %.2f MiB (%.1f MiB before the group, %.1f MiB with it)\n", dPerTab,
                nBefore / (1024.0 * 1024.0), nAfter / (1024.0 * 1024.0));
    bool bMet = nGroupDone == nPages && dSlowest <= 2.0 && dPerTab <= 2.0 && dGroup <= dSequential;
    std::printf("goals (every page within 2 s, 2 MiB a tab, group at most 1.0 x): %s\n", bMet ? "met" : "missed");

    HtmlViewTestHost::CloseAllPages(200);
    HtmlViewTestHost::Stop();
    ::DeleteFileA(groupFile.c_str());
    ::RemoveDirectoryA(folder.c_str());
    return 0;
}
