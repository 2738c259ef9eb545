// The input, password and refresh dialogs from their own templates, driven
// by messages from inside their modal loops as a user's clicks would come.
#include "pages/InputDlg.h"
#include "pages/PasswordDlg.h"
#include "pages/RefreshDlg.h"

#include "app/Utility.h"
#include "pages/ModalScript.h"
#include "res/resource.h"
#include "win/WinApp.h"

#include <gtest/gtest.h>

#include <dlgs.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Message boxes of the framework (range prompts, failure reports) are
// recorded and answered with OK instead of shown.
class CBoxRecordingApp : public CWinApp {
public:
    using CWinApp::CWinApp;
    // Answering at once means no nested modal loop opens for these prompts, so a script needs no
    // step to dismiss them. It waits for an entry in prompts instead. Boxes that Windows itself
    // opens, such as the file dialog's overwrite question, do not come through here and have to be
    // found as windows.
    int DoMessageBox(LPCTSTR lpszPrompt, UINT, UINT) override
    {
        prompts.push_back(lpszPrompt);
        return IDOK;
    }
    // Grows for the whole life of the fixture. A test that runs several dialogs must clear it
    // between runs, or an old entry would satisfy the next wait.
    std::vector<std::string> prompts;
};

// Binary mode keeps CR LF pairs as they are on disk, so results can be compared byte for byte. A
// file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the caller changes its attributes or opens it again.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads at most 1023 characters; longer text is cut to fit the buffer.
std::string WindowText(HWND hWnd)
{
    char text[1024] = "";
    ::GetWindowTextA(hWnd, text, sizeof text);
    return text;
}

class InputDialogsTest : public ::testing::Test {
protected:
    // The main window must exist before the application points to it. The process id in the folder
    // name keeps test processes running at the same time out of each other's files.
    void SetUp() override
    {
        app.InitApplicationState(nullptr, nullptr, SW_HIDE);
        ASSERT_TRUE(main.CreateEx(0, nullptr, "main", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr));
        app.m_pMainWnd = &main;

        char temp[MAX_PATH] = "";
        ::GetTempPathA(sizeof temp, temp);
        folder = std::string(temp) + "KorvaloInputDialogs" + std::to_string(::GetCurrentProcessId());
        ::CreateDirectoryA(folder.c_str(), nullptr);
    }
    // The order matters: DeleteFile refuses a read-only file, so the attribute is reset first, and
    // RemoveDirectory takes only an empty folder, so the files go before it. The application lets
    // go of the main window before that window is destroyed.
    void TearDown() override
    {
        for (const std::string& file : files) {
            ::SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileA(file.c_str());
        }
        ::RemoveDirectoryA(folder.c_str());
        app.m_pMainWnd = nullptr;
        main.DestroyWindow();
    }

    // Only builds the path and notes it for TearDown to delete; the file itself is not created.
    std::string FileIn(const char* name)
    {
        files.push_back(folder + "\\" + name);
        return files.back();
    }

    // Runs the dialog under the script; its result, with the script's end checked.
    INT_PTR Run(CDialog& dlg)
    {
        // DoModal does not return until the dialog closes, so the steps must be queued and the
        // script started beforehand.
        script.Start();
        INT_PTR nResult = dlg.DoModal();
        script.Stop();
        EXPECT_FALSE(script.TimedOut()) << "stuck after step " << script.StepsRun();
        EXPECT_TRUE(script.Finished()) << "ran " << script.StepsRun() << " steps";
        return nResult;
    }

    // The returned condition holds a reference, so the dialog must outlive the run. The handle is
    // null until DoModal has created the window, which is why it is tested first.
    static std::function<bool()> Shown(CDialog& dlg)
    {
        return [&dlg] { return dlg.m_hWnd && ::IsWindowVisible(dlg.m_hWnd); };
    }

    CBoxRecordingApp app{"KorvaloInputDialogs"};
    CWnd main;
    CModalScript script;
    std::string folder;
    std::vector<std::string> files;
};

// ---- CInputDlg -----------------------------------------------------------------------

