/*
 * Works out the folder paths of the side bar's Favorites tree and what a label edit or a stored
 * entry leads to. It handles strings only: a rename comes back as from/to pairs for the caller to
 * try, and a shortcut is looked up through the caller's callback. Folder paths carry a trailing
 * backslash, so that a name can be appended directly and two paths compare as plain text.
 */
#include "favorites/core/FavoritesTreeRules.h"

#include <cstring>

CString FavoriteAncestorPath(const std::vector<CString>& ancestorsOutermostFirst)
{
    CString strPath;
    for (const CString& strName : ancestorsOutermostFirst)
        strPath += strName + "\\";
    return strPath;
}

CString FavoriteFolderWithBackslash(const CString& strFolder)
{
    if (strFolder.IsEmpty() || strFolder[strFolder.GetLength() - 1] == '\\')
        return strFolder;
    return strFolder + "\\";
}

BOOL IsFavoritesFolderTheStart(const CString& strFavorites, const CString& strStartFolder)
{
    // Without this test an empty setting would equal an empty Favorites path.
    if (strStartFolder.IsEmpty())
        return FALSE;
    return FavoriteFolderWithBackslash(strFavorites) == FavoriteFolderWithBackslash(strStartFolder);
}

BOOL IsStartFolder(const CString& strFolderPath, const CString& strStartFolder)
{
    // Only the setting gets its backslash added; strFolderPath "C:\Fav\News" without one does not
    // match.
    return !strStartFolder.IsEmpty() && FavoriteFolderWithBackslash(strStartFolder) == strFolderPath;
}

BOOL IsValidFavoriteName(const char* pszName)
{
    return pszName && *pszName && !std::strpbrk(pszName, "\\/:*?\"<>|");
}

FavoriteRename DecideFavoriteRename(const CString& strFolder, const CString& strOldLabel, const char* pszEdited,
                                    BOOL bFolder)
{
    FavoriteRename decision;
    if (!pszEdited)
        return decision;
    CString strNew = pszEdited;
    strNew.Trim();
    // The comparison uses the trimmed text: " News " on the label "News" renames nothing.
    if (strNew == strOldLabel || !IsValidFavoriteName(strNew))
        return decision;
    decision.bRename = TRUE;
    decision.strNewName = strNew;
    if (bFolder) {
        decision.attempts.emplace_back(strFolder + strOldLabel, strFolder + strNew);
    } else {
        decision.attempts.emplace_back(strFolder + strOldLabel + ".url", strFolder + strNew + ".url");
        decision.attempts.emplace_back(strFolder + strOldLabel + ".lnk", strFolder + strNew + ".lnk");
    }
    return decision;
}

BOOL IsShortcutEntry(const CString& strEntry)
{
    return strEntry.GetLength() >= 4 && strEntry.Right(4) == ".lnk";
}

BOOL ResolveFavoriteEntry(CString& strEntry, CString& strTarget,
                          const std::function<BOOL(const CString& strLink, CString& strPath)>& resolve)
{
    strTarget = strEntry;
    if (!IsShortcutEntry(strEntry))
        return TRUE;
    CString strPath;
    // A missing callback or an empty resolved path counts as failure, and strEntry still names the
    // link file.
    if (resolve && resolve(strEntry, strPath) && !strPath.IsEmpty()) {
        strEntry = strPath;
        strTarget = strPath;
        return TRUE;
    }
    strTarget = "about:blank";
    return FALSE;
}
