/*
 * Shows a set of settings pages one at a time inside a dialog with a tree, and takes their values
 * when the user presses OK. Pages are registered before the dialog has a window; ShowPage creates
 * a page's window when it is first needed and hides the one named by m_nCurPage. A click in the
 * tree travels as a posted message to ShowPage. OK reads and validates the pages that have
 * windows, stopping at the first refusal, and closes them after all have passed. The exchange
 * helpers at the end keep stored values their controls cannot express.
 */
#include "options/OptionsDlg.h"

#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "base/FormatText.h"
#include "res/resource.h"
#include "win/DataExchange.h"

#include <commctrl.h>

#include <cstring>

namespace {

// The match ignores case, as window class names do. If the class name cannot be read, szClass
// stays empty and matches none of the names used here.
bool IsClass(HWND hWnd, LPCTSTR lpszClass)
{
    char szClass[32] = "";
    ::GetClassNameA(hWnd, szClass, sizeof(szClass));
    return lstrcmpiA(szClass, lpszClass) == 0;
}

CString WindowText(HWND hWnd)
{
    CString strText;
    int nLength = ::GetWindowTextLengthA(hWnd);
    // GetBuffer reserves room for nLength characters plus the terminator, hence nLength + 1 below.
    // The reported length may exceed the real one, so the string is cut to what was copied.
    LPTSTR pBuffer = strText.GetBuffer(nLength);
    int nGot = ::GetWindowTextA(hWnd, pBuffer, nLength + 1);
    strText.ReleaseBuffer(nGot);
    return strText;
}

// Controls for which Esc and Enter end something of their own: the edit a
// list or tree opens over an item to rename it, and a combo box with its list
// dropped. The keys must not reach the dialog there.
bool KeepsDialogKeys(HWND hWnd)
{
    if (!hWnd)
        return false;
    HWND hWndParent = ::GetParent(hWnd);
    if (IsClass(hWnd, "Edit") && hWndParent) {
        if (IsClass(hWndParent, WC_LISTVIEWA) || IsClass(hWndParent, WC_TREEVIEWA))
            return true;
        // Focus in an editable combo box lies in its inner edit, so the question about the dropped
        // list goes to the combo box around it.
        if (IsClass(hWndParent, "ComboBox"))
            hWnd = hWndParent;
    }
    return IsClass(hWnd, "ComboBox") && ::SendMessageA(hWnd, CB_GETDROPPEDSTATE, 0, 0);
}

bool IsCheckOrRadio(HWND hWnd)
{
    if (!IsClass(hWnd, "Button"))
        return false;
    // The button type is a number under a mask, not a set of flags: BS_GROUPBOX (7) contains the
    // bits of BS_AUTOCHECKBOX (3), so testing single bits would take a group box for a check box.
    switch (::GetWindowLongPtr(hWnd, GWL_STYLE) & BS_TYPEMASK) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return true;
    default:
        return false;
    }
}

bool IsTextLabel(HWND hWnd)
{
    if (!IsClass(hWnd, "Static"))
        return false;
    // Icons, bitmaps and frames are "Static" windows too; their type values fall to the default
    // and do not count as text.
    switch (::GetWindowLongPtr(hWnd, GWL_STYLE) & SS_TYPEMASK) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
        return true;
    default:
        return false;
    }
}

