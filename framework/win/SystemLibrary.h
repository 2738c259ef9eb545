// A system library by its full path in the system folder, never by bare
// name: a DLL of that name in the current or the program folder is not ours
// to load.
#pragma once

#include <windows.h>

#include <string>

// NULL with the last error set when the system folder or the library is missing.
inline HMODULE LoadSystemLibrary(const char* pszName)
{
    char szFolder[MAX_PATH];
    UINT n = ::GetSystemDirectoryA(szFolder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
        ::SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return ::LoadLibraryExA((std::string(szFolder) + "\\" + pszName).c_str(), nullptr, 0);
}
