// The status texts: pane 0's message and secure icon, the information pane
// built from its template, the tooltips from the language file and the
// switch that keeps the status text from scrolling.
#include "app/MainFrm.h"

#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "res/resource.h"

#include <winsock.h>

#include <cstdio>
#include <string>

namespace {

// In a double-byte code page such a byte begins a two-byte character. The template and tooltip
// functions are given this test so that they can keep both halves together.
bool IsSystemLeadByte(unsigned char c)
{
    return ::IsDBCSLeadByte(c) != FALSE;
}

// GetTickCount wraps after 49.7 days; the wraps are counted (main thread only).
long long WholeSeconds()
{
    // A wrap is noticed only as a reading below the last one, so the clock must be read at least
    // once in each 49.7-day span.
    static DWORD s_dwLast = 0;
    static long long s_nWraps = 0;
    DWORD dwNow = ::GetTickCount();
    if (dwNow < s_dwLast)
        s_nWraps++;
    s_dwLast = dwNow;
    // Each wrap adds 2^32 milliseconds. After one wrap, a reading of 704 gives 4294968000 ms, or
    // 4294968 seconds; dividing only after the addition keeps the leftover milliseconds of the
    // wrap.
    return ((s_nWraps << 32) + dwNow) / 1000;
}

double PreciseSeconds()
{
    LARGE_INTEGER count, frequency;
    // Without a usable performance counter, or with a frequency of zero that could not be divided
    // by, the tick count serves instead, still in seconds.
    if (!::QueryPerformanceFrequency(&frequency) || !frequency.QuadPart || !::QueryPerformanceCounter(&count))
        return (double)::GetTickCount() / 1000.0;
    return (double)count.QuadPart / (double)frequency.QuadPart;
}

// GlobalMemoryStatus caps its answer at 2 or 4 GB in a 32-bit program; the
// extended call, where the system has it, does not.
unsigned long long AvailablePhysicalMemory()
{
    typedef BOOL(WINAPI * PFN_GLOBALMEMORYSTATUSEX)(LPMEMORYSTATUSEX);
    // Looked up on the first call and then kept. Where the system lacks the function the pointer
    // is null and the older call below answers.
    static PFN_GLOBALMEMORYSTATUSEX s_pfnEx = (PFN_GLOBALMEMORYSTATUSEX)(void*)::GetProcAddress(
        ::GetModuleHandleA("kernel32.dll"), "GlobalMemoryStatusEx");
    if (s_pfnEx) {
        MEMORYSTATUSEX status = {};
        // The length must be filled in before the call, or GlobalMemoryStatusEx fails.
        status.dwLength = sizeof(status);
        if (s_pfnEx(&status))
            return status.ullAvailPhys;
    }
    MEMORYSTATUS status = {};
    status.dwLength = sizeof(status);
    ::GlobalMemoryStatus(&status);
    return status.dwAvailPhys;
}

// The dotted text of each of the host's addresses in turn; the last one stays.
bool LookupHostAddress(CString& strAddress)
{
    // Without a host name no lookup is tried and strAddress is left alone.
    if (!g_szHostName[0])
        return false;
    hostent* pHost = ::gethostbyname(g_szHostName);
    // Only IPv4 addresses have the four bytes that the loop reads.
    if (!pHost || pHost->h_addrtype != AF_INET || !pHost->h_addr_list)
        return false;
    bool bFound = false;
    for (int i = 0; pHost->h_addr_list[i]; i++) {
        const unsigned char* p = (const unsigned char*)pHost->h_addr_list[i];
        char szText[16];
        std::snprintf(szText, sizeof(szText), "%u.%u.%u.%u", p[0], p[1], p[2], p[3]);
        strAddress = szText;
        bFound = true;
    }
    return bFound;
}

// The frame's fields for the template, with the time read once.
class CFrameStatusFields : public CStatusFieldSource {
public:
    CFrameStatusFields(CMainFrame* pFrame, const StatusClock& clock) : m_pFrame(pFrame), m_clock(clock) {}
    CString GetField(char c) override
    {
        CString str;
        // The clock letters are tried first; the switch sees only those this function turned down.
        if (FormatStatusClockField(c, m_clock, str))
            return str;
        switch (c) {
        // The weekday strings must have consecutive ids starting with Sunday: Wednesday is day 3
        // and takes the Sunday id plus 3.
        case 'G': LoadLngString(str, IDS_WEEKDAY_SUNDAY + (UINT)m_clock.nWeekday); return str;
        case 'H': return m_pFrame->GetUptimeText();
        case 'I': str.Format("%d", m_pFrame->m_nTabCount); return str;
        case 'J': str.Format("%d", m_pFrame->m_nFilteredCount); return str;
        case 'K': return m_pFrame->GetLocalIpText();
        case 'L': return m_pFrame->GetFreeResourcesText();
        // The letter's distance from 'M' is the counter number, so 'O' asks for counter 2. The
        // next line counts from 'P' in the same way.
        case 'M': case 'N': case 'O': return m_pFrame->GetTrafficTextKB(c - 'M');
        case 'P': case 'Q': case 'R': return m_pFrame->GetTrafficTextMB(c - 'P');
        case 'S': return m_pFrame->GetNetSpeedText();
        // Both proxy fields are empty while the proxy is off, even when a name is still stored.
        case 'T': return m_pFrame->m_bEnableProxy ? m_pFrame->m_strCurrentProxyName : CString();
        case 'U': return m_pFrame->m_bEnableProxy ? m_pFrame->m_strCurrentProxy : CString();
        default: return str;
        }
    }

private:
    CMainFrame* m_pFrame;
    StatusClock m_clock;
};

} // namespace

