// The rules of owner-drawn menus that need no window: cutting long item
// texts, the tinted colours of the flat look, the language-file keys of menu
// items and the built-in tables of menu images.
#pragma once

#include "base/CString.h"

#include <functional>
#include <vector>

// Cuts a text longer than nMaxBytes to at most nMaxBytes bytes on a
// character boundary and appends "...". pfnIsLeadByte is the code page's
// lead-byte test: a lead byte and the byte after it are one character.
void TrimMenuTextBytes(CString& str, int nMaxBytes, bool (*pfnIsLeadByte)(unsigned char));

// Each of red, green and blue becomes c + f x (255 - c), truncated; any f
// outside 0 < f <= 1 gives cr unchanged.
DWORD LightenColor(DWORD cr, double f);

// The language-file key of a popup: "X" and its position at every level from
// the top ("X5X2" for position 2 of top-level popup 5).
CString MenuPopupKey(const std::vector<int>& path);
// The key of a command item: its decimal id.
CString MenuCommandKey(unsigned nID);

// Looks up key in section of the language file; FALSE when it is missing or
// empty. At most nMax characters come back.
typedef std::function<bool(LPCTSTR lpszSection, LPCTSTR lpszKey, int nMax, CString& value)> MenuTextLookup;

// Longest text of a menu item read from a language file, and of a menu-bar button.
const int kMenuItemTextMax = 512;
const int kMenuBarTextMax = 63;

// An item's shown text: the translation with "\t" turned into a tab when the
// lookup has one, else strOwn. An empty lookup stands for no language file.
// pfnIsLeadByte is the code page's lead-byte test: a trail byte '\' starts no "\t".
CString TranslateMenuItemText(const MenuTextLookup& lookup, LPCTSTR lpszSection, LPCTSTR lpszKey,
                              const CString& strOwn, bool (*pfnIsLeadByte)(unsigned char) = nullptr);
// A menu-bar button's text: key "X" + nPosition of section "MenuMain" when the
// lookup has it, else the item's own text; at most 63 characters either way.
CString MenuBarButtonText(const MenuTextLookup& lookup, int nPosition, const CString& strOwn);

// The built-in images of popups (by their first two positions; deeper popups
// take their second-level ancestor's) and of commands; -1 for none.
int GetPopupImageIndex(const std::vector<int>& path);
int GetCommandImageIndex(unsigned nID);
