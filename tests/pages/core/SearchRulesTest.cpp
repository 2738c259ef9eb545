/*
 * Pins down the rules for a list of search engines kept in an ini file, and for the templates,
 * dialog checks, keyword history and button presses that go with it. The file tests work on real
 * files in a test folder and read back what was written, so reader and writer are held to the same
 * format. The remaining tests touch no files and mostly run tables of inputs against functions
 * that return a decision. Some of those functions also rewrite the strings passed to them, so the
 * order of calls matters there.
 */
#include "pages/core/SearchRules.h"

#include "app/core/UtilityTestFolder.h"
#include "base/IniProfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Turns the strings into std::string so that whole vectors can be compared in one EXPECT_EQ. The
// cast gives char text only where TCHAR is char, so this needs a non-Unicode build.
std::vector<std::string> Strings(const std::vector<CString>& v)
{
    std::vector<std::string> out;
    for (const CString& s : v)
        out.emplace_back((LPCTSTR)s);
    return out;
}

SearchEngineEntry E(const char* name, const char* url, int checked = 0, const char* icon = "")
{
    SearchEngineEntry e;
    e.strName = name;
    e.strUrl = url;
    e.bChecked = checked;
    e.strIcon = icon;
    return e;
}

class SearchEngineFileTest : public UtilityTestFolder {
protected:
    std::string File() const { return S("SearchEngine.ini"); }
};

TEST_F(SearchEngineFileTest, ReadingStopsAtTheFirstMissingNameAndCutsLongValues)
{
    std::string long2000(2000, 'u');
    Write("SearchEngine.ini", "[SearchEngine]\r\nN0=Alpha\r\nS0=http://a.example/?q=%s\r\nC0=1\r\nI0=.\\a.ico\r\n"
                              "N1=Beta\r\nS1=" + long2000 + "\r\n"
                              "N3=Lost\r\nS3=http://lost.example/%s\r\n");
    std::vector<SearchEngineEntry> engines = ReadSearchEngineFile(File().c_str());
    ASSERT_EQ(engines.size(), 2u) << "N2 is missing: N3 is never reached";
    EXPECT_STREQ(engines[0].strName, "Alpha");
    EXPECT_STREQ(engines[0].strUrl, "http://a.example/?q=%s");
    EXPECT_EQ(engines[0].bChecked, 1);
    EXPECT_STREQ(engines[0].strIcon, ".\\a.ico");
    EXPECT_EQ(engines[1].bChecked, 0) << "a missing C reads as unchecked";
    EXPECT_EQ(engines[1].strUrl.GetLength(), 1023);
    EXPECT_TRUE(engines[1].strIcon.IsEmpty());

    // The list class loads the same file and must stop at the same gap. Only Alpha has an icon,
    // hence two engines but one icon.
    CSearchEngineList list;
    list.LoadFile(File().c_str());
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.m_nIconCount, 1);
    EXPECT_TRUE(ReadSearchEngineFile(S("missing.ini").c_str()).empty());
}

TEST_F(SearchEngineFileTest, WritingReplacesTheSectionWithCheckAndIconOnlyWhenSet)
{
    // The old section has a C1 line while the new second entry is unchecked, so a leftover C1
    // would wrongly check it. The comment above and the section below belong to others and must
    // survive.
    Write("SearchEngine.ini", "; mine\r\n[SearchEngine]\r\nN0=Old\r\nS0=x\r\nN1=Older\r\nS1=y\r\nC1=1\r\n[Other]\r\nk=v\r\n");
    std::vector<SearchEngineEntry> engines = {E("Alpha", "http://a.example/%s", 1, "a.ico"), E("--", ""),
                                              E("Beta", "http://b.example/%u")};
    ASSERT_TRUE(WriteSearchEngineFile(File().c_str(), engines));
    EXPECT_EQ(Read("SearchEngine.ini"), "; mine\r\n[SearchEngine]\r\nN0=Alpha\r\nS0=http://a.example/%s\r\nC0=1\r\n"
                                        "I0=a.ico\r\nN1=--\r\nS1=\r\nN2=Beta\r\nS2=http://b.example/%u\r\n"
                                        "[Other]\r\nk=v\r\n");
    // The separator has an empty address but does not end the reading, because only a missing name
    // does.
    std::vector<SearchEngineEntry> back = ReadSearchEngineFile(File().c_str());
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].bChecked, 1);
    EXPECT_EQ(back[2].bChecked, 0);
    EXPECT_STREQ(back[1].strName, "--");
}

