/*
 * Runs two option pages, one for popup filters and one for content filters, each with a filter
 * list and an unfilter list edited in place. OnInitDialog copies the main frame's lists into the
 * list controls, and the user then works on the controls alone. OnOK reads the rows back, drops
 * those that cannot be stored, and updates and saves the frame's lists only when something
 * differs. Both pages share CFilterListEditing, whose PreTranslateMessage must see keys before the
 * dialog does and whose m_ending carries the state of a label edit from its start to its end.
 */
#include "options/FilterPages.h"

#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "pages/core/FilterLists.h"
#include "res/resource.h"
#include "win/DataExchange.h"

#include <commctrl.h>

namespace {

// A new row holds this text as soon as Insert adds it, before the user has typed anything.
const char kNewEntry[] = "http://www.";

// The slider's range and steps, in hundredths of a second.
const int kBoundMin = 80;
const int kBoundMax = 160;
// From 80 to 160 in steps of 20 the arrow keys stop at 80, 100, 120, 140 and 160, that is 0.8 to
// 1.6 seconds.
const int kBoundStep = 20;

// What a list's texts store as: an entry that would read back as nothing is
// dropped, for an empty value ends the section when Filter.ini is read.
std::vector<CString> StoredEntries(const std::vector<CString>& texts)
{
    std::vector<CString> entries;
    for (const CString& text : texts) {
        // Order and duplicates are kept, so the result can be compared with the frame's list entry
        // by entry.
        if (FilterEntryReadsBack(text))
            entries.push_back(text);
    }
    return entries;
}

// Call once for each list, after DDX_Control has attached it: a second call would insert another
// column. The width comes from the list's window, so a list 225 pixels wide gets a column of 200.
void InitList(CListCtrl& list, const std::vector<CString>& entries)
{
    CRect rc;
    list.GetWindowRect(&rc);
    list.InsertColumn(0, "", LVCFMT_LEFT, rc.Width() - 25);
    CFilterListEditing::Fill(list, entries);
}

void EnableItems(CWnd* pPage, const int* pIDs, size_t nIDs, BOOL bEnable)
{
    for (size_t i = 0; i < nIDs; i++) {
        // An id with no control in the dialog is skipped.
        if (HWND hWnd = ::GetDlgItem(pPage->m_hWnd, pIDs[i]))
            ::EnableWindow(hWnd, bEnable);
    }
}

// NULL when no label is being edited. The handle is tested first because a message can arrive
// before the list object is attached to its window.
HWND ActiveLabelEdit(const CListCtrl& list)
{
    return list.m_hWnd ? (HWND)list.SendMessage(LVM_GETEDITCONTROL) : nullptr;
}

} // namespace

// ---- the list editing both pages share

void CFilterListEditing::Insert(CListCtrl& list)
{
    // The row is used by the index InsertItem returns, which is negative when the insertion
    // failed.
    int nItem = list.InsertItem(list.GetItemCount(), kNewEntry);
    if (nItem < 0)
        return;
    // The list view needs the focus before it will open a label edit.
    list.SetFocus();
    list.EnsureVisible(nItem, FALSE);
    // The row is already in the list here, so Esc ends the edit but leaves the row with its
    // starting text.
    list.EditLabel(nItem);
}

void CFilterListEditing::Edit(CListCtrl& list)
{
    // Starting from -1 searches from the first row, so with several rows selected the topmost one
    // is edited.
    int nItem = list.GetNextItem(-1, LVNI_SELECTED);
    if (nItem < 0)
        return;
    list.SetFocus();
    list.EditLabel(nItem);
}

