/*
 * Runs the toolbar dialog as a thin view over a list model. The handlers pass selected row numbers
 * to the model, which answers with the row to select next, and both lists are then rebuilt from
 * it; a negative answer leaves them as they are. The model is made in OnInitDialog from the stored
 * order, after the base class has attached the list controls. The new order is written in OnOK,
 * once the options have been taken from the controls.
 */
#include "chrome/CustomizeDlg.h"

#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "res/resource.h"
#include "win/DataExchange.h"

#include <commctrl.h>

namespace {

// The blank closing row of the current list.
const char kBlankRow[] = "                 ";

} // namespace

IMPLEMENT_DYNAMIC(CCustomizeDlg, CDialog)

BEGIN_MESSAGE_MAP(CCustomizeDlg, CDialog)
    ON_BN_CLICKED(IDC_CUSTOMIZE_ADD, OnAdd)
    ON_BN_CLICKED(IDC_CUSTOMIZE_REMOVE, OnRemove)
    ON_BN_CLICKED(IDC_CUSTOMIZE_UP, OnMoveUp)
    ON_BN_CLICKED(IDC_CUSTOMIZE_DOWN, OnMoveDown)
    ON_NOTIFY(NM_DBLCLK, IDC_CUSTOMIZE_AVAILABLE, OnAvailableDblClk)
    ON_NOTIFY(NM_DBLCLK, IDC_CUSTOMIZE_CURRENT, OnCurrentDblClk)
END_MESSAGE_MAP()

CCustomizeDlg::CCustomizeDlg(CWnd* pParent) : CDialog(IDD_CUSTOMIZE, pParent) {}

void CCustomizeDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_CUSTOMIZE_COLOR_ICON, m_bColorIcon);
    // The option is the combo's row number, so the order of the strings added in OnInitDialog
    // gives it its meaning: 1 stands for "Show text labels".
    DDX_CBIndex(pDX, IDC_CUSTOMIZE_TEXT, m_nTextOption);
    DDX_CBIndex(pDX, IDC_CUSTOMIZE_ICON, m_nIconOption);
    DDX_Control(pDX, IDC_CUSTOMIZE_AVAILABLE, m_listAvailable);
    DDX_Control(pDX, IDC_CUSTOMIZE_CURRENT, m_listCurrent);
}

