/*
 * Checks how the download manager settings are read from an INI file and stored back, down to the
 * exact bytes of the file. The fixture gives each test a folder of its own; Write and Bytes set up
 * and read back the raw file, while the functions under test reach it through the profile engine.
 * Because that engine may hold an earlier state of the file, a change made behind its back has to
 * be followed by the call with three null arguments. A last short test covers which program type
 * makes the FTP path usable.
 */
#include "options/core/DownManagerFile.h"

#include "base/IniProfile.h"
#include "options/core/FtpPageRules.h"
#include "support/CStringText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

class DownManagerFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The running test's name is part of the folder name, so the tests of this fixture don't
        // share files. Leftovers of an earlier run are removed before the folder is made.
        folder = std::filesystem::temp_directory_path() /
                 ("kv-downmanager-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        path = folder / "DownManager.ini";
    }
    void TearDown() override
    {
        IniFlush(nullptr);
        std::filesystem::remove_all(folder);
    }
    void Write(const std::string& bytes)
    {
        // Binary mode keeps each "\r\n" as written, which the byte comparisons rely on. The stream
        // is a temporary and closes at the end of this statement, so the bytes are in the file
        // before the engine is told to read again.
        std::ofstream(path, std::ios::binary) << bytes;
        // The engine reads the file again, however close in time the rewrite was.
        IniWritePrivateProfileString(nullptr, nullptr, nullptr, File());
    }
    // Gives the file's contents untranslated; a file that can't be opened gives an empty string.
    std::string Bytes() const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const CString& s : ReadDownManagerNames(File()))
            names.push_back(Text(s));
        return names;
    }
    CString File() const { return CString(path.string().c_str()); }

    std::filesystem::path folder;
    std::filesystem::path path;
};

// The "\\n" in S1 is a backslash and an n in the file, which reading expands to a line break. The
// second manager has a name but an empty template, and a comment line stands before the section,
// so a store that rewrote more than its own line would be noticed.
const char kTwoManagers[] =
    "; shipped with the program\r\n"
    "[DownManager]\r\n"
    "N1=First Getter\r\n"
    "S1=<script>one(\"%URL%\");\\nend();</script>\r\n"
    "N2=Second\r\n"
    "S2=\r\n"
    "ManagerIndex=1\r\n"
    "MonitorFileType=.ZIP;.RAR\r\n";

// Numbering has to be without gaps: with N1 and N3 the list is just "one", and without N1 it is
// empty even if N2 exists. The last case also shows that section and key names match regardless of
// case and that another section's N1 is not taken.
TEST_F(DownManagerFileTest, TheListRunsFromOneToTheFirstEmptyOrMissingName)
{
    struct Case {
        const char* file;   // nullptr: no file at all
        std::vector<std::string> names;
    } const cases[] = {
        {nullptr, {}},
        {"", {}},
        {"[DownManager]\r\n", {}},
        {"[DownManager]\r\nN1=one\r\nN3=three\r\n", {"one"}},
        {"[DownManager]\r\nN1=\r\nN2=two\r\n", {}},
        {"[DownManager]\r\nN2=two\r\n", {}},
        {"[Other]\r\nN1=elsewhere\r\n[downmanager]\r\nn1=one\r\nN2=two\r\nN3=\r\nN4=four\r\n", {"one", "two"}},
    };
    for (const Case& c : cases) {
        // Each case starts with no file and an engine told so; otherwise the case without a file
        // could still see the names of an earlier one.
        std::filesystem::remove(path);
        IniWritePrivateProfileString(nullptr, nullptr, nullptr, File());
        if (c.file)
            Write(c.file);
        EXPECT_EQ(Names(), c.names) << (c.file ? c.file : "(no file)");
    }
}

