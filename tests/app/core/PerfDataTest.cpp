// The performance data walker on byte fixtures: the counter found in its
// object, 4- and 8-byte values, blocks without the object or the counter,
// offsets that point outside the data, and a block that grows until it fits
// or never does.
#include "app/core/PerfBlockFixture.h"
#include "app/core/PerfData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace perffixture;

// Copies the instance names out in the walker's order, so a case can compare the whole list at
// once and a missing, extra or reordered instance shows up.
std::vector<std::string> Names(const PerfCounterValues& v)
{
    std::vector<std::string> names;
    for (const PerfInstanceValue& i : v.instances)
        names.push_back((const char*)i.strName);
    return names;
}

// Keeps the same order as Names, so position k in both lists describes one instance.
std::vector<ULONGLONG> Values(const PerfCounterValues& v)
{
    std::vector<ULONGLONG> values;
    for (const PerfInstanceValue& i : v.instances)
        values.push_back(i.nValue);
    return values;
}

// Passes the vector's exact size as the bound, which is what the walker has to keep within.
PerfCounterValues Read(const std::vector<uint8_t>& b, DWORD nObject, DWORD nCounter)
{
    return ReadPerfCounter(b.data(), b.size(), nObject, nCounter);
}

// An unrelated object before the interfaces, as the system puts others there.
std::vector<uint8_t> TwoObjects(Layout* pLayout = nullptr)
{
    // This object carries a counter 388 as well, the same index the interface object uses. A
    // lookup by counter index alone would return 7 here instead of the interface values.
    Object other;
    other.nIndex = 238;
    other.counters = {{388, kTypeDword, 4}};
    other.instances = {{u"cpu0", {{4, 7}}}};
    // 0x123456789 needs more than 32 bits, so a 4-byte read and an 8-byte read of it give
    // different results: 0x23456789 against the whole number.
    Object net = NetObject({{u"eth0", 0x123456789ULL}, {u"Wi-Fi adapter", 42}});
    return BuildBlock({other, net}, pLayout);
}

TEST(PerfData, FindsTheCounterOfTheObjectAtItsDefinedSize)
{
    std::vector<uint8_t> b = TwoObjects();
    // The two flags are separate so that a missing object (999) can be told from an object that
    // lacks the counter (510/506). In both cases the instance list must stay empty.
    struct Case {
        DWORD nObject, nCounter;
        BOOL bObject, bCounter;
        std::vector<std::string> names;
        std::vector<ULONGLONG> values;
    } cases[] = {
        // 8 bytes: the count past 4 GiB stays whole.
        {510, 388, TRUE, TRUE, {"eth0", "Wi-Fi adapter"}, {0x123456789ULL, 42}},
        // 4 bytes: the neighbour's high half is not read into it.
        {510, 264, TRUE, TRUE, {"eth0", "Wi-Fi adapter"}, {0x23456789ULL, 42}},
        {510, 520, TRUE, TRUE, {"eth0", "Wi-Fi adapter"}, {100000000, 100000000}},
        // The first object of that index only, not a counter of the same index elsewhere.
        {238, 388, TRUE, TRUE, {"cpu0"}, {7}},
        {510, 506, TRUE, FALSE, {}, {}},
        {999, 388, FALSE, FALSE, {}, {}},
    };
    for (const Case& c : cases) {
        PerfCounterValues v = Read(b, c.nObject, c.nCounter);
        EXPECT_EQ(v.bObject, c.bObject) << c.nObject << "/" << c.nCounter;
        EXPECT_EQ(v.bCounter, c.bCounter) << c.nObject << "/" << c.nCounter;
        EXPECT_EQ(Names(v), c.names) << c.nObject << "/" << c.nCounter;
        EXPECT_EQ(Values(v), c.values) << c.nObject << "/" << c.nCounter;
    }
}

TEST(PerfData, ACounterWithoutAFourOrEightByteValueIsNotRead)
{
    // For a type with no usable size the object still counts as found, but the counter is reported
    // absent, so a caller does not take it for a value of 0.
    for (uint32_t nType : {kTypeZero, kTypeVariable}) {
        Object o = NetObject({{u"eth0", 5}});
        o.counters[1].nType = nType;
        PerfCounterValues v = Read(BuildBlock({o}), 510, 388);
        EXPECT_TRUE(v.bObject);
        EXPECT_FALSE(v.bCounter) << std::hex << nType;
        EXPECT_TRUE(v.instances.empty());
    }
}

