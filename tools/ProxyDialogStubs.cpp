// The proxy dialogs' commands, still to come.
#include "app/MainFrm.h"

void CMainFrame::OnToolsProxySet() {}
void CMainFrame::OnToolsProxyImport() {}
void CMainFrame::OnToolsProxyExport() {}
