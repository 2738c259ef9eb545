/*
 * Checks how a function key is turned into actions, and how key bindings and address aliases are
 * kept in an ini file. The run tests hand RunQuickKey a bindings array, settings and a recording
 * sink, then compare the sink's calls, joined into one string, with the expected text. The binding
 * tests work on strings alone: appending, classifying and splitting at '|'. The file tests share a
 * fixture that gives a test its own temporary ini file; they write raw bytes or save through the
 * functions under test, then look at the loaded values or at the bytes left on disk.
 */
#include "pages/core/QuickKeyRules.h"

#include "base/IniProfile.h"
#include "res/resource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string S(const CString& s)
{
    return std::string((LPCTSTR)s);
}

// Every call as one line: "open <url>", "navigate <url>", "send <id>",
// "post <id>", "find back|forward", "focus address|search", "sequence <n>".
class CRecordingSink : public IQuickKeySink {
public:
    bool bActivePage = true;
    // OpenPage reports 0 as "at end" and other values as "by sequence". The start value is not 0,
    // so a run that sets 0 and does not put the old value back shows up in the check.
    int nSequence = 2;
    std::vector<std::string> calls;

    bool HasActivePage() override { return bActivePage; }
    void NavigateActivePage(const CString& strUrl) override { calls.push_back("navigate " + S(strUrl)); }
    // The place of a new tab, as the frame would choose it at that moment.
    void OpenPage(const CString& strUrl) override
    {
        calls.push_back("open " + S(strUrl) + (nSequence == 0 ? " at end" : " by sequence"));
    }
    int GetNewSequence() override { return nSequence; }
    void SetNewSequence(int n) override { nSequence = n; }
    void SendCommand(unsigned nID) override { calls.push_back("send " + std::to_string(nID)); }
    void PostCommand(unsigned nID) override { calls.push_back("post " + std::to_string(nID)); }
    void FindInPage(bool bPrevious) override { calls.push_back(bPrevious ? "find back" : "find forward"); }
    void FocusAddressBox() override { calls.push_back("focus address"); }
    void FocusSearchBox() override { calls.push_back("focus search"); }
};

// Puts "; " between calls and nothing before the first. No calls give an empty string, which is
// what the rows that expect no action compare with.
std::string Joined(const std::vector<std::string>& calls)
{
    std::string all;
    for (const std::string& c : calls)
        all += (all.empty() ? "" : "; ") + c;
    return all;
}

// Binary mode keeps "\r\n" as it is on disk, since the tests search for whole lines with their
// endings. A file that cannot be opened gives an empty string, not an error.
std::string ReadFile(const std::filesystem::path& path)
{
    std::stringstream ss;
    std::ifstream in(path, std::ios::binary);
    ss << in.rdbuf();
    return ss.str();
}

// The path is built from the test's own name, so tests of different names do not touch each
// other's file. The file does not exist until the test writes or saves it.
class QuickKeyFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = std::filesystem::temp_directory_path() / ("kv-quickkeys-" + std::string(
            ::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".ini");
        std::filesystem::remove(path);
    }
    void TearDown() override
    {
        IniFlush(nullptr);
        // The path may be a folder by now, because the failed-save check puts one there.
        std::filesystem::remove_all(path);
    }
    void Write(const std::string& bytes)
    {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the next call. Opening it also truncates, so a second Write replaces the first.
        std::ofstream(path, std::ios::binary) << bytes;
        // The engine reads the file again, however close in time the rewrite was.
        IniWritePrivateProfileString(nullptr, nullptr, nullptr, File());
    }
    // The map starts with an entry that no test file contains. It must be gone after the load,
    // even when the section is empty, so each comparison also proves that LoadAliasSection clears
    // the map first.
    std::map<std::string, std::string> Aliases()
    {
        CMapStringToString map;
        map.SetAt("stale", "http://stale/");
        LoadAliasSection(File(), map);
        std::map<std::string, std::string> out;
        CString alias, url;
        // GetNextAssoc moves pos on and makes it null after the last pair; an empty map starts
        // with null.
        for (POSITION pos = map.GetStartPosition(); pos;) {
            map.GetNextAssoc(pos, alias, url);
            out[S(alias)] = S(url);
        }
        return out;
    }
    CString File() const { return CString(path.string().c_str()); }

    std::filesystem::path path;
};

} // namespace

