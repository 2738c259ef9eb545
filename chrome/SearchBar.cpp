/*
 * Builds the search toolbar: a combo laid over the separator at index 0, the search button, a
 * button for each engine with an icon, and two tool buttons. LoadImages and RebuildButtons walk
 * the engine list with the same limit and the same skipping, which is what pairs each picture with
 * its button. LoadImages should therefore run first, since it empties the icon path of engines
 * whose icon fails to load. OnSize then gives the combo the width the buttons leave.
 */
#include "chrome/SearchBar.h"

#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "chrome/AddressBar.h"

#include <commctrl.h>

#include <vector>

namespace {

const DWORD kNoEditImage = CBES_EX_NOEDITIMAGE | CBES_EX_NOEDITIMAGEINDENT;

TBBUTTON Button(int nImage, UINT nID, BYTE fsStyle = TBSTYLE_BUTTON)
{
    TBBUTTON tb = {};
    tb.iBitmap = nImage;
    tb.idCommand = (int)nID;
    tb.fsState = TBSTATE_ENABLED;
    tb.fsStyle = fsStyle;
    tb.iString = -1;
    return tb;
}

TBBUTTON Separator(int nWidth = 0)
{
    // For a separator iBitmap is a width in pixels, not a picture; 0 leaves the width to the
    // toolbar.
    TBBUTTON tb = {};
    tb.iBitmap = nWidth;
    tb.fsStyle = TBSTYLE_SEP;
    tb.iString = -1;
    return tb;
}

} // namespace

IMPLEMENT_DYNAMIC(CSearchBar, CToolBar)

BEGIN_MESSAGE_MAP(CSearchBar, CToolBar)
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, ID_SEARCH_ENGINE_FIRST, ID_SEARCH_ENGINE_LAST, OnEngineTip)
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, ID_SEARCH_ENGINE_FIRST, ID_SEARCH_ENGINE_LAST, OnEngineTip)
END_MESSAGE_MAP()

BOOL CSearchBar::CreateComboBox()
{
    // Created without WS_VISIBLE; OnSize shows it once it has been placed.
    if (!m_wndCombo.Create(WS_CHILD | CBS_DROPDOWN | CBS_AUTOHSCROLL, CRect(0, 0, 200, kComboDropHeight), this, IDC_SEARCH_COMBO))
        return FALSE;
    m_wndCombo.SetExtendedStyle(CBES_EX_NOSIZELIMIT, CBES_EX_NOSIZELIMIT);
    LoadImages();
    m_dropTarget.Register(this);
    return TRUE;
}

void CSearchBar::LoadImages()
{
    CMainFrame* pMain = g_pMainFrame;
    if (m_wndCombo.m_hWnd) {
        // The control lets go of the list before it is deleted, so it never draws from a dead
        // handle.
        m_wndCombo.SetImageList(nullptr);
        m_imgCombo.DeleteImageList();
        if (pMain && !pMain->m_bComboShowIcon) {
            m_wndCombo.SetExtendedStyle(kNoEditImage, kNoEditImage);
        } else {
            // The first argument is the mask, so a value of 0 clears both flags and the edit field
            // shows its image again.
            m_wndCombo.SetExtendedStyle(kNoEditImage, 0);
            if (LoadSkinImages(m_imgCombo, "SearchBar.bmp", 2))
                m_wndCombo.SetImageList(&m_imgCombo);
        }
    }

    CSearchEngineList* pList = pMain ? &pMain->m_listSearchEngine : nullptr;
    int n = pList ? pList->GetIconButtonCount() : 0;
    GetToolBarCtrl().SetImageList(nullptr);
    if (!LoadSkinImages(m_imgButtons, "SearchBar.bmp", n > 0 ? n + 5 : 4))
        return;
    // The strip has four pictures; engine icons follow from 4 whatever it held.
    ::ImageList_SetImageCount(m_imgButtons, 4);
    // Only engines that have commands get a button, so only theirs an image.
    for (INT_PTR i = 0; pList && i < pList->GetCount() && i < kSearchEngineCommandCount; i++) {
        SearchEngineEntry* pEngine = pList->GetAt(i);
        if (pEngine->strIcon.IsEmpty())
            continue;
        CString strPath = pEngine->strIcon;
        // A path starting with ".\" is relative to the program's folder: ".\icons\a.ico" becomes
        // m_strAppDir followed by "icons\a.ico".
        if (strPath.Left(2) == ".\\")
            strPath = theApp.m_strAppDir + strPath.Mid(2);
        HICON hIcon = (HICON)::LoadImageA(nullptr, strPath, IMAGE_ICON, 16, 16, LR_LOADFROMFILE);
        if (!hIcon) {
            // Emptying the path makes RebuildButtons leave this engine out too. Otherwise its
            // button would take the next engine's picture and shift all that follow.
            pEngine->strIcon.Empty();
            pList->m_nIconCount--;
            continue;
        }
        // The image list keeps its own copy, so the icon is destroyed straight afterwards.
        m_imgButtons.Add(hIcon);
        ::DestroyIcon(hIcon);
    }
    GetToolBarCtrl().SetImageList(&m_imgButtons);
}

