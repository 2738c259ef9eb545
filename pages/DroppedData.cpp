/*
 * Copies text or a link's name out of a dropped data object; each global memory block it gets is
 * unlocked after reading and freed before the return.
 */
#include "pages/DroppedData.h"

#include <shlobj.h>

#include <cstring>

BOOL ReadDroppedText(COleDataObject& data, CString& text)
{
    HGLOBAL hGlobal = data.GetGlobalData(CF_TEXT);
    if (!hGlobal)
        return FALSE;
    text.Empty();
    SIZE_T nSize = ::GlobalSize(hGlobal);
    if (const char* p = static_cast<const char*>(::GlobalLock(hGlobal))) {
        // The block can be larger than its text or lack a terminator, so the scan stops at
        // whichever end comes first.
        SIZE_T n = 0;
        while (n < nSize && p[n])
            n++;
        text = CString(p, (int)n);
        ::GlobalUnlock(hGlobal);
    }
    ::GlobalFree(hGlobal);
    return TRUE;
}

BOOL ReadDroppedLinkTitle(COleDataObject& data, CString& title)
{
    CLIPFORMAT cf = AfxGetClipFormatFileGroupDescriptor();
    HGLOBAL hGlobal = cf ? data.GetGlobalData(cf) : nullptr;
    if (!hGlobal)
        return FALSE;
    BOOL bFound = FALSE;
    if (::GlobalSize(hGlobal) >= sizeof(FILEGROUPDESCRIPTORA)) {
        if (auto* pGroup = static_cast<const FILEGROUPDESCRIPTORA*>(::GlobalLock(hGlobal))) {
            if (pGroup->cItems > 0) {
                const char* pszName = pGroup->fgd[0].cFileName;
                size_t n = strnlen(pszName, sizeof(pGroup->fgd[0].cFileName));
                // "News.url" has 8 characters and gives "News"; a name of four or fewer gives an
                // empty title that still counts as found.
                title = CString(pszName, (int)(n > 4 ? n - 4 : 0));
                bFound = TRUE;
            }
            ::GlobalUnlock(hGlobal);
        }
    }
    ::GlobalFree(hGlobal);
    return bFound;
}
