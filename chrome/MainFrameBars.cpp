// The address and search bars of the main frame: made in their places of
// the frame's creation, each in a band of the main rebar, and the search
// bar's buttons rebuilt from the engines.
#include "app/MainFrm.h"

#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "res/resource.h"

#include <commctrl.h>

#include <string>

namespace {

// Bands of the address and search bars: grip, fixed background, a row each.
const DWORD kBarBandStyle = RBBS_GRIPPERALWAYS | RBBS_FIXEDBMP | RBBS_BREAK;
// The width a new band starts with. LoadBandLayout later replaces it with the saved width or the
// bar's own.
const int kBandWidth = 100;

const DWORD kBarStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | CBRS_ALIGN_TOP | CBRS_TOOLTIPS | CBRS_FLYBY;
// CCS_NORESIZE and CCS_NOPARENTALIGN keep the toolbar from sizing and placing itself, which leaves
// both to the rebar. That is also why the bars can be created with an empty rectangle.
const DWORD kBarCtrlStyle = TBSTYLE_FLAT | TBSTYLE_TRANSPARENT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NORESIZE |
                            CCS_NOPARENTALIGN;

// The band that holds bar: its id, style, width and the child's minimum size.
void SetBarBand(CReBar& rebar, CToolBar& bar, UINT nBandId, int cxMinChild)
{
    CReBarCtrl& ctrl = rebar.GetReBarCtrl();
    // AddBar appends, so the band to set up is the last one. Call this directly after AddBar,
    // before another band is added.
    int nBand = (int)ctrl.GetBandCount() - 1;
    if (nBand < 0)
        return;
    CRect rcLast(0, 0, 0, 0);
    int nCount = bar.GetCount();
    // With no buttons the rectangle stays empty, which gives a minimum height of 22 and an ideal
    // width of 0.
    if (nCount > 0)
        bar.GetItemRect(nCount - 1, &rcLast);
    REBARBANDINFOA rbbi = {};
    rbbi.cbSize = sizeof(rbbi);
    rbbi.fMask = RBBIM_ID | RBBIM_STYLE | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_IDEALSIZE;
    rbbi.wID = nBandId;
    rbbi.fStyle = kBarBandStyle;
    rbbi.cxMinChild = (UINT)cxMinChild;
    rbbi.cyMinChild = rcLast.Height() < 15 ? 22 : (UINT)rcLast.Height();
    rbbi.cx = kBandWidth;
    rbbi.cxIdeal = (UINT)rcLast.right;
    ctrl.SetBandInfo((UINT)nBand, &rbbi);
}

// The search band's minimum: the box and room for every engine button.
int SearchBandMinWidth(CSearchBar& bar, int nIconCount)
{
    // The width is measured on the button at index 3, so at least four are needed. With 3 icons on
    // buttons 23 wide the result is 150 + 3 * 23 = 219. Without icons the plain 150 remains.
    if (nIconCount <= 0 || bar.GetCount() < 4)
        return 150;
    CRect rc;
    bar.GetItemRect(3, &rc);
    return 150 + nIconCount * rc.Width();
}

} // namespace

// The order matters: the window comes first, then the buttons, then the combo box, and the band
// last, because SetBarBand measures the finished buttons. The first step that fails ends the work
// with FALSE.
BOOL CMainFrame::CreateAddressBar()
{
    if (!m_wndAddressBar.CreateEx(&m_wndReBar, kBarCtrlStyle, kBarStyle, CRect(0, 0, 0, 0), ID_VIEW_ADDRESS_BAR))
        return FALSE;
    m_wndAddressBar.SetSizes(CSize(23, 22), CSize(16, 16));
    static const UINT kButtons[] = {ID_SEPARATOR, IDOK};
    if (!m_wndAddressBar.SetButtons(kButtons, 2))
        return FALSE;
    // For a separator the last argument is a width in pixels and not an image index. It reserves
    // 200 pixels in the row of buttons.
    m_wndAddressBar.SetButtonInfo(0, ID_SEPARATOR, TBBS_SEPARATOR, 200);
    m_wndAddressBar.LoadGoImage();
    if (!m_wndAddressBar.CreateComboBox())
        return FALSE;
    m_pAddressCombo = m_wndAddressBar.GetComboBox();
    if (!m_wndReBar.AddBar(&m_wndAddressBar, nullptr, nullptr, kBarBandStyle))
        return FALSE;
    // The band gets the command's ID, which is what lets OnUpdateViewBar find it from the menu
    // item.
    SetBarBand(m_wndReBar, m_wndAddressBar, ID_VIEW_ADDRESS_BAR, 100);
    return TRUE;
}

BOOL CMainFrame::CreateSearchBar()
{
    if (!m_wndSearchBar.CreateEx(&m_wndReBar, kBarCtrlStyle, kBarStyle, CRect(0, 0, 0, 0), ID_VIEW_SEARCH_BAR))
        return FALSE;
    m_wndSearchBar.SetSizes(CSize(23, 22), CSize(16, 16));
    // A mask of 0 makes the control take the given styles as the complete set. This one draws a
    // separate arrow on drop-down buttons.
    m_wndSearchBar.SendMessage(TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    m_wndSearchBar.RebuildButtons();
    if (!m_wndSearchBar.CreateComboBox())
        return FALSE;
    m_pSearchCombo = m_wndSearchBar.GetComboBox();
    if (!m_wndReBar.AddBar(&m_wndSearchBar, nullptr, nullptr, kBarBandStyle))
        return FALSE;
    SetBarBand(m_wndReBar, m_wndSearchBar, ID_VIEW_SEARCH_BAR, 150);
    return TRUE;
}

// Run this before BuildSearchButtons, which takes the number of icon buttons from this list for
// the band's minimum width.
void CMainFrame::LoadSearchEngines()
{
    m_listSearchEngine.Load();
}

void CMainFrame::BuildSearchButtons()
{
    if (!m_wndSearchBar.m_hWnd)
        return;
    m_wndSearchBar.LoadImages();
    m_wndSearchBar.RebuildButtons();
    CRect rc;
    m_wndSearchBar.GetWindowRect(&rc);
    // The bar's size has not changed, so Windows would send no WM_SIZE by itself. Sending one with
    // the current size makes the bar lay out its new buttons.
    m_wndSearchBar.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.Width(), rc.Height()));
    int nBand = m_wndReBar.GetReBarCtrl().IDToIndex(ID_VIEW_SEARCH_BAR);
    if (nBand < 0)
        return;
    REBARBANDINFOA rbbi = {};
    rbbi.cbSize = sizeof(rbbi);
    rbbi.fMask = RBBIM_CHILDSIZE;
    // RBBIM_CHILDSIZE covers width and height together. Reading the band first keeps its minimum
    // height when the new minimum width is written back.
    m_wndReBar.GetReBarCtrl().GetBandInfo((UINT)nBand, &rbbi);
    rbbi.cxMinChild = (UINT)SearchBandMinWidth(m_wndSearchBar, m_listSearchEngine.GetIconButtonCount());
    m_wndReBar.GetReBarCtrl().SetBandInfo((UINT)nBand, &rbbi);
}

void CMainFrame::EnableAddressAutoComplete()
{
    // The combo pointer is null until CreateAddressBar has made the box, and a combo without an
    // edit control gives null as well.
    CEdit* pEdit = m_pAddressCombo ? m_pAddressCombo->GetEditCtrl() : nullptr;
    if (pEdit)
        EnableUrlAutoComplete(pEdit->m_hWnd);
}
