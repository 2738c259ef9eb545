/*
 * Supplies network figures by two separate routes. QuerySystemNetInterfaces reads the raw
 * performance block from the registry and is handed to the CNetTraffic objects of
 * CSystemNetCounters, which GetTraffic and GetTotal pick by number. The dial-up byte count comes
 * from a PDH query held by CPdhQuery, or from the Windows 9x registry statistics, and file-level
 * flags record which source OpenDialUpCounter chose. The order is open, read, close: before
 * opening and after closing, a dial-up reading gives -999, the mark for no value.
 */
#include "app/NetCounters.h"

#include "win/SystemLibrary.h"

#include <pdh.h>
#include <pdhmsg.h>
#include <winperf.h>

#include <cstddef>

// The walker reads the block at fixed offsets: they must be the system's.
namespace {
using namespace perflayout;
static_assert(offsetof(PERF_DATA_BLOCK, HeaderLength) == kBlockHeaderLength, "block header length");
static_assert(offsetof(PERF_DATA_BLOCK, NumObjectTypes) == kBlockObjectCount, "block object count");
static_assert(offsetof(PERF_OBJECT_TYPE, TotalByteLength) == kObjectTotalLength, "object length");
static_assert(offsetof(PERF_OBJECT_TYPE, DefinitionLength) == kObjectDefinitionLength, "object definitions");
static_assert(offsetof(PERF_OBJECT_TYPE, HeaderLength) == kObjectHeaderLength, "object header");
static_assert(offsetof(PERF_OBJECT_TYPE, ObjectNameTitleIndex) == kObjectTitleIndex, "object index");
static_assert(offsetof(PERF_OBJECT_TYPE, NumCounters) == kObjectCounterCount, "object counters");
static_assert(offsetof(PERF_OBJECT_TYPE, NumInstances) == kObjectInstanceCount, "object instances");
static_assert(sizeof(PERF_OBJECT_TYPE) == kObjectFixedSize, "object size");
static_assert(offsetof(PERF_COUNTER_DEFINITION, CounterNameTitleIndex) == kCounterTitleIndex, "counter index");
static_assert(offsetof(PERF_COUNTER_DEFINITION, CounterType) == kCounterType, "counter type");
static_assert(offsetof(PERF_COUNTER_DEFINITION, CounterOffset) == kCounterOffset, "counter offset");
static_assert(sizeof(PERF_COUNTER_DEFINITION) == kCounterFixedSize, "counter size");
static_assert(offsetof(PERF_INSTANCE_DEFINITION, NameOffset) == kInstanceNameOffset, "instance name");
static_assert(offsetof(PERF_INSTANCE_DEFINITION, NameLength) == kInstanceNameLength, "instance name length");
static_assert(sizeof(PERF_INSTANCE_DEFINITION) == kInstanceFixedSize, "instance size");
static_assert(PERF_SIZE_LARGE == kCounterSizeLarge && PERF_SIZE_DWORD == kCounterSizeDword, "size bits");
} // namespace

// On entry *pcbData is the size of pBuffer, on success the bytes written. MoreData is kept apart
// from Failed so that the caller can retry with a larger buffer. For performance data the size
// returned with ERROR_MORE_DATA is undefined, so the caller has to choose the new size itself.
PerfQueryResult QuerySystemNetInterfaces(BYTE* pBuffer, DWORD* pcbData)
{
    DWORD dwType = 0;
    LONG lResult = ::RegQueryValueExA(HKEY_PERFORMANCE_DATA, "510", nullptr, &dwType, pBuffer, pcbData);
    if (lResult == ERROR_SUCCESS)
        return PerfQueryResult::Ok;
    return lResult == ERROR_MORE_DATA ? PerfQueryResult::MoreData : PerfQueryResult::Failed;
}

// ---- the Performance Data Helper library, loaded on first use

