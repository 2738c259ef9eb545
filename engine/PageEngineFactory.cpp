#include "engine/PageEngineFactory.h"

#include "engine/BuiltinEngine.h"
#include "engine/SystemEngine.h"

namespace {

bool FileExists(const CString& path)
{
    DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

CString WithSlash(CString path)
{
    if (!path.IsEmpty() && path[path.GetLength() - 1] != '\\' && path[path.GetLength() - 1] != '/')
        path += '\\';
    return path;
}

// The renderer is Gecko's xul.dll in the folder Wine's HTML library loads it from.
bool HoldsRenderer(const CString& folder)
{
    return !folder.IsEmpty() && FileExists(WithSlash(folder) + "xul.dll");
}

// Calls found(name) for each entry of the folder that matches the pattern
// and is a folder (bFolders) or a file; stops when it returns true.
template <class Found>
bool AnyEntry(const CString& folder, const char* pszPattern, bool bFolders, Found found)
{
    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA(WithSlash(folder) + pszPattern, &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return false;
    bool bFound = false;
    do {
        CString name = fd.cFileName;
        if (name == "." || name == "..")
            continue;
        if (((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) == bFolders && found(name))
            bFound = true;
    } while (!bFound && ::FindNextFileA(hFind, &fd));
    ::FindClose(hFind);
    return bFound;
}

// A "GeckoPath" below Software\Wine\MSHTML: one key per renderer version.
bool GeckoPathHoldsRenderer(HKEY hRoot)
{
    HKEY hKey = nullptr;
    if (::RegOpenKeyExA(hRoot, "Software\\Wine\\MSHTML", 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    bool bFound = false;
    char szVersion[256];
    for (DWORD i = 0; !bFound; i++) {
        DWORD cch = sizeof(szVersion);
        if (::RegEnumKeyExA(hKey, i, szVersion, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        char szPath[MAX_PATH * 2] = "";
        DWORD cb = sizeof(szPath) - 1;
        DWORD dwType = 0;
        HKEY hVersion = nullptr;
        if (::RegOpenKeyExA(hKey, szVersion, 0, KEY_READ, &hVersion) != ERROR_SUCCESS)
            continue;
        if (::RegQueryValueExA(hVersion, "GeckoPath", nullptr, &dwType, (BYTE*)szPath, &cb) == ERROR_SUCCESS &&
            (dwType == REG_SZ || dwType == REG_EXPAND_SZ)) {
            szPath[cb < sizeof(szPath) ? cb : sizeof(szPath) - 1] = 0;
            bFound = HoldsRenderer(szPath);
        }
        ::RegCloseKey(hVersion);
    }
    ::RegCloseKey(hKey);
    return bFound;
}

const PageEngineFacts& ProbeWine()
{
    static const PageEngineFacts probe = [] {
        PageEngineFacts p;
        HMODULE hNtdll = ::GetModuleHandleA("ntdll.dll");
        p.bWine = hNtdll && ::GetProcAddress(hNtdll, "wine_get_version");
        if (p.bWine)
            p.prefix = ReadPrefixFacts(ThisPrefixFolders());
        return p;
    }();
    return probe;
}

}  // namespace

PrefixFolders ThisPrefixFolders()
{
    PrefixFolders folders;
    char szSystem[MAX_PATH];
    UINT n = ::GetSystemDirectoryA(szSystem, MAX_PATH);
    if (n > 0 && n < MAX_PATH)
        folders.strSystem = szSystem;
    // Wine's data folder of a packaged and of a self-built installation.
    folders.sharedGecko = {"Z:\\usr\\share\\wine\\gecko", "Z:\\opt\\wine\\share\\wine\\gecko"};
    return folders;
}

PrefixFacts ReadPrefixFacts(const PrefixFolders& folders)
{
    PrefixFacts facts;
    if (!folders.strSystem.IsEmpty()) {
        // By full path: a library of that name in the current or the program
        // folder is not the system's.
        HMODULE hHtml = ::LoadLibraryExA(WithSlash(folders.strSystem) + "mshtml.dll", nullptr, 0);
        if (hHtml) {
            facts.bHtmlLibrary = true;
            ::FreeLibrary(hHtml);
        }
        CString gecko = WithSlash(folders.strSystem) + "gecko";
        facts.bRendererInPrefix = AnyEntry(gecko, "*", true, [&](const CString& version) {
            return HoldsRenderer(WithSlash(gecko) + version + "\\wine_gecko");
        });
    }
    facts.bRendererAtGeckoPath =
        GeckoPathHoldsRenderer(HKEY_CURRENT_USER) || GeckoPathHoldsRenderer(HKEY_LOCAL_MACHINE);
    for (const CString& shared : folders.sharedGecko) {
        // An unpacked wine-gecko-<version>-<arch> folder, or its installer
        // package, which Wine installs on first use.
        if (AnyEntry(shared, "wine-gecko-*", true, [](const CString&) { return true; }) ||
            AnyEntry(shared, "wine-gecko-*.msi", false, [](const CString&) { return true; }))
            facts.bSharedRenderer = true;
    }
    return facts;
}

PageEngineFacts ReadPageEngineFacts()
{
    PageEngineFacts facts = ProbeWine();
    char szValue[32];
    DWORD n = ::GetEnvironmentVariableA("KORVALO_PAGE_ENGINE", szValue, sizeof(szValue));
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
