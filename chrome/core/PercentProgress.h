// What the percentage progress bar shows, apart from its window: how wide
// the bar is and which text it carries.
#pragma once

#include "base/CString.h"

#include <cstddef>

// (nPos - nMin) / (nMax - nMin) of nWidth, truncated; 0 for an empty range.
int ProgressBarWidth(int nPos, int nMin, int nMax, int nWidth);
// The text when one is set, else the percentage ("37%").
CString ProgressBarText(const CString& strText, int nPos, int nMin, int nMax);
// WM_GETTEXT: at most cchBuffer - 1 characters and a NUL; the count copied.
size_t CopyProgressText(const CString& strText, char* pszBuffer, size_t cchBuffer);
