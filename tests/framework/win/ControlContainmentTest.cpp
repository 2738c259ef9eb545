// Control containment: a control of the tests' own (registered for the
// process only) hosted through CWnd::CreateControl, its events through the
// host's event sink map, its ambient properties, the program's own site
// class, the key hand-off, resizing, and the control's end; then the
// system's WebBrowser control, and classes that cannot be hosted.
#include "win/OccManager.h"
#include "win/Ole.h"

#include <gtest/gtest.h>

#include <exdisp.h>
#include <exdispid.h>
#include <mshtmdid.h>
#include <olectl.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// {5B1C7E40-93D2-4F6A-8C11-2E0D4A6B7C01}
const CLSID CLSID_KvTestControl = {0x5b1c7e40, 0x93d2, 0x4f6a, {0x8c, 0x11, 0x2e, 0x0d, 0x4a, 0x6b, 0x7c, 0x01}};
// Differs from the class above in the last byte and is not registered anywhere in these tests, so
// creating it has to fail.
const CLSID CLSID_KvNotRegistered = {0x5b1c7e40, 0x93d2, 0x4f6a, {0x8c, 0x11, 0x2e, 0x0d, 0x4a, 0x6b, 0x7c, 0x02}};
// GetGUID, FindConnectionPoint and Advise of the test control name this id. They have to agree, or
// the site finds no connection point and no event arrives.
const IID DIID_KvTestEvents = {0x5b1c7e40, 0x93d2, 0x4f6a, {0x8c, 0x11, 0x2e, 0x0d, 0x4a, 0x6b, 0x7c, 0x03}};
const IID IID_IKvSiteExtra = {0x5b1c7e40, 0x93d2, 0x4f6a, {0x8c, 0x11, 0x2e, 0x0d, 0x4a, 0x6b, 0x7c, 0x04}};

// What the program's own site adds to the framework's: an interface of its map.
struct IKvSiteExtra : public IUnknown {
    virtual int STDMETHODCALLTYPE SiteKind() = 0;
};
// Must not be 0, which m_nSiteKind uses for a site without the extra interface.
const int kSiteKind = 42;

// The test control's events (its default source interface).
enum : DISPID {
    EVT_PROGRESS = 1,    // (long, long)
    EVT_STATUS = 2,      // (BSTR)
    EVT_BEFORE = 3,      // (IDispatch*, VARIANT* by reference, BOOL* by reference)
    EVT_STATE = 4,       // (long, BOOL)
    EVT_NEWWINDOW = 5,   // (IDispatch** by reference, BOOL* by reference)
    EVT_QUIT = 6,        // ()
    EVT_SMALL = 7,       // (short, VARIANT)
    // No sink map has an entry for it; firing it shows what happens to an event nobody handles.
    EVT_UNHANDLED = 99,
};

const DISPID DISPID_KV_UNKNOWN_AMBIENT = 12345;

// How the next test control behaves.
enum class ControlMode { Normal, NotAControl, FailActivate, NoWindow };
// Copied into m_mode when a control is constructed. It has to be set before CreateControl, and a
// control already made keeps its mode.
ControlMode g_mode = ControlMode::Normal;

class CTestControl;
// Goes up in the constructor and down in the destructor of the test control. TearDown expects 0,
// so a reference that the hosting code does not release fails the test in which it was taken.
int g_nLiveControls = 0;
// A control that dies turns its entry to null and leaves it in place, so the positions of later
// controls hold and Control(i) gives no dangling pointer.
std::vector<CTestControl*> g_controls;  // every control made in the test, in order
int g_nLiveSites = 0;

const char kControlClass[] = "KvTestControlWnd";

