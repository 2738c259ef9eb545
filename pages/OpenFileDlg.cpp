/*
 * Lets the user type an address, pick one from the registry's typed addresses or browse for a
 * file, and hands the result back in m_strUrl. OnInitDialog prepares the combo box in order: data
 * exchange attaches the control, then come its images, its auto-completion and its items. In
 * direct mode the file box opens before the dialog is shown, and a chosen file closes the dialog
 * at once. The options travel both ways through DoDataExchange, while the address is only read
 * out.
 */
#include "pages/OpenFileDlg.h"

#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "pages/core/AddressRules.h"
#include "res/resource.h"
#include "win/CommonDialogs.h"
#include "win/DataExchange.h"
#include "win/SystemLibrary.h"

#include <shlwapi.h>

namespace {

const char kTypedUrlsKey[] = "Software\\Microsoft\\Internet Explorer\\TypedUrls";
// The typed addresses show the page picture of the favorites bar's images.
const int kTypedUrlImage = 1;

// On cancel strPath stays untouched and the result is FALSE.
BOOL BrowseWithFileBox(CWnd* pParent, CString& strPath)
{
    CString strFilter;
    LoadLngString(strFilter, IDS_OPEN_FILE_FILTER);
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, strFilter, pParent);
    if (dlg.DoModal() != IDOK)
        return FALSE;
    strPath = dlg.GetPathName();
    return TRUE;
}

} // namespace

// OnBrowse goes through this pointer, so the file box can be replaced; with a null pointer Browse
// does nothing.
BOOL (*COpenFileDlg::s_pfnBrowseFile)(CWnd* pParent, CString& strPath) = BrowseWithFileBox;

IMPLEMENT_DYNAMIC(COpenFileDlg, CDialog)

BEGIN_MESSAGE_MAP(COpenFileDlg, CDialog)
    ON_BN_CLICKED(IDC_OPEN_FILE_BROWSE, OnBrowse)
END_MESSAGE_MAP()

COpenFileDlg::COpenFileDlg(CWnd* pParent) : CDialog(IDD_OPEN_FILE, pParent) {}

void COpenFileDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_OPEN_FILE_URL, m_wndUrl);
    int nOpenInNew = m_bOpenInNew ? 1 : 0;
    int nDirectOpen = m_bDirectOpen ? 1 : 0;
    DDX_Check(pDX, IDC_OPEN_FILE_IN_NEW, nOpenInNew);
    DDX_Check(pDX, IDC_OPEN_FILE_DIRECT, nDirectOpen);
    if (pDX->m_bSaveAndValidate) {
        m_bOpenInNew = nOpenInNew != 0;
        m_bDirectOpen = nDirectOpen != 0;
        // The text comes from the edit part of the combo box, so a typed address counts as much as
        // a picked one. It is emptied first, so that no old address survives if there is no edit
        // control.
        m_strUrl.Empty();
        if (CEdit* pEdit = m_wndUrl.GetEditCtrl())
            pEdit->GetWindowText(m_strUrl);
    }
}

BOOL COpenFileDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogOpenFile");
    CDialog::OnInitDialog();

    m_imgUrl.Create(16, 16, ILC_COLOR24 | ILC_MASK, 4, 1);
    if (g_pMainFrame) {
        // Magenta pixels become transparent. The image list keeps its own copy of the pictures, so
        // the bitmap can be deleted right away. A missing skin bitmap only leaves the items
        // without pictures.
        if (HBITMAP hBitmap = g_pMainFrame->LoadSkinBitmap("FavBar.bmp")) {
            ::ImageList_AddMasked(m_imgUrl, hBitmap, RGB(255, 0, 255));
            ::DeleteObject(hBitmap);
        }
    }
    m_wndUrl.SetImageList(&m_imgUrl);

    if (CEdit* pEdit = m_wndUrl.GetEditCtrl()) {
        // The function is looked up at run time; if the library or the export is missing, the
        // dialog works without auto-completion.
        if (HMODULE hShlwapi = LoadSystemLibrary("shlwapi.dll")) {
            typedef HRESULT(WINAPI * PFN_SHAUTOCOMPLETE)(HWND, DWORD);
            auto pfn = (PFN_SHAUTOCOMPLETE)(void*)::GetProcAddress(hShlwapi, "SHAutoComplete");
            if (pfn)
                pfn(pEdit->m_hWnd, SHACF_URLHISTORY | SHACF_URLMRU | SHACF_USETAB);
            ::FreeLibrary(hShlwapi);
        }
    }
    FillTypedUrls();

    // By now the base call has set the check boxes, which OnBrowse reads. If it ends in OnOK, the
    // dialog closes while still initializing and never appears.
    if (m_bDirectOpen)
        OnBrowse();
    return TRUE;
}

void COpenFileDlg::FillTypedUrls()
{
    HKEY hKey = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, kTypedUrlsKey, 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return;
    // The values are numbered from 1 without gaps, and the first missing number ends the list:
    // with values 1, 2 and 4 only two items appear. The query has no buffer, since it only asks
    // whether the value exists.
    for (int n = 1;; n++) {
        CString strName = TypedUrlValueName(n);
        DWORD dwType = 0;
        if (::RegQueryValueExA(hKey, strName, nullptr, &dwType, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        CString strUrl = RegGetString(HKEY_CURRENT_USER, kTypedUrlsKey, strName);
        COMBOBOXEXITEMA item = {};
        item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
        // Values count from 1, items from 0.
        item.iItem = n - 1;
        item.pszText = const_cast<LPSTR>((LPCTSTR)strUrl);
        item.iImage = item.iSelectedImage = kTypedUrlImage;
        // A hole (an item that could not go in) would leave every later index past the end.
        if (m_wndUrl.InsertItem(&item) < 0)
            break;
    }
    ::RegCloseKey(hKey);
}

void COpenFileDlg::OnBrowse()
{
    CString strPath;
    if (!s_pfnBrowseFile || !s_pfnBrowseFile(this, strPath))
        return;
    if (CEdit* pEdit = m_wndUrl.GetEditCtrl())
        pEdit->SetWindowText(strPath);
    // Asks the check box itself, because the user may have changed it since m_bDirectOpen was last
    // exchanged.
    if (IsDlgButtonChecked(IDC_OPEN_FILE_DIRECT) && !strPath.IsEmpty())
        OnOK();
}
