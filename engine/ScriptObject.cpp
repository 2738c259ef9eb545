/*
 * Serves the engine's objects to page scripts through IDispatchEx and carries arguments, results
 * and text between VARIANTs and C++ types. A script first has Lookup turn a name into an id,
 * trying the class's member table, then the script's own properties, then the subclass's dynamic
 * names. InvokeEx then acts on the id, once the shared script deadline and CheckAccess have let
 * the call through: expando ids are served here from m_expandos, the rest go to the subclass's
 * Call. Event handlers sit in a list of their own with one COM reference per entry.
 * CallScriptFunction goes the other way, into a script's functions.
 */
#include "engine/ScriptObject.h"

#include "engine/core/LoopGuard.h"

#include <cwctype>
#include <new>

// {A6EF9860-C720-11D0-9337-00A0C90DCAA9}: the import library does not always carry it.
const IID IID_KvDispatchEx = {0xa6ef9860, 0xc720, 0x11d0, {0x93, 0x37, 0x00, 0xa0, 0xc9, 0x0d, 0xca, 0xa9}};

namespace {
DWORD g_nDeadline = 0;  // the window's thread only
// Says whether g_nDeadline counts at all. Were 0 taken as a real tick, the signed test in
// ScriptOverdue would report overdue for the first 2^31 ms of uptime, about 24.8 days.
bool g_bDeadline = false;
}  // namespace

void SetScriptDeadline(DWORD nTickDeadline)
{
    g_nDeadline = nTickDeadline;
    g_bDeadline = nTickDeadline != 0;
}

bool ScriptOverdue()
{
    // The subtraction wraps with the tick counter and the cast makes it a signed distance, so the
    // test holds across the 49.7-day rollover. A deadline of 0xFFFFFFF0 and a tick of 0x10 differ
    // by 0x20, so 32 ms overdue, where a direct comparison would still see the deadline ahead.
    return g_bDeadline && (LONG)(GetTickCount() - g_nDeadline) > 0;
}

std::wstring ScriptWide(std::string_view utf8)
{
    if (utf8.empty())
        return std::wstring();
    // The first call measures, the second fills. The length is passed explicitly, so the view
    // needs no terminator and a NUL inside the text is kept. The bytes C3 A9 give n = 1.
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), nullptr, 0);
    std::wstring w((size_t)n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), &w[0], n);
    return w;
}

std::string ScriptUtf8(const wchar_t* psz, size_t n)
{
    if (!psz || n == 0)
        return std::string();
    int cb = WideCharToMultiByte(CP_UTF8, 0, psz, (int)n, nullptr, 0, nullptr, nullptr);
    std::string s((size_t)cb, '\0');
    WideCharToMultiByte(CP_UTF8, 0, psz, (int)n, &s[0], cb, nullptr, nullptr);
    return s;
}

std::string ScriptUtf8(const std::wstring& s)
{
    return ScriptUtf8(s.data(), s.size());
}

// ---- arguments ------------------------------------------------------------------

size_t CScriptArgs::NamedCount() const
{
    return m_p ? m_p->cNamedArgs : 0;
}

VARIANT* CScriptArgs::At(size_t i) const
{
    // Count leaves out the named arguments, so a named value is not read as a positional one. With
    // cArgs 3 and one named, At(0) is rgvarg[2], At(1) is rgvarg[1] and At(2) is NULL.
    if (!m_p || i >= Count())
        return nullptr;
    // Positional arguments come last first, after the named ones.
    VARIANT* pv = &m_p->rgvarg[m_p->cArgs - 1 - i];
    // One level of reference is unwrapped. Typed references such as VT_BYREF | VT_DISPATCH pass
    // through as they are, which is why Disp tests for that one itself.
    if (pv->vt == (VT_BYREF | VT_VARIANT) && pv->pvarVal)
        pv = pv->pvarVal;
    return pv;
}

bool CScriptArgs::Has(size_t i) const
{
    VARIANT* pv = At(i);
    // An argument skipped in the middle of a call arrives as VT_ERROR with DISP_E_PARAMNOTFOUND
    // and counts as absent. VT_NULL counts as present, so for a script's null Str gives "" and not
    // its default.
    return pv && pv->vt != VT_EMPTY && !(pv->vt == VT_ERROR && pv->scode == DISP_E_PARAMNOTFOUND);
}

