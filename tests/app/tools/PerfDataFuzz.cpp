// libFuzzer target for the performance data walker: the input is the block
// the system would give for the Network Interface object. Checks, beyond the
// sanitizers (libFuzzer hands over a buffer of exactly the input's size, so
// a read past it is seen):
// - without the object there is no counter, without the counter no instance;
// - every instance took at least its fixed parts of the block, and its name
//   is at most 255 characters;
// - the traffic counters over the same block read twice moved nothing: the
//   second read of an interface gives 0 (1.0 only where the counter is missing).
#include "app/core/NetTraffic.h"
#include "app/core/PerfData.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool bOk, const char* pszWhat)
{
    if (!bOk) {
        std::fprintf(stderr, "PerfDataFuzz: %s\n", pszWhat);
        std::abort();
    }
}

// An instance's record (24 bytes) and its counter block's length (4).
const size_t kInstanceMinimum = 28;

void CheckCounter(const uint8_t* data, size_t size, DWORD nCounter)
{
    PerfCounterValues v = ReadPerfCounter(data, size, kNetInterfaceObject, nCounter);
    Check(v.bObject || !v.bCounter, "a counter without its object");
    Check(v.bCounter || v.instances.empty(), "instances without the counter");
    Check(v.instances.size() <= size / kInstanceMinimum, "more instances than the block holds");
    for (const PerfInstanceValue& i : v.instances)
        Check(i.strName.GetLength() <= 255, "a name longer than 255 characters");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckCounter(data, size, kCurrentBandwidthCounter);
    CheckCounter(data, size, 388);
    CheckCounter(data, size, 264);

    std::vector<uint8_t> block(data, data + size);
    CNetTraffic traffic([&block](BYTE* p, DWORD* pcb) {
        if (*pcb < block.size())
            return PerfQueryResult::MoreData;
        if (!block.empty())
            std::memcpy(p, block.data(), block.size());
        *pcb = (DWORD)block.size();
        return PerfQueryResult::Ok;
    });
    bool bCounter = ReadPerfCounter(data, size, kNetInterfaceObject, 388).bCounter != FALSE;
    int nInterfaces = (int)traffic.m_listInterfaces.GetCount();
    for (int i = 0; i < nInterfaces && i < 64; i++) {
        double dFirst = traffic.GetTraffic(i);
        double dSecond = traffic.GetTraffic(i);
        Check(dFirst == 0 || (!bCounter && dFirst == 1.0), "traffic from a first read");
        Check(dSecond == 0 || (!bCounter && dSecond == 1.0), "traffic between two reads of the same block");
        Check(traffic.GetTotal(i) == 0 || bCounter, "a total without the counter");
    }
    return 0;
}
