/*
 * Builds the walkable table of rows from the same list that defines them, so its order is the
 * list's order, and turns the text of a value into an int.
 */
#include "app/core/SettingsKeys.h"

#include <climits>

namespace {

#define KORVALO_ROW_ADDRESS(name, section, key, def, read, step, writers, holder) &Settings::name,
const SettingRow* const kRows[] = {
    KORVALO_SETTING_ROWS(KORVALO_ROW_ADDRESS, KORVALO_ROW_ADDRESS, KORVALO_ROW_ADDRESS)
};
#undef KORVALO_ROW_ADDRESS

} // namespace

const SettingRow* const* SettingRows(size_t& nCount)
{
    nCount = sizeof(kRows) / sizeof(kRows[0]);
    return kRows;
}

int ParseSettingInt(const std::string& strValue, int nDefault)
{
    size_t i = 0;
    while (i < strValue.size() && (strValue[i] == ' ' || strValue[i] == '\t'))
        i++;
    bool bNegative = false;
    if (i < strValue.size() && (strValue[i] == '-' || strValue[i] == '+'))
        bNegative = strValue[i++] == '-';
    // A sign alone, or a sign followed by a blank, also gives nDefault.
    if (i >= strValue.size() || strValue[i] < '0' || strValue[i] > '9')
        return nDefault;
    // Wrapped to 32 bits as the profile functions do with long numbers.
    unsigned int nValue = 0;
    for (; i < strValue.size() && strValue[i] >= '0' && strValue[i] <= '9'; i++)
        nValue = nValue * 10u + (unsigned)(strValue[i] - '0');
    // Negation stays unsigned, where wrapping is defined: "-5" becomes 4294967291, which the cast
    // turns into -5.
    if (bNegative)
        nValue = 0u - nValue;
    return (int)nValue;
}
