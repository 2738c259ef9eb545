/*
 * Puts the page interfaces (document, element, form control, text range, selection, window) on top
 * of the engine's Document tree. MakeBuiltinDocument gives the entry object, and the other
 * wrappers are reached from it as small, freshly made objects that pair the shared page with a
 * Document pointer and a node id or range. State that must outlive a wrapper, such as selection,
 * focus, colour marks, charset override and source bytes, lives in CBuiltinPage. Changes go to the
 * Document or the page first, and then the view, which may be null, is told through PageChanged.
 * Failures inside the engine are caught in the interface methods and come back as an empty string,
 * null, FALSE or an error code.
 */
#include "engine/BuiltinDocument.h"

#include "engine/core/Charset.h"
#include "engine/core/Style.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

using namespace kvengine;

// Text leaves the engine as UTF-8 and is converted here to the system charset that CString holds.
// The length is passed explicitly, so the conversion result is not cut at an embedded zero byte.
CString PageText(std::string_view utf8)
{
    std::string s = Utf8ToSystem(utf8);
    return CString(s.data(), (int)s.size());
}

// The way back from PageText. A null pointer counts as an empty string, so setters that use this
// pass on "" for a null value.
std::string DomText(LPCTSTR psz)
{
    return psz ? SystemToUtf8(psz) : std::string();
}

namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values, which bytes
// above 0x7F become where char is signed.
std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = (char)std::tolower((unsigned char)c);
    return out;
}

CString Upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = (char)std::toupper((unsigned char)c);
    return CString(out.data(), (int)out.size());
}

// Counts by walking the sibling chain, so the cost grows with the number of children.
// ElementContentRange uses the result as the offset just after the last child.
uint32_t ChildCount(const Document& doc, NodeId node)
{
    uint32_t n = 0;
    for (NodeId c = doc.FirstChild(node); c != kNoNode; c = doc.NextSibling(c))
        ++n;
    return n;
}

bool IsShownText(const Document& doc, NodeId n)
{
    return doc.IsText(n) && !doc.IsHiddenText(n);
}

// The node before n in document order (its previous sibling's last
// descendant, or its parent); kNoNode before the root.
NodeId PreviousNode(const Document& doc, NodeId n)
{
    // With a previous sibling, the node visited last before n is that sibling's deepest last
    // descendant; without one, it is the parent itself.
    NodeId p = doc.PrevSibling(n);
    if (p == kNoNode)
        return doc.Parent(n);
    while (doc.LastChild(p) != kNoNode)
        p = doc.LastChild(p);
    return p;
}

// Ranges compare by the text they show, as the system control's do: a start
// moves forward to the first shown character at or after it, an end back to
// just after the last one before it, so that the edge of an element and the
// edge of its text are the same place.
DomPosition NormalizeStart(const Document& doc, DomPosition pos)
{
    // A position without a valid node is handed back as it is, since there is no place in the tree
    // to search from.
    if (pos.node == kNoNode || !doc.IsValid(pos.node))
        return pos;
    NodeId n;
    if (doc.IsText(pos.node)) {
        // An offset equal to the text's size shows no character after it, so the search goes on to
        // the following node. In "abc", offset 2 stays where it is and offset 3 moves on.
        if (!doc.IsHiddenText(pos.node) && pos.offset < doc.Text(pos.node).size())
            return pos;
        n = doc.NextSkippingChildren(pos.node);
    } else {
        // An element offset counts children. With three children, offset 2 steps twice to the
        // third child, while offset 3 runs off the chain and continues after the whole element.
        n = doc.FirstChild(pos.node);
        for (uint32_t i = 0; i < pos.offset && n != kNoNode; ++i)
            n = doc.NextSibling(n);
        if (n == kNoNode)
            n = doc.NextSkippingChildren(pos.node);
    }
    // Empty text nodes are passed over as well as hidden ones, so the result has a character at
    // offset 0.
    while (n != kNoNode && !(IsShownText(doc, n) && !doc.Text(n).empty()))
        n = doc.Next(n);
    // With no shown text left ahead, the position stays unnormalised rather than becoming an
    // invalid one.
    return n == kNoNode ? pos : DomPosition{n, 0};
}

// Mirror of NormalizeStart, walking backwards through PreviousNode. The result points just behind
// the last character of a shown text node, or is the position unchanged if no shown text comes
// before it.
DomPosition NormalizeEnd(const Document& doc, DomPosition pos)
{
    if (pos.node == kNoNode || !doc.IsValid(pos.node))
        return pos;
    NodeId n;
    if (doc.IsText(pos.node)) {
        // Offset 0 has no character of this node before it, so the end belongs to an earlier node.
        // Hidden text is left the same way whatever the offset.
        if (!doc.IsHiddenText(pos.node) && pos.offset > 0)
            return pos;
        n = PreviousNode(doc, pos.node);
    } else {
        // The last node before child pos.offset: the previous child's last descendant.
        NodeId c = doc.FirstChild(pos.node);
        for (uint32_t i = 0; i < pos.offset && c != kNoNode; ++i)
            c = doc.NextSibling(c);
        if (c != kNoNode) {
            // For offset 0 the child is the first one, and PreviousNode answers the element
            // itself; the loop below then leaves it backwards. For offset 2 it answers the deepest
            // last node of the second child.
            n = PreviousNode(doc, c);
        } else {
            // The offset lies at or past the end of the children, so the search starts from the
            // element's deepest last descendant, or from the element itself if it has no children.
            n = pos.node;
            while (doc.LastChild(n) != kNoNode)
                n = doc.LastChild(n);
        }
    }
    while (n != kNoNode && !(IsShownText(doc, n) && !doc.Text(n).empty()))
        n = PreviousNode(doc, n);
    return n == kNoNode ? pos : DomPosition{n, (uint32_t)doc.Text(n).size()};
}

