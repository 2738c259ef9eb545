// CMainFrame: the program's one top-level window, an MDI frame with one
// child frame per page, and the hub every part of the program reaches
// through g_pMainFrame. Members are grouped by feature; each feature's
// member functions live beside that feature.
#pragma once

#include "app/StatusInfoPane.h"
#include "chrome/AddressBar.h"
#include "chrome/SearchBar.h"
#include "pages/core/SearchEngineList.h"
#include "win/Frame.h"
#include "win/Menu.h"
#include "pages/PageTabCtrl.h"
#include "pages/core/FilterRequest.h"
#include "pages/core/MouseGestures.h"
#include "pages/core/PageRules.h"
#include "pages/core/LinkList.h"
#include "win/ImageList.h"
#include "win/ReBar.h"
#include "chrome/MenuBar.h"
#include "chrome/StatusBarWithProgress.h"
#include "win/Ole.h"
#include "win/ToolBar.h"
#include "win/SizingControlBar.h"
#include "chrome/AnimatedIcon.h"
#include "chrome/ChevBar.h"
#include "app/core/MainFrameRules.h"
#include "tools/core/ExternalTools.h"
#include "tools/core/ProxyList.h"

#include <deque>
#include <map>
#include <vector>

#include <oleauto.h>
#include <shellapi.h>

class CChildFrame;
class CDialog;
class CFixedHtmlView;
class CKorvaloNSHandle;
struct IInternetSession;
class CPellbrookView;
class CTabDropTarget;
class CSideBarPanel;
struct DisplayModeState;

// The tab bar's window.
#define AFX_IDW_TABBAR 0xE802
// The collector's output kinds: filtered popups and dialogs, saved pages,
// saved pictures, content-filter lines.
#define COLLECT_OUTPUT_FILTER 11
#define COLLECT_OUTPUT_PAGE 12
#define COLLECT_OUTPUT_IMAGE 13
#define COLLECT_OUTPUT_URL_FILTER 15

