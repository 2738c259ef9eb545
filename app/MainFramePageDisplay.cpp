// How the current page is shown and the browser settings the program keeps
// for the user: encodings, text size, the page background colour, the
// browser's own commands (view source, Internet options), the registry
// switches (encoding auto-select, offline, animations, Flash) and the two
// outside programs (Internet Explorer, the synchronization manager).
#include "app/MainFrm.h"

#include "app/ChildFrm.h"
#include "app/Utility.h"
#include "app/core/FrameCommandRules.h"
#include "app/core/PageDisplay.h"
#include "engine/PageEngine.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "win/CommonDialogs.h"

#include <wininet.h>

namespace {

// The browser control's refresh level that reloads only what expired.
const int kRefreshIfExpired = 1;

// Null stands both for no open page and for a frame without a view, so the callers need a single
// test.
CPellbrookView* ActivePage(CMainFrame* pMain)
{
    CChildFrame* pFrame = pMain->GetActiveChildFrame();
    return pFrame ? pFrame->m_pView : nullptr;
}

// cr goes in as the dialog's first colour and is overwritten only on OK; after a cancel the
// caller's value is unchanged.
BOOL ChooseColorBox(CWnd* pOwner, COLORREF& cr)
{
    CColorDialog dlg(cr, CC_FULLOPEN, pOwner);
    if (dlg.DoModal() != IDOK)
        return FALSE;
    cr = dlg.GetColor();
    return TRUE;
}

// WinINet may go on with the settings it has already read; this tells it that the registry values
// have changed.
void InternetSettingsChanged()
{
    ::InternetSetOptionA(nullptr, INTERNET_OPTION_SETTINGS_CHANGED, nullptr, 0);
}

void Repaint(CComboBoxEx* pCombo)
{
    // The edit control inside the combo is what gets invalidated. A null combo, or one without a
    // window, is passed over, so callers need not test for it.
    CEdit* pEdit = pCombo && pCombo->m_hWnd ? pCombo->GetEditCtrl() : nullptr;
    if (pEdit && pEdit->m_hWnd)
        ::InvalidateRect(pEdit->m_hWnd, nullptr, TRUE);
}

} // namespace

// The handlers reach the dialog and the WinINet call only through these two pointers. A
// replacement for the first must keep its contract: FALSE means cancelled, with cr untouched.
BOOL (*CMainFrame::s_pfnChooseColor)(CWnd* pOwner, COLORREF& cr) = ChooseColorBox;
void (*CMainFrame::s_pfnInternetSettingsChanged)() = InternetSettingsChanged;

// ---- encodings

void CMainFrame::OnEncoding(UINT nID)
{
    // Without a document the command ends here, before the tick moves or m_nDefaultCharSet
    // changes.
    CPellbrookView* pView = ActivePage(this);
    PagePtr<IPageDocument> pDoc = pView ? pView->GetHtmlDocument() : nullptr;
    if (!pDoc)
        return;
    // A command without a charset name skips the reload but still takes the tick below.
    if (LPCTSTR lpszCharset = EncodingCharset(nID)) {
        // A document that refuses the charset by throwing does not stop the command: the reload
        // and the menu tick follow all the same.
        try {
            pDoc->SetCharset(lpszCharset);
        } catch (...) {
        }
        pView->Refresh2(kRefreshIfExpired);
    }
    // The old tick has to go while m_nDefaultCharSet still names it; after the assignment below,
    // two encodings would stay ticked. Zero means there is no earlier item to clear.
    if (CMenu* pMenu = GetMainMenu())
        if (pMenu->m_hMenu && m_nDefaultCharSet)
            pMenu->CheckMenuItem((UINT)m_nDefaultCharSet, MF_BYCOMMAND | MF_UNCHECKED);
    m_nDefaultCharSet = (int)nID;
    CheckEncodingMenu(m_nDefaultCharSet);
}

void CMainFrame::CheckEncodingMenu(int nCommand)
{
    // This sets a tick and never clears one, so the caller must untick the earlier item first, as
    // OnEncoding does.
    CMenu* pMenu = GetMainMenu();
    if (pMenu && pMenu->m_hMenu)
        pMenu->CheckMenuItem((UINT)nCommand, MF_BYCOMMAND | MF_CHECKED);
}

