// Tools / Korvalo Options...: the nineteen pages filled from the settings,
// the dialog run, and after OK every changed setting applied and written.
#include "options/OptionsCommand.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/MonitorDlg.h"
#include "app/PellbrookApp.h"
#include "app/SettingsAccess.h"
#include "app/Utility.h"
#include "app/core/SettingsRules.h"
#include "base/IniProfile.h"
#include "options/core/OptionsPages.h"
#include "res/resource.h"
#include "tools/CollectorDlg.h"

#include <shlobj.h>

// Page index kept between runs of the dialog while the program lives. OnToolsOptions updates it
// after every run, and OnToolsAdfilterSet changes it beforehand to steer the next one.
int g_nOptionsStartPage = 0;

// ---- the pages

CSAPrefsSubDlg* OptionsPageSet::Page(int nPage)
{
    // The order must match OptionsPageTable, since OnToolsOptions pairs entry i of both for the
    // caption and the parent. An index outside 0 to 18 gives null, which as a parent means the
    // page has none.
    CSAPrefsSubDlg* const pages[kOptionsPageCount] = {
        &general, &confirm, &start, &del,   &window,  &menu,    &toolbars, &statusBar, &collector, &tab,
        &tabStyle, &save,   &down,  &ftp,   &gesture, &mouse,   &popup,    &urlFilter, &other};
    return nPage >= 0 && nPage < kOptionsPageCount ? pages[nPage] : nullptr;
}

