/*
 * Turns an element's tag, presentational attributes and two style declarations into the values
 * layout and painting use. Styles flow from the top down: RootStyle starts the chain, and
 * ComputeStyle copies the parent's style, resets what is not inherited, applies the style zoom,
 * then the tag's defaults, then the attributes that override them. That order matters, since later
 * steps read or replace what earlier ones set. The parsers for colours, lengths and sizes keep no
 * state and report unusable text through a fallback, kNoColor or -1, so a bad attribute does not
 * stop the page.
 */
#include "engine/core/Style.h"

#include <algorithm>
#include <cstring>

namespace kvengine {

namespace {

struct NamedColor {
    const char* name;
    Color color;
};

// The sixteen HTML colours and the few others pages commonly name.
const NamedColor kColors[] = {
    {"black", RgbColor(0x00, 0x00, 0x00)},   {"silver", RgbColor(0xC0, 0xC0, 0xC0)},
    {"gray", RgbColor(0x80, 0x80, 0x80)},    {"grey", RgbColor(0x80, 0x80, 0x80)},
    {"white", RgbColor(0xFF, 0xFF, 0xFF)},   {"maroon", RgbColor(0x80, 0x00, 0x00)},
    {"red", RgbColor(0xFF, 0x00, 0x00)},     {"purple", RgbColor(0x80, 0x00, 0x80)},
    {"fuchsia", RgbColor(0xFF, 0x00, 0xFF)}, {"magenta", RgbColor(0xFF, 0x00, 0xFF)},
    {"green", RgbColor(0x00, 0x80, 0x00)},   {"lime", RgbColor(0x00, 0xFF, 0x00)},
    {"olive", RgbColor(0x80, 0x80, 0x00)},   {"yellow", RgbColor(0xFF, 0xFF, 0x00)},
    {"navy", RgbColor(0x00, 0x00, 0x80)},    {"blue", RgbColor(0x00, 0x00, 0xFF)},
    {"teal", RgbColor(0x00, 0x80, 0x80)},    {"aqua", RgbColor(0x00, 0xFF, 0xFF)},
    {"cyan", RgbColor(0x00, 0xFF, 0xFF)},    {"orange", RgbColor(0xFF, 0xA5, 0x00)},
    {"pink", RgbColor(0xFF, 0xC0, 0xCB)},    {"brown", RgbColor(0xA5, 0x2A, 0x2A)},
    {"gold", RgbColor(0xFF, 0xD7, 0x00)},    {"lightgrey", RgbColor(0xD3, 0xD3, 0xD3)},
    {"lightgray", RgbColor(0xD3, 0xD3, 0xD3)}, {"darkgray", RgbColor(0xA9, 0xA9, 0xA9)},
    {"darkgrey", RgbColor(0xA9, 0xA9, 0xA9)},  {"darkblue", RgbColor(0x00, 0x00, 0x8B)},
    {"darkred", RgbColor(0x8B, 0x00, 0x00)},   {"darkgreen", RgbColor(0x00, 0x64, 0x00)},
    {"lightblue", RgbColor(0xAD, 0xD8, 0xE6)}, {"lightyellow", RgbColor(0xFF, 0xFF, 0xE0)},
    {"beige", RgbColor(0xF5, 0xF5, 0xDC)},     {"ivory", RgbColor(0xFF, 0xFF, 0xF0)},
};

// Returns -1 for a character that is no hex digit, which ParseHtmlColor takes as the sign to give
// up.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsSpaceChar(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsSpaceChar(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpaceChar(s.back()))
        s.remove_suffix(1);
    return s;
}

// Folds ASCII letters alone, independent of the locale, and copies neither string.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = (char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = (char)(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Pixel sizes of the size levels; the zoom moves along the same scale, so
// "larger" shows normal text as <font size=4> does.
const int16_t kLevelPixels[] = {8, 10, 13, 16, 18, 24, 32, 48, 64, 80};
constexpr int kLevelCount = (int)(sizeof(kLevelPixels) / sizeof(kLevelPixels[0]));

// Keeps a level within the 1 to 7 of <font size>; the pixel table has entries beyond both ends for
// the zoom to reach.
int ClampLevel(int level)
{
    return std::max(1, std::min(7, level));
}

// <font size>: "5", "+1", "-2".
int FontSizeLevel(std::string_view value, int parentLevel)
{
    value = Trim(value);
    if (value.empty())
        return parentLevel;
    // A signed size counts from the normal level 3, not from the parent's level: "+1" gives 4 even
    // inside larger text, and "-5" gives -2, clamped to 1.
    int sign = 0;
    if (value[0] == '+' || value[0] == '-') {
        sign = value[0] == '+' ? 1 : -1;
        value.remove_prefix(1);
    }
    int n = 0;
    size_t digits = 0;
    // Four digits at most are read, so n stays below 10000 and cannot overflow. Text after the
    // digits is ignored; without a digit the parent's level stands.
    while (digits < value.size() && digits < 4 && value[digits] >= '0' && value[digits] <= '9')
        n = n * 10 + (value[digits++] - '0');
    if (!digits)
        return parentLevel;
    return ClampLevel(sign ? 3 + sign * n : n);
}

ListMarker MarkerFromType(std::string_view type, ListMarker fallback)
{
    // The one-letter types are compared with case, because "a" and "A" ask for different markers;
    // the words are compared without it.
    type = Trim(type);
    if (type == "1")
        return ListMarker::Decimal;
    if (type == "a")
        return ListMarker::LowerAlpha;
    if (type == "A")
        return ListMarker::UpperAlpha;
    if (type == "i")
        return ListMarker::LowerRoman;
    if (type == "I")
        return ListMarker::UpperRoman;
    if (EqualNoCase(type, "disc"))
        return ListMarker::Disc;
    if (EqualNoCase(type, "circle"))
        return ListMarker::Circle;
    if (EqualNoCase(type, "square"))
        return ListMarker::Square;
    return fallback;
}

// On an unknown value *pAlign is left alone and the result is false, so the caller keeps the
// alignment it had. "justify" is laid out as left.
bool AlignFrom(std::string_view value, TextAlign* pAlign)
{
    value = Trim(value);
    if (EqualNoCase(value, "center") || EqualNoCase(value, "middle")) {
        *pAlign = TextAlign::Center;
        return true;
    }
    if (EqualNoCase(value, "right")) {
        *pAlign = TextAlign::Right;
        return true;
    }
    if (EqualNoCase(value, "left") || EqualNoCase(value, "justify")) {
        *pAlign = TextAlign::Left;
        return true;
    }
    return false;
}

// Sets level and pixel size together, so that a later Big or Small can step on from the level. The
// style zoom is applied here: level 3 at medium zoom is 16 pixels, and a scale of 150 makes it 24.
// The size never falls below one pixel.
void SetSize(ComputedStyle& s, int level, int zoom)
{
    s.sizeLevel = (int8_t)level;
    s.font.size = (int16_t)std::max(1, FontPixelSize(level, zoom) * s.scale / 100);
}

// The value of the last declaration of `name` in a style attribute's text.
std::string_view StyleValue(std::string_view style, std::string_view name, bool* pFound)
{
    // The result is a view into `style`. Text that ends in ';' brings pos to style.size(), which
    // find and substr both accept; it yields one empty declaration, and the loop ends.
    size_t pos = 0;
    std::string_view value;
    *pFound = false;
    while (pos <= style.size()) {
        size_t semi = style.find(';', pos);
        std::string_view decl = style.substr(pos, semi == std::string_view::npos ? std::string_view::npos : semi - pos);
        size_t colon = decl.find(':');
        if (colon != std::string_view::npos && EqualNoCase(Trim(decl.substr(0, colon)), name)) {
            value = Trim(decl.substr(colon + 1));  // the last one counts
            *pFound = true;
        }
        if (semi == std::string_view::npos)
            break;
        pos = semi + 1;
    }
    return value;
}

}  // namespace

