// The user's Internet settings in HKCU, read whole, so that a test can check
// that the program left them as they were.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <iterator>
#include <map>
#include <string>

namespace InternetSettingsSnapshot {

// Every value under a key and its sub-keys, as "sub\name" -> type and bytes.
inline void ReadKey(HKEY hRoot, const std::string& path, std::map<std::string, std::string>& out)
{
    HKEY h;
    if (RegOpenKeyExA(hRoot, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return;
    for (DWORD i = 0;; i++) {
        char name[512];
        DWORD cchName = sizeof(name), type = 0, cb = 0;
        if (RegEnumValueA(h, i, name, &cchName, nullptr, &type, nullptr, &cb) != ERROR_SUCCESS)
            break;
        std::string data(cb, '\0');
        cchName = sizeof(name);
        if (RegEnumValueA(h, i, name, &cchName, nullptr, &type, (BYTE*)&data[0], &cb) != ERROR_SUCCESS)
            cb = 0;
        out[path + "\\" + name] = std::to_string(type) + ":" + data.substr(0, cb);
    }
    for (DWORD i = 0;; i++) {
        char name[512];
        DWORD cchName = sizeof(name);
        if (RegEnumKeyExA(h, i, name, &cchName, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        ReadKey(hRoot, path + "\\" + name, out);
    }
    RegCloseKey(h);
}

// Everything but the URL cache's own bookkeeping, which changes with every load.
// WinINet writes its defaults (ProxyEnable 0) the first time it reads the
// settings: they are written before the snapshot, so that it shows what the
// program writes.
inline std::map<std::string, std::string> Take()
{
    if (HINTERNET h = InternetOpenA("KorvaloTest", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0))
        InternetCloseHandle(h);
    std::map<std::string, std::string> values;
    ReadKey(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", values);
    for (auto it = values.begin(); it != values.end();)
        it = it->first.find("\\Cache") != std::string::npos ? values.erase(it) : std::next(it);
    return values;
}

}  // namespace InternetSettingsSnapshot
