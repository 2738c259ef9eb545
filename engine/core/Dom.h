// The document model of the built-in page engine.
//
// A Document owns every node of one page in a single vector and refers to
// them by index (NodeId), so a page of a million nodes is one allocation
// rather than a million, and walking it never follows a dangling pointer.
// Text and attribute values live in the document's own arena: a
// std::string_view handed out points into memory the Document keeps as long
// as it lives (the bytes of a node freed may be reused for another).
//
// Ownership: the tree owns what hangs from the root. A subtree taken out
// with Remove is freed at once unless one of its nodes is held (Hold: a
// script's object of the node); then it stays, detached, until the last
// hold on it is released, and may be put back meanwhile. A freed node's id
// is no longer valid (IsValid) and serves a node made later.
//
// All text is UTF-8. Tag and attribute names are lower-case ASCII atoms.
// Nothing here recurses over the tree: pages nest 100,000 levels deep.
#pragma once

// On Windows the scalar types bring <windows.h>, whose FindAtom and FindText
// macros would rename members below; take them in first, then drop those two.
#include "base/CharModel.h"
#ifdef FindAtom
#undef FindAtom
#endif
#ifdef FindText
#undef FindText
#endif

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kvengine {

using NodeId = uint32_t;
constexpr NodeId kNoNode = 0xFFFFFFFFu;

enum class NodeType : uint8_t {
    Document,  // the root, always NodeId 0
    Element,
    Text,
    Comment,
};

// The tags the engine knows by name. An unknown tag still gets an element
// with its own atom (Tag::Unknown is never stored on a node).
#define KV_HTML_TAGS(X) \
    X(A, "a") X(Abbr, "abbr") X(Acronym, "acronym") X(Address, "address") X(Applet, "applet") \
    X(Area, "area") X(Article, "article") X(Aside, "aside") X(B, "b") X(Base, "base") \
    X(Basefont, "basefont") X(Bdo, "bdo") X(Big, "big") X(Blink, "blink") \
    X(Blockquote, "blockquote") X(Body, "body") X(Br, "br") X(Button, "button") \
    X(Caption, "caption") X(Center, "center") X(Cite, "cite") X(Code, "code") X(Col, "col") \
    X(Colgroup, "colgroup") X(Dd, "dd") X(Del, "del") X(Details, "details") X(Dfn, "dfn") \
    X(Dir, "dir") X(Div, "div") X(Dl, "dl") X(Dt, "dt") X(Em, "em") X(Embed, "embed") \
    X(Fieldset, "fieldset") X(Figcaption, "figcaption") X(Figure, "figure") X(Font, "font") \
    X(Footer, "footer") X(Form, "form") X(Frame, "frame") X(Frameset, "frameset") X(H1, "h1") \
    X(H2, "h2") X(H3, "h3") X(H4, "h4") X(H5, "h5") X(H6, "h6") X(Head, "head") \
    X(Header, "header") X(Hr, "hr") X(Html, "html") X(I, "i") X(Iframe, "iframe") \
    X(Img, "img") X(Input, "input") X(Ins, "ins") X(Isindex, "isindex") X(Kbd, "kbd") \
    X(Label, "label") X(Legend, "legend") X(Li, "li") X(Link, "link") X(Listing, "listing") \
    X(Main, "main") X(Map, "map") X(Marquee, "marquee") X(Menu, "menu") X(Meta, "meta") \
    X(Nav, "nav") X(Nobr, "nobr") X(Noembed, "noembed") X(Noframes, "noframes") \
    X(Noscript, "noscript") X(Object, "object") X(Ol, "ol") X(Optgroup, "optgroup") \
    X(Option, "option") X(P, "p") X(Param, "param") X(Plaintext, "plaintext") X(Pre, "pre") \
    X(Q, "q") X(S, "s") X(Samp, "samp") X(Script, "script") X(Section, "section") \
    X(Select, "select") X(Small, "small") X(Source, "source") X(Span, "span") \
    X(Strike, "strike") X(Strong, "strong") X(Style, "style") X(Sub, "sub") \
    X(Summary, "summary") X(Sup, "sup") X(Table, "table") X(Tbody, "tbody") X(Td, "td") \
    X(Textarea, "textarea") X(Tfoot, "tfoot") X(Th, "th") X(Thead, "thead") X(Title, "title") \
    X(Tr, "tr") X(Tt, "tt") X(U, "u") X(Ul, "ul") X(Var, "var") X(Wbr, "wbr") X(Xmp, "xmp")

enum class Tag : uint16_t {
    Unknown = 0,
#define KV_TAG_ENUM(id, name) id,
    KV_HTML_TAGS(KV_TAG_ENUM)
#undef KV_TAG_ENUM
    Count
};

// Lower-case name of a known tag ("" for Unknown).
std::string_view TagName(Tag tag);
// The known tag of a lower-case name, or Tag::Unknown.
Tag TagFromName(std::string_view lowerName);

// Atoms: small integers for lower-case names. Known tags keep their Tag value
// as atom; other names are numbered after them, per document.
using Atom = uint32_t;
constexpr Atom kNoAtom = 0xFFFFFFFFu;

struct Attribute {
    Atom name;
    std::string_view value;  // UTF-8, entities decoded; lives in the document's arena
};

// A point in the tree: a text node and a byte offset into its UTF-8 text, or
// an element and a child index (as a selection end may be).
struct DomPosition {
    NodeId node = kNoNode;
    uint32_t offset = 0;
    bool operator==(const DomPosition& o) const { return node == o.node && offset == o.offset; }
    bool operator!=(const DomPosition& o) const { return !(*this == o); }
};

struct DomRange {
    DomPosition start;
    DomPosition end;
    bool IsEmpty() const { return start == end; }
};

class Document;

// A frame or iframe element's own document. The parser notes the slot and
// its resolved address; the engine loads it and fills `document`.
struct ChildDocument {
    NodeId element = kNoNode;
    std::string url;  // src resolved against the base, bytes as in the page
    std::string name;  // the element's name attribute (target of links)
    std::unique_ptr<Document> document;
};

// What a form submission sends, built from the form's controls.
struct FormSubmission {
    std::string url;          // action resolved; for GET the query is already appended
    std::string method;       // "GET" or "POST"
    std::string contentType;  // for POST: application/x-www-form-urlencoded
    std::string body;         // for POST: the encoded pairs
    std::string target;       // the form's target attribute
};

class Document {
public:
    Document();
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    // How many documents the process holds now.
    static size_t Instances();

    // ---- document properties ----------------------------------------------
    const std::string& Url() const { return m_url; }
    void SetUrl(std::string url) { m_url = std::move(url); }
    // The address relative references resolve against: <base href> when the
    // page has one, else Url().
    const std::string& BaseUrl() const { return m_baseUrl.empty() ? m_url : m_baseUrl; }
    void SetBaseUrl(std::string url) { m_baseUrl = std::move(url); }
    // The address of the page whose link, form or script led here; "" when none.
    const std::string& Referrer() const { return m_referrer; }
    void SetReferrer(std::string url) { m_referrer = std::move(url); }
    // Canonical lower-case charset name the page was decoded with ("utf-8",
    // "windows-1252", ...).
    const std::string& Charset() const { return m_charset; }
    void SetCharset(std::string name) { m_charset = std::move(name); }
    // The first <title>'s text with white space collapsed; "" without one.
    std::string Title() const;

    // ---- tree ----------------------------------------------------------------
    NodeId Root() const { return 0; }
    // One past the highest id in use (ids of freed nodes included).
    size_t NodeCount() const { return m_count; }
    // Nodes the document holds now, in the tree or out of it.
    size_t LiveNodeCount() const { return m_count - m_freeNodes.size(); }
    bool IsValid(NodeId id) const { return id < m_count && !(N(id).flags & kFreed); }

    NodeType Type(NodeId id) const { return N(id).type; }
    bool IsElement(NodeId id) const { return N(id).type == NodeType::Element; }
    bool IsText(NodeId id) const { return N(id).type == NodeType::Text; }
    // Tag of an element (Tag::Unknown for an unknown name and for non-elements).
    Tag TagOf(NodeId id) const;
    bool Is(NodeId id, Tag tag) const { return N(id).type == NodeType::Element && N(id).atom == (Atom)tag; }
    // Lower-case tag name of an element; "" for other nodes.
    std::string_view TagNameOf(NodeId id) const;
    Atom AtomOf(NodeId id) const { return N(id).atom; }

    NodeId Parent(NodeId id) const { return N(id).parent; }
    NodeId FirstChild(NodeId id) const { return N(id).firstChild; }
    NodeId LastChild(NodeId id) const { return N(id).lastChild; }
    NodeId NextSibling(NodeId id) const { return N(id).nextSibling; }
    NodeId PrevSibling(NodeId id) const { return N(id).prevSibling; }
    // The closest element above id (kNoNode at the top).
    NodeId ParentElement(NodeId id) const;
    // Document order: the next node after id in a pre-order walk, or kNoNode;
    // with `within`, the walk stays inside that subtree.
    NodeId Next(NodeId id, NodeId within = kNoNode) const;
    // The next node that is not inside id's subtree.
    NodeId NextSkippingChildren(NodeId id, NodeId within = kNoNode) const;
    bool IsAncestorOf(NodeId ancestor, NodeId id) const;
    // Depth below the root (root 0); bounded by the parser's nesting cap.
    size_t Depth(NodeId id) const;

    // Text and comment nodes: their UTF-8 text.
    std::string_view Text(NodeId id) const;
    // TRUE for text that is not displayed: script and style content and the
    // title's text.
    bool IsHiddenText(NodeId id) const { return (N(id).flags & kHidden) != 0; }

    // ---- attributes --------------------------------------------------------
    size_t AttributeCount(NodeId id) const { return N(id).attrCount; }
    const Attribute& AttributeAt(NodeId id, size_t i) const { return m_attrs[N(id).attrBegin + i]; }
    bool HasAttribute(NodeId id, std::string_view lowerName) const;
    // The value, or "" when absent.
    std::string_view GetAttribute(NodeId id, std::string_view lowerName) const;
    // Sets or adds an attribute (the value is copied into the arena).
    void SetAttribute(NodeId id, std::string_view lowerName, std::string_view value);
    // An attribute holding an address, resolved against BaseUrl(); "" when
    // the attribute is absent.
    std::string ResolvedUrlAttribute(NodeId id, std::string_view lowerName) const;

    // ---- atoms -----------------------------------------------------------------
    Atom AtomFor(std::string_view lowerName);        // interns
    Atom FindAtom(std::string_view lowerName) const; // kNoAtom when never seen
    std::string_view AtomName(Atom atom) const;

    // ---- building (the parser, and the engine for generated pages) ----------
    // Room for about this many nodes and attributes, so that the lists do not
    // grow (and copy) step by step while a large page is read.
    void Reserve(size_t nodes, size_t attributes);
    NodeId AppendElement(NodeId parent, Atom name);
    NodeId AppendText(NodeId parent, std::string_view utf8, bool hidden = false);
    NodeId AppendComment(NodeId parent, std::string_view utf8);
    // Appends to the last child when it is a text node of the same kind,
    // else adds one; the parser feeds text a run at a time.
    NodeId AppendOrExtendText(NodeId parent, std::string_view utf8, bool hidden);
    void AddAttribute(NodeId element, Atom name, std::string_view value);
    // A new element under parent with source's name and attributes (the
    // parser re-opens formatting elements this way).
    NodeId CloneElement(NodeId parent, NodeId source);
    // Appends text to an existing text node.
    void AppendToText(NodeId textNode, std::string_view utf8);
    // Replaces a text node's text (a script's data and nodeValue).
    void SetText(NodeId textNode, std::string_view utf8);
    // Moves id (with its subtree) to the end of newParent's children, or
    // in front of `before` (a child of newParent) when that is given.
    void Reparent(NodeId id, NodeId newParent, NodeId before = kNoNode);
    // Takes id (with its subtree) out of the tree; walks never reach it
    // again. The subtree stays until its nodes are released (below); a node
    // made to be put in later is made under the root and detached.
    void Detach(NodeId id);
    // Takes id (with its subtree) out of the tree for good: freed now when
    // none of its nodes is held, else when the last hold goes.
    void Remove(NodeId id);
    // A hold keeps a node, and the detached subtree it is in, from being
    // freed; Release drops one, freeing the detached subtree once nothing in
    // it is held.
    void Hold(NodeId id);
    void Release(NodeId id);
    // While set, nothing detached is freed: a parse under way keeps ids of
    // open elements that a script may take out of the tree.
    void SetKeepDetached(bool keep) { m_bKeepDetached = keep; }
    // What the parse under way still names; while it is there only that
    // (and what holds it) stays detached, the rest is freed as usual.
    typedef std::function<bool(NodeId)> ParseNames;
    void SetParseNames(std::weak_ptr<const ParseNames> names) { m_parseNames = std::move(names); }
    // The node at the top of id's subtree: Root() for a node in the tree.
    NodeId TopOf(NodeId id) const;
    // The holds on the nodes of id's subtree, added up.
    size_t HoldsIn(NodeId id) const;
    // Expires when the document goes: what may outlive it looks here before
    // it releases a hold.
    std::weak_ptr<void> LifeToken() const { return m_life; }
    // A control the parser tied to a form it does not sit in (markup such as
    // <table><form><tr><td><input>, where the form closes at once).
    void SetFormOwner(NodeId control, NodeId form);
    // Copies a string into the arena; the view lives as long as the document.
    std::string_view Store(std::string_view s);

    // ---- well-known elements ----------------------------------------------
    NodeId DocumentElement() const;  // <html>
    NodeId Head() const;
    NodeId Body() const;             // <body> or <frameset>
    NodeId FirstElement(Tag tag, NodeId within = kNoNode) const;

    // ---- collections (document order) ---------------------------------------
    std::vector<NodeId> ElementsByTagName(std::string_view lowerName, NodeId within = kNoNode) const;
    std::vector<NodeId> AllElements() const;
    // a and area elements with an href attribute.
    std::vector<NodeId> Links() const;
    std::vector<NodeId> Images() const;
    std::vector<NodeId> Forms() const;

    // ---- frames ------------------------------------------------------------------
    std::vector<ChildDocument>& Frames() { return m_frames; }
    const std::vector<ChildDocument>& Frames() const { return m_frames; }
    // Index into Frames() of a frame/iframe element, or -1.
    int FrameIndexOf(NodeId element) const;
    // A frame by its name attribute (for link targets), or -1.
    int FrameIndexByName(std::string_view name) const;

    // ---- in-page links -------------------------------------------------------
    // The element an address's fragment (without '#') names: the first one
    // with that id, else the first <a> with that name; the %-decoded
    // fragment is tried after the fragment as written. kNoNode when nothing
    // bears the name.
    NodeId FragmentTarget(std::string_view fragment) const;

    // ---- form controls -----------------------------------------------------
    // The controls of a form in document order: input, select, textarea,
    // button (those inside it, and those naming it with form="id").
    std::vector<NodeId> FormElements(NodeId form) const;
    // The form a control belongs to, or kNoNode.
    NodeId FormOf(NodeId control) const;
    // input's type lower-cased, "text" when absent or unknown; "select-one"
    // or "select-multiple", "textarea", "submit"/"button"/"reset" for
    // button; "" for others.
    std::string ControlType(NodeId control) const;
    // The current value: what the user typed or a script set, else the
    // default from the markup (value attribute; textarea's text; select's
    // selected option's value; checkbox/radio "on" when no value).
    std::string ControlValue(NodeId control) const;
    void SetControlValue(NodeId control, std::string_view utf8);
    bool ControlChecked(NodeId control) const;
    // Checking a radio button unchecks the others of its group in its form.
    void SetControlChecked(NodeId control, bool checked);
    // The options of a select (also those inside optgroup).
    std::vector<NodeId> SelectOptions(NodeId select) const;
    // Index of the selected option: the last one marked selected, else the
    // first (for a single select); -1 when there is none.
    int SelectedIndex(NodeId select) const;
    void SetSelectedIndex(NodeId select, int index);
    // An option's value: its value attribute, else its text.
    std::string OptionValue(NodeId option) const;
    // Builds what submitting `form` sends; submitter is the button or input
    // used (its name=value goes in), or kNoNode.
    FormSubmission BuildSubmission(NodeId form, NodeId submitter = kNoNode) const;
    // Back to the values in the markup (a reset button).
    void ResetForm(NodeId form);

    // ---- text --------------------------------------------------------------------
    // The shown text of a subtree as the view would read it: hidden text
    // left out, white space runs collapsed to one space except inside pre
    // and textarea, a line break at br and around block elements.
    std::string InnerText(NodeId id) const;
    // All text of a subtree, hidden text included, as it stands.
    std::string TextContent(NodeId id) const;

    // Find options.
    enum : unsigned { kFindMatchCase = 1, kFindWholeWord = 2, kFindBackwards = 4 };
    // Finds `what` in the shown text after `from` (before it when searching
    // backwards); `from` with node kNoNode starts at the beginning (end).
    // White space in the page matches any white space run in `what`. A
    // match may span text nodes. Returns an empty range when not found.
    DomRange FindText(std::string_view what, unsigned flags, DomPosition from = DomPosition()) const;
    // The shown text between two positions (each in a text node or an
    // element), as InnerText reads it.
    std::string RangeText(const DomRange& range) const;
    // Document order of two positions: <0, 0, >0.
    int ComparePositions(const DomPosition& a, const DomPosition& b) const;
    // A key that orders positions in document order (a node's pre-order
    // number, then the offset); valid until the tree changes (Version()).
    std::pair<uint32_t, uint32_t> PositionOrder(const DomPosition& pos) const;
    // Changes with every change of the tree or of a text.
    uint64_t Version() const { return m_version; }

    // ---- output -------------------------------------------------------------------
    // The tree written back as HTML (what saving the page writes).
    std::string Serialize() const;
    // An element written back with itself, or its children only.
    std::string OuterHtml(NodeId id) const;
    std::string InnerHtml(NodeId id) const;
    // Copies the children of srcParent (another document's) under parent,
    // in front of `before` when given; the copies at the top, in order.
    std::vector<NodeId> ImportChildren(NodeId parent, NodeId before, const Document& src, NodeId srcParent);
    // A compact one-line dump for tests: elements as <tag a="v">...</tag>,
    // text in quotes (hidden text with a leading #), comments as <!--...-->.
    std::string Dump(NodeId from = 0) const;

private:
    enum : uint8_t { kHidden = 1, kUserValue = 2, kUserChecked = 4, kCheckedState = 8, kFreed = 16 };
    static constexpr uint16_t kHeldForGood = 0xFFFF;  // a hold count that no longer counts
    struct NodeRec {
        NodeType type;
        uint8_t flags;
        uint16_t holds;
        Atom atom;  // element: its name
        NodeId parent, firstChild, lastChild, nextSibling, prevSibling;
        uint32_t attrBegin;
        uint32_t attrCount;
        uint32_t textLen;
        const char* text;  // text and comment nodes: arena bytes
    };
    struct ControlState {
        std::string value;
        bool checked = false;
        int selected = -2;  // -2: as in the markup
    };

    struct FindIndex;
    const FindIndex& Index() const;
    mutable std::unique_ptr<FindIndex> m_findIndex;
    uint64_t m_version = 0;

    NodeId NewNode(NodeType type, NodeId parent);
    void Link(NodeId id, NodeId parent);
    void Unlink(NodeId id);
    // Frees a detached subtree unless a node in it is held or is a frame's element.
    void FreeIfUnheld(NodeId top);
    uint32_t AllocAttributes(uint32_t count);
    void FreeAttributes(uint32_t begin, uint32_t count);
    void WriteInnerText(NodeId id, std::string& out, bool rangeOnly, const DomRange* range) const;
    void WriteHtml(NodeId top, bool withTop, std::string& out) const;
    ControlState& StateFor(NodeId id);
    size_t AtomSlot(std::string_view lowerName, uint32_t hash) const;
    const ControlState* FindState(NodeId id) const;
    bool DefaultChecked(NodeId control) const;

    class Arena {
    public:
        Arena() = default;
        Arena(const Arena&) = delete;
        Arena& operator=(const Arena&) = delete;
        ~Arena();
        std::string_view Store(std::string_view s);
        // `last` (a string stored here) with s appended: in place when there
        // is room after it, else in a new place with room to grow.
        std::string_view Extend(std::string_view last, std::string_view s);
        // A string stored here that nothing refers to any more: its bytes
        // serve a later Store.
        void Release(std::string_view s);
    private:
        static constexpr size_t kMinChunk = 8;  // the rest of a chunk is kept from this size
        std::multimap<size_t, char*> m_freeChunks;  // by size: best fit
        std::vector<std::unique_ptr<char[]>> m_blocks;  // of kArenaBlock bytes
        std::vector<std::unique_ptr<char[]>> m_large;   // sized for one string
        std::unordered_map<const char*, size_t> m_capacity;  // strings given room to grow
        char* m_free = nullptr;
        size_t m_left = 0;
    };

    // Nodes live in fixed pages: a growing page never copies its nodes and
    // never asks for one huge block. Pages and arena blocks of a document
    // gone serve the next one built on the same thread.
    static constexpr unsigned kPageBits = 11;
    static constexpr NodeId kPageMask = (1u << kPageBits) - 1;
    NodeRec& N(NodeId id) { return m_pages[id >> kPageBits][id & kPageMask]; }
    const NodeRec& N(NodeId id) const { return m_pages[id >> kPageBits][id & kPageMask]; }
    NodeId PushNode(const NodeRec& rec);
    std::vector<std::unique_ptr<NodeRec[]>> m_pages;
    size_t m_count = 0;
    std::vector<NodeId> m_freeNodes;
    bool m_bKeepDetached = false;
    std::weak_ptr<const ParseNames> m_parseNames;
    std::shared_ptr<char> m_life = std::make_shared<char>(0);
    std::vector<Attribute> m_attrs;
    std::unordered_map<uint32_t, std::vector<uint32_t>> m_freeAttrs;  // by count: first slots
    Arena m_arena;
    std::vector<std::string_view> m_atomNames;  // index: atom - Tag::Count
    std::vector<Atom> m_atomSlots;  // open addressing into m_atomNames; kNoAtom is empty
    std::unordered_map<NodeId, ControlState> m_controls;
    std::unordered_map<NodeId, NodeId> m_formOwners;
    bool m_formAttributes = false;
    std::vector<ChildDocument> m_frames;
    std::string m_url;
    std::string m_referrer;
    std::string m_baseUrl;
    std::string m_charset;
};

// An input type (lower case, as ControlType gives it) that takes typed text.
bool IsTextInputType(std::string_view type);

}  // namespace kvengine
