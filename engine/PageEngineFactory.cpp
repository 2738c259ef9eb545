#include "engine/PageEngineFactory.h"

#include "engine/BuiltinEngine.h"
#include "engine/SystemEngine.h"

namespace {

bool DirectoryExists(LPCSTR path)
{
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Wine's HTML library renders through a separate download; without it every
// document fails to load. It is looked for in the prefix's system folder and
// in the shared folder of the Wine installation.
bool WineRendererInstalled()
{
    HMODULE hHtml = LoadLibraryA("mshtml.dll");
    if (!hHtml)
        return false;  // turned off in this prefix
    FreeLibrary(hHtml);
    char szSystem[MAX_PATH];
    UINT n = GetSystemDirectoryA(szSystem, MAX_PATH);
    if (n > 0 && n < MAX_PATH - 8) {
        lstrcatA(szSystem, "\\gecko");
        if (DirectoryExists(szSystem))
            return true;
    }
    return DirectoryExists("Z:\\usr\\share\\wine\\gecko") || DirectoryExists("Z:\\opt\\wine\\share\\wine\\gecko");
}

struct WineProbe {
    bool bWine = false;
    bool bRenderer = false;
};

const WineProbe& ProbeWine()
{
    static const WineProbe probe = [] {
        WineProbe p;
        HMODULE hNtdll = GetModuleHandleA("ntdll.dll");
        p.bWine = hNtdll && GetProcAddress(hNtdll, "wine_get_version");
        p.bRenderer = p.bWine && WineRendererInstalled();
        return p;
    }();
    return probe;
}

}  // namespace

PageEngineKind ChoosePageEngine(const PageEngineFacts& facts)
{
    if (facts.strOverride.CompareNoCase("builtin") == 0)
        return PageEngineKind::Builtin;
    if (facts.strOverride.CompareNoCase("system") == 0)
        return PageEngineKind::System;
    if (facts.bWine && !facts.bWineRenderer)
        return PageEngineKind::Builtin;
    return PageEngineKind::System;
}

PageEngineFacts ReadPageEngineFacts()
{
    PageEngineFacts facts;
    const WineProbe& probe = ProbeWine();
    facts.bWine = probe.bWine;
    facts.bWineRenderer = probe.bRenderer;
    char szValue[32];
    DWORD n = GetEnvironmentVariableA("KORVALO_PAGE_ENGINE", szValue, sizeof(szValue));
    if (n > 0 && n < sizeof(szValue))
        facts.strOverride = szValue;
    return facts;
}

std::unique_ptr<IPageBrowser> CreatePageEngine()
{
    if (ChoosePageEngine(ReadPageEngineFacts()) == PageEngineKind::System)
        return CreateSystemPageEngine();
    return std::unique_ptr<IPageBrowser>(new CBuiltinEngine);
}
