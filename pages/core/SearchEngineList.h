// The search engines: name, address template, check mark and the icon that
// gives an engine a button on the search bar, in display order.
#pragma once

#include "base/Collections.h"
#include "base/CString.h"

// Each range of engine commands has room for 512 engines; engines past those
// have no menu item or button but stay in the file and in a search of all
// checked engines.
inline constexpr int kSearchEngineCommandCount = 512;

struct SearchEngineEntry {
    int bChecked = 0;
    CString strName;   // "--" makes a menu separator
    CString strUrl;    // "%s" / "%u" stand for the keyword; '|' joins several templates
    CString strIcon;   // empty: no button
};

class CSearchEngineList {
public:
    CSearchEngineList() = default;
    ~CSearchEngineList() { RemoveAll(); }
    CSearchEngineList(const CSearchEngineList&) = delete;
    CSearchEngineList& operator=(const CSearchEngineList&) = delete;

    // Appends the engines of the user's SearchEngine.ini.
    void Load();
    // Appends the engines of a SearchEngine.ini.
    void LoadFile(LPCTSTR lpszFile);
    void RemoveAll();
    // Takes the entry; the icon count follows its icon.
    void Add(SearchEngineEntry* pEntry);

    INT_PTR GetCount() const { return m_entries.GetSize(); }
    SearchEngineEntry* GetAt(INT_PTR i) const { return m_entries.GetAt(i); }

    // The first engine whose name is name exactly, with its template; -1 when none.
    int FindByName(LPCTSTR name, CString& url) const;
    // The index of the n-th engine (from 0) that has an icon; -1 when fewer have one.
    int FindIconEngine(int n) const;

    // Engines with an icon among those that have commands: the search bar's
    // engine buttons.
    int GetIconButtonCount() const;

    // Engines whose icon is not empty.
    int m_nIconCount = 0;

private:
    CArray<SearchEngineEntry*, SearchEngineEntry*> m_entries;
};
