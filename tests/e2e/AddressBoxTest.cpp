// The address box of Korvalo.exe seen from outside: it shows the page's
// address, Enter loads what was typed, and the typed addresses outlive the
// program in Internet Explorer's list.
// winsock2.h (the test server's) must come before windows.h.
#include "support/TestHttpServer.h"

#include "e2e/ProgramFolder.h"
#include "e2e/ProgramTest.h"
#include "e2e/ProgramWindows.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// Runs the program against the local test server, enters addresses in its address box and judges
// the result by page titles, the box's items and the registry values under this key. The key
// belongs to the current user and outlives each run of the program, so the fixture clears it
// around every test, while a restart inside one test still finds what the run before left. The
// program is another process, so its windows are polled with WaitUntil rather than checked once.
const char kTypedUrlsKey[] = "Software\\Microsoft\\Internet Explorer\\TypedUrls";
// Reads url1, url2 and so on until a value can't be read, so a gap ends the list: with url1, url2
// and url4 present it returns two entries.
std::vector<std::string> TypedUrls()
{
    std::vector<std::string> urls;
    for (int i = 1;; i++) {
        std::string value;
        if (!ReadRegistryString(HKEY_CURRENT_USER, kTypedUrlsKey, ("url" + std::to_string(i)).c_str(), value))
            break;
        urls.push_back(value);
    }
    return urls;
}

class AddressBoxTest : public ProgramTest {
protected:
    // Without the deletion, addresses left from earlier use would show up in the exact list
    // comparisons.
    void SetUp() override
    {
        ProgramTest::SetUp();
        ::RegDeleteKeyA(HKEY_CURRENT_USER, kTypedUrlsKey);
    }
    void TearDown() override { ::RegDeleteKeyA(HKEY_CURRENT_USER, kTypedUrlsKey); }

    // Both lists are sorted, so window order doesn't matter, but the number of pages does:
    // {"Second Page"} fails while the start page is still open beside it. That is how the tests
    // tell loading in place from opening another page.
    static bool PagesAre(HWND hMain, const std::vector<std::string>& titles)
    {
        std::vector<std::string> shown;
        for (HWND h : PageWindows(hMain))
            shown.push_back(WindowText(h));
        std::sort(shown.begin(), shown.end());
        std::vector<std::string> expected = titles;
        std::sort(expected.begin(), expected.end());
        return shown == expected;
    }

};

TEST_F(AddressBoxTest, EnterLoadsInTheSamePageAndTheTypedAddressesComeBackNextTime)
{
    m_folder.WriteFile("User\\Korvalo.ini", kQuietSettings);
    const std::string start = m_server.Url("/start.html");
    const std::string second = m_server.Url("/second.html");
    const std::string third = m_server.Url("/third.html");
    HWND hMain = StartWith(start);
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return PagesAre(hMain, {"Start Page"}); }));
    RemoteAddressBox box(m_process.dwProcessId, hMain);
    ASSERT_TRUE(box.Ready());
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return box.EditText() == start; })) << box.EditText();

    box.Enter(second);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return PagesAre(hMain, {"Second Page"}); }))
        << PageWindows(hMain).size() << " pages";
    box.Enter(third);
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return PagesAre(hMain, {"Third Page"}); }));
    // Newest first; the start address is not expected, as it was never entered in the box.
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return box.Items() == std::vector<std::string>{third, second}; }))
        << box.Items().size() << " items";
    Close(hMain);
    EXPECT_EQ(TypedUrls(), (std::vector<std::string>{third, second}));

    hMain = StartWith(start);
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return PagesAre(hMain, {"Start Page"}); }));
    // The restarted program has a new process id and new windows, so the first box object can't be
    // used again.
    RemoteAddressBox again(m_process.dwProcessId, hMain);
    ASSERT_TRUE(again.Ready());
    // The list is read in the second half of the start-up.
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return again.Items() == std::vector<std::string>{third, second}; }))
        << again.Items().size() << " items";
    Close(hMain);
}

TEST_F(AddressBoxTest, WithAddressInNewWindowEnterOpensAnotherPage)
{
    // The added line has no section header, so it falls into whichever section kQuietSettings ends
    // with.
    m_folder.WriteFile("User\\Korvalo.ini", std::string(kQuietSettings) + "AddressInNewWindow=1\r\n");
    HWND hMain = StartWith(m_server.Url("/start.html"));
    ASSERT_NE(hMain, nullptr);
    ASSERT_TRUE(ProgramFolder::WaitUntil([&] { return PagesAre(hMain, {"Start Page"}); }));
    RemoteAddressBox box(m_process.dwProcessId, hMain);
    ASSERT_TRUE(box.Ready());
    box.Enter(m_server.Url("/second.html"));
    EXPECT_TRUE(ProgramFolder::WaitUntil([&] { return PagesAre(hMain, {"Start Page", "Second Page"}); }))
        << PageWindows(hMain).size() << " pages";
    Close(hMain);
}

} // namespace
