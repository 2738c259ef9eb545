// The main frame's proxies: the lists from Proxy.ini and their save,
// Internet Explorer's proxy read back, the proxy in use handed to the
// system and to the page engine, the proxy-server and web-proxy drop-downs
// and their commands, and proxies that pages offer.
#include "app/MainFrm.h"

#include "app/ChildFrm.h"
#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "chrome/OwnerDrawMenu.h"
#include "engine/PageEngineProxy.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "tools/core/ProxyMenuRules.h"
#include "win/Thread.h"

#include <wininet.h>

#include <atomic>

namespace {

const char kInternetSettingsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Only the process's own option: INTERNET_OPTION_PER_CONNECTION_OPTION would
// rewrite the user's own settings.
BOOL SystemSetInternetProxy(BOOL bProxy, LPCTSTR lpszServer, LPCTSTR lpszByPass)
{
    INTERNET_PROXY_INFO info = {};
    info.dwAccessType = bProxy ? INTERNET_OPEN_TYPE_PROXY : INTERNET_OPEN_TYPE_DIRECT;
    info.lpszProxy = bProxy ? lpszServer : nullptr;
    info.lpszProxyBypass = bProxy ? lpszByPass : nullptr;
    return ::InternetSetOptionA(nullptr, INTERNET_OPTION_PROXY, &info, sizeof(info));
}

// One writer for every save of the lists, so that copies land in order.
CProxyListWriter g_proxyWriter;
// Counts saves from before their thread starts until the write is done; zero means no worker is
// using g_proxyWriter.
std::atomic<int> g_nProxyWriters{0};

// The program's end waits briefly for a writer still at work.
struct CProxyWritersDrain {
    // Declared after g_proxyWriter, so it is destroyed first and the writer still exists while the
    // workers are waited for.
    ~CProxyWritersDrain()
    {
        // At most 500 waits of 10 ms, about five seconds; a write that takes longer no longer
        // holds up the exit here.
        for (int i = 0; i < 500 && g_nProxyWriters.load() > 0; i++)
            ::Sleep(10);
    }
} g_proxyWritersDrain;

CString LngText(UINT nID)
{
    CString strText;
    LoadLngString(strText, nID);
    return strText;
}

CString ProxyFile()
{
    return theApp.m_strUserDir + "Proxy.ini";
}

// Clears the flag of the open addProxy question on every way out.
struct CAskingProxy {
    explicit CAskingProxy(BOOL& bAsking) : m_bAsking(bAsking) { m_bAsking = TRUE; }
    ~CAskingProxy() { m_bAsking = FALSE; }
    BOOL& m_bAsking;
};

} // namespace

// TRUE only for a proxy (not direct, not the automatic kinds).
static BOOL SystemQueryInternetProxy(CString& strServer, CString& strByPass)
{
    // Asked first without a buffer, WinINet reports the size it needs in cb. That is more than the
    // bare structure, because the strings come back in the same block behind it. This call's own
    // result is of no use: cb staying 0 is what shows a failure.
    DWORD cb = 0;
    ::InternetQueryOptionA(nullptr, INTERNET_OPTION_PROXY, nullptr, &cb);
    if (cb < sizeof(INTERNET_PROXY_INFO))
        return FALSE;
    std::vector<BYTE> buffer(cb);
    if (!::InternetQueryOptionA(nullptr, INTERNET_OPTION_PROXY, buffer.data(), &cb))
        return FALSE;
    auto* pInfo = reinterpret_cast<INTERNET_PROXY_INFO*>(buffer.data());
    if (pInfo->dwAccessType != INTERNET_OPEN_TYPE_PROXY)
        return FALSE;
    // Both pointers lead into buffer, so the text is copied into the caller's strings before the
    // buffer is freed on return. A missing string becomes an empty one.
    strServer = pInfo->lpszProxy ? (LPCTSTR)pInfo->lpszProxy : "";
    strByPass = pInfo->lpszProxyBypass ? (LPCTSTR)pInfo->lpszProxyBypass : "";
    return TRUE;
}

