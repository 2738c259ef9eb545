// The page engine as the program sees it: the hosted browser, its events,
// the document and its model, the travel log.
//
// One abstract class per object of the system's HTML control that the
// program touches, one member per property or method it uses, so that the
// control's COM objects map onto it one to one:
//
//   IPageBrowser        IWebBrowser2 (+ the control's window, IOleInPlaceActiveObject)
//   IPageEvents         DWebBrowserEvents2 (the dispatch ids in comments)
//   IPageHost           the ambient properties the control asks its site for
//   IPageTravelLog      ITravelLogStg
//   IPageDocument       IHTMLDocument2 + IPersistFile + IOleCommandTarget + IOleControl
//   IPageWindow         IHTMLWindow2 (+ its history object)
//   IPageElement        IHTMLElement + IHTMLAnchorElement + IHTMLImgElement + IHTMLBodyElement
//   IPageFormElement    IHTMLInputElement / IHTMLTextAreaElement / IHTMLOptionButtonElement /
//                       IHTMLSelectElement (one of them, by Kind)
//   IPageForm           IHTMLFormElement
//   IPageElementCollection  IHTMLElementCollection
//   IPageSelection      IHTMLSelectionObject
//   IPageTextRange      IHTMLTxtRange
//
// Objects come back as shared pointers, NULL when absent. No exception leaves
// a member: a failure is an HRESULT, FALSE, 0, NULL or an empty string. Text
// is the program's: CString in the system code page. The constants are the
// system's own (OLECMDID_*, DLCTL_*, CSC_*, nav* flags).
#pragma once

#include "base/CString.h"

#include <windows.h>
#include <docobj.h>
#include <exdisp.h>
#include <mshtmdid.h>
#include <tlogstg.h>

// <commdlg.h> maps FindText to FindTextA; here it is the text range's member.
#ifdef FindText
#undef FindText
#endif

#include <memory>

// The control's command group (view source, find, Internet options).
extern const GUID CGID_IWebBrowser;
// Its commands (the group's ids).
enum : DWORD {
    HTMLID_FIND = 1,
    HTMLID_VIEWSOURCE = 2,
    HTMLID_OPTIONS = 3,
};

// Commands of the document's command target without a group, besides the
// OLECMDID_* ones of ExecWB.
enum : DWORD {
    IDM_PAGE_PRINT = 6,         // OLECMDID_PRINT
    IDM_PAGE_PRINTPREVIEW = 7,  // OLECMDID_PRINTPREVIEW
    IDM_PAGE_PAGESETUP = 8,     // OLECMDID_PAGESETUP
    IDM_PAGE_PROPERTIES = 10,   // OLECMDID_PROPERTIES
};

// Match flags of IPageTextRange::FindText.
enum : long {
    PAGE_FIND_WHOLEWORD = 2,
    PAGE_FIND_MATCHCASE = 4,
};

class IPageBrowser;
class IPageDocument;
class IPageElement;
class IPageElementCollection;
class IPageForm;
class IPageFormElement;
class IPageSelection;
class IPageTextRange;
class IPageTravelLog;
class IPageWindow;

template <class T>
using PagePtr = std::shared_ptr<T>;

// ---- events and host ---------------------------------------------------------------

// DWebBrowserEvents2, in the control's order of a load:
// BeforeNavigate2 -> NavigateComplete2 -> TitleChange / ProgressChange /
// StatusTextChange -> DocumentComplete of every frame -> DocumentComplete of
// the top document (pDisp == the browser itself) -> ProgressChange(0, 0).
// CommandStateChange comes when back or forward changes its state. pDisp is
// the browser object of the document concerned (a frame's own for a frame),
// valid for the call; compare it by identity.
class IPageEvents {
public:
    virtual ~IPageEvents() = default;

