// The Else options page's "set as default browser": asks, then writes the
// web-page extensions and the verbs of their classes under
// HKEY_CLASSES_ROOT (a scratch key in tests, through the registry places).
#include "app/MainFrm.h"

#include "app/Language.h"
#include "app/Utility.h"
#include "res/resource.h"
#include "tools/core/DefaultBrowser.h"

#include <windows.h>

#include <vector>

namespace {

// Asks whether this program should be the default browser and hands the answer to
// DefaultBrowser::Apply, where Yes arrives as true and No as false. Apply works through the
// ClassesRegistry interface, and the class here carries its requests out on the real registry. Key
// names come in relative and are joined to a root and base path taken once, in the constructor. A
// key that an operation opens is closed again before it returns, and failures come back as false,
// which ends in one warning box.
class CSystemClasses : public ClassesRegistry {
public:
    CSystemClasses()
        : m_hRoot(RegistryPlaceRoot(RegistryPlaces::ClassesRoot)),
          m_strBase(RegistryPlaces::EffectiveSubKey(RegistryPlaces::ClassesRoot))
    {
    }

    bool KeyExists(const CString& strKey) override
    {
        HKEY hKey = nullptr;
        LONG rc = ::RegOpenKeyExA(m_hRoot, Full(strKey), 0, KEY_QUERY_VALUE, &hKey);
        if (rc == ERROR_SUCCESS)
            ::RegCloseKey(hKey);
        // A key the user may not read is there all the same: writing it fails and is said.
        return rc == ERROR_SUCCESS || rc == ERROR_ACCESS_DENIED;
    }

    bool GetValue(const CString& strKey, const CString& strName, CString& strValue, bool* pbExpand) override
    {
        strValue.Empty();
        HKEY hKey = nullptr;
        if (::RegOpenKeyExA(m_hRoot, Full(strKey), 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
            return false;
        std::vector<char> data(MAX_PATH);
        DWORD dwType = 0;
        LONG rc;
        for (;;) {
            DWORD cb = (DWORD)data.size();
            rc = ::RegQueryValueExA(hKey, Name(strName), nullptr, &dwType, (BYTE*)data.data(), &cb);
            // A value too long for the buffer reports its size in cb: for 600 bytes the first
            // query fails, the buffer grows to 601 and the query runs again. The loop also copes
            // with a value that grows between two queries.
            if (rc == ERROR_MORE_DATA && cb > data.size()) {
                data.assign((size_t)cb + 1, '\0');
                continue;
            }
            // Cut to the bytes really read, so that the scan below stays inside the value.
            if (rc == ERROR_SUCCESS)
                data.resize(cb);
            break;
        }
        ::RegCloseKey(hKey);
        if (rc != ERROR_SUCCESS || (dwType != REG_SZ && dwType != REG_EXPAND_SZ))
            return false;
        if (pbExpand)
            *pbExpand = dwType == REG_EXPAND_SZ;
        // Registry strings may be stored without a closing NUL, so the length runs to the first
        // NUL or to the end of the data.
        int nLength = 0;
        while (nLength < (int)data.size() && data[nLength] != '\0')
            nLength++;
        strValue = CString(data.data(), nLength);
        return true;
    }

    bool SetValue(const CString& strKey, const CString& strName, const CString& strValue, bool bExpand) override
    {
        HKEY hKey = nullptr;
        if (::RegCreateKeyExA(m_hRoot, Full(strKey), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                              &hKey, nullptr) != ERROR_SUCCESS)
            return false;
        // The size counts the closing NUL: "abc" is written as 4 bytes.
        LONG rc = ::RegSetValueExA(hKey, Name(strName), 0, bExpand ? REG_EXPAND_SZ : REG_SZ,
                                   (const BYTE*)(LPCTSTR)strValue,
                                   (DWORD)strValue.GetLength() + 1);
        ::RegCloseKey(hKey);
        return rc == ERROR_SUCCESS;
    }

    bool DeleteValue(const CString& strKey, const CString& strName) override
    {
        HKEY hKey = nullptr;
        LONG rc = ::RegOpenKeyExA(m_hRoot, Full(strKey), 0, KEY_SET_VALUE, &hKey);
        // A missing key means the value is gone already, which is what the caller wants.
        if (rc == ERROR_FILE_NOT_FOUND)
            return true;
        if (rc != ERROR_SUCCESS)
            return false;
        rc = ::RegDeleteValueA(hKey, Name(strName));
        ::RegCloseKey(hKey);
        return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
    }

    bool DeleteKey(const CString& strKey) override
    {
        // RegDeleteKeyA refuses a key that still has subkeys, so a caller must delete the children
        // first.
        LONG rc = ::RegDeleteKeyA(m_hRoot, Full(strKey));
        return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
    }

private:
    HKEY m_hRoot;
    CString m_strBase;

    // Base "Test" and key ".htm" give "Test\.htm"; with an empty base the key stays as it is,
    // without a leading backslash.
    CString Full(const CString& strKey) const { return m_strBase.IsEmpty() ? strKey : m_strBase + "\\" + strKey; }
    // A null name addresses the key's default value.
    static LPCTSTR Name(const CString& strName) { return strName.IsEmpty() ? nullptr : (LPCTSTR)strName; }
};

CString ProgramFile()
{
    char szPath[MAX_PATH];
    DWORD n = ::GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    // A result of MAX_PATH means the path was cut, and an empty string is returned rather than a
    // wrong path.
    if (n == 0 || n >= MAX_PATH)
        return CString();
    return szPath;
}

} // namespace

void CMainFrame::SetDefaultBrowser()
{
    int nAnswer = LngMessageBox(IDS_SET_DEFAULT_BROWSER, MB_YESNOCANCEL | MB_ICONQUESTION);
    // Cancel leaves the registry alone, while No still goes on to Apply.
    if (nAnswer != IDYES && nAnswer != IDNO)
        return;
    DefaultBrowser::Paths paths;
    paths.strProgram = ProgramFile();
    CString strProgramFiles;
    if (RegGetPlaceString(RegistryPlaces::ProgramFilesDir, strProgramFiles))
        paths.strInternetExplorer = DefaultBrowser::InternetExplorerPath(strProgramFiles);
    CSystemClasses classes;
    if (!DefaultBrowser::Apply(classes, nAnswer == IDYES, paths))
        LngMessageBox(IDS_DEFAULT_BROWSER_WRITE_FAILED, MB_OK | MB_ICONWARNING);
}
