// The main toolbar: its buttons from section "ToolBar", its images from the
// skin, the text label modes, the customize command and the check helper
// of commands with a button.
#include "app/Language.h"
#include "app/AppMessages.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "chrome/CustomizeDlg.h"
#include "chrome/core/BandLayout.h"
#include "chrome/core/ToolbarButtons.h"
#include "res/resource.h"

#include <commctrl.h>

#include <vector>

namespace {

const char kToolBarSection[] = "ToolBar";

// A list of nInitial cx x cy images from a skin bitmap, magenta
// transparent; empty (but usable) when the skin has no such bitmap.
void LoadSkinImageList(CMainFrame* pFrame, CImageList& list, LPCTSTR lpszFile, int cx, int cy, int nInitial)
{
    // The old handle is destroyed here, so the caller has to give the new list to the toolbar
    // afterwards. ImageList_AddMasked takes the number of images from the bitmap's width: 640
    // pixels at 16 each are 40 images.
    list.DeleteImageList();
    list.Create(cx, cy, ILC_COLORDDB | ILC_MASK, nInitial, 1);
    HBITMAP hBitmap = pFrame->LoadSkinBitmap(lpszFile);
    if (hBitmap) {
        ::ImageList_AddMasked(list, hBitmap, RGB(255, 0, 255));
        ::DeleteObject(hBitmap);
    }
}

} // namespace

std::vector<int> ReadStoredToolbarOrder()
{
    // ReadToolbarOrder asks for one key after the other through this lambda, which ties it to the
    // program's profile. The values that come back are indexes into g_aToolbarButtons.
    return ReadToolbarOrder([](const CString& key, int nDefault) {
        return (int)AfxGetApp()->GetProfileInt(kToolBarSection, key, nDefault);
    });
}

void WriteStoredToolbarOrder(const std::vector<int>& values)
{
    // Position i of the toolbar is stored under "B" and its number: the first value in B0, the
    // twelfth in B11.
    for (size_t i = 0; i < values.size(); i++) {
        CString strKey;
        strKey.Format("B%d", (int)i);
        AfxGetApp()->WriteProfileInt(kToolBarSection, strKey, values[i]);
    }
}

