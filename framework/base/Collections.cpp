/*
 * Holds the non-template parts of the collections: misuse reporting, string hashing and the text
 * search of CStringList.
 */
#include "base/Collections.h"

#include "base/CException.h"

#include <cassert>
#include <cstdio>
#include <cstring>

namespace kvcoll {

void Misuse(const char* what)
{
#ifndef NDEBUG
    fprintf(stderr, "%s\n", what);
    assert(!"collection misuse");
#endif
    (void)what;
    throw CException();
}

UINT StringKeyTraits::Hash(LPCTSTR key)
{
    // Unsigned arithmetic wraps on long keys. NULL hashes like "", as StringKeyTraits::Equal
    // requires.
    UINT nHash = 0;
    for (const unsigned char* p = (const unsigned char*)(key ? key : ""); *p; p++)
        nHash = nHash * 33 + *p;
    return nHash;
}

}  // namespace kvcoll

POSITION CStringList::Find(LPCTSTR searchValue, POSITION startAfter) const
{
    LPCTSTR pszWanted = searchValue ? searchValue : "";
    POSITION pos = startAfter;
    if (pos)
        GetNext(pos);
    else
        pos = GetHeadPosition();
    while (pos) {
        // GetNext advances pos, so the position to return is saved first.
        POSITION posCurrent = pos;
        if (strcmp(GetNext(pos), pszWanted) == 0)
            return posCurrent;
    }
    return NULL;
}
