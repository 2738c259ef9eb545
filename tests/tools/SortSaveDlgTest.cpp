// "Auto Sort Save" through its controls, run modally against a temporary
// category root: the rows and the one selected, OK, Auto Save and Sort By
// Date, new and renamed folders and their failures, the file name rebuilt
// from the address or the title, Open and the show-dialog setting.
#include "app/HostFrameTest.h"

#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "pages/ModalScript.h"
#include "res/resource.h"
#include "support/CStringText.h"
#include "support/TempFolder.h"
#include "tools/SortSaveDlg.h"

#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// FakeShellOpen appends to this list as verb, space, file, so "open" on a folder reads "open
// C:\dir". It is shared by the whole process, which is why SetUp empties it before each test.
std::vector<std::string> g_opened;

// SetUp puts this function into CMainFrame::s_pfnShellExecute, so its signature has to stay that
// of the pointer. It reports success without starting anything; the third argument is not
// recorded.
BOOL FakeShellOpen(LPCTSTR lpszVerb, LPCTSTR lpszFile, LPCTSTR)
{
    g_opened.push_back(std::string(lpszVerb) + " " + lpszFile);
    return TRUE;
}

// Carries the search in and out through the single LPARAM of EnumThreadWindows: hExcept goes in,
// hFound stays null until a window matches.
struct FindBoxData {
    HWND hExcept;
    HWND hFound;
};

BOOL CALLBACK FindOtherBox(HWND hWnd, LPARAM lParam)
{
    auto* p = (FindBoxData*)lParam;
    // A class name longer than 15 characters is cut to fit, which does no harm: the cut name still
    // differs from "#32770".
    char cls[16] = "";
    ::GetClassNameA(hWnd, cls, sizeof cls);
    // "#32770" is the system's window class for dialog boxes, message boxes included, so one
    // search finds both the input box and an error message. The visibility test passes over boxes
    // that are hidden or not shown yet.
    if (hWnd != p->hExcept && lstrcmpA(cls, "#32770") == 0 && ::IsWindowVisible(hWnd)) {
        p->hFound = hWnd;
        // FALSE ends the enumeration, so the first match is kept and not overwritten by a later
        // one.
        return FALSE;
    }
    return TRUE;
}

// A visible dialog box of this thread other than hExcept.
HWND OtherBox(HWND hExcept)
{
    FindBoxData find = {hExcept, nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), FindOtherBox, (LPARAM)&find);
    // The enumeration's own return value says nothing useful here, because it is FALSE too when
    // the callback stopped on a match. A null hFound is the answer for "no box".
    return find.hFound;
}

// The text of a message box (its static text control).
std::string BoxText(HWND hBox)
{
    std::string text = CModalScript::ItemText(hBox, 0xFFFF);
    // The second control id is asked only when the first one gave no text.
    return text.empty() ? CModalScript::ItemText(hBox, 100) : text;
}

bool IsFolder(const std::string& path)
{
    DWORD dw = ::GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit too. Without the first
    // comparison a path that does not exist would count as a folder.
    return dw != INVALID_FILE_ATTRIBUTES && (dw & FILE_ATTRIBUTE_DIRECTORY);
}

// Builds the folder name the dialog is expected to use for the current day, in local time and
// padded with zeros: 1 May 2024 gives "2024_05_01", ten characters and the closing zero in a
// buffer of 16.
std::string Today()
{
    SYSTEMTIME st = {};
    ::GetLocalTime(&st);
    char name[16];
    wsprintfA(name, "%04d_%02d_%02d", st.wYear, st.wMonth, st.wDay);
    return name;
}

} // namespace

