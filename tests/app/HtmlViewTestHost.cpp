/*
 * Builds a cut-down running program for window tests and records what happens in it. Start brings
 * up OLE, an application object and the main frame; OpenPage adds a child frame holding a
 * recording view; Stop takes everything down again. Events from the browser and requests to the
 * frame arrive in overrides that append short lines to logs, and optional hooks supply the
 * answers. Since the work is driven by window messages, a test lets PumpUntil run the queue, on
 * the thread that called Start, before it reads the logs.
 */
#include "app/HtmlViewTestHost.h"

#include "app/PellbrookApp.h"
#include "chrome/AddressBar.h"

#include <exdisp.h>

// The program's application object: the main frame's code names it, so the
// link needs it. It must not become the process's application, which every
// test suite of this executable makes for itself. The framework takes the
// first application constructed and lets go of it when that one goes, so a
// placeholder holds the place while theApp is constructed, then goes.
namespace {
// Objects at namespace scope in one source file are constructed from top to bottom, so the
// placeholder, theApp and the deletion must keep this order and stay in the same file.
CWinApp* g_pPlaceholderApp = new CWinApp("KorvaloTestPlaceholder");
} // namespace
CPellbrookApp theApp;
namespace {
const bool g_bPlaceholderGone = [] {
    delete g_pPlaceholderApp;
    g_pPlaceholderApp = nullptr;
    return true;
}();
} // namespace

// ---- the main frame ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTestMainFrame, CMainFrame)
    ON_WM_CREATE()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

int CTestMainFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    // Set before any bar is created, so that code reached during creation already finds the frame.
    // The call below goes to CMDIFrameWnd and skips CMainFrame's own handler, which is why the
    // bars are made by hand.
    g_pMainFrame = this;
    if (CMDIFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    // Pages live in tabs.
    if (!CreateReBar() || !CreateTabReBar() || !CreateTabBar())
        return -1;
    return 0;
}

void CTestMainFrame::OnClose()
{
    CMDIFrameWnd::OnClose();
}

BOOL CTestMainFrame::IsDownloadManagerType(CString strUrl)
{
    // An empty std::function tests as false, so an unset hook falls through to the program's
    // answer; the other hooks work the same way.
    return m_isDownloadManagerType ? m_isDownloadManagerType(strUrl) : CMainFrame::IsDownloadManagerType(strUrl);
}

void CTestMainFrame::SendToDownloadManager(CString strUrl, CChildFrame*)
{
    m_sentToDownloadManager.push_back((LPCTSTR)strUrl);
}

BOOL CTestMainFrame::TryOpenOutside(CString strUrl)
{
    return m_tryOpenOutside ? m_tryOpenOutside(strUrl) : CMainFrame::TryOpenOutside(strUrl);
}

BOOL CTestMainFrame::IsPopupFiltered(CString strUrl)
{
    return m_isPopupFiltered ? m_isPopupFiltered(strUrl) : CMainFrame::IsPopupFiltered(strUrl);
}

BOOL CTestMainFrame::IsNotPopupException(CString strUrl)
{
    return m_isNotPopupException ? m_isNotPopupException(strUrl) : CMainFrame::IsNotPopupException(strUrl);
}

BOOL CTestMainFrame::ConfirmPopupBlock(CString strUrl, BOOL bConfirm)
{
    return m_confirmPopupBlock ? m_confirmPopupBlock(strUrl, bConfirm) : CMainFrame::ConfirmPopupBlock(strUrl, bConfirm);
}

void CTestMainFrame::LogFilteredItem(CString strUrl, int nFilter)
{
    m_filtered.emplace_back((LPCTSTR)strUrl, nFilter);
}

void CTestMainFrame::ResetHooks()
{
    // The frame serves the whole suite, so a hook or log left behind would reach the next test. A
    // new recording member needs its line here as well; CTestHtmlView::s_newWindow is separate and
    // is not cleared.
    m_isDownloadManagerType = nullptr;
    m_tryOpenOutside = nullptr;
    m_isPopupFiltered = nullptr;
    m_isNotPopupException = nullptr;
    m_confirmPopupBlock = nullptr;
    m_sentToDownloadManager.clear();
    m_filtered.clear();
    m_pageCalls.clear();
    m_searches.clear();
    m_searchModes.clear();
    m_bConfirmCommand = FALSE;
    m_bRunDragActions = FALSE;
    m_bRunAddProxy = FALSE;
}

void CTestMainFrame::SetStatusText(LPCTSTR lpszText)
{
    m_pageCalls.push_back(std::string("Status ") + (lpszText ? lpszText : ""));
}

BOOL CTestMainFrame::ConfirmCommand(UINT nID)
{
    m_pageCalls.push_back("Confirm " + std::to_string(nID));
    return m_bConfirmCommand;
}

void CTestMainFrame::ShellAddFavorite(LPCTSTR lpszUrl, LPCTSTR lpszTitle)
{
    // Recorded first, so this line stands ahead of whatever the program's code adds to m_pageCalls
    // when it runs.
    m_pageCalls.push_back(std::string("Favorite ") + lpszUrl + "|" + lpszTitle);
    if (m_bRunDragActions)
        CMainFrame::ShellAddFavorite(lpszUrl, lpszTitle);
}

