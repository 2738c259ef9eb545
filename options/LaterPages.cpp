/*
 * Builds these option pages, one on each dialog template, and gives the tab page its check of the
 * two tab widths.
 */
#include "options/LaterPages.h"

#include "app/Language.h"
#include "options/core/OptionsRules.h"
#include "res/resource.h"

CTabProp::CTabProp() : CSAPrefsSubDlg(IDD_TAB_PROP) {}

BOOL CTabProp::ValidatePage()
{
    // The message is attached to the minimum-width field, and what RefuseField returns becomes the
    // page's answer; a pair not refused passes.
    if (TabWidthsRefused(m_nMinTabWidth, m_nMaxTabWidth, m_nFilledMinTabWidth, m_nFilledMaxTabWidth)) {
        CString strWhy;
        LoadLngString(strWhy, IDS_OPTIONS_TAB_MIN_ABOVE_MAX);
        return RefuseField(IDC_TAB_MIN_WIDTH, strWhy);
    }
    return TRUE;
}

CTabStyleProp::CTabStyleProp() : CSAPrefsSubDlg(IDD_TABSTYLE_PROP) {}
CSaveProp::CSaveProp() : CSAPrefsSubDlg(IDD_SAVE_PROP) {}
CDownProp::CDownProp() : CSAPrefsSubDlg(IDD_DOWN_PROP) {}
CFtpProp::CFtpProp() : CSAPrefsSubDlg(IDD_FTP_PROP) {}
CGestureProp::CGestureProp() : CSAPrefsSubDlg(IDD_GESTURE_PROP) {}
CMouseProp::CMouseProp() : CSAPrefsSubDlg(IDD_MOUSE_PROP) {}
COtherProp::COtherProp() : CSAPrefsSubDlg(IDD_OTHER_PROP) {}
