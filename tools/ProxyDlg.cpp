/*
 * Runs three dialogs: one edits a single proxy, one picks a server category for import or export,
 * and the large one edits the proxy lists. The large one works on its own copy of the main frame's
 * lists; OK copies it back and Cancel drops it. Its two list views mirror that copy, row n showing
 * entry n, so a change must be made in both. m_bFilling is raised while code changes rows, so that
 * the controls' notifications are not taken for the user's choices. A picked row sets m_strProxy
 * or m_strWebProxy, which the caller reads after OK.
 */
#include "tools/ProxyDlg.h"

#include "app/Language.h"
#include "app/ListRowDrag.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "res/resource.h"
#include "tools/core/ProxyDialogRules.h"
#include "tools/core/ProxyMenuRules.h"
#include "win/DataExchange.h"
#include "win/ImageList.h"

#include <commctrl.h>

#include <utility>
#include <vector>

namespace {

const int kColName = 0;
const int kColUrl = 1;
const int kColSpeed = 2;

CString LoadText(UINT nID)
{
    CString strText;
    LoadLngString(strText, nID);
    return strText;
}

CString Trimmed(CString strText)
{
    strText.Trim();
    return strText;
}

} // namespace

CString ProxySpeedText(int nSpeed)
{
    return ProxySpeedText(nSpeed, LoadText);
}

// ---- CProxyInfoDlg ------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CProxyInfoDlg, CDialog)

INT_PTR (*CProxyInfoDlg::s_pfnAnswer)(CProxyInfoDlg& dlg) = nullptr;

CProxyInfoDlg::CProxyInfoDlg(CWnd* pParent) : CDialog(IDD_PROXY_INFO, pParent) {}

// When s_pfnAnswer is set it answers in place of the window: OnInitDialog and OnOK do not run, and
// the checks in OnOK are not made for the fields it fills in.
INT_PTR CProxyInfoDlg::DoModal()
{
    if (s_pfnAnswer)
        return s_pfnAnswer(*this);
    return CDialog::DoModal();
}

BOOL CProxyInfoDlg::OnInitDialog()
{
    HWND hSpeed = ::GetDlgItem(m_hWnd, IDC_PROXYINFO_SPEED);
    // Speeds 0 to 5 are added in order, because the row number is used as the speed both when the
    // present one is selected here and when OnOK reads the choice.
    for (int i = 0; i < 6; i++)
        ::SendMessageA(hSpeed, CB_ADDSTRING, 0, (LPARAM)(LPCTSTR)ProxySpeedText(i));
    SetDlgItemText(IDC_PROXYINFO_NAME, m_strName);
    SetDlgItemText(IDC_PROXYINFO_URL, m_strUrl);
    // A speed outside 0-5 shows no item and is kept unless one is chosen.
    ::SendMessageA(hSpeed, CB_SETCURSEL, (WPARAM)(m_nSpeed >= 0 && m_nSpeed < 6 ? m_nSpeed : -1), 0);
    CDialog::OnInitDialog();
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogProxyInfo");
    return TRUE;
}

// The members change only after all three checks have passed. A refused entry keeps the dialog
// open, and they still hold the values it was opened with.
void CProxyInfoDlg::OnOK()
{
    CString strName, strUrl;
    GetDlgItemText(IDC_PROXYINFO_NAME, strName);
    GetDlgItemText(IDC_PROXYINFO_URL, strUrl);
    int nSpeed = (int)::SendDlgItemMessageA(m_hWnd, IDC_PROXYINFO_SPEED, CB_GETCURSEL, 0, 0);
    if (strName.IsEmpty()) {
        LngMessageBox(IDS_PROXY_NAME_EMPTY);
        return;
    }
    if (strUrl.IsEmpty()) {
        LngMessageBox(IDS_PROXY_URL_EMPTY);
        return;
    }
    // A user name or password is never kept: the address would carry it into
    // Proxy.ini, the menus and the system's settings.
    if (ProxyAddressHasCredentials(strUrl)) {
        MessageBoxText(LoadText(IDS_PROXY_CREDENTIALS_REFUSED) + "\r\n" + LoadText(IDS_PROXY_CREDENTIALS_HINT),
                       MB_OK | MB_ICONWARNING);
        return;
    }
    m_strName = strName;
    m_strUrl = strUrl;
    // No chosen row gives -1 (CB_ERR), and the speed the caller passed in is kept: 9 stays 9.
    if (nSpeed >= 0)
        m_nSpeed = nSpeed;
    EndDialog(IDOK);
}

