/*
 * Keeps a server's COM classes registered, both in the registry and with the running COM library,
 * and supplies the lookup and factory code their objects share. Init comes first: it stores the
 * object map and publishes the module through g_pComModule. RegisterServer then calls a class's
 * UpdateRegistry, which finds the module again and lands in UpdateRegistryFromResource, where a
 * script is parsed, planned and applied operation by operation. RegisterClassObjects instead fills
 * pCF and dwRegister in the map rows, and RevokeClassObjects and Term read them back.
 */
#include "win/ComModule.h"

#include "base/RegistryScript.h"
#include "win/ComObject.h"

#include <shlwapi.h>

#include <string>
#include <vector>

namespace {

CComModule* g_pComModule = nullptr;

std::string ModulePath(HINSTANCE hInst)
{
    // GetModuleFileNameA fills the buffer completely when the path is too long, so n equal to the
    // size means truncated: 260 grows to 520, then 1040, until n is smaller. A result of 0 is
    // failure and gives an empty path.
    std::vector<char> buf(MAX_PATH);
    for (;;) {
        DWORD n = ::GetModuleFileNameA(hInst, buf.data(), (DWORD)buf.size());
        if (n == 0)
            return std::string();
        if (n < buf.size())
            return std::string(buf.data(), n);
        buf.resize(buf.size() * 2);
    }
}

HKEY RootHandle(RegRootKey root)
{
    switch (root) {
    case RegRootKey::ClassesRoot:
        return HKEY_CLASSES_ROOT;
    case RegRootKey::CurrentUser:
        return HKEY_CURRENT_USER;
    case RegRootKey::LocalMachine:
        return HKEY_LOCAL_MACHINE;
    case RegRootKey::Users:
        return HKEY_USERS;
    }
    // Reached only by a value outside the enumeration; the registry calls then get a null root.
    return nullptr;
}

// Opens the key without creating it, so a plan needs its CreateKey step before the values of that
// key. A missing key comes back as an error.
LONG SetValue(HKEY hRoot, const CRegistryOperation& op)
{
    HKEY hKey;
    LONG err = ::RegOpenKeyExA(hRoot, op.keyPath.c_str(), 0, KEY_SET_VALUE, &hKey);
    if (err != ERROR_SUCCESS)
        return err;
    const CRegistryValue& v = op.value;
    // data() of an empty vector may be null, so an empty binary value gets a real address along
    // with its length of 0.
    static const BYTE kNoBytes[1] = {0};
    switch (v.type) {
    case RegValueType::String:
        // REG_SZ data is stored with its terminator, hence the + 1: "abc" is written as 4 bytes.
        err = ::RegSetValueExA(hKey, v.name.c_str(), 0, REG_SZ, (const BYTE*)v.text.c_str(), (DWORD)v.text.size() + 1);
        break;
    case RegValueType::Dword:
        err = ::RegSetValueExA(hKey, v.name.c_str(), 0, REG_DWORD, (const BYTE*)&v.number, sizeof(DWORD));
        break;
    case RegValueType::Binary:
        err = ::RegSetValueExA(hKey, v.name.c_str(), 0, REG_BINARY, v.bytes.empty() ? kNoBytes : v.bytes.data(),
                               (DWORD)v.bytes.size());
        break;
    }
    ::RegCloseKey(hKey);
    return err;
}

// Only sub-keys keep the key alive; values left in it are deleted along with it. A key that stays
// because of sub-keys counts as success, so the unregister plan goes on without an error.
LONG DeleteKeyIfEmpty(HKEY hRoot, const std::string& path)
{
    HKEY hKey;
    LONG err = ::RegOpenKeyExA(hRoot, path.c_str(), 0, KEY_READ, &hKey);
    if (err != ERROR_SUCCESS)
        return err;
    DWORD cSubKeys = 0;
    err = ::RegQueryInfoKeyA(hKey, nullptr, nullptr, nullptr, &cSubKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr);
    ::RegCloseKey(hKey);
    if (err != ERROR_SUCCESS)
        return err;
    // Sub-keys that the script does not name belong to someone else.
    if (cSubKeys > 0)
        return ERROR_SUCCESS;
    // The handle is closed by now; the key is deleted by its path from the root.
    return ::RegDeleteKeyA(hRoot, path.c_str());
}

LONG ApplyOperation(const CRegistryOperation& op)
{
    HKEY hRoot = RootHandle(op.root);
    LONG err = ERROR_SUCCESS;
    switch (op.kind) {
    case RegOpKind::CreateKey: {
        HKEY hKey;
        err = ::RegCreateKeyExA(hRoot, op.keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                                &hKey, nullptr);
        if (err == ERROR_SUCCESS)
            ::RegCloseKey(hKey);
        // Creating and setting return their error directly. Only the three deleting kinds reach
        // the last line, where ERROR_FILE_NOT_FOUND turns into success; a SetValue on a missing
        // key must still be reported.
        return err;
    }
    case RegOpKind::SetValue:
        return SetValue(hRoot, op);
    case RegOpKind::DeleteValue: {
        HKEY hKey;
        err = ::RegOpenKeyExA(hRoot, op.keyPath.c_str(), 0, KEY_SET_VALUE, &hKey);
        if (err == ERROR_SUCCESS) {
            err = ::RegDeleteValueA(hKey, op.value.name.c_str());
            ::RegCloseKey(hKey);
        }
        break;
    }
    case RegOpKind::DeleteKeyIfEmpty:
        err = DeleteKeyIfEmpty(hRoot, op.keyPath);
        break;
    case RegOpKind::DeleteTree:
        err = (LONG)::SHDeleteKeyA(hRoot, op.keyPath.c_str());
        break;
    }
    // What is to be removed may be gone already.
    return err == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : err;
}

// Stops at the first failure when bStopOnError; otherwise goes on and
// returns the first failure.
HRESULT ApplyOperations(const std::vector<CRegistryOperation>& ops, bool bStopOnError)
{
    HRESULT hrFirst = S_OK;
    for (const CRegistryOperation& op : ops) {
        LONG err = ApplyOperation(op);
        if (err != ERROR_SUCCESS) {
            // Later failures do not replace the first. For example, access denied (5) followed by
            // another error returns 0x80070005.
            if (SUCCEEDED(hrFirst))
                hrFirst = HRESULT_FROM_WIN32(err);
            if (bStopOnError)
                break;
        }
    }
    return hrFirst;
}

} // namespace

