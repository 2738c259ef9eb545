/*
 * Fetches a block of performance data and picks one counter's value for each instance of one
 * object. ReadPerfBlock grows its buffer until the query's answer fits. ReadPerfCounter then walks
 * the objects by their lengths; in the matching one FindCounter learns where the counter lies
 * within a counter block, and ReadInstances reads that place for instance after instance. Lengths
 * and offsets come from the data itself, so a position is tested with Holds before it is read.
 */
#include "app/core/PerfData.h"

#include "base/CharModel.h"

namespace {

using namespace perflayout;

const int kMaxNameChars = 255;

// 64 bits wide, so adding a 32-bit offset from the data to a position does not wrap round to a
// small number that would pass Holds.
typedef unsigned long long Offset;

// A view of the bytes read; every read is checked against their end.
class CBlockView {
public:
    CBlockView(const BYTE* pData, size_t cbData) : m_pData(pData), m_cbData(cbData) {}
    // TRUE when [pos, pos + cb) lies inside [0, end) and inside the data.
    bool Holds(Offset pos, Offset cb, Offset end) const { return end <= m_cbData && pos <= end && cb <= end - pos; }
    // Does no check of its own: the caller must have had Holds confirm the four bytes. Putting
    // them together one by one, low byte first, works at unaligned positions too.
    DWORD Dword(Offset pos) const
    {
        const BYTE* p = m_pData + pos;
        return (DWORD)p[0] | (DWORD)p[1] << 8 | (DWORD)p[2] << 16 | (DWORD)p[3] << 24;
    }
    ULONGLONG Qword(Offset pos) const { return (ULONGLONG)Dword(pos) | (ULONGLONG)Dword(pos + 4) << 32; }
    WCHAR Wchar(Offset pos) const { return (WCHAR)(m_pData[pos] | m_pData[pos + 1] << 8); }
    Offset Size() const { return m_cbData; }

private:
    const BYTE* m_pData;
    size_t m_cbData;
};

struct CounterPlace {
    DWORD nOffset;
    DWORD nSize;
};

// The first definition of the counter among the object's; FALSE when it is
// missing, lies outside the object or has no value of 4 or 8 bytes.
bool FindCounter(const CBlockView& view, Offset object, Offset end, DWORD nCounter, CounterPlace& place)
{
    // The caller has already checked the object's fixed part, which these reads rely on.
    DWORD nCounters = view.Dword(object + kObjectCounterCount);
    Offset pos = object + view.Dword(object + kObjectHeaderLength);
    for (DWORD i = 0; i < nCounters; i++) {
        if (!view.Holds(pos, kCounterFixedSize, end))
            return false;
        DWORD cb = view.Dword(pos + kCounterLength);
        // The minimum length also keeps the walk moving: a length of 0 would read the same
        // definition again.
        if (cb < kCounterFixedSize || !view.Holds(pos, cb, end))
            return false;
        if (view.Dword(pos + kCounterTitleIndex) == nCounter) {
            DWORD nSizeBits = view.Dword(pos + kCounterType) & kCounterSizeMask;
            if (nSizeBits != kCounterSizeDword && nSizeBits != kCounterSizeLarge)
                return false;
            // This offset counts from the start of an instance's counter block, not from the
            // definition, so it can only be checked in ReadInstances.
            place.nOffset = view.Dword(pos + kCounterOffset);
            place.nSize = nSizeBits == kCounterSizeLarge ? 8 : 4;
            return true;
        }
        pos += cb;
    }
    return false;
}

CString InstanceName(const CBlockView& view, Offset instance, Offset end)
{
    DWORD cbName = view.Dword(instance + kInstanceNameLength);
    Offset name = instance + view.Dword(instance + kInstanceNameOffset);
    CWideString wide;
    if (cbName == 0 || !view.Holds(name, cbName, end))
        return CString();
    // cbName counts bytes, two to a character; an odd last byte is left out, so 7 bytes give at
    // most three characters.
    for (DWORD i = 0; i + 1 < cbName && (int)wide.size() < kMaxNameChars; i += 2) {
        WCHAR ch = view.Wchar(name + i);
        if (!ch)
            break;
        wide.push_back(ch);
    }
    if (wide.empty())
        return CString();
    return CString(WideToMultiByteString(wide.c_str(), (int)wide.size()).c_str());
}

// Appends the instances' values up to the first that does not lie inside the object.
void ReadInstances(const CBlockView& view, Offset object, Offset end, const CounterPlace& counter,
                   std::vector<PerfInstanceValue>& instances)
{
    // Signed on purpose of the format: an object without instances carries -1 here, and the loop
    // then does not run.
    LONG nInstances = (LONG)view.Dword(object + kObjectInstanceCount);
    Offset pos = object + view.Dword(object + kObjectDefinitionLength);
    for (LONG i = 0; i < nInstances; i++) {
        if (!view.Holds(pos, kInstanceFixedSize, end))
            return;
        DWORD cbInstance = view.Dword(pos + kInstanceLength);
        if (cbInstance < kInstanceFixedSize || !view.Holds(pos, cbInstance, end))
            return;
        Offset block = pos + cbInstance;
        if (!view.Holds(block, kCounterBlockFixedSize, end))
            return;
        DWORD cbBlock = view.Dword(block);
        if (cbBlock < kCounterBlockFixedSize || !view.Holds(block, cbBlock, end))
            return;
        // The value must lie inside this instance's own block: offset 8 with size 8 needs a block
        // of at least 16 bytes.
        if (!view.Holds(block + counter.nOffset, counter.nSize, block + cbBlock))
            return;
        PerfInstanceValue value;
        value.strName = InstanceName(view, pos, end);
        value.nValue = counter.nSize == 8 ? view.Qword(block + counter.nOffset) : view.Dword(block + counter.nOffset);
        instances.push_back(value);
        pos = block + cbBlock;
    }
}

} // namespace

