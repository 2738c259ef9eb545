// The traffic counters over a fake system whose interfaces' byte counts the
// tests set: bytes moved between two reads of one interface, nothing when
// the reads alternate, counts past 4 GiB and counts that go back, totals,
// and systems without the data, the object or the counter.
#include "app/core/NetTraffic.h"
#include "app/core/PerfBlockFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace perffixture;

// The system's performance data as the tests set it; the query copies the
// current block as the registry does, asking for more room when it does not fit.
struct FakeSystem {
    // Each interface's name and running byte count. An interface's position here is the index that
    // the tests pass to the counters.
    std::vector<std::pair<std::u16string, uint64_t>> totals = {{u"eth0", 1000}, {u"Wi-Fi", 5000}};
    bool bReadable = true;
    bool bHasObject = true;
    bool bHasCounter = true;
    // Counts every call, including those that fail or ask for more room.
    int nQueries = 0;

    std::vector<uint8_t> Block() const
    {
        Object o = NetObject(totals);
        // NetObject gives index 510, so with another index the block stays well formed but the
        // search for the object finds nothing.
        if (!bHasObject)
            o.nIndex = 238;
        if (!bHasCounter) {
            // The later element goes first, so that the position of the earlier one still holds.
            // Only counter 264 is left.
            o.counters.erase(o.counters.begin() + 1);  // 388
            o.counters.erase(o.counters.begin());      // 520
        }
        return BuildBlock({o});
    }
    PerfQuery Query()
    {
        // Captures this and builds the block on each call, so changes made after the counters were
        // constructed are seen. The FakeSystem must outlive the CNetTraffic that holds the query,
        // which is why the tests declare it first.
        return [this](BYTE* p, DWORD* pcb) {
            nQueries++;
            if (!bReadable)
                return PerfQueryResult::Failed;
            std::vector<uint8_t> b = Block();
            // The size is left as it was, so the caller gets no hint of the room needed and has to
            // grow the buffer by itself.
            if (*pcb < b.size())
                return PerfQueryResult::MoreData;
            std::copy(b.begin(), b.end(), p);
            *pcb = (DWORD)b.size();
            return PerfQueryResult::Ok;
        };
    }
    void Move(size_t nInterface, uint64_t nBytes) { totals[nInterface].second += nBytes; }
};

std::vector<std::string> Interfaces(CNetTraffic& t)
{
    std::vector<std::string> names;
    for (POSITION pos = t.m_listInterfaces.GetHeadPosition(); pos;)
        names.push_back((const char*)t.m_listInterfaces.GetNext(pos));
    return names;
}

TEST(NetTraffic, ListsTheInterfacesWithTheirBandwidth)
{
    FakeSystem system;
    CNetTraffic traffic(system.Query());
    // The constructor has already listed the interfaces. Their last values stay 0 until a first
    // read of traffic or totals.
    EXPECT_EQ(Interfaces(traffic), (std::vector<std::string>{"eth0", "Wi-Fi"}));
    EXPECT_EQ(traffic.m_listBandwidth, (std::vector<ULONGLONG>{100000000, 100000000}));
    EXPECT_EQ(traffic.m_listLastValue, (std::vector<ULONGLONG>{0, 0}));

    // Anew each time: a gone interface goes from the list.
    system.totals.pop_back();
    EXPECT_TRUE(traffic.EnumInterfaces());
    EXPECT_EQ(Interfaces(traffic), (std::vector<std::string>{"eth0"}));
}

TEST(NetTraffic, TwoReadsOfOneInterfaceGiveTheBytesMovedBetweenThem)
{
    FakeSystem system;
    CNetTraffic traffic(system.Query());
    EXPECT_EQ(traffic.GetTraffic(0), 0) << "the first read has nothing to compare with";
    system.Move(0, 1500);
    system.Move(1, 99);
    // 2500 - 1000; the 99 bytes on the other interface do not count.
    EXPECT_EQ(traffic.GetTraffic(0), 1500);
    EXPECT_EQ(traffic.GetTraffic(0), 0) << "nothing moved since";
    system.Move(0, 20);
    EXPECT_EQ(traffic.GetTraffic(0), 20);
    // Every read keeps each interface's count for the totals.
    EXPECT_EQ(traffic.m_listLastValue, (std::vector<ULONGLONG>{2520, 5099}));
}

TEST(NetTraffic, AlternateReadsOfTwoInterfacesGiveNothing)
{
    FakeSystem system;
    // The count to compare with belongs to the interface read last. Each switch gives 0 and starts
    // a new comparison, so the last read in the loop, of interface 1, is the base for the 200
    // below.
    CNetTraffic traffic(system.Query());
    for (int i = 0; i < 3; i++) {
        system.Move(0, 100);
        system.Move(1, 200);
        EXPECT_EQ(traffic.GetTraffic(0), 0) << i;
        EXPECT_EQ(traffic.GetTraffic(1), 0) << i;
    }
    system.Move(1, 200);
    EXPECT_EQ(traffic.GetTraffic(1), 200) << "the same interface twice again";
}

