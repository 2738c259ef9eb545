/*
 * Makes the decisions behind opening favorites as functions that map their arguments to a value
 * and keep no state between calls. Resolving a link, scanning a folder and touching windows stay
 * with the caller, which passes in the outcome and acts on the returned choice. The file name
 * tests share one suffix matcher, and ChooseFavoriteTarget builds on them to pick between browser
 * and shell.
 */
#include "favorites/core/OpenFavoriteRules.h"

#include "pages/core/PageLists.h"
#include "pages/core/PageRules.h"
#include "res/resource.h"

#include <cctype>
#include <cstring>

namespace {

// The back and forward lists' items.
const unsigned kTravelFirst = 31744;
const unsigned kTravelLast = 31999;

// Compares the tail byte by byte. A text shorter than the suffix is turned away first, since p
// would otherwise point before its buffer; a text equal to the suffix matches.
bool EndsWith(const CString& text, const char* suffix, bool bNoCase)
{
    int n = (int)strlen(suffix);
    int nText = text.GetLength();
    if (nText < n)
        return false;
    const char* p = text.GetString() + nText - n;
    for (int i = 0; i < n; i++) {
        char a = p[i], b = suffix[i];
        if (bNoCase) {
            // tolower takes only unsigned char values or EOF, so without the cast a byte above
            // 0x7F could arrive as a negative number.
            a = (char)tolower((unsigned char)a);
            b = (char)tolower((unsigned char)b);
        }
        if (a != b)
            return false;
    }
    return true;
}

} // namespace

bool IsUrlFileName(const CString& strName)
{
    return EndsWith(strName, ".url", true);
}

int ParseDownloadProperty(const char* pszValue)
{
    if (!pszValue || !*pszValue)
        return DOWNLOAD_FLAGS_NONE;
    unsigned long long n = 0;
    for (const char* p = pszValue; *p; p++) {
        if (*p < '0' || *p > '9')
            return DOWNLOAD_FLAGS_NONE;
        n = n * 10 + (unsigned)(*p - '0');
        // Checked after every digit, so n is at most 4294967295 before the next multiplication and
        // the 64-bit value cannot overflow, however long the string is.
        if (n > 0xFFFFFFFFull)
            return DOWNLOAD_FLAGS_NONE;
    }
    // The 32 bits are kept as they are, so values from 2147483648 up come back negative.
    return (int)(unsigned)n;
}

bool IsFavoriteLinkName(const CString& strName)
{
    return EndsWith(strName, ".lnk", false);
}

bool IsProgramPath(const CString& strPath)
{
    return EndsWith(strPath, ".exe", false) || EndsWith(strPath, ".EXE", false);
}

FavoriteTarget ChooseFavoriteTarget(const CString& strFavorite, LinkResolution resolution,
                                    const CString& strResolved, bool bOpenFolderOut)
{
    FavoriteTarget target;
    target.strTarget = strFavorite;
    // For other names resolution and strResolved are ignored, so the caller need not have resolved
    // anything.
    if (!IsFavoriteLinkName(strFavorite))
        return target;
    switch (resolution) {
    case LinkResolution::Failed:
        target.strTarget = "about:blank";
        return target;
    case LinkResolution::NoPath:
        target.bShell = true;
        return target;
    case LinkResolution::Path:
        break;
    }
    target.strTarget = strResolved;
    if (IsProgramPath(strResolved) || (bOpenFolderOut && IsOutsideFolderAddress(strResolved)))
        target.bShell = true;
    return target;
}

bool FavoriteUsesCurrentPage(bool bActivePage, bool bFavInNewWindow, bool bCtrl)
{
    return bActivePage && !bFavInNewWindow && !bCtrl;
}

NewFavoritePage ChooseNewFavoritePage(int nDownloadFlags, bool bActiveNew, int nTabCount)
{
    NewFavoritePage page;
    page.bApplyFlags = nDownloadFlags != DOWNLOAD_FLAGS_NONE;
    page.bFillAddressBox = bActiveNew || nTabCount == 1;
    return page;
}

CString WithTrailingBackslash(const CString& strFolder)
{
    CString str = strFolder;
    // The empty test must come first, because the index of the last character would be -1.
    if (!str.IsEmpty() && str[str.GetLength() - 1] != '\\')
        str += '\\';
    return str;
}

CString OpenAllPattern(const CString& strFolder)
{
    // Without this an empty folder would give a bare "*.*", which matches in the current
    // directory.
    if (strFolder.IsEmpty())
        return CString();
    return WithTrailingBackslash(strFolder) + "*.*";
}

bool IsOpenAllCandidate(unsigned long dwAttributes)
{
    const unsigned long kHidden = 0x2, kSystem = 0x4, kDirectory = 0x10;
    // One of the three bits is enough to reject: 0x20 passes, 0x22 does not.
    return (dwAttributes & (kHidden | kSystem | kDirectory)) == 0;
}

bool OpenAllTakesMore(int nTaken, int nMaxWins)
{
    // A negative limit also means no limit. With nMaxWins 3, nTaken 2 allows one more and 3 stops.
    return nMaxWins <= 0 || nTaken < nMaxWins;
}

MenuStatusChoice ChooseMenuStatus(unsigned nItemID, bool bHasMenu, int nFavMenuItems, int nGroupMemberItems,
                                  int nUndoCloseSlots)
{
    MenuStatusChoice choice;
    if (nItemID >= ID_FAV_ITEM_FIRST && nItemID <= ID_FAV_ITEM_LAST) {
        // The range test above keeps the unsigned subtraction from wrapping. With 5 items, offset
        // 4 is the last one shown and offset 5 gives Empty.
        bool bItem = bHasMenu && (int)(nItemID - ID_FAV_ITEM_FIRST) < nFavMenuItems;
        choice.source = bItem ? MenuStatusSource::FavoriteUrl : MenuStatusSource::Empty;
    } else if (nItemID >= ID_GROUP_MEMBER_FIRST && nItemID <= ID_GROUP_MEMBER_LAST) {
        bool bItem = bHasMenu && (int)(nItemID - ID_GROUP_MEMBER_FIRST) < nGroupMemberItems;
        choice.source = bItem ? MenuStatusSource::ItemUrl : MenuStatusSource::Empty;
    } else if (nItemID >= ID_UNDO_CLOSE_FIRST && nItemID <= ID_UNDO_CLOSE_LAST) {
        // The id range has one id more than the ring has slots.
        int nSlot = (int)(nItemID - ID_UNDO_CLOSE_FIRST);
        if (nSlot < nUndoCloseSlots) {
            choice.source = MenuStatusSource::UndoCloseUrl;
            choice.nSlot = nSlot;
        } else {
            choice.source = MenuStatusSource::Empty;
        }
    } else if (nItemID >= kTravelFirst && nItemID <= kTravelLast) {
        // Travel ids are accepted by range alone; bHasMenu and the counts play no part.
        choice.source = MenuStatusSource::ItemUrl;
    }
    return choice;
}