void CSearchBar::RebuildButtons()
{
    // Deleting index 0 moves the rest down, so the loop empties the bar from the front.
    while (GetCount() > 0)
        SendMessage(TB_DELETEBUTTON, 0);
    std::vector<TBBUTTON> buttons;
    // Holds the combo's place; 200 is only a starting width until OnSize sets the real one.
    buttons.push_back(Separator(200));
    buttons.push_back(Button(0, ID_SEARCHBAR_SEARCH, TBSTYLE_BUTTON | TBSTYLE_DROPDOWN));
    buttons.push_back(Separator());
    CSearchEngineList* pList = g_pMainFrame ? &g_pMainFrame->m_listSearchEngine : nullptr;
    int k = 0;
    for (INT_PTR i = 0; pList && i < pList->GetCount() && i < kSearchEngineCommandCount; i++) {
        // The picture number counts buttons while the command keeps the list index. With icons on
        // engines 0 and 2 only, the pictures are 4 and 5 and the commands ID_SEARCH_ENGINE_FIRST +
        // 0 and + 2, so OnEngineTip can find the engine by subtraction.
        if (!pList->GetAt(i)->strIcon.IsEmpty())
            buttons.push_back(Button(4 + k++, ID_SEARCH_ENGINE_FIRST + (UINT)i));
    }
    // Without engine buttons this would put two separators side by side.
    if (k > 0)
        buttons.push_back(Separator());
    buttons.push_back(Button(2, ID_TOOLS_HIGHLIGHT));
    buttons.push_back(Button(3, ID_TOOLS_FIND_IN_PAGE));
    SendMessage(TB_ADDBUTTONS, (WPARAM)buttons.size(), (LPARAM)buttons.data());
}

void CSearchBar::OnSize(UINT, int cx, int)
{
    Default();
    int nCount = GetCount();
    if (!m_wndCombo.m_hWnd || nCount < 2)
        return;
    int nWidth = cx;
    if (g_pMainFrame && g_pMainFrame->m_bShowSearchBarButton) {
        CRect rcFirst, rcLast;
        GetItemRect(1, &rcFirst);
        GetItemRect(nCount - 1, &rcLast);
        // Subtracts the span of everything after the combo, whatever the combo's present width: in
        // a bar 600 wide with buttons from 204 to 344, the combo gets 460.
        nWidth -= rcLast.right - rcFirst.left;
    }
    if (nWidth < 0)
        nWidth = 0;
    // For a separator the last argument is its width; it has to equal the combo's, or the buttons
    // would be covered or leave a gap.
    SetButtonInfo(0, ID_SEPARATOR, TBBS_SEPARATOR, nWidth);
    // A combo's window height is the height of its dropped list too: the
    // bar's height would leave the list no room for an item.
    m_wndCombo.SetWindowPos(nullptr, 0, 0, nWidth, kComboDropHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    if (!m_wndCombo.IsWindowVisible())
        m_wndCombo.ShowWindow(SW_SHOW);
}

void CSearchBar::OnDestroy()
{
    // Revoked while the window still exists.
    m_dropTarget.Revoke();
    CToolBar::OnDestroy();
}

BOOL CSearchBar::OnEngineTip(UINT, NMHDR* pNMHDR, LRESULT* pResult)
{
    CSearchEngineList* pList = g_pMainFrame ? &g_pMainFrame->m_listSearchEngine : nullptr;
    INT_PTR nEngine = (INT_PTR)pNMHDR->idFrom - ID_SEARCH_ENGINE_FIRST;
    if (!pList || nEngine < 0 || nEngine >= pList->GetCount())
        return FALSE;
    // Kept in a member because the ANSI branch hands out a pointer to it that is read after this
    // handler returns.
    m_strTip = pList->GetAt(nEngine)->strName;
    if (pNMHDR->code == TTN_NEEDTEXTW) {
        auto* pInfo = reinterpret_cast<NMTTDISPINFOW*>(pNMHDR);
        CWideString wide = MultiByteToWideString(m_strTip);
        // Leaves one place for the terminating zero; a longer name is cut to fit szText.
        const size_t nMax = sizeof(pInfo->szText) / sizeof(pInfo->szText[0]) - 1;
        size_t n = wide.size() < nMax ? wide.size() : nMax;
        for (size_t i = 0; i < n; i++)
            pInfo->szText[i] = (WCHAR)wide[i];
        pInfo->szText[n] = 0;
        pInfo->lpszText = pInfo->szText;
        pInfo->hinst = nullptr;
    } else {
        auto* pInfo = reinterpret_cast<NMTTDISPINFOA*>(pNMHDR);
        pInfo->lpszText = const_cast<LPSTR>((LPCTSTR)m_strTip);
        pInfo->hinst = nullptr;
    }
    *pResult = 0;
    return TRUE;
}
