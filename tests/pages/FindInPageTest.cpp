// Find and highlight in a page of the built-in engine: the commands by id,
// their status texts, the selection and the marks read back from the engine,
// the match options, the commands on the selected text, and the active
// page's selected text itself.
#include "pages/BarsPageSuite.h"

#include "app/AppMessages.h"
#include "app/ChildFrm.h"
#include "app/PellbrookApp.h"
#include "chrome/AddressBar.h"
#include "engine/BuiltinEngine.h"
#include "pages/ModalScript.h"
#include "pages/PellbrookView.h"
#include "pages/StubCalls.h"
#include "res/resource.h"
#include "support/CStringText.h"

#include <functional>
#include <string>
#include <vector>

using HtmlViewTestHost::PumpUntil;

namespace {

// The status texts are compared whole: a test appends the position and total, such as "2/3", to
// this prefix.
const char kFind[] = "Find Keyword Current/Total: ";
const char kHighlight[] = "Highlight Keyword Count: ";

// Shift held for the thread, as GetKeyState reads it.
class CShiftHeld {
public:
    // Keeps the complete key table for the destructor and changes the shift entry alone, so other
    // keys keep their state.
    CShiftHeld()
    {
        ::GetKeyboardState(m_keys);
        BYTE keys[256];
        ::memcpy(keys, m_keys, sizeof keys);
        // The high bit of an entry means that the key is down.
        keys[VK_SHIFT] = 0x80;
        ::SetKeyboardState(keys);
    }
    // The key is released at the end of the scope, so a command sent after the block sees the
    // keyboard as it was.
    ~CShiftHeld() { ::SetKeyboardState(m_keys); }

private:
    BYTE m_keys[256];
};

// Commands run on the main frame, and their effects are read in three places: the recorded status
// calls, the view's find state and the engine's page. The helpers below each read one of these.
class FindInPageTest : public BarsPageSuite {
protected:
    void SetUp() override
    {
        BarsPageSuite::SetUp();
        // The options, the keyword source and both boxes are kept on shared objects and are reset
        // here, so that no test inherits a keyword or match rule from an earlier one.
        m_pMain->m_bSearchMatchCase = FALSE;
        m_pMain->m_bSearchMatchWhole = FALSE;
        m_pMain->m_nSearchMode = 0;
        // 1 takes the keyword from the search box; 2 takes it from the address box.
        g_nSearchKeywordSource = 1;
        SetComboEditText(m_pMain->m_pSearchCombo, "");
        SetComboEditText(m_pMain->m_pAddressCombo, "");
    }

