/*
 * Checks how edited option values turn into stored members, profile writes, registry changes and
 * side effects. Most tests fill the values from a recording target, edit a copy, let ApplyOptions
 * compare the two, and match the target's log against an exact list, so the order of the calls is
 * tested as well as their content. The values are addressed by the position of their binding in
 * the OptionBindings table, which has a consistency test of its own. The tests at the end call the
 * helpers for the Run value, folder texts and bit masks directly, without a target.
 */
#include "options/core/OptionsApply.h"

#include "options/core/OptionsPages.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The names become part of the log lines that the tests compare, so an action added to the enum
// needs a case here; until then it is logged as "?" and cannot be told from another unnamed one.
const char* ActionName(OptionAction a)
{
    switch (a) {
    case OptionAction::ResetAnimatedIcon: return "ResetAnimatedIcon";
    case OptionAction::MirrorSilent: return "MirrorSilent";
    case OptionAction::TakeIEStartPage: return "TakeIEStartPage";
    case OptionAction::MainTitle: return "MainTitle";
    case OptionAction::FavoritesChanged: return "FavoritesChanged";
    case OptionAction::GroupsMenu: return "GroupsMenu";
    case OptionAction::FavoritesBarImages: return "FavoritesBarImages";
    case OptionAction::ToggleMultiLineTab: return "ToggleMultiLineTab";
    case OptionAction::ToggleAutoTab: return "ToggleAutoTab";
    case OptionAction::TabStyle: return "TabStyle";
    case OptionAction::TabColour: return "TabColour";
    case OptionAction::TabPos: return "TabPos";
    case OptionAction::TabMenu: return "TabMenu";
    case OptionAction::UpdateTabTitles: return "UpdateTabTitles";
    case OptionAction::RecalcTabBar: return "RecalcTabBar";
    case OptionAction::RepaintTabBar: return "RepaintTabBar";
    case OptionAction::CreateFolder: return "CreateFolder";
    case OptionAction::ReloadSkin: return "ReloadSkin";
    case OptionAction::TrayIcon: return "TrayIcon";
    case OptionAction::NewWindowItem: return "NewWindowItem";
    case OptionAction::CollectorAlpha: return "CollectorAlpha";
    case OptionAction::MonitorAlpha: return "MonitorAlpha";
    case OptionAction::BandTitles: return "BandTitles";
    case OptionAction::AddressBarLayout: return "AddressBarLayout";
    case OptionAction::SearchBarLayout: return "SearchBarLayout";
    case OptionAction::ComboImages: return "ComboImages";
    case OptionAction::FullScreenMask: return "FullScreenMask";
    case OptionAction::AutoHideMask: return "AutoHideMask";
    case OptionAction::FilterNameSpace: return "FilterNameSpace";
    case OptionAction::BuildAdContentScript: return "BuildAdContentScript";
    case OptionAction::SaveSettingsPending: return "SaveSettingsPending";
    default: return "?";
    }
}

// Serves both as the key of the registry maps and as the text in the log, so a test that presets
// regStrings["AutoRun"] must spell the name exactly as here.
const char* PlaceName(OptionExtra e)
{
    switch (e) {
    case OptionExtra::Animations: return "Animations";
    case OptionExtra::Flash: return "Flash";
    case OptionExtra::AutoRun: return "AutoRun";
    default: return "?";
    }
}

// Holders, profile and registry in maps; every call that changes something
// goes to one log, in order.
class RecordingTarget : public IOptionsTarget {
public:
    // The members in force, by row key. An absent key means the row's default, so a test presets
    // only what must differ from it.
    std::map<std::string, OptionValue> holders;
    // The text as the profile holds it, which for a folder can be relative, such as ".\skin\",
    // while the holder has the resolved path.
    std::map<std::string, std::string> stored;
    std::map<std::string, std::string> regStrings;
    std::map<std::string, unsigned long> regDwords;
    std::vector<std::string> log;
    // Keys whose WriteKey reports failure. The attempt is still logged, so a refused write looks
    // like any other in the log.
    std::set<std::string> refusedKeys;
    bool bFullScreen = false;
    bool bAutoHide = false;

