// Reads and writes of single settings through the application's profile
// functions, which point at Korvalo.ini in User\.
#pragma once

#include "app/core/SettingsKeys.h"
#include "win/WinTypes.h"

int ReadSetting(const IntSetting& setting);
// The key followed by nIndex in decimal ("W0", "bandb3").
int ReadSetting(const IntSetting& setting, int nIndex);
// With a default worked out at run time in place of the row's.
int ReadSettingOr(const IntSetting& setting, int nDefault);
CString ReadSetting(const StringSetting& setting);

void WriteSetting(const IntSetting& setting, int nValue);
void WriteSetting(const IntSetting& setting, int nIndex, int nValue);
void WriteSetting(const StringSetting& setting, LPCTSTR lpszValue);
