/*
 * Tests the COM module, its class factories and its registry scripts in-process, using two small
 * counter classes. The fixture brings up COM and the module; a test then takes a class object,
 * creates objects through it and checks reference counts, the module's lock count and the g_lives
 * counters along the way. g_lives and the two fault variables are globals that the test classes
 * read or write, so SetUp resets them. The registry tests extend the same fixture: they render key
 * trees as text before and after a script runs and compare the strings.
 */
#include "win/ComModule.h"
#include "win/ComObject.h"

#include "framework/win/ComModuleTestRes.h"

#include <gtest/gtest.h>
#include <shlwapi.h>

#include <algorithm>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

// {7C1E4A52-0B9D-4E36-A1F2-5D8C3B6E9F01}, the CLSID in ComModuleTestClass.rgs.
const CLSID CLSID_KvComTest = {0x7c1e4a52, 0x0b9d, 0x4e36, {0xa1, 0xf2, 0x5d, 0x8c, 0x3b, 0x6e, 0x9f, 0x01}};
// The four ids differ in their last byte alone: 01 and 02 for the classes, 11 and 12 for the
// interfaces. This class is in neither object map, so the tests reach it through _GetClassObject.
const CLSID CLSID_KvComTestPart = {0x7c1e4a52, 0x0b9d, 0x4e36, {0xa1, 0xf2, 0x5d, 0x8c, 0x3b, 0x6e, 0x9f, 0x02}};
const IID IID_IKvCounter = {0x7c1e4a52, 0x0b9d, 0x4e36, {0xa1, 0xf2, 0x5d, 0x8c, 0x3b, 0x6e, 0x9f, 0x11}};
const IID IID_IKvNamed = {0x7c1e4a52, 0x0b9d, 0x4e36, {0xa1, 0xf2, 0x5d, 0x8c, 0x3b, 0x6e, 0x9f, 0x12}};
// Must match the bytes of CLSID_KvComTest. The dumps are compared as plain strings, so the
// upper-case digits matter too.
const char kClsidText[] = "{7C1E4A52-0B9D-4E36-A1F2-5D8C3B6E9F01}";

// Both interfaces derive from IUnknown on their own, so a class with both has two IUnknown bases
// and its map must settle on one as the identity.
struct IKvCounter : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Add(LONG n) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTotal(LONG* pn) = 0;
};

struct IKvNamed : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetName(const char** ppsz) = 0;
};

// What the tests see of the objects' lives, and the faults they inject.
struct Lives {
    // constructed counts constructors that ran to their end; finalConstructs counts calls, failed
    // ones included.
    int constructed, finalConstructs, finalReleases, destroyed;
};
Lives g_lives;
enum class Fault { None, Fails, ThrowsBadAlloc, ThrowsOther };
Fault g_constructorFault = Fault::None;
Fault g_finalConstructFault = Fault::None;

// Turns a fault into a result or an exception. The thrown 42 is an int, so a handler for
// std::exception does not match it and the code under test needs a catch-all.
HRESULT Inject(Fault fault)
{
    switch (fault) {
    case Fault::None:
        break;
    case Fault::Fails:
        return E_ACCESSDENIED;
    case Fault::ThrowsBadAlloc:
        throw std::bad_alloc();
    case Fault::ThrowsOther:
        throw 42;
    }
    return S_OK;
}

// The class most tests use: two interfaces, a registry script and both fault points. It declares
// no aggregation, and its factory is expected to refuse an outer object.
class CKvComTest : public CComObjectRootEx<CComSingleThreadModel>,
                   public CComCoClass<CKvComTest, &CLSID_KvComTest>,
                   public IKvCounter,
                   public IKvNamed {
public:
    CKvComTest()
    {
        // A constructor has no result to return, so just the throwing faults take effect here.
        // They leave before the count below, and the destructor then does not run.
        Inject(g_constructorFault);
        g_lives.constructed++;
    }
    ~CKvComTest() { g_lives.destroyed++; }

    // Names the script, resource 6901, that RegisterServer runs for this class.
    DECLARE_REGISTRY_RESOURCEID(IDR_COMTEST_CLASS)

    BEGIN_COM_MAP(CKvComTest)
        COM_INTERFACE_ENTRY(IKvCounter)
        COM_INTERFACE_ENTRY(IKvNamed)
    END_COM_MAP()

    HRESULT FinalConstruct()
    {
        // Counted before the fault, so that a failing call is seen as well.
        g_lives.finalConstructs++;
        return Inject(g_finalConstructFault);
    }
    // Expected to run as often as the destructor, even after FinalConstruct has failed.
    void FinalRelease() { g_lives.finalReleases++; }

    STDMETHOD(Add)(LONG n) override
    {
        m_total += n;
        return S_OK;
    }
    STDMETHOD(GetTotal)(LONG* pn) override
    {
        *pn = m_total;
        return S_OK;
    }
    // Hands out a string literal, so the caller has nothing to free.
    STDMETHOD(GetName)(const char** ppsz) override
    {
        *ppsz = "counter";
        return S_OK;
    }

private:
    LONG m_total = 0;
};

