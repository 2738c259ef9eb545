/*
 * Checks the HTML parser from raw bytes to finished document: tree shape, character references,
 * charset choice, damaged or very large input, and parsing that pauses at scripts. Tree tests
 * parse a literal and compare the document's Dump text with an expected string, while others query
 * links, forms, frames and attributes through the Document. Two tables feed parameterised suites,
 * one for body trees and one for charset detection. The size tests put a time limit on input so
 * large that quadratic work would overrun it. The script tests depend on call order: Continue
 * hands back a script, Write supplies markup, and the next Continue reads that markup first.
 */
#include "engine/core/HtmlParser.h"

#include "engine/core/Charset.h"
#include "engine/core/HtmlEntities.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

using namespace kvengine;

namespace {

const char kBase[] = "http://example.test/dir/page.html";

// The empty hint means no outside word on the charset, so the bytes alone decide it. Dump without
// an argument starts above the html element, which is how a comment placed before it becomes
// visible to a test.
std::string DumpAll(std::string_view html)
{
    return ParseHtml(html, kBase, "").document->Dump();
}

// The body only: most cases are about what the page shows.
std::string DumpBody(std::string_view html)
{
    auto doc = ParseHtml(html, kBase, "").document;
    return doc->Dump(doc->Body());
}

// Binary mode keeps line ends and high bytes as stored, which charset detection depends on. A file
// that cannot be opened gives an empty string and no error, so callers must check for that.
std::string ReadFixture(const char* name)
{
    std::ifstream f(std::string(KORVALO_TEST_DATA) + "/engine/core/" + name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// One markup snippet and the body it must produce. In a dump, text stands in quotes, text that is
// never shown has a # before the quote, an attribute without a value prints as an empty one, and
// void elements have no end tag.
struct TreeCase {
    const char* name;
    const char* html;
    const char* body;  // Dump of the body element
};

class TreeBuilding : public testing::TestWithParam<TreeCase> {};

TEST_P(TreeBuilding, BodyDump)
{
    // The right side is a std::string, so this compares contents and not pointers. The markup is
    // streamed in so that a failure shows the input as well as the two dumps.
    EXPECT_EQ(GetParam().body, DumpBody(GetParam().html)) << GetParam().html;
}

// Adjacent text ends up in one node, so a row also shows where text was joined. In
// EndDivInsideCellStaysInCell the inner end tag cannot reach the div outside the table, so a and b
// join as "ab" in the cell, and only the later end tag closes the div, leaving "c" inside it. In
// BoldAcrossParagraph the end of b comes inside the paragraph: the paragraph becomes a sibling of
// the first b, a second b wraps just the 2, and 3 stays plain.
const TreeCase kTreeCases[] = {
    // Implied end tags.
    {"ParagraphClosesParagraph", "<p>a<p>b", "<body><p>\"a\"</p><p>\"b\"</p></body>"},
    {"BlockClosesParagraph", "<p>a<div>b</div>c", "<body><p>\"a\"</p><div>\"b\"</div>\"c\"</body>"},
    {"ListItems", "<ul><li>a<li>b</ul>after", "<body><ul><li>\"a\"</li><li>\"b\"</li></ul>\"after\"</body>"},
    {"NestedListKeepsOuterItem", "<ul><li>a<ul><li>b</ul><li>c</ul>",
     "<body><ul><li>\"a\"<ul><li>\"b\"</li></ul></li><li>\"c\"</li></ul></body>"},
    {"DefinitionTerms", "<dl><dt>t<dd>d<dt>u</dl>", "<body><dl><dt>\"t\"</dt><dd>\"d\"</dd><dt>\"u\"</dt></dl></body>"},
    {"Options", "<select><option>a<option selected>b</select>",
     "<body><select><option>\"a\"</option><option selected=\"\">\"b\"</option></select></body>"},
    {"HeadingClosesHeading", "<h1>a<h2>b</h1>c", "<body><h1>\"a\"</h1><h2>\"b\"</h2>\"c\"</body>"},
    {"LoneEndParagraph", "a</p>b", "<body>\"a\"<p></p>\"b\"</body>"},
    // Tables.
    {"ImpliedRowsAndBody", "<table><td>a<td>b<tr><td>c</table>",
     "<body><table><tbody><tr><td>\"a\"</td><td>\"b\"</td></tr><tr><td>\"c\"</td></tr></tbody></table></body>"},
    {"TextFosteredOutOfTable", "<table>x<tr><td>c</table>",
     "<body>\"x\"<table><tbody><tr><td>\"c\"</td></tr></tbody></table></body>"},
    {"ElementFosteredOutOfTable", "<table><b>x</b><tr><td>c</table>",
     "<body><b>\"x\"</b><table><tbody><tr><td>\"c\"</td></tr></tbody></table></body>"},
    {"NestedTableInCell", "<table><tr><td>a<table><tr><td>b</table>c</table>",
     "<body><table><tbody><tr><td>\"a\"<table><tbody><tr><td>\"b\"</td></tr></tbody></table>\"c\"</td></tr></tbody>"
     "</table></body>"},
    {"EndDivInsideCellStaysInCell", "<div><table><tr><td>a</div>b</table>c</div>",
     "<body><div><table><tbody><tr><td>\"ab\"</td></tr></tbody></table>\"c\"</div></body>"},
    {"TableSectionsAndCaption", "<table><caption>c<thead><tr><th>h<tbody><tr><td>d</table>",
     "<body><table><caption>\"c\"</caption><thead><tr><th>\"h\"</th></tr></thead><tbody><tr><td>\"d\"</td></tr>"
     "</tbody></table></body>"},
    {"StrayCellOutsideTable", "<td>x</td>", "<body>\"x\"</body>"},
    {"SelectInCellEndsAtCell", "<table><tr><td><select><option>a<td>b</table>",
     "<body><table><tbody><tr><td><select><option>\"a\"</option></select></td><td>\"b\"</td></tr></tbody></table>"
     "</body>"},
    // Misnested formatting.
    {"BoldAcrossParagraph", "<b>1<p>2</b>3</p>", "<body><b>\"1\"</b><p><b>\"2\"</b>\"3\"</p></body>"},
    {"CrossedInlineTags", "<b><i>x</b>y</i>", "<body><b><i>\"x\"</i></b><i>\"y\"</i></body>"},
    {"LinkInsideLinkClosesIt", "<a href=x>1<a href=y>2", "<body><a href=\"x\">\"1\"</a><a href=\"y\">\"2\"</a></body>"},
    {"FormattingReopensAfterBlock", "<p><i>a</p>b", "<body><p><i>\"a\"</i></p><i>\"b\"</i></body>"},
    {"StrayEndTagsIgnored", "a</b></span></table></x>b", "<body>\"ab\"</body>"},
    // Void and raw text elements.
    {"VoidElements", "a<br>b<img src=i.png>c<hr><input name=q>",
     "<body>\"a\"<br>\"b\"<img src=\"i.png\">\"c\"<hr><input name=\"q\"></body>"},
    {"EndBrIsBreak", "a</br>b", "<body>\"a\"<br>\"b\"</body>"},
    {"ImageIsImg", "<image src=x>", "<body><img src=\"x\"></body>"},
    {"ScriptTextIsRaw", "x<script>if (a<b) document.write('</p>');</script>y",
     "<body>\"x\"<script>#\"if (a<b) document.write('</p>');\"</script>\"y\"</body>"},
    {"StyleTextIsHidden", "<p><style>p{}</style>", "<body><p><style>#\"p{}\"</style></p></body>"},
    {"TextareaDecodesEntitiesAndDropsFirstNewline", "<textarea>\nline&amp;<b></textarea>",
     "<body><textarea>\"line&<b>\"</textarea></body>"},
    {"PreDropsFirstNewline", "<pre>\n\nx</pre>", "<body><pre>\"\nx\"</pre></body>"},
    {"PlaintextTakesTheRest", "<plaintext>a</plaintext><b>", "<body><plaintext>\"a</plaintext><b>\"</plaintext></body>"},
    {"XmpIsRawButShown", "<xmp><b>x</b></xmp>", "<body><xmp>\"<b>x</b>\"</xmp></body>"},
    // Tokenizer leniency.
    {"AttributeForms", "<div a=1 B='two' c=\"3 4\" d e = 5 a=dup>",
     "<body><div a=\"1\" b=\"two\" c=\"3 4\" d=\"\" e=\"5\"></div></body>"},
    {"UpperCaseNames", "<DIV CLASS=x><P>y</DIV>", "<body><div class=\"x\"><p>\"y\"</p></div></body>"},
    {"LessThanThatStartsNothing", "a < b <3 <= c", "<body>\"a < b <3 <= c\"</body>"},
    {"Comments", "a<!-- c -->b<!---->c<!-->d<!--x--!>e",
     "<body>\"a\"<!-- c -->\"b\"<!---->\"c\"<!---->\"d\"<!--x-->\"e\"</body>"},
    {"BogusCommentsAndDoctype", "a<!DOCTYPE html><?xml x?></ 3>b", "<body>\"a\"<!--?xml x?--><!-- 3-->\"b\"</body>"},
    {"UnclosedCommentRunsToEnd", "a<!--b<p>c", "<body>\"a\"<!--b<p>c--></body>"},
    {"TagCutByEndOfInputIsDropped", "a<div class=\"x", "<body>\"a\"</body>"},
    {"EmptyEndTag", "a</>b", "<body>\"ab\"</body>"},
    {"UnknownElementsKept", "<foo-bar x=1>t</foo-bar>", "<body><foo-bar x=\"1\">\"t\"</foo-bar></body>"},
    {"CarriageReturnsNormalised", "<pre>a\r\nb\rc</pre>", "<body><pre>\"a\nb\nc\"</pre></body>"},
};

// Row names become test names, so they must be unique and hold only letters, digits or
// underscores, or gtest rejects them.
INSTANTIATE_TEST_SUITE_P(Parser, TreeBuilding, testing::ValuesIn(kTreeCases),
                         [](const testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

TEST(HtmlParser, NulInsideTextBecomesReplacementCharacter)
{
    // The length 3 is needed because a plain C string would end at the NUL. The expected literal
    // is split before b because b is a hex digit and would otherwise be read as part of the \xBD
    // escape.
    EXPECT_EQ("<body>\"a\xEF\xBF\xBD" "b\"</body>", DumpBody(std::string("a\0b", 3)));
}

TEST(HtmlParser, HeadAndBodyPlacement)
{
    // These rows compare the whole document, since the point is which part a node lands in. With a
    // second body tag, attributes are merged and the first value stays: a=1 then b=2 a=3 gives a=1
    // b=2. Content after the end of html still goes into the body, so the line break there joins x
    // as "x\n" and the late paragraph follows it.
    struct Case {
        const char* html;
        const char* dump;
    } cases[] = {
        {"", "<html><head></head><body></body></html>"},
        {"<title>T</title><meta charset=x>text",
         "<html><head><title>#\"T\"</title><meta charset=\"x\"></head><body>\"text\"</body></html>"},
        {"<html lang=en><head><link rel=a></head>\n<body class=b>x</body></html>\n<p>late",
         "<html lang=\"en\"><head><link rel=\"a\"></head><body class=\"b\">\"x\n\"<p>\"late\"</p></body></html>"},
        {"<body a=1>x<body b=2 a=3>", "<html><head></head><body a=\"1\" b=\"2\">\"x\"</body></html>"},
        {"<!-- first -->x", "<!-- first --><html><head></head><body>\"x\"</body></html>"},
        {"<frameset cols=50%,*><frame src=a.html name=left><frameset><frame src=b.html></frameset></frameset>",
         "<html><head></head><frameset cols=\"50%,*\"><frame src=\"a.html\" name=\"left\"><frameset>"
         "<frame src=\"b.html\"></frameset></frameset></html>"},
        // Nothing shown before it: the frameset replaces the implied body.
        {"<html>\n<head><title>t</title></head>\n<div>\n</div><frameset><frame src=a></frameset>",
         "<html><head><title>#\"t\"</title></head><frameset><frame src=\"a\"></frameset></html>"},
        // After text, or an explicit body, it does not.
        {"x<frameset><frame src=a></frameset>", "<html><head></head><body>\"x\"</body></html>"},
        {"<body><frameset><frame src=a></frameset>", "<html><head></head><body></body></html>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.dump, DumpAll(c.html)) << c.html;
}

TEST(HtmlParser, FramesAndIframesBecomeChildDocumentSlots)
{
    // The base element comes before the frameset, so frame addresses must resolve against
    // other.test and not against the page's own address.
    auto doc = ParseHtml("<base href='http://other.test/base/'>"
                         "<frameset><frame src=left.html name=nav><frame name=main></frameset>",
                         kBase, "").document;
    // Fatal on failure, because the next lines index the first two slots directly.
    ASSERT_EQ(2u, doc->Frames().size());
    EXPECT_EQ("http://other.test/base/left.html", doc->Frames()[0].url);
    EXPECT_EQ("nav", doc->Frames()[0].name);
    // The second frame has no src, yet it still gets a slot, so indexes keep matching the order of
    // the frame elements.
    EXPECT_EQ("about:blank", doc->Frames()[1].url);
    EXPECT_EQ(1, doc->FrameIndexByName("main"));
    // A name that no frame carries gives -1, so callers must test the result before using it as an
    // index.
    EXPECT_EQ(-1, doc->FrameIndexByName("nowhere"));
    // Goes the other way, from the element back to its slot number.
    EXPECT_EQ(0, doc->FrameIndexOf(doc->Frames()[0].element));

    auto page = ParseHtml("<p>x<iframe src='../in.html' name=f>fallback <b>text</b></iframe>y", kBase, "").document;
    ASSERT_EQ(1u, page->Frames().size());
    EXPECT_EQ("http://example.test/in.html", page->Frames()[0].url);
    // The iframe's content is fallback text that is never shown.
    EXPECT_EQ("<body><p>\"x\"<iframe src=\"../in.html\" name=\"f\">#\"fallback <b>text</b>\"</iframe>\"y\"</p></body>",
              page->Dump(page->Body()));
}

TEST(HtmlParser, BaseElementSetsTheBaseUrl)
{
    auto doc = ParseHtml("<base href=/root/><base href=http://ignored/><a href=x.html>x</a>", kBase, "").document;
    EXPECT_EQ("http://example.test/root/", doc->BaseUrl());
    // The base changes how links resolve but not the address the document reports as its own.
    EXPECT_EQ(kBase, doc->Url());
    NodeId a = doc->Links().at(0);
    EXPECT_EQ("http://example.test/root/x.html", doc->ResolvedUrlAttribute(a, "href"));
}

TEST(HtmlParser, FormInsideTableOwnsItsControls)
{
    // The form closes at once in the table, but the fields after it still
    // belong to it, as browsers submit them.
    auto doc = ParseHtml("<table><form action=/s><tr><td><input name=q value=v><select name=s><option>o"
                         "</select></td></tr></form></table><input name=outside>", kBase, "").document;
    // The form must be found although it cannot contain the table rows, so ownership of the
    // controls cannot be read off the tree's nesting.
    std::vector<NodeId> forms = doc->Forms();
    ASSERT_EQ(1u, forms.size());
    std::vector<NodeId> controls = doc->FormElements(forms[0]);
    // Two and not three: the input after the form's end tag belongs to no form. The controls come
    // in document order, which the next two checks and the submitted query rely on.
    ASSERT_EQ(2u, controls.size());
    EXPECT_EQ("q", doc->GetAttribute(controls[0], "name"));
    EXPECT_EQ("s", doc->GetAttribute(controls[1], "name"));
    // No option is marked selected and the option has no value attribute, so the first option is
    // sent with its text, giving s=o. The action /s resolves to the root of the host, and the
    // fields go into the query.
    EXPECT_EQ("http://example.test/s?q=v&s=o", doc->BuildSubmission(forms[0]).url);
}

// ---- character references ------------------------------------------------------

TEST(HtmlEntities, DecodeTable)
{
    struct Case {
        const char* in;
        bool attribute;
        const char* out;
    } cases[] = {
        {"&amp;&lt;&gt;&quot;&apos;", false, "&<>\"'"},
        {"&eacute;&Eacute;&nbsp;&euro;&hellip;&mdash;&alpha;&Omega;", false,
         "\xC3\xA9\xC3\x89\xC2\xA0\xE2\x82\xAC\xE2\x80\xA6\xE2\x80\x94\xCE\xB1\xCE\xA9"},
        {"&#65;&#x42;&#X43;&#0068", false, "ABCD"},
        // The C1 range means windows-1252; invalid code points become U+FFFD.
        {"&#128;&#x99;", false, "\xE2\x82\xAC\xE2\x84\xA2"},
        {"&#0;&#xD800;&#x110000;&#99999999999999999999;", false,
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        // Legacy names work without ';', the longest one wins.
        {"&copy 2024 &ampx &notit; &notin;", false, "\xC2\xA9 2024 &x \xC2\xACit; \xE2\x88\x89"},
        // In an attribute, a legacy name followed by a letter, digit or '=' stays text.
        {"?a=1&copy=2&amp=3&lt", true, "?a=1&copy=2&amp=3<"},
        {"?a=1&copy=2", false, "?a=1\xC2\xA9=2"},
        // Not references at all.
        {"& &; &#; &#x; &unknown; &", false, "& &; &#; &#x; &unknown; &"},
        {"&hellip", false, "&hellip"},
    };
    for (const Case& c : cases) {
        // A new string for each row, so that no earlier output can show up in the comparison.
        std::string out;
        DecodeCharacterReferences(c.in, c.attribute, out);
        EXPECT_EQ(c.out, out) << c.in;
    }
}

TEST(HtmlEntities, ReferencesInTextAndAttributes)
{
    // The same name is treated both ways in one parse: &copy=3 stays text in the href, while
    // &copy; decodes in the link text. Dump prints attribute values unescaped, so the title
    // appears as the bare characters.
    EXPECT_EQ("<body><a href=\"?x=1&y=2&copy=3\" title=\"<&>\">\"\xC2\xA9 & <\"</a></body>",
              DumpBody("<a href='?x=1&amp;y=2&copy=3' title=&lt;&amp;&gt;>&copy; & &lt;</a>"));
}

// ---- charset ---------------------------------------------------------------------

struct CharsetCase {
    const char* name;
    // A std::string and not a C string, because the UTF-16 row contains NUL bytes.
    std::string bytes;
    // Charset named from outside the page, as by an HTTP header; empty when there is none.
    const char* hint;
    // Expected name as reported, in lower case whatever the case of the hint.
    const char* charset;
    CharsetSource source;
    const char* text;  // the body's text
};

class CharsetDetection : public testing::TestWithParam<CharsetCase> {};

TEST_P(CharsetDetection, ChoosesAndDecodes)
{
    // Name, source and text are checked separately, since a wrong charset can still give the right
    // text when the bytes are plain ASCII. The result and the document must agree on the name.
    const CharsetCase& c = GetParam();
    ParseResult r = ParseHtml(c.bytes, kBase, c.hint);
    EXPECT_EQ(c.charset, r.charset);
    EXPECT_EQ(c.charset, r.document->Charset());
    // The casts make a mismatch print as plain numbers.
    EXPECT_EQ((int)c.source, (int)r.charsetSource);
    EXPECT_EQ(c.text, r.document->InnerText(r.document->Body()));
}

// These strings are copied into the table below while it is being initialised, so they must stay
// above it: objects in one source file are initialised in the order they are defined.
const std::string kMetaUtf8 = "<meta charset=utf-8><p>caf\xC3\xA9";
// The three last bytes are Cyrillic letters in windows-1251 but accented Latin letters in
// windows-1252, so the resulting text shows which decoder really ran.
const std::string kHttpEquiv1251 =
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"><p>\xCF\xF0\xE8";

// The rows fix the order of precedence: a byte order mark beats the hint, a known hint beats a
// meta, and windows-1252 is left when nothing else applies. An unknown name counts as absent, so
// the next source is tried. In MetaFarDownStillRedecodes the meta comes after 3000 spaces and
// after the accented letter, so text already read must be decoded afresh. The UTF-16 row passes
// its length, 10, because the string would otherwise stop at its first NUL.
const CharsetCase kCharsetCases[] = {
    {"DefaultIsWindows1252", "<p>caf\xE9 \x80", "", "windows-1252", CharsetSource::Default,
     "caf\xC3\xA9 \xE2\x82\xAC"},
    {"MetaCharset", kMetaUtf8, "", "utf-8", CharsetSource::Meta, "caf\xC3\xA9"},
    {"MetaHttpEquiv", kHttpEquiv1251, "", "windows-1251", CharsetSource::Meta,
#ifdef _WIN32
     "\xD0\x9F\xD1\x80\xD0\xB8"
#else
     "\xC3\x8F\xC3\xB0\xC3\xA8"  // not decodable here: read as windows-1252
#endif
    },
    {"HeaderBeatsMeta", "<meta charset=utf-8><p>caf\xE9", "ISO-8859-1", "iso-8859-1", CharsetSource::Hint,
     "caf\xC3\xA9"},
    {"BomBeatsHeader", "\xEF\xBB\xBF<p>caf\xC3\xA9", "windows-1252", "utf-8", CharsetSource::Bom, "caf\xC3\xA9"},
    {"Utf16Bom", std::string("\xFF\xFE<\0p\0>\0\xE9\0", 10), "", "utf-16le", CharsetSource::Bom, "\xC3\xA9"},
    {"UnknownHeaderFallsToMeta", kMetaUtf8, "x-nonsense", "utf-8", CharsetSource::Meta, "caf\xC3\xA9"},
    {"UnknownMetaIgnored", "<meta charset=bogus><p>\xE9", "", "windows-1252", CharsetSource::Default,
     "\xC3\xA9"},
    {"MetaSayingUtf16MeansUtf8", "<meta charset=utf-16><p>caf\xC3\xA9", "", "utf-8", CharsetSource::Meta,
     "caf\xC3\xA9"},
    {"MetaFarDownStillRedecodes", std::string(3000, ' ') + "<p>\xC3\xA9<meta charset=utf-8>", "", "utf-8",
     CharsetSource::Meta, "\xC3\xA9"},
    {"FirstMetaWins", "<meta charset=utf-8><meta charset=windows-1252><p>\xC3\xA9", "", "utf-8",
     CharsetSource::Meta, "\xC3\xA9"},
    // Auto-detection decides from the bytes over the page's own word, and names what it found.
    {"AutoDetectNamesWhatItFound", "<meta charset=windows-1252><p>caf\xC3\xA9", "_autodetect", "utf-8",
     CharsetSource::Hint, "caf\xC3\xA9"},
    {"AutoDetectOfAsciiIsTheDefault", "<meta charset=utf-8><p>abc", "_autodetect_kr", "windows-1252",
     CharsetSource::Hint, "abc"},
    {"MetaAskingForDetectionIgnored", "<meta charset=_autodetect><p>\xE9", "", "windows-1252",
     CharsetSource::Default, "\xC3\xA9"},
};

INSTANTIATE_TEST_SUITE_P(Parser, CharsetDetection, testing::ValuesIn(kCharsetCases),
                         [](const testing::TestParamInfo<CharsetCase>& info) { return std::string(info.param.name); });

TEST(HtmlParser, UnsupportedCharsetIsReportedAndFallsBack)
{
    // The two bytes form one character in Shift_JIS but two in windows-1252, a low quotation mark
    // and a no-break space. Where the decoder is lacking, the requested name is still reported,
    // and only charsetSupported tells that the text was read as something else.
    ParseResult r = ParseHtml("<p>\x82\xA0", kBase, "Shift_JIS");
    EXPECT_EQ("shift_jis", r.charset);
#ifdef _WIN32
    EXPECT_TRUE(r.charsetSupported);
    EXPECT_EQ("\xE3\x81\x82", r.document->InnerText(r.document->Body()));  // HIRAGANA A
#else
    EXPECT_FALSE(r.charsetSupported);
    EXPECT_EQ("\xE2\x80\x9A\xC2\xA0", r.document->InnerText(r.document->Body()));
#endif
}

TEST(HtmlParser, FixturePageWithMetaCharset)
{
    std::string bytes = ReadFixture("meta-latin2.html");
    // Stops here if the fixture could not be read, since an empty page would fail the later checks
    // in misleading ways.
    ASSERT_FALSE(bytes.empty());
    // The address given here is not where the bytes came from; it only serves as the base for the
    // page's links.
    ParseResult r = ParseHtml(bytes, "file:///C:/pages/meta-latin2.html", "");
    EXPECT_EQ("iso-8859-2", r.charset);
    EXPECT_EQ(CharsetSource::Meta, r.charsetSource);
    EXPECT_EQ("Meta charset", r.document->Title());
    std::vector<NodeId> links = r.document->Links();
    ASSERT_EQ(1u, links.size());
    EXPECT_EQ("file:///C:/pages/next.html", r.document->ResolvedUrlAttribute(links[0], "href"));
}

// ---- bad input -------------------------------------------------------------------

double Seconds(std::chrono::steady_clock::time_point since)
{
    // The steady clock cannot jump when the system time is changed, so the limits below measure
    // real elapsed time.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

TEST(HtmlParser, DeepNestingIsFlattenedInLinearTime)
{
    // 100,000 levels of each kind of element that nests; any quadratic step
    // or recursion would take minutes or overflow the stack.
    for (const char* open : {"<div>", "<b>", "<table><tr><td>", "<span><p>", "<ul><li>", "<a><b><div><i>x</a>",
                             "<select><optgroup>", "<font><table>"}) {
        std::string html;
        for (int i = 0; i < 100000; ++i)
            html += open;
        // A marker after the deepest point; finding it later shows that text beyond the depth
        // limit is kept and not dropped.
        html += "end";
        auto t0 = std::chrono::steady_clock::now();
        auto doc = ParseHtml(html, kBase, "").document;
        size_t maxDepth = 0;
        NodeId last = kNoNode;
        // Indexed by node id, with the root's depth left at 0.
        std::vector<size_t> depth(doc->NodeCount(), 0);
        // The walk follows Next instead of recursing, so the test itself cannot exhaust the stack.
        // It needs parents to come before their children, because a node's depth is its parent's
        // depth plus one.
        for (NodeId n = doc->Next(doc->Root()); n != kNoNode; n = doc->Next(n)) {
            if (doc->IsText(n))
                last = n;
            depth[n] = depth[doc->Parent(n)] + 1;
            maxDepth = std::max(maxDepth, depth[n]);
        }
        // The DOM walks of the other parts work over it too.
        std::string text = doc->InnerText(doc->Root());
        std::string saved = doc->Serialize();
        // The clock is still running through the text, serialising and search calls, so the limit
        // covers these walks as well as the parse.
        DomRange found = doc->FindText("end", 0);
        EXPECT_LT(Seconds(t0), 20.0) << open;
        // Depth is bounded by the parser's limit on open elements plus a small margin, far below
        // the 100,000 levels asked for.
        EXPECT_LE(maxDepth, kMaxOpenElements + 8) << open;
        ASSERT_NE(kNoNode, last) << open;
        // Only the tail is compared, because the marker may share its node with text that came
        // before it, such as the x in one of the patterns.
        EXPECT_EQ("end", doc->Text(last).substr(doc->Text(last).size() - 3)) << open;
        EXPECT_FALSE(found.IsEmpty()) << open;
        EXPECT_NE(std::string::npos, text.find("end")) << open;
    }
}

TEST(HtmlParser, StrayEndTagsAgainstADeepStackStayLinear)
{
    // Neither x nor b is ever opened, so each such end tag has nothing to match. Searching all
    // 1500 open spans for 400,000 end tags would take 600 million steps.
    std::string html;
    for (int i = 0; i < 1500; ++i)
        html += "<span>";
    for (int i = 0; i < 200000; ++i)
        html += "</x></b><li>";
    auto t0 = std::chrono::steady_clock::now();
    auto doc = ParseHtml(html, kBase, "").document;
    EXPECT_LT(Seconds(t0), 20.0);
    // Each list item must survive, so speed cannot come from dropping elements.
    EXPECT_EQ(200000u, doc->ElementsByTagName("li").size());
}

TEST(HtmlParser, TagsWithVeryManyAttributesStayLinear)
{
    // Any step that looks the names up one by one against the others would
    // take minutes here.
    const int kCount = 300000;
    std::string attrs;
    for (int i = 0; i < kCount; ++i)
        attrs += " a" + std::to_string(i) + "=" + std::to_string(i);
    attrs += " a0=again";  // a repeated name: the first one counts
    struct Case {
        std::string html;
        const char* tag;
        size_t elements;
    };
    // The three shapes reach attributes by different routes: a single tag, a second body whose
    // attributes are merged into the existing one, and four nested b elements with equal
    // attributes, which must all be kept.
    for (const Case& c : {Case{"<p" + attrs + ">x", "p", 1}, Case{"<body><body" + attrs + ">x", "body", 1},
                          Case{"<b" + attrs + "><b" + attrs + "><b" + attrs + "><b" + attrs + ">x", "b", 4}}) {
        SCOPED_TRACE(c.tag);
        auto t0 = std::chrono::steady_clock::now();
        auto doc = ParseHtml(c.html, kBase, "").document;
        EXPECT_LT(Seconds(t0), 20.0);
        std::vector<NodeId> found = doc->ElementsByTagName(c.tag);
        ASSERT_EQ(c.elements, found.size());
        // One less than the number written, because the repeated a0 is dropped; its value stays
        // "0" and not "again". The last name is checked too, to show that the list was not cut
        // short.
        EXPECT_EQ((size_t)kCount, doc->AttributeCount(found.back()));
        EXPECT_EQ("0", doc->GetAttribute(found.back(), "a0"));
        EXPECT_EQ("299999", doc->GetAttribute(found.back(), "a299999"));
    }
}

TEST(HtmlParser, HugeInputIsLinear)
{
    std::string chunk = "<div class=c><p>Some <b>text</b> &amp; <a href=/x?a=1&b=2>a link</a><br>"
                        "<table><tr><td>1<td>2</table><img src=i.png alt=x></div>\n";
    std::string html;
    // Whole chunks are added until 16 MiB is reached, so the division below is exact. Each chunk
    // holds one link and one image, which makes both counts equal to the number of copies.
    while (html.size() < (16u << 20))
        html += chunk;
    auto t0 = std::chrono::steady_clock::now();
    auto doc = ParseHtml(html, kBase, "").document;
    EXPECT_LT(Seconds(t0), 30.0);
    size_t copies = html.size() / chunk.size();
    EXPECT_EQ(copies, doc->Links().size());
    EXPECT_EQ(copies, doc->Images().size());
}

TEST(HtmlParser, BinaryInputGivesValidTextAndATree)
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(1234);
    for (int round = 0; round < 20; ++round) {
        std::string bytes(20000, '\0');
        for (char& c : bytes)
            c = (char)(rng() % 4 == 0 ? "<>/=\"'&!-"[rng() % 9] : rng() % 256);
        // The same bytes go through different decoders, and whatever these make of invalid
        // sequences, text and attribute values must come out as valid UTF-8.
        for (const char* hint : {"", "utf-8", "utf-16be", "shift_jis"}) {
            ParseResult r = ParseHtml(bytes, kBase, hint);
            const Document& doc = *r.document;
            ASSERT_NE(kNoNode, doc.Body());
            for (NodeId n = doc.Next(doc.Root()); n != kNoNode; n = doc.Next(n)) {
                if (doc.IsText(n)) {
                    ASSERT_TRUE(IsValidUtf8(doc.Text(n)));
                }
                // Asked of each node and not just of elements, so the count has to work for text
                // nodes as well.
                for (size_t i = 0; i < doc.AttributeCount(n); ++i)
                    ASSERT_TRUE(IsValidUtf8(doc.AttributeAt(n, i).value));
            }
        }
    }
}

TEST(HtmlParser, PlainTextIsOnePreformattedBlock)
{
    // Tags and references stay as typed, and only the line end changes, from CR LF to LF. An empty
    // hint leads to the same default charset as for HTML.
    ParseResult r = ParsePlainText("a <b> &amp;\r\nline", "http://h/t.txt", "");
    EXPECT_EQ("<body><pre>\"a <b> &amp;\nline\"</pre></body>", r.document->Dump(r.document->Body()));
    EXPECT_EQ("windows-1252", r.charset);
}

TEST(HtmlScriptParse, StopsAfterEachScriptAndReadsWhatItWroteNext)
{
    HtmlScriptParse parse("<p>a</p><script>one</script><p>b</p><script>two</script><p>c</p>", kBase, "");
    // Continue returns the script element once its end tag has been read, or kNoNode when the
    // input is used up.
    NodeId first = parse.Continue();
    ASSERT_NE(kNoNode, first);
    // One reference serves the whole test, because later Continue calls add to this same document.
    Document& doc = parse.GetDocument();
    EXPECT_EQ("one", doc.TextContent(first));
    // What follows the script is not read yet.
    EXPECT_EQ("<body><p>\"a\"</p><script>#\"one\"</script></body>", doc.Dump(doc.Body()));
    // Written markup comes next, before the rest; an element left open takes what follows.
    parse.Write("<div><i>w</i>");
    NodeId second = parse.Continue();
    ASSERT_NE(kNoNode, second);
    EXPECT_EQ("two", doc.TextContent(second));
    // A script that is itself written is handed out by the next Continue, ahead of the paragraph
    // still waiting in the page.
    parse.Write("<script>three</script>");
    NodeId third = parse.Continue();
    ASSERT_NE(kNoNode, third);
    EXPECT_EQ("three", doc.TextContent(third));
    EXPECT_EQ(kNoNode, parse.Continue());
    EXPECT_EQ("<body><p>\"a\"</p><script>#\"one\"</script><div><i>\"w\"</i><p>\"b\"</p><script>#\"two\"</script>"
              "<script>#\"three\"</script><p>\"c\"</p></div></body>",
              doc.Dump(doc.Body()));
    // Without scripts run, it is the plain parse.
    EXPECT_EQ(ParseHtml("<p>a<script>x</script>b", kBase, "").document->Dump(),
              [] {
                  HtmlScriptParse p("<p>a<script>x</script>b", kBase, "");
                  // Nothing is written between the calls, so stopping at a script must leave no
                  // trace in the tree.
                  while (p.Continue() != kNoNode) {
                  }
                  return p.TakeResult().document->Dump();
              }());
}

TEST(HtmlScriptParse, ALateMetaAfterAScriptReadsThePageNoMoreAgain)
{
    // Before any script, a meta naming another charset still starts the page over.
    HtmlScriptParse early("<meta charset=utf-8><p>\xC3\xA9</p><script>s</script>", kBase, "");
    // The meta is read before the script is returned, so by now the page has been started over as
    // utf-8 and this node belongs to the document that is kept.
    NodeId script = early.Continue();
    ASSERT_NE(kNoNode, script);
    EXPECT_EQ("utf-8", early.Charset());
    EXPECT_EQ(kNoNode, early.Continue());
    EXPECT_EQ("\xC3\xA9", early.GetDocument().InnerText(early.GetDocument().Body()));
    // After a script has run the document stays the one built.
    HtmlScriptParse late("<script>s</script><p>x</p><meta charset=utf-8>", kBase, "");
    ASSERT_NE(kNoNode, late.Continue());
    // Ownership moves to the test while the parse is unfinished, and the next Continue still adds
    // to this document. The final check proves it: the x comes after the script. The pointer must
    // therefore stay alive until parsing is done.
    std::unique_ptr<Document> doc = late.ReleaseDocument();
    EXPECT_EQ(kNoNode, late.Continue());
    // The meta is ignored for decoding now, since starting over would discard a tree that a script
    // may already have used.
    EXPECT_EQ("windows-1252", late.Charset());
    EXPECT_EQ("x", doc->InnerText(doc->Body()));
}

TEST(Dom, MarkupOfAnElementAndCopiesFromAnotherDocument)
{
    auto doc = ParseHtmlUtf8("<div id=d><b title='a&quot;'>x</b>y</div>", kBase);
    NodeId div = doc->ElementsByTagName("div")[0];
    // The reference in the title is decoded when parsed and must be escaped again here, or the
    // quote would end the attribute early.
    EXPECT_EQ("<b title=\"a&quot;\">x</b>y", doc->InnerHtml(div));
    EXPECT_EQ("<div id=\"d\"><b title=\"a&quot;\">x</b>y</div>", doc->OuterHtml(div));
    auto other = ParseHtmlUtf8("<i>1</i><!--c--><u>2</u>", kBase);
    // Copies go in before the node given as second argument, here the div's first child. The
    // result lists only the three top-level copies, i, the comment and u, and not the text inside
    // them.
    std::vector<NodeId> made = doc->ImportChildren(div, doc->FirstChild(div), *other, other->Body());
    ASSERT_EQ(3u, made.size());
    EXPECT_EQ("<i>1</i><!--c--><u>2</u><b title=\"a&quot;\">x</b>y", doc->InnerHtml(div));
}

TEST(HtmlParser, GeneratedUtf8PagesIgnoreMeta)
{
    // The two bytes are one accented letter in UTF-8; had the meta been obeyed, they would come
    // out as two characters.
    auto doc = ParseHtmlUtf8("<meta charset=windows-1252><title>Error</title><p>\xC3\xA9", "res://x/error.htm");
    EXPECT_EQ("utf-8", doc->Charset());
    EXPECT_EQ("Error", doc->Title());
    EXPECT_EQ("\xC3\xA9", doc->InnerText(doc->Body()));
}

}  // namespace
