/*
 * Tests which folder texts are accepted and when a pair of tab widths is refused. The folder check
 * goes through the code page hooks, which are shared state: one test installs its own lead byte
 * rule and resets the hooks before it ends.
 */
#include "options/core/OptionsRules.h"

#include "base/CharModel.h"

#include <gtest/gtest.h>

namespace {

TEST(OptionsRulesTest, FolderTextRefusesTheCharactersNoFolderMayHold)
{
    struct Case {
        const char* text;
        bool ok;
    } const cases[] = {
        {"", true},
        {".\\", true},
        {"C:\\Program Files\\Korvalo\\Skin\\", true},
        {"\\\\server\\share\\groups", true},
        {"C:\\a*b\\", false},
        {"C:\\what?\\", false},
        {"\"C:\\quoted\"", false},
        {"C:\\<dir>\\", false},
        {"C:\\a|b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ok, IsAcceptableFolderText(c.text)) << c.text;
}

bool GbkLead(unsigned char ch) { return ch >= 0x81 && ch <= 0xFE; }

TEST(OptionsRulesTest, FolderTextWalksByCharactersSoATrailByteIsNoBar)
{
    CCodePageHooks hooks{};
    hooks.IsLeadByte = GbkLead;
    SetCodePageHooks(hooks);
    // 0xD7 0x7C is one character whose second byte is '|'.
    EXPECT_TRUE(IsAcceptableFolderText("C:\\\xD7\x7C\\"));
    // The first 0x7C belongs to 0xD7; the second follows a complete character, so it is a real
    // bar.
    EXPECT_FALSE(IsAcceptableFolderText("C:\\\xD7\x7C|\\"));
    ResetCodePageHooks();
}

TEST(OptionsRulesTest, TabWidthsRefuseOnlyAMinimumAboveTheMaximum)
{
    EXPECT_TRUE(IsAcceptableTabWidths(50, 100));
    EXPECT_TRUE(IsAcceptableTabWidths(80, 80));
    EXPECT_FALSE(IsAcceptableTabWidths(101, 100));
    // The page refuses a bad pair the user made, not one it was filled with.
    EXPECT_TRUE(TabWidthsRefused(120, 100, 50, 100));
    EXPECT_TRUE(TabWidthsRefused(80, 60, 80, 100));
    // The current pair comes first, the filled pair second: 120 over 100 is bad but unchanged, so
    // it passes.
    EXPECT_FALSE(TabWidthsRefused(120, 100, 120, 100));
    EXPECT_FALSE(TabWidthsRefused(90, 100, 120, 100));
}

} // namespace
