/*
 * Runs the main window of a tabbed MDI browser: it routes commands and notifications to handlers,
 * builds the bars at creation and stores the session's state at closing. OnCreate reads groups of
 * settings just ahead of the bars that show them, and puts the saved band layout in place once the
 * bars exist. OnClose asks ConfirmClose first, then stores window state and session data in two
 * guarded stages, and lets the base class destroy the frame last. OnEndSession takes the same path
 * when Windows shuts down. The globals at the top hold shared switches, and g_pMainFrame gives
 * other code the live frame, so it is null before creation and after closing.
 */
#include "app/MainFrm.h"
#include "app/Language.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/FixedHtmlView.h"
#include "pages/PellbrookView.h"
#include "app/PellbrookApp.h"
#include "app/SettingsAccess.h"
#include "app/Utility.h"
#include "app/core/DownloadSwitches.h"
#include "app/core/FileUtil.h"
#include "app/core/StartupRules.h"
#include "pages/core/PageLists.h"
#include "res/resource.h"
#include "engine/PageEngineProxy.h"
#include "tools/CollectorDlg.h"
#include "win/Dialog.h"
#include "win/Ole.h"
#include "win/SystemLibrary.h"

#include <cstring>
#include <string>
#include <vector>

// Set at the start of OnCreate and cleared both in the destructor and at the end of OnClose. Code
// that can run before the frame exists or after it has closed must test it for null.
CMainFrame* g_pMainFrame = nullptr;
// Points into RSRC32.dll, so it may be called only while m_hRsrc32 is loaded. It stays null when
// the library or its export is not found, and OnClose clears it when it frees the library.
PFN_GETFREESYSTEMRESOURCES g_pfnGetFreeSystemResources = nullptr;
// Windows hands out the number for this string at run time, which is why the message map uses
// ON_REGISTERED_MESSAGE for it and not ON_MESSAGE with a constant.
const UINT g_uMshMouseWheel = ::RegisterWindowMessageA("MSWHEEL_ROLLMSG");
// Allocated in the constructor and freed in the destructor. The frame owns the string, so code
// that borrows it must not free it or keep it longer than the frame lives.
BSTR g_bstrYes = nullptr;
CString g_strIEProxyName;
// OnEndSession sets this before it calls OnClose, so that ConfirmClose leaves out the general exit
// question while Windows is ending the session.
BOOL g_bEndSession = FALSE;
BOOL g_bConfirmExit = FALSE;
// Governs the question about pages that are still loading. Download boxes are asked about in
// ConfirmClose whatever the value here.
BOOL g_bConfirmExitDowning = FALSE;
// On exit this is handed to FiltersToRemember together with the three filter switches that are
// members of the frame, and the result becomes m_dwEnableFilter.
BOOL g_bKillPop = TRUE;
BOOL g_bKillAutoWin = TRUE;
BOOL g_bKillDupWin = TRUE;
BOOL g_bKillListWin = TRUE;
BOOL g_bLinkInNewWindow = FALSE;
BOOL g_bFilteBlank = FALSE;
BOOL g_bConfirmCloseLock = TRUE;
BOOL g_bShowIndex = TRUE;
BOOL g_bShowRead = FALSE;
BOOL g_bLockHomepage = FALSE;
BOOL g_bAutoSetBG = FALSE;
BOOL g_bDisScrollText = FALSE;
int g_nDefFontSize = 2;
double g_fSpeedSeed = 1.0;
BOOL g_bOpenPagesChanged = FALSE;
BOOL g_bCompactFavBar = FALSE;
BOOL g_bSingleMenu = FALSE;
BOOL g_bHotKeyRegistered = FALSE;
BOOL g_bAddressInNewWindow = FALSE;
BOOL g_bFavInNewWindow = TRUE;
BOOL g_bHisInNewWindow = TRUE;
BOOL g_bFileInNewWindow = TRUE;
BOOL g_bHomeInNewWindow = TRUE;
BOOL g_bConfirmCloseAll = TRUE;
BOOL g_bConfirmCloseAllKeepCur = TRUE;
BOOL g_bSilent = TRUE;
BOOL g_bProxyListChanged = FALSE;
int g_nTabCommandTarget = 0;
char g_szHostName[256] = "";

