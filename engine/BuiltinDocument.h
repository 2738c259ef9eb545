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
    // IDM_PAGE_* of the document's command target: page setup and print.
    virtual HRESULT PageCommand(DWORD nCmdID, DWORD nCmdexecopt) = 0;

    // -- what page scripts ask of the window showing the page
    // location: a document navigates (bReplace: without a history entry).
    virtual HRESULT ScriptNavigate(kvengine::Document* pDoc, const std::string& url, bool bReplace) = 0;
    // window.open: the new-window flow of a link with a target; the new
    // window's object in *ppWindow (NULL when none opened), pOpener its opener.
    virtual HRESULT ScriptOpenWindow(kvengine::Document* pDoc, const std::string& url, const std::string& name,
                                     IDispatch* pOpener, IDispatch** ppWindow) = 0;
    // window.opener of this window's page (AddRef'd), NULL when no script opened it.
    virtual IDispatch* ScriptOpener() = 0;
    virtual void ScriptCloseWindow() = 0;
    virtual void ScriptReload() = 0;
    virtual HRESULT ScriptGoHistory(long nOffset) = 0;
    // The frame window that owns a script's dialogs.
    virtual HWND ScriptDialogOwner() = 0;
    // The window whose timers run the page's scripts.
    virtual HWND ScriptTimerWindow() = 0;
    // window.external (AddRef'd), NULL when the host offers none.
    virtual IDispatch* ScriptExternal() = 0;
    // An error no onerror handled: TRUE when the host took it.
    virtual BOOL ScriptError(LPCTSTR message, LPCTSTR url, long line, long column) = 0;
    virtual void ScriptStatusText(const CString& text) = 0;
    // A script changed the title, or gave the document new content.
    virtual void ScriptTitleChanged(kvengine::Document* pDoc) = 0;
    // An image's src changed: it is fetched again.
    virtual void ScriptPartChanged(kvengine::Document* pDoc, kvengine::NodeId node) = 0;
    // An image's bytes (-1 when not loaded) and decoded size.
    virtual long ScriptImageInfo(kvengine::Document* pDoc, kvengine::NodeId node, int* pcx, int* pcy) = 0;
    // element.click(): its handlers, then what a click on it does.
    virtual void ScriptClick(kvengine::Document* pDoc, kvengine::NodeId node) = 0;
    // element.focus() and blur(): the focus moves with its events.
    virtual void ScriptFocus(kvengine::Document* pDoc, kvengine::NodeId node, bool bFocus) = 0;
    virtual HRESULT ScriptScrollTo(long x, long y) = 0;
    // window.name of a document's window (UTF-8): the page's target name, a frame's name.
    virtual std::string ScriptWindowName(kvengine::Document* pDoc) = 0;
    // A modal dialog's page places its frame: left and top of the frame,
    // width and height of the page inside it. FALSE for a page of no dialog.
    virtual bool ScriptDialogRect(RECT* prc) = 0;
    virtual bool ScriptSetDialogRect(const RECT& rc) = 0;
    virtual void ScriptSetWindowName(kvengine::Document* pDoc, const std::string& name) = 0;
    // showModalDialog: a dialog frame with the page; its returnValue comes back in *pResult.
    virtual HRESULT ScriptModalDialog(kvengine::Document* pDoc, const std::string& url, const VARIANT* pArgs,
                                      const std::string& features, VARIANT* pResult) = 0;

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
    // Document order of the range's ends, as of the document's version the
    // marks were last sorted at.
    std::pair<uint32_t, uint32_t> startKey, endKey;
    bool IsEmpty() const { return backColor.empty() && foreColor.empty(); }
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
    // Objects handed out for each document (CPageDocUse): a retired one
    // stays while any are left.
    std::map<const kvengine::Document*, int> docUses;

    // The engine showing this page; NULL once it shows another one.
    IBuiltinView* pView = nullptr;

    // Selection (one document at a time), marks, focused form control.
    kvengine::Document* pSelectionDoc = nullptr;
    kvengine::DomRange selection;
    // In document order (by document, start, end). A mark whose colours
    // were both taken off stays until enough of them gather: colouring and
    // uncolouring every occurrence of a word must not shift the list each time.
    std::vector<CPageMark> marks;
    size_t nEmptyMarks = 0;
    std::vector<std::pair<const kvengine::Document*, uint64_t>> markVersions;
    // The mark over exactly this range, made (without colours) when bAdd is set; NULL when none.
    CPageMark* FindMark(kvengine::Document* pDoc, const kvengine::DomRange& range, bool bAdd);
    // After a mark's colours changed: an empty mark counts, and goes with the others when they are many.
    void MarkChanged(CPageMark* pMark, bool bWasEmpty);
    kvengine::Document* pFocusDoc = nullptr;
    kvengine::NodeId focus = kvengine::kNoNode;

    // SetCharset: the charset to read the page with at the next refresh.
    std::string charsetOverride;

    // The page's scripts; made with the first script, closed when the page goes.
    std::shared_ptr<class CPageScripts> pScripts;
    // Loaded with the host's DLCTL_NO_SCRIPTS: none of the page's own script
    // runs (blocks, handlers, script addresses); what the host runs still does.
    bool bScriptsOff = false;

    // Browser objects of the frames, for the events.
    std::vector<std::unique_ptr<CBuiltinFrame>> frames;
    CBuiltinFrame* FrameFor(const kvengine::Document* pDoc) const;

    // The frame document's parent document, or NULL for the top one (and
    // for a document not of this page).
    kvengine::Document* ParentOf(const kvengine::Document* pDoc) const;
    bool Contains(const kvengine::Document* pDoc) const;
};

typedef std::shared_ptr<CBuiltinPage> CBuiltinPagePtr;

// An object handed out for a document of the page counts as a use of it.
class CPageDocUse {
public:
    CPageDocUse(const CBuiltinPagePtr& pPage, const kvengine::Document* pDoc) : m_pPage(pPage), m_pDoc(pDoc)
    {
        if (m_pPage && m_pDoc)
            ++m_pPage->docUses[m_pDoc];
    }
    ~CPageDocUse()
    {
        if (!m_pPage || !m_pDoc)
            return;
        auto it = m_pPage->docUses.find(m_pDoc);
        if (it != m_pPage->docUses.end() && --it->second <= 0)
            m_pPage->docUses.erase(it);
    }
    CPageDocUse(const CPageDocUse&) = delete;
    CPageDocUse& operator=(const CPageDocUse&) = delete;

private:
    CBuiltinPagePtr m_pPage;
    const kvengine::Document* m_pDoc;
};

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

// Opens a top-level window of its own showing the text read-only, titled
// strTitle; Esc or its close box closes it.
HRESULT OpenSourceWindow(const CString& strTitle, std::string_view utf8Source);

// The positions just inside an element: before its first child and after its last.
kvengine::DomRange ElementContentRange(const kvengine::Document& doc, kvengine::NodeId node);
