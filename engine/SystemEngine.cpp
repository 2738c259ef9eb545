/*
 * Hosts the system's web browser control in a child window and puts it behind the page engine
 * interface. Calls go through CSystemBrowser to the IWebBrowser2 that Browser() gives; the
 * control's events come back through the host window's event sink to the engine, which turns their
 * COM arguments into text, numbers and IPageBrowser pointers. The engine owns the frame objects,
 * found by COM identity, while the host window owns itself. Either side may go first, even inside
 * an event, so each drops its pointer to the other. Create comes first; after Destroy it may be
 * called again.
 */
#include "engine/SystemEngine.h"

#include "win/EventSink.h"
#include "win/OccManager.h"
#include "win/OleVariant.h"

#include <exdispid.h>
#include <servprov.h>

#include <cstring>
#include <new>
#include <vector>

namespace {

// The control's id inside the host window.
const UINT kControlId = 100;
// Posted to a host window whose engine was destroyed during one of its events.
const UINT WM_KV_DESTROYHOST = WM_APP + 0x2b1;

// Follows a chain of variants that point at variants to the one holding the value. NULL at the
// start or along the chain gives NULL. Other by-reference types, such as a pointer to a BSTR, come
// back as they are.
const VARIANT* Dereferenced(const VARIANT* pvar)
{
    while (pvar && pvar->vt == (VT_BYREF | VT_VARIANT))
        pvar = pvar->pvarVal;
    return pvar;
}

// Converts into a variant of its own, so the event's argument stays untouched. The text "12" gives
// 12; NULL or a value that does not convert gives 0.
long VariantLong(const VARIANT* pvar)
{
    pvar = Dereferenced(pvar);
    if (!pvar)
        return 0;
    VARIANT number;
    ::VariantInit(&number);
    long n = 0;
    if (SUCCEEDED(::VariantChangeType(&number, const_cast<VARIANT*>(pvar), 0, VT_I4)))
        n = number.lVal;
    ::VariantClear(&number);
    return n;
}

// The bytes of a post-data argument (a one-dimensional array of bytes);
// none when it is anything else.
std::vector<BYTE> PostBytes(const VARIANT* pvar)
{
    std::vector<BYTE> bytes;
    pvar = Dereferenced(pvar);
    SAFEARRAY* psa = nullptr;
    // The array comes either directly or through one more pointer; both lead to an array that
    // stays the caller's.
    if (pvar && pvar->vt == (VT_ARRAY | VT_UI1))
        psa = pvar->parray;
    else if (pvar && pvar->vt == (VT_BYREF | VT_ARRAY | VT_UI1) && pvar->pparray)
        psa = *pvar->pparray;
    // These bounds describe an empty array. SafeArray bounds are inclusive, so an array without
    // elements has hi below lo and gives no bytes.
    LONG lo = 0, hi = -1;
    if (!psa || ::SafeArrayGetDim(psa) != 1 || ::SafeArrayGetElemsize(psa) != 1 ||
        FAILED(::SafeArrayGetLBound(psa, 1, &lo)) || FAILED(::SafeArrayGetUBound(psa, 1, &hi)) || hi < lo)
        return bytes;
    void* pData = nullptr;
    if (FAILED(::SafeArrayAccessData(psa, &pData)))
        return bytes;
    // An exception must not skip the unlock below. When the copy runs out of memory the result is
    // empty, just as if there were no post data.
    try {
        const BYTE* p = static_cast<const BYTE*>(pData);
        // Both bounds count: lo 0 and hi 4 copy 4 - 0 + 1 = 5 bytes. The data pointer already
        // stands at the element of index lo, whatever lo is.
        bytes.assign(p, p + (size_t)(hi - lo) + 1);
    } catch (...) {
        bytes.clear();
    }
    ::SafeArrayUnaccessData(psa);
    return bytes;
}

// An optional text argument: empty for NULL or "".
void SetOptionalText(VARIANT* pvar, LPCTSTR psz)
{
    ::VariantInit(pvar);
    // The variant owns the new string, so the caller has to pass it to VariantClear. Without text
    // it stays VT_EMPTY, which tells the control that the argument was left out.
    if (psz && *psz) {
        pvar->vt = VT_BSTR;
        pvar->bstrVal = AfxAllocSysString(psz);
    }
}

// Wide text the system allocated with CoTaskMemAlloc, freed here.
CString TakeTaskText(LPWSTR psz)
{
    CString text;
    if (psz) {
        BSTR bstr = ::SysAllocString(psz);
        text = AfxStringFromBstr(bstr);
        ::SysFreeString(bstr);
        ::CoTaskMemFree(psz);
    }
    return text;
}

// The back and forward list over the system's ITravelLogStg. It holds its own reference to the log
// and no pointer to the engine.
class CSystemTravelLog : public IPageTravelLog {
public:
    explicit CSystemTravelLog(CComRef<ITravelLogStg> ref) : m_p(std::move(ref)) {}