BOOL CCustomizeDlg::OnInitDialog()
{
    // The combo texts come before the data exchange selects them, and before
    // the translation, which may replace them.
    for (const char* pszText : {"No text labels", "Show text labels", "Selective text on right"})
        ::SendDlgItemMessageA(m_hWnd, IDC_CUSTOMIZE_TEXT, CB_ADDSTRING, 0, (LPARAM)pszText);
    for (const char* pszText : {"Large icons", "Small Icons"})
        ::SendDlgItemMessageA(m_hWnd, IDC_CUSTOMIZE_ICON, CB_ADDSTRING, 0, (LPARAM)pszText);
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogCustomize");
    // The base class runs the data exchange, which attaches the two lists; they can't be used
    // above this line.
    if (!CDialog::OnInitDialog())
        return FALSE;

    // Room for 40 images at first, growing by one when more are added.
    m_images.Create(24, 24, ILC_COLORDDB | ILC_MASK, 40, 1);
    if (g_pMainFrame) {
        HBITMAP hBitmap = g_pMainFrame->LoadSkinBitmap("MainTool24.bmp");
        // The image list copies the pixels, with magenta as the transparent colour, so the bitmap
        // is deleted here. Without a bitmap the rows still show their texts.
        if (hBitmap) {
            ::ImageList_AddMasked(m_images, hBitmap, RGB(255, 0, 255));
            ::DeleteObject(hBitmap);
        }
    }
    for (CListCtrl* pList : {&m_listAvailable, &m_listCurrent}) {
        pList->SetExtendedStyle(pList->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
        CRect rc;
        pList->GetClientRect(&rc);
        pList->InsertColumn(0, "", LVCFMT_LEFT, rc.Width() - 25);
        pList->SetImageList(&m_images, LVSIL_SMALL);
    }
    m_pModel = std::make_unique<CToolbarCustomizeModel>(ReadStoredToolbarOrder());
    // Starts on the last row of the current list.
    FillLists(0, (int)m_pModel->Current().size() - 1, &m_listCurrent);
    // FALSE tells the dialog manager that the focus is already set, here by FillLists.
    return FALSE;
}

// Rebuilds a list so that row i shows rows[i]. The handlers rely on this match when they give a
// row number to the model as an index.
void CCustomizeDlg::FillList(CListCtrl& list, const std::vector<int>& rows, int nSel)
{
    list.SendMessage(WM_SETREDRAW, FALSE);
    list.DeleteAllItems();
    for (size_t i = 0; i < rows.size(); i++) {
        int nData = rows[i];
        LVITEM item = {};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = (int)i;
        item.lParam = nData;
        item.iImage = -1;
        if (nData < 0) {
            m_strScratch = kBlankRow;
        } else if (nData == TOOLBAR_SEPARATOR_ENTRY) {
            LoadLngString(m_strScratch, IDS_TOOLBAR_SEPARATOR);
        } else {
            LoadLngString(m_strScratch, g_aToolbarButtons[nData].nString);
            m_strScratch = ToolbarButtonText(m_strScratch);
            item.iImage = g_aToolbarButtons[nData].nImage;
        }
        item.pszText = const_cast<LPTSTR>((LPCTSTR)m_strScratch);
        list.InsertItem(&item);
    }
    // A selection past the end moves to the last row: 7 of 5 rows becomes 4. With no rows it
    // becomes -1 and nothing is selected.
    if (nSel >= (int)rows.size())
        nSel = (int)rows.size() - 1;
    if (nSel >= 0) {
        list.SetItemState(nSel, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        list.EnsureVisible(nSel, FALSE);
    }
    list.SendMessage(WM_SETREDRAW, TRUE);
    list.Invalidate();
}

// Emptying a list drops its selection, so callers read the selected rows first and pass in what to
// select afterwards.
void CCustomizeDlg::FillLists(int nAvailableSel, int nCurrentSel, CListCtrl* pFocus)
{
    FillList(m_listAvailable, m_pModel->Available(), nAvailableSel);
    FillList(m_listCurrent, m_pModel->Current(), nCurrentSel);
    if (pFocus)
        pFocus->SetFocus();
}

// Gives -1 when no row is selected, which the handlers pass on to the model unchecked.
int CCustomizeDlg::Selected(CListCtrl& list) const
{
    return list.GetNextItem(-1, LVNI_SELECTED);
}

void CCustomizeDlg::OnAdd()
{
    int nAvailable = Selected(m_listAvailable);
    int nRow = m_pModel->Add(nAvailable, Selected(m_listCurrent));
    if (nRow < 0)
        return;
    // The available list keeps its row number, not its button: whatever the refill puts on that
    // row is selected.
    FillLists(nAvailable, nRow, &m_listAvailable);
    m_listCurrent.SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CCustomizeDlg::OnRemove()
{
    int nRow = m_pModel->Remove(Selected(m_listCurrent));
    if (nRow >= 0)
        FillLists(Selected(m_listAvailable), nRow, &m_listCurrent);
}

void CCustomizeDlg::OnMoveUp()
{
    int nRow = m_pModel->MoveUp(Selected(m_listCurrent));
    if (nRow >= 0)
        FillLists(Selected(m_listAvailable), nRow, &m_listCurrent);
}

void CCustomizeDlg::OnMoveDown()
{
    int nRow = m_pModel->MoveDown(Selected(m_listCurrent));
    if (nRow >= 0)
        FillLists(Selected(m_listAvailable), nRow, &m_listCurrent);
}

// Acts on the selection, not on the row named in the notification.
void CCustomizeDlg::OnAvailableDblClk(NMHDR*, LRESULT* pResult)
{
    OnAdd();
    *pResult = 0;
}

void CCustomizeDlg::OnCurrentDblClk(NMHDR*, LRESULT* pResult)
{
    OnRemove();
    *pResult = 0;
}

void CCustomizeDlg::OnOK()
{
    // A failed exchange keeps the dialog open with nothing written.
    if (!UpdateData(TRUE))
        return;
    // Every row, the closing -1 last, so that an older longer list ends there.
    WriteStoredToolbarOrder(m_pModel->Values());
    EndDialog(IDOK);
}
