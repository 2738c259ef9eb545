/*
 * Runs two option pages: an editor for button commands and mouse gestures, and twelve lists of
 * drag actions. On opening, the first copies its members and the main frame's gesture table into a
 * row model; its handlers change that model and then redraw the list, the edit or the command
 * choice from it. The frame's table is refilled from the model on OK. The second page rests on one
 * static table tying each combo box to its member and entries, so filling and data exchange walk
 * the same rows.
 */
#include "options/MousePages.h"

#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "pages/core/MouseGestures.h"
#include "res/resource.h"
#include "win/DataExchange.h"

#include <commctrl.h>

namespace {

// Wraps the Windows call in a plain bool function, the form in which the row model and the letters
// take their lead-byte test.
bool IsSystemLeadByte(unsigned char c)
{
    return ::IsDBCSLeadByte(c) != FALSE;
}

// The up-down control runs from 100 down to 0 and is held in the middle:
// its up arrow gives a negative step (a row up), and it never stops at an end.
const int kMoveRangeTop = 100;
const int kMoveRangeBottom = 0;
const int kMovePosition = 50;

} // namespace

// ---- Mouse

BEGIN_MESSAGE_MAP(CGestureProp, CSAPrefsSubDlg)
    ON_BN_CLICKED(IDC_GESTURE_NEW, OnNew)
    ON_BN_CLICKED(IDC_GESTURE_UP, OnUp)
    ON_BN_CLICKED(IDC_GESTURE_DOWN, OnDown)
    ON_BN_CLICKED(IDC_GESTURE_LEFT, OnLeft)
    ON_BN_CLICKED(IDC_GESTURE_RIGHT, OnRight)
    ON_BN_CLICKED(IDC_GESTURE_BACKSPACE, OnBackspace)
    ON_BN_CLICKED(IDC_GESTURE_INSERT, OnInsert)
    ON_BN_CLICKED(IDC_GESTURE_DELETE, OnDelete)
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_GESTURE_LIST, OnItemChanged)
    ON_NOTIFY(UDN_DELTAPOS, IDC_GESTURE_MOVE, OnMoveItem)
END_MESSAGE_MAP()

CGestureProp::CGestureProp() : CSAPrefsSubDlg(IDD_GESTURE_PROP), m_rows(IsSystemLeadByte) {}

// The list and the command box get their windows here, so until the first exchange
// m_wndList.m_hWnd is null, which ShowRows checks for.
void CGestureProp::DoDataExchange(CDataExchange* pDX)
{
    CSAPrefsSubDlg::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_GESTURE_LIST, m_wndList);
    DDX_Control(pDX, IDC_GESTURE_COMMAND, m_wndCommand);
    DDX_CheckSetting(pDX, IDC_GESTURE_SHOW_GESTURE, m_bShowGesture);
}

