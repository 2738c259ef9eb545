// The status bar's texts on the test host's frame: pane 0's message and
// icon, the information pane and its width, the language file's tooltips.
#include "app/HostFrameTest.h"

#include "app/Language.h"
#include "app/PellbrookApp.h"
#include "res/resource.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// A fake counter with fixed answers, and what the pane asked of it.
struct FakeCounters : CNetCounters {
    double dTraffic = 0, dTotal = 0;
    long nReceived = -999;
    int nOpens = 0;
    // The arguments are ignored, so fields that differ only in what they ask for show the same
    // number.
    double GetTraffic(int, int) override { return dTraffic; }
    double GetTotal(int, int) override { return dTotal; }
    void Open() override { nOpens++; }
    long GetBytesReceived() override { return nReceived; }
    void Close() override {}
};

// Runs the status bar of the host's frame with a clock, memory size, address and counters that the
// test controls. The frame outlives the test, so TearDown has to put back what SetUp replaced.
class StatusInfoTest : public HostFrameTest {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        // The bar and its icons are made by the first test that finds none and are then left on
        // the frame for later ones.
        if (!m_pMain->m_wndStatusBar.m_hWnd) {
            ASSERT_TRUE(m_pMain->CreateStatusBar());
            m_pMain->m_hIconSecure =
                (HICON)::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_SECURE), IMAGE_ICON, 16, 16, 0);
            m_pMain->m_hIconInsecure =
                (HICON)::LoadImageA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_INSECURE), IMAGE_ICON, 16, 16, 0);
            m_pMain->RecalcLayout();
        }
        CStatusInfoPane& pane = m_pMain->m_statusInfo;
        // The order must match the members of Saved: clock, memory, lookup.
        m_saved = {pane.m_clock, pane.m_availableMemory, pane.m_lookupAddress};
        // The lambda holds this, and m_pCounters below points into the fixture. Both must be
        // replaced in TearDown, before the fixture is destroyed.
        pane.m_clock = [this] { return m_nNow; };
        // Bytes: 6144 * 1048576 = 6442450944, too large for 32 bits, hence the ull. The pane shows
        // it as "6144M".
        pane.m_availableMemory = [] { return 6144ull << 20; };
        pane.m_lookupAddress = [](CString& s) {
            s = "10.1.2.3";
            return true;
        };
        pane.m_pCounters = &m_counters;
        m_strOldFormat = m_pMain->m_strStatusDispFormat;
        // Started after the fakes are in place, so that the uptime counts from m_nNow and not from
        // the real clock.
        m_pMain->InitStatusCounters();
        m_pMain->StartUptimeCounter();
    }
    void TearDown() override
    {
        CStatusInfoPane& pane = m_pMain->m_statusInfo;
        pane.m_clock = m_saved.clock;
        pane.m_availableMemory = m_saved.memory;
        pane.m_lookupAddress = m_saved.lookup;
        pane.m_pCounters = &pane.m_systemCounters;
        // The pane keeps these texts; emptied, they cannot carry the fake address and memory size
        // into a later test.
        pane.m_localAddress.m_strText.Empty();
        pane.m_freeMemory.m_strText.Empty();
        m_pMain->m_strStatusDispFormat = m_strOldFormat;
        m_pMain->m_nFilteredCount = 0;
        m_pMain->m_bEnableProxy = FALSE;
    }

    // The pane's text after the status bar's update.
    std::string Pane(int nPane)
    {
        // No idle loop runs during a test, so the message MFC sends to its bars when idle is sent
        // by hand to make the panes refresh.
        m_pMain->m_wndStatusBar.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
        // SB_GETTEXT is not told the size of the buffer, so a pane's text must stay below 512
        // characters.
        char szText[512] = "";
        m_pMain->m_wndStatusBar.SendMessage(SB_GETTEXTA, (WPARAM)nPane, (LPARAM)szText);
        return szText;
    }
    int PaneWidth(int nPane)
    {
        RECT rc = {};
        m_pMain->m_wndStatusBar.SendMessage(SB_GETRECT, (WPARAM)nPane, (LPARAM)&rc);
        return rc.right - rc.left;
    }
    // Sets the template and returns what pane 3, the information pane, makes of it. The template
    // stays set until the next call or TearDown.
    std::string Info(const char* pszTemplate)
    {
        m_pMain->m_strStatusDispFormat = pszTemplate;
        return Pane(3);
    }

    struct Saved {
        std::function<long long()> clock;
        std::function<unsigned long long()> memory;
        std::function<bool(CString&)> lookup;
    } m_saved;
    // In seconds. It moves only when a test adds to it.
    long long m_nNow = 1000;
    FakeCounters m_counters;
    CString m_strOldFormat;
};

