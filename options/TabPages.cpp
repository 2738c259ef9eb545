/*
 * Runs two options pages, one for tab behaviour and one for tab looks with a live preview. The
 * first turns main menu commands into list entries and keeps a vector for each such list, so that
 * the exchange can go from a stored command to a position and back. The second applies each change
 * of style, place or colour to the preview at once, while the members hold the values for the host
 * to read. On both pages OnInitDialog prepares what the exchange needs before it calls the base.
 */
#include "options/TabPages.h"

#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "options/core/OptionsRules.h"
#include "options/core/TabPageRules.h"
#include "res/resource.h"
#include "win/CommonDialogs.h"
#include "win/DataExchange.h"

#include <commctrl.h>

namespace {

// A list of the main menu's commands: the entry of the stored command is
// selected, none when no menu holds it, and then the command is kept.
void DDX_CommandList(CDataExchange* pDX, int nIDC, const std::vector<UINT>& commands, int& value)
{
    HWND hCombo = pDX->PrepareCtrl(nIDC);
    if (!hCombo)
        return;
    if (pDX->m_bSaveAndValidate) {
        // With nothing selected this is CB_ERR, which is -1. The present value is passed along as
        // well, so that CommandFromEntry can hand it back when the position names no command.
        int nSelected = (int)::SendMessageA(hCombo, CB_GETCURSEL, 0, 0);
        value = CommandFromEntry(commands, nSelected, value);
    } else {
        ::SendMessageA(hCombo, CB_SETCURSEL, (WPARAM)FindCommandEntry(commands, value), 0);
    }
}

// Fills a list with the main menu's commands and returns them by entry.
std::vector<UINT> FillCommandList(CWnd* pPage, int nIDC)
{
    std::vector<UINT> commands;
    HWND hCombo = ::GetDlgItem(pPage->m_hWnd, nIDC);
    // Without the list or the main frame the vector stays empty, and the exchange then finds no
    // entry for the stored command.
    if (!hCombo || !g_pMainFrame)
        return commands;
    CComboBox combo;
    combo.Attach(hCombo);
    combo.ResetContent();
    FillCommandCombo(g_pMainFrame->GetMainMenu(), &combo);
    // The commands are read back from the control, so the vector follows the order the list really
    // has: commands[2] belongs to the third entry.
    for (int i = 0, n = combo.GetCount(); i < n; i++)
        commands.push_back((UINT)combo.GetItemData(i));
    // The wrapper only borrows the control; detaching leaves the window to the dialog when the
    // local object goes.
    combo.Detach();
    return commands;
}

} // namespace

// ---- Tab

CTabProp::CTabProp() : CSAPrefsSubDlg(IDD_TAB_PROP) {}

void CTabProp::DoDataExchange(CDataExchange* pDX)
{
    CSAPrefsSubDlg::DoDataExchange(pDX);
    DDX_CheckSetting(pDX, IDC_TAB_MULTI_LINE, m_bMultiLineTab);
    DDX_CheckSetting(pDX, IDC_TAB_AUTO_TAB, m_bAutoTab);
    DDX_CheckSetting(pDX, IDC_TAB_SHOW_INDEX, m_bShowIndex);
    DDX_CheckSetting(pDX, IDC_TAB_SHOW_DOT, m_bShowDot);
    DDX_CheckSetting(pDX, IDC_TAB_SHOW_READ, m_bShowRead);
    DDX_RadioPosition(pDX, IDC_TAB_CLICK_CLOSE_DISABLE, m_nClickClose);
    DDX_Text(pDX, IDC_TAB_MAX_WIDTH, m_nMaxTabWidth);
    DDX_Text(pDX, IDC_TAB_MIN_WIDTH, m_nMinTabWidth);
    // The edit is exchanged as an unsigned number through a local, since the member is an int.
    // When the page is being filled, the same value simply comes back.
    UINT nTabSize = (UINT)m_nTabSize;
    DDX_Text(pDX, IDC_TAB_MAX_CHARS, nTabSize);
    m_nTabSize = (int)nTabSize;
    DDX_ListPosition(pDX, IDC_TAB_DOUBLE_CLICK, m_nAllowDBC);
    DDX_ListPosition(pDX, IDC_TAB_MIDDLE_CLICK, m_nAllowMC);
    DDX_ListPosition(pDX, IDC_TAB_CTRL_RIGHT_CLICK, m_nAllowRC);
    DDX_CheckSetting(pDX, IDC_TAB_WHEEL_RIGHT_BUTTON, m_bWheelTab);
    DDX_CheckSetting(pDX, IDC_TAB_WHEEL_ON_TAB, m_bWheelOnTab);
    DDX_CommandList(pDX, IDC_TAB_BLANK_LEFT, m_blankLeftCommands, m_nLDbClickTabBlank);
    DDX_CommandList(pDX, IDC_TAB_BLANK_RIGHT, m_blankRightCommands, m_nRDbClickTabBlank);
}