// The speed meter's function looks up m_preciseClock at each call, so a clock put in later takes
// effect. It holds this pane's address, so the pane must stay where it was built: a copy's meter
// would still read the first pane's clock.
CStatusInfoPane::CStatusInfoPane()
    : m_clock(WholeSeconds),
      m_preciseClock(PreciseSeconds),
      m_availableMemory(AvailablePhysicalMemory),
      m_lookupAddress(LookupHostAddress),
      m_pCounters(&m_systemCounters),
      m_netSpeed(&m_systemCounters, [this] { return m_preciseClock(); })
{
}

void CMainFrame::SetStatusText(LPCTSTR lpszText)
{
    // A null text is shown as an empty one.
    CString strText = lpszText ? lpszText : "";
    if (IsSpoofingStatusText(strText)) {
        CString strWarning;
        LoadLngString(strWarning, IDS_SPOOFING_URL);
        strText += " [" + strWarning + "]";
    }
    if (!m_wndStatusBar.m_hWnd)
        return;
    m_wndStatusBar.SetPaneText(0, strText);
    // Paints at once, so the message is visible even if the main thread is busy right afterwards.
    m_wndStatusBar.UpdateWindow();
}

void CMainFrame::OnUpdateIndicatorStatus(CCmdUI*)
{
    // Compared as truth values, because two different nonzero values both mean secure. The icon is
    // set only on a change, not on each update.
    if ((m_bPageSecure != 0) == (m_bShownSecure != 0))
        return;
    ShowSecureIcon(m_bPageSecure);
    m_bShownSecure = m_bPageSecure;
}

