// The Save, Download and Ftp URL option pages: each control exchanges with
// its member, the "..." buttons go through the faked pickers, the Download
// page lists the managers of a DownManager.ini of the test and stores the
// choice in it on OK (through the real host) and not on Cancel, and Edit...
// hands the file to the shell.
#include "app/HostFrameTest.h"

#include "app/Language.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "app/Utility.h"
#include "base/IniProfile.h"
#include "options/OptionsDlg.h"
#include "options/PageTestHelpers.h"
#include "options/SavePages.h"
#include "pages/ModalScript.h"
#include "res/resource.h"
#include "support/CStringText.h"
#include "support/TempFolder.h"
#include "win/CommonDialogs.h"

#include <commctrl.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace pagetest;

// Gives -1 (CB_ERR) when nothing is selected, which the tests use to recognise a value without an
// entry.
int ComboSelection(CWnd& page, int nID)
{
    return (int)::SendDlgItemMessageA(page.m_hWnd, nID, CB_GETCURSEL, 0, 0);
}

// CB_SETCURSEL sends the page no change notification, so a member follows only at the next
// UpdateData(TRUE) or at OK.
void SelectCombo(CWnd& page, int nID, int nIndex)
{
    ::SendDlgItemMessageA(page.m_hWnd, nID, CB_SETCURSEL, (WPARAM)nIndex, 0);
}

// Binary mode keeps the line ends, so whole files can be compared byte for byte with kManagers. A
// missing file reads as "".
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The longest text among a box's children: its message.
BOOL CALLBACK KeepLongText(HWND hWnd, LPARAM lParam)
{
    // Texts over 399 characters are cut.
    char text[400] = "";
    ::GetWindowTextA(hWnd, text, sizeof(text));
    auto* pText = (std::string*)lParam;
    // Button captions are shorter than the message, so the longest text wins. Because only a
    // longer text replaces the old one, the caller's string has to start empty.
    if (std::strlen(text) > pText->size())
        *pText = text;
    // Goes on through all the children, since a longer text may still follow.
    return TRUE;
}

// Carries the result out of the enumeration through its LPARAM.
struct BoxSearch {
    HWND hFound;
};

BOOL CALLBACK FindMessageBox(HWND hWnd, LPARAM lParam)
{
    char szClass[16] = "";
    ::GetClassNameA(hWnd, szClass, sizeof szClass);
    // The options host is a "#32770" dialog too, but it has a permanent CWnd in the handle map,
    // which a system message box has not. Without that test the host itself would be taken for the
    // box.
    if (lstrcmpA(szClass, "#32770") != 0 || !::IsWindowVisible(hWnd) || CWnd::FromHandlePermanent(hWnd))
        return TRUE;
    ((BoxSearch*)lParam)->hFound = hWnd;
    return FALSE;
}

// A visible box of the thread that is no dialog of the program's own
// classes: a message box.
HWND MessageBoxShown()
{
    BoxSearch search = {nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), FindMessageBox, (LPARAM)&search);
    return search.hFound;
}

// Answers the message box and keeps its message.
void AnswerMessageBox(std::string& told)
{
    // Call it only once MessageBoxShown has found a box, as the script steps do: with a null
    // parent, EnumChildWindows would go through the top-level windows instead. The answer is
    // posted, so the box may still be open when this returns.
    HWND h = MessageBoxShown();
    ::EnumChildWindows(h, KeepLongText, (LPARAM)&told);
    ::PostMessageA(h, WM_COMMAND, IDOK, 0);
}

// Each entry serves a case: Getter is the choice in the file, Empty One has no template, Fetcher
// is the one to change to, and number 5 lies behind the missing N4, so it is never listed. As
// "None" takes index 0 in the list, a manager's list index equals its number.
const char kManagers[] =
    "[DownManager]\r\n"
    "N1=Getter\r\n"
    "S1=<script>get(\"%URL%\");\\nlog();</script>\r\n"
    "N2=Empty One\r\n"
    "S2=\r\n"
    "N3=Fetcher\r\n"
    "S3=<script>fetch(\"%URL%\");</script>\r\n"
    "N5=After A Gap\r\n"
    "ManagerIndex=1\r\n"
    "MonitorFileType=.ZIP;.RAR\r\n";