// The counterpart that may be aggregated. It has one interface, no script and no FinalConstruct of
// its own, so it leaves finalConstructs and finalReleases untouched.
class CKvComTestPart : public CComObjectRootEx<CComSingleThreadModel>,
                       public CComCoClass<CKvComTestPart, &CLSID_KvComTestPart>,
                       public IKvCounter {
public:
    CKvComTestPart() { g_lives.constructed++; }
    ~CKvComTestPart() { g_lives.destroyed++; }

    // Lets one factory build the class either inside an outer object or on its own.
    DECLARE_AGGREGATABLE(CKvComTestPart)

    BEGIN_COM_MAP(CKvComTestPart)
        COM_INTERFACE_ENTRY(IKvCounter)
    END_COM_MAP()

    STDMETHOD(Add)(LONG n) override
    {
        m_total += n;
        return S_OK;
    }
    STDMETHOD(GetTotal)(LONG* pn) override
    {
        *pn = m_total;
        return S_OK;
    }

private:
    LONG m_total = 0;
};

// The map SetUp gives to the module. RegisterClassObjects keeps its result in the entry's
// dwRegister, which the tests expect to be 0 again after revoking.
BEGIN_OBJECT_MAP(ObjectMap)
    OBJECT_ENTRY(CLSID_KvComTest, CKvComTest)
END_OBJECT_MAP()

// The same class twice: the second registration of one CLSID fails.
BEGIN_OBJECT_MAP(DuplicateMap)
    OBJECT_ENTRY(CLSID_KvComTest, CKvComTest)
    OBJECT_ENTRY(CLSID_KvComTest, CKvComTest)
END_OBJECT_MAP()

// An outer object on the stack: its own count, and the inner object's
// interfaces handed out through it.
class COuter : public IUnknown {
public:
    // Answers IUnknown itself, which makes the outer object the identity, and passes other ids to
    // the inner object. No AddRef is needed on that path: the inner interface delegates its count,
    // so the reference lands on m_cRef anyway.
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (IsEqualIID(riid, IID_IUnknown)) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        if (m_pInner)
            return m_pInner->QueryInterface(riid, ppv);
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++m_cRef; }
    // Deletes nothing, since the object lives on the stack. The count starts at 1 for that owner,
    // so a balanced test ends at 1 and not at 0.
    STDMETHOD_(ULONG, Release)() override { return --m_cRef; }

    ULONG m_cRef = 1;
    // Holds no reference of its own; the test that sets it releases the inner object itself.
    IUnknown* m_pInner = nullptr;
};

// Brings up COM and a module for each test and takes them down in reverse order.
class ComModuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept for TearDown, because a successful call needs its own CoUninitialize. S_FALSE, for
        // a thread already initialised, counts as success here too.
        m_hrCoInit = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_TRUE(SUCCEEDED(m_hrCoInit));
        // The null name gives the handle of the test program, the same module whose path
        // ModulePath reads.
        m_module.Init(ObjectMap, ::GetModuleHandleA(nullptr));
        g_lives = {};
        g_constructorFault = Fault::None;
        g_finalConstructFault = Fault::None;
    }
    void TearDown() override
    {
        // The module ends first, while COM is still initialised on this thread.
        m_module.Term();
        if (SUCCEEDED(m_hrCoInit))
            ::CoUninitialize();
    }

    // Takes a class's static _GetClassObject and returns the factory with one reference, which the
    // caller must release. A fatal assertion cannot be used in a function that returns a value, so
    // a failure is recorded and null may come back; callers therefore assert the pointer first.
    IClassFactory* Factory(HRESULT (*pfnGetClassObject)(REFIID, void**))
    {
        IClassFactory* pcf = nullptr;
        EXPECT_EQ(pfnGetClassObject(IID_IClassFactory, (void**)&pcf), S_OK);
        return pcf;
    }

    // Starts as a failure, so that TearDown does not uninitialise COM unless SetUp got as far as
    // initialising it.
    HRESULT m_hrCoInit = E_FAIL;
    CComModule m_module;
};

