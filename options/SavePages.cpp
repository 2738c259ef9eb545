/*
 * Runs three options pages that share one pattern: the lists are filled, the exchange moves values
 * between members and controls, and small handlers serve the buttons. The first page checks its
 * folder texts before OK is accepted. The second takes the manager choice and file types from the
 * main frame when it opens, and on OK passes them through StoreDownManagerChoice and back into the
 * frame. The third keeps its program path enabled or disabled to match the chosen radio button.
 */
#include "options/SavePages.h"

#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "options/core/DownManagerFile.h"
#include "options/core/FtpPageRules.h"
#include "options/core/OptionsRules.h"
#include "res/resource.h"
#include "win/CommonDialogs.h"
#include "win/DataExchange.h"

#include <initializer_list>
#include <vector>

namespace {

// "AutoSave", in the order of its values.
const char* const kAutoSaveEntries[] = {"Whole Web Page(.htm, .html)", "Whole Web Page(.mht)", "Original Page HTML",
                                        "Save Whole Content",          "Web Page HTML",        "Text File(.txt)"};
// "DownAll", in the order of its values.
const char* const kDownAllEntries[] = {"None", "My Computer Page", "My Computer Page and Intranet Page"};

// The default behind CFtpProp::s_pfnRunFileDialog; whatever replaces it must return IDOK for a
// path to be taken.
INT_PTR RunSystemFileDialog(CFileDialog& dlg)
{
    return dlg.DoModal();
}

} // namespace

// ---- Save ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CSaveProp, CSAPrefsSubDlg)
    ON_BN_CLICKED(IDC_SAVE_AUTO_PATH_BROWSE, OnBrowseAutoSavePath)
    ON_BN_CLICKED(IDC_SAVE_SORT_PATH_BROWSE, OnBrowseSortSavePath)
    ON_BN_CLICKED(IDC_SAVE_IMAGE_PATH_BROWSE, OnBrowseImagePath)
END_MESSAGE_MAP()

CSaveProp::CSaveProp() : CSAPrefsSubDlg(IDD_SAVE_PROP) {}

void CSaveProp::DoDataExchange(CDataExchange* pDX)
{
    CSAPrefsSubDlg::DoDataExchange(pDX);
    DDX_CheckSetting(pDX, IDC_SAVE_CATE_WITH_SITE, m_bCateWithSite);
    DDX_CheckSetting(pDX, IDC_SAVE_NAME_BY_TITLE, m_bNameByTitle);
    DDX_CheckSetting(pDX, IDC_SAVE_BY_DATE, m_bSavePageByDate);
    DDX_Text(pDX, IDC_SAVE_AUTO_PATH, m_strDefaultDir);
    // The value is the entry's position, so the order of kAutoSaveEntries must not change. With
    // its six entries, 0 to 5 can be shown; a stored 9 selects nothing and is still 9 after
    // saving.
    DDX_ListPosition(pDX, IDC_SAVE_AUTO_TYPE, m_nAutoSave);
    DDX_Text(pDX, IDC_SAVE_SORT_PATH, m_strDefaultDirSort);
    DDX_CheckSetting(pDX, IDC_SAVE_SHOW_SORT_DLG, m_bShowSortSaveDlg);
    DDX_CheckSetting(pDX, IDC_SAVE_IMG_CATE_WITH_SITE, m_bImgCateWithSite);
    DDX_Text(pDX, IDC_SAVE_IMAGE_PATH, m_strImagePath);
}

BOOL CSaveProp::OnInitDialog()
{
    // The list gets its entries before the exchange selects one; the
    // translation comes last and keeps the selection.
    FillList(this, IDC_SAVE_AUTO_TYPE, kAutoSaveEntries);
    BOOL bResult = CSAPrefsSubDlg::OnInitDialog();
    TranslatePage(this, "DialogSaveProp");
    return bResult;
}

// Checks the members, which the exchange has already saved, in the order of the table and stops at
// the first bad folder. The table holds references, so it reads the members themselves and not
// copies.
BOOL CSaveProp::ValidatePage()
{
    const struct {
        int nIDC;
        const CString& strPath;
    } fields[] = {
        {IDC_SAVE_AUTO_PATH, m_strDefaultDir},
        {IDC_SAVE_SORT_PATH, m_strDefaultDirSort},
        {IDC_SAVE_IMAGE_PATH, m_strImagePath},
    };
    for (const auto& field : fields) {
        if (!IsAcceptableFolderText(field.strPath)) {
            CString strWhy;
            LoadLngString(strWhy, IDS_GENERAL_BAD_FOLDER);
            return RefuseField(field.nIDC, strWhy);
        }
    }
    return TRUE;
}

