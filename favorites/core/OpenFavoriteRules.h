// What opening a favorite decides before any window is touched: where a
// shell link leads, whether a favorite loads in the current page or a new
// one, how the "Property" value of an Internet Shortcut reads, how far
// "Open All URL" goes, and which status text a highlighted menu item gives.
#pragma once

#include "base/CString.h"

// No special download control for the page.
const int DOWNLOAD_FLAGS_NONE = -1;
// Internet Shortcut addresses are read up to this many characters.
const int kMaxFavoriteUrl = 2048;

// ---- Internet Shortcut files --------------------------------------------------------------

// The name ends with ".url", in any case.
bool IsUrlFileName(const CString& strName);
// "Property" as written: an unsigned decimal number. Absent (NULL), empty,
// not a number, or beyond 32 bits gives DOWNLOAD_FLAGS_NONE.
int ParseDownloadProperty(const char* pszValue);

// ---- shell links -------------------------------------------------------------------------

// The name ends with ".lnk" in this spelling only.
bool IsFavoriteLinkName(const CString& strName);
// The path ends with ".EXE" or ".exe" (these two spellings only).
bool IsProgramPath(const CString& strPath);

// How reading a shell link went.
enum class LinkResolution {
    Failed,   // unreadable, unresolved, or its target is gone
    NoPath,   // resolved to an object that is no file (a shell item)
    Path,     // resolved to a file or folder that is there
};

// What a chosen favorite becomes.
struct FavoriteTarget {
    bool bShell = false;   // handed to the shell's "open", nothing more
    CString strTarget;     // the address for the browser, or the file for the shell
};

// A favorite that is no .lnk goes to the browser unchanged. A link that did
// not resolve opens "about:blank"; one to a shell item is handed to the
// shell as the .lnk itself (its name alone would be taken for a network
// host); a program goes to the shell; with bOpenFolderOut so does a folder,
// drive, network or shell path without an extension; the rest is browsed.
FavoriteTarget ChooseFavoriteTarget(const CString& strFavorite, LinkResolution resolution,
                                    const CString& strResolved, bool bOpenFolderOut);

// ---- the page it opens in ---------------------------------------------------------------

// The active page is reused while FavInNewWindow is off and Ctrl is up.
bool FavoriteUsesCurrentPage(bool bActivePage, bool bFavInNewWindow, bool bCtrl);

struct NewFavoritePage {
    bool bApplyFlags = false;       // the page takes the favorite's download control
    bool bFillAddressBox = false;   // its address goes into the address box
};

// A new page takes the flags unless they are DOWNLOAD_FLAGS_NONE, and shows
// its address when new pages come to the front or it is the only tab
// (nTabCount counts it).
NewFavoritePage ChooseNewFavoritePage(int nDownloadFlags, bool bActiveNew, int nTabCount);

// ---- Open All URL -------------------------------------------------------------------------

// The scan pattern of a folder: a backslash added when it lacks one, then
// "*.*"; "" for an empty folder.
CString OpenAllPattern(const CString& strFolder);
// The folder with a trailing backslash, added when it lacks one ("" stays "").
CString WithTrailingBackslash(const CString& strFolder);
// Hidden and system files and every folder are passed over.
bool IsOpenAllCandidate(unsigned long dwAttributes);
// Another address may be taken after nTaken (nMaxWins 0: no limit).
bool OpenAllTakesMore(int nTaken, int nMaxWins);

// ---- status text of a highlighted menu item ---------------------------------------------

enum class MenuStatusSource {
    LeaveAlone,    // not an item these menus show an address for
    Empty,         // in one of the ranges, but no item stands behind the id
    FavoriteUrl,   // the item's address, remembered as the selected favorite
    ItemUrl,       // the item's address (group members, back and forward lists)
    UndoCloseUrl,  // the closed page's address of slot nSlot
};

struct MenuStatusChoice {
    MenuStatusSource source = MenuStatusSource::LeaveAlone;
    int nSlot = -1;
};

// Favorites and group members count only below the ids in use and with the
// menu given; the undo-close ids only where the ring has a slot.
MenuStatusChoice ChooseMenuStatus(unsigned nItemID, bool bHasMenu, int nFavMenuItems, int nGroupMemberItems,
                                  int nUndoCloseSlots);
