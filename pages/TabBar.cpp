// The main frame's tab management: the tab bar and the rebar band that holds
// it, where a new tab goes, captions, tooltips and images, selection, and
// fitting the band to the number of tab rows.
#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"

#include <commctrl.h>

#include <cstring>

namespace {

// The band of the tab bar, in whichever rebar holds it.
const UINT kTabBandId = ID_VIEW_TAB_BAR;

} // namespace

int g_nClickClose = 0;
BOOL g_bShowDot = TRUE;

// ---- creation --------------------------------------------------------------------------------

BOOL CMainFrame::CreateReBar()
{
    // The bars' own rebar comes with the bars; until then an empty one holds
    // the tab bar when the tabs are at the top.
    return m_wndReBar.Create(this, RBS_BANDBORDERS | RBS_VARHEIGHT | RBS_DBLCLKTOGGLE,
                             WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_TOP, AFX_IDW_REBAR);
}

// Holds the tab bar as band 0 while the tabs are below the pages; ShowTabBand and OnRecalcTabBar
// count on that index.
BOOL CMainFrame::CreateTabReBar()
{
    return m_wndTabReBar.Create(this, RBS_BANDBORDERS | RBS_VARHEIGHT,
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | CBRS_BOTTOM | CCS_BOTTOM,
                                AFX_IDW_REBAR);
}

// Both rebars must exist and the tab options must be set before this runs, since the chosen rebar
// becomes the bar's parent. With m_nTabPos 0 the bar goes into m_wndTabReBar below the pages,
// otherwise into m_wndReBar at the top. FALSE means that the window or its band could not be made.
BOOL CMainFrame::CreateTabBar()
{
    DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_TOOLTIPS | TCS_FOCUSNEVER;
    if (m_bMultiLineTab)
        dwStyle |= TCS_MULTILINE;
    // Tabs of automatic width may wrap into rows even when m_bMultiLineTab is off.
    if (m_bAutoTab)
        dwStyle |= TCS_FIXEDWIDTH | TCS_MULTILINE;
    if (m_nTabPos == 0)
        dwStyle |= TCS_BOTTOM;
    m_wndTabBar.SetDrawStyle(m_nTabStyle);
    if (m_nTabStyle == 2)
        dwStyle |= TCS_BUTTONS | TCS_FLATBUTTONS | TCS_RAGGEDRIGHT;
    CReBar& rebar = m_nTabPos ? m_wndReBar : m_wndTabReBar;
    if (!m_wndTabBar.Create(dwStyle, CRect(0, 0, 200, 20), &rebar, AFX_IDW_TABBAR))
        return FALSE;
    // With TCS_OWNERDRAWFIXED the control asks its owner to paint the tabs; styles 0 and 2 go
    // without it.
    if (m_nTabStyle != 0 && m_nTabStyle != 2)
        m_wndTabBar.ModifyStyle(0, TCS_OWNERDRAWFIXED);
    m_wndTabBar.SendMessage(TCM_SETEXTENDEDSTYLE, TCS_EX_FLATSEPARATORS, TCS_EX_FLATSEPARATORS);
    LoadTabImages();
    m_wndTabBar.SetTabFonts(600, 0, 0, 500, 0, 0);

    DWORD dwBandStyle = m_nTabPos ? 0xA1 : (RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP);
    if (!rebar.AddBar(&m_wndTabBar, nullptr, nullptr, dwBandStyle))
        return FALSE;
    REBARBANDINFOA rbbi = {};
    rbbi.cbSize = sizeof(rbbi);
    // The id lets OnRecalcTabBar and ApplyTabPos find this band again in the main rebar, where its
    // index can change as other bands come and go.
    rbbi.fMask = RBBIM_ID;
    rbbi.wID = kTabBandId;
    // AddBar has just appended the band, so it is the last one.
    UINT nBand = rebar.GetReBarCtrl().GetBandCount() - 1;
    if (m_nTabPos == 0 && m_nTabStyle != 2) {
        rbbi.fMask |= RBBIM_STYLE;
        rbbi.fStyle = RBBS_NOGRIPPER | RBBS_FIXEDBMP;
    }
    rebar.GetReBarCtrl().SetBandInfo(nBand, &rbbi);
    // The value 2 makes OnRecalcTabBar set the band's height even if the row count equals the
    // stored one.
    PostMessage(WM_RECALC_TAB_BAR, 2);
    return TRUE;
}

