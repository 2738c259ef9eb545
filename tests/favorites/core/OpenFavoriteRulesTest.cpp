// Opening a favorite's decisions: where a shell link leads, the page it
// loads in, the "Property" value, Open All's folder pattern and limit, and
// the status text a highlighted menu item gives.
#include "favorites/core/OpenFavoriteRules.h"

#include "res/resource.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Copies by the string's stored length rather than up to the first zero byte, so a stray zero
// inside a result makes a comparison fail instead of being cut off. Having a std::string on one
// side also makes EXPECT_EQ compare the text and not two pointers.
std::string S(const CString& s)
{
    return std::string(s.GetString(), (size_t)s.GetLength());
}

TEST(OpenFavoriteRulesTest, ALinkLeadsToTheBrowserOrTheShell)
{
    // Each row gives the three facts known about a favorite plus the OpenFolderOut setting, then
    // the expected answer. Several rows are pairs that differ in one input, which shows what
    // decides: "C:\Data" goes to the shell with the setting on and stays in the browser with it
    // off, while "run.exe" goes to the shell even with it off.
    const struct {
        const char* favorite;
        LinkResolution resolution;
        // This is the target only when the resolution is Path. The extension is judged on the last
        // path component: the dot in "C:\Data.d\notes" belongs to a folder and does not count, and
        // "trail." has nothing after its dot, so both pass as folders.
        const char* resolved;
        bool bOpenFolderOut;
        bool bShell;
        const char* target;
    } cases[] = {
        // Not a link (this spelling only): unchanged, whatever a resolver said.
        {"http://a.test/", LinkResolution::Path, "C:\\x.exe", true, false, "http://a.test/"},
        {"C:\\Fav\\Tool.LNK", LinkResolution::Path, "C:\\x.exe", true, false, "C:\\Fav\\Tool.LNK"},
        {"C:\\Fav\\Tool.Lnk", LinkResolution::Failed, "", true, false, "C:\\Fav\\Tool.Lnk"},
        // A link that does not resolve, or whose target is gone.
        {"C:\\Fav\\gone.lnk", LinkResolution::Failed, "", true, false, "about:blank"},
        // A link to a shell item: the link itself goes to the shell, never "\\name".
        {"C:\\Fav\\Printers.lnk", LinkResolution::NoPath, "", true, true, "C:\\Fav\\Printers.lnk"},
        {"C:\\Fav\\Printers.lnk", LinkResolution::NoPath, "", false, true, "C:\\Fav\\Printers.lnk"},
        // Programs in two spellings only, with or without OpenFolderOut.
        {"C:\\Fav\\a.lnk", LinkResolution::Path, "C:\\Tools\\run.exe", false, true, "C:\\Tools\\run.exe"},
        {"C:\\Fav\\a.lnk", LinkResolution::Path, "C:\\Tools\\RUN.EXE", false, true, "C:\\Tools\\RUN.EXE"},
        {"C:\\Fav\\a.lnk", LinkResolution::Path, "C:\\Tools\\Run.Exe", false, false, "C:\\Tools\\Run.Exe"},
        {"C:\\Fav\\a.lnk", LinkResolution::Path, "C:\\Tools\\Run.Exe", true, false, "C:\\Tools\\Run.Exe"},
        // Folders go out with OpenFolderOut; files with an extension are browsed.
        {"C:\\Fav\\a.lnk", LinkResolution::Path, "C:\\Data", true, true, "C:\\Data"},
        {"C:\\Fav\\a.lnk", LinkResolution::Path, "C:\\Data", false, false, "C:\\Data"},
        {"C:\\Fav\\a.lnk", LinkResolution::Path, "C:\\Data\\a.txt", true, false, "C:\\Data\\a.txt"},
        {"C:\\Fav\\a.lnk", LinkResolution::Path, "C:\\Data.d\\notes", true, true, "C:\\Data.d\\notes"},
        {"C:\\Fav\\a.lnk", LinkResolution::Path, "C:\\Data\\trail.", true, true, "C:\\Data\\trail."},
        {"C:\\Fav\\a.lnk", LinkResolution::Path, "D:", true, true, "D:"},
        {"C:\\Fav\\a.lnk", LinkResolution::Path, "D:\\", true, true, "D:\\"},
        {"C:\\Fav\\a.lnk", LinkResolution::Path, "\\\\server\\share", true, true, "\\\\server\\share"},
        // Neither a drive nor a network path: browsed.
        {"C:\\Fav\\a.lnk", LinkResolution::Path, "Dx\\folder", true, false, "Dx\\folder"},
    };
    for (const auto& c : cases) {
        // All rows share the two checks below, so the trace is what ties a failure to its link and
        // resolved path.
        SCOPED_TRACE(std::string(c.favorite) + " -> " + c.resolved);
        FavoriteTarget target = ChooseFavoriteTarget(c.favorite, c.resolution, c.resolved, c.bOpenFolderOut);
        EXPECT_EQ(c.bShell, target.bShell);
        EXPECT_EQ(c.target, S(target.strTarget));
    }
}

