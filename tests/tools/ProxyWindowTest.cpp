// Proxies on the test host's frame: the proxy-server and web-proxy drop-downs
// read back item by item, their commands switching the proxy in use (handed
// to a faked system option), Internet Explorer's proxy from a scratch value of
// the test prefix's registry, the web proxy reloading a loopback page or
// serving one Go, the lists saved in the background, and proxies offered by
// pages asked about one at a time. No test leaves Internet Settings changed.
#include "pages/BarsPageSuite.h"

#include "app/AppMessages.h"
#include "app/PellbrookApp.h"
#include "chrome/AddressBar.h"
#include "chrome/OwnerDrawMenu.h"
#include "res/resource.h"
#include "support/TempFolder.h"
#include "tools/core/ProxyList.h"

#include <fstream>
#include <map>
#include <sstream>

using HtmlViewTestHost::PumpUntil;

namespace {

const char kInternetSettings[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
const int kMessageBoxText = 0xFFFF;

struct ProxyCall {
    BOOL bProxy;
    std::string server, byPass;
    bool operator==(const ProxyCall& o) const { return bProxy == o.bProxy && server == o.server && byPass == o.byPass; }
};
std::ostream& operator<<(std::ostream& os, const ProxyCall& c)
{
    return os << (c.bProxy ? "proxy " : "direct ") << c.server << " | " << c.byPass;
}
std::vector<ProxyCall> g_calls;
BOOL g_bOptionSet = TRUE;

BOOL FakeSetInternetProxy(BOOL bProxy, LPCTSTR lpszServer, LPCTSTR lpszByPass)
{
    g_calls.push_back({bProxy, bProxy ? lpszServer : "", bProxy ? lpszByPass : ""});
    return g_bOptionSet;
}

// What the faked system answers when asked for the proxy in force.
std::string g_queriedServer, g_queriedByPass;
BOOL FakeQueryInternetProxy(CString& strServer, CString& strByPass)
{
    if (g_queriedServer.empty())
        return FALSE;
    strServer = g_queriedServer.c_str();
    strByPass = g_queriedByPass.c_str();
    return TRUE;
}

// Every value of the Internet Settings key, by name: type and bytes.
std::map<std::string, std::string> InternetSettingsValues()
{
    std::map<std::string, std::string> values;
    HKEY hKey = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, kInternetSettings, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return values;
    for (DWORD i = 0;; i++) {
        char name[512];
        DWORD cchName = sizeof name;
        BYTE data[4096];
        DWORD cbData = sizeof data;
        DWORD dwType = 0;
        if (::RegEnumValueA(hKey, i, name, &cchName, nullptr, &dwType, data, &cbData) != ERROR_SUCCESS)
            break;
        values[name] = std::to_string(dwType) + ":" + std::string((const char*)data, cbData);
    }
    ::RegCloseKey(hKey);
    return values;
}

void WriteStringValue(const char* pszName, const std::string& typeAndData)
{
    HKEY hKey = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, kInternetSettings, 0, nullptr, 0, KEY_WRITE, nullptr, &hKey, nullptr) !=
        ERROR_SUCCESS)
        return;
    size_t nColon = typeAndData.find(':');
    std::string data = typeAndData.substr(nColon + 1);
    ::RegSetValueExA(hKey, pszName, 0, (DWORD)std::stoul(typeAndData.substr(0, nColon)), (const BYTE*)data.data(),
                     (DWORD)data.size());
    ::RegCloseKey(hKey);
}

