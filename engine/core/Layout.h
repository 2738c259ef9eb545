// Layout of the built-in engine: a Document (with the documents of its
// frames) laid out for a viewport width and a zoom step into lines of text
// runs and boxes, with everything the window asks of it afterwards: hit
// tests, the link and the element at a point, the rectangle of a range,
// and which part of a run a selection or a highlight covers.
//
// The layout walks the tree with explicit stacks, never by recursion, so a
// page nested 100,000 levels deep costs what a flat one of the same size
// does; time and memory are linear in the page. It measures text through an
// abstract measurer, so it runs without a window (tests, fuzzing).
//
// Coordinates are the page's own: (0, 0) is the top left of the laid-out
// page; the window subtracts its scroll position.
#pragma once

#include "engine/core/Dom.h"
#include "engine/core/Style.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kvengine {

struct LayoutRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
};

struct FontMetrics {
    int height = 0;  // line height of the font
    int ascent = 0;  // baseline below the top of the line
};

// Measures text for the layout. Widths are advance widths: the width of a
// string is the sum of the widths of its parts, as the painter draws them.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual FontMetrics Metrics(const FontDesc& font) = 0;
    // Width of UTF-8 text (no tabs or line breaks in it).
    virtual int TextWidth(const FontDesc& font, std::string_view utf8) = 0;
};

// A measurer without a device: every character is font.size / 2 wide (at
// least 1), lines are size + size / 4 high. Tests and the fuzzer use it.
class FixedTextMeasurer : public TextMeasurer {
public:
    FontMetrics Metrics(const FontDesc& font) override;
    int TextWidth(const FontDesc& font, std::string_view utf8) override;
    static int CharWidth(const FontDesc& font) { return font.size / 2 > 0 ? font.size / 2 : 1; }
};

// Natural sizes of images that have arrived (the painter's decoded images).
class ImageSizes {
public:
    virtual bool GetImageSize(std::string_view url, int* pcx, int* pcy) const = 0;

protected:
    ~ImageSizes() = default;
};

struct LayoutOptions {
    int width = 800;    // viewport width (pixels)
    int height = 600;   // viewport height; frame sets divide it
    int zoom = kZoomMedium;
    const ImageSizes* images = nullptr;
};

enum class ItemKind : uint8_t {
    Text,     // node: a text node; [start, end) its bytes on this line
    Image,    // node: img (or input type=image)
    Control,  // node: input, select, textarea, button
    Marker,   // node: li; start: its number, end: its ListMarker
};

// Something on a line.
struct LayoutItem {
    ItemKind kind = ItemKind::Text;
    uint16_t doc = 0;       // index into PageLayout::Documents()
    uint32_t style = 0;     // index into PageLayout::Styles()
    NodeId node = kNoNode;
    uint32_t start = 0, end = 0;
    LayoutRect rect;        // the item's own box; text: its font's line box
    int baseline = 0;       // y of the line's baseline
    int lineTop = 0, lineBottom = 0;  // the line the item sits on
};

enum class BoxKind : uint8_t {
    Background,  // a filled rectangle (bgcolor of body, table, row, cell)
    Border,      // a one-pixel frame (table and cell borders, frame edges)
    Rule,        // hr: a sunken line
};

// Decoration painted under the items, in order.
struct LayoutBox {
    BoxKind kind = BoxKind::Background;
    uint16_t doc = 0;
    NodeId node = kNoNode;
    Color color = kNoColor;
    LayoutRect rect;
};

// The rectangle of a block-level element (for hit tests and scrolling).
struct LayoutBlock {
    uint16_t doc = 0;
    NodeId node = kNoNode;
    LayoutRect rect;
};

// The style a run or box was laid out with.
struct ItemStyle {
    FontDesc font;
    Color color = 0;
    bool link = false;
    bool pre = false;  // text shown as it stands (pre, textarea)
    bool operator==(const ItemStyle& o) const
    {
        return font == o.font && color == o.color && link == o.link && pre == o.pre;
    }
};

