/*
 * Ties the rows of the settings table to the variables that hold them at run time, and moves
 * values between those and the ini file. Each row gets one binding, a row address plus a holder
 * that knows where the value lives and how it is scaled. Loading picks rows by phase and step and
 * sets their holders. Saving is split in two: TakeSettingRows copies the holders into a snapshot,
 * then WriteSettingRows writes it without touching the frame. The ReadSetting and WriteSetting
 * overloads go straight to the file and leave the holders alone.
 */
#include "app/SettingsAccess.h"

#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "base/IniProfile.h"
#include "win/WinApp.h"

#include <cmath>
#include <string>

namespace {

std::string IndexedKey(const IntSetting& setting, int nIndex)
{
    return std::string(setting.key) + std::to_string(nIndex);
}

// Where a row's value lives at run time. A value read is kept as it was
// written (a BOOL of 5 stays 5), so that a save writes back what it read.
class SettingHolder {
public:
    // Names the one union member that is live, and with it the scaling. None marks a row without a
    // holder.
    enum Kind { None, FrameInt, FrameDword, FrameString, FrameHundredths, AppInt, GlobalInt, GlobalPercent };

    SettingHolder() = default;
    SettingHolder(int CMainFrame::*p) : m_kind(FrameInt), m_pFrameInt(p) {}
    SettingHolder(DWORD CMainFrame::*p) : m_kind(FrameDword), m_pFrameDword(p) {}
    SettingHolder(CString CMainFrame::*p) : m_kind(FrameString), m_pFrameString(p) {}
    SettingHolder(int CPellbrookApp::*p) : m_kind(AppInt), m_pAppInt(p) {}
    SettingHolder(int* p) : m_kind(GlobalInt), m_pGlobalInt(p) {}
    // The file holds a whole number, the member a double a hundredth of its size: 150 in the file
    // is 1.5 in the member.
    static SettingHolder Hundredths(double CMainFrame::*p)
    {
        SettingHolder holder;
        holder.m_kind = FrameHundredths;
        holder.m_pFrameDouble = p;
        return holder;
    }
    // Scaled like Hundredths but on a global, and with a special case for 0 in SetInt.
    static SettingHolder Percent(double* p)
    {
        SettingHolder holder;
        holder.m_kind = GlobalPercent;
        holder.m_pGlobalDouble = p;
        return holder;
    }

    Kind GetKind() const { return m_kind; }

