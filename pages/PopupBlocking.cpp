// Popup and dialog blocking outside the view's events: the popup question
// and its dialog, adding a page to the popup list, the tab showing an
// address, the closing of refused script dialogs, and the content-filter
// handler's registration.
#include "app/MainFrm.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/KorvaloNSHandle.h"
#include "app/PellbrookApp.h"
#include "app/SettingsAccess.h"
#include "app/core/FileUtil.h"
#include "engine/PageEngineProxy.h"
#include "pages/AddToPopupDlg.h"
#include "pages/PellbrookView.h"
#include "pages/PopupConfirmDlg.h"
#include "pages/core/FilterLists.h"

#include <urlmon.h>

namespace {

bool OnPopupList(CStringList& list, const CString& strUrl)
{
    return list.Find(strUrl) != nullptr || MatchPopupWildcard(list, strUrl);
}

} // namespace

// ---- the popup question

PopupAnswer CMainFrame::PrejudgePopupBlock(CString strUrl, BOOL bConfirm)
{
    if (m_bPlayPopupFilterSound) {
        CString strSound = theApp.m_strAppDir + "Resource\\PopFilter.wav";
        if (PathExists(strSound))
            CPellbrookView::s_pfnPlaySound(strSound);
    }
    bool bOnList = bConfirm && OnPopupList(m_listPopFilter, strUrl);
    return ::PrejudgePopupBlock(bConfirm != FALSE, bOnList, m_bNotConfirmPopupFilter != FALSE, strUrl);
}

BOOL CMainFrame::AskPopupBlock(CString strUrl)
{
    CPopupConfirmDlg dlg(this);
    dlg.m_strUrl = strUrl;
    if (dlg.DoModal() != IDOK)
        return FALSE;
    if (dlg.m_bAddToList)
        AddPopupFilter(dlg.m_strUrl);
    if (!dlg.m_bNotConfirm != !m_bNotConfirmPopupFilter) {
        m_bNotConfirmPopupFilter = dlg.m_bNotConfirm ? TRUE : FALSE;
        WriteSetting(Settings::NotConfirmPopupFilter, m_bNotConfirmPopupFilter);
    }
    return TRUE;
}

BOOL CMainFrame::ConfirmPopupBlock(CString strUrl, BOOL bConfirm)
{
    switch (PrejudgePopupBlock(strUrl, bConfirm)) {
    case PopupAnswer::Block:
        return TRUE;
    case PopupAnswer::Allow:
        return FALSE;
    case PopupAnswer::Ask:
        break;
    }
    return AskPopupBlock(strUrl);
}

// ---- a page onto the popup list

void CMainFrame::AddPageToPopupFilter(CChildFrame* pFrame)
{
    if (!pFrame || !pFrame->m_pView)
        return;
    CPellbrookView* pView = pFrame->m_pView;
    CString strUrl;
    pView->GetLocationURL(strUrl);
    if (strUrl.IsEmpty())
        strUrl = pView->m_strUrl;
    if (strUrl == "about:blank")
        return;
    HWND hFrame = pFrame->m_hWnd;
    CAddToPopupDlg dlg(this);
    dlg.m_strUrl = strUrl;
    if (dlg.DoModal() != IDOK)
        return;
    AddPopupFilter(dlg.m_strUrl);
    // The page may have gone while the dialog was open.
    if (dlg.m_bClosePage && CWnd::FromHandlePermanent(hFrame) == pFrame && pFrame->m_pView) {
        pFrame->m_pView->m_bClosing = TRUE;
        pFrame->SendMessage(WM_CLOSE);
    }
}

void CMainFrame::OnToolsAdFilterAddPopup()
{
    CChildFrame* pFrame = GetActiveChildFrame();
    if (pFrame && pFrame->m_pView)
        AddPageToPopupFilter(pFrame);
}

void CMainFrame::OnTabSendPopupFilter()
{
    if (CChildFrame* pFrame = GetTabFrame(m_nClickedTab))
        AddPageToPopupFilter(pFrame);
}

CChildFrame* CMainFrame::ActivateTabByUrl(CString strUrl)
{
    if (!g_bKillPop || !g_bKillDupWin)
        return nullptr;
    CChildFrame* pFrame = GetTabFrame(FindTabByUrl(strUrl, nullptr));
    if (!pFrame)
        return nullptr;
    ::SendMessageA(m_hWndMDIClient, WM_MDIACTIVATE, (WPARAM)pFrame->m_hWnd, 0);
    return pFrame;
}

// ---- dialog requests waiting for the user

void CMainFrame::QueueDialogQuestion(CKorvaloNSHandle* pRequest)
{
    pRequest->AddRef();
    m_dialogQuestions.push_back(pRequest);
    PostMessage(WM_ASK_DIALOG_REQUEST);
}