    long GetCount(DWORD flags) override
    {
        DWORD n = 0;
        return SUCCEEDED(m_p->GetCount((TLENUMF)flags, &n)) ? (long)n : 0;
    }
    BOOL GetEntry(DWORD flags, long index, CString* pTitle, CString* pUrl) override
    {
        CComRef<ITravelLogEntry> pEntry = Relative(flags, index);
        if (!pEntry)
            return FALSE;
        LPWSTR pszTitle = nullptr, pszUrl = nullptr;
        HRESULT hrTitle = pEntry->GetTitle(&pszTitle);
        HRESULT hrUrl = pEntry->GetURL(&pszUrl);
        // Both strings are taken before the result of GetURL is judged, so that a title is freed
        // even when the URL failed. A failed call's pointer is not used.
        CString title = TakeTaskText(SUCCEEDED(hrTitle) ? pszTitle : nullptr);
        CString url = TakeTaskText(SUCCEEDED(hrUrl) ? pszUrl : nullptr);
        // An entry without a URL counts as no entry, and the outputs stay as they were. A failed
        // title still returns TRUE, with "" for the title.
        if (FAILED(hrUrl))
            return FALSE;
        if (pTitle)
            *pTitle = title;
        if (pUrl)
            *pUrl = url;
        return TRUE;
    }
    // The offset counts from the current page, negative for back: -1 is the page before it, 1 the
    // page after.
    HRESULT TravelTo(long nOffset) override
    {
        CComRef<ITravelLogEntry> pEntry;
        HRESULT hr = m_p->GetRelativeEntry((int)nOffset, pEntry.Receive());
        // A call that succeeds without giving an entry is turned into E_FAIL, so that the caller
        // does not see success when nothing was travelled to.
        if (FAILED(hr) || !pEntry)
            return FAILED(hr) ? hr : E_FAIL;
        return m_p->TravelTo(pEntry.Get());
    }

private:
    // Entry index that way, nearest first: back entries at negative offsets.
    CComRef<ITravelLogEntry> Relative(DWORD flags, long index)
    {
        CComRef<ITravelLogEntry> pEntry;
        if (index < 0 || !(flags & (TLEF_RELATIVE_BACK | TLEF_RELATIVE_FORE)))
            return pEntry;
        // Index 0 is the neighbour of the current page, whose own offset is 0, hence the + 1: back
        // with index 2 gives -3, forward with index 0 gives 1. When both direction flags are set,
        // back wins.
        int nOffset = (flags & TLEF_RELATIVE_BACK) ? -(int)(index + 1) : (int)(index + 1);
        if (FAILED(m_p->GetRelativeEntry(nOffset, pEntry.Receive())))
            pEntry.Release();
        return pEntry;
    }

    CComRef<ITravelLogStg> m_p;
};

}  // namespace

// ---- a frame's browser object -----------------------------------------------------------

class CSystemFrame : public CSystemBrowser {
public:
    // Takes over both references. The browser may be empty when the object has no IWebBrowser2;
    // the inherited methods then answer as for a missing browser.
    CSystemFrame(CSystemEngine* pEngine, CComRef<IUnknown> identity, CComRef<IWebBrowser2> browser)
        : m_pEngine(pEngine), m_pIdentity(std::move(identity)), m_pBrowser(std::move(browser))
    {
    }
    // The engine let go of the page: the frame answers nothing any more.
    void Detach()
    {
        m_pEngine = nullptr;
        m_pBrowser.Release();
        m_pIdentity.Release();
    }

    // A frame lives inside the control's window, so the members that deal with creation, windows,
    // focus and keys do nothing here. They belong to the engine, which GetApplication returns
    // until Detach.
    BOOL Create(HWND, UINT, const RECT&, IPageEvents*, IPageHost*) override { return FALSE; }
    void Destroy() override {}
    HWND GetWindow() const override { return nullptr; }
    void MoveWindow(const RECT&) override {}
    void Focus() override {}
    BOOL TranslateAccelerator(MSG*) override { return FALSE; }
    IPageBrowser* GetApplication() override { return m_pEngine; }
    PagePtr<IPageTravelLog> GetTravelLog() override { return nullptr; }

private:
    IWebBrowser2* Browser() const override { return m_pBrowser.Get(); }