    // Reads leave no trace in the log, here and in the other getters; only calls that change or
    // start something are recorded.
    OptionValue GetHolder(const SettingRow& row) override
    {
        auto it = holders.find(row.key);
        if (it != holders.end())
            return it->second;
        OptionValue v;
        v.nValue = row.nDefault;
        v.strValue = row.lpszDefault;
        return v;
    }
    void SetHolder(const SettingRow& row, const OptionValue& value) override
    {
        holders[row.key] = value;
        log.push_back("set " + std::string(row.key) + "=" + Text(row, value));
    }
    // A key that was not preset reads as empty text.
    CString ReadStored(const StringSetting& row) override { return stored[row.key].c_str(); }
    // Records the write without changing stored, so a Fill after an Apply still reads the preset
    // text of a folder, though SetHolder has already changed its holder.
    bool WriteKey(const SettingRow& row, const OptionValue& value) override
    {
        log.push_back("write " + std::string(row.section) + "/" + row.key + "=" + Text(row, value));
        return !refusedKeys.count(row.key);
    }
    CString DefaultFolder(const SettingRow& row) override { return CString("C:\\Korvalo\\default-") + row.key + "\\"; }
    CString ProgramFolder() override { return "C:\\Korvalo\\"; }
    CString ModulePath() override { return "C:\\Program Files\\Korvalo\\Korvalo.exe"; }
    // False means that the value does not exist and leaves strValue untouched, which differs from
    // an existing but empty value.
    bool GetRegistryString(OptionExtra place, CString& strValue) override
    {
        auto it = regStrings.find(PlaceName(place));
        if (it == regStrings.end())
            return false;
        strValue = it->second.c_str();
        return true;
    }
    bool SetRegistryString(OptionExtra place, const CString& strValue) override
    {
        regStrings[PlaceName(place)] = (LPCTSTR)strValue;
        log.push_back(std::string("reg ") + PlaceName(place) + "=" + (LPCTSTR)strValue);
        return true;
    }
    bool GetRegistryDword(OptionExtra place, unsigned long& dwValue) override
    {
        auto it = regDwords.find(PlaceName(place));
        if (it == regDwords.end())
            return false;
        dwValue = it->second;
        return true;
    }
    bool SetRegistryDword(OptionExtra place, unsigned long dwValue) override
    {
        regDwords[PlaceName(place)] = dwValue;
        log.push_back(std::string("reg ") + PlaceName(place) + "=" + std::to_string(dwValue));
        return true;
    }
    // Removes string values only, which is enough for AutoRun, the one place where the tests
    // expect a deletion.
    bool DeleteRegistryValue(OptionExtra place) override
    {
        regStrings.erase(PlaceName(place));
        log.push_back(std::string("reg delete ") + PlaceName(place));
        return true;
    }
    bool IsFullScreen() override { return bFullScreen; }
    bool IsAutoHide() override { return bAutoHide; }
    // An action that belongs to one row is logged with the row's key and number, as in "run TabPos
    // TabPos=1". One that sums up several changes comes without a row and gives just "run
    // RecalcTabBar".
    void Run(OptionAction action, const SettingRow* pRow, int nValue) override
    {
        std::string s = std::string("run ") + ActionName(action);
        if (pRow)
            s += std::string(" ") + pRow->key + "=" + std::to_string(nValue);
        log.push_back(s);
    }

    // Numbers are logged in decimal, so a colour edited as 0xFF is expected as 255 in the lists
    // below.
    static std::string Text(const SettingRow& row, const OptionValue& v)
    {
        return row.type == SettingType::String ? std::string((LPCTSTR)v.strValue) : std::to_string(v.nValue);
    }
};

// Turns a row into its place in the binding table, which is also its place in OptionValues. The
// row must have a binding: a null result from the lookup would make the subtraction meaningless.
size_t IndexOf(const SettingRow& row)
{
    size_t n = 0;
    const OptionBinding* p = OptionBindings(n);
    return (size_t)(FindOptionBinding(row) - p);
}
size_t IndexOf(OptionExtra extra)
{
    size_t n = 0;
    const OptionBinding* p = OptionBindings(n);
    return (size_t)(FindOptionBinding(extra) - p);
}

// Removes each line equal to the given one and keeps the order of the rest.
std::vector<std::string> Without(std::vector<std::string> log, const std::string& line)
{
    std::vector<std::string> out;
    for (auto& s : log)
        if (s != line)
            out.push_back(s);
    return out;
}
const std::string kPending = "run SaveSettingsPending";

