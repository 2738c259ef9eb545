/*
 * Computes the values behind the page commands: download flags, timer periods, zoom steps and the
 * sizing of a page's control. The functions take plain numbers or text and hand back results for
 * the caller to apply; the one state carried between calls is the tick counter the caller passes
 * to CountPagedScrollTick. Zoom text passes through ZoomInteger before SteppedZoom does its
 * arithmetic.
 */
#include "pages/core/PageCommandRules.h"

#include "res/resource.h"

#include <climits>
#include <string>

namespace {

// The download-control bits (the control's DLCTL_* values).
const uint32_t kImages = 0x10, kVideos = 0x20, kSounds = 0x40, kNoScripts = 0x80, kNoJava = 0x100,
               kNoActiveX = 0x200;

// The longest a timer waits (USER_TIMER_MAXIMUM).
const unsigned kTimerMaximum = 0x7FFFFFFF;

// Spelled out because isspace is undefined for negative char values, which bytes above 0x7F can
// be.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

} // namespace

uint32_t DownloadToggleBit(unsigned nID)
{
    switch (nID) {
    case ID_TOOLS_DLCTL_IMAGES: return kImages;
    case ID_TOOLS_DLCTL_VIDEOS: return kVideos;
    case ID_TOOLS_DLCTL_SOUNDS: return kSounds;
    case ID_TOOLS_DLCTL_SCRIPTS: return kNoScripts;
    case ID_TOOLS_DLCTL_JAVA: return kNoJava;
    case ID_TOOLS_DLCTL_ACTIVEX: return kNoActiveX;
    default: return 0;
    }
}

bool IsDownloadToggleChecked(unsigned nID, uint32_t dwFlags)
{
    uint32_t bit = DownloadToggleBit(nID);
    if (!bit)
        return false;
    // This relies on the numeric order of the bits: those from kNoScripts up forbid something.
    // With dwFlags 0x90 the images item is checked and the scripts item is not.
    bool bSet = (dwFlags & bit) != 0;
    // The last three bits forbid: their item says "enabled".
    return bit >= kNoScripts ? !bSet : bSet;
}

DownloadToggle ToggleDownloadFlag(unsigned nID, uint32_t dwFlags, bool bCtrl)
{
    DownloadToggle t;
    uint32_t bit = DownloadToggleBit(nID);
    // An unknown command has bit 0, so the XOR changes nothing and no reload is asked for. Ctrl
    // suppresses only the reload; the flag still flips.
    t.dwFlags = dwFlags ^ bit;
    t.bReload = bit != 0 && !bCtrl;
    return t;
}

int AutoScrollPeriod(double fSpeedSeed, int nSpeed, bool bMouseCtrlSpeed)
{
    if (bMouseCtrlSpeed)
        return kMouseScrollPeriod;
    // Speed 0 would divide by zero: it means no scrolling.
    if (nSpeed == 0)
        return 0;
    // The period falls with the square of the speed, so its sign has no effect: seed 10 gives 40
    // at speed 5 and 10 at speed 10.
    double period = fSpeedSeed * 100 / ((double)nSpeed * nSpeed);
    // Written as a negation so that a NaN period also ends here instead of reaching the cast to
    // int.
    if (!(period > 0))
        return 0;
    if (period >= (double)INT_MAX)
        return INT_MAX;
    return (int)period;
}

int MouseScrollPeriod(int x, int y, int cx, int cy, int cxVScroll, int cyHScroll)
{
    int nBar = cy - cyHScroll;
    // Only a pointer over the vertical scroll bar's strip, above the horizontal bar, sets the
    // speed; elsewhere the default period applies. The test of nBar also keeps the division below
    // from dividing by zero.
    if (nBar <= 0 || x < cx - cxVScroll || x > cx || y <= 0 || y > nBar)
        return kMouseScrollPeriod;
    // Lower on the bar means a shorter period: with nBar 400, y 100 gives 76 and y 400 gives 1.
    return 101 - (int)((long long)y * 100 / nBar);
}

bool MouseScrollPeriodChanged(int nCurrent, int nNew)
{
    // A difference of up to 5 either way counts as unchanged, so small pointer movements do not
    // count as a new period.
    return nNew - nCurrent > 5 || nCurrent - nNew > 5;
}

int CountPagedScrollTick(int& nTicks, int cyView, int nDivisor)
{
    if (nDivisor <= 0)
        return 0;
    nTicks++;
    // With cyView 600 and divisor 20, the first 29 ticks return 0; the 30th returns 15 and starts
    // the count again.
    if (nTicks < cyView / nDivisor)
        return 0;
    int nSteps = nTicks / 2;
    nTicks = 0;
    return nSteps;
}

