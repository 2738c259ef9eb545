/*
 * Pins down, with tables of literal inputs and results, what a drag in the favorites tree does,
 * from the cursor to the saved order. The aim test picks the target item, the plan tests turn
 * source and target into paths and an insert place, and the next ones cover the effects of a
 * folder move and scrolling at the edges. The last part matches tree children to a directory
 * listing and checks the order entries, once byte for byte against a value laid out by the helpers
 * here. The tests share no changing state, so they can run in any order.
 */
#include "favorites/core/FavoritesDragRules.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies a CString into a std::string, so that EXPECT_EQ with a literal compares text, not
// pointers, and a failure prints the text.
std::string S(const CString& str)
{
    return std::string(str.GetString());
}

// Stand-ins for tree items: only their identity counts.
const int kItems[6] = {};
const FavoriteTreeItem A = &kItems[0], B = &kItems[1], C = &kItems[2], F = &kItems[3], G = &kItems[4];

// When hHigher equals hUnder, the cursor is in the lower half and that item is the target;
// otherwise the drop goes after hPrevious. With B under and A higher, the target is A and bOnto is
// FALSE. Without a previous item the parent takes over, as a drop onto it. With neither, or over
// empty space, the target is null.
TEST(FavoriteDropAim, TheLowerHalfIsOntoTheItemTheUpperHalfAfterTheOneBefore)
{
    const struct {
        const char* pszCase;
        FavoriteTreeItem hUnder, hHigher, hPrevious, hParent;
        FavoriteTreeItem hTarget;
        // bHighlight does not just follow bOnto: at the top of folder F the drop goes into F, yet
        // F is not highlighted.
        BOOL bOnto, bHighlight;
    } kCases[] = {
        {"lower half of B", B, B, A, F, B, TRUE, TRUE},
        {"upper half of B: after A", B, A, A, F, A, FALSE, FALSE},
        // The first item of folder F: into F, at the top.
        {"upper half of a folder's first item", A, F, nullptr, F, F, TRUE, FALSE},
        {"upper half of the first top-level item", G, nullptr, nullptr, nullptr, nullptr, FALSE, FALSE},
        {"lower half of a top-level folder", G, G, nullptr, nullptr, G, TRUE, TRUE},
        {"empty space below the items", nullptr, C, nullptr, nullptr, nullptr, FALSE, FALSE},
    };
    for (const auto& c : kCases) {
        FavoriteDropAim aim = DecideFavoriteDropAim(c.hUnder, c.hHigher, c.hPrevious, c.hParent);
        EXPECT_EQ(c.hTarget, aim.hTarget) << c.pszCase;
        EXPECT_EQ(c.bOnto, aim.bOnto) << c.pszCase;
        EXPECT_EQ(c.bHighlight, aim.bHighlight) << c.pszCase;
    }
}

// Builds the input of one drop. The root has no closing backslash while the folder arguments carry
// one, so the planner meets both forms. bFilled tells whether the target has children in the tree,
// and bUrl FALSE stands for a source without a .url file, which the plan then names .lnk.
FavoriteDropInput Drop(BOOL bFolder, const char* pszText, const char* pszFrom, BOOL bTargetFolder, BOOL bOnto,
                       const char* pszTarget, const char* pszTargetFolder, BOOL bFilled = TRUE, BOOL bUrl = TRUE)
{
    FavoriteDropInput in;
    in.strFavorites = "C:\\Fav";
    in.bSourceFolder = bFolder;
    in.strSourceText = pszText;
    in.strSourceFolder = pszFrom;
    in.bSourceUrlExists = bUrl;
    in.bTargetFolder = bTargetFolder;
    in.bOnto = bOnto;
    in.strTargetText = pszTarget;
    in.strTargetFolder = pszTargetFolder;
    in.bTargetHasChildren = bFilled;
    return in;
}