// Follows one object from its creation to its last release and accounts for each reference on the
// way.
TEST_F(ComModuleTest, ObjectsKeepTheIdentityRulesAndTheirCounts)
{
    IClassFactory* pcf = Factory(&CKvComTest::_GetClassObject);
    ASSERT_TRUE(pcf);
    EXPECT_EQ(GetComModule(), &m_module);
    EXPECT_EQ(m_module.GetLockCount(), 0) << "a class object must not keep the server alive";

    IKvCounter* pCounter = nullptr;
    ASSERT_EQ(pcf->CreateInstance(nullptr, IID_IKvCounter, (void**)&pCounter), S_OK);
    EXPECT_EQ(g_lives.constructed, 1);
    EXPECT_EQ(g_lives.finalConstructs, 1);
    // The live object holds one lock on the module; the factory holds none.
    EXPECT_EQ(m_module.GetLockCount(), 1);

    IKvNamed* pNamed = nullptr;
    ASSERT_EQ(pCounter->QueryInterface(IID_IKvNamed, (void**)&pNamed), S_OK);
    // The pointers differ because each interface is its own base inside the one object. They are
    // cast to void* to compare the raw addresses.
    EXPECT_NE((void*)pNamed, (void*)pCounter);
    const char* pszName = nullptr;
    EXPECT_EQ(pNamed->GetName(&pszName), S_OK);
    EXPECT_STREQ(pszName, "counter");

    // One IUnknown from every interface; there and back gives the same pointer.
    IUnknown *pUnkFromCounter = nullptr, *pUnkFromNamed = nullptr;
    ASSERT_EQ(pCounter->QueryInterface(IID_IUnknown, (void**)&pUnkFromCounter), S_OK);
    ASSERT_EQ(pNamed->QueryInterface(IID_IUnknown, (void**)&pUnkFromNamed), S_OK);
    // COM compares objects by their IUnknown, so a different pointer from each interface would
    // make one object look like two.
    EXPECT_EQ(pUnkFromCounter, pUnkFromNamed);
    IKvCounter *pCounterAgain = nullptr, *pCounterSelf = nullptr;
    ASSERT_EQ(pNamed->QueryInterface(IID_IKvCounter, (void**)&pCounterAgain), S_OK);
    ASSERT_EQ(pCounter->QueryInterface(IID_IKvCounter, (void**)&pCounterSelf), S_OK);
    EXPECT_EQ(pCounterAgain, pCounter);
    EXPECT_EQ(pCounterSelf, pCounter);
    // Added through one pointer and read through another: both must reach the same m_total.
    pCounter->Add(5);
    LONG total = 0;
    pCounterAgain->GetTotal(&total);
    EXPECT_EQ(total, 5);

    // Starts as its own address, not null, so that the test sees a failed query clear it.
    void* pv = &pv;
    EXPECT_EQ(pCounter->QueryInterface(IID_IClassFactory, &pv), E_NOINTERFACE);
    EXPECT_EQ(pv, nullptr);
    // IKvNamed is supported, so the null result pointer alone is what causes the error.
    EXPECT_EQ(pCounter->QueryInterface(IID_IKvNamed, nullptr), E_POINTER);

    // Six references now: the first, and one for each successful query.
    EXPECT_EQ(pCounter->AddRef(), 7u);
    EXPECT_EQ(pCounter->Release(), 6u);
    // These five releases take the count from 6 to 1, so the object must still be alive after
    // them.
    pCounterSelf->Release();
    pCounterAgain->Release();
    pUnkFromNamed->Release();
    pUnkFromCounter->Release();
    pNamed->Release();
    EXPECT_EQ(g_lives.destroyed, 0);
    // The last reference: FinalRelease and the destructor run once each, and the module's lock is
    // given back.
    EXPECT_EQ(pCounter->Release(), 0u);
    EXPECT_EQ(g_lives.destroyed, 1);
    EXPECT_EQ(g_lives.finalReleases, 1);
    EXPECT_EQ(m_module.GetLockCount(), 0);

    // Reaches 0 at once, as the object created above left no reference on its factory.
    EXPECT_EQ(pcf->Release(), 0u);
    EXPECT_EQ(m_module.GetLockCount(), 0);
}

// Checks the factory as a COM object in its own right, then its hold on the server.
TEST_F(ComModuleTest, ClassFactoryAnswersItsOwnInterfacesAndLocksTheServer)
{
    IClassFactory* pcf = Factory(&CKvComTest::_GetClassObject);
    ASSERT_TRUE(pcf);
    IUnknown* pUnk = nullptr;
    ASSERT_EQ(pcf->QueryInterface(IID_IUnknown, (void**)&pUnk), S_OK);
    EXPECT_EQ((void*)pUnk, (void*)pcf);
    pUnk->Release();
    void* pv = &pv;
    EXPECT_EQ(pcf->QueryInterface(IID_IKvCounter, &pv), E_NOINTERFACE);
    EXPECT_EQ(pv, nullptr);
    EXPECT_EQ(pcf->CreateInstance(nullptr, IID_IKvCounter, nullptr), E_POINTER);

    // Locks add up: two calls with TRUE give 2, and it takes two with FALSE to return to 0.
    EXPECT_EQ(pcf->LockServer(TRUE), S_OK);
    EXPECT_EQ(pcf->LockServer(TRUE), S_OK);
    EXPECT_EQ(m_module.GetLockCount(), 2);
    EXPECT_EQ(pcf->LockServer(FALSE), S_OK);
    EXPECT_EQ(pcf->LockServer(FALSE), S_OK);
    EXPECT_EQ(m_module.GetLockCount(), 0);
    EXPECT_EQ(pcf->Release(), 0u);
}