void CTestMainFrame::AddProxyFromPage(LPCTSTR lpszName, LPCTSTR lpszAddress, int nSpeed, BOOL bTranslation)
{
    m_pageCalls.push_back(std::string("Proxy ") + lpszName + "|" + lpszAddress + "|" + std::to_string(nSpeed) + "|" +
                          std::to_string(bTranslation));
    if (m_bRunAddProxy)
        CMainFrame::AddProxyFromPage(lpszName, lpszAddress, nSpeed, bTranslation);
}

void CTestMainFrame::OnDragImage(int nAction)
{
    m_pageCalls.push_back("DragImage " + std::to_string(nAction));
    if (m_bRunDragActions)
        CMainFrame::OnDragImage(nAction);
}

void CTestMainFrame::OnDragLink(int nAction, CString strUrl, CString strText)
{
    m_pageCalls.push_back("DragLink " + std::to_string(nAction) + " " + (LPCTSTR)strUrl + "|" + (LPCTSTR)strText);
    if (m_bRunDragActions)
        CMainFrame::OnDragLink(nAction, strUrl, strText);
}

void CTestMainFrame::OnDragText(int nAction, CString strText)
{
    m_pageCalls.push_back("DragText " + std::to_string(nAction) + " " + (LPCTSTR)strText);
    if (m_bRunDragActions)
        CMainFrame::OnDragText(nAction, strText);
}

void CTestMainFrame::DropOnCollector(COleDataObject*, DROPEFFECT dropEffect)
{
    m_pageCalls.push_back("Collector " + std::to_string(dropEffect));
}

BOOL CTestMainFrame::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The full wParam is logged, including a notification code in its high word: code 1 with
    // command 61212 reads as 126748, while the LOWORD test below still matches the command.
    m_pageCalls.push_back("Command " + std::to_string(wParam));
    if (LOWORD(wParam) == ID_SEARCHBAR_SEARCH) {
        // A search box that does not exist gives an empty text. The temporary CString lives to the
        // end of the statement, long enough to be copied into text.
        std::string text = m_pSearchCombo && m_pSearchCombo->m_hWnd ? (LPCTSTR)GetComboEditText(m_pSearchCombo) : "";
        m_searchModes.push_back(m_nSearchMode);
        m_searches.push_back(std::to_string(m_nSearchMode) + " " + text);
    }
    return CMainFrame::OnCommand(wParam, lParam);
}

// ---- the recording view ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CTestHtmlView, CPellbrookView)

int CTestHtmlView::s_nDestroyed = 0;
// Shared by every test view in the process, so a test that sets it must clear it before the locals
// its lambda refers to are gone.
std::function<void(CTestHtmlView*, IPageBrowser**, BOOL*)> CTestHtmlView::s_newWindow;

CTestHtmlView::~CTestHtmlView()
{
    ++s_nDestroyed;
}

void CTestHtmlView::NavigateComplete2(IPageBrowser* pDisp, LPCTSTR lpszURL)
{
    CFixedHtmlView::NavigateComplete2(pDisp, lpszURL);
    // A frame inside the page reports with its own browser object; only the main one may change
    // the address.
    if (pDisp == m_pBrowserApp)
        m_strUrl = lpszURL;
}

void CTestHtmlView::OnNavigateComplete2(LPCTSTR lpszURL)
{
    Add(std::string("Complete ") + lpszURL);
}

void CTestHtmlView::OnBeforeNavigate2(LPCTSTR lpszURL, DWORD nFlags, LPCTSTR lpszTargetFrameName, BOOL bPostData,
                                      LPCTSTR lpszHeaders, BOOL* pbCancel)
{
    // Logged before the decision, so a cancelled navigation still leaves its line. m_cancel can
    // add a cancellation but does not lift one the base made.
    Add(std::string("Before ") + lpszURL);
    m_bLastPostData = bPostData;
    CFixedHtmlView::OnBeforeNavigate2(lpszURL, nFlags, lpszTargetFrameName, bPostData, lpszHeaders, pbCancel);
    if (m_cancel && m_cancel(lpszURL))
        *pbCancel = TRUE;
}

void CTestHtmlView::OnStatusTextChange(LPCTSTR lpszText)
{
    if (std::string(lpszText) == "Done")
        Add("Status Done");
}

void CTestHtmlView::OnProgressChange(long nProgress, long nProgressMax)
{
    // Reports of 10/100 and 50/100 in a row give one Progress line, then 0/0 gives its own. A
    // different line in between, such as a title, starts a new one.
    if (nProgressMax == 0)
        Add("Progress " + std::to_string(nProgress) + "/0");
    else if (m_log.empty() || m_log.back() != "Progress")
        Add("Progress");
}

void CTestHtmlView::OnCommandStateChange(long nCommand, BOOL bEnable)
{
    const char* name = nCommand == CSC_NAVIGATEBACK      ? "Back "
                       : nCommand == CSC_NAVIGATEFORWARD ? "Forward "
                                                         : "Command ";
    Add(std::string(name) + (bEnable ? "on" : "off"));
}