TEST_F(StatusInfoTest, PaneZeroShowsTheTextWithTheSpoofingWarning)
{
    // The call is qualified with CMainFrame:: to run that class's own code even where the host's
    // frame overrides the method.
    m_pMain->CMainFrame::SetStatusText("http://127.0.0.1/a.html");
    EXPECT_EQ(Pane(0), "http://127.0.0.1/a.html");
    // The control shows the character 1 as it likes; the warning follows the text.
    m_pMain->CMainFrame::SetStatusText("http://good.example\x01@127.0.0.1/");
    std::string strShown = Pane(0);
    EXPECT_EQ(strShown.substr(0, 19), "http://good.example");
    EXPECT_EQ(strShown.substr(20), "@127.0.0.1/ [This maybe is a \"Spoofing Vulnerability\" URL. ]");
    // The same address after other words gets no warning.
    m_pMain->CMainFrame::SetStatusText("see http://good.example\x01@127.0.0.1/");
    EXPECT_EQ(Pane(0).find("Spoofing"), std::string::npos);
    m_pMain->CMainFrame::SetStatusText(nullptr);
    EXPECT_EQ(Pane(0), "");
}

TEST_F(StatusInfoTest, PaneZeroIconFollowsTheSecureFlag)
{
    CStatusBarCtrl& ctrl = m_pMain->m_wndStatusBar.GetStatusBarCtrl();
    m_pMain->m_bPageSecure = TRUE;
    // Called for the update it triggers; the text does not matter here.
    Pane(0);
    EXPECT_EQ((HICON)ctrl.SendMessage(SB_GETICON, 0), m_pMain->m_hIconSecure);
    m_pMain->m_bPageSecure = FALSE;
    Pane(0);
    EXPECT_EQ((HICON)ctrl.SendMessage(SB_GETICON, 0), m_pMain->m_hIconInsecure);
}

TEST_F(StatusInfoTest, InformationPaneFieldsAndWidth)
{
    m_pMain->m_nFilteredCount = 3;
    // Letters of the template are replaced by their fields and the underscore is copied: L gives
    // "6144M" and J gives "3", 7 characters in all.
    EXPECT_EQ(Info("L_J"), "6144M_3");
    int nCharWidth = m_pMain->m_statusInfo.m_nCharWidth;
    EXPECT_GT(nCharWidth, 0);
    int nSevenWide = PaneWidth(3);
    EXPECT_EQ(Info("T"), "") << "the proxy is off";
    // The pane is the text's length in characters wide, beside the bar's gaps.
    EXPECT_EQ(nSevenWide - PaneWidth(3), 7 * nCharWidth);
    m_pMain->m_bEnableProxy = TRUE;
    m_pMain->m_strCurrentProxyName = "Near";
    m_pMain->m_strCurrentProxy = "127.0.0.1:8080";
    EXPECT_EQ(Info("T U"), "Near 127.0.0.1:8080");
    // 25 hours later the field shows one hour: full days are dropped.
    m_nNow += 25 * 3600;
    EXPECT_EQ(Info("H"), "01:00:00");
    EXPECT_EQ(Info("K"), "10.1.2.3");
    // The counters of a system without network data (Wine's).
    EXPECT_EQ(Info("M N O|P Q R|S"), "0.00 0.00 0.00|0.00M 0.00M 0.00M|");
    m_counters.dTraffic = 150 * 1024;
    m_counters.dTotal = 50.0 * 1048576;
    // 150 * 1024 bytes show as 150 and 50 * 1048576 as 50.0M. The number fills four characters,
    // giving up decimals as it grows: "0.00", "50.0", " 150".
    EXPECT_EQ(Info("M|R"), " 150|50.0M");
    // The toolbar pane stays next to the information pane.
    RECT rcTool = {}, rcBar = {};
    m_pMain->m_wndStatusBar.m_wndToolBar.GetWindowRect(&rcTool);
    // GetItemRect answers in the bar's client coordinates and GetWindowRect in screen coordinates,
    // so this one is converted before they are compared.
    m_pMain->m_wndStatusBar.GetItemRect(2, &rcBar);
    m_pMain->m_wndStatusBar.ClientToScreen(&rcBar);
    EXPECT_EQ(rcTool.left, rcBar.left + 1);
}

TEST_F(StatusInfoTest, BlockedPopupsCountInFieldJ)
{
    m_pMain->m_nFilteredCount = 0;
    m_pMain->CMainFrame::LogFilteredItem("http://127.0.0.1/pop.html", 2);
    EXPECT_EQ(Info("J"), "1");
}