// a <= b in document order, after normalising a as a start or an end.
bool NotAfter(const Document& doc, const DomPosition& a, const DomPosition& b)
{
    // Compares the positions exactly as given. The callers pass a range's own edges through
    // NormalizeStart or NormalizeEnd before they come here.
    return doc.ComparePositions(a, b) <= 0;
}

// ---- marks --------------------------------------------------------------------------------

} // namespace

// Order of the marks list: by document, then start key, then end key. FindMark's binary search
// relies on it, so the sort, the search and the insertion must all use this same function.
static bool MarkBefore(const CPageMark& a, const CPageMark& b)
{
    // std::less gives a total order for pointers into unrelated objects, which the built-in < does
    // not promise.
    if (a.pDoc != b.pDoc)
        return std::less<const Document*>()(a.pDoc, b.pDoc);
    if (a.startKey != b.startKey)
        return a.startKey < b.startKey;
    return a.endKey < b.endKey;
}

// Finds the mark covering exactly this range, or adds one in sorted place if bAdd is set. The
// returned pointer reaches into marks, so it holds only until the list is next added to, sorted or
// purged.
CPageMark* CBuiltinPage::FindMark(Document* pDoc, const DomRange& range, bool bAdd)
{
    // Keys of a document that changed since the last sort order nothing: sort anew.
    bool bStale = false;
    for (const auto& v : markVersions)
        if (v.first->Version() != v.second)
            bStale = true;
    if (bStale) {
        markVersions.clear();
        for (CPageMark& m : marks) {
            m.startKey = m.pDoc->PositionOrder(m.range.start);
            m.endKey = m.pDoc->PositionOrder(m.range.end);
        }
        std::stable_sort(marks.begin(), marks.end(), MarkBefore);
    }
    CPageMark key;
    key.pDoc = pDoc;
    key.range = range;
    key.startKey = pDoc->PositionOrder(range.start);
    key.endKey = pDoc->PositionOrder(range.end);
    bool bKnown = false;
    for (const auto& v : markVersions)
        if (v.first == pDoc)
            bKnown = true;
    if (!bKnown)
        markVersions.push_back({pDoc, pDoc->Version()});
    // Lands on the first mark that does not sort before the key. All marks with equal keys follow
    // it directly, so the loop below needs to look at that run alone and compares real positions
    // there.
    auto it = std::lower_bound(marks.begin(), marks.end(), key, MarkBefore);
    // Two ranges may order alike (an element position and the text it stands before).
    for (auto m = it; m != marks.end() && !MarkBefore(key, *m); ++m)
        if (m->range.start == range.start && m->range.end == range.end)
            return &*m;
    if (!bAdd)
        return nullptr;
    // Colouring walks the page forwards: the new mark mostly goes last.
    it = marks.insert(it, key);
    // A new mark has no colour yet and is counted as empty. The caller must set its colour and
    // then call MarkChanged with bWasEmpty true, or the count goes wrong.
    ++nEmptyMarks;
    return &*it;
}

// Keeps nEmptyMarks in step after a colour change, and may purge the list. The purge moves
// elements, so pMark must not be used after this call.
void CBuiltinPage::MarkChanged(CPageMark* pMark, bool bWasEmpty)
{
    bool bEmpty = pMark->IsEmpty();
    if (bEmpty && !bWasEmpty)
        ++nEmptyMarks;
    else if (!bEmpty && bWasEmpty)
        --nEmptyMarks;
    // Purging waits until at least half the marks are empty, which spreads the cost of the erase
    // over many changes. With five marks, two empty ones stay (4 < 5), and a third triggers the
    // purge (6 >= 5), leaving two. The test against 0 skips the work when there is nothing to
    // remove.
    if (nEmptyMarks * 2 >= marks.size() && nEmptyMarks > 0) {
        // std::remove_if keeps the order of the marks that stay, so the list remains sorted
        // without another sort.
        marks.erase(std::remove_if(marks.begin(), marks.end(), [](const CPageMark& m) { return m.IsEmpty(); }),
                    marks.end());
        nEmptyMarks = 0;
    }
}

namespace {

// ---- collections ----------------------------------------------------------------------

class CBuiltinCollection : public IPageElementCollection {
public:
    CBuiltinCollection(CBuiltinPagePtr pPage, Document* pDoc, std::vector<NodeId> nodes)
        : m_pPage(std::move(pPage)), m_pDoc(pDoc), m_nodes(std::move(nodes))
    {
    }
    long GetLength() override { return (long)m_nodes.size(); }
    PagePtr<IPageElement> Item(long index) override
    {
        // The sign is tested first, because a negative index cast to size_t would turn into a huge
        // number.
        if (index < 0 || (size_t)index >= m_nodes.size())
            return nullptr;
        return MakeBuiltinElement(m_pPage, m_pDoc, m_nodes[(size_t)index]);
    }

private:
    CBuiltinPagePtr m_pPage;
    Document* m_pDoc;
    // Initialised from the two members above, so it must stay declared below them: members are
    // initialised in declaration order. In destruction it goes before this object's hold on the
    // page. The same holds for m_use in the other wrappers.
    CPageDocUse m_use{m_pPage, m_pDoc};
    std::vector<NodeId> m_nodes;
};

// ---- text ranges --------------------------------------------------------------------------

class CBuiltinTextRange : public IPageTextRange {
public:
    CBuiltinTextRange(CBuiltinPagePtr pPage, Document* pDoc, DomRange range)
        : m_pPage(std::move(pPage)), m_pDoc(pDoc), m_range(range)
    {
    }