LRESULT CALLBACK ControlWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// A minimal in-place control: a child window, a connection point for its
// events, its class information, and the host questions a real control asks.
class CTestControl : public IOleObject,
                     public IOleInPlaceObject,
                     public IOleInPlaceActiveObject,
                     public IConnectionPointContainer,
                     public IProvideClassInfo2 {
public:
    CTestControl() : m_mode(g_mode)
    {
        g_nLiveControls++;
        g_controls.push_back(this);
    }
    // Runs from the last Release. The window is normally gone by then through InPlaceDeactivate;
    // if not, DestroyWindow here still finds a whole object for ControlWndProc to write to.
    virtual ~CTestControl()
    {
        if (m_hWnd)
            ::DestroyWindow(m_hWnd);
        g_nLiveControls--;
        for (auto& p : g_controls) {
            if (p == this)
                p = nullptr;
        }
    }

    // ---- what the tests read and do
    HWND m_hWnd = nullptr;
    // A counted reference, taken in SetClientSite and given back when another site or null is set.
    IOleClientSite* m_pSite = nullptr;
    IDispatch* m_pSink = nullptr;
    RECT m_rcActivated = {};
    // Noted at activation, since the frame pointer itself is released when the control is
    // deactivated.
    BOOL m_bGotFrame = FALSE;
    std::vector<RECT> m_objectRects;
    std::vector<WPARAM> m_acceleratorKeys;  // offered to TranslateAccelerator
    std::vector<WPARAM> m_windowKeys;       // that reached the window
    int m_nUIActivations = 0;
    // Asked at activation, as the WebBrowser control asks for its download flags.
    HRESULT m_hrDownloadAmbient = E_FAIL;
    VARIANT m_varDownloadAmbient = {};
    int m_nSiteKind = 0;  // from the site's extra interface, 0 when not found
    // COM gives one IUnknown pointer per object, whichever interface is asked. These two come from
    // the client site and from the extra interface and must be equal if both are parts of one
    // site.
    IUnknown* m_pSiteIdentity = nullptr;
    IUnknown* m_pExtraIdentity = nullptr;

    // Asks the site the way a control does: its IDispatch, a property get, no arguments.
    // VariantInit overwrites pvar without freeing, so it must come in empty; what it holds
    // afterwards belongs to the caller.
    HRESULT AskAmbient(DISPID dispid, VARIANT* pvar)
    {
        IDispatch* pAmbient = nullptr;
        if (!m_pSite || FAILED(m_pSite->QueryInterface(IID_IDispatch, (void**)&pAmbient)))
            return E_NOINTERFACE;
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        ::VariantInit(pvar);
        HRESULT hr = pAmbient->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, pvar,
                                      nullptr, nullptr);
        pAmbient->Release();
        return hr;
    }

    // Fires an event; args in parameter order (they go out last first).
    HRESULT Fire(DISPID dispid, std::vector<VARIANT> args, UINT* puArgErr = nullptr)
    {
        if (!m_pSink)
            return E_UNEXPECTED;
        // COM passes arguments last first. Fire(EVT_PROGRESS, {30, 100}) sends 100 at index 0 and
        // 30 at index 1, and an error index counts in that order: 0 means the last parameter.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        // The variants are flat copies and are not cleared here, so strings stay with their owner
        // and by-reference pointers lead back to the test's variables. The data pointer is null
        // when there are no arguments.
        DISPPARAMS dp = {reversed.empty() ? nullptr : reversed.data(), nullptr, (UINT)reversed.size(), 0};
        UINT uArgErr = (UINT)-1;
        HRESULT hr = m_pSink->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &dp, nullptr, nullptr,
                                     &uArgErr);
        if (puArgErr)
            *puArgErr = uArgErr;
        return hr;
    }

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        // In this mode the object can be created and answers to IUnknown, but has none of the
        // interfaces a host needs.
        if (m_mode == ControlMode::NotAControl && !IsEqualIID(riid, IID_IUnknown))
            return E_NOINTERFACE;
        // Each of the five bases brings its own IUnknown, so the casts matter. IUnknown is
        // answered with the IOleObject part whichever interface the question came through, which
        // keeps the object's identity single; IOleWindow goes to the in-place object part.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleObject))
            *ppv = static_cast<IOleObject*>(this);
        else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceObject))
            *ppv = static_cast<IOleInPlaceObject*>(this);
        else if (IsEqualIID(riid, IID_IOleInPlaceActiveObject))
            *ppv = static_cast<IOleInPlaceActiveObject*>(this);
        else if (IsEqualIID(riid, IID_IConnectionPointContainer))
            *ppv = static_cast<IConnectionPointContainer*>(this);
        else if (IsEqualIID(riid, IID_IProvideClassInfo) || IsEqualIID(riid, IID_IProvideClassInfo2))
            *ppv = static_cast<IProvideClassInfo2*>(this);
        if (!*ppv)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    // A plain counter without interlocking, so the control has to stay on one thread.
    STDMETHOD_(ULONG, AddRef)() override { return (ULONG)++m_nRef; }
    STDMETHOD_(ULONG, Release)() override
    {
        LONG n = --m_nRef;
        if (n == 0)
            delete this;
        return (ULONG)n;
    }

    // IOleObject
    STDMETHOD(SetClientSite)(IOleClientSite* pSite) override
    {
        // The new site is counted before the old one is released, so setting the same site twice
        // cannot drop its last reference. Null stores nothing and lets the old site go, which the
        // count in g_nLiveSites depends on.
        if (pSite)
            pSite->AddRef();
        if (m_pSite)
            m_pSite->Release();
        m_pSite = pSite;
        return S_OK;
    }
    STDMETHOD(GetClientSite)(IOleClientSite** ppSite) override
    {
        *ppSite = m_pSite;
        if (m_pSite)
            m_pSite->AddRef();
        return S_OK;
    }
    STDMETHOD(SetHostNames)(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    STDMETHOD(Close)(DWORD) override
    {
        InPlaceDeactivate();
        return S_OK;
    }
    STDMETHOD(SetMoniker)(DWORD, IMoniker*) override { return E_NOTIMPL; }
    STDMETHOD(GetMoniker)(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    STDMETHOD(InitFromData)(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(GetClipboardData)(DWORD, IDataObject**) override { return E_NOTIMPL; }
    STDMETHOD(DoVerb)(LONG iVerb, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override
    {
        if (!m_pSite)
            return E_UNEXPECTED;
        // The window and rectangle arguments are ignored: the control asks its site for both.
        // OLEOBJ_S_INVALIDVERB is a success code, so a caller that tests with FAILED goes on as if
        // the verb had worked.
        if (iVerb != OLEIVERB_INPLACEACTIVATE && iVerb != OLEIVERB_UIACTIVATE && iVerb != OLEIVERB_SHOW)
            return OLEOBJ_S_INVALIDVERB;
        // UI activation has in-place activation as its first step, so all three verbs pass here; a
        // second verb finds the control active and does not make another window.
        HRESULT hr = ActivateInPlace();
        if (FAILED(hr))
            return hr;
        if (iVerb == OLEIVERB_UIACTIVATE)
            ActivateUI();
        return S_OK;
    }
    STDMETHOD(EnumVerbs)(IEnumOLEVERB**) override { return E_NOTIMPL; }
    STDMETHOD(Update)() override { return S_OK; }
    STDMETHOD(IsUpToDate)() override { return S_OK; }
    STDMETHOD(GetUserClassID)(CLSID* pClsid) override
    {
        *pClsid = CLSID_KvTestControl;
        return S_OK;
    }
    STDMETHOD(GetUserType)(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    STDMETHOD(SetExtent)(DWORD, SIZEL*) override { return S_OK; }
    STDMETHOD(GetExtent)(DWORD, SIZEL*) override { return E_NOTIMPL; }
    STDMETHOD(Advise)(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    STDMETHOD(Unadvise)(DWORD) override { return E_NOTIMPL; }
    STDMETHOD(EnumAdvise)(IEnumSTATDATA**) override { return E_NOTIMPL; }
    STDMETHOD(GetMiscStatus)(DWORD, DWORD* pdwStatus) override
    {
        *pdwStatus = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT |
                     OLEMISC_RECOMPOSEONRESIZE;
        return S_OK;
    }
    STDMETHOD(SetColorScheme)(LOGPALETTE*) override { return E_NOTIMPL; }

    // IOleWindow (both in-place interfaces)
    STDMETHOD(GetWindow)(HWND* phwnd) override
    {
        *phwnd = m_hWnd;
        return m_hWnd ? S_OK : E_FAIL;
    }
    STDMETHOD(ContextSensitiveHelp)(BOOL) override { return E_NOTIMPL; }

    // IOleInPlaceObject
    STDMETHOD(InPlaceDeactivate)() override
    {
        // The order matters. UI deactivation goes first because it still talks to the frame and
        // the in-place site; the window goes before the site hears of it; the two references are
        // released last.
        UIDeactivate();
        if (m_hWnd)
            ::DestroyWindow(m_hWnd);
        m_hWnd = nullptr;
        if (m_pInPlaceSite) {
            m_pInPlaceSite->OnInPlaceDeactivate();
            ReleaseInterface(m_pInPlaceSite);
        }
        ReleaseInterface(m_pFrame);
        return S_OK;
    }
    STDMETHOD(UIDeactivate)() override
    {
        if (m_bUIActive) {
            // Cleared before the calls out, so a call that comes back from the frame or the site
            // finds nothing more to do.
            m_bUIActive = FALSE;
            if (m_pFrame)
                m_pFrame->SetActiveObject(nullptr, nullptr);
            if (m_pInPlaceSite)
                m_pInPlaceSite->OnUIDeactivate(FALSE);
        }
        return S_OK;
    }
    STDMETHOD(SetObjectRects)(LPCRECT lprcPosRect, LPCRECT) override
    {
        // Recorded even without a window. MoveWindow wants sizes and not edges: the rectangle
        // (-2,-2)-(302,202) becomes 304 by 204 at (-2,-2).
        m_objectRects.push_back(*lprcPosRect);
        if (m_hWnd)
            ::MoveWindow(m_hWnd, lprcPosRect->left, lprcPosRect->top, lprcPosRect->right - lprcPosRect->left,
                         lprcPosRect->bottom - lprcPosRect->top, TRUE);
        return S_OK;
    }
    STDMETHOD(ReactivateAndUndo)() override { return E_NOTIMPL; }

    // IOleInPlaceActiveObject: F5 is the control's own accelerator.
    STDMETHOD(TranslateAccelerator)(LPMSG lpmsg) override
    {
        if (lpmsg->message != WM_KEYDOWN)
            return S_FALSE;
        // Keys are recorded whether or not they are taken. S_OK takes the key, so it must not
        // reach the window; S_FALSE gives it back to the message loop. With F5 and then A both are
        // listed here, but just A gets to m_windowKeys.
        m_acceleratorKeys.push_back(lpmsg->wParam);
        return lpmsg->wParam == VK_F5 ? S_OK : S_FALSE;
    }
    STDMETHOD(OnFrameWindowActivate)(BOOL) override { return S_OK; }
    STDMETHOD(OnDocWindowActivate)(BOOL) override { return S_OK; }
    STDMETHOD(ResizeBorder)(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    STDMETHOD(EnableModeless)(BOOL) override { return S_OK; }

    // IConnectionPointContainer
    STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** ppCP) override
    {
        *ppCP = nullptr;
        if (!IsEqualIID(riid, DIID_KvTestEvents))
            return CONNECT_E_NOCONNECTION;
        *ppCP = &m_point;
        // The point is a member of the control, so a reference to it is a reference to the
        // control.
        AddRef();
        return S_OK;
    }

    // IProvideClassInfo2
    STDMETHOD(GetClassInfo)(ITypeInfo** ppTI) override
    {
        *ppTI = nullptr;
        // Without type information the host has to learn the event interface from GetGUID below.
        return E_NOTIMPL;
    }
    STDMETHOD(GetGUID)(DWORD dwGuidKind, GUID* pGUID) override
    {
        if (dwGuidKind != GUIDKIND_DEFAULT_SOURCE_DISP_IID)
            return E_INVALIDARG;
        *pGUID = DIID_KvTestEvents;
        return S_OK;
    }

private:
    // The one connection point: one sink, found by the event interface as real controls ask for it.
    class CEventPoint : public IConnectionPoint {
    public:
        explicit CEventPoint(CTestControl* pOwner) : m_pOwner(pOwner) {}
        STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
        {
            *ppv = nullptr;
            if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IConnectionPoint))
                return E_NOINTERFACE;
            *ppv = static_cast<IConnectionPoint*>(this);
            AddRef();
            return S_OK;
        }
        // Counts go to the owner. The point has no life of its own, so a site that holds it keeps
        // the whole control alive.
        STDMETHOD_(ULONG, AddRef)() override { return m_pOwner->AddRef(); }
        STDMETHOD_(ULONG, Release)() override { return m_pOwner->Release(); }
        STDMETHOD(GetConnectionInterface)(IID* piid) override
        {
            *piid = DIID_KvTestEvents;
            return S_OK;
        }
        STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** ppCPC) override
        {
            *ppCPC = m_pOwner;
            m_pOwner->AddRef();
            return S_OK;
        }
        STDMETHOD(Advise)(IUnknown* pUnkSink, DWORD* pdwCookie) override
        {
            if (m_pOwner->m_pSink)
                return CONNECT_E_ADVISELIMIT;
            // The sink must answer to the event interface's own id and not merely to IDispatch.
            // The reference that QueryInterface takes is the one the control keeps until Unadvise.
            if (FAILED(pUnkSink->QueryInterface(DIID_KvTestEvents, (void**)&m_pOwner->m_pSink)))
                return CONNECT_E_CANNOTCONNECT;
            *pdwCookie = kCookie;
            return S_OK;
        }
        STDMETHOD(Unadvise)(DWORD dwCookie) override
        {
            if (dwCookie != kCookie || !m_pOwner->m_pSink)
                return CONNECT_E_NOCONNECTION;
            ReleaseInterface(m_pOwner->m_pSink);
            return S_OK;
        }
        STDMETHOD(EnumConnections)(IEnumConnections**) override { return E_NOTIMPL; }

    private:
        static const DWORD kCookie = 7;
        // Not counted: the owner contains this object, and a counted pointer back would keep the
        // owner alive for ever.
        CTestControl* m_pOwner;
    };
    CEventPoint m_point{this};

    HRESULT ActivateInPlace()
    {
        // Active already: without this a second window and a second OnInPlaceActivate would
        // follow.
        if (m_pInPlaceSite)
            return S_OK;
        if (FAILED(m_pSite->QueryInterface(IID_IOleInPlaceSite, (void**)&m_pInPlaceSite)))
            return E_NOINTERFACE;
        // Compared with S_OK and not tested with FAILED, because a site refuses with S_FALSE.
        if (m_pInPlaceSite->CanInPlaceActivate() != S_OK)
            return E_FAIL;
        m_pInPlaceSite->OnInPlaceActivate();
        HWND hWndParent = nullptr;
        m_pInPlaceSite->GetWindow(&hWndParent);
        IOleInPlaceUIWindow* pDoc = nullptr;
        RECT rcClip;
        OLEINPLACEFRAMEINFO info = {sizeof(info), FALSE, nullptr, nullptr, 0};
        // The rectangle that CreateControl was given comes back here from the site, relative to
        // the parent window.
        m_pInPlaceSite->GetWindowContext(&m_pFrame, &pDoc, &m_rcActivated, &rcClip, &info);
        m_bGotFrame = m_pFrame != nullptr;
        if (pDoc)
            pDoc->Release();
        if (m_mode != ControlMode::NoWindow) {
            const RECT& r = m_rcActivated;
            // WS_VISIBLE is set whatever style the host was asked for, so hiding the control is
            // left to the hosting code.
            m_hWnd = ::CreateWindowExA(0, kControlClass, "", WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                                       r.bottom - r.top, hWndParent, nullptr, ::GetModuleHandleA(nullptr), nullptr);
            ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, (LONG_PTR)this);
        }
        m_hrDownloadAmbient = AskAmbient(DISPID_AMBIENT_DLCONTROL, &m_varDownloadAmbient);
        IKvSiteExtra* pExtra = nullptr;
        if (SUCCEEDED(m_pSite->QueryInterface(IID_IKvSiteExtra, (void**)&pExtra))) {
            m_nSiteKind = pExtra->SiteKind();
            // Identities compared as pointers only; the references are given back at once.
            pExtra->QueryInterface(IID_IUnknown, (void**)&m_pExtraIdentity);
            m_pExtraIdentity->Release();
            pExtra->Release();
        }
        m_pSite->QueryInterface(IID_IUnknown, (void**)&m_pSiteIdentity);
        m_pSiteIdentity->Release();
        // The failure comes at the very end, with the window made and the site told, so the host
        // has to undo a complete activation.
        return m_mode == ControlMode::FailActivate ? E_FAIL : S_OK;
    }

    void ActivateUI()
    {
        if (m_bUIActive || !m_pInPlaceSite)
            return;
        // Set before the calls out: the focus change can bring another activation request, and the
        // guard above lets it count once.
        m_bUIActive = TRUE;
        m_nUIActivations++;
        // The site hears of it first, then the frame gets the object it has to offer keys to, and
        // the focus comes last.
        m_pInPlaceSite->OnUIActivate();
        if (m_pFrame)
            m_pFrame->SetActiveObject(static_cast<IOleInPlaceActiveObject*>(this), L"test control");
        ::SetFocus(m_hWnd);
    }

    LONG m_nRef = 0;
    ControlMode m_mode;
    IOleInPlaceSite* m_pInPlaceSite = nullptr;
    IOleInPlaceFrame* m_pFrame = nullptr;
    BOOL m_bUIActive = FALSE;
};

LRESULT CALLBACK ControlWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for messages that come while CreateWindowEx runs, since the pointer is stored after it
    // returns; hence the tests of it below.
    auto* pControl = (CTestControl*)::GetWindowLongPtrA(hWnd, GWLP_USERDATA);
    if (pControl && message == WM_KEYDOWN)
        pControl->m_windowKeys.push_back(wParam);
    // IsDialogMessage, which the host calls in PreTranslateMessage, keeps keys such as Tab and the
    // arrows for itself unless the control's window asks for them.
    if (message == WM_GETDLGCODE)
        return DLGC_WANTALLKEYS;
    // The window can go without InPlaceDeactivate, for example when its parent is destroyed.
    // Clearing the handle here keeps later code from destroying a window that is no longer the
    // control's.
    if (pControl && message == WM_NCDESTROY && pControl->m_hWnd == hWnd)
        pControl->m_hWnd = nullptr;
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

class CTestControlFactory : public IClassFactory {
public:
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory))
            return E_NOINTERFACE;
        *ppv = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(CreateInstance)(IUnknown* pOuter, REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        if (pOuter)
            return CLASS_E_NOAGGREGATION;
        // The count starts at 0, is 1 after AddRef, 2 after a successful QueryInterface and back
        // at 1, the caller's, after Release. If the interface is refused, Release brings it from 1
        // to 0 and the control deletes itself.
        CTestControl* pControl = new CTestControl;
        pControl->AddRef();
        HRESULT hr = pControl->QueryInterface(riid, ppv);
        pControl->Release();
        return hr;
    }
    STDMETHOD(LockServer)(BOOL) override { return S_OK; }
};
CTestControlFactory g_factory;

