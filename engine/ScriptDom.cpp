/*
 * Gives page scripts their view of a page: window, document, elements, text nodes, collections,
 * style, location, events and the dialogs a script can raise. An object lists its fixed names in a
 * table, may hand out further ids from FindDynamic, and does the work in Call, where the id comes
 * back. The window makes the document object on demand. Elements are reached through
 * CPageScripts::ElementObject, so that a node keeps one object. Objects keep plain pointers to the
 * document and the scripts, so life tokens are tested before those are followed. Changes to the
 * tree or its attributes are made first and the view is told afterwards.
 */
#include "engine/ScriptDom.h"

#include "engine/core/Charset.h"
#include "engine/core/HtmlParser.h"
#include "engine/core/Url.h"

#include <wininet.h>

#include <algorithm>
#include <cctype>
#include <cwchar>
#include <cwctype>
#include <unordered_map>

using namespace kvengine;

namespace {

// The cast to unsigned char is needed: std::tolower is undefined for negative values, which the
// bytes of UTF-8 text above 0x7F are where char is signed.
std::string LowerA(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = (char)std::tolower((unsigned char)c);
    return out;
}

std::string UpperA(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = (char)std::toupper((unsigned char)c);
    return out;
}

// NULL once the scripts are closed, so callers test the result each time instead of keeping a
// view. What needs the view then does nothing or answers a plain default, while the document part
// of a call can still go through.
IBuiltinView* ViewOf(CPageScripts* p)
{
    return p && !p->IsClosed() ? p->Page()->pView : nullptr;
}

// To be called after the document has been altered, not before, as the view is told that the page
// has changed and may look at it at once. Without a view the change stays in the document and
// nobody is told.
void Changed(CPageScripts* p)
{
    if (IBuiltinView* v = ViewOf(p))
        v->PageChanged(true);
}

// Markup as the children of a fresh body, to be copied where it goes.
std::unique_ptr<Document> ParseFragment(const std::string& markup, const std::string& url)
{
    // The result is a document of its own, and its node ids mean nothing in the page's document.
    // Callers take the children of its Body() and copy them over with ImportChildren, keeping the
    // fragment alive until that is done.
    return ParseHtmlUtf8("<html><head></head><body>" + markup, url);
}

// Asks for the first child again on each round, because Remove takes that child out of the list. A
// loop that stepped on with NextSibling would start from a node that has just been removed.
void RemoveChildren(Document& doc, NodeId node)
{
    while (doc.FirstChild(node) != kNoNode)
        doc.Remove(doc.FirstChild(node));
}

// A hold on a node for an object that names it (engine/core/Dom.h): what no
// object names is freed once it is out of the tree. An object may outlive
// its document (another page's script keeps it): then there is nothing to
// release.
class CNodeHold {
public:
    // With no document, no node or a node that is not valid, nothing is held and m_life stays
    // empty. An empty weak_ptr counts as expired, so Drop then releases nothing and Hold and
    // Release stay in balance.
    CNodeHold(Document* pDoc, NodeId node) : m_pDoc(pDoc), m_node(node)
    {
        if (pDoc && node != kNoNode && pDoc->IsValid(node)) {
            pDoc->Hold(node);
            m_life = pDoc->LifeToken();
        }
    }
    ~CNodeHold() { Drop(); }
    CNodeHold(const CNodeHold&) = delete;
    CNodeHold& operator=(const CNodeHold&) = delete;
    // May be called more than once: the first call resets m_life, so the destructor's later call
    // finds it expired and does not release the same hold twice.
    void Drop()
    {
        // The token is tested before m_pDoc is followed, as the pointer itself cannot tell that
        // its document has been freed.
        if (!m_life.expired())
            m_pDoc->Release(m_node);
        m_life.reset();
    }

private:
    Document* m_pDoc;
    NodeId m_node;
    std::weak_ptr<void> m_life;
};

// ---- simple objects: members by table -----------------------------------------------

#define KV_MEMBERS(...)                                                       \
    const Member* Members(size_t* pCount) const override                      \
    {                                                                         \
        static const Member kMembers[] = {__VA_ARGS__};                       \
        *pCount = sizeof(kMembers) / sizeof(kMembers[0]);                     \
        return kMembers;                                                      \
    }

// Base of the objects that belong to one document. It keeps plain pointers to the scripts and the
// document and a token for the life of each, so that a script which still holds the object after
// either has gone gets access denied instead of a read through a dead pointer.
class CDocBound : public CScriptObject {
public:
    CDocBound(CPageScripts* pScripts, Document* pDoc)
        : m_pScripts(pScripts), m_pDoc(pDoc), m_pAlive(pScripts ? pScripts->AliveToken() : nullptr),
          m_docLife(pDoc ? pDoc->LifeToken() : std::weak_ptr<void>())
    {
    }
    // After this DocGone() is true and CheckAccess refuses, whether or not the document itself
    // still exists.
    void Detach() { m_pDoc = nullptr; }

protected:
    // The document may be gone (a frame's earlier one, freed once its scripts closed).
    bool DocGone() const { return !m_pDoc || m_docLife.expired(); }
    // The order of the tests matters: the alive flag comes first, because m_pScripts may only be
    // followed while that flag is true, and the document is tested before MayAccess is asked about
    // it.
    HRESULT CheckAccess() override
    {
        // The page's scripts may be gone while another page's script still holds this.
        if (!m_pAlive || !*m_pAlive || DocGone() || m_pScripts->IsClosed())
            return E_ACCESSDENIED;
        return m_pScripts->MayAccess(m_pDoc) ? S_OK : E_ACCESSDENIED;
    }
    // A missing node becomes a NULL object. For the rest the scripts look the object up or make
    // it, so the same node gives the same object and scripts can compare two results.
    IDispatch* Element(NodeId n) { return n == kNoNode ? nullptr : m_pScripts->ElementObject(m_pDoc, n); }
    CPageScripts* m_pScripts;
    Document* m_pDoc;
    // Shared with the scripts, so the flag can still be read after they are gone. It turns false
    // when they end, and m_pScripts must not be followed from then on.
    std::shared_ptr<bool> m_pAlive;
    std::weak_ptr<void> m_docLife;
};

// ---- collections --------------------------------------------------------------------

enum class Kind { All, Tag, Name, Images, Links, Anchors, Forms, Children, ChildNodes, Scripts };

// A list of nodes that follows the document: it keeps the rule by which its nodes are chosen
// (kind, root and argument) and works the nodes out when asked. A script that holds on to
// document.images therefore sees images added later.
class CScriptCollection : public CDocBound {
public:
    CScriptCollection(CPageScripts* pScripts, Document* pDoc, Kind kind, NodeId root, std::string arg)
        : CDocBound(pScripts, pDoc), m_kind(kind), m_root(root), m_hold(pDoc, root), m_arg(std::move(arg))
    {
    }

protected:
    // The ids start at 1 because DISPID_VALUE, the object's default member, is 0 and has its own
    // case in Call. Ids from kDynamicBase up belong to the names found at run time.
    enum { kLength = 1, kItem, kNamedItem, kTags };
    KV_MEMBERS({L"length", kLength}, {L"item", kItem}, {L"namedItem", kNamedItem}, {L"tags", kTags})

    std::vector<NodeId> Nodes() const
    {
        const Document& d = *m_pDoc;
        switch (m_kind) {
        case Kind::All: {
            std::vector<NodeId> out;
            // For the whole document the walk has no bound; for an element it is kept to that
            // element's subtree. It starts with the node after m_root, so an element is not part
            // of its own all collection.
            NodeId within = m_root == d.Root() ? kNoNode : m_root;
            for (NodeId n = d.Next(m_root, within); n != kNoNode; n = d.Next(n, within))
                if (d.IsElement(n))
                    out.push_back(n);
            return out;
        }
        case Kind::Tag:
            return d.ElementsByTagName(m_arg, m_root == d.Root() ? kNoNode : m_root);
        // Looks through the whole document whatever m_root is. The name is compared exactly, case
        // included.
        case Kind::Name: {
            std::vector<NodeId> out;
            for (NodeId n : d.AllElements())
                if (d.GetAttribute(n, "name") == m_arg)
                    out.push_back(n);
            return out;
        }
        case Kind::Images: return d.Images();
        case Kind::Links: return d.Links();
        case Kind::Anchors: {
            std::vector<NodeId> out;
            for (NodeId n : d.ElementsByTagName("a"))
                if (d.HasAttribute(n, "name"))
                    out.push_back(n);
            return out;
        }
        case Kind::Forms: return d.Forms();
        case Kind::Scripts: return d.ElementsByTagName("script");
        case Kind::Children:
        case Kind::ChildNodes: {
            // For an element holding a text, a comment and a <b>, Children gives one node (the
            // <b>) and ChildNodes two (the text and the <b>). Comments are in neither list.
            std::vector<NodeId> out;
            for (NodeId c = d.FirstChild(m_root); c != kNoNode; c = d.NextSibling(c))
                if (d.IsElement(c) || (m_kind == Kind::ChildNodes && d.IsText(c)))
                    out.push_back(c);
            return out;
        }
        }
        return {};
    }

    // The nodes as of the tree's last change: a script walking the list
    // asks for its length and each item, and must not walk the page for
    // each. Lists chosen by an attribute are read afresh: attributes change
    // without the tree.
    const std::vector<NodeId>& CurrentNodes()
    {
        bool bByAttribute = m_kind == Kind::Name || m_kind == Kind::Anchors || m_kind == Kind::Links;
        if (bByAttribute || !m_bCached || m_nCachedVersion != m_pDoc->Version()) {
            m_cached = Nodes();
            m_nCachedVersion = m_pDoc->Version();
            m_bCached = true;
        }
        return m_cached;
    }

    // By index, or by id and name (the first that bears it).
    HRESULT ItemOf(const VARIANT* pKey, VARIANT* pResult)
    {
        // The reference is to m_cached, which the next call of CurrentNodes may fill anew, so it
        // is good for this one lookup and not to be kept.
        const std::vector<NodeId>& nodes = CurrentNodes();
        VARIANT n;
        VariantInit(&n);
        // Anything that is not a string and can be turned into a number is an index: with two
        // nodes, item(1) gives the second and item(2) or item(-1) gives null, not an error.
        // Strings are left out here because "12" gets its own handling below.
        if (pKey && pKey->vt != VT_BSTR && SUCCEEDED(VariantChangeType(&n, const_cast<VARIANT*>(pKey), 0, VT_I4))) {
            if (n.lVal < 0 || (size_t)n.lVal >= nodes.size())
                return ScriptReturnNull(pResult);
            return ScriptReturnDisp(pResult, Element(nodes[(size_t)n.lVal]));
        }
        std::string name = ScriptUtf8(ScriptToString(pKey));
        bool bDigits = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
        // A string of up to eight digits is an index too, so item("3") is the fourth node even if
        // some element has the id "3". The length limit keeps std::stoul in range, at most
        // 99999999; longer runs of digits are looked up as an id or name.
        if (bDigits && name.size() < 9) {
            size_t i = (size_t)std::stoul(name);
            return i < nodes.size() ? ScriptReturnDisp(pResult, Element(nodes[i])) : ScriptReturnNull(pResult);
        }
        for (NodeId node : nodes)
            if (m_pDoc->GetAttribute(node, "id") == name || m_pDoc->GetAttribute(node, "name") == name)
                return ScriptReturnDisp(pResult, Element(node));
        return ScriptReturnNull(pResult);
    }

    // Numbers get an id without a look at the list's length, so coll[7] on a short list is a known
    // member whose value is null. Other names are known only if an element of the list bears them
    // as id or name now.
    DISPID FindDynamic(const std::wstring& name, bool) override
    {
        if (DocGone())
            return DISPID_UNKNOWN;
        std::string n = ScriptUtf8(name);
        bool bDigits = !n.empty() && n.size() < 9 && std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!bDigits) {
            bool bFound = false;
            for (NodeId node : CurrentNodes())
                if (m_pDoc->GetAttribute(node, "id") == n || m_pDoc->GetAttribute(node, "name") == n) {
                    bFound = true;
                    break;
                }
            if (!bFound)
                return DISPID_UNKNOWN;
        }
        // An id is kDynamicBase plus the name's place in m_names, which only grows. The first name
        // asked for gets kDynamicBase, the second kDynamicBase + 1, and asking again gives the
        // same id, so a caller may keep an id for later calls.
        auto found = m_nameIds.find(name);
        if (found != m_nameIds.end())
            return found->second;
        m_names.push_back(name);
        DISPID dispid = kDynamicBase + (DISPID)(m_names.size() - 1);
        m_nameIds.emplace(name, dispid);
        return dispid;
    }

