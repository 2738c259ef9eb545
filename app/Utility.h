// The shared helpers of the program: file, path and URL helpers of the
// portable core, and the registry, clipboard, shell and page helpers that
// need Windows.
#pragma once

#include "win/WinTypes.h"

#include "app/core/FileUtil.h"
#include "app/core/FormDataSections.h"
#include "app/core/FtpCommand.h"
#include "app/core/GroupFileAppend.h"
#include "app/core/RegistryPlaces.h"
#include "app/core/UrlUtil.h"

class CListCtrl;
class CPellbrookView;
class CWnd;

// The shell's folder picker for file-system folders, owned by owner (or
// none). TRUE with the chosen path in folder; FALSE when cancelled or when
// the choice has no file-system path.
BOOL BrowseForFolder(CWnd* owner, CString& folder);
// The picker BrowseForFolder shows; tests put their own answer here.
extern BOOL (*g_pfnBrowseForFolder)(CWnd* owner, CString& folder);

// Internet Explorer's main settings under HKEY_CURRENT_USER.
inline constexpr char kIEMainKey[] = "Software\\Microsoft\\Internet Explorer\\Main";

// Registry values. Failures show only in the result: 0, "" or FALSE.
DWORD RegGetDword(HKEY root, LPCTSTR subKey, LPCTSTR value);
// Opens or creates the key.
BOOL RegSetDword(HKEY root, LPCTSTR subKey, LPCTSTR value, DWORD data);
// A REG_SZ or REG_EXPAND_SZ value (not expanded), whatever its length.
CString RegGetString(HKEY root, LPCTSTR subKey, LPCTSTR value);
// Opens or creates the key; writes a REG_SZ with its terminating NUL.
BOOL RegSetString(HKEY root, LPCTSTR subKey, LPCTSTR value, LPCTSTR data);
// The same at a registry place (app/core/RegistryPlaces.h), scratch base
// included. The getters are false for a missing value or one of another type.
HKEY RegistryPlaceRoot(const RegistryPlace& place);
bool RegGetPlaceString(const RegistryPlace& place, CString& data);
BOOL RegSetPlaceString(const RegistryPlace& place, LPCTSTR data);
bool RegGetPlaceDword(const RegistryPlace& place, DWORD& data);
BOOL RegSetPlaceDword(const RegistryPlace& place, DWORD data);
// TRUE also when the value or its key is missing.
BOOL RegDeletePlaceValue(const RegistryPlace& place);

// Deletes the key with all its sub-keys. A sub-key that cannot be removed
// stops the work on its parent, which then stays too. An empty subKey is
// refused: it would name the root itself.
void RegDeleteKeyTree(HKEY root, CString subKey);

// The clipboard's CF_TEXT, opened with the main window as owner when there
// is one. Both fail silently.
void CopyTextToClipboard(CString text);
CString GetClipboardText();

// From the system code page to UTF-8, then percent-encoded as UrlEncode does.
void UrlEncodeUtf8(CString& text);

// Hands an ftp address to the program the FTP settings name (the main
// frame's m_nFtpOpenType and m_strFtpExePath). TRUE only when a program was
// started.
BOOL OpenFtpUrl(CString url);
// The same with the two settings given: 0 does nothing (the caller opens the
// address in a page), 1 starts Internet Explorer, 2 the program at
// strFtpExePath in its own folder (a failure is told in a message box).
BOOL OpenFtpUrlWith(CString url, int nFtpOpenType, const CString& strFtpExePath);

// One row per section of the form-data file, in file order.
void ListFormDataSections(CListCtrl* list);
// The same from the given file.
void ListFormDataSectionsOf(CListCtrl* list, LPCTSTR formDataFile);
// The form-data section saved for the site: FindFormDataSectionIn on the
// application's form-data file.
CString FindFormDataSection(CString siteRoot);

// A new, inactive page with no address, and its view; NULL when none could be made.
CPellbrookView* OpenNewPageView();
// The view a link opens in: the active page's unless forceNew is TRUE or Ctrl
// is held; otherwise a new page's when inNewWindow is 1, forceNew is TRUE or
// Ctrl is held; otherwise NULL.
CPellbrookView* GetLinkTargetView(int inNewWindow, BOOL forceNew);

// Shell completion of history and typed addresses, Tab completing, for an
// address edit; nothing where the shell's function cannot be loaded.
void EnableUrlAutoComplete(HWND hEdit);
