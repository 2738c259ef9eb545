#include "tools/core/ProxyList.h"

#include "base/IniProfile.h"

#include <algorithm>
#include <cstdlib>

bool ProxyItem::IsSeparator() const
{
    return m_strName.Left(2) == "--";
}

// ---- a category

CProxyCategory::~CProxyCategory()
{
    RemoveAll();
}

ProxyItem* CProxyCategory::GetAt(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetSize() ? m_items[nIndex] : nullptr;
}

int CProxyCategory::FindItem(const CString& strAddress) const
{
    for (int i = 0; i < GetSize(); i++) {
        if (m_items[i] && m_items[i]->m_strAddress == strAddress)
            return i;
    }
    return -1;
}

int CProxyCategory::FindItemByMenuId(int nMenuId) const
{
    for (int i = 0; i < GetSize(); i++) {
        if (m_items[i] && m_items[i]->m_nMenuId == nMenuId)
            return i;
    }
    return -1;
}

ProxyItem* CProxyCategory::AddItem(const CString& strAddress, const CString& strName, int nSpeed)
{
    return InsertItem(GetSize(), strAddress, strName, nSpeed);
}

ProxyItem* CProxyCategory::InsertItem(int nIndex, const CString& strAddress, const CString& strName, int nSpeed)
{
    auto* pItem = new ProxyItem;
    pItem->m_strAddress = strAddress;
    pItem->m_strName = strName;
    pItem->m_nSpeed = nSpeed;
    nIndex = std::max(0, std::min(nIndex, GetSize()));
    try {
        m_items.insert(m_items.begin() + nIndex, pItem);
    } catch (...) {
        delete pItem;
        throw;
    }
    return pItem;
}

void CProxyCategory::RemoveAt(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetSize())
        return;
    delete m_items[nIndex];
    m_items.erase(m_items.begin() + nIndex);
}

void CProxyCategory::RemoveAll()
{
    for (ProxyItem* pItem : m_items)
        delete pItem;
    m_items.clear();
}

// ---- the list

CProxyList::CProxyList(const CProxyList& source)
{
    Copy(source);
}

CProxyList::~CProxyList()
{
    RemoveAll();
}

CProxyCategory* CProxyList::GetAt(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetSize() ? m_categories[nIndex] : nullptr;
}

CProxyCategory* CProxyList::Add(CProxyCategory* pCategory)
{
    try {
        m_categories.push_back(pCategory);
    } catch (...) {
        delete pCategory;
        throw;
    }
    return pCategory;
}

void CProxyList::RemoveAt(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetSize())
        return;
    delete m_categories[nIndex];
    m_categories.erase(m_categories.begin() + nIndex);
}

void CProxyList::Swap(int nFirst, int nSecond)
{
    if (nFirst < 0 || nSecond < 0 || nFirst >= GetSize() || nSecond >= GetSize())
        return;
    std::swap(m_categories[nFirst], m_categories[nSecond]);
}

void CProxyList::RemoveAll()
{
    for (CProxyCategory* pCategory : m_categories)
        delete pCategory;
    m_categories.clear();
}

void CProxyList::Copy(const CProxyList& source)
{
    if (&source == this)
        return;
    RemoveAll();
    for (const CProxyCategory* pSource : source.m_categories) {
        if (!pSource)
            continue;
        CProxyCategory* pCategory = Add(new CProxyCategory);
        pCategory->m_nProxyType = pSource->m_nProxyType;
        pCategory->m_bTranslation = pSource->m_bTranslation;
        pCategory->m_strName = pSource->m_strName;
        pCategory->m_strByPass = pSource->m_strByPass;
        for (const ProxyItem* pItem : pSource->m_items) {
            if (!pItem)
                continue;
            ProxyItem* pCopy = pCategory->AddItem(pItem->m_strAddress, pItem->m_strName, pItem->m_nSpeed);
            pCopy->m_nMenuId = pItem->m_nMenuId;
        }
    }
}

CProxyCategory* CProxyList::FindCategory(BOOL bTranslation) const
{
    for (CProxyCategory* pCategory : m_categories) {
        if (!pCategory)
            continue;
        if (bTranslation ? pCategory->IsTranslationCategory() : pCategory->IsWebCategory())
            return pCategory;
    }
    return nullptr;
}

CProxyCategory* CProxyList::FindServerCategory() const
{
    for (CProxyCategory* pCategory : m_categories) {
        if (pCategory && pCategory->IsServerCategory())
            return pCategory;
    }
    return nullptr;
}

