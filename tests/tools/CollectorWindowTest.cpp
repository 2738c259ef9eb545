// The collector window on the test host's main frame: its panes, toolbar
// commands, entries, files, drops and transparency.
#include "app/HostFrameTest.h"

#include "app/ChildFrm.h"
#include "app/PellbrookApp.h"
#include "app/SettingsAccess.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "support/CStringText.h"
#include "support/DropData.h"
#include "support/TempFolder.h"
#include "tools/CollectorDlg.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// Prompt ids in the order they were asked for. RecordBox is installed in place of the message box,
// so no modal box stops a test, and the whole list can be compared at once. The answer comes from
// g_nBoxAnswer, which a test sets before the command that asks.
std::vector<UINT> g_boxes;
int g_nBoxAnswer = IDOK;
int RecordBox(UINT idPrompt, UINT)
{
    g_boxes.push_back(idPrompt);
    return g_nBoxAnswer;
}

// Each value has one digit, so the stamp the tests expect, "[04/09-08:07:06]", also proves the
// zero padding. Year and milliseconds stay 0.
void FixedTime(SYSTEMTIME* pTime)
{
    *pTime = SYSTEMTIME{};
    pTime->wMonth = 4;
    pTime->wDay = 9;
    pTime->wHour = 8;
    pTime->wMinute = 7;
    pTime->wSecond = 6;
}

// Must be set before a save command runs: AnswerSavePath hands it over and answers TRUE, as if the
// user had picked that path.
std::string g_strSavePath;
BOOL AnswerSavePath(CWnd*, CString& strPath)
{
    strPath = g_strSavePath.c_str();
    return TRUE;
}

// Binary mode keeps each "\r\n" as it is on disk. A file that cannot be opened also reads as "",
// so a comparison with "" does not tell an empty file from an absent one.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next call reads it. Old contents are replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string WindowText(HWND hWnd)
{
    int n = ::GetWindowTextLengthA(hWnd);
    // One extra character gives GetWindowTextA room for its terminating null. The later resize
    // uses the count really copied and cuts that null off again.
    std::string s(n + 1, '\0');
    n = ::GetWindowTextA(hWnd, &s[0], n + 1);
    s.resize(n);
    return s;
}

// Points the application at a temporary folder, fixes the options that shape an entry, and swaps
// the window's static hooks for the recorders above. The main frame and theApp outlive a single
// test, so whatever is changed here has to be put back in TearDown.
class CollectorWindowTest : public HostFrameTest {
protected:
    void SetUp() override
    {
        HostFrameTest::SetUp();
        ASSERT_TRUE(MakeTempFolder("kv-collector", m_folder));
        m_strOldUserDir = theApp.m_strUserDir;
        m_strOldImagePath = theApp.m_strImagePath;
        // Both folders carry their trailing backslash because file names are appended directly.
        // Nothing here creates the img folder; saving the first dropped picture has to do that.
        theApp.m_strUserDir = (m_folder + "\\").c_str();
        theApp.m_strImagePath = (m_folder + "\\img\\").c_str();
        // Filled by position, so this order must match the members of m_old. The URL filter option
        // is saved here but not set, because just one test changes it and TearDown then puts it
        // back.
        m_old = {m_pMain->m_bOutputSaveTime, m_pMain->m_bCollectorAddtoBottom, m_pMain->m_bOutputAutoClean,
                 m_pMain->m_bImgCateWithSite, m_pMain->m_bOutputSaveUrlFilter, m_pMain->m_nCollectorTrans};
        m_pMain->m_bOutputSaveTime = FALSE;
        m_pMain->m_bCollectorAddtoBottom = FALSE;
        m_pMain->m_bOutputAutoClean = FALSE;
        m_pMain->m_bImgCateWithSite = FALSE;
        m_pMain->m_nCollectorTrans = 255;
        CCollectorDlg::s_pfnMessageBox = RecordBox;
        CCollectorDlg::s_pfnLocalTime = FixedTime;
        // The recorders' globals live as long as the program, so what an earlier test left in them
        // would otherwise show up in this one's comparisons.
        g_boxes.clear();
        g_nBoxAnswer = IDOK;
        m_pMain->m_pageCalls.clear();
    }
    void TearDown() override
    {
        // Goes first, while the user folder still points into the temporary folder: destroying the
        // window can rewrite its pane files, and after the restore below that would hit the host's
        // own files.
        DestroyCollector();
        CCollectorDlg::s_pfnMessageBox = m_pfnOldBox;
        CCollectorDlg::s_pfnLocalTime = m_pfnOldTime;
        CCollectorDlg::s_pfnAskSavePath = m_pfnOldAsk;
        m_pMain->m_bOutputSaveTime = m_old.bTime;
        m_pMain->m_bCollectorAddtoBottom = m_old.bBottom;
        m_pMain->m_bOutputAutoClean = m_old.bClean;
        m_pMain->m_bImgCateWithSite = m_old.bSite;
        m_pMain->m_bOutputSaveUrlFilter = m_old.bUrlFilter;
        m_pMain->m_nCollectorTrans = m_old.nTrans;
        theApp.m_strUserDir = m_strOldUserDir;
        theApp.m_strImagePath = m_strOldImagePath;
        m_pMain->m_pageCalls.clear();
    }

