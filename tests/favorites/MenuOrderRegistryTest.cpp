// The order values in the registry, under a scratch key of the test's own:
// Load and Save through the codec, and MoveOrderKey with a tree of folders.
#include "favorites/MenuOrderRegistry.h"

#include "favorites/core/MenuOrderBytes.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;
using MenuOrderBytes::Entry;
using MenuOrderBytes::Value;

// The same key in two spellings: without the backslash for deleting the whole tree, with it as the
// prefix that a relative folder path is appended to.
const char kRoot[] = "Software\\KorvaloTest\\MenuOrder";
const char kBase[] = "Software\\KorvaloTest\\MenuOrder\\";

// Points CMenuOrder's static base key at the scratch tree for the length of one test. Write, Read
// and KeyExists use the registry API directly, so what Save or MoveOrderKey left behind is judged
// without going through the class under test.
class MenuOrderRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, kRoot);
        // The base key is static and so shared by everything in the process; the old pointer has
        // to be kept here for TearDown to put back. The tree is deleted before as well as after,
        // so keys left by a broken-off run cannot count as results.
        m_pszOld = CMenuOrder::s_pszBaseKey;
        CMenuOrder::s_pszBaseKey = kBase;
    }
    void TearDown() override
    {
        CMenuOrder::s_pszBaseKey = m_pszOld;
        ::RegDeleteTreeA(HKEY_CURRENT_USER, kRoot);
    }

    // RegCreateKeyExA makes missing parent keys too, so "Old\\Two\\Inner" could be written without
    // "Old\\Two". The type is a parameter so that identical bytes can be stored as something other
    // than binary.
    static bool Write(const std::string& relative, const Bytes& value, DWORD dwType = REG_BINARY)
    {
        HKEY hKey = nullptr;
        if (::RegCreateKeyExA(HKEY_CURRENT_USER, (kBase + relative).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &hKey, nullptr) != ERROR_SUCCESS)
            return false;
        bool ok = ::RegSetValueExA(hKey, "Order", 0, dwType, value.data(), (DWORD)value.size()) == ERROR_SUCCESS;
        ::RegCloseKey(hKey);
        return ok;
    }
    // The value's bytes; "missing" as the single byte 0xEE.
    static Bytes Read(const std::string& relative)
    {
        HKEY hKey = nullptr;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, (kBase + relative).c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
            return {0xEE};
        DWORD cb = 0, dwType = 0;
        Bytes value;
        // The first query asks only for the size, the second fetches the bytes. A value of zero
        // length therefore comes back as an empty vector, which differs from the 0xEE of a missing
        // one.
        if (::RegQueryValueExA(hKey, "Order", nullptr, &dwType, nullptr, &cb) == ERROR_SUCCESS) {
            value.resize(cb);
            ::RegQueryValueExA(hKey, "Order", nullptr, &dwType, value.data(), &cb);
        } else {
            value = {0xEE};
        }
        ::RegCloseKey(hKey);
        return value;
    }
    // Read answers 0xEE both for a missing key and for a key without the value; this tells the two
    // apart.
    static bool KeyExists(const std::string& relative)
    {
        HKEY hKey = nullptr;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, (kBase + relative).c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
            return false;
        ::RegCloseKey(hKey);
        return true;
    }

    const char* m_pszOld = nullptr;
};

TEST_F(MenuOrderRegistryTest, SaveWritesTheFolderKeyAndLoadReadsItBack)
{
    CMenuOrder order;
    ASSERT_TRUE(order.SetCount(2));
    SetMenuOrderName(order.m_pEntries[0].pszLongName, "Caf\xE9.url");
    order.m_pEntries[0].wType = MENUORDER_TYPE_FILE;
    // The entry first in the array, and first by name, gets the later position. After loading,
    // News is expected at 0 and this one at 1, so the position has decided and not the alphabet.
    order.m_pEntries[0].nPosition = 1;
    SetMenuOrderName(order.m_pEntries[1].pszLongName, "News");
    order.m_pEntries[1].wType = MENUORDER_TYPE_FOLDER;
    // With or without the trailing backslash, one key.
    ASSERT_TRUE(order.Save("Sub\\Deeper\\"));
    EXPECT_EQ(std::string(kBase) + "Sub\\Deeper", std::string(order.m_strKey.GetString()));
    Bytes stored = Read("Sub\\Deeper");
    // The stored value is expected to be eight bytes longer than m_nTotal.
    ASSERT_EQ((size_t)order.m_nTotal + 8, stored.size());

    CMenuOrder back;
    ASSERT_TRUE(back.Load("Sub\\Deeper"));
    ASSERT_EQ(2, back.m_nCount);
    EXPECT_STREQ("News", back.m_pEntries[0].pszLongName);
    EXPECT_STREQ("Caf\xE9.url", back.m_pEntries[1].pszLongName);
    EXPECT_EQ(1, back.m_pIndex[1]);

    // An empty order leaves the stored one.
    CMenuOrder empty;
    EXPECT_FALSE(empty.Save("Sub\\Deeper"));
    EXPECT_EQ(stored, Read("Sub\\Deeper"));
}

