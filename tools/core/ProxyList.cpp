/*
 * Keeps proxy addresses grouped in categories and moves them between memory and an ini file. The
 * list owns its categories and each category owns its items, all through raw pointers, so removing
 * an entry deletes it and copying a list duplicates everything below it. Loading reads numbered
 * sections and keys in numeric order and then makes sure the needed kinds of category exist.
 * Saving first turns the list into section texts and then replaces the file's contents with them.
 * Because the texts no longer refer to the list, they can be written later, and a numbered writer
 * drops those that a newer copy has overtaken.
 */
#include "tools/core/ProxyList.h"

#include "base/IniProfile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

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
    // A bad index gives null instead of an error, so callers can pass -1 for "none".
    return nIndex >= 0 && nIndex < GetSize() ? m_items[nIndex] : nullptr;
}

int CProxyCategory::FindItem(const CString& strAddress) const
{
    // The comparison is exact, including case and blanks; of several equal addresses the first
    // wins.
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
    // An index outside the list is moved to the nearest end: with 3 items, 10 appends and -1
    // inserts at the front.
    nIndex = std::max(0, std::min(nIndex, GetSize()));
    // Until the vector holds the pointer nobody else owns the item, so a failed insertion has to
    // delete it here.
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
    // Deletes the item itself, so pointers obtained earlier from GetAt or FindItem's index become
    // invalid.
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
    // The new list is still empty, so the clearing inside Copy has nothing to delete.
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

// Takes ownership of the category from the moment of the call: if the list cannot grow, the
// category is deleted before the exception goes on. A caller must therefore never delete what it
// passed in.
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
    // Only the pointers change places; the categories stay where they are in memory, so pointers
    // to them remain valid.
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
    // Without this test, copying a list onto itself would delete the source before it was read.
    if (&source == this)
        return;
    RemoveAll();
    for (const CProxyCategory* pSource : source.m_categories) {
        // Null entries are left out, so later categories can have a lower index in the copy than
        // in the source.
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
            // AddItem takes no menu id, so it is carried over separately; without it
            // FindItemByMenuId would not find the item in the copy.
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

// Searches the categories in order and returns the first item with the id. Both output pointers
// may be null, and they are written only when an item is found, so callers must not read them
// after a null result.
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

// The first section has no number: 0 gives "Proxy", 1 gives "Proxy1". Load and ProxyFileText both
// use this, which keeps reading and writing in step.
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
    // The result tells a missing key from one that is present but empty; Load needs that
    // difference for the by-pass list.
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

// The names the profile lists for a section (NULL: the section names), each
// as written in the file.
std::vector<std::string> ListNames(LPCTSTR lpszSection, LPCTSTR lpszFile)
{
    std::vector<char> buffer(4096);
    for (;;) {
        DWORD n = IniGetPrivateProfileString(lpszSection, nullptr, "", buffer.data(), (DWORD)buffer.size(), lpszFile);
        // A list that did not fit is reported as the buffer size minus 2, so 4094 in a buffer of
        // 4096 means try again with twice the room. Past 64 MB the loop stops growing and takes
        // what it has.
        if (n + 2 < buffer.size() || buffer.size() > (64u << 20)) {
            std::vector<std::string> names;
            // A line "=value" lists as an empty name: the names after it count.
            for (size_t i = 0; i < n;) {
                // The names lie one after another, each ended by a zero byte, so the step is the
                // name's length plus one.
                std::string name(buffer.data() + i);
                i += name.size() + 1;
                if (!name.empty())
                    names.push_back(name);
            }
            return names;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The number of a name stem + decimal number ("Proxy3", "proxy12"), compared
// without case; nEmpty for the stem alone; -1 for any other name. Only the
// spelling the writer uses counts: no sign, blank or leading zero.
long long NumberAfter(const std::string& name, const char* stem, long long nEmpty)
{
    size_t n = strlen(stem);
    if (name.size() < n)
        return -1;
    for (size_t i = 0; i < n; i++) {
        if (tolower((unsigned char)name[i]) != tolower((unsigned char)stem[i]))
            return -1;
    }
    if (name.size() == n)
        return nEmpty;
    // At most nine digits are accepted, so the value stays within 999999999 and the casts to int
    // in Load cannot overflow. "Proxy0" is refused as well, since section 0 is spelled without a
    // number.
    if (name[n] == '0' || name.size() - n > 9)
        return -1;
    long long value = 0;
    for (size_t i = n; i < name.size(); i++) {
        if (name[i] < '0' || name[i] > '9')
            return -1;
        value = value * 10 + (name[i] - '0');
    }
    return value;
}

// Turns names into ascending numbers without repeats. Sorting by value puts 2 before 10, which an
// order by text would not, and names differing only in case, such as "Proxy1" and "proxy1", count
// once. Gaps in the numbering do no harm, because only numbers that are present are visited.
std::vector<long long> SortedNumbers(const std::vector<std::string>& names, const char* stem, long long nEmpty)
{
    std::vector<long long> numbers;
    for (const std::string& name : names) {
        long long n = NumberAfter(name, stem, nEmpty);
        if (n >= 0)
            numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

std::string IntText(long long n)
{
    return std::to_string(n);
}

void AppendKey(std::string& text, const std::string& key, const CString& value)
{
    text += key;
    text += '=';
    text += (LPCTSTR)value;
    // The zero byte ends this entry inside the section text; std::string keeps it as an ordinary
    // character.
    text += '\0';
}

} // namespace

// Adds the file's categories behind those already in the list, which is not emptied first.
// Sections are taken in numeric order, so the list order follows the numbers and not the position
// in the file. A file with no matching section leads straight to the default categories at the
// end.
void CProxyList::Load(LPCTSTR lpszFileName, const CString& strDefaultByPass, const ProxyKindNames& names)
{
    CString strFile = IniPath(lpszFileName);
    LPCTSTR lpszFile = strFile;
    for (long long nSection : SortedNumbers(ListNames(nullptr, lpszFile), "Proxy", 0)) {
        CString strSection = SectionOf((int)nSection);
        CProxyCategory* pCategory = Add(new CProxyCategory);
        for (long long k : SortedNumbers(ListNames(strSection, lpszFile), "proxy", -1)) {
            if (k < 1)
                continue;
            CString strAddress = ReadText(strSection, KeyOf("proxy", (int)k), lpszFile);
            // A numbered entry without an address is dropped together with its speed and alias.
            if (strAddress.IsEmpty())
                continue;
            int nSpeed = ReadInt(strSection, KeyOf("speed", (int)k), 3, lpszFile);
            pCategory->AddItem(strAddress, ReadText(strSection, KeyOf("alias", (int)k), lpszFile), nSpeed);
        }
        // Only a missing key brings in the default. A by-pass list saved as empty stays empty.
        if (!ReadValue(strSection, "ProxyByPass", pCategory->m_strByPass, lpszFile))
            pCategory->m_strByPass = strDefaultByPass;
        pCategory->m_nProxyType = ReadInt(strSection, "ProxyType", 0, lpszFile);
        pCategory->m_bTranslation = (BOOL)ReadInt(strSection, "Translation", 0, lpszFile);
        pCategory->m_strName = ReadText(strSection, "CategoryName", lpszFile);
    }
    // From here on each kind of category that the file did not supply is added at the end, so that
    // a later search for it finds one.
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

BOOL CProxyList::Save(LPCTSTR lpszFile) const
{
    return WriteProxyFile(lpszFile, ProxyFileText(*this));
}

// Makes a complete text copy of the list without touching the file. Categories and items are
// renumbered without gaps as they are written, so numbers from an earlier file are not kept. Menu
// ids are not stored.
std::vector<ProxyFileSection> ProxyFileText(const CProxyList& list)
{
    std::vector<ProxyFileSection> sections;
    for (const CProxyCategory* pCategory : list.m_categories) {
        if (!pCategory)
            continue;
        ProxyFileSection section;
        // The count of finished sections is the number, so a skipped null category leaves no hole:
        // two categories become "Proxy" and "Proxy1".
        section.strName = SectionOf((int)sections.size());
        int k = 0;
        for (const ProxyItem* pItem : pCategory->m_items) {
            if (!pItem || pItem->m_strAddress.IsEmpty())
                continue;
            // Counted only for items that are written, which keeps proxy, speed and alias of one
            // item under the same number.
            k++;
            AppendKey(section.text, "proxy" + IntText(k), pItem->m_strAddress);
            AppendKey(section.text, "speed" + IntText(k), CString(IntText(pItem->m_nSpeed).c_str()));
            AppendKey(section.text, "alias" + IntText(k), pItem->m_strName);
        }
        AppendKey(section.text, "CategoryName", pCategory->m_strName);
        AppendKey(section.text, "ProxyByPass", pCategory->m_strByPass);
        AppendKey(section.text, "ProxyType", CString(IntText(pCategory->m_nProxyType).c_str()));
        AppendKey(section.text, "Translation", CString(IntText(pCategory->m_bTranslation).c_str()));
        // This second zero byte in a row ends the whole section; the profile call reads entries
        // until it meets it.
        section.text += '\0';
        sections.push_back(std::move(section));
    }
    return sections;
}

BOOL WriteProxyFile(LPCTSTR lpszFileName, const std::vector<ProxyFileSection>& sections)
{
    // Without a file the system would take win.ini.
    if (!lpszFileName || !*lpszFileName)
        return FALSE;
    CString strFile = IniPath(lpszFileName);
    LPCTSTR lpszFile = strFile;
    CIniWriteBatch batch;
    BOOL bWritten = TRUE;
    // What the file held goes with the same rewrite: a category the user
    // removed must not come back from its old section.
    for (const std::string& name : ListNames(nullptr, lpszFile)) {
        if (!IniWritePrivateProfileSection(name.c_str(), nullptr, lpszFile))
            bWritten = FALSE;
    }
    for (const ProxyFileSection& section : sections) {
        if (!IniWritePrivateProfileSection(section.strName, section.text.c_str(), lpszFile))
            bWritten = FALSE;
    }
    // The flush stands first so that it runs even after a failed section; the result is TRUE only
    // if everything succeeded.
    return IniFlush(lpszFile) && bWritten;
}

// Gives each copy of the list a higher number than the one before and makes it the latest. It has
// to be called in the order in which the copies are made, since Write takes the highest number for
// the newest text.
unsigned CProxyListWriter::NextCopy()
{
    return ++m_nLatest;
}

BOOL CProxyListWriter::Write(LPCTSTR lpszFile, unsigned nCopy, const std::vector<ProxyFileSection>& sections)
{
    // The lock covers both the test and the writing, so two writes cannot overlap and an older
    // text cannot land after a newer one.
    std::lock_guard<std::mutex> lock(m_mutex);
    // If copy 5 has been numbered before copy 4 is written, copy 4 is skipped. That counts as
    // success, because its text is out of date.
    if (nCopy != m_nLatest.load())
        return TRUE;
    return WriteProxyFile(lpszFile, sections);
}

bool ProxyAddressHasCredentials(const CString& strAddress)
{
    std::string text = (LPCTSTR)strAddress;
    // Each entry of a list "http=a:1;https=b:2" on its own.
    size_t nStart = 0;
    // The end position itself is allowed, which yields one empty entry after a final separator;
    // the next start then lies beyond the end and the loop stops.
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
        // An "@" matters only within the host part: "http=u:p@h:80" has one at 8 with the host
        // starting at 5 and gives true, while in "h/a@b" the host ends at 1, before the "@".
        if (nAt != std::string::npos && (nHostEnd == std::string::npos || nAt < nHostEnd))
            return true;
        nStart = nEnd + 1;
    }
    return false;
}
