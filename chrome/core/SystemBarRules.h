// The System Bar and the toolbars' drop-down menus without a window: the
// buttons the six switches give, which menu a drop-down arrow opens, where
// in the main menu that menu lives and what it must hold, and how long the
// back, forward and Up lists grow.
#pragma once

#include "base/CString.h"

#include <functional>
#include <vector>

const int kWinButtonCount = 6;

struct SystemBarButton {
    UINT nID;        // 0 for a separator
    int nImage;      // in "SystemBar.bmp"; -1 for a separator
    bool bDropDown;
};
// Previous, Next, a separator, Close All (drop-down), a separator, Minimize,
// Restore, Close: each button only when its switch is on, each separator
// only when it stands after a button.
std::vector<SystemBarButton> SystemBarButtons(const BOOL abWinButtons[kWinButtonCount]);
// The command that toggles switch j of View / System Bar, and back.
const UINT kSysbarEnableFirst = 33031;
const UINT kSysbarEnableLast = 33036;

// What a drop-down arrow opens.
enum class DropDownKind {
    None,
    ProxyMenu,       // a new popup of the proxies
    WebProxyMenu,    // a new popup of the web proxies (type 2)
    SearchMenu,      // Tools / Search, found by its first command
    TravelMenu,      // the active page's back or forward list
    MailClients,
    HtmlEditors,
    MainSubMenu,     // a sub-menu of the main menu
    UpMenu,          // a new popup of the Up list
};
struct DropDownMenu {
    DropDownKind kind;
    int nTop;        // for MainSubMenu: the main-menu position
    int nSub;        // and the position in it, -1 for the top-level menu itself
    bool bAbove;     // opens upwards, over the status bar
};
DropDownMenu DropDownMenuFor(UINT nButton, BOOL bGoProxyMenu);

// The command a main-menu sub-menu must hold to be the one asked for; 0 when
// any sub-menu found there is it. Until a Tools menu's feature is in, its
// position may hold another one (Tools 0 holds Ad Filter, 2 Skin, 7 Search).
UINT ExpectedSubMenuCommand(int nTop, int nSub);

// The back and forward lists: ids 0x7C00 + k. A travel log lists every entry
// up to the cap, the page's own history its nine nearest.
const UINT kTravelFirstId = 0x7C00;
const int kTravelLogMax = 256;
const int kHistoryMenuMax = 9;
int TravelMenuCount(int nEntries, BOOL bTravelLog);
// Steps a chosen travel id goes back or forward; 0 for an id outside the list.
int TravelSteps(UINT nChosen);

// The Up list: ids 0x7A00 + i for the successive parents of the address,
// at most ten; none for "about:blank".
const UINT kUpFirstId = 0x7A00;
const int kUpMax = 10;
std::vector<CString> UpLevelList(const CString& strUrl, const std::function<CString(const CString&)>& upLevel);
