/*
 * Wraps the system's COM store of visited pages, to add one visit or to list the entries. Both
 * functions open a store of their own, use it and release it before they return, so nothing is
 * kept between calls. The calling thread must have COM initialized, or the store cannot be
 * created.
 */
#include "engine/UrlHistory.h"

#include <objbase.h>
#include <shlguid.h>
#include <urlhist.h>

namespace {

IUrlHistoryStg2* OpenStore()
{
    IUrlHistoryStg2* pStore = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_CUrlHistory, nullptr, CLSCTX_INPROC_SERVER, IID_IUrlHistoryStg2,
                                  (void**)&pStore)))
        return nullptr;
    return pStore;
}

} // namespace

HRESULT AddUrlToHistory(LPCTSTR lpszUrl, LPCTSTR lpszTitle)
{
    IUrlHistoryStg2* pStore = OpenStore();
    // Whatever kept the store from being created, the caller sees this one code.
    if (!pStore)
        return REGDB_E_CLASSNOTREG;
    BSTR bstrUrl = CString(lpszUrl).AllocSysString();
    BSTR bstrTitle = CString(lpszTitle).AllocSysString();
    HRESULT hr = bstrUrl && bstrTitle ? pStore->AddUrl(bstrUrl, bstrTitle, ADDURL_ADDTOHISTORYANDCACHE) : E_OUTOFMEMORY;
    ::SysFreeString(bstrUrl);
    ::SysFreeString(bstrTitle);
    pStore->Release();
    return hr;
}

HRESULT ReadUrlHistory(std::vector<UrlHistoryEntry>& entries)
{
    IUrlHistoryStg2* pStore = OpenStore();
    if (!pStore)
        return REGDB_E_CLASSNOTREG;
    IEnumSTATURL* pEnum = nullptr;
    HRESULT hr = pStore->EnumUrls(&pEnum);
    if (SUCCEEDED(hr) && pEnum) {
        while (true) {
            STATURL stat = {};
            stat.cbSize = sizeof(stat);
            ULONG nFetched = 0;
            // S_FALSE at the end of the list leaves the loop as a success and becomes S_OK below;
            // a failure code is kept for the caller.
            hr = pEnum->Next(1, &stat, &nFetched);
            if (hr != S_OK || nFetched != 1)
                break;
            UrlHistoryEntry entry;
            entry.strUrl = stat.pwcsUrl ? CString(stat.pwcsUrl) : CString();
            entry.strTitle = stat.pwcsTitle ? CString(stat.pwcsTitle) : CString();
            entry.ftLastVisited = stat.ftLastVisited;
            entry.ftLastUpdated = stat.ftLastUpdated;
            ::CoTaskMemFree(stat.pwcsUrl);
            ::CoTaskMemFree(stat.pwcsTitle);
            entries.push_back(entry);
        }
        if (SUCCEEDED(hr))
            hr = S_OK;
        pEnum->Release();
    } else if (SUCCEEDED(hr)) {
        // Success without an enumerator must not pass for an empty history.
        hr = E_FAIL;
    }
    pStore->Release();
    return hr;
}