// What a user sees of a menu, item by item: "id text" with "*" for a check,
// "-" for a separator, "[text" ... "]" around a sub-menu.
std::vector<std::string> MenuLines(HMENU hMenu)
{
    std::vector<std::string> lines;
    int nCount = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; i++) {
        MENUITEMINFOA mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_SUBMENU | MIIM_DATA;
        if (!::GetMenuItemInfoA(hMenu, (UINT)i, TRUE, &mii)) {
            lines.push_back("?");
            continue;
        }
        auto* pItem = reinterpret_cast<COwnerDrawItem*>(mii.dwItemData);
        std::string text = (mii.fType & MFT_OWNERDRAW) && pItem && pItem->m_pszText ? pItem->m_pszText : "";
        if (mii.fType & MFT_SEPARATOR) {
            lines.push_back("-");
        } else if (mii.hSubMenu) {
            lines.push_back("[" + text);
            for (const std::string& line : MenuLines(mii.hSubMenu))
                lines.push_back("  " + line);
            lines.push_back("]");
        } else {
            lines.push_back(std::to_string(mii.wID) + " " + text + ((mii.fState & MFS_CHECKED) ? "*" : ""));
        }
    }
    return lines;
}

struct ItemState : CCmdUI {
    int nCheck = -1;
    void SetCheck(int n) override { nCheck = n; }
    void Enable(BOOL) override {}
};

} // namespace

class ProxyWindowTest : public BarsPageSuite {
protected:
    static void SetUpTestSuite()
    {
        BarsPageSuite::SetUpTestSuite();
        // Wine writes "ProxyEnable" 0 the first time the Internet option is
        // asked for, as a prefix that a browser has used already holds it;
        // the check of every test is about what the program writes.
        CString strServer, strByPass;
        HtmlViewTestHost::MainFrame()->QueryWinInetProxy(strServer, strByPass);
    }
    void SetUp() override
    {
        BarsPageSuite::SetUp();
        m_settingsBefore = InternetSettingsValues();
        m_pfnOld = CMainFrame::s_pfnSetInternetProxy;
        CMainFrame::s_pfnSetInternetProxy = FakeSetInternetProxy;
        m_pfnOldQuery = CMainFrame::s_pfnQueryInternetProxy;
        m_bOldSet = m_pMain->m_bInternetProxySet;
        g_calls.clear();
        g_bOptionSet = TRUE;
        m_pMain->m_listProxy.RemoveAll();
        m_pMain->m_bEnableProxy = FALSE;
        m_pMain->m_strCurrentProxy.Empty();
        m_pMain->m_strCurrentProxyName.Empty();
        m_pMain->m_strProxyByPass = "<local>";
        m_pMain->m_strIEProxyServer.Empty();
        m_pMain->m_strIEProxyOverride.Empty();
        m_pMain->m_strDefaultWebProxy.Empty();
        m_pMain->m_nWebProxyMenuButton = 0;
        g_bProxyListChanged = FALSE;
        m_pMain->m_bSaveSettingsPending = FALSE;
        m_nOldMenuSize = m_pMain->m_nMenuSize;
        m_pMain->m_nMenuSize = 50;
    }
    void TearDown() override
    {
        CMainFrame::s_pfnSetInternetProxy = m_pfnOld;
        CMainFrame::s_pfnQueryInternetProxy = m_pfnOldQuery;
        m_pMain->m_bInternetProxySet = m_bOldSet;
        // Whatever the program did, the key holds what it held and the
        // test's own scratch values; then those go back too.
        std::map<std::string, std::string> expected = m_settingsBefore;
        for (const auto& scratch : m_scratch)
            expected[scratch.first] = scratch.second;
        EXPECT_EQ(InternetSettingsValues(), expected) << "Internet Settings changed";
        for (const auto& scratch : m_scratch) {
            auto found = m_settingsBefore.find(scratch.first);
            if (found != m_settingsBefore.end()) {
                WriteStringValue(scratch.first.c_str(), found->second);
            } else {
                HKEY hKey = nullptr;
                if (::RegOpenKeyExA(HKEY_CURRENT_USER, kInternetSettings, 0, KEY_WRITE, &hKey) == ERROR_SUCCESS) {
                    ::RegDeleteValueA(hKey, scratch.first.c_str());
                    ::RegCloseKey(hKey);
                }
            }
        }
        EXPECT_EQ(InternetSettingsValues(), m_settingsBefore);
        m_pMain->m_listProxy.RemoveAll();
        m_pMain->m_bEnableProxy = FALSE;
        m_pMain->m_strCurrentProxy.Empty();
        m_pMain->m_strCurrentProxyName.Empty();
        m_pMain->m_strDefaultWebProxy.Empty();
        m_pMain->m_nWebProxyMenuButton = 0;
        m_pMain->m_nMenuSize = m_nOldMenuSize;
        g_bProxyListChanged = FALSE;
        m_pMain->m_bSaveSettingsPending = FALSE;
        BarsPageSuite::TearDown();
    }

