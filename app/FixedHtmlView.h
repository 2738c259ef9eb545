// CFixedHtmlView: the view base that hosts one page engine inside a page
// window and turns its events into virtual calls. Every page's view derives
// from it and overrides the event virtuals.
//
// Besides wrapping the engine it warns before following an address that
// hides its host, hands a navigation for a named target to the page that
// already carries that name, pre-translates keys and mouse buttons so that
// the configured mouse commands work inside the page, and keeps its own
// back/forward list when the engine offers no travel log.
#pragma once

#include "app/HtmlViewRules.h"
#include "base/Collections.h"
#include "engine/PageEngine.h"
#include "win/Frame.h"

#include <memory>

class CFixedHtmlView : public CFormView {
    DECLARE_DYNCREATE(CFixedHtmlView)
public:
    CFixedHtmlView();
    ~CFixedHtmlView() override;

    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, void* pContext = nullptr) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // ---- the engine's events; the base bodies do nothing unless stated
    virtual void OnNavigateComplete2(LPCTSTR lpszURL);
    // Sets *pbCancel = FALSE. The target frame and the headers come empty;
    // bPostData is TRUE when the request carries at least one byte.
    virtual void OnBeforeNavigate2(LPCTSTR lpszURL, DWORD nFlags, LPCTSTR lpszTargetFrameName, BOOL bPostData,
                                   LPCTSTR lpszHeaders, BOOL* pbCancel);
    virtual void OnStatusTextChange(LPCTSTR lpszText);
    virtual void OnProgressChange(long nProgress, long nProgressMax);
    virtual void OnCommandStateChange(long nCommand, BOOL bEnable);
    virtual void OnTitleChange(LPCTSTR lpszText);
    // Sets *pbCancel = FALSE.
    virtual void OnNewWindow2(IPageBrowser** ppDisp, BOOL* pbCancel);
    virtual void OnDocumentComplete(LPCTSTR lpszURL);
    // The event bodies behind them.
    virtual void NavigateComplete2(IPageBrowser* pDisp, LPCTSTR lpszURL);
    virtual void BeforeNavigate2(IPageBrowser* pDisp, LPCTSTR lpszURL, DWORD nFlags, LPCTSTR lpszTargetFrameName,
                                 const BYTE* pPostData, DWORD nPostDataLen, LPCTSTR lpszHeaders, BOOL* pbCancel);
    virtual void DocumentComplete(IPageBrowser* pDisp, LPCTSTR lpszURL);

    // ---- what the page's own view keeps; the base keeps none of it
    // CPellbrookView::m_strUrl, the page's address.
    virtual CString GetPageUrl() const;
    virtual void SetPageUrl(LPCTSTR lpszURL);
    // Empties CPellbrookView::m_strLastNewWindowUrl.
    virtual void ClearLastNewWindowUrl();
    // Clears CPellbrookView::m_bMouseCaptured.
    virtual void ClearMouseCaptured();
    // CPellbrookView::RunMouseCommand: FALSE when nothing was done.
    virtual BOOL RunMouseCommand(UINT nID);
    // The DLCTL_* flags for the next document; FALSE for the engine's defaults.
    virtual BOOL GetDownloadControl(DWORD* pdwFlags);

    // ---- the engine, each call guarded: a failure gives 0, NULL or ""
    long GetHeight();
    long GetWidth();
    void SetHeight(long nNewValue);
    void SetWidth(long nNewValue);
    void GetLocationName(CString& strName);
    // The accepted spoofing address while m_bUseStoredUrl is set.
    void GetLocationURL(CString& strURL);
    IPageBrowser* GetApplication();
    PagePtr<IPageDocument> GetHtmlDocument();
    HRESULT ExecWB(OLECMDID cmdID, OLECMDEXECOPT cmdexecopt, VARIANT* pvaIn, VARIANT* pvaOut);
    // nPostDataLen 0 with post data: the data is a string and its length counts.
    void Navigate2(LPCTSTR lpszURL, DWORD dwFlags = 0, LPCTSTR lpszTargetFrameName = nullptr,
                   LPCTSTR lpszHeaders = nullptr, LPCVOID lpvPostData = nullptr, DWORD dwPostDataLen = 0);
    void GoHome();
    void Stop();
    void GoBack(int nSteps = 1);
    void GoForward(int nSteps = 1);
    void Refresh2(int nLevel);
    BOOL GetBusy();
    // The page's focused element: 1 a text input, 2 a text area, 0 anything else.
    int GetFocusType();
    // The own back/forward lists; TRUE when the history length changed.
    BOOL TrackHistory(LPCTSTR lpszURL);

    BOOL m_bUseStoredUrl = FALSE;
    BOOL m_bTravelLogChecked = FALSE;
    BOOL m_bClosing = FALSE;
    int m_nLastButton = 0;            // 0 left, 1 right, 2 none
    BOOL m_bClickPending = FALSE;
    BOOL m_bCanGoForward = FALSE;
    BOOL m_bCanGoBack = FALSE;
    int m_nHistoryLength = 0;
    int m_nHistoryPos = -1;
    int m_nProgress = -1;             // -1 started or fresh, 0..100 percent, -10 finished or stopped
    int m_nPendingSteps = 0;          // back +n, forward -n
    CString m_strTargetFrame;
    CString m_strCurrentTitle;
    CString m_strPrevUrl;
    CStringArray m_arrHistoryTitles;
    CStringArray m_arrHistoryUrls;
    CWnd m_wndBrowser;                // the engine's window, child id 100; not owned
    PagePtr<IPageTravelLog> m_pTravelLog;
    LARGE_INTEGER m_liLastClick = {};
    LARGE_INTEGER m_liLastRightClick = {};
    IPageBrowser* m_pTopDispatch = nullptr;
    CString m_strEventUrl;
    IPageBrowser* m_pBrowserApp = nullptr;

    // Shared by all views.
    static EnterKeyState s_enterKey;

