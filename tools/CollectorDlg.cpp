/*
 * Keeps three text panes in one window, one visible at a time, each backed by a file in the user
 * folder. New lines come in through AddEntry, which puts them into the live window or, without
 * one, at the end of the pane's file. LoadPanes holds back what does not fit a pane and SavePanes
 * writes it out again with the pane's text, so LoadPanes has to run before the first save, or
 * empty panes would overwrite the files. The clock, the message boxes and the save dialog go
 * through static function pointers that a caller can replace.
 */
#include "tools/CollectorDlg.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/SettingsAccess.h"
#include "app/core/FileUtil.h"
#include "base/CFile.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "win/CommonDialogs.h"

#include <shellapi.h>
#include <shlobj.h>

namespace {

const int kToolBarHeight = 22;
const int kLineChars = 1030;

// Indexed by pane number, like kPaneFiles, kPaneButtons, m_wndPane and m_strHeld; a new order must
// be made in all of them.
const UINT kPaneIds[3] = {IDC_COLLECTOR_TEXT, IDC_COLLECTOR_OUTPUT, IDC_COLLECTOR_SCRIPT};
const char* const kPaneFiles[3] = {"CollectorText.txt", "CollectorOutput.txt", "CollectorScript.txt"};

// The toolbar: command and image of each button, 0 for a separator.
const struct {
    UINT nID;
    int nImage;
} kButtons[] = {
    {ID_COLLECTOR_TEXT, 0},        {ID_COLLECTOR_OUTPUT, 1},       {ID_COLLECTOR_SCRIPT, 2}, {0, 0},
    {ID_COLLECTOR_SAVE, 4},        {ID_COLLECTOR_CLEAN, 3},        {0, 0},                   {ID_COLLECTOR_TRANSPARENT, 5},
    {0, 0},                        {ID_COLLECTOR_RUN_SCRIPT, 6},   {ID_COLLECTOR_OPEN_SELECTED, 7},
    {ID_COLLECTOR_OPEN_LINE_URL, 8},
};
const UINT kPaneButtons[3] = {ID_COLLECTOR_TEXT, ID_COLLECTOR_OUTPUT, ID_COLLECTOR_SCRIPT};

void SystemLocalTime(SYSTEMTIME* pTime)
{
    ::GetLocalTime(pTime);
}

int CollectorMessageBox(UINT idPrompt, UINT nType)
{
    return LngMessageBox(idPrompt, nType);
}

BOOL AskSavePath(CWnd* pOwner, CString& strPath)
{
    CString strFilter;
    LoadLngString(strFilter, IDS_TEXT_FILE_FILTER);
    CFileDialog dlg(FALSE, "txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, strFilter, pOwner);
    if (dlg.DoModal() != IDOK)
        return FALSE;
    strPath = dlg.GetPathName();
    return TRUE;
}

// The whole file; FALSE when it cannot be read.
BOOL ReadFileText(const CString& path, CString& text)
{
    text.Empty();
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone))
        return FALSE;
    try {
        ULONGLONG nLength = file.GetLength();
        // Keeps the length plus its terminator within the int that GetBuffer takes.
        if (nLength > 0x7FFFFFF0)
            return FALSE;
        LPTSTR p = text.GetBuffer((int)nLength + 1);
        UINT nDone = 0;
        // A read may bring less than was asked for. Zero bytes end the loop early, as when the
        // file has shrunk since its length was taken.
        while (nDone < (UINT)nLength) {
            UINT nRead = file.Read(p + nDone, (UINT)nLength - nDone);
            if (nRead == 0)
                break;
            nDone += nRead;
        }
        p[nDone] = 0;
        // The explicit length keeps text that follows a NUL byte in the file.
        text.ReleaseBuffer((int)nDone);
    } catch (CFileException&) {
        text.Empty();
        return FALSE;
    }
    return TRUE;
}

// Writes the parts one after another into a new or emptied file; nothing
// is said when the file cannot be written.
void WriteFileText(const CString& path, const CString& first, const CString& second)
{
    CFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone))
        return;
    try {
        file.Write((LPCTSTR)first, first.GetLength());
        file.Write((LPCTSTR)second, second.GetLength());
        file.Close();
    } catch (CFileException&) {
    }
}