namespace {

// Top-level dialogs of this process that another thread runs: Internet
// Explorer's download boxes.
BOOL CALLBACK CollectDownloadDialog(HWND hWnd, LPARAM lParam)
{
    // The list belongs to the caller. EnumWindows returns after the last callback, so a local
    // vector in ConfirmClose lives long enough.
    auto* pDialogs = reinterpret_cast<std::vector<HWND>*>(lParam);
    DWORD dwProcess = 0;
    // One call yields both ids: the thread as the return value and the process through the
    // pointer. Both are needed below to tell this program's other threads from its own UI thread
    // and from other programs.
    DWORD dwThread = ::GetWindowThreadProcessId(hWnd, &dwProcess);
    // Room for 15 characters and the terminator. A longer class name is cut off by GetClassNameA,
    // and the cut name still cannot equal the six characters of "#32770", the class Windows gives
    // to standard dialogs.
    char szClass[16];
    if (dwProcess == ::GetCurrentProcessId() && dwThread != ::GetCurrentThreadId() &&
        ::GetClassNameA(hWnd, szClass, sizeof(szClass)) && lstrcmpA(szClass, "#32770") == 0)
        pDialogs->push_back(hWnd);
    // TRUE keeps the enumeration going. FALSE would end it at this window, and dialogs further
    // down the list would not be collected.
    return TRUE;
}

// Any result other than IDYES counts as a refusal, so if no answer comes back from the box the
// caller treats it as "no" and the program stays open.
BOOL AskYesNo(UINT nIDPrompt)
{
    return LngMessageBox(nIDPrompt, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

} // namespace

// Gives the class run-time type information for IsKindOf, without creation by name. In the map
// below, the range entries rely on the ids in resource.h being consecutive: one entry runs from
// ID_TRANSPROXY_FIRST to ID_WEBPROXY_LAST and so takes in whatever is numbered between them.
// Encodings are split over three ranges, so a new encoding id must fall inside one of them to
// reach OnEncoding. OnToolTipText receives both the ANSI and the Unicode request and has to tell
// them apart by the notification code.
IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_WM_CLOSE()
    ON_WM_ENDSESSION()
    ON_MESSAGE(WM_FINISH_INIT, OnFinishInit)
    ON_WM_ACTIVATE()
    ON_WM_SIZE()
    ON_MESSAGE(WM_RECALC_TAB_BAR, OnRecalcTabBar)
    ON_MESSAGE(WM_UPDATE_TAB_TIPS, OnUpdateTabTips)
    ON_MESSAGE(WM_SELECT_TAB, OnSelectTab)
    ON_MESSAGE(WM_ACTIVATE_FRAME, OnActivateFrame)
    ON_MESSAGE(WM_OPEN_GROUP_SLICE, OnOpenGroupSlice)
    ON_NOTIFY(TCN_SELCHANGE, AFX_IDW_TABBAR, OnTabSelChange)
    ON_COMMAND(ID_FILE_CLOSE_WINDOW, OnFileCloseWindow)
    ON_COMMAND(ID_TAB_CLOSE, OnTabClose)
    ON_COMMAND(ID_FILE_CLOSE_ALL, OnFileCloseAll)
    ON_COMMAND(ID_FILE_CLOSE_ALL_KEEP_CURRENT, OnFileCloseAllKeepCurrent)
    ON_COMMAND(ID_TAB_CLOSE_ALL_KEEP_CURRENT, OnTabCloseAllKeepCurrent)
    ON_COMMAND(ID_FILE_CLOSE_ALIKE_URL, OnFileCloseAlikeUrl)
    ON_COMMAND(ID_FILE_CLOSE_ALIKE_TITLE, OnFileCloseAlikeTitle)
    ON_COMMAND(ID_FILE_CLOSE_LEFT, OnFileCloseLeft)
    ON_COMMAND(ID_FILE_CLOSE_RIGHT, OnFileCloseRight)
    ON_COMMAND(ID_FILE_CLOSE_UNMARKED, OnFileCloseUnmarked)
    ON_COMMAND(ID_VIEW_LOCK_TAB, OnViewLockTab)
    ON_COMMAND(ID_TAB_LOCK, OnTabLock)
    ON_COMMAND(ID_VIEW_MARK_TAB, OnViewMarkTab)
    ON_COMMAND(ID_TAB_MARK, OnTabMark)
    ON_COMMAND(ID_VIEW_MARK_ALIKE_URL, OnViewMarkAlikeUrl)
    ON_COMMAND(ID_VIEW_PROTECT_TAB, OnViewProtectTab)
    ON_COMMAND(ID_TAB_PROTECT, OnTabProtect)
    ON_COMMAND(ID_TAB_ASSIGN_FIXED_TITLE, OnTabAssignFixedTitle)
    ON_COMMAND(ID_VIEW_GO_PREVIOUS_WINDOW, OnViewGoPreviousWindow)
    ON_COMMAND(ID_VIEW_GO_NEXT_WINDOW, OnViewGoNextWindow)
    ON_COMMAND_RANGE(ID_TAB_SELECT_1, ID_TAB_SELECT_10, OnTabSelect)
    ON_COMMAND_RANGE(ID_WINDOW_TAB_FIRST, ID_WINDOW_TAB_LAST, OnWindowTab)
    ON_COMMAND(ID_VIEW_STOP, OnViewStop)
    ON_COMMAND(ID_TAB_STOP, OnTabStop)
    ON_COMMAND(ID_VIEW_STOP_ALL, OnViewStopAll)
    ON_COMMAND(ID_VIEW_REFRESH, OnViewRefresh)
    ON_COMMAND(ID_TAB_REFRESH, OnTabRefresh)
    ON_COMMAND(ID_VIEW_REFRESH_ALL, OnViewRefreshAll)
    ON_COMMAND(ID_FILE_PREVIEW, OnFilePreview)
    ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
    ON_COMMAND(ID_TAB_SEND_NEW_WINDOW, OnTabSendNewWindow)
    ON_COMMAND(ID_TAB_AUTOREFRESH_ENABLE, OnTabAutoRefreshEnable)
    ON_UPDATE_COMMAND_UI(ID_TAB_AUTOREFRESH_ENABLE, OnUpdateTabAutoRefreshEnable)
    ON_COMMAND(ID_TAB_AUTOREFRESH_SET, OnTabAutoRefreshSet)
    ON_COMMAND_RANGE(ID_WINDOW_CASCADE, ID_WINDOW_TILE_VERT, OnWindowArrange)
    ON_COMMAND(ID_WINDOW_RESTORE, OnWindowRestore)
    ON_COMMAND(ID_WINDOW_MINIMIZE, OnWindowMinimize)
    ON_COMMAND(ID_VIEW_FORBID_AUTO_NAVIGATE, OnViewForbidAutoNavigate)
    ON_COMMAND(ID_TAB_FORBID_AUTO_NAVIGATE, OnTabForbidAutoNavigate)
    ON_MESSAGE(WM_OPEN_SHARED_URL, OnOpenSharedUrl)
    ON_COMMAND(ID_HELP_CONTENTS, OnHelpContents)
    ON_COMMAND(ID_HELP_FORUM, OnHelpForum)
    ON_COMMAND(ID_HELP_HOMEPAGE, OnHelpHomepage)
    ON_COMMAND(ID_FILE_NEW_INSTANCE, OnFileNewInstance)
    ON_COMMAND(ID_VIEW_TEXTSIZE_INCREASE, OnViewTextsizeIncrease)
    ON_COMMAND(ID_VIEW_TEXTSIZE_DECREASE, OnViewTextsizeDecrease)
    ON_COMMAND(ID_VIEW_REFRESH_COMPLETELY, OnViewRefreshCompletely)
    ON_COMMAND(ID_VIEW_SCROLL_PAGE_UP, OnViewScrollPageUp)
    ON_COMMAND(ID_VIEW_SCROLL_PAGE_DOWN, OnViewScrollPageDown)
    ON_COMMAND(ID_VIEW_SCROLL_PAGE_TOP, OnViewScrollPageTop)
    ON_COMMAND(ID_VIEW_SCROLL_PAGE_BOTTOM, OnViewScrollPageBottom)
    ON_COMMAND(ID_VIEW_SCROLL_PAGE_LEFT, OnViewScrollPageLeft)
    ON_COMMAND(ID_VIEW_SCROLL_PAGE_RIGHT, OnViewScrollPageRight)
    ON_COMMAND(ID_TOOLS_OPEN_LINK, OnToolsOpenLink)
    ON_COMMAND(ID_TOOLS_OPEN_LINK_FOREGROUND, OnToolsOpenLinkForeground)
    ON_COMMAND(ID_TOOLS_OPEN_LINK_BACKGROUND, OnToolsOpenLinkBackground)
    ON_COMMAND(ID_VIEW_ENCODE, OnViewEncode)
    ON_UPDATE_COMMAND_UI(ID_VIEW_AUTO_HIDE, OnUpdateViewAutoHide)
    ON_COMMAND(ID_FAVORITES_RESET_ORDER, OnFavoritesResetOrder)
    ON_WM_MEASUREITEM()
    ON_WM_DRAWITEM()
    ON_WM_MENUSELECT()
    ON_MESSAGE(WM_MENURBUTTONUP, OnMenuRButtonUpMsg)
    ON_WM_TIMER()
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_PROGRESS, OnUpdateIndicatorProgress)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_STATUS, OnUpdateIndicatorStatus)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_INFO, OnUpdateIndicatorInfo)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
    ON_COMMAND(ID_TRAY_DISABLE_SCROLL_TEXT, OnTrayDisableScrollText)
    ON_UPDATE_COMMAND_UI(ID_TRAY_DISABLE_SCROLL_TEXT, OnUpdateTrayDisableScrollText)
    ON_WM_SETTINGCHANGE()
    ON_MESSAGE(WM_REBUILD_TOOLBAR, OnRebuildToolbar)
    ON_COMMAND(ID_VIEW_LOCK_TOOLBARS, OnViewLockToolbars)
    ON_UPDATE_COMMAND_UI(ID_VIEW_LOCK_TOOLBARS, OnUpdateViewLockToolbars)
    ON_COMMAND(ID_VIEW_TOOLBAR, OnViewToolbar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR, OnUpdateViewToolbar)
    ON_COMMAND(ID_VIEW_ADDRESS_BAR, OnViewAddressBar)
    ON_COMMAND(ID_VIEW_SEARCH_BAR, OnViewSearchBar)
    ON_COMMAND(ID_VIEW_FAVORITES_BAR, OnViewFavoritesBar)
    ON_COMMAND(ID_VIEW_LINKS_BAR, OnViewLinksBar)
    ON_COMMAND(ID_VIEW_EXTERNAL_TOOLBAR, OnViewExternalToolbar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_EXTERNAL_TOOLBAR, OnUpdateViewBar)
    ON_COMMAND(ID_TOOLS_PROXY_ENABLE_SERVER, OnToolsProxyEnableServer)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_PROXY_ENABLE_SERVER, OnUpdateToolsProxyEnableServer)
    ON_COMMAND(ID_TOOLS_PROXY_USE_IE, OnToolsProxyUseIE)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_PROXY_USE_IE, OnUpdateToolsProxyUseIE)
    ON_COMMAND_RANGE(ID_PROXY_SERVER_FIRST, ID_PROXY_SERVER_LAST, OnProxyServer)
    ON_COMMAND_RANGE(ID_TRANSPROXY_FIRST, ID_WEBPROXY_LAST, OnWebProxy)
    ON_COMMAND(ID_TOOLS_PROXY_SET, OnToolsProxySet)
    ON_COMMAND(ID_TOOLS_PROXY_IMPORT, OnToolsProxyImport)
    ON_COMMAND(ID_TOOLS_PROXY_EXPORT, OnToolsProxyExport)
    ON_COMMAND_RANGE(ID_EXTTOOL_FIRST, ID_EXTTOOL_LAST, OnExtTool)
    ON_COMMAND(ID_TOOLS_EXTERNAL_SET, OnToolsExternalSet)
    ON_COMMAND(ID_TOOLS_EXTERNAL_RUN_SELECTED, OnToolsExternalRunSelected)
    ON_COMMAND(ID_TOOLS_EXTERNAL_AUTO_RUN, OnToolsExternalAutoRun)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_EXTERNAL_AUTO_RUN, OnUpdateToolsExternalAutoRun)
    ON_COMMAND(ID_VIEW_TAB_BAR, OnViewTabBar)
    ON_COMMAND(ID_VIEW_SYSTEM_BAR, OnViewSystemBar)
    ON_COMMAND(ID_VIEW_FULL_SCREEN, OnViewFullScreen)
    ON_UPDATE_COMMAND_UI(ID_VIEW_FULL_SCREEN, OnUpdateViewFullScreen)
    ON_COMMAND(ID_VIEW_AUTO_HIDE, OnViewAutoHide)
    ON_COMMAND_RANGE(ID_VIEW_SYSBAR_ENABLE_FIRST, ID_VIEW_SYSBAR_ENABLE_LAST, OnViewSysbarEnable)
    ON_UPDATE_COMMAND_UI_RANGE(ID_VIEW_SYSBAR_ENABLE_FIRST, ID_VIEW_SYSBAR_ENABLE_LAST, OnUpdateViewSysbarEnable)
    ON_NOTIFY(TBN_DROPDOWN, AFX_IDW_TOOLBAR, OnToolbarDropDown)
    ON_NOTIFY(TBN_DROPDOWN, ID_VIEW_ADDRESS_BAR, OnToolbarDropDown)
    ON_NOTIFY(TBN_DROPDOWN, ID_VIEW_SEARCH_BAR, OnToolbarDropDown)
    ON_NOTIFY(TBN_DROPDOWN, ID_VIEW_SYSTEM_BAR, OnToolbarDropDown)
    ON_NOTIFY(TBN_DROPDOWN, ID_STATUS_TOOLBAR, OnToolbarDropDown)
    ON_COMMAND(ID_GROUPS, OnGroups)
    ON_COMMAND(ID_VIEW_TEXTSIZE, OnViewTextsize)
    ON_COMMAND(ID_VIEW_MENU_BAR, OnViewMenuBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_ADDRESS_BAR, OnUpdateViewBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_SEARCH_BAR, OnUpdateViewBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_FAVORITES_BAR, OnUpdateViewBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_LINKS_BAR, OnUpdateViewBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TAB_BAR, OnUpdateViewBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_SYSTEM_BAR, OnUpdateViewBar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_MENU_BAR, OnUpdateViewBar)
    ON_NOTIFY(NM_RCLICK, AFX_IDW_TOOLBAR, OnToolbarRClick)
    ON_NOTIFY(NM_RCLICK, AFX_IDW_REBAR, OnRebarRClick)
    ON_COMMAND(ID_VIEW_TOOLBAR_TEXT_LABEL, OnViewToolbarTextLabel)
    ON_UPDATE_COMMAND_UI(ID_VIEW_TOOLBAR_TEXT_LABEL, OnUpdateViewToolbarTextLabel)
    ON_COMMAND(ID_VIEW_CUSTOMIZE_TOOLBAR, OnViewCustomizeToolbar)
    ON_COMMAND(ID_VIEW_SELECT_LANGUAGE, OnViewSelectLanguage)
    ON_COMMAND_RANGE(ID_TOOLS_SKIN_DEFAULT, ID_TOOLS_SKIN_DEFAULT, OnToolsSkin)
    ON_COMMAND_RANGE(ID_TOOLS_SKIN_FIRST, ID_TOOLS_SKIN_LAST, OnToolsSkin)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_SKIN_DEFAULT, OnUpdateToolsSkinDefault)
    ON_COMMAND(ID_TOOLS_SKIN_DISABLE_BACKGROUND, OnToolsSkinDisableBackground)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_SKIN_DISABLE_BACKGROUND, OnUpdateToolsSkinDisableBackground)
    ON_COMMAND(ID_VIEW_UNDO_CLOSE, OnUndoClose)
    ON_UPDATE_COMMAND_UI(ID_VIEW_UNDO_CLOSE, OnUpdateUndoClose)
    ON_COMMAND_RANGE(ID_UNDO_CLOSE_FIRST, ID_UNDO_CLOSE_LAST, OnUndoCloseItem)
    ON_COMMAND(ID_TOOLS_PAGE_MANAGER, OnToolsPageManager)
    ON_COMMAND(ID_WINDOW_CURRENT_PAGES, OnWindowCurrentPages)
    ON_UPDATE_COMMAND_UI(ID_WINDOW_CURRENT_PAGES, OnUpdateWindowCurrentPages)
    ON_COMMAND(ID_VIEW_UNDO_CLOSE_SET, OnViewUndoCloseSet)
    ON_COMMAND(ID_TOOLS_MOUSE_DRAG_PAGE, OnToolsMouseDragPage)
    ON_COMMAND(ID_TOOLS_MOUSE_GESTURE, OnToolsMouseGesture)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_MOUSE_DRAG_PAGE, OnUpdateToolsMouseDragPage)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_MOUSE_GESTURE, OnUpdateToolsMouseGesture)
    ON_COMMAND(ID_DRAG_SHOW_URL, OnDragShowUrl)
    ON_COMMAND(ID_DRAG_OPEN, OnDragOpen)
    ON_COMMAND(ID_DRAG_OPEN_FOREGROUND, OnDragOpenForeground)
    ON_COMMAND(ID_DRAG_OPEN_BACKGROUND, OnDragOpenBackground)
    ON_COMMAND(ID_DRAG_OPEN_OTHER_SIDE, OnDragOpenOtherSide)
    ON_COMMAND(ID_DRAG_OPEN_IN_IE, OnDragOpenInIE)
    ON_COMMAND(ID_DRAG_OPEN_JUMP_URL, OnDragOpenJumpUrl)
    ON_COMMAND(ID_DRAG_OPEN_FTP_URL, OnDragOpenFtpUrl)
    ON_COMMAND(ID_DRAG_OPEN_SELECTED_LINKS, OnDragOpenSelectedLinks)
    ON_COMMAND(ID_DRAG_EDIT_URL, OnDragEditUrl)
    ON_COMMAND(ID_DRAG_EDIT_TEXT, OnDragEditText)
    ON_COMMAND(ID_DRAG_EDIT_IMAGE_URL, OnDragEditImageUrl)
    ON_COMMAND(ID_DRAG_COPY_URL, OnDragCopyUrl)
    ON_COMMAND(ID_DRAG_COPY_TEXT, OnDragCopyText)
    ON_COMMAND(ID_DRAG_SHOW_IMAGE, OnDragShowImage)
    ON_COMMAND(ID_DRAG_ADD_TO_FILTER, OnDragAddToFilter)
    ON_COMMAND(ID_DRAG_ADD_TO_FAVORITE, OnDragAddToFavorite)
    ON_COMMAND(ID_DRAG_LINK_TO_COLLECTOR, OnDragLinkToCollector)
    ON_COMMAND(ID_DRAG_TEXT_TO_COLLECTOR, OnDragTextToCollector)
    ON_COMMAND(ID_TOOLS_COLLECTOR, OnToolsCollector)
    ON_COMMAND(ID_TOOLS_LINK_LIST, OnToolsLinkList)
    ON_MESSAGE(WM_COLLECTOR_ADD_ENTRY, OnCollectorAddEntry)
    ON_COMMAND(ID_DRAG_SEARCH, OnDragSearch)
    ON_COMMAND(ID_DRAG_HIGHLIGHT, OnDragHighlight)
    ON_COMMAND(ID_DRAG_FIND_IN_PAGE, OnDragFindInPage)
    ON_COMMAND(ID_DRAG_SAVE_TEXT, OnDragSaveText)
    ON_COMMAND(ID_DRAG_AUTO_SAVE_TEXT, OnDragAutoSaveText)
    ON_COMMAND(ID_FILE_NEW_BLANK, OnFileNewBlank)
    ON_COMMAND(ID_FILE_NEW_HOME, OnFileNewHome)
    ON_COMMAND(ID_TOOLS_ADFILTER_POPUP, OnToolsAdFilterPopup)
    ON_COMMAND(ID_TOOLS_ADFILTER_CONTENT, OnToolsAdFilterContent)
    ON_COMMAND(ID_TOOLS_ADFILTER_DIALOG, OnToolsAdFilterDialog)
    ON_COMMAND(ID_TOOLS_ADFILTER_FLYING, OnToolsAdFilterFlying)
    ON_COMMAND(ID_TOOLS_ADFILTER_ENABLE, OnEnableFilter)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_ADFILTER_POPUP, OnUpdateFilterSwitch)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_ADFILTER_CONTENT, OnUpdateFilterSwitch)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_ADFILTER_DIALOG, OnUpdateFilterSwitch)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_ADFILTER_FLYING, OnUpdateFilterSwitch)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_ADFILTER_ENABLE, OnUpdateFilterSwitch)
    ON_COMMAND(ID_TOOLS_DLCTL_NO_ACTIVEX_DOWNLOAD, OnToolsDlctlNoActivexDownload)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_DLCTL_NO_ACTIVEX_DOWNLOAD, OnUpdateToolsDlctlNoActivexDownload)
    ON_COMMAND(IDOK, OnAddressGo)
    ON_CBN_SELENDOK(IDC_ADDRESS_COMBO, OnAddressSelect)
    ON_COMMAND(ID_ADDRESS_DROPDOWN, OnAddressDropDown)
    ON_COMMAND(ID_ADDRESS_FOCUS, OnAddressFocus)
    ON_COMMAND(ID_SEARCHBAR_SEARCH, OnSearchButton)
    ON_COMMAND_RANGE(ID_SEARCH_ENGINE_FIRST, ID_SEARCH_TEXT_ENGINE_LAST, OnSearchEngine)
    ON_COMMAND(ID_TOOLS_FIND_IN_PAGE, OnFindInPage)
    ON_COMMAND(ID_TOOLS_HIGHLIGHT, OnHighlightKeyword)
    ON_COMMAND(ID_TOOLS_SEARCH_SET_ENGINE, OnSetSearchEngine)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_SEARCH_SET_ENGINE, OnUpdateSetSearchEngine)
    ON_COMMAND(ID_TOOLS_SEARCH_SELECTED, OnSearchSelectedText)
    ON_COMMAND(ID_TOOLS_SEARCH_NOT_SAVE_KEYWORD, OnNotSaveKeyword)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_SEARCH_NOT_SAVE_KEYWORD, OnUpdateNotSaveKeyword)
    ON_COMMAND(ID_TOOLS_SEARCH_DELETE_KEYWORD, OnDeleteKeyword)
    ON_COMMAND(ID_TOOLS_FORM_SAVE, OnSaveFormData)
    ON_COMMAND(ID_TOOLS_FORM_SAVE_GENERAL, OnSaveFormDataGeneral)
    ON_COMMAND(ID_TOOLS_FORM_FILL, OnFillCurrentForm)
    ON_COMMAND(ID_TOOLS_FORM_SET_DATA, OnSetFormData)
    ON_COMMAND(ID_TOOLS_CLEAN_FORM_DATA, OnCleanSavedFormData)
    ON_COMMAND(ID_TOOLS_OPTIONS, OnToolsOptions)
    ON_COMMAND(ID_TOOLS_ADFILTER_SET, OnToolsAdfilterSet)
    ON_COMMAND(ID_TOOLS_SEARCH_MATCH_CASE, OnSearchMatchCase)
    ON_COMMAND(ID_TOOLS_SEARCH_MATCH_WHOLE, OnSearchMatchWhole)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_SEARCH_MATCH_CASE, OnUpdateSearchMatchCase)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_SEARCH_MATCH_WHOLE, OnUpdateSearchMatchWhole)
    ON_COMMAND(ID_TOOLS_SEARCH_HIGHLIGHT_SELECTED, OnHighlightSelected)
    ON_COMMAND(ID_TOOLS_SEARCH_FIND_NEXT_SELECTED, OnFindNextSelected)
    ON_COMMAND(ID_TOOLS_SEARCH_FIND_PREV_SELECTED, OnFindPrevSelected)
    ON_COMMAND(ID_TOOLS_ADFILTER_ADD_POPUP, OnToolsAdFilterAddPopup)
    ON_COMMAND(ID_TAB_SEND_POPUP_FILTER, OnTabSendPopupFilter)
    ON_COMMAND(ID_GROUPS_SET, OnGroupsSet)
    ON_COMMAND(ID_GROUPS_SAVE_WINDOWS, OnGroupsSaveWindows)
    ON_COMMAND_RANGE(ID_GROUP_OPEN_FIRST, ID_GROUP_OPEN_LAST, OnGroupOpen)
    ON_COMMAND_RANGE(ID_GROUP_ADD_FIRST, ID_GROUP_ADD_LAST, OnGroupAdd)
    ON_COMMAND_RANGE(ID_GROUP_MEMBER_FIRST, ID_GROUP_MEMBER_LAST, OnFavItem)
    ON_MESSAGE(WM_ASK_DIALOG_REQUEST, OnAskDialogRequest)
    ON_MESSAGE(WM_CHECK_DIALOG_FILTER, OnCheckDialogFilter)
    ON_WM_INITMENUPOPUP()
    ON_COMMAND(ID_LINKSBAR_FOLDER, OnLinksbarFolder)
    ON_COMMAND(ID_FAVBAR_FOLDER, OnFavbarFolder)
    ON_MESSAGE(WM_FAVORITES_CHANGED, OnFavoritesChanged)
    ON_COMMAND_RANGE(ID_FAV_ITEM_FIRST, ID_FAV_ITEM_LAST, OnFavItem)
    ON_COMMAND_RANGE(ID_FAV_OPEN_ALL_FIRST, ID_FAV_OPEN_ALL_LAST, OnFavOpenAll)
    ON_COMMAND_RANGE(ID_FAV_ADD_HERE_FIRST, ID_FAV_ADD_HERE_LAST, OnFavAddHere)
    ON_COMMAND(ID_FAVORITES_ADD, OnFavoritesAdd)
    ON_COMMAND(ID_FAVORITES_ORGANIZE, OnFavoritesOrganize)
    ON_COMMAND(ID_FAVORITES_IMPORT, OnFavoritesImport)
    ON_COMMAND(ID_FAVORITES_EXPORT, OnFavoritesExport)
    ON_COMMAND(ID_TAB_SEND_FAVORITE, OnTabSendFavorite)
    ON_COMMAND(ID_FILE_STOP_OPEN_WINDOWS, OnFileStopOpenWindows)
    ON_UPDATE_COMMAND_UI(ID_FILE_STOP_OPEN_WINDOWS, OnUpdateFileStopOpenWindows)
    ON_MESSAGE(WM_TRAY_NOTIFY, OnTrayNotify)
    ON_REGISTERED_MESSAGE(s_uTaskbarCreated, OnTaskbarCreated)
    ON_WM_SYSCOMMAND()
    ON_MESSAGE(WM_HOTKEY, OnHotKey)
    ON_COMMAND(ID_FILE_HIDE_SHOW, OnFileHideShow)
    ON_REGISTERED_MESSAGE(g_uMshMouseWheel, OnMouseWheelRoll)
    ON_WM_MOUSEWHEEL()
    ON_MESSAGE(WM_APPCOMMAND, OnAppCommand)
    // ---- quick keys and aliases
    ON_COMMAND_RANGE(ID_QUICKKEY_F2, ID_QUICKKEY_F12, OnQuickKey)
    ON_COMMAND(ID_TOOLS_QUICKKEY_ENABLE, OnToolsQuickKeyEnable)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_QUICKKEY_ENABLE, OnUpdateToolsQuickKeyEnable)
    ON_COMMAND(ID_TOOLS_QUICKKEY_SET, OnToolsQuickKeySet)
    ON_COMMAND(ID_TOOLS_ALIAS_ENABLE, OnToolsAliasEnable)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_ALIAS_ENABLE, OnUpdateToolsAliasEnable)
    ON_COMMAND(ID_TOOLS_ALIAS_SET, OnToolsAliasSet)
    ON_COMMAND(ID_TAB_ASSIGN_QUICKKEY, OnTabAssignQuickKey)
    ON_COMMAND(ID_TAB_ASSIGN_ALIAS, OnTabAssignAlias)

    // ---- new-page and Up commands
    ON_WM_DROPFILES()
    ON_COMMAND(ID_FILE_NEW_CURRENT, OnFileNewCurrent)
    ON_COMMAND(ID_FILE_NEW_SELECTED_TEXT, OnFileNewSelectedText)
    ON_COMMAND(ID_FILE_NEW_SELECTED_LINKS, OnFileNewSelectedLinks)
    ON_COMMAND(ID_FILE_NEW_CURRENT_ROOT, OnFileNewCurrentRoot)
    ON_COMMAND(ID_FILE_NEW_CURRENT_UP, OnFileNewCurrentUp)
    ON_COMMAND(ID_VIEW_GO_HOME, OnViewGoHome)
    ON_COMMAND(ID_FILE_NEW_WINDOW, OnFileNewWindow)
    ON_COMMAND(ID_VIEW_GO_UP, OnViewGoUp)
    ON_COMMAND_RANGE(ID_GO_UP_FIRST, ID_GO_UP_LAST, OnGoUp)
    ON_COMMAND(ID_FILE_OPEN_URL, OnFileOpenUrl)
    ON_COMMAND(ID_OPEN_LINKS_IN_NEW_WINDOW, OnOpenLinksInNewWindow)
    ON_UPDATE_COMMAND_UI(ID_OPEN_LINKS_IN_NEW_WINDOW, OnUpdateOpenLinksInNewWindow)
    ON_COMMAND(ID_ACTIVATE_NEW_WINDOW, OnActivateNewWindow)
    ON_UPDATE_COMMAND_UI(ID_ACTIVATE_NEW_WINDOW, OnUpdateActivateNewWindow)
    ON_COMMAND(ID_NEW_TO_NEXT, OnNewToNext)
    ON_UPDATE_COMMAND_UI(ID_NEW_TO_NEXT, OnUpdateNewToNext)

    // ---- dragged links and text
    ON_COMMAND(ID_FILE_NEW_CLIPBOARD, OnFileNewClipboard)

    // ---- page commands, auto scroll and auto refresh
    ON_COMMAND_RANGE(ID_TOOLS_AUTOSCROLL_SLOW, ID_TOOLS_AUTOSCROLL_FAST, OnToolsAutoScrollSpeed)
    ON_COMMAND(ID_TOOLS_AUTOSCROLL_MOUSE_SPEED, OnToolsAutoScrollMouseSpeed)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_AUTOSCROLL_MOUSE_SPEED, OnUpdateToolsAutoScrollMouseSpeed)
    ON_COMMAND(ID_TOOLS_AUTOSCROLL_ALL, OnToolsAutoScrollAll)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_AUTOSCROLL_ALL, OnUpdateToolsAutoScrollAll)
    ON_COMMAND_RANGE(ID_TOOLS_AUTOSCROLL_ONE_LINE, ID_TOOLS_AUTOSCROLL_ONE_PAGE, OnToolsAutoScrollPage)

    // ---- the side bar
    ON_WM_DESTROY()
    ON_COMMAND(ID_VIEW_SIDEBAR_FAVORITES, OnViewSidebarFavorites)
    ON_COMMAND(ID_VIEW_SIDEBAR_RESOURCE, OnViewSidebarResource)
    ON_UPDATE_COMMAND_UI(ID_VIEW_SIDEBAR_HISTORY, OnUpdateViewSidebar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_SIDEBAR_FAVORITES, OnUpdateViewSidebar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_SIDEBAR_FOLDER, OnUpdateViewSidebar)
    ON_UPDATE_COMMAND_UI(ID_VIEW_SIDEBAR_RESOURCE, OnUpdateViewSidebar)
    ON_COMMAND(ID_TAB_AUTO_SAVE, OnTabAutoSave)
    ON_COMMAND(ID_TAB_AUTO_SAVE_SORT, OnTabAutoSaveSort)
    ON_COMMAND(ID_FILE_AUTO_SAVE_ALL, OnFileAutoSaveAll)
    ON_UPDATE_COMMAND_UI(ID_FILE_AUTO_SAVE_ALL, OnUpdateFileAutoSaveAll)
    ON_COMMAND_RANGE(ID_SORT_SAVE_FOLDER_FIRST, ID_SORT_SAVE_FOLDER_LAST, OnSortSaveFolder)
    ON_COMMAND(ID_FILE_SAVE_WHOLE_CONTENT, OnFileSaveWholeContent)
    ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_WHOLE_CONTENT, OnUpdateHavePages)
    ON_MESSAGE(WM_SAVE_WHOLE_CONTENT_FAILED, OnSaveWholeContentFailed)

    // ---- page display and browser settings
    ON_COMMAND_RANGE(ID_VIEW_ENCODE_WESTERN_EUROPEAN, ID_VIEW_ENCODE_JAPANESE_SHIFT_JIS, OnEncoding)
    ON_COMMAND_RANGE(ID_VIEW_ENCODE_JAPANESE_EUC, ID_VIEW_ENCODE_JAPANESE_AUTO, OnEncoding)
    ON_COMMAND_RANGE(ID_VIEW_ENCODE_KOREAN_AUTO, ID_VIEW_ENCODE_HZ, OnEncoding)
    ON_COMMAND(ID_VIEW_ENCODE_AUTO_SELECT, OnViewEncodeAutoSelect)
    ON_UPDATE_COMMAND_UI(ID_VIEW_ENCODE_AUTO_SELECT, OnUpdateViewEncodeAutoSelect)
    ON_COMMAND(ID_FILE_WORK_OFFLINE, OnFileWorkOffline)
    ON_UPDATE_COMMAND_UI(ID_FILE_WORK_OFFLINE, OnUpdateFileWorkOffline)
    ON_COMMAND(ID_TOOLS_DLCTL_NO_ANIMATIONS, OnToolsDlctlNoAnimations)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_DLCTL_NO_ANIMATIONS, OnUpdateToolsDlctlNoAnimations)
    ON_COMMAND(ID_TOOLS_DLCTL_NO_FLASH, OnToolsDlctlNoFlash)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_DLCTL_NO_FLASH, OnUpdateToolsDlctlNoFlash)
    ON_COMMAND_RANGE(ID_VIEW_TEXTSIZE_LARGEST, ID_VIEW_TEXTSIZE_SMALLEST, OnViewTextSizeLevel)
    ON_COMMAND(ID_TOOLS_BKCOLOR_SET, OnToolsBkcolorSet)
    ON_COMMAND(ID_TOOLS_BKCOLOR_CURRENT, OnToolsBkcolorCurrent)
    ON_COMMAND(ID_TOOLS_BKCOLOR_ALL, OnToolsBkcolorAll)
    ON_COMMAND(ID_TOOLS_BKCOLOR_AUTO, OnToolsBkcolorAuto)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_BKCOLOR_AUTO, OnUpdateToolsBkcolorAuto)
    ON_COMMAND(ID_VIEW_SOURCE, OnViewSource)
    ON_UPDATE_COMMAND_UI(ID_VIEW_SOURCE, OnUpdateHavePages)
    ON_COMMAND(ID_TOOLS_INTERNET_OPTIONS, OnToolsInternetOptions)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_INTERNET_OPTIONS, OnUpdateHavePages)
    ON_COMMAND(ID_TOOLS_SYNCHRONIZE, OnToolsSynchronize)
    ON_COMMAND(ID_TOOLS_OPEN_IN_IE, OnToolsOpenInIE)
    ON_COMMAND(ID_FILE_SEND_PAGE, OnFileSendPage)
    ON_COMMAND(ID_FILE_SEND_LINK, OnFileSendLink)
    ON_COMMAND(ID_TOOLS_EMAIL, OnToolsEmail)
    ON_COMMAND(ID_TOOLS_ADDRESS_BOOK, OnToolsAddressBook)
    ON_COMMAND(ID_EDIT_PAGE, OnEditPage)

    // ---- the History page
    ON_COMMAND(ID_VIEW_SIDEBAR_HISTORY, OnViewSidebarHistory)

    // ---- the Folder page
    ON_COMMAND(ID_VIEW_SIDEBAR_FOLDER, OnViewSidebarFolder)

    // ---- the monitor window
    ON_COMMAND(ID_TOOLS_MONITOR, OnToolsMonitor)
    ON_UPDATE_COMMAND_UI(ID_TOOLS_MONITOR, OnUpdateToolsMonitor)

    // ---- clean-up and default browser
    ON_COMMAND(ID_TOOLS_CLEAN_COOKIES, OnToolsCleanCookies)
    ON_COMMAND(ID_TOOLS_CLEAN_CACHE, OnToolsCleanCache)
    ON_COMMAND(ID_TOOLS_CLEAN_HISTORY, OnToolsCleanHistory)
    ON_COMMAND(ID_TOOLS_CLEAN_TYPED_ADDRESS, OnToolsCleanTypedAddress)
    ON_COMMAND(ID_TOOLS_CLEAN_TYPED_SEARCH, OnToolsCleanTypedSearch)
    ON_COMMAND(ID_TOOLS_CLEAN_UNDO_CLOSE, OnToolsCleanUndoClose)
    ON_COMMAND(ID_TOOLS_CLEAN_ALL, OnToolsCleanAll)
