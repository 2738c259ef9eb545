/*
 * Moves option values between the pages and the program through one table, whose index ties each
 * binding to its slot in the filled and edited values. FillOptions reads the present state from
 * the target; ApplyOptions walks the table once, in order, and acts on what differs between the
 * two sets. Rows go to the target's holders and, depending on their rule, to the settings file.
 * Extras go to the registry or are steps that act on what earlier rows changed. The functions at
 * the end convert folder texts and bit masks.
 */
#include "options/core/OptionsApply.h"

#include "app/core/StartupRules.h"
#include "options/core/OptionsPages.h"

namespace {

using R = OptionRule;
using A = OptionAction;
using X = OptionExtra;
constexpr OptionShown V = OptionShown::Value;
constexpr OptionShown NZ = OptionShown::NonZero;

// A row is identified by the address of its setting, which FindOptionBinding and After compare, so
// a setting may stand in the table only once.
#define ROW(name, page, rule, shown, action) {&Settings::name, X::None, page, rule, shown, action}
// An extra has no setting behind it: pRow is null, and code that uses pRow has to sort the extras
// out first.
#define EXTRA(extra, page, rule, action) {nullptr, extra, page, rule, V, action}

// The order is the program's: the tab bar steps need every tab setting
// stored first, and a page's side effects follow its own settings.
const OptionBinding kBindings[] = {
    // Download
    ROW(DefaultProperty, kPageDownload, R::Write, V, A::None),
    EXTRA(X::Animations, kPageDownload, R::Registry, A::None),
    EXTRA(X::Flash, kPageDownload, R::Registry, A::None),
    ROW(DownAll, kPageDownload, R::Write, V, A::None),
    // Ftp URL
    ROW(FtpOpenType, kPageFtp, R::Write, V, A::None),
    ROW(FtpExePath, kPageFtp, R::Write, V, A::None),
    // General
    ROW(AnimateIcon, kPageGeneral, R::Set, NZ, A::ResetAnimatedIcon),
    ROW(Silent, kPageGeneral, R::Write, NZ, A::MirrorSilent),
    ROW(ForbidMult, kPageGeneral, R::Write, NZ, A::None),
    ROW(LockHomepage, kPageGeneral, R::Set, NZ, A::TakeIEStartPage),
    // Confirm
    ROW(ConfirmExit, kPageConfirm, R::Write, NZ, A::None),
    ROW(ConfirmCloseAll, kPageConfirm, R::Write, NZ, A::None),
    ROW(ConfirmCloseAllKeepCur, kPageConfirm, R::Write, NZ, A::None),
    ROW(ConfirmCloseLock, kPageConfirm, R::Write, NZ, A::None),
    ROW(ConfirmExitDowning, kPageConfirm, R::Write, NZ, A::None),
    ROW(ConfirmUnsafePage, kPageConfirm, R::Write, NZ, A::None),
    // General
    ROW(ForbidMainTitle, kPageGeneral, R::Write, NZ, A::MainTitle),
    // Menu
    ROW(DisplayOpenAll, kPageMenu, R::Write, NZ, A::FavoritesChanged),
    ROW(DisplayAddFav, kPageMenu, R::Write, NZ, A::FavoritesChanged),
    ROW(SingleMenu, kPageMenu, R::Write, NZ, A::GroupsMenu),
    ROW(ShowHiddenFav, kPageMenu, R::Write, NZ, A::FavoritesChanged),
    ROW(FavShowUrl, kPageMenu, R::Write, NZ, A::FavoritesChanged),
    ROW(CompactFavBar, kPageMenu, R::Write, NZ, A::FavoritesBarImages),
    ROW(MenuSize, kPageMenu, R::Write, V, A::None),
    // Tab
    ROW(AllowDBC, kPageTab, R::Write, V, A::None),
    ROW(AllowMC, kPageTab, R::Write, V, A::None),
    ROW(AllowRC, kPageTab, R::Write, V, A::None),
    ROW(LDbClickTabBlank, kPageTab, R::Write, V, A::None),
    ROW(RDbClickTabBlank, kPageTab, R::Write, V, A::None),
    ROW(TabSize, kPageTab, R::Set, V, A::TabCaptions),
    ROW(MaxTabWidth, kPageTab, R::Set, V, A::TabLayout),
    ROW(MinTabWidth, kPageTab, R::SetIfNotAboveMax, V, A::TabLayout),
    ROW(ClickClose, kPageTab, R::Write, V, A::None),
    ROW(ShowIndex, kPageTab, R::Write, NZ, A::TabCaptions),
    ROW(ShowDot, kPageTab, R::Write, NZ, A::TabCaptions),
    ROW(ShowRead, kPageTab, R::Write, NZ, A::TabCaptions),
    EXTRA(X::TabBarRefresh, -1, R::Step, A::None),
    ROW(MultiLineTab, kPageTab, R::Set, NZ, A::ToggleMultiLineTab),
    ROW(AutoTab, kPageTab, R::Set, NZ, A::ToggleAutoTab),
    ROW(WheelTab, kPageTab, R::Write, NZ, A::None),
    ROW(WheelOnTab, kPageTab, R::Write, NZ, A::None),
    // Tab Style
    ROW(TabStyle, kPageTabStyle, R::Write, V, A::TabStyle),
    ROW(UnSelColor, kPageTabStyle, R::Write, V, A::TabColour),
    ROW(UnSelFontColor, kPageTabStyle, R::Write, V, A::TabColour),
    ROW(SelFontColor, kPageTabStyle, R::Write, V, A::TabColour),
    ROW(SepColor, kPageTabStyle, R::Write, V, A::TabColour),
    ROW(TabPos, kPageTabStyle, R::Write, NZ, A::TabPos),
    EXTRA(X::TabBarRepaint, -1, R::Step, A::None),
    // General: folders, then auto run
    ROW(SkinPath, kPageGeneral, R::ProgramFolder, V, A::ReloadSkin),
    ROW(GroupPath, kPageGeneral, R::ProgramFolder, V, A::GroupsMenu),
    ROW(UseDefaultFavPath, kPageGeneral, R::DefaultFolderFlag, NZ, A::FavoritesChanged),
    ROW(FavPath, kPageGeneral, R::ChosenFolder, V, A::FavoritesChanged),
    ROW(UseDefaultLinkPath, kPageGeneral, R::DefaultFolderFlag, NZ, A::FavoritesChanged),
    ROW(LinkPath, kPageGeneral, R::ChosenFolder, V, A::FavoritesChanged),
    EXTRA(X::AutoRun, kPageGeneral, R::Registry, A::None),
    // Save
    ROW(DefaultDir, kPageSave, R::SaveFolder, V, A::None),
    ROW(DefaultDirSort, kPageSave, R::SaveFolder, V, A::None),
    ROW(ImagePath, kPageSave, R::SaveFolder, V, A::None),
    ROW(AutoSave, kPageSave, R::Write, V, A::None),
    ROW(CateWithSite, kPageSave, R::Write, NZ, A::None),
    ROW(ImgCateWithSite, kPageSave, R::Write, NZ, A::None),
    ROW(NameByTitle, kPageSave, R::Write, NZ, A::None),
    ROW(SavePageByDate, kPageSave, R::Write, NZ, A::None),
    ROW(ShowSortSaveDlg, kPageSave, R::Set, NZ, A::None),
    // Else
    ROW(CE1, kPageElse, R::Write, V, A::None),
    ROW(CE2, kPageElse, R::Write, V, A::None),
    ROW(SE1, kPageElse, R::Write, V, A::None),
    ROW(SE2, kPageElse, R::Write, V, A::None),
    ROW(CSE1, kPageElse, R::Write, V, A::None),
    ROW(CSE2, kPageElse, R::Write, V, A::None),
    ROW(MenuStyle, kPageElse, R::Write, V, A::None),
    ROW(ShowTrayIcon, kPageElse, R::Write, NZ, A::TrayIcon),
    ROW(MinimizeToTray, kPageElse, R::Write, NZ, A::None),
    ROW(CloseToTray, kPageElse, R::Write, NZ, A::None),
    ROW(CloseAllWhenCloseToTray, kPageElse, R::Write, NZ, A::None),
    // Window
    ROW(NewWindow, kPageWindow, R::Write, V, A::NewWindowItem),
    ROW(Interval, kPageWindow, R::Write, V, A::None),
    ROW(MaxWins, kPageWindow, R::Write, V, A::None),
    ROW(CloseSequence, kPageWindow, R::Write, V, A::None),
    ROW(OpenFolderOut, kPageWindow, R::Write, NZ, A::None),
    ROW(ActiveNew, kPageWindow, R::Set, NZ, A::None),
    ROW(NewSequence, kPageWindow, R::Set, V, A::None),
    ROW(CollectorTrans, kPageWindow, R::WriteIfAtLeast5, V, A::CollectorAlpha),
    ROW(MonitorTrans, kPageWindow, R::WriteIfAtLeast5, V, A::MonitorAlpha),
    ROW(AddressInNewWindow, kPageWindow, R::Write, NZ, A::None),
    ROW(FavInNewWindow, kPageWindow, R::Write, NZ, A::None),
    ROW(HisInNewWindow, kPageWindow, R::Write, NZ, A::None),
    ROW(LinkInNewWindow, kPageWindow, R::Write, NZ, A::None),
    ROW(FileInNewWindow, kPageWindow, R::Write, NZ, A::None),
    ROW(HomeInNewWindow, kPageWindow, R::Write, NZ, A::None),
    ROW(ActiveFileNew, kPageWindow, R::Write, NZ, A::None),
    ROW(AutoRefreshActive, kPageWindow, R::Set, NZ, A::None),
    ROW(KeepOnePage, kPageWindow, R::Write, NZ, A::None),
    ROW(BlankMonitorClip, kPageWindow, R::Write, NZ, A::None),
    ROW(ActiveNewAddress, kPageWindow, R::Write, NZ, A::None),
    ROW(UseTargetFrameName, kPageWindow, R::Write, NZ, A::None),
    ROW(ReloadUnShownImage, kPageWindow, R::Write, NZ, A::None),
    // Start/Close
    ROW(StartupMode, kPageStart, R::Write, V, A::None),
    ROW(MenuLoadLastClose, kPageStart, R::Write, NZ, A::None),
    ROW(CloseCleanCache, kPageStart, R::Write, NZ, A::None),
    ROW(CloseCleanCookies, kPageStart, R::Write, NZ, A::None),
    ROW(CloseCleanFormData, kPageStart, R::Write, NZ, A::None),
    ROW(CloseCleanHistory, kPageStart, R::Write, NZ, A::None),
    ROW(CloseCleanTypedAddress, kPageStart, R::Write, NZ, A::None),
    ROW(CloseCleanTypedSearch, kPageStart, R::Write, NZ, A::None),
    ROW(CloseCleanUndoClose, kPageStart, R::Write, NZ, A::None),
    // Toolbars and Status Bar
    ROW(ShowToolbarLabel, kPageToolbars, R::Write, NZ, A::BandTitles),
    ROW(ShowAddressBarButton, kPageToolbars, R::Write, NZ, A::AddressBarLayout),
    ROW(ShowSearchBarButton, kPageToolbars, R::Write, NZ, A::SearchBarLayout),
    ROW(StatusDispFormat, kPageStatusBar, R::Write, V, A::None),
    ROW(GoProxyMenu, kPageToolbars, R::Write, NZ, A::None),
    ROW(ComboShowIcon, kPageToolbars, R::Write, NZ, A::ComboImages),
    ROW(FullScreenShow, kPageToolbars, R::Write, V, A::FullScreenMask),
    ROW(AutoHideShow, kPageToolbars, R::Write, V, A::AutoHideMask),
    // Collector
    ROW(OutputSaveTime, kPageCollector, R::Write, NZ, A::None),
    ROW(OutputSaveFilter, kPageCollector, R::Write, NZ, A::None),
    ROW(OutputSaveUrlFilter, kPageCollector, R::Write, NZ, A::None),
    ROW(OutputSavePage, kPageCollector, R::Write, NZ, A::None),
    ROW(OutputSaveImg, kPageCollector, R::Write, NZ, A::None),
    ROW(OutputSaveText, kPageCollector, R::Write, NZ, A::None),
    ROW(OutputAutoClean, kPageCollector, R::Write, NZ, A::None),
    ROW(CollectorAddtoBottom, kPageCollector, R::Write, NZ, A::None),
    // Mouse
    ROW(LDbClick, kPageMouse, R::Write, V, A::None),
    ROW(LButtonDown, kPageMouse, R::Write, V, A::None),
    ROW(MButtonDown, kPageMouse, R::Write, V, A::None),
    ROW(RButtonDown, kPageMouse, R::Write, V, A::None),
    ROW(LeftRight, kPageMouse, R::Write, V, A::None),
    ROW(RightLeft, kPageMouse, R::Write, V, A::None),
    ROW(ShowGesture, kPageMouse, R::Write, NZ, A::None),
    // Mouse Drag
    ROW(ImgUp, kPageMouseDrag, R::Write, V, A::None),
    ROW(ImgDown, kPageMouseDrag, R::Write, V, A::None),
    ROW(ImgLeft, kPageMouseDrag, R::Write, V, A::None),
    ROW(ImgRight, kPageMouseDrag, R::Write, V, A::None),
    ROW(TextUp, kPageMouseDrag, R::Write, V, A::None),
    ROW(TextDown, kPageMouseDrag, R::Write, V, A::None),
    ROW(TextLeft, kPageMouseDrag, R::Write, V, A::None),
    ROW(TextRight, kPageMouseDrag, R::Write, V, A::None),
    ROW(LinkUp, kPageMouseDrag, R::Write, V, A::None),
    ROW(LinkDown, kPageMouseDrag, R::Write, V, A::None),
    ROW(LinkLeft, kPageMouseDrag, R::Write, V, A::None),
    ROW(LinkRight, kPageMouseDrag, R::Write, V, A::None),
    ROW(SimuDragLink, kPageMouseDrag, R::Write, NZ, A::None),
    // Content Filter
    ROW(UseUrlFilter, kPageContentFilter, R::Set, NZ, A::FilterNameSpace),
    ROW(KillBlank, kPageContentFilter, R::Write, NZ, A::None),
    ROW(BlankContent, kPageContentFilter, R::Write, V, A::None),
    EXTRA(X::AdContent, -1, R::Step, A::None),
    // Popup Filter
    ROW(KillPop, kPagePopupFilter, R::Set, NZ, A::None),
    ROW(KillAutoWin, kPagePopupFilter, R::Set, NZ, A::None),
    ROW(KillListWin, kPagePopupFilter, R::Set, NZ, A::None),
    ROW(KillDupWin, kPagePopupFilter, R::Set, NZ, A::None),
    ROW(NotConfirmPopupFilter, kPagePopupFilter, R::Write, NZ, A::None),
    ROW(PlayPopupFilterSound, kPagePopupFilter, R::Write, NZ, A::None),
    ROW(FilterRefresh, kPagePopupFilter, R::Write, NZ, A::None),
    ROW(NotFilterClickDialog, kPagePopupFilter, R::Write, NZ, A::None),
    ROW(PopupBound, kPagePopupFilter, R::Write, V, A::None),
};

#undef ROW
#undef EXTRA

// The length both value vectors must have; slot i in them belongs to kBindings[i].
const size_t kBindingCount = sizeof(kBindings) / sizeof(kBindings[0]);

bool IsString(const OptionBinding& b)
{
    return b.pRow && b.pRow->type == SettingType::String;
}

// A tick box shows only zero or not zero. A stored 2 and an edited 1 both give 1 here, so they
// count as equal and the stored 2 is left alone.
int Shown(const OptionBinding& b, int nValue)
{
    return b.shown == OptionShown::NonZero ? (nValue != 0) : nValue;
}

// Decides on what the user could see, not on the raw value. Strings are compared exactly, so a
// change of case alone counts as a change.
bool ShownChanged(const OptionBinding& b, const OptionValue& filled, const OptionValue& edited)
{
    if (IsString(b))
        return filled.strValue.Compare(edited.strValue) != 0;
    return Shown(b, filled.nValue) != Shown(b, edited.nValue);
}

// The pointer must point into kBindings. ChangedRow passes on the result of FindOptionBinding
// directly, so it may be asked only about settings that are in the table.
size_t IndexOf(const OptionBinding* pBinding)
{
    return (size_t)(pBinding - kBindings);
}

// One walk over the table. It keeps references to the target and both value sets, so they must
// outlive it, and its flags carry over from row to row, so an object serves for a single Run.
class Applier {
public:
    Applier(IOptionsTarget& target, const OptionValues& filled, const OptionValues& edited)
        : m_target(target), m_filled(filled), m_edited(edited)
    {
    }

