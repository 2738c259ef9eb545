/*
 * Turns the bytes of a page into a Document tree. Decode picks a charset from the byte order mark,
 * the caller's hint or the windows-1252 default and makes UTF-8. The Tokenizer walks that text and
 * hands tags, comments and text to the TreeBuilder, which repairs the nesting with a stack of open
 * elements and a list of formatting elements. Both work on one Document, and the tokenizer asks
 * the builder whether a meta tag ended the pass or a script went in. ParseHtml runs through in one
 * call; HtmlScriptParse stops after script elements so that the caller can run them, write text
 * and continue.
 */
#include "engine/core/HtmlParser.h"

#include "engine/core/Charset.h"
#include "engine/core/HtmlEntities.h"
#include "engine/core/Url.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kvengine {

namespace {

// Limits how many elements ReconstructFormatting can re-open at one time, since it clones list
// entries for each new block of text that needs them.
constexpr size_t kMaxFormattingEntries = 32;
// How many entries from the top of the stack AdoptionAgency searches for the formatting element;
// one that lies deeper is left alone.
constexpr size_t kAdoptionWindow = 128;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char ToLower(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

// Folds ASCII letters only; other bytes, such as those of UTF-8 sequences, must be equal.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToLower(a[i]) != ToLower(b[i]))
            return false;
    return true;
}

// True for empty text as well.
bool AllSpace(std::string_view s)
{
    for (char c : s)
        if (!IsSpace(c))
            return false;
    return true;
}

// The charset named in a meta content value ("text/html; charset=utf-8").
std::string CharsetFromContent(std::string_view content)
{
    // For "text/html; charset=utf-8" the word is found at i = 11, j steps over the '=' to 19, and
    // k runs to the end at 24, which gives "utf-8".
    size_t i = 0;
    while (i + 7 <= content.size()) {
        if (!EqualsNoCase(content.substr(i, 7), "charset")) {
            ++i;
            continue;
        }
        size_t j = i + 7;
        while (j < content.size() && IsSpace(content[j]))
            ++j;
        // The word without a '=' behind it does not count; the search goes on after it, so a later
        // "charset=" is still found.
        if (j >= content.size() || content[j] != '=') {
            i += 7;
            continue;
        }
        ++j;
        while (j < content.size() && IsSpace(content[j]))
            ++j;
        if (j >= content.size())
            return std::string();
        char quote = 0;
        if (content[j] == '"' || content[j] == '\'')
            quote = content[j++];
        // A quoted label runs to the same quote, or to the end of the value when the quote is not
        // closed. An unquoted one ends at a blank or ';'.
        size_t k = j;
        while (k < content.size() && (quote ? content[k] != quote : !IsSpace(content[k]) && content[k] != ';'))
            ++k;
        return std::string(content.substr(j, k - j));
    }
    return std::string();
}

// ---- tag classes ---------------------------------------------------------------

struct TagSets {
    // Elements that an end tag of some ordinary name may not close across (AnyOtherEndTag), and at
    // which AdoptionAgency splits a formatting element.
    bool special[(size_t)Tag::Count] = {};
    // Elements that bound the default, list item and button scopes: an end tag inside a table
    // cell, for instance, does not reach a div opened outside that cell.
    bool scopeDefault[(size_t)Tag::Count] = {};
    // Names that go into the list of active formatting elements and whose end tags run
    // AdoptionAgency.
    bool formatting[(size_t)Tag::Count] = {};
    // Start tags that first close an open p and then need nothing more than an insertion.
    // Headings, pre, form and others close the p too, but in branches of their own because they
    // have further steps.
    bool closesP[(size_t)Tag::Count] = {};
    // The nearest open one of these selects the rules StartTag and EndTag use: select, table or
    // plain body.
    bool modeElement[(size_t)Tag::Count] = {};
    // Elements whose end tag may be left out; GenerateImpliedEndTags closes them silently.
    bool impliedEnd[(size_t)Tag::Count] = {};
    // Goes into the head while there is no body yet, and to the current place later.
    bool headContent[(size_t)Tag::Count] = {};
    TagSets()
    {
        for (Tag t : {Tag::Address, Tag::Applet, Tag::Area, Tag::Article, Tag::Aside, Tag::Base, Tag::Basefont,
                      Tag::Blockquote, Tag::Body, Tag::Br, Tag::Button, Tag::Caption, Tag::Center, Tag::Col,
                      Tag::Colgroup, Tag::Dd, Tag::Details, Tag::Dir, Tag::Div, Tag::Dl, Tag::Dt, Tag::Embed,
                      Tag::Fieldset, Tag::Figcaption, Tag::Figure, Tag::Footer, Tag::Form, Tag::Frame,
                      Tag::Frameset, Tag::H1, Tag::H2, Tag::H3, Tag::H4, Tag::H5, Tag::H6, Tag::Head,
                      Tag::Header, Tag::Hr, Tag::Html, Tag::Iframe, Tag::Img, Tag::Input, Tag::Isindex, Tag::Li,
                      Tag::Link, Tag::Listing, Tag::Main, Tag::Marquee, Tag::Menu, Tag::Meta, Tag::Nav,
                      Tag::Noembed, Tag::Noframes, Tag::Noscript, Tag::Object, Tag::Ol, Tag::P, Tag::Param,
                      Tag::Plaintext, Tag::Pre, Tag::Script, Tag::Section, Tag::Select, Tag::Source, Tag::Style,
                      Tag::Summary, Tag::Table, Tag::Tbody, Tag::Td, Tag::Textarea, Tag::Tfoot, Tag::Th,
                      Tag::Thead, Tag::Title, Tag::Tr, Tag::Ul, Tag::Wbr, Tag::Xmp})
            special[(size_t)t] = true;
        for (Tag t : {Tag::Applet, Tag::Caption, Tag::Html, Tag::Table, Tag::Td, Tag::Th, Tag::Marquee, Tag::Object})
            scopeDefault[(size_t)t] = true;
        for (Tag t : {Tag::A, Tag::B, Tag::Big, Tag::Code, Tag::Em, Tag::Font, Tag::I, Tag::Nobr, Tag::S,
                      Tag::Small, Tag::Strike, Tag::Strong, Tag::Tt, Tag::U})
            formatting[(size_t)t] = true;
        for (Tag t : {Tag::Address, Tag::Article, Tag::Aside, Tag::Blockquote, Tag::Center, Tag::Details,
                      Tag::Dir, Tag::Div, Tag::Dl, Tag::Fieldset, Tag::Figcaption, Tag::Figure, Tag::Footer,
                      Tag::Header, Tag::Main, Tag::Menu, Tag::Nav, Tag::Ol, Tag::P, Tag::Section, Tag::Summary,
                      Tag::Ul})
            closesP[(size_t)t] = true;
        for (Tag t : {Tag::Select, Tag::Td, Tag::Th, Tag::Caption, Tag::Tr, Tag::Tbody, Tag::Thead, Tag::Tfoot,
                      Tag::Table})
            modeElement[(size_t)t] = true;
        for (Tag t : {Tag::Dd, Tag::Dt, Tag::Li, Tag::Optgroup, Tag::Option, Tag::P})
            impliedEnd[(size_t)t] = true;
        for (Tag t : {Tag::Base, Tag::Basefont, Tag::Link, Tag::Meta, Tag::Noframes, Tag::Script, Tag::Style,
                      Tag::Title})
            headContent[(size_t)t] = true;
    }
};

// Built on the first call and only read after that.
const TagSets& Sets()
{
    static const TagSets sets;
    return sets;
}

// Atoms from Tag::Count up stand for names the Tag list does not have. They belong to no set, and
// the range test keeps them from indexing past the table.
inline bool InSet(const bool (&set)[(size_t)Tag::Count], Atom a)
{
    return a < (Atom)Tag::Count && set[a];
}

inline Atom A(Tag t) { return (Atom)t; }

// Relies on H1 to H6 standing next to each other and in order in Tag.
bool IsHeading(Atom a)
{
    return a >= A(Tag::H1) && a <= A(Tag::H6);
}

// ---- the stack of open elements ---------------------------------------------
//
// Besides the entries it keeps, for every name, the position of its topmost
// entry, and the positions of the elements that bound each kind of scope,
// so "is X in scope" is a constant-time question however deep the page is.

enum ScopeKind { kScopeDefault, kScopeListItem, kScopeButton, kScopeTable, kScopeKinds };

// Entries are added and removed at the top only, through Push and Pop, because each index below
// stores positions. To take out an element in the middle, callers pop down to it, drop it and push
// the others again.
class OpenElements {
public:
    struct Entry {
        NodeId node;
        Atom atom;
        // Position of the next lower entry with the same name, or -1. Pop restores the name's top
        // position from it without a search.
        int prevSame;
    };

    size_t Size() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }
    const Entry& At(size_t i) const { return m_entries[i]; }
    const Entry& Top() const { return m_entries.back(); }

    // Records the new entry in each index it belongs to. Since positions only grow towards the
    // top, every index list stays sorted and its last element is the nearest one.
    void Push(NodeId node, Atom atom, std::vector<uint8_t>& onStack)
    {
        int index = (int)m_entries.size();
        int& top = TopRef(atom);
        m_entries.push_back(Entry{node, atom, top});
        top = index;
        if (InSet(Sets().scopeDefault, atom)) {
            // Table scope is bounded by html and table alone. A td therefore bounds the three
            // other kinds, while a tr below it can still be found in table scope.
            for (int k = 0; k < kScopeKinds; ++k)
                if (k != kScopeTable || atom == A(Tag::Html) || atom == A(Tag::Table))
                    m_bounds[k].push_back(index);
        } else if (atom == A(Tag::Ol) || atom == A(Tag::Ul)) {
            m_bounds[kScopeListItem].push_back(index);
        } else if (atom == A(Tag::Button)) {
            m_bounds[kScopeButton].push_back(index);
        }
        if (InSet(Sets().special, atom)) {
            // The strict list leaves out address, div and p, so that a new li can close an earlier
            // li through an open div, but not through a ul.
            m_special.push_back(index);
            if (atom != A(Tag::Address) && atom != A(Tag::Div) && atom != A(Tag::P))
                m_strictSpecial.push_back(index);
        }
        if (InSet(Sets().modeElement, atom))
            m_mode.push_back(index);
        if (onStack.size() <= node)
            onStack.resize(std::max<size_t>(node + 1, onStack.size() * 2), 0);
        // The flags are indexed by node id and answer "is this node open" without walking the
        // stack. The vector at least doubles when it is too short, so growth stays cheap over a
        // long page.
        onStack[node] = 1;
    }

    void Pop(std::vector<uint8_t>& onStack)
    {
        int index = (int)m_entries.size() - 1;
        // A copy, because the entry is gone after pop_back but its name and node are still needed.
        const Entry e = m_entries.back();
        m_entries.pop_back();
        TopRef(e.atom) = e.prevSame;
        // An index list holds this position only as its last element, if at all, so comparing the
        // back is enough to undo what Push did.
        for (auto& b : m_bounds)
            if (!b.empty() && b.back() == index)
                b.pop_back();
        if (!m_special.empty() && m_special.back() == index)
            m_special.pop_back();
        if (!m_strictSpecial.empty() && m_strictSpecial.back() == index)
            m_strictSpecial.pop_back();
        if (!m_mode.empty() && m_mode.back() == index)
            m_mode.pop_back();
        onStack[e.node] = 0;
    }

    // Position of the topmost entry with this name, or -1.
    int TopOf(Atom atom) const
    {
        if (atom < (Atom)Tag::Count)
            return m_topKnown[atom];
        auto it = m_topOther.find(atom);
        return it == m_topOther.end() ? -1 : it->second;
    }
    bool InScope(Atom atom, ScopeKind kind) const
    {
        // An element that is itself a boundary is in its own scope, hence >=. With html 0, p 1,
        // button 2 the button bound is 2 and the p at 1 is out of button scope, yet in default
        // scope, where the bound is 0.
        int t = TopOf(atom);
        return t >= 0 && t >= (m_bounds[kind].empty() ? -1 : m_bounds[kind].back());
    }
    // The nearest special element, or -1; a name whose top position is lower is shielded by it.
    int TopSpecial() const { return m_special.empty() ? -1 : m_special.back(); }
    int TopStrictSpecial() const { return m_strictSpecial.empty() ? -1 : m_strictSpecial.back(); }
    // The nearest table part or select: what the tree builder's mode is.
    Atom ModeAtom() const { return m_mode.empty() ? kNoAtom : m_entries[m_mode.back()].atom; }
    int ModeIndex() const { return m_mode.empty() ? -1 : m_mode.back(); }

private:
    // Creates the -1 entry for a name seen for the first time. Names with a Tag use the plain
    // array, the others the map; the reference Push holds stays valid because m_entries is a
    // separate container.
    int& TopRef(Atom atom)
    {
        if (atom < (Atom)Tag::Count)
            return m_topKnown[atom];
        auto it = m_topOther.find(atom);
        if (it == m_topOther.end())
            it = m_topOther.emplace(atom, -1).first;
        return it->second;
    }