BOOL CMainFrame::CreateMainToolBar()
{
    // In the rebar from the start; commands go to the frame.
    if (!m_wndToolBar.CreateEx(&m_wndReBar, TBSTYLE_FLAT | TBSTYLE_TRANSPARENT,
                               WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_TOOLTIPS, CRect(0, 0, 0, 0),
                               AFX_IDW_TOOLBAR))
        return FALSE;
    // The rebar is the parent window, so without this owner the button commands would not reach
    // the frame directly.
    m_wndToolBar.SetOwner(this);
    m_wndToolBar.SendMessage(TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    return TRUE;
}

// Fills the disabled, hot and normal lists, each only when it is missing or bReload is set. A
// change of icon size or of the colour option needs bReload, or the old images stay in use.
void CMainFrame::LoadToolbarImages(BOOL bReload)
{
    int nSize = m_bSmallToolbar ? 16 : 24;
    LPCTSTR lpszColor = m_bSmallToolbar ? "MainTool16.bmp" : "MainTool24.bmp";
    LPCTSTR lpszGray = m_bSmallToolbar ? "MainToolGray16.bmp" : "MainToolGray24.bmp";
    CToolBarCtrl& tb = m_wndToolBar.GetToolBarCtrl();
    // The disabled list is always grey and the hot list always coloured; only the normal list
    // further down depends on m_bColorIcon.
    if (!m_imgToolHot.m_hImageList || bReload) {
        LoadSkinImageList(this, m_imgToolDisabled, lpszGray, nSize, nSize, 40);
        LoadSkinImageList(this, m_imgToolHot, lpszColor, nSize, nSize, 40);
        tb.SendMessage(TB_SETDISABLEDIMAGELIST, 0, (LPARAM)(HIMAGELIST)m_imgToolDisabled);
        tb.SendMessage(TB_SETHOTIMAGELIST, 0, (LPARAM)(HIMAGELIST)m_imgToolHot);
    }
    if (m_imgToolNormal.m_hImageList && !bReload)
        return;
    // Without colour icons the buttons are grey and turn coloured when hot.
    LoadSkinImageList(this, m_imgToolNormal, m_bColorIcon ? lpszColor : lpszGray, nSize, nSize, 40);
    tb.SendMessage(TB_SETIMAGELIST, 0, (LPARAM)(HIMAGELIST)m_imgToolNormal);
}

// Replaces all buttons by the stored order and then fits the band to them. Measuring comes last,
// because the item rectangles are right only once styles, texts and sizes are set.
void CMainFrame::RebuildToolbar(BOOL bReloadImages)
{
    if (!m_wndToolBar.m_hWnd)
        return;
    LoadToolbarImages(bReloadImages);
    CToolBarCtrl& tb = m_wndToolBar.GetToolBarCtrl();
    CReBarCtrl& rebar = m_wndReBar.GetReBarCtrl();
    // With no band yet, -1 skips the band steps, but the buttons are still built.
    int nBand = m_wndReBar.m_hWnd ? rebar.IDToIndex(BAND_TOOLBAR) : -1;
    REBARBANDINFO rbbi = {};
    rbbi.cbSize = sizeof(rbbi);
    // Read before the buttons change and written back at the end, so that the band keeps its
    // current width and its other style bits.
    rbbi.fMask = RBBIM_STYLE | RBBIM_SIZE;
    if (nBand >= 0)
        rebar.GetBandInfo((UINT)nBand, &rbbi);
    rbbi.fStyle &= ~(UINT)RBBS_NOGRIPPER;
    while (tb.GetButtonCount() > 0)
        tb.DeleteButton(0);

    // TBSTYLE_LIST puts the text to the right of the image. It has to be taken away again for the
    // other modes, where text goes below the image.
    if (m_bTextLabel >= TEXT_LABEL_SELECTIVE)
        m_wndToolBar.ModifyStyle(0, TBSTYLE_LIST | TBSTYLE_FLAT | TBSTYLE_TRANSPARENT);
    else
        m_wndToolBar.ModifyStyle(TBSTYLE_LIST, TBSTYLE_FLAT | TBSTYLE_TRANSPARENT);

    std::vector<int> order = ReadStoredToolbarOrder();
    std::vector<TBBUTTON> buttons(order.size());
    for (size_t j = 0; j < order.size(); j++) {
        const ToolbarButtonInfo& entry = g_aToolbarButtons[order[j]];
        TBBUTTON& button = buttons[j];
        button.idCommand = (int)entry.nCommand;
        // For a separator this field is a width, and 0 asks for the default one.
        button.iBitmap = entry.nStyle == TOOLBAR_STYLE_SEPARATOR ? 0 : entry.nImage;
        button.fsStyle = (BYTE)entry.nStyle;
        // With labels on, each button becomes as wide as its own text needs.
        if (entry.nStyle != TOOLBAR_STYLE_SEPARATOR && m_bTextLabel)
            button.fsStyle |= BTNS_AUTOSIZE;
        button.fsState = TBSTATE_ENABLED;
        // No text yet: SetButtonText in the next loop works by index and needs the buttons to be
        // in the bar.
        button.iString = -1;
    }
    if (!buttons.empty())
        tb.AddButtons((int)buttons.size(), buttons.data());
    for (size_t j = 0; j < order.size(); j++) {
        const ToolbarButtonInfo& entry = g_aToolbarButtons[order[j]];
        // Entries without a command have no text; for the others the label mode and the entry's
        // own bLabel flag decide.
        if (entry.nCommand && ShowsToolbarText(m_bTextLabel, entry.bLabel)) {
            CString strText;
            LoadLngString(strText, entry.nString);
            m_wndToolBar.SetButtonText((int)j, ToolbarButtonText(strText));
        }
    }
    m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);

    ToolbarButtonSize size = ToolbarButtonSizeFor(m_bTextLabel, m_bSmallToolbar);
    int nImage = m_bSmallToolbar ? 16 : 24;
    m_wndToolBar.SetSizes(CSize(size.cx, size.cy), CSize(nImage, nImage));
    tb.AutoSize();

    if (nBand >= 0) {
        int nButtons = tb.GetButtonCount();
        // These defaults stand for an empty toolbar and give it an ideal width of 2, a minimum
        // width of 0 + 2 and a minimum height of 18.
        CRect rcFirst(0, 0, 0, 0), rcLast(0, 0, 2, 0);
        if (nButtons > 0) {
            tb.GetItemRect(0, &rcFirst);
            tb.GetItemRect(nButtons - 1, &rcLast);
        }
        rbbi.fMask = RBBIM_STYLE | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_ID | RBBIM_IDEALSIZE;
        // The band can shrink to its first button plus 2 pixels, while the ideal width reaches to
        // the end of the last button.
        rbbi.cxMinChild = (UINT)(rcFirst.Width() + 2);
        rbbi.cyMinChild = (UINT)(rcFirst.Height() < 18 ? 18 : rcFirst.Height());
        rbbi.cxIdeal = (UINT)rcLast.right;
        if (nButtons == 0)
            rbbi.cx = 2;
        rbbi.wID = BAND_TOOLBAR;
        rebar.SetBandInfo((UINT)nBand, &rbbi);
        // The program's size changes keep the lock.
        if (m_bLockToolbar) {
            // The gripper bit was cleared above, so a locked band needs it set again, in a second
            // call after the sizes are in.
            rbbi.fStyle |= RBBS_NOGRIPPER;
            rebar.SetBandInfo((UINT)nBand, &rbbi);
        }
    }
    m_wndToolBar.Invalidate();
    // New button sizes may change the height of the rebar, so the frame lays out again.
    RecalcLayout();
}