END_MESSAGE_MAP()

CMainFrame::CMainFrame()
{
    m_nVScrollWidth = ::GetSystemMetrics(SM_CXVSCROLL);
    m_nHScrollHeight = ::GetSystemMetrics(SM_CYHSCROLL);
    g_bstrYes = ::SysAllocString(L"yes");
    LoadLngString(g_strIEProxyName, IDS_IE_PROXY_NAME);
}

// Also runs for a frame whose creation failed halfway, so the handles are tested before they are
// released. After a normal close the two icons are already null and are passed over.
CMainFrame::~CMainFrame()
{
    // Comes first, while the members are still intact; whatever waits on a question to this frame
    // can get no answer from it after this point.
    DropDialogQuestions();
    // The pages' proxy is this frame's: it ends with it.
    SetPageEngineProxy("", "");
    // In the usual course MFC has detached the window handle before it deletes the frame, and
    // Windows drops the timers along with the window. This branch serves an object that goes while
    // its window is still attached.
    if (m_hWnd) {
        ::KillTimer(m_hWnd, TIMER_UI_UPDATE);
        ::KillTimer(m_hWnd, TIMER_ANIMATE_ICON);
        ::KillTimer(m_hWnd, TIMER_OPEN_QUEUE);
    }
    // OnClose destroys this icon and sets the handle to null, so it is released here only when the
    // frame ends without having got that far.
    if (m_hIconInsecure)
        ::DestroyIcon(m_hIconInsecure);
    if (m_hIconSecure)
        ::DestroyIcon(m_hIconSecure);
    if (m_hMenuDefault)
        ::DestroyMenu(m_hMenuDefault);
    FreeLngText();
    // The item data is reached through the menu handles, so it has to be freed while the menus
    // still exist. Member destructors run after this body, which makes this the last place for it.
    FreeOwnerDrawData(m_menuTab.m_hMenu, 0);
    FreeOwnerDrawData(m_menuTray.m_hMenu, 0);
    if (m_hBackgroundBitmap)
        ::DeleteObject(m_hBackgroundBitmap);
    ::SysFreeString(g_bstrYes);
    g_bstrYes = nullptr;
    // The test keeps the destruction of one frame from wiping out a pointer that has since been
    // set to another.
    if (g_pMainFrame == this)
        g_pMainFrame = nullptr;
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    // The whole primary screen; LoadSettings moves the frame to its saved place.
    cs.x = 0;
    cs.y = 0;
    cs.cx = ::GetSystemMetrics(SM_CXSCREEN);
    cs.cy = ::GetSystemMetrics(SM_CYSCREEN);
    return CMDIFrameWnd::PreCreateWindow(cs);
}

