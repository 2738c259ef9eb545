/*
 * Checks the menu order from its stored bytes to the finished menu: saving a CMenuOrder, loading
 * one from sound and damaged values, placing a folder's items by it, and breaking the menu into
 * columns. The loading tests look at two arrays: m_pEntries holds the entries in value order, and
 * m_pIndex gives for a menu position the number of an entry. Names the codec has not found are
 * null pointers, which NameOf makes visible. One test installs a code page hook, which is global,
 * and takes it out again before its checks.
 */
#include "favorites/core/MenuOrder.h"

#include "favorites/core/MenuOrderBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;
using MenuOrderBytes::Dword;
using MenuOrderBytes::Entry;
using MenuOrderBytes::Value;

// A std::string may not be built from a null pointer, so a missing name becomes a text that the
// expected lists can contain.
std::string NameOf(const char* psz)
{
    return psz ? psz : "(null)";
}

// Fills slot i, which SetCount must have created. A nullptr short name leaves the entry without
// one. The attributes follow from the type, folder or file.
void AddEntry(CMenuOrder& order, int i, const char* pszLong, const char* pszShort, int nPosition, WORD wType)
{
    MenuOrderEntry& e = order.m_pEntries[i];
    SetMenuOrderName(e.pszLongName, pszLong);
    SetMenuOrderName(e.pszShortName, pszShort);
    e.nPosition = nPosition;
    e.wType = wType;
    e.wAttributes = wType == MENUORDER_TYPE_FOLDER ? MENUORDER_ATTR_FOLDER : MENUORDER_ATTR_FILE;
}

// ---- saving

TEST(MenuOrderSave, WritesTheHeaderAndFoldersBeforeFilesByteForByte)
{
    CMenuOrder order;
    ASSERT_TRUE(order.SetCount(2));
    AddEntry(order, 0, "b.url", nullptr, 0, MENUORDER_TYPE_FILE);
    order.m_pEntries[0].dwFileSize = 10;
    order.m_pEntries[0].wDosDate = 0x1234;
    order.m_pEntries[0].wDosTime = 0x5678;
    AddEntry(order, 1, "A", nullptr, 1, MENUORDER_TYPE_FOLDER);

    Bytes value;
    ASSERT_TRUE(order.SaveBytes(value));
    // The header's total 0x4E is 78 = 12 + 31 + 35. It leaves out the first 8 bytes, so the value
    // is 86 bytes long. Each entry's length is 30 plus its name, and its item size is 14 less: 31
    // and 17 for A, 35 and 21 for b.url.
    const Bytes expected = {
        0x08, 0, 0, 0, 0x02, 0, 0, 0, 0x4E, 0, 0, 0, 0x01, 0, 0, 0, 0x02, 0, 0, 0,
        // folder A: length 31, position 1, item size 17, type 0x31, size, date, time, attributes 0x10
        0x1F, 0, 0, 0, 0x01, 0, 0, 0, 0x11, 0, 0x31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0,
        'A', 0, 0, 0, 0, 0, 0, 0, 0,
        // file b.url: length 35, position 0, item size 21, type 0x32, size 10, date, time, attributes 0x20
        0x23, 0, 0, 0, 0x00, 0, 0, 0, 0x15, 0, 0x32, 0, 0x0A, 0, 0, 0, 0x34, 0x12, 0x78, 0x56, 0x20, 0,
        'b', '.', 'u', 'r', 'l', 0, 0, 0, 0, 0, 0, 0, 0,
    };
    EXPECT_EQ(expected, value);
    EXPECT_EQ(78, order.m_nTotal);
}