    std::vector<Entry> m_entries;
    int m_topKnown[(size_t)Tag::Count] = {};
    std::unordered_map<Atom, int> m_topOther;
    std::vector<int> m_bounds[kScopeKinds];
    std::vector<int> m_special;
    std::vector<int> m_strictSpecial;
    std::vector<int> m_mode;

public:
    OpenElements()
    {
        // Zero will not do as the empty value: it is the position of the html element.
        for (int& t : m_topKnown)
            t = -1;
    }
};

// ---- tree builder ----------------------------------------------------------------

// Rules that close something and hand the token back must end: a token is
// reprocessed a few times at most, then simply inserted where we are.
class ReprocessGuard {
public:
    // Counts nested StartTag and EndTag calls through one shared counter, and the destructor
    // counts back on every way out. A td straight inside a table takes three levels: the first
    // adds a tbody, the second a tr, the third the td.
    explicit ReprocessGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~ReprocessGuard() { --m_depth; }
    // Calls one to six are handled by the rules; the seventh is cut short.
    bool TooDeep() const { return m_depth > 6; }
private:
    int& m_depth;
};

// One attribute as read from a start tag, its value already decoded.
struct TokenAttr {
    Atom name;
    std::string value;
};

// Markup per node and per attribute, measured on some 640 pages of manuals
// and references: a node for every 34 bytes in the middle, for every 15 in
// the densest; an attribute for every 95 bytes in the middle, for every 40
// or more in nineteen pages out of twenty. Sized for the dense end, so that
// a page rarely grows its lists; a 6 KB page takes a few kilobytes.
constexpr size_t kBytesPerNode = 14;
// With these figures a page of 6,144 bytes reserves 438 nodes and 153 attributes.
constexpr size_t kBytesPerAttribute = 40;

// Receives tokens in page order and builds the tree. The phase is looked at first; inside the body
// the nearest select or table part then decides which of the StartTagIn... or EndTagIn...
// functions runs. Those functions may change the stack and pass the same token to StartTag or
// EndTag again. The Document is borrowed and must outlive the builder.
class TreeBuilder {
public:
    TreeBuilder(Document& doc, bool honourMeta, UINT usedCodePage)
        : m_doc(doc), m_honourMeta(honourMeta), m_usedCodePage(usedCodePage)
    {
    }

    // Room for the page that `bytes` of markup make, so that a large page is
    // not copied again and again as its lists grow.
    void Reserve(size_t bytes)
    {
        m_doc.Reserve(bytes / kBytesPerNode, bytes / kBytesPerAttribute);
        m_onStack.reserve(bytes / kBytesPerNode);
    }

    // Set when a <meta> names another charset than the one used: the caller
    // decodes again with it and starts over.
    UINT ReparseCodePage() const { return m_reparse; }
    // Once true it stays true. The tree is then unfinished and meant to be thrown away, so the
    // tokenizer reads no further.
    bool Stopped() const { return m_reparse != 0; }
    // Once a script has run the page is not read again for a late <meta>.
    void StopHonouringMeta() { m_honourMeta = false; }
    // The script element inserted last (kNoNode before the first).
    NodeId LastScript() const { return m_lastScript; }

    void StartTag(Atom atom, std::vector<TokenAttr>& attrs, bool selfClosing);
    void EndTag(Atom atom);
    void Characters(std::string_view text, bool hidden);
    void Comment(std::string_view text);
    // At the end of input: every page has html, head and body (or frameset).
    void Finish()
    {
        // Only an input that never reached a body needs this; an empty page gets its html, head
        // and body here. In the frameset phases the frameset stands in for the body.
        if (m_phase == Phase::BeforeBody)
            StartBody();
    }

    // The node is one the builder goes on using (an open or formatting element, a pointer).
    bool Names(NodeId n) const
    {
        // The stack flags answer for most open nodes at once; the formatting list is searched last
        // because its entries may be closed and still be cloned later.
        if (OnStack(n) || n == m_html || n == m_head || n == m_body || n == m_form || n == m_lastScript)
            return true;
        for (const Formatting& f : m_formatting)
            if (f.node == n)
                return true;
        return false;
    }

private:
    // BeforeBody covers the head and whatever precedes it. StartBody leads to InBody, a frameset
    // to InFrameset, also from InBody while nothing visible has come, and the end tag of the
    // outermost frameset to AfterFrameset.
    enum class Phase { BeforeBody, InBody, InFrameset, AfterFrameset };

    NodeId Current() const { return m_open.Empty() ? m_doc.Root() : m_open.Top().node; }
    Atom CurrentAtom() const { return m_open.Empty() ? kNoAtom : m_open.Top().atom; }
    bool OnStack(NodeId n) const { return n < m_onStack.size() && m_onStack[n]; }
    void Push(NodeId n, Atom a) { m_open.Push(n, a, m_onStack); }
    // The bottom entry, html, stays open for the whole page, so Current() remains valid however
    // many end tags arrive.
    void Pop()
    {
        if (m_open.Size() > 1)
            m_open.Pop(m_onStack);
    }
    // Closes the nearest element of that name and all that is open inside it. Nothing happens when
    // the name is not open, or is only the html at position 0; without that test a stray name
    // would empty the stack.
    void PopUntil(Atom a)
    {
        if (m_open.TopOf(a) <= 0)
            return;
        while (m_open.Size() > 1) {
            Atom top = CurrentAtom();
            Pop();
            if (top == a)
                break;
        }
    }
    // Leaves `size` entries open, so passing the position of an element closes that element as
    // well.
    void PopTo(size_t size)
    {
        while (m_open.Size() > size && m_open.Size() > 1)
            Pop();
    }
    // Stops at the first element that needs a real end tag, or at `except`, the element the caller
    // is about to close itself.
    void GenerateImpliedEndTags(Atom except = kNoAtom)
    {
        while (m_open.Size() > 1 && CurrentAtom() != except && InSet(Sets().impliedEnd, CurrentAtom()))
            Pop();
    }
    // A p outside an open button is not touched by a block inside the button, since the button
    // bounds this scope.
    void ClosePInButtonScope()
    {
        if (m_open.InScope(A(Tag::P), kScopeButton)) {
            GenerateImpliedEndTags(A(Tag::P));
            PopUntil(A(Tag::P));
        }
    }

    void EnsureHtml(std::vector<TokenAttr>* attrs = nullptr);
    void EnsureHead();
    void CloseHead();
    void StartBody(std::vector<TokenAttr>* attrs = nullptr);
    void MergeAttributes(NodeId element, std::vector<TokenAttr>& attrs);

    // Inserts an element at the appropriate place, foster parenting out of
    // tables; pushes it unless it is void (or the stack is at its cap).
    NodeId Insert(Atom atom, std::vector<TokenAttr>& attrs, bool push, bool foster = true);
    NodeId InsertionParent(bool foster, NodeId& before) const;
    NodeId InsertIn(NodeId parent, Atom atom, std::vector<TokenAttr>& attrs);
    void InsertText(std::string_view text, bool hidden);
    bool FosterTarget() const;
    void NoteElement(NodeId el, Atom atom);

    void ReconstructFormatting();
    void PushFormatting(NodeId node, Atom atom);
    // A marker separates the formatting opened inside a cell, caption or object from that outside:
    // searches and re-opening stop at it, and ClearFormattingToMarker removes all down to it.
    void PushMarker() { m_formatting.push_back({kNoNode, kNoAtom}); }
    void ClearFormattingToMarker();
    int FindFormatting(NodeId node) const;
    void AdoptionAgency(Atom subject);
    void AnyOtherEndTag(Atom atom);

    void StartTagInBody(Atom atom, std::vector<TokenAttr>& attrs);
    void EndTagInBody(Atom atom);
    bool StartTagInTable(Atom atom, std::vector<TokenAttr>& attrs);  // FALSE: use the body rules
    bool EndTagInTable(Atom atom);
    void StartTagInSelect(Atom atom, std::vector<TokenAttr>& attrs);
    void EndTagInSelect(Atom atom);
    void StartTagInFrameset(Atom atom, std::vector<TokenAttr>& attrs);
    void CloseCell();
    void ClearBackTo(std::initializer_list<Tag> stops);
    void HeadElement(Atom atom, std::vector<TokenAttr>& attrs, NodeId parent);
    void Meta(std::vector<TokenAttr>& attrs);

    // Borrowed; the tokenizer fills its atom table while the builder adds the nodes.
    Document& m_doc;
    bool m_honourMeta;
    UINT m_usedCodePage;
    UINT m_reparse = 0;
    // Set by the first meta with a usable charset, even when it names the one already in use;
    // later ones are then ignored.
    bool m_metaSeen = false;
    // Only the first base element with an href sets the base address.
    bool m_baseSeen = false;
    Phase m_phase = Phase::BeforeBody;
    NodeId m_html = kNoNode;
    NodeId m_head = kNoNode;
    // The body element, or the frameset that takes its place.
    NodeId m_body = kNoNode;
    // The form that new controls belong to. It can outlive its place on the stack, when it was
    // opened straight inside a table; the form end tag clears it.
    NodeId m_form = kNoNode;
    // True until the body shows something or has its own tag; while it holds, a frameset may still
    // replace the body.
    bool m_framesetOk = true;
    // Set by pre, listing and textarea: one newline directly after their start tag is not content.
    // The next tag clears it.
    bool m_skipNewline = false;
    NodeId m_lastScript = kNoNode;
    int m_reprocessDepth = 0;
    OpenElements m_open;
    // One byte per node id, 1 while the node is open. OpenElements::Push and Pop keep it in step
    // with the stack.
    std::vector<uint8_t> m_onStack;
    struct Formatting {
        NodeId node;  // kNoNode: a marker
        Atom atom;
    };
    // In order of opening. An entry stays after its element was closed by an outer end tag, which
    // is how the formatting carries over into the next block.
    std::vector<Formatting> m_formatting;
    // Passed for elements the markup implied, such as a missing tbody. Nothing may be added to it.
    std::vector<TokenAttr> m_noAttrs;

    // An element's attribute names marked by atom, with their index: the
    // comparisons below stay linear in the number of attributes.
    std::vector<uint32_t> m_markOf;
    // Valid only where m_markOf holds the current m_mark.
    std::vector<uint32_t> m_indexOf;
    uint32_t m_mark = 0;
    void MarkAttributes(NodeId element);
    // The index of the marked element's attribute of that name, or -1.
    int MarkedIndex(Atom name) const
    {
        return name < m_markOf.size() && m_markOf[name] == m_mark ? (int)m_indexOf[name] : -1;
    }
};

void TreeBuilder::MarkAttributes(NodeId element)
{
    // A new mark number makes all older marks stale without clearing the array. Zero is what fresh
    // slots hold, so after the counter wraps the array is cleared and counting starts again at 1.
    if (++m_mark == 0) {
        std::fill(m_markOf.begin(), m_markOf.end(), 0);
        m_mark = 1;
    }
    for (size_t k = 0; k < m_doc.AttributeCount(element); ++k) {
        Atom name = m_doc.AttributeAt(element, k).name;
        // Atoms can be larger than anything seen so far; both arrays grow together so that one
        // range check serves for the two.
        if (name >= m_markOf.size()) {
            size_t size = std::max<size_t>((size_t)name + 1, m_markOf.size() * 2);
            m_markOf.resize(size, 0);
            m_indexOf.resize(size, 0);
        }
        m_markOf[name] = m_mark;
        m_indexOf[name] = (uint32_t)k;
    }
}

void TreeBuilder::MergeAttributes(NodeId element, std::vector<TokenAttr>& attrs)
{
    // The tokenizer gave each name once; those the element has already stay as they are.
    MarkAttributes(element);
    for (TokenAttr& a : attrs)
        if (MarkedIndex(a.name) < 0)
            m_doc.AddAttribute(element, a.name, a.value);
}