void CFilterListEditing::Delete(CListCtrl& list)
{
    int nItem = list.GetNextItem(-1, LVNI_SELECTED);
    if (nItem < 0)
        return;
    list.DeleteItem(nItem);
    // The next row has moved up into nItem, so selecting it lets Delete be pressed repeatedly.
    // Deleting row 1 of three selects the former row 2; deleting row 2 of three leaves a count of
    // 2, and nothing is selected.
    if (nItem < list.GetItemCount())
        list.SetItemState(nItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CFilterListEditing::Fill(CListCtrl& list, const std::vector<CString>& entries)
{
    // Existing rows are replaced, not added to, and appending at the current count keeps the order
    // of entries.
    list.DeleteAllItems();
    for (const CString& entry : entries)
        list.InsertItem(list.GetItemCount(), entry);
}

std::vector<CString> CFilterListEditing::Texts(const CListCtrl& list)
{
    std::vector<CString> texts;
    int nCount = list.GetItemCount();
    // A negative count cast to size_t would ask for an enormous reservation.
    texts.reserve((size_t)(nCount > 0 ? nCount : 0));
    for (int i = 0; i < nCount; i++)
        texts.push_back(list.GetItemText(i, 0));
    return texts;
}

// A zero result lets the edit open; a nonzero one would cancel it. One m_ending serves both lists
// of a page, so each edit must be announced here before OnEndLabelEdit asks how it ended.
void CFilterListEditing::OnBeginLabelEdit(LRESULT* pResult)
{
    m_ending.Begin();
    *pResult = 0;
}

void CFilterListEditing::OnEndLabelEdit(CListCtrl& list, NMHDR* pNMHDR, LRESULT* pResult)
{
    // The item's text is set here, so the list sets nothing itself.
    *pResult = 0;
    // The list view passes a null pszText when it cancelled the edit itself.
    auto* pInfo = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR);
    // Esc ends the edit with the old text kept, whatever text the list hands over.
    if (!m_ending.End() || !pInfo->item.pszText)
        return;
    // The text is read from the edit window while the list still reports one; the notification's
    // own copy is the fallback.
    CString strText;
    if (HWND hEdit = ActiveLabelEdit(list))
        CWnd::FromHandle(hEdit)->GetWindowText(strText);
    else
        strText = pInfo->item.pszText;
    list.SetItemText(pInfo->item.iItem, 0, strText);
}

BOOL CFilterListEditing::PreTranslateMessage(MSG* pMsg, const CListCtrl& list1, const CListCtrl& list2)
{
    // Only key messages matter here; everything else goes on to the dialog's normal handling.
    if (pMsg->message != WM_KEYDOWN && pMsg->message != WM_CHAR)
        return FALSE;
    HWND hEdit = ActiveLabelEdit(list1);
    if (!hEdit)
        hEdit = ActiveLabelEdit(list2);
    // A key meant for another window is left alone even while a label is open.
    if (!hEdit || pMsg->hwnd != hEdit)
        return FALSE;
    // wParam is a virtual key in WM_KEYDOWN but a character in WM_CHAR. Enter is 13 and Esc is 27
    // in both, so one test can serve both messages.
    unsigned vk = (unsigned)pMsg->wParam;
    // This must come before the dispatch below: the key may close the edit during that call, and
    // OnEndLabelEdit then asks m_ending whether to keep the text.
    if (pMsg->message == WM_KEYDOWN)
        m_ending.OnKeyDown(vk);
    if (!m_ending.TakesKey(vk))
        return FALSE;
    // Straight to the edit: the dialogs around it would take Esc as Cancel
    // and Enter as OK.
    ::TranslateMessage(pMsg);
    ::DispatchMessageA(pMsg);
    // The message has already been dispatched, so the caller must not process it again.
    return TRUE;
}

// ---- the Popup Filter page

BEGIN_MESSAGE_MAP(CPopupDlg, CSAPrefsSubDlg)
    ON_BN_CLICKED(IDC_POPFILTER_INSERT, OnInsertFilter)
    ON_BN_CLICKED(IDC_POPFILTER_EDIT, OnEditFilter)
    ON_BN_CLICKED(IDC_POPFILTER_DELETE, OnDeleteFilter)
    ON_BN_CLICKED(IDC_POPFILTER_UN_INSERT, OnInsertUnFilter)
    ON_BN_CLICKED(IDC_POPFILTER_UN_DELETE, OnDeleteUnFilter)
    ON_BN_CLICKED(IDC_POPFILTER_UN_EDIT, OnEditUnFilter)
    ON_NOTIFY(NM_DBLCLK, IDC_POPFILTER_FILTER_LIST, OnDblClkFilter)
    ON_NOTIFY(NM_DBLCLK, IDC_POPFILTER_UNFILTER_LIST, OnDblClkUnFilter)
    ON_NOTIFY(LVN_BEGINLABELEDIT, IDC_POPFILTER_FILTER_LIST, OnBeginLabelEdit)
    ON_NOTIFY(LVN_BEGINLABELEDIT, IDC_POPFILTER_UNFILTER_LIST, OnBeginLabelEdit)
    ON_NOTIFY(LVN_ENDLABELEDIT, IDC_POPFILTER_FILTER_LIST, OnEndLabelEditFilter)
    ON_NOTIFY(LVN_ENDLABELEDIT, IDC_POPFILTER_UNFILTER_LIST, OnEndLabelEditUnFilter)
    ON_BN_CLICKED(IDC_POPFILTER_KILL_POP, OnKillPop)
    ON_BN_CLICKED(IDC_POPFILTER_KILL_LIST, OnKillListWin)
    ON_MESSAGE(WM_VSCROLL, OnVScroll)
END_MESSAGE_MAP()

CPopupDlg::CPopupDlg() : CSAPrefsSubDlg(IDD_POPUP_FILTER) {}

void CPopupDlg::DoDataExchange(CDataExchange* pDX)
{
    CSAPrefsSubDlg::DoDataExchange(pDX);
    // The first exchange attaches the list objects to their windows; until then m_hWnd is null and
    // OnOK leaves the filters alone.
    DDX_Control(pDX, IDC_POPFILTER_UNFILTER_LIST, m_wndUnFilterList);
    DDX_Control(pDX, IDC_POPFILTER_FILTER_LIST, m_wndFilterList);
    DDX_CheckSetting(pDX, IDC_POPFILTER_KILL_AUTO, m_bKillAutoWin);
    DDX_CheckSetting(pDX, IDC_POPFILTER_KILL_DUP, m_bKillDupWin);
    DDX_CheckSetting(pDX, IDC_POPFILTER_KILL_LIST, m_bKillListWin);
    DDX_CheckSetting(pDX, IDC_POPFILTER_KILL_POP, m_bKillPop);
    DDX_CheckSetting(pDX, IDC_POPFILTER_NOT_CONFIRM, m_bNotConfirm);
    DDX_CheckSetting(pDX, IDC_POPFILTER_PLAY_SOUND, m_bPlaySound);
    // Set by OnInitDialog once the slider has its range; read back only when moved.
    if (pDX->m_bSaveAndValidate && m_bBoundMoved)
        DDX_Slider(pDX, IDC_POPFILTER_BOUND, m_nPopupBound);
    DDX_CheckSetting(pDX, IDC_POPFILTER_REFRESH, m_bFilterRefresh);
    DDX_CheckSetting(pDX, IDC_POPFILTER_NOT_CLICK_DIALOG, m_bNotFilterClickDialog);
}

BOOL CPopupDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogPopupFilter");
    // The base call comes before InitList because the lists need their windows and the settings
    // must be in their boxes.
    CSAPrefsSubDlg::OnInitDialog();
    CMainFrame* pFrame = g_pMainFrame;
    // Without a main frame the lists start empty, and OnOK then stores nothing from them.
    InitList(m_wndFilterList, pFrame ? FilterListCopy(pFrame->m_listPopFilter) : std::vector<CString>());
    InitList(m_wndUnFilterList, pFrame ? FilterListCopy(pFrame->m_listPopUnFilter) : std::vector<CString>());
    EnablePopupOptions(m_bKillPop);
    // The range has to be set before the position, because a trackbar clamps the position to its
    // current range. With the default range of 0 to 100, a setting of 140 would show as 100.
    HWND hSlider = ::GetDlgItem(m_hWnd, IDC_POPFILTER_BOUND);
    ::SendMessage(hSlider, TBM_SETRANGE, TRUE, MAKELPARAM(kBoundMin, kBoundMax));
    ::SendMessage(hSlider, TBM_SETLINESIZE, 0, kBoundStep);
    ::SendMessage(hSlider, TBM_SETPAGESIZE, 0, kBoundStep);
    ::SendMessage(hSlider, TBM_SETTICFREQ, kBoundStep, 0);
    ::SendMessage(hSlider, TBM_SETPOS, TRUE, m_nPopupBound);
    // Cleared last, so that only a later move by the user counts. A setting of 200 shows as 160
    // but stays 200 unless the slider is moved.
    m_bBoundMoved = FALSE;
    return TRUE;
}