// An exception must not cross a COM call, so each injected fault has to come back as an HRESULT,
// with the result pointer cleared and no lock left behind.
TEST_F(ComModuleTest, FailedConstructionDestroysTheObjectAndThrowsNothing)
{
    // A failed FinalConstruct passes its own code through, bad_alloc becomes E_OUTOFMEMORY and
    // another exception E_UNEXPECTED. Fault::Fails is not tried in the constructor, which has no
    // result to carry it.
    struct Case {
        Fault constructor, finalConstruct;
        HRESULT hr;
        int destroyed;  // the class's destructor runs only once its constructor finished
    } cases[] = {
        {Fault::None, Fault::Fails, E_ACCESSDENIED, 1},
        {Fault::None, Fault::ThrowsBadAlloc, E_OUTOFMEMORY, 1},
        {Fault::None, Fault::ThrowsOther, E_UNEXPECTED, 1},
        {Fault::ThrowsBadAlloc, Fault::None, E_OUTOFMEMORY, 0},
        {Fault::ThrowsOther, Fault::None, E_UNEXPECTED, 0},
    };
    IClassFactory* pcf = Factory(&CKvComTest::_GetClassObject);
    ASSERT_TRUE(pcf);
    for (const Case& c : cases) {
        // One factory serves all the cases, so the counters start afresh for each.
        g_lives = {};
        g_constructorFault = c.constructor;
        g_finalConstructFault = c.finalConstruct;
        void* pv = &pv;
        EXPECT_EQ(pcf->CreateInstance(nullptr, IID_IKvCounter, &pv), c.hr);
        EXPECT_EQ(pv, nullptr);
        EXPECT_EQ(g_lives.destroyed, c.destroyed);
        // The same figure as for the destructor: 1 when FinalConstruct failed, 0 when the
        // constructor threw and there was no finished object to release.
        EXPECT_EQ(g_lives.finalReleases, c.destroyed);
        EXPECT_EQ(m_module.GetLockCount(), 0);

        // Not NULL before, so that the test sees it cleared.
        CComObject<CKvComTest>* p = reinterpret_cast<CComObject<CKvComTest>*>(&pv);
        // The same fault by the static CreateInstance, without a factory, must give the same
        // result. The false pointer put in p is just compared and not followed.
        EXPECT_EQ(CComObject<CKvComTest>::CreateInstance(&p), c.hr);
        EXPECT_EQ(p, nullptr);
        EXPECT_EQ(m_module.GetLockCount(), 0);
    }
    pcf->Release();
}

// The static CreateInstance differs from the factory's: the caller gets the object with a count of
// 0 and must AddRef it before use.
TEST_F(ComModuleTest, CreateInstanceHandsOverAnObjectWithoutReferences)
{
    CComObject<CKvComTest>* p = nullptr;
    ASSERT_EQ(CComObject<CKvComTest>::CreateInstance(&p), S_OK);
    ASSERT_TRUE(p);
    EXPECT_EQ(g_lives.finalConstructs, 1);
    // The lock comes with the object itself, before anyone holds a reference.
    EXPECT_EQ(m_module.GetLockCount(), 1);
    // The first AddRef returns 1, which shows the count was 0; the matching Release then destroys
    // the object.
    EXPECT_EQ(p->AddRef(), 1u);
    EXPECT_EQ(p->Release(), 0u);
    EXPECT_EQ(g_lives.destroyed, 1);
    EXPECT_EQ(m_module.GetLockCount(), 0);
    EXPECT_EQ(CComObject<CKvComTest>::CreateInstance(nullptr), E_POINTER);
}

