/*
 * Answers what a hosted page control asks of its host, through two nested interface parts that
 * leave reference counting and interface lookup to the site that owns them. Commands arrive in
 * Exec, which deals only with script errors and message boxes, and only while g_bSilent is set and
 * the main frame exists; its verdict goes back in pvaOut and the return code. The UI handler hands
 * out the host flags and two objects held by theApp, adding a reference for the caller. Its other
 * methods give fixed answers that mostly leave the control's own behaviour in place.
 */
#include "pages/CustomControlSite.h"

#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "pages/ExternalDispatch.h"
#include "pages/PageDropTarget.h"
#include "win/OleVariant.h"

#include <mshtml.h>

#include <cstring>

namespace {

// {F38BC242-B950-11D1-8918-00C04FC2C836}: the commands the page control
// asks its host to carry out (script errors, message boxes).
const GUID kCGID_DocHostCommandHandler = {0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};

// These numbers count only together with the group above, so Exec checks the group before it
// compares them.
const DWORD kShowScriptError = 40;  // OLECMDID_SHOWSCRIPTERROR
const DWORD kShowMessage = 41;      // OLECMDID_SHOWMESSAGE

// The document the control hands over with a message: "messageText" of its
// window's current event. FALSE when any step fails.
BOOL ReadMessageText(const VARIANT* pvaIn, CString& text)
{
    // IDispatch derives from IUnknown, so punkVal reads the pointer correctly for either of the
    // two types.
    if (!pvaIn || (pvaIn->vt != VT_UNKNOWN && pvaIn->vt != VT_DISPATCH) || !pvaIn->punkVal)
        return FALSE;
    IHTMLDocument2* pDoc = nullptr;
    if (FAILED(pvaIn->punkVal->QueryInterface(IID_IHTMLDocument2, (void**)&pDoc)) || !pDoc)
        return FALSE;
    // From here a failure falls out of the nested ifs instead of returning, so each interface
    // obtained is released once and bRead stays FALSE.
    BOOL bRead = FALSE;
    IHTMLWindow2* pWindow = nullptr;
    if (SUCCEEDED(pDoc->get_parentWindow(&pWindow)) && pWindow) {
        IHTMLEventObj* pEvent = nullptr;
        if (SUCCEEDED(pWindow->get_event(&pEvent)) && pEvent) {
            // The property is looked up by name because IHTMLEventObj declares no getter for it.
            // GetIDsOfNames takes non-const strings, hence the writable array.
            wchar_t szName[] = L"messageText";
            LPOLESTR pszName = szName;
            DISPID dispid = DISPID_UNKNOWN;
            LCID lcid = ::GetSystemDefaultLCID();
            if (SUCCEEDED(pEvent->GetIDsOfNames(IID_NULL, &pszName, 1, lcid, &dispid))) {
                // A property read takes no arguments, but Invoke still needs the structure, here
                // with both counts zero.
                DISPPARAMS none = {nullptr, nullptr, 0, 0};
                COleVariant value;
                if (SUCCEEDED(pEvent->Invoke(dispid, IID_NULL, lcid, DISPATCH_PROPERTYGET, &none, &value, nullptr,
                                             nullptr)) &&
                    value.vt == VT_BSTR) {
                    // The only write to text: on every FALSE return the caller's string is as it
                    // was.
                    text = AfxStringFromBstr(value.bstrVal);
                    bRead = TRUE;
                }
            }
            pEvent->Release();
        }
        pWindow->Release();
    }
    pDoc->Release();
    return bRead;
}

void SetBoolResult(VARIANT* pvaOut, BOOL bValue)
{
    if (!pvaOut)
        return;
    ::VariantClear(pvaOut);
    pvaOut->vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so the BOOL is converted rather than copied.
    pvaOut->boolVal = bValue ? VARIANT_TRUE : VARIANT_FALSE;
}

} // namespace

