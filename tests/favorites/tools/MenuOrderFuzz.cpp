// libFuzzer target for the order value's reader: the input is the value.
// Beyond the sanitizers it checks that the index only names entries, that
// every name read lies inside the value, and that a value of folders and
// files reads back the same after it is written again.
#include "favorites/core/MenuOrder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<std::string, int>> Named(const CMenuOrder& order)
{
    std::vector<std::pair<std::string, int>> out;
    for (int i = 0; i < order.m_nCount; i++) {
        if (order.m_pEntries[i].pszLongName)
            out.emplace_back(order.m_pEntries[i].pszLongName, order.m_pEntries[i].nPosition);
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A heap copy of exactly the input's size, so that reads past it are seen.
    std::vector<BYTE> value(data, data + size);
    CMenuOrder order;
    BOOL bRead = order.LoadBytes(value.data(), value.size());
    if (!bRead)
        return 0;
    bool bPlain = true;
    for (int p = 0; p < order.m_nCount; p++) {
        if (order.m_pIndex[p] < 0 || order.m_pIndex[p] >= order.m_nCount)
            abort();
        const MenuOrderEntry& e = order.m_pEntries[p];
        for (const char* psz : {e.pszLongName, e.pszShortName}) {
            if (psz && (!*psz || std::strlen(psz) >= size))
                abort();
        }
        if (e.nLength == 0 || (e.wType != MENUORDER_TYPE_FOLDER && e.wType != MENUORDER_TYPE_FILE) || !e.pszLongName)
            bPlain = false;
    }
    if (!bPlain)
        return 0;
    std::vector<BYTE> saved;
    if (!order.SaveBytes(saved))
        abort();
    CMenuOrder back;
    if (!back.LoadBytes(saved.data(), saved.size()) || back.m_nCount != order.m_nCount || Named(back) != Named(order))
        abort();
    return 0;
}
