// A library that leaves "<its own path>.loaded" beside itself when a process
// loads it: placed under a system library's name, it shows whether the
// program loaded that name from a folder other than the system's.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH) {
        char szPath[MAX_PATH + 16];
        DWORD n = ::GetModuleFileNameA(hInstance, szPath, MAX_PATH);
        if (n > 0 && n < MAX_PATH) {
            lstrcatA(szPath, ".loaded");
            HANDLE h = ::CreateFileA(szPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            if (h != INVALID_HANDLE_VALUE)
                ::CloseHandle(h);
        }
    }
    return TRUE;
}
