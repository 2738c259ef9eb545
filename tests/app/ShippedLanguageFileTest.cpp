// Every key of the shipped language file names a string, a dialog control or
// a menu item of the program's resources: a key left behind by a removed
// resource fails. Texts the file does not translate are listed.
#include "res/resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Compares the language file with the resources linked into the test program, in both directions.
// ReadSections turns the file into a map of sections and keys; the test then builds the sets of
// valid keys from the string table, from dialogs it really creates and from loaded menus. A key of
// the file without a resource is a test failure, while a resource text without a key is collected
// in a list and printed at the end. The dialogs must be walked before the StringGeneral check,
// which uses the ids gathered from them.
const char kShipped[] = KORVALO_TEST_DATA "/../../data/Language/ChineseSimplified.ini";

typedef std::map<std::string, std::map<std::string, std::string>> Sections;

// Splits the file into section, key and value. A section enters the map with its first key line,
// so a header without keys leaves no trace. If a key is repeated, the last value wins.
Sections ReadSections()
{
    // Binary mode keeps the "\r\n" pairs that the loop below splits on.
    std::ifstream in(kShipped, std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Sections sections;
    std::string section;
    for (size_t pos = 0; pos < file.size();) {
        size_t end = file.find("\r\n", pos);
        std::string line = file.substr(pos, end - pos);
        // Without a line end after the last line, find gives npos: substr has then taken the rest
        // of the file, and setting pos to the size ends the loop.
        pos = end == std::string::npos ? file.size() : end + 2;
        // "[MenuTab]" has 9 characters, so substr(1, 7) gives "MenuTab". Other lines are cut at
        // their first '=', which lets a value contain more of them.
        if (!line.empty() && line[0] == '[')
            section = line.substr(1, line.size() - 2);
        else if (line.find('=') != std::string::npos)
            sections[section][line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
    return sections;
}

// Ties a section name to the dialog template whose controls it may name. A new dialog section in
// the file needs a row here, or the check of section names at the end fails.
const struct {
    const char* section;
    UINT nDialog;
} kDialogs[] = {
    {"DialogInput", IDD_INPUT},           {"DialogPassword", IDD_PASSWORD},
    {"DialogRefresh", IDD_REFRESH},       {"DialogPopupConfirm", IDD_POPUP_CONFIRM},
    {"DialogAddToPopup", IDD_ADD_TO_POPUP}, {"DialogCustomize", IDD_CUSTOMIZE},
    {"DialogPageManager", IDD_PAGE_MANAGER}, {"DialogSearch", IDD_SEARCH},
    {"DialogSelectLang", IDD_SELECT_LANG}, {"DialogAbout", IDD_ABOUTBOX},
    {"DialogFormData", IDD_FORM_DATA},
    {"DialogCleanAll", IDD_CLEAN_ALL},
    {"DialogOpenFile", IDD_OPEN_FILE},
    {"DialogKey", IDD_KEY}, {"DialogAlias", IDD_ALIAS}, {"DialogInputAlias", IDD_INPUT_ALIAS},
    {"DialogAddToFav", IDD_ADD_TO_FAV},
    {"DialogGroup", IDD_GROUP}, {"DialogGroupUrl", IDD_GROUP_URL}, {"DialogGroupSelect", IDD_GROUP_SELECT},
    {"DialogExternal", IDD_EXTERNAL},
    {"DialogCollector", IDD_COLLECTOR},
    {"DialogLinkList", IDD_LINK_LIST},
    {"DialogProxy", IDD_PROXY}, {"DialogProxyInfo", IDD_PROXY_INFO}, {"DialogSelectProxy", IDD_SELECT_PROXY},
    {"DialogSortSave", IDD_SORT_SAVE},
    {"DialogSaveProp", IDD_SAVE_PROP}, {"DialogDownProp", IDD_DOWN_PROP}, {"DialogFtpProp", IDD_FTP_PROP},
    {"DialogWindowProp", IDD_WINDOW_PROP},
    {"DialogMenuProp", IDD_MENU_PROP},
    {"DialogToolbarProp", IDD_TOOLBAR_PROP},
    {"DialogStatusBarProp", IDD_STATUSBAR_PROP},
    {"DialogCollectorProp", IDD_COLLECTOR_PROP},
    {"DialogGeneralProp", IDD_GENERAL_PROP}, {"DialogConfirmProp", IDD_CONFIRM_PROP},
    {"DialogStartProp", IDD_START_PROP}, {"DialogDeleteProp", IDD_DELETE_PROP},
    {"DialogOptions", IDD_OPTIONS},
    {"DialogPopupFilter", IDD_POPUP_FILTER}, {"DialogContentFilter", IDD_CONTENT_FILTER},
    {"DialogMouseProp", IDD_GESTURE_PROP}, {"DialogMouseDragProp", IDD_MOUSE_PROP},
    {"DialogOtherProp", IDD_OTHER_PROP},
    {"DialogTabProp", IDD_TAB_PROP}, {"DialogTabStyleProp", IDD_TABSTYLE_PROP},
};

// The menus and where their keys start: the whole menu, or its first popup.
const struct {
    const char* section;
    UINT nMenu;
    // When true, positions are counted inside the menu's first popup, so that popup itself gets no
    // key.
    bool bFirstPopup;
} kMenus[] = {
    {"MenuMain", IDR_MAINFRAME, false},        {"MenuTab", IDR_MENU_TAB, true},
    {"MenuTray", IDR_MENU_TRAY, true},         {"MenuDragImage", IDR_MENU_DRAG_IMAGE, false},
    {"MenuDragLink", IDR_MENU_DRAG_LINK, false}, {"MenuDragText", IDR_MENU_DRAG_TEXT, false},
    {"MenuFavUrl", IDR_MENU_FAV_URL, true},    {"MenuFavFolder", IDR_MENU_FAV_FOLDER, true},
};

// Returning FALSE leaves the messages to the default handling, so the controls keep the texts of
// their templates.
INT_PTR CALLBACK NoDialogProc(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// Every key a menu tree has: "X" paths of its popups, ids of its commands.
void MenuKeys(HMENU hMenu, const std::string& path, std::set<std::string>& keys)
{
    for (int i = 0, n = ::GetMenuItemCount(hMenu); i < n; i++) {
        // The position counts separators too, so inserting one shifts the "X" keys after it. A
        // popup at position 2 inside the popup at position 0 is "X0X2".
        std::string key = path + "X" + std::to_string(i);
        // Commands are keyed by id alone, wherever they stand, and one used twice gives a single
        // key. The test of the id below drops separators, for which GetMenuItemID returns 0.
        if (HMENU hSub = ::GetSubMenu(hMenu, i)) {
            keys.insert(key);
            MenuKeys(hSub, key, keys);
        } else if (UINT nID = ::GetMenuItemID(hMenu, i); nID != 0 && nID != (UINT)-1) {
            keys.insert(std::to_string(nID));
        }
    }
}

// String resources are stored in blocks of 16, and the resource name is the block's number, not a
// text. Block 2050 holds the ids from 2049 * 16 = 32784 to 32799. Slots without a string load with
// length 0 and are skipped.
BOOL CALLBACK CollectStringBlock(HMODULE, LPCSTR, LPSTR lpName, LONG_PTR lParam)
{
    auto* pIds = reinterpret_cast<std::vector<UINT>*>(lParam);
    UINT nBlock = (UINT)(UINT_PTR)lpName;
    for (UINT i = 0; i < 16; i++) {
        UINT nID = (nBlock - 1) * 16 + i;
        // Only whether there is a text matters, so the few characters that fit are enough.
        char sz[4];
        if (::LoadStringA(nullptr, nID, sz, sizeof(sz)) > 0)
            pIds->push_back(nID);
    }
    return TRUE;
}

TEST(ShippedLanguageFileTest, EveryKeyNamesATextOfTheProgram)
{
    Sections sections = ReadSections();
    ASSERT_FALSE(sections.empty()) << kShipped;
    std::vector<std::string> missing;

    // Strings.
    std::vector<UINT> stringIds;
    ::EnumResourceNamesA(nullptr, (LPCSTR)RT_STRING, CollectStringBlock, (LONG_PTR)&stringIds);
    // Ids are turned into decimal text because that is how the file writes its keys.
    std::set<std::string> strings;
    for (UINT nID : stringIds)
        strings.insert(std::to_string(nID));
    for (const auto& kv : sections["StringTable"])
        EXPECT_EQ(strings.count(kv.first), 1u) << "[StringTable] " << kv.first << " names no string";
    for (const std::string& id : strings) {
        if (!sections["StringTable"].count(id))
            missing.push_back("[StringTable] " + id);
    }

    // Dialogs: the caption and the controls of their templates.
    // The option pages are child templates: they need a parent to be made.
    std::set<std::string> standardIds;
    // Created without WS_VISIBLE, so neither this window nor the child pages in it appear on the
    // screen.
    HWND hParent = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    for (const auto& d : kDialogs) {
        HWND hDlg = ::CreateDialogParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(d.nDialog), hParent, NoDialogProc, 0);
        ASSERT_NE(hDlg, nullptr) << d.section;
        // The title has no control id; its key in the file is the word Caption, valid for every
        // dialog.
        std::set<std::string> controls = {"Caption"};
        for (HWND h = ::GetWindow(hDlg, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
            int nID = ::GetDlgCtrlID(h);
            char szText[8] = "";
            ::GetWindowTextA(h, szText, sizeof(szText));
            // Ids 0 to 9, such as IDOK and IDCANCEL, belong to the shared section StringGeneral,
            // so a dialog's own section may not name them. Static texts with id -1 match neither
            // branch and cannot be translated by key.
            if (nID >= 0 && nID <= 9)
                standardIds.insert(std::to_string(nID));
            else if (nID >= 10)
                controls.insert(std::to_string(nID));
            // A control with an empty text is not reported, since it has nothing to translate.
            if (nID >= 10 && szText[0] && !sections[d.section].count(std::to_string(nID)))
                missing.push_back(std::string("[") + d.section + "] " + std::to_string(nID));
        }
        ::DestroyWindow(hDlg);
        EXPECT_EQ(sections.count(d.section), 1u) << d.section << " is not translated";
        for (const auto& kv : sections[d.section])
            EXPECT_EQ(controls.count(kv.first), 1u) << "[" << d.section << "] " << kv.first << " names no control";
    }
    ::DestroyWindow(hParent);
    for (const auto& kv : sections["StringGeneral"])
        EXPECT_EQ(standardIds.count(kv.first), 1u) << "[StringGeneral] " << kv.first << " is in no dialog";

    // Menus.
    for (const auto& m : kMenus) {
        HMENU hMenu = ::LoadMenuA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(m.nMenu));
        ASSERT_NE(hMenu, nullptr) << m.section;
        std::set<std::string> keys;
        // The keys are copied as strings, so the menu can be destroyed before they are compared.
        MenuKeys(m.bFirstPopup ? ::GetSubMenu(hMenu, 0) : hMenu, "", keys);
        ::DestroyMenu(hMenu);
        for (const auto& kv : sections[m.section])
            EXPECT_EQ(keys.count(kv.first), 1u) << "[" << m.section << "] " << kv.first << " names no menu item";
        for (const std::string& key : keys) {
            if (!sections[m.section].count(key))
                missing.push_back("[" + std::string(m.section) + "] " + key);
        }
    }

    // These sections belong to no dialog or menu row. The keys under Information are not checked.
    std::set<std::string> known = {"Information", "StringTable", "StringGeneral"};
    for (const auto& d : kDialogs)
        known.insert(d.section);
    for (const auto& m : kMenus)
        known.insert(m.section);
    // Catches a section left behind by a removed dialog or menu: the loops above look up only the
    // sections of their tables and would pass over it.
    for (const auto& kv : sections)
        EXPECT_EQ(known.count(kv.first), 1u) << "[" << kv.first << "] is no section of the program";

    // Printed only; an untranslated text does not fail the test.
    for (const std::string& key : missing)
        std::cout << "not translated: " << key << "\n";
}

} // namespace