void CTestHtmlView::OnTitleChange(LPCTSTR lpszText)
{
    Add(std::string("Title ") + lpszText);
}

void CTestHtmlView::OnNewWindow2(IPageBrowser** ppDisp, BOOL* pbCancel)
{
    Add("NewWindow");
    // The base answers first, so the hook sees its result and can replace it.
    CFixedHtmlView::OnNewWindow2(ppDisp, pbCancel);
    if (s_newWindow)
        s_newWindow(this, ppDisp, pbCancel);
}

void CTestHtmlView::OnDocumentComplete(LPCTSTR lpszURL)
{
    bool bTop = m_pTopDispatch == nullptr;
    Add(std::string("Document ") + lpszURL + (bTop ? " top" : " frame"));
    if (bTop)
        ++m_nTopCompletes;
}

BOOL CTestHtmlView::RunMouseCommand(UINT nID)
{
    m_commands.push_back(nID);
    return m_bCommandResult;
}

// ---- the host ----------------------------------------------------------------------------

namespace HtmlViewTestHost {

namespace {
// The application object is owned here and deleted in Stop. The frame is not: it goes with its
// window, so its pointer is only cleared.
CWinApp* s_pApp = nullptr;
CTestMainFrame* s_pFrame = nullptr;
} // namespace

bool Start()
{
    if (FAILED(::OleInitialize(nullptr)))
        return false;
    s_pApp = new CWinApp("KorvaloHtmlViewTest");
    s_pApp->InitApplicationState(nullptr, nullptr, SW_HIDE);
    s_pFrame = new CTestMainFrame;
    if (!s_pFrame->Create(nullptr, "Korvalo", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600))) {
        s_pFrame = nullptr;  // deleted with its window
        return false;
    }
    s_pApp->m_pMainWnd = s_pFrame;
    s_pFrame->ShowWindow(SW_SHOW);
    return g_pMainFrame == s_pFrame;
}

void Stop()
{
    if (s_pFrame && s_pFrame->m_hWnd)
        s_pFrame->DestroyWindow();  // the frame deletes itself
    s_pFrame = nullptr;
    // A condition that is never met runs the queue for the full 50 ms, so messages left by the
    // destroyed frame are handled while the application object still exists.
    PumpUntil([] { return false; }, 50);
    if (s_pApp) {
        s_pApp->m_pMainWnd = nullptr;
        delete s_pApp;
        s_pApp = nullptr;
    }
    ::OleUninitialize();
}

CTestMainFrame* MainFrame()
{
    return s_pFrame;
}

CTestHtmlView* OpenPage()
{
    if (!s_pFrame)
        return nullptr;
    CCreateContext context;
    // The child frame creates its view from this class, which is what makes the cast of m_pView at
    // the end valid.
    context.m_pNewViewClass = RUNTIME_CLASS(CTestHtmlView);
    CChildFrame* pFrame = static_cast<CChildFrame*>(RUNTIME_CLASS(CChildFrame)->CreateObject());
    if (!pFrame->Create(nullptr, "page", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, s_pFrame,
                        &context))
        return nullptr;
    pFrame->InitialUpdateFrame(TRUE);
    // The page gets its tab as the program's pages do: named targets are looked up by tab.
    s_pFrame->InsertTab(pFrame, -1, nullptr);
    return static_cast<CTestHtmlView*>(pFrame->m_pView);
}

bool BringToFront()
{
    if (!s_pFrame || !s_pFrame->m_hWnd)
        return false;
    // Not topmost: other tests read the screen under their own windows.
    HWND hWnd = s_pFrame->m_hWnd;
    // Asks again on each round, since one request may be refused; success is seen on the check
    // after the request.
    return PumpUntil([hWnd] {
        if (::GetForegroundWindow() == hWnd)
            return true;
        ::SetForegroundWindow(hWnd);
        return false;
    }, 3000);
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    // Each round empties the queue, tests the condition, then the time, and sleeps for up to 10 ms
    // unless input arrives, so done() is tested at least once even with a timeout of 0. The
    // unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            CWinApp* pApp = AfxGetApp();
            if (!pApp || !pApp->PreTranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
        }
        if (done())
            return true;
        if (::GetTickCount() - start > timeoutMs)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

void CloseAllPages(DWORD settleMs)
{
    CMainFrame* pMain = MainFrame();
    if (!pMain || !pMain->m_hWndMDIClient)
        return;
    // Handles are gathered before anything is destroyed, because destroying a window would break
    // the walk along its siblings. The permanent lookup then skips a handle that has no window
    // object by now.
    std::vector<HWND> children;
    for (HWND h = ::GetWindow(pMain->m_hWndMDIClient, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        children.push_back(h);
    for (HWND h : children) {
        if (CWnd* pWnd = CWnd::FromHandlePermanent(h))
            pWnd->DestroyWindow();
    }
    PumpUntil([] { return false; }, settleMs);
}

} // namespace HtmlViewTestHost
