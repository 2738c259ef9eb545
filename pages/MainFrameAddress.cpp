// The address box: what Enter, Go and a chosen history item do, the text
// the box shows, its history kept as Internet Explorer's typed addresses,
// and the address helpers that need the main frame (zone, site folder,
// the host's own address prefix).
// winsock2.h must come before windows.h.
#include <winsock2.h>

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "pages/PellbrookView.h"
#include "pages/core/AddressRules.h"
#include "res/resource.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Turns the text typed or picked in the address combo into a page load, a search or a hand-over to
// TryOpenOutside, and keeps the combo's list in the registry between runs. Both entry points, Go
// and a chosen history item, meet in LoadTypedAddress, which picks or opens the frame and
// navigates it. LoadTypedUrls and SaveTypedUrls move the list between the combo and numbered
// registry values. The prefix that InitLocalAddressPrefix stores is read later by ClassifyUrl, so
// it stays unset there until that call has succeeded.
const char kTypedUrlsKey[] = "Software\\Microsoft\\Internet Explorer\\TypedUrls";
// The history's items show the page picture of the combo's list.
const int kHistoryImage = 1;

bool KeyHeld(int vk)
{
    // The high bit of the result means the key is down, which makes the SHORT negative; the low
    // bit is only the toggle state.
    return ::GetKeyState(vk) < 0;
}

void InsertHistoryItem(CComboBoxEx* pCombo, int nIndex, const CString& strText)
{
    // Index 0 puts the item at the top and -1 puts it at the end; both are used in this file.
    COMBOBOXEXITEMA item = {};
    item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
    item.iItem = nIndex;
    item.pszText = const_cast<LPSTR>((LPCTSTR)strText);
    item.iImage = item.iSelectedImage = kHistoryImage;
    pCombo->InsertItem(&item);
}

// A REG_SZ value whole, however long; FALSE when it cannot be read.
bool ReadStringValue(HKEY hKey, const char* pszName, CString& strValue)
{
    DWORD dwType = 0;
    DWORD cb = 0;
    if (::RegQueryValueExA(hKey, pszName, nullptr, &dwType, nullptr, &cb) != ERROR_SUCCESS ||
        (dwType != REG_SZ && dwType != REG_EXPAND_SZ))
        return false;
    // One zeroed byte more than the reported size, so the text is ended even when the stored value
    // has no terminator.
    std::vector<char> data((size_t)cb + 1, '\0');
    if (::RegQueryValueExA(hKey, pszName, nullptr, &dwType, (BYTE*)data.data(), &cb) != ERROR_SUCCESS)
        return false;
    // The length stops at the first zero byte: "abc" stored with its terminator gives cb 4 and a
    // string of 3.
    strValue = CString(data.data(), (int)::strnlen(data.data(), cb));
    return true;
}

LONG SetTypedUrl(HKEY hKey, LPCTSTR lpszName, const CString& strUrl)
{
    // A REG_SZ size counts the terminating zero, so "abc" is written as 4 bytes.
    return ::RegSetValueExA(hKey, lpszName, 0, REG_SZ, (const BYTE*)(LPCTSTR)strUrl, (DWORD)strUrl.GetLength() + 1);
}

// Holds the type and the raw bytes, not text, so that SaveTypedUrls can write a value back
// exactly, whatever its type.
struct RegistryValue {
    std::string strName;
    DWORD dwType = 0;
    std::vector<BYTE> data;
};

// Every value of the key as it stands.
std::vector<RegistryValue> ReadAllValues(HKEY hKey)
{
    std::vector<RegistryValue> values;
    DWORD nValues = 0, cchMaxName = 0, cbMaxData = 0;
    if (::RegQueryInfoKeyA(hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &nValues, &cchMaxName,
                           &cbMaxData, nullptr, nullptr) != ERROR_SUCCESS)
        return values;
    // The longest name is reported without its terminator, but RegEnumValueA needs room for it.
    std::vector<char> name((size_t)cchMaxName + 1);
    for (DWORD i = 0; i < nValues; i++) {
        RegistryValue value;
        value.data.resize((size_t)cbMaxData + 1);
        // Both counts go in as buffer sizes and come back as actual sizes, so they are set anew
        // for every value.
        DWORD cchName = (DWORD)name.size(), cbData = (DWORD)value.data.size();
        if (::RegEnumValueA(hKey, i, name.data(), &cchName, nullptr, &value.dwType, value.data.data(), &cbData) !=
            ERROR_SUCCESS)
            continue;
        value.strName.assign(name.data(), cchName);
        value.data.resize(cbData);
        values.push_back(std::move(value));
    }
    return values;
}

} // namespace