// Keeps the temporary root, the settings to restore and the handles of the boxes on screen. A test
// fills the dialog's fields, calls Run with its steps, and checks the fields and the disk
// afterwards. The steps execute while DoModal is still running and find their windows through
// m_hDlg and m_hBox.
class SortSaveDlgTest : public HostFrameTest {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        ASSERT_TRUE(MakeTempFolder("kvsortsave", m_folder));
        // Only the path is formed here. The folder itself is left to MakeFolders or to the dialog,
        // so a test can start with no root at all.
        m_root = m_folder + "\\Sort";
        m_strOldRoot = theApp.m_strDefaultDirSort;
        // The setting ends with a backslash while m_root does not. The Open test relies on this:
        // the root is expected with its backslash, a category folder without one.
        theApp.m_strDefaultDirSort = (m_root + "\\").c_str();
        m_bOldShow = m_pMain->m_bShowSortSaveDlg;
        m_pfnOldShell = CMainFrame::s_pfnShellExecute;
        // From here on Open adds to g_opened instead of launching a window.
        CMainFrame::s_pfnShellExecute = FakeShellOpen;
        g_opened.clear();
    }
    void TearDown() override
    {
        // The shell pointer, the show-dialog setting and the sort root reach beyond this fixture,
        // so they get their old values back before the folder they pointed to is removed.
        CMainFrame::s_pfnShellExecute = m_pfnOldShell;
        m_pMain->m_bShowSortSaveDlg = m_bOldShow;
        theApp.m_strDefaultDirSort = m_strOldRoot;
        RemoveTree(m_folder);
    }

    void MakeFolders(const std::vector<std::string>& names)
    {
        ::CreateDirectoryA(m_root.c_str(), nullptr);
        // The result of making the root, just above, is ignored because the root may exist
        // already, as after a dialog that made it. A failed ASSERT in the loop leaves only this
        // helper, not the calling test.
        for (const std::string& name : names)
            ASSERT_TRUE(::CreateDirectoryA((m_root + "\\" + name).c_str(), nullptr)) << name;
    }
    // The root's folders in the order the file system lists them.
    std::vector<std::string> Listed()
    {
        std::vector<std::string> names;
        WIN32_FIND_DATAA fd;
        HANDLE h = ::FindFirstFileA((m_root + "\\*").c_str(), &fd);
        // A root that is missing gives an empty list, not a failure.
        if (h == INVALID_HANDLE_VALUE)
            return names;
        // FindFirstFile has already filled fd with an entry, so the body has to run once before
        // FindNextFile replaces it.
        do {
            std::string name = fd.cFileName;
            // "." and ".." carry the directory attribute as well and have to be dropped by name.
            if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..")
                names.push_back(name);
        } while (::FindNextFileA(h, &fd));
        ::FindClose(h);
        return names;
    }

    // Looked up again on each call, because a test may run several dialogs and m_hDlg changes with
    // each of them.
    HWND List() { return ::GetDlgItem(m_hDlg, IDC_SORTSAVE_LIST); }
    // Reads column 0 from top to bottom, so comparing with Listed checks the order as well as the
    // names.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int i = 0; i < ListView_GetItemCount(List()); i++) {
            char text[MAX_PATH] = "";
            ListView_GetItemText(List(), i, 0, text, sizeof text);
            rows.push_back(text);
        }
        return rows;
    }
    // Starting at -1 makes the search include row 0. The result is -1 when no row is selected.
    int Selected() { return ListView_GetNextItem(List(), -1, LVNI_SELECTED); }
    void Select(int nRow)
    {
        // Index -1 addresses all rows at once, so the old selection goes first. Select(-1) stops
        // after this and leaves the list with no selected row.
        ListView_SetItemState(List(), -1, 0, LVIS_SELECTED);
        if (nRow >= 0)
            ListView_SetItemState(List(), nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    std::string SelectedText()
    {
        int n = Selected();
        // The check comes first because Rows cannot be indexed with -1. An empty string therefore
        // means "nothing selected".
        return n < 0 ? std::string() : Rows()[n];
    }
    std::string FileName() { return CModalScript::ItemText(m_hDlg, IDC_SORTSAVE_FILE_NAME); }
    bool Checked(int nId) { return ::IsDlgButtonChecked(m_hDlg, nId) == BST_CHECKED; }
    // A click on a check box as the user makes it: the state flips, then the notification.
    void ClickCheck(int nId)
    {
        ::SendDlgItemMessageA(m_hDlg, nId, BM_SETCHECK, Checked(nId) ? BST_UNCHECKED : BST_CHECKED, 0);
        ::SendMessageA(m_hDlg, WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), (LPARAM)::GetDlgItem(m_hDlg, nId));
    }

    // Steps that answer a box the dialog opens: the input box with typed
    // (nullptr: cancelled), recording what it offered.
    void AnswerInput(CModalScript& script, const char* typed, std::string* pOffered = nullptr)
    {
        // The condition also stores the box it found, and the two lambdas that follow work on that
        // handle. The dialog itself is excluded, being a box of the same class.
        script.Then([this] { return (m_hBox = OtherBox(m_hDlg)) != nullptr; },
                    [this, typed, pOffered] {
                        // Read before anything is typed, since SetDlgItemText below replaces the
                        // text the dialog offered.
                        if (pOffered)
                            *pOffered = CModalScript::ItemText(m_hBox, IDC_INPUT_TEXT);
                        // An empty string is still an answer: it clears the field and presses OK.
                        // Only nullptr leaves the text alone and presses Cancel.
                        if (typed)
                            ::SetDlgItemTextA(m_hBox, IDC_INPUT_TEXT, typed);
                        CModalScript::Click(m_hBox, typed ? IDOK : IDCANCEL);
                    });
        // Waits until the box is destroyed. Otherwise the next step that looks for a box could
        // find this one again while it is closing.
        script.Then([this] { return !::IsWindow(m_hBox); }, [] {});
    }
    // A message box the dialog shows: its text is kept, OK pressed.
    void AnswerMessage(CModalScript& script, std::string* pText)
    {
        // The text has to be copied before OK is pressed, because the control is gone with the
        // box.
        script.Then([this] { return (m_hBox = OtherBox(m_hDlg)) != nullptr; },
                    [this, pText] {
                        *pText = BoxText(m_hBox);
                        CModalScript::Click(m_hBox, IDOK);
                    });
        script.Then([this] { return !::IsWindow(m_hBox); }, [] {});
    }

    // Runs the dialog modally: the first step waits for it, then the steps
    // given run; the result of DoModal.
    INT_PTR Run(CSortSaveDlg& dlg, const std::function<void(CModalScript&)>& steps)
    {
        // Forgets the window of an earlier Run, so no step can work on a dialog that has ended.
        m_hDlg = nullptr;
        HWND hMain = m_pMain->m_hWnd;
        CModalScript script;
        // This step has to stay first: the helpers above use m_hDlg and have no window until the
        // box owned by the main frame is found.
        script.Then([this, hMain] { return (m_hDlg = CModalScript::FindOwnedBox(hMain)) != nullptr; }, [] {});
        // Only queues the steps. They run later, inside DoModal, so the test's locals they capture
        // by reference are still alive.
        steps(script);
        // Has to come before DoModal, which does not return until the dialog has closed.
        script.Start();
        INT_PTR nResult = dlg.DoModal();
        // If the dialog ends too early, the remaining steps and their expectations never run.
        // Without this check such a test would pass in silence.
        EXPECT_TRUE(script.Finished()) << "steps run: " << script.StepsRun();
        EXPECT_FALSE(script.TimedOut());
        return nResult;
    }

    // m_folder is what TearDown removes. m_root lies one level below it, so a folder that climbed
    // out of the root can be looked for beside it.
    std::string m_folder, m_root;
    CString m_strOldRoot;
    BOOL m_bOldShow = TRUE;
    BOOL (*m_pfnOldShell)(LPCTSTR, LPCTSTR, LPCTSTR) = nullptr;
    HWND m_hDlg = nullptr;
    // The box opened by the dialog that is being answered now; the Answer helpers set it anew for
    // each box.
    HWND m_hBox = nullptr;
};