    HRESULT Call(DISPID id, WORD flags, const CScriptArgs& args, VARIANT* pResult) override
    {
        // The id is turned back into its name and looked up afresh. An id handed out earlier thus
        // gives the element that bears the name now, or null when none does any more.
        if (id >= kDynamicBase && (size_t)(id - kDynamicBase) < m_names.size()) {
            VARIANT key;
            key.vt = VT_BSTR;
            // This string is allocated here and owned by key, so VariantClear must run after
            // ItemOf has used it.
            key.bstrVal = SysAllocString(m_names[(size_t)(id - kDynamicBase)].c_str());
            HRESULT hr = ItemOf(&key, pResult);
            VariantClear(&key);
            return hr;
        }
        switch (id) {
        case kLength:
            return ScriptReturnInt(pResult, (long)CurrentNodes().size());
        // Reading the collection as a plain value, with no argument, gives a text. With an
        // argument, or when called as coll("x"), it goes on to the item lookup below.
        case DISPID_VALUE:
            if (flags == DISPATCH_PROPERTYGET && args.Count() == 0)
                return ScriptReturn(pResult, std::wstring(L"[object]"));
            [[fallthrough]];
        case kItem:
        case kNamedItem:
            return ItemOf(args.At(0), pResult);
        // The new list searches by tag name under the same root. It takes its nodes from the
        // document and not from the nodes of this list.
        case kTags: {
            CScriptCollection* p =
                new CScriptCollection(m_pScripts, m_pDoc, Kind::Tag, m_root, LowerA(args.Utf8(0)));
            ScriptReturnDisp(pResult, p);
            p->Release();
            return S_OK;
        }
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    Kind m_kind;
    NodeId m_root;
    // Keeps the root from being freed if a script takes that element out of the page while it
    // still holds the collection.
    CNodeHold m_hold;
    std::string m_arg;
    std::vector<std::wstring> m_names;
    std::unordered_map<std::wstring, DISPID> m_nameIds;
    std::vector<NodeId> m_cached;
    uint64_t m_nCachedVersion = 0;
    // Needed beside the version number: m_nCachedVersion starts at 0, which could equal the
    // document's own version before any list has been read.
    bool m_bCached = false;
};

// coll(args): the collection's item.
HRESULT ForwardItem(IDispatch* pCollection, const CScriptArgs& args, VARIANT* pResult)
{
    // Passes on the first argument alone, so the callers check that there is one. DISPATCH_METHOD
    // makes the collection's default member take its item path instead of answering with its text.
    VARIANT* pKey = args.At(0);
    DISPPARAMS dp = {pKey, nullptr, 1, 0};
    return pCollection->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_METHOD, &dp, pResult, nullptr, nullptr);
}

// The caller owns the one reference the new object starts with and hands it to ReturnNew.
IDispatch* NewCollection(CPageScripts* p, Document* pDoc, Kind kind, NodeId root, std::string arg = std::string())
{
    return new CScriptCollection(p, pDoc, kind, root, std::move(arg));
}

// An object already AddRef'd for the caller, who may not want it.
HRESULT ReturnOwned(VARIANT* pResult, IDispatch* p)
{
    // The reference moves into the result, with no AddRef. With no result to fill it has to be
    // given up here, or the object would stay for good.
    if (!pResult) {
        p->Release();
        return S_OK;
    }
    pResult->vt = VT_DISPATCH;
    pResult->pdispVal = p;
    return S_OK;
}

// For an object made for this very call: the result takes its own reference, then the maker's is
// released, so the script is left as the sole owner. ReturnOwned is for pointers whose reference
// goes to the result as it is.
HRESULT ReturnNew(VARIANT* pResult, IDispatch* p)
{
    ScriptReturnDisp(pResult, p);
    p->Release();
    return S_OK;
}

// ---- style --------------------------------------------------------------------------

// The style attribute as properties: fontSize <-> font-size.
class CScriptStyle : public CDocBound {
public:
    CScriptStyle(CPageScripts* p, Document* pDoc, NodeId node) : CDocBound(p, pDoc), m_node(node), m_hold(pDoc, node) {}

protected:
    enum { kCssText = 1 };
    KV_MEMBERS({L"cssText", kCssText})

    static std::string CssName(const std::wstring& js)
    {
        // "fontSize" becomes "font-size", and "font-size" stays as it is, so both spellings reach
        // the same declaration. A character outside ASCII gives an empty name, which FindDynamic
        // takes as no such property.
        std::string out;
        for (wchar_t c : js) {
            if (c >= L'A' && c <= L'Z') {
                out += '-';
                out += (char)(c - L'A' + 'a');
            } else if (c < 0x80) {
                out += (char)c;
            } else {
                return std::string();
            }
        }
        // Scripts cannot write style.float in older JScript, as float is a reserved word, so they
        // use cssFloat or styleFloat. Those arrive here as "css-float" and "style-float" and are
        // both turned into the real property.
        return out == "float" || out == "css-float" || out == "style-float" ? "float" : out;
    }

    // Reads the attribute anew on each call, so what setAttribute or cssText wrote is seen at
    // once. "COLOR: red; width:10px;" gives (color, red) and (width, 10px): names are lowered,
    // values only trimmed, and pieces without a colon or a name are dropped.
    std::vector<std::pair<std::string, std::string>> Declarations() const
    {
        std::vector<std::pair<std::string, std::string>> out;
        std::string text(m_pDoc->GetAttribute(m_node, "style"));
        size_t pos = 0;
        while (pos < text.size()) {
            size_t semi = text.find(';', pos);
            std::string decl = text.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos);
            // The first colon alone parts name from value, so a value may hold colons of its own.
            size_t colon = decl.find(':');
            if (colon != std::string::npos) {
                auto trim = [](std::string s) {
                    size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
                    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
                };
                std::string name = LowerA(trim(decl.substr(0, colon)));
                if (!name.empty())
                    out.emplace_back(name, trim(decl.substr(colon + 1)));
            }
            // The last declaration may lack its semicolon. Without this break, npos + 1 would wrap
            // round to 0 and the loop would start over for ever.
            if (semi == std::string::npos)
                break;
            pos = semi + 1;
        }
        return out;
    }

    // Declarations with an empty value are left out, which is how style.color = "" removes a
    // property: (color, "") and (width, 10px) are written as "width: 10px". The others keep their
    // order.
    void Write(const std::vector<std::pair<std::string, std::string>>& decls)
    {
        std::string text;
        for (const auto& d : decls) {
            if (d.second.empty())
                continue;
            if (!text.empty())
                text += "; ";
            text += d.first + ": " + d.second;
        }
        m_pDoc->SetAttribute(m_node, "style", text);
        Changed(m_pScripts);
    }

    DISPID FindDynamic(const std::wstring& name, bool) override
    {
        std::string css = CssName(name);
        // Any name that starts with a letter is a style property, known to CSS or not; one that is
        // not set reads as "". The test for an empty css comes first and also covers an empty
        // name, for which name[0] would tell nothing.
        if (css.empty() || !std::iswalpha(name[0]))
            return DISPID_UNKNOWN;
        for (size_t i = 0; i < m_names.size(); ++i)
            if (m_names[i] == css)
                return kDynamicBase + (DISPID)i;
        m_names.push_back(css);
        return kDynamicBase + (DISPID)(m_names.size() - 1);
    }

    HRESULT Call(DISPID id, WORD flags, const CScriptArgs& args, VARIANT* pResult) override
    {
        if (id == kCssText) {
            if (flags == DISPATCH_PROPERTYPUT) {
                // The text goes into the attribute as it stands. It is taken apart into
                // declarations only when a single property is next read or written.
                m_pDoc->SetAttribute(m_node, "style", ScriptUtf8(ScriptToString(args.PutValue())));
                Changed(m_pScripts);
                return S_OK;
            }
            return ScriptReturn(pResult, std::string(m_pDoc->GetAttribute(m_node, "style")));
        }
        if (id < kDynamicBase || (size_t)(id - kDynamicBase) >= m_names.size())
            return DISP_E_MEMBERNOTFOUND;
        const std::string& name = m_names[(size_t)(id - kDynamicBase)];
        auto decls = Declarations();
        if (flags == DISPATCH_PROPERTYPUT) {
            std::string value = ScriptUtf8(ScriptToString(args.PutValue()));
            // A semicolon would end the declaration when the attribute is next read and let one
            // value set several properties: "red; top:0" is stored as the single value "red
            // top:0".
            value.erase(std::remove_if(value.begin(), value.end(), [](char c) { return c == ';' || c == '"'; }),
                        value.end());
            bool bFound = false;
            // There is no break: where the attribute has the same property twice, both are set.
            // Reading takes the first one, so it gives back what was just written either way.
            for (auto& d : decls)
                if (d.first == name) {
                    d.second = value;
                    bFound = true;
                }
            if (!bFound)
                decls.emplace_back(name, value);
            Write(decls);
            return S_OK;
        }
        for (const auto& d : decls)
            if (d.first == name)
                return ScriptReturn(pResult, d.second);
        return ScriptReturn(pResult, std::string());
    }

private:
    NodeId m_node;
    CNodeHold m_hold;
    std::vector<std::string> m_names;
};

// ---- elements -----------------------------------------------------------------------

class CScriptElement : public CDocBound {
public:
    CScriptElement(CPageScripts* p, Document* pDoc, NodeId node) : CDocBound(p, pDoc), m_node(node), m_hold(pDoc, node) {}
    NodeId Node() const { return m_node; }
    Document* Doc() const { return m_pDoc; }
    // Hides the base's Detach, which is not virtual, so it has to be called on a CScriptElement,
    // as DetachScriptElement does. The hold is dropped here and not left to the destructor, since
    // a script may keep the object long after the document has closed.
    void Detach()
    {
        m_hold.Drop();
        CDocBound::Detach();
    }
    // The holds of its node this object and its style account for while
    // nothing else refers to either; 0 when something does.
    int IdleHolds()
    {
        // One reference is the keeper's own; a second means a script or a running call still uses
        // the object. Idle, it accounts for one hold of the node, or two when its style was made
        // and is idle too, as the style has its own hold. A style still in use gives 0 for both.
        if (RefCount(this) != 1)
            return 0;
        if (!m_pStyle)
            return 1;
        return RefCount(m_pStyle) == 1 ? 2 : 0;
    }

protected:
    enum {
        kTagName = 1, kNodeName, kId, kClassName, kInnerHTML, kInnerText, kOuterHTML, kTextContent,
        kGetAttribute, kSetAttribute, kRemoveAttribute, kStyle, kParentElement, kParentNode, kChildren,
        kAppendChild, kRemoveChild, kInsertBefore, kClick, kFocus, kBlur, kSubmit, kReset, kSrc, kHref,
        kValue, kChecked, kName, kType, kMovie, kComplete, kFileSize, kWidth, kHeight, kAll,
        kGetElementsByTagName, kForm, kSelectedIndex, kDisabled, kTitle, kAlt, kAttachEvent, kDetachEvent,
        kAddEventListener, kRemoveEventListener, kFirstChild, kLastChild, kNextSibling, kPreviousSibling,
        kContains, kNodeType, kDocument, kOptions, kLength, kTarget, kAction, kMethod, kReplaceChild,
        kCloneNode, kHasChildNodes, kSourceIndex, kToString, kChildNodes,
    };
    KV_MEMBERS({L"tagName", kTagName}, {L"nodeName", kNodeName}, {L"id", kId}, {L"className", kClassName},
               {L"innerHTML", kInnerHTML}, {L"innerText", kInnerText}, {L"outerHTML", kOuterHTML},
               {L"textContent", kTextContent}, {L"getAttribute", kGetAttribute}, {L"setAttribute", kSetAttribute},
               {L"removeAttribute", kRemoveAttribute}, {L"style", kStyle}, {L"parentElement", kParentElement},
               {L"parentNode", kParentNode}, {L"children", kChildren}, {L"childNodes", kChildNodes},
               {L"appendChild", kAppendChild}, {L"removeChild", kRemoveChild}, {L"insertBefore", kInsertBefore},
               {L"replaceChild", kReplaceChild}, {L"click", kClick}, {L"focus", kFocus}, {L"blur", kBlur},
               {L"submit", kSubmit}, {L"reset", kReset}, {L"src", kSrc}, {L"href", kHref}, {L"value", kValue},
               {L"checked", kChecked}, {L"name", kName}, {L"type", kType}, {L"movie", kMovie},
               {L"complete", kComplete}, {L"fileSize", kFileSize}, {L"width", kWidth}, {L"height", kHeight},
               {L"all", kAll}, {L"getElementsByTagName", kGetElementsByTagName}, {L"form", kForm},
               {L"selectedIndex", kSelectedIndex}, {L"disabled", kDisabled}, {L"title", kTitle}, {L"alt", kAlt},
               {L"attachEvent", kAttachEvent}, {L"detachEvent", kDetachEvent},
               {L"addEventListener", kAddEventListener}, {L"removeEventListener", kRemoveEventListener},
               {L"firstChild", kFirstChild}, {L"lastChild", kLastChild}, {L"nextSibling", kNextSibling},
               {L"previousSibling", kPreviousSibling}, {L"contains", kContains}, {L"nodeType", kNodeType},
               {L"ownerDocument", kDocument}, {L"document", kDocument}, {L"options", kOptions},
               {L"length", kLength}, {L"target", kTarget}, {L"action", kAction}, {L"method", kMethod},
               {L"cloneNode", kCloneNode}, {L"hasChildNodes", kHasChildNodes}, {L"sourceIndex", kSourceIndex},
               {L"toString", kToString})

    // Other attributes the element has read as properties too.
    DISPID FindDynamic(const std::wstring& name, bool) override
    {
        if (!m_pDoc || (name.size() > 2 && name.compare(0, 2, L"on") == 0))
            return DISPID_UNKNOWN;  // handlers are expandos
        // Names are lowered before the lookup, and only an attribute the element has at this
        // moment makes a property. The id stands for the attribute's name, so its value is read
        // when the property is used.
        std::string n = LowerA(ScriptUtf8(name));
        if (!m_pDoc->HasAttribute(m_node, n))
            return DISPID_UNKNOWN;
        for (size_t i = 0; i < m_attrs.size(); ++i)
            if (m_attrs[i] == n)
                return kDynamicBase + (DISPID)i;
        m_attrs.push_back(n);
        return kDynamicBase + (DISPID)(m_attrs.size() - 1);
    }