void CMainFrame::OnUpdateIndicatorInfo(CCmdUI*)
{
    SYSTEMTIME st;
    ::GetLocalTime(&st);
    StatusClock clock = {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wDayOfWeek};
    CFrameStatusFields fields(this, clock);
    CString strText = ExpandStatusTemplate(m_strStatusDispFormat, fields, IsSystemLeadByte);
    CStatusInfoPane& pane = m_statusInfo;
    if (!m_wndStatusBar.m_hWnd)
        return;
    // The width follows from the length alone: 20 characters at an average width of 6 give 120. A
    // clock going from 10:01 to 10:02 keeps its length, so the layout is not touched.
    if (strText.GetLength() != pane.m_strLastText.GetLength()) {
        m_wndStatusBar.SetPaneInfo(3, ID_INDICATOR_INFO, SBPS_NOBORDERS, strText.GetLength() * pane.m_nCharWidth);
        // The progress display and the toolbar are placed according to the panes, so they have to
        // follow a changed width.
        if (m_wndStatusBar.m_bProgressShown)
            m_wndStatusBar.RepositionProgress();
        m_wndStatusBar.RepositionToolbar();
    }
    // The pane's own text is compared too: CreateStatusBar empties the pane without clearing
    // m_strLastText, and the first test alone would then leave it blank.
    if (strText != pane.m_strLastText || m_wndStatusBar.GetPaneText(3) != strText) {
        pane.m_strLastText = strText;
        m_wndStatusBar.SetPaneText(3, strText);
    }
}

CString CMainFrame::GetUptimeText()
{
    // The start is taken from the same clock by StartUptimeCounter, which has to run before this
    // figure means anything.
    return FormatStatusUptime(m_statusInfo.m_clock() - m_statusInfo.m_nStartTime);
}

CString CMainFrame::GetLocalIpText()
{
    return m_statusInfo.m_localAddress.Get(m_statusInfo.m_clock());
}

CString CMainFrame::GetFreeResourcesText()
{
    return m_statusInfo.m_freeMemory.Get(m_statusInfo.m_clock());
}

CString CMainFrame::GetTrafficTextKB(int nCounter)
{
    // This figure comes from GetTraffic and the megabyte one from GetTotal, so they are two
    // measures and not one in two units. The division keeps fractions: 1536 becomes 1.5.
    return FormatStatusKilobytes(m_statusInfo.m_pCounters->GetTraffic(nCounter, 0) / 1024.0);
}

CString CMainFrame::GetTrafficTextMB(int nCounter)
{
    return FormatStatusMegabytes(m_statusInfo.m_pCounters->GetTotal(nCounter, 0) / 1048576.0);
}

CString CMainFrame::GetNetSpeedText()
{
    return m_statusInfo.m_netSpeed.GetText();
}

void CMainFrame::InitStatusCounters()
{
    CStatusInfoPane& pane = m_statusInfo;
    // m_lookupAddress is read at the time of the lookup, so a function put there after this call
    // is still used.
    pane.m_localAddress.m_lookup = [&pane](CString& s) { return pane.m_lookupAddress(s); };
    pane.m_freeMemory.m_read = [this]() {
        CString str;
        // The text is a percentage where the resource function is present, else free memory in
        // megabytes: shifting by 20 turns 536870912 bytes into "512M".
        if (g_pfnGetFreeSystemResources)
            str.Format("%d%%", g_pfnGetFreeSystemResources(0));
        else
            str.Format("%dM", (int)(m_statusInfo.m_availableMemory() >> 20));
        return str;
    };
    // One reading serves both resets, so the two values start from the same second.
    long long nNow = pane.m_clock();
    pane.m_localAddress.Reset(nNow);
    pane.m_freeMemory.Reset(nNow);
    // CloseDialUpCounter is the counterpart that closes the meter again.
    pane.m_netSpeed.Start();
}

void CMainFrame::StartUptimeCounter()
{
    m_statusInfo.m_nStartTime = m_statusInfo.m_clock();
}

void CMainFrame::CloseDialUpCounter()
{
    m_statusInfo.m_netSpeed.Close();
}

