/*
 * Decides what a start opens and handles the files behind that decision. The choices are plain
 * functions of their arguments, while the page lists and shortcuts are read through the ini
 * functions with a fixed buffer. RecoverVisitingPages replaces LastVisit.ini, so it has to run
 * before ReadSavedPages or HasSavedPages if these are to see the recovered pages. No state is kept
 * between calls.
 */
#include "app/core/StartupRules.h"

#include "base/IniProfile.h"

#include <cstdio>
#include <string>

namespace {

// The readers of the open-page lists use buffers of this size.
constexpr DWORD kPageListValueSize = 2048;

const char kLastVisitSection[] = "LastVisit";
const int kTabImageLocked = 4;

// A missing key and an empty value both come back as "", which the callers take as the end of the
// list. The buffer limits a value to 2047 characters plus the terminator.
CString ReadPageListValue(const CString& strFile, const char* pszKey)
{
    char szValue[kPageListValueSize];
    IniGetPrivateProfileString(kLastVisitSection, pszKey, "", szValue, sizeof(szValue), strFile);
    return CString(szValue);
}

bool FileExists(const CString& strPath)
{
    // Existence is tested by opening for reading, so a file that cannot be opened counts as
    // absent.
    FILE* f = std::fopen(strPath, "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

} // namespace

FirstPages ChooseFirstPages(bool bHasArgument, bool bFirstInstance, bool bWasRunning, int nStartupMode)
{
    if (bHasArgument)
        return FirstPages::Argument;
    // A later copy, or a start after a normal close, falls through to the start-up mode.
    if (bFirstInstance && bWasRunning)
        return FirstPages::CrashRecovery;
    switch (nStartupMode) {
    case STARTUP_BLANK:
        return FirstPages::BlankPage;
    case STARTUP_HOME:
        return FirstPages::HomePage;
    case STARTUP_PAGE_MANAGER:
        return FirstPages::PageManager;
    case STARTUP_LAST_VISIT:
        return FirstPages::ReopenLastVisit;
    case STARTUP_FAVORITES:
        return FirstPages::OpenFavorites;
    case STARTUP_GROUP:
        return FirstPages::OpenGroup;
    default:
        return FirstPages::Nothing;
    }
}

bool KeepOnePageOpensBlank(bool bKeepOnePage, int nStartupMode)
{
    return bKeepOnePage && nStartupMode != STARTUP_BLANK && nStartupMode != STARTUP_NOTHING;
}

bool IsInternetShortcutPath(const CString& strPath)
{
    return strPath.GetLength() >= 4 && strPath.Right(4).CompareNoCase(".url") == 0;
}

CString ResolveStartArgument(const CString& strArgument)
{
    if (!IsInternetShortcutPath(strArgument))
        return strArgument;
    // Up to 2047 characters, as the shortcut readers everywhere take them.
    char szUrl[2048];
    IniGetPrivateProfileString("InternetShortcut", "URL", "", szUrl, sizeof(szUrl), strArgument);
    return CString(szUrl);
}

CString ProgramFolderOf(const CString& strModulePath)
{
    int nSlash = strModulePath.ReverseFind('\\');
    // The backslash stays, so names can be appended directly: "C:\App\a.exe" gives "C:\App\".
    return nSlash < 0 ? CString() : strModulePath.Left(nSlash + 1);
}

CString ResolveProgramRelative(const CString& strValue, const CString& strAppDir)
{
    // strAppDir must already end with a backslash, because the rest is joined as it is: ".\skin"
    // with "C:\App\" becomes "C:\App\skin". A value starting with "..\" does not match and is
    // returned unchanged.
    if (strValue.GetLength() >= 2 && strValue[0] == '.' && strValue[1] == '\\')
        return strAppDir + strValue.Mid(2);
    return strValue;
}

RegistrationSwitch FindRegistrationSwitch(const std::vector<std::string>& args)
{
    for (const std::string& arg : args) {
        // The size test skips empty arguments and a lone "-" or "/", so at least one character is
        // left for the name.
        if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '/'))
            continue;
        CString strName(arg.c_str() + 1);
        if (strName.CompareNoCase("UnregServer") == 0)
            return RegistrationSwitch::UnregServer;
        if (strName.CompareNoCase("RegServer") == 0)
            return RegistrationSwitch::RegServer;
    }
    return RegistrationSwitch::None;
}

std::vector<SavedPage> ReadSavedPages(const CString& strFile)
{
    std::vector<SavedPage> pages;
    // The numbering must have no gaps: with url0, url1 and url3 present, two pages are returned
    // and url3 is never read.
    for (int i = 0;; i++) {
        std::string strIndex = std::to_string(i);
        CString strUrl = ReadPageListValue(strFile, ("url" + strIndex).c_str());
        if (strUrl.IsEmpty())
            break;
        // A missing state reads as 0, which leaves the page unlocked.
        int nState = (int)IniGetPrivateProfileInt(kLastVisitSection, ("state" + strIndex).c_str(), 0, strFile);
        pages.push_back(SavedPage{strUrl, nState == kTabImageLocked});
    }
    return pages;
}

bool HasSavedPages(const CString& strFile)
{
    return !ReadPageListValue(strFile, "url0").IsEmpty();
}

void RecoverVisitingPages(const CString& strUserDir)
{
    // The names are appended directly, so strUserDir must end with a backslash.
    CString strVisiting = strUserDir + "Visiting.ini";
    if (!FileExists(strVisiting))
        return;
    CString strLastVisit = strUserDir + "LastVisit.ini";
    // The old list goes first because rename on Windows fails when the target exists. A failure
    // here, as when there is no old list, is ignored.
    std::remove(strLastVisit);
    std::rename(strVisiting, strLastVisit);
}

bool SavedWindowRectApplies(int nTop, int nWidth)
{
    return nWidth != 0 && nTop >= -20 && nTop < 2000;
}

DWORD FiltersToRemember(bool bKillPop, bool bUrlFilter, bool bDialogFilter, bool bFlyingFilter, DWORD dwCurrent)
{
    // One bit per filter: pop-up and dialog filters on give 1 + 4 = 5. A result of 0 would lose
    // the set to restore, so dwCurrent is returned instead.
    DWORD dwOn = (bKillPop ? 1u : 0u) | (bUrlFilter ? 2u : 0u) | (bDialogFilter ? 4u : 0u) | (bFlyingFilter ? 8u : 0u);
    return dwOn ? dwOn : dwCurrent;
}
