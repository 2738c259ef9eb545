/*
 * Hosts the window of a page engine inside a form view and links the engine to the class derived
 * from this view. Engine events enter through CPageSite and end in virtual handlers, some after
 * shared bookkeeping for addresses, named targets and history. Calls the other way go through thin
 * wrappers around m_pBrowserApp, which is set only while the engine is usable; they turn a missing
 * engine or an exception into a neutral result. Failed creation, OnDestroy and the destructor
 * share ReleaseEngine as their teardown. Input is described to DecidePreTranslate, and
 * PreTranslateMessage carries out the answer.
 */
#include "app/FixedHtmlView.h"
#include "app/Language.h"

#include "app/ChildFrm.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "engine/PageEngineFactory.h"
#include "pages/CustomControlSite.h"
#include "pages/ExternalDispatch.h"
#include "pages/PageDropTarget.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"

#include <cstring>

namespace {

// The engine's window among the view's children.
const UINT kBrowserId = 100;

// The engine's window covers the view with 2 pixels to spare on every side,
// so that its own border lies outside the view.
CRect BrowserRect(const RECT& rcView)
{
    // A view of 800 by 600 at the origin gives (-2, -2, 802, 602).
    CRect rc(rcView);
    rc.InflateRect(2, 2);
    return rc;
}

LARGE_INTEGER Now()
{
    // If the counter fails the time is 0, the value that PreTranslateMessage also writes into the
    // low half to cancel a click.
    LARGE_INTEGER li;
    if (!::QueryPerformanceCounter(&li))
        li.QuadPart = 0;
    return li;
}

} // namespace

// One state for all views: PreTranslateMessage hands it to the decision and stores the updated
// state for the next message.
EnterKeyState CFixedHtmlView::s_enterKey;

IMPLEMENT_DYNCREATE(CFixedHtmlView, CFormView)

BEGIN_MESSAGE_MAP(CFixedHtmlView, CFormView)
    ON_WM_PARENTNOTIFY()
    ON_WM_SIZE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CFixedHtmlView::CFixedHtmlView() = default;

CFixedHtmlView::~CFixedHtmlView()
{
    // Covers a view whose window never got as far as OnDestroy. After OnDestroy the engine and the
    // drop target are already cleared, so nothing is released twice.
    ReleaseEngine();
}

// ---- creation and destruction --------------------------------------------------------------

BOOL CFixedHtmlView::PreCreateWindow(CREATESTRUCT& cs)
{
    // Double clicks reach the view, so that a double click inside the page can run a command.
    if (!cs.lpszClass)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1));
    return CFormView::PreCreateWindow(cs);
}

BOOL CFixedHtmlView::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                            CWnd* pParentWnd, UINT nID, void* pContext)
{
    if (!CFormView::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext))
        return FALSE;

    // While pages are maximized the MDI client's area is used instead of the rectangle passed in,
    // so the engine starts at the size the page will have.
    CRect rcBrowser(rect);
    if (g_nPageMax == 1 && g_pMainFrame && g_pMainFrame->m_hWndMDIClient)
        ::GetClientRect(g_pMainFrame->m_hWndMDIClient, &rcBrowser);
    BOOL bCreated = FALSE;
    try {
        m_pEngine = CreatePageEngine();
        // An engine that reports success but has no window counts as failed, because everything
        // after this needs the handle. The view's site object receives the engine's events.
        bCreated = m_pEngine && m_pEngine->Create(m_hWnd, kBrowserId, BrowserRect(rcBrowser), &m_site, &m_site) &&
                   m_pEngine->GetWindow();
        if (bCreated) {
            HWND hWndBrowser = m_pEngine->GetWindow();
            // A window the framework already maps keeps its own object:
            // attaching would take its messages away from it.
            if (CWnd::FromHandlePermanent(hWndBrowser))
                m_wndBrowser.m_hWnd = hWndBrowser;
            else
                m_wndBrowser.Attach(hWndBrowser);
        }
    } catch (...) {
        bCreated = FALSE;
    }
    if (!bCreated) {
        // The engine goes first, while its parent window still exists. After FALSE the caller must
        // not touch the view again.
        ReleaseEngine();
        DestroyWindow();  // the view deletes itself
        return FALSE;
    }
    // A second pointer without ownership that doubles as the ready mark. Until this line the
    // wrappers and OnSize find it null and do nothing, even if messages arrive during creation.
    m_pBrowserApp = m_pEngine.get();
    // Drops inside the page come to the program's page target. The system
    // control asks its site for it and registers it on its own window; an
    // engine that registers nothing gets it here, on the window it gave.
    if (theApp.m_pDropTarget && SUCCEEDED(::RegisterDragDrop(m_wndBrowser.m_hWnd, theApp.m_pDropTarget)))
        m_hWndDropTarget = m_wndBrowser.m_hWnd;
    return TRUE;
}