TEST_F(DownManagerFileTest, ValuesLongerThanTheBufferAreCutAndTheFileKeepsThem)
{
    const std::string longName(1500, 'n');
    // 1022 letters, a backslash, "n" and "ab" make 1026 characters. A read keeps 1023, so the last
    // one kept is the backslash and the "n" is lost.
    const std::string longScript = std::string(1022, 's') + "\\nab";
    const std::string file = "[DownManager]\r\nN1=" + longName + "\r\nS1=" + longScript +
                             "\r\nManagerIndex=1\r\nMonitorFileType=" + std::string(2000, 'T') + "\r\n";
    Write(file);
    EXPECT_EQ(Names(), std::vector<std::string>{longName.substr(0, 1023)});
    DownManagerChoice choice = ReadDownManagerChoice(File());
    EXPECT_EQ(choice.nIndex, 1);
    // The cut falls inside "\n": its backslash stays a backslash.
    EXPECT_EQ(Text(choice.strScript), std::string(1022, 's') + "\\");
    EXPECT_EQ(choice.strMonitorFileType.GetLength(), 1023);
    // 2000 characters are stored and 1023 were read, so the text in the choice is not the whole
    // value.
    EXPECT_TRUE(IsMonitorFileTypeCut(File()));
    EXPECT_EQ(Bytes(), file);

    // Untouched, the cut text is not written back over the whole one.
    EXPECT_TRUE(StoreDownManagerChoice(File(), 1, choice.strMonitorFileType, false, choice));
    // The number is the same and the types are marked as untouched, so nothing may be written.
    // Storing the text that was read would have cost the file its last 977 characters.
    EXPECT_EQ(Bytes(), file);
}

TEST_F(DownManagerFileTest, StartUpTakesTheChosenTemplateWithItsLineBreaks)
{
    // The template decides whether a number is valid, not the name: ManagerIndex=2 works with S2
    // alone, while 4 without an S4 falls back to 0. For the file types, a missing key gives the
    // default but a key with an empty value stays empty.
    struct Case {
        const char* file;
        int nIndex;
        const char* script;
        const char* types;
    } const cases[] = {
        {kTwoManagers, 1, "<script>one(\"%URL%\");\r\nend();</script>", ".ZIP;.RAR"},
        // An empty or missing template stands for no manager.
        {"[DownManager]\r\nN1=a\r\nS1=\r\nManagerIndex=1\r\n", 0, "", kDefaultMonitorFileType},
        {"[DownManager]\r\nN1=a\r\nS1=x\r\nManagerIndex=4\r\n", 0, "", kDefaultMonitorFileType},
        {"[DownManager]\r\nS1=x\r\nManagerIndex=-1\r\nMonitorFileType=\r\n", 0, "", ""},
        {"[DownManager]\r\nS2=two\\n\r\nManagerIndex=2\r\n", 2, "two\r\n", kDefaultMonitorFileType},
        {"", 0, "", kDefaultMonitorFileType},
    };
    for (const Case& c : cases) {
        Write(c.file);
        DownManagerChoice choice = ReadDownManagerChoice(File());
        EXPECT_EQ(choice.nIndex, c.nIndex) << c.file;
        EXPECT_EQ(Text(choice.strScript), c.script) << c.file;
        EXPECT_EQ(Text(choice.strMonitorFileType), c.types) << c.file;
    }
    std::filesystem::remove(path);
    IniWritePrivateProfileString(nullptr, nullptr, nullptr, File());
    DownManagerChoice missing = ReadDownManagerChoice(File());
    EXPECT_EQ(missing.nIndex, 0);
    EXPECT_EQ(Text(missing.strScript), "");
    EXPECT_EQ(Text(missing.strMonitorFileType), kDefaultMonitorFileType);
    EXPECT_FALSE(std::filesystem::exists(path)) << "reading makes no file";
}