TEST_F(SortSaveDlgTest, RowsAreTheRootsFoldersWithTheCategorySelectedAndOkTakesTheSelectedRow)
{
    // "News" and "news2" differ in case and length, so a match by prefix would show up as a wrong
    // selection.
    MakeFolders({"Work", "News", "news2", "Alpha"});
    ASSERT_TRUE(::CloseHandle(::CreateFileA((m_root + "\\page.htm").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0,
                                            nullptr)));
    // The check box has to show this setting, and FALSE differs from the ticked name-by-title box,
    // so mixing up the two would be noticed.
    m_pMain->m_bShowSortSaveDlg = FALSE;
    CSortSaveDlg dlg(m_pMain);
    // The fields set before Run are the dialog's input, and the same fields carry its result after
    // OK.
    dlg.m_strCategory = "News";
    dlg.m_strFileName = "page.htm";
    dlg.m_bNameByTitle = TRUE;
    INT_PTR nResult = Run(dlg, [&](CModalScript& script) {
        script.Then([&] {
            // The order counts here: the rows are expected as the file system lists the folders,
            // not sorted by name.
            EXPECT_EQ(Rows(), Listed());
            EXPECT_EQ(Rows().size(), 4u) << "the file is no row";
            EXPECT_EQ(SelectedText(), "News");
            EXPECT_EQ(ListView_GetNextItem(List(), -1, LVNI_FOCUSED), Selected());
            EXPECT_TRUE(ListView_GetExtendedListViewStyle(List()) & LVS_EX_FULLROWSELECT);
            EXPECT_FALSE(Checked(IDC_SORTSAVE_SHOW_DIALOG));
            EXPECT_TRUE(Checked(IDC_SORTSAVE_NAME_BY_TITLE));
            EXPECT_EQ(FileName(), "page.htm");

            // OK without a row keeps the dialog open.
            Select(-1);
            CModalScript::Click(m_hDlg, IDOK);
        });
        // The check has a step of its own, so it comes after the step with the click has finished.
        script.Then([&] {
            EXPECT_TRUE(::IsWindowVisible(m_hDlg)) << "OK without a selected row ended the dialog";
            Select(0);
            ::SetDlgItemTextA(m_hDlg, IDC_SORTSAVE_FILE_NAME, "edited.htm");
            CModalScript::Click(m_hDlg, IDOK);
        });
    });
    EXPECT_EQ(nResult, IDOK);
    // The expected name is taken from the disk, because which folder is in row 0 depends on the
    // file system.
    EXPECT_EQ(Text(dlg.m_strCategory), Listed()[0]);
    EXPECT_EQ(Text(dlg.m_strFileName), "edited.htm");

    // A category without a folder selects the first row; a double click chooses the row.
    CSortSaveDlg other(m_pMain);
    // The folder is called "News". On disk the two names would mean the same folder, but the
    // selection compares exact text and falls back to row 0.
    other.m_strCategory = "news";
    nResult = Run(other, [&](CModalScript& script) {
        script.Then([&] {
            EXPECT_EQ(Selected(), 0) << "the match is exact";
            Select(2);
            // The double click is imitated by the notification a list view sends its parent. iItem
            // agrees with the row selected above, so the result is the same whichever of the two
            // the dialog reads.
            NMITEMACTIVATE click = {};
            click.hdr.hwndFrom = List();
            click.hdr.idFrom = IDC_SORTSAVE_LIST;
            click.hdr.code = NM_DBLCLK;
            click.iItem = 2;
            ::SendMessageA(m_hDlg, WM_NOTIFY, IDC_SORTSAVE_LIST, (LPARAM)&click);
        });
    });
    EXPECT_EQ(nResult, IDOK);
    EXPECT_EQ(Text(other.m_strCategory), Listed()[2]);
}

