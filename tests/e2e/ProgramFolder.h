// A temporary program folder for one test: Korvalo.exe and the shipped
// data, started and watched from outside as a user's shell would.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class ProgramFolder {
public:
    // A new folder (its path holds a blank) with the built program and data\.
    ProgramFolder();
    // Ends every copy it started that still runs, then removes the folder.
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    // The program folder with a trailing backslash, and paths inside it.
    const std::string& Dir() const { return m_dir; }
    std::string Path(const std::string& relative) const { return m_dir + relative; }
    std::string ExePath() const { return Path("Korvalo.exe"); }

    // The folder the copies start in: the program folder's parent.
    const std::string& StartDir() const { return m_root; }

    // Starts the program with these arguments from another current folder.
    // The handle stays the folder's; 0 pid when the start failed.
    struct Process {
        HANDLE hProcess;
        DWORD dwProcessId;
    };
    Process Start(const std::string& arguments);

    // The copy's main frame: a top-level window of the process that carries
    // the program's window property. NULL when none shows in time. It carries
    // it from the start of its creation: its bars and pages come later.
    static HWND WaitForMainWindow(const Process& process, DWORD dwTimeoutMs = 30000);
    // TRUE once the copy's start-up has ended: "Running" = 1 in its settings,
    // the last step, and its window answers. The second half of the start-up
    // is queued by then, so it runs before any input sent afterwards. In a
    // folder whose last run was killed "Running" is 1 already, and only the
    // answer is waited for.
    bool WaitForStartUpEnd(HWND hMain, DWORD dwTimeoutMs = 30000) const;
    static HWND FindMainWindow(DWORD dwProcessId);
    // A shown dialog box of the process with this caption (any caption but
    // none when NULL: hidden ones, as the collector's, never count); NULL
    // when none.
    static HWND FindDialog(DWORD dwProcessId, const char* caption);
    // TRUE when the process ended in time; its exit code in *pdwExitCode.
    // *pbSawWindow tells whether a main window showed meanwhile.
    static bool WaitForExit(const Process& process, DWORD dwTimeoutMs = 30000, DWORD* pdwExitCode = nullptr,
                            bool* pbSawWindow = nullptr);
    static bool WaitUntil(const std::function<bool()>& condition, DWORD dwTimeoutMs = 30000);
    // Ends a copy as a crash would.
    static void Kill(const Process& process);

    // Korvalo.ini in User\ and the other files of the folder.
    int ReadSetting(const char* section, const char* key, int nDefault = -12345) const;
    void WriteFile(const std::string& relative, const std::string& text) const;
    // "<missing>" when the file cannot be read.
    std::string ReadFile(const std::string& relative) const;
    bool Exists(const std::string& relative) const;

private:
    std::string m_root;  // parent of the program folder, the copies' current folder
    std::string m_dir;
    std::vector<HANDLE> m_processes;
};

// A path of the build (Z:/...) in the form Windows functions take.
std::string WindowsPath(std::string path);

// Reads a registry string (the default value when name is NULL); false when missing.
bool ReadRegistryString(HKEY root, const std::string& subKey, const char* name, std::string& value);
bool RegistryKeyExists(HKEY root, const std::string& subKey);
