// Language files on real windows: a dialog translated from its template, the
// select-language dialog over a temporary Language\ folder, the main menu,
// command names and prompts after a switch, and bad files.
#include "app/HtmlViewTestHost.h"

#include "app/HostFrameTest.h"
#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "app/SelectLangDlg.h"
#include "chrome/OwnerDrawMenu.h"
#include "pages/AllocationCount.h"
#include "res/resource.h"
#include "support/TempFolder.h"
#include "win/Controls.h"
#include "win/Dialog.h"
#include "base/IniProfile.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string WindowText(HWND hWnd)
{
    // Starts empty, so a missing control or a failed call yields an empty text; longer texts are
    // cut at 1023 characters.
    char sz[1024] = "";
    ::GetWindowTextA(hWnd, sz, sizeof(sz));
    return sz;
}

std::vector<std::string> ComboItems(HWND hCombo)
{
    std::vector<std::string> items;
    // A failed count is CB_ERR, -1, and leaves the list empty. CB_GETLBTEXT takes no buffer size,
    // so entries must stay under 256 characters.
    int n = (int)::SendMessageA(hCombo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < n; i++) {
        char sz[256] = "";
        ::SendMessageA(hCombo, CB_GETLBTEXT, (WPARAM)i, (LPARAM)sz);
        items.push_back(sz);
    }
    return items;
}

bool WriteBytes(const std::string& path, const std::string& bytes)
{
    // Binary mode matters: text mode would write \n as \r\n and turn the LF-only test file into an
    // ordinary one.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    return std::fclose(f) == 0;
}

// The doubled backslashes put a literal \n or \t into the file, which the program turns into the
// real character. Numeric keys are control, string or command ids; 1 and 2 are the OK and Cancel
// buttons. Menu keys walk by position: X0 is the first popup of the bar, X2X0 the first popup
// inside the third. In 1115 the leading \n introduces the list, giving None, All, Some and no
// empty entry.
const char kTestLanguage[] =
    "[Information]\r\n"
    "Language=Testish\r\n"
    "[StringGeneral]\r\n"
    "1=Okay\r\n"
    "2=Nope\r\n"
    "[StringTable]\r\n"
    "61364=Built In [English]\r\n"
    "61306=First line.\\nSecond line.\r\n"
    "33300=Pick the words\\nWords\r\n"
    "[DialogCustomize]\r\n"
    "Caption=Arrange Buttons\r\n"
    "1475=Spare:\\nbuttons\r\n"
    "1115=\\nNone\\nAll\\nSome\r\n"
    "99999=names nothing\r\n"
    "[MenuMain]\r\n"
    "X0=&Dossier\r\n"
    "X2X0=&Bars\r\n"
    "32776=&Shut\\tCtrl+W\r\n"
    "33300=&Words...\r\n";

// A language file is active for the test, and none afterwards.
class LanguageTest : public HostFrameTest {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        ASSERT_TRUE(MakeTempFolder("kvlang", m_folder));
        // The application objects outlive the test, so their old values are kept here for TearDown
        // to put back.
        m_strOldAppDir = theApp.m_strAppDir;
        // The profile functions are the running application's: the test host's.
        m_pszOldProfile = AfxGetApp()->m_pszProfileName;
        // Copied with _strdup because TearDown releases it with free; the two must stay a pair.
        AfxGetApp()->m_pszProfileName = _strdup((m_folder + "\\Korvalo.ini").c_str());
        theApp.m_strAppDir = (m_folder + "\\").c_str();
        ::CreateDirectoryA((m_folder + "\\Language").c_str(), nullptr);
    }
    void TearDown() override
    {
        // Menus already built from the file are not touched by this: a test that called
        // ApplyLanguage must call it again itself after unloading.
        UseLanguage(nullptr);
        free((void*)AfxGetApp()->m_pszProfileName);
        AfxGetApp()->m_pszProfileName = m_pszOldProfile;
        theApp.m_strAppDir = m_strOldAppDir;
        IniFlush(nullptr);
    }

    // Writes Language\<name> and makes it the active file; NULL: none.
    void UseLanguage(const char* pszName, const std::string& text = kTestLanguage)
    {
        if (pszName) {
            std::string path = m_folder + "\\Language\\" + pszName;
            // A failed ASSERT leaves only this helper, and the calling test goes on.
            ASSERT_TRUE(WriteBytes(path, text));
            theApp.m_bUseLngFile = TRUE;
            theApp.m_strLngFile = path.c_str();
        } else {
            theApp.m_bUseLngFile = FALSE;
            theApp.m_strLngFile.Empty();
        }
        // Called for no file too, so the text loaded before is dropped. The flag is set beforehand
        // because the loader may turn it off, as it does for an empty file.
        theApp.LoadLngFile(theApp.m_strLngFile);
    }

    std::string m_folder;
    CString m_strOldAppDir;
    LPCTSTR m_pszOldProfile = nullptr;
};