TEST(OpenFavoriteRulesTest, TheCurrentPageOnlyWithoutFavInNewWindowOrCtrl)
{
    // Walks all eight combinations. The expected value is true for just one of them: a page is
    // active and neither the setting nor Ctrl asks for a new one.
    for (bool bActive : {false, true})
        for (bool bNewWindow : {false, true})
            for (bool bCtrl : {false, true}) {
                // The bools turn into digits, so a failure at "100" means the one case that should
                // reuse the current page, and "000" means there was no active page to reuse.
                SCOPED_TRACE(std::to_string(bActive) + std::to_string(bNewWindow) + std::to_string(bCtrl));
                EXPECT_EQ(bActive && !bNewWindow && !bCtrl, FavoriteUsesCurrentPage(bActive, bNewWindow, bCtrl));
            }
}

TEST(OpenFavoriteRulesTest, ANewPageTakesRealFlagsAndShowsItsAddressWhenInFront)
{
    // The two answers are independent. The flags alone decide bApply, and the other two inputs
    // decide bAddress: with flags of 144 and three tabs the address follows bActiveNew, while a
    // single tab gets its address even when bActiveNew is false.
    const struct {
        int flags;
        bool bActiveNew;
        // The count includes the new page, as the row with 1 shows: a page that is alone is in
        // front whatever the setting says.
        int nTabs;
        bool bApply;
        bool bAddress;
    } cases[] = {
        {DOWNLOAD_FLAGS_NONE, false, 3, false, false},
        {0, false, 3, true, false},   // no bits at all is a value: nothing loads but the page
        {144, false, 3, true, false},
        {144, true, 3, true, true},
        {DOWNLOAD_FLAGS_NONE, false, 1, false, true},
        {DOWNLOAD_FLAGS_NONE, true, 2, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags) + " " + std::to_string(c.bActiveNew) + " " + std::to_string(c.nTabs));
        NewFavoritePage page = ChooseNewFavoritePage(c.flags, c.bActiveNew, c.nTabs);
        EXPECT_EQ(c.bApply, page.bApplyFlags);
        EXPECT_EQ(c.bAddress, page.bFillAddressBox);
    }
}

