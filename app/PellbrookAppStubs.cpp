// Application members whose features are not in the program yet; each
// does nothing (or lets start-up go on) until its feature takes it over.
#include "app/PellbrookApp.h"

BOOL CPellbrookApp::HandOffToFirstInstance(const CCommandLineInfo&)
{
    return TRUE;
}
void CPellbrookApp::OnAppAbout() {}