protected:
    afx_msg void OnParentNotify(UINT message, LPARAM lParam);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    // The engine calls in here; no exception goes back into it.
    class CPageSite : public IPageEvents, public IPageHost {
    public:
        explicit CPageSite(CFixedHtmlView* pView) : m_pView(pView) {}
        void BeforeNavigate2(IPageBrowser* pDisp, LPCTSTR url, DWORD flags, LPCTSTR targetFrame,
                             const BYTE* postData, DWORD postLen, LPCTSTR headers, BOOL* pbCancel) override;
        void NavigateComplete2(IPageBrowser* pDisp, LPCTSTR url) override;
        void DocumentComplete(IPageBrowser* pDisp, LPCTSTR url) override;
        void TitleChange(LPCTSTR title) override;
        void ProgressChange(long progress, long progressMax) override;
        void StatusTextChange(LPCTSTR text) override;
        void CommandStateChange(long command, BOOL enable) override;
        void NewWindow2(IPageBrowser** ppDisp, BOOL* pbCancel) override;
        BOOL GetDownloadControl(DWORD* pdwFlags) override;
        IDispatch* GetExternal() override;
        BOOL ShowScriptError(LPCTSTR message, LPCTSTR url, long line, long column) override;

    private:
        CFixedHtmlView* m_pView;
    };

    // The page frame: posts it WM_CLOSE and marks the page as closing.
    void ClosePage();
    // The capture of a rocker or wheel command: the coming right-button-up is swallowed.
    void EndMouseCapture();
    // What the form view does with a message the page's own rules leave alone.
    BOOL DefaultPreTranslate(MSG* pMsg);
    // Lets go of the engine's window and the engine.
    void ReleaseEngine();

    std::unique_ptr<IPageBrowser> m_pEngine;
    // The engine's window while the page drop target is registered on it.
    HWND m_hWndDropTarget = nullptr;
    CPageSite m_site{this};
};
