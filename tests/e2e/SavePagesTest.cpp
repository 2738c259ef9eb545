// Saving pages in Korvalo.exe seen from outside: Auto Save by Ctrl+B names
// the file after the page's title and never takes a used name; File / Save
// lists the category folders (never "default") and saves into the chosen
// one; Save Whole Content by Ctrl+E writes the page with its pictures and
// style sheet in a folder beside it, the references pointing there. No other
// file appears in the save folders.
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "e2e/ProgramFolder.h"
#include "e2e/ProgramTest.h"
#include "e2e/ProgramWindows.h"
#include "support/KeyInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

const char kPage[] = "<html><head><title>a/b: &lt;c&gt;</title>\r\n"
                     "<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\">\r\n"
                     "</head><body>\r\n"
                     "<p>A page to save.</p>\r\n"
                     "<img src=\"/x/logo.gif\" alt=\"x\">\r\n"
                     "<img src=\"/y/logo.gif\" alt=\"y\">\r\n"
                     "</body></html>\r\n";
const char kTitle[] = "a/b: <c>";
const char kSavedName[] = "a_b_ _c_";

// Two pictures of one pixel that differ in their colour.
std::string Gif(unsigned char red)
{
    const unsigned char bytes[] = {'G',  'I',  'F',  '8',  '9',  'a',  1,    0,    1,    0,    0x80, 0,    0,    red,
                                   0,    0,    0xff, 0xff, 0xff, '!',  0xf9, 4,    1,    0,    0,    0,    0,    ',',
                                   0,    0,    0,    0,    1,    0,    1,    0,    0,    2,    2,    'D',  1,    0,
                                   ';'};
    return std::string((const char*)bytes, sizeof(bytes));
}

// Every file below the folder, as paths relative to it.
void ListFiles(const std::string& folder, const std::string& prefix, std::set<std::string>& files)
{
    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA((folder + "*").c_str(), &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return;
    do {
        std::string name = fd.cFileName;
        if (name == "." || name == "..")
            continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListFiles(folder + name + "\\", prefix + name + "\\", files);
        else
            files.insert(prefix + name);
    } while (::FindNextFileA(hFind, &fd));
    ::FindClose(hFind);
}

// The file name box of a save dialog, at whatever depth its style puts it:
// the edit of the name combo (cmb13), or the plain name edit (edt1).
HWND FileNameBox(HWND hParent)
{
    for (HWND h = ::GetWindow(hParent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        int nId = ::GetDlgCtrlID(h);
        if (nId == 0x47c) {
            if (HWND hEdit = ::FindWindowExA(h, nullptr, "Edit", nullptr))
                return hEdit;
        }
        if (nId == 0x480 && ::IsWindowVisible(h))
            return h;
        if (HWND hFound = FileNameBox(h))
            return hFound;
    }
    return nullptr;
}

// The window's children by class and id, for a failure's message.
std::string Describe(HWND hParent, int nDepth = 0)
{
    std::string text;
    for (HWND h = ::GetWindow(hParent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        char szClass[64] = "";
        ::GetClassNameA(h, szClass, sizeof(szClass));
        text += std::string(nDepth * 2, ' ') + szClass + " " + std::to_string(::GetDlgCtrlID(h)) + "\n";
        text += Describe(h, nDepth + 1);
    }
    return text;
}

class SavePagesTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        CTestHttpResponse page;
        page.body = kPage;
        page.cacheable = true;
        m_server.SetResponse("/page.htm", page);
        CTestHttpResponse sheet;
        sheet.contentType = "text/css";
        sheet.body = "body { color: #202020; }\r\n";
        sheet.cacheable = true;
        m_server.SetResponse("/style.css", sheet);
        CTestHttpResponse picture;
        picture.contentType = "image/gif";
        picture.cacheable = true;
        picture.body = m_gifX;
        m_server.SetResponse("/x/logo.gif", picture);
        picture.body = m_gifY;
        m_server.SetResponse("/y/logo.gif", picture);

        m_saved = m_folder.Path("Saved\\");
        m_sorted = m_folder.Path("Sorted\\");
        for (const std::string& folder : {m_saved, m_sorted, m_sorted + "News", m_sorted + "default"})
            ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr)) << folder;
        m_folder.WriteFile("User\\Korvalo.ini", std::string(kQuietSettings) + "DefaultDir=" + m_saved +
                                                    "\r\nDefaultDirSort=" + m_sorted + "\r\nCateWithSite=0\r\n");
    }

    std::string ReadFile(const std::string& path) const
    {
        return m_folder.ReadFile(path.substr(m_folder.Dir().size()));
    }
    bool WaitForFile(const std::string& path, DWORD dwTimeoutMs = 20000) const
    {
        return ProgramFolder::WaitUntil([&] { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; },
                                        dwTimeoutMs);
    }

    void PressCtrlWith(WORD vk)
    {
        ASSERT_TRUE(BringToForeground(m_hMain));
        SendKeyEvent(VK_CONTROL, false);
        ProgramFolder::WaitUntil([] { return ::GetAsyncKeyState(VK_CONTROL) < 0; }, 2000);
        PressKey(vk);
        SendKeyEvent(VK_CONTROL, true);
    }

    // File / Save opened by keys, then the keys that pick an item in it.
    void ChooseInSaveMenu(std::initializer_list<WORD> keys)
    {
        ASSERT_TRUE(BringToForeground(m_hMain));
        ParkPointer();
        PressAltWith('F');
        ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return PopupOpen(m_process.dwProcessId); }, 10000))
            << "File did not open";
        PressKey('S', 100);
        for (WORD vk : keys)
            PressKey(vk, 100);
    }

    const std::string m_gifX = Gif(0x10);
    const std::string m_gifY = Gif(0x90);
    std::string m_saved, m_sorted;
    HWND m_hMain = nullptr;
};

