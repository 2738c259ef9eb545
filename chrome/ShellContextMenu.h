// The shell's context menu of a file, shown at a client point of a window
// and carried out; used for favorites on the bars and in menus.
#pragma once

#include <windows.h>
#include <shlobj.h>

// The chosen command id (1 + the shell's command offset; 1 + CMIDM_DELETE,
// 18, when the file was deleted), 0 when nothing was chosen or anything
// failed. bRecurse lets the menu open while another menu is open.
int ShowShellContextMenu(HWND hwnd, LPCTSTR pszFile, int x, int y, BOOL bRecurse);

// The same for an item of a shell folder (pidlChild relative to pParent),
// shown at a screen point; the command is carried out with hwnd as owner.
int ShowShellItemContextMenu(HWND hwnd, IShellFolder* pParent, LPCITEMIDLIST pidlChild, POINT ptScreen, BOOL bRecurse);
