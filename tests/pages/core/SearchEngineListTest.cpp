/*
 * Checks that an engine can be looked up by its exact name or by its place among the engines that
 * have an icon, and that emptying the list resets its counts.
 */
#include "pages/core/SearchEngineList.h"

#include <gtest/gtest.h>

namespace {

SearchEngineEntry* Engine(const char* name, const char* url, const char* icon)
{
    auto* p = new SearchEngineEntry;
    p->strName = name;
    p->strUrl = url;
    p->strIcon = icon;
    return p;
}

TEST(SearchEngineList, FindsEnginesByExactNameAndByTheirIconOrder)
{
    CSearchEngineList list;
    list.Add(Engine("Alpha", "http://a.example/?q=%s", ""));
    list.Add(Engine("--", "", ""));
    list.Add(Engine("Beta", "http://b.example/?q=%u", ".\\b.ico"));
    list.Add(Engine("Alpha", "http://second-alpha.example/%s", "a.ico"));
    list.Add(Engine("Gamma", "http://g.example/%s", "g.ico"));
    EXPECT_EQ(list.m_nIconCount, 3);

    CString url;
    EXPECT_EQ(list.FindByName("Alpha", url), 0);
    EXPECT_EQ(url, "http://a.example/?q=%s");
    EXPECT_EQ(list.FindByName("Beta", url), 2);
    EXPECT_EQ(url, "http://b.example/?q=%u");
    url = "kept";
    EXPECT_EQ(list.FindByName("alpha", url), -1);
    EXPECT_EQ(url, "kept");

    // n counts only entries with a non-empty icon, from 0: Beta, the second Alpha and Gamma sit at
    // list indexes 2, 3 and 4. A number past the last icon or below 0 gives -1.
    struct {
        int n;
        int index;
    } const icons[] = {{0, 2}, {1, 3}, {2, 4}, {3, -1}, {-1, -1}};
    for (const auto& c : icons)
        EXPECT_EQ(list.FindIconEngine(c.n), c.index) << c.n;

    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.m_nIconCount, 0);
    EXPECT_EQ(list.FindIconEngine(0), -1);
}

} // namespace