TEST_F(SortSaveDlgTest, AMissingRootIsMadeAndAFullOneListsItsFirst511Folders)
{
    // MakeFolders has not been called, so the root can only come from the dialog opening.
    CSortSaveDlg empty(m_pMain);
    Run(empty, [&](CModalScript& script) {
        script.Then([&] {
            EXPECT_TRUE(IsFolder(m_root));
            EXPECT_TRUE(Rows().empty());
            CModalScript::Click(m_hDlg, IDCANCEL);
        });
    });

    std::vector<std::string> names;
    // 600 is comfortably above the 511 rows the list is expected to hold.
    for (int i = 0; i < 600; i++)
        names.push_back("f" + std::to_string(i));
    MakeFolders(names);
    std::vector<std::string> listed = Listed();
    // Checked before the cut: if some folders were missing, resize could fill the list up with
    // empty names.
    ASSERT_EQ(listed.size(), 600u);
    // Keeps the first 511 in the order of the file system. That need not be f0 to f510.
    listed.resize(511);
    CSortSaveDlg full(m_pMain);
    // No folder has this name, so the first row has to be selected in a full list too.
    full.m_strCategory = "zzz";
    Run(full, [&](CModalScript& script) {
        script.Then([&] {
            EXPECT_EQ(Rows(), listed);
            EXPECT_EQ(Selected(), 0);
            CModalScript::Click(m_hDlg, IDCANCEL);
        });
    });
    // By name: a walk of each empty folder would cost seconds under Wine.
    for (const std::string& name : names)
        ::RemoveDirectoryA((m_root + "\\" + name).c_str());
}

