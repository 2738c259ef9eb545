// Interface maps: each part answers QueryInterface with one identity, the
// parts share the object's count, the last release ends in OnFinalRelease,
// and a derived class's map adds to its base's.
#include "win/CmdTarget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Interfaces of the test's own: each method tells which part and which object answered.
struct IKvCounter : public IUnknown {
    virtual int STDMETHODCALLTYPE Count() = 0;
};
struct IKvNamer : public IUnknown {
    virtual const char* STDMETHODCALLTYPE Name() = 0;
};
struct IKvExtra : public IUnknown {
    virtual int STDMETHODCALLTYPE Extra() = 0;
};
const IID IID_IKvCounter = {0x6d1f0a31, 0x52c4, 0x4b8e, {0x9a, 0x10, 0x3e, 0x27, 0x61, 0x0c, 0x44, 0x01}};
const IID IID_IKvNamer = {0x6d1f0a31, 0x52c4, 0x4b8e, {0x9a, 0x10, 0x3e, 0x27, 0x61, 0x0c, 0x44, 0x02}};
const IID IID_IKvExtra = {0x6d1f0a31, 0x52c4, 0x4b8e, {0x9a, 0x10, 0x3e, 0x27, 0x61, 0x0c, 0x44, 0x03}};
// No interface map here lists this id, so it drives the failure path of QueryInterface. The four
// ids differ just in the last byte, so a lookup has to compare the whole id.
const IID IID_IKvMissing = {0x6d1f0a31, 0x52c4, 0x4b8e, {0x9a, 0x10, 0x3e, 0x27, 0x61, 0x0c, 0x44, 0x04}};

// The three IUnknown methods of a part, forwarded as every part does.
#define KV_FORWARD_IUNKNOWN(theClass, localClass)                                   \
    STDMETHODIMP_(ULONG) theClass::X##localClass::AddRef()                          \
    {                                                                               \
        METHOD_PROLOGUE(theClass, localClass)                                       \
        return pThis->ExternalAddRef();                                             \
    }                                                                               \
    STDMETHODIMP_(ULONG) theClass::X##localClass::Release()                         \
    {                                                                               \
        METHOD_PROLOGUE(theClass, localClass)                                       \
        return pThis->ExternalRelease();                                            \
    }                                                                               \
    STDMETHODIMP theClass::X##localClass::QueryInterface(REFIID iid, LPVOID* ppvObj) \
    {                                                                               \
        METHOD_PROLOGUE(theClass, localClass)                                       \
        return pThis->ExternalQueryInterface(&iid, ppvObj);                         \
    }

// The object starts with a count of 1, the maker's reference. Its Counter and Namer parts hold no
// count of their own: their AddRef and Release go through pThis to the shared one.
class CProbeObject : public CCmdTarget {
public:
    explicit CProbeObject(int nValue, std::vector<std::string>* pLog = nullptr) : m_nValue(nValue), m_pLog(pLog) {}
    ~CProbeObject() override
    {
        if (m_pLog)
            m_pLog->push_back("deleted " + std::to_string(m_nValue));
    }
    int m_nValue;
    std::vector<std::string>* m_pLog;

protected:
    void OnFinalRelease() override
    {
        // Logged before the base call, because CCmdTarget::OnFinalRelease deletes the object and
        // its members are gone when it returns. The destructor's entry therefore follows this one.
        if (m_pLog)
            m_pLog->push_back("final release " + std::to_string(m_nValue));
        CCmdTarget::OnFinalRelease();
    }

    DECLARE_INTERFACE_MAP()
    BEGIN_INTERFACE_PART(Counter, IKvCounter)
        STDMETHOD_(int, Count)();
    END_INTERFACE_PART(Counter)
    BEGIN_INTERFACE_PART(Namer, IKvNamer)
        STDMETHOD_(const char*, Name)();
    END_INTERFACE_PART(Namer)
};

// Order matters: the Counter entry comes first, and the identity check on the derived class
// expects its pointer for IID_IUnknown.
BEGIN_INTERFACE_MAP(CProbeObject, CCmdTarget)
    INTERFACE_PART(CProbeObject, IID_IKvCounter, Counter)
    INTERFACE_PART(CProbeObject, IID_IKvNamer, Namer)
END_INTERFACE_MAP()

KV_FORWARD_IUNKNOWN(CProbeObject, Counter)
KV_FORWARD_IUNKNOWN(CProbeObject, Namer)

STDMETHODIMP_(int) CProbeObject::XCounter::Count()
{
    // pThis is computed from the part's own address by subtracting its offset in the owner, so it
    // holds only for a part embedded in a CProbeObject.
    METHOD_PROLOGUE(CProbeObject, Counter)
    return pThis->m_nValue;
}

STDMETHODIMP_(const char*) CProbeObject::XNamer::Name()
{
    return "base namer";
}

