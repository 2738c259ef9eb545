/*
 * Exchanges values between the controls of a dialog and the caller's variables, one call per
 * field, and checks the saved ones. A DDX_ function looks its control up through CDataExchange,
 * which records the handle and whether it was prepared as an edit; the DDV_ functions and the
 * failure path work from that record, so a check has to follow the exchange of its own field.
 * Failed parses and checks end in FailWithPrompt, which builds the prompt, lets the thread's hook
 * change it, shows it and throws out of the whole exchange. Fields saved before the throw keep
 * their new values.
 */
#include "win/DataExchange.h"

#include "base/FormatText.h"

#include <climits>
#include <cstdio>

namespace {

// Null when no hook is installed. The scopes link the earlier hooks through m_pPrevious, so this
// is the innermost one of the thread.
thread_local CDataExchangeFailHook* t_pFailHook = nullptr;

CString WindowText(HWND hWnd)
{
    // The length reported beforehand can exceed the text really copied, so the string is cut to
    // nGot. The count passed to the copy includes the terminating NUL, hence the + 1.
    CString strText;
    int nLength = ::GetWindowTextLengthA(hWnd);
    LPTSTR pBuffer = strText.GetBuffer(nLength);
    int nGot = ::GetWindowTextA(hWnd, pBuffer, nLength + 1);
    strText.ReleaseBuffer(nGot);
    return strText;
}

bool IsBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

// [blanks][sign]digits[blanks], the sign '-' only when bSigned; the value
// must fit in [llMin, llMax].
BOOL ParseDecimal(LPCTSTR psz, BOOL bSigned, long long llMin, long long llMax, long long& llValue)
{
    while (IsBlank(*psz))
        psz++;
    bool bNegative = false;
    if (*psz == '+' || (bSigned && *psz == '-')) {
        bNegative = *psz == '-';
        psz++;
    }
    // A digit must follow the sign directly: "", "-" and "+ 5" all fail here. llValue is left
    // untouched by every failure.
    if (*psz < '0' || *psz > '9')
        return FALSE;
    // The magnitude is compared without its sign, in 64 bits, so that the lowest int works: for
    // INT_MIN the limit is 2147483648, which accepts "-2147483648" while "2147483648" is refused
    // against INT_MAX.
    long long llLimit = bNegative ? -llMin : llMax;
    long long llMagnitude = 0;
    for (; *psz >= '0' && *psz <= '9'; psz++) {
        llMagnitude = llMagnitude * 10 + (*psz - '0');
        // Testing after each digit keeps the magnitude within the limit before the next
        // multiplication, so a very long run of digits is refused before it can overflow.
        if (llMagnitude > llLimit)
            return FALSE;
    }
    while (IsBlank(*psz))
        psz++;
    // Anything left after the trailing blanks refuses the text, as in "12a" or "1 2".
    if (*psz)
        return FALSE;
    llValue = bNegative ? -llMagnitude : llMagnitude;
    return TRUE;
}

// The prompt from the program's string table, else the built-in text.
CString Prompt(UINT nIDPrompt, LPCTSTR lpszBuiltIn)
{
    CString strPrompt;
    if (!strPrompt.LoadString(nIDPrompt) || strPrompt.IsEmpty())
        strPrompt = lpszBuiltIn;
    return strPrompt;
}

// rglpsz may be null when nString is 0. The hook runs first because it may rewrite strText, and
// Fail comes last so that the focus is set after the message box has closed.
[[noreturn]] void FailWithPrompt(CDataExchange* pDX, UINT nIDPrompt, LPCTSTR lpszBuiltIn, LPCTSTR const* rglpsz,
                                 int nString)
{
    CString strText;
    AfxFormatStrings(strText, Prompt(nIDPrompt, lpszBuiltIn), rglpsz, nString);
    if (t_pFailHook)
        t_pFailHook->OnFieldFailed(pDX, pDX->m_hWndLastControl, strText);
    AfxMessageBox(strText, MB_ICONEXCLAMATION, nIDPrompt);
    pDX->Fail();
}

bool IsClass(HWND hWnd, LPCTSTR lpszClass)
{
    char szClass[32] = "";
    ::GetClassNameA(hWnd, szClass, sizeof(szClass));
    return lstrcmpiA(szClass, lpszClass) == 0;
}

bool IsDropList(HWND hWndCombo)
{
    // The combo box kinds are values 1 to 3 of a two-bit field, not separate flags. Testing for a
    // nonzero CBS_DROPDOWNLIST bit would match the simple and drop-down kinds too.
    return (::GetWindowLongPtr(hWndCombo, GWL_STYLE) & 3) == CBS_DROPDOWNLIST;
}

bool IsRadioButton(HWND hWnd)
{
    // The control itself is asked, which covers plain and automatic radio buttons without decoding
    // their styles.
    return (::SendMessage(hWnd, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0;
}

} // namespace

// ---- CDataExchangeHookScope -------------------------------------------------------

CDataExchangeHookScope::CDataExchangeHookScope(CDataExchangeFailHook* pHook) : m_pPrevious(t_pFailHook)
{
    // Scopes must end in the reverse order of their creation, on the thread that made them. A null
    // pHook switches the outer hook off for the scope.
    t_pFailHook = pHook;
}

CDataExchangeHookScope::~CDataExchangeHookScope()
{
    // Runs during unwinding too, so the exception of a failed field also restores the earlier
    // hook.
    t_pFailHook = m_pPrevious;
}

// ---- CDataExchange ---------------------------------------------------------------

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd)
{
}

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    HWND hWndCtrl = ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
    if (hWndCtrl) {
        m_hWndLastControl = hWndCtrl;
        // Cleared for each control, so that a check box or list after an edit does not inherit its
        // mark; PrepareEditCtrl sets the mark after this call for that reason.
        m_bEditLastControl = FALSE;
    }
    return hWndCtrl;
}

