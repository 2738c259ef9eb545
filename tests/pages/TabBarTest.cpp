// The tab bar with real pages: where new tabs go, captions and images,
// dragging, the close press, click actions and the band's rows.
// winsock2.h (the test server's) must come before windows.h.
#include "pages/PageTestSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/HtmlViewTestHost.h"
#include "pages/PellbrookView.h"
#include "res/resource.h"
#include "support/CStringText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// The options are globals and members of the shared main frame and keep their values between
// tests, so SetUp sets those that the tests change freely. A test that changes others, such as the
// tab widths, has to put them back itself.
class TabBarTest : public PageTestSuite {
protected:
    void SetUp() override
    {
        PageTestSuite::SetUp();
        g_bShowIndex = TRUE;
        g_bShowRead = FALSE;
        g_nClickClose = 0;
        g_bConfirmCloseLock = FALSE;
        m_pMain->m_nNewSequence = 1;
        m_pMain->m_bActiveNew = FALSE;
        // Captions are cut at this many bytes; some tests choose a smaller size to see the cut.
        m_pMain->m_nTabSize = 20;
        m_pMain->m_nAllowDBC = 1;
        m_pMain->m_nAllowMC = 4;
        m_pMain->m_bKeepOnePage = FALSE;
    }

    // Opens a page and waits until it is loaded. It gives null when the window cannot be made or
    // the load does not end in time, so the callers check the result before they use it.
    CChildFrame* Open(const char* path, BOOL bActivate, int nOpenFlags = 0)
    {
        CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_URL, nullptr, nullptr, bActivate);
        if (!pFrame)
            return nullptr;
        // Set before Navigate, because OpenUrl with OPENURL_WINDOW_ONLY does not insert the tab
        // yet, and the flags help to decide where it goes.
        pFrame->m_nOpenFlags = nOpenFlags;
        pFrame->m_pView->m_bForeground = bActivate;
        pFrame->m_pView->Navigate(Url(path).c_str());
        // Both conditions are needed: the progress must have reached its end value and the browser
        // must no longer be busy.
        if (!PumpUntil([&] { return pFrame->m_pView->m_nProgress == -10 && !pFrame->m_pView->GetBusy(); }))
            return nullptr;
        return pFrame;
    }

    std::vector<CChildFrame*> Order()
    {
        std::vector<CChildFrame*> frames;
        for (int i = 0; i < m_pMain->m_nTabCount; i++)
            frames.push_back(m_pMain->GetTabFrame(i));
        return frames;
    }

    // A point at half the tab's height, dx pixels from its left edge. The default of 30 lies to
    // the right of the icon; the close test uses 5 to hit the icon.
    CPoint TabPoint(int nTab, int dx = 30)
    {
        CRect rc;
        m_pMain->m_wndTabBar.GetItemRect(nTab, &rc);
        return CPoint(rc.left + dx, rc.top + rc.Height() / 2);
    }

    // Sent straight to the tab bar, so the real cursor does not matter and the handler has
    // finished on return.
    void Mouse(UINT message, CPoint pt, WPARAM wParam = 0)
    {
        m_pMain->m_wndTabBar.SendMessage(message, wParam, MAKELPARAM(pt.x, pt.y));
    }

};