// The skin's "TaskBar.bmp": pictures 11 wide and 16 high, magenta transparent.
void CMainFrame::LoadTabImages()
{
    // The control keeps using the handle it was given and does not own the list. So the new list
    // has to be handed over at the end, even when the skin has no bitmap and the list stays empty.
    // Picture i starts at x = 11 * i: picture 2 covers columns 22 to 32.
    m_imgTabs.DeleteImageList();
    m_imgTabs.Create(11, 16, ILC_COLORDDB | ILC_MASK, 11, 1);
    HBITMAP hBitmap = LoadSkinBitmap("TaskBar.bmp");
    if (hBitmap) {
        ::ImageList_AddMasked(m_imgTabs, hBitmap, RGB(255, 0, 255));
        ::DeleteObject(hBitmap);
    }
    m_wndTabBar.SendMessage(TCM_SETIMAGELIST, 0, (LPARAM)(HIMAGELIST)m_imgTabs);
}

// Hands over the draw style and colours alone. The band is not fitted again here; ApplyTabStyle
// does that by posting WM_RECALC_TAB_BAR.
void CMainFrame::ApplyTabBarStyle()
{
    m_wndTabBar.SetDrawStyle(m_nTabStyle);
    m_wndTabBar.SetUnselectedColor(m_crUnSelColor);
    m_wndTabBar.SetUnselectedFontColor(m_crUnSelFontColor);
    m_wndTabBar.SetSelectedFontColor(m_crSelFontColor);
    m_wndTabBar.SetSeparatorColor(m_crSepColor);
}

// Acts on the rebar below the pages. When the tabs are at the top that rebar has no band, and just
// the layout is done again.
void CMainFrame::ShowTabBand(BOOL bShow)
{
    if (m_wndTabReBar.m_hWnd && m_wndTabReBar.GetReBarCtrl().GetBandCount() > 0)
        m_wndTabReBar.GetReBarCtrl().ShowBand(0, bShow);
    RecalcLayout();
}

// ---- tabs ------------------------------------------------------------------------------------

int CMainFrame::InsertTab(CChildFrame* pFrame, int nDefault, LPCTSTR lpszText)
{
    // The selection before the insert, or -1 when no tab is selected. InsertedTab needs this old
    // value, because the insert can shift the selected tab.
    int c = m_wndTabBar.GetCurSel();
    BOOL bOtherSide = pFrame && (pFrame->m_nOpenFlags & OPENFLAG_OTHERSIDE);
    int nPos;
    // With five tabs and tab 2 selected, sequence 0 gives position 5, sequence 1 gives 3 and
    // sequence 2 gives 2. A frame flagged OPENFLAG_OTHERSIDE gets 2, 2 and 3 instead. Other values
    // of m_nNewSequence leave the place to the caller's nDefault.
    switch (m_nNewSequence) {
    case 0:
        nPos = bOtherSide ? c : m_nTabCount;
        break;
    case 1:
        nPos = bOtherSide ? c : c + 1;
        break;
    case 2:
        nPos = bOtherSide ? c + 1 : c;
        break;
    default:
        nPos = nDefault;
        break;
    }
    // Without a selection c is -1, which some of the cases above pass on as the position.
    if (nPos < 0)
        nPos = 0;
    // The insert, the selection and the renumbering each redraw the bar:
    // it is drawn once, after them all.
    m_wndTabBar.SendMessage(WM_SETREDRAW, FALSE);
    // The tab's lParam holds the frame pointer, which GetTabFrame reads back; FindTab relies on it
    // too. A negative result means that nothing was inserted, and InsertedTab is then left out.
    nPos = m_wndTabBar.InsertItem(TCIF_TEXT | TCIF_PARAM | TCIF_IMAGE, nPos, lpszText ? lpszText : "about:blank",
                                  TAB_IMAGE_NONE, (LPARAM)pFrame);
    if (nPos >= 0)
        InsertedTab(pFrame, nPos, c);
    m_wndTabBar.SendMessage(WM_SETREDRAW, TRUE);
    m_wndTabBar.Invalidate();
    return nPos;
}