    // Returns null, with a failure recorded, when no frame opened or the page did not finish
    // loading; callers assert on the result before they use it.
    CChildFrame* Open(const char* path)
    {
        std::string url = Url(path);
        CChildFrame* pFrame = m_pMain->OpenUrl(OPENURL_NAVIGATE, PAGE_KIND_URL, url.c_str(), nullptr, TRUE);
        // Both conditions are needed: the address must be the one asked for, and the progress
        // value -10 is what the tests take as the end of the load.
        bool bLoaded = pFrame && PumpUntil([&] {
                           return Text(pFrame->m_pView->m_strUrl) == url && pFrame->m_pView->m_nProgress == -10;
                       });
        EXPECT_TRUE(bLoaded) << path;
        m_pMain->m_pageCalls.clear();  // the load's own status texts
        return bLoaded ? pFrame : nullptr;
    }
    // Unlike Open, this leaves the status texts of the load in the record, so a caller that
    // compares texts afterwards has to call TakeStatus first.
    bool NavigateTo(CChildFrame* pFrame, const char* path)
    {
        std::string url = Url(path);
        pFrame->m_pView->Navigate(url.c_str(), 0, nullptr, nullptr, nullptr, 0, FALSE);
        return PumpUntil([&] {
            return Text(pFrame->m_pView->m_strUrl) == url && pFrame->m_pView->m_nProgress == -10;
        });
    }
    // Gives null when the view does not run on the built-in engine. The pointer is not an owning
    // one, so fetch it again after a navigation and do not keep it across one.
    static CBuiltinPage* Page(CChildFrame* pFrame)
    {
        auto* pEngine = dynamic_cast<CBuiltinEngine*>(pFrame->m_pView->m_pBrowserApp);
        return pEngine ? pEngine->GetPage().get() : nullptr;
    }
    void Keyword(const char* text) { SetComboEditText(m_pMain->m_pSearchCombo, text); }
    // The status texts since the last call.
    std::vector<std::string> TakeStatus()
    {
        // Keeps the calls that begin with "Status " and cuts off those seven characters. The whole
        // record is then emptied, including calls of other kinds, so each text is seen once.
        std::vector<std::string> texts;
        for (const std::string& call : m_pMain->m_pageCalls)
            if (call.rfind("Status ", 0) == 0)
                texts.push_back(call.substr(7));
        m_pMain->m_pageCalls.clear();
        return texts;
    }
    std::string LastStatus()
    {
        // This also empties the record: after it, TakeStatus returns only what came later.
        std::vector<std::string> texts = TakeStatus();
        return texts.empty() ? std::string() : texts.back();
    }
    static size_t Coloured(const CBuiltinPage* pPage)
    {
        // Marks taken off can stay in the list as empty ones, so the size of the list is not the
        // number of coloured places.
        size_t n = 0;
        for (const CPageMark& m : pPage->marks)
            n += m.IsEmpty() ? 0 : 1;
        return n;
    }
    std::string Selection()
    {
        CString str;
        m_pMain->GetSelectedText(str);
        return Text(str);
    }
    // The page's text of the first occurrence of what, selected.
    static void SelectText(CChildFrame* pFrame, const char* what)
    {
        PagePtr<IPageTextRange> pRange = pFrame->m_pView->GetHtmlDocument()->GetBody()->CreateTextRange();
        // A successful search moves the range onto the match, so Select below takes just those
        // words. A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_TRUE(pRange->FindText(what, 0x7FFFFFFF, 0)) << what;
        pRange->Select();
    }
    // Runs a command and answers its message box: the box's text, "" when none came.
    std::string MessageOf(const std::function<void()>& run)
    {
        std::string text;
        HWND hMain = m_pMain->m_hWnd;
        HWND hBox = nullptr;
        CModalScript script;
        // The script is prepared and started before run(), because a message box holds run() until
        // it is answered. Without a box, the text stays empty and run() simply returns.
        script.Then([&] { return (hBox = CModalScript::FindOwnedBox(hMain)) != nullptr; },
                    [&] {
                        // 0xFFFF is the control id of the text in a standard message box.
                        text = CModalScript::ItemText(hBox, 0xFFFF);
                        CModalScript::Click(hBox, IDOK);
                    });
        script.Start(3000);
        run();
        return text;
    }
};

TEST_F(FindInPageTest, FindSelectsEachOccurrenceInTurnAndWrapsBothWays)
{
    CChildFrame* pFrame = Open("/find.html");
    ASSERT_NE(pFrame, nullptr);
    Keyword("  apple ");
    struct {
        bool bShift;
        const char* status;
        // The selected text also shows which occurrence was reached, since the third one alone has
        // a capital A. The steps go 3/3 to 1/3 forwards and 1/3 to 3/3 with Shift, then turn round
        // once more from 2/3.
        const char* selected;
    } const steps[] = {
        {false, "1/3", "apple"}, {false, "2/3", "apple"}, {false, "3/3", "Apple"}, {false, "1/3", "apple"},
        {true, "3/3", "Apple"},  {true, "2/3", "apple"},  {false, "3/3", "Apple"},
    };
    for (const auto& step : steps) {
        if (step.bShift) {
            // SendMessage returns only after the command has been handled, so Shift is held for
            // exactly this one command.
            CShiftHeld shift;
            m_pMain->SendMessage(WM_COMMAND, ID_TOOLS_SEARCH_FIND_IN_PAGE);
        } else {
            m_pMain->SendMessage(WM_COMMAND, ID_TOOLS_SEARCH_FIND_IN_PAGE);
        }
        EXPECT_EQ(TakeStatus(), std::vector<std::string>{std::string(kFind) + step.status}) << step.status;
        EXPECT_EQ(Selection(), step.selected) << step.status;
    }
    EXPECT_EQ(Text(pFrame->m_pView->m_strFindKeyword), "apple") << "trimmed";
    // The last step was an ordinary one, so the direction set by Shift must not have stuck.
    EXPECT_FALSE(pFrame->m_pView->m_bFindPrevious);
}

TEST_F(FindInPageTest, TheEditMenusFindStepsLikeTheToolsCommand)
{
    CChildFrame* pFrame = Open("/find.html");
    ASSERT_NE(pFrame, nullptr);
    Keyword("apple");
    // The second command goes on to 2/3; it does not start a new search with the same keyword.
    for (const char* status : {"1/3", "2/3"}) {
        m_pMain->SendMessage(WM_COMMAND, ID_EDIT_FIND);
        EXPECT_EQ(TakeStatus(), std::vector<std::string>{std::string(kFind) + status}) << status;
    }
    EXPECT_EQ(Text(pFrame->m_pView->m_strFindKeyword), "apple");
}

TEST_F(FindInPageTest, AKeywordWithoutOccurrencesGivesZeroBothWays)
{
    ASSERT_NE(Open("/find.html"), nullptr);
    Keyword("pear");
    m_pMain->OnFindInPage();
    {
        CShiftHeld shift;
        m_pMain->OnFindInPage();
    }
    // With no occurrences, stepping back must not wrap to a last position: both directions give
    // 0/0.
    EXPECT_EQ(TakeStatus(), (std::vector<std::string>{std::string(kFind) + "0/0", std::string(kFind) + "0/0"}));
    EXPECT_EQ(Selection(), "");
}

TEST_F(FindInPageTest, CountMatchesFollowsTheOptionsAndTheKeywordSource)
{
    ASSERT_NE(Open("/find.html"), nullptr);
    struct {
        const char* keyword;
        BOOL bCase, bWhole;
        // The expected counts fit together: of the three occurrences, one is "Apple", one is a
        // whole lower-case word and one is part of a longer word. Match case leaves 2, whole word
        // leaves 2, and both together leave 1.
        int nCount;
    } const cases[] = {
        {"apple", FALSE, FALSE, 3},  // one split by a tag; the script's is not shown
        {"apple", TRUE, FALSE, 2},   {"apple", FALSE, TRUE, 2}, {"apple", TRUE, TRUE, 1},
        {"APPLE", TRUE, FALSE, 0},   {"pie.", FALSE, FALSE, 1}, {"  ", FALSE, FALSE, 0},
    };
    for (const auto& c : cases) {
        // The keyword of two spaces is trimmed to nothing and counts 0.
        Keyword(c.keyword);
        m_pMain->m_bSearchMatchCase = c.bCase;
        m_pMain->m_bSearchMatchWhole = c.bWhole;
        EXPECT_EQ(m_pMain->CountMatches(), c.nCount) << c.keyword << " case " << c.bCase << " whole " << c.bWhole;
    }
    // From the address box, when its drop-down asked: it also fills the search box.
    m_pMain->m_bSearchMatchCase = m_pMain->m_bSearchMatchWhole = FALSE;
    Keyword("apple");
    SetComboEditText(m_pMain->m_pAddressCombo, " an ");
    // The address box is used for one count only; the count sets the source back to 1 and copies
    // the trimmed keyword to the search box.
    g_nSearchKeywordSource = 2;
    EXPECT_EQ(m_pMain->CountMatches(), 3);  // "An", "and", "an"
    EXPECT_EQ(g_nSearchKeywordSource, 1);
    EXPECT_EQ(Text(GetComboEditText(m_pMain->m_pSearchCombo)), "an");
    m_pMain->m_bSearchMatchWhole = TRUE;
    // Of "An", "and" and "an", whole word drops "and". The address box still holds " an ", but the
    // source is the search box again.
    EXPECT_EQ(m_pMain->CountMatches(), 2) << "the search box now";
}

TEST_F(FindInPageTest, ACaseChangeKeepsThePlaceUnlessCaseMattersAndAnOptionCountsAgain)
{
    CChildFrame* pFrame = Open("/find.html");
    ASSERT_NE(pFrame, nullptr);
    Keyword("apple");
    m_pMain->OnFindInPage();
    m_pMain->OnFindInPage();
    // With match case off, "APPLE" and "apple" are the same keyword, so the third find moves on
    // from 2/3 to 3/3 and does not start at 1/3.
    Keyword("APPLE");
    m_pMain->OnFindInPage();
    EXPECT_EQ(LastStatus(), std::string(kFind) + "3/3") << "the place is kept";

    // Match case on: the next find counts again under the new rule.
    m_pMain->SendMessage(WM_COMMAND, ID_TOOLS_SEARCH_MATCH_CASE);
    EXPECT_TRUE(m_pMain->m_bSearchMatchCase);
    // Changing an option empties the view's stored keyword. The next find then counts anew, so a
    // total from the old rule is never shown with the new one.
    EXPECT_EQ(Text(pFrame->m_pView->m_strFindKeyword), "");
    Keyword("Apple");
    m_pMain->OnFindInPage();
    // With case respected, only the capitalised occurrence is left, hence 1/1.
    EXPECT_EQ(LastStatus(), std::string(kFind) + "1/1");
    m_pMain->SendMessage(WM_COMMAND, ID_TOOLS_SEARCH_MATCH_CASE);
    EXPECT_FALSE(m_pMain->m_bSearchMatchCase);

    // Whole word on after two steps: the next find is the first whole "apple" of two.
    Keyword("apple");
    m_pMain->OnFindInPage();
    EXPECT_EQ(LastStatus(), std::string(kFind) + "1/3") << "counted again after the toggle";
    m_pMain->OnFindInPage();
    m_pMain->SendMessage(WM_COMMAND, ID_TOOLS_SEARCH_MATCH_WHOLE);
    m_pMain->OnFindInPage();
    // Two finds had reached 2/3. The option change drops that place, so this is 1/2, the first of
    // the two whole words.
    EXPECT_EQ(LastStatus(), std::string(kFind) + "1/2");
}

TEST_F(FindInPageTest, TheOptionItemsAreCheckedWhileTheOptionIsOn)
{
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, ID_TOOLS_SEARCH_MATCH_CASE, "Match Case");
    menu.AppendMenu(MF_STRING, ID_TOOLS_SEARCH_MATCH_WHOLE, "Match Whole Word");
    auto checks = [&] {
        // The frame runs its update handlers when it is told that a popup menu opens, so sending
        // this message sets the check marks without showing the menu.
        m_pMain->SendMessage(WM_INITMENUPOPUP, (WPARAM)menu.m_hMenu, 0);
        return std::make_pair((menu.GetMenuState(ID_TOOLS_SEARCH_MATCH_CASE, MF_BYCOMMAND) & MF_CHECKED) != 0,
                              (menu.GetMenuState(ID_TOOLS_SEARCH_MATCH_WHOLE, MF_BYCOMMAND) & MF_CHECKED) != 0);
    };
    EXPECT_EQ(checks(), std::make_pair(false, false));
    m_pMain->SendMessage(WM_COMMAND, ID_TOOLS_SEARCH_MATCH_WHOLE);
    EXPECT_EQ(checks(), std::make_pair(false, true));
    m_pMain->SendMessage(WM_COMMAND, ID_TOOLS_SEARCH_MATCH_CASE);
    m_pMain->SendMessage(WM_COMMAND, ID_TOOLS_SEARCH_MATCH_WHOLE);
    // Match case was switched on and whole word off again, so the pair is the reverse of the one
    // before.
    EXPECT_EQ(checks(), std::make_pair(true, false));
}