TEST_F(ComModuleTest, NotAggregatableRefusesAnOuterObjectThenServesWithout)
{
    IClassFactory* pcf = Factory(&CKvComTest::_GetClassObject);
    ASSERT_TRUE(pcf);
    COuter outer;
    // As URL monikers do with a namespace handler: first inside an outer
    // object, then, refused, on its own.
    void* pv = &pv;
    // The refusal comes before anything is built: no constructor has run and the outer object's
    // count has not moved.
    EXPECT_EQ(pcf->CreateInstance(&outer, IID_IUnknown, &pv), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(pv, nullptr);
    EXPECT_EQ(g_lives.constructed, 0);
    EXPECT_EQ(outer.m_cRef, 1u);
    EXPECT_EQ(m_module.GetLockCount(), 0);

    IKvCounter* pCounter = nullptr;
    // The refusal must leave the factory usable for a plain request.
    ASSERT_EQ(pcf->CreateInstance(nullptr, IID_IKvCounter, (void**)&pCounter), S_OK);
    EXPECT_EQ(pCounter->Release(), 0u);
    EXPECT_EQ(pcf->Release(), 0u);
}

// Checks the two counts of an aggregated object: its interfaces count on the outer object, while
// the inner IUnknown counts for itself and decides when the object ends.
TEST_F(ComModuleTest, AggregatedObjectDelegatesToTheOuterObject)
{
    IClassFactory* pcf = Factory(&CKvComTestPart::_GetClassObject);
    ASSERT_TRUE(pcf);
    COuter outer;
    void* pv = &pv;
    // The outer object needs the non-delegating IUnknown to control the inner one, so a request
    // for another interface is refused before construction.
    EXPECT_EQ(pcf->CreateInstance(&outer, IID_IKvCounter, &pv), CLASS_E_NOAGGREGATION)
        << "an outer object may only ask for the inner IUnknown";
    EXPECT_EQ(pv, nullptr);
    EXPECT_EQ(g_lives.constructed, 0);

    IUnknown* pInner = nullptr;
    ASSERT_EQ(pcf->CreateInstance(&outer, IID_IUnknown, (void**)&pInner), S_OK);
    // Set after creation, so that the outer object can pass queries on from here.
    outer.m_pInner = pInner;
    // If the inner object held its outer one, each would keep the other alive.
    EXPECT_EQ(outer.m_cRef, 1u) << "the inner object must not hold its outer object";
    EXPECT_EQ(m_module.GetLockCount(), 1);

    // The inner interfaces count on the outer object and answer its identity.
    IKvCounter* pCounter = nullptr;
    ASSERT_EQ(pInner->QueryInterface(IID_IKvCounter, (void**)&pCounter), S_OK);
    // The query went to the inner object, yet the outer count rose from 1 to 2.
    EXPECT_EQ(outer.m_cRef, 2u);
    IUnknown* pIdentity = nullptr;
    // Asked for IUnknown, the inner interface must answer with the outer object, and the count
    // goes to 3. The release below brings it back to 2.
    ASSERT_EQ(pCounter->QueryInterface(IID_IUnknown, (void**)&pIdentity), S_OK);
    EXPECT_EQ(pIdentity, static_cast<IUnknown*>(&outer));
    EXPECT_EQ(outer.m_cRef, 3u);
    pIdentity->Release();
    IKvCounter* pThroughOuter = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_IKvCounter, (void**)&pThroughOuter), S_OK);
    // Outer and inner must lead to the same interface pointer. This query and its release move the
    // outer count to 3 and back to 2.
    EXPECT_EQ(pThroughOuter, pCounter);
    pThroughOuter->Release();
    pCounter->Add(3);
    LONG total = 0;
    pCounter->GetTotal(&total);
    EXPECT_EQ(total, 3);
    pCounter->Release();
    EXPECT_EQ(outer.m_cRef, 1u);

    // The non-delegating IUnknown has its own count, and ends the object.
    IUnknown* pInnerAgain = nullptr;
    ASSERT_EQ(pInner->QueryInterface(IID_IUnknown, (void**)&pInnerAgain), S_OK);
    EXPECT_EQ(pInnerAgain, pInner);
    // The query raised the inner count from 1 to 2 and this release returns it to 1, with the
    // outer count not involved.
    EXPECT_EQ(pInnerAgain->Release(), 1u);
    EXPECT_EQ(g_lives.destroyed, 0);
    // The inner object ends here although the outer one lives on, still with its count of 1.
    EXPECT_EQ(pInner->Release(), 0u);
    EXPECT_EQ(g_lives.destroyed, 1);
    EXPECT_EQ(m_module.GetLockCount(), 0);
    EXPECT_EQ(outer.m_cRef, 1u);

    // The same class on its own.
    ASSERT_EQ(pcf->CreateInstance(nullptr, IID_IKvCounter, (void**)&pCounter), S_OK);
    // Without an outer object the class counts for itself, so one release ends it.
    EXPECT_EQ(pCounter->Release(), 0u);
    EXPECT_EQ(pcf->Release(), 0u);
}

// Goes through COM itself, not _GetClassObject, to see that registered classes can be found and
// that revoking hides them.
TEST_F(ComModuleTest, RegisteredClassObjectsServeTheProcessUntilRevoked)
{
    ASSERT_EQ(m_module.RegisterClassObjects(CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE), S_OK);
    // Not 0 while the class is registered; this value is what revoking needs.
    EXPECT_NE(ObjectMap[0].dwRegister, 0u);
    // COM now holds the class object, but that alone must not keep the server running.
    EXPECT_EQ(m_module.GetLockCount(), 0);

    // A class registered as a local server for multiple use also serves in-process requests from
    // its own process, so both contexts must find it.
    for (DWORD ctx : {(DWORD)CLSCTX_LOCAL_SERVER, (DWORD)(CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER)}) {
        IClassFactory* pcf = nullptr;
        ASSERT_EQ(::CoGetClassObject(CLSID_KvComTest, ctx, nullptr, IID_IClassFactory, (void**)&pcf), S_OK) << ctx;
        IKvCounter* pCounter = nullptr;
        ASSERT_EQ(pcf->CreateInstance(nullptr, IID_IKvCounter, (void**)&pCounter), S_OK);
        EXPECT_EQ(m_module.GetLockCount(), 1);
        pCounter->Release();
        pcf->Release();
    }
    // One object for each of the two passes.
    EXPECT_EQ(g_lives.destroyed, 2);
    EXPECT_EQ(m_module.GetLockCount(), 0);

    EXPECT_EQ(m_module.RevokeClassObjects(), S_OK);
    EXPECT_EQ(ObjectMap[0].dwRegister, 0u);
    IClassFactory* pcf = nullptr;
    // With the class revoked and no server registered for it, COM has nowhere to get the class
    // object from.
    EXPECT_TRUE(FAILED(::CoGetClassObject(CLSID_KvComTest, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                                          (void**)&pcf)));
    EXPECT_EQ(pcf, nullptr);
    EXPECT_EQ(m_module.RevokeClassObjects(), S_OK) << "nothing left to revoke";
}