    // 250. *pbCancel = TRUE stops this navigation; the old document stays.
    // postData is NULL without post data.
    virtual void BeforeNavigate2(IPageBrowser* pDisp, LPCTSTR url, DWORD flags, LPCTSTR targetFrame,
                                 const BYTE* postData, DWORD postLen, LPCTSTR headers, BOOL* pbCancel) = 0;
    // 252.
    virtual void NavigateComplete2(IPageBrowser* pDisp, LPCTSTR url) = 0;
    // 259.
    virtual void DocumentComplete(IPageBrowser* pDisp, LPCTSTR url) = 0;
    // 113.
    virtual void TitleChange(LPCTSTR title) = 0;
    // 108. progressMax 0 with progress 0 (or -1) ends the load.
    virtual void ProgressChange(long progress, long progressMax) = 0;
    // 102.
    virtual void StatusTextChange(LPCTSTR text) = 0;
    // 105. command is CSC_NAVIGATEFORWARD or CSC_NAVIGATEBACK (or CSC_UPDATECOMMANDS).
    virtual void CommandStateChange(long command, BOOL enable) = 0;
    // 251. Both start as the engine's default (NULL, FALSE). Handing back
    // another browser in *ppDisp with *pbCancel FALSE makes that browser load
    // the new window's page; *pbCancel TRUE drops the window.
    virtual void NewWindow2(IPageBrowser** ppDisp, BOOL* pbCancel) = 0;
};

// What the control asks its site.
class IPageHost {
public:
    virtual ~IPageHost() = default;

    // DISPID_AMBIENT_DLCONTROL: the DLCTL_* flags for the next document.
    // FALSE: the engine's defaults (images, videos, sounds).
    virtual BOOL GetDownloadControl(DWORD* pdwFlags) = 0;
    // IDocHostUIHandler::GetExternal: the object page scripts see as
    // window.external, AddRef'd; NULL when the host has none.
    virtual IDispatch* GetExternal() { return nullptr; }
    // A script error, as the control hands it to its command target
    // (OLECMDID_SHOWSCRIPTERROR): TRUE when the host dealt with it (showed
    // it or chose not to); FALSE lets the engine swallow it.
    virtual BOOL ShowScriptError(LPCTSTR /*message*/, LPCTSTR /*url*/, long /*line*/, long /*column*/)
    {
        return FALSE;
    }
};

// ---- the browser -------------------------------------------------------------------

class IPageBrowser {
public:
    virtual ~IPageBrowser() = default;

    // -- the window
    // Creates the engine's child window (WS_CHILD | WS_VISIBLE) with child id
    // nID; the sink and host must outlive the window.
    virtual BOOL Create(HWND hWndParent, UINT nID, const RECT& rect, IPageEvents* pEvents, IPageHost* pHost) = 0;
    virtual void Destroy() = 0;
    virtual HWND GetWindow() const = 0;
    virtual void MoveWindow(const RECT& rect) = 0;
    virtual void Focus() = 0;
    // IOleInPlaceActiveObject::TranslateAccelerator: TRUE when the page took the key.
    virtual BOOL TranslateAccelerator(MSG* pMsg) = 0;

    // -- IWebBrowser2
    // flags: navOpenInNewWindow, navNoHistory, ...; targetFrame "" or NULL
    // for this page, "_blank" or an unknown name for a new window (NewWindow2),
    // a frame's name for that frame. postData NULL for none.
    virtual HRESULT Navigate2(LPCTSTR url, DWORD flags, LPCTSTR targetFrame, const BYTE* postData, DWORD postLen,
                              LPCTSTR headers) = 0;
    virtual HRESULT GoHome() = 0;
    virtual HRESULT GoBack() = 0;
    virtual HRESULT GoForward() = 0;
    virtual HRESULT Stop() = 0;
    // REFRESH_NORMAL (0), REFRESH_IFEXPIRED (1), REFRESH_COMPLETELY (3).
    virtual HRESULT Refresh2(int level) = 0;
    virtual CString GetLocationURL() = 0;
    virtual CString GetLocationName() = 0;
    virtual BOOL GetBusy() = 0;
    virtual PagePtr<IPageDocument> GetDocument() = 0;
    // The top browser object (what NewWindow2 hands back); NULL when none.
    virtual IPageBrowser* GetApplication() = 0;
    virtual long GetWidth() = 0;
    virtual long GetHeight() = 0;
    virtual HRESULT SetWidth(long cx) = 0;
    virtual HRESULT SetHeight(long cy) = 0;
    // OLECMDID_SAVEAS (in: VT_BSTR file name, optional with DODEFAULT), CUT,
    // COPY, PASTE, SELECTALL, ZOOM (in: VT_I4 level 0..4, out: VT_I4 level;
    // NULL in only reads it). Not supported: OLECMDERR_E_NOTSUPPORTED.
    virtual HRESULT ExecWB(OLECMDID cmdID, OLECMDEXECOPT cmdexecopt, VARIANT* pvaIn, VARIANT* pvaOut) = 0;
    // The travel log service; NULL when the engine has none.
    virtual PagePtr<IPageTravelLog> GetTravelLog() = 0;
};

