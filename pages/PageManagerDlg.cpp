/*
 * Shows page entries from one of four sources in a list with check boxes and applies what the user
 * does to them. m_nMode is both the tab index and the choice of source, and FillList rebuilds the
 * list from it. For open tabs, m_rowFrames ties rows to windows, and GetRowFrame resolves them
 * when a row is activated or its tab is closed. Edits stay in the list until OnOK, which saves the
 * open pages or opens the ticked rows, and for the undo-close entries also writes the rows back to
 * the main frame.
 */
#include "pages/PageManagerDlg.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "pages/InputDlg.h"
#include "pages/PellbrookView.h"
#include "pages/core/PageLists.h"
#include "res/resource.h"

#include <vector>

namespace {

const int kTitleColumnWidth = 200;

CString LoadText(UINT nID)
{
    CString str;
    LoadLngString(str, nID);
    return str;
}

} // namespace

IMPLEMENT_DYNAMIC(CPageManagerDlg, CDialog)

BEGIN_MESSAGE_MAP(CPageManagerDlg, CDialog)
    ON_BN_CLICKED(IDC_PM_SELECT_ALL, OnSelectAll)
    ON_BN_CLICKED(IDC_PM_SELECT_NONE, OnSelectNone)
    ON_BN_CLICKED(IDC_PM_WORK_OFFLINE, OnWorkOffline)
    ON_BN_CLICKED(IDC_PM_DELETE_SELECTED, OnDeleteSelected)
    ON_BN_CLICKED(IDC_PM_EDIT_URL, OnEditUrl)
    ON_BN_CLICKED(IDC_PM_OPEN_SELECTED, OnOpenSelected)
    ON_BN_CLICKED(IDC_PM_EDIT_TITLE, OnEditTitle)
    ON_BN_CLICKED(IDC_PM_OPEN_CURRENT, OnOpenCurrent)
    ON_BN_CLICKED(IDC_PM_DELETE_CURRENT, OnDeleteCurrent)
    ON_NOTIFY(NM_DBLCLK, IDC_PM_LIST, OnListDblClk)
    ON_NOTIFY(NM_RDBLCLK, IDC_PM_LIST, OnListRDblClk)
    ON_NOTIFY(TCN_SELCHANGE, IDC_PM_TAB, OnTabSelChange)
END_MESSAGE_MAP()

CPageManagerDlg::CPageManagerDlg(CWnd* pParent) : CDialog(IDD_PAGE_MANAGER, pParent) {}

BOOL CPageManagerDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogPageManager");
    CDialog::OnInitDialog();
    m_wndTab.SubclassDlgItem(IDC_PM_TAB, this);
    m_wndList.SubclassDlgItem(IDC_PM_LIST, this);

    m_wndList.SetExtendedStyle(m_wndList.GetExtendedStyle() | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT |
                               LVS_EX_HEADERDRAGDROP);
    CRect rcList;
    m_wndList.GetClientRect(&rcList);
    m_wndList.InsertColumn(0, LoadText(IDS_COLUMN_TITLE), LVCFMT_LEFT, kTitleColumnWidth);
    // A client width of 600 gives this column 370: 200 go to the title and 30 stay free.
    m_wndList.InsertColumn(1, LoadText(IDS_COLUMN_URL), LVCFMT_LEFT, rcList.Width() - 230);

    m_imgTabs.Create(16, 16, ILC_COLOR24 | ILC_MASK, 11, 1);
    if (g_pMainFrame) {
        // The image list copies the pixels, so the bitmap is freed right after. Without a bitmap
        // the list stays empty and the rows have no icon to show.
        if (HBITMAP hBitmap = g_pMainFrame->LoadSkinBitmap("TaskBar.bmp")) {
            ::ImageList_AddMasked(m_imgTabs, hBitmap, RGB(255, 0, 255));
            ::DeleteObject(hBitmap);
        }
    }
    m_wndList.SetImageList(&m_imgTabs, LVSIL_SMALL);

    // The order must follow the PAGEMANAGER_ values 0 to 3, since the tab index is used as the
    // mode.
    const UINT kTabTexts[] = {IDS_PM_LAST_VISITING, IDS_PM_LAST_CLOSED, IDS_PM_CURRENT_VISITING, IDS_PM_CURRENT_CLOSED};
    for (int i = 0; i < 4; i++)
        m_wndTab.InsertItem(i, LoadText(kTabTexts[i]));
    if (m_nMode < PAGEMANAGER_LAST_VISITING || m_nMode > PAGEMANAGER_CURRENT_CLOSED)
        m_nMode = PAGEMANAGER_LAST_VISITING;
    m_wndTab.SetCurSel(m_nMode);
    // SetCurSel sends no TCN_SELCHANGE, so the first fill is called for directly.
    FillList();
    if (m_nMode == PAGEMANAGER_LAST_VISITING)
        OnSelectAll();
    DWORD dwOffline = 0;
    bool bOffline = RegGetPlaceDword(RegistryPlaces::GlobalUserOffline, dwOffline) && dwOffline;
    CheckDlgButton(IDC_PM_WORK_OFFLINE, bOffline ? 1 : 0);
    return TRUE;
}