// An object to pass as an IDispatch argument and to hand back through one.
class CDummyDispatch : public IDispatch {
public:
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        *ppv = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch))
            return E_NOINTERFACE;
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHOD_(ULONG, AddRef)() override { return (ULONG)++m_nRef; }
    // Does not delete at 0, since the tests keep these objects on the stack and read the count.
    STDMETHOD_(ULONG, Release)() override { return (ULONG)--m_nRef; }
    STDMETHOD(GetTypeInfoCount)(UINT*) override { return E_NOTIMPL; }
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return E_NOTIMPL;
    }
    // Begins with the test's own reference, so an object handed back once by a handler shows 2.
    LONG m_nRef = 1;
};

// ---- the program's side: its own site, made by its own manager -----------------------

class CTestSite : public COleControlSite {
public:
    explicit CTestSite(COleControlContainer* pCtrlCont) : COleControlSite(pCtrlCont) { g_nLiveSites++; }
    ~CTestSite() override { g_nLiveSites--; }

protected:
    DECLARE_INTERFACE_MAP()
    BEGIN_INTERFACE_PART(SiteExtra, IKvSiteExtra)
        STDMETHOD_(int, SiteKind)();
    END_INTERFACE_PART(SiteExtra)
};

// The map names its base, so an interface that is not listed here is looked up in
// COleControlSite's map.
BEGIN_INTERFACE_MAP(CTestSite, COleControlSite)
    INTERFACE_PART(CTestSite, IID_IKvSiteExtra, SiteExtra)
END_INTERFACE_MAP()

