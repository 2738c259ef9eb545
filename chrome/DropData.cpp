/*
 * Fetches a dragged format as global memory, takes out the wanted part and frees the block,
 * through ReadGlobal for text and shortcut titles and through DragQueryFileA for file drops.
 */
#include "chrome/DropData.h"

#include "chrome/core/BarDrop.h"

#include <shellapi.h>

namespace {

// The block of a format as global memory, read through fn within its size.
template <typename Fn>
BOOL ReadGlobal(COleDataObject* pDataObject, CLIPFORMAT cf, Fn fn)
{
    if (!pDataObject || !cf || !pDataObject->IsDataAvailable(cf))
        return FALSE;
    HGLOBAL hData = pDataObject->GetGlobalData(cf);
    if (!hData)
        return FALSE;
    const void* p = ::GlobalLock(hData);
    if (p)
        fn(p, (size_t)::GlobalSize(hData));
    ::GlobalUnlock(hData);
    ::GlobalFree(hData);
    // TRUE means that the block was read, not that it held something: an empty text still counts
    // as success for GetDropText.
    return p != nullptr;
}

} // namespace

BOOL GetDropText(COleDataObject* pDataObject, CString& strText)
{
    return ReadGlobal(pDataObject, CF_TEXT, [&](const void* p, size_t n) { strText = TextFromDropBlock(p, n); });
}

CString GetDropShortcutTitle(COleDataObject* pDataObject)
{
    CString strTitle;
    ReadGlobal(pDataObject, AfxGetClipFormatFileGroupDescriptor(),
               [&](const void* p, size_t n) { strTitle = TitleFromFileGroupDescriptor(p, n); });
    return strTitle;
}

BOOL GetDropFirstFile(COleDataObject* pDataObject, CString& strFile)
{
    if (!pDataObject || !pDataObject->IsDataAvailable(CF_HDROP))
        return FALSE;
    HGLOBAL hDrop = pDataObject->GetGlobalData(CF_HDROP);
    if (!hDrop)
        return FALSE;
    char szFile[1025] = "";
    // Index 0 is the first file. The path is copied to szFile, so the block can go before the
    // result is judged; on failure strFile keeps its old value.
    UINT n = ::DragQueryFileA((HDROP)hDrop, 0, szFile, sizeof(szFile));
    ::GlobalFree(hDrop);
    if (n == 0)
        return FALSE;
    strFile = szFile;
    return TRUE;
}