// The pages are children of a plain window, or shown in the real host; the
// test frame is g_pMainFrame and the user folder is a folder of the test.
class SavePagesTest : public HostFrameTest {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        ASSERT_TRUE(MakeTempFolder("kv-savepages", m_folder));
        // The user folder, the frame's choice and the three function pointers outlive a test, so
        // they are saved here and put back in TearDown.
        m_strOldUserDir = theApp.m_strUserDir;
        // The folder ends in a backslash, so that a file name can follow it directly; the page
        // then works on m_strFile.
        theApp.m_strUserDir = (m_folder + "\\").c_str();
        m_strFile = m_folder + "\\DownManager.ini";
        m_nOldIndex = m_pMain->m_nManagerIndex;
        m_strOldScript = m_pMain->m_strDownManagerScript;
        m_strOldTypes = m_pMain->m_strMonitorFileType;
        m_pfnOldBrowse = g_pfnBrowseForFolder;
        m_pfnOldShell = CMainFrame::s_pfnShellExecute;
        m_pfnOldFileDialog = CFtpProp::s_pfnRunFileDialog;
        // The pages' parent is visible, so that a page in it can be shown and take the focus.
        ASSERT_TRUE(m_owner.CreateEx(0, nullptr, "options", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600, 500,
                                     nullptr, nullptr));
    }
    void TearDown() override
    {
        // The windows go while the fakes and the test folder are still in place; only then is the
        // shared state put back.
        m_owner.DestroyWindow();
        g_pfnBrowseForFolder = m_pfnOldBrowse;
        CMainFrame::s_pfnShellExecute = m_pfnOldShell;
        CFtpProp::s_pfnRunFileDialog = m_pfnOldFileDialog;
        m_pMain->m_nManagerIndex = m_nOldIndex;
        m_pMain->m_strDownManagerScript = m_strOldScript;
        m_pMain->m_strMonitorFileType = m_strOldTypes;
        theApp.m_strUserDir = m_strOldUserDir;
        // Flushed before the deletion, because the folder can be removed only when no file is left
        // in it.
        IniFlush(nullptr);
        ::DeleteFileA(m_strFile.c_str());
        ::RemoveDirectoryA(m_folder.c_str());
    }
    void Open(CSAPrefsSubDlg& page)
    {
        // The page takes its members, and the Download page also the file's managers and the
        // frame's choice, when it is created. Set the members and call WriteManagers and SetChoice
        // before this.
        ASSERT_TRUE(page.Create(page.GetTemplateID(), &m_owner));
        page.ShowWindow(SW_SHOW);
    }
    void WriteManagers(const std::string& bytes)
    {
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the profile engine is told to read again.
        std::ofstream(m_strFile, std::ios::binary) << bytes;
        // The profile engine reads the file again.
        IniWritePrivateProfileString(nullptr, nullptr, nullptr, m_strFile.c_str());
    }
    void SetChoice(int nIndex, const char* pszScript, const char* pszTypes)
    {
        // Changes the frame only, never the file, so a test can let the two differ and see which
        // of them a page used.
        m_pMain->m_nManagerIndex = nIndex;
        m_pMain->m_strDownManagerScript = pszScript;
        m_pMain->m_strMonitorFileType = pszTypes;
    }
    // Runs the host on the page; act runs inside its loop once it shows.
    INT_PTR RunHost(CSAPrefsSubDlg& page, const std::function<void(COptionsDlg&)>& act)
    {
        COptionsDlg host(m_pMain);
        host.AddPage(page, "Download");
        CModalScript script;
        // Waits for the host to be visible and for the page's window to exist, since act reads and
        // clicks the page's controls.
        script.Then([&] { return host.m_hWnd && ::IsWindowVisible(host.m_hWnd) && page.m_hWnd; },
                    [&] { act(host); });
        // Has to start before DoModal, which does not return until a step of the script has closed
        // the host.
        script.Start();
        INT_PTR nResult = host.DoModal();
        script.Stop();
        // A script that did not finish means that act never ran and its checks were never made,
        // which must not pass unnoticed.
        EXPECT_TRUE(script.Finished()) << script.StepsRun();
        EXPECT_FALSE(script.TimedOut());
        return nResult;
    }

    std::string m_folder;
    std::string m_strFile;
    CString m_strOldUserDir;
    int m_nOldIndex = 0;
    CString m_strOldScript;
    CString m_strOldTypes;
    // The hook types have to match the globals exactly, since plain function pointers are saved
    // and put back.
    BOOL (*m_pfnOldBrowse)(CWnd*, CString&) = nullptr;
    BOOL (*m_pfnOldShell)(LPCTSTR, LPCTSTR, LPCTSTR) = nullptr;
    INT_PTR (*m_pfnOldFileDialog)(CFileDialog&) = nullptr;
    CWnd m_owner;
};

// ---- Save

// The picker's answer for the next call, and what it was handed.
struct Picker {
    // The hook is a plain function pointer and can carry no state, so answer and record are
    // static. They last from one test to the next; each test sets what it needs.
    static inline BOOL bPick = TRUE;
    static inline CString strAnswer;
    static inline std::vector<std::string> calls;
    static BOOL Browse(CWnd* owner, CString& folder)
    {
        // Records the folder the page offered as the starting point, and marks a call that came
        // without an owner window.
        calls.push_back(Text(folder) + (owner ? "" : " (no owner)"));
        // On a cancel the folder is left as it was handed in, so a page that ignored the return
        // value would not be caught by a changed text.
        if (bPick)
            folder = strAnswer;
        return bPick;
    }
};

