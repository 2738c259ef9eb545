// The single settings of Korvalo.ini as one table: one row per key with its
// section, type, default, holder, the start-up phase that reads it and who
// writes it. Each key is named here once; loading, saving and the tests
// walk the rows.
#pragma once

#include "base/CharModel.h"

#include <cstddef>
#include <string>

// The type says which default of a row counts: nDefault for Bool and Int, lpszDefault for String.
// A Bool row has 0 or 1 as its default. A key that needs a third state is an Int even when its
// holder is named like a flag, as with UseLngFile (2 marks a first run) and TextLabel (2 is the
// list style); making such a row a Bool would lose that state for code that goes by the type.
enum class SettingType : unsigned char { Bool, Int, String };

// When a key is read (bits): before the frame exists, while the frame is
// built, by CPellbrookApp::LoadSettings, on WM_FINISH_INIT, or by the code
// of the feature that uses it.
enum SettingReadPhase : unsigned {
    // Rows with this bit carry step 0, because the numbered steps belong to LoadSettings and
    // OnFinishInit. Running has to be among them: it is set to 1 at the end of start-up, so a read
    // after that point would find the mark of the present session and take it for a crash of the
    // last one.
    ReadAtStart = 1,
    // AutoTab is the one row that joins this bit with another: ReadAtCreate | ReadAtLoad is 2 | 4
    // = 6, and its step 7 counts for the load alone. Test a phase with & and not with ==, or
    // AutoTab drops out of both phases. The other rows of this phase have step 0.
    ReadAtCreate = 2,
    // The step of such a row is its place in LoadSettings. The numbers 41 and 42 do not sort where
    // they run: they are parts of step 4, yet by plain value they come after 10. A loader
    // therefore has to name the steps in the order it wants and cannot sort the rows by nStep.
    ReadAtLoad = 4,
    // The step numbers start again for this phase, so a step alone does not name a group: Silent
    // is step 8 of the load and DefaultCharSet is step 8 of the finish. Select rows by phase bit
    // and step together. A step without rows is normal here; steps 1 to 7 of OnFinishInit, for
    // instance, have none in the table.
    ReadAtFinish = 8,
    // These rows take no part in the start-up phases, so their step is 0 and their holder is
    // LOCAL: the Folder page's file types, the places and sizes of the collector and the link
    // list, and the position of the monitor. The code that needs such a key can still take its
    // section, key text and default from the row, which keeps them from being spelled a second
    // time elsewhere.
    ReadByFeature = 16,
};

// Who writes a key (bits). None: only an edit of the file changes it.
enum SettingWriters : unsigned {
    // Being zero, this cannot be found with &: a mask test against it gives 0 for any row. Compare
    // nWriters with it by == instead. FilteBlank and SpeedSeed are the rows that have it, and code
    // that picks rows by a writer bit passes them over, so a value the user typed into the file
    // stays as it is.
    WrittenByNone = 0,
    // Two rows have this bit, and both share it with another writer. Running is WrittenByStart |
    // WrittenByClose, 1 | 4 = 5: one side sets the mark and the other takes it back, and the crash
    // test needs both. UseLngFile is WrittenByStart | WrittenByFeature, 1 | 16 = 17, as its
    // first-run value 2 has to give way to a real choice.
    WrittenByStart = 1,
    // LinkInNewWindow has this bit together with WrittenByOptions, 2 | 8 = 10, so two paths write
    // one key and have to agree on its form. What is written need not be what the reader makes of
    // it: PageMax is written raw but read as 1 or 0, so its text in the file can be some other
    // number.
    WrittenBySave = 2,
    // This is for state that is settled when the session ends, such as the main window's place and
    // size, AutoHide, FullScreen and the bars shown. A row with this bit alone keeps the text of
    // the previous close until the next one, so a session that ends in a crash leaves the file
    // with the window place of an earlier session.
    WrittenByClose = 4,
    // The value 8 is ReadAtFinish in the other enum. Both enums are unscoped and turn into
    // unsigned without a cast, so the compiler accepts a read bit in the writers column and the
    // other way round. Only the column gives the number its meaning, so check the order of the
    // arguments when adding a row.
    WrittenByOptions = 8,
    // The bit says that some feature writes the key, not which one; search for the row's name,
    // such as Settings::ShowHideKey, to find it. It can stand beside other writers:
    // NotConfirmPopupFilter is WrittenByOptions | WrittenByFeature, 8 | 16 = 24, so the options
    // are not the only place where that value changes.
    WrittenByFeature = 16,
};