    void DestroyCollector()
    {
        // The object and its window end separately: the window may already be gone while the C++
        // object remains. With neither, delete on null does nothing. Clearing the pointer lets the
        // next Make build a new window from the files.
        if (m_pMain->m_pCollectorDlg && m_pMain->m_pCollectorDlg->m_hWnd)
            m_pMain->m_pCollectorDlg->DestroyWindow();
        delete m_pMain->m_pCollectorDlg;
        m_pMain->m_pCollectorDlg = nullptr;
    }

    // Goes through the main frame's toggle, which creates the window if there is none. With TRUE
    // on a window already visible the same toggle closes it. The result may be null, so the tests
    // assert it before use.
    CCollectorDlg* Make(BOOL bShow = FALSE)
    {
        m_pMain->ToggleCollector(bShow);
        return CCollectorDlg::Get();
    }
    std::string File(const char* name) { return ReadFile(m_folder + "\\" + name); }
    std::string Pane(CCollectorDlg* pDlg, int nPane) { return WindowText(pDlg->GetPane(nPane)->m_hWnd); }
    // SendMessage returns after the command has been handled, so its effects can be checked on the
    // next line without pumping messages.
    void Command(CCollectorDlg* pDlg, UINT nID) { pDlg->SendMessage(WM_COMMAND, nID); }
    // What a drop through the window's own IDropTarget answers.
    DWORD Drop(CCollectorDlg* pDlg, CDropData& data)
    {
        IDropTarget* pTarget = nullptr;
        // The query adds a reference, which the Release at the end of this method gives back.
        EXPECT_EQ(pDlg->m_dropTarget.ExternalQueryInterface(&IID_IDropTarget, (void**)&pTarget), S_OK);
        if (!pTarget)
            return (DWORD)-1;
        // The effect is both input and output: it goes in as what the source allows and comes back
        // as what the target chose. DragEnter narrows it to COPY, so the full offer has to be set
        // again before Drop.
        DWORD dwEffect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
        EXPECT_EQ(pTarget->DragEnter(&data, 0, POINTL{0, 0}, &dwEffect), S_OK);
        EXPECT_EQ(dwEffect, (DWORD)DROPEFFECT_COPY);
        dwEffect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
        pTarget->Drop(&data, 0, POINTL{0, 0}, &dwEffect);
        pTarget->Release();
        return dwEffect;
    }
    std::vector<std::string> Statuses()
    {
        std::vector<std::string> list;
        // Keeps the status bar calls and drops their 7-character prefix: "Status Image Existed =>
        // x" becomes "Image Existed => x".
        for (auto& call : m_pMain->m_pageCalls)
            if (call.compare(0, 7, "Status ") == 0)
                list.push_back(call.substr(7));
        return list;
    }

    std::string m_folder;
    CString m_strOldUserDir, m_strOldImagePath;
    struct {
        BOOL bTime, bBottom, bClean, bSite, bUrlFilter;
        int nTrans;
    } m_old = {};
    // These initializers run when the fixture object is built, before SetUp installs the
    // recorders, so they hold the real hooks.
    int (*m_pfnOldBox)(UINT, UINT) = CCollectorDlg::s_pfnMessageBox;
    void (*m_pfnOldTime)(SYSTEMTIME*) = CCollectorDlg::s_pfnLocalTime;
    BOOL (*m_pfnOldAsk)(CWnd*, CString&) = CCollectorDlg::s_pfnAskSavePath;
};

