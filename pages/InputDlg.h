// CInputDlg: the shared text input, with "&Copy Selected" and a button that
// walks an address up one level ("&Up URL") or, for plain text, saves it.
#pragma once

#include "win/Controls.h"
#include "win/Dialog.h"

class CInputDlg : public CDialog {
    DECLARE_DYNAMIC(CInputDlg)
public:
    explicit CInputDlg(CWnd* pParent = nullptr);

    CString m_strPrompt;     // the static above the edit
    CString m_strText;       // the edited text, in and out
    BOOL m_bOpenButton = 0;  // set by the caller: OK reads "Open"
    BOOL m_bTextMode = 0;    // set by the dialog when the text is no address
    CEdit m_editText;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    afx_msg void OnUpUrl();
    afx_msg void OnCopySelected();

private:
    void UpUrl();
    void SaveText();

    DECLARE_MESSAGE_MAP()
};
