/*
 * Takes a proxy list through reading, writing, copying and searching. The file tests put ini text
 * in the fixture's folder, load it and compare the list with the lines Describe makes of it; the
 * save tests load the written file again and expect the same lines. Load fills in a default
 * category for each kind the file lacks, so the expected lists hold more than the file does. Menu
 * ids are not part of Describe's text and are checked on the items themselves.
 */
#include "tools/core/ProxyList.h"

#include "app/core/UtilityTestFolder.h"
#include "base/IniProfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string T(const CString& s)
{
    return std::string((LPCTSTR)s);
}

// One line per category: "name|type|translation|by-pass: address/name/speed, ...".
std::vector<std::string> Describe(const CProxyList& list)
{
    std::vector<std::string> lines;
    // The pointers are used unchecked, so a test that puts a null into m_categories takes it out
    // before it describes that list.
    for (const CProxyCategory* pCategory : list.m_categories) {
        std::string line = T(pCategory->m_strName) + "|" + std::to_string(pCategory->m_nProxyType) + "|" +
                           std::to_string(pCategory->m_bTranslation) + "|" + T(pCategory->m_strByPass) + ":";
        for (const ProxyItem* pItem : pCategory->m_items)
            line += " " + T(pItem->m_strAddress) + "/" + T(pItem->m_strName) + "/" + std::to_string(pItem->m_nSpeed);
        lines.push_back(line);
    }
    return lines;
}

// Nothing in the tests deletes the new category: it is left to the list, and the returned pointer
// is only for filling it and adding items.
CProxyCategory* AddCategory(CProxyList& list, const char* name, int nType, BOOL bTranslation, const char* byPass)
{
    CProxyCategory* pCategory = list.Add(new CProxyCategory);
    pCategory->m_strName = name;
    pCategory->m_nProxyType = nType;
    pCategory->m_bTranslation = bTranslation;
    pCategory->m_strByPass = byPass;
    return pCategory;
}

} // namespace

// Gives the file tests a folder of their own to write, load and read back ini files in; P turns a
// name into a path in it.
class ProxyFileTest : public UtilityTestFolder {
protected:
    // The name for tests that save and load one and the same file; the table cases take the
    // numbered names of LoadFile instead.
    std::string Ini() const { return P("Proxy.ini"); }
    // Each file its own name: the profile engine looks at a file it has
    // read again only after a while.
    std::vector<std::string> LoadFile(const std::string& text, const char* byPass = "<local>")
    {
        // Counts up before use, so the first text of a test goes to Proxy1.ini and no two calls in
        // a test share a file.
        std::string name = "Proxy" + std::to_string(++m_nFiles) + ".ini";
        Write(name, text);
        CProxyList list;
        // byPass is the frame's value, which a category takes when its section has no ProxyByPass
        // key at all.
        list.Load(P(name).c_str(), byPass, ProxyKindNames());
        return Describe(list);
    }
    // Starts at 0 for each test, since gtest makes a new fixture object for each.
    int m_nFiles = 0;
};

