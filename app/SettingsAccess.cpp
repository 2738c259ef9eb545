#include "app/SettingsAccess.h"

#include "win/WinApp.h"

#include <string>

namespace {

std::string IndexedKey(const IntSetting& setting, int nIndex)
{
    return std::string(setting.key) + std::to_string(nIndex);
}

} // namespace

int ReadSetting(const IntSetting& setting)
{
    return ReadSettingOr(setting, setting.nDefault);
}

int ReadSetting(const IntSetting& setting, int nIndex)
{
    return (int)AfxGetApp()->GetProfileInt(setting.section, IndexedKey(setting, nIndex).c_str(), setting.nDefault);
}

int ReadSettingOr(const IntSetting& setting, int nDefault)
{
    return (int)AfxGetApp()->GetProfileInt(setting.section, setting.key, nDefault);
}

CString ReadSetting(const StringSetting& setting)
{
    return AfxGetApp()->GetProfileString(setting.section, setting.key, setting.lpszDefault);
}

void WriteSetting(const IntSetting& setting, int nValue)
{
    AfxGetApp()->WriteProfileInt(setting.section, setting.key, nValue);
}

void WriteSetting(const IntSetting& setting, int nIndex, int nValue)
{
    AfxGetApp()->WriteProfileInt(setting.section, IndexedKey(setting, nIndex).c_str(), nValue);
}

void WriteSetting(const StringSetting& setting, LPCTSTR lpszValue)
{
    AfxGetApp()->WriteProfileString(setting.section, setting.key, lpszValue);
}
