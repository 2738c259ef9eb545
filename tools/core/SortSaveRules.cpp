/*
 * Rules for saving into category folders: which folders of a listing become rows, which row is
 * selected, and how typed names, addresses and titles become folder or file names. The functions
 * share no state; the row functions work on the vector SortSaveRows returns.
 */
#include "tools/core/SortSaveRules.h"

#include "pages/core/InputText.h"
#include "tools/core/SaveNames.h"

std::vector<CString> SortSaveRows(const std::vector<SortSaveEntry>& listing)
{
    std::vector<CString> rows;
    for (const SortSaveEntry& entry : listing) {
        // The limit counts accepted rows only; files and the dot entries do not use it up.
        if ((int)rows.size() >= kMaxSortSaveRows)
            break;
        if (!entry.bFolder || entry.strName == "." || entry.strName == "..")
            continue;
        rows.push_back(entry.strName);
    }
    return rows;
}

// Falls back to the first row when the category is not found; -1 means there are no rows at all.
int SortSaveRowToSelect(const std::vector<CString>& rows, const CString& strCategory)
{
    for (size_t i = 0; i < rows.size(); i++) {
        if (rows[i] == strCategory)
            return (int)i;
    }
    return rows.empty() ? -1 : 0;
}

int MatchFolderRow(const std::vector<CString>& rows, CString& strName)
{
    if (rows.empty())
        return -1;
    // The caller's string stays in lower case afterwards, match or not.
    strName.MakeLower();
    for (size_t i = 0; i < rows.size(); i++) {
        if (rows[i].CompareNoCase(strName) == 0)
            return (int)i;
    }
    return -1;
}

CString SortSaveFolderName(const CString& strAnswer, int nRootLength)
{
    CString strName = SafeFileName(ReplaceFileNameChars(strAnswer));
    int nRoom = MAX_PATH - 1 - nRootLength - 1 - kSortSaveFileRoom;
    if (nRoom <= 0)
        return CString();
    if (strName.GetLength() > nRoom) {
        // The cut may leave a device name or dots at the end again.
        strName = SafeFileName(CutToBytes(strName, nRoom));
        // SafeFileName may put a '_' in front and so exceed the room again: with room for 3,
        // "CONTACT" is cut to "CON", becomes "_CON", and the second cut gives "_C".
        if (strName.GetLength() > nRoom)
            strName = SafeFileName(CutToBytes(strName, nRoom - 1));
        if (strName.GetLength() > nRoom)
            return CString();
    }
    return strName;
}

CString UrlFileStem(const CString& strUrl)
{
    CString strStem = strUrl;
    strStem.Replace('/', '\\');
    int nLast = strStem.ReverseFind('\\');
    if (nLast >= 0 && nLast == strStem.GetLength() - 1) {
        strStem = strStem.Left(nLast);
        nLast = strStem.ReverseFind('\\');
    }
    if (nLast >= 0)
        strStem = strStem.Mid(nLast + 1);
    strStem.Replace(':', '_');
    // The query goes before the extension, so that a dot inside it is not taken for the
    // extension's: "b.html?v=1.2" gives "b". A '?' or dot in first place stays, which keeps the
    // stem from becoming empty.
    int nQuery = strStem.Find('?', 1);
    if (nQuery > 0)
        strStem = strStem.Left(nQuery);
    int nDot = strStem.ReverseFind('.');
    if (nDot > 0)
        strStem = strStem.Left(nDot);
    return strStem;
}

CString TitleFileName(const CString& strTitle, const CString& strExt)
{
    if (IsInputAddress(strTitle))
        return strTitle;
    return strTitle + strExt;
}
