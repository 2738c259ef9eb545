#include "app/NetCounters.h"

double CNetTraffic::GetTraffic(int)
{
    return 0;
}

unsigned long CNetTraffic::GetTotal(int)
{
    return 0;
}

BOOL CNetTraffic::EnumInterfaces()
{
    return TRUE;
}

void OpenDialUpCounter() {}

long GetDialUpBytesReceived(long* pnValue)
{
    if (pnValue)
        *pnValue = -999;
    return -999;
}

void CloseDialUpCounter() {}

CSystemNetCounters::CSystemNetCounters()
{
    const int kCounters[3] = {264, 506, 388};
    for (int i = 0; i < 3; i++)
        m_netTraffic[i].SetCounterIndex(kCounters[i]);
}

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
