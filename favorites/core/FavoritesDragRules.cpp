#include "favorites/core/FavoritesDragRules.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// The attribute bits of a found file, as the system gives them.
const DWORD kAttrHidden = 0x02;
const DWORD kAttrSystem = 0x04;
const DWORD kAttrDirectory = 0x10;

BOOL StartsWithNoCase(const CString& str, const CString& strPrefix)
{
    return str.GetLength() >= strPrefix.GetLength() && str.Left(strPrefix.GetLength()).CompareNoCase(strPrefix) == 0;
}

CString WithBackslash(const CString& str)
{
    if (str.IsEmpty() || str[str.GetLength() - 1] == '\\')
        return str;
    return str + "\\";
}

// A name folded for comparing without case: plain ASCII directly (the most
// common case, and the fast one), anything else as CString folds it.
std::string FoldName(const char* psz, size_t cch)
{
    std::string folded(psz, cch);
    for (char& ch : folded) {
        unsigned char c = (unsigned char)ch;
        if (c >= 0x80) {
            CString str(psz, (int)cch);
            str.MakeLower();
            return std::string(str);
        }
        if (c >= 'A' && c <= 'Z')
            ch = (char)(c - 'A' + 'a');
    }
    return folded;
}

// Appends the name folded as FoldName folds it.
void AppendFolded(std::string& out, const char* psz, size_t cch)
{
    size_t nFrom = out.size();
    for (size_t i = 0; i < cch; i++) {
        unsigned char c = (unsigned char)psz[i];
        if (c >= 0x80) {
            out.resize(nFrom);
            out += FoldName(psz, cch);
            return;
        }
        out += (char)(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
}

size_t HashName(const char* psz, size_t cch, BOOL bFolder)
{
    size_t h = bFolder ? 0x9E3779B9u : 0x85EBCA6Bu;
    for (size_t i = 0; i < cch; i++)
        h = (h ^ (unsigned char)psz[i]) * 0x01000193u;
    return h ^ (h >> 15);
}

// The last four bytes of a file name against a lower-case extension, case
// aside: the dot cannot be the second byte of a double-byte character, so
// the letters after it are plain ASCII when they match at all.
BOOL IsExtension(const char* psz4, const char* pszExt)
{
    for (int i = 0; i < 4; i++) {
        unsigned char c = (unsigned char)psz4[i];
        if (c >= 'A' && c <= 'Z')
            c = (unsigned char)(c - 'A' + 'a');
        if (c != (unsigned char)pszExt[i])
            return FALSE;
    }
    return TRUE;
}

} // namespace

FavoriteDropAim DecideFavoriteDropAim(FavoriteTreeItem hUnder, FavoriteTreeItem hHigher, FavoriteTreeItem hPrevious,
                                      FavoriteTreeItem hParent)
{
    FavoriteDropAim aim;
    if (!hUnder)
        return aim;
    if (hHigher == hUnder) {
        // The lower half: onto the item.
        aim.hTarget = hUnder;
        aim.bOnto = TRUE;
        aim.bHighlight = TRUE;
    } else if (hPrevious) {
        // The upper half: after the item before it.
        aim.hTarget = hPrevious;
    } else {
        // Above a folder's first item: into that folder, at its top; above
        // the very first item of the tree: nowhere.
        aim.hTarget = hParent;
        aim.bOnto = hParent != nullptr;
    }
    return aim;
}

BOOL FavoriteRelativePath(const CString& strFavorites, const CString& strPath, CString& strRelative)
{
    CString strBase = WithBackslash(strFavorites);
    CString strFull = WithBackslash(strPath);
    strRelative.Empty();
    if (strBase.IsEmpty() || !StartsWithNoCase(strFull, strBase))
        return FALSE;
    strRelative = strFull.Mid(strBase.GetLength());
    if (!strRelative.IsEmpty())
        strRelative = strRelative.Left(strRelative.GetLength() - 1);
    return TRUE;
}

FavoriteDropPlan PlanFavoriteDrop(const FavoriteDropInput& in)
{
    FavoriteDropPlan plan;
    plan.bIntoFolder = in.bTargetFolder && in.bOnto;
    plan.strSourceFolder = WithBackslash(in.strSourceFolder);
    plan.strName = in.strSourceText;
    plan.strItemText = in.strSourceText;
    if (!in.bSourceFolder)
        plan.strName += in.bSourceUrlExists ? ".url" : ".lnk";
    plan.strSource = plan.strSourceFolder + plan.strName;
    plan.strDestFolder = WithBackslash(in.strTargetFolder);
    if (plan.bIntoFolder)
        plan.strDestFolder += in.strTargetText + "\\";
    plan.strDest = plan.strDestFolder + plan.strName;
    plan.bOrderOnly = plan.strDest == plan.strSource;

    // A folder cannot go into itself or into a folder below it.
    if (in.bSourceFolder && !plan.bOrderOnly && StartsWithNoCase(plan.strDestFolder, plan.strSource + "\\"))
        return plan;
    plan.bPossible = TRUE;

    if (plan.bOrderOnly)
        plan.insert = plan.bIntoFolder ? FAVDROP_INSERT_FIRST_CHILD : FAVDROP_INSERT_AFTER_TARGET;
    else if (!plan.bIntoFolder)
        plan.insert = FAVDROP_INSERT_AFTER_TARGET;
    else
        plan.insert = in.bTargetHasChildren ? FAVDROP_INSERT_LAST_CHILD : FAVDROP_INSERT_NONE;

    if (in.bSourceFolder) {
        CString strFrom, strTo;
        FavoriteRelativePath(in.strFavorites, plan.strSourceFolder, strFrom);
        FavoriteRelativePath(in.strFavorites, plan.strDestFolder, strTo);
        plan.strOldRelative = strFrom.IsEmpty() ? plan.strName : strFrom + "\\" + plan.strName;
        plan.strNewRelative = strTo.IsEmpty() ? plan.strName : strTo + "\\" + plan.strName;
    }
    return plan;
}

CString FollowMovedFolder(const CString& strStartFolder, const CString& strOld, const CString& strNew)
{
    CString strFrom = WithBackslash(strOld), strTo = WithBackslash(strNew);
    if (strFrom.IsEmpty() || !StartsWithNoCase(WithBackslash(strStartFolder), strFrom))
        return strStartFolder;
    CString strRest = strStartFolder.Mid(strFrom.GetLength());
    return strTo + strRest;
}

int FavoritesChangedAfter(int nPending, int nWanted)
{
    return nPending == 1 ? 1 : nWanted;
}

int FavoriteScrollStep(int nBeyond)
{
    int f = nBeyond > 0 ? nBeyond / 20 : 0;
    return f < 6 ? 6 - f : 1;
}

FavoriteScrollTick DecideFavoriteScroll(int left, int top, int right, int bottom, int x, int y, int nTick,
                                        BOOL bAtTop, BOOL bAtEnd, BOOL bAtLeft, BOOL bAtRight)
{
    FavoriteScrollTick tick;
    if (x >= left - 10 && x <= right + 10) {
        if (y < top + 10 && !bAtTop) {
            if (nTick % FavoriteScrollStep(top - y + 10) == 0)
                tick.nLines = -1;
        } else if (y > bottom - 10 && !bAtEnd) {
            if (nTick % FavoriteScrollStep(y - (bottom - 10)) == 0)
                tick.nLines = 1;
        }
    }
    if (x >= left && x < right && y >= top && y < bottom) {
        if (x < left + 10 && !bAtLeft)
            tick.nColumns = -1;
        else if (x > right - 10 && !bAtRight)
            tick.nColumns = 1;
    }
    return tick;
}

BOOL BuildFavoriteFolderOrder(const std::vector<FavoriteTreeChild>& children,
                              const std::vector<FavoriteFoundFile>& listing, CMenuOrder& order)
{
    order.Clear();
    // The children's folded labels side by side in one buffer, and a table
    // of open addressing from a label and kind to the first child of that
    // name not taken yet; the others of the name follow it through next[]
    // in tree order. A folder of thousands of favorites costs no allocation
    // per child or file this way.
    const size_t nChildren = children.size();
    std::string folded;
    std::vector<size_t> start(nChildren + 1, 0);
    std::vector<size_t> hashes(nChildren, 0);
    for (size_t i = 0; i < nChildren; i++) {
        const CString& strText = children[i].strText;
        AppendFolded(folded, strText, (size_t)strText.GetLength());
        start[i + 1] = folded.size();
        hashes[i] = HashName(folded.data() + start[i], start[i + 1] - start[i], children[i].bFolder);
    }
    size_t nSlots = 16;
    while (nSlots < 2 * nChildren)
        nSlots *= 2;
    std::vector<int> slots(nSlots, -1);     // the slot's first child, -1 for a free slot
    std::vector<int> heads(nSlots, -1);     // the next child of the slot's name not taken
    std::vector<int> next(nChildren, -1);
    std::vector<int> tails(nSlots, -1);
    auto SameName = [&](int nChild, const char* psz, size_t cch, BOOL bFolder) {
        size_t n = (size_t)nChild;
        return (children[n].bFolder != FALSE) == (bFolder != FALSE) && start[n + 1] - start[n] == cch &&
               std::memcmp(folded.data() + start[n], psz, cch) == 0;
    };
    auto FindSlot = [&](size_t hash, const char* psz, size_t cch, BOOL bFolder) {
        size_t k = hash & (nSlots - 1);
        while (slots[k] >= 0 && !SameName(slots[k], psz, cch, bFolder))
            k = (k + 1) & (nSlots - 1);
        return k;
    };
    for (size_t i = 0; i < nChildren; i++) {
        size_t k = FindSlot(hashes[i], folded.data() + start[i], start[i + 1] - start[i], children[i].bFolder);
        if (slots[k] < 0) {
            slots[k] = heads[k] = (int)i;
        } else {
            next[(size_t)tails[k]] = (int)i;
        }
        tails[k] = (int)i;
    }

    struct Match {
        const FavoriteFoundFile* pFile;
        int nChild;
        BOOL bFolder;
    };
    std::vector<Match> matches;
    matches.reserve(nChildren);
    std::string key;
    for (const FavoriteFoundFile& file : listing) {
        if (matches.size() >= nChildren)
            break;
        const char* pszName = file.strName;
        if (std::strcmp(pszName, ".") == 0 || std::strcmp(pszName, "..") == 0)
            continue;
        BOOL bFolder = (file.dwAttributes & kAttrDirectory) != 0;
        size_t cchKey = (size_t)file.strName.GetLength();
        if (!bFolder) {
            if (file.dwAttributes & (kAttrHidden | kAttrSystem))
                continue;
            if (cchKey < 4 || !(IsExtension(pszName + cchKey - 4, ".url") || IsExtension(pszName + cchKey - 4, ".lnk")))
                continue;
            cchKey -= 4;
        }
        key.clear();
        AppendFolded(key, pszName, cchKey);
        size_t k = FindSlot(HashName(key.data(), key.size(), bFolder), key.data(), key.size(), bFolder);
        if (slots[k] < 0 || heads[k] < 0)
            continue;
        int nChild = heads[k];
        heads[k] = next[(size_t)nChild];
        matches.push_back({&file, nChild, bFolder});
    }
    if (matches.empty() || !order.SetCount((int)matches.size()))
        return FALSE;

    // Positions among the matched children only, in tree order.
    std::vector<int> ranked;
    for (const Match& m : matches)
        ranked.push_back(m.nChild);
    std::sort(ranked.begin(), ranked.end());
    for (size_t n = 0; n < matches.size(); n++) {
        const Match& m = matches[n];
        MenuOrderEntry& e = order.m_pEntries[n];
        e.nPosition = (int)(std::lower_bound(ranked.begin(), ranked.end(), m.nChild) - ranked.begin());
        e.wType = m.bFolder ? MENUORDER_TYPE_FOLDER : MENUORDER_TYPE_FILE;
        e.wAttributes = m.bFolder ? MENUORDER_ATTR_FOLDER : MENUORDER_ATTR_FILE;
        e.wDosDate = m.pFile->wDosDate;
        e.wDosTime = m.pFile->wDosTime;
        e.dwFileSize = m.pFile->dwSizeLow;
        SetMenuOrderName(e.pszLongName, m.pFile->strName);
        SetMenuOrderName(e.pszShortName, m.pFile->strShortName);
    }
    return TRUE;
}