TEST(QuickKeyRunTest, BindingsAndBuiltInActionsByTheSettingsAndThePage)
{
    const std::string F4 = std::to_string(ID_FILE_CLOSE_WINDOW);
    const std::string drop = std::to_string(ID_ADDRESS_DROPDOWN);
    // key is the number on the keycap. With useSC set and a binding present, the binding decides
    // even if it ends in no action: F10 with a bare "javascript:" does not fall back to the search
    // box. Otherwise the built-in action runs, and useIeKey changes F4 from closing the page to
    // opening the address list.
    struct {
        const char* name;
        int key;  // 2 to 12
        const char* binding;
        bool useSC, useIeKey, activePage;
        std::string expected;
    } const cases[] = {
        {"one address", 2, "http://a/", true, false, true, "open http://a/ by sequence"},
        {"one address without a page", 3, "a.example", true, false, false, "open a.example by sequence"},
        {"several at the end, trimmed, empties skipped, sequence back", 5, " http://a/ | |http://b/ |", true, false, true,
         "open http://a/ at end; open http://b/ at end"},
        {"script runs in the page", 6, "javascript:alert(1)", true, false, true, "navigate javascript:alert(1)"},
        {"script in any case", 7, "JavaScript:x()|y", true, false, true, "navigate JavaScript:x()|y"},
        {"vbscript", 8, "VBScript:MsgBox 1", true, false, true, "navigate VBScript:MsgBox 1"},
        {"script without a page does nothing", 9, "javascript:x()", true, false, false, ""},
        {"the bare scheme does nothing", 10, "javascript:", true, false, true, ""},
        {"the bare scheme in capitals does nothing", 11, "JAVASCRIPT:", true, false, true, ""},
        {"quick keys off: the built-in action", 2, "http://a/", false, false, true,
         "send " + std::to_string(ID_VIEW_GO_PREVIOUS_WINDOW)},
        {"no binding: the built-in action", 3, "", true, false, true, "send " + std::to_string(ID_VIEW_GO_NEXT_WINDOW)},
        {"F4 closes the page", 4, "", true, false, true, "post " + F4},
        {"F4 with the browser's keys opens the list", 4, "", false, true, true, "send " + drop},
        {"F5 refreshes", 5, "", false, false, true, "send " + std::to_string(ID_VIEW_REFRESH)},
        {"F6 finds backwards", 6, "", false, false, true, "find back"},
        {"F7 finds forwards", 7, "", false, false, true, "find forward"},
        {"F6 without a page", 6, "", false, false, false, ""},
        {"F7 without a page", 7, "", false, false, false, ""},
        {"F8 the address box", 8, "", false, false, false, "focus address"},
        {"F9 the address list", 9, "", false, true, true, "send " + drop},
        {"F10 the search box", 10, "", false, false, true, "focus search"},
        {"F11 full screen", 11, "", false, false, true, "send " + std::to_string(ID_VIEW_FULL_SCREEN)},
        {"F12 auto hide", 12, "http://a/", false, false, true, "send " + std::to_string(ID_VIEW_AUTO_HIDE)},
        {"F12 bound", 12, "http://a/", true, false, true, "open http://a/ by sequence"},
    };
    for (const auto& c : cases) {
        // A fresh array for each row leaves the other keys unbound. The settings only point to it,
        // so it must outlive the call.
        CString bindings[QUICK_KEY_SLOTS];
        bindings[c.key - 2] = c.binding;
        QuickKeySettings settings;
        settings.bUseSC = c.useSC;
        settings.bUseIeKey = c.useIeKey;
        settings.pBindings = bindings;
        CRecordingSink sink;
        sink.bActivePage = c.activePage;
        RunQuickKey(c.key - 2, settings, sink);
        EXPECT_EQ(Joined(sink.calls), c.expected) << c.name;
        EXPECT_EQ(sink.nSequence, 2) << c.name << ": the user's choice of where new tabs go stays";
    }
}

// Index 1 is F3: it has no binding, so its built-in action runs although F2 is bound. Index 11
// lies inside the array but past F12, and does nothing even with an address in its slot. Index -1
// has to be refused before the array is read.
TEST(QuickKeyRunTest, OnlyTheKeysOwnBindingCountsAndIndexesOutsideTheKeysDoNothing)
{
    CString bindings[QUICK_KEY_SLOTS];
    bindings[0] = "http://f2/";
    bindings[11] = "http://unused-slot/";
    QuickKeySettings settings;
    settings.bUseSC = true;
    settings.pBindings = bindings;
    CRecordingSink sink;
    RunQuickKey(1, settings, sink);
    RunQuickKey(11, settings, sink);
    RunQuickKey(-1, settings, sink);
    EXPECT_EQ(Joined(sink.calls), "send " + std::to_string(ID_VIEW_GO_NEXT_WINDOW));
}

