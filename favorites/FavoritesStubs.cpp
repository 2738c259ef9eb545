// What the favorites menus and bars hand on to features not in the program
// yet: adding a page to a folder and the side bar's Favorites page. Each
// notes its call and does nothing else.
#include "app/MainFrm.h"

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
    RecordStubCall("RefreshFavoritesPanel");
}
