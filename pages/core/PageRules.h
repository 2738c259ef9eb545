// The decisions of opening pages, closing them and following their
// navigations that need no window: what an address becomes before a page is
// made for it, where it goes, which tab comes forward after a close, how the
// undo-close ring moves, when a new window counts as the user's, and how a
// web proxy wraps an address. The main frame, the page frame and the page
// view call these; their tests are tables.
#pragma once

#include "base/CString.h"

#include <cstdint>

// Tab images (the tab bar's image list); -1 is none.
#define TAB_IMAGE_NONE (-1)
#define TAB_IMAGE_START 0
#define TAB_IMAGE_LOADING1 1
#define TAB_IMAGE_LOADING2 2
#define TAB_IMAGE_LOADING3 3
#define TAB_IMAGE_LOCKED 4
#define TAB_IMAGE_UNREAD 5
#define TAB_IMAGE_PROTECTED 6
#define TAB_IMAGE_SAVED 7
#define TAB_IMAGE_CLOSE 8
#define TAB_IMAGE_READ 9
#define TAB_IMAGE_MARKED 10

// Open flags a page hands to the page it opens.
#define OPENFLAG_NEWWINDOW 1
#define OPENFLAG_FOREGROUND 2
#define OPENFLAG_BACKGROUND 4
#define OPENFLAG_OTHERSIDE 8

// The undo-close ring holds 24 slots, one always free.
#define UNDO_CLOSE_SLOTS 24

// ---- addresses -------------------------------------------------------------------------

// The text starts with the prefix, byte for byte (address prefixes and schemes).
inline bool StartsWith(const CString& text, const char* prefix)
{
    size_t n = 0;
    while (prefix[n] && text.GetString()[n] == prefix[n])
        n++;
    return prefix[n] == 0;
}

// White space trimmed at both ends, every CR and LF removed.
CString CleanOpenAddress(const CString& url);

// The address names a script or mail scheme anywhere in it ("javascript:",
// "vbscript:", "mailto:"), in any case: no page is made for it.
bool IsScriptOrMailAddress(const CString& url);
// Only the two script schemes, in any case.
bool IsScriptAddress(const CString& url);
// Starts with "mailto:", in any case.
bool IsMailAddress(const CString& url);

// A bare name ending in .com, .net, .edu or .org at its first dot (or
// followed by a further dot) gets "www." in front, in its typed case;
// anything else comes back as it is.
CString AddWwwPrefix(const CString& url);

// "X:" followed by the end, '/' or '\'.
bool IsDrivePath(const CString& url);

// The last part of the address (after its last '\' and its last '/') has a
// '.', and the address does not end with one.
bool HasFileExtension(const CString& url);

// A local folder, drive, network path or shell folder without a file
// extension: the shell opens it, not a page.
bool IsOutsideFolderAddress(const CString& url);

// The address of a page the program treats as the user's own machine's:
// nothing yet, blank and built-in pages, local files and folders. A page
// shown from anywhere else never hands local folders to the shell.
bool IsLocalPageAddress(const CString& url);

// A drive path becomes a file URL ("C:\x" -> "file:///C:/x"); anything else
// comes back unchanged.
CString PathToFileUrl(const CString& str);

// The link forms the popup rule and the link commands accept as addresses:
// "http://", "file://", "https://", "www.", "ftp://", "ftp.", "res://",
// "about:blank" or a drive path (case-sensitive).
bool IsUrlLikeLink(const CString& link);

// The two addresses name the same page for the download-control zone rule:
// equal, or, when their lengths differ, agreeing up to the shorter length.
bool IsSamePageAddress(const CString& url, const CString& pageUrl);

// An in-page anchor of the page: the address has a '#' and the part before
// it starts pageUrl.
bool IsInPageAnchor(const CString& url, const CString& pageUrl);

// The bytes of the first at most nMax bytes of text that make whole
// characters: a two-byte character of the code page is never cut in two.
int WholeCharacterLength(const char* text, int nMax);

// ---- web proxy -------------------------------------------------------------------------

