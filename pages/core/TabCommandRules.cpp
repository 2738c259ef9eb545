/*
 * Answers the tab commands from plain values that the caller passes in. PickTabs filters the
 * described tabs in two stages, first by page, lock and closing state, then by the rule of the
 * pick, and returns indices into the caller's vector. The image functions share one convention:
 * the caller keeps nSaved for each tab, setting a state stores the shown image there, and lifting
 * it returns the stored one.
 */
#include "pages/core/TabCommandRules.h"

#include "pages/core/PageRules.h"

namespace {

bool Contains(const CString& strWhole, const CString& strPart)
{
    return !strPart.IsEmpty() && strWhole.Find(strPart) >= 0;
}

bool NeedsTarget(TabPick pick)
{
    return pick == TabPick::CloseAllKeepCurrent || pick == TabPick::CloseLeft || pick == TabPick::CloseRight;
}

bool Takes(TabPick pick, const TabDescription& tab, int i, int nTarget, const CString& strText)
{
    switch (pick) {
    case TabPick::CloseAll:
        return true;
    case TabPick::CloseAllKeepCurrent:
        return i != nTarget;
    case TabPick::CloseLeft:
        return i < nTarget;
    case TabPick::CloseRight:
        return i > nTarget;
    case TabPick::CloseAlikeUrl:
    case TabPick::MarkAlikeUrl:
        return Contains(tab.strUrl, strText);
    case TabPick::CloseAlikeTitle:
        return Contains(tab.strTitle, strText);
    case TabPick::CloseUnmarked:
        return tab.nImage != TAB_IMAGE_MARKED;
    }
    return false;
}

} // namespace

std::vector<int> PickTabs(TabPick pick, const std::vector<TabDescription>& tabs, int nTarget, const CString& strText)
{
    std::vector<int> picked;
    int n = (int)tabs.size();
    // CloseLeft and CloseRight compare with nTarget, so with a target of -1 CloseRight would take
    // every tab.
    if (NeedsTarget(pick) && (nTarget < 0 || nTarget >= n))
        return picked;
    bool bClose = pick != TabPick::MarkAlikeUrl;
    // Going downwards lets the caller remove each picked tab at once: the lower indices still to
    // come stay valid.
    for (int i = n - 1; i >= 0; i--) {
        const TabDescription& tab = tabs[(size_t)i];
        if (!tab.bPage)
            continue;
        if (bClose && (tab.bLocked || tab.bClosing))
            continue;
        if (Takes(pick, tab, i, nTarget, strText))
            picked.push_back(i);
    }
    return picked;
}

int NeighbourTab(int nSelected, int nCount, bool bNext)
{
    if (nCount <= 0)
        return -1;
    // With three tabs, 2 wraps to 0; a selection of -1 also gives 0 here and 2 for the previous
    // tab.
    if (bNext)
        return nSelected + 1 >= nCount || nSelected + 1 < 0 ? 0 : nSelected + 1;
    return nSelected - 1 < 0 || nSelected - 1 >= nCount ? nCount - 1 : nSelected - 1;
}

int LockedTabImage(bool bLocked, int nCurrent, int& nSaved)
{
    if (bLocked) {
        nSaved = nCurrent;
        return TAB_IMAGE_LOCKED;
    }
    // A mark or a protection set and lifted while the tab was locked saved
    // the lock's own image: the unlocked tab must not go on showing it.
    return nSaved == TAB_IMAGE_LOCKED ? TAB_IMAGE_READ : nSaved;
}

int MarkedTabImage(bool bMarked, int nCurrent, int& nSaved)
{
    if (bMarked) {
        nSaved = nCurrent;
        return TAB_IMAGE_MARKED;
    }
    // Corrects the caller's nSaved as well as the result, so a later call does not meet the marked
    // image again.
    if (nSaved == TAB_IMAGE_MARKED)
        nSaved = TAB_IMAGE_READ;
    return nSaved;
}

int ProtectedTabImage(bool bProtected, int nCurrent, int& nSaved)
{
    if (bProtected) {
        nSaved = nCurrent;
        return TAB_IMAGE_PROTECTED;
    }
    return nSaved;
}

int StoppedTabImage(int nCurrent, bool bForeground, bool* pbChanged)
{
    bool bLoading = nCurrent >= TAB_IMAGE_LOADING1 && nCurrent <= TAB_IMAGE_LOADING3;
    if (pbChanged)
        *pbChanged = bLoading;
    if (!bLoading)
        return nCurrent;
    return bForeground ? TAB_IMAGE_READ : TAB_IMAGE_UNREAD;
}