namespace {

// Links one setting to the page variable that shows it. The key is the address of the settings row
// or, when pRow is null, the extra.
struct MemberEntry {
    const SettingRow* pRow;
    OptionExtra extra;
    OptionMember member;
};

// BOOL is a typedef of int, so this one helper binds check boxes as well as numbers.
MemberEntry IntMember(const SettingRow& row, CSAPrefsSubDlg& page, int& n)
{
    MemberEntry e{&row, OptionExtra::None, {}};
    e.member.pPage = &page;
    e.member.pInt = &n;
    return e;
}
// Used for the two bar masks. Their separate pointer kind is what sends them through MergeBarMask
// when the pages are read back.
MemberEntry DwordMember(const SettingRow& row, CSAPrefsSubDlg& page, DWORD& dw)
{
    MemberEntry e{&row, OptionExtra::None, {}};
    e.member.pPage = &page;
    e.member.pDword = &dw;
    return e;
}
MemberEntry StringMember(const SettingRow& row, CSAPrefsSubDlg& page, CString& s)
{
    MemberEntry e{&row, OptionExtra::None, {}};
    e.member.pPage = &page;
    e.member.pString = &s;
    return e;
}
// For values that have no settings row: pRow stays null and the extra alone identifies the entry.
MemberEntry ExtraMember(OptionExtra extra, CSAPrefsSubDlg& page, int& n)
{
    MemberEntry e{nullptr, extra, {}};
    e.member.pPage = &page;
    e.member.pInt = &n;
    return e;
}

// Lists the variable behind each setting, as pointers into the given page set, so the result must
// not outlive p. Lookup goes by key, which makes the order of the entries free. A new setting on a
// page needs an entry here, otherwise FindOptionMember finds nothing for it and its value is
// neither shown nor read back.
std::vector<MemberEntry> MemberTable(OptionsPageSet& p)
{
    using namespace Settings;
    // DefaultProperty is one number spread over several check boxes, so it has no single variable
    // to point at. The flag tells the fill and read functions to go through DownloadBox instead.
    MemberEntry composite{&DefaultProperty, OptionExtra::None, {}};
    composite.member.pPage = &p.down;
    composite.member.bComposite = true;
    return {
        composite,
        ExtraMember(OptionExtra::Animations, p.down, p.down.m_bAnimations),
        ExtraMember(OptionExtra::Flash, p.down, p.down.m_bFlash),
        IntMember(DownAll, p.down, p.down.m_nDownAll),
        IntMember(FtpOpenType, p.ftp, p.ftp.m_nFtpOpenType),
        StringMember(FtpExePath, p.ftp, p.ftp.m_strFtpExePath),
        IntMember(AnimateIcon, p.general, p.general.m_bAnimateIcon),
        IntMember(Silent, p.general, p.general.m_bSilent),
        IntMember(ForbidMult, p.general, p.general.m_bForbidMult),
        IntMember(LockHomepage, p.general, p.general.m_bLockHomepage),
        IntMember(ForbidMainTitle, p.general, p.general.m_bForbidMainTitle),
        StringMember(SkinPath, p.general, p.general.m_strSkinPath),
        StringMember(GroupPath, p.general, p.general.m_strGroupPath),
        IntMember(UseDefaultFavPath, p.general, p.general.m_bUseDefaultFavPath),
        StringMember(FavPath, p.general, p.general.m_strFavPath),
        IntMember(UseDefaultLinkPath, p.general, p.general.m_bUseDefaultLinkPath),
        StringMember(LinkPath, p.general, p.general.m_strLinkPath),
        ExtraMember(OptionExtra::AutoRun, p.general, p.general.m_bAutoRun),
        IntMember(ConfirmExit, p.confirm, p.confirm.m_bConfirmExit),
        IntMember(ConfirmCloseAll, p.confirm, p.confirm.m_bConfirmCloseAll),
        IntMember(ConfirmCloseAllKeepCur, p.confirm, p.confirm.m_bConfirmCloseAllKeepCur),
        IntMember(ConfirmCloseLock, p.confirm, p.confirm.m_bConfirmCloseLock),
        IntMember(ConfirmExitDowning, p.confirm, p.confirm.m_bConfirmExitDowning),
        IntMember(ConfirmUnsafePage, p.confirm, p.confirm.m_bConfirmUnsafePage),
        IntMember(DisplayOpenAll, p.menu, p.menu.m_bDisplayOpenAll),
        IntMember(DisplayAddFav, p.menu, p.menu.m_bDisplayAddFav),
        IntMember(SingleMenu, p.menu, p.menu.m_bSingleMenu),
        IntMember(ShowHiddenFav, p.menu, p.menu.m_bShowHiddenFav),
        IntMember(FavShowUrl, p.menu, p.menu.m_bFavShowUrl),
        IntMember(CompactFavBar, p.menu, p.menu.m_bCompactFavBar),
        IntMember(MenuSize, p.menu, p.menu.m_nMenuSize),
        IntMember(AllowDBC, p.tab, p.tab.m_nAllowDBC),
        IntMember(AllowMC, p.tab, p.tab.m_nAllowMC),
        IntMember(AllowRC, p.tab, p.tab.m_nAllowRC),
        IntMember(LDbClickTabBlank, p.tab, p.tab.m_nLDbClickTabBlank),
        IntMember(RDbClickTabBlank, p.tab, p.tab.m_nRDbClickTabBlank),
        IntMember(TabSize, p.tab, p.tab.m_nTabSize),
        IntMember(MaxTabWidth, p.tab, p.tab.m_nMaxTabWidth),
        IntMember(MinTabWidth, p.tab, p.tab.m_nMinTabWidth),
        IntMember(ClickClose, p.tab, p.tab.m_nClickClose),
        IntMember(ShowIndex, p.tab, p.tab.m_bShowIndex),
        IntMember(ShowDot, p.tab, p.tab.m_bShowDot),
        IntMember(ShowRead, p.tab, p.tab.m_bShowRead),
        IntMember(MultiLineTab, p.tab, p.tab.m_bMultiLineTab),
        IntMember(AutoTab, p.tab, p.tab.m_bAutoTab),
        IntMember(WheelTab, p.tab, p.tab.m_bWheelTab),
        IntMember(WheelOnTab, p.tab, p.tab.m_bWheelOnTab),
        IntMember(TabStyle, p.tabStyle, p.tabStyle.m_nTabStyle),
        IntMember(UnSelColor, p.tabStyle, p.tabStyle.m_crUnSelColor),
        IntMember(UnSelFontColor, p.tabStyle, p.tabStyle.m_crUnSelFontColor),
        IntMember(SelFontColor, p.tabStyle, p.tabStyle.m_crSelFontColor),
        IntMember(SepColor, p.tabStyle, p.tabStyle.m_crSepColor),
        IntMember(TabPos, p.tabStyle, p.tabStyle.m_nTabPos),
        StringMember(DefaultDir, p.save, p.save.m_strDefaultDir),
        StringMember(DefaultDirSort, p.save, p.save.m_strDefaultDirSort),
        StringMember(ImagePath, p.save, p.save.m_strImagePath),
        IntMember(AutoSave, p.save, p.save.m_nAutoSave),
        IntMember(CateWithSite, p.save, p.save.m_bCateWithSite),
        IntMember(ImgCateWithSite, p.save, p.save.m_bImgCateWithSite),
        IntMember(NameByTitle, p.save, p.save.m_bNameByTitle),
        IntMember(SavePageByDate, p.save, p.save.m_bSavePageByDate),
        IntMember(ShowSortSaveDlg, p.save, p.save.m_bShowSortSaveDlg),
        StringMember(CE1, p.other, p.other.m_strCE1),
        StringMember(CE2, p.other, p.other.m_strCE2),
        StringMember(SE1, p.other, p.other.m_strSE1),
        StringMember(SE2, p.other, p.other.m_strSE2),
        StringMember(CSE1, p.other, p.other.m_strCSE1),
        StringMember(CSE2, p.other, p.other.m_strCSE2),
        IntMember(MenuStyle, p.other, p.other.m_nMenuStyle),
        IntMember(ShowTrayIcon, p.other, p.other.m_bShowTrayIcon),
        IntMember(MinimizeToTray, p.other, p.other.m_bMinimizeToTray),
        IntMember(CloseToTray, p.other, p.other.m_bCloseToTray),
        IntMember(CloseAllWhenCloseToTray, p.other, p.other.m_bCloseAllWhenCloseToTray),
        IntMember(NewWindow, p.window, p.window.m_nNewWindow),
        IntMember(Interval, p.window, p.window.m_nInterval),
        IntMember(MaxWins, p.window, p.window.m_nMaxWins),
        IntMember(CloseSequence, p.window, p.window.m_nCloseSequence),
        IntMember(OpenFolderOut, p.window, p.window.m_bOpenFolderOut),
        IntMember(ActiveNew, p.window, p.window.m_bActiveNew),
        IntMember(NewSequence, p.window, p.window.m_nNewSequence),
        IntMember(CollectorTrans, p.window, p.window.m_nCollectorTrans),
        IntMember(MonitorTrans, p.window, p.window.m_nMonitorTrans),
        IntMember(AddressInNewWindow, p.window, p.window.m_bAddressInNewWindow),
        IntMember(FavInNewWindow, p.window, p.window.m_bFavInNewWindow),
        IntMember(HisInNewWindow, p.window, p.window.m_bHisInNewWindow),
        IntMember(LinkInNewWindow, p.window, p.window.m_bLinkInNewWindow),
        IntMember(FileInNewWindow, p.window, p.window.m_bFileInNewWindow),
        IntMember(HomeInNewWindow, p.window, p.window.m_bHomeInNewWindow),
        IntMember(ActiveFileNew, p.window, p.window.m_bActiveFileNew),
        IntMember(AutoRefreshActive, p.window, p.window.m_bAutoRefreshActive),
        IntMember(KeepOnePage, p.window, p.window.m_bKeepOnePage),
        IntMember(BlankMonitorClip, p.window, p.window.m_nBlankMonitorClip),
        IntMember(ActiveNewAddress, p.window, p.window.m_bActiveNewAddress),
        IntMember(UseTargetFrameName, p.window, p.window.m_bUseTargetFrameName),
        IntMember(ReloadUnShownImage, p.window, p.window.m_bReloadUnShownImage),
        IntMember(StartupMode, p.start, p.start.m_nStartupMode),
        IntMember(MenuLoadLastClose, p.start, p.start.m_bMenuLoadLastClose),
        IntMember(CloseCleanCache, p.start, p.start.m_bCloseCleanCache),
        IntMember(CloseCleanCookies, p.start, p.start.m_bCloseCleanCookies),
        IntMember(CloseCleanFormData, p.start, p.start.m_bCloseCleanFormData),
        IntMember(CloseCleanHistory, p.start, p.start.m_bCloseCleanHistory),
        IntMember(CloseCleanTypedAddress, p.start, p.start.m_bCloseCleanTypedAddress),
        IntMember(CloseCleanTypedSearch, p.start, p.start.m_bCloseCleanTypedSearch),
        IntMember(CloseCleanUndoClose, p.start, p.start.m_bCloseCleanUndoClose),
        IntMember(ShowToolbarLabel, p.toolbars, p.toolbars.m_bShowToolbarLabel),
        IntMember(ShowAddressBarButton, p.toolbars, p.toolbars.m_bShowAddressBarButton),
        IntMember(ShowSearchBarButton, p.toolbars, p.toolbars.m_bShowSearchBarButton),
        StringMember(StatusDispFormat, p.statusBar, p.statusBar.m_strStatusDispFormat),
        IntMember(GoProxyMenu, p.toolbars, p.toolbars.m_bGoProxyMenu),
        IntMember(ComboShowIcon, p.toolbars, p.toolbars.m_bComboShowIcon),
        DwordMember(FullScreenShow, p.toolbars, p.toolbars.m_dwFullScreenShow),
        DwordMember(AutoHideShow, p.toolbars, p.toolbars.m_dwAutoHideShow),
        IntMember(OutputSaveTime, p.collector, p.collector.m_bOutputSaveTime),
        IntMember(OutputSaveFilter, p.collector, p.collector.m_bOutputSaveFilter),
        IntMember(OutputSaveUrlFilter, p.collector, p.collector.m_bOutputSaveUrlFilter),
        IntMember(OutputSavePage, p.collector, p.collector.m_bOutputSavePage),
        IntMember(OutputSaveImg, p.collector, p.collector.m_bOutputSaveImg),
        IntMember(OutputSaveText, p.collector, p.collector.m_bOutputSaveText),
        IntMember(OutputAutoClean, p.collector, p.collector.m_bOutputAutoClean),
        IntMember(CollectorAddtoBottom, p.collector, p.collector.m_nCollectorAddtoBottom),
        IntMember(LDbClick, p.gesture, p.gesture.m_nLDbClick),
        IntMember(LButtonDown, p.gesture, p.gesture.m_nLButtonDown),
        IntMember(MButtonDown, p.gesture, p.gesture.m_nMButtonDown),
        IntMember(RButtonDown, p.gesture, p.gesture.m_nRButtonDown),
        IntMember(LeftRight, p.gesture, p.gesture.m_nLeftRight),
        IntMember(RightLeft, p.gesture, p.gesture.m_nRightLeft),
        IntMember(ShowGesture, p.gesture, p.gesture.m_bShowGesture),
        IntMember(ImgUp, p.mouse, p.mouse.m_nImgUp),
        IntMember(ImgDown, p.mouse, p.mouse.m_nImgDown),
        IntMember(ImgLeft, p.mouse, p.mouse.m_nImgLeft),
        IntMember(ImgRight, p.mouse, p.mouse.m_nImgRight),
        IntMember(TextUp, p.mouse, p.mouse.m_nTextUp),
        IntMember(TextDown, p.mouse, p.mouse.m_nTextDown),
        IntMember(TextLeft, p.mouse, p.mouse.m_nTextLeft),
        IntMember(TextRight, p.mouse, p.mouse.m_nTextRight),
        IntMember(LinkUp, p.mouse, p.mouse.m_nLinkUp),
        IntMember(LinkDown, p.mouse, p.mouse.m_nLinkDown),
        IntMember(LinkLeft, p.mouse, p.mouse.m_nLinkLeft),
        IntMember(LinkRight, p.mouse, p.mouse.m_nLinkRight),
        IntMember(SimuDragLink, p.mouse, p.mouse.m_bSimuDragLink),
        IntMember(UseUrlFilter, p.urlFilter, p.urlFilter.m_bUseUrlFilter),
        IntMember(KillBlank, p.urlFilter, p.urlFilter.m_bKillBlank),
        StringMember(BlankContent, p.urlFilter, p.urlFilter.m_strBlankContent),
        IntMember(KillPop, p.popup, p.popup.m_bKillPop),
        IntMember(KillAutoWin, p.popup, p.popup.m_bKillAutoWin),
        IntMember(KillListWin, p.popup, p.popup.m_bKillListWin),
        IntMember(KillDupWin, p.popup, p.popup.m_bKillDupWin),
        IntMember(NotConfirmPopupFilter, p.popup, p.popup.m_bNotConfirm),
        IntMember(PlayPopupFilterSound, p.popup, p.popup.m_bPlaySound),
        IntMember(FilterRefresh, p.popup, p.popup.m_bFilterRefresh),
        IntMember(NotFilterClickDialog, p.popup, p.popup.m_bNotFilterClickDialog),
        IntMember(PopupBound, p.popup, p.popup.m_nPopupBound),
    };
}

// The order must be the one SplitDefaultProperty and ComposeDefaultProperty use for their arrays,
// since box n is matched to element n. The index is not checked; callers loop from 0 to
// kDownloadBoxCount - 1.
int* DownloadBox(CDownProp& down, int nBox)
{
    int* const boxes[kDownloadBoxCount] = {&down.m_bShowImages,   &down.m_bPlayVideos, &down.m_bPlaySounds,
                                           &down.m_bEnableScript, &down.m_bEnableJava, &down.m_bEnableActiveX};
    return boxes[nBox];
}

} // namespace

