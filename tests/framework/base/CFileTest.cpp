/*
 * Exercises CFile, the buffered CStdioFile and the CFileException they report, on real files in a
 * folder made for each test. Contents are prepared and checked through standard streams, so the
 * classes are not judged by their own reading and writing. Errors arrive in two ways: Open returns
 * FALSE and fills in the exception it is handed, while constructors, reads, writes, seeks, Remove
 * and Rename throw. The CStdioFile tests reuse the same fixture and add the rules for line ends,
 * buffering and byte positions.
 */
#include "base/CFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temporary folder, removed afterwards.
class CFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int counter;
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        // The counter tells apart two tests that start within one tick of the clock.
        m_folder = fs::temp_directory_path() / ("kvfile-" + std::to_string(stamp) + "-" + std::to_string(++counter));
        ASSERT_TRUE(fs::create_directory(m_folder));
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }

    // The name as the program writes it, with '\\' on every system.
    std::string P(const std::string& name) const { return m_folder.string() + "\\" + name; }
    // The same file in the system's own spelling.
    std::string SysPath(const std::string& name) const { return (m_folder / name).string(); }

    void WriteBytes(const std::string& name, const std::string& bytes) const
    {
        // Binary mode keeps Windows from turning LF into CR-LF, which would spoil the exact byte
        // counts the tests rely on.
        std::ofstream out(m_folder / name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // A file that cannot be opened reads as an empty string, so a test that cares whether the file
    // is there must ask Exists.
    std::string ReadBytes(const std::string& name) const
    {
        std::ifstream in(m_folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::string& name) const { return fs::exists(m_folder / name); }

    fs::path m_folder;
};

std::string Str(const CString& s)
{
    return std::string(s.GetString(), (size_t)s.GetLength());
}

TEST_F(CFileTest, OpenModesCreateTruncateOrKeep)
{
    // Each case opens "f", writes "XY" at the start when it may, and closes.
    struct Case {
        const char* what;
        bool exists;
        UINT flags;
        BOOL ok;
        int cause;
        // Taken before anything is written, this tells a truncated file (0) from a kept one (8,
        // the size of "old data"). Writing "XY" over a kept file changes only its first two bytes,
        // which gives "XYd data".
        ULONGLONG lengthAtOpen;
        const char* after;  // NULL: no file afterwards
    } cases[] = {
        {"create truncates", true, CFile::modeCreate | CFile::modeWrite, TRUE, 0, 0, "XY"},
        {"no-truncate keeps", true, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite, TRUE, 0, 8,
         "XYd data"},
        {"create makes a file", false, CFile::modeCreate | CFile::modeWrite, TRUE, 0, 0, "XY"},
        {"no-truncate makes a file", false, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite, TRUE, 0,
         0, "XY"},
        {"write alone keeps", true, CFile::modeWrite, TRUE, 0, 8, "XYd data"},
        {"read keeps", true, CFile::modeRead | CFile::shareDenyNone, TRUE, 0, 8, "old data"},
        {"read needs the file", false, CFile::modeRead, FALSE, CFileException::fileNotFound, 0, nullptr},
        {"write needs the file", false, CFile::modeWrite | CFile::shareDenyWrite, FALSE,
         CFileException::fileNotFound, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // Every case starts either without the file or with the same 8 bytes, whatever the case
        // before it left behind.
        fs::remove(m_folder / "f", ec);
        if (c.exists)
            WriteBytes("f", "old data");
        CFile file;
        CFileException error;
        BOOL ok = file.Open(P("f").c_str(), c.flags, &error);
        ASSERT_EQ(ok, c.ok);
        if (!ok) {
            EXPECT_EQ(error.m_cause, c.cause);
            EXPECT_NE(error.m_lOsError, -1) << "the system's code is kept";
            EXPECT_EQ(Str(error.m_strFileName), P("f"));
            // An open that fails for want of the file must not leave an empty one behind, even
            // when it asked for write access.
            EXPECT_FALSE(Exists("f"));
            continue;
        }
        EXPECT_EQ(error.m_cause, CFileException::none);
        EXPECT_EQ(file.GetLength(), c.lengthAtOpen);
        EXPECT_EQ(file.GetPosition(), 0u);
        // The low two bits hold the access mode. The create and share flags have to be masked off
        // first, or modeRead with shareDenyNone would not compare equal to modeRead and the test
        // would write to a read-only file.
        if ((c.flags & 3) != CFile::modeRead)
            file.Write("XY", 2);
        file.Close();
        EXPECT_EQ(ReadBytes("f"), c.after);
    }
}

TEST_F(CFileTest, OpenFailuresNameTheirCause)
{
    fs::create_directory(m_folder / "dir");
    // A missing folder is badPath, unlike a missing file in a folder that exists, and modeCreate
    // does not help because Open makes no folders. Opening an existing folder as a file is
    // accessDenied in either mode, and an empty name is badPath.
    struct Case {
        std::string name;
        UINT flags;
        int cause;
    } cases[] = {
        {P("missing\\f.txt"), CFile::modeRead, CFileException::badPath},
        {P("missing\\f.txt"), CFile::modeCreate | CFile::modeWrite, CFileException::badPath},
        {P("dir"), CFile::modeRead, CFileException::accessDenied},
        {P("dir"), CFile::modeCreate | CFile::modeWrite, CFileException::accessDenied},
        {"", CFile::modeRead, CFileException::badPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(c.name.c_str(), c.flags, &error));
        EXPECT_EQ(error.m_cause, c.cause);
        EXPECT_THROW(file.GetLength(), CFileException) << "a failed Open leaves the file closed";
    }
}

TEST_F(CFileTest, ConstructorsThrowWhatOpenReports)
{
    std::string missing = P("none.txt");
    try {
        CFile file(missing.c_str(), CFile::modeRead);
        FAIL() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
        EXPECT_EQ(Str(e.m_strFileName), missing);

        char message[512];
        // Starts at a value other than the expected 0, so the check below shows that the call
        // really sets it.
        UINT help = 99;
        ASSERT_TRUE(e.GetErrorMessage(message, sizeof message, &help));
        EXPECT_NE(strstr(message, missing.c_str()), nullptr) << message;
        EXPECT_EQ(help, 0u);

        // Eight bytes leave room for seven characters and the terminator, far less than a message
        // that holds the whole path.
        char shortMessage[8];
        ASSERT_TRUE(e.GetErrorMessage(shortMessage, sizeof shortMessage));
        EXPECT_EQ(strlen(shortMessage), sizeof shortMessage - 1) << "cut to fit, terminated";
    }
    // The program catches the base class.
    EXPECT_THROW(CStdioFile(missing.c_str(), CFile::modeRead), CException);

    CException plain;
    // The base exception has no text to give. It must return FALSE and still empty the buffer, so
    // that a caller who ignores the result does not show old contents.
    char message[16] = "unchanged";
    EXPECT_FALSE(plain.GetErrorMessage(message, sizeof message));
    EXPECT_STREQ(message, "");
}

TEST_F(CFileTest, ReadWriteSeekRoundTrip)
{
    CFile file(P("rw.bin").c_str(), CFile::modeCreate | CFile::modeReadWrite);
    // CFile is binary: CR-LF and NUL pass unchanged.
    const char data[] = "01234\r\n\0" "89";
    // Leaves out the literal's own terminator: five digits, CR, LF, NUL and two digits make 10
    // bytes. strlen would stop at the inner NUL and give 7.
    const UINT size = sizeof data - 1;
    file.Write(data, size);
    EXPECT_EQ(file.GetPosition(), size);
    EXPECT_EQ(file.GetLength(), size);

    char buf[32] = {};
    file.SeekToBegin();
    EXPECT_EQ(file.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
    // Four bytes were read, so two further on is offset 6, the LF. From there only LF, NUL, '8'
    // and '9' are left, hence the count of 4 for a 32-byte request.
    EXPECT_EQ(file.Seek(2, CFile::current), 6u);
    EXPECT_EQ(file.Read(buf, sizeof buf), 4u) << "a short count only at the end";
    EXPECT_EQ(std::string(buf, 4), std::string("\n\0" "89", 4));
    EXPECT_EQ(file.Read(buf, sizeof buf), 0u);

    // Three back from the end of 10 bytes is offset 7, the NUL. "AB" replaces the NUL and the '8',
    // and the '9' stays.
    EXPECT_EQ(file.Seek(-3, CFile::end), 7u);
    file.Write("AB", 2);
    EXPECT_EQ(file.SeekToEnd(), size);
    // Offset 12 lies two bytes past the end. Writing one byte there makes the length 13 and leaves
    // offsets 10 and 11 as the gap.
    EXPECT_EQ(file.Seek(12, CFile::begin), 12u);
    file.Write("Z", 1);
    EXPECT_EQ(file.GetLength(), 13u);
    file.Close();
    EXPECT_EQ(ReadBytes("rw.bin"), std::string("01234\r\nAB9\0\0Z", 13)) << "the gap reads as zeros";
}

TEST_F(CFileTest, SeekUsesSixtyFourBitPositionsAndRefusesNegativeOnes)
{
    CFile file(P("seek.bin").c_str(), CFile::modeCreate | CFile::modeReadWrite);
    file.Write("abc", 3);
    // This is 2^32 + 5, so a position cut to 32 bits would come back as 5. Nothing is written
    // there, and seeking alone does not make the file grow.
    const ULONGLONG past4G = 0x100000005ULL;
    EXPECT_EQ(file.Seek((LONGLONG)past4G, CFile::begin), past4G);
    EXPECT_EQ(file.GetPosition(), past4G);

    // Moving to 1 first gives the failing seek a known place to start from: 1 - 2 is -1, before
    // the start of the file.
    file.Seek(1, CFile::begin);
    try {
        file.Seek(-2, CFile::current);
        FAIL() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::badSeek);
    }
    EXPECT_EQ(file.GetPosition(), 1u) << "a failed seek does not move";
}

TEST_F(CFileTest, ReadAndWriteAgainstTheOpenModeThrowAccessDenied)
{
    WriteBytes("f", "data");
    // Runs a call and returns the cause it threw, or none if it returned normally. An exception of
    // another type passes through and fails the test. The cast below gives both returns the type
    // int, as a deduced return type requires.
    auto causeOf = [](auto&& call) {
        try {
            call();
        } catch (const CFileException& e) {
            return e.m_cause;
        }
        return (int)CFileException::none;
    };
    char buf[4];
    // The reader is still open when the writer opens the same file, so on Windows both must share
    // it or the second constructor would throw.
    CFile reader(P("f").c_str(), CFile::modeRead | CFile::shareDenyNone);
    EXPECT_EQ(causeOf([&] { reader.Write("x", 1); }), CFileException::accessDenied);
    CFile writer(P("f").c_str(), CFile::modeWrite | CFile::shareDenyNone);
    EXPECT_EQ(causeOf([&] { writer.Read(buf, 1); }), CFileException::accessDenied);

    writer.Close();
    // Once closed, the same object reports invalidFile: having no file is told apart from having
    // one without the needed access.
    EXPECT_EQ(causeOf([&] { writer.Write("x", 1); }), CFileException::invalidFile);
    EXPECT_NO_THROW(writer.Close()) << "closing twice is harmless";
}

TEST_F(CFileTest, DestructorCloses)
{
    // A leak shows on Windows as a sharing violation on the next exclusive
    // open; elsewhere as running out of the few descriptors allowed here.
#ifndef _WIN32
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    struct rlimit low = saved;
    // The 1000 opens below are far more than 256, so a descriptor leaked on each turn would make
    // Open fail well before the loop ends. Only the soft limit is lowered, which lets it be raised
    // again without privileges.
    low.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
#endif
    WriteBytes("f", "x");
    bool allOpened = true;
    for (int i = 0; i < 1000 && allOpened; i++) {
        // Declared inside the loop so that its destructor runs before the next open, which asks
        // for exclusive use of the same file.
        CFile file;
        allOpened = file.Open(P("f").c_str(), CFile::modeRead | CFile::shareExclusive);
    }
    {
        // The same check for CStdioFile: its own block ends before the last open below, which
        // succeeds on Windows only if this destructor has closed the file.
        CStdioFile text;
        allOpened = allOpened && text.Open(P("f").c_str(), CFile::modeReadWrite | CFile::shareExclusive);
    }
    CFile again;
    allOpened = allOpened && again.Open(P("f").c_str(), CFile::modeRead | CFile::shareExclusive);
#ifndef _WIN32
    // The limit holds for the whole process. The results are gathered in allOpened instead of
    // being asserted on the way, so that a failed open cannot skip this line.
    setrlimit(RLIMIT_NOFILE, &saved);
#endif
    EXPECT_TRUE(allOpened);
}

#ifdef _WIN32
TEST_F(CFileTest, ShareFlagsAreHonouredOnWindows)
{
    WriteBytes("f", "x");
    // The first open stays in force while the second is tried. Denying write refuses a writer but
    // lets a reader in, and shareExclusive or shareDenyRead turns the reader away too.
    struct Case {
        UINT first;
        UINT second;
        BOOL ok;
    } cases[] = {
        {CFile::modeRead | CFile::shareDenyWrite, CFile::modeWrite | CFile::shareDenyNone, FALSE},
        {CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareDenyNone, TRUE},
        {CFile::modeRead | CFile::shareExclusive, CFile::modeRead | CFile::shareDenyNone, FALSE},
        {CFile::modeRead | CFile::shareDenyRead, CFile::modeRead | CFile::shareDenyNone, FALSE},
        {CFile::modeRead | CFile::shareDenyNone, CFile::modeReadWrite | CFile::shareDenyNone, TRUE},
    };
    for (const Case& c : cases) {
        CFile first(P("f").c_str(), c.first);
        CFile second;
        CFileException error;
        EXPECT_EQ(second.Open(P("f").c_str(), c.second, &error), c.ok) << c.first << " then " << c.second;
        if (!c.ok) {
            EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
        }
    }
}
#endif

TEST_F(CFileTest, FilePathIsFullAndFileNameIsItsLastPart)
{
    fs::create_directory(m_folder / "sub");
    // The path goes into sub and out again, so GetFilePath has to fold the ".." and cannot just
    // hand back the name it was given.
    CFile file(P("sub\\..\\name.txt").c_str(), CFile::modeCreate | CFile::modeWrite);
    EXPECT_EQ(Str(file.GetFilePath()), SysPath("name.txt"));
    EXPECT_EQ(Str(file.GetFileName()), "name.txt");
    file.Close();
    // Closing clears the path, so a caller who needs it must take it before Close.
    EXPECT_EQ(Str(file.GetFilePath()), "");
}

// A file whose path is set as Open would set it, without touching the disk.
class CNamedFile : public CFile {
public:
    explicit CNamedFile(LPCTSTR lpszPath) { m_strFileName = lpszPath; }
};

TEST(CFileName, ATrailByteIsNoSeparator)
{
    // Shift-JIS lead bytes: "\x95\x5C" is one character whose trail byte is '\\'.
    CCodePageHooks hooks = {};
    hooks.IsLeadByte = [](unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); };
    // The hooks are shared by the whole process, so they must be reset before the test ends.
    SetCodePageHooks(hooks);
    // Searching bytes from the end would cut the first name to ".txt" and the third to nothing,
    // since both hold 0x5C as a trail byte. In the second path a real separator follows the trail
    // byte and must still count. A path that ends in a real separator has an empty name.
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\dir\\\x95\x5C.txt", "\x95\x5C.txt"},
        {"C:\\\x95\x5C\\a.txt", "a.txt"},
        {"C:\\dir\\\x95\x5C", "\x95\x5C"},
        {"/tmp/x/name.ini", "name.ini"},
        {"name", "name"},
        {"C:\\dir\\", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str(CNamedFile(c.path).GetFileName()), c.name) << c.path;
    // The checks above are EXPECTs, which carry on after a failure, so this line is reached even
    // when a case does not match.
    ResetCodePageHooks();
}

TEST_F(CFileTest, RemoveAndRenameThrowOnFailure)
{
    auto causeOf = [](auto&& call) {
        try {
            call();
        } catch (const CFileException& e) {
            return e.m_cause;
        }
        return (int)CFileException::none;
    };
    WriteBytes("a", "first");
    WriteBytes("b", "second");

    // POSIX rename() replaces an existing target without complaint, so there the refusal has to
    // come from CFile. Both files must keep their contents, which the next two checks confirm.
    EXPECT_EQ(causeOf([&] { CFile::Rename(P("a").c_str(), P("b").c_str()); }), CFileException::accessDenied)
        << "never replaces";
    EXPECT_EQ(ReadBytes("a"), "first");
    EXPECT_EQ(ReadBytes("b"), "second");

    EXPECT_EQ(causeOf([&] { CFile::Rename(P("a").c_str(), P("c").c_str()); }), CFileException::none);
    EXPECT_FALSE(Exists("a"));
    EXPECT_EQ(ReadBytes("c"), "first");
    // The rename before this moved "a" away, so now it is the source that is missing. "d" is a
    // free name, which rules out the target as the cause.
    EXPECT_EQ(causeOf([&] { CFile::Rename(P("a").c_str(), P("d").c_str()); }), CFileException::fileNotFound);

    EXPECT_EQ(causeOf([&] { CFile::Remove(P("c").c_str()); }), CFileException::none);
    EXPECT_FALSE(Exists("c"));
    // Written out instead of using causeOf, which returns only the cause, because the file name in
    // the exception is checked as well.
    try {
        CFile::Remove(P("c").c_str());
        FAIL() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
        EXPECT_EQ(Str(e.m_strFileName), P("c"));
    }
    fs::create_directory(m_folder / "dir");
    // The folder is empty, and C's remove() on POSIX systems deletes empty folders, so this case
    // shows that Remove does not simply pass the name on.
    EXPECT_EQ(causeOf([&] { CFile::Remove(P("dir").c_str()); }), CFileException::accessDenied)
        << "folders are not files";
    EXPECT_TRUE(Exists("dir"));
}

TEST_F(CFileTest, GetStatusTellsFilesAndFoldersFromMissingNames)
{
    // The times taken before and after the write enclose the modification time the file may show.
    time_t before = time(nullptr);
    WriteBytes("five.txt", "12345");
    time_t after = time(nullptr);
    fs::create_directory(m_folder / "dir");

    struct Case {
        std::string name;
        BOOL exists;
        bool directory;
        ULONGLONG size;
        // Left empty where the full name is not compared: for the missing names, and for the
        // folder given with a trailing separator.
        std::string fullName;
    } cases[] = {
        {P("five.txt"), TRUE, false, 5, SysPath("five.txt")},
        {P("dir\\..\\five.txt"), TRUE, false, 5, SysPath("five.txt")},
        {P("dir"), TRUE, true, 0, SysPath("dir")},
        {P("dir") + "\\", TRUE, true, 0, ""},
        {P("missing.txt"), FALSE, false, 0, ""},
        {P("missing\\five.txt"), FALSE, false, 0, ""},
        {"", FALSE, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFileStatus status;
        ASSERT_EQ(CFile::GetStatus(c.name.c_str(), status), c.exists);
        if (!c.exists)
            continue;
        EXPECT_EQ((status.m_attribute & CFile::directory) != 0, c.directory);
        // A folder must report 0, although many file systems give folders a size of their own.
        EXPECT_EQ(status.m_size, c.size);
        if (!c.fullName.empty()) {
            EXPECT_STREQ(status.m_szFullName, c.fullName.c_str());
        }
        if (!c.directory) {
            // File systems may round time stamps, FAT to two seconds, so the range is widened by
            // that much on both sides.
            EXPECT_GE(status.m_mtime.GetTime(), before - 2);
            EXPECT_LE(status.m_mtime.GetTime(), after + 2);
        }
    }
}

// CStdioFile

class CStdioFileTest : public CFileTest {
protected:
    // Collects lines until ReadString returns FALSE. Only the return value marks the end, because
    // an empty line leaves the string just as empty: "\n\r\n\nx" gives three empty lines and then
    // "x".
    std::vector<std::string> ReadLines(const std::string& name, UINT type)
    {
        std::vector<std::string> lines;
        CStdioFile file(P(name).c_str(), CFile::modeRead | CFile::shareDenyWrite | type);
        CString line;
        while (file.ReadString(line))
            lines.push_back(Str(line));
        EXPECT_EQ(Str(line), "") << "the string is emptied at the end";
        return lines;
    }
};

TEST_F(CStdioFileTest, ReadStringGivesLinesWithoutTheirEnds)
{
    struct Case {
        std::string what;
        std::string bytes;
        std::vector<std::string> lines;
    };
    // A vector, so that the boundary cases can be added below. After 4095 letters the CR is the
    // last byte of a 4096-byte block and the LF the first of the next. After 4096 both lie in the
    // second block, and 8191 does the same for blocks of 8192.
    std::vector<Case> cases = {
        {"LF", "one\ntwo\n", {"one", "two"}},
        {"CR-LF", "one\r\ntwo\r\n", {"one", "two"}},
        {"last line without an end", "one\r\ntwo", {"one", "two"}},
        {"empty lines", "\n\r\n\nx", {"", "", "", "x"}},
        {"empty file", "", {}},
        {"a lone CR is text", "a\rb\n", {"a\rb"}},
        {"long lines", std::string(5000, 'a') + "\r\n" + std::string(9000, 'b'),
         {std::string(5000, 'a'), std::string(9000, 'b')}},
    };
    // CR and LF may fall either side of a block boundary.
    for (int n : {4095, 4096, 8191})
        cases.push_back({"CR-LF after " + std::to_string(n), std::string(n, 'x') + "\r\ny", {std::string(n, 'x'), "y"}});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes("lines.txt", c.bytes);
        EXPECT_EQ(ReadLines("lines.txt", CFile::typeText), c.lines);
        EXPECT_EQ(ReadLines("lines.txt", 0), c.lines) << "text mode is the default";
        // Reading into a CString drops the CR as well as the LF even in binary mode, unlike the
        // form that fills a buffer.
        EXPECT_EQ(ReadLines("lines.txt", CFile::typeBinary), c.lines);
    }
}

TEST_F(CStdioFileTest, ReadStringIntoBufferKeepsTheNewlineAsFgets)
{
    WriteBytes("f", "ab\r\ncdefg\n\nh");
    CStdioFile text(P("f").c_str(), CFile::modeRead | CFile::shareDenyWrite);
    // Room for four characters and the terminator, so "cdefg\n" comes in two pieces, "cdef" and
    // "g\n". A piece without a newline is therefore either an unfinished line or the last one.
    char buf[5];
    std::vector<std::string> got;
    while (LPTSTR p = text.ReadString(buf, sizeof buf)) {
        EXPECT_EQ(p, buf);
        got.push_back(buf);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"ab\n", "cdef", "g\n", "\n", "h"}));

    CStdioFile binary(P("f").c_str(), CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary);
    // Binary mode keeps the CR, and the four characters of this line just fit the buffer.
    EXPECT_STREQ(binary.ReadString(buf, sizeof buf), "ab\r\n");
}

