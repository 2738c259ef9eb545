// Find and highlight in the page: the search box's keyword looked for in the
// active page through its body's text range, stepping from one occurrence to
// the next or colouring them all; the two match options and the commands on
// the page's selected text.
#include "app/ChildFrm.h"
#include "app/Language.h"
#include "app/MainFrm.h"
#include "chrome/AddressBar.h"
#include "pages/PellbrookView.h"
#include "pages/core/FindStep.h"
#include "res/resource.h"

namespace {

// The rest of the page, however long it is.
const long kWholePage = 0x7FFFFFFF;

CPellbrookView* ActiveView(CMainFrame* pMain)
{
    CChildFrame* pFrame = pMain->GetActiveChildFrame();
    return pFrame ? pFrame->m_pView : nullptr;
}

// The text range over the page's body; NULL without a document or body.
PagePtr<IPageTextRange> BodyRange(CPellbrookView* pView)
{
    PagePtr<IPageDocument> pDoc = pView->GetHtmlDocument();
    if (!pDoc)
        return nullptr;
    PagePtr<IPageElement> pBody = pDoc->GetBody();
    return pBody ? pBody->CreateTextRange() : nullptr;
}

long MatchFlags(const CMainFrame* pMain)
{
    long nFlags = 0;
    if (pMain->m_bSearchMatchWhole)
        nFlags |= PAGE_FIND_WHOLEWORD;
    if (pMain->m_bSearchMatchCase)
        nFlags |= PAGE_FIND_MATCHCASE;
    return nFlags;
}

// The keyword of a find, a highlight or a count: the address box's text when
// the address bar asked (it then also stands in the search box), else the
// search box's; trimmed. The source is the search box again afterwards.
CString TakeKeyword(CMainFrame* pMain)
{
    CString strKeyword;
    if (g_nSearchKeywordSource == 2) {
        strKeyword = GetComboEditText(pMain->m_pAddressCombo);
        strKeyword.Trim();
        if (!strKeyword.IsEmpty() && pMain->m_pSearchCombo)
            SetComboEditText(pMain->m_pSearchCombo, strKeyword);
    } else {
        strKeyword = GetComboEditText(pMain->m_pSearchCombo);
    }
    g_nSearchKeywordSource = 1;
    strKeyword.Trim();
    return strKeyword;
}

// The keyword of a find or a highlight, put into the keyword history; empty,
// after the user is told so, when there is none.
CString CommandKeyword(CMainFrame* pMain)
{
    CString strKeyword = TakeKeyword(pMain);
    if (strKeyword.IsEmpty())
        LngMessageBox(IDS_INPUT_KEYWORD_FIRST);
    else
        pMain->AddSearchKeyword(strKeyword);
    return strKeyword;
}

// Walks the occurrences from the start of the body: each search looks on
// from the end of the last hit. fn(range, number from 0) returns false to
// stop; the result is the number of occurrences met.
template <class Fn>
int WalkOccurrences(IPageTextRange* pBody, const CString& strKeyword, long nFlags, Fn fn)
{
    PagePtr<IPageTextRange> pRange = pBody->Duplicate();
    if (!pRange)
        return 0;
    int n = 0;
    while (pRange->FindText(strKeyword, kWholePage, nFlags)) {
        if (!fn(pRange.get(), n))
            return n + 1;
        n++;
        pRange->Collapse(FALSE);
    }
    return n;
}

// The page's occurrences for the find step: the wanted one is selected and
// scrolled to the top.
class CPageOccurrences : public IFindOccurrences {
public:
    CPageOccurrences(IPageTextRange* pBody, const CString& strKeyword, long nFlags)
        : m_pBody(pBody), m_strKeyword(strKeyword), m_nFlags(nFlags)
    {
    }
    bool SelectOccurrence(int nWanted, int* pnWalked) override
    {
        bool bFound = false;
        int nWalked = WalkOccurrences(m_pBody, m_strKeyword, m_nFlags, [&](IPageTextRange* pRange, int n) {
            if (n != nWanted)
                return true;
            pRange->Select();
            pRange->ScrollIntoView(TRUE);
            bFound = true;
            return false;
        });
        if (!bFound)
            *pnWalked = nWalked;
        return bFound;
    }

private:
    IPageTextRange* m_pBody;
    CString m_strKeyword;
    long m_nFlags;
};

bool SearchBoxHasFocus(CMainFrame* pMain)
{
    HWND hFocus = ::GetFocus();
    HWND hCombo = pMain->m_pSearchCombo ? pMain->m_pSearchCombo->m_hWnd : nullptr;
    return hFocus && hCombo && (hFocus == hCombo || ::IsChild(hCombo, hFocus));
}

} // namespace

int CMainFrame::CountMatches()
{
    CString strKeyword = TakeKeyword(this);
    CPellbrookView* pView = ActiveView(this);
    if (strKeyword.IsEmpty() || !pView)
        return 0;
    PagePtr<IPageTextRange> pBody = BodyRange(pView);
    if (!pBody)
        return 0;
    return WalkOccurrences(pBody.get(), strKeyword, MatchFlags(this), [](IPageTextRange*, int) { return true; });
}