// SaveTypedUrls writes the new list through this pointer, so another writer can be put in; putting
// the old list back calls the registry directly.
LONG (*CMainFrame::s_pfnSetTypedUrl)(HKEY hKey, LPCTSTR lpszName, const CString& strUrl) = SetTypedUrl;

// ---- Enter, Go and the history list ------------------------------------------------------

void CMainFrame::OnAddressGo()
{
    if (!m_pAddressCombo)
        return;
    // Go serves both boxes: with the focus in the search box's edit it runs the search and leaves
    // the address alone.
    HWND hFocus = ::GetFocus();
    CEdit* pSearchEdit = m_pSearchCombo ? m_pSearchCombo->GetEditCtrl() : nullptr;
    if (pSearchEdit && hFocus && hFocus == pSearchEdit->m_hWnd) {
        OnSearchButton();
        return;
    }

    CString strText = GetComboEditText(m_pAddressCombo);
    strText.Trim();
    if (strText.IsEmpty())
        return;
    FocusAddressBox();
    if (TryOpenOutside(strText))
        return;

    CChildFrame* pActive = GetActiveChildFrame();
    AddressKeys keys;
    keys.ctrl = KeyHeld(VK_CONTROL);
    keys.shift = KeyHeld(VK_SHIFT);
    keys.alt = KeyHeld(VK_MENU);

    // Everything the decision needs from the frame is gathered here. The alias map is passed by
    // pointer and the lambda holds this, so the context must not outlive the frame.
    AddressGoContext ctx;
    ctx.useAlias = m_bUseAlias != FALSE;
    ctx.aliases = &m_mapAlias;
    ctx.findEngine = [this](const CString& name, CString& tmpl) {
        return m_listSearchEngine.FindByName(name, tmpl) >= 0;
    };
    ctx.ce1 = m_strCE1;
    ctx.ce2 = m_strCE2;
    ctx.se1 = m_strSE1;
    ctx.se2 = m_strSE2;
    ctx.cse1 = m_strCSE1;
    ctx.cse2 = m_strCSE2;
    AddressGoDecision d = DecideAddressGo(strText, keys, ctx);

    if (d.setBox)
        SetAddressText(d.boxText);
    // The text and the mode must be in place first, because SendMessage runs the search command
    // before it returns.
    if (d.action == AddressGoAction::Search) {
        SetComboEditText(m_pSearchCombo, d.searchText);
        m_nSearchMode = d.searchMode;
        SendMessage(WM_COMMAND, ID_SEARCHBAR_SEARCH);
        return;
    }
    if (d.action != AddressGoAction::Load)
        return;

    LoadTypedAddress(pActive, d.address, keys.alt);

    // An address already listed, in this spelling or in the one HistorySlashVariant gives, is not
    // added again, nor is its item moved to the top. A new one goes in at index 0.
    if (m_wndAddressBar.FindUrl(-1, d.history) < 0 &&
        m_wndAddressBar.FindUrl(-1, HistorySlashVariant(d.history)) < 0)
        InsertHistoryItem(m_pAddressCombo, 0, d.history);
}

void CMainFrame::OnAddressSelect()
{
    if (!m_pAddressCombo)
        return;
    int nItem = m_pAddressCombo->GetCurSel();
    if (nItem < 0)
        return;
    CString strUrl;
    m_wndAddressBar.GetItemText(nItem, strUrl);
    if (TryOpenOutside(strUrl))
        return;
    // When the address was unwrapped, the box and the load below both use the resulting text.
    if (UnwrapErrorPageAddress(strUrl))
        SetAddressText(strUrl);
    // No key is looked at here, yet g_bAddressInNewWindow can still send the address to a new
    // window.
    LoadTypedAddress(GetActiveChildFrame(), strUrl, FALSE);
}