TEST(OpenFavoriteRulesTest, PropertyIsAnUnsignedDecimalOrNone)
{
    // Anything but plain digits gives DOWNLOAD_FLAGS_NONE: a sign, a leading blank, or a letter
    // before or after the number. 4294967296 is 2 to the 32nd, one more than 32 bits hold;
    // wrapped, it would become 0, which is a valid value with its own meaning, so overflow has to
    // be caught and not truncated. The longest value overflows 64 bits too.
    const struct {
        const char* value;
        int flags;
    } cases[] = {
        {nullptr, DOWNLOAD_FLAGS_NONE}, {"", DOWNLOAD_FLAGS_NONE},    {"144", 144},
        {"0", 0},                       {"16", 16},                   {"x16", DOWNLOAD_FLAGS_NONE},
        {"16x", DOWNLOAD_FLAGS_NONE},   {"-16", DOWNLOAD_FLAGS_NONE}, {" 16", DOWNLOAD_FLAGS_NONE},
        {"4294967296", DOWNLOAD_FLAGS_NONE},
        {"99999999999999999999999", DOWNLOAD_FLAGS_NONE},
    };
    for (const auto& c : cases) {
        // The first row's value is null, so the trace needs a word to stand for it.
        SCOPED_TRACE(c.value ? c.value : "(absent)");
        EXPECT_EQ(c.flags, ParseDownloadProperty(c.value));
    }
}

TEST(OpenFavoriteRulesTest, FileNamesAreToldApartByTheirEndings)
{
    // The three checks treat case differently. ".url" matches in any case, ".lnk" in lower case
    // only, and ".exe" in all lower or all upper case but not mixed. Making them uniform would
    // change which favorites are resolved or handed to the shell in the link test above.
    EXPECT_TRUE(IsUrlFileName("a.url"));
    EXPECT_TRUE(IsUrlFileName("C:\\F\\A.URL"));
    // Nothing is required before the dot, but the dot itself is: "url" alone fails below.
    EXPECT_TRUE(IsUrlFileName(".Url"));
    // Only the end of the name counts, so an earlier ".url" does not make a match.
    EXPECT_FALSE(IsUrlFileName("a.url.txt"));
    EXPECT_FALSE(IsUrlFileName("url"));
    EXPECT_TRUE(IsFavoriteLinkName("x.lnk"));
    EXPECT_FALSE(IsFavoriteLinkName("x.LNK"));
    EXPECT_FALSE(IsFavoriteLinkName("lnk"));
    EXPECT_TRUE(IsProgramPath("a.exe"));
    EXPECT_TRUE(IsProgramPath("a.EXE"));
    EXPECT_FALSE(IsProgramPath("a.Exe"));
    EXPECT_FALSE(IsProgramPath("exe"));
}

TEST(OpenFavoriteRulesTest, OpenAllScansTheFolderWithOneBackslashAndStopsAtMaxWins)
{
    // An empty folder must stay empty. Adding the separator regardless would give "\*.*", which
    // lists the root of the current drive.
    EXPECT_EQ("", S(OpenAllPattern("")));
    EXPECT_EQ("C:\\Fav\\*.*", S(OpenAllPattern("C:\\Fav\\")));
    EXPECT_EQ("C:\\Fav\\*.*", S(OpenAllPattern("C:\\Fav")));
    // Empty input is kept empty here as well, since a lone backslash would also name a root.
    EXPECT_EQ("", S(WithTrailingBackslash("")));
    EXPECT_EQ("C:\\Fav\\Links\\", S(WithTrailingBackslash("C:\\Fav\\Links")));
    EXPECT_EQ("C:\\Fav\\", S(WithTrailingBackslash("C:\\Fav\\")));

    // These are the bit values of the Win32 FILE_ATTRIBUTE constants of the same names.
    const unsigned long kReadOnly = 0x1, kHidden = 0x2, kSystem = 0x4, kDirectory = 0x10, kArchive = 0x20;
    EXPECT_TRUE(IsOpenAllCandidate(0));
    EXPECT_TRUE(IsOpenAllCandidate(kArchive | kReadOnly));
    // One excluding bit is enough, whatever other bits are set with it.
    EXPECT_FALSE(IsOpenAllCandidate(kHidden | kArchive));
    EXPECT_FALSE(IsOpenAllCandidate(kSystem));
    EXPECT_FALSE(IsOpenAllCandidate(kDirectory));

    // 100 taken at MaxWins 100; no limit at 0.
    EXPECT_TRUE(OpenAllTakesMore(99, 100));
    // The first argument is how many were taken so far, so the question comes before each further
    // file. With a limit of 1 the answer is yes at 0 and no at 1, which opens exactly one.
    EXPECT_FALSE(OpenAllTakesMore(100, 100));
    EXPECT_TRUE(OpenAllTakesMore(0, 1));
    EXPECT_FALSE(OpenAllTakesMore(1, 1));
    EXPECT_TRUE(OpenAllTakesMore(100000, 0));
}

