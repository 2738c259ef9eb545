// CSearchBar: the search box (an extended combo in the first slot), the
// Search button with its drop-down, one button per search engine that has
// an icon, and the Highlight and Find in Page buttons.
#pragma once

#include "chrome/BarDropTarget.h"
#include "win/Controls.h"
#include "win/ImageList.h"
#include "win/ToolBar.h"

// The search combo's control id and the bar's commands.
#define IDC_SEARCH_COMBO 0xE803
#define ID_SEARCHBAR_SEARCH 61212
#define ID_SEARCH_ENGINE_FIRST 30208
#define ID_SEARCH_ENGINE_LAST 30719
#define ID_SEARCH_TEXT_ENGINE_FIRST 30720
#define ID_SEARCH_TEXT_ENGINE_LAST 31231
#define ID_TOOLS_FIND_IN_PAGE 33112
#define ID_TOOLS_HIGHLIGHT 33113

class CSearchBar : public CToolBar {
    DECLARE_DYNAMIC(CSearchBar)
public:
    BOOL CreateComboBox();
    CComboBoxEx* GetComboBox() { return &m_wndCombo; }
    // The combo's images and the bar's: "SearchBar.bmp", then one icon per
    // engine whose icon file loads; an engine whose icon does not load
    // loses its icon (in memory).
    void LoadImages();
    // The buttons for the engines that have an icon now.
    void RebuildButtons();

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg BOOL OnEngineTip(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);

    CBarDropTarget m_dropTarget;
    CComboBoxEx m_wndCombo;
    CImageList m_imgCombo;
    CImageList m_imgButtons;
    CString m_strTip;

    DECLARE_MESSAGE_MAP()
};