void CFixedHtmlView::ReleaseEngine()
{
    // Cleared before anything is torn down: a wrapper called while the engine shuts down then
    // returns its empty result instead of reaching a dying object. The travel log comes from the
    // engine and is let go before it.
    m_pBrowserApp = nullptr;
    m_pTopDispatch = nullptr;
    m_pTravelLog.reset();
    if (m_hWndDropTarget) {
        if (::IsWindow(m_hWndDropTarget))
            ::RevokeDragDrop(m_hWndDropTarget);
        m_hWndDropTarget = nullptr;
    }
    // The map entry goes first: the window is the engine's, and must not be
    // destroyed a second time through this wrapper.
    m_wndBrowser.Detach();
    if (m_pEngine) {
        // An exception from Destroy is dropped so that the reset below still takes place.
        try {
            m_pEngine->Destroy();
        } catch (...) {
        }
        m_pEngine.reset();
    }
}

void CFixedHtmlView::OnDestroy()
{
    // WM_DESTROY reaches a parent before its children are destroyed, so the engine can still close
    // its own window in good order here.
    ReleaseEngine();
    CFrameWnd* pFrame = GetParentFrame();
    // The frame's handlers test m_pView before use. Clearing it lets them, and the check after a
    // password dialog, notice that the view is gone.
    if (pFrame && pFrame->IsKindOf(RUNTIME_CLASS(CChildFrame)) && static_cast<CChildFrame*>(pFrame)->m_pView == this)
        static_cast<CChildFrame*>(pFrame)->m_pView = nullptr;
    CFormView::OnDestroy();
}

void CFixedHtmlView::OnSize(UINT nType, int cx, int cy)
{
    CFormView::OnSize(nType, cx, cy);
    // Sizes that arrive before the engine is ready are ignored; Create gave it its first
    // rectangle. The same two-pixel margin is applied here.
    if (m_pBrowserApp && m_wndBrowser.m_hWnd) {
        try {
            m_pBrowserApp->MoveWindow(BrowserRect(CRect(0, 0, cx, cy)));
        } catch (...) {
        }
    }
}

void CFixedHtmlView::OnParentNotify(UINT message, LPARAM lParam)
{
    CFormView::OnParentNotify(message, lParam);
    // Only the engine's own window counts: the page's controls are its
    // children and notify this view as well.
    if (message != WM_DESTROY || !m_wndBrowser.m_hWnd || (HWND)lParam != m_wndBrowser.m_hWnd)
        return;
    m_wndBrowser.Detach();
    // The page closed its window (a script, say): the page goes with it.
    if (GetParentFrame() != g_pMainFrame)
        ClosePage();
}

void CFixedHtmlView::ClosePage()
{
    // OnClose takes this flag back when the page stays open. The close is posted, not sent,
    // because callers are often inside an engine event and the view must outlive that call.
    m_bClosing = TRUE;
    CFrameWnd* pFrame = GetParentFrame();
    // A page never closes the program.
    if (pFrame && pFrame != g_pMainFrame)
        pFrame->PostMessage(WM_CLOSE);
}

// ---- the event virtuals ----------------------------------------------------------------------

void CFixedHtmlView::OnNavigateComplete2(LPCTSTR) {}

// The base lets the navigation proceed and overwrites whatever the flag held before.
void CFixedHtmlView::OnBeforeNavigate2(LPCTSTR, DWORD, LPCTSTR, BOOL, LPCTSTR, BOOL* pbCancel)
{
    *pbCancel = FALSE;
}

