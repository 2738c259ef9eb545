/*
 * Checks the menus made from a proxy list and what choosing an entry does. The server menu stores
 * a running number in each item and adds it to the first command id, and FindItemByMenuId leads
 * from the number back to the item. The web and translation menus use the item's index instead,
 * and WebProxyItemOf leads back. The command tests then change a ProxyState the way a chosen entry
 * would and look at the step to apply. Menus are plain vectors of entries, turned into text by the
 * two Describe functions, so no window is needed.
 */
#include "tools/core/ProxyMenuRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string T(const CString& s)
{
    return std::string((LPCTSTR)s);
}

CProxyCategory* AddCategory(CProxyList& list, const char* name, int nType, BOOL bTranslation, const char* byPass = "")
{
    CProxyCategory* pCategory = list.Add(new CProxyCategory);
    pCategory->m_strName = name;
    pCategory->m_nProxyType = nType;
    pCategory->m_bTranslation = bTranslation;
    pCategory->m_strByPass = byPass;
    return pCategory;
}

// "[Name" for a sub-menu, "]" for its end, "-" for a separator,
// "id name" with "*" for a check.
std::vector<std::string> Describe(const std::vector<ProxyMenuEntry>& entries)
{
    std::vector<std::string> lines;
    for (const ProxyMenuEntry& e : entries) {
        // The entry's kind tells which pointer is read: the category for the start of a sub-menu,
        // the item for an item, none for the other two.
        switch (e.kind) {
        case ProxyMenuEntry::BEGIN_SUBMENU:
            lines.push_back("[" + T(e.pCategory->m_strName));
            break;
        case ProxyMenuEntry::END_SUBMENU:
            lines.push_back("]");
            break;
        case ProxyMenuEntry::SEPARATOR:
            lines.push_back("-");
            break;
        case ProxyMenuEntry::ITEM:
            lines.push_back(std::to_string(e.nId) + " " + T(e.pItem->m_strName) + (e.bChecked ? "*" : ""));
            break;
        }
    }
    return lines;
}

std::vector<std::string> Describe(const std::vector<WebProxyMenuEntry>& entries)
{
    std::vector<std::string> lines;
    // This menu has no sub-menus, so one flag tells a separator from an item. A separator's item
    // is not read.
    for (const WebProxyMenuEntry& e : entries)
        lines.push_back(e.bSeparator ? "-" : std::to_string(e.nId) + " " + T(e.pItem->m_strName) + (e.bChecked ? "*" : ""));
    return lines;
}

// A state with the proxy on and an empty by-pass; tests that need it off or with a by-pass change
// that afterwards.
ProxyState On(const char* current, const char* name)
{
    ProxyState state;
    state.bEnable = TRUE;
    state.strCurrent = current;
    state.strCurrentName = name;
    return state;
}

} // namespace

TEST(ProxyServerMenuTest, OneCategoryGoesStraightInAndSeparatorsTakeNoNumber)
{
    CProxyList list;
    // A web category in front: the server menu leaves it out, and its item keeps menu id -1.
    AddCategory(list, "Web", 1, FALSE)->AddItem("http://w/", "NotAServer", 3);
    CProxyCategory* pServers = AddCategory(list, "Servers", 0, FALSE);
    pServers->AddItem("a:1", "A", 3);
    pServers->AddItem("--", "--", 3);
    pServers->AddItem("b:2", "B", 3);
    // Same address, other name: not the proxy in use.
    pServers->AddItem("b:2", "B again", 3);

    auto entries = ProxyServerMenu(list, On("b:2", "B"));
    // "A" gets number 0 and id 25600, the separator none, "B" number 1 and id 25601. The number is
    // therefore not the item's index: "B" is at index 2. The check needs both address and name to
    // match, so "B again" has none.
    EXPECT_EQ(Describe(entries), (std::vector<std::string>{"25600 A", "-", "25601 B*", "25602 B again"}));
    EXPECT_EQ(pServers->GetAt(2)->m_nMenuId, 1);
    EXPECT_EQ(pServers->GetAt(1)->m_nMenuId, -1);
    EXPECT_EQ(list.GetAt(0)->GetAt(0)->m_nMenuId, -1);
    CProxyCategory* pFound = nullptr;
    EXPECT_EQ(list.FindItemByMenuId(1, &pFound), pServers->GetAt(2));

    // The proxy in use is checked only while the proxy is on.
    ProxyState off = On("b:2", "B");
    off.bEnable = FALSE;
    EXPECT_EQ(Describe(ProxyServerMenu(list, off))[2], "25601 B");
}

