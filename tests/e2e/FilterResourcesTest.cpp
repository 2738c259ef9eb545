// The filter switches as Korvalo.exe carries them: the Tools, Ad Filter
// menu and the main frame's keys. Menus, quick keys and language files
// refer to these command ids by number.
#include "e2e/ProgramFolder.h"
#include "res/resource.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Maps the built executable as data and compares its menu and accelerator resources with fixed ids
// and captions, so none of the program's own code runs. SetUp opens the image before each test and
// TearDown lets it go, while each test loads its own resource through m_hExe and destroys it at
// the end.
class FilterResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_hExe = ::LoadLibraryExA(WindowsPath(KORVALO_EXE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(m_hExe, nullptr);
    }
    void TearDown() override { ::FreeLibrary(m_hExe); }
    HMODULE m_hExe = nullptr;
};

TEST_F(FilterResourcesTest, TheAdFilterMenuHoldsTheFourSwitchesTheActiveXSwitchAddToPopupFilterAndSetAdFilter)
{
    HMENU hMenu = ::LoadMenuA(m_hExe, MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_NE(hMenu, nullptr);
    HMENU hTools = ::GetSubMenu(hMenu, 5);
    ASSERT_NE(hTools, nullptr);
    char text[128] = "";
    // Ad Filter follows the quick keys, below the second separator.
    ::GetMenuStringA(hTools, 10, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "&Ad Filter");
    HMENU hFilter = ::GetSubMenu(hTools, 10);
    ASSERT_NE(hFilter, nullptr);
    const struct {
        UINT nID;
        const char* text;
    } items[] = {
        {32820, "Enable Filter &Popup Ad Window"},
        {33038, "Enable Filter Ad &Content"},
        {33242, "Enable Filter &Dialog Ad Window"},
        {33240, "Enable Filter Fl&ying Ad"},
        {33241, "Disable Download Active&X"},
        {0, ""},  // a separator
        {32818, "Add to Popup Filter..."},
        {32819, "Set Ad Filter..."},
    };
    // This has to stop the test on a mismatch, because the loop below indexes items[] by menu
    // position.
    ASSERT_EQ(::GetMenuItemCount(hFilter), 8);
    for (int i = 0; i < 8; i++) {
        // GetMenuItemID gives 0 for a separator, which is what the {0, ""} row expects.
        EXPECT_EQ(::GetMenuItemID(hFilter, i), items[i].nID) << i;
        // Without the reset, a separator, which has no caption, could be compared with the caption
        // left from the row before.
        text[0] = 0;
        ::GetMenuStringA(hFilter, (UINT)i, text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(text, items[i].text);
    }
    ::DestroyMenu(hMenu);
}

TEST_F(FilterResourcesTest, AltPAndAltYSwitchThePopupAndFlyingFiltersAndCtrlQAddsToThePopupList)
{
    HACCEL hAccel = ::LoadAcceleratorsA(m_hExe, MAKEINTRESOURCEA(IDR_MAINFRAME));
    ASSERT_NE(hAccel, nullptr);
    // With a null buffer the call only returns the number of entries, which sizes the vector for
    // the second call.
    int n = ::CopyAcceleratorTableA(hAccel, nullptr, 0);
    std::vector<ACCEL> keys((size_t)n);
    ::CopyAcceleratorTableA(hAccel, keys.data(), n);
    auto commandOf = [&](WORD key, BYTE modifier) -> int {
        for (const ACCEL& a : keys) {
            // FNOINVERT is masked out because it does not affect which keys match. The other flags
            // must be equal: Alt+P is FVIRTKEY | FALT = 0x11, so an Alt+Shift+P entry (0x15) is
            // not taken for it.
            if (a.key == key && (a.fVirt & ~FNOINVERT) == (FVIRTKEY | modifier))
                return a.cmd;
        }
        return 0;
    };
    EXPECT_EQ(commandOf('P', FALT), 32820);
    EXPECT_EQ(commandOf('Y', FALT), 33240);
    EXPECT_EQ(commandOf('Q', FCONTROL), 32818);
    ::DestroyAcceleratorTable(hAccel);
}

} // namespace