TEST_F(ProxyFileTest, LoadTable)
{
    // The categories Load appends when the file has none of that kind, in this order. The server
    // one has "<local>" as its by-pass even where the table passes "frame". The trailing blank is
    // cut off again in withKinds.
    const std::string kinds[] = {"Web Proxy|1|0|: ", "Translation Proxy|1|1|: ", "Proxy Server|0|0|<local>: "};
    // Takes the lines of the file's own categories and adds the defaults named by their index in
    // kinds. A file with only server categories lacks 0 and 1, so the web and translation lines
    // follow its own.
    auto withKinds = [&](std::vector<std::string> lines, std::initializer_list<int> missing) {
        // Cuts the last character, as Describe writes no blank after the colon of an empty
        // category: "Web Proxy|1|0|: " becomes "Web Proxy|1|0|:".
        for (int i : missing)
            lines.push_back(kinds[i].substr(0, kinds[i].size() - 1));
        return lines;
    };
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> expected;
    };
    // An item without a speed key gets 3, and one without an alias an empty name. Numbers count as
    // numbers: Proxy2 comes before Proxy10, which an order by text would turn round. Key names
    // match in either case, so PROXY3 is an item, while proxy01 and proxy0 are not.
    const Case cases[] = {
        {"no file", "", withKinds({}, {0, 1, 2})},
        {"one server category; the other kinds appended in order",
         "[Proxy]\r\nproxy1=10.1.1.1:80\r\nspeed1=5\r\nalias1=Fast one\r\nproxy2=10.1.1.2:8080\r\n"
         "CategoryName=Mine\r\nProxyByPass=*.lan\r\n",
         withKinds({"Mine|0|0|*.lan: 10.1.1.1:80/Fast one/5 10.1.1.2:8080//3"}, {0, 1})},
        {"a missing by-pass takes the frame's; an empty one stays empty",
         "[Proxy]\r\nCategoryName=A\r\n[Proxy1]\r\nCategoryName=B\r\nProxyByPass=\r\n",
         withKinds({"A|0|0|frame:", "B|0|0|:"}, {0, 1})},
        {"web and translation kinds",
         "[Proxy]\r\nCategoryName=W\r\nProxyType=1\r\nproxy1=http://w/?u=%s\r\n"
         "[Proxy1]\r\nCategoryName=T\r\nProxyType=1\r\nTranslation=1\r\n",
         withKinds({"W|1|0|frame: http://w/?u=%s//3", "T|1|1|frame:"}, {2})},
        {"a section gap loses nothing: every section in number order",
         "[Proxy2]\r\nCategoryName=Third\r\n[Proxy]\r\nCategoryName=First\r\n[Proxy10]\r\nCategoryName=Last\r\n",
         withKinds({"First|0|0|frame:", "Third|0|0|frame:", "Last|0|0|frame:"}, {0, 1})},
        {"an item gap loses nothing; an empty address is no item",
         "[Proxy]\r\nCategoryName=G\r\nproxy1=a:1\r\nproxy2=\r\nalias2=Blank\r\n=odd\r\nproxy4=d:4\r\nalias4=D\r\n",
         withKinds({"G|0|0|frame: a:1//3 d:4/D/3"}, {0, 1})},
        {"an empty category name still loads, and the sections after it",
         "[Proxy]\r\nproxy1=x:1\r\n[Proxy1]\r\nCategoryName=Next\r\n",
         withKinds({"|0|0|frame: x:1//3", "Next|0|0|frame:"}, {0, 1})},
        {"speeds outside 0-5 stay as read",
         "[Proxy]\r\nCategoryName=S\r\nproxy1=a:1\r\nspeed1=9\r\nproxy2=b:2\r\nspeed2=-2\r\n",
         withKinds({"S|0|0|frame: a:1//9 b:2//-2"}, {0, 1})},
        {"names the writer never makes are not sections or items",
         "[Proxy01]\r\nCategoryName=No\r\n[Proxies]\r\nCategoryName=No\r\n"
         "[Proxy]\r\nCategoryName=Yes\r\nproxy01=no:1\r\nproxy0=no:0\r\nproxyx=no:x\r\nPROXY3=yes:3\r\n",
         withKinds({"Yes|0|0|frame: yes:3//3"}, {0, 1})},
    };
    for (const Case& c : cases) {
        // An empty text stands for a file that does not exist: Load gets a name that was never
        // written and must still leave the three default categories.
        if (c.file.empty()) {
            CProxyList list;
            list.Load(P("Missing.ini").c_str(), "frame", ProxyKindNames());
            EXPECT_EQ(Describe(list), c.expected) << c.what;
            continue;
        }
        EXPECT_EQ(LoadFile(c.file, "frame"), c.expected) << c.what;
    }
}