TEST_F(FindInPageTest, HighlightColoursEveryOccurrenceAndTheNextOneTakesItOff)
{
    CChildFrame* pFrame = Open("/find.html");
    ASSERT_NE(pFrame, nullptr);
    CBuiltinPage* pPage = Page(pFrame);
    ASSERT_NE(pPage, nullptr);
    Keyword("apple");
    m_pMain->SendMessage(WM_COMMAND, ID_TOOLS_SEARCH_HIGHLIGHT);
    EXPECT_EQ(TakeStatus(), std::vector<std::string>{std::string(kHighlight) + "3"});
    ASSERT_EQ(pPage->marks.size(), 3u);
    for (const CPageMark& m : pPage->marks) {
        EXPECT_EQ(m.crBack, RGB(255, 255, 0));
        EXPECT_EQ(m.crFore, RGB(255, 0, 0));
        // Each marked range holds five characters of text, also where a tag splits the word.
        EXPECT_EQ(m.pDoc->RangeText(m.range).size(), 5u);
    }
    EXPECT_TRUE(pFrame->m_pView->m_bHighlighted);

    // Another keyword colours its own and leaves the first one's colours.
    Keyword("pie");
    m_pMain->OnHighlightKeyword();
    EXPECT_EQ(TakeStatus(), std::vector<std::string>{std::string(kHighlight) + "1"});
    // The three marks of "apple" stay beside the one of "pie": 3 + 1 = 4.
    EXPECT_EQ(Coloured(pPage), 4u);
    m_pMain->OnHighlightKeyword();
    // A minus sign means that colours were taken off. Only the current keyword's mark goes, which
    // leaves the three of "apple".
    EXPECT_EQ(TakeStatus(), std::vector<std::string>{std::string(kHighlight) + "-1"});
    EXPECT_EQ(Coloured(pPage), 3u);

    // "apple" again is a new keyword after "pie": it colours once more, then takes off.
    Keyword("apple");
    m_pMain->OnHighlightKeyword();
    m_pMain->OnHighlightKeyword();
    EXPECT_EQ(TakeStatus(), (std::vector<std::string>{std::string(kHighlight) + "3", std::string(kHighlight) + "-3"}));
    // Taking "apple" off leaves no colour at all, so the marks from its first highlight, before
    // "pie", are gone as well.
    EXPECT_EQ(Coloured(pPage), 0u);
    EXPECT_FALSE(pFrame->m_pView->m_bHighlighted);

    // Nothing found flips the state too, without a "-".
    Keyword("pear");
    m_pMain->OnHighlightKeyword();
    m_pMain->OnHighlightKeyword();
    // The command still alternates when there is nothing to colour, but the second text is "0" and
    // not "-0".
    EXPECT_EQ(TakeStatus(), (std::vector<std::string>{std::string(kHighlight) + "0", std::string(kHighlight) + "0"}));
}