TEST_F(ComModuleTest, FailedRegistrationRevokesTheClassesAlreadyRegistered)
{
    // SetUp has already started the module with ObjectMap, so that is ended before starting again
    // with the other map. TearDown ends this second run.
    m_module.Term();
    m_module.Init(DuplicateMap, ::GetModuleHandleA(nullptr));
    HRESULT hr = m_module.RegisterClassObjects(CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE);
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    // The first entry was registered before the second failed, so its 0 shows that it was taken
    // back.
    EXPECT_EQ(DuplicateMap[0].dwRegister, 0u);
    EXPECT_EQ(DuplicateMap[1].dwRegister, 0u);
    IClassFactory* pcf = nullptr;
    // Asks COM as well, since a cleared field alone would not prove that the class is gone.
    EXPECT_TRUE(FAILED(::CoGetClassObject(CLSID_KvComTest, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                                          (void**)&pcf)));
}

// ---- registry scripts -------------------------------------------------------------------

std::string ModulePath()
{
    // Four times MAX_PATH is 1040 bytes, which leaves room for long build paths. The call returns
    // the length without the NUL, and the string is built from that.
    char buf[MAX_PATH * 4];
    DWORD n = ::GetModuleFileNameA(nullptr, buf, sizeof buf);
    return std::string(buf, n);
}

// Two lower-case digits for each byte, with leading zeros: 00, ff, 10 gives "00ff10".
std::string Hex(const BYTE* p, DWORD cb)
{
    std::string s;
    // Two digits and the NUL take three of the four bytes.
    char buf[4];
    for (DWORD i = 0; i < cb; i++) {
        snprintf(buf, sizeof buf, "%02x", p[i]);
        s += buf;
    }
    return s;
}

// Writes the key's name, then its values, then each sub-key by calling itself one level deeper.
// Values are indented two spaces more than their key. Both lists are sorted, as the registry
// promises no order and the tests compare whole strings.
void DumpKey(HKEY hKey, const std::string& name, int depth, std::string& out)
{
    std::string indent(depth * 2, ' ');
    out += indent + name + "\n";
    DWORD cSubKeys = 0, cchMaxSubKey = 0, cValues = 0, cchMaxValue = 0, cbMaxData = 0;
    ::RegQueryInfoKeyA(hKey, nullptr, nullptr, nullptr, &cSubKeys, &cchMaxSubKey, nullptr, &cValues, &cchMaxValue,
                       &cbMaxData, nullptr, nullptr);
    std::vector<std::string> values;
    for (DWORD i = 0; i < cValues; i++) {
        // The maximum lengths leave out the terminating NUL, hence the extra character.
        std::vector<char> valueName(cchMaxValue + 1);
        // The extra byte keeps the buffer from being empty when no value has data.
        std::vector<BYTE> data(cbMaxData + 1);
        // The sizes go in as capacities and come back as lengths, so they are set again for each
        // value.
        DWORD cchName = (DWORD)valueName.size(), cbData = (DWORD)data.size(), type = 0;
        if (::RegEnumValueA(hKey, i, valueName.data(), &cchName, nullptr, &type, data.data(), &cbData) !=
            ERROR_SUCCESS)
            continue;
        // The default value has an empty name and is written as "@".
        std::string line = indent + "  " + (cchName ? std::string(valueName.data(), cchName) : "@") + " = ";
        // The stored size of a string counts its NUL, which is dropped: "test" is stored as 5
        // bytes and shown as 4 characters. Empty data gives an empty string.
        if (type == REG_SZ)
            line += "sz:" + std::string((const char*)data.data(), cbData ? cbData - 1 : 0);
        else if (type == REG_DWORD)
            line += "dword:" + std::to_string(*(const DWORD*)data.data());
        else if (type == REG_BINARY)
            line += "bin:" + Hex(data.data(), cbData);
        else
            line += "type " + std::to_string(type) + ":" + Hex(data.data(), cbData);
        values.push_back(line + "\n");
    }
    std::sort(values.begin(), values.end());
    for (const std::string& v : values)
        out += v;
    std::vector<std::string> subKeys;
    // The names are gathered before any sub-key is opened, so that they can be visited in sorted
    // order.
    for (DWORD i = 0; i < cSubKeys; i++) {
        std::vector<char> subName(cchMaxSubKey + 1);
        DWORD cch = (DWORD)subName.size();
        if (::RegEnumKeyExA(hKey, i, subName.data(), &cch, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS)
            subKeys.emplace_back(subName.data(), cch);
    }
    std::sort(subKeys.begin(), subKeys.end());
    for (const std::string& s : subKeys) {
        HKEY hSub;
        if (::RegOpenKeyExA(hKey, s.c_str(), 0, KEY_READ, &hSub) == ERROR_SUCCESS) {
            // Ends at keys without sub-keys.
            DumpKey(hSub, s, depth + 1, out);
            ::RegCloseKey(hSub);
        }
    }
}

// The whole tree of each key, or "(absent)".
std::string Dump(std::initializer_list<std::pair<HKEY, const char*>> keys)
{
    std::string out;
    for (const auto& k : keys) {
        HKEY hKey;
        // A missing key gets a line of its own, so that a comparison can tell it from an empty
        // one.
        if (::RegOpenKeyExA(k.first, k.second, 0, KEY_READ, &hKey) != ERROR_SUCCESS) {
            out += std::string(k.second) + " (absent)\n";
            continue;
        }
        DumpKey(hKey, k.second, 0, out);
        ::RegCloseKey(hKey);
    }
    return out;
}

// Under HKEY_CURRENT_USER. Clean deletes this whole tree before and after each registry test.
const char kTestKey[] = "Software\\KorvaloComTest";
const std::string kClsidKey = std::string("CLSID\\") + kClsidText;

// Makes missing parent keys too, and succeeds when the key is already there. A failed assertion
// leaves just this helper, not the test that called it.
void CreateKey(const std::string& path, DWORD options = REG_OPTION_NON_VOLATILE)
{
    HKEY hKey;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, options, KEY_WRITE, nullptr, &hKey,
                                nullptr),
              ERROR_SUCCESS)
        << path;
    ::RegCloseKey(hKey);
}

