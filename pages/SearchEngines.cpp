// The search engines of the main frame: SearchEngine.ini, the engine
// dialog's command, the two engine menus, and the typed keywords.
#include "app/MainFrm.h"

#include "app/AppMessages.h"
#include "app/PellbrookApp.h"
#include "base/IniProfile.h"
#include "chrome/AddressBar.h"
#include "pages/SearchDlg.h"
#include "pages/core/SearchRules.h"
#include "res/resource.h"
#include "win/Thread.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace {

const char kSearchKeySection[] = "SearchKey";
// The Search popup keeps "Set Search Engine...", "More Tools" and a separator.
const int kFirstEngineItem = 3;
// Images of the search combo: the keyword history's.
const int kKeywordImage = 1;

CString SearchEngineFile()
{
    return theApp.m_strUserDir + "SearchEngine.ini";
}

// Writers run one at a time; a copy that a later one has replaced is not
// written after it.
std::mutex g_searchWriteMutex;
std::atomic<unsigned> g_nSearchSaves{0};
std::atomic<int> g_nSearchWriters{0};

// The program's end waits briefly for writers still at work.
struct CSearchWritersDrain {
    ~CSearchWritersDrain()
    {
        for (int i = 0; i < 500 && g_nSearchWriters.load() > 0; i++)
            ::Sleep(10);
    }
} g_searchWritersDrain;

struct SearchSaveJob {
    CString strFile;
    unsigned nSave = 0;
    std::vector<SearchEngineEntry> engines;
    HWND hWndFrame = nullptr;
};

void InsertKeywordItem(CComboBoxEx* pCombo, int nIndex, const CString& strText)
{
    if (!pCombo || !pCombo->m_hWnd)
        return;
    COMBOBOXEXITEMA item = {};
    item.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE;
    item.iItem = nIndex;
    item.pszText = const_cast<LPSTR>((LPCTSTR)strText);
    item.iImage = item.iSelectedImage = kKeywordImage;
    pCombo->InsertItem(&item);
}

int MenuEngineCount(const CSearchEngineList& list)
{
    return (int)std::min<INT_PTR>(list.GetCount(), kSearchEngineCommandCount);
}

} // namespace

int g_nSearchKeywordSource = 1;
void (*CMainFrame::s_pfnSearchSaveGate)() = nullptr;

void CSearchEngineList::Load()
{
    LoadFile(SearchEngineFile());
}

// ---- the engine dialog and the writer -----------------------------------------------------

void CMainFrame::OnSetSearchEngine()
{
    CSearchDlg dlg(&m_listSearchEngine, this);
    if (dlg.DoModal() != IDOK)
        return;
    // The copy is taken before the bar drops the icons that do not load,
    // so that the file keeps what the user entered.
    StartSearchEngineSave();
    BuildSearchButtons();
}

void CMainFrame::StartSearchEngineSave()
{
    auto* pJob = new SearchSaveJob;
    pJob->strFile = SearchEngineFile();
    pJob->engines = CopySearchEngines(m_listSearchEngine);
    pJob->nSave = ++g_nSearchSaves;
    pJob->hWndFrame = m_hWnd;
    g_nSearchWriters++;
    // Without a thread the engines are written here rather than not at all.
    if (!AfxBeginThread(SaveSearchEngines, pJob))
        SaveSearchEngines(pJob);
}

UINT CMainFrame::SaveSearchEngines(LPVOID pParam)
{
    std::unique_ptr<SearchSaveJob> pJob(static_cast<SearchSaveJob*>(pParam));
    if (s_pfnSearchSaveGate)
        s_pfnSearchSaveGate();
    bool bWritten = true;
    {
        std::lock_guard<std::mutex> lock(g_searchWriteMutex);
        if (pJob->nSave == g_nSearchSaves.load())
            bWritten = WriteSearchEngineFile(pJob->strFile, pJob->engines);
    }
    if (!bWritten && ::IsWindow(pJob->hWndFrame))
        ::PostMessage(pJob->hWndFrame, WM_SETMESSAGESTRING, IDS_SEARCH_ENGINE_SAVE_FAILED, 0);
    g_nSearchWriters--;
    return 0;
}

int CMainFrame::GetSearchEngineWriters()
{
    return g_nSearchWriters.load();
}

// ---- the engine menus ---------------------------------------------------------------------

CMenu* CMainFrame::GetSearchMenu()
{
    CMenu* pMain = GetMainMenu();
    CMenu* pTools = pMain ? pMain->GetSubMenu(5) : nullptr;
    for (int i = 0; pTools && i < (int)pTools->GetMenuItemCount(); i++) {
        CMenu* pSub = pTools->GetSubMenu(i);
        if (pSub && pSub->GetMenuItemID(0) == ID_TOOLS_SEARCH_SET_ENGINE)
            return pSub;
    }
    return nullptr;
}

