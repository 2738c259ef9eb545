// Drag actions: a short drag of an image, a link or selected text inside a
// page runs the action its kind and direction are set to. The page's drop
// target measures the drag and calls the three dispatchers here; the drag
// menus' commands and the codes' commands are the main frame's.
#include "app/MainFrm.h"

#include "app/ChildFrm.h"
#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "pages/InputDlg.h"
#include "pages/PellbrookView.h"
#include "pages/core/DragActionCodes.h"
#include "res/resource.h"

#include <shellapi.h>

// What the last drag carried. The drag commands arrive as WM_COMMAND with no room for arguments,
// so the dispatchers write here first and the handlers read it back.
CString g_strDragUrl;
CString g_strDragText;
int g_nDragKind = 0;

namespace {

BOOL RunProgram(LPCTSTR lpszFile, LPCTSTR lpszParameters)
{
    // ShellExecute reports success with a value above 32; smaller ones are error codes, such as 2
    // for a file that is not found.
    return (INT_PTR)::ShellExecuteA(nullptr, "open", lpszFile, lpszParameters, nullptr, SW_SHOWNORMAL) > 32;
}

CString LoadText(UINT nID)
{
    CString str;
    LoadLngString(str, nID);
    return str;
}

// Holds a setting at a value for the length of one call.
template <class T>
class CHeldValue {
public:
    // The initialisers run before the body, so m_saved has the old value by the time m_value is
    // overwritten. The destructor puts it back on every way out, exceptions included; only code
    // that runs within the holder's scope sees the held value.
    CHeldValue(T& value, T held) : m_value(value), m_saved(value) { m_value = held; }
    ~CHeldValue() { m_value = m_saved; }

private:
    T& m_value;
    T m_saved;
};

} // namespace

// Programs are started through this pointer, which can be set to another function with the same
// contract: TRUE when the program started.
BOOL (*CMainFrame::s_pfnRunProgram)(LPCTSTR lpszFile, LPCTSTR lpszParameters) = RunProgram;
// While null, Windows tracks the menu. A function set here must return the chosen command, or 0
// for none.
int (*CMainFrame::s_pfnTrackDragMenu)(CMenu* pMenu, CPoint ptScreen, CWnd* pOwner) = nullptr;

// ---- the dispatchers ----------------------------------------------------------------------

void CMainFrame::OnDragImage(int nAction)
{
    // The caller passes no address, so it is read from the page at the last click; it is empty
    // when no IMG element is there.
    g_strDragUrl = GetImageSrcAtPoint(m_ptLastClick);
    g_nDragKind = DRAG_KIND_IMAGE;
    RunDragCommand(DragImageCommand(nAction), IDR_MENU_DRAG_IMAGE);
}

void CMainFrame::OnDragLink(int nAction, CString strUrl, CString strText)
{
    g_strDragUrl = strUrl;
    g_strDragText = strText;
    g_nDragKind = DRAG_KIND_LINK;
    RunDragCommand(DragLinkCommand(nAction), IDR_MENU_DRAG_LINK);
}

void CMainFrame::OnDragText(int nAction, CString strText)
{
    // The text goes into both strings because commands shared by all kinds, such as OnDragOpen and
    // OnDragSearch, read g_strDragUrl, while OnDragFindInPage reads g_strDragText.
    g_strDragUrl = strText;
    g_strDragText = strText;
    g_nDragKind = DRAG_KIND_TEXT;
    RunDragCommand(DragTextCommand(nAction), IDR_MENU_DRAG_TEXT);
}

// A command of 0 does nothing. SendMessage returns only after the handler has finished, so the
// handler sees the strings of this drag.
void CMainFrame::RunDragCommand(UINT nCommand, UINT nMenu)
{
    if (nCommand == DRAG_CODE_MENU)
        ShowDragMenu(nMenu);
    else if (nCommand)
        SendMessage(WM_COMMAND, nCommand);
}

void CMainFrame::ShowDragMenu(UINT nMenu)
{
    CMenu menu;
    if (!menu.LoadMenu(nMenu))
        return;
    // LoadMenu gives a menu bar, and only its first submenu can be tracked as a popup. That
    // submenu belongs to menu and is destroyed with it.
    CMenu* pPopup = menu.GetSubMenu(0);
    if (!pPopup)
        return;
    if (theApp.m_bUseLngFile) {
        const char* pszSection = nMenu == IDR_MENU_DRAG_IMAGE ? "MenuDragImage"
                                 : nMenu == IDR_MENU_DRAG_LINK ? "MenuDragLink"
                                                               : "MenuDragText";
        // Done before the submenus are filled below, so only the entries from the resource are
        // translated.
        TranslateMenu(&menu, pszSection);
    }
    if (nMenu == IDR_MENU_DRAG_LINK) {
        // Found by position, counted from 0 with separators included, so this number and the menu
        // resource must change together. An entry without a submenu gives null and is skipped.
        if (CMenu* pGroups = pPopup->GetSubMenu(11))
            FillAddToGroupMenu(pGroups, FALSE);
        g_nTabCommandTarget = 2;
    } else if (nMenu == IDR_MENU_DRAG_TEXT) {
        if (CMenu* pSearch = pPopup->GetSubMenu(14))
            BuildSearchAllMenu(pSearch);
    }
    CPoint pt;
    ::GetCursorPos(&pt);
    // The replacement only returns a choice, so the command is sent from here.
    if (s_pfnTrackDragMenu) {
        int nCommand = s_pfnTrackDragMenu(pPopup, pt, this);
        if (nCommand)
            SendMessage(WM_COMMAND, (WPARAM)nCommand);
        return;
    }
    // Without TPM_RETURNCMD, Windows itself delivers the choice to this window as WM_COMMAND.
    pPopup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, this);
}

