// What page scripts see of the built-in engine's objects: IDispatchEx over a
// table of named members, with the properties a script adds of its own
// (expandos), as the system control's objects offer them.
//
// Names match without case for callers that ask without it (VBScript's
// GetIDsOfNames) and with it where the caller says so (JScript). Text
// crosses as BSTR; the engine's own text is UTF-8.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <dispex.h>

#include <string>
#include <string_view>
#include <vector>

extern const IID IID_KvDispatchEx;

// UTF-8 and UTF-16 at the script boundary.
std::wstring ScriptWide(std::string_view utf8);
std::string ScriptUtf8(const wchar_t* psz, size_t n);
std::string ScriptUtf8(const std::wstring& s);

// The arguments of a call, first argument first.
class CScriptArgs {
public:
    explicit CScriptArgs(DISPPARAMS* p) : m_p(p) {}
    size_t Count() const { return m_p ? m_p->cArgs - NamedCount() : 0; }
    // NULL past the end; VT_BYREF resolved.
    VARIANT* At(size_t i) const;
    bool Has(size_t i) const;  // present and not undefined
    std::wstring Str(size_t i, const wchar_t* pszDefault = L"") const;
    std::string Utf8(size_t i) const { return ScriptUtf8(Str(i)); }
    long Int(size_t i, long nDefault = 0) const;
    double Number(size_t i, double dDefault = 0) const;
    bool Bool(size_t i, bool bDefault = false) const;
    IDispatch* Disp(size_t i) const;  // not AddRef'd; NULL when no object
    // The value of a property put (DISPID_PROPERTYPUT's argument).
    VARIANT* PutValue() const;
    // The this object of a call from JScript (DISPID_THIS), else NULL.
    IDispatch* This() const;

private:
    size_t NamedCount() const;
    DISPPARAMS* m_p;
};

// Result setters; each clears nothing (the result comes empty).
HRESULT ScriptReturn(VARIANT* pv, const std::string& utf8);
HRESULT ScriptReturn(VARIANT* pv, const std::wstring& s);
HRESULT ScriptReturnInt(VARIANT* pv, long n);
HRESULT ScriptReturnNumber(VARIANT* pv, double d);
HRESULT ScriptReturnBool(VARIANT* pv, bool b);
HRESULT ScriptReturnDisp(VARIANT* pv, IDispatch* p);  // AddRefs; NULL gives null
HRESULT ScriptReturnNull(VARIANT* pv);
// A variant as script text ("" for empty and null).
std::wstring ScriptToString(const VARIANT* pv);

class CScriptObject : public IDispatchEx {
public:
    struct Member {
        const wchar_t* name;
        DISPID id;
    };

    // IUnknown
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    // IDispatch
    STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) override;
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** ppTInfo) override;
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) override;
    STDMETHOD(Invoke)(DISPID dispIdMember, REFIID, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                      VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
    // IDispatchEx
    STDMETHOD(GetDispID)(BSTR bstrName, DWORD grfdex, DISPID* pid) override;
    STDMETHOD(InvokeEx)(DISPID id, LCID lcid, WORD wFlags, DISPPARAMS* pdp, VARIANT* pvarRes, EXCEPINFO* pei,
                        IServiceProvider* pspCaller) override;
    STDMETHOD(DeleteMemberByName)(BSTR bstrName, DWORD grfdex) override;
    STDMETHOD(DeleteMemberByDispID)(DISPID id) override;
    STDMETHOD(GetMemberProperties)(DISPID id, DWORD grfdexFetch, DWORD* pgrfdex) override;
    STDMETHOD(GetMemberName)(DISPID id, BSTR* pbstrName) override;
    STDMETHOD(GetNextDispID)(DWORD grfdex, DISPID id, DISPID* pid) override;
    STDMETHOD(GetNameSpaceParent)(IUnknown** ppunk) override;

    // An expando's value by name (for handlers set as properties); NULL when none.
    const VARIANT* Expando(const std::wstring& name) const;
    void SetExpando(const std::wstring& name, const VARIANT& value);

    // Handlers attached for an event type ("click"), oldest first.
    void AddListener(const std::wstring& type, IDispatch* pHandler);
    void RemoveListener(const std::wstring& type, IDispatch* pHandler);
    std::vector<IDispatch*> Listeners(const std::wstring& type) const;  // AddRef'd
    void ClearListeners();

protected:
    CScriptObject() = default;
    virtual ~CScriptObject();
    CScriptObject(const CScriptObject&) = delete;
    CScriptObject& operator=(const CScriptObject&) = delete;

    // Ids of the class's own members stay below this; expandos and dynamic
    // names (a collection's items, a window's frames) come above.
    static const DISPID kExpandoBase = 0x10000;
    static const DISPID kDynamicBase = 0x40000;

    virtual const Member* Members(size_t* pCount) const = 0;
    // A name that is no member and no expando: an id from kDynamicBase, or DISPID_UNKNOWN.
    virtual DISPID FindDynamic(const std::wstring& /*name*/, bool /*bCaseSensitive*/) { return DISPID_UNKNOWN; }
    // Runs a member (or a dynamic id): flags are DISPATCH_PROPERTYGET,
    // DISPATCH_PROPERTYPUT or DISPATCH_METHOD.
    virtual HRESULT Call(DISPID id, WORD flags, const CScriptArgs& args, VARIANT* pResult) = 0;
    // Refuses a caller of another site (E_ACCESSDENIED); S_OK by default.
    virtual HRESULT CheckAccess() { return S_OK; }

private:
    struct ExpandoSlot {
        std::wstring name;
        VARIANT value;
        bool bDeleted = false;
    };
    DISPID Lookup(const wchar_t* name, bool bCaseSensitive, bool bEnsure);
    LONG m_nRef = 1;
    std::vector<ExpandoSlot> m_expandos;
    std::vector<std::pair<std::wstring, IDispatch*>> m_listeners;
};

// The runaway-script rule at the model's edge: once the outermost script
// has run past its time, every call into the model fails (E_ABORT), so that
// a loop that touches the page ends even where the script engine never
// polls its host. 0 when no script runs.
void SetScriptDeadline(DWORD nTickDeadline);
bool ScriptOverdue();

// Calls a script function object with arguments (first first) and an
// optional this object; the result in *pResult when given.
HRESULT CallScriptFunction(IDispatch* pFunction, IDispatch* pThis, const std::vector<VARIANT>& args,
                           VARIANT* pResult);
