/*
 * Checks the small decisions behind opening a new page: which command a NewWindow setting runs,
 * whether going up a level loads an address or hands a folder to the shell, which sequence number
 * comes next, and which file names are images. The last part turns dropped files into addresses.
 * Those tests write real .url files into a directory of their own, while .lnk files are never
 * created, because a resolver passed in by the test answers for them.
 */
#include "pages/core/NewPageRules.h"

#include "res/resource.h"
#include "support/CStringText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

TEST(NewWindowCommand, EachValueRunsItsCommandAndTheGapsRunNothing)
{
    // The index is the stored setting value, so the order of this table is part of the settings
    // format. A 0 means no command, which is also the answer for values outside 0 to 10.
    const UINT expected[] = {
        ID_FILE_NEW_BLANK,           // 0
        0,                           // 1
        ID_FILE_NEW_HOME,            // 2
        ID_FILE_NEW_CLIPBOARD,       // 3
        0,                           // 4
        ID_FILE_NEW_SELECTED_TEXT,   // 5
        ID_FILE_NEW_SELECTED_LINKS,  // 6
        0,                           // 7
        ID_FILE_NEW_CURRENT,         // 8
        ID_FILE_NEW_CURRENT_UP,      // 9
        ID_FILE_NEW_CURRENT_ROOT,    // 10
    };
    for (int i = 0; i <= 10; i++)
        EXPECT_EQ(NewWindowCommand(i), expected[i]) << "NewWindow=" << i;
    // A hand-edited value outside the table.
    EXPECT_EQ(NewWindowCommand(-1), 0u);
    EXPECT_EQ(NewWindowCommand(11), 0u);
}

TEST(UpOpenKind, FoldersGoToTheShellOnlyWithOpenFolderOut)
{
    // One expectation per address is enough: it holds with the folder option on, and the loop
    // expects Load for the same address with the option off.
    struct {
        const char* up;
        UpOpen withFolderOut;
    } const cases[] = {
        // Folders the shell opens.
        {"file:///C:/data/", UpOpen::Shell},
        {"file:///C:/data", UpOpen::Shell},
        {"C:\\data\\", UpOpen::Shell},
        {"C:\\", UpOpen::Shell},
        {"C:", UpOpen::Shell},
        {"D:/music", UpOpen::Shell},
        {"\\\\server\\share\\", UpOpen::Shell},
        {"shell:Personal", UpOpen::Shell},
        // A file or host name in the last part is loaded, wherever it is.
        {"file:///C:/data/index.html", UpOpen::Load},
        {"C:\\data\\readme.txt", UpOpen::Load},
        {"\\\\server\\share\\page.htm", UpOpen::Load},
        {"http://www.example.com", UpOpen::Load},
        // A name ending in '.' has no extension: the folder goes out.
        {"C:\\data\\odd.", UpOpen::Shell},
        // Web folders are loaded.
        {"http://www.example.com/a/", UpOpen::Load},
        {"ftp://ftp.example.com/pub/", UpOpen::Load},
        // Not a drive: a letter and a colon followed by more.
        {"x:y", UpOpen::Load},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpOpenKind(c.up, true), c.withFolderOut) << c.up;
        EXPECT_EQ(UpOpenKind(c.up, false), UpOpen::Load) << c.up;
    }
}

TEST(NextNewSequence, OneGoesToTwoAndEverythingElseToOne)
{
    EXPECT_EQ(NextNewSequence(0), 1);
    EXPECT_EQ(NextNewSequence(1), 2);
    EXPECT_EQ(NextNewSequence(2), 1);
}