TEST(MenuOrderSave, SortsEachGroupWithoutCaseAndKeepsTheShortNames)
{
    CMenuOrder order;
    ASSERT_TRUE(order.SetCount(4));
    // Files and folders alternate and neither group is in order. Getting a before B and c.url
    // before D.url needs a comparison without case, since capitals come first by byte value.
    AddEntry(order, 0, "D.url", "D~1.URL", 0, MENUORDER_TYPE_FILE);
    AddEntry(order, 1, "B", nullptr, 1, MENUORDER_TYPE_FOLDER);
    AddEntry(order, 2, "c.url", nullptr, 2, MENUORDER_TYPE_FILE);
    AddEntry(order, 3, "a", nullptr, 3, MENUORDER_TYPE_FOLDER);
    Bytes value;
    ASSERT_TRUE(order.SaveBytes(value));
    // total = 12 + (30 + 5 + 7) + (30 + 1) + (30 + 5) + (30 + 1); the value is total + 8.
    EXPECT_EQ(12 + 42 + 31 + 35 + 31, order.m_nTotal);
    EXPECT_EQ((size_t)order.m_nTotal + 8, value.size());

    CMenuOrder back;
    ASSERT_TRUE(back.LoadBytes(value.data(), value.size()));
    ASSERT_EQ(4, back.m_nCount);
    std::vector<std::string> names, shorts;
    for (int i = 0; i < back.m_nCount; i++) {
        names.push_back(NameOf(back.m_pEntries[i].pszLongName));
        shorts.push_back(NameOf(back.m_pEntries[i].pszShortName));
    }
    EXPECT_EQ((std::vector<std::string>{"a", "B", "c.url", "D.url"}), names);
    EXPECT_EQ((std::vector<std::string>{"(null)", "(null)", "(null)", "D~1.URL"}), shorts);
    // The positions travel with their entries.
    EXPECT_EQ(3, back.m_pEntries[0].nPosition);
    EXPECT_EQ(0, back.m_pEntries[3].nPosition);
    // m_pIndex runs from position to entry: D.url has position 0 and now lies in slot 3.
    EXPECT_EQ(3, back.m_pIndex[0]);
}

TEST(MenuOrderSave, AnEmptyOrderWritesNothing)
{
    CMenuOrder order;
    // Filled beforehand to show that a refused save leaves the caller's bytes as they were.
    Bytes value = {1, 2, 3};
    EXPECT_FALSE(order.SaveBytes(value));
    EXPECT_EQ((Bytes{1, 2, 3}), value);
}

// ---- loading

struct LoadCase {
    const char* pszName;
    Bytes value;
    // TRUE once one entry could be read, even if the value breaks off after it.
    BOOL bRead;
    std::vector<std::string> longNames;   // of the entries read, in value order
};

class MenuOrderLoadTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(MenuOrderLoadTest, ReadsOnlyInsideTheValue)
{
    const LoadCase& c = GetParam();
    // A copy on the heap of exactly the value's size, so that the sanitizer
    // sees any read past it.
    std::vector<BYTE> exact(c.value);
    CMenuOrder order;
    EXPECT_EQ(c.bRead, order.LoadBytes(exact.data(), exact.size()));
    std::vector<std::string> names;
    for (int i = 0; i < order.m_nCount; i++) {
        // An nLength of 0 marks a slot that no entry filled, so a header that counts more entries
        // than the value has adds no names here.
        if (order.m_pEntries[i].nLength)
            names.push_back(NameOf(order.m_pEntries[i].pszLongName));
    }
    EXPECT_EQ(c.longNames, names);
    // Every slot must hold a usable entry number, also one whose position no entry claims, because
    // these numbers subscript m_pEntries.
    for (int p = 0; p < order.m_nCount; p++) {
        EXPECT_GE(order.m_pIndex[p], 0);
        EXPECT_LT(order.m_pIndex[p], order.m_nCount);
    }
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The total is written as 0, and values with this header still load, so the bound for reading is
// the size given to LoadBytes and not this field.
Bytes Header(DWORD dwCount)
{
    return Concat({Dword(8), Dword(2), Dword(0), Dword(1), Dword(dwCount)});
}

// An entry with its length field replaced.
Bytes WithLength(Bytes entry, DWORD dwLength)
{
    Bytes length = Dword(dwLength);
    std::copy(length.begin(), length.end(), entry.begin());
    return entry;
}

// The bytes less the last n.
Bytes Cut(const Bytes& bytes, size_t n)
{
    // n may not be larger than the value, or the end would lie before its start.
    return Bytes(bytes.begin(), bytes.end() - (std::ptrdiff_t)n);
}

const Bytes kNews = Entry("News.url", "", 0, MENUORDER_TYPE_FILE, MENUORDER_ATTR_FILE);
const Bytes kSport = Entry("Sport", "", 1, MENUORDER_TYPE_FOLDER, MENUORDER_ATTR_FOLDER);

// An entry has 22 fixed bytes before its name, so a length of 21 is refused. Read as signed,
// 0xFFFFFFF0 is -16. kNews is 30 + 8 = 38 bytes; less 13 it is 25, the 22 fixed bytes and New
// without a terminator. A bad length ends the reading, since the next entry is found by it:
// ZeroLength does not reach kSport, while LengthPastTheEnd keeps kNews. The last case leaves 25 of
// kSport's 35 bytes.
INSTANTIATE_TEST_SUITE_P(
    Values, MenuOrderLoadTest,
    ::testing::Values(
        LoadCase{"TwoEntries", Value({kNews, kSport}), TRUE, {"News.url", "Sport"}},
        LoadCase{"Empty", {}, FALSE, {}},
        LoadCase{"ShorterThanItsHeader", Bytes{8, 0, 0, 0, 2, 0, 0, 0, 1, 0}, FALSE, {}},
        LoadCase{"ZeroCount", Concat({Header(0), kNews}), FALSE, {}},
        LoadCase{"NegativeCount", Concat({Header(0xFFFFFFFF), kNews}), FALSE, {}},
        LoadCase{"HugeCountReadsWhatIsThere", Concat({Header(0x7FFFFFFF), kNews}), TRUE, {"News.url"}},
        LoadCase{"CountAboveTheEntries", Concat({Header(3), kNews, kSport}), TRUE, {"News.url", "Sport"}},
        LoadCase{"ZeroLength", Concat({Header(2), WithLength(kNews, 0), kSport}), FALSE, {}},
        LoadCase{"LengthBelowTheFixedFields", Concat({Header(1), WithLength(kNews, 21)}), FALSE, {}},
        LoadCase{"NegativeLength", Concat({Header(1), WithLength(kNews, 0xFFFFFFF0)}), FALSE, {}},
        LoadCase{"LengthPastTheEnd", Concat({Header(2), kNews, WithLength(kSport, 200)}), TRUE, {"News.url"}},
        // The long name's terminator lies outside the entry: no name, and
        // the next entry is still found by the length.
        LoadCase{"NameCutByTheLength", Concat({Header(2), WithLength(Cut(kNews, 13), 25), kSport}), TRUE,
                 {"(null)", "Sport"}},
        LoadCase{"CutShortInTheMiddle", Cut(Concat({Header(2), kNews, kSport}), 10), TRUE, {"News.url"}}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.pszName); });

TEST(MenuOrderLoad, PositionsBuildTheIndexLastClaimWinsAndStrayOnesAreIgnored)
{
    // Positions 0, 2, 3 with count 3: 3 is out of range, 1 is nobody's.
    Bytes value = Value({Entry("a.url", "", 0, MENUORDER_TYPE_FILE, 0x20), Entry("b.url", "", 2, MENUORDER_TYPE_FILE, 0x20),
                         Entry("c.url", "", 3, MENUORDER_TYPE_FILE, 0x20)});
    CMenuOrder order;
    ASSERT_TRUE(order.LoadBytes(value.data(), value.size()));
    // a.url is entry 0 at position 0 and b.url entry 1 at position 2. Position 1 stays at 0, which
    // means entry 0 again; code that walks the index must expect such repeats.
    EXPECT_EQ((std::vector<int>{0, 0, 1}), std::vector<int>(order.m_pIndex, order.m_pIndex + 3));

    Bytes twice = Value({Entry("a.url", "", 1, MENUORDER_TYPE_FILE, 0x20), Entry("b.url", "", 1, MENUORDER_TYPE_FILE, 0x20)});
    ASSERT_TRUE(order.LoadBytes(twice.data(), twice.size()));
    // Both entries claim position 1, and entry 1 comes later. The first load left 0 in this slot,
    // so the 1 comes from the second.
    EXPECT_EQ(1, order.m_pIndex[1]);
}

