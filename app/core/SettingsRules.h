// Rules of loading the settings that need no window: the save folders, the
// script-debugger mirror of "Silent" and the download manager's template.
#pragma once

#include "base/CString.h"

// A save folder from its setting: empty means the documents folder (the
// program folder when that is unknown) with the fixed sub-folder
// (lpszSubFolder, "My Html" and the like); ".\" at the start means the
// program folder. The result always ends with a backslash.
CString ResolveSaveFolder(const CString& strValue, const CString& strDocuments, const CString& strAppDir,
                          LPCTSTR lpszSubFolder);

// The folders an empty folder setting stands for: the skins and groups below
// the program folder, the three save folders below the documents folder.
inline constexpr char kDefaultSkinFolder[] = "skin\\";
inline constexpr char kDefaultGroupFolder[] = "groups\\";
inline constexpr char kDefaultSaveSubFolder[] = "My Html";
inline constexpr char kDefaultSortSaveSubFolder[] = "My Html Sort";
inline constexpr char kDefaultImageSubFolder[] = "My Pictures";

// What Internet Explorer's "Disable Script Debugger" must become so that it
// follows "Silent": "yes", "no", or NULL when it already does.
LPCTSTR ScriptDebuggerValueFor(BOOL bSilent, const CString& strCurrent);

// A download manager's template as DownManager.ini stores it: each
// two-character "\n" stands for a line break (CR LF).
CString ExpandManagerScript(const CString& strStored);