unsigned AutoRefreshPeriod(int nSeconds)
{
    if (nSeconds <= 0)
        return 0;
    // Multiplied in 64 bits, because 2147484 seconds already exceed the timer limit in
    // milliseconds and would overflow an int.
    unsigned long long ms = (unsigned long long)nSeconds * 1000;
    return ms > kTimerMaximum ? kTimerMaximum : (unsigned)ms;
}

int RefreshDialogSeconds(int nSeconds)
{
    return nSeconds < 1 ? 1 : nSeconds > 10000 ? 10000 : nSeconds;
}

int ZoomInteger(const CString& strZoom, bool* pbNumber)
{
    std::string s = (LPCTSTR)strZoom;
    size_t i = 0;
    while (i < s.size() && IsSpace(s[i]))
        i++;
    bool bNegative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        bNegative = s[i++] == '-';
    long long n = 0;
    bool bDigits = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; i++) {
        bDigits = true;
        // Digits after the ninth are read but dropped, so the value stays at or below 999999999
        // and fits an int. Text after the digits is ignored: "150%" gives 150.
        if (n < 100000000)
            n = n * 10 + (s[i] - '0');
    }
    *pbNumber = bDigits;
    return bDigits ? (int)(bNegative ? -n : n) : 0;
}

int SteppedZoom(const CString& strZoom, bool bMore)
{
    bool bNumber = false;
    int n = ZoomInteger(strZoom, &bNumber);
    if (!bNumber)
        n = 100;
    if (bMore) {
        if (n < 0)
            n = 0;
        // 19 steps up to 28, just as 18 does. Going down, values below 18 are raised to 18 first,
        // so the smallest result is 8.
        if (n == 19)
            n = 18;
        return n + 10;
    }
    if (n < 18)
        n = 18;
    return n - 10;
}

CString StyleZoomText(const CString& strStyle)
{
    std::string s = (LPCTSTR)strStyle;
    size_t pos = 0;
    std::string found;
    // A trailing ';' leaves pos equal to the size, which find and substr still accept; the empty
    // declaration is skipped and the loop ends. "color:red; ZOOM: 120%" yields "120%".
    while (pos <= s.size()) {
        size_t semi = s.find(';', pos);
        std::string decl = s.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos);
        size_t colon = decl.find(':');
        if (colon != std::string::npos) {
            std::string name = decl.substr(0, colon);
            size_t b = name.find_first_not_of(" \t\r\n"), e = name.find_last_not_of(" \t\r\n");
            name = b == std::string::npos ? std::string() : name.substr(b, e - b + 1);
            for (char& c : name)
                c = (char)(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (name == "zoom") {
                std::string value = decl.substr(colon + 1);
                b = value.find_first_not_of(" \t\r\n");
                e = value.find_last_not_of(" \t\r\n");
                // The last declaration counts, as in a style sheet.
                found = b == std::string::npos ? std::string() : value.substr(b, e - b + 1);
            }
        }
        if (semi == std::string::npos)
            break;
        pos = semi + 1;
    }
    return CString(found.c_str());
}

ControlFit FitControl(bool bAtCorner, long nWidth, long nHeight, int cx, int cy, bool bMaximizedBranch)
{
    ControlFit fit;
    if (!bAtCorner) {
        fit.bMove = true;
        return fit;
    }
    // In the normal branch a client size of 0 leaves that dimension alone; the maximized branch
    // has no such exception. A width of 800 with cx 800 becomes 804, while 804 already fits and is
    // not set.
    if (nWidth != cx + 4 && (bMaximizedBranch || cx != 0))
        fit.nWidth = cx + 4;
    if (nHeight != cy + 4 && (bMaximizedBranch || cy != 0))
        fit.nHeight = cy + 4;
    return fit;
}

SizingAfter DecideSizingAfter(bool bMaximizedBranch, bool bHasMaximize, int nPageMax)
{
    SizingAfter after;
    after.nPageMax = nPageMax;
    // This case wins over the test for 3 below, so the other pages are not resized when it
    // applies.
    if (!bMaximizedBranch && bHasMaximize) {
        after.nPageMax = 1;
        return after;
    }
    if (nPageMax == 3) {
        after.nPageMax = 0;
        after.bResizeOthers = true;
    }
    return after;
}