class OptionsApplyTest : public ::testing::Test {
protected:
    RecordingTarget target;
    // The snapshot the page opened with. ApplyOptions finds the changes by comparing edited with
    // it, so a test can alter it to pose as a page opened in another state.
    OptionValues filled;
    OptionValues edited;

    // Starts a new round: both sets come from the target as it is now, and earlier edits are gone.
    // After an Apply this makes the values just stored the new starting point.
    void Fill()
    {
        filled = FillOptions(target);
        edited = filled;
    }
    void Edit(const SettingRow& row, int n) { edited[IndexOf(row)].nValue = n; }
    void Edit(const SettingRow& row, const char* s) { edited[IndexOf(row)].strValue = s; }
    void Edit(OptionExtra e, int n) { edited[IndexOf(e)].nValue = n; }
    // Runs one OK and returns what it logged, without the scheduled save that ends each run, so an
    // OK without changes gives an empty list. It leaves filled and edited alone; a second Apply
    // without Fill compares with the same old snapshot again.
    std::vector<std::string> Apply()
    {
        target.log.clear();
        OptionsApplyResult r = ApplyOptions(target, filled, edited);
        last = r;
        EXPECT_FALSE(target.log.empty());
        EXPECT_EQ(kPending, target.log.back()) << "the background save is scheduled last";
        return Without(target.log, kPending);
    }
    OptionsApplyResult last;
};

// Checks the table in two directions. Each row that the options write needs a binding with a rule
// other than Set, and each row bound with Set must be written by the save, or its change would be
// lost at exit.
TEST(OptionsBindingTable, EveryRowTheOptionsWriteIsCarriedByAPageAndRulesMatchTheWriters)
{
    size_t nRows = 0;
    const SettingRow* const* rows = SettingRows(nRows);
    for (size_t i = 0; i < nRows; i++) {
        const SettingRow& row = *rows[i];
        const OptionBinding* b = FindOptionBinding(row);
        if (row.nWriters & WrittenByOptions) {
            ASSERT_NE(nullptr, b) << row.key << " is written by the options but no page carries it";
            EXPECT_NE(OptionRule::Set, b->rule) << row.key << ": the options write it, not the save";
        }
        if (b && b->rule == OptionRule::Set) {
            EXPECT_TRUE(row.nWriters & WrittenBySave) << row.key << " is only set: the save must write it";
        }
    }
    size_t n = 0;
    const OptionBinding* p = OptionBindings(n);
    std::set<const void*> seen;
    for (size_t i = 0; i < n; i++) {
        // A row is identified by its own address, so two bindings to one row collide. An entry
        // without a row uses the address of the entry itself, which is new each time.
        const void* id = p[i].pRow ? (const void*)p[i].pRow : (const void*)&p[i];
        EXPECT_TRUE(seen.insert(id).second) << "bound twice: " << (p[i].pRow ? p[i].pRow->key : "extra");
        // A Step entry belongs to no page and carries -1; the other entries must name a page from
        // 0 to kOptionsPageCount - 1.
        if (p[i].rule == OptionRule::Step) {
            EXPECT_EQ(-1, p[i].nPage);
        } else {
            EXPECT_TRUE(p[i].nPage >= 0 && p[i].nPage < kOptionsPageCount) << i;
        }
        if (p[i].pRow && p[i].pRow->type == SettingType::Bool) {
            EXPECT_EQ(OptionShown::NonZero, p[i].shown) << p[i].pRow->key << ": a box shows 0 or not 0";
        }
    }
}

// A check box can only give back 0 or 1, so the comparison must be on what the box shows. With
// Silent held as 5 and returned as 1 both mean checked, and the 5 has to survive.
TEST_F(OptionsApplyTest, AnUnchangedOkWritesAndSetsNothingEvenForValuesABoxCannotShow)
{
    target.holders["Silent"].nValue = 5;             // a BOOL written as 5
    target.holders["BlankMonitorClip"].nValue = 2;   // any text, shown as a checked box
    target.holders["DefaultProperty"].nValue = 0x1000 | 0x10;
    target.holders["FullScreenShow"].nValue = 0x400 | 0x24C;
    target.stored["SkinPath"] = "";                  // shown as the resolved folder
    target.holders["SkinPath"].strValue = "C:\\Korvalo\\skin\\";
    // The quoted path of this program reads as a ticked box, so leaving it ticked must not rewrite
    // the value.
    target.regStrings["AutoRun"] = "\"C:\\Program Files\\Korvalo\\Korvalo.exe\"";
    Fill();
    // What the controls give back: a checked box is 1.
    Edit(Settings::Silent, 1);
    Edit(Settings::BlankMonitorClip, 1);
    EXPECT_TRUE(Apply().empty());
    EXPECT_EQ(0, last.nChanged);
    EXPECT_EQ(5, target.holders["Silent"].nValue);
    EXPECT_EQ(2, target.holders["BlankMonitorClip"].nValue);
}