    CSystemEngine* m_pEngine;
    // The map is keyed by the bare pointer. While this reference is held, the address cannot be
    // given to another object and be mistaken for this frame.
    CComRef<IUnknown> m_pIdentity;  // holds the map's key
    CComRef<IWebBrowser2> m_pBrowser;
};

// ---- the host window -------------------------------------------------------------------

// Hosts the control, filling its client area, and hands the control's
// events and ambient questions to its engine. It lives on the heap and
// ends with its window; during an event of the control it stays until the
// event is over, even when its window goes under it.
class CSystemHostWnd : public CWnd {
public:
    // Starts without owning itself: until OwnSelf is called, the creator has to delete the object,
    // also when its window could not be made.
    explicit CSystemHostWnd(CSystemEngine* pEngine) : m_pEngine(pEngine) {}

    CWnd m_wndBrowser;

    // From now on the window deletes itself when it goes.
    void OwnSelf() { m_bOwnSelf = true; }
    void DetachEngine() { m_pEngine = nullptr; }
    // Tells Destroy that the control is further up the call stack and must not be closed yet.
    bool InEvent() const { return m_nEventDepth > 0; }

    BOOL OnAmbientProperty(COleControlSite* pSite, DISPID dispid, VARIANT* pvar) override
    {
        // The control asks this to learn what it may download and run. The question reaches the
        // program, which could destroy the engine meanwhile, so it counts as an event too.
        if (dispid == DISPID_AMBIENT_DLCONTROL && m_pEngine) {
            CEventScope scope(this);
            DWORD dwFlags = 0;
            if (m_pEngine->OnDownloadControl(&dwFlags)) {
                pvar->vt = VT_I4;
                pvar->lVal = (long)dwFlags;
                return TRUE;
            }
            return FALSE;
        }
        return CWnd::OnAmbientProperty(pSite, dispid, pvar);
    }

protected:
    void PostNcDestroy() override
    {
        // This is the last message of the window. While OwnSelf has not been called, deleting here
        // would make the creator's own delete after a failed CreateEx a second one.
        if (!m_bOwnSelf)
            return;
        // Further up the stack a handler of this object is still running, so the outermost
        // CEventScope does the delete instead.
        if (m_nEventDepth > 0)
            m_bDeleteLater = true;
        else
            delete this;
    }

    afx_msg void OnDestroy()
    {
        // The engine lets go before the control closes, so that nothing of
        // the closing reaches the program.
        if (CSystemEngine* pEngine = m_pEngine) {
            // Cleared before the call, so that events fired while the control closes find no
            // engine. After Destroy it is NULL already and OnHostGone is not called.
            m_pEngine = nullptr;
            pEngine->OnHostGone();
        }
        CWnd::OnDestroy();
    }
    afx_msg void OnSize(UINT nType, int cx, int cy)
    {
        CWnd::OnSize(nType, cx, cy);
        // The first size message comes while the host window is being created, before the control
        // has a window.
        if (m_wndBrowser.m_hWnd)
            m_wndBrowser.MoveWindow(0, 0, cx, cy);
    }
    afx_msg void OnParentNotify(UINT message, LPARAM lParam)
    {
        CWnd::OnParentNotify(message, lParam);
        // The control closed its own window (a page script closing the
        // page): only the host is the view's child, so the host goes too and
        // the view hears of it. At the next message: the control is still
        // inside its own call.
        if (message == WM_DESTROY && m_pEngine && m_wndBrowser.m_hWnd && (HWND)lParam == m_wndBrowser.m_hWnd)
            PostMessage(WM_KV_DESTROYHOST);
    }
    LRESULT OnDestroyHost(WPARAM, LPARAM)
    {
        // Serves both the control closing itself and an engine destroyed during an event. A
        // message loop run by an event handler can bring this message while the event is still
        // under way; the object then outlives its window until the event ends.
        DestroyWindow();
        return 0;
    }