// Adds a part of its own and answers IKvNamer with another part; it also has
// a base before CCmdTarget, so the command target is not at its start.
struct CFirstBase {
    virtual ~CFirstBase() = default;
    // Together with the table pointer of the virtual destructor this moves CProbeObject away from
    // the start of CDerivedProbe, so a wrong base offset would show up as wrong values.
    char m_padding[24] = {};
};

class CDerivedProbe : public CFirstBase, public CProbeObject {
public:
    explicit CDerivedProbe(int nValue, std::vector<std::string>* pLog = nullptr) : CProbeObject(nValue, pLog) {}

protected:
    DECLARE_INTERFACE_MAP()
    BEGIN_INTERFACE_PART(Extra, IKvExtra)
        STDMETHOD_(int, Extra)();
    END_INTERFACE_PART(Extra)
    BEGIN_INTERFACE_PART(OwnNamer, IKvNamer)
        STDMETHOD_(const char*, Name)();
    END_INTERFACE_PART(OwnNamer)
};

// Naming CProbeObject links the two maps: ids missing here, such as IID_IKvCounter, are looked up
// there. IID_IKvNamer is in both, and OwnNamer wins since this map is searched first.
BEGIN_INTERFACE_MAP(CDerivedProbe, CProbeObject)
    INTERFACE_PART(CDerivedProbe, IID_IKvExtra, Extra)
    INTERFACE_PART(CDerivedProbe, IID_IKvNamer, OwnNamer)
END_INTERFACE_MAP()

KV_FORWARD_IUNKNOWN(CDerivedProbe, Extra)
KV_FORWARD_IUNKNOWN(CDerivedProbe, OwnNamer)

STDMETHODIMP_(int) CDerivedProbe::XExtra::Extra()
{
    METHOD_PROLOGUE(CDerivedProbe, Extra)
    return pThis->m_nValue * 10;
}

STDMETHODIMP_(const char*) CDerivedProbe::XOwnNamer::Name()
{
    return "derived namer";
}

// An object its owner keeps: the last release must not delete it.
class CKeptObject : public CProbeObject {
public:
    using CProbeObject::CProbeObject;
    int m_nFinalReleases = 0;

protected:
    // The base is not called, so nothing deletes the object. That is what lets the tests keep a
    // CKeptObject on the stack.
    void OnFinalRelease() override { m_nFinalReleases++; }
};

template <class T>
T* Query(IUnknown* pUnk, const IID& iid)
{
    // A non-null start value shows whether a failing QueryInterface really writes NULL; with a
    // null start the check could not fail.
    void* pv = reinterpret_cast<void*>(1);
    HRESULT hr = pUnk->QueryInterface(iid, &pv);
    if (FAILED(hr)) {
        EXPECT_EQ(pv, nullptr) << "a failed QueryInterface leaves NULL";
        return nullptr;
    }
    // On success the pointer carries a reference that the caller must Release. QueryInterface has
    // already returned the pointer for iid, so the cast adjusts nothing and T must be the
    // interface iid names.
    return static_cast<T*>(pv);
}

TEST(InterfaceMapTest, EveryPartAnswersForEveryOtherWithOneIdentity)
{
    CKeptObject obj(7);
    // GetInterface adds no reference, unlike QueryInterface, so pIdentity and the pointers in
    // parts need no Release.
    IUnknown* pIdentity = obj.GetInterface(&IID_IUnknown);
    ASSERT_NE(pIdentity, nullptr);
    IUnknown* parts[] = {obj.GetInterface(&IID_IKvCounter), obj.GetInterface(&IID_IKvNamer), pIdentity};
    for (IUnknown* pPart : parts) {
        ASSERT_NE(pPart, nullptr);
        IKvCounter* pCounter = Query<IKvCounter>(pPart, IID_IKvCounter);
        IKvNamer* pNamer = Query<IKvNamer>(pPart, IID_IKvNamer);
        IUnknown* pUnk = Query<IUnknown>(pPart, IID_IUnknown);
        ASSERT_TRUE(pCounter && pNamer && pUnk);
        EXPECT_EQ(pUnk, pIdentity);
        EXPECT_EQ(pCounter->Count(), 7) << "METHOD_PROLOGUE reaches the owner";
        EXPECT_STREQ(pNamer->Name(), "base namer");
        IUnknown* pUnkOfNamer = Query<IUnknown>(pNamer, IID_IUnknown);
        EXPECT_EQ(pUnkOfNamer, pIdentity);
        // Four queries succeeded in this round, so four releases bring the count back from 5 to 1
        // before the next part is tried.
        pUnkOfNamer->Release();
        pUnk->Release();
        pNamer->Release();
        pCounter->Release();
    }
    EXPECT_EQ(obj.m_dwRef, 1u) << "only the maker's reference is left";

    void* pv = reinterpret_cast<void*>(1);
    EXPECT_EQ(pIdentity->QueryInterface(IID_IKvMissing, &pv), E_NOINTERFACE);
    EXPECT_EQ(pv, nullptr);
    EXPECT_EQ(pIdentity->QueryInterface(IID_IKvCounter, nullptr), E_POINTER);
    EXPECT_EQ(obj.GetInterface(&IID_IKvExtra), nullptr) << "the base class has no derived part";
    EXPECT_EQ(obj.m_dwRef, 1u) << "failed queries take no reference";
    EXPECT_EQ(obj.m_nFinalReleases, 0);
}

