/*
 * Shows the main frame's link list as rows with check boxes and acts on the ticked rows or the
 * selected one. AddRows rebuilds the rows from that list through a name or address filter; the
 * commands then read titles and addresses from the rows, so cutting a row leaves the main frame's
 * list untouched. OK outside the filters empties that list and hides the window, while Cancel only
 * hides it. Layout depends on the subclassed controls and the measured toolbar width, which
 * OnInitDialog must have ready first.
 */
#include "pages/LinkListDlg.h"

#include "app/AppMessages.h"
#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "pages/InputDlg.h"
#include "pages/core/LinkList.h"
#include "res/resource.h"

#include <vector>

namespace {

const int kToolBarHeight = 36;
// From the left of "Name:" to the right of the address combo.
const int kFiltersWidth = 245;
// Holds the 20 pixel high name edit, which starts 1 pixel below the row's top.
const int kFilterRowHeight = 23;
const int kTitleColumnWidth = 150;

// An nID of 0 makes a separator. nImage is the picture's position in the toolbar bitmap, so
// reordering the pictures there means changing these numbers.
const struct {
    UINT nID;
    int nImage;
} kButtons[] = {
    {ID_LINKLIST_ALL, 0},  {ID_LINKLIST_NONE, 1},     {ID_LINKLIST_PREVIOUS, 2}, {ID_LINKLIST_NEXT, 3},
    {ID_LINKLIST_ODD, 4},  {ID_LINKLIST_EVEN, 5},     {0, 0},                    {ID_LINKLIST_OPEN, 6},
    {ID_LINKLIST_CUT, 7},  {ID_LINKLIST_COPY_URL, 8}, {ID_LINKLIST_EDIT, 9},     {0, 0},
    {ID_LINKLIST_REFRESH, 10}, {0, 0},
};

const char* const kUrlFilters[] = {
    "",      ".htm", ".html", ".shtm", ".swf",    ".xml",  ".asp",  ".php",  ".php3",
    ".zip",  ".rar", ".exe",  ".mp3",  ".rm",     ".mpg",  ".jpg",  ".gif",  ".png",
    ".bmp",  "mailto:", "http:", "https:", "ftp:", "file:", "javascript:",
};

CString LoadText(UINT nID)
{
    CString str;
    LoadLngString(str, nID);
    return str;
}

CString WindowText(HWND hWnd)
{
    CString s;
    int n = ::GetWindowTextLengthA(hWnd);
    // One more than the length, for the closing NUL. The first length may be larger than the text,
    // so the count returned by GetWindowTextA decides the final size.
    LPTSTR p = s.GetBuffer(n + 1);
    n = ::GetWindowTextA(hWnd, p, n + 1);
    s.ReleaseBuffer(n < 0 ? 0 : n);
    return s;
}

} // namespace

IMPLEMENT_DYNAMIC(CLinkListDlg, CDialog)

BEGIN_MESSAGE_MAP(CLinkListDlg, CDialog)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
    ON_NOTIFY(NM_DBLCLK, IDC_LINKLIST_LIST, OnListDblClk)
    ON_NOTIFY(NM_RDBLCLK, IDC_LINKLIST_LIST, OnListRDblClk)
    ON_CBN_SELCHANGE(IDC_LINKLIST_URL, OnUrlSelChange)
    ON_COMMAND(ID_LINKLIST_ALL, OnAll)
    ON_COMMAND(ID_LINKLIST_NONE, OnNone)
    ON_COMMAND(ID_LINKLIST_PREVIOUS, OnPrevious)
    ON_COMMAND(ID_LINKLIST_NEXT, OnNext)
    ON_COMMAND(ID_LINKLIST_ODD, OnOdd)
    ON_COMMAND(ID_LINKLIST_EVEN, OnEven)
    ON_COMMAND(ID_LINKLIST_OPEN, OnOpen)
    ON_COMMAND(ID_LINKLIST_CUT, OnCut)
    ON_COMMAND(ID_LINKLIST_COPY_URL, OnCopyUrl)
    ON_COMMAND(ID_LINKLIST_EDIT, OnEdit)
    ON_COMMAND(ID_LINKLIST_REFRESH, OnRefresh)
END_MESSAGE_MAP()

CLinkListDlg::CLinkListDlg() : CDialog(IDD_LINK_LIST) {}

