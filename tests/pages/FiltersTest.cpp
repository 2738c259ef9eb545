// The main frame's filter lists: Filter.ini read before the first page opens,
// written from a copy on a worker thread, and the filter commands.
#include "app/HtmlViewTestHost.h"
#include "app/MainFrm.h"
#include "app/PellbrookApp.h"
#include "pages/core/FilterLists.h"
#include "res/resource.h"
#include "support/TempFolder.h"
#include "win/Controls.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Reads the file's bytes as they stand. A file that is missing or cannot be opened gives an empty
// string, because the stream then yields no characters; the polling in WaitForFile relies on this
// while the writer has not finished.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole file. Binary mode keeps each \r\n in the text as two bytes, and the stream
// closes on return, so the file is complete before the caller goes on.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Records what an update handler set.
class CCheckUI : public CCmdUI {
public:
    void SetCheck(int nCheck) override { m_nChecked = nCheck; }
    // Stays -1 until a handler calls SetCheck, so "no handler ran" can be told from "unchecked",
    // which is 0.
    int m_nChecked = -1;
};

// The tests share one main frame, so each of them starts from empty lists and its own temporary
// user folder, and hands the folders and the four switches back at the end.
class FiltersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(HtmlViewTestHost::Start()); }
    static void TearDownTestSuite() { HtmlViewTestHost::Stop(); }

    void SetUp() override
    {
        m_pFrame = g_pMainFrame;
        ASSERT_TRUE(m_pFrame != nullptr);
        ASSERT_TRUE(MakeTempFolder("kvfilters", m_folder));
        m_strOldUserDir = theApp.m_strUserDir;
        theApp.m_strUserDir = (m_folder + "\\").c_str();
        // The floating-ad switch reads the program's script: one that does nothing.
        m_strOldAppDir = theApp.m_strAppDir;
        theApp.m_strAppDir = theApp.m_strUserDir;
        ::CreateDirectoryA((m_folder + "\\Resource").c_str(), nullptr);
        WriteBytes(m_folder + "\\Resource\\KillFlying.htm", "<script language=javascript>var kept = 1;</script>");
        // The order here is the order TearDown reads back: index 0 is the popup switch, then URL,
        // dialog and flying. A new switch has to be added in both places.
        m_switches = {g_bKillPop, m_pFrame->m_bUseUrlFilter, m_pFrame->m_bUseDialogFilter,
                      m_pFrame->m_bUseFlyingFilter};
        m_pFrame->m_listPopFilter.RemoveAll();
        m_pFrame->m_listPopUnFilter.RemoveAll();
        m_pFrame->m_arrUrlFilter.RemoveAll();
        m_pFrame->m_arrUrlUnFilter.RemoveAll();
    }
    void TearDown() override
    {
        theApp.m_strUserDir = m_strOldUserDir;
        theApp.m_strAppDir = m_strOldAppDir;
        ::DeleteFileA((m_folder + "\\Resource\\KillFlying.htm").c_str());
        ::RemoveDirectoryA((m_folder + "\\Resource").c_str());
        g_bKillPop = m_switches[0];
        m_pFrame->m_bUseUrlFilter = m_switches[1];
        m_pFrame->m_bUseDialogFilter = m_switches[2];
        m_pFrame->m_bUseFlyingFilter = m_switches[3];
        m_pFrame->RegisterFilterNameSpace();
        // The folder must be empty before RemoveDirectoryA can remove it, so whatever a test or
        // the writer left is deleted first. The pattern also yields "." and "..", on which
        // DeleteFileA merely fails.
        std::string cmd = m_folder + "\\*";
        WIN32_FIND_DATAA fd;
        HANDLE h = ::FindFirstFileA(cmd.c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                ::DeleteFileA((m_folder + "\\" + fd.cFileName).c_str());
            } while (::FindNextFileA(h, &fd));
            ::FindClose(h);
        }
        ::RemoveDirectoryA(m_folder.c_str());
        SetUrlFilters(nullptr);
    }

    std::string FilterIni() const { return m_folder + "\\Filter.ini"; }
    // Waits for the writer: the file's bytes once they hold text.
    std::string WaitForFile(const std::string& text)
    {
        std::string bytes;
        // The writer works on its own thread, so the file is read again on each round. When the
        // time runs out, the last bytes read are returned, and the caller's check fails with them
        // in view.
        HtmlViewTestHost::PumpUntil([&] {
            bytes = ReadBytes(FilterIni());
            return bytes.find(text) != std::string::npos;
        }, 5000);
        return bytes;
    }

    CMainFrame* m_pFrame = nullptr;
    std::string m_folder;
    CString m_strOldUserDir;
    CString m_strOldAppDir;
    std::array<BOOL, 4> m_switches{};
};

