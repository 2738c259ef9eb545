// 1,000 output lines put at the top of the collector's output pane while it
// holds 900 KB, against the same lines into an empty pane in the same run;
// prints both times and their ratio (goal: at most 3).
//
//   CollectorBench.exe [rounds]
#include "tools/CollectorDlg.h"

#include "app/PellbrookApp.h"
#include "res/resource.h"
#include "win/WinApp.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The program's application object holds the folders; the bench's own
// CWinApp runs the windows, as in the window tests.
CPellbrookApp theApp;

namespace {

using Clock = std::chrono::steady_clock;

// A pane that fills up would ask the user; the bench counts instead.
int g_nFull = 0;
int CountFull(UINT, UINT)
{
    g_nFull++;
    return IDOK;
}

double Millis(Clock::time_point t0, Clock::time_point t1)
{
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

void Pump()
{
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// The time of 1,000 entries into a pane that holds prefill first.
double Run(CCollectorDlg& dlg, const std::string& prefill)
{
    CEdit* pPane = dlg.GetPane(kPaneOutput);
    pPane->SetWindowText(prefill.c_str());
    Pump();
    auto t0 = Clock::now();
    for (int i = 0; i < 1000; i++) {
        CString line;
        line.Format("[05/17-10:20:%02d] Image Saved => C:\\Korvalo\\Image\\www.example.com\\photo[%d].jpg <= "
                    "http://www.example.com/gallery/page%d.html\r\n",
                    i % 60, i, i);
        dlg.InsertEntry(kPaneOutput, line);
    }
    Pump();
    auto t1 = Clock::now();
    return Millis(t0, t1);
}

} // namespace

int main(int argc, char** argv)
{
    int nRounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    CWinApp app("KorvaloCollectorBench");
    app.InitApplicationState(nullptr, nullptr, SW_HIDE);
    // The panes are written on closing: into the temporary folder.
    char szTemp[MAX_PATH] = "";
    ::GetTempPathA(MAX_PATH, szTemp);
    theApp.m_strUserDir = CString(szTemp) + "KorvaloCollectorBench-";
    CCollectorDlg::s_pfnMessageBox = CountFull;
    CCollectorDlg dlg;
    if (!dlg.Create(IDD_COLLECTOR)) {
        std::printf("the collector window could not be made\n");
        return 1;
    }
    dlg.MoveWindow(100, 100, 400, 220);
    dlg.ShowWindow(SW_SHOW);
    Pump();

    std::string full;
    const std::string line = "[05/17-10:20:00] Page Saved => C:\\Korvalo\\Pages\\www.example.com\\index.htm <= "
                             "http://www.example.com/index.html\r\n";
    // 900 KB, so that the 1,000 lines still fit the pane's 1,048,576.
    while (full.size() + line.size() <= 900 * 1000)
        full += line;

    std::vector<double> empty, filled;
    for (int r = 0; r < nRounds; r++) {
        empty.push_back(Run(dlg, ""));
        filled.push_back(Run(dlg, full));
    }
    std::sort(empty.begin(), empty.end());
    std::sort(filled.begin(), filled.end());
    double e = empty[empty.size() / 2], f = filled[filled.size() / 2];
    std::printf("collector, 1,000 lines at the top: empty pane %.1f ms, 900 KB pane %.1f ms, ratio %.2f (goal <= 3)\n",
                e, f, e > 0 ? f / e : 0.0);
    if (g_nFull)
        std::printf("the pane was full: the figures do not count\n");
    std::fflush(stdout);
    dlg.DestroyWindow();
    for (const char* name : {"CollectorText.txt", "CollectorOutput.txt", "CollectorScript.txt"})
        ::DeleteFileA(theApp.m_strUserDir + name);
    // The figures are out: the process ends here rather than in the
    // runtime's exit, which this bare program does not reach cleanly.
    ::ExitProcess(0);
}
