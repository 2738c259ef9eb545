// The ad-content script on loopback pages of 1,000 and 4,000 images, one in
// ten on the content list, in the program's frame over the built-in engine,
// against a script that only reads each image's src, run the same way in
// the same page. Prints the medians, their ratio, and how the time grows
// with four times the images; goals: the ad script at most 3x its peer, and
// 4x the images at most 4.5x the time. Images are not downloaded: the
// scripts alone are timed. Run by hand under wine64 (scripts/bench.sh).
//
//   AdScriptBench.exe [rounds]
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "app/ChildFrm.h"
#include "app/HtmlViewTestHost.h"
#include "app/PellbrookApp.h"
#include "pages/ExternalDispatch.h"
#include "pages/PellbrookView.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char kPeerScript[] = "var l = document.getElementsByTagName('img'), s;\n"
                           "for (var i = 0; i < l.length; i++) s = l[i].src;\n";

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string PageOf(int nImages)
{
    std::string body = "<html><head><title>Images</title></head><body>";
    for (int i = 0; i < nImages; i++)
        body += "<img src=\"/" + std::string(i % 10 == 0 ? "ads" : "img") + "/i" + std::to_string(i) + ".gif\">";
    return body + "</body></html>";
}

template <class F>
double TimeMs(F run)
{
    Clock::time_point start = Clock::now();
    run();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

size_t CountImages(CPellbrookView* pView)
{
    PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
    PagePtr<IPageElementCollection> pImages = pDoc ? pDoc->GetImages() : nullptr;
    return pImages ? (size_t)pImages->GetLength() : 0;
}

struct Figures {
    double adMs, peerMs;
};

// A fresh load of the page for each round: the ad script changes it.
bool Measure(CMainFrame* pMain, const std::string& url, int nImages, int nRounds, Figures& out)
{
    std::vector<double> ad, peer;
    for (int r = 0; r < nRounds; r++) {
        CTestHtmlView* pView = HtmlViewTestHost::OpenPage();
        if (!pView)
            return false;
        pView->m_dwDownloadFlags = 0;
        pView->m_bExplicitDownloadFlags = TRUE;
        pView->Navigate2(url.c_str());
        if (!HtmlViewTestHost::PumpUntil([&] { return pView->m_nTopCompletes > 0 && !pView->GetBusy(); }, 30000))
            return false;
        CChildFrame* pFrame = pView->GetChildFrame();
        peer.push_back(TimeMs([&] { pMain->ExecScript(kPeerScript, "javascript", pFrame); }));
        ad.push_back(TimeMs([&] { pMain->RunAdContentScript(pFrame); }));
        size_t nLeft = CountImages(pView);
        if (nLeft != (size_t)(nImages - (nImages + 9) / 10)) {
            std::printf("  %d images: %zu left after the ad script\n", nImages, nLeft);
            return false;
        }
        HtmlViewTestHost::CloseAllPages();
    }
    out = {Median(ad), Median(peer)};
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int nRounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (!HtmlViewTestHost::Start()) {
        std::printf("no frame\n");
        return 1;
    }
    CMainFrame* pMain = HtmlViewTestHost::MainFrame();
    CExternalDispatch external;
    theApp.m_pExternalDispatch = &external;
    pMain->m_arrUrlFilter.Add("*/ads/*");
    pMain->m_bUrlFilterDirty = TRUE;
    pMain->CompileUrlFilters();
    pMain->m_bKillBlank = TRUE;
    pMain->m_strBlankContent = "<AD>";
    pMain->BuildAdContentScript();

    CTestHttpServer server("Z:\\nonexistent");
    if (!server.Start()) {
        std::printf("no server\n");
        return 1;
    }
    const int sizes[] = {1000, 4000};
    Figures figures[2];
    for (int i = 0; i < 2; i++) {
        std::string path = "/page" + std::to_string(sizes[i]) + ".html";
        CTestHttpResponse page;
        page.body = PageOf(sizes[i]);
        server.SetResponse(path, page);
        if (!Measure(pMain, server.Url(path), sizes[i], nRounds, figures[i])) {
            std::printf("%d images: the page did not load or the script did not run\n", sizes[i]);
            return 1;
        }
        std::printf("%5d images: ad-content script %8.1f ms, src-reading peer %8.1f ms, ratio %.2f (goal <= 3)\n",
                    sizes[i], figures[i].adMs, figures[i].peerMs, figures[i].adMs / figures[i].peerMs);
    }
    std::printf("4x the images: ad-content script %.2fx the time (goal <= 4.5), peer %.2fx\n",
                figures[1].adMs / figures[0].adMs, figures[1].peerMs / figures[0].peerMs);
    theApp.m_pExternalDispatch = nullptr;
    HtmlViewTestHost::Stop();
    return 0;
}