bool IsGroupBox(HWND hWnd)
{
    return IsClass(hWnd, "Button") && (::GetWindowLongPtr(hWnd, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

// A label as the user reads it: "&&" is a plain "&", a single "&" only marks
// the mnemonic; a trailing colon (also the full-width one of the double-byte
// languages) and blanks go.
CString CleanLabel(const CString& strText)
{
    CString strLabel;
    // "Save && &close:" becomes "Save & close:" here: the pair yields one "&", the single one is
    // dropped. The colon goes in the loop further down.
    for (int i = 0; i < strText.GetLength(); i++) {
        TCHAR ch = strText[i];
        if (ch == '&') {
            if (i + 1 < strText.GetLength() && strText[i + 1] == '&')
                i++;
            else
                continue;
        }
        strLabel += ch;
    }
    int nTab = strLabel.Find('\t');
    if (nTab >= 0)
        strLabel = strLabel.Left(nTab);
    // Repeats because removing a colon can uncover blanks or another colon: "Name : " goes to
    // "Name :", then "Name ", then "Name".
    for (;;) {
        strLabel.TrimRight(" \t");
        int nLength = strLabel.GetLength();
        if (nLength && strLabel[nLength - 1] == ':')
            strLabel = strLabel.Left(nLength - 1);
        else if (nLength >= 2 && (BYTE)strLabel[nLength - 2] == 0xA3 && (BYTE)strLabel[nLength - 1] == 0xBA)
            strLabel = strLabel.Left(nLength - 2);
        else
            break;
    }
    strLabel.TrimLeft(" \t");
    return strLabel;
}

CString LoadText(UINT nID, LPCTSTR lpszBuiltIn)
{
    CString strText;
    // An empty entry counts as missing, so the caller gets usable text either way.
    if (!LoadLngString(strText, nID) || strText.IsEmpty())
        strText = lpszBuiltIn;
    return strText;
}

} // namespace

// ---- the page base ---------------------------------------------------------------

IMPLEMENT_DYNCREATE(CSAPrefsSubDlg, CDialog)

BEGIN_MESSAGE_MAP(CSAPrefsSubDlg, CDialog)
END_MESSAGE_MAP()

CSAPrefsSubDlg::CSAPrefsSubDlg() = default;

CSAPrefsSubDlg::CSAPrefsSubDlg(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent) {}

// The page objects are not deleted by the host, so one may be destroyed while its window still
// exists; the window must go with it.
CSAPrefsSubDlg::~CSAPrefsSubDlg()
{
    if (m_hWnd)
        DestroyWindow();
}

COptionsDlg* CSAPrefsSubDlg::GetHost() const
{
    if (!m_hWnd)
        return nullptr;
    // Looks up an existing object without making a temporary one. The type check must precede the
    // cast, since a page may have some other parent; callers have to expect null.
    CWnd* pParent = FromHandlePermanent(::GetParent(m_hWnd));
    return pParent && pParent->IsKindOf(RUNTIME_CLASS(COptionsDlg)) ? static_cast<COptionsDlg*>(pParent) : nullptr;
}

BOOL CSAPrefsSubDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && m_hWnd && (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd)) &&
        !KeepsDialogKeys(::GetFocus())) {
        if (pMsg->wParam == VK_ESCAPE) {
            // Esc in a page closes the whole dialog, not just the page. Without a host the key
            // takes the base class's route.
            if (COptionsDlg* pHost = GetHost())
                return pHost->PreTranslateMessage(pMsg);
        } else if (pMsg->wParam == VK_RETURN) {
            // A multi-line edit that wants Enter gets it as a character straight away. Returning
            // TRUE ends the handling of the key, so it neither presses the default button nor
            // arrives a second time.
            HWND hWndFocus = ::GetFocus();
            if (hWndFocus && ::IsChild(m_hWnd, hWndFocus) && IsClass(hWndFocus, "Edit") &&
                (::GetWindowLongPtr(hWndFocus, GWL_STYLE) & ES_WANTRETURN)) {
                ::SendMessageA(hWndFocus, WM_CHAR, pMsg->wParam, pMsg->lParam);
                return TRUE;
            }
        }
    }
    return CDialog::PreTranslateMessage(pMsg);
}

// Does not call the base class, which would run the data exchange again: CommitPages has already
// read and validated the page when it calls this.
void CSAPrefsSubDlg::OnOK()
{
    EndDialog(IDOK);
}

void CSAPrefsSubDlg::OnCancel()
{
    EndDialog(IDCANCEL);
}