void AppendFileText(const CString& path, const CString& text)
{
    CFile file;
    // modeNoTruncate keeps what an existing file holds, while modeCreate still makes a missing
    // one.
    if (!file.Open(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::shareDenyNone))
        return;
    try {
        file.SeekToEnd();
        file.Write((LPCTSTR)text, text.GetLength());
        file.Close();
    } catch (CFileException&) {
    }
}

CString WindowText(CWnd& wnd)
{
    CString s;
    // This length may be larger than the real text, so the count that GetWindowTextA returns sets
    // the final length.
    int n = ::GetWindowTextLengthA(wnd.m_hWnd);
    LPTSTR p = s.GetBuffer(n + 1);
    n = ::GetWindowTextA(wnd.m_hWnd, p, n + 1);
    s.ReleaseBuffer(n);
    return s;
}

} // namespace

void (*CCollectorDlg::s_pfnLocalTime)(SYSTEMTIME*) = SystemLocalTime;
int (*CCollectorDlg::s_pfnMessageBox)(UINT, UINT) = CollectorMessageBox;
BOOL (*CCollectorDlg::s_pfnAskSavePath)(CWnd*, CString&) = AskSavePath;

BEGIN_MESSAGE_MAP(CCollectorDlg, CDialog)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_CLOSE()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_COLLECTOR_PANE_FULL, OnPaneFull)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
    ON_COMMAND(ID_COLLECTOR_TEXT, OnShowText)
    ON_COMMAND(ID_COLLECTOR_OUTPUT, OnShowOutput)
    ON_COMMAND(ID_COLLECTOR_SCRIPT, OnShowScript)
    ON_COMMAND(ID_COLLECTOR_SAVE, OnSave)
    ON_COMMAND(ID_COLLECTOR_CLEAN, OnClean)
    ON_COMMAND(ID_COLLECTOR_TRANSPARENT, OnTransparent)
    ON_COMMAND(ID_COLLECTOR_RUN_SCRIPT, OnRunScript)
    ON_COMMAND(ID_COLLECTOR_OPEN_SELECTED, OnOpenSelectedText)
    ON_COMMAND(ID_COLLECTOR_OPEN_LINE_URL, OnOpenCursorLineUrl)
END_MESSAGE_MAP()

CCollectorDlg::CCollectorDlg() : CDialog(IDD_COLLECTOR) {}

// Null also when the object exists but its window does not, so a caller may use the window of
// whatever it gets.
CCollectorDlg* CCollectorDlg::Get()
{
    if (!g_pMainFrame)
        return nullptr;
    CCollectorDlg* pDlg = static_cast<CCollectorDlg*>(g_pMainFrame->m_pCollectorDlg);
    return pDlg && pDlg->m_hWnd ? pDlg : nullptr;
}

CString CCollectorDlg::PaneFile(int nPane)
{
    return theApp.m_strUserDir + kPaneFiles[nPane];
}

CEdit* CCollectorDlg::GetPane(int nPane)
{
    return nPane >= 0 && nPane < 3 ? &m_wndPane[nPane] : nullptr;
}

int CCollectorDlg::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CDialog::OnCreate(lpcs) == -1)
        return -1;
    HICON hIcon = (HICON)::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_COLLECTOR), IMAGE_ICON,
                                      16, 16, 0);
    if (hIcon)
        SetIcon(hIcon, FALSE);
    return 0;
}

