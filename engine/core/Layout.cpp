/*
 * Turns a parsed document, with the documents of its frames, into positioned runs, boxes and
 * blocks, and then answers questions about them: what lies in a strip of rows, which position is
 * under a point, where a range stands. Build clears the layout, lets LayoutBuilder walk the tree
 * with a stack of open elements and a stack of open blocks, then indexes the result by document
 * order and by bands of rows. The queries read those indexes, so they need a finished Build.
 * Positions are compared as pairs of a node's sequence number and an offset, which gives texts,
 * pictures and range ends one common order.
 */
#include "engine/core/Layout.h"

#include "engine/core/ThreadSpares.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_map>

namespace kvengine {

namespace {

// Height in pixels of one band of the row index built by BuildIndex; the row y = 600 lies in band
// 600 / 256 = 2.
constexpr int kBandHeight = 256;
// A box whose first and last band are this many or more apart goes into m_tallBoxes once, instead
// of being entered in every band it crosses.
constexpr int kTallBoxBands = 64;
// A block narrower than this is widened to it, even if it then sticks out of the block around it.
constexpr int kMinContentWidth = 24;
// Beyond these a page is cut rather than let coordinates grow without end
// (a binary file shown as text can be one 50 MB word).
constexpr int kMaxLineWidth = 100000;
// 2^28, an eighth of the int range, so adding the height of a line to a y near the limit does not
// overflow.
constexpr int kMaxPageHeight = 1 << 28;
// Caps the columns counted in a table, the span of one cell, and the entries of a frame set's cols
// or rows.
constexpr int kMaxColumns = 500;
// Nodes ShortText looks at before it gives up, so a label with a huge subtree costs little.
constexpr int kShortTextNodes = 1000;
// Margin on the four sides of a body that has no margin attributes of its own.
constexpr int kBodyMargin = 8;

// ASCII white space only: a no-break space is two bytes above 0x7F in UTF-8, so it stays part of
// its word and no line is broken there.
bool IsSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// True for the second and later bytes of a UTF-8 character. Counting the bytes that fail this test
// counts characters: C3 A9 is one.
bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Byte offset of the character after the one at i. It moves by at least one byte even on malformed
// text, so loops built on it end; i must be below s.size() for the result to stay within the text.
size_t NextChar(std::string_view s, size_t i)
{
    ++i;
    while (i < s.size() && IsContinuation((unsigned char)s[i]))
        ++i;
    return i;
}

// Drops an incomplete UTF-8 sequence at the end.
void TrimPartialChar(std::string& s)
{
    // Walk back over the continuation bytes at the end to reach the byte that should lead them.
    size_t i = s.size();
    size_t back = 0;
    while (i > 0 && back < 4 && IsContinuation((unsigned char)s[i - 1])) {
        --i;
        ++back;
    }
    // Nothing but continuation bytes, so there is no lead byte to judge by; the string stays as it
    // is.
    if (i == 0)
        return;
    unsigned char lead = (unsigned char)s[i - 1];
    // The lead byte tells how long the character should be. For E2 82, back is 1 and len is 3, and
    // 2 < 3 cuts both bytes; for E2 82 AC, back is 2 and the character is whole.
    size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (back + 1 < len)
        s.resize(i - 1);
}

// unordered_map needs styles that compare equal to hash alike, so this may read only fields that
// the comparison of ItemStyle reads too.
struct ItemStyleHash {
    size_t operator()(const ItemStyle& s) const
    {
        return (size_t)s.font.Key() * 1000003u ^ (size_t)s.color * 31u ^ (s.link ? 7u : 0u) ^ (s.pre ? 13u : 0u);
    }
};

// The lower bound is tested first and wins if the bounds are crossed.
int Clamp(int v, int lo, int hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// Grows a until it covers b. There is no notion of an empty rectangle here, so a must already hold
// a real one; the callers copy their first rectangle and join from the second on.
void Union(LayoutRect& a, const LayoutRect& b)
{
    a.left = std::min(a.left, b.left);
    a.top = std::min(a.top, b.top);
    a.right = std::max(a.right, b.right);
    a.bottom = std::max(a.bottom, b.bottom);
}

// Sizes of a frame set's cols or rows: "100,20%,*,2*" over `whole` pixels.
std::vector<int> SplitFrameSizes(std::string_view list, int whole)
{
    // One entry of the list as written, before pixels are shared out.
    struct FrameSize {
        int value;
        char unit;  // 'p' pixels, '%' percent, '*' relative
    };
    std::vector<FrameSize> parts;
    size_t i = 0;
    // The test is <= so that an empty list still gives one entry, and "100," gives a second, empty
    // one. After the last entry i is list.size() + 1, which ends the loop.
    while (i <= list.size() && parts.size() < (size_t)kMaxColumns) {
        size_t j = list.find(',', i);
        if (j == std::string_view::npos)
            j = list.size();
        std::string_view t = list.substr(i, j - i);
        while (!t.empty() && IsSpace((unsigned char)t.front()))
            t.remove_prefix(1);
        while (!t.empty() && IsSpace((unsigned char)t.back()))
            t.remove_suffix(1);
        // An empty entry counts as "*".
        FrameSize p{1, '*'};
        if (!t.empty()) {
            int n = 0;
            size_t k = 0;
            while (k < t.size() && t[k] >= '0' && t[k] <= '9') {
                // Digits stop counting once n has six of them, so a long number cannot overflow:
                // "12345678" reads as 123456.
                if (n < 100000)
                    n = n * 10 + (t[k] - '0');
                ++k;
            }
            // A bare "*" and "0*" both weigh 1, so a relative entry has some share whenever pixels
            // are left.
            if (t.back() == '*')
                p = FrameSize{k ? std::max(n, 1) : 1, '*'};
            else if (t.back() == '%')
                p = FrameSize{std::min(n, 100), '%'};
            else
                p = FrameSize{n, 'p'};
        }
        parts.push_back(p);
        i = j + 1;
    }
    if (parts.empty())
        parts.push_back(FrameSize{1, '*'});
    std::vector<int> sizes(parts.size(), 0);
    int used = 0, stars = 0;
    // First pass: pixels and percentages take their size at once, while relative entries only add
    // up their weights, since what is left for them is not known yet.
    for (size_t k = 0; k < parts.size(); ++k) {
        if (parts[k].unit == 'p')
            sizes[k] = parts[k].value;
        else if (parts[k].unit == '%')
            sizes[k] = (int)((long long)whole * parts[k].value / 100);
        else
            stars += parts[k].value;
        used += sizes[k];
        used = std::min(used, kMaxLineWidth);
    }
    // With "100,20%,*,2*" over 1000 pixels, 100 and 200 are used, 700 is left for 3 weights, and
    // the last two get 233 and 466. Rounding down can leave a few pixels unused. If the fixed
    // sizes already fill the space, relative entries get 0.
    int rest = std::max(0, whole - used);
    for (size_t k = 0; k < parts.size(); ++k)
        if (parts[k].unit == '*')
            sizes[k] = (int)((long long)rest * parts[k].value / std::max(stars, 1));
    for (int& s : sizes)
        s = Clamp(s, 0, kMaxLineWidth);
    return sizes;
}

// Takes the largest value that fits, again and again. The subtractive pairs stand in the table as
// digits of their own, so 1994 becomes m, cm, xc, iv without special cases. A number below 1 would
// give an empty string; MarkerText lets only 1 to 3999 through.
std::string RomanNumeral(int n, bool upper)
{
    static const struct {
        int value;
        const char* text;
    } kDigits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"},
                   {50, "l"},   {40, "xl"},  {10, "x"},  {9, "ix"},   {5, "v"},   {4, "iv"}, {1, "i"}};
    std::string out;
    for (const auto& d : kDigits)
        while (n >= d.value) {
            out += d.text;
            n -= d.value;
        }
    if (upper)
        for (char& c : out)
            c = (char)(c - 'a' + 'A');
    return out;
}

}  // namespace

// ---- measuring -----------------------------------------------------------------

FontMetrics FixedTextMeasurer::Metrics(const FontDesc& font)
{
    // Integer arithmetic: a size of 16 gives a height of 20 and an ascent of 16, which leaves 4
    // below the baseline.
    FontMetrics m;
    m.height = font.size + font.size / 4;
    m.ascent = font.size;
    return m;
}

// Every character is equally wide, so the width is the number of characters, not bytes, times
// CharWidth.
int FixedTextMeasurer::TextWidth(const FontDesc& font, std::string_view utf8)
{
    long long n = 0;
    for (char c : utf8)
        if (!IsContinuation((unsigned char)c))
            ++n;
    // Counted in long long and capped at half the int range, so that a caller can add a position
    // to the width without overflow.
    return (int)std::min<long long>(n * CharWidth(font), INT_MAX / 2);
}

// ---- texts ----------------------------------------------------------------------

std::string ShortText(const Document& doc, NodeId node, size_t maxBytes)
{
    std::string out;
    // A space waits here until another character follows. That folds runs of white space into one
    // space and drops those at both ends. It carries over from node to node: "a " and "b" give "a
    // b", while "a" and "b" give "ab".
    bool space = false;
    int visited = 0;
    // Three bounds end the walk: the end of the node's subtree, the number of nodes seen, and the
    // bytes collected. Hidden text counts as visited but adds nothing.
    for (NodeId n = doc.Next(node, node); n != kNoNode && visited < kShortTextNodes && out.size() < maxBytes;
         n = doc.Next(n, node), ++visited) {
        if (!doc.IsText(n) || doc.IsHiddenText(n))
            continue;
        for (char c : doc.Text(n)) {
            if (IsSpace((unsigned char)c)) {
                space = !out.empty();
                continue;
            }
            if (space)
                out += ' ';
            space = false;
            out += c;
            if (out.size() >= maxBytes)
                break;
        }
    }
    // Only a text that reached the limit can have been stopped in the middle of a character.
    if (out.size() >= maxBytes)
        TrimPartialChar(out);
    return out;
}

// The text a form control shows, by its type. PlaceReplaced sizes submit, reset and other push
// buttons by this same text, so a change here also changes their width.
std::string ControlText(const Document& doc, NodeId control)
{
    const size_t kMax = 256;
    std::string type = doc.ControlType(control);
    // Tested before the types below: a button element is labelled by its content, not by its value
    // attribute.
    if (doc.Is(control, Tag::Button))
        return ShortText(doc, control, kMax);
    if (type == "select-one" || type == "select-multiple") {
        int index = doc.SelectedIndex(control);
        std::vector<NodeId> options = doc.SelectOptions(control);
        // No choice made, or an index past the options: the control shows nothing.
        if (index < 0 || (size_t)index >= options.size())
            return std::string();
        return ShortText(doc, options[index], kMax);
    }
    if (type == "submit" || type == "reset" || type == "button") {
        // The attribute counts by being there: an empty value gives a button without a label
        // instead of the default one.
        if (doc.HasAttribute(control, "value")) {
            std::string v(doc.GetAttribute(control, "value").substr(0, kMax));
            TrimPartialChar(v);
            return v;
        }
        return type == "submit" ? "Submit Query" : type == "reset" ? "Reset" : "";
    }
    // These have no text of their own to show.
    if (type == "checkbox" || type == "radio" || type == "image" || type == "hidden")
        return std::string();
    std::string v = doc.ControlValue(control);
    if (v.size() > kMax) {
        v.resize(kMax);
        TrimPartialChar(v);
    }
    // One star for each character, not each byte, so accented letters do not lengthen the row. The
    // value was cut first, which keeps the stars within kMax as well.
    if (type == "password") {
        size_t n = 0;
        for (char c : v)
            if (!IsContinuation((unsigned char)c))
                ++n;
        return std::string(n, '*');
    }
    return v;
}

// The text of a list marker with its period. Kinds not handled here give an empty string, which
// EnterBlockLike takes as a marker without text and sizes from the font.
std::string PageLayout::MarkerText(ListMarker marker, int number)
{
    switch (marker) {
    case ListMarker::Decimal:
        return std::to_string(number) + ".";
    case ListMarker::LowerAlpha:
    case ListMarker::UpperAlpha: {
        // Letters have no form for zero or less, so such numbers are written in decimal.
        if (number < 1)
            return std::to_string(number) + ".";
        std::string s;
        // Letters count without a zero digit, hence the n - 1 in both places. 26: 25 % 26 gives z
        // and 25 / 26 ends the loop, "z". 28: 27 % 26 gives b, then n = 1 gives a in front, "ab".
        for (int n = number; n > 0; n = (n - 1) / 26)
            s.insert(s.begin(), (char)((marker == ListMarker::LowerAlpha ? 'a' : 'A') + (n - 1) % 26));
        return s + ".";
    }
    case ListMarker::LowerRoman:
    case ListMarker::UpperRoman:
        // The digits of RomanNumeral end at 1000, so 4000 and above are written in decimal, as is
        // anything below 1.
        if (number < 1 || number > 3999)
            return std::to_string(number) + ".";
        return RomanNumeral(number, marker == ListMarker::UpperRoman) + ".";
    default:
        return std::string();
    }
}

// Start and end in document order. The focus comes before the anchor when the selection was
// extended backward. Without a document the two cannot be compared and stay as they are.
DomRange PageSelection::Ordered() const
{
    DomRange r{anchor, focus};
    if (doc && doc->ComparePositions(anchor, focus) > 0)
        std::swap(r.start, r.end);
    return r;
}

std::string PageSelection::Text() const
{
    // This test has to come first: doc is dereferenced below, so IsEmpty must be true for a
    // selection without a document.
    if (IsEmpty())
        return std::string();
    return doc->RangeText(Ordered());
}

// ---- the builder ----------------------------------------------------------------

class LayoutBuilder {
public:
    // Keeps references, so the layout, the options and the measurer must outlive the builder.
    LayoutBuilder(PageLayout& layout, const LayoutOptions& options, TextMeasurer& measurer)
        : m_layout(layout), m_options(options), m_measurer(measurer)
    {
    }

    // Meant for one call per builder: the tables, the stop flag and the pending marker are not
    // reset between runs.
    void Run(const Document& top);

private:
    // The kind decides how ExitBlock closes the block. FrameCell is the room of one frame, or of a
    // frame set that stands inside another.
    enum class BlockKind : uint8_t { Flow, Table, Row, Cell, FrameSet, FrameCell };

    // A block whose content is being placed. The blocks lie in a vector, so a Block& taken before
    // a push_back must not be used after it; the Enter functions read what they need from the
    // parent first and use Current() afterwards.
    struct Block {
        BlockKind kind = BlockKind::Flow;
        uint16_t doc = 0;
        NodeId node = kNoNode;
        int left = 0, right = 0;  // content edges
        int top = 0;              // where the block begins
        int y = 0;                // where the next content goes
        // The bottom may not end above this y; it comes from height attributes and from the sizes
        // of a frame set.
        int minBottom = 0;
        int blockIndex = -1;      // into the layout's blocks
        // Indexes into the layout's boxes, -1 for none. They are indexes because that vector moves
        // as it grows.
        int bgBox = -1, borderBox = -1;
        TextAlign align = TextAlign::Left;
        int marginBottom = 0;
        // The line being filled.
        bool lineOpen = false;
        // First item of the open line. Everything from here to the end of m_items belongs to the
        // line, which holds because a block finishes its parent's line before it starts: only the
        // innermost block can have one open.
        uint32_t lineStart = 0;
        int lineX = 0;
        // White space was seen after content on this line. Its width is added with the next word,
        // so a space at the end of a line takes no room.
        bool pendingSpace = false;
        // Lists: the number of the last item.
        int counter = 0;
        // Tables and frame sets.
        int table = -1;           // into m_tables
        int column = 0;           // next cell's column (rows, frame sets)
        // Top of the current row and the lowest bottom reached in it so far, for table rows and
        // rows of frames.
        int rowTop = 0, rowBottom = 0;
        size_t fixStart = 0;      // first entry of m_fixes that this row (or frame set row) stretches
        // Space kept between content and edge; ExitBlock adds it under the last line of a cell or
        // frame.
        int padding = 0;
    };

