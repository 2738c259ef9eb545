// Thin wrappers of the standard and common controls: each is a CWnd whose
// Create makes a window of the system class, and whose members send the
// control's messages through the window procedure, so a class derived from
// one can handle those messages in its own message map.
//
// The members that hand out another window (an edit child, a tooltip, a
// buddy) return what CWnd::FromHandle gives: the permanent object when the
// framework owns the window, else a temporary wrapper valid until idle, seen
// through the wrapper class's non-virtual members.
#pragma once

#include "win/Wnd.h"

class CImageList;

// Registers the common control classes of dwICC (ICC_* flags) once per process.
// Every Create of a common control calls it, so no one has to before.
BOOL AfxInitCommonControls(DWORD dwICC);

class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    virtual BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xffff);
};

class CButton : public CWnd {
    DECLARE_DYNAMIC(CButton)
public:
    virtual BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetCheck() const { return (int)SendMessage(BM_GETCHECK); }   // BST_UNCHECKED, BST_CHECKED, BST_INDETERMINATE
    void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, (WPARAM)nCheck); }
};

class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // 0 lifts the limit to the system's maximum.
    void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, (WPARAM)nChars); }
    // Start in the low word, end in the high word (each cut to 16 bits, as
    // the message gives them); the int& form has the full values.
    DWORD GetSel() const { return (DWORD)SendMessage(EM_GETSEL); }
    void GetSel(int& nStartChar, int& nEndChar) const;
    // Selects and, unless bNoScroll, scrolls the caret into view. (0, -1) selects all; -1 deselects.
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE);
    void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE)
    {
        SendMessage(EM_REPLACESEL, (WPARAM)bCanUndo, (LPARAM)lpszNewText);
    }
    void ScrollCaret() { SendMessage(EM_SCROLLCARET); }

    // -1: the line of the caret (or of the selection's start).
    int LineFromChar(int nIndex = -1) const { return (int)SendMessage(EM_LINEFROMCHAR, (WPARAM)nIndex); }
    // The character index where line nLine starts; -1: the caret's line.
    int LineIndex(int nLine = -1) const { return (int)SendMessage(EM_LINEINDEX, (WPARAM)nLine); }
    // The length of the line that holds character nCharIndex (a character
    // index, as EM_LINELENGTH takes it: LineIndex(n) for line n). -1: the
    // characters of the selected lines that are not selected.
    int LineLength(int nCharIndex = -1) const { return (int)SendMessage(EM_LINELENGTH, (WPARAM)nCharIndex); }
    // Copies line nIndex into lpszBuffer without a terminating NUL and
    // returns the number of characters copied. The first form expects the
    // buffer's size in characters in its first WORD, as EM_GETLINE does; the
    // second writes that word itself.
    int GetLine(int nIndex, LPTSTR lpszBuffer) const
    {
        return (int)SendMessage(EM_GETLINE, (WPARAM)nIndex, (LPARAM)lpszBuffer);
    }
    int GetLine(int nIndex, LPTSTR lpszBuffer, int nMaxLength) const;
};