TEST_F(SortSaveDlgTest, AutoSaveEndsWithNoCategoryAndSortByDateChoosesTheDateFolder)
{
    MakeFolders({"Work"});
    CSortSaveDlg dlg(m_pMain);
    dlg.m_strCategory = "Work";
    dlg.m_strFileName = "page.htm";
    INT_PTR nResult = Run(dlg, [&](CModalScript& script) {
        script.Then([&] {
            ::SetDlgItemTextA(m_hDlg, IDC_SORTSAVE_FILE_NAME, "mine.htm");
            // The typed name has to arrive although this button, not OK, ends the dialog.
            CModalScript::Click(m_hDlg, IDC_SORTSAVE_AUTO_SAVE);
        });
    });
    EXPECT_EQ(nResult, IDOK);
    // "Work" was given and selected, so the empty string shows that the category was cleared. For
    // AutoSaveFolder an empty category means the default folder instead of the sort root.
    EXPECT_EQ(Text(dlg.m_strCategory), "");
    EXPECT_EQ(Text(dlg.m_strFileName), "mine.htm");

    // The date is taken before and after the dialog. If midnight passes in between, either day is
    // accepted.
    std::string before = Today();
    CSortSaveDlg dated(m_pMain);
    dated.m_strCategory = "Work";
    nResult = Run(dated, [&](CModalScript& script) {
        script.Then([&] { CModalScript::Click(m_hDlg, IDC_SORTSAVE_SORT_BY_DATE); });
    });
    std::string after = Today();
    EXPECT_EQ(nResult, IDOK);
    std::string chosen = Text(dated.m_strCategory);
    EXPECT_TRUE(chosen == before || chosen == after) << chosen;
    // Choosing the date also makes the folder, as the root held only "Work" before.
    EXPECT_TRUE(IsFolder(m_root + "\\" + chosen));

    // A second time the row is there already: it is chosen, no other is made.
    CSortSaveDlg again(m_pMain);
    again.m_strCategory = "Work";
    nResult = Run(again, [&](CModalScript& script) {
        script.Then([&] { CModalScript::Click(m_hDlg, IDC_SORTSAVE_SORT_BY_DATE); });
    });
    EXPECT_EQ(nResult, IDOK);
    EXPECT_EQ(Text(again.m_strCategory), chosen);
    // "Work" and the date folder. A third entry would mean the second run made another one.
    EXPECT_EQ(Listed().size(), 2u);
}

