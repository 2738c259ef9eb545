/*
 * Reads and writes the text of extended combos, loads their pictures from the skin, and lays out
 * the address bar around its combo. The free functions take a combo pointer and do nothing, or
 * return an empty string, when it is null or has no window. The bar's own lookups go through
 * GetComboItemText. CreateComboBox makes the combo hidden; OnSize gives it its width and shows it
 * once the bar has its two buttons.
 */
#include "chrome/AddressBar.h"

#include "app/MainFrm.h"

#include <commctrl.h>

#include <vector>

namespace {

// The extended combo's styles of the edit image.
const DWORD kNoEditImage = CBES_EX_NOEDITIMAGE | CBES_EX_NOEDITIMAGEINDENT;

} // namespace

CString GetComboItemText(CComboBoxEx* pCombo, int nIndex)
{
    if (!pCombo || !pCombo->m_hWnd || nIndex < 0)
        return CString();
    // The item's length is not asked for by the control: grow until it fits.
    for (int cch = 512;; cch *= 2) {
        std::vector<char> buffer((size_t)cch + 1, '\0');
        COMBOBOXEXITEMA item = {};
        item.mask = CBEIF_TEXT;
        item.iItem = nIndex;
        item.pszText = buffer.data();
        item.cchTextMax = cch;
        if (!pCombo->GetItem(&item))
            return CString();
        // The control may point pszText at its own string instead of filling the buffer, so the
        // text is read through the item.
        const char* pszText = item.pszText ? item.pszText : "";
        int n = lstrlenA(pszText);
        // A text that fills the buffer may have been cut short, so it is asked for again: 510
        // characters are accepted at cch 512, 511 lead to a second round with 1024. At 1048576 the
        // text is taken as it is, which bounds the loop.
        if (n < cch - 1 || cch >= (1 << 20))
            return CString(pszText, n);
    }
}

CString GetComboEditText(CComboBoxEx* pCombo)
{
    CString strText;
    if (CEdit* pEdit = pCombo && pCombo->m_hWnd ? pCombo->GetEditCtrl() : nullptr)
        pEdit->GetWindowText(strText);
    return strText;
}

void SetComboEditText(CComboBoxEx* pCombo, LPCTSTR lpszText, int nImage)
{
    if (!pCombo || !pCombo->m_hWnd)
        return;
    COMBOBOXEXITEMA item = {};
    item.mask = CBEIF_TEXT;
    // Item -1 is the edit part of the combo, not an entry of its list.
    item.iItem = -1;
    item.pszText = const_cast<LPSTR>(lpszText ? lpszText : "");
    if (nImage >= 0) {
        item.mask |= CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
        item.iImage = item.iSelectedImage = nImage;
    }
    pCombo->SetItem(&item);
    // The control keeps the edit as typed when it has the focus: set it too.
    if (CEdit* pEdit = pCombo->GetEditCtrl())
        pEdit->SetWindowText(lpszText ? lpszText : "");
}

BOOL LoadSkinImages(CImageList& list, LPCTSTR lpszBitmap, int nInitial)
{
    // The old list is destroyed first, so callers take it off its control before calling. A
    // missing bitmap still gives TRUE, with an empty list; FALSE means the list itself could not
    // be made.
    list.DeleteImageList();
    if (!list.Create(16, 16, ILC_COLOR24 | ILC_MASK, nInitial, 1))
        return FALSE;
    HBITMAP hBitmap = g_pMainFrame ? g_pMainFrame->LoadSkinBitmap(lpszBitmap) : nullptr;
    if (hBitmap) {
        ::ImageList_AddMasked(list, hBitmap, RGB(255, 0, 255));
        ::DeleteObject(hBitmap);
    }
    return TRUE;
}

IMPLEMENT_DYNAMIC(CAddressBar, CToolBar)

BEGIN_MESSAGE_MAP(CAddressBar, CToolBar)
    ON_WM_SIZE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

BOOL CAddressBar::CreateComboBox()
{
    if (!m_wndCombo.Create(WS_CHILD | CBS_DROPDOWN | CBS_AUTOHSCROLL, CRect(0, 0, 200, kComboDropHeight), this, IDC_ADDRESS_COMBO))
        return FALSE;
    m_wndCombo.SetExtendedStyle(CBES_EX_NOSIZELIMIT, CBES_EX_NOSIZELIMIT);
    LoadImages();
    m_dropTarget.Register(this);
    return TRUE;
}

void CAddressBar::LoadImages()
{
    if (!m_wndCombo.m_hWnd)
        return;
    m_wndCombo.SetImageList(nullptr);
    m_imgCombo.DeleteImageList();
    // Without icons the space for the edit image goes as well, and the combo is left with no list.
    if (g_pMainFrame && !g_pMainFrame->m_bComboShowIcon) {
        m_wndCombo.SetExtendedStyle(kNoEditImage, kNoEditImage);
        return;
    }
    m_wndCombo.SetExtendedStyle(kNoEditImage, 0);
    if (LoadSkinImages(m_imgCombo, "FavBar.bmp", 2))
        m_wndCombo.SetImageList(&m_imgCombo);
}

void CAddressBar::LoadGoImage()
{
    GetToolBarCtrl().SetImageList(nullptr);
    if (LoadSkinImages(m_imgGo, "Go.bmp", 1))
        GetToolBarCtrl().SetImageList(&m_imgGo);
}

void CAddressBar::OnSize(UINT, int cx, int)
{
    Default();
    if (!m_wndCombo.m_hWnd || GetCount() < 2)
        return;
    // The combo gets what the Go button leaves: a bar 800 wide with a button of 40 gives 800 - 42
    // = 758. The separator in slot 0 takes the same width, which keeps the button to the right of
    // the combo.
    int nWidth = cx;
    if (g_pMainFrame && g_pMainFrame->m_bShowAddressBarButton) {
        CRect rcGo;
        GetItemRect(1, &rcGo);
        nWidth -= rcGo.Width() + 2;
    }
    if (nWidth < 0)
        nWidth = 0;
    SetButtonInfo(0, ID_SEPARATOR, TBBS_SEPARATOR, nWidth);
    // A combo's window height is the height of its dropped list too: the
    // bar's height would leave the list no room for an item.
    m_wndCombo.SetWindowPos(nullptr, 0, 0, nWidth, kComboDropHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    if (!m_wndCombo.IsWindowVisible())
        m_wndCombo.ShowWindow(SW_SHOW);
}

void CAddressBar::OnDestroy()
{
    // Revoked while the window still exists, before the base class handles its destruction.
    m_dropTarget.Revoke();
    CToolBar::OnDestroy();
}

void CAddressBar::GetItemText(int nIndex, CString& strText)
{
    // A negative index leaves strText as it was, while an index past the end empties it.
    if (nIndex < 0)
        return;
    strText = GetComboItemText(&m_wndCombo, nIndex);
}

int CAddressBar::FindUrl(int nStartAfter, const CString& strUrl)
{
    int nCount = m_wndCombo.m_hWnd ? m_wndCombo.GetCount() : 0;
    // Passing -1 searches from the first item; passing the last match continues behind it.
    for (int i = nStartAfter < -1 ? 0 : nStartAfter + 1; i < nCount; i++) {
        if (GetComboItemText(&m_wndCombo, i).CompareNoCase(strUrl) == 0)
            return i;
    }
    return -1;
}
