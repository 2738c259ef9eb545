// The side bar's decisions without a window: whether a page command toggles
// the bar or replaces its page, when a page is filled and refreshed, which
// menu items are checked, which command a saved caption reopens, and the
// width the bar may take.
#pragma once

#include "base/CString.h"

// The four pages, in the order of their titles below.
enum class SideBarPage { History, Favorites, Folder, Resource, None };

const UINT kSideBarCommands[] = {32842, 32793, 32964, 32969};
// The title strings, translated through the language file.
const UINT kSideBarTitleIds[] = {142, 761, 781, 782};

// The page of a View / Side Bar command; None for any other id.
SideBarPage SideBarPageOf(UINT nCommand);

// The bar shows the same page (the bar's caption is the page's identity):
// the command toggles the bar. Otherwise it replaces the page.
bool SideBarCommandToggles(bool bHasPage, const CString& strCaption, const CString& strTitle);

// What the page gets when its command toggles the bar: no call, or
// Refresh with bAll.
struct SideBarToggleRefresh {
    bool bRefresh;
    BOOL bAll;
};
SideBarToggleRefresh ToggleRefreshOf(SideBarPage page, bool bVisible);

// History fills once the bar shows it; the other pages right after they
// are created, before the caption is set.
bool FillsBeforeShow(SideBarPage page);

// The check of an item: -1 when there is no bar window (the item is left
// as it is), else 1 exactly when the bar is visible and its caption is the
// item's title.
int SideBarItemCheck(bool bHasWindow, bool bVisible, const CString& strCaption, const CString& strTitle);

// The command a saved caption ("ExpBar") posts at start: the command whose
// translated title it equals exactly; 0 for none (an empty text included).
UINT SideBarCommandForCaption(const CString& strCaption, const CString astrTitles[4]);

// A saved width ("ExpWidth") held between the bar's minimum and the
// frame's client width; a frame of no width yet leaves only the minimum.
int ClampSideBarWidth(int nWidth, int nMin, int nFrameWidth);