// A UTF-16 long name, padding zeros after it, then the short name.
Bytes WideEntry(const std::u16string& name, const char* pszShort, int nPadding)
{
    Bytes rest;
    for (char16_t ch : name) {
        rest.push_back((BYTE)(ch & 0xFF));
        rest.push_back((BYTE)(ch >> 8));
    }
    // Two zero bytes end the name; the others are padding that loading has to skip before the
    // short name.
    rest.insert(rest.end(), 2 + nPadding, 0);
    for (const char* p = pszShort; *p; p++)
        rest.push_back((BYTE)*p);
    rest.insert(rest.end(), 7, 0);
    // The length stays 0 until WithLength sets it from the finished size. The item size stays 0
    // for good, and the entry is still expected to load.
    Bytes fixed = Concat({Dword(0), Dword(0), Bytes{0, 0}, Bytes{0x36, 0}, Dword(0), Bytes{0, 0, 0, 0}, Bytes{0x20, 0}});
    Bytes entry = Concat({fixed, rest});
    return WithLength(entry, (DWORD)entry.size());
}

UINT g_nAskedCodePage = 12345;
int RecordingWideToMultiByte(UINT codePage, const WCHAR* src, int cch, char* dst, int cb)
{
    g_nAskedCodePage = codePage;
    // defaults holds the hooks as installed, this function among them. They are reset for the real
    // conversion, because otherwise the call below would come back here without end, and are put
    // in place again afterwards.
    CCodePageHooks defaults = GetCodePageHooks();
    ResetCodePageHooks();
    int n = GetCodePageHooks().WideToMultiByte(codePage, src, cch, dst, cb);
    SetCodePageHooks(defaults);
    return n;
}

TEST(MenuOrderLoad, AWideLongNameConvertsWithTheAnsiCodePageAndTheShortNameFollowsThePadding)
{
    CCodePageHooks hooks = {};
    hooks.WideToMultiByte = RecordingWideToMultiByte;
    SetCodePageHooks(hooks);
    Bytes value = Concat({Header(1), WideEntry(u"Caf\u00e9.url", "CAFE~1.URL", 3)});
    CMenuOrder order;
    BOOL bRead = order.LoadBytes(value.data(), value.size());
    // Comes before ASSERT_TRUE, which leaves the test when it fails and would keep the hook
    // installed for the tests that follow.
    ResetCodePageHooks();
    ASSERT_TRUE(bRead);
    EXPECT_EQ((UINT)KV_CP_ACP, g_nAskedCodePage);
    EXPECT_EQ("Caf\xE9.url", NameOf(order.m_pEntries[0].pszLongName));
    EXPECT_EQ("CAFE~1.URL", NameOf(order.m_pEntries[0].pszShortName));
}

TEST(MenuOrderCursor, HelpersStopAtTheBoundAndLeaveTheCursor)
{
    const BYTE data[] = {1, 2, 3, 'a', 'b', 0, 'c', 'd'};
    const BYTE* p = data;
    // Four bytes are wanted and three are left before the bound, so the result is 0 and nothing is
    // consumed.
    EXPECT_EQ(0u, MenuOrderReadDword(p, data + 3));
    EXPECT_EQ(data, p);
    EXPECT_EQ(0x0201u, MenuOrderReadWord(p, data + 3));
    EXPECT_EQ(data + 2, p);
    EXPECT_EQ(0u, MenuOrderReadWord(p, data + 3));
    EXPECT_EQ(data + 2, p);

    p = data + 3;
    // The caller owns the returned characters and frees them with delete[]. The cursor passes the
    // terminator: from offset 3 over a, b and the zero to 6.
    char* psz = MenuOrderReadString(p, data + 8);
    EXPECT_EQ("ab", NameOf(psz));
    delete[] psz;
    EXPECT_EQ(data + 6, p);
    // No terminator before the bound, and an empty string: NULL, cursor kept.
    EXPECT_EQ(nullptr, MenuOrderReadString(p, data + 8));
    EXPECT_EQ(data + 6, p);
    p = data + 5;
    EXPECT_EQ(nullptr, MenuOrderReadString(p, data + 8));
    EXPECT_EQ(data + 5, p);

    const BYTE wide[] = {'x', 0, 'y', 0};   // no terminator
    p = wide;
    EXPECT_EQ(nullptr, MenuOrderReadWideString(p, wide + 4));
    EXPECT_EQ(wide, p);
}

