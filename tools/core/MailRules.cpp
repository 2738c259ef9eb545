/*
 * Turns page addresses and titles into the strings handed to a mail program or an HTML editor:
 * names, file paths, mailto links and command arguments. The functions share no state; results
 * leave through return values and reference parameters. A registered command has to be split
 * before the mailto address is put in, because the address goes into the argument half alone.
 */
#include "tools/core/MailRules.h"

#include "tools/core/SaveNames.h"

#include <cstring>

namespace {

bool BeginsWith(const CString& text, LPCTSTR lpszStart)
{
    int n = (int)strlen(lpszStart);
    return text.GetLength() >= n && text.Left(n).CompareNoCase(lpszStart) == 0;
}

} // namespace

CString MailPageName(const CString& strUrl, const CString& strLocationName, BOOL& bLocal)
{
    CString name;
    bLocal = BeginsWith(strUrl, "file:");
    if (bLocal) {
        name = strUrl.GetLength() > 8 ? strUrl.Mid(8) : CString();
        name.Replace('/', '\\');
    } else {
        name = strLocationName;
    }
    if (BeginsWith(name, "file:") || BeginsWith(name, "http:")) {
        if (!name.IsEmpty() && name[name.GetLength() - 1] == '/')
            name = name.Left(name.GetLength() - 1);
        // A final slash has to be gone by now, or the last part would be empty. Without a slash
        // ReverseFind gives -1 and the whole name stays.
        name = name.Mid(name.ReverseFind('/') + 1);
        name.Replace(':', '_');
    }
    return name;
}

CString MailPageBase(const CString& strUrl)
{
    // Without a slash the length is -1 + 1 = 0, so the base is empty.
    return strUrl.Left(strUrl.ReverseFind('/') + 1);
}

CString MailBaseLine(const CString& strUrl)
{
    CString base = MailPageBase(strUrl);
    base.Replace("\"", "%22");
    return "<BASE HREF=\"" + base + "\">\n";
}

CString MailPagePath(const CString& strFolder, const CString& strName)
{
    CString path = strFolder + SafeFileName(ReplaceFileNameChars(strName)) + ".html";
    // The limit counts folder and extension too: 255 characters pass, 256 give an empty string.
    return path.GetLength() > kMaxMailPath ? CString() : path;
}

CString MailtoEncode(const CString& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    CString result;
    for (int i = 0; i < text.GetLength(); i++) {
        // The cast keeps bytes above 127 from turning into a negative table index below; the byte
        // 0xE9 becomes "%E9".
        unsigned char c = (unsigned char)text[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            result += (char)c;
        } else {
            result += '%';
            result += kHex[c >> 4];
            result += kHex[c & 15];
        }
    }
    return result;
}

CString MailtoLinkAddress(const CString& strSubject, const CString& strBody)
{
    return "mailto:?subject=" + MailtoEncode(strSubject) + "&body=" + MailtoEncode(strBody);
}

void SplitCommand(const CString& strCommand, CString& strProgram, CString& strArguments, BOOL bQuotedOnlyAtStart)
{
    int nQuote = strCommand.Find('"');
    if (nQuote >= 0 && (!bQuotedOnlyAtStart || nQuote == 0)) {
        int nClose = strCommand.Find('"', nQuote + 1);
        if (nClose < 0) {
            // An unclosed quote makes all the rest the program.
            strProgram = strCommand.Mid(nQuote + 1);
            strArguments.Empty();
        } else {
            strProgram = strCommand.Mid(nQuote + 1, nClose - nQuote - 1);
            // The blank after the closing quote stays in the arguments, while the unquoted form
            // drops it: "a b" -x leaves " -x".
            strArguments = strCommand.Mid(nClose + 1);
        }
        return;
    }
    int nBlank = strCommand.Find(' ');
    if (nBlank < 0) {
        strProgram = strCommand;
        strArguments.Empty();
    } else {
        strProgram = strCommand.Left(nBlank);
        strArguments = strCommand.Mid(nBlank + 1);
    }
}

CString MailtoArguments(const CString& strArguments, const CString& strMailto)
{
    CString args = strArguments;
    args.TrimLeft(' ');
    if (args.IsEmpty())
        return strMailto;
    int nAt = strArguments.Find("%1");
    if (nAt < 0)
        return strMailto + " " + args;
    // nAt was counted in the untrimmed text, so the cut is made there as well; the 2 skips the
    // marker itself.
    return strArguments.Left(nAt) + strMailto + strArguments.Mid(nAt + 2);
}

CString HtmlEditorTarget(const CString& strProgram, CString strUrl,
                         const std::function<BOOL(const CString&, CString&)>& findCache)
{
    int nHash = strUrl.ReverseFind('#');
    if (nHash > 0)
        strUrl = strUrl.Left(nHash);
    if (BeginsWith(strUrl, "file:")) {
        CString path = strUrl.GetLength() > 8 ? strUrl.Mid(8) : CString();
        path.Replace('/', '\\');
        path.Replace("%20", " ");
        return path;
    }
    CString upper = strProgram;
    upper.MakeUpper();
    if (upper.Find("WORD.EXE") >= 0 || upper.Find("DREAMWEAVER.EXE") >= 0 || upper.Find("FRONTPAGE") >= 0)
        return strUrl;
    CString cached;
    // Calling an empty std::function would throw, hence the first test. A lookup that succeeds
    // with an empty path counts as a miss.
    if (findCache && findCache(strUrl, cached) && !cached.IsEmpty())
        return cached;
    return strUrl;
}