    OptionsApplyResult Run()
    {
        for (size_t i = 0; i < kBindingCount; i++)
            ApplyBinding(kBindings[i], i);
        // Comes after the last binding, when every key has been handed over, and runs even if no
        // binding changed.
        m_target.Run(OptionAction::SaveSettingsPending, nullptr, 1);
        return m_result;
    }

private:
    const OptionValue& Filled(size_t i) const { return m_filled[i]; }
    const OptionValue& Edited(size_t i) const { return m_edited[i]; }
    bool Changed(size_t i) const { return ShownChanged(kBindings[i], m_filled[i], m_edited[i]); }
    bool ChangedRow(const SettingRow& row) const { return Changed(IndexOf(FindOptionBinding(row))); }
    const OptionValue& EditedRow(const SettingRow& row) const { return m_edited[IndexOf(FindOptionBinding(row))]; }

    // A refused key does not stop the walk: the remaining settings are still applied, and the
    // flag, which is never cleared again, tells the caller that at least one write failed.
    void Write(const SettingRow& row, const OptionValue& value)
    {
        if (!m_target.WriteKey(row, value))
            m_result.bWriteRefused = true;
    }
    void Registry(bool bOk)
    {
        if (!bOk)
            m_result.bWriteRefused = true;
    }

    // The part of an action that must happen while the holder still has the old value. Commit
    // calls it just ahead of SetHolder, and the new value is passed along as an argument.
    void Before(const OptionBinding& b, const OptionValue& value)
    {
        const SettingRow* pRow = b.pRow;
        switch (b.action) {
        case OptionAction::TakeIEStartPage:
        case OptionAction::TrayIcon:
        case OptionAction::NewWindowItem:
        case OptionAction::TabPos:
            // Taking the start page happens only when the option is switched on; switching it off
            // just stores the value. The other three actions run for either state.
            if (b.action != OptionAction::TakeIEStartPage || value.nValue)
                m_target.Run(b.action, pRow, value.nValue);
            break;
        case OptionAction::ToggleMultiLineTab:
        case OptionAction::ToggleAutoTab:
            m_target.Run(b.action, pRow, value.nValue);
            break;
        case OptionAction::FullScreenMask:
            // Asked once and kept for After, so that the calls before and after SetHolder come as
            // a pair: both when the mode is on, neither when it is off. Asking again in After
            // could break the pair if the first call changed the mode.
            m_bModeWasOn = m_target.IsFullScreen();
            if (m_bModeWasOn)
                m_target.Run(b.action, pRow, value.nValue);
            break;
        case OptionAction::AutoHideMask:
            m_bModeWasOn = m_target.IsAutoHide();
            if (m_bModeWasOn)
                m_target.Run(b.action, pRow, value.nValue);
            break;
        default:
            break;
        }
    }