TEST_F(SearchEngineFileTest, ValuesThatWouldBreakTheFileAreKeptToTheirLine)
{
    // A line break would start a section of its own; a name that reads back
    // empty would end the reading before the engines after it.
    std::vector<SearchEngineEntry> engines = {E("A\r\n[Evil]", "http://a.example/%s\r\nN5=x"), E("\"\"", "http://q/%s"),
                                              E("C", "http://c.example/%s")};
    ASSERT_TRUE(WriteSearchEngineFile(File().c_str(), engines));
    std::vector<SearchEngineEntry> back = ReadSearchEngineFile(File().c_str());
    // The entry named by two quotes is left out and C moves up to its number. Had the number been
    // skipped instead, the reading would have stopped before C.
    ASSERT_EQ(back.size(), 2u);
    EXPECT_STREQ(back[0].strName, "A[Evil]");
    EXPECT_STREQ(back[0].strUrl, "http://a.example/%sN5=x");
    EXPECT_STREQ(back[1].strName, "C");
    char buf[16];
    EXPECT_EQ(IniGetPrivateProfileSection("Evil", buf, sizeof buf, File().c_str()), 0u);
}

TEST_F(SearchEngineFileTest, AFailedWriteReportsFailureAndLeavesTheOldFile)
{
    std::vector<SearchEngineEntry> engines = {E("A", "http://a.example/%s")};
    // A folder that already has the file's name makes the write fail, and it must still be there
    // afterwards.
    std::filesystem::create_directory(Sys("SearchEngine.ini"));
    EXPECT_FALSE(WriteSearchEngineFile(File().c_str(), engines));
    EXPECT_TRUE(IsFolder("SearchEngine.ini"));
    // Here the parent folder is missing; the writer must fail without creating it.
    EXPECT_FALSE(WriteSearchEngineFile(S("none\\SearchEngine.ini").c_str(), engines));
    EXPECT_FALSE(Exists("none"));
}