void TreeBuilder::EnsureHtml(std::vector<TokenAttr>* attrs)
{
    // Creates the element once. A later html tag comes here as well and only adds the attributes
    // that are still lacking.
    if (m_html == kNoNode) {
        m_html = m_doc.AppendElement(m_doc.Root(), A(Tag::Html));
        Push(m_html, A(Tag::Html));
    }
    if (attrs)
        MergeAttributes(m_html, *attrs);
}

// Adds an empty head if the page has none. When the head exists but is closed it is not opened
// again; StartTag still passes it as the parent for late head elements.
void TreeBuilder::EnsureHead()
{
    EnsureHtml();
    if (m_head == kNoNode) {
        m_head = m_doc.AppendElement(m_html, A(Tag::Head));
        Push(m_head, A(Tag::Head));
    }
}

// Also closes a title or similar element left open inside the head. It does nothing when the head
// is closed already.
void TreeBuilder::CloseHead()
{
    if (m_head != kNoNode && OnStack(m_head))
        PopUntil(A(Tag::Head));
}

void TreeBuilder::StartBody(std::vector<TokenAttr>* attrs)
{
    // The head must exist and be off the stack before the body is appended, or the body would end
    // up open inside the head.
    EnsureHead();
    CloseHead();
    m_body = m_doc.AppendElement(m_html, A(Tag::Body));
    Push(m_body, A(Tag::Body));
    if (attrs) {
        MergeAttributes(m_body, *attrs);
        // A body tag in the markup rules out a later frameset; a body that was only implied does
        // not.
        m_framesetOk = false;
    }
    m_phase = Phase::InBody;
}

// True when the current element is a table, section or row, where ordinary content is not allowed
// and has to move out in front of the table.
bool TreeBuilder::FosterTarget() const
{
    Atom cur = CurrentAtom();
    return cur == A(Tag::Table) || cur == A(Tag::Tbody) || cur == A(Tag::Tfoot) || cur == A(Tag::Thead) ||
           cur == A(Tag::Tr);
}

NodeId TreeBuilder::InsertIn(NodeId parent, Atom atom, std::vector<TokenAttr>& attrs)
{
    // The attributes must be in place before NoteElement, which reads name, src and href from the
    // element.
    NodeId el = m_doc.AppendElement(parent, atom);
    for (TokenAttr& a : attrs)
        m_doc.AddAttribute(el, a.name, a.value);
    NoteElement(el, atom);
    return el;
}

NodeId TreeBuilder::InsertionParent(bool foster, NodeId& before) const
{
    // `before` is set on every path: kNoNode means append to the returned parent, anything else is
    // the sibling to insert in front of.
    before = kNoNode;
    if (!foster || !FosterTarget())
        return Current();
    // Out of the table: in front of it, in its parent.
    int t = m_open.TopOf(A(Tag::Table));
    // Sections and rows are opened only while a table is, so the nearest table on the stack is the
    // one they belong to.
    NodeId table = m_open.At((size_t)t).node;
    NodeId parent = m_doc.Parent(table);
    // A script may have taken the table out of the tree. The content then goes into the element
    // below the table on the stack.
    if (parent == kNoNode)
        return m_open.At((size_t)std::max(t - 1, 0)).node;
    before = table;
    return parent;
}

NodeId TreeBuilder::Insert(Atom atom, std::vector<TokenAttr>& attrs, bool push, bool foster)
{
    // The element is appended first and then moved in front of the table when it was fostered.
    // `foster` is false for real table parts, which belong exactly where they are.
    NodeId before;
    NodeId parent = InsertionParent(foster, before);
    NodeId el = InsertIn(parent, atom, attrs);
    if (before != kNoNode)
        m_doc.Reparent(el, parent, before);
    // At the cap the element is in the tree but not open: what follows becomes its sibling, so
    // nesting in the markup cannot make the tree ever deeper.
    if (push && m_open.Size() < kMaxOpenElements)
        Push(el, atom);
    return el;
}

// Frames, form owners and the base address, as elements arrive.
void TreeBuilder::NoteElement(NodeId el, Atom atom)
{
    if (atom == A(Tag::Script)) {
        m_lastScript = el;
    } else if (atom == A(Tag::Frame) || atom == A(Tag::Iframe)) {
        // Frames are listed in page order. The address is resolved with the base known at this
        // moment, so a later base element does not change it.
        ChildDocument slot;
        slot.element = el;
        slot.name = std::string(m_doc.GetAttribute(el, "name"));
        if (m_doc.HasAttribute(el, "src"))
            slot.url = ResolveUrl(m_doc.BaseUrl(), m_doc.GetAttribute(el, "src"));
        else
            slot.url = "about:blank";
        m_doc.Frames().push_back(std::move(slot));
    } else if (atom == A(Tag::Input) || atom == A(Tag::Select) || atom == A(Tag::Textarea) ||
               atom == A(Tag::Button)) {
        // A form still open contains what is inserted now (even out of a
        // table, which then sits inside it); one closed at once in a table
        // owns the controls that follow.
        if (m_form != kNoNode && !OnStack(m_form))
            m_doc.SetFormOwner(el, m_form);
    } else if (atom == A(Tag::Base) && !m_baseSeen && m_doc.HasAttribute(el, "href")) {
        m_baseSeen = true;
        // Resolved against the address of the page itself, not against an earlier base.
        m_doc.SetBaseUrl(ResolveUrl(m_doc.Url(), m_doc.GetAttribute(el, "href")));
    }
}

void TreeBuilder::InsertText(std::string_view text, bool hidden)
{
    if (m_skipNewline) {
        // The flag is spent by the first text whether or not that starts with a newline. Only one
        // newline goes: a pre that begins with two keeps the second.
        m_skipNewline = false;
        if (!text.empty() && text[0] == '\n')
            text.remove_prefix(1);
    }
    if (text.empty())
        return;
    // Blanks between table tags stay in the table; visible text moves in front of it. A text that
    // sits straight in a row thus appears before the whole table.
    if (FosterTarget() && !AllSpace(text)) {
        NodeId before;
        NodeId parent = InsertionParent(true, before);
        if (before == kNoNode) {
            m_doc.AppendOrExtendText(parent, text, hidden);
            return;
        }
        // Extends the text already in front of the table when it is of the same kind, so that
        // several pieces from different rows form one text node instead of many.
        NodeId prev = m_doc.PrevSibling(before);
        if (prev != kNoNode && m_doc.IsText(prev) && m_doc.IsHiddenText(prev) == hidden) {
            m_doc.AppendToText(prev, text);
            return;
        }
        NodeId n = m_doc.AppendText(parent, text, hidden);
        m_doc.Reparent(n, parent, before);
        return;
    }
    m_doc.AppendOrExtendText(Current(), text, hidden);
}

// ---- active formatting elements --------------------------------------------------

int TreeBuilder::FindFormatting(NodeId node) const
{
    // From the end, since the entries asked for are mostly recent ones. The list is short, so a
    // plain search will do.
    for (int i = (int)m_formatting.size() - 1; i >= 0; --i)
        if (m_formatting[i].node == node)
            return i;
    return -1;
}

void TreeBuilder::PushFormatting(NodeId node, Atom atom)
{
    if (!OnStack(node))
        return;  // at the depth cap: it cannot be re-opened either
    // At most three equal entries since the last marker.
    int equal = 0, earliest = -1;
    // Goes down from the newest entry and stops at a marker. Each equal entry overwrites
    // `earliest`, which therefore ends as the oldest of them.
    for (int i = (int)m_formatting.size() - 1; i >= 0 && m_formatting[i].node != kNoNode; --i) {
        const Formatting& f = m_formatting[i];
        if (f.atom != atom || m_doc.AttributeCount(f.node) != m_doc.AttributeCount(node))
            continue;
        bool same = true;
        // Attributes are compared as a set: equal counts, and each name of `node` present on the
        // other element with the same value. Their order does not matter.
        MarkAttributes(f.node);
        for (size_t k = 0; k < m_doc.AttributeCount(node) && same; ++k) {
            const Attribute& a = m_doc.AttributeAt(node, k);
            int at = MarkedIndex(a.name);
            same = at >= 0 && m_doc.AttributeAt(f.node, (size_t)at).value == a.value;
        }
        if (same) {
            ++equal;
            earliest = i;
        }
    }
    // With three equal entries present the oldest gives way, so three remain after the push.
    // Otherwise a page that repeats an unclosed font tag would re-open ever more copies in each
    // paragraph.
    if (equal >= 3)
        m_formatting.erase(m_formatting.begin() + earliest);
    // The element itself is open all the same; it is just not re-opened once a block closes it.
    if (m_formatting.size() >= kMaxFormattingEntries)
        return;
    m_formatting.push_back({node, atom});
}

void TreeBuilder::ClearFormattingToMarker()
{
    // Removes the marker too. Without any marker the whole list is emptied.
    while (!m_formatting.empty()) {
        bool marker = m_formatting.back().node == kNoNode;
        m_formatting.pop_back();
        if (marker)
            break;
    }
}

void TreeBuilder::ReconstructFormatting()
{
    // Runs before text and inline content is inserted. Example: in a p with an open b, the p end
    // tag closes both, but the b stays in the list; text in the next p finds it here and gets a
    // cloned b around it.
    if (m_formatting.empty() || m_open.Size() >= kMaxOpenElements)
        return;
    const Formatting& last = m_formatting.back();
    // When the newest entry is open or a marker there is nothing to re-open.
    if (last.node == kNoNode || OnStack(last.node))
        return;
    // Walks back to the oldest entry that needs re-opening: the one after the last marker or the
    // last entry still open.
    size_t i = m_formatting.size() - 1;
    while (i > 0) {
        const Formatting& f = m_formatting[i - 1];
        if (f.node == kNoNode || OnStack(f.node))
            break;
        --i;
    }
    // Oldest first, and each clone is pushed before the next is made, so the clones nest in the
    // order in which the originals were opened.
    for (; i < m_formatting.size() && m_open.Size() < kMaxOpenElements; ++i) {
        NodeId before;
        NodeId parent = InsertionParent(true, before);
        NodeId clone = m_doc.CloneElement(parent, m_formatting[i].node);
        if (before != kNoNode)
            m_doc.Reparent(clone, parent, before);
        Push(clone, m_formatting[i].atom);
        // The list must name the clone from now on; the end tag would otherwise look for the
        // closed original and leave the clone open.
        m_formatting[i].node = clone;
    }
}

void TreeBuilder::AnyOtherEndTag(Atom atom)
{
    int t = m_open.TopOf(atom);
    // Ignores the end tag when its element is not open, is the html, or has a special element
    // above it: a span end tag inside a div does not close a span around that div.
    if (t <= 0 || t < m_open.TopSpecial())
        return;
    GenerateImpliedEndTags(atom);
    PopTo((size_t)t);
}

