// The search commands: the Search button, the engines' commands, filling a
// template and opening its pages, and the keyword toggles.
#include "app/MainFrm.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/Language.h"
#include "chrome/AddressBar.h"
#include "pages/PellbrookView.h"
#include "pages/core/SearchRules.h"
#include "res/resource.h"

namespace {

// GetKeyState sets the high bit of its short result while the key is down, which makes the value
// negative.
bool KeyDown(int vk)
{
    return ::GetKeyState(vk) < 0;
}

CEdit* SearchEdit(CComboBoxEx* pCombo)
{
    return pCombo && pCombo->m_hWnd ? pCombo->GetEditCtrl() : nullptr;
}

} // namespace

void CMainFrame::OnSearchButton()
{
    // The mode counts for one press: it is read here and set back to 0 at the end, whichever
    // action was taken.
    int nMode = m_nSearchMode;
    // A plain press takes the keyword from the search box (source 1). With another mode the source
    // stays as it was set before.
    if (nMode == 0)
        g_nSearchKeywordSource = 1;
    switch (DecideSearchButton(nMode, KeyDown(VK_CONTROL), KeyDown(VK_SHIFT))) {
    case SearchButtonAction::SearchChecked:
        // Zero stands for no single engine, so the search goes to the checked ones.
        OnSearchEngine(0);
        break;
    case SearchButtonAction::Find:
        OnFindInPage();
        break;
    case SearchButtonAction::Highlight:
        OnHighlightKeyword();
        break;
    case SearchButtonAction::None:
        break;
    }
    m_nSearchMode = 0;
}

// Picks the keyword by its source: 3 is the dragged or selected text in g_strDragText, 2 is the
// address box, and other values mean the search box. It then either changes an engine's check,
// searches with one engine, or searches with the checked ones.
void CMainFrame::OnSearchEngine(UINT nID)
{
    if (m_listSearchEngine.GetCount() == 0) {
        LngMessageBox(IDS_NO_SEARCH_ENGINE, MB_OK | MB_ICONINFORMATION);
        return;
    }
    SearchEngineCommand command = DecodeSearchEngineCommand(nID);
    if (command.fromTextMenu)
        g_nSearchKeywordSource = 3;

    CString strKeyword;
    if (g_nSearchKeywordSource == 3 || g_nSearchKeywordSource == 2) {
        strKeyword = g_nSearchKeywordSource == 3 ? g_strDragText : GetComboEditText(m_pAddressCombo);
        strKeyword.Trim();
        if (!strKeyword.IsEmpty())
            SetSearchText(strKeyword);
    } else if (m_pSearchCombo && m_pSearchCombo->m_hWnd) {
        strKeyword = GetComboEditText(m_pSearchCombo);
    }
    // The source is used up by this command, so the next one starts from the search box again.
    g_nSearchKeywordSource = 1;
    strKeyword.Trim();
    AddSearchKeyword(strKeyword);

    CEdit* pSearchEdit = SearchEdit(m_pSearchCombo);
    if (nID >= kSearchEngineCommandFirst) {
        // The index comes from a command ID and may not fit the list: with three engines only 0 to
        // 2 pass.
        if (command.engine < 0 || command.engine >= m_listSearchEngine.GetCount())
            return;
        SearchEngineEntry* pEngine = m_listSearchEngine.GetAt(command.engine);
        switch (DecideEngineClick(KeyDown(VK_CONTROL), KeyDown(VK_SHIFT))) {
        case EngineClickAction::ToggleCheck:
            // Changing a check box is not a search, so both of these cases return with the focus
            // in the search box, ready for typing.
            pEngine->bChecked = pEngine->bChecked ? 0 : 1;
            if (pSearchEdit)
                pSearchEdit->SetFocus();
            return;
        case EngineClickAction::OnlyThis:
            for (INT_PTR i = 0; i < m_listSearchEngine.GetCount(); i++)
                m_listSearchEngine.GetAt(i)->bChecked = 0;
            pEngine->bChecked = 1;
            if (pSearchEdit)
                pSearchEdit->SetFocus();
            return;
        case EngineClickAction::Search:
            RunSearch(strKeyword, pEngine->strUrl);
            break;
        }
    } else {
        // A separator has no address to open, whatever its check box says.
        for (INT_PTR i = 0; i < m_listSearchEngine.GetCount(); i++) {
            const SearchEngineEntry* p = m_listSearchEngine.GetAt(i);
            // Several engines may be checked; each opens its own pages for the same keyword.
            if (p->bChecked && p->strName != "--")
                RunSearch(strKeyword, p->strUrl);
        }
    }

    // After a search the keyboard goes to the page, but only if it was still in the search box.
    if (pSearchEdit && ::GetFocus() == pSearchEdit->m_hWnd) {
        CChildFrame* pFrame = GetActiveChildFrame();
        if (pFrame && pFrame->m_pView && pFrame->m_pView->m_hWnd)
            pFrame->m_pView->SetFocus();
    }
}

void CMainFrame::RunSearch(CString strKeyword, CString strUrlTemplate)
{
    // One template can give several addresses, and each that is not empty is opened by its own
    // OpenUrl call.
    for (const CString& strUrl : ExpandSearchTemplate(strKeyword, strUrlTemplate)) {
        if (!strUrl.IsEmpty())
            OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, strUrl, nullptr, FALSE);
    }
}

void CMainFrame::OnSearchSelectedText()
{
    CString strText;
    GetSelectedText(strText);
    strText.Trim();
    if (!strText.IsEmpty())
        SetSearchText(strText);
    // With nothing selected the search box keeps its text, and the search is still started.
    // Posting lets this handler finish first.
    PostMessage(WM_COMMAND, ID_SEARCHBAR_SEARCH);
}

void CMainFrame::OnNotSaveKeyword()
{
    m_bNotSaveKeyword = !m_bNotSaveKeyword;
}

void CMainFrame::OnUpdateNotSaveKeyword(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bNotSaveKeyword ? 1 : 0);
}

void CMainFrame::OnDeleteKeyword()
{
    // Deletes nothing itself: it sets the start page, which must be done before the options are
    // opened.
    g_nOptionsStartPage = 3;
    OnToolsOptions();
}
