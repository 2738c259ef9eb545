// What the "Auto Sort Save" dialog decides without a window: the category
// rows from the listing of the root, the row to select, how a new folder's
// name is matched against the rows, the names a category folder may take,
// and the file names built from the page address or title.
#pragma once

#include "base/CString.h"
#include "tools/core/SaveNames.h"

#include <vector>

// The most rows the category list shows.
const int kMaxSortSaveRows = 511;

// Bytes kept free below a category folder for what a save puts there (a
// site folder and the file name).
const int kSortSaveFileRoom = 100;

struct SortSaveEntry {
    CString strName;
    bool bFolder = false;
};

// The rows of the list: the folders of the root's listing in the order the
// file system gave them, "." and ".." skipped, at most kMaxSortSaveRows.
std::vector<CString> SortSaveRows(const std::vector<SortSaveEntry>& listing);

// The row whose text is the category exactly, else the first; -1 without rows.
int SortSaveRowToSelect(const std::vector<CString>& rows, const CString& strCategory);

// The row a new folder's name matches, compared without case, or -1. Once the
// list has rows the name is lower-cased, and it keeps that form for the new
// row and folder.
int MatchFolderRow(const std::vector<CString>& rows, CString& strName);

// A typed category name made fit for a folder below a root of nRootLength
// bytes: characters no file name may hold become '_', a device name or a
// name the file system would shorten is made safe, and the name is cut on a
// character boundary so that root + name + "\" leaves kSortSaveFileRoom
// bytes below MAX_PATH. Empty when nothing usable is left.
CString SortSaveFolderName(const CString& strAnswer, int nRootLength);


// The stem the page address gives: '/' read as '\', one trailing '\'
// dropped, the part after the last '\', ':' turned into '_', cut at a '?'
// after the first position and then at the last '.' after the first position.
CString UrlFileStem(const CString& strUrl);

// The file name the page title gives: a title that is an address stays whole
// (it carries its own ending), any other gets the extension.
CString TitleFileName(const CString& strTitle, const CString& strExt);
