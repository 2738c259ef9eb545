// Reads and writes of single settings through the application's profile
// functions, which point at Korvalo.ini in User\, and the settings table
// bound to the members and globals that hold the values at run time.
#pragma once

#include "app/core/SettingsKeys.h"
#include "win/WinTypes.h"

#include <string>
#include <vector>

class CMainFrame;

int ReadSetting(const IntSetting& setting);
// The key followed by nIndex in decimal ("W0", "W5").
int ReadSetting(const IntSetting& setting, int nIndex);
// With a default worked out at run time in place of the row's.
int ReadSettingOr(const IntSetting& setting, int nDefault);
CString ReadSetting(const StringSetting& setting);

// FALSE when the profile functions refused the write.
BOOL WriteSetting(const IntSetting& setting, int nValue);
BOOL WriteSetting(const IntSetting& setting, int nIndex, int nValue);
BOOL WriteSetting(const StringSetting& setting, LPCTSTR lpszValue);

// One row's value as it goes to the file.
struct SettingValue {
    const SettingRow* pRow;
    int nValue;                // Bool and Int rows
    std::string strValue;      // String rows
};

// Rows copied out of their holders on the main thread: a background save
// writes from this copy and never reads the frame.
struct SettingsSnapshot {
    std::vector<SettingValue> values;
};

// Whether the row is bound to a member or global (LOCAL rows are not).
bool HasSettingHolder(const SettingRow& row);
// The value of one row's holder, as a save would write it (HUNDREDTHS and
// PERCENT rounded); 0 / "" for a LOCAL row. Setting a LOCAL row does nothing.
int GetSettingHolderInt(CMainFrame* pFrame, const SettingRow& row);
CString GetSettingHolderString(CMainFrame* pFrame, const SettingRow& row);
void SetSettingHolderInt(CMainFrame* pFrame, const SettingRow& row, int nValue);
void SetSettingHolderString(CMainFrame* pFrame, const SettingRow& row, LPCTSTR lpszValue);
// Reads every row of the phase (a SettingReadPhase bit) and step into its holder.
void LoadSettingRows(CMainFrame* pFrame, unsigned nPhase, int nStep);
// Copies the holders of every row one of the writers (SettingWriters bits) writes.
SettingsSnapshot TakeSettingRows(CMainFrame* pFrame, unsigned nWriters);
// Writes the copied values in table order; any thread. FALSE when a write was refused.
BOOL WriteSettingRows(const SettingsSnapshot& snapshot);
