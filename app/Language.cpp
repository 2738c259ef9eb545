// The language layer: the active language file, looked up through an index
// built when it is loaded, and the translators of strings, dialogs, menus
// and message boxes.
#include "app/Language.h"

#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/core/FileUtil.h"
#include "app/core/LanguageText.h"
#include "chrome/OwnerDrawMenu.h"
#include "res/resource.h"
#include "win/Controls.h"

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <vector>

char* g_pszLngText = nullptr;

namespace {

// Built from g_pszLngText and emptied together with it.
CLanguageText g_lngIndex;

// The system code page's lead bytes: what the file's text is written in.
bool IsSystemLeadByte(unsigned char c)
{
    return ::IsDBCSLeadByte(c) != FALSE;
}

// A non-empty value of the active file, at most kLngValueMax bytes.
BOOL LngValue(LPCTSTR lpszSection, LPCTSTR lpszKey, CString& value)
{
    // One byte more than the longest value, for the NUL. A missing key and an empty value both
    // give a length of 0, so an empty value in the file leaves the built-in text in use.
    char szBuffer[kLngValueMax + 1];
    DWORD n = GetLngProfileString(lpszSection, lpszKey, "", szBuffer, sizeof(szBuffer), nullptr);
    value = CString(szBuffer, (int)n);
    return n > 0;
}

CString DecimalKey(int n)
{
    // Enough for any int: "-2147483648" takes 11 characters and a NUL.
    char sz[16];
    wsprintfA(sz, "%d", n);
    return sz;
}

BOOL IsComboBox(HWND hWnd)
{
    // A longer class name is cut to 15 characters, which still cannot match the 8 of "ComboBox".
    char szClass[16] = "";
    ::GetClassNameA(hWnd, szClass, sizeof(szClass));
    return lstrcmpiA(szClass, "ComboBox") == 0;
}

// The selection is kept by index, so the translated items must stand in the order of the built-in
// ones. CB_INSERTSTRING keeps that order even in a sorted box, where CB_ADDSTRING would sort by
// the translated text.
void FillComboFromValue(HWND hCombo, const std::vector<CString>& items)
{
    LRESULT nSelected = ::SendMessageA(hCombo, CB_GETCURSEL, 0, 0);
    ::SendMessageA(hCombo, CB_RESETCONTENT, 0, 0);
    for (size_t i = 0; i < items.size(); i++)
        ::SendMessageA(hCombo, CB_INSERTSTRING, (WPARAM)i, (LPARAM)(LPCTSTR)items[i]);
    ::SendMessageA(hCombo, CB_SETCURSEL, (WPARAM)nSelected, 0);
}

// An owner-drawn item keeps its text in its COwnerDrawItem, so it is changed there. For other
// items only MIIM_STRING is set, which leaves id, state and sub-menu as they are.
void SetMenuItemText(HMENU hMenu, int nPosition, const MENUITEMINFO& mii, const CString& strText)
{
    if ((mii.fType & MFT_OWNERDRAW) && mii.dwItemData) {
        SetOwnerDrawItemText(strText, reinterpret_cast<COwnerDrawItem*>(mii.dwItemData));
        return;
    }
    MENUITEMINFO set = {};
    set.cbSize = sizeof(set);
    set.fMask = MIIM_STRING;
    set.dwTypeData = const_cast<LPTSTR>((LPCTSTR)strText);
    ::SetMenuItemInfoA(hMenu, (UINT)nPosition, TRUE, &set);
}

// The menus on the way down from the top: a sub-menu that holds one of them
// would send the walk round for ever.
bool IsOnPath(const std::vector<HMENU>& open, HMENU hMenu)
{
    return std::find(open.begin(), open.end(), hMenu) != open.end();
}

// Walks the tree depth first. path holds the positions from the top and open the menus being
// walked; both are as before when the call returns. A sub-menu is looked up by its path and a
// command by its id, so moving a sub-menu changes its key while moving a command does not.
void TranslateLevel(HMENU hMenu, LPCTSTR lpszSection, std::vector<int>& path, std::vector<HMENU>& open)
{
    open.push_back(hMenu);
    int nCount = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; i++) {
        MENUITEMINFO mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA;
        // A separator is passed over but still counts as a position: in a menu of File, a
        // separator and Tools, the path of Tools ends in 2.
        if (!::GetMenuItemInfoA(hMenu, (UINT)i, TRUE, &mii) || (mii.fType & MFT_SEPARATOR))
            continue;
        path.push_back(i);
        CString strKey = mii.hSubMenu ? MenuPopupKey(path) : MenuCommandKey(mii.wID);
        CString strValue;
        if (LngValue(lpszSection, strKey, strValue))
            SetMenuItemText(hMenu, i, mii, DecodeLngEscapes(strValue, LNG_ESCAPE_TAB, IsSystemLeadByte));
        if (mii.hSubMenu && !IsOnPath(open, mii.hSubMenu))
            TranslateLevel(mii.hSubMenu, lpszSection, path, open);
        path.pop_back();
    }
    open.pop_back();
}