// A row with bWritten false must show no write line: its value only reaches the member, and the
// later save puts it in the profile.
TEST_F(OptionsApplyTest, WriteRowsAreStoredAndWrittenSetRowsOnlyStored)
{
    struct Case {
        const IntSetting* row;
        int nNew;
        bool bWritten;
    } const cases[] = {
        {&Settings::ConfirmExit, 0, true},
        {&Settings::MenuSize, 70, true},
        {&Settings::ClickClose, 2, true},
        {&Settings::WheelOnTab, 1, true},
        {&Settings::StartupMode, 4, true},
        {&Settings::PopupBound, 150, true},
        {&Settings::ActiveNew, 1, false},
        {&Settings::NewSequence, 2, false},
        {&Settings::KillPop, 0, false},
        {&Settings::UseUrlFilter, 0, false},
        {&Settings::ShowSortSaveDlg, 0, false},
        {&Settings::AutoRefreshActive, 0, false},
    };
    for (const Case& c : cases) {
        target = RecordingTarget();
        Fill();
        Edit(*c.row, c.nNew);
        std::vector<std::string> log = Apply();
        std::string set = "set " + std::string(c.row->key) + "=" + std::to_string(c.nNew);
        std::string write = "write " + std::string(c.row->section) + "/" + c.row->key + "=" + std::to_string(c.nNew);
        // The set line must come first, while the write is looked for anywhere in the log, because
        // some of these rows may run an action in between. An empty log compares as "" and fails
        // with the key's name.
        EXPECT_EQ(set, log.empty() ? "" : log.front()) << c.row->key;
        bool bWritten = false;
        for (auto& s : log)
            bWritten = bWritten || s == write;
        EXPECT_EQ(c.bWritten, bWritten) << c.row->key;
    }
}

// A change of case alone counts as a change for a text. The log does not follow the order of the
// edits: CE1 is edited first, yet FtpExePath is expected before it.
TEST_F(OptionsApplyTest, TextsCompareExactlyAndGoToTheirSections)
{
    target.holders["CE1"].strValue = "http://www.";
    Fill();
    Edit(Settings::CE1, "HTTP://www.");
    Edit(Settings::FtpExePath, "C:\\ftp.exe");
    std::vector<std::string> log = Apply();
    std::vector<std::string> want = {"set FtpExePath=C:\\ftp.exe", "write FtpOpen/FtpExePath=C:\\ftp.exe",
                                     "set CE1=HTTP://www.", "write Domains/CE1=HTTP://www."};
    EXPECT_EQ(want, log);
}

// A refused write neither undoes the member nor stops the run: ConfirmExit stays 0 for the
// session, MaxWins is still applied, and the result carries the refusal in bWriteRefused.
TEST_F(OptionsApplyTest, ARefusedWriteIsReportedAndTheMemberStaysApplied)
{
    target.refusedKeys.insert("ConfirmExit");
    Fill();
    Edit(Settings::ConfirmExit, 0);
    Edit(Settings::MaxWins, 30);
    Apply();
    EXPECT_TRUE(last.bWriteRefused);
    EXPECT_EQ(0, target.holders["ConfirmExit"].nValue);
    EXPECT_EQ(30, target.holders["MaxWins"].nValue);
}

// Captions and layout are rebuilt by separate actions, and a setting can need one, both or
// neither. TabSize needs only the captions, MaxTabWidth only the layout, and ShowRead both,
// captions first.
TEST_F(OptionsApplyTest, TabSettingsRebuildCaptionsAndLayoutOnceAfterAllAreStored)
{
    struct Case {
        const IntSetting* row;
        int nNew;
        bool bCaptions;
        bool bLayout;
    } const cases[] = {
        {&Settings::TabSize, 30, true, false},
        {&Settings::MaxTabWidth, 150, false, true},
        {&Settings::ShowRead, 1, true, true},
        {&Settings::ShowDot, 0, true, true},
        {&Settings::AllowDBC, 3, false, false},
    };
    for (const Case& c : cases) {
        target = RecordingTarget();
        Fill();
        Edit(*c.row, c.nNew);
        std::vector<std::string> log = Apply();
        std::vector<std::string> want = {"set " + std::string(c.row->key) + "=" + std::to_string(c.nNew)};
        // Whether a write is expected is read from the row's writers, so the table above lists
        // only the effects on the tab bar.
        if (c.row->nWriters & WrittenByOptions)
            want.push_back("write Settings/" + std::string(c.row->key) + "=" + std::to_string(c.nNew));
        if (c.bCaptions)
            want.push_back("run UpdateTabTitles");
        if (c.bLayout)
            want.push_back("run RecalcTabBar");
        EXPECT_EQ(want, log) << c.row->key;
    }
}

