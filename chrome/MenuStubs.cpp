// Menu helpers of features still to come: the proxy and Up menus stay empty
// until proxies and the System Bar exist, so the toolbar's chevron shows those
// buttons as plain commands.
#include "app/MainFrm.h"

#include "win/Menu.h"

void CMainFrame::BuildProxyMenu(CMenu*) {}
void CMainFrame::BuildWebProxyMenu(CMenu*, int) {}
CString g_strUpUrls[10];
void CMainFrame::FillUpMenu(CMenu*) {}

