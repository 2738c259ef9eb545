/*
 * Wraps registry, clipboard, shell and page calls in small functions. Each registry function opens
 * its key, does its work and closes the key before returning, so no handle outlives a call. The
 * RegistryPlace variants first resolve the place to its effective root and sub-key, then work as
 * the plain ones do. Settings of the application and main frame are fetched by helpers in the
 * unnamed namespace and passed on to OpenFtpUrlWith, ListFormDataSectionsOf and
 * FindFormDataSectionIn, which take them as arguments.
 */
#include "app/Utility.h"
#include "app/Language.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "pages/PellbrookView.h"

#include "win/ListCtrl.h"
#include "win/SystemLibrary.h"
#include "win/WinApp.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <cstring>
#include <vector>

namespace {

// String resources shown here.
const UINT kStringSelectPath = 109;         // "Select Path: "
const UINT kStringOpenFtpUrlError = 61355; // "Open Ftp URL error !"

// ---- What these functions take from the application and the main frame ----
// Each of these reads one member of CPellbrookApp, CMainFrame or the active
// page; they are the only places that reach those classes.

// CMainFrame::m_nFtpOpenType and m_strFtpExePath of g_pMainFrame; type 0
// (open in a page) while there is no main frame.
void GetFtpOpenSettings(int& nFtpOpenType, CString& strFtpExePath)
{
    // Both results are set before the frame is looked at, as OpenFtpUrl passes in an uninitialised
    // int.
    nFtpOpenType = 0;
    strFtpExePath.Empty();
    if (CMainFrame* pFrame = g_pMainFrame) {
        nFtpOpenType = pFrame->m_nFtpOpenType;
        strFtpExePath = pFrame->m_strFtpExePath;
    }
}

// CPellbrookApp::m_strFormDataFile of the running application; none while
// there is no application object (the utilities' own tests).
CString GetFormDataFile()
{
    // The cast also gives NULL for an application object of another class, which then counts as
    // having no form-data file.
    CPellbrookApp* pApp = dynamic_cast<CPellbrookApp*>(AfxGetApp());
    return pApp ? pApp->m_strFormDataFile : CString();
}

// The view of the active page (CMainFrame's active child frame), NULL when
// no page is open.
CPellbrookView* GetActivePageView()
{
    CChildFrame* pFrame = g_pMainFrame ? g_pMainFrame->GetActiveChildFrame() : NULL;
    return pFrame ? pFrame->m_pView : NULL;
}

// CMainFrame::OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_HOME, "", NULL, FALSE)
// and the new frame's m_pView; NULL when no page could be made.
CPellbrookView* OpenEmptyPage()
{
    CChildFrame* pFrame = g_pMainFrame ? g_pMainFrame->OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_HOME, "", NULL, FALSE) : NULL;
    return pFrame ? pFrame->m_pView : NULL;
}

// ---- Registry ----

