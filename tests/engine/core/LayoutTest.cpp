/*
 * Lays out small HTML pages with a measurer of fixed character widths, so that positions can be
 * worked out by hand and compared exactly. Lay parses a page into m_doc and builds m_layout from
 * it; the lookup helpers then read both, so a layout has to be built before they are called. Each
 * new build replaces the items, so pointers from an earlier lookup must not be used after it. The
 * frame tests attach child documents after the parse and build a second time. The tests of
 * colours, lengths, markers and control texts call their functions without a layout.
 */
#include "engine/core/Layout.h"

#include "engine/core/HtmlParser.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace kvengine;

namespace {

// With the fixed measurer at the normal size (16 px): characters 8 px wide,
// lines 20 px high, the baseline 16 px below the line's top. The body's
// margin is 8 px.
constexpr int kChar = 8;
constexpr int kLine = 20;
constexpr int kMargin = 8;

// The test framework makes a new fixture for each test, so registered images and documents do not
// carry over from one test to the next.
class LayoutTest : public ::testing::Test {
protected:
    // Returns the fixture's own m_layout, not a copy, so the next call changes what the reference
    // shows. The height comes after the zoom, so a test that sets it must pass a zoom as well.
    const PageLayout& Lay(std::string_view html, int width = 800, int zoom = kZoomMedium, int height = 600)
    {
        // Relative image addresses are resolved against the page address given here, which is why
        // the keys of m_images are absolute.
        m_doc = ParseHtml(html, "http://example.test/page.html", "utf-8").document;
        LayoutOptions options;
        options.width = width;
        options.height = height;
        options.zoom = zoom;
        // Without registered images the layout gets no size source at all. Tests that need natural
        // sizes must therefore fill m_images before they call Lay.
        options.images = m_images.empty() ? nullptr : &m_sizes;
        m_layout.Build(*m_doc, options, m_measurer);
        return m_layout;
    }

    // Shown text items as "text@x,lineTop".
    std::vector<std::string> Runs() const
    {
        // The vertical value is the top of the line, not of the text's own rectangle, so runs of
        // different font sizes on one line report the same number. The order is that of the
        // layout's items.
        std::vector<std::string> out;
        for (const LayoutItem& it : m_layout.Items())
            if (it.kind == ItemKind::Text)
                out.push_back(m_layout.ItemText(it) + "@" + std::to_string(it.rect.left) + "," +
                              std::to_string(it.lineTop));
        return out;
    }

    // Matches any part of a run and returns the first hit in item order, so "b" would also find
    // "b2" if that came first. The pointer leads into m_layout and is good only until the next
    // build; null means no run has the text.
    const LayoutItem* FindRun(std::string_view text) const
    {
        for (const LayoutItem& it : m_layout.Items())
            if (it.kind == ItemKind::Text && m_layout.ItemText(it).find(text) != std::string::npos)
                return &it;
        return nullptr;
    }

    // nth counts from zero among the items of the given kind; null means there are fewer than nth
    // + 1 of them.
    const LayoutItem* FindItem(ItemKind kind, size_t nth = 0) const
    {
        // The decrement is behind the kind check, so other items do not use up the count. With nth
        // = 2 the matching items compare 2, 1 and 0, and the third is returned.
        for (const LayoutItem& it : m_layout.Items())
            if (it.kind == kind && nth-- == 0)
                return &it;
        return nullptr;
    }

    // Gives the first element with this id, or kNoNode, which the callers do not check before they
    // pass it on.
    NodeId ById(std::string_view id) const
    {
        for (NodeId n : m_doc->AllElements())
            if (m_doc->GetAttribute(n, "id") == id)
                return n;
        return kNoNode;
    }

    // Keeps a pointer to the map instead of a copy, so images that a test registers after the
    // fixture was constructed are still found.
    struct Sizes : ImageSizes {
        explicit Sizes(const std::map<std::string, std::pair<int, int>>* p) : images(p) {}
        const std::map<std::string, std::pair<int, int>>* images;
        // An address that is not in the map returns false and leaves both outputs untouched.
        bool GetImageSize(std::string_view url, int* pcx, int* pcy) const override
        {
            auto it = images->find(std::string(url));
            if (it == images->end())
                return false;
            *pcx = it->second.first;
            *pcy = it->second.second;
            return true;
        }
    };