// A drop onto a folder goes into that folder's own path; any other drop goes into the folder that
// holds the target. The name of the source is then added: the shortcut s dropped onto News gives
// C:\Fav\News\s.lnk. When source and destination come out equal, bOrderOnly is TRUE.
TEST(FavoriteDropPlan, PathsTheSamePathRuleAndWhereTheNewItemGoes)
{
    const struct {
        const char* pszCase;
        FavoriteDropInput in;
        BOOL bOrderOnly;
        // The place in the tree: after the target for a drop beside it, first when a link is
        // dropped onto the folder it is already in, last in another filled folder, and none where
        // the target folder has no children in the tree.
        FavoriteDropInsert insert;
        const char* pszSource;
        const char* pszDest;
        const char* pszDestFolder;
        // Paths below the favorites root, filled only for a moved folder: Deep dropped onto News
        // goes from Deep to News\Deep. A link leaves both empty.
        const char* pszOld;
        const char* pszNew;
    } kCases[] = {
        {"a link after another of its folder", Drop(FALSE, "b", "C:\\Fav\\News\\", FALSE, TRUE, "c", "C:\\Fav\\News\\"),
         TRUE, FAVDROP_INSERT_AFTER_TARGET, "C:\\Fav\\News\\b.url", "C:\\Fav\\News\\b.url", "C:\\Fav\\News\\", "", ""},
        {"a link onto its own folder: first", Drop(FALSE, "b", "C:\\Fav\\News\\", TRUE, TRUE, "News", "C:\\Fav\\"),
         TRUE, FAVDROP_INSERT_FIRST_CHILD, "C:\\Fav\\News\\b.url", "C:\\Fav\\News\\b.url", "C:\\Fav\\News\\", "", ""},
        {"a shortcut into a filled folder", Drop(FALSE, "s", "C:\\Fav\\", TRUE, TRUE, "News", "C:\\Fav\\", TRUE, FALSE),
         FALSE, FAVDROP_INSERT_LAST_CHILD, "C:\\Fav\\s.lnk", "C:\\Fav\\News\\s.lnk", "C:\\Fav\\News\\", "", ""},
        {"a link into an unfilled folder", Drop(FALSE, "z", "C:\\Fav\\", TRUE, TRUE, "Empty", "C:\\Fav\\", FALSE),
         FALSE, FAVDROP_INSERT_NONE, "C:\\Fav\\z.url", "C:\\Fav\\Empty\\z.url", "C:\\Fav\\Empty\\", "", ""},
        // Not onto: beside the folder, not into it.
        {"a link after a folder of another level", Drop(FALSE, "z", "C:\\Fav\\News\\", TRUE, FALSE, "Deep", "C:\\Fav\\"),
         FALSE, FAVDROP_INSERT_AFTER_TARGET, "C:\\Fav\\News\\z.url", "C:\\Fav\\z.url", "C:\\Fav\\", "", ""},
        {"a folder into another", Drop(TRUE, "Deep", "C:\\Fav\\", TRUE, TRUE, "News", "C:\\Fav\\"), FALSE,
         FAVDROP_INSERT_LAST_CHILD, "C:\\Fav\\Deep", "C:\\Fav\\News\\Deep", "C:\\Fav\\News\\", "Deep", "News\\Deep"},
        {"a folder up to the top", Drop(TRUE, "Sub", "C:\\Fav\\Deep\\", FALSE, TRUE, "alpha", "C:\\Fav\\"), FALSE,
         FAVDROP_INSERT_AFTER_TARGET, "C:\\Fav\\Deep\\Sub", "C:\\Fav\\Sub", "C:\\Fav\\", "Deep\\Sub", "Sub"},
        // The same-path rule compares case: a label differing only so moves.
        {"a path differing in case", Drop(FALSE, "b", "C:\\Fav\\news\\", FALSE, TRUE, "c", "C:\\Fav\\News\\"), FALSE,
         FAVDROP_INSERT_AFTER_TARGET, "C:\\Fav\\news\\b.url", "C:\\Fav\\News\\b.url", "C:\\Fav\\News\\", "", ""},
    };
    for (const auto& c : kCases) {
        FavoriteDropPlan plan = PlanFavoriteDrop(c.in);
        // Each row here is an allowed drop; the refused ones are in the next test.
        EXPECT_TRUE(plan.bPossible) << c.pszCase;
        EXPECT_EQ(c.bOrderOnly, plan.bOrderOnly) << c.pszCase;
        EXPECT_EQ(c.insert, plan.insert) << c.pszCase;
        EXPECT_EQ(c.pszSource, S(plan.strSource)) << c.pszCase;
        EXPECT_EQ(c.pszDest, S(plan.strDest)) << c.pszCase;
        EXPECT_EQ(c.pszDestFolder, S(plan.strDestFolder)) << c.pszCase;
        EXPECT_EQ(c.pszOld, S(plan.strOldRelative)) << c.pszCase;
        EXPECT_EQ(c.pszNew, S(plan.strNewRelative)) << c.pszCase;
        EXPECT_EQ(S(c.in.strSourceText), S(plan.strItemText)) << c.pszCase;
    }
}

