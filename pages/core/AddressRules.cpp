/*
 * Holds the rules that turn typed text into an address or a search, and that sort addresses into
 * classes and folder names. DecideAddressGo is the centre: it unwraps error pages, tries aliases
 * and engine keywords, then completes what is left by its shape. It loads nothing itself, but
 * returns a decision for the caller to carry out. The other functions work on the strings they are
 * given and keep no state.
 */
#include "pages/core/AddressRules.h"

#include "app/core/UrlUtil.h"
#include "pages/core/PageRules.h"

namespace {

// A character at a position above 0 (the first one does not count).
bool HoldsAfterFirst(const CString& text, TCHAR ch)
{
    return text.Find(ch, 1) > 0;
}

bool IsAsciiLetter(char ch)
{
    return ch >= 'a' && ch <= 'z';
}

CString FillOne(const CString& tmpl, const CString& words)
{
    CString result = tmpl;
    // A template with %u gets the words as UTF-8; a %s is filled only when there is no %u.
    if (tmpl.Find("%u") >= 0) {
        result.Replace("%u", UrlEncodedUtf8(words));
    } else {
        CString encoded = words;
        UrlEncode(encoded);
        result.Replace("%s", encoded);
    }
    return result;
}

} // namespace

bool UnwrapErrorPageAddress(CString& text)
{
    if (!StartsWith(text, "res://"))
        return false;
    int nHash = text.Find('#');
    if (nHash <= 0)
        return false;
    text = text.Mid(nHash + 1);
    if (StartsWith(text, "file:")) {
        text.Replace('\\', '/');
        if (text.Find("file:///") < 0)
            text.Replace("file://", "file:///");
    }
    return true;
}

CString UrlEncodedUtf8(const CString& text)
{
    std::string utf8 = AnsiToUtf8(text);
    CString result(utf8.c_str(), (int)utf8.size());
    UrlEncode(result);
    return result;
}

CString FillEngineTemplate(const CString& tmpl, const CString& words)
{
    if (tmpl.Find('|') < 0)
        return FillOne(tmpl, words);
    // Filling every part would make one address of several; the search
    // command opens the others, the address box loads the first.
    CString rest = tmpl;
    while (!rest.IsEmpty()) {
        int nBar = rest.Find('|');
        CString part = nBar < 0 ? rest : rest.Left(nBar);
        rest = nBar < 0 ? CString() : rest.Mid(nBar + 1);
        part.Trim();
        if (part.GetLength() > 2)
            return FillOne(part, words);
    }
    return FillOne(CString(), words);
}

AddressGoDecision DecideAddressGo(const CString& typed, AddressKeys keys, const AddressGoContext& ctx)
{
    AddressGoDecision d;
    CString text = typed;
    auto showInBox = [&d](const CString& shown) {
        d.setBox = true;
        d.boxText = shown;
    };

    if (UnwrapErrorPageAddress(text))
        showInBox(text);

    // An alias must match the whole text and wins over an engine. In "g red cat", "g" is looked up
    // as the engine and "red cat" fills its template. Ctrl and Shift skip both, as they ask for
    // the text to be wrapped.
    if (!keys.ctrl && !keys.shift) {
        CString url;
        if (ctx.useAlias && ctx.aliases && ctx.aliases->Lookup(text, url)) {
            text = url;
            showInBox(text);
        } else {
            int nBlank = text.Find(' ');
            CString tmpl;
            if (nBlank > 0) {
                CString name = text.Left(nBlank);
                name.Trim();
                if (ctx.findEngine && ctx.findEngine(name, tmpl)) {
                    CString words = text.Mid(nBlank + 1);
                    words.TrimLeft();
                    text = FillEngineTemplate(tmpl, words);
                    showInBox(text);
                }
            }
        }
    }

    d.address = text;
    text.Trim();

    // Runs before the key combinations, so "localhost:8080" loads as it stands even with Ctrl
    // held.
    if (HoldsAfterFirst(text, ':')) {
        d.action = AddressGoAction::Load;
        d.history = text;
        d.history.Replace('\\', '/');
        return d;
    }

    CString result;
    if (!keys.alt && keys.ctrl && keys.shift) {
        result = ctx.cse1 + text + ctx.cse2;
    } else if (!keys.alt && keys.ctrl) {
        result = ctx.ce1 + text + ctx.ce2;
    } else if (!keys.alt && keys.shift) {
        result = ctx.se1 + text + ctx.se2;
    } else if (text == "localhost") {
        result = "http://localhost";
    } else if (StartsWith(text, "ftp.")) {
        result = "ftp://" + text;
    } else if ((!HoldsAfterFirst(text, '.') && !HoldsAfterFirst(text, '/') && text.Find('\\') < 0) ||
               (HoldsAfterFirst(text, '@') && !StartsWith(text, "www."))) {
        if (text.IsEmpty())
            return d;
        d.action = AddressGoAction::Search;
        d.searchText = text;
        // Shift arrives here only together with Alt; without Alt it was taken above.
        d.searchMode = keys.shift ? 4 : 1;
        return d;
    } else if (StartsWith(text, "\\\\")) {
        result = text;
    } else {
        result = "http://" + text;
    }
    d.action = AddressGoAction::Load;
    d.address = result;
    d.history = result;
    showInBox(result);
    return d;
}

