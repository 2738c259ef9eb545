/*
 * Checks what a drop on the address bar or the search bar does. The first tests read raw blocks of
 * dropped data, a text or a file group descriptor, and must not go past the given size. The others
 * fill a BarDropFacts with the data, the keys and the button under the pointer, and compare the
 * decision that DecideBarDrop returns. No window or real drag is needed, as all of the input is in
 * that struct.
 */
#include "chrome/core/BarDrop.h"

#include "support/CStringText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// An ANSI file group descriptor block: the count, then one descriptor per
// name (332 bytes each, the name 72 bytes in).
std::vector<char> Descriptor(unsigned count, const std::vector<std::string>& names)
{
    // Without names there is still room for one zeroed descriptor. The zero fill also ends each
    // name, since the copy below leaves out the NUL; so a name may have at most 259 characters, as
    // the field from 72 to 332 holds 260.
    std::vector<char> block(4 + 332 * (names.empty() ? 1 : names.size()), 0);
    // The count is written as given and may differ from the number of names, which lets a case
    // claim 0 files while a name is there.
    std::memcpy(block.data(), &count, 4);
    for (size_t i = 0; i < names.size(); i++)
        std::memcpy(block.data() + 4 + 332 * i + 72, names[i].c_str(), names[i].size());
    return block;
}

TEST(DropData, TextStopsAtItsNulOrAtTheEndOfItsBlock)
{
    // The size covers all 8 bytes, with "def" and the closing NUL, so only the inner NUL can end
    // the text at "abc".
    const char withNul[] = "abc\0def";
    EXPECT_EQ(Text(TextFromDropBlock(withNul, sizeof(withNul))), "abc");
    // An array without a closing NUL: here the size alone may stop the reading.
    const char noNul[] = {'x', 'y', 'z'};
    EXPECT_EQ(Text(TextFromDropBlock(noNul, sizeof(noNul))), "xyz");
    EXPECT_EQ(Text(TextFromDropBlock(noNul, 0)), "");
    EXPECT_EQ(Text(TextFromDropBlock(nullptr, 10)), "");
}

// The extension .url goes in any case of its letters, while others such as .txt stay. Only the
// first descriptor counts, and a count of 0 gives no title even if a name follows.
TEST(DropData, DescriptorGivesTheFirstNameWithoutItsShortcutExtension)
{
    struct {
        unsigned count;
        std::vector<std::string> names;
        const char* title;
    } const cases[] = {
        {1, {"Example News.url"}, "Example News"},
        {1, {"Example News.URL"}, "Example News"},
        {2, {"first.Url", "second.url"}, "first"},
        {1, {"notes.txt"}, "notes.txt"},
        {1, {"abc"}, "abc"},
        {1, {".url"}, ""},
        {0, {"ghost.url"}, ""},
        {1, {""}, ""},
    };
    for (const auto& c : cases) {
        std::vector<char> block = Descriptor(c.count, c.names);
        // The first name labels a failure, so each row needs at least one name, if only an empty
        // one.
        EXPECT_EQ(Text(TitleFromFileGroupDescriptor(block.data(), block.size())), c.title) << c.names[0];
    }
}

TEST(DropData, ADescriptorCutShortIsReadOnlyAsFarAsItGoes)
{
    // 259 characters are the longest name that still leaves room for the NUL in its field.
    std::vector<char> block = Descriptor(1, {std::string(259, 'n')});
    EXPECT_EQ(TitleFromFileGroupDescriptor(block.data(), block.size()).GetLength(), 259);
    // The name runs to the end of a shortened block, with no NUL in it.
    EXPECT_EQ(Text(TitleFromFileGroupDescriptor(block.data(), 4 + 72 + 5)), "nnnnn");
    // 76 bytes end just where the name would begin, so the title is empty; with five bytes more,
    // five letters are read.
    EXPECT_EQ(Text(TitleFromFileGroupDescriptor(block.data(), 4 + 72)), "");
    // Three bytes don't even hold the count.
    EXPECT_EQ(Text(TitleFromFileGroupDescriptor(block.data(), 3)), "");
}

