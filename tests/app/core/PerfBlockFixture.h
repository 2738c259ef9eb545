// Performance data blocks built byte by byte, in the system's layout, for
// the tests of the walker and of the traffic counters. Field offsets are
// written out here on purpose: a test that took them from the code under
// test would not see them wrong.
#pragma once

#include "base/CharModel.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace perffixture {

// Counter types by their size bits.
const uint32_t kTypeDword = 0x00010000;       // a raw count of 4 bytes
const uint32_t kTypeLarge = 0x00010100;       // a raw count of 8 bytes
const uint32_t kTypeZero = 0x00000200;        // no value
const uint32_t kTypeVariable = 0x00000300;    // a variable-length value

struct Counter {
    uint32_t nIndex;
    uint32_t nType;
    uint32_t nOffset;  // in the counter block
};

struct Instance {
    std::u16string name;
    // The counter block after its length field: values at the counters' offsets.
    std::vector<std::pair<uint32_t, uint64_t>> values;  // offset, value (written at the counter's size)
};

struct Object {
    uint32_t nIndex;
    std::vector<Counter> counters;
    std::vector<Instance> instances;
    uint32_t nCounterBlockSize = 32;
};

inline void Put32(std::vector<uint8_t>& b, size_t pos, uint32_t v)
{
    if (b.size() < pos + 4)
        b.resize(pos + 4, 0);
    for (int i = 0; i < 4; i++)
        b[pos + i] = (uint8_t)(v >> (8 * i));
}

inline void Put64(std::vector<uint8_t>& b, size_t pos, uint64_t v)
{
    Put32(b, pos, (uint32_t)v);
    Put32(b, pos + 4, (uint32_t)(v >> 32));
}

inline uint32_t Get32(const std::vector<uint8_t>& b, size_t pos)
{
    return (uint32_t)b[pos] | (uint32_t)b[pos + 1] << 8 | (uint32_t)b[pos + 2] << 16 | (uint32_t)b[pos + 3] << 24;
}

inline uint32_t SizeOf(uint32_t nType)
{
    return (nType & 0x300) == 0x100 ? 8 : 4;
}

// Where the builder put each part, for tests that spoil one.
struct Layout {
    size_t nFirstObject = 0;
    std::vector<size_t> objects;
    std::vector<std::vector<size_t>> counters;   // per object
    std::vector<std::vector<size_t>> instances;  // per object
};

inline std::vector<uint8_t> BuildBlock(const std::vector<Object>& objects, Layout* pLayout = nullptr)
{
    Layout layout;
    std::vector<uint8_t> b(88, 0);
    const char16_t sig[4] = {u'P', u'E', u'R', u'F'};
    for (int i = 0; i < 4; i++) {
        b[2 * i] = (uint8_t)sig[i];
        b[2 * i + 1] = 0;
    }
    Put32(b, 8, 1);                          // little-endian
    Put32(b, 24, 88);                        // header length
    Put32(b, 28, (uint32_t)objects.size());  // objects
    layout.nFirstObject = 88;
    for (const Object& o : objects) {
        size_t obj = b.size();
        layout.objects.push_back(obj);
        layout.counters.emplace_back();
        layout.instances.emplace_back();
        b.resize(obj + 64, 0);
        Put32(b, obj + 8, 64);  // header length
        Put32(b, obj + 12, o.nIndex);
        Put32(b, obj + 32, (uint32_t)o.counters.size());
        Put32(b, obj + 40, (uint32_t)o.instances.size());
        for (const Counter& c : o.counters) {
            size_t def = b.size();
            layout.counters.back().push_back(def);
            b.resize(def + 40, 0);
            Put32(b, def, 40);
            Put32(b, def + 4, c.nIndex);
            Put32(b, def + 28, c.nType);
            Put32(b, def + 32, SizeOf(c.nType));
            Put32(b, def + 36, c.nOffset);
        }
        Put32(b, obj + 4, (uint32_t)(b.size() - obj));  // definition length
        for (const Instance& in : o.instances) {
            size_t inst = b.size();
            layout.instances.back().push_back(inst);
            size_t cbName = (in.name.size() + 1) * 2;
            size_t cbInstance = (24 + cbName + 7) / 8 * 8;
            b.resize(inst + cbInstance, 0);
            Put32(b, inst, (uint32_t)cbInstance);
            Put32(b, inst + 16, 24);
            Put32(b, inst + 20, (uint32_t)cbName);
            for (size_t i = 0; i < in.name.size(); i++) {
                b[inst + 24 + 2 * i] = (uint8_t)in.name[i];
                b[inst + 24 + 2 * i + 1] = (uint8_t)(in.name[i] >> 8);
            }
            size_t block = b.size();
            b.resize(block + o.nCounterBlockSize, 0);
            Put32(b, block, o.nCounterBlockSize);
            for (const auto& v : in.values) {
                uint32_t nSize = 4;
                for (const Counter& c : o.counters)
                    if (c.nOffset == v.first)
                        nSize = SizeOf(c.nType);
                if (nSize == 8)
                    Put64(b, block + v.first, v.second);
                else
                    Put32(b, block + v.first, (uint32_t)v.second);
            }
        }
        Put32(b, obj, (uint32_t)(b.size() - obj));  // total length
    }
    Put32(b, 20, (uint32_t)b.size());
    if (pLayout)
        *pLayout = layout;
    return b;
}

// The Network Interface object as the traffic counters read it: Current
// Bandwidth (520, 4 bytes at 4) and bytes total per second (388, 8 bytes at 8),
// bytes received (264, 4 bytes at 16).
inline Object NetObject(const std::vector<std::pair<std::u16string, uint64_t>>& totals, uint32_t nBandwidth = 100000000)
{
    Object o;
    o.nIndex = 510;
    o.counters = {{520, kTypeDword, 4}, {388, kTypeLarge, 8}, {264, kTypeDword, 16}};
    for (const auto& t : totals)
        o.instances.push_back({t.first, {{4, nBandwidth}, {8, t.second}, {16, t.second}}});
    return o;
}

} // namespace perffixture
