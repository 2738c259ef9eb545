/*
 * Checks the list of recently closed pages and the files that keep closed and open pages between
 * runs. The closed pages live in a ring of slots described by a first and an end index, and the
 * functions under test move these indexes while the caller owns the title and address arrays. The
 * file tests write a list, compare the exact bytes, and read it back; damaged lists come from
 * fixture files. One test also writes while a second thread holds an ini batch open.
 */
#include "pages/core/PageLists.h"

#include "base/IniProfile.h"
#include "pages/core/PageRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const CString kData = KORVALO_TEST_DATA "/pages/lists/";

std::string S(const CString& s)
{
    return std::string((LPCTSTR)s);
}

// A ring as the main frame keeps it.
struct Ring {
    // Both arrays are indexed by the same slot, so an entry's title and address must be moved
    // together.
    CString urls[UNDO_CLOSE_SLOTS];
    CString titles[UNDO_CLOSE_SLOTS];
    // Equal indexes mean an empty ring. One slot therefore stays unused, and 24 slots hold at most
    // 23 entries.
    int nFirst = 0;
    int nEnd = 0;

    void Push(const std::string& name)
    {
        // Claims the slot and advances the indexes first; when the ring is full this also drops
        // the oldest entry, whose slot becomes the new free one.
        int nSlot = PushUndoCloseSlot(nFirst, nEnd);
        titles[nSlot] = name.c_str();
        urls[nSlot] = ("http://" + name + "/").c_str();
    }
    // Titles from the oldest entry to the newest.
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> result;
        // UndoCloseSlots yields slot numbers in age order, so the wrap from 23 to 0 needs no care
        // here.
        for (int nSlot : UndoCloseSlots(nFirst, nEnd))
            result.push_back(S(titles[nSlot]));
        return result;
    }
};