// Builds the table anew and searches it from the top on each call. A binding without an entry
// gives a default-made OptionMember.
OptionMember FindOptionMember(OptionsPageSet& pages, const OptionBinding& binding)
{
    for (const MemberEntry& e : MemberTable(pages)) {
        // A binding with a row is compared by the row's address. One without a row matches by its
        // extra, and only among entries that have no row either, because entries with a row all
        // carry OptionExtra::None.
        if (binding.pRow ? e.pRow == binding.pRow : (!e.pRow && e.extra == binding.extra))
            return e.member;
    }
    return OptionMember();
}

// Copies the values into the page variables before the dialog runs. Values and bindings are
// parallel arrays: filled[i] belongs to bindings[i].
void FillOptionPages(OptionsPageSet& pages, const OptionValues& filled)
{
    size_t nCount = 0;
    const OptionBinding* bindings = OptionBindings(nCount);
    // With a different count the index pairing would be meaningless, so the pages keep their
    // initial values. ReadOptionPages makes the same test and then returns the filled values
    // unchanged, so such a run yields no edits.
    if (filled.size() != nCount)
        return;
    for (size_t i = 0; i < nCount; i++) {
        OptionMember m = FindOptionMember(pages, bindings[i]);
        const OptionValue& v = filled[i];
        if (m.bComposite) {
            int boxes[kDownloadBoxCount];
            SplitDefaultProperty(v.nValue, boxes);
            for (int n = 0; n < kDownloadBoxCount; n++)
                *DownloadBox(pages.down, n) = boxes[n];
        } else if (m.pInt) {
            *m.pInt = v.nValue;
        } else if (m.pDword) {
            *m.pDword = (DWORD)v.nValue;
        } else if (m.pString) {
            *m.pString = v.strValue;
        }
    }
    // Has to follow the loop, which is what brings in the widths. CTabProp::ValidatePage passes
    // these copies along to tell a pair the user changed from one that was merely read.
    pages.tab.m_nFilledMaxTabWidth = pages.tab.m_nMaxTabWidth;
    pages.tab.m_nFilledMinTabWidth = pages.tab.m_nMinTabWidth;
}