TEST_F(CollectorWindowTest, MadeHiddenFromItsFilesPlacedAndToggled)
{
    // The files have to exist before Make, since the panes are loaded from them while the window
    // is created.
    WriteFile(m_folder + "\\CollectorText.txt", "text line\r\n");
    WriteFile(m_folder + "\\CollectorOutput.txt", "output line\r\n");
    WriteFile(m_folder + "\\CollectorScript.txt", "<script language=\"javascript\">x=1;</script>");
    int nOldLeft = ReadSetting(Settings::CollectorLeft), nOldTop = ReadSetting(Settings::CollectorTop);
    // A left edge of 20000 lies beyond the screen and is expected to come back as 100, while the
    // usable top of 40 is kept. The old settings are written back right after Make, ahead of the
    // assertion that could leave the test early.
    WriteSetting(Settings::CollectorLeft, 20000);
    WriteSetting(Settings::CollectorTop, 40);
    m_pMain->SetFocus();
    HWND hFocusBefore = ::GetFocus();
    CCollectorDlg* pDlg = Make(FALSE);
    WriteSetting(Settings::CollectorLeft, nOldLeft);
    WriteSetting(Settings::CollectorTop, nOldTop);
    ASSERT_NE(pDlg, nullptr);

    EXPECT_FALSE(pDlg->IsWindowVisible());
    EXPECT_EQ(::GetFocus(), hFocusBefore) << "made hidden, it left the keyboard where it was";
    CRect rc;
    pDlg->GetWindowRect(&rc);
    EXPECT_EQ(rc.left, 100) << "a far left comes back";
    EXPECT_EQ(rc.top, 40);
    EXPECT_EQ(rc.Width(), ReadSetting(Settings::CollectorWidth));
    EXPECT_EQ(rc.Height(), ReadSetting(Settings::CollectorHeight));
    EXPECT_EQ(Pane(pDlg, kPaneText), "text line\r\n");
    EXPECT_EQ(Pane(pDlg, kPaneOutput), "output line\r\n");
    EXPECT_EQ(Pane(pDlg, kPaneScript), "<script language=\"javascript\">x=1;</script>");
    EXPECT_EQ(WindowText(pDlg->m_hWnd), "Collector of Text, Output, Script");
    EXPECT_NE(pDlg->SendMessage(WM_GETICON, ICON_SMALL), 0);

    // The toolbar's buttons in order, 0 for a separator; the text pane shown.
    const UINT kOrder[] = {ID_COLLECTOR_TEXT, ID_COLLECTOR_OUTPUT, ID_COLLECTOR_SCRIPT, 0,
                           ID_COLLECTOR_SAVE, ID_COLLECTOR_CLEAN, 0, ID_COLLECTOR_TRANSPARENT, 0,
                           ID_COLLECTOR_RUN_SCRIPT, ID_COLLECTOR_OPEN_SELECTED, ID_COLLECTOR_OPEN_LINE_URL};
    // An assertion, not an expectation, because the loop below reads exactly 12 buttons by index.
    ASSERT_EQ(pDlg->m_wndToolBar.GetButtonCount(), 12);
    for (int i = 0; i < 12; i++) {
        TBBUTTON tb = {};
        pDlg->m_wndToolBar.GetButton(i, &tb);
        // For a separator both sides become 0, so its command id is not checked; the next line
        // checks its style instead.
        EXPECT_EQ(kOrder[i] ? (UINT)tb.idCommand : 0u, kOrder[i]) << i;
        EXPECT_EQ((tb.fsStyle & TBSTYLE_SEP) != 0, kOrder[i] == 0) << i;
    }
    EXPECT_EQ(pDlg->GetShownPane(), kPaneText);
    EXPECT_TRUE(pDlg->m_wndToolBar.IsButtonChecked(ID_COLLECTOR_TEXT));

    // Pane switching, each button pressed alone; every pane below the toolbar.
    for (UINT nID : {ID_COLLECTOR_SCRIPT, ID_COLLECTOR_OUTPUT, ID_COLLECTOR_TEXT}) {
        Command(pDlg, nID);
        // Relies on the three pane commands having consecutive ids in the order of the pane
        // numbers: subtracting the text command gives the pane index, and adding an index gives
        // the button.
        int nPane = nID - ID_COLLECTOR_TEXT;
        EXPECT_EQ(pDlg->GetShownPane(), nPane);
        for (int i = 0; i < 3; i++) {
            // Reads the style bit because the collector itself is still hidden: IsWindowVisible
            // also looks at the parents and would be false for all three panes.
            EXPECT_EQ((pDlg->GetPane(i)->GetStyle() & WS_VISIBLE) != 0, i == nPane) << nID;
            EXPECT_EQ(pDlg->m_wndToolBar.IsButtonChecked(ID_COLLECTOR_TEXT + i) != 0, i == nPane) << nID;
        }
    }
    CRect rcPane, rcClient;
    pDlg->GetPane(kPaneText)->GetWindowRect(&rcPane);
    pDlg->ScreenToClient(&rcPane);
    pDlg->GetClientRect(&rcClient);
    // The toolbar takes the top 23 pixels; the pane fills the client width and the height that is
    // left.
    EXPECT_EQ(rcPane.top, 23);
    EXPECT_EQ(rcPane.Width(), rcClient.Width());
    EXPECT_EQ(rcPane.Height(), rcClient.Height() - 23);

    // Shown; shown again it closes: the panes are saved and it hides.
    m_pMain->SendMessage(WM_COMMAND, ID_TOOLS_COLLECTOR);
    EXPECT_TRUE(pDlg->IsWindowVisible());
    EXPECT_EQ(::GetFocus(), pDlg->GetPane(kPaneText)->m_hWnd) << "shown, its pane takes the keyboard";
    pDlg->GetPane(kPaneText)->SetWindowText("edited\r\n");
    m_pMain->ToggleCollector(TRUE);
    EXPECT_FALSE(pDlg->IsWindowVisible());
    EXPECT_EQ(CCollectorDlg::Get(), pDlg) << "closing only hides";
    EXPECT_EQ(File("CollectorText.txt"), "edited\r\n");
    EXPECT_EQ(File("CollectorScript.txt"), "<script language=\"javascript\">x=1;</script>");
}