TEST_F(InputDialogsTest, UpUrlWalksTheAddressUpOneLevelPerPressUntilItStops)
{
    CInputDlg dlg;
    dlg.m_strPrompt = "Address:";
    dlg.m_strText = "http://www.example.com/a/b/";
    std::vector<std::string> seen;
    script.Then(Shown(dlg), [&] {
        EXPECT_EQ(CModalScript::ItemText(dlg.m_hWnd, IDC_INPUT_PROMPT), "Address:");
        EXPECT_EQ(CModalScript::ItemText(dlg.m_hWnd, IDC_INPUT_UP_URL), "&Up URL");
        EXPECT_EQ(CModalScript::ItemText(dlg.m_hWnd, IDOK), "&OK");
        CModalScript::Click(dlg.m_hWnd, IDC_INPUT_UP_URL);
    });
    // The step above has already pressed Up once. Step 0 reads ".../a/" and presses, step 1 reads
    // the bare host and presses again, step 2 finds the text unchanged and presses OK. The index
    // is captured by value because the steps run inside Run, after this loop has ended.
    for (int i = 0; i < 3; i++) {
        script.Then([&, i] {
            HWND hEdit = ::GetDlgItem(dlg.m_hWnd, IDC_INPUT_TEXT);
            std::string text = WindowText(hEdit);
            seen.push_back(text);
            DWORD nStart = 0, nEnd = 0;
            ::SendMessageA(hEdit, EM_GETSEL, (WPARAM)&nStart, (LPARAM)&nEnd);
            EXPECT_EQ(::GetFocus(), hEdit) << text;
            EXPECT_EQ(nStart, 0u) << text;
            EXPECT_EQ(nEnd, (DWORD)text.size()) << "the whole new text is selected";
            CModalScript::Click(dlg.m_hWnd, i < 2 ? IDC_INPUT_UP_URL : IDOK);
        });
    }
    EXPECT_EQ(Run(dlg), IDOK);
    EXPECT_EQ(seen, (std::vector<std::string>{"http://www.example.com/a/", "http://www.example.com/",
                                              "http://www.example.com/"}));
    EXPECT_EQ(dlg.m_strText, "http://www.example.com/");
    EXPECT_FALSE(dlg.m_bTextMode);
}

TEST_F(InputDialogsTest, ButtonTextsFollowTheInitialTextAndTheOpenFlag)
{
    // A drive path counts as an address just as a URL does, while a colon alone does not make one:
    // "Note: buy milk" is text. The OK caption follows the flag alone, whatever the text is.
    struct Case {
        const char* text;
        BOOL bOpenButton;
        const char* upOrSave;
        const char* ok;
        BOOL bTextMode;
    } cases[] = {
        {"http://host/a/", 0, "&Up URL", "&OK", FALSE},
        {"C:\\dir\\file.txt", 1, "&Up URL", "Open", FALSE},
        {"Note: buy milk", 1, "Save", "Open", TRUE},
        {"", 0, "Save", "&OK", TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CInputDlg dlg;
        dlg.m_strText = c.text;
        dlg.m_bOpenButton = c.bOpenButton;
        // The script belongs to the fixture and is shared by the cases, so the previous case's
        // steps must be dropped first.
        script.Reset();
        script.Then(Shown(dlg), [&] {
            EXPECT_EQ(CModalScript::ItemText(dlg.m_hWnd, IDC_INPUT_UP_URL), c.upOrSave);
            EXPECT_EQ(CModalScript::ItemText(dlg.m_hWnd, IDOK), c.ok);
            CModalScript::Click(dlg.m_hWnd, IDCANCEL);
        });
        EXPECT_EQ(Run(dlg), IDCANCEL);
        EXPECT_EQ(dlg.m_bTextMode, c.bTextMode);
    }
}

TEST_F(InputDialogsTest, SaveToAReadOnlyFileSaysSoAndKeepsTheDialogWithItsText)
{
    std::string path = FileIn("locked.txt");
    WriteFile(path, "old");
    ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
    // Windows refuses to write a read-only file; Wine run as root does not,
    // so a handle that shares nothing makes the file refuse here too.
    HANDLE hLock = ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hLock, INVALID_HANDLE_VALUE);

    const char* kText = "first line\r\nsecond: line";
    CInputDlg dlg;
    dlg.m_strText = kText;
    HWND hFileBox = nullptr;
    // For text that is not an address this same button is the Save button and opens the file box.
    script.Then(Shown(dlg), [&] { CModalScript::Click(dlg.m_hWnd, IDC_INPUT_UP_URL); });
    // The condition also stores the handle it finds, which the later steps rely on.
    script.Then([&] { return (hFileBox = CModalScript::FindOwnedBox(dlg.m_hWnd)) != nullptr; },
                [&] {
                    HWND hName = CModalScript::FileNameField(hFileBox);
                    // A failed ASSERT inside a lambda returns from this step only, not from the
                    // test.
                    ASSERT_NE(hName, nullptr);
                    EXPECT_EQ(WindowText(hName), "first line") << "the text up to its line break";
                    ::SetWindowTextA(hName, path.c_str());
                    CModalScript::Click(hFileBox, IDOK);
                });
    // The overwrite question, when the box asks one; then the failure report.
    script.Then([&] { return CModalScript::FindOwnedBox(hFileBox) || !app.prompts.empty(); },
                [&] {
                    if (HWND hQuestion = CModalScript::FindOwnedBox(hFileBox)) {
                        CModalScript::Click(hQuestion, IDYES);
                    }
                });
    script.Then([&] { return !app.prompts.empty(); },
                [&] {
                    EXPECT_TRUE(::IsWindow(dlg.m_hWnd)) << "the dialog stays open";
                    EXPECT_EQ(CModalScript::FindOwnedBox(dlg.m_hWnd), nullptr) << "the file box is gone";
                    EXPECT_EQ(CModalScript::ItemText(dlg.m_hWnd, IDC_INPUT_TEXT), kText);
                    CModalScript::Click(dlg.m_hWnd, IDCANCEL);
                });
    EXPECT_EQ(Run(dlg), IDCANCEL);
    ::CloseHandle(hLock);
    // Readable only now that the handle is closed: while it was open with share mode 0, this open
    // would have failed and given an empty string.
    EXPECT_EQ(ReadFile(path), "old");
    ASSERT_EQ(app.prompts.size(), 1u);
    EXPECT_NE(app.prompts[0].find(path), std::string::npos) << app.prompts[0];
}

