// The system's URL history: the store of visited pages that the system's
// browser control adds to, and that the History page of the side bar reads.
#pragma once

#include "base/CString.h"

#include <windows.h>

#include <vector>

struct UrlHistoryEntry {
    CString strUrl;
    CString strTitle;
    FILETIME ftLastVisited = {};
    FILETIME ftLastUpdated = {};
};

// Adds one visit of a page; the store's answer (E_NOTIMPL where the system
// keeps no URL history).
HRESULT AddUrlToHistory(LPCTSTR lpszUrl, LPCTSTR lpszTitle);
// Every entry, in the store's order; on a failure the entries read so far.
HRESULT ReadUrlHistory(std::vector<UrlHistoryEntry>& entries);
