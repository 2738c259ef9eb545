/*
 * Plain checks on values passed in, with no state kept.
 */
#include "options/core/OptionsRules.h"

bool IsAcceptableFolderText(const CString& strFolder)
{
    return strFolder.FindOneOf("*?\"<>|") < 0;
}

bool IsAcceptableTabWidths(int nMinTabWidth, int nMaxTabWidth)
{
    return nMinTabWidth <= nMaxTabWidth;
}

bool TabWidthsRefused(int nMinTabWidth, int nMaxTabWidth, int nFilledMin, int nFilledMax)
{
    bool bChanged = nMinTabWidth != nFilledMin || nMaxTabWidth != nFilledMax;
    // A filled pair 200/100 passes untouched; changing it to 180/100 is refused, to 80/100
    // accepted.
    return bChanged && !IsAcceptableTabWidths(nMinTabWidth, nMaxTabWidth);
}
