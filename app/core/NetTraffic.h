// Byte counts of the network interfaces from the system performance data
// (object 510, Network Interface). The block comes through a query, so the
// counting can run on fixtures; the program hands it the system's.
#pragma once

#include "app/core/PerfData.h"
#include "base/Collections.h"

#include <vector>

// The Network Interface object and its Current Bandwidth counter.
inline constexpr DWORD kNetInterfaceObject = 510;
inline constexpr DWORD kCurrentBandwidthCounter = 520;

class CNetTraffic {
public:
    // The query that reads object 510; without one every read fails.
    CNetTraffic(PerfQuery query = PerfQuery());
    virtual ~CNetTraffic() = default;

    void SetCounterIndex(int nIndex) { m_nCounterIndex = nIndex; }
    // Bytes the counter moved on the interface since the previous read of
    // the same interface (0 on the first read and after reading another
    // one, and when the count went back); 0 for an unknown interface or
    // without the object, 1.0 when the data cannot be read or lacks the
    // counter.
    double GetTraffic(int nInterface);
    // The interface's last raw count, read first while it is still 0.
    ULONGLONG GetTotal(int nInterface);
    // Lists the interfaces anew; FALSE when the data cannot be read.
    BOOL EnumInterfaces();

    CStringList m_listInterfaces;
    // Per interface: Current Bandwidth, and the last raw value of the counter.
    std::vector<ULONGLONG> m_listBandwidth;
    std::vector<ULONGLONG> m_listLastValue;
    ULONGLONG m_nLastValue = 0;
    int m_nLastInterface = -1;
    int m_nCounterIndex = 388;

private:
    BOOL ReadBlock(std::vector<BYTE>& block);

    PerfQuery m_query;
};
