/*
 * Wraps the system's controls: each Create names the window class, and the other methods pack and
 * unpack the messages that need it. The common controls first register their class through
 * AfxInitCommonControls and return FALSE if that fails; static, button, edit and plain combo box
 * need no such step. The methods work on the live window, so it must have been created first. The
 * tooltip methods identify a tool through FillInToolInfo, so a tool must be changed or deleted
 * with the same window and id it was added with.
 */
#include "win/Controls.h"

#include "win/ImageList.h"
#include "win/WinApp.h"

#include <atomic>
#include <cstring>

BOOL AfxInitCommonControls(DWORD dwICC)
{
    static std::atomic<DWORD> s_dwDone{0};
    // All the bits asked for must be set: with 0x1 done, a request for 0x3 still registers. Two
    // threads may both get past this test, which does no harm, since registering again is allowed.
    if ((s_dwDone.load() & dwICC) == dwICC)
        return TRUE;
    INITCOMMONCONTROLSEX icc = {sizeof(icc), dwICC};
    if (!::InitCommonControlsEx(&icc))
        return FALSE;
    // Recorded only after success, so that a failed registration is tried again next time. The
    // atomic OR keeps bits another thread has added meanwhile.
    s_dwDone.fetch_or(dwICC);
    return TRUE;
}

// ---- CStatic, CButton, CEdit ---------------------------------------------------

IMPLEMENT_DYNAMIC(CStatic, CWnd)

BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_STATIC, lpszText, dwStyle, rect, pParentWnd, nID);
}

IMPLEMENT_DYNAMIC(CButton, CWnd)

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_BUTTON, lpszCaption, dwStyle, rect, pParentWnd, nID);
}

IMPLEMENT_DYNAMIC(CEdit, CWnd)

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_EDIT, nullptr, dwStyle, rect, pParentWnd, nID);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const
{
    // The positions come back through the pointers in full 32 bits; the message's return value has
    // only 16 for each.
    DWORD dwStart = 0, dwEnd = 0;
    SendMessage(EM_GETSEL, (WPARAM)&dwStart, (LPARAM)&dwEnd);
    nStartChar = (int)dwStart;
    nEndChar = (int)dwEnd;
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll)
{
    // 0 and -1 select the whole text, and a start of -1 removes the selection. The message does
    // not scroll by itself, hence ScrollCaret.
    SendMessage(EM_SETSEL, (WPARAM)nStartChar, (LPARAM)nEndChar);
    if (!bNoScroll)
        ScrollCaret();
}

void CEdit::SetSel(DWORD dwSelection, BOOL bNoScroll)
{
    // The halves as GetSel packs them: unsigned 16-bit positions.
    SetSel((int)LOWORD(dwSelection), (int)HIWORD(dwSelection), bNoScroll);
}

int CEdit::GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const
{
    // nMaxLength counts characters, and with no room nothing is written. The result is the number
    // of characters copied; no terminating zero is added here, so the caller must go by that
    // count.
    if (nMaxLength <= 0)
        return 0;
    // The length travels in the buffer's first WORD, so the buffer must hold
    // one; a shorter one gets its characters through a copy.
    WORD wMax = (WORD)(nMaxLength > 0xFFFF ? 0xFFFF : nMaxLength);
    // Only a length of 1 gets here, since a WORD takes two bytes. The copy has room for the WORD,
    // and then at most one character goes to the caller.
    if (nMaxLength < (int)sizeof(WORD)) {
        TCHAR sz[sizeof(WORD)];
        *reinterpret_cast<WORD*>(sz) = wMax;
        int n = GetLine(nIndex, sz);
        if (n > nMaxLength)
            n = nMaxLength;
        memcpy(lpszBuffer, sz, (size_t)n * sizeof(TCHAR));
        return n;
    }
    // memcpy can store the WORD at an odd address too, which the caller's buffer may have.
    memcpy(lpszBuffer, &wMax, sizeof(wMax));
    return GetLine(nIndex, lpszBuffer);
}

// ---- CComboBox, CComboBoxEx --------------------------------------------------

IMPLEMENT_DYNAMIC(CComboBox, CWnd)

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_COMBOBOX, nullptr, dwStyle, rect, pParentWnd, nID);
}