TEST_F(LanguageTest, DialogTakesCaptionControlsStandardButtonsAndComboItems)
{
    UseLanguage("test.ini");
    ASSERT_TRUE(theApp.m_bUseLngFile);
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(IDD_CUSTOMIZE, m_pMain));
    HWND hCombo = ::GetDlgItem(dlg.m_hWnd, IDC_CUSTOMIZE_TEXT);
    // Three entries with the last one selected: the translation must replace all three texts and
    // leave the selection on index 2.
    for (const char* psz : {"a", "b", "c"})
        ::SendMessageA(hCombo, CB_ADDSTRING, 0, (LPARAM)psz);
    ::SendMessageA(hCombo, CB_SETCURSEL, 2, 0);

    TranslateDialog(&dlg, "DialogCustomize");
    EXPECT_EQ(WindowText(dlg.m_hWnd), "Arrange Buttons");
    EXPECT_EQ(WindowText(::GetDlgItem(dlg.m_hWnd, IDC_CUSTOMIZE_AVAILABLE_LABEL)), "Spare:\nbuttons");
    EXPECT_EQ(WindowText(::GetDlgItem(dlg.m_hWnd, IDOK)), "Okay");
    EXPECT_EQ(WindowText(::GetDlgItem(dlg.m_hWnd, IDCANCEL)), "Nope");
    EXPECT_EQ(ComboItems(hCombo), (std::vector<std::string>{"None", "All", "Some"}));
    EXPECT_EQ(::SendMessageA(hCombo, CB_GETCURSEL, 0, 0), 2);
    // Keys the file lacks leave the built-in texts.
    EXPECT_EQ(WindowText(::GetDlgItem(dlg.m_hWnd, IDC_CUSTOMIZE_UP)), "Move &Up");
    dlg.DestroyWindow();
}

TEST_F(LanguageTest, StringsAndPromptsComeFromTheFileOrTheResources)
{
    UseLanguage("test.ini");
    CString text;
    EXPECT_TRUE(LoadLngString(text, IDS_INPUT_KEYWORD_FIRST));
    EXPECT_EQ(std::string(text), "First line.\nSecond line.");
    // The file has no entry for this id, so the text comes from the resources.
    EXPECT_TRUE(LoadLngString(text, IDS_PASSWORD_INCORRECT));
    EXPECT_EQ(std::string(text), "Password is incorrect.");
    // The key after a value ending in "]" is found.
    EXPECT_TRUE(LoadLngString(text, ID_VIEW_SELECT_LANGUAGE));
    EXPECT_EQ(std::string(text), "Pick the words\nWords");
    CString prompt;
    // The prompt ends at the first line break, so Words is not part of it.
    m_pMain->GetMessageString(ID_VIEW_SELECT_LANGUAGE, prompt);
    EXPECT_EQ(std::string(prompt), "Pick the words");

    UseLanguage(nullptr);
    m_pMain->GetMessageString(ID_VIEW_SELECT_LANGUAGE, prompt);
    EXPECT_EQ(std::string(prompt), "Choose the language of the menus and dialogs");
}

