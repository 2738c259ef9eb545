// What the proxy menus hold and what their commands change: the proxy-server
// drop-down with its running numbers, the web and translation drop-down, the
// proxy in use as the commands switch it, and the texts the menus show.
// Nothing here needs a window; the main frame builds the menus from it.
#pragma once

#include "tools/core/ProxyList.h"

#include <functional>
#include <vector>

// How many proxy servers get a command (25600-26111), and how many items of
// the first web and the first translation category (4608-4863, 4352-4607).
// The rest keep their place in the list and the file but get no item.
#define PROXY_SERVER_COMMAND_COUNT (ID_PROXY_SERVER_LAST - ID_PROXY_SERVER_FIRST + 1)
#define WEBPROXY_COMMAND_COUNT (ID_WEBPROXY_LAST - ID_WEBPROXY_FIRST + 1)
#define TRANSPROXY_COMMAND_COUNT (ID_TRANSPROXY_LAST - ID_TRANSPROXY_FIRST + 1)

// The proxy in use, as the main frame keeps it.
struct ProxyState {
    BOOL bEnable = FALSE;
    CString strCurrent;
    CString strCurrentName;
    CString strByPass;
};

// Internet Explorer's proxy and the name it goes by.
struct IEProxy {
    CString strServer;
    CString strOverride;
    CString strName;
};

// ---- the proxy-server menu

struct ProxyMenuEntry {
    enum Kind {
        ITEM,
        SEPARATOR,
        BEGIN_SUBMENU,   // a category's sub-menu; its entries follow up to END_SUBMENU
        END_SUBMENU,
    } kind = ITEM;
    UINT nId = 0;                              // ITEM: 25600 + its running number
    const ProxyItem* pItem = nullptr;          // ITEM
    const CProxyCategory* pCategory = nullptr; // BEGIN_SUBMENU
    bool bChecked = false;                     // ITEM
};

// The entries after the IE item: the items of every proxy-server category in
// list order, straight in the menu with one category, as sub-menus with two
// or more. A separator takes no number; each other item gets the next one
// as its m_nMenuId (every other item of the list gets -1, so that a command
// finds only what the menu shows). An item is checked only while the proxy
// is on and it is the proxy in use (address and name).
std::vector<ProxyMenuEntry> ProxyServerMenu(CProxyList& list, const ProxyState& state);

// ---- the web and translation menu

struct WebProxyMenuEntry {
    bool bSeparator = false;
    UINT nId = 0;
    const ProxyItem* pItem = nullptr;
    bool bChecked = false;
};

// nType 0 the first web-proxy category's items (4608 + index), 1 the first
// translation category's (4352 + index), 2 both with a separator between. A
// separator item uses up its index. strInUse is the page's web proxy while
// it is on, "" otherwise; an item whose address is it is checked.
std::vector<WebProxyMenuEntry> WebProxyMenu(const CProxyList& list, int nType, const CString& strInUse);

// The item of a web or translation command: its category's item at the id's
// index; NULL for a separator, an index past the category or no category.
const ProxyItem* WebProxyItemOf(const CProxyList& list, UINT nId);

// ---- texts

// The text of speed 0-5 (string 769 + speed through load); any other speed
// shows as its number.
CString ProxySpeedText(int nSpeed, const std::function<CString(UINT)>& load);
// A menu item's text: the (shortened) name, then the speed text in brackets.
CString ProxyMenuText(const CString& strName, const CString& strSpeedText);
// The IE item's text: the name, then the IE server in brackets.
CString IEProxyMenuText(const IEProxy& ie);

// The name shown for an address: "" for none, the IE name for the IE
// server, the first proxy of that exact address (categories in order), else
// the address itself.
CString ProxyDisplayName(const CProxyList& list, const CString& strAddress, const IEProxy& ie);

// ---- the commands

// A proxy server chosen from the menu: the proxy in use chosen while on
// switches the proxy off; anything else (the same item while off too)
// makes it the proxy in use, with its category's by-pass list, and on.
void ChooseProxyServer(ProxyState& state, const ProxyItem& item, const CProxyCategory& category);

enum UseIEProxyResult {
    USE_IE_EMPTY,   // no IE proxy: nothing changes
    USE_IE_OFF,     // the IE proxy was in use: the proxy is off
    USE_IE_ON,      // the IE proxy is in use now
};
UseIEProxyResult ChooseIEProxy(ProxyState& state, const IEProxy& ie);
// The check of Use IE Proxy: on, with the IE name as the current name.
bool IsIEProxyInUse(const ProxyState& state, const IEProxy& ie);

// What handing the state to the system comes to.
enum ProxyApplyStep {
    PROXY_APPLY_DIRECT,
    PROXY_APPLY_SERVER,
    // On without a proxy and without an IE proxy: switched off (and direct).
    PROXY_APPLY_NEED_SERVER,
};
// On with an empty current proxy takes the IE proxy when there is one.
ProxyApplyStep PrepareProxyApply(ProxyState& state, const IEProxy& ie);

// What choosing a web or translation item does to the page.
struct WebProxyChoice {
    enum Action {
        NONE,     // no such item
        OFF,      // the page's proxy in use chosen again: off
        ON,       // strTemplate is the page's proxy now, and the default one
    } action = NONE;
    CString strTemplate;
};
WebProxyChoice ChooseWebProxy(const CProxyList& list, UINT nId, BOOL bPageWebProxy, const CString& strPageWebProxy);

// The page's address loaded again through the template after the proxy was
// chosen from the Enable Web Proxy button: not for an empty page or about:blank.
bool ReloadsThroughWebProxy(const CString& strUrl);
