#include "win/DelayLoad.h"
#include "win/SystemLibrary.h"

HMODULE CDelayLoadedLibrary::Load()
{
    HMODULE hModule = m_hModule.load(std::memory_order_acquire);
    if (hModule)
        return hModule;
    hModule = LoadSystemLibrary(m_pszName);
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