CString CSAPrefsSubDlg::FieldLabel(HWND hWndCtrl)
{
    if (!hWndCtrl)
        return CString();
    if (IsCheckOrRadio(hWndCtrl))
        return CleanLabel(WindowText(hWndCtrl));
    // Walks back through the sibling order, which follows the dialog template. For a text
    // "Folder:" followed by an edit, the edit's label is "Folder". A label placed after its field
    // is not found.
    for (HWND hWnd = ::GetWindow(hWndCtrl, GW_HWNDPREV); hWnd; hWnd = ::GetWindow(hWnd, GW_HWNDPREV)) {
        // A group box title serves as well, so the first field in a group is named by the group if
        // it has no text of its own.
        if (IsTextLabel(hWnd) || IsGroupBox(hWnd)) {
            CString strLabel = CleanLabel(WindowText(hWnd));
            if (!strLabel.IsEmpty())
                return strLabel;
            continue;  // an empty text or a picture names nothing
        }
        if (IsClass(hWnd, "Static"))
            continue;
        break;  // another field: this one has no label of its own
    }
    return CString();
}

CString CSAPrefsSubDlg::RefusalText(HWND hWndCtrl, LPCTSTR lpszWhy) const
{
    CString strLabel = FieldLabel(hWndCtrl);
    CString strText;
    // With no label the text has two parts, page and reason; otherwise three, such as "Download /
    // Folder: reason". The array order must match %1, %2 and %3.
    if (strLabel.IsEmpty()) {
        LPCTSTR rglpsz[] = {m_strPageCaption, lpszWhy};
        AfxFormatStrings(strText, LoadText(IDS_OPTIONS_PAGE_REFUSED, "%1: %2"), rglpsz, 2);
    } else {
        LPCTSTR rglpsz[] = {m_strPageCaption, strLabel, lpszWhy};
        AfxFormatStrings(strText, LoadText(IDS_OPTIONS_FIELD_REFUSED, "%1 / %2: %3"), rglpsz, 3);
    }
    return strText;
}

// For a page's own checks; the FALSE result can be returned directly from ValidatePage. The page
// comes forward before the message so the user sees the field, and the focus is set last because
// ShowPage gives it to the tree.
BOOL CSAPrefsSubDlg::RefuseField(int nIDC, LPCTSTR lpszWhy)
{
    HWND hWndField = m_hWnd ? ::GetDlgItem(m_hWnd, nIDC) : nullptr;
    m_hWndFailedField = hWndField;
    if (COptionsDlg* pHost = GetHost())
        pHost->BringPageForward(pHost->FindPage(this));
    AfxMessageBox(RefusalText(hWndField, lpszWhy), MB_ICONEXCLAMATION);
    COptionsDlg::FocusField(hWndField);
    return FALSE;
}

// ---- the host --------------------------------------------------------------------

// Around one page's exchange on OK: the framework's prompt for a failed field
// names the page and the field, and the page is in front when it is shown.
class COptionsDlg::CFailHook : public CDataExchangeFailHook {
public:
    CFailHook(COptionsDlg* pHost, int nPage) : m_pHost(pHost), m_nPage(nPage) {}
    void OnFieldFailed(CDataExchange*, HWND hWndCtrl, CString& strPrompt) override
    {
        CSAPrefsSubDlg* pPage = m_pHost->GetPage(m_nPage);
        if (!pPage)
            return;
        // Kept for CommitPages, which puts the focus on this field once the prompt is over.
        pPage->m_hWndFailedField = hWndCtrl;
        m_pHost->BringPageForward(m_nPage);
        // The old prompt goes in as the reason; the result is built in a separate string, so
        // strPrompt can be both input and output.
        strPrompt = pPage->RefusalText(hWndCtrl, strPrompt);
    }
    // The framework's prompts in the active language file's words.
    CString PromptFormat(UINT nIDPrompt, const CString& strDefault) override
    {
        CString strText;
        if (theApp.m_bUseLngFile && LoadLngString(strText, nIDPrompt) && !strText.IsEmpty())
            return strText;
        return strDefault;
    }

private:
    COptionsDlg* m_pHost;
    int m_nPage;
};