TEST_F(FindInPageTest, TheNextPagesFirstHighlightColours)
{
    CChildFrame* pFrame = Open("/find.html");
    ASSERT_NE(pFrame, nullptr);
    Keyword("apple");
    m_pMain->OnHighlightKeyword();
    // The view stays the same while its page changes. If it kept its highlighted state, the first
    // command on the new page would take colours off where there are none.
    ASSERT_TRUE(NavigateTo(pFrame, "/find-other.html"));
    TakeStatus();
    m_pMain->OnHighlightKeyword();
    EXPECT_EQ(TakeStatus(), std::vector<std::string>{std::string(kHighlight) + "3"});
    // The page object is fetched after the navigation, so the marks counted are those of the new
    // page.
    CBuiltinPage* pPage = Page(pFrame);
    ASSERT_NE(pPage, nullptr);
    EXPECT_EQ(Coloured(pPage), 3u);
}

TEST_F(FindInPageTest, AnEmptyKeywordAsksForOneAndAPageWithoutDocumentDoesNothing)
{
    ASSERT_NE(Open("/find.html"), nullptr);
    for (UINT nID : {ID_TOOLS_SEARCH_FIND_IN_PAGE, ID_TOOLS_SEARCH_HIGHLIGHT}) {
        Keyword("   ");
        // The keyword is only spaces, so it counts as empty after trimming. No status may follow
        // the message, because no search was made.
        EXPECT_EQ(MessageOf([&] { m_pMain->SendMessage(WM_COMMAND, nID); }), "Please input keyword first !") << nID;
        EXPECT_EQ(TakeStatus(), std::vector<std::string>{}) << nID;
    }

    // A page that never loaded a document: no status, no question.
    CloseAllPages();
    CChildFrame* pBlank = m_pMain->OpenUrl(OPENURL_WINDOW_ONLY, PAGE_KIND_BLANK, nullptr, nullptr, TRUE);
    ASSERT_NE(pBlank, nullptr);
    // Checked first because the rest depends on it: the frame and view exist, but there is no
    // document to search.
    ASSERT_EQ(pBlank->m_pView->GetHtmlDocument(), nullptr);
    Keyword("apple");
    // The keyword is not empty here, and both commands run inside one MessageOf, so a box from
    // either of them would show up as text.
    EXPECT_EQ(MessageOf([&] {
                  m_pMain->OnFindInPage();
                  m_pMain->OnHighlightKeyword();
              }),
              "");
    EXPECT_EQ(m_pMain->CountMatches(), 0);
    EXPECT_EQ(TakeStatus(), std::vector<std::string>{});
    // And no page at all.
    CloseAllPages();
    m_pMain->OnFindInPage();
    m_pMain->OnHighlightKeyword();
    EXPECT_EQ(TakeStatus(), std::vector<std::string>{});
}