// The reverse of FillOptionPages. It starts from a copy of the filled values, so a setting without
// a page variable comes back equal to what was filled instead of as zero or empty.
OptionValues ReadOptionPages(OptionsPageSet& pages, const OptionValues& filled)
{
    OptionValues edited = filled;
    size_t nCount = 0;
    const OptionBinding* bindings = OptionBindings(nCount);
    if (filled.size() != nCount)
        return edited;
    for (size_t i = 0; i < nCount; i++) {
        OptionMember m = FindOptionMember(pages, bindings[i]);
        OptionValue& v = edited[i];
        if (m.bComposite) {
            int boxes[kDownloadBoxCount];
            for (int n = 0; n < kDownloadBoxCount; n++)
                boxes[n] = *DownloadBox(pages.down, n);
            // The value as filled goes in with the boxes, because the boxes alone say nothing
            // about the number's other bits.
            v.nValue = ComposeDefaultProperty(filled[i].nValue, boxes);
        } else if (m.pInt) {
            v.nValue = *m.pInt;
        } else if (m.pDword) {
            // Here too the filled mask is handed over next to the edited one, so the merge can see
            // both.
            v.nValue = MergeBarMask(filled[i].nValue, (int)*m.pDword);
        } else if (m.pString) {
            v.strValue = *m.pString;
        }
    }
    return edited;
}

