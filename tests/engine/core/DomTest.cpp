/*
 * Checks the document tree as parsed pages leave it: collections, attributes, visible text,
 * searching, form state and submission, and writing the tree back as markup. Nearly every test
 * parses a small page through Parse, picks nodes by tag, name or position, and compares strings.
 * Nodes are plain ids that mean something only together with their document, so the document must
 * outlive their use. Searches and ranges share one notion of position, a node with an offset, and
 * form tests change a control's state apart from its attributes, which is what reset returns to.
 */
#include "engine/core/Dom.h"
#include "engine/core/HtmlParser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

using namespace kvengine;

namespace {

std::unique_ptr<Document> Parse(std::string_view html, std::string_view charset = "windows-1252")
{
    return ParseHtml(html, "http://example.test/dir/page.html", charset).document;
}

// Turns nodes into strings that can be compared as one list: the given attribute of each, or its
// tag name when attr is null.
std::vector<std::string> Names(const Document& doc, const std::vector<NodeId>& nodes, const char* attr)
{
    std::vector<std::string> out;
    for (NodeId n : nodes)
        out.emplace_back(attr ? doc.GetAttribute(n, attr) : doc.TagNameOf(n));
    return out;
}

// Gives the first match in document order. Radio buttons of a group share a name, so tests that
// need a particular one look for its value instead.
NodeId ByName(const Document& doc, const char* name)
{
    for (NodeId n : doc.AllElements())
        if (doc.GetAttribute(n, "name") == name)
            return n;
    return kNoNode;
}

// ---- collections ----------------------------------------------------------------

TEST(Dom, Collections)
{
    auto doc = Parse("<title>t</title><a name=anchor>no href</a><a href=1>1</a><p><img src=i1>"
                     "<map><area href=2><area nohref></map><A HREF=3>3</A><img src=i2>"
                     "<form name=f1></form><form name=f2></form>");
    // Links takes A and AREA together in document order, and only those with an href: the named
    // anchor and the nohref area are left out.
    EXPECT_EQ((std::vector<std::string>{"1", "2", "3"}), Names(*doc, doc->Links(), "href"));
    EXPECT_EQ((std::vector<std::string>{"i1", "i2"}), Names(*doc, doc->Images(), "src"));
    EXPECT_EQ((std::vector<std::string>{"f1", "f2"}), Names(*doc, doc->Forms(), "name"));
    // The markup has no html, head or body tags; the parser made them, and they count as elements
    // like the rest.
    EXPECT_EQ((std::vector<std::string>{"html", "head", "title", "body", "a", "a", "p", "img", "map", "area", "area",
                                        "a", "img", "form", "form"}),
              Names(*doc, doc->AllElements(), nullptr));
    EXPECT_EQ(3u, doc->ElementsByTagName("A").size());
    // The second argument limits the search to what lies below that node, here the two areas of
    // the map.
    EXPECT_EQ(2u, doc->ElementsByTagName("area", doc->FirstElement(Tag::Map)).size());
    EXPECT_TRUE(doc->ElementsByTagName("nosuchtag").empty());
    EXPECT_TRUE(doc->Is(doc->Head(), Tag::Head));
    EXPECT_TRUE(doc->Is(doc->Body(), Tag::Body));
    EXPECT_TRUE(doc->Is(doc->DocumentElement(), Tag::Html));
}

TEST(Dom, FragmentTargetPrefersAnIdThenAnAnchorName)
{
    auto doc = Parse("<p name=late>p</p><a name=late>first a</a><div id=late>div</div>"
                     "<a name=only>a</a><span id=Case>s</span><h2 id=\"caf\xC3\xA9\">h</h2>"
                     "<b id=\"50%\">pct</b><a id=\"\">empty</a>",
                     "utf-8");
    struct Case {
        const char* fragment;
        const char* text;  // the target's text; nullptr: none
    };
    // For "late" the div wins though it comes last: an id goes before an anchor's name, and the
    // name on the <p> does not count at all. Fragments are percent-decoded, so caf%C3%A9 finds the
    // heading, while an incomplete escape as in "50%" is matched as it stands. Case matters, and
    // an empty fragment finds nothing even though an element has an empty id.
    for (Case c : {Case{"late", "div"}, Case{"only", "a"}, Case{"Case", "s"}, Case{"case", nullptr},
                   Case{"caf%C3%A9", "h"}, Case{"50%", "pct"}, Case{"50%2", nullptr}, Case{"nothing", nullptr},
                   Case{"", nullptr}}) {
        SCOPED_TRACE(c.fragment);
        NodeId n = doc->FragmentTarget(c.fragment);
        if (!c.text) {
            EXPECT_EQ(kNoNode, n);
            continue;
        }
        // An assertion, because InnerText below needs a real node.
        ASSERT_NE(kNoNode, n);
        EXPECT_EQ(c.text, doc->InnerText(n));
    }
}

TEST(Dom, DocumentsFreedAsTheirThreadEndsAreFreedCleanly)
{
    // Documents keep the memory of those gone for the next one on their
    // thread. One that a thread-local object owns is freed after that store
    // is gone, and must not touch it (the sanitizers see it if it does).
#ifdef _WIN32
    GTEST_SKIP() << "the mingw runtime frees a thread's thread-local storage before all of their destructors ran";
#endif
    // Ties the document's lifetime to the thread: a thread-local Holder destroys it only as the
    // thread ends.
    struct Holder {
        std::unique_ptr<Document> doc;
    };
    // One text of 200000 bytes and 3000 elements with distinct classes make the document take a
    // good deal of memory, for texts and nodes alike.
    std::string html = "<p id=a title=t>" + std::string(200000, 'x') + "</p>";
    for (int i = 0; i < 3000; ++i)
        html += "<b class=c" + std::to_string(i) + ">y</b>";
    std::string text;
    std::thread([&] {
        // Declared before the first Parse on this thread, so it is constructed first; thread-local
        // objects are destroyed in reverse order, which leaves the document for last.
        static thread_local Holder holder;
        Parse(html);  // its memory is kept for the next document
        holder.doc = Parse(html);
        // Copied to a string outside the thread, because the document is gone once join returns.
        text = holder.doc->InnerText(holder.doc->FragmentTarget("a"));
    }).join();
    EXPECT_EQ(std::string(200000, 'x'), text);
    // The main thread must still be able to parse after another thread has taken its store down.
    auto doc = Parse(html);
    EXPECT_EQ(std::string(200000, 'x'), doc->InnerText(doc->FragmentTarget("a")));
}

TEST(Dom, BodyAttributesAndParents)
{
    auto doc = Parse("<body background=img/bg.gif bgcolor=#FFEEDD text=black><p><a href=x><b>bold</b></a>");
    NodeId body = doc->Body();
    EXPECT_EQ("#FFEEDD", doc->GetAttribute(body, "bgcolor"));
    EXPECT_EQ("http://example.test/dir/img/bg.gif", doc->ResolvedUrlAttribute(body, "background"));
    // A missing attribute gives an empty string, not the address of the page, which resolving an
    // empty URL would give.
    EXPECT_EQ("", doc->ResolvedUrlAttribute(body, "nothere"));
    NodeId b = doc->FirstElement(Tag::B);
    NodeId a = doc->ParentElement(b);
    EXPECT_TRUE(doc->Is(a, Tag::A));
    EXPECT_TRUE(doc->Is(doc->ParentElement(a), Tag::P));
    // The html element does have a parent, the document's root, but that is no element, so the
    // answer is none.
    EXPECT_EQ(kNoNode, doc->ParentElement(doc->DocumentElement()));
    EXPECT_TRUE(doc->IsAncestorOf(body, b));
    EXPECT_FALSE(doc->IsAncestorOf(b, body));
}

TEST(Dom, SetAttributeKeepsOtherElementsIntact)
{
    auto doc = Parse("<p id=1 class=a>x</p><p id=2 class=b>y</p>");
    std::vector<NodeId> ps = doc->ElementsByTagName("p");
    doc->SetAttribute(ps[0], "style", "color:red");  // the first element's list moves
    doc->SetAttribute(ps[0], "class", "changed");
    doc->SetAttribute(ps[1], "class", "c");
    // A new attribute goes to the end of the list, while a changed one keeps its place: class
    // stays before style.
    EXPECT_EQ("<p id=\"1\" class=\"changed\" style=\"color:red\">\"x\"</p>", doc->Dump(ps[0]));
    // The second element has its own value and still just two attributes, so growing the first
    // list took nothing from its neighbour.
    EXPECT_EQ("<p id=\"2\" class=\"c\">\"y\"</p>", doc->Dump(ps[1]));
}

TEST(Dom, Title)
{
    // Runs of white space become one space, the ends are trimmed and entities are decoded.
    EXPECT_EQ("A title & more", Parse("<title>\n  A \t title &amp; more </title>")->Title());
    EXPECT_EQ("", Parse("<p>no title")->Title());
    // The title counts even where the parser meets it after body text.
    EXPECT_EQ("Late", Parse("<p>x<title>Late</title>")->Title());
}

// ---- text ---------------------------------------------------------------------

TEST(Dom, InnerText)
{
    struct Case {
        const char* html;
        // Lines end in CR LF. A block starts a new line, and each <br> adds a break, so two of
        // them leave an empty line. Table cells are parted by a space and rows by a line break. In
        // <pre> spaces are kept, and a bare line feed becomes CR LF.
        const char* text;
    } cases[] = {
        {"<p>  a \n  b  </p>", "a b"},
        {"a<script>hidden()</script><style>p{}</style>b", "ab"},
        {"<p>one</p><p>two</p>three", "one\r\ntwo\r\nthree"},
        {"a<br>b<br><br>c", "a\r\nb\r\n\r\nc"},
        {"<pre>  x\n  y</pre>z", "  x\r\n  y\r\nz"},
        {"<b>bo</b><i>ld</i> <span>word</span>", "bold word"},
        {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "a b\r\nc"},
        {"<ul><li>x<li>y</ul>", "x\r\ny"},
    };
    for (const Case& c : cases) {
        auto doc = Parse(c.html);
        EXPECT_EQ(c.text, doc->InnerText(doc->Body())) << c.html;
    }
    auto doc = Parse("<p>a<b>b<i>c</i></b>d");
    EXPECT_EQ("bc", doc->InnerText(doc->FirstElement(Tag::B)));
    // A text node can be asked directly, not only an element.
    EXPECT_EQ("c", doc->InnerText(doc->FirstChild(doc->FirstElement(Tag::I))));
    // TextContent takes all text below a node, script included, where InnerText leaves out what is
    // not shown.
    EXPECT_EQ("hidden()", Parse("<script>hidden()</script>")->TextContent(0));
}

// ---- find -----------------------------------------------------------------------

struct Found {
    // Kept apart from the text, so a failed row tells a search that found nothing from one that
    // found the wrong thing.
    bool found;
    std::string text;
};

Found FindIn(const Document& doc, const char* what, unsigned flags, DomPosition from = DomPosition())
{
    // With no start given, the default position means the whole document: a forward search begins
    // at its start, a backward one at its end.
    DomRange r = doc.FindText(what, flags, from);
    return {!r.IsEmpty(), r.IsEmpty() ? std::string() : doc.RangeText(r)};
}

TEST(Dom, FindTextOptions)
{
    auto doc = Parse("<p>The Cat sat on the <b>concat</b>enated mat.</p><script>cat</script>"
                     "<p>Caf\xC3\x89 \xD0\x9C\xD0\xB8\xD1\x80   wide   space</p>",
                     "utf-8");
    struct Case {
        const char* what;
        unsigned flags;
        bool found;
        const char* text;
    } cases[] = {
        {"cat", 0, true, "Cat"},
        {"cat", Document::kFindMatchCase, true, "cat"},  // inside "concat": the script's "cat" is hidden
        {"cat", Document::kFindWholeWord, true, "Cat"},
        {"concatenated", Document::kFindWholeWord, true, "concatenated"},  // across the bold
        {"cat", Document::kFindWholeWord | Document::kFindMatchCase, false, ""},
        {"CAF\xC3\xA9", 0, true, "Caf\xC3\x89"},
        {"\xD0\xBC\xD0\x98\xD0\xA0", 0, true, "\xD0\x9C\xD0\xB8\xD1\x80"},
        {"wide space", 0, true, "wide space"},
        {"mat. caf", 0, true, "mat.\r\nCaf"},  // a block boundary reads as white space
        {"dog", 0, false, ""},
        {"", 0, false, ""},
    };
    // The search runs over the visible text and not over single nodes, so "concatenated" matches
    // across the bold end tag and is one whole word. With both flags "cat" fails, because the only
    // lower-case one lies inside that word. Case folding reaches accented Latin and Cyrillic
    // letters, and a run of spaces in the page matches the single space searched for.
    for (const Case& c : cases) {
        Found f = FindIn(*doc, c.what, c.flags);
        EXPECT_EQ(c.found, f.found) << c.what;
        EXPECT_EQ(c.text, f.text) << c.what;
    }
}

TEST(Dom, FindTextNextAndPrevious)
{
    auto doc = Parse("<p>x one</p><p>two one</p><p>one</p>");
    std::vector<DomRange> forward;
    DomPosition from;
    // One turn more than there are matches, so a surplus hit or a search that stays in place would
    // spoil the count of 3.
    for (int i = 0; i < 4; ++i) {
        DomRange r = doc->FindText("one", 0, from);
        if (r.IsEmpty())
            break;
        forward.push_back(r);
        // Going on from the end of the hit moves the search forward; from its start it would find
        // the same one again.
        from = r.end;
    }
    // An assertion, since the lines below index the list up to 2.
    ASSERT_EQ(3u, forward.size());
    EXPECT_LT(doc->ComparePositions(forward[0].end, forward[1].start), 0);
    EXPECT_LT(doc->ComparePositions(forward[1].end, forward[2].start), 0);
    // Backwards from the last match's start finds the one before it.
    DomRange back = doc->FindText("one", Document::kFindBackwards, forward[2].start);
    EXPECT_TRUE(back.start == forward[1].start && back.end == forward[1].end);
    DomRange last = doc->FindText("one", Document::kFindBackwards);
    EXPECT_TRUE(last.start == forward[2].start);
    EXPECT_TRUE(doc->FindText("one", Document::kFindBackwards, forward[0].start).IsEmpty());
    // A start given as an element position: from the second paragraph on.
    NodeId p2 = doc->ElementsByTagName("p")[1];
    // In an element, the offset counts children: {p2, 0} is the point before the second
    // paragraph's first child.
    DomRange inP2 = doc->FindText("one", 0, DomPosition{p2, 0});
    EXPECT_TRUE(inP2.start == forward[1].start);
}

// Every hit of a forward walk, each search starting at the last hit's end.
std::vector<std::string> WalkFinds(const Document& doc, const char* what, unsigned flags)
{
    std::vector<std::string> hits;
    DomPosition from;
    // Stops at the first empty range; the limit of 100 ends the walk should a search ever fail to
    // move on.
    for (DomRange r; !(r = doc.FindText(what, flags, from)).IsEmpty() && hits.size() < 100; from = r.end)
        hits.push_back(doc.RangeText(r) + "@" + std::to_string(r.start.offset));
    return hits;
}

TEST(Dom, FindTextKeepsUpWithChangesAfterAFind)
{
    auto doc = Parse("<p id=p>one <b>tw</b>o one</p><script>two</script>");
    NodeId p = doc->FirstElement(Tag::P);
    NodeId first = doc->FirstChild(p);
    EXPECT_EQ(WalkFinds(*doc, "two", 0), std::vector<std::string>{"two@0"});  // split by <b>, not the script's
    EXPECT_EQ(WalkFinds(*doc, "one", 0), (std::vector<std::string>{"one@0", "one@2"}));

    // The steps build on one another and must run in this order: each list of hits assumes the
    // changes before it. "xx one one " gives 3 and 7, extending it adds 11, and taking that node
    // out leaves only the hits of the other two.
    struct {
        const char* change;
        std::function<void()> apply;
        std::vector<std::string> ones;
    } const steps[] = {
        {"a text set", [&] { doc->SetText(first, "xx one one "); }, {"one@3", "one@7", "one@2"}},
        {"a text extended", [&] { doc->AppendToText(first, "one "); }, {"one@3", "one@7", "one@11", "one@2"}},
        {"a node added", [&] { doc->AppendText(p, " one"); }, {"one@3", "one@7", "one@11", "one@2", "one@1"}},
        {"a node taken out", [&] { doc->Detach(first); }, {"one@2", "one@1"}},
        {"a node moved in front", [&] { doc->Reparent(doc->LastChild(p), p, doc->FirstChild(p)); },
         {"one@1", "one@2"}},
    };
    // The version is read before the change, so the check proves that each kind of edit moves it;
    // text kept from an earlier find would give the old hits.
    for (const auto& step : steps) {
        uint64_t before = doc->Version();
        step.apply();
        EXPECT_NE(before, doc->Version()) << step.change;
        EXPECT_EQ(WalkFinds(*doc, "one", 0), step.ones) << step.change;
    }
    // Folded and exact searches over the same kept text.
    doc->SetText(doc->FirstChild(p), "One oNe");
    // The paragraph now holds "One oNe", "tw" and "o one": one exact hit, three when case is
    // ignored. The exact search is repeated at the end to show that the folded one did not leave
    // its text behind for it.
    EXPECT_EQ(WalkFinds(*doc, "one", Document::kFindMatchCase).size(), 1u);
    EXPECT_EQ(WalkFinds(*doc, "one", 0).size(), 3u);
    EXPECT_EQ(WalkFinds(*doc, "one", Document::kFindMatchCase).size(), 1u);
}

TEST(Dom, FindTextStepsThroughALongTextNode)
{
    // One text node of many words and runs of white space: each step starts
    // inside it, after the last hit.
    std::string body;
    // Multiples of 7 from 0 to 497 give 72 needles, below the limit of 100 in WalkFinds.
    for (int i = 0; i < 500; ++i)
        body += i % 7 == 0 ? "needle  \n " : "hay ";
    auto doc = Parse("<p>" + body + "</p>");
    std::vector<std::string> hits = WalkFinds(*doc, "needle", 0);
    ASSERT_EQ(hits.size(), 72u);
    // Each hit reads "needle@" and an offset, so the number starts at character 7. Rising offsets
    // show that no hit was repeated or skipped back.
    for (size_t i = 1; i < hits.size(); ++i)
        EXPECT_LT(std::stoul(hits[i - 1].substr(7)), std::stoul(hits[i].substr(7))) << i;
    // The position order follows the text.
    NodeId text = doc->FirstChild(doc->FirstElement(Tag::P));
    EXPECT_LT(doc->PositionOrder({text, 5}), doc->PositionOrder({text, 6}));
    // The point before an element's first child comes ahead of a point inside that child's text.
    EXPECT_LT(doc->PositionOrder({doc->FirstElement(Tag::P), 0}), doc->PositionOrder({text, 1}));
}

TEST(Dom, RangeTextAndPositions)
{
    auto doc = Parse("<p>alpha <b>beta</b> gamma</p>");
    NodeId p = doc->FirstElement(Tag::P);
    NodeId alpha = doc->FirstChild(p);
    NodeId gamma = doc->LastChild(p);
    // Text offsets cut inside the nodes: "alpha " from 2 is "pha ", and " gamma" up to 3 is " ga".
    EXPECT_EQ("pha beta ga", doc->RangeText({{alpha, 2}, {gamma, 3}}));
    EXPECT_EQ("alpha beta gamma", doc->RangeText({{p, 0}, {p, 3}}));
    // Child offsets take whole children: 1 to 3 leaves out the first text and keeps <b> and the
    // last one.
    EXPECT_EQ("beta gamma", doc->RangeText({{p, 1}, {p, 3}}));
    EXPECT_EQ("", doc->RangeText({{gamma, 3}, {alpha, 2}}));  // reversed
    EXPECT_LT(doc->ComparePositions({alpha, 5}, {gamma, 0}), 0);
    EXPECT_GT(doc->ComparePositions({gamma, 0}, {p, 1}), 0);
    // The two points look the same on the page, yet the one in the parent sorts before the one in
    // the text, so they are not equal.
    EXPECT_LT(doc->ComparePositions({p, 0}, {alpha, 0}), 0);
    EXPECT_EQ(0, doc->ComparePositions({alpha, 1}, {alpha, 1}));
}

// ---- form controls -----------------------------------------------------------

const char kForm[] =
    "<form name=f id=f action=search.cgi?old=1#top>"
    "<input name=q value='caf\xC3\xA9 &amp; \xE2\x82\xAC'>"
    "<input type=PASSWORD name=pw>"
    "<input type=checkbox name=c1 checked><input type=checkbox name=c2 value=yes>"
    "<input type=radio name=r value=a checked><input type=radio name=r value=b>"
    "<input type=hidden name=h value=hv><input type=text name=dis value=x disabled>"
    "<input type=bogus name=t2>"
    "<select name=s><option>first<option value=v2 selected>second<optgroup><option>third</optgroup></select>"
    "<select name=m multiple><option selected>m1<option>m2<option selected>m3</select>"
    "<textarea name=ta>\nline1\nline2</textarea>"
    "<input type=submit name=go value=Go><button name=b2 value=bv>B</button><input type=image name=img>"
    "<input type=reset name=rs>"
    "</form>"
    "<form name=g><input type=radio name=r value=other checked></form>"
    "<input name=outer form=f value=o>";

TEST(Dom, ControlTypesAndDefaults)
{
    auto doc = Parse(kForm, "utf-8");
    struct Case {
        const char* name;
        const char* type;
        // What the control holds without any user change. A checkbox with no value attribute gives
        // "on", a textarea loses the line feed right after its tag, and a multiple select gives
        // the value of its first selected option.
        const char* value;
        bool checked;
    } cases[] = {
        {"q", "text", "caf\xC3\xA9 & \xE2\x82\xAC", false},
        {"pw", "password", "", false},
        {"c1", "checkbox", "on", true},
        {"c2", "checkbox", "yes", false},
        {"h", "hidden", "hv", false},
        {"t2", "text", "", false},
        {"s", "select-one", "v2", false},
        {"m", "select-multiple", "m1", false},
        {"ta", "textarea", "line1\nline2", false},
        {"go", "submit", "Go", false},
        {"b2", "submit", "bv", false},
        {"rs", "reset", "", false},
    };
    for (const Case& c : cases) {
        NodeId n = ByName(*doc, c.name);
        ASSERT_NE(kNoNode, n) << c.name;
        // The type comes back in lower case, and an unknown one such as "bogus" counts as "text".
        EXPECT_EQ(c.type, doc->ControlType(n)) << c.name;
        EXPECT_EQ(c.value, doc->ControlValue(n)) << c.name;
        EXPECT_EQ(c.checked, doc->ControlChecked(n)) << c.name;
    }
    NodeId s = ByName(*doc, "s");
    std::vector<NodeId> options = doc->SelectOptions(s);
    // The option inside the optgroup counts too, with the next index after the others.
    ASSERT_EQ(3u, options.size());
    EXPECT_EQ(1, doc->SelectedIndex(s));
    // An option without a value attribute uses its text as the value.
    EXPECT_EQ("first", doc->OptionValue(options[0]));
    EXPECT_EQ("third", doc->OptionValue(options[2]));
    EXPECT_EQ(0, doc->SelectedIndex(ByName(*doc, "m")));
    struct Selected {
        const char* html;
        int index;
    } selected[] = {
        {"<select><option>a<option>b</select>", 0},  // a single select always shows one
        {"<select><option selected>a<option selected>b</select>", 1},
        {"<select></select>", -1},
        {"<select multiple><option>a</select>", -1},
    };
    for (const Selected& c : selected) {
        auto page = Parse(c.html);
        EXPECT_EQ(c.index, page->SelectedIndex(page->FirstElement(Tag::Select))) << c.html;
    }
}

TEST(Dom, FormElementsIncludeTheFormAttribute)
{
    auto doc = Parse(kForm, "utf-8");
    std::vector<NodeId> forms = doc->Forms();
    ASSERT_EQ(2u, forms.size());
    std::vector<NodeId> controls = doc->FormElements(forms[0]);
    // Sixteen controls lie inside the form, among them the buttons and the disabled field; the
    // seventeenth stands after both forms and joins by form=f, which names the form's id.
    EXPECT_EQ(17u, controls.size());
    EXPECT_EQ("outer", doc->GetAttribute(controls.back(), "name"));
    EXPECT_EQ(forms[0], doc->FormOf(controls.back()));
    EXPECT_EQ(1u, doc->FormElements(forms[1]).size());
    // A node that is no control and lies in no form has no owner.
    EXPECT_EQ(kNoNode, doc->FormOf(doc->Body()));
}

TEST(Dom, UserChangesAndReset)
{
    auto doc = Parse(kForm, "utf-8");
    NodeId q = ByName(*doc, "q"), c1 = ByName(*doc, "c1"), s = ByName(*doc, "s"), ta = ByName(*doc, "ta");
    std::vector<NodeId> radios = doc->ElementsByTagName("input");
    NodeId ra = kNoNode, rb = kNoNode, rOther = kNoNode;
    // Both forms use the name "r" for their radio buttons, so the value tells them apart.
    for (NodeId n : radios) {
        if (doc->GetAttribute(n, "value") == "a") ra = n;
        if (doc->GetAttribute(n, "value") == "b") rb = n;
        if (doc->GetAttribute(n, "value") == "other") rOther = n;
    }
    doc->SetControlValue(q, "typed");
    doc->SetControlValue(ta, "new text");
    doc->SetControlChecked(c1, false);
    // Checking one button must clear its partner, which the test never unchecks itself.
    doc->SetControlChecked(rb, true);
    // Setting a select's value selects the option with that value, here index 2, inside the
    // optgroup.
    doc->SetControlValue(s, "third");
    EXPECT_EQ("typed", doc->ControlValue(q));
    EXPECT_EQ("new text", doc->ControlValue(ta));
    EXPECT_FALSE(doc->ControlChecked(c1));
    // One radio of a group per form: the other form's group is separate.
    EXPECT_FALSE(doc->ControlChecked(ra));
    EXPECT_TRUE(doc->ControlChecked(rb));
    EXPECT_TRUE(doc->ControlChecked(rOther));
    EXPECT_EQ(2, doc->SelectedIndex(s));
    doc->SetControlValue(s, "no such option");
    // A value no option has leaves nothing selected, even in a single select, which would
    // otherwise show its first option.
    EXPECT_EQ(-1, doc->SelectedIndex(s));
    doc->SetSelectedIndex(s, 0);
    EXPECT_EQ("first", doc->ControlValue(s));
    // The markup is untouched: reset goes back to it.
    EXPECT_EQ("caf\xC3\xA9 & \xE2\x82\xAC", doc->GetAttribute(q, "value"));
    // Discards the state set above and shows the markup's again: the select goes back to index 1,
    // its option marked selected, and not to the 0 set last.
    doc->ResetForm(doc->Forms()[0]);
    EXPECT_EQ("caf\xC3\xA9 & \xE2\x82\xAC", doc->ControlValue(q));
    EXPECT_TRUE(doc->ControlChecked(c1));
    EXPECT_TRUE(doc->ControlChecked(ra));
    EXPECT_EQ(1, doc->SelectedIndex(s));
}

TEST(Dom, SubmissionGetEncodesInTheDocumentCharset)
{
    auto doc = Parse(kForm, "utf-8");
    NodeId form = doc->Forms()[0];
    // Fields go in document order. The form's data replaces the query "old=1" of the action while
    // "#top" stays at the end. Left out are the unchecked box, the unchecked radio, the disabled
    // field, the reset button and the submit buttons not pressed; empty fields are still sent. The
    // multiple select sends m twice, and the line feed in the textarea goes as %0D%0A.
    FormSubmission sub = doc->BuildSubmission(form, ByName(*doc, "go"));
    EXPECT_EQ("GET", sub.method);
    EXPECT_EQ("http://example.test/dir/search.cgi?q=caf%C3%A9+%26+%E2%82%AC&pw=&c1=on&r=a&h=hv&t2=&s=v2&m=m1&m=m3"
              "&ta=line1%0D%0Aline2&go=Go&outer=o#top",
              sub.url);
    EXPECT_EQ("", sub.body);

    // windows-1252 has é and €; a character it lacks goes as a numeric
    // reference. An image button sends where it was clicked.
    auto latin = Parse("<form><input name=q value='caf\xE9 \x80 &alpha;'><input type=submit name=go value=Go>"
                       "<input type=image name=img></form>",
                       "windows-1252");
    FormSubmission img = latin->BuildSubmission(latin->Forms()[0], ByName(*latin, "img"));
    // The alpha first becomes "&#945;", and then its "&", "#" and ";" are percent-encoded, giving
    // %26%23945%3B. Without an action the form goes to the page's own address. The unpressed Go
    // button is not sent, and the coordinates are 0 as no click point was given.
    EXPECT_EQ("http://example.test/dir/page.html?q=caf%E9+%80+%26%23945%3B&img.x=0&img.y=0", img.url);
}

TEST(Dom, SubmissionPost)
{
    auto doc = Parse("<form method=POST action='/post' target=_blank><input name='a b' value='1+1=2'>"
                     "<button name=btn value=x>go</button></form>");
    NodeId form = doc->Forms()[0];
    // With no button passed, none is sent, so "btn" is missing here and present in the last check.
    FormSubmission sub = doc->BuildSubmission(form);
    EXPECT_EQ("POST", sub.method);
    EXPECT_EQ("http://example.test/post", sub.url);
    EXPECT_EQ("application/x-www-form-urlencoded", sub.contentType);
    // A space becomes "+", so a real plus sign must go as %2B and an equals sign inside a value as
    // %3D, or the receiver would split the pair in the wrong place.
    EXPECT_EQ("a+b=1%2B1%3D2", sub.body);
    EXPECT_EQ("_blank", sub.target);
    EXPECT_EQ("a+b=1%2B1%3D2&btn=x", doc->BuildSubmission(form, doc->FirstElement(Tag::Button)).body);
}

// ---- output -------------------------------------------------------------------

TEST(Dom, SerializeParsesBackToTheSameTree)
{
    // Chosen for markup that is easily changed by writing it out: a "<" must stay raw inside a
    // script but be escaped in a textarea, and a <pre> whose text starts with a line feed needs
    // another before it, since the parser drops the first.
    const char* pages[] = {
        "<title>a&amp;b</title><p class=\"q&quot;\">x &lt; y<br>z<script>if (a<b) x();</script>",
        "<table><tr><td>1<td>2</table><!-- note --><textarea>&lt;raw&gt;</textarea><pre>\n\nkeep</pre>",
        "<frameset><frame src=a.html></frameset>",
    };
    for (const char* html : pages) {
        auto doc = Parse(html);
        std::string saved = doc->Serialize();
        // The saved text is read as UTF-8, although the page itself was parsed as windows-1252.
        auto again = ParseHtml(saved, doc->Url(), "utf-8").document;
        // Compares the two trees, not the markup, as the saved text may differ from the source in
        // quotes and in tags the parser added.
        EXPECT_EQ(doc->Dump(), again->Dump()) << saved;
    }
}

}  // namespace
