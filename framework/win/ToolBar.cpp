/*
 * Drives a toolbar control that holds the buttons itself; their properties are read back with TB_
 * messages instead of being mirrored here. A button's style and state travel as one TBBS_ value,
 * which StyleOf packs and SetButtonInfo unpacks. OnUpdateCmdUI offers each button to its handlers
 * through a CToolCmdUI, which changes the state by command id. CalcFixedLayout derives the bar's
 * size from the placed buttons, and mouse messages lead to UpdateFlyBy, which sends help strings
 * to the owner. SetSizes belongs before SetBitmap, which divides the bitmap by the image width.
 */
#include "win/ToolBar.h"

#include "win/Frame.h"
#include "win/WinApp.h"

#include <algorithm>
#include <vector>

namespace {

// A button's TBBS_ value; a separator is never enabled, so it has no TBBS_DISABLED either.
UINT StyleOf(const TBBUTTON& tb)
{
    // The state byte goes into the high word with its enabled bit (0x04) inverted. An enabled,
    // checked button has state 0x05 and gives 0x00010000 plus its style; a disabled, unchecked one
    // has state 0 and gives 0x00040000.
    BYTE fsState = (tb.fsStyle & TBSTYLE_SEP) ? (BYTE)(tb.fsState & ~TBSTATE_ENABLED)
                                              : (BYTE)(tb.fsState ^ TBSTATE_ENABLED);
    return MAKELONG(tb.fsStyle, fsState);
}

// The state a button's update handlers give it.
class CToolCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override
    {
        m_bEnableChanged = TRUE;
        SetState(TBSTATE_ENABLED, bOn ? TBSTATE_ENABLED : 0);
    }
    void SetCheck(int nCheck) override
    {
        // Both bits are in the mask, so setting one clears the other; a value other than 1 or 2
        // clears both.
        SetState(TBSTATE_CHECKED | TBSTATE_INDETERMINATE,
                 nCheck == 1 ? TBSTATE_CHECKED : nCheck == 2 ? TBSTATE_INDETERMINATE : 0);
    }
    void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
    // A button's text is its label, set by the program; an update does not change it.
    void SetText(LPCTSTR) override {}

private:
    void SetState(BYTE bMask, BYTE bBits)
    {
        CToolBar* pBar = static_cast<CToolBar*>(m_pOther);
        LRESULT lState = pBar->SendMessage(TB_GETSTATE, (WPARAM)m_nID);
        // The bar has no button with this command, so there is nothing to update.
        if (lState == -1)
            return;
        BYTE bOld = (BYTE)lState;
        // Bits outside the mask, such as hidden and pressed, survive. Checking an enabled button:
        // old 0x04, mask 0x11, bits 0x01 give 0x05.
        BYTE bNew = (BYTE)((bOld & ~bMask) | (bBits & bMask));
        // Only a change reaches the control, which repaints on every TB_SETSTATE.
        if (bNew != bOld)
            pBar->SendMessage(TB_SETSTATE, (WPARAM)m_nID, MAKELPARAM(bNew, 0));
    }
};

} // namespace

IMPLEMENT_DYNCREATE(CToolBar, CControlBar)

BEGIN_MESSAGE_MAP(CToolBar, CControlBar)
    ON_WM_CREATE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CToolBar::CToolBar()
{
    m_bControlRelays = TRUE;
}

