// The built-in page engine: a child window that loads, shows and keeps the
// history of pages, with the system control's events in the system
// control's order.
//
// A top-level load: BeforeNavigate2 (cancel: nothing more, the old document
// stays; a browser that has none shows about:NavigationCanceled) ->
// ProgressChange / StatusTextChange while the page loads -> on arrival the
// page replaces the old one: CommandStateChange for back and forward,
// NavigateComplete2, TitleChange -> frames, images and style sheets load
// (each frame: NavigateComplete2 and, once its own parts are in,
// DocumentComplete with the frame's object) -> StatusTextChange("Done"),
// DocumentComplete with the browser itself -> ProgressChange(0, 0).
// Busy is TRUE from BeforeNavigate2 until the top DocumentComplete.
//
// As with the system control, Refresh2 reloads without BeforeNavigate2,
// NavigateComplete2 or DocumentComplete, and a server redirect raises no
// second BeforeNavigate2: LocationURL is the final address.
//
// An address that differs from the shown document's only in its fragment (a
// "#name" link, Navigate2 to it) moves within the document: BeforeNavigate2,
// CommandStateChange, NavigateComplete2 and DocumentComplete with the new
// address, and a history entry, but no load. A frame's own navigation makes
// a history entry too; going back or forward within one document navigates
// only the frames that differ. A frame's Stop stops that frame's loads alone.
//
// Page scripts run through the system's script engines (engine/PageScripts.h):
// script blocks as the page is read, javascript: addresses, event handlers,
// timers and ExecScript. ExecScript also records each script for the tests.
#pragma once

#include "engine/BuiltinDocument.h"
#include "engine/BuiltinView.h"
#include "engine/PageEngine.h"
#include "engine/PageLoader.h"
#include "engine/PageScripts.h"
#include "engine/core/HtmlParser.h"

#include <commdlg.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CBuiltinEngine;
class COleDataSource;

// A frame's browser object: what the events name for a frame's document.
class CBuiltinFrame : public IPageBrowser {
public:
    CBuiltinFrame(CBuiltinEngine* pEngine, CBuiltinPage* pPage, kvengine::Document* pParent, size_t nIndex)
        : m_pEngine(pEngine), m_pPage(pPage), m_pParent(pParent), m_nIndex(nIndex)
    {
    }

    kvengine::Document* GetParentDocument() const { return m_pParent; }
    size_t GetIndex() const { return m_nIndex; }
    // The frame's document now; NULL while it has none.
    kvengine::Document* GetFrameDocument() const;
    // NULL once the engine has let go of the page.
    void Detach() { m_pEngine = nullptr; }

    BOOL Create(HWND, UINT, const RECT&, IPageEvents*, IPageHost*) override { return FALSE; }
    void Destroy() override {}
    HWND GetWindow() const override { return nullptr; }
    void MoveWindow(const RECT&) override {}
    void Focus() override {}
    BOOL TranslateAccelerator(MSG*) override { return FALSE; }
    HRESULT Navigate2(LPCTSTR url, DWORD flags, LPCTSTR targetFrame, const BYTE* postData, DWORD postLen,
                      LPCTSTR headers) override;
    HRESULT GoHome() override { return E_NOTIMPL; }
    HRESULT GoBack() override { return E_NOTIMPL; }
    HRESULT GoForward() override { return E_NOTIMPL; }
    HRESULT Stop() override;
    HRESULT Refresh2(int) override { return E_NOTIMPL; }
    CString GetLocationURL() override;
    CString GetLocationName() override;
    BOOL GetBusy() override;
    PagePtr<IPageDocument> GetDocument() override;
    IPageBrowser* GetApplication() override;
    long GetWidth() override { return 0; }
    long GetHeight() override { return 0; }
    HRESULT SetWidth(long) override { return E_NOTIMPL; }
    HRESULT SetHeight(long) override { return E_NOTIMPL; }
    HRESULT ExecWB(OLECMDID, OLECMDEXECOPT, VARIANT*, VARIANT*) override { return OLECMDERR_E_NOTSUPPORTED; }
    PagePtr<IPageTravelLog> GetTravelLog() override { return nullptr; }

private:
    CBuiltinEngine* m_pEngine;
    CBuiltinPage* m_pPage;  // the page owns the frame object
    kvengine::Document* m_pParent;
    size_t m_nIndex;
};

