// What a right click on an item of an open menu does, and which pages the
// Window menu lists: the rules that need no window.
#pragma once

#include "base/CString.h"

#include <functional>
#include <vector>

enum class MenuRightClick {
    Nothing,        // disabled items, separators, sub-menus, Up ids past the list
    Favorite,       // the shell menu of its shortcut file
    GroupMembers,   // the group's members in a popup
    UpAddress,      // the Up entry opens as a page
    LoadImages,     // the active page's images switch
    PostCommand,    // acts like a left click
};

struct MenuItemFacts {
    unsigned nID;
    bool bSubMenu;
    bool bSeparator;
    bool bDisabled;
};

// Command ranges: favorites 5120-24575, groups 24576-24831, Up addresses
// 31232 + entry (nUpEntries of them), Load Images 32808.
MenuRightClick ClassifyMenuRightClick(const MenuItemFacts& item, bool bGroupMenuShowMember, int nUpEntries);

// The window list's first id, and how many pages it lists at most.
const unsigned kWindowListFirstId = 3072;
const int kWindowListMax = 250;
// The window list's item text: the fixed title, else the title, else "about:blank".
CString WindowListText(const CString& strFixedTitle, const CString& strTitle);

// A tab as the window list sees it, and the item it gets.
struct WindowListPage {
    bool bHasView;
    CString strFixedTitle;
    CString strTitle;
    int nImage;
};
struct WindowListEntry {
    unsigned nID;
    CString strText;
    int nImage;
    bool bDefault;
};
// The first kWindowListMax tabs that have a view, in tab order; the id is
// kWindowListFirstId + the tab's index; the current tab is the default item.
// trim cuts the title before "about:blank" stands in for an empty one.
std::vector<WindowListEntry> BuildWindowList(const std::vector<WindowListPage>& pages, int nCurrent,
                                             const std::function<void(CString&)>& trim);
