// The rules of the group dialogs that need no window: default names, the
// time-stamp name, when the member dialog's OK may be pressed, and which
// group names can be files.
#pragma once

#include "base/CString.h"

#include <vector>

// "blank1", "blank2", ...: the first that none of the texts is (compared
// without case).
CString MakeBlankName(const std::vector<CString>& texts);

// strBase when none of the texts is it, else strBase + " (1)", " (2)", ...:
// the first free one (compared without case).
CString MakeNewGroupName(const CString& strBase, const std::vector<CString>& texts);

// The local time as a group name: "06_15-14.03.09" for June 15, 14:03:09.
struct GroupClock {
    int nMonth = 1;
    int nDay = 1;
    int nHour = 0;
    int nMinute = 0;
    int nSecond = 0;
};
CString GroupTimeName(const GroupClock& clock);

// The member dialog's OK: an address and, when the name is required, a
// name, neither blank.
bool GroupUrlOkEnabled(const CString& strName, const CString& strUrl, bool bNameRequired);

enum GroupNameCheck {
    GROUP_NAME_OK,
    GROUP_NAME_EMPTY,       // nothing but white space
    GROUP_NAME_BAD_CHARS,   // \ / : * ? " < > | CR or LF
};
// A group's name as its file takes it (without ".cgp").
GroupNameCheck CheckGroupName(const CString& strName);
