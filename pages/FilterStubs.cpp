// Main-frame members the filter switches call whose features are not in the
// program yet; each does nothing until its feature takes it over.
#include "app/MainFrm.h"

// The floating-ad script: none is loaded or run yet.
void CMainFrame::LoadFlyingFilterScript() {}
void CMainFrame::RunFlyingFilter(CChildFrame*) {}
