/*
 * Keeps the panes of a status bar in m_panes and mirrors them into the system control that is this
 * same window. The pane setters store a change first and then send the control the new part edges,
 * the shown text or both. OnUpdateCmdUI offers each pane to its update handlers through a
 * CStatusCmdUI, which calls those same setters only where something differs. WindowProc answers
 * the window-text messages from pane 0 and measures the height again when the font or minimum
 * height changes. SetIndicators belongs after creation, since it asks the window for its font.
 */
#include "win/StatusBar.h"

#include "win/Controls.h"
#include "win/Gdi.h"
#include "win/WinApp.h"

#include <algorithm>

namespace {

// A pane's rectangle is wider than its text: the control's edges.
const int kPaneEdges = 6;

// The style bits the control takes together with a text. SBPS_DISABLED and SBPS_STRETCH mean
// something only to this class and must not reach the wParam that also holds the pane index.
const UINT kTextStyles = SBT_NOBORDERS | SBT_POPOUT | SBT_OWNERDRAW;

// What a pane's update handlers give it.
class CStatusCmdUI : public CCmdUI {
public:
    void Enable(BOOL bOn) override
    {
        m_bEnableChanged = TRUE;
        CStatusBar* pBar = static_cast<CStatusBar*>(m_pOther);
        UINT nOld = pBar->GetPaneStyle((int)m_nIndex);
        // Disabling only sets a bit: the pane's strText stays, so enabling shows the same text
        // again.
        UINT nNew = bOn ? (nOld & ~SBPS_DISABLED) : (nOld | SBPS_DISABLED);
        if (nNew != nOld)
            pBar->SetPaneStyle((int)m_nIndex, nNew);
    }
    void SetCheck(int nCheck) override
    {
        CStatusBar* pBar = static_cast<CStatusBar*>(m_pOther);
        UINT nOld = pBar->GetPaneStyle((int)m_nIndex);
        // Any nonzero check pops the pane out, 2 included: a pane has no third state.
        UINT nNew = nCheck ? (nOld | SBPS_POPOUT) : (nOld & ~SBPS_POPOUT);
        if (nNew != nOld)
            pBar->SetPaneStyle((int)m_nIndex, nNew);
    }
    void SetRadio(BOOL bOn) override { SetCheck(bOn ? 1 : 0); }
    void SetText(LPCTSTR lpszText) override
    {
        CStatusBar* pBar = static_cast<CStatusBar*>(m_pOther);
        // Compared first because SetPaneText invalidates the pane, and an update that changes
        // nothing should not repaint it. A null text counts as empty, just as SetPaneText stores
        // it.
        if (pBar->GetPaneText((int)m_nIndex) != (lpszText ? lpszText : ""))
            pBar->SetPaneText((int)m_nIndex, lpszText);
    }
};

} // namespace

// ---- CStatusBarCtrl ------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CStatusBarCtrl, CWnd)

CString CStatusBarCtrl::GetText(int nPane, int* pType) const
{
    // The reply packs two values: the length in the low word, the drawing type in the high word.
    LRESULT lInfo = SendMessage(SB_GETTEXTLENGTH, (WPARAM)nPane);
    int nLen = LOWORD(lInfo);
    CString str;
    LPTSTR p = str.GetBuffer(nLen);
    p[0] = 0;
    lInfo = SendMessage(SB_GETTEXT, (WPARAM)nPane, (LPARAM)p);
    // The smaller length wins, so the string cannot end beyond the buffer asked for, even if the
    // second reply reports more.
    str.ReleaseBuffer(std::min<int>(nLen, LOWORD(lInfo)));
    if (pType)
        *pType = HIWORD(lInfo);
    return str;
}

// ---- CStatusBar ----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CStatusBar, CControlBar)

BEGIN_MESSAGE_MAP(CStatusBar, CControlBar)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CStatusBar::~CStatusBar()
{
    // Members are destroyed after this body runs. The view must have let go of the handle by then,
    // since the window belongs to this object.
    m_wndCtrl.m_hWnd = nullptr;
}

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    return CreateEx(pParentWnd, 0, dwStyle, nID);
}