// One row of constants, filled by position. The three row macros and WinButton list the values in
// the order of these members, so a member that is moved or added must be moved or added in all
// four. The pointers refer to string literals, which live as long as the program, so a row owns
// nothing and a copy of it stays valid. The present value of a setting is not kept here but in the
// holder named in the last column of the list.
struct SettingRow {
    // Section and key together identify a setting, since key names repeat: "top" stands in
    // Settings, Collector, LinkList and Monitor, with the defaults 50, 300, 130 and 180. A lookup
    // by key alone would mix up the places of four windows.
    LPCTSTR section;
    // This is the text in the file, which can differ from the row's C++ name: StatusBarShown is
    // "Status", TabBandShown is "bandb0" and CollectorTop is "top". The C++ name can change along
    // with its uses, but a change of this text cuts the setting off from the files users already
    // have, and it falls back to its default. In WinButton it is only the part before the number.
    LPCTSTR key;
    // It has to agree with the struct that carries the row: Bool and Int go with IntSetting,
    // String with StringSetting. A row reached through SettingRows is a plain SettingRow pointer
    // without virtual functions, so this field is all that tells a walk which of the two it has.
    SettingType type;
    // The number is in the units of the file, before any scaling by the holder: PopupBound's 120
    // becomes 120 / 100 = 1.2 seconds, and SpeedSeed's 100 becomes a factor of 1.0. String rows
    // have 0 here. In DefaultProperty the 0 only fills the place, because the real default comes
    // from Internet Explorer's download flags at run time; a general reader that used the 0 would
    // drop those flags.
    int nDefault;              // Bool and Int rows
    // Null in Bool and Int rows, WinButton included, so check the type before making a string of
    // it. A String row points to a literal, such as "#FFFFFF" for BGColor, and not to null. For
    // DefaultDir, DefaultDirSort and ImagePath the literal is not the last word, as the code that
    // reads them works the folders out itself.
    LPCTSTR lpszDefault;       // String rows
    // Unsigned and not the enum type, because | on two enumerators gives an integer that does not
    // turn back into the enum without a cast. For AutoTab, 6 & ReadAtLoad is 4 and 6 &
    // ReadAtFinish is 0, so it belongs to the load but not to the finish.
    unsigned nRead;            // SettingReadPhase bits
    // It has a meaning only beside a ReadAtLoad or ReadAtFinish bit; elsewhere it is 0. Moving a
    // row to another step changes what is known when the work between two steps runs: EnableProxy,
    // CurrentProxy, CurrentProxyName and ProxyByPass are step 41 because the proxy is applied from
    // them before DefaultWebProxy is read in step 42.
    int nStep;                 // the step of the load or finish phase that reads it
    // More than one bit means more than one writer of the same key, so a change to how the value
    // is written has to be made in each of them. For LinkInNewWindow, with 10, a test for
    // WrittenByOptions gives 8 and one for WrittenByClose gives 0: the options and the save write
    // it, the close path does not.
    unsigned nWriters;         // SettingWriters bits
};

// Adds no data; it exists as a type of its own, so that a function taking an IntSetting refuses a
// string row at compile time. Bool and Int rows share it because both have their default in
// nDefault. It has to stay an aggregate: a constructor or a virtual function here would break the
// nested braces that the row macros use to fill the base.
struct IntSetting : SettingRow {};
// The counterpart for rows whose default is text. It does not convert to IntSetting, though
// pointers to both convert to a pointer to SettingRow, which is how one table can hold the two
// kinds. That conversion drops the distinction, and from there on only the type field keeps it.
struct StringSetting : SettingRow {};