    NodeId Arg(const CScriptArgs& args, size_t i) const;
    HRESULT Call(DISPID id, WORD flags, const CScriptArgs& args, VARIANT* pResult) override;
    HRESULT Attribute(const char* name, WORD flags, const CScriptArgs& args, VARIANT* pResult, bool bUrl = false);
    HRESULT SetMarkup(const std::string& markup, bool bOuter);

private:
    static ULONG RefCount(IUnknown* p)
    {
        // IUnknown has no way to ask for the count, but Release returns what is left. The AddRef
        // before it keeps the object alive and makes the pair leave the count as it was.
        p->AddRef();
        return p->Release();
    }
    NodeId m_node;
    CNodeHold m_hold;
    std::vector<std::string> m_attrs;
    // Made at the first use of style and owned until the destructor, so that el.style is the same
    // object each time.
    IDispatch* m_pStyle = nullptr;

public:
    ~CScriptElement() override
    {
        if (m_pStyle)
            m_pStyle->Release();
    }
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override;
};

// {5B0C7A51-8E2D-4F36-9C1A-2E7D4B9A6C03}: our element objects hand themselves out under this id.
const IID kIID_ScriptElement = {0x5b0c7a51, 0x8e2d, 0x4f36, {0x9c, 0x1a, 0x2e, 0x7d, 0x4b, 0x9a, 0x6c, 0x03}};

// Tells our own element objects from any other object a script may pass, such as one it made
// itself: those do not know the private id and give NULL.
CScriptElement* AsElement(IDispatch* p)
{
    void* pv = nullptr;
    if (!p || FAILED(p->QueryInterface(kIID_ScriptElement, &pv)) || !pv)
        return nullptr;
    return static_cast<CScriptElement*>(pv);  // not AddRef'd: the caller holds p
}

}  // namespace

STDMETHODIMP CScriptElement::QueryInterface(REFIID riid, void** ppv)
{
    // Hands out the pointer without an AddRef, unlike other interfaces, and AsElement does not
    // release it; the two must stay in step. Here this is a CScriptElement pointer, for text nodes
    // as well, so the cast back from void* in AsElement is exact.
    if (ppv && IsEqualIID(riid, kIID_ScriptElement)) {
        *ppv = this;
        return S_OK;
    }
    return CScriptObject::QueryInterface(riid, ppv);
}

NodeId CScriptElement::Arg(const CScriptArgs& args, size_t i) const
{
    // An element of another document counts as no node, because its id would name some unrelated
    // node in this one. The callers turn that into an invalid argument, or into false for
    // contains.
    CScriptElement* p = AsElement(args.Disp(i));
    return p && p->Doc() == m_pDoc ? p->Node() : kNoNode;
}

HRESULT CScriptElement::Attribute(const char* name, WORD flags, const CScriptArgs& args, VARIANT* pResult, bool bUrl)
{
    // With bUrl the address is resolved on reading only. After img.src = "a.gif", src reads as the
    // full address, while getAttribute("src") still gives "a.gif".
    if (flags == DISPATCH_PROPERTYPUT) {
        m_pDoc->SetAttribute(m_node, name, ScriptUtf8(ScriptToString(args.PutValue())));
        Changed(m_pScripts);
        return S_OK;
    }
    if (bUrl)
        return ScriptReturn(pResult, m_pDoc->ResolvedUrlAttribute(m_node, name));
    return ScriptReturn(pResult, std::string(m_pDoc->GetAttribute(m_node, name)));
}

HRESULT CScriptElement::SetMarkup(const std::string& markup, bool bOuter)
{
    // The markup is parsed in full before the page is touched, so the page's nodes are removed or
    // replaced only once the new ones are ready to be copied.
    std::unique_ptr<Document> frag = ParseFragment(markup, m_pDoc->Url());
    NodeId body = frag->Body();
    if (bOuter) {
        NodeId parent = m_pDoc->Parent(m_node);
        if (parent == kNoNode)
            return E_FAIL;
        // The new nodes go in before this one, which marks the place, and it is removed after
        // that; the other way round the place would be lost. The script's object goes on naming
        // the removed node, which its hold keeps from being freed.
        m_pDoc->ImportChildren(parent, m_node, *frag, body);
        m_pDoc->Remove(m_node);
    } else {
        RemoveChildren(*m_pDoc, m_node);
        m_pDoc->ImportChildren(m_node, kNoNode, *frag, body);
    }
    Changed(m_pScripts);
    return S_OK;
}