    // Column geometry shared by tables and frame sets. Entries stay in m_tables for the whole run,
    // and blocks refer to them by index because nested tables make the vector grow.
    struct TableInfo {
        std::vector<int> colX, colW;
        std::vector<int> rowH;  // frame sets
        int spacing = 0, padding = 0, border = 0;
    };

    // A box or block whose bottom is known only when its row ends.
    struct Fix {
        bool block;  // true: m_layout.m_blocks, else m_layout.m_boxes
        int index;
    };

    // An element whose end has not been reached. Run copies it before popping, since Exit still
    // needs its document and block count.
    struct Open {
        uint16_t doc = 0;
        NodeId node = kNoNode;
        ComputedStyle style;
        // This and spaceWidth are filled in on first use, -1 meaning not yet known, so an element
        // without text asks for neither.
        int itemStyle = -1;
        int spaceWidth = -1;
        // 0 for inline elements and row groups, 1 for most others, 2 for a frame set inside a
        // frame set: its cell and itself.
        uint8_t blocks = 0;    // blocks this element pushed
        bool docRoot = false;  // the root node of a frame's document
        bool leaf = false;     // its own children are not shown (a frame's fallback content)
    };

    const Document& DocAt(uint16_t i) const { return *m_layout.m_docs[i]; }
    // There is a current block throughout the walk, since the root block pushed by Run is not
    // popped.
    Block& Current() { return m_blocks.back(); }

    bool Enter(const Document& doc, uint16_t docIndex, NodeId node);
    void Exit(const Open& open);
    void EnterBlockLike(const Document& doc, NodeId node, const ComputedStyle& style, Open& open);
    void ExitBlock(const Open& open);

    void AddText(const Document& doc, NodeId node);
    void AddWord(NodeId node, uint32_t start, uint32_t end, int width, bool wrap);
    void AddPreText(NodeId node, std::string_view text);
    void AddInlineBox(ItemKind kind, NodeId node, int width, int height, int descent, uint32_t style);
    void FinishLine(Block& b, bool forced);
    // Adjoining margins collapse: blocks keep the larger one in m_pendingMargin, and it is spent
    // here once, when something is about to take up height. 16 below one paragraph and 10 above
    // the next make 16, not 26.
    void FlushMargin(Block& b)
    {
        b.y += m_pendingMargin;
        m_pendingMargin = 0;
    }
    void PlaceReplaced(const Document& doc, NodeId node);
    void AddRule(const Document& doc, NodeId node);
    void ResolveMarker(int baseline);
    // Places a pending marker on a line of its own font starting at top.
    void ResolveMarkerAt(int top)
    {
        // Until it is placed, the marker's rect.top holds its ascent, so top plus that is the
        // baseline.
        if (m_pendingMarker >= 0)
            ResolveMarker(top + m_layout.m_items[(size_t)m_pendingMarker].rect.top);
    }

    void EnterTable(const Document& doc, NodeId node, const ComputedStyle& style, Open& open);
    void EnterRow(const Document& doc, NodeId node, const ComputedStyle& style, Open& open);
    void EnterCell(const Document& doc, NodeId node, const ComputedStyle& style, Open& open);
    void EnterFrameSet(const Document& doc, NodeId node, Open& open);
    void EnterFrame(const Document& doc, NodeId node, Open& open);
    // Column count of the widest row, and for each column the largest width asked for by a cell of
    // span 1, or -1. inner is what percentages are taken of.
    void CountColumns(const Document& doc, NodeId table, int* pColumns, std::vector<int>* pHints, int inner);
    // For each column, the width of its longest word and the width it would need without wrapping,
    // padding not included.
    void MeasureColumns(const Document& doc, NodeId table, int columns, std::vector<int>* pMin, std::vector<int>* pMax);
    // scale: the table's style zoom, which its pictures take.
    void MeasureCell(const Document& doc, NodeId cell, const FontDesc& font, int scale, int* pMin, int* pMax);

    uint32_t StyleIndex(const ItemStyle& s);
    uint32_t OpenStyle(Open& open);
    int SpaceWidth(Open& open);
    int AddBox(BoxKind kind, NodeId node, Color color, const LayoutRect& rect);
    int AddBlockRecord(NodeId node, int top);

