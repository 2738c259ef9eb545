// The control-site manager: makes the container of each window that hosts
// controls and the site of each control. A program that wants its own site
// class derives a manager whose CreateSite makes it, and installs it:
//
//     class CCustomOccManager : public COccManager {
//         COleControlSite* CreateSite(COleControlContainer* pCtrlCont) override
//         {
//             return new CCustomControlSite(pCtrlCont);
//         }
//     };
//     AfxEnableControlContainer(new CCustomOccManager);
#pragma once

#include "win/OleControlSite.h"

class COccManager {
public:
    COccManager() = default;
    virtual ~COccManager() = default;
    COccManager(const COccManager&) = delete;
    COccManager& operator=(const COccManager&) = delete;

    // The container of the controls pWnd hosts; made at its first control.
    virtual COleControlContainer* CreateContainer(CWnd* pWnd);
    // The site of one control of pCtrlCont, with one reference (the
    // container's). NULL makes the control's creation fail.
    virtual COleControlSite* CreateSite(COleControlContainer* pCtrlCont);
};

// Turns control containment on for the process: CWnd::CreateControl works
// from then on. pOccManager (NULL: the framework's own) makes the containers
// and sites; it stays the caller's and must outlive every hosted control.
// A later call replaces the manager for the controls made after it.
void AfxEnableControlContainer(COccManager* pOccManager = nullptr);
// The manager installed, or NULL before AfxEnableControlContainer.
COccManager* AfxGetOccManager();