TEST_F(DownManagerFileTest, OkStoresAChangedChoiceAndOnlyThat)
{
    // Here nChosen, typed and bTouched are what the user leaves on the page, and the fields after
    // them are the choice and the file expected once it has been stored.
    struct Case {
        const char* name;
        int nChosen;
        const char* typed;
        bool bTouched;
        int nIndex;             // the choice afterwards
        const char* script;
        const char* types;
        const char* file;       // the file afterwards; nullptr: unchanged
    } const cases[] = {
        {"same choice, same types", 1, ".ZIP;.RAR", false, 1, "in force", ".ZIP;.RAR", nullptr},
        {"types differ only in case", 1, ".zip;.rar", true, 1, "in force", ".ZIP;.RAR", nullptr},
        {"manager with a template", 0, ".ZIP;.RAR", false, 0, "", ".ZIP;.RAR", "ManagerIndex=0"},
        {"manager with an empty template", 2, ".ZIP;.RAR", false, 0, "", ".ZIP;.RAR", "ManagerIndex=0"},
        {"manager past the list", 7, ".ZIP;.RAR", false, 0, "", ".ZIP;.RAR", "ManagerIndex=0"},
        {"lower-case types", 1, ".7z;.Iso", true, 1, "in force", ".7Z;.ISO", "MonitorFileType=.7Z;.ISO"},
        {"types emptied", 1, "", true, 1, "in force", "", "MonitorFileType="},
    };
    for (const Case& c : cases) {
        Write(kTwoManagers);
        DownManagerChoice choice;
        choice.nIndex = 1;
        choice.strScript = "in force";  // a re-read would replace it
        choice.strMonitorFileType = ".ZIP;.RAR";
        // An unchanged number leaves the script in force alone, and a number whose template is
        // empty or missing is stored as 0 with an empty script. Types are put in upper case before
        // they are compared, so ".zip;.rar" equals the stored value and writes nothing.
        EXPECT_TRUE(StoreDownManagerChoice(File(), c.nChosen, c.typed, c.bTouched, choice)) << c.name;
        EXPECT_EQ(choice.nIndex, c.nIndex) << c.name;
        EXPECT_EQ(Text(choice.strScript), c.script) << c.name;
        EXPECT_EQ(Text(choice.strMonitorFileType), c.types) << c.name;
        std::string expected = kTwoManagers;
        if (c.file) {
            std::string line = c.file;
            // The key with its "=" finds the line to swap in the expected bytes. For
            // "ManagerIndex=0" the key is "ManagerIndex=", and the text from there to the next
            // "\r\n", "ManagerIndex=1", is replaced. The key must occur in kTwoManagers, since
            // replace throws when the position is npos.
            std::string key = line.substr(0, line.find('=') + 1);
            size_t at = expected.find(key);
            expected.replace(at, expected.find("\r\n", at) - at, line);
        }
        EXPECT_EQ(Bytes(), expected) << c.name;
    }

    // From none to the first manager: its template, expanded, and its number.
    Write(kTwoManagers);
    DownManagerChoice choice;
    choice.strMonitorFileType = ".ZIP;.RAR";
    EXPECT_TRUE(StoreDownManagerChoice(File(), 1, ".ZIP;.RAR", false, choice));
    EXPECT_EQ(choice.nIndex, 1);
    EXPECT_EQ(Text(choice.strScript), "<script>one(\"%URL%\");\r\nend();</script>");
    EXPECT_EQ(Bytes(), kTwoManagers) << "ManagerIndex=1 was there already: the line keeps its bytes";
}

TEST_F(DownManagerFileTest, AMissingFileIsMadeAndAFailedWriteIsTold)
{
    std::filesystem::remove(path);
    IniWritePrivateProfileString(nullptr, nullptr, nullptr, File());
    DownManagerChoice choice;
    EXPECT_TRUE(StoreDownManagerChoice(File(), 0, ".exe", true, choice));
    // The section is created along with the key. The manager number did not change, so there is no
    // ManagerIndex line.
    EXPECT_EQ(Bytes(), "[DownManager]\r\nMonitorFileType=.EXE\r\n");

    // The folder "missing" is never created, so the file can't be written there.
    const CString strNowhere = CString((folder / "missing" / "DownManager.ini").string().c_str());
    DownManagerChoice kept;
    kept.nIndex = 3;
    kept.strScript = "three";
    // The false return reports the failed write only; the choice passed in is still updated, from
    // 3 and "three" to 0 and an empty script.
    EXPECT_FALSE(StoreDownManagerChoice(strNowhere, 0, ".rar", true, kept));
    // What the user chose is in force for this run all the same.
    EXPECT_EQ(kept.nIndex, 0);
    EXPECT_EQ(Text(kept.strScript), "");
    EXPECT_EQ(Text(kept.strMonitorFileType), ".RAR");
}

// Type 2 alone enables the path; -1 and 3 stand for values on either side of the range 0 to 2.
TEST(FtpPageRules, ThePathIsUsableOnlyForTheOtherProgram)
{
    const struct {
        int nType;
        bool bEnabled;
    } cases[] = {{0, false}, {1, false}, {2, true}, {3, false}, {-1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsFtpProgramPathEnabled(c.nType), c.bEnabled) << c.nType;
}

} // namespace
