/*
 * Works the undo-close ring over two parallel arrays and two indices that the caller owns, and
 * keeps page lists as numbered keys in ini sections. Ring indices run modulo UNDO_CLOSE_SLOTS, and
 * equal ones mean empty, so every count, walk and removal starts from that test. Writers drop the
 * section and number the keys from 0; readers count up from 0 until the key that ends the list is
 * blank.
 */
#include "pages/core/PageLists.h"

#include "base/IniProfile.h"
#include "pages/core/PageRules.h"

#include <string>

namespace {

// The readers of the three files use buffers of this size.
constexpr DWORD kValueSize = 2048;

const char kLastCloseSection[] = "LastClose";
const char kLastVisitSection[] = "LastVisit";

CString ReadValue(const char* pszSection, const std::string& strKey, const CString& strFile)
{
    char szValue[kValueSize];
    // The empty default makes a missing key and an empty value look alike, which the readers' stop
    // tests rely on.
    IniGetPrivateProfileString(pszSection, strKey.c_str(), "", szValue, sizeof(szValue), strFile);
    return CString(szValue);
}

bool WriteValue(const char* pszSection, const std::string& strKey, const CString& strValue, const CString& strFile)
{
    // Cleaning here covers the titles and addresses of both writers.
    return IniWritePrivateProfileString(pszSection, strKey.c_str(), PageListText(strValue), strFile) != FALSE;
}

} // namespace

int UndoCloseCount(int nFirst, int nEnd)
{
    // C++ keeps the sign in %, so an end that wrapped below first needs the second addition: first
    // 22 and end 3 give -19, then 5.
    return ((nEnd - nFirst) % UNDO_CLOSE_SLOTS + UNDO_CLOSE_SLOTS) % UNDO_CLOSE_SLOTS;
}

int UndoCloseNewestSlot(int nFirst, int nEnd)
{
    if (nFirst == nEnd)
        return -1;
    // Adding the size before taking 1 turns end 0 into slot 23 rather than -1.
    return (nEnd + UNDO_CLOSE_SLOTS - 1) % UNDO_CLOSE_SLOTS;
}

int UndoCloseSlotOfId(unsigned nId, int nFirst, int nEnd)
{
    if (nId < ID_UNDO_CLOSE_FIRST || nId > ID_UNDO_CLOSE_LAST)
        return -1;
    int nSlot = (int)(nId - ID_UNDO_CLOSE_FIRST);
    // The last id of the range names no slot.
    if (nSlot >= UNDO_CLOSE_SLOTS)
        return -1;
    // In the ring when it lies between first and end, counted from first.
    int nOffset = ((nSlot - nFirst) % UNDO_CLOSE_SLOTS + UNDO_CLOSE_SLOTS) % UNDO_CLOSE_SLOTS;
    // With first 22 and end 3 the count is 5: slot 1 has offset 3 and is held, slot 5 has offset 7
    // and gives -1.
    return nOffset < UndoCloseCount(nFirst, nEnd) ? nSlot : -1;
}

std::vector<int> UndoCloseSlots(int nFirst, int nEnd)
{
    std::vector<int> slots;
    // Both indices must lie in 0 to 23; an end outside that range is never met.
    for (int i = nFirst; i != nEnd; i = (i + 1) % UNDO_CLOSE_SLOTS)
        slots.push_back(i);
    return slots;
}

void RemoveUndoCloseSlot(CString* pUrls, CString* pTitles, int nSlot, int nFirst, int& nEnd)
{
    if (UndoCloseSlotOfId(ID_UNDO_CLOSE_FIRST + (unsigned)nSlot, nFirst, nEnd) < 0)
        return;
    // Slot 23 taken from first 22, end 2: slot 0 moves to 23, slot 1 to 0, then slot 1 is emptied
    // and becomes the end. For the newest entry the loop does not run.
    int nLast = nSlot;
    for (int j = (nSlot + 1) % UNDO_CLOSE_SLOTS; j != nEnd; j = (j + 1) % UNDO_CLOSE_SLOTS) {
        int nPrev = (j + UNDO_CLOSE_SLOTS - 1) % UNDO_CLOSE_SLOTS;
        pUrls[nPrev] = pUrls[j];
        pTitles[nPrev] = pTitles[j];
        nLast = j;
    }
    pUrls[nLast].Empty();
    pTitles[nLast].Empty();
    nEnd = nLast;
}

CString PageListText(const CString& str)
{
    CString strResult = str;
    strResult.Replace('\r', ' ');
    strResult.Replace('\n', ' ');
    return strResult;
}

std::vector<ClosedPage> ReadClosedPages(const CString& strFile)
{
    std::vector<ClosedPage> pages;
    for (int i = 0;; i++) {
        std::string strIndex = std::to_string(i);
        CString strTitle = ReadValue(kLastCloseSection, "name" + strIndex, strFile);
        if (strTitle.IsEmpty())
            break;
        CString strUrl = ReadValue(kLastCloseSection, "url" + strIndex, strFile);
        pages.push_back(ClosedPage{strTitle, strUrl});
        if (strUrl.IsEmpty())
            break;
    }
    return pages;
}

bool WriteClosedPages(const CString& strFile, const std::vector<ClosedPage>& pages)
{
    // One write of the whole list: a crash leaves the old list or the new.
    CIniWriteBatch batch;
    // A null key drops the section, so a shorter list leaves no higher-numbered keys for the
    // reader to run into.
    bool bOk = IniWritePrivateProfileString(kLastCloseSection, nullptr, nullptr, strFile) != FALSE;
    for (size_t i = 0; bOk && i < pages.size(); i++) {
        std::string strIndex = std::to_string(i);
        bOk = WriteValue(kLastCloseSection, "name" + strIndex, pages[i].strTitle, strFile) &&
              WriteValue(kLastCloseSection, "url" + strIndex, pages[i].strUrl, strFile);
    }
    // The flush stands first so that it runs even after a failed write.
    return IniFlush(strFile) && bOk;
}

std::vector<OpenPage> ReadOpenPages(const CString& strFile)
{
    std::vector<OpenPage> pages;
    for (int i = 0;; i++) {
        std::string strIndex = std::to_string(i);
        CString strUrl = ReadValue(kLastVisitSection, "url" + strIndex, strFile);
        if (strUrl.IsEmpty())
            break;
        // Only the url ends the list; a missing state reads as 0 and a missing name as empty.
        int nState = (int)IniGetPrivateProfileInt(kLastVisitSection, ("state" + strIndex).c_str(), 0, strFile);
        pages.push_back(OpenPage{nState, ReadValue(kLastVisitSection, "name" + strIndex, strFile), strUrl});
    }
    return pages;
}

bool WriteOpenPages(const CString& strFile, const std::vector<OpenPage>& pages)
{
    CIniWriteBatch batch;
    bool bOk = IniWritePrivateProfileString(kLastVisitSection, nullptr, nullptr, strFile) != FALSE;
    for (size_t i = 0; bOk && i < pages.size(); i++) {
        std::string strIndex = std::to_string(i);
        bOk = WriteValue(kLastVisitSection, "state" + strIndex, CString(std::to_string(pages[i].nState).c_str()),
                         strFile) &&
              WriteValue(kLastVisitSection, "name" + strIndex, pages[i].strTitle, strFile) &&
              WriteValue(kLastVisitSection, "url" + strIndex, pages[i].strUrl, strFile);
    }
    return IniFlush(strFile) && bOk;
}
