// Order values built byte by byte, as the shell writes them, for the tests
// of the codec, of the registry side and of the menus.
#pragma once

#include "favorites/core/MenuOrder.h"

#include <cstring>
#include <initializer_list>
#include <vector>

namespace MenuOrderBytes {

inline std::vector<BYTE> Dword(DWORD dw)
{
    return {(BYTE)dw, (BYTE)(dw >> 8), (BYTE)(dw >> 16), (BYTE)(dw >> 24)};
}

// One entry with an ANSI long name and a short name ("" for none).
inline std::vector<BYTE> Entry(const char* pszLong, const char* pszShort, int nPosition, WORD wType, WORD wAttributes)
{
    size_t cchLong = std::strlen(pszLong), cchShort = std::strlen(pszShort);
    DWORD dwLength = (DWORD)(30 + cchLong + cchShort);
    std::vector<BYTE> e = Dword(dwLength);
    for (BYTE b : Dword((DWORD)nPosition))
        e.push_back(b);
    WORD wItemSize = (WORD)(16 + cchLong + cchShort);
    for (WORD w : {wItemSize, wType})
        e.insert(e.end(), {(BYTE)w, (BYTE)(w >> 8)});
    e.insert(e.end(), 4 + 2 + 2, 0);   // file size, date, time
    e.insert(e.end(), {(BYTE)wAttributes, (BYTE)(wAttributes >> 8)});
    e.insert(e.end(), pszLong, pszLong + cchLong + 1);
    e.insert(e.end(), pszShort, pszShort + cchShort + 1);
    e.insert(e.end(), 6, 0);
    return e;
}

// A whole value of these entries, with its header.
inline std::vector<BYTE> Value(const std::vector<std::vector<BYTE>>& entries)
{
    DWORD dwTotal = 12;
    for (const auto& e : entries)
        dwTotal += (DWORD)e.size();
    std::vector<BYTE> v;
    for (DWORD dw : {(DWORD)8, (DWORD)2, dwTotal, (DWORD)1, (DWORD)entries.size()}) {
        auto b = Dword(dw);
        v.insert(v.end(), b.begin(), b.end());
    }
    for (const auto& e : entries)
        v.insert(v.end(), e.begin(), e.end());
    return v;
}

} // namespace MenuOrderBytes