    // Only the Frame kinds use pFrame; AppInt writes to theApp and the Global kinds through their
    // own pointer. None and FrameString ignore the call.
    void SetInt(CMainFrame* pFrame, int nValue) const
    {
        switch (m_kind) {
        case FrameInt: pFrame->*m_pFrameInt = nValue; break;
        // A negative number survives the round trip: -1 is stored as 0xFFFFFFFF, and GetInt casts
        // it back to -1.
        case FrameDword: pFrame->*m_pFrameDword = (DWORD)nValue; break;
        case FrameHundredths: pFrame->*m_pFrameDouble = nValue * 0.01; break;
        case AppInt: theApp.*m_pAppInt = nValue; break;
        case GlobalInt: *m_pGlobalInt = nValue; break;
        // A stored 0 means full size here, so the next save writes 100, not 0. 125 becomes 1.25.
        case GlobalPercent: *m_pGlobalDouble = nValue == 0 ? 1.0 : nValue / 100.0; break;
        case None:
        case FrameString: break;
        }
    }
    int GetInt(CMainFrame* pFrame) const
    {
        switch (m_kind) {
        case FrameInt: return pFrame->*m_pFrameInt;
        case FrameDword: return (int)(pFrame->*m_pFrameDword);
        // Rounding is needed because the product can fall just short: 0.29 * 100 is 28.999... in a
        // double, which a plain cast would turn into 28.
        case FrameHundredths: return (int)std::lround(pFrame->*m_pFrameDouble * 100);
        case AppInt: return theApp.*m_pAppInt;
        case GlobalInt: return *m_pGlobalInt;
        case GlobalPercent: return (int)std::lround(*m_pGlobalDouble * 100);
        case None:
        case FrameString: break;
        }
        return 0;
    }
    void SetString(CMainFrame* pFrame, const std::string& strValue) const
    {
        // Checks the kind first, since for any other kind m_pFrameString is not the live union
        // member.
        if (m_kind == FrameString)
            pFrame->*m_pFrameString = strValue.c_str();
    }
    std::string GetString(CMainFrame* pFrame) const
    {
        if (m_kind == FrameString)
            return std::string((LPCTSTR)(pFrame->*m_pFrameString));
        return std::string();
    }

private:
    Kind m_kind = None;
    // Must be set together with m_kind, which alone tells which member may be read. It stays unset
    // for None, where no accessor looks at it.
    union {
        int CMainFrame::*m_pFrameInt;
        DWORD CMainFrame::*m_pFrameDword;
        CString CMainFrame::*m_pFrameString;
        double CMainFrame::*m_pFrameDouble;
        int CPellbrookApp::*m_pAppInt;
        int* m_pGlobalInt;
        double* m_pGlobalDouble;
    };
};

// Rows are matched by address, so callers must pass the table's own row object; a copy with the
// same key finds nothing.
struct SettingBinding {
    const SettingRow* pRow;
    SettingHolder holder;
};

// These macros spell the holder column of the table. They must be defined before kBindings expands
// it, and are undefined right after so that such short names do not leak into the code below.
#define FRAME(member) SettingHolder(&CMainFrame::member)
#define APP(member) SettingHolder(&CPellbrookApp::member)
#define GLOBAL(variable) SettingHolder(&variable)
#define HUNDREDTHS(member) SettingHolder::Hundredths(&CMainFrame::member)
#define PERCENT(variable) SettingHolder::Percent(&variable)
#define LOCAL SettingHolder()
// Keeps only the row's name and its holder; the other columns are reached through pRow.
#define KORVALO_BIND_ROW(name, section, key, def, read, step, writers, holder) {&Settings::name, holder},
// All three row macros are the same one, because a binding has the same form for each type of row.
// The array keeps table order, which loading and saving follow.
const SettingBinding kBindings[] = {
    KORVALO_SETTING_ROWS(KORVALO_BIND_ROW, KORVALO_BIND_ROW, KORVALO_BIND_ROW)
};
#undef KORVALO_BIND_ROW
#undef LOCAL
#undef PERCENT
#undef HUNDREDTHS
#undef GLOBAL
#undef APP
#undef FRAME

// NULL means the row is not in the table. A LOCAL row is found, with a holder of kind None.
const SettingHolder* FindHolder(const SettingRow& row)
{
    for (const SettingBinding& binding : kBindings) {
        if (binding.pRow == &row)
            return &binding.holder;
    }
    return nullptr;
}

// The default stands in when the key is missing, and is also handed to ParseSettingInt along with
// the text.
int ReadRowInt(const SettingRow& row, int nDefault)
{
    std::string value;
    if (!IniReadString(row.section, row.key, value, AfxGetApp()->m_pszProfileName))
        return nDefault;
    return ParseSettingInt(value, nDefault);
}

} // namespace

int ReadSetting(const IntSetting& setting)
{
    return ReadRowInt(setting, setting.nDefault);
}

int ReadSetting(const IntSetting& setting, int nIndex)
{
    return (int)AfxGetApp()->GetProfileInt(setting.section, IndexedKey(setting, nIndex).c_str(), setting.nDefault);
}

int ReadSettingOr(const IntSetting& setting, int nDefault)
{
    return ReadRowInt(setting, nDefault);
}

CString ReadSetting(const StringSetting& setting)
{
    return AfxGetApp()->GetProfileString(setting.section, setting.key, setting.lpszDefault);
}

BOOL WriteSetting(const IntSetting& setting, int nValue)
{
    return AfxGetApp()->WriteProfileInt(setting.section, setting.key, nValue);
}