CLinkList* CLinkListDlg::Links() const
{
    // The list is a member of the main frame: the pointer is borrowed, must not be deleted, and is
    // null without a frame.
    return g_pMainFrame ? &g_pMainFrame->m_listLinks : nullptr;
}

int CLinkListDlg::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CDialog::OnCreate(lpcs) == -1)
        return -1;
    HICON hIcon = (HICON)::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_LINK_LIST), IMAGE_ICON, 16,
                                      16, 0);
    // FALSE sets the small icon; if loading fails, the window is still created.
    if (hIcon)
        SetIcon(hIcon, FALSE);
    return 0;
}

BOOL CLinkListDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogLinkList");
    CDialog::OnInitDialog();
    m_editName.SubclassDlgItem(IDC_LINKLIST_NAME, this);
    m_comboUrl.SubclassDlgItem(IDC_LINKLIST_URL, this);
    // Subclassed last, because Layout takes this handle as the sign that the other two controls
    // can be moved as well.
    m_wndList.SubclassDlgItem(IDC_LINKLIST_LIST, this);
    for (const char* pszFilter : kUrlFilters)
        m_comboUrl.AddString(pszFilter);

    // CCS_NORESIZE and CCS_NOPARENTALIGN keep the bar from stretching across the window, which
    // leaves room for the filters. If creation fails, m_nToolBarRight stays 0 and the filters
    // start at the left edge.
    if (m_wndToolBar.Create(WS_CHILD | WS_VISIBLE | CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN | TBSTYLE_FLAT |
                                TBSTYLE_TRANSPARENT | TBSTYLE_TOOLTIPS,
                            CRect(0, 0, 100, kToolBarHeight), this, 0xE800)) {
        // The toolbar must know the structure's size before the first button is added.
        m_wndToolBar.SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
        m_wndToolBar.SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(16, 16));
        if (m_imgToolBar.Create(16, 16, ILC_COLORDDB | ILC_MASK, 11, 1)) {
            HBITMAP hBitmap = (HBITMAP)::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_LINK_LIST_TOOLBAR),
                                                    IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
            // ImageList_AddMasked copies the picture and turns magenta transparent, so the bitmap
            // can be deleted right away.
            if (hBitmap) {
                ::ImageList_AddMasked(m_imgToolBar.GetSafeHandle(), hBitmap, RGB(0xFF, 0x00, 0xFF));
                ::DeleteObject(hBitmap);
            }
            // The toolbar keeps only the handle, so the image list is a member and not a local.
            m_wndToolBar.SendMessage(TB_SETIMAGELIST, 0, (LPARAM)m_imgToolBar.GetSafeHandle());
        }
        for (const auto& button : kButtons) {
            TBBUTTON tb = {};
            // -1 stands for no string and remains so for separators.
            tb.iString = -1;
            CString strLabel;
            if (button.nID == 0) {
                tb.fsStyle = TBSTYLE_SEP;
            } else {
                tb.idCommand = (int)button.nID;
                tb.iBitmap = button.nImage;
                tb.fsState = TBSTATE_ENABLED;
                // Each button as wide as its own label keeps the filters beside it.
                tb.fsStyle = TBSTYLE_BUTTON | TBSTYLE_AUTOSIZE;
                // The label: the command string up to its tooltip part.
                strLabel = LoadText(button.nID);
                // The text after the line break becomes the label: "Open links\nOpen" gives
                // "Open". Without a break the whole string is used.
                int nBreak = strLabel.Find('\n');
                if (nBreak >= 0)
                    strLabel = strLabel.Mid(nBreak + 1);
                // The list of strings ends in two NULs.
                CString strAdd = strLabel;
                int nLen = strAdd.GetLength();
                // A label of 4 characters gets 6 bytes, with the NULs at 4 and 5.
                LPTSTR p = strAdd.GetBuffer(nLen + 2);
                p[nLen] = 0;
                p[nLen + 1] = 0;
                // The toolbar copies the string and returns its index, which the button then
                // refers to.
                tb.iString = (INT_PTR)m_wndToolBar.SendMessage(TB_ADDSTRINGA, 0, (LPARAM)p);
                strAdd.ReleaseBuffer(nLen);
            }
            m_wndToolBar.AddButtons(1, &tb);
        }
        m_wndToolBar.SendMessage(TB_AUTOSIZE);
        // Measured only after TB_AUTOSIZE, when the label widths have settled. The last item is a
        // separator, so its right edge already includes a gap before the filters.
        CRect rcLast;
        int nCount = m_wndToolBar.GetButtonCount();
        if (nCount > 0 && m_wndToolBar.GetItemRect(nCount - 1, &rcLast))
            m_nToolBarRight = rcLast.right;
        m_wndToolBar.MoveWindow(0, 0, m_nToolBarRight + 2, kToolBarHeight);
    }
    m_wndList.SetExtendedStyle(m_wndList.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES |
                               LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT);
    m_wndList.SetBkColor(::GetSysColor(COLOR_WINDOW));
    CRect rcList;
    m_wndList.GetClientRect(&rcList);
    m_wndList.InsertColumn(0, LoadText(IDS_COLUMN_TITLE), LVCFMT_LEFT, kTitleColumnWidth);
    // A first width only: Layout sets this column again below.
    m_wndList.InsertColumn(1, LoadText(IDS_COLUMN_URL), LVCFMT_LEFT, rcList.Width() - 180);
    CRect rcClient;
    GetClientRect(&rcClient);
    Layout(rcClient.Width(), rcClient.Height());
    m_wndList.SetFocus();
    // FALSE keeps the dialog manager from moving the focus that was just set.
    return FALSE;
}

void CLinkListDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    Layout(cx, cy);
}

void CLinkListDlg::Layout(int cx, int cy)
{
    // WM_SIZE can arrive during creation, before OnInitDialog has subclassed the controls.
    if (!m_wndList.m_hWnd)
        return;
    // The filters sit right of the toolbar; a window too narrow for them
    // there (a long translation, a small window) gets them on a row of their
    // own under it, so they never leave the window.
    int w = m_nToolBarRight;
    int y = 0;
    int nTop = kToolBarHeight + 1;
    // With the toolbar ending at 500 the filters need 745. In a window 700 wide they move to x 0
    // and y 37, and the list starts at 60 instead of 37.
    if (w > 0 && w + kFiltersWidth > cx) {
        w = 0;
        y = nTop;
        nTop += kFilterRowHeight;
    }
    if (CWnd* pName = GetDlgItem(IDC_LINKLIST_NAME_LABEL))
        pName->MoveWindow(w + 5, y + 5, 40, 14);
    m_editName.MoveWindow(w + 45, y + 1, 80, 20);
    if (CWnd* pUrl = GetDlgItem(IDC_LINKLIST_URL_LABEL))
        pUrl->MoveWindow(w + 125, y + 5, 40, 14);
    // A combo's height is that of its dropped list.
    m_comboUrl.MoveWindow(w + 165, y + 1, 80, 240);
    m_wndList.MoveWindow(0, nTop, cx, cy > nTop ? cy - nTop : 0);
    // At a width of 600 with a title column of 150, the address column gets 420. A negative result
    // becomes 0, because SetColumnWidth reads -1 and -2 as requests for automatic sizing.
    int nUrlWidth = cx - m_wndList.GetColumnWidth(0) - 30;
    m_wndList.SetColumnWidth(1, nUrlWidth > 0 ? nUrlWidth : 0);
}

BOOL CLinkListDlg::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult)
{
    // m_strTip outlives this call, as the tooltip may read its text after the handler has
    // returned.
    return FillLngToolTip(pNMHDR, m_strTip, pResult);
}

void CLinkListDlg::AddRows(bool bByName, const CString& strFilter)
{
    // Nothing may return between here and the matching TRUE, or the list would stay without
    // repainting.
    m_wndList.SendMessage(WM_SETREDRAW, FALSE);
    m_wndList.DeleteAllItems();
    if (CLinkList* pLinks = Links()) {
        int nRow = 0;
        for (int i = 0; i < pLinks->GetSize(); i++) {
            const LinkListEntry* p = pLinks->GetAt(i);
            if (!LinkListMatches(bByName ? p->m_strName : p->m_strUrl, strFilter))
                continue;
            // nRow counts inserted rows, not links: if link 1 of links 0 to 2 does not match, link
            // 2 goes to row 1.
            int n = m_wndList.InsertItem(nRow, p->m_strName);
            if (n < 0)
                continue;
            m_wndList.SetItemText(n, 1, p->m_strUrl);
            nRow++;
        }
    }
    m_wndList.RenumberItemData();
    m_wndList.SendMessage(WM_SETREDRAW, TRUE);
    m_wndList.Invalidate();
    UpdateTitle();
}

