/*
 * Gives each test its own copy of the program in the temporary folder and drives it through
 * processes, windows and files. The constructor lays the folder out, tests write settings and then
 * start a copy, and the destructor ends what still runs before it deletes the tree. Nothing here
 * is notified of a change: each wait goes through WaitUntil, which asks its condition again and
 * again. Window searches pass a small struct through EnumWindows, whose callback fills it in and
 * stops at the first match.
 */
#include "e2e/ProgramFolder.h"

#include "support/TempFolder.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

const char kAppName[] = "Korvalo";


struct FindWindowOfProcess {
    DWORD dwProcessId;
    HWND hWnd;
};

BOOL CALLBACK MatchMainWindow(HWND hWnd, LPARAM lParam)
{
    auto* pFind = reinterpret_cast<FindWindowOfProcess*>(lParam);
    DWORD dwProcessId = 0;
    ::GetWindowThreadProcessId(hWnd, &dwProcessId);
    // Other top-level windows of the process lack the property, so the process id alone would not
    // do.
    if (dwProcessId == pFind->dwProcessId && ::GetPropA(hWnd, kAppName)) {
        pFind->hWnd = hWnd;
        return FALSE;
    }
    return TRUE;
}

} // namespace

std::string WindowsPath(std::string path)
{
    for (char& c : path) {
        if (c == '/')
            c = '\\';
    }
    return path;
}

ProgramFolder::ProgramFolder()
{
    static std::atomic<int> s_nFolder{0};
    char szTemp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, szTemp);
    // Process id and counter keep test programs running side by side, and several folders within
    // one test program, apart. An earlier process may have had the same id, so leftovers under
    // this name are removed first.
    m_root = std::string(szTemp) + "kv-e2e-" + std::to_string(::GetCurrentProcessId()) + "-" +
             std::to_string(++s_nFolder);
    RemoveTree(m_root);
    ::CreateDirectoryA(m_root.c_str(), nullptr);
    m_dir = m_root + "\\Korvalo Program\\";
    ::CreateDirectoryA(m_dir.c_str(), nullptr);
    ::CopyFileA(WindowsPath(KORVALO_EXE).c_str(), ExePath().c_str(), FALSE);
    CopyTree(WindowsPath(KORVALO_DATA), m_dir.substr(0, m_dir.size() - 1));
}

ProgramFolder::~ProgramFolder()
{
    for (HANDLE hProcess : m_processes) {
        // A wait of 0 ms only asks whether the process still runs. TerminateProcess returns before
        // the process is gone, and a running program's file cannot be deleted, hence the second
        // wait before RemoveTree.
        if (::WaitForSingleObject(hProcess, 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(hProcess, 1);
            ::WaitForSingleObject(hProcess, 10000);
        }
        ::CloseHandle(hProcess);
    }
    RemoveTree(m_root);
}

ProgramFolder::Process ProgramFolder::Start(const std::string& arguments)
{
    // The path holds a blank: without the quotes the program would see it split into two
    // arguments.
    std::string commandLine = "\"" + ExePath() + "\"";
    if (!arguments.empty())
        commandLine += " " + arguments;
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!::CreateProcessA(ExePath().c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, m_root.c_str(),
                          &si, &pi))
        return Process{nullptr, 0};
    ::CloseHandle(pi.hThread);
    // The destructor closes this handle, so callers must not close the one they get.
    m_processes.push_back(pi.hProcess);
    return Process{pi.hProcess, pi.dwProcessId};
}

HWND ProgramFolder::FindMainWindow(DWORD dwProcessId)
{
    FindWindowOfProcess find = {dwProcessId, nullptr};
    ::EnumWindows(MatchMainWindow, (LPARAM)&find);
    return find.hWnd;
}

namespace {

struct FindDialogData {
    DWORD dwProcessId;
    const char* caption;
    HWND hFound;
};

BOOL CALLBACK MatchDialog(HWND hWnd, LPARAM lParam)
{
    FindDialogData* pData = reinterpret_cast<FindDialogData*>(lParam);
    DWORD dwProcess = 0;
    ::GetWindowThreadProcessId(hWnd, &dwProcess);
    char szClass[16] = "";
    char szCaption[256] = "";
    // GetWindowTextA returns 0 for an empty caption; >= 0 lets that through, so the call just
    // fills szCaption for the comparison after it.
    if (dwProcess == pData->dwProcessId && ::IsWindowVisible(hWnd) && ::GetClassNameA(hWnd, szClass, sizeof(szClass)) &&
        lstrcmpA(szClass, "#32770") == 0 && ::GetWindowTextA(hWnd, szCaption, sizeof(szCaption)) >= 0 &&
        // Any box has a caption; the captionless one is the Monitor window.
        (pData->caption ? lstrcmpA(szCaption, pData->caption) == 0 : szCaption[0] != '\0')) {
        pData->hFound = hWnd;
        return FALSE;
    }
    return TRUE;
}

} // namespace

HWND ProgramFolder::FindDialog(DWORD dwProcessId, const char* caption)
{
    FindDialogData data = {dwProcessId, caption, nullptr};
    ::EnumWindows(MatchDialog, (LPARAM)&data);
    return data.hFound;
}