Color ParseHtmlColor(std::string_view text)
{
    text = Trim(text);
    if (text.empty())
        return kNoColor;
    for (const NamedColor& c : kColors)
        if (EqualNoCase(text, c.name))
            return c.color;
    if (text[0] == '#')
        text.remove_prefix(1);
    int d[6];
    if (text.size() == 6 || text.size() == 3) {
        // Fills as many digits as the text has; the rest of d stays unset and is not read in the
        // three-digit case.
        for (size_t i = 0; i < text.size(); ++i)
            if ((d[i] = HexDigit(text[i])) < 0)
                return kNoColor;
        // Times 17 doubles a hex digit, since 0xF * 17 is 0xFF: "#f80" becomes 255, 136, 0.
        if (text.size() == 3)
            return RgbColor(d[0] * 17, d[1] * 17, d[2] * 17);
        return RgbColor(d[0] * 16 + d[1], d[2] * 16 + d[3], d[4] * 16 + d[5]);
    }
    return kNoColor;
}

int FontPixelSize(int level, int zoom)
{
    // The zoom shifts the level by -2 to +2 along the pixel table. Level 3 at the largest zoom
    // gives index 5, 24 pixels; level 1 at the smallest gives -1, which is raised to 0, 8 pixels.
    int index = ClampLevel(level) + (std::max(kZoomSmallest, std::min(kZoomLargest, zoom)) - kZoomMedium);
    return kLevelPixels[std::max(0, std::min(kLevelCount - 1, index))];
}

