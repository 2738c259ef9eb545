// The texts a sortable list compares, read from the list once before it
// sorts: one text per item-data value, the first row's when rows share a
// value. The sort's comparisons then ask this table, never the list, whose
// rows are being moved while the sort runs.
#pragma once

#include "base/CString.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CListSortTexts {
public:
    // bAscending 0 reverses every comparison; nRows sizes the table.
    explicit CListSortTexts(int bAscending, int nRows = 0);

    // The rows in list order; a value already added keeps its first text.
    void Add(DWORD_PTR dwData, LPCTSTR pszText);

    // The two values' texts compared as CString::CompareNoCase compares them
    // (each text is folded once, in Add, rather than at every comparison),
    // negated when descending. A value never added compares as "".
    int Compare(DWORD_PTR dwData1, DWORD_PTR dwData2) const;

private:
    // A folded text: where it starts in m_chars, and its first eight bytes
    // as one number, so that most comparisons read no text at all.
    struct Entry {
        uint64_t prefix = 0;
        size_t offset = kAbsent;
    };
    static constexpr size_t kAbsent = (size_t)-1;

    const Entry& Find(DWORD_PTR dwData) const;

    int m_bAscending;
    unsigned char m_lower[256];
    bool m_lead[256];
    // Values below m_nDirectLimit (row indexes, as the owners number them)
    // are found by position; others by hash.
    DWORD_PTR m_nDirectLimit;
    std::vector<Entry> m_direct;
    std::unordered_map<DWORD_PTR, Entry> m_index;
    // Every folded text with its NUL, one after the other; offset 0 holds
    // the empty text that values never added compare as.
    std::string m_chars;
    Entry m_empty;
};
