// Main-frame members whose features are not in the program yet. Each keeps
// its caller's order and does nothing, or answers as if the feature were
// off, until its feature takes it over in its own file.
#include "app/MainFrm.h"

#include "app/PellbrookApp.h"
#include "app/core/FileUtil.h"
#include "pages/PellbrookView.h"
#include "pages/StubCalls.h"

// ---- status bar, address box and the page actions after loading
void CMainFrame::SetSecureFlag(BOOL bSecure)
{
    m_bPageSecure = bSecure;
}


// ---- clean-up on exit
void CMainFrame::CleanCache() {}
void CMainFrame::CleanCookies() {}
void CMainFrame::CleanFormData()
{
    OnCleanSavedFormData();
}
void CMainFrame::CleanHistory() {}
void CMainFrame::CleanTypedAddress() {}
void CMainFrame::CleanTypedSearch() {}
void CMainFrame::CleanUndoClose() {}


// ---- default browser: the button's call is noted, the registry is not touched
void CMainFrame::SetDefaultBrowser()
{
    RecordStubCall("SetDefaultBrowser");
}