TEST(InterfaceMapTest, TheLastReleaseEndsInOnFinalRelease)
{
    std::vector<std::string> log;
    CProbeObject* pObj = new CProbeObject(3, &log);
    IKvCounter* pCounter = Query<IKvCounter>(pObj->GetInterface(&IID_IUnknown), IID_IKvCounter);
    IKvNamer* pNamer = Query<IKvNamer>(pCounter, IID_IKvNamer);
    ASSERT_TRUE(pCounter && pNamer);
    // One from new, one for pCounter and one for pNamer. The inner GetInterface added none.
    EXPECT_EQ(pObj->m_dwRef, 3u);
    EXPECT_EQ(pObj->ExternalRelease(), 2u) << "the maker lets go first";
    EXPECT_EQ(pCounter->Release(), 1u);
    EXPECT_TRUE(log.empty()) << "a client still holds it";
    EXPECT_EQ(pNamer->Release(), 0u);
    EXPECT_EQ(log, (std::vector<std::string>{"final release 3", "deleted 3"}));

    // An owner that keeps its object: the count reaches 0 once, and a
    // Release too many does not run the final release again.
    CKeptObject kept(4);
    IKvNamer* pKeptNamer = Query<IKvNamer>(kept.GetInterface(&IID_IKvCounter), IID_IKvNamer);
    ASSERT_NE(pKeptNamer, nullptr);
    EXPECT_EQ(kept.ExternalRelease(), 1u);
    EXPECT_EQ(pKeptNamer->Release(), 0u);
    EXPECT_EQ(kept.m_nFinalReleases, 1);
    // The count is already 0, so this extra call must leave it there instead of wrapping the
    // unsigned value or running OnFinalRelease a second time.
    EXPECT_EQ(kept.ExternalRelease(), 0u);
    EXPECT_EQ(kept.m_nFinalReleases, 1);
}

TEST(InterfaceMapTest, ADerivedMapAddsToItsBaseAndMayAnswerForIt)
{
    std::vector<std::string> log;
    CDerivedProbe* pObj = new CDerivedProbe(5, &log);
    IUnknown* pIdentity = pObj->GetInterface(&IID_IUnknown);
    ASSERT_NE(pIdentity, nullptr);
    EXPECT_EQ(pIdentity, pObj->GetInterface(&IID_IKvCounter))
        << "identity is the base class's first part, whatever the derived class adds";

    IKvExtra* pExtra = Query<IKvExtra>(pIdentity, IID_IKvExtra);
    ASSERT_NE(pExtra, nullptr);
    EXPECT_EQ(pExtra->Extra(), 50) << "pThis is right though CCmdTarget is not the first base";
    IKvCounter* pCounter = Query<IKvCounter>(pExtra, IID_IKvCounter);
    ASSERT_NE(pCounter, nullptr);
    EXPECT_EQ(pCounter->Count(), 5) << "the base's part through the derived map";
    // Asked through the base's Counter part, yet the answer is the derived namer, because the
    // query goes through the virtual map of the real object.
    IKvNamer* pNamer = Query<IKvNamer>(pCounter, IID_IKvNamer);
    ASSERT_NE(pNamer, nullptr);
    EXPECT_STREQ(pNamer->Name(), "derived namer") << "the derived map is asked first";
    IUnknown* pUnkOfNamer = Query<IUnknown>(pNamer, IID_IUnknown);
    EXPECT_EQ(pUnkOfNamer, pIdentity);
    pUnkOfNamer->Release();

    // The maker's reference plus pExtra, pCounter and pNamer; pUnkOfNamer has been released. The
    // releases below run 3, 2, 1, 0, and the log must stay empty until the last.
    EXPECT_EQ(pObj->m_dwRef, 4u);
    pObj->ExternalRelease();
    pExtra->Release();
    pCounter->Release();
    EXPECT_TRUE(log.empty());
    pNamer->Release();
    // CProbeObject sits after CFirstBase, so the pointer that the base class deletes is not the
    // address new returned. The virtual destructor is what finds the real start of the object.
    EXPECT_EQ(log, (std::vector<std::string>{"final release 5", "deleted 5"})) << "deleted through the base's virtuals";
}

} // namespace
