// Language files seen from outside: a first run picks the shipped file from
// the language dialog, the menus and dialogs then show its texts, and the
// default row brings the built-in texts back at once.
#include "e2e/ProgramFolder.h"
#include "e2e/ProgramWindows.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <map>
#include <string>

namespace {

// Drives the program's language choice through its windows and compares what they show with the
// language file's own text. Section reads the expected strings out of the shipped file, so the
// tests hold no translated text themselves. The fixture finds dialogs by caption and reads button
// texts out of the other process, so m_process must be set before either is done, and m_hMain
// before the menu bar is looked for. One test goes from the dialog to the file and back to the
// default; the other starts with settings that name a file the test never creates.
const UINT kMenuBand = 32869;
const int kLanguageList = 1040;
const UINT kSelectLanguage = 33300;
const UINT kPageManager = 33109;
const UINT kAbout = 57664;
const int kAboutThanks = 1285;

// The values of one section of a language file, as bytes.
std::map<std::string, std::string> Section(const std::string& file, const std::string& name)
{
    std::map<std::string, std::string> values;
    // The header counts only as a whole line after a line break; a missing section gives an empty
    // map, which the callers' count and at calls turn into a failure.
    size_t pos = file.find("\r\n[" + name + "]\r\n");
    if (pos == std::string::npos)
        return values;
    // The 6 is both line breaks and both brackets: for "MenuMain", 8 + 6 = 14 characters to the
    // first line after the header.
    pos += name.size() + 6;
    // pos is at a line's start on each round, so a '[' inside a value does not end the section.
    while (pos < file.size() && file[pos] != '[') {
        size_t end = file.find("\r\n", pos);
        std::string line = file.substr(pos, end - pos);
        // The first '=' splits the line, so a value may hold more of them; a line without one is
        // skipped, and a repeated key keeps its last value.
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
        pos = end + 2;
    }
    return values;
}

class LanguageTest : public ::testing::Test {
protected:
    HWND MenuBar() const
    {
        // The frame may hold several rebars, so each one is asked for the band by its id.
        for (HWND h = ::FindWindowExA(m_hMain, nullptr, REBARCLASSNAMEA, nullptr); h;
             h = ::FindWindowExA(m_hMain, h, REBARCLASSNAMEA, nullptr)) {
            if (HWND hBar = ::GetDlgItem(h, kMenuBand))
                return hBar;
        }
        return nullptr;
    }
    std::string MenuBarText(int n) const
    {
        // The toolbar writes the text through a pointer that must be valid in its own process, so
        // the buffer lives there and is read back afterwards.
        RemoteBuffer buffer(m_process.dwProcessId);
        ::SendMessageA(MenuBar(), TB_GETBUTTONTEXTA, (WPARAM)n, buffer.Address());
        return buffer.ReadText();
    }
    // Keys reach the list as the dialog's loop hands them on.
    static void PostKey(HWND hWnd, WPARAM vk)
    {
        ::PostMessageA(hWnd, WM_KEYDOWN, vk, 1);
        ::PostMessageA(hWnd, WM_KEYUP, vk, 0xC0000001);
    }
    HWND WaitForDialog(const std::string& caption)
    {
        HWND hDlg = nullptr;
        // The wait's result is not used: on a timeout hDlg is still null, and the callers assert
        // on that.
        ProgramFolder::WaitUntil([&] { return (hDlg = ProgramFolder::FindDialog(m_process.dwProcessId, caption.c_str())) != nullptr; });
        return hDlg;
    }

    ProgramFolder m_folder;
    ProgramFolder::Process m_process{};
    HWND m_hMain = nullptr;
};

TEST_F(LanguageTest, FirstRunPicksTheShippedFileAndTheDefaultRowTurnsItOff)
{
    const std::string file = m_folder.ReadFile("Language\\ChineseSimplified.ini");
    const auto menu = Section(file, "MenuMain");
    const auto general = Section(file, "StringGeneral");
    const auto manager = Section(file, "DialogPageManager");
    const auto dialog = Section(file, "DialogSelectLang");
    const auto about = Section(file, "DialogAbout");
    ASSERT_EQ(menu.count("X6"), 1u) << "the shipped file is missing or has no menu";

    m_process = m_folder.Start("");
    ASSERT_NE(m_process.dwProcessId, 0u);
    HWND hDlg = WaitForDialog("Select Language");
    ASSERT_NE(hDlg, nullptr) << "a first run shows no language dialog";
    HWND hList = ::GetDlgItem(hDlg, kLanguageList);
    // Two rows: the default one on top and the shipped file below it, so Down then Return takes
    // the file.
    ASSERT_EQ(::SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0), 2);
    PostKey(hList, VK_DOWN);
    PostKey(hList, VK_RETURN);

