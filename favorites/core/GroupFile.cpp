/*
 * Reads group files through numbered INI keys and classifies the addresses found in them. Three
 * walks count members up from 0 and differ in what ends them and in whether the address is cut to
 * kMaxGroupUrl. No member count is read: the first gap in the keys ends a walk. The address tests
 * work on the text alone, except that a callback tells which drive letters are network drives.
 */
#include "favorites/core/GroupFile.h"

#include "base/CFileFind.h"
#include "base/IniProfile.h"

#include <string>

namespace {

const char kGroup[] = "Group";

CString Key(const char* pszStem, int n)
{
    CString key;
    key.Format("%s%d", pszStem, n);
    return key;
}

CString ReadValue(const char* pszStem, int n, LPCTSTR lpszFile)
{
    std::string value;
    IniReadString(kGroup, Key(pszStem, n), value, lpszFile);
    return CString(value.c_str());
}

CString ReadUrl(int n, LPCTSTR lpszFile)
{
    CString strUrl = ReadValue("url", n, lpszFile);
    if (strUrl.GetLength() > kMaxGroupUrl)
        strUrl = strUrl.Left(kMaxGroupUrl);
    return strUrl;
}

BOOL ReadSelected(int n, LPCTSTR lpszFile)
{
    // A missing "state" key reads as 1, selected. ReadGroupOpenMembers needs this to end: past the
    // last member it must reach the empty address, not pass over numbers for ever.
    return IniGetPrivateProfileInt(kGroup, Key("state", n), 1, lpszFile) != 0;
}

int ReadDownload(int n, LPCTSTR lpszFile)
{
    // Stored unsigned; -1 (none) reads back as itself.
    return (int)IniGetPrivateProfileInt(kGroup, Key("download", n), -1, lpszFile);
}

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool StartsWithTwoSeparators(const CString& s, int nFrom)
{
    // The length is tested first, so nFrom may lie at or past the end of the text.
    return s.GetLength() >= nFrom + 2 && IsSeparator(s[nFrom]) && IsSeparator(s[nFrom + 1]);
}

bool IsSchemeChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

// The length of a scheme before its ':' (two characters or more, so that a
// drive letter is none); 0 without one.
int SchemeLength(const CString& s)
{
    int nColon = s.Find(':');
    if (nColon < 2)
        return 0;
    for (int i = 0; i < nColon; i++)
        if (!IsSchemeChar(s[i]))
            return 0;
    return nColon;
}

} // namespace

std::vector<GroupEntry> ReadGroupMenuMembers(LPCTSTR lpszFile)
{
    std::vector<GroupEntry> members;
    for (int n = 0;; n++) {
        GroupEntry entry;
        entry.strName = ReadValue("name", n, lpszFile);
        entry.strUrl = ReadUrl(n, lpszFile);
        // Either one empty ends the list, so a member after a gap in the numbers is not found.
        if (entry.strName.IsEmpty() || entry.strUrl.IsEmpty())
            break;
        entry.bSelected = ReadSelected(n, lpszFile);
        entry.nDownload = ReadDownload(n, lpszFile);
        members.push_back(entry);
    }
    return members;
}

std::vector<GroupEntry> ReadGroupDialogMembers(LPCTSTR lpszFile)
{
    std::vector<GroupEntry> members;
    for (int n = 0;; n++) {
        GroupEntry entry;
        entry.strName = ReadValue("name", n, lpszFile);
        if (entry.strName.IsEmpty())
            break;
        // The address is read whole here, not cut as ReadUrl does, and may be empty without ending
        // the walk.
        entry.strUrl = ReadValue("url", n, lpszFile);
        entry.bSelected = ReadSelected(n, lpszFile);
        entry.nDownload = ReadDownload(n, lpszFile);
        members.push_back(entry);
    }
    return members;
}

std::vector<GroupEntry> ReadGroupOpenMembers(LPCTSTR lpszFile)
{
    std::vector<GroupEntry> members;
    for (int n = 0;; n++) {
        // The selection is tested before the address, so an unselected member without an address
        // does not end the walk, while a selected one does.
        if (!ReadSelected(n, lpszFile))
            continue;
        GroupEntry entry;
        entry.strUrl = ReadUrl(n, lpszFile);
        if (entry.strUrl.IsEmpty())
            break;
        entry.nDownload = ReadDownload(n, lpszFile);
        members.push_back(entry);
    }
    return members;
}

