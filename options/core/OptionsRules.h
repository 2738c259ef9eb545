// Rules of the options dialog that need no window: what a folder field may
// hold, the tab widths, and the forms a folder text takes on its way to the
// settings.
#pragma once

#include "base/CString.h"

// FALSE when the text holds a character no folder name may hold:
// * ? " < > | (walked by characters, so a trail byte never counts). An empty
// text is acceptable: it stands for the default folder.
bool IsAcceptableFolderText(const CString& strFolder);

// FALSE when the minimum tab width is above the maximum.
bool IsAcceptableTabWidths(int nMinTabWidth, int nMaxTabWidth);

// The Tab page's refusal: a minimum above the maximum, once the user changed
// either width (a pair read from the file alone is not refused: the apply
// then drops the minimum).
bool TabWidthsRefused(int nMinTabWidth, int nMaxTabWidth, int nFilledMin, int nFilledMax);
