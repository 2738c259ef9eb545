// One step of Find in a page: which occurrence of the keyword comes next,
// forwards or backwards, and the wrap-around at either end. The page's
// occurrences are walked from its start through IFindOccurrences, so the
// rule runs on the page's text ranges and on a test's list alike.
#pragma once

#include "base/CString.h"

// The occurrences of the keyword in a page, walked from its start.
class IFindOccurrences {
public:
    virtual ~IFindOccurrences() = default;
    // Walks the occurrences from the first, numbered from 0, and selects
    // number n: TRUE. FALSE when they run out first, with *pnWalked the
    // number of occurrences the walk met (all of them).
    virtual bool SelectOccurrence(int n, int* pnWalked) = 0;
};

// What the step left in the status bar: "current/total", or "0/0" when
// nothing was selected.
struct FindStepResult {
    bool bFound = false;
    int nCurrent = 0;  // from 1
    int nTotal = 0;
};

// The step from the page's find state: nIndex (-1 before the first), nLast
// (count - 1, 0 when none) and bPrevious (this step goes backwards; cleared
// here). When the walk runs out before the wanted occurrence the step wraps
// around once, with nLast recounted from that walk (the text may have
// changed since it was counted); when that walk runs out too, or there was
// no occurrence at all, the result is "0/0".
FindStepResult StepFind(int& nIndex, int& nLast, BOOL& bPrevious, IFindOccurrences& occurrences);

// "current/total" or "0/0".
CString FindStepText(const FindStepResult& result);