// Passing null detaches the menu bar from the window but does not destroy the menu, so a handle to
// it stays valid and still has to be freed by its owner.
void CMainFrame::RemoveWindowMenu()
{
    ::SetMenu(m_hWnd, nullptr);
}

// Answers WM_CREATE. A return of -1 makes Windows destroy the half-built window and the creation
// call fail, so a bar that cannot be made ends the start-up. The bars are made in a fixed order,
// and steps that arrange them, such as LoadBandLayout, must stay behind the creation of the last
// one.
int CMainFrame::OnCreate(LPCREATESTRUCT lpcs)
{
    // Set ahead of the base call, so whatever the creation steps below run can already reach the
    // frame through the global.
    g_pMainFrame = this;
    // Sets up OLE for this thread, which has to happen before COM objects are used or a drop
    // target is registered on it. MFC undoes it when the thread ends.
    AfxOleInit();
    // Marks the window a later copy hands its address to.
    ::SetPropA(m_hWnd, AfxGetApp()->m_pszAppName, (HANDLE)1);
    if (CMDIFrameWnd::OnCreate(lpcs) == -1)
        return -1;

    // The rebar is the container for the bands, so it comes before the bars that go into it.
    if (!CreateReBar())
        return -1;
    // The bands are laid out once, when the last is in: not on every insert.
    m_wndReBar.SendMessage(WM_SETREDRAW, FALSE);

    // Read here but applied near the end: the lock works on the finished bands, after
    // LoadBandLayout has placed them.
    m_bLockToolbar = ReadSetting(Settings::LockToolbar);
    // A skin whose folder is missing (on a drive that is not there, say)
    // loads the bitmaps of "default", to which each one falls back, but the
    // setting keeps the user's choice for when the folder is back.
    m_strSkinName = ReadSetting(Settings::SkinName);
    m_dwFullScreenShow = (DWORD)ReadSetting(Settings::FullScreenShow);
    m_dwAutoHideShow = (DWORD)ReadSetting(Settings::AutoHideShow);

    if (!CreateMenuBar())
        return -1;

    m_nTabPos = ReadSetting(Settings::TabPos);
    LoadTabMenu();
    m_menuTray.LoadMenu(IDR_MENU_TRAY);
    BuildTrayMenu();

    if (!CreateSystemBar())
        return -1;
    // Each button index from 0 to WinButtonCount - 1 has a stored switch of its own. They are
    // loaded ahead of RebuildSystemBar, so the bar is built with the user's choice in place.
    for (int i = 0; i < Settings::WinButtonCount; i++)
        m_bWinButtons[i] = ReadSetting(Settings::WinButton, i);
    RebuildSystemBar();

    // The favorites settings from here down to FavShowUrl are loaded before the links bar, the
    // favorites bar and the favorites menu are made. A new setting that affects those three
    // belongs in this group, not after them.
    g_bCompactFavBar = ReadSetting(Settings::CompactFavBar);
    m_nMenuSize = ReadSetting(Settings::MenuSize);
    m_bDisplayOpenAll = ReadSetting(Settings::DisplayOpenAll);
    m_bDisplayAddFav = ReadSetting(Settings::DisplayAddFav);
    m_bShowHiddenFav = ReadSetting(Settings::ShowHiddenFav);
    g_bSingleMenu = ReadSetting(Settings::SingleMenu);
    m_bUseDefaultFavPath = ReadSetting(Settings::UseDefaultFavPath);
    m_strFavPath = ReadSetting(Settings::FavPath);
    m_bUseDefaultLinkPath = ReadSetting(Settings::UseDefaultLinkPath);
    m_strLinkPath = ReadSetting(Settings::LinkPath);
    m_bFavShowUrl = ReadSetting(Settings::FavShowUrl);

    if (!CreateLinksBar() || !CreateFavBar())
        return -1;
    BuildFavoritesMenu();

    if (!CreateMainToolBar())
        return -1;
    // Size, text label and colour choices come in between the creation of the toolbar and the
    // rebuild below, so that the first set of buttons is made with them.
    m_bSmallToolbar = ReadSetting(Settings::SmallToolbar);
    m_bTextLabel = ReadSetting(Settings::TextLabel);
    m_bColorIcon = ReadSetting(Settings::ColorIcon);
    RebuildToolbar(FALSE);
    m_bShowToolbarLabel = ReadSetting(Settings::ShowToolbarLabel);
    m_bShowAddressBarButton = ReadSetting(Settings::ShowAddressBarButton);
    m_bShowSearchBarButton = ReadSetting(Settings::ShowSearchBarButton);
    m_bComboShowIcon = ReadSetting(Settings::ComboShowIcon);

    if (!CreateAddressBar())
        return -1;

    if (!CreateToolsBar())
        return -1;
    // The list of tools is loaded first and the buttons are made second. The search bar below
    // keeps the same order with its engines.
    LoadExternalTools();
    BuildToolsBar();

    if (!CreateSearchBar())
        return -1;
    LoadSearchEngines();
    BuildSearchButtons();

    if (!CreateStatusBar())
        return -1;
    // Loaded without LR_SHARED, so the icons belong to the frame and must be destroyed by it, in
    // OnClose or else in the destructor.
    m_hIconInsecure = (HICON)::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_INSECURE), IMAGE_ICON, 16, 16, 0);
    m_hIconSecure = (HICON)::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDI_SECURE), IMAGE_ICON, 16, 16, 0);
    // The session starts with the insecure state showing, as no page has been opened yet.
    ShowSecureIcon(FALSE);
    // The bar is created in either case and then hidden if the user had it off, so later code can
    // switch it on without creating it.
    if (!ReadSetting(Settings::StatusBarShown))
        ShowStatusBar(FALSE);

    if (!CreateTabReBar())
        return -1;
    // Multi-line, automatic and style choices are read before CreateTabBar, since a tab control's
    // look is largely a matter of window styles given at creation.
    m_bMultiLineTab = ReadSetting(Settings::MultiLineTab);
    m_bAutoTab = ReadSetting(Settings::AutoTab);
    m_nTabStyle = ReadSetting(Settings::TabStyle);
    if (!CreateTabBar())
        return -1;

    // Ends the WM_SETREDRAW pause begun after CreateReBar. Without this the rebar would stay
    // unpainted.
    m_wndReBar.SendMessage(WM_SETREDRAW, TRUE);
    // Must follow the creation of the bars, as a saved position can be given only to a band that
    // exists. The lock comes after it, so that it applies to the restored arrangement.
    LoadBandLayout();
    if (m_bLockToolbar)
        ApplyToolbarLock();
    m_bDisableBackground = ReadSetting(Settings::DisableBackground);
    if (!m_bDisableBackground)
        ApplyBandBackground(FALSE);

    // Works like the status bar above: the band is complete by now and is merely hidden when the
    // setting says so.
    if (!ReadSetting(Settings::TabBandShown))
        ShowTabBand(FALSE);

    EnableAddressAutoComplete();

    // The library is optional. If it does not load, the function pointer stays null and start-up
    // goes on. The "@4" in the export name marks a stdcall function with four bytes of arguments,
    // so the name and the pointer type must agree with that.
    m_hRsrc32 = LoadSystemLibrary("RSRC32.dll");
    if (m_hRsrc32)
        g_pfnGetFreeSystemResources =
            (PFN_GETFREESYSTEMRESOURCES)(void*)::GetProcAddress(m_hRsrc32, "_MyGetFreeSystemResources32@4");

    // Colours are stored as plain integers and cast back. They have to be in the members before
    // ApplyTabBarStyle runs.
    m_crUnSelColor = (COLORREF)ReadSetting(Settings::UnSelColor);
    m_crUnSelFontColor = (COLORREF)ReadSetting(Settings::UnSelFontColor);
    m_crSelFontColor = (COLORREF)ReadSetting(Settings::SelFontColor);
    m_crSepColor = (COLORREF)ReadSetting(Settings::SepColor);
    ApplyTabBarStyle();

    // The hot key needs an existing window, because Windows delivers it as WM_HOTKEY, which the
    // message map sends to OnHotKey. OnClose unregisters it.
    int nModifiers = ReadSetting(Settings::ShowHideModifiers);
    int nKey = ReadSetting(Settings::ShowHideKey);
    RegisterShowHideHotKey((UINT)nModifiers, (UINT)nKey);

    // With the setting off, the list of closed pages starts empty for this session and nothing is
    // read.
    m_bMenuLoadLastClose = ReadSetting(Settings::MenuLoadLastClose);
    if (m_bMenuLoadLastClose)
        LoadUndoCloseList();
    return 0;
}