std::wstring CScriptArgs::Str(size_t i, const wchar_t* pszDefault) const
{
    if (!Has(i))
        return pszDefault;
    return ScriptToString(At(i));
}

long CScriptArgs::Int(size_t i, long nDefault) const
{
    if (!Has(i))
        return nDefault;
    VARIANT v;
    VariantInit(&v);
    // Going through a double leaves range and rounding to the code below. A direct change to VT_I4
    // would fail on 3e9, which is clamped here to 2147483647, and would round 2.7 to 3, where the
    // final cast gives 2.
    if (FAILED(VariantChangeType(&v, At(i), 0, VT_R8)))
        return nDefault;
    double d = v.dblVal;
    // Only NaN differs from itself. It would pass both range tests, and casting it to long is
    // undefined.
    if (d != d)
        return nDefault;
    if (d > 2147483647.0)
        return 2147483647L;
    if (d < -2147483648.0)
        return (long)-2147483647L - 1;
    return (long)d;
}

double CScriptArgs::Number(size_t i, double dDefault) const
{
    if (!Has(i))
        return dDefault;
    VARIANT v;
    VariantInit(&v);
    if (FAILED(VariantChangeType(&v, At(i), 0, VT_R8)))
        return dDefault;
    return v.dblVal;
}

bool CScriptArgs::Bool(size_t i, bool bDefault) const
{
    if (!Has(i))
        return bDefault;
    VARIANT* pv = At(i);
    // Strings follow script truth: any non-empty text is true, even "0" and "false".
    // VariantChangeType would read those two as false and fail on a word such as "yes".
    if (pv->vt == VT_BSTR)
        return pv->bstrVal && *pv->bstrVal;
    if (pv->vt == VT_DISPATCH)
        return pv->pdispVal != nullptr;
    VARIANT v;
    VariantInit(&v);
    if (FAILED(VariantChangeType(&v, pv, 0, VT_BOOL)))
        return bDefault;
    return v.boolVal != VARIANT_FALSE;
}

IDispatch* CScriptArgs::Disp(size_t i) const
{
    VARIANT* pv = At(i);
    if (pv && pv->vt == VT_DISPATCH)
        return pv->pdispVal;
    if (pv && pv->vt == (VT_BYREF | VT_DISPATCH) && pv->ppdispVal)
        return *pv->ppdispVal;
    return nullptr;
}

VARIANT* CScriptArgs::PutValue() const
{
    if (!m_p || m_p->cArgs == 0)
        return nullptr;
    // Named arguments lie at the front of rgvarg, so rgdispidNamedArgs[k] names rgvarg[k]. With
    // nothing named, the fallback rgvarg[0] is the last argument passed.
    for (UINT k = 0; k < m_p->cNamedArgs; ++k)
        if (m_p->rgdispidNamedArgs[k] == DISPID_PROPERTYPUT)
            return &m_p->rgvarg[k];
    return &m_p->rgvarg[0];
}

IDispatch* CScriptArgs::This() const
{
    if (!m_p)
        return nullptr;
    for (UINT k = 0; k < m_p->cNamedArgs; ++k)
        if (m_p->rgdispidNamedArgs[k] == DISPID_THIS && m_p->rgvarg[k].vt == VT_DISPATCH)
            return m_p->rgvarg[k].pdispVal;
    return nullptr;
}

// ---- results ------------------------------------------------------------------------

HRESULT ScriptReturn(VARIANT* pv, const std::wstring& s)
{
    if (!pv)
        return S_OK;
    pv->vt = VT_BSTR;
    pv->bstrVal = SysAllocStringLen(s.data(), (UINT)s.size());
    return pv->bstrVal ? S_OK : E_OUTOFMEMORY;
}

HRESULT ScriptReturn(VARIANT* pv, const std::string& utf8)
{
    return ScriptReturn(pv, ScriptWide(utf8));
}

HRESULT ScriptReturnInt(VARIANT* pv, long n)
{
    if (pv) {
        pv->vt = VT_I4;
        pv->lVal = n;
    }
    return S_OK;
}

HRESULT ScriptReturnNumber(VARIANT* pv, double d)
{
    if (pv) {
        pv->vt = VT_R8;
        pv->dblVal = d;
    }
    return S_OK;
}