BOOL CMainFrame::OnToolTipText(UINT nID, NMHDR* pNMHDR, LRESULT* pResult)
{
    // idFrom is a command id or, with TTF_IDISHWND, a window handle. The ANSI and wide structures
    // keep the flags at different places, so the notification code decides which one to read.
    UINT_PTR nTool = pNMHDR->idFrom;
    BOOL bIsHwnd = pNMHDR->code == TTN_NEEDTEXTA ? (((NMTTDISPINFOA*)pNMHDR)->uFlags & TTF_IDISHWND)
                                                  : (((NMTTDISPINFOW*)pNMHDR)->uFlags & TTF_IDISHWND);
    if (bIsHwnd)
        nTool = (UINT_PTR)::GetDlgCtrlID((HWND)nTool);
    // The external toolbar's buttons show their tool's name and command.
    CString strToolTip;
    if (!bIsHwnd && GetExternalToolTip((UINT)nTool, strToolTip)) {
        // Static, because the tooltip control reads the text through the pointer after this
        // function has returned. Each call overwrites the text of the one before.
        static char s_szTip[1024];
        static wchar_t s_wszTip[1024];
        lstrcpynA(s_szTip, strToolTip, (int)sizeof(s_szTip));
        if (pNMHDR->code == TTN_NEEDTEXTA) {
            ((NMTTDISPINFOA*)pNMHDR)->lpszText = s_szTip;
            ((NMTTDISPINFOA*)pNMHDR)->hinst = nullptr;
        } else {
            // The count includes the terminator: "Edit" gives 5, and the zero is written at index
            // 4. A failed conversion gives 0 and so an empty tip.
            int n = ::MultiByteToWideChar(CP_ACP, 0, s_szTip, -1, s_wszTip, 1024);
            s_wszTip[n > 0 ? n - 1 : 0] = L'\0';
            ((NMTTDISPINFOW*)pNMHDR)->lpszText = s_wszTip;
            ((NMTTDISPINFOW*)pNMHDR)->hinst = nullptr;
        }
        *pResult = 0;
        return TRUE;
    }
    // The links bar's and the favorites bar's buttons show their own texts.
    if (!theApp.m_bUseLngFile || nTool == 32868 || nTool == 32847)
        return CMDIFrameWnd::OnToolTipText(nID, pNMHDR, pResult);
    CString strText;
    LoadLngString(strText, (UINT)nTool);
    if (pNMHDR->code == TTN_NEEDTEXTA) {
        auto* pInfo = (NMTTDISPINFOA*)pNMHDR;
        // szText has room for 80 characters, so 79 remain beside the terminator.
        CString strTip = CutTooltipText(strText, 79, IsSystemLeadByte);
        lstrcpynA(pInfo->szText, strTip, (int)sizeof(pInfo->szText));
    } else {
        auto* pInfo = (NMTTDISPINFOW*)pNMHDR;
        // Converted whole, then cut at 79 units.
        CString strTip = CutTooltipText(strText, 0x7FFFFFFF, nullptr);
        // The first call only asks for the length. As the source length is given, no terminator is
        // counted or converted, and it is added by hand below. An empty text skips the conversion.
        int nAll = ::MultiByteToWideChar(CP_ACP, 0, strTip, strTip.GetLength(), nullptr, 0);
        std::wstring wide(nAll > 0 ? nAll : 0, L'\0');
        if (nAll > 0)
            ::MultiByteToWideChar(CP_ACP, 0, strTip, strTip.GetLength(), &wide[0], nAll);
        // The limit counts wide units: cutting at 79 bytes before converting would have kept just
        // 39 two-byte characters.
        size_t nCopy = wide.size() < 79 ? wide.size() : 79;
        wide.copy(pInfo->szText, nCopy);
        pInfo->szText[nCopy] = L'\0';
    }
    *pResult = 0;
    return TRUE;
}

void CMainFrame::OnTrayDisableScrollText()
{
    g_bDisScrollText = !g_bDisScrollText;
}

void CMainFrame::OnUpdateTrayDisableScrollText(CCmdUI* pCmdUI)
{
    // The tick is taken from the flag itself, so it is right wherever the flag was changed.
    pCmdUI->SetCheck(g_bDisScrollText ? 1 : 0);
}