TEST_F(SavePagesTest, AutoSaveByTitleAFolderFromTheSaveMenuAndTheWholeContentBesideItsFolder)
{
    m_hMain = StartWith(m_server.Url("/page.htm"));
    ASSERT_NE(m_hMain, nullptr);
    ASSERT_TRUE(m_folder.WaitForStartUpEnd(m_hMain));
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return WindowText(ActivePage(m_hMain)) == kTitle; }))
        << WindowText(ActivePage(m_hMain));

    // Ctrl+B twice: the page as it was served, under its title made a file
    // name, then under the next free name.
    const std::string first = m_saved + kSavedName + ".htm";
    const std::string second = m_saved + kSavedName + "[1].htm";
    PressCtrlWith('B');
    ASSERT_TRUE(WaitForFile(first)) << "Ctrl+B saved nothing";
    EXPECT_EQ(ReadFile(first), kPage);
    PressCtrlWith('B');
    ASSERT_TRUE(WaitForFile(second)) << "the second Ctrl+B saved nothing new";
    EXPECT_EQ(ReadFile(second), kPage);
    EXPECT_EQ(ReadFile(first), kPage) << "the first save was overwritten";

    // The last item of File / Save is the one folder listed, News: the
    // page goes there without a question. One item above it stands Auto
    // Save (Sort)..., whose dialog asks (and is cancelled).
    const std::string inNews = m_sorted + "News\\" + kSavedName + ".htm";
    ChooseInSaveMenu({VK_END, VK_RETURN});
    ASSERT_TRUE(WaitForFile(inNews)) << "nothing came into News";
    EXPECT_EQ(ReadFile(inNews), kPage);
    ChooseInSaveMenu({VK_END, VK_UP, VK_RETURN});
    HWND hSortDialog = nullptr;
    EXPECT_TRUE(ProgramFolder::WaitUntil(
        [&] { return (hSortDialog = ProgramFolder::FindDialog(m_process.dwProcessId, "Auto Sort Save")) != nullptr; },
        10000))
        << "a second folder stands last in File / Save";
    if (hSortDialog) {
        ::PostMessageA(hSortDialog, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(ProgramFolder::WaitUntil(
            [&] { return ProgramFolder::FindDialog(m_process.dwProcessId, "Auto Sort Save") == nullptr; }, 10000));
    }

    // Ctrl+E asks for the file; whole.htm gets the header line, and beside
    // it whole_files holds both pictures and the style sheet.
    PressCtrlWith('E');
    HWND hSave = nullptr;
    ASSERT_TRUE(ProgramFolder::WaitUntil(
        [&] { return (hSave = ProgramFolder::FindDialog(m_process.dwProcessId, nullptr)) != nullptr; }, 15000))
        << "Ctrl+E asked nothing";
    HWND hName = FileNameBox(hSave);
    ASSERT_NE(hName, nullptr) << "no file name box in the save dialog: " << Describe(hSave);
    const std::string whole = m_saved + "whole.htm";
    ::SendMessageTimeoutA(hName, WM_SETTEXT, 0, (LPARAM)whole.c_str(), SMTO_ABORTIFHUNG, 5000, nullptr);
    ::PostMessageA(hSave, WM_COMMAND, IDOK, 0);

    const std::string files = m_saved + "whole_files\\";
    ASSERT_TRUE(WaitForFile(whole)) << "Save Whole Content wrote no page";
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        return ::GetFileAttributesA((files + "logo.gif").c_str()) != INVALID_FILE_ATTRIBUTES &&
               ::GetFileAttributesA((files + "logo[1].gif").c_str()) != INVALID_FILE_ATTRIBUTES &&
               ::GetFileAttributesA((files + "style.css").c_str()) != INVALID_FILE_ATTRIBUTES &&
               ReadFile(whole).find("whole_files/style.css") != std::string::npos;
    })) << ReadFile(whole);
    std::string saved = ReadFile(whole);
    EXPECT_EQ(saved.rfind("<!--Download from " + m_server.Url("/") + " -->", 0), 0u) << saved;
    EXPECT_EQ(ReadFile(files + "style.css"), "body { color: #202020; }\r\n");
    // Each picture under one of the two names, the references following.
    std::string gif0 = ReadFile(files + "logo.gif"), gif1 = ReadFile(files + "logo[1].gif");
    ASSERT_TRUE((gif0 == m_gifX && gif1 == m_gifY) || (gif0 == m_gifY && gif1 == m_gifX));
    const std::string nameOfX = gif0 == m_gifX ? "logo.gif" : "logo[1].gif";
    const std::string nameOfY = gif0 == m_gifX ? "logo[1].gif" : "logo.gif";
    EXPECT_NE(saved.find("<img src=\"whole_files/" + nameOfX + "\" alt=\"x\">"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<img src=\"whole_files/" + nameOfY + "\" alt=\"y\">"), std::string::npos) << saved;
    EXPECT_NE(saved.find("href=\"whole_files/style.css\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("<p>A page to save.</p>"), std::string::npos) << saved;

    Close(m_hMain);
    std::set<std::string> written;
    ListFiles(m_saved, "Saved\\", written);
    ListFiles(m_sorted, "Sorted\\", written);
    const std::set<std::string> expected = {
        std::string("Saved\\") + kSavedName + ".htm", std::string("Saved\\") + kSavedName + "[1].htm",
        "Saved\\whole.htm",  "Saved\\whole_files\\logo.gif", "Saved\\whole_files\\logo[1].gif",
        "Saved\\whole_files\\style.css", std::string("Sorted\\News\\") + kSavedName + ".htm"};
    EXPECT_EQ(written, expected);
}

} // namespace
