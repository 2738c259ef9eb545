// Dialog data exchange: DDX_ functions move a value between a member and a
// control in the direction m_bSaveAndValidate says; DDV_ functions check
// the value just saved.
//
// A field that fails (text that is no number, a value out of range, a text
// too long) tells the user with the standard prompt through AfxMessageBox,
// puts the focus on the control (selecting an edit's whole text) and stops
// the exchange: Fail throws CUserException, which UpdateData catches and
// turns into FALSE. A DDV_ call checks the control of the DDX_ call before it.
//
// A control the template does not have is skipped: the member keeps its value.
#pragma once

#include "base/CException.h"
#include "win/Wnd.h"

// Standard prompts; the program's string table may define them (translated),
// else the built-in English texts are used.
#define AFX_IDP_PARSE_INT 0xF110
#define AFX_IDP_PARSE_INT_RANGE 0xF112
#define AFX_IDP_PARSE_STRING_SIZE 0xF115
#define AFX_IDP_PARSE_UINT 0xF11B

// Stops a user operation after the user has been told why.
class CUserException : public CException {
};

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;  // TRUE: controls to members
    CWnd* m_pDlgWnd;          // the dialog (or window) whose controls are exchanged

    // The control nIDC, now the one a failure points at; NULL when the
    // template has none. The edit form marks it for selecting its text.
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Focus (and selection) to the last prepared control, then throws.
    [[noreturn]] void Fail();

    HWND m_hWndLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;
};

// Told on its thread of every field that fails, before the prompt is shown:
// it may rewrite the prompt (to say where the field is) and make the field
// visible. The exchange knows nothing of what holds the dialog.
class CDataExchangeFailHook {
public:
    virtual ~CDataExchangeFailHook() = default;
    virtual void OnFieldFailed(CDataExchange* pDX, HWND hWndCtrl, CString& strPrompt) = 0;
};

// Installs a hook on the calling thread for the scope's life; the one
// installed before comes back when the scope ends.
class CDataExchangeHookScope {
public:
    explicit CDataExchangeHookScope(CDataExchangeFailHook* pHook);
    ~CDataExchangeHookScope();
    CDataExchangeHookScope(const CDataExchangeHookScope&) = delete;
    CDataExchangeHookScope& operator=(const CDataExchangeHookScope&) = delete;

private:
    CDataExchangeFailHook* m_pPrevious;
};

// Checked state: 0, 1, or 2 for the indeterminate state of a three-state box.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// Window text; the numbers in decimal, with optional blanks around and a
// sign (no minus for UINT).
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
// Subclasses the control to rControl the first time.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// Selected index of a combo box, -1 for none.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
// A combo box's text. Saving takes the edit text of a drop-down and the
// selected item of a drop-list ("" when none). Loading selects the item equal
// to the value (ignoring case); a drop-list without one takes the first item
// the value begins, else no selection; a drop-down shows the value itself.
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
// Index of the checked button in the radio group that starts at nIDC (the
// control with WS_GROUP) and runs up to the next control with WS_GROUP in
// tab order; -1 when none is checked.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
// A trackbar's position.
void DDX_Slider(CDataExchange* pDX, int nIDC, int& value);

// Saving: value must lie in [minVal, maxVal].
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
// Saving: value may have at most nChars characters (bytes). Loading: limits
// the edit (or combo box) to nChars.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);

