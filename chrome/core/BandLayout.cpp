/*
 * Keeps the order, style and width of the main rebar's bars in a table and converts it to and from
 * saved profile values, without touching a window. On loading, the bands from ReadBandBar go
 * through ApplySavedBandLayout into g_aBandLayout, and BandsToInsert lists them in order. On
 * saving, BandsToSave merges the live bands with that table and WriteBandBar stores the result.
 * The last two functions serve the chevron popup: one picks the hidden buttons, the other finds a
 * button's sub-menu.
 */
#include "chrome/core/BandLayout.h"

namespace {

const DWORD kFirstRow = BAND_USECHEVRON | BAND_GRIPPERALWAYS | BAND_FIXEDBMP;  // 0x2A0
const DWORD kOwnRow = BAND_GRIPPERALWAYS | BAND_FIXEDBMP | BAND_BREAK;        // 0xA1
const DWORD kOwnRowChevron = kFirstRow | BAND_BREAK;                          // 0x2A1
// RBBS_BREAK to RBBS_TOPALIGN.
const DWORD kKnownStyles = 0xFFF;

// The index found in the default table is used for g_aBandLayout as well, so both tables must list
// the same ids at the same positions. SetBandLayout keeps this true by never changing an entry's
// id.
int TableIndex(UINT nBandId)
{
    for (int i = 0; i < BAND_LAYOUT_COUNT; i++) {
        if (g_aDefaultBandLayout[i].nBandId == nBandId)
            return i;
    }
    return -1;
}

} // namespace

const BandLayoutEntry g_aDefaultBandLayout[BAND_LAYOUT_COUNT] = {
    {0, BAND_MENU_BAR, kFirstRow, 100},
    {1, BAND_SYSTEM_BAR, kOwnRow, 100},
    {2, BAND_TOOLBAR, kOwnRowChevron, 100},
    {3, BAND_ADDRESS_BAR, kOwnRow, 100},
    {4, BAND_LINKS_BAR, kOwnRowChevron, 100},
    {5, BAND_FAVORITES_BAR, kOwnRowChevron, 100},
    {6, BAND_TOOLS_BAR, kOwnRowChevron, 100},
    {7, BAND_SEARCH_BAR, kOwnRow, 100},
    {8, BAND_TAB_BAR, kOwnRowChevron, 100},
};

// Starts as a copy of the defaults, so the layout is usable before anything is loaded.
BandLayoutEntry g_aBandLayout[BAND_LAYOUT_COUNT] = {
    {0, BAND_MENU_BAR, kFirstRow, 100},
    {1, BAND_SYSTEM_BAR, kOwnRow, 100},
    {2, BAND_TOOLBAR, kOwnRowChevron, 100},
    {3, BAND_ADDRESS_BAR, kOwnRow, 100},
    {4, BAND_LINKS_BAR, kOwnRowChevron, 100},
    {5, BAND_FAVORITES_BAR, kOwnRowChevron, 100},
    {6, BAND_TOOLS_BAR, kOwnRowChevron, 100},
    {7, BAND_SEARCH_BAR, kOwnRow, 100},
    {8, BAND_TAB_BAR, kOwnRowChevron, 100},
};

void SetBandLayout(int nOrder, UINT nBandId, DWORD fStyle, int cx)
{
    int i = TableIndex(nBandId);
    if (i < 0)
        return;
    g_aBandLayout[i].nOrder = nOrder;
    g_aBandLayout[i].fStyle = fStyle;
    g_aBandLayout[i].cx = cx;
}

BandLayoutEntry* GetBandLayoutAt(int nOrder)
{
    for (BandLayoutEntry& entry : g_aBandLayout) {
        if (entry.nOrder == nOrder)
            return &entry;
    }
    return nullptr;
}

