// The main frame's filter lists: Filter.ini at start-up and on every change,
// the compiled content tables, the filter tests and the filter switches.
#include "app/MainFrm.h"

#include "app/ChildFrm.h"
#include "app/PellbrookApp.h"
#include "pages/core/FilterLists.h"
#include "res/resource.h"
#include "win/Thread.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace {

CString FilterFile()
{
    return theApp.m_strUserDir + "Filter.ini";
}

// Writers run one at a time and in the order they were asked for; a copy
// that a later one has replaced is not written after it.
std::mutex g_filterWriteMutex;
// One counter for each filter kind. SaveFilters raises it on the calling thread, so the numbers
// follow the order of the calls and not the order in which the workers start.
std::atomic<unsigned> g_nFilterSaves[2];
std::atomic<int> g_nFilterWriters{0};

// The program's end waits briefly for writers still at work, so that an
// entry added just before the exit is not lost with their thread.
struct CFilterWritersDrain {
    ~CFilterWritersDrain()
    {
        // At most 500 waits of 10 ms, about five seconds. Declared after the mutex and the
        // counters, this object is destroyed before them, so they still exist while it waits.
        for (int i = 0; i < 500 && g_nFilterWriters.load() > 0; i++)
            ::Sleep(10);
    }
} g_filterWritersDrain;

bool WriteFilterCopy(const CString& strFile, int nWhich, unsigned nSave, const std::vector<CString>& filter,
                     const std::vector<CString>& unfilter)
{
    std::lock_guard<std::mutex> lock(g_filterWriteMutex);
    // Tested under the lock: tested earlier, an old copy could pass, wait for a newer writer and
    // then overwrite its result. If saves 4 and 5 are both under way and 5 was asked for last,
    // copy 4 is skipped here; that returns true, so no failure message appears.
    if (nSave != g_nFilterSaves[nWhich].load())
        return true;
    return WriteFilterSections(strFile, nWhich, filter, unfilter);
}

} // namespace

void CMainFrame::LoadFilters()
{
    CString strFile = FilterFile();
    FillFilterList(m_listPopFilter, ReadFilterSection(strFile, "PopFilter", "pop"));
    FillFilterList(m_listPopUnFilter, ReadFilterSection(strFile, "PopUnFilter", "pop"));
    FillFilterList(m_arrUrlFilter, ReadFilterSection(strFile, "UrlFilter", "url"));
    FillFilterList(m_arrUrlUnFilter, ReadFilterSection(strFile, "UrlUnFilter", "url"));
    // CompileUrlFilters returns at once while this flag is clear, so it must be set before the
    // call. The popup lists need no such step: they are matched directly.
    m_bUrlFilterDirty = TRUE;
    CompileUrlFilters();
}

void CMainFrame::SaveFilters(int nWhich)
{
    // Any value but FILTERS_POPUP counts as content, so only these two values ever index the save
    // counters.
    nWhich = nWhich == FILTERS_POPUP ? FILTERS_POPUP : FILTERS_CONTENT;
    // The worker gets its own copy: the lists may change while it writes.
    std::vector<CString> filter, unfilter;
    if (nWhich == FILTERS_POPUP) {
        filter = FilterListCopy(m_listPopFilter);
        unfilter = FilterListCopy(m_listPopUnFilter);
    } else {
        filter = FilterListCopy(m_arrUrlFilter);
        unfilter = FilterListCopy(m_arrUrlUnFilter);
    }
    CString strFile = FilterFile();
    unsigned nSave = ++g_nFilterSaves[nWhich];
    HWND hWndFrame = m_hWnd;
    auto write = [strFile, nWhich, nSave, filter, unfilter, hWndFrame]() -> UINT {
        // The frame may be gone by the time the write fails, hence the window test. Posting lets
        // the worker finish without waiting for the frame's thread.
        if (!WriteFilterCopy(strFile, nWhich, nSave, filter, unfilter) && ::IsWindow(hWndFrame))
            ::PostMessage(hWndFrame, WM_SETMESSAGESTRING, IDS_FILTER_SAVE_FAILED, 0);
        g_nFilterWriters--;
        return 0;
    };
    // Counted before the thread starts: counted inside it, a writer not yet running would be
    // missed by the wait at the program's end. The lambda lowers the count again, on a thread or
    // called directly.
    g_nFilterWriters++;
    // Without a thread the lists are written here rather than not at all.
    if (!AfxBeginThread(write, THREAD_PRIORITY_NORMAL))
        write();
}

void CMainFrame::CompileUrlFilters()
{
    if (!m_bUrlFilterDirty)
        return;
    // The set is built whole from both lists before it is handed over, and it is const: a later
    // change of the lists needs a new set, not an edit of this one.
    SetUrlFilters(std::make_shared<const CUrlFilterSet>(m_arrUrlFilter, m_arrUrlUnFilter));
    m_bUrlFilterDirty = FALSE;
}

BOOL CMainFrame::IsPopupFiltered(CString strUrl)
{
    return IsPopupFilteredIn(m_listPopFilter, m_listPopUnFilter, strUrl);
}

BOOL CMainFrame::IsNotPopupException(CString strUrl)
{
    return IsNotPopupExceptionIn(m_listPopUnFilter, strUrl);
}

