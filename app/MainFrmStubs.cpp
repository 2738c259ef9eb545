// Main-frame members whose features are not in the program yet. Each keeps
// its caller's order and does nothing, or answers as if the feature were
// off, until its feature takes it over in its own file.
#include "app/MainFrm.h"

// ---- status bar, address box and the page actions after loading
void CMainFrame::SetSecureFlag(BOOL bSecure)
{
    m_bPageSecure = bSecure;
}