// A new tab placed before the active one pushes that along: with sequence 0 and OPENFLAG_OTHERSIDE
// it takes position 1 and the active tab goes from 1 to 2. Placed behind, it leaves the active tab
// at 1.
TEST_F(TabBarTest, WhereNewTabsGo)
{
    struct {
        int nSequence;
        int nOpenFlags;
        int nPosition;     // of the new background tab, next to the active second of three
        int nSelected;     // where the active tab is afterwards
    } const cases[] = {
        {0, 0, 3, 1},
        {0, OPENFLAG_OTHERSIDE, 1, 2},
        {1, 0, 2, 1},
        {1, OPENFLAG_OTHERSIDE, 1, 2},
        {2, 0, 1, 2},
        {2, OPENFLAG_OTHERSIDE, 2, 1},
    };
    for (const auto& c : cases) {
        CloseAllPages();
        // Sequence 0 appends, so the three pages lie in the order of opening. The sequence under
        // test is set only after that.
        m_pMain->m_nNewSequence = 0;
        // The entries of a braced list are evaluated from left to right, so the pages are opened
        // in the order written.
        CChildFrame* pages[] = {Open("/start.html", TRUE), Open("/second.html", TRUE), Open("/third.html", TRUE)};
        ASSERT_TRUE(pages[0] && pages[1] && pages[2]);
        m_pMain->m_wndTabBar.SetCurSel(1);
        m_pMain->m_nNewSequence = c.nSequence;
        CChildFrame* pNew = Open("/local.html", FALSE, c.nOpenFlags);
        ASSERT_NE(pNew, nullptr);
        EXPECT_EQ(m_pMain->FindTab(pNew), c.nPosition) << c.nSequence << " " << c.nOpenFlags;
        EXPECT_EQ(m_pMain->GetSelectedTab(), c.nSelected) << c.nSequence << " " << c.nOpenFlags;
        EXPECT_EQ(m_pMain->m_nTabCount, 4);
    }
}

// The tabs whose caption is set (TCM_SETITEM with a text) while it lives,
// seen by subclassing the tab bar's window.
class CaptionSets {
public:
    // The object must be known before the window procedure is exchanged, as a message may reach
    // Proc right away. With a single static pointer just one watcher can live at a time.
    explicit CaptionSets(HWND hTabs) : m_hTabs(hTabs)
    {
        s_pThis = this;
        m_pfnOld = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(hTabs, GWLP_WNDPROC, (LONG_PTR)Proc));
    }
    // Undone in the reverse order: the old procedure is back before the pointer that Proc uses is
    // cleared.
    ~CaptionSets()
    {
        ::SetWindowLongPtrA(m_hTabs, GWLP_WNDPROC, (LONG_PTR)m_pfnOld);
        s_pThis = nullptr;
    }
    // The tab indexes in the order of the messages; a caption set twice appears twice.
    std::vector<int> m_tabs;

private:
    static LRESULT CALLBACK Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // Both message forms are watched, and reading them through the ANSI structure is sound
        // because mask is the first member in both. A change of the image alone has no TCIF_TEXT
        // and is left out.
        if ((message == TCM_SETITEMA || message == TCM_SETITEMW) && lParam &&
            (reinterpret_cast<const TCITEMA*>(lParam)->mask & TCIF_TEXT))
            s_pThis->m_tabs.push_back((int)wParam);
        return ::CallWindowProcA(s_pThis->m_pfnOld, hWnd, message, wParam, lParam);
    }
    static inline CaptionSets* s_pThis = nullptr;
    HWND m_hTabs;
    WNDPROC m_pfnOld = nullptr;
};

TEST_F(TabBarTest, ATabInsertSetsOnlyTheCaptionsThatChange)
{
    struct {
        BOOL bShowIndex;
        int nSequence;
        int nPosition;          // of the new tab among five, the second of four being active
        std::vector<int> sets;  // the tabs whose caption the insert sets
    } const cases[] = {
        // Numbered: the new tab and those after it take new numbers.
        {TRUE, 1, 2, {2, 3, 4}},
        {TRUE, 2, 1, {1, 2, 3, 4}},
        // Titles only: the tabs moved along with their captions; the new
        // one's is already its title.
        {FALSE, 1, 2, {}},
        {FALSE, 2, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.bShowIndex ? "numbered" : "titles") + ", sequence " + std::to_string(c.nSequence));
        CloseAllPages();
        g_bShowIndex = c.bShowIndex;
        m_pMain->m_nNewSequence = 0;
        CChildFrame* pages[] = {Open("/start.html", TRUE), Open("/second.html", FALSE), Open("/third.html", FALSE),
                                Open("/local.html", FALSE)};
        ASSERT_TRUE(pages[0] && pages[1] && pages[2] && pages[3]);
        m_pMain->m_wndTabBar.SetCurSel(1);
        m_pMain->m_nNewSequence = c.nSequence;
        // The window is made before the watch begins and has no tab yet, so the messages recorded
        // below come from InsertTab alone.
        CChildFrame* pNew = m_pMain->OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_URL, nullptr, nullptr, FALSE);
        ASSERT_NE(pNew, nullptr);
        std::vector<int> sets;
        {
            CaptionSets watch(m_pMain->m_wndTabBar.m_hWnd);
            EXPECT_EQ(m_pMain->InsertTab(pNew, -1, nullptr), c.nPosition);
            // Copied out while the watcher still exists; the block's end then takes the
            // subclassing off again.
            sets = watch.m_tabs;
        }
        EXPECT_EQ(sets, c.sets);
        // And every caption is what renaming them all would give.
        ASSERT_EQ(m_pMain->m_nTabCount, 5);
        for (int i = 0; i < 5; i++) {
            CChildFrame* pFrame = m_pMain->GetTabFrame(i);
            ASSERT_NE(pFrame, nullptr);
            // Works out the caption anew from the position and the title, for example "2-Second
            // Page", cut to the 20 bytes set in SetUp.
            std::string expected = (c.bShowIndex ? std::to_string(i + 1) + "-" : "") + Text(pFrame->m_strTitle);
            EXPECT_EQ(Text(m_pMain->GetTabText(i)), expected.substr(0, 20)) << "tab " << i;
        }
        EXPECT_EQ(m_pMain->FindTab(pNew), c.nPosition);
    }
}

