// CPellbrookView: the view of every page. Its event handlers carry the
// program's page behaviour: where each navigation goes (a download manager,
// an outside program, a new page, a duplicate's tab, the popup list), which
// windows a page may open, the web-proxy rewrite of the program's own
// navigations, and what the page's events do to its tab, the window title,
// the address box and the status bar.
#pragma once

#include "app/FixedHtmlView.h"

class CChildFrame;

class CPellbrookView : public CFixedHtmlView {
    DECLARE_DYNCREATE(CPellbrookView)
public:
    CPellbrookView();
    ~CPellbrookView() override;

    // The page's first load (PAGE_KIND_* and the address for PAGE_KIND_URL).
    virtual void OpenFirstPage(int nKind, LPCTSTR lpszUrl);

    // A navigation the program starts in this page, through the page's web
    // proxy when it has one; bOnlyIfProxied skips addresses the proxy leaves alone.
    void Navigate(LPCTSTR lpszUrl, DWORD dwFlags = 0, LPCTSTR lpszTargetFrame = nullptr, LPCTSTR lpszHeaders = nullptr,
                  LPVOID lpvPostData = nullptr, DWORD dwPostDataLen = 0, BOOL bOnlyIfProxied = FALSE);
    // The address of the anchor under a client point of the page; empty when none.
    void GetLinkAtPoint(CString& strResult, CPoint pt);
    // Loads the page again (an error page: the address it stands for).
    void Refresh();
    void ShowBodyScrollBars();
    // The page's own download-control flags, or the zone's (images, videos, sounds).
    void RestoreDownloadFlags();
    void SetZoneDownloadFlags();
    // The page's own flags (a favorite's or a group member's), in force and applied.
    void SetDownloadFlags(DWORD dwFlags);
    // Makes the flags in force the applied ones and has the page read them again.
    void ApplyDownloadFlags();
    // Empties the strokes of the gesture being drawn.
    void ClearGestureRing();
    // The letters drawn so far, oldest first.
    static CString GetGestureLetters();
    // The step from m_ptGesture to pt: FALSE when there is none.
    BOOL GetGestureDirection(CPoint pt, char* pDir);
    void AddGestureStep(char chDir);
    // The link under the mouse cursor opens by nOpenFlags through a simulated
    // click; FALSE when there is no link of an openable kind.
    BOOL OpenLinkUnderCursor(int nOpenFlags);
    // scrollBy on the page's window; nothing for a closing page.
    void ScrollBy(int dx, int dy);
    // Sideways by most of the view's width (87 %); nothing for a closing page.
    void ScrollPageHorz(BOOL bLeft);
    // Starts TIMER_AUTO_SCROLL at the page's speed; none at speed 0.
    void StartAutoScrollTimer();
    // The page's frame; NULL while the view has none.
    CChildFrame* GetChildFrame() const;
    // The tab image of this page's tab, stored in m_nTabImage.
    void SetPageTabImage(int nImage);
    // The document's own command nCmdID (6 print, 7 print preview).
    void ExecDocCommand(DWORD nCmdID);

    // ---- the engine's events
    void OnBeforeNavigate2(LPCTSTR lpszURL, DWORD nFlags, LPCTSTR lpszTargetFrameName, BOOL bPostData,
                           LPCTSTR lpszHeaders, BOOL* pbCancel) override;
    void OnNewWindow2(IPageBrowser** ppDisp, BOOL* pbCancel) override;
    void OnNavigateComplete2(LPCTSTR lpszURL) override;
    void OnDocumentComplete(LPCTSTR lpszURL) override;
    void OnTitleChange(LPCTSTR lpszText) override;
    void OnProgressChange(long nProgress, long nProgressMax) override;
    void OnStatusTextChange(LPCTSTR lpszText) override;
    void OnCommandStateChange(long nCommand, BOOL bEnable) override;

    CString GetPageUrl() const override { return m_strUrl; }
    void SetPageUrl(LPCTSTR lpszURL) override { m_strUrl = lpszURL; }
    void ClearLastNewWindowUrl() override { m_strLastNewWindowUrl.Empty(); }
    void ClearMouseCaptured() override { m_bMouseCaptured = FALSE; }
    // 0 does nothing (TRUE); the open-link commands open the link under the
    // cursor; any other id is posted to the main frame.
    BOOL RunMouseCommand(UINT nID) override;
    BOOL GetDownloadControl(DWORD* pdwFlags) override;