CMainFrame::SetInternetProxy CMainFrame::s_pfnSetInternetProxy = SystemSetInternetProxy;
CMainFrame::QueryInternetProxy CMainFrame::s_pfnQueryInternetProxy = SystemQueryInternetProxy;

// ---- the state

static ProxyState CurrentProxyState(const CMainFrame& frame)
{
    // The rule functions change this copy, not the frame. A handler that gets a refusal does not
    // call PutProxyState, and the frame's members stay as they were.
    ProxyState state;
    state.bEnable = frame.m_bEnableProxy;
    state.strCurrent = frame.m_strCurrentProxy;
    state.strCurrentName = frame.m_strCurrentProxyName;
    state.strByPass = frame.m_strProxyByPass;
    return state;
}

static void PutProxyState(CMainFrame& frame, const ProxyState& state)
{
    frame.m_bEnableProxy = state.bEnable;
    frame.m_strCurrentProxy = state.strCurrent;
    frame.m_strCurrentProxyName = state.strCurrentName;
    frame.m_strProxyByPass = state.strByPass;
}

static IEProxy CurrentIEProxy(const CMainFrame& frame)
{
    IEProxy ie;
    ie.strServer = frame.m_strIEProxyServer;
    ie.strOverride = frame.m_strIEProxyOverride;
    ie.strName = g_strIEProxyName;
    return ie;
}

// ---- the lists

void CMainFrame::LoadProxyList()
{
    ProxyKindNames names;
    LoadLngString(names.strWebProxy, IDS_PROXY_CATEGORY_WEB);
    LoadLngString(names.strTranslation, IDS_PROXY_CATEGORY_TRANSLATION);
    LoadLngString(names.strProxyServer, IDS_PROXY_CATEGORY_SERVER);
    m_listProxy.RemoveAll();
    m_listProxy.Load(ProxyFile(), m_strProxyByPass, names);
}

void CMainFrame::SaveProxyList()
{
    // The worker writes its own copy, taken here: the list may change meanwhile.
    auto sections = ProxyFileText(m_listProxy);
    CString strFile = ProxyFile();
    // Numbered on the calling thread, in the order of the saves, because the workers may run in
    // another order. If saves 1 and 2 overlap, the numbers show that 1 is the older copy,
    // whichever worker comes first.
    unsigned nCopy = g_proxyWriter.NextCopy();
    HWND hWndFrame = m_hWnd;
    // Captures values and a window handle, no pointer to the frame, since the frame may be gone
    // when the worker ends. The failure is posted, not sent, so the worker does not wait for the
    // window's thread.
    auto write = [strFile, nCopy, sections, hWndFrame]() -> UINT {
        if (!g_proxyWriter.Write(strFile, nCopy, sections) && ::IsWindow(hWndFrame))
            ::PostMessage(hWndFrame, WM_SETMESSAGESTRING, IDS_PROXY_SAVE_FAILED, 0);
        g_nProxyWriters--;
        return 0;
    };
    // Raised before the thread starts; if it were raised inside, the drain could see 0 while a
    // worker was still on its way. If no thread can be started, the save runs right here, and the
    // decrement in write balances the count in both cases.
    g_nProxyWriters++;
    if (!AfxBeginThread(write, THREAD_PRIORITY_NORMAL))
        write();
}

// ---- Internet Explorer's proxy and the system's option

BOOL CMainFrame::QueryWinInetProxy(CString& strServer, CString& strByPass)
{
    return s_pfnQueryInternetProxy(strServer, strByPass);
}

