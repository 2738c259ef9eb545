// Loads every key of the settings table, as the start-up does, through the
// INI engine and through the system's GetPrivateProfileStringA and
// GetPrivateProfileIntA, from a copy of the test settings file each, and
// prints both times and their ratio: once cold (the engine parses the file
// at its first read, as a fresh process does) and as the mean of several
// warm rounds.
//
//   SettingsBench.exe [rounds]
#include "app/core/SettingsKeys.h"
#include "base/IniProfile.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::time_point t0, Clock::time_point t1)
{
    return std::chrono::duration<double, std::micro>(t1 - t0).count();
}

// One read of every row; the sum of what was read, so that nothing is optimised away.
unsigned long long LoadAll(const SettingRow* const* rows, size_t n, const char* file, bool engine)
{
    char buf[1024];
    unsigned long long sum = 0;
    for (size_t i = 0; i < n; i++) {
        const SettingRow& r = *rows[i];
        if (r.type == SettingType::String) {
            const char* def = r.lpszDefault ? r.lpszDefault : "";
            sum += engine ? IniGetPrivateProfileString(r.section, r.key, def, buf, sizeof buf, file)
                          : GetPrivateProfileStringA(r.section, r.key, def, buf, sizeof buf, file);
        } else {
            sum += engine ? IniGetPrivateProfileInt(r.section, r.key, r.nDefault, file)
                          : GetPrivateProfileIntA(r.section, r.key, r.nDefault, file);
        }
    }
    return sum;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? atoi(argv[1]) : 20;
    if (rounds < 1)
        rounds = 1;
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    std::string sysFile = std::string(tmp) + "kvsettings-system.ini";
    std::string engFile = std::string(tmp) + "kvsettings-engine.ini";
    const char* fixture = KORVALO_TEST_DATA "/app/settings/Korvalo.ini";
    if (!CopyFileA(fixture, sysFile.c_str(), FALSE) || !CopyFileA(fixture, engFile.c_str(), FALSE)) {
        fprintf(stderr, "cannot copy %s to %s\n", fixture, tmp);
        return 1;
    }
    size_t n = 0;
    const SettingRow* const* rows = SettingRows(n);

    Clock::time_point t0 = Clock::now();
    unsigned long long sysSum = LoadAll(rows, n, sysFile.c_str(), false);
    Clock::time_point t1 = Clock::now();
    double sysCold = Micros(t0, t1);
    t0 = Clock::now();
    unsigned long long engSum = LoadAll(rows, n, engFile.c_str(), true);
    t1 = Clock::now();
    double engCold = Micros(t0, t1);
    if (sysSum != engSum)
        fprintf(stderr, "note: the two loads read differently (%llu against %llu)\n", sysSum, engSum);

    t0 = Clock::now();
    for (int r = 0; r < rounds; r++)
        LoadAll(rows, n, sysFile.c_str(), false);
    t1 = Clock::now();
    double sysWarm = Micros(t0, t1) / rounds;
    t0 = Clock::now();
    for (int r = 0; r < rounds; r++)
        LoadAll(rows, n, engFile.c_str(), true);
    t1 = Clock::now();
    double engWarm = Micros(t0, t1) / rounds;

    printf("settings table: %zu keys, %d warm rounds\n", n, rounds);
    printf("                      GetPrivateProfile*   INI engine   ratio\n");
    printf("first load (cold)     %14.0f us %10.0f us %7.1f\n", sysCold, engCold, sysCold / engCold);
    printf("a load (warm, mean)   %14.0f us %10.0f us %7.1f\n", sysWarm, engWarm, sysWarm / engWarm);
    DeleteFileA(sysFile.c_str());
    DeleteFileA(engFile.c_str());
    return 0;
}
