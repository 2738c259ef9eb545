// The control-site manager the program installs at start-up, so that every
// control it hosts gets the program's control site. Until the page host
// brings that site, the framework's own sites serve.
#pragma once

#include "win/OccManager.h"

class CCustomOccManager : public COccManager {
public:
    CCustomOccManager() = default;
};