void CSaveProp::BrowseInto(int nIDEdit, CString& strPath)
{
    // The picker works on a copy, so a cancelled choice leaves the member as it was.
    CString strFolder = strPath;
    if (!BrowseForFolder(this, strFolder))
        return;
    strPath = strFolder;
    // Only this edit is written. UpdateData(FALSE) would reload the whole page from the members
    // and drop what the user has changed in other controls since the last save.
    SetDlgItemText(nIDEdit, strPath);
}

void CSaveProp::OnBrowseAutoSavePath()
{
    BrowseInto(IDC_SAVE_AUTO_PATH, m_strDefaultDir);
}

void CSaveProp::OnBrowseSortSavePath()
{
    BrowseInto(IDC_SAVE_SORT_PATH, m_strDefaultDirSort);
}

void CSaveProp::OnBrowseImagePath()
{
    BrowseInto(IDC_SAVE_IMAGE_PATH, m_strImagePath);
}

// ---- Download ------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDownProp, CSAPrefsSubDlg)
    ON_BN_CLICKED(IDC_DOWN_EDIT_MANAGERS, OnEditManagers)
END_MESSAGE_MAP()

CDownProp::CDownProp() : CSAPrefsSubDlg(IDD_DOWN_PROP) {}

CString CDownProp::ManagerFilePath()
{
    // The two parts are joined with no separator added between them, so the folder text has to
    // bring its own.
    return theApp.m_strUserDir + kDownManagerFileName;
}

void CDownProp::DoDataExchange(CDataExchange* pDX)
{
    CSAPrefsSubDlg::DoDataExchange(pDX);
    DDX_CheckSetting(pDX, IDC_DOWN_SHOW_IMAGES, m_bShowImages);
    DDX_CheckSetting(pDX, IDC_DOWN_PLAY_SOUNDS, m_bPlaySounds);
    DDX_CheckSetting(pDX, IDC_DOWN_PLAY_VIDEOS, m_bPlayVideos);
    DDX_CheckSetting(pDX, IDC_DOWN_ACTIVEX, m_bEnableActiveX);
    DDX_CheckSetting(pDX, IDC_DOWN_JAVA, m_bEnableJava);
    DDX_CheckSetting(pDX, IDC_DOWN_SCRIPT, m_bEnableScript);
    DDX_CheckSetting(pDX, IDC_DOWN_ANIMATIONS, m_bAnimations);
    DDX_CheckSetting(pDX, IDC_DOWN_FLASH, m_bFlash);
    DDX_ListPosition(pDX, IDC_DOWN_ALL, m_nDownAll);
    DDX_ListPosition(pDX, IDC_DOWN_MANAGER, m_nManagerIndex);
    DDX_Text(pDX, IDC_DOWN_FILE_TYPE, m_strMonitorFileType);
}

BOOL CDownProp::OnInitDialog()
{
    FillList(this, IDC_DOWN_ALL, kDownAllEntries);
    // Entry 0 is none; entry n is manager n.
    std::vector<CString> managers = ReadDownManagerNames(ManagerFilePath());
    CString strNone;
    LoadLngString(strNone, IDS_NONE);
    // Putting the "none" text in front makes the list position equal the manager number. With two
    // managers the list has three entries, and m_nManagerIndex 2 selects the second manager.
    managers.insert(managers.begin(), strNone);
    HWND hManagers = ::GetDlgItem(m_hWnd, IDC_DOWN_MANAGER);
    ::SendMessageA(hManagers, CB_RESETCONTENT, 0, 0);
    for (const CString& strName : managers)
        ::SendMessageA(hManagers, CB_ADDSTRING, 0, (LPARAM)(LPCTSTR)strName);
    // The frame's values replace what the members held, and must do so before the base
    // OnInitDialog, whose exchange puts the members on the screen.
    if (CMainFrame* pMain = g_pMainFrame) {
        m_nManagerIndex = pMain->m_nManagerIndex;
        m_strMonitorFileType = pMain->m_strMonitorFileType;
    }
    // Taken after the frame's text has been copied, so that OnOK compares with what the user
    // really saw. Typing something and then restoring the same text counts as no change.
    m_strShownFileType = m_strMonitorFileType;
    BOOL bResult = CSAPrefsSubDlg::OnInitDialog();
    TranslatePage(this, "DialogDownProp");
    return bResult;
}

