/*
 * Flattens the proxy lists into menu entries, and turns chosen commands into changes of the proxy
 * in use. The two menus find their items in different ways: the server menu stores a running
 * number in each item it shows, which holds until the next build, while web and translation ids
 * are worked out from the item's position, so the list must not be reordered between building that
 * menu and handling its command. The choosing functions edit the caller's ProxyState or return a
 * choice; nothing is kept here between calls.
 */
#include "tools/core/ProxyMenuRules.h"

#include "res/resource.h"

#include <string>

// ---- the proxy-server menu

std::vector<ProxyMenuEntry> ProxyServerMenu(CProxyList& list, const ProxyState& state)
{
    // Two passes: the first clears the numbers of all categories, the web and translation ones
    // too, so that no number from an earlier build can match a new command. It also counts the
    // server categories, which must be known before the first entry is written.
    std::vector<ProxyMenuEntry> entries;
    int nCategories = 0;
    for (CProxyCategory* pCategory : list.m_categories) {
        if (!pCategory)
            continue;
        for (ProxyItem* pItem : pCategory->m_items) {
            if (pItem)
                pItem->m_nMenuId = -1;
        }
        if (pCategory->IsServerCategory())
            nCategories++;
    }
    // A server category without items counts as well, so one filled and one empty category already
    // give two sub-menus.
    bool bSubMenus = nCategories > 1;
    int n = 0;
    for (CProxyCategory* pCategory : list.m_categories) {
        if (!pCategory || !pCategory->IsServerCategory())
            continue;
        if (bSubMenus) {
            ProxyMenuEntry begin;
            begin.kind = ProxyMenuEntry::BEGIN_SUBMENU;
            begin.pCategory = pCategory;
            entries.push_back(begin);
        }
        for (ProxyItem* pItem : pCategory->m_items) {
            if (!pItem)
                continue;
            ProxyMenuEntry entry;
            entry.pItem = pItem;
            if (pItem->IsSeparator()) {
                entry.kind = ProxyMenuEntry::SEPARATOR;
                entries.push_back(entry);
                continue;
            }
            // Past the command range an item stays in the list without one.
            if (n >= PROXY_SERVER_COMMAND_COUNT)
                continue;
            // The number runs on across categories and skips separators: two proxies around a
            // separator get 0 and 1, and the next category starts at 2, command 25602.
            pItem->m_nMenuId = n;
            entry.nId = ID_PROXY_SERVER_FIRST + (UINT)n;
            // The name is compared too, so that of two items sharing an address under different
            // names only the chosen one is checked.
            entry.bChecked = state.bEnable && pItem->m_strAddress == state.strCurrent &&
                             pItem->m_strName == state.strCurrentName;
            entries.push_back(entry);
            n++;
        }
        if (bSubMenus) {
            ProxyMenuEntry end;
            end.kind = ProxyMenuEntry::END_SUBMENU;
            entries.push_back(end);
        }
    }
    return entries;
}

// ---- the web and translation menu

namespace {

// The id comes from the index and not from a count of entries, because WebProxyItemOf turns it
// back into an index. With a separator at index 2, the web item after it is 4608 + 3 = 4611.
// nCount keeps the ids inside their range: translation item 256 would otherwise get 4608, the
// first web proxy's id.
void AppendWebItems(std::vector<WebProxyMenuEntry>& entries, const CProxyCategory* pCategory, UINT nFirst,
                    int nCount, const CString& strInUse)
{
    if (!pCategory)
        return;
    for (int i = 0; i < pCategory->GetSize() && i < nCount; i++) {
        const ProxyItem* pItem = pCategory->GetAt(i);
        if (!pItem)
            continue;
        WebProxyMenuEntry entry;
        entry.pItem = pItem;
        if (pItem->IsSeparator()) {
            entry.bSeparator = true;
        } else {
            entry.nId = nFirst + (UINT)i;
            // Without the test for empty, an item with no address would be checked while no web
            // proxy is on.
            entry.bChecked = !strInUse.IsEmpty() && pItem->m_strAddress == strInUse;
        }
        entries.push_back(entry);
    }
}

} // namespace

std::vector<WebProxyMenuEntry> WebProxyMenu(const CProxyList& list, int nType, const CString& strInUse)
{
    std::vector<WebProxyMenuEntry> entries;
    if (nType == 0 || nType == 2) {
        AppendWebItems(entries, list.FindCategory(FALSE), ID_WEBPROXY_FIRST, WEBPROXY_COMMAND_COUNT, strInUse);
        if (nType == 2) {
            WebProxyMenuEntry separator;
            separator.bSeparator = true;
            entries.push_back(separator);
        }
    }
    if (nType == 1 || nType == 2)
        AppendWebItems(entries, list.FindCategory(TRUE), ID_TRANSPROXY_FIRST, TRANSPROXY_COMMAND_COUNT, strInUse);
    return entries;
}

