#include "favorites/core/AddFavoriteRules.h"

#include "base/CharModel.h"
#include "base/IniProfile.h"
#include "favorites/core/OpenFavoriteRules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

struct NameCase {
    const char* title;
    const char* name;
};

TEST(AddFavoriteRulesTest, ATitleBecomesTheNameOfItsFile)
{
    const NameCase kCases[] = {
        {"http://example.com/dir/page.htm", "page.htm"},   // a title that is its own address
        {"https://example.com/a?b=c/d|e", "d_e"},
        {"a:b", "a_b"},                                   // no address: only the characters go
        {"A <b> \"c\" * ? |", "A _b_ _c_ _ _ _"},
        {"Line\r\nbreak", "Line__break"},
        {"www.example.com", "www.example.com"},           // no separator to cut at
        {"www.example.com/news/", "www.example.com_news_"}, // a trailing separator: kept whole
        {"http://example.com/", "http___example.com_"},
        {"about:blank", "about_blank"},
        {"about:blanks/x", "about_blanks_x"},             // not an address
        {"C:\\Data\\page.htm", "page.htm"},                // a drive path without '/'
        {"C:", "C_"},
        {"file://host/share\\a.htm", "share_a.htm"},       // the last '/' wins over a later '\'
        {"/x", "_x"},                                     // no address
        {"", ""},
        {"\\/:*?\"<>|", "_________"},                       // a title of forbidden characters still names a file
    };
    for (const NameCase& c : kCases)
        EXPECT_EQ(std::string(ProposeFavoriteName(c.title)), c.name) << c.title;
}

// A code page whose lead bytes are 0x81-0xFE, as the Chinese one.
class TwoByteCodePage {
public:
    TwoByteCodePage()
    {
        CCodePageHooks hooks = {};
        hooks.IsLeadByte = [](unsigned char ch) { return ch >= 0x81 && ch <= 0xFE; };
        SetCodePageHooks(hooks);
    }
    ~TwoByteCodePage() { ResetCodePageHooks(); }
};

TEST(AddFavoriteRulesTest, TheSecondByteOfACharacterIsNoSeparator)
{
    TwoByteCodePage cp;
    // 0x5C and 0x7C as second bytes stay; the real ones go.
    EXPECT_EQ(std::string(MakeFavoriteFileName("\x95\x5C|\x81\x7C")), "\x95\x5C_\x81\x7C");
    // An address is cut at its last real '/', not inside a character.
    EXPECT_EQ(std::string(ProposeFavoriteName("http://h/a/\x95/b")), "\x95/b");
}

TEST(AddFavoriteRulesTest, AnEmptyNameHasNoFile)
{
    EXPECT_EQ(std::string(FavoriteFilePath("C:\\Fav\\", "")), "");
    EXPECT_EQ(std::string(FavoriteFilePath("C:\\Fav\\", "a:b")), "C:\\Fav\\a_b.url");
}

class FavoriteFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() / ("kv-addfav-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(m_dir);
        m_file = (m_dir / "Page.url").string();
    }
    void TearDown() override
    {
        IniWritePrivateProfileString(nullptr, nullptr, nullptr, m_file.c_str());
        std::filesystem::remove_all(m_dir);
    }
    std::string Read()
    {
        IniWritePrivateProfileString(nullptr, nullptr, nullptr, m_file.c_str());
        std::ifstream in(m_file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Write(const std::string& text)
    {
        IniWritePrivateProfileString(nullptr, nullptr, nullptr, m_file.c_str());
        std::ofstream(m_file, std::ios::binary) << text;
    }

    std::filesystem::path m_dir;
    std::string m_file;
};

TEST_F(FavoriteFileTest, TheSectionIsWrittenAnewAndTheRestOfTheFileStays)
{
    struct {
        const char* before;   // "": no file
        int value;
        const char* after;
    } const kCases[] = {
        {"", DOWNLOAD_FLAGS_NONE, "[InternetShortcut]\r\nURL=http://h/p\r\n"},
        {"", 112, "[InternetShortcut]\r\nURL=http://h/p\r\nProperty=112\r\n"},
        {"", 0, "[InternetShortcut]\r\nURL=http://h/p\r\nProperty=0\r\n"},
        // An old favorite's keys go; the shell's own sections stay.
        {"[DEFAULT]\r\nBASEURL=http://old/\r\n[InternetShortcut]\r\nURL=http://old/\r\nProperty=144\r\nIconIndex=3\r\n"
         "[Other]\r\nk=v\r\n",
         DOWNLOAD_FLAGS_NONE,
         "[DEFAULT]\r\nBASEURL=http://old/\r\n[InternetShortcut]\r\nURL=http://h/p\r\n[Other]\r\nk=v\r\n"},
        {"[Other]\r\nk=v\r\n", 144, "[Other]\r\nk=v\r\n[InternetShortcut]\r\nURL=http://h/p\r\nProperty=144\r\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.before);
        std::filesystem::remove(m_file);
        if (*c.before)
            Write(c.before);
        ASSERT_TRUE(WriteFavoriteFile(m_file.c_str(), "http://h/p", c.value));
        EXPECT_EQ(Read(), c.after);
        // What opening the favorite reads back.
        char szValue[32] = "";
        IniGetPrivateProfileString("InternetShortcut", "Property", "", szValue, sizeof szValue, m_file.c_str());
        EXPECT_EQ(ParseDownloadProperty(*szValue ? szValue : nullptr), c.value);
    }
}

TEST_F(FavoriteFileTest, AFolderThatIsNotThereFails)
{
    EXPECT_FALSE(WriteFavoriteFile((m_dir / "missing" / "a.url").string().c_str(), "http://h/", 112));
}

} // namespace