void CFixedHtmlView::OnStatusTextChange(LPCTSTR) {}
void CFixedHtmlView::OnProgressChange(long, long) {}
void CFixedHtmlView::OnCommandStateChange(long, BOOL) {}
void CFixedHtmlView::OnTitleChange(LPCTSTR) {}

void CFixedHtmlView::OnNewWindow2(IPageBrowser**, BOOL* pbCancel)
{
    *pbCancel = FALSE;
}

void CFixedHtmlView::OnDocumentComplete(LPCTSTR) {}

// SetPageUrl below does nothing, so a derived class has to override both for the address stored by
// BeforeNavigate2 to come back from GetLocationURL.
CString CFixedHtmlView::GetPageUrl() const
{
    return CString();
}

void CFixedHtmlView::SetPageUrl(LPCTSTR) {}
void CFixedHtmlView::ClearLastNewWindowUrl() {}
void CFixedHtmlView::ClearMouseCaptured() {}

// FALSE means that no command was run; PreTranslateMessage may then pass the message on to the
// page.
BOOL CFixedHtmlView::RunMouseCommand(UINT)
{
    return FALSE;
}

// FALSE says that no flags were supplied, and the caller's variable stays untouched.
BOOL CFixedHtmlView::GetDownloadControl(DWORD*)
{
    return FALSE;
}

// ---- the event bodies ------------------------------------------------------------------------

void CFixedHtmlView::NavigateComplete2(IPageBrowser* pDisp, LPCTSTR lpszURL)
{
    m_bClickPending = FALSE;
    m_nLastButton = 0;
    m_strEventUrl = lpszURL;
    // The own history is kept only while no travel log has been obtained from the engine.
    // TrackHistory must run before m_strPrevUrl changes, since it files the page being left under
    // that address.
    if (!m_pTravelLog) {
        TrackHistory(lpszURL);
        m_strPrevUrl = lpszURL;
    }
    // The first navigation of a load is the top document's.
    if (!m_pTopDispatch)
        m_pTopDispatch = pDisp;
    OnNavigateComplete2(lpszURL);
}

void CFixedHtmlView::BeforeNavigate2(IPageBrowser*, LPCTSTR lpszURL, DWORD nFlags, LPCTSTR lpszTargetFrameName,
                                     const BYTE* pPostData, DWORD nPostDataLen, LPCTSTR lpszHeaders, BOOL* pbCancel)
{
    m_strEventUrl = lpszURL;

    // A refused question cancels the request and closes the page. An accepted one ends like
    // UseStoredUrl: the requested address is remembered, and GetLocationURL reports it in place of
    // the engine's own.
    switch (DecideSpoofCheck(lpszURL, g_pMainFrame && g_pMainFrame->m_bConfirmUnsafePage)) {
    case SpoofCheck::Ask: {
        CString strWarning, strQuestion;
        LoadLngString(strWarning, IDS_SPOOFING_URL);
        LoadLngString(strQuestion, IDS_SPOOFING_CONFIRM);
        CString strText = lpszURL;
        strText += "\r\n\r\n";
        strText += strWarning;
        strText += strQuestion;
        if (AfxMessageBox(strText, MB_YESNO | MB_ICONQUESTION) != IDYES) {
            *pbCancel = TRUE;
            ClosePage();
            return;
        }
        m_bUseStoredUrl = TRUE;
        SetPageUrl(lpszURL);
        break;
    }
    case SpoofCheck::UseStoredUrl:
        m_bUseStoredUrl = TRUE;
        SetPageUrl(lpszURL);
        break;
    case SpoofCheck::ClearStoredUrl:
        m_bUseStoredUrl = FALSE;
        break;
    }

    // False without a main window, so that the lookup by name is not asked for when there is
    // nothing to search.
    BOOL bUseTargetFrameName = g_pMainFrame && g_pMainFrame->m_bUseTargetFrameName;
    CFrameWnd* pParentFrame = GetParentFrame();
    CChildFrame* pThisFrame = pParentFrame && pParentFrame->IsKindOf(RUNTIME_CLASS(CChildFrame))
                                  ? static_cast<CChildFrame*>(pParentFrame)
                                  : nullptr;
    CChildFrame* pFound = nullptr;
    if (IsTargetNameToLookUp(bUseTargetFrameName, lpszTargetFrameName))
        pFound = g_pMainFrame->FindTabByFrameName(lpszTargetFrameName, pThisFrame);
    // The decision is told whether a page with a view was found. Reuse below dereferences pFound
    // without another test, so it may be returned only when that argument was true.
    switch (DecideNamedTarget(bUseTargetFrameName, lpszTargetFrameName, pFound && pFound->m_pView,
                              pThisFrame ? pThisFrame->m_nOpenFlags : 0, GetPageUrl())) {
    case NamedTarget::Reuse:
        *pbCancel = TRUE;
        // Only posts the close, so this view is still there for the call that follows. A post
        // length of 0 is passed on with a null pointer, because Navigate2 would otherwise measure
        // the data as terminated text.
        ClosePage();
        // The page taken over gets the whole request: a form posted to the
        // named window keeps its data.
        pFound->m_pView->Navigate2(lpszURL, 0, nullptr, lpszHeaders, nPostDataLen ? pPostData : nullptr,
                                   nPostDataLen);
        return;
    case NamedTarget::Record:
        m_strTargetFrame = lpszTargetFrameName;
        break;
    case NamedTarget::Keep:
        break;
    }

    BOOL bPostData = pPostData && nPostDataLen > 0;
    // Paths that cancel have returned before this point. They must, because the base handler
    // writes FALSE to the flag and would undo their answer.
    OnBeforeNavigate2(lpszURL, nFlags, "", bPostData, "", pbCancel);
}