// ---- the running program

namespace {

// GetModuleFileNameA returns 0 on failure and the buffer size when the path was cut. With a buffer
// of 260, a result of 260 therefore counts as failure, and an empty string is returned rather than
// a shortened path.
CString RunningModulePath()
{
    char szPath[MAX_PATH] = "";
    DWORD n = ::GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    return n > 0 && n < MAX_PATH ? CString(szPath) : CString();
}

// Gives the registry place of an extra. Any other value gives null, which makes the registry
// methods below return false without touching the registry.
const RegistryPlace* PlaceOf(OptionExtra extra)
{
    switch (extra) {
    case OptionExtra::Animations: return &RegistryPlaces::PlayAnimations;
    case OptionExtra::Flash: return &RegistryPlaces::FlashCompatibility;
    case OptionExtra::AutoRun: return &RegistryPlaces::AutoRun;
    default: return nullptr;
    }
}

// Asks for the folder without creating it (the last argument is FALSE) and returns an empty string
// when Windows cannot name one.
CString DocumentsFolder()
{
    char szPath[MAX_PATH] = "";
    if (!::SHGetSpecialFolderPathA(nullptr, szPath, CSIDL_PERSONAL, FALSE))
        return CString();
    return szPath;
}

// The application's member of a LOCAL folder row.
CString* FolderMember(const SettingRow& row)
{
    // Rows are told apart by address, so the argument must be the Settings object itself; a copy
    // with the same contents would not be recognised. Null means the row is not a folder kept by
    // the application, and the caller goes on to its other cases.
    if (&row == &Settings::SkinPath)
        return &theApp.m_strSkinPath;
    if (&row == &Settings::GroupPath)
        return &theApp.m_strGroupPath;
    if (&row == &Settings::DefaultDir)
        return &theApp.m_strDefaultDir;
    if (&row == &Settings::DefaultDirSort)
        return &theApp.m_strDefaultDirSort;
    if (&row == &Settings::ImagePath)
        return &theApp.m_strImagePath;
    return nullptr;
}

// Sends the bar a WM_SIZE with the size it already has, which makes it place its children again
// without moving. A bar not yet created is skipped, as it has no rectangle to ask for.
void LayOutBar(CWnd& bar)
{
    if (!bar.m_hWnd)
        return;
    CRect rc;
    bar.GetWindowRect(&rc);
    bar.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.Width(), rc.Height()));
}

} // namespace

// ModulePath calls through this pointer, so another function of the same signature can take its
// place without a change to the class.
CString (*CFrameOptionsTarget::s_pfnModulePath)() = RunningModulePath;

// Reads the value the running program is using. The special cases come first because they would
// otherwise fall into the general string and number branches: the folder rows live in theApp and
// are not looked up through the frame. Needs an existing main frame for the settings it holds.
OptionValue CFrameOptionsTarget::GetHolder(const SettingRow& row)
{
    OptionValue value;
    CMainFrame* pFrame = g_pMainFrame;
    if (CString* pFolder = FolderMember(row)) {
        value.strValue = *pFolder;
    } else if (&row == &Settings::StartupMode) {
        // Taken from the stored key and not from a running holder, to match SetHolder, which keeps
        // no copy of this setting.
        value.nValue = ReadSetting(Settings::StartupMode);
    } else if (&row == &Settings::NewSequence) {
        // While the open queue runs, the user's choice is parked.
        value.nValue = pFrame->m_nOpenQueueTimer ? g_nSavedNewSequence : pFrame->m_nNewSequence;
    } else if (row.type == SettingType::String) {
        value.strValue = GetSettingHolderString(pFrame, row);
    } else {
        value.nValue = GetSettingHolderInt(pFrame, row);
    }
    return value;
}

