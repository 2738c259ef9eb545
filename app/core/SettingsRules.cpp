/*
 * String rules that turn stored setting values into usable ones, keeping no state between calls. A
 * non-empty folder goes through ResolveProgramRelative before its closing backslash is added. The
 * other two functions stand alone.
 */
#include "app/core/SettingsRules.h"

#include "app/core/StartupRules.h"

namespace {

CString WithBackslash(CString strFolder)
{
    // The empty test must come first, since the index would otherwise be -1.
    if (strFolder.IsEmpty() || strFolder[strFolder.GetLength() - 1] != '\\')
        strFolder += '\\';
    return strFolder;
}

} // namespace

CString ResolveSaveFolder(const CString& strValue, const CString& strDocuments, const CString& strAppDir,
                          LPCTSTR lpszSubFolder)
{
    if (strValue.IsEmpty()) {
        CString strBase = strDocuments.IsEmpty() ? strAppDir : strDocuments;
        return WithBackslash(WithBackslash(strBase) + lpszSubFolder);
    }
    return WithBackslash(ResolveProgramRelative(strValue, strAppDir));
}

LPCTSTR ScriptDebuggerValueFor(BOOL bSilent, const CString& strCurrent)
{
    bool bYes = strCurrent == "yes";
    // Anything but an exact "yes" counts as no, so an empty value with bSilent off needs no
    // change.
    if (bSilent && !bYes)
        return "yes";
    if (!bSilent && bYes)
        return "no";
    return nullptr;
}

CString ExpandManagerScript(const CString& strStored)
{
    CString strResult;
    int nLength = strStored.GetLength();
    for (int i = 0; i < nLength; i++) {
        // The bound keeps a backslash at the very end as plain text.
        if (strStored[i] == '\\' && i + 1 < nLength && strStored[i + 1] == 'n') {
            strResult += "\r\n";
            i++;
        } else {
            strResult += strStored[i];
        }
    }
    return strResult;
}