// The numbers run on over the sub-menus, so "B" in the last category gets 1 and not 0 again. A
// server category without items still gets its sub-menu, while the translation category is left
// out.
TEST(ProxyServerMenuTest, TwoCategoriesAreSubMenusNumberedOnAcrossThem)
{
    CProxyList list;
    AddCategory(list, "First", 0, FALSE)->AddItem("a:1", "A", 3);
    AddCategory(list, "Translation", 1, TRUE)->AddItem("t", "T", 3);
    AddCategory(list, "Empty", 0, FALSE);
    AddCategory(list, "Second", 0, FALSE)->AddItem("b:2", "B", 3);
    // A number left from an earlier build is taken back.
    list.GetAt(1)->GetAt(0)->m_nMenuId = 1;

    auto entries = ProxyServerMenu(list, On("a:1", "A"));
    EXPECT_EQ(Describe(entries),
              (std::vector<std::string>{"[First", "25600 A*", "]", "[Empty", "]", "[Second", "25601 B", "]"}));
    // Without the reset, the translation item would still hold number 1 and, being earlier in the
    // list, be found in place of "B".
    EXPECT_EQ(list.FindItemByMenuId(1), list.GetAt(3)->GetAt(0));
    CProxyList none;
    EXPECT_TRUE(ProxyServerMenu(none, ProxyState()).empty());
}

// The range holds 512 commands, numbers 0 to 511. The item at index 512 and those after it get no
// entry and menu id -1, so no command can reach them, yet the list keeps all 600.
TEST(ProxyServerMenuTest, PastTheCommandRangeItemsStayInTheListWithoutAnItem)
{
    CProxyList list;
    CProxyCategory* pServers = AddCategory(list, "Many", 0, FALSE);
    for (int i = 0; i < 600; i++)
        pServers->AddItem(CString(("h" + std::to_string(i) + ":80").c_str()), "P", 3);
    auto entries = ProxyServerMenu(list, ProxyState());
    // One category brings no sub-menu entries, so the size is the number of items shown.
    ASSERT_EQ(entries.size(), 512u);
    EXPECT_EQ(entries.back().nId, (UINT)ID_PROXY_SERVER_LAST);
    EXPECT_EQ(pServers->GetSize(), 600);
    EXPECT_EQ(pServers->GetAt(512)->m_nMenuId, -1);
    EXPECT_EQ(list.FindItemByMenuId(512), nullptr);
}

