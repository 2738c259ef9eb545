// The built-in engine's document model objects: the IPageDocument family
// over the DOM of engine/core/Dom.h.
//
// Every object holds the page it belongs to (CBuiltinPage), so it stays
// usable after the engine has moved on to another page: it then still reads
// its own DOM, but what needs the window (painting, scrolling, hit tests)
// does nothing, as the system control's objects of an unloaded document do.
#pragma once

#include "engine/PageEngine.h"
#include "engine/core/Dom.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CBuiltinFrame;

// What the document objects ask of the engine window that shows their page.
class IBuiltinView {
public:
    // The page's DOM or its marks changed: paint again (and lay out anew).
    virtual void PageChanged(bool bRelayout) = 0;
    virtual void ScrollToRange(kvengine::Document* pDoc, const kvengine::DomRange& range, bool bAlignToTop) = 0;
    // The node under a client point (an element or a text node) and its document.
    virtual kvengine::NodeId HitTest(long x, long y, kvengine::Document** ppDoc) = 0;
    virtual HRESULT ExecScript(const CString& code, const CString& language) = 0;
    virtual HRESULT ScrollBy(long dx, long dy) = 0;
    virtual long GetHistoryLength() = 0;
    virtual HRESULT SubmitForm(kvengine::Document* pDoc, kvengine::NodeId form,
                               kvengine::NodeId submitter) = 0;
    virtual void DownloadControlChanged() = 0;

protected:
    ~IBuiltinView() = default;
};

// A highlight span that BackColor / ForeColor left on a range.
struct CPageMark {
    kvengine::Document* pDoc = nullptr;
    kvengine::DomRange range;
    std::string backColor;  // as given ("yellow", "#ff0000"); empty: none
    std::string foreColor;
    COLORREF crBack = CLR_INVALID;
    COLORREF crFore = CLR_INVALID;
};

// One loaded top-level page: its documents (frames are child documents of
// the top one), the bytes they came from, and what the user did in it.
struct CBuiltinPage : std::enable_shared_from_this<CBuiltinPage> {
    std::unique_ptr<kvengine::Document> pDocument;
    // Documents a frame showed before it navigated; kept so that objects
    // handed out for them never point into freed memory.
    std::vector<std::unique_ptr<kvengine::Document>> retired;

    struct Source {
        std::string bytes;
        std::string contentType;
        std::string headerCharset;
        int nHttpStatus = 0;
    };
    std::map<const kvengine::Document*, Source> sources;

    // The engine showing this page; NULL once it shows another one.
    IBuiltinView* pView = nullptr;

    // Selection (one document at a time), marks, focused form control.
    kvengine::Document* pSelectionDoc = nullptr;
    kvengine::DomRange selection;
    std::vector<CPageMark> marks;
    kvengine::Document* pFocusDoc = nullptr;
    kvengine::NodeId focus = kvengine::kNoNode;

    // SetCharset: the charset to read the page with at the next refresh.
    std::string charsetOverride;

    // Browser objects of the frames, for the events.
    std::vector<std::unique_ptr<CBuiltinFrame>> frames;
    CBuiltinFrame* FrameFor(const kvengine::Document* pDoc) const;

    // The frame document's parent document, or NULL for the top one (and
    // for a document not of this page).
    kvengine::Document* ParentOf(const kvengine::Document* pDoc) const;
    bool Contains(const kvengine::Document* pDoc) const;
};

typedef std::shared_ptr<CBuiltinPage> CBuiltinPagePtr;

// UTF-8 of the DOM to the program's text and back.
CString PageText(std::string_view utf8);
std::string DomText(LPCTSTR psz);

// COLORREF of a colour name or "#rrggbb" / "rrggbb" / "#rgb"; CLR_INVALID when unknown.
COLORREF ParsePageColor(std::string_view text);

// The document object of one document of a page.
PagePtr<IPageDocument> MakeBuiltinDocument(const CBuiltinPagePtr& pPage, kvengine::Document* pDoc);
// The element object of a node; NULL for kNoNode or a node that is no element.
PagePtr<IPageElement> MakeBuiltinElement(const CBuiltinPagePtr& pPage, kvengine::Document* pDoc,
                                         kvengine::NodeId node);

// The positions just inside an element: before its first child and after its last.
kvengine::DomRange ElementContentRange(const kvengine::Document& doc, kvengine::NodeId node);