STDMETHODIMP_(ULONG) CTestSite::XSiteExtra::AddRef()
{
    // The part is a nested object with its own vtable; the macro computes pThis, the site around
    // it, and the count is kept there.
    METHOD_PROLOGUE(CTestSite, SiteExtra)
    return pThis->ExternalAddRef();
}
STDMETHODIMP_(ULONG) CTestSite::XSiteExtra::Release()
{
    METHOD_PROLOGUE(CTestSite, SiteExtra)
    return pThis->ExternalRelease();
}
STDMETHODIMP CTestSite::XSiteExtra::QueryInterface(REFIID iid, LPVOID* ppvObj)
{
    // Passed to the whole site, so asking this part for IUnknown gives the same pointer as asking
    // another part.
    METHOD_PROLOGUE(CTestSite, SiteExtra)
    return pThis->ExternalQueryInterface(&iid, ppvObj);
}
STDMETHODIMP_(int) CTestSite::XSiteExtra::SiteKind()
{
    return kSiteKind;
}

class CTestOccManager : public COccManager {
public:
    COleControlSite* CreateSite(COleControlContainer* pCtrlCont) override
    {
        m_nSitesMade++;
        return new CTestSite(pCtrlCont);
    }
    int m_nSitesMade = 0;
};

// ---- hosts ------------------------------------------------------------------------------

const UINT ID_CONTROL = 100;
const UINT ID_SECOND_CONTROL = 101;
const long kDownloadFlags = 0x470;

std::string Text(const VARIANT* pvar)
{
    if (!pvar)
        return "(null)";
    // Taken before the general conversion so that the exact value shows. VARIANT_TRUE is -1; a
    // plain 1 in its place comes out as "odd BOOL".
    if (pvar->vt == VT_BOOL)
        return pvar->boolVal == VARIANT_TRUE ? "TRUE" : pvar->boolVal == VARIANT_FALSE ? "FALSE" : "odd BOOL";
    COleVariant var;
    if (FAILED(::VariantChangeType(&var, const_cast<VARIANT*>(pvar), 0, VT_BSTR)))
        return "(vt " + std::to_string(pvar->vt) + ")";
    return (LPCTSTR)AfxStringFromBstr(var.bstrVal);
}

// Each handler adds one line to m_log, so a test checks in one comparison that the right handler
// ran, once, and with what. The by-reference handlers write their answers after that, so the log
// shows the values that came in.
class CEventHost : public CWnd {
public:
    std::vector<std::string> m_log;
    IDispatch* m_pExpectedDispatch = nullptr;
    // Must be set before EVT_NEWWINDOW is fired, as the handler adds a reference through it.
    IDispatch* m_pNewWindow = nullptr;  // what OnNewWindow hands back
    long m_lDownloadFlags = kDownloadFlags;

    BOOL OnAmbientProperty(COleControlSite* pSite, DISPID dispid, VARIANT* pvar) override
    {
        if (!pSite)
            return FALSE;
        if (dispid == DISPID_AMBIENT_DLCONTROL) {
            pvar->vt = VT_I4;
            pvar->lVal = m_lDownloadFlags;
            return TRUE;
        }
        // The host answers before the site's defaults do.
        if (dispid == DISPID_AMBIENT_USERMODE) {
            pvar->vt = VT_BOOL;
            pvar->boolVal = VARIANT_FALSE;
            return TRUE;
        }
        // Whatever is not answered above goes to the base, and from there to the site's defaults,
        // such as TRUE for DISPID_AMBIENT_AUTOCLIP.
        return CWnd::OnAmbientProperty(pSite, dispid, pvar);
    }
    BOOL PreTranslateMessage(MSG* pMsg) override { return IsDialogMessage(pMsg); }

protected:
    void OnProgress(long nProgress, long nMax)
    {
        m_log.push_back("progress " + std::to_string(nProgress) + "/" + std::to_string(nMax));
    }
    void OnStatus(LPCTSTR pszText) { m_log.push_back(std::string("status [") + pszText + "]"); }
    void OnBefore(IDispatch* pDisp, VARIANT* pvarUrl, BOOL* pbCancel)
    {
        // The flag is read for the log before it is overwritten. The handler gets a 32-bit BOOL,
        // while the control's variable is a 16-bit VARIANT_BOOL, so the answer has to be converted
        // on the way back.
        m_log.push_back(std::string("before ") + (pDisp == m_pExpectedDispatch ? "disp " : "other disp ") +
                        Text(pvarUrl) + (*pbCancel ? " cancelled" : " going"));
        *pbCancel = TRUE;
    }
    void OnState(long nCommand, BOOL bEnable)
    {
        // Compared with TRUE itself: a VARIANT_TRUE passed on unchanged would be -1 and would be
        // logged as "odd".
        m_log.push_back("state " + std::to_string(nCommand) + (bEnable == TRUE ? " on" : bEnable ? " odd" : " off"));
    }
    void OnNewWindow(IDispatch** ppDisp, BOOL* pbCancel)
    {
        m_log.push_back(std::string("new window") + (*ppDisp ? " with a window" : "") +
                        (*pbCancel ? " cancelled" : ""));
        *ppDisp = m_pNewWindow;
        // By COM's rule a pointer written into the caller's slot carries a reference that the
        // caller releases.
        m_pNewWindow->AddRef();
        *pbCancel = FALSE;
    }
    // Replaced by the derived host's entry for the same control and event, so its text must not
    // turn up in a log of CTestHost.
    void OnSecondProgress(long nProgress, long) { m_log.push_back("second " + std::to_string(nProgress)); }

    DECLARE_EVENTSINK_MAP()
};

// An entry is found by control id and dispatch id. The VTS list must match the handler's
// parameters in number, order and kind, since the arguments are converted by that list before the
// call.
BEGIN_EVENTSINK_MAP(CEventHost, CWnd)
    ON_EVENT(CEventHost, ID_CONTROL, EVT_PROGRESS, OnProgress, VTS_I4 VTS_I4)
    ON_EVENT(CEventHost, ID_CONTROL, EVT_STATUS, OnStatus, VTS_BSTR)
    ON_EVENT(CEventHost, ID_CONTROL, EVT_BEFORE, OnBefore, VTS_DISPATCH VTS_PVARIANT VTS_PBOOL)
    ON_EVENT(CEventHost, ID_CONTROL, EVT_STATE, OnState, VTS_I4 VTS_BOOL)
    ON_EVENT(CEventHost, ID_CONTROL, EVT_NEWWINDOW, OnNewWindow, VTS_PDISPATCH VTS_PBOOL)
    ON_EVENT(CEventHost, ID_SECOND_CONTROL, EVT_PROGRESS, OnSecondProgress, VTS_I4 VTS_I4)
END_EVENTSINK_MAP()

// A derived host adds to its base's map, as the page view does to the HTML view's.
class CTestHost : public CEventHost {
protected:
    void OnQuit() { m_log.push_back("quit"); }
    void OnSmall(short n, const VARIANT& var) { m_log.push_back("small " + std::to_string(n) + " " + Text(&var)); }
    // Takes the place of the base's handler for the same control and event.
    void OnSecondOwn(long nProgress, long) { m_log.push_back("own second " + std::to_string(nProgress)); }

    DECLARE_EVENTSINK_MAP()
};

// Looked up before the base's map. QUIT and SMALL are additions; the PROGRESS entry for the second
// control hides the base's.
BEGIN_EVENTSINK_MAP(CTestHost, CEventHost)
    ON_EVENT(CTestHost, ID_CONTROL, EVT_QUIT, OnQuit, VTS_NONE)
    ON_EVENT(CTestHost, ID_CONTROL, EVT_SMALL, OnSmall, VTS_I2 VTS_VARIANT)
    ON_EVENT(CTestHost, ID_SECOND_CONTROL, EVT_PROGRESS, OnSecondOwn, VTS_I4 VTS_I4)
END_EVENTSINK_MAP()