    BOOL m_bAutoRunDone = FALSE;
    BOOL m_bForbidNavigate = FALSE;
    BOOL m_bSortSave = FALSE;
    BOOL m_bFindPrevious = FALSE;
    BOOL m_bFromPopup = FALSE;
    BOOL m_bMouseCaptured = FALSE;
    BOOL m_bSecure = FALSE;
    BOOL m_bActivateOnNavigate = FALSE;
    BOOL m_bAutoScrollAfterDL = TRUE;
    BOOL m_bAutoScroll = FALSE;
    BOOL m_bAutoRefresh = FALSE;
    BOOL m_bProgramNavigate = TRUE;
    BOOL m_bFirstNavigate = TRUE;
    BOOL m_bNewWindow = FALSE;
    BOOL m_bWebProxy = FALSE;
    BOOL m_bPopupBlocked = FALSE;
    BOOL m_bForeground = FALSE;
    int m_nOpenFlags = 0;
    int m_nFindIndex = 0;
    int m_nFindLast = 0;
    CString m_strFindKeyword;
    CString m_strHighlightKeyword;
    BOOL m_bHighlighted = FALSE;
    int m_nDupChecks = 0;
    int m_nTabImage = -1;
    // Where GetTabIndex last found the page's tab.
    mutable int m_nLastTab = -1;
    int m_nSavedTabImage = -1;
    int m_nScrollSpeed = 1;
    int m_nScrollTicks = 0;
    int m_nTextSize;
    int m_nScrollPeriod = 0;
    UINT_PTR m_nScrollTimer = 0;
    UINT_PTR m_nRefreshTimer = 0;
    int m_nRefreshSeconds;
    BOOL m_bExplicitDownloadFlags = FALSE;
    DWORD m_dwDownloadFlags;
    DWORD m_dwAppliedDownloadFlags;
    CString m_strLastNewWindowUrl;
    CString m_strUrl;
    CString m_strBlockedUrl;
    CString m_strWebProxy;
    POINT m_ptClick = {0, 0};
    POINT m_ptGesture = {0, 0};
    POINT m_ptDragStart = {0, 0};
    // The last mouse-button press in the page, any button: where a drag
    // inside the page started, in time (the main frame's m_ptLastClick in place).
    LARGE_INTEGER m_liLastMouseDown = {};

    // The next navigation is the user's own (Navigate, OpenFirstPage): it may
    // hand local folders to the shell. Read and cleared by the next navigation.
    BOOL m_bUserNavigate = FALSE;
    // The address of the document the page shows; empty before its first.
    CString m_strShownUrl;
    // A page opened by another page: that page was a local one.
    BOOL m_bFromLocalPage = FALSE;

    // Performance-counter readings; tests set their own.
    static LARGE_INTEGER (*s_pfnNow)();
    static LARGE_INTEGER (*s_pfnFrequency)();
    // Plays the blocked-popup sound file; tests keep it quiet.
    static void (*s_pfnPlaySound)(LPCTSTR lpszFile);
    // Told of every page whose top document completed (m_nProgress just became
    // -10); none by default. Tests and benchmarks watch pages with it.
    static void (*s_pfnPageComplete)(CPellbrookView* pView);

protected:
    afx_msg void OnParentNotify(UINT message, LPARAM lParam);
    afx_msg void OnViewGoBack();
    afx_msg void OnViewGoForward();
    afx_msg void OnUpdateViewGoBack(CCmdUI* pCmdUI);
    afx_msg void OnUpdateViewGoForward(CCmdUI* pCmdUI);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnToolsAutoRefreshEnable();
    afx_msg void OnToolsAutoRefreshSet();

    DECLARE_MESSAGE_MAP()

    // ---- page commands, auto scroll and auto refresh
public:
    // Stops a running auto scroll and starts it again: nPeriod is the period
    // while the mouse sets the speed, else the page's speed gives it. The
    // timer's id; 0 when scrolling is off for the page and for all pages, and
    // when no timer starts (nPeriod 0, speed 0, the page still loading with
    // "after downloading").
    int StartAutoScroll(int nPeriod);
    // Fits the engine's window to a view of cx x cy (2 pixels beyond each edge).
    void FitBrowser(int cx, int cy, BOOL bMaximizedBranch);
    // Stops the auto-scroll timer and a burst under way.
    void StopAutoScroll();