    // The part of an action that needs the new value in the holder. Some actions run at once;
    // those for the tab bar are partly gathered in flags, so that several changed tab settings
    // lead to one refresh in ApplyStep.
    void After(const OptionBinding& b, const OptionValue& filled, const OptionValue& value)
    {
        const SettingRow* pRow = b.pRow;
        switch (b.action) {
        case OptionAction::ResetAnimatedIcon:
            // Only the change from on to off needs the reset. Going from 0 to 1 stores the value
            // and runs nothing.
            if (filled.nValue && !value.nValue)
                m_target.Run(b.action, pRow, value.nValue);
            break;
        case OptionAction::TabCaptions:
            m_bRecaption = true;
            // A changed TabSize asks for new captions but not for a new layout; the other caption
            // settings ask for both.
            if (pRow != &Settings::TabSize)
                m_bRelayout = true;
            break;
        case OptionAction::TabLayout:
            m_bRelayout = true;
            break;
        case OptionAction::TabStyle:
        case OptionAction::TabColour:
            // The style or colour is handed over at once for each changed row, while the repaint
            // waits for the TabBarRepaint step. Four changed colours thus give four calls here and
            // one repaint.
            m_bTabRepaint = true;
            m_target.Run(b.action, pRow, value.nValue);
            break;
        case OptionAction::TabPos:
            // The move itself was done in Before. The flag makes the later repaint step stand
            // back, and the menu is brought up to date now that the holder has the new position.
            m_bTabPosChanged = true;
            m_target.Run(OptionAction::TabMenu, pRow, value.nValue);
            break;
        case OptionAction::FullScreenMask:
        case OptionAction::AutoHideMask:
            if (m_bModeWasOn)
                m_target.Run(b.action, pRow, value.nValue);
            break;
        case OptionAction::GroupsMenu:
            // SingleMenu affects the favorites as well, so they are notified first. GroupPath
            // names the same action but is applied by ApplyFolder and does not come through here.
            if (pRow == &Settings::SingleMenu)
                m_target.Run(OptionAction::FavoritesChanged, pRow, value.nValue);
            m_target.Run(b.action, pRow, value.nValue);
            break;
        case OptionAction::FavoritesBarImages:
            m_target.Run(OptionAction::FavoritesChanged, pRow, value.nValue);
            m_target.Run(b.action, pRow, value.nValue);
            break;
        // These actions have done their work in Before. They are listed so that they don't fall
        // into the default branch, which would run them a second time.
        case OptionAction::None:
        case OptionAction::TakeIEStartPage:
        case OptionAction::TrayIcon:
        case OptionAction::NewWindowItem:
        case OptionAction::ToggleMultiLineTab:
        case OptionAction::ToggleAutoTab:
            break;
        default:
            m_target.Run(b.action, pRow, value.nValue);
            break;
        }
    }

