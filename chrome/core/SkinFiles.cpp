/*
 * Finds skin bitmaps through the caller's file test and filters folder names for the Skin menu.
 */
#include "chrome/core/SkinFiles.h"

CString FindSkinBitmap(LPCTSTR lpszSkinsFolder, LPCTSTR lpszSkinName, LPCTSTR lpszFile,
                       const std::function<bool(const CString& path)>& exists)
{
    CString strPath = CString(lpszSkinsFolder) + lpszSkinName + "\\" + lpszFile;
    if (exists(strPath))
        return strPath;
    strPath = CString(lpszSkinsFolder) + "default\\" + lpszFile;
    if (exists(strPath))
        return strPath;
    return CString();
}

std::vector<CString> SkinMenuNames(const std::vector<CString>& folders)
{
    std::vector<CString> names;
    for (const CString& name : folders) {
        // Counts the names kept, not the folders seen, so skipped folders use up none of the 256
        // places. A name's index here is the i of its menu id.
        if ((int)names.size() >= SKIN_MENU_MAX)
            break;
        if (name == "." || name == ".." || name.CompareNoCase("default") == 0)
            continue;
        names.push_back(name);
    }
    return names;
}