TEST_F(CollectorWindowTest, EntriesGoToTheTopOrBottomWithStampsAndGates)
{
    // No window yet: lines go to the end of the pane files.
    WriteFile(m_folder + "\\CollectorText.txt", "old\r\n");
    m_pMain->AddCollectorLine("first", COLLECT_TEXT);
    m_pMain->m_bOutputSaveTime = TRUE;
    m_pMain->AddCollectorLine("Page Saved => x", COLLECT_OUTPUT_PAGE);
    // Appended at the end although the add-to-bottom option is off: that option places entries in
    // a live pane, not in the files.
    EXPECT_EQ(File("CollectorText.txt"), "old\r\nfirst\r\n");
    EXPECT_EQ(File("CollectorOutput.txt"), "[04/09-08:07:06] Page Saved => x\r\n");
    // The text entry "first" is missing here: of the two lines, just the output entry also went to
    // the status bar.
    EXPECT_EQ(Statuses(), std::vector<std::string>{"[04/09-08:07:06] Page Saved => x"});

    CCollectorDlg* pDlg = Make();
    ASSERT_NE(pDlg, nullptr);
    m_pMain->AddCollectorLine("note", COLLECT_TEXT);
    // In the text pane the stamp gets a line of its own above the entry, whereas an output entry
    // carries it on the same line. "first" has none, having been added before stamps were turned
    // on.
    EXPECT_EQ(Pane(pDlg, kPaneText), "[04/09-08:07:06] \r\nnote\r\nold\r\nfirst\r\n") << "at the top";
    EXPECT_EQ(pDlg->GetShownPane(), kPaneText);

    m_pMain->m_bOutputSaveTime = FALSE;
    m_pMain->m_bCollectorAddtoBottom = TRUE;
    m_pMain->AddCollectorLine("last", COLLECT_TEXT);
    EXPECT_EQ(Pane(pDlg, kPaneText), "[04/09-08:07:06] \r\nnote\r\nold\r\nfirst\r\nlast\r\n") << "at the bottom";

    // An output entry shows its pane; a gate that is off leaves only the status.
    m_pMain->m_pageCalls.clear();
    m_pMain->m_bOutputSaveUrlFilter = FALSE;
    m_pMain->AddCollectorLine("Content Filter => http://ad.example/", COLLECT_OUTPUT_URL_FILTER);
    EXPECT_EQ(Pane(pDlg, kPaneOutput), "[04/09-08:07:06] Page Saved => x\r\n");
    EXPECT_EQ(Statuses(), std::vector<std::string>{"Content Filter => http://ad.example/"});
    // Naming the class bypasses any override in the test host's frame, so the real logging runs.
    // Kind 0 gets the popup label, kind 3 the dialog label, and kind 1 the bare address. The URL
    // filter gate, still off, does not hold these back.
    m_pMain->CMainFrame::LogFilteredItem("http://pop.example/", 0);
    m_pMain->CMainFrame::LogFilteredItem("http://dlg.example/", 3);
    m_pMain->CMainFrame::LogFilteredItem("http://other.example/", 1);
    EXPECT_EQ(pDlg->GetShownPane(), kPaneOutput);
    EXPECT_EQ(Pane(pDlg, kPaneOutput), "[04/09-08:07:06] Page Saved => x\r\n"
                                       "Auto Popup Filter => http://pop.example/\r\n"
                                       "Dialog Filter => http://dlg.example/\r\n"
                                       "http://other.example/\r\n");
}