void CMainFrame::OnEndSession(BOOL bEnding)
{
    // A log-off that was cancelled ends nothing.
    if (!bEnding)
        return;
    // Has to be set before OnClose, since ConfirmClose reads it there.
    g_bEndSession = TRUE;
    // OnClose may destroy the window and delete this object. The handle is copied to a local
    // first, and after the call no member may be touched.
    HWND hWnd = m_hWnd;
    // The saving is done inside this handler because Windows may end the process as soon as
    // WM_ENDSESSION has been answered.
    OnClose();
    // The window still exists if ConfirmClose refused, and then the base handler can run as usual.
    // Otherwise the call has to go through the global theApp, as nothing of the frame is left.
    if (::IsWindow(hWnd))
        CMDIFrameWnd::OnEndSession(bEnding);
    else
        theApp.ExitInstance();  // what the base handler does, for a frame that is gone
}

// Works in a strict order: ask, store what depends on live windows, hide the frame, store the
// session's data, wait for the saving worker, destroy. New saving steps belong before the base
// call at the end, because the object is deleted there.
void CMainFrame::OnClose()
{
    // Nothing has been changed up to here, so a refusal leaves a fully working frame.
    if (!ConfirmClose())
        return;

    // The two stages are guarded separately. An exception here skips the rest of this stage, yet
    // the open pages and settings in the next one still get their turn, and the frame still
    // closes.
    try {
        if (m_hIconInsecure)
            ::DestroyIcon(m_hIconInsecure);
        if (m_hIconSecure)
            ::DestroyIcon(m_hIconSecure);
        // Null tells the destructor that the icons are gone; otherwise it would destroy the same
        // handles a second time.
        m_hIconInsecure = m_hIconSecure = nullptr;
        DeleteTabDropTarget();

        CloseModelessWindows();

        // The timers stop before the library below is freed, and their ids are set to zero because
        // KillTimer leaves the members as they are.
        KillTimer(TIMER_UI_UPDATE);
        KillTimer(TIMER_ANIMATE_ICON);
        m_nUiTimer = m_nAnimTimer = 0;
        // The function pointer refers to code inside the library, so it is cleared in the same
        // step. Left standing, it would lead a caller into unloaded memory.
        if (m_hRsrc32) {
            ::FreeLibrary(m_hRsrc32);
            m_hRsrc32 = nullptr;
            g_pfnGetFreeSystemResources = nullptr;
        }

        SaveWindowState();

        // Reached when the program closes in order. A session cut off before this line leaves the
        // stored flag as it was.
        WriteSetting(Settings::Running, 0);
        WriteSetting(Settings::EnableProxy, m_bEnableProxy);

        // SaveWindowState has left full screen and auto hide by now, so the bands are stored as
        // they stand in normal display.
        SaveBandLayout();
        SaveTabBandVisibility();
        // Has to run before the frame is hidden below. If the frame is already hidden, the stored
        // value stays as it was.
        if (IsWindowVisible())
            WriteSetting(Settings::StatusBarShown, IsStatusBarShown());

        // The window disappears before the slower work of the second stage, so the user does not
        // watch it being done.
        ShowWindow(SW_HIDE);
        UpdateWindow();
        ::UnregisterHotKey(m_hWnd, HOTKEY_ID_SHOW_HIDE);
        // Windows would otherwise leave the icon in the tray after the process ends, until the
        // mouse passes over it.
        DeleteTrayIcon();
    } catch (...) {
    }

    try {
        // The pages have to be recorded while their child frames exist, which is until the base
        // OnClose at the end.
        SaveOpenPages(FALSE);
        // Goes ahead of RunExitCleanUps, so that CleanUndoClose, if the user has it on, comes
        // after the list has been written.
        SaveUndoCloseList();
        RunExitCleanUps();
        CloseExternalTools();
        // The new mask is worked out from the four switches and the old mask. It must be in
        // m_dwEnableFilter before SaveSettings runs.
        m_dwEnableFilter = FiltersToRemember(g_bKillPop != 0, m_bUseUrlFilter != 0, m_bUseDialogFilter != 0,
                                             m_bUseFlyingFilter != 0, m_dwEnableFilter);
        theApp.SaveSettings();
        SaveTypedUrls();
        UnregisterFilterNameSpace();
        CloseDialUpCounter();
    } catch (...) {
    }
    // No worker may outlive the frame it reports to.
    WaitForSaveWholeContent();

    // Destroys the frame (and this object) and ends the message loop.
    CMDIFrameWnd::OnClose();
    // The base call has deleted the object, so this line may touch a global but no member.
    g_pMainFrame = nullptr;
}