// A folder may not land in its own path or deeper. This check ignores case, so DEEP counts as
// Deep, unlike the same-path rule above. The name must also end at a separator: C:\Fav\Deeper
// begins with C:\Fav\Deep but is another folder. A drop after itself stays possible, because its
// destination is then the parent, C:\Fav\.
TEST(FavoriteDropPlan, AFolderNeverGoesIntoItselfOrBelowItself)
{
    const struct {
        const char* pszCase;
        FavoriteDropInput in;
        BOOL bPossible;
    } kCases[] = {
        {"onto itself", Drop(TRUE, "Deep", "C:\\Fav\\", TRUE, TRUE, "Deep", "C:\\Fav\\"), FALSE},
        {"into its sub-folder", Drop(TRUE, "Deep", "C:\\Fav\\", TRUE, TRUE, "Sub", "C:\\Fav\\Deep\\"), FALSE},
        {"after an item of its own", Drop(TRUE, "Deep", "C:\\Fav\\", FALSE, TRUE, "x", "C:\\Fav\\Deep\\Sub\\"), FALSE},
        {"in another case", Drop(TRUE, "Deep", "C:\\Fav\\", TRUE, TRUE, "Sub", "C:\\Fav\\DEEP\\"), FALSE},
        // A sibling whose name starts alike is another folder.
        {"into a sibling named alike", Drop(TRUE, "Deep", "C:\\Fav\\", TRUE, TRUE, "Deeper", "C:\\Fav\\"), TRUE},
        {"after itself", Drop(TRUE, "Deep", "C:\\Fav\\", TRUE, FALSE, "Deep", "C:\\Fav\\"), TRUE},
    };
    // Only bPossible is compared, so the other fields of a refused plan are left open.
    for (const auto& c : kCases)
        EXPECT_EQ(c.bPossible, PlanFavoriteDrop(c.in).bPossible) << c.pszCase;
}

TEST(FavoriteDropRules, RelativePathsStartupFolderAndThePendingChange)
{
    // The relative path loses the root and the closing backslash. The root is compared without
    // case, but the rest keeps its own: c:\fav\A\B gives A\B. C:\Favs is outside, since the root
    // has to end at a separator, and an outside path gives FALSE and an empty text.
    const struct {
        const char* pszPath;
        BOOL bInside;
        const char* pszRelative;
    } kRelative[] = {
        {"C:\\Fav", TRUE, ""},          {"C:\\Fav\\", TRUE, ""},   {"C:\\Fav\\News\\", TRUE, "News"},
        {"c:\\fav\\A\\B", TRUE, "A\\B"}, {"C:\\Favs\\A\\", FALSE, ""}, {"D:\\A\\", FALSE, ""},
    };
    for (const auto& c : kRelative) {
        CString strRelative;
        EXPECT_EQ(c.bInside, FavoriteRelativePath("C:\\Fav", c.pszPath, strRelative)) << c.pszPath;
        EXPECT_EQ(c.pszRelative, S(strRelative)) << c.pszPath;
    }

    const struct {
        const char* pszStart;
        const char* pszAfter;
    } kStart[] = {
        {"C:\\Fav\\Deep\\", "C:\\Fav\\News\\Deep\\"},
        {"C:\\Fav\\Deep\\Sub\\", "C:\\Fav\\News\\Deep\\Sub\\"},
        {"C:\\Fav\\deep\\Sub\\", "C:\\Fav\\News\\Deep\\Sub\\"},
        // A hand-edited setting without its backslash.
        {"C:\\Fav\\Deep", "C:\\Fav\\News\\Deep\\"},
        {"C:\\Fav\\Deeper\\", "C:\\Fav\\Deeper\\"},
        {"C:\\Fav", "C:\\Fav"},
        {"", ""},
    };
    for (const auto& c : kStart)
        EXPECT_EQ(c.pszAfter, S(FollowMovedFolder(c.pszStart, "C:\\Fav\\Deep", "C:\\Fav\\News\\Deep\\"))) << c.pszStart;

    // A full rebuild still owed stays owed.
    const int kChanged[][3] = {{0, 2, 2}, {1, 2, 1}, {2, 2, 2}, {0, 1, 1}, {2, 1, 1}, {1, 1, 1}};
    // Each triple is the pending change, the new one and the result. 1 wins from either side: a
    // later 2 cannot lower it, and a pending 2 is raised to it.
    for (const auto& c : kChanged)
        EXPECT_EQ(c[2], FavoritesChangedAfter(c[0], c[1])) << c[0] << " then " << c[1];
}