// Searches depth first and stops at the first command with the id. Sub-menus are entered but do
// not match themselves, and a null menu counts as empty.
BOOL FindMenuText(HMENU hMenu, UINT id, CString& text, std::vector<HMENU>& open)
{
    open.push_back(hMenu);
    int nCount = hMenu ? ::GetMenuItemCount(hMenu) : 0;
    BOOL bFound = FALSE;
    for (int i = 0; i < nCount && !bFound; i++) {
        if (HMENU hSub = ::GetSubMenu(hMenu, i)) {
            if (!IsOnPath(open, hSub))
                bFound = FindMenuText(hSub, id, text, open);
        } else if (::GetMenuItemID(hMenu, i) == id) {
            CMenu::FromHandle(hMenu)->GetMenuString((UINT)i, text, MF_BYPOSITION);
            bFound = TRUE;
        }
    }
    open.pop_back();
    return bFound;
}

// Each item gets a node, separators and unreadable items included, so an index in children equals
// the position in the menu. A sub-menu already on the way down is marked as a popup but left
// without children.
void ReadMenuTree(HMENU hMenu, LngMenuNode& node, std::vector<HMENU>& open)
{
    open.push_back(hMenu);
    int nCount = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; i++) {
        MENUITEMINFO mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA;
        LngMenuNode item;
        if (::GetMenuItemInfoA(hMenu, (UINT)i, TRUE, &mii)) {
            item.bSeparator = (mii.fType & MFT_SEPARATOR) != 0;
            item.nID = mii.wID;
            // The same place SetMenuItemText writes to, so a translated owner-drawn item is read
            // with its new text.
            if ((mii.fType & MFT_OWNERDRAW) && mii.dwItemData)
                item.strText = reinterpret_cast<COwnerDrawItem*>(mii.dwItemData)->m_pszText;
            else
                CMenu::FromHandle(hMenu)->GetMenuString((UINT)i, item.strText, MF_BYPOSITION);
            if (mii.hSubMenu) {
                item.bPopup = TRUE;
                if (!IsOnPath(open, mii.hSubMenu))
                    ReadMenuTree(mii.hSubMenu, item, open);
            }
        }
        node.children.push_back(std::move(item));
    }
    open.pop_back();
}

} // namespace

void FreeLngText()
{
    // The index is emptied before the text it was built from is freed. A call with nothing loaded
    // is harmless.
    g_lngIndex.Clear();
    delete[] g_pszLngText;
    g_pszLngText = nullptr;
}

