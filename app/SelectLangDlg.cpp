/*
 * Lets the user choose the interface language from the .ini files in the program's Language
 * folder, with row 0 standing for no language file. Opening the dialog fills the list and selects
 * the language in use. OK puts the chosen row into theApp's m_bUseLngFile and m_strLngFile,
 * reloads the texts and stores both settings. Start-up runs it modally when the stored UseLngFile
 * is 2.
 */
#include "app/SelectLangDlg.h"

#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "app/SettingsAccess.h"
#include "app/core/FileUtil.h"
#include "app/core/LanguageText.h"
#include "base/CFileFind.h"
#include "res/resource.h"
#include "win/DataExchange.h"

#include <commctrl.h>

#include <cstring>
#include <memory>

namespace {

// The system lists no more files than this; the rest are not offered.
const int kMaxLanguageFiles = 254;

// Handed to the language parser as its lead-byte test, since in a double-byte code page a trail
// byte can equal an ASCII character such as a backslash.
bool IsSystemLeadByte(unsigned char c)
{
    return ::IsDBCSLeadByte(c) != FALSE;
}

// The "Language" name of a language file's "Information" section; "" when
// the file or the name is missing.
CString LanguageNameOf(const CString& strPath)
{
    std::unique_ptr<char[]> text(ReadWholeFile(strPath));
    if (!text)
        return CString();
    CLanguageText index;
    index.Load(text.get(), std::strlen(text.get()), IsSystemLeadByte);
    char szName[256];
    DWORD n = LookupLngValue(index, "Information", "Language", "", szName, sizeof(szName), IsSystemLeadByte);
    return CString(szName, (int)n);
}

CString FileNameOf(const CString& strPath)
{
    int nSlash = strPath.ReverseFind('\\');
    return nSlash >= 0 ? strPath.Mid(nSlash + 1) : strPath;
}

} // namespace

IMPLEMENT_DYNAMIC(CSelectLangDlg, CDialog)

BEGIN_MESSAGE_MAP(CSelectLangDlg, CDialog)
    ON_NOTIFY(NM_DBLCLK, IDC_SELECT_LANG_LIST, OnDblClkList)
END_MESSAGE_MAP()

CSelectLangDlg::CSelectLangDlg(CWnd* pParent) : CDialog(IDD_SELECT_LANG, pParent) {}

void CSelectLangDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SELECT_LANG_LIST, m_wndList);
}

BOOL CSelectLangDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogSelectLang");
    // The base call runs DoDataExchange, which attaches m_wndList; the list can't be used before
    // it.
    CDialog::OnInitDialog();

    m_wndList.SetExtendedStyle(m_wndList.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    CString strFileName, strLanguage, strDefault;
    LoadLngString(strFileName, IDS_LNG_FILE_NAME);
    LoadLngString(strLanguage, IDS_LNG_LANGUAGE);
    LoadLngString(strDefault, IDS_LNG_DEFAULT);
    m_wndList.InsertColumn(0, strFileName, LVCFMT_LEFT, 110);
    m_wndList.InsertColumn(1, strLanguage, LVCFMT_LEFT, 100);
    m_wndList.InsertItem(0, strDefault);

    // Left empty when no language file is in use, so the selection stays on row 0.
    CString strActive = theApp.m_bUseLngFile ? FileNameOf(theApp.m_strLngFile) : CString();
    int nSelect = 0;
    CString strFolder = theApp.m_strAppDir + "Language\\";
    CFileFind finder;
    BOOL bMore = finder.FindFile(strFolder + "*.ini");
    for (int nFiles = 0; bMore && nFiles < kMaxLanguageFiles;) {
        // bMore tells whether another file follows, so the last match is still handled in the pass
        // that sets it to FALSE. Skipped folders don't count towards the limit.
        bMore = finder.FindNextFile();
        if (finder.IsDirectory())
            continue;
        CString strName = finder.GetFileName();
        int nRow = m_wndList.InsertItem(m_wndList.GetItemCount(), strName);
        if (nRow < 0)
            break;
        m_wndList.SetItemText(nRow, 1, LanguageNameOf(strFolder + strName));
        if (!strActive.IsEmpty() && strName == strActive)
            nSelect = nRow;
        nFiles++;
    }
    m_wndList.SetItemState(nSelect, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_wndList.EnsureVisible(nSelect, FALSE);
    m_wndList.SetFocus();
    // FALSE keeps the focus just set on the list; TRUE would let Windows move it to the default
    // control.
    return FALSE;
}

void CSelectLangDlg::OnOK()
{
    int nRow = m_wndList.GetNextItem(-1, LVNI_SELECTED);
    if (nRow < 0) {
        EndDialog(IDCANCEL);
        return;
    }
    CString strName = m_wndList.GetItemText(nRow, 0);
    if (nRow == 0) {
        theApp.m_bUseLngFile = FALSE;
        theApp.m_strLngFile.Empty();
    } else {
        theApp.m_bUseLngFile = TRUE;
        theApp.m_strLngFile = theApp.m_strAppDir + "Language\\" + strName;
    }
    // The flag and path must be set first, as LoadLngFile works from m_bUseLngFile.
    theApp.LoadLngFile(theApp.m_strLngFile);
    WriteSetting(Settings::UseLngFile, theApp.m_bUseLngFile);
    // Only the bare name is stored, such as "French.ini"; start-up puts the Language folder in
    // front again.
    WriteSetting(Settings::LngFile, strName);
    EndDialog(IDOK);
}

void CSelectLangDlg::OnDblClkList(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    // A double-click on empty space selects nothing, and OnOK would then close the dialog as
    // cancelled.
    if (m_wndList.GetNextItem(-1, LVNI_SELECTED) >= 0)
        OnOK();
}

void CPellbrookApp::RunSelectLanguageDialog()
{
    CSelectLangDlg dlg;
    dlg.DoModal();
}
