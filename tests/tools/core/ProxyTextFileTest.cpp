/*
 * Covers proxies kept as lines of text and the rules behind the proxy dialog. The text tests parse
 * a line, import it into a category and write a category out again, and check that an address
 * comes back as it was stored. An import changes the item that has the same address or adds a new
 * one, and counts what it did with the lines. The dialog tests find a free category name, pick the
 * chosen server category and merge a dialog's result into the current ProxyState.
 */
#include "tools/core/ProxyDialogRules.h"
#include "tools/core/ProxyTextFile.h"

#include "support/CStringText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Puts address, name and speed of the items into one string, so that a single comparison covers
// both their values and their order.
std::string Items(const CProxyCategory& category)
{
    std::string s;
    for (const ProxyItem* p : category.m_items)
        s += Text(p->m_strAddress) + "|" + Text(p->m_strName) + "|" + std::to_string(p->m_nSpeed) + ";";
    return s;
}

} // namespace

TEST(ProxyTextLineTest, FieldsKindsNamesAndSpeeds)
{
    struct Case {
        const char* line;
        const char* address;  // the stored address
        const char* name;     // the name an import gives
        int speed;
    } cases[] = {
        {"10.0.0.1:8080", "10.0.0.1:8080", "10.0.0.1:8080", 3},
        {"10.0.0.1:8080@HTTP#Office", "10.0.0.1:8080", "Office", 3},
        {"10.0.0.1:1080@SOCKS#Home", "socks=10.0.0.1:1080", "Home", 3},
        // The default kind is "HTTP" exactly; "http" is another kind.
        {"10.0.0.1:80@http#Lower", "http=10.0.0.1:80", "Lower", 3},
        {"10.0.0.1:80@HTTPS", "https=10.0.0.1:80", "10.0.0.1:80", 3},
        {"   10.0.0.2:3128&5#Slow", "10.0.0.2:3128", "Slow", 0},
        {"10.0.0.2:3128&6#Six", "10.0.0.2:3128", "Six", 3},
        {"10.0.0.2:3128$x&1@SOCKS#All", "socks=10.0.0.2:3128", "All", 0},
        // An empty field takes the rest of the line, and the line ends there.
        {"10.0.0.3:80@#Name", "#name=10.0.0.3:80", "10.0.0.3:80", 3},
        {"10.0.0.3:80#N&&5", "10.0.0.3:80", "N", 0},
        {"10.0.0.3:80&#Name&2", "10.0.0.3:80", "10.0.0.3:80", 0},
        {"10.0.0.4:80@", "10.0.0.4:80", "10.0.0.4:80", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ProxyTextLine line = ParseProxyTextLine(c.line);
        // The address is checked here from the parser and once more below from the imported item,
        // so the two ways cannot drift apart.
        EXPECT_EQ(Text(ProxyStoredAddress(line)), c.address);
        CProxyCategory category;
        ProxyImportCounts counts = ImportProxyText(c.line, category);
        ASSERT_EQ(counts.nAdded, 1);
        EXPECT_EQ(Items(category), std::string(c.address) + "|" + c.name + "|" + std::to_string(c.speed) + ";");
    }
}

TEST(ProxyTextLineTest, WrittenLinesReadBackToTheSameStoredAddress)
{
    // An '=' in first place has no kind before it, so it stays part of the address and the line
    // says HTTP. An empty name still writes its '#'. A separator gives an empty line.
    struct Case {
        const char* address;
        const char* name;
        const char* line;
    } cases[] = {
        {"socks=10.0.0.1:1080", "Home", "10.0.0.1:1080@SOCKS#Home"},
        {"10.0.0.1:8080", "Office", "10.0.0.1:8080@HTTP#Office"},
        {"=10.0.0.5:80", "Odd", "=10.0.0.5:80@HTTP#Odd"},
        {"https=h.test:443", "", "h.test:443@HTTPS#"},
        {"--", "--", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        ProxyItem item;
        item.m_strAddress = c.address;
        item.m_strName = c.name;
        EXPECT_EQ(Text(FormatProxyTextLine(item)), c.line);
        // The separator's line holds no address to read back.
        if (!*c.line)
            continue;
        EXPECT_EQ(Text(ProxyStoredAddress(ParseProxyTextLine(c.line))), c.address);
    }
    // A whole category out and back in: nothing added twice, every address the same.
    CProxyCategory source;
    source.AddItem("socks=10.0.0.1:1080", "Home", 3);
    source.AddItem("--", "--", 3);
    // Speed 0 is not written to the line, so this item comes back with the default 3 in the last
    // check.
    source.AddItem("10.0.0.1:8080", "Office", 0);
    std::string text = ExportProxyText(source);
    EXPECT_EQ(text, "10.0.0.1:1080@SOCKS#Home\r\n10.0.0.1:8080@HTTP#Office\r\n");
    CProxyCategory target;
    ImportProxyText(text, target);
    // The second import finds both addresses and only updates them, which is what keeps the list
    // at two items.
    ProxyImportCounts again = ImportProxyText(text, target);
    EXPECT_EQ(again.nAdded, 0);
    EXPECT_EQ(again.nUpdated, 2);
    EXPECT_EQ(Items(target), "socks=10.0.0.1:1080|Home|3;10.0.0.1:8080|Office|3;");
}

TEST(ProxyTextImportTest, KnownAddressesTakeNameAndSpeedAndOddLinesAreSkippedWithoutLoss)
{
    CProxyCategory category;
    category.AddItem("10.0.0.1:80", "Old", 5);
    category.AddItem("Socks=10.0.0.9:1", "Case", 4);
    // The s at the end makes this a std::string, which keeps the NUL in the middle; a plain
    // literal would end the text there. The NUL ends only its own line, so "garbage" is lost and
    // the long line after it is still read.
    std::string text = "10.0.0.1:80&5#New\r\n"
                       "\r\n"
                       "   \n"
                       "@#$&\r\n"
                       "#NoAddress&5\r\n"
                       "10.0.0.9:1@SOCKS#Other\r\n"  // socks= differs from Socks= in case: a new item
                       "\x01\x02\xff\xfe\r\n"
                       "10.0.0.7:80\0garbage\r\n"s;
    // The last line has no line end and must count all the same.
    text += std::string(100000, 'x') + "#Long";
    ProxyImportCounts counts = ImportProxyText(text, category);
    EXPECT_EQ(counts.nUpdated, 1);
    EXPECT_EQ(counts.nSkipped, 4);
    EXPECT_EQ(counts.nAdded, 4);
    ASSERT_EQ(category.GetSize(), 6);
    EXPECT_EQ(Text(category.GetAt(0)->m_strName), "New");
    EXPECT_EQ(category.GetAt(0)->m_nSpeed, 0);
    // The item stored with a capital "Socks=" is left alone, because addresses are compared with
    // their case.
    EXPECT_EQ(Text(category.GetAt(1)->m_strName), "Case");
    EXPECT_EQ(Text(category.GetAt(2)->m_strAddress), "socks=10.0.0.9:1");
    EXPECT_EQ(Text(category.GetAt(3)->m_strAddress), "\x01\x02\xff\xfe");
    EXPECT_EQ(Text(category.GetAt(4)->m_strAddress), "10.0.0.7:80");
    EXPECT_EQ(category.GetAt(5)->m_strAddress.GetLength(), 100000);
    EXPECT_EQ(Text(category.GetAt(5)->m_strName), "Long");
}

TEST(ProxyTextImportTest, LinesWithAUserNameOrPasswordAreRefused)
{
    struct Case {
        const char* line;
        bool refused;
    } cases[] = {
        {"user:secret@10.0.0.1:8080#Mine", true},
        {"user@proxy.test:3128", true},
        {"http://proxy.test:80@HTTP", false},
        {"10.0.0.1:80@socks=user:pw@h.test:1", true},
        {"10.0.0.1:1080@SOCKS#Home", false},
        {"10.0.0.1:80@HTTP#me@home", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CProxyCategory category;
        ProxyImportCounts counts = ImportProxyText(c.line, category);
        // A refused line is counted here and adds no item at all, not one with the user part cut
        // off.
        EXPECT_EQ(counts.nCredentials, c.refused ? 1 : 0);
        EXPECT_EQ(category.GetSize(), c.refused ? 0 : 1);
    }
    // Nor is one an older list still holds written out.
    CProxyCategory category;
    category.AddItem("http=user:pw@10.0.0.1:80", "Secret", 3);
    EXPECT_EQ(ExportProxyText(category), "");
}

// The plain name is taken if it is free; otherwise numbers are tried from 1 up and the first free
// one wins. With the plain name, 1 and 3 in use the result is 2, so a gap is filled.
TEST(ProxyCategoryNameTest, NewNamesCountUpPastEveryNameInUseIgnoringCase)
{
    EXPECT_EQ(Text(NewProxyCategoryName({"Web Proxy"}, "Proxy Server")), "Proxy Server");
    EXPECT_EQ(Text(NewProxyCategoryName({"proxy server"}, "Proxy Server")), "Proxy Server1");
    EXPECT_EQ(Text(NewProxyCategoryName({"Proxy Server", "PROXY SERVER1", "Proxy Server3"}, "Proxy Server")),
              "Proxy Server2");
}

// The index counts server categories only: "A" and "B" sit at 1 and 3 in the list but are 0 and 1
// here, and 2 is past the end. With -1 the name decides, compared with its case, and "Web" is not
// found as it is no server category.
TEST(ProxyCategoryNameTest, ChosenServerCategoryCountsOnlyProxyServerCategories)
{
    CProxyList list;
    auto add = [&](const char* name, int type, BOOL translation) {
        CProxyCategory* p = list.Add(new CProxyCategory);
        p->m_strName = name;
        p->m_nProxyType = type;
        p->m_bTranslation = translation;
        return p;
    };
    add("Web", 1, FALSE);
    CProxyCategory* pA = add("A", 0, FALSE);
    add("Trans", 1, TRUE);
    CProxyCategory* pB = add("B", 0, FALSE);
    EXPECT_EQ(ChosenServerCategory(list, 0, ""), pA);
    EXPECT_EQ(ChosenServerCategory(list, 1, ""), pB);
    EXPECT_EQ(ChosenServerCategory(list, 2, ""), nullptr);
    EXPECT_EQ(ChosenServerCategory(list, -1, "B"), pB);
    EXPECT_EQ(ChosenServerCategory(list, -1, "b"), nullptr);
    EXPECT_EQ(ChosenServerCategory(list, -1, "Web"), nullptr);
}

TEST(ProxyStateFromDialogTest, TheChosenProxyTrimmedWithItsOwnCategorysByPass)
{
    CProxyList list;
    CProxyCategory* pWeb = list.Add(new CProxyCategory);
    pWeb->m_nProxyType = 1;
    CProxyCategory* pA = list.Add(new CProxyCategory);
    pA->m_strByPass = "*.a.test";
    pA->AddItem("Proxy.A:80", "A", 3);
    CProxyCategory* pB = list.Add(new CProxyCategory);
    pB->m_strByPass = "<local> *.b.test";
    pB->AddItem("proxy.b:80", "B", 3);
    // The current name is "Old" and not this one, so the dialog's proxy is taken over; the next
    // test has the two names equal.
    const CString ie = "IE Proxy Server";
    ProxyState current;
    current.bEnable = FALSE;
    current.strCurrent = "old:1";
    current.strCurrentName = "Old";
    current.strByPass = "*.old";

    // Here the category is an index into the whole list, so 1 is the "*.a.test" category. If that
    // one does not hold the address, the others are searched, and if none does, the current
    // by-pass stays. "<local>" is added at the end only where it is missing: "*.a.test" becomes
    // "*.a.test <local>", while "<local> *.b.test" stays as it is.
    struct Case {
        const char* proxy;
        int category;
        const char* proxyAfter;
        const char* byPass;
    } cases[] = {
        {"  Proxy.A:80 ", 1, "Proxy.A:80", "*.a.test <local>"},  // case kept: lookups are exact
        {"proxy.b:80", 2, "proxy.b:80", "<local> *.b.test"},
        {"proxy.b:80", 1, "proxy.b:80", "<local> *.b.test"},     // the dialog's index does not hold it
        {"proxy.b:80", 7, "proxy.b:80", "<local> *.b.test"},     // a short list
        {"typed:1", 2, "typed:1", "*.old <local>"},              // no category holds it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proxy);
        ProxyDialogResult result;
        result.bEnable = TRUE;
        result.strProxy = c.proxy;
        result.nProxyCategory = c.category;
        ProxyStateAfterDialog after = ProxyStateFromDialog(current, result, list, ie);
        EXPECT_TRUE(after.state.bEnable);
        EXPECT_EQ(Text(after.state.strCurrent), c.proxyAfter);
        EXPECT_EQ(Text(after.state.strByPass), c.byPass);
        EXPECT_TRUE(after.bNameFromAddress);
        EXPECT_TRUE(after.bApply);
    }
    // With nothing to put "<local>" after, the result must be that word alone, without a blank in
    // front.
    current.strByPass.Empty();
    ProxyDialogResult none;
    none.strProxy = "";
    ProxyStateAfterDialog after = ProxyStateFromDialog(current, none, list, ie);
    EXPECT_FALSE(after.state.bEnable);
    EXPECT_EQ(Text(after.state.strCurrent), "");
    EXPECT_EQ(Text(after.state.strByPass), "<local>");
}

// The current name equals the IE name passed in, so the dialog's "other:1" is ignored in both
// calls. With the check unchanged there is nothing to apply.
TEST(ProxyStateFromDialogTest, WithTheBrowsersOwnProxyOnlyAChangedCheckCounts)
{
    CProxyList list;
    ProxyState current;
    current.bEnable = TRUE;
    current.strCurrent = "ie.test:8080";
    current.strCurrentName = "IE Proxy Server";
    current.strByPass = "*.ie";
    ProxyDialogResult result;
    result.bEnable = TRUE;
    result.strProxy = "other:1";
    ProxyStateAfterDialog same = ProxyStateFromDialog(current, result, list, "IE Proxy Server");
    EXPECT_FALSE(same.bApply);
    EXPECT_FALSE(same.bNameFromAddress);
    EXPECT_EQ(Text(same.state.strCurrent), "ie.test:8080");
    // Now the check differs from the current state: the change is to be applied, but address, name
    // and by-pass stay those of the browser's proxy.
    result.bEnable = FALSE;
    ProxyStateAfterDialog off = ProxyStateFromDialog(current, result, list, "IE Proxy Server");
    EXPECT_TRUE(off.bApply);
    EXPECT_FALSE(off.state.bEnable);
    EXPECT_EQ(Text(off.state.strCurrent), "ie.test:8080");
    EXPECT_EQ(Text(off.state.strCurrentName), "IE Proxy Server");
    EXPECT_EQ(Text(off.state.strByPass), "*.ie");
}