    PageLayout& m_layout;
    const LayoutOptions& m_options;
    TextMeasurer& m_measurer;
    std::vector<Open> m_open;
    std::vector<Block> m_blocks;
    std::vector<TableInfo> m_tables;
    // Used as a stack: a row notes the size when it starts and cuts back to it when it ends, so a
    // table inside a cell leaves the entries of the row around it alone.
    std::vector<Fix> m_fixes;
    // Finds the index of a style already in the layout's list, so equal styles share one entry.
    std::unordered_map<ItemStyle, uint32_t, ItemStyleHash> m_styleIndex;
    // One value for the whole walk, not one per block: that is how the margins of a parent and its
    // first or last child collapse too.
    int m_pendingMargin = 0;
    // Index of the one marker that waits for the baseline of the first line after it, -1 for none.
    int m_pendingMarker = -1;
    // Nodes the column measuring may still visit: a bound that keeps tables
    // nested in tables linear.
    long long m_measureBudget = 0;
    int m_maxRight = 0;
    int m_maxBottom = 0;
    // Once set, Enter takes no more nodes, but elements already open are still closed, so their
    // bottoms get set.
    bool m_stopped = false;
};

// Styles are only appended during a run, so an index handed out stays good until the layout is
// cleared.
uint32_t LayoutBuilder::StyleIndex(const ItemStyle& s)
{
    auto it = m_styleIndex.find(s);
    if (it != m_styleIndex.end())
        return it->second;
    uint32_t index = (uint32_t)m_layout.m_styles.size();
    m_layout.m_styles.push_back(s);
    m_styleIndex.emplace(s, index);
    return index;
}

// The element's style in the form items use. The index is kept in open, so a long text looks it up
// in the map once, not once per word.
uint32_t LayoutBuilder::OpenStyle(Open& open)
{
    if (open.itemStyle < 0) {
        ItemStyle s;
        s.font = open.style.font;
        s.color = open.style.color;
        s.link = open.style.link;
        // Tells ItemText and WalkItemChars to keep the white space as written.
        s.pre = open.style.whiteSpace == WhiteSpace::Pre;
        open.itemStyle = (int)StyleIndex(s);
    }
    return (uint32_t)open.itemStyle;
}

int LayoutBuilder::SpaceWidth(Open& open)
{
    if (open.spaceWidth < 0)
        open.spaceWidth = m_measurer.TextWidth(open.style.font, " ");
    return open.spaceWidth;
}

// Takes the document from the top of m_open, so the element must be pushed there first. The
// rectangle usually comes in with no height; the returned index lets ExitBlock set its bottom.
int LayoutBuilder::AddBox(BoxKind kind, NodeId node, Color color, const LayoutRect& rect)
{
    LayoutBox box;
    box.kind = kind;
    box.doc = m_open.back().doc;
    box.node = node;
    box.color = color;
    box.rect = rect;
    m_layout.m_boxes.push_back(box);
    return (int)m_layout.m_boxes.size() - 1;
}

// Takes the edges from the current block, so that block must be pushed first. Tables, cells and
// frames then replace left and right by their outer edges. The bottom equals the top until the
// block ends.
int LayoutBuilder::AddBlockRecord(NodeId node, int top)
{
    LayoutBlock rec;
    rec.doc = m_open.back().doc;
    rec.node = node;
    rec.rect = LayoutRect{Current().left, top, Current().right, top};
    m_layout.m_blocks.push_back(rec);
    return (int)m_layout.m_blocks.size() - 1;
}

// Walks the tree without recursion, so deeply nested markup cannot exhaust the call stack. The
// lists are filled in document order, outer blocks before inner ones.
void LayoutBuilder::Run(const Document& top)
{
    // Room for the runs, blocks and boxes of the page, so a big page is not
    // copied again and again as it grows. Per node, measured on some 640
    // pages of manuals and references: runs 0.35 in the middle, up to 0.5
    // for four pages in five; blocks 0.16, up to 0.33 for nineteen in
    // twenty; boxes hardly any, 0.08 at most (a page of bordered tables
    // 0.12).
    m_layout.m_items.reserve(top.NodeCount() / 2 + 16);
    m_layout.m_blocks.reserve(top.NodeCount() / 3 + 16);
    m_layout.m_boxes.reserve(top.NodeCount() / 8 + 16);
    // A table inside a cell is measured once for itself and once more for each table around it.
    // For 5000 nodes the budget is 20000 visits; when it is spent, MeasureCell gives up at once.
    m_measureBudget = (long long)top.NodeCount() * 2 + 10000;
    // The page is document 0; frames follow in the order they are met.
    m_layout.m_docs.push_back(&top);
    Block root;
    root.left = 0;
    root.right = std::max(m_options.width, kMinContentWidth);
    m_blocks.push_back(root);
    // Bottom entry of the stack, with no block counted. The walk ends when it is the only one
    // left, and it gives top-level elements a style to inherit from.
    Open rootOpen;
    rootOpen.doc = 0;
    rootOpen.node = top.Root();
    rootOpen.style = RootStyle(m_options.zoom);
    m_open.push_back(rootOpen);

    // Pre-order walk with the open elements as the explicit stack; a frame's
    // document is walked as the frame element's content.
    uint16_t curDoc = 0;
    NodeId cur = top.FirstChild(top.Root());
    for (;;) {
        while (cur != kNoNode) {
            const Document& doc = DocAt(curDoc);
            // True means something was pushed: the node itself, or, for a frame with a loaded
            // document, the node and then that document's root.
            if (Enter(doc, curDoc, cur)) {
                const Open& open = m_open.back();
                if (open.docRoot) {
                    // A frame with a document: its document's tree comes next.
                    curDoc = open.doc;
                    cur = DocAt(curDoc).FirstChild(open.node);
                    continue;
                }
                NodeId child = doc.FirstChild(cur);
                if (child != kNoNode && !open.leaf) {
                    cur = child;
                    continue;
                }
                // Childless, or its children are not shown: the element ends right away. The copy
                // is needed because open refers to the entry about to be popped.
                Open done = open;
                m_open.pop_back();
                Exit(done);
            }
            cur = doc.NextSibling(cur);
        }
        if (m_open.size() <= 1)
            break;
        // No sibling left at this level, so the parent ends and the walk goes on with the parent's
        // next sibling.
        Open done = m_open.back();
        m_open.pop_back();
        Exit(done);
        // The document's root has no block, so its Exit did nothing; the frame element beneath it
        // owns the block that has to be closed.
        if (done.docRoot) {
            // Back in the frame element; it ends too.
            Open frame = m_open.back();
            m_open.pop_back();
            Exit(frame);
            curDoc = frame.doc;
            cur = DocAt(curDoc).NextSibling(frame.node);
        } else {
            curDoc = done.doc;
            cur = DocAt(curDoc).NextSibling(done.node);
        }
    }
    // The root block has no Exit, so what it still holds is settled here: its last line, a marker
    // that met no line, and the last margin.
    FinishLine(m_blocks.front(), false);
    ResolveMarkerAt(m_blocks.front().y);
    m_maxBottom = std::max(m_maxBottom, m_blocks.front().y + m_pendingMargin);
    // At least as wide as asked for, wider if something sticks out to the right.
    m_layout.m_width = std::max(m_options.width, m_maxRight);
    // The stop is noticed after a line has been placed, so the height may run a little past the
    // limit.
    m_layout.m_height = std::min(m_maxBottom, kMaxPageHeight + 4096);
}

// Returns true when the node was pushed as open (its children follow).
bool LayoutBuilder::Enter(const Document& doc, uint16_t docIndex, NodeId node)
{
    if (m_stopped)
        return false;
    // Checked for each node, while AddText and AddPreText check as they go, since a single text
    // can be long enough to pass the limit.
    if (Current().y > kMaxPageHeight) {
        m_stopped = true;
        return false;
    }
    NodeType type = doc.Type(node);
    if (type == NodeType::Text) {
        if (!doc.IsHiddenText(node))
            AddText(doc, node);
        return false;
    }
    if (type != NodeType::Element)
        return false;

    Open open;
    open.doc = docIndex;
    open.node = node;
    // The top of m_open is still the parent here, which is the style to inherit from; the push has
    // to come later.
    open.style = ComputeStyle(m_open.back().style, doc, node, m_options.zoom);
    // Refers to the local copy, not to the entry in m_open, so it stays valid when that vector
    // grows.
    const ComputedStyle& style = open.style;
    switch (style.display) {
    case Display::None:
        return false;
    case Display::Replaced:
        // Pushed just for the call, because AddInlineBox reads the document and style from the top
        // of m_open. The children are not walked.
        m_open.push_back(open);
        PlaceReplaced(doc, node);
        m_open.pop_back();
        return false;
    // No block of its own: the content flows into the block around it, and the rows of a row group
    // find their table as the current block.
    case Display::Inline:
    case Display::RowGroup:
        m_open.push_back(open);
        if (doc.Is(node, Tag::Br)) {
            // Forced, so that a break on an empty line still moves down by a line.
            FinishLine(Current(), true);
            m_open.pop_back();
            return false;
        }
        return true;
    case Display::Table:
        m_open.push_back(open);
        EnterTable(doc, node, style, m_open.back());
        return true;
    case Display::TableRow:
        m_open.push_back(open);
        EnterRow(doc, node, style, m_open.back());
        return true;
    case Display::TableCell:
        m_open.push_back(open);
        EnterCell(doc, node, style, m_open.back());
        return true;
    case Display::FrameSet:
        m_open.push_back(open);
        EnterFrameSet(doc, node, m_open.back());
        return true;
    case Display::Frame:
        // The nodes inside the element are skipped; what is walked is the frame's document, if
        // there is one.
        open.leaf = true;
        m_open.push_back(open);
        EnterFrame(doc, node, m_open.back());
        return true;
    default:
        m_open.push_back(open);
        EnterBlockLike(doc, node, style, m_open.back());
        // The rule's own block is already current, so its margins apply around the line drawn.
        if (doc.Is(node, Tag::Hr))
            AddRule(doc, node);
        return true;
    }
}

// Opens a block in normal flow. Also used for rows outside a table and cells outside a row, which
// then behave as plain blocks.
void LayoutBuilder::EnterBlockLike(const Document& doc, NodeId node, const ComputedStyle& style, Open& open)
{
    Block& parent = Current();
    FinishLine(parent, false);
    Block b;
    b.kind = BlockKind::Flow;
    b.doc = open.doc;
    b.node = node;
    b.align = style.align;
    b.left = parent.left + style.indent;
    b.right = parent.right;
    // The margin is not added to y yet: it stays pending so that it can still collapse with the
    // margin of the first child.
    b.y = parent.y;
    int marginTop = style.marginTop;
    b.marginBottom = style.marginBottom;
    if (doc.Is(node, Tag::Body)) {
        int mx = kBodyMargin, my = kBodyMargin;
        // The later name wins where both are given, so marginwidth goes before leftmargin, and
        // marginheight before topmargin below. Negative results become 0.
        for (const char* name : {"leftmargin", "marginwidth"})
            if (doc.HasAttribute(node, name))
                mx = Clamp(ParseLength(doc.GetAttribute(node, name), 0), 0, 1000);
        for (const char* name : {"topmargin", "marginheight"})
            if (doc.HasAttribute(node, name))
                my = Clamp(ParseLength(doc.GetAttribute(node, name), 0), 0, 1000);
        b.left = parent.left + mx;
        b.right = parent.right - mx;
        marginTop = std::max(marginTop, my);
        b.marginBottom = std::max<int>(b.marginBottom, my);
        if (style.background != kNoColor) {
            // The page's own background is kept as the colour of the whole layout rather than as a
            // box.
            if (open.doc == 0) {
                m_layout.m_background = style.background;
            } else {
                // A frame's page fills its frame; the frame's bottom is known at its end.
                for (size_t i = m_blocks.size(); i-- > 0;)
                    if (m_blocks[i].kind == BlockKind::FrameCell) {
                        // The innermost frame cell is the one this document is shown in. The box
                        // starts without height and is stretched in ExitBlock or when the row of
                        // frames ends.
                        Block& frame = m_blocks[i];
                        LayoutRect r = m_layout.m_blocks[(size_t)frame.blockIndex].rect;
                        frame.bgBox = AddBox(BoxKind::Background, node, style.background, r);
                        break;
                    }
            }
        }
    }
    // Deep nesting can use up the width; the block then grows past its parent's right edge instead
    // of becoming too narrow to hold text.
    if (b.right - b.left < kMinContentWidth)
        b.right = b.left + kMinContentWidth;
    m_pendingMargin = std::max(m_pendingMargin, marginTop);
    // Where the block would begin if content came right now; y itself has not moved.
    b.top = parent.y + m_pendingMargin;

    if (style.display == Display::ListItem) {
        // The number comes from the list around it.
        ResolveMarkerAt(b.top);
        int number = 1;
        if (parent.node != kNoNode && (DocAt(parent.doc).Is(parent.node, Tag::Ol) ||
                                       DocAt(parent.doc).Is(parent.node, Tag::Ul) ||
                                       DocAt(parent.doc).Is(parent.node, Tag::Menu) ||
                                       DocAt(parent.doc).Is(parent.node, Tag::Dir))) {
            // The counter lives in the list's block. A value attribute changes it too, so after an
            // item with value 10 the next one is 11.
            number = parent.counter + 1;
            if (doc.HasAttribute(node, "value"))
                number = Clamp(ParseLength(doc.GetAttribute(node, "value"), 0), 0, 1000000);
            parent.counter = number;
        }
        // A marker uses its fields in its own way: start holds the number and end the kind of
        // marker, not byte offsets. Code that reads offsets must leave markers out.
        LayoutItem item;
        item.kind = ItemKind::Marker;
        item.doc = open.doc;
        item.style = OpenStyle(open);
        item.node = node;
        item.start = (uint32_t)number;
        item.end = (uint32_t)style.marker;
        std::string text = PageLayout::MarkerText(style.marker, number);
        // A marker without text gets a third of the font size, at least 4: size 16 gives 5 pixels.
        int w = text.empty() ? std::max(4, style.font.size / 3) : m_measurer.TextWidth(style.font, text);
        FontMetrics fm = m_measurer.Metrics(style.font);
        int gap = std::max(4, style.font.size / 3);
        // The marker stands left of the content edge. Top and bottom hold ascent and descent until
        // ResolveMarker knows the baseline.
        item.rect = LayoutRect{b.left - gap - w, fm.ascent, b.left - gap, fm.height - fm.ascent};
        m_layout.m_items.push_back(item);
        m_pendingMarker = (int)m_layout.m_items.size() - 1;
    }
    if (doc.Is(node, Tag::Ol)) {
        b.counter = 0;
        // Items add 1 before they use the counter, so start=5 stores 4 and the first item gets 5.
        if (doc.HasAttribute(node, "start"))
            b.counter = Clamp(ParseLength(doc.GetAttribute(node, "start"), 0), 0, 1000000) - 1;
    }
    // parent may dangle after this push; what was needed from it has been read.
    m_blocks.push_back(b);
    Current().blockIndex = AddBlockRecord(node, b.top);
    open.blocks = 1;
}

// Moves the waiting marker onto a baseline and frees the slot. Does nothing without one, so
// FinishLine can call it for each line: the first line after the item's start gets the marker.
void LayoutBuilder::ResolveMarker(int baseline)
{
    if (m_pendingMarker < 0)
        return;
    LayoutItem& m = m_layout.m_items[(size_t)m_pendingMarker];
    // Read both before the rectangle is overwritten: these fields change their meaning below, from
    // ascent and descent to page coordinates.
    int ascent = m.rect.top, descent = m.rect.bottom;
    if (baseline < 0)
        baseline = 0;
    m.baseline = baseline + 0;
    m.rect.top = baseline - ascent;
    m.rect.bottom = baseline + descent;
    m.lineTop = m.rect.top;
    m.lineBottom = m.rect.bottom;
    m_pendingMarker = -1;
}

// Closes as many blocks as the element opened, innermost first. Bottoms become known here; each
// kind passes its height on to its parent in its own way.
void LayoutBuilder::ExitBlock(const Open& open)
{
    for (uint8_t k = 0; k < open.blocks; ++k) {
        Block b = m_blocks.back();
        FinishLine(m_blocks.back(), false);
        // Copied after FinishLine, which moves y, and before the pop, which ends the original.
        b = m_blocks.back();
        m_blocks.pop_back();
        Block& parent = Current();
        const Document& doc = DocAt(open.doc);
        switch (b.kind) {
        case BlockKind::Flow: {
            if (m_pendingMarker >= 0 && doc.Is(b.node, Tag::Li)) {
                // An empty item still shows its marker on a line of its own.
                FlushMargin(b);
                const LayoutItem& m = m_layout.m_items[(size_t)m_pendingMarker];
                // Taken now, as ascent plus descent, because ResolveMarkerAt turns the two into
                // coordinates.
                int height = m.rect.top + m.rect.bottom;
                ResolveMarkerAt(b.y);
                b.y += height;
            }
            // Not spent here: it collapses with whatever margin comes next, and the parent's own
            // bottom margin may join it as well.
            m_pendingMargin = std::max(m_pendingMargin, b.marginBottom);
            // A block without content has not spent its top margin, so its y is still above its
            // top; the record must not end above where it starts.
            int bottom = std::max(b.y, b.top);
            if (b.blockIndex >= 0)
                m_layout.m_blocks[(size_t)b.blockIndex].rect.bottom = bottom;
            // Uses y, not the bottom: for an empty block the margin is still pending, and moving
            // the parent past it here would count it twice.
            parent.y = std::max(parent.y, b.y);
            m_maxBottom = std::max(m_maxBottom, bottom);
            break;
        }
        case BlockKind::Table: {
            const TableInfo& t = m_tables[(size_t)b.table];
            // Each row has already added the spacing below it to y, so only the border is missing.
            int bottom = std::max(b.y, b.top + t.spacing) + t.border;
            if (b.bgBox >= 0)
                m_layout.m_boxes[(size_t)b.bgBox].rect.bottom = bottom;
            if (b.borderBox >= 0)
                m_layout.m_boxes[(size_t)b.borderBox].rect.bottom = bottom;
            if (b.blockIndex >= 0)
                m_layout.m_blocks[(size_t)b.blockIndex].rect.bottom = bottom;
            // Margins inside the table end with it and do not reach the content that follows.
            m_pendingMargin = 0;
            parent.y = bottom;
            m_maxBottom = std::max(m_maxBottom, bottom);
            m_maxRight = std::max(m_maxRight, b.right);
            break;
        }
        case BlockKind::Row: {
            // The lowest of the cells' bottoms, the row's own content and its height attribute.
            int bottom = std::max(std::max(b.rowBottom, b.y), b.minBottom);
            // The entries from fixStart on are the cells of this row, since rows of inner tables
            // have removed theirs. Their records, borders and backgrounds are stretched so that
            // cells in a row end level.
            for (size_t i = b.fixStart; i < m_fixes.size(); ++i) {
                if (m_fixes[i].block)
                    m_layout.m_blocks[(size_t)m_fixes[i].index].rect.bottom = bottom;
                else
                    m_layout.m_boxes[(size_t)m_fixes[i].index].rect.bottom = bottom;
            }
            m_fixes.resize(b.fixStart);
            if (b.bgBox >= 0)
                m_layout.m_boxes[(size_t)b.bgBox].rect.bottom = bottom;
            if (b.blockIndex >= 0)
                m_layout.m_blocks[(size_t)b.blockIndex].rect.bottom = bottom;
            const TableInfo& t = m_tables[(size_t)parent.table];
            // Next row's top. EnterRow made sure that the parent is a table, so its index is good.
            parent.y = bottom + t.spacing;
            m_pendingMargin = 0;
            break;
        }
        case BlockKind::Cell:
        case BlockKind::FrameCell: {
            // A frame's page keeps its bottom margin; a cell drops its last one.
            if (b.kind == BlockKind::FrameCell)
                FlushMargin(b);
            m_pendingMargin = 0;
            // The content with its padding, or the height asked for if that is lower down.
            int bottom = std::max(b.y + b.padding, b.minBottom);
            if (b.kind == BlockKind::FrameCell || parent.kind != BlockKind::Row) {
                // A frame on its own (iframe), or in a frame set row.
                if (parent.kind == BlockKind::FrameSet) {
                    // Frames side by side end level, so the bottom waits in m_fixes until the row
                    // of frames is complete.
                    parent.rowBottom = std::max(parent.rowBottom, bottom);
                    m_fixes.push_back(Fix{true, b.blockIndex});
                    if (b.borderBox >= 0)
                        m_fixes.push_back(Fix{false, b.borderBox});
                    if (b.bgBox >= 0)
                        m_fixes.push_back(Fix{false, b.bgBox});
                } else {
                    // A frame on its own has no neighbours to wait for, so its boxes and record
                    // are final now.
                    for (int box : {b.bgBox, b.borderBox})
                        if (box >= 0)
                            m_layout.m_boxes[(size_t)box].rect.bottom = bottom;
                    if (b.blockIndex >= 0)
                        m_layout.m_blocks[(size_t)b.blockIndex].rect.bottom = bottom;
                    parent.y = std::max(parent.y, bottom);
                }
            } else {
                // The cell does not move the row's y; it only lowers rowBottom, from which
                // ExitBlock later takes the row's height.
                parent.rowBottom = std::max(parent.rowBottom, bottom);
                m_fixes.push_back(Fix{true, b.blockIndex});
                if (b.borderBox >= 0)
                    m_fixes.push_back(Fix{false, b.borderBox});
                if (b.bgBox >= 0)
                    m_fixes.push_back(Fix{false, b.bgBox});
            }
            m_maxBottom = std::max(m_maxBottom, bottom);
            break;
        }
        case BlockKind::FrameSet: {
            int bottom = std::max(b.rowBottom, b.y);
            // The last row of frames is levelled here; earlier ones were levelled by EnterFrame
            // when the next row began.
            for (size_t i = b.fixStart; i < m_fixes.size(); ++i) {
                if (m_fixes[i].block)
                    m_layout.m_blocks[(size_t)m_fixes[i].index].rect.bottom = bottom;
                else
                    m_layout.m_boxes[(size_t)m_fixes[i].index].rect.bottom = bottom;
            }
            m_fixes.resize(b.fixStart);
            if (b.blockIndex >= 0)
                m_layout.m_blocks[(size_t)b.blockIndex].rect.bottom = bottom;
            parent.y = std::max(parent.y, bottom);
            m_maxBottom = std::max(m_maxBottom, bottom);
            break;
        }
        }
    }
}

void LayoutBuilder::Exit(const Open& open)
{
    // Inline elements opened no block, and the text around them goes on in the same line.
    if (open.blocks)
        ExitBlock(open);
}

// ---- inline content --------------------------------------------------------------

void LayoutBuilder::AddText(const Document& doc, NodeId node)
{
    // Three ways to set text: preformatted, folded and wrapped, and folded without wrapping for
    // the remaining white-space value.
    Open& open = m_open.back();
    std::string_view text = doc.Text(node);
    if (open.style.whiteSpace == WhiteSpace::Pre) {
        AddPreText(node, text);
        return;
    }
    bool wrap = open.style.whiteSpace == WhiteSpace::Normal;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && !m_stopped) {
        if (IsSpace((unsigned char)text[i])) {
            // Space at the start of a line is dropped, space after content is remembered. The flag
            // sits in the block, so a space at the end of one element still separates it from the
            // word in the next.
            if (Current().lineOpen)
                Current().pendingSpace = true;
            while (i < n && IsSpace((unsigned char)text[i]))
                ++i;
            continue;
        }
        size_t j = i;
        while (j < n && !IsSpace((unsigned char)text[j]))
            ++j;
        int w = m_measurer.TextWidth(open.style.font, text.substr(i, j - i));
        AddWord(node, (uint32_t)i, (uint32_t)j, w, wrap);
        i = j;
        // A single text can fill the page to its limit, so the check is made word by word.
        if (Current().y > kMaxPageHeight)
            m_stopped = true;
    }
}