// A script handed to the page, as ExecScript got it.
struct CPageScriptRecord {
    CString code;
    CString language;
};

class CBuiltinEngine : public IPageBrowser, private IPageLoadSink, private IBuiltinView {
public:
    CBuiltinEngine();
    ~CBuiltinEngine() override;
    CBuiltinEngine(const CBuiltinEngine&) = delete;
    CBuiltinEngine& operator=(const CBuiltinEngine&) = delete;

    // Runs the drag of a page object (the system's drag loop); tests look
    // at what is dragged instead.
    static DWORD (*s_pfnDoDragDrop)(COleDataSource* pSource, DWORD dwEffects);
    // Where a dragged image's copy is written, ending with a backslash.
    static std::string DragCacheFolder();
    // Records a visited page in the URL history as the system's control
    // does (AddUrlToHistory); tests see the calls instead.
    static HRESULT (*s_pfnAddUrlToHistory)(LPCTSTR lpszUrl, LPCTSTR lpszTitle);

    // -- IPageBrowser
    BOOL Create(HWND hWndParent, UINT nID, const RECT& rect, IPageEvents* pEvents, IPageHost* pHost) override;
    void Destroy() override;
    HWND GetWindow() const override { return m_hWnd; }
    void MoveWindow(const RECT& rect) override;
    void Focus() override;
    BOOL TranslateAccelerator(MSG* pMsg) override;
    HRESULT Navigate2(LPCTSTR url, DWORD flags, LPCTSTR targetFrame, const BYTE* postData, DWORD postLen,
                      LPCTSTR headers) override;
    HRESULT GoHome() override;
    HRESULT GoBack() override;
    HRESULT GoForward() override;
    HRESULT Stop() override;
    HRESULT Refresh2(int level) override;
    CString GetLocationURL() override;
    CString GetLocationName() override;
    BOOL GetBusy() override { return m_bBusy; }
    PagePtr<IPageDocument> GetDocument() override;
    IPageBrowser* GetApplication() override { return this; }
    long GetWidth() override;
    long GetHeight() override;
    HRESULT SetWidth(long cx) override;
    HRESULT SetHeight(long cy) override;
    HRESULT ExecWB(OLECMDID cmdID, OLECMDEXECOPT cmdexecopt, VARIANT* pvaIn, VARIANT* pvaOut) override;
    PagePtr<IPageTravelLog> GetTravelLog() override;

    // -- for tests and the engine's own objects
    // Every script handed to the page, oldest first.
    const std::vector<CPageScriptRecord>& GetScriptLog() const { return m_scripts; }
    // The name of this window as a link target ("" for none); a window opened
    // for a named target takes that name.
    const CString& GetWindowName() const { return m_strWindowName; }
    // The zoom step (0..4).
    int GetZoom() const { return m_nZoom; }
    // The scroll position of the page in the window.
    POINT GetScrollPosition() const { return POINT{m_xScroll, m_yScroll}; }
    // The page shown now (NULL before the first one).
    const CBuiltinPagePtr& GetPage() const { return m_pPage; }
    // Top-level loads ask with exactly these bind flags (0: the page's own).
    void SetTopBindFlags(DWORD dwFlags) { m_dwTopBindFlags = dwFlags; }

    // Travel log entries: history around the current position.
    long GetTravelCount(DWORD flags) const;
    BOOL GetTravelEntry(DWORD flags, long index, CString* pTitle, CString* pUrl) const;
    HRESULT TravelTo(long nOffset);