BOOL CTabProp::OnInitDialog()
{
    // The lists get their entries before the exchange selects one; the
    // translation comes last and keeps the selection.
    FillList(this, IDC_TAB_DOUBLE_CLICK, kTabActionEntries, kTabActionEntryCount);
    FillList(this, IDC_TAB_MIDDLE_CLICK, kTabActionEntries, kTabActionEntryCount);
    FillList(this, IDC_TAB_CTRL_RIGHT_CLICK, kTabActionEntries, kTabActionEntryCount);
    // Both vectors have to be ready before the base OnInitDialog, because its exchange looks the
    // stored commands up in them. An empty vector would leave the list without a selection.
    m_blankLeftCommands = FillCommandList(this, IDC_TAB_BLANK_LEFT);
    m_blankRightCommands = FillCommandList(this, IDC_TAB_BLANK_RIGHT);
    SetSpinRange(this, IDC_TAB_MAX_WIDTH_SPIN, 0, 999);
    SetSpinRange(this, IDC_TAB_MIN_WIDTH_SPIN, 0, 999);
    SetSpinRange(this, IDC_TAB_MAX_CHARS_SPIN, 0, 999);
    BOOL bResult = CSAPrefsSubDlg::OnInitDialog();
    TranslatePage(this, "DialogTabProp");
    return bResult;
}

BOOL CTabProp::ValidatePage()
{
    // The rule gets the edited widths together with the m_nFilled pair. A refusal points at the
    // minimum field, even when the maximum is the one the user changed.
    if (TabWidthsRefused(m_nMinTabWidth, m_nMaxTabWidth, m_nFilledMinTabWidth, m_nFilledMaxTabWidth)) {
        CString strWhy;
        LoadLngString(strWhy, IDS_OPTIONS_TAB_MIN_ABOVE_MAX);
        return RefuseField(IDC_TAB_MIN_WIDTH, strWhy);
    }
    return TRUE;
}

// ---- Tab Style

namespace {

// "Tab 0" to "Tab 9", each with the picture of its number.
const int kPreviewTabs = 10;

// The colour goes both ways: the box opens on it, and it is replaced only when the user confirms.
BOOL ChooseColorByDialog(CWnd* pOwner, COLORREF& cr)
{
    CColorDialog dlg(cr, 0, pOwner);
    if (dlg.DoModal() != IDOK)
        return FALSE;
    cr = dlg.GetColor();
    return TRUE;
}

} // namespace

BOOL (*CTabStyleProp::s_pfnChooseColor)(CWnd* pOwner, COLORREF& cr) = ChooseColorByDialog;

BEGIN_MESSAGE_MAP(CTabStyleProp, CSAPrefsSubDlg)
    ON_BN_CLICKED(IDC_TABSTYLE_NORMAL, OnStyleChanged)
    ON_BN_CLICKED(IDC_TABSTYLE_FLAT_TAB, OnStyleChanged)
    ON_BN_CLICKED(IDC_TABSTYLE_FLAT_BUTTON, OnStyleChanged)
    ON_BN_CLICKED(IDC_TABSTYLE_AT_TOP, OnPlaceChanged)
    ON_BN_CLICKED(IDC_TABSTYLE_UNSEL_COLOR, OnUnselectedTabColor)
    ON_BN_CLICKED(IDC_TABSTYLE_UNSEL_FONT_COLOR, OnUnselectedFontColor)
    ON_BN_CLICKED(IDC_TABSTYLE_SEL_FONT_COLOR, OnSelectedFontColor)
    ON_BN_CLICKED(IDC_TABSTYLE_SEP_COLOR, OnSeparatorColor)
    ON_BN_CLICKED(IDC_TABSTYLE_DEFAULT_COLORS, OnDefaultColors)
END_MESSAGE_MAP()

CTabStyleProp::CTabStyleProp() : CSAPrefsSubDlg(IDD_TABSTYLE_PROP)
{
    // Set here, before the exchange attaches the control, so the mode is in place from the
    // preview's first message.
    m_wndPreview.SetPreviewMode(TRUE);
}

// The window has to be destroyed in this body: the members, m_imgPreview among them, are gone by
// the time the base class destructor runs.
CTabStyleProp::~CTabStyleProp()
{
    // The preview goes with the page, before its pictures do.
    if (m_hWnd)
        DestroyWindow();
}

void CTabStyleProp::DoDataExchange(CDataExchange* pDX)
{
    CSAPrefsSubDlg::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TABSTYLE_PREVIEW, m_wndPreview);
    DDX_RadioPosition(pDX, IDC_TABSTYLE_NORMAL, m_nTabStyle);
    DDX_CheckSetting(pDX, IDC_TABSTYLE_AT_TOP, m_nTabPos);
}

