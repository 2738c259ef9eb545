/*
 * Checks which page engine is chosen from the platform, the contents of the Wine prefix and an
 * override text. A known override decides alone; without one, Windows gets the system engine, and
 * Wine gets it only if the library is on and a renderer lies in one of three places.
 */
#include "engine/core/PageEngineChoice.h"

#include <gtest/gtest.h>

namespace {

TEST(PageEngineChoice, FollowsThePlatformAndTheRendererUnlessOverridden)
{
    struct Case {
        const char* what;
        bool bWine;
        // Filled by position: {false, true, true, true} has a renderer everywhere but no library,
        // and so expects Builtin. Reordering the fields of PrefixFacts would change what the rows
        // mean without an error from the compiler.
        PrefixFacts prefix;  // library, renderer in the prefix, at GeckoPath, shared
        const char* pszOverride;
        PageEngineKind expected;
    } cases[] = {
        {"Windows", false, {}, "", PageEngineKind::System},
        {"a plain prefix: the library, no renderer", true, {true, false, false, false}, "", PageEngineKind::Builtin},
        {"the library turned off", true, {false, false, false, false}, "", PageEngineKind::Builtin},
        {"the renderer in the prefix", true, {true, true, false, false}, "", PageEngineKind::System},
        {"the renderer at its GeckoPath", true, {true, false, true, false}, "", PageEngineKind::System},
        {"the renderer in Wine's shared folder", true, {true, false, false, true}, "", PageEngineKind::System},
        {"a renderer but the library off", true, {false, true, true, true}, "", PageEngineKind::Builtin},
        {"builtin asked for on Windows", false, {}, "builtin", PageEngineKind::Builtin},
        {"any case", false, {}, "BuiltIn", PageEngineKind::Builtin},
        {"builtin asked for where Wine renders", true, {true, true, false, false}, "builtin", PageEngineKind::Builtin},
        {"system asked for without a renderer", true, {}, "system", PageEngineKind::System},
        {"an unknown value changes nothing", true, {}, "gecko", PageEngineKind::Builtin},
        {"nor a longer word", false, {}, "systems", PageEngineKind::System},
    };
    for (const Case& c : cases) {
        PageEngineFacts facts;
        facts.bWine = c.bWine;
        facts.prefix = c.prefix;
        facts.strOverride = c.pszOverride;
        EXPECT_EQ(c.expected, ChoosePageEngine(facts)) << c.what;
    }
}

}  // namespace