// The minimum is checked against the maximum of the same OK. With 60 and 80 the maximum is stored
// and the minimum is skipped without a set line; with 60 and 60 the minimum is accepted, so equal
// values are allowed.
TEST_F(OptionsApplyTest, AMinimumTabWidthAboveTheNewMaximumIsDropped)
{
    Fill();
    Edit(Settings::MaxTabWidth, 60);
    Edit(Settings::MinTabWidth, 80);
    std::vector<std::string> log = Apply();
    std::vector<std::string> want = {"set MaxTabWidth=60", "run RecalcTabBar"};
    EXPECT_EQ(want, log);
    Edit(Settings::MinTabWidth, 60);
    // Brings the snapshot up to the maximum stored by the first run, so the second Apply sees only
    // the minimum as changed.
    filled[IndexOf(Settings::MaxTabWidth)].nValue = 60;
    log = Apply();
    want = {"set MinTabWidth=60", "run RecalcTabBar"};
    EXPECT_EQ(want, log);
}

// The toggle runs while the member still holds the old value and gets the new one as its argument.
// Storing first would change the state that the toggle starts from.
TEST_F(OptionsApplyTest, TheTabTogglesRunBeforeTheMemberTakesThePageValue)
{
    Fill();
    Edit(Settings::MultiLineTab, 0);
    std::vector<std::string> want = {"run ToggleMultiLineTab MultiLineTab=0", "set MultiLineTab=0"};
    EXPECT_EQ(want, Apply());
}

// TabStyle and the colours are stored before their action runs, while TabPos runs its move first
// and stores afterwards. The move also stands in for the repaint: the first OK changes a colour
// but expects no RepaintTabBar, the second changes only a colour and ends with one.
TEST_F(OptionsApplyTest, TabPositionMovesBeforeStoringAndOnlyOtherwiseTheBarIsRepainted)
{
    Fill();
    Edit(Settings::TabStyle, 2);
    Edit(Settings::SepColor, 0xFF);
    Edit(Settings::TabPos, 1);
    std::vector<std::string> want = {
        "set TabStyle=2", "run TabStyle TabStyle=2", "write TabStyle/TabStyle=2",
        "set SepColor=255", "run TabColour SepColor=255", "write TabStyle/SepColor=255",
        "run TabPos TabPos=1", "set TabPos=1", "run TabMenu TabPos=1", "write TabStyle/TabPos=1"};
    EXPECT_EQ(want, Apply());
    Fill();
    Edit(Settings::UnSelColor, 0x00FF00);
    want = {"set UnSelColor=65280", "run TabColour UnSelColor=65280", "write TabStyle/UnSelColor=65280",
            "run RepaintTabBar"};
    EXPECT_EQ(want, Apply());
}

// MenuSize is just stored and written, while SingleMenu and CompactFavBar each run
// FavoritesChanged and a second action of their own.
TEST_F(OptionsApplyTest, MenuSettingsRebuildTheFavoritesExceptMenuSize)
{
    Fill();
    Edit(Settings::MenuSize, 80);
    std::vector<std::string> want = {"set MenuSize=80", "write Settings/MenuSize=80"};
    EXPECT_EQ(want, Apply());
    Fill();
    Edit(Settings::SingleMenu, 1);
    Edit(Settings::CompactFavBar, 1);
    want = {"set SingleMenu=1", "run FavoritesChanged SingleMenu=1", "run GroupsMenu SingleMenu=1",
            "write Settings/SingleMenu=1", "set CompactFavBar=1", "run FavoritesChanged CompactFavBar=1",
            "run FavoritesBarImages CompactFavBar=1", "write Settings/CompactFavBar=1"};
    // The side effects follow the store; the write may come before or after them.
    std::vector<std::string> log = Apply();
    // Multisets compare the lines and how often each occurs but not their order, so the place of
    // the write among the side effects stays free. The check below still fixes the first store.
    std::multiset<std::string> got(log.begin(), log.end()), exp(want.begin(), want.end());
    EXPECT_EQ(exp, got);
    EXPECT_EQ("set SingleMenu=1", log.front());
}

