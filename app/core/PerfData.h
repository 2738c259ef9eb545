// The system's performance data block, read without the platform: fetching
// a block that grows until it fits, and walking its objects, counter
// definitions and instances to the values of one counter.
//
// The block is little-endian and laid out as the system gives it: a data
// block header, then objects one after another; each object holds its
// counter definitions from its header length on and its instances from its
// definition length on; each instance is followed by its counter block.
// Every length and offset is checked against the bytes actually read, so a
// part that does not lie inside them ends the walk there.
#pragma once

#include "base/CString.h"

#include <cstddef>
#include <functional>
#include <vector>

// Byte offsets of the fields the walker reads, and the fixed part of each
// record (the program checks them against the system's own definitions).
namespace perflayout {
// Data block header: its header length and number of objects.
inline constexpr unsigned kBlockHeaderLength = 24;
inline constexpr unsigned kBlockObjectCount = 28;
inline constexpr unsigned kBlockFixedSize = 32;
// Object: total length, definition length, header length, title index,
// number of counters and of instances.
inline constexpr unsigned kObjectTotalLength = 0;
inline constexpr unsigned kObjectDefinitionLength = 4;
inline constexpr unsigned kObjectHeaderLength = 8;
inline constexpr unsigned kObjectTitleIndex = 12;
inline constexpr unsigned kObjectCounterCount = 32;
inline constexpr unsigned kObjectInstanceCount = 40;
inline constexpr unsigned kObjectFixedSize = 64;
// Counter definition: length, title index, type, offset in the counter block.
inline constexpr unsigned kCounterLength = 0;
inline constexpr unsigned kCounterTitleIndex = 4;
inline constexpr unsigned kCounterType = 28;
inline constexpr unsigned kCounterOffset = 36;
inline constexpr unsigned kCounterFixedSize = 40;
// Instance: length, name offset and name length in bytes.
inline constexpr unsigned kInstanceLength = 0;
inline constexpr unsigned kInstanceNameOffset = 16;
inline constexpr unsigned kInstanceNameLength = 20;
inline constexpr unsigned kInstanceFixedSize = 24;
// Counter block: its length.
inline constexpr unsigned kCounterBlockFixedSize = 4;

// The size bits of a counter type: 4 bytes, 8 bytes, none, variable.
inline constexpr DWORD kCounterSizeMask = 0x300;
inline constexpr DWORD kCounterSizeDword = 0x000;
inline constexpr DWORD kCounterSizeLarge = 0x100;

} // namespace perflayout

// The size of the first read and of each growth step.
inline constexpr DWORD kPerfBlockStep = 40960;
// A block that still does not fit in this many bytes is not read at all:
// a system that keeps answering "more data" would otherwise grow the buffer
// without end (25 steps; the network interfaces of a real system take a few
// ten kilobytes).
inline constexpr DWORD kPerfBlockCap = 25 * kPerfBlockStep;

enum class PerfQueryResult { Ok, MoreData, Failed };

// One query of the system: fills at most *pcbData bytes of pBuffer and sets
// *pcbData to the bytes written when it answers Ok.
typedef std::function<PerfQueryResult(BYTE* pBuffer, DWORD* pcbData)> PerfQuery;

// Reads a whole block through query, growing the buffer by kPerfBlockStep
// while the system says it does not fit, up to kPerfBlockCap. FALSE when a
// query fails or the cap is reached; block then holds nothing.
BOOL ReadPerfBlock(const PerfQuery& query, std::vector<BYTE>& block);

// What the walk found of one counter of one object.
struct PerfInstanceValue {
    CString strName;          // the instance's name in the ANSI code page, at most 255 characters
    ULONGLONG nValue = 0;     // the counter's raw value, 4 or 8 bytes as its definition says
};

struct PerfCounterValues {
    BOOL bObject = FALSE;     // an object of that title index was found
    BOOL bCounter = FALSE;    // and it defines the counter, with a value of 4 or 8 bytes
    std::vector<PerfInstanceValue> instances;  // in block order; those before a bad one
};

// The values of counter nCounter in the first object of title index
// nObject of the cbData bytes at pData.
PerfCounterValues ReadPerfCounter(const BYTE* pData, size_t cbData, DWORD nObject, DWORD nCounter);
