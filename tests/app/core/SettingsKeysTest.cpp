/*
 * Holds the table of settings rows to a reference list and checks the small rules that turn stored
 * settings into usable values. The table is reached through SettingRows; the list below is
 * compared with it in both directions, so a row that is missing, added, retyped or given another
 * default fails. FindRow and LowerName both ignore case, so two spellings of one name count as the
 * same setting. A further test ties the phase in which a row is read to its step number. The
 * remaining tests feed literal values to the integer parser and to the rules for save folders, the
 * script debugger and manager scripts, without touching a settings file.
 */
#include "app/core/SettingsKeys.h"
#include "app/core/SettingsRules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <strings.h>

namespace {

// One line of the reference. Which of the two defaults counts depends on the type, and the other
// is left at 0 or null and is not compared. A new setting needs a line here as well as a row in
// the table, or the comparison of the name sets fails.
struct ExpectedKey {
    // Part of the identity of a setting, not just a grouping: "top" and "left" occur in Settings,
    // Collector, LinkList and Monitor with different defaults.
    const char* section;
    const char* key;
    SettingType type;
    // Used for Bool and Int rows. A Bool is written as 0 or 1, and an Int may be negative, as the
    // -1 of the tab colours shows.
    int nDefault;
    // Used for String rows only. An empty string is a real default and is compared as text, while
    // null marks a row whose default is the number.
    const char* lpszDefault;
};

// Every single key with its type and default, as the settings reference
// lists them; "bandb0" is the one band key read, and Internet Explorer's
// download flags are worked out at run time (0 here).
const ExpectedKey kExpectedKeys[] = {
    {"Settings", "ForbidMult", SettingType::Bool, 0, nullptr},
    {"Settings", "GroupPath", SettingType::String, 0, ""},
    {"Settings", "UseLngFile", SettingType::Int, 2, nullptr},
    {"Settings", "LngFile", SettingType::String, 0, ""},
    {"Settings", "SkinPath", SettingType::String, 0, ""},
    {"Settings", "StartupMode", SettingType::Int, 2, nullptr},
    {"Settings", "MaxWins", SettingType::Int, 100, nullptr},
    {"Settings", "Running", SettingType::Bool, 0, nullptr},
    {"Settings", "PageMax", SettingType::Int, 1, nullptr},
    {"Settings", "KeepOnePage", SettingType::Bool, 0, nullptr},
    {"Settings", "AutoRunExternal", SettingType::Bool, 0, nullptr},
    {"Settings", "ConfirmUnsafePage", SettingType::Bool, 1, nullptr},
    {"Settings", "DefaultProperty", SettingType::Int, 0, nullptr},
    {"Settings", "UseTargetFrameName", SettingType::Bool, 1, nullptr},
    {"Settings", "AutoHide", SettingType::Bool, 0, nullptr},
    {"Settings", "FullScreen", SettingType::Bool, 0, nullptr},
    {"Settings", "top", SettingType::Int, 50, nullptr},
    {"Settings", "left", SettingType::Int, 50, nullptr},
    {"Settings", "width", SettingType::Int, 700, nullptr},
    {"Settings", "height", SettingType::Int, 500, nullptr},
    {"Settings", "Zoomed", SettingType::Bool, 1, nullptr},
    {"Settings", "ShowHideModifiers", SettingType::Int, 2, nullptr},
    {"Settings", "ShowHideKey", SettingType::Int, 192, nullptr},
    {"Settings", "MinimizeToTray", SettingType::Bool, 1, nullptr},
    {"Settings", "CloseToTray", SettingType::Bool, 1, nullptr},
    {"Settings", "CloseAllWhenCloseToTray", SettingType::Bool, 0, nullptr},
    {"Settings", "ShowTrayIcon", SettingType::Bool, 1, nullptr},
    {"Settings", "ForbidMainTitle", SettingType::Bool, 0, nullptr},
    {"Settings", "AnimateIcon", SettingType::Bool, 1, nullptr},
    {"Settings", "StatusDispFormat", SettingType::String, 0, "L_J_D:E:F"},
    {"Settings", "DisScrollText", SettingType::Bool, 0, nullptr},
    {"Settings", "ConfirmExit", SettingType::Bool, 1, nullptr},
    {"Settings", "ConfirmExitDowning", SettingType::Bool, 1, nullptr},
    {"Settings", "KillPop", SettingType::Bool, 1, nullptr},
    {"Settings", "KillAutoWin", SettingType::Bool, 1, nullptr},
    {"Settings", "KillDupWin", SettingType::Bool, 1, nullptr},
    {"Settings", "KillListWin", SettingType::Bool, 1, nullptr},
    {"Settings", "NotConfirmPopupFilter", SettingType::Bool, 1, nullptr},
    {"Settings", "PlayPopupFilterSound", SettingType::Bool, 1, nullptr},
    {"Settings", "PopupBound", SettingType::Int, 120, nullptr},
    {"Settings", "FilterRefresh", SettingType::Bool, 0, nullptr},
    {"Settings", "NotFilterClickDialog", SettingType::Bool, 1, nullptr},
    {"Settings", "UseUrlFilter", SettingType::Bool, 1, nullptr},
    {"Settings", "UseDialogFilter", SettingType::Bool, 1, nullptr},
    {"Settings", "UseFlyingFilter", SettingType::Bool, 1, nullptr},
    {"Settings", "EnableFilter", SettingType::Int, 15, nullptr},
    {"Settings", "ReloadUnShownImage", SettingType::Bool, 1, nullptr},
    {"Settings", "FilteBlank", SettingType::Bool, 0, nullptr},
    {"Settings", "ActiveNew", SettingType::Bool, 0, nullptr},
    {"Settings", "NewSequence", SettingType::Int, 1, nullptr},
    {"Settings", "CloseSequence", SettingType::Int, 2, nullptr},
    {"Settings", "NewWindow", SettingType::Int, 0, nullptr},
    {"Settings", "LinkInNewWindow", SettingType::Bool, 0, nullptr},
    {"Settings", "AddressInNewWindow", SettingType::Bool, 0, nullptr},
    {"Settings", "FavInNewWindow", SettingType::Bool, 1, nullptr},
    {"Settings", "HisInNewWindow", SettingType::Bool, 1, nullptr},
    {"Settings", "FileInNewWindow", SettingType::Bool, 1, nullptr},
    {"Settings", "HomeInNewWindow", SettingType::Bool, 1, nullptr},
    {"Settings", "ActiveFileNew", SettingType::Bool, 1, nullptr},
    {"Settings", "ActiveNewAddress", SettingType::Bool, 1, nullptr},
    {"Settings", "BlankMonitorClip", SettingType::Int, 1, nullptr},
    {"Settings", "OpenFolderOut", SettingType::Bool, 1, nullptr},
    {"Settings", "DirectOpenFile", SettingType::Bool, 1, nullptr},
    {"Settings", "OpenInNew", SettingType::Bool, 1, nullptr},
    {"Settings", "TabSize", SettingType::Int, 20, nullptr},
    {"Settings", "AutoTab", SettingType::Bool, 1, nullptr},
    {"Settings", "MaxTabWidth", SettingType::Int, 100, nullptr},
    {"Settings", "MinTabWidth", SettingType::Int, 50, nullptr},
    {"Settings", "MultiLineTab", SettingType::Bool, 1, nullptr},
    {"Settings", "ShowIndex", SettingType::Bool, 1, nullptr},
    {"Settings", "ShowDot", SettingType::Bool, 1, nullptr},
    {"Settings", "ShowRead", SettingType::Bool, 0, nullptr},
    {"Settings", "ClickClose", SettingType::Int, 0, nullptr},
    {"Settings", "AllowDBC", SettingType::Int, 1, nullptr},
    {"Settings", "AllowMC", SettingType::Int, 4, nullptr},
    {"Settings", "AllowRC", SettingType::Int, 5, nullptr},
    {"Settings", "LDbClickTabBlank", SettingType::Int, 32772, nullptr},
    {"Settings", "RDbClickTabBlank", SettingType::Int, 32773, nullptr},
    {"Settings", "ConfirmCloseAll", SettingType::Bool, 1, nullptr},
    {"Settings", "ConfirmCloseAllKeepCur", SettingType::Bool, 1, nullptr},
    {"Settings", "ConfirmCloseLock", SettingType::Bool, 1, nullptr},
    {"Settings", "MenuLoadLastClose", SettingType::Bool, 1, nullptr},
    {"Settings", "DefFontSize", SettingType::Int, 2, nullptr},
    {"Settings", "DefaultCharSet", SettingType::Int, 0, nullptr},
    {"Settings", "Silent", SettingType::Bool, 1, nullptr},
    {"Settings", "DisDownActivex", SettingType::Bool, 1, nullptr},
    {"Settings", "DownAll", SettingType::Int, 0, nullptr},
    {"Settings", "UseSC", SettingType::Bool, 0, nullptr},
    {"Settings", "UseAlias", SettingType::Bool, 1, nullptr},
    {"Settings", "AutoScrollAfterDL", SettingType::Bool, 0, nullptr},
    {"Settings", "UseAutoScroll", SettingType::Bool, 0, nullptr},
    {"Settings", "SrSpeed", SettingType::Int, 1, nullptr},
    {"Settings", "AutoScrollPage", SettingType::Int, 0, nullptr},
    {"Settings", "SpeedSeed", SettingType::Int, 100, nullptr},
    {"Settings", "MouseCtrlSpeed", SettingType::Bool, 0, nullptr},
    {"Settings", "AutoRefresh", SettingType::Int, 60, nullptr},
    {"Settings", "AutoRefreshActive", SettingType::Bool, 1, nullptr},
    {"Settings", "AutoSetBG", SettingType::Bool, 0, nullptr},
    {"Settings", "BGColor", SettingType::String, 0, "#FFFFFF"},
    {"Settings", "LockHomepage", SettingType::Bool, 0, nullptr},
    {"Settings", "Interval", SettingType::Int, 0, nullptr},
    {"Settings", "StartFolder", SettingType::String, 0, ""},
    {"Settings", "StartGroup", SettingType::String, 0, ""},
    {"Settings", "SkinName", SettingType::String, 0, "default"},
    {"Settings", "LockToolbar", SettingType::Bool, 0, nullptr},
    {"Settings", "SmallToolbar", SettingType::Bool, 0, nullptr},
    {"Settings", "TextLabel", SettingType::Int, 0, nullptr},
    {"Settings", "ColorIcon", SettingType::Bool, 1, nullptr},
    {"Settings", "ShowToolbarLabel", SettingType::Bool, 1, nullptr},
    {"Settings", "ShowAddressBarButton", SettingType::Bool, 1, nullptr},
    {"Settings", "ShowSearchBarButton", SettingType::Bool, 1, nullptr},
    {"Settings", "ComboShowIcon", SettingType::Bool, 1, nullptr},
    {"Settings", "GoProxyMenu", SettingType::Bool, 1, nullptr},
    {"Settings", "DisableBackground", SettingType::Bool, 0, nullptr},
    {"Settings", "FullScreenShow", SettingType::Int, 588, nullptr},
    {"Settings", "AutoHideShow", SettingType::Int, 588, nullptr},
    {"Settings", "MenuStyle", SettingType::Int, 1, nullptr},
    {"Settings", "MenuSize", SettingType::Int, 50, nullptr},
    {"Settings", "ExpBar", SettingType::String, 0, ""},
    {"Settings", "ExpWidth", SettingType::Int, 200, nullptr},
    {"Settings", "FileTypes", SettingType::String, 0, "*.htm;*.html;*.shtm;*.shtml;*.mht;*.txt;"},
    {"Settings", "CollectorTrans", SettingType::Int, 255, nullptr},
    {"Settings", "MonitorTrans", SettingType::Int, 180, nullptr},
    {"Settings", "UseDefaultFavPath", SettingType::Bool, 1, nullptr},
    {"Settings", "FavPath", SettingType::String, 0, ""},
    {"Settings", "UseDefaultLinkPath", SettingType::Bool, 1, nullptr},
    {"Settings", "LinkPath", SettingType::String, 0, ""},
    {"Settings", "FavShowUrl", SettingType::Bool, 1, nullptr},
    {"Settings", "CompactFavBar", SettingType::Bool, 0, nullptr},
    {"Settings", "DisplayOpenAll", SettingType::Bool, 1, nullptr},
    {"Settings", "DisplayAddFav", SettingType::Bool, 1, nullptr},
    {"Settings", "ShowHiddenFav", SettingType::Bool, 0, nullptr},
    {"Settings", "SingleMenu", SettingType::Bool, 0, nullptr},
    {"Settings", "GroupMenuShowMember", SettingType::Bool, 1, nullptr},
    {"Settings", "CloseAllBeforeNewGroup", SettingType::Bool, 0, nullptr},
    {"Settings", "DefaultDir", SettingType::String, 0, ""},
    {"Settings", "DefaultDirSort", SettingType::String, 0, ""},
    {"Settings", "ImagePath", SettingType::String, 0, ""},
    {"Settings", "AutoSave", SettingType::Int, 2, nullptr},
    {"Settings", "CateWithSite", SettingType::Bool, 1, nullptr},
    {"Settings", "ImgCateWithSite", SettingType::Bool, 1, nullptr},
    {"Settings", "NameByTitle", SettingType::Bool, 1, nullptr},
    {"Settings", "SavePageByDate", SettingType::Bool, 0, nullptr},
    {"Settings", "SortSaveFolder", SettingType::String, 0, ""},
    {"Settings", "ShowSortSaveDlg", SettingType::Bool, 1, nullptr},
    {"Settings", "CleanAllMode", SettingType::Int, 127, nullptr},
    {"Settings", "EncryptStringItem", SettingType::Bool, 0, nullptr},
    {"Settings", "FormMainPwd", SettingType::String, 0, ""},
    {"Settings", "EnableProxy", SettingType::Bool, 0, nullptr},
    {"Settings", "CurrentProxy", SettingType::String, 0, ""},
    {"Settings", "CurrentProxyName", SettingType::String, 0, ""},
    {"Settings", "ProxyByPass", SettingType::String, 0, "<local>"},
    {"Settings", "DefaultWebProxy", SettingType::String, 0, ""},
    {"Filter", "KillBlank", SettingType::Bool, 1, nullptr},
    {"Filter", "BlankContent", SettingType::String, 0, "<AD>"},
    {"Search", "SearchMatchCase", SettingType::Bool, 0, nullptr},
    {"Search", "SearchMatchWhole", SettingType::Bool, 0, nullptr},
    {"Search", "NotSaveKeyword", SettingType::Bool, 0, nullptr},
    {"Mouse", "RMouseDrag", SettingType::Bool, 0, nullptr},
    {"Mouse", "RMouseGesture", SettingType::Bool, 1, nullptr},
    {"Mouse", "ShowGesture", SettingType::Bool, 1, nullptr},
    {"Mouse", "WheelTab", SettingType::Bool, 1, nullptr},
    {"Mouse", "WheelOnTab", SettingType::Bool, 0, nullptr},
    {"Mouse", "SimuDragLink", SettingType::Bool, 1, nullptr},
    {"Mouse", "LDbClick", SettingType::Int, 0, nullptr},
    {"Mouse", "LButtonDown", SettingType::Int, 0, nullptr},
    {"Mouse", "MButtonDown", SettingType::Int, 0, nullptr},
    {"Mouse", "RButtonDown", SettingType::Int, 0, nullptr},
    {"Mouse", "LeftRight", SettingType::Int, 0, nullptr},
    {"Mouse", "RightLeft", SettingType::Int, 0, nullptr},
    {"Mouse", "ImgUp", SettingType::Int, 6, nullptr},
    {"Mouse", "ImgDown", SettingType::Int, 1, nullptr},
    {"Mouse", "ImgLeft", SettingType::Int, 3, nullptr},
    {"Mouse", "ImgRight", SettingType::Int, 1, nullptr},
    {"Mouse", "LinkUp", SettingType::Int, 9, nullptr},
    {"Mouse", "LinkDown", SettingType::Int, 3, nullptr},
    {"Mouse", "LinkLeft", SettingType::Int, 2, nullptr},
    {"Mouse", "LinkRight", SettingType::Int, 3, nullptr},
    {"Mouse", "TextUp", SettingType::Int, 7, nullptr},
    {"Mouse", "TextDown", SettingType::Int, 9, nullptr},
    {"Mouse", "TextLeft", SettingType::Int, 2, nullptr},
    {"Mouse", "TextRight", SettingType::Int, 3, nullptr},
    {"Collector", "OutputSaveTime", SettingType::Bool, 1, nullptr},
    {"Collector", "OutputSaveFilter", SettingType::Bool, 1, nullptr},
    {"Collector", "OutputSaveUrlFilter", SettingType::Bool, 0, nullptr},
    {"Collector", "OutputSaveImg", SettingType::Bool, 1, nullptr},
    {"Collector", "OutputSavePage", SettingType::Bool, 1, nullptr},
    {"Collector", "OutputSaveText", SettingType::Bool, 1, nullptr},
    {"Collector", "OutputAutoClean", SettingType::Bool, 0, nullptr},
    {"Collector", "CollectorAddtoBottom", SettingType::Bool, 0, nullptr},
    {"Collector", "top", SettingType::Int, 300, nullptr},
    {"Collector", "left", SettingType::Int, 360, nullptr},
    {"Collector", "width", SettingType::Int, 400, nullptr},
    {"Collector", "height", SettingType::Int, 220, nullptr},
    {"LinkList", "top", SettingType::Int, 130, nullptr},
    {"LinkList", "left", SettingType::Int, 90, nullptr},
    {"LinkList", "width", SettingType::Int, 628, nullptr},
    {"LinkList", "height", SettingType::Int, 380, nullptr},
    {"Monitor", "ShowMonitor", SettingType::Bool, 1, nullptr},
    {"Monitor", "top", SettingType::Int, 180, nullptr},
    {"Monitor", "left", SettingType::Int, 653, nullptr},
    {"CloseMode", "CloseCleanCache", SettingType::Bool, 0, nullptr},
    {"CloseMode", "CloseCleanCookies", SettingType::Bool, 0, nullptr},
    {"CloseMode", "CloseCleanFormData", SettingType::Bool, 0, nullptr},
    {"CloseMode", "CloseCleanHistory", SettingType::Bool, 0, nullptr},
    {"CloseMode", "CloseCleanTypedAddress", SettingType::Bool, 0, nullptr},
    {"CloseMode", "CloseCleanTypedSearch", SettingType::Bool, 0, nullptr},
    {"CloseMode", "CloseCleanUndoClose", SettingType::Bool, 0, nullptr},
    {"Domains", "CE1", SettingType::String, 0, "http://www."},
    {"Domains", "CE2", SettingType::String, 0, ".com"},
    {"Domains", "SE1", SettingType::String, 0, "http://www."},
    {"Domains", "SE2", SettingType::String, 0, ".net"},
    {"Domains", "CSE1", SettingType::String, 0, "http://www."},
    {"Domains", "CSE2", SettingType::String, 0, ".com.cn"},
    {"FtpOpen", "FtpOpenType", SettingType::Int, 1, nullptr},
    {"FtpOpen", "FtpExePath", SettingType::String, 0, ""},
    {"TabStyle", "TabPos", SettingType::Int, 0, nullptr},
    {"TabStyle", "TabStyle", SettingType::Int, 1, nullptr},
    {"TabStyle", "UnSelColor", SettingType::Int, -1, nullptr},
    {"TabStyle", "UnSelFontColor", SettingType::Int, -1, nullptr},
    {"TabStyle", "SelFontColor", SettingType::Int, -1, nullptr},
    {"TabStyle", "SepColor", SettingType::Int, -1, nullptr},
    {"Bands", "Status", SettingType::Bool, 1, nullptr},
    {"Bands", "bandb0", SettingType::Bool, 1, nullptr},
    {"Shortcuts", "UseIeKey", SettingType::Bool, 0, nullptr},
};

// Walks the table from the start and returns the table's own row, or null when no row has that
// name. The section has to match along with the key, because asking for "width" alone would give
// whichever of Settings, Collector or LinkList comes first. The caller must not free the result.
const SettingRow* FindRow(const char* section, const char* key)
{
    size_t nCount = 0;
    // SettingRows sets nCount through its reference and returns an array of pointers to rows,
    // hence the double indirection; the count is the only bound of the loop.
    const SettingRow* const* rows = SettingRows(nCount);
    for (size_t i = 0; i < nCount; i++) {
        // Case is ignored here in the same way as in LowerName. If the two differed, a row could
        // be found by this search and still be missing from the set comparison.
        if (strcasecmp(rows[i]->section, section) == 0 && strcasecmp(rows[i]->key, key) == 0)
            return rows[i];
    }
    return nullptr;
}

// Builds one comparable name from section and key, for example "settings/forbidmult" from Settings
// and ForbidMult. The slash keeps the two parts apart, so that a section and key cannot run
// together into the name of another pair.
std::string LowerName(const SettingRow& row)
{
    std::string name = std::string(row.section) + "/" + row.key;
    // The loop variable is a reference, so the string is changed in place. The cast to unsigned
    // char is needed because tolower is undefined for negative values other than EOF, which a
    // plain char above 0x7F can be.
    for (char& c : name)
        c = (char)tolower((unsigned char)c);
    return name;
}

// Works in two passes. The first collects the table's names and catches repeats; the second looks
// up each reference line and compares its type and default. The final comparison of the two sets
// finds rows that the reference does not know.
TEST(SettingsKeysTest, EveryKeyOnceWithTheReferenceTypeAndDefault)
{
    size_t nCount = 0;
    const SettingRow* const* rows = SettingRows(nCount);
    std::set<std::string> names;
    // insert reports false in second when the name is already in the set. As the names are in
    // lower case, two rows that differ only in case are caught too.
    for (size_t i = 0; i < nCount; i++)
        EXPECT_TRUE(names.insert(LowerName(*rows[i])).second) << "twice: " << LowerName(*rows[i]);

    std::set<std::string> expected;
    for (const ExpectedKey& e : kExpectedKeys) {
        const SettingRow* pRow = FindRow(e.section, e.key);
        // Has to be an ASSERT: the lines after it read through pRow, so a missing row must end the
        // test here instead of crashing it.
        ASSERT_NE(pRow, nullptr) << e.section << "/" << e.key;
        // The name is taken from the row that was found, so after this loop the set holds exactly
        // the rows that the reference reaches.
        expected.insert(LowerName(*pRow));
        // Compared before the default, because the branch below picks the default by the reference
        // type; with a wrong type in the table, this line names the real cause.
        EXPECT_EQ(pRow->type, e.type) << e.key;
        // Strings are compared by content, since the two literals may lie at different addresses.
        // Bool and Int rows share the numeric default.
        if (e.type == SettingType::String)
            EXPECT_STREQ(pRow->lpszDefault, e.lpszDefault) << e.key;
        else
            EXPECT_EQ(pRow->nDefault, e.nDefault) << e.section << "/" << e.key;
    }
    // Each reference line has found its row by now, so a difference here can only be a table row
    // that nobody listed.
    EXPECT_EQ(names, expected) << "rows the reference does not list";
}

// Guards the link between two fields of a row: the phases in which it is read and the step within
// the phase. Forgetting the step on a new row would leave the setting at its default without any
// other sign.
TEST(SettingsKeysTest, RowsReadInALoadOrFinishStepHaveOne)
{
    // A loader walks steps: a row of those phases without a step is never read.
    size_t nCount = 0;
    const SettingRow* const* rows = SettingRows(nCount);
    for (size_t i = 0; i < nCount; i++) {
        const SettingRow& row = *rows[i];
        // nRead is a set of flags, so a row may be read in more than one phase. Rows with neither
        // of these two flags are passed over, and their step is not checked. A step of 0 counts as
        // having none, so valid steps start at 1.
        if (row.nRead & (ReadAtLoad | ReadAtFinish)) {
            EXPECT_GT(row.nStep, 0) << row.key;
        }
    }
}

// Leading blanks and one sign are accepted, and reading stops at the first character that is not a
// digit: "12abc" gives 12, and "0x10" gives 0 because the x ends the number. Without a single
// digit the default is returned, also for a lone "-". "4294967295" is 2^32 - 1 and comes out as -1
// in 32 bits.
TEST(SettingsKeysTest, IntegersReadAsTheProfileWritesThemAndOddTextAsTheDefault)
{
    struct Case {
        const char* text;
        int expected;
    } cases[] = {
        {"150", 150}, {"-1", -1}, {"  42", 42}, {"+7", 7}, {"12abc", 12}, {"0", 0},
        {"", 99}, {"abc", 99}, {"-", 99}, {" ", 99}, {"0x10", 0}, {"4294967295", -1},
    };
    // The default is 99, which none of the readable texts produces. A result of 99 therefore means
    // that the default was used, and a 0 means that a zero was really read.
    for (const Case& c : cases)
        EXPECT_EQ(ParseSettingInt(c.text, 99), c.expected) << "\"" << c.text << "\"";
}

// An empty value means the standard folder name under the documents folder, or under the program
// folder when there is no documents folder either. A value that starts with ".\" is taken from the
// program folder, and a full path stays where it is. The result ends in one backslash whether or
// not the input had one, so file names can be appended directly.
TEST(SettingsRulesTest, SaveFolders)
{
    // value is the stored setting and documents the user's documents folder. The program folder
    // and the standard name are the same for all cases and are given in the call below.
    struct Case {
        const char* value;
        const char* documents;
        const char* expected;
    } cases[] = {
        {"", "C:\\Docs", "C:\\Docs\\My Html\\"},
        {"", "C:\\Docs\\", "C:\\Docs\\My Html\\"},
        {"", "", "C:\\Prog\\My Html\\"},
        {".\\Saved", "C:\\Docs", "C:\\Prog\\Saved\\"},
        {".\\Saved\\", "C:\\Docs", "C:\\Prog\\Saved\\"},
        {"D:\\Pages", "C:\\Docs", "D:\\Pages\\"},
    };
    // The program folder is passed with its closing backslash. For ".\Saved" the first two
    // characters are replaced by "C:\Prog\" and a backslash is added, which gives
    // "C:\Prog\Saved\".
    for (const Case& c : cases)
        EXPECT_EQ(ResolveSaveFolder(c.value, c.documents, "C:\\Prog\\", "My Html"), CString(c.expected)) << c.value;
}

// The first argument is the silent setting, the second the text that is stored now. The function
// returns the text the value should have, or null when the stored one can stay, so a caller has to
// test for null before using the result.
TEST(SettingsRulesTest, ScriptDebuggerFollowsSilent)
{
    EXPECT_STREQ(ScriptDebuggerValueFor(TRUE, "no"), "yes");
    EXPECT_STREQ(ScriptDebuggerValueFor(TRUE, ""), "yes");
    // The stored text is compared with case: "Yes" does not count as "yes" and is replaced by the
    // lower-case form.
    EXPECT_STREQ(ScriptDebuggerValueFor(TRUE, "Yes"), "yes");
    // Null is checked as a pointer, not with STREQ, because it means no change and not an empty
    // text.
    EXPECT_EQ(ScriptDebuggerValueFor(TRUE, "yes"), nullptr);
    EXPECT_STREQ(ScriptDebuggerValueFor(FALSE, "yes"), "no");
    EXPECT_EQ(ScriptDebuggerValueFor(FALSE, "no"), nullptr);
    // Without silent mode only a stored "yes" is turned back to "no". An empty value is left
    // alone, whereas silent mode turns an empty value into "yes".
    EXPECT_EQ(ScriptDebuggerValueFor(FALSE, ""), nullptr);
}

// The scripts carry their line breaks as two characters, a backslash and an n, and each such pair
// becomes CR LF.
TEST(SettingsRulesTest, ManagerScriptLineBreaks)
{
    // In this source "\\n" is a backslash followed by the letter n, not a line feed. The six
    // characters a\nb\n therefore become a, CR, LF, b, CR, LF.
    EXPECT_EQ(ExpandManagerScript("a\\nb\\n"), CString("a\r\nb\r\n"));
    // A backslash at the very end has no letter after it. It must be kept as it is, and the search
    // for the pair must not look beyond the end of the text.
    EXPECT_EQ(ExpandManagerScript("end\\"), CString("end\\"));
}

} // namespace