void SetDword(const std::string& path, const char* name, DWORD value)
{
    ASSERT_EQ(::RegSetKeyValueA(HKEY_CURRENT_USER, path.c_str(), name, REG_DWORD, &value, sizeof value),
              ERROR_SUCCESS);
}

// Adds a clean registry to the module fixture, as these tests write to real keys.
class ComModuleRegistryTest : public ComModuleTest {
protected:
    void SetUp() override
    {
        ComModuleTest::SetUp();
        // Also clears what an interrupted earlier run may have left, which would otherwise end up
        // in the "before" dumps.
        Clean();
    }
    void TearDown() override
    {
        Clean();
        ComModuleTest::TearDown();
    }
    // Deletes each key with everything below it. The results are ignored because a key is often
    // not there.
    static void Clean()
    {
        ::SHDeleteKeyA(HKEY_CURRENT_USER, kTestKey);
        for (const char* key : {"Korvalo.ComTest.Script", "Korvalo.ComTest.1", "Korvalo.ComTest", kClsidKey.c_str()})
            ::SHDeleteKeyA(HKEY_CLASSES_ROOT, key);
    }
    // The two trees that the script tests compare; the keys of the class script are dumped by
    // their own test.
    static std::string DumpScriptKeys()
    {
        return Dump({{HKEY_CURRENT_USER, kTestKey}, {HKEY_CLASSES_ROOT, "Korvalo.ComTest.Script"}});
    }
};

TEST_F(ComModuleRegistryTest, ScriptRoundTripLeavesTheRegistryAsBefore)
{
    // Someone else's sub-key keeps the script's key alive on unregister.
    CreateKey(std::string(kTestKey) + "\\Other");
    // The value makes any change to the foreign key show in the dump.
    SetDword(std::string(kTestKey) + "\\Other", "X", 1);
    std::string before = DumpScriptKeys();

    // The quote and the brace have a meaning in script syntax, but from a replacement they must
    // reach the value as plain text. The null pair ends the map.
    _ATL_REGMAP_ENTRY map[] = {{"USER", "it's } me"}, {nullptr, nullptr}};
    ASSERT_EQ(m_module.UpdateRegistryFromResource(IDR_COMTEST_SCRIPT, TRUE, map), S_OK);
    EXPECT_EQ(DumpScriptKeys(), std::string("Software\\KorvaloComTest\n"
                                            "  @ = sz:test\n"
                                            "  Blob = bin:00ff10\n"
                                            "  Count = dword:42\n"
                                            "  Where = sz:") +
                                    ModulePath() +
                                    "\n"
                                    "  Who = sz:it's } me\n"
                                    "  Fresh\n"
                                    "    Inner\n"
                                    "      @ = sz:inner\n"
                                    "  Other\n"
                                    "    X = dword:1\n"
                                    "Korvalo.ComTest.Script\n"
                                    "  @ = sz:Script Test\n"
                                    "  CLSID\n"
                                    "    @ = sz:" +
                                    kClsidText + "\n");

    // Unregistering runs the same script with FALSE and must leave just the foreign sub-key.
    ASSERT_EQ(m_module.UpdateRegistryFromResource(IDR_COMTEST_SCRIPT, FALSE, map), S_OK);
    EXPECT_EQ(DumpScriptKeys(), before);

    // The caller's MODULE wins over the module's path.
    _ATL_REGMAP_ENTRY other[] = {{"USER", "u"}, {"module", "X:\\other.exe"}, {nullptr, nullptr}};
    ASSERT_EQ(m_module.UpdateRegistryFromResource(IDR_COMTEST_SCRIPT, TRUE, other), S_OK);
    EXPECT_NE(DumpScriptKeys().find("  Where = sz:X:\\other.exe\n"), std::string::npos) << DumpScriptKeys();
    ASSERT_EQ(m_module.UpdateRegistryFromResource(IDR_COMTEST_SCRIPT, FALSE, other), S_OK);
    EXPECT_EQ(DumpScriptKeys(), before);
}