CToolBar::~CToolBar()
{
    // The view's own destructor runs after this body and must not find the handle, which belongs
    // to this object.
    m_wndCtrl.m_hWnd = nullptr;
    // The bar owns the bitmap from the moment SetBitmap succeeds.
    if (m_hbmImageWell)
        ::DeleteObject(m_hbmImageWell);
}

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    return CreateEx(pParentWnd, 0, dwStyle, CRect(0, 0, 0, 0), nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, CRect rcBorders, UINT nID)
{
    if (!AfxInitCommonControls(ICC_BAR_CLASSES))
        return FALSE;
    m_dwStyle = dwStyle & CBRS_ALL;
    SetBorders(rcBorders.left, rcBorders.top, rcBorders.right, rcBorders.bottom);
    // The frame lays the bar out: the control must neither move nor size itself.
    DWORD dwWndStyle = (dwStyle & ~CBRS_ALL) | dwCtrlStyle | CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER |
                       CCS_NORESIZE | WS_CHILD;
    // CBRS_TOOLTIPS was stripped with the other CBRS_ bits; the control knows the wish only under
    // its own style.
    if (m_dwStyle & CBRS_TOOLTIPS)
        dwWndStyle |= TBSTYLE_TOOLTIPS;
    if (!CWnd::CreateEx(0, TOOLBARCLASSNAME, nullptr, dwWndStyle, CRect(0, 0, 100, m_sizeButton.cy), pParentWnd,
                        nID))
        return FALSE;
    // Sizes set before the window existed were only stored by SetSizes; this sends them to the
    // control.
    SetSizes(m_sizeButton, m_sizeImage);
    return TRUE;
}

int CToolBar::OnCreate(LPCREATESTRUCT lpcs)
{
    m_wndCtrl.m_hWnd = m_hWnd;
    if (CControlBar::OnCreate(lpcs) == -1)
        return -1;
    // The control takes TBBUTTON arrays only once it knows their size.
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    return 0;
}

void CToolBar::OnDestroy()
{
    CControlBar::OnDestroy();
    m_wndCtrl.m_hWnd = nullptr;
}

// ---- images and sizes -------------------------------------------------------------

BOOL CToolBar::LoadBitmap(UINT nIDResource)
{
    return LoadBitmap(MAKEINTRESOURCEA(nIDResource));
}

BOOL CToolBar::LoadBitmap(LPCTSTR lpszResourceName)
{
    HBITMAP hbm = (HBITMAP)::LoadImageA(AfxGetResourceHandle(), lpszResourceName, IMAGE_BITMAP, 0, 0,
                                        LR_CREATEDIBSECTION);
    if (!hbm)
        return FALSE;
    // Ownership passes only on success; after a failure the bitmap is still this method's to free.
    if (!SetBitmap(hbm)) {
        ::DeleteObject(hbm);
        return FALSE;
    }
    return TRUE;
}

BOOL CToolBar::SetBitmap(HBITMAP hbmImageWell)
{
    BITMAP bm = {};
    if (!hbmImageWell || !::GetObject(hbmImageWell, sizeof(bm), &bm) || m_sizeImage.cx <= 0)
        return FALSE;
    // The bitmap is a row of images of equal width: 160 pixels at 16 each make 10, and a remainder
    // is not counted.
    int nImages = bm.bmWidth / m_sizeImage.cx;
    BOOL bOk;
    // The first bitmap is added; a later one replaces it in place, so the image indexes the
    // buttons hold go on counting from the same start. The null instance in both structures says
    // that the value beside it is a bitmap handle, not a resource id.
    if (m_hbmImageWell) {
        TBREPLACEBITMAP tbr = {nullptr, (UINT_PTR)m_hbmImageWell, nullptr, (UINT_PTR)hbmImageWell, nImages};
        bOk = (BOOL)SendMessage(TB_REPLACEBITMAP, 0, (LPARAM)&tbr);
    } else {
        TBADDBITMAP tbab = {nullptr, (UINT_PTR)hbmImageWell};
        bOk = SendMessage(TB_ADDBITMAP, (WPARAM)nImages, (LPARAM)&tbab) != -1;
    }
    if (!bOk)
        return FALSE;
    // The old bitmap is freed only after the control has accepted the new one, and not at all when
    // the same handle is set again.
    if (m_hbmImageWell && m_hbmImageWell != hbmImageWell)
        ::DeleteObject(m_hbmImageWell);
    m_hbmImageWell = hbmImageWell;
    return TRUE;
}