    CProxyCategory* AddCategory(const char* name, int nType, BOOL bTranslation, const char* byPass = "")
    {
        CProxyCategory* pCategory = m_pMain->m_listProxy.Add(new CProxyCategory);
        pCategory->m_strName = name;
        pCategory->m_nProxyType = nType;
        pCategory->m_bTranslation = bTranslation;
        pCategory->m_strByPass = byPass;
        return pCategory;
    }
    std::vector<std::string> ProxyMenu()
    {
        COwnerDrawMenu menu;
        menu.CreatePopupMenu();
        m_pMain->BuildProxyMenu(&menu);
        return MenuLines(menu.m_hMenu);
    }
    std::vector<std::string> WebMenu(int nType)
    {
        COwnerDrawMenu menu;
        menu.CreatePopupMenu();
        m_pMain->BuildWebProxyMenu(&menu, nType);
        return MenuLines(menu.m_hMenu);
    }
    void Command(UINT nID) { m_pMain->SendMessage(WM_COMMAND, nID); }
    int Check(UINT nID)
    {
        ItemState state;
        state.m_nID = nID;
        m_pMain->OnCmdMsg(nID, (int)CN_UPDATE_COMMAND_UI, &state, nullptr);
        return state.nCheck;
    }
    // The text of the one box that run() shows, answered with nAnswer.
    std::string BoxText(const std::function<void()>& run, int nAnswer = IDOK)
    {
        std::string shown;
        WithBoxes(run, {[&](HWND h) {
                      shown = CModalScript::ItemText(h, kMessageBoxText);
                      CModalScript::Click(h, nAnswer);
                  }});
        return shown;
    }
    static std::string Lng(UINT nID)
    {
        CString s;
        s.LoadString(nID);
        return Text(s);
    }
    CPellbrookView* Open(const char* path)
    {
        std::string url = Url(path);
        CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, url.c_str(), nullptr, TRUE);
        return pFrame && pFrame->m_pView && WaitLoaded(pFrame->m_pView, url) ? pFrame->m_pView : nullptr;
    }
    bool ServerSaw(const std::string& prefix, const std::string& part)
    {
        return PumpUntil([&] {
            for (const auto& r : s_server->Requests()) {
                if (r.path.rfind(prefix, 0) == 0 && r.path.find(part) != std::string::npos)
                    return true;
            }
            return false;
        });
    }

    // A value of Internet Settings for this test only, put back afterwards.
    void SetScratchValue(const char* pszName, const char* pszValue)
    {
        std::string typeAndData = std::to_string(REG_SZ) + ":" + std::string(pszValue, strlen(pszValue) + 1);
        m_scratch[pszName] = typeAndData;
        WriteStringValue(pszName, typeAndData);
    }

    std::map<std::string, std::string> m_settingsBefore;
    std::map<std::string, std::string> m_scratch;
    CMainFrame::SetInternetProxy m_pfnOld = nullptr;
    CMainFrame::QueryInternetProxy m_pfnOldQuery = nullptr;
    BOOL m_bOldSet = FALSE;
    int m_nOldMenuSize = 0;
};

// ---- the proxy-server drop-down

