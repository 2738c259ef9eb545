/*
 * Converts between proxy text lines and the items of a category. On import each line is split at
 * its separators, checked for credentials, turned into the stored form of the address and then
 * matched against the category, so a known address is updated in place. Export goes the other way
 * through FormatProxyTextLine and leaves out addresses that carry credentials. The credential
 * check has to come before anything is stored.
 */
#include "tools/core/ProxyTextFile.h"

#include <cstring>

namespace {

const char kSeparators[] = "@$&#";

void SetField(ProxyTextLine& line, char chSeparator, const CString& strField)
{
    switch (chSeparator) {
    case '@': line.strKind = strField; break;
    case '$': line.strUnused = strField; break;
    case '&': line.strSpeed = strField; break;
    case '#': line.strName = strField; break;
    default: break;
    }
}

int NextSeparator(const CString& strLine, int nStart)
{
    for (int i = nStart; i < strLine.GetLength(); i++) {
        if (std::strchr(kSeparators, strLine[i]))
            return i;
    }
    return -1;
}

// A host name or address with a port, not a kind's name such as SOCKS.
bool LooksLikeHost(const CString& strText)
{
    if (strText.IsEmpty())
        return false;
    bool bDotOrColon = false;
    for (int i = 0; i < strText.GetLength(); i++) {
        unsigned char c = (unsigned char)strText[i];
        if (c == '.' || c == ':')
            bDotOrColon = true;
        else if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                   c == '[' || c == ']'))
            return false;
    }
    return bDotOrColon;
}

} // namespace

ProxyTextLine ParseProxyTextLine(const CString& strLine)
{
    ProxyTextLine line;
    int nAt = NextSeparator(strLine, 0);
    // A line that begins with a separator has no address, and is skipped.
    line.strAddress = nAt >= 0 ? strLine.Left(nAt) : strLine;
    line.strAddress.TrimLeft();
    while (nAt >= 0) {
        char chSeparator = strLine[nAt];
        int nNext = NextSeparator(strLine, nAt + 1);
        // Two separators side by side: in "h:80&@HTTP" the speed becomes "@HTTP" and the kind
        // stays empty. A separator at the very end has no next one (-1) and simply gives an empty
        // field.
        if (nNext == nAt + 1) {
            // An empty field: it takes the rest of the line, which ends here.
            SetField(line, chSeparator, strLine.Mid(nAt + 1));
            break;
        }
        SetField(line, chSeparator, nNext < 0 ? strLine.Mid(nAt + 1) : strLine.Mid(nAt + 1, nNext - nAt - 1));
        nAt = nNext;
    }
    return line;
}

// "h:1080" with kind "SOCKS" becomes "socks=h:1080". The comparison with "HTTP" is exact, so the
// kind "http" is stored as a prefix. FormatProxyTextLine undoes this form.
CString ProxyStoredAddress(const ProxyTextLine& line)
{
    if (line.strKind.IsEmpty() || line.strKind == "HTTP")
        return line.strAddress;
    CString strKind = line.strKind;
    strKind.MakeLower();
    return strKind + "=" + line.strAddress;
}

int ProxySpeedFromMark(const CString& strMark)
{
    return strMark.IsEmpty() || strMark == "6" ? 3 : 0;
}

bool ProxyTextLineHasCredentials(const ProxyTextLine& line)
{
    if (ProxyAddressHasCredentials(ProxyStoredAddress(line)))
        return true;
    // The first '@' always ends the address, so "user:pw@host:80" arrives as address "user:pw" and
    // kind "host:80". A dot or colon in the kind gives this away, since a plain kind such as
    // "SOCKS" has neither.
    return !line.strAddress.IsEmpty() && LooksLikeHost(line.strKind);
}

// "socks=h:1080" named Home is written as "h:1080@SOCKS#Home". The speed is not written, so a line
// read back gets speed 3, the value for a missing mark.
CString FormatProxyTextLine(const ProxyItem& item)
{
    const CString& strAddress = item.m_strAddress;
    if (strAddress.Left(2) == "--")
        return CString();
    int nEquals = strAddress.Find('=');
    CString strLine;
    // An '=' in first place names no kind, so such an address is written whole as HTTP.
    if (nEquals <= 0) {
        strLine = strAddress + "@HTTP";
    } else {
        CString strKind = strAddress.Left(nEquals);
        strKind.MakeUpper();
        strLine = strAddress.Mid(nEquals + 1) + "@" + strKind;
    }
    return strLine + "#" + item.m_strName;
}

ProxyImportCounts ImportProxyText(const std::string& text, CProxyCategory& category)
{
    ProxyImportCounts counts;
    size_t nStart = 0;
    while (nStart < text.size()) {
        size_t nEnd = text.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = text.size();
        std::string raw = text.substr(nStart, nEnd - nStart);
        // For a last line without a line feed this lands one past the size, which ends the loop.
        nStart = nEnd + 1;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        // A NUL ends what a line says, as it ends any text of the program.
        size_t nNul = raw.find('\0');
        if (nNul != std::string::npos)
            raw.resize(nNul);
        ProxyTextLine line = ParseProxyTextLine(CString(raw.c_str()));
        // Blank lines end up here too and count as skipped.
        if (line.strAddress.IsEmpty()) {
            counts.nSkipped++;
            continue;
        }
        if (ProxyTextLineHasCredentials(line)) {
            counts.nCredentials++;
            continue;
        }
        CString strStored = ProxyStoredAddress(line);
        CString strName = line.strName.IsEmpty() ? line.strAddress : line.strName;
        int nSpeed = ProxySpeedFromMark(line.strSpeed);
        // The search uses the stored form, so the same host under another kind is a separate item.
        // An address that occurs twice in the file is added once and then updated, the later
        // line's name and speed winning.
        int nItem = category.FindItem(strStored);
        // FindItem gives -1 for an unknown address, and GetAt answers that with NULL, which leads
        // to the append.
        if (ProxyItem* pItem = category.GetAt(nItem)) {
            pItem->m_strName = strName;
            pItem->m_nSpeed = nSpeed;
            counts.nUpdated++;
        } else {
            category.AddItem(strStored, strName, nSpeed);
            counts.nAdded++;
        }
    }
    return counts;
}

std::string ExportProxyText(const CProxyCategory& category)
{
    std::string text;
    for (const ProxyItem* pItem : category.m_items) {
        // A secret is never written out, even one an older list still holds.
        if (!pItem || ProxyAddressHasCredentials(pItem->m_strAddress))
            continue;
        CString strLine = FormatProxyTextLine(*pItem);
        if (strLine.IsEmpty())
            continue;
        text += (LPCTSTR)strLine;
        text += "\r\n";
    }
    return text;
}