namespace {

// These types have to match the PDH prototypes exactly, calling convention included: the addresses
// are cast to them below and the compiler cannot check the match.
typedef PDH_STATUS(WINAPI* PFNOPENQUERY)(LPCSTR, DWORD_PTR, PDH_HQUERY*);
typedef PDH_STATUS(WINAPI* PFNADDCOUNTER)(PDH_HQUERY, LPCSTR, DWORD_PTR, PDH_HCOUNTER*);
typedef PDH_STATUS(WINAPI* PFNREMOVECOUNTER)(PDH_HCOUNTER);
typedef PDH_STATUS(WINAPI* PFNCOLLECT)(PDH_HQUERY);
typedef PDH_STATUS(WINAPI* PFNFORMATTED)(PDH_HCOUNTER, DWORD, LPDWORD, PPDH_FMT_COUNTERVALUE);
typedef PDH_STATUS(WINAPI* PFNCLOSEQUERY)(PDH_HQUERY);

// Once Pdh() has returned, either hModule and the six pointers are all set or all are null, so
// testing hModule is enough before a call.
struct CPdhLibrary {
    bool bTried = false;
    HMODULE hModule = nullptr;
    PFNOPENQUERY pfnOpenQuery = nullptr;
    PFNADDCOUNTER pfnAddCounter = nullptr;
    PFNREMOVECOUNTER pfnRemoveCounter = nullptr;
    PFNCOLLECT pfnCollect = nullptr;
    PFNFORMATTED pfnFormatted = nullptr;
    PFNCLOSEQUERY pfnCloseQuery = nullptr;
};

// Loaded by the information pane's worker, then used on the main thread;
// the sampler starts one worker at a time and waits for it before closing.
CPdhLibrary& Pdh()
{
    static CPdhLibrary lib;
    if (lib.bTried)
        return lib;
    // Set before the load, so that a system without the library is not searched again at each
    // call.
    lib.bTried = true;
    lib.hModule = LoadSystemLibrary("pdh.dll");
    if (!lib.hModule)
        return lib;
    auto proc = [&](const char* pszName) { return (void*)::GetProcAddress(lib.hModule, pszName); };
    lib.pfnOpenQuery = (PFNOPENQUERY)proc("PdhOpenQueryA");
    lib.pfnAddCounter = (PFNADDCOUNTER)proc("PdhAddCounterA");
    lib.pfnRemoveCounter = (PFNREMOVECOUNTER)proc("PdhRemoveCounter");
    lib.pfnCollect = (PFNCOLLECT)proc("PdhCollectQueryData");
    lib.pfnFormatted = (PFNFORMATTED)proc("PdhGetFormattedCounterValue");
    lib.pfnCloseQuery = (PFNCLOSEQUERY)proc("PdhCloseQuery");
    // One missing function makes the whole library count as absent. The assignment clears bTried
    // as well, so it is set again.
    if (!lib.pfnOpenQuery || !lib.pfnAddCounter || !lib.pfnRemoveCounter || !lib.pfnCollect || !lib.pfnFormatted ||
        !lib.pfnCloseQuery) {
        ::FreeLibrary(lib.hModule);
        lib = CPdhLibrary();
        lib.bTried = true;
    }
    return lib;
}

} // namespace

// A failure leaves m_hQuery as it was. Success overwrites it, so an open query has to be closed
// before the next Open.
BOOL CPdhQuery::Open()
{
    CPdhLibrary& pdh = Pdh();
    if (!pdh.hModule)
        return FALSE;
    PDH_HQUERY hQuery = nullptr;
    if (pdh.pfnOpenQuery(nullptr, 1, &hQuery) != ERROR_SUCCESS)
        return FALSE;
    m_hQuery = hQuery;
    return TRUE;
}

// Can be called with no query open. m_counter is not reset here, so RemoveCounter has to come
// first, while the counter's handle is still valid.
void CPdhQuery::Close()
{
    if (m_hQuery && Pdh().hModule)
        Pdh().pfnCloseQuery(m_hQuery);
    m_hQuery = nullptr;
}

// There is one counter slot, so remove the old counter before adding another. Indexes keep
// counting up: after index 3 is removed the next counter gets 4, and a caller still holding 3 is
// refused by GetValue and RemoveCounter.
int CPdhQuery::AddCounter(LPCTSTR lpszPath)
{
    if (!m_hQuery)
        return -1;
    PDH_HCOUNTER hCounter = nullptr;
    if (Pdh().pfnAddCounter(m_hQuery, lpszPath, 0, &hCounter) != ERROR_SUCCESS)
        return -1;
    m_counter.nIndex = m_nCounters++;
    m_counter.nValue = 0;
    m_counter.hCounter = hCounter;
    return m_counter.nIndex;
}

BOOL CPdhQuery::RemoveCounter(int nIndex)
{
    if (!m_counter.hCounter || nIndex != m_counter.nIndex)
        return FALSE;
    // The slot is emptied even when PDH reports a failure; the result just tells the caller about
    // it.
    BOOL bRemoved = Pdh().pfnRemoveCounter(m_counter.hCounter) == ERROR_SUCCESS;
    m_counter = CCounter();
    return bRemoved;
}

// Takes a new sample for the query. GetValue does not do this itself, so call Collect before it to
// get a current figure.
BOOL CPdhQuery::Collect()
{
    return m_hQuery && Pdh().pfnCollect(m_hQuery) == ERROR_SUCCESS;
}

long CPdhQuery::GetValue(int nIndex)
{
    if (!m_counter.hCounter || nIndex != m_counter.nIndex)
        return -999;
    PDH_FMT_COUNTERVALUE value = {};
    if (Pdh().pfnFormatted(m_counter.hCounter, PDH_FMT_LONG, nullptr, &value) != ERROR_SUCCESS)
        return -999;
    // The call can succeed while the sample itself is unusable, so the status inside the value is
    // checked too. m_nValue therefore keeps the last good reading.
    if (value.CStatus != PDH_CSTATUS_VALID_DATA && value.CStatus != PDH_CSTATUS_NEW_DATA)
        return -999;
    m_counter.nValue = value.longValue;
    return m_counter.nValue;
}

// ---- the dial-up received bytes

CPdhQuery g_pdhDialUp;
std::atomic<BOOL> g_bNetSpeedInited{FALSE};
std::atomic<BOOL> g_bNetSpeedIniting{FALSE};