// Puts the bytes start to end of a text node on the current line. width must be their measured
// width. With wrap false the line is broken only at kMaxLineWidth.
void LayoutBuilder::AddWord(NodeId node, uint32_t start, uint32_t end, int width, bool wrap)
{
    Open& open = m_open.back();
    Block& b = Current();
    const Document& doc = DocAt(open.doc);
    int space = (b.lineOpen && b.pendingSpace) ? SpaceWidth(open) : 0;
    const int avail = b.right - b.left;
    // Break before the word if it would pass the right edge, or, without wrapping, if the line
    // would pass the hard limit. The pending space is then lost, as it would stand at the end of
    // the finished line.
    if (b.lineOpen && ((wrap && b.lineX + space + width > b.right) || b.lineX + space + width - b.left > kMaxLineWidth)) {
        FinishLine(b, false);
        space = 0;
    }
    // The line was finished above if one was open, so the pieces start on a fresh one.
    if (width > avail && (wrap || width > kMaxLineWidth)) {
        // A word wider than the line is broken where it must be, so the page
        // keeps its width.
        std::string_view text = doc.Text(node);
        const int limit = wrap ? avail : kMaxLineWidth;
        uint32_t pieceStart = start;
        int pieceWidth = 0;
        size_t i = start;
        while (i < end) {
            size_t next = NextChar(text, i);
            if (next > end)
                next = end;
            int cw = m_measurer.TextWidth(open.style.font, text.substr(i, next - i));
            // i > pieceStart keeps at least one character in each piece, so a character wider than
            // the line cannot stall the loop. Twenty characters of 8 pixels in a line of 50 become
            // pieces of 6, 6, 6 and 2.
            if (pieceWidth + cw > limit && i > pieceStart) {
                // Called with wrap false, so a single character wider than the line is placed as
                // it is and not taken apart again.
                AddWord(node, pieceStart, (uint32_t)i, pieceWidth, false);
                FinishLine(Current(), false);
                pieceStart = (uint32_t)i;
                pieceWidth = 0;
            }
            pieceWidth += cw;
            i = next;
        }
        // The last piece leaves its line open, and the text that follows goes on behind it.
        if (end > pieceStart)
            AddWord(node, pieceStart, end, pieceWidth, false);
        return;
    }
    if (!b.lineOpen) {
        b.lineOpen = true;
        b.lineStart = (uint32_t)m_layout.m_items.size();
        // A line starts at the block's left edge; alignment is applied in FinishLine, when its
        // width is known.
        b.lineX = b.left;
        space = 0;
    }
    uint32_t style = OpenStyle(open);
    // Words of one text node on one line are one run.
    if (m_layout.m_items.size() > b.lineStart) {
        LayoutItem& last = m_layout.m_items.back();
        // The joined run also covers the white space between the words, which ItemText and
        // WalkItemChars fold to one space again. After a tab, lineX is no longer the run's right
        // edge, so a new run begins there.
        if (last.kind == ItemKind::Text && last.node == node && last.doc == open.doc && last.style == style &&
            last.end <= start && last.rect.right == b.lineX) {
            last.end = end;
            last.rect.right += space + width;
            b.lineX += space + width;
            b.pendingSpace = false;
            return;
        }
    }
    // Metrics are asked for only when a new run begins; a joined word has the same style as its
    // run.
    FontMetrics fm = m_measurer.Metrics(open.style.font);
    LayoutItem item;
    item.kind = ItemKind::Text;
    item.doc = open.doc;
    item.style = style;
    item.node = node;
    item.start = start;
    item.end = end;
    // While the line is open, top and bottom hold ascent and descent.
    item.rect = LayoutRect{b.lineX + space, fm.ascent, b.lineX + space + width, fm.height - fm.ascent};
    m_layout.m_items.push_back(item);
    b.lineX += space + width;
    b.pendingSpace = false;
}

// Breaks lines where the text does and moves tabs to the next stop. The text itself goes through
// AddWord, without wrapping.
void LayoutBuilder::AddPreText(NodeId node, std::string_view text)
{
    Open& open = m_open.back();
    const int tabWidth = 8 * SpaceWidth(open);
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && !m_stopped) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            // Forced, so that empty lines in the text keep their height.
            FinishLine(Current(), true);
            // A carriage return followed by a line feed is one break, not two.
            i += (c == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        if (c == '\t') {
            Block& b = Current();
            // A tab can be the first thing on a line, so it has to open the line itself. It adds
            // no item; FinishLine takes care of a line that holds nothing else.
            if (!b.lineOpen) {
                b.lineOpen = true;
                b.lineStart = (uint32_t)m_layout.m_items.size();
                b.lineX = b.left;
            }
            // Next multiple of the tab width, strictly to the right: with stops 64 apart, an x of
            // 100 moves to 128 and an x of 64 to 128 as well. The max guards the division against
            // a font whose space has no width.
            int col = (b.lineX - b.left) / std::max(tabWidth, 1);
            b.lineX = b.left + (col + 1) * std::max(tabWidth, 1);
            ++i;
            continue;
        }
        size_t j = i;
        while (j < n && text[j] != '\r' && text[j] != '\n' && text[j] != '\t')
            ++j;
        // Long pieces are measured in parts so a line can be cut at its limit.
        while (i < j) {
            // Cut after 4096 bytes, then extended to the end of the character there. Pieces that
            // meet on one line are joined by AddWord, since the next one starts where the last one
            // ended.
            size_t k = std::min(j, i + 4096);
            while (k < j && IsContinuation((unsigned char)text[k]))
                ++k;
            int w = m_measurer.TextWidth(open.style.font, text.substr(i, k - i));
            Block& b = Current();
            if (b.lineOpen && b.lineX + w - b.left > kMaxLineWidth)
                FinishLine(b, false);
            AddWord(node, (uint32_t)i, (uint32_t)k, w, false);
            i = k;
        }
        if (Current().y > kMaxPageHeight)
            m_stopped = true;
    }
}

// Places a picture or control in the line like a word, but in one piece: if it is wider than the
// line, it sticks out. descent is the part that hangs below the baseline.
void LayoutBuilder::AddInlineBox(ItemKind kind, NodeId node, int width, int height, int descent, uint32_t style)
{
    Open& open = m_open.back();
    Block& b = Current();
    int space = (b.lineOpen && b.pendingSpace) ? SpaceWidth(open) : 0;
    bool wrap = open.style.whiteSpace == WhiteSpace::Normal;
    if (b.lineOpen && ((wrap && b.lineX + space + width > b.right) || b.lineX + space + width - b.left > kMaxLineWidth)) {
        FinishLine(b, false);
        space = 0;
    }
    if (!b.lineOpen) {
        b.lineOpen = true;
        b.lineStart = (uint32_t)m_layout.m_items.size();
        b.lineX = b.left;
        space = 0;
    }
    LayoutItem item;
    item.kind = kind;
    item.doc = open.doc;
    item.style = style;
    item.node = node;
    // Ascent and descent again, as for text, until FinishLine sets the real edges.
    item.rect = LayoutRect{b.lineX + space, height - descent, b.lineX + space + width, descent};
    m_layout.m_items.push_back(item);
    b.lineX += space + width;
    b.pendingSpace = false;
}

// Ends the line being filled and turns its items' ascent and descent into page coordinates. forced
// stands for a line break in the content, which counts even when nothing was placed.
void LayoutBuilder::FinishLine(Block& b, bool forced)
{
    if (!b.lineOpen) {
        if (forced) {
            // A line break on an empty line makes an empty line.
            FlushMargin(b);
            FontMetrics fm = m_measurer.Metrics(m_open.back().style.font);
            b.y += fm.height;
        }
        // Space that was waiting belongs to the line that ended here.
        b.pendingSpace = false;
        return;
    }
    // There is content now, so the collapsed margin above it is spent.
    FlushMargin(b);
    int ascent = 0, descent = 0;
    const size_t end = m_layout.m_items.size();
    for (size_t i = b.lineStart; i < end; ++i) {
        const LayoutItem& it = m_layout.m_items[i];
        ascent = std::max(ascent, it.rect.top);
        descent = std::max(descent, it.rect.bottom);
    }
    if (ascent + descent == 0) {
        // Nothing but tabs: the line is as high as its text would be.
        FontMetrics fm = m_measurer.Metrics(m_open.back().style.font);
        ascent = fm.ascent;
        descent = fm.height - fm.ascent;
    }
    int lineWidth = b.lineX - b.left;
    int dx = 0;
    // Negative when the content is wider than the block; such a line starts at the left edge
    // whatever the alignment, so its beginning stays in view.
    int free = (b.right - b.left) - lineWidth;
    if (free > 0 && b.align == TextAlign::Center)
        dx = free / 2;
    else if (free > 0 && b.align == TextAlign::Right)
        dx = free;
    const int top = b.y, baseline = b.y + ascent, bottom = b.y + ascent + descent;
    for (size_t i = b.lineStart; i < end; ++i) {
        LayoutItem& it = m_layout.m_items[i];
        // Read both before writing either. The conversion must happen once per item, which holds
        // because the next line starts behind the items handled here.
        int a = it.rect.top, d = it.rect.bottom;
        it.rect.left += dx;
        it.rect.right += dx;
        it.rect.top = baseline - a;
        it.rect.bottom = baseline + d;
        it.baseline = baseline;
        it.lineTop = top;
        it.lineBottom = bottom;
        // Content that sticks out of its block widens the page.
        m_maxRight = std::max(m_maxRight, it.rect.right);
    }
    // The marker was added before the line began, so the loop above did not touch it. It shares
    // the baseline of the first line in its item.
    ResolveMarker(baseline);
    b.y = bottom;
    m_maxBottom = std::max(m_maxBottom, bottom);
    b.lineOpen = false;
    b.pendingSpace = false;
}

// Works out the size of a picture or form control and puts it in the line. The options need no
// loaded picture: whatever size is missing is replaced by a placeholder.
void LayoutBuilder::PlaceReplaced(const Document& doc, NodeId node)
{
    Open& open = m_open.back();
    const Block& b = Current();
    const int avail = b.right - b.left;
    std::string type = doc.ControlType(node);
    // An input of type image is laid out as a picture, not as a control.
    if (doc.Is(node, Tag::Img) || type == "image") {
        // The style zoom in force (the body's, those around, the image's own)
        // scales a picture's pixel sizes; a percentage is of the room there is.
        const int scale = open.style.scale;
        auto zoomed = [scale](long long n) { return (int)std::min<long long>(n * scale / 100, kMaxLineWidth); };
        auto length = [&](const char* name) {
            std::string_view text = doc.GetAttribute(node, name);
            int n = ParseLength(text, avail);
            // With a scale of 150, width="100" gives 150 pixels, while "50%" in a room of 400
            // stays 200. Negative means no usable length and is passed on as it is.
            return n >= 0 && text.find('%') == std::string_view::npos ? zoomed(n) : n;
        };
        int w = length("width");
        int h = length("height");
        int nw = 0, nh = 0;
        // The picture's own size is asked for only when an attribute leaves a side open.
        if ((w < 0 || h < 0) && m_options.images) {
            std::string url = doc.ResolvedUrlAttribute(node, "src");
            if (!url.empty() && m_options.images->GetImageSize(url, &nw, &nh) && nw > 0 && nh > 0) {
                nw = std::max(1, zoomed(nw));
                nh = std::max(1, zoomed(nh));
                if (w < 0 && h < 0) {
                    w = nw;
                    h = nh;
                } else if (w < 0) {
                    // The missing side follows the picture's proportions: a height of 100 for a
                    // picture of 400 by 200 gives a width of 200. The check for nh > 0 above keeps
                    // the division valid.
                    w = (int)((long long)h * nw / nh);
                } else {
                    h = (int)((long long)w * nh / nw);
                }
            }
        }
        if (w < 0 || h < 0) {
            // Not arrived (or not an image): a box that holds the alt text.
            std::string_view alt = doc.GetAttribute(node, "alt");
            FontMetrics fm = m_measurer.Metrics(open.style.font);
            // 16 pixels without alt text, else the text and 8 more, at most the width of the
            // block. Only the first 1024 bytes are measured.
            int aw = alt.empty() ? 16 : std::min(m_measurer.TextWidth(open.style.font, alt.substr(0, 1024)) + 8, avail);
            if (w < 0)
                w = std::max(aw, 16);
            if (h < 0)
                h = std::max(fm.height + 6, 16);
        }
        w = Clamp(w, 0, kMaxLineWidth);
        h = Clamp(h, 0, kMaxLineWidth);
        // No descent: the picture stands on the baseline.
        AddInlineBox(ItemKind::Image, node, w, h, 0, OpenStyle(open));
        return;
    }
    // Form controls in the small sans font controls have.
    ItemStyle cs;
    // Follows the zoom of the options, not the style around the control, so controls look alike
    // wherever they stand.
    cs.font.size = (int16_t)FontPixelSize(2, m_options.zoom);
    cs.color = RgbColor(0, 0, 0);
    if (doc.Is(node, Tag::Textarea))
        cs.font.flags = FontDesc::kMonospace;
    uint32_t style = StyleIndex(cs);
    FontMetrics fm = m_measurer.Metrics(cs.font);
    // What the font needs below the baseline and 3 pixels more, which brings the text of a
    // one-line field onto the baseline of the text around it.
    const int descent = fm.height - fm.ascent + 3;
    int w = 0, h = 0;
    // A missing, zero or negative value gives the fallback; a usable one is held within lo and hi,
    // so a huge size cannot overflow the products below.
    auto attrInt = [&](const char* name, int fallback, int lo, int hi) {
        int v = ParseLength(doc.GetAttribute(node, name), 0);
        return v <= 0 ? fallback : Clamp(v, lo, hi);
    };
    if (type == "checkbox" || type == "radio") {
        w = 13 + 6;
        h = 13;
        AddInlineBox(ItemKind::Control, node, w, h, 1, style);
        return;
    }
    if (type == "submit" || type == "reset" || type == "button") {
        std::string label = ControlText(doc, node);
        w = m_measurer.TextWidth(cs.font, label) + 16;
        h = fm.height + 8;
    } else if (type == "select-one" || type == "select-multiple") {
        int widest = 0;
        std::vector<NodeId> options = doc.SelectOptions(node);
        // As wide as the widest option, so the width does not change with the choice; capped so
        // that one long option cannot fill the page.
        for (NodeId o : options)
            widest = std::max(widest, m_measurer.TextWidth(cs.font, ShortText(doc, o, 256)));
        widest = std::min(widest, 600);
        // More than one line makes a list of that many rows, otherwise the control is one row
        // high. With multiple choice, 4 rows are the default.
        int lines = attrInt("size", type == "select-multiple" ? 4 : 1, 1, 100);
        if (lines > 1) {
            w = widest + 8 + 16;
            h = lines * fm.height + 4;
        } else {
            w = widest + 8 + 18;
            h = fm.height + 6;
        }
    } else if (type == "textarea") {
        int cols = attrInt("cols", 20, 1, 1000);
        int rows = attrInt("rows", 2, 1, 1000);
        // Columns are counted in widths of "x", with at least one pixel each.
        w = cols * std::max(1, m_measurer.TextWidth(cs.font, "x")) + 6 + 16;
        h = rows * fm.height + 6;
    } else {
        int size = attrInt("size", 20, 1, 1000);
        w = size * std::max(1, m_measurer.TextWidth(cs.font, "x")) + 6;
        h = fm.height + 6;
        if (type == "file")
            w += m_measurer.TextWidth(cs.font, "Browse...") + 16 + 4;
    }
    // The descent may not exceed the height, or the ascent in AddInlineBox would be negative.
    AddInlineBox(ItemKind::Control, node, Clamp(w, 1, kMaxLineWidth), Clamp(h, 1, kMaxLineWidth),
                 std::min(descent, h), style);
}

// Draws the line as a box and moves y itself, because a box, unlike an item, does not take part in
// a line and would not add any height.
void LayoutBuilder::AddRule(const Document& doc, NodeId node)
{
    Block& b = Current();
    FlushMargin(b);
    int avail = b.right - b.left;
    int w = ParseLength(doc.GetAttribute(node, "width"), avail);
    // No width given, or more than there is: the rule fills the block.
    if (w < 0 || w > avail)
        w = avail;
    int size = Clamp(ParseLength(doc.GetAttribute(node, "size"), 0), 2, 100);
    if (!doc.HasAttribute(node, "size"))
        size = 2;
    std::string_view align = doc.GetAttribute(node, "align");
    // Centred unless the align attribute says left or right.
    int x = b.left + (avail - w) / 2;
    if (align == "left")
        x = b.left;
    else if (align == "right")
        x = b.right - w;
    Color color = ParseHtmlColor(doc.GetAttribute(node, "color"));
    AddBox(BoxKind::Rule, node, color, LayoutRect{x, b.y, x + w, b.y + size});
    b.y += size;
}

// ---- tables -----------------------------------------------------------------------

