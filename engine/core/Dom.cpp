/*
 * Holds one page as a tree of node records in fixed-size blocks, where a node's id is its index
 * and id 0 is the document itself. Tag and attribute names become small numbers (atoms), strings
 * are packed in an arena that takes freed pieces back, and each node's attributes are one
 * contiguous run of a shared list. Changes go through Link, Unlink and Reparent, which keep the
 * sibling links and a version number; the index behind text searches is rebuilt when that version
 * moves on. A detached subtree is freed once nothing in it is held, and its ids are then handed
 * out again. Form state, shown text, searches and HTML output are worked out by walking the tree
 * in document order.
 */
#include "engine/core/Dom.h"

#include "engine/core/Charset.h"
#include "engine/core/ThreadSpares.h"
#include "engine/core/Url.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace kvengine {

namespace {

// Indexed by the value of a Tag, so the order must be that of KV_HTML_TAGS. Entry 0 is the empty
// name and stands for no tag. Atoms below Tag::Count are these same indexes, for attribute names
// as well as elements: an attribute called "form" has the atom of the form tag.
constexpr std::string_view kTagNames[] = {
    "",
#define KV_TAG_NAME(id, name) name,
    KV_HTML_TAGS(KV_TAG_NAME)
#undef KV_TAG_NAME
};
static_assert(sizeof(kTagNames) / sizeof(kTagNames[0]) == (size_t)Tag::Count, "tag table");

// FNV-1a: cheap for the short names tags and attributes have.
uint32_t NameHash(std::string_view s)
{
    // The arithmetic wraps at 32 bits on purpose. One hash serves both the fixed tag table and the
    // table of a document's own names, so AtomFor and FindAtom compute it once and pass it on.
    uint32_t h = 2166136261u;
    for (char c : s)
        h = (h ^ (unsigned char)c) * 16777619u;
    return h;
}

// Open addressing over a power-of-two table: every tag name is looked up
// once per start and end tag, so this must not allocate or chase nodes.
constexpr size_t kTagSlots = 512;
// At least half the slots stay empty. That keeps probe runs short, and it also guarantees that the
// endless loop in LookupTag meets an empty slot and stops. Past 256 tags kTagSlots must grow, and
// it must stay a power of two for the masks to work.
static_assert(kTagSlots >= 2 * (size_t)Tag::Count, "tag slots");

struct TagTable {
    uint16_t slot[kTagSlots] = {};  // Tag, 0 for empty
    TagTable()
    {
        // Starts at 1 because 0 marks an empty slot. Names that collide go to the next free slot,
        // wrapping at the end: if slot 511 is taken, the next one tried is 0. LookupTag has to
        // probe in the same order.
        for (size_t i = 1; i < (size_t)Tag::Count; ++i) {
            size_t k = NameHash(kTagNames[i]) & (kTagSlots - 1);
            while (slot[k])
                k = (k + 1) & (kTagSlots - 1);
            slot[k] = (uint16_t)i;
        }
    }
};

const TagTable& Tags()
{
    // Built at the first lookup. C++ makes that first construction happen once even when several
    // threads arrive together, and the table is read without a lock afterwards.
    static const TagTable table;
    return table;
}

// The name must already be in lower case and the hash must be NameHash of it, since neither is
// checked here. A hit is confirmed by comparing the names, because different names can share a
// slot.
Tag LookupTag(std::string_view lowerName, uint32_t hash)
{
    const TagTable& t = Tags();
    for (size_t k = hash & (kTagSlots - 1);; k = (k + 1) & (kTagSlots - 1)) {
        uint16_t tag = t.slot[k];
        if (tag == 0)
            return Tag::Unknown;
        if (kTagNames[tag] == lowerName)
            return (Tag)tag;
    }
}

bool IsSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b)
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

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsSpace((unsigned char)s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpace((unsigned char)s.back()))
        s.remove_suffix(1);
    return s;
}

// Elements whose content keeps its white space.
bool IsPreformatted(Tag t)
{
    return t == Tag::Pre || t == Tag::Textarea || t == Tag::Xmp || t == Tag::Listing || t == Tag::Plaintext;
}

// Elements that start and end a line of their own in the shown text.
bool IsBlock(Tag t)
{
    switch (t) {
    case Tag::Address: case Tag::Article: case Tag::Aside: case Tag::Blockquote: case Tag::Body:
    case Tag::Caption: case Tag::Center: case Tag::Dd: case Tag::Details: case Tag::Dir: case Tag::Div:
    case Tag::Dl: case Tag::Dt: case Tag::Fieldset: case Tag::Figcaption: case Tag::Figure:
    case Tag::Footer: case Tag::Form: case Tag::Frameset: case Tag::H1: case Tag::H2: case Tag::H3:
    case Tag::H4: case Tag::H5: case Tag::H6: case Tag::Header: case Tag::Hr: case Tag::Html:
    case Tag::Legend: case Tag::Li: case Tag::Listing: case Tag::Main: case Tag::Menu: case Tag::Nav:
    case Tag::Ol: case Tag::P: case Tag::Plaintext: case Tag::Pre: case Tag::Section:
    case Tag::Summary: case Tag::Table: case Tag::Tbody: case Tag::Tfoot: case Tag::Thead:
    case Tag::Tr: case Tag::Ul: case Tag::Xmp: case Tag::Noframes:
        return true;
    default:
        return false;
    }
}

// Elements that have no content: WriteHtml and Dump write no end tag for them.
bool IsVoid(Tag t)
{
    switch (t) {
    case Tag::Area: case Tag::Base: case Tag::Basefont: case Tag::Br: case Tag::Col: case Tag::Embed:
    case Tag::Frame: case Tag::Hr: case Tag::Img: case Tag::Input: case Tag::Isindex: case Tag::Link:
    case Tag::Meta: case Tag::Param: case Tag::Source: case Tag::Wbr:
        return true;
    default:
        return false;
    }
}

// WriteHtml writes the text inside these elements as it stands. Escaping it would change it, for
// example "a<b" in a script would come back as "a&lt;b".
bool IsRawTextTag(Tag t)
{
    return t == Tag::Script || t == Tag::Style || t == Tag::Xmp || t == Tag::Plaintext;
}

// Case folding that keeps the byte length of UTF-8: ASCII, Latin-1,
// Greek and Cyrillic capitals map to their small letters.
void FoldInPlace(std::string& s)
{
    // FindText depends on the length staying the same, because the positions it finds in the
    // folded text are looked up in a map made for the unfolded one. Each rule therefore rewrites
    // two bytes to two bytes: À is C3 80 and becomes C3 A0, Π is CE A0 and becomes CF 80, Ё is D0
    // 81 and becomes D1 91.
    size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = (unsigned char)s[i];
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z')
                s[i] = (char)(c + 32);
            continue;
        }
        if (i + 1 >= n)
            break;
        unsigned char d = (unsigned char)s[i + 1];
        if (c == 0xC3 && d >= 0x80 && d <= 0x9E && d != 0x97) {
            s[i + 1] = (char)(d + 0x20);  // À-Þ except ×
        } else if (c == 0xCE && d >= 0x91 && d <= 0xA9 && d != 0xA2) {
            // Α-Ω: Α-Ο (CE 91-9F) → CE B1-BF, Π-Ω (CE A0-A9) → CF 80-89
            if (d <= 0x9F) {
                s[i + 1] = (char)(d + 0x20);
            } else {
                s[i] = (char)0xCF;
                s[i + 1] = (char)(d - 0x20);
            }
        } else if (c == 0xD0 && d >= 0x90 && d <= 0xAF) {
            // А-Я: А-П (D0 90-9F) → D0 B0-BF, Р-Я (D0 A0-AF) → D1 80-8F
            if (d <= 0x9F) {
                s[i + 1] = (char)(d + 0x20);
            } else {
                s[i] = (char)0xD1;
                s[i + 1] = (char)(d - 0x20);
            }
        } else if (c == 0xD0 && d >= 0x80 && d <= 0x8F) {
            s[i] = (char)0xD1;  // Ѐ-Џ → ѐ-џ
            s[i + 1] = (char)(d + 0x10);
        }
        // Steps over the second byte and any further continuation bytes, so that the next round
        // starts on a lead byte. For a three-byte character such as E2 80 93 both trailing bytes
        // are passed here unchanged.
        ++i;
        while (i + 1 < n && ((unsigned char)s[i + 1] & 0xC0) == 0x80)
            ++i;
    }
}

// Each byte from 0x80 up counts as part of a word, so for a whole-word search letters outside
// ASCII join up with their neighbours, and so does punctuation outside ASCII.
bool IsWordByte(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

// In an attribute the value stands between double quotes, so the quote and the ampersand must be
// escaped while angle brackets can stay. In text it is the other way round for quotes and
// brackets.
void AppendEscaped(std::string& out, std::string_view s, bool attribute)
{
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += attribute ? "<" : "&lt;"; break;
        case '>': out += attribute ? ">" : "&gt;"; break;
        case '"': out += attribute ? "&quot;" : "\""; break;
        default: out += c;
        }
    }
}

// The shown text walker behind InnerText and RangeText: tracks white space
// collapsing, line breaks at blocks, and the pre nesting.
class TextSink {
public:
    explicit TextSink(std::string& out) : m_out(out) {}
    // Asks for at least one line break but does not add to breaks already waiting, so the end of
    // one paragraph and the start of the next give a single new line. Before any output there is
    // nothing to break from. A waiting blank is dropped, as it would end up at the end of a line.
    void Block() { if (!m_out.empty()) m_breaks = std::max(m_breaks, 1); m_space = false; }
    // Unlike a block, every br counts: "a", br, br, "b" gives two line breaks between the letters.
    // m_forced remembers that the breaks were asked for, which lets them show at the very start
    // and end of the text too.
    void LineBreak() { m_breaks += 1; m_space = false; m_forced = true; }
    // Cells of a table row are set apart by one blank, unless a line break is already waiting or
    // nothing has been written yet.
    void Gap() { if (!m_out.empty() && !m_breaks) m_space = true; }
    void Text(std::string_view s, bool pre)
    {
        // White space is not written when it is met but noted in m_space, and Flush writes one
        // blank before the next visible character. A run of blanks thus gives one, and blanks at
        // the start, at the end or beside a line break give none. Inside pre each character
        // counts, with a newline written as CR LF.
        for (char c : s) {
            if (!pre && IsSpace((unsigned char)c)) {
                if (!m_out.empty() && !m_breaks)
                    m_space = true;
                continue;
            }
            Flush();
            if (pre && c == '\n') {
                m_out += "\r\n";
                continue;
            }
            if (pre && c == '\r')
                continue;
            m_out += c;
        }
    }
    void Finish()
    {
        // Trailing forced breaks (br at the end) are kept as the control does;
        // a block's implied break is not.
        while (m_forced && m_breaks > 0 && !m_out.empty()) {
            m_out += "\r\n";
            --m_breaks;
        }
    }

private:
    // Writes what is waiting in front of a visible character. Breaks win over a blank, so "a ",
    // br, " b" has no blank on either side of the break.
    void Flush()
    {
        if (m_breaks) {
            if (!m_out.empty() || m_forced)
                for (int i = 0; i < m_breaks; ++i)
                    m_out += "\r\n";
            m_breaks = 0;
            m_forced = false;
        } else if (m_space) {
            m_out += ' ';
        }
        m_space = false;
    }
    std::string& m_out;
    int m_breaks = 0;
    bool m_space = false;
    bool m_forced = false;
};

}  // namespace