int ParseLength(std::string_view text, int whole)
{
    text = Trim(text);
    long long n = 0;
    size_t i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Growth stops once n reaches a million, while the loop still consumes the remaining
        // digits; the excess is cut off below. This keeps a long run of digits from overflowing.
        if (n < 1000000)
            n = n * 10 + (text[i] - '0');
        ++i;
    }
    if (!i)
        return -1;
    // A fraction is skipped, not rounded: "12.5" gives 12. It must be passed over so that a '%'
    // behind it is still seen.
    while (i < text.size() && (text[i] == '.' || (text[i] >= '0' && text[i] <= '9')))
        ++i;
    n = std::min(n, 1000000LL);
    // Shares are capped at the whole and rounded down: "50%" of 301 is 150, "150%" of 200 is 200.
    // A negative whole counts as 0. Any other text after the number is ignored, so "120px" is 120.
    if (i < text.size() && text[i] == '%')
        return (int)(std::min(n, 100LL) * std::max(whole, 0) / 100);
    return (int)n;
}

ComputedStyle RootStyle(int zoom)
{
    ComputedStyle s;
    s.display = Display::Block;
    SetSize(s, 3, zoom);
    return s;
}

ComputedStyle ComputeStyle(const ComputedStyle& parent, const Document& doc, NodeId node, int zoom)
{
    // Starting from a copy makes inheritance the default: a field added to ComputedStyle is
    // inherited unless it is reset here.
    ComputedStyle s = parent;
    s.display = Display::Inline;
    s.background = kNoColor;
    s.marginTop = s.marginBottom = 0;
    s.indent = 0;
    // A style zoom scales the element's text and spacing, and all inside it.
    if (doc.HasAttribute(node, "style")) {
        int z = StyleZoomPercent(doc.GetAttribute(node, "style"));
        // Zooms multiply down the tree: 150 % inside 200 % gives a scale of 300. The font size is
        // scaled directly too, because most inline tags never call SetSize. This must come before
        // the switch, where em and SetSize read the new scale.
        if (z > 0) {
            s.scale = (int16_t)std::max(1, std::min(4000, parent.scale * z / 100));
            s.font.size = (int16_t)std::max(1, std::min(4000, parent.font.size * z / 100));
        }
    }
    // The spacing unit follows normal text, not the element's own font, so a paragraph inside
    // <font size=7> has the same margins as one outside: 16 pixels at medium zoom and scale 100.
    const int em = std::max(1, FontPixelSize(3, zoom) * s.scale / 100);
    const Tag tag = doc.TagOf(node);
    switch (tag) {
    // Not shown at all.
    case Tag::Head: case Tag::Title: case Tag::Script: case Tag::Style: case Tag::Meta: case Tag::Link:
    case Tag::Base: case Tag::Basefont: case Tag::Param: case Tag::Source: case Tag::Col: case Tag::Colgroup:
    case Tag::Area: case Tag::Map: case Tag::Noframes: case Tag::Noembed: case Tag::Option:
    case Tag::Optgroup: case Tag::Applet: case Tag::Object: case Tag::Embed:
    // Scripts run: what a page offers without them is not shown.
    case Tag::Noscript:
        s.display = Display::None;
        break;

    case Tag::Html: case Tag::Body: case Tag::Div: case Tag::Address: case Tag::Article: case Tag::Aside:
    case Tag::Footer: case Tag::Header: case Tag::Main: case Tag::Nav: case Tag::Section: case Tag::Figcaption:
    case Tag::Details: case Tag::Summary: case Tag::Center: case Tag::Form:
    case Tag::Fieldset: case Tag::Legend: case Tag::Marquee:
        s.display = Display::Block;
        if (tag == Tag::Center)
            s.align = TextAlign::Center;
        if (tag == Tag::Address)
            s.font.flags |= FontDesc::kItalic;
        // A form has space below it but none above.
        if (tag == Tag::Form)
            s.marginBottom = (int16_t)em;
        break;

    case Tag::P: case Tag::Dl: case Tag::Figure:
        s.display = Display::Block;
        s.marginTop = s.marginBottom = (int16_t)em;
        break;
    case Tag::Blockquote:
        s.display = Display::Block;
        s.marginTop = s.marginBottom = (int16_t)em;
        s.indent = 40;
        break;
    case Tag::Dd:
        s.display = Display::Block;
        s.indent = 40;
        break;
    case Tag::Dt:
        s.display = Display::Block;
        break;

    case Tag::H1: case Tag::H2: case Tag::H3: case Tag::H4: case Tag::H5: case Tag::H6: {
        s.display = Display::Block;
        // Indexed by the distance from H1, so the six heading tags must stay consecutive and in
        // order in the Tag enumeration. H1 takes level 6, which is 32 pixels at medium zoom.
        static const int kLevels[] = {6, 5, 4, 3, 2, 1};
        int level = kLevels[(int)tag - (int)Tag::H1];
        SetSize(s, level, zoom);
        s.font.flags |= FontDesc::kBold;
        // Read after SetSize, so the margins follow the heading's own size: 32 pixels of text give
        // 21.
        s.marginTop = s.marginBottom = (int16_t)(s.font.size * 2 / 3);
        break;
    }

    case Tag::Pre: case Tag::Xmp: case Tag::Listing: case Tag::Plaintext:
        s.display = Display::Block;
        s.whiteSpace = WhiteSpace::Pre;
        s.font.flags |= FontDesc::kMonospace;
        s.marginTop = s.marginBottom = (int16_t)em;
        break;

    case Tag::Ul: case Tag::Ol: case Tag::Menu: case Tag::Dir: {
        s.display = Display::Block;
        s.indent = 40;
        // Only a list outside any other list has margins.
        bool nested = parent.listDepth > 0;
        if (s.listDepth < 255)
            ++s.listDepth;
        if (!nested)
            s.marginTop = s.marginBottom = (int16_t)em;
        // Without a type attribute, an unordered list inside a disc list gets circles, and one
        // inside any other kind of list gets squares, numbered lists included. The parent is often
        // a list item, which carries its list's marker down.
        ListMarker fallback = ListMarker::Disc;
        if (tag == Tag::Ol)
            fallback = ListMarker::Decimal;
        else if (nested)
            fallback = parent.marker == ListMarker::Disc ? ListMarker::Circle : ListMarker::Square;
        s.marker = MarkerFromType(doc.GetAttribute(node, "type"), fallback);
        break;
    }
    case Tag::Li:
        s.display = Display::ListItem;
        // A type on one item changes that item and what is inside it. Its siblings are computed
        // from the list's own style and keep the list's marker.
        s.marker = MarkerFromType(doc.GetAttribute(node, "type"), parent.marker);
        break;

    case Tag::Table:
        s.display = Display::Table;
        // A table starts its own text: the alignment around it does not reach in.
        s.align = TextAlign::Left;
        break;
    case Tag::Thead: case Tag::Tbody: case Tag::Tfoot:
        s.display = Display::RowGroup;
        break;
    case Tag::Tr:
        s.display = Display::TableRow;
        break;
    case Tag::Td: case Tag::Th:
        s.display = Display::TableCell;
        // These are defaults; an align attribute on the cell replaces the centring further down.
        if (tag == Tag::Th) {
            s.font.flags |= FontDesc::kBold;
            s.align = TextAlign::Center;
        }
        if (doc.HasAttribute(node, "nowrap"))
            s.whiteSpace = WhiteSpace::NoWrap;
        break;
    case Tag::Caption:
        s.display = Display::Caption;
        s.align = TextAlign::Center;
        break;

    case Tag::Hr:
        s.display = Display::Block;
        s.marginTop = s.marginBottom = (int16_t)(em / 2);
        break;

    case Tag::Img: case Tag::Select: case Tag::Textarea: case Tag::Button: case Tag::Isindex:
        s.display = Display::Replaced;
        break;
    case Tag::Input:
        // A hidden field takes no place in the layout.
        s.display = EqualNoCase(Trim(doc.GetAttribute(node, "type")), "hidden") ? Display::None : Display::Replaced;
        break;
    case Tag::Iframe: case Tag::Frame:
        s.display = Display::Frame;
        break;
    case Tag::Frameset:
        s.display = Display::FrameSet;
        break;

    case Tag::B: case Tag::Strong:
        s.font.flags |= FontDesc::kBold;
        break;
    case Tag::I: case Tag::Em: case Tag::Cite: case Tag::Var: case Tag::Dfn:
        s.font.flags |= FontDesc::kItalic;
        break;
    case Tag::U: case Tag::Ins:
        s.font.flags |= FontDesc::kUnderline;
        break;
    case Tag::S: case Tag::Strike: case Tag::Del:
        s.font.flags |= FontDesc::kStrike;
        break;
    case Tag::Tt: case Tag::Code: case Tag::Kbd: case Tag::Samp:
        s.font.flags |= FontDesc::kMonospace;
        break;
    case Tag::Big:
        // Steps from the parent's level, unlike a signed <font size>, so nested elements add up:
        // 3, 4, 5, until the clamp at 7.
        SetSize(s, ClampLevel(parent.sizeLevel + 1), zoom);
        break;
    case Tag::Small: case Tag::Sub: case Tag::Sup:
        SetSize(s, ClampLevel(parent.sizeLevel - 1), zoom);
        break;
    case Tag::Nobr:
        s.whiteSpace = WhiteSpace::NoWrap;
        break;
    case Tag::Font:
        if (doc.HasAttribute(node, "size"))
            SetSize(s, FontSizeLevel(doc.GetAttribute(node, "size"), parent.sizeLevel), zoom);
        if (doc.HasAttribute(node, "color")) {
            Color c = ParseHtmlColor(doc.GetAttribute(node, "color"));
            // A colour that cannot be read leaves the inherited one in place.
            if (c != kNoColor)
                s.color = c;
        }
        break;
    case Tag::A:
        // An anchor without href is a mere target and looks like the text around it. The colour
        // comes from linkColor, which the body set and each level passed down.
        if (doc.HasAttribute(node, "href")) {
            s.link = true;
            s.color = parent.linkColor;
            s.font.flags |= FontDesc::kUnderline;
        }
        break;
    default:
        break;
    }

    // The link colour is just stored here; it takes effect at the A elements inside.
    if (tag == Tag::Body) {
        Color c = ParseHtmlColor(doc.GetAttribute(node, "text"));
        if (c != kNoColor)
            s.color = c;
        c = ParseHtmlColor(doc.GetAttribute(node, "link"));
        if (c != kNoColor)
            s.linkColor = c;
    }
    // Assigned without a test, since kNoColor is itself the value for no background.
    if (tag == Tag::Body || tag == Tag::Table || tag == Tag::Tr || tag == Tag::Td || tag == Tag::Th ||
        tag == Tag::Thead || tag == Tag::Tbody || tag == Tag::Tfoot)
        s.background = ParseHtmlColor(doc.GetAttribute(node, "bgcolor"));

    // align on the blocks that take it (a table's own align places the table).
    if (s.display == Display::Block || s.display == Display::TableCell || s.display == Display::TableRow ||
        s.display == Display::Caption) {
        // Runs after the switch so that the attribute beats the tag's default, such as the
        // centring of Center, Th and Caption. Hr is left out because its align does not concern
        // text.
        if (tag != Tag::Hr && doc.HasAttribute(node, "align"))
            AlignFrom(doc.GetAttribute(node, "align"), &s.align);
    }
    // The one declaration of the style attribute the layout honours: what a
    // page's script hides with style.display = "none" goes.
    if (doc.HasAttribute(node, "style") && StyleHidesElement(doc.GetAttribute(node, "style")))
        s.display = Display::None;
    return s;
}