// Puts a new value into the running program, using the same cases in the same order as GetHolder,
// so what is set here is what GetHolder gives next. The stored key is not touched; that is the
// work of WriteKey.
void CFrameOptionsTarget::SetHolder(const SettingRow& row, const OptionValue& value)
{
    CMainFrame* pFrame = g_pMainFrame;
    if (CString* pFolder = FolderMember(row)) {
        *pFolder = value.strValue;
    } else if (&row == &Settings::StartupMode) {
        // Start-up reads the key itself.
    } else if (&row == &Settings::NewSequence && pFrame->m_nOpenQueueTimer) {
        // The queue puts this back when it ends.
        g_nSavedNewSequence = value.nValue;
    } else if (row.type == SettingType::String) {
        SetSettingHolderString(pFrame, row, value.strValue);
    } else {
        SetSettingHolderInt(pFrame, row, value.nValue);
    }
}

// Gives the text held in the settings, which can differ from the running value that GetHolder
// returns, for instance where a folder was resolved at run time.
CString CFrameOptionsTarget::ReadStored(const StringSetting& row)
{
    return ReadSetting(row);
}

// The type tag picks the cast, so it must agree with the real class of the row: String only on a
// StringSetting, any other type only on an IntSetting. The result is false when the write failed.
bool CFrameOptionsTarget::WriteKey(const SettingRow& row, const OptionValue& value)
{
    if (row.type == SettingType::String)
        return WriteSetting(static_cast<const StringSetting&>(row), value.strValue) != FALSE;
    return WriteSetting(static_cast<const IntSetting&>(row), value.nValue) != FALSE;
}

// Gives the folder used when the user has set none. Skin and group folders lie under the program
// folder, the three save folders are worked out from the documents folder. The parts are joined as
// they are, with no separator added.
CString CFrameOptionsTarget::DefaultFolder(const SettingRow& row)
{
    const CString& strAppDir = theApp.m_strAppDir;
    if (&row == &Settings::SkinPath)
        return strAppDir + kDefaultSkinFolder;
    if (&row == &Settings::GroupPath)
        return strAppDir + kDefaultGroupFolder;
    // The last choice takes any row not named before it, so apart from the folder rows handled
    // above, just the three save folders should be passed in.
    LPCTSTR lpszSub = &row == &Settings::DefaultDir       ? kDefaultSaveSubFolder
                      : &row == &Settings::DefaultDirSort ? kDefaultSortSaveSubFolder
                                                          : kDefaultImageSubFolder;
    // The empty first argument stands for "nothing stored", which leaves the choice to the
    // documents folder, the program folder and the subfolder.
    return ResolveSaveFolder(CString(), DocumentsFolder(), strAppDir, lpszSub);
}

CString CFrameOptionsTarget::ProgramFolder()
{
    return theApp.m_strAppDir;
}

CString CFrameOptionsTarget::ModulePath()
{
    return s_pfnModulePath();
}

// The test of pPlace comes first in the condition, so an extra without a place returns false and
// strValue stays as the caller left it.
bool CFrameOptionsTarget::GetRegistryString(OptionExtra place, CString& strValue)
{
    const RegistryPlace* pPlace = PlaceOf(place);
    return pPlace && RegGetPlaceString(*pPlace, strValue);
}

bool CFrameOptionsTarget::SetRegistryString(OptionExtra place, const CString& strValue)
{
    const RegistryPlace* pPlace = PlaceOf(place);
    return pPlace && RegSetPlaceString(*pPlace, strValue);
}

// dwValue is written even when the result is false, and is 0 for an extra without a place. Callers
// have to look at the result to tell a stored 0 from a missing value.
bool CFrameOptionsTarget::GetRegistryDword(OptionExtra place, unsigned long& dwValue)
{
    const RegistryPlace* pPlace = PlaceOf(place);
    DWORD dw = 0;
    bool bOk = pPlace && RegGetPlaceDword(*pPlace, dw);
    dwValue = dw;
    return bOk;
}

bool CFrameOptionsTarget::SetRegistryDword(OptionExtra place, unsigned long dwValue)
{
    const RegistryPlace* pPlace = PlaceOf(place);
    return pPlace && RegSetPlaceDword(*pPlace, (DWORD)dwValue);
}

bool CFrameOptionsTarget::DeleteRegistryValue(OptionExtra place)
{
    const RegistryPlace* pPlace = PlaceOf(place);
    return pPlace && RegDeletePlaceValue(*pPlace);
}

