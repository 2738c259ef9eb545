#include "favorites/AddToFavDlg.h"

#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "favorites/core/DownloadControlBoxes.h"
#include "res/resource.h"
#include "win/DataExchange.h"

IMPLEMENT_DYNAMIC(CAddToFavDlg, CDialog)

BEGIN_MESSAGE_MAP(CAddToFavDlg, CDialog)
    ON_BN_CLICKED(IDC_ADDFAV_SPECIAL, OnSpecialClicked)
END_MESSAGE_MAP()

CAddToFavDlg::CAddToFavDlg(CWnd* pParent) : CDialog(IDD_ADD_TO_FAV, pParent) {}

void CAddToFavDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_ADDFAV_FOLDER, m_strFolder);
    DDX_Text(pDX, IDC_ADDFAV_NAME, m_strName);
    DDX_Text(pDX, IDC_ADDFAV_URL, m_strUrl);
    DDX_Control(pDX, IDC_ADDFAV_SPECIAL, m_chkSpecial);
    DDX_Control(pDX, IDC_ADDFAV_ACTIVEX, m_chkActiveX);
    DDX_Control(pDX, IDC_ADDFAV_JAVA, m_chkJava);
    DDX_Control(pDX, IDC_ADDFAV_IMAGES, m_chkImages);
    DDX_Control(pDX, IDC_ADDFAV_SCRIPTS, m_chkScripts);
    DDX_Control(pDX, IDC_ADDFAV_SOUNDS, m_chkSounds);
    DDX_Control(pDX, IDC_ADDFAV_VIDEOS, m_chkVideos);
}

BOOL CAddToFavDlg::OnInitDialog()
{
    if (theApp.m_bUseLngFile)
        TranslateDialog(this, "DialogAddToFav");
    CDialog::OnInitDialog();
    BOOL bSpecial = (DWORD)m_nDownloadValue != m_dwDefaultValue;
    m_chkSpecial.SetCheck(bSpecial ? BST_CHECKED : BST_UNCHECKED);
    EnableBoxes();
    // Unchecked, the boxes show what the page would do anyway.
    DownloadBoxes boxes = BoxesFromDownloadValue(bSpecial ? (unsigned)m_nDownloadValue : (unsigned)m_dwDefaultValue);
    m_chkImages.SetCheck(boxes.bImages);
    m_chkSounds.SetCheck(boxes.bSounds);
    m_chkVideos.SetCheck(boxes.bVideos);
    m_chkScripts.SetCheck(boxes.bScripts);
    m_chkJava.SetCheck(boxes.bJava);
    m_chkActiveX.SetCheck(boxes.bActiveX);
    // The name is what the user came to type.
    if (CWnd* pName = GetDlgItem(IDC_ADDFAV_NAME)) {
        GotoDlgCtrl(pName);
        return FALSE;
    }
    return TRUE;
}

void CAddToFavDlg::EnableBoxes()
{
    BOOL bEnable = m_chkSpecial.GetCheck() == BST_CHECKED;
    for (CButton* pBox : {&m_chkImages, &m_chkSounds, &m_chkVideos, &m_chkScripts, &m_chkJava, &m_chkActiveX})
        pBox->EnableWindow(bEnable);
}

void CAddToFavDlg::OnSpecialClicked()
{
    EnableBoxes();
}

void CAddToFavDlg::OnOK()
{
    DownloadBoxes boxes;
    boxes.bImages = m_chkImages.GetCheck() == BST_CHECKED;
    boxes.bSounds = m_chkSounds.GetCheck() == BST_CHECKED;
    boxes.bVideos = m_chkVideos.GetCheck() == BST_CHECKED;
    boxes.bScripts = m_chkScripts.GetCheck() == BST_CHECKED;
    boxes.bJava = m_chkJava.GetCheck() == BST_CHECKED;
    boxes.bActiveX = m_chkActiveX.GetCheck() == BST_CHECKED;
    m_nDownloadValue = DownloadValueFromBoxes(m_chkSpecial.GetCheck() == BST_CHECKED, boxes);
    CDialog::OnOK();
}
