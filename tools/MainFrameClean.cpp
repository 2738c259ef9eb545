// Tools / Clean System: the URL cache and its cookies, the URL history, the
// typed addresses and search keywords and the undo-close list, one by one,
// together from the Clean All dialog, or when the main frame closes.
#include "app/MainFrm.h"

#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "app/SettingsAccess.h"
#include "app/Utility.h"
#include "chrome/SideBarPanel.h"
#include "res/resource.h"
#include "tools/CleanAllDlg.h"
#include "tools/core/CleanRules.h"

#include <windows.h>

#include <shlguid.h>
#include <urlhist.h>
#include <wininet.h>

#include <string>
#include <vector>

namespace {

// False when the history object cannot be made; its own answer to the
// clear is not asked for (Wine's is "not implemented").
bool ClearSystemUrlHistory()
{
    // COM must already be initialized on the calling thread, or the object can't be made and the
    // answer is false.
    IUrlHistoryStg2* pHistory = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_CUrlHistory, nullptr, CLSCTX_INPROC_SERVER, IID_IUrlHistoryStg2,
                                  (void**)&pHistory)) ||
        !pHistory)
        return false;
    pHistory->ClearHistory();
    pHistory->Release();
    return true;
}

// The source names of one container's entries to delete; false when its
// enumeration stopped on an error.
bool CollectCacheEntries(const char* pszPattern, DWORD dwTypeMask, bool bInclude, std::vector<std::string>& urls)
{
    // The buffer holds the entry structure and the strings it points to. Info takes the address
    // anew at each use, since a resize can move the buffer.
    std::vector<char> buffer(4096);
    auto Info = [&] { return reinterpret_cast<INTERNET_CACHE_ENTRY_INFOA*>(buffer.data()); };
    DWORD dwSize = (DWORD)buffer.size();
    HANDLE hFind = ::FindFirstUrlCacheEntryA(pszPattern, Info(), &dwSize);
    // When an entry needs 6000 bytes, the call fails with that size in dwSize, the buffer grows
    // from 4096 and the call is repeated. The size test ends the loop if no larger size is asked
    // for.
    while (!hFind && ::GetLastError() == ERROR_INSUFFICIENT_BUFFER && dwSize > buffer.size()) {
        buffer.resize(dwSize);
        hFind = ::FindFirstUrlCacheEntryA(pszPattern, Info(), &dwSize);
    }
    // A container with nothing in it is a normal end, not an error.
    if (!hFind)
        return ::GetLastError() == ERROR_NO_MORE_ITEMS;
    bool bEnded = false;
    for (;;) {
        const INTERNET_CACHE_ENTRY_INFOA* pInfo = Info();
        // The name is copied into urls at once, because the next find call overwrites the buffer
        // it lies in.
        if (CacheEntryToDelete(pInfo->CacheEntryType, pInfo->lpszSourceUrlName, dwTypeMask, bInclude))
            urls.push_back(pInfo->lpszSourceUrlName);
        // The call before may have put the entry's own size here, so the full buffer size is set
        // again.
        dwSize = (DWORD)buffer.size();
        BOOL bNext = ::FindNextUrlCacheEntryA(hFind, Info(), &dwSize);
        while (!bNext && ::GetLastError() == ERROR_INSUFFICIENT_BUFFER && dwSize > buffer.size()) {
            buffer.resize(dwSize);
            bNext = ::FindNextUrlCacheEntryA(hFind, Info(), &dwSize);
        }
        if (!bNext) {
            bEnded = ::GetLastError() == ERROR_NO_MORE_ITEMS;
            break;
        }
    }
    ::FindCloseUrlCache(hFind);
    // On false, urls still holds the names found before the error, and the caller deletes those.
    return bEnded;
}

LONG DeleteTypedUrl(HKEY hKey, LPCTSTR lpszName)
{
    return ::RegDeleteValueA(hKey, lpszName);
}

// Does nothing for a combo that is null or has no window.
void EmptyCombo(CComboBoxEx* pCombo)
{
    if (!pCombo || !pCombo->m_hWnd)
        return;
    while (pCombo->GetCount() > 0) {
        // A failed delete leaves the count as it is, so without this break the loop would never
        // end.
        if (pCombo->DeleteItem(0) < 0)
            break;
    }
}

} // namespace

bool (*CMainFrame::s_pfnClearUrlHistory)() = ClearSystemUrlHistory;

// Answers 1 when the walk of every container reached its end, otherwise 0. Entries that could not
// be deleted don't change the answer.
int CMainFrame::CleanUrlCache(DWORD dwTypeMask, BOOL bInclude)
{
    // Deleted after each walk: an enumeration is not asked to step over
    // entries removed under it.
    bool bEnded = true;
    for (const char* pszPattern : kCacheContainerPatterns) {
        std::vector<std::string> urls;
        // The call stands before the &&, so that an error in one container does not keep the later
        // ones from being walked.
        bEnded = CollectCacheEntries(pszPattern, dwTypeMask, bInclude != FALSE, urls) && bEnded;
        for (const std::string& url : urls)
            ::DeleteUrlCacheEntryA(url.c_str());
    }
    return bEnded ? 1 : 0;
}

void CMainFrame::CleanCache()
{
    // The same mask as in CleanCookies with the opposite flag, so the cookies are left out here.
    CleanUrlCache(kCookieCacheEntry, FALSE);
}

void CMainFrame::CleanCookies()
{
    CleanUrlCache(kCookieCacheEntry, TRUE);
}

void CMainFrame::CleanFormData()
{
    OnCleanSavedFormData();
}

