/*
 * Starts OLE per thread, wraps a data object for reading, and turns a window into a drop target.
 * The system's calls arrive at the nested XDropTarget, which holds the drag's data object in
 * m_lpDataObject from DragEnter until DragLeave or Drop and passes the steps on to overridable
 * handlers of COleDropTarget. Handlers read the data through a COleDataObject, and the effect they
 * answer with during the drag is fitted to what the source allows. OLE must be initialized on the
 * thread, as AfxOleInit does, before Register can succeed.
 */
#include "win/Ole.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

// ---- OLE start-up --------------------------------------------------------------

namespace {

struct OleThreadState {
    bool bTried;
    BOOL bInitialized;
};
thread_local OleThreadState t_oleState = {false, FALSE};

// The thread whose OleUninitialize the atexit handler owes.
std::atomic<DWORD> g_dwOleUiThread{0};

void OleTermAtExit()
{
    // exit() runs on the user-interface thread; any other thread's apartment is not ours to end.
    if (::GetCurrentThreadId() == g_dwOleUiThread.load())
        ::OleUninitialize();
}

} // namespace

// Tries once per thread and remembers the outcome, so a failed start is not retried and repeated
// calls do not pile up OleInitialize counts.
BOOL AfxOleInit()
{
    if (t_oleState.bTried)
        return t_oleState.bInitialized;
    t_oleState.bTried = true;
    t_oleState.bInitialized = SUCCEEDED(::OleInitialize(nullptr));
    if (t_oleState.bInitialized) {
        DWORD dwNone = 0;
        // The exchange succeeds for the first thread that gets here, so the exit handler is
        // registered once and tied to that thread.
        if (g_dwOleUiThread.compare_exchange_strong(dwNone, ::GetCurrentThreadId()))
            std::atexit(OleTermAtExit);
    }
    return t_oleState.bInitialized;
}

CLIPFORMAT AfxGetClipFormatUrl()
{
    static const CLIPFORMAT cf = (CLIPFORMAT)::RegisterClipboardFormatA("UniformResourceLocator");
    return cf;
}

CLIPFORMAT AfxGetClipFormatFileGroupDescriptor()
{
    // This is the ANSI form of the descriptor; the wide form is registered under a different name.
    static const CLIPFORMAT cf = (CLIPFORMAT)::RegisterClipboardFormatA("FileGroupDescriptor");
    return cf;
}

// ---- COleDataObject --------------------------------------------------------------

namespace {

const DWORD kAnyMedium =
    TYMED_HGLOBAL | TYMED_FILE | TYMED_ISTREAM | TYMED_ISTORAGE | TYMED_GDI | TYMED_MFPICT | TYMED_ENHMF;

// A caller's FORMATETC is copied whole except for its cfFormat, which cfFormat replaces;
// dwDefaultMedia counts only when there is none. An lindex of -1 asks for all of the content.
FORMATETC MakeFormatEtc(CLIPFORMAT cfFormat, const FORMATETC* lpFormatEtc, DWORD dwDefaultMedia)
{
    FORMATETC formatEtc;
    if (lpFormatEtc) {
        formatEtc = *lpFormatEtc;
    } else {
        formatEtc.ptd = nullptr;
        formatEtc.dwAspect = DVASPECT_CONTENT;
        formatEtc.lindex = -1;
        formatEtc.tymed = dwDefaultMedia;
    }
    formatEtc.cfFormat = cfFormat;
    return formatEtc;
}

// Returns a new movable block that the caller owns, or NULL when the source is empty, cannot be
// locked, or memory runs out. GlobalSize may exceed the size first asked for, so the copy can
// carry trailing bytes.
HGLOBAL CopyGlobal(HGLOBAL hSource)
{
    SIZE_T cb = ::GlobalSize(hSource);
    if (cb == 0)
        return nullptr;
    const void* pSource = ::GlobalLock(hSource);
    if (!pSource)
        return nullptr;
    HGLOBAL hCopy = ::GlobalAlloc(GMEM_MOVEABLE, cb);
    if (void* pCopy = hCopy ? ::GlobalLock(hCopy) : nullptr) {
        memcpy(pCopy, pSource, cb);
        ::GlobalUnlock(hCopy);
    } else if (hCopy) {
        ::GlobalFree(hCopy);
        hCopy = nullptr;
    }
    ::GlobalUnlock(hSource);
    return hCopy;
}

} // namespace