LRESULT CMainFrame::OnAskDialogRequest(WPARAM, LPARAM)
{
    // One question at a time: the next is asked once this one is answered.
    if (m_bAskingDialog)
        return 0;
    while (!m_dialogQuestions.empty()) {
        CKorvaloNSHandle* pRequest = m_dialogQuestions.front();
        m_dialogQuestions.pop_front();
        if (pRequest->IsWaitingForAnswer()) {
            CString strUrl = pRequest->GetUrl();
            // An answer given meanwhile ("don't ask again", the list) holds for this one.
            BOOL bRefuse = TRUE;
            if (::PrejudgePopupBlock(true, OnPopupList(m_listPopFilter, strUrl), m_bNotConfirmPopupFilter != FALSE,
                                     strUrl) == PopupAnswer::Ask) {
                m_bAskingDialog = TRUE;
                bRefuse = AskPopupBlock(strUrl);
                m_bAskingDialog = FALSE;
            }
            pRequest->Answer(bRefuse);
            pRequest->Release();
            if (!m_dialogQuestions.empty())
                PostMessage(WM_ASK_DIALOG_REQUEST);
            return 0;
        }
        pRequest->Release();
    }
    return 0;
}

void CMainFrame::DropDialogQuestions()
{
    while (!m_dialogQuestions.empty()) {
        m_dialogQuestions.front()->Release();
        m_dialogQuestions.pop_front();
    }
}

// ---- the empty window of a refused dialog request

BOOL CMainFrame::IsFilteredDialogWindow(HWND hWnd)
{
    if (!hWnd || !::IsWindow(hWnd) || ::GetParent(hWnd) != m_hWnd)
        return FALSE;
    char szClass[256] = "", szTitle[256] = "";
    ::GetClassNameA(hWnd, szClass, sizeof(szClass));
    ::GetWindowTextA(hWnd, szTitle, sizeof(szTitle));
    return IsFilteredDialogFrame(szClass, szTitle);
}

void CMainFrame::CloseFilteredDialog(HWND hWnd)
{
    ::ShowWindow(hWnd, SW_HIDE);
    ::SendMessageA(hWnd, WM_CLOSE, 0, 0);
    CChildFrame* pFrame = GetActiveChildFrame();
    if (pFrame && pFrame->m_pView)
        pFrame->FocusPage();
}

void CMainFrame::FilterActivatedDialog(UINT nState, CWnd* pWndOther)
{
    if (nState != WA_INACTIVE || !m_bUseDialogFilter || m_nDialogKillsPending <= 0)
        return;
    m_nDialogKillsPending--;
    HWND hOther = pWndOther ? pWndOther->m_hWnd : nullptr;
    if (IsFilteredDialogWindow(hOther))
        CloseFilteredDialog(hOther);
}

// A dialog's window can take the focus before its page is asked for (and
// refused): then no activation follows, and the window is closed here.
LRESULT CMainFrame::OnCheckDialogFilter(WPARAM, LPARAM)
{
    if (!m_bUseDialogFilter || m_nDialogKillsPending <= 0)
        return 0;
    HWND hActive = ::GetActiveWindow();
    if (hActive != m_hWnd && IsFilteredDialogWindow(hActive)) {
        m_nDialogKillsPending--;
        CloseFilteredDialog(hActive);
    }
    return 0;
}

// ---- the content-filter handler's registration

void CMainFrame::RegisterFilterNameSpace()
{
    // With a proxy set the handler stays too, and passes what no filter takes
    // to the engine's protocol, the only one that can take that proxy.
    if (!m_bUseUrlFilter && !m_bUseDialogFilter && !IsPageEngineProxySet()) {
        UnregisterFilterNameSpace();
        return;
    }
    if (m_pInternetSession)
        return;
    if (!m_pNSHandleFactory &&
        FAILED(::CoGetClassObject(CLSID_KorvaloNSHandle, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, nullptr,
                                  IID_IClassFactory, (void**)&m_pNSHandleFactory))) {
        m_pNSHandleFactory = nullptr;
        return;
    }
    if (FAILED(::CoInternetGetSession(0, &m_pInternetSession, 0))) {
        m_pInternetSession = nullptr;
        return;
    }
    m_pInternetSession->RegisterNameSpace(m_pNSHandleFactory, CLSID_KorvaloNSHandle, L"http", 0, nullptr, 0);
    m_pInternetSession->RegisterNameSpace(m_pNSHandleFactory, CLSID_KorvaloNSHandle, L"https", 0, nullptr, 0);
}

void CMainFrame::UnregisterFilterNameSpace()
{
    if (m_pInternetSession) {
        m_pInternetSession->UnregisterNameSpace(m_pNSHandleFactory, L"http");
        m_pInternetSession->UnregisterNameSpace(m_pNSHandleFactory, L"https");
        m_pInternetSession->Release();
        m_pInternetSession = nullptr;
    }
    if (m_pNSHandleFactory) {
        m_pNSHandleFactory->Release();
        m_pNSHandleFactory = nullptr;
    }
}