TEST_F(SortSaveDlgTest, NewFoldersAreMadeSafeMatchedWithoutCaseAndSelected)
{
    // In an empty list the name keeps its case.
    CSortSaveDlg first(m_pMain);
    // Starts with a text the dialog does not offer, so the empty string checked later proves the
    // input box was really read.
    std::string offered = "unset";
    Run(first, [&](CModalScript& script) {
        script.Then([&] { CModalScript::Click(m_hDlg, IDC_SORTSAVE_NEW); });
        AnswerInput(script, "News", &offered);
        script.Then([&] {
            EXPECT_EQ(Rows(), (std::vector<std::string>{"News"}));
            EXPECT_EQ(SelectedText(), "News");
            // The dialog is cancelled on purpose: the folder is made when the input box is
            // answered, and Cancel does not take it back.
            CModalScript::Click(m_hDlg, IDCANCEL);
        });
    });
    EXPECT_EQ(offered, "");
    EXPECT_EQ(Listed(), (std::vector<std::string>{"News"}));

    // RemoveDirectory works on an empty folder only. The root itself stays, which MakeFolders
    // accepts.
    ASSERT_TRUE(::RemoveDirectoryA((m_root + "\\News").c_str()));
    MakeFolders({"Work"});
    CSortSaveDlg dlg(m_pMain);
    Run(dlg, [&](CModalScript& script) {
        // With rows the name is lower-cased.
        script.Then([&] { CModalScript::Click(m_hDlg, IDC_SORTSAVE_NEW); });
        AnswerInput(script, "News");
        script.Then([&] {
            // The new row goes to the end of the list and is not sorted in.
            EXPECT_EQ(Rows(), (std::vector<std::string>{"Work", "news"}));
            EXPECT_EQ(SelectedText(), "news");
            CModalScript::Click(m_hDlg, IDC_SORTSAVE_NEW);
        });
        // A name matching a row without case selects that row.
        AnswerInput(script, "WORK");
        script.Then([&] {
            // Still two rows: "WORK" led to the row "Work" and added none.
            EXPECT_EQ(Rows().size(), 2u);
            EXPECT_EQ(SelectedText(), "Work");
            CModalScript::Click(m_hDlg, IDC_SORTSAVE_NEW);
        });
        // Characters no file name may hold become '_'.
        AnswerInput(script, "a/b");
        script.Then([&] {
            EXPECT_EQ(SelectedText(), "a_b");
            CModalScript::Click(m_hDlg, IDC_SORTSAVE_NEW);
        });
        // The parent folder is no category.
        AnswerInput(script, "..");
        // ".." below the root would be m_folder itself, so it may not turn up as a row whatever
        // the dialog makes of the answer.
        script.Then([&] {
            for (const std::string& row : Rows())
                EXPECT_NE(row, "..");
            CModalScript::Click(m_hDlg, IDC_SORTSAVE_NEW);
        });
        // With its separators replaced this is the single name ".._.._escaped". Taken literally it
        // would lead two levels up, to a folder beside m_folder.
        AnswerInput(script, "..\\..\\escaped");
        script.Then([&] { CModalScript::Click(m_hDlg, IDC_SORTSAVE_NEW); });
        // A cancelled or empty answer changes nothing.
        AnswerInput(script, nullptr);
        script.Then([&] { CModalScript::Click(m_hDlg, IDC_SORTSAVE_NEW); });
        AnswerInput(script, "");
        script.Then([&] {
            // Both lists are sorted first, because new rows are appended in the order they were
            // made while the disk has an order of its own. Equal lists mean that each row has a
            // folder and no folder lacks a row.
            std::vector<std::string> rows = Rows(), listed = Listed();
            std::sort(rows.begin(), rows.end());
            std::sort(listed.begin(), listed.end());
            EXPECT_EQ(rows, listed);
            CModalScript::Click(m_hDlg, IDCANCEL);
        });
    });
    EXPECT_TRUE(IsFolder(m_root + "\\news"));
    EXPECT_TRUE(IsFolder(m_root + "\\a_b"));
    EXPECT_TRUE(IsFolder(m_root + "\\.._.._escaped"));
    // The two places "escaped" would land if one or two of the ".." steps were followed.
    EXPECT_FALSE(IsFolder(m_folder + "\\escaped"));
    EXPECT_FALSE(IsFolder(m_folder + "\\..\\escaped"));
    // "a/b" read as a path would need a folder "a" with "b" inside it.
    EXPECT_FALSE(IsFolder(m_root + "\\a"));
}

TEST_F(SortSaveDlgTest, AFolderThatCannotBeMadeIsToldAndGetsNoRow)
{
    MakeFolders({"Work"});
    // A file of that name stands where the folder would go.
    ASSERT_TRUE(::CloseHandle(::CreateFileA((m_root + "\\blocked").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0,
                                            nullptr)));
    CSortSaveDlg dlg(m_pMain);
    std::string told;
    Run(dlg, [&](CModalScript& script) {
        script.Then([&] { CModalScript::Click(m_hDlg, IDC_SORTSAVE_NEW); });
        // The list has a row, so the name is lower-cased to "blocked", the name of the file in the
        // way.
        AnswerInput(script, "Blocked");
        // AnswerInput ends by waiting for the input box to go, so the box found here is the error
        // message.
        AnswerMessage(script, &told);
        script.Then([&] {
            EXPECT_EQ(Rows(), (std::vector<std::string>{"Work"}));
            EXPECT_EQ(SelectedText(), "Work");
            CModalScript::Click(m_hDlg, IDCANCEL);
        });
    });
    // The search minds the case: the message has to name the folder as it was tried, "blocked",
    // not as it was typed.
    EXPECT_NE(told.find("blocked"), std::string::npos) << told;
}

