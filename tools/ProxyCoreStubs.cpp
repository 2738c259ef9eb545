// Proxy members still to come: nothing is routed through a proxy yet.
#include "app/MainFrm.h"

BOOL CMainFrame::QueryWinInetProxy(CString&, CString&)
{
    return FALSE;
}
void CMainFrame::GetProxyDisplayName(CString& strName, const CString& strAddress)
{
    strName = strAddress;
}
void CMainFrame::OnToolsProxyEnableServer() {}
void CMainFrame::OnUpdateToolsProxyEnableServer(CCmdUI*) {}
void CMainFrame::OnToolsProxyUseIE() {}
void CMainFrame::OnUpdateToolsProxyUseIE(CCmdUI*) {}
void CMainFrame::OnProxyServer(UINT) {}
void CMainFrame::OnWebProxy(UINT) {}