BOOL CGestureProp::OnInitDialog()
{
    // Translating comes before the four direction captions are set further down, so those captions
    // are what the buttons finally show.
    TranslatePage(this, "DialogMouseProp");
    CSAPrefsSubDlg::OnInitDialog();

    // Without a language file m_letters keeps its default letters. The ids stand in the order up,
    // down, left, right, the same as the buttons array, because Letter(i) is matched to both by
    // index.
    if (theApp.m_bUseLngFile) {
        const UINT ids[4] = {IDS_GESTURE_UP, IDS_GESTURE_DOWN, IDS_GESTURE_LEFT, IDS_GESTURE_RIGHT};
        CString translated[4];
        for (int i = 0; i < 4; i++)
            LoadLngString(translated[i], ids[i]);
        m_letters = CGestureLetters(translated, IsSystemLeadByte);
    }
    const int buttons[4] = {IDC_GESTURE_UP, IDC_GESTURE_DOWN, IDC_GESTURE_LEFT, IDC_GESTURE_RIGHT};
    for (int i = 0; i < 4; i++)
        SetDlgItemText(buttons[i], m_letters.Letter(i));
    ::SendDlgItemMessageA(m_hWnd, IDC_GESTURE_MOVE, UDM_SETRANGE32, (WPARAM)kMoveRangeTop, (LPARAM)kMoveRangeBottom);
    ::SendDlgItemMessageA(m_hWnd, IDC_GESTURE_MOVE, UDM_SETPOS32, 0, (LPARAM)kMovePosition);

    CString strName, strCommand;
    LoadLngString(strName, IDS_SEARCH_COLUMN_NAME);
    LoadLngString(strCommand, IDS_COLUMN_COMMAND);
    CRect rc;
    m_wndList.GetWindowRect(&rc);
    m_wndList.InsertColumn(0, strName, LVCFMT_LEFT, 120);
    // The two columns together stay 30 pixels narrower than the control: a list 400 wide gets 120
    // + 250 = 370.
    m_wndList.InsertColumn(1, strCommand, LVCFMT_LEFT, rc.Width() - 150);
    m_wndList.SetExtendedStyle(m_wndList.GetExtendedStyle() | LVS_EX_FULLROWSELECT);

    // The command box has to be filled before any row is added, since SelectCommand takes the row
    // texts from it. With no main frame it stays empty and the rows get no command text.
    CMainFrame* pMain = g_pMainFrame;
    if (pMain)
        FillCommandCombo(pMain->GetMainMenu(), &m_wndCommand);

    // This order decides which row belongs to which button; OnOK relies on the same order when it
    // hands the commands back.
    const struct {
        UINT nName;
        int nCommand;
    } fixed[kGestureFixedRowCount] = {
        {IDS_GESTURE_LEFT_CLICK, m_nLButtonDown},         {IDS_GESTURE_LEFT_DBCLICK, m_nLDbClick},
        {IDS_GESTURE_MIDDLE_CLICK, m_nMButtonDown},       {IDS_GESTURE_RIGHT_CLICK, m_nRButtonDown},
        {IDS_GESTURE_LEFT_RIGHT_CLICK, m_nLeftRight},     {IDS_GESTURE_RIGHT_LEFT_CLICK, m_nRightLeft},
    };
    // Starting from an empty model keeps a repeated initialisation from adding the fixed rows a
    // second time.
    m_rows = CGestureRows(IsSystemLeadByte);
    for (const auto& f : fixed) {
        CString strRowName;
        LoadLngString(strRowName, f.nName);
        // SelectCommand is called for the text it returns; that it also moves the box's selection
        // is undone once all rows are in.
        m_rows.AddFixed(strRowName, (UINT)f.nCommand, SelectCommand((UINT)f.nCommand));
    }
    if (pMain) {
        const CMouseGestureList& table = pMain->m_listMouseGesture;
        for (int i = 0; i < table.GetCount(); i++)
            m_rows.AddGesture(table.GetAt(i)->strGesture, table.GetAt(i)->nCommand,
                              SelectCommand(table.GetAt(i)->nCommand));
    }
    m_wndCommand.SetCurSel(-1);
    ShowRows();
    ShowEdit();
    return TRUE;
}

// Searches the item data from the top and takes the first match. Without one, nFound stays -1,
// which clears the selection and gives an empty text.
CString CGestureProp::SelectCommand(UINT nCommand)
{
    CString strText;
    int nFound = -1;
    for (int i = 0; i < m_wndCommand.GetCount() && nFound < 0; i++) {
        if ((UINT)m_wndCommand.GetItemData(i) == nCommand)
            nFound = i;
    }
    m_wndCommand.SetCurSel(nFound);
    if (nFound >= 0)
        m_wndCommand.GetLBText(nFound, strText);
    return strText;
}

// Rewrites existing rows, appends the ones the list lacks and cuts the surplus at the end. After a
// delete that leaves 8 model rows and 9 list rows, rows 0 to 7 are rewritten and row 8 is removed.
void CGestureProp::ShowRows()
{
    if (!m_wndList.m_hWnd)
        return;
    // Row by row in place, so the list keeps where the user scrolled it.
    m_bShowingRows = TRUE;
    int nSelected = m_rows.GetSelected();
    for (int i = 0; i < m_rows.GetCount(); i++) {
        const GestureRow& row = m_rows.Row(i);
        CString strFirst = CGestureRows::IsFixedRow(i) ? row.strName : m_letters.Show(row.strGesture);
        if (i < m_wndList.GetItemCount())
            m_wndList.SetItemText(i, 0, strFirst);
        else
            m_wndList.InsertItem(i, strFirst);
        m_wndList.SetItemText(i, 1, row.strCommandText);
        m_wndList.SetItemData(i, row.nCommand);
        UINT nState = i == nSelected ? LVIS_SELECTED | LVIS_FOCUSED : 0;
        // The mask names both bits, so rows other than the selected one lose selection and focus
        // in the same pass.
        m_wndList.SetItemState(i, nState, LVIS_SELECTED | LVIS_FOCUSED);
    }
    while (m_wndList.GetItemCount() > m_rows.GetCount())
        m_wndList.DeleteItem(m_wndList.GetItemCount() - 1);
    if (nSelected >= 0)
        m_wndList.EnsureVisible(nSelected, FALSE);
    m_bShowingRows = FALSE;
}

void CGestureProp::ShowEdit()
{
    SetDlgItemText(IDC_GESTURE_LETTERS, m_rows.EditText(m_letters));
}

// Goes by the model's current row, not its selected one. The range check also covers -1 and an
// index past the last row.
void CGestureProp::ShowChoice()
{
    int nRow = m_rows.GetCurrent();
    if (nRow >= 0 && nRow < m_rows.GetCount())
        SelectCommand(m_rows.Row(nRow).nCommand);
    else
        m_wndCommand.SetCurSel(-1);
}

