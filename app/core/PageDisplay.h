// The rules of the page-display commands that need no window: which charset
// each encoding command gives a page, the text-size commands, the page
// background colour as the settings file stores it, and how the commands
// that change Internet Explorer's settings turn a stored value over.
#pragma once

#include "base/CString.h"

// ---- encodings

// The View / Encode commands: 32836-32839, 33001-33002 and 33062-33091.
bool IsEncodingCommand(UINT nID);
// The charset the command puts into the page; nullptr for an id with none.
// No command gives the Windows Western European code page: all three
// Western items give "iso-8859-1", and the Shift-JIS item "iso-2022-jp".
LPCTSTR EncodingCharset(UINT nID);

// ---- text size

// 0 (Largest) to 4 (Smallest) for ID_VIEW_TEXTSIZE_LARGEST to _SMALLEST,
// -1 for any other command.
int TextSizeOfCommand(UINT nID);

// ---- background colour

// "#rrggbb" in lower case from a colour laid out as the system's COLORREF
// (red in the low byte).
CString FormatBackgroundColor(DWORD crColor);
// The colour of "#rrggbb" (hex digits in either case); false, and crColor
// untouched, for any other text.
bool ParseBackgroundColor(const CString& strText, DWORD& crColor);
// The colour the Set dialog opens on for the stored text: white when the
// text does not parse.
DWORD BackgroundColorOf(const CString& strText);

// ---- Internet Explorer's settings
// bRead tells whether the value could be read; a value that cannot be read
// counts as missing.

// "AutoDetect": 0 becomes 1, anything else 0.
DWORD ToggledAutoDetect(DWORD dwValue);
// "GlobalUserOffline": offline becomes online and back; missing is online.
DWORD ToggledOffline(bool bRead, DWORD dwValue);
bool OfflineTicked(bool bRead, DWORD dwValue);
// "Play_Animations": exactly "yes" becomes "no", anything else (missing too)
// "yes". The item is ticked while it is "yes", that is while animations play.
CString ToggledPlayAnimations(bool bRead, const CString& strValue);
bool PlayAnimationsTicked(bool bRead, const CString& strValue);

// The Flash control's "Compatibility Flags": its kill bit stops it loading.
// Only that bit is the program's; the other bits stay as stored.
inline constexpr DWORD kFlashKillBit = 0x400;
DWORD FlashFlagsWith(bool bRead, DWORD dwValue, bool bBlocked);
bool FlashBlocked(bool bRead, DWORD dwValue);
DWORD ToggledFlashFlags(bool bRead, DWORD dwValue);
