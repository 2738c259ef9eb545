// The auto-scroll commands of the main window: the speed, the mouse as the
// speed's control, scrolling every page, and how far a paged scroll goes.
#include "app/MainFrm.h"

#include "app/ChildFrm.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"

namespace {

CPellbrookView* ActivePage(CMainFrame* pMain)
{
    CChildFrame* pFrame = pMain->GetActiveChildFrame();
    return pFrame && pFrame->m_pView && pFrame->m_pView->m_hWnd ? pFrame->m_pView : nullptr;
}

} // namespace

void CMainFrame::OnToolsAutoScrollSpeed(UINT nID)
{
    int nSpeed = (int)(nID - ID_TOOLS_AUTOSCROLL_SLOW) + 1;
    m_nSrSpeed = nSpeed;
    if (CPellbrookView* pView = ActivePage(this)) {
        pView->m_nScrollSpeed = nSpeed;
        pView->StartAutoScroll(nSpeed);
    }
}

void CMainFrame::OnToolsAutoScrollMouseSpeed()
{
    m_bMouseCtrlSpeed = !m_bMouseCtrlSpeed;
    if (m_bMouseCtrlSpeed)
        return;
    if (CPellbrookView* pView = ActivePage(this))
        pView->StartAutoScroll(pView->m_nScrollSpeed);
}

void CMainFrame::OnUpdateToolsAutoScrollMouseSpeed(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bMouseCtrlSpeed ? 1 : 0);
}

void CMainFrame::OnToolsAutoScrollAll()
{
    m_bAutoScrollAll = !m_bAutoScrollAll;
    CPellbrookView* pView = ActivePage(this);
    if (!pView)
        return;
    if (m_bAutoScrollAll)
        pView->StartAutoScroll(950);
    else if (!pView->m_bAutoScroll)
        pView->StopAutoScroll();
}

void CMainFrame::OnUpdateToolsAutoScrollAll(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bAutoScrollAll ? 1 : 0);
}

void CMainFrame::OnToolsAutoScrollPage(UINT nID)
{
    static const int kPageOf[] = {0, 4, 2, 1};  // one line, quarter, half, one page
    m_nAutoScrollPage = kPageOf[nID - ID_TOOLS_AUTOSCROLL_ONE_LINE];
}