TEST_F(FiltersTest, TheListsAreReadFromTheFilterFile)
{
    // The sections number their entries from 1. There is no pop3 here, so reading stops after pop2
    // and pop4 is never reached. The first URL entry has leading spaces and mixed case to show
    // what is trimmed and what is kept.
    WriteBytes(FilterIni(), "[PopFilter]\r\npop1=http://pop.com/*\r\npop2=http://exact.com/\r\npop4=http://lost.com/\r\n"
                            "[PopUnFilter]\r\npop1=*keep*\r\n"
                            "[UrlFilter]\r\nurl1=  HTTP://Ads.COM/*\r\nurl2=*.gif\r\n"
                            "[UrlUnFilter]\r\nurl1=*/good/*\r\n");
    m_pFrame->LoadFilters();
    EXPECT_EQ(m_pFrame->m_listPopFilter.GetCount(), 2);
    EXPECT_EQ(m_pFrame->m_arrUrlFilter.GetSize(), 2);
    EXPECT_STREQ(m_pFrame->m_arrUrlFilter[0], "HTTP://Ads.COM/*");  // as entered; compiled apart
    EXPECT_FALSE(m_pFrame->m_bUrlFilterDirty);

    EXPECT_TRUE(m_pFrame->IsPopupFiltered("http://pop.com/x"));
    EXPECT_TRUE(m_pFrame->IsPopupFiltered("http://exact.com/"));
    EXPECT_FALSE(m_pFrame->IsPopupFiltered("http://pop.com/keep"));
    EXPECT_FALSE(m_pFrame->IsPopupFiltered("http://lost.com/"));
    // The name is a negative: FALSE means that the address is on the exception list, whether or
    // not a filter would match it.
    EXPECT_FALSE(m_pFrame->IsNotPopupException("http://x.com/keep"));
    EXPECT_TRUE(m_pFrame->IsUrlFiltered("http://ads.com/banner"));
    EXPECT_TRUE(m_pFrame->IsUrlFiltered("http://x.com/a.gif"));
    EXPECT_FALSE(m_pFrame->IsUrlFiltered("http://x.com/good/a.gif"));
    EXPECT_FALSE(m_pFrame->IsNotUrlException("http://x.com/good/a.gif"));

    // The entry after the gap is gone with the next save; the other sections stay.
    m_pFrame->SaveFilters(0);
    // In this text pop2 stands directly before the next section header, so finding it proves that
    // no entry follows pop2. Waiting for pop2 alone would also be satisfied by the old file.
    std::string bytes = WaitForFile("pop2=http://exact.com/\r\n[PopUnFilter]");
    EXPECT_EQ(bytes.find("lost.com"), std::string::npos);
    EXPECT_NE(bytes.find("url2=*.gif"), std::string::npos);

    // A missing file leaves every list empty.
    theApp.m_strUserDir = (m_folder + "\\none\\").c_str();
    // Loading replaces the lists and does not add to them: the two popup and two URL entries from
    // above must be gone.
    m_pFrame->LoadFilters();
    EXPECT_TRUE(m_pFrame->m_listPopFilter.IsEmpty());
    EXPECT_EQ(m_pFrame->m_arrUrlFilter.GetSize(), 0);
    EXPECT_FALSE(m_pFrame->IsUrlFiltered("http://x.com/a.gif"));
}

