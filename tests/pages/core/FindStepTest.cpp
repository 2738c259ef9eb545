#include "pages/core/FindStep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A page whose keyword occurs `counts[k]` times at its k-th walk (the last
// count holds on), recording what each step selected.
class ScriptedOccurrences : public IFindOccurrences {
public:
    explicit ScriptedOccurrences(std::vector<int> counts) : m_counts(std::move(counts)) {}
    bool SelectOccurrence(int n, int* pnWalked) override
    {
        int nCount = m_counts[std::min(m_nWalks, m_counts.size() - 1)];
        m_nWalks++;
        if (n >= 0 && n < nCount) {
            m_selected.push_back(n);
            return true;
        }
        *pnWalked = nCount;
        return false;
    }
    size_t m_nWalks = 0;
    std::vector<int> m_selected;

private:
    std::vector<int> m_counts;
};

// The view's state after a keyword was counted: before the first occurrence.
struct FindState {
    int nIndex = -1;
    int nLast = 0;
    BOOL bPrevious = FALSE;
    explicit FindState(int nCount) : nLast(nCount > 0 ? nCount - 1 : 0) {}
};

std::string Step(FindState& s, IFindOccurrences& occ, bool bBackwards)
{
    if (bBackwards)
        s.bPrevious = TRUE;
    std::string text = (LPCTSTR)FindStepText(StepFind(s.nIndex, s.nLast, s.bPrevious, occ));
    EXPECT_FALSE(s.bPrevious) << "a step clears the direction";
    return text;
}

TEST(FindStepTest, StepsThroughTheOccurrencesAndWrapsAtEitherEnd)
{
    struct {
        const char* name;
        int nCount;
        std::vector<bool> backwards;  // per step
        std::vector<std::string> texts;
    } const cases[] = {
        {"forwards, then round to the first", 3, {false, false, false, false}, {"1/3", "2/3", "3/3", "1/3"}},
        {"backwards from the first to the last", 3, {false, true, true}, {"1/3", "3/3", "2/3"}},
        {"backwards from before the first", 3, {true, true}, {"3/3", "2/3"}},
        {"turning round in the middle", 3, {false, false, true, false}, {"1/3", "2/3", "1/3", "2/3"}},
        {"a single occurrence stays", 1, {false, false, true}, {"1/1", "1/1", "1/1"}},
        {"none forwards and backwards", 0, {false, true, false}, {"0/0", "0/0", "0/0"}},
    };
    for (const auto& c : cases) {
        ScriptedOccurrences occ({c.nCount});
        FindState s(c.nCount);
        for (size_t i = 0; i < c.texts.size(); i++)
            EXPECT_EQ(Step(s, occ, c.backwards[i]), c.texts[i]) << c.name << ", step " << i + 1;
    }
}

TEST(FindStepTest, NoOccurrenceTakesOneWalkAndLeavesTheStateBeforeTheFirst)
{
    for (bool bBackwards : {false, true}) {
        ScriptedOccurrences occ({0});
        FindState s(0);
        EXPECT_EQ(Step(s, occ, bBackwards), "0/0");
        EXPECT_EQ(occ.m_nWalks, 1u);
        EXPECT_EQ(s.nIndex, -1);
        EXPECT_EQ(s.nLast, 0);
    }
}

TEST(FindStepTest, TextThatShrankAfterCountingWrapsOnceWithTheNewCount)
{
    // Counted 10, the page now holds 3: the backward step from before the
    // first asks for number 9, which is gone.
    {
        ScriptedOccurrences occ({3});
        FindState s(10);
        EXPECT_EQ(Step(s, occ, true), "3/3");
        EXPECT_EQ(occ.m_nWalks, 2u);
        EXPECT_EQ(occ.m_selected, std::vector<int>{2});
        EXPECT_EQ(Step(s, occ, true), "2/3");
    }
    // Forwards past the new end comes round to the first, with the new total.
    {
        ScriptedOccurrences occ({5, 5, 5, 2});
        FindState s(5);
        EXPECT_EQ(Step(s, occ, false), "1/5");
        EXPECT_EQ(Step(s, occ, false), "2/5");
        EXPECT_EQ(Step(s, occ, false), "3/5");
        EXPECT_EQ(Step(s, occ, false), "1/2");
        EXPECT_EQ(Step(s, occ, false), "2/2");
    }
}

TEST(FindStepTest, TextThatLostEveryOccurrenceEndsInZeroWithoutASecondWrap)
{
    for (bool bBackwards : {false, true}) {
        ScriptedOccurrences occ({4, 0});
        FindState s(4);
        EXPECT_EQ(Step(s, occ, false), "1/4");
        EXPECT_EQ(Step(s, occ, bBackwards), "0/0");
        EXPECT_LE(occ.m_nWalks, 3u) << "one wrap-around at most";
        EXPECT_EQ(s.nIndex, -1);
        EXPECT_EQ(s.nLast, 0);
    }
}

TEST(FindStepTest, AWalkThatRunsOutAgainAfterTheWrapStopsAtZero)
{
    // Counted 10; the first walk meets 5, the wrap-around's walk only 2
    // (the page is still changing): the command ends instead of wrapping again.
    ScriptedOccurrences occ({5, 2});
    FindState s(10);
    EXPECT_EQ(Step(s, occ, true), "0/0");
    EXPECT_EQ(occ.m_nWalks, 2u);
    EXPECT_EQ(s.nIndex, -1);
    // The next command starts from the count its last walk met.
    EXPECT_EQ(Step(s, occ, true), "2/2");
}

} // namespace
