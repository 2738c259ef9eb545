/*
 * Stateless decisions behind popup and dialog blocking, plus a small in-memory stream over a fixed
 * picture whose read position the caller keeps between calls.
 */
#include "pages/core/FilterRequest.h"

#include <cstring>

PopupAnswer PrejudgePopupBlock(bool bConfirm, bool bOnPopupList, bool bNotConfirm, const CString& url)
{
    if (!bConfirm || bOnPopupList || bNotConfirm || url == "about:blank")
        return PopupAnswer::Block;
    return PopupAnswer::Ask;
}

bool IsSparedDialogAddress(const CString& url)
{
    int n = url.GetLength();
    if (n < 4)
        return false;
    const char* pszEnd = (LPCTSTR)url + n - 4;
    return std::memcmp(pszEnd, ".xsl", 4) == 0 || std::memcmp(pszEnd, ".htc", 4) == 0;
}

bool IsRecentClick(int64_t now, int64_t click, int64_t frequency, double dBound)
{
    if ((uint32_t)click == 0 || (uint32_t)frequency == 0)
        return false;
    // The unsigned 32-bit difference stays right when the low half wraps between the two readings:
    // click 0xFFFFFFF0 and now 0x10 are 0x20 ticks apart.
    double t = (double)((uint32_t)now - (uint32_t)click) / (double)(uint32_t)frequency;
    return t > 0 && t < dBound;
}

bool IsFilteredDialogFrame(const char* pszClass, const char* pszTitle)
{
    return pszClass && pszTitle && std::strcmp(pszClass, "Internet Explorer_TridentDlgFrame") == 0 &&
           std::strstr(pszTitle, " -- ") != nullptr;
}

const unsigned char g_abBlankGif[BLANK_GIF_SIZE] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00,
    0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C,
    0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x01, 0x44, 0x00, 0x3B,
};

bool ReadBlankGif(size_t* pnPosition, void* pv, size_t cb, size_t* pnRead)
{
    // A position past the end is pulled back to it, since the unsigned subtraction below would
    // otherwise wrap to a huge count.
    size_t nAt = *pnPosition < BLANK_GIF_SIZE ? *pnPosition : BLANK_GIF_SIZE;
    size_t n = BLANK_GIF_SIZE - nAt;
    if (!pv || n > cb)
        n = pv ? cb : 0;
    if (n)
        std::memcpy(pv, g_abBlankGif + nAt, n);
    *pnPosition = nAt + n;
    *pnRead = n;
    // With cb = 30 the first call hands out 30 bytes and gives false, the second hands out the
    // last 12 and gives true.
    return *pnPosition == BLANK_GIF_SIZE;
}