TEST_F(SortSaveDlgTest, RenameMovesTheFolderAndRelabelsTheRowOnlyWhenTheMoveWorked)
{
    MakeFolders({"Old", "Taken", "Held"});
    // Opened without sharing and kept open until the dialog has ended, so the rename of "Held"
    // happens with a file in use.
    HANDLE hHeld = ::CreateFileA((m_root + "\\Held\\open.htm").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
    // Taken before any rename. Rows are relabelled in place, so rowOf("Old") still gives the right
    // row when its text has become "New_1".
    std::vector<std::string> rows = Listed();
    auto rowOf = [&](const std::string& name) {
        for (size_t i = 0; i < rows.size(); i++) {
            if (rows[i] == name)
                return (int)i;
        }
        return -1;
    };
    CSortSaveDlg dlg(m_pMain);
    std::string offered, toldTaken;
    Run(dlg, [&](CModalScript& script) {
        script.Then([&] {
            Select(rowOf("Old"));
            CModalScript::Click(m_hDlg, IDC_SORTSAVE_RENAME);
        });
        // The colon becomes '_', while the capital stays: a rename does not lower-case the name as
        // New does in a list with rows.
        AnswerInput(script, "New:1", &offered);
        script.Then([&] {
            EXPECT_EQ(Rows()[rowOf("Old")], "New_1");
            // Onto a name that has a row: the move fails, the row stays.
            Select(rowOf("Taken"));
            CModalScript::Click(m_hDlg, IDC_SORTSAVE_RENAME);
        });
        AnswerInput(script, "New_1");
        AnswerMessage(script, &toldTaken);
        script.Then([&] {
            // The row changes only after the move has worked, so a refused name leaves the old
            // label.
            EXPECT_EQ(Rows()[rowOf("Taken")], "Taken");
            // A folder with a file open inside it.
            Select(rowOf("Held"));
            CModalScript::Click(m_hDlg, IDC_SORTSAVE_RENAME);
        });
        AnswerInput(script, "Moved");
        script.Then([&] {
            // Wine moves a folder with a file open inside it (Windows
            // refuses, which is the failure above): the row follows the disk.
            EXPECT_TRUE(IsFolder(m_root + "\\Moved"));
            EXPECT_EQ(Rows()[rowOf("Held")], "Moved");
            // No row selected: nothing is asked.
            Select(-1);
            CModalScript::Click(m_hDlg, IDC_SORTSAVE_RENAME);
        });
        script.Then([&] {
            // Looked for in a later step, so a box opened by the click would be on screen by now.
            EXPECT_EQ(OtherBox(m_hDlg), nullptr);
            CModalScript::Click(m_hDlg, IDCANCEL);
        });
    });
    ::CloseHandle(hHeld);
    EXPECT_EQ(offered, "Old");
    EXPECT_TRUE(IsFolder(m_root + "\\New_1"));
    EXPECT_FALSE(IsFolder(m_root + "\\Old"));
    EXPECT_TRUE(IsFolder(m_root + "\\Taken"));
    // The message names the folder that could not be moved, not only the name it should have got.
    EXPECT_NE(toldTaken.find("Taken"), std::string::npos) << toldTaken;
}

TEST_F(SortSaveDlgTest, NameByPageTitleRebuildsTheFileNameFromTheTitleAndBackFromTheAddress)
{
    MakeFolders({"Work"});
    CSortSaveDlg dlg(m_pMain);
    // The query and ".php" are both dropped for the name: "page.php?id=3" gives "page.htm".
    dlg.m_strUrl = "http://host/dir/page.php?id=3";
    dlg.m_strTitle = "My Page";
    dlg.m_strFileName = "page.htm";
    dlg.m_bNameByTitle = FALSE;
    INT_PTR nResult = Run(dlg, [&](CModalScript& script) {
        script.Then([&] {
            // ClickCheck flips the box, so the clicks alternate between title and address. The
            // name is rebuilt at once, without waiting for OK.
            ClickCheck(IDC_SORTSAVE_NAME_BY_TITLE);
            EXPECT_EQ(FileName(), "My Page.htm");
            ClickCheck(IDC_SORTSAVE_NAME_BY_TITLE);
            EXPECT_EQ(FileName(), "page.htm");
            // The extension the user typed is kept either way.
            ::SetDlgItemTextA(m_hDlg, IDC_SORTSAVE_FILE_NAME, "other.html");
            ClickCheck(IDC_SORTSAVE_NAME_BY_TITLE);
            EXPECT_EQ(FileName(), "My Page.html");
            ClickCheck(IDC_SORTSAVE_NAME_BY_TITLE);
            EXPECT_EQ(FileName(), "page.html");
            // The fifth click leaves the box ticked, which is why the result is the title's name
            // and m_bNameByTitle is TRUE.
            ClickCheck(IDC_SORTSAVE_NAME_BY_TITLE);
            CModalScript::Click(m_hDlg, IDOK);
        });
    });
    EXPECT_EQ(nResult, IDOK);
    EXPECT_EQ(Text(dlg.m_strFileName), "My Page.html");
    EXPECT_TRUE(dlg.m_bNameByTitle);
    EXPECT_EQ(Text(dlg.m_strUrl), "http://host/dir/page.php?id=3");

    // A title that is an address is the whole name.
    CSortSaveDlg address(m_pMain);
    address.m_strUrl = "http://host/a/b.html";
    // The same text as the address. It goes into the field unchanged, with no extension added and
    // no character replaced; going back to the address gives "b.html" again.
    address.m_strTitle = "http://host/a/b.html";
    address.m_strFileName = "b.html";
    Run(address, [&](CModalScript& script) {
        script.Then([&] {
            ClickCheck(IDC_SORTSAVE_NAME_BY_TITLE);
            EXPECT_EQ(FileName(), "http://host/a/b.html");
            ClickCheck(IDC_SORTSAVE_NAME_BY_TITLE);
            EXPECT_EQ(FileName(), "b.html");
            CModalScript::Click(m_hDlg, IDCANCEL);
        });
    });
}

TEST_F(SortSaveDlgTest, ShowDialogFlipsTheSettingAtOnceAndOpenShowsTheFolder)
{
    MakeFolders({"Work"});
    m_pMain->m_bShowSortSaveDlg = TRUE;
    CSortSaveDlg dlg(m_pMain);
    dlg.m_strCategory = "Work";
    INT_PTR nResult = Run(dlg, [&](CModalScript& script) {
        script.Then([&] {
            EXPECT_TRUE(Checked(IDC_SORTSAVE_SHOW_DIALOG));
            ClickCheck(IDC_SORTSAVE_SHOW_DIALOG);
            EXPECT_FALSE(m_pMain->m_bShowSortSaveDlg);
            EXPECT_FALSE(Checked(IDC_SORTSAVE_SHOW_DIALOG));
            ClickCheck(IDC_SORTSAVE_SHOW_DIALOG);
            EXPECT_TRUE(m_pMain->m_bShowSortSaveDlg);
            // The third flip leaves the setting off, different from the start, so the check after
            // Cancel can tell whether it was put back.
            ClickCheck(IDC_SORTSAVE_SHOW_DIALOG);

            CModalScript::Click(m_hDlg, IDC_SORTSAVE_OPEN);
        });
        script.Then([&] {
            // With no row selected Open shows the root itself, written as in the setting with its
            // closing backslash.
            Select(-1);
            CModalScript::Click(m_hDlg, IDC_SORTSAVE_OPEN);
        });
        script.Then([&] { CModalScript::Click(m_hDlg, IDCANCEL); });
    });
    EXPECT_EQ(nResult, IDCANCEL);
    EXPECT_FALSE(m_pMain->m_bShowSortSaveDlg) << "Cancel keeps the flipped setting";
    // Comparing the whole list also proves that two clicks on Open made exactly two calls.
    EXPECT_EQ(g_opened, (std::vector<std::string>{"open " + m_root + "\\Work", "open " + m_root + "\\"}));
}
