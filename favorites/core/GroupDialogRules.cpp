/*
 * Makes default names for groups and their members and checks what the user typed. Both name
 * makers count up from 1 until HasText finds no match, so a gap left by a removed name is filled
 * again.
 */
#include "favorites/core/GroupDialogRules.h"

#include <cstring>

namespace {

bool HasText(const std::vector<CString>& texts, const CString& str)
{
    for (const CString& text : texts)
        if (text.CompareNoCase(str) == 0)
            return true;
    return false;
}

bool IsBlank(const CString& str)
{
    CString strTrimmed = str;
    strTrimmed.Trim();
    return strTrimmed.IsEmpty();
}

} // namespace

CString MakeBlankName(const std::vector<CString>& texts)
{
    CString strName;
    // With "Blank1" and "blank3" present the result is "blank2". The loop ends because the list is
    // finite.
    for (int n = 1;; n++) {
        strName.Format("blank%d", n);
        if (!HasText(texts, strName))
            return strName;
    }
}

CString MakeNewGroupName(const CString& strBase, const std::vector<CString>& texts)
{
    if (!HasText(texts, strBase))
        return strBase;
    CString strName;
    for (int k = 1;; k++) {
        strName.Format("%s (%d)", (LPCTSTR)strBase, k);
        if (!HasText(texts, strName))
            return strName;
    }
}

CString GroupTimeName(const GroupClock& clock)
{
    CString strName;
    strName.Format("%02d_%02d-%02d.%02d.%02d", clock.nMonth, clock.nDay, clock.nHour, clock.nMinute, clock.nSecond);
    return strName;
}

bool GroupUrlOkEnabled(const CString& strName, const CString& strUrl, bool bNameRequired)
{
    return !IsBlank(strUrl) && (!bNameRequired || !IsBlank(strName));
}

GroupNameCheck CheckGroupName(const CString& strName)
{
    // This runs before the blank test, so a name of nothing but a line break is reported as bad
    // characters, not as empty.
    if (strName.FindOneOf("\\/:*?\"<>|\r\n") >= 0)
        return GROUP_NAME_BAD_CHARS;
    if (IsBlank(strName))
        return GROUP_NAME_EMPTY;
    return GROUP_NAME_OK;
}