// Runs while InsertTab holds back redrawing. A page not opened in the foreground must leave the
// same page selected, though its index may have moved: with tab 2 selected, an insert at 1 selects
// 3, while an insert at 4 keeps 2.
void CMainFrame::InsertedTab(CChildFrame* pFrame, int nPos, int nOldSelected)
{
    int c = nOldSelected;
    if (pFrame && pFrame->m_pView && pFrame->m_pView->m_bForeground)
        m_wndTabBar.SetCurSel(nPos);
    else if (c >= 0)
        m_wndTabBar.SetCurSel(nPos <= c ? c + 1 : c);

    // Posted, so that the bar is measured after InsertTab has finished and redrawing is on again.
    PostMessage(WM_RECALC_TAB_BAR, 1);
    m_nTabCount = m_wndTabBar.GetItemCount();
    if (m_nTabCount <= 2)
        UpdateSystemBar();
    if (m_nTabStyle == 1 && m_nTabCount == 1)
        m_wndTabBar.Invalidate();
    if (!m_bTabBarWidened) {
        // Once, so that the band lays the new bar out.
        m_bTabBarWidened = TRUE;
        WidenTabBar();
    }
    // Tabs before nPos keep their index; those from nPos on have moved by one, so their numbered
    // captions and their tips need renewing.
    g_bOpenPagesChanged = TRUE;
    if (m_nNewSequence != 0)
        UpdateTabTitles(nPos);
}

