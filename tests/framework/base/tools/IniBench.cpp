// Reads the 224 keys of bench.ini's [Settings] one by one through the
// engine and through the system's GetPrivateProfileStringA, several rounds,
// and prints the times and their ratio. Also times the stamp check (one
// GetFileAttributesExA) that a check on every read would add.
//
//   IniBench.exe [rounds]
#include "base/IniProfile.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MicrosPer(Clock::time_point t0, Clock::time_point t1, size_t calls)
{
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / (double)calls;
}

bool CopyFixture(const char* from, const std::string& to)
{
    return CopyFileA(from, to.c_str(), FALSE) != FALSE;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? atoi(argv[1]) : 20;
    if (rounds < 1)
        rounds = 1;
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    std::string sysFile = std::string(tmp) + "kvbench-system.ini";
    std::string engFile = std::string(tmp) + "kvbench-engine.ini";
    const char* fixture = KORVALO_TEST_DATA "/ini/bench.ini";
    if (!CopyFixture(fixture, sysFile) || !CopyFixture(fixture, engFile)) {
        fprintf(stderr, "cannot copy %s to %s\n", fixture, tmp);
        return 1;
    }

    // The key names, from the system's own key list.
    std::vector<char> list(65536);
    DWORD n = GetPrivateProfileStringA("Settings", NULL, "", list.data(), (DWORD)list.size(), sysFile.c_str());
    std::vector<std::string> keys;
    for (const char* p = list.data(); p < list.data() + n && *p; p += strlen(p) + 1)
        keys.push_back(p);
    if (keys.size() != 224)
        fprintf(stderr, "note: %zu keys in [Settings]\n", keys.size());

    char buf[1024];
    size_t calls = keys.size() * (size_t)rounds;
    unsigned long long sysChars = 0, engChars = 0;

    // One warm-up read each, so both sides start with the file parsed once.
    GetPrivateProfileStringA("Settings", keys[0].c_str(), "", buf, sizeof buf, sysFile.c_str());
    IniGetPrivateProfileString("Settings", keys[0].c_str(), "", buf, sizeof buf, engFile.c_str());

    Clock::time_point t0 = Clock::now();
    for (int r = 0; r < rounds; r++)
        for (const std::string& k : keys)
            sysChars += GetPrivateProfileStringA("Settings", k.c_str(), "", buf, sizeof buf, sysFile.c_str());
    Clock::time_point t1 = Clock::now();
    double system = MicrosPer(t0, t1, calls);

    t0 = Clock::now();
    for (int r = 0; r < rounds; r++)
        for (const std::string& k : keys)
            engChars += IniGetPrivateProfileString("Settings", k.c_str(), "", buf, sizeof buf, engFile.c_str());
    t1 = Clock::now();
    double engine = MicrosPer(t0, t1, calls);

    WIN32_FILE_ATTRIBUTE_DATA fad;
    t0 = Clock::now();
    for (size_t i = 0; i < calls; i++)
        GetFileAttributesExA(engFile.c_str(), GetFileExInfoStandard, &fad);
    t1 = Clock::now();
    double stamp = MicrosPer(t0, t1, calls);

    // A cold start: the settings load of a fresh process, first read included.
    IniWritePrivateProfileString(NULL, NULL, NULL, engFile.c_str());
    t0 = Clock::now();
    for (const std::string& k : keys)
        IniGetPrivateProfileString("Settings", k.c_str(), "", buf, sizeof buf, engFile.c_str());
    t1 = Clock::now();
    double cold = std::chrono::duration<double, std::micro>(t1 - t0).count();

    // The settings save: every key written, at once per key and batched.
    t0 = Clock::now();
    for (size_t i = 0; i < keys.size(); i++)
        WritePrivateProfileStringA("Settings", keys[i].c_str(), std::to_string(i).c_str(), sysFile.c_str());
    t1 = Clock::now();
    double sysWrite = MicrosPer(t0, t1, keys.size());
    t0 = Clock::now();
    {
        CIniWriteBatch batch;
        for (size_t i = 0; i < keys.size(); i++)
            IniWritePrivateProfileString("Settings", keys[i].c_str(), std::to_string(i).c_str(), engFile.c_str());
    }
    t1 = Clock::now();
    double batchWrite = std::chrono::duration<double, std::micro>(t1 - t0).count();

    printf("keys %zu, rounds %d, characters read: system %llu, engine %llu\n", keys.size(), rounds, sysChars,
           engChars);
    printf("GetPrivateProfileStringA   %9.3f us per read\n", system);
    printf("engine                     %9.3f us per read   ratio %7.1f\n", engine, system / engine);
    printf("stamp check                %9.3f us per call\n", stamp);
    printf("engine + check every read  %9.3f us per read   ratio %7.1f\n", engine + stamp, system / (engine + stamp));
    printf("engine cold (224 reads)    %9.1f us in all\n", cold);
    printf("WritePrivateProfileStringA %9.1f us per key\n", sysWrite);
    printf("engine batch (224 writes)  %9.1f us in all\n", batchWrite);
    DeleteFileA(sysFile.c_str());
    DeleteFileA(engFile.c_str());
    return 0;
}