// ---- CSelectProxyDlg ----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSelectProxyDlg, CDialog)

CSelectProxyDlg::CSelectProxyDlg(CWnd* pParent) : CDialog(IDD_SELECT_PROXY, pParent) {}

BOOL CSelectProxyDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogSelectProxy");
    CDialog::OnInitDialog();
    HWND hCombo = ::GetDlgItem(m_hWnd, IDC_SELECT_PROXY_NAME);
    // Only server categories are offered, so a row here is not an index into m_categories: if
    // entries 0 and 1 are of another kind and entry 2 is the only server category, it is row 0.
    if (g_pMainFrame) {
        for (const CProxyCategory* pCategory : g_pMainFrame->m_listProxy.m_categories) {
            if (pCategory && pCategory->IsServerCategory())
                ::SendMessageA(hCombo, CB_ADDSTRING, 0, (LPARAM)(LPCTSTR)pCategory->m_strName);
        }
    }
    ::SendMessageA(hCombo, CB_SETCURSEL, 0, 0);
    CheckDlgButton(IDC_SELECT_PROXY_CLEAN, m_bClean ? BST_CHECKED : BST_UNCHECKED);
    if (m_bExport)
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_SELECT_PROXY_CLEAN), FALSE);
    return TRUE;
}

void CSelectProxyDlg::OnOK()
{
    HWND hCombo = ::GetDlgItem(m_hWnd, IDC_SELECT_PROXY_NAME);
    GetDlgItemText(IDC_SELECT_PROXY_NAME, m_strName);
    m_nIndex = (int)::SendMessageA(hCombo, CB_GETCURSEL, 0, 0);
    // A typed name that differs from the chosen row's is a name of its own.
    if (m_nIndex >= 0) {
        int nLength = (int)::SendMessageA(hCombo, CB_GETLBTEXTLEN, (WPARAM)m_nIndex, 0);
        CString strRow;
        if (nLength >= 0) {
            ::SendMessageA(hCombo, CB_GETLBTEXT, (WPARAM)m_nIndex, (LPARAM)strRow.GetBuffer(nLength + 1));
            strRow.ReleaseBuffer();
        }
        if (strRow != m_strName)
            m_nIndex = -1;
    }
    m_bClean = IsDlgButtonChecked(IDC_SELECT_PROXY_CLEAN) == BST_CHECKED;
    EndDialog(IDOK);
}

// ---- CProxyDlg ----------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CProxyDlg, CDialog)

BEGIN_MESSAGE_MAP(CProxyDlg, CDialog)
    ON_BN_CLICKED(IDC_PROXY_INSERT, OnInsertProxy)
    ON_BN_CLICKED(IDC_PROXY_DELETE, OnDeleteProxy)
    ON_BN_CLICKED(IDC_PROXY_EDIT, OnEditProxy)
    ON_BN_CLICKED(IDC_PROXY_CATEGORY_INSERT, OnNewCategory)
    ON_BN_CLICKED(IDC_PROXY_CATEGORY_DELETE, OnDeleteCategory)
    ON_EN_CHANGE(IDC_PROXY_BYPASS, OnChangeByPass)
    ON_NOTIFY(NM_DBLCLK, IDC_PROXY_LIST, OnDblClkProxy)
    ON_NOTIFY(LVN_ENDLABELEDIT, IDC_PROXY_LIST, OnEndLabelEditProxy)
    ON_NOTIFY(LVN_ENDLABELEDIT, IDC_PROXY_CATEGORIES, OnEndLabelEditCategory)
    ON_NOTIFY(UDN_DELTAPOS, IDC_PROXY_MOVE, OnMoveProxy)
    ON_NOTIFY(UDN_DELTAPOS, IDC_PROXY_CATEGORY_MOVE, OnMoveCategory)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_PROXY_CATEGORIES, OnCategoryItemChanged)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_PROXY_LIST, OnProxyItemChanged)
    ON_NOTIFY(LVN_BEGINDRAG, IDC_PROXY_LIST, OnBeginDragProxy)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