// A host whose own WM_DESTROY handler still uses its control, as the
// program's view releases the browser there.
class CDestroyHost : public CWnd {
public:
    CWnd m_wndCtrl;
    BOOL m_bControlAliveInOnDestroy = FALSE;

protected:
    afx_msg void OnDestroy()
    {
        m_bControlAliveInOnDestroy = m_wndCtrl.GetControlUnknown() != nullptr && ::IsWindow(m_wndCtrl.m_hWnd);
        CWnd::OnDestroy();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDestroyHost, CWnd)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

// The event lists of the program's HTML view, on the system's WebBrowser control.
class CBrowserHost : public CWnd {
public:
    std::vector<std::string> m_log;
    std::string m_strBeforeUrl;

protected:
    void OnBeforeNavigate2(IDispatch*, VARIANT* pvarUrl, VARIANT*, VARIANT*, VARIANT*, VARIANT*, BOOL* pbCancel)
    {
        m_log.push_back("BeforeNavigate2");
        // Doubles as the signal for the test's message loop, which runs until this is filled.
        m_strBeforeUrl = Text(pvarUrl);
        *pbCancel = TRUE;  // nothing is fetched
    }
    void OnNavigateComplete2(IDispatch*, VARIANT* pvarUrl) { m_log.push_back("NavigateComplete2 " + Text(pvarUrl)); }
    void OnDocumentComplete(IDispatch*, VARIANT* pvarUrl) { m_log.push_back("DocumentComplete " + Text(pvarUrl)); }
    void OnNewWindow2(IDispatch**, BOOL* pbCancel)
    {
        m_log.push_back("NewWindow2");
        *pbCancel = TRUE;
    }
    void OnNavigateError(IDispatch*, VARIANT* pvarUrl, VARIANT*, VARIANT*, BOOL*)
    {
        m_log.push_back("NavigateError " + Text(pvarUrl));
    }
    // These four events arrive at times the test does not control. They are handled but not
    // logged, as the log is compared whole with a single entry.
    void OnStatusTextChange(LPCTSTR) {}
    void OnProgressChange(long, long) {}
    void OnCommandStateChange(long, BOOL) {}
    void OnTitleChange(LPCTSTR) {}