TEST_F(ProxyFileTest, LongValuesAreReadWholeAndKeptBySave)
{
    // With 5000 characters of padding, a read through a shorter fixed buffer would show as a cut
    // address.
    std::string longTemplate = "http://t.example/?u=%s&pad=" + std::string(5000, 'x');
    Write("Proxy.ini", "[Proxy]\r\nCategoryName=W\r\nProxyType=1\r\nproxy1=" + longTemplate + "\r\n");
    CProxyList list;
    list.Load(Ini().c_str(), "<local>", ProxyKindNames());
    // Checked before Save, so that a value already cut by Load is not taken for a fault of the
    // writing.
    ASSERT_EQ(T(list.GetAt(0)->GetAt(0)->m_strAddress), longTemplate);
    ASSERT_TRUE(list.Save(Ini().c_str()));
    CProxyList back;
    back.Load(Ini().c_str(), "<local>", ProxyKindNames());
    EXPECT_EQ(T(back.GetAt(0)->GetAt(0)->m_strAddress), longTemplate);
}

// The "--" separator is written like any other item and takes number 2 here, so "Socks" becomes
// proxy3. Its speed 7 lies outside 0-5 and must come back unchanged.
TEST_F(ProxyFileTest, SaveRewritesTheWholeFileAndRoundTrips)
{
    // Sections the list no longer has, and one the program never wrote, go.
    Write("Proxy.ini", "[Proxy]\r\nCategoryName=Old\r\nproxy1=old:1\r\n[Proxy1]\r\nCategoryName=Old2\r\n"
                       "[Proxy2]\r\nCategoryName=Old3\r\n[Other]\r\nk=v\r\n");
    CProxyList list;
    AddCategory(list, "Servers", 0, FALSE, "<local> *.lan");
    list.GetAt(0)->AddItem("10.0.0.1:3128", "Squid", 4);
    list.GetAt(0)->AddItem("--", "--", 3);
    list.GetAt(0)->AddItem("socks=10.0.0.2:1080", "Socks", 7);
    AddCategory(list, "Web", 1, FALSE, "");
    list.GetAt(1)->AddItem("http://w.example/?u=%s", "W", 3);
    AddCategory(list, "Trans", 1, TRUE, "");
    ASSERT_TRUE(list.Save(Ini().c_str()));

    std::string file = Read("Proxy.ini");
    EXPECT_EQ(file.find("Old"), std::string::npos) << file;
    EXPECT_EQ(file.find("[Other]"), std::string::npos) << file;
    // Three categories take the sections Proxy, Proxy1 and Proxy2; a Proxy3 would be one too many.
    EXPECT_EQ(file.find("[Proxy3]"), std::string::npos) << file;
    EXPECT_NE(file.find("[Proxy]\r\nproxy1=10.0.0.1:3128\r\nspeed1=4\r\nalias1=Squid\r\nproxy2=--\r\n"),
              std::string::npos)
        << file;
    EXPECT_NE(file.find("CategoryName=Servers\r\nProxyByPass=<local> *.lan\r\nProxyType=0\r\nTranslation=0\r\n"),
              std::string::npos)
        << file;

    // The list has a category of each kind, so Load appends none and the lines can be equal.
    // "frame" must not show up either: an empty by-pass is written as an empty key and not left
    // out.
    CProxyList back;
    back.Load(Ini().c_str(), "frame", ProxyKindNames());
    EXPECT_EQ(Describe(back), Describe(list));
}

TEST_F(ProxyFileTest, SaveNumbersOnlyWrittenCategoriesAndItemsWithAnAddress)
{
    CProxyList list;
    AddCategory(list, "Gone", 0, FALSE, "");
    AddCategory(list, "Kept", 0, FALSE, "b");
    list.GetAt(1)->AddItem("a:1", "A", 3);
    // Has no address, so it is not written and takes no number: "C" after it becomes proxy2.
    list.GetAt(1)->AddItem("", "No address", 3);
    list.GetAt(1)->AddItem("c:3", "C", 3);
    // The user removed the first category: the rest starts at "Proxy" again.
    list.RemoveAt(0);
    // A null in front must not use up a section number either, so "Kept" still lands in "[Proxy]".
    list.m_categories.insert(list.m_categories.begin(), nullptr);
    ASSERT_TRUE(list.Save(Ini().c_str()));
    // The null was put in for Save alone and comes out again before the list is destroyed.
    list.m_categories.erase(list.m_categories.begin());

    std::string file = Read("Proxy.ini");
    EXPECT_NE(file.find("[Proxy]\r\nproxy1=a:1\r\nspeed1=3\r\nalias1=A\r\nproxy2=c:3\r\n"), std::string::npos)
        << file;
    EXPECT_EQ(file.find("[Proxy1]"), std::string::npos) << file;
    EXPECT_EQ(file.find("No address"), std::string::npos) << file;
}