TEST_F(MenuOrderRegistryTest, SaveOrdersTheNamesAsTheSystemsCaseFreeComparison)
{
    // Case, accents, the hyphen and apostrophe the system's word order
    // weighs apart, digits, equal names in two cases (kept as they came),
    // an empty name and one longer than the first guess of its key.
    std::vector<std::string> names = {"b.url", "B.url", "co-op.url", "coop.url", "co'op.url", "Caf\xE9.url",
                                      "cafe.url", "CAFE.url", "10.url", "9.url", "_x.url", "-y.url", "a b.url",
                                      "ab.url", "\xC6sop.url", "aesop.url", "", std::string(200, 'z') + ".url",
                                      "Zeta.url", "zeta.url", "\xDF.url", "ss.url"};
    CMenuOrder order;
    ASSERT_TRUE(order.SetCount((int)names.size()));
    for (size_t i = 0; i < names.size(); i++) {
        SetMenuOrderName(order.m_pEntries[i].pszLongName, names[i].c_str());
        order.m_pEntries[i].wType = MENUORDER_TYPE_FILE;
        order.m_pEntries[i].nPosition = (int)i;
    }
    // An empty relative path means the base key itself, where Read("") looks as well.
    ASSERT_TRUE(order.Save(""));
    Bytes expected;
    // The expected bytes are worked out at run time with lstrcmpiA, because its order depends on
    // the user's locale and a fixed list would hold on some systems only.
    ASSERT_TRUE(order.SaveBytes(expected, [](const char* a, const char* b) { return ::lstrcmpiA(a, b); }));
    EXPECT_EQ(expected, Read(""));
}

TEST_F(MenuOrderRegistryTest, LoadRefusesWhatIsNoOrder)
{
    Bytes good = Value({Entry("a.url", "", 0, MENUORDER_TYPE_FILE, MENUORDER_ATTR_FILE)});
    // AsText and Root hold the same bytes and differ only in type, so a refusal of the first can
    // come only from the type.
    ASSERT_TRUE(Write("AsText", good, REG_SZ));
    ASSERT_TRUE(Write("Empty", {}));
    ASSERT_TRUE(Write("Root", good));
    CMenuOrder order;
    EXPECT_FALSE(order.Load("Missing"));
    EXPECT_FALSE(order.Load("AsText"));
    EXPECT_FALSE(order.Load("Empty"));
    EXPECT_EQ(0, order.m_nCount);
    // The same bytes as binary are an order.
    EXPECT_TRUE(order.Load("Root"));
}

TEST_F(MenuOrderRegistryTest, MoveOrderKeyMovesEveryFolderBelowAndDeletesTheOldKeys)
{
    const Bytes top = Value({Entry("a.url", "", 0, MENUORDER_TYPE_FILE, MENUORDER_ATTR_FILE)});
    ASSERT_TRUE(Write("Old", top));
    // Several siblings matter: deleting the subkey at index 0 moves the next one down to 0, and a
    // loop that went on with index 1 would skip it.
    for (const char* pszChild : {"One", "Two", "Three"}) {
        ASSERT_TRUE(Write(std::string("Old\\") + pszChild,
                          Value({Entry((std::string(pszChild) + ".url").c_str(), "", 0, MENUORDER_TYPE_FILE, 0x20)})));
    }
    ASSERT_TRUE(Write("Old\\Two\\Inner", Value({Entry("deep.url", "", 0, MENUORDER_TYPE_FILE, 0x20)})));
    // A folder without a value of its own still has its sub-folders moved.
    ASSERT_TRUE(Write("Old\\NoValue\\Below", top));
    HKEY hKey = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kBase) + "Old\\NoValue").c_str(), 0,
                                             KEY_ALL_ACCESS, &hKey));
    ::RegDeleteValueA(hKey, "Order");
    ::RegCloseKey(hKey);

    // The values are read before the move because their old keys are gone afterwards. NoValue is
    // left out, having nothing to compare, and is checked on its own below.
    std::vector<std::pair<std::string, Bytes>> before;
    for (const char* pszPath : {"", "\\One", "\\Two", "\\Three", "\\Two\\Inner", "\\NoValue\\Below"})
        before.emplace_back(pszPath, Read(std::string("Old") + pszPath));

    // "Moved" does not exist yet, so the parent of the target has to be made on the way.
    MoveOrderKey("Old", "Moved\\New");

    for (const auto& item : before) {
        EXPECT_EQ(item.second, Read("Moved\\New" + item.first)) << item.first;
        EXPECT_FALSE(KeyExists("Old" + item.first)) << item.first;
    }
    // Below was just found under this key, so the key exists and 0xEE here means that no value was
    // made up for it.
    EXPECT_EQ(Bytes{0xEE}, Read("Moved\\New\\NoValue"));
    EXPECT_FALSE(KeyExists("Old"));

    // Nothing to move: nothing made.
    MoveOrderKey("Nowhere", "Elsewhere");
    EXPECT_FALSE(KeyExists("Elsewhere"));
}

} // namespace