BOOL CStatusBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID)
{
    if (!AfxInitCommonControls(ICC_BAR_CLASSES))
        return FALSE;
    // The CBRS_ bits are for the bar's layout and are stored here; the window style below is built
    // without them, as the control would read the same bits differently.
    m_dwStyle = dwStyle & CBRS_ALL;
    // The frame lays the bar out: the control must not place itself at the parent's bottom.
    DWORD dwWndStyle = (dwStyle & ~CBRS_ALL) | dwCtrlStyle | CCS_NOPARENTALIGN | CCS_NOMOVEY | CCS_NODIVIDER |
                       CCS_NORESIZE | WS_CHILD;
    if (!CWnd::CreateEx(0, STATUSCLASSNAME, nullptr, dwWndStyle, CRect(0, 0, 0, 0), pParentWnd, nID))
        return FALSE;
    // Only possible now: measuring reads the font and the parent of the finished window.
    m_cyHeight = MeasureHeight();
    return TRUE;
}

int CStatusBar::OnCreate(LPCREATESTRUCT lpcs)
{
    // Attached before the base handler, so whatever that sets off can already use
    // GetStatusBarCtrl.
    m_wndCtrl.m_hWnd = m_hWnd;
    return CControlBar::OnCreate(lpcs);
}

void CStatusBar::OnDestroy()
{
    CControlBar::OnDestroy();
    m_wndCtrl.m_hWnd = nullptr;
}

int CStatusBar::MeasureHeight() const
{
    // The control knows its height best: ask a hidden twin with the same
    // font and minimum height that is free to size itself.
    HWND hParent = ::GetParent(m_hWnd);
    // The twin lacks the CCS_NORESIZE the bar was made with, which is why the WM_SIZE below makes
    // it choose its own height.
    HWND hTwin = ::CreateWindowExA(0, STATUSCLASSNAMEA, nullptr, WS_CHILD, 0, 0, 0, 0, hParent, nullptr,
                                   AfxGetInstanceHandle(), nullptr);
    // The fixed height, also used when the twin reports none, keeps m_cyHeight above zero;
    // CalcFixedLayout takes zero as not measured yet.
    if (!hTwin)
        return 20;
    ::SendMessage(hTwin, WM_SETFONT, (WPARAM)::SendMessage(m_hWnd, WM_GETFONT, 0, 0), FALSE);
    if (m_nMinHeight)
        ::SendMessage(hTwin, SB_SETMINHEIGHT, (WPARAM)m_nMinHeight, 0);
    ::SendMessage(hTwin, WM_SIZE, 0, 0);
    RECT rc;
    ::GetWindowRect(hTwin, &rc);
    ::DestroyWindow(hTwin);
    return rc.bottom > rc.top ? rc.bottom - rc.top : 20;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    m_panes.clear();
    HDC hDC = ::GetDC(m_hWnd);
    HFONT hFont = (HFONT)SendMessage(WM_GETFONT);
    // WM_GETFONT gives 0 while no font has been set; the text is then measured in the default GUI
    // font.
    HGDIOBJ hOld = ::SelectObject(hDC, hFont ? (HGDIOBJ)hFont : ::GetStockObject(DEFAULT_GUI_FONT));
    BOOL bOk = TRUE;
    for (int i = 0; i < nIDCount; i++) {
        // A null array makes every pane a separator.
        Pane pane = {lpIDArray ? lpIDArray[i] : ID_SEPARATOR, SBPS_NORMAL, 0, CString()};
        if (pane.nID == ID_SEPARATOR) {
            pane.nStyle = SBPS_STRETCH | SBPS_NOBORDERS;
        } else if (!pane.strText.LoadString(pane.nID)) {
            bOk = FALSE;  // an indicator without its string stays empty
        } else {
            SIZE size = {0, 0};
            ::GetTextExtentPoint32A(hDC, pane.strText, pane.strText.GetLength(), &size);
            pane.cxText = size.cx;
        }
        m_panes.push_back(pane);
    }
    ::SelectObject(hDC, hOld);
    ::ReleaseDC(m_hWnd, hDC);
    // Parts before texts: the control accepts a text only for a part it already has.
    UpdateParts();
    for (int i = 0; i < (int)m_panes.size(); i++)
        ShowPaneText(i);
    return bOk;
}

