/*
 * Exercises run-time class information on a chain in which CPuppy derives from CDog, CDog from
 * CAnimal and CAnimal from CObject. Objects are made through their CRuntimeClass, held by
 * unique_ptr and then asked for their kind. CAnimal is declared dynamic without creation, so it
 * serves as a refused case.
 */
#include "base/Object.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class CAnimal : public CObject {
    DECLARE_DYNAMIC(CAnimal)
};
IMPLEMENT_DYNAMIC(CAnimal, CObject)

class CDog : public CAnimal {
    DECLARE_DYNCREATE(CDog)
public:
    // The initializer gives a value that is there only if construction ran; merely allocated
    // memory would not reliably hold 4.
    int legs = 4;

protected:
    CDog() = default;  // creatable only through its run-time class
};
IMPLEMENT_DYNCREATE(CDog, CAnimal)

class CPuppy : public CDog {
    DECLARE_DYNCREATE(CPuppy)
};
IMPLEMENT_DYNCREATE(CPuppy, CDog)

TEST(RuntimeClass, KindOfFollowsTheBaseChainOnly)
{
    std::unique_ptr<CObject> puppy(RUNTIME_CLASS(CPuppy)->CreateObject());
    ASSERT_NE(puppy, nullptr);
    struct Case {
        const CRuntimeClass* cls;
        bool kind;
    } cases[] = {
        {RUNTIME_CLASS(CPuppy), true}, {RUNTIME_CLASS(CDog), true},
        {RUNTIME_CLASS(CAnimal), true}, {RUNTIME_CLASS(CObject), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(puppy->IsKindOf(c.cls) != FALSE, c.kind) << c.cls->m_lpszClassName;

    std::unique_ptr<CObject> dog(RUNTIME_CLASS(CDog)->CreateObject());
    EXPECT_FALSE(dog->IsKindOf(RUNTIME_CLASS(CPuppy))) << "a base is not of its derived kind";
    EXPECT_STREQ(dog->GetRuntimeClass()->m_lpszClassName, "CDog");
    EXPECT_EQ(static_cast<CDog*>(dog.get())->legs, 4) << "CreateObject runs the constructor";
}

TEST(RuntimeClass, OnlyDynCreateClassesCanBeCreated)
{
    EXPECT_EQ(RUNTIME_CLASS(CAnimal)->CreateObject(), nullptr);
    EXPECT_EQ(RUNTIME_CLASS(CObject)->CreateObject(), nullptr);
    EXPECT_EQ(RUNTIME_CLASS(CPuppy)->m_nObjectSize, (int)sizeof(CPuppy));
}

} // namespace