TEST_F(ProxyWindowTest, TheProxyServerMenuReadsBackWithOneAndWithTwoCategories)
{
    SetScratchValue("ProxyServer", "127.0.0.1:3128");
    const std::string ie = "33059 " + Text(g_strIEProxyName) + "(127.0.0.1:3128)";
    AddCategory("Web", 1, FALSE)->AddItem("http://w/?u=%s", "Not a server", 3);
    CProxyCategory* pServers = AddCategory("Servers", 0, FALSE);
    pServers->AddItem("10.0.0.1:80", "Alpha", 4);
    pServers->AddItem("--", "--", 3);
    pServers->AddItem("10.0.0.2:80", "Beta", 9);
    m_pMain->m_bEnableProxy = TRUE;
    m_pMain->m_strCurrentProxy = "10.0.0.2:80";
    m_pMain->m_strCurrentProxyName = "Beta";

    EXPECT_EQ(ProxyMenu(), (std::vector<std::string>{"32829 Set Proxy...", "-", ie, "-", "25600 Alpha(Fast)", "-",
                                                     "25601 Beta(9)*"}));
    EXPECT_EQ(Text(m_pMain->m_strIEProxyServer), "127.0.0.1:3128") << "the menu reads the IE proxy";

    // Off: no check. Two categories: each a sub-menu, numbered on across them.
    m_pMain->m_bEnableProxy = FALSE;
    AddCategory("More", 0, FALSE)->AddItem("10.0.0.3:80", std::string(300, 'x').c_str(), 0);
    m_pMain->m_nMenuSize = 10;
    EXPECT_EQ(ProxyMenu(), (std::vector<std::string>{"32829 Set Proxy...", "-", ie, "-", "[Servers",
                                                     "  25600 Alpha(Fast)", "  -", "  25601 Beta(9)", "]", "[More",
                                                     "  25602 xxxxxxxxxx...(Invalid)", "]"}));
}

TEST_F(ProxyWindowTest, ChoosingAServerSwitchesItOnOffAndOnAgainWithItsCategorysByPass)
{
    AddCategory("First", 0, FALSE, "<local> *.first")->AddItem("10.0.0.1:80", "Alpha", 3);
    AddCategory("Second", 0, FALSE, "*.second")->AddItem("10.0.0.2:80", "Beta", 3);
    ProxyMenu();

    Command(ID_PROXY_SERVER_FIRST + 1);
    EXPECT_TRUE(m_pMain->m_bEnableProxy);
    EXPECT_EQ(Text(m_pMain->m_strCurrentProxyName), "Beta");
    EXPECT_EQ(g_calls, (std::vector<ProxyCall>{{TRUE, "10.0.0.2:80", "*.second"}}));
    EXPECT_EQ(Check(ID_TOOLS_PROXY_ENABLE_SERVER), 1);
    EXPECT_EQ(Check(ID_TOOLS_PROXY_USE_IE), 0);
    EXPECT_EQ(ProxyMenu()[8], "  25601 Beta(Normal)*") << "checked while on";

    Command(ID_PROXY_SERVER_FIRST + 1);
    EXPECT_FALSE(m_pMain->m_bEnableProxy) << "the proxy in use chosen again";
    Command(ID_PROXY_SERVER_FIRST + 1);
    EXPECT_TRUE(m_pMain->m_bEnableProxy) << "and once more";
    EXPECT_EQ(g_calls, (std::vector<ProxyCall>{{TRUE, "10.0.0.2:80", "*.second"},
                                               {FALSE, "", ""},
                                               {TRUE, "10.0.0.2:80", "*.second"}}));

    // A command no item holds does nothing; Enable Proxy Server toggles.
    Command(ID_PROXY_SERVER_FIRST + 7);
    EXPECT_EQ(g_calls.size(), 3u);
    Command(ID_TOOLS_PROXY_ENABLE_SERVER);
    EXPECT_FALSE(m_pMain->m_bEnableProxy);
    EXPECT_EQ(Check(ID_TOOLS_PROXY_ENABLE_SERVER), 0);
    EXPECT_EQ(g_calls.back(), (ProxyCall{FALSE, "", ""}));
}