// The IUnknown of a part: the site's own lookup and count.
#define KV_SITE_PART_IUNKNOWN(localClass)                                                         \
    STDMETHODIMP_(ULONG) CCustomControlSite::X##localClass::AddRef()                              \
    {                                                                                             \
        METHOD_PROLOGUE(CCustomControlSite, localClass)                                           \
        return pThis->ExternalAddRef();                                                           \
    }                                                                                             \
    STDMETHODIMP_(ULONG) CCustomControlSite::X##localClass::Release()                             \
    {                                                                                             \
        METHOD_PROLOGUE(CCustomControlSite, localClass)                                           \
        return pThis->ExternalRelease();                                                          \
    }                                                                                             \
    STDMETHODIMP CCustomControlSite::X##localClass::QueryInterface(REFIID iid, LPVOID* ppvObj)    \
    {                                                                                             \
        METHOD_PROLOGUE(CCustomControlSite, localClass)                                           \
        return pThis->ExternalQueryInterface(&iid, ppvObj);                                       \
    }

// The class information and the interface map below both name COleControlSite as base, so an
// interface not listed here is still sought in the base site's map.
IMPLEMENT_DYNAMIC(CCustomControlSite, COleControlSite)

BEGIN_INTERFACE_MAP(CCustomControlSite, COleControlSite)
    INTERFACE_PART(CCustomControlSite, IID_IOleCommandTarget, OleCommandTarget)
    INTERFACE_PART(CCustomControlSite, IID_IDocHostUIHandler, DocHostUIHandler)
END_INTERFACE_MAP()

BOOL CCustomControlSite::SilenceScriptError()
{
    // The method is static and can be called without a site, so it tests both globals itself
    // although Exec has already done so.
    if (!g_pMainFrame || !g_bSilent)
        return FALSE;
    g_pMainFrame->SetStatusText("Script Error!");
    return TRUE;
}

// ---- IOleCommandTarget -------------------------------------------------------------------

KV_SITE_PART_IUNKNOWN(OleCommandTarget)

STDMETHODIMP CCustomControlSite::XOleCommandTarget::QueryStatus(const GUID*, ULONG, OLECMD[], OLECMDTEXT*)
{
    // No command is advertised for any group; Exec decides on each command when it comes.
    return OLECMDERR_E_NOTSUPPORTED;
}

// S_OK tells the control that the host has dealt with the command; OLECMDERR_E_NOTSUPPORTED leaves
// it to the control. While silent, command 40 always ends in S_OK, and command 41 only when its
// text mentions ActiveX.
STDMETHODIMP CCustomControlSite::XOleCommandTarget::Exec(const GUID* pguidCmdGroup, DWORD nCmdID, DWORD,
                                                         VARIANT* pvaIn, VARIANT* pvaOut)
{
    // A C++ exception must not cross a COM call, and the string work below can throw. The catch
    // drops through to the "not supported" return.
    try {
        if (!pguidCmdGroup || !IsEqualGUID(*pguidCmdGroup, kCGID_DocHostCommandHandler))
            return OLECMDERR_E_NOTSUPPORTED;
        // Tested before pvaOut is touched, so a refused command leaves the caller's variant
        // unchanged. It also covers the later use of g_pMainFrame.
        if ((nCmdID != kShowScriptError && nCmdID != kShowMessage) || !g_pMainFrame || !g_bSilent)
            return OLECMDERR_E_NOTSUPPORTED;
        if (nCmdID == kShowScriptError) {
            // For a script error, TRUE tells the control to go on running the page's scripts.
            SetBoolResult(pvaOut, TRUE);
            SilenceScriptError();
            return S_OK;
        }
        CString strText;
        // A message that can't be read can't be judged, so it is left to the control.
        if (!ReadMessageText(pvaIn, strText))
            return OLECMDERR_E_NOTSUPPORTED;
        // Find returns a position, and 0 is a match at the very start. "An ActiveX control" gives
        // 3; the comparison is case-sensitive.
        if (strText.Find("ActiveX") >= 0) {
            SetBoolResult(pvaOut, TRUE);
            g_pMainFrame->SetStatusText("ActiveX Denied!");
            return S_OK;
        }
        // Any other message box is the page's: the control shows it.
        SetBoolResult(pvaOut, FALSE);
    } catch (...) {
    }
    return OLECMDERR_E_NOTSUPPORTED;
}