BOOL CTabStyleProp::OnInitDialog()
{
    TranslatePage(this, "DialogTabStyleProp");
    // The exchange in here attaches m_wndPreview to its control, so the calls on the preview come
    // after it.
    BOOL bResult = CSAPrefsSubDlg::OnInitDialog();

    // The skin's tab pictures; without "TaskBar.bmp" the tabs show none.
    m_imgPreview.Create(11, 16, ILC_COLORDDB | ILC_MASK, 11, 1);
    // The image list copies the pixels, so the bitmap can be deleted right away. Magenta becomes
    // transparent, and the number of pictures follows from the width: at 11 pixels each, a bitmap
    // 110 pixels wide gives ten.
    if (HBITMAP hBitmap = g_pMainFrame ? g_pMainFrame->LoadSkinBitmap("TaskBar.bmp") : nullptr) {
        ::ImageList_AddMasked(m_imgPreview, hBitmap, RGB(255, 0, 255));
        ::DeleteObject(hBitmap);
    }
    // The tab control does not take ownership of the list, so m_imgPreview must outlive the
    // control's window.
    m_wndPreview.SendMessage(TCM_SETIMAGELIST, 0, (LPARAM)(HIMAGELIST)m_imgPreview);
    for (int i = 0; i < kPreviewTabs; i++) {
        CString strText;
        strText.Format("Tab %d", i);
        m_wndPreview.InsertItem(i, strText, i);
    }
    // The same bit is given as style and as mask, so the other extended styles stay as they are.
    m_wndPreview.SetExtendedStyle(TCS_EX_FLATSEPARATORS, TCS_EX_FLATSEPARATORS);
    m_wndPreview.SetTabsAtTop(m_nTabPos != 0);
    m_wndPreview.SetDrawStyle(m_nTabStyle);
    m_wndPreview.SetTabFonts(600, 0, 0, 500, 0, 0);
    ApplyColorsToPreview();
    return bResult;
}

void CTabStyleProp::OnStyleChanged()
{
    UpdateData(TRUE);
    m_wndPreview.SetDrawStyle(m_nTabStyle);
    m_wndPreview.Invalidate();
}

void CTabStyleProp::OnPlaceChanged()
{
    UpdateData(TRUE);
    m_wndPreview.SetTabsAtTop(m_nTabPos != 0);
    m_wndPreview.Invalidate();
}

void CTabStyleProp::ApplyColorsToPreview()
{
    // A member of -1 is passed on as 0xFFFFFFFF and stands for the system colour. It cannot clash
    // with a chosen one, because an RGB value has a zero top byte and ends at 0x00FFFFFF.
    m_wndPreview.SetUnselectedColor((COLORREF)m_crUnSelColor);
    m_wndPreview.SetUnselectedFontColor((COLORREF)m_crUnSelFontColor);
    m_wndPreview.SetSelectedFontColor((COLORREF)m_crSelFontColor);
    m_wndPreview.SetSeparatorColor((COLORREF)m_crSepColor);
}

void CTabStyleProp::ChooseColor(int& crMember, int nSysColor)
{
    // The box opens on the colour the tabs show: the system's for -1.
    COLORREF cr = crMember == -1 ? ::GetSysColor(nSysColor) : (COLORREF)crMember;
    // On a cancelled choice the member keeps its value, so a -1 goes on following the system
    // colour.
    if (!s_pfnChooseColor || !s_pfnChooseColor(this, cr))
        return;
    // From here on the colour is fixed, even if the user confirmed the system colour the box
    // opened on. Pure red, RGB(255, 0, 0), is stored as 255.
    crMember = (int)cr;
    ApplyColorsToPreview();
    m_wndPreview.Invalidate();
}

void CTabStyleProp::OnUnselectedTabColor()
{
    ChooseColor(m_crUnSelColor, COLOR_BTNFACE);
}

void CTabStyleProp::OnUnselectedFontColor()
{
    ChooseColor(m_crUnSelFontColor, COLOR_GRAYTEXT);
}

void CTabStyleProp::OnSelectedFontColor()
{
    ChooseColor(m_crSelFontColor, COLOR_BTNTEXT);
}

void CTabStyleProp::OnSeparatorColor()
{
    ChooseColor(m_crSepColor, COLOR_GRAYTEXT);
}

void CTabStyleProp::OnDefaultColors()
{
    // Changes the members and the preview only; the host reads the members after the run.
    m_crUnSelColor = m_crUnSelFontColor = m_crSelFontColor = m_crSepColor = -1;
    ApplyColorsToPreview();
    m_wndPreview.Invalidate();
}
