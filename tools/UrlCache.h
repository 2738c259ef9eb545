// The system's URL cache as saving reads it: where the local copy of an
// address lies. One seam, so that tests hand in their own cache.
#pragma once

#include "base/CString.h"

// TRUE with the local file's path when the cache holds the address.
extern BOOL (*g_pfnFindUrlCacheFile)(const CString& strUrl, CString& strLocalFile);

inline BOOL FindUrlCacheFile(const CString& strUrl, CString& strLocalFile)
{
    return g_pfnFindUrlCacheFile(strUrl, strLocalFile);
}