// The point is in the page's client coordinates. Only the element found there counts: a missing
// view, document or element, or another tag, gives an empty string.
CString CMainFrame::GetImageSrcAtPoint(CPoint pt)
{
    CChildFrame* pFrame = GetActiveChildFrame();
    CPellbrookView* pView = pFrame ? pFrame->m_pView : nullptr;
    if (!pView)
        return CString();
    PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
    PagePtr<IPageElement> pElement = pDoc ? pDoc->ElementFromPoint(pt.x, pt.y) : PagePtr<IPageElement>();
    if (!pElement || pElement->GetTagName() != "IMG")
        return CString();
    return pElement->GetSrc();
}

void CMainFrame::ClickAtDragPoint(int nOpenFlags)
{
    CChildFrame* pFrame = GetActiveChildFrame();
    CPellbrookView* pView = pFrame ? pFrame->m_pView : nullptr;
    if (!pView)
        return;
    // All three fields are set before the click is posted, because the view handles it later, from
    // the message queue.
    pView->m_liLastClick = CPellbrookView::s_pfnNow();
    pView->m_bClickPending = TRUE;
    pView->m_nOpenFlags = nOpenFlags;
    PostClickAtDragPoint(pView, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON);
}

void CMainFrame::PostClickAtDragPoint(CPellbrookView* pView, UINT nDown, UINT nUp, WPARAM wDownKeys)
{
    CPoint pt = m_ptLastClick;
    pView->ClientToScreen(&pt);
    // The window under the point may be a child of the view with its own origin, so the point goes
    // to screen coordinates and then into that window's.
    HWND hWnd = ::WindowFromPoint(pt);
    if (!hWnd)
        return;
    ::ScreenToClient(hWnd, &pt);
    ::PostMessageA(hWnd, nDown, wDownKeys, MAKELPARAM(pt.x, pt.y));
    ::PostMessageA(hWnd, nUp, 0, MAKELPARAM(pt.x, pt.y));
}

// ---- the drag commands --------------------------------------------------------------------

void CMainFrame::OnDragShowUrl()
{
    SetStatusText(g_strDragUrl);
}

void CMainFrame::OnDragOpen()
{
    // Only a link takes the link path; an image's address is opened the same way as dragged text.
    if (g_nDragKind == DRAG_KIND_LINK)
        OpenDraggedLink(g_strDragUrl, OPENFLAG_NEWWINDOW);
    else
        OpenDraggedText(g_strDragUrl, FALSE);
}

void CMainFrame::OnDragOpenForeground()
{
    if (g_nDragKind == DRAG_KIND_LINK)
        OpenDraggedLink(g_strDragUrl, OPENFLAG_FOREGROUND);
    else
        OpenDraggedText(g_strDragUrl, TRUE);
}

void CMainFrame::OnDragOpenBackground()
{
    if (g_nDragKind == DRAG_KIND_LINK) {
        OpenDraggedLink(g_strDragUrl, OPENFLAG_BACKGROUND);
        return;
    }
    // OpenDraggedText is given no background flag, so the setting is held at FALSE for the call
    // and then restored.
    CHeldValue<BOOL> held(m_bActiveNew, FALSE);
    OpenDraggedText(g_strDragUrl, FALSE);
}

void CMainFrame::OnDragOpenOtherSide()
{
    if (g_nDragKind == DRAG_KIND_LINK) {
        OpenDraggedLink(g_strDragUrl, OPENFLAG_NEWWINDOW | OPENFLAG_OTHERSIDE);
        return;
    }
    // Right after the current tab becomes right before it, and the reverse.
    CHeldValue<int> held(m_nNewSequence, m_nNewSequence == 1 ? 2 : 1);
    // A sequence of 1 is held at 2, and any other value at 1, until this method returns.
    OpenDraggedText(g_strDragUrl, FALSE);
}

