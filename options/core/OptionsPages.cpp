/*
 * Holds the fixed table behind the page tree of the options dialog and picks the page that the ad
 * filter command opens on. Callers take the whole table and index it by page number; a row's
 * parent is itself a page number, so the tree is read out of the same array.
 */
#include "options/core/OptionsPages.h"

#include "res/resource.h"

namespace {

// Row n describes page n, so a new row must go in at the place of its enum value. Each parent
// stands above its children: page 3 names page 0, page 17 names page 16. A missing row would still
// compile and leave a zeroed entry at the end, with null texts and page 0 as parent.
const OptionsPageInfo kPages[kOptionsPageCount] = {
    {kPageGeneral, "CGeneralProp", IDS_OPTIONS_GENERAL, -1, IDD_GENERAL_PROP, "DialogGeneralProp"},
    {kPageConfirm, "CConfirmProp", IDS_OPTIONS_CONFIRM, kPageGeneral, IDD_CONFIRM_PROP, "DialogConfirmProp"},
    {kPageStart, "CStartProp", IDS_OPTIONS_START, kPageGeneral, IDD_START_PROP, "DialogStartProp"},
    {kPageDelete, "CDeleteProp", IDS_OPTIONS_DELETE, kPageGeneral, IDD_DELETE_PROP, "DialogDeleteProp"},
    {kPageWindow, "CWindowProp", IDS_OPTIONS_WINDOW, -1, IDD_WINDOW_PROP, "DialogWindowProp"},
    {kPageMenu, "CMenuProp", IDS_OPTIONS_MENU, kPageWindow, IDD_MENU_PROP, "DialogMenuProp"},
    {kPageToolbars, "CToolbarProp", IDS_OPTIONS_TOOLBARS, kPageWindow, IDD_TOOLBAR_PROP, "DialogToolbarProp"},
    {kPageStatusBar, "CStatusBarProp", IDS_OPTIONS_STATUS_BAR, kPageWindow, IDD_STATUSBAR_PROP, "DialogStatusBarProp"},
    {kPageCollector, "CCollectorProp", IDS_OPTIONS_COLLECTOR, kPageWindow, IDD_COLLECTOR_PROP, "DialogCollectorProp"},
    {kPageTab, "CTabProp", IDS_OPTIONS_TAB, -1, IDD_TAB_PROP, "DialogTabProp"},
    {kPageTabStyle, "CTabStyleProp", IDS_OPTIONS_TAB_STYLE, kPageTab, IDD_TABSTYLE_PROP, "DialogTabStyleProp"},
    {kPageSave, "CSaveProp", IDS_SAVE, -1, IDD_SAVE_PROP, "DialogSaveProp"},
    {kPageDownload, "CDownProp", IDS_OPTIONS_DOWNLOAD, -1, IDD_DOWN_PROP, "DialogDownProp"},
    {kPageFtp, "CFtpProp", IDS_OPTIONS_FTP_URL, kPageDownload, IDD_FTP_PROP, "DialogFtpProp"},
    {kPageMouse, "CGestureProp", IDS_OPTIONS_MOUSE, -1, IDD_GESTURE_PROP, "DialogMouseProp"},
    {kPageMouseDrag, "CMouseProp", IDS_OPTIONS_MOUSE_DRAG, kPageMouse, IDD_MOUSE_PROP, "DialogMouseDragProp"},
    {kPagePopupFilter, "CPopupDlg", IDS_OPTIONS_POPUP_FILTER, -1, IDD_POPUP_FILTER, "DialogPopupFilter"},
    {kPageContentFilter, "CUrlFilterProp", IDS_OPTIONS_CONTENT_FILTER, kPagePopupFilter, IDD_CONTENT_FILTER,
     "DialogContentFilter"},
    {kPageElse, "COtherProp", IDS_OPTIONS_ELSE, -1, IDD_OTHER_PROP, "DialogOtherProp"},
};

} // namespace

const OptionsPageInfo* OptionsPageTable()
{
    // The array is static and carries no end marker; callers must stop at kOptionsPageCount.
    return kPages;
}

int AdFilterStartPage(int nLastPage)
{
    // 17 stays 17, while 3, or a number outside the table, gives 16.
    return nLastPage == kPagePopupFilter || nLastPage == kPageContentFilter ? nLastPage : (int)kPagePopupFilter;
}