// Turning AnimateIcon off resets the icon after the store, and turning LockHomepage on takes the
// start page before it. The second half flips both the other way and expects nothing but the two
// stores.
TEST_F(OptionsApplyTest, GeneralSwitchesRunTheirEffectsOnlyInTheirDirection)
{
    target.holders["AnimateIcon"].nValue = 1;
    Fill();
    Edit(Settings::AnimateIcon, 0);
    Edit(Settings::LockHomepage, 1);
    std::vector<std::string> want = {"set AnimateIcon=0", "run ResetAnimatedIcon AnimateIcon=0",
                                     "run TakeIEStartPage LockHomepage=1", "set LockHomepage=1"};
    EXPECT_EQ(want, Apply());
    Fill();
    Edit(Settings::AnimateIcon, 1);
    Edit(Settings::LockHomepage, 0);
    want = {"set AnimateIcon=1", "set LockHomepage=0"};
    EXPECT_EQ(want, Apply());
}

// In an active mode the mask action runs on both sides of the store, so the mode is left under the
// old mask and entered again under the new one. Auto-hide is not active here, and its mask is only
// stored and written.
TEST_F(OptionsApplyTest, BarMasksLeaveAndReenterAnActiveMode)
{
    target.bFullScreen = true;
    Fill();
    Edit(Settings::FullScreenShow, 3);
    Edit(Settings::AutoHideShow, 5);
    std::vector<std::string> want = {
        "run FullScreenMask FullScreenShow=3", "set FullScreenShow=3", "run FullScreenMask FullScreenShow=3",
        "write Settings/FullScreenShow=3", "set AutoHideShow=5", "write Settings/AutoHideShow=5"};
    EXPECT_EQ(want, Apply());
}

// The 4 is dropped as a whole, with no store, no action and no write, while the other transparency
// of the same OK still goes through.
TEST_F(OptionsApplyTest, TransparenciesBelowFiveAreIgnored)
{
    Fill();
    Edit(Settings::CollectorTrans, 4);
    Edit(Settings::MonitorTrans, 255);
    std::vector<std::string> want = {"set MonitorTrans=255", "run MonitorAlpha MonitorTrans=255",
                                     "write Settings/MonitorTrans=255"};
    EXPECT_EQ(want, Apply());
}

// Both actions come before the store, so they run while the member still has its old value; the
// new one reaches them as the argument.
TEST_F(OptionsApplyTest, TrayAndNewWindowActBeforeTheirKeys)
{
    Fill();
    Edit(Settings::ShowTrayIcon, 0);
    Edit(Settings::NewWindow, 3);
    std::vector<std::string> want = {"run TrayIcon ShowTrayIcon=0", "set ShowTrayIcon=0",
                                     "write Settings/ShowTrayIcon=0", "run NewWindowItem NewWindow=3",
                                     "set NewWindow=3", "write Settings/NewWindow=3"};
    EXPECT_EQ(want, Apply());
}

// Two changed settings share one rebuild, and it comes after both are stored and written, so the
// script is built from the final pair. UseUrlFilter has its own action, is not written here and
// leaves the script alone.
TEST_F(OptionsApplyTest, TheAdContentScriptIsRebuiltOnceForEitherBlankSetting)
{
    Fill();
    Edit(Settings::KillBlank, 0);
    Edit(Settings::BlankContent, "");
    std::vector<std::string> want = {"set KillBlank=0", "write Filter/KillBlank=0", "set BlankContent=",
                                     "write Filter/BlankContent=", "run BuildAdContentScript"};
    EXPECT_EQ(want, Apply());
    Fill();
    Edit(Settings::UseUrlFilter, 0);
    want = {"set UseUrlFilter=0", "run FilterNameSpace UseUrlFilter=0"};
    EXPECT_EQ(want, Apply());
}

