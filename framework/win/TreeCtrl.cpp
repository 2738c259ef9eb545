/*
 * Wraps the tree view control's messages. Most item methods fill a zeroed TVITEM, whose mask tells
 * the control which fields to read or write, and send it for one item handle. The InsertItem
 * overloads for text and images funnel into the one that fills a TVINSERTSTRUCT. CreateDragImage
 * builds on the item getters: it asks the control for a drag image first and, failing that, draws
 * one from the item's text and image.
 */
#include "win/TreeCtrl.h"

#include "win/ImageList.h"

#include <cstring>
#include <vector>

IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

BOOL CTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (!AfxInitCommonControls(ICC_TREEVIEW_CLASSES))
        return FALSE;
    return CWnd::Create(WC_TREEVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
}

// Only the fields named in nMask count; the values passed for the others are ignored by the
// control.
HTREEITEM CTreeCtrl::InsertItem(UINT nMask, LPCTSTR lpszItem, int nImage, int nSelectedImage, UINT nState,
                                UINT nStateMask, LPARAM lParam, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    TVINSERTSTRUCT tvis = {};
    tvis.hParent = hParent;
    tvis.hInsertAfter = hInsertAfter;
    tvis.item.mask = nMask;
    tvis.item.pszText = const_cast<LPTSTR>(lpszItem);
    tvis.item.iImage = nImage;
    tvis.item.iSelectedImage = nSelectedImage;
    tvis.item.state = nState;
    tvis.item.stateMask = nStateMask;
    tvis.item.lParam = lParam;
    return InsertItem(&tvis);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, HTREEITEM hParent, HTREEITEM hInsertAfter)
{
    // The zeros are placeholders, as the mask names the text alone.
    return InsertItem(TVIF_TEXT, lpszItem, 0, 0, 0, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(LPCTSTR lpszItem, int nImage, int nSelectedImage, HTREEITEM hParent,
                                HTREEITEM hInsertAfter)
{
    return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, lpszItem, nImage, nSelectedImage, 0, 0, 0,
                      hParent, hInsertAfter);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const
{
    TVITEM item = {};
    item.mask = TVIF_CHILDREN | TVIF_HANDLE;
    item.hItem = hItem;
    if (!SendMessage(TVM_GETITEM, 0, (LPARAM)&item))
        return FALSE;
    // cChildren is a flag, not a count of the child items.
    return item.cChildren != 0;
}

// The first pass offers 256 bytes of the 257 and accepts a text of up to 253. Anything longer is
// read again with 513 of 514 bytes, which accepts up to 510, and so on. A text of 254 bytes did
// fit, but cannot be told from a cut one, so it takes a second pass too.
CString CTreeCtrl::GetItemText(HTREEITEM hItem) const
{
    // The control copies what fits and says nothing of the length: grow the
    // buffer until the text no longer fills it. A double-byte character
    // that did not fit may leave the last byte but one unused. The byte
    // after the space offered stays NUL, should a cut text come back
    // unterminated.
    std::vector<TCHAR> buf(257);
    for (;;) {
        const int nMax = (int)buf.size() - 1;
        // Set up anew on each pass, because the control may have changed pszText and a larger
        // buffer may lie at another address.
        TVITEM item = {};
        item.mask = TVIF_TEXT | TVIF_HANDLE;
        item.hItem = hItem;
        item.pszText = buf.data();
        item.cchTextMax = nMax;
        if (!SendMessage(TVM_GETITEM, 0, (LPARAM)&item))
            return CString();
        // A callback item may answer with a pointer of its own instead of filling the buffer.
        if (item.pszText != buf.data())
            return CString(item.pszText == LPSTR_TEXTCALLBACK ? nullptr : item.pszText);
        int nLen = (int)strnlen(buf.data(), (size_t)nMax);
        if (nLen < nMax - 2)
            return CString(buf.data(), nLen);
        // Clears the whole buffer as well as doubling it, so the spare last byte is NUL again.
        buf.assign(buf.size() * 2, '\0');
    }
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, LPCTSTR lpszItem)
{
    TVITEM item = {};
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.hItem = hItem;
    item.pszText = const_cast<LPTSTR>(lpszItem);
    return (BOOL)SendMessage(TVM_SETITEM, 0, (LPARAM)&item);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const
{
    TVITEM item = {};
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    item.hItem = hItem;
    // A result of 0 may be the stored value or a failed call; the caller cannot tell which.
    if (!SendMessage(TVM_GETITEM, 0, (LPARAM)&item))
        return 0;
    return (DWORD_PTR)item.lParam;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData)
{
    TVITEM item = {};
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    item.hItem = hItem;
    item.lParam = (LPARAM)dwData;
    return (BOOL)SendMessage(TVM_SETITEM, 0, (LPARAM)&item);
}

// On failure both output arguments keep the values they came with.
BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const
{
    TVITEM item = {};
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    item.hItem = hItem;
    if (!SendMessage(TVM_GETITEM, 0, (LPARAM)&item))
        return FALSE;
    nImage = item.iImage;
    nSelectedImage = item.iSelectedImage;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage)
{
    TVITEM item = {};
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_HANDLE;
    item.hItem = hItem;
    item.iImage = nImage;
    item.iSelectedImage = nSelectedImage;
    return (BOOL)SendMessage(TVM_SETITEM, 0, (LPARAM)&item);
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const
{
    TVITEM item = {};
    item.mask = TVIF_STATE | TVIF_HANDLE;
    item.hItem = hItem;
    item.stateMask = nStateMask;
    if (!SendMessage(TVM_GETITEM, 0, (LPARAM)&item))
        return 0;
    // Masked here too, so that state bits the caller did not ask for are dropped.
    return item.state & nStateMask;
}

BOOL CTreeCtrl::SetItemState(HTREEITEM hItem, UINT nState, UINT nStateMask)
{
    TVITEM item = {};
    item.mask = TVIF_STATE | TVIF_HANDLE;
    item.hItem = hItem;
    item.state = nState;
    item.stateMask = nStateMask;
    return (BOOL)SendMessage(TVM_SETITEM, 0, (LPARAM)&item);
}

// Because lpRect is overwritten with the handle before the call, its old contents are lost even on
// failure; test the result before using the rectangle.
BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, LPRECT lpRect, BOOL bTextOnly) const
{
    // The item goes in where the rectangle comes out.
    memcpy(lpRect, &hItem, sizeof(hItem));
    return (BOOL)SendMessage(TVM_GETITEMRECT, (WPARAM)bTextOnly, (LPARAM)lpRect);
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    // The flags are copied out even when no item is hit, since they also tell where outside the
    // items the point lies.
    TVHITTESTINFO info = {};
    info.pt = pt;
    HTREEITEM hItem = HitTest(&info);
    if (pFlags)
        *pFlags = info.flags;
    return hItem;
}

CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageList)
{
    HIMAGELIST hNew = pImageList ? pImageList->m_hImageList : nullptr;
    return CImageList::FromHandle((HIMAGELIST)SendMessage(TVM_SETIMAGELIST, (WPARAM)nImageList, (LPARAM)hNew));
}

CToolTipCtrl* CTreeCtrl::GetToolTips() const
{
    return static_cast<CToolTipCtrl*>(CWnd::FromHandle((HWND)SendMessage(TVM_GETTOOLTIPS)));
}

CEdit* CTreeCtrl::EditLabel(HTREEITEM hItem)
{
    return static_cast<CEdit*>(CWnd::FromHandle((HWND)SendMessage(TVM_EDITLABEL, 0, (LPARAM)hItem)));
}

CEdit* CTreeCtrl::GetEditControl() const
{
    return static_cast<CEdit*>(CWnd::FromHandle((HWND)SendMessage(TVM_GETEDITCONTROL)));
}

namespace {

// The item's image and label drawn as the system's own drag image is: on
// the window colour, in the tree's font, every pixel opaque.
HIMAGELIST DrawItemDragImage(HWND hTree, const CString& strText, int nImage)
{
    HIMAGELIST hImages = (HIMAGELIST)::SendMessage(hTree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0);
    int cxImage = 0, cyImage = 0;
    // With no list, an index outside it or no icon size, both sizes become 0. From here on a
    // cxImage of 0 means that only the label is drawn.
    if (!hImages || nImage < 0 || nImage >= ::ImageList_GetImageCount(hImages) ||
        !::ImageList_GetIconSize(hImages, &cxImage, &cyImage))
        cxImage = cyImage = 0;
    // Also needed for the colour bitmap below: one made from a fresh memory DC would be
    // monochrome.
    HDC hdcTree = ::GetDC(hTree);
    if (!hdcTree)
        return nullptr;
    HDC hdc = ::CreateCompatibleDC(hdcTree);
    // The tree's font is only borrowed, so it is selected and never deleted here. A null answer
    // means that no font was set.
    HFONT hFont = (HFONT)::SendMessage(hTree, WM_GETFONT, 0, 0);
    if (!hFont)
        hFont = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
    HGDIOBJ hOldFont = hdc ? ::SelectObject(hdc, hFont) : nullptr;
    SIZE szText = {0, 0};
    if (hdc)
        ::GetTextExtentPoint32A(hdc, strText, strText.GetLength(), &szText);
    // For a 16 by 16 image and a text of 50 by 13, cx is 16 + 3 + 50 + 4 = 73 and cy is the larger
    // of 15 and 16. The text then starts at x = 21, y = 1. Without an image the same text gives 54
    // by 15 and starts at x = 2.
    const int cxPad = 2, cxGap = cxImage ? 3 : 0;
    int cx = cxImage + cxGap + szText.cx + 2 * cxPad;
    int cy = szText.cy + 2 > cyImage ? szText.cy + 2 : cyImage;
    HIMAGELIST hList = nullptr;
    // Each step depends on the one before, so a failure leaves hMask null, skips the drawing and
    // still reaches the cleanup.
    HBITMAP hbm = hdc && cx > 0 && cy > 0 ? ::CreateCompatibleBitmap(hdcTree, cx, cy) : nullptr;
    HBITMAP hMask = hbm ? ::CreateBitmap(cx, cy, 1, 1, nullptr) : nullptr;
    if (hMask) {
        // The one DC serves both bitmaps in turn. Selecting the mask releases the finished colour
        // bitmap, and selecting hOld releases the mask; ImageList_Add needs both free of any DC.
        // The mask is filled with black because black marks opaque pixels.
        HGDIOBJ hOld = ::SelectObject(hdc, hbm);
        RECT rc = {0, 0, cx, cy};
        ::FillRect(hdc, &rc, ::GetSysColorBrush(COLOR_WINDOW));
        if (cxImage)
            ::ImageList_Draw(hImages, nImage, hdc, 0, (cy - cyImage) / 2, ILD_NORMAL);
        ::SetBkMode(hdc, TRANSPARENT);
        ::SetTextColor(hdc, ::GetSysColor(COLOR_WINDOWTEXT));
        ::TextOutA(hdc, cxImage + cxGap + cxPad, (cy - szText.cy) / 2, strText, strText.GetLength());
        ::SelectObject(hdc, hMask);
        ::PatBlt(hdc, 0, 0, cx, cy, BLACKNESS);
        ::SelectObject(hdc, hOld);
        hList = ::ImageList_Create(cx, cy, ILC_COLOR32 | ILC_MASK, 1, 1);
        if (hList && ::ImageList_Add(hList, hbm, hMask) < 0) {
            ::ImageList_Destroy(hList);
            // The caller then sees a failure instead of a destroyed handle.
            hList = nullptr;
        }
    }
    // The image list holds copies, so both bitmaps are freed on success as well.
    if (hMask)
        ::DeleteObject(hMask);
    if (hbm)
        ::DeleteObject(hbm);
    if (hdc) {
        ::SelectObject(hdc, hOldFont);
        ::DeleteDC(hdc);
    }
    ::ReleaseDC(hTree, hdcTree);
    return hList;
}

} // namespace

// Returns a new CImageList that the caller must delete, or null for a null item or when no image
// could be made.
CImageList* CTreeCtrl::CreateDragImage(HTREEITEM hItem)
{
    if (!hItem)
        return nullptr;
    HIMAGELIST hImageList = (HIMAGELIST)SendMessage(TVM_CREATEDRAGIMAGE, 0, (LPARAM)hItem);
    // Some systems hand out a list without images, which cannot start a
    // drag: then the image is drawn here.
    if (hImageList && ::ImageList_GetImageCount(hImageList) == 0) {
        ::ImageList_Destroy(hImageList);
        // From here an empty list is handled like a refusal by the control.
        hImageList = nullptr;
    }
    if (!hImageList) {
        // An index of -1 makes DrawItemDragImage leave the image out, so an item whose image
        // cannot be read still gets its label drawn.
        int nImage = -1, nSelected = -1;
        if (!GetItemImage(hItem, nImage, nSelected))
            nImage = -1;
        hImageList = DrawItemDragImage(m_hWnd, GetItemText(hItem), nImage);
    }
    if (!hImageList)
        return nullptr;
    // The object is made only once there is a handle to attach, so the failure path above has
    // nothing to free.
    CImageList* pImageList = new CImageList;
    pImageList->Attach(hImageList);
    return pImageList;
}