int CStatusBar::PartExtra() const
{
    // The control puts its gap between parts inside the part: leave room for it too.
    int borders[3] = {0, 0, 0};
    // borders[2] is the gap between parts: a gap of 2 gives 6 + 2 = 8. If the control does not
    // answer, the zeros stay and the result is 6.
    m_wndCtrl.GetBorders(borders);
    return kPaneEdges + borders[2];
}

// Works in two passes: the first adds up the fixed parts, the second turns widths into running
// right edges. With 8 extra pixels per part, a 300 wide bar and panes of 0 (stretching), 40 and
// 30, the fixed parts take 48 + 38 = 86, the first gets 214, and the edges are 214, 262 and 300.
void CStatusBar::UpdateParts()
{
    if (!m_hWnd || m_panes.empty())
        return;
    CRect rc;
    GetClientRect(&rc);
    int cxPartExtra = PartExtra();
    int cxFixed = 0;
    for (const Pane& pane : m_panes) {
        if (!(pane.nStyle & SBPS_STRETCH))
            cxFixed += pane.cxText + cxPartExtra;
    }
    std::vector<int> edges;
    int x = 0;
    for (const Pane& pane : m_panes) {
        int cx = pane.cxText + cxPartExtra;
        // In a narrow bar the remainder can be small or negative; the pane then keeps its own text
        // width and the parts run past the right edge.
        if (pane.nStyle & SBPS_STRETCH)
            cx = std::max(cx, (int)rc.Width() - cxFixed);
        x += cx;
        edges.push_back(x);
    }
    SendMessage(SB_SETPARTS, (WPARAM)edges.size(), (LPARAM)edges.data());
}

void CStatusBar::ShowPaneText(int nIndex)
{
    const Pane& pane = m_panes[(size_t)nIndex];
    LPCTSTR lpszShown = (pane.nStyle & SBPS_DISABLED) ? "" : (LPCTSTR)pane.strText;
    // Index and style share the wParam: pane 2 with SBPS_POPOUT sends 0x0202. The index is not
    // checked here, so callers must have done it.
    CWnd::DefWindowProc(SB_SETTEXTA, (WPARAM)(nIndex | (pane.nStyle & kTextStyles)), (LPARAM)lpszShown);
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    Pane& pane = m_panes[(size_t)nIndex];
    // Worked out before the fields are overwritten. The XOR leaves the stretch bit set just when
    // the old and new styles differ in it; no other style bit moves an edge.
    BOOL bWidth = pane.cxText != cxWidth || ((pane.nStyle ^ nStyle) & SBPS_STRETCH);
    pane.nID = nID;
    pane.nStyle = nStyle;
    pane.cxText = cxWidth;
    if (bWidth)
        UpdateParts();
    ShowPaneText(nIndex);
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const
{
    if (nIndex < 0 || nIndex >= GetCount()) {
        nID = 0;
        nStyle = 0;
        cxWidth = 0;
        return;
    }
    const Pane& pane = m_panes[(size_t)nIndex];
    nID = pane.nID;
    nStyle = pane.nStyle;
    cxWidth = pane.cxText;
}

UINT CStatusBar::GetPaneStyle(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[(size_t)nIndex].nStyle : 0;
}

void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    Pane& pane = m_panes[(size_t)nIndex];
    if (pane.nStyle == nStyle)
        return;
    // Goes through SetPaneInfo so that a changed stretch bit also lays the parts out again.
    SetPaneInfo(nIndex, pane.nID, nStyle, pane.cxText);
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    // The pane's width stays as set, however long the new text is.
    m_panes[(size_t)nIndex].strText = lpszNewText ? lpszNewText : "";
    ShowPaneText(nIndex);
    // The control has the text already; bUpdate adds only the invalidation of the pane's
    // rectangle.
    if (!bUpdate)
        return TRUE;
    CRect rc;
    GetItemRect(nIndex, &rc);
    InvalidateRect(&rc);
    return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[(size_t)nIndex].strText : CString();
}

