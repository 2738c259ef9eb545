/*
 * Replaces three shell calls with functions that log to g_calls and take their answers from the
 * globals. The table in CMainFrame is filled while this unit's statics are initialized; Reset
 * restores the answers and leaves the table alone.
 */
#include "app/FakeShellFavorites.h"

#include "app/MainFrm.h"

namespace FakeShellFavorites {

std::vector<std::string> g_calls;
bool g_bAddOk = false;
std::string g_addFile;
bool g_bHelper = true;
bool g_bOrganize = true;

void Reset()
{
    g_calls.clear();
    g_bAddOk = false;
    g_addFile.clear();
    g_bHelper = true;
    g_bOrganize = true;
}

namespace {

BOOL AddToFavDlg(HWND, LPSTR pszPath, UINT cchPath, LPSTR pszName, UINT, const void* pidlFolder)
{
    // Noted before the copy below overwrites pszPath.
    g_calls.push_back(std::string("AddToFavDlg ") + pszPath + "|" + pszName + "|" + (pidlFolder ? "list" : "none"));
    if (g_bAddOk)
        lstrcpynA(pszPath, g_addFile.c_str(), (int)cchPath);
    else
        lstrcpynA(pszPath, "C:\\left-over-by-cancel.url", (int)cchPath);
    return g_bAddOk;
}

BOOL OrganizeFavDlg(HWND, LPCSTR pszFolder)
{
    g_calls.push_back(std::string("OrganizeFavDlg ") + pszFolder);
    return g_bOrganize;
}

BOOL AddFavorite(LPCTSTR lpszUrl, LPCTSTR lpszTitle)
{
    g_calls.push_back(std::string("AddFavorite ") + lpszUrl + "|" + lpszTitle);
    return g_bHelper;
}

const bool s_bInstalled = [] {
    CMainFrame::s_shellFavorites = {AddToFavDlg, OrganizeFavDlg, AddFavorite};
    return true;
}();

} // namespace

} // namespace FakeShellFavorites
