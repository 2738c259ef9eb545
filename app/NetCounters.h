// The byte counters behind the network fields of the information pane: the
// traffic of the first network interface and the bytes a dial-up connection
// received. Reading the system's performance data is not in the program yet:
// the named readers below answer as a system without those counters does
// (Wine's): no traffic, and -999 (not available) for dial-up.
#pragma once

#include "app/core/StatusInfo.h"

// What the information pane reads; tests put fakes in its place.
class CNetCounters : public CDialUpSource {
public:
    // Counters: 0 bytes received, 1 sent, 2 in total.
    // Bytes moved on the interface since the previous reading of that counter.
    virtual double GetTraffic(int nCounter, int nInterface) = 0;
    // The counter's running byte count on the interface.
    virtual double GetTotal(int nCounter, int nInterface) = 0;
};

// Byte counts of the network interfaces from the system performance data.
class CNetTraffic {
public:
    CNetTraffic() { EnumInterfaces(); }
    virtual ~CNetTraffic() = default;
    void SetCounterIndex(int nIndex) { m_nCounterIndex = nIndex; }
    double GetTraffic(int nInterface);
    unsigned long GetTotal(int nInterface);
    BOOL EnumInterfaces();

    int m_nLastInterface = -1;
    int m_nCounterIndex = 388;
};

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