    // Owns the nodes that the layout's items refer to by id, so it must stay in place for as long
    // as a test compares or looks up those ids.
    std::unique_ptr<Document> m_doc;
    FixedTextMeasurer m_measurer;
    PageLayout m_layout;
    std::map<std::string, std::pair<int, int>> m_images;
    Sizes m_sizes{&m_images};
};

// ---- inline flow ----------------------------------------------------------------------

TEST_F(LayoutTest, WordsFlowIntoLinesAndWrapAtTheWidth)
{
    // 8 + 11 chars of content fit in 120 - 16 px: "aaa bbb ccc" is 88 px.
    Lay("<body>aaa bbb ccc ddd eee</body>", 120);
    // Adding "ddd" would take 15 characters, 120 px, and only 104 px are there. The second line
    // starts at 8 + 20 = 28, and the space at the break belongs to neither run.
    EXPECT_EQ(Runs(), (std::vector<std::string>{"aaa bbb ccc@8,8", "ddd eee@8,28"}));
    // The margin counts at both ends: 8 + 40 + 8 = 56.
    EXPECT_EQ(m_layout.Height(), kMargin + 2 * kLine + kMargin);
    EXPECT_EQ(m_layout.Width(), 120);
}

TEST_F(LayoutTest, DisplayNoneInTheStyleAndNoscriptHideTheirContent)
{
    // The first style checks that property names are matched in any letter case and with spaces
    // round the colon. In the second the later declaration wins, so "none" followed by "inline" is
    // shown.
    Lay("<body>a <span style=\"color: red; DISPLAY : none\">hidden</span><span style=\"display:none;display:inline\">"
        "shown</span><noscript>fallback</noscript> z</body>");
    EXPECT_EQ(nullptr, FindRun("hidden"));
    EXPECT_EQ(nullptr, FindRun("fallback"));
    EXPECT_NE(nullptr, FindRun("shown"));
    EXPECT_NE(nullptr, FindRun("z"));
}

TEST_F(LayoutTest, WhiteSpaceCollapsesAcrossElements)
{
    // The spaces at the start of the line vanish, and the one inside the b element adds nothing to
    // the one already before it. So a is at 8, b at 8 + 2 * 8 = 24 and c at 40. The empty i
    // element splits c and d into two runs but puts no room between them.
    Lay("<body>  a \n\t <b> b </b>  c<i></i>d</body>");
    std::vector<std::string> runs = Runs();
    // One space between a, b and c; none between c and d.
    EXPECT_EQ(runs, (std::vector<std::string>{"a@8,8", "b@24,8", "c@40,8", "d@48,8"}));
}

TEST_F(LayoutTest, AWordWiderThanTheLineIsBrokenToFit)
{
    Lay("<body>" + std::string(30, 'x') + "</body>", 100);
    // 84 px of content: 10 characters a line.
    EXPECT_EQ(Runs(), (std::vector<std::string>{"xxxxxxxxxx@8,8", "xxxxxxxxxx@8,28", "xxxxxxxxxx@8,48"}));
    // Since the word is broken, nothing sticks out and the page stays at the width asked for.
    EXPECT_EQ(m_layout.Width(), 100);
}

TEST_F(LayoutTest, NoWrapAndNonBreakingSpacesKeepWordsTogether)
{
    // Ten characters a line.
    Lay("<body><nobr>aaa bbb ccc</nobr> dd<br>aaaaa bb&nbsp;ccc</body>", 100);
    // The nobr text needs 88 px of the 84 there are, yet stays whole and pushes "dd" down. "aaaaa"
    // and the six characters joined by the non-breaking space would need 12 columns, so the joined
    // part moves down as one word. The literal is split in two because the letters c after the
    // escape would otherwise be read as more hex digits.
    EXPECT_EQ(Runs(), (std::vector<std::string>{"aaa bbb ccc@8,8", "dd@8,28", "aaaaa@8,48", "bb\xC2\xA0" "ccc@8,68"}));
    // The run ends at 8 + 88 = 96, while the content ends at 100 - 8 = 92.
    EXPECT_GT(FindRun("aaa bbb")->rect.right, 92);  // the line that may not wrap sticks out
}

TEST_F(LayoutTest, LineBreaksAndEmptyLines)
{
    Lay("<body>a<br>b<br><br>c</body>");
    // The second of the two breaks in a row makes an empty line of full height at 48, so c lands
    // at 68 and not at 48.
    EXPECT_EQ(Runs(), (std::vector<std::string>{"a@8,8", "b@8,28", "c@8,68"}));
}

TEST_F(LayoutTest, PreformattedTextKeepsSpacesLinesAndTabs)
{
    // The carriage return and line feed together count as one break, so the next line feed leaves
    // one empty line at 56 and d comes at 76. The tab puts c at 8 + 8 * 8 = 72.
    Lay("<body><pre>a  b\n\tc\r\n\nd</pre></body>");
    // pre's 16 px margin takes in the body's; the tab goes to the eighth column.
    EXPECT_EQ(Runs(), (std::vector<std::string>{"a  b@8,16", "c@72,36", "d@8,76"}));
    EXPECT_TRUE(m_layout.StyleOf(*FindRun("a  b")).pre);
    EXPECT_TRUE(m_layout.StyleOf(*FindRun("a  b")).font.Monospace());
}

TEST_F(LayoutTest, HiddenAndNonDisplayedContentIsNotLaidOut)
{
    Lay("<html><head><title>T</title><style>p{}</style></head><body>"
        "<script>var x;</script>a<select><option>opt</option></select>"
        "<input type=hidden value=h><noframes>nf</noframes><!-- c -->b</body></html>");
    std::vector<std::string> texts;
    for (const LayoutItem& it : m_layout.Items())
        if (it.kind == ItemKind::Text)
            texts.push_back(m_layout.ItemText(it));
    // Title, style, script, option and noframes text as well as the comment must leave no runs, so
    // only the two bare letters remain.
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b"}));
    for (const LayoutItem& it : m_layout.Items()) {
        if (it.kind == ItemKind::Control) {
            // The hidden input makes no box, so a control item here can only belong to the select.
            EXPECT_TRUE(m_doc->Is(it.node, Tag::Select));
        }
    }
}

TEST_F(LayoutTest, LinesAreAlignedByTheBlock)
{
    // A 16 px word leaves 184 px free: half of it, 92, goes before a centred word and all of it
    // before a right-aligned one. The center element passes its alignment on to the paragraph
    // inside it.
    Lay("<body><p align=center>ab</p><div align=right>cd</div><center><p>ef</p></center></body>", 216);
    // Content 200 px wide; 16-px words.
    EXPECT_EQ(FindRun("ab")->rect.left, 8 + 92);
    EXPECT_EQ(FindRun("cd")->rect.left, 8 + 184);
    EXPECT_EQ(FindRun("ef")->rect.left, 8 + 92);
}

// ---- blocks and styles ------------------------------------------------------------------

TEST_F(LayoutTest, BlockMarginsCollapseBetweenSiblings)
{
    Lay("<body><p>a</p><p>b</p><div>c</div>d<h1>e</h1></body>");
    const LayoutItem* a = FindRun("a");
    const LayoutItem* b = FindRun("b");
    const LayoutItem* c = FindRun("c");
    const LayoutItem* d = FindRun("d");
    const LayoutItem* e = FindRun("e");
    // The larger of the two margins counts, 16 and not 8 + 16 = 24.
    EXPECT_EQ(a->lineTop, 16);                    // the body's margin and the p's collapse into one
    EXPECT_EQ(b->lineTop, a->lineBottom + 16);    // one margin between two paragraphs, not two
    EXPECT_EQ(c->lineTop, b->lineBottom + 16);
    // A div has no margin of its own, so the loose text after it follows directly.
    EXPECT_EQ(d->lineTop, c->lineBottom);
    EXPECT_EQ(e->rect.Height(), 40);              // h1: 32 px
    // The heading's margin grows with its font; in whole numbers 64 / 3 gives 21 px.
    EXPECT_EQ(e->lineTop, d->lineBottom + 32 * 2 / 3);
    EXPECT_TRUE(m_layout.StyleOf(*e).font.Bold());
}

TEST_F(LayoutTest, FontSizesFollowHeadingsFontSizeAndZoom)
{
    // The zoom is not one factor for all sizes: the largest step takes 16 to 24 but 32 to 64.
    // Relative font sizes move along a fixed scale and stop at its end, so -9 gives 10, the same
    // as h6. A size that is no number leaves the inherited 16.
    struct Case {
        const char* html;
        int zoom;
        int size;
    } cases[] = {
        {"<body>x</body>", kZoomMedium, 16},
        {"<body>x</body>", kZoomSmallest, 10},
        {"<body>x</body>", kZoomLargest, 24},
        {"<body><h1>x</h1></body>", kZoomMedium, 32},
        {"<body><h1>x</h1></body>", kZoomLargest, 64},
        {"<body><h6>x</h6></body>", kZoomMedium, 10},
        {"<body><font size=7>x</font></body>", kZoomMedium, 48},
        {"<body><font size=+1>x</font></body>", kZoomMedium, 18},
        {"<body><font size=-9>x</font></body>", kZoomMedium, 10},
        {"<body><small>x</small></body>", kZoomMedium, 13},
        {"<body><big><big>x</big></big></body>", kZoomMedium, 24},
        {"<body><font size=junk>x</font></body>", kZoomMedium, 16},
    };
    for (const Case& c : cases) {
        Lay(c.html, 800, c.zoom);
        // Has to stop the test here, because the next line dereferences the result.
        ASSERT_NE(FindRun("x"), nullptr) << c.html;
        EXPECT_EQ(m_layout.StyleOf(*FindRun("x")).font.size, c.size) << c.html << " zoom " << c.zoom;
    }
}

TEST_F(LayoutTest, FontFlagsAndColoursComeFromTagsAndAttributes)
{
    Lay("<body text=#102030 link=red><b>b</b><i>i</i><u>u</u><tt>t</tt><strike>s</strike>"
        "<font color=#00ff00>g<a href=x>l</a></font><a href=y><font color=blue>f</font></a><a name=n>n</a>"
        "<font color=bogus>o</font></body>");
    // FindRun takes the first run that contains the letter, so each letter may occur in one run
    // only. The lambda dereferences without a check, so each letter asked for must be in the page.
    auto style = [&](const char* t) { return m_layout.StyleOf(*FindRun(t)); };
    EXPECT_TRUE(style("b").font.Bold());
    EXPECT_TRUE(style("i").font.Italic());
    EXPECT_TRUE(style("u").font.Underline());
    EXPECT_TRUE(style("t").font.Monospace());
    EXPECT_TRUE(style("s").font.Strike());
    EXPECT_EQ(style("b").color, RgbColor(0x10, 0x20, 0x30));
    EXPECT_EQ(style("g").color, RgbColor(0, 0xFF, 0));
    // Links take the body's link colour and an underline, a font inside them its own colour.
    EXPECT_EQ(style("l").color, RgbColor(0xFF, 0, 0));
    EXPECT_TRUE(style("l").font.Underline());
    EXPECT_TRUE(style("l").link);
    EXPECT_EQ(style("f").color, RgbColor(0, 0, 0xFF));
    EXPECT_TRUE(style("f").link);
    // An anchor without href is no link.
    EXPECT_FALSE(style("n").link);
    EXPECT_FALSE(style("n").font.Underline());
    // A colour that cannot be read is ignored, and the text keeps the body's colour.
    EXPECT_EQ(style("o").color, RgbColor(0x10, 0x20, 0x30));
}

TEST(StyleTest, ColoursAndLengths)
{
    // Names match in any letter case, the hash may be left out and spaces at the ends are dropped.
    // Three digits are doubled one by one, so "#fc0" becomes FF, CC, 00. Five digits, digits that
    // are not hex, unknown names and empty text all give kNoColor.
    struct ColorCase {
        const char* text;
        Color color;
    } colors[] = {
        {"red", RgbColor(0xFF, 0, 0)},   {"NaVy", RgbColor(0, 0, 0x80)},      {"#0a0B0c", RgbColor(10, 11, 12)},
        {"0a0b0c", RgbColor(10, 11, 12)}, {"#fc0", RgbColor(0xFF, 0xCC, 0)}, {" #ffffff ", RgbColor(255, 255, 255)},
        {"", kNoColor},                  {"#12345", kNoColor},               {"#gg0000", kNoColor},
        {"notacolour", kNoColor},
    };
    for (const ColorCase& c : colors)
        EXPECT_EQ(ParseHtmlColor(c.text), c.color) << c.text;

    // Percentages are taken of whole and held to it: 50% of 300 is 150, but 150% of 200 stays 200.
    // Fractions are cut off, 33.9 to 33. Empty, negative and unreadable text gives -1, and a
    // number too large for an int ends at the cap of 1000000.
    struct LengthCase {
        const char* text;
        int whole;
        int pixels;
    } lengths[] = {
        {"120", 0, 120}, {" 50% ", 300, 150}, {"33.9", 0, 33}, {"150%", 200, 200}, {"", 100, -1},
        {"abc", 100, -1}, {"-5", 100, -1},    {"99999999999", 0, 1000000},
    };
    for (const LengthCase& c : lengths)
        EXPECT_EQ(ParseLength(c.text, c.whole), c.pixels) << c.text;
}

TEST(StyleTest, ZoomTakesPercentagesNumbersAndNormal)
{
    // A bare number is a factor and a percentage is taken as it is, so 1.5 and 150% both give 150.
    // The last zoom in a style wins. Zero, words other than normal, other units and a style
    // without zoom give -1, which keeps "not set" apart from 100.
    const struct {
        const char* style;
        int percent;
    } cases[] = {
        {"zoom: 150%", 150}, {"zoom:1.5", 150}, {"ZOOM: 28%", 28}, {"zoom: normal", 100}, {"color: red", -1},
        {"zoom: 0", -1},     {"zoom: big", -1},  {"zoom: 2em", -1}, {"zoom: 50%; zoom: 200%", 200},
        {"display: none; zoom: .5", 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.percent, StyleZoomPercent(c.style)) << c.style;
}

TEST_F(LayoutTest, StyleZoomScalesTheTextOfItsElementAndAllInside)
{
    Lay("<body><p>ab</p><div style=\"zoom: 200%\"><p>cd</p><h1>hh</h1><div style=\"zoom: 0.5\"><p>ef</p></div></div>"
        "<p style=\"zoom: 50%\">gh</p><h1>HH</h1></body>");
    // A missing run gives -1, so a failed lookup shows up as a wrong width and does not crash the
    // test.
    auto width = [&](const char* text) {
        const LayoutItem* it = FindRun(text);
        return it ? it->rect.right - it->rect.left : -1;
    };
    // Width stands in for font size here. Two letters take 16 px unzoomed and 32 px at 200%. The
    // inner 0.5 brings 200% back to 100%, so "ef" is 16 px again, and "gh" at 50% is 8 px.
    EXPECT_EQ(2 * kChar, width("ab"));
    EXPECT_EQ(4 * kChar, width("cd"));
    // The search respects letter case, so "hh" is the heading inside the zoomed div and "HH" the
    // plain one.
    EXPECT_EQ(2 * width("HH"), width("hh")) << "a heading inside keeps its own size, zoomed";
    EXPECT_EQ(2 * kChar, width("ef")) << "zooms inside zooms multiply";
    EXPECT_EQ(kChar, width("gh"));
    EXPECT_GT(FindRun("ef")->lineTop - FindRun("cd")->lineTop, 2 * kLine) << "the lines grow with the text";
}

// ---- lists ----------------------------------------------------------------------------------

TEST_F(LayoutTest, ListItemsGetMarkersLeftOfTheirFirstLine)
{
    Lay("<body><ul><li>one<li>two</ul><ol start=3><li>three<li value=7>seven<li>eight</ol>"
        "<ol type=i><li>r</ol><ul><li><ul><li>inner</ul></ul></body>");
    std::vector<std::string> markers;
    // A marker item has no text range: its end field carries the marker kind and its start field
    // the number.
    for (const LayoutItem& it : m_layout.Items())
        if (it.kind == ItemKind::Marker)
            markers.push_back(PageLayout::MarkerText((ListMarker)it.end, (int)it.start));
    // Bullets have no text and give empty strings. The value of 7 resets the count, so the next
    // item is 8. An item that holds nothing but a nested list still gets its own marker, which
    // makes the inner bullet the eighth.
    EXPECT_EQ(markers, (std::vector<std::string>{"", "", "3.", "7.", "8.", "i.", "", ""}));

    const LayoutItem* one = FindRun("one");
    const LayoutItem* bullet = FindItem(ItemKind::Marker, 0);
    // Each list level indents by 40 px, so the text starts at 48 here and at 88 in the nested
    // list.
    EXPECT_EQ(one->rect.left, kMargin + 40);
    EXPECT_LT(bullet->rect.right, one->rect.left);
    // The marker shares the baseline of the item's first line, not just its top.
    EXPECT_EQ(bullet->baseline, one->baseline);
    const LayoutItem* three = FindRun("three");
    const LayoutItem* marker3 = FindItem(ItemKind::Marker, 2);
    EXPECT_EQ(marker3->baseline, three->baseline);
    // A nested list is indented again and shows the next bullet kind.
    EXPECT_EQ(FindRun("inner")->rect.left, kMargin + 80);
    EXPECT_EQ((ListMarker)FindItem(ItemKind::Marker, 7)->end, ListMarker::Circle);
}

TEST(MarkerTextTest, NumbersLettersAndRomans)
{
    // Letters go on after z without a zero digit: 27 is "aa", and 52 = 1 * 26 + 26 is "AZ". Roman
    // numerals have no zero, so 0 falls back to the decimal form.
    struct Case {
        ListMarker marker;
        int number;
        const char* text;
    } cases[] = {
        {ListMarker::Decimal, 12, "12."},     {ListMarker::LowerAlpha, 1, "a."}, {ListMarker::LowerAlpha, 27, "aa."},
        {ListMarker::UpperAlpha, 52, "AZ."},  {ListMarker::LowerRoman, 4, "iv."}, {ListMarker::UpperRoman, 1994, "MCMXCIV."},
        {ListMarker::LowerRoman, 0, "0."},    {ListMarker::Disc, 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageLayout::MarkerText(c.marker, c.number), c.text) << c.number;
}

// ---- tables ------------------------------------------------------------------------------------

TEST_F(LayoutTest, TableCellsSitSideBySideInRows)
{
    // No border: spacing 2, padding 1.
    Lay("<body><table width=416><tr><td>a<td>b<br>b2<tr><td colspan=2>c</table>d</body>");
    // "b" is also part of "b2", but the run with "b" alone comes first in item order.
    const LayoutItem* a = FindRun("a");
    const LayoutItem* b = FindRun("b");
    const LayoutItem* b2 = FindRun("b2");
    const LayoutItem* c = FindRun("c");
    LayoutRect ra, rb;
    // A run's node is the text node, so its parent element is the cell whose rectangle is wanted.
    ASSERT_TRUE(m_layout.ElementRect(*m_doc, m_doc->ParentElement(a->node), &ra));
    ASSERT_TRUE(m_layout.ElementRect(*m_doc, m_doc->ParentElement(b->node), &rb));
    EXPECT_EQ(a->rect.left, kMargin + 2 + 1);
    EXPECT_EQ(rb.left, ra.right + 2);
    EXPECT_EQ(b->rect.left, rb.left + 1);
    // Three spacings of 2 px stand before, between and after the two columns. The tolerance of 1
    // allows for a pixel lost in rounding.
    EXPECT_NEAR(ra.Width() + rb.Width() + 3 * 2, 416, 1);  // the columns fill the table's width
    EXPECT_EQ(a->lineTop, b->lineTop);
    EXPECT_EQ(b2->lineTop, b->lineBottom);
    // The next row starts under the taller cell.
    EXPECT_EQ(c->lineTop, b2->lineBottom + 1 + 2 + 1);
    // A cell that spans both columns starts at the left edge of the first. The distance checked
    // above it is the upper cell's padding, the spacing and its own padding.
    EXPECT_EQ(c->rect.left, a->rect.left);
    // The cells' blocks are as high as their row.
    EXPECT_EQ(ra.top, rb.top);
    // The first cell has one line of text and the second has two, so the shorter one must have
    // been stretched to the row.
    EXPECT_EQ(ra.bottom, rb.bottom);
    EXPECT_GT(FindRun("d")->lineTop, c->lineBottom);
}

TEST_F(LayoutTest, ColumnsTakeTheWidthOfTheirContent)
{
    // Without a width the table is as wide as its content: 3 spacings and
    // two cells of their text plus padding.
    Lay("<body><table id=t><tr><td>a<td>bbbbbb</table></body>");
    LayoutRect table;
    ASSERT_TRUE(m_layout.ElementRect(*m_doc, ById("t"), &table));
    // In numbers 6 + 10 + 50 = 66 px.
    EXPECT_EQ(table.Width(), 3 * 2 + (kChar + 2) + (6 * kChar + 2));
    EXPECT_EQ(FindRun("bbbbbb")->rect.left, kMargin + 2 + (kChar + 2) + 2 + 1);
    // Content that cannot fit: the short column keeps its word, the long one gets the rest and wraps.
    std::string words;
    // Sixty words of five characters are 2400 px wide, far more than any of the tables below can
    // give them on one line.
    for (int i = 0; i < 60; ++i)
        words += "word ";
    Lay("<body><table width=300 cellspacing=0 cellpadding=0><tr><td>x<td>" + words + "</table></body>");
    const LayoutItem* word = FindRun("word");
    // With spacing and padding at 0 the first column is exactly its one letter wide, so the second
    // starts at 16.
    EXPECT_EQ(word->rect.left, kMargin + kChar);
    for (const LayoutItem& it : m_layout.Items())
        EXPECT_LE(it.rect.right, kMargin + 300);
    // A long text in a table without a width wraps at the page's width.
    Lay("<body><table id=t><tr><td>" + words + "</table></body>", 400);
    ASSERT_TRUE(m_layout.ElementRect(*m_doc, ById("t"), &table));
    // A table without a width is limited by the room inside the body's margins, 384 px.
    EXPECT_EQ(table.Width(), 400 - 2 * kMargin);
    // Column widths from the cells win over content.
    Lay("<body><table width=400 cellspacing=0 cellpadding=0><tr><td width=300>x<td>y</table></body>");
    // The letter x alone would need 8 px, but the cell's width of 300 decides where the second
    // column starts.
    EXPECT_EQ(FindRun("y")->rect.left, kMargin + 300);
}

TEST_F(LayoutTest, ColumnWidthsFromCellsAndBordersAndBackgrounds)
{
    Lay("<body><table width=400 border=1 cellspacing=0 cellpadding=4 bgcolor=yellow>"
        "<tr><td width=100>a<td bgcolor=#ff0000>b</table></body>");
    const LayoutItem* a = FindRun("a");
    const LayoutItem* b = FindRun("b");
    // Border 1, then the 100 px column, each cell inset by padding and its own border line.
    EXPECT_EQ(a->rect.left, kMargin + 1 + 4 + 1);
    EXPECT_EQ(b->rect.left, kMargin + 1 + 100 + 4 + 1);
    int backgrounds = 0, borders = 0;
    for (const LayoutBox& box : m_layout.Boxes()) {
        if (box.kind == BoxKind::Background) {
            ++backgrounds;
            // The two expected backgrounds are the table's yellow and the second cell's red; the
            // first cell has none of its own and adds no box.
            EXPECT_TRUE(box.color == RgbColor(0xFF, 0xFF, 0) || box.color == RgbColor(0xFF, 0, 0));
            EXPECT_GT(box.rect.Height(), 0);
        }
        if (box.kind == BoxKind::Border)
            ++borders;
    }
    EXPECT_EQ(backgrounds, 2);
    EXPECT_EQ(borders, 3);  // the table and its two cells
}

TEST_F(LayoutTest, NestedTablesTakeTheirCellsWidth)
{
    Lay("<body><table width=400 cellspacing=0 cellpadding=0><tr><td id=o1>"
        "<table id=inner width=50% cellspacing=0 cellpadding=0><tr><td>x<td>y</table><td>z</table></body>");
    LayoutRect outer, inner;
    ASSERT_TRUE(m_layout.ElementRect(*m_doc, ById("o1"), &outer));
    ASSERT_TRUE(m_layout.ElementRect(*m_doc, ById("inner"), &inner));
    EXPECT_EQ(inner.left, outer.left);
    // The percentage is taken of the cell that holds the table, not of the page or the outer
    // table.
    EXPECT_EQ(inner.Width(), outer.Width() / 2);
    EXPECT_EQ(FindRun("x")->rect.left, kMargin);
    EXPECT_NEAR(FindRun("y")->rect.left, kMargin + inner.Width() / 2, 1);  // two equal columns
    // Without spacing the next cell begins right where this one ends.
    EXPECT_EQ(FindRun("z")->rect.left, outer.right);
}

// ---- images and controls --------------------------------------------------------------------------

TEST_F(LayoutTest, ImagesTakeTheirAttributesTheirNaturalSizeOrAnAltBox)
{
    // Only this picture has a known size. The first image gets by on its attributes, and the one
    // with the alt text has neither, so it falls back to a box for that text.
    m_images["http://example.test/n.png"] = {40, 20};
    Lay("<body><img src=a.png width=30 height=10><img src=n.png><img src=n.png width=80>"
        "<img src=missing.png alt=\"abc\"></body>");
    const LayoutItem* sized = FindItem(ItemKind::Image, 0);
    const LayoutItem* natural = FindItem(ItemKind::Image, 1);
    const LayoutItem* scaled = FindItem(ItemKind::Image, 2);
    const LayoutItem* alt = FindItem(ItemKind::Image, 3);
    EXPECT_EQ(sized->rect.Width(), 30);
    EXPECT_EQ(sized->rect.Height(), 10);
    EXPECT_EQ(natural->rect.Width(), 40);
    EXPECT_EQ(natural->rect.Height(), 20);
    // Only the width is given: 80 is twice the natural 40, so the height doubles from 20 to 40.
    EXPECT_EQ(scaled->rect.Height(), 40);  // kept in proportion
    // Three characters and 8 px for the frame of the box, 32 in all.
    EXPECT_EQ(alt->rect.Width(), 3 * kChar + 8);
    // Images sit on the baseline of the line.
    EXPECT_EQ(natural->rect.bottom, natural->baseline);
    EXPECT_EQ(sized->baseline, natural->baseline);
    // An image without an address or size gets a small box, never zero.
    Lay("<body><img></body>");
    EXPECT_GT(FindItem(ItemKind::Image)->rect.Width(), 0);
}

TEST_F(LayoutTest, StyleZoomScalesPicturesByTheBodysZoomAndTheirOwn)
{
    m_images["http://example.test/n.png"] = {40, 20};
    // The zooms of the ancestors and the image multiply: 2 * 1.5 * 0.5 = 1.5 turns 40 by 20 into
    // 60 by 30. Pixel attributes are scaled too, so a width of 20 at 300% gives 60, with the
    // height following in proportion. A percentage width is not scaled again: half of 400 is 200.
    const struct {
        const char* html;
        int cx, cy;
    } cases[] = {
        {"<body><img src=n.png>", 40, 20},
        {"<body style=\"zoom: 200%\"><img src=n.png>", 80, 40},
        {"<body><img src=n.png style=\"zoom: 50%\">", 20, 10},
        {"<body style=\"zoom: 200%\"><div style=\"zoom: 1.5\"><img src=n.png style=\"zoom: 50%\"></div>", 60, 30},
        {"<body style=\"zoom: 200%\"><img src=a.png width=30 height=10>", 60, 20},
        {"<body style=\"zoom: 300%\"><img src=n.png width=20>", 60, 30},
        // A share of the room there is stays that share.
        {"<body style=\"zoom: 200%\"><table width=400 cellspacing=0 cellpadding=0 border=0><tr><td width=400>"
         "<img src=n.png width=\"50%\"></table>", 200, 100},
    };
    for (const auto& c : cases) {
        Lay(c.html);
        const LayoutItem* img = FindItem(ItemKind::Image);
        ASSERT_TRUE(img != nullptr) << c.html;
        EXPECT_EQ(c.cx, img->rect.Width()) << c.html;
        EXPECT_EQ(c.cy, img->rect.Height()) << c.html;
    }
    // A zoomed picture takes more room in a table column than the plain one.
    Lay("<body><table><tr><td><img src=n.png></td><td>x</td></tr></table>");
    // Copied as a number because the next Lay replaces the items.
    int plain = FindRun("x")->rect.left;
    Lay("<body style=\"zoom: 200%\"><table><tr><td><img src=n.png></td><td>x</td></tr></table>");
    // The picture is 2 * 40 = 80 px wide, so a column still sized for the unzoomed 40 px would put
    // the x too far left.
    EXPECT_GE(FindRun("x")->rect.left - FindItem(ItemKind::Image)->rect.left, 80);
    EXPECT_GT(FindRun("x")->rect.left, plain);
}

TEST_F(LayoutTest, FormControlsAreBoxesSizedByTheirAttributes)
{
    Lay("<body><form><input name=t size=10><input type=checkbox><input type=submit value=Go>"
        "<input type=submit><select><option>short<option>a much longer option</select>"
        "<textarea cols=5 rows=3>x</textarea><button>Press</button></form></body>");
    // Controls use 13 px type: characters 6 px wide, lines 16 px high.
    const int c = 6, line = 16;
    std::vector<const LayoutItem*> controls;
    for (const LayoutItem& it : m_layout.Items())
        if (it.kind == ItemKind::Control)
            controls.push_back(&it);
    // Stops the test if a control is missing, since the checks below index the list directly.
    ASSERT_EQ(controls.size(), 7u);
    // Ten characters of 6 px and 6 px of edges give 66 px; the height is one line and the same 6
    // px.
    EXPECT_EQ(controls[0]->rect.Width(), 10 * c + 6);
    EXPECT_EQ(controls[0]->rect.Height(), line + 6);
    EXPECT_EQ(controls[1]->rect.Height(), 13);
    EXPECT_EQ(controls[2]->rect.Width(), 2 * c + 16);
    // A submit button without a value is sized for its default caption of 12 characters.
    EXPECT_EQ(controls[3]->rect.Width(), 12 * c + 16);  // "Submit Query"
    // The longest option counts, 20 characters, and not the first one with 5. The arrow and edges
    // add 26 px.
    EXPECT_EQ(controls[4]->rect.Width(), 20 * c + 8 + 18);
    EXPECT_EQ(controls[5]->rect.Width(), 5 * c + 6 + 16);
    // Three rows of 16 px and the edges, 54 px; the width above has another 16 px added beside the
    // five columns.
    EXPECT_EQ(controls[5]->rect.Height(), 3 * line + 6);
    EXPECT_EQ(controls[6]->rect.Width(), 5 * c + 16);
    // Neither the options nor the text area's or button's text show as runs.
    EXPECT_TRUE(Runs().empty());
}

TEST(ControlTextTest, WhatEachControlShows)
{
    // The document is moved out of the temporary parse result, so doc owns it for the rest of the
    // test.
    auto doc = ParseHtml("<form><input id=a value='typed'><input id=b type=password value='abc'>"
                         "<input id=c type=reset><button id=d> Push  <b>me</b></button>"
                         "<select id=e><option>one<option selected>two</select><input id=f type=checkbox></form>",
                         "http://example.test/", "utf-8")
                   .document;
    auto byId = [&](const char* id) {
        for (NodeId n : doc->AllElements())
            if (doc->GetAttribute(n, "id") == id)
                return n;
        return kNoNode;
    };
    EXPECT_EQ(ControlText(*doc, byId("a")), "typed");
    // One star stands for each character of the value.
    EXPECT_EQ(ControlText(*doc, byId("b")), "***");
    EXPECT_EQ(ControlText(*doc, byId("c")), "Reset");
    // The text comes from nested elements too, with outer spaces dropped and inner ones reduced to
    // one.
    EXPECT_EQ(ControlText(*doc, byId("d")), "Push me");
    EXPECT_EQ(ControlText(*doc, byId("e")), "two");
    EXPECT_EQ(ControlText(*doc, byId("f")), "");
    // A value set later takes precedence over the attribute in the markup.
    doc->SetControlValue(byId("a"), "new value");
    EXPECT_EQ(ControlText(*doc, byId("a")), "new value");
    // A long value is cut on a character boundary.
    std::string longValue;
    // Each character takes two bytes, so the value is 400 bytes long and has to be cut.
    for (int i = 0; i < 200; ++i)
        longValue += "\xC3\xA9";
    doc->SetControlValue(byId("a"), longValue);
    std::string shown = ControlText(*doc, byId("a"));
    EXPECT_LE(shown.size(), 256u);
    // An odd length would mean that the cut left half a character at the end.
    EXPECT_EQ(shown.size() % 2, 0u);
}

// ---- frames ------------------------------------------------------------------------------------------

TEST_F(LayoutTest, FramesShowTheirDocumentsInTheirBoxes)
{
    Lay("<frameset cols=\"100,*\"><frame src=left.html name=l><frame src=right.html name=r></frameset>", 400, 2, 300);
    // The parse only records the frames and their addresses. The documents are attached by hand,
    // and the page must be built again before their text shows up.
    ASSERT_EQ(m_doc->Frames().size(), 2u);
    m_doc->Frames()[0].document = ParseHtml("<body bgcolor=silver>left</body>", m_doc->Frames()[0].url, "").document;
    m_doc->Frames()[1].document = ParseHtml("<body>right</body>", m_doc->Frames()[1].url, "").document;
    LayoutOptions options;
    options.width = 400;
    options.height = 300;
    m_layout.Build(*m_doc, options, m_measurer);
    // The page itself counts as a document, next to the two in the frames.
    ASSERT_EQ(m_layout.Documents().size(), 3u);
    const LayoutItem* left = FindRun("left");
    const LayoutItem* right = FindRun("right");
    ASSERT_TRUE(left && right);
    // An item names its document by an index into Documents(), which is what tells equal node ids
    // of different documents apart.
    EXPECT_EQ(m_layout.Documents()[left->doc], m_doc->Frames()[0].document.get());
    EXPECT_EQ(left->rect.left, 2 + kMargin);
    // The second frame starts after the first one's 100 px; inside it come a 2 px edge and the
    // body's margin, so the text is at 110.
    EXPECT_EQ(right->rect.left, 100 + 2 + kMargin);
    EXPECT_EQ(left->lineTop, right->lineTop);
    // The frames fill the window's height; a frame's background fills its frame.
    EXPECT_GE(m_layout.Height(), 300);
    bool silver = false;
    for (const LayoutBox& box : m_layout.Boxes())
        if (box.kind == BoxKind::Background && box.color == RgbColor(0xC0, 0xC0, 0xC0)) {
            silver = true;
            // The background reaches the outer edge of the frame, although the text inside is
            // inset by the 2 px edge.
            EXPECT_EQ(box.rect.left, 0);
            EXPECT_EQ(box.rect.right, 100);
            EXPECT_EQ(box.rect.bottom, 300);
        }
    EXPECT_TRUE(silver);
    // A hit test in a frame answers with the frame's document.
    HitResult hit = m_layout.HitTest(right->rect.left + 1, right->lineTop + 2, m_measurer);
    EXPECT_EQ(hit.doc, m_doc->Frames()[1].document.get());
    EXPECT_EQ(hit.position.node, right->node);
}

TEST_F(LayoutTest, AnIframeIsABoxThatGrowsWithItsDocument)
{
    Lay("<body>before<iframe src=f.html width=200 height=30></iframe>after</body>");
    ASSERT_EQ(m_doc->Frames().size(), 1u);
    m_doc->Frames()[0].document = ParseHtml("<body>1<br>2<br>3</body>", m_doc->Frames()[0].url, "").document;
    LayoutOptions options;
    m_layout.Build(*m_doc, options, m_measurer);
    const LayoutItem* before = FindRun("before");
    const LayoutItem* three = FindRun("3");
    const LayoutItem* after = FindRun("after");
    EXPECT_GT(three->lineTop, before->lineBottom);
    // The three lines alone take 60 px, twice the height asked for. The box must grow to hold them
    // with the body's margin and its edge, or the text after it would overlap.
    EXPECT_GE(after->lineTop, three->lineBottom + kMargin + 2);
    // Without its document the iframe keeps its size.
    m_doc->Frames()[0].document.reset();
    // The items of the earlier build still refer to the document just freed, so the page has to be
    // built again before anything is looked up.
    m_layout.Build(*m_doc, options, m_measurer);
    // With nothing inside, the box is exactly its attribute's 30 px high.
    EXPECT_EQ(FindRun("after")->lineTop, FindRun("before")->lineBottom + 30);
}

// ---- hit tests, ranges, selection --------------------------------------------------------------------

TEST_F(LayoutTest, HitTestFindsTheTextPositionElementAndLink)
{
    Lay("<body><p id=p>hello <a href=next.html><b>world</b></a></p><img id=i src=x width=50 height=50></body>");
    const LayoutItem* world = FindRun("world");
    // Left and right halves of a character give the offsets either side of it.
    HitResult hit = m_layout.HitTest(world->rect.left + kChar + 3, world->lineTop + 5, m_measurer);
    EXPECT_EQ(hit.doc, m_doc.get());
    EXPECT_EQ(hit.position, (DomPosition{world->node, 1}));
    hit = m_layout.HitTest(world->rect.left + kChar + 5, world->lineTop + 5, m_measurer);
    EXPECT_EQ(hit.position, (DomPosition{world->node, 2}));
    // The node is the innermost element under the point, while the link is found further up among
    // its ancestors.
    EXPECT_TRUE(m_doc->Is(hit.node, Tag::B));
    EXPECT_TRUE(m_doc->Is(hit.link, Tag::A));
    const Document* linkDoc = nullptr;
    EXPECT_EQ(m_layout.LinkAt(world->rect.left + 1, world->lineTop + 1, &linkDoc), hit.link);
    EXPECT_EQ(linkDoc, m_doc.get());
    // Plain text is no link.
    const LayoutItem* hello = FindRun("hello");
    hit = m_layout.HitTest(hello->rect.left + 1, hello->lineTop + 1, m_measurer);
    EXPECT_EQ(hit.link, kNoNode);
    EXPECT_EQ(hit.node, ById("p"));
    // The output for the document may be null when the caller does not need it.
    EXPECT_EQ(m_layout.LinkAt(hello->rect.left + 1, hello->lineTop + 1, nullptr), kNoNode);
    // An image is the element under it.
    const LayoutItem* img = FindItem(ItemKind::Image);
    hit = m_layout.HitTest(img->rect.left + 10, img->rect.top + 10, m_measurer);
    EXPECT_EQ(hit.node, ById("i"));
    // Right of the text on its line: the end of the line.
    hit = m_layout.HitTest(700, world->lineTop + 5, m_measurer);
    // The position snaps to the last offset of the line, but the element is the paragraph, because
    // the point is outside the b element's text.
    EXPECT_EQ(hit.position, (DomPosition{world->node, 5}));
    EXPECT_EQ(hit.node, ById("p"));
    // Far below the page: the body, and the nearest text position above.
    hit = m_layout.HitTest(20, 5000, m_measurer);
    EXPECT_EQ(hit.doc, m_doc.get());
    EXPECT_EQ(hit.node, m_doc->Body());
    EXPECT_NE(hit.position.node, kNoNode);
}

TEST_F(LayoutTest, HitTestOffTheTextGivesTheInnermostBlock)
{
    Lay("<body><table width=300><tr><td id=cell height=200>x</table></body>");
    HitResult hit = m_layout.HitTest(100, 150, m_measurer);
    // The point is well below the only line but within the 200 px of the cell, so the cell answers
    // for the element and its text for the position.
    EXPECT_EQ(hit.node, ById("cell"));
    EXPECT_EQ(hit.position.node, FindRun("x")->node);
}

TEST_F(LayoutTest, SelectionByPositionsGivesItsTextAndTheCoveredParts)
{
    Lay("<body><p>alpha beta</p><p>gamma <i>delta</i></p></body>");
    const LayoutItem* first = FindRun("alpha");
    const LayoutItem* delta = FindRun("delta");
    PageSelection sel;
    sel.doc = m_doc.get();
    // Dragged from the end backwards: the range is still in document order.
    sel.anchor = m_layout.HitTest(delta->rect.left + 2 * kChar, delta->lineTop + 1, m_measurer).position;
    sel.focus = m_layout.HitTest(first->rect.left + 6 * kChar, first->lineTop + 1, m_measurer).position;
    std::string text = sel.Text();
    // Only the ends are checked, so the test does not fix how the break between the paragraphs is
    // written.
    EXPECT_EQ(text.substr(0, 4), "beta");
    EXPECT_EQ(text.substr(text.size() - 8), "gamma de");
    DomRange range = sel.Ordered();
    uint32_t a = 0, b = 0;
    ASSERT_TRUE(m_layout.RangePart(*m_doc, range, *first, &a, &b));
    // The first run is covered from the "b" of "beta" to its end at 10, the last one from its
    // start up to offset 2. The offsets bound a half-open part of the run.
    EXPECT_EQ(a, 6u);
    EXPECT_EQ(b, 10u);
    ASSERT_TRUE(m_layout.RangePart(*m_doc, range, *delta, &a, &b));
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, 2u);
    EXPECT_TRUE(m_layout.RangePart(*m_doc, range, *FindRun("gamma"), &a, &b));
    // Outside the range, and an empty selection, cover nothing.
    sel.focus = sel.anchor;
    EXPECT_TRUE(sel.IsEmpty());
    // range was taken before the focus moved, so its start is still offset 6 in the first run, and
    // even there an empty range covers nothing.
    EXPECT_FALSE(m_layout.RangePart(*m_doc, DomRange{range.start, range.start}, *first, &a, &b));
    EXPECT_FALSE(m_layout.RangePart(*m_doc, DomRange{{delta->node, 3}, {delta->node, 5}}, *first, &a, &b));
    // A drag that leaves the document's text still ends in that document.
    HitResult below = m_layout.HitTest(30, 3000, m_measurer, m_doc.get());
    EXPECT_EQ(below.doc, m_doc.get());
    // Far below the text the last line is used, with x still deciding the place: 30 - 8 = 22 px is
    // in the right half of the third character, so the offset is 3.
    EXPECT_EQ(below.position, (DomPosition{FindRun("gamma")->node, 3}));
}

TEST_F(LayoutTest, RangeRectAndPositionTopLocateFoundText)
{
    std::string html = "<body>";
    for (int i = 0; i < 100; ++i)
        html += "<p>line " + std::to_string(i) + "</p>";
    html += "<p>needle here</p><div id=d>end</div></body>";
    Lay(html);
    DomRange found = m_doc->FindText("needle", 0);
    // Without a hit there would be no range to measure, so the test ends here.
    ASSERT_FALSE(found.IsEmpty());
    LayoutRect r;
    ASSERT_TRUE(m_layout.RangeRect(*m_doc, found, m_measurer, &r));
    const LayoutItem* needle = FindRun("needle");
    EXPECT_EQ(r.left, needle->rect.left);
    EXPECT_EQ(r.right, needle->rect.left + 6 * kChar);
    EXPECT_EQ(r.top, needle->rect.top);
    int top = 0;
    ASSERT_TRUE(m_layout.PositionTop(*m_doc, found.start, &top));
    EXPECT_EQ(top, needle->lineTop);
    // A position in an element instead of a text node gives the top of the element's first line.
    ASSERT_TRUE(m_layout.PositionTop(*m_doc, DomPosition{ById("d"), 0}, &top));
    EXPECT_EQ(top, FindRun("end")->lineTop);
    // A range over an inline element covers its runs.
    Lay("<body>aa <b id=b>bb cc</b> dd</body>");
    ASSERT_TRUE(m_layout.ElementRect(*m_doc, ById("b"), &r));
    // "aa " is three characters, so the b element runs from 8 + 24 = 32 to 8 + 64 = 72.
    EXPECT_EQ(r.left, kMargin + 3 * kChar);
    EXPECT_EQ(r.right, kMargin + 8 * kChar);
    // A position without a node has no place on the page and is reported as a failure.
    EXPECT_FALSE(m_layout.PositionTop(*m_doc, DomPosition{kNoNode, 0}, &top));
}

TEST_F(LayoutTest, RowQueriesReturnWhatTouchesTheRowsOnly)
{
    std::string html = "<body>";
    for (int i = 0; i < 500; ++i)
        html += "row" + std::to_string(i) + "<br>";
    html += "<table bgcolor=red width=100><tr><td height=30000>x</table></body>";
    Lay(html);
    std::vector<uint32_t> items;
    m_layout.ItemsInRows(1000, 1100, &items);
    ASSERT_FALSE(items.empty());
    // The query may return neighbours up to 256 px outside the rows asked for, so callers must
    // still check each item against their own range.
    for (uint32_t i : items)
        EXPECT_TRUE(m_layout.Items()[i].lineBottom > 1000 - 256 && m_layout.Items()[i].lineTop < 1100 + 256);
    // Every item on those rows is there, each once.
    size_t expected = 0;
    // Counts by going through all items. Row 49 spans 988 to 1008 and row 54 spans 1088 to 1108,
    // so rows 49 to 54 touch the range; one that merely ends at 1000 would not.
    for (const LayoutItem& it : m_layout.Items())
        if (it.lineBottom > 1000 && it.lineTop < 1100)
            ++expected;
    size_t got = 0;
    for (uint32_t i : items)
        if (m_layout.Items()[i].lineBottom > 1000 && m_layout.Items()[i].lineTop < 1100)
            ++got;
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(std::is_sorted(items.begin(), items.end()));
    // This finds duplicates only because the list was just shown to be sorted, which puts equal
    // indexes side by side.
    EXPECT_EQ(std::adjacent_find(items.begin(), items.end()), items.end());
    // The tall table's background is found from anywhere inside it.
    std::vector<uint32_t> boxes;
    // The 500 rows end at about 10000 px and the table goes on for 30000 more, so these rows are
    // far from both its top and its bottom.
    m_layout.BoxesInRows(25000, 25010, &boxes);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(m_layout.Boxes()[boxes[0]].color, RgbColor(0xFF, 0, 0));
}

// ---- robustness ---------------------------------------------------------------------------------------

TEST_F(LayoutTest, DeepNestingLaysOutWithoutRecursion)
{
    // Built by hand: the parser would cap the depth.
    Document doc;
    NodeId html = doc.AppendElement(doc.Root(), doc.AtomFor("html"));
    NodeId body = doc.AppendElement(html, doc.AtomFor("body"));
    NodeId n = body;
    const char* tags[] = {"div", "b", "ul", "li", "table", "tr", "td", "span"};
    // Nests 100000 elements, cycling through eight tags that mix blocks, inline elements, lists
    // and tables. A layout that called itself for each level would risk running out of stack.
    for (int i = 0; i < 100000; ++i)
        n = doc.AppendElement(n, doc.AtomFor(tags[i % 8]));
    doc.AppendText(n, "deep");
    // This layout belongs to the local doc, not to m_doc, so helpers that read m_doc are of no use
    // here.
    m_layout.Build(doc, LayoutOptions(), m_measurer);
    // The innermost block is narrow, so the word may be broken: all of it is there.
    std::string shown;
    for (const LayoutItem& it : m_layout.Items())
        if (it.kind == ItemKind::Text)
            shown += m_layout.ItemText(it);
    EXPECT_EQ(shown, "deep");
    HitResult hit = m_layout.HitTest(10, 10, m_measurer);
    EXPECT_EQ(hit.doc, &doc);
}

TEST_F(LayoutTest, HugeWordsAndJunkStayBounded)
{
    std::string junk;
    // The factor is odd, so each stretch of 256 steps yields every byte value once. The product
    // goes up to about 2.4 billion, more than a signed int holds, hence the unsigned arithmetic.
    for (int i = 0; i < 300000; ++i)
        junk += (char)(((unsigned)i * 7919u) % 256u);
    for (const std::string& page : {"<body>" + std::string(2000000, 'w') + "</body>",
                                    "<pre>" + std::string(2000000, 'p') + "</pre>", junk,
                                    std::string("<table><tr><td colspan=99999999>x<td><td><table><tr>")}) {
        Lay(page, 300);
        // Two million characters that may not wrap would be 16 million px wide, so the layout has
        // to cap the width.
        EXPECT_LE(m_layout.Width(), 200000);
        EXPECT_GT(m_layout.Height(), 0);
        for (const LayoutItem& it : m_layout.Items()) {
            // A rectangle with swapped edges would be the sign of a coordinate that overflowed.
            ASSERT_LE(it.rect.left, it.rect.right);
            ASSERT_LE(it.lineTop, it.lineBottom);
        }
    }
}

TEST_F(LayoutTest, AnEmptyDocumentHasAnEmptyPage)
{
    Document doc;
    m_layout.Build(doc, LayoutOptions(), m_measurer);
    // The document has no element below its root, so there is nothing to place, yet the page keeps
    // the default width of 800.
    EXPECT_TRUE(m_layout.Items().empty());
    EXPECT_EQ(m_layout.Width(), 800);
    HitResult hit = m_layout.HitTest(5, 5, m_measurer);
    EXPECT_EQ(hit.doc, &doc);
    // An index of -1 says that no item was hit; the document is still filled in, so callers must
    // test the index before using it.
    EXPECT_EQ(hit.item, -1);
    LayoutRect r;
    EXPECT_FALSE(m_layout.RangeRect(doc, DomRange{{0, 0}, {0, 0}}, m_measurer, &r));
}

}  // namespace