// ---- CComModule -----------------------------------------------------------------------

CComModule* GetComModule()
{
    return g_pComModule;
}

HRESULT CComModule::Init(_ATL_OBJMAP_ENTRY* pObjMap, HINSTANCE hInstance)
{
    m_pObjMap = pObjMap;
    m_hInst = hInstance;
    m_nLockCnt = 0;
    dwThreadID = ::GetCurrentThreadId();
    // From here on GetComModule() finds this module, which the classes' registry functions and the
    // objects' lock counting depend on.
    g_pComModule = this;
    return S_OK;
}

void CComModule::Term()
{
    for (_ATL_OBJMAP_ENTRY* p = m_pObjMap; p && p->pclsid; p++) {
        // Revoke before Release: COM must stop handing out the class object before the map gives
        // up its own reference. Clearing both fields leaves the static map ready for another Init.
        if (p->dwRegister) {
            ::CoRevokeClassObject(p->dwRegister);
            p->dwRegister = 0;
        }
        if (p->pCF) {
            p->pCF->Release();
            p->pCF = nullptr;
        }
    }
    m_pObjMap = nullptr;
    // Another module may have run Init since; its entry must stay.
    if (g_pComModule == this)
        g_pComModule = nullptr;
}

LONG CComModule::Lock()
{
    return ::InterlockedIncrement(&m_nLockCnt);
}

LONG CComModule::Unlock()
{
    return ::InterlockedDecrement(&m_nLockCnt);
}

