#include "win/DelayLoad.h"

#include <string>

HMODULE CDelayLoadedLibrary::Load()
{
    HMODULE hModule = m_hModule.load(std::memory_order_acquire);
    if (hModule)
        return hModule;
    // By its full path in the system folder, never by bare name: a DLL of
    // that name in the current folder is not ours to load.
    char szFolder[MAX_PATH];
    UINT n = ::GetSystemDirectoryA(szFolder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
        ::SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::string path = std::string(szFolder) + "\\" + m_pszName;
    hModule = ::LoadLibraryExA(path.c_str(), nullptr, 0);
    if (!hModule)
        return nullptr;
    // Two threads may load it at once: one reference is kept, for the
    // process's life, as an import's would be.
    HMODULE hExpected = nullptr;
    if (!m_hModule.compare_exchange_strong(hExpected, hModule, std::memory_order_acq_rel)) {
        ::FreeLibrary(hModule);
        hModule = hExpected;
    }
    return hModule;
}

FARPROC CDelayLoadedLibrary::GetProc(const char* pszProc)
{
    HMODULE hModule = Load();
    return hModule ? ::GetProcAddress(hModule, pszProc) : nullptr;
}
