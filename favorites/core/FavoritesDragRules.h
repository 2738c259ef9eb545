// What dragging in the side bar's Favorites tree decides without a window:
// where the pointer drops, which files a drop moves or copies and whether it
// can happen, how fast the tree scrolls at its edges, which value the
// pending favorites change takes, where the startup folder goes when its
// folder moves, and the order entries a folder's listing and its items give.
#pragma once

#include "base/CString.h"
#include "favorites/core/MenuOrder.h"

#include <vector>

// An item of the tree as these rules see it: its handle, opaque here.
typedef const void* FavoriteTreeItem;

// Where a drop would go. bOnto with a folder target means into that folder;
// otherwise directly after the target in the target's own folder. No target:
// no drop.
struct FavoriteDropAim {
    FavoriteTreeItem hTarget = nullptr;
    BOOL bOnto = FALSE;
    // The target is drawn as the drop target (the pointer on its lower half).
    BOOL bHighlight = FALSE;
};
// hUnder is the item under the pointer, hHigher the one half an item higher;
// hPrevious and hParent are hUnder's previous sibling and parent (NULL:
// none, or the top level).
FavoriteDropAim DecideFavoriteDropAim(FavoriteTreeItem hUnder, FavoriteTreeItem hHigher, FavoriteTreeItem hPrevious,
                                      FavoriteTreeItem hParent);

// What a drop of one item does to the files and the tree.
struct FavoriteDropInput {
    CString strFavorites;      // the Favorites folder
    BOOL bSourceFolder = FALSE;
    CString strSourceText;     // the dragged item's label
    CString strSourceFolder;   // its folder path, with a backslash
    BOOL bSourceUrlExists = FALSE;   // a link: its name.url exists (else name.lnk)
    BOOL bTargetFolder = FALSE;
    BOOL bOnto = FALSE;
    CString strTargetText;
    CString strTargetFolder;   // the target's folder path, with a backslash
    BOOL bTargetHasChildren = FALSE;
};
enum FavoriteDropInsert {
    FAVDROP_INSERT_NONE,          // into a folder not filled yet: its fill shows it
    FAVDROP_INSERT_FIRST_CHILD,   // as the target folder's first item
    FAVDROP_INSERT_LAST_CHILD,    // as the target folder's last item
    FAVDROP_INSERT_AFTER_TARGET,
};
struct FavoriteDropPlan {
    // FALSE: the drop cannot happen (a folder into itself or below itself).
    BOOL bPossible = FALSE;
    BOOL bIntoFolder = FALSE;
    // The same path: only the order of one folder changes.
    BOOL bOrderOnly = FALSE;
    CString strName;        // a link's with its extension
    CString strItemText;    // the new item's label
    CString strSource, strDest;
    CString strSourceFolder, strDestFolder;
    FavoriteDropInsert insert = FAVDROP_INSERT_NONE;
    // A moved folder's order keys, relative to the Favorites folder.
    CString strOldRelative, strNewRelative;
};
FavoriteDropPlan PlanFavoriteDrop(const FavoriteDropInput& in);

// The path below the Favorites folder (no leading backslash; "" for the
// Favorites folder itself); FALSE when strPath is not inside it.
BOOL FavoriteRelativePath(const CString& strFavorites, const CString& strPath, CString& strRelative);

// A folder that moved from strOld to strNew (full paths with backslashes):
// the startup folder setting that names it or a folder inside it follows.
// Any other setting stays.
CString FollowMovedFolder(const CString& strStartFolder, const CString& strOld, const CString& strNew);

// The pending favorites change after an operation asks for nWanted: a
// rebuild of everything (1) still owed is never lowered to menus only (2).
int FavoritesChangedAfter(int nPending, int nWanted);

// How many scroll-timer ticks go by per scrolled line when the pointer is
// nBeyond pixels past the line 10 pixels inside the tree's edge: every 6th
// tick there, one tick faster per 20 pixels further out, at most every tick.
int FavoriteScrollStep(int nBeyond);
// One tick of the edge scrolling. Rectangle and pointer in one coordinate
// system; the bAt* flags tell that the tree cannot scroll that way.
struct FavoriteScrollTick {
    int nLines = 0;     // -1 one line up, 1 one line down
    int nColumns = 0;   // -1 one column left, 1 one column right
};
FavoriteScrollTick DecideFavoriteScroll(int left, int top, int right, int bottom, int x, int y, int nTick,
                                        BOOL bAtTop, BOOL bAtEnd, BOOL bAtLeft, BOOL bAtRight);

// One entry of a folder's listing, as the scan found it.
struct FavoriteFoundFile {
    CString strName;        // with its extension
    CString strShortName;   // the 8.3 name, "" without one
    DWORD dwAttributes = 0;
    DWORD dwSizeLow = 0;
    WORD wDosDate = 0;
    WORD wDosTime = 0;
};
// One child of the folder's tree item, in tree order.
struct FavoriteTreeChild {
    CString strText;
    BOOL bFolder = FALSE;
};
// Fills order with one entry per listed file that stands for a child: a
// directory for a folder child of its name, a ".url" or ".lnk" file (any
// case) for a link child of its name without the extension, names compared
// without regard to case, each child taken once. Hidden and system files are
// left out (directories never). Entries come in listing order; a position is
// the child's place among the children that matched, so that the positions
// run from 0 without gaps. FALSE, order empty, when nothing matched.
BOOL BuildFavoriteFolderOrder(const std::vector<FavoriteTreeChild>& children,
                              const std::vector<FavoriteFoundFile>& listing, CMenuOrder& order);
