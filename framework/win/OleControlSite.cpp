/*
 * Hosts OLE controls inside a window: a site starts one control, wraps its window in a CWnd and
 * answers the control's callbacks, while a container keeps the list of sites and knows which one
 * is UI active. CreateControl drives the start, and the control calls back through the embedded
 * interface parts, which read and change the same site fields. Ambient property requests and
 * events go on to the host window, the former with defaults to fall back on. Site and container
 * hold references to each other, so a site has to be taken down with DestroyControl, or by the
 * container's OnHostDestroy, before either count can reach 0.
 */
#include "win/OleControlSite.h"

#include <olectl.h>

namespace {

// One reference for the length of a call: a control may destroy its window,
// or its host, from inside a callback, and the object must not go under it.
class CKeepAlive {
public:
    // pTarget must not be null; it is used unchecked here and in the destructor.
    explicit CKeepAlive(CCmdTarget* pTarget) : m_pTarget(pTarget) { m_pTarget->ExternalAddRef(); }
    // This may drop the last reference and destroy the target. A function that declares one of
    // these as a local may therefore use its members up to the closing brace, but its caller may
    // not assume that the object is still there.
    ~CKeepAlive() { m_pTarget->ExternalRelease(); }
    CKeepAlive(const CKeepAlive&) = delete;
    CKeepAlive& operator=(const CKeepAlive&) = delete;

private:
    CCmdTarget* m_pTarget;
};

// HIMETRIC units are hundredths of a millimetre, and an inch is 25.4 mm.
const long kHimetricPerInch = 2540;

// Without a screen DC the answer stays at 96, so the divisions by it further down still have a
// sensible divisor.
SIZE ScreenPixelsPerInch()
{
    SIZE dpi = {96, 96};
    if (HDC hDC = ::GetDC(nullptr)) {
        dpi.cx = ::GetDeviceCaps(hDC, LOGPIXELSX);
        dpi.cy = ::GetDeviceCaps(hDC, LOGPIXELSY);
        ::ReleaseDC(nullptr, hDC);
    }
    return dpi;
}

// Automation's true is VARIANT_TRUE, which is -1 and not 1, so a BOOL cannot be copied into
// boolVal as it is.
void SetBoolVariant(VARIANT* pvar, BOOL bValue)
{
    pvar->vt = VT_BOOL;
    pvar->boolVal = bValue ? VARIANT_TRUE : VARIANT_FALSE;
}

void SetLongVariant(VARIANT* pvar, long lValue)
{
    pvar->vt = VT_I4;
    pvar->lVal = lValue;
}

} // namespace

// The IUnknown of a part: the owner's own lookup and count.
#define AFX_PART_IUNKNOWN(theClass, localClass)                                      \
    STDMETHODIMP_(ULONG) theClass::X##localClass::AddRef()                           \
    {                                                                                \
        METHOD_PROLOGUE(theClass, localClass)                                        \
        return pThis->ExternalAddRef();                                              \
    }                                                                                \
    STDMETHODIMP_(ULONG) theClass::X##localClass::Release()                          \
    {                                                                                \
        METHOD_PROLOGUE(theClass, localClass)                                        \
        return pThis->ExternalRelease();                                             \
    }                                                                                \
    STDMETHODIMP theClass::X##localClass::QueryInterface(REFIID iid, LPVOID* ppvObj) \
    {                                                                                \
        METHOD_PROLOGUE(theClass, localClass)                                        \
        return pThis->ExternalQueryInterface(&iid, ppvObj);                          \
    }

// ---- COleControlSite -------------------------------------------------------------------

IMPLEMENT_DYNAMIC(COleControlSite, CCmdTarget)

BEGIN_INTERFACE_MAP(COleControlSite, CCmdTarget)
    INTERFACE_PART(COleControlSite, IID_IOleClientSite, OleClientSite)
    INTERFACE_PART(COleControlSite, IID_IOleInPlaceSite, OleIPSite)
    INTERFACE_PART(COleControlSite, IID_IOleWindow, OleIPSite)
    INTERFACE_PART(COleControlSite, IID_IOleControlSite, OleControlSite)
    INTERFACE_PART(COleControlSite, IID_IDispatch, AmbientProps)
END_INTERFACE_MAP()

COleControlSite::COleControlSite(COleControlContainer* pCtrlCont) : m_pCtrlCont(pCtrlCont)
{
    // The container outlives its sites, even one a control keeps too long.
    if (m_pCtrlCont)
        m_pCtrlCont->ExternalAddRef();
}

COleControlSite::~COleControlSite()
{
    // The count is 0 here, so no control holds the site any more: only the
    // pointers are let go (closing would call back into the site).
    if (m_pWndCtrl)
        m_pWndCtrl->m_pCtrlSite = nullptr;
    ReleaseInterface(m_pActiveObject);
    ReleaseInterface(m_pInPlaceObject);
    ReleaseInterface(m_pObject);
    if (m_pCtrlCont)
        m_pCtrlCont->ExternalRelease();
}

// Null once OnHostDestroy has cleared the container's m_pWnd, or while that window has no handle.
// The callbacks use it as the test of whether there is still a host; a result other than null also
// proves that m_pCtrlCont is set.
HWND COleControlSite::HostWindow() const
{
    return (m_pCtrlCont && m_pCtrlCont->m_pWnd) ? m_pCtrlCont->m_pWnd->m_hWnd : nullptr;
}