TEST(FavoriteScroll, EverySixthTickAtTheEdgeAndFasterFurtherOut)
{
    // The step is how many ticks pass for one scroll. The rows fit 6 less one for each full 20 px,
    // but at least 1: 45 px gives 6 - 2 = 4, and 500 px still gives 1.
    const struct {
        int nBeyond, nStep;
    } kSteps[] = {{0, 6}, {5, 6}, {19, 6}, {20, 5}, {45, 4}, {90, 2}, {100, 1}, {119, 1}, {500, 1}};
    for (const auto& c : kSteps)
        EXPECT_EQ(c.nStep, FavoriteScrollStep(c.nBeyond)) << c.nBeyond;

    // A tree from (100, 100) to (300, 400): which of ticks 1..12 scroll.
    const struct {
        const char* pszCase;
        int x, y;
        // A flag means the tree is already scrolled to that end, which stops scrolling on that
        // side. Sideways scrolling has no step: near the left or right edge it runs on each tick.
        // With the cursor 30 px off the side, nothing scrolls, even far below the bottom.
        BOOL bAtTop, bAtEnd, bAtLeft, bAtRight;
        int nLines, nColumns, nTicks;
    } kTicks[] = {
        {"5 px above the bottom edge", 200, 395, FALSE, FALSE, TRUE, TRUE, 1, 0, 2},
        // 90 px out is 100 px past the line 10 px inside: every tick.
        {"90 px below the bottom edge", 200, 490, FALSE, FALSE, TRUE, TRUE, 1, 0, 12},
        {"at the end already", 200, 490, FALSE, TRUE, TRUE, TRUE, 0, 0, 0},
        {"5 px below the top edge", 200, 105, FALSE, FALSE, TRUE, TRUE, -1, 0, 2},
        {"30 px above the top edge", 200, 70, FALSE, FALSE, TRUE, TRUE, -1, 0, 3},
        {"at the top already", 200, 70, TRUE, FALSE, TRUE, TRUE, 0, 0, 0},
        {"the middle", 200, 250, FALSE, FALSE, FALSE, FALSE, 0, 0, 0},
        {"far to the side", 330, 490, FALSE, FALSE, TRUE, TRUE, 0, 0, 0},
        {"near the left edge", 104, 250, FALSE, FALSE, FALSE, FALSE, 0, -1, 12},
        {"near the right edge, scrolled right", 296, 250, FALSE, FALSE, FALSE, TRUE, 0, 0, 0},
        {"near the right edge", 296, 250, FALSE, FALSE, FALSE, FALSE, 0, 1, 12},
    };
    for (const auto& c : kTicks) {
        int nScrolled = 0;
        for (int nTick = 1; nTick <= 12; nTick++) {
            FavoriteScrollTick tick =
                DecideFavoriteScroll(100, 100, 300, 400, c.x, c.y, nTick, c.bAtTop, c.bAtEnd, c.bAtLeft, c.bAtRight);
            // Idle ticks are skipped, so the row's lines and columns are expected only of ticks
            // that scroll. The count after the loop catches a tree that scrolls too often or not
            // at all.
            if (!tick.nLines && !tick.nColumns)
                continue;
            nScrolled++;
            EXPECT_EQ(c.nLines, tick.nLines) << c.pszCase << " tick " << nTick;
            EXPECT_EQ(c.nColumns, tick.nColumns) << c.pszCase << " tick " << nTick;
        }
        EXPECT_EQ(c.nTicks, nScrolled) << c.pszCase;
    }
}