void CMainFrame::OnViewEncodeAutoSelect()
{
    DWORD dwValue = 0;
    // A value that cannot be read is not written either, so there is no first value made here. The
    // page is reloaded in both cases.
    if (RegGetPlaceDword(RegistryPlaces::AutoDetect, dwValue))
        RegSetPlaceDword(RegistryPlaces::AutoDetect, ToggledAutoDetect(dwValue));
    if (CPellbrookView* pView = ActivePage(this))
        pView->Refresh2(kRefreshIfExpired);
}

void CMainFrame::OnUpdateViewEncodeAutoSelect(CCmdUI* pCmdUI)
{
    DWORD dwValue = 0;
    // When the read fails, the item keeps the tick it had.
    if (RegGetPlaceDword(RegistryPlaces::AutoDetect, dwValue))
        pCmdUI->SetCheck(dwValue != 0 ? 1 : 0);
}

// ---- the registry switches

void CMainFrame::OnFileWorkOffline()
{
    DWORD dwValue = 0;
    // Unlike the auto-select switch, a failed read does not end the command: ToggledOffline is
    // told of it through bRead and still gives a value to write.
    bool bRead = RegGetPlaceDword(RegistryPlaces::GlobalUserOffline, dwValue);
    // WinINet is notified only after a successful write, since otherwise it has nothing new to
    // pick up.
    if (RegSetPlaceDword(RegistryPlaces::GlobalUserOffline, ToggledOffline(bRead, dwValue)))
        s_pfnInternetSettingsChanged();
}

void CMainFrame::OnUpdateFileWorkOffline(CCmdUI* pCmdUI)
{
    DWORD dwValue = 0;
    // The registry is read again at each update, so a change made by another program shows in the
    // tick too.
    bool bRead = RegGetPlaceDword(RegistryPlaces::GlobalUserOffline, dwValue);
    SetCmdUICheck(pCmdUI, OfflineTicked(bRead, dwValue) ? 1 : 0);
}

void CMainFrame::OnToolsDlctlNoAnimations()
{
    CString strValue;
    // This switch is held as text, not as a DWORD. Only the stored value changes here; the open
    // page is not reloaded.
    bool bRead = RegGetPlaceString(RegistryPlaces::PlayAnimations, strValue);
    RegSetPlaceString(RegistryPlaces::PlayAnimations, ToggledPlayAnimations(bRead, strValue));
}

void CMainFrame::OnUpdateToolsDlctlNoAnimations(CCmdUI* pCmdUI)
{
    CString strValue;
    bool bRead = RegGetPlaceString(RegistryPlaces::PlayAnimations, strValue);
    pCmdUI->SetCheck(PlayAnimationsTicked(bRead, strValue) ? 1 : 0);
}

void CMainFrame::OnToolsDlctlNoFlash()
{
    // Writing the machine's key needs rights the user may not have: a
    // refusal leaves the flags as they were.
    DWORD dwValue = 0;
    bool bRead = RegGetPlaceDword(RegistryPlaces::FlashCompatibility, dwValue);
    RegSetPlaceDword(RegistryPlaces::FlashCompatibility, ToggledFlashFlags(bRead, dwValue));
}

void CMainFrame::OnUpdateToolsDlctlNoFlash(CCmdUI* pCmdUI)
{
    DWORD dwValue = 0;
    // The tick comes from what the registry holds and not from the last click, so after a refused
    // write it stays as it was.
    bool bRead = RegGetPlaceDword(RegistryPlaces::FlashCompatibility, dwValue);
    pCmdUI->SetCheck(FlashBlocked(bRead, dwValue) ? 1 : 0);
}

// ---- text size

void CMainFrame::OnViewTextSizeLevel(UINT nID)
{
    // A negative size marks a command that is no text size level; it is turned down before
    // anything is stored.
    int nSize = TextSizeOfCommand(nID);
    CPellbrookView* pView = ActivePage(this);
    if (nSize < 0 || !pView)
        return;
    // The view and the global both keep the level, while the browser gets the zoom number
    // TextSizeZoom makes of it. The two scales must not be mixed.
    pView->m_nTextSize = nSize;
    g_nDefFontSize = nSize;
    VARIANT vaZoom;
    ::VariantInit(&vaZoom);
    vaZoom.vt = VT_I4;
    vaZoom.lVal = TextSizeZoom(nSize);
    pView->ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, &vaZoom, nullptr);
}

// ---- the background colour