LRESULT CMainFrame::OnRebuildToolbar(WPARAM, LPARAM)
{
    // Lets other code ask for a rebuild by message. The images already loaded are kept.
    RebuildToolbar(FALSE);
    return 0;
}

void CMainFrame::OnViewToolbarTextLabel()
{
    // Switches between all labels and none. From a selective mode the first use goes to all
    // labels.
    m_bTextLabel = m_bTextLabel == TEXT_LABEL_ALL ? TEXT_LABEL_NONE : TEXT_LABEL_ALL;
    RebuildToolbar(FALSE);
}

void CMainFrame::OnUpdateViewToolbarTextLabel(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bTextLabel == TEXT_LABEL_ALL ? 1 : 0);
}

// The dialog works on copies of the three options, so cancelling it leaves the frame as it was.
void CMainFrame::OnViewCustomizeToolbar()
{
    CCustomizeDlg dlg(this);
    dlg.m_bColorIcon = m_bColorIcon;
    dlg.m_nTextOption = m_bTextLabel;
    dlg.m_nIconOption = m_bSmallToolbar ? 1 : 0;
    if (dlg.DoModal() != IDOK)
        return;
    // A change of the text mode alone does not touch the images. Both sides of the size test are
    // reduced to yes or no first, because one is an option number and the other a flag.
    BOOL bReload = dlg.m_bColorIcon != m_bColorIcon || (dlg.m_nIconOption != 0) != (m_bSmallToolbar != 0);
    m_bColorIcon = dlg.m_bColorIcon;
    m_bTextLabel = dlg.m_nTextOption;
    m_bSmallToolbar = dlg.m_nIconOption != 0;
    RebuildToolbar(bReload);
}

void CMainFrame::OnSettingChange(UINT uFlags, LPCTSTR lpszSection)
{
    CMDIFrameWnd::OnSettingChange(uFlags, lpszSection);
    // The size the rebuild gives, so that the toolbar keeps fitting its band.
    if (m_bTextLabel == TEXT_LABEL_NONE && m_wndToolBar.m_hWnd) {
        ToolbarButtonSize size = ToolbarButtonSizeFor(TEXT_LABEL_NONE, m_bSmallToolbar);
        m_wndToolBar.GetToolBarCtrl().SetButtonSize(CSize(size.cx, size.cy));
    }
    // System metrics may differ after a settings change, so the stored scroll bar sizes are read
    // again.
    m_nVScrollWidth = ::GetSystemMetrics(SM_CXVSCROLL);
    m_nHScrollHeight = ::GetSystemMetrics(SM_CYHSCROLL);
}

void CMainFrame::SetCmdUICheck(CCmdUI* pCmdUI, int nCheck)
{
    CWnd* pOther = pCmdUI->m_pOther;
    // A toolbar button is recognised by having no menu and a CToolBar as the other window; menu
    // items and other windows take the plain check mark.
    BOOL bToolBar = !pCmdUI->m_pMenu && pOther && pOther->m_hWnd && pOther->IsKindOf(RUNTIME_CLASS(CToolBar));
    if (m_strSkinName.IsEmpty() || !bToolBar) {
        pCmdUI->SetCheck(nCheck);
        return;
    }
    // A skinned button shows the state pressed, not checked.
    pCmdUI->SetCheck(0);
    CToolBarCtrl& tb = static_cast<CToolBar*>(pOther)->GetToolBarCtrl();
    BOOL bPressed = tb.IsButtonPressed((int)pCmdUI->m_nID);
    // Pressed only when the state differs, since this runs on each command update. A check value
    // of 2 also counts as pressed.
    if (bPressed != (LOWORD(nCheck) != 0))
        tb.PressButton((int)pCmdUI->m_nID, LOWORD(nCheck));
}
