#include "options/core/OptionsRules.h"

bool IsAcceptableFolderText(const CString& strFolder)
{
    return strFolder.FindOneOf("*?\"<>|") < 0;
}

bool IsAcceptableTabWidths(int nMinTabWidth, int nMaxTabWidth)
{
    return nMinTabWidth <= nMaxTabWidth;
}
