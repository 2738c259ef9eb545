// Named stubs of the external tools until their list, bar and dialog are in
// the program: no tool is listed, started, run or closed.
#include "app/MainFrm.h"

int CMainFrame::GetExternalToolCount()
{
    return 0;
}
BOOL CMainFrame::IsExternalToolAutoStart(int)
{
    return FALSE;
}
void CMainFrame::StartExternalTool(int) {}
void CMainFrame::LoadExternalTools() {}
void CMainFrame::CloseExternalTools() {}
void CMainFrame::RunSelectedTools(CChildFrame*, BOOL) {}
BOOL CMainFrame::CreateToolsBar()
{
    return TRUE;
}
void CMainFrame::BuildToolsBar() {}