HRESULT CScriptElement::Call(DISPID id, WORD flags, const CScriptArgs& args, VARIANT* pResult)
{
    Document& d = *m_pDoc;
    bool put = flags == DISPATCH_PROPERTYPUT;
    if (id >= kDynamicBase && (size_t)(id - kDynamicBase) < m_attrs.size())
        return Attribute(m_attrs[(size_t)(id - kDynamicBase)].c_str(), flags, args, pResult);
    // Handles el.children(0) and the like in two steps: the collection is fetched as a property,
    // then its item is asked for. The inner call passes DISPATCH_PROPERTYGET, so it does not come
    // into this branch again.
    if (flags == DISPATCH_METHOD && args.Count() > 0 &&
        (id == kAll || id == kChildren || id == kChildNodes || id == kOptions)) {
        VARIANT coll;
        VariantInit(&coll);
        HRESULT hr = Call(id, DISPATCH_PROPERTYGET, CScriptArgs(nullptr), &coll);
        if (SUCCEEDED(hr) && coll.vt == VT_DISPATCH)
            hr = ForwardItem(coll.pdispVal, args, pResult);
        VariantClear(&coll);
        return hr;
    }
    switch (id) {
    case kTagName:
    case kNodeName:
        return ScriptReturn(pResult, UpperA(d.TagNameOf(m_node)));
    case kNodeType:
        return ScriptReturnInt(pResult, 1);
    case kId: return Attribute("id", flags, args, pResult);
    case kClassName: return Attribute("class", flags, args, pResult);
    case kName: return Attribute("name", flags, args, pResult);
    case kTitle: return Attribute("title", flags, args, pResult);
    case kAlt: return Attribute("alt", flags, args, pResult);
    case kMovie: return Attribute("movie", flags, args, pResult, true);
    case kTarget: return Attribute("target", flags, args, pResult);
    case kAction: return Attribute("action", flags, args, pResult, true);
    case kMethod: return Attribute("method", flags, args, pResult);
    case kSrc:
    case kHref: {
        const char* name = id == kSrc ? "src" : "href";
        HRESULT hr = Attribute(name, flags, args, pResult, true);
        // The view is told once the new address is in the attribute, as it is given the node and
        // not the address.
        if (put && id == kSrc)
            if (IBuiltinView* v = ViewOf(m_pScripts))
                v->ScriptPartChanged(m_pDoc, m_node);
        return hr;
    }
    case kType:
        // For form controls the type is read through ControlType instead of the bare attribute.
        // Writing it sets the attribute for these as for any other element.
        if (d.Is(m_node, Tag::Input) || d.Is(m_node, Tag::Select) || d.Is(m_node, Tag::Textarea) ||
            d.Is(m_node, Tag::Button)) {
            if (!put)
                return ScriptReturn(pResult, d.ControlType(m_node));
        }
        return Attribute("type", flags, args, pResult);
    case kValue:
        // Three sources: an option answers through OptionValue, other controls through
        // ControlValue and SetControlValue, and the remaining elements (a param or li, for
        // example) with the plain attribute.
        if (d.Is(m_node, Tag::Input) || d.Is(m_node, Tag::Select) || d.Is(m_node, Tag::Textarea) ||
            d.Is(m_node, Tag::Button) || d.Is(m_node, Tag::Option)) {
            if (d.Is(m_node, Tag::Option))
                return put ? Attribute("value", flags, args, pResult) : ScriptReturn(pResult, d.OptionValue(m_node));
            if (put) {
                d.SetControlValue(m_node, ScriptUtf8(ScriptToString(args.PutValue())));
                Changed(m_pScripts);
                return S_OK;
            }
            return ScriptReturn(pResult, d.ControlValue(m_node));
        }
        return Attribute("value", flags, args, pResult);
    case kChecked:
        if (put) {
            VARIANT* pv = args.PutValue();
            VARIANT b;
            VariantInit(&b);
            // The value goes through the Automation conversion to a boolean, so 1 and 0 work as
            // well as true and false. What cannot be converted counts as off.
            bool on = pv && SUCCEEDED(VariantChangeType(&b, pv, 0, VT_BOOL)) && b.boolVal;
            d.SetControlChecked(m_node, on);
            Changed(m_pScripts);
            return S_OK;
        }
        return ScriptReturnBool(pResult, d.ControlChecked(m_node));
    case kDisabled:
        if (put) {
            VARIANT* pv = args.PutValue();
            VARIANT b;
            VariantInit(&b);
            bool on = pv && SUCCEEDED(VariantChangeType(&b, pv, 0, VT_BOOL)) && b.boolVal;
            // Off is stored as an empty value, and the read below takes an empty value as not
            // disabled. The two must be changed together.
            d.SetAttribute(m_node, "disabled", on ? "disabled" : "");
            Changed(m_pScripts);
            return S_OK;
        }
        return ScriptReturnBool(pResult, d.HasAttribute(m_node, "disabled") && !d.GetAttribute(m_node, "disabled").empty());
    case kSelectedIndex:
        if (put) {
            VARIANT v;
            VariantInit(&v);
            VARIANT* pv = args.PutValue();
            // A value that is not a number becomes -1, which for a select means that nothing is
            // chosen.
            d.SetSelectedIndex(m_node, pv && SUCCEEDED(VariantChangeType(&v, pv, 0, VT_I4)) ? (int)v.lVal : -1);
            Changed(m_pScripts);
            return S_OK;
        }
        return ScriptReturnInt(pResult, d.SelectedIndex(m_node));
    case kOptions:
    case kLength:
        // length has a meaning by tag: the number of options for a select, the number of controls
        // for a form, and null for anything else. options is known for a select alone.
        if (d.Is(m_node, Tag::Select)) {
            if (id == kLength)
                return ScriptReturnInt(pResult, (long)d.SelectOptions(m_node).size());
            return ReturnNew(pResult, NewCollection(m_pScripts, m_pDoc, Kind::Tag, m_node, "option"));
        }
        if (d.Is(m_node, Tag::Form) && id == kLength)
            return ScriptReturnInt(pResult, (long)d.FormElements(m_node).size());
        return ScriptReturnNull(pResult);
    case kComplete: {
        // An image is complete once its bytes have come.
        IBuiltinView* v = ViewOf(m_pScripts);
        return ScriptReturnBool(pResult, d.Is(m_node, Tag::Img) && v && v->ScriptImageInfo(m_pDoc, m_node, nullptr, nullptr) >= 0);
    }
    case kFileSize: {
        IBuiltinView* v = ViewOf(m_pScripts);
        // The size is given as a text and not a number. It is "-1" when there is no view to ask.
        long n = v ? v->ScriptImageInfo(m_pDoc, m_node, nullptr, nullptr) : -1;
        return ScriptReturn(pResult, std::to_wstring(n));
    }
    case kWidth:
    case kHeight: {
        if (put)
            return Attribute(id == kWidth ? "width" : "height", flags, args, pResult);
        std::string_view attr = d.GetAttribute(m_node, id == kWidth ? "width" : "height");
        // atol stops at the first character that is no digit, so "120px" reads as 120 and "50%" as
        // 50. Only an image without the attribute asks the view for its size, and that stays 0
        // when the view fills nothing in.
        long value = attr.empty() ? 0 : std::atol(std::string(attr).c_str());
        if (attr.empty() && d.Is(m_node, Tag::Img))
            if (IBuiltinView* v = ViewOf(m_pScripts)) {
                int cx = 0, cy = 0;
                v->ScriptImageInfo(m_pDoc, m_node, &cx, &cy);
                value = id == kWidth ? cx : cy;
            }
        return ScriptReturnInt(pResult, value);
    }
    case kInnerText:
    case kTextContent:
        if (put) {
            RemoveChildren(d, m_node);
            std::string text = ScriptUtf8(ScriptToString(args.PutValue()));
            // An empty text adds no node, so innerText = "" leaves the element with no children at
            // all.
            if (!text.empty())
                d.AppendText(m_node, text);
            Changed(m_pScripts);
            return S_OK;
        }
        return ScriptReturn(pResult, id == kInnerText ? d.InnerText(m_node) : d.TextContent(m_node));
    case kInnerHTML:
        if (put)
            return SetMarkup(ScriptUtf8(ScriptToString(args.PutValue())), false);
        return ScriptReturn(pResult, d.InnerHtml(m_node));
    case kOuterHTML:
        if (put)
            return SetMarkup(ScriptUtf8(ScriptToString(args.PutValue())), true);
        return ScriptReturn(pResult, d.OuterHtml(m_node));
    case kGetAttribute: {
        // Attribute names are compared in lower case, and the script name className is taken for
        // the class attribute here and in setAttribute. A missing attribute gives null, so a
        // script can tell it from one that is empty.
        std::string name = LowerA(args.Utf8(0));
        if (name == "classname")
            name = "class";
        if (!d.HasAttribute(m_node, name))
            return ScriptReturnNull(pResult);
        return ScriptReturn(pResult, std::string(d.GetAttribute(m_node, name)));
    }
    case kSetAttribute: {
        std::string name = LowerA(args.Utf8(0));
        if (name == "classname")
            name = "class";
        if (name.empty())
            return E_INVALIDARG;
        d.SetAttribute(m_node, name, args.Utf8(1));
        Changed(m_pScripts);
        if (name == "src")
            if (IBuiltinView* v = ViewOf(m_pScripts))
                v->ScriptPartChanged(m_pDoc, m_node);
        return S_OK;
    }
    case kRemoveAttribute:
        d.SetAttribute(m_node, LowerA(args.Utf8(0)), "");
        Changed(m_pScripts);
        return S_OK;
    case kStyle:
        if (!m_pStyle)
            m_pStyle = new CScriptStyle(m_pScripts, m_pDoc, m_node);
        return ScriptReturnDisp(pResult, m_pStyle);
    case kParentElement:
    case kParentNode: {
        NodeId p = d.Parent(m_node);
        // The node above <html> is the document's root, which is no element, so the topmost
        // element answers null here.
        if (p == kNoNode || !d.IsElement(p))
            return ScriptReturnNull(pResult);
        return ScriptReturnDisp(pResult, Element(p));
    }
    case kFirstChild:
    case kLastChild:
    case kNextSibling:
    case kPreviousSibling: {
        // The search for an element or text goes on in the direction of the question: with the
        // children <b> and a comment, lastChild starts at the comment and steps back to the <b>,
        // while firstChild and nextSibling step forwards.
        NodeId n = id == kFirstChild ? d.FirstChild(m_node) : id == kLastChild ? d.LastChild(m_node)
                   : id == kNextSibling ? d.NextSibling(m_node) : d.PrevSibling(m_node);
        // Elements and text; comments are passed over.
        while (n != kNoNode && !d.IsElement(n) && !d.IsText(n))
            n = (id == kFirstChild || id == kNextSibling) ? d.NextSibling(n) : d.PrevSibling(n);
        return n == kNoNode ? ScriptReturnNull(pResult) : ScriptReturnDisp(pResult, Element(n));
    }
    case kHasChildNodes:
        return ScriptReturnBool(pResult, d.FirstChild(m_node) != kNoNode);
    case kChildren:
        return ReturnNew(pResult, NewCollection(m_pScripts, m_pDoc, Kind::Children, m_node));
    case kChildNodes:
        return ReturnNew(pResult, NewCollection(m_pScripts, m_pDoc, Kind::ChildNodes, m_node));
    case kAll:
        return ReturnNew(pResult, NewCollection(m_pScripts, m_pDoc, Kind::All, m_node));
    case kGetElementsByTagName:
        return ReturnNew(pResult, NewCollection(m_pScripts, m_pDoc, Kind::Tag, m_node, LowerA(args.Utf8(0))));
    case kAppendChild:
    case kInsertBefore: {
        NodeId child = Arg(args, 0);
        // A node may not go into itself or into one of its own descendants, as that would make a
        // loop in the tree which no walk would come out of.
        if (child == kNoNode || child == m_node || d.IsAncestorOf(child, m_node))
            return E_INVALIDARG;
        NodeId before = id == kInsertBefore ? Arg(args, 1) : kNoNode;
        // A reference node that is not a child of this element is ignored and the child goes to
        // the end, as with appendChild.
        d.Reparent(child, m_node, before != kNoNode && d.Parent(before) == m_node ? before : kNoNode);
        Changed(m_pScripts);
        return ScriptReturnDisp(pResult, args.Disp(0));
    }
    case kReplaceChild: {
        NodeId child = Arg(args, 0), old = Arg(args, 1);
        if (child == kNoNode || old == kNoNode || d.Parent(old) != m_node || d.IsAncestorOf(child, m_node))
            return E_INVALIDARG;
        // The new child is put before the old one, which marks the place, and only then is the old
        // one removed. The result is the old child, which its object keeps alive.
        d.Reparent(child, m_node, old);
        d.Remove(old);
        Changed(m_pScripts);
        return ScriptReturnDisp(pResult, args.Disp(1));
    }
    case kRemoveChild: {
        NodeId child = Arg(args, 0);
        if (child == kNoNode || d.Parent(child) != m_node)
            return E_INVALIDARG;
        d.Remove(child);
        Changed(m_pScripts);
        return ScriptReturnDisp(pResult, args.Disp(0));
    }
    case kCloneNode: {
        // A new node is made under the root and then taken out with Detach, so that it belongs to
        // the document but stands nowhere in it. Element(copy) at the end gives it an object,
        // whose hold keeps it from being freed while the script decides where to put it.
        NodeId copy = d.AppendElement(d.Root(), d.AtomOf(m_node));
        for (size_t i = 0; i < d.AttributeCount(m_node); ++i)
            d.AddAttribute(copy, d.AttributeAt(m_node, i).name, d.AttributeAt(m_node, i).value);
        d.Detach(copy);
        // The children are copied by way of their markup. Listeners and properties that scripts
        // put on the child objects are not in the markup and do not come along.
        if (args.Bool(0)) {
            std::unique_ptr<Document> frag = ParseFragment(d.InnerHtml(m_node), d.Url());
            d.ImportChildren(copy, kNoNode, *frag, frag->Body());
        }
        return ScriptReturnDisp(pResult, Element(copy));
    }
    case kContains: {
        NodeId other = Arg(args, 0);
        // An element contains itself, as in the system control.
        return ScriptReturnBool(pResult, other != kNoNode && (other == m_node || d.IsAncestorOf(m_node, other)));
    }
    case kSourceIndex: {
        // Counts the elements that come before this one in document order: in a page with a title,
        // html is 0, head 1, title 2 and body 3. It walks from the root on each call, so its cost
        // grows with the page.
        long i = 0;
        for (NodeId n = d.Root(); n != kNoNode && n != m_node; n = d.Next(n))
            if (d.IsElement(n))
                ++i;
        return ScriptReturnInt(pResult, i);
    }
    case kForm: {
        NodeId form = d.FormOf(m_node);
        return form == kNoNode ? ScriptReturnNull(pResult) : ScriptReturnDisp(pResult, Element(form));
    }
    case kDocument: {
        CScriptWindow* w = m_pScripts->Window(m_pDoc);
        return ScriptReturnDisp(pResult, w ? w->DocumentObject() : nullptr);
    }
    case kClick:
        if (IBuiltinView* v = ViewOf(m_pScripts))
            v->ScriptClick(m_pDoc, m_node);
        return S_OK;
    case kFocus:
    case kBlur:
        if (IBuiltinView* v = ViewOf(m_pScripts))
            v->ScriptFocus(m_pDoc, m_node, id == kFocus);
        return S_OK;
    case kSubmit:
        if (IBuiltinView* v = ViewOf(m_pScripts))
            return v->SubmitForm(m_pDoc, m_node, kNoNode);
        return S_OK;
    case kReset:
        d.ResetForm(m_node);
        Changed(m_pScripts);
        return S_OK;
    case kAttachEvent:
    case kDetachEvent:
    case kAddEventListener:
    case kRemoveEventListener: {
        std::wstring type = args.Str(0);
        // attachEvent takes "onclick" and addEventListener takes "click". Cutting the prefix makes
        // both use one name, so a handler is found whichever way it was added. Only attachEvent
        // gives a result, true.
        if ((id == kAttachEvent || id == kDetachEvent) && type.compare(0, 2, L"on") == 0)
            type.erase(0, 2);
        if (id == kAttachEvent || id == kAddEventListener)
            AddListener(type, args.Disp(1));
        else
            RemoveListener(type, args.Disp(1));
        return id == kAttachEvent ? ScriptReturnBool(pResult, true) : S_OK;
    }
    case DISPID_VALUE:
    case kToString:
        // A link used as a text gives its full address, so a script can write "" +
        // document.links[0]. Other elements give their tag, as in "[object div]".
        if (d.Is(m_node, Tag::A))
            return ScriptReturn(pResult, d.ResolvedUrlAttribute(m_node, "href"));
        return ScriptReturn(pResult, "[object " + std::string(d.TagNameOf(m_node)) + "]");
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

// A text node: its text as data and nodeValue; it moves as elements do
// (appendChild and the rest take it, being an element object underneath).
class CScriptTextNode : public CScriptElement {
public:
    using CScriptElement::CScriptElement;

protected:
    // These names hide those of CScriptElement and have numbers of their own. That works because
    // the member table, FindDynamic and Call are all replaced here and no id is passed on to the
    // element's Call.
    enum {
        kData = 1, kNodeValue, kNodeType, kNodeName, kLength, kParentNode, kNextSibling, kPreviousSibling,
        kFirstChild, kLastChild, kChildNodes, kHasChildNodes, kOwnerDocument, kAppendData, kToString,
        kParentElement,
    };
    KV_MEMBERS({L"data", kData}, {L"nodeValue", kNodeValue}, {L"nodeType", kNodeType}, {L"nodeName", kNodeName},
               {L"length", kLength}, {L"parentNode", kParentNode}, {L"nextSibling", kNextSibling},
               {L"previousSibling", kPreviousSibling}, {L"firstChild", kFirstChild}, {L"lastChild", kLastChild},
               {L"childNodes", kChildNodes}, {L"hasChildNodes", kHasChildNodes},
               {L"ownerDocument", kOwnerDocument}, {L"appendData", kAppendData}, {L"toString", kToString},
               {L"parentElement", kParentElement})
    DISPID FindDynamic(const std::wstring&, bool) override { return DISPID_UNKNOWN; }
    HRESULT Call(DISPID id, WORD flags, const CScriptArgs& args, VARIANT* pResult) override
    {
        Document& d = *m_pDoc;
        NodeId node = Node();
        switch (id) {
        case kData:
        case kNodeValue:
            if (flags == DISPATCH_PROPERTYPUT) {
                d.SetText(node, ScriptUtf8(ScriptToString(args.PutValue())));
                Changed(m_pScripts);
                return S_OK;
            }
            return ScriptReturn(pResult, std::string(d.Text(node)));
        case kAppendData:
            d.AppendToText(node, args.Utf8(0));
            Changed(m_pScripts);
            return S_OK;
        case kLength:
            // Counted in UTF-16 units, as scripts count strings, and not in the bytes the document
            // stores: an e with an acute accent is two bytes there and has the length 1 here.
            return ScriptReturnInt(pResult, (long)ScriptWide(d.Text(node)).size());
        case kNodeType:
            return ScriptReturnInt(pResult, 3);
        case kNodeName:
            return ScriptReturn(pResult, std::string("#text"));
        case kParentNode:
        case kParentElement: {
            NodeId p = d.Parent(node);
            return p == kNoNode || !d.IsElement(p) ? ScriptReturnNull(pResult) : ScriptReturnDisp(pResult, Element(p));
        }
        case kNextSibling:
        case kPreviousSibling: {
            NodeId n = node;
            // Steps at least once before testing, since the text node itself would satisfy the
            // test and be returned as its own sibling.
            do
                n = id == kNextSibling ? d.NextSibling(n) : d.PrevSibling(n);
            while (n != kNoNode && !d.IsElement(n) && !d.IsText(n));
            return n == kNoNode ? ScriptReturnNull(pResult) : ScriptReturnDisp(pResult, Element(n));
        }
        case kFirstChild:
        case kLastChild:
            return ScriptReturnNull(pResult);
        case kChildNodes:
            // A collection and not null, so that a script walking the tree can read
            // childNodes.length on any node it meets.
            return ReturnNew(pResult, NewCollection(m_pScripts, m_pDoc, Kind::ChildNodes, node));
        case kHasChildNodes:
            return ScriptReturnBool(pResult, false);
        case kOwnerDocument: {
            CScriptWindow* w = m_pScripts->Window(m_pDoc);
            return ScriptReturnDisp(pResult, w ? w->DocumentObject() : nullptr);
        }
        case kToString:
        case DISPID_VALUE:
            return ScriptReturn(pResult, std::string("[object Text]"));
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }
};

// The object comes with one reference, which is the caller's. Text nodes get the smaller set of
// members; whatever else is asked for is treated as an element.
CScriptObject* MakeScriptElement(CPageScripts* pScripts, Document* pDoc, NodeId node)
{
    if (pDoc->IsText(node))
        return new CScriptTextNode(pScripts, pDoc, node);
    return new CScriptElement(pScripts, pDoc, node);
}

// An object that is not one of our elements is passed over, as is NULL.
void DetachScriptElement(IDispatch* pElement)
{
    if (CScriptElement* p = AsElement(pElement))
        p->Detach();
}

// 0 means that the object must be kept: either something still refers to it or it is not one of
// our elements.
int ScriptElementIdleHolds(IDispatch* pElement)
{
    CScriptElement* p = AsElement(pElement);
    return p ? p->IdleHolds() : 0;
}

namespace {

// ---- document -----------------------------------------------------------------------

class CScriptDocument : public CDocBound {
public:
    CScriptDocument(CPageScripts* p, Document* pDoc) : CDocBound(p, pDoc) {}

protected:
    enum {
        kURL = 1, kTitle, kReferrer, kCookie, kBody, kAll, kImages, kLinks, kAnchors, kForms, kFrames,
        kGetElementById, kGetElementsByTagName, kGetElementsByName, kCreateElement, kWrite, kWriteln, kOpen,
        kClose, kReadyState, kParentWindow, kLocation, kDocumentElement, kDomain, kScripts, kAttachEvent,
        kDetachEvent, kAddEventListener, kRemoveEventListener, kActiveElement, kElementFromPoint,
        kCreateTextNode,
    };
    KV_MEMBERS({L"URL", kURL}, {L"url", kURL}, {L"title", kTitle}, {L"referrer", kReferrer}, {L"cookie", kCookie},
               {L"body", kBody}, {L"all", kAll}, {L"images", kImages}, {L"links", kLinks}, {L"anchors", kAnchors},
               {L"forms", kForms}, {L"frames", kFrames}, {L"getElementById", kGetElementById},
               {L"getElementsByTagName", kGetElementsByTagName}, {L"getElementsByName", kGetElementsByName},
               {L"createElement", kCreateElement}, {L"createTextNode", kCreateTextNode}, {L"write", kWrite},
               {L"writeln", kWriteln}, {L"open", kOpen},
               {L"close", kClose}, {L"readyState", kReadyState}, {L"parentWindow", kParentWindow},
               {L"defaultView", kParentWindow}, {L"location", kLocation}, {L"documentElement", kDocumentElement},
               {L"domain", kDomain}, {L"scripts", kScripts}, {L"attachEvent", kAttachEvent},
               {L"detachEvent", kDetachEvent}, {L"addEventListener", kAddEventListener},
               {L"removeEventListener", kRemoveEventListener}, {L"activeElement", kActiveElement},
               {L"elementFromPoint", kElementFromPoint})

    // A form or image by its name, as document.myForm.
    DISPID FindDynamic(const std::wstring& name, bool) override
    {
        if (DocGone())
            return DISPID_UNKNOWN;
        std::string n = ScriptUtf8(name);
        for (NodeId f : m_pDoc->AllElements())
            if ((m_pDoc->Is(f, Tag::Form) || m_pDoc->Is(f, Tag::Img)) && m_pDoc->GetAttribute(f, "name") == n) {
                // The id stands for the name and not for the node found. Call looks the name up
                // again, so document.myForm follows a form that was replaced by another of the
                // same name and gives null once there is none.
                for (size_t i = 0; i < m_names.size(); ++i)
                    if (m_names[i] == n)
                        return kDynamicBase + (DISPID)i;
                m_names.push_back(n);
                return kDynamicBase + (DISPID)(m_names.size() - 1);
            }
        return DISPID_UNKNOWN;
    }

    void Write(const std::string& text)
    {
        // While the page is being parsed the text goes straight into the parser and becomes part
        // of the page where the parse stands. m_bOpen is left alone, so a later document.close()
        // has nothing to show.
        if (HtmlScriptParse* pParse = m_pScripts->ParseOf(m_pDoc)) {
            pParse->Write(text);
            return;
        }
        // After the page is in: the writes make a new content, shown at close.
        m_pending += text;
        m_bOpen = true;
    }

    void CloseWrites()
    {
        // close() without an open() or a write before it must not touch the page: it would replace
        // it with an empty one.
        if (!m_bOpen)
            return;
        m_bOpen = false;
        std::unique_ptr<Document> fresh = ParseHtmlUtf8(m_pending, m_pDoc->Url());
        m_pending.clear();
        // The content is exchanged below the root while the Document itself stays, so its window,
        // its scripts and the objects that point to it remain good. Objects of the old elements
        // still name nodes, now outside the tree, which their holds keep.
        RemoveChildren(*m_pDoc, m_pDoc->Root());
        m_pDoc->ImportChildren(m_pDoc->Root(), kNoNode, *fresh, fresh->Root());
        if (IBuiltinView* v = ViewOf(m_pScripts)) {
            v->PageChanged(true);
            v->ScriptTitleChanged(m_pDoc);
        }
    }

    HRESULT Call(DISPID id, WORD flags, const CScriptArgs& args, VARIANT* pResult) override
    {
        Document& d = *m_pDoc;
        bool put = flags == DISPATCH_PROPERTYPUT;
        if (id >= kDynamicBase && (size_t)(id - kDynamicBase) < m_names.size()) {
            const std::string& n = m_names[(size_t)(id - kDynamicBase)];
            for (NodeId f : d.AllElements())
                if ((d.Is(f, Tag::Form) || d.Is(f, Tag::Img)) && d.GetAttribute(f, "name") == n)
                    return ScriptReturnDisp(pResult, Element(f));
            return ScriptReturnNull(pResult);
        }
        if (flags == DISPATCH_METHOD && args.Count() > 0 &&
            (id == kAll || id == kImages || id == kLinks || id == kAnchors || id == kForms || id == kScripts)) {
            // document.all("id"), document.forms(0): the collection's item.
            VARIANT coll;
            VariantInit(&coll);
            HRESULT hr = Call(id, DISPATCH_PROPERTYGET, CScriptArgs(nullptr), &coll);
            if (SUCCEEDED(hr) && coll.vt == VT_DISPATCH)
                hr = ForwardItem(coll.pdispVal, args, pResult);
            VariantClear(&coll);
            return hr;
        }
        switch (id) {
        case kURL:
            return ScriptReturn(pResult, d.Url());
        case kDomain:
            return ScriptReturn(pResult, UrlHost(d.Url()));
        case kReferrer:
            return ScriptReturn(pResult, d.Referrer());
        case kTitle:
            if (put) {
                NodeId title = d.FirstElement(Tag::Title);
                // A page without a title element gets one in its head, so that the new title is in
                // the document and reads back from there. Without a head there is no place for it.
                if (title == kNoNode) {
                    NodeId head = d.Head();
                    if (head == kNoNode)
                        return E_FAIL;
                    title = d.AppendElement(head, (Atom)Tag::Title);
                }
                RemoveChildren(d, title);
                d.AppendText(title, ScriptUtf8(ScriptToString(args.PutValue())), true);
                if (IBuiltinView* v = ViewOf(m_pScripts))
                    v->ScriptTitleChanged(m_pDoc);
                return S_OK;
            }
            return ScriptReturn(pResult, d.Title());
        case kCookie: {
            std::string url = Utf8ToSystem(d.Url());
            std::string scheme = UrlScheme(d.Url());
            // Cookies belong to web addresses. On a page from a file or about:blank, writing one
            // is quietly ignored and reading gives "", so that the script goes on.
            if (scheme != "http" && scheme != "https")
                return put ? S_OK : ScriptReturn(pResult, std::string());
            if (put) {
                std::string value = Utf8ToSystem(ScriptUtf8(ScriptToString(args.PutValue())));
                // With no separate name given, WinINet takes the whole "name=value; expires=..."
                // text, which is the form scripts write. The cookie goes into the user's WinINet
                // store, where requests made through WinINet find it.
                InternetSetCookieA(url.c_str(), nullptr, value.c_str());
                return S_OK;
            }
            DWORD cb = 0;
            // The first call has no buffer and only tells the size; the second fills one that has
            // a byte to spare for the closing zero. The text is then taken by c_str(), so that the
            // unused rest of the buffer does not become part of it.
            InternetGetCookieA(url.c_str(), nullptr, nullptr, &cb);
            std::string buf(cb + 1, '\0');
            cb = (DWORD)buf.size();
            if (!cb || !InternetGetCookieA(url.c_str(), nullptr, &buf[0], &cb))
                return ScriptReturn(pResult, std::string());
            return ScriptReturn(pResult, SystemToUtf8(buf.c_str()));
        }
        case kBody:
            return d.Body() == kNoNode ? ScriptReturnNull(pResult) : ScriptReturnDisp(pResult, Element(d.Body()));
        case kDocumentElement:
            return ScriptReturnDisp(pResult, Element(d.DocumentElement()));
        case kActiveElement: {
            CBuiltinPage* pg = m_pScripts->Page();
            // The page has one focus for all its documents. When it is in another frame, this
            // document answers with its body.
            NodeId n = pg->pFocusDoc == m_pDoc ? pg->focus : d.Body();
            return n == kNoNode ? ScriptReturnNull(pResult) : ScriptReturnDisp(pResult, Element(n));
        }
        case kAll: return ReturnNew(pResult, NewCollection(m_pScripts, m_pDoc, Kind::All, d.Root()));
        case kImages: return ReturnNew(pResult, NewCollection(m_pScripts, m_pDoc, Kind::Images, d.Root()));
        case kLinks: return ReturnNew(pResult, NewCollection(m_pScripts, m_pDoc, Kind::Links, d.Root()));
        case kAnchors: return ReturnNew(pResult, NewCollection(m_pScripts, m_pDoc, Kind::Anchors, d.Root()));
        case kForms: return ReturnNew(pResult, NewCollection(m_pScripts, m_pDoc, Kind::Forms, d.Root()));
        case kScripts: return ReturnNew(pResult, NewCollection(m_pScripts, m_pDoc, Kind::Scripts, d.Root()));
        case kFrames:
        // document.frames is the window itself: the window answers length and finds frames by
        // number and name, so document.frames[0] works without a separate collection.
        case kParentWindow:
            return ScriptReturnDisp(pResult, m_pScripts->Window(m_pDoc));
        case kLocation: {
            CScriptWindow* w = m_pScripts->Window(m_pDoc);
            DISPID loc = DISPID_UNKNOWN;
            LPOLESTR name[] = {(LPOLESTR)L"location"};
            // Goes through the window's own location member, so that document.location and
            // window.location are the same object and a write takes the same path.
            if (!w || FAILED(w->GetIDsOfNames(IID_NULL, name, 1, 0, &loc)))
                return ScriptReturnNull(pResult);
            DISPPARAMS none = {nullptr, nullptr, 0, 0};
            if (put) {
                VARIANT* pv = args.PutValue();
                // Automation passes the new value of a property as an argument named
                // DISPID_PROPERTYPUT; without that name the call is not a proper property put.
                DISPID named = DISPID_PROPERTYPUT;
                DISPPARAMS dp = {pv, &named, 1, 1};
                return w->Invoke(loc, IID_NULL, 0, DISPATCH_PROPERTYPUT, &dp, nullptr, nullptr, nullptr);
            }
            return w->Invoke(loc, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, pResult, nullptr, nullptr);
        }
        case kGetElementById: {
            std::string want = args.Utf8(0);
            // Elements without an id read as having an empty one, so an empty search text would
            // match the first of them.
            if (want.empty())
                return ScriptReturnNull(pResult);
            // Two full walks, so that an id anywhere in the page wins over a name: with <input
            // name=x> before <div id=x>, the search for "x" gives the div.
            for (NodeId n = d.Root(); n != kNoNode; n = d.Next(n))
                if (d.IsElement(n) && d.GetAttribute(n, "id") == want)
                    return ScriptReturnDisp(pResult, Element(n));
            // As the system control: a name will do where no id matches.
            for (NodeId n = d.Root(); n != kNoNode; n = d.Next(n))
                if (d.IsElement(n) && d.GetAttribute(n, "name") == want)
                    return ScriptReturnDisp(pResult, Element(n));
            return ScriptReturnNull(pResult);
        }
        case kGetElementsByTagName: {
            std::string tag = LowerA(args.Utf8(0));
            return ReturnNew(pResult, NewCollection(m_pScripts, m_pDoc, tag == "*" ? Kind::All : Kind::Tag, d.Root(), tag));
        }
        case kGetElementsByName:
            return ReturnNew(pResult, NewCollection(m_pScripts, m_pDoc, Kind::Name, d.Root(), args.Utf8(0)));
        case kCreateTextNode: {
            // Made under the root and taken out again at once, as in cloneNode. The object
            // returned holds the node until the script places it.
            NodeId n = d.AppendText(d.Root(), args.Utf8(0));
            d.Detach(n);
            return ScriptReturnDisp(pResult, Element(n));
        }
        case kCreateElement: {
            std::string tag = LowerA(args.Utf8(0));
            if (!tag.empty() && tag.front() == '<') {
                // The system control's createElement("<input name=x>").
                std::unique_ptr<Document> frag = ParseFragment(tag, d.Url());
                NodeId body = frag->Body();
                std::vector<NodeId> made = d.ImportChildren(d.Root(), kNoNode, *frag, body);
                // The first node is detached, as it is about to be handed out; the others are
                // removed, since nothing will refer to them.
                for (size_t i = 0; i < made.size(); ++i) {
                    if (i == 0)
                        d.Detach(made[i]);
                    else
                        d.Remove(made[i]);  // only the first is handed out
                }
                return made.empty() ? E_INVALIDARG : ScriptReturnDisp(pResult, Element(made.front()));
            }
            // Only letters and digits make a tag name here: "h1" is accepted, while "my tag" or an
            // empty name is an invalid argument and makes no node.
            if (tag.empty() || !std::all_of(tag.begin(), tag.end(), [](char c) { return std::isalnum((unsigned char)c) != 0; }))
                return E_INVALIDARG;
            NodeId n = d.AppendElement(d.Root(), d.AtomFor(tag));
            d.Detach(n);
            return ScriptReturnDisp(pResult, Element(n));
        }
        case kWrite:
        case kWriteln: {
            std::string text;
            // All arguments are joined before the one Write, so a tag that a script splits over
            // several arguments reaches the parser whole.
            for (size_t i = 0; i < args.Count(); ++i)
                text += args.Utf8(i);
            if (id == kWriteln)
                text += "\n";
            Write(text);
            return S_OK;
        }
        case kOpen:
            // During the parse open() changes nothing, as writes already go into the page.
            // Afterwards it starts a new content and drops what was written but not yet closed.
            if (!m_pScripts->ParseOf(m_pDoc)) {
                m_pending.clear();
                m_bOpen = true;
            }
            return ScriptReturnDisp(pResult, this);
        case kClose:
            CloseWrites();
            return S_OK;
        case kReadyState:
            return ScriptReturn(pResult, std::string(m_pScripts->ParseOf(m_pDoc) ? "loading" : "complete"));
        case kElementFromPoint: {
            IBuiltinView* v = ViewOf(m_pScripts);
            Document* pHit = nullptr;
            NodeId n = v ? v->HitTest(args.Int(0), args.Int(1), &pHit) : kNoNode;
            // The hit may be a text, so the search climbs to the element around it. It does so
            // only for a hit in this very document: a node of a frame's document has an id that
            // means nothing in d, and such a hit gives null.
            while (n != kNoNode && pHit == m_pDoc && !d.IsElement(n))
                n = d.Parent(n);
            return n == kNoNode || pHit != m_pDoc ? ScriptReturnNull(pResult) : ScriptReturnDisp(pResult, Element(n));
        }
        case kAttachEvent:
        case kDetachEvent:
        case kAddEventListener:
        case kRemoveEventListener: {
            std::wstring type = args.Str(0);
            if ((id == kAttachEvent || id == kDetachEvent) && type.compare(0, 2, L"on") == 0)
                type.erase(0, 2);
            if (id == kAttachEvent || id == kAddEventListener)
                AddListener(type, args.Disp(1));
            else
                RemoveListener(type, args.Disp(1));
            return id == kAttachEvent ? ScriptReturnBool(pResult, true) : S_OK;
        }
        case DISPID_VALUE:
            return ScriptReturn(pResult, std::string("[object]"));
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    std::vector<std::string> m_names;
    // What scripts wrote since open(), or since the first write after the page was in. CloseWrites
    // parses it in one go.
    std::string m_pending;
    bool m_bOpen = false;
};

// ---- location, navigator, screen, history -------------------------------------------

class CScriptLocation : public CDocBound {
public:
    CScriptLocation(CPageScripts* p, Document* pDoc) : CDocBound(p, pDoc) {}

protected:
    enum { kHref = 1, kAssign, kReplace, kReload, kProtocol, kHost, kHostname, kPathname, kSearch, kHash, kPort, kToString };
    KV_MEMBERS({L"href", kHref}, {L"assign", kAssign}, {L"replace", kReplace}, {L"reload", kReload},
               {L"protocol", kProtocol}, {L"host", kHost}, {L"hostname", kHostname}, {L"pathname", kPathname},
               {L"search", kSearch}, {L"hash", kHash}, {L"port", kPort}, {L"toString", kToString})

    // Reading is the same-site rule's; setting the address of another site's window is allowed.
    HRESULT CheckAccess() override
    {
        return m_pAlive && *m_pAlive && !DocGone() && !m_pScripts->IsClosed() ? S_OK : E_ACCESSDENIED;
    }

    HRESULT Go(const std::wstring& to, bool bReplace)
    {
        IBuiltinView* v = ViewOf(m_pScripts);
        if (!v)
            return E_FAIL;
        Document* pFrom = m_pScripts->CallingDocument();
        // A relative address counts from the document of the script that sets it, not from the
        // window that moves: a frame in /menu/ that sets top.location = "a.htm" goes to
        // /menu/a.htm. With no script running the window's own base is used.
        std::string base = pFrom ? pFrom->BaseUrl() : m_pDoc->BaseUrl();
        std::string url = ResolveUrl(base, Utf8ToSystem(ScriptUtf8(to)));
        return v->ScriptNavigate(m_pDoc, url, bReplace);
    }

    HRESULT Call(DISPID id, WORD flags, const CScriptArgs& args, VARIANT* pResult) override
    {
        bool put = flags == DISPATCH_PROPERTYPUT;
        // Everything but a write, assign, replace and reload tells something of the address, so it
        // needs the same-site rule. This test stands in for the one the base class makes in
        // CheckAccess, which this class loosens.
        bool read = !put && id != kAssign && id != kReplace && id != kReload;
        if (read && !m_pScripts->MayAccess(m_pDoc))
            return E_ACCESSDENIED;
        const std::string& url = m_pDoc->Url();
        UrlParts parts = SplitUrl(url);
        switch (id) {
        case DISPID_VALUE:
        case kToString:
        case kHref:
            if (put || (id == DISPID_VALUE && flags == DISPATCH_PROPERTYPUT))
                return Go(ScriptToString(args.PutValue()), false);
            return ScriptReturn(pResult, url);
        case kAssign:
            return Go(args.Str(0), false);
        case kReplace:
            return Go(args.Str(0), true);
        case kReload:
            if (IBuiltinView* v = ViewOf(m_pScripts))
                v->ScriptReload();
            return S_OK;
        case kProtocol:
            return ScriptReturn(pResult, std::string(parts.scheme) + ":");
        case kHost: {
            // The port is added only when the address gives one: "srv" with port 8080 reads
            // "srv:8080", without it just "srv".
            std::string port = UrlPort(url);
            return ScriptReturn(pResult, UrlHost(url) + (port.empty() ? "" : ":" + port));
        }
        case kHostname:
            return ScriptReturn(pResult, UrlHost(url));
        case kPort:
            return ScriptReturn(pResult, UrlPort(url));
        case kPathname:
            return ScriptReturn(pResult, std::string(parts.path));
        case kSearch:
            // A bare "?" at the end of the address gives "" and not "?"; hash treats a bare "#" in
            // the same way.
            return ScriptReturn(pResult, parts.hasQuery && !parts.query.empty() ? "?" + std::string(parts.query) : std::string());
        case kHash:
            if (put)
                return Go(L"#" + ScriptToString(args.PutValue()), false);
            return ScriptReturn(pResult, parts.hasFragment && !parts.fragment.empty() ? "#" + std::string(parts.fragment) : std::string());
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }
};

// Keeps nothing of a page or document, so it is not bound to one. Its answers are fixed texts and
// settings of the system, read again on each call.
class CScriptNavigator : public CScriptObject {
protected:
    enum { kAppName = 1, kAppVersion, kUserAgent, kPlatform, kCookieEnabled, kLanguage, kJavaEnabled, kAppCodeName };
    KV_MEMBERS({L"appName", kAppName}, {L"appVersion", kAppVersion}, {L"userAgent", kUserAgent},
               {L"platform", kPlatform}, {L"cookieEnabled", kCookieEnabled}, {L"language", kLanguage},
               {L"userLanguage", kLanguage}, {L"browserLanguage", kLanguage}, {L"javaEnabled", kJavaEnabled},
               {L"appCodeName", kAppCodeName})

    static std::string Agent()
    {
        char agent[1024];
        DWORD cb = sizeof(agent);
        // The fixed text also serves when the system's string does not fit into the buffer, so
        // scripts that look for the browser's name find one in any case.
        if (ObtainUserAgentString(0, agent, &cb) != S_OK)
            return "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";
        return agent;
    }
    HRESULT Call(DISPID id, WORD, const CScriptArgs&, VARIANT* pResult) override
    {
        std::string agent = Agent();
        switch (id) {
        case kAppName: return ScriptReturn(pResult, std::string("Microsoft Internet Explorer"));
        case kAppCodeName: return ScriptReturn(pResult, std::string("Mozilla"));
        case kAppVersion: {
            // The version is what follows the first slash: "Mozilla/4.0 (compatible; ...)" gives
            // "4.0 (compatible; ...)".
            size_t slash = agent.find('/');
            return ScriptReturn(pResult, slash == std::string::npos ? agent : agent.substr(slash + 1));
        }
        case kUserAgent: return ScriptReturn(pResult, agent);
        case kPlatform: return ScriptReturn(pResult, std::string("Win32"));
        case kCookieEnabled: return ScriptReturnBool(pResult, true);
        case kJavaEnabled: return ScriptReturnBool(pResult, false);
        case kLanguage: {
            // The starting text stays in place if the system call fails. When it succeeds, it is
            // the two-letter language name such as "en".
            char lang[16] = "en-us";
            GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SISO639LANGNAME, lang, sizeof(lang));
            return ScriptReturn(pResult, std::string(lang));
        }
        default: return DISP_E_MEMBERNOTFOUND;
        }
    }
};

class CScriptScreen : public CScriptObject {
protected:
    enum { kWidth = 1, kHeight, kAvailWidth, kAvailHeight, kColorDepth };
    KV_MEMBERS({L"width", kWidth}, {L"height", kHeight}, {L"availWidth", kAvailWidth},
               {L"availHeight", kAvailHeight}, {L"colorDepth", kColorDepth})
    HRESULT Call(DISPID id, WORD, const CScriptArgs&, VARIANT* pResult) override
    {
        // Starts as the whole screen, so the available size falls back to the full one if the work
        // area cannot be read. On a 1024 by 768 screen with a 30 pixel taskbar at the bottom,
        // availHeight is 738.
        RECT work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        switch (id) {
        case kWidth: return ScriptReturnInt(pResult, GetSystemMetrics(SM_CXSCREEN));
        case kHeight: return ScriptReturnInt(pResult, GetSystemMetrics(SM_CYSCREEN));
        case kAvailWidth: return ScriptReturnInt(pResult, work.right - work.left);
        case kAvailHeight: return ScriptReturnInt(pResult, work.bottom - work.top);
        case kColorDepth: {
            HDC hdc = GetDC(nullptr);
            long bits = GetDeviceCaps(hdc, BITSPIXEL);
            ReleaseDC(nullptr, hdc);
            return ScriptReturnInt(pResult, bits);
        }
        default: return DISP_E_MEMBERNOTFOUND;
        }
    }
};

// Keeps no list of its own: length and the moves are the view's, with -1 for back and 1 for
// forward. Without a view it fails as a whole.
class CScriptHistory : public CDocBound {
public:
    CScriptHistory(CPageScripts* p, Document* pDoc) : CDocBound(p, pDoc) {}

protected:
    enum { kLength = 1, kBack, kForward, kGo };
    KV_MEMBERS({L"length", kLength}, {L"back", kBack}, {L"forward", kForward}, {L"go", kGo})
    HRESULT Call(DISPID id, WORD, const CScriptArgs& args, VARIANT* pResult) override
    {
        IBuiltinView* v = ViewOf(m_pScripts);
        if (!v)
            return E_FAIL;
        switch (id) {
        case kLength: return ScriptReturnInt(pResult, v->GetHistoryLength());
        case kBack: return v->ScriptGoHistory(-1);
        case kForward: return v->ScriptGoHistory(1);
        case kGo: return v->ScriptGoHistory(args.Int(0));
        default: return DISP_E_MEMBERNOTFOUND;
        }
    }
};

// ---- the event ----------------------------------------------------------------------

class CScriptEvent : public CDocBound {
public:
    // The nodes the event names are held with it, as a handler may remove them from the page or
    // keep the event object for later.
    CScriptEvent(CPageScripts* p, Document* pDoc, NodeId target, const CPageEventInfo& info)
        : CDocBound(p, pDoc), m_target(target), m_info(info), m_holdTarget(pDoc, target),
          m_holdFrom(pDoc, info.fromElement), m_holdTo(pDoc, info.toElement)
    {
        // An empty value is not false, so an event whose handlers set nothing is not cancelled.
        VariantInit(&m_returnValue);
    }
    ~CScriptEvent() override
    {
        VariantClear(&m_returnValue);
        if (m_pCurrent)
            m_pCurrent->Release();
    }
    bool Cancelled() const
    {
        // Only a true boolean false cancels through returnValue; 0 or an empty string does not.
        // preventDefault has a flag of its own, so setting returnValue to true afterwards does not
        // undo it.
        return m_bPrevented || (m_returnValue.vt == VT_BOOL && m_returnValue.boolVal == VARIANT_FALSE);
    }
    bool BubbleCancelled() const { return m_bCancelBubble; }
    void SetCurrent(IDispatch* p)
    {
        // The new object gets its reference before the old one loses its own; if both are the same
        // object, the other order could free it in between.
        if (p)
            p->AddRef();
        if (m_pCurrent)
            m_pCurrent->Release();
        m_pCurrent = p;
    }

protected:
    enum {
        kSrcElement = 1, kType, kReturnValue, kCancelBubble, kClientX, kClientY, kScreenX, kScreenY, kKeyCode,
        kButton, kX, kY, kTarget, kPreventDefault, kStopPropagation, kCurrentTarget, kWhich, kAltKey, kCtrlKey,
        kShiftKey, kFromElement, kToElement, kRelatedTarget,
    };
    KV_MEMBERS({L"srcElement", kSrcElement}, {L"type", kType}, {L"returnValue", kReturnValue},
               {L"cancelBubble", kCancelBubble}, {L"clientX", kClientX}, {L"clientY", kClientY},
               {L"screenX", kScreenX}, {L"screenY", kScreenY}, {L"keyCode", kKeyCode}, {L"button", kButton},
               {L"x", kX}, {L"y", kY}, {L"target", kTarget}, {L"preventDefault", kPreventDefault},
               {L"stopPropagation", kStopPropagation}, {L"currentTarget", kCurrentTarget}, {L"which", kWhich},
               {L"altKey", kAltKey}, {L"ctrlKey", kCtrlKey}, {L"shiftKey", kShiftKey},
               {L"fromElement", kFromElement}, {L"toElement", kToElement}, {L"relatedTarget", kRelatedTarget})
    // Any script that handles it may read it; not once its page's scripts are gone.
    HRESULT CheckAccess() override { return m_pAlive && *m_pAlive ? S_OK : E_ACCESSDENIED; }
    HRESULT Call(DISPID id, WORD flags, const CScriptArgs& args, VARIANT* pResult) override
    {
        bool put = flags == DISPATCH_PROPERTYPUT;
        switch (id) {
        case kSrcElement:
        case kTarget:
            // CheckAccess is looser for events than for other objects and does not look at the
            // document, so the members that need it test DocGone themselves and answer null.
            return m_target == kNoNode || DocGone() ? ScriptReturnNull(pResult) : ScriptReturnDisp(pResult, Element(m_target));
        case kCurrentTarget:
            return ScriptReturnDisp(pResult, m_pCurrent);
        case kType: return ScriptReturn(pResult, m_info.type);
        case kReturnValue:
            // A script engine may pass a reference to its variable. VariantCopyInd takes the value
            // behind it, so that nothing here points into the script after the call.
            if (put)
                return args.PutValue() ? VariantCopyInd(&m_returnValue, args.PutValue()) : E_INVALIDARG;
            return pResult ? VariantCopy(pResult, &m_returnValue) : S_OK;
        case kCancelBubble:
            if (put) {
                VARIANT b;
                VariantInit(&b);
                m_bCancelBubble = args.PutValue() && SUCCEEDED(VariantChangeType(&b, args.PutValue(), 0, VT_BOOL)) &&
                                  b.boolVal;
                return S_OK;
            }
            return ScriptReturnBool(pResult, m_bCancelBubble);
        case kPreventDefault: m_bPrevented = true; return S_OK;
        // Shares its flag with cancelBubble, so the bubbling code has one thing to ask whichever
        // way a handler stopped the event.
        case kStopPropagation: m_bCancelBubble = true; return S_OK;
        case kClientX: case kX: return ScriptReturnInt(pResult, m_info.clientX);
        case kClientY: case kY: return ScriptReturnInt(pResult, m_info.clientY);
        case kScreenX: return ScriptReturnInt(pResult, m_info.screenX);
        case kScreenY: return ScriptReturnInt(pResult, m_info.screenY);
        case kKeyCode: case kWhich: return ScriptReturnInt(pResult, m_info.keyCode);
        case kButton: return ScriptReturnInt(pResult, m_info.button);
        case kAltKey: return ScriptReturnBool(pResult, m_info.altKey);
        case kCtrlKey: return ScriptReturnBool(pResult, m_info.ctrlKey);
        case kShiftKey: return ScriptReturnBool(pResult, m_info.shiftKey);
        case kFromElement:
        case kToElement:
        case kRelatedTarget: {
            // relatedTarget: where the mouse goes for mouseout, where it came from for mouseover.
            NodeId n = id == kFromElement ? m_info.fromElement
                       : id == kToElement ? m_info.toElement
                       : m_info.type == "mouseout" ? m_info.toElement
                                                   : m_info.fromElement;
            if (n == kNoNode || DocGone() || !m_pDoc->IsValid(n))
                return ScriptReturnNull(pResult);
            return ScriptReturnDisp(pResult, Element(n));
        }
        default: return DISP_E_MEMBERNOTFOUND;
        }
    }

private:
    NodeId m_target;
    CPageEventInfo m_info;
    CNodeHold m_holdTarget, m_holdFrom, m_holdTo;
    VARIANT m_returnValue;
    bool m_bCancelBubble = false;
    bool m_bPrevented = false;
    IDispatch* m_pCurrent = nullptr;
};

// {8D2E6F40-3B1C-4A57-8E09-6C4F2A1B7D95}
const IID kIID_ScriptEvent = {0x8d2e6f40, 0x3b1c, 0x4a57, {0x8e, 0x09, 0x6c, 0x4f, 0x2a, 0x1b, 0x7d, 0x95}};

// Adds the private id by which AsEvent knows our events. As with elements, the pointer goes out
// without an AddRef and is not released by AsEvent.
class CScriptEventObject : public CScriptEvent {
public:
    using CScriptEvent::CScriptEvent;
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
    {
        if (ppv && IsEqualIID(riid, kIID_ScriptEvent)) {
            *ppv = static_cast<CScriptEvent*>(this);
            return S_OK;
        }
        return CScriptObject::QueryInterface(riid, ppv);
    }
};

CScriptEvent* AsEvent(IDispatch* p)
{
    void* pv = nullptr;
    if (!p || FAILED(p->QueryInterface(kIID_ScriptEvent, &pv)))
        return nullptr;
    return static_cast<CScriptEvent*>(pv);
}

}  // namespace

// The caller owns the one reference and releases it when the event has been handled; a script that
// kept the event has its own.
IDispatch* MakeScriptEvent(CPageScripts* pScripts, Document* pDoc, NodeId target, const CPageEventInfo& info)
{
    return new CScriptEventObject(pScripts, pDoc, target, info);
}

// An object that is not one of our events, or NULL, counts as not cancelled.
bool ScriptEventCancelled(IDispatch* pEvent)
{
    CScriptEvent* p = AsEvent(pEvent);
    return p && p->Cancelled();
}

bool ScriptEventBubbleCancelled(IDispatch* pEvent)
{
    CScriptEvent* p = AsEvent(pEvent);
    return p && p->BubbleCancelled();
}

void ScriptEventSetCurrent(IDispatch* pEvent, IDispatch* pCurrent)
{
    if (CScriptEvent* p = AsEvent(pEvent))
        p->SetCurrent(pCurrent);
}

// ---- dialogs ----------------------------------------------------------------------------

namespace {

const wchar_t kDialogTitle[] = L"Message from webpage";

// Carries the prompt's texts both ways: message and value go in, and value comes back changed only
// when the user chose OK.
struct PromptData {
    std::wstring message;
    std::wstring value;
    bool bOk = false;
};

INT_PTR CALLBACK PromptProc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // NULL for messages that come before WM_INITDIALOG has stored the pointer, such as WM_SETFONT.
    // p may therefore be used only in the cases below that come after it.
    PromptData* p = (PromptData*)GetWindowLongPtrW(hDlg, DWLP_USER);
    switch (msg) {
    case WM_INITDIALOG:
        p = (PromptData*)lParam;
        SetWindowLongPtrW(hDlg, DWLP_USER, (LONG_PTR)p);
        SetWindowTextW(hDlg, kDialogTitle);
        // The numbers 100 and 101 are the ids RunPrompt gives the message and the edit box in its
        // template; they must match.
        SetDlgItemTextW(hDlg, 100, p->message.c_str());
        SetDlgItemTextW(hDlg, 101, p->value.c_str());
        // TRUE lets the system set the focus to the first control with a tab stop, which is the
        // edit box, so the user can type at once.
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            if (LOWORD(wParam) == IDOK) {
                int n = GetWindowTextLengthW(GetDlgItem(hDlg, 101));
                // One more than the length, as the system writes a closing zero: for "abc" n is 3
                // and the buffer 4. The resize afterwards drops the zero, which would otherwise
                // become part of the script's string.
                std::wstring v((size_t)n + 1, L'\0');
                GetDlgItemTextW(hDlg, 101, &v[0], n + 1);
                v.resize((size_t)n);
                p->value = v;
                p->bOk = true;
            }
            EndDialog(hDlg, LOWORD(wParam));
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

// A dialog of a message, an edit box, OK and Cancel, built in memory.
bool RunPrompt(HWND hOwner, PromptData& data)
{
    // The dialog template as the dialog manager reads it: a header, then the controls, all as
    // 16-bit words. The order of the pushes is the layout itself, so nothing may be moved or left
    // out.
    std::vector<WORD> t;
    // Each control's record has to start on a 4-byte boundary, that is at an even count of words.
    // The texts before it have any length, so a zero word is added where the count is odd.
    auto align = [&] {
        if (t.size() % 2)
            t.push_back(0);
    };
    auto str = [&](const wchar_t* s) {
        for (; *s; ++s)
            t.push_back((WORD)*s);
        t.push_back(0);
    };
    // The low word goes first, which is how a 32-bit value lies in memory on Windows.
    auto dword = [&](DWORD d) {
        t.push_back(LOWORD(d));
        t.push_back(HIWORD(d));
    };
    dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT);
    dword(0);
    // Must equal the number of entries in items below, as the dialog manager reads that many
    // records.
    t.push_back(4);  // items
    t.push_back(0); t.push_back(0); t.push_back(260); t.push_back(80);
    t.push_back(0); t.push_back(0);  // menu, class
    str(kDialogTitle);
    // The point size and the face name are there because the style has DS_SETFONT; without that
    // flag these words would be read as the start of the first control.
    t.push_back(8);
    str(L"MS Shell Dlg");
    struct Item { DWORD style; short x, y, cx, cy; WORD id; WORD cls; const wchar_t* text; };
    const Item items[] = {
        {WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 7, 190, 40, 100, 0x0082, L""},
        {WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 7, 55, 246, 14, 101, 0x0081, L""},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 203, 7, 50, 14, IDOK, 0x0080, L"OK"},
        {WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 203, 25, 50, 14, IDCANCEL, 0x0080, L"Cancel"},
    };
    for (const Item& it : items) {
        align();
        if (t.size() % 2 == 1)
            t.push_back(0);
        while ((t.size() * 2) % 4)
            t.push_back(0);
        dword(it.style);
        dword(0);
        t.push_back((WORD)it.x); t.push_back((WORD)it.y); t.push_back((WORD)it.cx); t.push_back((WORD)it.cy);
        t.push_back(it.id);
        // 0xFFFF tells that the next word is the number of a system window class and not the first
        // letter of a class name.
        t.push_back(0xFFFF);
        t.push_back(it.cls);
        str(it.text);
        // No creation data follows: a length of zero, which the record must have all the same.
        t.push_back(0);
    }
    INT_PTR r = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), (LPCDLGTEMPLATEW)t.data(), hOwner, PromptProc,
                                        (LPARAM)&data);
    // If the dialog could not be made the result is not IDOK, so a failure looks like Cancel to
    // the script.
    return r == IDOK && data.bOk;
}

}  // namespace

// ---- the window -------------------------------------------------------------------------

namespace {
// The window's member ids. They stand outside the class because its declaration is not in this
// file; the classes above have enums of their own, which hide equal names inside them.
enum {
    kDocument = 1, kWindow, kSelf, kTop, kParent, kFrames, kOpener, kLocation, kHistory, kNavigator, kScreen,
    kOpen, kClose, kAlert, kConfirm, kPrompt, kShowModalDialog, kSetTimeout, kSetInterval, kClearTimeout,
    kClearInterval, kExternal, kStatus, kDefaultStatus, kScrollBy, kScrollTo, kScroll, kEvent, kLength, kName,
    kAttachEvent, kDetachEvent, kAddEventListener, kRemoveEventListener, kExecScript, kFocus, kBlur, kClosed,
    kNavigate, kClientInformation, kDialogWidth, kDialogHeight, kDialogLeft, kDialogTop, kResizeTo,
    kResizeBy, kMoveTo, kMoveBy,
};
}  // namespace

CScriptWindow::CScriptWindow(CPageScripts* pScripts, Document* pDoc)
    : m_pScripts(pScripts), m_pDoc(pDoc), m_pAlive(pScripts->AliveToken())
{
}

CScriptWindow::~CScriptWindow()
{
    Detach();
}

void CScriptWindow::Detach()
{
    // Each pointer is cleared before its object is released, so that code run by the release,
    // should it come back to this window, does not find an object that is going away.
    for (IDispatch** pp : {&m_pEvent, &m_pDocument, &m_pLocation, &m_pNavigator, &m_pScreen, &m_pHistory}) {
        if (*pp) {
            IDispatch* p = *pp;
            *pp = nullptr;
            p->Release();
        }
    }
    ClearListeners();
    // From here on CheckAccess refuses, so a script of another page that kept this window gets
    // access denied. The destructor calls Detach again, which then finds nothing left to do.
    m_pDoc = nullptr;
}

void CScriptWindow::SetEvent(IDispatch* pEvent)
{
    // Takes its reference before the old one is released, so that setting the same event again is
    // harmless. NULL takes the event away when its handlers are done.
    if (pEvent)
        pEvent->AddRef();
    if (m_pEvent)
        m_pEvent->Release();
    m_pEvent = pEvent;
}

// The pointer is borrowed: the window keeps the reference, and a caller who stores it has to add
// one. It is NULL once the window has been detached.
IDispatch* CScriptWindow::DocumentObject()
{
    if (!m_pDoc)
        return nullptr;
    if (!m_pDocument)
        m_pDocument = new CScriptDocument(m_pScripts, m_pDoc);
    return m_pDocument;
}

HRESULT CScriptWindow::CheckAccess()
{
    // The flag comes first: once it is false m_pScripts must not be followed. The constructor
    // takes the flag from the scripts, so unlike in CDocBound it is not tested for NULL.
    if (!*m_pAlive || !m_pDoc || m_pScripts->IsClosed())
        return E_ACCESSDENIED;
    return S_OK;  // the members that read the document check the site themselves
}

const CScriptObject::Member* CScriptWindow::Members(size_t* pCount) const
{
    static const Member kMembers[] = {
        {L"document", kDocument}, {L"window", kWindow}, {L"self", kSelf}, {L"top", kTop}, {L"parent", kParent},
        {L"frames", kFrames}, {L"opener", kOpener}, {L"location", kLocation}, {L"history", kHistory},
        {L"navigator", kNavigator}, {L"clientInformation", kClientInformation}, {L"screen", kScreen},
        {L"open", kOpen}, {L"close", kClose}, {L"alert", kAlert}, {L"confirm", kConfirm}, {L"prompt", kPrompt},
        {L"showModalDialog", kShowModalDialog}, {L"setTimeout", kSetTimeout}, {L"setInterval", kSetInterval},
        {L"clearTimeout", kClearTimeout}, {L"clearInterval", kClearInterval}, {L"external", kExternal},
        {L"status", kStatus}, {L"defaultStatus", kDefaultStatus}, {L"scrollBy", kScrollBy},
        {L"scrollTo", kScrollTo}, {L"scroll", kScroll}, {L"event", kEvent}, {L"length", kLength},
        {L"name", kName}, {L"attachEvent", kAttachEvent}, {L"detachEvent", kDetachEvent},
        {L"addEventListener", kAddEventListener}, {L"removeEventListener", kRemoveEventListener},
        {L"execScript", kExecScript}, {L"focus", kFocus}, {L"blur", kBlur}, {L"closed", kClosed},
        {L"navigate", kNavigate}, {L"dialogWidth", kDialogWidth},
        {L"dialogHeight", kDialogHeight}, {L"dialogLeft", kDialogLeft}, {L"dialogTop", kDialogTop},
        {L"resizeTo", kResizeTo}, {L"resizeBy", kResizeBy}, {L"moveTo", kMoveTo}, {L"moveBy", kMoveBy},
    };
    *pCount = sizeof(kMembers) / sizeof(kMembers[0]);
    return kMembers;
}

// Frames by index and name, and elements by id, as globals.
DISPID CScriptWindow::FindDynamic(const std::wstring& name, bool)
{
    // An empty name must stop here: all_of is true for no characters at all, and std::stoul would
    // then throw.
    if (!m_pDoc || name.empty())
        return DISPID_UNKNOWN;
    std::string n = ScriptUtf8(name);
    auto& frames = m_pDoc->Frames();
    // Up to five digits are a frame's number, which keeps std::stoul in range. With two frames,
    // window[1] is the second and window[2] is unknown.
    if (std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; }) && n.size() < 6) {
        size_t i = (size_t)std::stoul(n);
        return i < frames.size() ? kDynamicBase + (DISPID)i : DISPID_UNKNOWN;
    }
    for (size_t i = 0; i < frames.size(); ++i)
        if (frames[i].name == n)
            return kDynamicBase + (DISPID)i;
    // Elements are not globals by their id: a page's own variables of the same name win.
    return DISPID_UNKNOWN;
}