// Adds no reference: with bAutoRelease TRUE the object takes over the caller's reference, with
// FALSE it merely borrows the pointer.
void COleDataObject::Attach(LPDATAOBJECT lpDataObject, BOOL bAutoRelease)
{
    Release();
    m_lpDataObject = lpDataObject;
    m_bAutoRelease = bAutoRelease;
}

// Hands the pointer back without releasing it, so a reference taken over by Attach becomes the
// caller's again. The enumerator belongs to the old object and is dropped with it.
LPDATAOBJECT COleDataObject::Detach()
{
    if (m_lpEnumerator) {
        m_lpEnumerator->Release();
        m_lpEnumerator = nullptr;
    }
    LPDATAOBJECT lpDataObject = m_lpDataObject;
    m_lpDataObject = nullptr;
    m_bAutoRelease = FALSE;
    return lpDataObject;
}

void COleDataObject::Release()
{
    // Read before Detach, which clears the flag.
    BOOL bAutoRelease = m_bAutoRelease;
    if (LPDATAOBJECT lpDataObject = Detach()) {
        if (bAutoRelease)
            lpDataObject->Release();
    }
}

BOOL COleDataObject::AttachClipboard()
{
    LPDATAOBJECT lpDataObject = nullptr;
    if (FAILED(::OleGetClipboard(&lpDataObject)) || !lpDataObject)
        return FALSE;
    Attach(lpDataObject, TRUE);
    return TRUE;
}

// Starts the enumeration afresh. If there is no data object or it cannot enumerate, m_lpEnumerator
// stays NULL and GetNextFormat returns FALSE at once.
void COleDataObject::BeginEnumFormats()
{
    if (m_lpEnumerator) {
        m_lpEnumerator->Release();
        m_lpEnumerator = nullptr;
    }
    if (m_lpDataObject && FAILED(m_lpDataObject->EnumFormatEtc(DATADIR_GET, &m_lpEnumerator)))
        m_lpEnumerator = nullptr;
}

BOOL COleDataObject::GetNextFormat(LPFORMATETC lpFormatEtc)
{
    if (!m_lpEnumerator || !lpFormatEtc)
        return FALSE;
    ULONG nFetched = 0;
    if (m_lpEnumerator->Next(1, lpFormatEtc, &nFetched) != S_OK || nFetched != 1)
        return FALSE;
    // The target device is allocated for the receiver of the format. Freeing it here spares the
    // caller that duty, at the price of losing the device details.
    if (lpFormatEtc->ptd) {
        ::CoTaskMemFree(lpFormatEtc->ptd);
        lpFormatEtc->ptd = nullptr;
    }
    return TRUE;
}

BOOL COleDataObject::IsDataAvailable(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc)
{
    if (!m_lpDataObject)
        return FALSE;
    FORMATETC formatEtc = MakeFormatEtc(cfFormat, lpFormatEtc, kAnyMedium);
    // Compared with S_OK rather than tested by SUCCEEDED, so an S_FALSE answer counts as
    // unavailable.
    return m_lpDataObject->QueryGetData(&formatEtc) == S_OK;
}

BOOL COleDataObject::GetData(CLIPFORMAT cfFormat, LPSTGMEDIUM lpStgMedium, LPFORMATETC lpFormatEtc)
{
    if (!lpStgMedium)
        return FALSE;
    // Empty on failure, so that the caller may release it either way.
    lpStgMedium->tymed = TYMED_NULL;
    lpStgMedium->hGlobal = nullptr;
    lpStgMedium->pUnkForRelease = nullptr;
    if (!m_lpDataObject)
        return FALSE;
    FORMATETC formatEtc = MakeFormatEtc(cfFormat, lpFormatEtc, kAnyMedium);
    return SUCCEEDED(m_lpDataObject->GetData(&formatEtc, lpStgMedium));
}