    m_hMain = ProgramFolder::WaitForMainWindow(m_process);
    ASSERT_NE(m_hMain, nullptr);
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(m_hMain));
    EXPECT_EQ(m_folder.ReadSetting("Settings", "UseLngFile"), 1);
    ASSERT_NE(MenuBar(), nullptr);
    ASSERT_EQ(::SendMessageA(MenuBar(), TB_BUTTONCOUNT, 0, 0), 7);
    for (int i = 0; i < 7; i++)
        EXPECT_EQ(MenuBarText(i), menu.at("X" + std::to_string(i))) << "menu band button " << i;

    // A dialog opened now translates itself.
    ::PostMessageA(m_hMain, WM_COMMAND, kPageManager, 0);
    HWND hManager = WaitForDialog(manager.at("Caption"));
    ASSERT_NE(hManager, nullptr) << "no page manager with the translated caption";
    // One entry, "1" of StringGeneral, gives the OK text of both this dialog and About.
    EXPECT_EQ(WindowText(::GetDlgItem(hManager, IDOK)), general.at("1"));
    ::PostMessageA(hManager, WM_COMMAND, IDCANCEL, 0);
    // The dialog must be gone before the next command is posted, so that the two never overlap.
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return !::IsWindow(hManager); }));

    // Help / About too, with the thanks that ship beside the program.
    ::PostMessageA(m_hMain, WM_COMMAND, kAbout, 0);
    HWND hAbout = WaitForDialog(about.at("Caption"));
    ASSERT_NE(hAbout, nullptr) << "no About dialog with the translated caption";
    EXPECT_EQ(WindowText(::GetDlgItem(hAbout, IDOK)), general.at("1"));
    EXPECT_EQ(WindowText(::GetDlgItem(hAbout, kAboutThanks)), m_folder.ReadFile("thanks.txt"));
    ::PostMessageA(hAbout, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return !::IsWindow(hAbout); }));

    // The default row again: English at once.
    ::PostMessageA(m_hMain, WM_COMMAND, kSelectLanguage, 0);
    // The first run's dialog was found by its English caption; with the file in use the same
    // dialog has the translated one.
    hDlg = WaitForDialog(dialog.at("Caption"));
    ASSERT_NE(hDlg, nullptr) << "no translated language dialog";
    hList = ::GetDlgItem(hDlg, kLanguageList);
    // Home reaches the default row wherever the selection stands when the dialog opens.
    PostKey(hList, VK_HOME);
    PostKey(hList, VK_RETURN);
    // The bar changes some time after the key is posted, so its first text is polled; the last is
    // then read once.
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return MenuBarText(0) == "&File"; })) << MenuBarText(0);
    EXPECT_EQ(MenuBarText(6), "&Help");
    EXPECT_EQ(m_folder.ReadSetting("Settings", "UseLngFile"), 0);
    ProgramFolder::Kill(m_process);
}

TEST_F(LanguageTest, AFileThatCannotBeReadGivesEnglishAndKeepsTheChoice)
{
    // Existing settings take the place of the first-run choice, and the two zeros keep an exit
    // question from holding up WM_CLOSE below.
    m_folder.WriteFile("User\\Korvalo.ini",
                       "[Settings]\r\nUseLngFile=1\r\nLngFile=Gone.ini\r\nConfirmExit=0\r\nConfirmExitDowning=0\r\n");
    m_process = m_folder.Start("");
    m_hMain = ProgramFolder::WaitForMainWindow(m_process);
    ASSERT_NE(m_hMain, nullptr);
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(m_hMain));
    EXPECT_EQ(MenuBarText(0), "&File");
    ASSERT_TRUE(::PostMessageA(m_hMain, WM_CLOSE, 0, 0));
    ASSERT_TRUE(ProgramFolder::WaitForExit(m_process));
    // Read after the exit, so that a choice dropped while the program shuts down would show here
    // too.
    EXPECT_EQ(m_folder.ReadSetting("Settings", "UseLngFile"), 1);
    EXPECT_NE(m_folder.ReadFile("User\\Korvalo.ini").find("LngFile=Gone.ini"), std::string::npos);
}

} // namespace