int CPageManagerDlg::AddRow(int nPos, const CString& strTitle, const CString& strUrl, int nImage)
{
    // The row is addressed by the index InsertItem returns, which is negative on failure and may
    // differ from nPos in a sorted list.
    int nRow = m_wndList.InsertItem(nPos, strTitle, nImage);
    if (nRow >= 0)
        m_wndList.SetItemText(nRow, 1, strUrl);
    return nRow;
}

void CPageManagerDlg::FillList()
{
    m_wndList.DeleteAllItems();
    m_rowFrames.clear();
    std::vector<HWND> frames;
    CMainFrame* pMain = g_pMainFrame;
    switch (m_nMode) {
    case PAGEMANAGER_LAST_VISITING: {
        int i = 0;
        for (const OpenPage& page : ReadOpenPages(theApp.m_strUserDir + "LastVisit.ini"))
            AddRow(i++, page.strTitle, page.strUrl, page.nState);
        break;
    }
    case PAGEMANAGER_LAST_CLOSED:
        // Inserting at 0 turns the order round: entries read as A, B, C are listed as C, B, A.
        for (const ClosedPage& page : ReadClosedPages(theApp.m_strUserDir + "LastClose.ini"))
            AddRow(0, page.strTitle, page.strUrl, TAB_IMAGE_READ);
        break;
    case PAGEMANAGER_CURRENT_VISITING:
        if (!pMain)
            break;
        for (int i = 0; i < pMain->m_nTabCount; i++) {
            CChildFrame* pFrame = pMain->GetTabFrame(i);
            CPellbrookView* pView = pFrame ? pFrame->m_pView : nullptr;
            // Skipped tabs make row numbers differ from tab numbers, which is why the windows are
            // collected in frames.
            if (!pView || pView->m_strUrl.IsEmpty() || pView->m_bClosing)
                continue;
            CString strTitle = pFrame->m_strFixedTitle.IsEmpty() ? pFrame->m_strTitle : pFrame->m_strFixedTitle;
            CString strUrl = pView->m_strUrl;
            // A protected tab shows nothing of itself before its password was given.
            if (pFrame->m_bProtected && g_pLastActiveFrame != pFrame) {
                strTitle.Empty();
                strUrl.Empty();
            }
            AddRow(m_wndList.GetItemCount(), strTitle, strUrl, pView->m_nTabImage);
            frames.push_back(pFrame->m_hWnd);
        }
        break;
    case PAGEMANAGER_CURRENT_CLOSED:
        if (!pMain)
            break;
        for (int nSlot : UndoCloseSlots(pMain->m_nUndoCloseFirst, pMain->m_nUndoCloseEnd))
            AddRow(0, pMain->m_strUndoCloseTitle[nSlot], pMain->m_strUndoCloseUrl[nSlot], TAB_IMAGE_READ);
        break;
    }
    // The map is keyed by item data, not by row number, so a row still finds its window after rows
    // above it were deleted. Numbering waits until the list is complete: the third row gets 2, the
    // key of frames[2].
    m_wndList.RenumberItemData();
    for (size_t i = 0; i < frames.size(); i++)
        m_rowFrames[(DWORD_PTR)i] = frames[i];
}