// Starts the control in a fixed order: create, give it the site and initialize it, set its size,
// connect events, activate, then subclass the window it made. Each step runs only while hr is a
// success, and a failure after creation is undone by ReleaseControl. That does not take the site
// out of the container's list; DestroyControl does.
HRESULT COleControlSite::CreateControl(CWnd* pWndCtrl, REFCLSID clsid, LPCTSTR lpszWindowName, DWORD dwStyle,
                                       const RECT& rect, UINT nID)
{
    HWND hWndHost = HostWindow();
    // A site takes one control at a time, and pWndCtrl must still be without a window because it
    // is going to take over the control's.
    if (!pWndCtrl || pWndCtrl->m_hWnd || m_pObject || !hWndHost)
        return E_UNEXPECTED;
    CKeepAlive keep(this);
    // Stored before the control exists, since its callbacks read them during the start: events
    // carry m_nID, GetWindowContext answers m_rect, and the display name comes from
    // m_strWindowName.
    m_nID = nID;
    m_rect = rect;
    m_strWindowName = lpszWindowName ? lpszWindowName : "";

    HRESULT hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                    IID_IOleObject, (void**)&m_pObject);
    if (FAILED(hr) || !m_pObject) {
        // Nothing has been connected or activated yet, so there is nothing for ReleaseControl to
        // undo. A success code without a pointer is still turned into a failure.
        m_pObject = nullptr;
        return FAILED(hr) ? hr : E_NOINTERFACE;
    }
    // The flags are optional: a control that cannot tell them is treated as having none, and so
    // gets its site after InitNew.
    if (FAILED(m_pObject->GetMiscStatus(DVASPECT_CONTENT, &m_dwMiscStatus)))
        m_dwMiscStatus = 0;

    // Some controls read their ambient properties while they initialize,
    // and say so; the others get the site once they are initialized.
    IOleClientSite* pClientSite = &m_xOleClientSite;
    BOOL bSiteFirst = (m_dwMiscStatus & OLEMISC_SETCLIENTSITEFIRST) != 0;
    if (bSiteFirst)
        hr = m_pObject->SetClientSite(pClientSite);
    if (SUCCEEDED(hr)) {
        IPersistStreamInit* pInit = nullptr;
        // A control without IPersistStreamInit skips this and hr keeps its value, but a failure of
        // InitNew itself ends the start.
        if (SUCCEEDED(m_pObject->QueryInterface(IID_IPersistStreamInit, (void**)&pInit)) && pInit) {
            hr = pInit->InitNew();
            pInit->Release();
        }
    }
    if (SUCCEEDED(hr) && !bSiteFirst)
        hr = m_pObject->SetClientSite(pClientSite);
    HWND hWnd = nullptr;
    if (SUCCEEDED(hr)) {
        SIZE dpi = ScreenPixelsPerInch();
        // Pixels to HIMETRIC, rounded to the nearest by MulDiv: at 96 dpi a width of 192 pixels
        // gives 192 * 2540 / 96 = 5080.
        SIZEL extent = {::MulDiv(m_rect.Width(), kHimetricPerInch, dpi.cx),
                        ::MulDiv(m_rect.Height(), kHimetricPerInch, dpi.cy)};
        // A control that sizes itself may refuse; its in-place rectangle still rules.
        m_pObject->SetExtent(DVASPECT_CONTENT, &extent);
        // Connected before activation, so that the events of the first load are seen.
        ConnectEvents();
        // The control calls back into the in-place site from inside this verb, so
        // OnInPlaceActivate and GetWindowContext can run before it returns.
        hr = m_pObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, pClientSite, 0, hWndHost, &m_rect);
    }
    if (SUCCEEDED(hr)) {
        // OnInPlaceActivate may have fetched the pointer already; asking again would overwrite it
        // and lose a reference.
        if (!m_pInPlaceObject)
            m_pObject->QueryInterface(IID_IOleInPlaceObject, (void**)&m_pInPlaceObject);
        if (!m_pInPlaceObject || FAILED(m_pInPlaceObject->GetWindow(&hWnd)) || !::IsWindow(hWnd))
            hr = E_FAIL;  // windowless controls are not hosted
    }
    if (SUCCEEDED(hr) && !pWndCtrl->SubclassWindow(hWnd))
        hr = E_FAIL;
    // m_pWndCtrl is not set yet at this point, so ReleaseControl finds a window the control may
    // have made through m_pInPlaceObject.
    if (FAILED(hr)) {
        ReleaseControl();
        return hr;
    }
    // The two pointers are set as a pair once nothing can fail any more. ReleaseControl clears
    // both, and the destructor clears the one in the CWnd, so the wrapper is not left pointing at
    // a dead site.
    m_pWndCtrl = pWndCtrl;
    pWndCtrl->m_pCtrlSite = this;
    ::SetWindowLongPtr(hWnd, GWLP_ID, (LONG_PTR)nID);
    // Optional: without it TranslateAccelerator falls back on the active object the control gave
    // to the frame.
    if (FAILED(m_pObject->QueryInterface(IID_IOleInPlaceActiveObject, (void**)&m_pActiveObject)))
        m_pActiveObject = nullptr;
    // WS_VISIBLE is the one bit of dwStyle used here. It is applied after activation, because
    // in-place activation shows the control.
    if (!(dwStyle & WS_VISIBLE))
        ::ShowWindow(hWnd, SW_HIDE);
    return S_OK;
}