TEST_F(CollectorWindowTest, AFullPaneDropsEntriesWithOneMessagePostedAfterwards)
{
    CCollectorDlg* pDlg = Make();
    ASSERT_NE(pDlg, nullptr);
    // Short lines: one line of a million characters costs the edit control seconds.
    std::string full;
    while (full.size() < (size_t)kCollectorPaneLimit)
        full += "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\r\n";
    // Cut to exactly the limit, so not even one more character fits.
    full.resize(kCollectorPaneLimit);
    pDlg->GetPane(kPaneOutput)->SetWindowText(full.c_str());
    for (int i = 0; i < 5; i++)
        m_pMain->AddCollectorLine("lost", COLLECT_OUTPUT_PAGE);
    EXPECT_TRUE(g_boxes.empty()) << "no box from inside the caller";
    PumpUntil([] { return !g_boxes.empty(); }, 2000);
    // The condition is never true, so this simply pumps for 100 ms more. A second message still in
    // the queue would appear now and break the comparison with a single entry.
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(g_boxes, std::vector<UINT>{IDS_COLLECTOR_OUTPUT_FULL});
    EXPECT_EQ(::GetWindowTextLengthA(pDlg->GetPane(kPaneOutput)->m_hWnd), kCollectorPaneLimit);

    // Room again: the entry goes in; full once more, one more message.
    pDlg->GetPane(kPaneOutput)->SetWindowText(full.substr(10).c_str());
    m_pMain->AddCollectorLine("fits", COLLECT_OUTPUT_PAGE);
    EXPECT_EQ(Pane(pDlg, kPaneOutput).substr(0, 6), "fits\r\n");
    pDlg->GetPane(kPaneOutput)->SetWindowText(full.c_str());
    pDlg->GetPane(kPaneText)->SetWindowText(full.c_str());
    m_pMain->AddCollectorLine("lost", COLLECT_OUTPUT_PAGE);
    // The text pane reports its own overflow, independently of the output pane, and the messages
    // arrive in the order of the refusals.
    m_pMain->AddCollectorLine("lost", COLLECT_TEXT);
    PumpUntil([] { return g_boxes.size() >= 3; }, 2000);
    EXPECT_EQ(g_boxes, (std::vector<UINT>{IDS_COLLECTOR_OUTPUT_FULL, IDS_COLLECTOR_OUTPUT_FULL,
                                          IDS_COLLECTOR_TEXT_FULL}));
}

TEST_F(CollectorWindowTest, EntriesFromOtherThreadsArriveOnTheWindowThread)
{
    CCollectorDlg* pDlg = Make();
    ASSERT_NE(pDlg, nullptr);
    // Appending makes the pane read in arrival order, u0 to u39, so the final comparison also
    // proves that no entry overtook another.
    m_pMain->m_bCollectorAddtoBottom = TRUE;
    std::thread worker([this] {
        for (int i = 0; i < 40; i++)
            m_pMain->AddCollectorLine(("u" + std::to_string(i)).c_str(), COLLECT_OUTPUT_FILTER);
    });
    // This thread pumps no messages while it waits here, so AddCollectorLine must not wait for the
    // window: a worker that sent to it and waited would never finish.
    worker.join();
    EXPECT_EQ(Pane(pDlg, kPaneOutput), "") << "nothing touched from the worker";
    std::string expected;
    for (int i = 0; i < 40; i++)
        expected += "u" + std::to_string(i) + "\r\n";
    EXPECT_TRUE(PumpUntil([&] { return Pane(pDlg, kPaneOutput) == expected; }, 3000)) << Pane(pDlg, kPaneOutput);
}