TEST_F(SavePagesTest, SavePageBoxesPathsAndTypeExchangeWithTheirMembers)
{
    CSaveProp page;
    page.m_strDefaultDir = "C:\\auto\\";
    page.m_strDefaultDirSort = "C:\\sort\\";
    page.m_strImagePath = "C:\\images\\";
    // The type is stored as its index in the list: 4 selects the fifth entry, "Web Page HTML".
    page.m_nAutoSave = 4;
    Open(page);
    // The exchange runs over the whole page many times here, so the checks that follow also show
    // that paths and type come through it unchanged.
    ExpectChecksExchange<CSaveProp>(page, {
        {IDC_SAVE_CATE_WITH_SITE, &CSaveProp::m_bCateWithSite},
        {IDC_SAVE_NAME_BY_TITLE, &CSaveProp::m_bNameByTitle},
        {IDC_SAVE_BY_DATE, &CSaveProp::m_bSavePageByDate},
        {IDC_SAVE_SHOW_SORT_DLG, &CSaveProp::m_bShowSortSaveDlg},
        {IDC_SAVE_IMG_CATE_WITH_SITE, &CSaveProp::m_bImgCateWithSite},
    });
    EXPECT_EQ(ItemText(page, IDC_SAVE_AUTO_PATH), "C:\\auto\\");
    EXPECT_EQ(ItemText(page, IDC_SAVE_SORT_PATH), "C:\\sort\\");
    EXPECT_EQ(ItemText(page, IDC_SAVE_IMAGE_PATH), "C:\\images\\");
    // The order matters as much as the texts, because the index of an entry is the stored value.
    EXPECT_EQ(ComboItems(page, IDC_SAVE_AUTO_TYPE),
              (std::vector<std::string>{"Whole Web Page(.htm, .html)", "Whole Web Page(.mht)", "Original Page HTML",
                                        "Save Whole Content", "Web Page HTML", "Text File(.txt)"}));
    EXPECT_EQ(ComboSelection(page, IDC_SAVE_AUTO_TYPE), 4);

    page.SetDlgItemText(IDC_SAVE_AUTO_PATH, ".\\a");
    page.SetDlgItemText(IDC_SAVE_SORT_PATH, ".\\s");
    page.SetDlgItemText(IDC_SAVE_IMAGE_PATH, "");
    SelectCombo(page, IDC_SAVE_AUTO_TYPE, 1);
    ASSERT_TRUE(page.UpdateData(TRUE));
    EXPECT_EQ(Text(page.m_strDefaultDir), ".\\a");
    EXPECT_EQ(Text(page.m_strDefaultDirSort), ".\\s");
    EXPECT_EQ(Text(page.m_strImagePath), "");
    EXPECT_EQ(page.m_nAutoSave, 1);
    // Runs with the image folder empty and the other two relative, so neither may be refused.
    EXPECT_TRUE(static_cast<CSAPrefsSubDlg&>(page).ValidatePage()) << "an empty folder stands for the default one";

    // A type the list has no entry for shows none and stays as read.
    page.m_nAutoSave = 9;
    ASSERT_TRUE(page.UpdateData(FALSE));
    EXPECT_EQ(ComboSelection(page, IDC_SAVE_AUTO_TYPE), -1);
    // With no selection, a plain list exchange would store -1 in place of the 9.
    ASSERT_TRUE(page.UpdateData(TRUE));
    EXPECT_EQ(page.m_nAutoSave, 9);
}

// Runs the three buttons in turn, each on a new page, first with a cancelled and then with an
// accepted pick.
TEST_F(SavePagesTest, EachSaveBrowseButtonPutsThePickedFolderInItsEditAndMember)
{
    struct Field {
        int nButton;
        int nEdit;
        CString CSaveProp::*pMember;
    } const fields[] = {
        {IDC_SAVE_AUTO_PATH_BROWSE, IDC_SAVE_AUTO_PATH, &CSaveProp::m_strDefaultDir},
        {IDC_SAVE_SORT_PATH_BROWSE, IDC_SAVE_SORT_PATH, &CSaveProp::m_strDefaultDirSort},
        {IDC_SAVE_IMAGE_PATH_BROWSE, IDC_SAVE_IMAGE_PATH, &CSaveProp::m_strImagePath},
    };
    g_pfnBrowseForFolder = Picker::Browse;
    for (const Field& f : fields) {
        CSaveProp page;
        // Only this field is filled. The other two stay empty, which the last loop relies on.
        page.*(f.pMember) = "C:\\before\\";
        Open(page);
        Picker::calls.clear();
        Picker::bPick = FALSE;
        Click(page, f.nButton);
        // Exactly one call, with the member's folder as the starting point and without the "no
        // owner" mark.
        EXPECT_EQ(Picker::calls, std::vector<std::string>{"C:\\before\\"}) << f.nButton;
        EXPECT_EQ(ItemText(page, f.nEdit), "C:\\before\\") << "cancelled: unchanged";

        Picker::bPick = TRUE;
        // The button id makes the picked folder different for each field.
        Picker::strAnswer = CString("D:\\picked ") + std::to_string(f.nButton).c_str();
        Click(page, f.nButton);
        const std::string picked = "D:\\picked " + std::to_string(f.nButton);
        EXPECT_EQ(ItemText(page, f.nEdit), picked);
        // The test calls no UpdateData here, so the button's handler must have set the member
        // itself.
        EXPECT_EQ(Text(page.*(f.pMember)), picked);
        for (const Field& other : fields) {
            if (&other != &f) {
                EXPECT_EQ(ItemText(page, other.nEdit), "") << "only its own edit " << other.nEdit;
            }
        }
    }
}