    // A frame's navigation (from CBuiltinFrame).
    HRESULT NavigateFrame(CBuiltinFrame* pFrame, const std::string& url, DWORD flags, const std::string& postData,
                          const std::string& headers);
    HRESULT StopFrame(CBuiltinFrame* pFrame);
    bool IsFrameLoading(const CBuiltinFrame* pFrame) const;

private:
    // A frame that shows another address than its src: the frame by the
    // indexes of the frame slots that lead to it from the top document.
    struct FrameVisit {
        std::vector<size_t> path;
        std::string url;
    };
    struct HistoryEntry {
        std::string url;
        CString title;
        // The load of the top document the entry belongs to: entries of the
        // document shown travel within it, without loading it again.
        unsigned nDocument = 0;
        POINT ptScroll = {0, 0};  // where the page was when it was left
        std::vector<FrameVisit> frames;
        // The address the frame at `path` shows in this entry (src: its own).
        const std::string& FrameUrl(const std::vector<size_t>& path, const std::string& src) const;
        // The frame at `path` shows url; the frames inside it show their own.
        void SetFrameUrl(const std::vector<size_t>& path, const std::string& url);
    };
    enum class NavKind { Normal, NoHistory, Travel, Refresh };
    struct TopNavigation {
        CPageLoadRequest request;
        NavKind kind = NavKind::Normal;
        int nTravelIndex = -1;
        std::string referrer;  // document.referrer of the page that comes
    };
    enum class SubKind { Frame, Image, StyleSheet };
    struct SubLoad {
        std::unique_ptr<CPageLoader> pLoader;
        SubKind kind = SubKind::Image;
        kvengine::Document* pDoc = nullptr;  // the document that asked for it
        size_t nFrameIndex = 0;               // frames: the slot in pDoc->Frames()
        std::string url;
        bool bStarted = false;
        bool bFrameNavigation = false;        // a frame's own navigation, not part of a page load
        bool bNoHistory = false;              // a frame's navigation that replaces its history entry
        int nTravelIndex = -1;                // a frame's navigation back or forward: to that entry
        int nDepth = 0;                       // frames nested in frames
        std::string postData;
        std::string headers;
    };