std::string_view TagName(Tag tag)
{
    return (size_t)tag < (size_t)Tag::Count ? kTagNames[(size_t)tag] : std::string_view();
}

Tag TagFromName(std::string_view lowerName)
{
    return LookupTag(lowerName, NameHash(lowerName));
}

// ---- spare blocks ---------------------------------------------------------------

namespace {

// Blocks of one kind that documents gone left on this thread, for the next
// document. As many as the largest document seen on the thread had: the
// next page as large as that one finds all its blocks, and however many
// pages come and go, no more than one page's worth is kept.
template <class T>
class SpareBlocks {
public:
    static std::unique_ptr<T[]> Take(size_t count)
    {
        // Any block in the store may be handed out, whatever count says, so all callers with the
        // same T must ask for the same size. A reused block still holds what the last document
        // left in it, and the caller must write a part before reading it.
        Store* s = ThreadSpares<Store>();
        if (!s || s->blocks.empty())
            return std::unique_ptr<T[]>(new T[count]);
        std::unique_ptr<T[]> p = std::move(s->blocks.back());
        s->blocks.pop_back();
        return p;
    }
    static void Give(std::vector<std::unique_ptr<T[]>>& blocks)
    {
        if (Store* s = ThreadSpares<Store>()) {
            // The limit is raised before the blocks are put away. If a document of five blocks
            // goes and later one of two, up to five stay in store; what is over the limit is freed
            // by the clear below. Without a store for this thread all blocks are simply freed.
            s->most = std::max(s->most, blocks.size());
            for (std::unique_ptr<T[]>& p : blocks) {
                if (s->blocks.size() >= s->most)
                    break;
                s->blocks.push_back(std::move(p));
            }
        }
        blocks.clear();
    }

private:
    struct Store {
        std::vector<std::unique_ptr<T[]>> blocks;
        size_t most = 0;  // blocks of the largest document gone
    };
};

}  // namespace

// ---- arena ------------------------------------------------------------------

namespace {
constexpr size_t kArenaBlock = 64 * 1024;
using SpareArenaBlocks = SpareBlocks<char>;
}

Document::Arena::~Arena()
{
    // Only the standard blocks go to the spare store. Strings that had an allocation of their own
    // differ in size, and Take could not tell them apart.
    SpareArenaBlocks::Give(m_blocks);
}

std::string_view Document::Arena::Store(std::string_view s)
{
    // Gives back a view without a terminating zero that stays valid until the string is released
    // or the arena goes. An empty string takes no room and has a null data pointer.
    if (s.empty())
        return std::string_view();
    if (!m_freeChunks.empty()) {
        // Takes the smallest freed piece that is large enough. What is left over goes back as a
        // piece of its own if it has at least kMinChunk bytes; a shorter rest is not listed. The
        // piece must be erased before the rest is entered, because the map is keyed by size.
        auto it = m_freeChunks.lower_bound(s.size());
        if (it != m_freeChunks.end()) {
            size_t size = it->first;
            char* p = it->second;
            m_freeChunks.erase(it);
            memcpy(p, s.data(), s.size());
            if (size - s.size() >= kMinChunk)
                m_freeChunks.emplace(size - s.size(), p + s.size());
            return std::string_view(p, s.size());
        }
    }
    if (s.size() > m_left) {
        // A string longer than a whole block gets an allocation of its own and leaves the block in
        // use as it is. For others a new block is started, and the end of the previous one is not
        // filled any further.
        if (s.size() > kArenaBlock) {
            m_large.emplace_back(new char[s.size()]);
            memcpy(m_large.back().get(), s.data(), s.size());
            return std::string_view(m_large.back().get(), s.size());
        }
        m_blocks.push_back(SpareArenaBlocks::Take(kArenaBlock));
        m_free = m_blocks.back().get();
        m_left = kArenaBlock;
    }
    char* p = m_free;
    memcpy(p, s.data(), s.size());
    m_free += s.size();
    m_left -= s.size();
    return std::string_view(p, s.size());
}

// Returns last followed by s, growing in place where it can. The argument last must be the
// complete string as this arena gave it out, since its start is the key into m_capacity. The
// result may lie at another address, so callers must store the returned view in place of the old
// one.
std::string_view Document::Arena::Extend(std::string_view last, std::string_view s)
{
    if (s.empty())
        return last;
    if (last.empty())
        return Store(s);
    size_t need = last.size() + s.size();
    char* end = const_cast<char*>(last.data()) + last.size();
    // The string ends exactly where the free part of the block begins, so it is the newest one
    // there and can grow without being copied. This is the usual case while text arrives in small
    // pieces.
    if (end == m_free && s.size() <= m_left) {
        memcpy(m_free, s.data(), s.size());
        m_free += s.size();
        m_left -= s.size();
        return std::string_view(last.data(), need);
    }
    auto it = m_capacity.find(last.data());
    if (it != m_capacity.end() && need <= it->second) {
        memcpy(end, s.data(), s.size());
        return std::string_view(last.data(), need);
    }
    // A block of its own with room to double, so a text that keeps growing
    // while other strings are stored is copied a logarithmic number of times.
    size_t capacity = std::max<size_t>(64, need * 2);
    // For example, 100 bytes extended by 20 need 120 and get room for 240; the next 120 bytes are
    // then added in place by the branch above. The capacity is recorded under the new address and
    // the old record is removed, because the old place may no longer be grown into.
    m_large.emplace_back(new char[capacity]);
    char* p = m_large.back().get();
    memcpy(p, last.data(), last.size());
    memcpy(p + last.size(), s.data(), s.size());
    if (it != m_capacity.end())
        m_capacity.erase(it);
    m_capacity.emplace(p, capacity);
    return std::string_view(p, need);
}

// Takes a string back for reuse, so no node or attribute may still refer to it. The view must be
// the whole string, because the size of the piece is taken from it or from the recorded capacity.
void Document::Arena::Release(std::string_view s)
{
    if (s.empty())
        return;
    char* p = const_cast<char*>(s.data());
    size_t size = s.size();
    auto it = m_capacity.find(p);
    if (it != m_capacity.end()) {
        // A text given room to grow: all its room comes back, and nothing may grow into it.
        size = it->second;
        m_capacity.erase(it);
    }
    // The address test makes sure that the string lies in the block in use and does not merely end
    // where its free part starts. In the other cases the room is listed in m_freeChunks, where
    // Store finds it by size.
    if (p + size == m_free && !m_blocks.empty() && p >= m_blocks.back().get()) {
        // The last string of the block in use: the block takes it back.
        m_free = p;
        m_left += size;
        return;
    }
    m_freeChunks.emplace(size, p);
}

// ---- nodes ----------------------------------------------------------------------

namespace {
// Atomic because documents may be made and destroyed on different threads.
std::atomic<size_t> g_nDocuments{0};
}

size_t Document::Instances()
{
    return g_nDocuments.load();
}

Document::Document()
{
    ++g_nDocuments;
    // The attribute list of a document gone, with its room.
    if (std::vector<Attribute>* spare = ThreadSpares<std::vector<Attribute>>())
        m_attrs.swap(*spare);
    m_charset = "windows-1252";
    // The first node pushed gets id 0. The rest of the class relies on that: walks start at 0, and
    // Detach and Remove refuse it. All links must be set to kNoNode by hand, since a zeroed link
    // would point at the root.
    NodeRec root{};
    root.type = NodeType::Document;
    root.atom = kNoAtom;
    root.parent = root.firstChild = root.lastChild = root.nextSibling = root.prevSibling = kNoNode;
    PushNode(root);
}

Document::~Document()
{
    --g_nDocuments;
    SpareBlocks<NodeRec>::Give(m_pages);
    // The list with the larger capacity is kept for the next document on this thread. It is
    // cleared before the swap because the constructor takes the spare list as its own and expects
    // it to be empty.
    std::vector<Attribute>* spare = ThreadSpares<std::vector<Attribute>>();
    if (spare && m_attrs.capacity() > spare->capacity()) {
        m_attrs.clear();
        m_attrs.swap(*spare);
    }
}