// Gives a test its own empty directory, named after the test, and helpers to name and read files
// in it.
class PageListFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path() / (std::string("kv-pagelists-") + info->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // The temporary string lives until the returned CString has been built from it.
    CString Path(const char* name) const { return (m_dir / name).string().c_str(); }
    std::string Read(const char* name) const
    {
        // Binary mode leaves \r\n untouched, so the expected texts check the line ends too. A file
        // that cannot be opened reads as an empty string.
        std::ifstream in(m_dir / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::filesystem::path m_dir;
};

} // namespace

TEST(UndoCloseRingTest, ThirtyClosesKeepTheNewestTwentyThreeOldestFirstInTheFile)
{
    Ring ring;
    for (int i = 0; i < 30; i++)
        ring.Push("p" + std::to_string(i));
    // Thirty closes less 23 kept leaves p0 to p6 dropped. The end index has wrapped to 6 and the
    // first stands at 7, where p7 still lies.
    std::vector<std::string> titles = ring.Titles();
    ASSERT_EQ(titles.size(), 23u);
    EXPECT_EQ(UndoCloseCount(ring.nFirst, ring.nEnd), 23);
    EXPECT_EQ(titles.front(), "p7");
    EXPECT_EQ(titles.back(), "p29");
    EXPECT_EQ(S(ring.titles[UndoCloseNewestSlot(ring.nFirst, ring.nEnd)]), "p29");
}

TEST(UndoCloseRingTest, TheNewestSlotWrapsAndAnEmptyRingHasNone)
{
    EXPECT_EQ(UndoCloseNewestSlot(0, 0), -1);
    EXPECT_EQ(UndoCloseNewestSlot(7, 7), -1);
    // The newest entry sits one before the end index, and one before 0 is slot 23.
    EXPECT_EQ(UndoCloseNewestSlot(5, 0), 23);
    EXPECT_EQ(UndoCloseNewestSlot(0, 1), 0);
}

TEST(UndoCloseRingTest, MenuIdsNameOnlySlotsThatHoldEntries)
{
    // Entries in slots 20..23 and 0..2 (the ring wraps).
    struct {
        unsigned id;
        int slot;
    } const cases[] = {
        {ID_UNDO_CLOSE_FIRST + 20, 20}, {ID_UNDO_CLOSE_FIRST + 23, 23}, {ID_UNDO_CLOSE_FIRST + 0, 0},
        {ID_UNDO_CLOSE_FIRST + 2, 2},   {ID_UNDO_CLOSE_FIRST + 3, -1},  {ID_UNDO_CLOSE_FIRST + 19, -1},
        {ID_UNDO_CLOSE_LAST, -1},  // names slot 24, which does not exist
        {ID_UNDO_CLOSE_FIRST - 1, -1},  {ID_UNDO_CLOSE_LAST + 1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UndoCloseSlotOfId(c.id, 20, 3), c.slot) << c.id;
    // With both indexes 0, the first id names slot 0, which holds nothing yet.
    EXPECT_EQ(UndoCloseSlotOfId(ID_UNDO_CLOSE_FIRST, 0, 0), -1) << "empty ring";
}

TEST(UndoCloseRingTest, RemovingASlotMovesTheNewerEntriesAcrossTheWrap)
{
    Ring ring;
    // Starting an empty ring at 20 makes seven pushes fill 20 to 23 and then 0 to 2.
    ring.nFirst = ring.nEnd = 20;
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g"})
        ring.Push(name);
    ASSERT_EQ(ring.nEnd, 3);

    // "c" lives in slot 22: d (23), e (0), f (1) and g (2) each move one slot back.
    RemoveUndoCloseSlot(ring.urls, ring.titles, 22, ring.nFirst, ring.nEnd);
    EXPECT_EQ(ring.Titles(), (std::vector<std::string>{"a", "b", "d", "e", "f", "g"}));
    EXPECT_EQ(ring.nEnd, 2);
    // e has crossed the wrap from slot 0 back to 23. Checking the addresses as well as the titles
    // shows that both arrays moved.
    EXPECT_EQ(S(ring.urls[23]), "http://e/");
    EXPECT_EQ(S(ring.urls[1]), "http://g/");

    // The newest goes without a move; a slot outside the ring changes nothing.
    RemoveUndoCloseSlot(ring.urls, ring.titles, 1, ring.nFirst, ring.nEnd);
    RemoveUndoCloseSlot(ring.urls, ring.titles, 10, ring.nFirst, ring.nEnd);
    EXPECT_EQ(ring.Titles(), (std::vector<std::string>{"a", "b", "d", "e", "f"}));
}

TEST(PageListTextTest, LineBreaksBecomeSpaces)
{
    // \r and \n are replaced one by one, so \r\n leaves two blanks.
    EXPECT_EQ(S(PageListText("a\r\nurl9=http://x/\rb\nc")), "a  url9=http://x/ b c");
    EXPECT_EQ(S(PageListText("plain")), "plain");
}

TEST_F(PageListFileTest, ClosedPagesRoundTripOldestFirst)
{
    std::vector<ClosedPage> pages = {{"One", "http://1/"}, {"Two", "http://2/"}};
    WriteClosedPages(Path("LastClose.ini"), pages);
    EXPECT_EQ(Read("LastClose.ini"), "[LastClose]\r\nname0=One\r\nurl0=http://1/\r\nname1=Two\r\nurl1=http://2/\r\n");

    // A shorter list leaves nothing of the longer one behind.
    WriteClosedPages(Path("LastClose.ini"), {{"Only", "http://o/"}});
    // Reading stops at the first missing name, so a name1 left over from the two-page list would
    // come back as a second entry.
    std::vector<ClosedPage> read = ReadClosedPages(Path("LastClose.ini"));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(S(read[0].strTitle), "Only");
}

TEST(PageListReadTest, CutOrHandEditedFilesGiveShorterLists)
{
    std::vector<ClosedPage> closed = ReadClosedPages(kData + "LastCloseMissingName3.ini");
    ASSERT_EQ(closed.size(), 3u) << "stops at the missing name3 although index 4 is there";
    EXPECT_EQ(S(closed[2].strUrl), "http://t/");

    // A missing address does not drop its entry, unlike a missing name, which ends the list before
    // that index.
    closed = ReadClosedPages(kData + "LastCloseMissingUrl1.ini");
    ASSERT_EQ(closed.size(), 2u) << "the entry without address is the last";
    EXPECT_EQ(S(closed[1].strTitle), "No address");
    EXPECT_TRUE(closed[1].strUrl.IsEmpty());

    std::vector<OpenPage> open = ReadOpenPages(kData + "LastVisitGap.ini");
    ASSERT_EQ(open.size(), 3u);
    EXPECT_EQ(open[0].nState, TAB_IMAGE_READ);
    EXPECT_EQ(open[1].nState, TAB_IMAGE_LOCKED);
    EXPECT_EQ(S(open[1].strTitle), "Locked");
    EXPECT_EQ(open[2].nState, 0) << "a missing state reads as 0";

    EXPECT_TRUE(ReadOpenPages(kData + "NoSuchFile.ini").empty());
}

TEST_F(PageListFileTest, OpenPagesKeepTheirOrderAndTitlesCannotAddKeys)
{
    // Without the cleaning, the second title would put a line of its own into the file, and url5
    // would read as a real key.
    std::vector<OpenPage> pages = {
        {TAB_IMAGE_READ, "News", "http://n/"},
        {TAB_IMAGE_LOCKED, "Evil\r\nurl5=http://injected/", "http://e/"},
    };
    WriteOpenPages(Path("Visiting.ini"), pages);
    // The states are stored as bare numbers, 9 for read and 4 for locked, so renumbering the tab
    // images would change the meaning of files already written.
    EXPECT_EQ(Read("Visiting.ini"),
              "[LastVisit]\r\nstate0=9\r\nname0=News\r\nurl0=http://n/\r\n"
              "state1=4\r\nname1=Evil  url5=http://injected/\r\nurl1=http://e/\r\n");
    std::vector<OpenPage> read = ReadOpenPages(Path("Visiting.ini"));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].nState, TAB_IMAGE_LOCKED);
    EXPECT_EQ(S(read[1].strUrl), "http://e/");
}