TEST_F(TabBarTest, CaptionsAreTitlesNumberedAndCut)
{
    CChildFrame* pA = Open("/start.html", TRUE);
    CChildFrame* pB = Open("/second.html", FALSE);
    ASSERT_TRUE(pA && pB);
    EXPECT_EQ(Text(m_pMain->GetTabText(0)), "1-Start Page");
    EXPECT_EQ(Text(m_pMain->GetTabText(1)), "2-Second Page");
    EXPECT_EQ(Text(pA->m_strTitle), "Start Page");

    m_pMain->m_nTabSize = 6;
    m_pMain->SetTabText("2-Second Page", 1);
    // Six bytes in all, with the number counted in: "2-" leaves room for four letters of the
    // title.
    EXPECT_EQ(Text(m_pMain->GetTabText(1)), "2-Seco");

    // A fixed title is left alone by the renumbering.
    pB->m_strFixedTitle = "Mine";
    // Setting m_strFixedTitle does not change the caption, so the text is set as well. The
    // renumbering must then not put "2-" before it.
    m_pMain->SetTabText("Mine", 1);
    m_pMain->UpdateTabTitles(0);
    EXPECT_EQ(Text(m_pMain->GetTabText(1)), "Mine");

    g_bShowIndex = FALSE;
    m_pMain->UpdateTabTitles(0);
    EXPECT_EQ(Text(m_pMain->GetTabText(0)), "Start ") << "cut to six bytes";
}

TEST_F(TabBarTest, ImagesFollowTheLoadAndTheActivation)
{
    CChildFrame* pA = Open("/start.html", TRUE);
    CChildFrame* pB = Open("/second.html", FALSE);
    ASSERT_TRUE(pA && pB);
    // Finished in front: no image without ShowRead; finished behind: unread.
    EXPECT_EQ(m_pMain->GetTabImage(m_pMain->FindTab(pA)), TAB_IMAGE_NONE);
    EXPECT_EQ(m_pMain->GetTabImage(m_pMain->FindTab(pB)), TAB_IMAGE_UNREAD);
    // The result is the image that was really set: without ShowRead a request for the read image
    // ends as no image.
    EXPECT_EQ(m_pMain->SetTabImage(TAB_IMAGE_READ, 0), TAB_IMAGE_NONE);
    g_bShowRead = TRUE;
    EXPECT_EQ(m_pMain->SetTabImage(TAB_IMAGE_READ, 0), TAB_IMAGE_READ);

    // Activating the unread page shows it read.
    ASSERT_TRUE(HtmlViewTestHost::BringToFront());
    m_pMain->MDIActivate(pB);
    EXPECT_EQ(m_pMain->GetTabImage(m_pMain->FindTab(pB)), TAB_IMAGE_READ);
}