TEST_F(ProxyWindowTest, UseIEProxyNeedsOneAndIsCheckedOnlyWhileOn)
{
    EXPECT_EQ(BoxText([&] { Command(ID_TOOLS_PROXY_USE_IE); }), "IE proxy server is empty !");
    EXPECT_TRUE(g_calls.empty());

    m_pMain->m_strIEProxyServer = "127.0.0.1:3128";
    m_pMain->m_strIEProxyOverride = "<local>;*.corp";
    Command(ID_TOOLS_PROXY_USE_IE);
    EXPECT_EQ(Text(m_pMain->m_strCurrentProxyName), Text(g_strIEProxyName));
    EXPECT_EQ(g_calls, (std::vector<ProxyCall>{{TRUE, "127.0.0.1:3128", "<local>;*.corp"}}));
    EXPECT_EQ(Check(ID_TOOLS_PROXY_USE_IE), 1);
    Command(ID_TOOLS_PROXY_ENABLE_SERVER);
    EXPECT_EQ(Check(ID_TOOLS_PROXY_USE_IE), 0) << "off: not in use";
    Command(ID_TOOLS_PROXY_USE_IE);
    EXPECT_TRUE(m_pMain->m_bEnableProxy) << "chosen while off: on";
    Command(ID_TOOLS_PROXY_USE_IE);
    EXPECT_FALSE(m_pMain->m_bEnableProxy) << "chosen while on: off";
}

TEST_F(ProxyWindowTest, ApplyingWithoutAProxyOrARefusedOptionIsTold)
{
    m_pMain->m_bEnableProxy = TRUE;
    EXPECT_EQ(BoxText([&] { m_pMain->ApplyProxy(); }), Lng(IDS_PROXY_SELECT_SERVER_FIRST));
    EXPECT_FALSE(m_pMain->m_bEnableProxy);
    EXPECT_EQ(g_calls, (std::vector<ProxyCall>{{FALSE, "", ""}})) << "off is direct";

    // Under Wine the option never fails: the seam says it did.
    g_bOptionSet = FALSE;
    m_pMain->m_strCurrentProxy = "10.0.0.1:80";
    m_pMain->m_strCurrentProxyName = "Alpha";
    std::string shown = BoxText([&] { Command(ID_TOOLS_PROXY_ENABLE_SERVER); });
    EXPECT_EQ(shown, "Fail to set proxy server. Please use Internet Option to try again.");
    EXPECT_TRUE(m_pMain->m_bEnableProxy) << "the new values stay";
    EXPECT_EQ(Text(m_pMain->m_strCurrentProxy), "10.0.0.1:80");
}

TEST_F(ProxyWindowTest, ReadIEProxyTakesTheRegistryAndReappliesWhileTheIEProxyIsInUse)
{
    SetScratchValue("ProxyServer", "127.0.0.9:8080");
    SetScratchValue("ProxyOverride", "<local>;*.scratch");
    m_pMain->m_strCurrentProxy = "10.0.0.1:80";
    m_pMain->m_strCurrentProxyName = "Alpha";
    m_pMain->ReadIEProxy();
    EXPECT_EQ(Text(m_pMain->m_strIEProxyServer), "127.0.0.9:8080");
    EXPECT_EQ(Text(m_pMain->m_strIEProxyOverride), "<local>;*.scratch");
    EXPECT_TRUE(g_calls.empty()) << "not in use: nothing applied";

    m_pMain->m_bEnableProxy = TRUE;
    m_pMain->m_strCurrentProxyName = g_strIEProxyName;
    m_pMain->ReadIEProxy();
    EXPECT_EQ(Text(m_pMain->m_strCurrentProxy), "127.0.0.9:8080");
    EXPECT_EQ(g_calls, (std::vector<ProxyCall>{{TRUE, "127.0.0.9:8080", "<local>;*.scratch"}}));
    CString strName;
    m_pMain->GetProxyDisplayName(strName, "127.0.0.9:8080");
    EXPECT_EQ(Text(strName), Text(g_strIEProxyName));
}

