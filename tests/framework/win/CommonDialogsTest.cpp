// The file and colour boxes: what the structures hold before the system
// box runs, the parts of a chosen path, and a run of each box closed by a
// timer as a user would close it.
#include "win/CommonDialogs.h"
#include "win/WinApp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The filter as the system reads it: up to and with the double NUL.
std::string FilterBytes(LPCSTR lpstrFilter)
{
    // Stops at the first of two NULs in a row; the length then adds 2 to take in both. For "A",
    // NUL, "*", NUL, NUL it stops at index 3 and returns 5 bytes.
    const char* p = lpstrFilter;
    while (p[0] || p[1])
        p++;
    return std::string(lpstrFilter, (size_t)(p - lpstrFilter + 2));
}

TEST(CommonDialogsTest, FilterBarsBecomeTheSystemsNulSeparatedList)
{
    using namespace std::string_literals;
    // Each bar becomes a NUL. Whether the filter ends in two bars, one or none, the list must end
    // in two NULs. The s suffix keeps the NULs inside the expected strings.
    struct Case {
        const char* filter;
        std::string expected;
    } cases[] = {
        {"Text (*.txt)|*.txt|All files (*.*)|*.*||", "Text (*.txt)\0*.txt\0All files (*.*)\0*.*\0\0"s},
        {"Pages|*.htm;*.html|", "Pages\0*.htm;*.html\0\0"s},
        {"Pages|*.htm", "Pages\0*.htm\0\0"s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, c.filter);
        ASSERT_NE(dlg.m_ofn.lpstrFilter, nullptr);
        EXPECT_EQ(FilterBytes(dlg.m_ofn.lpstrFilter), c.expected);
    }
    CFileDialog none(TRUE);
    EXPECT_EQ(none.m_ofn.lpstrFilter, nullptr);
}

TEST(CommonDialogsTest, FileDialogStructureBeforeTheBoxRuns)
{
    CFileDialog open(TRUE);
    EXPECT_EQ(open.m_ofn.lStructSize, sizeof(OPENFILENAMEA));
    // The first two flags are the defaults; OFN_EXPLORER is added by the class.
    EXPECT_EQ(open.m_ofn.Flags, (DWORD)(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER));
    EXPECT_EQ(open.m_ofn.lpstrDefExt, nullptr);
    ASSERT_NE(open.m_ofn.lpstrFile, nullptr);
    EXPECT_STREQ(open.m_ofn.lpstrFile, "");
    EXPECT_GE(open.m_ofn.nMaxFile, (DWORD)MAX_PATH);

    CFileDialog save(FALSE, "htm", "page.htm", OFN_PATHMUSTEXIST);
    // Flags from the caller replace the defaults, but OFN_EXPLORER is still added.
    EXPECT_EQ(save.m_ofn.Flags, (DWORD)(OFN_PATHMUSTEXIST | OFN_EXPLORER));
    EXPECT_STREQ(save.m_ofn.lpstrDefExt, "htm");
    EXPECT_STREQ(save.m_ofn.lpstrFile, "page.htm");

    // 3 + 400 + 9 = 412 characters, well over MAX_PATH, so a buffer of fixed minimum size would
    // not hold it.
    std::string longName = "C:\\" + std::string(400, 'd') + "\\page.htm";
    CFileDialog longer(FALSE, nullptr, longName.c_str());
    EXPECT_EQ(std::string(longer.m_ofn.lpstrFile), longName) << "no buffer cuts the initial name";
    EXPECT_GT(longer.m_ofn.nMaxFile, (DWORD)longName.size());
}