// Misnested formatting: <b>1<p>2</b>3</p> gives <b>1</b><p><b>2</b>3</p>.
void TreeBuilder::AdoptionAgency(Atom subject)
{
    // An element that is open but not in the list, as when the list was full, needs no
    // rearranging.
    if (CurrentAtom() == subject && FindFormatting(Current()) < 0) {
        Pop();
        return;
    }
    // Each round handles the innermost block between the formatting element and its end tag; the
    // limit bounds the work for one tag. For the example above: b is at 2 and p at 3, the p moves
    // out to the body, a new b inside it takes over the "2", and the second round finds no block
    // above that b and closes it.
    for (int outer = 0; outer < 8; ++outer) {
        int fi = -1;
        // Looks no further than the last marker, so an end tag in a cell leaves formatting opened
        // outside the cell alone.
        for (int i = (int)m_formatting.size() - 1; i >= 0 && m_formatting[i].node != kNoNode; --i) {
            if (m_formatting[i].atom == subject) {
                fi = i;
                break;
            }
        }
        if (fi < 0) {
            AnyOtherEndTag(subject);
            return;
        }
        NodeId fe = m_formatting[fi].node;
        // Closed already by an outer end tag. Dropping the entry keeps it from being re-opened in
        // the next block.
        if (!OnStack(fe)) {
            m_formatting.erase(m_formatting.begin() + fi);
            return;
        }
        // Only near the top of the stack: reparenting a deep stack for every
        // such end tag would make a crafted page quadratic.
        int si = -1;
        int lowest = std::max(0, (int)m_open.Size() - (int)kAdoptionWindow);
        for (int k = (int)m_open.Size() - 1; k >= lowest; --k) {
            if (m_open.At((size_t)k).node == fe) {
                si = k;
                break;
            }
        }
        if (si <= 0)
            return;
        // In scope: no scope boundary above it.
        bool inScope = true;
        for (size_t k = (size_t)si + 1; k < m_open.Size(); ++k)
            if (InSet(Sets().scopeDefault, m_open.At(k).atom))
                inScope = false;
        if (!inScope)
            return;
        int fb = -1;
        // The lowest special element above the formatting element. It is the block that has to
        // come out of it.
        for (size_t k = (size_t)si + 1; k < m_open.Size(); ++k) {
            if (InSet(Sets().special, m_open.At(k).atom)) {
                fb = (int)k;
                break;
            }
        }
        // No block in between: closing the element and what is open in it is enough.
        if (fb < 0) {
            PopTo((size_t)si);
            m_formatting.erase(m_formatting.begin() + fi);
            return;
        }
        // The element just below the formatting element on the stack; the block ends up as its
        // child. si is at least 1 here, so the index is valid.
        NodeId common = m_open.At((size_t)si - 1).node;
        // Work on the part of the stack from the formatting element up; it
        // is pushed back afterwards so the scope index stays right.
        std::vector<std::pair<NodeId, Atom>> tail;
        for (size_t k = (size_t)si; k < m_open.Size(); ++k)
            tail.emplace_back(m_open.At(k).node, m_open.At(k).atom);
        // From here until the pushes at the end of the round the stack is short of these elements,
        // and positions refer to `tail`: index 0 is the formatting element, fbT the block.
        while (m_open.Size() > (size_t)si)
            m_open.Pop(m_onStack);
        int fbT = fb - si;
        NodeId furthest = tail[(size_t)fbT].first;
        int bookmark = fi;
        int nodeT = fbT;
        NodeId lastNode = furthest;
        // Walks from the block down towards the formatting element. Each formatting element on the
        // way is cloned and wrapped around what was collected so far; lastNode is the outermost
        // piece.
        for (int inner = 1;; ++inner) {
            --nodeT;
            if (nodeT <= 0)
                break;
            NodeId node = tail[(size_t)nodeT].first;
            int ni = FindFormatting(node);
            // From the fourth step on elements are dropped from the list instead of cloned, so a
            // round makes at most three clones here.
            if (inner > 3 && ni >= 0) {
                m_formatting.erase(m_formatting.begin() + ni);
                if (ni < bookmark)
                    --bookmark;
                ni = -1;
            }
            // Not, or no longer, in the list: the element is closed by leaving it out of the
            // stack. The block moves one position down with it, hence the change to fbT.
            if (ni < 0) {
                tail.erase(tail.begin() + nodeT);
                --fbT;
                continue;
            }
            // The clone is appended to the common parent for the moment; the next step or the end
            // of the walk moves it to its final place.
            NodeId clone = m_doc.CloneElement(common, node);
            m_formatting[(size_t)ni].node = clone;
            tail[(size_t)nodeT].first = clone;
            // Right behind the innermost clone, so that the new formatting element counts as
            // opened inside it when the list is re-opened.
            if (lastNode == furthest)
                bookmark = ni + 1;
            m_doc.Reparent(lastNode, clone);
            lastNode = clone;
        }
        m_doc.Reparent(lastNode, common);
        NodeId fresh = m_doc.CloneElement(furthest, fe);
        // The new element was appended as the last child, so moving first children until it comes
        // first transfers all the others in order.
        while (m_doc.FirstChild(furthest) != fresh)
            m_doc.Reparent(m_doc.FirstChild(furthest), fresh);
        // The old entry goes out before the new one goes in. If it stood before the bookmark, all
        // later positions have moved down by one.
        int feIdx = FindFormatting(fe);
        if (feIdx >= 0) {
            m_formatting.erase(m_formatting.begin() + feIdx);
            if (feIdx < bookmark)
                --bookmark;
        }
        bookmark = std::min(std::max(bookmark, 0), (int)m_formatting.size());
        m_formatting.insert(m_formatting.begin() + bookmark, Formatting{fresh, subject});
        // On the stack the new element sits just above the block, because in the tree it is the
        // block's child. The formatting element at index 0 leaves the stack for good.
        tail.insert(tail.begin() + fbT + 1, std::make_pair(fresh, subject));
        tail.erase(tail.begin());
        for (auto& e : tail)
            m_open.Push(e.first, e.second, m_onStack);
    }
}

// ---- head ------------------------------------------------------------------------------

void TreeBuilder::Meta(std::vector<TokenAttr>& attrs)
{
    // m_honourMeta is false when the charset came from outside the page, on a second pass, and
    // after a script has run.
    if (!m_honourMeta || m_metaSeen)
        return;
    std::string label;
    bool contentType = false;
    std::string content;
    // All attributes are collected before any is judged, since content may stand before
    // http-equiv.
    for (TokenAttr& a : attrs) {
        std::string_view name = m_doc.AtomName(a.name);
        if (name == "charset")
            label = a.value;
        else if (name == "http-equiv")
            contentType = EqualsNoCase(a.value, "content-type");
        else if (name == "content")
            content = a.value;
    }
    // A charset attribute wins over the content value, which counts only together with http-equiv
    // "content-type".
    if (label.empty() && contentType)
        label = CharsetFromContent(content);
    if (label.empty())
        return;
    // An unknown label gives 0 and leaves m_metaSeen unset, so a later meta can still decide.
    UINT cp = CodePageFromCharset(label);
    // Detection is the reader's choice, not a charset a page is written in.
    if (cp == 0 || IsAutoDetectCodePage(cp))
        return;
    m_metaSeen = true;
    // A page that says it is UTF-16 was read as bytes: it is not.
    if (cp == kCodePageUtf16Le || cp == kCodePageUtf16Be)
        cp = kCodePageUtf8;
    // If the page was decoded with this charset already, reading goes on; otherwise Stopped()
    // becomes true and the tokenizer leaves its loop.
    if (cp != m_usedCodePage)
        m_reparse = cp;
}

// The parent is given by the caller: the head before the body starts, the current element later.
void TreeBuilder::HeadElement(Atom atom, std::vector<TokenAttr>& attrs, NodeId parent)
{
    NodeId el = InsertIn(parent, atom, attrs);
    if (atom == A(Tag::Meta))
        Meta(attrs);
    // Raw text elements hold their text until their end tag pops them.
    if (atom == A(Tag::Title) || atom == A(Tag::Style) || atom == A(Tag::Script) || atom == A(Tag::Noframes))
        Push(el, atom);
}

// ---- tokens ----------------------------------------------------------------------------

void TreeBuilder::Comment(std::string_view text)
{
    // Comments go wherever the builder stands, in every phase, and open nothing.
    m_doc.AppendComment(Current(), text);
}

void TreeBuilder::Characters(std::string_view text, bool hidden)
{
    switch (m_phase) {
    case Phase::BeforeBody: {
        // The test must come before the body is started: the text of a title or script belongs
        // into that element.
        if (!m_open.Empty() && CurrentAtom() != A(Tag::Html) && CurrentAtom() != A(Tag::Head)) {
            InsertText(text, hidden);  // inside a title, style or script of the head
            return;
        }
        // Blanks before the body are dropped, also those in front of the first visible text, which
        // starts the body itself.
        size_t i = 0;
        while (i < text.size() && IsSpace(text[i]))
            ++i;
        if (i == text.size())
            return;
        StartBody();
        text.remove_prefix(i);
        break;
    }
    case Phase::InFrameset:
    case Phase::AfterFrameset:
        // Of the text in a frameset page only that of noframes is kept, and it is marked hidden.
        if (CurrentAtom() == A(Tag::Noframes))
            InsertText(text, true);
        return;
    case Phase::InBody:
        break;
    }
    // Blanks and hidden text neither rule out a later frameset nor re-open formatting, which would
    // leave empty b or font elements between blocks.
    if (!hidden && !AllSpace(text)) {
        m_framesetOk = false;
        ReconstructFormatting();
    }
    InsertText(text, hidden);
}

void TreeBuilder::StartTag(Atom atom, std::vector<TokenAttr>& attrs, bool selfClosing)
{
    (void)selfClosing;  // HTML ignores it on non-void elements
    if (atom == A(Tag::Unknown))
        return;
    ReprocessGuard guard(m_reprocessDepth);
    // Inserted at the current place without being pushed, so nothing more is opened or closed for
    // this token.
    if (guard.TooDeep()) {
        InsertIn(Current(), atom, attrs);
        return;
    }
    // Must come before the rules run, because pre and textarea set the flag again for their own
    // text.
    m_skipNewline = false;
    // Handled ahead of the phases, since an html tag may come anywhere and then only contributes
    // attributes.
    if (atom == A(Tag::Html)) {
        EnsureHtml(&attrs);
        return;
    }
    switch (m_phase) {
    case Phase::BeforeBody:
        if (atom == A(Tag::Head)) {
            // A second head tag is ignored, along with its attributes.
            if (m_head == kNoNode) {
                EnsureHtml();
                m_head = InsertIn(m_html, A(Tag::Head), attrs);
                Push(m_head, A(Tag::Head));
            }
            return;
        }
        if (InSet(Sets().headContent, atom) || atom == A(Tag::Noframes)) {
            // These elements go into the head even when it has been closed, as long as no body has
            // started.
            EnsureHead();
            HeadElement(atom, attrs, m_head);
            return;
        }
        if (atom == A(Tag::Body)) {
            StartBody(&attrs);
            return;
        }
        if (atom == A(Tag::Frameset)) {
            // The head is made and closed first so that the frameset follows it under html, as a
            // body would.
            EnsureHead();
            CloseHead();
            NodeId fs = InsertIn(m_html, atom, attrs);
            Push(fs, atom);
            m_body = fs;
            m_phase = Phase::InFrameset;
            return;
        }
        // Any other tag starts the body and is then handled by the body rules below.
        StartBody();
        break;
    case Phase::InFrameset:
    case Phase::AfterFrameset:
        StartTagInFrameset(atom, attrs);
        return;
    case Phase::InBody:
        break;
    }
    // The nearest table part or select decides, whatever lies above it: in a div inside a td the
    // mode is still td.
    Atom mode = m_open.ModeAtom();
    if (mode == A(Tag::Select)) {
        StartTagInSelect(atom, attrs);
        return;
    }
    // False means the table rules have no opinion, and the body rules apply, with fostering where
    // the current element calls for it.
    if (mode != kNoAtom && StartTagInTable(atom, attrs))
        return;
    StartTagInBody(atom, attrs);
}

void TreeBuilder::StartTagInFrameset(Atom atom, std::vector<TokenAttr>& attrs)
{
    // Frames are not pushed, as they have no content. Any tag not named here is dropped, so a
    // script in a frameset page does not get into the tree.
    if (m_phase == Phase::InFrameset && atom == A(Tag::Frameset)) {
        Insert(atom, attrs, true);
    } else if (m_phase == Phase::InFrameset && atom == A(Tag::Frame)) {
        Insert(atom, attrs, false);
    } else if (atom == A(Tag::Noframes)) {
        Insert(atom, attrs, true);
    }
}

void TreeBuilder::ClearBackTo(std::initializer_list<Tag> stops)
{
    // Closes what was left open inside the table part before the next part goes in. Callers have
    // checked the mode, so a stop element is on the stack; html ends the loop in any case.
    while (m_open.Size() > 1) {
        Atom a = CurrentAtom();
        bool stop = a == A(Tag::Html);
        for (Tag t : stops)
            stop = stop || a == A(t);
        if (stop)
            break;
        Pop();
    }
}

void TreeBuilder::CloseCell()
{
    GenerateImpliedEndTags();
    // At most one cell is open per table, so the higher position is the cell of the innermost
    // table.
    int td = m_open.TopOf(A(Tag::Td)), th = m_open.TopOf(A(Tag::Th));
    int cell = std::max(td, th);
    if (cell > 0)
        PopTo((size_t)cell);
    // Drops the formatting opened in the cell together with the cell's marker, so a b left open in
    // one cell does not carry over into the next.
    ClearFormattingToMarker();
}