// Puts up to three kinds of question, and the first "no" stops the closing. It changes nothing
// itself, so it can be left at any point.
BOOL CMainFrame::ConfirmClose()
{
    // The question stands last in the condition, so the box appears only if the option is on and
    // the session is not ending.
    if (g_bConfirmExit && !g_bEndSession && !AskYesNo(IDS_CONFIRM_EXIT))
        return FALSE;
    // The dialogs are gathered first and asked about afterwards. A message box opened inside the
    // callback would hold up the enumeration while windows come and go.
    std::vector<HWND> downloads;
    ::EnumWindows(CollectDownloadDialog, (LPARAM)&downloads);
    // Asks once for each download box: with three of them there are up to three questions, and
    // with none the loop is skipped.
    for (size_t i = 0; i < downloads.size(); i++) {
        if (!AskYesNo(IDS_CONFIRM_EXIT_DOWNLOADING))
            return FALSE;
    }
    // Pages are checked for loading only when the option is on, and the question follows only if
    // one of them is busy.
    if (g_bConfirmExitDowning && IsAnyPageBusy() && !AskYesNo(IDS_CONFIRM_EXIT_LOADING))
        return FALSE;
    return TRUE;
}

// Treats the three windows alike: store the place while the window exists, destroy the window,
// delete the object, clear the pointer. The order matters, because a destroyed window has no
// rectangle to read.
void CMainFrame::CloseModelessWindows()
{
    CRect rc;
    // An object can exist without a window. In that case nothing is written and the place stored
    // earlier remains.
    if (m_pCollectorDlg && m_pCollectorDlg->m_hWnd) {
        m_pCollectorDlg->GetWindowRect(&rc);
        WriteSetting(Settings::CollectorTop, rc.top);
        WriteSetting(Settings::CollectorLeft, rc.left);
        // Size is stored rather than the right and bottom edges: a window from left 100 to right
        // 500 is written as left 100, width 400.
        WriteSetting(Settings::CollectorWidth, rc.Width());
        WriteSetting(Settings::CollectorHeight, rc.Height());
        m_pCollectorDlg->DestroyWindow();
    }
    // Stands outside the test, so an object without a window is released as well, and deleting
    // null does nothing. It also means the dialog classes must not delete themselves when their
    // window is destroyed.
    delete m_pCollectorDlg;
    m_pCollectorDlg = nullptr;

    if (m_pLinkListDlg && m_pLinkListDlg->m_hWnd) {
        // A width of -1 records that the window was maximized. Top, left and height are not
        // written then, so they keep their last normal values.
        if (m_pLinkListDlg->IsZoomed()) {
            WriteSetting(Settings::LinkListWidth, -1);
        } else {
            m_pLinkListDlg->GetWindowRect(&rc);
            WriteSetting(Settings::LinkListTop, rc.top);
            WriteSetting(Settings::LinkListLeft, rc.left);
            WriteSetting(Settings::LinkListWidth, rc.Width());
            WriteSetting(Settings::LinkListHeight, rc.Height());
        }
        m_pLinkListDlg->DestroyWindow();
    }
    delete m_pLinkListDlg;
    m_pLinkListDlg = nullptr;

    if (m_pMonitorDlg && m_pMonitorDlg->m_hWnd) {
        // Visibility is read before DestroyWindow, after which it would be lost. Only the position
        // follows; the size of this window is not stored.
        WriteSetting(Settings::ShowMonitor, m_pMonitorDlg->IsWindowVisible());
        m_pMonitorDlg->GetWindowRect(&rc);
        WriteSetting(Settings::MonitorTop, rc.top);
        WriteSetting(Settings::MonitorLeft, rc.left);
        m_pMonitorDlg->DestroyWindow();
    }
    delete m_pMonitorDlg;
    m_pMonitorDlg = nullptr;
}

