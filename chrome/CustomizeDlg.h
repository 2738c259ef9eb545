// CCustomizeDlg: the Customize Toolbar dialog. Two lists of buttons (the
// available ones and the toolbar's, in order) over the list model of the
// toolbar's order, and the three display options. OK writes the order to
// section "ToolBar"; the caller takes the options.
#pragma once

#include "chrome/core/ToolbarButtons.h"
#include "win/Dialog.h"
#include "win/ImageList.h"
#include "win/ListCtrl.h"

#include <memory>
#include <vector>

// Section "ToolBar" as table indices (the toolbar's and the dialog's reading).
std::vector<int> ReadStoredToolbarOrder();
// "B" + i for every value.
void WriteStoredToolbarOrder(const std::vector<int>& values);

class CCustomizeDlg : public CDialog {
    DECLARE_DYNAMIC(CCustomizeDlg)
public:
    explicit CCustomizeDlg(CWnd* pParent = nullptr);

    BOOL m_bColorIcon = TRUE;
    int m_nTextOption = 0;     // 0 no labels, 1 labels, 2 selective on the right
    int m_nIconOption = 0;     // 0 large, 1 small
    CListCtrl m_listAvailable;
    CListCtrl m_listCurrent;
    CString m_strScratch;

    // The rows' item data, for tests and the lists alike.
    const CToolbarCustomizeModel* GetModel() const { return m_pModel.get(); }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnAdd();
    afx_msg void OnRemove();
    afx_msg void OnMoveUp();
    afx_msg void OnMoveDown();
    afx_msg void OnAvailableDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnCurrentDblClk(NMHDR* pNMHDR, LRESULT* pResult);

    DECLARE_MESSAGE_MAP()

private:
    // Fills both lists from the model, selects and shows the rows.
    void FillLists(int nAvailableSel, int nCurrentSel, CListCtrl* pFocus);
    void FillList(CListCtrl& list, const std::vector<int>& rows, int nSel);
    int Selected(CListCtrl& list) const;

    std::unique_ptr<CToolbarCustomizeModel> m_pModel;
    CImageList m_images;
};