    // Events that come without an engine stop what they start; so does an
    // engine destroyed while the program handled the event.
    void OnBeforeNavigate2(IDispatch* pDisp, VARIANT* pvarUrl, VARIANT* pvarFlags, VARIANT* pvarTarget,
                           VARIANT* pvarPostData, VARIANT* pvarHeaders, BOOL* pbCancel)
    {
        CEventScope scope(this);
        if (m_pEngine)
            m_pEngine->OnBeforeNavigate2(pDisp, pvarUrl, pvarFlags, pvarTarget, pvarPostData, pvarHeaders, pbCancel);
        // Asked again after the call, because the handler may have destroyed the engine. The scope
        // keeps this object alive for the test, and cancelling keeps a closing control from
        // loading the page.
        if (!m_pEngine)
            *pbCancel = TRUE;
    }
    void OnNewWindow2(IDispatch** ppDisp, BOOL* pbCancel)
    {
        CEventScope scope(this);
        if (m_pEngine)
            m_pEngine->OnNewWindow2(ppDisp, pbCancel);
        else
            *pbCancel = TRUE;
    }
    void OnNavigateComplete2(IDispatch* pDisp, VARIANT* pvarUrl)
    {
        CEventScope scope(this);
        if (m_pEngine)
            m_pEngine->OnNavigateComplete2(pDisp, pvarUrl);
    }
    void OnDocumentComplete(IDispatch* pDisp, VARIANT* pvarUrl)
    {
        CEventScope scope(this);
        if (m_pEngine)
            m_pEngine->OnDocumentComplete(pDisp, pvarUrl);
    }
    void OnStatusTextChange(LPCTSTR text)
    {
        CEventScope scope(this);
        if (m_pEngine)
            m_pEngine->OnStatusTextChange(text);
    }
    void OnProgressChange(long progress, long progressMax)
    {
        CEventScope scope(this);
        if (m_pEngine)
            m_pEngine->OnProgressChange(progress, progressMax);
    }
    void OnCommandStateChange(long command, BOOL enable)
    {
        CEventScope scope(this);
        if (m_pEngine)
            m_pEngine->OnCommandStateChange(command, enable);
    }
    void OnTitleChange(LPCTSTR title)
    {
        CEventScope scope(this);
        if (m_pEngine)
            m_pEngine->OnTitleChange(title);
    }

    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    // Counts the calls into the engine under way; the last one out deletes
    // a host whose window went meanwhile.
    class CEventScope {
    public:
        // Has to be the first statement of a handler, so that its destructor runs last, after the
        // final use of the host's members.
        explicit CEventScope(CSystemHostWnd* pHost) : m_pHost(pHost) { m_pHost->m_nEventDepth++; }
        ~CEventScope()
        {
            // Events nest, for instance when a handler starts something that fires another event.
            // With a depth of 2 the inner scope leaves 1 and deletes nothing; the outer one
            // reaches 0 and deletes.
            if (--m_pHost->m_nEventDepth == 0 && m_pHost->m_bDeleteLater)
                delete m_pHost;
        }
        CEventScope(const CEventScope&) = delete;
        CEventScope& operator=(const CEventScope&) = delete;

    private:
        CSystemHostWnd* m_pHost;
    };

    // NULL once either side has let go: set by DetachEngine from the engine's Destroy, or by
    // OnDestroy when the window goes first.
    CSystemEngine* m_pEngine;
    int m_nEventDepth = 0;
    bool m_bOwnSelf = false;
    // Set when the window went during an event; from then on the object waits for the outermost
    // scope.
    bool m_bDeleteLater = false;
};