END_MESSAGE_MAP()

CProxyDlg::CProxyDlg(CWnd* pParent) : CDialog(IDD_PROXY, pParent) {}

CProxyDlg::~CProxyDlg()
{
    delete m_pDragImage;
    delete m_pCategoryImages;
    delete m_pList;
}

// Null once the working copy is gone, and the callers rely on null also for the index -1, which
// means that no category is shown. Notifications can still come after OnOK or OnCancel has deleted
// the copy.
CProxyCategory* CProxyDlg::ShownCategory() const
{
    return m_pList ? m_pList->GetAt(m_nShownCategory) : nullptr;
}

BOOL CProxyDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogProxy");
    CDialog::OnInitDialog();
    delete m_pList;
    // A copy, so that edits to the lists do not reach the menus or the saved file before OK.
    // Without a main frame the dialog starts empty.
    m_pList = g_pMainFrame ? new CProxyList(g_pMainFrame->m_listProxy) : new CProxyList;
    CheckDlgButton(IDC_PROXY_ENABLE, m_bEnableProxy ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_PROXY_ENABLE_WEB, m_bEnableWebProxy ? BST_CHECKED : BST_UNCHECKED);

    m_wndCategories.SubclassDlgItem(IDC_PROXY_CATEGORIES, this);
    m_wndProxies.SubclassDlgItem(IDC_PROXY_LIST, this);
    m_wndCategories.SetExtendedStyle(m_wndCategories.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    CRect rc;
    m_wndCategories.GetClientRect(&rc);
    m_wndCategories.InsertColumn(0, "", LVCFMT_LEFT, rc.Width());
    m_pCategoryImages = new CImageList;
    if (m_pCategoryImages->Create(IDB_PROXY_CATEGORY, 16, 1, RGB(255, 0, 255)))
        m_wndCategories.SetImageList(m_pCategoryImages, LVSIL_SMALL);

    m_wndProxies.SetExtendedStyle(m_wndProxies.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_wndProxies.SetBkColor(::GetSysColor(COLOR_WINDOW));
    m_wndProxies.GetWindowRect(&rc);
    m_wndProxies.InsertColumn(kColName, LoadText(IDS_SEARCH_COLUMN_NAME), LVCFMT_LEFT, 110);
    // The three columns take 110 + (width - 180) + 50, which is 20 pixels less than the window: at
    // 500 wide the address gets 320 and 20 stay free.
    m_wndProxies.InsertColumn(kColUrl, LoadText(IDS_COLUMN_URL), LVCFMT_LEFT, rc.Width() - 180);
    m_wndProxies.InsertColumn(kColSpeed, LoadText(IDS_PROXY_COLUMN_SPEED), LVCFMT_LEFT, 50);

    m_bFilling = TRUE;
    for (int i = 0; i < m_pList->GetSize(); i++) {
        const CProxyCategory* pCategory = m_pList->GetAt(i);
        m_wndCategories.InsertItem(i, pCategory->m_strName, pCategory->IsServerCategory() ? 1 : 0);
    }
    m_bFilling = FALSE;
    // The caller's m_nProxyCategory chooses the first category shown. If there is none at that
    // index, the proxy list stays empty and the bypass field is disabled.
    m_nShownCategory = m_nProxyCategory;
    if (ShownCategory())
        ShowCategory(m_nShownCategory);
    else
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PROXY_BYPASS), FALSE);
    m_bFilling = TRUE;
    if (m_nShownCategory >= 0 && m_nShownCategory < m_wndCategories.GetItemCount())
        m_wndCategories.SetItemState(m_nShownCategory, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_bFilling = FALSE;
    // OnCategoryItemChanged ignores the next notification, whatever causes it, and clears the
    // flag.
    m_bSkipCategoryChange = TRUE;
    return TRUE;
}

