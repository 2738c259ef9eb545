/*
 * Checks that the section names of a form-data INI file are listed in file order and uncut, and
 * that a site address finds a stored page of the same site. Two fixtures are read where they lie,
 * while many.ini is written to the test's own folder through UtilityTestFolder.
 */
#include "app/core/FormDataSections.h"

#include "UtilityTestFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Fixture(const char* name)
{
    return std::string(KORVALO_TEST_DATA) + "/app/utility/" + name;
}

std::vector<std::string> Names(const std::vector<CString>& names)
{
    std::vector<std::string> out;
    for (const CString& s : names)
        out.push_back(s.GetString());
    return out;
}

class FormDataSectionsTest : public UtilityTestFolder {};

TEST_F(FormDataSectionsTest, SectionsAreListedInFileOrder)
{
    EXPECT_EQ(Names(ReadFormDataSectionNames(Fixture("FormData.ini").c_str())),
              (std::vector<std::string>{"http://x.y.com/login.htm", "General", "https://mail.site.org/a/b.cgi"}));
    // Lines that end in LF alone lose no section.
    EXPECT_EQ(Names(ReadFormDataSectionNames(Fixture("FormDataLf.ini").c_str())),
              (std::vector<std::string>{"http://a.b.com/p", "http://c.d.org/q"}));
    EXPECT_TRUE(ReadFormDataSectionNames(S("missing.ini").c_str()).empty());
}

TEST_F(FormDataSectionsTest, LongAndManySectionNamesComeWhole)
{
    // Page addresses name the sections; a long query makes a long name, and
    // the dialog reads and deletes a section by the name it lists.
    std::string text;
    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        // Each name runs to at least 620 characters, so the 40 names together pass 24,000 bytes
        // and neither one name nor the whole list fits a small fixed buffer. The page number keeps
        // names distinct when the letter wraps back to 'a' at i = 26.
        std::string name = "http://host/page" + std::to_string(i) + "?q=" + std::string(600, 'a' + i % 26);
        text += "[" + name + "]\r\nfield=1\r\n";
        expected.push_back(name);
    }
    Write("many.ini", text);
    EXPECT_EQ(Names(ReadFormDataSectionNames(S("many.ini").c_str())), expected);
}

TEST_F(FormDataSectionsTest, FindsTheFirstSectionOfTheSameSiteWithoutRegardToCase)
{
    struct Case {
        const char* siteRoot;
        const char* expected;
    } cases[] = {
        {"http://www.y.com/", "http://x.y.com/login.htm"},
        {"HTTPS://WWW.SITE.ORG/", "https://mail.site.org/a/b.cgi"},
        {"http://www.site.org/", ""},
        {"http://nowhere/", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(FindFormDataSectionIn(Fixture("FormData.ini").c_str(), c.siteRoot), c.expected)
            << c.siteRoot;
    }
    EXPECT_STREQ(FindFormDataSectionIn(S("missing.ini").c_str(), "http://www.y.com/"), "");
}

} // namespace