    // Store, write (unless "set"), with the action's parts around it.
    void Commit(const OptionBinding& b, size_t i, const OptionValue& value, bool bWrite)
    {
        // The order matters: Before sees the old holder, After the new one. Swapping either with
        // SetHolder would give the target's actions the wrong state.
        Before(b, value);
        m_target.SetHolder(*b.pRow, value);
        After(b, Filled(i), value);
        // Keys go to a batch: the file sees them together at the end.
        if (bWrite)
            Write(*b.pRow, value);
        // Counts applied bindings, not written keys: a value that is only set counts too, and so
        // does one whose write was refused.
        m_result.nChanged++;
    }

    // A folder text's resolved form: empty is the default folder.
    CString Resolve(const SettingRow& row, const CString& strStored)
    {
        if (strStored.IsEmpty())
            return m_target.DefaultFolder(row);
        return ResolveProgramRelative(strStored, m_target.ProgramFolder());
    }

    // Keeps two forms of a folder: the file gets the normalised text as the user typed it, so a
    // relative path stays relative there, while the holder gets the resolved path.
    void ApplyFolder(const OptionBinding& b, size_t i)
    {
        OptionValue stored;
        stored.strValue = NormaliseFolderText(Edited(i).strValue);
        CString strResolved = Resolve(*b.pRow, stored.strValue);
        // Compares the resolved folders, not the texts. A new spelling that leads to the folder
        // already in use is neither stored nor written, and no action runs.
        if (strResolved.Compare(m_target.GetHolder(*b.pRow).strValue) == 0)
            return;
        OptionValue resolved;
        resolved.strValue = strResolved;
        m_target.SetHolder(*b.pRow, resolved);
        Write(*b.pRow, stored);
        // The folder is created before the row's own action, which may then read from it. Save
        // folders are not created here.
        if (b.rule == OptionRule::ProgramFolder)
            m_target.Run(OptionAction::CreateFolder, b.pRow, 0);
        if (b.action != OptionAction::None)
            m_target.Run(b.action, b.pRow, 0);
        m_result.nChanged++;
    }