// Looks in the user's registry settings first and asks WinINet only when no server is stored
// there. If Internet Explorer's proxy is the one in use, the new values are applied at once, so a
// caller such as BuildProxyMenu can change the active proxy just by refreshing.
void CMainFrame::ReadIEProxy()
{
    m_strIEProxyServer = RegGetString(HKEY_CURRENT_USER, kInternetSettingsKey, "ProxyServer");
    m_strIEProxyOverride = RegGetString(HKEY_CURRENT_USER, kInternetSettingsKey, "ProxyOverride");
    if (m_strIEProxyServer.IsEmpty()) {
        // Once ApplyProxy has set the process's option, a query would return this program's own
        // proxy instead of Internet Explorer's. The strings from the last query before that are
        // used from then on.
        if (!m_bInternetProxySet) {
            m_strQueriedProxyServer.Empty();
            m_strQueriedProxyByPass.Empty();
            if (!QueryWinInetProxy(m_strQueriedProxyServer, m_strQueriedProxyByPass)) {
                m_strQueriedProxyServer.Empty();
                m_strQueriedProxyByPass.Empty();
            }
        }
        m_strIEProxyServer = m_strQueriedProxyServer;
        m_strIEProxyOverride = m_strQueriedProxyByPass;
    }
    if (m_strCurrentProxyName == g_strIEProxyName) {
        m_strCurrentProxy = m_strIEProxyServer;
        m_strProxyByPass = m_strIEProxyOverride;
        ApplyProxy();
    }
}

// Puts the frame's current state into force: the rules check it first and may correct it, then
// WinINet, the page engine and the request filter follow. Code that changes the proxy members must
// call this afterwards, or the members and the real connection differ.
void CMainFrame::ApplyProxy()
{
    ProxyState state = CurrentProxyState(*this);
    ProxyApplyStep step = PrepareProxyApply(state, CurrentIEProxy(*this));
    // Stored before the first message box, whose message loop can run other handlers: they then
    // see the corrected state.
    PutProxyState(*this, state);
    // Switched off for want of a proxy: the system goes direct too, so that
    // no proxy of before stays in force behind an "off".
    if (step == PROXY_APPLY_NEED_SERVER)
        LngMessageBox(IDS_PROXY_SELECT_SERVER_FIRST);
    BOOL bProxy = step == PROXY_APPLY_SERVER;
    m_bInternetProxySet = TRUE;
    if (!s_pfnSetInternetProxy(bProxy, m_strCurrentProxy, m_strProxyByPass))
        LngMessageBox(IDS_PROXY_SET_FAILED);
    SetPageEngineProxy(bProxy ? m_strCurrentProxy : CString(), m_strProxyByPass);
    // The request path may depend on the proxy: it is decided again.
    RegisterFilterNameSpace();
}

void CMainFrame::GetProxyDisplayName(CString& strName, const CString& strAddress)
{
    strName = ProxyDisplayName(m_listProxy, strAddress, CurrentIEProxy(*this));
}

// ---- the menus