HRESULT CComModule::RegisterServer(BOOL)
{
    for (_ATL_OBJMAP_ENTRY* p = m_pObjMap; p && p->pclsid; p++) {
        // Classes registered before the failing one stay registered; only the failing script is
        // rolled back, inside UpdateRegistryFromResource.
        HRESULT hr = p->pfnUpdateRegistry(TRUE);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CComModule::UnregisterServer(BOOL)
{
    HRESULT hrFirst = S_OK;
    for (_ATL_OBJMAP_ENTRY* p = m_pObjMap; p && p->pclsid; p++) {
        HRESULT hr = p->pfnUpdateRegistry(FALSE);
        if (FAILED(hr) && SUCCEEDED(hrFirst))
            hrFirst = hr;
    }
    return hrFirst;
}

HRESULT CComModule::UpdateRegistryFromResource(UINT nResID, BOOL bRegister, _ATL_REGMAP_ENTRY* pMapEntries)
{
    HRSRC hRes = ::FindResourceA(m_hInst, MAKEINTRESOURCEA(nResID), "REGISTRY");
    HGLOBAL hData = hRes ? ::LoadResource(m_hInst, hRes) : nullptr;
    const char* pchScript = hData ? (const char*)::LockResource(hData) : nullptr;
    // A failure at any of the three steps ends here with a null pointer. E_FAIL covers a last
    // error of 0, which would otherwise convert to S_OK.
    if (!pchScript) {
        DWORD err = ::GetLastError();
        return err ? HRESULT_FROM_WIN32(err) : E_FAIL;
    }
    DWORD cbScript = ::SizeofResource(m_hInst, hRes);

    std::vector<CRegistryReplacement> replacements;
    bool bHasModule = false;
    for (_ATL_REGMAP_ENTRY* p = pMapEntries; p && p->szKey; p++) {
        // A null szData becomes an empty string, since std::string cannot be built from null.
        replacements.push_back({p->szKey, p->szData ? p->szData : ""});
        // The comparison ignores case, so a caller's "module" also suppresses the default path.
        bHasModule = bHasModule || lstrcmpiA(p->szKey, "MODULE") == 0;
    }
    if (!bHasModule)
        replacements.push_back({"MODULE", ModulePath(m_hInst)});

    CRegistryScript script;
    CRegistryScriptError error;
    // Parsing finishes before the first registry write, which is why a malformed script leaves the
    // registry untouched.
    if (!script.Parse(pchScript, cbScript, replacements, &error)) {
        CString strMessage;
        strMessage.Format("Registry script %u, line %d: %s\n", nResID, error.line, error.message.c_str());
        ::OutputDebugStringA(strMessage);
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    }
    if (!bRegister)
        return ApplyOperations(script.PlanUnregister(), false);
    // The rollback below ignores its own result, so the caller sees the error that stopped
    // registration.
    HRESULT hr = ApplyOperations(script.PlanRegister(), true);
    // No half-registered class: take back what was written.
    if (FAILED(hr))
        ApplyOperations(script.PlanUnregister(), false);
    return hr;
}

HRESULT CComModule::RegisterClassObjects(DWORD dwClsContext, DWORD dwFlags)
{
    std::vector<_ATL_OBJMAP_ENTRY*> registered;
    HRESULT hr = S_OK;
    for (_ATL_OBJMAP_ENTRY* p = m_pObjMap; p && p->pclsid; p++) {
        // Already registered rows are skipped and never enter the list, so a later failure in this
        // call leaves them registered.
        if (p->dwRegister)
            continue;
        // The class object is kept in the map after a failure or a revoke, and a later call
        // registers the same one again. Term releases it.
        if (!p->pCF) {
            hr = p->pfnGetClassObject(IID_IUnknown, (void**)&p->pCF);
            if (FAILED(hr))
                break;
        }
        hr = ::CoRegisterClassObject(*p->pclsid, p->pCF, dwClsContext, dwFlags, &p->dwRegister);
        if (FAILED(hr)) {
            p->dwRegister = 0;
            break;
        }
        registered.push_back(p);
    }
    if (FAILED(hr)) {
        // All or none: the program takes a failure as "not a server".
        for (_ATL_OBJMAP_ENTRY* p : registered) {
            ::CoRevokeClassObject(p->dwRegister);
            p->dwRegister = 0;
        }
    }
    return hr;
}

HRESULT CComModule::RevokeClassObjects()
{
    for (_ATL_OBJMAP_ENTRY* p = m_pObjMap; p && p->pclsid; p++) {
        if (!p->dwRegister)
            continue;
        HRESULT hr = ::CoRevokeClassObject(p->dwRegister);
        // The cookie is kept on failure, so another call, or Term, tries this row again.
        if (FAILED(hr))
            return hr;
        p->dwRegister = 0;
    }
    return S_OK;
}

// ---- COM objects ----------------------------------------------------------------------

HRESULT AtlHresultFromException()
{
    try {
        // Rethrows the exception being handled so that it can be sorted by type. Outside a catch
        // block there is none, and the program would terminate.
        throw;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT CComObjectRootBase::InternalQueryInterface(void* pThis, const _ATL_INTMAP_ENTRY* pEntries, REFIID riid,
                                                   void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    const _ATL_INTMAP_ENTRY* pFound = nullptr;
    // The first row is the identity: IUnknown is the same pointer from every interface.
    if (IsEqualIID(riid, IID_IUnknown)) {
        pFound = pEntries;
    } else {
        for (const _ATL_INTMAP_ENTRY* p = pEntries; p->piid; p++) {
            if (IsEqualIID(*p->piid, riid)) {
                pFound = p;
                break;
            }
        }
    }
    // With an empty map the identity row is the terminator itself, whose piid is NULL.
    if (!pFound || !pFound->piid)
        return E_NOINTERFACE;
    // The cast goes through the class type, because with several base interfaces each may sit at a
    // different address in the object. AddRef is virtual: on an aggregated object it reaches the
    // outer object's count.
    IUnknown* pUnk = (IUnknown*)pFound->pfnCast(pThis);
    pUnk->AddRef();
    *ppv = pUnk;
    return S_OK;
}

// ---- CComClassFactory -----------------------------------------------------------------

HRESULT CComClassFactory::Create(_ATL_CREATORFUNC pfnCreateInstance, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    CComClassFactory* pFactory = new (std::nothrow) CComClassFactory(pfnCreateInstance);
    if (!pFactory)
        return E_OUTOFMEMORY;
    // The count goes 0, 1 here, 2 if the query succeeds, and back to 1 for the caller. If the
    // query fails, Release brings it to 0 and deletes the factory.
    pFactory->AddRef();
    HRESULT hr = pFactory->QueryInterface(riid, ppv);
    pFactory->Release();
    return hr;
}

STDMETHODIMP CComClassFactory::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

// Interlocked: one class object serves the whole process, which may reach
// it from more than one thread.
STDMETHODIMP_(ULONG) CComClassFactory::AddRef()
{
    return (ULONG)::InterlockedIncrement(&m_dwRef);
}

STDMETHODIMP_(ULONG) CComClassFactory::Release()
{
    // The result is kept in a local because m_dwRef is gone after the delete.
    LONG n = ::InterlockedDecrement(&m_dwRef);
    if (n == 0)
        delete this;
    return (ULONG)n;
}

STDMETHODIMP CComClassFactory::CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv)
{
    // For factories made by CComCoClass this is AtlCreateInstance, which checks ppv and decides
    // about aggregation.
    return m_pfnCreateInstance(pUnkOuter, riid, ppv);
}

STDMETHODIMP CComClassFactory::LockServer(BOOL fLock)
{
    // Counts on the module, not on the factory, so the lock outlives this object.
    if (fLock)
        AtlModuleLock();
    else
        AtlModuleUnlock();
    return S_OK;
}
