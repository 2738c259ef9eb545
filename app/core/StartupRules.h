// The rules of start-up that need no window: which first pages a start
// opens, what a command-line argument is, where the folders lie, and what
// the open-page lists hold.
#pragma once

#include "base/CString.h"

#include <string>
#include <vector>

// "StartupMode" values of the settings file.
enum StartupModeValue {
    STARTUP_BLANK = 0,
    STARTUP_HOME = 1,
    STARTUP_PAGE_MANAGER = 2,
    STARTUP_LAST_VISIT = 3,
    STARTUP_FAVORITES = 4,
    STARTUP_GROUP = 5,
    STARTUP_NOTHING = 6,
};

// What a start opens first.
enum class FirstPages {
    Argument,          // the file or address of the command line
    CrashRecovery,     // the last run did not close: its open pages are offered
    BlankPage,         // ID_FILE_NEW_BLANK
    HomePage,          // ID_FILE_NEW_HOME
    PageManager,       // the page manager, when LastVisit.ini has pages
    ReopenLastVisit,   // every page of LastVisit.ini, directly
    OpenFavorites,     // the favorites folder of "StartFolder"
    OpenGroup,         // the group of "StartGroup"
    Nothing,
};

// An argument wins over everything; only the first copy recovers from a
// crash (a later copy finds "Running" set by the copy that runs); otherwise
// the start-up mode decides, unknown values opening nothing.
FirstPages ChooseFirstPages(bool bHasArgument, bool bFirstInstance, bool bWasRunning, int nStartupMode);

// "KeepOnePage" adds a blank page unless the mode opens one itself or none.
bool KeepOnePageOpensBlank(bool bKeepOnePage, int nStartupMode);

// An Internet Shortcut: the last four characters are ".url" in any case.
bool IsInternetShortcutPath(const CString& strPath);

// The address a command-line argument or handed-over text stands for: the
// "URL" value of an Internet Shortcut ("" when it has none), else the text.
CString ResolveStartArgument(const CString& strArgument);

// The program folder: the module path up to and including its last
// backslash ("" without one).
CString ProgramFolderOf(const CString& strModulePath);

// A folder setting: ".\" at the start means the program folder; any other
// value is used as it is.
CString ResolveProgramRelative(const CString& strValue, const CString& strAppDir);

// The registration switch of a command line. Only a whole argument that
// starts with '-' or '/' is a switch, so an address that merely contains
// "/RegServer" is opened as an address. The first switch that names either
// wins.
enum class RegistrationSwitch { None, RegServer, UnregServer };
RegistrationSwitch FindRegistrationSwitch(const std::vector<std::string>& args);

// One page of LastVisit.ini or Visiting.ini.
struct SavedPage {
    CString strUrl;
    bool bLocked;  // "state" + index held the locked tab image (4)
};

// The pages of section "LastVisit", from "url0" on up to the first index
// whose address is missing or empty.
std::vector<SavedPage> ReadSavedPages(const CString& strFile);

// TRUE when the file lists at least one page (a non-empty "url0").
bool HasSavedPages(const CString& strFile);

// Crash recovery: the pages open when the last run stopped (Visiting.ini)
// become the pages of the last visit. Without a Visiting.ini the old
// LastVisit.ini is kept, so that nothing is lost.
void RecoverVisitingPages(const CString& strUserDir);

// The saved window rectangle applies when its width is set and its top lies
// where a screen can be (-20 <= top < 2000).
bool SavedWindowRectApplies(int nTop, int nWidth);

// The filters the master switch turns back on, as the close path keeps
// them: the set that is on now, or the old set when every filter is off.
DWORD FiltersToRemember(bool bKillPop, bool bUrlFilter, bool bDialogFilter, bool bFlyingFilter,
                        DWORD dwCurrent);