// Returns the row the control really used, or -1; callers go on with that number, not the one they
// asked for. Only the control changes here: the matching item must be in the category already or
// be inserted by the caller.
int CProxyDlg::InsertProxyRow(int nRow, const ProxyItem& item)
{
    nRow = m_wndProxies.InsertItem(nRow, item.m_strName);
    if (nRow < 0)
        return -1;
    m_wndProxies.SetItemText(nRow, kColUrl, item.m_strAddress);
    m_wndProxies.SetItemText(nRow, kColSpeed, ProxySpeedText(item.m_nSpeed));
    return nRow;
}

// Makes the given category the shown one and rebuilds the proxy rows and the bypass field from it.
// An index without a category, such as -1, empties both and disables the field. m_bFilling stays
// up throughout, because selecting a row would otherwise overwrite the chosen proxy and setting
// the field would write back into the category.
void CProxyDlg::ShowCategory(int nIndex)
{
    m_nShownCategory = nIndex;
    CProxyCategory* pCategory = ShownCategory();
    m_bFilling = TRUE;
    // Drawn once filled: a category may hold thousands of proxies.
    m_wndProxies.SendMessage(WM_SETREDRAW, FALSE);
    m_wndProxies.DeleteAllItems();
    if (pCategory) {
        m_wndProxies.SendMessage(LVM_SETITEMCOUNT, (WPARAM)pCategory->GetSize(), LVSICF_NOINVALIDATEALL);
        int nSelect = -1;
        for (int i = 0; i < pCategory->GetSize(); i++) {
            const ProxyItem* pItem = pCategory->GetAt(i);
            int nRow = InsertProxyRow(i, *pItem);
            if (nSelect < 0 && nRow >= 0 &&
                (pItem->m_strAddress == m_strProxy || pItem->m_strAddress == m_strWebProxy))
                nSelect = nRow;
        }
        if (nSelect >= 0) {
            m_wndProxies.SetItemState(nSelect, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            m_wndProxies.EnsureVisible(nSelect, FALSE);
        }
    }
    m_wndProxies.SendMessage(WM_SETREDRAW, TRUE);
    m_wndProxies.Invalidate();
    BOOL bServer = pCategory && pCategory->IsServerCategory();
    SetDlgItemText(IDC_PROXY_BYPASS, bServer ? pCategory->m_strByPass : CString());
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_PROXY_BYPASS), bServer);
    m_bFilling = FALSE;
}

void CProxyDlg::OnCategoryItemChanged(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    BOOL bSkip = m_bSkipCategoryChange;
    m_bSkipCategoryChange = FALSE;
    if (bSkip || m_bFilling)
        return;
    // One click can send several notifications, for the row losing the selection and for the one
    // gaining it. So the selected row is asked for here, and nothing is done when there is none or
    // it is already shown.
    int nRow = m_wndCategories.GetNextItem(-1, LVNI_SELECTED);
    if (nRow >= 0 && nRow != m_nShownCategory)
        ShowCategory(nRow);
}

// The kind of the shown category decides which choice the row changes. For a server,
// m_nProxyCategory is set with the address, so the caller knows which category it came from;
// choosing a web proxy leaves the server choice alone.
void CProxyDlg::OnProxyItemChanged(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    if (m_bFilling)
        return;
    CProxyCategory* pCategory = ShownCategory();
    int nRow = m_wndProxies.GetNextItem(-1, LVNI_SELECTED);
    const ProxyItem* pItem = pCategory ? pCategory->GetAt(nRow) : nullptr;
    if (!pItem)
        return;
    if (pCategory->IsServerCategory()) {
        m_strProxy = pItem->m_strAddress;
        m_nProxyCategory = m_nShownCategory;
    } else {
        m_strWebProxy = pItem->m_strAddress;
    }
}

