// The proxy lists: named categories of proxy servers, web proxies and
// translation proxies, and the file "Proxy.ini" that keeps them. Nothing
// here needs a window; the main frame, its menus and the proxy dialogs
// build on it.
#pragma once

#include "base/CString.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

// Command ids of the proxy menus.
#define ID_PROXY_SERVER_FIRST 25600
#define ID_PROXY_SERVER_LAST 26111
#define ID_TRANSPROXY_FIRST 4352
#define ID_TRANSPROXY_LAST 4607
#define ID_WEBPROXY_FIRST 4608
#define ID_WEBPROXY_LAST 4863

// One proxy.
class ProxyItem {
public:
    virtual ~ProxyItem() = default;

    // The running number in the proxy-server menu (command 25600 + it),
    // given each time that menu is built; -1 until then.
    int m_nMenuId = -1;
    CString m_strName;
    // A proxy server's host and port (a kind other than the default one
    // comes first: "socks=host:port"); a web or translation proxy's template.
    CString m_strAddress;
    // 0-5; a value outside stays as read.
    int m_nSpeed = 3;

    // A name beginning "--" makes the item a separator.
    bool IsSeparator() const;
};

// One category: one section of the file. Owns its items.
class CProxyCategory {
public:
    CProxyCategory() = default;
    CProxyCategory(const CProxyCategory&) = delete;
    CProxyCategory& operator=(const CProxyCategory&) = delete;
    virtual ~CProxyCategory();

    std::vector<ProxyItem*> m_items;
    CString m_strByPass;
    CString m_strName;
    int m_nProxyType = 0;      // 0 proxy servers, 1 web or translation proxies
    BOOL m_bTranslation = FALSE;

    int GetSize() const { return (int)m_items.size(); }
    // NULL outside the list.
    ProxyItem* GetAt(int nIndex) const;
    bool IsServerCategory() const { return m_nProxyType == 0 && !m_bTranslation; }
    bool IsWebCategory() const { return m_nProxyType != 0 && !m_bTranslation; }
    bool IsTranslationCategory() const { return m_bTranslation != FALSE; }

    // The first item whose address is exactly this one (case counts), -1 when none.
    int FindItem(const CString& strAddress) const;
    int FindItemByMenuId(int nMenuId) const;
    // Appends a new item with menu id -1.
    ProxyItem* AddItem(const CString& strAddress, const CString& strName, int nSpeed);
    // Inserts at nIndex (clamped to the list); returns the item.
    ProxyItem* InsertItem(int nIndex, const CString& strAddress, const CString& strName, int nSpeed);
    // Deletes the item at nIndex; nothing outside the list.
    void RemoveAt(int nIndex);
    void RemoveAll();
};

// The names the list gives the three kinds it guarantees.
struct ProxyKindNames {
    CString strWebProxy = "Web Proxy";
    CString strTranslation = "Translation Proxy";
    CString strProxyServer = "Proxy Server";
};

// All categories, in the file's order. Owns them.
class CProxyList {
public:
    CProxyList() = default;
    // A deep copy (the proxy dialog edits one).
    CProxyList(const CProxyList& source);
    CProxyList& operator=(const CProxyList&) = delete;
    virtual ~CProxyList();

    std::vector<CProxyCategory*> m_categories;

    int GetSize() const { return (int)m_categories.size(); }
    // NULL outside the list.
    CProxyCategory* GetAt(int nIndex) const;
    CProxyCategory* Add(CProxyCategory* pCategory);
    // Deletes the category at nIndex; nothing outside the list.
    void RemoveAt(int nIndex);
    // Swaps two categories; nothing when either is outside the list.
    void Swap(int nFirst, int nSecond);
    void RemoveAll();
    // RemoveAll, then a deep copy of every category of the source.
    void Copy(const CProxyList& source);

    // TRUE: the first translation category; FALSE: the first web-proxy category.
    CProxyCategory* FindCategory(BOOL bTranslation) const;
    CProxyCategory* FindServerCategory() const;
    // The first item in list order with this menu id, with its category and
    // that category's index; NULL when none.
    ProxyItem* FindItemByMenuId(int nMenuId, CProxyCategory** ppCategory = nullptr, int* pnCategory = nullptr) const;

    // Reads the file into the (empty) list, then appends each of the three
    // kinds the list lacks. strDefaultByPass is what a section without
    // "ProxyByPass" gets. Every section "Proxy", "Proxy1", ... the file
    // holds is read, in number order, and every item "proxy" + K with an
    // address, so that a gap or an empty name loses nothing at the next save.
    void Load(LPCTSTR lpszFile, const CString& strDefaultByPass, const ProxyKindNames& names);
    // Replaces the whole file with the list (one rewrite); FALSE when the
    // file could not be written, which then keeps what it had.
    BOOL Save(LPCTSTR lpszFile) const;
};

// ---- Proxy.ini as it is written

// One section: its name and its "key=value" strings, each NUL-terminated,
// then an empty one, as the profile's section writer takes them.
struct ProxyFileSection {
    CString strName;
    std::string text;
};
// The whole file, taken from the list on the thread that owns it: section
// "Proxy" for the first written category, "Proxy1", "Proxy2", ... after it.
// Items without an address are left out (one would end the category's
// items when read), and the rest numbered from 1 without gaps.
std::vector<ProxyFileSection> ProxyFileText(const CProxyList& list);

// Writes copies of the file one after another: a copy taken before a newer
// one has been asked for is dropped, so an older list never lands after a
// newer one. Every section of the file is replaced in one rewrite; a failed
// write leaves the file as it was.
class CProxyListWriter {
public:
    unsigned NextCopy();
    // FALSE only when the file could not be written; TRUE also when the copy
    // was dropped for a newer one.
    BOOL Write(LPCTSTR lpszFile, unsigned nCopy, const std::vector<ProxyFileSection>& sections);

private:
    std::mutex m_mutex;
    std::atomic<unsigned> m_nLatest{0};
};

// Writes the sections in place of every section the file has, as one
// rewrite; FALSE when the file could not be written.
BOOL WriteProxyFile(LPCTSTR lpszFile, const std::vector<ProxyFileSection>& sections);

// True when the address carries a user name or password ("user:pass@host",
// also after a kind or a scheme): such an address is never kept, shown or
// written, so the secret stays out of Proxy.ini and the menus.
bool ProxyAddressHasCredentials(const CString& strAddress);