// ---- ordering a folder listing

FavoriteListItem Link(const char* pszName, int nId)
{
    // nId tells links of the same name apart in the expected lists. bFolder keeps its default,
    // which Listed shows as a link.
    FavoriteListItem item;
    item.strName = pszName;
    item.nId = nId;
    return item;
}

std::vector<std::string> Listed(const std::vector<FavoriteListItem>& items)
{
    std::vector<std::string> out;
    for (const FavoriteListItem& item : items)
        out.push_back(std::string(item.bFolder ? "folder " : "link ") + item.strName.GetString() +
                      (item.bFolder ? "" : "#" + std::to_string(item.nId)));
    return out;
}

struct OrderCase {
    const char* pszName;
    std::vector<Bytes> entries;   // none: no order value
    std::vector<std::string> expected;
};

class FavoriteOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(FavoriteOrderTest, PlacesOrderedItemsThenSortedFoldersThenSortedLinks)
{
    const OrderCase& c = GetParam();
    std::vector<CString> folders = {"b", "A", "C"};
    std::vector<FavoriteListItem> links = {Link("z.url", 0), Link("B.url", 1), Link("a.url", 2)};
    CMenuOrder order;
    const CMenuOrder* pOrder = nullptr;
    if (!c.entries.empty()) {
        // value ends with this block while order is used after it, so the loaded entries may not
        // point into these bytes.
        Bytes value = Value(c.entries);
        ASSERT_TRUE(order.LoadBytes(value.data(), value.size()));
        pOrder = &order;
    }
    EXPECT_EQ(c.expected, Listed(OrderFavoriteItems(pOrder, folders, links)));
}

// b.url places B.url and a places the folder A, so names of the value match without case. An
// attribute of 0x21 or 0x11 places nothing, nor does a.url with the folder attribute 0x10; 0 fits
// either kind and 0x14 still places the folder b. In StrayPositions the index is 0, 0, 1: z.url,
// z.url again, which is already placed, then C. a.url has no slot and falls to the sorted rest.
INSTANTIATE_TEST_SUITE_P(
    Cases, FavoriteOrderTest,
    ::testing::Values(
        // Folders by case-sensitive order (upper case first), links without case.
        OrderCase{"NoValue", {}, {"folder A", "folder C", "folder b", "link a.url#2", "link B.url#1", "link z.url#0"}},
        OrderCase{"LinkBeforeFolder",
                  {Entry("b.url", "", 0, MENUORDER_TYPE_FILE, 0x20), Entry("a", "", 1, MENUORDER_TYPE_FOLDER, 0x10)},
                  {"link B.url#1", "folder A", "folder C", "folder b", "link a.url#2", "link z.url#0"}},
        OrderCase{"AttributesThatPlaceNothing",
                  {Entry("z.url", "", 0, MENUORDER_TYPE_FILE, 0x21), Entry("C", "", 1, MENUORDER_TYPE_FOLDER, 0x11),
                   Entry("a.url", "", 2, MENUORDER_TYPE_FILE, 0x10)},
                  {"folder A", "folder C", "folder b", "link a.url#2", "link B.url#1", "link z.url#0"}},
        OrderCase{"AttributeZeroTakesALinkOrAFolder",
                  {Entry("z.url", "", 0, MENUORDER_TYPE_FILE, 0), Entry("C", "", 1, MENUORDER_TYPE_FOLDER, 0),
                   Entry("b", "", 2, MENUORDER_TYPE_FOLDER, 0x14)},
                  {"link z.url#0", "folder C", "folder b", "folder A", "link a.url#2", "link B.url#1"}},
        // Positions 0, 2, 3: position 1 repeats entry 0, position 3 is ignored.
        OrderCase{"StrayPositions",
                  {Entry("z.url", "", 0, MENUORDER_TYPE_FILE, 0x20), Entry("C", "", 2, MENUORDER_TYPE_FOLDER, 0x10),
                   Entry("a.url", "", 3, MENUORDER_TYPE_FILE, 0x20)},
                  {"link z.url#0", "folder C", "folder A", "folder b", "link a.url#2", "link B.url#1"}},
        OrderCase{"NamesOfNothingHere",
                  {Entry("gone.url", "", 0, MENUORDER_TYPE_FILE, 0x20), Entry("", "", 1, MENUORDER_TYPE_FILE, 0x20)},
                  {"folder A", "folder C", "folder b", "link a.url#2", "link B.url#1", "link z.url#0"}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.pszName); });