TEST_F(CollectorWindowTest, ClosingSavesDestroyingCleansTheOutputAndBigFilesKeepTheirRest)
{
    // A file longer than the pane: the pane shows what fits, whole lines.
    std::string line = std::string(98, 'a') + "\r\n";
    std::string big;
    // Each line is 98 letters plus "\r\n", 100 bytes in all, and the file ends up more than 5000
    // bytes over the limit.
    while (big.size() <= (size_t)kCollectorPaneLimit + 5000)
        big += line;
    WriteFile(m_folder + "\\CollectorText.txt", big);
    WriteFile(m_folder + "\\CollectorOutput.txt", "kept\r\n");
    CCollectorDlg* pDlg = Make();
    ASSERT_NE(pDlg, nullptr);
    std::string shown = Pane(pDlg, kPaneText);
    EXPECT_LE(shown.size(), (size_t)kCollectorPaneLimit);
    EXPECT_EQ(shown, big.substr(0, shown.size()));
    // A pane cut inside a line would leave a remainder here, as its size must be a multiple of
    // 100.
    EXPECT_EQ(shown.size() % line.size(), 0u);

    // Closed, nothing of the file is lost; an entry joins at the top.
    pDlg->SendMessage(WM_CLOSE);
    // The pane holds just the first part, so closing has to write the pane and then the rest that
    // was held back. Writing the pane alone would cut the file short.
    EXPECT_EQ(File("CollectorText.txt"), big);
    m_pMain->m_bOutputAutoClean = TRUE;
    pDlg->SendMessage(WM_CLOSE);
    EXPECT_EQ(File("CollectorOutput.txt"), "kept\r\n") << "closing does not clean";
    DestroyCollector();
    EXPECT_EQ(File("CollectorOutput.txt"), "") << "destroying does";
    EXPECT_EQ(File("CollectorText.txt"), big);

    // Cleaned, the held rest goes too.
    pDlg = Make();
    ASSERT_NE(pDlg, nullptr);
    g_nBoxAnswer = IDNO;
    Command(pDlg, ID_COLLECTOR_CLEAN);
    // Answered No, the pane is untouched. It shows the same first part as before, as the new
    // window loaded the same long file.
    EXPECT_EQ(Pane(pDlg, kPaneText), shown);
    g_nBoxAnswer = IDYES;
    Command(pDlg, ID_COLLECTOR_CLEAN);
    EXPECT_EQ(g_boxes, (std::vector<UINT>{IDS_COLLECTOR_CLEAN_CONFIRM, IDS_COLLECTOR_CLEAN_CONFIRM}));
    pDlg->SendMessage(WM_CLOSE);
    // Had cleaning emptied just the pane, this close would have written the held rest back to the
    // file.
    EXPECT_EQ(File("CollectorText.txt"), "");

    // Cleaning the output resets the filtered count.
    m_pMain->m_nFilteredCount = 7;
    // The clean command works on the pane being shown, so the output pane is brought up first. The
    // box still answers Yes from above.
    Command(pDlg, ID_COLLECTOR_OUTPUT);
    Command(pDlg, ID_COLLECTOR_CLEAN);
    EXPECT_EQ(m_pMain->m_nFilteredCount, 0);
}

