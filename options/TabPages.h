// The Tab and Tab Style pages: how the tab bar numbers, sizes and reacts to
// clicks, and its drawing style, position and colours.
#pragma once

#include "options/OptionsDlg.h"

class CTabProp : public CSAPrefsSubDlg {
public:
    CTabProp();

    BOOL m_bMultiLineTab = FALSE;
    BOOL m_bAutoTab = FALSE;
    BOOL m_bShowIndex = FALSE;
    BOOL m_bShowDot = FALSE;
    BOOL m_bShowRead = FALSE;
    int m_nClickClose = 0;            // Disable 0, Right Key 1, Left Key 2
    int m_nMaxTabWidth = 0;
    int m_nMinTabWidth = 0;
    int m_nTabSize = 0;               // most characters of a caption
    int m_nAllowDBC = 0;              // tab actions, by list index
    int m_nAllowMC = 0;
    int m_nAllowRC = 0;
    BOOL m_bWheelTab = FALSE;         // [Mouse]
    BOOL m_bWheelOnTab = FALSE;       // [Mouse]
    int m_nLDbClickTabBlank = 0;      // command ids
    int m_nRDbClickTabBlank = 0;
    // The widths as filled: a pair read from the file is not refused unless
    // the user changes it.
    int m_nFilledMaxTabWidth = 0;
    int m_nFilledMinTabWidth = 0;

protected:
    BOOL ValidatePage() override;
};

class CTabStyleProp : public CSAPrefsSubDlg {
public:
    CTabStyleProp();

    int m_nTabStyle = 0;              // Normal 0, Flat Tab 1, Flat Button 2
    BOOL m_nTabPos = FALSE;           // 1: tabs at the top
    int m_crUnSelColor = -1;          // -1: the system colour
    int m_crUnSelFontColor = -1;
    int m_crSelFontColor = -1;
    int m_crSepColor = -1;
};
