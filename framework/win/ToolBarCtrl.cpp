/*
 * Creates the toolbar and rebar controls and wraps those of their messages that need a structure
 * or a handle prepared. The toolbar methods fill in structure sizes and turn image list objects
 * into handles and back. The rebar's band methods all go through one helper, which finds a
 * structure size the control accepts and remembers it in the object for later calls. Both Create
 * methods have the window class registered before they make the window.
 */
#include "win/ToolBarCtrl.h"

#include "win/Gdi.h"
#include "win/ImageList.h"
#include "win/WinApp.h"

// ---- CToolBarCtrl ----------------------------------------------------------------

IMPLEMENT_DYNAMIC(CToolBarCtrl, CWnd)

BOOL CToolBarCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // Registers the toolbar's window class; without it the creation below could find no class of
    // that name.
    if (!AfxInitCommonControls(ICC_BAR_CLASSES))
        return FALSE;
    if (!CWnd::Create(TOOLBARCLASSNAME, nullptr, dwStyle, rect, pParentWnd, nID))
        return FALSE;
    // The control takes TBBUTTON arrays only once it knows their size.
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    return TRUE;
}

BOOL CToolBarCtrl::SetButtonInfo(int nID, TBBUTTONINFO* lpButtonInfo)
{
    lpButtonInfo->cbSize = sizeof(TBBUTTONINFO);
    return (BOOL)SendMessage(TB_SETBUTTONINFO, (WPARAM)nID, (LPARAM)lpButtonInfo);
}

int CToolBarCtrl::GetButtonInfo(int nID, TBBUTTONINFO* lpButtonInfo) const
{
    lpButtonInfo->cbSize = sizeof(TBBUTTONINFO);
    return (int)SendMessage(TB_GETBUTTONINFO, (WPARAM)nID, (LPARAM)lpButtonInfo);
}

BOOL CToolBarCtrl::SetButtonText(int nID, LPCTSTR lpszText)
{
    // Zeroed, with TBIF_TEXT alone in the mask, so the control leaves the button's image, state
    // and style as they are.
    TBBUTTONINFO info = {};
    info.dwMask = TBIF_TEXT;
    info.pszText = const_cast<LPTSTR>(lpszText);
    return SetButtonInfo(nID, &info);
}

namespace {

CImageList* SetList(const CToolBarCtrl* pBar, UINT message, CImageList* pImageList)
{
    // A null pImageList is sent as a null handle, which takes the current list away from the
    // control.
    HIMAGELIST hNew = pImageList ? pImageList->m_hImageList : nullptr;
    return CImageList::FromHandle((HIMAGELIST)pBar->SendMessage(message, 0, (LPARAM)hNew));
}

} // namespace

CImageList* CToolBarCtrl::SetImageList(CImageList* pImageList)
{
    return SetList(this, TB_SETIMAGELIST, pImageList);
}

CImageList* CToolBarCtrl::SetHotImageList(CImageList* pImageList)
{
    return SetList(this, TB_SETHOTIMAGELIST, pImageList);
}

CImageList* CToolBarCtrl::SetDisabledImageList(CImageList* pImageList)
{
    return SetList(this, TB_SETDISABLEDIMAGELIST, pImageList);
}

CImageList* CToolBarCtrl::GetImageList() const
{
    return CImageList::FromHandle((HIMAGELIST)SendMessage(TB_GETIMAGELIST));
}

CImageList* CToolBarCtrl::GetHotImageList() const
{
    return CImageList::FromHandle((HIMAGELIST)SendMessage(TB_GETHOTIMAGELIST));
}

CImageList* CToolBarCtrl::GetDisabledImageList() const
{
    return CImageList::FromHandle((HIMAGELIST)SendMessage(TB_GETDISABLEDIMAGELIST));
}

int CToolBarCtrl::AddBitmap(int nNumButtons, UINT nBitmapID)
{
    TBADDBITMAP tbab = {AfxGetResourceHandle(), nBitmapID};
    return (int)SendMessage(TB_ADDBITMAP, (WPARAM)nNumButtons, (LPARAM)&tbab);
}

int CToolBarCtrl::AddBitmap(int nNumButtons, CBitmap* pBitmap)
{
    // No module: nID is the bitmap's handle.
    TBADDBITMAP tbab = {nullptr, (UINT_PTR)pBitmap->GetSafeHandle()};
    return (int)SendMessage(TB_ADDBITMAP, (WPARAM)nNumButtons, (LPARAM)&tbab);
}

BOOL CToolBarCtrl::SetSizes(SIZE sizeButton, SIZE sizeImage)
{
    // The button size is not sent when the image size is refused, so FALSE may mean that either
    // step failed.
    return SetBitmapSize(sizeImage) && SetButtonSize(sizeButton);
}

CToolTipCtrl* CToolBarCtrl::GetToolTips() const
{
    return static_cast<CToolTipCtrl*>(CWnd::FromHandle((HWND)SendMessage(TB_GETTOOLTIPS)));
}

// ---- CReBarCtrl ------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CReBarCtrl, CWnd)

BOOL CReBarCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (!AfxInitCommonControls(ICC_COOL_CLASSES))
        return FALSE;
    return CWnd::Create(REBARCLASSNAME, nullptr, dwStyle, rect, pParentWnd, nID);
}

// While m_cbBandInfo is 0, each size is tried until the message succeeds. A control that refuses
// the first size but takes the second has the second stored, and later calls skip straight to it.
// If all three fail, say for a band index that does not exist, nothing is stored and the next call
// starts over.
BOOL CReBarCtrl::SendBandInfo(UINT message, UINT uBand, REBARBANDINFO* prbbi) const
{
    // Largest first, so that the fields of the newer structure are used wherever the control knows
    // them.
    static const UINT s_sizes[] = {sizeof(REBARBANDINFO), REBARBANDINFOA_V6_SIZE, REBARBANDINFOA_V3_SIZE};
    UINT cbCaller = prbbi->cbSize;
    BOOL bOK = FALSE;
    for (UINT cb : s_sizes) {
        if (m_cbBandInfo && cb != m_cbBandInfo)
            continue;
        prbbi->cbSize = cb;
        if (SendMessage(message, (WPARAM)uBand, (LPARAM)prbbi)) {
            m_cbBandInfo = cb;
            bOK = TRUE;
            break;
        }
    }
    // The caller gets its own cbSize back, whether or not a size was accepted.
    prbbi->cbSize = cbCaller;
    return bOK;
}

BOOL CReBarCtrl::InsertBand(UINT uIndex, REBARBANDINFO* prbbi)
{
    return SendBandInfo(RB_INSERTBAND, uIndex, prbbi);
}

BOOL CReBarCtrl::GetBandInfo(UINT uBand, REBARBANDINFO* prbbi) const
{
    return SendBandInfo(RB_GETBANDINFO, uBand, prbbi);
}

BOOL CReBarCtrl::SetBandInfo(UINT uBand, REBARBANDINFO* prbbi)
{
    return SendBandInfo(RB_SETBANDINFO, uBand, prbbi);
}
