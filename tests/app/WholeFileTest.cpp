/*
 * Checks that whole-file writes, writes through a caller's function and copies either put the
 * complete content in place or leave the target as it was, with no temporary file behind. Each
 * test works in its own freshly made folder, and comparing the folder's full list of files is what
 * exposes a leftover. Failures are provoked by an existing target, a writer that returns FALSE or
 * throws, a missing source and a missing folder.
 */
#include "app/WholeFile.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <stdexcept>
#include <string>

namespace {

class WholeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        ::GetTempPathA(MAX_PATH, temp);
        m_folder = std::string(temp) + "kv-wholefile\\";
        // The folder's name is the same in each run, so files left by a run that broke off are
        // removed first.
        Clean();
        ::CreateDirectoryA(m_folder.c_str(), nullptr);
    }
    void TearDown() override { Clean(); }

    // Names returns a finished set, so deleting does not disturb the search, and the folder is
    // empty when it is removed. A read-only file would resist DeleteFile, so a test that sets this
    // attribute must clear it again.
    void Clean()
    {
        for (const std::string& name : Names())
            ::DeleteFileA((m_folder + name).c_str());
        ::RemoveDirectoryA(m_folder.c_str());
    }

    // Lists files only, which also drops the entries "." and "..". A missing folder gives an empty
    // set.
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        WIN32_FIND_DATAA data = {};
        HANDLE h = ::FindFirstFileA((m_folder + "*").c_str(), &data);
        if (h == INVALID_HANDLE_VALUE)
            return names;
        do {
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                names.insert(data.cFileName);
        } while (::FindNextFileA(h, &data));
        ::FindClose(h);
        return names;
    }

    // A missing file gives "<missing>", so it cannot be confused with an empty one.
    std::string Read(const std::string& name) const
    {
        std::string text;
        HANDLE h = ::CreateFileA((m_folder + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                 nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return "<missing>";
        char buffer[256];
        DWORD n = 0;
        // At the end of the file ReadFile succeeds with 0 bytes, so both the result and the count
        // are tested.
        while (::ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n)
            text.append(buffer, n);
        ::CloseHandle(h);
        return text;
    }

    // Passes the length along, so zero bytes in the text are written like any other.
    BOOL Write(const std::string& name, const std::string& text, BOOL bReplace, DWORD* pdwError = nullptr)
    {
        return WriteWholeFile((m_folder + name).c_str(), text.data(), text.size(), bReplace, pdwError);
    }

    CString Path(const std::string& name) const { return CString((m_folder + name).c_str()); }

    std::string m_folder;
};

TEST_F(WholeFileTest, WritesReplacesOnlyWhenAskedAndLeavesNoTemporaryFile)
{
    ASSERT_TRUE(Write("a.txt", "first", FALSE));
    EXPECT_EQ(Read("a.txt"), "first");

    DWORD dwError = 0;
    EXPECT_FALSE(Write("a.txt", "second", FALSE, &dwError));
    EXPECT_EQ(dwError, (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_EQ(Read("a.txt"), "first");

    ASSERT_TRUE(Write("a.txt", "third, longer than before", TRUE));
    EXPECT_EQ(Read("a.txt"), "third, longer than before");
    ASSERT_TRUE(Write("empty.txt", "", FALSE));
    EXPECT_EQ(Read("empty.txt"), "");
    // The comparison is exact, so a temporary file left by any of the writes above would make it
    // fail.
    EXPECT_EQ(Names(), (std::set<std::string>{"a.txt", "empty.txt"}));
}

TEST_F(WholeFileTest, AWriterThatFailsBeforeTheRenameLeavesNothing)
{
    ASSERT_TRUE(Write("kept.htm", "old bytes", FALSE));
    struct Case {
        const char* name;
        const char* target;
        BOOL bReplace;
    } cases[] = {
        {"fails on a new file", "new.htm", FALSE},
        {"fails over a file it may replace", "kept.htm", TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Round 0 lets the writer return FALSE, round 1 lets it throw.
        for (int nHow = 0; nHow < 2; nHow++) {
            CString strSeen;
            BOOL bOk = WriteWholeFileWith(Path(c.target), c.bReplace, [&](const CString& strTemp) -> BOOL {
                // The name is kept to check, after the call, where the file lay and that it is
                // gone.
                strSeen = strTemp;
                // Half the file, then the failure.
                HANDLE h = ::CreateFileA(strTemp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
                DWORD n = 0;
                ::WriteFile(h, "half", 4, &n, nullptr);
                ::CloseHandle(h);
                if (nHow == 1)
                    throw std::runtime_error("the writer broke");
                ::SetLastError(ERROR_DISK_FULL);
                return FALSE;
            });
            // The exception has to be turned into FALSE as well; if it got out, this line would
            // not be reached.
            EXPECT_FALSE(bOk);
            // The temporary file lay in the target's folder, and is gone.
            EXPECT_EQ(std::string(strSeen.Left((int)m_folder.size())), m_folder);
            EXPECT_EQ(::GetFileAttributesA(strSeen), INVALID_FILE_ATTRIBUTES);
            EXPECT_EQ(Names(), (std::set<std::string>{"kept.htm"}));
            // Holds for the replacing case too: the half-written bytes must never reach the
            // target.
            EXPECT_EQ(Read("kept.htm"), "old bytes");
        }
    }
}

TEST_F(WholeFileTest, CopiesAndCommitsKeepTheTargetWholeOrUntouched)
{
    // The length 9 is given because the text has a zero byte after its first six characters and
    // would otherwise be cut there.
    ASSERT_TRUE(Write("source.gif", std::string("GIF89a\0\x01\x02", 9), FALSE));
    ASSERT_TRUE(CopyWholeFile(Path("source.gif"), Path("copy.gif"), FALSE));
    EXPECT_EQ(Read("copy.gif"), std::string("GIF89a\0\x01\x02", 9));

    // A source that is not there: no target, no temporary file.
    EXPECT_FALSE(CopyWholeFile(Path("missing.gif"), Path("lost.gif"), FALSE));
    EXPECT_EQ(Names(), (std::set<std::string>{"copy.gif", "source.gif"}));

    // A commit that may not replace removes its temporary file.
    CString strTemp = CreateTempFileBeside(Path("copy.gif"));
    // An empty name means that no temporary file could be made, and then there is nothing to
    // commit.
    ASSERT_FALSE(strTemp.IsEmpty());
    DWORD dwError = 0;
    EXPECT_FALSE(CommitTempFile(strTemp, Path("copy.gif"), FALSE, &dwError));
    EXPECT_EQ(dwError, (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_EQ(Names(), (std::set<std::string>{"copy.gif", "source.gif"}));

    // No folder to put the temporary file in: nothing is written.
    EXPECT_FALSE(Write("no such folder\\x.txt", "x", FALSE));
    EXPECT_EQ(Names(), (std::set<std::string>{"copy.gif", "source.gif"}));

    // A read-only source (a cache's file may be one) gives a copy that the
    // next save can replace.
    ASSERT_TRUE(::SetFileAttributesA(Path("source.gif"), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CopyWholeFile(Path("source.gif"), Path("copy.gif"), TRUE));
    EXPECT_EQ(::GetFileAttributesA(Path("copy.gif")) & FILE_ATTRIBUTE_READONLY, 0u);
    // The first copy is now the target. Had it taken over the read-only attribute, this
    // replacement would fail.
    EXPECT_TRUE(CopyWholeFile(Path("source.gif"), Path("copy.gif"), TRUE)) << "the copy could not be replaced";
    ::SetFileAttributesA(Path("source.gif"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(Names(), (std::set<std::string>{"copy.gif", "source.gif"}));
}

} // namespace
