// What the side bar's Favorites tree decides without a window: the paths of
// its items, the startup folder as it compares it, which names a rename
// takes and which files it tries, and the target a stored entry opens.
#pragma once

#include "base/CString.h"

#include <functional>
#include <utility>
#include <vector>

// The ancestors' part of an item's folder path: the names outermost first,
// each followed by a backslash ("" for a top-level item).
CString FavoriteAncestorPath(const std::vector<CString>& ancestorsOutermostFirst);

// The folder with one trailing backslash ("" stays "").
CString FavoriteFolderWithBackslash(const CString& strFolder);

// The startup folder setting names a folder with its backslash, or the
// Favorites folder itself without one; a hand-edited value may lack it.
// TRUE when it names the Favorites folder (strFavorites with or without its
// backslash): the tree then shows no startup folder.
BOOL IsFavoritesFolderTheStart(const CString& strFavorites, const CString& strStartFolder);
// TRUE when the folder (full path, trailing backslash) is the startup folder.
BOOL IsStartFolder(const CString& strFolderPath, const CString& strStartFolder);

// A name a favorite or a folder can take: given, not empty and none of
// \ / : * ? " < > |.
BOOL IsValidFavoriteName(const char* pszName);

// The outcome of a finished label edit: whether to rename, the new label, and
// the renames to try in turn (from, to), the first that works ending it.
struct FavoriteRename {
    BOOL bRename = FALSE;
    CString strNewName;
    std::vector<std::pair<CString, CString>> attempts;
};
// pszEdited is the edit box's text (NULL when the edit was cancelled);
// strFolder the item's folder path with its backslash. A link tries
// name.url then name.lnk; a folder its bare name. The same text, after
// white space is removed at both ends, or a name that cannot be a file's
// renames nothing.
FavoriteRename DecideFavoriteRename(const CString& strFolder, const CString& strOldLabel, const char* pszEdited,
                                    BOOL bFolder);

// TRUE when a stored entry is a shortcut file still to resolve (".lnk",
// this case).
BOOL IsShortcutEntry(const CString& strEntry);
// The address a stored entry opens. A shortcut goes through resolve (link
// file -> target path; FALSE when it does not resolve): on success entry and
// target both become the resolved path; else the target is "about:blank"
// and the entry stays. Any other entry is its own target.
BOOL ResolveFavoriteEntry(CString& strEntry, CString& strTarget,
                          const std::function<BOOL(const CString& strLink, CString& strPath)>& resolve);