// Does not raise m_bFilling itself: called without it, the selection counts as the user's and
// OnProxyItemChanged takes the row as the new choice.
void CProxyDlg::SelectProxyRow(int nRow)
{
    if (nRow < 0 || nRow >= m_wndProxies.GetItemCount())
        return;
    m_wndProxies.SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_wndProxies.EnsureVisible(nRow, FALSE);
}

// Unlike SelectProxyRow this raises m_bFilling and lowers it at the end, whatever it was before,
// so code that still needs the flag must raise it again afterwards. The proxy rows do not follow;
// the caller must call ShowCategory or set m_nShownCategory.
void CProxyDlg::SelectCategoryRow(int nRow)
{
    if (nRow < 0 || nRow >= m_wndCategories.GetItemCount())
        return;
    m_bFilling = TRUE;
    m_wndCategories.SetItemState(-1, 0, LVIS_SELECTED);
    m_wndCategories.SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_wndCategories.EnsureVisible(nRow, FALSE);
    m_bFilling = FALSE;
}

void CProxyDlg::OnInsertProxy()
{
    CProxyCategory* pCategory = ShownCategory();
    if (!pCategory)
        return;
    if (m_wndCategories.GetNextItem(-1, LVNI_SELECTED) < 0)
        SelectCategoryRow(m_nShownCategory);
    CProxyInfoDlg dlg(this);
    dlg.m_strUrl = "http://";
    if (dlg.DoModal() != IDOK)
        return;
    ProxyItem item;
    item.m_strName = dlg.m_strName;
    item.m_strAddress = Trimmed(dlg.m_strUrl);
    item.m_nSpeed = dlg.m_nSpeed;
    int nSelected = m_wndProxies.GetNextItem(-1, LVNI_SELECTED);
    // The new row goes below the selected one, or to the end: with row 2 selected it becomes row
    // 3, with none selected among 5 rows it becomes row 5.
    int nAt = nSelected >= 0 ? nSelected + 1 : m_wndProxies.GetItemCount();
    m_bFilling = TRUE;
    int nRow = InsertProxyRow(nAt, item);
    m_bFilling = FALSE;
    if (nRow < 0)
        return;
    // The row is inserted first and its real number used for the category, so that row and item
    // keep the same index; if the control refuses, the category is unchanged.
    pCategory->InsertItem(nRow, item.m_strAddress, item.m_strName, item.m_nSpeed);
    m_wndProxies.EnsureVisible(nRow, FALSE);
    m_wndProxies.SetFocus();
}

void CProxyDlg::OnEditProxy()
{
    CProxyCategory* pCategory = ShownCategory();
    int nRow = m_wndProxies.GetNextItem(-1, LVNI_SELECTED);
    ProxyItem* pItem = pCategory ? pCategory->GetAt(nRow) : nullptr;
    if (!pItem)
        return;
    CProxyInfoDlg dlg(this);
    dlg.m_strName = pItem->m_strName;
    dlg.m_strUrl = pItem->m_strAddress;
    dlg.m_nSpeed = pItem->m_nSpeed;
    if (dlg.DoModal() != IDOK)
        return;
    CString strOld = pItem->m_strAddress;
    pItem->m_strName = dlg.m_strName;
    pItem->m_strAddress = Trimmed(dlg.m_strUrl);
    pItem->m_nSpeed = dlg.m_nSpeed;
    m_wndProxies.SetItemText(nRow, kColName, pItem->m_strName);
    m_wndProxies.SetItemText(nRow, kColUrl, pItem->m_strAddress);
    m_wndProxies.SetItemText(nRow, kColSpeed, ProxySpeedText(pItem->m_nSpeed));
    // The selected row is the one in use: it stays in use under its new address.
    CString& strInUse = pCategory->IsServerCategory() ? m_strProxy : m_strWebProxy;
    if (strInUse == strOld)
        strInUse = pItem->m_strAddress;
}

