/*
 * Maps settings and file names to what the new-page commands should do, leaving the action itself
 * to the caller. Suffix tests ignore case, and DroppedFileAddress gets its shell link lookup
 * passed in as a function, so this code makes no shell calls of its own.
 */
#include "pages/core/NewPageRules.h"

#include "base/IniProfile.h"
#include "pages/core/PageRules.h"
#include "res/resource.h"

#include <string>

namespace {

bool EndsWithNoCase(const CString& text, const char* suffix)
{
    int n = (int)std::char_traits<char>::length(suffix);
    return text.GetLength() >= n && text.Right(n).CompareNoCase(suffix) == 0;
}

} // namespace

UINT NewWindowCommand(int nNewWindow)
{
    switch (nNewWindow) {
    case 0: return ID_FILE_NEW_BLANK;
    case 2: return ID_FILE_NEW_HOME;
    case 3: return ID_FILE_NEW_CLIPBOARD;
    case 5: return ID_FILE_NEW_SELECTED_TEXT;
    case 6: return ID_FILE_NEW_SELECTED_LINKS;
    case 8: return ID_FILE_NEW_CURRENT;
    // One level up from the current page, as Current Up opens it.
    case 9: return ID_FILE_NEW_CURRENT_UP;
    case 10: return ID_FILE_NEW_CURRENT_ROOT;
    default: return 0;
    }
}

UpOpen UpOpenKind(const CString& strUp, bool bOpenFolderOut)
{
    // The address is examined only when bOpenFolderOut is set; otherwise the result is Load
    // whatever strUp holds.
    return bOpenFolderOut && IsOutsideFolderAddress(strUp) ? UpOpen::Shell : UpOpen::Load;
}

int NextNewSequence(int nNewSequence)
{
    return nNewSequence == 1 ? 2 : 1;
}

CString DroppedFileAddress(const CString& strPath, const ShortcutResolver& resolve)
{
    if (EndsWithNoCase(strPath, ".lnk")) {
        CString strTarget;
        // An empty resolver is allowed: calling an empty std::function would throw, so it is
        // tested first and the link's own path is returned.
        if (resolve && resolve(strPath, strTarget))
            return strTarget;
        return strPath;
    }
    if (EndsWithNoCase(strPath, ".url")) {
        std::string value;
        IniReadString("InternetShortcut", "URL", value, strPath);
        return CString(value.c_str(), (int)value.size());
    }
    return strPath;
}

bool IsImageFileName(const CString& strPath)
{
    int nDot = strPath.ReverseFind('.');
    if (nDot < 0)
        return false;
    // The extension keeps its dot, as the table does. For "C:\a.b\file" it is ".b\file", which
    // matches nothing, so a dot in a folder name does no harm.
    CString ext = strPath.Mid(nDot);
    for (const char* known : {".gif", ".jpg", ".jpeg", ".bmp", ".ico", ".pcx", ".tif", ".png", ".wmf"}) {
        if (ext.CompareNoCase(known) == 0)
            return true;
    }
    return false;
}