void CLinkListDlg::FillList()
{
    AddRows(true, CString());
}

void CLinkListDlg::ApplyFilter()
{
    // The focused filter alone decides and the other one is ignored; with the focus elsewhere the
    // rows stay as they are. The combo's edit part is a child window that takes the focus itself,
    // hence the test of the parent.
    HWND hFocus = ::GetFocus();
    if (!hFocus)
        return;
    if (hFocus == m_editName.m_hWnd)
        AddRows(true, WindowText(m_editName.m_hWnd));
    else if (hFocus == m_comboUrl.m_hWnd || ::GetParent(hFocus) == m_comboUrl.m_hWnd)
        AddRows(false, WindowText(m_comboUrl.m_hWnd));
}

void CLinkListDlg::UpdateTitle()
{
    CString strTitle = LoadText(IDS_LINKLIST_TITLE);
    CString strCounts;
    CLinkList* pLinks = Links();
    // Rows shown, then links in the main frame's list: 12/40 when a filter lets 12 of 40 through.
    strCounts.Format("%d/%d", m_wndList.GetItemCount(), pLinks ? pLinks->GetSize() : 0);
    SetWindowText(strTitle + strCounts);
}

void CLinkListDlg::OnUrlSelChange()
{
    // The notification arrives before the combo's edit part has the new text. It is set here
    // first, because ApplyFilter reads the window text.
    int nSel = m_comboUrl.GetCurSel();
    if (nSel >= 0) {
        CString strItem;
        m_comboUrl.GetLBText(nSel, strItem);
        m_comboUrl.SetWindowText(strItem);
    }
    ApplyFilter();
}

void CLinkListDlg::OnOK()
{
    // Enter in a filter applies it and leaves the window open.
    HWND hFocus = ::GetFocus();
    if (hFocus && (hFocus == m_editName.m_hWnd || hFocus == m_comboUrl.m_hWnd ||
                   ::GetParent(hFocus) == m_comboUrl.m_hWnd)) {
        ApplyFilter();
        return;
    }
    // Only the main frame's links are emptied; the rows remain until AddRows runs again.
    if (CLinkList* pLinks = Links())
        pLinks->RemoveAll();
    ShowWindow(SW_HIDE);
}

void CLinkListDlg::OnCancel()
{
    ShowWindow(SW_HIDE);
}

int CLinkListDlg::GetSelectedRow() const
{
    // Gives the topmost selected row, or -1 when none is selected.
    return m_wndList.GetNextItem(-1, LVNI_SELECTED);
}

void CLinkListDlg::Tick(int kind)
{
    // One value per row: 1 ticks it, 0 clears it and a negative one leaves it alone. So 1, -1, 0
    // ticks row 0, keeps row 1 and clears row 2.
    std::vector<int> ticks = LinkListTicks((LinkTick)kind, m_wndList.GetItemCount(), GetSelectedRow());
    for (size_t i = 0; i < ticks.size(); i++) {
        if (ticks[i] >= 0)
            m_wndList.SetCheck((int)i, ticks[i] == 1);
    }
}

void CLinkListDlg::OnAll() { Tick((int)LinkTick::All); }
void CLinkListDlg::OnNone() { Tick((int)LinkTick::None); }
void CLinkListDlg::OnPrevious() { Tick((int)LinkTick::Previous); }
void CLinkListDlg::OnNext() { Tick((int)LinkTick::Next); }
void CLinkListDlg::OnOdd() { Tick((int)LinkTick::Odd); }
void CLinkListDlg::OnEven() { Tick((int)LinkTick::Even); }

void CLinkListDlg::OnOpen()
{
    CMainFrame* pMain = g_pMainFrame;
    CLinkList* pLinks = Links();
    if (!pMain || !pLinks)
        return;
    // Addresses first: opening pages may change the list.
    std::vector<CString> urls;
    for (int i = 0; i < m_wndList.GetItemCount(); i++) {
        if (m_wndList.GetCheck(i) == 1)
            urls.push_back(m_wndList.GetItemText(i, 1));
    }
    // Without a tick the selected row stands in; with ticks the selection is ignored.
    if (urls.empty()) {
        int nRow = GetSelectedRow();
        if (nRow < 0)
            return;
        urls.push_back(m_wndList.GetItemText(nRow, 1));
    }
    // Copied for the same reason as the addresses: the list's own string could change while the
    // loop is opening pages.
    CString strPageUrl = pLinks->m_strPageUrl;
    for (const CString& strUrl : urls) {
        if (LinkListMayOpen(strPageUrl, strUrl))
            pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, strUrl, nullptr, FALSE);
    }
}

