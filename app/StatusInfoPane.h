// The state of the status bar's information pane between its updates: the
// template's slow fields with their caches, the counters they read, and what
// the pane shows. Its sources are members, so that tests can replace them.
#pragma once

#include "app/NetCounters.h"
#include "app/core/StatusInfo.h"

#include <functional>

struct CStatusInfoPane {
    CStatusInfoPane();

    // Whole seconds for the uptime and the caches; seconds of the
    // high-resolution counter for the speed field.
    std::function<long long()> m_clock;
    std::function<double()> m_preciseClock;
    // Available physical memory in bytes; the local host's addresses, the
    // last one kept (FALSE when the host name does not resolve).
    std::function<unsigned long long()> m_availableMemory;
    std::function<bool(CString& strAddress)> m_lookupAddress;
    CSystemNetCounters m_systemCounters;
    CNetCounters* m_pCounters;

    CLocalAddressCache m_localAddress;
    CFreeMemoryCache m_freeMemory;
    CNetSpeedSampler m_netSpeed;
    long long m_nStartTime = 0;
    CString m_strLastText;
    // The status bar font's average character width.
    int m_nCharWidth = 6;
};