    // "FavPath" / "LinkPath": the flag is the binding before the path.
    void ApplyChosenFolder(const OptionBinding& b, size_t i)
    {
        // Relies on the table order: each ChosenFolder row must directly follow its
        // DefaultFolderFlag row. Putting a row between them would make this read the wrong flag.
        size_t nFlag = i - 1;
        bool bFlagChanged = Changed(nFlag);
        // With the default folder ticked, the path is ignored, even if it was edited. Otherwise a
        // change of either one is enough: when the flag goes from 1 to 0 and the text is
        // untouched, the path still has to take effect.
        if (Edited(nFlag).nValue || (!bFlagChanged && !Changed(i)))
            return;
        OptionValue stored;
        stored.strValue = NormaliseFolderText(Edited(i).strValue);
        // The flag's row has already been applied, so the holder is asked for the folder it has
        // now. Unlike ApplyFolder, the normalised text goes to the holder and the file alike,
        // without being resolved.
        if (stored.strValue.Compare(m_target.GetHolder(*b.pRow).strValue) == 0)
            return;
        m_target.SetHolder(*b.pRow, stored);
        Write(*b.pRow, stored);
        m_target.Run(b.action, b.pRow, 0);
        m_result.nChanged++;
    }

    // Reached only when the tick has changed, so an entry the user did not touch is left as it is
    // in the registry.
    void ApplyRegistry(const OptionBinding& b, size_t i)
    {
        bool bOn = Edited(i).nValue != 0;
        switch (b.extra) {
        case OptionExtra::Animations:
            Registry(m_target.SetRegistryString(b.extra, bOn ? "yes" : "no"));
            break;
        case OptionExtra::Flash: {
            unsigned long dwFlags = 0;
            // The present flags are read first because only the blocking part is to change.
            // Whether the read worked is passed on too, and the tick is negated since it means
            // playing while the flag means blocking.
            bool bRead = m_target.GetRegistryDword(b.extra, dwFlags);
            Registry(m_target.SetRegistryDword(b.extra, FlashFlagsWith(bRead, (DWORD)dwFlags, !bOn)));
            break;
        }
        case OptionExtra::AutoRun: {
            CString strModule = m_target.ModulePath();
            if (bOn) {
                Registry(m_target.SetRegistryString(b.extra, AutoRunValueFor(strModule)));
            } else {
                CString strValue;
                // Switching off deletes the entry only if it starts this very program. An entry
                // that names another path stays, and that is not reported as a refused write.
                if (m_target.GetRegistryString(b.extra, strValue) && IsOwnAutoRunValue(strValue, strModule))
                    Registry(m_target.DeleteRegistryValue(b.extra));
            }
            break;
        }
        // Leaves without counting, as nothing was written.
        default:
            return;
        }
        m_result.nChanged++;
    }

