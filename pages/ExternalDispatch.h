// CExternalDispatch: the object page scripts reach as window.external. It
// adds favorites and proxies, runs main-window commands after the user's
// yes, and tells the ad-content script whether an address is filtered.
//
// One instance for the program, owned by the application object: Release
// never deletes it. Every call answers S_OK; nothing reaches the page's
// script as an error.
#pragma once

#include <windows.h>
#include <oleauto.h>

#define DISPID_ADDFAVORITE 20
#define DISPID_ADDPROXY 21
#define DISPID_PBEXEC 22
#define DISPID_PBISADCONTENT 23

class CExternalDispatch : public IDispatch {
public:
    CExternalDispatch() = default;
    virtual ~CExternalDispatch() = default;
    CExternalDispatch(const CExternalDispatch&) = delete;
    CExternalDispatch& operator=(const CExternalDispatch&) = delete;

    STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) override;
    STDMETHOD(GetTypeInfo)(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
    STDMETHOD(Invoke)(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                      VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

    LONG m_nRef = 0;

private:
    void AddFavorite(const DISPPARAMS& params);
    void AddProxy(const DISPPARAMS& params);
    void PbExec(const DISPPARAMS& params);
    void PbIsAdContent(const DISPPARAMS& params, VARIANT* pVarResult);
};
