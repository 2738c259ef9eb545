// Every key of a generated language file of full size (every section the
// program reads, about 2,000 keys) looked up as the program looks them up,
// in file order and reversed, against LoadString of as many string ids of
// Korvalo.exe in the same run; prints the time per lookup and the ratio.
//
//   LanguageBench.exe [rounds]
#include "app/core/LanguageText.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Nanos(Clock::time_point t0, Clock::time_point t1)
{
    return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

// Uses the system's ANSI code page, the one LoadStringA converts to.
bool IsSystemLeadByte(unsigned char c)
{
    return ::IsDBCSLeadByte(c) != FALSE;
}

// Section names without their "Dialog" prefix, which MakeFile adds. 47 dialogs with a caption and
// 14 controls each make 705 keys.
const char* const kDialogs[] = {
    "About", "AddToFav", "AddToPopup", "Alias", "CleanAll", "Collector", "CollectorProp", "ConfirmProp",
    "ContentFilter", "Customize", "DeleteProp", "DownProp", "External", "FormData", "FtpProp", "GeneralProp",
    "Group", "GroupSelect", "GroupUrl", "Input", "InputAlias", "Key", "LinkList", "MenuProp", "MouseDragProp",
    "MouseProp", "OpenFile", "Options", "OtherProp", "PageManager", "Password", "PopupConfirm", "PopupFilter",
    "Proxy", "ProxyInfo", "Refresh", "SaveProp", "Search", "SelectLang", "SelectProxy", "SortSave", "StartProp",
    "StatusBarProp", "TabProp", "TabStyleProp", "ToolbarProp", "WindowProp",
};
const char* const kMenus[] = {"MenuMain", "MenuTab", "MenuTray", "MenuFavUrl", "MenuFavFolder",
                              "MenuDragImage", "MenuDragLink", "MenuDragText"};

// The file and its keys in file order.
std::string MakeFile(std::vector<std::pair<std::string, std::string>>& keys)
{
    std::string file;
    // Writes the line and records the pair in one step, so the keys match the file in content and
    // order. The section header must already be written under the same name, or the lookup would
    // search the wrong section.
    auto add = [&](const std::string& section, const std::string& key, const std::string& value) {
        file += key + "=" + value + "\r\n";
        keys.emplace_back(section, key);
    };
    file += "[Information]\r\n";
    add("Information", "Language", "Bench");
    file += "[StringTable]\r\n";
    // The doubled backslash puts a backslash and an 'n' into the file, not a line feed, so the
    // value stays on one line.
    for (int i = 0; i < 900; i++)
        add("StringTable", std::to_string(61000 + i), "A translated string\\nwith its tooltip " + std::to_string(i));
    file += "[StringGeneral]\r\n";
    for (int i = 1; i <= 9; i++)
        add("StringGeneral", std::to_string(i), "Button " + std::to_string(i));
    for (const char* dialog : kDialogs) {
        std::string section = std::string("Dialog") + dialog;
        file += "[" + section + "]\r\n";
        add(section, "Caption", dialog);
        for (int i = 0; i < 14; i++)
            add(section, std::to_string(1000 + i), "Control text " + std::to_string(i));
    }
    for (const char* menu : kMenus) {
        file += std::string("[") + menu + "]\r\n";
        // Seven menus with three submenus each, X0, X0X0 to X0X2 and so on: 28 keys per menu
        // section.
        for (int i = 0; i < 7; i++) {
            add(menu, "X" + std::to_string(i), "&Menu " + std::to_string(i));
            for (int k = 0; k < 3; k++)
                add(menu, "X" + std::to_string(i) + "X" + std::to_string(k), "&Sub menu");
        }
        for (int i = 0; i < (std::string(menu) == "MenuMain" ? 260 : 20); i++)
            add(menu, std::to_string(32772 + i), "&Command " + std::to_string(i) + "\\tCtrl+K");
    }
    return file;
}

// String tables are named by number, so lpName carries a block number in the pointer and not a
// text. TRUE keeps the enumeration going.
BOOL CALLBACK CollectBlock(HMODULE, LPCSTR, LPSTR lpName, LONG_PTR lParam)
{
    reinterpret_cast<std::vector<UINT>*>(lParam)->push_back((UINT)(UINT_PTR)lpName);
    return TRUE;
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? atoi(argv[1]) : 50;
    // atoi gives 0 for text that is no number, and zero rounds would divide by zero in the time
    // per lookup.
    if (rounds < 1)
        rounds = 1;
    std::vector<std::pair<std::string, std::string>> keys;
    std::string file = MakeFile(keys);

    // Mapped as data only: the resources can be read without running any of the program's code.
    HMODULE hExe = ::LoadLibraryExA(KORVALO_EXE, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!hExe) {
        std::fprintf(stderr, "cannot load %s\n", KORVALO_EXE);
        return 1;
    }
    std::vector<UINT> blocks, ids;
    ::EnumResourceNamesA(hExe, (LPCSTR)RT_STRING, CollectBlock, (LONG_PTR)&blocks);
    char sz[kLngValueMax + 1];
    for (UINT nBlock : blocks) {
        for (UINT i = 0; i < 16; i++) {
            // Each block holds 16 consecutive ids, with block 1 starting at 0: block 3 covers 32
            // to 47.
            UINT nID = (nBlock - 1) * 16 + i;
            // Unused slots of a block return 0 and are left out, so the comparison times only
            // strings that exist.
            if (::LoadStringA(hExe, nID, sz, sizeof(sz)) > 0)
                ids.push_back(nID);
        }
    }
    // Also protects the modulo by ids.size() in the LoadString loop.
    if (ids.empty()) {
        std::fprintf(stderr, "no strings in %s\n", KORVALO_EXE);
        return 1;
    }

    Clock::time_point t0 = Clock::now();
    CLanguageText index;
    index.Load(file.c_str(), file.size(), IsSystemLeadByte);
    Clock::time_point t1 = Clock::now();
    double indexNs = Nanos(t0, t1);

    size_t nLookups = keys.size();
    // Adds up the results and is printed at the end, so the timed calls can't be optimised away.
    unsigned long long sum = 0;
    auto lookups = [&](bool bReversed) {
        Clock::time_point a = Clock::now();
        for (int r = 0; r < rounds; r++) {
            for (size_t i = 0; i < nLookups; i++) {
                // In reverse the last key is asked for first, so a lookup that gains from
                // continuing where the previous one ended shows a higher time there.
                const auto& kv = keys[bReversed ? nLookups - 1 - i : i];
                sum += LookupLngValue(index, kv.first.c_str(), kv.second.c_str(), "", sz, sizeof(sz), IsSystemLeadByte);
            }
        }
        return Nanos(a, Clock::now()) / ((double)rounds * nLookups);
    };
    double forwardNs = lookups(false);
    double reversedNs = lookups(true);
    Clock::time_point a = Clock::now();
    for (int r = 0; r < rounds; r++) {
        // Makes as many calls as a lookup pass; when there are fewer ids than keys, the modulo
        // starts over at the first id.
        for (size_t i = 0; i < nLookups; i++)
            sum += (unsigned)::LoadStringA(hExe, ids[i % ids.size()], sz, sizeof(sz));
    }
    double loadStringNs = Nanos(a, Clock::now()) / ((double)rounds * nLookups);
    ::FreeLibrary(hExe);

    std::printf("language file: %zu keys, %zu bytes, %d rounds; %zu string ids of Korvalo.exe (sum %llu)\n",
                nLookups, file.size(), rounds, ids.size(), sum);
    std::printf("index built once at load     %10.0f us\n", indexNs / 1000.0);
    std::printf("lookup, file order           %10.0f ns   %5.2f x LoadString\n", forwardNs, forwardNs / loadStringNs);
    std::printf("lookup, reversed             %10.0f ns   %5.2f x LoadString\n", reversedNs, reversedNs / loadStringNs);
    // The goal is only printed. The exit code stays 0 when it is missed, so the ratio has to be
    // read from the output.
    std::printf("LoadString                   %10.0f ns   (goal: at most 2 x)\n", loadStringNs);
    return 0;
}