    CString GetText() override
    {
        try {
            return PageText(m_pDoc->RangeText(m_range));
        } catch (...) {
            return CString();
        }
    }

    // Moves the range to the next match and returns TRUE; on FALSE the range is unchanged, so a
    // caller can go on using it. Only the sign of count matters, as the direction.
    BOOL FindText(LPCTSTR text, long count, long flags) override
    {
        try {
            std::string what = DomText(text);
            if (what.empty())
                return FALSE;
            unsigned f = 0;
            if (flags & PAGE_FIND_MATCHCASE)
                f |= Document::kFindMatchCase;
            if (flags & PAGE_FIND_WHOLEWORD)
                f |= Document::kFindWholeWord;
            if (count < 0)
                f |= Document::kFindBackwards;
            // A backward search starts from the range's end and a forward one from its start, so
            // that both run into a range with extent, not away from it.
            DomPosition from = (count < 0) ? m_range.end : m_range.start;
            DomRange hit = m_pDoc->FindText(what, f, from);
            if (hit.start.node == kNoNode)
                return FALSE;
            // A range with extent limits the search to itself; a collapsed one
            // searches on to the end (or the start) of the page.
            if (!m_range.IsEmpty()) {
                // The range's edges are normalised first, so that a range given by element and
                // child offset compares properly with a hit given inside text. The hit must lie
                // wholly inside: one that begins in the range and ends past it is refused.
                if (!NotAfter(*m_pDoc, NormalizeStart(*m_pDoc, m_range.start), hit.start) ||
                    !NotAfter(*m_pDoc, hit.end, NormalizeEnd(*m_pDoc, m_range.end)))
                    return FALSE;
            }
            m_range = hit;
            return TRUE;
        } catch (...) {
            return FALSE;
        }
    }

    HRESULT Select() override
    {
        // Document and range belong together: CBuiltinSelection takes the selection as its own
        // only when pSelectionDoc matches its document. Selecting here replaces a selection in any
        // other frame of the page.
        m_pPage->pSelectionDoc = m_pDoc;
        m_pPage->selection = m_range;
        // PageChanged gets false where only the selection or colour marks change, and true where
        // an attribute or control state of the document does.
        if (m_pPage->pView)
            m_pPage->pView->PageChanged(false);
        return S_OK;
    }

    HRESULT ScrollIntoView(BOOL alignToTop) override
    {
        if (!m_pPage->pView)
            return E_FAIL;
        m_pPage->pView->ScrollToRange(m_pDoc, m_range, alignToTop != FALSE);
        return S_OK;
    }

    HRESULT Collapse(BOOL toStart) override
    {
        if (toStart)
            m_range.end = m_range.start;
        else
            m_range.start = m_range.end;
        return S_OK;
    }

    // Defined further down, because it needs the complete CBuiltinElement.
    HRESULT MoveToElementText(IPageElement* pElement) override;

    // TRUE if pOther lies within this range, not the other way round; equal ranges count as
    // within. A null range, or one of another document, gives FALSE.
    BOOL InRange(IPageTextRange* pOther) override
    {
        auto* p = dynamic_cast<CBuiltinTextRange*>(pOther);
        if (!p || p->m_pDoc != m_pDoc || m_range.start.node == kNoNode || p->m_range.start.node == kNoNode)
            return FALSE;
        try {
            const Document& d = *m_pDoc;
            // Both ranges are normalised alike, so a range set to an element and one set to
            // exactly that element's text each contain the other.
            return NotAfter(d, NormalizeStart(d, m_range.start), NormalizeStart(d, p->m_range.start)) &&
                   NotAfter(d, NormalizeEnd(d, p->m_range.end), NormalizeEnd(d, m_range.end));
        } catch (...) {
            return FALSE;
        }
    }

    PagePtr<IPageTextRange> Duplicate() override
    {
        try {
            return std::make_shared<CBuiltinTextRange>(m_pPage, m_pDoc, m_range);
        } catch (...) {
            return nullptr;
        }
    }

    // Handles "backcolor" and "forecolor" in any letter case and answers FALSE for other commands.
    // Colours go into the page's marks, leaving the document tree as it is.
    BOOL ExecCommand(LPCTSTR command, BOOL /*showUI*/, LPCTSTR value) override
    {
        try {
            std::string cmd = Lower(command ? command : "");
            bool back = cmd == "backcolor";
            if (!back && cmd != "forecolor")
                return FALSE;
            if (m_range.IsEmpty())
                return TRUE;
            std::string colour = value ? value : "";
            // An empty or null value means removing the colour, so CLR_INVALID is expected there.
            // For a value that is given, it means the colour could not be read, and the command
            // fails before a mark is touched.
            COLORREF cr = colour.empty() ? CLR_INVALID : ParsePageColor(colour);
            if (!colour.empty() && cr == CLR_INVALID)
                return FALSE;
            // A mark is added only when there is a colour to store. Removing a colour from a range
            // without a mark has nothing to do and counts as success.
            CPageMark* pMark = m_pPage->FindMark(m_pDoc, m_range, !colour.empty());
            if (!pMark)
                return TRUE;
            // Read before the colours are written, since MarkChanged compares the state before and
            // after to keep its count.
            bool bWasEmpty = pMark->IsEmpty();
            (back ? pMark->backColor : pMark->foreColor) = colour;
            (back ? pMark->crBack : pMark->crFore) = cr;
            m_pPage->MarkChanged(pMark, bWasEmpty);
            if (m_pPage->pView)
                m_pPage->pView->PageChanged(false);
            return TRUE;
        } catch (...) {
            return FALSE;
        }
    }