void CMainFrame::SaveWindowState()
{
    // Auto hide and full screen are left first, so that the rectangle
    // written below is the normal one.
    WriteSetting(Settings::AutoHide, m_bAutoHide);
    // Both flags are written before LeaveDisplayModes ends the modes they describe. The other way
    // round, the next start could not tell that they had been on.
    WriteSetting(Settings::FullScreen, m_bFullScreen);
    LeaveDisplayModes();

    // Maximized keeps the last normal rectangle in the file.
    if (IsZoomed()) {
        // Zoomed is the one value written for a maximized frame, so restoring it later still has a
        // normal size to return to.
        WriteSetting(Settings::Zoomed, 1);
    } else if (!IsIconic()) {
        // A minimized frame gets to neither branch and writes nothing, Zoomed included. Windows
        // parks such a window far off the screen, typically at -32000, and storing that would
        // bring the frame back out of sight.
        CRect rc;
        GetWindowRect(&rc);
        WriteSetting(Settings::Zoomed, 0);
        WriteSetting(Settings::WindowTop, rc.top);
        WriteSetting(Settings::WindowLeft, rc.left);
        WriteSetting(Settings::WindowWidth, rc.Width());
        WriteSetting(Settings::WindowHeight, rc.Height());
    }
}

// Each clean-up has its own switch and does not depend on the others. The step runs after the open
// pages and the undo list have been saved, and before SaveSettings and SaveTypedUrls, so those two
// write the state that the cleaning left behind.
void CMainFrame::RunExitCleanUps()
{
    if (m_bCloseCleanCache)
        CleanCache();
    if (m_bCloseCleanCookies)
        CleanCookies();
    if (m_bCloseCleanFormData)
        CleanFormData();
    if (m_bCloseCleanHistory)
        CleanHistory();
    if (m_bCloseCleanTypedAddress)
        CleanTypedAddress();
    if (m_bCloseCleanTypedSearch)
        CleanTypedSearch();
    if (m_bCloseCleanUndoClose)
        CleanUndoClose();
}