TEST_F(FiltersTest, TheWriterWritesTheListsAsTheyWereWhenAsked)
{
    m_pFrame->m_listPopFilter.AddTail("http://a.com/*");
    // The empty entry is skipped in the file and takes no number, so *b* is written as pop2. A gap
    // in the numbers would cut off everything after it on the next load.
    m_pFrame->m_listPopFilter.AddTail("");
    m_pFrame->m_listPopFilter.AddTail("*b*");
    m_pFrame->m_listPopUnFilter.AddTail("*keep*");
    m_pFrame->SaveFilters(0);
    // Changed at once after the call: the writer has its own copy.
    m_pFrame->m_listPopFilter.RemoveAll();
    m_pFrame->m_listPopFilter.AddTail("changed");
    std::string bytes = WaitForFile("[PopUnFilter]");
    // The whole file is compared, so neither the entry "changed" nor a section that was not asked
    // for may appear in it.
    EXPECT_EQ(bytes, "[PopFilter]\r\npop1=http://a.com/*\r\npop2=*b*\r\n[PopUnFilter]\r\npop1=*keep*\r\n");

    // Saves in a row end with the last lists, in both sections.
    for (int i = 1; i <= 12; i++) {
        // Each round saves a longer list: 50 entries, then 100, up to 600 in round 12. Only the
        // last save can therefore contain url600.
        m_pFrame->m_arrUrlFilter.RemoveAll();
        for (int j = 0; j < i * 50; j++)
            m_pFrame->m_arrUrlFilter.Add(("http://ad" + std::to_string(j) + ".com/*").c_str());
        m_pFrame->SaveFilters(1);
    }
    WaitForFile("url600=");
    // The condition never holds, so this just pumps for the full time. If an older save were
    // written after the last one, the count below would be under 600.
    HtmlViewTestHost::PumpUntil([] { return false; }, 300);
    std::vector<CString> url = ReadFilterSection(FilterIni().c_str(), "UrlFilter", "url");
    EXPECT_EQ(url.size(), 600u);
    // The popup list in memory now holds the single entry "changed". Two entries in the file show
    // that saving the URL lists leaves the popup section as it was written.
    EXPECT_EQ(ReadFilterSection(FilterIni().c_str(), "PopFilter", "pop").size(), 2u);
}

TEST_F(FiltersTest, RunTimeAdditionsAreWrittenAtOnce)
{
    // The result is TRUE only for an entry that was added; a duplicate or an empty text gives
    // FALSE.
    EXPECT_TRUE(m_pFrame->AddPopupFilter("http://pop.com/*"));
    EXPECT_FALSE(m_pFrame->AddPopupFilter("http://pop.com/*"));
    EXPECT_FALSE(m_pFrame->AddPopupFilter(""));
    EXPECT_TRUE(m_pFrame->m_bSaveSettingsPending);
    EXPECT_NE(WaitForFile("pop1=http://pop.com/*").find("pop1=http://pop.com/*"), std::string::npos);
    EXPECT_TRUE(m_pFrame->IsPopupFiltered("http://pop.com/x"));

    EXPECT_TRUE(m_pFrame->AddUrlFilter("*/Banner/*"));
    EXPECT_FALSE(m_pFrame->AddUrlFilter("*/Banner/*"));
    EXPECT_FALSE(m_pFrame->AddUrlFilter(""));
    EXPECT_TRUE(m_pFrame->IsUrlFiltered("http://x.com/banner/1.gif"));  // compiled at once
    EXPECT_NE(WaitForFile("url1=*/Banner/*").find("url1=*/Banner/*"), std::string::npos);
    // The flag lives on the shared frame and TearDown does not restore it, so it is cleared here
    // for the tests that follow.
    m_pFrame->m_bSaveSettingsPending = FALSE;
}