class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Each returns the new item's index, or CB_ERR / CB_ERRSPACE.
    int AddString(LPCTSTR lpszString) { return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)lpszString); }
    int InsertString(int nIndex, LPCTSTR lpszString)
    {
        return (int)SendMessage(CB_INSERTSTRING, (WPARAM)nIndex, (LPARAM)lpszString);
    }
    int DeleteString(UINT nIndex) { return (int)SendMessage(CB_DELETESTRING, (WPARAM)nIndex); }   // items left
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetCount() const { return (int)SendMessage(CB_GETCOUNT); }
    int GetCurSel() const { return (int)SendMessage(CB_GETCURSEL); }
    int SetCurSel(int nSelect) { return (int)SendMessage(CB_SETCURSEL, (WPARAM)nSelect); }
    int SetItemData(int nIndex, DWORD_PTR dwItemData)
    {
        return (int)SendMessage(CB_SETITEMDATA, (WPARAM)nIndex, (LPARAM)dwItemData);
    }
    DWORD_PTR GetItemData(int nIndex) const { return (DWORD_PTR)SendMessage(CB_GETITEMDATA, (WPARAM)nIndex); }
    int GetLBTextLen(int nIndex) const { return (int)SendMessage(CB_GETLBTEXTLEN, (WPARAM)nIndex); }
    // lpszText must hold GetLBTextLen(nIndex) + 1 characters.
    int GetLBText(int nIndex, LPTSTR lpszText) const
    {
        return (int)SendMessage(CB_GETLBTEXT, (WPARAM)nIndex, (LPARAM)lpszText);
    }
    // Any length; empty for an index that has no item.
    void GetLBText(int nIndex, CString& rString) const;
    // nIndexStart -1: from the top. Returns CB_ERR when nothing matches.
    int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const
    {
        return (int)SendMessage(CB_FINDSTRINGEXACT, (WPARAM)nIndexStart, (LPARAM)lpszFind);
    }
    // Selects the first item that begins with lpszString (case ignored).
    int SelectString(int nStartAfter, LPCTSTR lpszString)
    {
        return (int)SendMessage(CB_SELECTSTRING, (WPARAM)nStartAfter, (LPARAM)lpszString);
    }
    BOOL GetDroppedState() const { return SendMessage(CB_GETDROPPEDSTATE) != 0; }
    void ShowDropDown(BOOL bShowIt = TRUE) { SendMessage(CB_SHOWDROPDOWN, (WPARAM)bShowIt); }
    BOOL SetEditSel(int nStartChar, int nEndChar)
    {
        return (BOOL)SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(nStartChar, nEndChar));
    }
    // The edit child (hwndItem), the list (hwndList) and the parts' rectangles.
    BOOL GetComboBoxInfo(PCOMBOBOXINFO pcbi) const;
};

class CComboBoxEx : public CComboBox {
    DECLARE_DYNAMIC(CComboBoxEx)
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;

    // pCBItem->iItem says where (-1: at the end); returns the index or -1.
    int InsertItem(const COMBOBOXEXITEM* pCBItem)
    {
        return (int)SendMessage(CBEM_INSERTITEM, 0, (LPARAM)pCBItem);
    }
    BOOL SetItem(const COMBOBOXEXITEM* pCBItem) { return (BOOL)SendMessage(CBEM_SETITEM, 0, (LPARAM)pCBItem); }
    BOOL GetItem(COMBOBOXEXITEM* pCBItem) const { return (BOOL)SendMessage(CBEM_GETITEM, 0, (LPARAM)pCBItem); }
    int DeleteItem(int iIndex) { return (int)SendMessage(CBEM_DELETEITEM, (WPARAM)iIndex); }   // items left
    CEdit* GetEditCtrl() const;          // NULL without CBS_DROPDOWN
    CComboBox* GetComboBoxCtrl() const;  // the inner combo box
    CImageList* SetImageList(CImageList* pImageList);   // the previous list
    DWORD SetExtendedStyle(DWORD dwExMask, DWORD dwExStyles)
    {
        return (DWORD)SendMessage(CBEM_SETEXTENDEDSTYLE, (WPARAM)dwExMask, (LPARAM)dwExStyles);
    }
    DWORD GetExtendedStyle() const { return (DWORD)SendMessage(CBEM_GETEXTENDEDSTYLE); }
};

class CProgressCtrl : public CWnd {
    DECLARE_DYNAMIC(CProgressCtrl)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    void SetRange(short nLower, short nUpper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper)); }
    void SetRange32(int nLower, int nUpper) { SendMessage(PBM_SETRANGE32, (WPARAM)nLower, (LPARAM)nUpper); }
    int SetPos(int nPos) { return (int)SendMessage(PBM_SETPOS, (WPARAM)nPos); }   // the previous position
    int GetPos() const { return (int)SendMessage(PBM_GETPOS); }
    int StepIt() { return (int)SendMessage(PBM_STEPIT); }   // the previous position
};

