/*
 * Checks the status bar's template expansion, number formats, spoofing test, tooltip cut, timed
 * caches and network speed sampler against fake sources. The caches get the time as an argument
 * and the sampler through a lambda, so intervals of many seconds pass without waiting. GatedDialUp
 * stands behind the sampler: its Open runs on the worker thread and can be held at a gate, while
 * readings and counters are atomics shared with the test thread. A test that shuts the gate has to
 * open it again, since Close blocks until the worker ends.
 */
#include "app/core/StatusInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace {

std::string Text(const CString& s)
{
    return std::string((const char*)s, s.GetLength());
}

// Code page 936: 0x81 to 0xFE lead a double-byte character.
bool IsGbkLead(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

// Each field a fixed text; the clock of 1 January 2009, 07:05:03, a Thursday.
struct FakeFields : CStatusFieldSource {
    StatusClock clock{2009, 1, 1, 7, 5, 3, 4};
    std::map<char, std::string> fields;
    // Every letter requested, in order, so a test can tell a letter that was never asked for from
    // one that gave an empty text.
    std::string asked;
    CString GetField(char c) override
    {
        asked += c;
        CString s;
        // Clock letters win over the map, which is consulted only when the formatter returns
        // false.
        if (FormatStatusClockField(c, clock, s))
            return s;
        auto it = fields.find(c);
        return it == fields.end() ? CString() : CString(it->second.c_str());
    }
};

TEST(StatusTemplate, ReplacesCapitalsByFieldsAndCopiesTheRest)
{
    struct Case {
        const char* tmpl;
        const char* expected;
    } const cases[] = {
        {"A-B-C G", "2009-1-1 Thursday"},
        {"L_J_D:E:F", "812M_0_07:05:03"},
        {"a-b-c g", "a-b-c g"},   // lower case is no field
        {"VWXYZ", ""},            // capitals without a field are dropped
        {"[VTZ]", "[]"},          // the proxy off: T empty
        {"", ""},
        {"H I", "01:00:00 3"},
        {"%d%s", "%d%s"},         // the template is no format string
        // A trail byte 'A' belongs to its double-byte character.
        {"\xB0\x41-A", "\xB0\x41-2009"},
        {"\xC4\xEA" "A", "\xC4\xEA" "2009"},
        // A lead byte at the very end is copied alone.
        {"A\xB0", "2009\xB0"},
    };
    for (const auto& c : cases) {
        FakeFields fields;
        fields.fields = {{'G', "Thursday"}, {'L', "812M"}, {'J', "0"}, {'H', "01:00:00"}, {'I', "3"}};
        EXPECT_EQ(Text(ExpandStatusTemplate(c.tmpl, fields, IsGbkLead)), c.expected) << c.tmpl;
        // FakeFields answers empty for V to Z, so the expanded text would be the same if they were
        // asked for; only this log shows that the expansion drops them itself.
        EXPECT_EQ(fields.asked.find_first_of("VWXYZ"), std::string::npos) << c.tmpl;
    }
}

TEST(StatusTemplate, NumbersChangeTheirFormatAtTenAndAHundred)
{
    // Two decimals below 10, one below 100, none from 100 on. Kilobytes are then padded to four
    // characters (" 100"), megabytes are not. A negative value counts as below 10.
    struct Case {
        double value;
        const char* kilobytes;
        const char* megabytes;
    } const cases[] = {
        {0, "0.00", "0.00M"},       {9.994, "9.99", "9.99M"}, {10, "10.0", "10.0M"},
        {99.94, "99.9", "99.9M"},   {100, " 100", "100M"},    {5000.4, "5000", "5000M"},
        {-1.5, "-1.50", "-1.50M"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(FormatStatusKilobytes(c.value)), c.kilobytes) << c.value;
        EXPECT_EQ(Text(FormatStatusMegabytes(c.value)), c.megabytes) << c.value;
    }
}

TEST(StatusTemplate, UptimeCountsHoursModuloADay)
{
    EXPECT_EQ(Text(FormatStatusUptime(0)), "00:00:00");
    // 25 hours are 90000 s; the full day is dropped and one hour remains. A negative time, as
    // below, gives zero.
    EXPECT_EQ(Text(FormatStatusUptime(25 * 3600)), "01:00:00");
    EXPECT_EQ(Text(FormatStatusUptime(23 * 3600 + 59 * 60 + 59)), "23:59:59");
    EXPECT_EQ(Text(FormatStatusUptime(-5)), "00:00:00");
}

TEST(StatusText, SpoofingNeedsHttpAtTheStartAndACharacterOne)
{
    // In a URL the text before '@' is user information, so the host here is the part after it.
    EXPECT_TRUE(IsSpoofingStatusText("http://good.example\x01@evil.example/"));
    EXPECT_TRUE(IsSpoofingStatusText("http://a/\x01"));
    EXPECT_FALSE(IsSpoofingStatusText("see http://a\x01"));
    EXPECT_FALSE(IsSpoofingStatusText("https://a\x01"));
    EXPECT_FALSE(IsSpoofingStatusText("http://a/"));
    EXPECT_FALSE(IsSpoofingStatusText(nullptr));
}

TEST(Tooltip, TakesTheTextAfterTheLineFeedCutOnACharacter)
{
    std::string hundred(100, 'x');
    std::string cjk;
    // Both bytes of this character lie in the lead byte range, so a cut can't judge by the last
    // byte alone; it has to count characters from the start.
    for (int i = 0; i < 50; i++)
        cjk += "\xD6\xD0";
    struct Case {
        std::string text;
        std::string expected;
    } const cases[] = {
        {"Go back a page\nBack", "Back"},
        {"Back", "Back"},
        {"a\nb\nc", "b\nc"},
        {hundred, std::string(79, 'x')},
        {"prompt\n" + hundred, std::string(79, 'x')},
        // 79 bytes would split the 40th character: 39 whole ones.
        {cjk, cjk.substr(0, 78)},
        {"x" + cjk, "x" + cjk.substr(0, 78)},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(CutTooltipText(CString(c.text.c_str()), 79, IsGbkLead)), c.expected) << c.text;
}

TEST(StatusCaches, LocalAddressIsLookedUpWhenEmptyOrStale)
{
    CLocalAddressCache cache;
    int nLookups = 0;
    std::string answer = "127.0.0.1";
    bool bFail = false;
    // The text is written even when the lookup reports failure, so the cache must check the result
    // before it takes the new text over.
    cache.m_lookup = [&](CString& s) {
        nLookups++;
        s = answer.c_str();
        return !bFail;
    };
    cache.Reset(100);
    EXPECT_EQ(Text(cache.Get(100)), "127.0.0.1") << "empty: looked up at once";
    answer = "10.0.0.7";
    EXPECT_EQ(Text(cache.Get(105)), "127.0.0.1") << "loopback, 5 s";
    EXPECT_EQ(Text(cache.Get(106)), "10.0.0.7") << "loopback, past 5 s";
    answer = "10.0.0.8";
    EXPECT_EQ(Text(cache.Get(126)), "10.0.0.7") << "20 s";
    EXPECT_EQ(Text(cache.Get(127)), "10.0.0.8") << "past 20 s";
    bFail = true;
    answer = "";
    EXPECT_EQ(Text(cache.Get(150)), "10.0.0.8") << "a failed lookup keeps the text";
    // Lookups ran at 100, 106, 127 and 150; the last one failed but counts too.
    EXPECT_EQ(nLookups, 4);
}

TEST(StatusCaches, FreeMemoryIsReadAgainAfterFiveSeconds)
{
    CFreeMemoryCache cache;
    int nReads = 0;
    std::string answer = "6144M";
    cache.m_read = [&] {
        nReads++;
        return CString(answer.c_str());
    };
    cache.Reset(0);
    EXPECT_EQ(Text(cache.Get(0)), "6144M");
    answer = "6000M";
    EXPECT_EQ(Text(cache.Get(4)), "6144M");
    // Here the limit itself is enough: 5 s after the read at 0 the text is stale, while the
    // address cache needs more than its limit.
    EXPECT_EQ(Text(cache.Get(5)), "6000M");
    EXPECT_EQ(nReads, 2);
    // An empty text is read again at once.
    answer = "";
    EXPECT_EQ(Text(cache.Get(10)), "");
    answer = "1M";
    EXPECT_EQ(Text(cache.Get(11)), "1M");
}

// A dial-up counter whose opening waits at a gate the test opens.
struct GatedDialUp : CDialUpSource {
    std::mutex lock;
    std::condition_variable cv;
    // Guarded by lock. Open by default, so a test that wants a hanging worker clears it before
    // Start.
    bool bGateOpen = true;
    std::atomic<int> nOpens{0}, nCloses{0};
    std::atomic<long> nValue{-999};
    void Open() override
    {
        // Counted before the wait, so an opening that still hangs is included.
        nOpens++;
        std::unique_lock<std::mutex> guard(lock);
        // The predicate lets a gate opened before this wait pass at once and ignores spurious
        // wake-ups.
        cv.wait(guard, [&] { return bGateOpen; });
    }
    long GetBytesReceived() override { return nValue.load(); }
    void Close() override { nCloses++; }
    void OpenGate()
    {
        {
            // Changed under the lock, or the waiter could check the old value, miss the
            // notification and sleep on.
            std::lock_guard<std::mutex> guard(lock);
            bGateOpen = true;
        }
        cv.notify_all();
    }
};

void WaitForWorker(CNetSpeedSampler& sampler)
{
    for (int i = 0; i < 5000 && sampler.IsWorkerRunning(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_FALSE(sampler.IsWorkerRunning());
}

TEST(NetSpeed, OneWorkerWhileItHangsAndSpeedsAfterIt)
{
    GatedDialUp source;
    source.bGateOpen = false;
    // Atomic because the worker reads the clock while the test thread moves it.
    std::atomic<double> now{0};
    CNetSpeedSampler sampler(&source, [&] { return now.load(); });
    sampler.Start();
    now = 4.9;
    EXPECT_EQ(Text(sampler.GetText()), "");
    EXPECT_EQ(sampler.GetWorkersStarted(), 0) << "the first reading comes 5 s after the start";
    now = 5;
    sampler.GetText();
    EXPECT_EQ(sampler.GetWorkersStarted(), 1);
    EXPECT_TRUE(sampler.IsWorkerRunning());
    for (double t = 10; t < 60; t += 5) {
        now = t;
        EXPECT_EQ(Text(sampler.GetText()), "");
    }
    EXPECT_EQ(sampler.GetWorkersStarted(), 1) << "no second worker while one hangs";
    // The worker takes its sample at 60 s with 1024 bytes.
    now = 60;
    // Set before the gate opens, so that the worker's first sample finds 1024 bytes as its
    // baseline.
    source.nValue = 1024;
    source.OpenGate();
    WaitForWorker(sampler);
    EXPECT_EQ(source.nOpens.load(), 1);
    now = 64;
    EXPECT_EQ(Text(sampler.GetText()), "") << "still the failed interval";
    now = 65;
    source.nValue = 1024 + 5 * 2048;
    // 10240 bytes more than at 60 s, over 5 s, are 2048 bytes or 2.00 KB per second.
    EXPECT_EQ(Text(sampler.GetText()), "2.00");
    now = 65.5;
    source.nValue = 999999;
    EXPECT_EQ(Text(sampler.GetText()), "2.00") << "1 s between readings once one worked";
    now = 66;
    source.nValue = 1024 + 5 * 2048 + 20 * 1024;
    EXPECT_EQ(Text(sampler.GetText()), "20.0");
    // A failed read keeps the text and waits 5 s for the next one.
    now = 67;
    source.nValue = -999;
    EXPECT_EQ(Text(sampler.GetText()), "20.0");
    EXPECT_TRUE(sampler.m_bSampleFailed);
    now = 71;
    source.nValue = 1024 + 5 * 2048 + 20 * 1024 + 500 * 1024 * 5;
    EXPECT_EQ(Text(sampler.GetText()), "20.0");
    now = 72;
    // The 500 * 1024 * 5 bytes since the last good count are divided by the 5 s since the failed
    // read at 67, which gives 500.
    EXPECT_EQ(Text(sampler.GetText()), " 500");
    EXPECT_EQ(sampler.GetWorkersStarted(), 1);
    sampler.Close();
    EXPECT_EQ(source.nCloses.load(), 1);
}

TEST(NetSpeed, CloseWaitsForAHangingWorker)
{
    GatedDialUp source;
    source.bGateOpen = false;
    double now = 0;
    CNetSpeedSampler sampler(&source, [&] { return now; });
    sampler.Start();
    now = 5;
    sampler.GetText();
    // Asserted before the opener exists, since returning past a joinable std::thread would
    // terminate the program.
    ASSERT_TRUE(sampler.IsWorkerRunning());
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        source.OpenGate();
    });
    sampler.Close();
    EXPECT_FALSE(sampler.IsWorkerRunning());
    EXPECT_EQ(source.nCloses.load(), 1);
    // The opener uses source, so it must end before the locals are destroyed.
    opener.join();
}

TEST(NetSpeed, WithoutACounterTheFieldStaysEmpty)
{
    GatedDialUp source;  // -999 always, as under Wine
    double now = 0;
    CNetSpeedSampler sampler(&source, [&] { return now; });
    sampler.Start();
    for (now = 5; now < 40; now += 1) {
        EXPECT_EQ(Text(sampler.GetText()), "");
        // Lets the worker finish before the clock moves, as it reads the same plain double.
        WaitForWorker(sampler);
    }
    EXPECT_EQ(sampler.GetWorkersStarted(), 1);
    sampler.Close();
    sampler.Close();
    EXPECT_EQ(source.nCloses.load(), 1) << "closed once";
}

} // namespace
