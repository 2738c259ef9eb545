// What the input dialog decides from its text alone: whether the text is an
// address (its extra button then walks up a level) or plain text (the
// button then saves it), and the file name proposed for saving the text.
#pragma once

#include "base/CString.h"

// An address begins with "http://", "file://", "https://", "www.", "ftp://",
// "ftp." or "res://", is "about:blank", or is a drive path: ':' as the second
// character followed by '\', '/' or nothing. Compared case-sensitively.
BOOL IsInputAddress(const CString& text);

// The name proposed for saving text: the text up to its first character that
// cannot stand in a file name (\ / : * ? " < > | CR LF); when that character
// is the very first one, the whole text with every such character turned
// into '_'; the whole text when it has none. Two-byte characters of the code
// page are never split, so a trail byte that looks like '\' or '|' stays.
CString ProposeTextFileName(const CString& text);
