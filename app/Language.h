// The language layer's translators, as the dialogs and commands call them.
// Each falls back to the built-in resources when no language file is active.
#pragma once

#include "base/CString.h"

class CMenu;
class CWnd;

// The text of string id: the language file's when it has one, else the
// built-in string resource. FALSE when neither has the string.
BOOL LoadLngString(CString& text, UINT id);

// Translates a dialog and its controls from the language file's section;
// dialogs call it first in their initialisation while a file is active.
void TranslateDialog(CWnd* dialog, CString section);

// The display name of a command: 0 gives "None"; otherwise the text of its
// item in the main menu without "&" and without the key after the TAB; ""
// when the menu has no such item.
void GetCommandName(CString& strName, UINT nID);
// Translates a menu tree from the language file's section.
void TranslateMenu(CMenu* pMenu, LPCTSTR lpszSection);