HWND ProgramFolder::WaitForMainWindow(const Process& process, DWORD dwTimeoutMs)
{
    HWND hWnd = nullptr;
    WaitUntil(
        [&] {
            hWnd = FindMainWindow(process.dwProcessId);
            // A process that has ended will show no window, so the wait stops early and the result
            // is NULL.
            return hWnd != nullptr || ::WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
        },
        dwTimeoutMs);
    return hWnd;
}

bool ProgramFolder::WaitForStartUpEnd(HWND hMain, DWORD dwTimeoutMs) const
{
    DWORD dwStart = ::GetTickCount();
    if (!WaitUntil([&] { return ReadSetting("Settings", "Running", 0) == 1; }, dwTimeoutMs))
        return false;
    DWORD dwElapsed = ::GetTickCount() - dwStart;
    DWORD_PTR dwResult = 0;
    // Both waits share one time limit: if the setting took 12000 of 30000 ms, the window gets
    // 18000 to answer, and at least 1 when nothing is left.
    return hMain && ::SendMessageTimeoutA(hMain, WM_NULL, 0, 0, SMTO_NORMAL,
                                          dwElapsed < dwTimeoutMs ? dwTimeoutMs - dwElapsed : 1, &dwResult);
}

// The window is looked for once per poll, so one that shows only between two polls goes unseen.
// Both results are filled in on a timeout too; the exit code is then STILL_ACTIVE.
bool ProgramFolder::WaitForExit(const Process& process, DWORD dwTimeoutMs, DWORD* pdwExitCode, bool* pbSawWindow)
{
    bool bSawWindow = false;
    bool bEnded = WaitUntil(
        [&] {
            if (FindMainWindow(process.dwProcessId))
                bSawWindow = true;
            return ::WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0;
        },
        dwTimeoutMs);
    if (pbSawWindow)
        *pbSawWindow = bSawWindow;
    if (pdwExitCode) {
        *pdwExitCode = STILL_ACTIVE;
        ::GetExitCodeProcess(process.hProcess, pdwExitCode);
    }
    return bEnded;
}

// The condition is tested before the clock, so it runs at least once even with a limit of 0. The
// unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
bool ProgramFolder::WaitUntil(const std::function<bool()>& condition, DWORD dwTimeoutMs)
{
    DWORD dwStart = ::GetTickCount();
    for (;;) {
        if (condition())
            return true;
        if (::GetTickCount() - dwStart > dwTimeoutMs)
            return false;
        ::Sleep(50);
    }
}

// Returns after the process is gone, or after ten seconds, so that a next start does not meet the
// old copy. The handle stays open for the destructor.
void ProgramFolder::Kill(const Process& process)
{
    ::TerminateProcess(process.hProcess, 99);
    ::WaitForSingleObject(process.hProcess, 10000);
}

int ProgramFolder::ReadSetting(const char* section, const char* key, int nDefault) const
{
    // Read from disk each time: no cache of this process may stand between
    // the test and what the program wrote.
    std::istringstream in(ReadFile("User\\Korvalo.ini"));
    std::string line;
    bool bInSection = false;
    while (std::getline(in, line)) {
        // ReadFile keeps the bytes as they are, so getline leaves the '\r' of each "\r\n".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] == '[') {
            bInSection = lstrcmpiA(line.c_str(), ("[" + std::string(section) + "]").c_str()) == 0;
            continue;
        }
        size_t eq = line.find('=');
        // The first match wins. For "AutoRefresh=1" eq is 11 and atoi reads from position 12; a
        // value that is no number gives 0, not nDefault.
        if (bInSection && eq != std::string::npos && lstrcmpiA(line.substr(0, eq).c_str(), key) == 0)
            return atoi(line.c_str() + eq + 1);
    }
    return nDefault;
}

void ProgramFolder::WriteFile(const std::string& relative, const std::string& text) const
{
    std::string path = Path(relative);
    // Every folder on the way, outermost first.
    for (size_t slash = relative.find('\\'); slash != std::string::npos; slash = relative.find('\\', slash + 1))
        ::CreateDirectoryA(Path(relative.substr(0, slash)).c_str(), nullptr);
    // Replaces an existing file. The temporary stream closes at the end of this statement, so a
    // copy started next finds the whole text.
    std::ofstream(path, std::ios::binary) << text;
}

std::string ProgramFolder::ReadFile(const std::string& relative) const
{
    std::ifstream in(Path(relative), std::ios::binary);
    if (!in)
        return "<missing>";
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// True for a folder as well as a file.
bool ProgramFolder::Exists(const std::string& relative) const
{
    return ::GetFileAttributesA(Path(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool ReadRegistryString(HKEY root, const std::string& subKey, const char* name, std::string& value)
{
    HKEY hKey;
    if (::RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    char szValue[1024] = {};
    // One byte is held back because a registry string may be stored without its final zero. A
    // value that does not fit makes the query fail, and the caller's string stays unchanged.
    DWORD cb = sizeof(szValue) - 1;
    DWORD dwType = 0;
    LONG lResult = ::RegQueryValueExA(hKey, name, nullptr, &dwType, (BYTE*)szValue, &cb);
    ::RegCloseKey(hKey);
    if (lResult != ERROR_SUCCESS || dwType != REG_SZ)
        return false;
    value = szValue;
    return true;
}

bool RegistryKeyExists(HKEY root, const std::string& subKey)
{
    HKEY hKey;
    if (::RegOpenKeyExA(root, subKey.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    ::RegCloseKey(hKey);
    return true;
}