TEST_F(ProxyWindowTest, WithoutARegistryValueTheSystemsAnswerCountsOnlyUntilTheProgramSetsItsOwn)
{
    ASSERT_EQ(m_settingsBefore.count("ProxyServer"), 0u);
    CMainFrame::s_pfnQueryInternetProxy = FakeQueryInternetProxy;
    m_pMain->m_bInternetProxySet = FALSE;
    g_queriedServer = "10.9.9.9:80";
    g_queriedByPass = "<local>";
    m_pMain->ReadIEProxy();
    EXPECT_EQ(Text(m_pMain->m_strIEProxyServer), "10.9.9.9:80");
    EXPECT_EQ(Text(m_pMain->m_strIEProxyOverride), "<local>");

    AddCategory("Servers", 0, FALSE)->AddItem("10.0.0.1:80", "Alpha", 3);
    ProxyMenu();
    Command(ID_PROXY_SERVER_FIRST);
    // Asked now, the system gives back the program's own proxy.
    g_queriedServer = "10.0.0.1:80";
    g_queriedByPass = "";
    std::vector<std::string> menu = ProxyMenu();
    EXPECT_EQ(menu[2], "33059 " + Text(g_strIEProxyName) + "(10.9.9.9:80)");
    EXPECT_EQ(menu[4], "25600 Alpha(Normal)*");
    CString strName;
    m_pMain->GetProxyDisplayName(strName, "10.0.0.1:80");
    EXPECT_EQ(Text(strName), "Alpha");
    g_queriedServer.clear();
}

// ---- the web-proxy drop-down

TEST_F(ProxyWindowTest, TheWebProxyItemReloadsThePageThroughItsTemplate)
{
    CPellbrookView* pView = Open("/start.html");
    ASSERT_NE(pView, nullptr);
    std::string tmpl = Url("/second.html?u=");
    CProxyCategory* pWeb = AddCategory("Web", 1, FALSE);
    pWeb->AddItem(tmpl.c_str(), "Loop", 5);
    pWeb->AddItem("--", "--", 3);
    AddCategory("Trans", 1, TRUE)->AddItem("http://127.0.0.1:1/t?u=", "Tr", 1);
    EXPECT_EQ(WebMenu(2), (std::vector<std::string>{"32829 Set Proxy...", "-", "4608 Loop(Faster)", "-", "-",
                                                   "4352 Tr(Slower)"}));
    EXPECT_EQ(WebMenu(1), (std::vector<std::string>{"32829 Set Proxy...", "-", "4352 Tr(Slower)"}));

    s_server->ClearRequests();
    m_pMain->m_nWebProxyMenuButton = ID_TOOLS_PROXY_ENABLE_WEB;
    Command(ID_WEBPROXY_FIRST);
    EXPECT_TRUE(pView->m_bWebProxy);
    EXPECT_EQ(Text(m_pMain->m_strDefaultWebProxy), tmpl);
    EXPECT_TRUE(ServerSaw("/second.html?u=", "start.html")) << "the page through the template";
    EXPECT_EQ(WebMenu(0), (std::vector<std::string>{"32829 Set Proxy...", "-", "4608 Loop(Faster)*", "-"}));

    // Chosen again: off, and no other load.
    EXPECT_TRUE(PumpUntil([&] { return !pView->GetBusy(); }));
    size_t nRequests = s_server->Requests().size();
    m_pMain->m_nWebProxyMenuButton = ID_TOOLS_PROXY_ENABLE_WEB;
    Command(ID_WEBPROXY_FIRST);
    EXPECT_FALSE(pView->m_bWebProxy);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(s_server->Requests().size(), nRequests);
}

TEST_F(ProxyWindowTest, AWebProxyChosenFromGoServesThatNavigationOnly)
{
    CPellbrookView* pView = Open("/start.html");
    ASSERT_NE(pView, nullptr);
    AddCategory("Web", 1, FALSE)->AddItem(Url("/second.html?u=").c_str(), "Loop", 3);
    s_server->ClearRequests();
    SetComboEditText(m_pMain->m_pAddressCombo, U("/third.html"));
    m_pMain->m_nWebProxyMenuButton = 1;
    Command(ID_WEBPROXY_FIRST);
    EXPECT_TRUE(ServerSaw("/second.html?u=", "third.html"));
    EXPECT_FALSE(pView->m_bWebProxy) << "the page's own navigations go direct again";
    EXPECT_EQ(Text(m_pMain->m_strDefaultWebProxy), Url("/second.html?u="));
}

// ---- the lists

