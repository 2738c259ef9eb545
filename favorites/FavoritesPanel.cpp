// Named stub: the Favorites page makes no window until its tree is built,
// so the side bar refuses it.
#include "favorites/FavoritesPanel.h"

#include "app/Language.h"

CFavoritesPanel::CFavoritesPanel()
{
    LoadLngString(m_strTitle, 761);
}
CFavoritesPanel::~CFavoritesPanel() = default;
BOOL CFavoritesPanel::Refresh(BOOL) { return TRUE; }
void CFavoritesPanel::Clear() {}
BOOL CFavoritesPanel::Fill() { return TRUE; }
BOOL CFavoritesPanel::Create(CWnd*) { return FALSE; }
CWnd* CFavoritesPanel::GetWindow() { return nullptr; }
CString CFavoritesPanel::GetTitle() { return m_strTitle; }