bool CFrameOptionsTarget::IsFullScreen()
{
    return g_pMainFrame->m_bFullScreen != FALSE;
}

bool CFrameOptionsTarget::IsAutoHide()
{
    return g_pMainFrame->m_bAutoHide != FALSE;
}

// Carries out one follow-up of a changed setting on the frame. Just the tab colour and folder
// actions look at pRow, and several actions ignore nValue. Some read the running value themselves,
// as CreateFolder does, so SetHolder must have stored the new one before.
void CFrameOptionsTarget::Run(OptionAction action, const SettingRow* pRow, int nValue)
{
    CMainFrame* f = g_pMainFrame;
    switch (action) {
    case OptionAction::ResetAnimatedIcon:
        f->m_imgAnimIcon.Reset();
        break;
    case OptionAction::MirrorSilent:
        theApp.MirrorSilentSetting();
        break;
    case OptionAction::TakeIEStartPage:
        f->GetIEStartPage(f->m_strHomePage);
        break;
    case OptionAction::MainTitle:
        if (CChildFrame* pChild = f->GetActiveChildFrame()) {
            // A non-zero value blanks the child's frame text. Zero puts the title back, where a
            // fixed title wins over the ordinary one.
            CString strTitle = pChild->m_strFixedTitle.IsEmpty() ? pChild->m_strTitle : pChild->m_strFixedTitle;
            pChild->SetFrameText(nValue ? CString() : strTitle);
        }
        break;
    case OptionAction::FavoritesChanged:
        // Just a mark; nothing is rebuilt at this point.
        f->m_nFavoritesChanged = 1;
        break;
    case OptionAction::GroupsMenu:
        f->BuildGroupsMenu();
        break;
    case OptionAction::FavoritesBarImages:
        f->LoadFavoritesBarImages();
        f->LoadLinksBarImages();
        break;
    case OptionAction::ToggleMultiLineTab:
        f->ToggleMultiLineTab();
        break;
    case OptionAction::ToggleAutoTab:
        f->ToggleAutoTab();
        break;
    case OptionAction::TabStyle:
        f->ApplyTabStyle();
        break;
    case OptionAction::TabColour:
        // The row says which of the four colours is meant; with another row nothing happens. The
        // setting -1, the system colour, arrives in the tab bar as 0xFFFFFFFF through the cast.
        if (pRow == &Settings::UnSelColor)
            f->m_wndTabBar.SetUnselectedColor((COLORREF)nValue);
        else if (pRow == &Settings::UnSelFontColor)
            f->m_wndTabBar.SetUnselectedFontColor((COLORREF)nValue);
        else if (pRow == &Settings::SelFontColor)
            f->m_wndTabBar.SetSelectedFontColor((COLORREF)nValue);
        else if (pRow == &Settings::SepColor)
            f->m_wndTabBar.SetSeparatorColor((COLORREF)nValue);
        break;
    case OptionAction::TabPos:
        f->ApplyTabPos();
        break;
    case OptionAction::TabMenu:
        f->LoadTabMenu();
        break;
    case OptionAction::UpdateTabTitles:
        f->UpdateTabTitles(0);
        break;
    case OptionAction::RecalcTabBar:
        // Posted, not sent, so the bar is laid out when the message loop runs again, after the
        // settings still to be applied in this round.
        if (f->m_hWnd)
            f->PostMessage(WM_RECALC_TAB_BAR, (WPARAM)nValue);
        break;
    case OptionAction::RepaintTabBar:
        // Before the bar has a window there is nothing to repaint, and Invalidate needs one.
        if (f->m_wndTabBar.m_hWnd)
            f->m_wndTabBar.Invalidate();
        break;
    case OptionAction::CreateFolder:
        // The path comes from the application's member and not from a parameter, so the member
        // must already hold the new folder. Rows that FolderMember does not know are ignored.
        if (pRow)
            if (CString* pFolder = FolderMember(*pRow))
                CreateDirectoryPath(*pFolder);
        break;
    case OptionAction::ReloadSkin:
        f->ReloadSkin();
        break;
    case OptionAction::TrayIcon:
        if (nValue)
            f->AddTrayIcon();
        else
            f->DeleteTrayIcon();
        break;
    case OptionAction::NewWindowItem:
        f->SetNewWindowDefaultItem(nValue);
        break;
    case OptionAction::CollectorAlpha:
        // The collector may not be open. Then there is no window to change, and only an existing
        // one gets the new transparency at once. The monitor below is handled the same way.
        if (f->m_pCollectorDlg && f->m_pCollectorDlg->m_hWnd)
            static_cast<CCollectorDlg*>(f->m_pCollectorDlg)->UpdateTransparency(nValue);
        break;
    case OptionAction::MonitorAlpha:
        if (f->m_pMonitorDlg && f->m_pMonitorDlg->m_hWnd)
            static_cast<CMonitorDlg*>(f->m_pMonitorDlg)->SetAlpha(nValue);
        break;
    case OptionAction::BandTitles:
        f->UpdateBandTitles();
        break;
    case OptionAction::AddressBarLayout:
        LayOutBar(f->m_wndAddressBar);
        break;
    case OptionAction::SearchBarLayout:
        LayOutBar(f->m_wndSearchBar);
        break;
    case OptionAction::ComboImages:
        f->m_wndAddressBar.LoadImages();
        f->m_wndSearchBar.LoadImages();
        break;
    case OptionAction::FullScreenMask:
        f->OnViewFullScreen();
        break;
    case OptionAction::AutoHideMask:
        f->OnViewAutoHide();
        break;
    case OptionAction::FilterNameSpace:
        f->RegisterFilterNameSpace();
        break;
    case OptionAction::BuildAdContentScript:
        f->BuildAdContentScript();
        break;
    case OptionAction::SaveSettingsPending:
        // Sets the flag and writes nothing itself.
        f->m_bSaveSettingsPending = TRUE;
        break;
    default:
        break;
    }
}

