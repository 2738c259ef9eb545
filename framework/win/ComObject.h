// COM classes: reference counting, the interface map, creation on its own or
// aggregated into an outer object, and the class factory.
//
//     class CThing : public CComObjectRootEx<CComSingleThreadModel>,
//                    public CComCoClass<CThing, &CLSID_Thing>,
//                    public IThing, public IOther {
//     public:
//         DECLARE_REGISTRY_RESOURCEID(IDR_THING)
//         BEGIN_COM_MAP(CThing)
//             COM_INTERFACE_ENTRY(IThing)      // IID_IThing
//             COM_INTERFACE_ENTRY(IOther)
//         END_COM_MAP()
//         ...IThing and IOther methods...
//     };
//
// The class itself leaves IUnknown abstract; CComObject<CThing> (an object
// of its own) or CComAggObject<CThing> (the inner part of an aggregate)
// supplies it. The first row of the COM map is the object's identity: it
// answers IID_IUnknown. A class is not aggregatable unless it says
// DECLARE_AGGREGATABLE.
//
// Every object counts a lock on the module while it lives (ComModule.h); the
// class factory does not, so a registered class object never keeps the
// server running (IClassFactory::LockServer does that).
//
// No exception leaves these COM methods: one thrown by a class's constructor
// or FinalConstruct becomes E_OUTOFMEMORY (std::bad_alloc) or E_UNEXPECTED,
// one thrown by FinalRelease is dropped. The class's own interface methods
// must catch their own.
#pragma once

#include "win/ComModule.h"

#include <climits>
#include <new>
#include <unknwn.h>

// ---- reference counting ---------------------------------------------------------

// Objects used by one thread (an apartment) only: plain increments.
class CComSingleThreadModel {
public:
    static ULONG Increment(LONG* p) { return (ULONG)++*p; }
    static ULONG Decrement(LONG* p) { return (ULONG)--*p; }
};

// One row of a COM map: the interface's IID, and how to get from the object
// to that interface.
struct _ATL_INTMAP_ENTRY {
    const IID* piid;                // NULL ends the map
    void* (*pfnCast)(void* pThis);  // pThis is the class (the map's owner)
};

template <class T, class I>
void* AtlCastToInterface(void* pThis)
{
    return static_cast<I*>(static_cast<T*>(pThis));
}

// The HRESULT for an exception caught at a COM boundary; call in a catch block.
HRESULT AtlHresultFromException();

class CComObjectRootBase {
public:
    // Second-phase construction and first-phase destruction, for the class
    // to override: FinalConstruct runs once the object has its final type
    // and may hand out interfaces; a failure destroys the object.
    // FinalRelease runs whenever the object goes, after a failed
    // FinalConstruct too.
    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}

    // The COM map lookup: AddRefs the interface it returns.
    static HRESULT InternalQueryInterface(void* pThis, const _ATL_INTMAP_ENTRY* pEntries, REFIID riid, void** ppv);

    LONG m_dwRef = 0;
    // The controlling outer object while aggregated (not AddRef'ed: it owns us).
    IUnknown* m_pOuterUnknown = nullptr;
};

template <class ThreadModel>
class CComObjectRootEx : public CComObjectRootBase {
public:
    typedef ThreadModel _ThreadModel;
    ULONG InternalAddRef() { return ThreadModel::Increment(&m_dwRef); }
    ULONG InternalRelease() { return ThreadModel::Decrement(&m_dwRef); }
};

// ---- the COM map ------------------------------------------------------------------

