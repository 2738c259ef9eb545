// CAddressBar: the address box (an extended combo in the bar's first slot,
// stretched to the bar's width) and its Go button, in a band of the main
// rebar. What Enter and Go do belongs to the main frame.
#pragma once

#include "chrome/BarDropTarget.h"
#include "win/Controls.h"
#include "win/ImageList.h"
#include "win/ToolBar.h"

// The address combo's control id.
#define IDC_ADDRESS_COMBO 0xE801
// The height the bars' combos are made with: the box and its dropped list.
inline constexpr int kComboDropHeight = 450;

class CAddressBar : public CToolBar {
    DECLARE_DYNAMIC(CAddressBar)
public:
    // The combo with its images; the bar becomes a drop target. FALSE when
    // the combo cannot be made.
    BOOL CreateComboBox();
    CComboBoxEx* GetComboBox() { return &m_wndCombo; }
    // The Go button's picture from the skin's "Go.bmp".
    void LoadGoImage();
    // The combo's images from the skin's "FavBar.bmp", or none while the
    // combo shows no icon.
    void LoadImages();
    // The whole text of item nIndex; nothing for a negative index.
    void GetItemText(int nIndex, CString& strText);
    // The first item after nStartAfter whose whole text equals strUrl in
    // any case; -1 when none.
    int FindUrl(int nStartAfter, const CString& strUrl);

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();

    CBarDropTarget m_dropTarget;
    CComboBoxEx m_wndCombo;
    CImageList m_imgCombo;
    CImageList m_imgGo;

    DECLARE_MESSAGE_MAP()
};

// The text of item nIndex of an extended combo, however long; "" when the
// item does not exist.
CString GetComboItemText(CComboBoxEx* pCombo, int nIndex);
// The edit text of an extended combo.
CString GetComboEditText(CComboBoxEx* pCombo);
// Replaces the edit text (and, with nImage >= 0, the edit image).
void SetComboEditText(CComboBoxEx* pCombo, LPCTSTR lpszText, int nImage = -1);
// Loads a 16 x 16 image strip of the skin, magenta transparent, into list.
BOOL LoadSkinImages(CImageList& list, LPCTSTR lpszBitmap, int nInitial);
