// File and folder helpers: whole-file reads for the language and script
// files, and the existence test and folder creation that save folders,
// the user folder and plug-in lookups share.
#pragma once

#include "base/CString.h"

#include <functional>

// The whole file with a NUL after its last byte, in a buffer the caller frees
// with delete[]; NULL when the file cannot be opened or read, or is empty.
char* ReadWholeFile(CString path);

// TRUE when the path names an existing file or folder; one trailing backslash
// is ignored, so "C:\dir\" is the folder "C:\dir".
BOOL PathExists(CString path);

// Creates the folder and every missing folder above it, outermost first, and
// stops at the first one that cannot be made. Paths longer than the system's
// 259 characters are refused as a whole.
void CreateDirectoryPath(LPCTSTR path);

// The walk of CreateDirectoryPath over the two operations it needs, so that
// the order of the folders and where it stops show without a disk.
typedef std::function<bool(const CString& folder)> CFolderOp;
void CreateDirectoryPathWith(LPCTSTR path, const CFolderOp& exists, const CFolderOp& create);