TEST_F(CollectorWindowTest, KeysSaveRunAndOpenCommands)
{
    CCollectorDlg* pDlg = Make();
    ASSERT_NE(pDlg, nullptr);
    CString page = (m_folder + "\\saved.htm").c_str();
    WriteFile(std::string(page), "<html><body>saved</body></html>");
    std::string line = "Image Saved => " + std::string(page) + " <= about:blank";
    pDlg->GetPane(kPaneOutput)->SetWindowText(("just words\r\n" + line + "\r\n").c_str());
    Command(pDlg, ID_COLLECTOR_OUTPUT);

    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    BYTE oldKeys[256];
    std::memcpy(oldKeys, keys, sizeof keys);
    // The high bit marks a key as down. The messages below are built by hand and no real key is
    // pressed, so Ctrl has to be put into this thread's keyboard state, and it is restored after
    // the second shortcut.
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    MSG msg = {};
    msg.hwnd = pDlg->GetPane(kPaneOutput)->m_hWnd;
    msg.message = WM_KEYDOWN;
    msg.wParam = 'A';
    // Offers the message to the pane and then its parents up to the collector, as the message loop
    // would before dispatching. TRUE means one of them consumed it.
    EXPECT_TRUE(CWnd::WalkPreTranslateTree(pDlg->m_hWnd, &msg));
    int nStart = -1, nEnd = -1;
    pDlg->GetPane(kPaneOutput)->GetSel(nStart, nEnd);
    EXPECT_EQ(nStart, 0);
    EXPECT_EQ(nEnd, (int)Pane(pDlg, kPaneOutput).size());

    g_strSavePath = m_folder + "\\chosen.txt";
    CCollectorDlg::s_pfnAskSavePath = AnswerSavePath;
    msg.wParam = 'S';
    EXPECT_TRUE(CWnd::WalkPreTranslateTree(pDlg->m_hWnd, &msg));
    ::SetKeyboardState(oldKeys);
    EXPECT_EQ(ReadFile(g_strSavePath), Pane(pDlg, kPaneOutput));

    // Nothing selected: the messages; a plain line is no address.
    pDlg->GetPane(kPaneOutput)->SetSel(0, 0);
    Command(pDlg, ID_COLLECTOR_OPEN_SELECTED);
    Command(pDlg, ID_COLLECTOR_RUN_SCRIPT);
    Command(pDlg, ID_COLLECTOR_OPEN_LINE_URL);
    EXPECT_EQ(g_boxes, (std::vector<UINT>{IDS_COLLECTOR_SELECT_TEXT, IDS_COLLECTOR_SELECT_SCRIPT,
                                          IDS_COLLECTOR_NOT_URL}));

    // A double-click on the file side of a saved line opens the file.
    g_boxes.clear();
    // The first line with its line break is 12 characters. "Image Saved => " is 15 more, so 20
    // into the second line is the fifth character past the start of the path.
    int nAt = 12 + 20;  // on the second line, inside the file's path
    pDlg->GetPane(kPaneOutput)->SetSel(nAt, nAt);
    MSG dbl = {};
    dbl.hwnd = pDlg->GetPane(kPaneOutput)->m_hWnd;
    dbl.message = WM_LBUTTONDBLCLK;
    dbl.wParam = MK_LBUTTON;
    // The message is not dispatched to the edit control, so the click point does not move the
    // caret from nAt.
    dbl.lParam = MAKELPARAM(5, 5);
    EXPECT_TRUE(CWnd::WalkPreTranslateTree(pDlg->m_hWnd, &dbl)) << "the double-click is taken";
    CChildFrame* pOpened = nullptr;
    EXPECT_TRUE(PumpUntil([&] {
        for (int i = 0; i < m_pMain->m_nTabCount; i++) {
            CChildFrame* pFrame = m_pMain->GetTabFrame(i);
            // Loaded: a script run before would meet the document that replaces it.
            if (pFrame && pFrame->m_pView && StrStrIA(pFrame->m_pView->m_strUrl, "saved.htm") &&
                pFrame->m_pView->m_nProgress == -10 && !pFrame->m_pView->GetBusy()) {
                pOpened = pFrame;
                return true;
            }
        }
        return false;
    }));
    EXPECT_TRUE(g_boxes.empty());

    // The selection of the script pane runs in the active page.
    if (pOpened) {
        // The script runs in the active page, so the page just opened has to be the active one;
        // the script's new title shows where it ran.
        m_pMain->MDIActivate(pOpened);
        pDlg->GetPane(kPaneScript)->SetWindowText("<script language=\"javascript\">document.title='ran';</script>");
        pDlg->GetPane(kPaneScript)->SetSel(0, -1);
        Command(pDlg, ID_COLLECTOR_RUN_SCRIPT);
        EXPECT_TRUE(PumpUntil([&] { return Text(pOpened->m_strTitle) == "ran"; }, 3000)) << Text(pOpened->m_strTitle);
    }
    HtmlViewTestHost::CloseAllPages();
}

