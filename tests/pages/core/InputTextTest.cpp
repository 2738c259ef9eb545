/*
 * Checks two rules for typed text through tables: whether it is to be taken as an address, and
 * which file name to propose for saving it. The last test swaps the code page hooks, which are
 * shared by the whole program, and has to put them back before it ends.
 */
#include "pages/core/InputText.h"

#include <gtest/gtest.h>

namespace {

// A letter and a colon count as a drive just when they stand alone or a slash of either kind
// follows. That keeps "a: note" plain text.
TEST(IsInputAddress, AddressesAndDrivePathsAgainstPlainText)
{
    struct Case {
        const char* text;
        BOOL bAddress;
    } cases[] = {
        {"http://www.example.com/a/b/", TRUE},
        {"https://host/", TRUE},
        {"file:///C:/dir/page.htm", TRUE},
        {"ftp://host/pub/", TRUE},
        {"ftp.example.com", TRUE},
        {"www.example.com", TRUE},
        {"res://shdoclc.dll/navcancl.htm", TRUE},
        {"about:blank", TRUE},
        {"C:", TRUE},
        {"C:\\dir\\file.txt", TRUE},
        {"d:/dir", TRUE},
        // Prefixes compare exactly, case included.
        {"HTTP://host/", FALSE},
        {"Www.example.com", FALSE},
        {"about:blank2", FALSE},
        {"about:", FALSE},
        {"mailto:someone@example.com", FALSE},
        // ':' second but followed by something else is a sentence, not a drive.
        {"a: note", FALSE},
        {"C:dir", FALSE},
        {":", FALSE},
        {"", FALSE},
        {"plain words", FALSE},
        {"http:/one-slash", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsInputAddress(c.text), c.bAddress);
    }
}

// The name ends before the first character a file name cannot hold. If that is the very first one,
// all of them are replaced instead: "/" becomes "_".
TEST(ProposeTextFileName, CutBeforeTheFirstBadCharacterOrReplaceThemAll)
{
    struct Case {
        const char* text;
        const char* name;
    } cases[] = {
        {"plain words", "plain words"},
        {"Note: buy milk", "Note"},
        {"a/b:c", "a"},
        {"first line\r\nsecond line", "first line"},
        {"one\ntwo", "one"},
        {"what?", "what"},
        {"x*y", "x"},
        {"say \"hi\"", "say "},
        {"a<b>c", "a"},
        {"pipe|d", "pipe"},
        {"back\\slash", "back"},
        // A bad first character: nothing would be left, so every bad one becomes '_'.
        {":colon first/and: more", "_colon first_and_ more"},
        {"\"quoted\"", "_quoted_"},
        {"\r\n", "__"},
        {"/", "_"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ProposeTextFileName(c.text), c.name);
    }
}

// Lead bytes 0x81-0x9F as in a double-byte code page, whose trail bytes
// include '\' (0x5C) and '|' (0x7C).
bool FakeLeadByte(unsigned char c)
{
    return c >= 0x81 && c <= 0x9F;
}

TEST(ProposeTextFileName, TwoByteCharactersAreNeverSplit)
{
    CCodePageHooks hooks = {};
    hooks.IsLeadByte = FakeLeadByte;
    SetCodePageHooks(hooks);
    // Each 0x5C and 0x7C follows a lead byte and belongs to its character, so the cut comes at the
    // colon.
    EXPECT_EQ(ProposeTextFileName("\x83\x5C\x83\x7C:rest"), "\x83\x5C\x83\x7C");
    EXPECT_EQ(ProposeTextFileName("/\x83\x5C/"), "_\x83\x5C_");
    EXPECT_EQ(ProposeTextFileName("ab\x83\x5C"), "ab\x83\x5C");
    // EXPECT does not leave the test on failure, so this line is reached and later tests see the
    // normal hooks.
    ResetCodePageHooks();
    EXPECT_EQ(ProposeTextFileName("\x83\x5C"), "\x83") << "single-byte code page: 0x5C is a backslash";
}

} // namespace
