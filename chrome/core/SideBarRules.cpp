/*
 * Decides what the side bar does from its caption, its visibility and the command, keeping no
 * state. A page is identified by its translated title, so the caption comparisons depend on the
 * same language text.
 */
#include "chrome/core/SideBarRules.h"

SideBarPage SideBarPageOf(UINT nCommand)
{
    for (int i = 0; i < 4; i++) {
        // The index doubles as the enum value, so kSideBarCommands and SideBarPage must keep the
        // same order.
        if (kSideBarCommands[i] == nCommand)
            return (SideBarPage)i;
    }
    return SideBarPage::None;
}

bool SideBarCommandToggles(bool bHasPage, const CString& strCaption, const CString& strTitle)
{
    return bHasPage && strCaption == strTitle;
}

SideBarToggleRefresh ToggleRefreshOf(SideBarPage page, bool bVisible)
{
    switch (page) {
    case SideBarPage::History:
        // Today may have grown while the bar was hidden.
        return {!bVisible, FALSE};
    case SideBarPage::Resource:
        return {true, bVisible ? TRUE : FALSE};
    default:
        return {false, FALSE};
    }
}

bool FillsBeforeShow(SideBarPage page)
{
    return page != SideBarPage::History;
}

int SideBarItemCheck(bool bHasWindow, bool bVisible, const CString& strCaption, const CString& strTitle)
{
    if (!bHasWindow)
        return -1;
    return bVisible && strCaption == strTitle ? 1 : 0;
}

UINT SideBarCommandForCaption(const CString& strCaption, const CString astrTitles[4])
{
    // Tested first, or an empty caption would match an empty title.
    if (strCaption.IsEmpty())
        return 0;
    for (int i = 0; i < 4; i++) {
        if (strCaption == astrTitles[i])
            return kSideBarCommands[i];
    }
    return 0;
}

int ClampSideBarWidth(int nWidth, int nMin, int nFrameWidth)
{
    // The frame limits the width only when it is wider than nMin: with nMin 100, a width of 900
    // becomes 800 in a frame of 800, but stays 900 in a frame of 0.
    if (nFrameWidth > nMin && nWidth > nFrameWidth)
        nWidth = nFrameWidth;
    return nWidth < nMin ? nMin : nWidth;
}
