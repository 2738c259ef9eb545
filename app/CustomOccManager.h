// The control-site manager the program installs at start-up, so that every
// control it hosts gets the program's control site.
#pragma once

#include "pages/CustomControlSite.h"
#include "win/OccManager.h"

class CCustomOccManager : public COccManager {
public:
    CCustomOccManager() = default;

    COleControlSite* CreateSite(COleControlContainer* pCtrlCont) override { return new CCustomControlSite(pCtrlCont); }
};