void LayoutBuilder::CountColumns(const Document& doc, NodeId table, int* pColumns, std::vector<int>* pHints, int inner)
{
    // The number of columns is the largest sum of spans in a row. Rows are looked for directly in
    // the table and in its sections, so those of tables inside cells do not count.
    int columns = 0;
    auto countRow = [&](NodeId row) {
        int n = 0;
        for (NodeId c = doc.FirstChild(row); c != kNoNode && n < kMaxColumns; c = doc.NextSibling(c)) {
            if (!doc.Is(c, Tag::Td) && !doc.Is(c, Tag::Th))
                continue;
            // The clamp turns a missing or zero colspan into 1.
            int span = Clamp(ParseLength(doc.GetAttribute(c, "colspan"), 0), 1, kMaxColumns);
            // A width on a cell across several columns does not say how to divide it, so only
            // cells of span 1 give a hint.
            if (span == 1 && doc.HasAttribute(c, "width")) {
                int w = ParseLength(doc.GetAttribute(c, "width"), inner);
                if (w > 0) {
                    if ((int)pHints->size() <= n)
                        pHints->resize((size_t)n + 1, -1);
                    (*pHints)[(size_t)n] = std::max((*pHints)[(size_t)n], w);
                }
            }
            n = std::min(n + span, kMaxColumns);
        }
        columns = std::max(columns, n);
    };
    for (NodeId c = doc.FirstChild(table); c != kNoNode; c = doc.NextSibling(c)) {
        if (doc.Is(c, Tag::Tr)) {
            countRow(c);
        } else if (doc.Is(c, Tag::Tbody) || doc.Is(c, Tag::Thead) || doc.Is(c, Tag::Tfoot)) {
            for (NodeId r = doc.FirstChild(c); r != kNoNode; r = doc.NextSibling(r))
                if (doc.Is(r, Tag::Tr))
                    countRow(r);
        }
    }
    *pColumns = std::max(columns, 1);
}

// Estimates what a cell needs: pMin is its widest word, pMax its widest line if nothing wraps.
// With words of 24 and 40 and a space of 8, that is 40 and 72. The table's font stands in for that
// of the text, so no styles are computed here.
void LayoutBuilder::MeasureCell(const Document& doc, NodeId cell, const FontDesc& font, int scale, int* pMin,
                                int* pMax)
{
    const int kCellNodes = 256;
    const int unbounded = kMaxLineWidth;
    int mn = 0, mx = 0, line = 0;
    const int space = m_measurer.TextWidth(font, " ");
    auto add = [&](int w, bool spaced) {
        mn = std::max(mn, w);
        // No space is counted at the start of a line, and the sum is capped so that it cannot
        // overflow.
        line = std::min(line + (spaced && line ? space : 0) + w, unbounded);
        mx = std::max(mx, line);
    };
    int visited = 0;
    NodeId n = doc.Next(cell, cell);
    while (n != kNoNode) {
        // Two limits: the nodes of this cell, and the budget shared by the whole page. The widest
        // word found so far is kept in either case.
        if (++visited > kCellNodes || --m_measureBudget < 0) {
            // Too much to look at: the cell would take all the room there is.
            mx = unbounded;
            break;
        }
        if (doc.IsText(n)) {
            if (!doc.IsHiddenText(n)) {
                std::string_view text = doc.Text(n);
                bool spaced = false;
                for (size_t i = 0; i < text.size();) {
                    if (IsSpace((unsigned char)text[i])) {
                        spaced = true;
                        ++i;
                        continue;
                    }
                    size_t j = i;
                    while (j < text.size() && !IsSpace((unsigned char)text[j]))
                        ++j;
                    // Longer words are measured by their first 1024 bytes, which bounds the work
                    // on a text without spaces.
                    add(m_measurer.TextWidth(font, text.substr(i, std::min<size_t>(j - i, 1024))), spaced);
                    spaced = false;
                    i = j;
                }
            }
            n = doc.Next(n, cell);
            continue;
        }
        if (!doc.IsElement(n)) {
            n = doc.Next(n, cell);
            continue;
        }
        const Tag tag = doc.TagOf(n);
        switch (tag) {
        case Tag::Img: {
            int w = ParseLength(doc.GetAttribute(n, "width"), 0);
            int h = 0;
            if (w < 0 && m_options.images) {
                std::string url = doc.ResolvedUrlAttribute(n, "src");
                if (!url.empty() && !m_options.images->GetImageSize(url, &w, &h))
                    w = -1;
            }
            // A picture of unknown size counts 16 pixels, the least PlaceReplaced gives one
            // without any size; a known width is scaled and capped.
            add(Clamp(w < 0 ? 16 : (int)std::min<long long>((long long)w * scale / 100, unbounded), 0, unbounded), true);
            n = doc.NextSkippingChildren(n, cell);
            continue;
        }
        case Tag::Input: case Tag::Select: case Tag::Textarea: case Tag::Button:
            // A flat estimate, so that controls need not be laid out twice.
            add(120, true);
            n = doc.NextSkippingChildren(n, cell);
            continue;
        // Text in these is not part of the cell's visible content, so their subtrees are passed
        // over.
        case Tag::Head: case Tag::Script: case Tag::Style: case Tag::Title: case Tag::Option: case Tag::Noframes:
            n = doc.NextSkippingChildren(n, cell);
            continue;
        case Tag::Br: case Tag::P: case Tag::Div: case Tag::Li: case Tag::Tr: case Tag::Table: case Tag::H1:
        case Tag::H2: case Tag::H3: case Tag::H4: case Tag::H5: case Tag::H6: case Tag::Ul: case Tag::Ol:
        case Tag::Pre: case Tag::Hr: case Tag::Blockquote: case Tag::Center: case Tag::Form:
            // These start a new line, so the sum starts again. Cells are not among them: those of
            // an inner row stand side by side, and their widths add up.
            line = 0;
            break;
        default:
            break;
        }
        n = doc.Next(n, cell);
    }
    *pMin = mn;
    *pMax = mx;
}

void LayoutBuilder::MeasureColumns(const Document& doc, NodeId table, int columns, std::vector<int>* pMin,
                                   std::vector<int>* pMax)
{
    // A column with no cell of span 1 keeps 0 for both widths.
    pMin->assign((size_t)columns, 0);
    pMax->assign((size_t)columns, 0);
    // EnterTable runs after the table was pushed, so this is the table's own style.
    const FontDesc font = m_open.back().style.font;
    const int scale = m_open.back().style.scale;
    auto measureRow = [&](NodeId row) {
        int col = 0;
        for (NodeId c = doc.FirstChild(row); c != kNoNode && col < columns; c = doc.NextSibling(c)) {
            if (!doc.Is(c, Tag::Td) && !doc.Is(c, Tag::Th))
                continue;
            int span = Clamp(ParseLength(doc.GetAttribute(c, "colspan"), 0), 1, kMaxColumns);
            // Cells across columns leave the columns' widths to the others.
            if (span == 1) {
                int mn = 0, mx = 0;
                MeasureCell(doc, c, font, scale, &mn, &mx);
                (*pMin)[(size_t)col] = std::max((*pMin)[(size_t)col], mn);
                (*pMax)[(size_t)col] = std::max((*pMax)[(size_t)col], mx);
            }
            // May go past the last column; the loop condition then ends the row.
            col += span;
        }
    };
    for (NodeId c = doc.FirstChild(table); c != kNoNode; c = doc.NextSibling(c)) {
        if (doc.Is(c, Tag::Tr)) {
            measureRow(c);
        } else if (doc.Is(c, Tag::Tbody) || doc.Is(c, Tag::Thead) || doc.Is(c, Tag::Tfoot)) {
            for (NodeId r = doc.FirstChild(c); r != kNoNode; r = doc.NextSibling(r))
                if (doc.Is(r, Tag::Tr))
                    measureRow(r);
        }
    }
}

// Fixes the column widths before any cell is laid out: count the columns, estimate what they need,
// choose the table's width, then share it out. The cells later read their places from the
// TableInfo.
void LayoutBuilder::EnterTable(const Document& doc, NodeId node, const ComputedStyle& style, Open& open)
{
    Block& parent = Current();
    FinishLine(parent, false);
    // The table's box starts at a definite y, so the margin above it is spent now instead of
    // waiting for the first line.
    FlushMargin(parent);
    const int avail = parent.right - parent.left;
    TableInfo t;
    // A border attribute without a value means 1; a value is held within 0 and 100.
    t.border = doc.HasAttribute(node, "border")
                   ? (doc.GetAttribute(node, "border").empty() ? 1 : Clamp(ParseLength(doc.GetAttribute(node, "border"), 0), 0, 100))
                   : 0;
    t.spacing = doc.HasAttribute(node, "cellspacing") ? Clamp(ParseLength(doc.GetAttribute(node, "cellspacing"), 0), 0, 100) : 2;
    t.padding = doc.HasAttribute(node, "cellpadding") ? Clamp(ParseLength(doc.GetAttribute(node, "cellpadding"), 0), 0, 100) : 1;
    int width = ParseLength(doc.GetAttribute(node, "width"), avail);
    // Without a usable width the table shrinks to its content; until that is known, the room
    // available serves as the base for percentages in cells.
    const bool shrink = width <= 0;
    if (shrink)
        width = avail;
    width = Clamp(width, kMinContentWidth, kMaxLineWidth);

    int columns = 1;
    std::vector<int> hints;
    CountColumns(doc, node, &columns, &hints, std::max(0, width - 2 * t.border));
    std::vector<int> minW, maxW;
    MeasureColumns(doc, node, columns, &minW, &maxW);
    // Both sides of a cell: its padding, and one pixel of cell border when the table has a border.
    const int inset2 = 2 * (t.padding + (t.border ? 1 : 0));
    // What the columns cannot use: three columns with a border of 1 and a spacing of 2 lose 2 + 4
    // * 2 = 10 pixels.
    const int chrome = 2 * t.border + (columns + 1) * t.spacing;
    // Columns with a width keep it; the others get what their content asks
    // for: all of it when it fits, else their longest word and a share of
    // the rest by how much more they would like.
    t.colW.assign((size_t)columns, -1);
    long long fixed = 0, sumMin = 0, sumMax = 0;
    for (int c = 0; c < columns; ++c) {
        if (c < (int)hints.size() && hints[(size_t)c] > 0) {
            t.colW[(size_t)c] = hints[(size_t)c];
            fixed += hints[(size_t)c];
        } else {
            sumMin += minW[(size_t)c] + inset2;
            sumMax += maxW[(size_t)c] + inset2;
        }
    }
    // As wide as the content would like, but not beyond the room available.
    if (shrink)
        width = (int)Clamp((int)std::min<long long>(fixed + sumMax + chrome, kMaxLineWidth), kMinContentWidth,
                           std::max(avail, kMinContentWidth));
    int inner = std::max(0, width - chrome);
    // Fixed columns are scaled when they do not fit, and also when there are no others to take up
    // the difference. Widths of 100 and 300 in 200 pixels become 50 and 150.
    if (fixed > inner || (sumMax == 0 && fixed > 0 && fixed != inner)) {
        for (int c = 0; c < columns; ++c)
            if (t.colW[(size_t)c] > 0)
                t.colW[(size_t)c] = (int)((long long)t.colW[(size_t)c] * inner / std::max(fixed, 1LL));
        fixed = inner;
    }
    const long long rest = std::max(0LL, inner - fixed);
    for (int c = 0; c < columns; ++c) {
        if (t.colW[(size_t)c] >= 0)
            continue;
        long long mn = minW[(size_t)c] + inset2, mx = maxW[(size_t)c] + inset2;
        long long w;
        // All fit: each gets its maximum and a part of the surplus in proportion. Maxima of 100
        // and 50 in 300 pixels leave 150 over and become 200 and 100.
        if (sumMax <= rest)
            w = sumMax > 0 ? mx + (rest - sumMax) * mx / sumMax : 0;
        else if (sumMin <= rest)
            w = mn + (sumMax > sumMin ? (rest - sumMin) * (mx - mn) / (sumMax - sumMin) : 0);
        else
            w = sumMin > 0 ? mn * rest / sumMin : 0;
        t.colW[(size_t)c] = (int)Clamp((int)std::min<long long>(w, kMaxLineWidth), 0, kMaxLineWidth);
    }

    int left = parent.left;
    std::string_view align = doc.GetAttribute(node, "align");
    // A centred block around the table centres it too, unless the table has an align attribute of
    // its own.
    if (align == "center" || align == "CENTER" || align == "Center" || (parent.align == TextAlign::Center && align.empty()))
        left = parent.left + std::max(0, (avail - width) / 2);
    else if (align == "right" || align == "RIGHT" || align == "Right")
        left = parent.left + std::max(0, avail - width);
    t.colX.resize((size_t)columns);
    // Left edges of the cells: behind the border, with one gap before each column.
    int x = left + t.border + t.spacing;
    for (int c = 0; c < columns; ++c) {
        t.colX[(size_t)c] = x;
        x += t.colW[(size_t)c] + t.spacing;
    }
    // t has been moved from; what follows reads the stored copy.
    m_tables.push_back(std::move(t));

    Block b;
    b.kind = BlockKind::Table;
    b.doc = open.doc;
    b.node = node;
    b.left = left + m_tables.back().border;
    b.right = left + width - m_tables.back().border;
    b.top = parent.y;
    // The first row begins under the border and one gap.
    b.y = parent.y + m_tables.back().border + m_tables.back().spacing;
    b.table = (int)m_tables.size() - 1;
    b.align = style.align;
    LayoutRect r{left, b.top, left + width, b.top};
    // Background before border, and both before the boxes of the cells, which come later.
    // BoxesInRows returns boxes by index, so outer ones precede inner ones.
    if (style.background != kNoColor)
        b.bgBox = AddBox(BoxKind::Background, node, style.background, r);
    if (m_tables.back().border > 0)
        b.borderBox = AddBox(BoxKind::Border, node, RgbColor(0x80, 0x80, 0x80), r);
    m_blocks.push_back(b);
    Current().blockIndex = AddBlockRecord(node, b.top);
    // The record was made with the edges inside the border; the element covers the outer ones.
    m_layout.m_blocks.back().rect.left = left;
    m_layout.m_blocks.back().rect.right = left + width;
    m_maxRight = std::max(m_maxRight, left + width);
    open.blocks = 1;
}

// Opens a row at the table's current y. Without a table around it there are no columns to use, so
// the row becomes a plain block.
void LayoutBuilder::EnterRow(const Document& doc, NodeId node, const ComputedStyle& style, Open& open)
{
    if (Current().kind != BlockKind::Table) {
        EnterBlockLike(doc, node, style, open);
        return;
    }
    Block& table = Current();
    FinishLine(table, false);
    Block b;
    b.kind = BlockKind::Row;
    b.doc = open.doc;
    b.node = node;
    b.left = table.left;
    b.right = table.right;
    b.top = b.y = b.rowTop = b.rowBottom = table.y;
    b.minBottom = b.top;
    b.align = style.align;
    b.table = table.table;
    // Cells add their entries behind this point, and ExitBlock stretches just those.
    b.fixStart = m_fixes.size();
    int h = ParseLength(doc.GetAttribute(node, "height"), 0);
    // A height attribute is a minimum; taller cells still make the row higher.
    if (h > 0)
        b.minBottom = b.top + std::min(h, kMaxLineWidth);
    const TableInfo& t = m_tables[(size_t)table.table];
    if (style.background != kNoColor)
        b.bgBox = AddBox(BoxKind::Background, node, style.background,
                         LayoutRect{table.left + t.spacing, b.top, table.right - t.spacing, b.top});
    m_blocks.push_back(b);
    Current().blockIndex = AddBlockRecord(node, b.top);
    open.blocks = 1;
}