// The list is not redrawn here; just the edit and the command choice are reset.
void CGestureProp::OnNew()
{
    m_rows.New();
    ShowEdit();
    m_wndCommand.SetCurSel(-1);
}

// The model takes the fixed codes U, D, L and R whatever the language; translated letters come in
// at display through m_letters.
void CGestureProp::AppendDirection(char chDirection)
{
    if (m_rows.AppendDirection(chDirection))
        ShowEdit();
}

void CGestureProp::OnUp()
{
    AppendDirection('U');
}

void CGestureProp::OnDown()
{
    AppendDirection('D');
}

void CGestureProp::OnLeft()
{
    AppendDirection('L');
}

void CGestureProp::OnRight()
{
    AppendDirection('R');
}

void CGestureProp::OnBackspace()
{
    if (m_rows.Backspace())
        ShowEdit();
}

void CGestureProp::OnInsert()
{
    // A gesture needs a command, so with nothing chosen in the box the button does nothing.
    int nChoice = m_wndCommand.GetCurSel();
    if (nChoice < 0)
        return;
    CString strText;
    m_wndCommand.GetLBText(nChoice, strText);
    // A negative result means the model took no row, and the page stays as it was.
    if (m_rows.Insert((UINT)m_wndCommand.GetItemData(nChoice), strText) < 0)
        return;
    ShowRows();
    ShowEdit();
    ShowChoice();
}

void CGestureProp::OnDelete()
{
    CString strNone;
    LoadLngString(strNone, IDS_NONE);
    // On a false result the list, edit and command choice are left alone.
    if (!m_rows.Delete(strNone))
        return;
    ShowRows();
    ShowEdit();
    ShowChoice();
}

// Follows the user's selection into the model. Going from row 2 to row 5 brings a loss for 2 and a
// gain for 5: the loss clears the selection only while 2 is still the model's row, so either order
// of the two ends on 5.
void CGestureProp::OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    const NMLISTVIEW* pNM = reinterpret_cast<const NMLISTVIEW*>(pNMHDR);
    // Redrawing the list sends this notification too; without the flag, ShowRows would change the
    // model's selection while still reading its rows.
    if (m_bShowingRows || !(pNM->uChanged & LVIF_STATE))
        return;
    BOOL bWas = (pNM->uOldState & LVIS_SELECTED) != 0;
    BOOL bIs = (pNM->uNewState & LVIS_SELECTED) != 0;
    if (bIs && !bWas)
        m_rows.Select(pNM->iItem);
    else if (bWas && !bIs && pNM->iItem == m_rows.GetSelected())
        m_rows.Select(-1);
    else
        return;
    ShowEdit();
    ShowChoice();
}

void CGestureProp::OnMoveItem(NMHDR* pNMHDR, LRESULT* pResult)
{
    // The control's own position never changes.
    *pResult = 1;
    const NMUPDOWN* pNM = reinterpret_cast<const NMUPDOWN*>(pNMHDR);
    if (!m_rows.Move(pNM->iDelta))
        return;
    ShowRows();
    ShowEdit();
}

// Saves the gestures at once, but passes the button commands to the members, from where the
// options command applies them. The base handler runs in either case, after the members are set.
void CGestureProp::OnOK()
{
    CMainFrame* pMain = g_pMainFrame;
    // A page that was never opened has no window and no rows; going on would replace the frame's
    // table with an empty one.
    if (m_hWnd && pMain && m_rows.GetCount() >= kGestureFixedRowCount) {
        m_rows.FillTable(pMain->m_listMouseGesture);
        pMain->SaveMouseGestures();
        UINT commands[kGestureFixedRowCount];
        m_rows.GetFixedCommands(commands);
        int* const members[kGestureFixedRowCount] = {&m_nLButtonDown, &m_nLDbClick,  &m_nMButtonDown,
                                                     &m_nRButtonDown, &m_nLeftRight, &m_nRightLeft};
        for (int i = 0; i < kGestureFixedRowCount; i++)
            *members[i] = (int)commands[i];
    }
    CSAPrefsSubDlg::OnOK();
}

// ---- Mouse Drag