void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    int nLen = GetLBTextLen(nIndex);
    // A bad index gives an empty string; without this test the error value -1 would go to
    // GetBuffer as a length.
    if (nLen == CB_ERR) {
        rString.Empty();
        return;
    }
    // The length may count more than the text (a multi-byte conversion
    // estimates); what the copy returns is the truth.
    int nGot = GetLBText(nIndex, rString.GetBuffer(nLen));
    rString.ReleaseBuffer(nGot == CB_ERR ? 0 : nGot);
}

BOOL CComboBox::GetComboBoxInfo(PCOMBOBOXINFO pcbi) const
{
    // The system call refuses a structure whose size is not filled in, so it is set here and
    // callers need not do it.
    pcbi->cbSize = sizeof(COMBOBOXINFO);
    return ::GetComboBoxInfo(m_hWnd, pcbi);
}

IMPLEMENT_DYNAMIC(CComboBoxEx, CComboBox)

BOOL CComboBoxEx::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (!AfxInitCommonControls(ICC_USEREX_CLASSES))
        return FALSE;
    // Goes past CComboBox::Create on purpose, since that would make a plain combo box.
    return CWnd::Create(WC_COMBOBOXEX, nullptr, dwStyle, rect, pParentWnd, nID);
}

CEdit* CComboBoxEx::GetEditCtrl() const
{
    // The control answers with a null handle when it has no edit field, as with CBS_DROPDOWNLIST.
    return static_cast<CEdit*>(CWnd::FromHandle((HWND)SendMessage(CBEM_GETEDITCONTROL)));
}

CComboBox* CComboBoxEx::GetComboBoxCtrl() const
{
    return static_cast<CComboBox*>(CWnd::FromHandle((HWND)SendMessage(CBEM_GETCOMBOCONTROL)));
}

CImageList* CComboBoxEx::SetImageList(CImageList* pImageList)
{
    // A null pImageList takes the list off the control. The result is the list used before, so a
    // caller can put it back.
    HIMAGELIST hOld = (HIMAGELIST)SendMessage(CBEM_SETIMAGELIST, 0, (LPARAM)(pImageList ? pImageList->m_hImageList : nullptr));
    return CImageList::FromHandle(hOld);
}

// ---- progress, spin, slider ------------------------------------------------------

IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (!AfxInitCommonControls(ICC_PROGRESS_CLASS))
        return FALSE;
    return CWnd::Create(PROGRESS_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
}

IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)

BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (!AfxInitCommonControls(ICC_UPDOWN_CLASS))
        return FALSE;
    return CWnd::Create(UPDOWN_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* pWndBuddy)
{
    // Returns the previous buddy, not the new one.
    return CWnd::FromHandle((HWND)SendMessage(UDM_SETBUDDY, (WPARAM)AfxGetSafeHwnd(pWndBuddy)));
}

IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // The slider's class is registered together with those of the toolbar and status bar.
    if (!AfxInitCommonControls(ICC_BAR_CLASSES))
        return FALSE;
    return CWnd::Create(TRACKBAR_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
}

void CSliderCtrl::SetRange(int nMin, int nMax, BOOL bRedraw)
{
    // One message each: TBM_SETRANGE packs both ends into 16 bits.
    SendMessage(TBM_SETRANGEMIN, FALSE, (LPARAM)nMin);
    // Only the second message may redraw, so the slider is painted once, with both ends in place.
    SendMessage(TBM_SETRANGEMAX, (WPARAM)bRedraw, (LPARAM)nMax);
}

// ---- CHotKeyCtrl -------------------------------------------------------------

IMPLEMENT_DYNAMIC(CHotKeyCtrl, CWnd)

BOOL CHotKeyCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (!AfxInitCommonControls(ICC_HOTKEY_CLASS))
        return FALSE;
    return CWnd::Create(HOTKEY_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
}

void CHotKeyCtrl::GetHotKey(WORD& wVirtualKeyCode, WORD& wModifiers) const
{
    // The low byte is the key and the next one the HOTKEYF_* flags: 0x0341 gives key 0x41 (A) and
    // flags 0x03, Shift with Control.
    DWORD dw = GetHotKey();
    wVirtualKeyCode = LOBYTE(LOWORD(dw));
    wModifiers = HIBYTE(LOWORD(dw));
}

