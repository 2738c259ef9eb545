/*
 * Derives the names, extensions and folders of a save from an address, a title and stored
 * settings, by string work alone without touching the disk. Automatic and typed names are split at
 * their last dot, and names, category and site all pass through SafeComponent before they become
 * part of a path. The extension found with an automatic name is only a proposal: AutoSaveExtension
 * keeps or replaces it according to the format.
 */
#include "tools/core/AutoSaveRules.h"

#include "pages/core/InputText.h"
#include "pages/core/NewPageRules.h"
#include "pages/core/PageRules.h"
#include "tools/core/SaveNames.h"

namespace {

// A title longer than this is cut and marked with a trailing '_'.
const int kTitleBytes = 220;

// ReverseFind steps by whole characters, so a two-byte character whose second byte equals ch does
// not count as an ending.
bool EndsWithChar(const CString& text, char ch)
{
    return !text.IsEmpty() && text.ReverseFind(ch) == text.GetLength() - 1;
}

CString SafeComponent(const CString& name) { return SafeFileName(ReplaceFileNameChars(name)); }

// The name made safe as the file it names: with an extension after it only a
// device name can make it unsafe, without one its end counts too.
CString SafeBaseName(const CString& name, const CString& ext)
{
    // A lead byte ending the name would swallow the extension's dot.
    CString whole = SafeComponent(ReplaceFileNameChars(name) + ext);
    // The cut goes by length, so it relies on the extension still standing unchanged at the end of
    // the safe name.
    return whole.Left(whole.GetLength() - ext.GetLength());
}

bool IsPageExtension(const CString& ext)
{
    return ext == ".htm" || ext == ".html" || ext == ".shtml" || IsImageFileName(ext);
}

// The last step of an address ('/' and '\' alike), ':' made '_', cut at a
// '?' after the first position.
CString LastUrlStep(const CString& url)
{
    CString name = url;
    name.Replace('/', '\\');
    if (EndsWithChar(name, '\\'))
        name = name.Left(name.GetLength() - 1);
    // A trail byte 0x5C ends no step: ReverseFind walks by characters.
    int nSep = name.ReverseFind('\\');
    if (nSep >= 0)
        name = name.Mid(nSep + 1);
    name.Replace(':', '_');
    // Searching from position 1 leaves a step such as "?id=5" whole instead of cutting it to
    // nothing.
    int nQuery = name.Find('?', 1);
    if (nQuery > 0)
        name = name.Left(nQuery);
    return name;
}

CString TitleName(const CString& title)
{
    CString name = title;
    // A title that is itself an address would carry its separators into the name, so only the part
    // after the last one is used. If nothing follows that separator, the title is kept whole.
    if (IsInputAddress(title)) {
        int nSep = title.ReverseFind('/');
        if (nSep < 0)
            nSep = title.ReverseFind('\\');
        if (nSep >= 0 && nSep + 1 < title.GetLength())
            name = title.Mid(nSep + 1);
    }
    name = ReplaceFileNameChars(name);
    // Cut before a character the 220th byte would split, so 219 in a
    // two-byte code page at worst.
    if (name.GetLength() > kTitleBytes)
        name = CutToBytes(name, kTitleBytes) + "_";
    return name;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

} // namespace

int AutoSaveFormat(int nStored, const CString& strUrl)
{
    if (nStored < AUTOSAVE_WHOLE_PAGE || nStored > AUTOSAVE_TEXT)
        return AUTOSAVE_ORIGINAL_HTML;
    if (nStored == AUTOSAVE_WHOLE_CONTENT && StartsWith(strUrl, "file:"))
        return AUTOSAVE_WHOLE_PAGE;
    return nStored;
}

void AutoSaveFileName(const CString& strUrl, bool bNameByTitle, const CString& strTitle, CString& strName,
                      CString& strExt)
{
    strName = LastUrlStep(strUrl);
    strExt.Empty();
    int nDot = strName.ReverseFind('.');
    if (nDot > 0) {
        strExt = strName.Mid(nDot);
        strExt.MakeLower();
        strName = strName.Left(nDot);
        if (!IsPageExtension(strExt))
            strExt = ".htm";
    }
    // The title replaces the name only; the extension still comes from the address. A title
    // "index.html" for an address ending in ".html" loses that ending here, or the file would be
    // called "index.html.html".
    if (bNameByTitle && !strTitle.IsEmpty()) {
        strName = TitleName(strTitle);
        if (!strExt.IsEmpty() && strName.GetLength() >= strExt.GetLength() && strName.Right(strExt.GetLength()) == strExt)
            strName = strName.Left(strName.GetLength() - strExt.GetLength());
    }
    // This has to come last, because cutting the title or removing its extension can leave a new
    // ending that is not fit for a file name.
    strName = SafeBaseName(strName, strExt);
}

void SplitTypedFileName(const CString& strFileName, CString& strName, CString& strExt)
{
    // Safe as a whole first, so that no extension ends in a dot or a blank.
    strName = SafeComponent(strFileName);
    strExt.Empty();
    int nDot = strName.ReverseFind('.');
    // Unlike in AutoSaveFileName, an extension of another kind is kept: "Photo.PNG.Bak" gives
    // "Photo.PNG" and ".bak".
    if (nDot > 0) {
        strExt = strName.Mid(nDot);
        strExt.MakeLower();
        strName = strName.Left(nDot);
    }
}

CString AutoSaveExtension(int nFormat, const CString& strAutoExt)
{
    switch (nFormat) {
    // The automatic extension may be empty and is then passed on empty; the other cases always
    // supply one.
    case AUTOSAVE_ORIGINAL_HTML:
        return strAutoExt;
    case AUTOSAVE_WEB_ARCHIVE:
        return ".mht";
    case AUTOSAVE_TEXT:
        return ".txt";
    default:
        return strAutoExt == ".html" || strAutoExt == ".shtml" ? strAutoExt : CString(".htm");
    }
}

// The result tells that a '%' was present, not that something was decoded: "50%" returns true with
// the text unchanged.
bool DecodeUrlEscapesText(CString& str)
{
    if (str.IsEmpty() || str.Find('%') < 0)
        return false;
    CString result;
    int n = str.GetLength();
    int i = 0;
    for (; i < n; i++) {
        char c = str[i];
        if (c == '#' || c == '?')
            break;
        // "a%20b#c%20d" becomes "a b#c%20d". The bound on i + 2 keeps an escape cut off by the end
        // of the text from being read past it; such a '%' is copied as it stands.
        if (c == '%' && i + 2 < n && IsHexDigit(str[i + 1]) && IsHexDigit(str[i + 2])) {
            char decoded = (char)(HexValue(str[i + 1]) * 16 + HexValue(str[i + 2]));
            if (decoded != 0) {
                result += decoded;
                i += 2;
                continue;
            }
        }
        result += c;
    }
    // The rest from the '#' or '?' on is appended undecoded; after a full pass it is empty.
    result += str.Mid(i);
    str = result;
    return true;
}

CString LocalFileOfUrl(const CString& strUrl)
{
    CString path = strUrl;
    DecodeUrlEscapesText(path);
    if (StartsWith(path, "file:///"))
        path = path.Mid(8);
    return path;
}

bool IsSafeFolderName(const CString& strName) { return !strName.IsEmpty() && SafeComponent(strName) == strName; }

bool SortSaveAsks(bool bShowDialog, bool bAltDown, const CString& strLastFolder)
{
    if (!IsSafeFolderName(strLastFolder))
        return true;
    return bShowDialog != bAltDown;
}

CString DateFolderName(int nYear, int nMonth, int nDay)
{
    CString name;
    name.Format("%04d_%02d_%02d", nYear, nMonth, nDay);
    return name;
}

CString AutoSaveFolder(const CString& strDefaultDir, const CString& strSortRoot, const CString& strCategory,
                       const CString& strSite)
{
    // The category alone picks the root, and an unset root gives an empty result rather than
    // falling back to the other one. Root "D:\sorted", category "News" and site "docs" give
    // "D:\sorted\News\docs\".
    CString folder = strCategory.IsEmpty() ? strDefaultDir : strSortRoot;
    if (folder.IsEmpty())
        return CString();
    if (!EndsWithChar(folder, '\\'))
        folder += '\\';
    if (!strCategory.IsEmpty())
        folder += SafeComponent(strCategory) + "\\";
    if (!strSite.IsEmpty())
        folder += SafeComponent(strSite) + "\\";
    return folder;
}

std::vector<CString> SortSaveMenuFolders(const std::vector<CString>& folders)
{
    std::vector<CString> listed;
    for (const CString& folder : folders) {
        if (folder == "." || folder == ".." || folder.CompareNoCase("default") == 0)
            continue;
        // The limit is tested after the exclusions, so skipped names do not use up places in the
        // menu.
        if (listed.size() >= SORT_SAVE_MENU_MAX)
            break;
        listed.push_back(folder);
    }
    return listed;
}

CString SortSaveMenuText(int n, const CString& strFolder)
{
    CString text;
    text.Format("%d. %s", n, (LPCTSTR)strFolder);
    return text;
}

CString FolderOfSortSaveMenuText(const CString& strText)
{
    // The number and its dot hold no blank, so the first blank ends them and later ones belong to
    // the folder: "3. My Files" gives "My Files".
    int nBlank = strText.Find(' ');
    return nBlank < 0 ? CString() : strText.Mid(nBlank + 1);
}