// The key opened for reading; NULL when it cannot be had.
HKEY OpenForRead(HKEY root, LPCTSTR subKey)
{
    HKEY hKey = NULL;
    // Asks for no more than the right to query values, so keys the user may not write can still be
    // read. The caller closes the handle.
    if (RegOpenKeyExA(root, subKey, 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return NULL;
    return hKey;
}

// Creates missing parent keys on the way as well. The handle can only set values, not read them,
// and the caller closes it.
HKEY OpenOrCreate(HKEY root, LPCTSTR subKey)
{
    HKEY hKey = NULL;
    if (RegCreateKeyExA(root, subKey, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, NULL, &hKey, NULL) !=
        ERROR_SUCCESS)
        return NULL;
    return hKey;
}

// TRUE when the key is gone afterwards.
bool DeleteTree(HKEY root, LPCTSTR subKey)
{
    HKEY hKey = NULL;
    if (RegOpenKeyExA(root, subKey, 0, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return false;
    // Key names are at most 255 characters.
    char name[256];
    // Always takes sub-key 0, because each deletion moves the next one into its place; counting
    // upwards would skip keys.
    for (;;) {
        // Reset on each round, since RegEnumKeyExA replaces the size with the length of the name
        // it returned.
        DWORD cchName = sizeof name;
        if (RegEnumKeyExA(hKey, 0, name, &cchName, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        // RegDeleteKeyA removes only a key without sub-keys, so a failure leads to emptying it by
        // recursion. For A\B\C, deleting B fails, the recursion removes C and then B, and the loop
        // goes on in A. If both ways fail the loop must end, or index 0 would return the same name
        // forever.
        if (RegDeleteKeyA(hKey, name) != ERROR_SUCCESS && !DeleteTree(hKey, name))
            break;
    }
    RegCloseKey(hKey);
    // Fails while sub-keys remain, so the result also covers a loop that was cut short.
    return RegDeleteKeyA(root, subKey) == ERROR_SUCCESS;
}

// ---- Clipboard ----

HWND ClipboardOwner()
{
    // EmptyClipboard with no owner window leaves the clipboard ownerless,
    // and the system may then refuse SetClipboardData.
    return AfxGetSafeHwnd(AfxGetMainWnd());
}

// Leaves folder as it was unless a path was chosen.
BOOL ShellBrowseForFolder(CWnd* owner, CString& folder)
{
    CString title;
    LoadLngString(title, kStringSelectPath);
    BROWSEINFOA bi = {};
    bi.hwndOwner = AfxGetSafeHwnd(owner);
    bi.lpszTitle = title;
    bi.ulFlags = BIF_RETURNONLYFSDIRS;
    LPITEMIDLIST pidl = SHBrowseForFolderA(&bi);
    if (!pidl)
        return FALSE;
    char path[MAX_PATH] = "";
    BOOL bPath = SHGetPathFromIDListA(pidl, path);
    // The shell allocated the item list and leaves it to the caller to free; doing so before the
    // test covers both outcomes.
    CoTaskMemFree(pidl);
    if (!bPath || !path[0])
        return FALSE;
    folder = path;
    return TRUE;
}

} // namespace

BOOL (*g_pfnBrowseForFolder)(CWnd* owner, CString& folder) = ShellBrowseForFolder;

BOOL BrowseForFolder(CWnd* owner, CString& folder)
{
    return g_pfnBrowseForFolder(owner, folder);
}

// A result of 0 may be a stored 0 or a failure; RegGetPlaceDword tells the two apart. The type is
// not asked for, and a value longer than four bytes gives 0.
DWORD RegGetDword(HKEY root, LPCTSTR subKey, LPCTSTR value)
{
    HKEY hKey = OpenForRead(root, subKey);
    if (!hKey)
        return 0;
    DWORD data = 0;
    DWORD cbData = sizeof data;
    LONG rc = RegQueryValueExA(hKey, value, NULL, NULL, (LPBYTE)&data, &cbData);
    RegCloseKey(hKey);
    return rc == ERROR_SUCCESS ? data : 0;
}

BOOL RegSetDword(HKEY root, LPCTSTR subKey, LPCTSTR value, DWORD data)
{
    HKEY hKey = OpenOrCreate(root, subKey);
    if (!hKey)
        return FALSE;
    LONG rc = RegSetValueExA(hKey, value, 0, REG_DWORD, (const BYTE*)&data, sizeof data);
    RegCloseKey(hKey);
    return rc == ERROR_SUCCESS;
}

CString RegGetString(HKEY root, LPCTSTR subKey, LPCTSTR value)
{
    HKEY hKey = OpenForRead(root, subKey);
    if (!hKey)
        return CString();
    // Proxy bypass lists and the like outgrow any fixed buffer; the value may
    // also change between the size query and the read.
    std::vector<BYTE> data(MAX_PATH);
    DWORD dwType = 0;
    LONG rc;
    // Grows the buffer until the value fits. A value of 1000 bytes fails against the first 260,
    // the buffer becomes 1001, and the second read succeeds and trims it to 1000. A value that
    // grows in between costs another round.
    for (;;) {
        DWORD cbData = (DWORD)data.size();
        rc = RegQueryValueExA(hKey, value, NULL, &dwType, data.data(), &cbData);
        // The size test lets the loop repeat only when the buffer will really grow, so it cannot
        // spin on the same size.
        if (rc == ERROR_MORE_DATA && cbData > data.size()) {
            data.assign(cbData + 1, 0);
            continue;
        }
        if (rc == ERROR_SUCCESS)
            data.resize(cbData);
        break;
    }
    RegCloseKey(hKey);
    if (rc != ERROR_SUCCESS || (dwType != REG_SZ && dwType != REG_EXPAND_SZ))
        return CString();
    // A value need not end in a NUL; one inside ends it.
    int nLength = 0;
    while (nLength < (int)data.size() && data[nLength] != 0)
        nLength++;
    return CString((LPCTSTR)data.data(), nLength);
}

// Use it together with EffectiveSubKey for the same place: the two form one address. ClassesRoot
// leaves the switch for the last return, so each path returns a key.
HKEY RegistryPlaceRoot(const RegistryPlace& place)
{
    switch (RegistryPlaces::EffectiveRoot(place)) {
    case RegistryRoot::CurrentUser: return HKEY_CURRENT_USER;
    case RegistryRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
    case RegistryRoot::ClassesRoot: break;
    }
    return HKEY_CLASSES_ROOT;
}

bool RegGetPlaceString(const RegistryPlace& place, CString& data)
{
    data.Empty();
    HKEY hKey = OpenForRead(RegistryPlaceRoot(place), RegistryPlaces::EffectiveSubKey(place));
    if (!hKey)
        return false;
    DWORD dwType = 0;
    // Asks for existence and type only, without a buffer. This is what separates a stored empty
    // string, which returns true, from a missing value, which returns false; RegGetString gives an
    // empty string for both.
    LONG rc = RegQueryValueExA(hKey, place.pszValue, NULL, &dwType, NULL, NULL);
    RegCloseKey(hKey);
    if (rc != ERROR_SUCCESS || (dwType != REG_SZ && dwType != REG_EXPAND_SZ))
        return false;
    data = RegGetString(RegistryPlaceRoot(place), RegistryPlaces::EffectiveSubKey(place), place.pszValue);
    return true;
}

BOOL RegSetPlaceString(const RegistryPlace& place, LPCTSTR data)
{
    return RegSetString(RegistryPlaceRoot(place), RegistryPlaces::EffectiveSubKey(place), place.pszValue, data);
}

bool RegGetPlaceDword(const RegistryPlace& place, DWORD& data)
{
    data = 0;
    HKEY hKey = OpenForRead(RegistryPlaceRoot(place), RegistryPlaces::EffectiveSubKey(place));
    if (!hKey)
        return false;
    DWORD dwType = 0;
    DWORD cbData = sizeof data;
    LONG rc = RegQueryValueExA(hKey, place.pszValue, NULL, &dwType, (LPBYTE)&data, &cbData);
    RegCloseKey(hKey);
    // A value of another type may already have put its bytes into data, so it is cleared again
    // before reporting failure.
    if (rc != ERROR_SUCCESS || dwType != REG_DWORD) {
        data = 0;
        return false;
    }
    return true;
}

BOOL RegSetPlaceDword(const RegistryPlace& place, DWORD data)
{
    return RegSetDword(RegistryPlaceRoot(place), RegistryPlaces::EffectiveSubKey(place), place.pszValue, data);
}

BOOL RegDeletePlaceValue(const RegistryPlace& place)
{
    HKEY hKey = nullptr;
    // Opens without creating, so that deleting a value never leaves a new empty key behind.
    LONG rc = RegOpenKeyExA(RegistryPlaceRoot(place), RegistryPlaces::EffectiveSubKey(place), 0, KEY_SET_VALUE, &hKey);
    // A missing key means the value is gone already, which counts as success. Other errors, such
    // as denied access, do not.
    if (rc == ERROR_FILE_NOT_FOUND)
        return TRUE;
    if (rc != ERROR_SUCCESS)
        return FALSE;
    rc = RegDeleteValueA(hKey, place.pszValue);
    RegCloseKey(hKey);
    return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
}

BOOL RegSetString(HKEY root, LPCTSTR subKey, LPCTSTR value, LPCTSTR data)
{
    HKEY hKey = OpenOrCreate(root, subKey);
    if (!hKey)
        return FALSE;
    // A null pointer is stored as an empty string, since strlen needs a real one.
    if (!data)
        data = "";
    // The size counts the terminating NUL: "abc" is written as 4 bytes.
    LONG rc = RegSetValueExA(hKey, value, 0, REG_SZ, (const BYTE*)data, (DWORD)strlen(data) + 1);
    RegCloseKey(hKey);
    return rc == ERROR_SUCCESS;
}

void RegDeleteKeyTree(HKEY root, CString subKey)
{
    // Trimming comes before the empty test, so a subKey of backslashes alone is refused too.
    subKey.TrimRight('\\');
    if (subKey.IsEmpty())
        return;
    DeleteTree(root, subKey);
}

void CopyTextToClipboard(CString text)
{
    if (!OpenClipboard(ClipboardOwner()))
        return;
    // Besides clearing the old contents, this makes the window that opened the clipboard its
    // owner, so it has to come before SetClipboardData.
    EmptyClipboard();
    SIZE_T cb = (SIZE_T)text.GetLength() + 1;
    // SetClipboardData needs a movable block. The size includes the NUL, so five characters take 6
    // bytes.
    HGLOBAL hData = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, cb);
    if (hData) {
        void* p = GlobalLock(hData);
        if (p) {
            memcpy(p, (LPCTSTR)text, cb);
            GlobalUnlock(hData);
            // On success the system owns the block and it must not be freed here; only a refused
            // block is still ours.
            if (!SetClipboardData(CF_TEXT, hData))
                GlobalFree(hData);
        } else {
            GlobalFree(hData);
        }
    }
    // Reached on each path after a successful open; other programs cannot open the clipboard until
    // then.
    CloseClipboard();
}

CString GetClipboardText()
{
    CString text;
    if (!OpenClipboard(ClipboardOwner()))
        return text;
    // The handle stays the clipboard's property: it is not freed, and the text is copied out
    // before the clipboard is closed.
    HANDLE hData = GetClipboardData(CF_TEXT);
    if (hData) {
        const char* p = (const char*)GlobalLock(hData);
        if (p) {
            // Another program's block need not hold a NUL.
            SIZE_T cbMax = GlobalSize(hData);
            SIZE_T n = 0;
            while (n < cbMax && p[n])
                n++;
            text = CString(p, (int)n);
            GlobalUnlock(hData);
        }
    }
    CloseClipboard();
    return text;
}

void UrlEncodeUtf8(CString& text)
{
    // Each conversion runs twice, first for the size and then for the data. Lengths are passed
    // explicitly, so no NUL is counted, and the extra element keeps the buffers from being empty
    // when text is. With code page 1252, the byte E9 becomes U+00E9 and then C3 A9 before
    // UrlEncode sees it.
    int cch = MultiByteToWideChar(CP_ACP, 0, text, text.GetLength(), NULL, 0);
    std::vector<WCHAR> wide((size_t)cch + 1);
    cch = MultiByteToWideChar(CP_ACP, 0, text, text.GetLength(), wide.data(), cch);
    int cb = WideCharToMultiByte(CP_UTF8, 0, wide.data(), cch, NULL, 0, NULL, NULL);
    std::vector<char> utf8((size_t)cb + 1);
    cb = WideCharToMultiByte(CP_UTF8, 0, wide.data(), cch, utf8.data(), cb, NULL, NULL);
    text = CString(utf8.data(), cb);
    UrlEncode(text);
}

BOOL OpenFtpUrlWith(CString url, int nFtpOpenType, const CString& strFtpExePath)
{
    if (nFtpOpenType == 1) {
        HINSTANCE h = ShellExecuteA(NULL, "open", "IEXPLORE.EXE", QuoteCommandArgument(url), NULL, SW_SHOWNORMAL);
        // ShellExecuteA reports success as a value above 32. A failure here returns FALSE without
        // a message, unlike the one for type 2.
        return (INT_PTR)h > 32;
    }
    // Catches type 0, unknown types, and type 2 with no program set.
    if (nFtpOpenType != 2 || strFtpExePath.IsEmpty())
        return FALSE;
    // Keeps the path up to and including the last backslash: "C:\Ftp\f.exe" gives "C:\Ftp\".
    // Without a backslash ReverseFind returns -1, the folder is empty, and NULL is passed as the
    // working directory.
    CString folder = strFtpExePath.Left(strFtpExePath.ReverseFind('\\') + 1);
    HINSTANCE h = ShellExecuteA(NULL, "open", strFtpExePath, FtpProgramParameters(url),
                                folder.IsEmpty() ? NULL : (LPCTSTR)folder, SW_SHOW);
    if ((INT_PTR)h > 32)
        return TRUE;
    LngMessageBox(kStringOpenFtpUrlError);
    return FALSE;
}

BOOL OpenFtpUrl(CString url)
{
    int nFtpOpenType;
    CString strFtpExePath;
    GetFtpOpenSettings(nFtpOpenType, strFtpExePath);
    return OpenFtpUrlWith(url, nFtpOpenType, strFtpExePath);
}

void ListFormDataSectionsOf(CListCtrl* list, LPCTSTR formDataFile)
{
    if (!list)
        return;
    // Inserting at the current count appends, which keeps file order. Rows already in the list
    // stay, so a caller that refills it must clear it first.
    for (const CString& name : ReadFormDataSectionNames(formDataFile))
        list->InsertItem(list->GetItemCount(), name);
}

void ListFormDataSections(CListCtrl* list)
{
    CString file = GetFormDataFile();
    if (!file.IsEmpty())
        ListFormDataSectionsOf(list, file);
}

CString FindFormDataSection(CString siteRoot)
{
    CString file = GetFormDataFile();
    return file.IsEmpty() ? CString() : FindFormDataSectionIn(file, siteRoot);
}

CPellbrookView* OpenNewPageView()
{
    return OpenEmptyPage();
}

CPellbrookView* GetLinkTargetView(int inNewWindow, BOOL forceNew)
{
    // The high bit of the key state means pressed, which makes the signed result negative.
    bool bCtrl = GetKeyState(VK_CONTROL) < 0;
    CPellbrookView* pView = GetActivePageView();
    if (pView && !forceNew && !bCtrl)
        return pView;
    // inNewWindow counts only when no page is open: with an active page and neither Ctrl nor
    // forceNew, the function has already returned that page, even for 1.
    if (inNewWindow == 1 || forceNew || bCtrl)
        return OpenNewPageView();
    return NULL;
}

void EnableUrlAutoComplete(HWND hEdit)
{
    if (!hEdit)
        return;
    HMODULE hShlwapi = LoadSystemLibrary("shlwapi.dll");
    if (!hShlwapi)
        return;
    typedef HRESULT(WINAPI * PFN_SHAUTOCOMPLETE)(HWND, DWORD);
    // Looked up at run time, so a missing library or function leaves a plain edit control without
    // completion.
    auto pfn = (PFN_SHAUTOCOMPLETE)(void*)::GetProcAddress(hShlwapi, "SHAutoComplete");
    if (pfn)
        pfn(hEdit, SHACF_URLHISTORY | SHACF_URLMRU | SHACF_USETAB);
    ::FreeLibrary(hShlwapi);
}