void CProxyDlg::OnDblClkProxy(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    OnEditProxy();
}

// Removes a row from the control and its item from the category, then moves the choice to the item
// that takes its place. With rows 0 to 3, deleting 1 chooses the old 2; deleting 3 leaves nothing
// behind it and empties the choice. OnLButtonUp uses this too, to complete a move.
void CProxyDlg::DeleteProxyRow(int nRow)
{
    CProxyCategory* pCategory = ShownCategory();
    if (!pCategory || nRow < 0 || nRow >= m_wndProxies.GetItemCount())
        return;
    m_bFilling = TRUE;
    m_wndProxies.DeleteItem(nRow);
    m_bFilling = FALSE;
    pCategory->RemoveAt(nRow);
    CString& strInUse = pCategory->IsServerCategory() ? m_strProxy : m_strWebProxy;
    if (const ProxyItem* pNext = pCategory->GetAt(nRow)) {
        m_bFilling = TRUE;
        SelectProxyRow(nRow);
        m_bFilling = FALSE;
        strInUse = pNext->m_strAddress;
        if (pCategory->IsServerCategory())
            m_nProxyCategory = m_nShownCategory;
    } else {
        strInUse.Empty();
    }
}

void CProxyDlg::OnDeleteProxy()
{
    DeleteProxyRow(m_wndProxies.GetNextItem(-1, LVNI_SELECTED));
}

void CProxyDlg::OnEndLabelEditProxy(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    auto* pInfo = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR);
    CProxyCategory* pCategory = ShownCategory();
    ProxyItem* pItem = pCategory ? pCategory->GetAt(pInfo->item.iItem) : nullptr;
    // Null text means that the editing was cancelled. The result of 0 keeps the control from
    // taking the typed text, so the trimmed name is set explicitly.
    if (!pInfo->item.pszText || !pItem)
        return;
    pItem->m_strName = Trimmed(pInfo->item.pszText);
    m_wndProxies.SetItemText(pInfo->item.iItem, kColName, pItem->m_strName);
}

void CProxyDlg::OnEndLabelEditCategory(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    auto* pInfo = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR);
    CProxyCategory* pCategory = m_pList ? m_pList->GetAt(pInfo->item.iItem) : nullptr;
    if (!pInfo->item.pszText || !pCategory)
        return;
    pCategory->m_strName = Trimmed(pInfo->item.pszText);
    m_wndCategories.SetItemText(pInfo->item.iItem, 0, pCategory->m_strName);
}

void CProxyDlg::OnMoveProxy(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    CProxyCategory* pCategory = ShownCategory();
    int nRow = m_wndProxies.GetNextItem(-1, LVNI_SELECTED);
    int nDelta = reinterpret_cast<NMUPDOWN*>(pNMHDR)->iDelta;
    // A negative step moves up and a positive one down. At either end, or with no selection, one
    // of the two items is missing and nothing moves.
    int nTo = nDelta < 0 ? nRow - 1 : nDelta > 0 ? nRow + 1 : nRow;
    ProxyItem* pFrom = pCategory ? pCategory->GetAt(nRow) : nullptr;
    ProxyItem* pTo = pCategory ? pCategory->GetAt(nTo) : nullptr;
    if (!pFrom || !pTo || nTo == nRow)
        return;
    // The contents change places while both objects stay put, so pTo now holds the moved entry.
    // Moving row 2 down: row 2 is deleted, the old row 3 becomes 2, and the moved entry is
    // inserted as 3.
    std::swap(pFrom->m_strName, pTo->m_strName);
    std::swap(pFrom->m_strAddress, pTo->m_strAddress);
    std::swap(pFrom->m_nSpeed, pTo->m_nSpeed);
    m_bFilling = TRUE;
    m_wndProxies.DeleteItem(nRow);
    nTo = InsertProxyRow(nTo, *pTo);
    SelectProxyRow(nTo);
    m_bFilling = FALSE;
}

