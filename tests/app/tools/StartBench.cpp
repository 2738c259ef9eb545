// Start to main window visible: Korvalo.exe against the system's iexplore.exe
// and a bare OLE window program, started in turn, each timed from
// CreateProcess until a top-level window of the new process is visible, then
// closed with WM_CLOSE and waited for. Korvalo starts from a settled program
// folder: its first start (first-run files, language choice) is done before
// the timing, and each timed start gets the settled User\ folder back. A
// second folder has the shipped Simplified Chinese file chosen, to show
// what the language file adds to a start.
// Run by hand under wine64 (scripts/bench.sh): StartBench.exe [rounds [Korvalo.exe]],
// the built program by default.
#include <windows.h>

#include "support/TempFolder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int kDefaultRounds = 11;
const DWORD kShowTimeoutMs = 30000;
const DWORD kExitTimeoutMs = 30000;

std::string WindowsPath(std::string path)
{
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

bool FileExists(const std::string& path)
{
    DWORD dw = ::GetFileAttributesA(path.c_str());
    return dw != INVALID_FILE_ATTRIBUTES && !(dw & FILE_ATTRIBUTE_DIRECTORY);
}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    static LARGE_INTEGER freq;
    if (!freq.QuadPart)
        ::QueryPerformanceFrequency(&freq);
    return double(to.QuadPart - from.QuadPart) / double(freq.QuadPart);
}

struct WindowsOf {
    DWORD dwProcessId;
    bool bVisibleOnly;
    std::vector<HWND> windows;
};

BOOL CALLBACK CollectWindow(HWND hWnd, LPARAM lParam)
{
    auto* p = reinterpret_cast<WindowsOf*>(lParam);
    DWORD dwProcessId = 0;
    ::GetWindowThreadProcessId(hWnd, &dwProcessId);
    if (dwProcessId == p->dwProcessId && (!p->bVisibleOnly || ::IsWindowVisible(hWnd)))
        p->windows.push_back(hWnd);
    return TRUE;
}

std::vector<HWND> TopLevelWindows(DWORD dwProcessId, bool bVisibleOnly)
{
    WindowsOf find{dwProcessId, bVisibleOnly, {}};
    ::EnumWindows(CollectWindow, (LPARAM)&find);
    return find.windows;
}

// Closes every top-level window of the process as a user's click on its
// close box would, until it ends; ends it hard only when it will not.
bool CloseAndWait(const PROCESS_INFORMATION& pi)
{
    DWORD dwStart = ::GetTickCount();
    while (::WaitForSingleObject(pi.hProcess, 50) == WAIT_TIMEOUT) {
        for (HWND hWnd : TopLevelWindows(pi.dwProcessId, true))
            ::PostMessageA(hWnd, WM_CLOSE, 0, 0);
        if (::GetTickCount() - dwStart > kExitTimeoutMs) {
            ::TerminateProcess(pi.hProcess, 1);
            ::WaitForSingleObject(pi.hProcess, kExitTimeoutMs);
            return false;
        }
    }
    return true;
}

struct Program {
    const char* name;
    std::string exe;
    std::string dir;  // its current folder
    std::string args;
    std::string user;     // a Korvalo.exe's User folder, put back before each timed start
    std::string settled;  // what its first start left there
    std::vector<double> times;
    int failures = 0;
};

// Seconds from CreateProcess to a visible top-level window; -1 when none
// showed in time or the start failed.
double TimeStart(Program& program)
{
    std::string cmd = "\"" + program.exe + "\"" + (program.args.empty() ? "" : " " + program.args);
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi = {};
    LARGE_INTEGER t0, t1;
    ::QueryPerformanceCounter(&t0);
    if (!::CreateProcessA(program.exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, program.dir.c_str(),
                          &si, &pi))
        return -1;
    double seconds = -1;
    for (;;) {
        if (!TopLevelWindows(pi.dwProcessId, true).empty()) {
            ::QueryPerformanceCounter(&t1);
            seconds = Seconds(t0, t1);
            break;
        }
        ::QueryPerformanceCounter(&t1);
        if (Seconds(t0, t1) * 1000 > kShowTimeoutMs || ::WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0)
            break;
        ::Sleep(1);
    }
    CloseAndWait(pi);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return seconds;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string IexplorePath()
{
    char sz[MAX_PATH] = "";
    ::ExpandEnvironmentStringsA("%ProgramFiles%\\Internet Explorer\\iexplore.exe", sz, MAX_PATH);
    if (FileExists(sz))
        return sz;
    ::GetSystemDirectoryA(sz, MAX_PATH);
    std::string path = std::string(sz) + "\\iexplore.exe";
    return FileExists(path) ? path : std::string();
}

} // namespace

