// The options dialog in Korvalo.exe seen from outside: Tools / Korvalo
// Options, "Forbid Show Window Main Title" ticked and OK takes the page's
// title out of the window title at once, leaves that one key changed in
// Korvalo.ini at close, and holds at the next start. Cancel leaves the file
// as a run without the dialog leaves it.
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "e2e/ProgramFolder.h"
#include "e2e/ProgramTest.h"
#include "e2e/ProgramWindows.h"
#include "support/KeyInput.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

namespace {

const char kTitle[] = "Start Page";
const int kForbidMainTitleBox = 1175;

// Section/key (keys and sections compared without case) -> value.
std::map<std::string, std::string> ParseIni(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    std::string line, section;
    auto lower = [](std::string s) {
        for (char& c : s)
            c = (char)::tolower((unsigned char)c);
        return s;
    };
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 1 && line[0] == '[' && line.back() == ']') {
            section = lower(line.substr(1, line.size() - 2));
            continue;
        }
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[section + "/" + lower(line.substr(0, eq))] = line.substr(eq + 1);
    }
    return values;
}

// The keys that differ between two files, for a failure's message.
std::string Differences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b)
{
    std::string text;
    for (const auto& [key, value] : a) {
        auto it = b.find(key);
        if (it == b.end())
            text += "  only before: " + key + "=" + value + "\n";
        else if (it->second != value)
            text += "  " + key + ": " + value + " -> " + it->second + "\n";
    }
    for (const auto& [key, value] : b)
        if (!a.count(key))
            text += "  only after: " + key + "=" + value + "\n";
    return text;
}

HWND FindChildById(HWND hParent, int nId, const char* pszClass)
{
    for (HWND h = ::GetWindow(hParent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT)) {
        char szClass[64] = "";
        ::GetClassNameA(h, szClass, sizeof(szClass));
        if (::GetDlgCtrlID(h) == nId && lstrcmpiA(szClass, pszClass) == 0 && ::IsWindowVisible(h))
            return h;
        if (HWND hFound = FindChildById(h, nId, pszClass))
            return hFound;
    }
    return nullptr;
}

POINT Centre(HWND hWnd)
{
    RECT rc;
    ::GetClientRect(hWnd, &rc);
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

class OptionsTest : public ProgramTest {
protected:
    // Starts on the page with the settings of the test and waits until the
    // page has loaded (its title in the tab).
    HWND StartOnPage()
    {
        HWND hMain = StartWith(m_server.Url("/start.html"));
        if (!hMain || !m_folder.WaitForStartUpEnd(hMain))
            return nullptr;
        RemoteTabs tabs(m_process.dwProcessId, hMain);
        bool bLoaded = ProgramFolder::WaitUntil([&] {
            std::vector<std::string> texts = tabs.Texts();
            return texts.size() == 1 && texts[0].find(kTitle) != std::string::npos;
        });
        EXPECT_TRUE(bLoaded) << "the page did not load";
        return bLoaded ? hMain : nullptr;
    }

    // Tools / Korvalo Options... by keys: the last item of Tools.
    HWND OpenOptions(HWND hMain)
    {
        EXPECT_TRUE(BringToForeground(hMain));
        PressAltWith('T');
        EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return PopupOpen(m_process.dwProcessId); }, 10000))
            << "Tools did not open";
        PressKey(VK_END, 100);
        PressKey(VK_RETURN, 100);
        HWND hDialog = nullptr;
        EXPECT_TRUE(ProgramFolder::WaitUntil(
            [&] { return (hDialog = ProgramFolder::FindDialog(m_process.dwProcessId, "Korvalo Options")) != nullptr; },
            15000))
            << "no options dialog";
        return hDialog;
    }

    void PressButton(HWND hDialog, HWND hButton)
    {
        EXPECT_TRUE(ClickAt(hDialog, hButton, Centre(hButton)));
    }
    // The box lies inside its group box, which is above it for a look from
    // another program (a click passes through a group box): the box's own
    // state tells whether the click reached it.
    void TickBox(HWND hDialog, HWND hBox)
    {
        ClickAt(hDialog, hBox, Centre(hBox));
        EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return ::SendMessageA(hBox, BM_GETCHECK, 0, 0) == BST_CHECKED; },
                                             5000));
    }

    bool WaitForDialogEnd()
    {
        return ProgramFolder::WaitUntil(
            [&] { return ProgramFolder::FindDialog(m_process.dwProcessId, "Korvalo Options") == nullptr; }, 15000);
    }

    void ResetSettings() { m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings); }
    std::map<std::string, std::string> Settings() const { return ParseIni(m_folder.ReadFile("User\\Korvalo.ini")); }
};

TEST_F(OptionsTest, ForbidMainTitleTakesTheTitleAtOnceWritesOneKeyAndHoldsAtTheNextStart)
{
    // A run without the dialog: what the file is at close.
    ResetSettings();
    HWND hMain = StartOnPage();
    ASSERT_NE(hMain, nullptr);
    EXPECT_NE(WindowText(hMain).find(kTitle), std::string::npos) << WindowText(hMain);
    Close(hMain);
    const std::map<std::string, std::string> plain = Settings();
    ASSERT_FALSE(plain.empty());

    // Cancel, after ticking the box: the file as without the dialog.
    ResetSettings();
    hMain = StartOnPage();
    ASSERT_NE(hMain, nullptr);
    HWND hDialog = OpenOptions(hMain);
    ASSERT_NE(hDialog, nullptr);
    HWND hBox = nullptr;
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        return (hBox = FindChildById(hDialog, kForbidMainTitleBox, "Button")) != nullptr;
    }, 10000)) << "the General page shows no Forbid Show Window Main Title box";
    EXPECT_EQ(WindowText(hBox), "Forbid Show Window Main Title");
    TickBox(hDialog, hBox);
    PressButton(hDialog, ::GetDlgItem(hDialog, IDCANCEL));
    ASSERT_TRUE(WaitForDialogEnd()) << "Cancel left the dialog open";
    EXPECT_NE(WindowText(hMain).find(kTitle), std::string::npos) << WindowText(hMain);
    Close(hMain);
    const std::map<std::string, std::string> cancelled = Settings();
    EXPECT_EQ(cancelled, plain) << Differences(plain, cancelled);

    // OK with the box ticked: the title goes at once; one key more at close.
    ResetSettings();
    hMain = StartOnPage();
    ASSERT_NE(hMain, nullptr);
    hDialog = OpenOptions(hMain);
    ASSERT_NE(hDialog, nullptr);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] {
        return (hBox = FindChildById(hDialog, kForbidMainTitleBox, "Button")) != nullptr;
    }, 10000));
    TickBox(hDialog, hBox);
    PressButton(hDialog, ::GetDlgItem(hDialog, IDOK));
    ASSERT_TRUE(WaitForDialogEnd()) << "OK left the dialog open";
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return WindowText(hMain).find(kTitle) == std::string::npos; }, 10000))
        << WindowText(hMain);
    Close(hMain);
    std::map<std::string, std::string> expected = plain;
    expected["settings/forbidmaintitle"] = "1";
    const std::map<std::string, std::string> applied = Settings();
    EXPECT_EQ(applied, expected) << Differences(expected, applied);

    // The next start keeps the page's title out of the window title.
    hMain = StartOnPage();
    ASSERT_NE(hMain, nullptr);
    EXPECT_EQ(WindowText(hMain).find(kTitle), std::string::npos) << WindowText(hMain);
    EXPECT_EQ(WindowText(ActivePage(hMain)).find(kTitle), std::string::npos) << WindowText(ActivePage(hMain));
    Close(hMain);
}

} // namespace