// The event entries match on kControlId, the id given to CreateControl. Each VTS list must agree
// with its handler's parameters in order and type, because the arguments are passed by that list
// and the compiler does not compare the two.
BEGIN_MESSAGE_MAP(CSystemHostWnd, CWnd)
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_PARENTNOTIFY()
    ON_MESSAGE(WM_KV_DESTROYHOST, OnDestroyHost)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CSystemHostWnd, CWnd)
    ON_EVENT(CSystemHostWnd, kControlId, DISPID_STATUSTEXTCHANGE, OnStatusTextChange, VTS_BSTR)
    ON_EVENT(CSystemHostWnd, kControlId, DISPID_COMMANDSTATECHANGE, OnCommandStateChange, VTS_I4 VTS_BOOL)
    ON_EVENT(CSystemHostWnd, kControlId, DISPID_PROGRESSCHANGE, OnProgressChange, VTS_I4 VTS_I4)
    ON_EVENT(CSystemHostWnd, kControlId, DISPID_TITLECHANGE, OnTitleChange, VTS_BSTR)
    ON_EVENT(CSystemHostWnd, kControlId, DISPID_BEFORENAVIGATE2, OnBeforeNavigate2,
             VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
    ON_EVENT(CSystemHostWnd, kControlId, DISPID_NEWWINDOW2, OnNewWindow2, VTS_PDISPATCH VTS_PBOOL)
    ON_EVENT(CSystemHostWnd, kControlId, DISPID_NAVIGATECOMPLETE2, OnNavigateComplete2, VTS_DISPATCH VTS_PVARIANT)
    ON_EVENT(CSystemHostWnd, kControlId, DISPID_DOCUMENTCOMPLETE, OnDocumentComplete, VTS_DISPATCH VTS_PVARIANT)
END_EVENTSINK_MAP()

// ---- CSystemBrowser --------------------------------------------------------------------

HRESULT CSystemBrowser::Navigate2(LPCTSTR url, DWORD flags, LPCTSTR targetFrame, const BYTE* postData,
                                  DWORD postLen, LPCTSTR headers)
{
    IWebBrowser2* pBrowser = Browser();
    if (!pBrowser)
        return E_UNEXPECTED;
    // The control wants its arguments as variants. Those that hold a string or an array own it and
    // are cleared at the end, whether the call was made or not; the flags are a plain number and
    // need no clearing.
    VARIANT varUrl, varFlags, varTarget, varPost, varHeaders;
    varUrl.vt = VT_BSTR;
    varUrl.bstrVal = AfxAllocSysString(url ? url : "");
    varFlags.vt = VT_I4;
    varFlags.lVal = (long)flags;
    SetOptionalText(&varTarget, targetFrame);
    SetOptionalText(&varHeaders, headers);
    ::VariantInit(&varPost);
    HRESULT hr = S_OK;
    // NULL post data leaves the variant empty, which makes an ordinary request. Otherwise the
    // bytes are copied into an array that belongs to varPost and is freed with it.
    if (postData) {
        if (SAFEARRAY* psa = ::SafeArrayCreateVector(VT_UI1, 0, postLen)) {
            void* pData = nullptr;
            if (SUCCEEDED(::SafeArrayAccessData(psa, &pData))) {
                if (postLen)
                    memcpy(pData, postData, postLen);
                ::SafeArrayUnaccessData(psa);
            }
            varPost.vt = VT_ARRAY | VT_UI1;
            varPost.parray = psa;
        } else {
            hr = E_OUTOFMEMORY;
        }
    }
    // A missing string is found here rather than by an early return, so that the other variants
    // still get cleared.
    if (!varUrl.bstrVal)
        hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr))
        hr = pBrowser->Navigate2(&varUrl, &varFlags, &varTarget, &varPost, &varHeaders);
    ::VariantClear(&varUrl);
    ::VariantClear(&varTarget);
    ::VariantClear(&varPost);
    ::VariantClear(&varHeaders);
    return hr;
}

HRESULT CSystemBrowser::GoHome()
{
    IWebBrowser2* pBrowser = Browser();
    return pBrowser ? pBrowser->GoHome() : E_UNEXPECTED;
}

HRESULT CSystemBrowser::GoBack()
{
    IWebBrowser2* pBrowser = Browser();
    return pBrowser ? pBrowser->GoBack() : E_UNEXPECTED;
}

HRESULT CSystemBrowser::GoForward()
{
    IWebBrowser2* pBrowser = Browser();
    return pBrowser ? pBrowser->GoForward() : E_UNEXPECTED;
}

HRESULT CSystemBrowser::Stop()
{
    IWebBrowser2* pBrowser = Browser();
    return pBrowser ? pBrowser->Stop() : E_UNEXPECTED;
}

HRESULT CSystemBrowser::Refresh2(int level)
{
    IWebBrowser2* pBrowser = Browser();
    if (!pBrowser)
        return E_UNEXPECTED;
    VARIANT varLevel;
    varLevel.vt = VT_I4;
    varLevel.lVal = level;
    return pBrowser->Refresh2(&varLevel);
}

CString CSystemBrowser::GetLocationURL()
{
    IWebBrowser2* pBrowser = Browser();
    CBstr url;
    if (!pBrowser || FAILED(pBrowser->get_LocationURL(url.Receive())))
        return CString();
    return url.ToString();
}

CString CSystemBrowser::GetLocationName()
{
    IWebBrowser2* pBrowser = Browser();
    CBstr name;
    if (!pBrowser || FAILED(pBrowser->get_LocationName(name.Receive())))
        return CString();
    return name.ToString();
}

BOOL CSystemBrowser::GetBusy()
{
    IWebBrowser2* pBrowser = Browser();
    VARIANT_BOOL busy = VARIANT_FALSE;
    // VARIANT_TRUE is -1, not 1, so the value is compared with VARIANT_FALSE. No browser or a
    // failed call counts as not busy.
    return pBrowser && SUCCEEDED(pBrowser->get_Busy(&busy)) && busy != VARIANT_FALSE;
}

PagePtr<IPageDocument> CSystemBrowser::GetDocument()
{
    IWebBrowser2* pBrowser = Browser();
    CComRef<IDispatch> pDocument;
    // The control can succeed and still give no document, for example before the first page, so
    // the pointer is tested as well.
    if (!pBrowser || FAILED(pBrowser->get_Document(pDocument.Receive())) || !pDocument)
        return nullptr;
    return MakeSystemDocument(pDocument.Get());
}

