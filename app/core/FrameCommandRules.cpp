#include "app/core/FrameCommandRules.h"

const char kForumUrl[] = "http://forum.korvalo.example/";
const char kHomePageUrl[] = "http://www.korvalo.example/";

int StepTextSize(int nSize, bool bLarger)
{
    if (nSize < kTextSizeLargest || nSize > kTextSizeSmallest)
        return -1;
    int nNext = bLarger ? nSize - 1 : nSize + 1;
    return nNext < kTextSizeLargest || nNext > kTextSizeSmallest ? -1 : nNext;
}

int TextSizeZoom(int nSize)
{
    return kTextSizeSmallest - nSize;
}

CString ConfirmCommandQuestion(const CString& strPrefix, const CString& strCommandName)
{
    CString strName = strCommandName;
    // '(' is never a trail byte of the double-byte code pages, so a byte search is safe.
    int nParen = strName.Find('(');
    if (nParen > 0)
        strName = strName.Left(nParen);
    return strPrefix + strName + " ?";
}