TEST_F(InputDialogsTest, SaveWritesTheTextAsItIsAfterACancelledFileBox)
{
    std::string path = FileIn("saved.txt");
    // The space after \xE9 ends the hex escape; a hex digit there would be taken into it.
    const char* kText = "caf\xE9 list\r\n- bread\r\n- milk";
    CInputDlg dlg;
    dlg.m_strText = kText;
    HWND hFileBox = nullptr;
    // Used for both file boxes. Each call looks the handle up afresh, since the second box is a
    // new window.
    auto fileBox = [&] { return (hFileBox = CModalScript::FindOwnedBox(dlg.m_hWnd)) != nullptr; };
    script.Then(Shown(dlg), [&] { CModalScript::Click(dlg.m_hWnd, IDC_INPUT_UP_URL); });
    script.Then(fileBox, [&] { CModalScript::Click(hFileBox, IDCANCEL); });
    // Waits until the first box is gone, so that the next search cannot pick up the one that is
    // closing.
    script.Then([&] { return !CModalScript::FindOwnedBox(dlg.m_hWnd); },
                [&] {
                    EXPECT_TRUE(::IsWindowVisible(dlg.m_hWnd)) << "a cancelled file box leaves the dialog open";
                    CModalScript::Click(dlg.m_hWnd, IDC_INPUT_UP_URL);
                });
    script.Then(fileBox, [&] {
        HWND hName = CModalScript::FileNameField(hFileBox);
        ASSERT_NE(hName, nullptr);
        ::SetWindowTextA(hName, path.c_str());
        CModalScript::Click(hFileBox, IDOK);
    });
    EXPECT_EQ(Run(dlg), IDCANCEL) << "a saved text closes the dialog as Cancel does";
    EXPECT_TRUE(app.prompts.empty());
    EXPECT_EQ(ReadFile(path), kText) << "bytes as they are, no terminator";
}

TEST_F(InputDialogsTest, SaveOfAnEmptyTextAsksForNoFile)
{
    CInputDlg dlg;
    dlg.m_strText = "some words";
    // Counts how often the condition is checked; it turns true on the sixth check. Something that
    // must not happen gives no event to wait for, so the script lets some time pass instead.
    int nTicks = 0;
    script.Then(Shown(dlg), [&] {
        ::SetDlgItemTextA(dlg.m_hWnd, IDC_INPUT_TEXT, "");
        CModalScript::Click(dlg.m_hWnd, IDC_INPUT_UP_URL);
    });
    // A few ticks for a file box that must not come.
    script.Then([&] { return ++nTicks > 5; },
                [&] {
                    EXPECT_EQ(CModalScript::FindOwnedBox(dlg.m_hWnd), nullptr);
                    EXPECT_TRUE(::IsWindowVisible(dlg.m_hWnd));
                    CModalScript::Click(dlg.m_hWnd, IDCANCEL);
                });
    EXPECT_EQ(Run(dlg), IDCANCEL);
    EXPECT_TRUE(app.prompts.empty());
}