    Document* Doc() const { return m_pDoc; }

private:
    CBuiltinPagePtr m_pPage;
    Document* m_pDoc;
    CPageDocUse m_use{m_pPage, m_pDoc};
    DomRange m_range;
};

// ---- elements ------------------------------------------------------------------------------

class CBuiltinForm : public IPageForm {
public:
    CBuiltinForm(CBuiltinPagePtr pPage, Document* pDoc, NodeId node) : m_pPage(std::move(pPage)), m_pDoc(pDoc), m_node(node) {}
    HRESULT Submit() override
    {
        if (!m_pPage->pView)
            return E_FAIL;
        return m_pPage->pView->SubmitForm(m_pDoc, m_node, kNoNode);
    }

private:
    CBuiltinPagePtr m_pPage;
    Document* m_pDoc;
    CPageDocUse m_use{m_pPage, m_pDoc};
    NodeId m_node;
};

// Serves text fields, check boxes and radio buttons, text areas and lists with one class. The kind
// is settled once in GetFormElement and decides which calls apply: setters that do not fit answer
// E_NOTIMPL, getters answer FALSE or -1.
class CBuiltinFormElement : public IPageFormElement {
public:
    CBuiltinFormElement(CBuiltinPagePtr pPage, Document* pDoc, NodeId node, Kind kind)
        : m_pPage(std::move(pPage)), m_pDoc(pDoc), m_node(node), m_kind(kind)
    {
    }

    Kind GetKind() override { return m_kind; }
    CString GetName() override { return Guard([&] { return PageText(m_pDoc->GetAttribute(m_node, "name")); }); }
    CString GetType() override { return Guard([&] { return PageText(m_pDoc->ControlType(m_node)); }); }
    CString GetValue() override { return Guard([&] { return PageText(m_pDoc->ControlValue(m_node)); }); }

    HRESULT SetValue(LPCTSTR value) override
    {
        try {
            // A list is changed through SetSelectedIndex, not through its value.
            if (m_kind == Select)
                return E_NOTIMPL;
            m_pDoc->SetControlValue(m_node, DomText(value));
            Changed();
            return S_OK;
        } catch (...) {
            return E_FAIL;
        }
    }

    BOOL GetChecked() override
    {
        try {
            return m_kind == OptionButton && m_pDoc->ControlChecked(m_node);
        } catch (...) {
            return FALSE;
        }
    }

    HRESULT SetChecked(BOOL checked) override
    {
        if (m_kind != OptionButton)
            return E_NOTIMPL;
        try {
            m_pDoc->SetControlChecked(m_node, checked != FALSE);
            Changed();
            return S_OK;
        } catch (...) {
            return E_FAIL;
        }
    }

    long GetSelectedIndex() override
    {
        try {
            // -1 stands for no selection, for a control that is not a list and for a failure
            // alike.
            return m_kind == Select ? m_pDoc->SelectedIndex(m_node) : -1;
        } catch (...) {
            return -1;
        }
    }

    HRESULT SetSelectedIndex(long index) override
    {
        if (m_kind != Select)
            return E_NOTIMPL;
        try {
            // The system control ignores an index past the options and clears the selection for -1.
            long n = (long)m_pDoc->SelectOptions(m_node).size();
            // With three options, -1 to 2 are accepted and 3 is refused. The option count was cast
            // to long above so that -1 compares as a negative number and not as a huge unsigned
            // one.
            if (index >= n || index < -1)
                return E_INVALIDARG;
            m_pDoc->SetSelectedIndex(m_node, (int)index);
            Changed();
            return S_OK;
        } catch (...) {
            return E_FAIL;
        }
    }

    PagePtr<IPageForm> GetForm() override
    {
        try {
            NodeId form = m_pDoc->FormOf(m_node);
            if (form == kNoNode)
                return nullptr;
            return std::make_shared<CBuiltinForm>(m_pPage, m_pDoc, form);
        } catch (...) {
            return nullptr;
        }
    }

private:
    // Runs the getter and turns any exception into an empty string, so nothing is thrown across
    // the interface. The caller cannot tell such a failure from a value that is really empty.
    template <class F>
    static CString Guard(F f)
    {
        try {
            return f();
        } catch (...) {
            return CString();
        }
    }
    void Changed()
    {
        if (m_pPage->pView)
            m_pPage->pView->PageChanged(true);
    }

    CBuiltinPagePtr m_pPage;
    Document* m_pDoc;
    CPageDocUse m_use{m_pPage, m_pDoc};
    NodeId m_node;
    Kind m_kind;
};

// One element, named by document and node id. It keeps no copy of the element's data: each getter
// reads the tree at the time of the call.
class CBuiltinElement : public IPageElement {
public:
    CBuiltinElement(CBuiltinPagePtr pPage, Document* pDoc, NodeId node)
        : m_pPage(std::move(pPage)), m_pDoc(pDoc), m_node(node)
    {
    }

    CString GetTagName() override { return Guard([&] { return Upper(m_pDoc->TagNameOf(m_node)); }); }
    CString GetInnerText() override { return Guard([&] { return PageText(m_pDoc->InnerText(m_node)); }); }

    PagePtr<IPageElement> GetParentElement() override
    {
        try {
            // Above the topmost element there is no parent node, and MakeBuiltinElement turns that
            // into null.
            return MakeBuiltinElement(m_pPage, m_pDoc, m_pDoc->ParentElement(m_node));
        } catch (...) {
            return nullptr;
        }
    }

    CString GetAttribute(LPCTSTR name) override
    {
        // Names are put in lower case here and in SetAttribute, so "HREF" and "href" reach the
        // same attribute.
        return Guard([&] { return PageText(m_pDoc->GetAttribute(m_node, Lower(name ? name : ""))); });
    }

