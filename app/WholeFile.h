// Files written whole or not at all. The bytes go to a temporary file in the
// target's own folder (so that the rename cannot cross volumes), which takes
// the target's name only once it is complete; a failure removes it, and
// whatever had the name before stays as it was.
#pragma once

#include "base/CString.h"

#include <functional>

// A new, empty temporary file in the folder of strPath; empty when none can
// be made there (the error in *pdwError).
CString CreateTempFileBeside(const CString& strPath, DWORD* pdwError = nullptr);

// Gives strTemp the name strPath: over an existing file only with bReplace,
// else that is a failure (ERROR_ALREADY_EXISTS) and nothing is touched. On
// any failure strTemp is deleted.
BOOL CommitTempFile(const CString& strTemp, const CString& strPath, BOOL bReplace, DWORD* pdwError = nullptr);

// nSize bytes from pData as the file strPath.
BOOL WriteWholeFile(const CString& strPath, const void* pData, size_t nSize, BOOL bReplace, DWORD* pdwError = nullptr);

// A copy of the file strSource as strPath.
BOOL CopyWholeFile(const CString& strSource, const CString& strPath, BOOL bReplace, DWORD* pdwError = nullptr);

// For writers that make the file themselves (a document's Save): write is
// handed the temporary path and says whether it wrote the file.
BOOL WriteWholeFileWith(const CString& strPath, BOOL bReplace, const std::function<BOOL(const CString& strTemp)>& write,
                        DWORD* pdwError = nullptr);