void CToolBar::SetSizes(SIZE sizeButton, SIZE sizeImage)
{
    m_sizeButton = sizeButton;
    m_sizeImage = sizeImage;
    if (!m_hWnd)
        return;
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(sizeImage.cx, sizeImage.cy));
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(sizeButton.cx, sizeButton.cy));
    Invalidate();
}

// ---- buttons ----------------------------------------------------------------------

int CToolBar::GetCount() const
{
    return (int)SendMessage(TB_BUTTONCOUNT);
}

// The result is cleared first, so that after a failed call the caller finds zeros and not
// leftovers; the return value tells whether they mean anything.
BOOL CToolBar::GetButton(int nIndex, TBBUTTON* pButton) const
{
    *pButton = TBBUTTON();
    return (BOOL)SendMessage(TB_GETBUTTON, (WPARAM)nIndex, (LPARAM)pButton);
}

BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount)
{
    // Index 0 each time, since the remaining buttons move down after a deletion.
    while (GetCount() > 0)
        SendMessage(TB_DELETEBUTTON, 0);
    if (nIDCount <= 0)
        return TRUE;
    std::vector<TBBUTTON> buttons((size_t)nIDCount);
    int iImage = 0;
    for (int i = 0; i < nIDCount; i++) {
        TBBUTTON& tb = buttons[(size_t)i];
        // Minus 1 means no string; 0 would name the first one in the control's own list.
        tb.iString = -1;
        UINT nID = lpIDArray ? lpIDArray[i] : ID_SEPARATOR;
        if (nID == ID_SEPARATOR) {
            tb.fsStyle = TBSTYLE_SEP;
        } else {
            tb.idCommand = (int)nID;
            tb.fsStyle = TBSTYLE_BUTTON;
            tb.fsState = TBSTATE_ENABLED;
            // The image index advances for real buttons only: a button, a separator and a button
            // get images 0, none and 1, so the bitmap needs no gap for separators.
            tb.iBitmap = iImage++;
        }
    }
    return (BOOL)SendMessage(TB_ADDBUTTONS, (WPARAM)nIDCount, (LPARAM)buttons.data());
}

void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage)
{
    TBBUTTON tb;
    if (!GetButton(nIndex, &tb))
        return;
    // Takes apart what StyleOf builds: the style from the low word, the state from the high word.
    BYTE fsStyle = LOBYTE(LOWORD(nStyle));
    // The enabled bit is inverted in TBBS_DISABLED; the pressed state stays as it was.
    BYTE fsState = (BYTE)((LOBYTE(HIWORD(nStyle)) ^ TBSTATE_ENABLED) | (tb.fsState & TBSTATE_PRESSED));
    // A separator is never enabled, checked or pressed; only whether it was hidden carries over.
    if (fsStyle & TBSTYLE_SEP)
        fsState = tb.fsState & TBSTATE_HIDDEN;
    if ((tb.fsStyle & TBSTYLE_SEP) != (fsStyle & TBSTYLE_SEP)) {
        // A separator and a button measure differently: the control takes the
        // change only as a new button.
        TBBUTTON tbNew = {};
        tbNew.iBitmap = iImage;
        tbNew.idCommand = (int)nID;
        tbNew.fsState = fsState;
        tbNew.fsStyle = fsStyle;
        // The program's data moves to the new button; its text does not, as iString is -1.
        tbNew.dwData = tb.dwData;
        tbNew.iString = -1;
        // Deleted and inserted at the same index, so the buttons after it keep theirs.
        SendMessage(TB_DELETEBUTTON, (WPARAM)nIndex);
        SendMessage(TB_INSERTBUTTON, (WPARAM)nIndex, (LPARAM)&tbNew);
        return;
    }
    TBBUTTONINFO info = {};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_BYINDEX | TBIF_COMMAND | TBIF_STYLE | TBIF_STATE | TBIF_IMAGE;
    info.idCommand = (int)nID;
    info.fsStyle = fsStyle;
    info.fsState = fsState;
    info.iImage = iImage;
    if (fsStyle & TBSTYLE_SEP) {
        // A separator's iImage is its width in pixels, the same meaning GetButtonInfo gives it, so
        // a value read there can be passed back here.
        info.dwMask |= TBIF_SIZE;
        info.cx = (WORD)iImage;
    }
    SendMessage(TB_SETBUTTONINFO, (WPARAM)nIndex, (LPARAM)&info);
}