TEST_F(StatusInfoTest, TheSpeedFieldStaysEmptyWithoutACounter)
{
    // Wine's counters: no sample ever, no hang.
    CStatusInfoPane& pane = m_pMain->m_statusInfo;
    pane.m_pCounters = &pane.m_systemCounters;
    // The clock advances a second per round, so the field is asked again at a new time and not
    // twelve times at the same one.
    for (int i = 0; i < 12; i++) {
        m_nNow++;
        EXPECT_EQ(Info("S"), "");
    }
    pane.m_netSpeed.Close();
    EXPECT_FALSE(pane.m_netSpeed.IsWorkerRunning());
}

TEST_F(StatusInfoTest, TrayCommandSwitchesTheScrollText)
{
    BOOL bOld = g_bDisScrollText;
    m_pMain->SendMessage(WM_COMMAND, ID_TRAY_DISABLE_SCROLL_TEXT);
    EXPECT_EQ(g_bDisScrollText, !bOld);
    // The second command also restores the global for the tests that follow.
    m_pMain->SendMessage(WM_COMMAND, ID_TRAY_DISABLE_SCROLL_TEXT);
    EXPECT_EQ(g_bDisScrollText, bOld);
}

// Loads a small language file into the application and asks the frame for tooltips as a tooltip
// control would, in ANSI and in Unicode. TearDown loads again with the file switched off, since
// theApp is shared with other tests.
class ToolTipTest : public HostFrameTest {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        ASSERT_TRUE(MakeTempFolder("kvtips", m_folder));
        std::string path = m_folder + "\\tips.ini";
        // Longer than the 80 characters of szText in the tooltip structures, to show where a tip
        // is cut.
        std::string longTip(100, 'x');
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before it is loaded. "\\n" puts a backslash and an n into the file, not a line
        // feed.
        std::ofstream(path, std::ios::binary) << "[Information]\r\nLanguage=Tips\r\n[StringTable]\r\n32787=Go back\\nBackward\r\n32788=Forwards\r\n"
                                                 "32778=" << longTip << "\r\n32868=Links tip\r\n";
        theApp.m_bUseLngFile = TRUE;
        theApp.m_strLngFile = path.c_str();
        theApp.LoadLngFile(theApp.m_strLngFile);
        ASSERT_TRUE(theApp.m_bUseLngFile);
    }
    void TearDown() override
    {
        theApp.m_bUseLngFile = FALSE;
        theApp.m_strLngFile.Empty();
        theApp.LoadLngFile(theApp.m_strLngFile);
    }
    // Returns the tip and its length, as in "Backward|8". The structures start zeroed, so a
    // request nobody answers gives "|0".
    std::string Ask(UINT nID, bool bWide, LRESULT* pHandled = nullptr)
    {
        LRESULT lHandled;
        if (bWide) {
            NMTTDISPINFOW info = {};
            info.hdr.idFrom = nID;
            info.hdr.code = TTN_NEEDTEXTW;
            lHandled = m_pMain->SendMessage(WM_NOTIFY, nID, (LPARAM)&info);
            if (pHandled)
                *pHandled = lHandled;
            std::wstring wide(info.szText);
            // Narrows character by character, which is enough for the ASCII texts used here.
            return std::string(wide.begin(), wide.end()) + "|" + std::to_string(wide.size());
        }
        NMTTDISPINFOA info = {};
        info.hdr.idFrom = nID;
        info.hdr.code = TTN_NEEDTEXTA;
        lHandled = m_pMain->SendMessage(WM_NOTIFY, nID, (LPARAM)&info);
        if (pHandled)
            *pHandled = lHandled;
        // An ANSI answer may stand in szText or behind lpszText. A value that is really a resource
        // id must not be followed as a pointer, hence IS_INTRESOURCE.
        std::string text = info.lpszText && info.lpszText != info.szText && !IS_INTRESOURCE(info.lpszText)
                               ? info.lpszText
                               : info.szText;
        return text + "|" + std::to_string(text.size());
    }
    std::string m_folder;
};

TEST_F(ToolTipTest, TipsComeFromTheLanguageFileAfterTheLineFeed)
{
    for (bool bWide : {false, true}) {
        EXPECT_EQ(Ask(32787, bWide), "Backward|8") << bWide;
        EXPECT_EQ(Ask(32788, bWide), "Forwards|8") << bWide;
        // 79 characters and the closing null fill the 80 of szText.
        EXPECT_EQ(Ask(32778, bWide), std::string(79, 'x') + "|79") << bWide;
        // The links bar's buttons keep their own texts: the framework's
        // answer from the built-in strings, not the file's.
        EXPECT_NE(Ask(32868, bWide), "Links tip|9") << bWide;
    }
}

} // namespace