TEST_F(ProxyFileTest, OlderCopyNeverLandsAfterNewerAndAFailedWriteKeepsTheFile)
{
    CProxyList older, newer;
    AddCategory(older, "Older", 0, FALSE, "");
    AddCategory(newer, "Newer", 0, FALSE, "");
    CProxyListWriter writer;
    // The number belongs to the moment the text is made, not to the moment it is written. The
    // older copy gets the lower number, so the writer can tell it is out of date when it arrives
    // last, and drops it with TRUE.
    unsigned nOld = writer.NextCopy();
    auto oldText = ProxyFileText(older);
    unsigned nNew = writer.NextCopy();
    ASSERT_TRUE(writer.Write(Ini().c_str(), nNew, ProxyFileText(newer)));
    EXPECT_TRUE(writer.Write(Ini().c_str(), nOld, oldText)) << "a dropped copy is no failure";
    CProxyList back;
    back.Load(Ini().c_str(), "", ProxyKindNames());
    EXPECT_EQ(T(back.GetAt(0)->m_strName), "Newer");

    // A file over the engine's size limit cannot be written: it keeps its bytes.
    std::string before = Read("Proxy.ini");
    Write("Proxy.ini", before);
    // The limit belongs to the profile engine and not to this writer, so it is put back before the
    // checks; otherwise later writes would be held to 8 bytes.
    size_t nOldMax = IniMaxFileSize();
    IniSetMaxFileSize(8);
    // Needs a fresh number: with an old one the text would be dropped, and Write would return TRUE
    // without trying the file.
    BOOL bWritten = writer.Write(Ini().c_str(), writer.NextCopy(), ProxyFileText(older));
    IniSetMaxFileSize(nOldMax);
    EXPECT_FALSE(bWritten);
    EXPECT_EQ(Read("Proxy.ini"), before);
    EXPECT_FALSE(WriteProxyFile("", ProxyFileText(older))) << "no file is no win.ini";
}

TEST_F(ProxyFileTest, TenThousandItemsLoadAndSave)
{
    std::string text = "[Proxy]\r\nCategoryName=Many\r\n";
    // The two last parts of the address come from k, so each one differs: k = 10000 gives
    // 10.0.39.16. Item k sits at index k - 1, which is why index 9999 is "P10000".
    for (int k = 1; k <= 10000; k++)
        text += "proxy" + std::to_string(k) + "=10.0." + std::to_string(k / 256) + "." + std::to_string(k % 256) +
                ":80\r\nalias" + std::to_string(k) + "=P" + std::to_string(k) + "\r\n";
    Write("Proxy.ini", text);
    CProxyList list;
    list.Load(Ini().c_str(), "", ProxyKindNames());
    ASSERT_EQ(list.GetAt(0)->GetSize(), 10000);
    EXPECT_EQ(T(list.GetAt(0)->GetAt(9999)->m_strName), "P10000");
    ASSERT_TRUE(list.Save(Ini().c_str()));
    CProxyList back;
    back.Load(Ini().c_str(), "", ProxyKindNames());
    EXPECT_EQ(Describe(back), Describe(list));
}

// ---- the list in memory

