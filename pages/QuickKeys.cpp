// The main frame's quick keys and URL aliases: F2 to F12 by their bindings
// or their built-in actions (decided in pages/core/QuickKeyRules), the Tools
// commands that switch and set both, the tab commands that give a page's
// address to a key or an alias, and the two profile sections.
#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "chrome/AddressBar.h"
#include "pages/AliasDlg.h"
#include "pages/KeyDlg.h"
#include "pages/PellbrookView.h"
#include "pages/core/PageRules.h"
#include "pages/core/QuickKeyRules.h"
#include "res/resource.h"

// RunQuickKey receives the bindings as a bare pointer and cannot see how many there are, so the
// array's length is compared with the rules' slot count here.
static_assert(QUICK_KEY_SLOTS == sizeof(CMainFrame::m_strShortcuts) / sizeof(CString),
              "one binding per quick key and the unused slot");

namespace {

// Gives null when the combo box is absent, has no window yet or has no edit control. Callers must
// test for that before they use the handle.
HWND ComboEditWindow(CComboBoxEx* pCombo)
{
    CEdit* pEdit = pCombo && pCombo->m_hWnd ? pCombo->GetEditCtrl() : nullptr;
    return pEdit ? pEdit->m_hWnd : nullptr;
}

// Lets RunQuickKey act on the main frame without knowing it. The frame pointer is borrowed:
// OnQuickKey makes the sink on its stack for a single key press, so the frame outlives it.
class CFrameQuickKeySink : public IQuickKeySink {
public:
    explicit CFrameQuickKeySink(CMainFrame* pMain) : m_pMain(pMain) {}

    bool HasActivePage() override { return m_pMain->GetActivePageView() != nullptr; }
    void NavigateActivePage(const CString& strUrl) override
    {
        // The view is looked up again here instead of being remembered from HasActivePage, so a
        // page that has gone in between is skipped.
        if (CPellbrookView* pView = m_pMain->GetActivePageView())
            pView->Navigate(strUrl);
    }
    void OpenPage(const CString& strUrl) override
    {
        m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, strUrl, nullptr, FALSE);
    }
    int GetNewSequence() override { return m_pMain->m_nNewSequence; }
    void SetNewSequence(int nSequence) override { m_pMain->m_nNewSequence = nSequence; }
    // Sending runs the command before the call returns; PostCommand only queues it, so it runs
    // after the current key handler is done.
    void SendCommand(unsigned nID) override { m_pMain->SendMessage(WM_COMMAND, nID); }
    void PostCommand(unsigned nID) override { m_pMain->PostMessage(WM_COMMAND, nID); }
    void FindInPage(bool bPrevious) override
    {
        CPellbrookView* pView = m_pMain->GetActivePageView();
        if (!pView)
            return;
        // The direction has to be on the view before the find starts, since OnFindInPage takes no
        // argument for it.
        pView->m_bFindPrevious = bPrevious ? TRUE : FALSE;
        m_pMain->OnFindInPage();
        // The find leaves the keyboard with the page, not in the search box.
        HWND hSearchEdit = ComboEditWindow(m_pMain->m_pSearchCombo);
        CChildFrame* pFrame = m_pMain->GetActiveChildFrame();
        // The focus moves only if the search box holds it now; a focus that is anywhere else stays
        // where it is.
        if (hSearchEdit && ::GetFocus() == hSearchEdit && pFrame)
            pFrame->FocusPage();
    }
    void FocusAddressBox() override { m_pMain->FocusAddressBox(); }
    void FocusSearchBox() override
    {
        if (HWND hEdit = ComboEditWindow(m_pMain->m_pSearchCombo))
            ::SetFocus(hEdit);
    }

private:
    CMainFrame* m_pMain;
};

} // namespace

void CMainFrame::OnQuickKey(UINT nID)
{
    // The settings are collected anew for each key press, and pBindings points at the frame's own
    // array, so a changed switch or binding counts from the next key.
    QuickKeySettings settings;
    settings.bUseSC = m_bUseSC != FALSE;
    settings.bUseIeKey = m_bUseIeKey != FALSE;
    settings.pBindings = m_strShortcuts;
    CFrameQuickKeySink sink(this);
    // Commands become slots counted from zero: ID_QUICKKEY_F2 gives 0 and the ID after it gives 1.
    RunQuickKey((int)nID - ID_QUICKKEY_F2, settings, sink);
}

void CMainFrame::OnToolsQuickKeyEnable()
{
    m_bUseSC = !m_bUseSC;
}

void CMainFrame::OnUpdateToolsQuickKeyEnable(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bUseSC ? 1 : 0);
}

void CMainFrame::OnToolsQuickKeySet()
{
    CKeyDlg dlg(this);
    dlg.DoModal();
}

void CMainFrame::OnToolsAliasEnable()
{
    m_bUseAlias = !m_bUseAlias;
}

void CMainFrame::OnUpdateToolsAliasEnable(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bUseAlias ? 1 : 0);
}

void CMainFrame::OnToolsAliasSet()
{
    // The dialog gets the frame's map itself, not a copy; the profile is written only after OK.
    CAliasDlg dlg(&m_mapAlias, this);
    if (dlg.DoModal() == IDOK)
        SaveAliases();
}

void CMainFrame::AssignQuickKey(const CString& strUrl)
{
    CKeyDlg dlg(this);
    dlg.m_strUrl = strUrl;
    dlg.DoModal();
}

// strAlias is only a suggestion that the user may change. The map and the profile are left alone
// if the dialog is cancelled or GetEntry finds no usable entry. An alias that already exists gets
// the new address, because SetAt replaces the value of a known key.
void CMainFrame::AssignAlias(const CString& strUrl, const CString& strAlias)
{
    CInputAliasDlg dlg(this);
    dlg.m_strUrl = strUrl;
    dlg.m_strAlias = strAlias;
    if (dlg.DoModal() != IDOK)
        return;
    CString alias, url;
    if (!dlg.GetEntry(alias, url))
        return;
    m_mapAlias.SetAt(alias, url);
    SaveAliases();
}

void CMainFrame::OnTabAssignQuickKey()
{
    CChildFrame* pFrame = GetTabFrame(m_nClickedTab);
    if (!pFrame || !pFrame->m_pView)
        return;
    AssignQuickKey(pFrame->m_pView->m_strUrl);
}

void CMainFrame::OnTabAssignAlias()
{
    CChildFrame* pFrame = GetTabFrame(m_nClickedTab);
    if (!pFrame || !pFrame->m_pView)
        return;
    // The page's title is offered as the alias.
    AssignAlias(pFrame->m_pView->m_strUrl, pFrame->m_strTitle);
}

void CMainFrame::LoadQuickKeys()
{
    LoadQuickKeyBindings(AfxGetApp()->m_pszProfileName, m_strShortcuts);
}

void CMainFrame::LoadAliases()
{
    LoadAliasSection(AfxGetApp()->m_pszProfileName, m_mapAlias);
}

BOOL CMainFrame::SaveAliases()
{
    if (SaveAliasSection(AfxGetApp()->m_pszProfileName, m_mapAlias))
        return TRUE;
    // A failed save is reported to the user, but the map in memory is not rolled back.
    CPellbrookApp::ReportSaveFailure(IDS_ALIAS_SAVE_FAILED);
    return FALSE;
}