TEST_F(LanguageTest, BadFilesLeaveTheBuiltInTexts)
{
    // bStaysActive says whether the loader keeps the file: an empty one and one that starts with a
    // NUL are given up, while the others stay active. The LF-only file does hold 61306, yet the
    // built-in text is expected. Bytes with a NUL need an explicit length, for nul.ini 1 + 13 + 2
    // + 5 + 2 = 23, since the constructor would otherwise stop at the NUL.
    const struct {
        const char* name;
        std::string bytes;
        BOOL bStaysActive;
    } cases[] = {
        {"empty.ini", "", FALSE},
        {"nul.ini", std::string("\0[StringTable]\r\n133=x\r\n", 23), FALSE},
        {"lf.ini", "[StringTable]\n61306=lf\n[StringGeneral]\n1=lf\n", TRUE},
        {"binary.ini", std::string("\x81\x5C\xFE\r\r\n[\x81]\r\n\0\xFF", 12), TRUE},
        {"long.ini", "[StringTable]\r\n99=" + std::string(100000, 'x') + "\r\n", TRUE},
    };
    for (const auto& c : cases) {
        UseLanguage(c.name, c.bytes);
        EXPECT_EQ(theApp.m_bUseLngFile, c.bStaysActive) << c.name;
        CString text;
        EXPECT_TRUE(LoadLngString(text, IDS_INPUT_KEYWORD_FIRST)) << c.name;
        EXPECT_EQ(std::string(text), "Please input keyword first !") << c.name;
        char sz[512];
        GetLngProfileString("StringTable", "99", "", sz, sizeof(sz), nullptr);
        // The 100000-character value must be cut to fit the 512 bytes, terminator included.
        EXPECT_LE(strlen(sz), 511u) << c.name;
    }
    // A file that cannot be read at all.
    theApp.m_bUseLngFile = TRUE;
    // The flag was raised just above, so FALSE afterwards is the loader's doing; the null text
    // shows that nothing of the previous file is kept.
    theApp.LoadLngFile((m_folder + "\\Language\\missing.ini").c_str());
    EXPECT_FALSE(theApp.m_bUseLngFile);
    EXPECT_EQ(g_pszLngText, nullptr);
}

// The answer of the next select-language dialog, given from inside its loop.
std::function<void(HWND hDlg, HWND hList)> g_answerSelectLang;

BOOL CALLBACK FindSelectLang(HWND hWnd, LPARAM lParam)
{
    // TRUE goes on to the next window, FALSE ends the search. A dialog that is not visible yet is
    // passed over until a later timer tick.
    if (!::IsWindowVisible(hWnd) || !::GetDlgItem(hWnd, IDC_SELECT_LANG_LIST))
        return TRUE;
    *reinterpret_cast<HWND*>(lParam) = hWnd;
    return FALSE;
}

void CALLBACK AnswerSelectLang(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND hDlg = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindSelectLang, (LPARAM)&hDlg);
    if (!hDlg)
        return;
    // The timer is stopped before the answer runs, so an answer that handles messages is not
    // entered a second time.
    HWND hList = ::GetDlgItem(hDlg, IDC_SELECT_LANG_LIST);
    ::KillTimer(nullptr, id);
    g_answerSelectLang(hDlg, hList);
}

// Runs the dialog modally; answer(hDlg, hList) answers it.
void RunSelectLangDlg(CWnd* pParent, std::function<void(HWND, HWND)> answer)
{
    g_answerSelectLang = std::move(answer);
    // Set before DoModal, which does not return until the dialog is closed; its message loop is
    // what delivers the timer calls. With no window the system picks the id, hence the kept return
    // value.
    UINT_PTR nTimer = ::SetTimer(nullptr, 0, 20, AnswerSelectLang);
    CSelectLangDlg dlg(pParent);
    dlg.DoModal();
    ::KillTimer(nullptr, nTimer);
    // The answers capture locals of the test by reference and must not outlive the call.
    g_answerSelectLang = nullptr;
}

