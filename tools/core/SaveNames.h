// The one rule for the names of every file the program saves from outside
// text (page titles and addresses, dragged text, category names, resource
// names) and the numbering that keeps a save from taking a used name. Every
// walk goes by characters of the code page.
#pragma once

#include "base/CString.h"

#include <functional>

// Every character that cannot stand in a file name (\ / : * ? " < > | CR LF)
// turned into '_', and so is a lead byte that ends the text; two-byte
// characters stay whole.
CString ReplaceFileNameChars(const CString& name);

// A name the file system takes as it is: a device name ("CON", "NUL", "AUX",
// "PRN", "COM1"-"COM9", "LPT1"-"LPT9", in any case, with or without an
// extension) gets a '_' in front; trailing dots and blanks, which the file
// system drops and so would name another file, become '_'.
CString SafeFileName(const CString& name);

// The most bytes of text, cut before a character rather than inside one.
CString CutToBytes(const CString& text, int nMaxBytes);

// The first free file of folder + name + ext, then name + "[1]" + ext,
// "[2]" and so on; the name is cut (on a character boundary, and made safe
// again) so that the whole path, and nReserve bytes more (what will lie in a
// folder named after the file), stays below MAX_PATH. Empty when the folder
// leaves no room or no free name is found.
CString FreeNumberedPath(const CString& folder, const CString& name, const CString& ext, int nReserve,
                         const std::function<bool(const CString&)>& exists);

// A file name split at its last dot (not a dot in first place): the stem
// and the extension with its dot; no dot, no extension.
void SplitFileExtension(const CString& strName, CString& strStem, CString& strExt);