    HRESULT SetAttribute(LPCTSTR name, LPCTSTR value) override
    {
        try {
            std::string n = Lower(name ? name : "");
            if (n.empty())
                return E_INVALIDARG;
            m_pDoc->SetAttribute(m_node, n, DomText(value));
            if (m_pPage->pView)
                m_pPage->pView->PageChanged(true);
            return S_OK;
        } catch (...) {
            return E_FAIL;
        }
    }

    BOOL IsSameElement(IPageElement* pOther) override
    {
        // Wrappers are made anew for each request, so two different objects can stand for one
        // element; document and node id decide, not the pointers. A null argument fails the cast
        // and gives FALSE.
        auto* p = dynamic_cast<CBuiltinElement*>(pOther);
        return p && p->m_pDoc == m_pDoc && p->m_node == m_node;
    }

    HRESULT ScrollIntoView(BOOL alignToTop) override
    {
        if (!m_pPage->pView)
            return E_FAIL;
        try {
            m_pPage->pView->ScrollToRange(m_pDoc, ElementContentRange(*m_pDoc, m_node), alignToTop != FALSE);
            return S_OK;
        } catch (...) {
            return E_FAIL;
        }
    }

    CString GetHref() override
    {
        // Only links and image map areas have an address here; other elements give an empty string
        // even if they carry an href attribute. The address is resolved, unlike the raw text
        // GetAttribute returns.
        return Guard([&] {
            if (!m_pDoc->Is(m_node, Tag::A) && !m_pDoc->Is(m_node, Tag::Area))
                return CString();
            return PageText(m_pDoc->ResolvedUrlAttribute(m_node, "href"));
        });
    }

    CString GetSrc() override
    {
        return Guard([&] {
            if (!m_pDoc->Is(m_node, Tag::Img))
                return CString();
            return PageText(m_pDoc->ResolvedUrlAttribute(m_node, "src"));
        });
    }

    CString GetBackground() override
    {
        return Guard([&] { return IsBody() ? PageText(m_pDoc->GetAttribute(m_node, "background")) : CString(); });
    }
    HRESULT SetBackground(LPCTSTR url) override { return SetBodyAttribute("background", url); }

    CString GetBgColor() override
    {
        return Guard([&] {
            if (!IsBody())
                return CString();
            std::string_view v = m_pDoc->GetAttribute(m_node, "bgcolor");
            COLORREF cr = ParsePageColor(v);
            // A value that is not a readable colour is returned as the page wrote it.
            if (cr == CLR_INVALID)
                return PageText(v);
            // Seven characters and the closing zero. COLORREF keeps red in its lowest byte, so
            // 0x000000FF is written as "#ff0000".
            char buf[8];
            std::snprintf(buf, sizeof buf, "#%02x%02x%02x", GetRValue(cr), GetGValue(cr), GetBValue(cr));
            return CString(buf);
        });
    }
    HRESULT SetBgColor(LPCTSTR color) override { return SetBodyAttribute("bgcolor", color); }
    HRESULT SetScroll(LPCTSTR scroll) override { return SetBodyAttribute("scroll", scroll); }

    PagePtr<IPageTextRange> CreateTextRange() override
    {
        try {
            if (!IsBody())
                return nullptr;
            return std::make_shared<CBuiltinTextRange>(m_pPage, m_pDoc, ElementContentRange(*m_pDoc, m_node));
        } catch (...) {
            return nullptr;
        }
    }

    PagePtr<IPageFormElement> GetFormElement() override
    {
        try {
            IPageFormElement::Kind kind;
            if (m_pDoc->Is(m_node, Tag::Textarea)) {
                kind = IPageFormElement::TextArea;
            } else if (m_pDoc->Is(m_node, Tag::Select)) {
                kind = IPageFormElement::Select;
            } else if (m_pDoc->Is(m_node, Tag::Input)) {
                std::string type = m_pDoc->ControlType(m_node);
                // The control type decides, not the tag alone: an input that is neither an option
                // button nor accepted by IsTextInputType gives null, as does an element that is no
                // control.
                if (type == "checkbox" || type == "radio")
                    kind = IPageFormElement::OptionButton;
                else if (IsTextInputType(type))
                    kind = IPageFormElement::TextInput;
                else
                    return nullptr;
            } else {
                return nullptr;
            }
            return std::make_shared<CBuiltinFormElement>(m_pPage, m_pDoc, m_node, kind);
        } catch (...) {
            return nullptr;
        }
    }

    Document* Doc() const { return m_pDoc; }
    NodeId Node() const { return m_node; }

private:
    template <class F>
    static CString Guard(F f)
    {
        try {
            return f();
        } catch (...) {
            return CString();
        }
    }
    // In a page of frames the frameset takes the body's place, so the body properties and
    // CreateTextRange work on it too.
    bool IsBody() const { return m_pDoc->Is(m_node, Tag::Body) || m_pDoc->Is(m_node, Tag::Frameset); }
    HRESULT SetBodyAttribute(const char* name, LPCTSTR value)
    {
        try {
            // Elements other than the body answer as if they did not have the interface, which
            // callers can tell from the E_FAIL of a failed change.
            if (!IsBody())
                return E_NOINTERFACE;
            m_pDoc->SetAttribute(m_node, name, DomText(value));
            if (m_pPage->pView)
                m_pPage->pView->PageChanged(true);
            return S_OK;
        } catch (...) {
            return E_FAIL;
        }
    }

