#include "win/Dialog.h"

#include "win/DataExchange.h"
#include "win/Frame.h"
#include "win/WinApp.h"

#include <cstring>

namespace {

LPCDLGTEMPLATE LoadDialogTemplate(UINT nIDTemplate)
{
    if (!nIDTemplate)
        return nullptr;
    HINSTANCE hInst = AfxGetResourceHandle();
    HRSRC hResource = ::FindResourceA(hInst, MAKEINTRESOURCEA(nIDTemplate), (LPCSTR)RT_DIALOG);
    if (!hResource)
        return nullptr;
    HGLOBAL hTemplate = ::LoadResource(hInst, hResource);
    return hTemplate ? (LPCDLGTEMPLATE)::LockResource(hTemplate) : nullptr;
}

// The window style a template asks for, in either template format.
DWORD TemplateStyle(LPCDLGTEMPLATE lpTemplate)
{
    WORD header[2];
    std::memcpy(header, lpTemplate, sizeof(header));
    DWORD dwStyle;
    if (header[0] == 1 && header[1] == 0xFFFF)  // DLGTEMPLATEEX: version, signature, help id, ex style, style
        std::memcpy(&dwStyle, (const BYTE*)lpTemplate + 12, sizeof(dwStyle));
    else
        dwStyle = lpTemplate->style;
    return dwStyle;
}

// The procedure the dialog manager calls. The window itself is subclassed to
// the framework, so every other message has already been through the
// message map; FALSE lets the manager do its default work.
INT_PTR CALLBACK FrameworkDialogProc(HWND hWnd, UINT message, WPARAM, LPARAM)
{
    if (message != WM_INITDIALOG)
        return FALSE;
    CWnd* pWnd = CWnd::FromHandlePermanent(hWnd);
    if (!pWnd || !pWnd->IsKindOf(RUNTIME_CLASS(CDialog)))
        return TRUE;
    try {
        return static_cast<CDialog*>(pWnd)->OnInitDialog();
    } catch (...) {
        // No exception crosses into the dialog manager.
        return TRUE;
    }
}

} // namespace

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

CDialog::~CDialog() = default;

// ---- creation ----------------------------------------------------------------

BOOL CDialog::CreateFromTemplate(LPCDLGTEMPLATE lpTemplate, HWND hWndParent)
{
    if (m_hWnd || !lpTemplate)
        return FALSE;
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParamA(AfxGetResourceHandle(), lpTemplate, hWndParent, FrameworkDialogProc, 0);
    AfxUnhookWindowCreate();
    return hWnd && m_hWnd == hWnd;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    m_nIDTemplate = nIDTemplate;
    if (!m_nIDHelp)
        m_nIDHelp = nIDTemplate;
    return CreateIndirect(LoadDialogTemplate(nIDTemplate), pParentWnd);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd)
{
    if (!lpDialogTemplate)
        return FALSE;
    m_pParentWnd = pParentWnd;
    HWND hWndParent = AfxGetSafeHwnd(pParentWnd);
    if (!hWndParent && !(TemplateStyle(lpDialogTemplate) & WS_CHILD))
        hWndParent = AfxGetSafeHwnd(AfxGetMainWnd());
    return CreateFromTemplate(lpDialogTemplate, hWndParent);
}

HWND CDialog::GetSafeOwnerWindow(CWnd* pParent)
{
    HWND hWnd = AfxGetSafeHwnd(pParent);
    BOOL bGiven = hWnd != nullptr;
    if (!bGiven)
        hWnd = AfxGetSafeHwnd(AfxGetMainWnd());
    while (hWnd && (::GetWindowLongPtr(hWnd, GWL_STYLE) & WS_CHILD))
        hWnd = ::GetParent(hWnd);
    // Without a parent, a box opened while another is up belongs to that one.
    if (hWnd && !bGiven)
        hWnd = ::GetLastActivePopup(hWnd);
    return hWnd;
}

// ---- the modal loop ------------------------------------------------------------