TEST(CommonDialogsTest, PathNameFileNameAndExtension)
{
    // The extension is what follows the last dot of the file name. A dot in a directory does not
    // count, both slashes separate, and a path ending in one has no name.
    struct Case {
        const char* path;
        const char* name;
        const char* ext;
    } cases[] = {
        {"C:\\dir\\page.htm", "page.htm", "htm"},
        {"C:\\dir.v1\\readme", "readme", ""},
        {"C:\\a\\b.tar.gz", "b.tar.gz", "gz"},
        {"name.txt", "name.txt", "txt"},
        {"C:/unix/style.css", "style.css", "css"},
        {"C:\\dir\\", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The initial name serves as the chosen path, so no box has to run.
        CFileDialog dlg(TRUE, nullptr, c.path);
        EXPECT_EQ(dlg.GetPathName(), c.path);
        EXPECT_EQ(dlg.GetFileName(), c.name);
        EXPECT_EQ(dlg.GetFileExt(), c.ext);
    }
}

TEST(CommonDialogsTest, ColorDialogStructureAndTheProcesssCustomColours)
{
    CColorDialog plain;
    EXPECT_EQ(plain.m_cc.lStructSize, sizeof(CHOOSECOLORA));
    // CC_RGBINIT is added when the given colour is not black.
    EXPECT_EQ(plain.m_cc.Flags, 0u) << "black is no initial colour";
    EXPECT_EQ(plain.GetColor(), 0u);

    CColorDialog given(RGB(10, 20, 30), CC_FULLOPEN);
    EXPECT_EQ(given.m_cc.Flags, (DWORD)(CC_FULLOPEN | CC_RGBINIT));
    EXPECT_EQ(given.GetColor(), RGB(10, 20, 30));

    ASSERT_NE(plain.m_cc.lpCustColors, nullptr);
    // Written through one dialog and read through a later one, so both must point to the same
    // array.
    plain.m_cc.lpCustColors[3] = RGB(1, 2, 3);
    CColorDialog later;
    EXPECT_EQ(later.m_cc.lpCustColors[3], RGB(1, 2, 3)) << "custom colours live as long as the process";
}

// ---- the system boxes, closed by a timer -------------------------------------------

WPARAM g_nCloseWith = 0;

BOOL CALLBACK CloseIfSystemBox(HWND hWnd, LPARAM)
{
    char szClass[16] = "";
    ::GetClassNameA(hWnd, szClass, sizeof(szClass));
    // "#32770" is the window class of system dialog boxes. TRUE goes on to the next window; the
    // FALSE below stops at the first visible box.
    if (lstrcmpA(szClass, "#32770") != 0 || !::IsWindowVisible(hWnd))
        return TRUE;
    ::PostMessageA(hWnd, WM_COMMAND, g_nCloseWith, 0);
    return FALSE;
}

// Closes the thread's system box with the given button.
void CALLBACK CloseSystemBox(HWND, UINT, UINT_PTR, DWORD)
{
    ::EnumThreadWindows(::GetCurrentThreadId(), CloseIfSystemBox, 0);
}

class SystemBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.InitApplicationState(nullptr, nullptr, SW_HIDE);
        // Created without WS_VISIBLE, so it stays hidden and just serves as the boxes' owner.
        ASSERT_TRUE(owner.CreateEx(0, nullptr, "owner", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                   nullptr));
    }
    void TearDown() override
    {
        ::KillTimer(nullptr, timer);
        owner.DestroyWindow();
    }
    // Must be called before DoModal, which does not return until the box closes.
    void CloseWith(WPARAM nID)
    {
        g_nCloseWith = nID;
        // Fires every 300 ms until TearDown, so a box that is slow to appear is caught by a later
        // tick. The box's own message loop delivers the ticks.
        timer = ::SetTimer(nullptr, 0, 300, CloseSystemBox);
    }
    CWinApp app{"KorvaloCommonDialogs"};
    CWnd owner;
    UINT_PTR timer = 0;
};

TEST_F(SystemBoxTest, ColorBoxReturnsTheChosenColour)
{
    // OK without a new choice must return the initial colour.
    CColorDialog dlg(RGB(200, 100, 50), 0, &owner);
    CloseWith(IDOK);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetColor(), RGB(200, 100, 50));
    EXPECT_EQ(dlg.m_cc.hwndOwner, owner.m_hWnd);
}

TEST_F(SystemBoxTest, CancelledFileBoxKeepsTheInitialName)
{
    CFileDialog dlg(FALSE, "txt", "page.txt", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "Text|*.txt||", &owner);
    CloseWith(IDCANCEL);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_ofn.hwndOwner, owner.m_hWnd);
    // Cancelling must leave the name as it was given.
    EXPECT_EQ(dlg.GetFileName(), "page.txt");
}

} // namespace