TEST_F(SavePagesTest, ASaveFolderWithACharacterNoFolderMayHoldIsRefusedOnItsField)
{
    // One field is bad at a time; the two empty ones are acceptable and cannot cause the refusal.
    for (int nEdit : {IDC_SAVE_AUTO_PATH, IDC_SAVE_SORT_PATH, IDC_SAVE_IMAGE_PATH}) {
        CSaveProp page;
        Open(page);
        page.SetDlgItemText(nEdit, "C:\\what?\\");
        // The exchange itself takes the text. The refusal has to come from ValidatePage.
        ASSERT_TRUE(page.UpdateData(TRUE));
        std::string told;
        CModalScript script;
        script.Then([] { return MessageBoxShown() != nullptr; }, [&] { AnswerMessageBox(told); });
        // Started before ValidatePage, which stays inside the message box until the script answers
        // it.
        script.Start(5000);
        CSAPrefsSubDlg& base = page;
        EXPECT_FALSE(base.ValidatePage()) << nEdit;
        script.Stop();
        // Only the list of forbidden characters is looked for, so the rest of the wording may
        // change.
        EXPECT_NE(told.find("* ? \" < > |"), std::string::npos) << told;
        // The focus shows the user which of the three folders was refused.
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(page.m_hWnd, nEdit)) << nEdit;
    }
}

// ---- Download

TEST_F(SavePagesTest, DownloadPageBoxesAndListsExchangeWithTheirMembers)
{
    WriteManagers(kManagers);
    // Set before Open, since the page selects the frame's manager as it is created; 3 is Fetcher.
    SetChoice(3, "<script>fetch(\"%URL%\");</script>", ".ZIP;.RAR");
    CDownProp page;
    page.m_nDownAll = 2;
    Open(page);
    ExpectChecksExchange<CDownProp>(page, {
        {IDC_DOWN_SHOW_IMAGES, &CDownProp::m_bShowImages},
        {IDC_DOWN_PLAY_SOUNDS, &CDownProp::m_bPlaySounds},
        {IDC_DOWN_PLAY_VIDEOS, &CDownProp::m_bPlayVideos},
        {IDC_DOWN_ACTIVEX, &CDownProp::m_bEnableActiveX},
        {IDC_DOWN_JAVA, &CDownProp::m_bEnableJava},
        {IDC_DOWN_SCRIPT, &CDownProp::m_bEnableScript},
        {IDC_DOWN_ANIMATIONS, &CDownProp::m_bAnimations},
        {IDC_DOWN_FLASH, &CDownProp::m_bFlash},
    });
    // The index is again the stored value, so 2 stands for the third entry.
    EXPECT_EQ(ComboItems(page, IDC_DOWN_ALL),
              (std::vector<std::string>{"None", "My Computer Page", "My Computer Page and Intranet Page"}));
    EXPECT_EQ(ComboSelection(page, IDC_DOWN_ALL), 2);
    // Up to the first gap, after "None"; the frame's choice is selected.
    EXPECT_EQ(ComboItems(page, IDC_DOWN_MANAGER),
              (std::vector<std::string>{"None", "Getter", "Empty One", "Fetcher"}));
    EXPECT_EQ(ComboSelection(page, IDC_DOWN_MANAGER), 3);
    EXPECT_EQ(page.m_nManagerIndex, 3);
    EXPECT_EQ(ItemText(page, IDC_DOWN_FILE_TYPE), ".ZIP;.RAR");

    SelectCombo(page, IDC_DOWN_ALL, 0);
    SelectCombo(page, IDC_DOWN_MANAGER, 1);
    page.SetDlgItemText(IDC_DOWN_FILE_TYPE, ".iso");
    ASSERT_TRUE(page.UpdateData(TRUE));
    EXPECT_EQ(page.m_nDownAll, 0);
    EXPECT_EQ(page.m_nManagerIndex, 1);
    // The types stay as typed at this point. They become upper case only when OK stores them, as
    // the host test below shows.
    EXPECT_EQ(Text(page.m_strMonitorFileType), ".iso");

    // Values the lists cannot show stay as read.
    page.m_nDownAll = 5;
    // The manager list runs from 0 to 3 and the page list from 0 to 2, so neither 8 nor 5 has an
    // entry.
    page.m_nManagerIndex = 8;
    ASSERT_TRUE(page.UpdateData(FALSE));
    EXPECT_EQ(ComboSelection(page, IDC_DOWN_ALL), -1);
    EXPECT_EQ(ComboSelection(page, IDC_DOWN_MANAGER), -1);
    ASSERT_TRUE(page.UpdateData(TRUE));
    EXPECT_EQ(page.m_nDownAll, 5);
    EXPECT_EQ(page.m_nManagerIndex, 8);
}