BOOL CMainFrame::MatchPopupWildcard(CStringList& list, CString strUrl)
{
    // Without the leading :: the name would find this member itself and the call would recurse
    // without end.
    return ::MatchPopupWildcard(list, strUrl);
}

BOOL CMainFrame::IsUrlFiltered(CString strUrl)
{
    // Asks the compiled set, not the arrays, so a new entry counts only after CompileUrlFilters
    // has run.
    return GetUrlFilters()->IsUrlFiltered(strUrl);
}

BOOL CMainFrame::IsNotUrlException(CString strUrl)
{
    return GetUrlFilters()->IsNotUrlException(strUrl);
}

BOOL CMainFrame::MatchUrlWildcard(CStringArray& arr, CString strUrl)
{
    return ::MatchUrlWildcard(arr, strUrl);
}

BOOL CMainFrame::AddPopupFilter(const CString& strEntry)
{
    if (strEntry.IsEmpty() || m_listPopFilter.Find(strEntry))
        return FALSE;
    m_listPopFilter.AddTail(strEntry);
    m_bSaveSettingsPending = TRUE;
    SaveFilters(FILTERS_POPUP);
    return TRUE;
}

BOOL CMainFrame::AddUrlFilter(const CString& strEntry)
{
    if (strEntry.IsEmpty())
        return FALSE;
    for (INT_PTR i = 0; i < m_arrUrlFilter.GetSize(); i++) {
        if (m_arrUrlFilter[i] == strEntry)
            return FALSE;
    }
    m_arrUrlFilter.Add(strEntry);
    m_bUrlFilterDirty = TRUE;
    // Compiled before the save, so the filter tests know the entry at once, whatever becomes of
    // the write.
    CompileUrlFilters();
    SaveFilters(FILTERS_CONTENT);
    return TRUE;
}

// ---- switches

namespace {

FilterSwitches SwitchesOf(const CMainFrame* pFrame)
{
    // The popup switch is a global and the other three belong to the frame; PutSwitches must write
    // back the same four.
    return FilterSwitches{g_bKillPop, pFrame->m_bUseUrlFilter, pFrame->m_bUseDialogFilter, pFrame->m_bUseFlyingFilter};
}

void PutSwitches(CMainFrame* pFrame, const FilterSwitches& s)
{
    g_bKillPop = s.bKillPop;
    pFrame->m_bUseUrlFilter = s.bUseUrlFilter;
    pFrame->m_bUseDialogFilter = s.bUseDialogFilter;
    pFrame->m_bUseFlyingFilter = s.bUseFlyingFilter;
}

} // namespace

void CMainFrame::SetFilterEnable(BOOL bOn)
{
    FilterSwitches s = SwitchesOf(this);
    SetFilterSwitches(s, m_dwEnableFilter, bOn != FALSE);
    PutSwitches(this, s);
    RegisterFilterNameSpace();
    if (m_bUseFlyingFilter) {
        LoadFlyingFilterScript();
        CChildFrame* pFrame = GetActiveChildFrame();
        if (pFrame && pFrame->m_pView)
            RunFlyingFilter(pFrame);
    }
}

void CMainFrame::OnEnableFilter()
{
    FilterSwitches s = SwitchesOf(this);
    if (AnyFilterOn(s)) {
        // The mask has to be stored before SetFilterEnable, which passes m_dwEnableFilter on to
        // the switch rules. That call also reads the switches afresh, so nothing done to the local
        // s is carried over.
        m_dwEnableFilter = ToggleFilterSwitches(s, m_dwEnableFilter);
        SetFilterEnable(FALSE);
    } else {
        SetFilterEnable(TRUE);
    }
}

void CMainFrame::OnToolsAdFilterPopup()
{
    g_bKillPop = !g_bKillPop;
}

void CMainFrame::OnToolsAdFilterContent()
{
    m_bUseUrlFilter = !m_bUseUrlFilter;
    RegisterFilterNameSpace();
}

void CMainFrame::OnToolsAdFilterDialog()
{
    m_bUseDialogFilter = !m_bUseDialogFilter;
    RegisterFilterNameSpace();
}

void CMainFrame::OnToolsAdFilterFlying()
{
    m_bUseFlyingFilter = !m_bUseFlyingFilter;
    if (!m_bUseFlyingFilter)
        return;
    LoadFlyingFilterScript();
    CChildFrame* pFrame = GetActiveChildFrame();
    if (pFrame && pFrame->m_pView)
        RunFlyingFilter(pFrame);
}

void CMainFrame::OnUpdateFilterSwitch(CCmdUI* pCmdUI)
{
    BOOL bOn = FALSE;
    switch (pCmdUI->m_nID) {
    case ID_TOOLS_ADFILTER_POPUP: bOn = g_bKillPop; break;
    case ID_TOOLS_ADFILTER_CONTENT: bOn = m_bUseUrlFilter; break;
    case ID_TOOLS_ADFILTER_DIALOG: bOn = m_bUseDialogFilter; break;
    case ID_TOOLS_ADFILTER_FLYING: bOn = m_bUseFlyingFilter; break;
    // Checked while even one filter is on, the same test by which OnEnableFilter decides to switch
    // off.
    case ID_TOOLS_ADFILTER_ENABLE: bOn = AnyFilterOn(SwitchesOf(this)); break;
    }
    pCmdUI->SetCheck(bOn ? 1 : 0);
}