    // The document command ExecDocCommand handed to the document last, and
    // the document's answer; 0 and E_PENDING until one reached a document.
    DWORD m_nLastDocCommand = 0;
    HRESULT m_hrLastDocCommand = E_PENDING;
    // The 2-pixel steps left of a paged scroll's burst.
    int m_nBurstSteps = 0;
    UINT_PTR m_nBurstTimer = 0;

protected:
    afx_msg void OnEditCopy();
    afx_msg void OnEditCut();
    afx_msg void OnEditPaste();
    afx_msg void OnEditSelectAll();
    afx_msg void OnEditFind();
    afx_msg void OnFileSavePageAs();
    afx_msg void OnFileSaveHtml();
    afx_msg void OnFilePrintSetup();
    afx_msg void OnFileProperty();
    afx_msg void OnFileImportExport();
    afx_msg void OnDownloadToggle(UINT nID);
    afx_msg void OnUpdateDownloadToggle(CCmdUI* pCmdUI);
    afx_msg void OnToolsProxyEnableWeb();
    afx_msg void OnUpdateToolsProxyEnableWeb(CCmdUI* pCmdUI);
    afx_msg void OnToolsAutoScrollAfterDownload();
    afx_msg void OnUpdateToolsAutoScrollAfterDownload(CCmdUI* pCmdUI);
    afx_msg void OnToolsAutoScrollCurrent();
    afx_msg void OnUpdateToolsAutoScrollCurrent(CCmdUI* pCmdUI);
    afx_msg void OnUpdateToolsAutoScrollSpeed(CCmdUI* pCmdUI);
    afx_msg void OnUpdateToolsAutoScrollPage(CCmdUI* pCmdUI);
    afx_msg void OnUpdateViewTextSize(CCmdUI* pCmdUI);
    afx_msg void OnUpdateToolsAutoRefreshEnable(CCmdUI* pCmdUI);
    afx_msg void OnViewZoom(UINT nID);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSize(UINT nType, int cx, int cy);

private:
    // One step of auto scroll: a pixel, or a tick counted towards a burst.
    void AutoScrollStep();
    // The mouse sets the speed: the period follows the cursor on the scroll bar.
    void FollowMouseSpeed();
    void StartRefreshTimer(UINT_PTR nID);
    void ExecEdit(OLECMDID nCmd, OLECMDEXECOPT nOption);

private:
    // Seconds since the last left click (m_liLastClick).
    double SecondsSinceLastClick() const;
    // The navigation goes to a download manager, an outside program or the
    // shell: TRUE ends it. bUser: the user's own navigation.
    BOOL OpenElsewhere(LPCTSTR lpszURL, BOOL bUser, BOOL* pbCancel);
    // What the page shows counts as the user's own machine's.
    BOOL IsShownLocal() const;
    void NavigateInternal(LPCTSTR lpszUrl, DWORD dwFlags, LPCTSTR lpszTargetFrame, LPCTSTR lpszHeaders,
                          LPVOID lpvPostData, DWORD dwPostDataLen, BOOL bOnlyIfProxied, BOOL bUser);
    // Hands the open flags on to a page this one opened.
    void PassOpenFlags(CChildFrame* pNewFrame, CPellbrookView* pNewView);
    // The loading image of a navigation that goes on, for the foreground page.
    void MarkLoading(const CString& strUrl);
    // Closes this page for a filter.
    void CloseBlocked();
    BOOL IsLocked() const;
    BOOL IsProtected() const;
    int GetTabIndex() const;

    // ---- automatic page saving (pages/AutoSave.cpp)
public:
    // The automatic file name of the page: strName without and strExt with
    // its dot (".htm" unless the page is an image or an HTML file; empty
    // when the address names no extension).
    void GetAutoSaveFileName(CString& strName, CString& strExt);

protected:
    afx_msg void OnFileAutoSave();
    afx_msg void OnFileAutoSaveSort();
};