TEST_F(ProxyWindowTest, TheListsLoadFromTheUserFolderAndSaveInTheBackground)
{
    std::string folder;
    ASSERT_TRUE(MakeTempFolder("kvproxy", folder));
    CString strOldUser = theApp.m_strUserDir;
    theApp.m_strUserDir = (folder + "\\").c_str();
    m_pMain->m_strProxyByPass = "<local> *.frame";
    std::ofstream(folder + "\\Proxy.ini") << "[Proxy]\r\nCategoryName=Mine\r\nproxy1=10.0.0.1:80\r\nalias1=A\r\n";
    m_pMain->LoadProxyList();
    ASSERT_EQ(m_pMain->m_listProxy.GetSize(), 3);
    EXPECT_EQ(Text(m_pMain->m_listProxy.GetAt(0)->m_strByPass), "<local> *.frame");
    EXPECT_EQ(Text(m_pMain->m_listProxy.GetAt(1)->m_strName), Lng(IDS_PROXY_CATEGORY_WEB));
    EXPECT_EQ(Text(m_pMain->m_listProxy.GetAt(2)->m_strName), Lng(IDS_PROXY_CATEGORY_TRANSLATION));

    auto read = [&] {
        std::ifstream in(folder + "\\Proxy.ini", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    m_pMain->m_listProxy.GetAt(0)->AddItem("10.0.0.2:80", "Saved", 2);
    m_pMain->SaveProxyList();
    m_pMain->m_listProxy.GetAt(0)->RemoveAll();   // the writer has its own copy
    EXPECT_TRUE(PumpUntil([&] { return read().find("alias2=Saved") != std::string::npos; })) << read();
    EXPECT_NE(read().find("[Proxy2]\r\nCategoryName=" + Lng(IDS_PROXY_CATEGORY_TRANSLATION)), std::string::npos)
        << read();

    // A folder that is not there: the status bar says so.
    theApp.m_strUserDir = (folder + "\\none\\").c_str();
    m_pMain->SaveProxyList();
    theApp.m_strUserDir = strOldUser;
    MSG msg = {};
    bool bReported = false;
    DWORD dwEnd = ::GetTickCount() + 5000;
    while (!bReported && (LONG)(::GetTickCount() - dwEnd) < 0) {
        if (::PeekMessageA(&msg, m_pMain->m_hWnd, WM_SETMESSAGESTRING, WM_SETMESSAGESTRING, PM_REMOVE))
            bReported = msg.wParam == IDS_PROXY_SAVE_FAILED;
        else
            ::Sleep(10);
    }
    EXPECT_TRUE(bReported);
    RemoveTree(folder);
}

// ---- proxies offered by pages

TEST_F(ProxyWindowTest, APageOffersAProxyOneQuestionAtATime)
{
    m_pMain->m_bRunAddProxy = TRUE;
    CProxyCategory* pWeb = AddCategory("Web", 1, FALSE);
    AddCategory("Trans", 1, TRUE);
    std::string question, added;
    bool bFlagsWhileAsked = true;
    WithBoxes([&] { m_pMain->AddProxyFromPage("Loop", "http://127.0.0.1:1/?u=", 4, FALSE); },
              {[&](HWND h) {
                   question = CModalScript::ItemText(h, kMessageBoxText);
                   // The page asks again meanwhile: nothing, and no second box.
                   m_pMain->AddProxyFromPage("Again", "http://127.0.0.1:2/?u=", 3, FALSE);
                   bFlagsWhileAsked = g_bProxyListChanged || m_pMain->m_bSaveSettingsPending;
                   CModalScript::Click(h, IDYES);
               },
               [&](HWND h) {
                   added = CModalScript::ItemText(h, kMessageBoxText);
                   CModalScript::Click(h, IDOK);
               }});
    EXPECT_NE(question.find(Lng(IDS_PROXY_ADD_QUESTION)), std::string::npos) << question;
    EXPECT_NE(question.find("Loop"), std::string::npos) << question;
    EXPECT_NE(question.find("http://127.0.0.1:1/?u="), std::string::npos) << question;
    EXPECT_FALSE(bFlagsWhileAsked) << "nothing changed before the answer";
    EXPECT_EQ(added, "The proxy is added successfully.");
    ASSERT_EQ(pWeb->GetSize(), 1);
    EXPECT_EQ(Text(pWeb->GetAt(0)->m_strName), "Loop");
    EXPECT_EQ(pWeb->GetAt(0)->m_nSpeed, 4);
    EXPECT_TRUE(g_bProxyListChanged);
    EXPECT_TRUE(m_pMain->m_bSaveSettingsPending);

    // No question for an address the category has, or after a No; no flags either.
    struct Case {
        const char* address;
        BOOL bTranslation;
        int nAnswer;
    };
    const Case cases[] = {{"http://127.0.0.1:1/?u=", FALSE, 0}, {"http://127.0.0.1:3/?u=", TRUE, IDNO}};
    for (const Case& c : cases) {
        g_bProxyListChanged = FALSE;
        m_pMain->m_bSaveSettingsPending = FALSE;
        bool bAsked = false;
        CModalScript script;
        script.Then([&] { return CModalScript::FindOwnedBox(m_pMain->m_hWnd) != nullptr; },
                    [&] {
                        bAsked = true;
                        CModalScript::Click(CModalScript::FindOwnedBox(m_pMain->m_hWnd), IDNO);
                    });
        script.Start(3000);
        m_pMain->AddProxyFromPage("Name", c.address, 3, c.bTranslation);
        script.Stop();
        EXPECT_EQ(bAsked, c.nAnswer != 0) << c.address;
        EXPECT_FALSE(g_bProxyListChanged) << c.address;
        EXPECT_FALSE(m_pMain->m_bSaveSettingsPending) << c.address;
    }
    EXPECT_EQ(pWeb->GetSize(), 1);
    EXPECT_EQ(m_pMain->m_listProxy.FindCategory(TRUE)->GetSize(), 0);

    // An address with a secret is refused by the proxy's name alone.
    std::string refused =
        BoxText([&] { m_pMain->AddProxyFromPage("Secret one", "http://user:pa55word@127.0.0.1:4/?u=", 3, FALSE); });
    EXPECT_NE(refused.find(Lng(IDS_PROXY_CREDENTIALS_REFUSED)), std::string::npos) << refused;
    EXPECT_NE(refused.find("Secret one"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("pa55word"), std::string::npos) << refused;
    EXPECT_EQ(pWeb->GetSize(), 1);
    EXPECT_FALSE(g_bProxyListChanged);
}

// ---- the Tools menu

TEST_F(ProxyWindowTest, ToolsProxyHoldsTheProxyCommands)
{
    HMENU hMenu = ::LoadMenuA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_NE(hMenu, nullptr);
    HMENU hTools = ::GetSubMenu(hMenu, 5);
    std::vector<UINT> ids;
    for (int i = 0; i < ::GetMenuItemCount(hTools); i++) {
        HMENU hSub = ::GetSubMenu(hTools, i);
        if (hSub && ::GetMenuItemID(hSub, 0) == ID_TOOLS_PROXY_ENABLE_SERVER) {
            for (int j = 0; j < ::GetMenuItemCount(hSub); j++)
                ids.push_back(::GetMenuItemID(hSub, j));
        }
    }
    // The positions other code relies on are where they were.
    EXPECT_EQ(::GetMenuItemID(::GetSubMenu(hTools, 15), 0), (UINT)ID_TOOLS_SEARCH_SET_ENGINE);
    EXPECT_EQ(::GetMenuItemID(::GetSubMenu(hTools, 10), 0), (UINT)ID_TOOLS_ADFILTER_POPUP);
    ::DestroyMenu(hMenu);
    EXPECT_EQ(ids, (std::vector<UINT>{ID_TOOLS_PROXY_ENABLE_SERVER, ID_TOOLS_PROXY_USE_IE, 0, ID_TOOLS_PROXY_SET,
                                      ID_TOOLS_PROXY_IMPORT, ID_TOOLS_PROXY_EXPORT}));
}
