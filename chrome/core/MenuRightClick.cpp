/*
 * Classifies a right click on a menu item by its state and command id, and builds the entries of a
 * window list from the pages. Both work only on the values passed in.
 */
#include "chrome/core/MenuRightClick.h"

MenuRightClick ClassifyMenuRightClick(const MenuItemFacts& item, bool bGroupMenuShowMember, int nUpEntries)
{
    // A right click never runs what a left click could not.
    if (item.bSubMenu || item.bSeparator || item.bDisabled || item.nID == 0 || item.nID == 0xFFFFFFFFu)
        return MenuRightClick::Nothing;
    if (item.nID >= 5120 && item.nID <= 24575)
        return MenuRightClick::Favorite;
    if (item.nID >= 24576 && item.nID <= 24831 && !bGroupMenuShowMember)
        return MenuRightClick::GroupMembers;
    // With three entries, 31232 to 31234 are addresses and 31235 does nothing.
    if (item.nID >= 31232 && item.nID <= 31487)
        return (int)(item.nID - 31232) < nUpEntries ? MenuRightClick::UpAddress : MenuRightClick::Nothing;
    if (item.nID == 32808)
        return MenuRightClick::LoadImages;
    return MenuRightClick::PostCommand;
}

std::vector<WindowListEntry> BuildWindowList(const std::vector<WindowListPage>& pages, int nCurrent,
                                             const std::function<void(CString&)>& trim)
{
    std::vector<WindowListEntry> entries;
    int nListed = (int)pages.size() < kWindowListMax ? (int)pages.size() : kWindowListMax;
    for (int i = 0; i < nListed; i++) {
        const WindowListPage& page = pages[(size_t)i];
        // Skipped pages still use up their index, so an id minus kWindowListFirstId is the
        // position in pages, and the limit counts pages rather than entries.
        if (!page.bHasView)
            continue;
        CString strText = !page.strFixedTitle.IsEmpty() ? page.strFixedTitle : page.strTitle;
        // Calling an empty std::function would throw. The trim works on a copy.
        if (trim)
            trim(strText);
        // The title is chosen already, so the fixed one is passed empty; a text trimmed to nothing
        // becomes "about:blank".
        entries.push_back({kWindowListFirstId + (unsigned)i, WindowListText(CString(), strText), page.nImage, i == nCurrent});
    }
    return entries;
}

CString WindowListText(const CString& strFixedTitle, const CString& strTitle)
{
    if (!strFixedTitle.IsEmpty())
        return strFixedTitle;
    if (!strTitle.IsEmpty())
        return strTitle;
    return "about:blank";
}
