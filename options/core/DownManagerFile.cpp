/*
 * Reads the download managers and the watched file types from an ini file and stores a changed
 * choice there. Values pass through ReadValue and its fixed buffer; only the check for a cut value
 * reads the full length. StoreDownManagerChoice compares with the choice in force, so unchanged
 * values cause no write.
 */
#include "options/core/DownManagerFile.h"

#include "app/core/SettingsRules.h"
#include "base/IniProfile.h"

#include <string>

namespace {

CString ReadValue(const CString& strFile, LPCTSTR lpszKey, LPCTSTR lpszDefault = "")
{
    char szValue[kDownManagerValueBuffer] = "";
    IniGetPrivateProfileString(kDownManagerSection, lpszKey, lpszDefault, szValue, sizeof(szValue), strFile);
    return szValue;
}

CString NumberedKey(char chStem, int nIndex)
{
    CString strKey;
    strKey.Format("%c%d", chStem, nIndex);
    return strKey;
}

} // namespace

std::vector<CString> ReadDownManagerNames(const CString& strFile)
{
    std::vector<CString> names;
    // The first gap ends the list: with N1, N2 and N4 only two names come back. Entry i of the
    // result is therefore manager i + 1.
    for (int i = 1;; i++) {
        CString strName = ReadValue(strFile, NumberedKey('N', i));
        if (strName.IsEmpty())
            break;
        names.push_back(strName);
    }
    return names;
}

CString ReadDownManagerScript(const CString& strFile, int nIndex)
{
    if (nIndex < 1)
        return CString();
    return ExpandManagerScript(ReadValue(strFile, NumberedKey('S', nIndex)));
}

DownManagerChoice ReadDownManagerChoice(const CString& strFile)
{
    DownManagerChoice choice;
    choice.nIndex = (int)IniGetPrivateProfileInt(kDownManagerSection, "ManagerIndex", 0, strFile);
    choice.strScript = ReadDownManagerScript(strFile, choice.nIndex);
    if (choice.strScript.IsEmpty())
        choice.nIndex = 0;
    choice.strMonitorFileType = ReadValue(strFile, "MonitorFileType", kDefaultMonitorFileType);
    return choice;
}

bool IsMonitorFileTypeCut(const CString& strFile)
{
    std::string value;
    // The buffer also holds the terminating null, so 1023 bytes still fit and 1024 are already
    // cut.
    return IniReadString(kDownManagerSection, "MonitorFileType", value, strFile) &&
           value.size() >= (size_t)kDownManagerValueBuffer;
}

bool StoreDownManagerChoice(const CString& strFile, int nChosenIndex, const CString& strTypedTypes,
                            bool bTypesTouched, DownManagerChoice& choice)
{
    bool bWritten = true;
    // For an unchanged index the template is not read again and the file is left alone.
    if (nChosenIndex != choice.nIndex) {
        CString strScript = ReadDownManagerScript(strFile, nChosenIndex);
        choice.nIndex = strScript.IsEmpty() ? 0 : nChosenIndex;
        choice.strScript = strScript;
        CString strIndex;
        strIndex.Format("%d", choice.nIndex);
        bWritten = IniWritePrivateProfileString(kDownManagerSection, "ManagerIndex", strIndex, strFile) != FALSE;
    }
    CString strTypes = strTypedTypes;
    strTypes.MakeUpper();
    // An untouched text can still differ from the one in force, since the file may hold lower case
    // and strTypes is upper case. Writing it then would replace a long stored value with its first
    // 1023 bytes.
    if (strTypes != choice.strMonitorFileType && (bTypesTouched || !IsMonitorFileTypeCut(strFile))) {
        choice.strMonitorFileType = strTypes;
        if (!IniWritePrivateProfileString(kDownManagerSection, "MonitorFileType", strTypes, strFile))
            bWritten = false;
    }
    return bWritten;
}