HRESULT ScriptReturnBool(VARIANT* pv, bool b)
{
    if (pv) {
        pv->vt = VT_BOOL;
        pv->boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    }
    return S_OK;
}

HRESULT ScriptReturnDisp(VARIANT* pv, IDispatch* p)
{
    if (!pv)
        return S_OK;
    if (!p)
        return ScriptReturnNull(pv);
    pv->vt = VT_DISPATCH;
    pv->pdispVal = p;
    p->AddRef();
    return S_OK;
}

HRESULT ScriptReturnNull(VARIANT* pv)
{
    if (pv)
        pv->vt = VT_NULL;
    return S_OK;
}

std::wstring ScriptToString(const VARIANT* pv)
{
    if (!pv || pv->vt == VT_EMPTY || pv->vt == VT_NULL)
        return std::wstring();
    if (pv->vt == VT_BSTR)
        return pv->bstrVal ? std::wstring(pv->bstrVal, SysStringLen(pv->bstrVal)) : std::wstring();
    if (pv->vt == VT_BOOL)
        return pv->boolVal ? L"true" : L"false";
    VARIANT v;
    VariantInit(&v);
    if (pv->vt == VT_DISPATCH && pv->pdispVal) {
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        if (FAILED(pv->pdispVal->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &v, nullptr,
                                        nullptr)))
            return L"[object]";
        // A default value that is itself an object is not followed, so the recursion goes one
        // level deep and an object whose value is itself cannot loop.
        std::wstring s = v.vt == VT_DISPATCH ? std::wstring(L"[object]") : ScriptToString(&v);
        VariantClear(&v);
        // A function's value is its text: as the page wrote it, without the guards.
        return kvengine::UnguardLoops(s);
    }
    if (pv->vt == VT_R8 && pv->dblVal == (double)(long long)pv->dblVal && pv->dblVal < 1e15 && pv->dblVal > -1e15)
        return std::to_wstring((long long)pv->dblVal);  // as a script prints a whole number
    if (FAILED(VariantChangeType(&v, const_cast<VARIANT*>(pv), 0, VT_BSTR)) || v.vt != VT_BSTR)
        return std::wstring();
    std::wstring s(v.bstrVal, SysStringLen(v.bstrVal));
    VariantClear(&v);
    return s;
}

// ---- the object ---------------------------------------------------------------------

CScriptObject::~CScriptObject()
{
    ClearListeners();
    for (ExpandoSlot& e : m_expandos)
        VariantClear(&e.value);
}

void CScriptObject::AddListener(const std::wstring& type, IDispatch* pHandler)
{
    if (!pHandler)
        return;
    for (auto& l : m_listeners)
        if (l.first == type && l.second == pHandler)
            return;  // attached once, as the system control does
    // The entry goes in before AddRef, so no reference has been taken if emplace_back throws.
    m_listeners.emplace_back(type, pHandler);
    pHandler->AddRef();
}

void CScriptObject::RemoveListener(const std::wstring& type, IDispatch* pHandler)
{
    for (size_t i = 0; i < m_listeners.size(); ++i)
        if (m_listeners[i].first == type && m_listeners[i].second == pHandler) {
            // The entry leaves the list before Release, because a last Release can destroy the
            // handler and run code that comes back to this list.
            IDispatch* p = m_listeners[i].second;
            m_listeners.erase(m_listeners.begin() + (std::ptrdiff_t)i);
            p->Release();
            return;
        }
}

std::vector<IDispatch*> CScriptObject::Listeners(const std::wstring& type) const
{
    std::vector<IDispatch*> out;
    for (const auto& l : m_listeners)
        if (l.first == type) {
            // The caller gets a snapshot and must release every pointer in it. A handler may then
            // add or remove listeners during an event without freeing one that is still to be
            // called.
            l.second->AddRef();
            out.push_back(l.second);
        }
    return out;
}

void CScriptObject::ClearListeners()
{
    std::vector<std::pair<std::wstring, IDispatch*>> old;
    old.swap(m_listeners);
    for (auto& l : old)
        l.second->Release();
}

STDMETHODIMP CScriptObject::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    // All three interfaces lie on one inheritance chain, so one pointer serves them, and
    // IID_IUnknown gives the same address each time, as COM identity requires.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_KvDispatchEx)) {
        *ppv = static_cast<IDispatchEx*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CScriptObject::AddRef()
{
    // A plain increment, not an interlocked one, so references have to be taken and dropped on one
    // thread. The count starts at 1: the creator already owns a reference.
    return (ULONG)++m_nRef;
}