void CFixedHtmlView::DocumentComplete(IPageBrowser* pDisp, LPCTSTR lpszURL)
{
    // Derived handlers tell the top document from frames by m_pTopDispatch == NULL.
    if (m_pTopDispatch && m_pTopDispatch == pDisp)
        m_pTopDispatch = nullptr;
    m_strEventUrl = lpszURL;
    OnDocumentComplete(lpszURL);
}

// ---- the engine's site -----------------------------------------------------------------------

void CFixedHtmlView::CPageSite::BeforeNavigate2(IPageBrowser* pDisp, LPCTSTR url, DWORD flags, LPCTSTR targetFrame,
                                                const BYTE* postData, DWORD postLen, LPCTSTR headers, BOOL* pbCancel)
{
    // The caller is the engine, so exceptions end here, as in the other event methods of the site.
    // Null strings are replaced before the view sees them, while the post data is passed on as it
    // came and may be null. After an exception the cancel flag keeps what was last written to it.
    try {
        m_pView->BeforeNavigate2(pDisp, url ? url : "", flags, targetFrame ? targetFrame : "", postData, postLen,
                                 headers ? headers : "", pbCancel);
    } catch (...) {
    }
}

void CFixedHtmlView::CPageSite::NavigateComplete2(IPageBrowser* pDisp, LPCTSTR url)
{
    try {
        m_pView->NavigateComplete2(pDisp, url ? url : "");
    } catch (...) {
    }
}

void CFixedHtmlView::CPageSite::DocumentComplete(IPageBrowser* pDisp, LPCTSTR url)
{
    try {
        m_pView->DocumentComplete(pDisp, url ? url : "");
    } catch (...) {
    }
}

void CFixedHtmlView::CPageSite::TitleChange(LPCTSTR title)
{
    try {
        m_pView->OnTitleChange(title ? title : "");
    } catch (...) {
    }
}

void CFixedHtmlView::CPageSite::ProgressChange(long progress, long progressMax)
{
    try {
        m_pView->OnProgressChange(progress, progressMax);
    } catch (...) {
    }
}

void CFixedHtmlView::CPageSite::StatusTextChange(LPCTSTR text)
{
    try {
        m_pView->OnStatusTextChange(text ? text : "");
    } catch (...) {
    }
}

void CFixedHtmlView::CPageSite::CommandStateChange(long command, BOOL enable)
{
    try {
        m_pView->OnCommandStateChange(command, enable);
    } catch (...) {
    }
}

