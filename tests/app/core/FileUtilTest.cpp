/*
 * Checks reading whole files, testing for paths and creating folder chains, first on real files in
 * a test folder. The folder walk is then run alone through CreateDirectoryPathWith, where two
 * functions stand for the disk: one says whether a folder exists, the other creates it and records
 * the request. That makes drive and network roots, failures and two-byte characters testable
 * without touching a disk.
 */
#include "app/core/FileUtil.h"

#include "UtilityTestFolder.h"

#include "base/CharModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

class FileUtilTest : public UtilityTestFolder {};

TEST_F(FileUtilTest, ReadWholeFileGivesEveryByteAndATerminatingNul)
{
    // The length 22 keeps the zero byte in the middle, which shows that reading does not stop
    // there.
    const std::string bytes("line 1\r\n\0binary\xFF\r\nlast", 22);
    Write("whole.txt", bytes);
    Write("empty.txt", "");

    // The caller owns the buffer and must free it as an array.
    std::unique_ptr<char[]> text(ReadWholeFile(P("whole.txt").c_str()));
    ASSERT_NE(text, nullptr);
    // One byte more than the file is compared, so the terminating NUL is checked too.
    EXPECT_EQ(std::string(text.get(), bytes.size() + 1), bytes + '\0');

    // An empty file gives null just as a missing one does, so a caller cannot tell them apart by
    // the result.
    EXPECT_EQ(ReadWholeFile(P("empty.txt").c_str()), nullptr);
    EXPECT_EQ(ReadWholeFile(P("missing.txt").c_str()), nullptr);
    EXPECT_EQ(ReadWholeFile(m_folder.string().c_str()), nullptr) << "a folder is no file";
}

TEST_F(FileUtilTest, PathExistsForFilesAndFoldersWithOrWithoutOneTrailingBackslash)
{
    Write("file.txt", "x");
    std::filesystem::create_directory(Sys("dir"));
    struct Case {
        std::string path;
        BOOL expected;
    } cases[] = {
        {P("file.txt"), TRUE},
        {P("dir"), TRUE},
        {P("dir") + "\\", TRUE},
        {m_folder.string() + "\\", TRUE},
        {P("missing"), FALSE},
        {P("missing") + "\\", FALSE},
        {"", FALSE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathExists(c.path.c_str()), c.expected) << c.path;
    }
}

TEST_F(FileUtilTest, CreateDirectoryPathMakesEveryMissingFolderAndStopsAtAFile)
{
    Write("file", "x");
    std::filesystem::create_directories(Sys("old\\keep"));
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> folders;   // that exist afterwards
        std::vector<std::string> absent;    // that do not
    } cases[] = {
        {"three deep", P("a\\b\\c"), {"a", "a\\b", "a\\b\\c"}, {}},
        {"trailing backslash", P("t\\u\\"), {"t", "t\\u"}, {}},
        {"below an existing folder", P("old\\keep\\new"), {"old\\keep\\new"}, {}},
        {"existing", P("old\\keep"), {"old\\keep"}, {}},
        {"a component is a file", P("file\\x\\y"), {}, {"file\\x"}},
        {"empty", "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The call's outcome is judged only by which folders exist afterwards.
        CreateDirectoryPath(c.path.c_str());
        for (const std::string& f : c.folders)
            EXPECT_TRUE(IsFolder(f)) << f;
        for (const std::string& f : c.absent)
            EXPECT_FALSE(Exists(f)) << f;
    }
    EXPECT_EQ(Read("file"), "x") << "the file in the way is left alone";
}

TEST_F(FileUtilTest, CreateDirectoryPathRefusesAPathLongerThanTheSystemsLimit)
{
    std::string path = P("long");
    // Grows by two characters until it has at least 260. MAX_PATH is 260 with the NUL, so 259 is
    // the longest path that fits.
    while (path.size() < 260)
        path += "\\d";
    CreateDirectoryPath(path.c_str());
    EXPECT_FALSE(Exists("long")) << "nothing of a path that cannot be made whole";
}

// The walk alone, over a pretend disk.
TEST(CreateDirectoryPathWith, CreatesFromTheOutermostAndSkipsRoots)
{
    // In "all there" only the full path is listed as existing, so a walk that made "C:\a" without
    // looking at the whole path first would be caught.
    struct Case {
        const char* name;
        const char* path;
        std::set<std::string> existing;
        std::set<std::string> failing;
        std::vector<std::string> created;
    } cases[] = {
        {"drive path", "C:\\a\\b\\c", {}, {}, {"C:\\a", "C:\\a\\b", "C:\\a\\b\\c"}},
        {"some exist", "C:\\a\\b\\c", {"C:\\a"}, {}, {"C:\\a\\b", "C:\\a\\b\\c"}},
        {"trailing backslash", "C:\\a\\b\\", {}, {}, {"C:\\a", "C:\\a\\b"}},
        {"all there", "C:\\a\\b", {"C:\\a\\b"}, {}, {}},
        {"a failure ends the work", "C:\\a\\b\\c", {}, {"C:\\a\\b"}, {"C:\\a", "C:\\a\\b"}},
        {"network path: server and share are not made", "\\\\srv\\share\\a\\b", {}, {},
         {"\\\\srv\\share\\a", "\\\\srv\\share\\a\\b"}},
        {"network share alone", "\\\\srv\\share", {}, {}, {}},
        {"short names are taken for roots", "ab\\cd\\ef", {}, {}, {"ab\\cd", "ab\\cd\\ef"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy that grows as folders are made, so later questions see the earlier results.
        std::set<std::string> disk = c.existing;
        std::vector<std::string> created;
        CreateDirectoryPathWith(
            c.path, [&](const CString& f) { return disk.count(f.GetString()) != 0; },
            [&](const CString& f) {
                // Recorded before the failure is decided. A refused folder is therefore in the
                // list: "C:\a\b" appears when it fails, and "C:\a\b\c" is not tried.
                created.push_back(f.GetString());
                if (c.failing.count(f.GetString()))
                    return false;
                disk.insert(f.GetString());
                return true;
            });
        EXPECT_EQ(created, c.created);
    }
}

TEST(CreateDirectoryPathWith, ABackslashThatIsATrailByteIsNoSeparator)
{
    CCodePageHooks hooks = {};
    // 0x95 lies in this range, so the byte after it belongs to the same character.
    hooks.IsLeadByte = [](unsigned char c) { return c >= 0x81 && c <= 0x9F; };
    SetCodePageHooks(hooks);
    // "\x95\\" is one two-byte character whose second byte is '\'.
    std::vector<std::string> created;
    CreateDirectoryPathWith(
        "C:\\a\x95\\b\\c", [](const CString&) { return false; },
        [&](const CString& f) {
            created.push_back(f.GetString());
            return true;
        });
    // The hooks apply beyond this test, so they are reset before the result is checked.
    ResetCodePageHooks();
    // Two folders, not three: a split at the trail byte would have asked for "C:\a\x95" as well.
    EXPECT_EQ(created, (std::vector<std::string>{"C:\\a\x95\\b", "C:\\a\x95\\b\\c"}));
}

} // namespace