// bEnable governs only the three boxes below; the list controls follow the KILL_LIST box.
void CPopupDlg::EnablePopupOptions(BOOL bEnable)
{
    static const int kIDs[] = {IDC_POPFILTER_KILL_AUTO, IDC_POPFILTER_KILL_DUP, IDC_POPFILTER_KILL_LIST};
    EnableItems(this, kIDs, sizeof(kIDs) / sizeof(kIDs[0]), bEnable);
    // The box as it stands: the user may have changed it since the page opened.
    EnableListControls(::IsDlgButtonChecked(m_hWnd, IDC_POPFILTER_KILL_LIST) == BST_CHECKED);
}

void CPopupDlg::EnableListControls(BOOL bEnable)
{
    static const int kIDs[] = {IDC_POPFILTER_FILTER_LIST,    IDC_POPFILTER_INSERT,      IDC_POPFILTER_DELETE,
                               IDC_POPFILTER_EDIT,           IDC_POPFILTER_UNFILTER_LABEL, IDC_POPFILTER_UNFILTER_LIST,
                               IDC_POPFILTER_UN_INSERT,      IDC_POPFILTER_UN_DELETE,   IDC_POPFILTER_UN_EDIT};
    EnableItems(this, kIDs, sizeof(kIDs) / sizeof(kIDs[0]), bEnable);
}

