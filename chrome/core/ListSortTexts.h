// The texts a sortable list compares, read from the list once before it
// sorts: one text per item-data value, the first row's when rows share a
// value. The sort's comparisons then ask this table, never the list, whose
// rows are being moved while the sort runs.
#pragma once

#include "base/CString.h"

#include <unordered_map>
#include <vector>

class CListSortTexts {
public:
    // bAscending 0 reverses every comparison.
    explicit CListSortTexts(int bAscending, int nRows = 0);

    // The rows in list order; a value already added keeps its first text.
    void Add(DWORD_PTR dwData, const CString& text);

    // The two values' texts compared ignoring case (CString::CompareNoCase),
    // negated when descending. A value never added compares as "".
    int Compare(DWORD_PTR dwData1, DWORD_PTR dwData2) const;

private:
    const CString& TextOf(DWORD_PTR dwData) const;

    int m_bAscending;
    std::unordered_map<DWORD_PTR, size_t> m_index;
    std::vector<CString> m_texts;
    CString m_strNone;
};