void CLinkListDlg::OnCut()
{
    BOOL bRemoved = FALSE;
    // From the bottom up, because a deletion moves the rows below it: going upwards from row 0,
    // deleting it would put row 1 in its place and skip it.
    for (int i = m_wndList.GetItemCount() - 1; i >= 0; i--) {
        if (m_wndList.GetCheck(i) == 1) {
            m_wndList.DeleteItem(i);
            bRemoved = TRUE;
        }
    }
    // The selected row goes only when no row was ticked. The link stays in the main frame's list,
    // so the next fill can bring it back.
    if (!bRemoved) {
        int nRow = GetSelectedRow();
        if (nRow >= 0)
            m_wndList.DeleteItem(nRow);
    }
    m_wndList.RenumberItemData();
    UpdateTitle();
}

void CLinkListDlg::OnCopyUrl()
{
    int nCount = m_wndList.GetItemCount();
    if (nCount == 0)
        return;
    std::vector<LinkListRow> ticked;
    for (int i = 0; i < nCount; i++) {
        if (m_wndList.GetCheck(i) == 1)
            ticked.push_back({m_wndList.GetItemText(i, 0), m_wndList.GetItemText(i, 1)});
    }
    LinkListRow selected;
    int nRow = GetSelectedRow();
    if (nRow >= 0)
        selected = {m_wndList.GetItemText(nRow, 0), m_wndList.GetItemText(nRow, 1)};
    if (ticked.empty() && nRow < 0)
        return;
    // Ticked and selected rows are both handed over, and LinkListCopyText builds the text from
    // them. GetKeyState is negative while Ctrl is held down.
    CopyTextToClipboard(LinkListCopyText(ticked, nRow >= 0 ? &selected : nullptr, ::GetKeyState(VK_CONTROL) < 0));
}

void CLinkListDlg::ShowInInput(int nRow, int nColumn)
{
    if (nRow < 0)
        return;
    CInputDlg dlg(this);
    dlg.m_strPrompt = LoadText(nColumn == 0 ? IDS_INPUT_TITLE : IDS_INPUT_URL);
    dlg.m_strText = m_wndList.GetItemText(nRow, nColumn);
    // Only shown: the row keeps its text.
    dlg.DoModal();
}

void CLinkListDlg::OnEdit()
{
    // With no row selected this passes -1, which ShowInInput ignores.
    ShowInInput(GetSelectedRow(), 1);
}

void CLinkListDlg::OnRefresh()
{
    // SendMessage returns only after the frame has handled the command, so the frame must still
    // exist until then.
    if (g_pMainFrame)
        g_pMainFrame->SendMessage(WM_COMMAND, ID_TOOLS_LINK_LIST);
}

void CLinkListDlg::OnListDblClk(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    CMainFrame* pMain = g_pMainFrame;
    CLinkList* pLinks = Links();
    // Opens the selected row whatever is ticked, unlike OnOpen.
    int nRow = GetSelectedRow();
    if (!pMain || !pLinks || nRow < 0)
        return;
    CString strUrl = m_wndList.GetItemText(nRow, 1);
    if (LinkListMayOpen(pLinks->m_strPageUrl, strUrl))
        pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, strUrl, nullptr, FALSE);
}

void CLinkListDlg::OnListRDblClk(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    const NMITEMACTIVATE* pInfo = reinterpret_cast<const NMITEMACTIVATE*>(pNMHDR);
    LVHITTESTINFO hit = {};
    hit.pt = pInfo->ptAction;
    // Finds the row and column under the click from its position in the list; iItem is negative
    // when no row was hit.
    m_wndList.SubItemHitTest(&hit);
    if (hit.iItem < 0)
        return;
    // The clicked row is selected, so a following Edit or Open without ticks works on the row just
    // shown.
    m_wndList.SetItemState(hit.iItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Column 0 shows the title; a hit in another column shows the address.
    ShowInInput(hit.iItem, hit.iSubItem == 0 ? 0 : 1);
}
