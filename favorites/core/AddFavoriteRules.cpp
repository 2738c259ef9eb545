/*
 * Turns a page title into a file name, a path and a shortcut file. Text is walked by whole
 * characters, since the second byte of a double-byte character can equal '\\' or '|' and must not
 * be cut at or replaced. A proposed name goes through the character replacement again when its
 * path is built, which changes nothing the second time.
 */
#include "favorites/core/AddFavoriteRules.h"

#include "base/CharModel.h"
#include "base/IniProfile.h"
#include "favorites/core/OpenFavoriteRules.h"
#include "pages/core/InputText.h"

#include <cstdio>
#include <string>

namespace {

const char kSection[] = "InternetShortcut";

bool IsFileNameBreak(unsigned char c)
{
    return c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
           c == '|' || c == '\r' || c == '\n';
}

int CharBytes(const char* p)
{
    // A lead byte right before the terminator counts as one byte, so a walk never steps past the
    // end.
    return GetCodePageHooks().IsLeadByte((unsigned char)p[0]) && p[1] ? 2 : 1;
}

// The byte offset of the last single-byte ch at or after nFrom; -1 for none.
int LastSingleByte(const CString& str, char ch, int nFrom)
{
    int nLast = -1;
    LPCTSTR begin = str;
    for (LPCTSTR p = begin; *p; p += CharBytes(p)) {
        if (CharBytes(p) == 1 && *p == ch && p - begin >= nFrom)
            nLast = (int)(p - begin);
    }
    return nLast;
}

} // namespace

CString MakeFavoriteFileName(const CString& strName)
{
    std::string out;
    for (LPCTSTR p = strName; *p;) {
        int n = CharBytes(p);
        if (n == 1 && IsFileNameBreak((unsigned char)*p))
            out += '_';
        else
            out.append(p, (size_t)n);
        p += n;
    }
    return CString(out.c_str());
}

CString ProposeFavoriteName(const CString& strTitle)
{
    CString strName = strTitle;
    if (IsInputAddress(strName)) {
        int nCut = LastSingleByte(strName, '/', 1);
        if (nCut < 0)
            nCut = LastSingleByte(strName, '\\', 0);
        if (nCut >= 0 && nCut < strName.GetLength() - 1)
            strName = strName.Mid(nCut + 1);
    }
    return MakeFavoriteFileName(strName);
}

CString FavoriteFilePath(const CString& strFolder, const CString& strName)
{
    CString strFile = MakeFavoriteFileName(strName);
    if (strFile.IsEmpty())
        return CString();
    return strFolder + strFile + ".url";
}

BOOL WriteFavoriteFile(const CString& strFile, const CString& strUrl, int nDownloadValue)
{
    // The section's keys replaced in one write: no reader sees half of it.
    std::string keys = std::string("URL=") + (LPCTSTR)strUrl;
    // Each key ends in a null and one more null ends the list, so the embedded nulls must stay.
    keys += '\0';
    if (nDownloadValue != DOWNLOAD_FLAGS_NONE) {
        char szValue[16];
        std::snprintf(szValue, sizeof szValue, "%u", (unsigned)nDownloadValue);
        keys += std::string("Property=") + szValue;
        keys += '\0';
    }
    keys += '\0';
    return IniWritePrivateProfileSection(kSection, keys.c_str(), strFile);
}