int main(int argc, char** argv)
{
    int nRounds = argc > 1 ? std::atoi(argv[1]) : kDefaultRounds;
    if (nRounds < 1)
        nRounds = kDefaultRounds;

    std::string root;
    if (!MakeTempFolder("kv-startbench", root)) {
        std::printf("no temporary folder\n");
        return 1;
    }
    std::string exe = argc > 2 ? argv[2] : WindowsPath(KORVALO_EXE);
    // A program folder as it ships; no language question and no exit
    // question; a blank first page, so that no start waits for the network.
    auto makeFolder = [&](const std::string& dir, const std::string& language) {
        ::CreateDirectoryA(dir.c_str(), nullptr);
        ::CopyFileA(exe.c_str(), (dir + "\\Korvalo.exe").c_str(), FALSE);
        CopyTree(WindowsPath(KORVALO_DATA), dir);
        ::CreateDirectoryA((dir + "\\User").c_str(), nullptr);
        std::string ini = "[Settings]\r\n" + language + "ConfirmExit=0\r\nConfirmExitDowning=0\r\nStartupMode=0\r\n";
        HANDLE h = ::CreateFileA((dir + "\\User\\Korvalo.ini").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD cb = 0;
        ::WriteFile(h, ini.data(), (DWORD)ini.size(), &cb, nullptr);
        ::CloseHandle(h);
    };
    std::string dir = root + "\\Korvalo Program";
    std::string dirChinese = root + "\\Korvalo Chinese";
    makeFolder(dir, "UseLngFile=0\r\n");
    makeFolder(dirChinese, "UseLngFile=1\r\nLngFile=ChineseSimplified.ini\r\n");

    std::vector<Program> programs(4);
    programs[0].name = "Korvalo.exe";
    programs[0].exe = dir + "\\Korvalo.exe";
    programs[0].dir = root;
    programs[0].user = dir + "\\User";
    programs[1].name = "iexplore.exe";
    programs[1].exe = IexplorePath();
    programs[1].dir = root;
    programs[1].args = "about:blank";
    programs[2].name = "bare OLE window";
    programs[2].exe = WindowsPath(KORVALO_BARE_EXE);
    programs[2].dir = root;
    programs[3].name = "Korvalo, Chinese";
    programs[3].exe = dirChinese + "\\Korvalo.exe";
    programs[3].dir = root;
    programs[3].user = dirChinese + "\\User";

    // The first start copies the first-run files and settles the settings;
    // every timed start begins from what it left.
    for (Program& program : programs) {
        if (program.user.empty())
            continue;
        program.settled = program.user + " settled";
        if (TimeStart(program) < 0) {
            std::printf("%s showed no window\n", program.name);
            RemoveTree(root);
            return 1;
        }
        CopyTree(program.user, program.settled);
    }
    // One start of each to warm the caches; not counted.
    for (Program& program : programs) {
        if (!program.exe.empty() && program.user.empty())
            TimeStart(program);
    }

    for (int round = 0; round < nRounds; round++) {
        for (Program& program : programs) {
            if (program.exe.empty())
                continue;
            if (!program.user.empty()) {
                RemoveTree(program.user);
                CopyTree(program.settled, program.user);
            }
            double t = TimeStart(program);
            if (t < 0)
                program.failures++;
            else
                program.times.push_back(t);
        }
    }

    std::printf("start to main window visible, median of %d alternating starts:\n", nRounds);
    double medians[4] = {-1, -1, -1, -1};
    for (size_t i = 0; i < programs.size(); i++) {
        Program& program = programs[i];
        if (program.exe.empty()) {
            std::printf("  %-16s not found\n", program.name);
            continue;
        }
        if (program.times.empty()) {
            std::printf("  %-16s showed no window in %d starts\n", program.name, program.failures);
            continue;
        }
        medians[i] = Median(program.times);
        std::printf("  %-16s %7.1f ms (min %.1f, max %.1f, %d without a window)\n", program.name, medians[i] * 1000,
                    *std::min_element(program.times.begin(), program.times.end()) * 1000,
                    *std::max_element(program.times.begin(), program.times.end()) * 1000, program.failures);
    }
    if (medians[0] > 0 && medians[1] > 0)
        std::printf("  Korvalo / iexplore:        %.2fx (goal <= 1.0)\n", medians[0] / medians[1]);
    else
        std::printf("  Korvalo / iexplore:        no figure\n");
    if (medians[0] > 0 && medians[2] > 0)
        std::printf("  Korvalo / bare OLE window: %.2fx\n", medians[0] / medians[2]);
    else
        std::printf("  Korvalo / bare OLE window: no figure\n");
    if (medians[0] > 0 && medians[3] > 0)
        std::printf("  with the shipped language file / without: %.2fx\n", medians[3] / medians[0]);
    RemoveTree(root);
    return programs[0].times.empty() ? 1 : 0;
}