STDMETHODIMP_(ULONG) CScriptObject::Release()
{
    LONG n = --m_nRef;
    if (n == 0)
        delete this;
    return (ULONG)n;
}

STDMETHODIMP CScriptObject::GetTypeInfoCount(UINT* pctinfo)
{
    if (pctinfo)
        *pctinfo = 0;
    return S_OK;
}

STDMETHODIMP CScriptObject::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo)
{
    if (ppTInfo)
        *ppTInfo = nullptr;
    return E_NOTIMPL;
}

static bool SameName(const wchar_t* a, const wchar_t* b, bool bCaseSensitive)
{
    for (; *a && *b; ++a, ++b)
        if (bCaseSensitive ? *a != *b : std::towlower(*a) != std::towlower(*b))
            return false;
    return *a == *b;
}

DISPID CScriptObject::Lookup(const wchar_t* name, bool bCaseSensitive, bool bEnsure)
{
    if (!name)
        return DISPID_UNKNOWN;
    // No object of the model answers to the guard's names: a page's "with"
    // over it would hide the guard.
    static const std::wstring kGuard = ScriptWide(kvengine::kLoopGuardName);
    static const std::wstring kCounter = ScriptWide(kvengine::kLoopCounterName);
    static const std::wstring kVbGuard = ScriptWide(kvengine::kVBScriptLoopGuardName);
    // Compared without case whatever the caller asked, and ahead of all other names, so bEnsure
    // cannot create them either and SetExpando on one of them stores nothing.
    if (SameName(name, kGuard.c_str(), false) || SameName(name, kCounter.c_str(), false) ||
        SameName(name, kVbGuard.c_str(), false))
        return DISPID_UNKNOWN;
    // The order of the searches sets precedence: a member hides an expando, and an expando hides a
    // dynamic name. When case is ignored the first match wins, so with expandos "Foo" and then
    // "foo", "FOO" finds "Foo".
    size_t n = 0;
    const Member* members = Members(&n);
    for (size_t i = 0; i < n; ++i)
        if (SameName(members[i].name, name, bCaseSensitive))
            return members[i].id;
    // An expando's id is its index plus kExpandoBase, so the third slot is 0x10002. Slots must
    // therefore keep their places; deleted ones are stepped over.
    for (size_t i = 0; i < m_expandos.size(); ++i)
        if (!m_expandos[i].bDeleted && SameName(m_expandos[i].name.c_str(), name, bCaseSensitive))
            return kExpandoBase + (DISPID)i;
    DISPID id = FindDynamic(name, bCaseSensitive);
    if (id != DISPID_UNKNOWN || !bEnsure)
        return id;
    ExpandoSlot slot;
    slot.name = name;
    VariantInit(&slot.value);
    m_expandos.push_back(std::move(slot));
    return kExpandoBase + (DISPID)(m_expandos.size() - 1);
}

