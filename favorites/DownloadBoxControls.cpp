/*
 * Maps the six check boxes of a dialog to the fields of DownloadBoxes and back. The three
 * functions walk one table, so a box added there is shown, read and enabled alike.
 */
#include "favorites/DownloadBoxControls.h"

#include "res/resource.h"
#include "win/Wnd.h"

namespace {

// The table below lists only the IDC_GROUP_URL ids, so it serves the other dialog just as long as
// these pairs stay equal.
static_assert(IDC_ADDFAV_IMAGES == IDC_GROUP_URL_IMAGES && IDC_ADDFAV_SOUNDS == IDC_GROUP_URL_SOUNDS &&
                  IDC_ADDFAV_VIDEOS == IDC_GROUP_URL_VIDEOS && IDC_ADDFAV_SCRIPTS == IDC_GROUP_URL_SCRIPTS &&
                  IDC_ADDFAV_JAVA == IDC_GROUP_URL_JAVA && IDC_ADDFAV_ACTIVEX == IDC_GROUP_URL_ACTIVEX,
              "both dialogs name the boxes by the same ids");

struct BoxControl {
    int nID;
    bool DownloadBoxes::*pField;
};
const BoxControl kBoxes[] = {
    {IDC_GROUP_URL_IMAGES, &DownloadBoxes::bImages}, {IDC_GROUP_URL_SOUNDS, &DownloadBoxes::bSounds},
    {IDC_GROUP_URL_VIDEOS, &DownloadBoxes::bVideos}, {IDC_GROUP_URL_SCRIPTS, &DownloadBoxes::bScripts},
    {IDC_GROUP_URL_JAVA, &DownloadBoxes::bJava},     {IDC_GROUP_URL_ACTIVEX, &DownloadBoxes::bActiveX},
};

} // namespace

void ShowDownloadBoxes(CWnd* pDlg, unsigned dwValue)
{
    DownloadBoxes boxes = BoxesFromDownloadValue(dwValue);
    for (const BoxControl& box : kBoxes)
        ::CheckDlgButton(pDlg->m_hWnd, box.nID, boxes.*box.pField ? BST_CHECKED : BST_UNCHECKED);
}

DownloadBoxes ReadDownloadBoxes(CWnd* pDlg)
{
    DownloadBoxes boxes;
    // The enabled state plays no part here: a greyed box still reports its check mark.
    for (const BoxControl& box : kBoxes)
        boxes.*box.pField = ::IsDlgButtonChecked(pDlg->m_hWnd, box.nID) == BST_CHECKED;
    return boxes;
}

void EnableDownloadBoxes(CWnd* pDlg, BOOL bEnable)
{
    // A dialog that lacks one of the boxes is passed over for that id.
    for (const BoxControl& box : kBoxes)
        if (HWND hBox = ::GetDlgItem(pDlg->m_hWnd, box.nID))
            ::EnableWindow(hBox, bEnable);
}