// The caller owns the returned handle and frees it, whichever way the source supplied the memory.
HGLOBAL COleDataObject::GetGlobalData(CLIPFORMAT cfFormat, LPFORMATETC lpFormatEtc)
{
    FORMATETC formatEtc = MakeFormatEtc(cfFormat, lpFormatEtc, TYMED_HGLOBAL);
    // Narrows the request to global memory: TYMED_HGLOBAL | TYMED_ISTREAM (1 | 4) becomes 1, while
    // TYMED_ISTREAM alone becomes 0 and fails without asking the source.
    formatEtc.tymed &= TYMED_HGLOBAL;
    STGMEDIUM stgMedium;
    if (!formatEtc.tymed || !GetData(cfFormat, &stgMedium, &formatEtc))
        return nullptr;
    if (stgMedium.tymed != TYMED_HGLOBAL) {
        ::ReleaseStgMedium(&stgMedium);
        return nullptr;
    }
    // Without pUnkForRelease the memory is already ours; with it the source
    // keeps it, and the caller gets a copy.
    if (!stgMedium.pUnkForRelease)
        return stgMedium.hGlobal;
    HGLOBAL hCopy = stgMedium.hGlobal ? CopyGlobal(stgMedium.hGlobal) : nullptr;
    ::ReleaseStgMedium(&stgMedium);
    return hCopy;
}

// ---- COleDropTarget --------------------------------------------------------------

IMPLEMENT_DYNAMIC(COleDropTarget, CCmdTarget)

BEGIN_INTERFACE_MAP(COleDropTarget, CCmdTarget)
    INTERFACE_PART(COleDropTarget, IID_IDropTarget, DropTarget)
END_INTERFACE_MAP()

namespace {

// Picks an effect the source permits and carries the scroll bit through untouched. With copy 1,
// move 2 and link 4, an answer of 1 against allowed 6 gives 2, since move stands in for copy; an
// answer of 2 against allowed 4 gives 4. A link answer has no substitute, so 4 against allowed 3
// leaves no effect.
DROPEFFECT FitDropEffect(DROPEFFECT dropAnswer, DROPEFFECT dropAllowed)
{
    DROPEFFECT dropScroll = dropAnswer & DROPEFFECT_SCROLL;
    DROPEFFECT dropEffect = dropAnswer & ~DROPEFFECT_SCROLL;
    if (dropEffect & dropAllowed)
        return dropScroll | (dropEffect & dropAllowed);
    if (dropEffect & (DROPEFFECT_COPY | DROPEFFECT_MOVE)) {
        DROPEFFECT dropOther = (dropEffect & DROPEFFECT_COPY) ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
        if (dropAllowed & dropOther)
            return dropScroll | dropOther;
        if (dropAllowed & DROPEFFECT_LINK)
            return dropScroll | DROPEFFECT_LINK;
    }
    return dropScroll;
}

} // namespace

COleDropTarget::~COleDropTarget()
{
    // The registration refers to the m_xDropTarget member, so it has to end before this object
    // goes away.
    COleDropTarget::Revoke();
    EndDrag();
}

BOOL COleDropTarget::Register(CWnd* pWnd)
{
    if (m_hWnd || !pWnd || !pWnd->m_hWnd)
        return FALSE;
    if (FAILED(::RegisterDragDrop(pWnd->m_hWnd, &m_xDropTarget)))
        return FALSE;
    // Set after registration succeeds, so Revoke acts solely on a window this object registered.
    // One object serves one window at a time.
    m_hWnd = pWnd->m_hWnd;
    return TRUE;
}

void COleDropTarget::Revoke()
{
    if (!m_hWnd)
        return;
    ::RevokeDragDrop(m_hWnd);
    m_hWnd = nullptr;
}

// Entering is treated as the first move, so a class that overrides OnDragOver alone gets the same
// answer on entry.
DROPEFFECT COleDropTarget::OnDragEnter(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    return OnDragOver(pWnd, pDataObject, dwKeyState, point);
}

DROPEFFECT COleDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}