    // -- navigation
    HRESULT NavigateTop(const std::string& url, DWORD flags, const std::string& targetFrame,
                        const std::string& postData, const std::string& headers, NavKind kind, int nTravelIndex,
                        const std::string& referrer = std::string());
    HRESULT NavigateTarget(const std::string& url, DWORD flags, const std::string& target,
                           const std::string& postData, const std::string& headers, kvengine::Document* pFrom);
    HRESULT OpenNewWindow(const std::string& url, DWORD flags, const std::string& name, const std::string& postData,
                          const std::string& headers);
    // The built-in browser the last new window went to (NULL: none, or another engine's).
    CBuiltinEngine* m_pLastOpened = nullptr;
    void StartTopLoad(TopNavigation nav);
    // An address that only moves within the document shown: a fragment on
    // the shown document's address.
    bool IsInPageAddress(const std::string& url) const;
    void NavigateInPage(const std::string& url, NavKind kind, int nTravelIndex);
    HRESULT TravelInDocument(int nTarget);
    // The anchor a fragment names, at the top of the window; the top of the
    // page when it names nothing.
    void ScrollToFragment(kvengine::Document* pDoc, const std::string& url);
    void SaveScrollPosition();
    // The frame slot indexes from the top document down to a document
    // (none for the top one); FALSE for a document not of the page shown.
    bool DocumentPath(const kvengine::Document* pDoc, std::vector<size_t>* pPath) const;
    HRESULT NavigateFrameTo(CBuiltinFrame* pFrame, const std::string& url, DWORD flags, const std::string& postData,
                            const std::string& headers, int nTravelIndex);
    void NavigateFrameInPage(CBuiltinFrame* pFrame, kvengine::Document* pFrameDoc, const std::string& url,
                             bool bNoHistory, int nTravelIndex);
    // A frame's navigation arrived: the history entry it makes, or the one travelled to.
    void RecordFrameVisit(const SubLoad& load, const std::string& url);
    void PushHistory(const HistoryEntry& entry);
    void CommitPage(const CPageLoadResult& result);
    // The top document's parse runs its scripts in turn, waiting for those from files.
    void ContinueTopParse();
    void FinishTopParse();
    void RunScriptElement(kvengine::Document* pDoc, kvengine::NodeId script, const std::string& text);
    void ContinueFrameParse(kvengine::Document* pDoc);
    void DropFrameParses(kvengine::Document* pDoc);
    static std::string ScriptFileText(const kvengine::Document* pDoc, const CPageLoadResult& result);
    CPageScripts* ScriptsOf(const CBuiltinPagePtr& pPage);
    HRESULT RunInDocument(kvengine::Document* pDoc, const std::wstring& code, ScriptLanguage lang);
    // url in UTF-8, as the page holds it.
    HRESULT RunScriptAddress(kvengine::Document* pDoc, const std::string& url);
    void CloseDocumentScripts(kvengine::Document* pDoc);
    // Frees the frames' earlier documents that nothing names any more.
    void FreeRetiredDocuments();
    // A click's handlers and then its default action.
    void ClickNode(kvengine::Document* pDoc, kvengine::NodeId node, CPageEventInfo info);
    void ShowCancelledPage();
    void InstallPage(const CBuiltinPagePtr& pPage);
    void DetachPage();
    // The zone rule: a part a document of the network (or a frame inside
    // one) asks for may not be a local file, share or resource.
    bool MayLoadPartOf(const kvengine::Document* pDoc, const std::string& url) const;
    void StartSubLoads(kvengine::Document* pDoc, int nDepth);
    void PumpSubLoads();
    void SubLoadDone(size_t i, const CPageLoadResult& result);
    // Every document counts the loads it still waits for (its own frames
    // included); at none left it is complete.
    void AddPart(kvengine::Document* pDoc);
    void ReleasePart(kvengine::Document* pDoc);
    void CompleteDocument(kvengine::Document* pDoc);
    void FinishLoad();
    // The URL history learns of a top-level page that loaded.
    void RecordVisit();
    void CancelAll();
    void ReadDownloadControl();
    void FireCommandState();
    void FireProgress();
    kvengine::Document* FindFrameByName(const std::string& name, CBuiltinFrame** ppFrame);
    CBuiltinFrame* FrameObject(kvengine::Document* pParent, size_t nIndex);
    bool StillCurrent(unsigned nGeneration) const { return m_nGeneration == nGeneration && m_hWnd; }

    // -- IPageLoadSink
    void OnLoadRedirect(CPageLoader* pLoader, const std::string& strUrl) override;
    void OnLoadProgress(CPageLoader* pLoader, ULONG nProgress, ULONG nMax) override;
    void OnLoadStatusText(CPageLoader* pLoader, const CString& strText) override;
    void OnLoadDone(CPageLoader* pLoader, const CPageLoadResult& result) override;

