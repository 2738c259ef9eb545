/*
 * Routes a control event to its handler and turns the argument array into that handler's
 * parameters. OnEvent climbs from the most derived map and calls the first matching entry, whose
 * function fetches arguments through AfxEventArgument and hands them to the Load methods. Several
 * kinds keep pointers into the caller's arguments, so they must not outlive the call.
 */
#include "win/EventSink.h"

// ---- the root of every event sink map ------------------------------------------------

const AFX_EVENTSINKMAP* CCmdTarget::GetThisEventSinkMap()
{
    // The null pfn stops OnEvent's entry scan at once, and the null base pointer in the map ends
    // its climb.
    static const AFX_EVENTSINKMAP_ENTRY entries[] = {{0, 0, nullptr}};
    static const AFX_EVENTSINKMAP map = {nullptr, &entries[0]};
    return &map;
}

BOOL CCmdTarget::OnEvent(UINT nCtlID, DISPID dispid, DISPPARAMS* pDispParams, UINT* puArgErr, HRESULT* phr)
{
    for (const AFX_EVENTSINKMAP* pMap = GetEventSinkMap(); pMap;
         pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr) {
        for (const AFX_EVENTSINKMAP_ENTRY* e = pMap->lpEntries; e->pfn; e++) {
            if (e->nCtlID == nCtlID && e->dispid == dispid) {
                *phr = e->pfn(this, pDispParams, puArgErr);
                // TRUE means an entry was found, even when its call failed; the failure travels in
                // *phr.
                return TRUE;
            }
        }
    }
    return FALSE;
}

// ---- arguments --------------------------------------------------------------------------

VARIANTARG* AfxEventArgument(DISPPARAMS* pDispParams, UINT nIndex, UINT* pnSlot)
{
    if (!pDispParams || !pDispParams->rgvarg)
        return nullptr;
    // A count of named arguments without their id array is taken as zero, so those slots are read
    // as positional.
    UINT cNamed = pDispParams->rgdispidNamedArgs ? pDispParams->cNamedArgs : 0;
    if (cNamed > pDispParams->cArgs)
        return nullptr;
    for (UINT i = 0; i < cNamed; i++) {
        if (pDispParams->rgdispidNamedArgs[i] == (DISPID)nIndex) {
            *pnSlot = i;
            return &pDispParams->rgvarg[i];
        }
    }
    // The positional arguments follow the named ones, the last one first.
    UINT cPositional = pDispParams->cArgs - cNamed;
    // With three arguments and none named, index 0 gives slot 3 - 1 - 0 = 2 and index 2 gives slot
    // 0.
    if (nIndex >= cPositional)
        return nullptr;
    *pnSlot = pDispParams->cArgs - 1 - nIndex;
    return &pDispParams->rgvarg[*pnSlot];
}

namespace {

// The variant a by-reference variant argument points at, or the argument itself.
VARIANTARG* Dereferenced(VARIANTARG* pArg)
{
    if (pArg->vt == (VT_BYREF | VT_VARIANT) && pArg->pvarVal)
        return pArg->pvarVal;
    return pArg;
}

} // namespace

HRESULT AfxVtsBstr::Load(VARIANTARG* pArg)
{
    VARIANT var;
    ::VariantInit(&var);
    // Converts into a separate variant, so the caller's argument stays as it was. Once this
    // succeeds var owns a string, and the catch below keeps an exception from skipping
    // VariantClear.
    HRESULT hr = ::VariantChangeType(&var, pArg, 0, VT_BSTR);
    if (FAILED(hr))
        return hr;
    try {
        m_str = AfxStringFromBstr(var.bstrVal);
    } catch (...) {
        hr = E_OUTOFMEMORY;
    }
    ::VariantClear(&var);
    return hr;
}

HRESULT AfxVtsVariant::Load(VARIANTARG* pArg)
{
    m_pVar = Dereferenced(pArg);
    return S_OK;
}

HRESULT AfxVtsPVariant::Load(VARIANTARG* pArg)
{
    m_pVar = Dereferenced(pArg);
    return S_OK;
}

HRESULT AfxVtsPBool::Load(VARIANTARG* pArg)
{
    // A flag passed by value still gets the handler's answer, in the caller's argument.
    pArg = Dereferenced(pArg);
    if (pArg->vt == (VT_BYREF | VT_BOOL))
        m_pTarget = pArg->pboolVal;
    else if (pArg->vt == VT_BOOL)
        m_pTarget = &pArg->boolVal;
    // Reached with null for another type or a null by-reference pointer; refusing here keeps Store
    // from writing through it.
    if (!m_pTarget)
        return DISP_E_TYPEMISMATCH;
    m_bValue = *m_pTarget != VARIANT_FALSE;
    return S_OK;
}

HRESULT AfxVtsPDispatch::Load(VARIANTARG* pArg)
{
    pArg = Dereferenced(pArg);
    if (pArg->vt == (VT_BYREF | VT_DISPATCH))
        m_ppDisp = pArg->ppdispVal;
    else if (pArg->vt == VT_DISPATCH)
        m_ppDisp = &pArg->pdispVal;
    return m_ppDisp ? S_OK : DISP_E_TYPEMISMATCH;
}
