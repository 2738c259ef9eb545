// The refresh of the side bar's Favorites page after a change it did not make.
#include "app/MainFrm.h"

#include "chrome/SideBarPanel.h"
#include "res/resource.h"

void CMainFrame::RefreshFavoritesPanel()
{
    if (IsSidePanelShown(IDS_BAND_FAVORITES))
        m_pSideBarPanel->Refresh(TRUE);
}
