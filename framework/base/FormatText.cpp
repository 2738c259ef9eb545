#include "base/FormatText.h"

void AfxFormatStrings(CString& rString, LPCTSTR lpszFormat, LPCTSTR const* rglpsz, int nString)
{
    // Built apart: rString may be the format or one of the arguments.
    CString strResult;
    LPCTSTR pRun = lpszFormat ? lpszFormat : "";
    LPCTSTR p = pRun;
    while (*p) {
        if (p[0] != '%' || p[1] < '1' || p[1] > '9') {
            // A whole character at a time: a trail byte never starts a placeholder.
            p += CharByteLength(p);
            continue;
        }
        strResult += CString(pRun, (int)(p - pRun));
        int i = p[1] - '1';
        if (rglpsz && i < nString)
            strResult += rglpsz[i];
        p += 2;
        pRun = p;
    }
    strResult += CString(pRun, (int)(p - pRun));
    rString = std::move(strResult);
}

void AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR lpsz1)
{
    CString strFormat;
    strFormat.LoadString(nIDS);
    AfxFormatStrings(rString, strFormat, &lpsz1, 1);
}

void AfxFormatString2(CString& rString, UINT nIDS, LPCTSTR lpsz1, LPCTSTR lpsz2)
{
    CString strFormat;
    strFormat.LoadString(nIDS);
    LPCTSTR rglpsz[2] = {lpsz1, lpsz2};
    AfxFormatStrings(rString, strFormat, rglpsz, 2);
}