// What lies under a point.
struct HitResult {
    const Document* doc = nullptr;  // NULL: nothing there
    DomPosition position;           // the text position nearest the point
    NodeId node = kNoNode;          // the innermost element under the point
    NodeId link = kNoNode;          // the a element with href around it, or kNoNode
    int item = -1;                  // the item under the point, or -1
};

// A selection as the mouse makes it: where it started and where it is now.
struct PageSelection {
    const Document* doc = nullptr;
    DomPosition anchor;
    DomPosition focus;
    bool IsEmpty() const { return doc == nullptr || anchor == focus; }
    // The range from the earlier position to the later one.
    DomRange Ordered() const;
    // The text the selection shows.
    std::string Text() const;
};

// A highlight drawn over a range (BackColor / ForeColor of a text range).
struct HighlightSpan {
    const Document* doc = nullptr;
    DomRange range;
    Color back = kNoColor;
    Color fore = kNoColor;
};

class PageLayout {
public:
    PageLayout();
    ~PageLayout();
    PageLayout(const PageLayout&) = delete;
    PageLayout& operator=(const PageLayout&) = delete;

    // Lays out `doc` and the documents of its frames anew; the documents must
    // outlive the layout (or the next Build).
    void Build(const Document& doc, const LayoutOptions& options, TextMeasurer& measurer);
    void Clear();

    // The page's size: at least the viewport's width, as tall as its content.
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The top document's background (body bgcolor), white by default.
    Color Background() const { return m_background; }

    const std::vector<const Document*>& Documents() const { return m_docs; }
    const std::vector<LayoutItem>& Items() const { return m_items; }
    const std::vector<LayoutBox>& Boxes() const { return m_boxes; }
    const std::vector<LayoutBlock>& Blocks() const { return m_blocks; }
    const std::vector<ItemStyle>& Styles() const { return m_styles; }
    const ItemStyle& StyleOf(const LayoutItem& item) const { return m_styles[item.style]; }
    int DocIndex(const Document* doc) const;

    // Items and boxes that may touch the rows [top, bottom), each once, in
    // paint order.
    void ItemsInRows(int top, int bottom, std::vector<uint32_t>* pItems) const;
    void BoxesInRows(int top, int bottom, std::vector<uint32_t>* pBoxes) const;

    // The text a text item shows: its bytes with white space runs as single
    // spaces (as they stand in preformatted text).
    std::string ItemText(const LayoutItem& item) const;
    // Byte offset in a text item's node nearest to x (on a character boundary).
    uint32_t OffsetAtX(const LayoutItem& item, int x, TextMeasurer& measurer) const;
    // x of a byte offset inside a text item.
    int XAtOffset(const LayoutItem& item, uint32_t offset, TextMeasurer& measurer) const;

    // What is at a point. With `within`, only that document's content counts
    // and the nearest position in it is found even off its text (a drag that
    // leaves the text).
    HitResult HitTest(int x, int y, TextMeasurer& measurer, const Document* within = nullptr) const;
    // The a element with href at a point, or kNoNode (and its document).
    NodeId LinkAt(int x, int y, const Document** ppDoc) const;

    // The part [*pStart, *pEnd) of a text item's bytes that `range` covers;
    // FALSE when it covers none of it. Also TRUE for an image, control or
    // marker inside the range (with the item's whole extent).
    bool RangePart(const Document& doc, const DomRange& range, const LayoutItem& item, uint32_t* pStart,
                   uint32_t* pEnd) const;
    // The rectangle around what a range shows, for scrolling it into view;
    // FALSE when nothing of it is laid out.
    bool RangeRect(const Document& doc, const DomRange& range, TextMeasurer& measurer, LayoutRect* pRect) const;
    // The rectangle of an element (its block, or the union of its items).
    bool ElementRect(const Document& doc, NodeId node, LayoutRect* pRect) const;
    // The top of the line a position is on; FALSE when it is not laid out.
    bool PositionTop(const Document& doc, const DomPosition& pos, int* pY) const;

    // Text for a list item marker ("1.", "b.", "iv."); "" for bullets.
    static std::string MarkerText(ListMarker marker, int number);

