/*
 * Builds status bar texts and limits how often slow values are fetched. ExpandStatusTemplate asks
 * its source for each field letter from A to U, and the formatters and caches here produce texts
 * for such fields. The caches take the current time from the caller, whereas the speed sampler has
 * its own clock. The sampler opens its counter on a worker thread, takes that first sample over in
 * GetText, and from then on reads the counter directly in GetText. Start belongs before the first
 * GetText, and Close ends the use of the counter.
 */
#include "app/core/StatusInfo.h"

#include <cstdio>
#include <cstring>

namespace {

CString FormatSteps(double dValue, const char* pszSuffix)
{
    // The step is chosen before rounding, so 9.996 prints as "10.00". From 100 on the number is
    // padded to four places: 250 gives " 250".
    const char* pszFormat = dValue < 10 ? "%.2f%s" : dValue < 100 ? "%.1f%s" : "%4.0f%s";
    char szText[64];
    std::snprintf(szText, sizeof(szText), pszFormat, dValue, pszSuffix);
    return CString(szText);
}

CString FormatInt(const char* pszFormat, int n)
{
    char szText[32];
    std::snprintf(szText, sizeof(szText), pszFormat, n);
    return CString(szText);
}

} // namespace

CString FormatStatusKilobytes(double dValue)
{
    return FormatSteps(dValue, "");
}

CString FormatStatusMegabytes(double dValue)
{
    // Below 100 the width is the number's own; above it "%.0f", unpadded.
    if (dValue >= 100) {
        char szText[64];
        std::snprintf(szText, sizeof(szText), "%.0fM", dValue);
        return CString(szText);
    }
    return FormatSteps(dValue, "M");
}

CString FormatStatusUptime(long long nSeconds)
{
    if (nSeconds < 0)
        nSeconds = 0;
    char szText[32];
    // Whole days are dropped: 90061 seconds, a day and 01:01:01, shows as "01:01:01".
    std::snprintf(szText, sizeof(szText), "%02d:%02d:%02d", (int)((nSeconds / 3600) % 24), (int)((nSeconds / 60) % 60),
                  (int)(nSeconds % 60));
    return CString(szText);
}

CString ExpandStatusTemplate(const CString& strTemplate, CStatusFieldSource& source, StatusLeadByteFn pfnIsLeadByte)
{
    CString strResult;
    const char* p = strTemplate;
    while (*p) {
        unsigned char c = (unsigned char)*p;
        // The second byte of a double-byte character can equal a capital letter, so the pair is
        // copied before the letter test. Checking p[1] keeps a lead byte at the end from carrying
        // p past the terminator.
        if (pfnIsLeadByte && pfnIsLeadByte(c) && p[1]) {
            strResult += CString(p, 2);
            p += 2;
            continue;
        }
        if (c >= 'A' && c <= 'Z') {
            if (c <= 'U')
                strResult += source.GetField((char)c);
        } else {
            strResult += (char)c;
        }
        p++;
    }
    return strResult;
}

BOOL FormatStatusClockField(char cLetter, const StatusClock& clock, CString& strText)
{
    switch (cLetter) {
    case 'A': strText = FormatInt("%d", clock.nYear); return TRUE;
    case 'B': strText = FormatInt("%d", clock.nMonth); return TRUE;
    case 'C': strText = FormatInt("%d", clock.nDay); return TRUE;
    case 'D': strText = FormatInt("%02d", clock.nHour); return TRUE;
    case 'E': strText = FormatInt("%02d", clock.nMinute); return TRUE;
    case 'F': strText = FormatInt("%02d", clock.nSecond); return TRUE;
    default: return FALSE;
    }
}

BOOL IsSpoofingStatusText(const char* pszText)
{
    return pszText && std::strncmp(pszText, "http://", 7) == 0 && std::strchr(pszText, '\x01') != nullptr;
}

CString CutTooltipText(const CString& strText, int nMax, StatusLeadByteFn pfnIsLeadByte)
{
    const char* p = strText;
    const char* pLineFeed = std::strchr(p, '\n');
    // Only the first line feed splits the text; later ones stay in the tip.
    if (pLineFeed)
        p = pLineFeed + 1;
    int nLength = 0;
    while (p[nLength]) {
        // A pair is taken whole or not at all: with nMax 4, one single-byte and two double-byte
        // characters are cut to 3 bytes. A lead byte without a successor counts as one.
        int nChar = pfnIsLeadByte && pfnIsLeadByte((unsigned char)p[nLength]) && p[nLength + 1] ? 2 : 1;
        if (nLength + nChar > nMax)
            break;
        nLength += nChar;
    }
    return CString(p, nLength);
}

