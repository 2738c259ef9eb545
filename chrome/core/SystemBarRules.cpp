/*
 * Holds the choices behind the System Bar and the drop-down arrows. DropDownMenuFor names the kind
 * of menu a button opens and, for a main-menu sub-menu, its position; ExpectedSubMenuCommand then
 * tells which command identifies the menu at that position. The travel functions size the back and
 * forward lists and turn a chosen id into steps, while UpLevelList gathers parent addresses
 * through a callback.
 */
#include "chrome/core/SystemBarRules.h"

namespace {

// Go, the address bar's button; 61212 the search bar's Search button; 61373
// the status bar's filter button.
const UINT kGoButton = 1;
const UINT kSearchButton = 61212;
const UINT kStatusFilterButton = 61373;

} // namespace

// Reads all six switches, so the array must hold kWinButtonCount entries. The order of the add
// calls is the order on the bar.
std::vector<SystemBarButton> SystemBarButtons(const BOOL abWinButtons[kWinButtonCount])
{
    std::vector<SystemBarButton> buttons;
    auto add = [&](int j, UINT nID, int nImage, bool bDropDown) {
        if (abWinButtons[j])
            buttons.push_back({nID, nImage, bDropDown});
    };
    auto separator = [&] { buttons.push_back({0, -1, false}); };
    add(0, 32934, 5, false);
    add(1, 32935, 4, false);
    if (abWinButtons[0] || abWinButtons[1])
        separator();
    if (abWinButtons[2]) {
        add(2, 32775, 3, true);
        int nTotal = 0;
        for (int j = 0; j < kWinButtonCount; j++)
            nTotal += abWinButtons[j] ? 1 : 0;
        // The first separator counts as an item too. Close All alone gives 1 and no separator;
        // with Minimize the total is 2 and one follows. With Previous it is 3, so a separator
        // follows even with no button after it.
        nTotal += (abWinButtons[0] || abWinButtons[1]) ? 1 : 0;
        if (nTotal > 1)
            separator();
    }
    add(3, 32884, 0, false);
    add(4, 32882, 1, false);
    add(5, 32776, 2, false);
    return buttons;
}

DropDownMenu DropDownMenuFor(UINT nButton, BOOL bGoProxyMenu)
{
    auto sub = [](int nTop, int nSub) { return DropDownMenu{DropDownKind::MainSubMenu, nTop, nSub, false}; };
    // The positions mean something only for MainSubMenu; the other kinds carry zeros.
    auto kind = [](DropDownKind k) { return DropDownMenu{k, 0, 0, false}; };
    switch (nButton) {
    case 32828: return kind(DropDownKind::ProxyMenu);
    case 32830: return kind(DropDownKind::WebProxyMenu);
    case kGoButton: return kind(bGoProxyMenu ? DropDownKind::WebProxyMenu : DropDownKind::SearchMenu);
    case kSearchButton: return kind(DropDownKind::SearchMenu);
    // Both buttons give the same kind, so the caller still needs nButton to know which list to
    // show.
    case 32787:
    case 32788: return kind(DropDownKind::TravelMenu);
    case 32821: return kind(DropDownKind::MailClients);
    case 32960: return kind(DropDownKind::HtmlEditors);
    case 32775: return sub(0, 11);
    case 32777: return sub(0, 7);
    case 32980: return sub(0, 0);
    case 32795: return sub(2, 4);
    case 32799: return sub(2, 5);
    case 32975: return sub(2, 9);
    case 33024: return sub(4, -1);
    case 32974: return sub(5, 0);
    case 33015: return sub(5, 2);
    case 32991: return sub(5, 3);
    case 32808: return sub(5, 4);
    case 32827: return sub(5, 7);
    case 33156: return sub(5, 8);
    case 60000: return kind(DropDownKind::UpMenu);
    case kStatusFilterButton: return DropDownMenu{DropDownKind::MainSubMenu, 5, 10, true};
    default: return kind(DropDownKind::None);
    }
}

// The command looked for need not be the button's own: button 32827 leads to position 5, 7, which
// is recognised by 33026. Menus outside top-level position 5 give 0 and are accepted by position
// alone.
UINT ExpectedSubMenuCommand(int nTop, int nSub)
{
    struct Entry {
        int nTop, nSub;
        UINT nCommand;
    } static const kEntries[] = {
        // The top-level menus and View's places are fixed; Tools' are not yet.
        {5, 0, 32974},   // Tools / Auto Scroll: Auto Scroll Current Window
        {5, 2, 33015},   // Tools / Auto Fill Form: Fill Current Form
        {5, 3, 32991},   // Tools / Background Color: the current page's
        {5, 4, 32808},   // Tools / Page Download Control: images
        {5, 7, 33026},   // Tools / Clean System: saved form data
        {5, 8, 32843},   // Tools / External Toolbar: Set External Toolbar
        {5, 10, 32820},  // Tools / Ad Filter: popup windows
    };
    for (const Entry& e : kEntries)
        if (e.nTop == nTop && e.nSub == nSub)
            return e.nCommand;
    return 0;
}

int TravelMenuCount(int nEntries, BOOL bTravelLog)
{
    // Twelve entries give 12 with a travel log and 9 without.
    int nMax = bTravelLog ? kTravelLogMax : kHistoryMenuMax;
    if (nEntries < 0)
        return 0;
    return nEntries < nMax ? nEntries : nMax;
}

int TravelSteps(UINT nChosen)
{
    if (nChosen < kTravelFirstId || nChosen >= kTravelFirstId + (UINT)kTravelLogMax)
        return 0;
    // The first id is one step away, so 0x7C00 gives 1 and 0x7C02 gives 3, which leaves 0 free to
    // mean an id outside the list.
    return (int)(nChosen - (kTravelFirstId - 1));
}

std::vector<CString> UpLevelList(const CString& strUrl, const std::function<CString(const CString&)>& upLevel)
{
    std::vector<CString> list;
    if (strUrl.IsEmpty() || strUrl == "about:blank")
        return list;
    CString strCurrent = strUrl;
    // Each parent is derived from the one before it. The walk ends when upLevel returns its input
    // unchanged; the cap ends it for a callback that never settles.
    while ((int)list.size() < kUpMax) {
        CString strUp = upLevel(strCurrent);
        if (strUp == strCurrent)
            break;
        list.push_back(strUp);
        strCurrent = strUp;
    }
    return list;
}
