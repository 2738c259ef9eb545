// Event sink maps: the events of hosted controls, by control id and dispatch id.
//
//     class CHost : public CWnd {
//         void OnProgressChange(long nProgress, long nMax);
//         void OnBeforeNavigate2(IDispatch* pDisp, VARIANT* pvarUrl, BOOL* pbCancel);
//         DECLARE_EVENTSINK_MAP()
//     };
//     BEGIN_EVENTSINK_MAP(CHost, CWnd)
//         ON_EVENT(CHost, 100, 108, OnProgressChange, VTS_I4 VTS_I4)
//         ON_EVENT(CHost, 100, 250, OnBeforeNavigate2, VTS_DISPATCH VTS_PVARIANT VTS_PBOOL)
//     END_EVENTSINK_MAP()
//
// The control site's event sink hands every IDispatch::Invoke of a control
// to the window that hosts it (CCmdTarget::OnEvent), which looks for the
// entry of that control id and dispatch id, most derived map first. The
// entry unpacks DISPPARAMS (last argument first) into the handler's own
// parameters, as the VTS_ list says, and writes back what the handler set
// through a by-reference parameter. A VTS_ list that does not fit the
// handler's parameters does not compile. A handler's return value, if any,
// is not used.
//
// What each VTS_ entry passes to the handler:
//   VTS_I2 short, VTS_I4 long, VTS_BOOL BOOL      the argument coerced to that type
//   VTS_BSTR LPCTSTR                              the text in the system code page ("" for NULL)
//   VTS_DISPATCH IDispatch*                       not AddRef'ed for the handler; NULL allowed
//   VTS_VARIANT const VARIANT&                    the argument (a by-reference variant dereferenced)
//   VTS_PVARIANT VARIANT*                         the variant a by-reference argument points at
//   VTS_PBOOL BOOL*                               written back as VARIANT_TRUE/VARIANT_FALSE
//   VTS_PDISPATCH IDispatch**                     the caller's slot: an object put there is AddRef'ed
//   VTS_NONE                                      no parameter
#pragma once

#include "win/CmdTarget.h"
#include "win/OleVariant.h"

#include <ole2.h>

#include <tuple>
#include <type_traits>
#include <utility>

// Unpacks the arguments for the handler; S_OK or a DISP_E_ code with the
// failing argument's index in puArgErr.
typedef HRESULT (*AFX_PEVENT)(CCmdTarget* pTarget, DISPPARAMS* pDispParams, UINT* puArgErr);

struct AFX_EVENTSINKMAP_ENTRY {
    UINT nCtlID;
    DISPID dispid;
    AFX_PEVENT pfn;  // NULL ends the table
};

struct AFX_EVENTSINKMAP {
    const AFX_EVENTSINKMAP* (*pfnGetBaseMap)();  // NULL for CCmdTarget's
    const AFX_EVENTSINKMAP_ENTRY* lpEntries;
};

// ---- parameter kinds ---------------------------------------------------------------
//
// Each kind loads one argument (Load), gives the handler its value (Get),
// writes back what the handler changed (Store) and frees what it held.

// The argument at parameter position nIndex (0 = the first parameter):
// named arguments by their dispatch id, the rest in reverse order.
VARIANTARG* AfxEventArgument(DISPPARAMS* pDispParams, UINT nIndex, UINT* pnSlot);

// A by-value kind: the argument coerced to vt.
template <VARTYPE vt>
class AfxVtsCoerced {
public:
    AfxVtsCoerced() { ::VariantInit(&m_var); }
    ~AfxVtsCoerced() { ::VariantClear(&m_var); }
    AfxVtsCoerced(const AfxVtsCoerced&) = delete;
    AfxVtsCoerced& operator=(const AfxVtsCoerced&) = delete;
    HRESULT Load(VARIANTARG* pArg) { return ::VariantChangeType(&m_var, pArg, 0, vt); }
    void Store() {}

protected:
    VARIANT m_var;
};

struct AfxVtsI2 : AfxVtsCoerced<VT_I2> {
    typedef short Param;
    Param Get() const { return m_var.iVal; }
};

struct AfxVtsI4 : AfxVtsCoerced<VT_I4> {
    typedef long Param;
    Param Get() const { return m_var.lVal; }
};

struct AfxVtsBool : AfxVtsCoerced<VT_BOOL> {
    typedef BOOL Param;
    Param Get() const { return m_var.boolVal != VARIANT_FALSE; }
};

struct AfxVtsDispatch : AfxVtsCoerced<VT_DISPATCH> {
    typedef IDispatch* Param;
    Param Get() const { return m_var.pdispVal; }
};

struct AfxVtsBstr {
    typedef LPCTSTR Param;
    HRESULT Load(VARIANTARG* pArg);
    Param Get() const { return m_str; }
    void Store() {}
    CString m_str;
};

struct AfxVtsVariant {
    typedef const VARIANT& Param;
    HRESULT Load(VARIANTARG* pArg);
    Param Get() const { return *m_pVar; }
    void Store() {}
    const VARIANT* m_pVar = nullptr;
};

struct AfxVtsPVariant {
    typedef VARIANT* Param;
    HRESULT Load(VARIANTARG* pArg);
    Param Get() const { return m_pVar; }
    void Store() {}
    VARIANT* m_pVar = nullptr;
};