std::string ListText(HWND hList, int nRow, int nColumn)
{
    char sz[256] = "";
    LVITEMA item = {};
    item.iSubItem = nColumn;
    item.pszText = sz;
    item.cchTextMax = sizeof(sz);
    ::SendMessageA(hList, LVM_GETITEMTEXTA, (WPARAM)nRow, (LPARAM)&item);
    return sz;
}

void SelectRow(HWND hList, int nRow)
{
    LVITEMA item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageA(hList, LVM_SETITEMSTATE, (WPARAM)nRow, (LPARAM)&item);
}

TEST_F(LanguageTest, SelectLanguageListsTheFolderAndRecordsTheChoice)
{
    // Alpha.ini is only a candidate, Beta.ini the active file; the folder named like a language
    // file must not be listed.
    ASSERT_TRUE(WriteBytes(m_folder + "\\Language\\Alpha.ini", "[Information]\r\nLanguage=Alphabetic\r\n"));
    ::CreateDirectoryA((m_folder + "\\Language\\Folder.ini").c_str(), nullptr);
    UseLanguage("Beta.ini");

    std::vector<std::vector<std::string>> rows;
    // Different start values, so that finding neither row cannot pass as a match.
    int nSelected = -1, nBeta = -2;
    RunSelectLangDlg(m_pMain, [&](HWND hDlg, HWND hList) {
        int n = (int)::SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0);
        for (int i = 0; i < n; i++) {
            rows.push_back({ListText(hList, i, 0), ListText(hList, i, 1)});
            if (rows.back()[0] == "Beta.ini")
                nBeta = i;
        }
        nSelected = (int)::SendMessageA(hList, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
        EXPECT_EQ(::GetFocus(), hList);
        EXPECT_EQ(WindowText(::GetDlgItem(hDlg, IDOK)), "Okay");
        // Done after the selection has been read. OK is posted rather than sent, so the dialog
        // closes after this callback has returned.
        for (int i = 0; i < n; i++) {
            if (ListText(hList, i, 0) == "Alpha.ini")
                SelectRow(hList, i);
        }
        ::PostMessageA(hDlg, WM_COMMAND, IDOK, 0);
    });
    // The built-in entry must come first; the order of the files is not part of the test and is
    // sorted away.
    std::sort(rows.begin() + 1, rows.end());
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{
                        {"Built In [English]", ""}, {"Alpha.ini", "Alphabetic"}, {"Beta.ini", "Testish"}}));
    EXPECT_EQ(nSelected, nBeta) << "the active file's row is selected";
    EXPECT_TRUE(theApp.m_bUseLngFile);
    EXPECT_EQ(std::string(theApp.m_strLngFile), m_folder + "\\Language\\Alpha.ini");
    // The default of 7 is neither answer, so a value that was never written shows up. The file is
    // stored by bare name, while m_strLngFile holds the full path.
    EXPECT_EQ((int)AfxGetApp()->GetProfileInt("Settings", "UseLngFile", 7), 1);
    EXPECT_EQ(std::string(AfxGetApp()->GetProfileString("Settings", "LngFile")), "Alpha.ini");

    // The default row: the built-in texts again.
    RunSelectLangDlg(m_pMain, [&](HWND hDlg, HWND hList) {
        SelectRow(hList, 0);
        ::PostMessageA(hDlg, WM_COMMAND, IDOK, 0);
    });
    EXPECT_FALSE(theApp.m_bUseLngFile);
    EXPECT_EQ(std::string(theApp.m_strLngFile), "");
    EXPECT_EQ(g_pszLngText, nullptr);
    EXPECT_EQ((int)AfxGetApp()->GetProfileInt("Settings", "UseLngFile", 7), 0);
    EXPECT_EQ(std::string(AfxGetApp()->GetProfileString("Settings", "LngFile")), "Default [English]");
}