bool TreeBuilder::StartTagInTable(Atom atom, std::vector<TokenAttr>& attrs)
{
    Atom mode = m_open.ModeAtom();
    bool tablePart = atom == A(Tag::Caption) || atom == A(Tag::Col) || atom == A(Tag::Colgroup) ||
                     atom == A(Tag::Tbody) || atom == A(Tag::Tfoot) || atom == A(Tag::Thead) ||
                     atom == A(Tag::Td) || atom == A(Tag::Th) || atom == A(Tag::Tr);
    if (mode == A(Tag::Td) || mode == A(Tag::Th)) {
        if (!tablePart)
            return false;
        // A new cell, row or section in an open cell means the cell's end tag was left out. The
        // cell is closed and the tag tried again in row mode.
        CloseCell();
        StartTag(atom, attrs, false);
        return true;
    }
    if (mode == A(Tag::Caption)) {
        if (!tablePart)
            return false;
        GenerateImpliedEndTags();
        PopUntil(A(Tag::Caption));
        ClearFormattingToMarker();
        StartTag(atom, attrs, false);
        return true;
    }
    if (mode == A(Tag::Tr)) {
        if (atom == A(Tag::Td) || atom == A(Tag::Th)) {
            ClearBackTo({Tag::Tr});
            Insert(atom, attrs, true, false);
            // Matches the call to ClearFormattingToMarker when the cell ends.
            PushMarker();
            return true;
        }
        if (tablePart) {
            // The row is over; the tag is tried again with the section as the mode, where a tr
            // finds its place and a tbody closes the section in turn.
            ClearBackTo({Tag::Tr});
            PopUntil(A(Tag::Tr));
            StartTag(atom, attrs, false);
            return true;
        }
    } else if (mode == A(Tag::Tbody) || mode == A(Tag::Thead) || mode == A(Tag::Tfoot)) {
        if (atom == A(Tag::Tr)) {
            ClearBackTo({Tag::Tbody, Tag::Thead, Tag::Tfoot});
            Insert(atom, attrs, true, false);
            return true;
        }
        if (atom == A(Tag::Td) || atom == A(Tag::Th)) {
            ClearBackTo({Tag::Tbody, Tag::Thead, Tag::Tfoot});
            // An implied row could not be pushed here, so the mode would stay the same and the
            // repeated call would add one empty row after another. The cell goes straight into the
            // section instead.
            if (m_open.Size() >= kMaxOpenElements) {
                Insert(atom, attrs, false, false);
                return true;
            }
            // The row's tag was left out. With it on the stack the repeated call finds row mode.
            Insert(A(Tag::Tr), m_noAttrs, true, false);
            StartTag(atom, attrs, false);
            return true;
        }
        if (tablePart) {
            // Closes the section, so that the repeated call finds table mode.
            ClearBackTo({Tag::Tbody, Tag::Thead, Tag::Tfoot});
            Pop();
            StartTag(atom, attrs, false);
            return true;
        }
    } else if (mode == A(Tag::Table)) {
        if (atom == A(Tag::Caption)) {
            ClearBackTo({Tag::Table});
            Insert(atom, attrs, true, false);
            PushMarker();
            return true;
        }
        if (atom == A(Tag::Colgroup) || atom == A(Tag::Col)) {
            ClearBackTo({Tag::Table});
            // Not pushed: the table stays the current element and the mode does not change.
            Insert(atom, attrs, false, false);
            return true;
        }
        if (atom == A(Tag::Tbody) || atom == A(Tag::Tfoot) || atom == A(Tag::Thead)) {
            ClearBackTo({Tag::Table});
            Insert(atom, attrs, true, false);
            return true;
        }
        if (atom == A(Tag::Td) || atom == A(Tag::Th) || atom == A(Tag::Tr)) {
            ClearBackTo({Tag::Table});
            if (m_open.Size() >= kMaxOpenElements) {
                Insert(atom, attrs, false, false);
                return true;
            }
            // Cells and rows directly in a table get a tbody around them; for a cell the repeated
            // call then adds the tr as well.
            Insert(A(Tag::Tbody), m_noAttrs, true, false);
            StartTag(atom, attrs, false);
            return true;
        }
    }
    // Row, section and table modes share the rest.
    if (atom == A(Tag::Table)) {
        // A table start tag that is not inside a cell or caption ends the open table, and the new
        // one follows it.
        if (m_open.InScope(A(Tag::Table), kScopeTable)) {
            PopUntil(A(Tag::Table));
            StartTag(atom, attrs, false);
        }
        return true;
    }
    // Some element is open between the table part and this tag, for instance one that was
    // fostered. New content belongs into that element.
    if (!FosterTarget())
        return false;
    if (atom == A(Tag::Style) || atom == A(Tag::Script)) {
        HeadElement(atom, attrs, Current());
        return true;
    }
    if (atom == A(Tag::Input)) {
        // A hidden input shows nothing and may stay in the table; any other input goes through the
        // body rules and moves in front of it.
        for (TokenAttr& a : attrs) {
            if (m_doc.AtomName(a.name) == "type" && EqualsNoCase(a.value, "hidden")) {
                InsertIn(Current(), atom, attrs);
                return true;
            }
        }
        return false;
    }
    if (atom == A(Tag::Form)) {
        // While another form is remembered the tag is dropped. As this form is not on the stack,
        // NoteElement sets it as the owner of the controls that follow.
        if (m_form == kNoNode)
            m_form = InsertIn(Current(), atom, attrs);  // closes at once; controls still belong to it
        return true;
    }
    return false;
}

void TreeBuilder::StartTagInSelect(Atom atom, std::vector<TokenAttr>& attrs)
{
    // Options and groups close their open predecessor, because neither nests in its own kind. Tags
    // that match no branch here are dropped, while the text inside them still arrives through
    // Characters.
    if (atom == A(Tag::Option)) {
        if (CurrentAtom() == A(Tag::Option))
            Pop();
        Insert(atom, attrs, true);
    } else if (atom == A(Tag::Optgroup)) {
        if (CurrentAtom() == A(Tag::Option))
            Pop();
        if (CurrentAtom() == A(Tag::Optgroup))
            Pop();
        Insert(atom, attrs, true);
    } else if (atom == A(Tag::Select)) {
        // A second select tag acts as the end tag of the first.
        PopUntil(A(Tag::Select));
    } else if (atom == A(Tag::Input) || atom == A(Tag::Textarea) || atom == A(Tag::Td) || atom == A(Tag::Th) ||
               atom == A(Tag::Tr) || atom == A(Tag::Table) || atom == A(Tag::Tbody) || atom == A(Tag::Caption)) {
        // These cannot be in a select, so its end tag must be lacking: it is closed and the tag
        // tried again in the mode around it.
        PopUntil(A(Tag::Select));
        StartTag(atom, attrs, false);
    } else if (atom == A(Tag::Script) || atom == A(Tag::Style)) {
        HeadElement(atom, attrs, Current());
    }
}

void TreeBuilder::StartTagInBody(Atom atom, std::vector<TokenAttr>& attrs)
{
    const TagSets& sets = Sets();
    if (InSet(sets.headContent, atom)) {
        HeadElement(atom, attrs, Current());
        return;
    }
    if (atom == A(Tag::Body)) {
        // Contributes only the attributes the body does not have yet, as a repeated html tag does.
        if (m_body != kNoNode && m_doc.Is(m_body, Tag::Body))
            MergeAttributes(m_body, attrs);
        m_framesetOk = false;
        return;
    }
    if (atom == A(Tag::Frameset)) {
        // Only while nothing visible has come, and only if the body still stands directly under
        // html.
        if (m_framesetOk && m_body != kNoNode && m_doc.Is(m_body, Tag::Body) && m_doc.Parent(m_body) == m_html) {
            // Leaves html alone on the stack, so no open element remains inside the body that is
            // detached next.
            PopTo(1);
            m_doc.Detach(m_body);  // the frameset takes the body's place
            NodeId fs = InsertIn(m_html, atom, attrs);
            Push(fs, atom);
            m_body = fs;
            m_phase = Phase::InFrameset;
        }
        return;
    }
    if (InSet(sets.closesP, atom)) {
        ClosePInButtonScope();
        Insert(atom, attrs, true);
        return;
    }
    if (IsHeading(atom)) {
        ClosePInButtonScope();
        // Headings do not nest: an h2 right inside an open h1 becomes its sibling.
        if (IsHeading(CurrentAtom()))
            Pop();
        Insert(atom, attrs, true);
        return;
    }
    if (atom == A(Tag::Pre) || atom == A(Tag::Listing)) {
        ClosePInButtonScope();
        Insert(atom, attrs, true);
        m_skipNewline = true;
        m_framesetOk = false;
        return;
    }
    if (atom == A(Tag::Form)) {
        // Forms do not nest. A form no longer on the stack does not block a new one, which then
        // replaces it in m_form.
        if (m_form != kNoNode && OnStack(m_form))
            return;
        ClosePInButtonScope();
        m_form = Insert(atom, attrs, true);
        return;
    }
    if (atom == A(Tag::Li) || atom == A(Tag::Dd) || atom == A(Tag::Dt)) {
        m_framesetOk = false;
        // An li closes an open li; a dd or dt closes whichever of the two is nearer.
        Atom closing[2] = {atom, atom};
        if (atom != A(Tag::Li)) {
            closing[0] = A(Tag::Dd);
            closing[1] = A(Tag::Dt);
        }
        int t = std::max(m_open.TopOf(closing[0]), m_open.TopOf(closing[1]));
        // With ul 2, li 3, div 4 the nearest strict special element is the li itself, so 3 >= 3
        // and it is closed through the div. With a ul at 4 instead, 3 < 4 and the new li nests in
        // the inner list.
        if (t > 0 && t >= m_open.TopStrictSpecial()) {
            GenerateImpliedEndTags(m_open.At((size_t)t).atom);
            PopTo((size_t)t);
        }
        ClosePInButtonScope();
        Insert(atom, attrs, true);
        return;
    }
    if (atom == A(Tag::Plaintext) || atom == A(Tag::Xmp)) {
        ClosePInButtonScope();
        if (atom == A(Tag::Xmp))
            ReconstructFormatting();
        Insert(atom, attrs, true);
        m_framesetOk = false;
        return;
    }
    if (atom == A(Tag::Button)) {
        // Buttons do not nest: an open one is closed before the next begins.
        if (m_open.InScope(atom, kScopeDefault)) {
            GenerateImpliedEndTags();
            PopUntil(atom);
        }
        ReconstructFormatting();
        Insert(atom, attrs, true);
        m_framesetOk = false;
        return;
    }
    if (atom == A(Tag::A)) {
        // Links do not nest. An open a since the last marker is ended first, as if its end tag
        // stood here.
        for (int i = (int)m_formatting.size() - 1; i >= 0 && m_formatting[i].node != kNoNode; --i) {
            if (m_formatting[i].atom == atom) {
                NodeId old = m_formatting[i].node;
                AdoptionAgency(atom);
                // AdoptionAgency may return early, when the element is out of scope or too deep.
                // The old link must leave both the list and the stack all the same, or it would be
                // re-opened or contain the new one.
                int k = FindFormatting(old);
                if (k >= 0)
                    m_formatting.erase(m_formatting.begin() + k);
                if (OnStack(old)) {
                    // Out of the stack wherever it is, keeping the rest.
                    std::vector<std::pair<NodeId, Atom>> above;
                    while (!m_open.Empty() && Current() != old) {
                        above.emplace_back(Current(), CurrentAtom());
                        m_open.Pop(m_onStack);
                    }
                    if (!m_open.Empty())
                        m_open.Pop(m_onStack);
                    // Pushed back from the innermost collected last, so the stack has its old
                    // order without the link. The tree itself is not changed.
                    for (auto it = above.rbegin(); it != above.rend(); ++it)
                        m_open.Push(it->first, it->second, m_onStack);
                }
                // The list was changed inside the loop, so i no longer fits and the search may not
                // go on.
                break;
            }
        }
        ReconstructFormatting();
        NodeId el = Insert(atom, attrs, true);
        PushFormatting(el, atom);
        return;
    }
    if (atom == A(Tag::Nobr)) {
        ReconstructFormatting();
        // A nobr in a nobr ends the outer one. Formatting is re-opened again afterwards because
        // the adoption may have closed some of it.
        if (m_open.InScope(atom, kScopeDefault)) {
            AdoptionAgency(atom);
            ReconstructFormatting();
        }
        NodeId el = Insert(atom, attrs, true);
        PushFormatting(el, atom);
        return;
    }
    if (InSet(sets.formatting, atom)) {
        ReconstructFormatting();
        NodeId el = Insert(atom, attrs, true);
        PushFormatting(el, atom);
        return;
    }
    if (atom == A(Tag::Applet) || atom == A(Tag::Marquee) || atom == A(Tag::Object)) {
        ReconstructFormatting();
        NodeId el = Insert(atom, attrs, true);
        // At the depth cap the element was not pushed. Its end tag would then not remove a marker,
        // so none is set.
        if (OnStack(el))
            PushMarker();
        m_framesetOk = false;
        return;
    }
    if (atom == A(Tag::Table)) {
        // An open p is closed whatever the doctype says: MarkupDeclaration drops the doctype, and
        // the builder does not hear of it.
        ClosePInButtonScope();
        Insert(atom, attrs, true);
        m_framesetOk = false;
        return;
    }
    if (atom == A(Tag::Area) || atom == A(Tag::Br) || atom == A(Tag::Embed) || atom == A(Tag::Img) ||
        atom == A(Tag::Wbr) || atom == A(Tag::Input) || atom == A(Tag::Isindex)) {
        // Formatting comes first, so that an image or line break after a block boundary still lies
        // inside the re-opened elements. These elements have no content and are not pushed.
        ReconstructFormatting();
        Insert(atom, attrs, false);
        m_framesetOk = false;
        return;
    }
    if (atom == A(Tag::Param) || atom == A(Tag::Source)) {
        Insert(atom, attrs, false);
        return;
    }
    if (atom == A(Tag::Hr)) {
        ClosePInButtonScope();
        Insert(atom, attrs, false);
        m_framesetOk = false;
        return;
    }
    if (atom == A(Tag::Textarea)) {
        Insert(atom, attrs, true);
        // The flag is set after the insertion and waits for the text the tokenizer sends next.
        m_skipNewline = true;
        m_framesetOk = false;
        return;
    }
    if (atom == A(Tag::Iframe) || atom == A(Tag::Noembed)) {
        m_framesetOk = false;
        Insert(atom, attrs, true);
        return;
    }
    if (atom == A(Tag::Select)) {
        ReconstructFormatting();
        Insert(atom, attrs, true);
        m_framesetOk = false;
        return;
    }
    if (atom == A(Tag::Option) || atom == A(Tag::Optgroup)) {
        if (CurrentAtom() == A(Tag::Option))
            Pop();
        ReconstructFormatting();
        Insert(atom, attrs, true);
        return;
    }
    if (atom == A(Tag::Caption) || atom == A(Tag::Col) || atom == A(Tag::Colgroup) || atom == A(Tag::Frame) ||
        atom == A(Tag::Head) || atom == A(Tag::Tbody) || atom == A(Tag::Td) || atom == A(Tag::Tfoot) ||
        atom == A(Tag::Th) || atom == A(Tag::Thead) || atom == A(Tag::Tr)) {
        return;  // table parts outside a table, and stray head/frame tags
    }
    // All other names, including ones Tag does not list, are ordinary inline elements that stay
    // open until their end tag.
    ReconstructFormatting();
    Insert(atom, attrs, true);
}

