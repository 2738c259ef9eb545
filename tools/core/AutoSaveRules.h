// The decisions of Auto Save that need no window: the automatic file name of
// a page, the format a stored setting stands for and the extension it
// writes, the %xx decoding of a page address, whether a sorted save asks for
// its category, the folder a save goes to, and the sorted-save folders that
// File / Save lists.
#pragma once

#include "base/CString.h"

#include <vector>

// The formats of "AutoSave".
#define AUTOSAVE_WHOLE_PAGE 0
#define AUTOSAVE_WEB_ARCHIVE 1
#define AUTOSAVE_ORIGINAL_HTML 2
#define AUTOSAVE_WHOLE_CONTENT 3
#define AUTOSAVE_HTML_ONLY 4
#define AUTOSAVE_TEXT 5

// What the format writes for a page: a stored value out of 0-5 saves as
// Original Page HTML; Save Whole Content of a local ("file:") page is a
// whole page.
int AutoSaveFormat(int nStored, const CString& strUrl);

// The automatic name of a page (strExt with its dot, lower-cased, ".htm"
// unless the address names an HTML or picture file, empty when it names no
// extension). With bNameByTitle a non-empty title (the fixed one when set)
// names the file instead of the address. The name is one safe file name
// with strExt after it.
void AutoSaveFileName(const CString& strUrl, bool bNameByTitle, const CString& strTitle, CString& strName,
                      CString& strExt);

// A name the user typed (the sorted-save dialog's), split at its last dot:
// strName made safe, strExt lower-cased (empty when it has none).
void SplitTypedFileName(const CString& strFileName, CString& strName, CString& strExt);

// The extension a format writes, from the automatic one: Original Page HTML
// keeps it, the web archive ".mht", text ".txt", the HTML formats ".htm"
// unless the automatic one is ".html" or ".shtml".
CString AutoSaveExtension(int nFormat, const CString& strAutoExt);

// Replaces each '%' and two hexadecimal digits before the first '#' or '?'
// by the byte they give ("%00" stays, as no name can hold that byte); FALSE
// when the text is empty or has no '%'.
bool DecodeUrlEscapesText(CString& str);

// A local page's file: the decoded address without a leading "file:///".
CString LocalFileOfUrl(const CString& strUrl);

// One folder name as the file system keeps it: no separator or other
// character a name cannot hold, no device name, no trailing dot or blank.
bool IsSafeFolderName(const CString& strName);

// A sorted save asks for its category when the dialog setting is on and Alt
// is up, when the setting is off and Alt is down, or when the last category
// is no usable folder name.
bool SortSaveAsks(bool bShowDialog, bool bAltDown, const CString& strLastFolder);

// The date folder of a day: "%04d_%02d_%02d".
CString DateFolderName(int nYear, int nMonth, int nDay);

// The folder a save goes to, with a trailing backslash: the category's below
// the sorted-save root when there is a category, else the default folder;
// with a site name its folder below that. Category and site are each made
// one safe folder name. Empty when the root it needs is not set.
CString AutoSaveFolder(const CString& strDefaultDir, const CString& strSortRoot, const CString& strCategory,
                       const CString& strSite);

// The sub-folders File / Save lists, in the order given: without ".", ".."
// and "default" (in any case), at most 256.
std::vector<CString> SortSaveMenuFolders(const std::vector<CString>& folders);
// "n. name" for the nth (from 1) folder of the list, and back.
CString SortSaveMenuText(int n, const CString& strFolder);
CString FolderOfSortSaveMenuText(const CString& strText);

#define SORT_SAVE_MENU_MAX 256
