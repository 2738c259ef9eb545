/*
 * Checks how the order, widths and styles of the frame's bars are read from saved settings,
 * completed and written back, with a map in place of the settings file. ReadBandBar turns keys
 * into bands, ApplySavedBandLayout makes them the current layout, and BandsToInsert,
 * GetBandLayoutAt and BandsToSave work from that layout. It outlives a call, so a test that relies
 * on it applies its own first. The last tests need no layout: they cover the gripper bits of a
 * locked bar and the menu behind a toolbar's chevron.
 */
#include "chrome/core/BandLayout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// One section of saved settings. Band n has the keys "band" + n for its id, "size" + n for its
// width and "style" + n for its style.
typedef std::map<std::string, int> Profile;

// The reader holds the map by reference, so the map must live as long as the reader. A temporary
// map is fine where the reading ends within the same statement. A missing key gives the caller's
// default, as a missing line in a settings file would.
CProfileIntReader ReaderOf(const Profile& profile)
{
    return [&profile](const CString& key, int nDefault) {
        auto it = profile.find((LPCTSTR)key);
        return it == profile.end() ? nDefault : it->second;
    };
}

std::vector<UINT> OrderOf(const std::vector<BandLayoutEntry>& bands)
{
    std::vector<UINT> ids;
    for (const BandLayoutEntry& band : bands)
        ids.push_back(band.nBandId);
    return ids;
}

// Declared in the order of the built-in table, which is also the order expected when nothing is
// saved.
const UINT M = BAND_MENU_BAR, Y = BAND_SYSTEM_BAR, T = BAND_TOOLBAR, A = BAND_ADDRESS_BAR, L = BAND_LINKS_BAR,
           F = BAND_FAVORITES_BAR, X = BAND_TOOLS_BAR, S = BAND_SEARCH_BAR, B = BAND_TAB_BAR;