// Closes the control and lets go of it, but leaves the site in the container's list. It serves
// both a running control and one whose start failed halfway; with neither an object nor a wrapper
// left it does nothing, so it can be called again.
void COleControlSite::ReleaseControl()
{
    if (!m_pObject && !m_pWndCtrl)
        return;
    CKeepAlive keep(this);
    // Read before Close, after which the control may no longer be able to name its window.
    HWND hWnd = GetControlWindow();
    // A control that failed to start was never wrapped; its window may stand all the same.
    if (!m_pWndCtrl && m_pInPlaceObject && FAILED(m_pInPlaceObject->GetWindow(&hWnd)))
        hWnd = nullptr;
    // Comes first because the connection point is looked up through m_pObject, and so that the
    // sink is detached before closing makes the control fire more events.
    DisconnectEvents();
    if (m_pObject) {
        // SetClientSite(nullptr) after Close makes the control give up its reference to the site;
        // otherwise the two could keep each other alive.
        m_pObject->Close(OLECLOSE_NOSAVE);
        m_pObject->SetClientSite(nullptr);
    }
    // A window the control left behind goes while the control still lives.
    if (hWnd && ::IsWindow(hWnd))
        ::DestroyWindow(hWnd);
    if (m_pWndCtrl) {
        m_pWndCtrl->m_pCtrlSite = nullptr;
        m_pWndCtrl = nullptr;
    }
    // If this site was the UI-active one, the container forgets it here and releases the active
    // object it got from the control.
    if (m_pCtrlCont)
        m_pCtrlCont->OnUIDeactivate(this);
    m_bInPlaceActive = FALSE;
    m_bUIActive = FALSE;
    // Released last, since the steps above still call the control or destroy its window.
    ReleaseInterface(m_pActiveObject);
    ReleaseInterface(m_pInPlaceObject);
    ReleaseInterface(m_pObject);
}

// ReleaseControl followed by removal from the container. RemoveSite drops the container's
// reference, often the last one, so the keep-alive has to span both calls.
BOOL COleControlSite::DestroyControl()
{
    CKeepAlive keep(this);
    // Noted first, because ReleaseControl sets m_pObject to null.
    BOOL bHadControl = m_pObject != nullptr;
    ReleaseControl();
    if (m_pCtrlCont)
        m_pCtrlCont->RemoveSite(this);
    return bHadControl;
}

// Works in two passes: position and size go to the control through SetObjectRects, so that its own
// idea of its rectangle stays in step with m_rect, then z-order, visibility and frame changes go
// directly to the window.
BOOL COleControlSite::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    HWND hWnd = GetControlWindow();
    if (!hWnd)
        return FALSE;
    CKeepAlive keep(this);
    BOOL bOk = TRUE;
    if ((nFlags & (SWP_NOMOVE | SWP_NOSIZE)) != (SWP_NOMOVE | SWP_NOSIZE)) {
        CRect rect = m_rect;
        if (!(nFlags & SWP_NOMOVE)) {
            // The far edges are shifted before left and top are overwritten, since the shift is
            // measured from the old ones. Moving (10, 20, 110, 70) to x = 30, y = 25 gives right =
            // 110 + 20 = 130 and bottom = 70 + 5 = 75, so the size stays 100 by 50.
            rect.right += x - rect.left;
            rect.bottom += y - rect.top;
            rect.left = x;
            rect.top = y;
        }
        if (!(nFlags & SWP_NOSIZE)) {
            // Measured from the left and top that the move above may just have changed.
            rect.right = rect.left + cx;
            rect.bottom = rect.top + cy;
        }
        // Stored before the control is told, so a callback made during SetObjectRects already sees
        // the new rectangle.
        m_rect = rect;
        if (m_pInPlaceObject)
            bOk = SUCCEEDED(m_pInPlaceObject->SetObjectRects(&m_rect, &m_rect));
        else
            bOk = ::SetWindowPos(hWnd, nullptr, rect.left, rect.top, rect.Width(), rect.Height(),
                                 SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // Asked again because the control may have destroyed its window while it was being resized.
    hWnd = GetControlWindow();
    if (hWnd && (!(nFlags & SWP_NOZORDER) || (nFlags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED)))) {
        // The zeros are ignored, as SWP_NOMOVE and SWP_NOSIZE are added to the caller's flags.
        if (!::SetWindowPos(hWnd, AfxGetSafeHwnd(pWndInsertAfter), 0, 0, 0, 0, nFlags | SWP_NOMOVE | SWP_NOSIZE))
            bOk = FALSE;
    }
    return bOk;
}

// Activates the control's user interface, which normally brings the focus along, and answers the
// window that had the focus before the call.
CWnd* COleControlSite::SetFocus()
{
    HWND hWndOld = ::GetFocus();
    if (m_pObject && GetControlWindow()) {
        CKeepAlive keep(this);
        m_pObject->DoVerb(OLEIVERB_UIACTIVATE, nullptr, &m_xOleClientSite, 0, HostWindow(), &m_rect);
        // A control that took UI activation without taking the focus still gets it.
        HWND hWnd = GetControlWindow();
        // The focus may rightly sit in a child window of the control, such as an edit field;
        // setting it on the outer window would take it away from there.
        HWND hFocus = ::GetFocus();
        if (hWnd && hFocus != hWnd && !::IsChild(hWnd, hFocus))
            ::SetFocus(hWnd);
    }
    return CWnd::FromHandle(hWndOld);
}