#define BEGIN_COM_MAP(x)                                                                          \
public:                                                                                           \
    typedef x _ComMapClass;                                                                       \
    HRESULT _InternalQueryInterface(REFIID riid, void** ppv)                                      \
    {                                                                                             \
        return InternalQueryInterface(this, _GetEntries(), riid, ppv);                            \
    }                                                                                             \
    static const _ATL_INTMAP_ENTRY* _GetEntries()                                                 \
    {                                                                                             \
        static const _ATL_INTMAP_ENTRY entries[] = {

#define COM_INTERFACE_ENTRY_IID(iid, I) {&(iid), &AtlCastToInterface<_ComMapClass, I>},
#define COM_INTERFACE_ENTRY(I) COM_INTERFACE_ENTRY_IID(IID_##I, I)

// The class names IUnknown once, so that calls on it are not ambiguous
// between its interfaces; CComObject or CComAggObject implements it.
#define END_COM_MAP()                                                                             \
            {nullptr, nullptr}};                                                                  \
        return entries;                                                                           \
    }                                                                                             \
    STDMETHOD_(ULONG, AddRef)() = 0;                                                              \
    STDMETHOD_(ULONG, Release)() = 0;                                                             \
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) = 0;

// ---- objects ------------------------------------------------------------------------

inline void AtlModuleLock()
{
    if (CComModule* pModule = GetComModule())
        pModule->Lock();
}

inline void AtlModuleUnlock()
{
    if (CComModule* pModule = GetComModule())
        pModule->Unlock();
}

// An object on its own: its count, its QueryInterface from the COM map.
template <class Base>
class CComObject : public Base {
public:
    CComObject() { AtlModuleLock(); }
    virtual ~CComObject()
    {
        // A count that AddRef/Release pairs inside FinalRelease cannot bring to 0.
        this->m_dwRef = -(LONG_MAX / 2);
        try {
            this->FinalRelease();
        } catch (...) {
        }
        AtlModuleUnlock();
    }

    STDMETHOD_(ULONG, AddRef)() override { return this->InternalAddRef(); }
    STDMETHOD_(ULONG, Release)() override
    {
        ULONG n = this->InternalRelease();
        if (n == 0)
            delete this;
        return n;
    }
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override { return this->_InternalQueryInterface(riid, ppv); }

    // A new object with a count of 0 (the caller AddRefs it), FinalConstruct done.
    static HRESULT CreateInstance(CComObject<Base>** pp)
    {
        if (!pp)
            return E_POINTER;
        *pp = nullptr;
        CComObject<Base>* p = nullptr;
        HRESULT hr;
        try {
            p = new CComObject<Base>();
            // Held while FinalConstruct runs, so that its own AddRef/Release
            // pairs do not destroy the object under it.
            p->InternalAddRef();
            hr = p->FinalConstruct();
        } catch (...) {
            hr = AtlHresultFromException();
        }
        if (p)
            p->InternalRelease();
        if (FAILED(hr)) {
            delete p;
            return hr;
        }
        *pp = p;
        return S_OK;
    }
};

// The inner part of an aggregate: its IUnknown is the outer object's.
template <class Base>
class CComContainedObject : public Base {
public:
    explicit CComContainedObject(IUnknown* pOuterUnknown) { this->m_pOuterUnknown = pOuterUnknown; }

    STDMETHOD_(ULONG, AddRef)() override { return this->m_pOuterUnknown->AddRef(); }
    STDMETHOD_(ULONG, Release)() override { return this->m_pOuterUnknown->Release(); }
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        return this->m_pOuterUnknown->QueryInterface(riid, ppv);
    }
};

// An aggregated object: the outer object holds this non-delegating IUnknown,
// with its own count; every interface of the contained class delegates to
// the outer object.
template <class Contained>
class CComAggObject : public IUnknown {
public:
    explicit CComAggObject(IUnknown* pOuterUnknown) : m_contained(pOuterUnknown) { AtlModuleLock(); }
    virtual ~CComAggObject()
    {
        m_dwRef = -(LONG_MAX / 2);
        try {
            m_contained.FinalRelease();
        } catch (...) {
        }
        AtlModuleUnlock();
    }