void CMainFrame::LoadTypedAddress(CChildFrame* pActive, const CString& strAddress, BOOL bNewPage)
{
    CChildFrame* pTarget = pActive;
    // A new window is opened when there is no active page, when the setting asks for it, or when
    // the caller does (Alt held on Go). Otherwise the active page is reused.
    if (!pActive || g_bAddressInNewWindow || bNewPage) {
        pTarget = OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_HOME, nullptr, nullptr, FALSE);
        if (!pTarget)
            return;
        CPellbrookView* pOld = pActive ? pActive->m_pView : nullptr;
        // The new page takes over the old page's own proxy; this comes before Navigate so that it
        // is set when the load starts.
        if (pOld && pOld->m_bWebProxy && !pOld->m_strWebProxy.IsEmpty() && pTarget->m_pView) {
            pTarget->m_pView->m_bWebProxy = TRUE;
            pTarget->m_pView->m_strWebProxy = pOld->m_strWebProxy;
        }
        if (m_bActiveNewAddress)
            pTarget->m_bActivate = TRUE;
    }
    if (!pTarget->m_pView)
        return;
    pTarget->m_pView->Navigate(strAddress);
    // The active frame is asked for again, since a window opened above may have changed it.
    if (CChildFrame* pNow = GetActiveChildFrame())
        pNow->FocusPage();
}

void CMainFrame::SetAddressText(LPCTSTR lpszText)
{
    SetComboEditText(m_pAddressCombo, lpszText, kHistoryImage);
}

void CMainFrame::OnAddressDropDown()
{
    if (!m_pAddressCombo || !m_pAddressCombo->m_hWnd)
        return;
    // Read first: taking the focus closes an open list.
    BOOL bDropped = m_pAddressCombo->GetDroppedState();
    FocusAddressBox();
    // With the list open, bDropped is TRUE and this keeps it closed; with the list closed, this
    // opens it. Asking after the focus change would open the list again each time.
    m_pAddressCombo->ShowDropDown(!bDropped);
}

void CMainFrame::OnAddressFocus()
{
    FocusAddressBox();
}

void CMainFrame::FocusAddressBox()
{
    if (!m_pAddressCombo || !m_pAddressCombo->m_hWnd)
        return;
    // The box's edit, where typing goes; focus already inside the box stays.
    HWND hFocus = ::GetFocus();
    if (hFocus && (hFocus == m_pAddressCombo->m_hWnd || ::IsChild(m_pAddressCombo->m_hWnd, hFocus)))
        return;
    CEdit* pEdit = m_pAddressCombo->GetEditCtrl();
    if (pEdit)
        pEdit->SetFocus();
    else
        m_pAddressCombo->SetFocus();
}

BOOL CMainFrame::IsAddressOrSearchFocused()
{
    HWND hFocus = ::GetFocus();
    if (!hFocus)
        return FALSE;
    // Only the edit controls count here, whereas FocusAddressBox accepts the combo itself and any
    // child of it. Either combo may be null or have no window yet.
    for (CComboBoxEx* pCombo : {m_pAddressCombo, m_pSearchCombo}) {
        CEdit* pEdit = pCombo && pCombo->m_hWnd ? pCombo->GetEditCtrl() : nullptr;
        if (pEdit && pEdit->m_hWnd == hFocus)
            return TRUE;
    }
    return FALSE;
}

// ---- typed addresses ---------------------------------------------------------------------

void CMainFrame::LoadTypedUrls()
{
    if (!m_pAddressCombo)
        return;
    HKEY hKey = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, kTypedUrlsKey, 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return;
    // In order, each at the end: an empty value leaves no hole to insert into.
    CString strValue;
    // The first number that cannot be read ends the list: with values 1, 2 and 4 stored, 4 is not
    // loaded. SaveTypedUrls therefore numbers without gaps.
    for (int i = 1; ReadStringValue(hKey, TypedUrlValueName(i), strValue); i++) {
        if (!strValue.IsEmpty())
            InsertHistoryItem(m_pAddressCombo, -1, strValue);
    }
    ::RegCloseKey(hKey);
}