TEST_F(InputDialogsTest, CopySelectedCopiesTheSelectionOrElseTheWholeText)
{
    // The text has 13 characters, so 0..0 and 13..13 are bare carets at its two ends, and both
    // copy everything. For EM_SETSEL, 0..-1 selects the whole text.
    struct Case {
        int nStart, nEnd;
        const char* copied;
    } cases[] = {
        {4, 7, "two"},
        {0, 0, "one two three"},
        {13, 13, "one two three"},
        {0, -1, "one two three"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copied);
        // Three cases expect the same string, so without this reset a copy that did nothing would
        // pass on the previous case's clipboard.
        CopyTextToClipboard("before");
        CInputDlg dlg;
        dlg.m_strText = "one two three";
        script.Reset();
        script.Then(Shown(dlg), [&] {
            ::SendDlgItemMessageA(dlg.m_hWnd, IDC_INPUT_TEXT, EM_SETSEL, (WPARAM)c.nStart, (LPARAM)c.nEnd);
            CModalScript::Click(dlg.m_hWnd, IDC_INPUT_COPY_SELECTED);
        });
        // No step closes the dialog: the copy button itself ends it, with the Cancel result.
        EXPECT_EQ(Run(dlg), IDCANCEL);
        EXPECT_EQ(std::string(GetClipboardText()), c.copied);
    }
}

// ---- CPasswordDlg --------------------------------------------------------------------

TEST_F(InputDialogsTest, PasswordBoxShowsTheRememberBoxOnlyWhenAskedFor)
{
    // m_bRemember works both ways: going in, it decides whether the box is shown, and a shown box
    // starts checked; coming out, it holds the final state. The third case goes in as 1, is
    // unchecked and comes out as 0.
    struct Case {
        BOOL bRemember;
        BOOL bUncheck;
        BOOL bShown;
        BOOL bRememberAfter;
    } cases[] = {
        {0, FALSE, FALSE, 0},
        {1, FALSE, TRUE, 1},
        {1, TRUE, TRUE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bRemember << c.bUncheck);
        CPasswordDlg dlg;
        dlg.m_bRemember = c.bRemember;
        script.Reset();
        script.Then(Shown(dlg), [&] {
            HWND hEdit = ::GetDlgItem(dlg.m_hWnd, IDC_PASSWORD);
            EXPECT_TRUE(::GetWindowLongA(hEdit, GWL_STYLE) & ES_PASSWORD);
            // A child window counts as visible only while its parents are too, so this check
            // depends on the wait for the dialog to be shown.
            EXPECT_EQ(::IsWindowVisible(::GetDlgItem(dlg.m_hWnd, IDC_PASSWORD_REMEMBER)) != 0, c.bShown != 0);
            ::SetWindowTextA(hEdit, "s3cret word");
            if (c.bUncheck)
                ::CheckDlgButton(dlg.m_hWnd, IDC_PASSWORD_REMEMBER, BST_UNCHECKED);
            CModalScript::Click(dlg.m_hWnd, IDOK);
        });
        EXPECT_EQ(Run(dlg), IDOK);
        EXPECT_EQ(dlg.m_strPassword, "s3cret word");
        EXPECT_EQ(dlg.m_bRemember, c.bRememberAfter);
    }
}

// ---- CRefreshDlg ---------------------------------------------------------------------

TEST_F(InputDialogsTest, RefreshAcceptsOneToTenThousandSeconds)
{
    // The values on either side of each limit: 0 and 10001 are refused, 1 and 10000 are taken.
    struct Case {
        const char* typed;
        bool bAccepted;
    } cases[] = {
        {"0", false},
        {"1", true},
        {"10000", true},
        {"10001", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        app.prompts.clear();
        CRefreshDlg dlg;
        script.Reset();
        script.Then(Shown(dlg), [&] {
            EXPECT_EQ(CModalScript::ItemText(dlg.m_hWnd, IDC_REFRESH_SECONDS), "0");
            ::SetDlgItemTextA(dlg.m_hWnd, IDC_REFRESH_SECONDS, c.typed);
            CModalScript::Click(dlg.m_hWnd, IDOK);
        });
        // A refused value leaves the modal loop running, so a second step has to cancel it. An
        // accepted one ends the dialog with the first step.
        if (!c.bAccepted) {
            script.Then([&] { return !app.prompts.empty(); },
                        [&] {
                            EXPECT_TRUE(::IsWindowVisible(dlg.m_hWnd)) << "a refused value keeps the dialog";
                            CModalScript::Click(dlg.m_hWnd, IDCANCEL);
                        });
        }
        INT_PTR nResult = Run(dlg);
        if (c.bAccepted) {
            EXPECT_EQ(nResult, IDOK);
            EXPECT_EQ(dlg.m_nSeconds, atoi(c.typed));
            EXPECT_TRUE(app.prompts.empty());
        } else {
            EXPECT_EQ(nResult, IDCANCEL);
            ASSERT_EQ(app.prompts.size(), 1u);
            // The prompt must name the upper limit. The typed "0" or "10001" echoed back would not
            // match, as neither contains "10000".
            EXPECT_NE(app.prompts[0].find("10000"), std::string::npos) << app.prompts[0];
        }
    }
}

} // namespace
