/*
 * Lets a window host OLE controls through a replaceable factory of containers and sites.
 * AfxEnableControlContainer installs the factory, and until then CWnd::CreateControl fails.
 * CreateControl gives the parent window a container if it has none, adds a new site to it and has
 * that site create the control. From then on the parent's dialog messages are offered to the
 * container before the system's dialog handling.
 */
#include "win/OccManager.h"

namespace {

COccManager g_defaultOccManager;
COccManager* g_pOccManager = nullptr;

} // namespace

void AfxEnableControlContainer(COccManager* pOccManager)
{
    g_pOccManager = pOccManager ? pOccManager : &g_defaultOccManager;
}

COccManager* AfxGetOccManager()
{
    return g_pOccManager;
}

COleControlContainer* COccManager::CreateContainer(CWnd* pWnd)
{
    return new COleControlContainer(pWnd);
}

COleControlSite* COccManager::CreateSite(COleControlContainer* pCtrlCont)
{
    return new COleControlSite(pCtrlCont);
}

// ---- CWnd's share of control containment -------------------------------------------------

BOOL CWnd::CreateControl(REFCLSID clsid, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                         UINT nID)
{
    COccManager* pManager = AfxGetOccManager();
    // A CWnd that already has a window or a control site is refused, so neither is overwritten.
    if (!pManager || m_hWnd || m_pCtrlSite || !pParentWnd || !::IsWindow(pParentWnd->m_hWnd))
        return FALSE;
    if (!pParentWnd->m_pCtrlCont) {
        pParentWnd->m_pCtrlCont = pManager->CreateContainer(pParentWnd);
        if (!pParentWnd->m_pCtrlCont)
            return FALSE;
    }
    COleControlContainer* pCtrlCont = pParentWnd->m_pCtrlCont;
    COleControlSite* pSite = pManager->CreateSite(pCtrlCont);
    if (!pSite)
        return FALSE;
    // The site joins the container before the control exists, so the failure path below can undo
    // it through DestroyControl.
    pCtrlCont->AddSite(pSite);
    if (FAILED(pSite->CreateControl(this, clsid, lpszWindowName, dwStyle, rect, nID))) {
        pSite->DestroyControl();  // the container lets go of the site
        return FALSE;
    }
    return TRUE;
}

LPUNKNOWN CWnd::GetControlUnknown()
{
    return m_pCtrlSite ? m_pCtrlSite->m_pObject : nullptr;
}

BOOL CWnd::OnAmbientProperty(COleControlSite*, DISPID, VARIANT*)
{
    return FALSE;
}

BOOL CWnd::IsDialogMessage(LPMSG lpMsg)
{
    if (m_pCtrlCont && m_pCtrlCont->PreTranslateMessage(lpMsg))
        return TRUE;
    return ::IsDialogMessageA(m_hWnd, lpMsg);
}

CWnd* CWnd::SetControlFocus()
{
    return m_pCtrlSite->SetFocus();
}