std::vector<SavedBand> ReadBandBar(const CProfileIntReader& read)
{
    std::vector<SavedBand> bands;
    for (int i = 0;; i++) {
        CString strIndex;
        strIndex.Format("%d", i);
        // A missing key reads as 0, so an empty section gives an empty list and the loop needs no
        // stored count.
        int nId = read("band" + strIndex, 0);
        if (nId <= 0)
            break;
        SavedBand band;
        band.nBandId = (UINT)nId;
        // A hand-edited width below 0 or style bits the control does not
        // know give the defaults rather than a band out of reach.
        band.cx = read("size" + strIndex, 100);
        if (band.cx < 0)
            band.cx = 100;
        band.fStyle = (DWORD)read("style" + strIndex, 0);
        // For example, 0x2A1 is kept, while 0x1000 is outside the 0xFFF mask and becomes 0. A
        // negative stored value has high bits set and becomes 0 too.
        if (band.fStyle & ~kKnownStyles)
            band.fStyle = 0;
        bands.push_back(band);
    }
    return bands;
}

void WriteBandBar(const std::vector<SavedBand>& bands, const CProfileIntWriter& write)
{
    CString strIndex;
    for (size_t i = 0; i < bands.size(); i++) {
        strIndex.Format("%d", (int)i);
        write("band" + strIndex, (int)bands[i].nBandId);
        write("size" + strIndex, bands[i].cx);
        write("style" + strIndex, (int)bands[i].fStyle);
    }
    // The closing 0 hides entries left by a longer layout saved earlier: after writing seven
    // bands, "band7" is 0 and an old "band8" is never reached.
    strIndex.Format("%d", (int)bands.size());
    write("band" + strIndex, 0);
}

void ApplySavedBandLayout(const std::vector<SavedBand>& saved)
{
    bool placed[BAND_LAYOUT_COUNT] = {};
    int nOrder = 0;
    for (const SavedBand& band : saved) {
        int i = TableIndex(band.nBandId);
        if (i < 0 || placed[i])
            continue;
        placed[i] = true;
        // The order advances only for accepted bands, so places have no gaps. A saved list of
        // search bar, unknown id, search bar, menu bar puts search at 0 and menu at 1; the loop
        // below gives the other seven bars places 2 to 8.
        SetBandLayout(nOrder++, band.nBandId, band.fStyle, band.cx);
    }
    // A bar the file does not hold (or held only under a repeated place)
    // still gets its band.
    for (int i = 0; i < BAND_LAYOUT_COUNT; i++) {
        if (placed[i])
            continue;
        const BandLayoutEntry& def = g_aDefaultBandLayout[i];
        SetBandLayout(nOrder++, def.nBandId, def.fStyle, def.cx);
    }
}

std::vector<SavedBand> BandsToSave(const std::vector<SavedBand>& live)
{
    auto isLive = [&live](UINT nBandId) {
        for (const SavedBand& band : live) {
            if (band.nBandId == nBandId)
                return true;
        }
        return false;
    };
    std::vector<SavedBand> bands;
    size_t nNextLive = 0;
    for (int nOrder = 0; nOrder < BAND_LAYOUT_COUNT; nOrder++) {
        const BandLayoutEntry* pEntry = GetBandLayoutAt(nOrder);
        // A place whose bar has no live band keeps that bar; any other place takes the next live
        // band, whichever it is, so a rearranged rebar is saved in its new order. With table order
        // A, B, C, no band for B and live bands C, A, the result is C, B, A.
        if (pEntry && !isLive(pEntry->nBandId))
            bands.push_back({pEntry->nBandId, pEntry->cx, pEntry->fStyle});
        else if (nNextLive < live.size())
            bands.push_back(live[nNextLive++]);
    }
    // Live bands can outnumber the places left for them, for instance when one has an id the table
    // does not hold; the rest go at the end.
    while (nNextLive < live.size())
        bands.push_back(live[nNextLive++]);
    return bands;
}