void COleDropTarget::OnDragLeave(CWnd*)
{
}

BOOL COleDropTarget::OnDrop(CWnd*, COleDataObject*, DROPEFFECT, CPoint)
{
    return FALSE;
}

DROPEFFECT COleDropTarget::OnDropEx(CWnd*, COleDataObject*, DROPEFFECT, DROPEFFECT, CPoint)
{
    // The value -1 means "not handled" and makes DropAt go on to OnDrop.
    return (DROPEFFECT)-1;
}

DROPEFFECT COleDropTarget::OnDragScroll(CWnd*, DWORD, CPoint)
{
    return DROPEFFECT_NONE;
}

// Drag positions arrive in screen coordinates; handlers get them relative to the client area of
// m_hWnd.
CPoint COleDropTarget::ClientPoint(POINTL pt) const
{
    POINT point = {pt.x, pt.y};
    ::ScreenToClient(m_hWnd, &point);
    return CPoint(point);
}

void COleDropTarget::EndDrag()
{
    // The member is cleared before Release, because releasing can run the source's code and a
    // nested call must not find the old pointer. A second call does nothing.
    if (LPDATAOBJECT lpDataObject = m_lpDataObject) {
        m_lpDataObject = nullptr;
        lpDataObject->Release();
    }
}

DROPEFFECT COleDropTarget::DragEnterOrOver(BOOL bEnter, DWORD dwKeyState, POINTL pt, DROPEFFECT dropAllowed)
{
    if (!m_hWnd)
        return DROPEFFECT_NONE;
    CWnd* pWnd = CWnd::FromHandle(m_hWnd);
    CPoint point = ClientPoint(pt);
    // Scrolling is asked about first: when the answer has the scroll bit, OnDragEnter and
    // OnDragOver are skipped for this step.
    DROPEFFECT dropEffect = OnDragScroll(pWnd, dwKeyState, point);
    if (!(dropEffect & DROPEFFECT_SCROLL)) {
        // Held for the call: a handler that revokes must not free it under us.
        LPDATAOBJECT lpDataObject = m_lpDataObject;
        if (lpDataObject)
            lpDataObject->AddRef();
        COleDataObject dataObject;
        // TRUE hands the reference just added to dataObject, which gives it back when released.
        dataObject.Attach(lpDataObject, TRUE);
        dropEffect = bEnter ? OnDragEnter(pWnd, &dataObject, dwKeyState, point)
                            : OnDragOver(pWnd, &dataObject, dwKeyState, point);
    }
    return FitDropEffect(dropEffect, dropAllowed);
}

// Asks OnDragOver again for the effect at the final point and key state, then offers the drop to
// OnDropEx, even when that effect is none. Unless OnDropEx handles it, OnDrop follows, or
// OnDragLeave when there is no effect.
DROPEFFECT COleDropTarget::DropAt(LPDATAOBJECT lpDataObject, DWORD dwKeyState, POINTL pt, DROPEFFECT dropAllowed)
{
    if (!m_hWnd)
        return DROPEFFECT_NONE;
    CWnd* pWnd = CWnd::FromHandle(m_hWnd);
    CPoint point = ClientPoint(pt);
    COleDataObject dataObject;
    // Borrowed for the call: the caller of Drop keeps its own reference, so none is released here.
    dataObject.Attach(lpDataObject, FALSE);

    DROPEFFECT dropEffect =
        FitDropEffect(OnDragOver(pWnd, &dataObject, dwKeyState, point), dropAllowed) & ~DROPEFFECT_SCROLL;
    DROPEFFECT dropDone = OnDropEx(pWnd, &dataObject, dropEffect, dropAllowed, point);
    // An answer from OnDropEx goes to the source as it is, without FitDropEffect, so an override
    // must itself keep to dropAllowed.
    if (dropDone != (DROPEFFECT)-1)
        return dropDone;
    if (dropEffect == DROPEFFECT_NONE) {
        // The system sends no DragLeave after Drop, so a refused drop tells the handler here that
        // the drag is over and any feedback can be removed.
        OnDragLeave(pWnd);
        return DROPEFFECT_NONE;
    }
    return OnDrop(pWnd, &dataObject, dropEffect, point) ? dropEffect : DROPEFFECT_NONE;
}