// The address already goes through the template: it contains the
// template's text in front of its "%s" / "%S" (or the whole template when
// it has neither).
bool IsWebProxyWrapped(const CString& url, const CString& tmpl);

// The address wrapped by the template when it is to be wrapped (it starts
// with "http" or "www." and is not wrapped yet); *pbRewritten tells. In a
// "%s" template the address goes in percent-encoded (every byte but letters,
// digits and "-._~"), in a "%S" template as it is; a template with neither is
// a prefix. An address starting with "www." gets "http://" first.
CString ApplyWebProxy(const CString& url, const CString& tmpl, bool* pbRewritten);

// ---- clicks and popups -----------------------------------------------------------------

// Seconds between a click and now from performance-counter readings: the
// low 32 bits of both, unsigned, over the low 32 bits of the frequency; 0
// when that is 0.
double SecondsSinceClick(int64_t now, int64_t click, int64_t frequency);

// What OnNewWindow2 does with a window a page asks for, once the link under
// the last click is known.
enum class NewWindowVerdict {
    Allow,
    // The rules block it; with OutputSaveFilter it opens marked, so that
    // its first address is tested and logged.
    Block,
};

struct NewWindowFacts {
    double t = 0;                // seconds since the last click
    double bound = 0;            // m_dPopupBound
    bool clickPending = false;
    int progress = 0;            // m_nProgress of the asking page
    CString link;                // link at the click point, when one was read
    int lastButton = 0;          // 0 left, 1 right, 2 none
    bool filterRefresh = false;
    CString lastClickLink;       // link at the main frame's last click point (FilterRefresh only)
};

struct NewWindowDecision {
    NewWindowVerdict verdict = NewWindowVerdict::Block;
    // m_nLastButton goes from "none" back to left.
    bool resetLastButton = false;
};

// Steps 2 and 3 of the popup rule.
NewWindowDecision DecideNewWindow(const NewWindowFacts& facts);

// The link under the click is read for the rule when the click lies between
// the bound and 4 s with a click pending, or the page has not loaded yet.
bool NeedsLinkAtClick(double t, double bound, bool clickPending, int progress);

// ---- download control by zone ------------------------------------------------------------

enum class ZoneDownload { Nothing, Restore, SetZoneFlags };

// Zones: 0 local, 1 intranet, 2 internet, 3 internal.
ZoneDownload DecideZoneDownload(int nDownAll, int oldZone, int newZone, bool samePage);

// ---- tabs and closing ----------------------------------------------------------------------

// The tab that comes forward after tab i closed, nRemaining tabs being
// left: by CloseSequence 0 the last, 1 the right neighbour, 2 the left one;
// -1 for none (other values, or no tab at that index).
int ChooseTabAfterClose(int nCloseSequence, int i, int nRemaining);

// One push on the undo-close ring: the slot to write; end moves on, and
// first too when the ring was full (the oldest entry goes).
int PushUndoCloseSlot(int& nFirst, int& nEnd);

// The tab image an activated page gets; TAB_IMAGE_NONE can come back (set
// the tab to no image). bChange is false when the image stays as it is.
int ActivationTabImage(int nImage, bool bLoadingOrFresh, bool bLocked, bool bProtected, bool bShowRead,
                       bool* bChange);

// The tab image of a finished foreground page: locked, protected, or read
// unless the page's first image or read is shown already.
int FinishedForegroundTabImage(int nImage, bool bLocked, bool bProtected);

// m_nProgress from a progress event: percent, capped at 100, or -10 (done).
int ProgressPercent(long progress, long progressMax);

// The loading image for a progress percent (0..100): 1 to 3.
inline int LoadingTabImage(int nProgress)
{
    return nProgress / 34 + 1;
}

// The https page's protocol text names a secure connection (in English or
// the two Chinese wordings of the control).
bool IsSecureProtocolText(const CString& protocol);

// Status texts shown while scrolling status texts are suppressed: link
// addresses, the control's own progress and completion texts.
bool IsShownStatusText(const CString& text);
