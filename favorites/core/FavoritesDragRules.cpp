#include "favorites/core/FavoritesDragRules.h"

#include <algorithm>
#include <string>
#include <unordered_map>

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
    // The children by their folded labels, folders and links apart, each
    // name's children in tree order; the cursor skips those already taken.
    struct Candidates {
        std::vector<int> children;
        size_t nNext = 0;
    };
    std::unordered_map<std::string, Candidates> folders, links;
    links.reserve(children.size());
    for (size_t i = 0; i < children.size(); i++) {
        const CString& strText = children[i].strText;
        (children[i].bFolder ? folders : links)[FoldName(strText, (size_t)strText.GetLength())].children.push_back(
            (int)i);
    }

    struct Match {
        const FavoriteFoundFile* pFile;
        int nChild;
        BOOL bFolder;
    };
    std::vector<Match> matches;
    for (const FavoriteFoundFile& file : listing) {
        if (matches.size() >= children.size())
            break;
        if (file.strName == "." || file.strName == "..")
            continue;
        BOOL bFolder = (file.dwAttributes & kAttrDirectory) != 0;
        size_t cchKey = (size_t)file.strName.GetLength();
        if (!bFolder) {
            if (file.dwAttributes & (kAttrHidden | kAttrSystem))
                continue;
            if (cchKey < 4)
                continue;
            const char* pszExt = (LPCTSTR)file.strName + cchKey - 4;
            if (CString(pszExt).CompareNoCase(".url") != 0 && CString(pszExt).CompareNoCase(".lnk") != 0)
                continue;
            cchKey -= 4;
        }
        auto& map = bFolder ? folders : links;
        auto it = map.find(FoldName(file.strName, cchKey));
        if (it == map.end() || it->second.nNext >= it->second.children.size())
            continue;
        matches.push_back({&file, it->second.children[it->second.nNext++], bFolder});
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