    // -- IBuiltinView
    void PageChanged(bool bRelayout) override;
    void ScrollToRange(kvengine::Document* pDoc, const kvengine::DomRange& range, bool bAlignToTop) override;
    kvengine::NodeId HitTest(long x, long y, kvengine::Document** ppDoc) override;
    HRESULT ExecScript(const CString& code, const CString& language) override;
    HRESULT ScrollBy(long dx, long dy) override;
    long GetHistoryLength() override { return (long)m_history.size(); }
    HRESULT SubmitForm(kvengine::Document* pDoc, kvengine::NodeId form, kvengine::NodeId submitter) override;
    void DownloadControlChanged() override { ReadDownloadControl(); }
    HRESULT PageCommand(DWORD nCmdID, DWORD nCmdexecopt) override;
    HRESULT ScriptNavigate(kvengine::Document* pDoc, const std::string& url, bool bReplace) override;
    HRESULT ScriptOpenWindow(kvengine::Document* pDoc, const std::string& url, const std::string& name,
                             IDispatch* pOpener, IDispatch** ppWindow) override;
    IDispatch* ScriptOpener() override;
    void ScriptCloseWindow() override;
    void ScriptReload() override;
    HRESULT ScriptGoHistory(long nOffset) override;
    HWND ScriptDialogOwner() override;
    HWND ScriptTimerWindow() override { return m_hWnd; }
    IDispatch* ScriptExternal() override;
    BOOL ScriptError(LPCTSTR message, LPCTSTR url, long line, long column) override;
    void ScriptStatusText(const CString& text) override;
    void ScriptTitleChanged(kvengine::Document* pDoc) override;
    void ScriptPartChanged(kvengine::Document* pDoc, kvengine::NodeId node) override;
    long ScriptImageInfo(kvengine::Document* pDoc, kvengine::NodeId node, int* pcx, int* pcy) override;
    void ScriptClick(kvengine::Document* pDoc, kvengine::NodeId node) override;
    void ScriptFocus(kvengine::Document* pDoc, kvengine::NodeId node, bool bFocus) override;
    HRESULT ScriptScrollTo(long x, long y) override;
    std::string ScriptWindowName(kvengine::Document* pDoc) override;
    bool ScriptDialogRect(RECT* prc) override;
    bool ScriptSetDialogRect(const RECT& rc) override;
    void ScriptSetWindowName(kvengine::Document* pDoc, const std::string& name) override;
    HRESULT ScriptModalDialog(kvengine::Document* pDoc, const std::string& url, const VARIANT* pArgs,
                              const std::string& features, VARIANT* pResult) override;

    // -- the window
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void OnPaint();
    // Paints the client area, or only its part in prcPaint.
    void PaintInto(HDC hdc, const RECT* prcPaint = nullptr);
    // The shown page moved by (dx, dy) pixels on screen: what stays in view is moved, the rest painted.
    void ScrollShown(int dx, int dy);
    void RedrawBars();
    void FreeOffscreen();
    void OnSize();
    void OnScroll(int nBar, UINT code);
    // keydown / keypress at the focused element; FALSE when a handler cancelled the key.
    bool FireKeyEvent(const char* type, UINT code);
    void OnKeyDown(UINT vk);
    void OnChar(UINT ch);
    void OnMouseDown(int x, int y);
    void OnMouseMove(int x, int y, WPARAM keys);
    void OnMouseUp(int x, int y);
    // Mouse events of the page's scripts at a client point; FALSE when a
    // handler cancelled the default (or the page went).
    CPageEventInfo MouseInfo(const char* type, int x, int y, long button) const;
    bool FireAt(kvengine::Document* pDoc, kvengine::NodeId node, const CPageEventInfo& info);
    bool FireMouseEvent(const char* type, int x, int y, long button);
    // The element under the mouse changes (NULL document: the mouse left the window).
    void HoverElement(kvengine::Document* pDoc, kvengine::NodeId node, int x, int y);
    bool OnContextMenu(LPARAM lParam);
    // The focus goes to an element (change and blur of the one that had it,
    // then its focus); FALSE when a handler took it elsewhere or the page went.
    bool MoveFocus(kvengine::Document* pDoc, kvengine::NodeId node);
    void TabFocus(bool bBack);
    // Lays the page out for the window now; what asks for positions calls it
    // when the layout is dirty, the paint otherwise.
    void Relayout();
    // Lays out for the client area the scroll bars will leave; returns that area.
    SIZE LayoutForBars();
    void ScrollTo(int x, int y);
    // The scroll position kept within the page for a client area, and the bars set to it.
    void ScrollWithin(const SIZE& szClient, int x, int y);
    void UpdateScrollBars(const SIZE& szClient);
    kvengine::NodeId LinkAt(kvengine::Document* pDoc, kvengine::NodeId node) const;
    void FollowLink(kvengine::Document* pDoc, kvengine::NodeId anchor);
    void ActivateControl(kvengine::Document* pDoc, kvengine::NodeId control);
    // The focused text box loses the focus: its change handlers.
    void LeaveFocus();
    bool FocusedTextControl(kvengine::Document** ppDoc, kvengine::NodeId* pNode) const;

