/*
 * Exercises the reading of language files and what is made from their values. CLanguageText
 * indexes a text by section and key, and LookupLngValue copies a value, or a default, into a
 * caller's buffer without splitting a two-byte character. Further functions decode escapes, split
 * combo box lists and build the list of menu commands, whose level names can come from the same
 * index. The lead byte test is passed in with each call, so the tests do not depend on the
 * system's code page.
 */
#include "app/core/LanguageText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Code page 936: lead bytes 0x81 to 0xFE; trail bytes include 0x5C ('\') and 0x5D (']').
bool IsGbkLead(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

struct Lookup {
    std::string text;
    CLanguageText index;
    explicit Lookup(std::string t, LngLeadByteTest pfn = IsGbkLead) : text(std::move(t))
    {
        // Loads from the member, since t has been moved from by now. The + 1 counts the closing
        // NUL as part of the text.
        index.Load(text.c_str(), text.size() + 1, pfn);
    }
    // The value, or "<default>" when the lookup fell back.
    std::string Get(const char* section, const char* key, DWORD nSize = 512, LngLeadByteTest pfn = IsGbkLead) const
    {
        // nSize counts the NUL, so 512 leaves room for 511 bytes of value. The 'x' filling lets
        // the check below notice a missing terminator, and the returned count leaves the NUL out.
        std::string buffer(nSize, 'x');
        DWORD n = LookupLngValue(index, section, key, "<default>", &buffer[0], nSize, pfn);
        EXPECT_EQ(buffer[n], '\0');
        return buffer.substr(0, n);
    }
};

// Holds one trap for each rule: keys that are prefixes of others, a bracketed value, a doubled
// key, a value that looks like a header, a repeated section and a last line without a break. The
// lookups below depend on these exact lines.
const char kFile[] =
    "[Information]\r\n"
    "Language=Test\r\n"
    "[StringTable]\r\n"
    "133=Exit?\r\n"
    "13=Thirteen\r\n"
    "61364=Default [English]\r\n"
    "61365=After a value ending in a bracket\r\n"
    "Empty=\r\n"
    "dup=first\r\n"
    "dup=second\r\n"
    "not a key line\r\n"
    "x=[DialogAbout]\r\n"
    "[DialogAbout]\r\n"
    "Caption=About\r\n"
    "133=In another section\r\n"
    "[StringTable]\r\n"
    "777=a second header of the same name is not read\r\n"
    "[MenuMain]\r\n"
    "X0=File\r\n"
    "X1=Last line without a break";

TEST(LanguageTextTest, LookupsFindWholeKeysOfTheirOwnSection)
{
    Lookup file(kFile);
    // "<default>" here means not found, which differs from the key "Empty": that one is found and
    // gives an empty value. Keys 13 and 133 both exist, so neither 1 nor 1333 may match by a
    // shared beginning.
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Information", "Language", "Test"},
        {"StringTable", "133", "Exit?"},
        {"StringTable", "13", "Thirteen"},
        {"StringTable", "1", "<default>"},
        {"StringTable", "1333", "<default>"},
        // Names compare with case.
        {"stringtable", "133", "<default>"},
        {"Information", "language", "<default>"},
        // A value ending in "]" neither ends the section nor starts one.
        {"StringTable", "61364", "Default [English]"},
        {"StringTable", "61365", "After a value ending in a bracket"},
        {"StringTable", "Caption", "<default>"},
        {"StringTable", "Empty", ""},
        {"StringTable", "dup", "first"},
        {"StringTable", "not a key line", "<default>"},
        // The next header line ends the section; only the first header of a name counts.
        {"DialogAbout", "133", "In another section"},
        {"DialogAbout", "Caption", "About"},
        {"StringTable", "777", "<default>"},
        {"MenuMain", "X0", "File"},
        // The last line has no line break.
        {"MenuMain", "X1", "<default>"},
        {"Missing", "X0", "<default>"},
        {"", "X0", "<default>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file.Get(c.section, c.key), c.expected) << "[" << c.section << "] " << c.key;
}

TEST(LanguageTextTest, HeadersAreWholeCrLfLines)
{
    // A header counts only when its line is exactly "[S]": text or a space before it, or a space
    // after it, leaves the section unknown. An empty line inside the section does not end it.
    const struct {
        const char* text;
        const char* expected;  // of [S] "k"
    } cases[] = {
        {"[S]\r\nk=v\r\n", "v"},
        {"junk[S]\r\nk=v\r\n", "<default>"},
        {"x=1\r\n [S]\r\nk=v\r\n", "<default>"},
        {"[S] \r\nk=v\r\n", "<default>"},
        {"[S]\r\n\r\nk=v\r\n", "v"},
        // Lines break at CR LF only: a file with LF line ends has no key lines.
        {"[S]\nk=v\n", "<default>"},
        {"[S]\rk=v\r", "<default>"},
        // A bare CR ends a line's text, not the line.
        {"[S]\r\nk=v\rmore\r\nj=w\r\n", "v"},
        {"[S]\r\nk\r\n", "<default>"},
        {"", "<default>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Lookup(c.text).Get("S", "k"), c.expected) << c.text;
}

TEST(LanguageTextTest, TextEndsAtItsFirstNul)
{
    // The explicit 17 is needed because the literal holds a NUL at offset 10, where a plain
    // conversion would stop. It counts 10 bytes before that NUL, the NUL, 5 bytes of "b=2" with
    // its break, and the literal's own closing NUL.
    std::string text("[S]\r\na=1\r\n\0b=2\r\n", 17);
    CLanguageText index;
    index.Load(text.data(), text.size(), IsGbkLead);
    const char* p = nullptr;
    size_t n = 0;
    EXPECT_TRUE(index.Find("S", "a", &p, &n));
    EXPECT_FALSE(index.Find("S", "b", &p, &n));
}

TEST(LanguageTextTest, CutsLongValuesOnWholeCharacters)
{
    const std::string kGbk = "\xD6\xD0";  // one character
    // Characters have to be counted from the start of the value, because 0xD0, the second byte of
    // the pair, is also in the lead byte range. With nSize 4 there is room for 3 bytes: the first
    // pair fits, the third byte opens a pair that does not, and 2 bytes remain.
    const struct {
        std::string value;
        DWORD nSize;
        std::string expected;
    } cases[] = {
        {std::string(600, 'a'), 512, std::string(511, 'a')},
        {std::string(511, 'a'), 512, std::string(511, 'a')},
        // The 511th byte would be a lead byte: the whole character goes.
        {std::string(510, 'a') + kGbk, 512, std::string(510, 'a')},
        {std::string(509, 'a') + kGbk + "b", 512, std::string(509, 'a') + kGbk},
        // A trail byte that looks like a lead byte is no lead byte.
        {kGbk + kGbk, 4, kGbk},
        // A lead byte that lost its partner at the line's end is left out.
        {"ab\xD6", 512, "ab"},
        {"abc", 1, ""},
    };
    for (const auto& c : cases) {
        Lookup file("[S]\r\nk=" + c.value + "\r\n");
        EXPECT_EQ(file.Get("S", "k", c.nSize), c.expected) << c.value.size() << " bytes in " << c.nSize;
    }
    // Single-byte: the plain byte cut.
    Lookup file("[S]\r\nk=" + std::string(510, 'a') + kGbk + "\r\n", nullptr);
    // With no lead byte test each byte is a character, so 510 letters and the first half of the
    // pair fill the 511 bytes.
    EXPECT_EQ(file.Get("S", "k", 512, nullptr), std::string(510, 'a') + "\xD6");
}

TEST(LanguageTextTest, DefaultsAndBuffersAsTheProfileFunctions)
{
    Lookup file("[S]\r\nk=value\r\n");
    CLanguageText empty;
    char buffer[8] = "xxxxxxx";
    // The result is the length copied, without the NUL: 4 for "dflt".
    EXPECT_EQ(LookupLngValue(empty, "S", "k", "dflt", buffer, sizeof(buffer), IsGbkLead), 4u);
    EXPECT_STREQ(buffer, "dflt");
    // A null default counts as empty text, and the buffer still gets its terminator over the
    // earlier "dflt".
    EXPECT_EQ(LookupLngValue(empty, "S", "k", nullptr, buffer, sizeof(buffer), IsGbkLead), 0u);
    EXPECT_STREQ(buffer, "");
    // A size of 0 or a null buffer leaves no room even for the NUL, so the result is 0 although
    // the key exists.
    EXPECT_EQ(LookupLngValue(file.index, "S", "k", "", buffer, 0, IsGbkLead), 0u);
    EXPECT_EQ(LookupLngValue(file.index, "S", "k", "", nullptr, 8, IsGbkLead), 0u);
    // A null section or key falls back to the default, here one character long; it does not ask
    // for a list of names.
    EXPECT_EQ(LookupLngValue(file.index, nullptr, "k", "d", buffer, sizeof(buffer), IsGbkLead), 1u);
    EXPECT_EQ(LookupLngValue(file.index, "S", nullptr, "d", buffer, sizeof(buffer), IsGbkLead), 1u);
}

TEST(LanguageTextTest, EscapesGoByCharacters)
{
    // The flag selects the escapes: line breaks cover \n and \r, tab covers \t, and any other
    // backslash stays as it is. A doubled backslash is no escape either, so in \\n the first one
    // is kept and the second forms a line break with the n.
    const struct {
        const char* value;
        int nEscapes;
        LngLeadByteTest pfn;
        const char* expected;
    } cases[] = {
        {"One.\\nTwo.", LNG_ESCAPE_LINE_BREAKS, IsGbkLead, "One.\nTwo."},
        {"a\\r\\nb", LNG_ESCAPE_LINE_BREAKS, IsGbkLead, "a\r\nb"},
        {"a\\tb", LNG_ESCAPE_LINE_BREAKS, IsGbkLead, "a\\tb"},
        {"&Close\\tCtrl+W", LNG_ESCAPE_TAB, IsGbkLead, "&Close\tCtrl+W"},
        {"a\\nb", LNG_ESCAPE_TAB, IsGbkLead, "a\\nb"},
        {"\\\\n", LNG_ESCAPE_LINE_BREAKS, IsGbkLead, "\\\n"},
        {"end\\", LNG_ESCAPE_LINE_BREAKS, IsGbkLead, "end\\"},
        // 0x955C is one character: its '\' starts no escape.
        {"\x95\\n", LNG_ESCAPE_LINE_BREAKS, IsGbkLead, "\x95\\n"},
        {"\x95\\t", LNG_ESCAPE_TAB, IsGbkLead, "\x95\\t"},
        {"\x95\\\\n", LNG_ESCAPE_LINE_BREAKS, IsGbkLead, "\x95\\\n"},
        {"\x95\\n", LNG_ESCAPE_LINE_BREAKS, nullptr, "\x95\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(DecodeLngEscapes(c.value, c.nEscapes, c.pfn)), c.expected) << c.value;
}

TEST(LanguageTextTest, ComboValuesSplitAtEveryNewlineSequence)
{
    // A value is a combo list only if it begins with the two characters \n. That first one opens
    // the first item and each later one opens another, so \nA\n\nB\n gives A, an empty item, B and
    // a last empty item. The \r sequence is ordinary text here.
    const struct {
        const char* value;
        BOOL bCombo;
        std::vector<std::string> items;
    } cases[] = {
        {"\\nOne\\nTwo\\nThree", TRUE, {"One", "Two", "Three"}},
        {"\\n", TRUE, {""}},
        {"\\nA\\n\\nB\\n", TRUE, {"A", "", "B", ""}},
        {"\\nA\x95\\nB", TRUE, {"A\x95\\nB"}},
        {"\\nA\\rB", TRUE, {"A\\rB"}},
        {"One\\nTwo", FALSE, {}},
        {"\\", FALSE, {}},
        {"", FALSE, {}},
    };
    for (const auto& c : cases) {
        std::vector<CString> items;
        EXPECT_EQ(SplitLngComboItems(c.value, items, IsGbkLead), c.bCombo) << c.value;
        // Converts to std::string so that a mismatch compares by content and prints readably.
        std::vector<std::string> got(items.begin(), items.end());
        EXPECT_EQ(got, c.items) << c.value;
    }
}

LngMenuNode Command(UINT nID, const char* text)
{
    LngMenuNode node;
    node.nID = nID;
    node.strText = text;
    return node;
}

LngMenuNode Separator()
{
    LngMenuNode node;
    node.bSeparator = TRUE;
    return node;
}

LngMenuNode Popup(const char* text, std::vector<LngMenuNode> children)
{
    LngMenuNode node;
    node.bPopup = TRUE;
    node.strText = text;
    node.children = std::move(children);
    return node;
}

// Fills ids in step with the texts, so that position i in both belongs to the same entry.
std::vector<std::string> Texts(const std::vector<CommandComboEntry>& entries, std::vector<UINT>* ids = nullptr)
{
    std::vector<std::string> texts;
    for (const auto& e : entries) {
        texts.emplace_back(e.strText);
        if (ids)
            ids->push_back(e.nID);
    }
    return texts;
}

CString NameOf(UINT nID)
{
    // Sixteen bytes hold the "c", the ten digits of the largest 32-bit ID and the NUL. The array
    // is turned into a CString before it goes out of scope.
    char sz[16];
    std::snprintf(sz, sizeof(sz), "c%u", nID);
    return sz;
}

TEST(LanguageTextTest, CommandListJoinsSubMenuNamesAndStopsAtGeneratedLists)
{
    // A generated list ends the reading of its own popup only. ID 25088 hides "after the list",
    // yet "Stop" in the popup above it is still listed; 30208 likewise hides "never", and 24832
    // and 25599 leave "Groups" with nothing to list.
    LngMenuNode menu = Popup("", {
        Popup("&File", {
            Popup("&New\tCtrl+N", {Command(32772, "Blank")}),
            Separator(),
            Command(32776, "Close"),
        }),
        Popup("&View", {
            Popup("Undo Close", {Command(33138, "Set"), Command(25088, "page 1"), Command(33200, "after the list")}),
            Command(32778, "Stop"),
        }),
        Popup("", {Command(30208, "engine"), Command(1, "never")}),
        Popup("Groups", {Popup("Add", {Command(24832, "g"), Command(2, "x")}), Command(25599, "add here")}),
    });
    std::vector<UINT> ids;
    // The empty LngLookup means no language file, so levels take their menu text without access
    // key and accelerator. The last part comes from NameOf and not from the node, which is why
    // c32772 appears and "Blank" does not.
    auto texts = Texts(ListMenuCommands(menu, TRUE, "None", LngLookup(), NameOf, nullptr), &ids);
    EXPECT_EQ(texts, (std::vector<std::string>{"None", "File \\ New \\ c32772", "File \\ c32776",
                                                "View \\ Undo Close \\ c33138", "View \\ c32778"}));
    // The "None" entry has ID 0, which puts every command one place later than its position among
    // the commands.
    EXPECT_EQ(ids, (std::vector<UINT>{0, 32772, 32776, 33138, 32778}));

    // Not the main menu: no "None"; a command with no name and no levels is left out.
    LngMenuNode tab = Popup("", {Command(5, "x"), Command(32950, "Refresh")});
    auto names = [](UINT n) { return n == 5 ? CString() : NameOf(n); };
    EXPECT_EQ(Texts(ListMenuCommands(tab, FALSE, "None", LngLookup(), names, nullptr)),
              (std::vector<std::string>{"c32950"}));
}

TEST(LanguageTextTest, CommandListNamesLevelsFromTheLanguageFileAtAnyDepth)
{
    // Seven levels; the third sits behind a separator: X0, X0X0, X0X0X1, ...
    LngMenuNode deepest = Command(40000, "deep");
    // Builds the menu from the inside out: each round wraps what exists so far in one more popup,
    // so the round for level 1 comes last and gives the outermost.
    for (int level = 7; level >= 1; level--) {
        char sz[8];
        std::snprintf(sz, sizeof(sz), "L%d", level);
        std::vector<LngMenuNode> children;
        if (level == 2)
            children.push_back(Separator());
        // Must copy deepest before the next statement replaces it with the popup that contains it.
        children.push_back(deepest);
        deepest = Popup(sz, std::move(children));
    }
    LngMenuNode menu = Popup("", {deepest});
    // A key joins the position at every level, separators included, so the third level is X0X0X1
    // and the seventh has seven parts. The \t in "Drei\tF3" is decoded first and then cut off with
    // the accelerator, and "Sieben&" loses its "&".
    Lookup file("[MenuMain]\r\nX0=Eins\r\nX0X0X1=Drei\\tF3\r\nX0X0X1X0X0X0X0=Sieben&\r\n");
    LngLookup lookup = [&file](LPCTSTR s, LPCTSTR k, CString& v) {
        char buffer[512];
        const char* p;
        size_t n;
        // Returning false makes the level keep its menu text, as L2, L4, L5 and L6 do in the
        // expected line.
        if (!file.index.Find(s, k, &p, &n))
            return false;
        // Find gives a pointer and a length into the text, where a line break follows the value
        // and not a NUL, so the value is copied out before it becomes a string.
        CopyLngValue(p, n, buffer, sizeof(buffer), IsGbkLead);
        v = buffer;
        return true;
    };
    EXPECT_EQ(Texts(ListMenuCommands(menu, FALSE, "", lookup, NameOf, IsGbkLead)),
              (std::vector<std::string>{"Eins \\ L2 \\ Drei \\ L4 \\ L5 \\ L6 \\ Sieben \\ c40000"}));
}

TEST(LanguageTextTest, CommandNamesLoseAccessKeysAndAccelerators)
{
    EXPECT_EQ(std::string(CommandNameFromMenuText("&Close\tCtrl+W")), "Close");
    // Each "&" is dropped, doubled ones too, so the two spaces around them remain side by side.
    EXPECT_EQ(std::string(CommandNameFromMenuText("Save && Quit")), "Save  Quit");
    EXPECT_EQ(std::string(CommandNameFromMenuText("\tF1")), "");
}

} // namespace