// Opens a cell over the columns it spans. Its bottom stays open until the row ends, and it starts
// at the row's top, not at the row's y.
void LayoutBuilder::EnterCell(const Document& doc, NodeId node, const ComputedStyle& style, Open& open)
{
    if (Current().kind != BlockKind::Row) {
        EnterBlockLike(doc, node, style, open);
        return;
    }
    Block& row = Current();
    FinishLine(row, false);
    const TableInfo& t = m_tables[(size_t)row.table];
    const int columns = (int)t.colW.size();
    int span = Clamp(ParseLength(doc.GetAttribute(node, "colspan"), 0), 1, kMaxColumns);
    // Kept within the columns that exist, because the arrays read below have no more entries.
    int col = std::min(row.column, columns - 1);
    int last = std::min(col + span, columns) - 1;
    row.column = std::min(row.column + span, kMaxColumns);
    int x = t.colX[(size_t)col];
    // A cell of several columns reaches the right edge of its last one, so it also covers the gaps
    // between them.
    int right = t.colX[(size_t)last] + t.colW[(size_t)last];
    if (row.column > columns) {
        // More cells than the widest row counted (the count is capped): the
        // extra ones stack at the right edge.
        x = right;
    }
    const int inset = t.padding + (t.border ? 1 : 0);
    Block b;
    b.kind = BlockKind::Cell;
    b.doc = open.doc;
    b.node = node;
    b.align = style.align;
    b.left = x + inset;
    // At least one pixel of content width, even if the padding is wider than the column.
    b.right = std::max(right - inset, b.left + 1);
    b.top = row.rowTop;
    b.y = row.rowTop + inset;
    b.padding = inset;
    // The row's own height holds for each cell, so ExitBlock finds it in the cell's bottom as
    // well.
    b.minBottom = std::max(row.minBottom, b.top);
    int h = ParseLength(doc.GetAttribute(node, "height"), 0);
    if (h > 0)
        b.minBottom = std::max(b.minBottom, b.top + std::min(h, kMaxLineWidth));
    // A margin left by the cell before must not push this one's content down.
    m_pendingMargin = 0;
    LayoutRect r{x, b.top, right, b.top};
    if (style.background != kNoColor)
        b.bgBox = AddBox(BoxKind::Background, node, style.background, r);
    if (t.border > 0)
        b.borderBox = AddBox(BoxKind::Border, node, RgbColor(0x80, 0x80, 0x80), r);
    m_blocks.push_back(b);
    Current().blockIndex = AddBlockRecord(node, b.top);
    m_layout.m_blocks.back().rect.left = x;
    m_layout.m_blocks.back().rect.right = right;
    open.blocks = 1;
}

// Splits the room into columns and rows of frames. The frames then take the places one by one in
// EnterFrame.
void LayoutBuilder::EnterFrameSet(const Document& doc, NodeId node, Open& open)
{
    Block* parent = &Current();
    uint8_t pushed = 0;
    if (parent->kind == BlockKind::FrameSet) {
        // A frame set inside a frame set takes a cell of it, as a frame does.
        EnterFrame(doc, node, open);
        // The call pushed a frame cell, so the current block has changed and the pointer must be
        // fetched again. No document is opened for a frame set, so the reference to open is still
        // good.
        pushed = open.blocks;
        parent = &Current();
    }
    FinishLine(*parent, false);
    FlushMargin(*parent);
    const int width = parent->right - parent->left;
    // Inside a frame the rows share that frame's height; elsewhere, or if that is not positive,
    // the height from the options.
    int height = parent->kind == BlockKind::FrameCell ? parent->minBottom - parent->top : m_options.height;
    if (height <= 0)
        height = m_options.height;
    TableInfo t;
    // A missing attribute reads as an empty list, which gives one column or row over the whole
    // size.
    t.colW = SplitFrameSizes(doc.GetAttribute(node, "cols"), width);
    t.rowH = SplitFrameSizes(doc.GetAttribute(node, "rows"), height);
    int x = parent->left;
    for (int w : t.colW) {
        t.colX.push_back(x);
        x += w;
    }
    m_tables.push_back(std::move(t));
    Block b;
    b.kind = BlockKind::FrameSet;
    b.doc = open.doc;
    b.node = node;
    b.left = parent->left;
    b.right = parent->right;
    b.top = b.y = b.rowTop = b.rowBottom = parent->y;
    b.table = (int)m_tables.size() - 1;
    // Frames waiting for the end of their row are entered from here on.
    b.fixStart = m_fixes.size();
    m_blocks.push_back(b);
    Current().blockIndex = AddBlockRecord(node, b.top);
    // One more than EnterFrame may have pushed, so that ExitBlock closes both blocks.
    open.blocks = (uint8_t)(pushed + 1);
}

// Opens the room of one frame, either the next place in a frame set or a box of its own in the
// flow, and, if the frame has a document, makes that document's root the next thing to walk.
void LayoutBuilder::EnterFrame(const Document& doc, NodeId node, Open& open)
{
    Block& parent = Current();
    FinishLine(parent, false);
    FlushMargin(parent);
    Block b;
    b.kind = BlockKind::FrameCell;
    b.doc = open.doc;
    b.node = node;
    int left, right, top, minHeight;
    if (parent.kind == BlockKind::FrameSet) {
        const TableInfo& t = m_tables[(size_t)parent.table];
        const int columns = (int)t.colW.size();
        int index = parent.column++;
        // Places fill row by row. With two columns, index 4 is column 0 of row 2. SplitFrameSizes
        // returns at least one size, so columns is not 0.
        int col = index % columns;
        int row = index / columns;
        if (col == 0 && index > 0) {
            // A new row of frames starts under the tallest of the last one.
            parent.rowTop = parent.rowBottom;
            // Same levelling as at the end of a table row, done here because rows of frames have
            // no element that could end.
            for (size_t i = parent.fixStart; i < m_fixes.size(); ++i) {
                if (m_fixes[i].block)
                    m_layout.m_blocks[(size_t)m_fixes[i].index].rect.bottom = parent.rowBottom;
                else
                    m_layout.m_boxes[(size_t)m_fixes[i].index].rect.bottom = parent.rowBottom;
            }
            m_fixes.resize(parent.fixStart);
        }
        left = t.colX[(size_t)col];
        right = left + t.colW[(size_t)col];
        top = parent.rowTop;
        // More frames than the rows attribute foresees: the extra rows are as high as their
        // content.
        minHeight = row < (int)t.rowH.size() ? t.rowH[(size_t)row] : 0;
    } else {
        const int avail = parent.right - parent.left;
        int w = ParseLength(doc.GetAttribute(node, "width"), avail);
        int h = ParseLength(doc.GetAttribute(node, "height"), m_options.height);
        left = parent.left;
        // 300 by 150 pixels unless the attributes say otherwise.
        right = left + Clamp(w < 0 ? 300 : w, 4, kMaxLineWidth);
        top = parent.y;
        minHeight = Clamp(h < 0 ? 150 : h, 4, kMaxLineWidth);
    }
    // Two pixels on each side are kept free for the border.
    b.left = left + 2;
    b.right = std::max(right - 2, b.left + kMinContentWidth);
    b.top = top;
    b.y = top + 2;
    b.padding = 2;
    b.minBottom = top + minHeight;
    m_pendingMargin = 0;
    // Made before the content is known, so the border exists even for a frame without a document.
    b.borderBox = AddBox(BoxKind::Border, node, RgbColor(0x80, 0x80, 0x80), LayoutRect{left, top, right, top});
    m_blocks.push_back(b);
    Current().blockIndex = AddBlockRecord(node, top);
    m_layout.m_blocks.back().rect.left = left;
    m_layout.m_blocks.back().rect.right = right;
    m_maxRight = std::max(m_maxRight, right);
    open.blocks = (uint8_t)(open.blocks + 1);

    // A nested frame set comes here for its cell alone and has no document of its own.
    if (!doc.Is(node, Tag::Frame) && !doc.Is(node, Tag::Iframe))
        return;
    int index = doc.FrameIndexOf(node);
    if (index < 0)
        return;
    const ChildDocument& child = doc.Frames()[(size_t)index];
    // Nothing loaded: the frame stays empty. Document numbers are 16 bits wide in blocks and
    // items, hence the limit.
    if (!child.document || m_layout.m_docs.size() >= 0xFFFF)
        return;
    // A plain pointer: the layout does not keep the document alive, so it must be built again when
    // a frame's document is replaced.
    m_layout.m_docs.push_back(child.document.get());
    Open root;
    root.doc = (uint16_t)(m_layout.m_docs.size() - 1);
    root.node = child.document->Root();
    root.style = RootStyle(m_options.zoom);
    root.docRoot = true;
    // Must stay the last step: the push can move m_open, which leaves the reference to open
    // dangling. Run sees docRoot and goes on in the new document.
    m_open.push_back(root);
}

// ---- the layout -------------------------------------------------------------------

// The lists of a layout gone, with their room, for the next one made on the
// thread (a new tab's view lays out its first page in them). One set, the
// roomiest seen.
struct PageLayout::Room {
    // These lists match those in SwapRoom one by one; a list added here must be swapped there.
    std::vector<LayoutItem> items;
    std::vector<LayoutBox> boxes;
    std::vector<LayoutBlock> blocks;
    std::vector<std::vector<uint32_t>> seq, textItems, boxItems, docBlocks;
    std::vector<uint32_t> itemBandStart, itemBands, boxBandStart, boxBands;
};

// Exchanges the storage without copying or allocating. Calling it twice with the same room puts
// everything back.
void PageLayout::SwapRoom(Room& room)
{
    m_items.swap(room.items);
    m_boxes.swap(room.boxes);
    m_blocks.swap(room.blocks);
    m_seq.swap(room.seq);
    m_textItems.swap(room.textItems);
    m_boxItems.swap(room.boxItems);
    m_docBlocks.swap(room.docBlocks);
    m_itemBandStart.swap(room.itemBandStart);
    m_itemBands.swap(room.itemBands);
    m_boxBandStart.swap(room.boxBandStart);
    m_boxBands.swap(room.boxBands);
}

PageLayout::PageLayout()
{
    // The spare lists were cleared before they were put aside, so they bring capacity and no old
    // content.
    if (Room* room = ThreadSpares<Room>())
        SwapRoom(*room);
}

PageLayout::~PageLayout()
{
    Room* room = ThreadSpares<Room>();
    // The capacity of the items stands for the size of the whole set. If this layout is the
    // roomier one, its lists are kept and the smaller ones go away with it.
    if (room && m_items.capacity() > room->items.capacity()) {
        // The lists must be empty when they are put aside, since the next layout starts out with
        // them.
        Clear();
        SwapRoom(*room);
    }
}

void PageLayout::Clear()
{
    // Cached keys hold sequence numbers of the old documents; -1 matches no document index, so
    // they cannot be found again.
    for (KeyCacheEntry& e : m_keyCache)
        e.docIndex = -1;
    m_docs.clear();
    m_items.clear();
    m_boxes.clear();
    m_blocks.clear();
    m_styles.clear();
    // The per-document lists keep their room: a page is laid out again on
    // every change of size, zoom or content.
    for (auto* lists : {&m_seq, &m_textItems, &m_boxItems, &m_docBlocks})
        for (std::vector<uint32_t>& v : *lists)
            v.clear();
    m_itemBandStart.clear();
    m_itemBands.clear();
    m_boxBandStart.clear();
    m_boxBands.clear();
    m_tallBoxes.clear();
    m_width = m_height = 0;
    m_background = RgbColor(0xFF, 0xFF, 0xFF);
}

// Lays the document out from scratch. Sequence numbers, text offsets and document pointers are
// those of this moment, so after a change in the tree the layout has to be built again before it
// is queried.
void PageLayout::Build(const Document& doc, const LayoutOptions& options, TextMeasurer& measurer)
{
    Clear();
    {
        LayoutBuilder builder(*this, options, measurer);
        builder.Run(doc);
    }
    BuildIndex();
}

// Position in m_docs, or -1 for a document that is not shown in this layout.
int PageLayout::DocIndex(const Document* doc) const
{
    for (size_t i = 0; i < m_docs.size(); ++i)
        if (m_docs[i] == doc)
            return (int)i;
    return -1;
}

