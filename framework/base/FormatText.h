// Filling the %1..%9 placeholders of the standard prompts ("Enter a number
// between %1 and %2.") with the texts the caller gives.
#pragma once

#include "base/CString.h"

// Copies lpszFormat to rString with each %1..%9 replaced by rglpsz[0..8]. A
// placeholder with no matching argument (its number above nString) is left
// out, and a NULL argument counts as "". Substituted text is never scanned
// again, so an argument holding "%2" comes out as it is. rString may be the
// format or one of the arguments.
void AfxFormatStrings(CString& rString, LPCTSTR lpszFormat, LPCTSTR const* rglpsz, int nString);

// The same with the pattern loaded by CString::LoadString (empty when the id
// is unknown).
void AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR lpsz1);
void AfxFormatString2(CString& rString, UINT nIDS, LPCTSTR lpsz1, LPCTSTR lpsz2);