    // Highlight spans in document order, so that painting a text item looks
    // at the few spans over it rather than at every span of the page.
    class HighlightIndex {
    public:
        bool Empty() const { return m_entries.empty(); }
    private:
        friend class PageLayout;
        // Order keys as (pre-order number << 32) | offset.
        struct Entry {
            uint64_t start, end;
            uint64_t maxEnd;  // the largest end of this entry and those before it of its document
            uint32_t span;
        };
        std::vector<Entry> m_entries;  // by document, then start
        std::vector<size_t> m_docBegin;  // per document index: its first entry; one more at the end
    };
    void IndexHighlights(const std::vector<HighlightSpan>& spans, HighlightIndex* pIndex) const;
    // Indexes into the spans of those that may cover a text item, in the
    // spans' own order.
    void HighlightsOver(const HighlightIndex& index, const LayoutItem& item, std::vector<uint32_t>* pSpans) const;

private:
    friend class LayoutBuilder;
    // Document order of positions as (pre-order number of a node, offset).
    struct OrderKey {
        uint32_t seq = 0;
        uint32_t offset = 0;
        bool operator<(const OrderKey& o) const { return seq != o.seq ? seq < o.seq : offset < o.offset; }
        bool operator<=(const OrderKey& o) const { return !(o < *this); }
    };
    OrderKey KeyOf(int docIndex, const DomPosition& pos) const;
    OrderKey ComputeKey(int docIndex, const DomPosition& pos) const;
    OrderKey ItemStartKey(const LayoutItem& item) const;
    OrderKey ItemEndKey(const LayoutItem& item) const;
    bool RangePartKeys(const OrderKey& start, const OrderKey& end, const LayoutItem& item, uint32_t* pStart,
                       uint32_t* pEnd) const;
    void BuildIndex();
    struct Room;
    void SwapRoom(Room& room);
    // Index into m_textItems[docIndex] of the first text item that ends at
    // or after a position.
    size_t FirstTextItemAfter(int docIndex, const OrderKey& key) const;
    const LayoutBlock* FindBlock(int docIndex, NodeId node) const;
    // The item nearest a point (of one document, or of any with -1); -1 when none.
    int NearestItem(int x, int y, int docIndex, bool* pInside) const;

    std::vector<const Document*> m_docs;
    std::vector<LayoutItem> m_items;
    std::vector<LayoutBox> m_boxes;
    std::vector<LayoutBlock> m_blocks;
    std::vector<ItemStyle> m_styles;
    std::vector<std::vector<uint32_t>> m_seq;        // per document: pre-order number of each node
    std::vector<std::vector<uint32_t>> m_textItems;  // per document: text items in document order
    std::vector<std::vector<uint32_t>> m_boxItems;   // per document: image and control items
    std::vector<std::vector<uint32_t>> m_docBlocks;  // per document: blocks in document order
    // Row bands: items and boxes by the rows they cover.
    std::vector<uint32_t> m_itemBandStart, m_itemBands;
    std::vector<uint32_t> m_boxBandStart, m_boxBands;
    std::vector<uint32_t> m_tallBoxes;
    // The last positions ordered: painting asks for the same selection and
    // highlight ends for every run, and an element position costs a walk.
    struct KeyCacheEntry {
        int docIndex = -1;
        DomPosition pos;
        OrderKey key;
    };
    mutable KeyCacheEntry m_keyCache[4];
    mutable unsigned m_keyCacheNext = 0;
    int m_width = 0;
    int m_height = 0;
    Color m_background = RgbColor(0xFF, 0xFF, 0xFF);
};

// The shown text of a subtree with white space collapsed, cut after about
// maxBytes (at a character boundary): labels of buttons and options.
std::string ShortText(const Document& doc, NodeId node, size_t maxBytes = 256);
// What a form control shows: a button's label, the current value of a text
// field (bullets for a password), the selected option of a drop-down list.
std::string ControlText(const Document& doc, NodeId control);

}  // namespace kvengine