namespace {

// The index in these arrays is the stored code, so entries must not be reordered and new ones
// belong at the end. The codes differ by kind: "Open" is 2 for images, but 3 for text and links.
const char* const kImageActions[] = {"None",       "Collector", "Open",      "Pop Menu",   "Show URL",
                                     "Add to Filter", "Edit URL", "Copy URL", "Show Image", "Open URL"};
const char* const kTextActions[] = {"None",        "Collector",      "Pop Menu",   "Open",
                                    "Open in Foreground", "Open in IE", "Search",  "Highlight",
                                    "Find in Page", "Save Text",     "Auto Save Text", "Edit Text",
                                    "Copy Text",   "Open Selected Links", "Add to Filter", "Open in Background",
                                    "Open in Other Side"};
const char* const kLinkActions[] = {"None",           "Collector",      "Pop Menu",        "Open",
                                    "Open in Foreground", "Open In IE", "Open Jump URL",   "Edit Text",
                                    "Copy Text",      "Edit URL",       "Copy URL",        "Add to Filter",
                                    "Add to Favorite", "Open in Background", "Open in Other Side", "Show Image",
                                    "Edit Image URL"};

// Holding a pointer to member instead of an address lets one constant table serve any page object.
struct DragList {
    int nIDC;
    int CMouseProp::*pMember;
    const char* const* ppszEntries;
    int nEntries;
};

// Takes the length from the array's type, so an added entry is counted by itself and a bare
// pointer does not compile.
template <size_t N>
constexpr int Count(const char* const (&)[N])
{
    return (int)N;
}

// Both the filling of the combo boxes and the data exchange loop over this table; a row left out
// would be neither filled nor saved.
const DragList kDragLists[] = {
    {IDC_MOUSE_IMG_UP, &CMouseProp::m_nImgUp, kImageActions, Count(kImageActions)},
    {IDC_MOUSE_IMG_LEFT, &CMouseProp::m_nImgLeft, kImageActions, Count(kImageActions)},
    {IDC_MOUSE_IMG_DOWN, &CMouseProp::m_nImgDown, kImageActions, Count(kImageActions)},
    {IDC_MOUSE_IMG_RIGHT, &CMouseProp::m_nImgRight, kImageActions, Count(kImageActions)},
    {IDC_MOUSE_TEXT_UP, &CMouseProp::m_nTextUp, kTextActions, Count(kTextActions)},
    {IDC_MOUSE_TEXT_LEFT, &CMouseProp::m_nTextLeft, kTextActions, Count(kTextActions)},
    {IDC_MOUSE_TEXT_DOWN, &CMouseProp::m_nTextDown, kTextActions, Count(kTextActions)},
    {IDC_MOUSE_TEXT_RIGHT, &CMouseProp::m_nTextRight, kTextActions, Count(kTextActions)},
    {IDC_MOUSE_LINK_UP, &CMouseProp::m_nLinkUp, kLinkActions, Count(kLinkActions)},
    {IDC_MOUSE_LINK_LEFT, &CMouseProp::m_nLinkLeft, kLinkActions, Count(kLinkActions)},
    {IDC_MOUSE_LINK_DOWN, &CMouseProp::m_nLinkDown, kLinkActions, Count(kLinkActions)},
    {IDC_MOUSE_LINK_RIGHT, &CMouseProp::m_nLinkRight, kLinkActions, Count(kLinkActions)},
};

// A code the list has no entry for shows no selection and is kept.
void DDX_ActionCode(CDataExchange* pDX, int nIDC, int& value)
{
    // Works on a copy because saving without a selection yields -1. A stored 25 in the text list,
    // whose entries run from 0 to 16, selects nothing, reads back as -1, and value remains 25.
    int nPosition = value;
    DDX_CBIndex(pDX, nIDC, nPosition);
    if (pDX->m_bSaveAndValidate && nPosition >= 0)
        value = nPosition;
}

} // namespace

CMouseProp::CMouseProp() : CSAPrefsSubDlg(IDD_MOUSE_PROP) {}

void CMouseProp::DoDataExchange(CDataExchange* pDX)
{
    CSAPrefsSubDlg::DoDataExchange(pDX);
    for (const DragList& list : kDragLists)
        DDX_ActionCode(pDX, list.nIDC, this->*list.pMember);
    DDX_CheckSetting(pDX, IDC_MOUSE_SIMU_DRAG_LINK, m_bSimuDragLink);
}

BOOL CMouseProp::OnInitDialog()
{
    // The lists get their entries before the exchange selects one; the
    // translation comes last and keeps the selection.
    for (const DragList& list : kDragLists) {
        HWND hCombo = ::GetDlgItem(m_hWnd, list.nIDC);
        ::SendMessageA(hCombo, CB_RESETCONTENT, 0, 0);
        // CB_ADDSTRING appends only in an unsorted box; with a sorted one, index and action code
        // would no longer agree.
        for (int i = 0; i < list.nEntries; i++)
            ::SendMessageA(hCombo, CB_ADDSTRING, 0, (LPARAM)list.ppszEntries[i]);
    }
    BOOL bResult = CSAPrefsSubDlg::OnInitDialog();
    TranslatePage(this, "DialogMouseDragProp");
    return bResult;
}