void CMainFrame::CleanHistory()
{
    // The side panel is filled again only after a clear that could be started, and only while it
    // shows the history.
    if (!s_pfnClearUrlHistory())
        return;
    if (IsSidePanelShown(IDS_SIDEBAR_HISTORY))
        m_pSideBarPanel->Fill();
}

BOOL CMainFrame::CleanTypedAddress()
{
    // The combo is emptied first, whatever becomes of the registry part below.
    EmptyCombo(m_pAddressCombo);
    const RegistryPlace& place = RegistryPlaces::TypedUrls;
    HKEY hKey = nullptr;
    // Listing the values needs the query right, deleting them the set right. A missing key means
    // nothing was stored, which counts as success.
    LONG lResult = ::RegOpenKeyExA(RegistryPlaceRoot(place), RegistryPlaces::EffectiveSubKey(place), 0,
                                   KEY_QUERY_VALUE | KEY_SET_VALUE, &hKey);
    if (lResult == ERROR_FILE_NOT_FOUND)
        return TRUE;
    if (lResult != ERROR_SUCCESS)
        return FALSE;
    // Every numbered entry, a gap in the numbers or not; names first, as
    // deleting renumbers the enumeration.
    std::vector<std::string> names;
    for (DWORD i = 0;; i++) {
        char szName[256];
        // The call replaces this with the length of the name it found, so it is set to the full
        // size in each round.
        DWORD cchName = sizeof(szName);
        LONG lEnum = ::RegEnumValueA(hKey, i, szName, &cchName, nullptr, nullptr, nullptr, nullptr);
        if (lEnum == ERROR_MORE_DATA)
            continue;  // longer than any "url" + number
        if (lEnum != ERROR_SUCCESS)
            break;
        if (IsTypedUrlValueName(szName))
            names.push_back(szName);
    }
    BOOL bOk = TRUE;
    for (const std::string& name : names) {
        LONG lDelete = s_pfnDeleteTypedUrl(hKey, name.c_str());
        // A value that is already gone is as good as deleted. Another error is remembered, but the
        // remaining names are still tried.
        if (lDelete != ERROR_SUCCESS && lDelete != ERROR_FILE_NOT_FOUND)
            bOk = FALSE;
    }
    ::RegCloseKey(hKey);
    return bOk;
}

LONG (*CMainFrame::s_pfnDeleteTypedUrl)(HKEY hKey, LPCTSTR lpszName) = DeleteTypedUrl;

void CMainFrame::CleanTypedSearch()
{
    // The list must be empty before SaveSearchKeywords, or the old keywords would be saved again.
    m_listSearchKey.RemoveAll();
    EmptyCombo(m_pSearchCombo);
    // Deleting the items does not clear what stands in the edit part, so that is done separately.
    if (m_pSearchCombo && m_pSearchCombo->m_hWnd)
        m_pSearchCombo->SetWindowText("");
    SaveSearchKeywords();
}

void CMainFrame::CleanUndoClose()
{
    for (int i = 0; i < UNDO_CLOSE_SLOTS; i++) {
        m_strUndoCloseUrl[i].Empty();
        m_strUndoCloseTitle[i].Empty();
    }
    // Both indexes return to 0 along with the emptied slots, before the menu is rebuilt and the
    // list saved from them.
    m_nUndoCloseFirst = m_nUndoCloseEnd = 0;
    BuildUndoCloseMenu();
    SaveUndoCloseList();
}

void CMainFrame::OnToolsCleanCookies()
{
    CleanCookies();
}

void CMainFrame::OnToolsCleanCache()
{
    CleanCache();
}

void CMainFrame::OnToolsCleanHistory()
{
    CleanHistory();
}

void CMainFrame::OnToolsCleanTypedAddress()
{
    // CleanTypedAddress shows no message itself, so Clean All can hold its own back until the end.
    if (!CleanTypedAddress())
        LngMessageBox(IDS_TYPED_ADDRESS_CLEAN_FAILED, MB_OK | MB_ICONWARNING);
}

void CMainFrame::OnToolsCleanTypedSearch()
{
    CleanTypedSearch();
}

void CMainFrame::OnToolsCleanUndoClose()
{
    CleanUndoClose();
}

void CMainFrame::OnToolsCleanAll()
{
    CCleanAllDlg dlg(this);
    // The dialog opens with the choices of the last time; Cancel leaves both them and the data
    // untouched.
    dlg.m_dwMode = (DWORD)m_nCleanAllMode;
    if (dlg.DoModal() != IDOK)
        return;
    BOOL bTypedAddressCleaned = TRUE;
    for (CleanItem item : CleanAllOrder(dlg.m_dwMode)) {
        switch (item) {
        case CLEAN_CACHE: CleanCache(); break;
        case CLEAN_COOKIES: CleanCookies(); break;
        case CLEAN_FORM_DATA: CleanFormData(); break;
        case CLEAN_HISTORY: CleanHistory(); break;
        // The failure is only noted here, so that a message box doesn't stop the remaining items
        // halfway.
        case CLEAN_TYPED_ADDRESS: bTypedAddressCleaned = CleanTypedAddress(); break;
        case CLEAN_TYPED_SEARCH: CleanTypedSearch(); break;
        case CLEAN_UNDO_CLOSE: CleanUndoClose(); break;
        }
    }
    // The choices are written only when they differ from the stored ones.
    if ((DWORD)m_nCleanAllMode != dlg.m_dwMode) {
        m_nCleanAllMode = (int)dlg.m_dwMode;
        WriteSetting(Settings::CleanAllMode, m_nCleanAllMode);
    }
    if (!bTypedAddressCleaned)
        LngMessageBox(IDS_TYPED_ADDRESS_CLEAN_FAILED, MB_OK | MB_ICONWARNING);
}