// The old file is dropped first, even when no new one is wanted. If the new one is missing or
// empty, m_bUseLngFile is turned off and lookups go to the built-in resources.
void CPellbrookApp::LoadLngFile(LPCTSTR lpszFile)
{
    FreeLngText();
    if (!m_bUseLngFile)
        return;
    char* pszText = ReadWholeFile(lpszFile);
    // A text that is empty up to its first NUL counts as an empty file.
    if (!pszText || !*pszText) {
        delete[] pszText;
        m_bUseLngFile = FALSE;
        return;
    }
    // The global takes over the buffer, which FreeLngText frees with delete[]; ReadWholeFile must
    // therefore allocate it with new[].
    g_pszLngText = pszText;
    g_lngIndex.Load(g_pszLngText, std::strlen(g_pszLngText), IsSystemLeadByte);
}

DWORD GetLngProfileString(LPCTSTR lpszSection, LPCTSTR lpszKey, LPCTSTR lpszDefault, LPTSTR lpszBuffer, DWORD nSize,
                          LPCTSTR)
{
    return LookupLngValue(g_lngIndex, lpszSection, lpszKey, lpszDefault, lpszBuffer, nSize, IsSystemLeadByte);
}

BOOL LoadLngString(CString& text, UINT id)
{
    CString strValue;
    // A missing or empty entry is no error: the string is then taken from the built-in resources.
    if (theApp.m_bUseLngFile && LngValue("StringTable", DecimalKey((int)id), strValue)) {
        text = DecodeLngEscapes(strValue, LNG_ESCAPE_LINE_BREAKS, IsSystemLeadByte);
        return TRUE;
    }
    return text.LoadString(id);
}

// Handles the caption and the direct children only. A control without a value in the file keeps
// the text it has.
void TranslateDialog(CWnd* dialog, CString section)
{
    if (!dialog || !dialog->m_hWnd)
        return;
    CString strValue;
    if (LngValue(section, "Caption", strValue))
        dialog->SetWindowText(strValue);
    for (HWND hChild = ::GetWindow(dialog->m_hWnd, GW_CHILD); hChild; hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
        int nID = ::GetDlgCtrlID(hChild);
        if (nID < 0)
            continue;
        // Ids below 10, such as 1 for OK and 2 for Cancel, are shared by dialogs and translated
        // once in StringGeneral; from 10 on the dialog's own section is used. Cancel is key "2"
        // there, while control 1000 is key "1000" in the section.
        BOOL bOwnSection = nID >= 10;
        if (!LngValue(bOwnSection ? (LPCTSTR)section : "StringGeneral", DecimalKey(nID), strValue))
            continue;
        std::vector<CString> items;
        // A combo box whose value does not split into items is treated like other controls and
        // gets the value as its text.
        if (bOwnSection && IsComboBox(hChild) && SplitLngComboItems(strValue, items, IsSystemLeadByte))
            FillComboFromValue(hChild, items);
        else
            ::SetWindowTextA(hChild, DecodeLngEscapes(strValue, LNG_ESCAPE_LINE_BREAKS, IsSystemLeadByte));
    }
}

void TranslateMenu(CMenu* pMenu, LPCTSTR lpszSection)
{
    if (!pMenu || !pMenu->m_hMenu || !::IsMenu(pMenu->m_hMenu))
        return;
    std::vector<int> path;
    std::vector<HMENU> open;
    TranslateLevel(pMenu->m_hMenu, lpszSection, path, open);
}

int LngMessageBox(UINT idPrompt, UINT nType, UINT idHelp)
{
    CString text;
    LoadLngString(text, idPrompt);
    // Without a help id of its own, the box uses the prompt's id as its help context.
    return AfxMessageBox(text, nType, idHelp == (UINT)-1 ? idPrompt : idHelp);
}

int MessageBoxText(LPCTSTR lpszText, UINT nType, UINT idHelp)
{
    return AfxMessageBox(lpszText, nType, idHelp);
}

// The frame's own copy of the main menu, translated with the menu bar's: the
// names are the ones the user reads in the menus.
void GetCommandName(CString& name, UINT id)
{
    // Emptied first, so an id without a menu item gives "" and not what the caller had in name.
    name.Empty();
    if (id == 0) {
        if (!LoadLngString(name, IDS_NONE))
            name = "None";
        return;
    }
    std::vector<HMENU> open;
    CString strText;
    if (g_pMainFrame && FindMenuText(g_pMainFrame->m_hMenuDefault, id, strText, open))
        name = CommandNameFromMenuText(strText);
}

