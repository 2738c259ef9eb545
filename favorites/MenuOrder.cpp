// The favorites order's registry side: each folder's "Order" value under
// HKEY_CURRENT_USER, read and written through the codec of
// favorites/core/MenuOrder, and the moving of a moved folder's values.
#include "favorites/MenuOrderRegistry.h"

#include <windows.h>

#include <string>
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

// The sort keys of the names for lstrcmpiA's order: it is CompareStringA
// with NORM_IGNORECASE in the thread's locale, and comparing the bytes of
// sort keys made with the same flags gives what CompareString gives, with
// one conversion per name instead of two per comparison. FALSE when a key
// cannot be had.
BOOL MakeNoCaseSortKeys(const MenuOrderEntry* pEntries, int nCount, std::vector<std::string>& keys)
{
    LCID lcid = ::GetThreadLocale();
    keys.resize((size_t)nCount);
    std::vector<WCHAR> wide(MAX_PATH + 1);
    for (int i = 0; i < nCount; i++) {
        const char* psz = pEntries[i].pszLongName ? pEntries[i].pszLongName : "";
        int cchWide = ::MultiByteToWideChar(CP_THREAD_ACP, 0, psz, -1, nullptr, 0);
        if (cchWide <= 0)
            return FALSE;
        if ((size_t)cchWide > wide.size())
            wide.resize((size_t)cchWide);
        ::MultiByteToWideChar(CP_THREAD_ACP, 0, psz, -1, wide.data(), cchWide);
        std::string& key = keys[(size_t)i];
        key.resize(4 * (size_t)cchWide + 16);
        int cb = ::LCMapStringW(lcid, LCMAP_SORTKEY | NORM_IGNORECASE, wide.data(), -1, (LPWSTR)&key[0],
                                (int)key.size());
        if (cb <= 0) {
            cb = ::LCMapStringW(lcid, LCMAP_SORTKEY | NORM_IGNORECASE, wide.data(), -1, nullptr, 0);
            if (cb <= 0)
                return FALSE;
            key.resize((size_t)cb);
            cb = ::LCMapStringW(lcid, LCMAP_SORTKEY | NORM_IGNORECASE, wide.data(), -1, (LPWSTR)&key[0], cb);
            if (cb <= 0)
                return FALSE;
        }
        key.resize((size_t)cb);
    }
    return TRUE;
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
    std::vector<std::string> keys;
    BOOL bBytes = MakeNoCaseSortKeys(m_pEntries, m_nCount, keys)
                      ? SaveBytes(value, [&](int a, int b) { return keys[(size_t)a] < keys[(size_t)b]; })
                      : SaveBytes(value, CompareNoCase);
    BOOL bOk = bBytes &&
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