    // -- commands
    HRESULT SaveAs(VARIANT* pvaIn, OLECMDEXECOPT cmdexecopt);
    HRESULT PageSetup();
    // bNoPrompt: onto the default printer, without the dialog.
    HRESULT PrintPage(bool bNoPrompt);
    HRESULT PrintOnto(HDC hdc);
    static HRESULT DialogFailure();
    HRESULT CopySelection(bool bCut);
    HRESULT Paste();
    HRESULT SelectAll();

    HWND m_hWnd = nullptr;
    IPageEvents* m_pEvents = nullptr;
    IPageHost* m_pHost = nullptr;
    CBuiltinView m_view;
    CBuiltinPagePtr m_pPage;
    std::vector<HistoryEntry> m_history;
    int m_nHistoryIndex = -1;
    unsigned m_nDocumentSerial = 0;  // counts top documents loaded
    unsigned m_nShownDocument = 0;   // the one shown now
    bool m_bCanGoBack = false;
    bool m_bCanGoForward = false;
    // Handed to the travel log objects; cleared when the engine goes.
    std::shared_ptr<CBuiltinEngine*> m_pSelf;

    // The top document being read with its scripts, and a script file it waits for.
    std::unique_ptr<kvengine::HtmlScriptParse> m_pParse;
    kvengine::NodeId m_parseScript = kvengine::kNoNode;
    std::unique_ptr<CPageLoader> m_pScriptLoader;
    kvengine::NodeId m_waitingScript = kvengine::kNoNode;
    // Frame documents being read with their scripts.
    struct FrameParse {
        kvengine::Document* pDoc = nullptr;
        std::unique_ptr<kvengine::HtmlScriptParse> pParse;
        kvengine::NodeId next = kvengine::kNoNode;     // the script to run next
        kvengine::NodeId waiting = kvengine::kNoNode;  // the script whose file is coming
        std::unique_ptr<CPageLoader> pLoader;
        int nDepth = 0;
    };
    std::vector<FrameParse> m_frameParses;
    // The element under the mouse, for mouseover.
    kvengine::NodeId m_hoverElement = kvengine::kNoNode;
    kvengine::Document* m_pHoverElementDoc = nullptr;
    std::weak_ptr<void> m_hoverElementLife;  // the hold on it is released only while its document lives

    // The top-level load in progress.
    std::unique_ptr<CPageLoader> m_pLoader;
    TopNavigation m_nav;
    bool m_bLoadingTop = false;      // waiting for the top document
    bool m_bBusy = false;
    unsigned m_nGeneration = 0;      // grows with every navigation, stop and new page
    std::vector<SubLoad> m_subLoads;
    std::map<kvengine::Document*, int> m_parts;
    std::set<kvengine::Document*> m_frameNavDocs;  // frame documents loaded by their own navigation
    std::set<std::string> m_requested;              // sub-resources asked for in this load
    size_t m_nSubTotal = 0;
    size_t m_nSubDone = 0;
    ULONG m_nTopProgress = 0;
    ULONG m_nTopMax = 0;