TEST_F(TabBarTest, SelectingATabActivatesItsPage)
{
    CChildFrame* pA = Open("/start.html", TRUE);
    CChildFrame* pB = Open("/second.html", FALSE);
    ASSERT_TRUE(pA && pB);
    ASSERT_EQ(m_pMain->GetActiveChildFrame(), pA);
    m_pMain->m_wndTabBar.SetCurSel(m_pMain->FindTab(pB));
    // SetCurSel moves the bar's selection; this message makes the frame activate the page of the
    // selected tab.
    m_pMain->SendMessage(WM_SELECT_TAB);
    EXPECT_EQ(m_pMain->GetActiveChildFrame(), pB);
    CString strTitle;
    pB->GetWindowText(strTitle);
    EXPECT_EQ(Text(strTitle), "Second Page");
}

TEST_F(TabBarTest, DraggingMovesATab)
{
    struct {
        int from, to;
        // Dragging the third tab onto the first gives {2, 0, 1}: the others move up and keep their
        // order. Pressing and releasing on the same tab must change nothing.
        std::vector<int> order;  // the first pages' indexes after the move
    } const cases[] = {
        {2, 0, {2, 0, 1}},
        {0, 2, {1, 2, 0}},
        {1, 1, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        CloseAllPages();
        m_pMain->m_nNewSequence = 0;
        CChildFrame* pages[] = {Open("/start.html", TRUE), Open("/second.html", FALSE), Open("/third.html", FALSE)};
        ASSERT_TRUE(pages[0] && pages[1] && pages[2]);
        ::SetCapture(nullptr);
        Mouse(WM_LBUTTONDOWN, TabPoint(c.from), MK_LBUTTON);
        EXPECT_TRUE(m_pMain->m_wndTabBar.IsDragging());
        // The button is passed as held, as it would be during a real drag.
        Mouse(WM_MOUSEMOVE, TabPoint(c.to), MK_LBUTTON);
        Mouse(WM_LBUTTONUP, TabPoint(c.to));
        ::ReleaseCapture();
        std::vector<CChildFrame*> expected;
        for (int i : c.order)
            expected.push_back(pages[i]);
        EXPECT_EQ(Order(), expected) << c.from << "->" << c.to;
        // The numbers go by position and not by page, so they must read 1, 2, 3 again after the
        // move.
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(Text(m_pMain->GetTabText(i)).substr(0, 2), std::to_string(i + 1) + "-") << "renumbered";
    }
}

TEST_F(TabBarTest, PressingTheIconClosesUnlessThePressSlidesOff)
{
    g_nClickClose = 2;
    CChildFrame* pA = Open("/start.html", TRUE);
    CChildFrame* pB = Open("/second.html", FALSE);
    ASSERT_TRUE(pA && pB);
    int nB = m_pMain->FindTab(pB);

    // Slid off the icon before the release: nothing closes, the image comes back.
    Mouse(WM_LBUTTONDOWN, TabPoint(nB, 5), MK_LBUTTON);
    EXPECT_EQ(m_pMain->GetTabImage(nB), TAB_IMAGE_CLOSE);
    // 40 pixels from the edge is off the icon, which takes the close back while the button is
    // still down.
    Mouse(WM_MOUSEMOVE, TabPoint(nB, 40), MK_LBUTTON);
    EXPECT_EQ(m_pMain->GetTabImage(nB), TAB_IMAGE_UNREAD);
    Mouse(WM_LBUTTONUP, TabPoint(nB, 40));
    // The condition is never true, so messages run for the full 50 milliseconds and a close that
    // was posted would be carried out by then.
    PumpUntil([] { return false; }, 50);
    EXPECT_EQ(m_pMain->m_nTabCount, 2);

    // A press and release on the icon closes it.
    HWND hB = pB->m_hWnd;
    Mouse(WM_LBUTTONDOWN, TabPoint(nB, 5), MK_LBUTTON);
    Mouse(WM_LBUTTONUP, TabPoint(nB, 5));
    // The window handle was taken before the click, since the frame object must not be used once
    // its window is destroyed.
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(hB); }));
    EXPECT_EQ(m_pMain->m_nTabCount, 1);
}