// ---- the order entries of a folder

std::vector<BYTE> Le(DWORD dw, int cb)
{
    // Low byte first: Le(0x5A21, 2) gives 21 5A. cb must not exceed 4, since a DWORD cannot be
    // shifted by its full width.
    std::vector<BYTE> out;
    for (int i = 0; i < cb; i++)
        out.push_back((BYTE)(dw >> (8 * i)));
    return out;
}

// One entry as the shell lays it out.
std::vector<BYTE> Entry(const char* pszLong, const char* pszShort, int nPosition, WORD wType, DWORD dwSize,
                        WORD wDate, WORD wTime, WORD wAttributes)
{
    size_t cchLong = std::strlen(pszLong), cchShort = std::strlen(pszShort);
    std::vector<BYTE> e;
    // Two sizes are nested. The fixed fields take 22 bytes, the closing nulls of the names 2 and
    // the zero tail 6, hence 30 plus the name lengths. The inner size starts at its own field and
    // stops before the tail, which leaves out 8 + 6 bytes, hence 16. For "Sub" without a short
    // name they are 33 and 19.
    for (auto part : {Le((DWORD)(30 + cchLong + cchShort), 4), Le((DWORD)nPosition, 4),
                      Le((DWORD)(16 + cchLong + cchShort), 2), Le(wType, 2), Le(dwSize, 4), Le(wDate, 2),
                      Le(wTime, 2), Le(wAttributes, 2)})
        e.insert(e.end(), part.begin(), part.end());
    // The + 1 copies the closing null, so an empty short name still takes one byte.
    e.insert(e.end(), pszLong, pszLong + cchLong + 1);
    e.insert(e.end(), pszShort, pszShort + cchShort + 1);
    e.insert(e.end(), 6, 0);
    return e;
}

std::vector<BYTE> Value(const std::vector<std::vector<BYTE>>& entries)
{
    std::vector<BYTE> body;
    for (const auto& e : entries)
        body.insert(body.end(), e.begin(), e.end());
    std::vector<BYTE> v;
    // The third of these five DWORDs is a size that counts from itself: 12 bytes for it and the
    // two after it, plus the entries. The first two are not in it.
    for (DWORD dw : {(DWORD)8, (DWORD)2, (DWORD)(12 + body.size()), (DWORD)1, (DWORD)entries.size()}) {
        auto b = Le(dw, 4);
        v.insert(v.end(), b.begin(), b.end());
    }
    v.insert(v.end(), body.begin(), body.end());
    return v;
}

// dwAttributes holds Windows file attributes: 0x01 read-only, 0x02 hidden, 0x04 system, 0x10
// directory, 0x20 archive. Size, date and time are expected unchanged in the entry of a matched
// file.
FavoriteFoundFile Found(const char* pszName, const char* pszShort, DWORD dwAttributes, DWORD dwSize = 0,
                        WORD wDate = 0, WORD wTime = 0)
{
    FavoriteFoundFile f;
    f.strName = pszName;
    f.strShortName = pszShort;
    f.dwAttributes = dwAttributes;
    f.dwSizeLow = dwSize;
    f.wDosDate = wDate;
    f.wDosTime = wTime;
    return f;
}

// The order of the list is the tree order, from which the entries get their positions.
std::vector<FavoriteTreeChild> Children(const std::vector<std::pair<const char*, BOOL>>& items)
{
    std::vector<FavoriteTreeChild> out;
    for (const auto& item : items) {
        FavoriteTreeChild child;
        child.strText = item.first;
        child.bFolder = item.second;
        out.push_back(child);
    }
    return out;
}