void TreeBuilder::EndTag(Atom atom)
{
    m_skipNewline = false;
    if (atom == A(Tag::Unknown))
        return;
    ReprocessGuard guard(m_reprocessDepth);
    if (guard.TooDeep())
        return;
    switch (m_phase) {
    case Phase::BeforeBody:
        if (!m_open.Empty() && CurrentAtom() == atom && atom != A(Tag::Html) && atom != A(Tag::Head)) {
            Pop();  // a title, style or script of the head
            return;
        }
        if (atom == A(Tag::Head)) {
            CloseHead();
            return;
        }
        // An end tag before the body is dropped, except br, which counts as a line break and so
        // starts the body.
        if (atom != A(Tag::Br))
            return;
        StartBody();
        break;
    case Phase::InFrameset:
        if (atom == A(Tag::Frameset) && CurrentAtom() == atom && m_open.Size() > 1) {
            Pop();
            // Inner framesets return to the outer one; leaving the last one changes the phase,
            // after which only noframes is taken in.
            if (CurrentAtom() != A(Tag::Frameset))
                m_phase = Phase::AfterFrameset;
        } else if (atom == A(Tag::Noframes) && CurrentAtom() == atom) {
            Pop();
        }
        return;
    case Phase::AfterFrameset:
        if (atom == A(Tag::Noframes) && CurrentAtom() == atom)
            Pop();
        return;
    case Phase::InBody:
        break;
    }
    Atom mode = m_open.ModeAtom();
    if (mode == A(Tag::Select)) {
        EndTagInSelect(atom);
        return;
    }
    // True means the tag is dealt with, be it by ignoring it; false passes it on to the body
    // rules.
    if (mode != kNoAtom && EndTagInTable(atom))
        return;
    EndTagInBody(atom);
}

void TreeBuilder::EndTagInSelect(Atom atom)
{
    if (atom == A(Tag::Option)) {
        if (CurrentAtom() == atom)
            Pop();
    } else if (atom == A(Tag::Optgroup)) {
        // The group's end tag also closes an option still open directly inside it.
        if (CurrentAtom() == A(Tag::Option) && m_open.Size() >= 2 &&
            m_open.At(m_open.Size() - 2).atom == A(Tag::Optgroup))
            Pop();
        if (CurrentAtom() == atom)
            Pop();
    } else if (atom == A(Tag::Select)) {
        PopUntil(atom);
    } else if (atom == A(Tag::Script) || atom == A(Tag::Style)) {
        if (CurrentAtom() == atom)
            Pop();
    } else if (atom == A(Tag::Table) || atom == A(Tag::Tr) || atom == A(Tag::Td) || atom == A(Tag::Th) ||
               atom == A(Tag::Tbody) || atom == A(Tag::Caption)) {
        // A table end tag inside a select closes the select only if that table part is really open
        // around it; otherwise the tag is ignored.
        if (m_open.InScope(atom, kScopeTable)) {
            PopUntil(A(Tag::Select));
            EndTag(atom);
        }
    }
}

bool TreeBuilder::EndTagInTable(Atom atom)
{
    Atom mode = m_open.ModeAtom();
    if (mode == A(Tag::Td) || mode == A(Tag::Th)) {
        if (atom == A(Tag::Td) || atom == A(Tag::Th)) {
            // The end tag must match the open kind of cell. A th end tag in a td finds no th in
            // this table and is ignored.
            if (m_open.InScope(atom, kScopeTable)) {
                GenerateImpliedEndTags();
                PopUntil(atom);
                ClearFormattingToMarker();
            }
            return true;
        }
        if (atom == A(Tag::Table) || atom == A(Tag::Tbody) || atom == A(Tag::Tfoot) || atom == A(Tag::Thead) ||
            atom == A(Tag::Tr)) {
            if (m_open.InScope(atom, kScopeTable)) {
                // The cell is closed properly first, since popping the whole table at once would
                // leave its formatting entries and marker in the list. The tag is then handled in
                // row mode.
                CloseCell();
                EndTag(atom);
            }
            return true;
        }
        // Swallowed, so that a stray end tag in a cell does not reach the body rules.
        if (atom == A(Tag::Body) || atom == A(Tag::Caption) || atom == A(Tag::Col) || atom == A(Tag::Colgroup) ||
            atom == A(Tag::Html))
            return true;
        return false;
    }
    if (mode == A(Tag::Caption)) {
        if (atom == A(Tag::Caption) || atom == A(Tag::Table)) {
            GenerateImpliedEndTags();
            PopUntil(A(Tag::Caption));
            ClearFormattingToMarker();
            // The table's end tag has closed the caption only; it is tried again with the table as
            // the mode.
            if (atom == A(Tag::Table))
                EndTag(atom);
            return true;
        }
        return false;
    }
    if (atom == A(Tag::Tr)) {
        // Outside row mode there is no row to close and the tag is dropped.
        if (mode == A(Tag::Tr)) {
            ClearBackTo({Tag::Tr});
            Pop();
        }
        return true;
    }
    if (atom == A(Tag::Tbody) || atom == A(Tag::Tfoot) || atom == A(Tag::Thead)) {
        if (m_open.InScope(atom, kScopeTable)) {
            // The row is closed before the section. Any section end tag closes the open section,
            // provided its own name is in table scope.
            if (mode == A(Tag::Tr)) {
                ClearBackTo({Tag::Tr});
                Pop();
            }
            ClearBackTo({Tag::Tbody, Tag::Thead, Tag::Tfoot});
            Pop();
        }
        return true;
    }
    if (atom == A(Tag::Table)) {
        if (m_open.InScope(atom, kScopeTable))
            PopUntil(atom);
        return true;
    }
    if (atom == A(Tag::Body) || atom == A(Tag::Caption) || atom == A(Tag::Col) || atom == A(Tag::Colgroup) ||
        atom == A(Tag::Html) || atom == A(Tag::Td) || atom == A(Tag::Th))
        return true;
    return false;
}

void TreeBuilder::EndTagInBody(Atom atom)
{
    const TagSets& sets = Sets();
    if (atom == A(Tag::Body) || atom == A(Tag::Html))
        return;  // later content still belongs to the body
    if (InSet(sets.headContent, atom) || atom == A(Tag::Textarea) || atom == A(Tag::Iframe) ||
        atom == A(Tag::Noembed) || atom == A(Tag::Xmp) || atom == A(Tag::Plaintext)) {
        // Mostly the element is on top, as its content was read as raw text. If something else was
        // opened since, it is searched for as far as the nearest special element.
        if (CurrentAtom() == atom)
            Pop();
        else
            AnyOtherEndTag(atom);
        return;
    }
    if (atom == A(Tag::P)) {
        if (!m_open.InScope(atom, kScopeButton)) {
            // "</p>" alone still makes an empty paragraph, as browsers do.
            std::vector<TokenAttr> none;
            Insert(atom, none, false);
            return;
        }
        GenerateImpliedEndTags(atom);
        PopUntil(atom);
        return;
    }
    if (atom == A(Tag::Li)) {
        // A ul or ol bounds this scope, so an li end tag in an inner list that has no open li does
        // not close the item around that list.
        if (m_open.InScope(atom, kScopeListItem)) {
            GenerateImpliedEndTags(atom);
            PopUntil(atom);
        }
        return;
    }
    if (atom == A(Tag::Dd) || atom == A(Tag::Dt)) {
        if (m_open.InScope(atom, kScopeDefault)) {
            GenerateImpliedEndTags(atom);
            PopUntil(atom);
        }
        return;
    }
    if (IsHeading(atom)) {
        // A heading end tag closes the nearest open heading of any level: an h3 end tag ends an
        // open h2.
        int best = -1;
        for (Atom h = A(Tag::H1); h <= A(Tag::H6); ++h)
            if (m_open.InScope(h, kScopeDefault))
                best = std::max(best, m_open.TopOf(h));
        if (best > 0) {
            GenerateImpliedEndTags();
            PopTo((size_t)best);
        }
        return;
    }
    if (atom == A(Tag::Form)) {
        NodeId form = m_form;
        // Forgotten even when the form is not open any more, as with a form in a table: controls
        // after the end tag have no owner from it.
        m_form = kNoNode;
        if (form == kNoNode || !OnStack(form) || !m_open.InScope(atom, kScopeDefault))
            return;
        GenerateImpliedEndTags();
        // Off the stack wherever it sits; what is open inside stays open.
        std::vector<std::pair<NodeId, Atom>> above;
        while (!m_open.Empty() && Current() != form) {
            above.emplace_back(Current(), CurrentAtom());
            m_open.Pop(m_onStack);
        }
        if (!m_open.Empty())
            m_open.Pop(m_onStack);
        // In reverse, which restores the order the elements had before.
        for (auto it = above.rbegin(); it != above.rend(); ++it)
            m_open.Push(it->first, it->second, m_onStack);
        return;
    }
    if (atom == A(Tag::Br)) {
        std::vector<TokenAttr> none;
        // A br end tag is treated as a br start tag without attributes.
        StartTagInBody(atom, none);
        return;
    }
    if (InSet(sets.formatting, atom)) {
        AdoptionAgency(atom);
        return;
    }
    if (atom == A(Tag::Applet) || atom == A(Tag::Marquee) || atom == A(Tag::Object)) {
        if (m_open.InScope(atom, kScopeDefault)) {
            GenerateImpliedEndTags();
            PopUntil(atom);
            // Removes the marker that was set when the element was opened.
            ClearFormattingToMarker();
        }
        return;
    }
    // Names with rules of their own have been handled above; this is for the remaining blocks such
    // as div, ul or section.
    if (InSet(sets.special, atom)) {
        // Block-level end tags: close the element when it is in scope.
        if (m_open.InScope(atom, kScopeDefault)) {
            GenerateImpliedEndTags();
            PopUntil(atom);
        }
        return;
    }
    AnyOtherEndTag(atom);
}