// Fills two keys the script is to clear. Stale must vanish with all below it; Fresh is made anew,
// so its old sub-key and value must be gone.
TEST_F(ComModuleRegistryTest, ForceRemoveAndDeleteClearWhatWasThere)
{
    CreateKey(std::string(kTestKey) + "\\Stale\\Deep");
    SetDword(std::string(kTestKey) + "\\Stale\\Deep", "Y", 2);
    CreateKey(std::string(kTestKey) + "\\Fresh\\Old");
    SetDword(std::string(kTestKey) + "\\Fresh", "Z", 3);

    _ATL_REGMAP_ENTRY map[] = {{"USER", "u"}, {nullptr, nullptr}};
    ASSERT_EQ(m_module.UpdateRegistryFromResource(IDR_COMTEST_SCRIPT, TRUE, map), S_OK);
    std::string after = Dump({{HKEY_CURRENT_USER, kTestKey}});
    EXPECT_EQ(after.find("Stale"), std::string::npos) << after;
    EXPECT_EQ(after.find("Old"), std::string::npos) << after;
    // The spaces and the equals sign make this match a value line, not a stray letter elsewhere.
    EXPECT_EQ(after.find(" Z = "), std::string::npos) << after;
    // Inner directly after Fresh shows that no old value stands between them.
    EXPECT_NE(after.find("  Fresh\n    Inner\n      @ = sz:inner\n"), std::string::npos) << after;

    // Nothing of anyone else's is left, so the whole key goes.
    ASSERT_EQ(m_module.UpdateRegistryFromResource(IDR_COMTEST_SCRIPT, FALSE, map), S_OK);
    EXPECT_EQ(DumpScriptKeys(), "Software\\KorvaloComTest (absent)\nKorvalo.ComTest.Script (absent)\n");
}

TEST_F(ComModuleRegistryTest, MalformedScriptChangesNothing)
{
    // Keys the scripts name: a script that ran even in part would change them.
    CreateKey(std::string(kTestKey) + "\\Bad");
    std::string before = DumpScriptKeys();
    // Three faulty scripts, each run both ways, make six runs.
    for (UINT id : {IDR_COMTEST_BAD_BRACE, IDR_COMTEST_BAD_REPLACEMENT, IDR_COMTEST_BAD_TYPE}) {
        for (BOOL bRegister : {TRUE, FALSE}) {
            // An unchanged registry means the fault has to be found before the first key is
            // written or removed.
            EXPECT_EQ(m_module.UpdateRegistryFromResource(id, bRegister), HRESULT_FROM_WIN32(ERROR_INVALID_DATA))
                << id << " " << bRegister;
            EXPECT_EQ(DumpScriptKeys(), before) << id << " " << bRegister;
        }
    }
    // 6999 is not among the ids in the resource header, so this is a missing script and not a
    // malformed one.
    EXPECT_EQ(m_module.UpdateRegistryFromResource(6999, TRUE), HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(DumpScriptKeys(), before);
}

TEST_F(ComModuleRegistryTest, FailedRegistrationTakesBackWhatItWrote)
{
    // A non-volatile key cannot be made under a volatile one: the script
    // fails after it has written its first keys and values.
    CreateKey(kTestKey);
    // The volatile key is part of the starting state, so it must survive the rollback as well.
    CreateKey(std::string(kTestKey) + "\\Volatile", REG_OPTION_VOLATILE);
    std::string before = DumpScriptKeys();
    // The exact code shows that the script failed at the volatile key and not for some earlier
    // reason.
    EXPECT_EQ(m_module.UpdateRegistryFromResource(IDR_COMTEST_ROLLBACK, TRUE),
              HRESULT_FROM_WIN32(ERROR_CHILD_MUST_BE_VOLATILE));
    EXPECT_EQ(DumpScriptKeys(), before);
}

// Runs the scripts by way of the object map, which lists one class, and checks the full set of
// keys a COM server needs.
TEST_F(ComModuleRegistryTest, RegisterServerRunsEveryClassScript)
{
    auto dumpClass = [] {
        return Dump({{HKEY_CLASSES_ROOT, kClsidKey.c_str()},
                     {HKEY_CLASSES_ROOT, "Korvalo.ComTest.1"},
                     {HKEY_CLASSES_ROOT, "Korvalo.ComTest"}});
    };
    std::string before = dumpClass();
    ASSERT_EQ(m_module.RegisterServer(TRUE), S_OK);
    // The program's path is read at run time, because it depends on where the tests were built.
    EXPECT_EQ(dumpClass(), kClsidKey + "\n"
                                       "  @ = sz:ComTest Class\n"
                                       "  AppID = sz:{7C1E4A52-0B9D-4E36-A1F2-5D8C3B6E9F00}\n"
                                       "  LocalServer32\n"
                                       "    @ = sz:" +
                               ModulePath() +
                               "\n"
                               "  ProgID\n"
                               "    @ = sz:Korvalo.ComTest.1\n"
                               "  VersionIndependentProgID\n"
                               "    @ = sz:Korvalo.ComTest\n"
                               "Korvalo.ComTest.1\n"
                               "  @ = sz:ComTest Class\n"
                               "  CLSID\n"
                               "    @ = sz:" +
                               kClsidText +
                               "\n"
                               "Korvalo.ComTest\n"
                               "  @ = sz:ComTest Class\n"
                               "  CLSID\n"
                               "    @ = sz:" +
                               kClsidText + "\n");
    ASSERT_EQ(m_module.UnregisterServer(TRUE), S_OK);
    EXPECT_EQ(dumpClass(), before);
    HKEY hKey;
    // The class's own key is gone, but the shared CLSID key above it must remain for other
    // classes.
    ASSERT_EQ(::RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &hKey), ERROR_SUCCESS) << "a NoRemove key";
    ::RegCloseKey(hKey);
}

} // namespace
