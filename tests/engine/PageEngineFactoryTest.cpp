#include "engine/PageEngineFactory.h"

#include "engine/BuiltinEngine.h"

#include <gtest/gtest.h>

namespace {

TEST(PageEngineChoice, FollowsThePlatformUnlessOverridden)
{
    struct Case {
        bool bWine;
        bool bRenderer;
        const char* pszOverride;
        PageEngineKind expected;
    } cases[] = {
        {false, false, "", PageEngineKind::System},        // Windows
        {true, false, "", PageEngineKind::Builtin},        // Wine without its renderer
        {true, true, "", PageEngineKind::System},          // Wine that can render
        {false, false, "builtin", PageEngineKind::Builtin},
        {false, false, "BuiltIn", PageEngineKind::Builtin},
        {true, false, "system", PageEngineKind::System},
        {true, false, "gecko", PageEngineKind::Builtin},   // an unknown value changes nothing
        {false, false, "systems", PageEngineKind::System},
    };
    for (const Case& c : cases) {
        PageEngineFacts facts;
        facts.bWine = c.bWine;
        facts.bWineRenderer = c.bRenderer;
        facts.strOverride = c.pszOverride;
        EXPECT_EQ(c.expected, ChoosePageEngine(facts))
            << "wine " << c.bWine << " renderer " << c.bRenderer << " override '" << c.pszOverride << "'";
    }
}

// The test prefix turns Wine's HTML library off, so this process must come out on
// the built-in engine by itself, and the override must still reach the factory.
TEST(PageEngineChoice, ThisProcessUnderWineGetsTheBuiltinEngine)
{
    char szOld[32] = "";
    DWORD nOld = GetEnvironmentVariableA("KORVALO_PAGE_ENGINE", szOld, sizeof(szOld));
    SetEnvironmentVariableA("KORVALO_PAGE_ENGINE", nullptr);

    PageEngineFacts facts = ReadPageEngineFacts();
    ASSERT_TRUE(facts.bWine) << "the Windows tests run under Wine";
    EXPECT_FALSE(facts.bWineRenderer);
    EXPECT_TRUE(facts.strOverride.IsEmpty());
    std::unique_ptr<IPageBrowser> pEngine = CreatePageEngine();
    EXPECT_NE(nullptr, dynamic_cast<CBuiltinEngine*>(pEngine.get()));

    SetEnvironmentVariableA("KORVALO_PAGE_ENGINE", "system");
    EXPECT_EQ(CString("system"), ReadPageEngineFacts().strOverride);
    EXPECT_EQ(PageEngineKind::System, ChoosePageEngine(ReadPageEngineFacts()));

    SetEnvironmentVariableA("KORVALO_PAGE_ENGINE", nOld > 0 && nOld < sizeof(szOld) ? szOld : nullptr);
}

}  // namespace