IMPLEMENT_DYNAMIC(COptionsDlg, CDialog)

BEGIN_MESSAGE_MAP(COptionsDlg, CDialog)
    ON_NOTIFY(TVN_SELCHANGED, IDC_OPTIONS_TREE, OnSelChanged)
    ON_NOTIFY(TVN_GETDISPINFO, IDC_OPTIONS_TREE, OnGetDispInfo)
    ON_MESSAGE(WM_OPTIONS_SHOW_PAGE, OnShowPageMessage)
END_MESSAGE_MAP()

COptionsDlg::COptionsDlg(CWnd* pParent) : CDialog(IDD_OPTIONS, pParent), m_mapPageToItem(10)
{
    // The table size has to be set while the map is still empty.
    m_mapPageToItem.InitHashTable(17);
}

COptionsDlg::~COptionsDlg()
{
    // The entries were allocated by AddPage and are freed here; the pages they point to are not.
    for (OptionsPageEntry* pEntry : m_pages)
        delete pEntry;
    m_pages.clear();
}

// Refused once the window exists, because the tree is filled once, in OnInitDialog. The page is
// held by address and must outlive its use here. The order of calls gives the page numbers, and a
// parent must be added before its children.
BOOL COptionsDlg::AddPage(CSAPrefsSubDlg& page, LPCTSTR lpszCaption, CSAPrefsSubDlg* pParent)
{
    if (m_hWnd)
        return FALSE;
    OptionsPageEntry* pEntry = new OptionsPageEntry;
    pEntry->pPage = &page;
    pEntry->nIDTemplate = page.GetTemplateID();
    pEntry->pParent = pParent;
    pEntry->strCaption = lpszCaption ? lpszCaption : "";
    page.m_strPageCaption = pEntry->strCaption;
    m_pages.push_back(pEntry);
    return TRUE;
}

CSAPrefsSubDlg* COptionsDlg::GetPage(int nPage) const
{
    if (nPage < 0 || nPage >= (int)m_pages.size())
        return nullptr;
    return m_pages[nPage]->pPage;
}

// Gives -1 for null or a page that was not added; GetPage, ShowPage and BringPageForward all
// accept that number and do nothing with it.
int COptionsDlg::FindPage(const CSAPrefsSubDlg* pPage) const
{
    if (!pPage)
        return -1;
    for (size_t i = 0; i < m_pages.size(); i++) {
        if (m_pages[i]->pPage == pPage)
            return (int)i;
    }
    return -1;
}

void COptionsDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_OPTIONS_FRAME, m_wndFrame);
    DDX_Control(pDX, IDC_OPTIONS_TREE, m_wndTree);
}

