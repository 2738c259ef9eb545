// Filling the option pages from the settings and applying them after OK,
// without windows. One table binds every setting the dialog carries to its
// page, its rule and what the program does when it changes; the rows are
// the settings table's own (no key is named twice). The frame, the profile
// and the registry are reached through IOptionsTarget, so that tests record
// what an apply does and in which order.
#pragma once

#include "app/core/PageDisplay.h"
#include "app/core/SettingsKeys.h"
#include "base/CString.h"

#include <cstddef>
#include <vector>

// Settings of the dialog that are no row of Korvalo.ini.
enum class OptionExtra : unsigned char {
    None,
    Animations,       // Internet Explorer's "Play_Animations" is "yes"
    Flash,            // the Flash control is not disabled by its compatibility flag
    AutoRun,          // the Run value names this program
    // Steps with no page member of their own:
    TabBarRefresh,    // captions and layout after the tab settings
    TabBarRepaint,    // the style or a colour changed, the position did not
    AdContent,        // a content-filter blank setting changed
};

enum class OptionRule : unsigned char {
    Write,            // store in the holder and write the key now
    Set,              // store only; the background save writes it
    SetIfNotAboveMax, // "MinTabWidth": set unless above the (new) maximum
    WriteIfAtLeast5,  // transparencies: below 5 is ignored
    ProgramFolder,    // skin and group folders: normalised, resolved, created
    SaveFolder,       // the three save folders: normalised, resolved
    DefaultFolderFlag,// "UseDefaultFavPath", "UseDefaultLinkPath"
    ChosenFolder,     // "FavPath", "LinkPath": only while the flag above is clear
    Registry,         // an OptionExtra registry switch
    Step,             // an OptionExtra step
};

// How a page control shows a value: what it cannot show stays as read.
enum class OptionShown : unsigned char {
    Value,            // the whole value
    NonZero,          // a two-state box: 0 or not 0
};

// What the program does for a changed setting, around storing it.
enum class OptionAction : unsigned char {
    None,
    ResetAnimatedIcon,   // "AnimateIcon" switched off
    MirrorSilent,        // "Disable Script Debugger" follows "Silent"
    TakeIEStartPage,     // "LockHomepage" switched on: the lock keeps IE's start page
    MainTitle,           // the active page's caption follows "ForbidMainTitle"
    FavoritesChanged,    // menus and bars rebuilt
    GroupsMenu,          // the Groups menu rebuilt
    FavoritesBarImages,  // the favorites and links bars' image lists
    TabCaptions,         // collected: captions rebuilt from the first tab
    TabLayout,           // collected: the tab bar measured again
    ToggleMultiLineTab,
    ToggleAutoTab,
    TabStyle,            // the tab bar takes the style
    TabColour,           // the tab bar's colour setter of the row
    TabPos,              // the tab bar moves, before the member is stored
    TabMenu,             // the tab context menu reloaded after a move
    UpdateTabTitles,     // from the first tab
    RecalcTabBar,        // WM_RECALC_TAB_BAR with wParam 1
    RepaintTabBar,
    CreateFolder,        // the resolved folder of the row
    ReloadSkin,
    TrayIcon,            // added or removed before the key is written
    NewWindowItem,       // the bold item of File / New
    CollectorAlpha,      // the open collector takes the transparency
    MonitorAlpha,        // the open monitor window takes it
    BandTitles,
    AddressBarLayout,
    SearchBarLayout,
    ComboImages,         // address and search box image lists
    FullScreenMask,      // left and entered again when full screen is on
    AutoHideMask,        // the same for auto hide
    FilterNameSpace,     // the content-filter handler follows "UseUrlFilter"
    BuildAdContentScript,
    SaveSettingsPending,
};

struct OptionBinding {
    const SettingRow* pRow;  // null for an extra
    OptionExtra extra;
    int nPage;               // OptionsPage; -1 for a step
    OptionRule rule;
    OptionShown shown;
    OptionAction action;
};

