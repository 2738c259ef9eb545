/*
 * Decides whether an address belongs to the download manager and builds the script that hands it
 * over. The two jobs share no state. For the script, the template's own block tag settles the
 * language, the address and the link text are escaped for that language, and one scan then copies
 * the template with both put in.
 */
#include "tools/core/DownManagerRules.h"

#include "pages/core/PageScriptRules.h"

#include <cstring>

namespace {

const char kUrlPlaceholder[] = "%download_url";
const char kInfoPlaceholder[] = "%download_info";

bool IsEntrySeparator(char c)
{
    return c == ';' || c == ' ' || c == '\t';
}

// Folds only a to z, independent of the locale, and leaves bytes above 0x7F as they are. Both
// pointers need n readable characters, so the caller compares the lengths first.
bool EqualNoCaseAscii(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        char x = a[i] >= 'a' && a[i] <= 'z' ? (char)(a[i] - 'a' + 'A') : a[i];
        char y = b[i] >= 'a' && b[i] <= 'z' ? (char)(b[i] - 'a' + 'A') : b[i];
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

bool IsWatchedFileType(const CString& url, const CString& monitorFileType, bool bCtrlHeld)
{
    if (bCtrlHeld)
        return false;
    int nDot = url.ReverseFind('.');
    if (nDot < 0)
        return false;
    const char* pszExt = (LPCTSTR)url + nDot;
    size_t nExt = (size_t)(url.GetLength() - nDot);
    const char* p = monitorFileType;
    while (*p) {
        // Skipping a whole run of separators keeps ";;" or "; " from producing empty entries; at
        // the end of the list nEntry can still be 0.
        while (*p && IsEntrySeparator(*p))
            p++;
        const char* pszEntry = p;
        while (*p && !IsEntrySeparator(*p))
            p++;
        size_t nEntry = (size_t)(p - pszEntry);
        if (nEntry && nEntry == nExt && EqualNoCaseAscii(pszEntry, pszExt, nExt))
            return true;
    }
    return false;
}

CString ScriptBlockLanguage(const CString& block)
{
    CString strBody = block;
    CString strLanguage;
    ScriptBlockResult result = ParseScriptBlockText(strBody, strLanguage);
    // A block without a body still names its language in its tag. Any other result gives "", which
    // EscapeForScriptLiteral handles like JavaScript.
    if (result == ScriptBlockResult::Parsed || result == ScriptBlockResult::NoBody)
        return strLanguage;
    return CString();
}

CString EscapeForScriptLiteral(const CString& text, const CString& language)
{
    CString out;
    if (language == "vbscript") {
        for (int i = 0; i < text.GetLength(); i++) {
            // Unsigned, since a signed char above 0x7F would be negative and pass the test for
            // control characters.
            unsigned char c = (unsigned char)text[i];
            // No trail byte of a two-byte character is below 0x40, so none is
            // taken for one of these.
            if (c == '"') {
                out += "\"\"";
            } else if (c < 0x20 || c == '<' || c == '>') {
                CString strChr;
                // Closes the literal, joins the character and opens a new literal: "a<b" becomes
                // "a" & Chr(60) & "b".
                strChr.Format("\" & Chr(%d) & \"", (int)c);
                out += strChr;
            } else {
                out += (char)c;
            }
        }
        return out;
    }
    CString strLiteral = JavaScriptStringLiteral(text);
    // Drops the enclosing quotes, because the template supplies its own around the placeholder.
    strLiteral = strLiteral.Mid(1, strLiteral.GetLength() - 2);
    // Trail bytes are 0x40 and up: every '<' and '>' here is one of its own.
    for (int i = 0; i < strLiteral.GetLength(); i++) {
        char c = strLiteral[i];
        if (c == '<')
            out += "\\x3c";
        else if (c == '>')
            out += "\\x3e";
        else
            out += c;
    }
    return out;
}

CString FillDownloadManagerScript(const CString& tmpl, const CString& url, const CString& info)
{
    CString strLanguage = ScriptBlockLanguage(tmpl);
    CString strUrl = EscapeForScriptLiteral(url, strLanguage);
    CString strInfo = EscapeForScriptLiteral(info, strLanguage);
    const size_t nUrl = sizeof(kUrlPlaceholder) - 1;
    const size_t nInfo = sizeof(kInfoPlaceholder) - 1;
    CString out;
    const char* p = tmpl;
    // pszRun marks the start of template text not yet copied. For f("%download_url") the run f("
    // is copied first, then the address, and the tail ") after the loop.
    const char* pszRun = p;
    while (*p) {
        if (*p == '%' && std::strncmp(p, kUrlPlaceholder, nUrl) == 0) {
            out += CString(pszRun, (int)(p - pszRun));
            out += strUrl;
            p += nUrl;
            pszRun = p;
        } else if (*p == '%' && std::strncmp(p, kInfoPlaceholder, nInfo) == 0) {
            out += CString(pszRun, (int)(p - pszRun));
            out += strInfo;
            p += nInfo;
            pszRun = p;
        } else {
            p++;
        }
    }
    out += CString(pszRun, (int)(p - pszRun));
    return out;
}
