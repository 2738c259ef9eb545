// The shell's favorites dialogs and UI helper as the window tests see them:
// installed into CMainFrame::s_shellFavorites before any test runs, so that
// no test opens the system's own, and each call is noted.
#pragma once

#include <string>
#include <vector>

namespace FakeShellFavorites {

// One line a call: "AddToFavDlg <path>|<name>|<has item list>",
// "OrganizeFavDlg <folder>", "AddFavorite <url>|<title>".
extern std::vector<std::string> g_calls;
// The add dialog's answer, and the file it names on OK.
extern bool g_bAddOk;
extern std::string g_addFile;
// false: the UI helper cannot be made; false: the organize dialog is missing.
extern bool g_bHelper;
extern bool g_bOrganize;
// Back to: no calls, Cancel, the helper and the organize dialog there.
void Reset();

} // namespace FakeShellFavorites
