// Named stubs of the collector until its window is in the program: filtered
// items are only counted, lines are noted, drops are ignored.
#include "app/MainFrm.h"

#include "pages/StubCalls.h"

void CMainFrame::LogFilteredItem(CString, int)
{
    m_nFilteredCount++;
}

void CMainFrame::AddCollectorLine(CString strText, int nKind)
{
    CString strKind;
    strKind.Format("%d", nKind);
    RecordStubCall("AddCollectorLine", strText, strKind);
}

void CMainFrame::ToggleCollector(BOOL) {}
void CMainFrame::DropOnCollector(COleDataObject*, DROPEFFECT) {}