void CFixedHtmlView::CPageSite::NewWindow2(IPageBrowser** ppDisp, BOOL* pbCancel)
{
    try {
        m_pView->OnNewWindow2(ppDisp, pbCancel);
    } catch (...) {
    }
}

// The page's external object and its script errors: what the program's
// control site answers the system control.
IDispatch* CFixedHtmlView::CPageSite::GetExternal()
{
    // By the COM rule the caller owns the reference it receives and will release it, hence the
    // AddRef. Null is a valid answer.
    IDispatch* pExternal = theApp.m_pExternalDispatch;
    if (pExternal)
        pExternal->AddRef();
    return pExternal;
}

BOOL CFixedHtmlView::CPageSite::ShowScriptError(LPCTSTR, LPCTSTR, long, long)
{
    try {
        return CCustomControlSite::SilenceScriptError();
    } catch (...) {
        return FALSE;
    }
}

BOOL CFixedHtmlView::CPageSite::GetDownloadControl(DWORD* pdwFlags)
{
    try {
        return m_pView->GetDownloadControl(pdwFlags);
    } catch (...) {
        return FALSE;
    }
}

// ---- the thin wrappers -----------------------------------------------------------------------

long CFixedHtmlView::GetHeight()
{
    // A result of 0 stands for a missing engine and for a failing one alike; GetWidth does the
    // same.
    try {
        return m_pBrowserApp ? m_pBrowserApp->GetHeight() : 0;
    } catch (...) {
        return 0;
    }
}

long CFixedHtmlView::GetWidth()
{
    try {
        return m_pBrowserApp ? m_pBrowserApp->GetWidth() : 0;
    } catch (...) {
        return 0;
    }
}

void CFixedHtmlView::SetHeight(long nNewValue)
{
    try {
        if (m_pBrowserApp)
            m_pBrowserApp->SetHeight(nNewValue);
    } catch (...) {
    }
}

void CFixedHtmlView::SetWidth(long nNewValue)
{
    try {
        if (m_pBrowserApp)
            m_pBrowserApp->SetWidth(nNewValue);
    } catch (...) {
    }
}

void CFixedHtmlView::GetLocationName(CString& strName)
{
    try {
        strName = m_pBrowserApp ? m_pBrowserApp->GetLocationName() : CString();
    } catch (...) {
        strName.Empty();
    }
}

void CFixedHtmlView::GetLocationURL(CString& strURL)
{
    try {
        // Set by BeforeNavigate2 for addresses that need it; the engine is not asked then.
        if (m_bUseStoredUrl)
            strURL = GetPageUrl();
        else
            strURL = m_pBrowserApp ? m_pBrowserApp->GetLocationURL() : CString();
    } catch (...) {
        strURL.Empty();
    }
}