UINT CStatusBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[(size_t)nIndex].nID : 0;
}

int CStatusBar::CommandToIndex(UINT nIDFind) const
{
    // The first match wins, so ID_SEPARATOR, which several panes may share, finds the first
    // separator.
    for (int i = 0; i < GetCount(); i++) {
        if (m_panes[(size_t)i].nID == nIDFind)
            return i;
    }
    return -1;
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    if (!SendMessage(SB_GETRECT, (WPARAM)nIndex, (LPARAM)lpRect))
        ::SetRectEmpty(lpRect);
}

CSize CStatusBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    if (!m_cyHeight)
        m_cyHeight = MeasureHeight();
    // The base is asked for an unstretched size, so that the parts and the height can be added to
    // it; stretching replaces the width afterwards.
    CSize size = CControlBar::CalcFixedLayout(FALSE, bHorz);
    int cxParts = 0;
    for (const Pane& pane : m_panes)
        cxParts += pane.cxText + PartExtra();
    size.cx += cxParts;
    size.cy += m_cyHeight;
    if (bStretch)
        size.cx = 32767;
    return size;
}

void CStatusBar::OnSize(UINT nType, int cx, int cy)
{
    CControlBar::OnSize(nType, cx, cy);
    // A stretching pane's share depends on the client width, so each new size needs new edges.
    UpdateParts();
}

LRESULT CStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETTEXT:
        // The bar's text is the message pane's.
        if (GetCount() == 0)
            return CControlBar::WindowProc(message, wParam, lParam);
        SetPaneText(0, (LPCTSTR)lParam);
        return TRUE;
    case WM_GETTEXT: {
        if (GetCount() == 0)
            return CControlBar::WindowProc(message, wParam, lParam);
        const CString& str = m_panes[0].strText;
        if (wParam == 0 || !lParam)
            return 0;
        // wParam counts the terminator too: for "Ready" and a buffer of 5, four characters are
        // copied and 4 is returned.
        int n = std::min<int>((int)wParam - 1, str.GetLength());
        memcpy((void*)lParam, (LPCTSTR)str, (size_t)n);
        ((LPTSTR)lParam)[n] = 0;
        return n;
    }
    case WM_GETTEXTLENGTH:
        if (GetCount() == 0)
            return CControlBar::WindowProc(message, wParam, lParam);
        return m_panes[0].strText.GetLength();
    case WM_SETFONT:
    case SB_SETMINHEIGHT: {
        if (message == SB_SETMINHEIGHT)
            m_nMinHeight = (int)wParam;
        // The order matters: the minimum height is stored before measuring because the twin is
        // given it, and the control gets the message first so that WM_GETFONT already returns the
        // new font.
        LRESULT lResult = CControlBar::WindowProc(message, wParam, lParam);
        m_cyHeight = MeasureHeight();
        return lResult;
    }
    default:
        return CControlBar::WindowProc(message, wParam, lParam);
    }
}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL)
{
    CCmdTarget* pRoute = GetUpdateTarget(pTarget);
    CStatusCmdUI state;
    state.m_pOther = this;
    state.m_nIndexMax = (UINT)GetCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; state.m_nIndex++) {
        state.m_nID = m_panes[state.m_nIndex].nID;
        // Indicators are no commands: a pane without a handler keeps its text.
        if (OnCmdMsg(state.m_nID, CN_UPDATE_COMMAND_UI, &state, nullptr))
            continue;
        // FALSE because disabling a pane would blank its text.
        if (pRoute)
            state.DoUpdate(pRoute, FALSE);
        // A handler may have reset the panes.
        if (state.m_nIndexMax != (UINT)GetCount())
            break;
    }
}