class CMainFrame : public CMDIFrameWnd {
    DECLARE_DYNAMIC(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    // The address and search boxes' keys, the menu bar's keyboard mode, the
    // tab bar's clicks and the bars of full screen and auto hide, then the base.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The menu bar band shows the main menu; the frame itself has none.
    void RemoveWindowMenu();

    // ---- opening pages
    // The only way a page is created; returns its child frame, NULL when none was made.
    CChildFrame* OpenUrl(int nMode, int nKind, LPCTSTR lpszUrl, CPellbrookView* pSourceView, BOOL bActivate);
    // TRUE when the address went to a program outside the browser.
    virtual BOOL TryOpenOutside(CString strUrl);
    // Hands a file or address to the shell: lpszVerb "open" (shown normally),
    // "find" (hidden) or "properties" (the property sheet, no error box);
    // lpszDirectory may be NULL. Tests put a fake in its place.
    static BOOL (*s_pfnShellExecute)(LPCTSTR lpszVerb, LPCTSTR lpszFile, LPCTSTR lpszDirectory);
    static BOOL ShellOpen(LPCTSTR lpszAddress) { return s_pfnShellExecute("open", lpszAddress, nullptr); }
    BOOL m_bActiveNew = FALSE;
    BOOL m_bActiveFileNew = TRUE;
    BOOL m_bOpenFolderOut = TRUE;
    int m_nSrSpeed = 1;
    BOOL m_bAutoScrollAfterDL = FALSE;
    CString m_strDefaultWebProxy;
    int m_nFtpOpenType = 1;           // 0 in a page, 1 Internet Explorer, 2 m_strFtpExePath
    CString m_strFtpExePath;
    CString m_strHomePage;

    // ---- page frames and closing
    int m_nCloseSequence = 2;         // page shown after a close: 0 the last, 1 right, 2 left
    BOOL m_bForbidMainTitle = FALSE;
    int m_nProtectedTabs = 0;
    // The undo-close ring: entries first .. end-1, modulo 24.
    CString m_strUndoCloseUrl[UNDO_CLOSE_SLOTS];
    CString m_strUndoCloseTitle[UNDO_CLOSE_SLOTS];
    int m_nUndoCloseFirst = 0;
    int m_nUndoCloseEnd = 0;
    void BuildUndoCloseMenu();
    // Adds an entry as the newest, dropping the oldest of a full ring.
    void AddUndoCloseEntry(const CString& strUrl, const CString& strTitle);
    // View/Undo Close of the main menu; NULL while there is none.
    CMenu* GetUndoCloseMenu();
    // The two writers: TRUE when the file is on disk.
    BOOL SaveUndoCloseList();
    void LoadUndoCloseList();
    BOOL SaveOpenPages(BOOL bVisiting);
    void OnUndoClose();
    void OnUpdateUndoClose(CCmdUI* pCmdUI);
    void OnUndoCloseItem(UINT nID);
    // TIMER_UI_UPDATE: Visiting.ini on the 41st tick when the pages changed.
    void OnUiTimer();

    // ---- navigation policy and popup blocking
    double m_dPopupBound = 1.2;       // seconds after a click within which windows count as the user's
    BOOL m_bFilterRefresh = FALSE;
    BOOL m_bOutputSaveFilter = TRUE;
    BOOL m_bCheckNextPopup = FALSE;
    int m_nFilteredCount = 0;
    BOOL m_bPlayPopupFilterSound = TRUE;
    BOOL m_bNotConfirmPopupFilter = TRUE;
    CPoint m_ptLastClick;
    int m_nDownAll = 0;               // download control by zone: 0 off, 1, 2
    CString m_strNavigateUrl;         // the address of the last navigation
    int m_nManagerIndex = 0;          // the chosen download manager, 0 none
    BOOL m_bRMouseDrag = FALSE;
    BOOL m_bRMouseGesture = TRUE;
    BOOL m_bReplayRightClick = FALSE;
    // ---- gestures and right-button dragging (pages/MouseGestures.cpp)
    CMouseGestureList m_listMouseGesture;
    void OnToolsMouseDragPage();
    void OnToolsMouseGesture();
    void OnUpdateToolsMouseDragPage(CCmdUI* pCmdUI);
    void OnUpdateToolsMouseGesture(CCmdUI* pCmdUI);
    int m_nLButtonDown = 0;
    int m_nRButtonDown = 0;
    // The filters and the download manager are asked through virtuals, so
    // that the navigation policy's order can be tested alone.
    virtual BOOL IsDownloadManagerType(CString strUrl);
    virtual void SendToDownloadManager(CString strUrl, CChildFrame* pFrame);
    virtual BOOL IsPopupFiltered(CString strUrl);
    virtual BOOL IsNotPopupException(CString strUrl);
    // TRUE = block; bConfirm asks the user unless told not to.
    virtual BOOL ConfirmPopupBlock(CString strUrl, BOOL bConfirm);
    // Index of another tab whose page shows the address, -1 when none.
    int FindTabByUrl(CString strUrl, CChildFrame* pExclude);
    virtual void LogFilteredItem(CString strUrl, int nFilter);
    // 0 local, 1 intranet, 2 internet, 3 internal.
    int ClassifyUrl(CString strUrl);
    CString PathToFileUrl(CString str);

    // ---- page events and status
    BOOL m_bPageSecure = FALSE;       // the active page came over https
    BOOL m_bShownSecure = FALSE;      // the icon pane 0 shows
    int m_nBlankMonitorClip = 1;
    BOOL m_bReloadUnShownImage = TRUE;
    BOOL m_bKillBlank = TRUE;
    BOOL m_bDisDownActivex = TRUE;
    BOOL m_bStatusTextEmpty = FALSE;
    BOOL m_bFrameActive = FALSE;
    BOOL m_bAutoScrollAll = FALSE;
    BOOL m_bMouseCtrlSpeed = FALSE;
    int m_nAutoRefresh = 60;
    virtual void SetStatusText(LPCTSTR lpszText);
    void SetSecureFlag(BOOL bSecure);
    void FocusAddressBox();
    BOOL IsAddressOrSearchFocused();
    // Internet Explorer's start page; an empty one becomes about:blank, written back.
    void GetIEStartPage(CString& strResult);
    void SetIEStartPage(CString strUrl);
    void RunSelectedTools(CChildFrame* pFrame, BOOL bAutoRun);
    // The scripts of loaded pages (pages/MainFrameAdScripts.cpp); their
    // failures never reach the status bar.
    void RunReloadImagesScript(CChildFrame* pFrame);
    void RunFlyingFilter(CChildFrame* pFrame);
    void RunAdContentScript(CChildFrame* pFrame);
    void RunBuiltinScript(const CString& strCode, const CString& strLanguage, CChildFrame* pFrame);
    // g_strAdContentScript from m_bKillBlank and m_strBlankContent.
    void BuildAdContentScript();
    afx_msg void OnToolsDlctlNoActivexDownload();
    afx_msg void OnUpdateToolsDlctlNoActivexDownload(CCmdUI* pCmdUI);
    // ---- page scripts (pages/MainFramePageScripts.cpp)
    // Cuts one script block into body and language; a refused block is
    // reported in a message box and FALSE comes back.
    BOOL ParseScriptBlock(CString& strScript, CString& strLanguage);
    // A script block in the active page, or with Ctrl+Shift held in every
    // page, the last tab first.
    void RunScript(CString strScript);
    void RunScriptInFrame(CString strScript, CChildFrame* pFrame);
    // A cut body in one page; a failure is a status text while
    // m_bReportScriptError is set.
    void ExecScript(CString strCode, CString strLanguage, CChildFrame* pFrame);
    // The page's body takes m_strBGColor (the page actions after loading).
    void SetPageBackground(CChildFrame* pFrame);

    // ---- tabs (the tab bar: one tab per page frame, its item data)
    CPageTabCtrl m_wndTabBar;
    CChevBar m_wndReBar;
    CChevBar m_wndTabReBar;
    CImageList m_imgTabs;
    int m_nTabCount = 0;
    int m_nTabRows = 0;
    int m_nTabSize = 20;              // caption bytes
    int m_nMaxTabWidth = 100;
    int m_nMinTabWidth = 50;
    int m_nAllowDBC = 1;              // tab click actions, TABCLICK_*
    int m_nAllowMC = 4;
    int m_nAllowRC = 5;
    int InsertTab(CChildFrame* pFrame, int nDefault, LPCTSTR lpszText);
    // What follows a tab's insert at nPos: its selection, the counts, the captions.
    void InsertedTab(CChildFrame* pFrame, int nPos, int nOldSelected);
    // The tab's index, -2 when the frame has none.
    int FindTab(CChildFrame* pFrame);
    CChildFrame* GetTabFrame(int nIndex);
    void DeleteTab(int nIndex);
    int GetSelectedTab();
    void SelectTab(int nIndex);
    CString GetTabText(int nIndex);
    // The caption is cut to m_nTabSize bytes, on a character boundary; the tooltip has it whole.
    void SetTabText(LPCTSTR lpszText, int nIndex);
    void UpdateTabTitles(int nFrom);
    // A tab's caption for this text: cut to TabSize bytes, whole characters only.
    CString TabCaption(const CString& strText) const;
    // Posts WM_UPDATE_TAB_TIPS unless one is already on its way.
    void PostUpdateTabTips();
    BOOL m_bTabTipsPosted = FALSE;
    int GetTabImage(int nIndex);
    // The image actually set: read becomes none unless read pages keep it.
    int SetTabImage(int nImage, int nIndex);
    // The first tab's tooltip text: its frame's window text.
    BOOL GetFirstTabTip(CString& strText);
    void ToggleMultiLineTab();
    void ToggleAutoTab();
    // Called before m_nTabPos takes its new value.
    void ApplyTabPos();
    void ApplyTabStyle();
    void ToggleTabLock(CChildFrame* pFrame);
    // The tab menu for tab nTab (-1: none under the pointer) at a screen point.
    void ShowTabMenu(int nTab, CPoint ptScreen);
    // A bitmap of the skin, or of the skin "default"; NULL when neither has it.
    HBITMAP LoadSkinBitmap(LPCTSTR lpszName);
    // WM_IDLEUPDATECMDUI to the System Bar (its buttons follow the tab count).
    void UpdateSystemBar();
    void OpenGroup(LPCTSTR lpszGroupFile);
    void SetFrameLocked(CChildFrame* pChildFrame, BOOL bLocked);
    // The page manager dialog, modal, in its default mode (or nMode).
    void RunPageManager(int nMode = 0);
    void OnToolsPageManager();
    void OnWindowCurrentPages();
    void OnViewUndoCloseSet();
    BOOL IsAnyPageBusy();
    // Internet Explorer's download-control flags: the default of new pages.
    DWORD GetIEDownloadFlags();
    // The page frame shown in front; NULL when no page is open.
    CChildFrame* GetActiveChildFrame();
    // The active page's selected text, trimmed; empty without a page,
    // document or selection.
    void GetSelectedText(CString& strResult);
    // The page, other than pExclude, whose view carries the target name
    // lpszFrameName (exact, case-sensitive), looking from the last tab to the
    // first; NULL when none does.
    CChildFrame* FindTabByFrameName(LPCTSTR lpszFrameName, CChildFrame* pExclude);

    // ---- tab commands and the tab menu (pages/MainFrameTabCommands.cpp)
    CString m_strTabPassword;         // the remembered protect password; memory only
    void ToggleTabMark(CChildFrame* pFrame);
    // Stops the page of tab nIndex; its loading image becomes read or unread.
    void StopTab(int nIndex);
    // Every unlocked page closes now (a sent WM_CLOSE, not a posted one).
    void CloseUnlockedTabs();
    // Menu resource 140 into m_menuTab, translated and owner-drawn; with the
    // tabs at the top its close items lead.
    void LoadTabMenu();
    // Tracks the tab menu and answers the chosen command (0 none); NULL
    // tracks it on screen. Tests pick the item themselves.
    static UINT (*s_pfnTrackTabMenu)(CMenu* pMenu, CPoint ptScreen, CWnd* pOwner);
    afx_msg void OnFileCloseWindow();
    afx_msg void OnTabClose();
    afx_msg void OnFileCloseAll();
    afx_msg void OnFileCloseAllKeepCurrent();
    afx_msg void OnTabCloseAllKeepCurrent();
    afx_msg void OnFileCloseAlikeUrl();
    afx_msg void OnFileCloseAlikeTitle();
    afx_msg void OnFileCloseLeft();
    afx_msg void OnFileCloseRight();
    afx_msg void OnFileCloseUnmarked();
    afx_msg void OnViewLockTab();
    afx_msg void OnTabLock();
    afx_msg void OnViewMarkTab();
    afx_msg void OnTabMark();
    afx_msg void OnViewMarkAlikeUrl();
    afx_msg void OnViewProtectTab();
    afx_msg void OnTabProtect();
    afx_msg void OnTabAssignFixedTitle();
    afx_msg void OnViewGoPreviousWindow();
    afx_msg void OnViewGoNextWindow();
    afx_msg void OnTabSelect(UINT nID);
    afx_msg void OnWindowTab(UINT nID);
    afx_msg void OnViewStop();
    afx_msg void OnTabStop();
    afx_msg void OnViewStopAll();
    afx_msg void OnViewRefresh();
    afx_msg void OnTabRefresh();
    afx_msg void OnViewRefreshAll();
    afx_msg void OnFilePreview();
    afx_msg void OnFilePrint();
    afx_msg void OnTabSendNewWindow();
    afx_msg void OnTabAutoRefreshEnable();
    afx_msg void OnUpdateTabAutoRefreshEnable(CCmdUI* pCmdUI);
    afx_msg void OnTabAutoRefreshSet();
    afx_msg void OnWindowArrange(UINT nID);
    afx_msg void OnWindowRestore();
    afx_msg void OnWindowMinimize();
    afx_msg void OnViewForbidAutoNavigate();
    afx_msg void OnTabForbidAutoNavigate();

    // ---- mouse commands inside pages (section "Mouse"; command ids, 0 = none)
    int m_nLDbClick = 0;
    int m_nMButtonDown = 0;
    int m_nLeftRight = 0;
    int m_nRightLeft = 0;
    BOOL m_bWheelTab = TRUE;
    // A rocker or wheel command has just run with the right button held:
    // its coming release neither ends a gesture nor opens the context menu.
    BOOL m_bSwallowRButtonUp = FALSE;

    // ---- drag actions (pages/DragActions.cpp; the dispatchers are declared
    // with the page objects below)
    // The "src" of the image at a client point of the active page; "" when none.
    CString GetImageSrcAtPoint(CPoint pt);
    // A left click at m_ptLastClick in the active page, opening by nOpenFlags.
    void ClickAtDragPoint(int nOpenFlags);
    // Starts a program with one parameter; tests put a fake in its place.
    static BOOL (*s_pfnRunProgram)(LPCTSTR lpszFile, LPCTSTR lpszParameters);
    // Tracks a drag menu and answers the chosen command (0 none); NULL
    // tracks it on screen. Tests pick the item themselves.
    static int (*s_pfnTrackDragMenu)(CMenu* pMenu, CPoint ptScreen, CWnd* pOwner);
    void OnDragShowUrl();
    void OnDragOpen();
    void OnDragOpenForeground();
    void OnDragOpenBackground();
    void OnDragOpenOtherSide();
    void OnDragOpenInIE();
    void OnDragOpenJumpUrl();
    void OnDragOpenFtpUrl();
    void OnDragOpenSelectedLinks();
    void OnDragEditUrl();
    void OnDragEditText();
    void OnDragEditImageUrl();
    void OnDragCopyUrl();
    void OnDragCopyText();
    void OnDragShowImage();
    void OnDragAddToFilter();
    void OnDragAddToFavorite();
    void OnDragLinkToCollector();
    void OnDragTextToCollector();
    void OnDragSearch();
    void OnDragHighlight();
    void OnDragFindInPage();
    void OnDragSaveText();
    void OnDragAutoSaveText();
    // Opening dragged links and text, and the jump-link opener.
    void OpenDraggedText(CString strText, BOOL bActivate);
    void OpenDraggedLink(CString strUrl, int nOpenFlags);
    void OpenJumpUrl(CString strUrl);
    // Favorites, groups, search engines, the search box and the collector.
    void AddCollectorLine(CString strText, int nKind);
    void FillAddToGroupMenu(CMenu* pMenu, BOOL bOwnerDraw);
    void BuildSearchAllMenu(CMenu* pMenu);
    void SetSearchText(LPCTSTR lpszText);

    // ---- start-up settings
    BOOL m_bKeepOnePage = FALSE;
    BOOL m_bAutoRunExternal = FALSE;
    BOOL m_bConfirmUnsafePage = FALSE;
    DWORD m_dwDefaultProperty = 0;
    BOOL m_bUseTargetFrameName = FALSE;
    int m_nNewSequence = 1;
    CString m_strStartFolder;
    CString m_strStartGroup;

    // ---- full screen and auto hide
    BOOL m_bAutoHide = FALSE;
    BOOL m_bAutoHideBarsHidden = FALSE;
    BOOL m_bFullScreen = FALSE;
    BOOL m_bFullScreenBarsHidden = FALSE;
    DWORD m_dwFullScreenShow = 0;
    DWORD m_dwAutoHideShow = 0;
    void AutoHideBars();
    void AutoShowBars();
    void EnterFullScreen(BOOL bBarsOnly);
    void LeaveFullScreen(BOOL bBarsOnly);
    void OnViewAutoHide();
    void OnViewFullScreen();
    afx_msg void OnUpdateViewFullScreen(CCmdUI* pCmdUI);
    // (app/MainFrameFullScreen.cpp) The window rectangle before full screen.
    RECT m_rcBeforeFullScreen = {};
    // The bar of bit nBit of the masks; NULL for one not made yet.
    CWnd* GetModeBar(int nBit);
    DisplayModeState GetDisplayModeState();
    // The stored mode at start-up; at close, whichever mode is on is left.
    void RestoreDisplayMode();
    void LeaveDisplayModes();

    // ---- idle work
    int m_nFavoritesChanged = 0;      // 1 rebuild menus, bars and side bar; 2 menus and bars only
    BOOL m_bSaveSettingsPending = FALSE;

    // ---- proxies (tools/MainFrameProxy.cpp; the dialogs' commands in tools/MainFrameProxyDialogs.cpp)
    CProxyList m_listProxy;
    // Internet Explorer's proxy server and by-pass list, read back by ReadIEProxy.
    CString m_strIEProxyServer;
    CString m_strIEProxyOverride;
    BOOL QueryWinInetProxy(CString& strServer, CString& strByPass);
    void GetProxyDisplayName(CString& strName, const CString& strAddress);
    afx_msg void OnToolsProxyEnableServer();
    afx_msg void OnUpdateToolsProxyEnableServer(CCmdUI* pCmdUI);
    afx_msg void OnToolsProxyUseIE();
    afx_msg void OnUpdateToolsProxyUseIE(CCmdUI* pCmdUI);
    afx_msg void OnProxyServer(UINT nID);
    afx_msg void OnWebProxy(UINT nID);
    afx_msg void OnToolsProxySet();
    afx_msg void OnToolsProxyImport();
    afx_msg void OnToolsProxyExport();
    // Sets the process's own proxy option (direct when bProxy is FALSE);
    // FALSE when the system refuses it. Tests put a fake here.
    typedef BOOL (*SetInternetProxy)(BOOL bProxy, LPCTSTR lpszServer, LPCTSTR lpszByPass);
    static SetInternetProxy s_pfnSetInternetProxy;
    // Asks the process's option for the proxy in force, as QueryWinInetProxy
    // answers. Tests put a fake here.
    typedef BOOL (*QueryInternetProxy)(CString& strServer, CString& strByPass);
    static QueryInternetProxy s_pfnQueryInternetProxy;
    // Once the program has set the process's option, asking for it gives
    // back the program's own proxy: Internet Explorer's stays as asked before.
    BOOL m_bInternetProxySet = FALSE;
    CString m_strQueriedProxyServer;
    CString m_strQueriedProxyByPass;
    // A page's addProxy question is open.
    BOOL m_bAskingProxy = FALSE;

    // ---- external tools (tools/MainFrameExternalTools.cpp)
    int GetExternalToolCount();
    BOOL IsExternalToolAutoStart(int nTool);
    void StartExternalTool(int nTool);
    CExternalToolList m_listExUtils;
    // Band 32959; its window id is 0xE800 like the main toolbar's, so its
    // notifications are told apart by window.
    CToolBar m_wndToolsBar;
    // Made, loaded and built in their place of the frame's creation.
    BOOL CreateToolsBar();
    void LoadExternalTools();
    void BuildToolsBar();
    void BuildExternalToolbar();
    // At exit: the tools started with the browser and marked to close with it.
    void CloseExternalTools();
    void RunExternalTool(int nId, CChildFrame* pFrame);
    // The tip of tool command nId as the bar shows it; FALSE for none.
    BOOL GetExternalToolTip(UINT nId, CString& strTip);
    // "ExUtils" written on a worker from a copy of the list.
    void SaveExternalTools();
    afx_msg void OnExtTool(UINT nId);
    afx_msg void OnToolsExternalSet();
    afx_msg void OnToolsExternalRunSelected();
    afx_msg void OnToolsExternalAutoRun();
    afx_msg void OnUpdateToolsExternalAutoRun(CCmdUI* pCmdUI);
    afx_msg void OnViewExternalToolbar();
    // The shell's "open" of a tool (file, parameters, folder); tests put
    // their own. Returns the shell's result (32 or less: failed).
    typedef INT_PTR (*ToolShellOpen)(HWND hWnd, LPCTSTR lpszFile, LPCTSTR lpszParameters, LPCTSTR lpszFolder);
    static ToolShellOpen s_pfnToolShellOpen;
    // Tips of the bar's buttons by tool index, made with the bar.
    std::vector<CString> m_arrToolTips;
    // The processes started with the browser, by id: the handle keeps the
    // id from being reused and says whether the process still runs.
    std::map<DWORD, HANDLE> m_mapToolProcesses;

    // ---- menu bar and owner-drawn menus (app/MainFrameMenus.cpp)
    CMenuBar m_wndMenuBar;
    // The main menu: File 0, Edit 1, View 2, Favorites 3, Groups 4, Tools 5, Help 6.
    CMenu* GetMainMenu();
    // The menu icons ("MainTool16.bmp", "SystemBar.bmp", "MainMenu.bmp") and
    // the favorites icons ("FavBar.bmp") of the skin; missing ones give no images.
    void LoadMenuImages();
    BOOL InsertOwnerDrawItem(CMenu* pMenu, int nPosition, UINT nFlags, UINT_PTR nID, LPCTSTR lpszText, int nImage);
    BOOL AppendOwnerDrawItem(CMenu* pMenu, UINT nFlags, UINT_PTR nID, LPCTSTR lpszText);
    BOOL AppendOwnerDrawItem2(CMenu* pMenu, UINT nFlags, UINT_PTR nID, LPCTSTR lpszText, LPCTSTR lpszText2);
    BOOL AppendOwnerDrawSeparator(CMenu* pMenu);
    BOOL InsertOwnerDrawSeparator(CMenu* pMenu, int nPosition);
    // Cuts a text longer than m_nMenuSize on a character boundary and adds "...".
    void TrimMenuText(CString& strText);
    // A right click on an item of an open menu (chrome/MainFrameWindowList.cpp).
    BOOL OnMenuRButtonUp(UINT nPos, CMenu* pMenu);
    // Tools / Window lists the pages from its tenth item on.
    afx_msg void OnUpdateWindowCurrentPages(CCmdUI* pCmdUI);
    // A deleted favorite's item leaves the Favorites menu and its bar.
    void RemoveFavoriteItem(UINT nID);
    // The member popup of a right-clicked group and a favorite's shell menu,
    // on screen; tests choose for the user.
    static UINT (*s_pfnTrackMemberMenu)(CMenu* pMenu, CPoint ptScreen, CWnd* pOwner);
    static int (*s_pfnShowShellMenu)(HWND hwnd, LPCTSTR pszFile, int x, int y, BOOL bRecurse);

    // ---- language files (app/MainFrameLanguage.cpp)
    // After a language change: the menus and texts built before, rebuilt.
    void ApplyLanguage();
    // The frame's own copy of the main menu, which command names come from,
    // translated like the menu bar's.
    void TranslateDefaultMenu();
    // Status-bar prompts: the first line of the command's string, translated.
    void GetMessageString(UINT nID, CString& rMessage) const override;
    afx_msg void OnViewSelectLanguage();

    // ---- frame commands (app/MainFrameCommands.cpp)
    // Starts the program file again; tests put a fake here.
    static BOOL (*s_pfnStartProgramCopy)(LPCTSTR lpszFile);
    // The favorites order Reset Order deletes; tests point it at a scratch key.
    static const char* s_pszFavoritesOrderKey;
    afx_msg void OnHelpContents();
    afx_msg void OnHelpForum();
    afx_msg void OnHelpHomepage();
    afx_msg void OnFileNewInstance();
    // One text size larger (bLarger) or smaller for the active page and new pages.
    void StepTextSizeOfActivePage(BOOL bLarger);
    afx_msg void OnViewTextsizeIncrease();
    afx_msg void OnViewTextsizeDecrease();
    afx_msg void OnViewRefreshCompletely();
    afx_msg void OnViewScrollPageUp();
    afx_msg void OnViewScrollPageDown();
    afx_msg void OnViewScrollPageTop();
    afx_msg void OnViewScrollPageBottom();
    afx_msg void OnViewScrollPageLeft();
    afx_msg void OnViewScrollPageRight();
    afx_msg void OnToolsOpenLink();
    afx_msg void OnToolsOpenLinkForeground();
    afx_msg void OnToolsOpenLinkBackground();
    afx_msg void OnViewEncode();

    // ---- page display and browser settings (app/MainFramePageDisplay.cpp)
    // The encoding command nID on the active page; its item takes the check
    // mark. Without a page's document nothing changes.
    void OnEncoding(UINT nID);
    afx_msg void OnViewEncodeAutoSelect();
    afx_msg void OnUpdateViewEncodeAutoSelect(CCmdUI* pCmdUI);
    afx_msg void OnFileWorkOffline();
    afx_msg void OnUpdateFileWorkOffline(CCmdUI* pCmdUI);
    afx_msg void OnToolsDlctlNoAnimations();
    afx_msg void OnUpdateToolsDlctlNoAnimations(CCmdUI* pCmdUI);
    afx_msg void OnToolsDlctlNoFlash();
    afx_msg void OnUpdateToolsDlctlNoFlash(CCmdUI* pCmdUI);
    afx_msg void OnViewTextSizeLevel(UINT nID);
    afx_msg void OnToolsBkcolorSet();
    afx_msg void OnToolsBkcolorCurrent();
    afx_msg void OnToolsBkcolorAll();
    afx_msg void OnToolsBkcolorAuto();
    afx_msg void OnUpdateToolsBkcolorAuto(CCmdUI* pCmdUI);
    afx_msg void OnViewSource();
    afx_msg void OnToolsInternetOptions();
    afx_msg void OnToolsSynchronize();
    afx_msg void OnToolsOpenInIE();
    // Command nCmdID of the browser's own group (1 find, 2 view source,
    // 3 Internet options) on the page's document; 0 without a document.
    HRESULT ExecWebBrowserCmd(int nCmdID, CPellbrookView* pView);
    // The body of the page loses its background image and takes the colour.
    // Errors are ignored.
    void ApplyBackgroundColor(CPellbrookView* pView, LPCTSTR lpszColor);
    // The page background colour of the Set dialog; m_strBGColor is its
    // text. Read from "BGColor" at load; white when that does not parse.
    COLORREF m_crBackground = RGB(255, 255, 255);
    // The colour dialog, preset with cr; TRUE with the chosen colour in cr.
    // Tests answer it themselves.
    static BOOL (*s_pfnChooseColor)(CWnd* pOwner, COLORREF& cr);
    // Tells WinINet that the Internet settings changed.
    static void (*s_pfnInternetSettingsChanged)();
    afx_msg void OnUpdateViewAutoHide(CCmdUI* pCmdUI);
    afx_msg void OnFavoritesResetOrder();

    // ---- a later copy's address (app/HandOff.cpp)
    // Ends the sender's wait; tests note when it comes.
    static BOOL(WINAPI* s_pfnReplyMessage)(LRESULT lResult);
    afx_msg LRESULT OnOpenSharedUrl(WPARAM wParam, LPARAM lParam);

    // ---- status bar (app/MainFrameStatusBar.cpp)
    CStatusBarWithProgress m_wndStatusBar;
    // ---- the information pane and the status texts (app/MainFrameStatusInfo.cpp)
    CStatusInfoPane m_statusInfo;
    CString GetUptimeText();
    CString GetLocalIpText();
    CString GetFreeResourcesText();
    // Counters: 0 received, 1 sent, 2 in total, on the first interface.
    CString GetTrafficTextKB(int nCounter);
    CString GetTrafficTextMB(int nCounter);
    CString GetNetSpeedText();
    afx_msg void OnTrayDisableScrollText();
    afx_msg void OnUpdateTrayDisableScrollText(CCmdUI* pCmdUI);

    // ---- bars, menus and skin
    // The address combo's text, with the page's image.
    void SetAddressText(LPCTSTR lpszText);
    BOOL m_bLockToolbar = FALSE;
    CString m_strSkinName;
    BOOL m_bWinButtons[6] = {};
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

    // ---- rebar bands and their layout (chrome/MainFrameBands.cpp)
    // The bar of a band id: the toolbar, the tab bar, or the child of the band
    // its own bar's code appended; NULL for a bar that does not exist.
    CWnd* GetBandBar(UINT nBandId);
    CString GetBandTitle(UINT nBandId);
    void UpdateBandTitles();
    void LoadBandLayout();
    void SaveBandLayout();
    // "bandb" + i of section "Bands" for every band of the tab rebar.
    void SaveTabBandVisibility();
    void ApplyToolbarLock();
    void SetBandIdealSize(CToolBar* pBar, UINT nBandId);
    int m_nFavMenuItems = 0;          // command ids in use by the favorites menus

    // ---- main toolbar (chrome/MainFrameToolbar.cpp)
    CToolBar m_wndToolBar;
    CImageList m_imgToolHot;
    CImageList m_imgToolDisabled;
    CImageList m_imgToolNormal;
    void LoadToolbarImages(BOOL bReload);
    void RebuildToolbar(BOOL bReloadImages);
    // The check of a command that has a toolbar button: with a skin, a
    // toolbar button shows it pressed rather than checked.
    void SetCmdUICheck(CCmdUI* pCmdUI, int nCheck);

    // ---- skins (chrome/MainFrameSkin.cpp)
    CStringList m_listSkins;
    HBITMAP m_hBackgroundBitmap = nullptr;
    CAnimatedIcon m_imgAnimIcon;
    void ReloadSkin();
    void ApplyBandBackground(BOOL bDisable);
    void LoadAnimIconImages();

    // ---- favorites menus and bars (favorites/MainFrameFavorites.cpp)
    CToolBar m_wndLinksBar;           // band 32866
    CToolBar m_wndFavBar;             // band 32953
    CStringList m_listFavFolders;     // the folder of "Open All URL" 4096 + n and "Add URL Here..." 25344 + n
    // The bars, each in its band of m_wndReBar; FALSE fails the creation.
    BOOL CreateLinksBar();
    BOOL CreateFavBar();
    // The bars' image lists: the favorites icons, none while g_bCompactFavBar.
    void LoadFavoritesBarImages();
    void LoadLinksBarImages();
    // Rebuilds the Favorites menu and both bars.
    void BuildFavoritesMenu();
    // The Favorites folder, without a trailing backslash; always TRUE.
    BOOL GetFavoritesPath(CString& strPath);
    // m_strLinkPath with ".\" made the program folder.
    CString GetLinksFolder();
    // Appends one folder's contents (and its buttons on the bars it shows
    // on) to pMenu; *pLinkCount links found; returns the next free index.
    int FillFavoritesMenu(CString strFolder, int nFirstIndex, CMenu* pMenu, BOOL bFavBar, int* pLinkCount);
    void AddFavoriteFolderItem(LPCTSTR lpszName, LPCTSTR lpszFolder, BOOL bFavBar, BOOL bLinksBar, CMenu* pMenu,
                               int* pNextIndex);
    void AddFavoriteUrlItem(LPCTSTR lpszFileName, LPCTSTR lpszFolder, BOOL bFavBar, BOOL bLinksBar, CMenu* pMenu,
                            int nIndex);
    // The side bar's Favorites page, refreshed after a change it did not make.
    void RefreshFavoritesPanel();
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg void OnLinksbarFolder();
    afx_msg void OnFavbarFolder();
    afx_msg LRESULT OnFavoritesChanged(WPARAM wParam, LPARAM lParam);
    afx_msg void OnFavItem(UINT nID);
    afx_msg void OnFavOpenAll(UINT nID);
    afx_msg void OnFavAddHere(UINT nID);

    // ---- opening favorites (favorites/MainFrameOpenFavorites.cpp)
    // One favorite or group member: a shell link is followed, programs and
    // (with m_bOpenFolderOut) folders go to the shell, the rest loads in the
    // current page or a new one; nDownloadFlags (-1: none) goes to a new page only.
    void OpenFavorite(UINT nID, CString strTarget, int nDownloadFlags);
    // Every link of the folder: the first at once, the rest through the open
    // queue, at most g_nMaxWins in all. FALSE for an empty folder name.
    BOOL OpenAllFavorites(CString strFolder);
    // The file or address behind an owner-drawn item, looked up in hMenu and
    // then in the main menu; a .url file is read for its address with bResolveUrl.
    CString& GetMenuItemUrl(CString& strResult, UINT nID, HMENU hMenu, BOOL bResolveUrl);

    // ---- adding and organising favorites (favorites/MainFrameAddFavorites.cpp)
    // What the shell offers for favorites, behind one seam that tests fill:
    // by default shdocvw.dll's two dialogs and the shell's UI helper object.
    struct ShellFavoriteCalls {
        // DoAddToFavDlg: TRUE for OK, with the path of the favorite's file
        // left in pszPath; FALSE for Cancel or when there is no such dialog.
        // pidlFolder: the Favorites folder's item list (LPCITEMIDLIST).
        BOOL (*pfnAddToFavDlg)(HWND hWnd, LPSTR pszPath, UINT cchPath, LPSTR pszName, UINT cchName,
                               const void* pidlFolder);
        // DoOrganizeFavDlg on the folder; FALSE when there is no such dialog.
        BOOL (*pfnOrganizeFavDlg)(HWND hWnd, LPCSTR pszFolder);
        // The UI helper's AddFavorite; FALSE when the helper cannot be made.
        BOOL (*pfnAddFavorite)(LPCTSTR lpszUrl, LPCTSTR lpszTitle);
    };
    static ShellFavoriteCalls s_shellFavorites;
    static const ShellFavoriteCalls kSystemShellFavorites;
    // The frame's page: the shell's UI helper with UseDefaultFavPath, else
    // the shell's add dialog, whose OK writes the address into the file it names.
    void AddToFavorites(CChildFrame* pFrame);
    afx_msg void OnFavoritesAdd();
    afx_msg void OnFavoritesOrganize();
    afx_msg void OnFavoritesImport();
    afx_msg void OnFavoritesExport();
    afx_msg void OnTabSendFavorite();

    // ---- the side bar (chrome/MainFrameSideBar.cpp)
    // One bar (control-bar id 127), made on first use, that shows one page
    // at a time; its caption is the page's title and says which page it is.
    CSizingControlBarCF m_wndSideBar;
    CSideBarPanel* m_pSideBarPanel = nullptr;   // owned; NULL when none
    void CreateSideBar(LPCTSTR lpszTitle);
    // The page gets Clear and is deleted.
    void DestroySidePanel();
    // The bar has a window and a page, and its caption is string nTitleID in
    // the current language; visible or not.
    BOOL IsSidePanelShown(UINT nTitleID);
    afx_msg void OnViewSidebarFavorites();
    afx_msg void OnViewSidebarResource();
    afx_msg void OnUpdateViewSidebar(CCmdUI* pCmdUI);
    afx_msg void OnDestroy();
    // Makes the page of a View / Side Bar command (not yet created); tests
    // hand their own. NULL: the program's pages.
    static CSideBarPanel* (*s_pfnNewSidePanel)(UINT nCommand);
    // The common frame of the four commands: toggles the bar or shows the
    // page of nCommand in it.
    void ShowSidePanel(UINT nCommand);
    // TIMER_UI_UPDATE's update of the bar and the frame's other windows.
    void UpdateSideBarCmdUI();

    // ---- the proxy drop-downs (tools/MainFrameProxy.cpp)
    void BuildProxyMenu(CMenu* pMenu);
    void BuildWebProxyMenu(CMenu* pMenu, int nType);
    // ---- mail, contacts and the HTML editor (tools/MainFrameMail.cpp)
    afx_msg void OnFileSendPage();
    afx_msg void OnFileSendLink();
    afx_msg void OnToolsEmail();
    afx_msg void OnToolsAddressBook();
    afx_msg void OnEditPage();
    void RunDefaultMailClient(CString strMailto);
    void RunMailClient(const CString& strClient);
    void RunHtmlEditor(const CString& strCommand, const CString& strUrl);

    // ---- the History page
    afx_msg void OnViewSidebarHistory();

    // ---- the Folder page
    afx_msg void OnViewSidebarFolder();   // chrome/FolderPanel.cpp

    // ---- the monitor window
    // (app/MainFrameMonitor.cpp; ShowMonitorWindow below shows it at start)
    afx_msg void OnToolsMonitor();
    afx_msg void OnUpdateToolsMonitor(CCmdUI* pCmdUI);
    // Files dropped on the monitor: the main window shows, then they open
    // as a drop on it does.
    void OnMonitorDropFiles(HDROP hDropInfo);

    // ---- clean-up and default browser
    // (tools/MainFrameClean.cpp, tools/MainFrameDefaultBrowser.cpp)
    afx_msg void OnToolsCleanCookies();
    afx_msg void OnToolsCleanCache();
    afx_msg void OnToolsCleanHistory();
    afx_msg void OnToolsCleanTypedAddress();
    afx_msg void OnToolsCleanTypedSearch();
    afx_msg void OnToolsCleanUndoClose();
    afx_msg void OnToolsCleanAll();
    // Deletes the cache entries with (bInclude) or without a type bit of
    // dwTypeMask, history entries never; 1 when every container's
    // enumeration ended normally, else 0.
    int CleanUrlCache(DWORD dwTypeMask, BOOL bInclude);
    // Clears the system's URL history; false when its object cannot be
    // made. Tests put their own here.
    static bool (*s_pfnClearUrlHistory)();
    // Deletes one typed address; tests put a failing one here.
    static LONG (*s_pfnDeleteTypedUrl)(HKEY hKey, LPCTSTR lpszName);

    // ---- System Bar and drop-down menus (chrome/MainFrameSystemBar.cpp)
    CToolBar m_wndSystemBar;          // band 32870
    CImageList m_imgSystemBar;
    UINT m_nWebProxyMenuButton = 0;   // the button whose web-proxy menu is open
    BOOL CreateSystemBar();
    void LoadSystemBarImages();
    // The buttons from m_bWinButtons; writes "WinButtons".
    void RebuildSystemBar();
    afx_msg void OnViewSysbarEnable(UINT nID);
    afx_msg void OnUpdateViewSysbarEnable(CCmdUI* pCmdUI);
    afx_msg void OnToolbarDropDown(NMHDR* pNMHDR, LRESULT* pResult);
    // The menu of button nButton's arrow, under ptAnchor (its left-bottom corner).
    void ShowDropDownMenu(UINT nButton, CPoint ptAnchor);
    afx_msg void OnGroups();
    afx_msg void OnViewTextsize();
    // The menu at the main-menu position, or NULL while that position holds
    // none or another feature's menu (nSub -1: the top-level menu itself).
    CMenu* GetMainSubMenu(int nTop, int nSub);
    void FillTravelMenu(CMenu* pMenu, UINT nButton, CFixedHtmlView* pView);
    void FillUpMenu(CMenu* pMenu);
    // Tracks a drop-down menu: the chosen id with TPM_RETURNCMD. Tests may
    // answer it themselves; NULL tracks it on screen.
    static UINT (*s_pfnTrackDropDownMenu)(CMenu* pMenu, UINT nFlags, CPoint pt, CWnd* pOwner);
    UINT TrackDropDownMenu(CMenu* pMenu, UINT nFlags, CPoint pt);
    void OpenButtonMenu(UINT nButton, CMenu* pMenu);
    // Breaks a menu taller than the screen into columns; nExtra items at its
    // top are the fixed head that stays in the first column.
    void SplitLongMenu(CMenu* pMenu, int nExtra);

    // ---- groups (favorites/MainFrameGroups.cpp; OpenGroup, FillAddToGroupMenu
    // and BuildGroupsMenu are declared with their callers above)
    // The file name (with ".cgp") of group n in directory order; "" when none.
    void GetGroupFileName(int n, CString& strName);
    // The groups folder with its trailing backslash.
    CString GetGroupFolder();
    // The pop-up of group n: its two commands, then one item per member.
    void FillGroupMemberMenu(CMenu* pMenu, LPCTSTR lpszFileName, int n);
    void OnGroupOpen(UINT nID);
    void OnGroupAdd(UINT nID);
    // Asks for the member's details and appends it to group nID - ID_GROUP_ADD_FIRST.
    void AddToGroup(LPCTSTR lpszTitle, LPCTSTR lpszUrl, UINT nID);
    void OnGroupsSet();
    void OnGroupsSaveWindows();
    // A group's pages open a few a posted WM_OPEN_GROUP_SLICE at a time;
    // these are the ones still to come, in member order.
    struct PendingGroupPage {
        CString strUrl;
        int nDownload;
    };
    std::deque<PendingGroupPage> m_groupPending;
    BOOL m_bGroupSlicePosted = FALSE;
    void OpenGroupSlice();
    afx_msg LRESULT OnOpenGroupSlice(WPARAM wParam, LPARAM lParam);
    // Opens now what a group still has to open.
    void FinishPendingGroup();
    // The yes/no question before a group's program that lies on another
    // computer; TRUE for yes. Tests answer it themselves.
    static BOOL (*s_pfnConfirmRunGroupProgram)(const CString& strAddress);
    // The yes/no question before a group opens more members than its menu
    // can list; TRUE for yes. Tests answer it themselves.
    static BOOL (*s_pfnConfirmOpenManyGroupMembers)(int nCount);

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

    // ---- popup and dialog blocking (pages/PopupBlocking.cpp)
    // Dialog requests the handler refused whose empty window is still to close.
    int m_nDialogKillsPending = 0;
    int m_nClickedTab = -1;               // the tab the tab menu was opened on
    IClassFactory* m_pNSHandleFactory = nullptr;
    IInternetSession* m_pInternetSession = nullptr;
    // The sound, then the answers that need no question.
    PopupAnswer PrejudgePopupBlock(CString strUrl, BOOL bConfirm);
    // The confirmation dialog; TRUE blocks.
    BOOL AskPopupBlock(CString strUrl);
    void AddPageToPopupFilter(CChildFrame* pFrame);
    CChildFrame* ActivateTabByUrl(CString strUrl);
    void OnToolsAdFilterAddPopup();
    void OnTabSendPopupFilter();
    // A dialog request waiting for the user's answer; asked from the frame's
    // own loop, one at a time, in order.
    void QueueDialogQuestion(CKorvaloNSHandle* pRequest);
    // Questions never asked go with the frame.
    void DropDialogQuestions();
    // The empty window a refused dialog request leaves, owned by this frame.
    BOOL IsFilteredDialogWindow(HWND hWnd);
    // Hides and closes it, and gives the focus back to the page.
    void CloseFilteredDialog(HWND hWnd);
    // The dialog filter's part of WM_ACTIVATE.
    void FilterActivatedDialog(UINT nState, CWnd* pWndOther);
    afx_msg LRESULT OnAskDialogRequest(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCheckDialogFilter(WPARAM wParam, LPARAM lParam);
    std::deque<CKorvaloNSHandle*> m_dialogQuestions;
    BOOL m_bAskingDialog = FALSE;

    // ---- collector (lines by kind)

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
    // The links of the page the link list was last asked for.
    CLinkList m_listLinks;
    void CollectLinks(CPellbrookView* pView);
    CDialog* m_pMonitorDlg = nullptr;

    // ---- timers and the open queue (app/MainFrmTimers.cpp)
    UINT_PTR m_nUiTimer = 0;
    int m_nUiTicks = 0;               // 0 to 40
    UINT_PTR m_nAnimTimer = 0;
    int m_nBusyCheckTicks = 0;        // 0 to 6
    BOOL m_bPagesBusy = FALSE;
    CStringList m_listOpenQueue;
    UINT_PTR m_nOpenQueueTimer = 0;
    // TRUE when some tab's page is between 0 and 100 percent; counts the tabs.
    BOOL IsAnyPageLoading();
    // Opens the first address now and the rest through the open queue, new
    // tabs at the end (Open All of a favorites folder or of the tree).
    void OpenAddressesQueued(const CStringList& listAddresses);
    // "NewSequence" as the settings file keeps it: the user's, not the
    // queue's 0, while a queue runs.
    int GetNewSequenceToSave();
    void OnAnimateIconTimer();
    void OnOpenQueueTimer();
    afx_msg void OnFileStopOpenWindows();
    afx_msg void OnUpdateFileStopOpenWindows(CCmdUI* pCmdUI);

    // ---- keyboard and mouse pre-filter (app/MainFrameInput.cpp)
    BOOL PreTranslateComboKey(MSG* pMsg);
    BOOL PreTranslateMouse(MSG* pMsg);
    // FALSE when no active page has an address.
    BOOL FocusActivePage();
    // The active page's view, NULL without one.
    CPellbrookView* GetActivePageView();
    afx_msg LRESULT OnMouseWheelRoll(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    afx_msg LRESULT OnAppCommand(WPARAM wParam, LPARAM lParam);

    // ---- tray icon and the show/hide hot key (app/MainFrameTray.cpp)
    BOOL m_bTrayIconAdded = FALSE;    // the icon is in the tray now, not only wanted
    BOOL DeleteTrayIcon();
    CHotKeyRepeatFilter m_hotKeyRepeat;
    UINT m_nHotKeyHeldKey = 0;
    // Adds or removes the icon; tests put a failing shell here.
    static BOOL(WINAPI* s_pfnShellNotifyIcon)(DWORD dwMessage, NOTIFYICONDATAA* pData);
    // The shell's "TaskbarCreated": a restarted tray has lost the icon.
    static const UINT s_uTaskbarCreated;
    // A hidden window can come back: by the hot key or the tray icon.
    BOOL HasWayBack();
    BOOL IsActivePageProtected();
    BOOL IsMonitorVisible();
    // The protected page's password; TRUE only for the right one.
    BOOL AskActivePagePassword(CChildFrame* pFrame);
    // Registers HOTKEY_ID_SHOW_HIDE again; g_bHotKeyRegistered is the result.
    BOOL RegisterShowHideHotKey(UINT nModifiers, UINT nKey);
    void PollHotKeyRelease();
    // What the hot key does: show (asking a protected page's password unless
    // bNoPassword) or hide, when there is a way back.
    void ShowOrHideMainWindow(BOOL bNoPassword);
    afx_msg LRESULT OnTrayNotify(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTaskbarCreated(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    // Shows or hides the main window; lParam carries the key of a real press.
    afx_msg LRESULT OnHotKey(WPARAM wParam, LPARAM lParam);
    afx_msg void OnFileHideShow();

    // ---- default browser
    // Makes Korvalo, or Internet Explorer again, the handler of web pages and
    // addresses; the Else options page's button runs it.
    void SetDefaultBrowser();

    // ---- page objects and system information
    BOOL m_bReportScriptError = TRUE;
    BOOL m_bRememberTabPassword = TRUE;
    int m_nVScrollWidth = 0;
    int m_nHScrollHeight = 0;
    HMODULE m_hRsrc32 = nullptr;

    // ---- single settings of features still to come: read on start-up and
    // written back as read until their features take them over (defaults
    // as in the settings table)
    BOOL m_bMinimizeToTray = TRUE;
    BOOL m_bCloseToTray = TRUE;
    BOOL m_bCloseAllWhenCloseToTray = FALSE;
    BOOL m_bShowTrayIcon = TRUE;
    BOOL m_bAnimateIcon = TRUE;
    CString m_strStatusDispFormat = "L_J_D:E:F";
    BOOL m_bNotFilterClickDialog = TRUE;
    int m_nNewWindow = 0;
    BOOL m_bActiveNewAddress = TRUE;
    BOOL m_bDirectOpenFile = TRUE;
    BOOL m_bOpenInNew = TRUE;
    int m_nLDbClickTabBlank = 32772;
    int m_nRDbClickTabBlank = 32773;
    int m_nDefaultCharSet = 0;
    BOOL m_bUseSC = FALSE;
    BOOL m_bUseAlias = TRUE;
    BOOL m_bUseAutoScroll = FALSE;
    int m_nAutoScrollPage = 0;
    BOOL m_bAutoRefreshActive = TRUE;
    CString m_strBGColor = "#FFFFFF";
    int m_nInterval = 0;
    BOOL m_bGoProxyMenu = TRUE;
    int m_nMenuStyle = 1;
    CString m_strExpBar;              // the side-bar pane's title read at start
    int m_nExpWidth = 200;
    int m_nCollectorTrans = 255;
    int m_nMonitorTrans = 180;
    BOOL m_bGroupMenuShowMember = TRUE;
    BOOL m_bCloseAllBeforeNewGroup = FALSE;
    int m_nAutoSave = 2;
    BOOL m_bCateWithSite = TRUE;
    BOOL m_bImgCateWithSite = TRUE;
    BOOL m_bNameByTitle = TRUE;
    BOOL m_bSavePageByDate = FALSE;
    CString m_strSortSaveFolder;
    BOOL m_bShowSortSaveDlg = TRUE;
    int m_nCleanAllMode = 127;
    BOOL m_bEncryptStringItem = FALSE;
    CString m_strFormMainPwd;
    CString m_strCurrentProxy;
    CString m_strCurrentProxyName;
    CString m_strProxyByPass = "<local>";
    CString m_strBlankContent = "<AD>";
    BOOL m_bSearchMatchCase = FALSE;
    BOOL m_bSearchMatchWhole = FALSE;
    BOOL m_bNotSaveKeyword = FALSE;
    BOOL m_bShowGesture = TRUE;
    BOOL m_bWheelOnTab = FALSE;
    BOOL m_bSimuDragLink = TRUE;
    int m_nImgUp = 6, m_nImgDown = 1, m_nImgLeft = 3, m_nImgRight = 1;
    int m_nLinkUp = 9, m_nLinkDown = 3, m_nLinkLeft = 2, m_nLinkRight = 3;
    int m_nTextUp = 7, m_nTextDown = 9, m_nTextLeft = 2, m_nTextRight = 3;
    BOOL m_bOutputSaveTime = TRUE;
    BOOL m_bOutputSaveUrlFilter = FALSE;
    BOOL m_bOutputSaveImg = TRUE;
    BOOL m_bOutputSavePage = TRUE;
    BOOL m_bOutputSaveText = TRUE;
    BOOL m_bOutputAutoClean = FALSE;
    BOOL m_bCollectorAddtoBottom = FALSE;
    BOOL m_bUseIeKey = FALSE;
    BOOL m_bStatusBarShown = TRUE;    // "Status" of section "Bands"
    CString m_strCE1 = "http://www.", m_strCE2 = ".com";
    CString m_strSE1 = "http://www.", m_strSE2 = ".net";
    CString m_strCSE1 = "http://www.", m_strCSE2 = ".com.cn";
    // Start-up and save steps of features still to come, in the order the
    // loading and the second half of the start-up call them.
    void ReadIEProxy();
    void ApplyProxy();
    // Opens the side-bar pane whose title in the current language is lpszTitle.
    void OpenSideBarPane(LPCTSTR lpszTitle);
    void LoadProxyList();
    void SaveProxyList();
    void LoadAliases();
    void RegisterTabDropTarget();
    void InitStatusCounters();
    // Command nCommand's item in the main menu gets the check mark.
    void CheckEncodingMenu(int nCommand);
    void ResetAnimIcon();
    void StartUptimeCounter();
    void LoadTypedUrls();
    void BuildGroupsMenu();
    void LoadAnimIcon();
    void InitLocalAddressPrefix();
    BOOL AddTrayIcon();
    void SetNewWindowDefaultItem(int nPosition);
    void LoadQuickKeys();
    void LoadMouseGestures();
    // Writes the gestures to the profile; a failed write is reported.
    BOOL SaveMouseGestures();
    void ShowMonitorWindow();
    void ToggleCollector(BOOL bShow);
    afx_msg void OnToolsCollector();
    afx_msg void OnToolsLinkList();
    // An entry another thread handed over (WM_COLLECTOR_ADD_ENTRY).
    afx_msg LRESULT OnCollectorAddEntry(WPARAM wParam, LPARAM lParam);
    void SaveSearchKeywords();
    // Puts a typed keyword at the head of the keyword history and the search
    // combo, unless it is empty, already listed or keywords are not kept.
    void AddSearchKeyword(const CString& strKeyword);
    // FALSE while there is no side-bar window; else its caption ("" when
    // hidden) and width.
    BOOL GetSideBarState(CString& strCaption, int& nWidth);
    // The second half of the start-up: DownManager.ini and the save folders.
    void LoadDownManager();
    void LoadSaveFolders();

    // DownManager.ini: the chosen manager's script and the watched file types.
    CString m_strDownManagerScript;
    CString m_strMonitorFileType = ".ZIP;.RAR;.EXE";

    // ---- address and search bars, address box rules
    CAddressBar m_wndAddressBar;
    CComboBoxEx* m_pAddressCombo = nullptr;
    CSearchBar m_wndSearchBar;
    CComboBoxEx* m_pSearchCombo = nullptr;
    CSearchEngineList m_listSearchEngine;
    CMapStringToString m_mapAlias;
    int m_nSearchMode = 0;            // next Search press: 0 by the keys, 1 engines, 2 find, 4 highlight
    CString m_strHostName;
    CString m_strLocalPrefix;         // "http://a.b." of the host's address, empty when unknown
    // Writes the address history as Internet Explorer's typed addresses: the
    // result of closing the key, or the error that kept the list from being
    // written, which is reported and leaves the list saved before.
    LONG SaveTypedUrls();
    // Writes one typed address; tests put a failing writer here.
    static LONG (*s_pfnSetTypedUrl)(HKEY hKey, LPCTSTR lpszName, const CString& strUrl);
    void UrlToSiteFolder(CString& str);
    afx_msg void OnAddressGo();
    afx_msg void OnAddressSelect();
    afx_msg void OnAddressDropDown();
    afx_msg void OnAddressFocus();
    afx_msg void OnSearchButton();
    afx_msg void OnSearchEngine(UINT nID);
    afx_msg void OnFindInPage();
    afx_msg void OnHighlightKeyword();
    // ---- form filling and FormData.ini (pages/MainFrameFormData.cpp)
    // Stores the active page's fields under its address, or under "General".
    void SaveFormData(BOOL bGeneral);
    afx_msg void OnSaveFormData();
    afx_msg void OnSaveFormDataGeneral();
    afx_msg void OnFillCurrentForm();
    afx_msg void OnSetFormData();
    afx_msg void OnCleanSavedFormData();
    // The password typed in a prompt against a stored verifier; FALSE when
    // the prompt was cancelled or the password is wrong (then said so).
    BOOL AskFormPassword(const CString& strStored);
    // ---- search engines, the keyword history and the search commands
    // (pages/SearchEngines.cpp, pages/SearchCommands.cpp)
    CStringList m_listSearchKey;      // typed keywords, most recent first
    BOOL m_bSearchKeywordsLoaded = FALSE;  // the stored keywords are in the list (read in the second half of the start-up)
    // Fills the history and the search combo from section "SearchKey".
    void LoadSearchKeywords();
    afx_msg void OnSetSearchEngine();
    // Rebuilds the engines of Tools/Search as that menu opens.
    afx_msg void OnUpdateSetSearchEngine(CCmdUI* pCmdUI);
    void BuildSearchEngineMenu(BOOL bTracked);
    // Tools/Search of the main menu; NULL while there is none.
    CMenu* GetSearchMenu();
    // Hands the writer of SearchEngine.ini a copy of the engines.
    void StartSearchEngineSave();
    // The writer's thread procedure; pParam is the job StartSearchEngineSave made.
    static UINT SaveSearchEngines(LPVOID pParam);
    // Tests hold the writer here, before it writes; NULL for none.
    static void (*s_pfnSearchSaveGate)();
    // Writers of SearchEngine.ini still at work.
    static int GetSearchEngineWriters();
    void RunSearch(CString strKeyword, CString strUrlTemplate);
    afx_msg void OnSearchSelectedText();
    afx_msg void OnNotSaveKeyword();
    afx_msg void OnUpdateNotSaveKeyword(CCmdUI* pCmdUI);
    afx_msg void OnDeleteKeyword();
    afx_msg void OnToolsOptions();
    // Set Ad Filter...: the options on a filter page (options/OptionsCommand.cpp).
    afx_msg void OnToolsAdfilterSet();
    // ---- find and highlight in page
    // Occurrences of the keyword (address box or search box) in the active page.
    int CountMatches();
    afx_msg void OnSearchMatchCase();
    afx_msg void OnSearchMatchWhole();
    afx_msg void OnUpdateSearchMatchCase(CCmdUI* pCmdUI);
    afx_msg void OnUpdateSearchMatchWhole(CCmdUI* pCmdUI);
    afx_msg void OnHighlightSelected();
    afx_msg void OnFindNextSelected();
    afx_msg void OnFindPrevSelected();
    // The address in the active page, or in a new one (none active, the
    // AddressInNewWindow setting, or bNewPage).
    void LoadTypedAddress(CChildFrame* pActive, const CString& strAddress, BOOL bNewPage);
    // ---- what pages ask of the program through their external object and
    // the drop targets (virtual, so that the page objects can be tested alone)
    // The yes/no question before a command that a page script runs; TRUE only for yes.
    virtual BOOL ConfirmCommand(UINT nID);
    virtual void ShellAddFavorite(LPCTSTR lpszUrl, LPCTSTR lpszTitle);
    // A proxy a page offers (external.addProxy) for the first web-proxy
    // category, or the first translation category with bTranslation: asked
    // about and added unless the category has its address.
    virtual void AddProxyFromPage(LPCTSTR lpszName, LPCTSTR lpszAddress, int nSpeed, BOOL bTranslation);
    // The drag actions on images, links and text dropped inside a page.
    virtual void OnDragImage(int nAction);
    virtual void OnDragLink(int nAction, CString strUrl, CString strText);
    virtual void OnDragText(int nAction, CString strText);
    // A page drop handed on to the collector window.
    virtual void DropOnCollector(COleDataObject* pDataObject, DROPEFFECT dropEffect);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnClose();
    afx_msg void OnEndSession(BOOL bEnding);
    afx_msg LRESULT OnFinishInit(WPARAM wParam, LPARAM lParam);
    afx_msg void OnFileNewBlank();
    afx_msg void OnFileNewHome();
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg LRESULT OnRecalcTabBar(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnUpdateTabTips(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSelectTab(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnActivateFrame(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTabSelChange(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMIS);
    afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDIS);
    afx_msg void OnMenuSelect(UINT nItemID, UINT nFlags, HMENU hSysMenu);
    afx_msg LRESULT OnMenuRButtonUpMsg(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnUpdateIndicatorProgress(CCmdUI* pCmdUI);
    afx_msg void OnUpdateIndicatorStatus(CCmdUI* pCmdUI);
    afx_msg void OnUpdateIndicatorInfo(CCmdUI* pCmdUI);
    afx_msg BOOL OnToolTipText(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);

    // Bands and the View/Toolbars commands.
    afx_msg void OnViewLockToolbars();
    afx_msg void OnUpdateViewLockToolbars(CCmdUI* pCmdUI);
    afx_msg void OnViewToolbar();
    afx_msg void OnUpdateViewToolbar(CCmdUI* pCmdUI);
    afx_msg void OnViewAddressBar();
    afx_msg void OnViewSearchBar();
    afx_msg void OnViewFavoritesBar();
    afx_msg void OnViewLinksBar();
    afx_msg void OnViewTabBar();
    afx_msg void OnViewSystemBar();
    afx_msg void OnViewMenuBar();
    afx_msg void OnUpdateViewBar(CCmdUI* pCmdUI);
    afx_msg void OnToolbarRClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnRebarRClick(NMHDR* pNMHDR, LRESULT* pResult);
    // Toolbar.
    afx_msg LRESULT OnRebuildToolbar(WPARAM wParam, LPARAM lParam);
    afx_msg void OnViewToolbarTextLabel();
    afx_msg void OnUpdateViewToolbarTextLabel(CCmdUI* pCmdUI);
    afx_msg void OnViewCustomizeToolbar();
    afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
    // Skins.
    afx_msg void OnToolsSkin(UINT nID);
    afx_msg void OnUpdateToolsSkinDefault(CCmdUI* pCmdUI);
    afx_msg void OnToolsSkinDisableBackground();
    afx_msg void OnUpdateToolsSkinDisableBackground(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()

protected:
    // The rebars and the tab bar, each made in its place of OnCreate (a test
    // frame makes them alone); FALSE fails the creation.
    BOOL CreateReBar();
    BOOL CreateTabReBar();
    BOOL CreateTabBar();
    // The address and search bars with their combos, each in a band of m_wndReBar.
    BOOL CreateAddressBar();
    BOOL CreateSearchBar();
    void BuildSearchButtons();
    BOOL CreateMenuBar();
    BOOL CreateStatusBar();
    // TIMER_UI_UPDATE: the status bar's panes and buttons follow their commands.
    void RefreshStatusBarOnTimer();
    BOOL CreateMainToolBar();

private:
    void FindLinksFolder(const CString& strFavorites);
    BOOL CreateFavoritesBar(CToolBar& bar, UINT nBandId);
    void AddFavoritesBarButton(CToolBar& bar, UINT nCommand, int nImage, LPCTSTR lpszText, DWORD_PTR dwData,
                               LPCTSTR lpszTip);
    // "Open All URL", "Add URL Here..." and their separator at nPosition.
    void AddFolderMenuHead(CMenu* pMenu, int nPosition, const CString& strFolder, int nLinks);
    void TrackFavoritesBarFolder(CToolBar& bar);
    void RunDragCommand(UINT nCommand, UINT nMenu);
    void ShowDragMenu(UINT nMenu);
    void PostClickAtDragPoint(CPellbrookView* pView, UINT nDown, UINT nUp, WPARAM wDownKeys);
    void EditDraggedText(UINT nPrompt, const CString& strText);
    void SearchDraggedText(const CString& strText, int nSearchMode);

    void LoadTabImages();
    void WidenTabBar();
    void SetTabTip(int nIndex, LPCTSTR lpszText);
    BOOL m_bTabBarWidened = FALSE;
    int m_nTabTips = 0;

    // Steps of the close path.
    BOOL ConfirmClose();
    void CloseModelessWindows();
    void SaveWindowState();
    void RunExitCleanUps();

    // Bars, each created in its place of OnCreate; FALSE fails the creation.
    void BuildTrayMenu();
    void LoadSearchEngines();
    void ShowSecureIcon(BOOL bSecure);
    void ShowStatusBar(BOOL bShow);
    BOOL IsStatusBarShown();
    void ShowTabBand(BOOL bShow);
    void EnableAddressAutoComplete();
    void ApplyTabBarStyle();
    void CleanCache();
    void CleanCookies();
    void CleanFormData();
    void CleanHistory();
    // FALSE when a typed address could not be deleted.
    BOOL CleanTypedAddress();
    void CleanTypedSearch();
    void CleanUndoClose();
    void UnregisterFilterNameSpace();
    void CloseDialUpCounter();
    void DeleteTabDropTarget();
    // Shows or hides the band of a bar and the bar, by the band's state (and
    // the window's when bWindowCounts); the tab bar's band may be in either rebar.
    void ToggleBand(CChevBar& rebar, int nBand, CWnd* pBar, BOOL bWindowCounts);
    BOOL IsBandShown(UINT nBandId);
    // The View/Toolbars menu at the cursor; TRUE when the cursor was over a
    // window that shows no bar menu (the tab bar, the address combo).
    BOOL IsOverBarlessWindow();

    // ---- quick keys and aliases
public:
    // Element i is the binding of F(i + 2); the last one is not used.
    CString m_strShortcuts[12];
    // Writes m_mapAlias to section "Alias"; a failed write is reported.
    BOOL SaveAliases();
    afx_msg void OnQuickKey(UINT nID);
    afx_msg void OnToolsQuickKeyEnable();
    afx_msg void OnUpdateToolsQuickKeyEnable(CCmdUI* pCmdUI);
    afx_msg void OnToolsQuickKeySet();
    afx_msg void OnToolsAliasEnable();
    afx_msg void OnUpdateToolsAliasEnable(CCmdUI* pCmdUI);
    afx_msg void OnToolsAliasSet();
    afx_msg void OnTabAssignQuickKey();
    afx_msg void OnTabAssignAlias();
    // The quick-key and alias dialogs for an address (a tab's, a favorite's);
    // the alias one proposes strAlias.
    void AssignQuickKey(const CString& strUrl);
    void AssignAlias(const CString& strUrl, const CString& strAlias);
private:

    // ---- new-page and Up commands
public:
    // A shell link's target path (a buffer of MAX_PATH characters): FALSE
    // when the link cannot be read or resolved, or its target is not there.
    static BOOL ResolveShortcut(LPCTSTR lpszLinkFile, LPTSTR lpszPath);
    // The file's extension is a picture's (.gif .jpg .jpeg .bmp .ico .pcx .tif .png .wmf).
    static BOOL IsImageFile(LPCTSTR lpszPath);
    // Files dropped on the main window (and on the Monitor window) open as pages.
    afx_msg void OnDropFiles(HDROP hDropInfo);
    afx_msg void OnFileNewCurrent();
    afx_msg void OnFileNewSelectedText();
    afx_msg void OnFileNewSelectedLinks();
    afx_msg void OnFileNewCurrentRoot();
    afx_msg void OnFileNewCurrentUp();
    afx_msg void OnViewGoHome();
    afx_msg void OnFileNewWindow();
    afx_msg void OnViewGoUp();
    afx_msg void OnGoUp(UINT nID);
    afx_msg void OnFileOpenUrl();
    afx_msg void OnOpenLinksInNewWindow();
    afx_msg void OnUpdateOpenLinksInNewWindow(CCmdUI* pCmdUI);
    afx_msg void OnActivateNewWindow();
    afx_msg void OnUpdateActivateNewWindow(CCmdUI* pCmdUI);
    afx_msg void OnNewToNext();
    afx_msg void OnUpdateNewToNext(CCmdUI* pCmdUI);
private:
    // The active page's address; empty without a page.
    CString ActivePageUrl();
    // An address one level up: to the shell when it is a folder the shell
    // opens, otherwise into a new background page (bNewPage) or the active page.
    void OpenUpAddress(const CString& strUp, BOOL bNewPage);

    // ---- dragged links and text
public:
    // The collector's kind of a "Text Saved" line.
#define COLLECT_OUTPUT_TEXT 14
    // The folder the current save writes into.
    CString m_strSaveFolder;
    // File / New / From Clipboard.
    void OnFileNewClipboard();
    // Writes g_strDragText whole into the file, over an existing one only
    // with bReplace; a file that could not be written whole is removed and
    // the user told. TRUE when written.
    BOOL WriteDraggedText(const CString& strPath, BOOL bReplace = TRUE);
    // The save-file box of Save Text: TRUE and the chosen path on OK.
    static BOOL (*s_pfnAskSaveTextPath)(CWnd* pOwner, const CString& strProposed, CString& strPath);

    // ---- page commands, auto scroll and auto refresh (pages/MainFrameAutoScroll.cpp)
    afx_msg void OnToolsAutoScrollSpeed(UINT nID);
    afx_msg void OnToolsAutoScrollMouseSpeed();
    afx_msg void OnUpdateToolsAutoScrollMouseSpeed(CCmdUI* pCmdUI);
    afx_msg void OnToolsAutoScrollAll();
    afx_msg void OnUpdateToolsAutoScrollAll(CCmdUI* pCmdUI);
    afx_msg void OnToolsAutoScrollPage(UINT nID);

    // ---- automatic page saving (pages/AutoSave.cpp)
    afx_msg void OnTabAutoSave();
    afx_msg void OnTabAutoSaveSort();
    afx_msg void OnFileAutoSaveAll();
    afx_msg void OnUpdateFileAutoSaveAll(CCmdUI* pCmdUI);
    afx_msg void OnSortSaveFolder(UINT nID);
    // The folders of the File / Save list last built, for its commands.
    std::vector<CString> m_arrSortSaveMenuFolders;
    // The sorted save under way goes straight into m_strSortSaveFolder
    // unless Alt is held (a folder chosen from File / Save).
    BOOL m_bSortSaveStraight = FALSE;
    // Replaces %xx escapes before the first '#' or '?'; FALSE when the
    // string is empty or has no '%'.
    static BOOL DecodeUrlEscapes(CString& str);

    // ---- save whole content (tools/SaveWholeContent.cpp)
    afx_msg void OnFileSaveWholeContent();
    // Enabled while a tab exists.
    afx_msg void OnUpdateHavePages(CCmdUI* pCmdUI);
    // The hand-over from Auto Save: the next Save Whole Content saves this
    // view's page into m_strSaveFolder without asking.
    BOOL m_bAutoSaveWholeContent = FALSE;
    CPellbrookView* m_pAutoSaveView = nullptr;
    // The file the last Save Whole Content wrote; empty when it wrote none.
    CString m_strWholeContentFile;
    // The page of the view as strFile (which must not exist yet), its
    // resources going to strFile's stem + "_files\" on the worker. FALSE,
    // with the failure said in the status bar, when the page file was not
    // written whole.
    BOOL SaveWholeContentTo(CPellbrookView* pView, const CString& strFile);
    // The page and its cached parts as one MHTML file strFile (which must
    // not exist yet); FALSE, with the failure said, when it was not written.
    BOOL SaveWebArchiveTo(CPellbrookView* pView, const CString& strFile);
    // Returns once no Save Whole Content worker runs (the frame's close).
    void WaitForSaveWholeContent();
    // The save-file box of Save Whole Content: TRUE and the chosen path on OK.
    static BOOL (*s_pfnAskWholeContentPath)(CWnd* pOwner, const CString& strProposed, CString& strPath);
    // A worker's failure, lParam the file it names (a heap CString freed here).
    afx_msg LRESULT OnSaveWholeContentFailed(WPARAM wParam, LPARAM lParam);

private:
    // The document as strFile, then the worker filling strFolder.
    BOOL StartSaveWholeContent(CPellbrookView* pView, const CString& strFile, const CString& strFolder,
                               BOOL bReplace);
    // Handles of the workers not yet waited for.
    std::vector<HANDLE> m_saveWholeContentThreads;
};

// Which tab a shared tab command acts on: 0 the active tab, 1 the tab
// right-clicked in the tab bar, 2 the group context.
extern int g_nTabCommandTarget;

extern CMainFrame* g_pMainFrame;

// The last drag: the image's source, the link's address or the text; the
// link's text or the text; DRAG_KIND_*.
extern CString g_strDragUrl;
extern CString g_strDragText;
// Where the next search, find or highlight takes its keyword: 1 the search
// box, 2 the address box, 3 the dragged text; every consumer sets it back to 1.
extern int g_nSearchKeywordSource;
extern int g_nDragKind;
// The collector's text pane.
#define COLLECT_TEXT 0

// Which tab a shared tab command acts on: 0 the active tab, 1 the tab
// right-clicked in the tab bar, 2 the group context.
extern int g_nTabCommandTarget;

// The options dialog's page to open on.
extern int g_nOptionsStartPage;

// The floating-ad script's body and language, from KillFlying.htm; the
// ad-content script with its replacement text in; empty when none.
extern CString g_strFlyingScript;
extern CString g_strFlyingScriptLanguage;
extern CString g_strAdContentScript;

// Frees the owner-drawn data of the menu's items from position nFirst on.
BOOL FreeOwnerDrawData(HMENU hMenu, int nFirst);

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
extern BOOL g_bKillAutoWin;
extern BOOL g_bKillDupWin;
extern BOOL g_bKillListWin;
extern BOOL g_bLinkInNewWindow;
extern BOOL g_bFilteBlank;
extern BOOL g_bConfirmCloseLock;
extern BOOL g_bShowIndex;
extern BOOL g_bShowRead;
extern BOOL g_bShowDot;
// Close a tab by pressing its icon: 0 off, 1 the right button, 2 the left.
extern int g_nClickClose;
extern BOOL g_bLockHomepage;
extern BOOL g_bAutoSetBG;
extern BOOL g_bDisScrollText;
extern int g_nDefFontSize;
extern double g_fSpeedSeed;
// The open pages changed since Visiting.ini was last written.
extern BOOL g_bOpenPagesChanged;
extern BOOL g_bCompactFavBar;
// The display names of the links bar's and the favorites bar's buttons, in button order.
extern CStringArray g_arrLinksBarFolders;
extern CStringArray g_arrFavBarFolders;
extern BOOL g_bSingleMenu;
// Member items in the Groups menu: ids ID_GROUP_MEMBER_FIRST + count.
extern int g_nGroupMemberItemCount;
extern BOOL g_bHotKeyRegistered;
// The open queue's keeping of "NewSequence" while it runs.
extern int g_nSavedNewSequence;
// Full screen raised the system's task bar at the screen's bottom edge.
extern BOOL g_bTaskbarRaised;
extern BOOL g_bAddressInNewWindow;
extern BOOL g_bFavInNewWindow;
// The address of the favorites item highlighted last.
extern CString g_strSelectedMenuPath;
extern BOOL g_bHisInNewWindow;
extern BOOL g_bFileInNewWindow;
extern BOOL g_bHomeInNewWindow;
extern BOOL g_bConfirmCloseAll;
extern BOOL g_bConfirmCloseAllKeepCur;
// Pages show no script-error dialogs; mirrored into Internet Explorer's setting.
extern BOOL g_bSilent;
// The proxy lists changed since Proxy.ini was written.
extern BOOL g_bProxyListChanged;
// The addresses of the last Up menu, entry i for command 31232 + i.
extern CString g_strUpUrls[10];
// The local host name, empty when it is unknown.
extern char g_szHostName[256];
