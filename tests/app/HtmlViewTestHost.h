// A program around the HTML view for its tests: an application object, a
// main frame that is the program's CMainFrame without the program's
// start-up and close path, and page frames holding a recording view.
#pragma once

#include "app/ChildFrm.h"
#include "app/FixedHtmlView.h"
#include "app/MainFrm.h"
#include "pages/PellbrookView.h"

#include <functional>
#include <string>
#include <vector>

// CMainFrame with only the MDI frame's own creation and closing, so that
// g_pMainFrame and its members are the program's.
class CTestMainFrame : public CMainFrame {
public:
    // The filters and the download manager as a test wants them; unset,
    // the program's own answer.
    std::function<BOOL(const CString& url)> m_isDownloadManagerType;
    std::function<BOOL(const CString& url)> m_isPopupFiltered;
    std::function<BOOL(const CString& url)> m_isNotPopupException;
    std::function<BOOL(const CString& url, BOOL bConfirm)> m_confirmPopupBlock;
    // Addresses a program outside the browser takes; unset, the program's own answer.
    std::function<BOOL(const CString& url)> m_tryOpenOutside;
    std::vector<std::string> m_sentToDownloadManager;
    std::vector<std::pair<std::string, int>> m_filtered;

    BOOL IsDownloadManagerType(CString strUrl) override;
    BOOL TryOpenOutside(CString strUrl) override;
    void SendToDownloadManager(CString strUrl, CChildFrame* pFrame) override;
    BOOL IsPopupFiltered(CString strUrl) override;
    BOOL IsNotPopupException(CString strUrl) override;
    BOOL ConfirmPopupBlock(CString strUrl, BOOL bConfirm) override;
    void LogFilteredItem(CString strUrl, int nFilter) override;
    // What the page objects asked of the frame, one line each: "Status
    // <text>", "Confirm <id>", "Command <wParam>", "Favorite <url>|<title>",
    // "Proxy <name>|<address>|<speed>|<translation>", "DragImage <code>",
    // "DragLink <code> <url>|<title>", "DragText <code> <text>",
    // "Collector <effect>".
    std::vector<std::string> m_pageCalls;
    // The user's answer to ConfirmCommand.
    BOOL m_bConfirmCommand = FALSE;
    // The drag dispatchers and ShellAddFavorite record their call; TRUE
    // runs the program's code after it (the drag actions' tests), FALSE
    // runs nothing (the page objects' tests).
    BOOL m_bRunDragActions = FALSE;
    // AddProxyFromPage records its call; TRUE runs the program's code after it.
    BOOL m_bRunAddProxy = FALSE;
    void SetStatusText(LPCTSTR lpszText) override;
    BOOL ConfirmCommand(UINT nID) override;
    void ShellAddFavorite(LPCTSTR lpszUrl, LPCTSTR lpszTitle) override;
    void AddProxyFromPage(LPCTSTR lpszName, LPCTSTR lpszAddress, int nSpeed, BOOL bTranslation) override;
    void OnDragImage(int nAction) override;
    void OnDragLink(int nAction, CString strUrl, CString strText) override;
    void OnDragText(int nAction, CString strText) override;
    void DropOnCollector(COleDataObject* pDataObject, DROPEFFECT dropEffect) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Each Search command (61212) as it arrives: "<m_nSearchMode> <search box text>".
    std::vector<std::string> m_searches;
    // m_nSearchMode as each Search button command (61212) arrived.
    std::vector<int> m_searchModes;
    // Back to the program's answers.
    void ResetHooks();
    // The menu bar band with the program's main menu, for tests of what
    // edits that menu.
    using CMainFrame::CreateMenuBar;
    // The status bar, for tests of its panes.
    using CMainFrame::CreateStatusBar;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnClose();

    DECLARE_MESSAGE_MAP()
};

// A page view that records the event virtuals as short lines; the view
// base's own behaviour runs, the program's page policy does not.
//   "Before <url>", "Complete <url>", "Title <title>", "Progress" (one line
//   for a run of progress while loading), "Progress 0/0" (the end), "Status
//   Done" (other status texts are the engine's wording), "Back on|off",
//   "Forward on|off", "NewWindow", "Document <url> top|frame" (top when
//   m_pTopDispatch is NULL at the call).
class CTestHtmlView : public CPellbrookView {
    DECLARE_DYNCREATE(CTestHtmlView)
public:
    ~CTestHtmlView() override;

    // Views destroyed so far in the process.
    static int s_nDestroyed;
    // Answers OnNewWindow2 of every test view; none leaves the base's answer.
    static std::function<void(CTestHtmlView* pView, IPageBrowser** ppDisp, BOOL* pbCancel)> s_newWindow;

    std::vector<std::string> m_log;
    // TRUE cancels the navigation to that address.
    std::function<BOOL(const std::string& url)> m_cancel;
    int m_nTopCompletes = 0;
    BOOL m_bLastPostData = FALSE;

    // m_strUrl follows the top document's NavigateComplete2 here.
    std::vector<UINT> m_commands;
    BOOL m_bCommandResult = TRUE;

    void NavigateComplete2(IPageBrowser* pDisp, LPCTSTR lpszURL) override;
    void OnNavigateComplete2(LPCTSTR lpszURL) override;
    void OnBeforeNavigate2(LPCTSTR lpszURL, DWORD nFlags, LPCTSTR lpszTargetFrameName, BOOL bPostData,
                           LPCTSTR lpszHeaders, BOOL* pbCancel) override;
    void OnStatusTextChange(LPCTSTR lpszText) override;
    void OnProgressChange(long nProgress, long nProgressMax) override;
    void OnCommandStateChange(long nCommand, BOOL bEnable) override;
    void OnTitleChange(LPCTSTR lpszText) override;
    void OnNewWindow2(IPageBrowser** ppDisp, BOOL* pbCancel) override;
    void OnDocumentComplete(LPCTSTR lpszURL) override;

    BOOL RunMouseCommand(UINT nID) override;

private:
    void Add(const std::string& line) { m_log.push_back(line); }
};

// One application object and one main frame for a test suite: destroying a
// top-level window costs Wine seconds.
namespace HtmlViewTestHost {

bool Start();
void Stop();
CTestMainFrame* MainFrame();
// A new page frame with a CTestHtmlView; NULL when none could be made.
CTestHtmlView* OpenPage();
// Makes the main frame the desktop's foreground window (tests run side by
// side, and another program's window may have taken it); FALSE when it
// could not.
bool BringToFront();
// Runs the messages of this thread until done() or the time is up.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000);
// Destroys every page frame of the main frame, hidden ones too, then runs
// the messages for settleMs so that what the frames left behind is handled.
void CloseAllPages(DWORD settleMs = 30);

} // namespace HtmlViewTestHost
