/*
 * Runs a modal text box with a button that depends on the text it opens with: for an address it
 * climbs one level, for other text it saves to a file. The caller sets the prompt, text and flags
 * before DoModal; OnInitDialog picks the mode once, and later edits do not change it. Climbing
 * keeps the dialog open, while a finished save or a copy ends it with IDCANCEL, so a caller acting
 * on IDOK does nothing then.
 */
#include "pages/InputDlg.h"

#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "pages/core/InputText.h"
#include "res/resource.h"
#include "win/CommonDialogs.h"
#include "win/DataExchange.h"

namespace {

// Creates or truncates the file and writes the bytes as they are; the
// system's error code, 0 when every byte was written.
DWORD WriteTextFile(const CString& path, const CString& text)
{
    HANDLE hFile = ::CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return ::GetLastError();
    DWORD dwError = 0;
    DWORD cbWritten = 0;
    if (!::WriteFile(hFile, (LPCTSTR)text, (DWORD)text.GetLength(), &cbWritten, nullptr))
        dwError = ::GetLastError();
    else if (cbWritten != (DWORD)text.GetLength())
        dwError = ERROR_WRITE_FAULT;
    // Closing can fail too; an earlier write error is kept, as it is nearer the cause.
    if (!::CloseHandle(hFile) && !dwError)
        dwError = ::GetLastError();
    return dwError;
}

CString SystemErrorText(DWORD dwError)
{
    // The system allocates this buffer, so it goes back through LocalFree once the text is copied.
    LPSTR pszText = nullptr;
    DWORD n = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, dwError, 0, (LPSTR)&pszText, 0, nullptr);
    CString text = n ? CString(pszText, (int)n) : CString();
    if (pszText)
        ::LocalFree(pszText);
    // System messages end in a line break. With no message the text is empty here and becomes, for
    // instance, "Error 1234".
    text.TrimRight();
    if (text.IsEmpty())
        text.Format("Error %lu", (unsigned long)dwError);
    return text;
}

} // namespace

IMPLEMENT_DYNAMIC(CInputDlg, CDialog)

BEGIN_MESSAGE_MAP(CInputDlg, CDialog)
    ON_BN_CLICKED(IDC_INPUT_UP_URL, OnUpUrl)
    ON_BN_CLICKED(IDC_INPUT_COPY_SELECTED, OnCopySelected)
END_MESSAGE_MAP()

CInputDlg::CInputDlg(CWnd* pParent) : CDialog(IDD_INPUT, pParent) {}

void CInputDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_INPUT_PROMPT, m_strPrompt);
    DDX_Control(pDX, IDC_INPUT_TEXT, m_editText);
    DDX_Text(pDX, IDC_INPUT_TEXT, m_strText);
}

BOOL CInputDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogInput");
    CDialog::OnInitDialog();

    m_bTextMode = !IsInputAddress(m_strText);
    if (m_bTextMode) {
        CString strSave;
        LoadLngString(strSave, IDS_SAVE);
        SetDlgItemText(IDC_INPUT_UP_URL, strSave);
    }
    if (m_bOpenButton) {
        CString strOpen;
        LoadLngString(strOpen, IDS_OPEN);
        SetDlgItemText(IDOK, strOpen);
    }
    return TRUE;
}

void CInputDlg::OnUpUrl()
{
    if (m_bTextMode)
        SaveText();
    else
        UpUrl();
}

void CInputDlg::UpUrl()
{
    CString strText;
    m_editText.GetWindowText(strText);
    CString strUp = GetUpLevelUrl(strText);
    // If the address comes back unchanged, the edit keeps its caret and selection.
    if (strUp == strText)
        return;
    m_editText.SetWindowText(strUp);
    GotoDlgCtrl(&m_editText);
    // The whole new address is selected, so typing replaces it.
    m_editText.SetSel(0, -1);
    m_editText.SendMessage(EM_SCROLLCARET);
}

void CInputDlg::SaveText()
{
    CString strText;
    m_editText.GetWindowText(strText);
    if (strText.IsEmpty())
        return;
    CString strFilter;
    LoadLngString(strFilter, IDS_TEXT_FILE_FILTER);
    CFileDialog dlg(FALSE, "txt", ProposeTextFileName(strText), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, strFilter,
                    this);
    if (dlg.DoModal() != IDOK)
        return;
    CString strPath = dlg.GetPathName();
    DWORD dwError = WriteTextFile(strPath, strText);
    if (dwError) {
        // The text is still here: say why, and let the user try another file.
        AfxMessageBox(strPath + "\r\n\r\n" + SystemErrorText(dwError), MB_OK | MB_ICONERROR);
        GotoDlgCtrl(&m_editText);
        return;
    }
    EndDialog(IDCANCEL);
}

void CInputDlg::OnCopySelected()
{
    CString strText;
    m_editText.GetWindowText(strText);
    int nStart = 0, nEnd = 0;
    m_editText.GetSel(nStart, nEnd);
    // Without a selection both ends are equal and the whole text is copied. With 3 and 7, Mid(3,
    // 4) takes four characters from index 3.
    if (nEnd > nStart)
        strText = strText.Mid(nStart, nEnd - nStart);
    CopyTextToClipboard(strText);
    EndDialog(IDCANCEL);
}