TEST_F(SavePagesTest, WithoutAManagerFileTheListHoldsNoneAndOkTouchesNothing)
{
    // The frame has a manager in force although no file exists, a state that a mere look at the
    // page must not change.
    SetChoice(2, "kept", ".EXE");
    CDownProp page;
    INT_PTR nResult = RunHost(page, [&](COptionsDlg& host) {
        EXPECT_EQ(ComboItems(page, IDC_DOWN_MANAGER), std::vector<std::string>{"None"});
        EXPECT_EQ(ComboSelection(page, IDC_DOWN_MANAGER), -1) << "manager 2 has no entry";
        CModalScript::Click(host.m_hWnd, IDOK);
    });
    EXPECT_EQ(nResult, IDOK);
    // The list had no selection at OK. That counts as untouched, not as a change to "None".
    EXPECT_EQ(m_pMain->m_nManagerIndex, 2);
    EXPECT_EQ(Text(m_pMain->m_strDownManagerScript), "kept");
    EXPECT_EQ(::GetFileAttributesA(m_strFile.c_str()), INVALID_FILE_ATTRIBUTES) << "no file is made";
}

TEST_F(SavePagesTest, OkInTheHostStoresTheChangedChoiceAndCancelLeavesTheFileAsItWas)
{
    struct Case {
        const char* name;
        int nSelect;            // -1: untouched
        const char* typed;      // nullptr: untouched
        // The button that ends the dialog, which is also the result expected from DoModal.
        INT_PTR nButton;
        // The three fields from here on are what the frame has to hold afterwards; the last member
        // is the whole file, byte for byte.
        int nIndex;
        const char* script;
        const char* types;
        std::string file;
    } const cases[] = {
        {"cancel", 3, ".iso", IDCANCEL, 1, "in force", ".ZIP;.RAR", kManagers},
        {"ok unchanged", -1, nullptr, IDOK, 1, "in force", ".ZIP;.RAR", kManagers},
        {"ok same manager, same types in lower case", 1, ".zip;.rar", IDOK, 1, "in force", ".ZIP;.RAR", kManagers},
        {"ok other manager and types", 3, ".iso;.7z", IDOK, 3, "<script>fetch(\"%URL%\");</script>", ".ISO;.7Z",
         [] {
             // The 14 characters of "ManagerIndex=1" are replaced in a copy of the original, so
             // everything else in the file, including the managers and their templates, has to
             // stay as it was.
             std::string s = kManagers;
             s.replace(s.find("ManagerIndex=1"), 14, "ManagerIndex=3");
             // The old line has 25 characters. The types were typed as ".iso;.7z" and are stored
             // in upper case.
             s.replace(s.find("MonitorFileType=.ZIP;.RAR"), 25, "MonitorFileType=.ISO;.7Z");
             return s;
         }()},
        {"ok manager with an empty template", 2, nullptr, IDOK, 0, "", ".ZIP;.RAR",
         [] {
             // Manager 2 has an empty S2 and so nothing to run; choosing it ends up as index 0
             // with no script, the same as "None".
             std::string s = kManagers;
             s.replace(s.find("ManagerIndex=1"), 14, "ManagerIndex=0");
             return s;
         }()},
        {"ok none", 0, nullptr, IDOK, 0, "", ".ZIP;.RAR",
         [] {
             std::string s = kManagers;
             s.replace(s.find("ManagerIndex=1"), 14, "ManagerIndex=0");
             return s;
         }()},
    };
    for (const Case& c : cases) {
        // Written again for each case, because the cases that store something change the file.
        WriteManagers(kManagers);
        SetChoice(1, "in force", ".ZIP;.RAR");  // a re-read of the same manager would replace the script
        CDownProp page;
        INT_PTR nResult = RunHost(page, [&](COptionsDlg& host) {
            // A negative value leaves the selection the page made when it opened.
            if (c.nSelect >= 0)
                SelectCombo(page, IDC_DOWN_MANAGER, c.nSelect);
            if (c.typed)
                page.SetDlgItemText(IDC_DOWN_FILE_TYPE, c.typed);
            // Ends DoModal, so RunHost returns and the checks below look at the final state.
            CModalScript::Click(host.m_hWnd, (int)c.nButton);
        });
        EXPECT_EQ(nResult, c.nButton) << c.name;
        EXPECT_EQ(m_pMain->m_nManagerIndex, c.nIndex) << c.name;
        EXPECT_EQ(Text(m_pMain->m_strDownManagerScript), c.script) << c.name;
        EXPECT_EQ(Text(m_pMain->m_strMonitorFileType), c.types) << c.name;
        // Read without a flush by the test, so what OK stored must already be on disk.
        EXPECT_EQ(ReadFile(m_strFile), c.file) << c.name;
    }
}

