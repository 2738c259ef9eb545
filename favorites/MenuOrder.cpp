// The favorites order's registry side: each folder's "Order" value under
// HKEY_CURRENT_USER, read and written through the codec of
// favorites/core/MenuOrder, and the moving of a moved folder's values.
#include "favorites/MenuOrderRegistry.h"

#include <windows.h>

#include <vector>

namespace {

int CompareCase(const char* a, const char* b)
{
    return ::lstrcmpA(a ? a : "", b ? b : "");
}

int CompareNoCase(const char* a, const char* b)
{
    return ::lstrcmpiA(a ? a : "", b ? b : "");
}

// The value's bytes and type; FALSE when the key or a non-empty value is missing.
BOOL ReadOrderValue(HKEY hKey, std::vector<BYTE>& value, DWORD& dwType)
{
    DWORD cb = 0;
    if (::RegQueryValueExA(hKey, "Order", nullptr, &dwType, nullptr, &cb) != ERROR_SUCCESS || cb == 0)
        return FALSE;
    value.assign(cb, 0);
    if (::RegQueryValueExA(hKey, "Order", nullptr, &dwType, value.data(), &cb) != ERROR_SUCCESS)
        return FALSE;
    value.resize(cb);
    return cb > 0;
}

} // namespace

MenuOrderCompareFn MenuOrderSystemCompare()
{
    return CompareCase;
}

MenuOrderCompareFn MenuOrderSystemCompareNoCase()
{
    return CompareNoCase;
}

BOOL CMenuOrder::Load(LPCTSTR lpszRelativeFolder)
{
    Clear();
    m_strKey = KeyOf(lpszRelativeFolder);
    HKEY hKey = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, m_strKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return FALSE;
    std::vector<BYTE> value;
    DWORD dwType = 0;
    BOOL bRead = ReadOrderValue(hKey, value, dwType);
    ::RegCloseKey(hKey);
    if (!bRead || dwType != REG_BINARY)
        return FALSE;
    return LoadBytes(value.data(), value.size());
}

BOOL CMenuOrder::Save(LPCTSTR lpszRelativeFolder)
{
    if (m_nCount <= 0)
        return FALSE;
    m_strKey = KeyOf(lpszRelativeFolder);
    HKEY hKey = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, m_strKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                          &hKey, nullptr) != ERROR_SUCCESS)
        return FALSE;
    std::vector<BYTE> value;
    BOOL bOk = SaveBytes(value, CompareNoCase) &&
               ::RegSetValueExA(hKey, "Order", 0, REG_BINARY, value.data(), (DWORD)value.size()) == ERROR_SUCCESS;
    ::RegCloseKey(hKey);
    return bOk;
}

void MoveOrderKey(LPCTSTR lpszOldRelative, LPCTSTR lpszNewRelative)
{
    CString strOld = lpszOldRelative ? lpszOldRelative : "";
    CString strNew = lpszNewRelative ? lpszNewRelative : "";
    HKEY hOld = nullptr;
    CString strOldKey = CMenuOrder::KeyOf(strOld);
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, strOldKey, 0, KEY_READ, &hOld) != ERROR_SUCCESS)
        return;
    std::vector<BYTE> value;
    DWORD dwType = 0;
    if (ReadOrderValue(hOld, value, dwType)) {
        HKEY hNew = nullptr;
        if (::RegCreateKeyExA(HKEY_CURRENT_USER, CMenuOrder::KeyOf(strNew), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &hNew, nullptr) == ERROR_SUCCESS) {
            ::RegSetValueExA(hNew, "Order", 0, REG_BINARY, value.data(), (DWORD)value.size());
            ::RegCloseKey(hNew);
        }
    }
    // The names first: the recursion deletes keys while this one is listed.
    std::vector<CString> subKeys;
    for (DWORD i = 0;; i++) {
        char szName[MAX_PATH + 1] = "";
        DWORD cch = sizeof(szName);
        if (::RegEnumKeyExA(hOld, i, szName, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        subKeys.push_back(szName);
    }
    for (const CString& strName : subKeys) {
        CString strOldChild = strOld.IsEmpty() ? strName : strOld + "\\" + strName;
        CString strNewChild = strNew.IsEmpty() ? strName : strNew + "\\" + strName;
        MoveOrderKey(strOldChild, strNewChild);
    }
    ::RegCloseKey(hOld);
    ::RegDeleteKeyA(HKEY_CURRENT_USER, strOldKey);
}