TEST_F(CollectorWindowTest, DropsOfTextLinksAndPictures)
{
    // A drop before the window was made makes it, hidden, and goes on.
    CDropData early("early words");
    COleDataObject data;
    // FALSE leaves ownership with the test: the drop data is a local object and must not be
    // released by the wrapper.
    data.Attach(&early, FALSE);
    m_pMain->CMainFrame::DropOnCollector(&data, DROPEFFECT_COPY);
    CCollectorDlg* pDlg = CCollectorDlg::Get();
    ASSERT_NE(pDlg, nullptr);
    EXPECT_FALSE(pDlg->IsWindowVisible());
    // Dropped text is followed by an empty line, unlike a plain text entry, which ends with a
    // single line break.
    EXPECT_EQ(Pane(pDlg, kPaneText), "early words\r\n\r\n");

    pDlg->GetPane(kPaneText)->SetWindowText("");
    CDropData link("http://l.example/", "", "Example Page.url");
    EXPECT_EQ(Drop(pDlg, link), (DWORD)DROPEFFECT_COPY);
    // The link's file name, without its ".url" ending, becomes the label in front of the address.
    EXPECT_EQ(Pane(pDlg, kPaneText), "Example Page => http://l.example/\r\n\r\n");

    // The status toolbar's target stands for the window.
    CCollectorDropTarget other;
    CDropData text("from the status bar");
    data.Attach(&text, FALSE);
    EXPECT_TRUE(other.OnDrop(nullptr, &data, DROPEFFECT_COPY, CPoint(0, 0)));
    // "from the status bar" is 19 characters and its line break 2 more. The entry stands first
    // because new ones go to the top.
    EXPECT_EQ(Pane(pDlg, kPaneText).substr(0, 21), "from the status bar\r\n");

    // Nothing to take.
    CDropData empty("");
    EXPECT_EQ(Drop(pDlg, empty), (DWORD)DROPEFFECT_NONE);
    EXPECT_EQ(g_boxes, std::vector<UINT>{IDS_NOT_DROPPED_IMAGE});

    // A cache picture is copied once; another of the same size and name is numbered.
    std::string cache = m_folder + "\\cache";
    ::CreateDirectoryA(cache.c_str(), nullptr);
    WriteFile(cache + "\\photo[1].jpg", "JPEG-A");
    // Both files are 6 bytes and both names reduce to photo.jpg once the cache's number is
    // removed, so only their contents tell them apart.
    WriteFile(cache + "\\photo[2].jpg", "JPEG-B");
    std::string img = m_folder + "\\img\\";
    CDropData first("", cache + "\\photo[1].jpg");
    CDropData second("", cache + "\\photo[2].jpg");
    m_pMain->m_pageCalls.clear();
    EXPECT_EQ(Drop(pDlg, first), (DWORD)DROPEFFECT_COPY);
    EXPECT_EQ(ReadFile(img + "photo.jpg"), "JPEG-A");
    EXPECT_EQ(Pane(pDlg, kPaneOutput), "Image Saved => " + img + "photo.jpg <= \r\n");
    Drop(pDlg, first);
    // The same picture again is recognised by its contents: no numbered copy is made and the
    // status names the existing file.
    EXPECT_EQ(Statuses().back(), "Image Existed => " + img + "photo.jpg");
    Drop(pDlg, second);
    EXPECT_EQ(ReadFile(img + "photo[1].jpg"), "JPEG-B");
    EXPECT_EQ(Pane(pDlg, kPaneOutput).find("Image Saved => " + img + "photo[1].jpg <= \r\n"), 0u);

    // Empty pictures and folders that cannot be made are refused.
    g_boxes.clear();
    WriteFile(cache + "\\blank.gif", "");
    CDropData blank("", cache + "\\blank.gif");
    EXPECT_EQ(Drop(pDlg, blank), (DWORD)DROPEFFECT_NONE);
    // A plain file named blocker makes it impossible to create blocker\img, so saving fails even
    // for a picture that was accepted before.
    WriteFile(m_folder + "\\blocker", "a file where the folder should be");
    theApp.m_strImagePath = (m_folder + "\\blocker\\img\\").c_str();
    EXPECT_EQ(Drop(pDlg, first), (DWORD)DROPEFFECT_NONE);
    EXPECT_EQ(g_boxes, (std::vector<UINT>{IDS_COLLECTOR_CANT_SAVE_IMAGE, IDS_COLLECTOR_CANT_SAVE_IMAGE}));
}

TEST_F(CollectorWindowTest, TransparencyAlternatesAndFollowsTheOptions)
{
    // A window without the layered style counts as 255, fully opaque. If the attributes cannot be
    // read or hold no alpha, the result is -1, which matches no expected value.
    auto alpha = [](CCollectorDlg* pDlg) {
        if (!(pDlg->GetExStyle() & WS_EX_LAYERED))
            return 255;
        BYTE b = 0;
        DWORD dwFlags = 0;
        COLORREF key = 0;
        return ::GetLayeredWindowAttributes(pDlg->m_hWnd, &key, &b, &dwFlags) && (dwFlags & LWA_ALPHA) ? (int)b : -1;
    };
    // Made opaque, a new value from the options takes at once.
    CCollectorDlg* pDlg = Make();
    ASSERT_NE(pDlg, nullptr);
    EXPECT_EQ(alpha(pDlg), 255);
    pDlg->UpdateTransparency(180);
    EXPECT_EQ(alpha(pDlg), 180);
    DestroyCollector();

    // Set before Make, because a new window takes its starting transparency from this option.
    m_pMain->m_nCollectorTrans = 200;
    pDlg = Make();
    ASSERT_NE(pDlg, nullptr);
    EXPECT_EQ(alpha(pDlg), 200);
    Command(pDlg, ID_COLLECTOR_TRANSPARENT);
    EXPECT_EQ(alpha(pDlg), 255);
    Command(pDlg, ID_COLLECTOR_TRANSPARENT);
    EXPECT_EQ(alpha(pDlg), 200);
    // A new value replaces the 200 while the window is transparent, and the next toggle still goes
    // to opaque, so the update does not disturb the alternation.
    pDlg->UpdateTransparency(150);
    EXPECT_EQ(alpha(pDlg), 150);
    Command(pDlg, ID_COLLECTOR_TRANSPARENT);
    EXPECT_EQ(alpha(pDlg), 255);
}

} // namespace