TEST_F(FiltersTest, AFailedWriteKeepsTheOldFileAndSaysSo)
{
    const std::string old = "[PopFilter]\r\npop1=old\r\n";
    WriteBytes(FilterIni(), old);
    CStatic status;
    // The frame's status text is looked for under this control id, so a plain static control can
    // receive it. "before" is the marker that tells whether a message has arrived.
    ASSERT_TRUE(status.Create("before", WS_CHILD, CRect(0, 0, 10, 10), m_pFrame, AFX_IDW_STATUS_BAR));
    // A reader without delete sharing: the file cannot be replaced meanwhile.
    HANDLE hHeld = ::CreateFileA(FilterIni().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(hHeld, INVALID_HANDLE_VALUE);
    m_pFrame->m_listPopFilter.AddTail("new");
    m_pFrame->SaveFilters(0);
    CString text;
    // The file handle stays open until the message has come or the time is up. Closing it sooner
    // could let the write succeed and no message appear.
    bool reported = HtmlViewTestHost::PumpUntil([&] {
        status.GetWindowText(text);
        return text != "before";
    }, 5000);
    ::CloseHandle(hHeld);
    EXPECT_TRUE(reported);
    EXPECT_STREQ(text, "Filter.ini could not be written; it keeps the lists saved before.");
    EXPECT_EQ(ReadBytes(FilterIni()), old);
    EXPECT_STREQ(ReadFilterSection(FilterIni().c_str(), "PopFilter", "pop").front(), "old");
    status.DestroyWindow();
}

TEST_F(FiltersTest, TheSwitchCommandsToggleAndShowTheirState)
{
    struct {
        UINT nID;
        BOOL* pSwitch;
    } switches[] = {
        {ID_TOOLS_ADFILTER_POPUP, &g_bKillPop},
        {ID_TOOLS_ADFILTER_CONTENT, &m_pFrame->m_bUseUrlFilter},
        {ID_TOOLS_ADFILTER_DIALOG, &m_pFrame->m_bUseDialogFilter},
        {ID_TOOLS_ADFILTER_FLYING, &m_pFrame->m_bUseFlyingFilter},
    };
    for (const auto& s : switches) {
        *s.pSwitch = FALSE;
        m_pFrame->SendMessage(WM_COMMAND, s.nID);
        EXPECT_TRUE(*s.pSwitch) << s.nID;
        CCheckUI ui;
        ui.m_nID = s.nID;
        // DoUpdate sends the update request through the frame's command routing and returns
        // whether a handler took it. No menu is needed, since CCheckUI catches the check state.
        EXPECT_TRUE(ui.DoUpdate(m_pFrame, TRUE));
        EXPECT_EQ(ui.m_nChecked, 1) << s.nID;
        m_pFrame->SendMessage(WM_COMMAND, s.nID);
        EXPECT_FALSE(*s.pSwitch) << s.nID;
        ui.DoUpdate(m_pFrame, TRUE);
        EXPECT_EQ(ui.m_nChecked, 0) << s.nID;
    }

    // The master switch: all on, off and on again; it remembers the set.
    for (const auto& s : switches)
        *s.pSwitch = TRUE;
    // Three switches are on and the popup switch is off, so the remembered set can be told from
    // "all on".
    m_pFrame->m_dwEnableFilter = 0;
    g_bKillPop = FALSE;
    m_pFrame->SendMessage(WM_COMMAND, ID_TOOLS_ADFILTER_ENABLE);
    for (const auto& s : switches)
        EXPECT_FALSE(*s.pSwitch) << s.nID;
    // 14 is 8 + 4 + 2, one bit for each of the three switches that were on. The bit 1 is clear, as
    // the popup switch was off.
    EXPECT_EQ(m_pFrame->m_dwEnableFilter, 14u);
    CCheckUI ui;
    ui.m_nID = ID_TOOLS_ADFILTER_ENABLE;
    ui.DoUpdate(m_pFrame, TRUE);
    EXPECT_EQ(ui.m_nChecked, 0);
    m_pFrame->SendMessage(WM_COMMAND, ID_TOOLS_ADFILTER_ENABLE);
    // Only the remembered switches come back; the popup switch was off before and stays off.
    EXPECT_FALSE(g_bKillPop);
    EXPECT_TRUE(m_pFrame->m_bUseUrlFilter && m_pFrame->m_bUseDialogFilter && m_pFrame->m_bUseFlyingFilter);
    ui.DoUpdate(m_pFrame, TRUE);
    // The master item is checked although one of the four switches is off.
    EXPECT_EQ(ui.m_nChecked, 1);
}

TEST_F(FiltersTest, DisableDownloadActiveXTogglesAndShowsItsState)
{
    BOOL bWas = m_pFrame->m_bDisDownActivex;
    for (BOOL bOn : {FALSE, TRUE}) {
        // Starting from the opposite value makes each round a real change, once to FALSE and once
        // to TRUE.
        m_pFrame->m_bDisDownActivex = !bOn;
        m_pFrame->SendMessage(WM_COMMAND, ID_TOOLS_DLCTL_NO_ACTIVEX_DOWNLOAD);
        EXPECT_EQ(m_pFrame->m_bDisDownActivex, bOn);
        CCheckUI ui;
        ui.m_nID = ID_TOOLS_DLCTL_NO_ACTIVEX_DOWNLOAD;
        EXPECT_TRUE(ui.DoUpdate(m_pFrame, TRUE));
        EXPECT_EQ(ui.m_nChecked, bOn ? 1 : 0);
    }
    // The fixture does not save this setting, so the test puts it back itself.
    m_pFrame->m_bDisDownActivex = bWas;
}

} // namespace
