// The Tab and Tab Style pages: how the tab bar numbers, sizes and reacts to
// clicks, and its drawing style, position and colours.
#pragma once

#include "options/OptionsDlg.h"
#include "pages/PageTabCtrl.h"
#include "win/ImageList.h"

#include <vector>

// A list or radio value without an entry (a hand-edited file) shows no
// selection and is kept as read; so is a blank-area command no menu holds.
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
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL ValidatePage() override;

private:
    // The commands of the two blank-area lists by entry, kept apart from the
    // lists so that a translation of their texts cannot lose them.
    std::vector<UINT> m_blankLeftCommands;
    std::vector<UINT> m_blankRightCommands;
};

class CTabStyleProp : public CSAPrefsSubDlg {
public:
    CTabStyleProp();
    ~CTabStyleProp() override;

    int m_nTabStyle = 0;              // Normal 0, Flat Tab 1, Flat Button 2
    BOOL m_nTabPos = FALSE;           // 1: tabs at the top
    int m_crUnSelColor = -1;          // -1: the system colour
    int m_crUnSelFontColor = -1;
    int m_crSelFontColor = -1;
    int m_crSepColor = -1;

    // The tab bar as these settings draw it; it stands for no page.
    CPageTabCtrl m_wndPreview;

    // Asks the user for a colour, starting at cr; FALSE when cancelled. The
    // common colour dialog; tests put their own answer here.
    static BOOL (*s_pfnChooseColor)(CWnd* pOwner, COLORREF& cr);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnStyleChanged();
    afx_msg void OnPlaceChanged();
    afx_msg void OnUnselectedTabColor();
    afx_msg void OnUnselectedFontColor();
    afx_msg void OnSelectedFontColor();
    afx_msg void OnSeparatorColor();
    afx_msg void OnDefaultColors();

    DECLARE_MESSAGE_MAP()

private:
    // The colour the user picks for one of the four, handed to the preview.
    void ChooseColor(int& crMember, int nSysColor);
    void ApplyColorsToPreview();

    CImageList m_imgPreview;
};