BOOL CCollectorDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogCollector");
    CDialog::OnInitDialog();
    for (int i = 0; i < 3; i++) {
        m_wndPane[i].SubclassDlgItem(kPaneIds[i], this);
        // An edit control's default limit for typed text is far below this one.
        m_wndPane[i].LimitText(kCollectorPaneLimit);
    }

    if (m_wndToolBar.Create(WS_CHILD | WS_VISIBLE | CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN | TBSTYLE_FLAT |
                                TBSTYLE_TRANSPARENT | TBSTYLE_TOOLTIPS,
                            CRect(0, 0, 100, kToolBarHeight), this, 0xE800)) {
        // The toolbar has to know the structure size before the first button is added, and the
        // bitmap size likewise.
        m_wndToolBar.SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
        m_wndToolBar.SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(16, 16));
        // Nine images, for the indices 0 to 8 in kButtons. Magenta in the bitmap becomes the
        // transparent colour.
        if (m_imgToolBar.Create(16, 16, ILC_COLORDDB | ILC_MASK, 9, 1)) {
            HBITMAP hBitmap = (HBITMAP)::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDB_COLLECTOR_TOOLBAR),
                                                    IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
            if (hBitmap) {
                ::ImageList_AddMasked(m_imgToolBar.GetSafeHandle(), hBitmap, RGB(0xFF, 0x00, 0xFF));
                ::DeleteObject(hBitmap);
            }
            m_wndToolBar.SendMessage(TB_SETIMAGELIST, 0, (LPARAM)m_imgToolBar.GetSafeHandle());
        }
        for (const auto& button : kButtons) {
            TBBUTTON tb = {};
            // -1 means no label; the text of a button comes from its tooltip.
            tb.iString = -1;
            if (button.nID == 0) {
                tb.fsStyle = TBSTYLE_SEP;
            } else {
                tb.idCommand = (int)button.nID;
                tb.iBitmap = button.nImage;
                tb.fsState = TBSTATE_ENABLED;
                tb.fsStyle = TBSTYLE_BUTTON;
            }
            m_wndToolBar.AddButtons(1, &tb);
        }
    }
    // Without a main frame 255 leaves the window opaque.
    ToggleTransparency(g_pMainFrame ? g_pMainFrame->m_nCollectorTrans : 255);
    OnShowText();
    // Made hidden at start-up: a focus given now would leave the main window
    // without the keyboard. The pane takes it when the window shows.
    return IsWindowVisible();
}

void CCollectorDlg::ShowAndFocus()
{
    ShowWindow(SW_SHOW);
    if (m_nShownPane >= 0 && m_wndPane[m_nShownPane].m_hWnd)
        m_wndPane[m_nShownPane].SetFocus();
}

// WM_SIZE can arrive before OnInitDialog has attached the controls, hence the handle checks. All
// panes get the same rectangle, one pixel below the toolbar: a client height of 200 gives panes of
// 177 from y = 23, and a height of 23 or less gives 0 rather than a negative value.
void CCollectorDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (m_wndToolBar.m_hWnd)
        m_wndToolBar.MoveWindow(0, 0, cx, kToolBarHeight);
    for (CEdit& pane : m_wndPane) {
        if (pane.m_hWnd)
            pane.MoveWindow(0, kToolBarHeight + 1, cx, cy > kToolBarHeight + 1 ? cy - kToolBarHeight - 1 : 0);
    }
}

BOOL CCollectorDlg::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult)
{
    return FillLngToolTip(pNMHDR, m_strTip, pResult);
}

// Hides instead of destroying: the panes keep their text and go on taking entries while the window
// is out of sight.
void CCollectorDlg::OnClose()
{
    SavePanes();
    ShowWindow(SW_HIDE);
}

// Escape arrives here. The base class would end the dialog without saving the panes.
void CCollectorDlg::OnCancel()
{
    OnClose();
}

void CCollectorDlg::OnDestroy()
{
    // Must come before SavePanes, so that the emptied pane is what reaches the file. The panes
    // still exist at this point, as children are destroyed after their parent's WM_DESTROY.
    if (g_pMainFrame && g_pMainFrame->m_bOutputAutoClean)
        ClearOutput();
    SavePanes();
    m_dropTarget.Revoke();
    CDialog::OnDestroy();
}