void CMainFrame::OnDragOpenInIE()
{
    // Dragged text is one argument, whatever quotes or spaces it holds.
    s_pfnRunProgram("IEXPLORE.EXE", QuoteCommandArgument(g_strDragUrl));
}

void CMainFrame::OnDragOpenJumpUrl()
{
    OpenJumpUrl(g_strDragUrl);
}

void CMainFrame::OnDragOpenFtpUrl()
{
    if (!g_strDragUrl.IsEmpty())
        OpenFtpUrl(g_strDragUrl);
}

void CMainFrame::OnDragOpenSelectedLinks()
{
    SendMessage(WM_COMMAND, ID_FILE_NEW_SELECTED_LINKS);
}

void CMainFrame::EditDraggedText(UINT nPrompt, const CString& strText)
{
    CInputDlg dlg(this);
    dlg.m_strPrompt = LoadText(nPrompt);
    dlg.m_strText = strText;
    dlg.m_bOpenButton = TRUE;
    // Cancelling, or confirming an empty box, leaves g_strDragText as it was and opens nothing.
    if (dlg.DoModal() != IDOK || dlg.m_strText.IsEmpty())
        return;
    g_strDragText = dlg.m_strText;
    OpenDraggedText(dlg.m_strText, FALSE);
}

void CMainFrame::OnDragEditUrl()
{
    EditDraggedText(IDS_DRAG_URL, g_strDragUrl);
}

void CMainFrame::OnDragEditText()
{
    EditDraggedText(IDS_DRAG_TEXT, g_strDragText);
}

void CMainFrame::OnDragEditImageUrl()
{
    // Read afresh because the drag may have been of a link around the image, with g_strDragUrl
    // holding the link's address. Later commands then see the image's address.
    g_strDragUrl = GetImageSrcAtPoint(m_ptLastClick);
    OnDragEditUrl();
}

void CMainFrame::OnDragCopyUrl()
{
    CopyTextToClipboard(g_strDragUrl);
}

void CMainFrame::OnDragCopyText()
{
    CopyTextToClipboard(g_strDragText);
}

void CMainFrame::OnDragShowImage()
{
    CChildFrame* pFrame = GetActiveChildFrame();
    CPellbrookView* pView = pFrame ? pFrame->m_pView : nullptr;
    if (!pView)
        return;
    // The page's own context menu; its picture entry is the one with H.
    PostClickAtDragPoint(pView, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON);
    // One key press and its release; for letters the virtual key code is the capital letter
    // itself.
    INPUT keys[2] = {};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = 'H';
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, keys, sizeof(INPUT));
}

void CMainFrame::OnDragAddToFilter()
{
    if (g_nDragKind == DRAG_KIND_LINK) {
        // An image inside the link is offered rather than the link.
        CString strImage = GetImageSrcAtPoint(m_ptLastClick);
        // Replaced only when an image was found, so a plain text link keeps its own address.
        if (!strImage.IsEmpty())
            g_strDragUrl = strImage;
    }
    CInputDlg dlg(this);
    dlg.m_strPrompt = LoadText(IDS_DRAG_ADD_TO_FILTER);
    dlg.m_strText = g_strDragUrl;
    if (dlg.DoModal() != IDOK)
        return;
    // An empty entry would match nothing useful; the list is saved at once.
    AddUrlFilter(dlg.m_strText);
}

void CMainFrame::OnDragAddToFavorite()
{
    ShellAddFavorite(g_strDragUrl, DragFavoriteTitle(g_strDragText, g_strDragUrl));
}

void CMainFrame::OnDragLinkToCollector()
{
    // A link with the text "News" to address u becomes the line "News => u".
    AddCollectorLine(g_strDragText + " => " + g_strDragUrl + "\r\n", COLLECT_TEXT);
}

void CMainFrame::OnDragTextToCollector()
{
    AddCollectorLine(g_strDragText + "\r\n", COLLECT_TEXT);
}

void CMainFrame::SearchDraggedText(const CString& strText, int nSearchMode)
{
    if (strText.IsEmpty())
        return;
    // The command carries only its ID, so mode and text must be in place before it is sent. The
    // mode is not put back afterwards.
    m_nSearchMode = nSearchMode;
    SetSearchText(strText);
    SendMessage(WM_COMMAND, ID_SEARCH_GO);
}

void CMainFrame::OnDragSearch()
{
    // GetKeyState is negative while the key is down: with Shift held this searches in mode 4, as
    // OnDragHighlight does, otherwise in mode 1.
    SearchDraggedText(g_strDragUrl, ::GetKeyState(VK_SHIFT) < 0 ? 4 : 1);
}

void CMainFrame::OnDragHighlight()
{
    // Takes g_strDragText, so for a dragged link it works on the link's text, where OnDragSearch
    // takes its address.
    SearchDraggedText(g_strDragText, 4);
}

void CMainFrame::OnDragFindInPage()
{
    SearchDraggedText(g_strDragText, 2);
}