    // Steps have no value of their own and run on every walk; each decides from earlier rows
    // whether there is anything to do. Their place in the table is therefore part of their
    // meaning: a row moved behind its step would no longer be noticed by it.
    void ApplyStep(const OptionBinding& b)
    {
        switch (b.extra) {
        case OptionExtra::TabBarRefresh:
            // Captions come before the layout. With only TabSize changed, the titles are updated
            // and the bar is not recalculated; with only MaxTabWidth changed, it is the other way
            // round.
            if (m_bRecaption)
                m_target.Run(OptionAction::UpdateTabTitles, nullptr, 0);
            if (m_bRelayout)
                m_target.Run(OptionAction::RecalcTabBar, nullptr, 1);
            break;
        case OptionExtra::TabBarRepaint:
            // A changed tab position makes the separate repaint unnecessary, even when colours
            // changed in the same walk.
            if (m_bTabRepaint && !m_bTabPosChanged)
                m_target.Run(OptionAction::RepaintTabBar, nullptr, 0);
            break;
        case OptionExtra::AdContent:
            // Either setting goes into the script, so it is built once for both. Their rows stand
            // earlier in the table, which means the holders already have the new values when the
            // script is built.
            if (ChangedRow(Settings::KillBlank) || ChangedRow(Settings::BlankContent))
                m_target.Run(OptionAction::BuildAdContentScript, nullptr, 0);
            break;
        default:
            break;
        }
    }