CString CLocalAddressCache::Get(long long nNow)
{
    long long nAge = nNow - m_nLast;
    // The limits are exclusive, so a text aged exactly 20 s is still kept. The time is noted
    // before the lookup, so a failed one also waits out the limit when an old text exists; an
    // empty text is looked up on every call.
    if (m_strText.IsEmpty() || (nAge > 5 && m_strText == "127.0.0.1") || nAge > 20) {
        m_nLast = nNow;
        CString strAddress;
        if (m_lookup && m_lookup(strAddress) && !strAddress.IsEmpty())
            m_strText = strAddress;
    }
    return m_strText;
}

CString CFreeMemoryCache::Get(long long nNow)
{
    // At exactly 5 s the text is read again, and an empty text is never treated as fresh.
    if (!m_strText.IsEmpty() && nNow - m_nLast < 5)
        return m_strText;
    m_nLast = nNow;
    if (m_read)
        m_strText = m_read();
    return m_strText;
}

CNetSpeedSampler::CNetSpeedSampler(CDialUpSource* pSource, std::function<double()> clock)
    : m_pSource(pSource), m_clock(std::move(clock))
{
}

CNetSpeedSampler::~CNetSpeedSampler()
{
    // Destroying a std::thread that is still joinable would terminate the program. The counter
    // itself is closed only by Close.
    if (m_worker.joinable())
        m_worker.join();
}

void CNetSpeedSampler::Start()
{
    m_dLastTime = m_clock();
}

// Runs on the worker thread. The source is used outside the lock, so a slow Open does not hold up
// a caller waiting for m_lock.
void CNetSpeedSampler::Work()
{
    m_pSource->Open();
    long nValue = m_pSource->GetBytesReceived();
    double dTime = m_clock();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bInited = true;
        m_bSamplePending = true;
        m_nSampleValue = nValue;
        m_dSampleTime = dTime;
    }
    // Cleared last, so a reader that sees the worker as finished also finds its sample.
    m_bRunning.store(false);
}

CString CNetSpeedSampler::GetText()
{
    // While the worker runs, the source is left to it and the old text is shown. The text and the
    // last reading have no lock, so GetText must stay on one thread.
    if (m_bRunning.load())
        return m_strText;
    bool bInited;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        bInited = m_bInited;
        if (m_bSamplePending) {
            // The sample is taken over once and becomes the base of the next difference. A
            // negative value leaves the old count, but the time still moves on.
            m_bSamplePending = false;
            if (m_nSampleValue >= 0)
                m_nLastValue = m_nSampleValue;
            m_dLastTime = m_dSampleTime;
        }
    }
    double dNow = m_clock();
    double dElapsed = dNow - m_dLastTime;
    // After a failed reading, and at first because the flag starts as TRUE, the wait is 5 s
    // instead of 1 s.
    if (dElapsed < (m_bSampleFailed ? 5.0 : 1.0))
        return m_strText;
    if (!bInited) {
        // A finished worker stays joinable, and assigning a new thread over it would terminate the
        // program.
        if (m_worker.joinable())
            m_worker.join();
        // Set before the thread exists; set afterwards, it could overwrite the worker's own false
        // and block all later readings.
        m_bRunning.store(true);
        m_nStarted++;
        try {
            m_worker = std::thread(&CNetSpeedSampler::Work, this);
        } catch (...) {
            // No thread was started, so the flag is taken back and the next call tries again.
            m_bRunning.store(false);
        }
        return m_strText;
    }
    long nValue = m_pSource->GetBytesReceived();
    m_dLastTime = dNow;
    m_bSampleFailed = nValue == -999;
    // A failed read says nothing about the speed: the last text stays.
    if (m_bSampleFailed)
        return m_strText;
    // 20480 bytes more after 2 s make 10240 bytes per second, shown as "10.0".
    if (dElapsed > 0)
        m_strText = FormatStatusKilobytes((double)(nValue - m_nLastValue) / dElapsed / 1024.0);
    if (nValue >= 0)
        m_nLastValue = nValue;
    return m_strText;
}

void CNetSpeedSampler::Close()
{
    // Joining first lets an Open still in progress finish, so that the flag read below is final.
    if (m_worker.joinable())
        m_worker.join();
    bool bInited;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        bInited = m_bInited;
        // Clearing the flag keeps a second Close from closing the source twice and makes a later
        // GetText open it again through a new worker.
        m_bInited = false;
    }
    if (bInited)
        m_pSource->Close();
}