TEST(OpenFavoriteRulesTest, AHighlightedItemShowsTheAddressOfItsRange)
{
    // These counts are smaller than the id ranges, so an id can lie within a range and still have
    // no item. With 10 favorites the ids up to ID_FAV_ITEM_FIRST + 9 have an address, and + 10
    // gives Empty, which clears the text instead of leaving the previous one.
    const int kFavItems = 10, kMembers = 3, kSlots = 24;
    const struct {
        unsigned id;
        // Matters for the favorites and group member ranges only, which give Empty without a menu.
        // The ranges starting at 25088 and 31744 give their source either way.
        bool bMenu;
        MenuStatusSource source;
        // The offset from 25088 for UndoCloseUrl, so 25088 + 23 gives slot 23, the last of the 24.
        // With any other source it must be -1.
        int slot;
    } cases[] = {
        {ID_FAV_ITEM_FIRST, true, MenuStatusSource::FavoriteUrl, -1},
        {ID_FAV_ITEM_FIRST + 9, true, MenuStatusSource::FavoriteUrl, -1},
        {ID_FAV_ITEM_FIRST + 10, true, MenuStatusSource::Empty, -1},
        {ID_FAV_ITEM_FIRST, false, MenuStatusSource::Empty, -1},
        {ID_FAV_ITEM_LAST, true, MenuStatusSource::Empty, -1},
        {ID_GROUP_MEMBER_FIRST + 2, true, MenuStatusSource::ItemUrl, -1},
        {ID_GROUP_MEMBER_FIRST + 3, true, MenuStatusSource::Empty, -1},
        {ID_GROUP_MEMBER_FIRST, false, MenuStatusSource::Empty, -1},
        {ID_GROUP_MEMBER_LAST, true, MenuStatusSource::Empty, -1},
        {25088, false, MenuStatusSource::UndoCloseUrl, 0},
        {25088 + 23, true, MenuStatusSource::UndoCloseUrl, 23},
        // The last id of the range has no slot behind it.
        {25112, true, MenuStatusSource::Empty, -1},
        {31744, false, MenuStatusSource::ItemUrl, -1},
        {31999, true, MenuStatusSource::ItemUrl, -1},
        // Outside every range the status bar keeps its text.
        {ID_FAV_ITEM_FIRST - 1, true, MenuStatusSource::LeaveAlone, -1},
        {ID_FAV_ITEM_LAST + 1, true, MenuStatusSource::LeaveAlone, -1},
        {25087, true, MenuStatusSource::LeaveAlone, -1},
        {25113, true, MenuStatusSource::LeaveAlone, -1},
        {ID_GROUP_MEMBER_LAST + 1, true, MenuStatusSource::LeaveAlone, -1},
        {31743, true, MenuStatusSource::LeaveAlone, -1},
        {32000, true, MenuStatusSource::LeaveAlone, -1},
        {0, false, MenuStatusSource::LeaveAlone, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + (c.bMenu ? " with menu" : " without menu"));
        MenuStatusChoice choice = ChooseMenuStatus(c.id, c.bMenu, kFavItems, kMembers, kSlots);
        // Cast to int so that a failure prints the enum values as plain numbers.
        EXPECT_EQ((int)c.source, (int)choice.source);
        EXPECT_EQ(c.slot, choice.nSlot);
    }
}

} // namespace