BOOL COptionsDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogOptions");
    // Runs DoDataExchange, which attaches m_wndFrame and m_wndTree; their handles cannot be used
    // before this call.
    CDialog::OnInitDialog();

    if (m_wndTree.m_hWnd)
        m_wndTree.ModifyStyle(0, TVS_TRACKSELECT);

    if (m_wndFrame.m_hWnd) {
        // The frame control marks the place for the pages. A frame at (150, 10)-(550, 400) in
        // client coordinates shrinks to (152, 12)-(548, 398), then the top is moved to 2, giving
        // pages 396 by 396.
        m_wndFrame.GetWindowRect(&m_rcPage);
        ScreenToClient(&m_rcPage);
        ::InflateRect(&m_rcPage, -2, -2);
        m_rcPage.top = 2;
    }

    m_mapPageToItem.RemoveAll();
    if (m_wndTree.m_hWnd) {
        for (OptionsPageEntry* pEntry : m_pages) {
            void* pParentItem = nullptr;
            HTREEITEM hParent = TVI_ROOT;
            // A parent that is not in the map yet, or whose item could not be inserted, leaves the
            // child at the root.
            if (pEntry->pParent && m_mapPageToItem.Lookup(pEntry->pParent, pParentItem) && pParentItem)
                hParent = (HTREEITEM)pParentItem;
            TVINSERTSTRUCTA tvis = {};
            tvis.hParent = hParent;
            tvis.hInsertAfter = TVI_LAST;
            tvis.item.mask = TVIF_TEXT | TVIF_STATE | TVIF_PARAM;
            // The tree stores no text: it asks for it through OnGetDispInfo, which finds the
            // caption by the entry in lParam.
            tvis.item.pszText = LPSTR_TEXTCALLBACKA;
            tvis.item.state = TVIS_EXPANDED;
            tvis.item.stateMask = TVIS_EXPANDED;
            tvis.item.lParam = (LPARAM)pEntry;
            HTREEITEM hItem = m_wndTree.InsertItem(&tvis);
            if (hItem)
                m_mapPageToItem.SetAt(pEntry->pPage, hItem);
        }
        // Done after all items are in, since an item without children cannot be expanded. Opening
        // a parent makes its children the next visible items, so the walk reaches them too.
        for (HTREEITEM hItem = m_wndTree.GetRootItem(); hItem; hItem = m_wndTree.GetNextVisibleItem(hItem))
            m_wndTree.Expand(hItem, TVE_EXPAND);
    }

    // No page is current yet, so ShowPage has nothing to hide.
    m_nCurPage = -1;
    if (ShowPage(m_nStartPage)) {
        m_nCurPage = m_nStartPage;
        return FALSE;  // the tree has the focus
    }
    // No page: the tree must not get the focus, or it would select its first
    // item by itself and so show a page the caller did not ask for.
    if (CWnd* pOK = GetDlgItem(IDOK))
        GotoDlgCtrl(pOK);
    return FALSE;
}

BOOL COptionsDlg::ShowPage(int nPage)
{
    // The index is checked before the entry is read: a start page kept from a
    // run with more pages must not reach past the array.
    if (nPage < 0 || nPage >= (int)m_pages.size() || !m_hWnd)
        return FALSE;
    OptionsPageEntry* pEntry = m_pages[nPage];
    CSAPrefsSubDlg* pPage = pEntry->pPage;
    if (!pPage)
        return FALSE;
    // Creation comes before the old page is hidden, so a failure leaves the old page on screen.
    if (!pPage->m_hWnd && !pPage->Create(pEntry->nIDTemplate, this))
        return FALSE;

    // m_nCurPage still names the old page here. ShowPage does not change it; callers set it after
    // a TRUE result.
    CSAPrefsSubDlg* pCurrent = GetPage(m_nCurPage);
    if (pCurrent && pCurrent != pPage && pCurrent->m_hWnd)
        pCurrent->ShowWindow(SW_HIDE);

    pPage->SetWindowPos(nullptr, m_rcPage.left, m_rcPage.top, m_rcPage.right - m_rcPage.left,
                        m_rcPage.bottom - m_rcPage.top, SWP_NOZORDER | SWP_NOACTIVATE);
    pPage->ShowWindow(SW_SHOW);

    if (m_wndTree.m_hWnd) {
        void* pItem = nullptr;
        if (m_mapPageToItem.Lookup(pPage, pItem) && pItem) {
            // SelectItem sends TVN_SELCHANGED before it returns. As m_nCurPage is still the old
            // page, OnSelChanged would otherwise post a second request for the page being shown.
            m_bSelectingItem = TRUE;
            m_wndTree.SelectItem((HTREEITEM)pItem);
            m_bSelectingItem = FALSE;
        }
        // Every successful show moves the focus to the tree, so a caller that wants a field
        // focused must do it afterwards.
        m_wndTree.SetFocus();
    }
    return TRUE;
}