// One typed text has two results: the profile gets the normalised form and the member gets the
// full path. For ".\skins" that is ".\skins\" in the profile and "C:\Korvalo\skins\" in the
// member. Empty text stays empty in the profile and resolves to the row's default folder, and the
// single character "x" becomes ".\", the program folder.
TEST_F(OptionsApplyTest, ProgramFoldersAreNormalisedResolvedAndCreated)
{
    struct Case {
        const char* typed;
        const char* stored;
        const char* resolved;
    } const cases[] = {
        {"", "", "C:\\Korvalo\\default-SkinPath\\"},
        {"x", ".\\", "C:\\Korvalo\\"},
        {".\\skins", ".\\skins\\", "C:\\Korvalo\\skins\\"},
        {"D:\\My Skins", "D:\\My Skins\\", "D:\\My Skins\\"},
    };
    for (const Case& c : cases) {
        target = RecordingTarget();
        target.stored["SkinPath"] = ".\\skin\\";
        target.holders["SkinPath"].strValue = "C:\\Korvalo\\skin\\";
        Fill();
        Edit(Settings::SkinPath, c.typed);
        // The folder is created after the store and before the skin is reloaded from it. The 0 in
        // the run lines is the unused number of a text row.
        std::vector<std::string> want = {std::string("set SkinPath=") + c.resolved,
                                         std::string("write Settings/SkinPath=") + c.stored,
                                         "run CreateFolder SkinPath=0", "run ReloadSkin SkinPath=0"};
        EXPECT_EQ(want, Apply()) << c.typed;
    }
    // The same folder in another form changes nothing.
    target = RecordingTarget();
    // The typed path gains a closing backslash and then equals the resolved folder, so the shorter
    // relative form in the profile is kept.
    target.stored["GroupPath"] = ".\\groups\\";
    target.holders["GroupPath"].strValue = "C:\\Korvalo\\groups\\";
    Fill();
    Edit(Settings::GroupPath, "C:\\Korvalo\\groups");
    EXPECT_TRUE(Apply().empty());
    // A save folder is not created.
    target = RecordingTarget();
    Fill();
    Edit(Settings::ImagePath, "E:\\pics");
    std::vector<std::string> want = {"set ImagePath=E:\\pics\\", "write Settings/ImagePath=E:\\pics\\"};
    EXPECT_EQ(want, Apply());
}

// While the default box is ticked, a different folder text is ignored. Clearing the box in the
// same OK makes it count.
TEST_F(OptionsApplyTest, AChosenFavoritesFolderCountsOnlyWhileTheDefaultBoxIsClear)
{
    target.holders["UseDefaultFavPath"].nValue = 1;
    target.holders["FavPath"].strValue = "C:\\Fav\\";
    Fill();
    Edit(Settings::FavPath, "D:\\Other");
    EXPECT_TRUE(Apply().empty());
    // There is no new Fill, so edited still holds the folder typed above, and this Apply finds
    // both the box and the folder changed.
    Edit(Settings::UseDefaultFavPath, 0);
    std::vector<std::string> want = {"set UseDefaultFavPath=0", "run FavoritesChanged UseDefaultFavPath=0",
                                     "write Settings/UseDefaultFavPath=0", "set FavPath=D:\\Other\\",
                                     "write Settings/FavPath=D:\\Other\\", "run FavoritesChanged FavPath=0"};
    EXPECT_EQ(want, Apply());
}

