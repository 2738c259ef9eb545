/*
 * Translates command ids into charsets and text sizes, colours to and from their stored text, and
 * stored settings into their toggled values. The functions share no changing state: each takes a
 * value and hands back the result without storing it in the settings. The offline, animation and
 * Flash toggles go through the same tests that report the current state, so both agree on what a
 * missing value means.
 */
#include "app/core/PageDisplay.h"

namespace {

struct EncodingCharsetEntry {
    UINT nID;
    const char* pszCharset;
};

// IsEncodingCommand does not consult this table, so an id added here must be added to its ranges
// too.
const EncodingCharsetEntry kEncodings[] = {
    {32836, "iso-8859-1"},     // Western European
    {32837, "gb2312"},
    {32838, "big5"},
    {32839, "iso-2022-jp"},    // Japanese (Shift-JIS)
    {33001, "euc-jp"},
    {33002, "_autodetect"},    // Japanese (Auto Select)
    {33062, "_autodetect_kr"},
    {33063, "euc-kr"},
    {33064, "iso-2022-kr"},
    {33065, "ibm852"},
    {33066, "ibm866"},
    {33067, "iso-8859-1"},     // Western Alphabet
    {33068, "iso-8859-1"},     // Western Alphabet (ISO)
    {33069, "iso-8859-2"},
    {33070, "iso-8859-3"},
    {33071, "iso-8859-4"},
    {33072, "iso-8859-5"},
    {33073, "iso-8859-6"},
    {33074, "iso-8859-7"},
    {33075, "iso-8859-8"},
    {33076, "koi8-r"},
    {33077, "unicode"},
    {33078, "unicodeFEFF"},
    {33079, "utf-7"},
    {33080, "utf-8"},
    {33081, "windows-1250"},
    {33082, "windows-1251"},
    {33083, "windows-1253"},
    {33084, "windows-1254"},
    {33085, "windows-1255"},
    {33086, "windows-1256"},
    {33087, "windows-1257"},
    {33088, "windows-1258"},
    {33089, "windows-874"},
    {33090, "x-user-defined"},
    {33091, "HZ-GB-2312"},
};

const UINT kTextSizeLargestCommand = 32782;
const UINT kTextSizeSmallestCommand = 32786;

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool IsEncodingCommand(UINT nID)
{
    return (nID >= 32836 && nID <= 32839) || nID == 33001 || nID == 33002 || (nID >= 33062 && nID <= 33091);
}

LPCTSTR EncodingCharset(UINT nID)
{
    for (const EncodingCharsetEntry& e : kEncodings)
        if (e.nID == nID)
            return e.pszCharset;
    return nullptr;
}

int TextSizeOfCommand(UINT nID)
{
    if (nID < kTextSizeLargestCommand || nID > kTextSizeSmallestCommand)
        return -1;
    // The five ids are consecutive: 32784 gives 2.
    return (int)(nID - kTextSizeLargestCommand);
}

CString FormatBackgroundColor(DWORD crColor)
{
    CString str;
    // 0xFF8000 has red 00 in its low byte, then green 80 and blue ff, and becomes "#0080ff".
    str.Format("#%02x%02x%02x", (unsigned)(crColor & 0xFF), (unsigned)((crColor >> 8) & 0xFF),
               (unsigned)((crColor >> 16) & 0xFF));
    return str;
}

bool ParseBackgroundColor(const CString& strText, DWORD& crColor)
{
    if (strText.GetLength() != 7 || strText[0] != '#')
        return false;
    int bytes[3];
    for (int i = 0; i < 3; i++) {
        // The digit pairs start at 1, 3 and 5, after the "#".
        int hi = HexDigit(strText[1 + 2 * i]), lo = HexDigit(strText[2 + 2 * i]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[i] = hi * 16 + lo;
    }
    // Written only after all six digits have passed; BackgroundColorOf relies on this to keep its
    // white.
    crColor = (DWORD)bytes[0] | ((DWORD)bytes[1] << 8) | ((DWORD)bytes[2] << 16);
    return true;
}

DWORD BackgroundColorOf(const CString& strText)
{
    DWORD cr = 0xFFFFFF;
    ParseBackgroundColor(strText, cr);
    return cr;
}

DWORD ToggledAutoDetect(DWORD dwValue)
{
    return dwValue == 0 ? 1 : 0;
}

DWORD ToggledOffline(bool bRead, DWORD dwValue)
{
    // A value that could not be read counts as online, so the toggle gives 1.
    return OfflineTicked(bRead, dwValue) ? 0 : 1;
}

bool OfflineTicked(bool bRead, DWORD dwValue)
{
    return bRead && dwValue != 0;
}

CString ToggledPlayAnimations(bool bRead, const CString& strValue)
{
    return PlayAnimationsTicked(bRead, strValue) ? "no" : "yes";
}

bool PlayAnimationsTicked(bool bRead, const CString& strValue)
{
    // Compare minds case, so a stored "Yes" is not ticked and toggles to "yes".
    return bRead && strValue.Compare("yes") == 0;
}

DWORD FlashFlagsWith(bool bRead, DWORD dwValue, bool bBlocked)
{
    // After a failed read dwValue is ignored. Toggling turns 0x401 into 0x001, and a missing value
    // into 0x400.
    DWORD dw = bRead ? dwValue : 0;
    return bBlocked ? (dw | kFlashKillBit) : (dw & ~kFlashKillBit);
}

bool FlashBlocked(bool bRead, DWORD dwValue)
{
    return bRead && (dwValue & kFlashKillBit) != 0;
}

DWORD ToggledFlashFlags(bool bRead, DWORD dwValue)
{
    return FlashFlagsWith(bRead, dwValue, !FlashBlocked(bRead, dwValue));
}
