/*
 * Turns a position within a range into the bar's pixel width and its text, and copies that text
 * into a caller's buffer. Width and percentage share one fraction, so both treat an empty range as
 * 0.
 */
#include "chrome/core/PercentProgress.h"

#include <cstdio>
#include <cstring>

namespace {

double Fraction(int nPos, int nMin, int nMax)
{
    // Divided as doubles: position 1 of 0 to 3 must give 33%, where int division would give 0.
    return (double)(nPos - nMin) / (double)(nMax - nMin);
}

} // namespace

int ProgressBarWidth(int nPos, int nMin, int nMax, int nWidth)
{
    // An empty range has no bar, and no division by its size.
    if (nMax <= nMin)
        return 0;
    return (int)(Fraction(nPos, nMin, nMax) * nWidth);
}

CString ProgressBarText(const CString& strText, int nPos, int nMin, int nMax)
{
    if (!strText.IsEmpty())
        return strText;
    int nPercent = nMax <= nMin ? 0 : (int)(Fraction(nPos, nMin, nMax) * 100);
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%d%%", nPercent);
    return CString(sz);
}

size_t CopyProgressText(const CString& strText, char* pszBuffer, size_t cchBuffer)
{
    // Without room for the NUL nothing is written, and cchBuffer - 1 below would wrap around.
    if (!pszBuffer || cchBuffer == 0)
        return 0;
    size_t nCopy = (size_t)strText.GetLength();
    if (nCopy > cchBuffer - 1)
        nCopy = cchBuffer - 1;
    std::memcpy(pszBuffer, (const char*)strText, nCopy);
    pszBuffer[nCopy] = '\0';
    return nCopy;
}