    CBuiltinPagePtr m_pPage;
    Document* m_pDoc;
    CPageDocUse m_use{m_pPage, m_pDoc};
    NodeId m_node;
};

// Sets the range to the element's whole content. A null element or one of another document is
// refused, as node ids mean something only within their own document; the range then stays as it
// was.
HRESULT CBuiltinTextRange::MoveToElementText(IPageElement* pElement)
{
    auto* p = dynamic_cast<CBuiltinElement*>(pElement);
    if (!p || p->Doc() != m_pDoc)
        return E_INVALIDARG;
    try {
        m_range = ElementContentRange(*m_pDoc, p->Node());
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

// ---- selection, window, document ----------------------------------------------------------

class CBuiltinSelection : public IPageSelection {
public:
    CBuiltinSelection(CBuiltinPagePtr pPage, Document* pDoc) : m_pPage(std::move(pPage)), m_pDoc(pDoc) {}

    CString GetType() override { return HasSelection() ? CString("Text") : CString("None"); }

    PagePtr<IPageTextRange> CreateRange() override
    {
        try {
            DomRange r;
            if (HasSelection()) {
                // The caller gets a copy. Moving that range does not move the selection until
                // Select is called on it.
                r = m_pPage->selection;
            } else {
                NodeId body = m_pDoc->Body();
                if (body == kNoNode)
                    body = m_pDoc->Root();
                // Without a selection the range is collapsed at the start of the body, so a
                // forward FindText on it searches the page from the top rather than being limited
                // to an extent.
                r = ElementContentRange(*m_pDoc, body);
                r.end = r.start;
            }
            return std::make_shared<CBuiltinTextRange>(m_pPage, m_pDoc, r);
        } catch (...) {
            return nullptr;
        }
    }

    HRESULT Empty() override
    {
        // A selection that belongs to another document of the page is left alone, and the call
        // still succeeds.
        if (m_pPage->pSelectionDoc == m_pDoc) {
            m_pPage->pSelectionDoc = nullptr;
            m_pPage->selection = DomRange();
            if (m_pPage->pView)
                m_pPage->pView->PageChanged(false);
        }
        return S_OK;
    }

private:
    bool HasSelection() const
    {
        return m_pPage->pSelectionDoc == m_pDoc && m_pPage->selection.start.node != kNoNode &&
               !m_pPage->selection.IsEmpty();
    }

    CBuiltinPagePtr m_pPage;
    Document* m_pDoc;
    CPageDocUse m_use{m_pPage, m_pDoc};
};

// Holds the page but no document: its calls go to the view, so the windows of all frames act on
// the same one. Without a view the commands fail and the history length is -1.
class CBuiltinWindow : public IPageWindow {
public:
    explicit CBuiltinWindow(CBuiltinPagePtr pPage) : m_pPage(std::move(pPage)) {}

    HRESULT ExecScript(LPCTSTR code, LPCTSTR language) override
    {
        if (!m_pPage->pView)
            return E_FAIL;
        return m_pPage->pView->ExecScript(CString(code), CString(language));
    }
    HRESULT ScrollBy(long x, long y) override
    {
        if (!m_pPage->pView)
            return E_FAIL;
        return m_pPage->pView->ScrollBy(x, y);
    }
    long GetHistoryLength() override { return m_pPage->pView ? m_pPage->pView->GetHistoryLength() : -1; }

private:
    CBuiltinPagePtr m_pPage;
};

// The object handed to callers for one document of the page, either the top one or a frame. It
// works on the tree through m_pDoc, and on selection, focus and source bytes through the shared
// page.
class CBuiltinDocument : public IPageDocument {
public:
    CBuiltinDocument(CBuiltinPagePtr pPage, Document* pDoc) : m_pPage(std::move(pPage)), m_pDoc(pDoc) {}

    CString GetTitle() override { return Guard([&] { return PageText(m_pDoc->Title()); }); }
    CString GetURL() override { return Guard([&] { return CString(m_pDoc->Url().c_str()); }); }
    CString GetCharset() override { return Guard([&] { return CString(m_pDoc->Charset().c_str()); }); }

    HRESULT SetCharset(LPCTSTR charset) override
    {
        try {
            std::string name = CanonicalCharset(charset ? charset : "");
            if (name.empty())
                return E_INVALIDARG;
            // Stored for the page as a whole. The document already loaded is not decoded again
            // here.
            m_pPage->charsetOverride = name;
            return S_OK;
        } catch (...) {
            return E_FAIL;
        }
    }

    CString GetProtocol() override
    {
        return Guard([&] {
            // Eight characters are enough for the longest prefix tested, so a long address need
            // not be converted in full. The colon is part of each comparison, so "https:" is not
            // taken for "http:".
            std::string url = Lower(m_pDoc->Url().substr(0, 8));
            if (url.compare(0, 6, "https:") == 0)
                return CString("HyperText Transfer Protocol with Privacy");
            if (url.compare(0, 5, "http:") == 0)
                return CString("HyperText Transfer Protocol");
            if (url.compare(0, 5, "file:") == 0)
                return CString("File Protocol");
            return CString("Unknown Protocol");
        });
    }

    PagePtr<IPageElement> GetBody() override
    {
        try {
            return MakeBuiltinElement(m_pPage, m_pDoc, m_pDoc->Body());
        } catch (...) {
            return nullptr;
        }
    }

    PagePtr<IPageElement> GetActiveElement() override
    {
        // The page has one focus, so it counts only if it lies in this document; otherwise the
        // body is the active element.
        if (m_pPage->pFocusDoc == m_pDoc && m_pPage->focus != kNoNode)
            return MakeBuiltinElement(m_pPage, m_pDoc, m_pPage->focus);
        return GetBody();
    }

    PagePtr<IPageElement> ElementFromPoint(long x, long y) override
    {
        if (!m_pPage->pView)
            return nullptr;
        try {
            // The view reports the document the point fell in, which may be a frame nested below
            // this one. The steps below translate that into a node of this document.
            Document* pDoc = nullptr;
            NodeId node = m_pPage->pView->HitTest(x, y, &pDoc);
            // Where the page shows nothing, the point is still the body's.
            if (!pDoc || node == kNoNode) {
                pDoc = m_pPage->pDocument.get();
                node = pDoc->Body();
            }
            // The system control answers the frame element for a point inside a frame.
            while (pDoc && pDoc != m_pDoc) {
                Document* pParent = m_pPage->ParentOf(pDoc);
                if (!pParent)
                    return nullptr;
                // Each round replaces the node by the frame element holding its document. For a
                // hit in C, framed by B, framed by A: asked of A, the first round gives B's frame
                // element for C and the second A's frame element for B. Asked of B, it stops after
                // the first. If the top is passed without meeting this document, the answer is
                // null.
                node = kNoNode;
                for (const ChildDocument& c : pParent->Frames())
                    if (c.document.get() == pDoc)
                        node = c.element;
                pDoc = pParent;
            }
            if (!pDoc || node == kNoNode)
                return nullptr;
            // The hit may be a text node, but the interface deals in elements, so its parent
            // element is returned.
            if (!m_pDoc->IsElement(node))
                node = m_pDoc->ParentElement(node);
            return MakeBuiltinElement(m_pPage, m_pDoc, node);
        } catch (...) {
            return nullptr;
        }
    }

    PagePtr<IPageElementCollection> GetLinks() override { return Collection([&] { return m_pDoc->Links(); }); }
    PagePtr<IPageElementCollection> GetImages() override { return Collection([&] { return m_pDoc->Images(); }); }
    PagePtr<IPageElementCollection> GetAll() override { return Collection([&] { return m_pDoc->AllElements(); }); }

    PagePtr<IPageSelection> GetSelection() override
    {
        try {
            return std::make_shared<CBuiltinSelection>(m_pPage, m_pDoc);
        } catch (...) {
            return nullptr;
        }
    }

    PagePtr<IPageWindow> GetParentWindow() override
    {
        try {
            return std::make_shared<CBuiltinWindow>(m_pPage);
        } catch (...) {
            return nullptr;
        }
    }

    HRESULT Save(LPCTSTR fileName) override
    {
        if (!fileName || !*fileName)
            return E_INVALIDARG;
        try {
            // The document as it came, in its own charset; a page built here
            // (an error page) has no bytes and is written from its tree.
            std::string serialized;
            // Points either into the page's stored sources, without copying them, or at the local
            // string, which is declared outside the branch so that it lives until the writing is
            // done.
            const std::string* pBytes = nullptr;
            auto it = m_pPage->sources.find(m_pDoc);
            if (it != m_pPage->sources.end()) {
                pBytes = &it->second.bytes;
            } else {
                serialized = m_pDoc->Serialize();
                pBytes = &serialized;
            }
            // The bytes go to a new file in the target's folder, which takes
            // the target's name only once complete: a failed write leaves
            // whatever had the name before as it was.
            // By characters: a two-byte character's second byte may be '\\'.
            std::string folder = fileName;
            size_t sep = std::string::npos;
            // Finds the last separator. A lead byte takes the byte after it along, so a trail byte
            // with the value of a backslash does not split the name.
            for (size_t i = 0; i < folder.size(); i++) {
                if (folder[i] == '\\' || folder[i] == '/')
                    sep = i;
                else if (::IsDBCSLeadByte((BYTE)folder[i]) && i + 1 < folder.size())
                    i++;
            }
            // The separator is kept: "C:\a.htm" gives "C:\" and not "C:", which would mean the
            // drive's current folder. Being in the same folder also keeps the file on the target's
            // volume, and the move below is not allowed to copy between volumes.
            folder = sep == std::string::npos ? std::string(".") : folder.substr(0, sep + 1);
            char temp[MAX_PATH + 1] = {0};
            // With 0 as its number, the call picks an unused name and creates the file at once.
            // That is why the later failure paths delete it, even when it could not be opened.
            if (!::GetTempFileNameA(folder.c_str(), "kv", 0, temp))
                return HRESULT_FROM_WIN32(::GetLastError());
            HANDLE h = ::CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h == INVALID_HANDLE_VALUE) {
                DWORD err = ::GetLastError();
                ::DeleteFileA(temp);
                return HRESULT_FROM_WIN32(err);
            }
            size_t done = 0;
            BOOL ok = TRUE;
            while (ok && done < pBytes->size()) {
                // WriteFile takes a 32-bit count, so larger data goes in pieces of at most 1 GiB:
                // 2.5 GiB is written as 1, 1 and 0.5. An empty document skips the loop and gives
                // an empty file.
                DWORD chunk = (DWORD)std::min<size_t>(pBytes->size() - done, 1u << 30);
                DWORD written = 0;
                ok = ::WriteFile(h, pBytes->data() + done, chunk, &written, nullptr) && written == chunk;
                done += written;
            }
            // Read before the flush and the close, which may replace the thread's last error.
            DWORD err = ok ? 0 : ::GetLastError();
            // The call stands before "&& ok" on purpose: the other way round, a failed write would
            // skip it. For the next line that would leave the handle open and keep the temporary
            // file from being deleted.
            ok = ::FlushFileBuffers(h) && ok;
            ok = ::CloseHandle(h) && ok;
            if (ok && !::MoveFileExA(temp, fileName, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                ok = FALSE;
                err = ::GetLastError();
            }
            if (!ok) {
                ::DeleteFileA(temp);
                // A failed flush or close leaves err at 0, and HRESULT_FROM_WIN32(0) is S_OK, so
                // E_FAIL is returned in its place.
                return err ? HRESULT_FROM_WIN32(err) : E_FAIL;
            }
            return S_OK;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
    }

    HRESULT Exec(const GUID* pguidCmdGroup, DWORD nCmdID, DWORD nCmdexecopt, VARIANT* /*pvaIn*/,
                 VARIANT* /*pvaOut*/) override
    {
        // Page setup and print go to the window showing the page. Preview and
        // properties need the system control's own windows, which this engine
        // does not have; the control's find and Internet options dialogs
        // neither. View source is a window of its own.
        if (pguidCmdGroup && !IsEqualGUID(*pguidCmdGroup, CGID_IWebBrowser))
            return OLECMDERR_E_UNKNOWNGROUP;
        // Command numbers have meaning only within their group: view source is recognised with the
        // browser group, page setup and print only without a group.
        if (pguidCmdGroup && nCmdID == HTMLID_VIEWSOURCE)
            return ViewSource();
        if (!pguidCmdGroup && (nCmdID == IDM_PAGE_PAGESETUP || nCmdID == IDM_PAGE_PRINT)) {
            if (!m_pPage->pView)
                return OLECMDERR_E_DISABLED;
            return m_pPage->pView->PageCommand(nCmdID, nCmdexecopt);
        }
        return OLECMDERR_E_NOTSUPPORTED;
    }

    HRESULT OnAmbientPropertyChange(long dispID) override
    {
        // DISPID_UNKNOWN announces that several properties may have changed at once, so the
        // download control may be among them.
        if ((dispID == DISPID_AMBIENT_DLCONTROL || dispID == DISPID_UNKNOWN) && m_pPage->pView)
            m_pPage->pView->DownloadControlChanged();
        return S_OK;
    }

private:
    HRESULT ViewSource()
    {
        try {
            // The bytes as they came, in the charset the page is shown in; a
            // page built here (an error page) shows its tree.
            std::string text;
            auto it = m_pPage->sources.find(m_pDoc);
            if (it != m_pPage->sources.end())
                DecodeToUtf8(it->second.bytes, CodePageFromCharset(m_pDoc->Charset()), text);
            else
                text = m_pDoc->Serialize();
            return OpenSourceWindow(CString(m_pDoc->Url().c_str()), text);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
    }

    template <class F>
    static CString Guard(F f)
    {
        try {
            return f();
        } catch (...) {
            return CString();
        }
    }
    // The node list is built by f() inside the try block, so a failure while gathering nodes gives
    // null just like one while making the collection.
    template <class F>
    PagePtr<IPageElementCollection> Collection(F f)
    {
        try {
            return std::make_shared<CBuiltinCollection>(m_pPage, m_pDoc, f());
        } catch (...) {
            return nullptr;
        }
    }

    CBuiltinPagePtr m_pPage;
    Document* m_pDoc;
    CPageDocUse m_use{m_pPage, m_pDoc};
};

}  // namespace

// Gives engine colours the Windows form and maps kNoColor to CLR_INVALID, which callers test for.
// The cast moves the bits unchanged, so Color is taken to hold its channels in COLORREF's order.
COLORREF ParsePageColor(std::string_view text)
{
    Color c = ParseHtmlColor(text);
    return c == kNoColor ? CLR_INVALID : (COLORREF)c;
}

// Covers the children of the node: with three children, from offset 0 to offset 3. Without
// children both ends are the same position.
DomRange ElementContentRange(const Document& doc, NodeId node)
{
    DomRange r;
    r.start = DomPosition{node, 0};
    r.end = DomPosition{node, ChildCount(doc, node)};
    return r;
}

PagePtr<IPageDocument> MakeBuiltinDocument(const CBuiltinPagePtr& pPage, Document* pDoc)
{
    if (!pPage || !pDoc)
        return nullptr;
    try {
        return std::make_shared<CBuiltinDocument>(pPage, pDoc);
    } catch (...) {
        return nullptr;
    }
}

// All element wrappers are made here, so these checks serve every caller. They may pass kNoNode or
// a text node straight from a lookup and get null back.
PagePtr<IPageElement> MakeBuiltinElement(const CBuiltinPagePtr& pPage, Document* pDoc, NodeId node)
{
    if (!pPage || !pDoc || node == kNoNode || !pDoc->IsValid(node) || !pDoc->IsElement(node))
        return nullptr;
    try {
        return std::make_shared<CBuiltinElement>(pPage, pDoc, node);
    } catch (...) {
        return nullptr;
    }
}

// Finds the document that has pDoc as a direct frame. The answer is null for the top document as
// well as for one outside the page, so Contains tests the top one separately. pDoc is only
// compared, not read.
Document* CBuiltinPage::ParentOf(const Document* pDoc) const
{
    // Walks every document of the page (frames nest) with an explicit stack.
    std::vector<Document*> stack;
    if (pDocument)
        stack.push_back(pDocument.get());
    while (!stack.empty()) {
        Document* p = stack.back();
        stack.pop_back();
        for (const ChildDocument& c : p->Frames()) {
            // A frame may have no document yet. Skipping it keeps null off the stack, and a null
            // pDoc from matching.
            if (!c.document)
                continue;
            if (c.document.get() == pDoc)
                return p;
            stack.push_back(c.document.get());
        }
    }
    return nullptr;
}

bool CBuiltinPage::Contains(const Document* pDoc) const
{
    return pDoc && (pDoc == pDocument.get() || ParentOf(pDoc) != nullptr);
}