TEST_F(SavePagesTest, AManagerFileThatCannotBeWrittenIsToldAndTheChoiceHoldsForTheRun)
{
    // No folder of this name exists, so the file cannot be created in it.
    theApp.m_strUserDir = (m_folder + "\\missing\\").c_str();
    SetChoice(0, "", ".ZIP");
    CDownProp page;
    std::string told;
    // A second script, since the one in RunHost is used up by the step that clicks OK. It is
    // declared outside the lambda because it has to go on running after that step has returned.
    CModalScript box;
    INT_PTR nResult = RunHost(page, [&](COptionsDlg& host) {
        page.SetDlgItemText(IDC_DOWN_FILE_TYPE, ".rar");
        // The box shows inside the host's OK.
        box.Then([] { return MessageBoxShown() != nullptr; }, [&] { AnswerMessageBox(told); });
        // Started before the click, so that it is ready when the host's OK opens the box.
        box.Start(5000);
        CModalScript::Click(host.m_hWnd, IDOK);
    });
    box.Stop();
    // The failed write does not keep the dialog open; OK still ends it.
    EXPECT_EQ(nResult, IDOK);
    CString strWant;
    LoadLngString(strWant, IDS_OPTIONS_WRITE_REFUSED);
    EXPECT_EQ(told, Text(strWant));
    // The frame has the new types, in upper case, though nothing could be stored.
    EXPECT_EQ(Text(m_pMain->m_strMonitorFileType), ".RAR");
}

struct ShellCalls {
    static inline std::vector<std::string> calls;
    static BOOL Shell(LPCTSTR lpszVerb, LPCTSTR lpszFile, LPCTSTR lpszDirectory)
    {
        // A null directory is written as "(none)", which keeps it apart from an empty one.
        calls.push_back(std::string(lpszVerb) + "|" + lpszFile + "|" + (lpszDirectory ? lpszDirectory : "(none)"));
        // Reports success, so the page sees a shell call that worked.
        return TRUE;
    }
};

TEST_F(SavePagesTest, EditOpensTheManagerFileInTheShellAtOnceWhateverEndsTheDialog)
{
    WriteManagers(kManagers);
    SetChoice(1, "in force", ".ZIP;.RAR");
    CMainFrame::s_pfnShellExecute = ShellCalls::Shell;
    ShellCalls::calls.clear();
    CDownProp page;
    std::vector<std::string> atClick;
    INT_PTR nResult = RunHost(page, [&](COptionsDlg& host) {
        // Another manager is selected first, to show that Edit neither stores the selection nor
        // puts it in force.
        SelectCombo(page, IDC_DOWN_MANAGER, 3);
        Click(page, IDC_DOWN_EDIT_MANAGERS);
        // A copy taken before the dialog ends. It proves that the call came with the click, and
        // the count below proves that closing added no second one.
        atClick = ShellCalls::calls;
        CModalScript::Click(host.m_hWnd, IDCANCEL);
    });
    EXPECT_EQ(nResult, IDCANCEL);
    EXPECT_EQ(atClick, std::vector<std::string>{"open|" + m_strFile + "|(none)"});
    EXPECT_EQ(ShellCalls::calls.size(), 1u);
    EXPECT_EQ(ReadFile(m_strFile), kManagers);
    EXPECT_EQ(m_pMain->m_nManagerIndex, 1);
}

// ---- Ftp URL

struct FileBox {
    // Static for the same reason as in Picker; a test sets the answer and clears the record before
    // it clicks.
    static inline INT_PTR nAnswer = IDCANCEL;
    static inline std::string strAnswer;
    static inline std::vector<std::string> seen;   // ext|filter with NULs as '|'|flags
    static INT_PTR Run(CFileDialog& dlg)
    {
        std::string filter;
        // The filter is a row of NUL-ended strings closed by an empty one. Each step goes past a
        // string and its NUL, so "All Files (*.*)" and "*.*" come out as "All Files (*.*)|*.*|".
        for (LPCSTR p = dlg.m_ofn.lpstrFilter; p && *p; p += std::strlen(p) + 1)
            filter += std::string(p) + "|";
        seen.push_back(std::string(dlg.m_ofn.lpstrDefExt ? dlg.m_ofn.lpstrDefExt : "(none)") + "|" + filter +
                       ((dlg.m_ofn.Flags & OFN_HIDEREADONLY) ? "hide read-only" : "read-only shown"));
        // Fills the dialog's own buffer, as the real dialog would, and cuts the path to the size
        // that buffer has.
        if (nAnswer == IDOK)
            lstrcpynA(dlg.m_ofn.lpstrFile, strAnswer.c_str(), (int)dlg.m_ofn.nMaxFile);
        return nAnswer;
    }
};