void CMainFrame::OnUpdateSetSearchEngine(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    BuildSearchEngineMenu(FALSE);
}

void CMainFrame::BuildSearchEngineMenu(BOOL bTracked)
{
    CMenu* pMenu = GetSearchMenu();
    if (!pMenu)
        return;
    FreeOwnerDrawData(pMenu->GetSafeHmenu(), kFirstEngineItem);
    while ((int)pMenu->GetMenuItemCount() > kFirstEngineItem)
        pMenu->DeleteMenu(kFirstEngineItem, MF_BYPOSITION);
    for (int i = 0; i < MenuEngineCount(m_listSearchEngine); i++) {
        const SearchEngineEntry* p = m_listSearchEngine.GetAt(i);
        if (p->strName == "--") {
            AppendOwnerDrawSeparator(pMenu);
            continue;
        }
        CString strText = p->strName;
        TrimMenuText(strText);
        AppendOwnerDrawItem(pMenu, MF_STRING | (p->bChecked ? MF_CHECKED : MF_UNCHECKED),
                            kSearchEngineCommandFirst + (UINT)i, strText);
    }
    if (bTracked)
        SplitLongMenu(pMenu, -1);
}

void CMainFrame::BuildSearchAllMenu(CMenu* pMenu)
{
    if (!pMenu || !pMenu->GetSafeHmenu())
        return;
    FreeOwnerDrawData(pMenu->GetSafeHmenu(), 0);
    while (pMenu->GetMenuItemCount() > 0)
        pMenu->DeleteMenu(0, MF_BYPOSITION);
    for (int i = 0; i < MenuEngineCount(m_listSearchEngine); i++) {
        const SearchEngineEntry* p = m_listSearchEngine.GetAt(i);
        if (p->strName == "--") {
            pMenu->AppendMenu(MF_SEPARATOR);
            continue;
        }
        CString strText = p->strName;
        TrimMenuText(strText);
        pMenu->AppendMenu(MF_STRING | (p->bChecked ? MF_CHECKED : MF_UNCHECKED),
                          kSearchTextEngineCommandFirst + (UINT)i, strText);
    }
    SplitLongMenu(pMenu, 0);
}

// ---- the typed keywords -------------------------------------------------------------------

void CMainFrame::LoadSearchKeywords()
{
    for (int i = 0;; i++) {
        CString strKey;
        strKey.Format("key%d", i);
        CString strKeyword = AfxGetApp()->GetProfileString(kSearchKeySection, strKey, "");
        if (strKeyword.IsEmpty())
            break;
        m_listSearchKey.AddTail(strKeyword);
        InsertKeywordItem(m_pSearchCombo, m_listSearchKey.GetCount() - 1, strKeyword);
    }
    m_bSearchKeywordsLoaded = TRUE;
    if (m_pSearchCombo && m_pSearchCombo->m_hWnd)
        m_pSearchCombo->SetCurSel(0);
}

void CMainFrame::SaveSearchKeywords()
{
    // Closed before the second half of the start-up read them: the stored
    // keywords go after any typed since, never lost to a shorter list.
    if (!m_bSearchKeywordsLoaded)
        LoadSearchKeywords();
    std::string text;
    std::vector<CString> keywords = SearchKeywordsToSave(m_listSearchKey);
    for (size_t i = 0; i < keywords.size(); i++) {
        text += "key" + std::to_string(i) + "=" + (LPCTSTR)keywords[i];
        text += '\0';
    }
    text += '\0';
    LPCTSTR lpszFile = AfxGetApp()->m_pszProfileName;
    // Without a profile the system would take win.ini.
    if (!lpszFile || !*lpszFile)
        return;
    // The section is replaced in one rewrite of the file.
    BOOL bWritten;
    {
        CIniWriteBatch batch;
        bWritten = IniWritePrivateProfileSection(kSearchKeySection, text.c_str(), lpszFile);
        bWritten = IniFlush(lpszFile) && bWritten;
    }
    if (!bWritten)
        CPellbrookApp::ReportSaveFailure(IDS_SEARCH_KEYWORD_SAVE_FAILED);
}

void CMainFrame::AddSearchKeyword(const CString& strKeyword)
{
    if (!ShouldAddSearchKeyword(m_listSearchKey, strKeyword, m_bNotSaveKeyword != FALSE))
        return;
    m_listSearchKey.AddHead(strKeyword);
    InsertKeywordItem(m_pSearchCombo, 0, strKeyword);
}

void CMainFrame::SetSearchText(LPCTSTR lpszText)
{
    if (m_pSearchCombo && m_pSearchCombo->m_hWnd)
        SetComboEditText(m_pSearchCombo, lpszText);
}