// Saved bars come first in their saved order, then the bars the list lacks in table order. With T,
// A, T, S saved, the second T is dropped and M, Y, L, F, X, B follow, which makes T, A, S, M, Y,
// L, F, X, B.
TEST(BandLayout, SavedLayoutGivesEveryBarOneBandInOrder)
{
    struct Case {
        const char* name;
        Profile profile;
        // With the tabs below, the tab bar gets no band, so these orders have eight ids and not
        // nine, even where the saved list names it.
        BOOL bTabBarBelow;
        std::vector<UINT> order;
    } cases[] = {
        {"no section: the table", {}, FALSE, {M, Y, T, A, L, F, X, S, B}},
        {"no section, tabs below", {}, TRUE, {M, Y, T, A, L, F, X, S}},
        {"saved order",
         {{"band0", (int)S}, {"band1", (int)T}, {"band2", (int)M}, {"band3", (int)B}, {"band4", (int)A},
          {"band5", (int)Y}, {"band6", (int)L}, {"band7", (int)F}, {"band8", (int)X}, {"band9", 0}},
         FALSE, {S, T, M, B, A, Y, L, F, X}},
        {"repeated id: its first place counts, nothing is lost",
         {{"band0", (int)T}, {"band1", (int)A}, {"band2", (int)T}, {"band3", (int)S}},
         FALSE, {T, A, S, M, Y, L, F, X, B}},
        {"unknown ids are skipped",
         {{"band0", 12345}, {"band1", (int)A}, {"band2", 0xE801}, {"band3", (int)T}},
         FALSE, {A, T, M, Y, L, F, X, S, B}},
        {"ends at 0", {{"band0", (int)A}, {"band1", 0}, {"band2", (int)T}}, FALSE, {A, M, Y, T, L, F, X, S, B}},
        {"ends at a negative value", {{"band0", (int)A}, {"band1", -5}, {"band2", (int)T}}, FALSE,
         {A, M, Y, T, L, F, X, S, B}},
        {"ends at a missing key", {{"band0", (int)A}, {"band2", (int)T}}, FALSE, {A, M, Y, T, L, F, X, S, B}},
        {"tab bar among the bands, tabs below", {{"band0", (int)B}, {"band1", (int)A}, {"band2", (int)T}}, TRUE,
         {A, T, M, Y, L, F, X, S}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case replaces the layout the one before it left, an empty profile included, so the
        // cases don't depend on their order.
        ApplySavedBandLayout(ReadBandBar(ReaderOf(c.profile)));
        EXPECT_EQ(OrderOf(BandsToInsert(c.bTabBarBelow)), c.order);
    }
}

// Widths and styles belong to a bar's id, not to its place. Dropping the tab bar moves the address
// bar from saved place 1 to place 0, and it must still have size1 and style1.
TEST(BandLayout, SavedWidthsAndStylesReachTheirBarsAndTheRestTakeDefaults)
{
    // The tab bar first, loaded while the tabs are below: the other bands keep their widths.
    Profile profile = {{"band0", (int)B}, {"size0", 333}, {"style0", 0x2A1},
                       {"band1", (int)A}, {"size1", 410}, {"style1", 0xA1 | BAND_HIDDEN},
                       {"band2", (int)T}, {"style2", 0x2A1}};
    ApplySavedBandLayout(ReadBandBar(ReaderOf(profile)));
    std::vector<BandLayoutEntry> bands = BandsToInsert(TRUE);
    // Nine bars less the tab bar, which is below.
    ASSERT_EQ(bands.size(), 8u);
    EXPECT_EQ(bands[0].nBandId, A);
    EXPECT_EQ(bands[0].cx, 410);
    EXPECT_EQ(bands[0].fStyle, 0xA1u | BAND_HIDDEN);
    EXPECT_EQ(bands[1].nBandId, T);
    EXPECT_EQ(bands[1].cx, 100);  // "size" missing
    // Bars the file lacks: the table's style and width.
    EXPECT_EQ(bands[2].nBandId, M);
    // The menu bar is not in the profile, so it gets the table's own style. That differs from a
    // bar that is saved without a style, which reads 0 further down.
    EXPECT_EQ(bands[2].fStyle, 0x2A0u);
    EXPECT_EQ(bands[3].nBandId, Y);
    EXPECT_EQ(bands[3].fStyle, 0xA1u);
    EXPECT_EQ(bands[3].cx, 100);

    // Hand edits: a negative width and unknown style bits give the defaults.
    ApplySavedBandLayout(ReadBandBar(ReaderOf({{"band0", (int)T}, {"size0", -40}, {"style0", -1}})));
    // Out-of-range values are replaced one by one: the width of -40 becomes 100 and the style of
    // -1 becomes 0, while the band itself keeps its place.
    EXPECT_EQ(GetBandLayoutAt(0)->cx, 100);
    EXPECT_EQ(GetBandLayoutAt(0)->fStyle, 0u);

    // A saved band without "style" reads 0.
    ApplySavedBandLayout(ReadBandBar(ReaderOf({{"band0", (int)S}})));
    EXPECT_EQ(GetBandLayoutAt(0)->fStyle, 0u);
    EXPECT_EQ(GetBandLayoutAt(0)->nBandId, S);
    // Nine bars take the indexes 0 to 8, so 9 is the first one past the end and gives null.
    EXPECT_EQ(GetBandLayoutAt(9), nullptr);
}

// Three bands are written over a longer list and read again; ids, widths and style bits must come
// back unchanged.
TEST(BandLayout, WrittenLayoutReadsBackTheSame)
{
    std::vector<SavedBand> bands = {{S, 250, 0xA1}, {T, 480, 0x2A1 | BAND_NOGRIPPER}, {A, 600, 0xA9}};
    Profile profile;
    profile["band3"] = (int)M;  // an older, longer list
    WriteBandBar(bands, [&profile](const CString& key, int n) { profile[(LPCTSTR)key] = n; });
    // Reading stops at the first 0, so the writer has to put one after its last band. Without it
    // the old band3 would be read as a fourth band.
    EXPECT_EQ(profile["band3"], 0);
    std::vector<SavedBand> read = ReadBandBar(ReaderOf(profile));
    ASSERT_EQ(read.size(), bands.size());
    for (size_t i = 0; i < bands.size(); i++) {
        EXPECT_EQ(read[i].nBandId, bands[i].nBandId);
        EXPECT_EQ(read[i].cx, bands[i].cx);
        EXPECT_EQ(read[i].fStyle, bands[i].fStyle);
    }
}

// A bar may have no band when the layout is saved, because it was not made or the tabs are below.
// It then has to keep the place, width and style that were loaded, or one save would lose them.
TEST(BandLayout, SaveKeepsTheLoadedPlaceOfBarsWithoutABand)
{
    Profile profile = {{"band0", (int)S}, {"size0", 210}, {"style0", 0xA1},
                       {"band1", (int)T}, {"band2", (int)M},
                       {"band3", (int)B}, {"size3", 333}, {"style3", 0x2A1},
                       {"band4", (int)A}, {"band5", (int)Y}, {"band6", (int)L}, {"size6", 444},
                       {"style6", 0xA9}, {"band7", (int)F}, {"band8", (int)X}, {"band9", 0}};
    ApplySavedBandLayout(ReadBandBar(ReaderOf(profile)));

    struct Case {
        const char* name;
        // The bands the rebar has now, in its order. Bars missing here keep their loaded places,
        // and these fill the places left over: with B, Y, L, F and X at 3, 5, 6, 7 and 8, the live
        // T, S, M, A go to 0, 1, 2 and 4.
        std::vector<SavedBand> live;
        std::vector<UINT> order;
    } cases[] = {
        {"every bar has its band: the rebar's order as it stands",
         {{X, 1, 0}, {S, 2, 0}, {T, 3, 0}, {M, 4, 0}, {B, 5, 0}, {A, 6, 0}, {Y, 7, 0}, {L, 8, 0}, {F, 9, 0}},
         {X, S, T, M, B, A, Y, L, F}},
        {"bars not made and the tab bar below keep their places; the rest in rebar order",
         {{T, 480, 0x2A1}, {S, 250, 0xA1}, {M, 900, 0x2A0}, {A, 600, 0xA1}},
         {T, S, M, B, A, Y, L, F, X}},
        {"an empty rebar writes the loaded layout back", {}, {S, T, M, B, A, Y, L, F, X}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The layout loaded above stays the same for all cases; only the live bands change.
        std::vector<SavedBand> saved = BandsToSave(c.live);
        std::vector<UINT> ids;
        for (const SavedBand& band : saved)
            ids.push_back(band.nBandId);
        EXPECT_EQ(ids, c.order);
    }

    // The live bands carry their own widths; the others what was read.
    std::vector<SavedBand> saved = BandsToSave({{T, 480, 0x2A1}, {S, 250, 0xA1}});
    // The search bar was loaded with 210 but is live with 250, so 250 wins. The tab bar and the
    // links bar are not live here and keep the 333 and 444 they were loaded with.
    for (const SavedBand& band : saved) {
        if (band.nBandId == S) {
            EXPECT_EQ(band.cx, 250);
        } else if (band.nBandId == B) {
            EXPECT_EQ(band.cx, 333);
            EXPECT_EQ(band.fStyle, 0x2A1u);
        } else if (band.nBandId == L) {
            EXPECT_EQ(band.cx, 444);
            EXPECT_EQ(band.fStyle, 0xA9u);
        }
    }
}

// Locking clears BAND_GRIPPERALWAYS and sets BAND_NOGRIPPER, and unlocking does the reverse. So
// 0x2A1 loses 0x80 and gains 0x100, which gives 0x321; bits such as BAND_HIDDEN and BAND_BREAK
// stay.
TEST(BandLayout, LockSwapsOnlyTheGripperBits)
{
    struct Case {
        DWORD fStyle;
        DWORD locked;
        DWORD unlocked;
    } cases[] = {
        {0x2A1, 0x321, 0x2A1},
        {0xA1 | BAND_HIDDEN, 0x121 | BAND_HIDDEN, 0xA1 | BAND_HIDDEN},
        {0, BAND_NOGRIPPER, BAND_GRIPPERALWAYS},
        {BAND_NOGRIPPER | BAND_GRIPPERALWAYS | BAND_BREAK, BAND_NOGRIPPER | BAND_BREAK,
         BAND_GRIPPERALWAYS | BAND_BREAK},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LockedBandStyle(c.fStyle, TRUE), c.locked) << std::hex << c.fStyle;
        EXPECT_EQ(LockedBandStyle(c.fStyle, FALSE), c.unlocked) << std::hex << c.fStyle;
        // Locking and then unlocking gives the same as unlocking alone, not always the style from
        // the start: 0 comes back as BAND_GRIPPERALWAYS.
        EXPECT_EQ(LockedBandStyle(LockedBandStyle(c.fStyle, TRUE), FALSE), c.unlocked);
    }
}

// A button goes into the chevron's menu when its right edge is at or past the visible width. At 70
// the separator ending at 56 still shows, so the list starts with the button ending at 80, index
// 3, and the separator at index 4 follows it.
TEST(BandLayout, ChevronListsTheHiddenButtonsWithSeparatorsBetween)
{
    // Buttons 24 wide; separators 8.
    auto Button = [](int nRight, UINT nCommand) { return ChevronButton{nRight, FALSE, FALSE, nCommand, TRUE, FALSE}; };
    // The first number is the right edge, not the width, so a separator 8 wide after a button
    // ending at 48 gets 56.
    auto Separator = [](int nRight) { return ChevronButton{nRight, TRUE, FALSE, 0, TRUE, FALSE}; };
    std::vector<ChevronButton> buttons = {Button(24, 1), Button(48, 2), Separator(56), Button(80, 3),
                                          Separator(88), Button(112, 4), Button(136, 5), Separator(144),
                                          Button(168, 6)};
    struct Case {
        int nVisible;
        std::vector<int> entries;  // button index, or -(index + 1) for a separator
    } cases[] = {
        {1000, {}},
        {168 + 1, {}},
        {168, {8}},                        // a right edge at the visible width is hidden
        {100, {5, 6, -8, 8}},              // no separator before the first
        {70, {3, -5, 5, 6, -8, 8}},
        {0, {0, 1, -3, 3, -5, 5, 6, -8, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nVisible);
        std::vector<int> got;
        // The 1 is added because index 0 has no negative: the separator at index 2 becomes -3, and
        // one at 0 would still differ from button 0.
        for (const ChevronEntry& e : ChooseChevronEntries(buttons, c.nVisible))
            got.push_back(e.kind == ChevronEntryKind::Separator ? -(e.nButton + 1) : e.nButton);
        EXPECT_EQ(got, c.entries);
    }
}

// The command and the drop-down flag decide together: 32980 gives a menu only as a drop-down,
// while 33024 gives the same one either way.
TEST(BandLayout, ChevronSubMenusOfMainToolbarButtons)
{
    struct Case {
        UINT nCommand;
        BOOL bDropDown;
        ChevronMenu kind;
        int nTop, nSub;
    } cases[] = {
        {32980, TRUE, ChevronMenu::MainMenu, 0, 0},   {32777, TRUE, ChevronMenu::MainMenu, 0, 7},
        {32795, TRUE, ChevronMenu::MainMenu, 2, 4},   {32975, TRUE, ChevronMenu::MainMenu, 2, 9},
        {32827, TRUE, ChevronMenu::MainMenu, 5, 7},   {33156, TRUE, ChevronMenu::MainMenu, 5, 8},
        {33024, TRUE, ChevronMenu::MainMenu, 4, -1},  {33024, FALSE, ChevronMenu::MainMenu, 4, -1},
        {32828, TRUE, ChevronMenu::ProxyMenu, 0, 0},  {32830, TRUE, ChevronMenu::WebProxyMenu, 0, 0},
        {60000, TRUE, ChevronMenu::UpMenu, 0, 0},
        // Back, Forward, Edit and E-mail stay plain items; so does a button that is no drop-down.
        {32787, TRUE, ChevronMenu::None, 0, 0},       {32788, TRUE, ChevronMenu::None, 0, 0},
        {32960, TRUE, ChevronMenu::None, 0, 0},       {32821, TRUE, ChevronMenu::None, 0, 0},
        {32980, FALSE, ChevronMenu::None, 0, 0},      {32778, FALSE, ChevronMenu::None, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nCommand);
        ChevronMenuSource source = MainToolbarChevronMenu(c.nCommand, c.bDropDown);
        EXPECT_EQ(source.kind, c.kind);
        // Only an entry of the main menu has positions to compare; the zeros in the other rows are
        // fillers and are not checked.
        if (c.kind == ChevronMenu::MainMenu) {
            EXPECT_EQ(source.nTop, c.nTop);
            EXPECT_EQ(source.nSub, c.nSub);
        }
    }
}

} // namespace
