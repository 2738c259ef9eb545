// What adding a favorite into a folder decides without a window: the name
// proposed from a page's title, the name a file may take, and the Internet
// Shortcut file written for it.
#pragma once

#include "base/CString.h"

// Each character a file name cannot hold (\ / : * ? " < > | CR LF) becomes
// '_'; the second byte of a double-byte character is left alone.
CString MakeFavoriteFileName(const CString& strName);

// The name proposed for a page: a title that is an address (as the address
// box tells one) keeps only what follows its last '/' (when there is none
// after the first character, its last '\'), unless that separator ends it;
// then every character a file name cannot hold becomes '_'.
CString ProposeFavoriteName(const CString& strTitle);

// The file of a favorite named strName in strFolder (which ends with a
// backslash): "" when the name, once made a file name, is empty.
CString FavoriteFilePath(const CString& strFolder, const CString& strName);

// Writes the [InternetShortcut] section of strFile anew: "URL", and
// "Property" (as an unsigned decimal number) unless nDownloadValue is
// DOWNLOAD_FLAGS_NONE. Other sections of an existing file stay. FALSE when
// the file could not be written.
BOOL WriteFavoriteFile(const CString& strFile, const CString& strUrl, int nDownloadValue);