// The rows, in the order of their groups. Each row:
//   (name, section, key, default, read, step, writers, holder)
// B is a BOOL, I an int, S a string. The step numbers the part of
// LoadSettings (1 to 10; 41 and 42 split 4) or of OnFinishInit (1 to 23)
// that reads the row,
// so that the loader can run the work that follows a group of keys between
// them. The holder is FRAME(member of CMainFrame), APP(member of
// CPellbrookApp), GLOBAL(g_ variable) or LOCAL (read by its own code);
// HUNDREDTHS and PERCENT hold a double taken as value / 100 (PERCENT: 0 is 100).
#define KORVALO_SETTING_ROWS(B, I, S) \
    /* start-up, window and language */ \
    B(ForbidMult, "Settings", "ForbidMult", 0, ReadAtStart, 0, WrittenByOptions, GLOBAL(g_bForbidMult)) \
    S(GroupPath, "Settings", "GroupPath", "", ReadAtStart, 0, WrittenByOptions, LOCAL) \
    /* 2 marks a first run: no language chosen yet */ \
    I(UseLngFile, "Settings", "UseLngFile", 2, ReadAtStart, 0, WrittenByStart | WrittenByFeature, APP(m_bUseLngFile)) \
    S(LngFile, "Settings", "LngFile", "", ReadAtStart, 0, WrittenByFeature, LOCAL) \
    S(SkinPath, "Settings", "SkinPath", "", ReadAtStart, 0, WrittenByOptions, LOCAL) \
    I(StartupMode, "Settings", "StartupMode", 2, ReadAtStart, 0, WrittenByOptions, LOCAL) \
    I(MaxWins, "Settings", "MaxWins", 100, ReadAtStart, 0, WrittenByOptions, GLOBAL(g_nMaxWins)) \
    /* 1 from the end of start-up until the close path: found set at start = crash */ \
    B(Running, "Settings", "Running", 0, ReadAtStart, 0, WrittenByStart | WrittenByClose, LOCAL) \
    /* read as 1 or 0, written raw */ \
    I(PageMax, "Settings", "PageMax", 1, ReadAtStart, 0, WrittenBySave, GLOBAL(g_nPageMax)) \
    B(KeepOnePage, "Settings", "KeepOnePage", 0, ReadAtStart, 0, WrittenByOptions, FRAME(m_bKeepOnePage)) \
    B(AutoRunExternal, "Settings", "AutoRunExternal", 0, ReadAtStart, 0, WrittenBySave, FRAME(m_bAutoRunExternal)) \
    B(ConfirmUnsafePage, "Settings", "ConfirmUnsafePage", 1, ReadAtStart, 0, WrittenByOptions, FRAME(m_bConfirmUnsafePage)) \
    /* its default is Internet Explorer's download flags, worked out at run time */ \
    I(DefaultProperty, "Settings", "DefaultProperty", 0, ReadAtStart, 0, WrittenByOptions, FRAME(m_dwDefaultProperty)) \
    B(UseTargetFrameName, "Settings", "UseTargetFrameName", 1, ReadAtStart, 0, WrittenByOptions, FRAME(m_bUseTargetFrameName)) \
    B(AutoHide, "Settings", "AutoHide", 0, ReadAtStart, 0, WrittenByClose, FRAME(m_bAutoHide)) \
    B(FullScreen, "Settings", "FullScreen", 0, ReadAtStart, 0, WrittenByClose, FRAME(m_bFullScreen)) \
    I(WindowTop, "Settings", "top", 50, ReadAtLoad, 3, WrittenByClose, LOCAL) \
    I(WindowLeft, "Settings", "left", 50, ReadAtLoad, 3, WrittenByClose, LOCAL) \
    I(WindowWidth, "Settings", "width", 700, ReadAtLoad, 3, WrittenByClose, LOCAL) \
    /* spelled as the close path has always written it; keys ignore case */ \
    I(WindowHeight, "Settings", "Height", 500, ReadAtLoad, 3, WrittenByClose, LOCAL) \
    B(Zoomed, "Settings", "Zoomed", 1, ReadAtLoad, 3, WrittenByClose, LOCAL) \
    I(ShowHideModifiers, "Settings", "ShowHideModifiers", 2, ReadAtCreate, 0, WrittenByFeature, LOCAL) \
    I(ShowHideKey, "Settings", "ShowHideKey", 192, ReadAtCreate, 0, WrittenByFeature, LOCAL) \
    B(MinimizeToTray, "Settings", "MinimizeToTray", 1, ReadAtFinish, 12, WrittenByOptions, FRAME(m_bMinimizeToTray)) \
    B(CloseToTray, "Settings", "CloseToTray", 1, ReadAtFinish, 12, WrittenByOptions, FRAME(m_bCloseToTray)) \
    B(CloseAllWhenCloseToTray, "Settings", "CloseAllWhenCloseToTray", 0, ReadAtFinish, 12, WrittenByOptions, FRAME(m_bCloseAllWhenCloseToTray)) \
    B(ShowTrayIcon, "Settings", "ShowTrayIcon", 1, ReadAtFinish, 12, WrittenByOptions, FRAME(m_bShowTrayIcon)) \
    B(ForbidMainTitle, "Settings", "ForbidMainTitle", 0, ReadAtFinish, 13, WrittenByOptions, FRAME(m_bForbidMainTitle)) \
    B(AnimateIcon, "Settings", "AnimateIcon", 1, ReadAtLoad, 10, WrittenBySave, FRAME(m_bAnimateIcon)) \
    S(StatusDispFormat, "Settings", "StatusDispFormat", "L_J_D:E:F", ReadAtFinish, 13, WrittenByOptions, FRAME(m_strStatusDispFormat)) \
    B(DisScrollText, "Settings", "DisScrollText", 0, ReadAtLoad, 9, WrittenBySave, GLOBAL(g_bDisScrollText)) \
    B(ConfirmExit, "Settings", "ConfirmExit", 1, ReadAtFinish, 17, WrittenByOptions, GLOBAL(g_bConfirmExit)) \
    B(ConfirmExitDowning, "Settings", "ConfirmExitDowning", 1, ReadAtFinish, 13, WrittenByOptions, GLOBAL(g_bConfirmExitDowning)) \
    /* popup and content filters */ \
    B(KillPop, "Settings", "KillPop", 1, ReadAtLoad, 1, WrittenBySave, GLOBAL(g_bKillPop)) \
    B(KillAutoWin, "Settings", "KillAutoWin", 1, ReadAtLoad, 1, WrittenBySave, GLOBAL(g_bKillAutoWin)) \
    B(KillDupWin, "Settings", "KillDupWin", 1, ReadAtLoad, 1, WrittenBySave, GLOBAL(g_bKillDupWin)) \
    B(KillListWin, "Settings", "KillListWin", 1, ReadAtLoad, 1, WrittenBySave, GLOBAL(g_bKillListWin)) \
    B(NotConfirmPopupFilter, "Settings", "NotConfirmPopupFilter", 1, ReadAtLoad, 1, WrittenByOptions | WrittenByFeature, FRAME(m_bNotConfirmPopupFilter)) \
    B(PlayPopupFilterSound, "Settings", "PlayPopupFilterSound", 1, ReadAtLoad, 1, WrittenByOptions, FRAME(m_bPlayPopupFilterSound)) \
    /* hundredths of a second; held in seconds */ \
    I(PopupBound, "Settings", "PopupBound", 120, ReadAtLoad, 1, WrittenByOptions, HUNDREDTHS(m_dPopupBound)) \
    B(FilterRefresh, "Settings", "FilterRefresh", 0, ReadAtLoad, 1, WrittenByOptions, FRAME(m_bFilterRefresh)) \
    B(NotFilterClickDialog, "Settings", "NotFilterClickDialog", 1, ReadAtLoad, 1, WrittenByOptions, FRAME(m_bNotFilterClickDialog)) \
    B(UseUrlFilter, "Settings", "UseUrlFilter", 1, ReadAtLoad, 1, WrittenBySave, FRAME(m_bUseUrlFilter)) \
    B(UseDialogFilter, "Settings", "UseDialogFilter", 1, ReadAtLoad, 1, WrittenBySave, FRAME(m_bUseDialogFilter)) \
    B(UseFlyingFilter, "Settings", "UseFlyingFilter", 1, ReadAtLoad, 1, WrittenBySave, FRAME(m_bUseFlyingFilter)) \
    I(EnableFilter, "Settings", "EnableFilter", 15, ReadAtLoad, 2, WrittenBySave, FRAME(m_dwEnableFilter)) \
    B(ReloadUnShownImage, "Settings", "ReloadUnShownImage", 1, ReadAtLoad, 2, WrittenByOptions, FRAME(m_bReloadUnShownImage)) \
    B(FilteBlank, "Settings", "FilteBlank", 0, ReadAtLoad, 9, WrittenByNone, GLOBAL(g_bFilteBlank)) \
    /* pages, tabs and opening */ \
    B(ActiveNew, "Settings", "ActiveNew", 0, ReadAtLoad, 5, WrittenBySave, FRAME(m_bActiveNew)) \
    I(NewSequence, "Settings", "NewSequence", 1, ReadAtLoad, 5, WrittenBySave, FRAME(m_nNewSequence)) \
    I(CloseSequence, "Settings", "CloseSequence", 2, ReadAtFinish, 17, WrittenByOptions, FRAME(m_nCloseSequence)) \
    I(NewWindow, "Settings", "NewWindow", 0, ReadAtFinish, 17, WrittenByOptions, FRAME(m_nNewWindow)) \
    B(LinkInNewWindow, "Settings", "LinkInNewWindow", 0, ReadAtFinish, 15, WrittenBySave | WrittenByOptions, GLOBAL(g_bLinkInNewWindow)) \
    B(AddressInNewWindow, "Settings", "AddressInNewWindow", 0, ReadAtFinish, 15, WrittenByOptions, GLOBAL(g_bAddressInNewWindow)) \
    B(FavInNewWindow, "Settings", "FavInNewWindow", 1, ReadAtFinish, 15, WrittenByOptions, GLOBAL(g_bFavInNewWindow)) \
    B(HisInNewWindow, "Settings", "HisInNewWindow", 1, ReadAtFinish, 15, WrittenByOptions, GLOBAL(g_bHisInNewWindow)) \
    B(FileInNewWindow, "Settings", "FileInNewWindow", 1, ReadAtFinish, 15, WrittenByOptions, GLOBAL(g_bFileInNewWindow)) \
    B(HomeInNewWindow, "Settings", "HomeInNewWindow", 1, ReadAtFinish, 15, WrittenByOptions, GLOBAL(g_bHomeInNewWindow)) \
    B(ActiveFileNew, "Settings", "ActiveFileNew", 1, ReadAtFinish, 15, WrittenByOptions, FRAME(m_bActiveFileNew)) \
    B(ActiveNewAddress, "Settings", "ActiveNewAddress", 1, ReadAtFinish, 15, WrittenByOptions, FRAME(m_bActiveNewAddress)) \
    I(BlankMonitorClip, "Settings", "BlankMonitorClip", 1, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nBlankMonitorClip)) \
    B(OpenFolderOut, "Settings", "OpenFolderOut", 1, ReadAtLoad, 5, WrittenByOptions, FRAME(m_bOpenFolderOut)) \
    B(DirectOpenFile, "Settings", "DirectOpenFile", 1, ReadAtFinish, 9, WrittenBySave, FRAME(m_bDirectOpenFile)) \
    B(OpenInNew, "Settings", "OpenInNew", 1, ReadAtFinish, 9, WrittenBySave, FRAME(m_bOpenInNew)) \
    I(TabSize, "Settings", "TabSize", 20, ReadAtLoad, 4, WrittenBySave, FRAME(m_nTabSize)) \
    B(AutoTab, "Settings", "AutoTab", 1, ReadAtCreate | ReadAtLoad, 7, WrittenBySave, FRAME(m_bAutoTab)) \
    I(MaxTabWidth, "Settings", "MaxTabWidth", 100, ReadAtLoad, 7, WrittenBySave, FRAME(m_nMaxTabWidth)) \
    I(MinTabWidth, "Settings", "MinTabWidth", 50, ReadAtLoad, 7, WrittenBySave, FRAME(m_nMinTabWidth)) \
    B(MultiLineTab, "Settings", "MultiLineTab", 1, ReadAtCreate, 0, WrittenBySave, FRAME(m_bMultiLineTab)) \
    B(ShowIndex, "Settings", "ShowIndex", 1, ReadAtLoad, 7, WrittenByOptions, GLOBAL(g_bShowIndex)) \
    B(ShowDot, "Settings", "ShowDot", 1, ReadAtLoad, 7, WrittenByOptions, GLOBAL(g_bShowDot)) \
    B(ShowRead, "Settings", "ShowRead", 0, ReadAtLoad, 7, WrittenByOptions, GLOBAL(g_bShowRead)) \
    I(ClickClose, "Settings", "ClickClose", 0, ReadAtFinish, 17, WrittenByOptions, GLOBAL(g_nClickClose)) \
    I(AllowDBC, "Settings", "AllowDBC", 1, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nAllowDBC)) \
    I(AllowMC, "Settings", "AllowMC", 4, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nAllowMC)) \
    I(AllowRC, "Settings", "AllowRC", 5, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nAllowRC)) \
    I(LDbClickTabBlank, "Settings", "LDbClickTabBlank", 32772, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nLDbClickTabBlank)) \
    I(RDbClickTabBlank, "Settings", "RDbClickTabBlank", 32773, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nRDbClickTabBlank)) \
    B(ConfirmCloseAll, "Settings", "ConfirmCloseAll", 1, ReadAtFinish, 17, WrittenByOptions, GLOBAL(g_bConfirmCloseAll)) \
    B(ConfirmCloseAllKeepCur, "Settings", "ConfirmCloseAllKeepCur", 1, ReadAtFinish, 17, WrittenByOptions, GLOBAL(g_bConfirmCloseAllKeepCur)) \
    B(ConfirmCloseLock, "Settings", "ConfirmCloseLock", 1, ReadAtFinish, 17, WrittenByOptions, GLOBAL(g_bConfirmCloseLock)) \
    B(MenuLoadLastClose, "Settings", "MenuLoadLastClose", 1, ReadAtCreate, 0, WrittenByOptions, FRAME(m_bMenuLoadLastClose)) \
    I(DefFontSize, "Settings", "DefFontSize", 2, ReadAtLoad, 9, WrittenBySave, GLOBAL(g_nDefFontSize)) \
    I(DefaultCharSet, "Settings", "DefaultCharSet", 0, ReadAtFinish, 8, WrittenBySave, FRAME(m_nDefaultCharSet)) \
    B(Silent, "Settings", "Silent", 1, ReadAtLoad, 8, WrittenByOptions, GLOBAL(g_bSilent)) \
    B(DisDownActivex, "Settings", "DisDownActivex", 1, ReadAtLoad, 10, WrittenBySave, FRAME(m_bDisDownActivex)) \
    I(DownAll, "Settings", "DownAll", 0, ReadAtLoad, 10, WrittenByOptions, FRAME(m_nDownAll)) \
    B(UseSC, "Settings", "UseSC", 0, ReadAtFinish, 17, WrittenBySave, FRAME(m_bUseSC)) \
    B(UseAlias, "Settings", "UseAlias", 1, ReadAtFinish, 17, WrittenBySave, FRAME(m_bUseAlias)) \
    B(AutoScrollAfterDL, "Settings", "AutoScrollAfterDL", 0, ReadAtLoad, 9, WrittenBySave, FRAME(m_bAutoScrollAfterDL)) \
    B(UseAutoScroll, "Settings", "UseAutoScroll", 0, ReadAtLoad, 9, WrittenBySave, FRAME(m_bUseAutoScroll)) \
    I(SrSpeed, "Settings", "SrSpeed", 1, ReadAtLoad, 9, WrittenBySave, FRAME(m_nSrSpeed)) \
    I(AutoScrollPage, "Settings", "AutoScrollPage", 0, ReadAtLoad, 9, WrittenBySave, FRAME(m_nAutoScrollPage)) \
    /* speed factor = value / 100; 0 gives 1.0 */ \
    I(SpeedSeed, "Settings", "SpeedSeed", 100, ReadAtLoad, 9, WrittenByNone, PERCENT(g_fSpeedSeed)) \
    B(MouseCtrlSpeed, "Settings", "MouseCtrlSpeed", 0, ReadAtLoad, 10, WrittenBySave, FRAME(m_bMouseCtrlSpeed)) \
    I(AutoRefresh, "Settings", "AutoRefresh", 60, ReadAtLoad, 10, WrittenBySave, FRAME(m_nAutoRefresh)) \
    B(AutoRefreshActive, "Settings", "AutoRefreshActive", 1, ReadAtFinish, 13, WrittenBySave, FRAME(m_bAutoRefreshActive)) \
    B(AutoSetBG, "Settings", "AutoSetBG", 0, ReadAtLoad, 10, WrittenBySave, GLOBAL(g_bAutoSetBG)) \
    S(BGColor, "Settings", "BGColor", "#FFFFFF", ReadAtLoad, 10, WrittenBySave, FRAME(m_strBGColor)) \
    B(LockHomepage, "Settings", "LockHomepage", 0, ReadAtLoad, 10, WrittenBySave, GLOBAL(g_bLockHomepage)) \
    I(Interval, "Settings", "Interval", 0, ReadAtLoad, 9, WrittenByOptions, FRAME(m_nInterval)) \
    S(StartFolder, "Settings", "StartFolder", "", ReadAtLoad, 5, WrittenBySave, FRAME(m_strStartFolder)) \
    S(StartGroup, "Settings", "StartGroup", "", ReadAtLoad, 10, WrittenBySave, FRAME(m_strStartGroup)) \
    /* bars, menus, skin and side bar */ \
    S(SkinName, "Settings", "SkinName", "default", ReadAtCreate, 0, WrittenBySave, FRAME(m_strSkinName)) \
    B(LockToolbar, "Settings", "LockToolbar", 0, ReadAtCreate, 0, WrittenBySave, FRAME(m_bLockToolbar)) \
    B(SmallToolbar, "Settings", "SmallToolbar", 0, ReadAtCreate, 0, WrittenBySave, FRAME(m_bSmallToolbar)) \
    /* 2: list style */ \
    I(TextLabel, "Settings", "TextLabel", 0, ReadAtCreate, 0, WrittenBySave, FRAME(m_bTextLabel)) \
    B(ColorIcon, "Settings", "ColorIcon", 1, ReadAtCreate, 0, WrittenBySave, FRAME(m_bColorIcon)) \
    B(ShowToolbarLabel, "Settings", "ShowToolbarLabel", 1, ReadAtCreate, 0, WrittenByOptions, FRAME(m_bShowToolbarLabel)) \
    B(ShowAddressBarButton, "Settings", "ShowAddressBarButton", 1, ReadAtCreate, 0, WrittenByOptions, FRAME(m_bShowAddressBarButton)) \
    B(ShowSearchBarButton, "Settings", "ShowSearchBarButton", 1, ReadAtCreate, 0, WrittenByOptions, FRAME(m_bShowSearchBarButton)) \
    B(ComboShowIcon, "Settings", "ComboShowIcon", 1, ReadAtCreate, 0, WrittenByOptions, FRAME(m_bComboShowIcon)) \
    B(GoProxyMenu, "Settings", "GoProxyMenu", 1, ReadAtFinish, 15, WrittenByOptions, FRAME(m_bGoProxyMenu)) \
    B(DisableBackground, "Settings", "DisableBackground", 0, ReadAtCreate, 0, WrittenBySave, FRAME(m_bDisableBackground)) \
    I(FullScreenShow, "Settings", "FullScreenShow", 588, ReadAtCreate, 0, WrittenByOptions, FRAME(m_dwFullScreenShow)) \
    I(AutoHideShow, "Settings", "AutoHideShow", 588, ReadAtCreate, 0, WrittenByOptions, FRAME(m_dwAutoHideShow)) \
    I(MenuStyle, "Settings", "MenuStyle", 1, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nMenuStyle)) \
    I(MenuSize, "Settings", "MenuSize", 50, ReadAtCreate, 0, WrittenByOptions, FRAME(m_nMenuSize)) \
    /* the side-bar pane open at the last close, by its title */ \
    S(ExpBar, "Settings", "ExpBar", "", ReadAtLoad, 6, WrittenBySave, FRAME(m_strExpBar)) \
    I(ExpWidth, "Settings", "ExpWidth", 200, ReadAtLoad, 5, WrittenBySave, FRAME(m_nExpWidth)) \
    /* the Folder page's file types, read and written by its tree */ \
    S(FileTypes, "Settings", "FileTypes", "*.htm;*.html;*.shtm;*.shtml;*.mht;*.txt;", ReadByFeature, 0, WrittenByFeature, LOCAL) \
    I(CollectorTrans, "Settings", "CollectorTrans", 255, ReadAtLoad, 10, WrittenByOptions, FRAME(m_nCollectorTrans)) \
    I(MonitorTrans, "Settings", "MonitorTrans", 180, ReadAtLoad, 10, WrittenByOptions, FRAME(m_nMonitorTrans)) \
    /* favorites and groups */ \
    B(UseDefaultFavPath, "Settings", "UseDefaultFavPath", 1, ReadAtCreate, 0, WrittenByOptions, FRAME(m_bUseDefaultFavPath)) \
    S(FavPath, "Settings", "FavPath", "", ReadAtCreate, 0, WrittenByOptions, FRAME(m_strFavPath)) \
    B(UseDefaultLinkPath, "Settings", "UseDefaultLinkPath", 1, ReadAtCreate, 0, WrittenByOptions, FRAME(m_bUseDefaultLinkPath)) \
    S(LinkPath, "Settings", "LinkPath", "", ReadAtCreate, 0, WrittenByOptions, FRAME(m_strLinkPath)) \
    B(FavShowUrl, "Settings", "FavShowUrl", 1, ReadAtCreate, 0, WrittenByOptions, FRAME(m_bFavShowUrl)) \
    B(CompactFavBar, "Settings", "CompactFavBar", 0, ReadAtCreate, 0, WrittenByOptions, GLOBAL(g_bCompactFavBar)) \
    B(DisplayOpenAll, "Settings", "DisplayOpenAll", 1, ReadAtCreate, 0, WrittenByOptions, FRAME(m_bDisplayOpenAll)) \
    B(DisplayAddFav, "Settings", "DisplayAddFav", 1, ReadAtCreate, 0, WrittenByOptions, FRAME(m_bDisplayAddFav)) \
    B(ShowHiddenFav, "Settings", "ShowHiddenFav", 0, ReadAtCreate, 0, WrittenByOptions, FRAME(m_bShowHiddenFav)) \
    B(SingleMenu, "Settings", "SingleMenu", 0, ReadAtCreate, 0, WrittenByOptions, GLOBAL(g_bSingleMenu)) \
    B(GroupMenuShowMember, "Settings", "GroupMenuShowMember", 1, ReadAtFinish, 9, WrittenBySave, FRAME(m_bGroupMenuShowMember)) \
    B(CloseAllBeforeNewGroup, "Settings", "CloseAllBeforeNewGroup", 0, ReadAtFinish, 9, WrittenBySave, FRAME(m_bCloseAllBeforeNewGroup)) \
    /* saving and folders; the three folders are worked out by their own code */ \
    S(DefaultDir, "Settings", "DefaultDir", "", ReadAtFinish, 16, WrittenByOptions, LOCAL) \
    S(DefaultDirSort, "Settings", "DefaultDirSort", "", ReadAtFinish, 16, WrittenByOptions, LOCAL) \
    S(ImagePath, "Settings", "ImagePath", "", ReadAtFinish, 16, WrittenByOptions, LOCAL) \
    I(AutoSave, "Settings", "AutoSave", 2, ReadAtFinish, 16, WrittenByOptions, FRAME(m_nAutoSave)) \
    B(CateWithSite, "Settings", "CateWithSite", 1, ReadAtFinish, 16, WrittenByOptions, FRAME(m_bCateWithSite)) \
    B(ImgCateWithSite, "Settings", "ImgCateWithSite", 1, ReadAtFinish, 16, WrittenByOptions, FRAME(m_bImgCateWithSite)) \
    B(NameByTitle, "Settings", "NameByTitle", 1, ReadAtFinish, 19, WrittenByOptions, FRAME(m_bNameByTitle)) \
    B(SavePageByDate, "Settings", "SavePageByDate", 0, ReadAtFinish, 19, WrittenByOptions, FRAME(m_bSavePageByDate)) \
    S(SortSaveFolder, "Settings", "SortSaveFolder", "", ReadAtFinish, 19, WrittenBySave, FRAME(m_strSortSaveFolder)) \
    B(ShowSortSaveDlg, "Settings", "ShowSortSaveDlg", 1, ReadAtFinish, 19, WrittenBySave, FRAME(m_bShowSortSaveDlg)) \
    I(CleanAllMode, "Settings", "CleanAllMode", 127, ReadAtFinish, 19, WrittenByFeature, FRAME(m_nCleanAllMode)) \
    B(EncryptStringItem, "Settings", "EncryptStringItem", 0, ReadAtFinish, 13, WrittenByFeature, FRAME(m_bEncryptStringItem)) \
    S(FormMainPwd, "Settings", "FormMainPwd", "", ReadAtFinish, 15, WrittenByFeature, FRAME(m_strFormMainPwd)) \
    /* proxy */ \
    B(EnableProxy, "Settings", "EnableProxy", 0, ReadAtLoad, 41, WrittenByClose, FRAME(m_bEnableProxy)) \
    S(CurrentProxy, "Settings", "CurrentProxy", "", ReadAtLoad, 41, WrittenBySave, FRAME(m_strCurrentProxy)) \
    S(CurrentProxyName, "Settings", "CurrentProxyName", "", ReadAtLoad, 41, WrittenBySave, FRAME(m_strCurrentProxyName)) \
    S(ProxyByPass, "Settings", "ProxyByPass", "<local>", ReadAtLoad, 41, WrittenBySave, FRAME(m_strProxyByPass)) \
    /* steps 41 and 42: after Internet Explorer's proxy is read, and after the proxy is applied */ \
    S(DefaultWebProxy, "Settings", "DefaultWebProxy", "", ReadAtLoad, 42, WrittenBySave, FRAME(m_strDefaultWebProxy)) \
    /* other sections */ \
    B(KillBlank, "Filter", "KillBlank", 1, ReadAtLoad, 2, WrittenByOptions, FRAME(m_bKillBlank)) \
    S(BlankContent, "Filter", "BlankContent", "<AD>", ReadAtLoad, 2, WrittenByOptions, FRAME(m_strBlankContent)) \
    B(SearchMatchCase, "Search", "SearchMatchCase", 0, ReadAtFinish, 13, WrittenBySave, FRAME(m_bSearchMatchCase)) \
    B(SearchMatchWhole, "Search", "SearchMatchWhole", 0, ReadAtFinish, 13, WrittenBySave, FRAME(m_bSearchMatchWhole)) \
    B(NotSaveKeyword, "Search", "NotSaveKeyword", 0, ReadAtFinish, 13, WrittenBySave, FRAME(m_bNotSaveKeyword)) \
    B(RMouseDrag, "Mouse", "RMouseDrag", 0, ReadAtFinish, 18, WrittenBySave, FRAME(m_bRMouseDrag)) \
    B(RMouseGesture, "Mouse", "RMouseGesture", 1, ReadAtFinish, 18, WrittenBySave, FRAME(m_bRMouseGesture)) \
    B(ShowGesture, "Mouse", "ShowGesture", 1, ReadAtFinish, 18, WrittenByOptions, FRAME(m_bShowGesture)) \
    B(WheelTab, "Mouse", "WheelTab", 1, ReadAtFinish, 18, WrittenByOptions, FRAME(m_bWheelTab)) \
    B(WheelOnTab, "Mouse", "WheelOnTab", 0, ReadAtFinish, 18, WrittenByOptions, FRAME(m_bWheelOnTab)) \
    B(SimuDragLink, "Mouse", "SimuDragLink", 1, ReadAtFinish, 18, WrittenByOptions, FRAME(m_bSimuDragLink)) \
    I(LDbClick, "Mouse", "LDbClick", 0, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nLDbClick)) \
    I(LButtonDown, "Mouse", "LButtonDown", 0, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nLButtonDown)) \
    I(MButtonDown, "Mouse", "MButtonDown", 0, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nMButtonDown)) \
    I(RButtonDown, "Mouse", "RButtonDown", 0, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nRButtonDown)) \
    I(LeftRight, "Mouse", "LeftRight", 0, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nLeftRight)) \
    I(RightLeft, "Mouse", "RightLeft", 0, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nRightLeft)) \
    I(ImgUp, "Mouse", "ImgUp", 6, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nImgUp)) \
    I(ImgDown, "Mouse", "ImgDown", 1, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nImgDown)) \
    I(ImgLeft, "Mouse", "ImgLeft", 3, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nImgLeft)) \
    I(ImgRight, "Mouse", "ImgRight", 1, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nImgRight)) \
    I(LinkUp, "Mouse", "LinkUp", 9, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nLinkUp)) \
    I(LinkDown, "Mouse", "LinkDown", 3, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nLinkDown)) \
    I(LinkLeft, "Mouse", "LinkLeft", 2, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nLinkLeft)) \
    I(LinkRight, "Mouse", "LinkRight", 3, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nLinkRight)) \
    I(TextUp, "Mouse", "TextUp", 7, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nTextUp)) \
    I(TextDown, "Mouse", "TextDown", 9, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nTextDown)) \
    I(TextLeft, "Mouse", "TextLeft", 2, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nTextLeft)) \
    I(TextRight, "Mouse", "TextRight", 3, ReadAtFinish, 18, WrittenByOptions, FRAME(m_nTextRight)) \
    B(OutputSaveTime, "Collector", "OutputSaveTime", 1, ReadAtFinish, 13, WrittenByOptions, FRAME(m_bOutputSaveTime)) \
    B(OutputSaveFilter, "Collector", "OutputSaveFilter", 1, ReadAtFinish, 13, WrittenByOptions, FRAME(m_bOutputSaveFilter)) \
    B(OutputSaveUrlFilter, "Collector", "OutputSaveUrlFilter", 0, ReadAtFinish, 13, WrittenByOptions, FRAME(m_bOutputSaveUrlFilter)) \
    B(OutputSaveImg, "Collector", "OutputSaveImg", 1, ReadAtFinish, 13, WrittenByOptions, FRAME(m_bOutputSaveImg)) \
    B(OutputSavePage, "Collector", "OutputSavePage", 1, ReadAtFinish, 13, WrittenByOptions, FRAME(m_bOutputSavePage)) \
    B(OutputSaveText, "Collector", "OutputSaveText", 1, ReadAtFinish, 13, WrittenByOptions, FRAME(m_bOutputSaveText)) \
    B(OutputAutoClean, "Collector", "OutputAutoClean", 0, ReadAtFinish, 13, WrittenByOptions, FRAME(m_bOutputAutoClean)) \
    B(CollectorAddtoBottom, "Collector", "CollectorAddtoBottom", 0, ReadAtFinish, 13, WrittenByOptions, FRAME(m_bCollectorAddtoBottom)) \
    I(CollectorTop, "Collector", "top", 300, ReadByFeature, 0, WrittenByClose, LOCAL) \
    I(CollectorLeft, "Collector", "left", 360, ReadByFeature, 0, WrittenByClose, LOCAL) \
    I(CollectorWidth, "Collector", "width", 400, ReadByFeature, 0, WrittenByClose, LOCAL) \
    I(CollectorHeight, "Collector", "height", 220, ReadByFeature, 0, WrittenByClose, LOCAL) \
    I(LinkListTop, "LinkList", "top", 130, ReadByFeature, 0, WrittenByClose, LOCAL) \
    I(LinkListLeft, "LinkList", "left", 90, ReadByFeature, 0, WrittenByClose, LOCAL) \
    /* -1: the link list was maximized */ \
    I(LinkListWidth, "LinkList", "width", 628, ReadByFeature, 0, WrittenByClose, LOCAL) \
    I(LinkListHeight, "LinkList", "height", 380, ReadByFeature, 0, WrittenByClose, LOCAL) \
    B(ShowMonitor, "Monitor", "ShowMonitor", 1, ReadAtFinish, 21, WrittenByClose, LOCAL) \
    I(MonitorTop, "Monitor", "top", 180, ReadByFeature, 0, WrittenByClose, LOCAL) \
    I(MonitorLeft, "Monitor", "left", 653, ReadByFeature, 0, WrittenByClose, LOCAL) \
    B(CloseCleanCache, "CloseMode", "CloseCleanCache", 0, ReadAtFinish, 13, WrittenByOptions, FRAME(m_bCloseCleanCache)) \
    B(CloseCleanCookies, "CloseMode", "CloseCleanCookies", 0, ReadAtFinish, 13, WrittenByOptions, FRAME(m_bCloseCleanCookies)) \
    B(CloseCleanFormData, "CloseMode", "CloseCleanFormData", 0, ReadAtFinish, 13, WrittenByOptions, FRAME(m_bCloseCleanFormData)) \
    B(CloseCleanHistory, "CloseMode", "CloseCleanHistory", 0, ReadAtFinish, 13, WrittenByOptions, FRAME(m_bCloseCleanHistory)) \
    B(CloseCleanTypedAddress, "CloseMode", "CloseCleanTypedAddress", 0, ReadAtFinish, 13, WrittenByOptions, FRAME(m_bCloseCleanTypedAddress)) \
    B(CloseCleanTypedSearch, "CloseMode", "CloseCleanTypedSearch", 0, ReadAtFinish, 13, WrittenByOptions, FRAME(m_bCloseCleanTypedSearch)) \
    B(CloseCleanUndoClose, "CloseMode", "CloseCleanUndoClose", 0, ReadAtFinish, 13, WrittenByOptions, FRAME(m_bCloseCleanUndoClose)) \
    S(CE1, "Domains", "CE1", "http://www.", ReadAtFinish, 19, WrittenByOptions, FRAME(m_strCE1)) \
    S(CE2, "Domains", "CE2", ".com", ReadAtFinish, 19, WrittenByOptions, FRAME(m_strCE2)) \
    S(SE1, "Domains", "SE1", "http://www.", ReadAtFinish, 19, WrittenByOptions, FRAME(m_strSE1)) \
    S(SE2, "Domains", "SE2", ".net", ReadAtFinish, 19, WrittenByOptions, FRAME(m_strSE2)) \
    S(CSE1, "Domains", "CSE1", "http://www.", ReadAtFinish, 19, WrittenByOptions, FRAME(m_strCSE1)) \
    S(CSE2, "Domains", "CSE2", ".com.cn", ReadAtFinish, 19, WrittenByOptions, FRAME(m_strCSE2)) \
    I(FtpOpenType, "FtpOpen", "FtpOpenType", 1, ReadAtFinish, 15, WrittenByOptions, FRAME(m_nFtpOpenType)) \
    S(FtpExePath, "FtpOpen", "FtpExePath", "", ReadAtFinish, 15, WrittenByOptions, FRAME(m_strFtpExePath)) \
    I(TabPos, "TabStyle", "TabPos", 0, ReadAtCreate, 0, WrittenByOptions, FRAME(m_nTabPos)) \
    I(TabStyle, "TabStyle", "TabStyle", 1, ReadAtCreate, 0, WrittenByOptions, FRAME(m_nTabStyle)) \
    /* tab colours; -1 is the system colour */ \
    I(UnSelColor, "TabStyle", "UnSelColor", -1, ReadAtCreate, 0, WrittenByOptions, FRAME(m_crUnSelColor)) \
    I(UnSelFontColor, "TabStyle", "UnSelFontColor", -1, ReadAtCreate, 0, WrittenByOptions, FRAME(m_crUnSelFontColor)) \
    I(SelFontColor, "TabStyle", "SelFontColor", -1, ReadAtCreate, 0, WrittenByOptions, FRAME(m_crSelFontColor)) \
    I(SepColor, "TabStyle", "SepColor", -1, ReadAtCreate, 0, WrittenByOptions, FRAME(m_crSepColor)) \
    B(StatusBarShown, "Bands", "Status", 1, ReadAtCreate, 0, WrittenByClose, LOCAL) \
    /* the first band of the tab rebar shown; the only "bandb" key read */ \
    B(TabBandShown, "Bands", "bandb0", 1, ReadAtCreate, 0, WrittenByClose, LOCAL) \
    B(UseIeKey, "Shortcuts", "UseIeKey", 0, ReadAtFinish, 20, WrittenByFeature, FRAME(m_bUseIeKey))

