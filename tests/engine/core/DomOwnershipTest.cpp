// What a document keeps of nodes taken out of its tree: a subtree removed is
// freed unless something holds one of its nodes, and a held subtree stays
// whole (text, attributes, children) until its last hold goes.
#include "engine/core/Dom.h"
#include "engine/core/HtmlParser.h"

#include <gtest/gtest.h>

#include <string>

using namespace kvengine;

namespace {

std::unique_ptr<Document> Parse(std::string_view html)
{
    return ParseHtml(html, "http://example.test/page.html", "utf-8").document;
}

NodeId ById(const Document& doc, const char* id)
{
    return doc.FragmentTarget(id);
}

// Replaces el's children with the body of `markup`, as a script's innerHTML write does.
void SetInner(Document& doc, NodeId el, const std::string& markup)
{
    auto frag = ParseHtmlUtf8("<body>" + markup, doc.Url());
    while (doc.FirstChild(el) != kNoNode)
        doc.Remove(doc.FirstChild(el));
    doc.ImportChildren(el, kNoNode, *frag, frag->Body());
}

std::string Fragment(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "<p class=\"row" + std::to_string(i) + "\">text " + std::to_string(i) + " <b title=\"t\">bold</b></p>";
    return s;
}

TEST(DomOwnership, ReplacedChildrenAreFreedAndTheirPlacesServeTheNextOnes)
{
    auto doc = Parse("<div id=box></div>");
    NodeId box = ById(*doc, "box");
    SetInner(*doc, box, Fragment(50));
    size_t live = doc->LiveNodeCount();
    size_t ids = doc->NodeCount();
    for (int i = 0; i < 200; ++i)
        SetInner(*doc, box, Fragment(50));
    EXPECT_EQ(live, doc->LiveNodeCount());
    EXPECT_EQ(ids, doc->NodeCount());  // no new ids: the freed ones were taken again
    EXPECT_EQ(Fragment(50), doc->InnerHtml(box));
    SetInner(*doc, box, "");
    EXPECT_EQ(live - 50 * 4, doc->LiveNodeCount());
}

TEST(DomOwnership, AFreedNodeIsNoLongerValidAndLeavesNoControlState)
{
    auto doc = Parse("<form id=f><input id=i name=q value=markup></form>");
    NodeId form = ById(*doc, "f");
    NodeId input = ById(*doc, "i");
    doc->SetControlValue(input, "typed");
    doc->Remove(input);
    EXPECT_FALSE(doc->IsValid(input));
    // A new input may get the same id; it starts from its own markup.
    SetInner(*doc, form, "<input name=q value=fresh>");
    NodeId again = doc->FormElements(form).at(0);
    EXPECT_EQ("fresh", doc->ControlValue(again));
    EXPECT_EQ("http://example.test/page.html?q=fresh", doc->BuildSubmission(form).url);
}

TEST(DomOwnership, AHoldKeepsTheWholeDetachedSubtreeUntilItIsReleased)
{
    struct Case {
        const char* name;
        const char* held;  // the node held while its subtree is out of the tree
    };
    const Case cases[] = {{"the top", "top"}, {"a node deep inside", "deep"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto doc = Parse("<div id=box><section id=top title=kept><p>one <b id=deep>two</b></p>three</section></div>");
        NodeId box = ById(*doc, "box"), top = ById(*doc, "top");
        NodeId held = ById(*doc, c.held);
        doc->Hold(held);
        size_t live = doc->LiveNodeCount();
        doc->Remove(top);
        // Other nodes are freed and made meanwhile: their bytes must not land in the held subtree.
        for (int i = 0; i < 20; ++i)
            SetInner(*doc, box, Fragment(10));
        ASSERT_TRUE(doc->IsValid(top));
        EXPECT_EQ(kNoNode, doc->Parent(top));
        EXPECT_EQ("<section id=\"top\" title=\"kept\"><p>one <b id=\"deep\">two</b></p>three</section>", doc->OuterHtml(top));
        EXPECT_EQ(live + 40, doc->LiveNodeCount());
        doc->Release(held);
        EXPECT_FALSE(doc->IsValid(top));
        EXPECT_FALSE(doc->IsValid(held));
        EXPECT_EQ(live - 6 + 40, doc->LiveNodeCount());
    }
}

TEST(DomOwnership, AHeldNodePutBackStaysWhenReleased)
{
    auto doc = Parse("<div id=a><i id=moved>x</i></div><div id=b></div>");
    NodeId moved = ById(*doc, "moved"), b = ById(*doc, "b");
    doc->Hold(moved);
    doc->Remove(moved);
    doc->Reparent(moved, b);
    doc->Release(moved);
    ASSERT_TRUE(doc->IsValid(moved));
    EXPECT_EQ("<i id=\"moved\">x</i>", doc->InnerHtml(b));
    // Taken out again with nothing holding it: gone.
    doc->Remove(moved);
    EXPECT_FALSE(doc->IsValid(moved));
}

TEST(DomOwnership, AMadeNodeLivesWhileHeldAndGoesWithItsLastHold)
{
    // A script's createElement: made under the root, detached, held by its object.
    auto doc = Parse("<body>");
    size_t live = doc->LiveNodeCount();
    NodeId made = doc->AppendElement(doc->Root(), doc->AtomFor("span"));
    doc->AppendText(made, "made");
    doc->Detach(made);
    doc->Hold(made);
    doc->Hold(made);  // two objects name it
    doc->Release(made);
    ASSERT_TRUE(doc->IsValid(made));
    EXPECT_EQ("made", doc->TextContent(made));
    doc->Release(made);
    EXPECT_FALSE(doc->IsValid(made));
    EXPECT_EQ(live, doc->LiveNodeCount());
}

TEST(DomOwnership, NothingIsFreedWhileDetachedNodesAreKept)
{
    auto doc = Parse("<div id=box><p id=p>x</p></div>");
    NodeId p = ById(*doc, "p");
    doc->SetKeepDetached(true);
    doc->Remove(p);
    EXPECT_TRUE(doc->IsValid(p));
    doc->SetKeepDetached(false);
    doc->Hold(p);
    doc->Release(p);
    EXPECT_FALSE(doc->IsValid(p));
}

TEST(DomOwnership, AFrameElementTakenOutKeepsItsSlot)
{
    auto doc = Parse("<div id=box><iframe id=f src=inner.html></iframe></div>");
    NodeId f = ById(*doc, "f");
    ASSERT_EQ(0, doc->FrameIndexOf(f));
    doc->Remove(f);
    EXPECT_TRUE(doc->IsValid(f));
    EXPECT_EQ(0, doc->FrameIndexOf(f));
}

TEST(DomOwnership, AReopenedFormattingElementOwnsItsAttributeValues)
{
    // The parser opens <b> again inside the <p> with the same attributes.
    auto doc = Parse("<div id=box><b class=shared-value>a<p id=p>b</b>c</p></div>");
    NodeId p = ById(*doc, "p");
    NodeId copy = doc->FirstChild(p);
    ASSERT_TRUE(doc->Is(copy, Tag::B));
    NodeId box = ById(*doc, "box");
    NodeId original = doc->FirstChild(box);
    ASSERT_TRUE(doc->Is(original, Tag::B));
    doc->Remove(original);
    doc->SetAttribute(doc->AppendElement(box, doc->AtomFor("i")), "class", "xxxxxxxxxxxx");
    EXPECT_EQ("shared-value", doc->GetAttribute(copy, "class"));
}

TEST(DomOwnership, ReplacedTextsAndValuesServeLaterOnesWithoutTouchingLiveOnes)
{
    auto doc = Parse("<p id=p title=first>first text</p><p id=q title=other>other text</p>");
    NodeId p = ById(*doc, "p"), q = ById(*doc, "q");
    NodeId text = doc->FirstChild(p);
    for (int i = 0; i < 1000; ++i) {
        doc->SetText(text, "text number " + std::to_string(i));
        doc->SetAttribute(p, "title", "title number " + std::to_string(i));
    }
    EXPECT_EQ("text number 999", doc->Text(text));
    EXPECT_EQ("title number 999", doc->GetAttribute(p, "title"));
    EXPECT_EQ("other text", doc->TextContent(q));
    EXPECT_EQ("other", doc->GetAttribute(q, "title"));
    // A text set from its own bytes.
    doc->SetText(text, doc->Text(text).substr(5));
    EXPECT_EQ("number 999", doc->Text(text));
}

}  // namespace