// One drop and its expected result. The rows give only flags for text and file; the loop fills in
// the fixed strings "drop" and "C:\f.html", so the expected text shows which of them was used.
struct DropCase {
    const char* name;
    DropBar bar;
    bool hasText;
    bool link;
    const char* title;
    bool hasFile;
    bool ctrl, shift;
    // The index of the button under the pointer, with -1 for none.
    int button;
    // How many engines have their own button on the search bar. They start at button 3 and push
    // the buttons after them along.
    int n;
    BarDropAction action;
    const char* text;
    int mode;
    unsigned command;
};

// The keys come before the button: over an engine's button, Shift still only sets the text and
// Ctrl still searches. Without keys the button decides, and a place with no meaning of its own,
// such as the separator or the combo, gives a plain search with mode 1.
TEST(BarDrop, TheBarTheDataTheKeysAndTheButtonDecide)
{
    const BarDropAction Refuse = BarDropAction::Refuse, Open = BarDropAction::OpenPage,
                        SetText = BarDropAction::SetSearchText, Search = BarDropAction::Search,
                        Engine = BarDropAction::EngineCommand;
    const DropBar A = DropBar::Address, S = DropBar::Search;
    const DropCase cases[] = {
        // name                    bar text link title   file   ctrl   shift  btn n  action  text          mode cmd
        {"address, plain",          A, true, false, "",    false, false, false, -1, 0, Open,    "drop",       0, 0},
        {"address, file only",      A, false, false, "",   true,  false, false, -1, 0, Open,    "C:\\f.html", 0, 0},
        {"address, nothing",        A, false, false, "",   false, false, false, -1, 0, Refuse,  "",           0, 0},
        {"address, shift",          A, true, false, "",    false, false, true,  -1, 0, SetText, "drop",       0, 0},
        {"address, ctrl",           A, true, false, "",    false, true,  false, -1, 0, Search,  "drop",       1, 61212},
        {"address, ctrl+shift",     A, true, false, "",    false, true,  true,  -1, 0, Search,  "drop",       4, 61212},
        {"address, link title",     A, true, true,  "Fav", false, false, false, -1, 0, Open,    "drop",       0, 0},
        {"search, link title",      S, true, true,  "Fav", false, false, false, -1, 0, Search,  "Fav",        1, 61212},
        {"search, copy keeps text", S, true, false, "Fav", false, false, false, -1, 0, Search,  "drop",       1, 61212},
        {"search, no title",        S, true, true,  "",    false, false, false, -1, 0, Search,  "drop",       1, 61212},
        {"search, shift",           S, true, false, "",    false, false, true,  3,  2, SetText, "drop",       0, 0},
        {"search, ctrl",            S, true, false, "",    false, true,  false, 3,  2, Search,  "drop",       2, 61212},
        {"search, ctrl+shift",      S, true, false, "",    false, true,  true,  3,  2, Search,  "drop",       4, 61212},
        {"search, nothing",         S, false, false, "",   false, false, false, 1,  2, Refuse,  "",           0, 0},
        // n = 2: engines at 3 and 4 (the 2nd and 5th engines of the list), then 5 separator, 6, 7.
        {"n2, first engine",        S, true, false, "",    false, false, false, 3,  2, Engine,  "drop",       0, 0x7600 + 1},
        {"n2, second engine",       S, true, false, "",    false, false, false, 4,  2, Engine,  "drop",       0, 0x7600 + 4},
        {"n2, highlight",           S, true, false, "",    false, false, false, 6,  2, Search,  "drop",       4, 61212},
        {"n2, find",                S, true, false, "",    false, false, false, 7,  2, Search,  "drop",       2, 61212},
        {"n2, search button",       S, true, false, "",    false, false, false, 1,  2, Search,  "drop",       1, 61212},
        {"n2, separator",           S, true, false, "",    false, false, false, 5,  2, Search,  "drop",       1, 61212},
        {"n2, combo",               S, true, false, "",    false, false, false, 0,  2, Search,  "drop",       1, 61212},
        // n = 0: Highlight is button 3 and Find in Page button 4.
        {"n0, highlight",           S, true, false, "",    false, false, false, 3,  0, Search,  "drop",       4, 61212},
        {"n0, find",                S, true, false, "",    false, false, false, 4,  0, Search,  "drop",       2, 61212},
        {"n0, outside",             S, true, false, "",    false, false, false, -1, 0, Search,  "drop",       1, 61212},
    };
    for (const DropCase& c : cases) {
        BarDropFacts f;
        f.bar = c.bar;
        f.hasText = c.hasText;
        f.text = c.hasText ? "drop" : "";
        // The title replaces the text only on the search bar, only for a link drop and only if it
        // is not empty. The address bar opens the dropped text even when a title is there.
        f.linkEffect = c.link;
        f.descriptorTitle = c.title;
        f.hasFile = c.hasFile;
        f.file = c.hasFile ? "C:\\f.html" : "";
        f.ctrl = c.ctrl;
        f.shift = c.shift;
        f.button = c.button;
        f.iconEngines = c.n;
        // Maps the k-th engine button to its place in the whole list. Button 4 is k = 1, which
        // gives engine 4 and the command 0x7600 + 4; the first, button 3, gives engine 1.
        f.findIconEngine = [](int k) { return k == 0 ? 1 : k == 1 ? 4 : -1; };
        BarDropDecision d = DecideBarDrop(f);
        EXPECT_EQ(d.action, c.action) << c.name;
        // A refused drop has no text, mode or command worth comparing.
        if (d.action == BarDropAction::Refuse)
            continue;
        EXPECT_EQ(Text(d.text), c.text) << c.name;
        // The mode matters only to a search, so the 0 in the other rows is not checked.
        if (c.action == Search) {
            EXPECT_EQ(d.searchMode, c.mode) << c.name;
        }
        EXPECT_EQ(d.command, c.command) << c.name;
    }
}