void CToolBar::GetButtonInfo(int nIndex, UINT& nID, UINT& nStyle, int& iImage) const
{
    TBBUTTON tb;
    if (!GetButton(nIndex, &tb)) {
        nID = 0;
        nStyle = 0;
        iImage = 0;
        return;
    }
    nID = (UINT)tb.idCommand;
    nStyle = StyleOf(tb);
    iImage = tb.iBitmap;
    if (tb.fsStyle & TBSTYLE_SEP) {
        // A separator's image is its width.
        RECT rc;
        // Measured as placed; if the control gives no rectangle, the stored iBitmap stands.
        if (SendMessage(TB_GETITEMRECT, (WPARAM)nIndex, (LPARAM)&rc))
            iImage = rc.right - rc.left;
    }
}

UINT CToolBar::GetButtonStyle(int nIndex) const
{
    TBBUTTON tb;
    if (!GetButton(nIndex, &tb))
        return 0;
    return StyleOf(tb);
}

void CToolBar::SetButtonStyle(int nIndex, UINT nStyle)
{
    UINT nID, nOldStyle;
    int iImage;
    GetButtonInfo(nIndex, nID, nOldStyle, iImage);
    // For a bad index GetButtonInfo returned zeros; SetButtonInfo then fails its own lookup and
    // changes nothing.
    if (nOldStyle != nStyle)
        SetButtonInfo(nIndex, nID, nStyle, iImage);
}

BOOL CToolBar::SetButtonText(int nIndex, LPCTSTR lpszText)
{
    TBBUTTONINFO info = {};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_BYINDEX | TBIF_TEXT;
    // A null text is sent as an empty one, which clears the label.
    info.pszText = const_cast<LPTSTR>(lpszText ? lpszText : "");
    if (!SendMessage(TB_SETBUTTONINFO, (WPARAM)nIndex, (LPARAM)&info))
        return FALSE;
    // A text changes what the buttons measure.
    SendMessage(TB_AUTOSIZE);
    return TRUE;
}

CString CToolBar::GetButtonText(int nIndex) const
{
    char szText[512] = "";
    TBBUTTONINFO info = {};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_BYINDEX | TBIF_TEXT;
    info.pszText = szText;
    info.cchText = (int)sizeof(szText);
    // Failure is -1, not 0: 0 is a valid answer for the first button.
    if (SendMessage(TB_GETBUTTONINFO, (WPARAM)nIndex, (LPARAM)&info) == -1)
        return CString();
    // Ends the string even if the text filled the whole buffer.
    szText[sizeof(szText) - 1] = 0;
    return CString(szText);
}

UINT CToolBar::GetItemID(int nIndex) const
{
    TBBUTTON tb;
    return GetButton(nIndex, &tb) ? (UINT)tb.idCommand : 0;
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    // For an index the control does not know, the caller gets an empty rectangle instead of an
    // unset one.
    if (!SendMessage(TB_GETITEMRECT, (WPARAM)nIndex, (LPARAM)lpRect))
        ::SetRectEmpty(lpRect);
}

int CToolBar::CommandToIndex(UINT nIDFind) const
{
    return (int)SendMessage(TB_COMMANDTOINDEX, (WPARAM)nIDFind);
}

// ---- layout -----------------------------------------------------------------------