CChildFrame* CPageManagerDlg::GetRowFrame(int nRow) const
{
    if (nRow < 0 || nRow >= m_wndList.GetItemCount())
        return nullptr;
    auto it = m_rowFrames.find(m_wndList.GetItemData(nRow));
    if (it == m_rowFrames.end())
        return nullptr;
    // The handle of a closed tab is no longer in the permanent map and gives null. The class check
    // covers a handle value since reused by another kind of window.
    CWnd* pWnd = CWnd::FromHandlePermanent(it->second);
    return pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CChildFrame)) ? static_cast<CChildFrame*>(pWnd) : nullptr;
}

int CPageManagerDlg::GetSelectedRow() const
{
    return m_wndList.GetNextItem(-1, LVNI_SELECTED);
}

int CPageManagerDlg::GetRowImage(int nRow) const
{
    LVITEMA item = {};
    item.mask = LVIF_IMAGE;
    item.iItem = nRow;
    m_wndList.SendMessage(LVM_GETITEMA, 0, (LPARAM)&item);
    return item.iImage;
}

void CPageManagerDlg::OpenRow(int nRow)
{
    CMainFrame* pMain = g_pMainFrame;
    CString strUrl = m_wndList.GetItemText(nRow, 1);
    if (!pMain || strUrl.IsEmpty())
        return;
    CChildFrame* pFrame = pMain->OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_HOME, nullptr, nullptr, FALSE);
    if (!pFrame || !pFrame->m_pView)
        return;
    pFrame->m_pView->Navigate(strUrl);
    // The row keeps the lock only as its image, so it is read back from there.
    if (GetRowImage(nRow) == TAB_IMAGE_LOCKED)
        pFrame->m_bLocked = TRUE;
}

void CPageManagerDlg::OpenCheckedRows()
{
    CMainFrame* pMain = g_pMainFrame;
    if (!pMain)
        return;
    // New tabs at the end, so that they keep the list's order.
    int nNewSequence = pMain->m_nNewSequence;
    pMain->m_nNewSequence = 0;
    for (int i = 0; i < m_wndList.GetItemCount(); i++) {
        if (m_wndList.GetCheck(i) == 1)
            OpenRow(i);
    }
    pMain->m_nNewSequence = nNewSequence;
}

void CPageManagerDlg::OnSelectAll()
{
    for (int i = 0; i < m_wndList.GetItemCount(); i++)
        m_wndList.SetCheck(i, TRUE);
}

void CPageManagerDlg::OnSelectNone()
{
    for (int i = 0; i < m_wndList.GetItemCount(); i++)
        m_wndList.SetCheck(i, FALSE);
}

void CPageManagerDlg::OnOpenCurrent()
{
    int nRow = GetSelectedRow();
    if (nRow < 0)
        return;
    // Entries of the other modes are opened anew; an open tab is brought to the front instead.
    if (m_nMode != PAGEMANAGER_CURRENT_VISITING) {
        OpenRow(nRow);
        return;
    }
    CMainFrame* pMain = g_pMainFrame;
    CChildFrame* pFrame = GetRowFrame(nRow);
    if (!pMain || !pFrame)
        return;
    ::SendMessageA(pMain->m_hWndMDIClient, WM_MDIACTIVATE, (WPARAM)pFrame->m_hWnd, 0);
    int nTab = pMain->FindTab(pFrame);
    if (nTab >= 0)
        pMain->SelectTab(nTab);
}

void CPageManagerDlg::OnOpenSelected()
{
    if (m_nMode == PAGEMANAGER_CURRENT_VISITING)
        return;
    OpenCheckedRows();
    // The base OnCancel closes the dialog without going through OnOK, which would open the ticked
    // rows a second time.
    CDialog::OnCancel();
}

void CPageManagerDlg::CloseRowTab(int nRow)
{
    CChildFrame* pFrame = GetRowFrame(nRow);
    if (!pFrame || pFrame->m_bLocked || !pFrame->m_pView || pFrame->m_pView->m_bClosing)
        return;
    // The flag goes up before the posted message is handled, so a second request for the same tab
    // stops above and FillList leaves the tab out.
    pFrame->m_pView->m_bClosing = TRUE;
    pFrame->PostMessage(WM_CLOSE);
}

