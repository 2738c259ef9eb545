// The single settings that start-up, the main frame's creation and its close
// path read and write: section, key and default, each named once here.
#pragma once

#include "base/CharModel.h"

struct IntSetting {
    LPCTSTR section;
    LPCTSTR key;
    int nDefault;
};

struct StringSetting {
    LPCTSTR section;
    LPCTSTR key;
    LPCTSTR lpszDefault;
};

namespace Settings {

// ---- read by the application's start-up, before and after the frame exists
inline constexpr IntSetting ForbidMult{"Settings", "ForbidMult", 0};
inline constexpr StringSetting GroupPath{"Settings", "GroupPath", ""};
// 2 marks a first run: no language chosen yet.
inline constexpr IntSetting UseLngFile{"Settings", "UseLngFile", 2};
inline constexpr StringSetting LngFile{"Settings", "LngFile", ""};
inline constexpr StringSetting SkinPath{"Settings", "SkinPath", ""};
inline constexpr IntSetting StartupMode{"Settings", "StartupMode", 2};
inline constexpr IntSetting MaxWins{"Settings", "MaxWins", 100};
// 1 from the end of start-up until the close path: found set at start = crash.
inline constexpr IntSetting Running{"Settings", "Running", 0};
inline constexpr IntSetting PageMax{"Settings", "PageMax", 1};
inline constexpr IntSetting KeepOnePage{"Settings", "KeepOnePage", 0};
inline constexpr IntSetting AutoRunExternal{"Settings", "AutoRunExternal", 0};
inline constexpr IntSetting ConfirmUnsafePage{"Settings", "ConfirmUnsafePage", 1};
// Its default is Internet Explorer's download flags, worked out at run time.
inline constexpr IntSetting DefaultProperty{"Settings", "DefaultProperty", 0};
inline constexpr IntSetting UseTargetFrameName{"Settings", "UseTargetFrameName", 1};
inline constexpr IntSetting AutoHide{"Settings", "AutoHide", 0};
inline constexpr IntSetting FullScreen{"Settings", "FullScreen", 0};

// ---- main window placement (read by LoadSettings, written by the close path)
inline constexpr IntSetting WindowTop{"Settings", "top", 50};
inline constexpr IntSetting WindowLeft{"Settings", "left", 50};
inline constexpr IntSetting WindowWidth{"Settings", "width", 700};
// Spelled as the close path has always written it; keys ignore case.
inline constexpr IntSetting WindowHeight{"Settings", "Height", 500};
inline constexpr IntSetting Zoomed{"Settings", "Zoomed", 1};

// ---- read while the main frame builds its bars
inline constexpr IntSetting LockToolbar{"Settings", "LockToolbar", 0};
inline constexpr StringSetting SkinName{"Settings", "SkinName", "default"};
inline constexpr IntSetting FullScreenShow{"Settings", "FullScreenShow", 588};
inline constexpr IntSetting AutoHideShow{"Settings", "AutoHideShow", 588};
inline constexpr IntSetting TabPos{"TabStyle", "TabPos", 0};
// "W0" to "W5": the System Bar's six buttons.
inline constexpr IntSetting WinButton{"WinButtons", "W", 1};
inline constexpr int WinButtonCount = 6;
inline constexpr IntSetting CompactFavBar{"Settings", "CompactFavBar", 0};
inline constexpr IntSetting MenuSize{"Settings", "MenuSize", 50};
inline constexpr IntSetting DisplayOpenAll{"Settings", "DisplayOpenAll", 1};
inline constexpr IntSetting DisplayAddFav{"Settings", "DisplayAddFav", 1};
inline constexpr IntSetting ShowHiddenFav{"Settings", "ShowHiddenFav", 0};
inline constexpr IntSetting SingleMenu{"Settings", "SingleMenu", 0};
inline constexpr IntSetting UseDefaultFavPath{"Settings", "UseDefaultFavPath", 1};
inline constexpr StringSetting FavPath{"Settings", "FavPath", ""};
inline constexpr IntSetting UseDefaultLinkPath{"Settings", "UseDefaultLinkPath", 1};
inline constexpr StringSetting LinkPath{"Settings", "LinkPath", ""};
inline constexpr IntSetting FavShowUrl{"Settings", "FavShowUrl", 1};
inline constexpr IntSetting SmallToolbar{"Settings", "SmallToolbar", 0};
inline constexpr IntSetting TextLabel{"Settings", "TextLabel", 0};
inline constexpr IntSetting ColorIcon{"Settings", "ColorIcon", 1};
inline constexpr IntSetting ShowToolbarLabel{"Settings", "ShowToolbarLabel", 1};
inline constexpr IntSetting ShowAddressBarButton{"Settings", "ShowAddressBarButton", 1};
inline constexpr IntSetting ShowSearchBarButton{"Settings", "ShowSearchBarButton", 1};
inline constexpr IntSetting ComboShowIcon{"Settings", "ComboShowIcon", 1};
inline constexpr IntSetting StatusBarShown{"Bands", "Status", 1};
inline constexpr IntSetting MultiLineTab{"Settings", "MultiLineTab", 1};
inline constexpr IntSetting AutoTab{"Settings", "AutoTab", 1};
inline constexpr IntSetting TabStyle{"TabStyle", "TabStyle", 1};
inline constexpr IntSetting DisableBackground{"Settings", "DisableBackground", 0};
// "bandb" + index: a band of the tab rebar shown; only band 0 is read.
inline constexpr IntSetting TabBandShown{"Bands", "bandb", 1};
// Tab colours; -1 is the system colour.
inline constexpr IntSetting UnSelColor{"TabStyle", "UnSelColor", -1};
inline constexpr IntSetting UnSelFontColor{"TabStyle", "UnSelFontColor", -1};
inline constexpr IntSetting SelFontColor{"TabStyle", "SelFontColor", -1};
inline constexpr IntSetting SepColor{"TabStyle", "SepColor", -1};
inline constexpr IntSetting ShowHideModifiers{"Settings", "ShowHideModifiers", 2};
inline constexpr IntSetting ShowHideKey{"Settings", "ShowHideKey", 192};
inline constexpr IntSetting MenuLoadLastClose{"Settings", "MenuLoadLastClose", 1};

// ---- written by the close path
inline constexpr IntSetting EnableProxy{"Settings", "EnableProxy", 0};
inline constexpr IntSetting CollectorTop{"Collector", "top", 300};
inline constexpr IntSetting CollectorLeft{"Collector", "left", 360};
inline constexpr IntSetting CollectorWidth{"Collector", "width", 400};
inline constexpr IntSetting CollectorHeight{"Collector", "height", 220};
inline constexpr IntSetting LinkListTop{"LinkList", "top", 130};
inline constexpr IntSetting LinkListLeft{"LinkList", "left", 90};
// -1: the link list was maximized.
inline constexpr IntSetting LinkListWidth{"LinkList", "width", 628};
inline constexpr IntSetting LinkListHeight{"LinkList", "height", 380};
inline constexpr IntSetting ShowMonitor{"Monitor", "ShowMonitor", 1};
inline constexpr IntSetting MonitorTop{"Monitor", "top", 180};
inline constexpr IntSetting MonitorLeft{"Monitor", "left", 653};

} // namespace Settings
