// Named stubs of the download-manager hand-off: no address is handed over.
#include "app/MainFrm.h"

BOOL CMainFrame::IsDownloadManagerType(CString)
{
    return FALSE;
}
void CMainFrame::SendToDownloadManager(CString, CChildFrame*) {}