UINT CHotKeyCtrl::HotKeyFlagsToModifiers(WORD wHotKeyFlags)
{
    // The two sets of flags use different bits: HOTKEYF_SHIFT is 1 but MOD_SHIFT is 4, so a plain
    // cast would turn Shift into Alt. HOTKEYF_EXT has no counterpart and is dropped.
    UINT fsModifiers = 0;
    if (wHotKeyFlags & HOTKEYF_SHIFT)
        fsModifiers |= MOD_SHIFT;
    if (wHotKeyFlags & HOTKEYF_CONTROL)
        fsModifiers |= MOD_CONTROL;
    if (wHotKeyFlags & HOTKEYF_ALT)
        fsModifiers |= MOD_ALT;
    return fsModifiers;
}

WORD CHotKeyCtrl::ModifiersToHotKeyFlags(UINT fsModifiers)
{
    // The way back for RegisterHotKey's modifiers. MOD_WIN has no flag in the control and is lost.
    WORD wHotKeyFlags = 0;
    if (fsModifiers & MOD_SHIFT)
        wHotKeyFlags |= HOTKEYF_SHIFT;
    if (fsModifiers & MOD_CONTROL)
        wHotKeyFlags |= HOTKEYF_CONTROL;
    if (fsModifiers & MOD_ALT)
        wHotKeyFlags |= HOTKEYF_ALT;
    return wHotKeyFlags;
}

// ---- CToolTipCtrl --------------------------------------------------------------

IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle)
{
    if (!AfxInitCommonControls(ICC_WIN95_CLASSES))
        return FALSE;
    // For a WS_POPUP window the parent passed here becomes the owner, so the tip stays above it
    // and is destroyed with it.
    return CWnd::CreateEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, AfxGetSafeHwnd(pParentWnd), nullptr);
}

void CToolTipCtrl::FillInToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool)
{
    // Clears every field first, so callers must set rectangle, text and instance after this call,
    // not before.
    memset(&ti, 0, sizeof(ti));
    // The size without the structure's newest field, as older comctl32 libraries refuse the full
    // one.
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    HWND hWnd = AfxGetSafeHwnd(pWnd);
    if (nIDTool == 0) {
        // The whole window: the tool is named by its handle and its
        // parent is asked for the text, as for a control of a dialog.
        HWND hWndParent = ::GetParent(hWnd);
        // A window without a parent is asked for the text itself.
        ti.hwnd = hWndParent ? hWndParent : hWnd;
        ti.uFlags = TTF_IDISHWND;
        ti.uId = (UINT_PTR)hWnd;
    } else {
        // With an id the tool is an area inside pWnd, and pWnd itself is asked for its text.
        ti.hwnd = hWnd;
        ti.uId = nIDTool;
    }
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCTSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool)
{
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    // The rectangle, in pWnd's client coordinates, matters only for a tool with an id; for a whole
    // window the tooltip ignores it.
    if (lpRectTool)
        ti.rect = *lpRectTool;
    // The cast is needed because the structure serves for reading as well; adding a tool does not
    // write to the text. LPSTR_TEXTCALLBACK makes the tooltip ask with TTN_NEEDTEXT each time.
    ti.lpszText = const_cast<LPTSTR>(lpszText);
    return (BOOL)SendMessage(TTM_ADDTOOL, 0, (LPARAM)&ti);
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool)
{
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    if (lpRectTool)
        ti.rect = *lpRectTool;
    // The text is a string id here, so the tooltip needs the module to load it from.
    ti.hinst = AfxGetResourceHandle();
    ti.lpszText = MAKEINTRESOURCE(nIDText);
    return (BOOL)SendMessage(TTM_ADDTOOL, 0, (LPARAM)&ti);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool)
{
    TOOLINFO ti;
    // The window and id alone pick out the tool, so no text or rectangle is needed.
    FillInToolInfo(ti, pWnd, nIDTool);
    SendMessage(TTM_DELTOOL, 0, (LPARAM)&ti);
}

void CToolTipCtrl::UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool)
{
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    ti.lpszText = const_cast<LPTSTR>(lpszText);
    SendMessage(TTM_UPDATETIPTEXT, 0, (LPARAM)&ti);
}

void CToolTipCtrl::UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool)
{
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    // Module and id go together as in AddTool; the cleared hinst would not lead to the program's
    // strings.
    ti.hinst = AfxGetResourceHandle();
    ti.lpszText = MAKEINTRESOURCE(nIDText);
    SendMessage(TTM_UPDATETIPTEXT, 0, (LPARAM)&ti);
}
