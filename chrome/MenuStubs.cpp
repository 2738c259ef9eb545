// Hand-offs of features still to come: a mail client or an HTML editor
// chosen in a drop-down is noted, not started, until mail and editing are in.
#include "app/MainFrm.h"

#include "pages/StubCalls.h"
#include "win/Menu.h"

void CMainFrame::RunMailClient(const CString& strClient)
{
    RecordStubCall("RunMailClient", strClient);
}
void CMainFrame::RunHtmlEditor(const CString& strCommand, const CString& strUrl)
{
    RecordStubCall("RunHtmlEditor", strCommand, strUrl);
}