TEST_F(FindInPageTest, TheSelectedTextCommandsFillTheSearchBoxAndPressSearch)
{
    CChildFrame* pFrame = Open("/find.html");
    ASSERT_NE(pFrame, nullptr);
    struct {
        UINT nID;
        // The mode that Search is pressed with: 4 for highlight, 2 for find. Next and Previous
        // share 2, so the mode alone does not carry the direction.
        int nMode;
    } const cases[] = {
        {ID_TOOLS_SEARCH_HIGHLIGHT_SELECTED, 4},
        {ID_TOOLS_SEARCH_FIND_NEXT_SELECTED, 2},
        {ID_TOOLS_SEARCH_FIND_PREV_SELECTED, 2},
    };
    for (const auto& c : cases) {
        Keyword("");
        m_pMain->m_searchModes.clear();
        // The direction is kept on the view, so it is reset before each command to stop one case
        // from affecting the next.
        pFrame->m_pView->m_bFindPrevious = FALSE;
        SelectText(pFrame, "Apple pie");
        m_pMain->SendMessage(WM_COMMAND, c.nID);
        EXPECT_EQ(Text(GetComboEditText(m_pMain->m_pSearchCombo)), "Apple pie") << c.nID;
        EXPECT_EQ(m_pMain->m_searchModes, std::vector<int>{c.nMode}) << c.nID;
    }

    // Nothing selected: the search box stays and Search is not pressed; Find
    // Previous still turns the next ordinary find backwards.
    pFrame->m_pView->GetHtmlDocument()->GetSelection()->Empty();
    pFrame->m_pView->m_bFindPrevious = FALSE;
    m_pMain->m_searchModes.clear();
    Keyword("apple");
    m_pMain->SendMessage(WM_COMMAND, ID_TOOLS_SEARCH_FIND_PREV_SELECTED);
    EXPECT_EQ(m_pMain->m_searchModes, std::vector<int>{});
    EXPECT_EQ(Text(GetComboEditText(m_pMain->m_pSearchCombo)), "apple");
    m_pMain->OnFindInPage();
    // Shift is not held, yet the first find goes backwards and so begins at the last of the three
    // occurrences.
    EXPECT_EQ(LastStatus(), std::string(kFind) + "3/3");
}

TEST_F(FindInPageTest, SelectedTextIsTheActivePagesSelectionTrimmed)
{
    EXPECT_EQ(Selection(), "") << "no page";
    CChildFrame* pFrame = Open("/find.html");
    ASSERT_NE(pFrame, nullptr);
    EXPECT_EQ(Selection(), "") << "nothing selected";
    // A selection that starts and ends in white space around the words.
    PagePtr<IPageTextRange> pRange = pFrame->m_pView->GetHtmlDocument()->GetBody()->CreateTextRange();
    // The searched text runs from one paragraph into the next and has a space at both ends. The
    // outer spaces are trimmed, while the paragraph break inside comes back as \r\n.
    ASSERT_TRUE(pRange->FindText(" a day. Two ", 0x7FFFFFFF, 0));
    pRange->Select();
    EXPECT_EQ(Selection(), "a day.\r\nTwo");
}

} // namespace