BOOL ReadPerfBlock(const PerfQuery& query, std::vector<BYTE>& block)
{
    DWORD cbBuffer = kPerfBlockStep;
    while (cbBuffer <= kPerfBlockCap) {
        block.assign(cbBuffer, 0);
        // Set anew on each pass, because the query gets its address and may change it.
        DWORD cbData = cbBuffer;
        PerfQueryResult result = query(block.data(), &cbData);
        // An Ok that claims more bytes than the buffer has is not accepted and ends the loop as a
        // failure.
        if (result == PerfQueryResult::Ok && cbData <= cbBuffer) {
            block.resize(cbData);
            return TRUE;
        }
        if (result != PerfQueryResult::MoreData)
            break;
        cbBuffer += kPerfBlockStep;
    }
    block.clear();
    return FALSE;
}

PerfCounterValues ReadPerfCounter(const BYTE* pData, size_t cbData, DWORD nObject, DWORD nCounter)
{
    PerfCounterValues result;
    // Null data becomes an empty view, so the first check below fails and nothing is read.
    CBlockView view(pData, pData ? cbData : 0);
    Offset size = view.Size();
    if (!view.Holds(0, kBlockFixedSize, size))
        return result;
    DWORD nObjects = view.Dword(kBlockObjectCount);
    Offset pos = view.Dword(kBlockHeaderLength);
    for (DWORD i = 0; i < nObjects; i++) {
        if (!view.Holds(pos, kObjectFixedSize, size))
            return result;
        DWORD cbObject = view.Dword(pos + kObjectTotalLength);
        if (cbObject < kObjectFixedSize || !view.Holds(pos, cbObject, size))
            return result;
        Offset end = pos + cbObject;
        if (view.Dword(pos + kObjectTitleIndex) == nObject) {
            // Set before the counter is looked for, so a caller can tell a missing object from a
            // missing counter; GetTraffic returns 0 for the one and 1.0 for the other.
            result.bObject = TRUE;
            CounterPlace counter;
            if (FindCounter(view, pos, end, nCounter, counter)) {
                result.bCounter = TRUE;
                ReadInstances(view, pos, end, counter, result.instances);
            }
            return result;
        }
        pos = end;
    }
    return result;
}