void PageLayout::BuildIndex()
{
    // One list per document in each of the four. They can hold more lists from an earlier page, so
    // the number is set again.
    for (auto* lists : {&m_seq, &m_textItems, &m_boxItems, &m_docBlocks}) {
        lists->resize(m_docs.size());
        for (std::vector<uint32_t>& v : *lists)
            v.clear();
    }
    for (size_t d = 0; d < m_docs.size(); ++d) {
        const Document& doc = *m_docs[d];
        std::vector<uint32_t>& seq = m_seq[d];
        // Each node's place in a walk from the root. Node ids cannot serve for this, because their
        // order need not be that of the tree.
        seq.assign(doc.NodeCount(), 0);
        uint32_t n = 0;
        for (NodeId id = doc.Root(); id != kNoNode; id = doc.Next(id))
            seq[id] = n++;
    }
    {
        // Counted first, so that each list is made once at its size.
        std::vector<size_t> texts(m_docs.size()), boxes(m_docs.size()), blocks(m_docs.size());
        for (const LayoutItem& it : m_items) {
            // Markers go into neither list: they stand for no position in the text.
            if (it.kind == ItemKind::Text)
                ++texts[it.doc];
            else if (it.kind == ItemKind::Image || it.kind == ItemKind::Control)
                ++boxes[it.doc];
        }
        for (const LayoutBlock& b : m_blocks)
            ++blocks[b.doc];
        for (size_t d = 0; d < m_docs.size(); ++d) {
            m_textItems[d].reserve(texts[d]);
            m_boxItems[d].reserve(boxes[d]);
            m_docBlocks[d].reserve(blocks[d]);
        }
    }
    for (size_t i = 0; i < m_items.size(); ++i) {
        const LayoutItem& it = m_items[i];
        if (it.kind == ItemKind::Text)
            m_textItems[it.doc].push_back((uint32_t)i);
        else if (it.kind == ItemKind::Image || it.kind == ItemKind::Control)
            m_boxItems[it.doc].push_back((uint32_t)i);
    }
    for (size_t i = 0; i < m_blocks.size(); ++i)
        m_docBlocks[m_blocks[i].doc].push_back((uint32_t)i);
    // The layout adds items in document order except where the parser moved
    // nodes around (misnested markup); order them by the tree.
    auto itemLess = [&](uint32_t a, uint32_t b) { return ItemStartKey(m_items[a]) < ItemStartKey(m_items[b]); };
    for (auto& v : m_textItems)
        if (!std::is_sorted(v.begin(), v.end(), itemLess))
            std::stable_sort(v.begin(), v.end(), itemLess);
    for (auto& v : m_boxItems)
        if (!std::is_sorted(v.begin(), v.end(), itemLess))
            std::stable_sort(v.begin(), v.end(), itemLess);
    for (size_t d = 0; d < m_docBlocks.size(); ++d) {
        // A nested frame set has two records for one node. The stable sort keeps its cell's record
        // first, which is the one FindBlock returns.
        auto blockLess = [&](uint32_t a, uint32_t b) {
            return m_seq[d][m_blocks[a].node] < m_seq[d][m_blocks[b].node];
        };
        if (!std::is_sorted(m_docBlocks[d].begin(), m_docBlocks[d].end(), blockLess))
            std::stable_sort(m_docBlocks[d].begin(), m_docBlocks[d].end(), blockLess);
    }

    // Row bands, in the compressed form: start offsets, then the entries.
    const size_t bands = (size_t)std::max(m_height, 1) / kBandHeight + 1;
    // First and last band that the rows from top up to bottom touch. A height of 600 gives 3
    // bands, and rows 200 to 300 touch bands 0 and 1. Rows above the page count as the first band,
    // rows below as the last, and an empty rectangle as one row high.
    auto bandsOf = [&](int top, int bottom, size_t* b0, size_t* b1) {
        top = std::max(top, 0);
        bottom = std::max(bottom, top + 1);
        *b0 = std::min((size_t)top / kBandHeight, bands - 1);
        *b1 = std::min((size_t)(bottom - 1) / kBandHeight, bands - 1);
    };
    // Counts go one place further along, so that the running sum below turns them into start
    // offsets: band b ends up with the entries from start[b] to start[b + 1].
    m_itemBandStart.assign(bands + 1, 0);
    for (const LayoutItem& it : m_items) {
        size_t b0, b1;
        // The line's height counts along with the item's own, so that a point above a small word
        // in a tall line still finds it.
        bandsOf(std::min(it.lineTop, it.rect.top), std::max(it.lineBottom, it.rect.bottom), &b0, &b1);
        for (size_t b = b0; b <= b1; ++b)
            ++m_itemBandStart[b + 1];
    }
    for (size_t b = 0; b < bands; ++b)
        m_itemBandStart[b + 1] += m_itemBandStart[b];
    m_itemBands.assign(m_itemBandStart[bands], 0);
    {
        // Next free place in each band. It is a copy, since the start offsets themselves must stay
        // as they are.
        std::vector<uint32_t> fill(m_itemBandStart.begin(), m_itemBandStart.end() - 1);
        for (size_t i = 0; i < m_items.size(); ++i) {
            size_t b0, b1;
            bandsOf(std::min(m_items[i].lineTop, m_items[i].rect.top),
                    std::max(m_items[i].lineBottom, m_items[i].rect.bottom), &b0, &b1);
            // Items are entered by rising index, so the entries of a band are in order too.
            for (size_t b = b0; b <= b1; ++b)
                m_itemBands[fill[b]++] = (uint32_t)i;
        }
    }
    m_boxBandStart.assign(bands + 1, 0);
    m_tallBoxes.clear();
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        size_t b0, b1;
        bandsOf(m_boxes[i].rect.top, m_boxes[i].rect.bottom, &b0, &b1);
        // The same test as in the second pass below. If the two differed, the bands would get more
        // or fewer entries than were counted.
        if (b1 - b0 >= (size_t)kTallBoxBands)
            continue;
        for (size_t b = b0; b <= b1; ++b)
            ++m_boxBandStart[b + 1];
    }
    for (size_t b = 0; b < bands; ++b)
        m_boxBandStart[b + 1] += m_boxBandStart[b];
    m_boxBands.assign(m_boxBandStart[bands], 0);
    {
        std::vector<uint32_t> fill(m_boxBandStart.begin(), m_boxBandStart.end() - 1);
        for (size_t i = 0; i < m_boxes.size(); ++i) {
            size_t b0, b1;
            bandsOf(m_boxes[i].rect.top, m_boxes[i].rect.bottom, &b0, &b1);
            if (b1 - b0 >= (size_t)kTallBoxBands) {
                m_tallBoxes.push_back((uint32_t)i);
                continue;
            }
            for (size_t b = b0; b <= b1; ++b)
                m_boxBands[fill[b]++] = (uint32_t)i;
        }
    }
}

namespace {

// Appends the entries of the bands that the rows touch. Something that spans several bands comes
// up several times, and neighbours in the same band are included though they may lie outside the
// rows.
void CollectBands(const std::vector<uint32_t>& start, const std::vector<uint32_t>& entries, int top, int bottom,
                  std::vector<uint32_t>* pOut)
{
    // No index built yet, or no rows asked for.
    if (start.size() < 2 || bottom <= top)
        return;
    const size_t bands = start.size() - 1;
    size_t b0 = std::min((size_t)std::max(top, 0) / kBandHeight, bands - 1);
    size_t b1 = std::min((size_t)std::max(bottom - 1, 0) / kBandHeight, bands - 1);
    for (size_t b = b0; b <= b1; ++b)
        pOut->insert(pOut->end(), entries.begin() + start[b], entries.begin() + start[b + 1]);
}

}  // namespace

// Candidates for the rows from top up to bottom, by rising index and without duplicates. They are
// exact only to a band, so a caller that needs more tests the rectangles itself, as LinkAt does.
void PageLayout::ItemsInRows(int top, int bottom, std::vector<uint32_t>* pItems) const
{
    pItems->clear();
    CollectBands(m_itemBandStart, m_itemBands, top, bottom, pItems);
    std::sort(pItems->begin(), pItems->end());
    pItems->erase(std::unique(pItems->begin(), pItems->end()), pItems->end());
}

void PageLayout::BoxesInRows(int top, int bottom, std::vector<uint32_t>* pBoxes) const
{
    pBoxes->clear();
    CollectBands(m_boxBandStart, m_boxBands, top, bottom, pBoxes);
    // Tall boxes are in no band, so each is tested against the rows directly.
    for (uint32_t i : m_tallBoxes)
        if (m_boxes[i].rect.bottom > top && m_boxes[i].rect.top < bottom)
            pBoxes->push_back(i);
    std::sort(pBoxes->begin(), pBoxes->end());
    pBoxes->erase(std::unique(pBoxes->begin(), pBoxes->end()), pBoxes->end());
}

// ---- text of runs --------------------------------------------------------------------

