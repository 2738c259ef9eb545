// The main rebar's bands as data: the table of bars with their default
// places and styles, the saved layout of section "BandBar", locking, and
// which toolbar buttons a band's chevron lists. The window code reads and
// sets the bands; what goes where is decided here.
#pragma once

#include "base/CString.h"

#include <functional>
#include <vector>

// Rebar band styles (the control's RBBS_* bits; the stored values use them).
enum : DWORD {
    BAND_BREAK = 0x1,
    BAND_HIDDEN = 0x8,
    BAND_FIXEDBMP = 0x20,
    BAND_GRIPPERALWAYS = 0x80,
    BAND_NOGRIPPER = 0x100,
    BAND_USECHEVRON = 0x200,
};

// Band ids: the command ids of the View/Toolbars items.
enum : UINT {
    BAND_MENU_BAR = 32869,
    BAND_SYSTEM_BAR = 32870,
    BAND_TOOLBAR = 0xE800,
    BAND_ADDRESS_BAR = 32781,
    BAND_LINKS_BAR = 32866,
    BAND_FAVORITES_BAR = 32953,
    BAND_TOOLS_BAR = 32959,
    BAND_SEARCH_BAR = 32958,
    BAND_TAB_BAR = 32792,
};

struct BandLayoutEntry {
    int nOrder;      // place in the rebar, from 0
    UINT nBandId;
    DWORD fStyle;
    int cx;
};

const int BAND_LAYOUT_COUNT = 9;

// The nine bars, defaults first; LoadBandLayout overwrites it.
extern BandLayoutEntry g_aBandLayout[BAND_LAYOUT_COUNT];
extern const BandLayoutEntry g_aDefaultBandLayout[BAND_LAYOUT_COUNT];

// Order, style and width of the entry of that id; an unknown id is ignored.
void SetBandLayout(int nOrder, UINT nBandId, DWORD fStyle, int cx);
// The first entry with that order, NULL when none.
BandLayoutEntry* GetBandLayoutAt(int nOrder);

// One band as "BandBar" stores it.
struct SavedBand {
    UINT nBandId;
    int cx;
    DWORD fStyle;
};

// Reads the profile value of a key with a default.
typedef std::function<int(const CString& key, int nDefault)> CProfileIntReader;
typedef std::function<void(const CString& key, int nValue)> CProfileIntWriter;

// "band" + i, "size" + i, "style" + i from 0 until a band value <= 0.
std::vector<SavedBand> ReadBandBar(const CProfileIntReader& read);
// The bands in rebar order, closed by "band" + n = 0.
void WriteBandBar(const std::vector<SavedBand>& bands, const CProfileIntWriter& write);

// Fills g_aBandLayout from a saved layout: the saved bands of the table in
// saved order (an id's first entry counts; unknown ids are skipped), then
// every bar the file lacks in table order with its default style and width.
// Every bar keeps exactly one place, whatever the file holds.
void ApplySavedBandLayout(const std::vector<SavedBand>& saved);

// What SaveBandLayout writes: the bands the rebar holds, in its order, and
// every bar of the table that has no band there (not made yet, or the tab bar
// living below the pages) at the place and with the width and style the
// loaded layout gave it, so that a bar's saved layout outlives a run without it.
std::vector<SavedBand> BandsToSave(const std::vector<SavedBand>& live);

// The bars to insert, in order; the tab bar is left out while it lives below the pages.
std::vector<BandLayoutEntry> BandsToInsert(BOOL bTabBarBelow);

// A band's style with the lock applied or lifted; other bits stay.
DWORD LockedBandStyle(DWORD fStyle, BOOL bLock);

// ---- the chevron popup

// One toolbar button as the chevron sees it.
struct ChevronButton {
    int nRight;         // right edge of its item rectangle
    BOOL bSeparator;
    BOOL bDropDown;
    UINT nCommand;
    BOOL bEnabled;
    BOOL bChecked;      // pressed or checked
};

// Where a hidden main-toolbar button's drop-down menu comes from.
enum class ChevronMenu {
    None,         // a plain command item
    MainMenu,     // a copy of the main-menu sub-menu at (nTop, nSub); nSub -1 the whole top menu
    ProxyMenu,    // BuildProxyMenu
    WebProxyMenu, // BuildWebProxyMenu with type 2
    UpMenu,       // FillUpMenu
};

struct ChevronMenuSource {
    ChevronMenu kind;
    int nTop;
    int nSub;
};

// The sub-menu of a main-toolbar button in the chevron popup: drop-down
// buttons other than Edit, E-mail, Back and Forward, and Group always.
ChevronMenuSource MainToolbarChevronMenu(UINT nCommand, BOOL bDropDown);

enum class ChevronEntryKind { Separator, Button };

struct ChevronEntry {
    ChevronEntryKind kind;
    int nButton;        // index of the button
};

// The buttons hidden behind the chevron (right edge at or past the visible
// width), with the separators between them; none before the first item.
std::vector<ChevronEntry> ChooseChevronEntries(const std::vector<ChevronButton>& buttons, int nVisibleWidth);