void CCollectorDlg::LoadPanes()
{
    BOOL bKeepEnd = g_pMainFrame && g_pMainFrame->m_bCollectorAddtoBottom;
    for (int i = 0; i < 3; i++) {
        CString content, shown;
        // Emptied before the read, so a file that cannot be read leaves no held text from an
        // earlier load.
        m_strHeld[i].Empty();
        if (!ReadFileText(PaneFile(i), content))
            continue;
        SplitPaneFile(content, kCollectorPaneLimit, bKeepEnd, shown, m_strHeld[i]);
        // Remembered for each pane because the setting may change before the next save, and the
        // held part must go back on the side it was cut from. When entries go to the bottom the
        // pane shows the end of the file, and the held part comes before it.
        m_bHeldBefore[i] = bKeepEnd;
        m_wndPane[i].SetWindowText(shown);
    }
}

void CCollectorDlg::SavePanes()
{
    for (int i = 0; i < 3; i++) {
        // Without its window a pane would give empty text, and writing that would wipe the file.
        if (!m_wndPane[i].m_hWnd)
            continue;
        CString text = WindowText(m_wndPane[i]);
        if (m_bHeldBefore[i])
            WriteFileText(PaneFile(i), m_strHeld[i], text);
        else
            WriteFileText(PaneFile(i), text, m_strHeld[i]);
    }
}

void CCollectorDlg::ClearOutput()
{
    if (m_wndPane[kPaneOutput].m_hWnd)
        m_wndPane[kPaneOutput].SetWindowText("");
    // The held part has to go too, or the next SavePanes would write it back.
    m_strHeld[kPaneOutput].Empty();
    m_bFullTold[kPaneOutput] = FALSE;
}

void CCollectorDlg::ShowPane(int nPane)
{
    // Asking for the pane already shown does nothing, so repeated entries do not pull the focus to
    // it.
    if (m_nShownPane == nPane)
        return;
    for (int i = 0; i < 3; i++) {
        if (i != nPane && m_wndPane[i].m_hWnd)
            m_wndPane[i].ShowWindow(SW_HIDE);
        if (m_wndToolBar.m_hWnd)
            m_wndToolBar.CheckButton((int)kPaneButtons[i], i == nPane);
    }
    m_wndPane[nPane].ShowWindow(SW_SHOW);
    m_nShownPane = nPane;
    // A hidden window takes no focus: the page keeps the keyboard while
    // entries arrive.
    if (IsWindowVisible())
        m_wndPane[nPane].SetFocus();
}

void CCollectorDlg::OnShowText()
{
    ShowPane(kPaneText);
}

void CCollectorDlg::OnShowOutput()
{
    ShowPane(kPaneOutput);
}

void CCollectorDlg::OnShowScript()
{
    ShowPane(kPaneScript);
}