void CMainFrame::ApplyBackgroundColor(CPellbrookView* pView, LPCTSTR lpszColor)
{
    if (!pView)
        return;
    // A page without a document or body, or one that throws, is passed over without a report, so
    // one such page cannot stop the loop in OnToolsBkcolorAll.
    try {
        PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
        PagePtr<IPageElement> pBody = pDoc ? pDoc->GetBody() : nullptr;
        if (!pBody)
            return;
        // The background picture is removed first, because it would be drawn over the colour.
        pBody->SetBackground("");
        pBody->SetBgColor(lpszColor);
    } catch (...) {
    }
}

void CMainFrame::SetPageBackground(CChildFrame* pFrame)
{
    // The frame is given by the caller, so a page that is not in front can be coloured as well.
    // g_bAutoSetBG is not looked at here: testing it is the caller's part.
    if (pFrame)
        ApplyBackgroundColor(pFrame->m_pView, m_strBGColor);
}

void CMainFrame::OnToolsBkcolorSet()
{
    // The dialog works on a copy, so a cancel leaves both the stored colour and its text alone.
    COLORREF cr = m_crBackground;
    if (!s_pfnChooseColor(this, cr))
        return;
    m_crBackground = cr;
    // The number and its text must change together: the dialog starts from the first, the pages
    // are given the second.
    m_strBGColor = FormatBackgroundColor((DWORD)cr);
    OnToolsBkcolorCurrent();
}

void CMainFrame::OnToolsBkcolorCurrent()
{
    ApplyBackgroundColor(ActivePage(this), m_strBGColor);
}

void CMainFrame::OnToolsBkcolorAll()
{
    // The count goes into the member that the status template's 'I' field shows, not into a local.
    // Without a tab bar it is zero and the loop does not run.
    m_nTabCount = m_wndTabBar.m_hWnd ? m_wndTabBar.GetItemCount() : 0;
    for (int i = 0; i < m_nTabCount; i++)
        if (CChildFrame* pFrame = GetTabFrame(i))
            ApplyBackgroundColor(pFrame->m_pView, m_strBGColor);
}

void CMainFrame::OnToolsBkcolorAuto()
{
    g_bAutoSetBG = !g_bAutoSetBG;
}

void CMainFrame::OnUpdateToolsBkcolorAuto(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(g_bAutoSetBG ? 1 : 0);
}

// ---- the browser's own commands

HRESULT CMainFrame::ExecWebBrowserCmd(int nCmdID, CPellbrookView* pView)
{
    // Having no view or no document gives 0, the same as S_OK, so success does not prove that the
    // command ran. An exception gives E_FAIL.
    if (!pView)
        return 0;
    try {
        PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
        if (!pDoc)
            return 0;
        // The number is a command of the CGID_IWebBrowser group: OnViewSource sends 2,
        // OnToolsInternetOptions sends 3.
        return pDoc->Exec(&CGID_IWebBrowser, (DWORD)nCmdID, 0, nullptr, nullptr);
    } catch (...) {
        return E_FAIL;
    }
}

void CMainFrame::OnViewSource()
{
    if (CPellbrookView* pView = ActivePage(this))
        ExecWebBrowserCmd(2, pView);
}

void CMainFrame::OnToolsInternetOptions()
{
    // The dialog is opened by the page's own document, so without a page there is nothing to send
    // the command to.
    CPellbrookView* pView = ActivePage(this);
    if (!pView)
        return;
    // The result is not tested: the settings are read again whether or not the dialog came up.
    ExecWebBrowserCmd(3, pView);
    // The dialog may have changed the start page, the proxy and the colours.
    GetIEStartPage(m_strHomePage);
    ReadIEProxy();
    Repaint(m_pAddressCombo);
    Repaint(m_pSearchCombo);
    RebuildToolbar(FALSE);
}

// ---- outside programs

void CMainFrame::OnToolsSynchronize()
{
    s_pfnRunProgram("mobsync.exe", nullptr);
}

void CMainFrame::OnToolsOpenInIE()
{
    // The right-clicked tab's page from the tab menu, else the active one.
    CChildFrame* pFrame = g_nTabCommandTarget == 1 ? GetTabFrame(m_nClickedTab) : GetActiveChildFrame();
    // A clicked tab without a frame is treated like having no active page: nothing is started.
    CPellbrookView* pView = pFrame ? pFrame->m_pView : nullptr;
    if (!pView)
        return;
    CString strUrl;
    pView->GetLocationURL(strUrl);
    // The address is the page's: one argument, whatever it holds.
    s_pfnRunProgram("IEXPLORE.EXE", QuoteCommandArgument(strUrl));
}