    void ApplyBinding(const OptionBinding& b, size_t i)
    {
        if (b.rule == OptionRule::Step) {
            ApplyStep(b);
            return;
        }
        // Handled ahead of the test for a change, because a path whose own text is unchanged may
        // still have to be applied when its flag was cleared.
        if (b.rule == OptionRule::ChosenFolder) {
            ApplyChosenFolder(b, i);
            return;
        }
        // An untouched option is not stored again, so a value the program changed while the page
        // was open is not overwritten with the older one.
        if (!Changed(i))
            return;
        const OptionValue& value = Edited(i);
        switch (b.rule) {
        case OptionRule::Write:
            Commit(b, i, value, true);
            break;
        case OptionRule::Set:
        // Both rules store the value, but only the folder flag is also written to the file here; a
        // plain Set leaves the key to others.
        case OptionRule::DefaultFolderFlag:
            Commit(b, i, value, b.rule == OptionRule::DefaultFolderFlag);
            break;
        case OptionRule::SetIfNotAboveMax:
            // Compared with the holder, since MaxTabWidth comes earlier in the table and its new
            // value is already there. If the maximum goes from 200 to 100 and the minimum from 50
            // to 120, then 120 <= 100 fails and the minimum stays 50. Equal widths are accepted.
            if (value.nValue <= m_target.GetHolder(Settings::MaxTabWidth).nValue)
                Commit(b, i, value, false);
            break;
        case OptionRule::WriteIfAtLeast5:
            // A smaller number is dropped without a sign in the result: 5 is stored and written, 4
            // leaves the old value in force.
            if (value.nValue >= 5)
                Commit(b, i, value, true);
            break;
        case OptionRule::ProgramFolder:
        case OptionRule::SaveFolder:
            ApplyFolder(b, i);
            break;
        case OptionRule::Registry:
            ApplyRegistry(b, i);
            break;
        default:
            break;
        }
    }

    IOptionsTarget& m_target;
    const OptionValues& m_filled;
    const OptionValues& m_edited;
    OptionsApplyResult m_result;
    // Set by After and read by ApplyStep. The flags only ever go from false to true during a walk.
    bool m_bRecaption = false;
    bool m_bRelayout = false;
    bool m_bTabRepaint = false;
    bool m_bTabPosChanged = false;
    // Valid only between Before and After of one binding; the next mask row overwrites it.
    bool m_bModeWasOn = false;
};

} // namespace

// Hands out the table itself, which lasts as long as the program. Its order is also the order of
// the values from FillOptions.
const OptionBinding* OptionBindings(size_t& nCount)
{
    nCount = kBindingCount;
    return kBindings;
}

// Searches by address, so a copy of a setting is not found. Null when the setting has no place on
// the pages.
const OptionBinding* FindOptionBinding(const SettingRow& row)
{
    for (const OptionBinding& b : kBindings) {
        if (b.pRow == &row)
            return &b;
    }
    return nullptr;
}

// The test for a null pRow keeps ordinary rows out: they carry OptionExtra::None, and without it a
// search for None would return the first of them.
const OptionBinding* FindOptionBinding(OptionExtra extra)
{
    for (const OptionBinding& b : kBindings) {
        if (!b.pRow && b.extra == extra)
            return &b;
    }
    return nullptr;
}

// Stricter than ShownChanged: it compares the raw values, so 1 and 2 differ here although a tick
// box shows them alike.
bool operator==(const OptionValue& a, const OptionValue& b)
{
    return a.nValue == b.nValue && a.strValue.Compare(b.strValue) == 0;
}

// Tells whether an auto run entry starts the program at strModulePath. An empty module path
// matches nothing, and case is ignored as in Windows file names. An unquoted entry is compared as
// a whole, so one with arguments does not match.
bool IsOwnAutoRunValue(const CString& strValue, const CString& strModulePath)
{
    CString strPath = strValue;
    strPath.Trim();
    if (strPath.GetLength() >= 2 && strPath[0] == '"') {
        // Cuts out what stands between the quotes and drops any arguments: "C:\App\a.exe" /x
        // becomes C:\App\a.exe. If the closing quote is missing, Find gives -1 and everything
        // after the first quote is taken.
        int nEnd = strPath.Find('"', 1);
        strPath = nEnd > 0 ? strPath.Mid(1, nEnd - 1) : strPath.Mid(1);
    }
    return !strModulePath.IsEmpty() && strPath.CompareNoCase(strModulePath) == 0;
}

// The quotes keep a path with spaces together as one program name; IsOwnAutoRunValue takes them
// off again.
CString AutoRunValueFor(const CString& strModulePath)
{
    return "\"" + strModulePath + "\"";
}