    DWORD m_dwDownloadControl = DLCTL_DLIMAGES | DLCTL_VIDEOS | DLCTL_BGSOUNDS;
    DWORD m_dwTopBindFlags = 0;
    CString m_strWindowName;
    std::vector<CPageScriptRecord> m_scripts;
    // A modal dialog's page: what the opener handed it (window.dialogArguments).
    VARIANT m_dialogArguments = {};
    bool m_bDialog = false;  // the page of a modal dialog frame (its parent window)
    // The window of the page whose script opened this one.
    IDispatch* m_pOpener = nullptr;

public:
    // What a script's window.open answers with: the new window, as long as its browser lives.
    std::shared_ptr<CBuiltinEngine*> GetSelf() const { return m_pSelf; }
    int m_nZoom = 2;
    int m_xScroll = 0;
    int m_yScroll = 0;
    bool m_bLayoutDirty = false;
    bool m_bPaintPending = false;  // invalidated and not painted since
    bool m_bPainting = false;      // laying out for the paint under way
    std::string m_strFocusValue;   // the focused text box's value when it took the focus
    // What each bar (vertical, horizontal) was last set to.
    struct ScrollBarState {
        bool bSet = false;
        int nMax = 0;
        UINT nPage = 0;
        int nPos = 0;
    };
    ScrollBarState m_bars[2];
    bool m_bSettingBars = false;
    bool m_bBarsToRedraw = false;  // a bar's position was set without drawing it
    SIZE m_szLayout = {-1, -1};  // the client area the layout was made for
    RECT m_rcLastPaint = {0, 0, 0, 0};  // the client area the last paint drew
    // Where paints are drawn before they go to the screen, kept from paint to
    // paint: a strip uncovered by a scroll costs no new bitmap. One for all
    // pages (they paint one at a time, on one thread), so that pages in the
    // background hold none.
    static inline HDC s_hOffscreenDC = nullptr;
    static inline HBITMAP s_hOffscreenBitmap = nullptr;
    static inline HGDIOBJ s_hOffscreenOld = nullptr;
    static inline SIZE s_szOffscreen = {0, 0};
    // Sets a scroll bar; tests count the calls.
    static int(WINAPI* s_pfnSetScrollInfo)(HWND hWnd, int nBar, LPCSCROLLINFO psi, BOOL bRedraw);

    // The system calls page setup and printing go through; tests answer them.
    struct PrintCalls {
        BOOL(WINAPI* pfnPageSetupDlg)(LPPAGESETUPDLGA);
        BOOL(WINAPI* pfnPrintDlg)(LPPRINTDLGA);
        int(WINAPI* pfnGetDeviceCaps)(HDC, int);
        int(WINAPI* pfnStartDoc)(HDC, const DOCINFOA*);
        int(WINAPI* pfnStartPage)(HDC);
        int(WINAPI* pfnEndPage)(HDC);
        int(WINAPI* pfnEndDoc)(HDC);
        int(WINAPI* pfnAbortDoc)(HDC);
    };
    static PrintCalls s_print;
    // What page setup chose, for every page the program prints: the margins
    // from the paper's edges in thousandths of an inch, the printer and its
    // paper (the dialogs' own handles; NULL: the default printer).
    struct PrintSetup {
        RECT rcMargins = {750, 750, 750, 750};
        HGLOBAL hDevMode = nullptr;
        HGLOBAL hDevNames = nullptr;
    };
    static PrintSetup s_printSetup;
    unsigned char m_chLead = 0;  // first byte of a double-byte character typed
    bool m_bSelecting = false;
    bool m_bDoubleClick = false;   // the press was the second of a double click
    bool m_bTrackingLeave = false;  // the window hears when the mouse leaves it
    POINT m_ptDown = {0, 0};
    kvengine::Document* m_pDownDoc = nullptr;
    kvengine::DomPosition m_downPos;
    kvengine::NodeId m_hoverLink = kvengine::kNoNode;
    kvengine::Document* m_pHoverDoc = nullptr;

    // A left press on a link, an image or the selection: moved far enough
    // with the button held, it becomes an OLE drag of that object.
    enum class DragKind { None, Link, Image, Text };
    struct DragCandidate {
        DragKind kind = DragKind::None;
        CString strUrl;   // the link's or the image's address
        CString strText;  // the link's or the selection's text
        std::string imageUrl;  // the image's address as its bytes are kept
    };
    DragCandidate m_drag;
    // The object under a press; kind None when there is nothing to drag.
    DragCandidate DragCandidateAt(kvengine::Document* pDoc, kvengine::NodeId node, const kvengine::DomPosition& pos) const;
    void StartDrag();
    // The page's own context menu at a client point: "S&how Picture" over
    // an image, then Back, Forward and Refresh.
    void ShowContextMenu(int x, int y);
    // Loads the image again, whatever the download control says.
    void ShowPicture(kvengine::Document* pDoc, kvengine::NodeId image);
};
