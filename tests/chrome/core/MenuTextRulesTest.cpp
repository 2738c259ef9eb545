/*
 * Checks the text, colour and image rules for menus without loading a menu or a language file.
 * Trimming and lightening run as tables of inputs and results, with the code page reduced to a
 * function that recognises lead bytes. The translation tests fill a fake language with
 * "section|key" entries and hand its lookup function to the code, which falls back to the item's
 * own text when the lookup fails. The image tests map popup positions and command ids to image
 * indexes.
 */
#include "chrome/core/MenuTextRules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Stands for a single-byte code page, where each byte is a whole character and a cut may fall
// anywhere.
bool NoLeadBytes(unsigned char)
{
    return false;
}

// Code page 936: lead bytes 0x81 to 0xFE; trail bytes include 0x40 to 0x7E.
bool LeadBytes936(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

TEST(TrimMenuText, CutsOnACharacterBoundaryOfTheCodePage)
{
    struct Case {
        const char* name;
        const char* text;
        int nMax;
        bool (*lead)(unsigned char);
        const char* expected;
    } cases[] = {
        {"short ASCII", "Short", 10, NoLeadBytes, "Short"},
        {"exactly the limit", "0123456789", 10, NoLeadBytes, "0123456789"},
        {"12 ASCII characters", "Hello World!", 10, NoLeadBytes, "Hello Worl..."},
        // 1252: accented letters have the high bit and are whole characters.
        {"1252 keeps every letter", "Caf\xE9 cr\xE8me br\xFBl\xE9\x65", 10, NoLeadBytes, "Caf\xE9 cr\xE8me..."},
        {"1252 odd high bytes", "\xE9\xE9\xE9xxxxxxxxx", 4, NoLeadBytes, "\xE9\xE9\xE9x..."},
        // 936: the tenth byte leads a character, which is left out whole.
        {"936 lead byte at the cut", "abcdefghi\xC4\xE3zz", 10, LeadBytes936, "abcdefghi..."},
        // 936: a trail byte below 0x80 ('@' = 0x40) belongs to the character before it.
        {"936 trail below 0x80", "a\x81\x40\x81\x40\x81\x40\x81\x40\x81\x40", 4, LeadBytes936, "a\x81\x40..."},
        {"936 whole characters fit", "\xC4\xE3\xBA\xC3\xC4\xE3\xBA\xC3xyz", 8, LeadBytes936,
         "\xC4\xE3\xBA\xC3\xC4\xE3\xBA\xC3..."},
    };
    for (const Case& c : cases) {
        // A fresh string is needed for each row because the trimmer changes its argument in place.
        CString str(c.text);
        // The limit counts the bytes kept, and the dots come on top. With a limit of 4, "a" takes
        // 1 byte and the first pair brings it to 3; the next pair would reach 5, so it is dropped
        // and 3 bytes plus the dots remain.
        TrimMenuTextBytes(str, c.nMax, c.lead);
        EXPECT_EQ(std::string((LPCTSTR)str), std::string(c.expected)) << c.name;
    }
}

TEST(LightenColor, MovesEachChannelTowardsWhiteAndRefusesOtherFactors)
{
    // Each channel moves by the factor times its distance to 255, and the fraction is dropped: 0 +
    // 255 * 0.5 = 127.5 gives 0x7F, and 10 + 245 * 0.7 = 181.5 gives 181. A factor of 1.0 is still
    // accepted and gives white, while 0, negative factors and factors above 1 return the colour
    // unchanged.
    struct Case {
        DWORD cr;
        double f;
        DWORD expected;
    } cases[] = {
        {0x000000, 0.5, 0x7F7F7F},
        {0x6A240A, 0.7, 0xD2BDB5},   // 0x0A -> 181, 0x24 -> 189, 0x6A -> 210
        {0x123456, 1.0, 0xFFFFFF},
        {0xFFFFFF, 0.35, 0xFFFFFF},
        {0x123456, 0.0, 0x123456},
        {0x123456, -0.5, 0x123456},
        {0x123456, 1.5, 0x123456},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LightenColor(c.cr, c.f), c.expected) << std::hex << c.cr << " by " << c.f;
}

// A language file's sections as a test gives them.
class FakeLanguage {
public:
    std::map<std::string, std::string> values;   // "section|key" -> value
    MenuTextLookup Lookup()
    {
        // The function keeps a pointer to this object, so the object must outlive it. Entries
        // added to the map after the call are still found.
        return [this](LPCTSTR section, LPCTSTR key, int nMax, CString& value) {
            auto it = values.find(std::string(section) + "|" + key);
            // An empty entry is reported like a missing one, and the caller's string is left as it
            // was.
            if (it == values.end() || it->second.empty())
                return false;
            value = CString(it->second.substr(0, (size_t)nMax).c_str());
            return true;
        };
    }
};

TEST(MenuTranslation, KeysOfPopupsAndCommands)
{
    // A popup's key joins an X and a position for each level from the top down, whereas a
    // command's key is its bare decimal id, so the two kinds cannot collide within a section.
    EXPECT_EQ(std::string(MenuPopupKey({5, 2})), "X5X2");
    EXPECT_EQ(std::string(MenuPopupKey({0})), "X0");
    EXPECT_EQ(std::string(MenuPopupKey({2, 4, 1})), "X2X4X1");
    EXPECT_EQ(std::string(MenuCommandKey(32772)), "32772");
}

TEST(MenuTranslation, ItemTextsComeFromTheFileWithTabsElseTheirOwn)
{
    FakeLanguage lng;
    lng.values["MenuMain|X5X2"] = "Formular &ausfuellen";
    // The value holds a backslash followed by the letter t, as a text file would; the expected
    // result below has a real tab in its place.
    lng.values["MenuMain|57602"] = "&Schliessen\\tF4";
    lng.values["MenuMain|32772"] = "";
    lng.values["MenuMain|32852"] = std::string(600, 'w');
    struct Case {
        const char* key;
        const char* expected;
    } cases[] = {
        {"X5X2", "Formular &ausfuellen"},
        {"57602", "&Schliessen\tF4"},
        {"32772", "own"},   // empty counts as missing
        {"X9", "own"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(TranslateMenuItemText(lng.Lookup(), "MenuMain", c.key, "own")), c.expected) << c.key;
    // The 600-character entry must come back at exactly the limit, neither whole nor rejected in
    // favour of the item's own text.
    EXPECT_EQ(TranslateMenuItemText(lng.Lookup(), "MenuMain", "32852", "own").GetLength(), kMenuItemTextMax);
    // Another section's key is not this menu's.
    EXPECT_EQ(std::string(TranslateMenuItemText(lng.Lookup(), "MenuTab", "X5X2", "own")), "own");
    // No language file.
    EXPECT_EQ(std::string(TranslateMenuItemText(MenuTextLookup(), "MenuMain", "X5X2", "own")), "own");
}

TEST(MenuTranslation, MenuBarButtonsTakeX2ButNotAMissingX3AndStopAt63)
{
    FakeLanguage lng;
    lng.values["MenuMain|X2"] = "&Ansicht";
    lng.values["MenuMain|X4"] = std::string(80, 'g');
    EXPECT_EQ(std::string(MenuBarButtonText(lng.Lookup(), 2, "&View")), "&Ansicht");
    EXPECT_EQ(std::string(MenuBarButtonText(lng.Lookup(), 3, "F&avorites")), "F&avorites");
    EXPECT_EQ(MenuBarButtonText(lng.Lookup(), 4, "&Groups").GetLength(), kMenuBarTextMax);
    // The limit also holds for the button's own text: 70 characters with no language file are cut
    // just like a translation.
    EXPECT_EQ(MenuBarButtonText(MenuTextLookup(), 0, CString(std::string(70, 'f').c_str())).GetLength(),
              kMenuBarTextMax);
}

TEST(MenuImages, PopupsByTheirFirstTwoPositionsAndCommandsById)
{
    EXPECT_EQ(GetPopupImageIndex({2, 4}), 8);
    EXPECT_EQ(GetPopupImageIndex({2, 4, 1, 0}), 8);   // deeper popups inherit
    EXPECT_EQ(GetPopupImageIndex({0, 0}), 9);
    EXPECT_EQ(GetPopupImageIndex({5, 8}), 25);
    EXPECT_EQ(GetPopupImageIndex({4, 2}), 69);
    EXPECT_EQ(GetPopupImageIndex({2}), -1);            // a top-level popup has none
    EXPECT_EQ(GetPopupImageIndex({2, 6}), -1);
    EXPECT_EQ(GetPopupImageIndex({4, 5}), -1);
    EXPECT_EQ(GetCommandImageIndex(32772), 9);
    // Image 0 is a real result, so "no image" has to be tested as -1 and not as zero.
    EXPECT_EQ(GetCommandImageIndex(32787), 0);
    EXPECT_EQ(GetCommandImageIndex(33140), 71);
    EXPECT_EQ(GetCommandImageIndex(60000), 15);
    EXPECT_EQ(GetCommandImageIndex(57665), 47);
    EXPECT_EQ(GetCommandImageIndex(32773), -1);
    EXPECT_EQ(GetCommandImageIndex(0), -1);
}

} // namespace
