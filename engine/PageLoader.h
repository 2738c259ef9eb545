// One load of a page or of a sub-resource (image, frame, style sheet).
//
// http:, https: and every other protocol go through URL monikers, so that the
// namespace handlers registered in the process (the content filter among
// them) see each request and WinINet keeps the system's proxy and cache
// settings. file: (and plain paths), about: and res: are answered here
// without the network.
//
// A loader lives on one thread, which has initialised COM (an apartment) and
// runs a message loop. Every callback reaches the sink from that loop, never
// from inside Start or Cancel, in this order: any number of redirects,
// progress and status texts, then exactly one OnLoadDone. After Cancel, or
// once the loader is destroyed, nothing more comes. A sink may cancel,
// restart or delete the loader from inside any of its callbacks.
// The end of a load comes as soon as the system reports it, ahead of the
// news of other loads still waiting in the thread's queue.
//
// URLs are kept as bytes in the system code page, as the program holds them.
#pragma once

#include "win/WinTypes.h"

#include <string>

class CPageLoader;

struct CPageLoadRequest {
    std::string url;
    // Refresh2 "completely": fetch again from the server, past the cache.
    bool bResynchronize = false;
    // Non-empty: a POST with these bytes as its body; empty: a GET.
    std::string postData;
    // Extra request headers, "Name: value\r\n" lines, as Navigate2 takes them.
    std::string headers;
    // Non-zero: exactly these bind flags (the page of a script's modal
    // dialog is asked for with the system control's dialog set, 0x100083).
    DWORD dwBindFlags = 0;
};

struct CPageLoadResult {
    // S_OK, or why the load failed (E_ABORT never: a cancelled load reports nothing).
    HRESULT hr = S_OK;
    // Where the document came from, after redirects.
    std::string url;
    // The HTTP status (200, 404, ...) when the answer came over HTTP, else 0.
    // An HTTP error status is no failure: hr is S_OK and body holds its page.
    int nHttpStatus = 0;
    // The MIME type without its parameters, lower-case ("text/html").
    std::string contentType;
    // The charset parameter of the Content-Type header, lower-case, else empty.
    std::string charset;
    std::string body;
    // When FAILED(hr): a line for the error page, in the system code page.
    CString strErrorText;
};

class IPageLoadSink {
public:
    // The request was redirected to strUrl.
    virtual void OnLoadRedirect(CPageLoader* pLoader, const std::string& strUrl);
    // nMax is 0 while the size is not known.
    virtual void OnLoadProgress(CPageLoader* pLoader, ULONG nProgress, ULONG nMax);
    virtual void OnLoadStatusText(CPageLoader* pLoader, const CString& strText);
    // The end of the load, successful or not.
    virtual void OnLoadDone(CPageLoader* pLoader, const CPageLoadResult& result) = 0;

protected:
    ~IPageLoadSink() = default;
};

class CPageLoader {
public:
    explicit CPageLoader(IPageLoadSink* pSink);
    ~CPageLoader();  // cancels a load in progress
    CPageLoader(const CPageLoader&) = delete;
    CPageLoader& operator=(const CPageLoader&) = delete;

    // Begins a load, cancelling the one in progress. It always ends in one
    // OnLoadDone (unless cancelled), a request that cannot start included.
    void Start(const CPageLoadRequest& request);
    // Stops the load; no callback follows. Harmless when nothing is loading.
    void Cancel();
    bool IsLoading() const;

    // Free for the owner, to tell its loaders apart in the callbacks.
    void SetCookie(UINT_PTR nCookie) { m_nCookie = nCookie; }
    UINT_PTR GetCookie() const { return m_nCookie; }

    // The text for an error page for hr (a urlmon, WinINet or system error).
    static CString GetErrorText(HRESULT hr);

    // The largest body a load takes (256 MB); a larger one fails with
    // kBodyTooLarge. Tests lower it.
    static size_t MaxBodySize();
    static void SetMaxBodySize(size_t cb);
    static const HRESULT kBodyTooLarge;  // HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)

    struct Impl;

private:
    Impl* m_pImpl;
    UINT_PTR m_nCookie = 0;
};