TEST(FavoriteFolderOrder, ASavedFolderGivesTheseBytes)
{
    // In tree order: a folder, a link whose file is hidden, a link named in
    // another case, a shortcut in capitals, a link without a file, a long
    // name with a short one.
    auto children = Children({{"Sub", TRUE},
                              {"Secret", FALSE},
                              {"news", FALSE},
                              {"Tool", FALSE},
                              {"Ghost", FALSE},
                              {"Long name here", FALSE}});
    // In directory order, as the scan found them.
    std::vector<FavoriteFoundFile> listing = {
        Found(".", "", 0x10),
        Found("Tool.LNK", "", 0x20, 300, 0x5A21, 0x6000),
        Found("..", "", 0x10),
        Found("News.url", "", 0x20, 120, 0x5A22, 0x6001),
        Found("readme.txt", "", 0x20, 9),
        Found("Secret.url", "", 0x22, 50),
        // A read-only, hidden folder is still a folder.
        Found("Sub", "", 0x13, 0, 0x5A23, 0x6002),
        Found("Long name here.url", "LONGNA~1.URL", 0x20, 77, 0x5A24, 0x6003),
        Found("Other.url", "", 0x20, 1),
    };
    CMenuOrder order;
    ASSERT_TRUE(BuildFavoriteFolderOrder(children, listing, order));
    std::vector<BYTE> value;
    // The build leaves the entries in listing order, and the saved bytes have them sorted. The
    // tree order survives only in the position stored in each entry.
    ASSERT_TRUE(order.SaveBytes(value));
    // Positions among the matched items: the hidden one and the one without
    // a file leave no gap. Folders first, then files, by name.
    std::vector<BYTE> expected = Value({
        Entry("Sub", "", 0, MENUORDER_TYPE_FOLDER, 0, 0x5A23, 0x6002, MENUORDER_ATTR_FOLDER),
        Entry("Long name here.url", "LONGNA~1.URL", 3, MENUORDER_TYPE_FILE, 77, 0x5A24, 0x6003, MENUORDER_ATTR_FILE),
        Entry("News.url", "", 1, MENUORDER_TYPE_FILE, 120, 0x5A22, 0x6001, MENUORDER_ATTR_FILE),
        Entry("Tool.LNK", "", 2, MENUORDER_TYPE_FILE, 300, 0x5A21, 0x6000, MENUORDER_ATTR_FILE),
    });
    EXPECT_EQ(expected, value);

    // Read back, every item keeps its place.
    CMenuOrder loaded;
    ASSERT_TRUE(loaded.LoadBytes(value.data(), value.size()));
    std::vector<std::string> byPosition;
    // m_pIndex leads from a position to an entry: position 1 gives News.url, though it is the
    // third entry in the bytes.
    for (int p = 0; p < loaded.m_nCount; p++)
        byPosition.push_back(loaded.m_pEntries[loaded.m_pIndex[p]].pszLongName);
    EXPECT_EQ((std::vector<std::string>{"Sub", "News.url", "Tool.LNK", "Long name here.url"}), byPosition);
}