BOOL WriteSetting(const IntSetting& setting, int nIndex, int nValue)
{
    return AfxGetApp()->WriteProfileInt(setting.section, IndexedKey(setting, nIndex).c_str(), nValue);
}

BOOL WriteSetting(const StringSetting& setting, LPCTSTR lpszValue)
{
    return AfxGetApp()->WriteProfileString(setting.section, setting.key, lpszValue);
}

bool HasSettingHolder(const SettingRow& row)
{
    for (const SettingBinding& binding : kBindings) {
        if (binding.pRow == &row)
            return binding.holder.GetKind() != SettingHolder::None;
    }
    return false;
}

int GetSettingHolderInt(CMainFrame* pFrame, const SettingRow& row)
{
    const SettingHolder* pHolder = FindHolder(row);
    return pHolder ? pHolder->GetInt(pFrame) : 0;
}

CString GetSettingHolderString(CMainFrame* pFrame, const SettingRow& row)
{
    const SettingHolder* pHolder = FindHolder(row);
    return pHolder ? CString(pHolder->GetString(pFrame).c_str()) : CString();
}

void SetSettingHolderInt(CMainFrame* pFrame, const SettingRow& row, int nValue)
{
    if (const SettingHolder* pHolder = FindHolder(row))
        pHolder->SetInt(pFrame, nValue);
}

void SetSettingHolderString(CMainFrame* pFrame, const SettingRow& row, LPCTSTR lpszValue)
{
    // A null pointer must not reach the std::string parameter, so it is stored as an empty string.
    if (const SettingHolder* pHolder = FindHolder(row))
        pHolder->SetString(pFrame, lpszValue ? lpszValue : "");
}

void LoadSettingRows(CMainFrame* pFrame, unsigned nPhase, int nStep)
{
    for (const SettingBinding& binding : kBindings) {
        const SettingRow& row = *binding.pRow;
        // Both must match: the phase as a bit in the row's mask, the step exactly. A row of step 1
        // is not loaded by a call for step 0, so each step needs its own call.
        if (!(row.nRead & nPhase) || row.nStep != nStep)
            continue;
        // The type tag is what makes the downcast valid: only a String row may be treated as a
        // StringSetting. A LOCAL row is read too, but its holder drops the value.
        if (row.type == SettingType::String)
            binding.holder.SetString(pFrame, std::string((LPCTSTR)ReadSetting(static_cast<const StringSetting&>(row))));
        else
            binding.holder.SetInt(pFrame, ReadRowInt(row, row.nDefault));
    }
}

SettingsSnapshot TakeSettingRows(CMainFrame* pFrame, unsigned nWriters)
{
    SettingsSnapshot snapshot;
    for (const SettingBinding& binding : kBindings) {
        const SettingRow& row = *binding.pRow;
        // LOCAL rows are left out because their holder would give 0 or an empty string, and the
        // save would put that over the value in the file.
        if (!(row.nWriters & nWriters) || binding.holder.GetKind() == SettingHolder::None)
            continue;
        SettingValue value{&row, 0, std::string()};
        if (row.type == SettingType::String)
            value.strValue = binding.holder.GetString(pFrame);
        else
            value.nValue = binding.holder.GetInt(pFrame);
        snapshot.values.push_back(std::move(value));
    }
    return snapshot;
}

BOOL WriteSettingRows(const SettingsSnapshot& snapshot)
{
    // A refused write does not stop the loop: the remaining rows are still written, and the result
    // is FALSE if one or more failed.
    BOOL bWritten = TRUE;
    for (const SettingValue& value : snapshot.values) {
        const SettingRow& row = *value.pRow;
        BOOL bOk = row.type == SettingType::String
                       ? WriteSetting(static_cast<const StringSetting&>(row), value.strValue.c_str())
                       : WriteSetting(static_cast<const IntSetting&>(row), value.nValue);
        if (!bOk)
            bWritten = FALSE;
    }
    return bWritten;
}