// Static, so that callers need no window. The gates and the kind decide in ComposeCollectorEntry
// what is kept; without a main frame there are no settings to go by and the entry is dropped.
void CCollectorDlg::AddEntry(CString strText, int nKind)
{
    CMainFrame* pMain = g_pMainFrame;
    if (!pMain)
        return;
    CString strStamp;
    if (pMain->m_bOutputSaveTime) {
        SYSTEMTIME st = {};
        s_pfnLocalTime(&st);
        strStamp = CollectorStamp(st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
    }
    CollectorGates gates;
    gates.bFilter = pMain->m_bOutputSaveFilter;
    gates.bPage = pMain->m_bOutputSavePage;
    gates.bImage = pMain->m_bOutputSaveImg;
    gates.bText = pMain->m_bOutputSaveText;
    gates.bUrlFilter = pMain->m_bOutputSaveUrlFilter;
    CollectorEntry entry = ComposeCollectorEntry(strText, nKind, strStamp, gates);
    if (entry.bStatus)
        pMain->SetStatusText(entry.strStatus);
    // The status text above is separate from the pane: an entry can show in the status bar and
    // still be stored nowhere.
    if (entry.nPane == kPaneNone)
        return;
    if (CCollectorDlg* pDlg = Get())
        pDlg->InsertEntry(entry.nPane, entry.strText);
    else
        AppendFileText(PaneFile(entry.nPane), entry.strText);
}

void CCollectorDlg::InsertEntry(int nPane, const CString& strText)
{
    // An entry brings its pane to the front, even if the user was looking at another.
    ShowPane(nPane);
    CEdit& pane = m_wndPane[nPane];
    int nLength = ::GetWindowTextLengthA(pane.m_hWnd);
    if (nLength >= kCollectorPaneLimit) {
        // One message per pane until it has room again, and never from
        // inside the caller (a filter's callback, a drop).
        if (!m_bFullTold[nPane]) {
            m_bFullTold[nPane] = TRUE;
            PostMessage(WM_COLLECTOR_PANE_FULL, (WPARAM)nPane);
        }
        return;
    }
    // There is room again, so the next time the pane fills up the user is told once more.
    m_bFullTold[nPane] = FALSE;
    int nAt = g_pMainFrame && g_pMainFrame->m_bCollectorAddtoBottom ? nLength : 0;
    // An empty selection makes ReplaceSel insert; with the user's own selection left in place, the
    // new line would overwrite it.
    pane.SetSel(nAt, nAt, TRUE);
    pane.ScrollCaret();
    pane.ReplaceSel(strText);
}

// The script pane shares the message of the output pane.
LRESULT CCollectorDlg::OnPaneFull(WPARAM wParam, LPARAM)
{
    s_pfnMessageBox(wParam == kPaneText ? IDS_COLLECTOR_TEXT_FULL : IDS_COLLECTOR_OUTPUT_FULL, MB_OK);
    return 0;
}

void CCollectorDlg::ToggleTransparency(int nAlpha)
{
    // The layered style follows the alpha: an opaque window is not layered,
    // so a new alpha always takes, whatever the window was made with.
    if (nAlpha < 0)
        nAlpha = 0;
    if (nAlpha > 255)
        nAlpha = 255;
    typedef BOOL(WINAPI * PFNSETLAYERED)(HWND, COLORREF, BYTE, DWORD);
    HMODULE hUser = ::GetModuleHandleA("User32.DLL");
    auto pfnSet = hUser ? (PFNSETLAYERED)(void*)::GetProcAddress(hUser, "SetLayeredWindowAttributes") : nullptr;
    // Kept even where the system call is missing, so that OnTransparent still knows which state it
    // switches from.
    m_nAlpha = nAlpha;
    if (!pfnSet)
        return;
    if (nAlpha >= 255) {
        ModifyStyleEx(WS_EX_LAYERED, 0);
        return;
    }
    // The style must be on before the call below, which fails for a window that is not layered.
    ModifyStyleEx(0, WS_EX_LAYERED);
    pfnSet(m_hWnd, 0, (BYTE)nAlpha, LWA_ALPHA);
}

// Switches between opaque and the configured alpha: with a setting of 180 the first click goes
// from 255 to 180 and the next back to 255. With a setting of 255 the window stays opaque.
void CCollectorDlg::OnTransparent()
{
    if (m_nAlpha > 254)
        ToggleTransparency(g_pMainFrame ? g_pMainFrame->m_nCollectorTrans : 255);
    else
        ToggleTransparency(255);
}

void CCollectorDlg::UpdateTransparency(int nAlpha)
{
    if (!m_hWnd)
        return;
    ToggleTransparency(nAlpha);
}

void CCollectorDlg::OnClean()
{
    // The pane is checked first, so no question is asked when there is nothing to clean.
    if (m_nShownPane < 0 || s_pfnMessageBox(IDS_COLLECTOR_CLEAN_CONFIRM, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_wndPane[m_nShownPane].SetWindowText("");
    // Dropped along with the visible text; the file itself changes at the next SavePanes.
    m_strHeld[m_nShownPane].Empty();
    m_bFullTold[m_nShownPane] = FALSE;
    if (m_nShownPane == kPaneOutput && g_pMainFrame)
        g_pMainFrame->m_nFilteredCount = 0;
}

void CCollectorDlg::OnSave()
{
    if (m_nShownPane < 0)
        return;
    CString text = WindowText(m_wndPane[m_nShownPane]);
    CString strPath;
    // An empty pane never brings up the save dialog. What is written is the text in the pane,
    // without the part held back by LoadPanes.
    if (text.IsEmpty() || !s_pfnAskSavePath(this, strPath))
        return;
    WriteFileText(strPath, text, CString());
}

CString CCollectorDlg::GetSelectedText(int nPane)
{
    int nStart = 0, nEnd = 0;
    m_wndPane[nPane].GetSel(nStart, nEnd);
    // A bare caret has equal ends and gives an empty string, which callers take as "nothing
    // selected". A selection from 5 to 9 gives the four characters from index 5.
    if (nEnd <= nStart)
        return CString();
    return WindowText(m_wndPane[nPane]).Mid(nStart, nEnd - nStart);
}

void CCollectorDlg::OnRunScript()
{
    // Reads the script pane whichever pane is shown.
    CString strScript = GetSelectedText(kPaneScript);
    if (strScript.IsEmpty()) {
        s_pfnMessageBox(IDS_COLLECTOR_SELECT_SCRIPT, MB_OK);
        return;
    }
    if (g_pMainFrame)
        g_pMainFrame->RunScript(strScript);
}

void CCollectorDlg::OpenIfUrl(CString strText)
{
    if (!IsCollectorUrl(strText)) {
        s_pfnMessageBox(IDS_COLLECTOR_NOT_URL, MB_OK);
        return;
    }
    if (g_pMainFrame)
        g_pMainFrame->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, strText, nullptr, FALSE);
}

void CCollectorDlg::OnOpenSelectedText()
{
    if (m_nShownPane < 0)
        return;
    CString strText = GetSelectedText(m_nShownPane);
    if (strText.IsEmpty()) {
        s_pfnMessageBox(IDS_COLLECTOR_SELECT_TEXT, MB_OK);
        return;
    }
    // Blanks around the address are cut off. A selection of blanks alone ends here without a
    // message, unlike no selection at all.
    strText.Trim();
    if (!strText.IsEmpty())
        OpenIfUrl(strText);
}

void CCollectorDlg::OnOpenCursorLineUrl()
{
    if (m_nShownPane < 0)
        return;
    CEdit& pane = m_wndPane[m_nShownPane];
    int nStart = 0, nEnd = 0;
    pane.GetSel(nStart, nEnd);
    // -1 asks for the line of the caret, or the line where the selection starts.
    int nLine = pane.LineFromChar(-1);
    int nLineStart = pane.LineIndex(nLine);
    // EM_GETLINE takes the buffer size from the first WORD and adds no terminator, so the array
    // has one char more than the size it states, and the zero is set by hand below.
    char szLine[kLineChars + 1] = "";
    *(WORD*)szLine = kLineChars;
    int n = (int)pane.SendMessage(EM_GETLINE, (WPARAM)nLine, (LPARAM)szLine);
    if (n < 0)
        n = 0;
    if (n > kLineChars)
        n = kLineChars;
    szLine[n] = 0;
    // The caret as a column within the line: at position 215, in a line that starts at 200, it is
    // 15.
    OpenIfUrl(CursorLineText(szLine, nStart - nLineStart));
}

BOOL CCollectorDlg::PreTranslateMessage(MSG* pMsg)
{
    // Ctrl+A and Ctrl+S are caught before the edit control gets them, and only for messages to
    // this window or its children.
    if (pMsg->message == WM_KEYDOWN && ::GetKeyState(VK_CONTROL) < 0 && m_nShownPane >= 0 &&
        (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd))) {
        if (pMsg->wParam == 'A') {
            m_wndPane[m_nShownPane].SetSel(0, -1, TRUE);
            m_wndPane[m_nShownPane].ScrollCaret();
            return TRUE;
        }
        if (pMsg->wParam == 'S') {
            OnSave();
            return TRUE;
        }
    }
    // Double clicks in the script pane are left to the edit control, which selects a word. In the
    // other two panes TRUE below keeps the click from it.
    if (pMsg->message == WM_LBUTTONDBLCLK &&
        (pMsg->hwnd == m_wndPane[kPaneText].m_hWnd || pMsg->hwnd == m_wndPane[kPaneOutput].m_hWnd)) {
        // The first click has put the caret on the line.
        OnOpenCursorLineUrl();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}
