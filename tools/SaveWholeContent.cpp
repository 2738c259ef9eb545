// Stand-ins until Save Whole Content is built: nothing is saved.
#include "app/MainFrm.h"

void CMainFrame::OnFileSaveWholeContent() { m_strWholeContentFile.Empty(); }
void CMainFrame::OnUpdateHavePages(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nTabCount != 0); }
BOOL CMainFrame::SaveWholeContentTo(CPellbrookView*, const CString&) { return FALSE; }
BOOL CMainFrame::SaveWebArchiveTo(CPellbrookView*, const CString&) { return FALSE; }
void CMainFrame::WaitForSaveWholeContent() {}