// ---- the commands

void CMainFrame::OnToolsOptions()
{
    // Declared before the dialog because the dialog is given references to these pages: locals are
    // destroyed in reverse order, so the pages outlive it.
    OptionsPageSet pages;
    COptionsDlg dlg(this);
    const OptionsPageInfo* pInfo = OptionsPageTable();
    for (int i = 0; i < kOptionsPageCount; i++) {
        CString strCaption;
        LoadLngString(strCaption, pInfo[i].nCaptionID);
        // The index i runs over the caption table and the page set together, and the parent is
        // looked up in the same set, so a child page refers to the very object added for its
        // parent.
        dlg.AddPage(*pages.Page(i), strCaption, pages.Page(pInfo[i].nParent));
    }

    CFrameOptionsTarget target;
    // This snapshot serves twice: it fills the pages now, and after OK it is what the edited
    // values are compared with. It must stay unchanged while the dialog runs.
    OptionValues filled = FillOptions(target);
    // Done before DoModal, so a page finds its values in place when its window is created, and a
    // page the user never opens still returns what was filled.
    FillOptionPages(pages, filled);

    dlg.SetStartPage(g_nOptionsStartPage);
    INT_PTR nResult = dlg.DoModal();
    // The next run opens where this one was left; a run that showed no page
    // opens on the first.
    g_nOptionsStartPage = dlg.GetCurrentPage() >= 0 ? dlg.GetCurrentPage() : 0;
    // Leaving without OK applies and writes nothing from the filled values. The start page has
    // been remembered by then, so Cancel keeps it as well.
    if (nResult != IDOK)
        return;

    OptionsApplyResult result;
    BOOL bFlushed = TRUE;
    {
        // The block limits the life of the batch: it covers all the writes and the flush, and it
        // has ended before the message box below can hold up the program.
        CIniWriteBatch batch;
        result = ApplyOptions(target, filled, ReadOptionPages(pages, filled));
        // The flush is asked for inside the block so its result can be kept; a write accepted
        // earlier may still fail on its way to the file.
        bFlushed = IniFlush(AfxGetApp()->m_pszProfileName);
    }
    // Both kinds of failure lead to one message, however many settings were concerned. The new
    // values already applied to the running program are not taken back.
    if (result.bWriteRefused || !bFlushed)
        LngMessageBox(IDS_OPTIONS_WRITE_REFUSED, MB_OK | MB_ICONEXCLAMATION);
}

// Opens the same dialog, with the start page first chosen by AdFilterStartPage from the page last
// used.
void CMainFrame::OnToolsAdfilterSet()
{
    g_nOptionsStartPage = AdFilterStartPage(g_nOptionsStartPage);
    OnToolsOptions();
}

// Marks one entry of the first submenu in the File menu as the default. Both menus are found by
// position 0, so the main menu's layout must keep them first; if a menu is missing or the first
// File entry has no submenu, nothing is done.
void CMainFrame::SetNewWindowDefaultItem(int nPosition)
{
    CMenu* pMain = GetMainMenu();
    CMenu* pFile = pMain && pMain->m_hMenu ? pMain->GetSubMenu(0) : nullptr;
    CMenu* pNew = pFile ? pFile->GetSubMenu(0) : nullptr;
    if (!pNew)
        return;
    // A separator or a position past the end has no default item.
    UINT nState = pNew->GetMenuState((UINT)nPosition, MF_BYPOSITION);
    // GetMenuState gives -1 for a position that does not exist. In a menu of five entries with a
    // separator at 2, position 1 becomes the default, while 2, 7 and -1 leave the menu without
    // one. TRUE makes SetDefaultItem count by position instead of command id.
    if (nPosition < 0 || nState == (UINT)-1 || (nState & MF_SEPARATOR))
        pNew->SetDefaultItem((UINT)-1, TRUE);
    else
        pNew->SetDefaultItem((UINT)nPosition, TRUE);
}