// ---- tokenizer -------------------------------------------------------------------------

class Tokenizer {
public:
    // Keeps a reference to the text and a view of it. The string must outlive the tokenizer and,
    // apart from Insert, not be changed while it reads.
    Tokenizer(std::string& input, Document& doc, TreeBuilder& builder)
        : m_src(input), m_in(input), m_doc(doc), m_builder(builder)
    {
    }

    // Reads to the end of the input, or to just after the next script
    // element's end tag (that element is then Paused()).
    void Run();
    NodeId Paused() const { return m_paused; }
    // Scripts the parse still needs: one whose text is being read, or one handed to the caller.
    bool Names(NodeId n) const { return n == m_script || n == m_paused; }
    // Text to read next, ahead of the rest of the input.
    void Insert(std::string_view text)
    {
        m_src.insert(m_pos, text.data(), text.size());
        // The insertion may have moved the buffer, so the view is taken anew. Call it between
        // runs, when no piece of the old view is in use.
        m_in = m_src;
    }

private:
    void EmitText(size_t from, size_t to, bool decode, bool hidden);
    bool StartTag();          // at '<' + letter; FALSE at end of input inside the tag
    bool EndTag();            // at "</"
    void MarkupDeclaration(); // at "<!"
    void BogusComment(size_t from);
    void RawText(Atom atom, bool decode, bool hidden);
    Atom ReadName(size_t& i);

    std::string& m_src;
    std::string_view m_in;
    size_t m_pos = 0;
    NodeId m_script = kNoNode;  // a script element whose text is being read
    NodeId m_paused = kNoNode;
    Document& m_doc;
    TreeBuilder& m_builder;
    std::string m_name;
    std::string m_text;
    std::vector<TokenAttr> m_attrs;
    // Holds surplus attribute slots during a call to the builder, so that their string buffers are
    // reused from tag to tag.
    std::vector<TokenAttr> m_spare;
    size_t m_attrCount = 0;
    // Duplicate attribute names: the tag that last used each name (by
    // atom), so that a tag with very many attributes stays linear.
    std::vector<uint32_t> m_nameTag;
    // Number of the current tag. A slot of m_nameTag equal to it means the name was used in this
    // tag already; 0 is never a tag number.
    uint32_t m_tagNumber = 0;
};

void Tokenizer::EmitText(size_t from, size_t to, bool decode, bool hidden)
{
    if (to <= from)
        return;
    std::string_view raw = m_in.substr(from, to - from);
    // Without a '&' the piece is passed on directly from the input, with no copy.
    if (decode && raw.find('&') != std::string_view::npos) {
        m_text.clear();
        DecodeCharacterReferences(raw, false, m_text);
        m_builder.Characters(m_text, hidden);
    } else {
        m_builder.Characters(raw, hidden);
    }
}

// Reads in lower case up to a blank, '/' or '>', and leaves the name in m_name, which StartTag
// compares afterwards.
Atom Tokenizer::ReadName(size_t& i)
{
    m_name.clear();
    while (i < m_in.size()) {
        char c = m_in[i];
        if (IsSpace(c) || c == '/' || c == '>')
            break;
        m_name += ToLower(c);
        ++i;
    }
    return m_doc.AtomFor(m_name);
}

void Tokenizer::Run()
{
    m_paused = kNoNode;
    // Text is collected from here and sent only when markup begins, so a '<' that turns out to be
    // plain text does not split it.
    size_t textStart = m_pos;
    // A pause or a stop ends the loop after the current tag; m_pos is then already behind it, and
    // the next call goes on from there.
    while (m_pos < m_in.size() && !m_builder.Stopped() && m_paused == kNoNode) {
        const char* lt = (const char*)memchr(m_in.data() + m_pos, '<', m_in.size() - m_pos);
        if (!lt) {
            m_pos = m_in.size();
            break;
        }
        size_t at = (size_t)(lt - m_in.data());
        // A '<' as the last byte is text; there is no next character to judge it by.
        if (at + 1 >= m_in.size()) {
            m_pos = m_in.size();
            break;
        }
        char next = m_in[at + 1];
        if (IsAsciiAlpha(next)) {
            EmitText(textStart, at, true, false);
            m_pos = at;
            if (!StartTag())
                return;  // the tag runs to the end of input: HTML drops it
            textStart = m_pos;
        } else if (next == '/') {
            EmitText(textStart, at, true, false);
            m_pos = at;
            if (!EndTag())
                return;
            textStart = m_pos;
        } else if (next == '!') {
            EmitText(textStart, at, true, false);
            m_pos = at;
            MarkupDeclaration();
            textStart = m_pos;
        } else if (next == '?') {
            EmitText(textStart, at, true, false);
            BogusComment(at + 1);
            textStart = m_pos;
        } else {
            m_pos = at + 1;  // a '<' that starts nothing is text
        }
    }
    // After a pause no text is pending. After a stop the tree will be thrown away.
    if (!m_builder.Stopped() && m_paused == kNoNode)
        EmitText(textStart, m_in.size(), true, false);
}

void Tokenizer::BogusComment(size_t from)
{
    // The comment ends at the first '>', or takes the rest of the input when there is none.
    const char* gt = (const char*)memchr(m_in.data() + from, '>', m_in.size() - from);
    size_t end = gt ? (size_t)(gt - m_in.data()) : m_in.size();
    m_builder.Comment(m_in.substr(from, end - from));
    m_pos = gt ? end + 1 : m_in.size();
}

void Tokenizer::MarkupDeclaration()
{
    size_t i = m_pos + 2;  // past "<!"
    if (m_in.substr(i, 2) == "--") {
        i += 2;
        // "<!-->" and "<!--->" are empty comments.
        if (i < m_in.size() && m_in[i] == '>') {
            m_builder.Comment(std::string_view());
            m_pos = i + 1;
            return;
        }
        if (m_in.substr(i, 2) == "->") {
            m_builder.Comment(std::string_view());
            m_pos = i + 2;
            return;
        }
        size_t j = i;
        while (true) {
            size_t dash = m_in.find("--", j);
            if (dash == std::string_view::npos) {
                // An unclosed comment takes the rest of the page.
                m_builder.Comment(m_in.substr(i));
                m_pos = m_in.size();
                return;
            }
            size_t k = dash + 2;
            if (k < m_in.size() && m_in[k] == '>') {
                m_builder.Comment(m_in.substr(i, dash - i));
                m_pos = k + 1;
                return;
            }
            if (m_in.substr(k, 2) == "!>") {
                m_builder.Comment(m_in.substr(i, dash - i));
                m_pos = k + 2;
                return;
            }
            // One step and not two, so that overlapping dashes are seen: in "a--->" the second
            // pair is followed by '>' and the comment is "a-".
            j = dash + 1;
        }
    }
    // The doctype is skipped up to its '>' and leaves no node. Other declarations become comments.
    if (m_in.size() - i >= 7 && EqualsNoCase(m_in.substr(i, 7), "doctype")) {
        const char* gt = (const char*)memchr(m_in.data() + i, '>', m_in.size() - i);
        m_pos = gt ? (size_t)(gt - m_in.data()) + 1 : m_in.size();
        return;
    }
    BogusComment(m_pos + 2);
}

bool Tokenizer::StartTag()
{
    size_t i = m_pos + 1;
    Atom atom = ReadName(i);
    if (m_name == "image")
        atom = A(Tag::Img);
    m_attrCount = 0;
    if (++m_tagNumber == 0) {
        // After 2^32 tags the numbers come round again: forget the old ones.
        std::fill(m_nameTag.begin(), m_nameTag.end(), 0);
        m_tagNumber = 1;
    }
    bool selfClosing = false;
    while (true) {
        while (i < m_in.size() && (IsSpace(m_in[i]) || m_in[i] == '/')) {
            selfClosing = m_in[i] == '/';
            ++i;
        }
        // The input ended inside the tag. False lets Run stop, and nothing of the tag gets to the
        // builder.
        if (i >= m_in.size())
            return false;
        if (m_in[i] == '>') {
            ++i;
            break;
        }
        selfClosing = false;
        // Attribute name: up to blank, '/', '>' or '=' (a leading '=' belongs to it).
        m_name.clear();
        m_name += ToLower(m_in[i++]);
        // The first character was taken unseen, which guarantees progress and lets a name begin
        // with '='.
        while (i < m_in.size() && !IsSpace(m_in[i]) && m_in[i] != '/' && m_in[i] != '>' && m_in[i] != '=')
            m_name += ToLower(m_in[i++]);
        // j looks ahead over blanks for a '='; i stays behind the name if there is none, so the
        // next word becomes an attribute of its own.
        size_t j = i;
        while (j < m_in.size() && IsSpace(m_in[j]))
            ++j;
        std::string_view rawValue;
        bool hasValue = false;
        if (j < m_in.size() && m_in[j] == '=') {
            ++j;
            while (j < m_in.size() && IsSpace(m_in[j]))
                ++j;
            if (j >= m_in.size())
                return false;
            char q = m_in[j];
            if (q == '"' || q == '\'') {
                // A quoted value may contain '>' and newlines. With the closing quote lacking, the
                // tag has no end and is dropped with the rest of the input.
                const char* close = (const char*)memchr(m_in.data() + j + 1, q, m_in.size() - j - 1);
                if (!close)
                    return false;
                size_t end = (size_t)(close - m_in.data());
                rawValue = m_in.substr(j + 1, end - j - 1);
                i = end + 1;
            } else if (q == '>') {
                i = j;  // "a=>" : empty value
            } else {
                size_t end = j;
                // A '/' belongs to an unquoted value, so addresses written without quotes stay
                // whole.
                while (end < m_in.size() && !IsSpace(m_in[end]) && m_in[end] != '>')
                    ++end;
                rawValue = m_in.substr(j, end - j);
                i = end;
            }
            hasValue = true;
        }
        (void)hasValue;
        Atom name = m_doc.AtomFor(m_name);
        if (name >= m_nameTag.size())
            m_nameTag.resize(std::max<size_t>((size_t)name + 1, m_nameTag.size() * 2), 0);
        // The value has been stepped over by now, so skipping a repeated name leaves i in the
        // right place.
        if (m_nameTag[name] == m_tagNumber)
            continue;  // the first of the same name counts
        m_nameTag[name] = m_tagNumber;
        if (m_attrCount == m_attrs.size())
            m_attrs.emplace_back();
        TokenAttr& a = m_attrs[m_attrCount++];
        a.name = name;
        // The slot may come from an earlier tag. clear is needed since decoding appends, and it
        // normally keeps the buffer for reuse.
        a.value.clear();
        if (rawValue.find('&') != std::string_view::npos)
            DecodeCharacterReferences(rawValue, true, a.value);
        else
            a.value.assign(rawValue.data(), rawValue.size());
    }
    m_pos = i;
    // The builder sees exactly this tag's attributes; the spare entries
    // (and their string buffers) wait aside for the next tag.
    m_spare.clear();
    while (m_attrs.size() > m_attrCount) {
        m_spare.push_back(std::move(m_attrs.back()));
        m_attrs.pop_back();
    }
    // The builder may drop the tag, as it does in a frameset. Comparing the last script before and
    // after tells whether this one reached the tree.
    NodeId scriptBefore = m_builder.LastScript();
    m_builder.StartTag(atom, m_attrs, selfClosing);
    // Only a script the tree took in runs.
    if (m_builder.LastScript() != scriptBefore)
        m_script = m_builder.LastScript();
    while (!m_spare.empty()) {
        m_attrs.push_back(std::move(m_spare.back()));
        m_spare.pop_back();
    }

    // How the content is read depends on the tag name alone, even if the builder dropped the
    // element; otherwise script text would be taken for markup.
    switch ((Tag)(atom < (Atom)Tag::Count ? atom : 0)) {
    case Tag::Script: case Tag::Style: case Tag::Noframes: case Tag::Iframe: case Tag::Noembed:
        RawText(atom, false, true);
        break;
    case Tag::Xmp:
        RawText(atom, false, false);
        break;
    case Tag::Title:
        RawText(atom, true, true);
        break;
    case Tag::Textarea:
        RawText(atom, true, false);
        break;
    case Tag::Plaintext:
        // Nothing ends plaintext: the rest of the input is its text.
        EmitText(m_pos, m_in.size(), false, false);
        m_pos = m_in.size();
        break;
    default:
        break;
    }
    return true;
}