    STDMETHOD_(ULONG, AddRef)() override { return Contained::_ThreadModel::Increment(&m_dwRef); }
    STDMETHOD_(ULONG, Release)() override
    {
        ULONG n = Contained::_ThreadModel::Decrement(&m_dwRef);
        if (n == 0)
            delete this;
        return n;
    }
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown)) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return m_contained._InternalQueryInterface(riid, ppv);
    }

    // As CComObject::CreateInstance, inside pOuterUnknown.
    static HRESULT CreateInstance(IUnknown* pOuterUnknown, CComAggObject<Contained>** pp)
    {
        if (!pp)
            return E_POINTER;
        *pp = nullptr;
        if (!pOuterUnknown)
            return E_POINTER;
        CComAggObject<Contained>* p = nullptr;
        HRESULT hr;
        try {
            p = new CComAggObject<Contained>(pOuterUnknown);
            p->AddRef();
            hr = p->m_contained.FinalConstruct();
        } catch (...) {
            hr = AtlHresultFromException();
        }
        if (p)
            Contained::_ThreadModel::Decrement(&p->m_dwRef);
        if (FAILED(hr)) {
            delete p;
            return hr;
        }
        *pp = p;
        return S_OK;
    }

    LONG m_dwRef = 0;
    CComContainedObject<Contained> m_contained;
};

// Creates an object of class T and queries it for riid: on its own when
// pUnkOuter is NULL, else aggregated (the outer object must ask for
// IID_IUnknown, the only interface an inner object may hand it).
template <class T>
HRESULT AtlCreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter) {
        if constexpr (T::_AllowsAggregation) {
            if (!IsEqualIID(riid, IID_IUnknown))
                return CLASS_E_NOAGGREGATION;
            CComAggObject<T>* p;
            HRESULT hr = CComAggObject<T>::CreateInstance(pUnkOuter, &p);
            if (FAILED(hr))
                return hr;
            p->AddRef();
            hr = p->QueryInterface(riid, ppv);
            p->Release();
            return hr;
        } else {
            return CLASS_E_NOAGGREGATION;
        }
    }
    CComObject<T>* p;
    HRESULT hr = CComObject<T>::CreateInstance(&p);
    if (FAILED(hr))
        return hr;
    p->AddRef();
    hr = p->QueryInterface(riid, ppv);
    p->Release();
    return hr;
}

// ---- the class factory -------------------------------------------------------------------

typedef HRESULT (*_ATL_CREATORFUNC)(IUnknown* pUnkOuter, REFIID riid, void** ppv);

// The class object of one class: makes its objects through pfnCreateInstance.
class CComClassFactory : public IClassFactory {
public:
    // A new class object, queried for riid.
    static HRESULT Create(_ATL_CREATORFUNC pfnCreateInstance, REFIID riid, void** ppv);

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;
    STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, void** ppv) override;
    STDMETHOD(LockServer)(BOOL fLock) override;

private:
    explicit CComClassFactory(_ATL_CREATORFUNC pfnCreateInstance) : m_pfnCreateInstance(pfnCreateInstance) {}
    virtual ~CComClassFactory() = default;

    _ATL_CREATORFUNC m_pfnCreateInstance;
    LONG m_dwRef = 0;
};

// The class's CLSID and class object; not aggregatable unless the class says so.
template <class T, const CLSID* pclsid>
class CComCoClass {
public:
    static constexpr bool _AllowsAggregation = false;

    static const CLSID& GetObjectCLSID() { return *pclsid; }
    static HRESULT _GetClassObject(REFIID riid, void** ppv)
    {
        return CComClassFactory::Create(&AtlCreateInstance<T>, riid, ppv);
    }
};

#define DECLARE_AGGREGATABLE(x) \
public:                         \
    static constexpr bool _AllowsAggregation = true;

#define DECLARE_NOT_AGGREGATABLE(x) \
public:                             \
    static constexpr bool _AllowsAggregation = false;

// The class's registry script: "REGISTRY" resource id of the module.
#define DECLARE_REGISTRY_RESOURCEID(id)                                                       \
public:                                                                                       \
    static HRESULT UpdateRegistry(BOOL bRegister)                                             \
    {                                                                                         \
        CComModule* pModule = GetComModule();                                                 \
        return pModule ? pModule->UpdateRegistryFromResource((UINT)(id), bRegister) : E_UNEXPECTED; \
    }