BOOL GroupFileHasMember(LPCTSTR lpszFile, const CString& strName, const CString& strUrl, int nDownload)
{
    for (int n = 0;; n++) {
        // Whole addresses: one that differs only past the readers' cut is another page.
        CString strMemberName = ReadValue("name", n, lpszFile);
        CString strMemberUrl = ReadValue("url", n, lpszFile);
        if (strMemberName.IsEmpty() || strMemberUrl.IsEmpty())
            return FALSE;
        // Name and address must match exactly, case included; a different download value alone
        // makes another member.
        if (strMemberName == strName && strMemberUrl == strUrl && ReadDownload(n, lpszFile) == nDownload)
            return TRUE;
    }
}

std::vector<CString> ListGroupFiles(const CString& strFolder)
{
    std::vector<CString> names;
    // No folder is no groups, not the current folder's files.
    if (strFolder.IsEmpty())
        return names;
    CString strPattern = strFolder;
    if (!IsSeparator(strPattern[strPattern.GetLength() - 1]))
        strPattern += "\\";
    strPattern += "*.cgp";
    CFileFind finder;
    BOOL bMore = finder.FindFile(strPattern);
    // FindNextFile must run before the name is read, and its result tells whether a further file
    // follows. The last file is therefore still added after bMore has become FALSE. The limit
    // counts names taken, so folders do not use it up.
    while (bMore && (int)names.size() < kMaxGroupFiles) {
        bMore = finder.FindNextFile();
        if (!finder.IsDirectory())
            names.push_back(finder.GetFileName());
    }
    return names;
}

CString GroupMenuText(int nGroup, const CString& strFileName)
{
    CString strName = strFileName;
    int nLength = strName.GetLength();
    // The extension goes in any case: "Work.CGP" as group 0 gives "1. Work".
    if (nLength >= 4 && strName.Right(4).CompareNoCase(".cgp") == 0)
        strName = strName.Left(nLength - 4);
    CString strText;
    strText.Format("%d. %s", nGroup + 1, (LPCTSTR)strName);
    return strText;
}

BOOL IsGroupProgram(const CString& strAddress)
{
    return strAddress.GetLength() >= 4 && strAddress.Right(4).CompareNoCase(".exe") == 0;
}

BOOL IsRemoteProgram(const CString& strAddress, const RemoteDriveTest& isRemoteDrive)
{
    // Network paths such as "\\server\share\a.exe" have no scheme or drive letter, so they are
    // caught before the address is taken apart.
    if (StartsWithTwoSeparators(strAddress, 0))
        return TRUE;
    // The local path the address names: the address itself, or what a
    // "file:" address holds after its empty or local host.
    CString strPath = strAddress;
    int nScheme = SchemeLength(strAddress);
    // Any scheme but "file" is remote at once. For "file" the rest is reduced to a local path, so
    // that the drive test below serves both forms.
    if (nScheme != 0) {
        if (strAddress.Left(nScheme).CompareNoCase("file") != 0)
            return TRUE;
        CString strRest = strAddress.Mid(nScheme + 1);
        int nStart = 0;
        if (StartsWithTwoSeparators(strRest, 0)) {
            // "file://host/...": the host ends at the next separator; "file:///C:/..." has none.
            int nEnd = 2;
            while (nEnd < strRest.GetLength() && !IsSeparator(strRest[nEnd]))
                nEnd++;
            CString strHost = strRest.Mid(2, nEnd - 2);
            if (!strHost.IsEmpty() && strHost.CompareNoCase("localhost") != 0)
                return TRUE;
            // "file:////server/share/..." is a network path all the same.
            if (StartsWithTwoSeparators(strRest, nEnd))
                return TRUE;
            nStart = nEnd;
        }
        while (nStart < strRest.GetLength() && IsSeparator(strRest[nStart]))
            nStart++;
        strPath = strRest.Mid(nStart);
    }
    // A drive letter may be a network share mapped to it.
    if (strPath.GetLength() >= 2 && strPath[1] == ':') {
        char chDrive = strPath[0];
        // The letter is passed on in the case it was written. A path without a drive letter
        // reaches the end and counts as local.
        if (((chDrive >= 'A' && chDrive <= 'Z') || (chDrive >= 'a' && chDrive <= 'z')) && isRemoteDrive)
            return isRemoteDrive(chDrive) ? TRUE : FALSE;
    }
    return FALSE;
}
