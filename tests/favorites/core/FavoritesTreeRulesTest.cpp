/*
 * Pins down the favorites tree's rules with tables of literal input and expected output: paths
 * from ancestors, the start folder's match, renaming and the opening of shortcuts. The functions
 * under test take and return plain values, so the tests create no files or windows. CString
 * results go through S before they are compared. The shortcut test also supplies the resolver
 * itself and counts its calls.
 */
#include "favorites/core/FavoritesTreeRules.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Gives EXPECT_EQ a std::string, which compares with a const char* by its text and prints readably
// when a check fails.
std::string S(const CString& str)
{
    return std::string(str.GetString());
}

TEST(FavoritesTreeRulesTest, AnItemsPathIsItsAncestorsEachWithABackslash)
{
    const struct {
        std::vector<CString> ancestors;
        const char* pszPath;
    } kCases[] = {
        {{}, ""},
        {{"News"}, "News\\"},
        {{"News", "Daily", "a b"}, "News\\Daily\\a b\\"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.pszPath, S(FavoriteAncestorPath(c.ancestors)));
}

TEST(FavoritesTreeRulesTest, TheStartupFolderMatchesWithOrWithoutItsBackslash)
{
    // The whole folder must agree: News is a prefix of Newsletter, yet the two do not match. An
    // empty setting names no start folder.
    const struct {
        const char* pszFolder;
        const char* pszStart;
        BOOL bMatch;
    } kCases[] = {
        {"C:\\Fav\\News\\", "C:\\Fav\\News\\", TRUE},
        // A hand-edited setting without its backslash.
        {"C:\\Fav\\News\\", "C:\\Fav\\News", TRUE},
        // Case counts, as the folder names' comparison does elsewhere.
        {"C:\\Fav\\News\\", "C:\\Fav\\news\\", FALSE},
        {"C:\\Fav\\News\\", "C:\\Fav\\Newsletter\\", FALSE},
        {"C:\\Fav\\News\\", "", FALSE},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.bMatch, IsStartFolder(c.pszFolder, c.pszStart)) << c.pszFolder << " / " << c.pszStart;

    // The favorites folder is passed without its closing backslash, unlike the folder in the cases
    // above. The setting may have one or not, but a subfolder does not count as the favorites
    // folder itself.
    EXPECT_TRUE(IsFavoritesFolderTheStart("C:\\Fav", "C:\\Fav"));
    EXPECT_TRUE(IsFavoritesFolderTheStart("C:\\Fav", "C:\\Fav\\"));
    EXPECT_FALSE(IsFavoritesFolderTheStart("C:\\Fav", "C:\\Fav\\News\\"));
    EXPECT_FALSE(IsFavoritesFolderTheStart("C:\\Fav", ""));
}

TEST(FavoritesTreeRulesTest, ARenameTakesOnlyANewNameAFileCanHave)
{
    // The old name is "a" in each row, and pszNew is the new name after trimming. A change of case
    // alone, "a" to "A", is a rename.
    const struct {
        const char* pszEdited;   // NULL: the edit was cancelled
        BOOL bRename;
        const char* pszNew;
    } kCases[] = {
        {nullptr, FALSE, ""},
        {"", FALSE, ""},
        {"   ", FALSE, ""},
        // The same text, also once trimmed.
        {"a", FALSE, ""},
        {"  a\t", FALSE, ""},
        {" b ", TRUE, "b"},
        {"A", TRUE, "A"},
        {"x\\y", FALSE, ""}, {"x/y", FALSE, ""}, {"x:y", FALSE, ""}, {"x*y", FALSE, ""}, {"x?y", FALSE, ""},
        {"x\"y", FALSE, ""}, {"x<y", FALSE, ""}, {"x>y", FALSE, ""}, {"x|y", FALSE, ""},
        {"news, 2024 (old).", TRUE, "news, 2024 (old)."},
    };
    for (const auto& c : kCases) {
        FavoriteRename rename = DecideFavoriteRename("C:\\Fav\\", "a", c.pszEdited, FALSE);
        const char* pszShown = c.pszEdited ? c.pszEdited : "(cancelled)";
        EXPECT_EQ(c.bRename, rename.bRename) << pszShown;
        EXPECT_EQ(c.pszNew, S(rename.strNewName)) << pszShown;
        // A refused rename must offer no paths, so that code which just walks the attempts moves
        // nothing.
        if (!c.bRename) {
            EXPECT_TRUE(rename.attempts.empty()) << pszShown;
        }
    }
}

TEST(FavoritesTreeRulesTest, ALinkTriesItsUrlThenItsLnkFileAndAFolderOnlyItsName)
{
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Turns the CString pairs into std::string ones: first the old full path, then the new one.
    // Their order is kept, because the test also checks which path is tried first.
    auto Attempts = [](const FavoriteRename& rename) {
        Pairs out;
        for (const auto& a : rename.attempts)
            out.emplace_back(S(a.first), S(a.second));
        return out;
    };
    EXPECT_EQ((Pairs{{"C:\\Fav\\News\\a.url", "C:\\Fav\\News\\b.url"},
                     {"C:\\Fav\\News\\a.lnk", "C:\\Fav\\News\\b.lnk"}}),
              Attempts(DecideFavoriteRename("C:\\Fav\\News\\", "a", " b", FALSE)));
    // A folder is never tried with an extension, a link never as a folder.
    EXPECT_EQ((Pairs{{"C:\\Fav\\News", "C:\\Fav\\Old"}}), Attempts(DecideFavoriteRename("C:\\Fav\\", "News", "Old", TRUE)));
}

TEST(FavoritesTreeRulesTest, AShortcutResolvesOnceAndAnUnresolvedOneOpensABlankPage)
{
    // Shared by the resolvers made below, which hold it by reference. bResolves is copied into the
    // inner lambda because that parameter is gone once the outer lambda has returned.
    int nAsked = 0;
    auto resolver = [&](BOOL bResolves) {
        return [&nAsked, bResolves](const CString& strLink, CString& strPath) {
            nAsked++;
            if (!bResolves)
                return FALSE;
            // Swaps the four characters of .lnk for .htm.
            strPath = strLink.Left(strLink.GetLength() - 4) + ".htm";
            return TRUE;
        };
    };
    const struct {
        const char* pszEntry;
        BOOL bResolves;
        BOOL bResult;
        const char* pszEntryAfter;
        const char* pszTarget;
        int nAsked;
    } kCases[] = {
        {"http://127.0.0.1/a", TRUE, TRUE, "http://127.0.0.1/a", "http://127.0.0.1/a", 0},
        {"C:\\f\\x.lnk", TRUE, TRUE, "C:\\f\\x.htm", "C:\\f\\x.htm", 1},
        {"C:\\f\\x.lnk", FALSE, FALSE, "C:\\f\\x.lnk", "about:blank", 1},
        // Only this case is a shortcut still to resolve.
        {"C:\\f\\x.LNK", TRUE, TRUE, "C:\\f\\x.LNK", "C:\\f\\x.LNK", 0},
        {"", TRUE, TRUE, "", "", 0},
    };
    for (const auto& c : kCases) {
        nAsked = 0;
        // The target starts with old text so that a call which leaves it unset shows up, also for
        // the empty entry.
        CString strEntry = c.pszEntry, strTarget = "left over";
        EXPECT_EQ(c.bResult, ResolveFavoriteEntry(strEntry, strTarget, resolver(c.bResolves))) << c.pszEntry;
        EXPECT_EQ(c.pszEntryAfter, S(strEntry)) << c.pszEntry;
        EXPECT_EQ(c.pszTarget, S(strTarget)) << c.pszEntry;
        EXPECT_EQ(c.nAsked, nAsked) << c.pszEntry;
    }
    // The resolved entry is no shortcut any more: the next use asks nobody.
    CString strEntry = "C:\\f\\x.lnk", strTarget;
    ResolveFavoriteEntry(strEntry, strTarget, resolver(TRUE));
    // The first call has turned strEntry into C:\f\x.htm; from here on just the second call is
    // counted.
    nAsked = 0;
    ResolveFavoriteEntry(strEntry, strTarget, resolver(TRUE));
    EXPECT_EQ(0, nAsked);
}

} // namespace