std::vector<BandLayoutEntry> BandsToInsert(BOOL bTabBarBelow)
{
    std::vector<BandLayoutEntry> bands;
    for (int nOrder = 0; nOrder < BAND_LAYOUT_COUNT; nOrder++) {
        const BandLayoutEntry* pEntry = GetBandLayoutAt(nOrder);
        if (!pEntry || (bTabBarBelow && pEntry->nBandId == BAND_TAB_BAR))
            continue;
        bands.push_back(*pEntry);
    }
    return bands;
}

DWORD LockedBandStyle(DWORD fStyle, BOOL bLock)
{
    // The two gripper bits exclude each other, so setting one clears the other. 0x2A1 becomes
    // 0x321 when locked and 0x2A1 again when unlocked.
    if (bLock)
        return (fStyle | BAND_NOGRIPPER) & ~(DWORD)BAND_GRIPPERALWAYS;
    return (fStyle | BAND_GRIPPERALWAYS) & ~(DWORD)BAND_NOGRIPPER;
}

ChevronMenuSource MainToolbarChevronMenu(UINT nCommand, BOOL bDropDown)
{
    // Group's menu is shown whatever the button's style.
    if (nCommand == 33024)
        return {ChevronMenu::MainMenu, 4, -1};
    if (!bDropDown)
        return {ChevronMenu::None, 0, 0};
    // Both numbers of a MainMenu entry are places in the main menu, so a change in the menu's
    // order must be carried over here. For the other kinds they are only filler.
    switch (nCommand) {
    case 32960:  // Edit
    case 32821:  // E-mail
    case 32787:  // Back
    case 32788:  // Forward
        return {ChevronMenu::None, 0, 0};
    case 32980: return {ChevronMenu::MainMenu, 0, 0};   // File / New
    case 32777: return {ChevronMenu::MainMenu, 0, 7};   // File / Save
    case 32795: return {ChevronMenu::MainMenu, 2, 4};   // View / Text Size
    case 32799: return {ChevronMenu::MainMenu, 2, 5};   // View / Encode
    case 32975: return {ChevronMenu::MainMenu, 2, 9};   // View / Undo Close
    case 32974: return {ChevronMenu::MainMenu, 5, 0};   // Tools / Auto Scroll
    case 33015: return {ChevronMenu::MainMenu, 5, 2};   // Tools / Auto Fill Form
    case 32991: return {ChevronMenu::MainMenu, 5, 3};   // Tools / Background Color
    case 32808: return {ChevronMenu::MainMenu, 5, 4};   // Tools / Page Download Control
    case 32827: return {ChevronMenu::MainMenu, 5, 7};   // Tools / Clean System
    case 33156: return {ChevronMenu::MainMenu, 5, 8};   // Tools / External Toolbar
    case 32828: return {ChevronMenu::ProxyMenu, 0, 0};
    case 32830: return {ChevronMenu::WebProxyMenu, 0, 0};
    case 60000: return {ChevronMenu::UpMenu, 0, 0};
    default: return {ChevronMenu::None, 0, 0};
    }
}

std::vector<ChevronEntry> ChooseChevronEntries(const std::vector<ChevronButton>& buttons, int nVisibleWidth)
{
    std::vector<ChevronEntry> entries;
    bool bAnyItem = false;
    for (size_t i = 0; i < buttons.size(); i++) {
        const ChevronButton& button = buttons[i];
        if (button.bSeparator) {
            // Waits for a first hidden button, so the separators among the visible buttons are
            // left out.
            if (bAnyItem)
                entries.push_back({ChevronEntryKind::Separator, (int)i});
            continue;
        }
        // A button whose right edge just touches the limit counts as hidden. At width 100, right
        // edges 90, 100, a separator and 120 give the button at 100, the separator and the button
        // at 120.
        if (button.nRight < nVisibleWidth)
            continue;
        // The index counts separators too, so it can be used directly on the caller's list.
        entries.push_back({ChevronEntryKind::Button, (int)i});
        bAnyItem = true;
    }
    return entries;
}
