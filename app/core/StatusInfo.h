// The status bar's texts that need no window: the information pane's
// template and its fields, the caches of the slow fields, the dial-up speed
// sampler with its worker, the spoofing warning test and tooltip cutting.
#pragma once

#include "base/CString.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

typedef bool (*StatusLeadByteFn)(unsigned char c);

// "%.2f" below 10, "%.1f" below 100, else "%4.0f": kilobytes and speeds.
CString FormatStatusKilobytes(double dValue);
// The same steps with "M" after the number: megabytes.
CString FormatStatusMegabytes(double dValue);
// Hours modulo 24, minutes and seconds of a duration, "%02d:%02d:%02d".
CString FormatStatusUptime(long long nSeconds);

// Gives the text of a template letter A to U; letters without a field
// (V to Z) never reach it.
class CStatusFieldSource {
public:
    virtual ~CStatusFieldSource() = default;
    virtual CString GetField(char cLetter) = 0;
};

// Walks the template by characters: a capital letter is its field (none for
// V to Z), anything else, a double-byte character whole, is copied.
CString ExpandStatusTemplate(const CString& strTemplate, CStatusFieldSource& source, StatusLeadByteFn pfnIsLeadByte);

// Date and time parts of the template: A year, B month, C day, D hour,
// E minute, F second; FALSE for other letters.
struct StatusClock {
    int nYear, nMonth, nDay, nHour, nMinute, nSecond, nWeekday;
};
BOOL FormatStatusClockField(char cLetter, const StatusClock& clock, CString& strText);

// A status text starting with "http://" that holds a character 1: an address
// that hides its real host.
BOOL IsSpoofingStatusText(const char* pszText);

// The tip of a tool from its string: the part after the first line feed when
// there is one, at most nMax bytes cut on a character boundary.
CString CutTooltipText(const CString& strText, int nMax, StatusLeadByteFn pfnIsLeadByte);

// A text refreshed by its lookup only when it is stale; seconds are whole.
// Field K: looked up when empty, after 5 s while it is "127.0.0.1", after
// 20 s in any case; a failed lookup keeps the old text.
class CLocalAddressCache {
public:
    std::function<bool(CString& strAddress)> m_lookup;
    void Reset(long long nNow) { m_nLast = nNow; }
    CString Get(long long nNow);
    CString m_strText;

private:
    long long m_nLast = 0;
};

// Field L: a non-empty text younger than 5 s is kept.
class CFreeMemoryCache {
public:
    std::function<CString()> m_read;
    void Reset(long long nNow) { m_nLast = nNow; }
    CString Get(long long nNow);
    CString m_strText;

private:
    long long m_nLast = 0;
};

// The dial-up counter the speed field reads; -999 is a value not available.
class CDialUpSource {
public:
    virtual ~CDialUpSource() = default;
    virtual void Open() = 0;
    virtual long GetBytesReceived() = 0;
    virtual void Close() = 0;
};

// Field S: kilobytes per second received over dial-up. The counter opens on
// a worker thread, which counts as running from before it starts until it
// ends and hands its first sample over under a lock; Close waits for it.
class CNetSpeedSampler {
public:
    // pSource outlives the sampler; clock gives seconds (high resolution).
    CNetSpeedSampler(CDialUpSource* pSource, std::function<double()> clock);
    ~CNetSpeedSampler();
    // The start sample: the first reading comes 5 s after it.
    void Start();
    CString GetText();
    // Waits for the worker, then closes an opened counter.
    void Close();
    // Before the first reading only.
    void SetSource(CDialUpSource* pSource) { m_pSource = pSource; }
    BOOL IsWorkerRunning() const { return m_bRunning.load(); }
    int GetWorkersStarted() const { return m_nStarted; }
    BOOL m_bSampleFailed = TRUE;
    CString m_strText;

private:
    void Work();

    CDialUpSource* m_pSource;
    std::function<double()> m_clock;
    std::thread m_worker;
    std::atomic<bool> m_bRunning{false};
    std::mutex m_lock;
    // Written by the worker under m_lock, taken by the reader.
    bool m_bInited = false;
    bool m_bSamplePending = false;
    long m_nSampleValue = 0;
    double m_dSampleTime = 0;
    long m_nLastValue = 0;
    double m_dLastTime = 0;
    int m_nStarted = 0;
};