void CPopupDlg::OnOK()
{
    CMainFrame* pFrame = g_pMainFrame;
    // The filters are taken only from lists that have windows; the base OnOK runs in either case.
    if (pFrame && m_wndFilterList.m_hWnd && m_wndUnFilterList.m_hWnd) {
        // Rows that would not be stored are dropped before the comparison, so adding only such a
        // row does not count as a change.
        std::vector<CString> filter = StoredEntries(CFilterListEditing::Texts(m_wndFilterList));
        std::vector<CString> unfilter = StoredEntries(CFilterListEditing::Texts(m_wndUnFilterList));
        // Unchanged lists leave the file alone: it may hold what could not be read.
        if (filter != FilterListCopy(pFrame->m_listPopFilter) || unfilter != FilterListCopy(pFrame->m_listPopUnFilter)) {
            // A change in either list rewrites both, as one SaveFilters call covers the pair.
            FillFilterList(pFrame->m_listPopFilter, filter);
            FillFilterList(pFrame->m_listPopUnFilter, unfilter);
            pFrame->SaveFilters(FILTERS_POPUP);
        }
    }
    CSAPrefsSubDlg::OnOK();
}

BOOL CPopupDlg::PreTranslateMessage(MSG* pMsg)
{
    // The label edit gets first refusal, so Enter or Esc closes the label and not the dialog.
    if (m_editing.PreTranslateMessage(pMsg, m_wndFilterList, m_wndUnFilterList))
        return TRUE;
    return CSAPrefsSubDlg::PreTranslateMessage(pMsg);
}

void CPopupDlg::OnInsertFilter()
{
    CFilterListEditing::Insert(m_wndFilterList);
}

void CPopupDlg::OnEditFilter()
{
    CFilterListEditing::Edit(m_wndFilterList);
}

void CPopupDlg::OnDeleteFilter()
{
    CFilterListEditing::Delete(m_wndFilterList);
}

void CPopupDlg::OnInsertUnFilter()
{
    CFilterListEditing::Insert(m_wndUnFilterList);
}

void CPopupDlg::OnEditUnFilter()
{
    CFilterListEditing::Edit(m_wndUnFilterList);
}

void CPopupDlg::OnDeleteUnFilter()
{
    CFilterListEditing::Delete(m_wndUnFilterList);
}

void CPopupDlg::OnDblClkFilter(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    // The row edited is the selected one, not one taken from the notification; with none selected
    // nothing happens.
    CFilterListEditing::Edit(m_wndFilterList);
}

void CPopupDlg::OnDblClkUnFilter(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    CFilterListEditing::Edit(m_wndUnFilterList);
}

// Both lists share this handler because starting an edit needs no list, while ending one has to
// write to the right list and so has a handler for each.
void CPopupDlg::OnBeginLabelEdit(NMHDR*, LRESULT* pResult)
{
    m_editing.OnBeginLabelEdit(pResult);
}

void CPopupDlg::OnEndLabelEditFilter(NMHDR* pNMHDR, LRESULT* pResult)
{
    m_editing.OnEndLabelEdit(m_wndFilterList, pNMHDR, pResult);
}

void CPopupDlg::OnEndLabelEditUnFilter(NMHDR* pNMHDR, LRESULT* pResult)
{
    m_editing.OnEndLabelEdit(m_wndUnFilterList, pNMHDR, pResult);
}