TEST(IsImageFileName, OnlyTheTextAfterTheLastDotCountsInAnyCase)
{
    // The last dot is searched in the whole path, so in C:\pics.png\readme the text after it is
    // "png\readme", which is no image extension. The match is exact: tif counts but tiff does not,
    // and a trailing blank is enough to fail.
    struct {
        const char* path;
        bool image;
    } const cases[] = {
        {"a.gif", true},    {"a.JPG", true},          {"a.jpeg", true},   {"a.Bmp", true},
        {"a.ico", true},    {"a.pcx", true},          {"a.tif", true},    {"a.PNG", true},
        {"a.wmf", true},    {"C:\\x.y\\pic.png", true},
        {"a.tiff", false},  {"a.png.txt", false},     {"a.htm", false},   {"gif", false},
        {"a.", false},      {"", false},              {"C:\\pics.png\\readme", false},
        {"a.gif ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsImageFileName(c.path), c.image) << "'" << c.path << "'";
}

// Gives a test an empty scratch directory and removes it afterwards.
class DroppedFileAddressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name is part of the path, so two tests of this fixture do not touch each
        // other's files. Clearing it first removes what an aborted run left behind.
        m_dir = std::filesystem::temp_directory_path() / (std::string("kv-dropped-") + info->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    CString Write(const char* name, const std::string& text)
    {
        // Binary mode keeps the \r\n of the text as written, and the unnamed stream is closed at
        // the semicolon, before the path is handed out.
        std::ofstream(m_dir / name, std::ios::binary) << text;
        return (m_dir / name).string().c_str();
    }

    std::filesystem::path m_dir;
};

TEST_F(DroppedFileAddressTest, InternetShortcutsGiveTheirAddressWhole)
{
    // The extension is in capitals to show that its case does not matter. Reading a .url file
    // needs no resolver, hence the nullptr.
    CString upper = Write("Site.URL", "[InternetShortcut]\r\nURL=http://site.example/page.htm\r\n");
    EXPECT_STREQ(DroppedFileAddress(upper, nullptr), "http://site.example/page.htm");

    // Other sections and keys are no address.
    CString other = Write("other.url", "[DEFAULT]\r\nBASEURL=http://base.example/\r\n[InternetShortcut]\r\n"
                                       "IconFile=x.ico\r\n");
    // BASEURL ends in the letters URL, so a search for "URL=" anywhere in the text would wrongly
    // find an address here.
    EXPECT_STREQ(DroppedFileAddress(other, nullptr), "");
    CString empty = Write("empty.url", "");
    EXPECT_STREQ(DroppedFileAddress(empty, nullptr), "");
    // A .url file that cannot be read gives an empty address, unlike a .lnk that fails to resolve,
    // which gives back its own path.
    EXPECT_STREQ(DroppedFileAddress((m_dir / "missing.url").string().c_str(), nullptr), "");

    // Far past any fixed buffer a reader might use.
    std::string longUrl = "http://long.example/?q=" + std::string(64 * 1024, 'a') + "&end=1";
    // The "&end=1" after 65536 letters makes a cut at the end visible.
    CString big = Write("long.url", "[InternetShortcut]\r\nURL=" + longUrl + "\r\n");
    EXPECT_EQ(Text(DroppedFileAddress(big, nullptr)), longUrl);
}

TEST_F(DroppedFileAddressTest, ShellLinksGiveTheirTargetOrStayThemselves)
{
    std::string asked;
    // Records the path it was asked for, so the test can tell both that it was called and that the
    // path arrived with its case unchanged.
    ShortcutResolver resolves = [&](const CString& strLink, CString& strTarget) {
        asked = Text(strLink);
        strTarget = "C:\\target\\page.htm";
        return true;
    };
    // Fills in a target and still reports failure, to prove that the return value decides and
    // "C:\gone" is ignored.
    ShortcutResolver fails = [](const CString&, CString& strTarget) {
        strTarget = "C:\\gone";
        return false;
    };
    EXPECT_STREQ(DroppedFileAddress("C:\\links\\Page.LNK", resolves), "C:\\target\\page.htm");
    EXPECT_EQ(asked, "C:\\links\\Page.LNK");
    EXPECT_STREQ(DroppedFileAddress("C:\\links\\page.lnk", fails), "C:\\links\\page.lnk");

    // Anything else is opened as the file it is, without asking the resolver.
    asked.clear();
    // The near misses: .lnk that is not the last extension, a file named url without a dot, and a
    // folder with no file name.
    for (const char* plain : {"C:\\docs\\page.htm", "C:\\docs\\page.lnk.htm", "C:\\docs\\url", "C:\\docs\\"}) {
        EXPECT_STREQ(DroppedFileAddress(plain, resolves), plain);
        EXPECT_EQ(asked, "") << plain;
    }
}

} // namespace