void Tokenizer::RawText(Atom atom, bool decode, bool hidden)
{
    std::string_view name = m_doc.AtomName(atom);
    size_t i = m_pos;
    while (true) {
        size_t lt = m_in.find("</", i);
        if (lt == std::string_view::npos) {
            EmitText(m_pos, m_in.size(), decode, hidden);
            m_pos = m_in.size();
            return;
        }
        size_t k = lt + 2;
        if (m_in.size() - k >= name.size() && EqualsNoCase(m_in.substr(k, name.size()), name)) {
            size_t after = k + name.size();
            // The name must end here, so "</scripts>" does not close a script.
            if (after >= m_in.size() || IsSpace(m_in[after]) || m_in[after] == '/' || m_in[after] == '>') {
                EmitText(m_pos, lt, decode, hidden);
                // Left at the "</", so that Run reads the end tag and the builder closes the
                // element.
                m_pos = lt;
                return;  // the end tag is read as usual
            }
        }
        i = lt + 2;
    }
}

bool Tokenizer::EndTag()
{
    size_t i = m_pos + 2;
    if (i >= m_in.size())
        return false;
    if (m_in[i] == '>') {
        m_pos = i + 1;  // "</>" is nothing
        return true;
    }
    if (!IsAsciiAlpha(m_in[i])) {
        BogusComment(i);
        return true;
    }
    Atom atom = ReadName(i);
    // Attributes on an end tag are read and dropped.
    const char* gt = (const char*)memchr(m_in.data() + i, '>', m_in.size() - i);
    if (!gt)
        return false;
    m_pos = (size_t)(gt - m_in.data()) + 1;
    m_builder.EndTag(atom);
    // The builder has closed the element by now, so the script is complete in the tree when the
    // caller gets it. A script without an end tag does not cause a pause.
    if (atom == A(Tag::Script) && m_script != kNoNode) {
        m_paused = m_script;
        m_script = kNoNode;
    }
    return true;
}

// CR LF and lone CR become LF; NUL becomes U+FFFD (it would cut the text
// short where it crosses to C strings).
void NormaliseNewlines(std::string& s)
{
    // Most text needs no change and is not copied.
    if (s.find('\r') == std::string::npos && s.find('\0') == std::string::npos)
        return;
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\r') {
            out += '\n';
            // The LF of a CR LF pair is skipped, so the pair gives one newline, not two.
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
        } else if (c == '\0') {
            out += "\xEF\xBF\xBD";
        } else {
            out += c;
        }
    }
    s.swap(out);
}

std::unique_ptr<Document> BuildFromUtf8(std::string text, std::string_view url, bool honourMeta, UINT usedCp,
                                        UINT* reparse)
{
    // The text is taken by value because the tokenizer refers to it for the whole pass. It is
    // normalised before the tokenizer takes its view.
    auto doc = std::make_unique<Document>();
    doc->SetUrl(std::string(url));
    NormaliseNewlines(text);
    TreeBuilder builder(*doc, honourMeta, usedCp);
    builder.Reserve(text.size());
    Tokenizer tokenizer(text, *doc, builder);
    // No scripts run here, so each pause is simply followed by the next run.
    do
        tokenizer.Run();
    while (tokenizer.Paused() != kNoNode);
    if (reparse)
        *reparse = builder.ReparseCodePage();
    // Left without Finish: the caller builds the page again and replaces this tree.
    if (builder.Stopped())
        return doc;
    builder.Finish();
    return doc;
}

// The UTF-8 text of a page together with what is reported about its charset.
struct Decoded {
    std::string text;
    UINT codePage;
    CharsetSource source;
    bool supported;
    std::string name;
};

Decoded Decode(std::string_view bytes, std::string_view hint)
{
    Decoded d;
    size_t bomLength = 0;
    UINT cp = DetectBom(bytes, &bomLength);
    std::string name;
    // The bytes themselves come first, then the caller's hint. Only when both give nothing is
    // windows-1252 assumed, and only then may a meta tag override it.
    if (cp) {
        d.source = CharsetSource::Bom;
    } else if ((cp = CodePageFromCharset(hint)) != 0) {
        d.source = CharsetSource::Hint;
        // An auto-detecting charset names the one it found.
        if (IsAutoDetectCodePage(cp)) {
            cp = DetectCodePage(bytes, cp, DefaultPageCodePage());
            name = CharsetFromCodePage(cp);
            // Code pages without a registered name are shown by number, in the form "windows-" and
            // the number.
            if (name.empty())
                name = "windows-" + std::to_string(cp);
        } else {
            name = CanonicalCharset(hint);
        }
    } else {
        cp = kCodePageWindows1252;
        d.source = CharsetSource::Default;
    }
    d.codePage = cp;
    d.supported = DecodeToUtf8(bytes, cp, d.text);
    d.name = name.empty() ? CharsetFromCodePage(cp) : name;
    return d;
}

}  // namespace

ParseResult ParseHtml(std::string_view bytes, std::string_view url, std::string_view charsetHint)
{
    ParseResult r;
    Decoded d = Decode(bytes, charsetHint);
    // A byte order mark or a known hint outranks what the page says about itself.
    bool honourMeta = d.source == CharsetSource::Default;
    UINT reparse = 0;
    r.document = BuildFromUtf8(std::move(d.text), url, honourMeta, d.codePage, &reparse);
    if (reparse) {
        // Once: the second pass ignores meta tags, so it cannot loop.
        d.codePage = reparse;
        d.source = CharsetSource::Meta;
        d.supported = DecodeToUtf8(bytes, reparse, d.text);
        d.name = CharsetFromCodePage(reparse);
        if (d.name.empty())
            d.name = "windows-" + std::to_string(reparse);
        r.document = BuildFromUtf8(std::move(d.text), url, false, reparse, nullptr);
    }
    // Taken after a possible second pass, so the result names the charset that was really used.
    r.charset = d.name;
    r.charsetSource = d.source;
    r.charsetSupported = d.supported;
    r.document->SetCharset(r.charset);
    return r;
}

// The tokenizer refers to text, the document and the builder, and the builder to the document.
// They are declared in that order so that they are destroyed the other way round.
struct HtmlScriptParse::Impl {
    std::string bytes;  // as they came, for a second pass with another charset
    std::string url;
    Decoded decoded;
    std::string text;
    std::unique_ptr<Document> doc;
    Document* pDoc = nullptr;  // the document, also once released
    std::unique_ptr<TreeBuilder> builder;
    std::unique_ptr<Tokenizer> tokenizer;
    bool bScriptSeen = false;
    bool bFinished = false;
    std::shared_ptr<const Document::ParseNames> parseNames;  // declared after what it names: it goes first

    // Used for the first pass and again when a meta tag asks for another charset. It replaces the
    // document, so a reference from GetDocument taken before the first Continue may be stale after
    // it.
    void Begin(bool honourMeta)
    {
        doc = std::make_unique<Document>();
        pDoc = doc.get();
        doc->SetUrl(url);
        doc->SetCharset(decoded.name);
        // Scripts run while the tree builder still keeps ids of open elements.
        doc->SetKeepDetached(true);
        // A second pass decodes the bytes anew: the decoded text is not needed again.
        text = std::move(decoded.text);
        // Before the tokenizer is made, which keeps a view of this string.
        NormaliseNewlines(text);
        builder = std::make_unique<TreeBuilder>(*doc, honourMeta, decoded.codePage);
        builder->Reserve(text.size());
        tokenizer = std::make_unique<Tokenizer>(text, *doc, *builder);
        // What a script takes out of the page is freed unless the parse still names it.
        parseNames = std::make_shared<const Document::ParseNames>(
            [b = builder.get(), t = tokenizer.get()](NodeId n) { return b->Names(n) || t->Names(n); });
        doc->SetParseNames(parseNames);
    }
};

HtmlScriptParse::HtmlScriptParse(std::string_view bytes, std::string_view url, std::string_view charsetHint)
    : m_p(std::make_unique<Impl>())
{
    // The bytes are copied, since the caller's buffer need not live until Continue asks for a
    // second decoding.
    m_p->bytes.assign(bytes.data(), bytes.size());
    m_p->url.assign(url.data(), url.size());
    m_p->decoded = Decode(bytes, charsetHint);
    m_p->Begin(m_p->decoded.source == CharsetSource::Default);
}

HtmlScriptParse::~HtmlScriptParse() = default;

Document& HtmlScriptParse::GetDocument()
{
    // Goes through pDoc, so it works after ReleaseDocument too, as long as the new owner keeps the
    // document alive.
    return *m_p->pDoc;
}

std::unique_ptr<Document> HtmlScriptParse::ReleaseDocument()
{
    // Needs the document still to be here, so it can be called once. The parse goes on writing
    // into the released document, which must therefore outlive the remaining calls.
    m_p->doc->SetCharset(m_p->decoded.name);
    return std::move(m_p->doc);
}

const std::string& HtmlScriptParse::Charset() const
{
    return m_p->decoded.name;
}

NodeId HtmlScriptParse::Continue()
{
    // Returns the next script to run, or kNoNode once the page is complete; after that every call
    // returns kNoNode.
    Impl& d = *m_p;
    if (d.bFinished)
        return kNoNode;
    d.tokenizer->Run();
    if (d.builder->Stopped()) {
        // A late <meta> named another charset before any script ran: read
        // the page once more with it (and no more meta tags).
        UINT cp = d.builder->ReparseCodePage();
        d.decoded.codePage = cp;
        d.decoded.source = CharsetSource::Meta;
        d.decoded.supported = DecodeToUtf8(d.bytes, cp, d.decoded.text);
        d.decoded.name = CharsetFromCodePage(cp);
        if (d.decoded.name.empty())
            d.decoded.name = "windows-" + std::to_string(cp);
        d.Begin(false);
        // This pass ignores meta tags, so it cannot stop for a charset and ends at a script or at
        // the end of the input.
        d.tokenizer->Run();
    }
    NodeId script = d.tokenizer->Paused();
    if (script != kNoNode) {
        // From the first script on the caller may hold nodes and have changed the page, so the
        // document must not be replaced any more.
        if (!d.bScriptSeen) {
            d.bScriptSeen = true;
            d.builder->StopHonouringMeta();
        }
        return script;
    }
    d.builder->Finish();
    d.bFinished = true;
    // No stack or list needs the detached nodes now that the last token has been handled.
    d.pDoc->SetKeepDetached(false);
    return kNoNode;
}

void HtmlScriptParse::Write(std::string_view utf8)
{
    if (m_p->bFinished || utf8.empty())
        return;
    // Written text gets the same treatment as the page itself, valid UTF-8 first and then plain
    // newlines, because the tokenizer relies on both.
    std::string s = SanitizeUtf8(utf8);
    NormaliseNewlines(s);
    m_p->tokenizer->Insert(s);
}

ParseResult HtmlScriptParse::TakeResult()
{
    ParseResult r;
    r.charset = m_p->decoded.name;
    r.charsetSource = m_p->decoded.source;
    r.charsetSupported = m_p->decoded.supported;
    // pDoc is used because the document may have been released; r.document is then empty.
    m_p->pDoc->SetCharset(r.charset);
    r.document = std::move(m_p->doc);
    return r;
}

ParseResult ParsePlainText(std::string_view bytes, std::string_view url, std::string_view charsetHint)
{
    ParseResult r;
    Decoded d = Decode(bytes, charsetHint);
    NormaliseNewlines(d.text);
    // Builds the tree by hand without the tokenizer, so '<' and '&' in the file stay plain
    // characters. The text sits in a pre, which keeps its lines.
    auto doc = std::make_unique<Document>();
    doc->SetUrl(std::string(url));
    NodeId html = doc->AppendElement(doc->Root(), (Atom)Tag::Html);
    doc->AppendElement(html, (Atom)Tag::Head);
    NodeId body = doc->AppendElement(html, (Atom)Tag::Body);
    NodeId pre = doc->AppendElement(body, (Atom)Tag::Pre);
    if (!d.text.empty())
        doc->AppendText(pre, d.text);
    r.charset = d.name;
    r.charsetSource = d.source;
    r.charsetSupported = d.supported;
    doc->SetCharset(r.charset);
    r.document = std::move(doc);
    return r;
}

std::unique_ptr<Document> ParseHtmlUtf8(std::string_view utf8, std::string_view url)
{
    // The text is UTF-8 by contract, so meta tags are not honoured and there is no second pass.
    auto doc = BuildFromUtf8(SanitizeUtf8(utf8), url, false, kCodePageUtf8, nullptr);
    doc->SetCharset("utf-8");
    return doc;
}

}  // namespace kvengine
