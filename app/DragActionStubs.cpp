// The drag actions a drop inside a page runs, by kind and code; none runs
// until the drag actions take them over.
#include "app/MainFrm.h"

void CMainFrame::OnDragImage(int) {}
void CMainFrame::OnDragLink(int, CString, CString) {}
void CMainFrame::OnDragText(int, CString) {}