void CMainFrame::BuildProxyMenu(CMenu* pMenu)
{
    if (!pMenu || !pMenu->m_hMenu)
        return;
    // The owner-draw data is freed while the items still exist, because it is found through the
    // menu; after DeleteMenu it could no longer be reached.
    FreeOwnerDrawData(pMenu->m_hMenu, 0);
    while (pMenu->GetMenuItemCount() > 0)
        pMenu->DeleteMenu(0, MF_BYPOSITION);
    AppendOwnerDrawItem(pMenu, MF_STRING, ID_TOOLS_PROXY_SET, LngText(ID_TOOLS_PROXY_SET));
    AppendOwnerDrawSeparator(pMenu);
    ReadIEProxy();
    AppendOwnerDrawItem(pMenu, MF_STRING, ID_TOOLS_PROXY_USE_IE, IEProxyMenuText(CurrentIEProxy(*this)));
    AppendOwnerDrawSeparator(pMenu);

    auto speedText = [](UINT nID) { return LngText(nID); };
    CMenu* pTarget = pMenu;
    CMenu subMenu;
    CString strSubName;
    // The entries come as a flat list. For BEGIN_SUBMENU, ITEM, ITEM, END_SUBMENU the two items go
    // into subMenu, which is then appended to pMenu as one popup; an ITEM outside such a pair goes
    // straight into pMenu.
    for (const ProxyMenuEntry& entry : ProxyServerMenu(m_listProxy, CurrentProxyState(*this))) {
        switch (entry.kind) {
        case ProxyMenuEntry::BEGIN_SUBMENU:
            if (!subMenu.CreatePopupMenu())
                return;
            strSubName = entry.pCategory->m_strName;
            pTarget = &subMenu;
            break;
        case ProxyMenuEntry::END_SUBMENU:
            SplitLongMenu(&subMenu, 0);
            // Detach gives the handle to pMenu, which destroys it with itself. Without it the
            // destructor of subMenu would destroy a menu still in use, and the object could not
            // create the popup of the next category.
            AppendOwnerDrawItem(pMenu, MF_POPUP, (UINT_PTR)subMenu.Detach(), strSubName);
            pTarget = pMenu;
            break;
        case ProxyMenuEntry::SEPARATOR:
            AppendOwnerDrawSeparator(pTarget);
            break;
        case ProxyMenuEntry::ITEM: {
            CString strName = entry.pItem->m_strName;
            TrimMenuText(strName);
            AppendOwnerDrawItem(pTarget, MF_STRING | (entry.bChecked ? MF_CHECKED : 0), entry.nId,
                                ProxyMenuText(strName, ProxySpeedText(entry.pItem->m_nSpeed, speedText)));
            break;
        }
        }
    }
    SplitLongMenu(pMenu, 0);
}

void CMainFrame::BuildWebProxyMenu(CMenu* pMenu, int nType)
{
    if (!pMenu || !pMenu->m_hMenu)
        return;
    FreeOwnerDrawData(pMenu->m_hMenu, 0);
    while (pMenu->GetMenuItemCount() > 0)
        pMenu->DeleteMenu(0, MF_BYPOSITION);
    AppendOwnerDrawItem(pMenu, MF_STRING, ID_TOOLS_PROXY_SET, LngText(ID_TOOLS_PROXY_SET));
    AppendOwnerDrawSeparator(pMenu);

    CPellbrookView* pView = GetActivePageView();
    // Empty when no page is active or its web proxy is off, so that a template the page merely
    // remembers is not reported as in use.
    CString strInUse = pView && pView->m_bWebProxy ? pView->m_strWebProxy : CString();
    auto speedText = [](UINT nID) { return LngText(nID); };
    for (const WebProxyMenuEntry& entry : WebProxyMenu(m_listProxy, nType, strInUse)) {
        if (entry.bSeparator) {
            AppendOwnerDrawSeparator(pMenu);
            continue;
        }
        CString strName = entry.pItem->m_strName;
        TrimMenuText(strName);
        AppendOwnerDrawItem(pMenu, MF_STRING | (entry.bChecked ? MF_CHECKED : 0), entry.nId,
                            ProxyMenuText(strName, ProxySpeedText(entry.pItem->m_nSpeed, speedText)));
    }
    SplitLongMenu(pMenu, 0);
}

// ---- the commands

void CMainFrame::OnToolsProxyEnableServer()
{
    // ApplyProxy may switch this off again when there is no server to use, so the check mark
    // follows the member and not the click.
    m_bEnableProxy = !m_bEnableProxy;
    ApplyProxy();
}

void CMainFrame::OnUpdateToolsProxyEnableServer(CCmdUI* pCmdUI)
{
    SetCmdUICheck(pCmdUI, m_bEnableProxy ? 1 : 0);
}

void CMainFrame::OnToolsProxyUseIE()
{
    ProxyState state = CurrentProxyState(*this);
    if (ChooseIEProxy(state, CurrentIEProxy(*this)) == USE_IE_EMPTY) {
        LngMessageBox(IDS_PROXY_IE_EMPTY);
        return;
    }
    PutProxyState(*this, state);
    ApplyProxy();
}

void CMainFrame::OnUpdateToolsProxyUseIE(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(IsIEProxyInUse(CurrentProxyState(*this), CurrentIEProxy(*this)) ? 1 : 0);
}