// ITravelLogStg: the entries around the current one.
class IPageTravelLog {
public:
    virtual ~IPageTravelLog() = default;

    // flags TLEF_RELATIVE_BACK or TLEF_RELATIVE_FORE:
    // the number of entries that way.
    virtual long GetCount(DWORD flags) = 0;
    // Entry i that way, nearest first.
    virtual BOOL GetEntry(DWORD flags, long index, CString* pTitle, CString* pUrl) = 0;
    // Goes nOffset entries away (negative: back).
    virtual HRESULT TravelTo(long nOffset) = 0;
};

// ---- the document model ------------------------------------------------------------

class IPageDocument {
public:
    virtual ~IPageDocument() = default;

    virtual CString GetTitle() = 0;
    virtual CString GetURL() = 0;
    virtual CString GetCharset() = 0;
    // The page is shown in that charset after the next refresh.
    virtual HRESULT SetCharset(LPCTSTR charset) = 0;
    // "HyperText Transfer Protocol" for http:, "... with Privacy" for https:.
    virtual CString GetProtocol() = 0;
    virtual PagePtr<IPageElement> GetBody() = 0;
    virtual PagePtr<IPageElement> GetActiveElement() = 0;
    // x, y in client coordinates of the engine's window.
    virtual PagePtr<IPageElement> ElementFromPoint(long x, long y) = 0;
    virtual PagePtr<IPageElementCollection> GetLinks() = 0;
    virtual PagePtr<IPageElementCollection> GetImages() = 0;
    virtual PagePtr<IPageElementCollection> GetAll() = 0;
    virtual PagePtr<IPageSelection> GetSelection() = 0;
    virtual PagePtr<IPageWindow> GetParentWindow() = 0;
    // IPersistFile::Save (fRemember FALSE): the document's source to a file.
    virtual HRESULT Save(LPCTSTR fileName) = 0;
    // IOleCommandTarget::Exec: pguidCmdGroup NULL (IDM_PAGE_*) or &CGID_IWebBrowser (HTMLID_*).
    virtual HRESULT Exec(const GUID* pguidCmdGroup, DWORD nCmdID, DWORD nCmdexecopt, VARIANT* pvaIn,
                         VARIANT* pvaOut) = 0;
    // IOleControl::OnAmbientPropertyChange: DISPID_AMBIENT_DLCONTROL makes
    // the engine ask its host for the flags again.
    virtual HRESULT OnAmbientPropertyChange(long dispID) = 0;
};

class IPageWindow {
public:
    virtual ~IPageWindow() = default;

    // language "javascript", "jscript" or "vbscript". A failure when the
    // script did not run.
    virtual HRESULT ExecScript(LPCTSTR code, LPCTSTR language) = 0;
    virtual HRESULT ScrollBy(long x, long y) = 0;
    // history.length; -1 when it cannot be read.
    virtual long GetHistoryLength() = 0;
};

class IPageElementCollection {
public:
    virtual ~IPageElementCollection() = default;

    virtual long GetLength() = 0;
    virtual PagePtr<IPageElement> Item(long index) = 0;
};

