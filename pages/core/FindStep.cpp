#include "pages/core/FindStep.h"

#include <cstdio>

namespace {

int NextIndex(int nIndex, int nLast, bool bBackwards)
{
    if (!bBackwards)
        return nIndex + 1;
    return nIndex == -1 ? nLast : nIndex - 1;
}

} // namespace

FindStepResult StepFind(int& nIndex, int& nLast, BOOL& bPrevious, IFindOccurrences& occurrences)
{
    FindStepResult result;
    const bool bBackwards = bPrevious != FALSE;
    bPrevious = FALSE;
    nIndex = NextIndex(nIndex, nLast, bBackwards);
    // The first walk, and at most one more after running out at an end.
    for (int nWalk = 0; nWalk < 2; nWalk++) {
        int nWalked = 0;
        if (occurrences.SelectOccurrence(nIndex, &nWalked)) {
            result.bFound = true;
            result.nCurrent = nIndex + 1;
            result.nTotal = nLast + 1;
            return result;
        }
        // The walk counted them all: a stale count from before the text
        // changed must not send the wrap-around after an index that is gone.
        nLast = nWalked > 0 ? nWalked - 1 : 0;
        if (nIndex == 0 || nWalked == 0)
            break;
        nIndex = NextIndex(-1, nLast, bBackwards);
    }
    nIndex = -1;
    return result;
}

CString FindStepText(const FindStepResult& result)
{
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%d/%d", result.bFound ? result.nCurrent : 0, result.bFound ? result.nTotal : 0);
    return CString(sz);
}