// Flash is shown as off while bit 0x400 is set. Ticking clears that bit alone, 0x401 becoming 1,
// and unticking sets it again, 1 | 0x400 = 1025, so the low bit survives both ways. Ticking
// AutoRun replaces even a value that names another program.
TEST_F(OptionsApplyTest, RegistrySwitchesTouchOnlyTheirOwnBitsAndValues)
{
    target.regStrings["Animations"] = "Yes";  // not "yes": shown off
    target.regDwords["Flash"] = 0x401;        // killed, with a bit of another kind
    target.regStrings["AutoRun"] = "C:\\Other\\Tool.exe";
    Fill();
    EXPECT_EQ(0, filled[IndexOf(OptionExtra::Animations)].nValue);
    EXPECT_EQ(0, filled[IndexOf(OptionExtra::Flash)].nValue);
    EXPECT_EQ(0, filled[IndexOf(OptionExtra::AutoRun)].nValue) << "another program's Run value";
    Edit(OptionExtra::Animations, 1);
    Edit(OptionExtra::Flash, 1);
    Edit(OptionExtra::AutoRun, 1);
    std::vector<std::string> want = {"reg Animations=yes", "reg Flash=1",
                                     "reg AutoRun=\"C:\\Program Files\\Korvalo\\Korvalo.exe\""};
    EXPECT_EQ(want, Apply());

    // Reads the registry values written by the first OK, so AutoRun now names this program and is
    // shown ticked.
    Fill();
    EXPECT_EQ(1, filled[IndexOf(OptionExtra::AutoRun)].nValue);
    Edit(OptionExtra::Flash, 0);
    Edit(OptionExtra::AutoRun, 0);
    want = {"reg Flash=1025", "reg delete AutoRun"};
    EXPECT_EQ(want, Apply());

    // Unticking never deletes a value that names another program.
    target.regStrings["AutoRun"] = "C:\\Other\\Tool.exe";
    // Set by hand because a Fill would show this value as off. It poses as a page that was opened
    // ticked before another program took over the Run value, so the delete must depend on what the
    // registry holds at OK.
    filled[IndexOf(OptionExtra::AutoRun)].nValue = 1;
    edited = filled;
    Edit(OptionExtra::AutoRun, 0);
    EXPECT_TRUE(Apply().empty());
    EXPECT_EQ("C:\\Other\\Tool.exe", target.regStrings["AutoRun"]);
}

// The whole path has to match, not just the file name: "C:\Korvalo.exe" is not this program. Case
// is ignored, and arguments after the closing quote do not matter. A value built by
// AutoRunValueFor is in the quoted form.
TEST(OptionsAutoRunValue, NamesThisProgramQuotedOrNotInAnyCase)
{
    const CString module = "C:\\Program Files\\Korvalo\\Korvalo.exe";
    struct Case {
        const char* value;
        bool own;
    } const cases[] = {
        {"\"C:\\Program Files\\Korvalo\\Korvalo.exe\"", true},
        {"C:\\Program Files\\Korvalo\\Korvalo.exe", true},
        {"\"c:\\program files\\korvalo\\KORVALO.EXE\" -min", true},
        {"C:\\Korvalo.exe", false},
        {"12345678", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.own, IsOwnAutoRunValue(c.value, module)) << c.value;
    EXPECT_EQ(CString("\"C:\\Program Files\\Korvalo\\Korvalo.exe\""), AutoRunValueFor(module));
}

// Text of one character becomes ".\", and longer text gets a closing backslash unless it has one.
// Empty text stays empty, because it stands for the default folder.
TEST(OptionsFolderText, NormalisedAsStored)
{
    struct Case {
        const char* in;
        const char* out;
    } const cases[] = {{"", ""}, {"a", ".\\"}, {".\\", ".\\"}, {"C:\\x", "C:\\x\\"}, {"C:\\x\\", "C:\\x\\"}};
    for (const Case& c : cases)
        EXPECT_EQ(CString(c.out), NormaliseFolderText(c.in)) << c.in;
}

TEST(OptionsDownloadBoxes, SplitAndComposeKeepTheBitsOutsideTheSix)
{
    int boxes[kDownloadBoxCount] = {};
    // Some boxes follow their bit and some are its opposite. Box 5 is expected as 1 here although
    // 0x200 is absent, because that bit turns the feature off.
    SplitDefaultProperty(0x10 | 0x80 | 0x4000, boxes);
    const int want[kDownloadBoxCount] = {1, 0, 0, 0, 1, 1};
    for (int i = 0; i < kDownloadBoxCount; i++)
        EXPECT_EQ(want[i], boxes[i]) << i;
    // Composing from untouched boxes must give the input back, including 0x4000, which belongs to
    // none of them.
    EXPECT_EQ(0x10 | 0x80 | 0x4000, ComposeDefaultProperty(0x10 | 0x80 | 0x4000, boxes));
    boxes[1] = 1;  // play videos
    boxes[5] = 0;  // ActiveX off
    // Ticking box 1 adds 0x20 and clearing box 5 adds 0x200; the other bits stay as they were.
    EXPECT_EQ(0x10 | 0x20 | 0x80 | 0x200 | 0x4000, ComposeDefaultProperty(0x10 | 0x80 | 0x4000, boxes));
    // The bits of 0x24C are replaced by the new 0x003, while 0x400 lies outside the bars' bits and
    // is carried over, giving 0x403.
    EXPECT_EQ(0x400 | 0x003, MergeBarMask(0x400 | 0x24C, 0x003));
}

} // namespace