namespace Settings {

// The outer braces are for IntSetting and the inner ones for its SettingRow base. The KillPop row
// becomes IntSetting KillPop{{"Settings", "KillPop", SettingType::Bool, 1, nullptr, ReadAtLoad, 1,
// WrittenBySave}}. The holder argument is not used, so GLOBAL(g_bKillPop) vanishes in the
// expansion, and this header needs neither the variable nor a definition of GLOBAL, FRAME, APP or
// LOCAL.
#define KORVALO_BOOL_SETTING(name, section, key, def, read, step, writers, holder) \
    inline constexpr IntSetting name{{section, key, SettingType::Bool, def, nullptr, read, step, writers}};
#define KORVALO_INT_SETTING(name, section, key, def, read, step, writers, holder) \
    inline constexpr IntSetting name{{section, key, SettingType::Int, def, nullptr, read, step, writers}};
#define KORVALO_STRING_SETTING(name, section, key, def, read, step, writers, holder) \
    inline constexpr StringSetting name{{section, key, SettingType::String, 0, def, read, step, writers}};
KORVALO_SETTING_ROWS(KORVALO_BOOL_SETTING, KORVALO_INT_SETTING, KORVALO_STRING_SETTING)
#undef KORVALO_BOOL_SETTING
#undef KORVALO_INT_SETTING
#undef KORVALO_STRING_SETTING

// "W0" to "W5": the System Bar's six buttons (a list section, not a row).
inline constexpr IntSetting WinButton{{"WinButtons", "W", SettingType::Bool, 1, nullptr, ReadAtCreate, 0, WrittenByFeature}};
// The number after "W" runs from 0 to WinButtonCount - 1, and each button has the default 1 from
// WinButton. WinButton is defined outside the list, so SettingRows does not return it: a walk over
// the table neither loads nor saves these six keys, and the code of the buttons has to build the
// key names and go through them itself.
inline constexpr int WinButtonCount = 6;

} // namespace Settings

// Every row of the table, in its order.
const SettingRow* const* SettingRows(size_t& nCount);

// An integer value as the settings read it: leading blanks, a sign and
// decimal digits; text without digits reads as nDefault.
int ParseSettingInt(const std::string& strValue, int nDefault);