TEST(NetTraffic, CountsPast4GiBStayWholeAndACountThatWentBackMovedNothing)
{
    FakeSystem system;
    system.totals[0].second = 0xFFFFFF00ULL;
    CNetTraffic traffic(system.Query());
    traffic.GetTraffic(0);
    // The count becomes 0x100000100. Cut to 32 bits it would be 0x100 and look as if it had gone
    // back.
    system.Move(0, 0x200);  // across 4 GiB
    EXPECT_EQ(traffic.GetTraffic(0), 0x200);
    // A multiple of 4 GiB, which a 32-bit difference would show as 0.
    system.Move(0, 5ULL << 32);
    EXPECT_EQ(traffic.GetTraffic(0), (double)(5ULL << 32));
    EXPECT_EQ(traffic.GetTotal(0), 0xFFFFFF00ULL + 0x200 + (5ULL << 32));

    system.totals[0].second = 10;  // the interface was reset
    // 10 is below the last count, so the result is 0, not a negative number. The 10 is still kept
    // as the new base, and 17 - 10 gives the 7 below.
    EXPECT_EQ(traffic.GetTraffic(0), 0);
    system.Move(0, 7);
    EXPECT_EQ(traffic.GetTraffic(0), 7) << "counting goes on from the new count";
}

TEST(NetTraffic, TotalsAreTheLastCountsReadFirstWhileStill0)
{
    FakeSystem system;
    CNetTraffic traffic(system.Query());
    // Taken after construction, which has made queries of its own.
    int nBefore = system.nQueries;
    EXPECT_EQ(traffic.GetTotal(1), 5000u);
    EXPECT_EQ(system.nQueries, nBefore + 1);
    system.Move(1, 10);
    // The system now stands at 5010, but a total that is not 0 is returned without a new query.
    EXPECT_EQ(traffic.GetTotal(1), 5000u) << "kept, not read again";
    EXPECT_EQ(system.nQueries, nBefore + 1);
    // Two interfaces have indexes 0 and 1, so 2 and -1 are both out of range and give 0.
    EXPECT_EQ(traffic.GetTotal(2), 0u);
    EXPECT_EQ(traffic.GetTotal(-1), 0u);
}

TEST(NetTraffic, SystemsWithoutTheDataTheObjectOrTheCounter)
{
    struct Case {
        const char* what;
        bool bReadable, bHasObject, bHasCounter;
        double dTraffic;
    } cases[] = {
        {"data that cannot be read", false, true, true, 1.0},
        {"no Network Interface object", true, false, true, 0},
        {"the object without the counter", true, true, false, 1.0},
    };
    for (const Case& c : cases) {
        FakeSystem system;
        CNetTraffic traffic(system.Query());
        // The system is still whole when the counters are built. The fault is set afterwards, so
        // the reads below meet it with two interfaces listed.
        ASSERT_EQ(traffic.m_listInterfaces.GetCount(), 2) << c.what;
        system.bReadable = c.bReadable;
        system.bHasObject = c.bHasObject;
        system.bHasCounter = c.bHasCounter;
        EXPECT_EQ(traffic.GetTraffic(0), c.dTraffic) << c.what;
        EXPECT_EQ(traffic.GetTotal(0), 0u) << c.what;
        // The result tells only whether the data could be read. The old list is emptied in every
        // case, even on failure.
        EXPECT_EQ(traffic.EnumInterfaces(), c.bReadable ? TRUE : FALSE) << c.what;
        EXPECT_EQ(traffic.m_listInterfaces.GetCount(), 0) << c.what;
        EXPECT_EQ(traffic.GetTraffic(0), 0) << c.what << ": no interface left";
    }
    CNetTraffic none;
    EXPECT_EQ(none.m_listInterfaces.GetCount(), 0);
    EXPECT_EQ(none.GetTraffic(0), 0);
}

TEST(NetTraffic, ABlockLargerThanTheFirstBufferIsReadWhole)
{
    FakeSystem system;
    system.totals.clear();
    for (int i = 0; i < 300; i++) {
        std::string name = "Network adapter number " + std::to_string(i) + " with a long descriptive name";
        system.totals.push_back({std::u16string(name.begin(), name.end()), (uint64_t)i});
    }
    // Guards the test itself: a block that fitted the first buffer would never exercise the
    // growing.
    ASSERT_GT(system.Block().size(), (size_t)kPerfBlockStep);
    CNetTraffic traffic(system.Query());
    std::vector<std::string> names = Interfaces(traffic);
    ASSERT_EQ(names.size(), 300u);
    // The last instance lies at the end of the block, so a block cut short would lose it.
    EXPECT_EQ(names[299], "Network adapter number 299 with a long descriptive name");
    traffic.GetTraffic(299);
    system.Move(299, 64);
    EXPECT_EQ(traffic.GetTraffic(299), 64);
}

} // namespace