TEST_F(TabBarTest, ClickActionsSpareProtectedBackgroundTabs)
{
    CChildFrame* pA = Open("/start.html", TRUE);
    CChildFrame* pB = Open("/second.html", FALSE);
    CChildFrame* pC = Open("/third.html", FALSE);
    ASSERT_TRUE(pA && pB && pC);
    pC->m_bProtected = TRUE;
    pC->m_strPassword = "x";
    // The flag, the password and the count belong together and are set by hand; the flag and the
    // count are taken back at the end.
    m_pMain->m_nProtectedTabs = 1;

    // Double click closes (AllowDBC 1), but not a protected background tab.
    HWND hB = pB->m_hWnd, hC = pC->m_hWnd;
    // The protected tab is clicked first. Once the other one is gone, this click has long been
    // handled, so a window still there means that it was spared.
    Mouse(WM_LBUTTONDBLCLK, TabPoint(m_pMain->FindTab(pC)));
    Mouse(WM_LBUTTONDBLCLK, TabPoint(m_pMain->FindTab(pB)));
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(hB); }));
    EXPECT_TRUE(::IsWindow(hC));

    // Middle click with AllowMC 6 refreshes the page.
    m_pMain->m_nAllowMC = 6;
    // Cleared first, so that the request waited for can only come from the refresh.
    s_server->ClearRequests();
    Mouse(WM_MBUTTONDOWN, TabPoint(m_pMain->FindTab(pA)));
    EXPECT_TRUE(PumpUntil([&] { return !s_server->Requests().empty(); }));
    pC->m_bProtected = FALSE;
    m_pMain->m_nProtectedTabs = 0;
}

TEST_F(TabBarTest, TheBandGrowsWithTheRows)
{
    m_pMain->m_bAutoTab = TRUE;
    m_pMain->m_nMinTabWidth = 200;
    // With equal limits the tabs are 200 pixels wide, and twelve of them need 2400 pixels, so a
    // narrower bar must break them into rows.
    m_pMain->m_nMaxTabWidth = 200;
    m_pMain->m_wndTabBar.ModifyStyle(0, TCS_MULTILINE | TCS_FIXEDWIDTH);
    for (int i = 0; i < 12; i++)
        ASSERT_NE(Open(i % 2 ? "/second.html" : "/third.html", FALSE), nullptr);
    m_pMain->SendMessage(WM_RECALC_TAB_BAR, 2);
    EXPECT_GT(m_pMain->m_nTabRows, 1);
    REBARBANDINFOA rbbi = {};
    rbbi.cbSize = sizeof(rbbi);
    rbbi.fMask = RBBIM_CHILDSIZE | RBBIM_ID;
    ASSERT_TRUE(m_pMain->m_wndTabReBar.GetReBarCtrl().GetBandInfo(0, &rbbi));
    EXPECT_EQ(rbbi.wID, (UINT)ID_VIEW_TAB_BAR);
    CRect rcTab;
    m_pMain->m_wndTabBar.GetItemRect(0, &rcTab);
    int nBorder = m_pMain->m_nTabStyle == 2 ? 0 : m_pMain->m_nTabStyle == 1 ? 4 : 5;
    // The height is the rows times one tab's height plus a border that depends on the tab style.
    // Two rows of 20 pixels with a border of 5 would make 45.
    EXPECT_EQ((int)rbbi.cyMinChild, m_pMain->m_nTabRows * rcTab.Height() + nBorder);
    m_pMain->m_bAutoTab = FALSE;
    m_pMain->m_nMinTabWidth = 50;
    m_pMain->m_nMaxTabWidth = 100;
}

} // namespace

