// CMainFrame: the program's one top-level window, an MDI frame with one
// child frame per page, and the hub every part of the program reaches
// through g_pMainFrame. Members are grouped by feature; each feature's
// member functions live beside that feature.
#pragma once

#include "win/Frame.h"
#include "win/Menu.h"

#include <oleauto.h>

class CChildFrame;
class CDialog;
class CPellbrookView;
class CTabDropTarget;

class CMainFrame : public CMDIFrameWnd {
    DECLARE_DYNAMIC(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    // The menu bar band shows the main menu; the frame itself has none.
    void RemoveWindowMenu();

    // ---- opening pages
    // The only way a page is created; returns its child frame, NULL when none was made.
    CChildFrame* OpenUrl(int nMode, int nKind, LPCTSTR lpszUrl, CPellbrookView* pSourceView, BOOL bActivate);
    void OpenAllFavorites(LPCTSTR lpszFolder);
    void OpenGroup(LPCTSTR lpszGroupFile);
    void SetFrameLocked(CChildFrame* pChildFrame, BOOL bLocked);
    // The page manager dialog, modal, in its default mode.
    void RunPageManager();
    BOOL IsAnyPageBusy();
    // Internet Explorer's download-control flags: the default of new pages.
    DWORD GetIEDownloadFlags();
    // The page frame shown in front; NULL when no page is open.
    CChildFrame* GetActiveChildFrame();
    // The page, other than pExclude, whose view carries the target name
    // lpszFrameName (exact, case-sensitive), looking from the last tab to the
    // first; NULL when none does.
    CChildFrame* FindTabByFrameName(LPCTSTR lpszFrameName, CChildFrame* pExclude);

    // ---- mouse commands inside pages (section "Mouse"; command ids, 0 = none)
    int m_nLDbClick = 0;
    int m_nMButtonDown = 0;
    int m_nLeftRight = 0;
    int m_nRightLeft = 0;
    BOOL m_bWheelTab = TRUE;
    // A rocker or wheel command has just run with the right button held:
    // its coming release neither ends a gesture nor opens the context menu.
    BOOL m_bSwallowRButtonUp = FALSE;

    // ---- start-up settings
    BOOL m_bKeepOnePage = FALSE;
    BOOL m_bAutoRunExternal = FALSE;
    BOOL m_bConfirmUnsafePage = FALSE;
    DWORD m_dwDefaultProperty = 0;
    BOOL m_bUseTargetFrameName = FALSE;
    int m_nNewSequence = 0;
    CString m_strStartFolder;
    CString m_strStartGroup;

    // ---- full screen and auto hide
    BOOL m_bAutoHide = FALSE;
    BOOL m_bFullScreen = FALSE;
    DWORD m_dwFullScreenShow = 0;
    DWORD m_dwAutoHideShow = 0;
    void AutoHideBars();
    void EnterFullScreen(BOOL bBarsOnly);
    void OnViewAutoHide();
    void OnViewFullScreen();

    // ---- idle work
    int m_nFavoritesChanged = 0;      // 1 rebuild menus, bars and side bar; 2 menus and bars only
    BOOL m_bSaveSettingsPending = FALSE;

    // ---- external tools
    int GetExternalToolCount();
    BOOL IsExternalToolAutoStart(int nTool);
    void StartExternalTool(int nTool);

    // ---- bars, menus and skin
    // The address combo's text, with the page's image.
    void SetAddressText(LPCTSTR lpszText);
    BOOL m_bLockToolbar = FALSE;
    CString m_strSkinName;
    BOOL m_bSystemBarButtons[6] = {};
    int m_nMenuSize = 0;
    BOOL m_bDisplayOpenAll = FALSE;
    BOOL m_bDisplayAddFav = FALSE;
    BOOL m_bShowHiddenFav = FALSE;
    BOOL m_bUseDefaultFavPath = FALSE;
    CString m_strFavPath;
    BOOL m_bUseDefaultLinkPath = FALSE;
    CString m_strLinkPath;
    BOOL m_bFavShowUrl = FALSE;
    BOOL m_bSmallToolbar = FALSE;
    int m_bTextLabel = 0;             // 2: list style
    BOOL m_bColorIcon = FALSE;
    BOOL m_bShowToolbarLabel = FALSE;
    BOOL m_bShowAddressBarButton = FALSE;
    BOOL m_bShowSearchBarButton = FALSE;
    BOOL m_bComboShowIcon = FALSE;
    BOOL m_bDisableBackground = FALSE;
    CMenu m_menuTab;
    CMenu m_menuTray;
    HICON m_hIconInsecure = nullptr;
    HICON m_hIconSecure = nullptr;

    // ---- tab bar
    int m_nTabPos = 0;                // 0: below the pages
    BOOL m_bMultiLineTab = FALSE;
    BOOL m_bAutoTab = FALSE;
    int m_nTabStyle = 0;
    COLORREF m_crUnSelColor = 0;
    COLORREF m_crUnSelFontColor = 0;
    COLORREF m_crSelFontColor = 0;
    COLORREF m_crSepColor = 0;
    CTabDropTarget* m_pTabDropTarget = nullptr;

    // ---- undo close
    BOOL m_bMenuLoadLastClose = FALSE;

    // ---- filters
    BOOL m_bUseUrlFilter = FALSE;
    BOOL m_bUseDialogFilter = FALSE;
    BOOL m_bUseFlyingFilter = FALSE;
    DWORD m_dwEnableFilter = 0;

    // ---- filter lists, matching and switches (pages/Filters.cpp)
    CStringList m_listPopFilter;
    CStringList m_listPopUnFilter;
    CStringArray m_arrUrlFilter;
    CStringArray m_arrUrlUnFilter;
    BOOL m_bUrlFilterDirty = FALSE;
    void LoadFilters();
    void SaveFilters(int nWhich);              // 0 popup lists, 1 content lists
    void CompileUrlFilters();
    BOOL IsPopupFiltered(CString strUrl);
    BOOL IsNotPopupException(CString strUrl);
    BOOL MatchPopupWildcard(CStringList& list, CString strUrl);
    BOOL IsUrlFiltered(CString strUrl);        // any thread
    BOOL IsNotUrlException(CString strUrl);    // any thread
    BOOL MatchUrlWildcard(CStringArray& arr, CString strUrl);
    // Run-time additions: appended unless there, written at once. TRUE when added.
    BOOL AddPopupFilter(const CString& strEntry);
    BOOL AddUrlFilter(const CString& strEntry);
    void SetFilterEnable(BOOL bOn);
    void OnEnableFilter();
    void OnToolsAdFilterPopup();
    void OnToolsAdFilterContent();
    void OnToolsAdFilterDialog();
    void OnToolsAdFilterFlying();
    void OnUpdateFilterSwitch(CCmdUI* pCmdUI);
    void RegisterFilterNameSpace();
    void LoadFlyingFilterScript();
    void RunFlyingFilter(CChildFrame* pFrame);
    // The filter commands, after the frame's own route.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // ---- proxy
    BOOL m_bEnableProxy = FALSE;

    // ---- clean-up on exit (section "CloseMode")
    BOOL m_bCloseCleanCache = FALSE;
    BOOL m_bCloseCleanCookies = FALSE;
    BOOL m_bCloseCleanFormData = FALSE;
    BOOL m_bCloseCleanHistory = FALSE;
    BOOL m_bCloseCleanTypedAddress = FALSE;
    BOOL m_bCloseCleanTypedSearch = FALSE;
    BOOL m_bCloseCleanUndoClose = FALSE;

    // ---- modeless windows, NULL until first shown
    CDialog* m_pCollectorDlg = nullptr;
    CDialog* m_pLinkListDlg = nullptr;
    CDialog* m_pMonitorDlg = nullptr;

    // ---- timers
    UINT_PTR m_nUiTimer = 0;
    UINT_PTR m_nAnimTimer = 0;

    // ---- page objects and system information
    BOOL m_bReportScriptError = TRUE;
    BOOL m_bRememberTabPassword = TRUE;
    BOOL m_bSpeedSampleFailed = TRUE;
    int m_nVScrollWidth = 0;
    int m_nHScrollHeight = 0;
    HMODULE m_hRsrc32 = nullptr;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnClose();
    afx_msg void OnEndSession(BOOL bEnding);
    afx_msg LRESULT OnFinishInit(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    // Steps of the close path.
    BOOL ConfirmClose();
    void CloseModelessWindows();
    void SaveWindowState();
    void RunExitCleanUps();

    // Bars, each created in its place of OnCreate; FALSE fails the creation.
    BOOL CreateReBar();
    BOOL CreateMenuBar();
    void BuildTabMenu();
    void BuildTrayMenu();
    BOOL CreateSystemBar();
    void BuildSystemBar();
    BOOL CreateLinksBar();
    BOOL CreateFavBar();
    void BuildFavoritesMenu();
    BOOL CreateMainToolBar();
    void BuildMainToolBar();
    BOOL CreateAddressBar();
    BOOL CreateToolsBar();
    void LoadExternalTools();
    void BuildToolsBar();
    BOOL CreateSearchBar();
    void LoadSearchEngines();
    void LoadSearchKeywords();
    void BuildSearchButtons();
    BOOL CreateStatusBar();
    void ShowSecureIcon(BOOL bSecure);
    void ShowStatusBar(BOOL bShow);
    BOOL IsStatusBarShown();
    BOOL CreateTabReBar();
    BOOL CreateTabBar();
    void RestoreBandLayout();
    void SaveBandLayout();
    void LockBands(BOOL bLock);
    void ApplySkinBackground();
    void ShowTabBand(BOOL bShow);
    void EnableAddressAutoComplete();
    void ApplyTabBarStyle();
    void LoadUndoCloseList();
    void SaveUndoCloseList();
    void SaveOpenPages(BOOL bVisiting);
    BOOL DeleteTrayIcon();
    void CleanCache();
    void CleanCookies();
    void CleanFormData();
    void CleanHistory();
    void CleanTypedAddress();
    void CleanTypedSearch();
    void CleanUndoClose();
    void CloseExternalTools();
    void SaveTypedUrls();
    void UnregisterFilterNameSpace();
    void CloseDialUpCounter();
    void DeleteTabDropTarget();
};

extern CMainFrame* g_pMainFrame;

// Free system resources on systems that offer them (RSRC32.dll).
typedef int(WINAPI* PFN_GETFREESYSTEMRESOURCES)(int nResource);
extern PFN_GETFREESYSTEMRESOURCES g_pfnGetFreeSystemResources;

// The registered message "MSWHEEL_ROLLMSG" of old mouse drivers.
extern const UINT g_uMshMouseWheel;
// "yes" for page calls that take a yes/no string.
extern BSTR g_bstrYes;
extern CString g_strIEProxyName;
// Windows is ending the session: the close path asks no exit question.
extern BOOL g_bEndSession;
extern BOOL g_bConfirmExit;
extern BOOL g_bConfirmExitDowning;
extern BOOL g_bKillPop;
extern BOOL g_bCompactFavBar;
extern BOOL g_bSingleMenu;
extern BOOL g_bHotKeyRegistered;
