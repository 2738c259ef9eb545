// What the favorites menus and bars hand on to features not in the program
// yet: adding a page to a folder, which notes its call and does nothing
// else; and the refresh of the side bar's Favorites page after a change it
// did not make.
#include "app/MainFrm.h"

#include "chrome/SideBarPanel.h"
#include "pages/StubCalls.h"
#include "res/resource.h"

namespace {

CString FolderOf(CStringList& list, int n)
{
    POSITION pos = n >= 0 ? list.FindIndex(n) : nullptr;
    return pos ? list.GetAt(pos) : CString();
}

} // namespace

void CMainFrame::OnFavAddHere(UINT nID)
{
    RecordStubCall("AddUrlHere", FolderOf(m_listFavFolders, (int)(nID - ID_FAV_ADD_HERE_FIRST)));
}

void CMainFrame::RefreshFavoritesPanel()
{
    if (IsSidePanelShown(IDS_BAND_FAVORITES))
        m_pSideBarPanel->Refresh(TRUE);
}
