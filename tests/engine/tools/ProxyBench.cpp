// A loopback page of 50 pictures on the built-in engine, opened in a tab of
// the program's frame and timed from the open to its DocumentComplete (every
// picture in), through the engine proxy (the test server as proxy and origin)
// against the same page direct, alternating in one run; each load asks for
// addresses of its own, so that no cache answers. Prints the median of 11 of
// each and their ratio; goal: through the proxy at most 1.3x direct.
// Run by hand under wine64 (scripts/bench.sh), not by ctest.
//
//   ProxyBench.exe [loads]
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/HtmlViewTestHost.h"
#include "app/PellbrookApp.h"
#include "engine/PageEngineProxy.h"
#include "pages/PellbrookView.h"

#include <mshtmhst.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const int kPictures = 50;

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string PageBody(const std::string& run)
{
    std::string body = "<html><head><title>Pictures</title></head><body>";
    for (int i = 0; i < kPictures; i++)
        body += "<img src=\"/pic.gif?" + run + "-" + std::to_string(i) + "\"> ";
    return body + "</body></html>";
}

// Milliseconds from the navigation of a new tab to its DocumentComplete, with
// every picture asked for; negative when that never came.
double TimeTab(CMainFrame* pMain, CTestHttpServer& server, const std::string& url, const std::string& run)
{
    HtmlViewTestHost::PumpUntil([] { return HIWORD(::GetQueueStatus(QS_ALLINPUT)) == 0; }, 2000);
    CChildFrame* pFrame = pMain->OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_URL, nullptr, nullptr, TRUE);
    if (!pFrame)
        return -1;
    pFrame->m_pView->m_dwDownloadFlags = DLCTL_DLIMAGES;
    pFrame->m_pView->ApplyDownloadFlags();
    Clock::time_point start = Clock::now();
    pFrame->m_pView->Navigate(url.c_str());
    if (!HtmlViewTestHost::PumpUntil([&] { return pFrame->m_pView->m_nProgress == -10 && !pFrame->m_pView->GetBusy(); },
                                     30000))
        return -1;
    double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    int nAsked = 0;
    for (const CTestHttpRequest& r : server.Requests())
        if (r.path.compare(0, 9 + run.size(), "/pic.gif?" + run) == 0)
            nAsked++;
    return nAsked == kPictures ? ms : -1;
}

} // namespace

int main(int argc, char** argv)
{
    int nLoads = argc > 1 ? std::atoi(argv[1]) : 11;
    if (nLoads <= 0 || nLoads > 200)
        nLoads = 11;

    CTestHttpServer server(KORVALO_TEST_DATA "/pages");
    server.SetConcurrent(true);
    if (!server.Start() || !HtmlViewTestHost::Start() || !theApp.InitATL()) {
        std::fprintf(stderr, "no server or no frame\n");
        return 1;
    }
    CTestMainFrame* pMain = HtmlViewTestHost::MainFrame();
    pMain->m_bUseUrlFilter = pMain->m_bUseDialogFilter = FALSE;
    CString strProxy = ("127.0.0.1:" + std::to_string(server.Port())).c_str();

    auto run = [&](bool bProxy, const std::string& tag) {
        CTestHttpResponse page;
        page.body = PageBody(tag);
        server.SetResponse("/" + tag + ".html", page);
        SetPageEngineProxy(bProxy ? strProxy : CString(), "");
        pMain->RegisterFilterNameSpace();
        std::string url = bProxy ? "http://far.korvalo.test/" + tag + ".html" : server.Url("/" + tag + ".html");
        double ms = TimeTab(pMain, server, url, tag);
        HtmlViewTestHost::CloseAllPages(100);
        return ms;
    };

    // A first round warms the sessions and the engine up.
    double dWarmDirect = run(false, "warm-direct");
    double dWarmProxy = run(true, "warm-proxy");

    std::vector<double> direct, proxied;
    int nFailed = 0;
    for (int i = 0; i < nLoads; i++) {
        double d = run(false, "direct-" + std::to_string(i));
        double p = run(true, "proxy-" + std::to_string(i));
        if (d < 0 || p < 0) {
            nFailed++;
            continue;
        }
        direct.push_back(d);
        proxied.push_back(p);
    }
    SetPageEngineProxy("", "");
    pMain->RegisterFilterNameSpace();

    double dDirect = Median(direct), dProxy = Median(proxied);
    double dRatio = dDirect > 0 ? dProxy / dDirect : 0;
    std::printf("first round (not counted): direct %.1f ms, through the proxy %.1f ms\n", dWarmDirect, dWarmProxy);
    std::printf("page of %d pictures direct, median of %d: %.1f ms\n", kPictures, (int)direct.size(), dDirect);
    std::printf("the same through the engine proxy, median of %d: %.1f ms\n", (int)proxied.size(), dProxy);
    if (nFailed)
        std::printf("loads that failed or timed out: %d\n", nFailed);
    std::printf("proxy / direct: %.2f x (goal at most 1.3 x): %s\n", dRatio,
                !nFailed && dRatio > 0 && dRatio <= 1.3 ? "met" : "missed");

    HtmlViewTestHost::Stop();
    server.Stop();
    return 0;
}
