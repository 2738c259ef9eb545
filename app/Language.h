// The language layer's translators, as the dialogs and commands call them.
// Each falls back to the built-in resources when no language file is active.
#pragma once

#include "base/CString.h"

class CComboBox;
class CMenu;
class CWnd;
struct tagNMHDR;

// The whole text of the active language file with a NUL after it; NULL when
// none is loaded. Replaced only by CPellbrookApp::LoadLngFile.
extern char* g_pszLngText;
// Frees the text and its index: no file is active afterwards.
void FreeLngText();

// The text of string id: the language file's when it has one, else the
// built-in string resource. FALSE when neither has the string.
BOOL LoadLngString(CString& text, UINT id);

// A value of the active language file, looked up as the system's profile
// functions look one up (lpszFile is not used): the value or lpszDefault in
// lpszBuffer, and its length. Callers ask only while a file is active.
DWORD GetLngProfileString(LPCTSTR lpszSection, LPCTSTR lpszKey, LPCTSTR lpszDefault, LPTSTR lpszBuffer,
                          DWORD nSize, LPCTSTR lpszFile);

// Answers a tooltip's request for text with string idFrom of the button in
// the user's language, kept in strTip while the tip shows; FALSE for a tool
// named by its window or a string that is missing.
BOOL FillLngToolTip(tagNMHDR* pNMHDR, CString& strTip, LRESULT* pResult);

// Translates a dialog and its controls from the language file's section;
// dialogs call it first in their initialisation while a file is active.
void TranslateDialog(CWnd* dialog, CString section);

// The display name of command id: "None" for 0, otherwise the text of its
// item in the main menu without "&" and without what follows a TAB; ""
// when the menu has no such item.
void GetCommandName(CString& name, UINT id);
// Fills a combo box with every command of a menu tree ("File \ New \ Blank
// Page"), each with its id as item data; the main menu's list starts with
// "None" (id 0).
void FillCommandCombo(CMenu* pMenu, CComboBox* pCombo);
// The framework's message box with the text of string idPrompt (the
// language file's when one is active); the button pressed.
int LngMessageBox(UINT idPrompt, UINT nType = 0 /* MB_OK */, UINT idHelp = (UINT)-1);
// The framework's message box with a ready text, for texts made of several strings.
int MessageBoxText(LPCTSTR lpszText, UINT nType = 0 /* MB_OK */, UINT idHelp = 0);
// Renames a menu tree in place from the language file's section: sub-menus
// by their position path ("X2X1"), commands by their id.
void TranslateMenu(CMenu* pMenu, LPCTSTR lpszSection);