TEST_F(LanguageTest, SwitchRebuildsTheMenusWithoutLeavingRecords)
{
    // The frame is shared by the suite, so an earlier test may have made the bar already.
    if (!m_pMain->m_wndMenuBar.m_hWnd) {
        ASSERT_TRUE(m_pMain->CreateMenuBar());
    }
    // The frame's own copy of the main menu comes with the first switch.
    m_pMain->ApplyLanguage();
    CString name;
    GetCommandName(name, ID_FILE_CLOSE_WINDOW);
    EXPECT_EQ(std::string(name), "Close");

    UseLanguage("test.ini");
    m_pMain->ApplyLanguage();
    CMenu* pMain = m_pMain->GetMainMenu();
    ASSERT_NE(pMain, nullptr);
    // Reads the text from the owner-draw record in the item data; an item without one gives an
    // empty string.
    auto record = [](CMenu* pMenu, int nPos) {
        MENUITEMINFOA mii = {};
        mii.cbSize = sizeof(mii);
        mii.fMask = MIIM_DATA;
        ::GetMenuItemInfoA(pMenu->m_hMenu, (UINT)nPos, TRUE, &mii);
        auto* pItem = reinterpret_cast<COwnerDrawItem*>(mii.dwItemData);
        return std::string(pItem && pItem->m_pszText ? pItem->m_pszText : "");
    };
    EXPECT_EQ(record(pMain, 0), "&Dossier");
    EXPECT_EQ(record(pMain->GetSubMenu(2), 0), "&Bars");
    CMenu* pView = pMain->GetSubMenu(2);
    int nLast = (int)pView->GetMenuItemCount() - 1;
    EXPECT_EQ(pView->GetMenuItemID(nLast), (UINT)ID_VIEW_SELECT_LANGUAGE);
    EXPECT_EQ(record(pView, nLast), "&Words...");
    // From &Shut\tCtrl+W the name drops the mnemonic mark and the shortcut after the tab.
    GetCommandName(name, ID_FILE_CLOSE_WINDOW);
    EXPECT_EQ(std::string(name), "Shut");
    GetCommandName(name, 0);
    EXPECT_EQ(std::string(name), "None");

    // Every further switch frees the records of the menus it replaces.
    m_pMain->ApplyLanguage();
    // Temporary wrapper objects, such as those for looked-up submenus, would blur the count, so
    // they are cleared before each reading. The next switch replaces menus of the same language,
    // so freeing as much as it allocates leaves the balance equal.
    AfxDeleteTempMaps();
    long long nBefore = AllocationBalance();
    m_pMain->ApplyLanguage();
    AfxDeleteTempMaps();
    EXPECT_EQ(AllocationBalance(), nBefore);

    UseLanguage(nullptr);
    // Needed for the next test too: TearDown unloads the file but leaves the frame's menus as they
    // are.
    m_pMain->ApplyLanguage();
    EXPECT_EQ(record(m_pMain->GetMainMenu(), 0), "&File");
    GetCommandName(name, ID_FILE_CLOSE_WINDOW);
    EXPECT_EQ(std::string(name), "Close");
}

TEST_F(LanguageTest, CommandComboListsTheMainMenusCommands)
{
    if (!m_pMain->m_wndMenuBar.m_hWnd) {
        ASSERT_TRUE(m_pMain->CreateMenuBar());
    }
    UseLanguage("test.ini");
    m_pMain->ApplyLanguage();
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 200, 200), m_pMain, 4711));
    FillCommandCombo(m_pMain->GetMainMenu(), &combo);
    std::vector<std::string> items = ComboItems(combo.m_hWnd);
    ASSERT_GT(items.size(), 10u);
    EXPECT_EQ(items[0], "None");
    EXPECT_EQ(combo.GetItemData(0), 0u);
    EXPECT_EQ(items[1], "Dossier \\ New \\ Blank Page");
    EXPECT_NE(std::find(items.begin(), items.end(), "Dossier \\ Shut"), items.end());
    EXPECT_NE(std::find(items.begin(), items.end(), "View \\ Bars \\ Status Bar"), items.end());
    combo.DestroyWindow();
    UseLanguage(nullptr);
    m_pMain->ApplyLanguage();
}

} // namespace