TEST_F(PageListFileTest, WritersSayWhetherTheListIsOnDisk)
{
    const std::vector<OpenPage> open = {{TAB_IMAGE_READ, "News", "http://n/"}};
    const std::vector<ClosedPage> closed = {{"Gone", "http://g/"}};
    const std::string openText = "[LastVisit]\r\nstate0=9\r\nname0=News\r\nurl0=http://n/\r\n";
    const std::string closedText = "[LastClose]\r\nname0=Gone\r\nurl0=http://g/\r\n";

    // A settings save on another thread holds its batch open meanwhile.
    std::promise<void> opened, release;
    // The two promises fix the order: the writes below start only after the batch is open, and the
    // batch stays open until they have been read back.
    std::shared_future<void> released = release.get_future().share();
    CString strSettings = Path("Korvalo.ini");
    std::thread saver([&] {
        CIniWriteBatch batch;
        IniWritePrivateProfileString("Settings", "Running", "0", strSettings);
        opened.set_value();
        released.wait();
    });
    opened.get_future().wait();
    // Reading the file right after the write, with the other thread's batch still open, shows that
    // true means on disk and not merely queued. From the thread's start to its join these checks
    // are EXPECT_ for a reason: a failing ASSERT_ would return and destroy a joinable thread,
    // which ends the process.
    EXPECT_TRUE(WriteOpenPages(Path("LastVisit.ini"), open));
    EXPECT_EQ(Read("LastVisit.ini"), openText);
    EXPECT_TRUE(WriteClosedPages(Path("LastClose.ini"), closed));
    EXPECT_EQ(Read("LastClose.ini"), closedText);
    release.set_value();
    // The batch ends when the thread's function returns, so the settings file is read only after
    // the join.
    saver.join();
    EXPECT_EQ(Read("Korvalo.ini"), "[Settings]\r\nRunning=0\r\n");

    // A folder where the file should be: nothing can replace it.
    for (const char* name : {"LastVisit.ini", "LastClose.ini"}) {
        std::filesystem::remove(m_dir / name);
        std::filesystem::create_directory(m_dir / name);
    }
    EXPECT_FALSE(WriteOpenPages(Path("LastVisit.ini"), open));
    EXPECT_FALSE(WriteClosedPages(Path("LastClose.ini"), closed));
    // The failed write must also leave what it found in place.
    EXPECT_TRUE(std::filesystem::is_directory(m_dir / "LastVisit.ini"));
}