// The schemes are refused in any mix of upper and lower case, but an alias must match exactly:
// "news" is replaced and "News" opens as it stands.
TEST(BarDrop, TheAddressBarRefusesScriptAndMailInAnyCaseAndReplacesAliases)
{
    CMapStringToString aliases;
    aliases.SetAt("news", "http://news.example.org/");
    struct {
        const char* text;
        bool useAlias;
        BarDropAction action;
        const char* opened;
    } const cases[] = {
        {"javascript:alert(1)", true, BarDropAction::Refuse, ""},
        {"JavaScript:alert(1)", true, BarDropAction::Refuse, ""},
        {"VBScript:x", true, BarDropAction::Refuse, ""},
        {"MAILTO:me@example.com", true, BarDropAction::Refuse, ""},
        {"news", true, BarDropAction::OpenPage, "http://news.example.org/"},
        {"news", false, BarDropAction::OpenPage, "news"},
        {"News", true, BarDropAction::OpenPage, "News"},
    };
    for (const auto& c : cases) {
        BarDropFacts f;
        f.bar = DropBar::Address;
        f.hasText = true;
        f.text = c.text;
        f.useAlias = c.useAlias;
        // Only a pointer is passed, so the map is made outside the loop and outlives each
        // decision. With useAlias false it is there but must not be used.
        f.aliases = &aliases;
        BarDropDecision d = DecideBarDrop(f);
        EXPECT_EQ(d.action, c.action) << c.text;
        if (d.action == BarDropAction::OpenPage) {
            EXPECT_EQ(Text(d.text), c.opened) << c.text;
        }
    }
}

} // namespace
