/*
 * Checks the list of a page's links: storing the entries, the text shown for them, filtering,
 * ticking, copying and the decision whether a link may be opened. Apart from the first test, each
 * calls a free function with plain values, so no window or page is needed. The tables hold the
 * edge cases, such as no selection, no rows or an empty filter.
 */
#include "pages/core/LinkList.h"

#include "support/CStringText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LinkList, KeepsEntriesInOrderAndEmptiesOnRemoveAll)
{
    CLinkList list;
    list.Add("one", "http://a.example/1");
    list.Add("two", "http://a.example/2");
    ASSERT_EQ(list.GetSize(), 2);
    EXPECT_EQ(Text(list.GetAt(0)->m_strName), "one");
    EXPECT_EQ(Text(list.GetAt(1)->m_strUrl), "http://a.example/2");
    list.RemoveAll();
    EXPECT_EQ(list.GetSize(), 0);
    // Filled again after emptying, and many entries: the sanitizers see any leak.
    for (int i = 0; i < 10000; i++)
        list.Add("x", "y");
    EXPECT_EQ(list.GetSize(), 10000);
}

// Trimming comes before escaping, so breaks at the ends vanish while those inside become visible
// as letters. Backslashes already in the text are not doubled, so the result cannot be turned back
// with certainty.
TEST(LinkList, ShownNameIsTrimmedAndEscapesBreaksAndQuotes)
{
    struct {
        const char* inner;
        const char* shown;
    } const cases[] = {
        {"  plain  ", "plain"},
        {"two\nlines", "two\\nlines"},
        {"\r\n both \r\n", "both"},
        {"a\r\nb", "a\\r\\nb"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"it's", "it\\'s"},
        {"..\\..\\x", "..\\..\\x"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(LinkListShownName(c.inner)), c.shown) << c.inner;
}

// The filter is plain text, not a pattern: ".jpg" matches neither ".JPG" nor ".jpeg".
TEST(LinkList, FilterIsACaseSensitiveContainsAndEmptyKeepsAll)
{
    struct {
        const char* text;
        const char* filter;
        bool kept;
    } const cases[] = {
        {"http://a.example/p.jpg", ".jpg", true},
        {"http://a.example/p.JPG", ".jpg", false},
        {"http://a.example/p.jpeg", ".jpg", false},
        {"http://a.example/", "", true},
        {"", "", true},
        {"", "x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkListMatches(c.text, c.filter), c.kept) << c.text << " / " << c.filter;
}

TEST(LinkList, TickPatterns)
{
    using V = std::vector<int>;
    // Selected counts from 0, with -1 for none. Previous and Next include the selected row and
    // give -1, not 0, to the rows they do not cover; without a selection Previous covers no row
    // and Next covers all. Odd and Even count rows from 1, so index 0 is odd.
    struct {
        LinkTick kind;
        int rows;
        int selected;
        V ticks;
    } const cases[] = {
        {LinkTick::All, 3, -1, V{1, 1, 1}},
        {LinkTick::None, 3, 1, V{0, 0, 0}},
        {LinkTick::Previous, 4, 1, V{1, 1, -1, -1}},
        {LinkTick::Previous, 3, -1, V{-1, -1, -1}},
        {LinkTick::Next, 4, 2, V{-1, -1, 1, 1}},
        {LinkTick::Next, 3, -1, V{1, 1, 1}},
        {LinkTick::Odd, 5, -1, V{1, 0, 1, 0, 1}},
        {LinkTick::Even, 5, 3, V{0, 1, 0, 1, 0}},
        // A selection past the rows counts as none.
        {LinkTick::Previous, 2, 7, V{-1, -1}},
        {LinkTick::Odd, 0, -1, V{}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkListTicks(c.kind, c.rows, c.selected), c.ticks) << (int)c.kind << " rows " << c.rows;
}

// Ticked rows take precedence over the selection. Each of them ends with a line break, while a
// selected row alone has none, so it can be pasted as a bare address. The flag puts the name in
// front, followed by the same run of blanks whatever its length.
TEST(LinkList, CopyTextOfTickedRowsOrTheSelectedOne)
{
    std::vector<LinkListRow> two = {{"First", "http://a.example/1"}, {"Second", "http://a.example/2"}};
    LinkListRow sel = {"Sel", "http://a.example/s"};
    EXPECT_EQ(Text(LinkListCopyText(two, &sel, false)), "http://a.example/1\r\nhttp://a.example/2\r\n");
    EXPECT_EQ(Text(LinkListCopyText(two, nullptr, true)),
              "First          http://a.example/1\r\nSecond          http://a.example/2\r\n");
    EXPECT_EQ(Text(LinkListCopyText({}, &sel, false)), "http://a.example/s");
    EXPECT_EQ(Text(LinkListCopyText({}, &sel, true)), "Sel          http://a.example/s");
    EXPECT_EQ(Text(LinkListCopyText({}, nullptr, true)), "");
}

// The page decides: from an http or https page web links are allowed, while local paths, shares,
// shell names and paths with environment variables are refused. Letter case and leading blanks in
// the link must not change the answer, and "c:" alone already counts as local.
TEST(LinkList, AWebPageNeverOpensLocalFoldersFilesOrShellLinks)
{
    struct {
        const char* page;
        const char* link;
        bool open;
    } const cases[] = {
        {"http://a.example/", "http://b.example/x.jpg", true},
        {"http://a.example/", "https://b.example/", true},
        {"http://a.example/", "file:///C:/Windows", false},
        {"http://a.example/", "FILE:///C:/x.txt", false},
        {"http://a.example/", "\\\\server\\share", false},
        {"http://a.example/", "C:\\Windows", false},
        {"http://a.example/", "c:", false},
        {"https://a.example/", "shell:startup", false},
        {"http://a.example/", "  shell:startup", false},
        {"http://a.example/", "%windir%\\system32", false},
        {"http://a.example/", ".\\Korvalo.exe", false},
        // The user's own pages open what they name.
        {"file:///C:/links.html", "file:///C:/Windows", true},
        {"C:\\links.html", "\\\\server\\share", true},
        {"about:blank", "shell:startup", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkListMayOpen(c.page, c.link), c.open) << c.page << " -> " << c.link;
}

} // namespace