class IPageElement {
public:
    virtual ~IPageElement() = default;

    // -- IHTMLElement
    // Upper case, as the system control gives it ("A", "IMG").
    virtual CString GetTagName() = 0;
    virtual CString GetInnerText() = 0;
    virtual PagePtr<IPageElement> GetParentElement() = 0;
    // The attribute's value as written; empty when absent.
    virtual CString GetAttribute(LPCTSTR name) = 0;
    virtual HRESULT SetAttribute(LPCTSTR name, LPCTSTR value) = 0;
    // The element is the same node of the same document.
    virtual BOOL IsSameElement(IPageElement* pOther) = 0;
    virtual HRESULT ScrollIntoView(BOOL alignToTop) = 0;

    // -- IHTMLAnchorElement: href made absolute; empty for other elements.
    virtual CString GetHref() = 0;
    // -- IHTMLImgElement: src made absolute; empty for other elements.
    virtual CString GetSrc() = 0;

    // -- IHTMLBodyElement (body only; others fail or give "")
    virtual CString GetBackground() = 0;
    virtual HRESULT SetBackground(LPCTSTR url) = 0;
    virtual CString GetBgColor() = 0;
    virtual HRESULT SetBgColor(LPCTSTR color) = 0;
    // "yes", "no" or "auto".
    virtual HRESULT SetScroll(LPCTSTR scroll) = 0;
    virtual PagePtr<IPageTextRange> CreateTextRange() = 0;

    // The form control interface of the element; NULL when it is none.
    virtual PagePtr<IPageFormElement> GetFormElement() = 0;
};

class IPageFormElement {
public:
    virtual ~IPageFormElement() = default;

    enum Kind {
        TextInput,     // input of a text-like type: text, password, search, ...
        TextArea,
        OptionButton,  // input type checkbox or radio
        Select,
    };
    virtual Kind GetKind() = 0;
    virtual CString GetName() = 0;
    // Lower case: "text", "password", "checkbox", "radio", "textarea", "select-one", ...
    virtual CString GetType() = 0;
    virtual CString GetValue() = 0;
    virtual HRESULT SetValue(LPCTSTR value) = 0;
    virtual BOOL GetChecked() = 0;
    virtual HRESULT SetChecked(BOOL checked) = 0;
    // -1 when none is selected.
    virtual long GetSelectedIndex() = 0;
    virtual HRESULT SetSelectedIndex(long index) = 0;
    // The form the element belongs to; NULL when none.
    virtual PagePtr<IPageForm> GetForm() = 0;
};

class IPageForm {
public:
    virtual ~IPageForm() = default;

    virtual HRESULT Submit() = 0;
};

class IPageSelection {
public:
    virtual ~IPageSelection() = default;

    // "None", "Text" or "Control".
    virtual CString GetType() = 0;
    virtual PagePtr<IPageTextRange> CreateRange() = 0;
    virtual HRESULT Empty() = 0;
};

class IPageTextRange {
public:
    virtual ~IPageTextRange() = default;

    virtual CString GetText() = 0;
    // Looks from the range's start for text (PAGE_FIND_* flags) within count
    // characters (large for the rest of the page); on a hit the range is the hit.
    virtual BOOL FindText(LPCTSTR text, long count, long flags) = 0;
    virtual HRESULT Select() = 0;
    virtual HRESULT ScrollIntoView(BOOL alignToTop) = 0;
    // TRUE: to the start, FALSE: to the end.
    virtual HRESULT Collapse(BOOL toStart) = 0;
    virtual HRESULT MoveToElementText(IPageElement* pElement) = 0;
    // pOther lies within this range.
    virtual BOOL InRange(IPageTextRange* pOther) = 0;
    virtual PagePtr<IPageTextRange> Duplicate() = 0;
    // execCommand: "BackColor" and "ForeColor" with a colour name or "#rrggbb";
    // an empty value takes the colour off.
    virtual BOOL ExecCommand(LPCTSTR command, BOOL showUI, LPCTSTR value) = 0;
};
