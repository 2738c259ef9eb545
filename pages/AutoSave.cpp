// Stand-ins until Auto Save is built: the commands do nothing.
#include "app/MainFrm.h"
#include "pages/PellbrookView.h"

void CPellbrookView::GetAutoSaveFileName(CString& strName, CString& strExt)
{
    strName.Empty();
    strExt.Empty();
}

void CPellbrookView::OnFileAutoSave() {}
void CPellbrookView::OnFileAutoSaveSort() {}

void CMainFrame::OnTabAutoSave() {}
void CMainFrame::OnTabAutoSaveSort() {}
void CMainFrame::OnFileAutoSaveAll() {}
void CMainFrame::OnUpdateFileAutoSaveAll(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nTabCount != 0); }
void CMainFrame::OnSortSaveFolder(UINT) {}

BOOL CMainFrame::DecodeUrlEscapes(CString&) { return FALSE; }