void CProxyDlg::OnMoveCategory(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    int nRow = m_wndCategories.GetNextItem(-1, LVNI_SELECTED);
    int nDelta = reinterpret_cast<NMUPDOWN*>(pNMHDR)->iDelta;
    int nTo = nDelta < 0 ? nRow - 1 : nDelta > 0 ? nRow + 1 : nRow;
    if (!m_pList || !m_pList->GetAt(nRow) || !m_pList->GetAt(nTo) || nTo == nRow)
        return;
    m_pList->Swap(nRow, nTo);
    // The number of the chosen server's category must follow the swap: if it was 2 and rows 2 and
    // 3 change places, it becomes 3, and the reverse.
    if (m_nProxyCategory == nRow)
        m_nProxyCategory = nTo;
    else if (m_nProxyCategory == nTo)
        m_nProxyCategory = nRow;
    const CProxyCategory* pMoved = m_pList->GetAt(nTo);
    m_bFilling = TRUE;
    m_wndCategories.DeleteItem(nRow);
    nTo = m_wndCategories.InsertItem(nTo, pMoved->m_strName, pMoved->IsServerCategory() ? 1 : 0);
    m_bFilling = FALSE;
    SelectCategoryRow(nTo);
    m_nShownCategory = nTo;
}

void CProxyDlg::OnNewCategory()
{
    if (!m_pList)
        return;
    CString strBase;
    if (!LoadLngString(strBase, IDS_PROXY_CATEGORY_SERVER))
        strBase = ProxyKindNames().strProxyServer;
    std::vector<CString> rows;
    for (int i = 0; i < m_wndCategories.GetItemCount(); i++)
        rows.push_back(m_wndCategories.GetItemText(i, 0));
    auto* pCategory = new CProxyCategory;
    pCategory->m_strName = NewProxyCategoryName(rows, strBase);
    pCategory->m_strByPass = "<local>";
    m_pList->Add(pCategory);
    m_bFilling = TRUE;
    int nRow = m_wndCategories.InsertItem(m_wndCategories.GetItemCount(), pCategory->m_strName, 1);
    m_bFilling = FALSE;
    if (nRow < 0)
        return;
    SelectCategoryRow(nRow);
    ShowCategory(nRow);
    // A label can be edited only while its list has the focus.
    m_wndCategories.SetFocus();
    m_wndCategories.EditLabel(nRow);
}

void CProxyDlg::OnDeleteCategory()
{
    int nRow = m_wndCategories.GetNextItem(-1, LVNI_SELECTED);
    const CProxyCategory* pCategory = m_pList ? m_pList->GetAt(nRow) : nullptr;
    if (!pCategory)
        return;
    if (LngMessageBox(IDS_PROXY_DELETE_CATEGORY, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!pCategory->IsServerCategory())
        m_strWebProxy.Empty();
    // Indexes above the deleted row drop by one: with the chosen server in category 3, deleting 1
    // makes it 2. Deleting category 3 itself clears the choice.
    if (nRow == m_nProxyCategory) {
        m_strProxy.Empty();
        m_nProxyCategory = -1;
    } else if (m_nProxyCategory > nRow) {
        m_nProxyCategory--;
    }
    m_bFilling = TRUE;
    m_wndCategories.DeleteItem(nRow);
    m_bFilling = FALSE;
    m_pList->RemoveAt(nRow);
    m_nShownCategory = -1;
    int nCount = m_wndCategories.GetItemCount();
    if (nCount == 0) {
        m_nProxyCategory = -1;
        ShowCategory(-1);
    } else {
        // The next category moves into the deleted row's place: of 4, deleting 1 shows the new 1,
        // while deleting 3, the last, shows 0.
        int nShow = nRow < nCount ? nRow : 0;
        SelectCategoryRow(nShow);
        ShowCategory(nShow);
    }
    if (const CProxyCategory* pShown = ShownCategory()) {
        if (pShown->IsServerCategory())
            m_nProxyCategory = m_nShownCategory;
    }
}

void CProxyDlg::OnChangeByPass()
{
    // ShowCategory sets the field itself, which also sends EN_CHANGE; that must not be written
    // back.
    if (m_bFilling)
        return;
    if (CProxyCategory* pCategory = ShownCategory())
        GetDlgItemText(IDC_PROXY_BYPASS, pCategory->m_strByPass);
}

void CProxyDlg::OnBeginDragProxy(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    const NMLISTVIEW* pInfo = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    if (m_bDragging || pInfo->iItem < 0)
        return;
    delete m_pDragImage;
    m_pDragImage = BeginListRowDrag(this, m_wndProxies, pInfo);
    if (!m_pDragImage)
        return;
    m_bDragging = TRUE;
    m_nDragItem = pInfo->iItem;
    m_nDropTarget = -1;
    m_pDropWnd = &m_wndCategories;
}

void CProxyDlg::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_bDragging) {
        CDialog::OnMouseMove(nFlags, point);
        return;
    }
    CPoint pt = point;
    ClientToScreen(&pt);
    m_nDropTarget = TrackListRowDrop(m_wndCategories, pt, m_nDropTarget);
}