// In apply order.
const OptionBinding* OptionBindings(size_t& nCount);
// The binding of a row or an extra; null when the dialog does not carry it.
const OptionBinding* FindOptionBinding(const SettingRow& row);
const OptionBinding* FindOptionBinding(OptionExtra extra);

// A setting's value: nValue for Bool and Int rows and the extras, strValue
// for String rows.
struct OptionValue {
    int nValue = 0;
    CString strValue;
};
bool operator==(const OptionValue& a, const OptionValue& b);

// The values of one run, by binding index.
typedef std::vector<OptionValue> OptionValues;

class IOptionsTarget {
public:
    virtual ~IOptionsTarget() = default;
    // The row's holder: for the LOCAL folder rows the application's resolved
    // folder; for "StartupMode" the value in the profile.
    virtual OptionValue GetHolder(const SettingRow& row) = 0;
    virtual void SetHolder(const SettingRow& row, const OptionValue& value) = 0;
    // The text in the profile as stored (folders).
    virtual CString ReadStored(const StringSetting& row) = 0;
    // FALSE: the write was refused.
    virtual bool WriteKey(const SettingRow& row, const OptionValue& value) = 0;
    // The folder an empty folder setting stands for (as start-up works it out).
    virtual CString DefaultFolder(const SettingRow& row) = 0;
    virtual CString ProgramFolder() = 0;
    // The running program file's full path.
    virtual CString ModulePath() = 0;
    // Registry values at the extra's place; false when missing / refused.
    virtual bool GetRegistryString(OptionExtra place, CString& strValue) = 0;
    virtual bool SetRegistryString(OptionExtra place, const CString& strValue) = 0;
    virtual bool GetRegistryDword(OptionExtra place, unsigned long& dwValue) = 0;
    virtual bool SetRegistryDword(OptionExtra place, unsigned long dwValue) = 0;
    // FALSE when the value could not be removed; a missing value is no failure.
    virtual bool DeleteRegistryValue(OptionExtra place) = 0;
    // Whether full screen / auto hide is on now.
    virtual bool IsFullScreen() = 0;
    virtual bool IsAutoHide() = 0;
    // The program's reaction; nValue is the row's new value.
    virtual void Run(OptionAction action, const SettingRow* pRow, int nValue) = 0;
};

// The auto-run value is of this program: its text, unquoted, is the module
// path (case-insensitive).
bool IsOwnAutoRunValue(const CString& strValue, const CString& strModulePath);
CString AutoRunValueFor(const CString& strModulePath);

// The value of every binding that carries a page member, as the pages are
// filled. Steps get 0.
OptionValues FillOptions(IOptionsTarget& target);

struct OptionsApplyResult {
    bool bWriteRefused = false;  // a key or registry write was refused
    int nChanged = 0;            // bindings applied
};
// filled: what FillOptions gave; edited: the page members after the run.
// Only bindings whose shown value changed do anything.
OptionsApplyResult ApplyOptions(IOptionsTarget& target, const OptionValues& filled, const OptionValues& edited);

// A folder text as it is stored: empty stays empty (the default folder), a
// text shorter than 2 characters becomes ".\", a trailing backslash is added.
CString NormaliseFolderText(const CString& strText);

// The six download-control boxes of "DefaultProperty", in this order:
// images, videos, sounds, scripts, Java, ActiveX (the last three shown as
// "enabled" when their bit is clear).
inline constexpr int kDownloadBoxCount = 6;
void SplitDefaultProperty(int nValue, int boxes[kDownloadBoxCount]);
// The boxes over the filled value: its bits outside the six are kept.
int ComposeDefaultProperty(int nFilled, const int boxes[kDownloadBoxCount]);
// A bar mask as the Toolbars page leaves it over the filled one: bits above
// the ten boxes are kept.
inline constexpr int kBarMaskBits = 0x3FF;
int MergeBarMask(int nFilled, int nEdited);