namespace {

// The source in use: the registry, or the open PDH counter with its index. With both flags FALSE
// there is no source and readings give -999.
BOOL g_bDialUpFromRegistry = FALSE;
BOOL g_bDialUpCounterOpen = FALSE;
int g_nDialUpCounter = -1;

// Windows 9x keeps the adapter's statistics in the dynamic registry data.
long ReadDialUpBytes9x()
{
    HKEY hKey = nullptr;
    if (::RegOpenKeyExA(HKEY_DYN_DATA, "PerfStats\\StatData", 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return -999;
    DWORD dwValue = 0;
    DWORD cb = sizeof(dwValue);
    DWORD dwType = 0;
    LONG lResult = ::RegQueryValueExA(hKey, "Dial-Up Adapter\\TotalBytesRecvd", nullptr, &dwType, (BYTE*)&dwValue, &cb);
    ::RegCloseKey(hKey);
    // A value of another size would not fill dwValue as a four-byte count, so it is treated as no
    // reading.
    if (lResult != ERROR_SUCCESS || cb != sizeof(dwValue))
        return -999;
    return (long)dwValue;
}

long GetRasBytesReceived()
{
    if (!g_pdhDialUp.Collect())
        return -999;
    return g_pdhDialUp.GetValue(g_nDialUpCounter);
}

} // namespace

// Opens the source once; further calls return at once until CloseDialUpCounter clears
// g_bNetSpeedInited. That also holds when no counter could be added, in which case readings stay
// at -999 with no new attempt.
void OpenDialUpCounter()
{
    if (g_bNetSpeedInited || g_bNetSpeedIniting)
        return;
    g_bNetSpeedIniting = TRUE;
    // The top bit of GetVersion is clear on the NT family and set on Windows 9x.
    BOOL bNT = (::GetVersion() & 0x80000000) == 0;
    if (bNT && g_pdhDialUp.Open()) {
        g_nDialUpCounter = g_pdhDialUp.AddCounter("\\RAS Total\\Bytes Received");
        g_bDialUpCounterOpen = g_nDialUpCounter != -1;
        g_bDialUpFromRegistry = FALSE;
    } else {
        // Taken on Windows 9x, and also on NT when the PDH query does not open. Where the registry
        // key is missing, the reading is -999.
        g_bDialUpFromRegistry = TRUE;
    }
    // Raised before g_bNetSpeedIniting is lowered, so that there is no moment with both FALSE in
    // which another call could start opening again.
    g_bNetSpeedInited = TRUE;
    g_bNetSpeedIniting = FALSE;
}

// The value is both returned and stored; pnValue may be null.
long GetDialUpBytesReceived(long* pnValue)
{
    long nValue = -999;
    if (g_bDialUpFromRegistry)
        nValue = ReadDialUpBytes9x();
    else if (g_bDialUpCounterOpen)
        nValue = GetRasBytesReceived();
    if (pnValue)
        *pnValue = nValue;
    return nValue;
}

void CloseDialUpCounter()
{
    // The registry source keeps no handle open, so there is nothing to release for it. For PDH the
    // counter goes before its query.
    if (g_bNetSpeedInited && !g_bDialUpFromRegistry) {
        if (g_bDialUpCounterOpen)
            g_pdhDialUp.RemoveCounter(g_nDialUpCounter);
        g_pdhDialUp.Close();
    }
    g_bDialUpCounterOpen = FALSE;
    g_bDialUpFromRegistry = FALSE;
    g_nDialUpCounter = -1;
    g_bNetSpeedInited = FALSE;
}

// ---- the counters the information pane reads

CSystemNetCounters::CSystemNetCounters()
    : m_netTraffic{CNetTraffic(QuerySystemNetInterfaces), CNetTraffic(QuerySystemNetInterfaces),
                   CNetTraffic(QuerySystemNetInterfaces)}
{
    // The position in this list is the nCounter that callers pass: GetTraffic(1, n) asks the
    // object set to index 506.
    const int kCounters[3] = {264, 506, 388};
    for (int i = 0; i < 3; i++)
        m_netTraffic[i].SetCounterIndex(kCounters[i]);
}

// A counter number outside 0 to 2 gives 0, the same as no traffic, and not -999 as in the dial-up
// readings.
double CSystemNetCounters::GetTraffic(int nCounter, int nInterface)
{
    return nCounter >= 0 && nCounter < 3 ? m_netTraffic[nCounter].GetTraffic(nInterface) : 0;
}

double CSystemNetCounters::GetTotal(int nCounter, int nInterface)
{
    return nCounter >= 0 && nCounter < 3 ? (double)m_netTraffic[nCounter].GetTotal(nInterface) : 0;
}

void CSystemNetCounters::Open()
{
    OpenDialUpCounter();
}

long CSystemNetCounters::GetBytesReceived()
{
    long nValue = -999;
    GetDialUpBytesReceived(&nValue);
    return nValue;
}

void CSystemNetCounters::Close()
{
    CloseDialUpCounter();
}
