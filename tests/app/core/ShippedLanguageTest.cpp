// The language file that ships in data/Language: CR LF lines with a final
// break, code page 936 throughout, headers and key lines only, no section or
// key twice, and every value found by the program's own lookup.
#include "app/core/LanguageText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

const char kShipped[] = KORVALO_TEST_DATA "/../../data/Language/ChineseSimplified.ini";

// 0x80 and 0xFF are neither lead bytes nor ASCII, so the scan below rejects them. The language
// lookup gets this same function, which makes both split the text alike.
bool IsGbkLead(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

// Binary mode keeps each CR LF as it is stored. A file that cannot be opened gives an empty
// string, which the size check reports with its path.
std::string ReadShipped()
{
    std::ifstream in(kShipped, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ShippedLanguageTest, IsWellFormedCodePage936WithoutRepeats)
{
    const std::string file = ReadShipped();
    ASSERT_GT(file.size(), 1000u) << kShipped;
    ASSERT_EQ(file.substr(file.size() - 2), "\r\n") << "no final line break";

    // Code page 936: a lead byte 0x81-0xFE, then a trail byte 0x40-0xFE but 0x7F.
    for (size_t i = 0; i < file.size(); i++) {
        unsigned char c = (unsigned char)file[i];
        if (IsGbkLead(c)) {
            ASSERT_LT(i + 1, file.size());
            unsigned char t = (unsigned char)file[i + 1];
            ASSERT_TRUE(t >= 0x40 && t <= 0xFE && t != 0x7F) << "bad trail byte at " << i + 1;
            // Steps over the trail byte, which may have the value of an ASCII character such as
            // '[' or a backslash.
            i++;
        } else {
            ASSERT_TRUE(c < 0x80) << "a byte of no character at " << i;
            ASSERT_NE(c, 0) << "NUL at " << i;
            if (c == '\r') {
                ASSERT_EQ(file[i + 1], '\n') << "bare CR at " << i;
            }
            if (c == '\n') {
                ASSERT_EQ(file[i - 1], '\r') << "bare LF at " << i;
            }
        }
    }

    CLanguageText index;
    index.Load(file.c_str(), file.size(), IsGbkLead);
    std::set<std::string> sections;
    std::set<std::string> keys;
    std::string section;
    size_t nKeys = 0;
    for (size_t pos = 0; pos < file.size();) {
        // Finds a break for each line, because the file was shown above to end in CR LF.
        size_t end = file.find("\r\n", pos);
        std::string line = file.substr(pos, end - pos);
        pos = end + 2;
        if (!line.empty() && line[0] == '[') {
            ASSERT_EQ(line.back(), ']') << line;
            section = line.substr(1, line.size() - 2);
            EXPECT_TRUE(sections.insert(section).second) << "section twice: " << section;
            // Keys need to be unique only within their section.
            keys.clear();
            continue;
        }
        // The first '=' splits the line, so a value may contain more of them. A blank line has
        // none and fails here.
        size_t eq = line.find('=');
        ASSERT_NE(eq, std::string::npos) << "not a key line: " << line;
        ASSERT_FALSE(section.empty()) << "a key before the first section: " << line;
        std::string key = line.substr(0, eq);
        EXPECT_TRUE(keys.insert(key).second) << "[" << section << "] " << key << " twice";
        std::string value = line.substr(eq + 1);
        EXPECT_FALSE(value.empty()) << "[" << section << "] " << key;
        EXPECT_LE(value.size(), (size_t)kLngValueMax) << "[" << section << "] " << key;
        // One byte more than the longest value, for the terminating NUL; a value of full length
        // must come back uncut.
        char buffer[kLngValueMax + 1];
        LookupLngValue(index, section.c_str(), key.c_str(), "", buffer, sizeof(buffer), IsGbkLead);
        EXPECT_EQ(std::string(buffer), value) << "[" << section << "] " << key;
        nKeys++;
    }
    EXPECT_GT(nKeys, 250u);
    for (const char* name : {"Information", "StringTable", "StringGeneral", "MenuMain", "MenuTab", "MenuTray"})
        EXPECT_EQ(sections.count(name), 1u) << name;
}

} // namespace