// Runs of white space become one blank; none at either end (titles, option texts).
static std::string CollapseSpaces(const std::string& text)
{
    std::string out;
    bool space = false;
    for (char c : text) {
        if (IsSpace((unsigned char)c)) {
            // A blank is only noted here and written before the next visible character, so none
            // appears at the end, and none at the start because out is still empty. " a \n b "
            // gives "a b".
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

std::string Document::Title() const
{
    NodeId title = FirstElement(Tag::Title);
    if (title == kNoNode)
        return std::string();
    return CollapseSpaces(TextContent(title));
}

Tag Document::TagOf(NodeId id) const
{
    // Gives Tag::Unknown for text, comments and the document, and also for elements whose name is
    // not in the tag table; TagNameOf still gives the name of those.
    const NodeRec& n = N(id);
    if (n.type != NodeType::Element || n.atom >= (Atom)Tag::Count)
        return Tag::Unknown;
    return (Tag)n.atom;
}

std::string_view Document::TagNameOf(NodeId id) const
{
    if (N(id).type != NodeType::Element)
        return std::string_view();
    return AtomName(N(id).atom);
}

NodeId Document::ParentElement(NodeId id) const
{
    NodeId p = N(id).parent;
    while (p != kNoNode && N(p).type != NodeType::Element)
        p = N(p).parent;
    return p;
}

NodeId Document::Next(NodeId id, NodeId within) const
{
    // The next node in document order: first child, then next sibling, then the next sibling of
    // the closest ancestor that has one. With a node as within, the walk ends with kNoNode when
    // that subtree is done. The usual loop starts at Next(top, top), which leaves top itself out.
    if (N(id).firstChild != kNoNode)
        return N(id).firstChild;
    return NextSkippingChildren(id, within);
}

NodeId Document::NextSkippingChildren(NodeId id, NodeId within) const
{
    // Stops before looking at the siblings of within, so a bounded walk cannot leave the subtree.
    // With kNoNode as within it climbs until it is past the root.
    while (id != kNoNode && id != within) {
        if (N(id).nextSibling != kNoNode)
            return N(id).nextSibling;
        id = N(id).parent;
    }
    return kNoNode;
}

bool Document::IsAncestorOf(NodeId ancestor, NodeId id) const
{
    for (NodeId p = N(id).parent; p != kNoNode; p = N(p).parent)
        if (p == ancestor)
            return true;
    return false;
}

size_t Document::Depth(NodeId id) const
{
    size_t d = 0;
    for (NodeId p = N(id).parent; p != kNoNode; p = N(p).parent)
        ++d;
    return d;
}

std::string_view Document::Text(NodeId id) const
{
    const NodeRec& n = N(id);
    return std::string_view(n.text, n.textLen);
}

// ---- attributes -------------------------------------------------------------------

bool Document::HasAttribute(NodeId id, std::string_view lowerName) const
{
    Atom a = FindAtom(lowerName);
    if (a == kNoAtom)
        return false;
    const NodeRec& n = N(id);
    for (uint32_t i = 0; i < n.attrCount; ++i)
        if (m_attrs[n.attrBegin + i].name == a)
            return true;
    return false;
}

std::string_view Document::GetAttribute(NodeId id, std::string_view lowerName) const
{
    // A lookup does not add the name to the table. If no atom exists for it, no node of this
    // document can have the attribute, and the search ends at once. Absent and empty attributes
    // both give an empty view; HasAttribute tells them apart.
    Atom a = FindAtom(lowerName);
    if (a == kNoAtom)
        return std::string_view();
    const NodeRec& n = N(id);
    for (uint32_t i = 0; i < n.attrCount; ++i)
        if (m_attrs[n.attrBegin + i].name == a)
            return m_attrs[n.attrBegin + i].value;
    return std::string_view();
}

void Document::SetAttribute(NodeId id, std::string_view lowerName, std::string_view value)
{
    Atom a = AtomFor(lowerName);
    NodeRec& n = N(id);
    for (uint32_t i = 0; i < n.attrCount; ++i) {
        if (m_attrs[n.attrBegin + i].name == a) {
            std::string_view old = m_attrs[n.attrBegin + i].value;
            // The new value is stored before the old one is released, since value may be a view
            // into the old string. In the other order the room could be taken back and overwritten
            // while it is being copied. The version stays as it is, because the search index does
            // not read attributes.
            m_attrs[n.attrBegin + i].value = m_arena.Store(value);
            m_arena.Release(old);
            return;
        }
    }
    AddAttribute(id, a, value);
}

std::string Document::ResolvedUrlAttribute(NodeId id, std::string_view lowerName) const
{
    // An absent attribute gives an empty string, while one that is present but empty is still
    // resolved against the base address.
    if (!HasAttribute(id, lowerName))
        return std::string();
    return ResolveUrl(BaseUrl(), GetAttribute(id, lowerName));
}

void Document::AddAttribute(NodeId element, Atom name, std::string_view value)
{
    // A node's attributes must lie side by side in m_attrs, from attrBegin for attrCount entries.
    // Adding to the run at the end of the list costs nothing extra. Otherwise the run moves: two
    // attributes at 4 and 5 in a list of nine are copied to 9 and 10, the new one goes to 11, and
    // slots 4 and 5 are listed as free. The values themselves stay where they are in the arena.
    NodeRec& n = N(element);
    if (n.attrCount == 0) {
        n.attrBegin = (uint32_t)m_attrs.size();
    } else if (n.attrBegin + n.attrCount != m_attrs.size()) {
        // Not the last element's: move its attributes to the end first.
        uint32_t begin = (uint32_t)m_attrs.size();
        for (uint32_t i = 0; i < n.attrCount; ++i) {
            Attribute a = m_attrs[n.attrBegin + i];
            m_attrs.push_back(a);
        }
        FreeAttributes(n.attrBegin, n.attrCount);
        n.attrBegin = begin;
    }
    m_attrs.push_back(Attribute{name, m_arena.Store(value)});
    ++n.attrCount;
    // From here on FormElements can no longer assume that a form's controls lie inside it, and it
    // takes the slower way.
    if (name == (Atom)Tag::Form)
        m_formAttributes = true;  // a control naming its form by id
}

// ---- atoms --------------------------------------------------------------------------

size_t Document::AtomSlot(std::string_view lowerName, uint32_t hash) const
{
    // Finds the slot that holds the name or the empty one where it belongs. The table must not be
    // empty, its size must be a power of two, and it needs a free slot for the loop to end.
    // Callers check the first, and AtomFor keeps the others true.
    size_t mask = m_atomSlots.size() - 1;
    for (size_t k = hash & mask;; k = (k + 1) & mask) {
        Atom a = m_atomSlots[k];
        if (a == kNoAtom || m_atomNames[a - (size_t)Tag::Count] == lowerName)
            return k;
    }
}

// Returns the number of a name and makes one if the name is new. Names of the tag table keep their
// fixed numbers; others count up from Tag::Count in the order they appear. Those higher numbers
// mean something in this document alone, so they must not be carried into another one.
Atom Document::AtomFor(std::string_view lowerName)
{
    uint32_t hash = NameHash(lowerName);
    Tag t = LookupTag(lowerName, hash);
    if (t != Tag::Unknown)
        return (Atom)t;
    if (m_atomSlots.empty())
        m_atomSlots.assign(64, kNoAtom);
    size_t k = AtomSlot(lowerName, hash);
    if (m_atomSlots[k] != kNoAtom)
        return m_atomSlots[k];
    std::string_view stored = m_arena.Store(lowerName);
    Atom a = (Atom)((size_t)Tag::Count + m_atomNames.size());
    m_atomNames.push_back(stored);
    m_atomSlots[k] = a;
    // The 33rd name makes 66 against 64 slots, so the table doubles to 128. Every name is then
    // entered again, because its slot depends on the size of the table. The atoms themselves do
    // not change, and nodes that already use them stay right.
    if (m_atomNames.size() * 2 > m_atomSlots.size()) {
        // Keep the table at most half full so probes stay short.
        m_atomSlots.assign(m_atomSlots.size() * 2, kNoAtom);
        for (size_t i = 0; i < m_atomNames.size(); ++i)
            m_atomSlots[AtomSlot(m_atomNames[i], NameHash(m_atomNames[i]))] = (Atom)((size_t)Tag::Count + i);
    }
    return a;
}

Atom Document::FindAtom(std::string_view lowerName) const
{
    uint32_t hash = NameHash(lowerName);
    Tag t = LookupTag(lowerName, hash);
    if (t != Tag::Unknown)
        return (Atom)t;
    if (m_atomSlots.empty())
        return kNoAtom;
    // For a name that is not in the table AtomSlot gives an empty slot, whose content is kNoAtom,
    // so no separate test is needed.
    return m_atomSlots[AtomSlot(lowerName, hash)];
}

std::string_view Document::AtomName(Atom atom) const
{
    if (atom < (Atom)Tag::Count)
        return kTagNames[atom];
    size_t i = atom - (size_t)Tag::Count;
    return i < m_atomNames.size() ? m_atomNames[i] : std::string_view();
}

// ---- building ---------------------------------------------------------------------

void Document::Reserve(size_t nodes, size_t attributes)
{
    m_pages.reserve((nodes >> kPageBits) + 1);
    m_attrs.reserve(attributes);
}

// Ids of freed nodes are used again first, so an id kept after its node was freed may name a
// different node later. Hold is the way to keep an id valid. The new node is not in the tree until
// it is linked.
NodeId Document::PushNode(const NodeRec& rec)
{
    ++m_version;
    if (!m_freeNodes.empty()) {
        NodeId id = m_freeNodes.back();
        m_freeNodes.pop_back();
        N(id) = rec;
        return id;
    }
    // A new block is needed whenever the count is a multiple of the block size. Nodes do not move
    // when blocks are added, so references to a NodeRec outlive further calls. The block may be a
    // used one, which is why the whole record is assigned below.
    if ((m_count & kPageMask) == 0)
        m_pages.push_back(SpareBlocks<NodeRec>::Take((size_t)1 << kPageBits));
    NodeId id = (NodeId)m_count++;
    N(id) = rec;
    return id;
}

NodeId Document::NewNode(NodeType type, NodeId parent)
{
    NodeRec n{};
    n.type = type;
    n.atom = kNoAtom;
    n.parent = n.firstChild = n.lastChild = n.nextSibling = n.prevSibling = kNoNode;
    NodeId id = PushNode(n);
    Link(id, parent);
    return id;
}

void Document::Link(NodeId id, NodeId parent)
{
    // Puts the node at the end of parent's children. The node must not be in a tree at this point,
    // as its old neighbours would keep pointing to it; Reparent calls Unlink first for that
    // reason.
    ++m_version;
    NodeRec& n = N(id);
    n.parent = parent;
    n.nextSibling = kNoNode;
    n.prevSibling = N(parent).lastChild;
    if (n.prevSibling != kNoNode)
        N(n.prevSibling).nextSibling = id;
    else
        N(parent).firstChild = id;
    N(parent).lastChild = id;
}

void Document::Unlink(NodeId id)
{
    NodeRec& n = N(id);
    // A node without a parent is already detached, and nothing changes. Otherwise the neighbours,
    // or the parent's first and last child, are joined across the gap, and the node keeps its own
    // children.
    if (n.parent == kNoNode)
        return;
    ++m_version;
    if (n.prevSibling != kNoNode)
        N(n.prevSibling).nextSibling = n.nextSibling;
    else
        N(n.parent).firstChild = n.nextSibling;
    if (n.nextSibling != kNoNode)
        N(n.nextSibling).prevSibling = n.prevSibling;
    else
        N(n.parent).lastChild = n.prevSibling;
    n.parent = n.nextSibling = n.prevSibling = kNoNode;
}

NodeId Document::AppendElement(NodeId parent, Atom name)
{
    NodeId id = NewNode(NodeType::Element, parent);
    N(id).atom = name;
    return id;
}

NodeId Document::AppendText(NodeId parent, std::string_view utf8, bool hidden)
{
    // The text is stored before the node is made, and an empty one leaves the node with a null
    // pointer and length 0. Hidden text is left out of InnerText and of searches, but it is still
    // there in TextContent and in the HTML.
    std::string_view s = m_arena.Store(utf8);
    NodeId id = NewNode(NodeType::Text, parent);
    N(id).text = s.data();
    N(id).textLen = (uint32_t)s.size();
    if (hidden)
        N(id).flags |= kHidden;
    return id;
}

NodeId Document::AppendComment(NodeId parent, std::string_view utf8)
{
    std::string_view s = m_arena.Store(utf8);
    NodeId id = NewNode(NodeType::Comment, parent);
    N(id).text = s.data();
    N(id).textLen = (uint32_t)s.size();
    return id;
}

NodeId Document::AppendOrExtendText(NodeId parent, std::string_view utf8, bool hidden)
{
    // Joins the text to the last child if that is a text node with the same hidden flag, so text
    // that arrives in pieces makes one node. The length is kept in 32 bits; when the sum would not
    // fit, a new node is started.
    NodeId last = N(parent).lastChild;
    if (last != kNoNode && N(last).type == NodeType::Text &&
        ((N(last).flags & kHidden) != 0) == hidden &&
        (size_t)N(last).textLen + utf8.size() < 0xFFFFFFFFu) {
        NodeRec& n = N(last);
        ++m_version;
        std::string_view s = m_arena.Extend(std::string_view(n.text, n.textLen), utf8);
        n.text = s.data();
        n.textLen = (uint32_t)s.size();
        return last;
    }
    return AppendText(parent, utf8, hidden);
}

NodeId Document::CloneElement(NodeId parent, NodeId source)
{
    // Copies the name and the attributes but not the children, and no typed value or checked state
    // either. The attribute slots are addressed by index rather than by reference, because
    // AllocAttributes may enlarge m_attrs and move it.
    NodeId id = NewNode(NodeType::Element, parent);
    N(id).atom = N(source).atom;
    uint32_t count = N(source).attrCount;
    if (count) {
        uint32_t from = N(source).attrBegin;
        uint32_t begin = AllocAttributes(count);
        N(id).attrBegin = begin;
        N(id).attrCount = count;
        // A copy of each value: a value belongs to one node, which may be freed alone.
        for (uint32_t i = 0; i < count; ++i)
            m_attrs[begin + i] = Attribute{m_attrs[from + i].name, m_arena.Store(m_attrs[from + i].value)};
    }
    return id;
}

void Document::AppendToText(NodeId textNode, std::string_view utf8)
{
    NodeRec& n = N(textNode);
    // Text that would push the length past 32 bits is dropped, and the node stays as it was.
    // SetText refuses an overlong text in the same way.
    if ((size_t)n.textLen + utf8.size() >= 0xFFFFFFFFu)
        return;
    ++m_version;
    std::string_view s = m_arena.Extend(std::string_view(n.text, n.textLen), utf8);
    n.text = s.data();
    n.textLen = (uint32_t)s.size();
}

void Document::SetText(NodeId textNode, std::string_view utf8)
{
    NodeRec& n = N(textNode);
    if (utf8.size() >= 0xFFFFFFFFu)
        return;
    ++m_version;
    std::string_view old(n.text, n.textLen);
    // Stored before the old text is released, so a caller may pass a part of the node's own text.
    std::string_view s = m_arena.Store(utf8);
    n.text = s.data();
    n.textLen = (uint32_t)s.size();
    m_arena.Release(old);
}

void Document::Reparent(NodeId id, NodeId newParent, NodeId before)
{
    Unlink(id);
    // Tested after Unlink on purpose. If before is the node itself, it no longer has a parent by
    // now, and the node is put at the end instead of being linked to itself. The same happens when
    // before is kNoNode or the child of another parent. newParent must not lie inside the subtree
    // being moved.
    if (before == kNoNode || N(before).parent != newParent) {
        Link(id, newParent);
        return;
    }
    ++m_version;
    NodeRec& n = N(id);
    n.parent = newParent;
    n.nextSibling = before;
    n.prevSibling = N(before).prevSibling;
    if (n.prevSibling != kNoNode)
        N(n.prevSibling).nextSibling = id;
    else
        N(newParent).firstChild = id;
    N(before).prevSibling = id;
}

// Takes a subtree out of the document and keeps it alive, so that it can be put back with
// Reparent. Remove does the same and then frees the subtree if nothing holds it.
void Document::Detach(NodeId id)
{
    if (id != 0)
        Unlink(id);
}

void Document::Remove(NodeId id)
{
    if (id == 0 || !IsValid(id))
        return;
    Unlink(id);
    FreeIfUnheld(id);
}

void Document::Hold(NodeId id)
{
    // A hold on one node keeps the whole detached subtree around it, not just that node. A count
    // that reaches kHeldForGood stays there: neither Hold nor Release changes it any more, so it
    // cannot wrap to zero.
    if (IsValid(id) && N(id).holds != kHeldForGood)
        ++N(id).holds;
}

void Document::Release(NodeId id)
{
    if (!IsValid(id))
        return;
    NodeRec& n = N(id);
    if (n.holds == 0 || n.holds == kHeldForGood)
        return;
    // When the last hold on this node goes, the search starts from the top of its tree, because
    // the node may lie deep inside a detached subtree. If it is still in the document, the top is
    // node 0 and nothing is freed.
    if (--n.holds == 0)
        FreeIfUnheld(TopOf(id));
}

NodeId Document::TopOf(NodeId id) const
{
    while (N(id).parent != kNoNode)
        id = N(id).parent;
    return id;
}

size_t Document::HoldsIn(NodeId id) const
{
    // Adds up the holds in the subtree of id, including id itself.
    size_t holds = 0;
    for (NodeId n = id; n != kNoNode; n = Next(n, id))
        holds += N(n).holds;
    return holds;
}

void Document::FreeIfUnheld(NodeId top)
{
    // Frees a detached subtree as a whole or not at all. The root and anything that still has a
    // parent are left alone.
    if (top == 0 || N(top).parent != kNoNode)
        return;
    // While m_bKeepDetached is set, parseNames decides which nodes are still in use elsewhere. If
    // that function is gone, nothing can be ruled out and the subtree stays. The shared pointer
    // taken here keeps the function alive through the loop below.
    std::shared_ptr<const ParseNames> parseNames;
    if (m_bKeepDetached && !(parseNames = m_parseNames.lock()))
        return;
    // The ids are collected before anything is changed. A single node in use must leave the whole
    // subtree intact, and once records are being wiped below there are no links left to walk
    // along.
    std::vector<NodeId> nodes;
    for (NodeId n = top; n != kNoNode; n = Next(n, top)) {
        if (N(n).holds != 0 || (parseNames && (*parseNames)(n)))
            return;
        nodes.push_back(n);
    }
    // A frame's element names the slot of its document: it stays.
    for (const ChildDocument& f : m_frames)
        if (f.element != kNoNode && IsValid(f.element) && (f.element == top || IsAncestorOf(top, f.element)))
            return;
    ++m_version;
    for (NodeId n : nodes) {
        NodeRec& r = N(n);
        if (r.type == NodeType::Text || r.type == NodeType::Comment)
            m_arena.Release(std::string_view(r.text, r.textLen));
        for (uint32_t i = 0; i < r.attrCount; ++i)
            m_arena.Release(m_attrs[r.attrBegin + i].value);
        FreeAttributes(r.attrBegin, r.attrCount);
        // Both entries have to go with the node, as its id will be given to a new one. Otherwise
        // the new node would start with the value or the form of the old one.
        m_controls.erase(n);
        m_formOwners.erase(n);
        // The record is wiped and marked as freed before its id goes on the free list, so nothing
        // can reach the released strings through it.
        r = NodeRec{};
        r.type = NodeType::Comment;
        r.flags = kFreed;
        r.atom = kNoAtom;
        r.parent = r.firstChild = r.lastChild = r.nextSibling = r.prevSibling = kNoNode;
        m_freeNodes.push_back(n);
    }
    // Controls outside the subtree may still name a freed form as their owner. These entries are
    // dropped now, before the id can be given to a different node.
    for (auto it = m_formOwners.begin(); it != m_formOwners.end();)
        it = IsValid(it->second) ? std::next(it) : m_formOwners.erase(it);
}

uint32_t Document::AllocAttributes(uint32_t count)
{
    // Free runs are kept by their exact length and are not split or joined, so a run of three
    // serves a node with three attributes. If there is none, the list grows, which can move it and
    // end the life of references into it.
    auto it = m_freeAttrs.find(count);
    if (it != m_freeAttrs.end() && !it->second.empty()) {
        uint32_t begin = it->second.back();
        it->second.pop_back();
        return begin;
    }
    uint32_t begin = (uint32_t)m_attrs.size();
    m_attrs.resize(m_attrs.size() + count);
    return begin;
}

void Document::FreeAttributes(uint32_t begin, uint32_t count)
{
    if (count == 0)
        return;
    // Clears the names too, so a slot waiting for reuse matches no attribute. The values are not
    // released here: AddAttribute has just moved them, and FreeIfUnheld has released them itself.
    for (uint32_t i = 0; i < count; ++i)
        m_attrs[begin + i] = Attribute{kNoAtom, std::string_view()};
    m_freeAttrs[count].push_back(begin);
}

void Document::SetFormOwner(NodeId control, NodeId form)
{
    m_formOwners[control] = form;
}

std::string_view Document::Store(std::string_view s)
{
    return m_arena.Store(s);
}

// ---- well-known elements -------------------------------------------------------

NodeId Document::DocumentElement() const
{
    for (NodeId c = N(0).firstChild; c != kNoNode; c = N(c).nextSibling)
        if (N(c).type == NodeType::Element)
            return c;
    return kNoNode;
}

NodeId Document::Head() const
{
    NodeId html = DocumentElement();
    if (html == kNoNode)
        return kNoNode;
    for (NodeId c = N(html).firstChild; c != kNoNode; c = N(c).nextSibling)
        if (Is(c, Tag::Head))
            return c;
    return kNoNode;
}

NodeId Document::Body() const
{
    NodeId html = DocumentElement();
    if (html == kNoNode)
        return kNoNode;
    for (NodeId c = N(html).firstChild; c != kNoNode; c = N(c).nextSibling)
        if (Is(c, Tag::Body) || Is(c, Tag::Frameset))
            return c;
    return kNoNode;
}

NodeId Document::FirstElement(Tag tag, NodeId within) const
{
    // Searches the whole document when within is kNoNode. Otherwise it looks at the nodes below
    // within and not at within itself.
    NodeId start = within == kNoNode ? 0 : within;
    for (NodeId n = Next(start, within == kNoNode ? kNoNode : within); n != kNoNode; n = Next(n, within))
        if (Is(n, tag))
            return n;
    return kNoNode;
}

// ---- collections ----------------------------------------------------------------

std::vector<NodeId> Document::ElementsByTagName(std::string_view lowerName, NodeId within) const
{
    std::vector<NodeId> out;
    bool all = lowerName == "*";
    // A name that has no atom does not occur in the document, which gives an empty list without a
    // walk. The star matches every element, whatever its name.
    Atom a = all ? kNoAtom : FindAtom(Lower(lowerName));
    if (!all && a == kNoAtom)
        return out;
    NodeId start = within == kNoNode ? 0 : within;
    for (NodeId n = Next(start, within); n != kNoNode; n = Next(n, within))
        if (N(n).type == NodeType::Element && (all || N(n).atom == a))
            out.push_back(n);
    return out;
}

std::vector<NodeId> Document::AllElements() const
{
    return ElementsByTagName("*");
}

std::vector<NodeId> Document::Links() const
{
    std::vector<NodeId> out;
    for (NodeId n = Next(0); n != kNoNode; n = Next(n))
        if ((Is(n, Tag::A) || Is(n, Tag::Area)) && HasAttribute(n, "href"))
            out.push_back(n);
    return out;
}

std::vector<NodeId> Document::Images() const
{
    return ElementsByTagName("img");
}

std::vector<NodeId> Document::Forms() const
{
    return ElementsByTagName("form");
}

// ---- frames ---------------------------------------------------------------------

int Document::FrameIndexOf(NodeId element) const
{
    for (size_t i = 0; i < m_frames.size(); ++i)
        if (m_frames[i].element == element)
            return (int)i;
    return -1;
}

int Document::FrameIndexByName(std::string_view name) const
{
    // Frames without a name must not be found by an empty one. The comparison is exact, so case
    // matters.
    if (name.empty())
        return -1;
    for (size_t i = 0; i < m_frames.size(); ++i)
        if (m_frames[i].name == name)
            return (int)i;
    return -1;
}

// ---- in-page links -----------------------------------------------------------

namespace {

// %XX escapes decoded; a malformed escape stays as written.
std::string PercentDecode(std::string_view s)
{
    auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Both digits must be there and be hexadecimal: "%41" gives "A", while "%4" at the end and
        // "%zz" stay as they are.
        if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
            out += (char)(hex(s[i + 1]) * 16 + hex(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

NodeId Document::FragmentTarget(std::string_view fragment) const
{
    if (fragment.empty())
        return kNoNode;
    auto find = [this](std::string_view name) {
        NodeId named = kNoNode;
        for (NodeId n = Next(0); n != kNoNode; n = Next(n)) {
            if (!IsElement(n))
                continue;
            // name is never empty, so an absent attribute ("") cannot match.
            if (GetAttribute(n, "id") == name)
                return n;
            // The first anchor with this name is only remembered, and the walk goes on. An element
            // with a matching id wins even if it comes later in the page.
            if (named == kNoNode && Is(n, Tag::A) && GetAttribute(n, "name") == name)
                named = n;
        }
        return named;
    };
    // Tried as written first, so an id that itself contains a percent sign can be found; the
    // decoded form is tried only if that fails.
    NodeId n = find(fragment);
    if (n == kNoNode && fragment.find('%') != std::string_view::npos)
        n = find(PercentDecode(fragment));
    return n;
}

// ---- form controls ------------------------------------------------------------

namespace {
bool IsFormControl(const Document& d, NodeId n)
{
    switch (d.TagOf(n)) {
    case Tag::Input: case Tag::Select: case Tag::Textarea: case Tag::Button:
        return true;
    default:
        return false;
    }
}
}  // namespace

NodeId Document::FormOf(NodeId control) const
{
    // Three sources in order of rank: a form named by id in the attribute, the closest form around
    // the control, and the owner recorded with SetFormOwner. An attribute that names no existing
    // form is passed over, and the next source decides.
    std::string_view formId = GetAttribute(control, "form");
    if (!formId.empty()) {
        for (NodeId n = Next(0); n != kNoNode; n = Next(n))
            if (Is(n, Tag::Form) && GetAttribute(n, "id") == formId)
                return n;
    }
    for (NodeId p = N(control).parent; p != kNoNode; p = N(p).parent)
        if (Is(p, Tag::Form))
            return p;
    auto it = m_formOwners.find(control);
    return it == m_formOwners.end() ? kNoNode : it->second;
}

std::vector<NodeId> Document::FormElements(NodeId form) const
{
    std::vector<NodeId> out;
    // The short way holds only while no control can belong to a form it does not lie in. A nested
    // form is skipped with all its content, since FormOf would give those controls to the inner
    // form.
    if (m_formOwners.empty() && !m_formAttributes) {
        // The common case: the controls are the form's descendants, less
        // those of a form nested in it.
        NodeId n = Next(form, form);
        while (n != kNoNode) {
            if (Is(n, Tag::Form)) {
                n = NextSkippingChildren(n, form);
                continue;
            }
            if (IsFormControl(*this, n))
                out.push_back(n);
            n = Next(n, form);
        }
        return out;
    }
    // Asks FormOf for every control of the document, because they can be anywhere. Both ways list
    // the controls in document order, which is also the order in which they are submitted.
    for (NodeId n = Next(0); n != kNoNode; n = Next(n))
        if (IsFormControl(*this, n) && FormOf(n) == form)
            out.push_back(n);
    return out;
}

std::string Document::ControlType(NodeId control) const
{
    switch (TagOf(control)) {
    case Tag::Input: {
        static const char* const kTypes[] = {"text", "password", "checkbox", "radio", "submit", "reset",
                                             "button", "hidden", "image", "file", "email", "search",
                                             "tel", "url", "number"};
        // Case and surrounding blanks do not matter, so " CheckBox " is a checkbox. A missing or
        // unknown type becomes "text", so callers can compare the result with fixed names.
        std::string t = Lower(Trim(GetAttribute(control, "type")));
        for (const char* k : kTypes)
            if (t == k)
                return t;
        return "text";
    }
    case Tag::Select:
        return HasAttribute(control, "multiple") ? "select-multiple" : "select-one";
    case Tag::Textarea:
        return "textarea";
    case Tag::Button: {
        std::string t = Lower(Trim(GetAttribute(control, "type")));
        return t == "reset" || t == "button" ? t : "submit";
    }
    default:
        return std::string();
    }
}

Document::ControlState& Document::StateFor(NodeId id)
{
    // Creates the state if the control has none yet. FindState is for readers: it gives null and
    // leaves the map as it is.
    return m_controls[id];
}

const Document::ControlState* Document::FindState(NodeId id) const
{
    auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : &it->second;
}

// The current value if one was set, and the one from the page otherwise. For a select it is the
// value of the chosen option, or empty when none is chosen.
std::string Document::ControlValue(NodeId control) const
{
    Tag t = TagOf(control);
    if (t == Tag::Select) {
        std::vector<NodeId> options = SelectOptions(control);
        int i = SelectedIndex(control);
        return i >= 0 && (size_t)i < options.size() ? OptionValue(options[i]) : std::string();
    }
    if (t == Tag::Option)
        return OptionValue(control);
    // The flag decides, not the content of the state, so a field that was emptied gives an empty
    // string and not its default again.
    if (N(control).flags & kUserValue) {
        const ControlState* s = FindState(control);
        return s ? s->value : std::string();
    }
    if (t == Tag::Textarea)
        return TextContent(control);
    if (t == Tag::Input) {
        std::string type = ControlType(control);
        // A box without a value attribute sends "on". One whose attribute is empty sends an empty
        // value.
        if ((type == "checkbox" || type == "radio") && !HasAttribute(control, "value"))
            return "on";
    }
    return std::string(GetAttribute(control, "value"));
}

void Document::SetControlValue(NodeId control, std::string_view utf8)
{
    if (Is(control, Tag::Select)) {
        // A select has no text of its own: the first option with this value is chosen, and if none
        // has it the choice is cleared.
        std::vector<NodeId> options = SelectOptions(control);
        for (size_t i = 0; i < options.size(); ++i) {
            if (OptionValue(options[i]) == utf8) {
                SetSelectedIndex(control, (int)i);
                return;
            }
        }
        SetSelectedIndex(control, -1);
        return;
    }
    StateFor(control).value = std::string(utf8);
    N(control).flags |= kUserValue;
}

bool Document::DefaultChecked(NodeId control) const
{
    return HasAttribute(control, Is(control, Tag::Option) ? "selected" : "checked");
}

bool Document::ControlChecked(NodeId control) const
{
    // kUserChecked says that the state was set since the page was loaded; kCheckedState then holds
    // it. Without the first flag the attribute of the page decides.
    if (N(control).flags & kUserChecked)
        return (N(control).flags & kCheckedState) != 0;
    return DefaultChecked(control);
}

void Document::SetControlChecked(NodeId control, bool checked)
{
    // Checking a radio button turns off the others of its group: those with the same name and the
    // same form, wherever they are in the document. Buttons outside any form are a group among
    // themselves. A button without a name has no group. Unchecking leaves the rest alone.
    if (checked && Is(control, Tag::Input) && ControlType(control) == "radio") {
        std::string_view name = GetAttribute(control, "name");
        NodeId form = FormOf(control);
        if (!name.empty()) {
            for (NodeId n = Next(0); n != kNoNode; n = Next(n)) {
                if (n != control && Is(n, Tag::Input) && GetAttribute(n, "name") == name &&
                    ControlType(n) == "radio" && FormOf(n) == form) {
                    N(n).flags = (uint8_t)((N(n).flags | kUserChecked) & ~kCheckedState);
                }
            }
        }
    }
    N(control).flags |= kUserChecked;
    if (checked)
        N(control).flags |= kCheckedState;
    else
        N(control).flags = (uint8_t)(N(control).flags & ~kCheckedState);
}

std::vector<NodeId> Document::SelectOptions(NodeId select) const
{
    std::vector<NodeId> out;
    NodeId n = Next(select, select);
    while (n != kNoNode) {
        // Nothing inside an option is searched, and a select nested in this one keeps its options
        // to itself. Options inside other elements, such as groups, are found.
        if (Is(n, Tag::Option)) {
            out.push_back(n);
            n = NextSkippingChildren(n, select);
        } else if (Is(n, Tag::Select)) {
            n = NextSkippingChildren(n, select);
        } else {
            n = Next(n, select);
        }
    }
    return out;
}

int Document::SelectedIndex(NodeId select) const
{
    std::vector<NodeId> options = SelectOptions(select);
    bool multiple = HasAttribute(select, "multiple");
    const ControlState* s = FindState(select);
    // A choice that was set counts before the attributes of the options; -2 means that none was
    // set and -1 that nothing is chosen. An index past the end, as after options were removed,
    // gives -1.
    if (!multiple && s && s->selected != -2)
        return s->selected < (int)options.size() ? s->selected : -1;
    int found = -1;
    for (size_t i = 0; i < options.size(); ++i) {
        // If the second and third of three options are marked as selected, a single select gives
        // 2, because the last one wins, and a multiple one gives 1, its first.
        if (ControlChecked(options[i])) {
            if (multiple)
                return (int)i;
            found = (int)i;
        }
    }
    // A select that takes one choice shows its first option when the page marks none. One that
    // takes several may have nothing chosen and gives -1.
    if (found < 0 && !multiple && !options.empty())
        found = 0;
    return found;
}

void Document::SetSelectedIndex(NodeId select, int index)
{
    std::vector<NodeId> options = SelectOptions(select);
    // An index out of range clears the choice. In a single select it is kept in the state of the
    // select; in a multiple one it is spread over the flags of the options, so that only this one
    // stays chosen.
    if (index < -1 || index >= (int)options.size())
        index = -1;
    if (!HasAttribute(select, "multiple")) {
        StateFor(select).selected = index;
        return;
    }
    for (size_t i = 0; i < options.size(); ++i)
        SetControlChecked(options[i], (int)i == index);
}

std::string Document::OptionValue(NodeId option) const
{
    // The attribute counts even when it is empty. Without it the text of the option is its value,
    // with white space collapsed.
    if (HasAttribute(option, "value"))
        return std::string(GetAttribute(option, "value"));
    return CollapseSpaces(TextContent(option));
}

FormSubmission Document::BuildSubmission(NodeId form, NodeId submitter) const
{
    FormSubmission sub;
    // Names and values are sent in the charset of the page. An unknown charset and both UTF-16
    // forms are replaced by UTF-8, since the pairs are joined as single bytes.
    UINT cp = CodePageFromCharset(m_charset);
    if (cp == 0 || cp == kCodePageUtf16Le || cp == kCodePageUtf16Be)
        cp = kCodePageUtf8;
    std::string pairs;
    auto add = [&](std::string_view name, std::string_view value) {
        if (!pairs.empty())
            pairs += '&';
        // Converted to the charset first and percent-encoded after that, because the escapes stand
        // for bytes of the charset and not for characters.
        pairs += FormUrlEncode(EncodeFromUtf8(name, cp));
        pairs += '=';
        pairs += FormUrlEncode(EncodeFromUtf8(value, cp));
    };
    for (NodeId c : FormElements(form)) {
        if (HasAttribute(c, "disabled"))
            continue;
        std::string_view name = GetAttribute(c, "name");
        std::string type = ControlType(c);
        if (type == "image") {
            // An image button sends a position instead of a value, and only if it was the one
            // used. There is no point to report here, so both parts are 0: a button named "go"
            // sends go.x=0&go.y=0, and one without a name x=0&y=0.
            if (c == submitter) {
                std::string prefix = name.empty() ? std::string() : std::string(name) + ".";
                add(prefix + "x", "0");
                add(prefix + "y", "0");
            }
            continue;
        }
        if (name.empty())
            continue;
        if (type == "submit" || type == "reset" || type == "button") {
            // Of the buttons just the one that submitted the form is sent, so the receiver can
            // tell which it was.
            if (c == submitter && type == "submit")
                add(name, ControlValue(c));
            continue;
        }
        if (type == "checkbox" || type == "radio") {
            if (ControlChecked(c))
                add(name, ControlValue(c));
            continue;
        }
        if (type == "file")
            continue;
        if (type == "select-multiple") {
            // Each chosen option gives a pair of its own under the same name, and with none chosen
            // the control is not sent.
            for (NodeId o : SelectOptions(c))
                if (ControlChecked(o))
                    add(name, OptionValue(o));
            continue;
        }
        if (type == "select-one") {
            if (SelectedIndex(c) >= 0)
                add(name, ControlValue(c));
            continue;
        }
        std::string value = ControlValue(c);
        if (type == "textarea") {
            // Line breaks go out as CR LF whatever the page held.
            std::string norm;
            for (size_t i = 0; i < value.size(); ++i) {
                if (value[i] == '\r') {
                    norm += "\r\n";
                    if (i + 1 < value.size() && value[i + 1] == '\n')
                        ++i;
                } else if (value[i] == '\n') {
                    norm += "\r\n";
                } else {
                    norm += value[i];
                }
            }
            value.swap(norm);
        }
        add(name, value);
    }

    std::string_view action = Trim(GetAttribute(form, "action"));
    // Without an action the form goes to the address of the page itself, and a relative action is
    // resolved against the base address.
    std::string url = action.empty() ? m_url : ResolveUrl(BaseUrl(), action);
    sub.target = std::string(GetAttribute(form, "target"));
    if (EqualsNoCase(Trim(GetAttribute(form, "method")), "post")) {
        sub.method = "POST";
        sub.contentType = "application/x-www-form-urlencoded";
        sub.body = pairs;
        sub.url = url;
    } else {
        sub.method = "GET";
        std::string_view noFragment = StripFragment(url);
        // The pairs replace a query that the action already has, and the fragment goes back to the
        // end: "/s?old=1#top" with the pairs "q=a" gives "/s?q=a#top". For POST the address stays
        // whole and the pairs travel in the body.
        std::string_view fragment = std::string_view(url).substr(noFragment.size());
        size_t q = noFragment.find('?');
        std::string_view head = q == std::string_view::npos ? noFragment : noFragment.substr(0, q);
        sub.url = std::string(head) + "?" + pairs + std::string(fragment);
    }
    return sub;
}

void Document::ResetForm(NodeId form)
{
    for (NodeId c : FormElements(form)) {
        // Nothing has to be written to get the defaults back. With the state and the flags gone,
        // ControlValue, ControlChecked and SelectedIndex read the attributes and text of the page
        // again. The options of a select carry flags of their own and must be cleared as well.
        m_controls.erase(c);
        N(c).flags = (uint8_t)(N(c).flags & ~(kUserValue | kUserChecked | kCheckedState));
        if (Is(c, Tag::Select))
            for (NodeId o : SelectOptions(c))
                N(o).flags = (uint8_t)(N(o).flags & ~(kUserChecked | kCheckedState));
    }
}

// ---- text ---------------------------------------------------------------------------

void Document::WriteInnerText(NodeId id, std::string& out, bool rangeOnly, const DomRange* range) const
{
    TextSink sink(out);
    // Range ends as walk events: "before node X" or "at the end of E", or a
    // text node and offset.
    struct Mark { NodeId before = kNoNode; NodeId endOf = kNoNode; NodeId text = kNoNode; uint32_t offset = 0; };
    // Turns a position into something the walk can meet. For an element with two children, offset
    // 1 becomes "before the second child", and offset 2 or more becomes "at the end of the
    // element". In a text the offset is limited to its length. A position without a valid node
    // gives a mark that matches nothing.
    auto toMark = [&](const DomPosition& p) {
        Mark m;
        if (p.node == kNoNode || !IsValid(p.node))
            return m;
        if (N(p.node).type == NodeType::Text || N(p.node).type == NodeType::Comment) {
            m.text = p.node;
            m.offset = std::min<uint32_t>(p.offset, N(p.node).textLen);
            return m;
        }
        NodeId c = N(p.node).firstChild;
        for (uint32_t i = 0; i < p.offset && c != kNoNode; ++i)
            c = N(c).nextSibling;
        if (c != kNoNode)
            m.before = c;
        else
            m.endOf = p.node;
        return m;
    };
    Mark startMark, endMark;
    bool inside = !rangeOnly;
    if (rangeOnly) {
        startMark = toMark(range->start);
        endMark = toMark(range->end);
    }
    // Counts the preformatted elements around id, so the text of a span inside a pre keeps its
    // white space. The walk adds those it enters and takes them off again as it leaves.
    int preDepth = 0;
    for (NodeId p = N(id).parent; p != kNoNode; p = N(p).parent)
        if (IsPreformatted(TagOf(p)))
            ++preDepth;

    auto enter = [&](NodeId n) -> bool {  // FALSE: stop the walk
        if (rangeOnly) {
            // The end is tested before the start, so the node that a range stops in front of adds
            // nothing. Until the start has been met, inside is false and neither text nor breaks
            // reach the sink.
            if (n == endMark.before)
                return false;
            if (n == startMark.before)
                inside = true;
        }
        const NodeRec& r = N(n);
        if (r.type == NodeType::Text) {
            if (r.flags & kHidden)
                return true;
            std::string_view s(r.text, r.textLen);
            size_t a = 0, b = s.size();
            bool stop = false;
            if (rangeOnly) {
                // Start and end can lie in the same text, in which case both limits apply to it:
                // offsets 2 and 5 give the three bytes between them. After the text that holds the
                // end, the walk stops.
                if (n == startMark.text) {
                    inside = true;
                    a = startMark.offset;
                }
                if (n == endMark.text) {
                    b = endMark.offset;
                    stop = true;
                }
                if (!inside || a > b)
                    return !stop;
            }
            sink.Text(s.substr(a, b - a), preDepth > 0);
            return !stop;
        }
        if (r.type != NodeType::Element || !inside)
            return true;
        Tag t = TagOf(n);
        if (t == Tag::Br)
            sink.LineBreak();
        else if (IsBlock(t))
            sink.Block();
        else if (t == Tag::Td || t == Tag::Th)
            sink.Gap();
        return true;
    };
    auto leave = [&](NodeId n) -> bool {
        // A range that ends here stops before the element's closing break is asked for. One that
        // starts here begins with what follows the element.
        if (rangeOnly && n == endMark.endOf)
            return false;
        if (rangeOnly && n == startMark.endOf)
            inside = true;
        if (inside && IsBlock(TagOf(n)))
            sink.Block();
        if (IsPreformatted(TagOf(n)))
            --preDepth;
        return true;
    };

    NodeId n = id;
    bool first = true;
    while (n != kNoNode) {
        bool descend = true;
        if (first && N(n).type == NodeType::Document) {
            first = false;
        } else {
            first = false;
            if (!enter(n))
                break;
            if (N(n).type == NodeType::Element && IsPreformatted(TagOf(n)))
                ++preDepth;
            descend = N(n).type == NodeType::Element || N(n).type == NodeType::Document;
        }
        if (descend && N(n).firstChild != kNoNode) {
            n = N(n).firstChild;
            continue;
        }
        // No children: leave n and every ancestor whose last child we are.
        bool stopped = false;
        // Climbs from a node that has no children to visit. Each element on the way gets its leave
        // call, which balances preDepth and breaks the line after a block, until one with a next
        // sibling is found or id itself has been left.
        while (n != kNoNode) {
            if (N(n).type == NodeType::Element && !leave(n)) {
                stopped = true;
                break;
            }
            if (n == id) {
                n = kNoNode;
                break;
            }
            if (N(n).nextSibling != kNoNode) {
                n = N(n).nextSibling;
                break;
            }
            n = N(n).parent;
        }
        if (stopped)
            break;
    }
    sink.Finish();
}

std::string Document::InnerText(NodeId id) const
{
    std::string out;
    WriteInnerText(id, out, false, nullptr);
    return out;
}

std::string Document::TextContent(NodeId id) const
{
    std::string out;
    // The plain text of all text nodes below id, hidden ones included and white space as it is. A
    // text node passed as id gives an empty string, because the walk starts below it.
    for (NodeId n = Next(id, id); n != kNoNode; n = Next(n, id))
        if (N(n).type == NodeType::Text)
            out.append(N(n).text, N(n).textLen);
    return out;
}

std::string Document::RangeText(const DomRange& range) const
{
    std::string out;
    // An empty or reversed range gives no text. The walk starts at the root, so that blocks and
    // pre elements around the range are taken into account.
    if (range.start.node == kNoNode || range.end.node == kNoNode || ComparePositions(range.start, range.end) >= 0)
        return out;
    WriteInnerText(0, out, true, &range);
    return out;
}

int Document::ComparePositions(const DomPosition& a, const DomPosition& b) const
{
    // Offsets mean bytes in a text and child numbers in an element, and within one node they
    // compare directly either way.
    if (a.node == b.node)
        return a.offset < b.offset ? -1 : a.offset > b.offset ? 1 : 0;
    // Paths from the root; the first place they differ orders them.
    auto path = [&](NodeId n) {
        std::vector<NodeId> p;
        for (; n != kNoNode; n = N(n).parent)
            p.push_back(n);
        std::reverse(p.begin(), p.end());
        return p;
    };
    std::vector<NodeId> pa = path(a.node), pb = path(b.node);
    size_t i = 0;
    while (i < pa.size() && i < pb.size() && pa[i] == pb[i])
        ++i;
    auto childIndex = [&](NodeId n) {
        uint32_t k = 0;
        for (NodeId c = N(n).prevSibling; c != kNoNode; c = N(c).prevSibling)
            ++k;
        return k;
    };
    // Example: a is offset 1 in a list and b lies inside its third item, whose index is 2. As 1 is
    // not greater than 2, a comes first. With offset 3 it would come after that item. The branch
    // below is the same with the roles exchanged.
    if (i == pa.size()) {
        // a.node contains b.node: a is an element position at child a.offset.
        uint32_t k = childIndex(pb[i]);
        return a.offset <= k ? -1 : 1;
    }
    if (i == pb.size()) {
        uint32_t k = childIndex(pa[i]);
        return b.offset <= k ? 1 : -1;
    }
    // The paths part at two children of the same node, and whichever reaches the other along
    // nextSibling comes first. Nodes in different trees have no common parent, and the answer is
    // then 1 in either order.
    for (NodeId c = pa[i]; c != kNoNode; c = N(c).nextSibling)
        if (c == pb[i])
            return -1;
    return 1;
}

// The shown text flattened with its map back to nodes, as FindText reads
// it. A segment covers flat bytes that are the node's bytes one to one from
// `offset`; a synthetic segment (a collapsed run or a block gap) maps every
// byte to the same place. Kept until the tree or a text changes, because a
// find that steps through a page asks for every occurrence in turn.
struct Document::FindIndex {
    // The text "Hello", three blanks and "world" gives the flat text "Hello world" in three
    // segments: flat 0 at offset 0, flat 5 at offset 5 as a synthetic one, and flat 6 at offset 8.
    // The list is sorted by flatStart, which the binary search in FindText needs.
    struct Segment { size_t flatStart; NodeId node; uint32_t offset; bool synthetic; };
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    uint64_t version = 0;
    std::string flat;
    std::string folded;  // flat case-folded; made by the first find without match case
    bool bFolded = false;
    std::vector<Segment> segs;
    // Per node: its first segment and one past its last one of its own text
    // (the block gap that may follow it is not counted); kNone when none.
    std::vector<uint32_t> firstSeg;
    std::vector<uint32_t> endSeg;
    // Per node: its number in a pre-order walk from the root; kNone for a
    // node out of the tree.
    std::vector<uint32_t> seq;
};

const Document::FindIndex& Document::Index() const
{
    // Fit for use as long as the version is unchanged, so every change to the tree or a text must
    // advance m_version. The method is const but replaces m_findIndex, and a reference it returned
    // earlier ends when the index is rebuilt.
    if (m_findIndex && m_findIndex->version == m_version)
        return *m_findIndex;
    auto index = std::make_unique<FindIndex>();
    FindIndex& x = *index;
    x.version = m_version;
    x.firstSeg.assign(m_count, FindIndex::kNone);
    x.endSeg.assign(m_count, FindIndex::kNone);
    x.seq.assign(m_count, FindIndex::kNone);
    x.seq[0] = 0;
    uint32_t nSeq = 1;
    std::string& flat = x.flat;
    auto& segs = x.segs;
    NodeId lastText = kNoNode;
    bool gap = false;
    // Whether a node sits inside pre, filled as the walk reaches it (a parent
    // is always reached before its children).
    std::vector<uint8_t> inPre(m_count, 0);
    for (NodeId n = Next(0); n != kNoNode; n = Next(n)) {
        const NodeRec& r = N(n);
        x.seq[n] = nSeq++;
        if (r.parent != kNoNode)
            inPre[n] = (uint8_t)(inPre[r.parent] || IsPreformatted(TagOf(r.parent)));
        if (r.type == NodeType::Element) {
            Tag t = TagOf(n);
            if (IsBlock(t) || t == Tag::Br || t == Tag::Td || t == Tag::Th)
                gap = true;
        } else if (r.type == NodeType::Text && !(r.flags & kHidden)) {
            bool pre = inPre[n] != 0;
            std::string_view s(r.text, r.textLen);
            // Two texts with a block edge, a br or a cell between them must not run together:
            // paragraphs "ab" and "cd" give "ab cd". The added blank points to the end of the
            // earlier text. It is entered before first is taken, so that neither text counts it as
            // its own.
            if (gap && lastText != kNoNode && !flat.empty() && flat.back() != ' ') {
                segs.push_back({flat.size(), lastText, N(lastText).textLen, true});
                flat += ' ';
            }
            gap = false;
            size_t first = segs.size();
            size_t i = 0;
            bool open = false;
            while (i < s.size()) {
                unsigned char c = (unsigned char)s[i];
                if (IsSpace(c)) {
                    size_t j = i;
                    // Outside pre this takes the whole run, and the run adds a blank only if the
                    // flat text does not already end in one. Inside pre it takes one character at
                    // a time, and each gives a blank of its own.
                    while (j < s.size() && IsSpace((unsigned char)s[j]) && (!pre || j == i))
                        ++j;
                    if (pre || flat.empty() || flat.back() != ' ') {
                        segs.push_back({flat.size(), n, (uint32_t)i, true});
                        flat += ' ';
                    }
                    open = false;
                    i = j;
                    continue;
                }
                if (!open) {
                    segs.push_back({flat.size(), n, (uint32_t)i, false});
                    open = true;
                }
                flat += (char)c;
                ++i;
            }
            // A text that added nothing, for example blanks right after a blank, keeps kNone.
            // Searches then go on to the next node that has a segment.
            if (segs.size() > first) {
                x.firstSeg[n] = (uint32_t)first;
                x.endSeg[n] = (uint32_t)segs.size();
            }
            lastText = n;
        }
    }
    m_findIndex = std::move(index);
    return *m_findIndex;
}

// Gives a pair that sorts positions in document order by ordinary comparison, without building
// paths as ComparePositions does. A position without a valid node counts as the start of the
// document, and a node outside the tree has the number kNone.
std::pair<uint32_t, uint32_t> Document::PositionOrder(const DomPosition& pos) const
{
    if (pos.node == kNoNode || !IsValid(pos.node))
        return {0, 0};
    const std::vector<uint32_t>& seq = Index().seq;
    const NodeRec& r = N(pos.node);
    if (r.type == NodeType::Text || r.type == NodeType::Comment)
        return {seq[pos.node], pos.offset};
    // An element position: just before child `offset`, or after the last one.
    NodeId c = r.firstChild;
    for (uint32_t k = 0; c != kNoNode && k < pos.offset; ++k)
        c = N(c).nextSibling;
    if (c != kNoNode)
        return {seq[c], 0};
    // After the last child means after everything inside it, so the deepest last node is taken
    // with the largest offset there is. An element without children gives its own number with 1,
    // which puts it behind the position in front of the element, whose second part is 0.
    NodeId last = pos.node;
    while (N(last).lastChild != kNoNode)
        last = N(last).lastChild;
    return {seq[last], last == pos.node ? 1u : 0xFFFFFFFFu};
}

DomRange Document::FindText(std::string_view what, unsigned flags, DomPosition from) const
{
    DomRange none;
    // The needle with white space runs as one space; valid UTF-8, so a
    // match never starts or ends inside a character.
    std::string needle;
    bool space = false;
    // The needle gets the same treatment as the page text, or a phrase typed with two blanks would
    // not match. Blanks at either end are kept as one, so a search for " a" does ask for a blank
    // before the letter.
    for (char c : SanitizeUtf8(what)) {
        if (IsSpace((unsigned char)c)) {
            space = true;
            continue;
        }
        if (space)
            needle += ' ';
        space = false;
        needle += c;
    }
    if (space)
        needle += ' ';
    if (needle.empty())
        return none;

    const FindIndex& x = Index();
    if (x.flat.empty())
        return none;
    const auto& segs = x.segs;
    auto hasSeg = [&](NodeId n) { return x.firstSeg[n] != FindIndex::kNone; };
    // The folded copy is made once and kept with the index, so stepping through matches does not
    // fold the page again. Folding keeps the byte length, and positions in either text therefore
    // fit the same segments.
    if (!(flags & kFindMatchCase) && !x.bFolded) {
        m_findIndex->folded = x.flat;
        FoldInPlace(m_findIndex->folded);
        m_findIndex->bFolded = true;
    }
    const std::string& hay = (flags & kFindMatchCase) ? x.flat : x.folded;
    if (!(flags & kFindMatchCase))
        FoldInPlace(needle);

    // Flat index of a position: the first text at or after it.
    auto flatIndexOf = [&](DomPosition p, bool atEndIfNone) -> size_t {
        // With no starting point a search forwards begins at the start and one backwards at the
        // end, which is what atEndIfNone tells apart.
        if (p.node == kNoNode || !IsValid(p.node))
            return atEndIfNone ? hay.size() : 0;
        NodeId t = p.node;
        uint32_t off = p.offset;
        if (N(t).type != NodeType::Text) {
            NodeId c = N(t).firstChild;
            for (uint32_t i = 0; i < off && c != kNoNode; ++i)
                c = N(c).nextSibling;
            // From an element position the search goes on to the child at that offset or, past the
            // last child, to what follows the element. It then moves on to the first node that has
            // text in the index.
            t = c != kNoNode ? c : NextSkippingChildren(p.node);
            off = 0;
            while (t != kNoNode && !hasSeg(t))
                t = Next(t);
            if (t == kNoNode)
                return hay.size();
        }
        if (!hasSeg(t)) {
            NodeId u = Next(t);
            while (u != kNoNode && !hasSeg(u))
                u = Next(u);
            return u == kNoNode ? hay.size() : segs[x.firstSeg[u]].flatStart;
        }
        // The node's last segment that starts at or before the offset.
        size_t k0 = x.firstSeg[t], kEnd = x.endSeg[t];
        auto it = std::upper_bound(segs.begin() + (std::ptrdiff_t)k0, segs.begin() + (std::ptrdiff_t)kEnd, off,
                                   [](uint32_t o, const FindIndex::Segment& sg) { return o < sg.offset; });
        // In the example of "Hello", three blanks and "world", offset 9 falls in the last segment
        // and gives 6 + (9 - 8) = 7. Offset 6 lies within the run of blanks and gives 6, the start
        // of "world". An offset before the first segment gives the start of that segment, and one
        // past the end is limited to the end of its segment.
        size_t k = (size_t)(it - segs.begin());
        if (k == k0)
            return segs[k0].flatStart;
        --k;
        size_t segEnd = k + 1 < segs.size() ? segs[k + 1].flatStart : hay.size();
        if (segs[k].synthetic)
            return segs[k].offset == off ? segs[k].flatStart : segEnd;
        return std::min(segs[k].flatStart + (off - segs[k].offset), segEnd);
    };
    // Turns a flat index back into a node and offset. An end is looked up by its last matched byte
    // and then moved on by one. For "ab" in "ab cd" that gives offset 2 in the first text; looking
    // up the index itself would land on the blank between the paragraphs.
    auto positionOf = [&](size_t flatIndex, bool isEnd) -> DomPosition {
        // The segment holding flatIndex (or flatIndex-1 for an end).
        size_t at = isEnd ? flatIndex - 1 : flatIndex;
        size_t lo = 0, hi = segs.size();
        while (hi - lo > 1) {
            size_t mid = (lo + hi) / 2;
            if (segs[mid].flatStart <= at)
                lo = mid;
            else
                hi = mid;
        }
        const FindIndex::Segment& s = segs[lo];
        if (s.synthetic) {
            uint32_t off = s.offset;
            if (isEnd && off < N(s.node).textLen) {
                // A collapsed run: the end goes past the whole run.
                std::string_view t = Text(s.node);
                while (off < t.size() && IsSpace((unsigned char)t[off]))
                    ++off;
            }
            return DomPosition{s.node, off};
        }
        uint32_t off = s.offset + (uint32_t)(at - s.flatStart) + (isEnd ? 1 : 0);
        return DomPosition{s.node, off};
    };
    auto wholeWord = [&](size_t pos) {
        if (!(flags & kFindWholeWord))
            return true;
        // An edge counts as inside a word only when the bytes on both sides of it are word bytes.
        // "cat" is therefore refused in "concat" and accepted in "(cat)", and a needle that starts
        // or ends with punctuation passes on that side.
        if (pos > 0 && IsWordByte((unsigned char)hay[pos - 1]) && IsWordByte((unsigned char)needle.front()))
            return false;
        size_t end = pos + needle.size();
        if (end < hay.size() && IsWordByte((unsigned char)hay[end]) && IsWordByte((unsigned char)needle.back()))
            return false;
        // Not inside a multi-byte character.
        if (pos < hay.size() && ((unsigned char)hay[pos] & 0xC0) == 0x80)
            return false;
        return true;
    };
    auto onBoundary = [&](size_t pos) { return pos >= hay.size() || ((unsigned char)hay[pos] & 0xC0) != 0x80; };

    size_t found = std::string::npos;
    if (flags & kFindBackwards) {
        // A match must end at or before the starting point, so going on from the start of the last
        // match gives the one before it and not the same again. If less text than the needle lies
        // before that point, there can be none.
        size_t limit = flatIndexOf(from, true);
        if (limit < needle.size())
            return none;
        size_t pos = limit - needle.size();
        while (true) {
            pos = hay.rfind(needle, pos);
            if (pos == std::string::npos)
                break;
            if (wholeWord(pos) && onBoundary(pos)) {
                found = pos;
                break;
            }
            // The position is unsigned: stepping back from 0 would wrap to the largest value and
            // start again from the end.
            if (pos == 0)
                break;
            --pos;
        }
    } else {
        size_t pos = flatIndexOf(from, false);
        while (pos <= hay.size()) {
            pos = hay.find(needle, pos);
            if (pos == std::string::npos)
                break;
            if (wholeWord(pos) && onBoundary(pos)) {
                found = pos;
                break;
            }
            // Moves on by one byte rather than by the length of the needle, since a good match may
            // overlap the one just refused.
            ++pos;
        }
    }
    if (found == std::string::npos)
        return none;
    DomRange r;
    r.start = positionOf(found, false);
    r.end = positionOf(found + needle.size(), true);
    return r;
}

// ---- output ---------------------------------------------------------------------

std::string Document::Serialize() const
{
    // The doctype is always this one, whatever the page had, because the tree does not keep it as
    // a node.
    std::string out = "<!DOCTYPE html>\n";
    WriteHtml(0, false, out);
    return out;
}

std::string Document::OuterHtml(NodeId id) const
{
    std::string out;
    WriteHtml(id, true, out);
    return out;
}

std::string Document::InnerHtml(NodeId id) const
{
    std::string out;
    WriteHtml(id, false, out);
    return out;
}

void Document::WriteHtml(NodeId top, bool withTop, std::string& out) const
{
    // The document node fits none of the cases, so writing from node 0 gives just its content.
    // Hidden text is written like any other.
    auto open = [&](NodeId n) {
        const NodeRec& r = N(n);
        if (r.type == NodeType::Element) {
            out += '<';
            out += AtomName(r.atom);
            for (uint32_t i = 0; i < r.attrCount; ++i) {
                const Attribute& a = m_attrs[r.attrBegin + i];
                out += ' ';
                out += AtomName(a.name);
                out += "=\"";
                AppendEscaped(out, a.value, true);
                out += '"';
            }
            out += '>';
            // The parser drops a newline right after these tags: write one
            // more so a leading newline of the text survives.
            Tag t = TagOf(n);
            if ((t == Tag::Pre || t == Tag::Textarea || t == Tag::Listing) && r.firstChild != kNoNode &&
                N(r.firstChild).type == NodeType::Text && N(r.firstChild).textLen > 0 && N(r.firstChild).text[0] == '\n')
                out += '\n';
        } else if (r.type == NodeType::Text) {
            if (r.parent != kNoNode && IsRawTextTag(TagOf(r.parent)))
                out.append(r.text, r.textLen);
            else
                AppendEscaped(out, std::string_view(r.text, r.textLen), false);
        } else if (r.type == NodeType::Comment) {
            out += "<!--";
            out.append(r.text, r.textLen);
            out += "-->";
        }
    };
    auto close = [&](NodeId n) {
        if (N(n).type == NodeType::Element && !IsVoid(TagOf(n))) {
            out += "</";
            out += AtomName(N(n).atom);
            out += '>';
        }
    };
    if (withTop)
        open(top);
    NodeId n = N(top).firstChild;
    while (n != kNoNode) {
        open(n);
        if (N(n).firstChild != kNoNode) {
            n = N(n).firstChild;
            continue;
        }
        // Closes each finished element on the way up to the next sibling. The climb stops at top
        // without closing it, because its own end tag is written at the end and only when withTop
        // asks for it.
        while (n != kNoNode && n != top) {
            close(n);
            if (N(n).nextSibling != kNoNode) {
                n = N(n).nextSibling;
                break;
            }
            n = N(n).parent;
        }
        if (n == top)
            break;
    }
    if (withTop)
        close(top);
}

std::vector<NodeId> Document::ImportChildren(NodeId parent, NodeId before, const Document& src, NodeId srcParent)
{
    // Copies the children of srcParent with everything below them and returns the ids of the
    // topmost copies in order. Only what the page itself holds comes along: typed values, checked
    // states and holds stay with the source.
    std::vector<NodeId> top;
    // Pairs of (source node, copy's parent), walked without recursion.
    std::vector<std::pair<NodeId, NodeId>> stack;
    // Children are pushed from last to first, so they come off the stack in document order. Each
    // copy is added at the end of its parent, which keeps that order in the new tree.
    for (NodeId c = src.LastChild(srcParent); c != kNoNode; c = src.PrevSibling(c))
        stack.emplace_back(c, parent);
    while (!stack.empty()) {
        auto [from, to] = stack.back();
        stack.pop_back();
        NodeId copy = kNoNode;
        const NodeRec& r = src.N(from);
        if (r.type == NodeType::Element) {
            // The name goes through its text, because an atom past the tag table has a different
            // meaning in each document. The same holds for the attribute names below.
            copy = AppendElement(to, AtomFor(src.AtomName(r.atom)));
            if (r.attrCount) {
                // Into slots a freed node left when there are some of this count.
                uint32_t begin = AllocAttributes(r.attrCount);
                for (uint32_t i = 0; i < r.attrCount; ++i) {
                    const Attribute& a = src.m_attrs[r.attrBegin + i];
                    Atom name = AtomFor(src.AtomName(a.name));
                    if (name == (Atom)Tag::Form)
                        m_formAttributes = true;
                    std::string_view value = m_arena.Store(a.value);
                    m_attrs[begin + i] = Attribute{name, value};
                }
                N(copy).attrBegin = begin;
                N(copy).attrCount = r.attrCount;
            }
            for (NodeId c = src.LastChild(from); c != kNoNode; c = src.PrevSibling(c))
                stack.emplace_back(c, copy);
        } else if (r.type == NodeType::Text) {
            copy = AppendText(to, std::string_view(r.text, r.textLen), (r.flags & kHidden) != 0);
        } else if (r.type == NodeType::Comment) {
            copy = AppendComment(to, std::string_view(r.text, r.textLen));
        }
        // A topmost copy was added at the end of parent and is now moved in front of before. As
        // each goes directly before that same node, they keep their order. Their children follow
        // later and are not affected by the move.
        if (copy != kNoNode && to == parent) {
            if (before != kNoNode)
                Reparent(copy, parent, before);
            top.push_back(copy);
        }
    }
    return top;
}

std::string Document::Dump(NodeId from) const
{
    std::string out;
    // A plain view of the tree and not valid HTML: nothing is escaped, texts stand in quotes, and
    // hidden ones are marked with a number sign. Unlike InnerHtml it includes the starting node.
    auto open = [&](NodeId n) {
        const NodeRec& r = N(n);
        if (r.type == NodeType::Element) {
            out += '<';
            out += AtomName(r.atom);
            for (uint32_t i = 0; i < r.attrCount; ++i) {
                const Attribute& a = m_attrs[r.attrBegin + i];
                out += ' ';
                out += AtomName(a.name);
                out += "=\"";
                out += a.value;
                out += '"';
            }
            out += '>';
        } else if (r.type == NodeType::Text) {
            if (r.flags & kHidden)
                out += '#';
            out += '"';
            out.append(r.text, r.textLen);
            out += '"';
        } else if (r.type == NodeType::Comment) {
            out += "<!--";
            out.append(r.text, r.textLen);
            out += "-->";
        }
    };
    auto close = [&](NodeId n) {
        if (N(n).type == NodeType::Element && !IsVoid(TagOf(n))) {
            out += "</";
            out += AtomName(N(n).atom);
            out += '>';
        }
    };
    NodeId n = from;
    while (n != kNoNode) {
        open(n);
        if (N(n).firstChild != kNoNode) {
            n = N(n).firstChild;
            continue;
        }
        while (n != kNoNode) {
            close(n);
            if (n == from) {
                n = kNoNode;
                break;
            }
            if (N(n).nextSibling != kNoNode) {
                n = N(n).nextSibling;
                break;
            }
            n = N(n).parent;
        }
    }
    return out;
}

bool IsTextInputType(std::string_view type)
{
    // Expects the type as ControlType gives it, in lower case and without blanks; an empty one is
    // not a text type.
    static const char* const kTypes[] = {"text", "password", "search", "email", "url", "tel", "number"};
    for (const char* t : kTypes)
        if (type == t)
            return true;
    return false;
}

}  // namespace kvengine