std::string PageLayout::ItemText(const LayoutItem& item) const
{
    // Markers, pictures and controls have no text in the document; a marker's start and end are
    // not offsets.
    if (item.kind != ItemKind::Text)
        return std::string();
    std::string_view text = m_docs[item.doc]->Text(item.node);
    // Offsets are held within the text, so one that is shorter than when it was laid out gives
    // less text, not an error.
    std::string_view part = text.substr(std::min<size_t>(item.start, text.size()),
                                        std::min<size_t>(item.end, text.size()) - std::min<size_t>(item.start, text.size()));
    if (StyleOf(item).pre)
        return std::string(part);
    std::string out;
    out.reserve(part.size());
    // White space between words is shown as one space, the same folding that AddWord used for the
    // width.
    bool space = false;
    for (char c : part) {
        if (IsSpace((unsigned char)c)) {
            space = true;
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// Walks a text item's shown characters: f(byteOffset, nextByteOffset, x, width).
template <typename F>
static void WalkItemChars(const PageLayout& layout, const LayoutItem& item, TextMeasurer& measurer, F f)
{
    std::string_view text = layout.Documents()[item.doc]->Text(item.node);
    const size_t end = std::min<size_t>(item.end, text.size());
    const FontDesc& font = layout.StyleOf(item).font;
    const bool pre = layout.StyleOf(item).pre;
    int x = item.rect.left;
    size_t i = std::min<size_t>(item.start, end);
    while (i < end) {
        size_t next;
        int w;
        // A run of white space is a single step with the width of one space, because that is what
        // the line gave it.
        if (!pre && IsSpace((unsigned char)text[i])) {
            next = i;
            while (next < end && IsSpace((unsigned char)text[next]))
                ++next;
            w = measurer.TextWidth(font, " ");
        } else {
            next = std::min(NextChar(text, i), end);
            w = measurer.TextWidth(font, text.substr(i, next - i));
        }
        // The callback returns false once it has its answer, so the rest of the run is not
        // measured.
        if (!f(i, next, x, w))
            return;
        x += w;
        i = next;
    }
}

// Byte offset nearest to x, for placing a caret. Left of the run gives its start, right of it its
// end.
uint32_t PageLayout::OffsetAtX(const LayoutItem& item, int x, TextMeasurer& measurer) const
{
    if (item.kind != ItemKind::Text)
        return 0;
    uint32_t result = item.end;
    if (x <= item.rect.left)
        return item.start;
    WalkItemChars(*this, item, measurer, [&](size_t i, size_t next, int cx, int w) {
        if (x < cx + w) {
            // The nearer edge of the character: at left edge 100 and width 10, x = 104 gives the
            // offset before it and x = 105 the one after.
            result = (uint32_t)(x < cx + w / 2 ? i : next);
            return false;
        }
        return true;
    });
    return result;
}

// The way back from OffsetAtX: the left edge of the character that holds the offset. An offset
// inside folded white space gives the left edge of that space.
int PageLayout::XAtOffset(const LayoutItem& item, uint32_t offset, TextMeasurer& measurer) const
{
    if (item.kind != ItemKind::Text || offset <= item.start)
        return item.rect.left;
    if (offset >= item.end)
        return item.rect.right;
    int result = item.rect.right;
    WalkItemChars(*this, item, measurer, [&](size_t i, size_t next, int cx, int) {
        (void)i;
        if (offset < next) {
            result = cx;
            return false;
        }
        return true;
    });
    return result;
}

// ---- positions -------------------------------------------------------------------------

PageLayout::OrderKey PageLayout::KeyOf(int docIndex, const DomPosition& pos) const
{
    // Four recent answers. Drawing a selection asks for the same two ends for item after item, and
    // finding an element position can mean stepping through many children.
    for (const KeyCacheEntry& e : m_keyCache)
        if (e.docIndex == docIndex && e.pos == pos)
            return e.key;
    // Entries are replaced in turn. This writes to the layout although the method is const, so two
    // threads must not query one layout at the same time.
    KeyCacheEntry& e = m_keyCache[m_keyCacheNext++ % 4];
    e.docIndex = docIndex;
    e.pos = pos;
    e.key = ComputeKey(docIndex, pos);
    return e.key;
}

// Maps a position to a pair that compares in document order. Say a p numbered 5 holds text 6 and a
// b numbered 7 with text 8: offset 0 in p is (6, 0), offset 1 is (7, 0), and offset 2, behind the
// last child, is (8, UINT32_MAX).
PageLayout::OrderKey PageLayout::ComputeKey(int docIndex, const DomPosition& pos) const
{
    const Document& doc = *m_docs[(size_t)docIndex];
    const std::vector<uint32_t>& seq = m_seq[(size_t)docIndex];
    // A node that is no longer valid sorts to the start of the document.
    if (!doc.IsValid(pos.node))
        return OrderKey{0, 0};
    if (doc.Type(pos.node) == NodeType::Text || doc.Type(pos.node) == NodeType::Comment)
        return OrderKey{seq[pos.node], pos.offset};
    // An element position: before child `offset`, or after the last one.
    NodeId c = doc.FirstChild(pos.node);
    for (uint32_t k = 0; c != kNoNode && k < pos.offset; ++k)
        c = doc.NextSibling(c);
    if (c != kNoNode)
        return OrderKey{seq[c], 0};
    NodeId last = pos.node;
    // The deepest last descendant has the highest number in the subtree, so this key lies behind
    // everything inside the element.
    while (doc.LastChild(last) != kNoNode)
        last = doc.LastChild(last);
    if (last == pos.node)
        return OrderKey{seq[last], 1};  // inside an empty element: after its start
    return OrderKey{seq[last], UINT32_MAX};
}

// Items cover keys from start up to end. A picture or control has no offsets and takes 0 to 1, so
// that it is not empty and a range can hold it.
PageLayout::OrderKey PageLayout::ItemStartKey(const LayoutItem& item) const
{
    return OrderKey{m_seq[item.doc][item.node], item.kind == ItemKind::Text ? item.start : 0};
}

PageLayout::OrderKey PageLayout::ItemEndKey(const LayoutItem& item) const
{
    return OrderKey{m_seq[item.doc][item.node], item.kind == ItemKind::Text ? item.end : 1};
}

// Finds which part of an item lies in the range between two keys. For text the answer is in bytes;
// anything else is either in or out as a whole.
bool PageLayout::RangePartKeys(const OrderKey& start, const OrderKey& end, const LayoutItem& item, uint32_t* pStart,
                               uint32_t* pEnd) const
{
    if (item.kind == ItemKind::Marker)
        return false;
    OrderKey s = ItemStartKey(item), e = ItemEndKey(item);
    // Overlap of two half-open ranges: touching at an end is not enough.
    if (!(start < e) || !(s < end))
        return false;
    if (item.kind != ItemKind::Text) {
        *pStart = item.start;
        *pEnd = item.end;
        return true;
    }
    *pStart = start.seq == s.seq ? std::max(start.offset, item.start) : item.start;
    *pEnd = end.seq == e.seq ? std::min(end.offset, item.end) : item.end;
    // The range's offsets matter only where it starts or ends in this very node. For bytes 10 to
    // 20 of node 6, a range from (6, 15) to (9, 0) gives 15 to 20. An empty remainder counts as no
    // overlap.
    return *pStart < *pEnd;
}

bool PageLayout::RangePart(const Document& doc, const DomRange& range, const LayoutItem& item, uint32_t* pStart,
                           uint32_t* pEnd) const
{
    // The range belongs to one document, so an item from another is refused before the keys are
    // compared: sequence numbers start at 0 in each.
    if (item.doc >= m_docs.size() || m_docs[item.doc] != &doc || range.IsEmpty())
        return false;
    int d = item.doc;
    return RangePartKeys(KeyOf(d, range.start), KeyOf(d, range.end), item, pStart, pEnd);
}

namespace {

// Sequence number in the upper half, so comparing two packed values orders them like the pairs
// themselves.
uint64_t Packed(uint32_t seq, uint32_t offset)
{
    return ((uint64_t)seq << 32) | offset;
}

} // namespace

// Prepares the marks for HighlightsOver: grouped by document, sorted by where they start, and each
// with the farthest end among those up to it. Keys are worked out here once, not again for each
// item.
void PageLayout::IndexHighlights(const std::vector<HighlightSpan>& spans, HighlightIndex* pIndex) const
{
    pIndex->m_entries.clear();
    pIndex->m_docBegin.assign(m_docs.size() + 1, 0);
    std::vector<std::pair<uint32_t, HighlightIndex::Entry>> all;
    all.reserve(spans.size());
    for (size_t i = 0; i < spans.size(); ++i) {
        const HighlightSpan& span = spans[i];
        int d = DocIndex(span.doc);
        // Empty spans, and spans of documents not in this layout, are left out; e.span still gives
        // the place in the caller's list.
        if (d < 0 || span.range.IsEmpty())
            continue;
        OrderKey a = KeyOf(d, span.range.start), b = KeyOf(d, span.range.end);
        HighlightIndex::Entry e;
        e.start = Packed(a.seq, a.offset);
        e.end = Packed(b.seq, b.offset);
        e.maxEnd = 0;
        e.span = (uint32_t)i;
        all.push_back({(uint32_t)d, e});
    }
    auto before = [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.start < b.second.start;
    };
    // The page keeps its marks in this order already: no sort at every paint.
    if (!std::is_sorted(all.begin(), all.end(), before))
        std::stable_sort(all.begin(), all.end(), before);
    size_t k = 0;
    for (size_t d = 0; d < m_docs.size(); ++d) {
        pIndex->m_docBegin[d] = pIndex->m_entries.size();
        // Starts anew in each document. For ends of 5, 20 and 9 the entries store 5, 20 and 20.
        uint64_t maxEnd = 0;
        for (; k < all.size() && all[k].first == d; ++k) {
            HighlightIndex::Entry e = all[k].second;
            maxEnd = std::max(maxEnd, e.end);
            e.maxEnd = maxEnd;
            pIndex->m_entries.push_back(e);
        }
    }
    // Closes the last document, so that each one's entries lie between two neighbouring offsets.
    pIndex->m_docBegin[m_docs.size()] = pIndex->m_entries.size();
}

// Lists the marks that overlap an item, in the order of the spans given to IndexHighlights. The
// index has to come from this same layout, because its keys are sequence numbers.
void PageLayout::HighlightsOver(const HighlightIndex& index, const LayoutItem& item, std::vector<uint32_t>* pSpans) const
{
    pSpans->clear();
    if ((size_t)item.doc + 1 >= index.m_docBegin.size())
        return;
    OrderKey ks = ItemStartKey(item), ke = ItemEndKey(item);
    const uint64_t s = Packed(ks.seq, ks.offset), e = Packed(ke.seq, ke.offset);
    auto begin = index.m_entries.begin() + (std::ptrdiff_t)index.m_docBegin[item.doc];
    auto end = index.m_entries.begin() + (std::ptrdiff_t)index.m_docBegin[item.doc + 1];
    // Entries that start before the item ends; of those, walk back while an
    // entry at or before can still reach into the item.
    auto hi = std::lower_bound(begin, end, e, [](const HighlightIndex::Entry& x, uint64_t k) { return x.start < k; });
    for (auto it = hi; it != begin;) {
        --it;
        // maxEnd covers this entry and those before it, so once it does not pass the item's start,
        // nothing earlier can reach in and the walk ends.
        if (it->maxEnd <= s)
            break;
        if (it->end > s)
            pSpans->push_back(it->span);
    }
    // They were collected from the last start to the first; sorting restores the caller's order.
    std::sort(pSpans->begin(), pSpans->end());
}

// Binary search over the document's text items for the first one that does not end before the key.
// An item that ends exactly at the key is included, so a caret at the end of a run finds that run.
size_t PageLayout::FirstTextItemAfter(int docIndex, const OrderKey& key) const
{
    const std::vector<uint32_t>& v = m_textItems[(size_t)docIndex];
    auto it = std::lower_bound(v.begin(), v.end(), key, [&](uint32_t item, const OrderKey& k) {
        return ItemEndKey(m_items[item]) < k;
    });
    return (size_t)(it - v.begin());
}

// The rectangle around what a range covers, or the place of a caret if the range is empty. The
// range must be in document order, as PageSelection::Ordered returns it.
bool PageLayout::RangeRect(const Document& doc, const DomRange& range, TextMeasurer& measurer, LayoutRect* pRect) const
{
    int d = DocIndex(&doc);
    if (d < 0)
        return false;
    OrderKey start = KeyOf(d, range.start), end = KeyOf(d, range.end);
    LayoutRect r;
    bool found = false;
    const std::vector<uint32_t>& v = m_textItems[(size_t)d];
    for (size_t k = FirstTextItemAfter(d, start); k < v.size(); ++k) {
        const LayoutItem& it = m_items[v[k]];
        if (range.IsEmpty()) {
            // A caret: the line where it stands.
            LayoutRect c = it.rect;
            // If the position is in another node, the first run after it stands in with its full
            // width.
            if (start.seq == ItemStartKey(it).seq)
                c.left = c.right = XAtOffset(it, start.offset, measurer);
            // At least one pixel wide, so that the result is not an empty rectangle.
            c.right = std::max(c.right, c.left + 1);
            r = c;
            found = true;
            break;
        }
        // The items are in document order, so nothing after this one can be in the range.
        if (!(ItemStartKey(it) < end))
            break;
        uint32_t a, b;
        if (!RangePartKeys(start, end, it, &a, &b))
            continue;
        LayoutRect part = it.rect;
        part.left = XAtOffset(it, a, measurer);
        part.right = std::max(XAtOffset(it, b, measurer), part.left + 1);
        if (!found)
            r = part;
        else
            Union(r, part);
        found = true;
    }
    // Pictures and controls are kept in a list of their own, so they are joined in a second pass.
    for (uint32_t i : m_boxItems[(size_t)d]) {
        uint32_t a, b;
        if (!range.IsEmpty() && RangePartKeys(start, end, m_items[i], &a, &b)) {
            if (!found)
                r = m_items[i].rect;
            else
                Union(r, m_items[i].rect);
            found = true;
        }
    }
    // A range without anything visible in it: fall back to the element in which it starts.
    if (!found && doc.IsValid(range.start.node) && doc.IsElement(range.start.node)) {
        LayoutRect e;
        if (ElementRect(doc, range.start.node, &e)) {
            r = e;
            found = true;
        }
    }
    if (found && pRect)
        *pRect = r;
    return found;
}

// The block record of an element, or null if it has none, as with inline elements. The search is
// by sequence number, the order of m_docBlocks, and the node is compared at the end because the
// search also stops at a neighbour.
const LayoutBlock* PageLayout::FindBlock(int docIndex, NodeId node) const
{
    const std::vector<uint32_t>& v = m_docBlocks[(size_t)docIndex];
    const std::vector<uint32_t>& seq = m_seq[(size_t)docIndex];
    // The node was added after the index was built, so it has no number.
    if (node >= seq.size())
        return nullptr;
    auto it = std::lower_bound(v.begin(), v.end(), seq[node],
                               [&](uint32_t b, uint32_t s) { return seq[m_blocks[b].node] < s; });
    if (it != v.end() && m_blocks[*it].node == node)
        return &m_blocks[*it];
    return nullptr;
}

// Tries three things in turn: the element's block, its picture or control, and last the text and
// pictures inside an inline element. False if none of them shows on the page.
bool PageLayout::ElementRect(const Document& doc, NodeId node, LayoutRect* pRect) const
{
    int d = DocIndex(&doc);
    if (d < 0 || !doc.IsValid(node))
        return false;
    if (const LayoutBlock* block = FindBlock(d, node)) {
        if (pRect)
            *pRect = block->rect;
        return true;
    }
    for (uint32_t i : m_boxItems[(size_t)d])
        if (m_items[i].node == node) {
            if (pRect)
                *pRect = m_items[i].rect;
            return true;
        }
    // An inline element: around the text inside it.
    const OrderKey start{m_seq[(size_t)d][node], 0};
    // An offset beyond any number of children stands for the end of the element.
    DomRange inside{DomPosition{node, 0}, DomPosition{node, UINT32_MAX}};
    OrderKey end = KeyOf(d, inside.end);
    LayoutRect r;
    bool found = false;
    const std::vector<uint32_t>& v = m_textItems[(size_t)d];
    for (size_t k = FirstTextItemAfter(d, start); k < v.size(); ++k) {
        const LayoutItem& it = m_items[v[k]];
        if (!(ItemStartKey(it) < end))
            break;
        if (!found)
            r = it.rect;
        else
            Union(r, it.rect);
        found = true;
    }
    for (uint32_t i : m_boxItems[(size_t)d]) {
        OrderKey s = ItemStartKey(m_items[i]);
        // Strictly after the start: the element itself was looked for above, so this is about what
        // is inside it.
        if (start < s && s < end) {
            if (!found)
                r = m_items[i].rect;
            else
                Union(r, m_items[i].rect);
            found = true;
        }
    }
    if (found && pRect)
        *pRect = r;
    return found;
}

// The y to scroll to for a position. An element that has no rectangle, such as an empty anchor,
// takes the line of the next text after it; without any such text the answer is false.
bool PageLayout::PositionTop(const Document& doc, const DomPosition& pos, int* pY) const
{
    int d = DocIndex(&doc);
    if (d < 0 || !doc.IsValid(pos.node))
        return false;
    if (doc.IsElement(pos.node)) {
        LayoutRect r;
        if (ElementRect(doc, pos.node, &r)) {
            if (pY)
                *pY = r.top;
            return true;
        }
    }
    const std::vector<uint32_t>& v = m_textItems[(size_t)d];
    size_t k = FirstTextItemAfter(d, KeyOf(d, pos));
    if (k >= v.size())
        return false;
    if (pY)
        *pY = m_items[v[k]].lineTop;
    return true;
}

// ---- hit tests ----------------------------------------------------------------------------

namespace {

// The node itself or its nearest ancestor that is a link. An anchor without href is only a target,
// so the search goes on past it.
NodeId EnclosingLink(const Document& doc, NodeId node)
{
    for (NodeId n = node; n != kNoNode; n = doc.Parent(n))
        if (doc.Is(n, Tag::A) && doc.HasAttribute(n, "href"))
            return n;
    return kNoNode;
}

// Number of siblings before the node, which is the offset an element position uses for it.
uint32_t ChildIndex(const Document& doc, NodeId node)
{
    uint32_t k = 0;
    for (NodeId c = doc.PrevSibling(node); c != kNoNode; c = doc.PrevSibling(c))
        ++k;
    return k;
}

}  // namespace

NodeId PageLayout::LinkAt(int x, int y, const Document** ppDoc) const
{
    // Cleared first, so that the caller does not keep an old document when there is no link.
    if (ppDoc)
        *ppDoc = nullptr;
    std::vector<uint32_t> items;
    ItemsInRows(y, y + 1, &items);
    for (uint32_t i : items) {
        const LayoutItem& it = m_items[i];
        // The rows of the index are coarse, so the point is tested here. Vertically the whole line
        // counts, which leaves no gap above a small word; right and bottom edges are outside.
        if (it.kind == ItemKind::Marker || x < it.rect.left || x >= it.rect.right || y < it.lineTop ||
            y >= it.lineBottom)
            continue;
        const Document& doc = *m_docs[it.doc];
        NodeId link = EnclosingLink(doc, it.node);
        if (link != kNoNode) {
            if (ppDoc)
                *ppDoc = &doc;
            return link;
        }
    }
    return kNoNode;
}

// Index of the item nearest to the point, or -1 if there is none. A docIndex below 0 admits the
// items of all documents. pInside tells whether the point is on the item itself.
int PageLayout::NearestItem(int x, int y, int docIndex, bool* pInside) const
{
    *pInside = false;
    auto eligible = [&](const LayoutItem& it) {
        return it.kind != ItemKind::Marker && (docIndex < 0 || it.doc == docIndex);
    };
    // Distance to the side, 0 on the item. The right edge is already outside, so x = 100 beside a
    // right edge of 100 is 1 away.
    auto dxOf = [&](const LayoutItem& it) -> long long {
        return x < it.rect.left ? it.rect.left - x : x >= it.rect.right ? x - it.rect.right + 1 : 0;
    };
    // The item on the line at y nearest x ...
    std::vector<uint32_t> items;
    ItemsInRows(y, y + 1, &items);
    int best = -1;
    long long bestDist = LLONG_MAX;
    for (uint32_t i : items) {
        const LayoutItem& it = m_items[i];
        if (!eligible(it) || y < it.lineTop || y >= it.lineBottom)
            continue;
        long long dx = dxOf(it);
        // On equal distance the earlier item stays.
        if (dx < bestDist) {
            bestDist = dx;
            best = (int)i;
        }
    }
    if (best >= 0) {
        *pInside = bestDist == 0;
        return best;
    }
    // ... else the nearest line, searching the bands outward from y.
    const int bands = (int)m_itemBandStart.size() - 1;
    if (bands <= 0)
        return -1;
    const int band = Clamp(y / kBandHeight, 0, bands - 1);
    // Both bands at the same distance are looked at before the search stops. It ends at the first
    // step that finds something, so a page with text near the point is not searched to its ends.
    for (int step = 0; step < bands && best < 0; ++step) {
        for (int b : {band - step, band + step}) {
            if (b < 0 || b >= bands || (step == 0 && b != band) || (step > 0 && b == band))
                continue;
            for (uint32_t k = m_itemBandStart[(size_t)b]; k < m_itemBandStart[(size_t)b + 1]; ++k) {
                const LayoutItem& it = m_items[m_itemBands[k]];
                if (!eligible(it))
                    continue;
                long long dy = y < it.lineTop ? it.lineTop - y : y >= it.lineBottom ? y - it.lineBottom + 1 : 0;
                // Rows outweigh columns: one pixel up or down counts as much as 100000 to the
                // side, the widest a line may get. An item 10 rows away and 30 pixels aside gets
                // 1000030.
                long long dist = dy * 100000 + dxOf(it);
                if (dist < bestDist) {
                    bestDist = dist;
                    best = (int)m_itemBands[k];
                }
            }
        }
    }
    return best;
}

// Tells what is at a point: the element, the link, and the text position for a caret. With within
// given, only that document is considered, as when a selection is dragged beyond its frame. Off
// the items, the position still comes from the nearest one, while the item and link are left
// unset.
HitResult PageLayout::HitTest(int x, int y, TextMeasurer& measurer, const Document* within) const
{
    HitResult hit;
    if (m_docs.empty())
        return hit;
    int docIndex = within ? DocIndex(within) : -1;
    if (within && docIndex < 0)
        return hit;
    auto positionAt = [&](const LayoutItem& it) {
        const Document& doc = *m_docs[it.doc];
        if (it.kind == ItemKind::Text)
            return DomPosition{it.node, OffsetAtX(it, x, measurer)};
        // A picture or control has no offsets inside, so the position is in its parent, before it
        // on its left half and after it on its right half.
        bool after = x >= (it.rect.left + it.rect.right) / 2;
        return DomPosition{doc.Parent(it.node), ChildIndex(doc, it.node) + (after ? 1 : 0)};
    };

    bool inside = false;
    int best = NearestItem(x, y, docIndex, &inside);
    if (best >= 0 && inside) {
        const LayoutItem& it = m_items[(size_t)best];
        const Document& doc = *m_docs[it.doc];
        hit.doc = &doc;
        hit.item = best;
        hit.position = positionAt(it);
        // For text the element around it is reported, not the text node.
        hit.node = it.kind == ItemKind::Text ? doc.ParentElement(it.node) : it.node;
        hit.link = EnclosingLink(doc, it.node);
        return hit;
    }
    // Off the items: the innermost block under the point tells the element
    // (blocks are recorded outer first, so the last one holding it).
    int blockDoc = -1;
    for (size_t i = m_blocks.size(); i-- > 0;) {
        const LayoutBlock& b = m_blocks[i];
        if ((docIndex >= 0 && b.doc != docIndex) || !b.rect.Contains(x, y))
            continue;
        blockDoc = b.doc;
        hit.node = b.node;
        break;
    }
    // Below or beside all blocks, the body stands for the page, or the document element where
    // there is no body, as with frame sets.
    if (blockDoc < 0) {
        blockDoc = docIndex >= 0 ? docIndex : 0;
        const Document& doc = *m_docs[(size_t)blockDoc];
        hit.node = doc.Body() != kNoNode ? doc.Body() : doc.DocumentElement();
    }
    hit.doc = m_docs[(size_t)blockDoc];
    // The nearest item may belong to another frame. Node and position must be in one document, so
    // the search is repeated within the block's own.
    if (best >= 0 && m_items[(size_t)best].doc != blockDoc)
        best = NearestItem(x, y, blockDoc, &inside);
    if (best >= 0)
        hit.position = positionAt(m_items[(size_t)best]);
    else if (hit.node != kNoNode)
        hit.position = DomPosition{hit.node, 0};
    return hit;
}

}  // namespace kvengine
