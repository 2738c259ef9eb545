#include "app/ChildFrm.h"

#include "app/FixedHtmlView.h"

IMPLEMENT_DYNCREATE(CChildFrame, CMDIChildWnd)

CChildFrame::CChildFrame() = default;

BOOL CChildFrame::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext)
{
    if (!CMDIChildWnd::OnCreateClient(lpcs, pContext))
        return FALSE;
    CView* pView = pContext ? pContext->m_pLastView : nullptr;
    if (pView && pView->IsKindOf(RUNTIME_CLASS(CFixedHtmlView)))
        m_pView = static_cast<CFixedHtmlView*>(pView);
    return TRUE;
}
