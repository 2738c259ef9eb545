#include "app/core/FtpCommand.h"

#include <cstring>

CString QuoteCommandArgument(CString text)
{
    text.Replace("\"", "%22");
    // Backslashes are literal except before a quote, where each pair stands
    // for one: the trailing run is doubled so the closing quote stays a quote.
    // ReverseFind skips trail bytes of two-byte characters, which may be 0x5C.
    CString rest = text;
    CString doubled;
    while (!rest.IsEmpty() && rest.ReverseFind('\\') == rest.GetLength() - 1) {
        rest = rest.Left(rest.GetLength() - 1);
        doubled += '\\';
    }
    return "\"" + text + doubled + "\"";
}

CString FtpProgramParameters(CString url)
{
    if (strncmp(url, "http://", 7) == 0)
        url = url.Mid(7);
    if (strncmp(url, "ftp://", 6) != 0)
        url = "ftp://" + url;
    return QuoteCommandArgument(url);
}