IPageBrowser* CFixedHtmlView::GetApplication()
{
    try {
        return m_pBrowserApp ? m_pBrowserApp->GetApplication() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

PagePtr<IPageDocument> CFixedHtmlView::GetHtmlDocument()
{
    // Null before the engine is ready, after its release and on an exception, so each caller has
    // to test the result.
    try {
        return m_pBrowserApp ? m_pBrowserApp->GetDocument() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

HRESULT CFixedHtmlView::ExecWB(OLECMDID cmdID, OLECMDEXECOPT cmdexecopt, VARIANT* pvaIn, VARIANT* pvaOut)
{
    try {
        return m_pBrowserApp ? m_pBrowserApp->ExecWB(cmdID, cmdexecopt, pvaIn, pvaOut) : E_FAIL;
    } catch (...) {
        return E_FAIL;
    }
}

void CFixedHtmlView::Navigate2(LPCTSTR lpszURL, DWORD dwFlags, LPCTSTR lpszTargetFrameName, LPCTSTR lpszHeaders,
                               LPCVOID lpvPostData, DWORD dwPostDataLen)
{
    try {
        if (!m_pBrowserApp || !lpszURL)
            return;
        // Only the active page may write to the address box. The parent frame is tested for null
        // first, so that a missing frame does not equal a missing active one.
        if (g_pMainFrame && GetParentFrame() && GetParentFrame() == g_pMainFrame->GetActiveChildFrame())
            g_pMainFrame->SetAddressText(lpszURL);
        const BYTE* pPostData = static_cast<const BYTE*>(lpvPostData);
        // Data without a length is taken as zero-terminated text: "a=1" with length 0 is sent as 3
        // bytes. Data that contains zero bytes needs its length. If the result is 0, no pointer is
        // passed on.
        DWORD nPostLen = pPostData ? (dwPostDataLen ? dwPostDataLen : (DWORD)strlen((const char*)pPostData)) : 0;
        m_pBrowserApp->Navigate2(lpszURL, dwFlags, lpszTargetFrameName, nPostLen ? pPostData : nullptr, nPostLen,
                                 lpszHeaders);
    } catch (...) {
    }
}

void CFixedHtmlView::GoHome()
{
    try {
        if (m_pBrowserApp)
            m_pBrowserApp->GoHome();
    } catch (...) {
    }
}

void CFixedHtmlView::Stop()
{
    try {
        if (m_pBrowserApp)
            m_pBrowserApp->Stop();
    } catch (...) {
    }
}

void CFixedHtmlView::GoBack(int nSteps)
{
    try {
        // The engine pointer is tested at every step because a step may lead to its release. The
        // first refusal ends the loop.
        for (int i = 0; i < nSteps && m_pBrowserApp; i++) {
            if (FAILED(m_pBrowserApp->GoBack()))
                break;
        }
    } catch (...) {
    }
    // Positive for back, negative for forward. TrackHistory subtracts it: from position 5, two
    // steps back give 3 and two steps forward give 7.
    m_nPendingSteps = nSteps;
}

void CFixedHtmlView::GoForward(int nSteps)
{
    try {
        for (int i = 0; i < nSteps && m_pBrowserApp; i++) {
            if (FAILED(m_pBrowserApp->GoForward()))
                break;
        }
    } catch (...) {
    }
    m_nPendingSteps = -nSteps;
}

void CFixedHtmlView::Refresh2(int nLevel)
{
    try {
        if (m_pBrowserApp)
            m_pBrowserApp->Refresh2(nLevel);
    } catch (...) {
    }
    // 0 marks the page as loading again; CChildFrame takes negative values and 100 as finished.
    m_nProgress = 0;
}

BOOL CFixedHtmlView::GetBusy()
{
    try {
        return m_pBrowserApp ? m_pBrowserApp->GetBusy() : FALSE;
    } catch (...) {
        return FALSE;
    }
}

int CFixedHtmlView::GetFocusType()
{
    // Gives 1 for a single-line input, 2 for a text area and 0 for everything else, including a
    // missing document or focused element. PreTranslateMessage needs it to judge the keys that
    // switch tabs.
    try {
        PagePtr<IPageDocument> pDoc = GetHtmlDocument();
        PagePtr<IPageElement> pActive = pDoc ? pDoc->GetActiveElement() : nullptr;
        PagePtr<IPageFormElement> pControl = pActive ? pActive->GetFormElement() : nullptr;
        if (!pControl)
            return 0;
        switch (pControl->GetKind()) {
        case IPageFormElement::TextInput:
            return 1;
        case IPageFormElement::TextArea:
            return 2;
        default:
            return 0;
        }
    } catch (...) {
        return 0;
    }
}

// ---- the own history -------------------------------------------------------------------------

BOOL CFixedHtmlView::TrackHistory(LPCTSTR lpszURL)
{
    BOOL bResult = FALSE;
    try {
        if (!m_bTravelLogChecked) {
            // The blank page before the first load says nothing about the engine yet.
            if (strcmp(lpszURL, "about:blank") == 0)
                return FALSE;
            // The engine is asked once. If it has a travel log, the own history ends here, because
            // NavigateComplete2 no longer calls this method.
            m_pTravelLog = m_pBrowserApp ? m_pBrowserApp->GetTravelLog() : nullptr;
            m_bTravelLogChecked = TRUE;
            if (m_pTravelLog)
                return FALSE;
        }

        PagePtr<IPageDocument> pDoc = m_pBrowserApp ? m_pBrowserApp->GetDocument() : nullptr;
        PagePtr<IPageWindow> pWindow = pDoc ? pDoc->GetParentWindow() : nullptr;
        // -1 means the length could not be read; the lists and the position then stay as they are.
        long nLength = pWindow ? pWindow->GetHistoryLength() : -1;
        if (nLength >= 0) {
            int nLen = (int)nLength;
            if (nLen > 0 && nLen != m_nHistoryLength) {
                // A page without a title is listed under its address.
                if (m_strCurrentTitle.IsEmpty())
                    m_strCurrentTitle = m_strPrevUrl;
                // The page just left goes into the last entry. When the length grows from 2 to 3,
                // entry 2 receives the previous address and the position becomes 3, one past the
                // stored entries, for the new page.
                if (nLen > m_nHistoryLength) {
                    m_arrHistoryTitles.SetAtGrow(nLen - 1, m_strCurrentTitle);
                    m_arrHistoryUrls.SetAtGrow(nLen - 1, m_strPrevUrl);
                } else {
                    // The history was cut by navigating from an earlier page. From 15 entries to
                    // 3, entry 2 is overwritten and entries 3 to 14 are dropped; since 12 is more
                    // than 10, the spare memory is freed too.
                    INT_PTR nOldSize = m_arrHistoryUrls.GetSize();
                    m_arrHistoryTitles.SetAtGrow(nLen - 1, m_strCurrentTitle);
                    m_arrHistoryUrls.SetAtGrow(nLen - 1, m_strPrevUrl);
                    m_arrHistoryTitles.SetSize(nLen);
                    m_arrHistoryUrls.SetSize(nLen);
                    if (nOldSize - nLen > 10) {
                        m_arrHistoryTitles.FreeExtra();
                        m_arrHistoryUrls.FreeExtra();
                    }
                }
                bResult = TRUE;
                m_nHistoryPos = nLen;
            } else if (nLen == 0) {
                m_nHistoryPos = 0;
            }

            m_nHistoryPos -= m_nPendingSteps;

            int nPos = m_nHistoryPos;
            // With no way back the page is the first. With no way forward and a length that has
            // just changed, it is the newest. In the remaining cases the position is an estimate
            // and is compared with the stored addresses.
            if (!m_bCanGoBack) {
                nPos = 0;
            } else if (!m_bCanGoForward && bResult && m_nPendingSteps >= 0) {
                nPos = nLen;
            } else {
                INT_PTR nEntries = m_arrHistoryUrls.GetSize();
                auto matches = [&](int i) {
                    // The bounds come first, since an estimate can be negative or past the end.
                    // Addresses are compared without regard to case.
                    return i >= 0 && i < nLen && i < nEntries && m_arrHistoryUrls[i].CompareNoCase(lpszURL) == 0;
                };
                if (!matches(nPos)) {
                    // Nearby entries are tried, earlier ones first: for 5 the order is 4, 3, 6, 7.
                    // If none matches, the estimate stands.
                    for (int nTry : {nPos - 1, nPos - 2, nPos + 1, nPos + 2}) {
                        if (matches(nTry)) {
                            nPos = nTry;
                            break;
                        }
                    }
                }
            }
            if (m_bCanGoForward && nPos >= nLen - 1)
                nPos = nLen - 2;
            if (m_bCanGoBack && nPos == 0)
                nPos = 1;
            m_nHistoryPos = nPos;
            m_nHistoryLength = nLen;
        }
    } catch (...) {
    }
    // Also reached after an exception, so that requested steps are not counted again for a later
    // navigation.
    m_nPendingSteps = 0;
    return bResult;
}

// ---- pre-translation -------------------------------------------------------------------------

BOOL CFixedHtmlView::PreTranslateMessage(MSG* pMsg)
{
    if (!pMsg || !m_hWnd)
        return TRUE;

    PreTranslateInput in;
    in.message = pMsg->message;
    in.wParam = pMsg->wParam;
    // GetKeyState sets the high bit for a key that is down, which makes the result negative.
    in.bCtrl = ::GetKeyState(VK_CONTROL) < 0;
    // Finding the focused element goes through the page's document, so it is done only for the
    // keys that need it and not for every message.
    if (IsTabSwitchKey(in.message, in.wParam, in.bCtrl))
        in.nFocusType = GetFocusType();
    if (g_pMainFrame) {
        in.mouse.nRightLeft = g_pMainFrame->m_nRightLeft;
        in.mouse.nLeftRight = g_pMainFrame->m_nLeftRight;
        in.mouse.nMButtonDown = g_pMainFrame->m_nMButtonDown;
        in.mouse.nLDbClick = g_pMainFrame->m_nLDbClick;
        in.mouse.bWheelTab = g_pMainFrame->m_bWheelTab;
        in.mouse.bSwallowRButtonUp = g_pMainFrame->m_bSwallowRButtonUp;
    }
    in.enter = s_enterKey;

    // All choices are made in this call from the values gathered above. The rest of the method
    // carries them out, and some of those steps depend on their order.
    PreTranslateAction a = DecidePreTranslate(in);
    s_enterKey = a.enter;
    if (a.bEnterClick) {
        m_liLastClick = Now();
        m_nLastButton = 0;
        m_bClickPending = TRUE;
    }
    if (a.bKeyUpToChar)
        pMsg->message = WM_CHAR;
    if (a.bLeftClick) {
        m_liLastClick = Now();
        m_bClickPending = TRUE;
        ClearLastNewWindowUrl();
    }
    // Only the low half is read as the time of a user click.
    if (a.bCancelLeftClickTime)
        m_liLastClick.LowPart = 0;
    if (a.bCancelRightClickTime)
        m_liLastRightClick.LowPart = 0;
    if (a.nPostCommand && g_pMainFrame)
        g_pMainFrame->PostMessage(WM_COMMAND, a.nPostCommand);
    if (a.bClearSwallowRButtonUp && g_pMainFrame)
        g_pMainFrame->m_bSwallowRButtonUp = FALSE;
    if (a.nRunCommand) {
        // Run directly instead of posted, because the result decides what happens to the message.
        // If the command did not run and the action allows it, the message goes on at once and the
        // capture step below is skipped.
        BOOL bRun = RunMouseCommand(a.nRunCommand);
        if (!bRun && a.bPassOnWhenNotRun)
            return DefaultPreTranslate(pMsg);
        if (bRun && a.bClickWhenRun) {
            m_liLastClick = Now();
            m_bClickPending = TRUE;
        }
    }
    // Has to follow the clearing of m_bSwallowRButtonUp above, because EndMouseCapture sets the
    // same flag for the messages still to come.
    if (a.bCaptureStep)
        EndMouseCapture();
    // TRUE tells the message loop that the message is used up and must not be dispatched.
    if (a.bHandled)
        return TRUE;
    return DefaultPreTranslate(pMsg);
}

void CFixedHtmlView::EndMouseCapture()
{
    ClearMouseCaptured();
    ::ReleaseCapture();
    if (g_pMainFrame)
        g_pMainFrame->m_bSwallowRButtonUp = TRUE;
}

BOOL CFixedHtmlView::DefaultPreTranslate(MSG* pMsg)
{
    // The frames' accelerators first; then the engine's own keys, offered
    // where the form view offers a hosted control its keys (the engine is
    // hosted by this view, not by the framework's control site); then the
    // form view's dialog keys.
    for (CFrameWnd* pFrame = GetParentFrame(); pFrame; pFrame = pFrame->GetParentFrame()) {
        if (pFrame->PreTranslateMessage(pMsg))
            return TRUE;
    }
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_pBrowserApp) {
        try {
            if (m_pBrowserApp->TranslateAccelerator(pMsg))
                return TRUE;
        } catch (...) {
        }
    }
    // With no child window there is no control that dialog keys could reach.
    if (!::GetWindow(m_hWnd, GW_CHILD))
        return FALSE;
    // Only keyboard and mouse messages get the dialog treatment; timers, painting and the rest
    // return FALSE and are dispatched normally.
    if ((pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST) ||
        (pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST))
        return IsDialogMessage(pMsg);
    return FALSE;
}
