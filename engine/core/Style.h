// The built-in engine's small style model: what a page looks like follows
// from its tags and presentational attributes alone (no style sheets):
// block or inline by tag, bold/italic/underline, font size steps for
// headings, <font size> and the zoom, colours from <font color>, bgcolor and
// <body text/link>, preformatted text, alignment.
#pragma once

#include "engine/core/Dom.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kvengine {

// 0x00BBGGRR, the layout of a Win32 COLORREF, so the painter passes it on as is.
using Color = uint32_t;
constexpr Color kNoColor = 0xFFFFFFFFu;
constexpr Color RgbColor(unsigned r, unsigned g, unsigned b) { return (Color)(r | (g << 8) | (b << 16)); }

// A colour name ("navy") or "#rrggbb" / "rrggbb" / "#rgb"; kNoColor when it is none of these.
Color ParseHtmlColor(std::string_view text);

// What a measurer and the painter need to pick a font.
struct FontDesc {
    enum : uint8_t { kBold = 1, kItalic = 2, kUnderline = 4, kStrike = 8, kMonospace = 16 };
    int16_t size = 16;  // character height in pixels
    uint8_t flags = 0;
    bool Bold() const { return (flags & kBold) != 0; }
    bool Italic() const { return (flags & kItalic) != 0; }
    bool Underline() const { return (flags & kUnderline) != 0; }
    bool Strike() const { return (flags & kStrike) != 0; }
    bool Monospace() const { return (flags & kMonospace) != 0; }
    bool operator==(const FontDesc& o) const { return size == o.size && flags == o.flags; }
    bool operator!=(const FontDesc& o) const { return !(*this == o); }
    uint32_t Key() const { return ((uint32_t)(uint16_t)size << 8) | flags; }
};

// Zoom steps as the view menu offers them: 0 smallest .. 4 largest, 2 medium.
constexpr int kZoomSmallest = 0;
constexpr int kZoomMedium = 2;
constexpr int kZoomLargest = 4;

// Pixel height of a font size level (1..7 as <font size>, 3 normal) at a zoom step.
int FontPixelSize(int level, int zoom);

enum class Display : uint8_t {
    None,       // not shown, nor anything inside
    Inline,
    Block,
    ListItem,
    Table,
    RowGroup,   // thead, tbody, tfoot: pass their rows through
    TableRow,
    TableCell,
    Caption,
    Replaced,   // an inline box the engine draws itself: img, form controls
    Frame,      // iframe, frame: a box holding a child document
    FrameSet,
};

enum class TextAlign : uint8_t { Left, Center, Right };
enum class WhiteSpace : uint8_t { Normal, Pre, NoWrap };

// List marker kinds (ul/ol type attribute).
enum class ListMarker : uint8_t { Disc, Circle, Square, Decimal, LowerAlpha, UpperAlpha, LowerRoman, UpperRoman };

// The style of one element, from its parent's and its own tag and attributes.
struct ComputedStyle {
    Display display = Display::Inline;
    FontDesc font;
    int8_t sizeLevel = 3;       // the <font size> level the font size came from
    Color color = RgbColor(0, 0, 0);
    Color linkColor = RgbColor(0, 0, 0xEE);  // <body link>, inherited to the links
    Color background = kNoColor;             // this element's own bgcolor (not inherited)
    TextAlign align = TextAlign::Left;
    WhiteSpace whiteSpace = WhiteSpace::Normal;
    ListMarker marker = ListMarker::Disc;    // for the list items inside
    bool link = false;          // inside an a element with href
    uint8_t listDepth = 0;      // lists around (saturating)
    int16_t marginTop = 0;      // vertical margins of a block, pixels
    int16_t marginBottom = 0;
    int16_t indent = 0;         // left indent of a block's content, pixels
    int16_t scale = 100;        // the style zoom of this element and those around it, percent
};

// The style of the document root: the body's defaults at a zoom step.
ComputedStyle RootStyle(int zoom);

// The style of element `node` inside a parent with style `parent`.
ComputedStyle ComputeStyle(const ComputedStyle& parent, const Document& doc, NodeId node, int zoom);

// A length attribute ("120", "50%"): pixels, or a share of `whole` for
// percentages; -1 when absent or not a length.
int ParseLength(std::string_view text, int whole);

// A style attribute's text says display: none.
bool StyleHidesElement(std::string_view style);

// The zoom a style attribute's text asks for, in percent ("150%", "1.5",
// "normal"); -1 when it asks none (or nothing the engine can use).
int StyleZoomPercent(std::string_view style);

}  // namespace kvengine