TEST_F(SavePagesTest, FtpTypeAndPathExchangeAndThePathIsEnabledOnlyForTheOtherProgram)
{
    // The position in this array is the stored type: 0 browser, 1 IE, 2 the other program.
    const int radios[] = {IDC_FTP_OPEN_IN_BROWSER, IDC_FTP_OPEN_IN_IE, IDC_FTP_OPEN_IN_OTHER};
    // 7 has no button. It shows none checked, leaves the path disabled and has to survive the
    // exchange.
    for (int nType : {0, 1, 2, 7}) {
        CFtpProp page;
        page.m_nFtpOpenType = nType;
        page.m_strFtpExePath = "C:\\ftp\\client.exe";
        Open(page);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(page.IsDlgButtonChecked(radios[i]), i == nType ? 1u : 0u) << nType << " " << i;
        EXPECT_EQ(ItemText(page, IDC_FTP_PATH), "C:\\ftp\\client.exe");
        EXPECT_EQ(Enabled(page, IDC_FTP_PATH), nType == 2) << "at open " << nType;
        EXPECT_EQ(Enabled(page, IDC_FTP_PATH_BROWSE), nType == 2) << "at open " << nType;
        ASSERT_TRUE(page.UpdateData(TRUE));
        EXPECT_EQ(page.m_nFtpOpenType, nType) << "kept as read";

        // The order switches the path on, off, on and off again, so both directions are seen
        // whatever the type at opening was.
        for (int nClick : {2, 0, 2, 1}) {
            // The helper Click only sends the notification and does not move the check mark, so
            // the buttons are set by hand first.
            for (int i = 0; i < 3; i++)
                page.CheckDlgButton(radios[i], i == nClick ? BST_CHECKED : BST_UNCHECKED);
            Click(page, radios[nClick]);
            EXPECT_EQ(page.m_nFtpOpenType, nClick) << "the click reads the controls";
            EXPECT_EQ(Enabled(page, IDC_FTP_PATH), nClick == 2) << nType << " then " << nClick;
            EXPECT_EQ(Enabled(page, IDC_FTP_PATH_BROWSE), nClick == 2) << nType << " then " << nClick;
        }
        // The last click chose type 1, so the edit is disabled by now; its text is still taken
        // over.
        page.SetDlgItemText(IDC_FTP_PATH, "D:\\other.exe");
        ASSERT_TRUE(page.UpdateData(TRUE));
        EXPECT_EQ(Text(page.m_strFtpExePath), "D:\\other.exe");
        // The last click decides, whatever nType the round began with.
        EXPECT_EQ(page.m_nFtpOpenType, 1);
    }
}

TEST_F(SavePagesTest, FtpBrowseAsksForAProgramAndAChosenFileBecomesThePath)
{
    CFtpProp::s_pfnRunFileDialog = FileBox::Run;
    FileBox::seen.clear();
    CFtpProp page;
    page.m_nFtpOpenType = 2;
    page.m_strFtpExePath = "C:\\old.exe";
    Open(page);
    FileBox::nAnswer = IDCANCEL;
    Click(page, IDC_FTP_PATH_BROWSE);
    // One call, with "exe" as the default extension, programs offered first and the read-only box
    // hidden.
    EXPECT_EQ(FileBox::seen,
              std::vector<std::string>{"exe|Exe Files (*.exe)|*.exe|All Files (*.*)|*.*|hide read-only"});
    EXPECT_EQ(ItemText(page, IDC_FTP_PATH), "C:\\old.exe") << "cancelled: unchanged";
    EXPECT_EQ(Text(page.m_strFtpExePath), "C:\\old.exe");

    FileBox::nAnswer = IDOK;
    // A path with spaces has to arrive whole and without added quotes.
    FileBox::strAnswer = "C:\\Program Files\\Ftp Tool\\tool.exe";
    Click(page, IDC_FTP_PATH_BROWSE);
    // The member is already set by the button's handler, without an UpdateData from the test.
    EXPECT_EQ(Text(page.m_strFtpExePath), FileBox::strAnswer);
    EXPECT_EQ(ItemText(page, IDC_FTP_PATH), FileBox::strAnswer);
    EXPECT_EQ(page.IsDlgButtonChecked(IDC_FTP_OPEN_IN_OTHER), 1u);
}

// ---- translation