// ---- pages

void CMainFrame::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    // The base handler goes first, so MFC has finished its own activation work before the flag and
    // the dialog filter follow.
    CMDIFrameWnd::OnActivate(nState, pWndOther, bMinimized);
    // True for activation by mouse as well as by other means, since both differ from WA_INACTIVE.
    m_bFrameActive = nState != WA_INACTIVE;
    // When the frame loses activation, pWndOther is the window that takes over, which is how a
    // dialog that has just popped up becomes known here. Windows may also pass no window.
    FilterActivatedDialog(nState, pWndOther);
}

// Reading can also write: if no start page is stored, "about:blank" is put in the registry through
// SetIEStartPage as well as returned, so the caller does not get an empty string.
void CMainFrame::GetIEStartPage(CString& strResult)
{
    RegGetPlaceString(RegistryPlaces::StartPage, strResult);
    if (strResult.IsEmpty()) {
        strResult = "about:blank";
        SetIEStartPage(strResult);
    }
}

void CMainFrame::SetIEStartPage(CString strUrl)
{
    RegSetPlaceString(RegistryPlaces::StartPage, strUrl);
}

// Turns three registry strings into a mask of DLCTL flags, one bit for each kind of content that
// is switched on. If the key cannot be opened, all three count as on, which gives 0x10 | 0x20 |
// 0x40 = 0x70.
DWORD CMainFrame::GetIEDownloadFlags()
{
    // A profile without the key has none of the values: everything is on.
    // The three values share one key.
    const RegistryPlace& key = RegistryPlaces::DisplayInlineImages;
    HKEY hKey = nullptr;
    // On failure the handle is set to null explicitly, and both the queries and the closing below
    // test it. The function then goes on with no stored values instead of returning early.
    if (::RegOpenKeyExA(RegistryPlaceRoot(key), RegistryPlaces::EffectiveSubKey(key), 0, KEY_QUERY_VALUE, &hKey) !=
        ERROR_SUCCESS)
        hKey = nullptr;
    // The names are looked up in the one key opened above, so a value that lives under another key
    // cannot simply be added to this table.
    struct {
        const char* name;
        DWORD flag;
    } const kValues[] = {
        {RegistryPlaces::DisplayInlineImages.pszValue, DLCTL_DLIMAGES},
        {RegistryPlaces::DisplayInlineVideos.pszValue, DLCTL_VIDEOS},
        {RegistryPlaces::PlayBackgroundSounds.pszValue, DLCTL_BGSOUNDS},
    };
    DWORD dwFlags = 0;
    for (const auto& value : kValues) {
        // Fresh for each value, so text from the one before cannot carry over.
        char szValue[260] = "";
        // One byte less than the buffer is offered, which leaves room for a terminator. The size
        // must be set again each time, because the query overwrites it with the length it found.
        DWORD cb = sizeof(szValue) - 1;
        DWORD dwType = 0;
        // Counts as stored only if the key is open, the query succeeds and the type is a string. A
        // number, or text longer than 259 bytes, is treated like a value that is not there.
        bool bStored = hKey &&
                       ::RegQueryValueExA(hKey, value.name, nullptr, &dwType, (BYTE*)szValue, &cb) == ERROR_SUCCESS &&
                       (dwType == REG_SZ || dwType == REG_EXPAND_SZ);
        // Registry strings may be stored without a terminator, so one is added. "yes" with its
        // zero comes back as 4 bytes and byte 4 is set; without it, 3 bytes come back and byte 3
        // ends the text.
        if (bStored)
            szValue[cb < sizeof(szValue) ? cb : sizeof(szValue) - 1] = 0;
        // Null stands for "not stored" and is kept apart from an empty string, so that a value
        // that is not there can mean "on".
        if (DownloadSwitchOn(bStored ? szValue : nullptr))
            dwFlags |= value.flag;
    }
    if (hKey)
        ::RegCloseKey(hKey);
    return dwFlags;
}

// Returns null when no page is open or the active child is of another class, so callers have to
// test the result. The IsKindOf check is what makes the static_cast valid.
CChildFrame* CMainFrame::GetActiveChildFrame()
{
    CMDIChildWnd* pChild = MDIGetActive();
    return pChild && pChild->IsKindOf(RUNTIME_CLASS(CChildFrame)) ? static_cast<CChildFrame*>(pChild) : nullptr;
}

// From the last tab to the first.
CChildFrame* CMainFrame::FindTabByFrameName(LPCTSTR lpszFrameName, CChildFrame* pExclude)
{
    // Without a name there is nothing to compare, so no tab matches.
    if (!lpszFrameName)
        return nullptr;
    // With three tabs the order is 2, 1, 0, so if two pages share a frame name the one further to
    // the right wins. With no tabs the loop does not run.
    for (int i = m_nTabCount - 1; i >= 0; i--) {
        CChildFrame* pFrame = GetTabFrame(i);
        // Skips the excluded frame and frames that have no view yet, then compares names exactly,
        // upper and lower case included. Callers should pass a real name, because an empty one
        // equals the target name of a view that has none.
        if (pFrame && pFrame != pExclude && pFrame->m_pView && pFrame->m_pView->m_strTargetFrame == lpszFrameName)
            return pFrame;
    }
    return nullptr;
}