// Returns one value per binding, in table order. The result serves as the filled side of
// ApplyOptions, so it must be kept unchanged while the pages are edited.
OptionValues FillOptions(IOptionsTarget& target)
{
    OptionValues values(kBindingCount);
    for (size_t i = 0; i < kBindingCount; i++) {
        const OptionBinding& b = kBindings[i];
        OptionValue& value = values[i];
        if (b.rule == OptionRule::Registry) {
            CString strValue;
            unsigned long dwValue = 0;
            switch (b.extra) {
            case OptionExtra::Animations:
                // The result of the read is passed along with the text, so a missing entry can be
                // told from an empty one.
                value.nValue = PlayAnimationsTicked(target.GetRegistryString(b.extra, strValue), strValue);
                break;
            case OptionExtra::Flash: {
                bool bRead = target.GetRegistryDword(b.extra, dwValue);
                // The registry says blocked and the box says play, hence the negation;
                // ApplyRegistry turns it back.
                value.nValue = !FlashBlocked(bRead, (DWORD)dwValue);
                break;
            }
            case OptionExtra::AutoRun:
                value.nValue = target.GetRegistryString(b.extra, strValue) &&
                               IsOwnAutoRunValue(strValue, target.ModulePath());
                break;
            default:
                break;
            }
            continue;
        }
        // What is left without a setting are the steps. Their slots stay at the default, but they
        // must exist so that the indexes after them still fit.
        if (!b.pRow)
            continue;
        // These rows show the text from the file, because the holder has only the resolved path
        // and a relative text would be lost. Without a stored text the holder's folder is shown;
        // as long as the user leaves it alone, it does not count as a change and is not written.
        if (b.rule == OptionRule::ProgramFolder || b.rule == OptionRule::SaveFolder) {
            value.strValue = target.ReadStored(static_cast<const StringSetting&>(*b.pRow));
            if (value.strValue.IsEmpty())
                value.strValue = target.GetHolder(*b.pRow).strValue;
            continue;
        }
        value = target.GetHolder(*b.pRow);
    }
    return values;
}

OptionsApplyResult ApplyOptions(IOptionsTarget& target, const OptionValues& filled, const OptionValues& edited)
{
    // Values of another length cannot be matched to the table. Nothing is applied then, not even
    // the final save action, and the result reports no change and no refusal.
    if (filled.size() != kBindingCount || edited.size() != kBindingCount)
        return OptionsApplyResult();
    return Applier(target, filled, edited).Run();
}

// Gives a folder text its stored form, with a backslash at the end: "skins" becomes "skins\", and
// "skins\" stays as it is. Empty stays empty, since Resolve takes that for the default folder. A
// single character is replaced by ".\", whatever it was.
CString NormaliseFolderText(const CString& strText)
{
    if (strText.IsEmpty())
        return strText;
    if (strText.GetLength() < 2)
        return ".\\";
    CString strFolder = strText;
    if (strFolder.Right(1).Compare("\\") != 0)
        strFolder += '\\';
    return strFolder;
}

namespace {
// The position is the box number, so the order must match that of the boxes on the page.
const int kDownloadBits[kDownloadBoxCount] = {0x10, 0x20, 0x40, 0x80, 0x100, 0x200};
// The last three boxes show "enabled", their bits disable.
bool BoxIsInverted(int nBox)
{
    return nBox >= 3;
}
} // namespace

// Takes the bits apart into six boxes of 0 or 1. With 0x90 the bits 0x10 and 0x80 are set: box 0
// is ticked, 1 and 2 are not, box 3 is cleared because its bit disables, and 4 and 5 are ticked.
void SplitDefaultProperty(int nValue, int boxes[kDownloadBoxCount])
{
    for (int i = 0; i < kDownloadBoxCount; i++) {
        bool bSet = (nValue & kDownloadBits[i]) != 0;
        boxes[i] = BoxIsInverted(i) ? !bSet : bSet;
    }
}

// The reverse of SplitDefaultProperty. It starts from the filled value, so bits without a box
// survive: 0x91 with only boxes 3, 4 and 5 ticked loses 0x10 and 0x80 and becomes 0x01.
int ComposeDefaultProperty(int nFilled, const int boxes[kDownloadBoxCount])
{
    int nValue = nFilled;
    for (int i = 0; i < kDownloadBoxCount; i++) {
        bool bSet = BoxIsInverted(i) ? !boxes[i] : boxes[i] != 0;
        nValue = bSet ? (nValue | kDownloadBits[i]) : (nValue & ~kDownloadBits[i]);
    }
    return nValue;
}

// Takes the bits inside kBarMaskBits from the edited value and the rest from the filled one, so
// bits the page does not offer are kept. If the mask were 0x0F, 0xA3 and 0x5C would give 0xAC.
int MergeBarMask(int nFilled, int nEdited)
{
    return (nFilled & ~kBarMaskBits) | (nEdited & kBarMaskBits);
}