void CPageManagerDlg::OnDeleteCurrent()
{
    int nRow = GetSelectedRow();
    if (nRow < 0)
        return;
    // The tab must be closed while the row still exists, because the row's item data leads to the
    // window.
    if (m_nMode == PAGEMANAGER_CURRENT_VISITING)
        CloseRowTab(nRow);
    m_wndList.DeleteItem(nRow);
    int nCount = m_wndList.GetItemCount();
    if (nCount == 0)
        return;
    // With five rows, deleting index 2 selects the next row, which is now at 2; deleting index 4
    // leaves nothing there, so 3 is selected.
    if (nRow >= nCount)
        nRow = nCount - 1;
    m_wndList.SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_wndList.SetFocus();
}

void CPageManagerDlg::OnDeleteSelected()
{
    if (m_nMode == PAGEMANAGER_CURRENT_VISITING) {
        for (int i = 0; i < m_wndList.GetItemCount(); i++) {
            if (m_wndList.GetCheck(i) == 1)
                CloseRowTab(i);
        }
    }
    // Backwards, because a deletion shifts the rows below it: with 1 and 2 ticked, a forward loop
    // would skip the second.
    for (int i = m_wndList.GetItemCount() - 1; i >= 0; i--) {
        if (m_wndList.GetCheck(i) == 1)
            m_wndList.DeleteItem(i);
    }
}

void CPageManagerDlg::EditCell(int nColumn)
{
    int nRow = GetSelectedRow();
    if (nRow < 0)
        return;
    CInputDlg dlg(this);
    dlg.m_strPrompt = LoadText(nColumn == 0 ? IDS_INPUT_TITLE : IDS_INPUT_URL);
    dlg.m_strText = m_wndList.GetItemText(nRow, nColumn);
    // The new text goes into the list alone; an edited address takes effect when the row is opened
    // or written back by OnOK.
    if (dlg.DoModal() == IDOK)
        m_wndList.SetItemText(nRow, nColumn, dlg.m_strText);
}

void CPageManagerDlg::OnEditTitle()
{
    EditCell(0);
}

void CPageManagerDlg::OnEditUrl()
{
    EditCell(1);
}

void CPageManagerDlg::OnWorkOffline()
{
    if (g_pMainFrame)
        g_pMainFrame->SendMessage(WM_COMMAND, ID_FILE_WORK_OFFLINE);
}

void CPageManagerDlg::OnListDblClk(NMHDR*, LRESULT* pResult)
{
    OnOpenCurrent();
    *pResult = 0;
}

void CPageManagerDlg::OnListRDblClk(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    const NMITEMACTIVATE* pInfo = reinterpret_cast<const NMITEMACTIVATE*>(pNMHDR);
    LVHITTESTINFO hit = {};
    hit.pt = pInfo->ptAction;
    m_wndList.SubItemHitTest(&hit);
    // EditCell works on the selected row, so the clicked one is selected first. A click off the
    // rows edits the title of the current selection.
    if (hit.iItem >= 0)
        m_wndList.SetItemState(hit.iItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EditCell(hit.iItem >= 0 && hit.iSubItem == 1 ? 1 : 0);
}

void CPageManagerDlg::OnTabSelChange(NMHDR*, LRESULT* pResult)
{
    m_nMode = m_wndTab.GetCurSel();
    // The refill drops ticks and edits made on the tab just left.
    FillList();
    *pResult = 0;
}

void CPageManagerDlg::OnOK()
{
    m_nMode = m_wndTab.GetCurSel();
    CMainFrame* pMain = g_pMainFrame;
    if (m_nMode == PAGEMANAGER_CURRENT_VISITING) {
        if (pMain)
            pMain->SaveOpenPages(TRUE);
    } else {
        OpenCheckedRows();
    }
    if (m_nMode == PAGEMANAGER_CURRENT_CLOSED && pMain) {
        // The top row becomes the newest entry.
        pMain->m_nUndoCloseFirst = pMain->m_nUndoCloseEnd = 0;
        // FillList put the last slot on top, so adding from the bottom up restores the ring's
        // order: rows C, B, A are added as A, B, C.
        for (int i = m_wndList.GetItemCount() - 1; i >= 0; i--)
            pMain->AddUndoCloseEntry(m_wndList.GetItemText(i, 1), m_wndList.GetItemText(i, 0));
        pMain->BuildUndoCloseMenu();
    }
    EndDialog(IDOK);
}