BOOL COleControlSite::TranslateAccelerator(MSG* pMsg)
{
    LPOLEINPLACEACTIVEOBJECT pActive = m_pActiveObject;
    // The container's active object belongs to whichever site is UI active, so it may stand in
    // only when that is this one.
    if (!pActive && m_pCtrlCont && m_pCtrlCont->m_pSiteUIActive == this)
        pActive = m_pCtrlCont->m_pActiveObject;
    if (!pActive)
        return FALSE;
    CKeepAlive keep(this);
    // Handling the key may close the control and release the member this pointer came from, so the
    // call holds a reference of its own.
    pActive->AddRef();
    HRESULT hr = pActive->TranslateAccelerator(pMsg);
    pActive->Release();
    // S_FALSE is a success code too, but means the key was not used; SUCCEEDED would swallow such
    // keys.
    return hr == S_OK;
}

// Answers for the ambient properties the host window did not supply. FALSE means the property is
// unknown here, which Invoke reports as DISP_E_MEMBERNOTFOUND.
BOOL COleControlSite::GetAmbientDefault(DISPID dispid, VARIANT* pvar)
{
    switch (dispid) {
    // User mode tells the control that it is running and not being laid out in a designer.
    case DISPID_AMBIENT_USERMODE:
    case DISPID_AMBIENT_AUTOCLIP:
        SetBoolVariant(pvar, TRUE);
        return TRUE;
    case DISPID_AMBIENT_UIDEAD:
    case DISPID_AMBIENT_SHOWGRABHANDLES:
    case DISPID_AMBIENT_SHOWHATCHING:
    case DISPID_AMBIENT_MESSAGEREFLECT:
    case DISPID_AMBIENT_DISPLAYASDEFAULT:
    case DISPID_AMBIENT_SUPPORTSMNEMONICS:
        SetBoolVariant(pvar, FALSE);
        return TRUE;
    case DISPID_AMBIENT_LOCALEID:
        SetLongVariant(pvar, (long)::GetUserDefaultLCID());
        return TRUE;
    case DISPID_AMBIENT_BACKCOLOR:  // OLE colours: the system colour with the high bit
        // COLOR_WINDOW is 5, so the control gets 0x80000005, which it resolves to the user's
        // current window colour.
        SetLongVariant(pvar, (long)(0x80000000UL | COLOR_WINDOW));
        return TRUE;
    case DISPID_AMBIENT_FORECOLOR:
        SetLongVariant(pvar, (long)(0x80000000UL | COLOR_WINDOWTEXT));
        return TRUE;
    case DISPID_AMBIENT_DISPLAYNAME:
        pvar->bstrVal = AfxAllocSysString(m_strWindowName);
        // The type is set only once the string exists, so a failed allocation leaves the variant
        // empty. On success the string belongs to the control that asked.
        if (!pvar->bstrVal)
            return FALSE;
        pvar->vt = VT_BSTR;
        return TRUE;
    default:
        return FALSE;
    }
}

// Asks the control for its default event interface through IProvideClassInfo2 alone. A control
// without it still runs, but its events are not connected.
HRESULT COleControlSite::FindEventInterface(IID* piid)
{
    *piid = IID_NULL;
    IProvideClassInfo2* pInfo = nullptr;
    if (FAILED(m_pObject->QueryInterface(IID_IProvideClassInfo2, (void**)&pInfo)) || !pInfo)
        return E_NOINTERFACE;
    HRESULT hr = pInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, piid);
    pInfo->Release();
    // A success that names no interface counts as a failure, so ConnectEvents goes on only with a
    // real IID.
    if (SUCCEEDED(hr) && IsEqualIID(*piid, IID_NULL))
        hr = E_NOINTERFACE;
    if (FAILED(hr))
        *piid = IID_NULL;
    return hr;
}

// Failures are silent, since a control may have no events. A cookie of 0 in m_dwEventSink means
// not connected.
void COleControlSite::ConnectEvents()
{
    if (m_dwEventSink || FAILED(FindEventInterface(&m_iidEvents)))
        return;
    IConnectionPointContainer* pContainer = nullptr;
    if (FAILED(m_pObject->QueryInterface(IID_IConnectionPointContainer, (void**)&pContainer)) || !pContainer)
        return;
    IConnectionPoint* pPoint = nullptr;
    if (SUCCEEDED(pContainer->FindConnectionPoint(m_iidEvents, &pPoint)) && pPoint) {
        DWORD dwCookie = 0;
        // During Advise the control asks the sink for its event interface, and the sink compares
        // with m_iidEvents, so that field has to be filled before this call.
        if (SUCCEEDED(pPoint->Advise(&m_xEventSink, &dwCookie)))
            m_dwEventSink = dwCookie;
        pPoint->Release();
    }
    pContainer->Release();
}

void COleControlSite::DisconnectEvents()
{
    if (!m_dwEventSink || !m_pObject)
        return;
    DWORD dwCookie = m_dwEventSink;
    // Cleared before the control is called, so that a nested call returns at the top and does not
    // unadvise twice.
    m_dwEventSink = 0;
    IConnectionPointContainer* pContainer = nullptr;
    if (FAILED(m_pObject->QueryInterface(IID_IConnectionPointContainer, (void**)&pContainer)) || !pContainer)
        return;
    IConnectionPoint* pPoint = nullptr;
    if (SUCCEEDED(pContainer->FindConnectionPoint(m_iidEvents, &pPoint)) && pPoint) {
        pPoint->Unadvise(dwCookie);
        pPoint->Release();
    }
    pContainer->Release();
}

// ---- IOleClientSite

AFX_PART_IUNKNOWN(COleControlSite, OleClientSite)

STDMETHODIMP COleControlSite::XOleClientSite::SaveObject()
{
    return E_NOTIMPL;
}