namespace {

TEST_F(TabBarTest, TheTabBandMovesBetweenTheRebars)
{
    CChildFrame* pA = Open("/start.html", TRUE);
    ASSERT_NE(pA, nullptr);
    CReBarCtrl& main = m_pMain->m_wndReBar.GetReBarCtrl();
    CReBarCtrl& below = m_pMain->m_wndTabReBar.GetReBarCtrl();
    ASSERT_EQ(m_pMain->m_nTabPos, 0);
    // IDToIndex gives -1 when the rebar has no band with that id.
    ASSERT_EQ(main.IDToIndex(ID_VIEW_TAB_BAR), -1);

    // Up: the tabs become a band of the main rebar, drawn at the top.
    m_pMain->ApplyTabPos();
    // ApplyTabPos moves the band away from the place that m_nTabPos names, so the value is changed
    // only after the call. Set before, it would describe a place where the tabs are not yet.
    m_pMain->m_nTabPos = 1;
    EXPECT_GE(main.IDToIndex(ID_VIEW_TAB_BAR), 0);
    EXPECT_EQ(below.GetBandCount(), 0u);
    EXPECT_EQ(::GetParent(m_pMain->m_wndTabBar.m_hWnd), m_pMain->m_wndReBar.m_hWnd);
    EXPECT_FALSE(m_pMain->m_wndTabBar.GetStyle() & TCS_BOTTOM);
    EXPECT_EQ(m_pMain->FindTab(pA), 0) << "the tabs go along";

    // And back below the pages.
    m_pMain->ApplyTabPos();
    m_pMain->m_nTabPos = 0;
    EXPECT_EQ(main.IDToIndex(ID_VIEW_TAB_BAR), -1);
    // Checked with ASSERT because band 0 is read below.
    ASSERT_EQ(below.GetBandCount(), 1u);
    EXPECT_EQ(::GetParent(m_pMain->m_wndTabBar.m_hWnd), m_pMain->m_wndTabReBar.m_hWnd);
    EXPECT_TRUE(m_pMain->m_wndTabBar.GetStyle() & TCS_BOTTOM);
    REBARBANDINFOA rbbi = {};
    rbbi.cbSize = sizeof(rbbi);
    rbbi.fMask = RBBIM_ID;
    below.GetBandInfo(0, &rbbi);
    EXPECT_EQ(rbbi.wID, (UINT)ID_VIEW_TAB_BAR);
}

} // namespace

namespace {

TEST_F(TabBarTest, EveryTabHasATooltipWithItsWholeTitle)
{
    // Short enough to cut both captions, so a tip made from the caption would differ from the
    // whole title.
    m_pMain->m_nTabSize = 4;
    CChildFrame* pA = Open("/start.html", TRUE);
    CChildFrame* pB = Open("/second.html", FALSE);
    ASSERT_TRUE(pA && pB);
    m_pMain->SendMessage(WM_UPDATE_TAB_TIPS);
    HWND hTips = (HWND)m_pMain->m_wndTabBar.SendMessage(TCM_GETTOOLTIPS);
    ASSERT_NE(hTips, nullptr);
    EXPECT_EQ((int)::SendMessageA(hTips, TTM_GETTOOLCOUNT, 0, 0), 2);
    char szText[256] = "";
    TOOLINFOA ti = {};
    // The size without the structure's last member, which older versions of the common controls
    // accept as well.
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    ti.hwnd = m_pMain->m_wndTabBar.m_hWnd;
    // The tools are numbered by tab index, so 1 is the second tab.
    ti.uId = 1;
    ti.lpszText = szText;
    ::SendMessageA(hTips, TTM_GETTEXTA, sizeof(szText), (LPARAM)&ti);
    EXPECT_STREQ(szText, "Second Page");
    EXPECT_EQ(Text(m_pMain->GetTabText(1)), "2-Se") << "the caption is cut, the tip is not";
    // The first tab's tip is its frame's text, asked for when it shows.
    CString strTip;
    ASSERT_TRUE(m_pMain->GetFirstTabTip(strTip));
    EXPECT_EQ(Text(strTip), "Start Page");

    // A closed tab takes its tool along.
    pB->SendMessage(WM_CLOSE);
    m_pMain->SendMessage(WM_UPDATE_TAB_TIPS);
    // The tooltip window is the same as before; one tool must be gone from it, or it would point
    // at a tab that no longer exists.
    EXPECT_EQ((int)::SendMessageA(hTips, TTM_GETTOOLCOUNT, 0, 0), 1);
}

} // namespace