BOOL COptionsDlg::ShowPageWnd(CSAPrefsSubDlg* pPage)
{
    int nPage = FindPage(pPage);
    if (nPage < 0 || !ShowPage(nPage))
        return FALSE;
    m_nCurPage = nPage;
    return TRUE;
}

void COptionsDlg::OnSelChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    if (m_bSelectingItem)
        return;
    NMTREEVIEWA* pNMTreeView = reinterpret_cast<NMTREEVIEWA*>(pNMHDR);
    HTREEITEM hItem = pNMTreeView->itemNew.hItem;
    if (!hItem)
        return;
    OptionsPageEntry* pEntry = reinterpret_cast<OptionsPageEntry*>(m_wndTree.GetItemData(hItem));
    // The pointer is compared with the known entries, which also yields the page number. The
    // switch is posted so that the tree finishes its notification before ShowPage changes
    // selection and focus.
    for (size_t i = 0; i < m_pages.size(); i++) {
        if (m_pages[i] == pEntry) {
            if ((int)i != m_nCurPage)
                PostMessage(WM_OPTIONS_SHOW_PAGE, (WPARAM)i);
            return;
        }
    }
}

void COptionsDlg::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    NMTVDISPINFOA* pInfo = reinterpret_cast<NMTVDISPINFOA*>(pNMHDR);
    if (!(pInfo->item.mask & TVIF_TEXT) || !pInfo->item.pszText || pInfo->item.cchTextMax <= 0)
        return;
    OptionsPageEntry* pEntry = reinterpret_cast<OptionsPageEntry*>(pInfo->item.lParam);
    LPCTSTR pszCaption = "";
    // The entry is read only after it has been found in the list; an unknown one gives an empty
    // caption.
    for (OptionsPageEntry* p : m_pages) {
        if (p == pEntry) {
            pszCaption = pEntry->strCaption;
            break;
        }
    }
    // Copies at most cchTextMax - 1 characters and always ends the text: with room for 10, a
    // longer caption shows its first 9.
    lstrcpynA(pInfo->item.pszText, pszCaption, pInfo->item.cchTextMax);
}

LRESULT COptionsDlg::OnShowPageMessage(WPARAM wParam, LPARAM)
{
    int nPage = (int)wParam;
    if (ShowPage(nPage))
        m_nCurPage = nPage;
    return 0;
}

void COptionsDlg::BringPageForward(int nPage)
{
    if (nPage >= 0 && ShowPage(nPage))
        m_nCurPage = nPage;
}

void COptionsDlg::FocusField(HWND hWndField)
{
    if (!hWndField)
        return;
    ::SetFocus(hWndField);
    // Selects the whole text, so that typing replaces the refused value.
    if (IsClass(hWndField, "Edit"))
        ::SendMessageA(hWndField, EM_SETSEL, 0, -1);
}

// Works in two passes so that a refusal on a later page leaves all pages open. Values read from
// earlier pages stay in their members even then.
BOOL COptionsDlg::CommitPages()
{
    for (size_t i = 0; i < m_pages.size(); i++) {
        CSAPrefsSubDlg* pPage = m_pages[i]->pPage;
        // A page that was never shown has no controls to read; its members keep what they held
        // before the run.
        if (!pPage || !pPage->m_hWnd)
            continue;
        pPage->m_hWndFailedField = nullptr;
        BOOL bPassed;
        {
            CFailHook hook(this, (int)i);
            CDataExchangeHookScope scope(&hook);
            // ValidatePage runs only after a successful exchange, so it can rely on the members
            // holding the new values. The hook is in force for this block alone.
            bPassed = pPage->UpdateData(TRUE) && pPage->ValidatePage();
        }
        if (!bPassed) {
            // The hook or RefuseField has usually brought the page forward already; this covers a
            // ValidatePage that returns FALSE without either.
            if (m_nCurPage != (int)i)
                BringPageForward((int)i);
            HWND hWndField = pPage->m_hWndFailedField;
            if (hWndField && ::IsChild(pPage->m_hWnd, hWndField))
                FocusField(hWndField);
            return FALSE;
        }
    }
    for (OptionsPageEntry* pEntry : m_pages) {
        if (pEntry->pPage && pEntry->pPage->m_hWnd)
            pEntry->pPage->OnOK();
    }
    return TRUE;
}

