#include "pages/ExternalDispatch.h"

#include "app/Language.h"
#include "app/MainFrm.h"
#include "win/OleVariant.h"

#include <cwchar>

namespace {

struct ExternalName {
    const wchar_t* pszName;
    DISPID dispid;
    bool bAnyCase;
};

const ExternalName kNames[] = {
    {L"addFavorite", DISPID_ADDFAVORITE, true},
    {L"addProxy", DISPID_ADDPROXY, false},
    {L"pbExec", DISPID_PBEXEC, false},
    {L"pbIsAdContent", DISPID_PBISADCONTENT, false},
};

// Case-insensitive in ASCII only: a page's name must not match through a
// locale's folding rules.
bool SameNameAnyCase(const wchar_t* a, const wchar_t* b)
{
    for (;; a++, b++) {
        wchar_t ca = (*a >= L'A' && *a <= L'Z') ? (wchar_t)(*a + 32) : *a;
        wchar_t cb = (*b >= L'A' && *b <= L'Z') ? (wchar_t)(*b + 32) : *b;
        if (ca != cb)
            return false;
        if (!ca)
            return true;
    }
}

// A page's argument as the type the method takes, converted the way the
// system converts values. Objects, arrays, null and missing arguments are
// refused: an object's value would run its own code, and nothing a page
// hands over is ever taken as a pointer.
bool ArgumentAs(const VARIANT& arg, VARTYPE vt, VARIANT* pOut)
{
    ::VariantInit(pOut);
    const VARIANT* p = &arg;
    while (p->vt == (VT_BYREF | VT_VARIANT)) {
        if (!p->pvarVal)
            return false;
        p = p->pvarVal;
    }
    if (p->vt & (VT_ARRAY | VT_VECTOR))
        return false;
    switch (p->vt & VT_TYPEMASK) {
    case VT_DISPATCH:
    case VT_UNKNOWN:
    case VT_RECORD:
    case VT_NULL:
    case VT_ERROR:
    case VT_VARIANT:
    case VT_VOID:
    case VT_PTR:
    case VT_SAFEARRAY:
    case VT_CARRAY:
    case VT_USERDEFINED:
    case VT_LPSTR:
    case VT_LPWSTR:
    case VT_INT_PTR:
    case VT_UINT_PTR:
        return false;
    default:
        break;
    }
    if ((p->vt & VT_BYREF) && !p->byref)
        return false;
    if (FAILED(::VariantChangeType(pOut, const_cast<VARIANT*>(p), 0, vt))) {
        ::VariantClear(pOut);
        return false;
    }
    return pOut->vt == vt;
}

bool TextArgument(const VARIANT& arg, CString& text)
{
    COleVariant v;
    if (!ArgumentAs(arg, VT_BSTR, &v))
        return false;
    text = AfxStringFromBstr(v.bstrVal);
    return true;
}

bool ShortArgument(const VARIANT& arg, short& n)
{
    COleVariant v;
    if (!ArgumentAs(arg, VT_I2, &v))
        return false;
    n = v.iVal;
    return true;
}

bool LongArgument(const VARIANT& arg, long& n)
{
    COleVariant v;
    if (!ArgumentAs(arg, VT_I4, &v))
        return false;
    n = v.lVal;
    return true;
}

} // namespace

