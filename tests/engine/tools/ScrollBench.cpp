// Scrolling the generated 1 MB page in the built-in engine's window, a pixel
// at a time as the page's scrollBy(0, 1) does, each step with its paint,
// against one whole paint of the first screen in the same run. Pictures are
// not asked for (the page's addresses lead nowhere). Goal: a step at most
// 0.2 times the whole paint. Run by hand under wine64 (scripts/bench.sh),
// not by ctest.
#include "engine/BuiltinEngine.h"
#include "tests/engine/tools/BenchPage.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Millis(Clock::time_point t0, Clock::time_point t1)
{
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

class Sink : public IPageEvents {
public:
    IPageBrowser* pTop = nullptr;
    bool bComplete = false;
    void BeforeNavigate2(IPageBrowser*, LPCTSTR, DWORD, LPCTSTR, const BYTE*, DWORD, LPCTSTR, BOOL*) override {}
    void NavigateComplete2(IPageBrowser*, LPCTSTR) override {}
    void DocumentComplete(IPageBrowser* pDisp, LPCTSTR) override
    {
        if (pDisp == pTop)
            bComplete = true;
    }
    void TitleChange(LPCTSTR) override {}
    void ProgressChange(long, long) override {}
    void StatusTextChange(LPCTSTR) override {}
    void CommandStateChange(long, BOOL) override {}
    void NewWindow2(IPageBrowser**, BOOL* pbCancel) override { *pbCancel = TRUE; }
};

class Host : public IPageHost {
public:
    BOOL GetDownloadControl(DWORD* pdwFlags) override
    {
        *pdwFlags = DLCTL_VIDEOS | DLCTL_BGSOUNDS;
        return TRUE;
    }
};

bool PumpUntil(const std::function<bool()>& done, DWORD ms = 60000)
{
    DWORD t0 = ::GetTickCount();
    while (!done()) {
        if (::GetTickCount() - t0 > ms)
            return false;
        MSG msg;
        if (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        } else {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    }
    return true;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main()
{
    ::OleInitialize(nullptr);
    const std::string html = GeneratedBenchPage(1 << 20);
    char dir[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, dir);
    std::string path = std::string(dir) + "kv-scroll-bench.html";
    std::ofstream(path, std::ios::binary) << html;

    HWND hFrame = ::CreateWindowExA(0, "STATIC", "scroll bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1040, 800,
                                    nullptr, nullptr, nullptr, nullptr);
    RECT rcFrame;
    ::GetClientRect(hFrame, &rcFrame);
    CBuiltinEngine engine;
    Sink sink;
    Host host;
    sink.pTop = &engine;
    if (!engine.Create(hFrame, 1, rcFrame, &sink, &host)) {
        std::printf("no engine window\n");
        return 1;
    }
    HWND hWnd = engine.GetWindow();
    std::string url = "file:///" + path;
    std::replace(url.begin(), url.end(), '\\', '/');
    if (FAILED(engine.Navigate2(url.c_str(), 0, nullptr, nullptr, 0, nullptr)) ||
        !PumpUntil([&] { return sink.bComplete; }) ||
        !PumpUntil([&] { return !::GetUpdateRect(hWnd, nullptr, FALSE); })) {
        std::printf("the page did not load\n");
        return 1;
    }
    PagePtr<IPageWindow> pWindow = engine.GetDocument()->GetParentWindow();
    RECT rc;
    ::GetClientRect(hWnd, &rc);

    // One whole paint of the first screen, the page laid out already.
    std::vector<double> whole;
    for (int i = 0; i < 21; ++i) {
        ::InvalidateRect(hWnd, nullptr, FALSE);
        auto t0 = Clock::now();
        ::UpdateWindow(hWnd);
        ::GdiFlush();
        whole.push_back(Millis(t0, Clock::now()));
    }
    // 1,000 steps of one pixel, each painted before the next.
    const int kSteps = 1000;
    std::vector<double> rounds;
    for (int round = 0; round < 3; ++round) {
        pWindow->ScrollBy(0, -1000000);
        ::UpdateWindow(hWnd);
        auto t0 = Clock::now();
        for (int i = 0; i < kSteps; ++i) {
            pWindow->ScrollBy(0, 1);
            ::UpdateWindow(hWnd);
        }
        // The scroll bar drawn at its new place counts too.
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
        ::GdiFlush();
        rounds.push_back(Millis(t0, Clock::now()) / kSteps);
    }
    POINT pt = engine.GetScrollPosition();
    double wholeMs = Median(whole), stepMs = Median(rounds);
    std::printf("page %zu bytes, window %ldx%ld, scrolled to %ld\n", html.size(), rc.right, rc.bottom, pt.y);
    std::printf("%-36s %9.3f ms (median of %zu)\n", "whole first screen paint (peer)", wholeMs, whole.size());
    std::printf("%-36s %9.3f ms (median of %zu rounds of %d)\n", "scrollBy(0, 1) with its paint", stepMs,
                rounds.size(), kSteps);
    double ratio = stepMs / wholeMs;
    std::printf("%-36s %9.3f   (goal at most 0.2)%s\n", "step / whole paint", ratio, ratio <= 0.2 ? "" : "  MISSED");
    engine.Destroy();
    ::DestroyWindow(hFrame);
    ::DeleteFileA(path.c_str());
    ::OleUninitialize();
    return 0;
}
