// CDialog: a window built from a dialog template in the resources.
//
// The dialog window is subclassed to the framework when it is created: the
// message map sees every message first, and the class procedure (the
// system's dialog manager) becomes m_pfnSuper. The dialog procedure the
// manager calls is ours and only turns WM_INITDIALOG into OnInitDialog.
//
// DoModal runs our own modal loop on a window created modeless, so the
// application's PreTranslateMessage chain sees every message while the box
// is up. Create makes a modeless dialog: a box, or a child page of another
// dialog. EndDialog ends a modal loop and leaves a modeless dialog alone;
// modeless dialogs end with DestroyWindow and are deleted by their owner
// (PostNcDestroy does nothing).
//
// Keys: a top-level dialog, modal or not, gives every key to the dialog
// manager (Tab, Enter, Esc, mnemonics, Ctrl+C in its edits); the frames'
// accelerators get no look, since a modal box's owner is disabled and a
// modeless box's edits need the same keys. A child page inside another
// CDialog leaves the keys to that dialog, so Tab crosses the page's edges.
// A child dialog placed in a frame (a panel) behaves like a form view: the
// frames' accelerators first, then the dialog keys.
#pragma once

#include "win/Wnd.h"

class CDataExchange;

// Sent to a modal dialog each time its loop finds the queue empty; wParam is
// MSGF_DIALOGBOX, lParam the idle count. A non-zero answer asks for more.
#define WM_KICKIDLE 0x036A

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    UINT m_nIDHelp = 0;

    // The button id the dialog ended with (IDOK, IDCANCEL, EndDialog's
    // value); -1 when the template is missing or the window could not be
    // made, or when WM_QUIT ended the loop (the quit is posted again).
    virtual INT_PTR DoModal();
    // Modeless, from the template nIDTemplate. A popup without a parent is
    // owned by the main window; a child template needs pParentWnd.
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    BOOL CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd = nullptr);
    // Ends the modal loop with nResult; does nothing on a modeless dialog.
    void EndDialog(int nResult);

    // The base loads the controls from the members (UpdateData(FALSE)) and
    // returns TRUE (the system puts the focus on the first tab stop). The
    // language layer translates the dialog before it calls the base.
    virtual BOOL OnInitDialog();
    // Saves and validates the controls; ends a modal dialog with IDOK only
    // when that succeeded.
    virtual void OnOK();
    virtual void OnCancel();

    BOOL PreTranslateMessage(MSG* pMsg) override;

    // bSaveAndValidate TRUE: controls to members, with validation; FALSE:
    // members to controls. FALSE when a field failed: the user was told and
    // the focus is on that field.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // Dialog items. GetDlgItem, GetDlgCtrlID and SetIcon are CWnd's.
    void CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }
    UINT IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }
    void SetDlgItemText(int nID, LPCTSTR lpszString) { ::SetDlgItemTextA(m_hWnd, nID, lpszString); }
    int GetDlgItemText(int nID, CString& rString) const;
    UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const
    {
        return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
    }
    void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }
    // Focus moves as the dialog manager moves it (the default button follows).
    void NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
    void GotoDlgCtrl(CWnd* pWndCtrl) { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, (WPARAM)AfxGetSafeHwnd(pWndCtrl), TRUE); }

protected:
    // DDX_ and DDV_ calls for the dialog's fields; the base has none.
    virtual void DoDataExchange(CDataExchange* pDX);

    // The top-level window a box opened for pParent is owned by: pParent's
    // top-level window, or without one the main window's last active popup.
    static HWND GetSafeOwnerWindow(CWnd* pParent);

    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

private:
    BOOL CreateFromTemplate(LPCDLGTEMPLATE lpTemplate, HWND hWndParent);
    void RunModalLoop();

    BOOL m_bModal = FALSE;          // inside DoModal
    BOOL m_bContinueModal = FALSE;  // cleared by EndDialog
    INT_PTR m_nModalResult = -1;

    DECLARE_MESSAGE_MAP()
};