// Links match .url or .lnk files and folders match directories, ignoring case. A.lnk takes the
// first link at 0, the directory takes the folder at 1, and a.url gets the second link at 2,
// because a matched child is used up. b stays out: its directory is of the wrong kind and b.url is
// a system file.
TEST(FavoriteFolderOrder, KindsMatchApartEachChildOnceAndNothingMatchedWritesNothing)
{
    // A folder and a link of one name, and a name with two files.
    auto children = Children({{"a", FALSE}, {"a", TRUE}, {"a", FALSE}, {"b", FALSE}});
    std::vector<FavoriteFoundFile> listing = {Found("A.lnk", "", 0x20), Found("a", "", 0x10), Found("a.url", "", 0x20),
                                              Found("b", "", 0x10), Found("b.url", "", 0x04)};
    CMenuOrder order;
    ASSERT_TRUE(BuildFavoriteFolderOrder(children, listing, order));
    ASSERT_EQ(3, order.m_nCount);
    const struct {
        const char* pszName;
        int nPosition;
        WORD wAttributes;
    } kEntries[] = {{"A.lnk", 0, MENUORDER_ATTR_FILE}, {"a", 1, MENUORDER_ATTR_FOLDER}, {"a.url", 2, MENUORDER_ATTR_FILE}};
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(kEntries[i].pszName, order.m_pEntries[i].pszLongName);
        EXPECT_EQ(kEntries[i].nPosition, order.m_pEntries[i].nPosition) << kEntries[i].pszName;
        EXPECT_EQ(kEntries[i].wAttributes, order.m_pEntries[i].wAttributes) << kEntries[i].pszName;
    }

    // order still holds the three entries of the build above. A build that matches nothing has to
    // empty it as well as return FALSE, or the old entries could be saved for this folder.
    EXPECT_FALSE(BuildFavoriteFolderOrder(children, {Found("c.url", "", 0x20), Found("b.url", "", 0x02)}, order));
    EXPECT_EQ(0, order.m_nCount);
    EXPECT_FALSE(BuildFavoriteFolderOrder({}, listing, order));
}

} // namespace

TEST(FavoriteFolderOrder, AFolderOfThousandsMatchesEveryItemWhateverTheListingOrderAndCase)
{
    // Links and folders of the same names, and one name twice, in a listing
    // that runs backwards in capitals.
    std::vector<std::string> names;
    // 7919 and 3000 share no factor, so the numbers 0 to 2999 each come up once, shuffled. The
    // only repeated name is the one added after the loop.
    for (int i = 0; i < 3000; i++)
        names.push_back("Link " + std::to_string(i * 7919 % 3000));
    std::vector<FavoriteTreeChild> children;
    std::vector<std::string> files;
    for (size_t i = 0; i < names.size(); i++) {
        FavoriteTreeChild child;
        child.strText = names[i].c_str();
        child.bFolder = i % 3 == 0;
        children.push_back(child);
        // Every third item is a folder and gets no extension; among the links, odd indexes get
        // .url and even ones .lnk.
        std::string file = names[i] + (child.bFolder ? "" : i % 2 ? ".url" : ".lnk");
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF.
        for (char& ch : file)
            ch = (char)std::toupper((unsigned char)ch);
        files.push_back(file);
    }
    // The twin of link 1 gets index 3000. Both vectors must grow together, since the loop below
    // takes the kind of files[i] from children[i].
    children.push_back(children[1]);
    files.push_back(files[1]);
    std::vector<FavoriteFoundFile> listing;
    // The test comes before the decrement, so the unsigned i stops after 0 and never indexes with
    // a wrapped value.
    for (size_t i = files.size(); i-- > 0;)
        listing.push_back(Found(files[i].c_str(), "", children[i].bFolder ? 0x10 : 0x20));

    CMenuOrder order;
    ASSERT_TRUE(BuildFavoriteFolderOrder(children, listing, order));
    ASSERT_EQ((int)children.size(), order.m_nCount);
    // Each entry is its own child: the listing backwards, the twin first.
    for (int n = 0; n < order.m_nCount; n++) {
        // Entry n comes from listing row n, which is files[3000 - n], and normally belongs to
        // child 3000 - n. The twins trade places: file 3000 is met first and takes the earlier
        // child, 1, while file 1 is met at n = 2999 and takes the one left, 3000.
        size_t nChild = children.size() - 1 - (size_t)n;
        if (n == 0 || n == order.m_nCount - 2)
            nChild = n == 0 ? 1 : children.size() - 1;
        ASSERT_STREQ(files[(size_t)(children.size() - 1 - (size_t)n)].c_str(), order.m_pEntries[n].pszLongName) << n;
        EXPECT_EQ((int)nChild, order.m_pEntries[n].nPosition) << n;
        EXPECT_EQ(children[nChild].bFolder ? MENUORDER_ATTR_FOLDER : MENUORDER_ATTR_FILE, order.m_pEntries[n].wAttributes)
            << n;
    }
}
