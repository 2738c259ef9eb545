/*
 * Works out how far a counter moved on one interface between two reads. EnumInterfaces fills the
 * lists at construction; GetTraffic then reads a fresh block, finds the interface by name and
 * subtracts the previous count. One baseline serves all interfaces, so switching from one to
 * another gives 0 at the switch. GetTotal answers from the raw counts GetTraffic stored.
 */
#include "app/core/NetTraffic.h"

#include <utility>

CNetTraffic::CNetTraffic(PerfQuery query) : m_query(std::move(query))
{
    EnumInterfaces();
}

BOOL CNetTraffic::ReadBlock(std::vector<BYTE>& block)
{
    return m_query && ReadPerfBlock(m_query, block);
}

BOOL CNetTraffic::EnumInterfaces()
{
    // The three lists share one index. They are emptied before the read, so after a failure
    // GetTraffic knows no interface and returns 0.
    m_listInterfaces.RemoveAll();
    m_listBandwidth.clear();
    m_listLastValue.clear();
    std::vector<BYTE> block;
    if (!ReadBlock(block))
        return FALSE;
    PerfCounterValues values = ReadPerfCounter(block.data(), block.size(), kNetInterfaceObject, kCurrentBandwidthCounter);
    for (const PerfInstanceValue& instance : values.instances) {
        m_listInterfaces.AddTail(instance.strName);
        m_listBandwidth.push_back(instance.nValue);
        m_listLastValue.push_back(0);
    }
    return TRUE;
}

double CNetTraffic::GetTraffic(int nInterface)
{
    if (nInterface < 0 || nInterface >= m_listInterfaces.GetCount())
        return 0;
    CString strName = m_listInterfaces.GetAt(m_listInterfaces.FindIndex(nInterface));
    std::vector<BYTE> block;
    if (!ReadBlock(block))
        return 1.0;
    PerfCounterValues values = ReadPerfCounter(block.data(), block.size(), kNetInterfaceObject, (DWORD)m_nCounterIndex);
    if (!values.bObject)
        return 0;
    if (!values.bCounter)
        return 1.0;
    bool bFound = false;
    double dResult = 0;
    for (size_t j = 0; j < values.instances.size(); j++) {
        ULONGLONG nValue = values.instances[j].nValue;
        if (j < m_listLastValue.size())
            m_listLastValue[j] = nValue;
        if (bFound || values.instances[j].strName != strName)
            continue;
        bFound = true;
        // From 1000 to 1500 gives 500; a drop to 200 gives 0 and makes 200 the next baseline.
        if (m_nLastInterface == nInterface) {
            // A count that went back (a reset interface) moved nothing we can tell.
            dResult = nValue > m_nLastValue ? (double)(nValue - m_nLastValue) : 0;
        } else {
            m_nLastInterface = nInterface;
        }
        m_nLastValue = nValue;
    }
    return dResult;
}

ULONGLONG CNetTraffic::GetTotal(int nInterface)
{
    if (nInterface < 0 || (size_t)nInterface >= m_listLastValue.size())
        return 0;
    // A successful read here also moves GetTraffic's baseline, so the next GetTraffic counts from
    // this point.
    if (m_listLastValue[(size_t)nInterface] == 0)
        GetTraffic(nInterface);
    return m_listLastValue[(size_t)nInterface];
}