TEST(FavoriteOrder, EqualNamesKeepTheirScanOrder)
{
    // The ids fall, 7 before 3, so sorting equal names by id would be noticed.
    std::vector<FavoriteListItem> links = {Link("x.url", 7), Link("X.URL", 3)};
    EXPECT_EQ((std::vector<std::string>{"link x.url#7", "link X.URL#3"}), Listed(OrderFavoriteItems(nullptr, {}, links)));

    // Each name of the value takes the first such link still unplaced, in
    // scan order, whatever its case; a name given twice places two of them,
    // a third time nothing.
    links.push_back(Link("a.url", 1));
    Bytes value = Value({Entry("X.URL", "", 0, MENUORDER_TYPE_FILE, MENUORDER_ATTR_FILE),
                         Entry("a.url", "", 1, MENUORDER_TYPE_FILE, MENUORDER_ATTR_FILE),
                         Entry("x.url", "", 2, MENUORDER_TYPE_FILE, MENUORDER_ATTR_FILE),
                         Entry("x.url", "", 3, MENUORDER_TYPE_FILE, MENUORDER_ATTR_FILE)});
    CMenuOrder order;
    ASSERT_TRUE(order.LoadBytes(value.data(), value.size()));
    EXPECT_EQ((std::vector<std::string>{"link x.url#7", "link a.url#1", "link X.URL#3"}),
              Listed(OrderFavoriteItems(&order, {}, links)));
}

// ---- column breaks

struct BreakCase {
    // nExtra is the head above the items, counted in item heights. It moves the breaks forward but
    // does not change the distance between them.
    int nItems, nExtra, cyItem, cyAvailable;
    std::vector<int> expected;
};

class MenuColumnBreaksTest : public ::testing::TestWithParam<BreakCase> {};

TEST_P(MenuColumnBreaksTest, BreaksWhereTheColumnsEnd)
{
    const BreakCase& c = GetParam();
    EXPECT_EQ(c.expected, MenuColumnBreaks(c.nItems, c.nExtra, c.cyItem, c.cyAvailable));
}

// 500 / 20 gives 25, and the breaks lie 26 items apart. A head of 2 moves them from 26 and 52 to
// 24 and 50. A head of 40 puts the first at 52 - 40 = 12, and the next, at 38, is past the 30
// items. With 500 / 900 = 0 the distance is 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, MenuColumnBreaksTest,
    ::testing::Values(BreakCase{60, 2, 20, 500, {24, 50}},      // 25 fit: the head counts in the first column
                      BreakCase{23, 2, 20, 500, {}},            // exactly fits
                      BreakCase{60, 0, 20, 500, {26, 52}},
                      BreakCase{100, 0, 20, 1010, {51}},        // 50 fit, a remainder below one screen
                      BreakCase{30, 40, 20, 500, {12}},         // a head taller than a column
                      BreakCase{4, 0, 900, 500, {1, 2, 3}},     // not one item fits: one a column
                      BreakCase{0, 2, 20, 10, {}}));

} // namespace
