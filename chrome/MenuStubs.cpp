// Menu helpers and hand-offs of features still to come: the proxy menus stay
// empty until proxies exist, so the toolbar's chevron shows those buttons as
// plain commands; a mail client or an HTML editor chosen in a drop-down is
// noted, not started, until mail and editing are in.
#include "app/MainFrm.h"

#include "pages/StubCalls.h"
#include "win/Menu.h"

void CMainFrame::BuildProxyMenu(CMenu*) {}
void CMainFrame::BuildWebProxyMenu(CMenu*, int) {}
void CMainFrame::RunMailClient(const CString& strClient)
{
    RecordStubCall("RunMailClient", strClient);
}
void CMainFrame::RunHtmlEditor(const CString& strCommand, const CString& strUrl)
{
    RecordStubCall("RunHtmlEditor", strCommand, strUrl);
}