STDMETHODIMP COleControlSite::XOleClientSite::GetMoniker(DWORD, DWORD, LPMONIKER* ppmk)
{
    if (ppmk)
        *ppmk = nullptr;
    return E_NOTIMPL;
}

// Tells the control that it cannot reach its siblings through an IOleContainer.
STDMETHODIMP COleControlSite::XOleClientSite::GetContainer(LPOLECONTAINER* ppContainer)
{
    if (ppContainer)
        *ppContainer = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP COleControlSite::XOleClientSite::ShowObject()
{
    return S_OK;
}

STDMETHODIMP COleControlSite::XOleClientSite::OnShowWindow(BOOL)
{
    return S_OK;
}

STDMETHODIMP COleControlSite::XOleClientSite::RequestNewObjectLayout()
{
    return E_NOTIMPL;
}

// ---- IOleInPlaceSite

AFX_PART_IUNKNOWN(COleControlSite, OleIPSite)

STDMETHODIMP COleControlSite::XOleIPSite::GetWindow(HWND* phwnd)
{
    METHOD_PROLOGUE(COleControlSite, OleIPSite)
    if (!phwnd)
        return E_POINTER;
    *phwnd = pThis->HostWindow();
    return *phwnd ? S_OK : E_FAIL;
}

STDMETHODIMP COleControlSite::XOleIPSite::ContextSensitiveHelp(BOOL)
{
    return E_NOTIMPL;
}

// S_FALSE refuses activation once the host window is gone.
STDMETHODIMP COleControlSite::XOleIPSite::CanInPlaceActivate()
{
    METHOD_PROLOGUE(COleControlSite, OleIPSite)
    return pThis->HostWindow() ? S_OK : S_FALSE;
}

STDMETHODIMP COleControlSite::XOleIPSite::OnInPlaceActivate()
{
    METHOD_PROLOGUE(COleControlSite, OleIPSite)
    pThis->m_bInPlaceActive = TRUE;
    // Fetched during activation, so that SetObjectRects and UIDeactivate can reach the control
    // before DoVerb has returned to CreateControl.
    if (!pThis->m_pInPlaceObject && pThis->m_pObject &&
        FAILED(pThis->m_pObject->QueryInterface(IID_IOleInPlaceObject, (void**)&pThis->m_pInPlaceObject)))
        pThis->m_pInPlaceObject = nullptr;
    return S_OK;
}

STDMETHODIMP COleControlSite::XOleIPSite::OnUIActivate()
{
    METHOD_PROLOGUE(COleControlSite, OleIPSite)
    if (pThis->m_pCtrlCont)
        pThis->m_pCtrlCont->OnUIActivate(pThis);
    // Set after the container has been told, which first sends the previously active site out of
    // its UI-active state.
    pThis->m_bUIActive = TRUE;
    return S_OK;
}

STDMETHODIMP COleControlSite::XOleIPSite::GetWindowContext(LPOLEINPLACEFRAME* ppFrame, LPOLEINPLACEUIWINDOW* ppDoc,
                                                           LPRECT lprcPosRect, LPRECT lprcClipRect,
                                                           LPOLEINPLACEFRAMEINFO lpFrameInfo)
{
    METHOD_PROLOGUE(COleControlSite, OleIPSite)
    if (!ppFrame || !ppDoc || !lprcPosRect || !lprcClipRect || !lpFrameInfo)
        return E_POINTER;
    *ppFrame = nullptr;
    *ppDoc = nullptr;  // the frame is the document window too
    HWND hWndHost = pThis->HostWindow();
    if (!hWndHost)
        return E_FAIL;
    // m_pCtrlCont needs no test here: HostWindow answers a window only when there is a container.
    HRESULT hr = pThis->m_pCtrlCont->InternalQueryInterface(&IID_IOleInPlaceFrame, (void**)ppFrame);
    if (FAILED(hr))
        return hr;
    *lprcPosRect = pThis->m_rect;
    *lprcClipRect = pThis->m_rect;
    lpFrameInfo->fMDIApp = FALSE;
    // The same top-level window that the frame's own GetWindow answers.
    lpFrameInfo->hwndFrame = ::GetAncestor(hWndHost, GA_ROOT);
    lpFrameInfo->haccel = nullptr;
    // No accelerator table is offered, so the control has none of the frame's keys to look out
    // for.
    lpFrameInfo->cAccelEntries = 0;
    return S_OK;
}

STDMETHODIMP COleControlSite::XOleIPSite::Scroll(SIZE)
{
    return E_NOTIMPL;
}

STDMETHODIMP COleControlSite::XOleIPSite::OnUIDeactivate(BOOL)
{
    METHOD_PROLOGUE(COleControlSite, OleIPSite)
    pThis->m_bUIActive = FALSE;
    if (pThis->m_pCtrlCont)
        pThis->m_pCtrlCont->OnUIDeactivate(pThis);
    return S_OK;
}

// m_pInPlaceObject is kept, because the control still exists and may be moved, activated again or
// closed through it.
STDMETHODIMP COleControlSite::XOleIPSite::OnInPlaceDeactivate()
{
    METHOD_PROLOGUE(COleControlSite, OleIPSite)
    pThis->m_bInPlaceActive = FALSE;
    pThis->m_bUIActive = FALSE;
    return S_OK;
}

STDMETHODIMP COleControlSite::XOleIPSite::DiscardUndoState()
{
    return S_OK;
}

// No undo state is kept, so only the deactivation is carried out.
STDMETHODIMP COleControlSite::XOleIPSite::DeactivateAndUndo()
{
    METHOD_PROLOGUE(COleControlSite, OleIPSite)
    if (pThis->m_pInPlaceObject)
        pThis->m_pInPlaceObject->UIDeactivate();
    return S_OK;
}

// The control's wish is granted as it stands. The new rectangle takes effect through
// SetObjectRects, by which a site is expected to answer this request; the clip rectangle is the
// same as the position.
STDMETHODIMP COleControlSite::XOleIPSite::OnPosRectChange(LPCRECT lprcPosRect)
{
    METHOD_PROLOGUE(COleControlSite, OleIPSite)
    if (!lprcPosRect)
        return E_POINTER;
    pThis->m_rect = *lprcPosRect;
    if (pThis->m_pInPlaceObject)
        pThis->m_pInPlaceObject->SetObjectRects(&pThis->m_rect, &pThis->m_rect);
    return S_OK;
}

// ---- IOleControlSite

AFX_PART_IUNKNOWN(COleControlSite, OleControlSite)

STDMETHODIMP COleControlSite::XOleControlSite::OnControlInfoChanged()
{
    return S_OK;
}

STDMETHODIMP COleControlSite::XOleControlSite::LockInPlaceActive(BOOL)
{
    return E_NOTIMPL;
}

STDMETHODIMP COleControlSite::XOleControlSite::GetExtendedControl(LPDISPATCH* ppDisp)
{
    if (ppDisp)
        *ppDisp = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP COleControlSite::XOleControlSite::TransformCoords(POINTL* pPtlHimetric, POINTF* pPtfContainer,
                                                               DWORD dwFlags)
{
    if (!pPtlHimetric || !pPtfContainer)
        return E_POINTER;
    // The container's units are the host window's pixels.
    SIZE dpi = ScreenPixelsPerInch();
    // Only the direction flags are looked at, so positions and sizes are scaled alike, without an
    // offset. If both directions are set, this one wins.
    if (dwFlags & XFORMCOORDS_HIMETRICTOCONTAINER) {
        // At 96 dpi, 1270 HIMETRIC become 1270 * 96 / 2540 = 48 pixels. The cast makes the whole
        // calculation floating point, so fractions of a pixel are kept.
        pPtfContainer->x = (float)pPtlHimetric->x * dpi.cx / kHimetricPerInch;
        pPtfContainer->y = (float)pPtlHimetric->y * dpi.cy / kHimetricPerInch;
        return S_OK;
    }
    if (dwFlags & XFORMCOORDS_CONTAINERTOHIMETRIC) {
        // The cast to long cuts towards zero, so half a unit is added away from zero first. At 96
        // dpi 10 pixels are 264.58, which becomes 265.08 and then 265; -10 pixels give -265.
        pPtlHimetric->x = (long)(pPtfContainer->x * kHimetricPerInch / dpi.cx + (pPtfContainer->x < 0 ? -0.5f : 0.5f));
        pPtlHimetric->y = (long)(pPtfContainer->y * kHimetricPerInch / dpi.cy + (pPtfContainer->y < 0 ? -0.5f : 0.5f));
        return S_OK;
    }
    return E_INVALIDARG;
}

STDMETHODIMP COleControlSite::XOleControlSite::TranslateAccelerator(LPMSG, DWORD)
{
    // The host's accelerators had the key before the control did.
    return S_FALSE;
}

STDMETHODIMP COleControlSite::XOleControlSite::OnFocus(BOOL)
{
    return S_OK;
}

STDMETHODIMP COleControlSite::XOleControlSite::ShowPropertyFrame()
{
    return E_NOTIMPL;
}

// ---- ambient properties

AFX_PART_IUNKNOWN(COleControlSite, AmbientProps)

STDMETHODIMP COleControlSite::XAmbientProps::GetTypeInfoCount(UINT* pctinfo)
{
    if (!pctinfo)
        return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

STDMETHODIMP COleControlSite::XAmbientProps::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo)
{
    if (ppTInfo)
        *ppTInfo = nullptr;
    return E_NOTIMPL;
}

// Ambient properties are asked for by their fixed DISPIDs, so no name is resolved, and each slot
// is still filled with DISPID_UNKNOWN.
STDMETHODIMP COleControlSite::XAmbientProps::GetIDsOfNames(REFIID, LPOLESTR*, UINT cNames, LCID, DISPID* rgDispId)
{
    for (UINT i = 0; rgDispId && i < cNames; i++)
        rgDispId[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

// Read-only and without arguments: a put, a plain method call or an indexed get is refused before
// the host is asked.
STDMETHODIMP COleControlSite::XAmbientProps::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags,
                                                    DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO*, UINT*)
{
    METHOD_PROLOGUE(COleControlSite, AmbientProps)
    if (!IsEqualIID(riid, IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    // Tested as a bit, because callers may combine the property-get flag with DISPATCH_METHOD.
    if (!(wFlags & DISPATCH_PROPERTYGET))
        return DISP_E_MEMBERNOTFOUND;
    if (pDispParams && pDispParams->cArgs)
        return DISP_E_BADPARAMCOUNT;
    if (!pVarResult)
        return E_INVALIDARG;
    try {
        CKeepAlive keep(pThis);
        ::VariantInit(pVarResult);
        CWnd* pHost = pThis->m_pCtrlCont ? pThis->m_pCtrlCont->m_pWnd : nullptr;
        // The host goes first and may override a default. If it declines, whatever it left in the
        // variant is cleared before the default is written.
        if (pHost && pHost->OnAmbientProperty(pThis, dispIdMember, pVarResult))
            return S_OK;
        ::VariantClear(pVarResult);
        return pThis->GetAmbientDefault(dispIdMember, pVarResult) ? S_OK : DISP_E_MEMBERNOTFOUND;
    } catch (...) {
        ::VariantInit(pVarResult);
        // A C++ exception must not cross the COM boundary into the control, so it becomes an error
        // code with an empty result.
        return E_UNEXPECTED;
    }
}

// ---- the event sink

STDMETHODIMP_(ULONG) COleControlSite::XEventSink::AddRef()
{
    METHOD_PROLOGUE(COleControlSite, EventSink)
    return pThis->ExternalAddRef();
}

STDMETHODIMP_(ULONG) COleControlSite::XEventSink::Release()
{
    METHOD_PROLOGUE(COleControlSite, EventSink)
    return pThis->ExternalRelease();
}

// The sink has its own lookup and does not use the site's interface map. There IID_IDispatch leads
// to the ambient properties, so a control asking for IDispatch would send its events to the wrong
// Invoke.
STDMETHODIMP COleControlSite::XEventSink::QueryInterface(REFIID iid, LPVOID* ppvObj)
{
    METHOD_PROLOGUE(COleControlSite, EventSink)
    if (!ppvObj)
        return E_POINTER;
    // The control's event interface is a dispinterface, called through IDispatch, so the same
    // pointer serves for it. The IID_NULL test keeps an unset m_iidEvents from matching.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) ||
        (!IsEqualIID(pThis->m_iidEvents, IID_NULL) && IsEqualIID(iid, pThis->m_iidEvents))) {
        *ppvObj = static_cast<IDispatch*>(this);
        // Counted on the site, as the sink is a part of it; a connected control thereby keeps the
        // site alive until Unadvise.
        pThis->ExternalAddRef();
        return S_OK;
    }
    *ppvObj = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP COleControlSite::XEventSink::GetTypeInfoCount(UINT* pctinfo)
{
    if (!pctinfo)
        return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

STDMETHODIMP COleControlSite::XEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo)
{
    if (ppTInfo)
        *ppTInfo = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP COleControlSite::XEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT cNames, LCID, DISPID* rgDispId)
{
    for (UINT i = 0; rgDispId && i < cNames; i++)
        rgDispId[i] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

// Hands the event to the host window under the control's m_nID. The handler may destroy the
// control or the host, hence the keep-alive.
STDMETHODIMP COleControlSite::XEventSink::Invoke(DISPID dispIdMember, REFIID, LCID, WORD, DISPPARAMS* pDispParams,
                                                 VARIANT* pVarResult, EXCEPINFO*, UINT* puArgErr)
{
    METHOD_PROLOGUE(COleControlSite, EventSink)
    if (pVarResult)
        ::VariantInit(pVarResult);
    try {
        CKeepAlive keep(pThis);
        // Events that still come while the control is being closed are dropped.
        CWnd* pHost = pThis->m_pCtrlCont ? pThis->m_pCtrlCont->m_pWnd : nullptr;
        if (!pHost || !pThis->m_pObject)
            return S_OK;
        HRESULT hr = S_OK;
        if (!pHost->OnEvent(pThis->m_nID, dispIdMember, pDispParams, puArgErr, &hr))
            return S_OK;  // an event nobody handles is no error of the control's
        // The handler's own result reaches the control only when OnEvent says that the event was
        // handled.
        return hr;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// ---- COleControlContainer ------------------------------------------------------------

IMPLEMENT_DYNAMIC(COleControlContainer, CCmdTarget)

BEGIN_INTERFACE_MAP(COleControlContainer, CCmdTarget)
    INTERFACE_PART(COleControlContainer, IID_IOleInPlaceFrame, OleIPFrame)
    INTERFACE_PART(COleControlContainer, IID_IOleInPlaceUIWindow, OleIPFrame)
    INTERFACE_PART(COleControlContainer, IID_IOleWindow, OleIPFrame)
END_INTERFACE_MAP()

COleControlContainer::COleControlContainer(CWnd* pWnd) : m_pWnd(pWnd) {}

COleControlContainer::~COleControlContainer()
{
    ReleaseInterface(m_pActiveObject);
}

// Finds the site whose control window is hWnd or contains it, since the focus is often in a window
// inside the control.
COleControlSite* COleControlContainer::FindSite(HWND hWnd) const
{
    if (!hWnd)
        return nullptr;
    for (COleControlSite* pSite : m_sites) {
        HWND hWndCtrl = pSite->GetControlWindow();
        if (hWndCtrl && (hWndCtrl == hWnd || ::IsChild(hWndCtrl, hWnd)))
            return pSite;
    }
    return nullptr;
}

BOOL COleControlContainer::PreTranslateMessage(MSG* pMsg)
{
    // Only keyboard messages are offered to controls; the others go on as usual.
    if (!pMsg || pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST)
        return FALSE;
    COleControlSite* pSite = FindSite(pMsg->hwnd);
    return pSite ? pSite->TranslateAccelerator(pMsg) : FALSE;
}

// Takes down the remaining sites and cuts the tie to the host. Later callbacks find m_pWnd null
// and answer without a host.
void COleControlContainer::OnHostDestroy()
{
    CKeepAlive keep(this);
    // The list is read afresh on each round, because closing one control may remove other sites as
    // well.
    while (!m_sites.empty()) {
        size_t nSites = m_sites.size();
        m_sites.back()->DestroyControl();
        // Guards against an endless loop: if 3 sites are still 3 after DestroyControl, the last is
        // taken off here and its reference dropped.
        if (m_sites.size() == nSites) {  // a site that did not take itself out
            COleControlSite* pSite = m_sites.back();
            m_sites.pop_back();
            pSite->ExternalRelease();
        }
    }
    ReleaseInterface(m_pActiveObject);
    if (m_pWnd) {
        if (m_pWnd->m_pCtrlCont == this)
            m_pWnd->m_pCtrlCont = nullptr;
        // Cleared before the release, so a second call does not give the host's reference back
        // twice. The keep-alive holds the container until the function ends.
        m_pWnd = nullptr;
        ExternalRelease();  // the host's reference
    }
}

// Takes over a reference from the caller: the count is not raised here, yet RemoveSite and
// OnHostDestroy release it.
void COleControlContainer::AddSite(COleControlSite* pSite)
{
    m_sites.push_back(pSite);
}

// A site that is not in the list is ignored, so the release happens once even when this is called
// again.
void COleControlContainer::RemoveSite(COleControlSite* pSite)
{
    for (auto it = m_sites.begin(); it != m_sites.end(); ++it) {
        if (*it == pSite) {
            // Erased before the calls below, which may run other code that walks or changes the
            // list. The iterator is invalid from here on, hence the return.
            m_sites.erase(it);
            OnUIDeactivate(pSite);
            pSite->ExternalRelease();  // the container's reference
            return;
        }
    }
}

void COleControlContainer::OnUIActivate(COleControlSite* pSite)
{
    COleControlSite* pOld = m_pSiteUIActive;
    // Recorded before the old control is deactivated: its OnUIDeactivate callback then no longer
    // matches m_pSiteUIActive, and cannot clear the new site or release the new active object.
    m_pSiteUIActive = pSite;
    if (pOld && pOld != pSite && pOld->m_pInPlaceObject)
        pOld->m_pInPlaceObject->UIDeactivate();
}

// A late notice from a site that is no longer the active one changes nothing.
void COleControlContainer::OnUIDeactivate(COleControlSite* pSite)
{
    if (m_pSiteUIActive == pSite) {
        m_pSiteUIActive = nullptr;
        ReleaseInterface(m_pActiveObject);
    }
}

// ---- IOleInPlaceFrame

AFX_PART_IUNKNOWN(COleControlContainer, OleIPFrame)

STDMETHODIMP COleControlContainer::XOleIPFrame::GetWindow(HWND* phwnd)
{
    METHOD_PROLOGUE(COleControlContainer, OleIPFrame)
    if (!phwnd)
        return E_POINTER;
    *phwnd = pThis->m_pWnd ? ::GetAncestor(pThis->m_pWnd->m_hWnd, GA_ROOT) : nullptr;
    return *phwnd ? S_OK : E_FAIL;
}

STDMETHODIMP COleControlContainer::XOleIPFrame::ContextSensitiveHelp(BOOL)
{
    return E_NOTIMPL;
}

// The frame gives up no border for toolbars, and RequestBorderSpace answers the same.
STDMETHODIMP COleControlContainer::XOleIPFrame::GetBorder(LPRECT)
{
    return INPLACE_E_NOTOOLSPACE;
}

STDMETHODIMP COleControlContainer::XOleIPFrame::RequestBorderSpace(LPCBORDERWIDTHS)
{
    return INPLACE_E_NOTOOLSPACE;
}

STDMETHODIMP COleControlContainer::XOleIPFrame::SetBorderSpace(LPCBORDERWIDTHS pborderwidths)
{
    // No tool space to give; asking for none is fine.
    if (!pborderwidths || (!pborderwidths->left && !pborderwidths->top && !pborderwidths->right &&
                           !pborderwidths->bottom))
        return S_OK;
    return INPLACE_E_NOTOOLSPACE;
}

// The new object is counted before the old one is released, in case both are the same, and the
// member is changed before Release, which may call back. Null just clears it.
STDMETHODIMP COleControlContainer::XOleIPFrame::SetActiveObject(LPOLEINPLACEACTIVEOBJECT pActiveObject, LPCOLESTR)
{
    METHOD_PROLOGUE(COleControlContainer, OleIPFrame)
    if (pActiveObject)
        pActiveObject->AddRef();
    LPOLEINPLACEACTIVEOBJECT pOld = pThis->m_pActiveObject;
    pThis->m_pActiveObject = pActiveObject;
    if (pOld)
        pOld->Release();
    return S_OK;
}

STDMETHODIMP COleControlContainer::XOleIPFrame::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS)
{
    return E_NOTIMPL;  // controls merge no menus here
}

// Menu, status text and modeless requests are accepted and ignored, so a control that makes them
// carries on.
STDMETHODIMP COleControlContainer::XOleIPFrame::SetMenu(HMENU, HOLEMENU, HWND)
{
    return S_OK;
}

STDMETHODIMP COleControlContainer::XOleIPFrame::RemoveMenus(HMENU)
{
    return S_OK;
}

STDMETHODIMP COleControlContainer::XOleIPFrame::SetStatusText(LPCOLESTR)
{
    return S_OK;
}

STDMETHODIMP COleControlContainer::XOleIPFrame::EnableModeless(BOOL)
{
    return S_OK;
}

// S_FALSE tells the control that the frame did not use the key, in keeping with the empty
// accelerator table from GetWindowContext.
STDMETHODIMP COleControlContainer::XOleIPFrame::TranslateAccelerator(LPMSG, WORD)
{
    return S_FALSE;
}