void COptionsDlg::OnOK()
{
    if (CommitPages())
        EndDialog(IDOK);
}

void COptionsDlg::OnCancel()
{
    // No exchange takes place: the pages are closed without reading their controls.
    for (OptionsPageEntry* pEntry : m_pages) {
        if (pEntry->pPage && pEntry->pPage->m_hWnd)
            pEntry->pPage->OnCancel();
    }
    EndDialog(IDCANCEL);
}

BOOL COptionsDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_ESCAPE && m_hWnd &&
        (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd)) && !KeepsDialogKeys(::GetFocus())) {
        // Also reached from a page's PreTranslateMessage. TRUE stops the key here, so the dialog
        // is not cancelled a second time by the default handling.
        OnCancel();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void DDX_CheckSetting(CDataExchange* pDX, int nIDC, BOOL& value)
{
    int nCheck = value ? BST_CHECKED : BST_UNCHECKED;
    DDX_Check(pDX, nIDC, nCheck);
    // Writes only when the on/off meaning changed: a stored 5 shows as checked and stays 5 if left
    // checked, but becomes 0 when cleared.
    if (pDX->m_bSaveAndValidate && (nCheck == BST_CHECKED) != (value != 0))
        value = nCheck == BST_CHECKED;
}

void DDX_ListPosition(CDataExchange* pDX, int nIDC, int& value)
{
    int nPosition = value;
    // A position past the end may leave the old selection standing: -1 clears it.
    HWND hCombo = ::GetDlgItem(pDX->m_pDlgWnd->m_hWnd, nIDC);
    // The list must be filled before values are loaded, or every position counts as past the end.
    // With three entries a stored 7 shows no selection, and on OK the -1 read back leaves the 7 in
    // place.
    if (!pDX->m_bSaveAndValidate && (nPosition < 0 || nPosition >= (int)::SendMessageA(hCombo, CB_GETCOUNT, 0, 0)))
        nPosition = -1;
    DDX_CBIndex(pDX, nIDC, nPosition);
    if (pDX->m_bSaveAndValidate && nPosition >= 0)
        value = nPosition;
}

void DDX_RadioPosition(CDataExchange* pDX, int nIDC, int& value)
{
    int nPosition = value;
    DDX_Radio(pDX, nIDC, nPosition);
    // nIDC is the first button of the group. A stored value that matches no button checks none;
    // reading then gives -1 and the stored value is kept.
    if (pDX->m_bSaveAndValidate && nPosition >= 0)
        value = nPosition;
}

void TranslatePage(CWnd* pPage, LPCTSTR lpszSection)
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(pPage, lpszSection);
}

void FillList(CWnd* pPage, int nIDC, const char* const* ppszEntries, int nCount)
{
    HWND hCombo = ::GetDlgItem(pPage->m_hWnd, nIDC);
    ::SendMessageA(hCombo, CB_RESETCONTENT, 0, 0);
    // The positions used by DDX_ListPosition match the order of ppszEntries only if the combo box
    // does not sort its entries.
    for (int i = 0; i < nCount; i++)
        ::SendMessageA(hCombo, CB_ADDSTRING, 0, (LPARAM)ppszEntries[i]);
}

void SetSpinRange(CWnd* pPage, int nIDSpin, int nLow, int nHigh)
{
    ::SendDlgItemMessageA(pPage->m_hWnd, nIDSpin, UDM_SETRANGE32, (WPARAM)nLow, (LPARAM)nHigh);
}