TEST(SearchTemplateTest, KeywordsFillTheirTemplates)
{
    // %s takes the keyword's native bytes and %u its UTF-8 bytes, and once a template holds %u its
    // %s stays as text. Bars split a template into several addresses, which are trimmed, and empty
    // pieces and the short "ab" are dropped. So "|||" gives no address, while an empty template
    // without a bar gives one empty address. A percent sign in the keyword becomes %25 and cannot
    // act as a placeholder.
    struct {
        const char* keyword;
        const char* tmpl;
        std::vector<std::string> urls;
    } const cases[] = {
        {"two words", "http://s.example/?q=%s", {"http://s.example/?q=two%20words"}},
        {"two words", "  http://s.example/?q=%s&again=%s  ", {"http://s.example/?q=two%20words&again=two%20words"}},
        // The native code page is Latin-1: e-acute is one byte there and two in UTF-8.
        {"caf\xE9", "http://s.example/?q=%s", {"http://s.example/?q=caf%E9"}},
        {"caf\xE9", "http://s.example/?q=%u", {"http://s.example/?q=caf%C3%A9"}},
        {"caf\xE9", "http://s.example/?q=%u&raw=%s", {"http://s.example/?q=caf%C3%A9&raw=%s"}},
        {"", "http://s.example/?q=%s", {"http://s.example/?q="}},
        {"a+b&c=%d/", "http://s.example/%s", {"http://s.example/a%2Bb%26c%3D%25d%2F"}},
        {"x", "http://s.example/", {"http://s.example/"}},
        {"caf\xE9", "http://one.example/?q=%s | ab | http://two.example/?q=%u||  http://three.example/%s ",
         {"http://one.example/?q=caf%E9", "http://two.example/?q=caf%C3%A9", "http://three.example/caf%E9"}},
        {"x", "|||", {}},
        {"x", "", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Strings(ExpandSearchTemplate(c.keyword, c.tmpl)), c.urls) << c.keyword << " in " << c.tmpl;
}

TEST(SearchDialogCheckTest, InsertAndUpdateRefuseWhatTheListCannotHold)
{
    const std::vector<CString> rows = {"Alpha", "--", "Beta"};
    using R = SearchEditResult;
    // Insert and update get the same input but differ on purpose. "Beta" is a duplicate for
    // insert, yet is fine for update because row 2 is itself. A one-character address makes insert
    // ask for a keyword, while update ignores it.
    struct {
        const char* name;
        const char* url;
        R insert;
        R update;  // of row 2 ("Beta")
        const char* nameAfter;
        const char* urlAfter;
    } const cases[] = {
        {"  Gamma ", "  http://g/%s ", R::Accept, R::Accept, "Gamma", "http://g/%s "},
        {"Gamma", "http://g/%u", R::Accept, R::Accept, "Gamma", "http://g/%u"},
        {"Gamma", "http://g/", R::NeedsKeyword, R::NeedsKeyword, "Gamma", "http://g/"},
        {"--", "", R::Accept, R::Ignore, "--", ""},
        {"--", "ab", R::Accept, R::Accept, "--", "ab"},
        {"Alpha", "http://a2/%s", R::NameExists, R::NameExists, "Alpha", "http://a2/%s"},
        {"Beta", "http://b2/%s", R::NameExists, R::Accept, "Beta", "http://b2/%s"},
        {"", "http://e/%s", R::Ignore, R::Ignore, "", "http://e/%s"},
        {"Gamma", "%s", R::Accept, R::Accept, "Gamma", "%s"},
        {"Gamma", "s", R::NeedsKeyword, R::Ignore, "Gamma", "s"},
    };
    for (const auto& c : cases) {
        CString name = c.name, url = c.url;
        EXPECT_EQ(CheckSearchInsert(name, url, rows), c.insert) << c.name << " / " << c.url;
        if (c.insert != R::NeedsKeyword) {
            EXPECT_STREQ(name, c.nameAfter) << c.name;
            EXPECT_STREQ(url, c.urlAfter) << c.url;
        }
        // Insert may have rewritten both strings, so update must start again from the raw input.
        name = c.name;
        url = c.url;
        EXPECT_EQ(CheckSearchUpdate(name, url, rows, 2), c.update) << c.name << " / " << c.url;
    }
    CString name = "Gamma", url = "http://g/%s";
    EXPECT_EQ(CheckSearchUpdate(name, url, rows, -1), R::Ignore) << "no row selected";
    name = "--";
    url = "http://g/%s";
    EXPECT_EQ(CheckSearchInsert(name, url, {"--"}), R::Accept) << "separators may share their name";
}

TEST(SearchKeywordHistoryTest, NewKeywordsOnlyAndTwentySavedWithoutLineBreaks)
{
    // Duplicates are found case-sensitively: "third" is new although "Third" is listed.
    CStringList list;
    list.AddTail("second");
    list.AddTail("Third");
    struct {
        const char* keyword;
        bool notSave;
        bool add;
    } const cases[] = {
        {"new", false, true}, {"second", false, false}, {"third", false, true},
        {"", false, false},   {"new", true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShouldAddSearchKeyword(list, c.keyword, c.notSave), c.add) << c.keyword << c.notSave;

    // Of 25 keywords the first 20 from the head are kept, kw0 to kw19, so the tail is what gets
    // lost.
    CStringList many;
    for (int i = 0; i < 25; i++) {
        CString s;
        s.Format("kw%d", i);
        many.AddTail(s);
    }
    std::vector<CString> saved = SearchKeywordsToSave(many);
    ASSERT_EQ(saved.size(), 20u);
    EXPECT_STREQ(saved.front(), "kw0");
    EXPECT_STREQ(saved.back(), "kw19");

    // Line breaks are removed rather than replaced by a blank, and a keyword made of nothing else
    // disappears.
    CStringList odd;
    odd.AddTail("two\r\nlines");
    odd.AddTail("\r\n");
    odd.AddTail("cr\ronly");
    odd.AddTail("last");
    EXPECT_EQ(Strings(SearchKeywordsToSave(odd)), (std::vector<std::string>{"twolines", "cronly", "last"}));
}

TEST(SearchButtonTest, ModeThenKeysDecideWhatThePressDoes)
{
    using A = SearchButtonAction;
    // Keys count in mode 0: none searches, either one finds, both highlight. Mode 1 searches even
    // with both held, and an unknown mode such as 3 or -1 does nothing, whatever the keys.
    struct {
        int mode;
        bool ctrl, shift;
        A action;
    } const cases[] = {
        {0, false, false, A::SearchChecked}, {0, true, false, A::Find},       {0, false, true, A::Find},
        {0, true, true, A::Highlight},       {1, true, true, A::SearchChecked}, {2, false, false, A::Find},
        {4, false, false, A::Highlight},     {3, false, false, A::None},      {-1, true, false, A::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecideSearchButton(c.mode, c.ctrl, c.shift), c.action) << c.mode << c.ctrl << c.shift;
}

TEST(SearchButtonTest, EngineCommandsNameTheirEngineAndKeysTurnClicksIntoChecks)
{
    // The ids tested are the ends of two adjoining blocks of 512: 30208 + 511 is 30719, and 30720
    // already starts the text menu's block at engine 0. An id outside them, such as 0, gives
    // engine -1.
    struct {
        UINT id;
        int engine;
        bool text;
    } const ids[] = {
        {0, -1, false},     {30208, 0, false},  {30208 + 511, 511, false},
        {30720, 0, true},   {31231, 511, true},
    };
    for (const auto& c : ids) {
        SearchEngineCommand cmd = DecodeSearchEngineCommand(c.id);
        EXPECT_EQ(cmd.engine, c.engine) << c.id;
        EXPECT_EQ(cmd.fromTextMenu, c.text) << c.id;
    }
    // The first flag wins over the second: with both set the click still toggles the check.
    EXPECT_EQ(DecideEngineClick(false, false), EngineClickAction::Search);
    EXPECT_EQ(DecideEngineClick(true, false), EngineClickAction::ToggleCheck);
    EXPECT_EQ(DecideEngineClick(true, true), EngineClickAction::ToggleCheck);
    EXPECT_EQ(DecideEngineClick(false, true), EngineClickAction::OnlyThis);
}

} // namespace
