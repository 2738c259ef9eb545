/*
 * Turns a drop on the address or search bar into an action of the main frame. OnDrop gathers what
 * was dropped, the keys held and the button under the pointer into one set of facts, DecideBarDrop
 * chooses from them, and the switch carries the choice out. The drag handlers just report which
 * effects are offered.
 */
#include "chrome/BarDropTarget.h"

#include "app/MainFrm.h"
#include "chrome/AddressBar.h"
#include "chrome/DropData.h"
#include "chrome/SearchBar.h"
#include "app/AppMessages.h"
#include "chrome/core/BarDrop.h"

#include <commctrl.h>

DROPEFFECT CBarDropTarget::OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint)
{
    return DROPEFFECT_COPY;
}

DROPEFFECT CBarDropTarget::OnDragScroll(CWnd*, DWORD, CPoint)
{
    return DROPEFFECT_SCROLL | DROPEFFECT_COPY | DROPEFFECT_LINK;
}

BOOL CBarDropTarget::OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point)
{
    CMainFrame* pMain = g_pMainFrame;
    if (!pMain || !pWnd)
        return FALSE;
    BarDropFacts facts;
    facts.bar = pWnd->IsKindOf(RUNTIME_CLASS(CSearchBar)) ? DropBar::Search : DropBar::Address;
    facts.hasText = GetDropText(pDataObject, facts.text) != FALSE;
    facts.linkEffect = dropEffect == DROPEFFECT_LINK;
    if (facts.hasText && facts.linkEffect && facts.bar == DropBar::Search)
        facts.descriptorTitle = GetDropShortcutTitle(pDataObject);
    // A file is looked for when the drop has no text, so text wins when both are present.
    if (!facts.hasText)
        facts.hasFile = GetDropFirstFile(pDataObject, facts.file) != FALSE;
    // The high bit of the key state means held down, which makes the value negative.
    facts.ctrl = ::GetKeyState(VK_CONTROL) < 0;
    facts.shift = ::GetKeyState(VK_SHIFT) < 0;
    if (facts.bar == DropBar::Search) {
        POINT pt = point;
        facts.button = (int)pWnd->SendMessage(TB_HITTEST, 0, (LPARAM)&pt);
        // Separators and empty space give various negative values; they all become -1.
        if (facts.button < 0)
            facts.button = -1;
    }
    facts.iconEngines = pMain->m_listSearchEngine.GetIconButtonCount();
    facts.findIconEngine = [pMain](int k) { return pMain->m_listSearchEngine.FindIconEngine(k); };
    facts.useAlias = pMain->m_bUseAlias != FALSE;
    facts.aliases = &pMain->m_mapAlias;

    BarDropDecision d = DecideBarDrop(facts);
    switch (d.action) {
    case BarDropAction::Refuse:
        return FALSE;
    case BarDropAction::OpenPage:
        pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, d.text, nullptr, FALSE);
        return TRUE;
    case BarDropAction::SetSearchText:
        SetComboEditText(pMain->m_pSearchCombo, d.text);
        return TRUE;
    case BarDropAction::Search:
        // Text and mode are in place before the command goes out, because SendMessage runs its
        // handler before it returns.
        SetComboEditText(pMain->m_pSearchCombo, d.text);
        pMain->m_nSearchMode = d.searchMode;
        pMain->SendMessage(WM_COMMAND, d.command);
        return TRUE;
    case BarDropAction::EngineCommand:
        SetComboEditText(pMain->m_pSearchCombo, d.text);
        pMain->SendMessage(WM_COMMAND, d.command);
        return TRUE;
    }
    return FALSE;
}
