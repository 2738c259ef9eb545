#include "options/TabPages.h"

#include "app/Language.h"
#include "options/core/OptionsRules.h"
#include "res/resource.h"

CTabProp::CTabProp() : CSAPrefsSubDlg(IDD_TAB_PROP) {}

BOOL CTabProp::ValidatePage()
{
    if (TabWidthsRefused(m_nMinTabWidth, m_nMaxTabWidth, m_nFilledMinTabWidth, m_nFilledMaxTabWidth)) {
        CString strWhy;
        LoadLngString(strWhy, IDS_OPTIONS_TAB_MIN_ABOVE_MAX);
        return RefuseField(IDC_TAB_MIN_WIDTH, strWhy);
    }
    return TRUE;
}

CTabStyleProp::CTabStyleProp() : CSAPrefsSubDlg(IDD_TABSTYLE_PROP) {}