void CPopupDlg::OnKillPop()
{
    // The box is read directly, since m_bKillPop changes only when the dialog's data is exchanged.
    EnablePopupOptions(::IsDlgButtonChecked(m_hWnd, IDC_POPFILTER_KILL_POP) == BST_CHECKED);
}

void CPopupDlg::OnKillListWin()
{
    EnableListControls(::IsDlgButtonChecked(m_hWnd, IDC_POPFILTER_KILL_LIST) == BST_CHECKED);
}

// A vertical trackbar reports its moves to its parent as WM_VSCROLL with its own handle in lParam.
// The flag set here is what lets DoDataExchange read the slider back.
LRESULT CPopupDlg::OnVScroll(WPARAM, LPARAM lParam)
{
    if ((HWND)lParam == ::GetDlgItem(m_hWnd, IDC_POPFILTER_BOUND))
        m_bBoundMoved = TRUE;
    return 0;
}

// ---- the Content Filter page

BEGIN_MESSAGE_MAP(CUrlFilterProp, CSAPrefsSubDlg)
    ON_BN_CLICKED(IDC_CONTFILTER_INSERT, OnInsertFilter)
    ON_BN_CLICKED(IDC_CONTFILTER_EDIT, OnEditFilter)
    ON_BN_CLICKED(IDC_CONTFILTER_DELETE, OnDeleteFilter)
    ON_BN_CLICKED(IDC_CONTFILTER_UN_INSERT, OnInsertUnFilter)
    ON_BN_CLICKED(IDC_CONTFILTER_UN_DELETE, OnDeleteUnFilter)
    ON_BN_CLICKED(IDC_CONTFILTER_UN_EDIT, OnEditUnFilter)
    ON_NOTIFY(NM_DBLCLK, IDC_CONTFILTER_FILTER_LIST, OnDblClkFilter)
    ON_NOTIFY(NM_DBLCLK, IDC_CONTFILTER_UNFILTER_LIST, OnDblClkUnFilter)
    ON_NOTIFY(LVN_BEGINLABELEDIT, IDC_CONTFILTER_FILTER_LIST, OnBeginLabelEdit)
    ON_NOTIFY(LVN_BEGINLABELEDIT, IDC_CONTFILTER_UNFILTER_LIST, OnBeginLabelEdit)
    ON_NOTIFY(LVN_ENDLABELEDIT, IDC_CONTFILTER_FILTER_LIST, OnEndLabelEditFilter)
    ON_NOTIFY(LVN_ENDLABELEDIT, IDC_CONTFILTER_UNFILTER_LIST, OnEndLabelEditUnFilter)
    ON_BN_CLICKED(IDC_CONTFILTER_USE_FILTER, OnUseUrlFilter)
END_MESSAGE_MAP()

CUrlFilterProp::CUrlFilterProp() : CSAPrefsSubDlg(IDD_CONTENT_FILTER) {}

void CUrlFilterProp::DoDataExchange(CDataExchange* pDX)
{
    // Unlike the popup page, every setting here is exchanged in both directions without a
    // condition.
    CSAPrefsSubDlg::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_CONTFILTER_UNFILTER_LIST, m_wndUnFilterList);
    DDX_Control(pDX, IDC_CONTFILTER_FILTER_LIST, m_wndFilterList);
    DDX_CheckSetting(pDX, IDC_CONTFILTER_USE_FILTER, m_bUseUrlFilter);
    DDX_Text(pDX, IDC_CONTFILTER_BLANK_CONTENT, m_strBlankContent);
    DDX_CheckSetting(pDX, IDC_CONTFILTER_KILL_BLANK, m_bKillBlank);
}

BOOL CUrlFilterProp::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogContentFilter");
    CSAPrefsSubDlg::OnInitDialog();
    CMainFrame* pFrame = g_pMainFrame;
    InitList(m_wndFilterList, pFrame ? FilterListCopy(pFrame->m_arrUrlFilter) : std::vector<CString>());
    InitList(m_wndUnFilterList, pFrame ? FilterListCopy(pFrame->m_arrUrlUnFilter) : std::vector<CString>());
    // The setting itself can be used here because the page has just opened and the user has not
    // yet touched the box.
    EnableListControls(m_bUseUrlFilter);
    return TRUE;
}