HRESULT CScriptWindow::Call(DISPID id, WORD flags, const CScriptArgs& args, VARIANT* pResult)
{
    bool put = flags == DISPATCH_PROPERTYPUT;
    IBuiltinView* v = ViewOf(m_pScripts);
    CBuiltinPage* pPage = m_pScripts->Page();
    bool bSameSite = m_pScripts->MayAccess(m_pDoc);
    if (id >= kDynamicBase) {
        // The id is the frame's place in the list and not its name. The list may have changed
        // since the id was given out, so the place is checked again, and a frame without a
        // document yet gives null.
        size_t i = (size_t)(id - kDynamicBase);
        auto& frames = m_pDoc->Frames();
        if (i >= frames.size() || !frames[i].document)
            return ScriptReturnNull(pResult);
        return ScriptReturnDisp(pResult, m_pScripts->Window(frames[i].document.get()));
    }
    // What the window reads of its document is the same-site rule's.
    switch (id) {
    // CheckAccess lets scripts of other sites come this far, because location, parent, frames and
    // the like must work between sites. A new member that reads or changes something of the
    // document belongs in this list.
    case kDocument: case kEvent: case kStatus: case kDefaultStatus: case kExecScript: case kSetTimeout:
    case kSetInterval: case kAlert: case kConfirm: case kPrompt: case kName: case kHistory: case kShowModalDialog:
    case kExternal: case kAttachEvent: case kAddEventListener: case kDialogWidth: case kDialogHeight:
    case kDialogLeft: case kDialogTop: case kResizeTo: case kResizeBy: case kMoveTo: case kMoveBy:
        if (!bSameSite)
            return E_ACCESSDENIED;
        break;
    default:
        break;
    }
    switch (id) {
    case kDocument:
        return ScriptReturnDisp(pResult, DocumentObject());
    case kWindow:
    case kSelf:
    case kFrames:
        return ScriptReturnDisp(pResult, this);
    case kTop: {
        Document* d = m_pDoc;
        // Climbs until a document has no parent. For the page's own window the loop does not run
        // and the result is the window itself.
        while (Document* p = pPage->ParentOf(d))
            d = p;
        return ScriptReturnDisp(pResult, m_pScripts->Window(d));
    }
    case kParent: {
        Document* p = pPage->ParentOf(m_pDoc);
        // The topmost window is its own parent, which is what scripts test with parent == self.
        return ScriptReturnDisp(pResult, p ? m_pScripts->Window(p) : this);
    }
    case kOpener: {
        // Only the page's top window has an opener; a frame answers null. The pointer comes with a
        // reference, which ReturnOwned passes to the script.
        IDispatch* p = v && !pPage->ParentOf(m_pDoc) ? v->ScriptOpener() : nullptr;
        if (!p)
            return ScriptReturnNull(pResult);
        return ReturnOwned(pResult, p);
    }
    case kLength:
        return ScriptReturnInt(pResult, (long)m_pDoc->Frames().size());
    case kClosed:
        // A window that can still answer is open; once its document has gone, CheckAccess refuses
        // before this is reached.
        return ScriptReturnBool(pResult, false);
    case kName:
        // The target name links and window.open use; a frame's is its element's name.
        if (put) {
            if (v)
                v->ScriptSetWindowName(m_pDoc, ScriptUtf8(ScriptToString(args.PutValue())));
            return S_OK;
        }
        return ScriptReturn(pResult, v ? v->ScriptWindowName(m_pDoc) : std::string());
    case kLocation:
        if (!m_pLocation)
            m_pLocation = new CScriptLocation(m_pScripts, m_pDoc);
        if (put) {
            // window.location = "a.htm" sets the location object's default value and does not
            // replace the object. Its Go then resolves the address and navigates.
            DISPID named = DISPID_PROPERTYPUT;
            DISPPARAMS dp = {args.PutValue(), &named, 1, 1};
            return m_pLocation->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYPUT, &dp, nullptr, nullptr, nullptr);
        }
        return ScriptReturnDisp(pResult, m_pLocation);
    case kNavigate: {
        if (!m_pLocation)
            m_pLocation = new CScriptLocation(m_pScripts, m_pDoc);
        VARIANT* pv = args.At(0);
        if (!pv)
            return E_INVALIDARG;
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS dp = {pv, &named, 1, 1};
        return m_pLocation->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYPUT, &dp, nullptr, nullptr, nullptr);
    }
    case kHistory:
        // Made at the first use and kept until Detach, like the navigator and screen below, so
        // that scripts get the same object each time.
        if (!m_pHistory)
            m_pHistory = new CScriptHistory(m_pScripts, m_pDoc);
        return ScriptReturnDisp(pResult, m_pHistory);
    case kNavigator:
    case kClientInformation:
        if (!m_pNavigator)
            m_pNavigator = new CScriptNavigator;
        return ScriptReturnDisp(pResult, m_pNavigator);
    case kScreen:
        if (!m_pScreen)
            m_pScreen = new CScriptScreen;
        return ScriptReturnDisp(pResult, m_pScreen);
    case kEvent:
        return m_pEvent ? ScriptReturnDisp(pResult, m_pEvent) : ScriptReturnNull(pResult);
    case kStatus:
    case kDefaultStatus:
        if (put) {
            // The script reads back the text exactly as it wrote it, while the view gets it
            // through PageText. status and defaultStatus share this one string.
            m_status = ScriptToString(args.PutValue());
            if (v)
                v->ScriptStatusText(PageText(ScriptUtf8(m_status)));
            return S_OK;
        }
        return ScriptReturn(pResult, m_status);
    case kExternal: {
        IDispatch* p = v ? v->ScriptExternal() : nullptr;
        if (!p)
            return ScriptReturnNull(pResult);
        return ReturnOwned(pResult, p);
    }
    case kOpen: {
        if (!v)
            return E_FAIL;
        // No address at all, or one that resolves to nothing, opens an empty page.
        std::string url = args.Has(0) ? ResolveUrl(m_pDoc->BaseUrl(), Utf8ToSystem(args.Utf8(0))) : "about:blank";
        if (url.empty())
            url = "about:blank";
        IDispatch* pNew = nullptr;
        // The window passes itself along as the opener. The view may open nothing, and then the
        // script gets null, which it can test for.
        v->ScriptOpenWindow(m_pDoc, url, Utf8ToSystem(args.Utf8(1)), static_cast<IDispatchEx*>(this), &pNew);
        if (!pNew)
            return ScriptReturnNull(pResult);
        return ReturnOwned(pResult, pNew);
    }
    case kClose:
        // A frame's close() does nothing, as only the page as a whole has a window to close.
        if (v && !pPage->ParentOf(m_pDoc))
            v->ScriptCloseWindow();
        return S_OK;
    case kAlert:
    case kConfirm: {
        HWND hOwner = v ? v->ScriptDialogOwner() : nullptr;
        std::wstring text = args.Str(0);
        // MessageBoxW runs a message loop of its own, so the script stands still here while the
        // thread's windows still get their messages, timers among them.
        int r = MessageBoxW(hOwner, text.c_str(), kDialogTitle,
                            id == kAlert ? MB_OK | MB_ICONWARNING : MB_OKCANCEL | MB_ICONQUESTION);
        return id == kAlert ? S_OK : ScriptReturnBool(pResult, r == IDOK);
    }
    case kPrompt: {
        PromptData data;
        data.message = args.Str(0);
        data.value = args.Str(1);
        // Cancel gives null, whereas OK with an empty box gives "", so a script can tell the two
        // apart.
        if (!RunPrompt(v ? v->ScriptDialogOwner() : nullptr, data))
            return ScriptReturnNull(pResult);
        return ScriptReturn(pResult, data.value);
    }
    case kShowModalDialog: {
        if (!v)
            return E_FAIL;
        std::string url = ResolveUrl(m_pDoc->BaseUrl(), Utf8ToSystem(args.Utf8(0)));
        return v->ScriptModalDialog(m_pDoc, url, args.At(1), Utf8ToSystem(args.Utf8(2)), pResult);
    }
    case kSetTimeout:
    case kSetInterval: {
        VARIANT* pv = args.At(0);
        if (!pv)
            return E_INVALIDARG;
        UINT_PTR t = m_pScripts->AddTimer(m_pDoc, *pv, args.Int(1, 0), id == kSetInterval);
        return ScriptReturnInt(pResult, (long)t);
    }
    case kClearTimeout:
    case kClearInterval:
        // The id went to the script as a signed long. Going back by way of ULONG keeps a large one
        // from being sign-extended in a 64-bit build: 0x80000001 comes back as itself and not with
        // its upper half filled with ones.
        m_pScripts->ClearTimer((UINT_PTR)(ULONG)args.Int(0));
        return S_OK;
    case kScrollBy:
        return v ? v->ScrollBy(args.Int(0), args.Int(1)) : S_OK;
    case kScrollTo:
    case kScroll:
        return v ? v->ScriptScrollTo(args.Int(0), args.Int(1)) : S_OK;
    case kExecScript: {
        ScriptLanguage lang = ScriptLanguageOf(args.Utf8(1));
        // The code's value is not handed back to the caller; only success or failure is.
        return m_pScripts->Run(m_pDoc, args.Str(0), lang);
    }
    case kFocus:
    case kBlur:
        return S_OK;
    case kAttachEvent:
    case kDetachEvent:
    case kAddEventListener:
    case kRemoveEventListener: {
        std::wstring type = args.Str(0);
        if ((id == kAttachEvent || id == kDetachEvent) && type.compare(0, 2, L"on") == 0)
            type.erase(0, 2);
        if (id == kAttachEvent || id == kAddEventListener)
            AddListener(type, args.Disp(1));
        else
            RemoveListener(type, args.Disp(1));
        return id == kAttachEvent ? ScriptReturnBool(pResult, true) : S_OK;
    }
    case kDialogWidth:
    case kDialogHeight:
    case kDialogLeft:
    case kDialogTop:
    case kResizeTo:
    case kResizeBy:
    case kMoveTo:
    case kMoveBy: {
        // Only a modal dialog's own page places its frame.
        RECT rc;
        // In an ordinary window or a frame these members are accepted and do nothing, so that a
        // page written for a dialog also runs outside one.
        if (!v || pPage->ParentOf(m_pDoc) || !v->ScriptDialogRect(&rc))
            return S_OK;
        long cx = rc.right - rc.left, cy = rc.bottom - rc.top;
        if (id == kDialogWidth || id == kDialogHeight || id == kDialogLeft || id == kDialogTop) {
            // The four properties share the code below through this pointer: reading gives its
            // value with "px", writing changes the one number, and the rectangle is put together
            // again at the end.
            long* pValue = id == kDialogWidth ? &cx : id == kDialogHeight ? &cy : id == kDialogLeft ? &rc.left : &rc.top;
            if (!put)
                return ScriptReturn(pResult, std::to_wstring(*pValue) + L"px");
            std::wstring text = ScriptToString(args.PutValue());
            // The number is read up to its unit: "300px" gives 300. Em is reckoned as 16 pixels,
            // so "20em" becomes 320.
            long n = std::wcstol(text.c_str(), nullptr, 10);
            if (text.find(L"em") != std::wstring::npos)
                n *= 16;
            *pValue = n;
        } else if (id == kResizeTo || id == kResizeBy) {
            // Sizes of the whole frame, as for any window; the page keeps what its border takes.
            RECT rcFrame;
            HWND hFrame = ::GetParent(v->ScriptTimerWindow());
            ::GetWindowRect(hFrame, &rcFrame);
            // What the frame has beyond the dialog's rectangle. With a frame of 410 by 330 around
            // 400 by 300 the border is 10 by 30, so resizeTo(500, 400) gives 490 by 370. resizeBy
            // adds to the present size and needs no border.
            long borderX = (rcFrame.right - rcFrame.left) - cx, borderY = (rcFrame.bottom - rcFrame.top) - cy;
            cx = id == kResizeTo ? args.Int(0) - borderX : cx + args.Int(0);
            cy = id == kResizeTo ? args.Int(1) - borderY : cy + args.Int(1);
        } else {
            long x = id == kMoveTo ? args.Int(0) : rc.left + args.Int(0);
            long y = id == kMoveTo ? args.Int(1) : rc.top + args.Int(1);
            rc.left = x;
            rc.top = y;
        }
        // Built from the corner and the size, so that a new corner moves the dialog without
        // stretching it: for (100, 100, 500, 400), dialogLeft = 200 gives (200, 100, 600, 400).
        RECT to = {rc.left, rc.top, rc.left + cx, rc.top + cy};
        v->ScriptSetDialogRect(to);
        return S_OK;
    }
    case DISPID_VALUE:
        return ScriptReturn(pResult, std::string("[object Window]"));
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}
