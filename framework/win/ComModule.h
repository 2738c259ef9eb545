// CComModule: the program's COM server module. It holds the object map (the
// COM classes the executable serves), counts the locks that keep the server
// alive, registers the class objects with COM as a local server, and writes
// and removes the classes' registry entries from registry scripts kept as
// "REGISTRY" resources (base/RegistryScript.h has the format).
//
//     BEGIN_OBJECT_MAP(ObjectMap)
//         OBJECT_ENTRY(CLSID_KorvaloNSHandle, CKorvaloNSHandle)
//     END_OBJECT_MAP()
//
//     _Module.Init(ObjectMap, hInstance);
//     _Module.RegisterClassObjects(CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE);
//     ...
//     _Module.RevokeClassObjects();
//     _Module.Term();
//
// The classes themselves are written with ComObject.h. The module that ran
// Init last is the one GetComModule() returns: objects count their locks on
// it and DECLARE_REGISTRY_RESOURCEID reads its resources.
#pragma once

#include "win/WinTypes.h"

#include <objbase.h>

// One replacement of a registry script: %szKey% becomes szData. A map is an
// array of these ended by a NULL szKey.
struct _ATL_REGMAP_ENTRY {
    LPCTSTR szKey;
    LPCTSTR szData;
};

typedef HRESULT (*_ATL_UPDATEREGISTRYFUNC)(BOOL bRegister);
typedef HRESULT (*_ATL_GETCLASSOBJECTFUNC)(REFIID riid, void** ppv);

// One COM class of the module.
struct _ATL_OBJMAP_ENTRY {
    const CLSID* pclsid;                         // NULL ends the map
    _ATL_UPDATEREGISTRYFUNC pfnUpdateRegistry;   // the class's registry script
    _ATL_GETCLASSOBJECTFUNC pfnGetClassObject;   // makes a new class object
    IUnknown* pCF;                               // the class object, once made; released by Term
    DWORD dwRegister;                            // CoRegisterClassObject's cookie, 0 when not registered
};

#define BEGIN_OBJECT_MAP(x) static _ATL_OBJMAP_ENTRY x[] = {
#define OBJECT_ENTRY(clsid, class) {&clsid, &class::UpdateRegistry, &class::_GetClassObject, nullptr, 0},
#define END_OBJECT_MAP() {nullptr, nullptr, nullptr, nullptr, 0}};

class CComModule {
public:
    CComModule() = default;
    CComModule(const CComModule&) = delete;
    CComModule& operator=(const CComModule&) = delete;

    // pObjMap may be NULL (a module that serves no class). hInstance is the
    // module whose resources hold the registry scripts and whose path is
    // %MODULE%. Remembers the calling thread in dwThreadID.
    HRESULT Init(_ATL_OBJMAP_ENTRY* pObjMap, HINSTANCE hInstance);
    // Revokes class objects still registered, releases them, and forgets the map.
    void Term();

    // The server's lock count: live objects and IClassFactory::LockServer.
    LONG Lock();
    LONG Unlock();
    LONG GetLockCount() const { return m_nLockCnt; }

    // Runs every class's registry script, in map order; stops at the first
    // failure. The classes have no type library, so bRegTypeLib changes nothing.
    HRESULT RegisterServer(BOOL bRegTypeLib = FALSE);
    // Runs every class's script in unregister mode; returns the first failure
    // but goes on with the other classes.
    HRESULT UnregisterServer(BOOL bUnRegTypeLib = FALSE);

    // Applies the "REGISTRY" resource nResID of m_hInst. Replacements: the
    // caller's map and MODULE, the full path of m_hInst (a MODULE in the map
    // wins). A malformed script changes nothing and gives
    // HRESULT_FROM_WIN32(ERROR_INVALID_DATA), its line and fault sent to the
    // debugger output. Registering stops at the first failed registry call
    // and then removes again what the script writes; unregistering goes on
    // past failures and returns the first.
    HRESULT UpdateRegistryFromResource(UINT nResID, BOOL bRegister, _ATL_REGMAP_ENTRY* pMapEntries = nullptr);

    // CoRegisterClassObject for every class of the map. When one fails, the
    // ones registered by this call are revoked again and its error returned.
    HRESULT RegisterClassObjects(DWORD dwClsContext, DWORD dwFlags);
    // CoRevokeClassObject for every registered class; stops at the first failure.
    HRESULT RevokeClassObjects();

    HINSTANCE GetModuleInstance() const { return m_hInst; }

    HINSTANCE m_hInst = nullptr;
    DWORD dwThreadID = 0;
    _ATL_OBJMAP_ENTRY* m_pObjMap = nullptr;

private:
    LONG m_nLockCnt = 0;
};

// The module that ran Init last and has not run Term; NULL when none.
CComModule* GetComModule();