void CUrlFilterProp::EnableListControls(BOOL bEnable)
{
    static const int kIDs[] = {IDC_CONTFILTER_FILTER_LIST,    IDC_CONTFILTER_INSERT,         IDC_CONTFILTER_DELETE,
                               IDC_CONTFILTER_EDIT,           IDC_CONTFILTER_UNFILTER_LABEL, IDC_CONTFILTER_UNFILTER_LIST,
                               IDC_CONTFILTER_UN_INSERT,      IDC_CONTFILTER_UN_DELETE,      IDC_CONTFILTER_UN_EDIT};
    EnableItems(this, kIDs, sizeof(kIDs) / sizeof(kIDs[0]), bEnable);
}

void CUrlFilterProp::OnOK()
{
    CMainFrame* pFrame = g_pMainFrame;
    if (pFrame && m_wndFilterList.m_hWnd && m_wndUnFilterList.m_hWnd) {
        // A drive path typed into a list becomes the file URL the pages are loaded by.
        auto toFileUrls = [pFrame](std::vector<CString> texts) {
            // Converting before the comparison means that a path typed over its own stored URL is
            // not seen as a change.
            for (CString& text : texts)
                text = pFrame->PathToFileUrl(text);
            return StoredEntries(texts);
        };
        std::vector<CString> filter = toFileUrls(CFilterListEditing::Texts(m_wndFilterList));
        std::vector<CString> unfilter = toFileUrls(CFilterListEditing::Texts(m_wndUnFilterList));
        // Unchanged lists leave the file alone: it may hold what could not be read.
        if (filter != FilterListCopy(pFrame->m_arrUrlFilter) || unfilter != FilterListCopy(pFrame->m_arrUrlUnFilter)) {
            // Both lists are filled before the compile and the save, which are passed no entries
            // and so rely on what the frame holds.
            FillFilterList(pFrame->m_arrUrlFilter, filter);
            FillFilterList(pFrame->m_arrUrlUnFilter, unfilter);
            pFrame->m_bUrlFilterDirty = TRUE;
            pFrame->CompileUrlFilters();
            pFrame->SaveFilters(FILTERS_CONTENT);
        }
    }
    CSAPrefsSubDlg::OnOK();
}

BOOL CUrlFilterProp::PreTranslateMessage(MSG* pMsg)
{
    // Without this step, Enter in an open label would act as the dialog's OK.
    if (m_editing.PreTranslateMessage(pMsg, m_wndFilterList, m_wndUnFilterList))
        return TRUE;
    return CSAPrefsSubDlg::PreTranslateMessage(pMsg);
}

void CUrlFilterProp::OnInsertFilter()
{
    CFilterListEditing::Insert(m_wndFilterList);
}

void CUrlFilterProp::OnEditFilter()
{
    CFilterListEditing::Edit(m_wndFilterList);
}

void CUrlFilterProp::OnDeleteFilter()
{
    CFilterListEditing::Delete(m_wndFilterList);
}

void CUrlFilterProp::OnInsertUnFilter()
{
    CFilterListEditing::Insert(m_wndUnFilterList);
}

void CUrlFilterProp::OnEditUnFilter()
{
    CFilterListEditing::Edit(m_wndUnFilterList);
}

void CUrlFilterProp::OnDeleteUnFilter()
{
    CFilterListEditing::Delete(m_wndUnFilterList);
}

void CUrlFilterProp::OnDblClkFilter(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    CFilterListEditing::Edit(m_wndFilterList);
}

// Edits as every other list of the two pages does.
void CUrlFilterProp::OnDblClkUnFilter(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    CFilterListEditing::Edit(m_wndUnFilterList);
}

void CUrlFilterProp::OnBeginLabelEdit(NMHDR*, LRESULT* pResult)
{
    m_editing.OnBeginLabelEdit(pResult);
}

void CUrlFilterProp::OnEndLabelEditFilter(NMHDR* pNMHDR, LRESULT* pResult)
{
    m_editing.OnEndLabelEdit(m_wndFilterList, pNMHDR, pResult);
}

void CUrlFilterProp::OnEndLabelEditUnFilter(NMHDR* pNMHDR, LRESULT* pResult)
{
    m_editing.OnEndLabelEdit(m_wndUnFilterList, pNMHDR, pResult);
}

void CUrlFilterProp::OnUseUrlFilter()
{
    // Clicking the box enables or disables both lists at once, but the setting is not stored until
    // the data exchange.
    EnableListControls(::IsDlgButtonChecked(m_hWnd, IDC_CONTFILTER_USE_FILTER) == BST_CHECKED);
}