const ProxyItem* WebProxyItemOf(const CProxyList& list, UINT nId)
{
    // The translation range (4352-4607) ends right below the web range (4608-4863), so one test
    // covers both and the start of the web range tells them apart.
    if (nId < ID_TRANSPROXY_FIRST || nId > ID_WEBPROXY_LAST)
        return nullptr;
    bool bTranslation = nId < ID_WEBPROXY_FIRST;
    const CProxyCategory* pCategory = list.FindCategory(bTranslation ? TRUE : FALSE);
    if (!pCategory)
        return nullptr;
    int nIndex = (int)(nId - (bTranslation ? ID_TRANSPROXY_FIRST : ID_WEBPROXY_FIRST));
    const ProxyItem* pItem = pCategory->GetAt(nIndex);
    return pItem && !pItem->IsSeparator() ? pItem : nullptr;
}

// ---- texts

CString ProxySpeedText(int nSpeed, const std::function<CString(UINT)>& load)
{
    // Relies on the six speed strings having consecutive ids.
    if (nSpeed >= 0 && nSpeed <= 5)
        return load(IDS_PROXY_SPEED_INVALID + (UINT)nSpeed);
    return CString(std::to_string(nSpeed).c_str());
}

CString ProxyMenuText(const CString& strName, const CString& strSpeedText)
{
    return strName + "(" + strSpeedText + ")";
}

CString IEProxyMenuText(const IEProxy& ie)
{
    return ie.strName + "(" + ie.strServer + ")";
}

CString ProxyDisplayName(const CProxyList& list, const CString& strAddress, const IEProxy& ie)
{
    // Must come before the IE test: with no IE server set, an empty address would equal it and
    // show the IE name.
    if (strAddress.IsEmpty())
        return CString();
    // The IE name wins over a list item that has the same address.
    if (strAddress == ie.strServer)
        return ie.strName;
    for (const CProxyCategory* pCategory : list.m_categories) {
        if (!pCategory)
            continue;
        int nItem = pCategory->FindItem(strAddress);
        if (nItem >= 0)
            return pCategory->GetAt(nItem)->m_strName;
    }
    return strAddress;
}

// ---- the commands

void ChooseProxyServer(ProxyState& state, const ProxyItem& item, const CProxyCategory& category)
{
    // Switching off leaves the address, name and by-pass list in place; only bEnable changes, so
    // choosing the item again finds it no longer in use and switches it on.
    if (state.bEnable && item.m_strAddress == state.strCurrent && item.m_strName == state.strCurrentName) {
        state.bEnable = FALSE;
        return;
    }
    state.bEnable = TRUE;
    state.strCurrent = item.m_strAddress;
    state.strCurrentName = item.m_strName;
    state.strByPass = category.m_strByPass;
}

UseIEProxyResult ChooseIEProxy(ProxyState& state, const IEProxy& ie)
{
    // Tested before the switch-off, so without an IE server the state stays as it is, even if the
    // IE proxy is the one in use.
    if (ie.strServer.IsEmpty())
        return USE_IE_EMPTY;
    if (IsIEProxyInUse(state, ie)) {
        state.bEnable = FALSE;
        return USE_IE_OFF;
    }
    state.bEnable = TRUE;
    state.strCurrent = ie.strServer;
    state.strCurrentName = ie.strName;
    state.strByPass = ie.strOverride;
    return USE_IE_ON;
}

bool IsIEProxyInUse(const ProxyState& state, const IEProxy& ie)
{
    // Only the name counts, so the IE proxy stays in use when its server has changed since it was
    // chosen.
    return state.bEnable && state.strCurrentName == ie.strName;
}

// Changes the state as well as reporting on it: an empty current proxy is filled from IE, by-pass
// list included, and PROXY_APPLY_NEED_SERVER leaves bEnable off, so a second call returns
// PROXY_APPLY_DIRECT.
ProxyApplyStep PrepareProxyApply(ProxyState& state, const IEProxy& ie)
{
    if (!state.bEnable)
        return PROXY_APPLY_DIRECT;
    if (state.strCurrent.IsEmpty()) {
        if (ie.strServer.IsEmpty()) {
            state.bEnable = FALSE;
            return PROXY_APPLY_NEED_SERVER;
        }
        state.strCurrent = ie.strServer;
        state.strCurrentName = ie.strName;
        state.strByPass = ie.strOverride;
    }
    return PROXY_APPLY_SERVER;
}

WebProxyChoice ChooseWebProxy(const CProxyList& list, UINT nId, BOOL bPageWebProxy, const CString& strPageWebProxy)
{
    WebProxyChoice choice;
    const ProxyItem* pItem = WebProxyItemOf(list, nId);
    if (!pItem)
        return choice;
    // A matching template with the page's proxy off falls through to ON. OFF leaves strTemplate
    // empty.
    if (bPageWebProxy && strPageWebProxy == pItem->m_strAddress) {
        choice.action = WebProxyChoice::OFF;
        return choice;
    }
    choice.action = WebProxyChoice::ON;
    choice.strTemplate = pItem->m_strAddress;
    return choice;
}

bool ReloadsThroughWebProxy(const CString& strUrl)
{
    return !strUrl.IsEmpty() && strUrl != "about:blank";
}
