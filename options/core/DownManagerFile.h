// DownManager.ini in the user folder: the external download managers the
// user may hand downloads to, the chosen one and the watched file types, in
// the one section [DownManager]:
//   N1, N2, ...       display names, numbered from 1 without gaps
//   S1, S2, ...       the managers' page-script templates, one line each,
//                     "\n" standing for a line break
//   ManagerIndex      the chosen manager, 0 (also when missing) for none
//   MonitorFileType   the watched file types, upper case
// Start-up and the Download option page read and write it through these
// functions only, so both follow the same rules.
#pragma once

#include "base/CString.h"

#include <vector>

inline constexpr char kDownManagerFileName[] = "DownManager.ini";
inline constexpr char kDownManagerSection[] = "DownManager";
inline constexpr char kDefaultMonitorFileType[] = ".ZIP;.RAR;.EXE";
// Values are read into a buffer of this size: longer ones are cut to one
// byte less. The file itself keeps them whole.
inline constexpr int kDownManagerValueBuffer = 1024;

// What the program works with: the chosen manager, its template with the
// line breaks expanded, and the watched file types.
struct DownManagerChoice {
    int nIndex = 0;
    CString strScript;
    CString strMonitorFileType = kDefaultMonitorFileType;
};

// The names of managers 1, 2, ... up to the first empty or missing one.
std::vector<CString> ReadDownManagerNames(const CString& strFile);

// Manager nIndex's template with each "\n" turned into CR LF; empty for an
// index below 1 or a missing or empty template.
CString ReadDownManagerScript(const CString& strFile, int nIndex);

// The choice as start-up takes it: an index whose template is empty or
// missing stands for none.
DownManagerChoice ReadDownManagerChoice(const CString& strFile);

// TRUE when the stored "MonitorFileType" is longer than a read gives.
bool IsMonitorFileTypeCut(const CString& strFile);

// The Download page's OK on the choice in force: a changed index takes its
// template (an empty one turns the index into 0) and is written as
// "ManagerIndex"; the typed file types, in upper case, are written as
// "MonitorFileType" when they differ from those in force. An untouched text
// (bTypesTouched false) that the reading cut is not written back, so the
// file keeps it whole. The choice takes the new values even when a write
// fails; false then.
bool StoreDownManagerChoice(const CString& strFile, int nChosenIndex, const CString& strTypedTypes,
                            bool bTypesTouched, DownManagerChoice& choice);
