// libFuzzer target for the page engine's parser, DOM queries and layout.
// The first byte picks the charset the server is said to have named; the
// last bytes (after a 0xFF) are a string to find. Checks, beyond the
// sanitizers:
// - the seven-bit charsets give valid UTF-8 and only whole EUC characters
//   to their double-byte table;
// - the tree is consistent: every child's parent, siblings both ways,
//   nesting within the parser's cap, names in lower case;
// - every text and attribute value is valid UTF-8;
// - a found range is ordered and reads back as text;
// - resolving an address again against the same base changes nothing;
// - the saved page parses again;
// - layout finishes and its items lie inside the page.
#include "engine/core/Charset.h"
#include "engine/core/HtmlParser.h"
#include "engine/core/Layout.h"
#include "engine/core/Url.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kvengine;

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "HtmlFuzz: %s\n", what);
        abort();
    }
}

bool HasUpper(std::string_view s)
{
    for (char c : s)
        if (c >= 'A' && c <= 'Z')
            return true;
    return false;
}

void CheckTree(const Document& doc)
{
    std::vector<uint32_t> depth(doc.NodeCount(), 0);
    for (NodeId n = doc.Next(doc.Root()); n != kNoNode; n = doc.Next(n)) {
        NodeId p = doc.Parent(n);
        Check(p != kNoNode && doc.IsValid(p), "node without parent");
        depth[n] = depth[p] + 1;
        Check(depth[n] <= kMaxOpenElements + 16, "nesting beyond the cap");
        NodeId next = doc.NextSibling(n);
        Check(next == kNoNode || (doc.PrevSibling(next) == n && doc.Parent(next) == p), "sibling links");
        if (doc.PrevSibling(n) == kNoNode)
            Check(doc.FirstChild(p) == n, "first child");
        if (next == kNoNode)
            Check(doc.LastChild(p) == n, "last child");
        if (doc.IsElement(n)) {
            Check(!doc.TagNameOf(n).empty() && !HasUpper(doc.TagNameOf(n)), "tag name");
            for (size_t i = 0; i < doc.AttributeCount(n); ++i) {
                const Attribute& a = doc.AttributeAt(n, i);
                Check(!HasUpper(doc.AtomName(a.name)), "attribute name");
                Check(IsValidUtf8(a.value), "attribute value is not UTF-8");
            }
        } else {
            Check(IsValidUtf8(doc.Text(n)), "text is not UTF-8");
            Check(doc.FirstChild(n) == kNoNode, "text with children");
        }
    }
}

const char* const kHints[] = {"", "utf-8", "windows-1252", "utf-16le", "utf-16be", "shift_jis", "bogus",
                              "iso-8859-1", "_autodetect", "_autodetect_kr", "iso-2022-jp", "iso-2022-kr",
                              "hz-gb-2312", "x-user-defined"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string_view input((const char*)data + 1, size - 1);
    const char* hint = kHints[data[0] % (sizeof kHints / sizeof kHints[0])];
    std::string needle;
    size_t cut = input.rfind('\xFF');
    if (cut != std::string_view::npos && input.size() - cut <= 32) {
        needle = std::string(input.substr(cut + 1));
        input = input.substr(0, cut);
    }

    // The seven-bit charsets hand on only whole EUC characters, each byte with its high bit set.
    EucDecoder euc = [](std::string_view run, std::string& out) {
        for (size_t i = 0; i < run.size();) {
            size_t len = run[i] == '\x8F' ? 3 : 2;
            Check(i + len <= run.size(), "EUC run cut inside a character");
            for (size_t k = 0; k < len; ++k)
                Check((unsigned char)run[i + k] >= 0xA1 || (k == 0 && len == 3), "EUC byte out of range");
            i += len;
            out += "\xE3\x80\x80";
        }
        return true;
    };
    for (auto decode : {DecodeIso2022Jp, DecodeIso2022Kr, DecodeHzGb2312}) {
        std::string out;
        Check(decode(input, euc, out), "seven-bit decoder failed");
        Check(IsValidUtf8(out), "seven-bit decoder output is not UTF-8");
    }
    DetectCodePage(input, kCodePageAutoJapanese, kCodePageWindows1252);
    DetectCodePage(input, kCodePageAutoKorean, kCodePageWindows1252);

    ParseResult r = ParseHtml(input, "http://fuzz.test/dir/page.html?q#f", hint);
    Document& doc = *r.document;
    Check(doc.Body() != kNoNode, "no body");
    CheckTree(doc);

    // The queries the program makes.
    std::string title = doc.Title();
    Check(IsValidUtf8(title), "title");
    std::string text = doc.InnerText(doc.Body());
    Check(IsValidUtf8(text), "inner text");
    for (NodeId a : doc.Links()) {
        std::string url = doc.ResolvedUrlAttribute(a, "href");
        Check(ResolveUrl(doc.BaseUrl(), url) == url, "resolving is not stable");
        UrlHost(url);
        UrlPort(url);
    }
    doc.Images();
    for (NodeId form : doc.Forms()) {
        for (NodeId c : doc.FormElements(form)) {
            doc.ControlType(c);
            doc.ControlValue(c);
            if (doc.Is(c, Tag::Select))
                doc.SetSelectedIndex(c, doc.SelectedIndex(c) + 1);
            else
                doc.SetControlChecked(c, !doc.ControlChecked(c));
        }
        FormSubmission sub = doc.BuildSubmission(form);
        Check(!sub.url.empty(), "submission address");
    }
    if (!needle.empty()) {
        for (unsigned flags : {0u, (unsigned)Document::kFindWholeWord, (unsigned)Document::kFindBackwards}) {
            DomRange found = doc.FindText(needle, flags);
            if (found.IsEmpty())
                continue;
            Check(doc.ComparePositions(found.start, found.end) < 0, "found range out of order");
            Check(IsValidUtf8(doc.RangeText(found)), "found text");
            DomRange next = doc.FindText(needle, flags, (flags & Document::kFindBackwards) ? found.start : found.end);
            if (!next.IsEmpty())
                Check(doc.ComparePositions(next.start, next.end) < 0, "next range out of order");
        }
    }
    std::string saved = doc.Serialize();
    auto again = ParseHtmlUtf8(saved, doc.Url());
    CheckTree(*again);

    // Layout at two widths and zoom steps.
    FixedTextMeasurer measurer;
    for (int width : {640, 97}) {
        PageLayout layout;
        LayoutOptions options;
        options.width = width;
        options.zoom = width == 640 ? kZoomMedium : 4;
        layout.Build(doc, options, measurer);
        for (const LayoutItem& item : layout.Items())
            Check(item.rect.top >= 0 && item.rect.bottom <= layout.Height() + 1, "item outside the page");
        layout.HitTest(width / 2, layout.Height() / 2, measurer);
        const Document* linkDoc = nullptr;
        layout.LinkAt(10, 10, &linkDoc);
    }

    // Decoding of the raw bytes in every code page it knows.
    std::string out;
    for (UINT cp : {65001u, 1252u, 1200u, 1201u, 932u}) {
        DecodeToUtf8(input, cp, out);
        Check(IsValidUtf8(out), "decoded text is not UTF-8");
        EncodeFromUtf8(out, cp);
    }
    return 0;
}