LONG CMainFrame::SaveTypedUrls()
{
    // Without the window there is no list to read, and the stored one is left as it is; this
    // counts as success.
    if (!m_pAddressCombo || !m_pAddressCombo->m_hWnd)
        return ERROR_SUCCESS;
    HKEY hKey = nullptr;
    // The query right is needed as well as the set right, because the old values are read before
    // they are overwritten.
    LONG lResult = ::RegCreateKeyExA(HKEY_CURRENT_USER, kTypedUrlsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &hKey, nullptr);
    if (lResult != ERROR_SUCCESS) {
        CPellbrookApp::ReportSaveFailure(IDS_TYPED_URLS_SAVE_FAILED);
        return lResult;
    }
    // The new list over the old one, then what is left of the old one goes;
    // when a value cannot be written the old list is put back as it was.
    std::vector<RegistryValue> old = ReadAllValues(hKey);
    int nCount = m_pAddressCombo->GetCount();
    if (nCount > kMaxTypedUrls)
        nCount = kMaxTypedUrls;
    int nWritten = 0;
    for (int i = 0; i < nCount && lResult == ERROR_SUCCESS; i++) {
        CString strText;
        m_wndAddressBar.GetItemText(i, strText);
        if (strText.IsEmpty())
            continue;
        // Numbered by what was written, not by the item's index: items "a", "" and "b" become
        // values 1 and 2. The count grows only on success, so after a failure it tells exactly
        // which values were replaced.
        lResult = s_pfnSetTypedUrl(hKey, TypedUrlValueName(nWritten + 1), strText);
        if (lResult == ERROR_SUCCESS)
            nWritten++;
    }
    // Value names compare without case.
    auto IsWritten = [&](const std::string& strName) {
        for (int i = 1; i <= nWritten; i++) {
            if (TypedUrlValueName(i).CompareNoCase(strName.c_str()) == 0)
                return true;
        }
        return false;
    };
    if (lResult == ERROR_SUCCESS) {
        // Five old addresses and three new ones leave 4 and 5 to delete. Any other value found in
        // the key goes too, whatever its name.
        for (const RegistryValue& value : old) {
            if (!IsWritten(value.strName))
                ::RegDeleteValueA(hKey, value.strName.c_str());
        }
    } else {
        // Only the values overwritten so far need undoing: one that existed gets its old type and
        // bytes back, one that did not is deleted. Old values beyond nWritten were never touched.
        for (int i = 1; i <= nWritten; i++) {
            CString strName = TypedUrlValueName(i);
            auto it = std::find_if(old.begin(), old.end(), [&](const RegistryValue& value) {
                return strName.CompareNoCase(value.strName.c_str()) == 0;
            });
            if (it == old.end())
                ::RegDeleteValueA(hKey, strName);
            else
                ::RegSetValueExA(hKey, it->strName.c_str(), 0, it->dwType, it->data.data(), (DWORD)it->data.size());
        }
    }
    LONG lClose = ::RegCloseKey(hKey);
    // A write error is kept in preference to the result of closing the key.
    if (lResult == ERROR_SUCCESS)
        lResult = lClose;
    if (lResult != ERROR_SUCCESS)
        CPellbrookApp::ReportSaveFailure(IDS_TYPED_URLS_SAVE_FAILED);
    return lResult;
}

// ---- address helpers -----------------------------------------------------------------------

int CMainFrame::ClassifyUrl(CString strUrl)
{
    // The scope operator picks the free function; without it the call would look for a member with
    // these arguments.
    return ::ClassifyUrl(strUrl, m_strLocalPrefix);
}

void CMainFrame::UrlToSiteFolder(CString& str)
{
    ::UrlToSiteFolder(str);
}

void CMainFrame::InitLocalAddressPrefix()
{
    char szHost[255] = "";
    // Winsock must have been started by now; otherwise this fails, the name stays empty and no
    // prefix is made.
    if (::gethostname(szHost, sizeof(szHost)) != 0)
        szHost[0] = '\0';
    szHost[sizeof(szHost) - 1] = '\0';
    m_strHostName = szHost;
    if (m_strHostName.IsEmpty())
        return;
    hostent* pHost = ::gethostbyname(szHost);
    // Only an IPv4 result is used, since the code below reads the address as plain bytes; on other
    // results the prefix is left unchanged.
    if (!pHost || pHost->h_addrtype != AF_INET || !pHost->h_addr_list || !pHost->h_addr_list[0])
        return;
    const unsigned char* pAddr = reinterpret_cast<const unsigned char*>(pHost->h_addr_list[0]);
    m_strLocalPrefix.Format("http://%u.%u.", (unsigned)pAddr[0], (unsigned)pAddr[1]);
}