TEST(PerfData, NamesAreCutAtTheirEndAndAt255Characters)
{
    // 300 characters must come back as the first 255. An instance with an empty name is still
    // listed, so the count stays at three.
    std::u16string longName(300, u'n');
    Object o = NetObject({{u"caf\u00e9", 1}, {longName, 2}, {u"", 3}});
    std::vector<uint8_t> b = BuildBlock({o});
    PerfCounterValues v = Read(b, 510, 388);
    ASSERT_EQ(v.instances.size(), 3u);
    EXPECT_EQ(std::string(v.instances[0].strName), "caf\xe9") << "in the ANSI code page";
    EXPECT_EQ(std::string(v.instances[1].strName), std::string(255, 'n'));
    EXPECT_EQ(std::string(v.instances[2].strName), "");
}

// Each case spoils one field of the two-object block; the walk must keep
// inside the data and give what lies before the spoilt part.
TEST(PerfData, OffsetsOutsideTheDataEndTheWalkThere)
{
    // The builder records where each part landed, so a case can aim at one field without repeating
    // the layout arithmetic.
    Layout l;
    const std::vector<uint8_t> good = TwoObjects(&l);
    const size_t net = l.objects[1];
    const size_t eth0 = l.instances[1][0];
    const size_t wifi = l.instances[1][1];
    // An instance starts with its own byte length, and its counter block follows directly after
    // that many bytes. Hence eth0 + cbEth0 is the position of the block's length field.
    const uint32_t cbEth0 = Get32(good, eth0);
    // The fixed offsets are those of the Windows PERF_ structures. In the block header 24 is the
    // header length and 28 the object count. In an object 4 is the definition length, 8 the header
    // length, 32 the counter count and 40 the instance count. In a counter definition 36 is the
    // value's offset, and in an instance 16 and 20 are the name's offset and length. The offset
    // 0xFFFFFFFC plus 8 value bytes wraps to 4 in 32 bits, so a bounds check that adds in 32 bits
    // would let it pass.
    struct Case {
        const char* what;
        size_t pos;
        uint32_t value;
        BOOL bObject, bCounter;
        std::vector<std::string> names;
    } cases[] = {
        {"header length past the end", 24, 0xFFFFFFF0u, FALSE, FALSE, {}},
        {"more objects than there are", 28, 0x7FFFFFFFu, TRUE, TRUE, {"eth0", "Wi-Fi adapter"}},
        {"first object of length 0", l.objects[0], 0, FALSE, FALSE, {}},
        {"first object past the end", l.objects[0], 0x7FFFFFFFu, FALSE, FALSE, {}},
        {"object's length past the end", net, (uint32_t)(good.size() - net + 1), FALSE, FALSE, {}},
        {"counter definitions past the object", net + 8, 0xFFFFFF00u, TRUE, FALSE, {}},
        {"a definition of length 0", l.counters[1][0], 0, TRUE, FALSE, {}},
        {"more definitions than there are", net + 32, 1000, TRUE, TRUE, {"eth0", "Wi-Fi adapter"}},
        {"instances past the object", net + 4, 0xFFFFFFFFu, TRUE, TRUE, {}},
        {"more instances than there are", net + 40, 0x7FFFFFFF, TRUE, TRUE, {"eth0", "Wi-Fi adapter"}},
        {"an instance of length 0", eth0, 0, TRUE, TRUE, {}},
        {"an instance past the object", wifi, 0x10000, TRUE, TRUE, {"eth0"}},
        {"a counter block of length 0", eth0 + cbEth0, 0, TRUE, TRUE, {}},
        {"a counter block past the object", wifi + Get32(good, wifi), 0x10000, TRUE, TRUE, {"eth0"}},
        {"the counter past its block", l.counters[1][1] + 36, 30, TRUE, TRUE, {}},
        {"the counter's offset wrapping round", l.counters[1][1] + 36, 0xFFFFFFFCu, TRUE, TRUE, {}},
        {"a name past the object", wifi + 16, 0x7FFFFFF0u, TRUE, TRUE, {"eth0", ""}},
        {"a name longer than the object", wifi + 20, 0xFFFFFFFFu, TRUE, TRUE, {"eth0", ""}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so only one field is wrong at a time.
        std::vector<uint8_t> b = good;
        Put32(b, c.pos, c.value);
        PerfCounterValues v = Read(b, 510, 388);
        EXPECT_EQ(v.bObject, c.bObject) << c.what;
        EXPECT_EQ(v.bCounter, c.bCounter) << c.what;
        EXPECT_EQ(Names(v), c.names) << c.what;
    }
}

TEST(PerfData, EveryCutOfTheBlockGivesAPrefixOfItsInstances)
{
    const std::vector<uint8_t> good = TwoObjects();
    const std::vector<std::string> all = {"eth0", "Wi-Fi adapter"};
    for (size_t n = 0; n <= good.size(); n++) {
        // An exact copy of the first n bytes: a read past them is the sanitizer's to see.
        std::vector<uint8_t> cut(good.begin(), good.begin() + (std::ptrdiff_t)n);
        // The empty cut passes a null pointer with size 0, which the walker must accept without
        // reading.
        PerfCounterValues v = ReadPerfCounter(cut.empty() ? nullptr : cut.data(), n, 510, 388);
        std::vector<std::string> names = Names(v);
        // This has to stop the test before std::equal, which takes no end for the second list and
        // would run past it if more than two names came back.
        ASSERT_LE(names.size(), all.size()) << n;
        EXPECT_TRUE(std::equal(names.begin(), names.end(), all.begin())) << n;
        // Shorter cuts may lose instances; only the whole block is required to give both.
        if (n == good.size()) {
            EXPECT_EQ(names, all);
        }
    }
}

// A system that answers "more data" until the buffer holds nNeeded bytes.
struct GrowingSystem {
    explicit GrowingSystem(size_t n) : nNeeded(n) {}
    size_t nNeeded;
    // The buffer size offered at each call, in order, which lets the test check the growth steps
    // as well as the result.
    std::vector<DWORD> asked;
    bool bFails = false;
    // On entry *pcb is the room offered; it is changed to the bytes written only on Ok. After
    // MoreData it still holds the old size, so the caller gets no hint of how much is needed and
    // must grow by its own step.
    PerfQueryResult operator()(BYTE* p, DWORD* pcb)
    {
        asked.push_back(*pcb);
        if (bFails)
            return PerfQueryResult::Failed;
        if (*pcb < nNeeded)
            return PerfQueryResult::MoreData;
        for (size_t i = 0; i < nNeeded; i++)
            p[i] = (BYTE)(i * 7);
        *pcb = (DWORD)nNeeded;
        return PerfQueryResult::Ok;
    }
};

TEST(PerfData, TheBufferGrowsUntilTheBlockFitsUpToItsCap)
{
    // 40960 and 81920 are below 100000 and are refused; 122880 fits, and the block is then cut to
    // the 100000 bytes written.
    GrowingSystem big{100000};
    std::vector<BYTE> block;
    // std::ref makes the calls land in this object; a copy would keep the list of sizes to itself.
    ASSERT_TRUE(ReadPerfBlock(std::ref(big), block));
    EXPECT_EQ(big.asked, (std::vector<DWORD>{40960, 81920, 122880}));
    ASSERT_EQ(block.size(), 100000u);
    EXPECT_EQ(block[99999], (BYTE)(99999 * 7)) << "read whole";

    // No size that can be offered reaches this, so the reader must give up at its cap. The block
    // still holds the bytes of the first read, so finding it empty shows that a failure clears it.
    GrowingSystem endless{(size_t)-1};
    EXPECT_FALSE(ReadPerfBlock(std::ref(endless), block));
    EXPECT_TRUE(block.empty());
    ASSERT_FALSE(endless.asked.empty());
    EXPECT_EQ(endless.asked.back(), kPerfBlockCap);
    EXPECT_EQ(endless.asked.size(), (size_t)(kPerfBlockCap / kPerfBlockStep));

    // Ten bytes would fit at once, but the failure is reported first. It must end the read after
    // one call instead of being retried with a larger buffer.
    GrowingSystem fails{10};
    fails.bFails = true;
    EXPECT_FALSE(ReadPerfBlock(std::ref(fails), block));
    EXPECT_EQ(fails.asked.size(), 1u);
}

} // namespace