TEST_F(CStdioFileTest, WriteStringWritesCrLfInTextModeOnly)
{
    // In text mode these 10000 characters become 20000 bytes, more than a buffer sized by the
    // string's own length would hold.
    const std::string many(10000, '\n');
    {
        // Closed by the destructor, which must write the buffer out.
        CStdioFile text(P("text").c_str(), CFile::modeCreate | CFile::modeWrite);
        text.WriteString("a\nb");
        text.WriteString(many.c_str());
        CStdioFile binary(P("binary").c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        binary.WriteString("a\nb");
    }
    std::string crlf;
    for (size_t i = 0; i < many.size(); i++)
        crlf += "\r\n";
    EXPECT_EQ(ReadBytes("text"), "a\r\nb" + crlf);
    EXPECT_EQ(ReadBytes("binary"), "a\nb");
}

TEST_F(CStdioFileTest, TextPositionsAreByteOffsets)
{
    WriteBytes("f", "ab\r\ncd\r\nef");
    CStdioFile file(P("f").c_str(), CFile::modeRead);
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(Str(line), "ab");
    // Two letters plus CR and LF: the position counts bytes in the file, not characters handed
    // out, and is not moved by what was read ahead into the buffer.
    EXPECT_EQ(file.GetPosition(), 4u);
    char buf[8];
    // Three characters are returned but four bytes used up, because CR-LF becomes one '\n'. The
    // position goes from 4 to 8.
    EXPECT_EQ(file.Read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "cd\n");
    EXPECT_EQ(file.GetPosition(), 8u);
    EXPECT_EQ(file.GetLength(), 10u);

    // 8 - 6 = 2, the CR of the first line. The next two characters are then the '\n' made from
    // bytes 2 and 3, and the 'c' at 4.
    EXPECT_EQ(file.Seek(-6, CFile::current), 2u);
    EXPECT_EQ(file.Read(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "\nc");
    file.SeekToBegin();
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(Str(line), "ab");
}

TEST_F(CStdioFileTest, WritingAfterReadingAndReadingAfterWritingKeepThePosition)
{
    CStdioFile file(P("f").c_str(), CFile::modeCreate | CFile::modeReadWrite);
    file.WriteString("one\ntwo\n");
    // Each of the two newlines is stored as CR-LF, so 8 characters make 10 bytes.
    EXPECT_EQ(file.GetLength(), 10u) << "counts what is still buffered";
    EXPECT_EQ(file.GetPosition(), 10u);

    file.SeekToBegin();
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(Str(line), "one");
    // Standard C asks for a seek or flush between reading and writing one stream. None is made
    // here, so the class must manage the switch itself. The text has to land at offset 5, right
    // after the line read, and not where reading ahead had got to.
    file.WriteString("TWO");
    // Writing ended at offset 8, in front of the old CR-LF. That reads as an empty line with TRUE,
    // and only the next call reports the end.
    ASSERT_TRUE(file.ReadString(line)) << "the rest of the line after what was written";
    EXPECT_EQ(Str(line), "");
    EXPECT_FALSE(file.ReadString(line));
    file.Close();
    EXPECT_EQ(ReadBytes("f"), "one\r\nTWO\r\n");
}

TEST_F(CStdioFileTest, FlushHandsTheBufferToTheSystem)
{
    // The file is read through a second handle while this one is open, which Windows allows only
    // if it is shared.
    CStdioFile file(P("f").c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone);
    file.WriteString("abc\n");
    file.Flush();
    // The file has not been closed yet, so it cannot be Close or the destructor that wrote these
    // bytes out.
    EXPECT_EQ(ReadBytes("f"), "abc\r\n");
}

} // namespace