    DECLARE_EVENTSINK_MAP()
};

BEGIN_EVENTSINK_MAP(CBrowserHost, CWnd)
    ON_EVENT(CBrowserHost, ID_CONTROL, DISPID_STATUSTEXTCHANGE, OnStatusTextChange, VTS_BSTR)
    ON_EVENT(CBrowserHost, ID_CONTROL, DISPID_PROGRESSCHANGE, OnProgressChange, VTS_I4 VTS_I4)
    ON_EVENT(CBrowserHost, ID_CONTROL, DISPID_COMMANDSTATECHANGE, OnCommandStateChange, VTS_I4 VTS_BOOL)
    ON_EVENT(CBrowserHost, ID_CONTROL, DISPID_TITLECHANGE, OnTitleChange, VTS_BSTR)
    ON_EVENT(CBrowserHost, ID_CONTROL, DISPID_NEWWINDOW2, OnNewWindow2, VTS_PDISPATCH VTS_PBOOL)
    ON_EVENT(CBrowserHost, ID_CONTROL, DISPID_NAVIGATECOMPLETE2, OnNavigateComplete2, VTS_DISPATCH VTS_PVARIANT)
    ON_EVENT(CBrowserHost, ID_CONTROL, DISPID_BEFORENAVIGATE2, OnBeforeNavigate2,
             VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
    ON_EVENT(CBrowserHost, ID_CONTROL, DISPID_DOCUMENTCOMPLETE, OnDocumentComplete, VTS_DISPATCH VTS_PVARIANT)
    ON_EVENT(CBrowserHost, ID_CONTROL, DISPID_NAVIGATEERROR, OnNavigateError,
             VTS_DISPATCH VTS_PVARIANT VTS_PVARIANT VTS_PVARIANT VTS_PBOOL)
END_EVENTSINK_MAP()

// ---- variants for the events --------------------------------------------------------------

VARIANT Long(long n)
{
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}
VARIANT Short(short n)
{
    VARIANT v;
    v.vt = VT_I2;
    v.iVal = n;
    return v;
}
VARIANT Bool(bool b)
{
    VARIANT v;
    v.vt = VT_BOOL;
    v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}
VARIANT NullDispatch()
{
    VARIANT v;
    v.vt = VT_DISPATCH;
    v.pdispVal = nullptr;
    return v;
}
VARIANT ByRef(VARTYPE vt, void* p)
{
    // The variant points to the test's variable, which has to outlive the call and must be of the
    // type named: VARIANT_BOOL and not BOOL for VT_BOOL.
    VARIANT v;
    v.vt = (VARTYPE)(VT_BYREF | vt);
    v.byref = p;
    return v;
}

// BSTRs of the tests; freed with the fixture.
class CStrings {
public:
    // Case tables copy variants freely and the copies share one BSTR. Freeing from this list alone
    // frees it once.
    ~CStrings()
    {
        for (BSTR b : m_strings)
            ::SysFreeString(b);
    }
    VARIANT Bstr(const char* psz)
    {
        VARIANT v;
        v.vt = VT_BSTR;
        // A null text makes a VT_BSTR with a null pointer, which COM reads as an empty string;
        // there is nothing to free for it.
        v.bstrVal = psz ? AfxAllocSysString(psz) : nullptr;
        if (v.bstrVal)
            m_strings.push_back(v.bstrVal);
        return v;
    }

private:
    std::vector<BSTR> m_strings;
};

// Runs the message loop as the application does, with pre-translation
// from the message's window up to hWndTop, until done() or the time is up.
void PumpUntil(HWND hWndTop, const std::function<bool()>& done, DWORD dwMilliseconds)
{
    DWORD dwStart = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A message taken by pre-translation is not dispatched. That is how a key the control
            // took as an accelerator stays away from its window.
            if (!CWnd::WalkPreTranslateTree(hWndTop, &msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
        }
        // Tested after the queue is empty, so pending messages are handled once even with a time
        // of 0. The unsigned difference survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        if (done() || ::GetTickCount() - dwStart > dwMilliseconds)
            return;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

void PumpPending(HWND hWndTop)
{
    // The condition is true at once: one emptying of the queue and no waiting.
    PumpUntil(hWndTop, [] { return true; }, 0);
}

std::vector<HWND> ChildWindows(HWND hWnd)
{
    std::vector<HWND> children;
    for (HWND h = ::GetWindow(hWnd, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        children.push_back(h);
    return children;
}

CRect WindowRectInParent(HWND hWnd)
{
    // The rectangle comes in screen coordinates and is then mapped as two corner points into the
    // parent's client area.
    CRect rc;
    ::GetWindowRect(hWnd, &rc);
    ::MapWindowPoints(nullptr, ::GetParent(hWnd), (LPPOINT)&rc, 2);
    return rc;
}

// ---- the fixture ---------------------------------------------------------------------------

class ControlContainmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(AfxOleInit());
        // The window class lasts as long as the process, and registering the name a second time
        // would fail, so the first test does it for the ones after it.
        static bool s_bClassRegistered = false;
        if (!s_bClassRegistered) {
            WNDCLASSA wc = {};
            wc.lpfnWndProc = ControlWndProc;
            wc.hInstance = ::GetModuleHandleA(nullptr);
            wc.lpszClassName = kControlClass;
            ASSERT_TRUE(::RegisterClassA(&wc));
            s_bClassRegistered = true;
        }
        // Registered per test and revoked in TearDown; CreateControl then finds the control by its
        // CLSID with nothing in the registry.
        ASSERT_HRESULT_SUCCEEDED(::CoRegisterClassObject(CLSID_KvTestControl, &g_factory, CLSCTX_INPROC_SERVER,
                                                         REGCLS_MULTIPLEUSE, &m_dwRegister));
        g_mode = ControlMode::Normal;
        g_controls.clear();
        // Sites come from the manager that is set when a control is created, so this precedes the
        // first CreateControl.
        AfxEnableControlContainer(&m_manager);
        // Hidden: destroying a shown top-level window is slow under Wine without a window manager.
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, "containment host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                                    400, 300, nullptr, nullptr));
    }

    void TearDown() override
    {
        // Closing the host is to release the controls, and the pump lets posted clean-up run
        // before the counts are read. The manager is taken away because it dies with the fixture.
        m_host.DestroyWindow();
        PumpPending(nullptr);
        ::CoRevokeClassObject(m_dwRegister);
        AfxEnableControlContainer(nullptr);
        AfxDeleteTempMaps();
        EXPECT_EQ(0, g_nLiveControls) << "a control outlived its host";
        EXPECT_EQ(0, g_nLiveSites) << "a site outlived its control";
        g_nLiveControls = 0;
        g_nLiveSites = 0;
    }

    // The test control, hosted as child nID of the host.
    BOOL CreateTestControl(CWnd& wnd, UINT nID = ID_CONTROL, const RECT& rect = CRect(10, 10, 210, 160),
                           DWORD dwStyle = WS_CHILD | WS_VISIBLE)
    {
        return wnd.CreateControl(CLSID_KvTestControl, "Test control", dwStyle, rect, &m_host, nID);
    }
    // In order of creation; null when there are fewer controls or when that one has been deleted.
    CTestControl* Control(size_t i = 0) { return i < g_controls.size() ? g_controls[i] : nullptr; }

    CTestOccManager m_manager;
    CTestHost m_host;
    DWORD m_dwRegister = 0;
    CStrings m_strings;
};

// ---- hosting -------------------------------------------------------------------------------

TEST_F(ControlContainmentTest, ControlIsActivatedInPlaceInItsWrapper)
{
    CWnd wndCtrl;
    ASSERT_TRUE(CreateTestControl(wndCtrl));
    CTestControl* pControl = Control();
    ASSERT_NE(nullptr, pControl);

    EXPECT_EQ(pControl->m_hWnd, wndCtrl.m_hWnd) << "the wrapper holds the control's own window";
    EXPECT_EQ(&wndCtrl, CWnd::FromHandlePermanent(wndCtrl.m_hWnd));
    EXPECT_EQ(m_host.m_hWnd, ::GetParent(wndCtrl.m_hWnd));
    EXPECT_EQ(wndCtrl.m_hWnd, ::GetDlgItem(m_host.m_hWnd, ID_CONTROL)) << "the window carries the control id";
    EXPECT_EQ(CRect(10, 10, 210, 160), CRect(pControl->m_rcActivated));
    EXPECT_TRUE(pControl->m_bGotFrame) << "an in-place frame for the control";
    EXPECT_TRUE(::GetWindowLongPtr(wndCtrl.m_hWnd, GWL_STYLE) & WS_VISIBLE);

    IOleObject* pObject = nullptr;
    ASSERT_NE(nullptr, wndCtrl.GetControlUnknown());
    ASSERT_HRESULT_SUCCEEDED(wndCtrl.GetControlUnknown()->QueryInterface(IID_IOleObject, (void**)&pObject));
    EXPECT_EQ(static_cast<IOleObject*>(pControl), pObject);
    pObject->Release();
}

TEST_F(ControlContainmentTest, ControlWithoutVisibleStyleIsHidden)
{
    CWnd wndCtrl;
    // The control makes its window with WS_VISIBLE in either case, so the missing style must come
    // from the hosting code.
    ASSERT_TRUE(CreateTestControl(wndCtrl, ID_CONTROL, CRect(0, 0, 50, 50), WS_CHILD));
    EXPECT_FALSE(::GetWindowLongPtr(wndCtrl.m_hWnd, GWL_STYLE) & WS_VISIBLE);
}

TEST_F(ControlContainmentTest, ProgramSiteFromItsManagerIsTheOneTheControlSees)
{
    CWnd wndCtrl;
    ASSERT_TRUE(CreateTestControl(wndCtrl));
    CTestControl* pControl = Control();
    ASSERT_NE(nullptr, pControl);
    EXPECT_EQ(1, m_manager.m_nSitesMade);
    EXPECT_EQ(1, g_nLiveSites);
    EXPECT_EQ(kSiteKind, pControl->m_nSiteKind) << "the derived site's interface map answers the control";
    EXPECT_EQ(pControl->m_pSiteIdentity, pControl->m_pExtraIdentity) << "one identity for all the site's parts";

    // The base site's interfaces are still there, all on the same object.
    for (const IID* piid : {&IID_IOleClientSite, &IID_IOleInPlaceSite, &IID_IOleControlSite, &IID_IDispatch}) {
        IUnknown* pPart = nullptr;
        ASSERT_HRESULT_SUCCEEDED(pControl->m_pSite->QueryInterface(*piid, (void**)&pPart));
        IUnknown* pIdentity = nullptr;
        pPart->QueryInterface(IID_IUnknown, (void**)&pIdentity);
        EXPECT_EQ(pControl->m_pSiteIdentity, pIdentity);
        pIdentity->Release();
        pPart->Release();
    }
}

// ---- ambient properties ----------------------------------------------------------------------

TEST_F(ControlContainmentTest, AmbientPropertiesComeFromTheHostThenTheDefaults)
{
    CWnd wndCtrl;
    ASSERT_TRUE(CreateTestControl(wndCtrl));
    CTestControl* pControl = Control();
    ASSERT_NE(nullptr, pControl);

    // Asked while activating, as the WebBrowser control asks for its download flags.
    EXPECT_EQ(S_OK, pControl->m_hrDownloadAmbient);
    EXPECT_EQ(VT_I4, pControl->m_varDownloadAmbient.vt);
    EXPECT_EQ(kDownloadFlags, pControl->m_varDownloadAmbient.lVal);

    struct Case {
        DISPID dispid;
        HRESULT hr;
        std::string value;
    };
    const Case cases[] = {
        {DISPID_AMBIENT_DLCONTROL, S_OK, std::to_string(kDownloadFlags)},
        {DISPID_AMBIENT_USERMODE, S_OK, "FALSE"},  // the host's answer wins over the default
        {DISPID_AMBIENT_UIDEAD, S_OK, "FALSE"},
        {DISPID_AMBIENT_AUTOCLIP, S_OK, "TRUE"},
        {DISPID_AMBIENT_DISPLAYNAME, S_OK, "Test control"},
        {DISPID_KV_UNKNOWN_AMBIENT, DISP_E_MEMBERNOTFOUND, ""},
    };
    for (const Case& c : cases) {
        // New for each row, because AskAmbient needs an empty variant; its destructor frees a
        // string result.
        COleVariant var;
        EXPECT_EQ(c.hr, pControl->AskAmbient(c.dispid, &var)) << c.dispid;
        if (SUCCEEDED(c.hr))
            EXPECT_EQ(c.value, Text(&var)) << c.dispid;
        else
            EXPECT_EQ(VT_EMPTY, var.vt) << c.dispid;
    }

    // Asked again, as after OnAmbientPropertyChange: the host's answer of now.
    m_host.m_lDownloadFlags = 0x10;
    COleVariant var;
    EXPECT_EQ(S_OK, pControl->AskAmbient(DISPID_AMBIENT_DLCONTROL, &var));
    // 0x10 is 16 as text: the answer is fetched anew and not kept from the activation.
    EXPECT_EQ("16", Text(&var));
}

// ---- events ------------------------------------------------------------------------------------

TEST_F(ControlContainmentTest, EventsReachTheHandlersOfTheirDispatchIdWithTheirArguments)
{
    CWnd wndCtrl;
    ASSERT_TRUE(CreateTestControl(wndCtrl));
    CTestControl* pControl = Control();
    ASSERT_NE(nullptr, pControl);
    ASSERT_NE(nullptr, pControl->m_pSink) << "the site connects to the control's default source";

    long nByReference = 9;
    struct Case {
        const char* name;
        DISPID dispid;
        std::vector<VARIANT> args;  // in parameter order
        std::string logged;
    };
    // The second row hands over a short and the string "250" for two longs, and the handler still
    // gets 7 and 250. Rows with "derived map" need the map of CTestHost, the others the map of its
    // base.
    const Case cases[] = {
        {"two longs", EVT_PROGRESS, {Long(30), Long(100)}, "progress 30/100"},
        {"coerced to long", EVT_PROGRESS, {Short(7), m_strings.Bstr("250")}, "progress 7/250"},
        {"by-reference long", EVT_PROGRESS, {Long(1), ByRef(VT_I4, &nByReference)}, "progress 1/9"},
        {"text", EVT_STATUS, {m_strings.Bstr("Done")}, "status [Done]"},
        {"NULL text is empty", EVT_STATUS, {m_strings.Bstr(nullptr)}, "status []"},
        {"BOOL true", EVT_STATE, {Long(2), Bool(true)}, "state 2 on"},
        {"BOOL false", EVT_STATE, {Long(1), Bool(false)}, "state 1 off"},
        {"no parameters, derived map", EVT_QUIT, {}, "quit"},
        {"short and variant, derived map", EVT_SMALL, {Short(-3), m_strings.Bstr("v")}, "small -3 v"},
    };
    for (const Case& c : cases) {
        m_host.m_log.clear();
        EXPECT_EQ(S_OK, pControl->Fire(c.dispid, c.args)) << c.name;
        EXPECT_EQ(std::vector<std::string>{c.logged}, m_host.m_log) << c.name;
    }
}

TEST_F(ControlContainmentTest, ArgumentsThatDoNotFitReachNoHandler)
{
    CWnd wndCtrl;
    ASSERT_TRUE(CreateTestControl(wndCtrl));
    CTestControl* pControl = Control();
    ASSERT_NE(nullptr, pControl);

    struct Case {
        const char* name;
        DISPID dispid;
        std::vector<VARIANT> args;  // in parameter order
        HRESULT hr;
        UINT uArgErr;  // index in the argument array, which runs last first
    };
    // The index is in the reversed array. {1, "abc"} goes out as "abc" at 0 and 1 at 1, so the bad
    // second parameter gives 0 and a bad first one gives 1. A wrong count concerns no single
    // argument and leaves -1.
    const Case cases[] = {
        {"too few", EVT_PROGRESS, {Long(1)}, DISP_E_BADPARAMCOUNT, (UINT)-1},
        {"too many", EVT_STATUS, {m_strings.Bstr("a"), m_strings.Bstr("b")}, DISP_E_BADPARAMCOUNT, (UINT)-1},
        {"second not a number", EVT_PROGRESS, {Long(1), m_strings.Bstr("abc")}, DISP_E_TYPEMISMATCH, 0},
        {"first not a number", EVT_PROGRESS, {m_strings.Bstr("abc"), Long(1)}, DISP_E_TYPEMISMATCH, 1},
        {"flag not a BOOL", EVT_BEFORE, {NullDispatch(), Long(0), Long(0)}, DISP_E_TYPEMISMATCH, 0},
        {"no handler: quietly done", EVT_UNHANDLED, {Long(1)}, S_OK, (UINT)-1},
    };
    for (const Case& c : cases) {
        m_host.m_log.clear();
        UINT uArgErr = (UINT)-1;
        EXPECT_EQ(c.hr, pControl->Fire(c.dispid, c.args, &uArgErr)) << c.name;
        EXPECT_EQ(c.uArgErr, uArgErr) << c.name;
        EXPECT_TRUE(m_host.m_log.empty()) << c.name;
    }
}

TEST_F(ControlContainmentTest, HandlersAnswerThroughByReferenceArguments)
{
    CWnd wndCtrl;
    ASSERT_TRUE(CreateTestControl(wndCtrl));
    CTestControl* pControl = Control();
    ASSERT_NE(nullptr, pControl);
    CDummyDispatch frame, newWindow;
    m_host.m_pExpectedDispatch = &frame;
    m_host.m_pNewWindow = &newWindow;

    // BeforeNavigate2's shape: the URL in a variant by reference, the cancel flag by reference.
    VARIANT url = m_strings.Bstr("http://127.0.0.1/page");
    VARIANT_BOOL bCancel = VARIANT_FALSE;
    VARIANT disp;
    disp.vt = VT_DISPATCH;
    disp.pdispVal = &frame;
    EXPECT_EQ(S_OK, pControl->Fire(EVT_BEFORE, {disp, ByRef(VT_VARIANT, &url), ByRef(VT_BOOL, &bCancel)}));
    EXPECT_EQ(std::vector<std::string>{"before disp http://127.0.0.1/page going"}, m_host.m_log);
    EXPECT_EQ(VARIANT_TRUE, bCancel) << "the handler's TRUE goes back as VARIANT_TRUE";

    // NewWindow2's shape: the handler puts a window into the caller's slot.
    m_host.m_log.clear();
    IDispatch* pSlot = nullptr;
    // Starts TRUE here, so the handler's FALSE is a visible change, the reverse of the case above.
    bCancel = VARIANT_TRUE;
    EXPECT_EQ(S_OK, pControl->Fire(EVT_NEWWINDOW, {ByRef(VT_DISPATCH, &pSlot), ByRef(VT_BOOL, &bCancel)}));
    EXPECT_EQ(std::vector<std::string>{"new window cancelled"}, m_host.m_log);
    EXPECT_EQ(&newWindow, pSlot);
    EXPECT_EQ(2, newWindow.m_nRef) << "the object handed back carries the caller's reference";
    EXPECT_EQ(VARIANT_FALSE, bCancel);
    pSlot->Release();
}

TEST_F(ControlContainmentTest, EventsAreToldApartByControlId)
{
    CWnd wndFirst, wndSecond;
    ASSERT_TRUE(CreateTestControl(wndFirst, ID_CONTROL));
    ASSERT_TRUE(CreateTestControl(wndSecond, ID_SECOND_CONTROL, CRect(220, 10, 320, 110)));
    ASSERT_EQ(2u, g_controls.size());

    // The second control fires first, so the log order shows the order of firing and not that of
    // the ids.
    EXPECT_EQ(S_OK, Control(1)->Fire(EVT_PROGRESS, {Long(5), Long(10)}));
    EXPECT_EQ(S_OK, Control(0)->Fire(EVT_PROGRESS, {Long(6), Long(10)}));
    // The maps have no STATUS entry for the second control: four events give three lines.
    EXPECT_EQ(S_OK, Control(1)->Fire(EVT_STATUS, {m_strings.Bstr("two")}));
    EXPECT_EQ(S_OK, Control(0)->Fire(EVT_STATUS, {m_strings.Bstr("one")}));
    EXPECT_EQ((std::vector<std::string>{"own second 5", "progress 6/10", "status [one]"}),
              m_host.m_log);
}

// ---- keys, focus, size ----------------------------------------------------------------------------

TEST_F(ControlContainmentTest, KeysReachTheControlThroughTheAcceleratorHandOff)
{
    CWnd wndCtrl;
    ASSERT_TRUE(CreateTestControl(wndCtrl));
    CWnd wndEdit;  // a sibling of the control, with no hand-off
    // A key sent to this window must not be offered to the control, though both have the same
    // host.
    ASSERT_TRUE(wndEdit.CreateEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, CRect(220, 10, 320, 40), &m_host, 200));
    CTestControl* pControl = Control();
    ASSERT_NE(nullptr, pControl);

    // UI activation also gives the frame the object that is offered keys, so it has to come before
    // the keys.
    wndCtrl.SetFocus();
    EXPECT_EQ(1, pControl->m_nUIActivations) << "focusing the wrapper UI-activates the control";

    ::PostMessageA(wndCtrl.m_hWnd, WM_KEYDOWN, VK_F5, 0);
    ::PostMessageA(wndCtrl.m_hWnd, WM_KEYDOWN, 'A', 0);
    ::PostMessageA(wndEdit.m_hWnd, WM_KEYDOWN, 'B', 0);
    // The host is the top of the pre-translation walk, which goes from the key's window up to it.
    PumpPending(m_host.m_hWnd);

    EXPECT_EQ((std::vector<WPARAM>{VK_F5, 'A'}), pControl->m_acceleratorKeys) << "only keys meant for the control";
    EXPECT_EQ(std::vector<WPARAM>{'A'}, pControl->m_windowKeys) << "a key the control took is not dispatched";
}

TEST_F(ControlContainmentTest, MovingTheWrapperMovesTheControlThroughItsSite)
{
    CWnd wndCtrl;
    ASSERT_TRUE(CreateTestControl(wndCtrl, ID_CONTROL, CRect(10, 10, 210, 160)));
    CTestControl* pControl = Control();
    ASSERT_NE(nullptr, pControl);

    struct Case {
        const char* name;
        std::function<void()> move;
        CRect expected;
    };
    // The rows build on one another. The first leaves 304 by 204 at (-2,-2); the second keeps the
    // corner, so -2+100 is 98 and -2+50 is 48; the third keeps 100 by 50, so 30+100 is 130 and
    // 40+50 is 90.
    const Case cases[] = {
        {"MoveWindow", [&] { wndCtrl.MoveWindow(-2, -2, 304, 204); }, CRect(-2, -2, 302, 202)},
        {"size only", [&] { wndCtrl.SetWindowPos(nullptr, 0, 0, 100, 50, SWP_NOMOVE | SWP_NOZORDER); },
         CRect(-2, -2, 98, 48)},
        {"position only", [&] { wndCtrl.SetWindowPos(nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER); },
         CRect(30, 40, 130, 90)},
    };
    for (const Case& c : cases) {
        size_t nBefore = pControl->m_objectRects.size();
        c.move();
        // Exactly one more call: the move reaches the control once, and the control's own
        // MoveWindow must not start another.
        ASSERT_EQ(nBefore + 1, pControl->m_objectRects.size()) << c.name;
        EXPECT_EQ(c.expected, CRect(pControl->m_objectRects.back())) << c.name;
        EXPECT_EQ(c.expected, WindowRectInParent(wndCtrl.m_hWnd)) << c.name;
    }
}

// ---- the control's end -------------------------------------------------------------------------------

TEST_F(ControlContainmentTest, ControlIsReleasedWhicheverWayItsWindowGoes)
{
    struct Case {
        const char* name;
        // The wrapper goes in as a reference to the pointer, so the case that deletes it can set
        // it to null for the checks and the delete at the end.
        std::function<void(CTestHost& host, CWnd*& pWndCtrl, CTestControl* pControl)> end;
    };
    const Case cases[] = {
        {"host destroyed", [](CTestHost& host, CWnd*&, CTestControl*) { host.DestroyWindow(); }},
        {"wrapper destroyed", [](CTestHost&, CWnd*& pWndCtrl, CTestControl*) { pWndCtrl->DestroyWindow(); }},
        {"wrapper deleted",
         [](CTestHost&, CWnd*& pWndCtrl, CTestControl*) {
             delete pWndCtrl;
             pWndCtrl = nullptr;
         }},
        {"control destroyed its window, then the host went",
         [](CTestHost& host, CWnd*& pWndCtrl, CTestControl* pControl) {
             ::DestroyWindow(pControl->m_hWnd);
             // The window's end empties the wrapper's handle, but the hosting side still holds the
             // control. It is the end of the host that lets it go.
             EXPECT_EQ(nullptr, pWndCtrl->m_hWnd);
             EXPECT_EQ(1, g_nLiveControls) << "the control lives on without its window";
             host.DestroyWindow();
         }},
    };
    for (const Case& c : cases) {
        // A case that destroyed the host leaves the next one to make a new window on the same
        // object.
        if (!m_host.m_hWnd) {
            ASSERT_TRUE(m_host.CreateEx(0, nullptr, "containment host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                        nullptr));
        }
        g_controls.clear();
        CWnd* pWndCtrl = new CWnd;
        ASSERT_TRUE(CreateTestControl(*pWndCtrl)) << c.name;
        CTestControl* pControl = Control();
        ASSERT_NE(nullptr, pControl);
        ASSERT_EQ(1, g_nLiveControls);

        c.end(m_host, pWndCtrl, pControl);
        PumpPending(nullptr);

        EXPECT_EQ(0, g_nLiveControls) << c.name << ": the last reference went";
        EXPECT_EQ(0, g_nLiveSites) << c.name << ": the control let go of its site";
        if (pWndCtrl) {
            EXPECT_EQ(nullptr, pWndCtrl->m_hWnd) << c.name;
            EXPECT_EQ(nullptr, pWndCtrl->GetControlUnknown()) << c.name;
        }
        if (m_host.m_hWnd) {
            EXPECT_TRUE(ChildWindows(m_host.m_hWnd).empty()) << c.name << ": no window is left";
        }
        delete pWndCtrl;
    }
}

TEST_F(ControlContainmentTest, HostClosesItsControlsAfterItsOwnDestroyHandler)
{
    CDestroyHost host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "destroy host", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr, nullptr));
    ASSERT_TRUE(host.m_wndCtrl.CreateControl(CLSID_KvTestControl, nullptr, WS_CHILD | WS_VISIBLE,
                                             CRect(0, 0, 50, 50), &host, ID_CONTROL));
    host.DestroyWindow();
    // TRUE says that the handler still had a control and a window to work with; the count of 0
    // says that the control was released before DestroyWindow returned, with no messages pumped in
    // between.
    EXPECT_TRUE(host.m_bControlAliveInOnDestroy);
    EXPECT_EQ(0, g_nLiveControls);
}

// ---- the system's WebBrowser control ---------------------------------------------------------------

TEST_F(ControlContainmentTest, SystemWebBrowserIsHostedAndClosedCleanly)
{
    CBrowserHost host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "browser host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 400, 300,
                              nullptr, nullptr));
    CWnd wndBrowser;
    ASSERT_TRUE(wndBrowser.CreateControl(CLSID_WebBrowser, nullptr, WS_CHILD | WS_VISIBLE, CRect(-2, -2, 402, 302),
                                         &host, ID_CONTROL));
    EXPECT_EQ(1, m_manager.m_nSitesMade) << "the program's site hosts the browser too";
    EXPECT_EQ(host.m_hWnd, ::GetParent(wndBrowser.m_hWnd));

    IWebBrowser2* pBrowser = nullptr;
    ASSERT_NE(nullptr, wndBrowser.GetControlUnknown());
    ASSERT_HRESULT_SUCCEEDED(wndBrowser.GetControlUnknown()->QueryInterface(IID_IWebBrowser2, (void**)&pBrowser));

    // The address goes no further than BeforeNavigate2, which cancels it.
    const char kUrl[] = "http://127.0.0.1:9/korvalo-containment-test";
    COleVariant url(kUrl), empty;
    pBrowser->Navigate2(&url, &empty, &empty, &empty, &empty);
    // Up to 10 seconds for the event, and the wait ends as soon as the handler has stored the
    // address.
    PumpUntil(host.m_hWnd, [&] { return !host.m_strBeforeUrl.empty(); }, 10000);
    EXPECT_EQ(kUrl, host.m_strBeforeUrl) << "the event came through the sink with its arguments";
    // Without the handler's cancel flag the control reports NavigateError within this time.
    PumpUntil(host.m_hWnd, [&] { return host.m_log.size() > 1; }, 1000);
    EXPECT_EQ(std::vector<std::string>{"BeforeNavigate2"}, host.m_log) << "the cancel flag reached the control";

    wndBrowser.MoveWindow(0, 0, 300, 200);
    EXPECT_EQ(CRect(0, 0, 300, 200), WindowRectInParent(wndBrowser.m_hWnd));

    // An extra reference shows whether closing let go of everything else.
    pBrowser->AddRef();
    host.DestroyWindow();
    PumpPending(nullptr);
    EXPECT_EQ(nullptr, wndBrowser.m_hWnd);
    EXPECT_EQ(0, g_nLiveSites) << "the browser let go of its site";
    // Two references are held here, from QueryInterface and from AddRef. The first Release gives
    // back the extra one, and the second must return 0, which it cannot while the hosting code
    // holds another.
    pBrowser->Release();
    EXPECT_EQ(0u, pBrowser->Release()) << "ours was the last reference";
}

// ---- what cannot be hosted ----------------------------------------------------------------------------

TEST_F(ControlContainmentTest, ClassesThatCannotBeHostedFailAndLeaveNoWindow)
{
    struct Case {
        const char* name;
        CLSID clsid;
        ControlMode mode;
    };
    // The rows fail at later and later steps: no class, no control interfaces, a failed activation
    // with a window already made, and an activation that succeeds but leaves no window to wrap.
    const Case cases[] = {
        {"unregistered class", CLSID_KvNotRegistered, ControlMode::Normal},
        {"CLSID_NULL", CLSID_NULL, ControlMode::Normal},
        {"not a control", CLSID_KvTestControl, ControlMode::NotAControl},
        {"activation fails after the window was made", CLSID_KvTestControl, ControlMode::FailActivate},
        {"no window", CLSID_KvTestControl, ControlMode::NoWindow},
    };
    for (const Case& c : cases) {
        g_mode = c.mode;
        CWnd wndCtrl;
        EXPECT_FALSE(wndCtrl.CreateControl(c.clsid, "x", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &m_host,
                                           ID_CONTROL))
            << c.name;
        EXPECT_EQ(nullptr, wndCtrl.m_hWnd) << c.name;
        EXPECT_EQ(nullptr, wndCtrl.GetControlUnknown()) << c.name;
        EXPECT_TRUE(ChildWindows(m_host.m_hWnd).empty()) << c.name;
        // Checked in each round and not just in TearDown, so a control that stays alive is tied to
        // its row.
        EXPECT_EQ(0, g_nLiveControls) << c.name;
        EXPECT_EQ(0, g_nLiveSites) << c.name;
    }

    // The host is none the worse for it.
    g_mode = ControlMode::Normal;
    // Uses the id of the failed attempts, so nothing of them may still stand in its way.
    CWnd wndCtrl;
    EXPECT_TRUE(CreateTestControl(wndCtrl));
}

} // namespace