void CDownProp::OnEditManagers()
{
    CMainFrame::s_pfnShellExecute("open", ManagerFilePath(), nullptr);
}

void CDownProp::OnOK()
{
    CMainFrame* pMain = g_pMainFrame;
    // Without a window OnInitDialog has not loaded the manager and file types, and the members'
    // defaults must not overwrite the frame's values.
    if (pMain && m_hWnd) {
        // The choice starts as the frame's present state, is passed to StoreDownManagerChoice and
        // is then copied back, whether or not the write succeeded.
        DownManagerChoice choice;
        choice.nIndex = pMain->m_nManagerIndex;
        choice.strScript = pMain->m_strDownManagerScript;
        choice.strMonitorFileType = pMain->m_strMonitorFileType;
        bool bWritten = StoreDownManagerChoice(ManagerFilePath(), m_nManagerIndex, m_strMonitorFileType,
                                               m_strMonitorFileType != m_strShownFileType, choice);
        pMain->m_nManagerIndex = choice.nIndex;
        pMain->m_strDownManagerScript = choice.strScript;
        pMain->m_strMonitorFileType = choice.strMonitorFileType;
        // A failed write is reported but does not hold the dialog open: the base OnOK below still
        // ends the page.
        if (!bWritten)
            LngMessageBox(IDS_OPTIONS_WRITE_REFUSED, MB_OK | MB_ICONEXCLAMATION);
    }
    CSAPrefsSubDlg::OnOK();
}

// ---- Ftp URL -------------------------------------------------------------------------------

INT_PTR (*CFtpProp::s_pfnRunFileDialog)(CFileDialog& dlg) = RunSystemFileDialog;

BEGIN_MESSAGE_MAP(CFtpProp, CSAPrefsSubDlg)
    ON_BN_CLICKED(IDC_FTP_OPEN_IN_BROWSER, OnOpenTypeClicked)
    ON_BN_CLICKED(IDC_FTP_OPEN_IN_IE, OnOpenTypeClicked)
    ON_BN_CLICKED(IDC_FTP_OPEN_IN_OTHER, OnOpenTypeClicked)
    ON_BN_CLICKED(IDC_FTP_PATH_BROWSE, OnBrowseProgram)
END_MESSAGE_MAP()

CFtpProp::CFtpProp() : CSAPrefsSubDlg(IDD_FTP_PROP) {}

void CFtpProp::DoDataExchange(CDataExchange* pDX)
{
    CSAPrefsSubDlg::DoDataExchange(pDX);
    DDX_RadioPosition(pDX, IDC_FTP_OPEN_IN_BROWSER, m_nFtpOpenType);
    DDX_Text(pDX, IDC_FTP_PATH, m_strFtpExePath);
}

BOOL CFtpProp::OnInitDialog()
{
    // There is no list here whose entries or selection the translation could disturb, so it can
    // come before the exchange.
    TranslatePage(this, "DialogFtpProp");
    CSAPrefsSubDlg::OnInitDialog();
    EnableProgramPath();
    return TRUE;
}

void CFtpProp::EnableProgramPath()
{
    // Decides from the member, not from the radio buttons, so the member has to be up to date
    // before the call.
    BOOL bEnable = IsFtpProgramPathEnabled(m_nFtpOpenType);
    for (int nID : {IDC_FTP_PATH, IDC_FTP_PATH_BROWSE}) {
        if (HWND hWnd = ::GetDlgItem(m_hWnd, nID))
            ::EnableWindow(hWnd, bEnable);
    }
}

void CFtpProp::OnOpenTypeClicked()
{
    // Saves the clicked radio button into m_nFtpOpenType, which EnableProgramPath reads. It also
    // saves the path typed so far.
    UpdateData(TRUE);
    EnableProgramPath();
}

void CFtpProp::OnBrowseProgram()
{
    CString strFilter;
    LoadLngString(strFilter, IDS_FTP_PROGRAM_FILTER);
    CFileDialog dlg(TRUE, "exe", nullptr, OFN_HIDEREADONLY, strFilter, this);
    if (s_pfnRunFileDialog(dlg) != IDOK)
        return;
    m_strFtpExePath = dlg.GetPathName();
    // Reloads the whole page from the members. That keeps the chosen radio button, since every
    // click on one has already saved it through OnOpenTypeClicked.
    UpdateData(FALSE);
}