// Copies the menu into a tree, lets ListMenuCommands make the list from it, and inserts the
// entries from index 0 on, ahead of any the box already holds.
void FillCommandCombo(CMenu* pMenu, CComboBox* pCombo)
{
    if (!pMenu || !pMenu->m_hMenu || !pCombo || !pCombo->m_hWnd)
        return;
    LngMenuNode tree;
    std::vector<HMENU> open;
    ReadMenuTree(pMenu->m_hMenu, tree, open);
    // The main menu is known by its handle, either the menu bar's or the frame's own copy.
    BOOL bMainMenu = g_pMainFrame && (pMenu->m_hMenu == g_pMainFrame->GetMainMenu()->m_hMenu ||
                                      pMenu->m_hMenu == g_pMainFrame->m_hMenuDefault);
    CString strNone;
    if (bMainMenu)
        LoadLngString(strNone, IDS_NONE);
    LngLookup lookup;
    // Left unset when no language file is active.
    if (theApp.m_bUseLngFile)
        lookup = [](LPCTSTR lpszSection, LPCTSTR lpszKey, CString& value) { return LngValue(lpszSection, lpszKey, value) != FALSE; };
    auto commandName = [](UINT nID) {
        CString strName;
        GetCommandName(strName, nID);
        return strName;
    };
    std::vector<CommandComboEntry> entries =
        ListMenuCommands(tree, bMainMenu, strNone, lookup, commandName, IsSystemLeadByte);
    for (size_t i = 0; i < entries.size(); i++) {
        int nIndex = pCombo->InsertString((int)i, entries[i].strText);
        // The id goes to the index the box returned; an entry that could not be inserted gets
        // none.
        if (nIndex >= 0)
            pCombo->SetItemData(nIndex, entries[i].nID);
    }
}

BOOL FillLngToolTip(NMHDR* pNMHDR, CString& strTip, LRESULT* pResult)
{
    UINT nID = (UINT)pNMHDR->idFrom;
    // szText comes before uFlags and is twice as large in the wide structure, so the flags must be
    // read through the type that fits the code. When TTF_IDISHWND is set, idFrom is a window
    // handle and cannot serve as a string id.
    BOOL bIsHwnd = pNMHDR->code == TTN_NEEDTEXTA ? (((NMTTDISPINFOA*)pNMHDR)->uFlags & TTF_IDISHWND)
                                                  : (((NMTTDISPINFOW*)pNMHDR)->uFlags & TTF_IDISHWND);
    if (bIsHwnd || nID == 0 || !LoadLngString(strTip, nID))
        return FALSE;
    if (pNMHDR->code == TTN_NEEDTEXTW) {
        auto* pInfo = reinterpret_cast<NMTTDISPINFOW*>(pNMHDR);
        int n = ::MultiByteToWideChar(CP_ACP, 0, strTip, -1, pInfo->szText,
                                      (int)(sizeof(pInfo->szText) / sizeof(pInfo->szText[0])));
        if (n == 0)
            pInfo->szText[0] = 0;
        pInfo->szText[sizeof(pInfo->szText) / sizeof(pInfo->szText[0]) - 1] = 0;
        pInfo->lpszText = pInfo->szText;
    } else {
        // The ANSI form points straight into strTip, so the caller must keep that string alive and
        // unchanged while the tip shows; the wide form uses the structure's own buffer.
        reinterpret_cast<NMTTDISPINFOA*>(pNMHDR)->lpszText = const_cast<LPSTR>((LPCTSTR)strTip);
    }
    reinterpret_cast<NMTTDISPINFOA*>(pNMHDR)->hinst = nullptr;
    *pResult = 0;
    return TRUE;
}