void CProxyDlg::EndDrag()
{
    // Lowered first, so that a WM_CAPTURECHANGED sent while the drag is being closed finds no drag
    // to end a second time.
    m_bDragging = FALSE;
    EndListRowDrag(this, m_wndCategories, m_nDropTarget);
}

LRESULT CProxyDlg::OnCaptureChanged(WPARAM, LPARAM lParam)
{
    // Another window took the mouse: the drag ends where it is, dropping nothing.
    if (m_bDragging && (HWND)lParam != m_hWnd) {
        EndDrag();
        m_nDropTarget = -1;
    }
    return 0;
}

void CProxyDlg::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (!m_bDragging) {
        CDialog::OnLButtonUp(nFlags, point);
        return;
    }
    EndDrag();
    CPoint pt = point;
    ClientToScreen(&pt);
    int nTarget = m_nDropTarget;
    m_nDropTarget = -1;
    CProxyCategory* pShown = ShownCategory();
    const ProxyItem* pItem = pShown ? pShown->GetAt(m_nDragItem) : nullptr;
    CProxyCategory* pTarget = m_pList ? m_pList->GetAt(nTarget) : nullptr;
    if (::WindowFromPoint(pt) != m_wndCategories.m_hWnd || !pItem || !pTarget || nTarget == m_nShownCategory)
        return;
    if (pTarget->m_nProxyType != pShown->m_nProxyType) {
        LngMessageBox(IDS_PROXY_CANT_MOVE);
        return;
    }
    // Added to the target first and deleted afterwards, because pItem belongs to the shown
    // category and ends with the deletion. With Ctrl held at the drop the deletion is left out and
    // the entry is in both.
    pTarget->AddItem(pItem->m_strAddress, pItem->m_strName, pItem->m_nSpeed);
    BOOL bCopy = (nFlags & MK_CONTROL) || ::GetKeyState(VK_CONTROL) < 0;
    if (!bCopy)
        DeleteProxyRow(m_nDragItem);
}

void CProxyDlg::OnOK()
{
    // The working copy replaces the main frame's lists here, before the caller sees IDOK;
    // OnToolsProxySet relies on that order.
    if (g_pMainFrame && m_pList)
        g_pMainFrame->m_listProxy.Copy(*m_pList);
    delete m_pList;
    m_pList = nullptr;
    m_bEnableProxy = IsDlgButtonChecked(IDC_PROXY_ENABLE) == BST_CHECKED;
    m_bEnableWebProxy = IsDlgButtonChecked(IDC_PROXY_ENABLE_WEB) == BST_CHECKED;
    CDialog::OnOK();
}

void CProxyDlg::OnCancel()
{
    // Only the copy is dropped. The choice members may have changed already, so the caller must
    // not use them after a cancel.
    delete m_pList;
    m_pList = nullptr;
    CDialog::OnCancel();
}
