/*
 * Tests the conversions between UTF-8, UTF-16 and the ANSI code page, along with the replaceable
 * hooks behind character classification. Expected wide strings are built unit by unit through W.
 * The hooks are state shared through free functions, so the test that installs some also resets
 * them before it ends.
 */
#include "base/CharModel.h"

#include <gtest/gtest.h>

namespace {

CWideString W(std::initializer_list<unsigned> units)
{
    CWideString w;
    // Each value becomes one WCHAR, so a character above U+FFFF must be given as its surrogate
    // pair, as U+1F600 is with 0xD83D, 0xDE00.
    for (unsigned u : units)
        w.push_back((WCHAR)u);
    return w;
}

TEST(CharModel, Utf8RoundTripsThroughUtf16)
{
    struct Case {
        const char* utf8;
        CWideString wide;
    } cases[] = {
        {"abc", W({'a', 'b', 'c'})},
        {"\xC3\xA9", W({0xE9})},
        {"\xE2\x82\xAC", W({0x20AC})},
        {"\xF0\x9F\x98\x80", W({0xD83D, 0xDE00})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MultiByteToWideString(c.utf8, -1, KV_CP_UTF8), c.wide) << c.utf8;
        EXPECT_EQ(WideToMultiByteString(c.wide.c_str(), -1, KV_CP_UTF8), c.utf8);
    }
}

TEST(CharModel, MalformedUtf8BecomesReplacementCharacters)
{
    // A lone continuation byte, a truncated sequence, an overlong '/' and a
    // surrogate encoded in UTF-8 must not decode to anything but U+FFFD.
    EXPECT_EQ(MultiByteToWideString("a\x80z", -1, KV_CP_UTF8), W({'a', 0xFFFD, 'z'}));
    // The cut-off sequence yields one U+FFFD per byte, while the complete but invalid sequences
    // below yield one each.
    EXPECT_EQ(MultiByteToWideString("\xE2\x82", -1, KV_CP_UTF8), W({0xFFFD, 0xFFFD}));
    EXPECT_EQ(MultiByteToWideString("\xC0\xAF", -1, KV_CP_UTF8), W({0xFFFD}));
    EXPECT_EQ(MultiByteToWideString("\xED\xA0\x80", -1, KV_CP_UTF8), W({0xFFFD}));
}

TEST(CharModel, DefaultAnsiIsLatin1AndUnmappableBecomesQuestionMark)
{
    EXPECT_EQ(AnsiToUtf8("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(Utf8ToAnsi("caf\xC3\xA9"), "caf\xE9");
    EXPECT_EQ(Utf8ToAnsi("\xE2\x82\xAC!"), "?!");
}

TEST(CharModel, InstalledHooksReplaceDefaultsAndResetRestoresThem)
{
    CCodePageHooks hooks = {};
    hooks.IsLeadByte = [](unsigned char c) { return c >= 0x81 && c <= 0xFE; };
    SetCodePageHooks(hooks);
    EXPECT_EQ(CharByteLength("\x82\xA0x"), 2);
    EXPECT_EQ(CharByteLength("\x82"), 1) << "a lead byte before the terminator stands alone";
    EXPECT_EQ(GetCodePageHooks().ToLower('Q'), 'q') << "unset members keep their defaults";
    ResetCodePageHooks();
    EXPECT_EQ(CharByteLength("\x82\xA0x"), 1);
}

} // namespace
