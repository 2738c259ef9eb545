// The text the user selected in the active page, for the commands that
// search, find or open it.
#include "app/MainFrm.h"

#include "app/ChildFrm.h"
#include "pages/PellbrookView.h"

void CMainFrame::GetSelectedText(CString& strResult)
{
    strResult.Empty();
    CChildFrame* pFrame = GetActiveChildFrame();
    if (!pFrame || !pFrame->m_pView)
        return;
    PagePtr<IPageDocument> pDoc = pFrame->m_pView->GetHtmlDocument();
    if (!pDoc)
        return;
    PagePtr<IPageSelection> pSelection = pDoc->GetSelection();
    if (!pSelection)
        return;
    PagePtr<IPageTextRange> pRange = pSelection->CreateRange();
    if (!pRange)
        return;
    strResult = pRange->GetText();
    strResult.Trim();
}