void CMainFrame::OnProxyServer(UINT nID)
{
    CProxyCategory* pCategory = nullptr;
    // The offset from the first command is the menu id: ID_PROXY_SERVER_FIRST + 4 looks up 4. An
    // id that matches no item is ignored.
    ProxyItem* pItem = m_listProxy.FindItemByMenuId((int)(nID - ID_PROXY_SERVER_FIRST), &pCategory);
    if (!pItem || !pCategory)
        return;
    ProxyState state = CurrentProxyState(*this);
    ChooseProxyServer(state, *pItem, *pCategory);
    PutProxyState(*this, state);
    ApplyProxy();
}

void CMainFrame::OnWebProxy(UINT nID)
{
    // The button whose menu chose it counts for this one command only.
    UINT nButton = m_nWebProxyMenuButton;
    m_nWebProxyMenuButton = 0;
    CPellbrookView* pView = GetActivePageView();
    if (!pView)
        return;
    WebProxyChoice choice = ChooseWebProxy(m_listProxy, nID, pView->m_bWebProxy, pView->m_strWebProxy);
    if (choice.action == WebProxyChoice::NONE)
        return;
    if (choice.action == WebProxyChoice::OFF) {
        pView->m_bWebProxy = FALSE;
        return;
    }
    pView->m_bWebProxy = TRUE;
    pView->m_strWebProxy = choice.strTemplate;
    m_strDefaultWebProxy = choice.strTemplate;
    if (nButton == ID_TOOLS_PROXY_ENABLE_WEB) {
        if (ReloadsThroughWebProxy(pView->m_strUrl)) {
            // A copy, because Navigate may change m_strUrl while it still reads its argument.
            CString strUrl = pView->m_strUrl;
            pView->Navigate(strUrl, 0, nullptr, nullptr, nullptr, 0, TRUE);
        }
    } else if (nButton == 1) {
        // The handle is kept because pView may be deleted during OnAddressGo. FromHandlePermanent
        // only looks the handle up in MFC's map of windows, so comparing the result with pView
        // does not touch the object.
        HWND hView = pView->m_hWnd;
        OnAddressGo();
        // The proxy serves the Go navigation only; the page may have gone meanwhile.
        if (CWnd::FromHandlePermanent(hView) == pView)
            pView->m_bWebProxy = FALSE;
    }
}

// ---- what pages offer

void CMainFrame::AddProxyFromPage(LPCTSTR lpszName, LPCTSTR lpszAddress, int nSpeed, BOOL bTranslation)
{
    // One question at a time: the calls of a page that asks in a loop add
    // nothing while a question is open.
    if (m_bAskingProxy)
        return;
    CString strName = lpszName ? lpszName : "";
    CString strAddress = lpszAddress ? lpszAddress : "";
    CProxyCategory* pCategory = m_listProxy.FindCategory(bTranslation);
    if (!pCategory)
        return;
    // Raised before the refusal too, since that message box also runs a message loop in which the
    // page could call again.
    CAskingProxy asking(m_bAskingProxy);
    if (ProxyAddressHasCredentials(strAddress)) {
        // The name only: the message shows no secret.
        MessageBoxText(LngText(IDS_PROXY_CREDENTIALS_REFUSED) + "\r\n" + strName, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (pCategory->FindItem(strAddress) >= 0)
        return;
    CString strQuestion = LngText(IDS_PROXY_ADD_QUESTION) + "\r\n\r\n" + strName + "\r\n" + strAddress;
    if (MessageBoxText(strQuestion, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The lists may have changed while the question was open.
    pCategory = m_listProxy.FindCategory(bTranslation);
    if (!pCategory || pCategory->FindItem(strAddress) >= 0)
        return;
    pCategory->AddItem(strAddress, strName, nSpeed);
    g_bProxyListChanged = TRUE;
    m_bSaveSettingsPending = TRUE;
    LngMessageBox(IDS_PROXY_ADDED, MB_OK);
}