HWND CDataExchange::PrepareEditCtrl(int nIDC)
{
    HWND hWndCtrl = PrepareCtrl(nIDC);
    if (hWndCtrl)
        m_bEditLastControl = TRUE;
    return hWndCtrl;
}

void CDataExchange::Fail()
{
    // While loading, the focus stays where it is and just the exception is thrown. The edit mark
    // alone does not prove that the control understands EM_SETSEL, since DDX_Text takes any window
    // with text, so the control is asked as well.
    if (m_bSaveAndValidate && m_hWndLastControl) {
        ::SetFocus(m_hWndLastControl);
        // An edit shows its whole text selected, ready to be typed over.
        if (m_bEditLastControl && (::SendMessage(m_hWndLastControl, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
            ::SendMessage(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    throw CUserException();
}

// ---- DDX -------------------------------------------------------------------------

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (!hWndCtrl)
        return;
    if (pDX->m_bSaveAndValidate) {
        value = (int)::SendMessage(hWndCtrl, BM_GETCHECK, 0, 0);
    } else {
        // An out-of-range value is corrected in the caller's variable too: 5 becomes 0 there and
        // in the control.
        if (value < BST_UNCHECKED || value > BST_INDETERMINATE)
            value = BST_UNCHECKED;
        ::SendMessage(hWndCtrl, BM_SETCHECK, (WPARAM)value, 0);
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (!hWndCtrl)
        return;
    if (pDX->m_bSaveAndValidate)
        value = WindowText(hWndCtrl);
    else
        ::SetWindowTextA(hWndCtrl, value);
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (!hWndCtrl)
        return;
    if (pDX->m_bSaveAndValidate) {
        long long llValue = 0;
        // FailWithPrompt does not return, so the assignment below is reached with a parsed number
        // alone and a bad text leaves the variable as it was.
        if (!ParseDecimal(WindowText(hWndCtrl), TRUE, INT_MIN, INT_MAX, llValue))
            FailWithPrompt(pDX, AFX_IDP_PARSE_INT, "Please enter an integer.", nullptr, 0);
        value = (int)llValue;
    } else {
        // Room for the longest int, "-2147483648": 11 characters and the NUL.
        char szValue[16];
        std::snprintf(szValue, sizeof(szValue), "%d", value);
        ::SetWindowTextA(hWndCtrl, szValue);
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    HWND hWndCtrl = pDX->PrepareEditCtrl(nIDC);
    if (!hWndCtrl)
        return;
    if (pDX->m_bSaveAndValidate) {
        long long llValue = 0;
        // With bSigned FALSE, "-1" stops at the digit test, while "+5" and "0" are accepted.
        if (!ParseDecimal(WindowText(hWndCtrl), FALSE, 0, UINT_MAX, llValue))
            FailWithPrompt(pDX, AFX_IDP_PARSE_UINT, "Please enter a positive integer.", nullptr, 0);
        value = (UINT)llValue;
    } else {
        char szValue[16];
        std::snprintf(szValue, sizeof(szValue), "%u", value);
        ::SetWindowTextA(hWndCtrl, szValue);
    }
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // The exchange runs repeatedly over the same object, so one that already has a window is left
    // alone. Attaching happens in whichever direction runs first.
    if (rControl.m_hWnd)
        return;
    if (HWND hWndCtrl = pDX->PrepareCtrl(nIDC))
        rControl.SubclassWindow(hWndCtrl);
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (!hWndCtrl)
        return;
    // CB_ERR is -1, so "no selection" needs no special case: it is saved as -1, and loading -1
    // clears the selection.
    if (pDX->m_bSaveAndValidate)
        index = (int)::SendMessage(hWndCtrl, CB_GETCURSEL, 0, 0);
    else
        ::SendMessage(hWndCtrl, CB_SETCURSEL, (WPARAM)index, 0);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (!hWndCtrl)
        return;
    bool bDropList = IsDropList(hWndCtrl);
    if (pDX->m_bSaveAndValidate) {
        if (!bDropList) {
            value = WindowText(hWndCtrl);
            return;
        }
        // Emptied first, so that each early return below reports "" and not the old value.
        value.Empty();
        LRESULT nIndex = ::SendMessage(hWndCtrl, CB_GETCURSEL, 0, 0);
        if (nIndex == CB_ERR)
            return;
        LRESULT nLength = ::SendMessage(hWndCtrl, CB_GETLBTEXTLEN, (WPARAM)nIndex, 0);
        if (nLength == CB_ERR)
            return;
        LPTSTR pBuffer = value.GetBuffer((int)nLength);
        LRESULT nGot = ::SendMessage(hWndCtrl, CB_GETLBTEXT, (WPARAM)nIndex, (LPARAM)pBuffer);
        value.ReleaseBuffer(nGot == CB_ERR ? 0 : (int)nGot);
        return;
    }
    // The exact item first: with "Small" and "Smaller" in the list, "Small"
    // must not land on whichever of them comes first.
    LRESULT nIndex = ::SendMessage(hWndCtrl, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)(LPCTSTR)value);
    // A drop-list falls back to a prefix search: "Sma" selects "Small". An empty value skips it
    // and, without an equal item, clears the selection. For the other kinds the text is set after
    // the selection, because CB_SETCURSEL replaces the edit's text; "small" then stays "small"
    // beside an item "Small".
    if (bDropList) {
        if (nIndex == CB_ERR && !value.IsEmpty())
            nIndex = ::SendMessage(hWndCtrl, CB_FINDSTRING, (WPARAM)-1, (LPARAM)(LPCTSTR)value);
        ::SendMessage(hWndCtrl, CB_SETCURSEL, (WPARAM)nIndex, 0);
    } else {
        // What the user typed comes back as typed, not as the item it begins.
        ::SendMessage(hWndCtrl, CB_SETCURSEL, (WPARAM)nIndex, 0);
        ::SetWindowTextA(hWndCtrl, value);
    }
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWndFirst = pDX->PrepareCtrl(nIDC);
    if (!hWndFirst)
        return;
    // -1 doubles as the "nothing found yet" mark in the loop, so the first checked button wins.
    if (pDX->m_bSaveAndValidate)
        value = -1;
    int nIndex = 0;
    for (HWND hWnd = hWndFirst; hWnd; hWnd = ::GetWindow(hWnd, GW_HWNDNEXT)) {
        // The first control carries WS_GROUP itself and must not end its own group.
        if (hWnd != hWndFirst && (::GetWindowLongPtr(hWnd, GWL_STYLE) & WS_GROUP))
            break;
        // Other controls inside the group take no index: with a radio button, an edit and a radio
        // button, the second button is 1. When loading, a value that matches no index, such as -1,
        // unchecks every button.
        if (!IsRadioButton(hWnd))
            continue;
        if (pDX->m_bSaveAndValidate) {
            if (value == -1 && ::SendMessage(hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = nIndex;
        } else {
            ::SendMessage(hWnd, BM_SETCHECK, nIndex == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        nIndex++;
    }
}

void DDX_Slider(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWndCtrl = pDX->PrepareCtrl(nIDC);
    if (!hWndCtrl)
        return;
    // The trackbar keeps its position within its range, so the range has to be set before a value
    // is loaded.
    if (pDX->m_bSaveAndValidate)
        value = (int)::SendMessage(hWndCtrl, TBM_GETPOS, 0, 0);
    else
        ::SendMessage(hWndCtrl, TBM_SETPOS, TRUE, (LPARAM)value);
}

// ---- DDV -------------------------------------------------------------------------

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    // Both bounds are accepted. The value was stored by the exchange before this check, so a
    // refused one is still in the caller's variable.
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal))
        return;
    char szMin[16];
    char szMax[16];
    std::snprintf(szMin, sizeof(szMin), "%d", minVal);
    std::snprintf(szMax, sizeof(szMax), "%d", maxVal);
    LPCTSTR rglpsz[2] = {szMin, szMax};
    FailWithPrompt(pDX, AFX_IDP_PARSE_INT_RANGE, "Please enter an integer between %1 and %2.", rglpsz, 2);
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    if (!pDX->m_bSaveAndValidate) {
        HWND hWndCtrl = pDX->m_hWndLastControl;
        if (!hWndCtrl)
            return;
        // The combo box is tested first because DDX_Text marks it as an edit too, yet it takes its
        // limit through its own message.
        if (IsClass(hWndCtrl, "ComboBox"))
            ::SendMessage(hWndCtrl, CB_LIMITTEXT, (WPARAM)nChars, 0);
        else if (pDX->m_bEditLastControl)
            ::SendMessage(hWndCtrl, EM_LIMITTEXT, (WPARAM)nChars, 0);
        return;
    }
    // The limit set while loading restrains typing, not text set by the program, so the length is
    // checked again here. With nChars 5, five bytes pass and six fail.
    if (value.GetLength() <= nChars)
        return;
    char szChars[16];
    std::snprintf(szChars, sizeof(szChars), "%d", nChars);
    LPCTSTR rglpsz[1] = {szChars};
    FailWithPrompt(pDX, AFX_IDP_PARSE_STRING_SIZE, "Please enter no more than %1 characters.", rglpsz, 1);
}