// ---- IDocHostUIHandler -------------------------------------------------------------------

KV_SITE_PART_IUNKNOWN(DocHostUIHandler)

STDMETHODIMP CCustomControlSite::XDocHostUIHandler::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*)
{
    // Not implemented here, so the control shows its own context menu, which
    // CMainFrame::OnDragShowImage depends on.
    return E_NOTIMPL;
}

STDMETHODIMP CCustomControlSite::XDocHostUIHandler::GetHostInfo(DOCHOSTUIINFO* pInfo)
{
    if (!pInfo)
        return E_POINTER;
    pInfo->dwFlags = kPageHostFlags;
    pInfo->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
}

STDMETHODIMP CCustomControlSite::XDocHostUIHandler::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*,
                                                           IOleInPlaceFrame*, IOleInPlaceUIWindow*)
{
    // S_OK says the host has its own menus and toolbars, so the control does not put up any.
    return S_OK;
}

STDMETHODIMP CCustomControlSite::XDocHostUIHandler::HideUI()
{
    return S_OK;
}

STDMETHODIMP CCustomControlSite::XDocHostUIHandler::UpdateUI()
{
    return S_OK;
}

STDMETHODIMP CCustomControlSite::XDocHostUIHandler::EnableModeless(BOOL)
{
    return E_NOTIMPL;
}

STDMETHODIMP CCustomControlSite::XDocHostUIHandler::OnDocWindowActivate(BOOL)
{
    return E_NOTIMPL;
}

STDMETHODIMP CCustomControlSite::XDocHostUIHandler::OnFrameWindowActivate(BOOL)
{
    return E_NOTIMPL;
}

STDMETHODIMP CCustomControlSite::XDocHostUIHandler::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL)
{
    return E_NOTIMPL;
}

// The page handles its own keys.
STDMETHODIMP CCustomControlSite::XDocHostUIHandler::TranslateAccelerator(LPMSG, const GUID*, DWORD)
{
    return S_FALSE;
}

STDMETHODIMP CCustomControlSite::XDocHostUIHandler::GetOptionKeyPath(LPOLESTR* pchKey, DWORD)
{
    // The pointer is cleared even though the call fails, so the caller never reads a stray value;
    // the control then keeps its default settings key.
    if (pchKey)
        *pchKey = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CCustomControlSite::XDocHostUIHandler::GetDropTarget(IDropTarget*, IDropTarget** ppDropTarget)
{
    if (!ppDropTarget)
        return E_POINTER;
    *ppDropTarget = nullptr;
    // Without the program's target the page keeps its own.
    if (!theApp.m_pDropTarget)
        return E_NOTIMPL;
    *ppDropTarget = theApp.m_pDropTarget;
    (*ppDropTarget)->AddRef();
    // The caller owns the reference added above and must release it; theApp keeps its own.
    return S_OK;
}

STDMETHODIMP CCustomControlSite::XDocHostUIHandler::GetExternal(IDispatch** ppDispatch)
{
    if (!ppDispatch)
        return E_POINTER;
    *ppDispatch = nullptr;
    // Page scripts reach this object as window.external. Without one, the caller gets a null
    // pointer and E_NOTIMPL.
    if (!theApp.m_pExternalDispatch)
        return E_NOTIMPL;
    *ppDispatch = theApp.m_pExternalDispatch;
    (*ppDispatch)->AddRef();
    return S_OK;
}

STDMETHODIMP CCustomControlSite::XDocHostUIHandler::TranslateUrl(DWORD, LPWSTR, LPWSTR* ppchURLOut)
{
    // A null result means the address is not changed, and the control loads it as it stands.
    if (ppchURLOut)
        *ppchURLOut = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CCustomControlSite::XDocHostUIHandler::FilterDataObject(IDataObject*, IDataObject** ppDORet)
{
    // No replacement is offered, so the control uses its own data object.
    if (ppDORet)
        *ppDORet = nullptr;
    return E_NOTIMPL;
}
