// Page scripts in the built-in engine: the time of a call from JScript into
// the document model (getElementById and an innerText write) against a
// plain JScript function call, measured by the same script in one run.
// Run by hand under wine64, not by ctest.
#include "engine/BuiltinEngine.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Keeps the two things main needs: that the document is complete, and the latest title, which is
// how kScript hands its two timings back. The other events need no answer, save that NewWindow2
// refuses the window.
class CBenchEvents : public IPageEvents {
public:
    bool bComplete = false;
    std::string title;
    void BeforeNavigate2(IPageBrowser*, LPCTSTR, DWORD, LPCTSTR, const BYTE*, DWORD, LPCTSTR, BOOL*) override {}
    void NavigateComplete2(IPageBrowser*, LPCTSTR) override {}
    void DocumentComplete(IPageBrowser*, LPCTSTR) override { bComplete = true; }
    void TitleChange(LPCTSTR t) override { title = t; }
    void ProgressChange(long, long) override {}
    void StatusTextChange(LPCTSTR) override {}
    void CommandStateChange(long, BOOL) override {}
    void NewWindow2(IPageBrowser**, BOOL* pbCancel) override { *pbCancel = TRUE; }
};

class CBenchHost : public IPageHost {
public:
    BOOL GetDownloadControl(DWORD*) override { return FALSE; }
};

// 50,000 rounds of two model calls each, and 100,000 plain calls.
const char kScript[] =
    "var n = 50000, t0 = new Date().getTime();\n"
    "for (var i = 0; i < n; i++) document.getElementById('t').innerText = 'x' + i;\n"
    "var dom = new Date().getTime() - t0;\n"
    "function f(a) { return a + 1; }\n"
    "var s = 0, t1 = new Date().getTime();\n"
    "for (var j = 0; j < 2 * n; j++) s = f(s);\n"
    "var plain = new Date().getTime() - t1;\n"
    "document.title = dom + ' ' + plain;\n";

}  // namespace

int main()
{
    OleInitialize(nullptr);
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    std::string path = std::string(dir) + "kv-script-bench.html";
    {
        // The inner block ends the stream's life, and so flushes and closes the file, before
        // Navigate2 is given its path.
        std::ofstream out(path, std::ios::binary);
        out << "<html><head><title>bench</title></head><body><p id=t>start</p></body></html>";
    }
    HWND hParent = CreateWindowExA(0, "STATIC", "bench", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                                   nullptr, nullptr);
    CBenchEvents events;
    CBenchHost host;
    CBuiltinEngine engine;
    RECT rc = {0, 0, 600, 400};
    if (!engine.Create(hParent, 1, rc, &events, &host))
        return 1;
    CPageScripts::SetRunawayLimit(10 * 60 * 1000);
    engine.Navigate2(path.c_str(), 0, nullptr, nullptr, 0, nullptr);
    MSG msg;
    DWORD start = GetTickCount();
    // Unsigned subtraction keeps the ten second limit right even when the tick count wraps: from
    // 0xFFFFFFF0 to 0x10 is 0x20, or 32 ms.
    while (!events.bComplete && GetTickCount() - start < 10000) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Wakes on input or after 10 ms at the latest, so the time limit is looked at even when no
        // message comes.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    if (!events.bComplete)
        return 2;
    HRESULT hr = engine.GetDocument()->GetParentWindow()->ExecScript(kScript, "javascript");
    double dom = 0, plain = 0;
    // No messages are pumped after ExecScript, so the script's title has to have come through
    // TitleChange by now. A title still reading "bench" yields no numbers and ends here as a
    // failure too.
    if (FAILED(hr) || sscanf(events.title.c_str(), "%lf %lf", &dom, &plain) != 2) {
        fprintf(stderr, "the script failed (0x%08lx)\n", (unsigned long)hr);
        return 3;
    }
    const kvengine::Document& doc = *engine.GetPage()->pDocument;
    // The loop's last i is 49,999, so this text shows that the writes timed above really reached
    // the document.
    if (doc.InnerText(doc.Body()) != "x49999") {
        fprintf(stderr, "the page does not show the last write\n");
        return 4;
    }
    // Fits both timings: 50,000 rounds of two model calls, and 2 * n plain calls. The script
    // counts in milliseconds, so 250 becomes 250 * 1000 / 100000 = 2.5 us a call.
    const double calls = 100000;
    printf("model call (getElementById / innerText write): %.2f us\n", dom * 1000 / calls);
    printf("plain JScript function call:                   %.2f us\n", plain * 1000 / calls);
    printf("ratio: %.1f\n", plain > 0 ? dom / plain : 0.0);
    engine.Destroy();
    DestroyWindow(hParent);
    DeleteFileA(path.c_str());
    OleUninitialize();
    return 0;
}