TEST(QuickKeyBindingTest, AppendJoinsWholePiecesOnce)
{
    struct {
        const char* binding;
        const char* text;
        const char* expected;
    } const cases[] = {
        {"", "http://a/", "http://a/"},
        {"   ", "http://a/", "http://a/"},
        {"http://a/", "http://b/", "http://a/ | http://b/"},
        {"http://a/ | http://b/", "http://a/", "http://a/ | http://b/"},
        {"http://a/ | http://b/", " http://b/ ", "http://a/ | http://b/"},
        // Part of a piece is no copy of it.
        {"www.a.com/x", "a.com", "www.a.com/x | a.com"},
        {"http://a/x|http://b/", "http://a/", "http://a/x|http://b/ | http://a/"},
        {"http://A/", "http://a/", "http://A/ | http://a/"},
        // An empty edit adds nothing, not even a separator.
        {"http://a/", "", "http://a/"},
        {"http://a/", "  ", "http://a/"},
        {"", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(AppendToQuickBinding(c.binding, c.text)), c.expected) << "'" << c.binding << "' + '" << c.text << "'";

    // Twice the same address leaves one copy.
    CString once = AppendToQuickBinding("http://a/", "http://b/");
    EXPECT_EQ(S(AppendToQuickBinding(once, "http://b/")), S(once));
}

TEST(QuickKeyBindingTest, KindsAndPieces)
{
    // A script scheme counts only at the start of the binding. A bare "javascript:" is Nothing,
    // while a bare "vbscript:" is still Script. A lone "|" is Addresses although splitting it
    // leaves no piece, so that kind does not promise an address.
    struct {
        const char* binding;
        QuickBindingKind kind;
    } const cases[] = {
        {"", QuickBindingKind::None},
        {"javascript:", QuickBindingKind::Nothing},
        {"Javascript:", QuickBindingKind::Nothing},
        {"javascript:void(0)", QuickBindingKind::Script},
        {"vbscript:", QuickBindingKind::Script},
        {"http://a/?q=javascript:x", QuickBindingKind::Address},
        {"http://a/|http://b/", QuickBindingKind::Addresses},
        {"|", QuickBindingKind::Addresses},
    };
    for (const auto& c : cases)
        EXPECT_EQ((int)ClassifyQuickBinding(c.binding), (int)c.kind) << c.binding;

    // Four separators make five parts; the two empty ones are dropped, and the tab before c is
    // trimmed like a blank. The size is asserted because the lines below index the result.
    std::vector<CString> pieces = SplitQuickBinding("  a | b||\tc  |");
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(S(pieces[0]), "a");
    EXPECT_EQ(S(pieces[1]), "b");
    EXPECT_EQ(S(pieces[2]), "c");
    EXPECT_TRUE(SplitQuickBinding(" | ").empty());
    EXPECT_EQ(S(QuickKeyName(0)), "F2");
    EXPECT_EQ(S(QuickKeyName(10)), "F12");
}

TEST_F(QuickKeyFileTest, BindingsRoundTripInTheirSectionWholeAndOthersStay)
{
    std::string big(65536, 'x');
    // UseIeKey shares the section with the F keys, so a save that replaced the whole section would
    // lose it.
    Write("[Settings]\r\nUseSC=1\r\n[Shortcuts]\r\nUseIeKey=1\r\nF3=http://old/\r\nF12=http://" + big + "\r\n");
    CString bindings[QUICK_KEY_SLOTS];
    LoadQuickKeyBindings(File(), bindings);
    EXPECT_EQ(S(bindings[0]), "");
    EXPECT_EQ(S(bindings[1]), "http://old/");
    EXPECT_EQ(bindings[10].GetLength(), 7 + 65536) << "a long binding is read whole";

    bindings[1] = "http://a/ | http://b/";
    bindings[4] = "javascript:alert(1)";
    ASSERT_TRUE(SaveQuickKeyBindings(File(), bindings));
    CString again[QUICK_KEY_SLOTS];
    LoadQuickKeyBindings(File(), again);
    for (int i = 0; i < QUICK_KEY_COUNT; i++)
        EXPECT_EQ(S(again[i]), S(bindings[i])) << S(QuickKeyName(i));
    std::string text = ReadFile(path);
    EXPECT_NE(text.find("UseIeKey=1\r\n"), std::string::npos);
    EXPECT_NE(text.find("[Settings]\r\nUseSC=1\r\n"), std::string::npos);

    // A folder where the file should be: the save says it did not write.
    IniFlush(nullptr);
    // The file has to go first, since a folder cannot be created over it.
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    EXPECT_FALSE(SaveQuickKeyBindings(File(), bindings));
}

// Five aliases fill indexes 0 to 4. Saving three writes 0 to 2 and an empty pair at 3, and leaves
// A4 in place. A load stops at the empty pair; without it, the old pairs at 3 and 4 would come
// back as live aliases.
TEST_F(QuickKeyFileTest, FiveAliasesThenThreeLeaveTheOldFifthBehindTheEnd)
{
    CMapStringToString map;
    for (const char* a : {"a", "b", "c", "d", "e"})
        map.SetAt(a, CString("http://") + a + "/");
    ASSERT_TRUE(SaveAliasSection(File(), map));
    EXPECT_EQ(Aliases().size(), 5u);

    map.RemoveAll();
    for (const char* a : {"x", "y", "z"})
        map.SetAt(a, CString("http://") + a + "/");
    ASSERT_TRUE(SaveAliasSection(File(), map));
    std::string text = ReadFile(path);
    size_t end = text.find("A3=\r\nU3=\r\n");
    size_t old = text.find("A4=");
    ASSERT_NE(end, std::string::npos) << text;
    ASSERT_NE(old, std::string::npos) << "the section is not erased first:\n" << text;
    EXPECT_GT(old, end);
    // The map promises no order, so the test does not fix which alias gets which index.
    std::map<std::string, std::string> expected = {{"x", "http://x/"}, {"y", "http://y/"}, {"z", "http://z/"}};
    EXPECT_EQ(Aliases(), expected);
}

TEST_F(QuickKeyFileTest, ReadingStopsAtTheFirstGapOrEmptyHalfAndTrimsAliases)
{
    // Pairs are read from index 0 upwards. With nothing at index 2, A3 is not reached; with U1
    // missing, the complete pair at 2 is lost too. Quotes keep the blanks through the ini reader,
    // so the trimming seen here is the loader's own. "k" and "k " become one alias, and the later
    // address replaces the earlier.
    struct {
        const char* name;
        std::string section;
        std::map<std::string, std::string> expected;
    } const cases[] = {
        {"a gap at index 2", "A0=a\r\nU0=http://a/\r\nA1=b\r\nU1=http://b/\r\nA3=d\r\nU3=http://d/\r\n",
         {{"a", "http://a/"}, {"b", "http://b/"}}},
        {"an alias without address", "A0=a\r\nU0=http://a/\r\nA1=b\r\nA2=c\r\nU2=http://c/\r\n", {{"a", "http://a/"}}},
        {"blanks around aliases", "A0=\"  kv  \"\r\nU0=http://kv/\r\nA1=\"   \"\r\nU1=http://blank/\r\n",
         {{"kv", "http://kv/"}}},
        {"a later pair of the same alias wins", "A0=k\r\nU0=http://1/\r\nA1=k \r\nU1=http://2/\r\n", {{"k", "http://2/"}}},
        {"no section", "", {}},
    };
    for (const auto& c : cases) {
        Write("[Alias]\r\n" + c.section);
        EXPECT_EQ(Aliases(), c.expected) << c.name;
    }
}

TEST_F(QuickKeyFileTest, LongAliasValuesComeBackWholeAndAreWrittenWhole)
{
    std::string url = "http://long.example/" + std::string(65536, 'u');
    std::string alias(65536, 'k');
    Write("[Alias]\r\nA0=" + alias + "\r\nU0=" + url + "\r\nA1=s\r\nU1=http://s/\r\n");
    std::map<std::string, std::string> read = Aliases();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[alias], url);

    CMapStringToString map;
    LoadAliasSection(File(), map);
    ASSERT_TRUE(SaveAliasSection(File(), map));
    // The save may number the pairs differently, so the loaded maps are compared, not the bytes.
    EXPECT_EQ(Aliases(), read) << "a save after a load loses nothing";
}