void CMainFrame::OnFindInPage()
{
    CPellbrookView* pView = ActiveView(this);
    if (!pView)
        return;
    CString strKeyword = CommandKeyword(this);
    if (strKeyword.IsEmpty())
        return;
    PagePtr<IPageTextRange> pBody = BodyRange(pView);
    if (!pBody)
        return;
    const long nFlags = MatchFlags(this);

    // A new keyword counts again; one that differs only in case keeps its
    // place while case does not matter.
    if (strKeyword != pView->m_strFindKeyword) {
        if (m_bSearchMatchCase || strKeyword.CompareNoCase(pView->m_strFindKeyword) != 0) {
            int nCount = WalkOccurrences(pBody.get(), strKeyword, nFlags, [](IPageTextRange*, int) { return true; });
            pView->m_nFindIndex = -1;
            pView->m_nFindLast = nCount > 0 ? nCount - 1 : 0;
        }
        pView->m_strFindKeyword = strKeyword;
    }
    if (::GetKeyState(VK_SHIFT) < 0)
        pView->m_bFindPrevious = TRUE;

    CPageOccurrences occurrences(pBody.get(), strKeyword, nFlags);
    FindStepResult result = StepFind(pView->m_nFindIndex, pView->m_nFindLast, pView->m_bFindPrevious, occurrences);
    CString strStatus;
    LoadLngString(strStatus, IDS_FIND_CURRENT_TOTAL);
    SetStatusText(strStatus + FindStepText(result));
}

void CMainFrame::OnHighlightKeyword()
{
    CChildFrame* pFrame = GetActiveChildFrame();
    CPellbrookView* pView = pFrame ? pFrame->m_pView : nullptr;
    if (!pView)
        return;
    CString strKeyword = CommandKeyword(this);
    if (strKeyword.IsEmpty())
        return;
    PagePtr<IPageTextRange> pBody = BodyRange(pView);
    if (!pBody)
        return;

    if (strKeyword != pView->m_strHighlightKeyword) {
        pView->m_strHighlightKeyword = strKeyword;
        pView->m_bHighlighted = FALSE;
    }
    const bool bTakeOff = pView->m_bHighlighted != FALSE;
    LPCTSTR pszBack = bTakeOff ? "" : "yellow";
    LPCTSTR pszFore = bTakeOff ? "" : "red";
    int nCount = WalkOccurrences(pBody.get(), strKeyword, MatchFlags(this), [&](IPageTextRange* pRange, int n) {
        pRange->ExecCommand("BackColor", FALSE, pszBack);
        pRange->ExecCommand("ForeColor", FALSE, pszFore);
        if (!bTakeOff && n == 0)
            pRange->ScrollIntoView(TRUE);
        return true;
    });

    CString strStatus;
    LoadLngString(strStatus, IDS_HIGHLIGHT_COUNT);
    CString strCount;
    strCount.Format("%s%d", bTakeOff && nCount > 0 ? "-" : "", nCount);
    SetStatusText(strStatus + strCount);
    if (SearchBoxHasFocus(this))
        pFrame->FocusPage();
    pView->m_bHighlighted = !pView->m_bHighlighted;
}

// ---- the match options --------------------------------------------------------------------

void CMainFrame::OnSearchMatchCase()
{
    m_bSearchMatchCase = !m_bSearchMatchCase;
    // The next find counts again under the new rule.
    if (CPellbrookView* pView = ActiveView(this))
        pView->m_strFindKeyword.Empty();
}

void CMainFrame::OnSearchMatchWhole()
{
    m_bSearchMatchWhole = !m_bSearchMatchWhole;
    if (CPellbrookView* pView = ActiveView(this))
        pView->m_strFindKeyword.Empty();
}

void CMainFrame::OnUpdateSearchMatchCase(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bSearchMatchCase ? 1 : 0);
}

void CMainFrame::OnUpdateSearchMatchWhole(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bSearchMatchWhole ? 1 : 0);
}

// ---- the selected text ---------------------------------------------------------------------

namespace {

// The selection into the search box and the Search button pressed in mode nMode.
void SearchSelection(CMainFrame* pMain, int nMode)
{
    CString strText;
    pMain->GetSelectedText(strText);
    if (strText.IsEmpty())
        return;
    if (pMain->m_pSearchCombo)
        SetComboEditText(pMain->m_pSearchCombo, strText);
    pMain->m_nSearchMode = nMode;
    pMain->SendMessage(WM_COMMAND, ID_SEARCHBAR_SEARCH);
}

} // namespace

void CMainFrame::OnHighlightSelected()
{
    SearchSelection(this, 4);
}

void CMainFrame::OnFindNextSelected()
{
    SearchSelection(this, 2);
}

void CMainFrame::OnFindPrevSelected()
{
    if (CPellbrookView* pView = ActiveView(this))
        pView->m_bFindPrevious = TRUE;
    OnFindNextSelected();
}
