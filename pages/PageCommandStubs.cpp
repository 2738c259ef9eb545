// Page commands of the view that are not in the program yet: the document's
// own commands (print, print preview) and auto refresh. Each records its
// call and does nothing else.
#include "pages/PellbrookView.h"

#include "pages/StubCalls.h"

void CPellbrookView::ExecDocCommand(DWORD nCmdID)
{
    CString strCommand;
    strCommand.Format("%lu", (unsigned long)nCmdID);
    RecordStubCall("ExecDocCommand", strCommand, m_strUrl);
}

void CPellbrookView::OnToolsAutoRefreshEnable()
{
    RecordStubCall("AutoRefreshEnable", m_strUrl);
}

void CPellbrookView::OnToolsAutoRefreshSet()
{
    RecordStubCall("AutoRefreshSet", m_strUrl);
}