struct AfxVtsPBool {
    typedef BOOL* Param;
    HRESULT Load(VARIANTARG* pArg);
    Param Get() { return &m_bValue; }
    void Store() { *m_pTarget = m_bValue ? VARIANT_TRUE : VARIANT_FALSE; }
    VARIANT_BOOL* m_pTarget = nullptr;
    BOOL m_bValue = FALSE;
};

struct AfxVtsPDispatch {
    typedef IDispatch** Param;
    HRESULT Load(VARIANTARG* pArg);
    Param Get() const { return m_ppDisp; }
    void Store() {}
    IDispatch** m_ppDisp = nullptr;
};

// The VTS_ list of one ON_EVENT; the first type only absorbs the list's leading comma.
template <class Lead, class... Vts>
struct AfxVtsList {};

#define VTS_NONE
#define VTS_I2 , AfxVtsI2
#define VTS_I4 , AfxVtsI4
#define VTS_BOOL , AfxVtsBool
#define VTS_BSTR , AfxVtsBstr
#define VTS_DISPATCH , AfxVtsDispatch
#define VTS_VARIANT , AfxVtsVariant
#define VTS_PVARIANT , AfxVtsPVariant
#define VTS_PBOOL , AfxVtsPBool
#define VTS_PDISPATCH , AfxVtsPDispatch

template <class Kind>
bool AfxLoadEventArgument(Kind& kind, DISPPARAMS* pDispParams, UINT nIndex, HRESULT* phr, UINT* puArgErr)
{
    UINT nSlot = 0;
    VARIANTARG* pArg = AfxEventArgument(pDispParams, nIndex, &nSlot);
    if (!pArg) {
        *phr = DISP_E_PARAMNOTFOUND;
        if (puArgErr)
            *puArgErr = nIndex;
        return false;
    }
    HRESULT hr = kind.Load(pArg);
    if (FAILED(hr)) {
        *phr = (hr == DISP_E_OVERFLOW) ? hr : DISP_E_TYPEMISMATCH;
        if (puArgErr)
            *puArgErr = nSlot;
        return false;
    }
    return true;
}

template <class T, class R, class C, class... P, class... Vts, size_t... I>
HRESULT AfxInvokeEventHandler(T* pThis, R (C::*pfn)(P...), std::tuple<Vts...>& kinds, std::index_sequence<I...>,
                              [[maybe_unused]] DISPPARAMS* pDispParams, [[maybe_unused]] UINT* puArgErr)
{
    HRESULT hr = S_OK;
    if (!(AfxLoadEventArgument(std::get<I>(kinds), pDispParams, (UINT)I, &hr, puArgErr) && ...))
        return hr;
    (pThis->*pfn)(std::get<I>(kinds).Get()...);
    (std::get<I>(kinds).Store(), ...);
    return S_OK;
}

template <class T, class R, class C, class... P, class Lead, class... Vts>
HRESULT AfxCallEventHandler(T* pThis, R (C::*pfn)(P...), AfxVtsList<Lead, Vts...>, DISPPARAMS* pDispParams,
                            UINT* puArgErr)
{
    static_assert(sizeof...(P) == sizeof...(Vts), "ON_EVENT: the VTS_ list names one entry per handler parameter");
    static_assert((std::is_convertible<typename Vts::Param, P>::value && ...),
                  "ON_EVENT: a handler parameter does not take what its VTS_ entry passes");
    UINT cArgs = pDispParams ? pDispParams->cArgs : 0;
    if (cArgs != sizeof...(Vts))
        return DISP_E_BADPARAMCOUNT;
    std::tuple<Vts...> kinds;
    return AfxInvokeEventHandler(pThis, pfn, kinds, std::index_sequence_for<Vts...>(), pDispParams, puArgErr);
}

// ---- the map macros ------------------------------------------------------------------

#define DECLARE_EVENTSINK_MAP()                                                                   \
protected:                                                                                        \
    static const AFX_EVENTSINKMAP* GetThisEventSinkMap();                                         \
    const AFX_EVENTSINKMAP* GetEventSinkMap() const override { return GetThisEventSinkMap(); }    \
                                                                                                  \
private:

#define BEGIN_EVENTSINK_MAP(theClass, baseClass)                                                  \
    const AFX_EVENTSINKMAP* theClass::GetThisEventSinkMap()                                       \
    {                                                                                             \
        typedef baseClass TheBaseClass;                                                           \
        static const AFX_EVENTSINKMAP_ENTRY _eventsinkEntries[] = {

#define END_EVENTSINK_MAP()                                                                       \
    {0, 0, nullptr}};                                                                             \
        static const AFX_EVENTSINKMAP eventsinkMap = {&TheBaseClass::GetThisEventSinkMap,         \
                                                      &_eventsinkEntries[0]};                     \
        return &eventsinkMap;                                                                     \
    }

// theClass is the map's class (as in BEGIN_EVENTSINK_MAP); vtsParams the
// handler's parameters as VTS_ entries, side by side (VTS_I4 VTS_I4).
#define ON_EVENT(theClass, id, dispid, memberFxn, vtsParams)                                      \
    {(UINT)(id), (DISPID)(dispid),                                                                \
     [](CCmdTarget* t, DISPPARAMS* p, UINT* e) -> HRESULT {                                       \
         return AfxCallEventHandler(static_cast<theClass*>(t), &theClass::memberFxn,              \
                                    AfxVtsList<void vtsParams>(), p, e);                          \
     }},
