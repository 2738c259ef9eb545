/*
 * Works out the texts, keys and image numbers of menu items from plain values. A popup is known by
 * its path of positions and a command by its id; the same path or id yields both a language-file
 * key and an image number. Nothing is kept between calls, so the functions may be called in any
 * order.
 */
#include "chrome/core/MenuTextRules.h"

#include "app/core/LanguageText.h"

#include <cstdio>

// Steps over whole characters until the next one would pass the limit. With a limit of 4, a
// one-byte character followed by two-byte ones moves nKeep through 0, 1 and 3, then stops because
// 5 is too many. The dots come on top of the limit, so the result can be nMaxBytes + 3 bytes long.
void TrimMenuTextBytes(CString& str, int nMaxBytes, bool (*pfnIsLeadByte)(unsigned char))
{
    int nLength = str.GetLength();
    if (nLength <= nMaxBytes)
        return;
    if (nMaxBytes < 0)
        nMaxBytes = 0;
    // Walked from the start: only there is it known which bytes lead.
    const char* p = str;
    int nKeep = 0;
    while (nKeep < nMaxBytes) {
        int nStep = (pfnIsLeadByte && pfnIsLeadByte((unsigned char)p[nKeep]) && nKeep + 1 < nLength) ? 2 : 1;
        if (nKeep + nStep > nMaxBytes)
            break;
        nKeep += nStep;
    }
    str = str.Left(nKeep) + "...";
}

DWORD LightenColor(DWORD cr, double f)
{
    // The negated form also turns away a NaN factor, which fails both comparisons.
    if (!(f > 0.0 && f <= 1.0))
        return cr;
    DWORD result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        int c = (int)((cr >> shift) & 0xFF);
        // For c = 100 and f = 0.5 this is 177.5, kept as 177; f = 1 gives 255.
        int lightened = (int)(c + f * (255 - c));
        result |= (DWORD)(lightened & 0xFF) << shift;
    }
    return result;
}

CString MenuPopupKey(const std::vector<int>& path)
{
    CString strKey;
    for (int nPos : path) {
        char sz[16];
        // The "X" before each number keeps paths apart: {1, 12} gives "X1X12" and {11, 2} gives
        // "X11X2".
        std::snprintf(sz, sizeof(sz), "X%d", nPos);
        strKey += sz;
    }
    return strKey;
}

CString MenuCommandKey(unsigned nID)
{
    char sz[16];
    std::snprintf(sz, sizeof(sz), "%u", nID);
    return CString(sz);
}

CString TranslateMenuItemText(const MenuTextLookup& lookup, LPCTSTR lpszSection, LPCTSTR lpszKey,
                              const CString& strOwn, bool (*pfnIsLeadByte)(unsigned char))
{
    CString strValue;
    if (!lookup || !lookup(lpszSection, lpszKey, kMenuItemTextMax, strValue) || strValue.IsEmpty())
        return strOwn;
    // Only the translation is decoded; strOwn is returned as it came.
    return DecodeLngEscapes(strValue, LNG_ESCAPE_TAB, pfnIsLeadByte);
}

CString MenuBarButtonText(const MenuTextLookup& lookup, int nPosition, const CString& strOwn)
{
    char szKey[16];
    std::snprintf(szKey, sizeof(szKey), "X%d", nPosition);
    CString strValue;
    if (lookup && lookup("MenuMain", szKey, kMenuBarTextMax, strValue) && !strValue.IsEmpty())
        return strValue.Left(kMenuBarTextMax);
    return strOwn.Left(kMenuBarTextMax);
}

int GetPopupImageIndex(const std::vector<int>& path)
{
    // The top-level popups have no image, and the loop below reads path[0] and path[1].
    if (path.size() < 2)
        return -1;
    static const struct {
        int first, second, image;
    } kPopups[] = {
        {0, 0, 9}, {2, 4, 8}, {2, 5, 14}, {2, 9, 27}, {4, 2, 69}, {5, 0, 26},
        {5, 2, 37}, {5, 3, 33}, {5, 4, 10}, {5, 7, 38}, {5, 8, 25},
    };
    for (const auto& entry : kPopups) {
        if (entry.first == path[0] && entry.second == path[1])
            return entry.image;
    }
    return -1;
}

int GetCommandImageIndex(unsigned nID)
{
    static const struct {
        unsigned id;
        int image;
    } kCommands[] = {
        {32772, 9},  {32774, 42}, {32775, 43}, {32776, 42}, {32777, 28}, {32778, 2},  {32779, 3},  {32780, 19},
        {32787, 0},  {32788, 1},  {32789, 4},  {32793, 6},  {32803, 53}, {32804, 54}, {32805, 63}, {32806, 64},
        {32807, 30}, {32821, 13}, {32822, 68}, {32827, 38}, {32842, 12}, {32845, 11}, {32852, 4},  {32853, 58},
        {32865, 53}, {32875, 59}, {32876, 32}, {32879, 31}, {32882, 41}, {32884, 40}, {32892, 21}, {32934, 45},
        {32935, 44}, {32950, 3},  {32951, 2},  {32960, 20}, {32964, 23}, {32969, 24}, {32974, 26}, {32975, 27},
        {32977, 34}, {32986, 66}, {32988, 67}, {32991, 33}, {33012, 61}, {33015, 37}, {33016, 46}, {33019, 5},
        {33041, 48}, {33103, 16}, {33140, 71}, {57607, 7},  {57634, 29}, {57635, 49}, {57636, 35}, {57637, 39},
        {57650, 57}, {57651, 56}, {57652, 55}, {57664, 60}, {57665, 47}, {60000, 15},
    };
    for (const auto& entry : kCommands) {
        if (entry.id == nID)
            return entry.image;
    }
    return -1;
}