INT_PTR CDialog::DoModal()
{
    if (m_hWnd || m_bModal)
        return -1;
    LPCDLGTEMPLATE lpTemplate = LoadDialogTemplate(m_nIDTemplate);
    if (!lpTemplate)
        return -1;
    HWND hWndOwner = GetSafeOwnerWindow(m_pParentWnd);

    // Set before creation: OnInitDialog may already end the dialog.
    m_bModal = TRUE;
    m_bContinueModal = TRUE;
    m_nModalResult = -1;
    if (!CreateFromTemplate(lpTemplate, hWndOwner)) {
        m_bModal = FALSE;
        m_bContinueModal = FALSE;
        return -1;
    }
    BOOL bEnableOwner = hWndOwner && ::IsWindowEnabled(hWndOwner);
    if (bEnableOwner)
        ::EnableWindow(hWndOwner, FALSE);

    if (m_bContinueModal)
        RunModalLoop();

    // The owner is enabled and activated before the box goes, so the
    // activation does not pass to another program's window.
    if (bEnableOwner)
        ::EnableWindow(hWndOwner, TRUE);
    if (m_hWnd) {
        if (hWndOwner && ::GetActiveWindow() == m_hWnd)
            ::SetActiveWindow(hWndOwner);
        DestroyWindow();
    }
    m_bModal = FALSE;
    m_bContinueModal = FALSE;
    return m_nModalResult;
}

void CDialog::RunModalLoop()
{
    CWinApp* pApp = AfxGetApp();
    // Shown when the queue first runs dry, as the system's boxes are: a box
    // ended by a message already waiting never flashes up.
    BOOL bShowPending = !(GetStyle() & WS_VISIBLE);
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    MSG msg;
    while (m_bContinueModal && m_hWnd) {
        while (bIdle && !::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (bShowPending) {
                bShowPending = FALSE;
                ShowWindow(SW_SHOWNORMAL);
                UpdateWindow();
            }
            if (!SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, lIdleCount++))
                bIdle = FALSE;
            if (!m_bContinueModal || !m_hWnd)
                return;
        }
        if (!::GetMessageA(&msg, nullptr, 0, 0)) {
            // The application is ending: the outer loop must see the quit too.
            ::PostQuitMessage((int)msg.wParam);
            m_nModalResult = -1;
            return;
        }
        BOOL bTaken = pApp ? pApp->PreTranslateMessage(&msg) : CWnd::WalkPreTranslateTree(m_hWnd, &msg);
        if (!bTaken) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        if (!pApp || pApp->IsIdleMessage(&msg)) {
            bIdle = TRUE;
            lIdleCount = 0;
        }
    }
}

void CDialog::EndDialog(int nResult)
{
    if (!m_bModal)
        return;
    m_nModalResult = nResult;
    m_bContinueModal = FALSE;
    // Wakes the loop should it be waiting in GetMessage.
    if (m_hWnd)
        ::PostMessage(m_hWnd, WM_NULL, 0, 0);
}

// ---- handlers ----------------------------------------------------------------

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST || !m_hWnd)
        return FALSE;
    if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd))
        return FALSE;
    if (GetStyle() & WS_CHILD) {
        for (HWND hWnd = ::GetParent(m_hWnd); hWnd; hWnd = ::GetParent(hWnd)) {
            CWnd* pWnd = FromHandlePermanent(hWnd);
            if (pWnd && pWnd->IsKindOf(RUNTIME_CLASS(CDialog)))
                return FALSE;  // the outer dialog handles the keys of the whole tree
            if (!(::GetWindowLongPtr(hWnd, GWL_STYLE) & WS_CHILD))
                break;
        }
        for (CFrameWnd* pFrame = GetParentFrame(); pFrame; pFrame = pFrame->GetParentFrame()) {
            if (pFrame->PreTranslateMessage(pMsg))
                return TRUE;
        }
    }
    return IsDialogMessage(pMsg);
}

// ---- data exchange -------------------------------------------------------------

void CDialog::DoDataExchange(CDataExchange*)
{
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    if (!m_hWnd)
        return FALSE;
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (CUserException&) {
        return FALSE;  // the user has been told, and the focus is on the field
    } catch (CException&) {
        return FALSE;
    }
    return TRUE;
}

// ---- items ---------------------------------------------------------------------

int CDialog::GetDlgItemText(int nID, CString& rString) const
{
    rString.Empty();
    HWND hWndItem = ::GetDlgItem(m_hWnd, nID);
    if (!hWndItem)
        return 0;
    int nLength = ::GetWindowTextLengthA(hWndItem);
    LPTSTR pBuffer = rString.GetBuffer(nLength);
    int nGot = ::GetWindowTextA(hWndItem, pBuffer, nLength + 1);
    rString.ReleaseBuffer(nGot);
    return nGot;
}