CSize CToolBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    // The buttons as the control places them, in one row.
    CSize sizeButtons(0, 0);
    int nCount = GetCount();
    for (int i = 0; i < nCount; i++) {
        RECT rc;
        TBBUTTON tb;
        if (!GetButton(i, &tb) || (tb.fsState & TBSTATE_HIDDEN) || !SendMessage(TB_GETITEMRECT, (WPARAM)i, (LPARAM)&rc))
            continue;
        // The rectangles are positions in the bar, so the largest right edge is the width, not a
        // sum: buttons ending at 23, 46 and 69 need 69. Hidden ones were skipped above.
        sizeButtons.cx = std::max<LONG>(sizeButtons.cx, rc.right);
        sizeButtons.cy = std::max<LONG>(sizeButtons.cy, rc.bottom);
    }
    // With no button or only hidden ones the bar keeps the height of one button instead of
    // collapsing.
    if (nCount == 0 || sizeButtons.cy == 0)
        sizeButtons.cy = m_sizeButton.cy;
    // The base is asked for an unstretched size, so the buttons can be added to it; stretching
    // then replaces the length along the bar's direction only.
    CSize size = CControlBar::CalcFixedLayout(FALSE, bHorz);
    size.cx += sizeButtons.cx;
    size.cy += sizeButtons.cy;
    if (bStretch) {
        if (bHorz)
            size.cx = 32767;
        else
            size.cy = 32767;
    }
    return size;
}

CSize CToolBar::CalcDynamicLayout(int, DWORD dwMode)
{
    // The requested length is ignored, since the buttons are laid out in one row whatever it is.
    return CalcFixedLayout((dwMode & LM_STRETCH) != 0, (dwMode & LM_HORZ) != 0);
}

// ---- update-UI --------------------------------------------------------------------

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    CCmdTarget* pRoute = GetUpdateTarget(pTarget);
    CToolCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = (UINT)GetCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; state.m_nIndex++) {
        TBBUTTON tb;
        // A separator has no command to ask about.
        if (!GetButton((int)state.m_nIndex, &tb) || (tb.fsStyle & TBSTYLE_SEP))
            continue;
        state.m_nID = (UINT)tb.idCommand;
        // The bar's own handlers first (a bar may answer for its buttons),
        // then the frame's route.
        if (OnCmdMsg(state.m_nID, CN_UPDATE_COMMAND_UI, &state, nullptr))
            continue;
        // The caller's choice is passed on, where the status bar passes FALSE.
        if (pRoute)
            state.DoUpdate(pRoute, bDisableIfNoHndler);
    }
}

// ---- fly-by help ------------------------------------------------------------------

LRESULT CToolBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The control goes first, so that its hot item is current when UpdateFlyBy asks for it.
    // Handling the message may also end the window, which is why m_hWnd is tested only afterwards.
    LRESULT lResult = CControlBar::WindowProc(message, wParam, lParam);
    if (m_hWnd && (m_dwStyle & CBRS_FLYBY) &&
        (message == WM_MOUSEMOVE || message == WM_MOUSELEAVE || message == WM_LBUTTONUP))
        UpdateFlyBy();
    return lResult;
}

void CToolBar::UpdateFlyBy()
{
    // Minus 1 when the mouse is on no button; that case and a separator both leave nID at 0,
    // meaning no help to show.
    int nHot = (int)SendMessage(TB_GETHOTITEM);
    UINT nID = 0;
    TBBUTTON tb;
    if (nHot >= 0 && GetButton(nHot, &tb) && !(tb.fsStyle & TBSTYLE_SEP))
        nID = (UINT)tb.idCommand;
    // Mouse moves come in streams; the owner hears only when the command under the mouse changes.
    // Going from one button straight to another sends the new string without a pop in between.
    if (nID == m_nFlyByID)
        return;
    m_nFlyByID = nID;
    CWnd* pOwner = GetOwner();
    if (!pOwner || !pOwner->m_hWnd)
        return;
    if (nID)
        pOwner->SendMessage(WM_SETMESSAGESTRING, (WPARAM)nID);
    else
        pOwner->SendMessage(WM_POPMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
}