// Adds or removes the final '/', giving the other spelling of the same address.
CString HistorySlashVariant(const CString& text)
{
    if (!text.IsEmpty() && text[text.GetLength() - 1] == '/')
        return text.Left(text.GetLength() - 1);
    return text + "/";
}

int ClassifyUrl(const CString& url, const CString& localPrefix)
{
    CString s = url;
    if (s.Find("javascript:") >= 0 || s.Find("vbscript:") >= 0 || s.Find("mailto:") >= 0) {
        int nMark = s.Find('\x01');
        // Goes on with what follows the mark and one more character; without a mark the text is
        // empty and ends as 1.
        s = nMark < 0 ? CString() : s.Mid(nMark + 2);
    }
    if (StartsWith(s, "about:blank") || StartsWith(s, "res://"))
        return 3;
    if (StartsWith(s, "file:") || s.Find(':') == 1)
        return 0;
    int nDot = s.Find('.');
    int nSlash = s.GetLength() > 8 ? s.Find('/', 8) : -1;
    // An address that ends with its host ends it as a '/' would.
    if (nSlash < 0)
        nSlash = s.GetLength();
    if (nDot < 0 || nSlash < nDot)
        return 1;
    if (!localPrefix.IsEmpty() && StartsWith(s, localPrefix))
        return 1;
    if (StartsWith(s, "127.0.0.1") || StartsWith(s, "localhost") || StartsWith(s, "http://127.0.0.1") ||
        StartsWith(s, "http://localhost"))
        return 1;
    return 2;
}

void UrlToSiteFolder(CString& str)
{
    str.MakeLower();
    str.Replace('\\', '/');

    int nColon = str.Find(':');
    int nStart = nColon < 0 ? 0 : nColon + 1;
    while (nStart < str.GetLength() && str[nStart] == '/')
        nStart++;
    str = str.Mid(nStart);

    int nSlash = str.Find('/');
    if (nSlash > 0)
        str = str.Left(nSlash);
    if (!str.IsEmpty() && str[str.GetLength() - 1] == ':')
        str = str.Left(str.GetLength() - 1);

    bool bLettered = false;
    for (int i = 0; i < str.GetLength(); i++)
        bLettered = bLettered || IsAsciiLetter(str[i]);
    if (bLettered) {
        int nDot = str.Find('.');
        if (nDot > 0) {
            CString rest = str.Mid(nDot + 1);
            int nNext = rest.Find('.');
            // Two labels name the site by the first, three or more by the second.
            str = nNext > 0 ? rest.Left(nNext) : str.Left(nDot);
        }
    }

    for (const char ch : {'\\', '/', ':', '*', '?', '"', '<', '>', '|', '\r', '\n'})
        str.Replace(ch, '_');
}

CString TypedUrlValueName(int i)
{
    CString name;
    name.Format("url%d", i);
    return name;
}
