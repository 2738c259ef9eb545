/*
 * Decides what to do with addresses, popups, download zones, tabs and status texts from the
 * arguments alone, keeping nothing between calls; changed values go back by result or reference.
 * Most decisions are chains of tests where the first match wins, so their order is part of the
 * rule. Address tests compare bytes through StartsWith and lower a copy first where case must not
 * count. PushUndoCloseSlot keeps one ring slot free, which the counting in PageLists depends on.
 */
#include "pages/core/PageRules.h"

#include <cstring>

namespace {


CString Lower(const CString& s)
{
    CString copy = s;
    copy.MakeLower();
    return copy;
}

// Only the text is lowered, so lowerWord must already be in lower case.
bool ContainsNoCase(const CString& s, const char* lowerWord)
{
    return Lower(s).Find(lowerWord) >= 0;
}

bool IsUnreserved(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

CString PercentEncodeComponent(const CString& s)
{
    static const char kHex[] = "0123456789ABCDEF";
    CString out;
    for (int i = 0; i < s.GetLength(); i++) {
        // Without the unsigned cast a byte from 0x80 up could be negative and index kHex out of
        // range. A space, 0x20, becomes "%20".
        unsigned char c = (unsigned char)s[i];
        if (IsUnreserved(c)) {
            out += (char)c;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The position of "%s" (or "%S") after the template's first character, -1 when none.
int FindPlaceholder(const CString& tmpl, const char* placeholder)
{
    // The search starts at 1, so a hit is above 0 and callers can test for > 0.
    int n = tmpl.Find(placeholder, 1);
    return n > 0 ? n : -1;
}

} // namespace

// ---- addresses -------------------------------------------------------------------------

CString CleanOpenAddress(const CString& url)
{
    CString s = url;
    s.Trim();
    // Breaks inside the text go without a space in their place, so an address split over two lines
    // joins up again.
    s.Remove('\r');
    s.Remove('\n');
    return s;
}

bool IsScriptAddress(const CString& url)
{
    return ContainsNoCase(url, "javascript:") || ContainsNoCase(url, "vbscript:");
}

bool IsMailAddress(const CString& url)
{
    return StartsWith(Lower(url), "mailto:");
}

bool IsScriptOrMailAddress(const CString& url)
{
    return IsScriptAddress(url) || ContainsNoCase(url, "mailto:");
}

CString AddWwwPrefix(const CString& url)
{
    // A colon means a scheme, a port or a drive, none of which is a bare name.
    if (url.Find(':') >= 0)
        return url;
    int nDot = url.Find('.');
    if (nDot <= 0)
        return url;
    CString lower = Lower(url);
    if (StartsWith(lower, "www."))
        return url;
    CString suffix = lower.Mid(nDot, 4);
    if (suffix != ".com" && suffix != ".net" && suffix != ".edu" && suffix != ".org")
        return url;
    // "site.com" and "site.com.cn" get the prefix; "site.community" and "site.com/x" do not, as
    // something other than a dot follows the four characters.
    int nAfter = nDot + 4;
    if (nAfter < url.GetLength() && url[nAfter] != '.')
        return url;
    return "www." + url;
}

bool IsDrivePath(const CString& url)
{
    if (url.GetLength() < 2 || url[1] != ':')
        return false;
    return url.GetLength() == 2 || url[2] == '/' || url[2] == '\\';
}

bool HasFileExtension(const CString& url)
{
    int nSlash = url.ReverseFind('/');
    int nBackslash = url.ReverseFind('\\');
    // With no separator both are -1, so Mid starts at 0 and takes the whole text.
    int nLast = nSlash > nBackslash ? nSlash : nBackslash;
    CString last = url.Mid(nLast + 1);
    return last.Find('.') >= 0 && !(url.GetLength() > 0 && url[url.GetLength() - 1] == '.');
}

bool IsOutsideFolderAddress(const CString& url)
{
    // This test comes first so that "C:\docs\a.htm" stays with a page while "C:\docs" goes to the
    // shell.
    if (HasFileExtension(url))
        return false;
    return StartsWith(url, "file:") || StartsWith(url, "\\\\") || StartsWith(url, "shell:") || IsDrivePath(url);
}

bool IsLocalPageAddress(const CString& url)
{
    return url.IsEmpty() || StartsWith(url, "about:") || StartsWith(url, "res://") || StartsWith(url, "file:") ||
           StartsWith(url, "shell:") || IsDrivePath(url);
}

CString PathToFileUrl(const CString& str)
{
    if (str.Find(':') != 1)
        return str;
    CString s = str;
    s.Replace('\\', '/');
    return "file:///" + s;
}

bool IsUrlLikeLink(const CString& link)
{
    return StartsWith(link, "http://") || StartsWith(link, "file://") || StartsWith(link, "https://") ||
           StartsWith(link, "www.") || StartsWith(link, "ftp://") || StartsWith(link, "ftp.") ||
           StartsWith(link, "res://") || link == "about:blank" || IsDrivePath(link);
}

bool IsSamePageAddress(const CString& url, const CString& pageUrl)
{
    if (url == pageUrl)
        return true;
    int nUrl = url.GetLength();
    int nPage = pageUrl.GetLength();
    if (nUrl == nPage)
        return false;
    int n = nUrl < nPage ? nUrl : nPage;
    return std::strncmp(url, pageUrl, (size_t)n) == 0;
}

bool IsInPageAnchor(const CString& url, const CString& pageUrl)
{
    int nHash = url.Find('#');
    if (nHash < 0)
        return false;
    // "#top" alone has nothing before the '#', so it counts as an anchor of whatever page is
    // given.
    return std::strncmp(url, pageUrl, (size_t)nHash) == 0 && pageUrl.GetLength() >= nHash;
}

int WholeCharacterLength(const char* text, int nMax)
{
    int n = 0;
    while (text[n] && n < nMax) {
        // A lead byte that ends the text counts as one byte, so the walk never passes the
        // terminator. One single-byte and two double-byte characters with nMax 4 give 3.
        int nChar = IsLeadByteChar((unsigned char)text[n]) && text[n + 1] ? 2 : 1;
        if (n + nChar > nMax)
            break;
        n += nChar;
    }
    return n;
}

// ---- web proxy -------------------------------------------------------------------------

bool IsWebProxyWrapped(const CString& url, const CString& tmpl)
{
    if (tmpl.IsEmpty())
        return false;
    int n = FindPlaceholder(tmpl, "%s");
    if (n < 0)
        n = FindPlaceholder(tmpl, "%S");
    CString front = n > 0 ? tmpl.Left(n) : tmpl;
    return url.Find(front) >= 0;
}

CString ApplyWebProxy(const CString& url, const CString& tmpl, bool* pbRewritten)
{
    *pbRewritten = false;
    // The wrapped test keeps an address that already went through the template from being wrapped
    // again.
    if (!(StartsWith(url, "http") || StartsWith(url, "www.")) || IsWebProxyWrapped(url, tmpl))
        return url;
    CString address = url;
    if (StartsWith(address, "www."))
        address = "http://" + address;
    CString result = tmpl;
    if (FindPlaceholder(tmpl, "%s") > 0)
        result.Replace("%s", PercentEncodeComponent(address));
    else if (FindPlaceholder(tmpl, "%S") > 0)
        result.Replace("%S", address);
    else
        result += address;
    *pbRewritten = true;
    return result;
}

// ---- clicks and popups -----------------------------------------------------------------

double SecondsSinceClick(int64_t now, int64_t click, int64_t frequency)
{
    uint32_t freq = (uint32_t)frequency;
    if (freq == 0)
        return 0;
    // Unsigned subtraction stays right when the low half wraps between the readings: click
    // 0xFFFFFFF0 and now 0x10 give 32 ticks.
    uint32_t elapsed = (uint32_t)now - (uint32_t)click;
    return (double)elapsed / (double)freq;
}

bool NeedsLinkAtClick(double t, double bound, bool clickPending, int progress)
{
    // The lower bound is strict because at t equal to the bound DecideNewWindow already allows a
    // pending click without a link.
    return (bound < t && t < 4.0 && clickPending) || progress == -1;
}

NewWindowDecision DecideNewWindow(const NewWindowFacts& f)
{
    NewWindowDecision d;
    // Any one of these allows the window before the button is looked at.
    if ((f.clickPending && f.t >= 0 && f.t <= f.bound) || IsUrlLikeLink(f.link) || f.progress == -1) {
        d.verdict = NewWindowVerdict::Allow;
        return d;
    }
    switch (f.lastButton) {
    case 0:
        d.verdict = NewWindowVerdict::Block;
        break;
    case 2:
        d.verdict = NewWindowVerdict::Allow;
        // Once the caller puts the button back to left, a further window that fails the first test
        // falls under case 0 and is blocked.
        d.resetLastButton = true;
        break;
    default:
        if (!f.filterRefresh) {
            d.verdict = NewWindowVerdict::Allow;
        } else {
            // Here the script schemes count as links too, which the first test does not accept.
            const CString& l = f.lastClickLink;
            bool bLinkLike = IsUrlLikeLink(l) || StartsWith(l, "javascript:") || StartsWith(l, "vbscript:");
            d.verdict = bLinkLike ? NewWindowVerdict::Allow : NewWindowVerdict::Block;
        }
        break;
    }
    return d;
}

// ---- download control by zone ------------------------------------------------------------

ZoneDownload DecideZoneDownload(int nDownAll, int oldZone, int newZone, bool samePage)
{
    // In this branch the old zone plays no part: nDownAll 1 sets the flags for zone 0, 2 for zones
    // 0 and 1, and other zones restore.
    if (samePage || newZone == 0) {
        if (newZone == 3)
            return ZoneDownload::Restore;
        if (nDownAll == 1)
            return newZone == 0 ? ZoneDownload::SetZoneFlags : ZoneDownload::Restore;
        if (nDownAll == 2)
            return newZone == 0 || newZone == 1 ? ZoneDownload::SetZoneFlags : ZoneDownload::Restore;
        return ZoneDownload::Nothing;
    }
    if (newZone == oldZone)
        return ZoneDownload::Nothing;
    // Another page restores only on leaving the zones nDownAll covers: with 1 from zone 0 to 1 or
    // 2, with 2 from 0 or 1 to 2. Going from 0 to 1 under 2 changes nothing.
    if (newZone == 2 && ((nDownAll == 1 && oldZone == 0) || (nDownAll == 2 && oldZone < 2)))
        return ZoneDownload::Restore;
    if (newZone == 1 && nDownAll == 1 && oldZone == 0)
        return ZoneDownload::Restore;
    return ZoneDownload::Nothing;
}

// ---- tabs and closing ----------------------------------------------------------------------

int ChooseTabAfterClose(int nCloseSequence, int i, int nRemaining)
{
    int n;
    switch (nCloseSequence) {
    case 0:
        n = nRemaining > 0 ? nRemaining - 1 : 0;
        break;
    case 1:
        // The right neighbour has moved into the closed tab's index. After the last of five tabs,
        // i is 4 with 4 left, so the range check below gives -1.
        n = i;
        break;
    case 2:
        n = i > 0 ? i - 1 : 0;
        break;
    default:
        return -1;
    }
    return n >= 0 && n < nRemaining ? n : -1;
}

int PushUndoCloseSlot(int& nFirst, int& nEnd)
{
    int nSlot = nEnd;
    nEnd = (nEnd + 1) % UNDO_CLOSE_SLOTS;
    // Equal indices would read as empty, so the oldest entry gives way: first 0 and end 23 return
    // slot 23 and leave end 0, first 1.
    if (nEnd == nFirst)
        nFirst = (nFirst + 1) % UNDO_CLOSE_SLOTS;
    return nSlot;
}

int ActivationTabImage(int nImage, bool bLoadingOrFresh, bool bLocked, bool bProtected, bool bShowRead,
                       bool* bChange)
{
    *bChange = nImage == TAB_IMAGE_UNREAD || nImage == TAB_IMAGE_SAVED || bLoadingOrFresh;
    if (!*bChange)
        return nImage;
    // Locked wins over protected, and both win over the image the page had.
    if (bLocked)
        return TAB_IMAGE_LOCKED;
    if (bProtected)
        return TAB_IMAGE_PROTECTED;
    if (nImage == TAB_IMAGE_NONE && bShowRead)
        return TAB_IMAGE_READ;
    if (nImage == TAB_IMAGE_START || nImage == TAB_IMAGE_SAVED || nImage == TAB_IMAGE_MARKED)
        return nImage;
    return TAB_IMAGE_READ;
}

int FinishedForegroundTabImage(int nImage, bool bLocked, bool bProtected)
{
    if (bLocked)
        return TAB_IMAGE_LOCKED;
    if (bProtected)
        return TAB_IMAGE_PROTECTED;
    // A loading image, among others, falls through to read.
    if (nImage == TAB_IMAGE_START || nImage == TAB_IMAGE_READ)
        return nImage;
    return TAB_IMAGE_READ;
}

int ProgressPercent(long progress, long progressMax)
{
    // A maximum below 100 would make the divisor 0, so it gives -10 as well.
    if (progressMax > 0 && progress >= 0 && progressMax / 100 > 0) {
        // Dividing the maximum first avoids overflow from progress x 100, but its rounding can
        // pass 100: 199 of 199 gives 199, hence the cap.
        long n = progress / (progressMax / 100);
        return n > 100 ? 100 : (int)n;
    }
    return -10;
}

bool IsSecureProtocolText(const CString& protocol)
{
    if (protocol == "HyperText Transfer Protocol with Privacy")
        return true;
    // The control's Chinese wordings, in the code pages of their systems.
    return protocol.Find("\xCB\xBD\xC8\xCB\xD1\xE9\xD6\xA4", 1) > 0 || protocol.Find("\xAB\x4F\xB1\x4B", 1) > 0;
}

bool IsShownStatusText(const CString& text)
{
    if (StartsWith(text, "Shortcut") || text.Find("\xB5\xC4\xBF\xEC\xBD\xDD\xB7\xBD\xCA\xBD") >= 0 ||
        text.Find("\xB5\xD8\xD6\xB7\xD2\xD1") >= 0 || text == "Done")
        return true;
    int p = -1;
    if (StartsWith(text, "about:")) {
        p = 0;
    } else {
        const char* kMarks[] = {"://", "mailto:", "javascript:"};
        // The first mark in array order that occurs decides, even if another stands further left.
        for (const char* mark : kMarks) {
            p = text.Find(mark);
            if (p >= 0)
                break;
        }
    }
    if (p >= 0 && p <= 10)
        return true;
    if (StartsWith(text, "\xD5\xFD\xD4\xDA") || StartsWith(text, "\xCD\xEA\xB3\xC9") ||
        StartsWith(text, "\xCD\xEA\xB1\xCF") || text.Find("\xCF\xEE\xCA\xA3\xD3\xE0") >= 0)
        return true;
    const char* kStarts[] = {"Wait", "Start", "Open", "Connect", "Find", "download", "Web"};
    // Prefixes match longer words, so "Connecting" passes by "Connect"; case counts.
    for (const char* start : kStarts) {
        if (StartsWith(text, start))
            return true;
    }
    return text.Find("remain") >= 0;
}