TEST(ProxyListTest, CopyIsDeepAndSkipsMissingCategories)
{
    CProxyList source;
    CProxyCategory* pServers = AddCategory(source, "S", 0, FALSE, "<local>");
    pServers->AddItem("a:1", "A", 1)->m_nMenuId = 7;
    // A null between two categories: Copy passes over it, so the copy has two entries where the
    // source has three.
    source.m_categories.push_back(nullptr);
    AddCategory(source, "T", 1, TRUE, "x");

    CProxyList copy;
    // What the target held before must be gone after Copy, not stand in front of the copied
    // categories.
    AddCategory(copy, "Replaced", 0, FALSE, "");
    copy.Copy(source);
    // Takes the null out of the source, as Describe cannot walk over it and the two lists would
    // not line up.
    source.m_categories.erase(source.m_categories.begin() + 1);
    EXPECT_EQ(Describe(copy), Describe(source));
    ASSERT_EQ(copy.GetSize(), 2);
    // Equal text is not enough: the categories and the items must be objects of their own, or a
    // change to one list would reach the other.
    EXPECT_NE(copy.GetAt(0), source.GetAt(0));
    EXPECT_NE(copy.GetAt(0)->GetAt(0), source.GetAt(0)->GetAt(0));
    // The menu id travels with the item, so a command number given out for the source finds the
    // matching item in the copy.
    EXPECT_EQ(copy.GetAt(0)->GetAt(0)->m_nMenuId, 7);

    // Changing the copy leaves the source as it was (the dialog's Cancel).
    copy.GetAt(0)->GetAt(0)->m_strAddress = "changed";
    copy.GetAt(0)->RemoveAll();
    EXPECT_EQ(T(source.GetAt(0)->GetAt(0)->m_strAddress), "a:1");
    CProxyList constructed(source);
    EXPECT_EQ(Describe(constructed), Describe(source));
}

// The translation flag decides first. FindCategory(FALSE) wants a category without the flag and
// with a type other than 0, so type 2 counts too; FindServerCategory wants type 0 without the
// flag. The first match in list order wins, so "S2" is not found.
TEST(ProxyListTest, FindsByKindAddressAndMenuId)
{
    CProxyList list;
    EXPECT_EQ(list.FindCategory(FALSE), nullptr);
    EXPECT_EQ(list.FindCategory(TRUE), nullptr);
    EXPECT_EQ(list.FindServerCategory(), nullptr);
    // A translation category with type 0 is still a translation category.
    CProxyCategory* pOddTranslation = AddCategory(list, "T0", 0, TRUE, "");
    CProxyCategory* pWeb = AddCategory(list, "W", 2, FALSE, "");
    CProxyCategory* pServer = AddCategory(list, "S", 0, FALSE, "");
    AddCategory(list, "S2", 0, FALSE, "");
    EXPECT_EQ(list.FindCategory(TRUE), pOddTranslation);
    EXPECT_EQ(list.FindCategory(FALSE), pWeb);
    EXPECT_EQ(list.FindServerCategory(), pServer);

    pServer->AddItem("Host:80", "Upper", 3);
    pServer->AddItem("host:80", "Lower", 3)->m_nMenuId = 4;
    EXPECT_EQ(pServer->FindItem("host:80"), 1) << "addresses differing in case differ";
    EXPECT_EQ(pServer->FindItem("HOST:80"), -1);
    // The same menu id in a later category, so the search below has two candidates and must stop
    // at "Lower".
    list.GetAt(3)->AddItem("z:1", "Z", 3)->m_nMenuId = 4;

    CProxyCategory* pFound = nullptr;
    int nCategory = -1;
    ProxyItem* pItem = list.FindItemByMenuId(4, &pFound, &nCategory);
    ASSERT_NE(pItem, nullptr);
    EXPECT_EQ(T(pItem->m_strName), "Lower") << "the first in list order";
    EXPECT_EQ(pFound, pServer);
    // An index into the whole list, with the translation and web categories before it counted.
    EXPECT_EQ(nCategory, 2);
    // Both out parameters may be left out, and an id no item has gives null.
    EXPECT_EQ(list.FindItemByMenuId(5), nullptr);
}