TEST(WebProxyMenuTest, KindsIdsSeparatorsChecksAndCaps)
{
    CProxyList list;
    AddCategory(list, "Server", 0, FALSE)->AddItem("s:1", "S", 3);
    CProxyCategory* pWeb = AddCategory(list, "Web", 1, FALSE);
    pWeb->AddItem("http://w1/?u=%s", "W1", 3);
    pWeb->AddItem("--", "--", 3);
    pWeb->AddItem("http://w2/", "W2", 3);
    // Only the first category of a kind is shown, so this item must appear in no menu.
    AddCategory(list, "Second web", 1, FALSE)->AddItem("http://never/", "Never", 3);
    CProxyCategory* pTrans = AddCategory(list, "Trans", 1, TRUE);
    pTrans->AddItem("http://t1/", "T1", 3);

    struct Case {
        int nType;
        const char* inUse;
        std::vector<std::string> expected;
    };
    // Type 0 is the web menu, 1 the translation menu and 2 both, with a separator between them.
    // Ids are the first id plus the item's index, and here a separator does use up an index: "W2"
    // at index 2 gets 4608 + 2 = 4610.
    const Case cases[] = {
        {0, "http://w2/", {"4608 W1", "-", "4610 W2*"}},
        {1, "", {"4352 T1"}},
        {2, "http://t1/", {"4608 W1", "-", "4610 W2", "-", "4352 T1*"}},
        {2, "", {"4608 W1", "-", "4610 W2", "-", "4352 T1"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(WebProxyMenu(list, c.nType, c.inUse)), c.expected) << c.nType << " " << c.inUse;

    // Commands find their items; a separator's index or one past the list none.
    EXPECT_EQ(WebProxyItemOf(list, 4610), pWeb->GetAt(2));
    EXPECT_EQ(WebProxyItemOf(list, 4352), pTrans->GetAt(0));
    // 4609 is the index of the separator, 4353 lies one past the single translation item and 4351
    // below the translation range.
    EXPECT_EQ(WebProxyItemOf(list, 4609), nullptr);
    EXPECT_EQ(WebProxyItemOf(list, 4353), nullptr);
    EXPECT_EQ(WebProxyItemOf(list, 4351), nullptr);

    // Past 256 items a translation item would take a web command: none do.
    for (int i = 1; i < 300; i++)
        pTrans->AddItem(CString(("http://t" + std::to_string(i + 1) + "/").c_str()), "T", 3);
    // The category now has 300 items. The translation ids start at 4352, so the 256th item takes
    // 4607 and the next would take 4608, the first web command.
    auto entries = WebProxyMenu(list, 1, "");
    ASSERT_EQ(entries.size(), 256u);
    EXPECT_EQ(entries.back().nId, (UINT)ID_TRANSPROXY_LAST);
    EXPECT_EQ(WebProxyItemOf(list, ID_WEBPROXY_FIRST), pWeb->GetAt(0));
}

TEST(ProxyTextsTest, SpeedMenuAndDisplayNames)
{
    // Returns the id it was asked for as text, so the checks see which string a speed leads to:
    // speed 0 asks for 769 and speed 5 for 774.
    auto load = [](UINT id) { return CString(("s" + std::to_string(id)).c_str()); };
    EXPECT_EQ(T(ProxySpeedText(0, load)), "s769");
    EXPECT_EQ(T(ProxySpeedText(5, load)), "s774");
    EXPECT_EQ(T(ProxySpeedText(6, load)), "6") << "another string's id is never shown";
    EXPECT_EQ(T(ProxySpeedText(-1, load)), "-1");
    EXPECT_EQ(T(ProxyMenuText("Near", "Fast")), "Near(Fast)");
    IEProxy ie;
    ie.strServer = "ie:8080";
    ie.strName = "IE Proxy Server";
    EXPECT_EQ(T(IEProxyMenuText(ie)), "IE Proxy Server(ie:8080)");

    CProxyList list;
    AddCategory(list, "Web", 1, FALSE)->AddItem("w:1", "Web first", 3);
    AddCategory(list, "S", 0, FALSE)->AddItem("w:1", "Server second", 3);
    // Has the same address as the IE proxy but is never named, because the IE proxy is looked at
    // before the list.
    list.GetAt(1)->AddItem("ie:8080", "Shadowed", 3);
    struct Case {
        const char* address;
        const char* name;
    };
    // An empty address has an empty name. After the IE proxy the list is searched in order, over
    // categories of each kind, so "w:1" finds the web item before the server one. Case counts, and
    // an address found nowhere is its own name.
    const Case cases[] = {
        {"", ""}, {"ie:8080", "IE Proxy Server"}, {"w:1", "Web first"}, {"W:1", "W:1"}, {"none:1", "none:1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(T(ProxyDisplayName(list, c.address, ie)), c.name) << c.address;
}

TEST(ProxyCommandsTest, ChoosingAServerSwitchesOffOnlyWhileOn)
{
    CProxyCategory category;
    category.m_strByPass = "<local> *.lan";
    ProxyItem item;
    item.m_strAddress = "a:1";
    item.m_strName = "A";
    // Starts on with another proxy, so the first choice is a change of server and must not switch
    // the proxy off.
    ProxyState state = On("z:9", "Z");
    state.strByPass = "old";

    ChooseProxyServer(state, item, category);
    EXPECT_TRUE(state.bEnable);
    EXPECT_EQ(T(state.strCurrent), "a:1");
    EXPECT_EQ(T(state.strCurrentName), "A");
    EXPECT_EQ(T(state.strByPass), "<local> *.lan") << "the chosen proxy's category's";
    ChooseProxyServer(state, item, category);
    EXPECT_FALSE(state.bEnable) << "the proxy in use chosen again: off";
    // Switching off keeps the address; that is how the third call can switch the same proxy on
    // again.
    EXPECT_EQ(T(state.strCurrent), "a:1");
    ChooseProxyServer(state, item, category);
    EXPECT_TRUE(state.bEnable) << "once more: on again";
}

TEST(ProxyCommandsTest, UseIEAndTheApplyStep)
{
    IEProxy ie;
    ie.strName = "IE";
    ProxyState state = On("a:1", "A");
    // Without an IE server the state stays as it was: still on, still with "a:1".
    EXPECT_EQ(ChooseIEProxy(state, ie), USE_IE_EMPTY);
    EXPECT_EQ(T(state.strCurrent), "a:1");

    ie.strServer = "ie:80";
    ie.strOverride = "<local>;*.corp";
    EXPECT_FALSE(IsIEProxyInUse(state, ie));
    EXPECT_EQ(ChooseIEProxy(state, ie), USE_IE_ON);
    EXPECT_EQ(T(state.strCurrent), "ie:80");
    // The override is taken over as it stands, with its semicolons.
    EXPECT_EQ(T(state.strByPass), "<local>;*.corp");
    EXPECT_TRUE(IsIEProxyInUse(state, ie));
    EXPECT_EQ(ChooseIEProxy(state, ie), USE_IE_OFF);
    EXPECT_FALSE(state.bEnable);
    EXPECT_FALSE(IsIEProxyInUse(state, ie)) << "the check needs the proxy on";

    struct Case {
        BOOL bEnable;
        const char* current;
        const char* ieServer;
        ProxyApplyStep step;
        BOOL bEnableAfter;
        const char* currentAfter;
    };
    // A proxy that is off is applied as a direct connection, whatever servers are known. One that
    // is on without an address borrows the IE server; if there is none either, the result asks for
    // a server and the proxy is switched off.
    const Case cases[] = {
        {FALSE, "", "", PROXY_APPLY_DIRECT, FALSE, ""},
        {FALSE, "a:1", "ie:80", PROXY_APPLY_DIRECT, FALSE, "a:1"},
        {TRUE, "a:1", "ie:80", PROXY_APPLY_SERVER, TRUE, "a:1"},
        {TRUE, "", "ie:80", PROXY_APPLY_SERVER, TRUE, "ie:80"},
        {TRUE, "", "", PROXY_APPLY_NEED_SERVER, FALSE, ""},
    };
    for (const Case& c : cases) {
        ProxyState s = On(c.current, "N");
        s.bEnable = c.bEnable;
        // ie is shared by the cases, so its server is set anew in each, also to empty.
        ie.strServer = c.ieServer;
        EXPECT_EQ(PrepareProxyApply(s, ie), c.step) << c.current << "/" << c.ieServer;
        EXPECT_EQ(s.bEnable, c.bEnableAfter);
        EXPECT_EQ(T(s.strCurrent), c.currentAfter);
    }
}

TEST(ProxyCommandsTest, WebProxyChoice)
{
    CProxyList list;
    CProxyCategory* pWeb = AddCategory(list, "Web", 1, FALSE);
    pWeb->AddItem("http://w/?u=%s", "W", 3);
    pWeb->AddItem("--", "--", 3);
    AddCategory(list, "Trans", 1, TRUE)->AddItem("http://t/", "T", 3);

    struct Case {
        UINT nId;
        BOOL bOn;
        const char* inUse;
        WebProxyChoice::Action action;
        const char* tmpl;
    };
    // The same template chosen while on switches off and returns an empty template; chosen while
    // off it switches on. Another template while on is a change, also from web to translation.
    // 4609 is the separator and 4700 lies past the last web item, so neither does anything.
    const Case cases[] = {
        {4608, FALSE, "", WebProxyChoice::ON, "http://w/?u=%s"},
        {4608, TRUE, "http://w/?u=%s", WebProxyChoice::OFF, ""},
        {4608, FALSE, "http://w/?u=%s", WebProxyChoice::ON, "http://w/?u=%s"},
        {4608, TRUE, "http://t/", WebProxyChoice::ON, "http://w/?u=%s"},
        {4352, TRUE, "http://w/?u=%s", WebProxyChoice::ON, "http://t/"},
        {4609, FALSE, "", WebProxyChoice::NONE, ""},
        {4700, FALSE, "", WebProxyChoice::NONE, ""},
    };
    for (const Case& c : cases) {
        WebProxyChoice choice = ChooseWebProxy(list, c.nId, c.bOn, c.inUse);
        EXPECT_EQ(choice.action, c.action) << c.nId << " " << c.inUse;
        EXPECT_EQ(T(choice.strTemplate), c.tmpl) << c.nId;
    }
    // An empty address and "about:blank" are not loaded again through the web proxy; an http
    // address is.
    EXPECT_FALSE(ReloadsThroughWebProxy(""));
    EXPECT_FALSE(ReloadsThroughWebProxy("about:blank"));
    EXPECT_TRUE(ReloadsThroughWebProxy("http://a/"));
}