bool StyleHidesElement(std::string_view style)
{
    bool bFound = false;
    std::string_view value = StyleValue(style, "display", &bFound);
    // An absent declaration and an empty one both count as not hidden.
    return bFound && EqualNoCase(value, "none");
}

int StyleZoomPercent(std::string_view style)
{
    bool bFound = false;
    std::string_view value = StyleValue(style, "zoom", &bFound);
    if (!bFound)
        return -1;
    // 100 is relative to the parent, so inside a zoomed element "normal" keeps the surrounding
    // scale.
    if (EqualNoCase(value, "normal"))
        return 100;
    // A number, or a percentage; the fraction counts (1.5 is 150 %).
    double n = 0;
    size_t i = 0;
    bool bDigits = false;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9') {
        // Bounds the whole part; further digits are consumed without being added, so the unit
        // behind them is still found.
        if (n < 1e6)
            n = n * 10 + (value[i] - '0');
        bDigits = true;
        ++i;
    }
    if (i < value.size() && value[i] == '.') {
        double place = 0.1;
        for (++i; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i, place /= 10) {
            n += (value[i] - '0') * place;
            bDigits = true;
        }
    }
    // Catches text with no digit at all, a lone "." included, while ".5" passes and means 50 %.
    if (!bDigits)
        return -1;
    std::string_view unit = Trim(value.substr(i));
    // Adding a half rounds to the nearest percent: "12.5%" gives 13. Zero is reported as no zoom.
    // A tiny share such as "0.3%" comes out as 0, which ComputeStyle passes over with its z > 0
    // test.
    if (unit == "%")
        return n > 0 ? (int)std::min(1e6, n + 0.5) : -1;
    if (!unit.empty())
        return -1;
    // A bare number is a factor, so 1.5 becomes 150.5 and is cut to 150.
    return n > 0 ? (int)std::min(1e6, n * 100 + 0.5) : -1;
}

}  // namespace kvengine