STDMETHODIMP CScriptObject::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId)
{
    if (!rgszNames || !rgDispId || cNames == 0)
        return E_INVALIDARG;
    try {
        HRESULT hr = S_OK;
        rgDispId[0] = Lookup(rgszNames[0], false, false);
        if (rgDispId[0] == DISPID_UNKNOWN)
            hr = DISP_E_UNKNOWNNAME;
        // Names after the first would be parameter names, and none are known here. The call then
        // fails, though rgDispId[0] still holds the member's id.
        for (UINT i = 1; i < cNames; ++i) {
            rgDispId[i] = DISPID_UNKNOWN;
            hr = DISP_E_UNKNOWNNAME;
        }
        return hr;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP CScriptObject::GetDispID(BSTR bstrName, DWORD grfdex, DISPID* pid)
{
    if (!pid)
        return E_POINTER;
    try {
        *pid = Lookup(bstrName, (grfdex & fdexNameCaseSensitive) != 0, (grfdex & fdexNameEnsure) != 0);
        return *pid == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

STDMETHODIMP CScriptObject::Invoke(DISPID dispIdMember, REFIID, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                                   VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT*)
{
    return InvokeEx(dispIdMember, lcid, wFlags, pDispParams, pVarResult, pExcepInfo, nullptr);
}

STDMETHODIMP CScriptObject::InvokeEx(DISPID id, LCID, WORD wFlags, DISPPARAMS* pdp, VARIANT* pvarRes, EXCEPINFO*,
                                     IServiceProvider*)
{
    try {
        // Tested before anything else, so reads, writes and calls alike get E_ABORT, and *pvarRes
        // is left untouched.
        if (ScriptOverdue())
            return E_ABORT;
        HRESULT hr = CheckAccess();
        if (FAILED(hr))
            return hr;
        if (pvarRes)
            VariantInit(pvarRes);
        CScriptArgs args(pdp);
        if (id >= kExpandoBase && id < kDynamicBase) {
            size_t i = (size_t)(id - kExpandoBase);
            if (i >= m_expandos.size() || m_expandos[i].bDeleted)
                return DISP_E_MEMBERNOTFOUND;
            ExpandoSlot& e = m_expandos[i];
            if (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
                VARIANT* pv = args.PutValue();
                if (!pv)
                    return DISP_E_PARAMNOTOPTIONAL;
                // VariantCopyInd follows VT_BYREF, so the slot keeps a copy of the value and not a
                // pointer into the caller's variable.
                return VariantCopyInd(&e.value, pv);
            }
            // Only a pure method call runs a stored function. With DISPATCH_PROPERTYGET set as
            // well, the function object itself is returned below.
            if ((wFlags & DISPATCH_METHOD) && !(wFlags & DISPATCH_PROPERTYGET) && e.value.vt == VT_DISPATCH &&
                e.value.pdispVal)
                return e.value.pdispVal->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, pdp, pvarRes, nullptr,
                                                nullptr);
            return pvarRes ? VariantCopy(pvarRes, &e.value) : S_OK;
        }
        // Call gets a single kind. Script engines may set DISPATCH_METHOD and DISPATCH_PROPERTYGET
        // together when the syntax does not tell a call from a read, and the arguments then
        // decide: flags 3 with no argument is a get, flags 3 with one argument is a method call.
        // PROPERTYPUTREF is folded into PROPERTYPUT.
        WORD kind = (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) ? DISPATCH_PROPERTYPUT
                    : (wFlags & DISPATCH_METHOD) && !(wFlags & DISPATCH_PROPERTYGET) ? DISPATCH_METHOD
                    : (wFlags & DISPATCH_METHOD) && args.Count() > 0                 ? DISPATCH_METHOD
                                                                                      : DISPATCH_PROPERTYGET;
        return Call(id, kind, args, pvarRes);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

STDMETHODIMP CScriptObject::DeleteMemberByName(BSTR bstrName, DWORD grfdex)
{
    DISPID id = DISPID_UNKNOWN;
    // Without masking the ensure flag, deleting an unknown name would first create it.
    if (FAILED(GetDispID(bstrName, grfdex & ~(DWORD)fdexNameEnsure, &id)))
        return S_FALSE;
    return DeleteMemberByDispID(id);
}

STDMETHODIMP CScriptObject::DeleteMemberByDispID(DISPID id)
{
    if (id < kExpandoBase || id >= kDynamicBase || (size_t)(id - kExpandoBase) >= m_expandos.size())
        return S_FALSE;
    ExpandoSlot& e = m_expandos[(size_t)(id - kExpandoBase)];
    VariantClear(&e.value);
    // The slot is only marked, so later ones keep their ids: deleting 0x10001 leaves 0x10002
    // valid. Adding the name again makes a new slot with a new id.
    e.bDeleted = true;
    return S_OK;
}

STDMETHODIMP CScriptObject::GetMemberProperties(DISPID, DWORD, DWORD* pgrfdex)
{
    if (pgrfdex)
        *pgrfdex = 0;
    return E_NOTIMPL;
}

STDMETHODIMP CScriptObject::GetMemberName(DISPID id, BSTR* pbstrName)
{
    if (!pbstrName)
        return E_POINTER;
    *pbstrName = nullptr;
    size_t n = 0;
    const Member* members = Members(&n);
    for (size_t i = 0; i < n; ++i)
        if (members[i].id == id) {
            *pbstrName = SysAllocString(members[i].name);
            return S_OK;
        }
    if (id >= kExpandoBase && id < kDynamicBase && (size_t)(id - kExpandoBase) < m_expandos.size()) {
        *pbstrName = SysAllocString(m_expandos[(size_t)(id - kExpandoBase)].name.c_str());
        return S_OK;
    }
    return DISP_E_UNKNOWNNAME;
}

STDMETHODIMP CScriptObject::GetNextDispID(DWORD, DISPID id, DISPID* pid)
{
    if (!pid)
        return E_POINTER;
    // Only expandos are enumerated, as for-in over a host object shows them.
    size_t from = id == DISPID_STARTENUM || id < kExpandoBase ? 0 : (size_t)(id - kExpandoBase) + 1;
    // After id 0x10002 the walk resumes at slot 3. Deleted slots stay in place, so a script may
    // delete the current property inside its loop without upsetting the walk.
    for (size_t i = from; i < m_expandos.size(); ++i)
        if (!m_expandos[i].bDeleted) {
            *pid = kExpandoBase + (DISPID)i;
            return S_OK;
        }
    *pid = DISPID_UNKNOWN;
    return S_FALSE;
}

STDMETHODIMP CScriptObject::GetNameSpaceParent(IUnknown** ppunk)
{
    if (ppunk)
        *ppunk = nullptr;
    return E_NOTIMPL;
}

const VARIANT* CScriptObject::Expando(const std::wstring& name) const
{
    // Matches exact case and looks at expandos alone. The pointer goes stale once a new expando
    // makes the vector grow, so it should not be kept.
    for (const ExpandoSlot& e : m_expandos)
        if (!e.bDeleted && e.name == name)
            return &e.value;
    return nullptr;
}

void CScriptObject::SetExpando(const std::wstring& name, const VARIANT& value)
{
    DISPID id = Lookup(name.c_str(), true, true);
    // A name that belongs to a member or a dynamic item gives an id outside this range, and the
    // value is then dropped silently.
    if (id >= kExpandoBase && id < kDynamicBase)
        VariantCopy(&m_expandos[(size_t)(id - kExpandoBase)].value, const_cast<VARIANT*>(&value));
}

HRESULT CallScriptFunction(IDispatch* pFunction, IDispatch* pThis, const std::vector<VARIANT>& args, VARIANT* pResult)
{
    if (!pFunction)
        return E_INVALIDARG;
    // COM takes arguments last first. The VARIANTs are copied bit for bit, with no string
    // duplicated and no reference added, so the caller still owns them and clears them after the
    // call.
    std::vector<VARIANT> rg(args.rbegin(), args.rend());
    DISPID named = DISPID_THIS;
    DISPPARAMS dp = {nullptr, nullptr, 0, 0};
    if (pThis) {
        VARIANT t;
        t.vt = VT_DISPATCH;
        t.pdispVal = pThis;
        // Named arguments go in front: args {a, b} with a this object become {this, b, a}, with
        // cArgs 3 and cNamedArgs 1.
        rg.insert(rg.begin(), t);
        dp.rgdispidNamedArgs = &named;
        dp.cNamedArgs = 1;
    }
    dp.rgvarg = rg.empty() ? nullptr : rg.data();
    dp.cArgs = (UINT)rg.size();
    if (pResult)
        VariantInit(pResult);
    IDispatchEx* pEx = nullptr;
    HRESULT hr;
    if (SUCCEEDED(pFunction->QueryInterface(IID_KvDispatchEx, (void**)&pEx)) && pEx) {
        // The callee allocates these strings and the caller frees them. The error text ends here;
        // only the HRESULT goes back.
        EXCEPINFO ei = {};
        hr = pEx->InvokeEx(DISPID_VALUE, 0, DISPATCH_METHOD, &dp, pResult, &ei, nullptr);
        pEx->Release();
        SysFreeString(ei.bstrSource);
        SysFreeString(ei.bstrDescription);
        SysFreeString(ei.bstrHelpFile);
    } else {
        if (pThis) {  // plain IDispatch knows no this
            // Steps over the this entry at the front: {this, b, a} becomes {b, a} with cArgs 2.
            dp.rgvarg = rg.size() > 1 ? rg.data() + 1 : nullptr;
            dp.cArgs = (UINT)rg.size() - 1;
            dp.rgdispidNamedArgs = nullptr;
            dp.cNamedArgs = 0;
        }
        hr = pFunction->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &dp, pResult, nullptr, nullptr);
    }
    return hr;
}