ProxyItem* CProxyList::FindItemByMenuId(int nMenuId, CProxyCategory** ppCategory, int* pnCategory) const
{
    for (int i = 0; i < GetSize(); i++) {
        CProxyCategory* pCategory = m_categories[i];
        if (!pCategory)
            continue;
        int nItem = pCategory->FindItemByMenuId(nMenuId);
        if (nItem < 0)
            continue;
        if (ppCategory)
            *ppCategory = pCategory;
        if (pnCategory)
            *pnCategory = i;
        return pCategory->GetAt(nItem);
    }
    return nullptr;
}

// ---- Proxy.ini

namespace {

// The program spells paths with '\\'; the native build's files take '/'.
CString IniPath(LPCTSTR lpszFile)
{
    CString strPath = lpszFile;
#ifndef _WIN32
    strPath.Replace('\\', '/');
#endif
    return strPath;
}

CString SectionOf(int nSection)
{
    CString strSection = "Proxy";
    if (nSection > 0)
        strSection.Format("Proxy%d", nSection);
    return strSection;
}

CString KeyOf(const char* stem, int i)
{
    CString key;
    key.Format("%s%d", stem, i);
    return key;
}

// Values are read whole: a long template or by-pass list written back cut
// short would lose the user's text.
bool ReadValue(const CString& strSection, const CString& key, CString& value, LPCTSTR lpszFile)
{
    std::string text;
    bool bFound = IniReadString(strSection, key, text, lpszFile);
    value = text.c_str();
    return bFound;
}

CString ReadText(const CString& strSection, const CString& key, LPCTSTR lpszFile)
{
    CString value;
    ReadValue(strSection, key, value, lpszFile);
    return value;
}

int ReadInt(const CString& strSection, const CString& key, int nDefault, LPCTSTR lpszFile)
{
    return (int)IniGetPrivateProfileInt(strSection, key, nDefault, lpszFile);
}

} // namespace

void CProxyList::Load(LPCTSTR lpszFileName, const CString& strDefaultByPass, const ProxyKindNames& names)
{
    CString strFile = IniPath(lpszFileName);
    LPCTSTR lpszFile = strFile;
    for (int nSection = 0; !ReadText(SectionOf(nSection), "CategoryName", lpszFile).IsEmpty(); nSection++) {
        CString strSection = SectionOf(nSection);
        CProxyCategory* pCategory = Add(new CProxyCategory);
        for (int k = 1;; k++) {
            CString strAddress = ReadText(strSection, KeyOf("proxy", k), lpszFile);
            if (strAddress.IsEmpty())
                break;
            int nSpeed = ReadInt(strSection, KeyOf("speed", k), 3, lpszFile);
            pCategory->AddItem(strAddress, ReadText(strSection, KeyOf("alias", k), lpszFile), nSpeed);
        }
        if (!ReadValue(strSection, "ProxyByPass", pCategory->m_strByPass, lpszFile))
            pCategory->m_strByPass = strDefaultByPass;
        pCategory->m_nProxyType = ReadInt(strSection, "ProxyType", 0, lpszFile);
        pCategory->m_bTranslation = (BOOL)ReadInt(strSection, "Translation", 0, lpszFile);
        pCategory->m_strName = ReadText(strSection, "CategoryName", lpszFile);
    }
    if (!FindCategory(FALSE)) {
        CProxyCategory* pCategory = Add(new CProxyCategory);
        pCategory->m_strName = names.strWebProxy;
        pCategory->m_nProxyType = 1;
    }
    if (!FindCategory(TRUE)) {
        CProxyCategory* pCategory = Add(new CProxyCategory);
        pCategory->m_strName = names.strTranslation;
        pCategory->m_nProxyType = 1;
        pCategory->m_bTranslation = TRUE;
    }
    if (!FindServerCategory()) {
        CProxyCategory* pCategory = Add(new CProxyCategory);
        pCategory->m_strName = names.strProxyServer;
        pCategory->m_strByPass = "<local>";
    }
}

bool ProxyAddressHasCredentials(const CString& strAddress)
{
    std::string text = (LPCTSTR)strAddress;
    // Each entry of a list "http=a:1;https=b:2" on its own.
    size_t nStart = 0;
    while (nStart <= text.size()) {
        size_t nEnd = text.find_first_of("; ", nStart);
        if (nEnd == std::string::npos)
            nEnd = text.size();
        std::string entry = text.substr(nStart, nEnd - nStart);
        size_t nEquals = entry.find('=');
        size_t nScheme = entry.find("://");
        size_t nHost = 0;
        if (nScheme != std::string::npos)
            nHost = nScheme + 3;
        else if (nEquals != std::string::npos && nEquals < entry.find_first_of("/@"))
            nHost = nEquals + 1;
        size_t nHostEnd = entry.find_first_of("/?#", nHost);
        size_t nAt = entry.find('@', nHost);
        if (nAt != std::string::npos && (nHostEnd == std::string::npos || nAt < nHostEnd))
            return true;
        nStart = nEnd + 1;
    }
    return false;
}