TEST_F(SavePagesTest, EachPageTakesItsTextsFromTheLanguageFile)
{
    // The language file lies in the test folder and is deleted before TearDown, which could not
    // remove the folder otherwise.
    const std::string path = m_folder + "\\test.ini";
    std::ofstream(path, std::ios::binary)
        << "[Information]\r\nLanguage=Testish\r\n"
           "[StringTable]\r\n61348=Nobody\r\n117=Programs|*.exe|Everything|*.*||\r\n"
           "[DialogSaveProp]\r\n1176=By site\r\n1175=\\nWhole\\nMHT\\nOriginal\\nContent\\nHTML\\nText\r\n"
           "[DialogDownProp]\r\n1328=Change...\r\n1215=\\nNo page\\nMine\\nMine and intranet\r\n"
           "[DialogFtpProp]\r\n1281=Elsewhere\r\n";
    // The texts have to be loaded before the pages are opened, because a page translates its
    // controls as it is created.
    theApp.m_bUseLngFile = TRUE;
    theApp.m_strLngFile = path.c_str();
    theApp.LoadLngFile(theApp.m_strLngFile);

    WriteManagers(kManagers);
    SetChoice(1, "in force", ".ZIP");
    CSaveProp save;
    // Selections other than the first, so that a list refilled by the translation and then left at
    // its start would be noticed.
    save.m_nAutoSave = 1;
    CDownProp down;
    down.m_nDownAll = 2;
    CFtpProp ftp;
    ftp.m_nFtpOpenType = 2;
    Open(save);
    Open(down);
    Open(ftp);
    CFtpProp::s_pfnRunFileDialog = FileBox::Run;
    FileBox::seen.clear();
    FileBox::nAnswer = IDCANCEL;
    Click(ftp, IDC_FTP_PATH_BROWSE);

    // The language is global, so it is switched off again before the checks. The open pages keep
    // the texts they already have.
    theApp.m_bUseLngFile = FALSE;
    theApp.m_strLngFile.Empty();
    theApp.LoadLngFile(theApp.m_strLngFile);
    ::DeleteFileA(path.c_str());

    EXPECT_EQ(ItemText(save, IDC_SAVE_CATE_WITH_SITE), "By site");
    // The translated list starts with a separator, which adds no entry of its own: Whole is 0 and
    // Text is 5.
    EXPECT_EQ(ComboItems(save, IDC_SAVE_AUTO_TYPE)[5], "Text");
    EXPECT_EQ(ComboSelection(save, IDC_SAVE_AUTO_TYPE), 1) << "the translation keeps the selection";
    EXPECT_EQ(ItemText(down, IDC_DOWN_EDIT_MANAGERS), "Change...");
    EXPECT_EQ(ComboItems(down, IDC_DOWN_ALL)[2], "Mine and intranet");
    EXPECT_EQ(ComboSelection(down, IDC_DOWN_ALL), 2);
    // Only "None" is translated, here to "Nobody"; the managers keep their names from the file.
    EXPECT_EQ(ComboItems(down, IDC_DOWN_MANAGER), (std::vector<std::string>{"Nobody", "Getter", "Empty One", "Fetcher"}));
    EXPECT_EQ(ComboSelection(down, IDC_DOWN_MANAGER), 1);
    EXPECT_EQ(ItemText(ftp, IDC_FTP_OPEN_IN_OTHER), "Elsewhere");
    EXPECT_EQ(ftp.IsDlgButtonChecked(IDC_FTP_OPEN_IN_OTHER), 1u) << "checked after the translation";
    // The "|" signs of the translated filter have become separators, and its closing "||" adds no
    // empty entry.
    EXPECT_EQ(FileBox::seen, std::vector<std::string>{"exe|Programs|*.exe|Everything|*.*|hide read-only"});
}

// ---- in the host

TEST_F(SavePagesTest, ThePagesFitTheHostsPageArea)
{
    WriteManagers(kManagers);
    SetChoice(1, "in force", ".ZIP");
    CSaveProp save;
    CDownProp down;
    CFtpProp ftp;
    // In the order of the AddPage calls below, so that n means the same page here and in ShowPage.
    CSAPrefsSubDlg* pages[] = {&save, &down, &ftp};
    COptionsDlg host(m_pMain);
    host.AddPage(save, "Save");
    host.AddPage(down, "Download");
    host.AddPage(ftp, "Ftp URL", &down);
    CModalScript script;
    script.Then([&] { return host.m_hWnd && ::IsWindowVisible(host.m_hWnd); }, [&] {
        for (int n = 0; n < 3; n++) {
            ASSERT_TRUE(host.ShowPage(n));
            // Taken after ShowPage, when the page's window is sure to exist.
            HWND hPage = pages[n]->m_hWnd;
            // Turned into screen coordinates, because GetWindowRect gives the controls in those.
            RECT rcArea;
            ::GetClientRect(hPage, &rcArea);
            ::MapWindowPoints(hPage, nullptr, (POINT*)&rcArea, 2);
            // Goes through the page's direct children, hidden ones included.
            for (HWND h = ::GetWindow(hPage, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
                RECT rc;
                ::GetWindowRect(h, &rc);
                // All four edges have to lie inside, touching allowed. The message gives the size
                // a control would need beside the size there is.
                EXPECT_TRUE(rc.left >= rcArea.left && rc.top >= rcArea.top && rc.right <= rcArea.right &&
                            rc.bottom <= rcArea.bottom)
                    << "page " << n << ", control " << ::GetDlgCtrlID(h) << " reaches " << rc.right - rcArea.left
                    << " x " << rc.bottom - rcArea.top << " in " << rcArea.right - rcArea.left << " x "
                    << rcArea.bottom - rcArea.top;
            }
        }
        // Cancel, so that showing the pages stores nothing.
        CModalScript::Click(host.m_hWnd, IDCANCEL);
    });
    script.Start();
    EXPECT_EQ(host.DoModal(), IDCANCEL);
    script.Stop();
    // Without this, a host that never became visible would leave every control unchecked and the
    // test would still pass.
    EXPECT_TRUE(script.Finished());
}

} // namespace