long CSystemBrowser::GetWidth()
{
    IWebBrowser2* pBrowser = Browser();
    long cx = 0;
    return pBrowser && SUCCEEDED(pBrowser->get_Width(&cx)) ? cx : 0;
}

long CSystemBrowser::GetHeight()
{
    IWebBrowser2* pBrowser = Browser();
    long cy = 0;
    return pBrowser && SUCCEEDED(pBrowser->get_Height(&cy)) ? cy : 0;
}

HRESULT CSystemBrowser::SetWidth(long cx)
{
    IWebBrowser2* pBrowser = Browser();
    return pBrowser ? pBrowser->put_Width(cx) : E_UNEXPECTED;
}

HRESULT CSystemBrowser::SetHeight(long cy)
{
    IWebBrowser2* pBrowser = Browser();
    return pBrowser ? pBrowser->put_Height(cy) : E_UNEXPECTED;
}

HRESULT CSystemBrowser::ExecWB(OLECMDID cmdID, OLECMDEXECOPT cmdexecopt, VARIANT* pvaIn, VARIANT* pvaOut)
{
    IWebBrowser2* pBrowser = Browser();
    return pBrowser ? pBrowser->ExecWB(cmdID, cmdexecopt, pvaIn, pvaOut) : E_UNEXPECTED;
}

// ---- CSystemEngine ---------------------------------------------------------------------

CSystemEngine::CSystemEngine() = default;

CSystemEngine::~CSystemEngine()
{
    // Closes the host window if it is still there; after an earlier Destroy this finds nothing
    // left to close.
    Destroy();
}

BOOL CSystemEngine::Create(HWND hWndParent, UINT nID, const RECT& rect, IPageEvents* pEvents, IPageHost* pHost)
{
    // One engine has one host at a time: a second Create fails and leaves the running page alone.
    if (m_pHostWnd || !::IsWindow(hWndParent))
        return FALSE;
    if (!AfxGetOccManager())
        AfxEnableControlContainer();
    // Detached frames can remain from an earlier page. They no longer hold their keys, so a new
    // object at the same address could be taken for one of them.
    m_frames.clear();
    CSystemHostWnd* pWnd = new (std::nothrow) CSystemHostWnd(this);
    if (!pWnd)
        return FALSE;
    LPCTSTR pszClass = AfxRegisterWndClass(0, ::LoadCursor(nullptr, IDC_ARROW));
    int cx = rect.right - rect.left, cy = rect.bottom - rect.top;
    if (!pszClass || !pWnd->CreateEx(0, pszClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left, rect.top,
                                     cx, cy, hWndParent, (HMENU)(UINT_PTR)nID)) {
        // OwnSelf has not been called yet, so the failed window did not delete the object and it
        // is done here.
        delete pWnd;
        return FALSE;
    }
    pWnd->OwnSelf();
    m_pHostWnd = pWnd;
    // Set before the control exists: it asks its ambient properties while it starts.
    m_pEvents = pEvents;
    m_pHost = pHost;
    RECT rcClient = {0, 0, 0, 0};
    ::GetClientRect(pWnd->m_hWnd, &rcClient);
    if (pWnd->m_wndBrowser.CreateControl(CLSID_WebBrowser, nullptr, WS_CHILD | WS_VISIBLE, rcClient, pWnd,
                                         kControlId)) {
        CComRef<IUnknown> pControl(pWnd->m_wndBrowser.GetControlUnknown());
        m_pBrowser = pControl.Query<IWebBrowser2>();
        m_pIdentity = ComIdentity(pControl.Get());
    }
    // Both are needed: the browser for the calls, the identity to tell the top page from its
    // frames in events. Destroy also takes down the host window made above.
    if (!m_pBrowser || !m_pIdentity) {
        Destroy();
        return FALSE;
    }
    return TRUE;
}

void CSystemEngine::Destroy()
{
    // The program is cut off first, so that nothing fired during the rest of the teardown reaches
    // it.
    m_pEvents = nullptr;
    m_pHost = nullptr;
    CSystemHostWnd* pWnd = m_pHostWnd;
    // Cleared before the window is touched, so that a nested or repeated Destroy finds no host.
    m_pHostWnd = nullptr;
    bool bInEvent = pWnd && pWnd->InEvent();
    // A frame object may be what the event under way names: it stays, empty, until the engine goes.
    for (auto& frame : m_frames)
        frame.second->Detach();
    if (!bInEvent)
        m_frames.clear();
    m_pBrowser.Release();
    m_pIdentity.Release();
    if (!pWnd)
        return;
    // Without this the window's OnDestroy would call back into an engine that may already be
    // deleted by the time the posted message arrives.
    pWnd->DetachEngine();
    if (bInEvent) {
        // The control is inside its own call: it is closed once that is over.
        pWnd->ShowWindow(SW_HIDE);
        // If the message cannot be posted, the window would stay behind hidden, so it is destroyed
        // at once; the host object itself still waits for the event to end.
        if (!pWnd->PostMessage(WM_KV_DESTROYHOST))
            pWnd->DestroyWindow();
    } else {
        pWnd->DestroyWindow();
    }
}

