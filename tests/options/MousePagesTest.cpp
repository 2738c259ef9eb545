// The Mouse and Mouse Drag option pages: the Mouse page's list filled from
// the button members and the frame's gesture table, its buttons editing the
// rows, OK rebuilding and saving the table (directly and through the real
// options dialog, Cancel leaving it alone), the letters of a language file,
// and the Mouse Drag lists exchanging with their members.
#include "options/MousePages.h"

#include "app/HostFrameTest.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/SettingsAccess.h"
#include "app/core/RegistryPlaces.h"
#include "base/IniProfile.h"
#include "options/OptionsDlg.h"
#include "options/PageTestHelpers.h"
#include "options/core/OptionsPages.h"
#include "pages/ModalScript.h"
#include "pages/core/MouseGestures.h"
#include "res/resource.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace pagetest;

// A command id no menu holds: its rows show no command text.
const UINT kNoMenuCommand = 65001;
// SetUp hands this key to RegistryPlaces as its scratch base and TearDown takes it away again, so
// a registry place used in between lies under it.
const char kScratch[] = "Software\\KorvaloTests\\MousePagesScratch";

// Binary mode keeps the "\r\n" pairs that SectionLines searches for. A file that cannot be opened
// gives an empty string, not an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of one section of an INI text, without the header.
std::vector<std::string> SectionLines(const std::string& text, const std::string& section)
{
    std::vector<std::string> lines;
    // The closing bracket and line break belong to the search, so asking for "Mouse" finds
    // "[Mouse]" and does not stop at "[MouseGesture]". A missing section gives an empty list.
    size_t at = text.find("[" + section + "]\r\n");
    if (at == std::string::npos)
        return lines;
    // The header just matched ends in '\n', so this search cannot fail, and at lands on the first
    // line of the section.
    at = text.find('\n', at) + 1;
    // Each pass begins at the start of a line, so a '[' ends the section when it opens a line but
    // not when it stands inside a value.
    while (at < text.size() && text[at] != '[') {
        size_t end = text.find("\r\n", at);
        // A last line without a line break runs to the end of the text; at then passes the size
        // and the loop ends.
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// LVM_GETITEMTEXT takes the row in wParam, so the structure names just the column. The buffer
// starts empty, so a failed read gives "".
std::string CellText(HWND hList, int nItem, int nSubItem)
{
    char sz[512] = "";
    LVITEMA item = {};
    item.iSubItem = nSubItem;
    item.pszText = sz;
    item.cchTextMax = sizeof(sz);
    ::SendMessageA(hList, LVM_GETITEMTEXTA, (WPARAM)nItem, (LPARAM)&item);
    return sz;
}

// Reads the command id kept as the row's item data. It is there even for a row whose command
// column is blank, where CellText cannot tell which command it holds.
UINT RowCommand(HWND hList, int nItem)
{
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    ::SendMessageA(hList, LVM_GETITEMA, 0, (LPARAM)&item);
    return (UINT)item.lParam;
}

// The rows as "first column|second column".
std::vector<std::string> Rows(HWND hList)
{
    std::vector<std::string> rows;
    int n = (int)::SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0);
    for (int i = 0; i < n; i++)
        rows.push_back(CellText(hList, i, 0) + "|" + CellText(hList, i, 1));
    return rows;
}

// Starting at -1 puts row 0 into the search. With no row selected the message returns -1, which
// the tests compare with directly.
int SelectedRow(HWND hList)
{
    return (int)::SendMessageA(hList, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
}

// Finds an entry by its item data, the command id, so the tests need not know where the menus put
// a command. The result is -1 when no entry carries the id.
int EntryIndex(HWND hCombo, UINT nCommand)
{
    int n = (int)::SendMessageA(hCombo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++) {
        if ((UINT)::SendMessageA(hCombo, CB_GETITEMDATA, (WPARAM)i, 0) == nCommand)
            return i;
    }
    return -1;
}

// Callers pass the results of EntryIndex and CB_GETCURSEL straight in, so a negative index has to
// give an empty text here.
std::string EntryText(HWND hCombo, int nIndex)
{
    char sz[512] = "";
    if (nIndex >= 0)
        ::SendMessageA(hCombo, CB_GETLBTEXT, (WPARAM)nIndex, (LPARAM)sz);
    return sz;
}

// Copies the frame's list into plain pairs. They can be compared with ==, and SetUp can hold on to
// them while the list itself is emptied and refilled.
std::vector<std::pair<std::string, UINT>> Table(const CMouseGestureList& list)
{
    std::vector<std::pair<std::string, UINT>> entries;
    for (int i = 0; i < list.GetCount(); i++)
        entries.emplace_back((LPCTSTR)list.GetAt(i)->strGesture, list.GetAt(i)->nCommand);
    return entries;
}

// Fixture for both mouse pages. It points the profile at an INI file in a temporary folder and the
// registry places at a scratch key, gives the frame a known gesture table, and puts all of that
// back afterwards because the frame's state would otherwise reach later tests.
class MousePagesTest : public HostFrameTest {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        if (!m_pMain->m_wndMenuBar.m_hWnd) {
            ASSERT_TRUE(m_pMain->CreateMenuBar());
        }
        // The commands' names come from the frame's own menu, as in the program.
        if (!m_pMain->m_hMenuDefault)
            m_pMain->ApplyLanguage();
        ASSERT_TRUE(MakeTempFolder("kv-mousepages", m_folder));
        m_strIni = m_folder + "\\Korvalo.ini";
        m_pszOldProfile = AfxGetApp()->m_pszProfileName;
        // The copy comes from _strdup because TearDown releases this name with free. The former
        // pointer is kept, not released, so that it can be put back.
        AfxGetApp()->m_pszProfileName = _strdup(m_strIni.c_str());
        // The gesture table is saved to the program's own profile.
        m_pszOldOwnProfile = theApp.m_pszProfileName;
        // When theApp is the object AfxGetApp() returns, the name set above already serves both.
        // Assigning here as well would lose the heap copy and leave TearDown freeing a pointer
        // into m_strIni. When they differ, theApp borrows the text of m_strIni, which must then
        // stay unchanged until TearDown.
        if (&theApp != AfxGetApp())
            theApp.m_pszProfileName = m_strIni.c_str();
        RegistryPlaces::s_pszScratchBase = kScratch;
        // Taken before a test touches the frame, since tests write members such as m_nMButtonDown
        // and OK in the real dialog changes more of them.
        m_saved = TakeSettingRows(m_pMain, WrittenByOptions | WrittenBySave);
        m_oldTable = Table(m_pMain->m_listMouseGesture);
        m_nOldStartPage = g_nOptionsStartPage;
        // The rows the tests count on: six fixed button rows take 0 to 5, so "RD" is row 6, "UL"
        // row 7 and "LRL" row 8, nine in all. Changing this table shifts the row numbers used
        // throughout.
        SetTable({{"RD", ID_FILE_CLOSE_WINDOW}, {"UL", ID_VIEW_REFRESH}, {"LRL", kNoMenuCommand}});
        ASSERT_TRUE(m_owner.CreateEx(WS_EX_CONTROLPARENT, nullptr, "pages", WS_POPUP | WS_VISIBLE, 0, 0, 600, 500,
                                     m_pMain->m_hWnd, nullptr));
    }
    void TearDown() override
    {
        m_owner.DestroyWindow();
        // Set by UseLanguage, so a test that never loaded a language file skips this reset.
        if (m_bLanguage) {
            theApp.m_bUseLngFile = FALSE;
            theApp.m_strLngFile.Empty();
            theApp.LoadLngFile("");
        }
        // The values go back to the variables that hold them, by type: text rows through the
        // string setter and all others through the integer one.
        for (const SettingValue& v : m_saved.values) {
            if (v.pRow->type == SettingType::String)
                SetSettingHolderString(m_pMain, *v.pRow, v.strValue.c_str());
            else
                SetSettingHolderInt(m_pMain, *v.pRow, v.nValue);
        }
        SetTable(m_oldTable);
        g_nOptionsStartPage = m_nOldStartPage;
        RegistryPlaces::s_pszScratchBase = nullptr;
        // The flush runs while the profile name still points at the test's INI file and the folder
        // still exists.
        IniFlush(nullptr);
        // The _strdup copy has to be freed before the old pointer replaces it, or its address is
        // lost.
        free((void*)AfxGetApp()->m_pszProfileName);
        AfxGetApp()->m_pszProfileName = m_pszOldProfile;
        // The same condition as in SetUp matters here too. m_pszOldOwnProfile was read after the
        // name had been replaced, so with a single application object it holds the copy freed just
        // above.
        if (&theApp != AfxGetApp())
            theApp.m_pszProfileName = m_pszOldOwnProfile;
        RemoveTree(m_folder);
    }

    // Replaces the whole table. The order of the entries becomes the order of the gesture rows in
    // the page.
    void SetTable(const std::vector<std::pair<std::string, UINT>>& entries)
    {
        m_pMain->m_listMouseGesture.RemoveAll();
        for (const auto& e : entries)
            m_pMain->m_listMouseGesture.Add(e.first.c_str(), e.second);
    }

    // Fill the page's members before calling this: the controls take their values while the page
    // is being created. A failed ASSERT leaves this helper but not the test that called it.
    void Open(CSAPrefsSubDlg& page)
    {
        ASSERT_TRUE(page.Create(page.GetTemplateID(), &m_owner));
        page.ShowWindow(SW_SHOW);
    }

    // Call this before creating a page, which shows the texts loaded at that time. A second call
    // overwrites the same file, so one test can go through two languages.
    void UseLanguage(const std::string& text)
    {
        std::string path = m_folder + "\\test.lng";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before LoadLngFile reads it.
        std::ofstream(path, std::ios::binary) << text;
        theApp.m_bUseLngFile = TRUE;
        theApp.m_strLngFile = path.c_str();
        theApp.LoadLngFile(theApp.m_strLngFile);
        // Set before the check, so TearDown undoes the language even when loading fails.
        m_bLanguage = true;
        ASSERT_TRUE(theApp.m_bUseLngFile);
    }

    static HWND Item(CWnd& page, int nIDC) { return ::GetDlgItem(page.m_hWnd, nIDC); }
    // The notification goes straight to the page and is handled before SendMessage returns, so a
    // test can check the outcome on its next line. The button itself takes no part in it.
    static void Click(CWnd& page, int nIDC)
    {
        page.SendMessage(WM_COMMAND, MAKEWPARAM(nIDC, BN_CLICKED), (LPARAM)Item(page, nIDC));
    }
    // As a click on a row: the list tells the page of the change.
    static void SelectRow(CWnd& page, int nRow)
    {
        LVITEMA item = {};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        ::SendMessageA(Item(page, IDC_GESTURE_LIST), LVM_SETITEMSTATE, (WPARAM)nRow, (LPARAM)&item);
    }
    // CB_SETCURSEL sends the page no change notification; the choice counts once Insert reads the
    // list. A command without an entry passes -1, which clears the choice.
    static void Choose(CWnd& page, UINT nCommand)
    {
        HWND hCombo = Item(page, IDC_GESTURE_COMMAND);
        ::SendMessageA(hCombo, CB_SETCURSEL, (WPARAM)EntryIndex(hCombo, nCommand), 0);
    }
    // A click on the up-down control's upper (bUp) or lower arrow.
    static void ClickArrow(CWnd& page, bool bUp)
    {
        HWND hSpin = Item(page, IDC_GESTURE_MOVE);
        RECT rc;
        ::GetClientRect(hSpin, &rc);
        // The control is upright with the up arrow in its top half, so the click lands in the
        // middle of one half: with a height of 20, y is 5 for up and 15 for down.
        LPARAM at = MAKELPARAM(rc.right / 2, bUp ? rc.bottom / 4 : rc.bottom * 3 / 4);
        ::SendMessageA(hSpin, WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageA(hSpin, WM_LBUTTONUP, 0, at);
    }
    static std::string Edit(CWnd& page) { return WindowText(Item(page, IDC_GESTURE_LETTERS)); }
    static std::vector<std::string> ListRows(CWnd& page) { return Rows(Item(page, IDC_GESTURE_LIST)); }
    static int Selected(CWnd& page) { return SelectedRow(Item(page, IDC_GESTURE_LIST)); }
    static int Choice(CWnd& page) { return (int)::SendMessageA(Item(page, IDC_GESTURE_COMMAND), CB_GETCURSEL, 0, 0); }
    // The text the list itself shows for a command. Expected rows are built from it, so most
    // checks do not repeat menu wording.
    static std::string Command(CWnd& page, UINT nCommand)
    {
        HWND hCombo = Item(page, IDC_GESTURE_COMMAND);
        return EntryText(hCombo, EntryIndex(hCombo, nCommand));
    }

    // Runs Tools / Options; inside its loop, act(dialog) once it shows.
    void RunOptions(const std::function<void(COptionsDlg*)>& act)
    {
        HWND hMain = m_pMain->m_hWnd;
        CModalScript script;
        // The condition is tried while the dialog's own message loop runs, and the action follows
        // once a box owned by the frame exists.
        script.Then([=] { return CModalScript::FindOwnedBox(hMain) != nullptr; },
                    [=] {
                        HWND h = CModalScript::FindOwnedBox(hMain);
                        // FromHandlePermanent returns just those windows that have a C++ object
                        // attached, so a plain message box gives null here.
                        auto* pDlg = dynamic_cast<COptionsDlg*>(CWnd::FromHandlePermanent(h));
                        EXPECT_NE(nullptr, pDlg) << "the box is not the options dialog";
                        // A box of another kind is cancelled, because SendMessage below does not
                        // return before the modal loop ends.
                        if (pDlg)
                            act(pDlg);
                        else
                            ::PostMessageA(h, WM_COMMAND, IDCANCEL, 0);
                    });
        // The script must be running before the command is sent: the command comes back after the
        // dialog has closed, too late to act on it.
        script.Start();
        m_pMain->SendMessage(WM_COMMAND, ID_TOOLS_OPTIONS);
        EXPECT_TRUE(script.Finished()) << "steps run: " << script.StepsRun();
        EXPECT_FALSE(script.TimedOut());
    }

    // In the dialog's Mouse page: Middle Click reset, the first gesture
    // deleted, "DL" bound to Refresh.
    static void EditInDialog(COptionsDlg* pDlg)
    {
        // The cast needs the page at kPageMouse, and the window check needs it already created.
        // Both callers see to that by setting g_nOptionsStartPage first.
        auto* pPage = static_cast<CGestureProp*>(pDlg->GetPage(kPageMouse));
        ASSERT_TRUE(pPage && pPage->m_hWnd);
        SelectRow(*pPage, 2);
        Click(*pPage, IDC_GESTURE_DELETE);
        // Deleting row 2 only reset it, so no row has moved and the first gesture, "RD", is still
        // at 6.
        SelectRow(*pPage, 6);
        Click(*pPage, IDC_GESTURE_DELETE);
        Click(*pPage, IDC_GESTURE_NEW);
        Click(*pPage, IDC_GESTURE_DOWN);
        Click(*pPage, IDC_GESTURE_LEFT);
        Choose(*pPage, ID_VIEW_REFRESH);
        Click(*pPage, IDC_GESTURE_INSERT);
        // Three gestures, less "RD", plus "DL" makes three again above the fixed rows.
        ASSERT_EQ(3u, ListRows(*pPage).size() - kGestureFixedRowCount);
    }

    std::string m_folder;
    std::string m_strIni;
    LPCTSTR m_pszOldProfile = nullptr;
    LPCTSTR m_pszOldOwnProfile = nullptr;
    SettingsSnapshot m_saved;
    std::vector<std::pair<std::string, UINT>> m_oldTable;
    int m_nOldStartPage = 0;
    CWnd m_owner;
    bool m_bLanguage = false;
};

TEST_F(MousePagesTest, TheListShowsTheButtonsThenTheGestureTableWithTheirCommands)
{
    CGestureProp page;
    page.m_nLButtonDown = ID_FILE_CLOSE_WINDOW;
    page.m_nLDbClick = ID_VIEW_REFRESH;
    page.m_nRButtonDown = kNoMenuCommand;
    page.m_nRightLeft = ID_TOOLS_OPTIONS;
    // A value of 2 instead of TRUE lets the end of the test see whether the number itself survives
    // the check box.
    page.m_bShowGesture = 2;
    Open(page);
    HWND hCombo = Item(page, IDC_GESTURE_COMMAND);
    // Makes sure the menu commands arrived before any text is looked up; otherwise the comparisons
    // below would be between empty strings.
    ASSERT_GT(::SendMessageA(hCombo, CB_GETCOUNT, 0, 0), 10);
    // Id 0 stands for no command and has an entry of its own. That is why an unset button reads
    // "None", while an id found in no menu leaves its column blank.
    EXPECT_EQ("None", EntryText(hCombo, 0));
    EXPECT_EQ(0u, (UINT)::SendMessageA(hCombo, CB_GETITEMDATA, 0, 0));
    std::string close = Command(page, ID_FILE_CLOSE_WINDOW), refresh = Command(page, ID_VIEW_REFRESH);
    ASSERT_EQ("File \\ Close", close);
    ASSERT_EQ("View \\ Refresh", refresh);
    // Row order is the six button members, then the table in its own order. Two members were left
    // unset and show "None"; rows 3 and 8 hold kNoMenuCommand and show nothing.
    EXPECT_EQ(ListRows(page), (std::vector<std::string>{
                                  "Left Click|" + close, "Left Double Click|" + refresh, "Middle Click|None",
                                  "Right Click|", "Left-Right Click|None",
                                  "Right-Left Click|" + Command(page, ID_TOOLS_OPTIONS), "RD|" + close,
                                  "UL|" + refresh, "LRL|"}));
    const UINT commands[] = {ID_FILE_CLOSE_WINDOW, ID_VIEW_REFRESH,       0, kNoMenuCommand, 0, ID_TOOLS_OPTIONS,
                             ID_FILE_CLOSE_WINDOW, ID_VIEW_REFRESH, kNoMenuCommand};
    // The item data is checked apart from the text, since blank rows 3 and 8 must still carry
    // their id for OK to give it back.
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(commands[i], RowCommand(Item(page, IDC_GESTURE_LIST), i)) << i;

    HWND hList = Item(page, IDC_GESTURE_LIST);
    RECT rc;
    ::GetWindowRect(hList, &rc);
    EXPECT_EQ(120, ::SendMessageA(hList, LVM_GETCOLUMNWIDTH, 0, 0));
    // The second column takes what the first one leaves, less 30: a list 400 wide gets 120 and
    // 250.
    EXPECT_EQ(rc.right - rc.left - 150, ::SendMessageA(hList, LVM_GETCOLUMNWIDTH, 1, 0));
    EXPECT_TRUE(::SendMessageA(hList, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT);
    char szHeading[64] = "";
    LVCOLUMNA column = {};
    column.mask = LVCF_TEXT;
    column.pszText = szHeading;
    column.cchTextMax = sizeof(szHeading);
    ::SendMessageA(hList, LVM_GETCOLUMNA, 1, (LPARAM)&column);
    EXPECT_EQ("Command", std::string(szHeading));
    EXPECT_EQ("", Edit(page));
    EXPECT_EQ(-1, Choice(page));
    EXPECT_EQ(-1, Selected(page));

    HWND hShow = Item(page, IDC_GESTURE_SHOW_GESTURE);
    EXPECT_EQ(BST_CHECKED, (int)::SendMessageA(hShow, BM_GETCHECK, 0, 0));
    // The box can show just checked or not. Reading it untouched must leave the 2 in the member,
    // and clearing it must store FALSE.
    ASSERT_TRUE(page.UpdateData(TRUE));
    EXPECT_EQ(2, page.m_bShowGesture) << "an untouched box keeps the number";
    ::SendMessageA(hShow, BM_SETCHECK, BST_UNCHECKED, 0);
    ASSERT_TRUE(page.UpdateData(TRUE));
    EXPECT_EQ(FALSE, page.m_bShowGesture);
}

TEST_F(MousePagesTest, TheButtonsComposeInsertDeleteAndMoveRows)
{
    CGestureProp page;
    page.m_nLButtonDown = ID_FILE_CLOSE_WINDOW;
    page.m_nMButtonDown = ID_TOOLS_OPTIONS;
    Open(page);
    std::string close = Command(page, ID_FILE_CLOSE_WINDOW), refresh = Command(page, ID_VIEW_REFRESH),
                options = Command(page, ID_TOOLS_OPTIONS);

    // A fixed row shows its name; letters cannot be entered on it.
    SelectRow(page, 0);
    EXPECT_EQ("Left Click", Edit(page));
    EXPECT_EQ(EntryIndex(Item(page, IDC_GESTURE_COMMAND), ID_FILE_CLOSE_WINDOW), Choice(page));
    Click(page, IDC_GESTURE_UP);
    Click(page, IDC_GESTURE_BACKSPACE);
    EXPECT_EQ("Left Click", Edit(page));
    // New clears both and lets letters in; a letter twice is one.
    Click(page, IDC_GESTURE_NEW);
    EXPECT_EQ("", Edit(page));
    EXPECT_EQ(-1, Choice(page));
    // Up, up, down gives "UD", as the repeated letter is dropped.
    for (int nIDC : {IDC_GESTURE_UP, IDC_GESTURE_UP, IDC_GESTURE_DOWN})
        Click(page, nIDC);
    EXPECT_EQ("UD", Edit(page));
    // Without a command Insert does nothing; with one it appends the row.
    Click(page, IDC_GESTURE_INSERT);
    // Still the six fixed rows and the three gestures from SetUp.
    EXPECT_EQ(9u, ListRows(page).size());
    Choose(page, ID_VIEW_REFRESH);
    Click(page, IDC_GESTURE_INSERT);
    ASSERT_EQ(10u, ListRows(page).size());
    EXPECT_EQ("UD|" + refresh, ListRows(page)[9]);
    EXPECT_EQ(ID_VIEW_REFRESH, RowCommand(Item(page, IDC_GESTURE_LIST), 9));
    EXPECT_EQ(9, Selected(page));
    // An existing gesture gets the new command in its place.
    Click(page, IDC_GESTURE_NEW);
    // Right, down, left composes "RDL", and Backspace takes off the last letter. "RD" is already
    // at row 6, so Insert changes that row and the count stays at ten.
    Click(page, IDC_GESTURE_RIGHT);
    Click(page, IDC_GESTURE_DOWN);
    Click(page, IDC_GESTURE_LEFT);
    Click(page, IDC_GESTURE_BACKSPACE);
    EXPECT_EQ("RD", Edit(page));
    Choose(page, ID_TOOLS_OPTIONS);
    Click(page, IDC_GESTURE_INSERT);
    ASSERT_EQ(10u, ListRows(page).size());
    EXPECT_EQ("RD|" + options, ListRows(page)[6]);
    EXPECT_EQ(6, Selected(page));
    // Selecting a gesture shows its letters and its command.
    SelectRow(page, 7);
    EXPECT_EQ("UL", Edit(page));
    EXPECT_EQ(EntryIndex(Item(page, IDC_GESTURE_COMMAND), ID_VIEW_REFRESH), Choice(page));
    // Delete: Middle Click stays as None; a gesture goes, the next is selected.
    SelectRow(page, 2);
    Click(page, IDC_GESTURE_DELETE);
    EXPECT_EQ("Middle Click|None", ListRows(page)[2]);
    EXPECT_EQ(0u, RowCommand(Item(page, IDC_GESTURE_LIST), 2));
    EXPECT_EQ(10u, ListRows(page).size());
    SelectRow(page, 7);
    Click(page, IDC_GESTURE_DELETE);
    ASSERT_EQ(9u, ListRows(page).size());
    // With "UL" gone from row 7, "LRL" moves up from 8 to 7. The selection stays on that position,
    // and the edit box follows the row now there.
    EXPECT_EQ("LRL|", ListRows(page)[7]);
    EXPECT_EQ(7, Selected(page));
    EXPECT_EQ("LRL", Edit(page));
    EXPECT_EQ(-1, Choice(page)) << "a command no menu holds chooses no entry";
    // The up arrow moves a row up, never into the fixed rows.
    SelectRow(page, 8);
    // The gestures now stand as "RD" 6, "LRL" 7 and "UD" 8. The arrow swaps the last two and the
    // selection goes with the moved row.
    ClickArrow(page, true);
    EXPECT_EQ("UD|" + refresh, ListRows(page)[7]);
    EXPECT_EQ("LRL|", ListRows(page)[8]);
    EXPECT_EQ(7, Selected(page));
    ClickArrow(page, false);
    EXPECT_EQ("UD|" + refresh, ListRows(page)[8]);
    EXPECT_EQ(8, Selected(page));
    SelectRow(page, 6);
    // Row 6 is the first gesture. Moving it up would swap it with Right-Left Click at row 5, so
    // nothing may change.
    ClickArrow(page, true);
    EXPECT_EQ("RD|" + options, ListRows(page)[6]);
    EXPECT_EQ("Right-Left Click|None", ListRows(page)[5]);
    EXPECT_EQ(6, Selected(page));
}

TEST_F(MousePagesTest, OkRebuildsTheTableSavesItsSectionAndHandsTheButtonsOver)
{
    CGestureProp page;
    page.m_nLButtonDown = ID_FILE_CLOSE_WINDOW;
    page.m_nMButtonDown = ID_TOOLS_OPTIONS;
    // This id and the 7 below must come through OK unchanged, since the page was never asked to
    // edit those two rows.
    page.m_nRButtonDown = kNoMenuCommand;
    page.m_nRightLeft = 7;
    Open(page);
    SelectRow(page, 2);
    Click(page, IDC_GESTURE_DELETE);
    SelectRow(page, 6);
    Click(page, IDC_GESTURE_DELETE);
    Click(page, IDC_GESTURE_NEW);
    Click(page, IDC_GESTURE_LEFT);
    Click(page, IDC_GESTURE_DOWN);
    Choose(page, ID_TOOLS_OPTIONS);
    Click(page, IDC_GESTURE_INSERT);
    // With a fixed row selected, Insert gives that button the chosen command and adds no gesture.
    SelectRow(page, 0);
    Choose(page, ID_VIEW_REFRESH);
    Click(page, IDC_GESTURE_INSERT);
    ASSERT_TRUE(page.UpdateData(TRUE));
    // The page is driven without its dialog here, so the test itself reads the controls first and
    // then calls OnOK.
    page.OnOK();

    // "RD" was deleted and "LD" appended; the other two keep their order and their commands.
    std::vector<std::pair<std::string, UINT>> want = {
        {"UL", ID_VIEW_REFRESH}, {"LRL", kNoMenuCommand}, {"LD", ID_TOOLS_OPTIONS}};
    EXPECT_EQ(want, Table(m_pMain->m_listMouseGesture));
    // Each gesture takes an N and a C line with its index, and an empty N line follows the last
    // one: three gestures give 2 * 3 + 1 = 7 lines.
    EXPECT_EQ(SectionLines(ReadFile(m_strIni), "MouseGesture"),
              (std::vector<std::string>{"N0=UL", "C0=" + std::to_string(ID_VIEW_REFRESH), "N1=LRL",
                                        "C1=" + std::to_string(kNoMenuCommand), "N2=LD",
                                        "C2=" + std::to_string(ID_TOOLS_OPTIONS), "N3="}));
    EXPECT_EQ((int)ID_VIEW_REFRESH, page.m_nLButtonDown);
    EXPECT_EQ(0, page.m_nMButtonDown);
    EXPECT_EQ((int)kNoMenuCommand, page.m_nRButtonDown) << "a command no menu holds stays as read";
    EXPECT_EQ(7, page.m_nRightLeft);
    EXPECT_EQ(0, page.m_nLDbClick);
}

TEST_F(MousePagesTest, InTheOptionsDialogCancelLeavesTheTableAndItsSection)
{
    m_pMain->m_nMButtonDown = ID_TOOLS_OPTIONS;
    // Saving first puts the section into the file. Without it the comparison after Cancel would be
    // between two empty texts.
    ASSERT_TRUE(m_pMain->SaveMouseGestures());
    std::string before = ReadFile(m_strIni);
    ASSERT_FALSE(SectionLines(before, "MouseGesture").empty());
    g_nOptionsStartPage = kPageMouse;
    // The edits really change the page, as EditInDialog checks the row count, so an unchanged
    // table afterwards is due to Cancel. The button press is posted, so this function returns
    // before the dialog begins to close.
    RunOptions([](COptionsDlg* pDlg) {
        EditInDialog(pDlg);
        ::PostMessageA(pDlg->m_hWnd, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(before, ReadFile(m_strIni));
    EXPECT_EQ((std::vector<std::pair<std::string, UINT>>{
                  {"RD", ID_FILE_CLOSE_WINDOW}, {"UL", ID_VIEW_REFRESH}, {"LRL", kNoMenuCommand}}),
              Table(m_pMain->m_listMouseGesture));
    EXPECT_EQ((int)ID_TOOLS_OPTIONS, m_pMain->m_nMButtonDown);
}

TEST_F(MousePagesTest, InTheOptionsDialogOkStoresTheGesturesAndTheButtons)
{
    m_pMain->m_nMButtonDown = ID_TOOLS_OPTIONS;
    g_nOptionsStartPage = kPageMouse;
    RunOptions([](COptionsDlg* pDlg) {
        EditInDialog(pDlg);
        ::PostMessageA(pDlg->m_hWnd, WM_COMMAND, IDOK, 0);
    });
    // EditInDialog enters down before left, hence "DL". It lands last, after the two gestures that
    // were kept.
    EXPECT_EQ((std::vector<std::pair<std::string, UINT>>{
                  {"UL", ID_VIEW_REFRESH}, {"LRL", kNoMenuCommand}, {"DL", ID_VIEW_REFRESH}}),
              Table(m_pMain->m_listMouseGesture));
    std::string ini = ReadFile(m_strIni);
    std::vector<std::string> gestures = SectionLines(ini, "MouseGesture");
    // Seven lines as N0, C0, N1, C1, N2, C2 and the empty N3, which puts the new gesture's name at
    // index 4.
    ASSERT_EQ(7u, gestures.size()) << ini;
    EXPECT_EQ("N2=DL", gestures[4]);
    EXPECT_EQ(0, m_pMain->m_nMButtonDown);
    std::vector<std::string> mouse = SectionLines(ini, "Mouse");
    // The button members go to a section of their own, apart from the gestures. The stored 0 is
    // the Middle Click row that was reset.
    EXPECT_NE(std::find(mouse.begin(), mouse.end(), "MButtonDown=0"), mouse.end()) << ini;
}

TEST_F(MousePagesTest, ALanguageFileGivesTheLettersUnlessTheyCannotBeToldApart)
{
    // Texts 61239 to 61242 are the up, down, left and right letters, and 61245 names the Middle
    // Click row.
    UseLanguage("[Information]\r\nLanguage=Testish\r\n[StringTable]\r\n"
                "61239=Up\r\n61240=Dn\r\n61241=Lt\r\n61242=Rt\r\n61245=Middle\r\n");
    {
        // This page lives in a block of its own, so it is gone before the second language file is
        // loaded.
        CGestureProp page;
        Open(page);
        EXPECT_EQ("Up", WindowText(Item(page, IDC_GESTURE_UP)));
        EXPECT_EQ("Rt", WindowText(Item(page, IDC_GESTURE_RIGHT)));
        // The table still holds "UL"; the page shows each stored letter in its translated form,
        // here "Up" and "Lt".
        EXPECT_EQ("UpLt", CellText(Item(page, IDC_GESTURE_LIST), 7, 0));
        EXPECT_EQ("Middle", CellText(Item(page, IDC_GESTURE_LIST), 2, 0));
        Click(page, IDC_GESTURE_NEW);
        Click(page, IDC_GESTURE_UP);
        Click(page, IDC_GESTURE_DOWN);
        EXPECT_EQ("UpDn", Edit(page));
        Choose(page, ID_TOOLS_OPTIONS);
        Click(page, IDC_GESTURE_INSERT);
        EXPECT_EQ("UpDn", CellText(Item(page, IDC_GESTURE_LIST), 9, 0));
        ASSERT_TRUE(page.UpdateData(TRUE));
        page.OnOK();
        ASSERT_EQ(4, m_pMain->m_listMouseGesture.GetCount());
        // On OK the shown text is turned back into the stored letters, "UpDn" into "UD", so the
        // saved table does not depend on the language.
        EXPECT_EQ("UD", std::string(m_pMain->m_listMouseGesture.GetAt(3)->strGesture));
    }
    // Up and left are both "A" here, so a shown "A" could not be turned back into one stored
    // letter. The page then uses its own letters for all four directions, even for the two that
    // are distinct.
    UseLanguage("[Information]\r\nLanguage=Testish\r\n[StringTable]\r\n"
                "61239=A\r\n61240=B\r\n61241=A\r\n61242=C\r\n");
    CGestureProp page;
    Open(page);
    const int buttons[] = {IDC_GESTURE_UP, IDC_GESTURE_DOWN, IDC_GESTURE_LEFT, IDC_GESTURE_RIGHT};
    // The literal is indexed in the order of the buttons array: i = 2 pairs the left button with
    // 'L'.
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(std::string(1, "UDLR"[i]), WindowText(Item(page, buttons[i])));
    EXPECT_EQ("UL", CellText(Item(page, IDC_GESTURE_LIST), 7, 0));
}

// One list of the Mouse Drag page: its control, the member behind it, the expected number of
// entries, the value put in before the page opens and the value expected after reading it back.
struct DragField {
    int nIDC;
    int CMouseProp::*pMember;
    int nEntries;
    int nFilled;
    // A value not below nEntries cannot be chosen in the list. It has to equal nFilled, since the
    // test then leaves that list alone.
    int nEntered;
};

TEST_F(MousePagesTest, TheDragListsExchangeWithTheirMembersAndKeepACodeWithoutEntry)
{
    // Image lists have 10 entries, text and link lists 17. The right image list starts at 42,
    // which has no entry. Apart from that one, each list is read back with a value other than the
    // one it started with.
    const DragField fields[] = {
        {IDC_MOUSE_IMG_UP, &CMouseProp::m_nImgUp, 10, 6, 9},
        {IDC_MOUSE_IMG_LEFT, &CMouseProp::m_nImgLeft, 10, 3, 0},
        {IDC_MOUSE_IMG_DOWN, &CMouseProp::m_nImgDown, 10, 1, 2},
        {IDC_MOUSE_IMG_RIGHT, &CMouseProp::m_nImgRight, 10, 42, 42},
        {IDC_MOUSE_TEXT_UP, &CMouseProp::m_nTextUp, 17, 7, 16},
        {IDC_MOUSE_TEXT_LEFT, &CMouseProp::m_nTextLeft, 17, 2, 13},
        {IDC_MOUSE_TEXT_DOWN, &CMouseProp::m_nTextDown, 17, 9, 4},
        {IDC_MOUSE_TEXT_RIGHT, &CMouseProp::m_nTextRight, 17, 3, 5},
        {IDC_MOUSE_LINK_UP, &CMouseProp::m_nLinkUp, 17, 9, 11},
        {IDC_MOUSE_LINK_LEFT, &CMouseProp::m_nLinkLeft, 17, 2, 15},
        {IDC_MOUSE_LINK_DOWN, &CMouseProp::m_nLinkDown, 17, 3, 8},
        {IDC_MOUSE_LINK_RIGHT, &CMouseProp::m_nLinkRight, 17, 14, 1},
    };
    CMouseProp page;
    for (const DragField& f : fields)
        page.*f.pMember = f.nFilled;
    page.m_bSimuDragLink = 2;
    Open(page);
    for (const DragField& f : fields) {
        HWND hCombo = Item(page, f.nIDC);
        EXPECT_EQ(f.nEntries, (int)::SendMessageA(hCombo, CB_GETCOUNT, 0, 0)) << f.nIDC;
        // A code with an entry selects the entry at that index, so 6 selects entry 6. Code 42 in a
        // list of 10 selects nothing.
        EXPECT_EQ(f.nFilled < f.nEntries ? f.nFilled : -1, (int)::SendMessageA(hCombo, CB_GETCURSEL, 0, 0))
            << f.nIDC;
    }
    // The entries whose index is the code the drag carries out.
    EXPECT_EQ("Open URL", ComboItems(Item(page, IDC_MOUSE_IMG_DOWN))[9]);
    EXPECT_EQ("Open Selected Links", ComboItems(Item(page, IDC_MOUSE_TEXT_DOWN))[13]);
    EXPECT_EQ("Open In IE", ComboItems(Item(page, IDC_MOUSE_LINK_DOWN))[5]);
    EXPECT_EQ("Edit Image URL", ComboItems(Item(page, IDC_MOUSE_LINK_DOWN))[16]);
    EXPECT_EQ(BST_CHECKED, (int)::SendMessageA(Item(page, IDC_MOUSE_SIMU_DRAG_LINK), BM_GETCHECK, 0, 0));

    for (const DragField& f : fields) {
        // Skips the list holding 42, so the reading below finds it without a selection and must
        // leave the member as it is.
        if (f.nEntered < f.nEntries)
            ::SendMessageA(Item(page, f.nIDC), CB_SETCURSEL, (WPARAM)f.nEntered, 0);
    }
    ASSERT_TRUE(page.UpdateData(TRUE));
    for (const DragField& f : fields)
        EXPECT_EQ(f.nEntered, page.*f.pMember) << f.nIDC;
    EXPECT_EQ(2, page.m_bSimuDragLink) << "an untouched box keeps the number";
    ::SendMessageA(Item(page, IDC_MOUSE_SIMU_DRAG_LINK), BM_SETCHECK, BST_UNCHECKED, 0);
    ASSERT_TRUE(page.UpdateData(TRUE));
    EXPECT_EQ(FALSE, page.m_bSimuDragLink);
}

TEST_F(MousePagesTest, ATranslatedDragListKeepsThePosition)
{
    // The list's texts come as one string with a "\n" mark before each. "Nothing" is entry 0 and
    // "Picture" entry 8, which is the value the member is given below.
    UseLanguage("[Information]\r\nLanguage=Testish\r\n[DialogMouseDragProp]\r\n"
                "1383=Pictures\r\n1170=\\nNothing\\nGather\\nOpen\\nMenu\\nAddress\\nFilter\\nEdit\\nCopy\\nPicture\\nGo\r\n");
    CMouseProp page;
    page.m_nImgUp = 8;
    Open(page);
    EXPECT_EQ("Pictures", WindowText(Item(page, IDC_MOUSE_IMG_GROUP)));
    HWND hCombo = Item(page, IDC_MOUSE_IMG_UP);
    EXPECT_EQ("Picture", EntryText(hCombo, (int)::SendMessageA(hCombo, CB_GETCURSEL, 0, 0)));
    ASSERT_TRUE(page.UpdateData(TRUE));
    // The member exchanges the position, not the text, so translated entries must keep the order
    // of the untranslated ones.
    EXPECT_EQ(8, page.m_nImgUp);
}

} // namespace