class CSpinButtonCtrl : public CWnd {
    DECLARE_DYNAMIC(CSpinButtonCtrl)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    void SetRange(short nLower, short nUpper) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(nUpper, nLower)); }
    int SetPos(int nPos) { return (short)LOWORD(SendMessage(UDM_SETPOS, 0, MAKELPARAM(nPos, 0))); }
    // The position alone: the error flag the control puts in the high word
    // (a buddy whose text is no number) is left out.
    int GetPos() const { return (short)LOWORD(SendMessage(UDM_GETPOS)); }
    CWnd* SetBuddy(CWnd* pWndBuddy);   // the previous buddy
};

class CSliderCtrl : public CWnd {
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
    int SetLineSize(int nSize) { return (int)SendMessage(TBM_SETLINESIZE, 0, (LPARAM)nSize); }   // the previous size
    int SetPageSize(int nSize) { return (int)SendMessage(TBM_SETPAGESIZE, 0, (LPARAM)nSize); }   // the previous size
    void SetTicFreq(int nFreq) { SendMessage(TBM_SETTICFREQ, (WPARAM)nFreq); }   // needs TBS_AUTOTICKS
    void SetPos(int nPos) { SendMessage(TBM_SETPOS, TRUE, (LPARAM)nPos); }
    int GetPos() const { return (int)SendMessage(TBM_GETPOS); }
};

// The hot-key control and RegisterHotKey spell the modifiers differently:
// the control's HOTKEYF_SHIFT (1) and HOTKEYF_ALT (4) are RegisterHotKey's
// MOD_ALT (1) and MOD_SHIFT (4) the other way round, HOTKEYF_EXT marks an
// extended key and has no MOD_ bit, and MOD_WIN has no HOTKEYF_ bit. A key
// read from the control goes through HotKeyFlagsToModifiers before it is
// registered, and a registered key through ModifiersToHotKeyFlags before it
// is shown.
class CHotKeyCtrl : public CWnd {
    DECLARE_DYNAMIC(CHotKeyCtrl)
public:
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    void SetHotKey(WORD wVirtualKeyCode, WORD wModifiers)
    {
        SendMessage(HKM_SETHOTKEY, MAKEWORD(wVirtualKeyCode, wModifiers));
    }
    DWORD GetHotKey() const { return (DWORD)SendMessage(HKM_GETHOTKEY); }   // key in the low byte, HOTKEYF_ in the next
    void GetHotKey(WORD& wVirtualKeyCode, WORD& wModifiers) const;

    static UINT HotKeyFlagsToModifiers(WORD wHotKeyFlags);   // HOTKEYF_ to MOD_
    static WORD ModifiersToHotKeyFlags(UINT fsModifiers);    // MOD_ to HOTKEYF_
};

// A tool is a window (nIDTool 0: the whole of pWnd) or a rectangle of pWnd
// with its own id. The program relays the mouse messages of its tools
// through RelayEvent.
class CToolTipCtrl : public CWnd {
    DECLARE_DYNAMIC(CToolTipCtrl)
public:
    // A popup owned by pParentWnd; TTS_ALWAYSTIP and the like in dwStyle.
    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);

    // lpszText LPSTR_TEXTCALLBACK: the text is asked for by TTN_GETDISPINFO,
    // sent to pWnd's parent for a whole-window tool (idFrom: pWnd's handle)
    // and to pWnd for a rectangle (idFrom: nIDTool). lpRectTool is in pWnd's
    // client coordinates; a tool with an id needs one.
    BOOL AddTool(CWnd* pWnd, LPCTSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = nullptr,
                 UINT_PTR nIDTool = 0);
    // The text is the string resource nIDText of AfxGetResourceHandle().
    BOOL AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool = nullptr, UINT_PTR nIDTool = 0);
    void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool = 0);
    void Activate(BOOL bActivate) { SendMessage(TTM_ACTIVATE, (WPARAM)bActivate); }
    int SetMaxTipWidth(int iWidth) { return (int)SendMessage(TTM_SETMAXTIPWIDTH, 0, (LPARAM)iWidth); }
    void RelayEvent(LPMSG lpMsg) { SendMessage(TTM_RELAYEVENT, 0, (LPARAM)lpMsg); }

private:
    // A TOOLINFO of the size every comctl32 takes: the field that these
    // headers add after lParam carries nothing, and versions before 6 refuse
    // the structure with it.
    static void FillInToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool);
};
