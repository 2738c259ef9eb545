// Documents and layouts take the memory that those gone before them left on
// their thread; what they build in it must be what they build in fresh memory.
#include "engine/core/HtmlParser.h"
#include "engine/core/Layout.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace kvengine;

namespace {

std::string Rect(const LayoutRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Everything a page makes: its tree, and every run, box and block of its layout.
std::string Picture(const std::string& html)
{
    std::unique_ptr<Document> doc = ParseHtml(html, "http://example.test/page.html", "").document;
    PageLayout layout;
    FixedTextMeasurer measurer;
    LayoutOptions options;
    options.width = 640;
    layout.Build(*doc, options, measurer);
    std::string out = doc->Dump() + "\n";
    for (const LayoutItem& it : layout.Items())
        out += "item " + std::to_string((int)it.kind) + " " + std::to_string(it.node) + " " +
               std::to_string(it.start) + "-" + std::to_string(it.end) + " " + Rect(it.rect) + " " +
               std::to_string(it.baseline) + " " + (it.kind == ItemKind::Text ? layout.ItemText(it) : "") + "\n";
    for (const LayoutBox& b : layout.Boxes())
        out += "box " + std::to_string((int)b.kind) + " " + std::to_string(b.node) + " " + Rect(b.rect) + "\n";
    for (const LayoutBlock& b : layout.Blocks())
        out += "block " + std::to_string(b.node) + " " + Rect(b.rect) + "\n";
    out += "height " + std::to_string(layout.Height());
    return out;
}

// A page larger than the ones below in every way: many nodes (several
// pages of them), attributes, long texts, tables and controls.
std::string LargePage()
{
    std::string html = "<html><head><title>large</title></head><body bgcolor=#EEEEEE>";
    for (int i = 0; i < 3000; ++i) {
        std::string n = std::to_string(i);
        html += "<div id=d" + n + " class=c title='t" + n + "'><table border=1><tr><td>cell " + n +
                "<td><a href=/x" + n + ">link</a></table><input name=q" + n + " value=v" + n +
                "><p>" + std::string(40, (char)('a' + i % 26)) + "</div>";
    }
    return html + "<pre>" + std::string(100000, 'z') + "</pre></body></html>";
}

}  // namespace

TEST(SpareMemory, PagesBuiltInMemoryLeftByOthersAreThoseBuiltFresh)
{
    // Fresh memory is that of a new thread, whose stores are empty.
#ifdef _WIN32
    GTEST_SKIP() << "the mingw runtime frees a thread's thread-local storage before all of their destructors ran";
#endif
    std::string many;
    for (int i = 0; i < 2500; ++i)
        many += "<b>" + std::to_string(i) + "</b> ";
    const std::vector<std::string> pages = {
        "",
        "plain text",
        "<p>one<p>two &amp; three<br>four",
        "<table border=2 cellpadding=3><tr><th>a<th>b<tr><td>1<td bgcolor=red>2</table>after",
        "<form action=/s><input name=a value=x><select name=s><option>o<option selected>p</select>"
        "<textarea>t</textarea><input type=checkbox checked></form>",
        "<b><i>misnested</b> text</i><p>stray</span> end",
        "<a href=1 href=2 id=x id=y>duplicate attributes</a>",
        "<ul><li>one<li>two<ol><li>three</ol></ul><hr><pre>  kept\n  as is</pre>",
        "<body>" + std::string(70000, 'w') + " " + std::string(300, 'v') + "</body>",
        "<div>" + many + "</div>",
    };
    // Fresh: each page on a thread of its own, whose stores are still empty.
    std::vector<std::string> fresh(pages.size());
    for (size_t i = 0; i < pages.size(); ++i)
        std::thread([&, i] { fresh[i] = Picture(pages[i]); }).join();

    // Reused: after a larger page, and each page after the one before it.
    std::vector<std::string> reused(pages.size());
    std::thread([&] {
        Picture(LargePage());
        for (size_t i = 0; i < pages.size(); ++i)
            reused[i] = Picture(pages[i]);
    }).join();
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(pages[i].substr(0, 60));
        EXPECT_EQ(fresh[i], reused[i]);
    }
}

TEST(SpareMemory, ALayoutInTheRoomOfOneGoneIsEmptyUntilBuilt)
{
    std::unique_ptr<Document> doc = ParseHtml(LargePage(), "http://example.test/page.html", "").document;
    FixedTextMeasurer measurer;
    {
        PageLayout gone;
        gone.Build(*doc, LayoutOptions(), measurer);
        ASSERT_FALSE(gone.Items().empty());
    }
    PageLayout layout;
    EXPECT_TRUE(layout.Items().empty());
    EXPECT_TRUE(layout.Boxes().empty());
    EXPECT_TRUE(layout.Blocks().empty());
    EXPECT_TRUE(layout.Documents().empty());
    EXPECT_EQ(0, layout.Height());
    std::vector<uint32_t> inRows;
    layout.ItemsInRows(0, 100000, &inRows);
    layout.BoxesInRows(0, 100000, &inRows);
    EXPECT_TRUE(inRows.empty());
    EXPECT_EQ(nullptr, layout.HitTest(20, 20, measurer).doc);
    const Document* pDoc = nullptr;
    EXPECT_EQ(kNoNode, layout.LinkAt(20, 20, &pDoc));
}