// The system's calls. No exception leaves them: one that a handler throws
// ends the call with no effect.

STDMETHODIMP_(ULONG) COleDropTarget::XDropTarget::AddRef()
{
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    return pThis->ExternalAddRef();
}

STDMETHODIMP_(ULONG) COleDropTarget::XDropTarget::Release()
{
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    return pThis->ExternalRelease();
}

STDMETHODIMP COleDropTarget::XDropTarget::QueryInterface(REFIID iid, LPVOID* ppvObj)
{
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    return pThis->ExternalQueryInterface(&iid, ppvObj);
}

STDMETHODIMP COleDropTarget::XDropTarget::DragEnter(LPDATAOBJECT lpDataObject, DWORD dwKeyState, POINTL pt,
                                                    LPDWORD pdwEffect)
{
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    if (!pdwEffect)
        return E_INVALIDARG;
    // The parameter works both ways: it brings the effects the source allows and takes back the
    // chosen one, so it is read before being reset.
    DROPEFFECT dropAllowed = *pdwEffect;
    *pdwEffect = DROPEFFECT_NONE;
    pThis->EndDrag();  // the data of a drag that never ended
    if (lpDataObject)
        lpDataObject->AddRef();
    // This reference lasts beyond the call, since DragOver is not given the data object and
    // depends on this one.
    pThis->m_lpDataObject = lpDataObject;
    try {
        *pdwEffect = pThis->DragEnterOrOver(TRUE, dwKeyState, pt, dropAllowed);
    } catch (...) {
        // A target that failed its DragEnter hears no more of this drag.
        pThis->EndDrag();
        *pdwEffect = DROPEFFECT_NONE;
        return E_UNEXPECTED;
    }
    return S_OK;
}

STDMETHODIMP COleDropTarget::XDropTarget::DragOver(DWORD dwKeyState, POINTL pt, LPDWORD pdwEffect)
{
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    if (!pdwEffect)
        return E_INVALIDARG;
    DROPEFFECT dropAllowed = *pdwEffect;
    *pdwEffect = DROPEFFECT_NONE;
    try {
        *pdwEffect = pThis->DragEnterOrOver(FALSE, dwKeyState, pt, dropAllowed);
    } catch (...) {
        *pdwEffect = DROPEFFECT_NONE;
        // The data object is kept here, unlike in DragEnter, so the drag can continue with the
        // next move.
        return E_UNEXPECTED;
    }
    return S_OK;
}

STDMETHODIMP COleDropTarget::XDropTarget::DragLeave()
{
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    HRESULT hr = S_OK;
    try {
        // The window may be gone from this object if a handler revoked during the drag; the data
        // is still released below.
        if (pThis->m_hWnd)
            pThis->OnDragLeave(CWnd::FromHandle(pThis->m_hWnd));
    } catch (...) {
        hr = E_UNEXPECTED;
    }
    // Placed after the try block so that the data is released even when the handler throws.
    pThis->EndDrag();
    return hr;
}

STDMETHODIMP COleDropTarget::XDropTarget::Drop(LPDATAOBJECT lpDataObject, DWORD dwKeyState, POINTL pt,
                                               LPDWORD pdwEffect)
{
    METHOD_PROLOGUE(COleDropTarget, DropTarget)
    HRESULT hr = S_OK;
    if (!pdwEffect) {
        // Records the error instead of returning, so that EndDrag below still runs.
        hr = E_INVALIDARG;
    } else {
        DROPEFFECT dropAllowed = *pdwEffect;
        *pdwEffect = DROPEFFECT_NONE;
        try {
            *pdwEffect = pThis->DropAt(lpDataObject, dwKeyState, pt, dropAllowed);
        } catch (...) {
            *pdwEffect = DROPEFFECT_NONE;
            hr = E_UNEXPECTED;
        }
    }
    // Releases the reference taken in DragEnter; the drop itself worked on the pointer passed to
    // this call.
    pThis->EndDrag();
    return hr;
}
