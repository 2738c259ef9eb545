// Address helpers shared by the commands that walk up from a page, the form
// filler and the search box: the parent and the site root of an address, and
// the percent-encoding that search queries use.
#pragma once

#include "base/CString.h"

// The address one level up: a page gives its folder, a folder its parent; a
// bare "http://host" or "https://host" whose host does not start with "www."
// becomes the "www" host of its domain. Anything it cannot walk comes back
// unchanged, so callers stop when the result equals the argument.
CString GetUpLevelUrl(CString url);

// GetUpLevelUrl repeated until the address stops changing (at most 100 steps),
// for web, file, ftp and res addresses and drive paths; other text unchanged.
CString GetSiteRootUrl(CString url);

// In place: every byte other than 0-9, A-Z and a-z becomes "%XX" (upper-case
// hexadecimal). The buffer must hold three times the text plus the NUL.
void PercentEncode(char* text);

// The same on a CString, which grows as needed.
void UrlEncode(CString& text);
