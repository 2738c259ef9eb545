/*
 * Runs CFileFind over a small real folder tree that the fixture builds anew for each test and
 * removes afterwards. Patterns are joined to the folder with a backslash on every system, while
 * the expected paths use the system's own spelling, so the class has to convert between the two.
 * FindFile only starts a search. Each FindNextFile then steps onto a match and tells whether
 * another follows, and the getters describe the match stepped onto.
 */
#include "base/CFileFind.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Str(const CString& s)
{
    // Passing the length keeps a NUL inside the string as part of the comparison, where the
    // pointer alone would end at it.
    return std::string(s.GetString(), (size_t)s.GetLength());
}

// one.ini two.ini three.txt noext sub\inner.ini, in a fresh temporary folder.
class CFileFindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int counter;
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        // The clock sets separate runs apart and the counter sets tests within one process apart.
        // create_directory returns false for a folder that already exists, so a clash fails the
        // test instead of mixing in old files.
        m_folder = fs::temp_directory_path() / ("kvfind-" + std::to_string(stamp) + "-" + std::to_string(++counter));
        ASSERT_TRUE(fs::create_directory(m_folder));
        ASSERT_TRUE(fs::create_directory(m_folder / "sub"));
        Write("one.ini", "[a]");
        Write("two.ini", "[b]");
        Write("three.txt", std::string(1234, 't'));
        Write("noext", "");
        Write("sub/inner.ini", "");
    }
    void TearDown() override
    {
        // With an error code remove_all does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }

    void Write(const std::string& name, const std::string& bytes)
    {
        // The stream closes on return, so the bytes are in the file before a search asks for its
        // length.
        std::ofstream out(m_folder / fs::path(name), std::ios::binary);
        out << bytes;
    }
    std::string P(const std::string& name) const { return m_folder.string() + "\\" + name; }
    std::string SysPath(const std::string& name) const { return (m_folder / name).string(); }

    // The program's loop, which relies on the last match still being valid
    // after FindNextFile returned FALSE.
    static std::vector<std::string> Names(const char* pattern)
    {
        std::vector<std::string> names;
        CFileFind ff;
        BOOL more = ff.FindFile(pattern);
        while (more) {
            // The step comes before the getters, and its result is about the next match, not this
            // one. With two matches it returns TRUE, then FALSE, and both names are pushed.
            more = ff.FindNextFile();
            names.push_back(Str(ff.GetFileName()));
        }
        // Folder order differs between file systems, so the names are sorted, and the expected
        // lists must be written in sorted order too.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_folder;
};

TEST_F(CFileFindTest, PatternsMatchAsTheSystemMatches)
{
    typedef std::vector<std::string> List;
    // "*.*" must find names without a dot as well, such as noext and sub, and the two dot entries.
    const List all = {".", "..", "noext", "one.ini", "sub", "three.txt", "two.ini"};
    // A pattern has to fit the whole name: "*.in" finds nothing although one.ini contains it. A
    // missing folder gives the same empty list as a pattern without a match, because FindFile
    // returns FALSE and the loop never starts.
    struct Case {
        std::string pattern;
        List names;
    } cases[] = {
        {"*.ini", {"one.ini", "two.ini"}},
        {"*.*", all},
        {"*", all},
        {"t*", {"three.txt", "two.ini"}},
        {"???.ini", {"one.ini", "two.ini"}},
        {"t?o.ini", {"two.ini"}},
        {"*e*", {"noext", "one.ini", "three.txt"}},
        {"*n*.ini", {"one.ini"}},
        {"*.in", {}},
        {"three.txt", {"three.txt"}},
        {"sub", {"sub"}},
        {"sub\\*.ini", {"inner.ini"}},
        {"sub/*.*", {".", "..", "inner.ini"}},
        {"nothing*", {}},
        {"missing\\*.*", {}},
    };
    for (const Case& c : cases) {
        std::string pattern = P(c.pattern);
        EXPECT_EQ(Names(pattern.c_str()), c.names) << c.pattern;
    }
}

TEST_F(CFileFindTest, TheLastMatchStaysValidAfterFindNextFileReturnsFalse)
{
    CFileFind ff;
    ASSERT_TRUE(ff.FindFile(P("three.txt").c_str()));
    EXPECT_FALSE(ff.FindNextFile()) << "the only match is the last one";
    EXPECT_EQ(Str(ff.GetFileName()), "three.txt");
    EXPECT_EQ(Str(ff.GetFilePath()), SysPath("three.txt"));
    EXPECT_EQ(Str(ff.GetFileTitle()), "three");
    EXPECT_EQ(ff.GetLength(), 1234u);
    EXPECT_FALSE(ff.IsDirectory());
    EXPECT_FALSE(ff.FindNextFile());

    // A second search on the same object starts afresh; Close ends it.
    ASSERT_TRUE(ff.FindFile(P("*.ini").c_str()));
    // Two .ini files match, so the first step reports that one more follows.
    EXPECT_TRUE(ff.FindNextFile());
    EXPECT_NE(Str(ff.GetFileName()), "three.txt");
    ff.Close();
    EXPECT_FALSE(ff.FindNextFile());
}

TEST_F(CFileFindTest, EachMatchDescribesItself)
{
    struct Seen {
        bool directory;
        bool dots;
        ULONGLONG length;
        std::string path;
        std::string title;
    };
    // The values are copied at each step because the next FindNextFile moves the search on.
    std::map<std::string, Seen> seen;
    CFileFind ff;
    BOOL more = ff.FindFile(P("*.*").c_str());
    while (more) {
        more = ff.FindNextFile();
        seen[Str(ff.GetFileName())] = {ff.IsDirectory() != FALSE, ff.IsDots() != FALSE, ff.GetLength(),
                                       Str(ff.GetFilePath()), Str(ff.GetFileTitle())};
    }
    // Five entries of the fixture plus "." and ".." make 7. This stops the test early, since
    // operator[] below would quietly add an empty record for a missing name.
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_TRUE(seen["."].directory && seen["."].dots);
    EXPECT_TRUE(seen[".."].directory && seen[".."].dots);
    EXPECT_TRUE(seen["sub"].directory);
    EXPECT_FALSE(seen["sub"].dots);
    EXPECT_FALSE(seen["one.ini"].directory || seen["one.ini"].dots);
    EXPECT_EQ(seen["one.ini"].length, 3u);
    EXPECT_EQ(seen["three.txt"].length, 1234u);
    EXPECT_EQ(seen["one.ini"].path, SysPath("one.ini"));
    EXPECT_EQ(seen["sub"].path, SysPath("sub"));
    EXPECT_EQ(seen["one.ini"].title, "one");
    EXPECT_EQ(seen["noext"].title, "noext");
}

#ifndef _WIN32
// Symbolic links need privileges on Windows. Elsewhere a link whose target
// is gone still shows, as a file of no length.
TEST_F(CFileFindTest, ADanglingLinkIsAnEmptyFile)
{
    // On POSIX systems lstat gives a link the length of its target's path as size, so with this
    // long target a length of 0 shows that the link's own size is not passed on.
    fs::create_symlink(m_folder / "gone" / "somewhere-long", m_folder / "dangling");
    CFileFind ff;
    ASSERT_TRUE(ff.FindFile(P("dangling").c_str()));
    EXPECT_FALSE(ff.FindNextFile());
    EXPECT_EQ(Str(ff.GetFileName()), "dangling");
    EXPECT_FALSE(ff.IsDirectory());
    EXPECT_EQ(ff.GetLength(), 0u);
}
#endif

TEST_F(CFileFindTest, NoPatternSearchesTheCurrentFolder)
{
    // The current folder belongs to the whole process. It is put back before the check, and no
    // ASSERT stands in between that could return early and leave later tests in a removed folder.
    fs::path saved = fs::current_path();
    fs::current_path(m_folder / "sub");
    CFileFind ff;
    std::vector<std::string> paths;
    BOOL more = ff.FindFile();
    while (more) {
        more = ff.FindNextFile();
        if (!ff.IsDots())
            paths.push_back(Str(ff.GetFilePath()));
    }
    ff.Close();
    fs::current_path(saved);
    EXPECT_EQ(paths, std::vector<std::string>{(m_folder / "sub" / "inner.ini").string()});
}

} // namespace
