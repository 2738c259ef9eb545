// The byte counters behind the network fields of the information pane: the
// traffic of the first network interface, from the system's performance
// data, and the bytes a dial-up connection received, through the
// Performance Data Helper library (Windows NT) or the dynamic registry data
// (Windows 9x). A system without them (Wine's) gives no traffic and -999,
// not available, for dial-up.
#pragma once

#include "app/core/NetTraffic.h"
#include "app/core/StatusInfo.h"

#include <windows.h>

#include <atomic>

// What the information pane reads; tests put fakes in its place.
class CNetCounters : public CDialUpSource {
public:
    // Counters: 0 bytes received, 1 sent, 2 in total.
    // Bytes moved on the interface since the previous reading of that counter.
    virtual double GetTraffic(int nCounter, int nInterface) = 0;
    // The counter's running byte count on the interface.
    virtual double GetTotal(int nCounter, int nInterface) = 0;
};

// One query of object 510 under HKEY_PERFORMANCE_DATA.
PerfQueryResult QuerySystemNetInterfaces(BYTE* pBuffer, DWORD* pcbData);

// A Performance Data Helper query of one counter; the library loads on first use.
class CPdhQuery {
public:
    BOOL Open();
    void Close();
    // The counter's index (the count of counters added before it), -1 on failure.
    int AddCounter(LPCTSTR lpszPath);
    BOOL RemoveCounter(int nIndex);
    BOOL Collect();
    // The counter as a long, -999 when it has no valid value.
    long GetValue(int nIndex);

    struct CCounter {
        int nIndex = -1;
        long nValue = 0;
        void* hCounter = nullptr;
    };
    CCounter m_counter;
    int m_nCounters = 0;

private:
    void* m_hQuery = nullptr;
};

extern CPdhQuery g_pdhDialUp;
// Shared with the information pane's worker: the counter is open, or being opened.
extern std::atomic<BOOL> g_bNetSpeedInited;
extern std::atomic<BOOL> g_bNetSpeedIniting;

// The dial-up received-bytes counter; -999 stands for a value not available.
void OpenDialUpCounter();
long GetDialUpBytesReceived(long* pnValue);
void CloseDialUpCounter();

// The system's counters: the three traffic counters (bytes received 264,
// sent 506, in total 388) and the dial-up counter.
class CSystemNetCounters : public CNetCounters {
public:
    CSystemNetCounters();
    double GetTraffic(int nCounter, int nInterface) override;
    double GetTotal(int nCounter, int nInterface) override;
    void Open() override;
    long GetBytesReceived() override;
    void Close() override;

    CNetTraffic m_netTraffic[3];
};