STDMETHODIMP CExternalDispatch::QueryInterface(REFIID riid, void** ppvObject)
{
    if (!ppvObject)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IDispatch)) {
        *ppvObject = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CExternalDispatch::AddRef()
{
    return (ULONG)++m_nRef;
}

// The application owns the object; the count only serves the pages' calls.
STDMETHODIMP_(ULONG) CExternalDispatch::Release()
{
    return (ULONG)--m_nRef;
}

STDMETHODIMP CExternalDispatch::GetTypeInfoCount(UINT*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CExternalDispatch::GetTypeInfo(UINT, LCID, ITypeInfo**)
{
    return E_NOTIMPL;
}

STDMETHODIMP CExternalDispatch::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId)
{
    if (cNames && (!rgszNames || !rgDispId))
        return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < cNames; i++) {
        rgDispId[i] = DISPID_UNKNOWN;
        for (const ExternalName& name : kNames) {
            if (rgszNames[i] && (name.bAnyCase ? SameNameAnyCase(rgszNames[i], name.pszName)
                                               : std::wcscmp(rgszNames[i], name.pszName) == 0)) {
                rgDispId[i] = name.dispid;
                break;
            }
        }
        if (rgDispId[i] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

STDMETHODIMP CExternalDispatch::Invoke(DISPID dispIdMember, REFIID, LCID, WORD, DISPPARAMS* pDispParams,
                                       VARIANT* pVarResult, EXCEPINFO*, UINT*)
{
    if (!g_pMainFrame || !pDispParams || (pDispParams->cArgs && !pDispParams->rgvarg))
        return S_OK;
    try {
        switch (dispIdMember) {
        case DISPID_ADDFAVORITE:
            AddFavorite(*pDispParams);
            break;
        case DISPID_ADDPROXY:
            AddProxy(*pDispParams);
            break;
        case DISPID_PBEXEC:
            PbExec(*pDispParams);
            break;
        case DISPID_PBISADCONTENT:
            PbIsAdContent(*pDispParams, pVarResult);
            break;
        default:
            break;
        }
    } catch (...) {
    }
    return S_OK;
}

// The arguments arrive last first.
void CExternalDispatch::AddFavorite(const DISPPARAMS& params)
{
    CString strUrl, strTitle;
    if (params.cArgs == 2) {
        if (!TextArgument(params.rgvarg[1], strUrl) || !TextArgument(params.rgvarg[0], strTitle))
            return;
    } else if (params.cArgs == 1) {
        if (!TextArgument(params.rgvarg[0], strUrl))
            return;
        strTitle = strUrl;
    } else {
        return;
    }
    g_pMainFrame->ShellAddFavorite(strUrl, strTitle);
}

void CExternalDispatch::AddProxy(const DISPPARAMS& params)
{
    if (params.cArgs != 4)
        return;
    CString strName, strAddress;
    short nSpeed = 0, nType = 0;
    if (!TextArgument(params.rgvarg[3], strName) || !TextArgument(params.rgvarg[2], strAddress) ||
        !ShortArgument(params.rgvarg[1], nSpeed) || !ShortArgument(params.rgvarg[0], nType) || nType <= 0)
        return;
    // Type 1 is a web proxy; any other type goes to the translation proxies.
    // The change flags are the frame's to set, once the user said yes.
    g_pMainFrame->AddProxyFromPage(strName, strAddress, nSpeed, nType != 1);
}

void CExternalDispatch::PbExec(const DISPPARAMS& params)
{
    long nId = 0;
    if (params.cArgs != 1 || !LongArgument(params.rgvarg[0], nId))
        return;
    // Only a command the user can be told of by name is asked about, and
    // only the command id itself goes out: no notification code rides along
    // in the high word.
    if (nId <= 0 || nId > 0xFFFF)
        return;
    CString strName;
    GetCommandName(strName, (UINT)nId);
    if (strName.IsEmpty())
        return;
    CMainFrame* pFrame = g_pMainFrame;
    if (!pFrame->ConfirmCommand((UINT)nId) || !pFrame->m_hWnd)
        return;
    pFrame->SendMessage(WM_COMMAND, MAKEWPARAM((WORD)nId, 0), 0);
}

void CExternalDispatch::PbIsAdContent(const DISPPARAMS& params, VARIANT* pVarResult)
{
    CString strUrl;
    if (params.cArgs != 1 || !TextArgument(params.rgvarg[0], strUrl))
        return;
    // Lower-cased as the content filter asks, so that both answer alike.
    strUrl.MakeLower();
    BOOL bFiltered = g_pMainFrame->IsUrlFiltered(strUrl);
    if (pVarResult) {
        ::VariantClear(pVarResult);
        pVarResult->vt = VT_BOOL;
        pVarResult->boolVal = bFiltered ? VARIANT_TRUE : VARIANT_FALSE;
    }
}
