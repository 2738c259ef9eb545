// The INI profile engine: every profile read and write of the program.
//
// The Ini* functions take the system's profile functions' arguments and give
// their results, as Wine implements them (Wine is the reference we test
// against): names compared without case (ASCII letters only), one pair of
// enclosing quotes removed on reading, the system's truncation rules and
// return values. Unlike the system they parse a file once and answer from
// memory, and they replace a file atomically (temporary file, then rename),
// so that a crash leaves the old or the new file, never a mix.
//
// A write edits the file in place, as Windows does; these files are edited
// by hand and shared with the shell, so every line a write does not touch
// keeps its bytes (line ends, blanks, comments, blank lines, odd headers, a
// missing final newline). A changed value rewrites its own line as
// "name=value" with the name as the file spells it and the line's own line
// end. A new key goes after the last non-blank line of its section, a new
// section at the end of the file; new lines take the file's first line end
// (CR-LF in a new file). A deleted key takes its line; a deleted section
// its header and every line up to the next header.
//
// A file name without a folder means the Windows folder, as with the system;
// NULL means win.ini there. Files in UTF-8 (with BOM) and UTF-16 (with BOM)
// are read and written back in their encoding; names and values cross the
// API in the ANSI code page (CharModel.h hooks).
//
// Thread safe: one lock guards the engine.
#pragma once

#include "base/CharModel.h"

#include <string>

DWORD IniGetPrivateProfileString(LPCTSTR lpAppName, LPCTSTR lpKeyName, LPCTSTR lpDefault,
                                 LPTSTR lpReturnedString, DWORD nSize, LPCTSTR lpFileName);
UINT IniGetPrivateProfileInt(LPCTSTR lpAppName, LPCTSTR lpKeyName, INT nDefault, LPCTSTR lpFileName);
DWORD IniGetPrivateProfileSection(LPCTSTR lpAppName, LPTSTR lpReturnedString, DWORD nSize,
                                  LPCTSTR lpFileName);
// All three NULL: writes what this thread's batches left pending for the
// file and forgets the cached copy (kept while another thread's batch has
// writes pending in it); returns FALSE, as the system does.
BOOL IniWritePrivateProfileString(LPCTSTR lpAppName, LPCTSTR lpKeyName, LPCTSTR lpString,
                                  LPCTSTR lpFileName);
// lpString: "key=value" strings, each NUL-terminated, the list ended by an
// empty string. Replaces the keys of the section; NULL deletes the section.
BOOL IniWritePrivateProfileSection(LPCTSTR lpAppName, LPCTSTR lpString, LPCTSTR lpFileName);

// Writes the pending changes that this thread's batches made (see
// CIniWriteBatch) to the file, or to every file when lpFileName is NULL.
// FALSE when a file could not be written; those changes are then dropped
// and it is read again from disk.
BOOL IniFlush(LPCTSTR lpFileName);

// The value of the key, without the length limit of a buffer and with the
// same quote removal as IniGetPrivateProfileString. False, and value emptied,
// when the key is missing or its line has no '='.
bool IniReadString(LPCTSTR lpAppName, LPCTSTR lpKeyName, std::string& value, LPCTSTR lpFileName);
// True when IniGetPrivateProfileSection would list at least one line.
bool IniSectionHasContent(LPCTSTR lpAppName, LPCTSTR lpFileName);

// A file larger than this (16 MB) reads as an unreadable one: reads give
// the defaults and writes fail, leaving it as it is. Tests lower it.
size_t IniMaxFileSize();
void IniSetMaxFileSize(size_t cb);

// While a batch lives, the writes of its thread go to memory only (reads of
// every thread see them); the thread's last batch to end writes the changed
// files. Meant for saves of many keys at once. Other threads' writes are not
// held back: one outside a batch is on disk when it returns, without the
// batch's pending writes. A file that changed on disk meanwhile is read
// again and the batch's writes are applied to it, so no other writer's
// change is lost.
class CIniWriteBatch {
public:
    CIniWriteBatch();
    ~CIniWriteBatch();
    CIniWriteBatch(const CIniWriteBatch&) = delete;
    CIniWriteBatch& operator=(const CIniWriteBatch&) = delete;
};