// Called by the host when its window goes without Destroy, for example together with the parent
// window. The host deletes itself, so it is just forgotten here. The frames are emptied but kept,
// as an event may still be using one.
void CSystemEngine::OnHostGone()
{
    m_pHostWnd = nullptr;
    m_pEvents = nullptr;
    m_pHost = nullptr;
    for (auto& frame : m_frames)
        frame.second->Detach();
    m_pBrowser.Release();
    m_pIdentity.Release();
}

HWND CSystemEngine::GetWindow() const
{
    return m_pHostWnd ? m_pHostWnd->m_hWnd : nullptr;
}

void CSystemEngine::MoveWindow(const RECT& rect)
{
    if (m_pHostWnd)
        ::MoveWindow(m_pHostWnd->m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

void CSystemEngine::Focus()
{
    if (m_pHostWnd && m_pHostWnd->m_wndBrowser.m_hWnd)
        m_pHostWnd->m_wndBrowser.SetFocus();
}

BOOL CSystemEngine::TranslateAccelerator(MSG* pMsg)
{
    COleControlSite* pSite = m_pHostWnd ? m_pHostWnd->m_wndBrowser.m_pCtrlSite : nullptr;
    // TRUE means the control used the key and the message needs no further handling.
    return pMsg && pSite && pSite->TranslateAccelerator(pMsg);
}

PagePtr<IPageTravelLog> CSystemEngine::GetTravelLog()
{
    // The log is a service of the control, not an interface of the browser object, so it is asked
    // for through IServiceProvider. Without a browser the query is empty and the result NULL.
    CComRef<IServiceProvider> pServices = m_pBrowser.Query<IServiceProvider>();
    CComRef<ITravelLogStg> pLog;
    if (!pServices ||
        FAILED(pServices->QueryService(__uuidof(ITravelLogStg), __uuidof(ITravelLogStg), (void**)pLog.Receive())))
        return nullptr;
    return MakeSystemTravelLog(pLog.Get());
}

bool CSystemEngine::IsTop(IDispatch* pDisp) const
{
    // COM promises one fixed pointer per object just for IUnknown. Two IDispatch pointers to the
    // same object may differ, so identities are compared instead.
    CComRef<IUnknown> identity = ComIdentity(pDisp);
    return identity && identity.Get() == m_pIdentity.Get();
}

// Finds the page object an event speaks of, making a frame's object at its first event. The engine
// keeps ownership: a frame pointer is good until the next top document arrives or the engine goes.
// An object without identity, or a lack of memory, is answered with the engine itself.
IPageBrowser* CSystemEngine::BrowserOf(IDispatch* pDisp)
{
    CComRef<IUnknown> identity = ComIdentity(pDisp);
    if (!identity || identity.Get() == m_pIdentity.Get())
        return this;
    auto it = m_frames.find(identity.Get());
    if (it != m_frames.end())
        return it->second.get();
    try {
        // Read before the identity is moved into the frame, which leaves the local one empty.
        IUnknown* pKey = identity.Get();
        CComRef<IWebBrowser2> pFrameBrowser = identity.Query<IWebBrowser2>();
        auto pFrame = std::make_unique<CSystemFrame>(this, std::move(identity), std::move(pFrameBrowser));
        CSystemFrame* pResult = pFrame.get();
        m_frames[pKey] = std::move(pFrame);
        return pResult;
    } catch (...) {
        return this;
    }
}

void CSystemEngine::OnBeforeNavigate2(IDispatch* pDisp, VARIANT* pvarUrl, VARIANT* pvarFlags, VARIANT* pvarTarget,
                                      VARIANT* pvarPostData, VARIANT* pvarHeaders, BOOL* pbCancel)
{
    // The arguments are turned into locals before the program is called. The handler may destroy
    // this engine, so after the call no member is touched.
    IPageEvents* pEvents = m_pEvents;
    if (!pEvents)
        return;
    IPageBrowser* pBrowser = BrowserOf(pDisp);
    CString url = SystemVariantText(pvarUrl);
    CString target = SystemVariantText(pvarTarget);
    CString headers = SystemVariantText(pvarHeaders);
    DWORD flags = (DWORD)VariantLong(pvarFlags);
    std::vector<BYTE> post = PostBytes(pvarPostData);
    BOOL bCancel = *pbCancel;
    // The bytes belong to the local vector and are good during the call. No post data is passed as
    // NULL with length 0.
    pEvents->BeforeNavigate2(pBrowser, url, flags, target, post.empty() ? nullptr : post.data(), (DWORD)post.size(),
                             headers, &bCancel);
    *pbCancel = bCancel;
}

void CSystemEngine::OnNavigateComplete2(IDispatch* pDisp, VARIANT* pvarUrl)
{
    IPageEvents* pEvents = m_pEvents;
    if (!pEvents)
        return;
    // The top document arrived: the frames of the page before are gone.
    if (IsTop(pDisp))
        m_frames.clear();
    // Looked up after the clearing; before it, the pointer to a frame could be left dangling.
    IPageBrowser* pBrowser = BrowserOf(pDisp);
    pEvents->NavigateComplete2(pBrowser, SystemVariantText(pvarUrl));
}

void CSystemEngine::OnDocumentComplete(IDispatch* pDisp, VARIANT* pvarUrl)
{
    IPageEvents* pEvents = m_pEvents;
    if (!pEvents)
        return;
    IPageBrowser* pBrowser = BrowserOf(pDisp);
    pEvents->DocumentComplete(pBrowser, SystemVariantText(pvarUrl));
}

void CSystemEngine::OnNewWindow2(IDispatch** ppDisp, BOOL* pbCancel)
{
    IPageEvents* pEvents = m_pEvents;
    if (!pEvents)
        return;
    IPageBrowser* pNew = nullptr;
    BOOL bCancel = FALSE;
    pEvents->NewWindow2(&pNew, &bCancel);
    // This engine may be gone now; only the answer is used.
    if (bCancel || !pNew) {
        *pbCancel = bCancel;
        // Not cancelled but without a page, the control is left to open a window of its own.
        return;
    }
    // The control can only hand the window to another control; a page of
    // another engine cannot take it, and the window is dropped.
    auto* pSystem = dynamic_cast<CSystemEngine*>(pNew);
    // A frame object fails the cast too, so a window can be handed over just to a whole engine,
    // and one whose control exists.
    IWebBrowser2* pControl = pSystem ? pSystem->GetControl() : nullptr;
    IDispatch* pApplication = nullptr;
    if (pControl) {
        // Registers the new control as a browser, so that it takes part when frame and window
        // names are resolved.
        pControl->put_RegisterAsBrowser(VARIANT_TRUE);
        if (FAILED(pControl->get_Application(&pApplication)))
            pApplication = nullptr;
    }
    if (!pApplication) {
        *pbCancel = TRUE;
        return;
    }
    // The slot may already hold a reference, which would leak if overwritten.
    if (*ppDisp)
        (*ppDisp)->Release();
    *ppDisp = pApplication;  // the control takes over this reference
    *pbCancel = FALSE;
}

void CSystemEngine::OnStatusTextChange(LPCTSTR text)
{
    // The handler may destroy this engine; nothing of it is used after the call. The three events
    // below follow the same rule.
    if (IPageEvents* pEvents = m_pEvents)
        pEvents->StatusTextChange(text);
}

void CSystemEngine::OnProgressChange(long progress, long progressMax)
{
    if (IPageEvents* pEvents = m_pEvents)
        pEvents->ProgressChange(progress, progressMax);
}

void CSystemEngine::OnCommandStateChange(long command, BOOL enable)
{
    if (IPageEvents* pEvents = m_pEvents)
        pEvents->CommandStateChange(command, enable);
}

void CSystemEngine::OnTitleChange(LPCTSTR title)
{
    if (IPageEvents* pEvents = m_pEvents)
        pEvents->TitleChange(title);
}

BOOL CSystemEngine::OnDownloadControl(DWORD* pdwFlags)
{
    // FALSE without a host; the control then gets no answer and uses its default.
    return m_pHost && m_pHost->GetDownloadControl(pdwFlags);
}

PagePtr<IPageTravelLog> MakeSystemTravelLog(ITravelLogStg* pLog)
{
    if (!pLog)
        return nullptr;
    try {
        // The log object takes its own reference, so the caller keeps and releases the one it has.
        return std::make_shared<CSystemTravelLog>(CComRef<ITravelLogStg>(pLog));
    } catch (...) {
        return nullptr;
    }
}

std::unique_ptr<IPageBrowser> CreateSystemPageEngine()
{
    // The engine has no window or control yet; the caller owns it and has to call Create.
    return std::unique_ptr<IPageBrowser>(new CSystemEngine);
}