// The 4 pixels are added to the present width, so 200 becomes 204; it is the change of size that
// makes the band lay the bar out.
void CMainFrame::WidenTabBar()
{
    CRect rc;
    m_wndTabBar.GetWindowRect(&rc);
    m_wndTabBar.SetWindowPos(nullptr, 0, 0, rc.Width() + 4, rc.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Gives -2 for a frame without a tab. GetSelectedTab gives -1 for no selection, so the two results
// never match by accident. The frame is compared as a pointer and not read, which OnActivateFrame
// depends on.
int CMainFrame::FindTab(CChildFrame* pFrame)
{
    int n = m_wndTabBar.m_hWnd ? m_wndTabBar.GetItemCount() : 0;
    for (int i = 0; i < n; i++) {
        if (GetTabFrame(i) == pFrame)
            return i;
    }
    return -2;
}

// Null stands for several cases: no bar yet, an index outside the tabs, or a tab that was inserted
// without a frame.
CChildFrame* CMainFrame::GetTabFrame(int nIndex)
{
    if (!m_wndTabBar.m_hWnd || nIndex < 0)
        return nullptr;
    TCITEM item = {};
    item.mask = TCIF_PARAM;
    if (!m_wndTabBar.GetItem(nIndex, &item))
        return nullptr;
    return reinterpret_cast<CChildFrame*>(item.lParam);
}

// Removes the item and nothing else. m_nTabCount, the tips and the numbers in the captions stay as
// they were until other calls renew them.
void CMainFrame::DeleteTab(int nIndex)
{
    if (m_wndTabBar.m_hWnd)
        m_wndTabBar.DeleteItem(nIndex);
}

int CMainFrame::GetSelectedTab()
{
    return m_wndTabBar.m_hWnd ? m_wndTabBar.GetCurSel() : -1;
}

// Moves the selection without activating the page: a tab control sends no TCN_SELCHANGE for a
// selection set by code, so OnSelectTab does not run.
void CMainFrame::SelectTab(int nIndex)
{
    if (m_wndTabBar.m_hWnd && nIndex >= 0)
        m_wndTabBar.SetCurSel(nIndex);
}

// Returns the caption as shown, already cut by TabCaption, not the page's full title. The buffer
// takes 259 characters and the end mark.
CString CMainFrame::GetTabText(int nIndex)
{
    char szText[260] = "";
    TCITEM item = {};
    item.mask = TCIF_TEXT;
    item.pszText = szText;
    item.cchTextMax = sizeof(szText);
    if (!m_wndTabBar.m_hWnd || !m_wndTabBar.GetItem(nIndex, &item))
        return CString();
    return szText;
}

// The caption may be cut to fit the tab, while the tip gets the full text. A null text counts as
// empty.
void CMainFrame::SetTabText(LPCTSTR lpszText, int nIndex)
{
    if (!m_wndTabBar.m_hWnd || nIndex < 0 || nIndex >= m_wndTabBar.GetItemCount())
        return;
    CString strText = lpszText ? lpszText : "";
    CString strCaption = TabCaption(strText);
    TCITEM item = {};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<LPSTR>((LPCTSTR)strCaption);
    m_wndTabBar.SetItem(nIndex, &item);
    SetTabTip(nIndex, strText);
}

// SetTabText and the comparison in UpdateTabTitles must cut in the same way. If they differed,
// unchanged captions would look changed and be set, and redrawn, again. A negative m_nTabSize
// counts as 0.
CString CMainFrame::TabCaption(const CString& strText) const
{
    return CString(strText, WholeCharacterLength(strText, m_nTabSize > 0 ? m_nTabSize : 0));
}

// Renews captions and tips from nFrom to the last tab, a negative nFrom meaning all of them.
// Frames with a fixed title are passed over, and an empty title is replaced in the frame itself.
// With g_bShowIndex on, the tab at index 2 titled News reads "3-News".
void CMainFrame::UpdateTabTitles(int nFrom)
{
    int n = m_wndTabBar.m_hWnd ? m_wndTabBar.GetItemCount() : 0;
    for (int i = nFrom < 0 ? 0 : nFrom; i < n; i++) {
        CChildFrame* pFrame = GetTabFrame(i);
        if (!pFrame || !pFrame->m_strFixedTitle.IsEmpty())
            continue;
        if (pFrame->m_strTitle.IsEmpty())
            pFrame->m_strTitle = "about:blank";
        CString strCaption;
        if (g_bShowIndex)
            strCaption.Format("%d-%s", i + 1, (LPCTSTR)pFrame->m_strTitle);
        else
            strCaption = pFrame->m_strTitle;
        // Setting a caption redraws the bar: only those that changed are set.
        // The tip is the tab's index's, and that tab may be another one now.
        if (GetTabText(i) == TabCaption(strCaption))
            SetTabTip(i, strCaption);
        else
            SetTabText(strCaption, i);
    }
}

int CMainFrame::GetTabImage(int nIndex)
{
    TCITEM item = {};
    item.mask = TCIF_IMAGE;
    if (!m_wndTabBar.m_hWnd || !m_wndTabBar.GetItem(nIndex, &item))
        return TAB_IMAGE_NONE;
    return item.iImage;
}

// Returns the image really used, which differs from the one asked for when TAB_IMAGE_READ is
// turned off by g_bShowRead.
int CMainFrame::SetTabImage(int nImage, int nIndex)
{
    if (nImage == TAB_IMAGE_READ && !g_bShowRead)
        nImage = TAB_IMAGE_NONE;
    TCITEM item = {};
    item.mask = TCIF_IMAGE;
    item.iImage = nImage;
    if (m_wndTabBar.m_hWnd)
        m_wndTabBar.SetItem(nIndex, &item);
    return nImage;
}

// ---- tooltips --------------------------------------------------------------------------------

// Tab controls keep no tools of their own everywhere: one tool per tab, its id the tab's index.
void CMainFrame::SetTabTip(int nIndex, LPCTSTR lpszText)
{
    HWND hTips = m_wndTabBar.m_hWnd ? (HWND)m_wndTabBar.SendMessage(TCM_GETTOOLTIPS) : nullptr;
    if (!hTips)
        return;
    TOOLINFOA ti = {};
    // The size of the structure without its later last field, which older versions of the common
    // controls accept as well.
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    ti.hwnd = m_wndTabBar.m_hWnd;
    ti.uId = (UINT_PTR)nIndex;
    m_wndTabBar.GetItemRect(nIndex, &ti.rect);
    // Asking for a tool copies its text out: into a buffer of our own.
    char szOld[1024];
    szOld[0] = '\0';
    ti.lpszText = szOld;
    if (::SendMessageA(hTips, TTM_GETTOOLINFOA, 0, (LPARAM)&ti)) {
        // The query has overwritten ti.rect with the stored rectangle. It is kept for the
        // comparison, and the tab's present one is fetched again.
        CRect rcOld = ti.rect;
        m_wndTabBar.GetItemRect(nIndex, &ti.rect);
        // Every tab's tool is set again after each change to the tabs: a tool
        // that already says and covers the same is left alone.
        BOOL bSameText = nIndex == 0 ? ti.lpszText == LPSTR_TEXTCALLBACKA
                                     : ti.lpszText != LPSTR_TEXTCALLBACKA && strcmp(szOld, lpszText ? lpszText : "") == 0;
        if (bSameText && rcOld == ti.rect)
            return;
        ti.lpszText = nIndex == 0 ? LPSTR_TEXTCALLBACKA : const_cast<LPSTR>(lpszText);
        ::SendMessageA(hTips, TTM_SETTOOLINFOA, 0, (LPARAM)&ti);
    } else {
        // The first tab's text is asked for when it shows.
        ti.lpszText = nIndex == 0 ? LPSTR_TEXTCALLBACKA : const_cast<LPSTR>(lpszText);
        // No TTF_SUBCLASS: the bar relays the mouse to its tips itself.
        ::SendMessageA(hTips, TTM_ADDTOOLA, 0, (LPARAM)&ti);
        // Tool ids run below m_nTabTips, the bound OnUpdateTabTips uses for deleting. A tip added
        // for tab 4 raises it to 5.
        if (nIndex >= m_nTabTips)
            m_nTabTips = nIndex + 1;
    }
}

// The flag takes the result of PostMessage, so a post that failed does not block the next request.
void CMainFrame::PostUpdateTabTips()
{
    // One update serves every change made before it runs.
    if (!m_bTabTipsPosted)
        m_bTabTipsPosted = PostMessage(WM_UPDATE_TAB_TIPS);
}

LRESULT CMainFrame::OnUpdateTabTips(WPARAM, LPARAM)
{
    // Cleared before the work and before the early return, so that a change made from here on can
    // post a new update.
    m_bTabTipsPosted = FALSE;
    HWND hTips = m_wndTabBar.m_hWnd ? (HWND)m_wndTabBar.SendMessage(TCM_GETTOOLTIPS) : nullptr;
    if (!hTips)
        return 0;
    int n = m_wndTabBar.GetItemCount();
    // Tools of tabs that went.
    TOOLINFOA ti = {};
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    ti.hwnd = m_wndTabBar.m_hWnd;
    // With five tools and three tabs left, this deletes ids 3 and 4.
    for (int i = n; i < m_nTabTips; i++) {
        ti.uId = (UINT_PTR)i;
        ::SendMessageA(hTips, TTM_DELTOOLA, 0, (LPARAM)&ti);
    }
    m_nTabTips = n;
    for (int i = n - 1; i >= 0; i--) {
        CChildFrame* pFrame = GetTabFrame(i);
        // Tab 0 passes without a frame, since its text is asked for later and pFrame is not read
        // for it. Other tabs need a living page; one that is closing keeps its old tip.
        if (i > 0 && (!pFrame || !pFrame->m_pView || pFrame->m_pView->m_bClosing))
            continue;
        SetTabTip(i, i > 0 ? (LPCTSTR)pFrame->m_strTitle : "");
    }
    return 0;
}

// Answers for tab 0, whose tool SetTabTip registers with a text callback. The frame's window text
// is read at that moment, not the stored m_strTitle, and is cut to 79 characters.
BOOL CMainFrame::GetFirstTabTip(CString& strText)
{
    CChildFrame* pFrame = GetTabFrame(0);
    if (!pFrame)
        return FALSE;
    pFrame->GetWindowText(strText);
    strText = strText.Left(79);
    return TRUE;
}

// ---- selection -------------------------------------------------------------------------------

LRESULT CMainFrame::OnSelectTab(WPARAM, LPARAM)
{
    m_wndTabBar.CancelDrag();
    int nTab = m_wndTabBar.GetCurSel();
    CChildFrame* pFrame = GetTabFrame(nTab);
    if (!pFrame)
        return 0;
    // Both fields are set before the activation, because MDIActivate works at once and the frame's
    // own handlers may run inside it.
    pFrame->m_bActivatedByTab = TRUE;
    pFrame->m_nTabIndex = nTab;
    // The password question runs after the selection message.
    if (pFrame->m_bProtected)
        PostMessage(WM_ACTIVATE_FRAME, 0, (LPARAM)pFrame);
    else
        MDIActivate(pFrame);
    return 0;
}

void CMainFrame::OnTabSelChange(NMHDR*, LRESULT* pResult)
{
    OnSelectTab(0, 0);
    *pResult = 0;
}

LRESULT CMainFrame::OnActivateFrame(WPARAM, LPARAM lParam)
{
    // The frame may have gone while the message waited.
    CChildFrame* pFrame = reinterpret_cast<CChildFrame*>(lParam);
    // FindTab compares the pointer with those of the present tabs without reading through it, so a
    // frame that is gone is dropped here.
    if (pFrame && FindTab(pFrame) >= 0)
        ::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE, (WPARAM)pFrame->m_hWnd, 0);
    return 0;
}

// ---- layout ----------------------------------------------------------------------------------

void CMainFrame::OnSize(UINT nType, int cx, int cy)
{
    CMDIFrameWnd::OnSize(nType, cx, cy);
    // Posted to run once the base class has laid out the bars; the value 1 lets the tab width
    // follow the new window width.
    PostMessage(WM_RECALC_TAB_BAR, 1);
}

// wParam says how much to do: 0 fits the band when the number of rows has changed, 1 also
// recomputes the automatic tab width, and 2 does both and sets the band even if the rows are the
// same.
LRESULT CMainFrame::OnRecalcTabBar(WPARAM wParam, LPARAM)
{
    if (!m_wndTabBar.m_hWnd)
        return 0;
    int n = m_wndTabBar.GetItemCount();
    CRect rcTab(0, 0, 0, 19);
    if (n > 0)
        m_wndTabBar.GetItemRect(0, &rcTab);
    int h = rcTab.Height() > 0 ? rcTab.Height() : 19;
    if (m_bAutoTab && wParam != 0) {
        CRect rcBar;
        m_wndTabBar.GetClientRect(&rcBar);
        int w;
        // In a bar 805 wide with five tabs, style 2 gives 805 / 5 - 11 = 150 and the other styles
        // (805 - 5) / 5 = 160. Having no tabs is handled first, as it would divide by zero.
        if (n == 0)
            w = m_nMaxTabWidth;
        else if (m_nTabStyle == 2)
            w = rcBar.Width() / n - 11;
        else
            w = (rcBar.Width() - 5) / n;
        if (w < m_nMinTabWidth)
            w = m_nMinTabWidth;
        // Tested last, so the maximum wins should the two limits ever cross.
        if (w > m_nMaxTabWidth)
            w = m_nMaxTabWidth;
        if (w != rcTab.Width()) {
            m_wndTabBar.SetItemSize(CSize(w, h));
            if (m_nTabStyle == 2) {
                // One pixel wider and back again: the final size is unchanged, but the control
                // lays its buttons out anew.
                CRect rc;
                m_wndTabBar.GetWindowRect(&rc);
                m_wndTabBar.SetWindowPos(nullptr, 0, 0, rc.Width() + 1, rc.Height(),
                                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                m_wndTabBar.SetWindowPos(nullptr, 0, 0, rc.Width(), rc.Height(),
                                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
        }
    }
    // Counted after the width is set, since a new width can wrap the tabs differently.
    int nRows = m_wndTabBar.GetRowCount();
    if (nRows < 1)
        nRows = 1;
    if (nRows == m_nTabRows && wParam != 2)
        return 0;
    m_nTabRows = nRows;
    if (m_nTabStyle == 2 && nRows > 1)
        h += 3;
    // With tabs 19 high, one row gives 24 in style 0 and 23 in style 1. Two rows in style 2 give 2
    // * (19 + 3) = 44.
    int nBandHeight = nRows * h + (m_nTabStyle == 2 ? 0 : m_nTabStyle == 1 ? 4 : 5);

    CReBar& rebar = m_nTabPos ? m_wndReBar : m_wndTabReBar;
    int nBand = m_nTabPos ? rebar.GetReBarCtrl().IDToIndex(kTabBandId) : 0;
    // IDToIndex gives -1 when the main rebar has no tab band, and the rebar below may be empty.
    if (nBand < 0 || (UINT)nBand >= rebar.GetReBarCtrl().GetBandCount())
        return 0;
    REBARBANDINFOA rbbi = {};
    rbbi.cbSize = sizeof(rbbi);
    rbbi.fMask = RBBIM_CHILDSIZE | RBBIM_IDEALSIZE | RBBIM_ID;
    rbbi.cxMinChild = 0;
    rbbi.cyMinChild = (UINT)nBandHeight;
    rbbi.cxIdeal = 200;
    rbbi.wID = kTabBandId;
    rebar.GetReBarCtrl().SetBandInfo((UINT)nBand, &rbbi);
    RecalcLayout();
    return 0;
}

// ---- what the options change -----------------------------------------------------------------

void CMainFrame::ToggleMultiLineTab()
{
    m_bMultiLineTab = !m_bMultiLineTab;
    if (m_bMultiLineTab)
        m_wndTabBar.ModifyStyle(0, TCS_MULTILINE);
    else
        m_wndTabBar.ModifyStyle(TCS_MULTILINE, 0);
    PostMessage(WM_RECALC_TAB_BAR, 0);
}

// Turning the option off also restores TCS_MULTILINE to what m_bMultiLineTab says, because
// CreateTabBar gives a bar of automatic width that style in either case.
void CMainFrame::ToggleAutoTab()
{
    m_bAutoTab = !m_bAutoTab;
    if (m_bAutoTab)
        m_wndTabBar.ModifyStyle(0, TCS_FIXEDWIDTH);
    else if (m_bMultiLineTab)
        m_wndTabBar.ModifyStyle(TCS_FIXEDWIDTH, TCS_MULTILINE);
    else
        m_wndTabBar.ModifyStyle(TCS_FIXEDWIDTH | TCS_MULTILINE, 0);
    PostMessage(WM_RECALC_TAB_BAR, 1);
}

void CMainFrame::ApplyTabStyle()
{
    m_wndTabBar.SetDrawStyle(m_nTabStyle);
    if (m_nTabStyle != 2)
        m_wndTabBar.SetTabsAtTop(m_nTabPos != 0);
    // The styles add different heights to the band, so it must be set again even with the same
    // number of rows.
    PostMessage(WM_RECALC_TAB_BAR, 2);
}

// m_nTabPos is read as the position being left: a value other than 0 means that the bar is still
// in the main rebar. OnRecalcTabBar reads it as the present position, so it has to change after
// this call.
void CMainFrame::ApplyTabPos()
{
    CReBarCtrl& main = m_wndReBar.GetReBarCtrl();
    CReBarCtrl& below = m_wndTabReBar.GetReBarCtrl();
    REBARBANDINFOA rbbi = {};
    rbbi.cbSize = sizeof(rbbi);
    if (m_nTabPos != 0) {
        // From the top to below the pages.
        m_wndTabBar.ModifyStyle(0, TCS_BOTTOM);
        // The old band goes before the bar changes parent, so that the main rebar does not keep a
        // band for a window it no longer holds.
        int nBand = main.IDToIndex(kTabBandId);
        if (nBand >= 0)
            main.DeleteBand((UINT)nBand);
        m_wndTabBar.SetParent(&m_wndTabReBar);
        m_wndTabReBar.AddBar(&m_wndTabBar, nullptr, nullptr, RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP);
        rbbi.fMask = RBBIM_ID;
        rbbi.wID = kTabBandId;
        if (m_nTabStyle != 2) {
            rbbi.fMask |= RBBIM_STYLE;
            rbbi.fStyle = RBBS_NOGRIPPER | RBBS_FIXEDBMP;
        }
        below.SetBandInfo(0, &rbbi);
    } else {
        // From below the pages to the top.
        m_wndTabBar.ModifyStyle(TCS_BOTTOM, 0);
        if (below.GetBandCount() > 0)
            below.DeleteBand(0);
        m_wndTabBar.SetParent(&m_wndReBar);
        m_wndReBar.AddBar(&m_wndTabBar, nullptr, nullptr, 0xA1);
        UINT nBand = main.GetBandCount() - 1;
        rbbi.fMask = RBBIM_ID;
        rbbi.wID = kTabBandId;
        if (m_bLockToolbar) {
            // Setting RBBIM_STYLE replaces the band's whole style, so the line break has to be
            // named again along with the missing gripper.
            rbbi.fMask |= RBBIM_STYLE;
            rbbi.fStyle = RBBS_NOGRIPPER | RBBS_FIXEDBMP | RBBS_BREAK;
        }
        main.SetBandInfo(nBand, &rbbi);
    }
    WidenTabBar();
    RecalcLayout();
}
