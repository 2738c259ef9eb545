// The engine against the system's own profile functions, on copies of the
// same fixtures: every read must give the same count and the same buffer
// bytes; every write the same result, and files that read back the same
// (every section, key list and value, through both). The bytes differ: the
// system rewrites the whole file in its own form, the engine edits only the
// lines a write touches (IniProfileTest checks those bytes).
//
// Known differences, each tested below rather than compared:
// - a CR or LF in a written name or value ends it here; the system writes
//   it out and so adds lines to the file;
// - the system's rewrite drops lines that the engine keeps, and some of them
//   count for reading: an empty header "[]" (its keys then join the section
//   above) and blank or NUL-only lines above a line that starts with a
//   byte-order mark's bytes (the file then reads as Unicode);
// - GetPrivateProfileSectionA with a 1-byte buffer writes a second byte past
//   it in the system; the engine stays inside, so bytes past the buffer are
//   not compared.
#include "base/IniProfile.h"
#include "framework/base/IniTestText.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Show(const char* s)
{
    return s ? "\"" + Printable(s) + "\"" : "NULL";
}

// The code-page hooks the window framework installs, so that Unicode files
// convert as the system converts them.
bool Win32IsLeadByte(unsigned char ch)
{
    return IsDBCSLeadByte(ch) != FALSE;
}

int Win32MultiByteToWide(UINT codePage, const char* src, int cb, WCHAR* dst, int cch)
{
    return MultiByteToWideChar(codePage, 0, src, cb, dst, cch);
}

int Win32WideToMultiByte(UINT codePage, const WCHAR* src, int cch, char* dst, int cb)
{
    return WideCharToMultiByte(codePage, 0, src, cch, dst, cb, NULL, NULL);
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fixture's bytes; a fixture that cannot be read fails the test, which
// would otherwise compare two empty files and pass.
std::string ReadFixture(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        ADD_FAILURE() << "cannot read the fixture " << path;
        return std::string();
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> SplitList(const std::vector<char>& buf, DWORD count)
{
    std::vector<std::string> out;
    for (const char* p = buf.data(); p < buf.data() + count; p += strlen(p) + 1)
        out.push_back(p);
    return out;
}

// A list as the count gives it: names each ended by a NUL, or (a default
// instead of a list) one text without.
std::vector<std::string> Split(const std::string& list)
{
    std::vector<std::string> out;
    for (size_t pos = 0; pos < list.size();) {
        size_t e = list.find('\0', pos);
        if (e == std::string::npos)
            e = list.size();
        out.push_back(list.substr(pos, e - pos));
        pos = e + 1;
    }
    return out;
}

const char* const kFixtures[] = {"quotes.ini", "structure.ini", "spacing.ini", "values.ini", "nul.ini",
                                 "ansi.ini",   "utf8.ini",      "utf16.ini",   "duplicates.ini",
                                 "empty.ini",  "comments.ini",  "mark.ini"};

class IniDifferentialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CCodePageHooks hooks = {Win32IsLeadByte, Win32MultiByteToWide, Win32WideToMultiByte, NULL, NULL};
        SetCodePageHooks(hooks);
        static int counter;
        char tmp[MAX_PATH];
        GetTempPathA(MAX_PATH, tmp);
        m_folder = std::string(tmp) + "kvdiff-" + std::to_string(GetTickCount64()) + "-" + std::to_string(++counter);
        ASSERT_TRUE(CreateDirectoryA(m_folder.c_str(), NULL));
    }
    void TearDown() override
    {
        IniWritePrivateProfileString(NULL, NULL, NULL, NULL);
        ResetCodePageHooks();
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((m_folder + "\\*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                std::string p = m_folder + "\\" + fd.cFileName;
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveDirectoryA(p.c_str());
                else
                    DeleteFileA(p.c_str());
            } while (FindNextFileA(h, &fd));
            FindClose(h);
        }
        RemoveDirectoryA(m_folder.c_str());
    }

    // Two copies of the bytes, one for each side; both sides forget any
    // cached copy of those names.
    void MakePair(const std::string& name, const std::string& bytes)
    {
        m_sys = m_folder + "\\sys-" + name;
        m_eng = m_folder + "\\eng-" + name;
        WriteBytes(m_sys, bytes);
        WriteBytes(m_eng, bytes);
        WritePrivateProfileStringA(NULL, NULL, NULL, m_sys.c_str());
        IniWritePrivateProfileString(NULL, NULL, NULL, m_eng.c_str());
    }

    void CompareString(const char* app, const char* key, const char* def, DWORD size)
    {
        std::string a(size + 4, '#'), b(size + 4, '#');
        DWORD ra = GetPrivateProfileStringA(app, key, def, &a[0], size, m_sys.c_str());
        DWORD rb = IniGetPrivateProfileString(app, key, def, &b[0], size, m_eng.c_str());
        std::string what = m_what + ": " + Show(app) + "/" + Show(key) + " default " + Show(def) + " in " +
                           std::to_string(size);
        EXPECT_EQ(rb, ra) << what;
        EXPECT_EQ(Printable(b), Printable(a)) << what;
        m_compared++;
    }

    void CompareSection(const char* app, DWORD size)
    {
        std::string a(size + 4, '#'), b(size + 4, '#');
        DWORD ra = GetPrivateProfileSectionA(app, &a[0], size, m_sys.c_str());
        DWORD rb = IniGetPrivateProfileSection(app, &b[0], size, m_eng.c_str());
        std::string what = m_what + ": section " + Show(app) + " in " + std::to_string(size);
        EXPECT_EQ(rb, ra) << what;
        EXPECT_EQ(Printable(b.substr(0, size)), Printable(a.substr(0, size))) << what;
        m_compared++;
    }

    void CompareInt(const char* app, const char* key, INT def)
    {
        EXPECT_EQ(IniGetPrivateProfileInt(app, key, def, m_eng.c_str()),
                  GetPrivateProfileIntA(app, key, def, m_sys.c_str()))
            << m_what << ": int " << Show(app) << "/" << Show(key);
        m_compared++;
    }

    // What a reader sees of the file, read afresh through the system or the
    // engine: section names, and of the nameless section, the first
    // `sections` named ones and `also`, the key list, the lines and every
    // key's value.
    static std::string ReadBack(const std::string& path, bool system, size_t sections, const std::string& also)
    {
        WritePrivateProfileStringA(NULL, NULL, NULL, path.c_str());
        IniWritePrivateProfileString(NULL, NULL, NULL, path.c_str());
        std::vector<char> buf(1 << 16);
        auto str = [&](const char* app, const char* key) {
            DWORD n = system ? GetPrivateProfileStringA(app, key, "d", buf.data(), (DWORD)buf.size(), path.c_str())
                             : IniGetPrivateProfileString(app, key, "d", buf.data(), (DWORD)buf.size(), path.c_str());
            return std::string(buf.data(), n);
        };
        auto section = [&](const char* app) {
            DWORD n = system ? GetPrivateProfileSectionA(app, buf.data(), (DWORD)buf.size(), path.c_str())
                             : IniGetPrivateProfileSection(app, buf.data(), (DWORD)buf.size(), path.c_str());
            return std::string(buf.data(), n);
        };
        std::string names = str(NULL, NULL), out = names + "\n";
        std::vector<std::string> shown = Split(names);
        if (shown.size() > sections)
            shown.resize(sections);
        shown.insert(shown.begin(), "");
        shown.push_back(also);
        for (const std::string& s : shown) {
            std::string keys = str(s.c_str(), NULL);
            out += "[" + s + "] " + keys + " | " + section(s.c_str()) + "\n";
            for (const std::string& k : Split(keys))
                out += "  " + k + " = " + str(s.c_str(), k.c_str()) + "\n";
        }
        return out;
    }

    // Both files read the same through the system, and the engine reads
    // its file as the system does (with `both`, the system's file too).
    void CompareReadBack(const std::string& step, size_t sections, const std::string& also, bool both)
    {
        std::string sys = ReadBack(m_sys, true, sections, also);
        EXPECT_EQ(Printable(ReadBack(m_eng, true, sections, also)), Printable(sys)) << m_what << ": after " << step;
        EXPECT_EQ(Printable(ReadBack(m_eng, false, sections, also)), Printable(sys))
            << m_what << ": the engine's file, after " << step;
        if (both) {
            EXPECT_EQ(Printable(ReadBack(m_sys, false, sections, also)), Printable(sys))
                << m_what << ": the system's file, after " << step;
        }
    }

    // The names the system lists, and the names of every line of a section
    // (duplicates, lines without '=') from its section listing.
    std::vector<std::string> SystemSections()
    {
        std::vector<char> buf(1 << 16);
        DWORD n = GetPrivateProfileStringA(NULL, NULL, "", buf.data(), (DWORD)buf.size(), m_sys.c_str());
        return SplitList(buf, n);
    }
    std::vector<std::string> SystemLineNames(const std::string& app)
    {
        std::vector<char> buf(1 << 16);
        DWORD n = GetPrivateProfileSectionA(app.c_str(), buf.data(), (DWORD)buf.size(), m_sys.c_str());
        std::vector<std::string> names;
        for (const std::string& line : SplitList(buf, n))
            names.push_back(line.substr(0, line.find('=')));
        return names;
    }

    // Reads every section and key of the fixture, and variants of their
    // names, in many buffer sizes.
    void CompareReads()
    {
        std::vector<std::string> sections = SystemSections();
        if (sections.size() > 12)
            sections.resize(12);
        sections.insert(sections.begin(), {"", "Missing"});
        const DWORD kListSizes[] = {1, 2, 3, 4, 5, 8, 1024};
        const DWORD kValueSizes[] = {2, 3, 1024, 6000};
        for (DWORD size : kListSizes)
            CompareString(NULL, NULL, "d", size);
        for (const std::string& s : sections) {
            std::string upper = s;
            CharUpperBuffA(&upper[0], (DWORD)upper.size());
            for (const std::string& app : {s, upper, " " + s + " "}) {
                for (DWORD size : kListSizes) {
                    CompareString(app.c_str(), NULL, NULL, size);
                    CompareString(app.c_str(), NULL, "\"dd\" ", size);
                    CompareSection(app.c_str(), size);
                }
            }
            std::vector<std::string> keys = SystemLineNames(s);
            if (keys.size() > 12)
                keys.resize(12);
            keys.insert(keys.end(), {"", "Missing", ";c"});
            for (size_t k = 0; k < keys.size(); k++) {
                std::vector<std::string> variants = {keys[k]};
                if (k < 3) {
                    std::string upper = keys[k];
                    CharUpperBuffA(&upper[0], (DWORD)upper.size());
                    variants.push_back(upper);
                    variants.push_back("\t" + keys[k] + " ");
                }
                for (const std::string& key : variants) {
                    for (DWORD size : kValueSizes) {
                        CompareString(s.c_str(), key.c_str(), NULL, size);
                        CompareString(s.c_str(), key.c_str(), "'dd'  ", size);
                    }
                    CompareInt(s.c_str(), key.c_str(), -3);
                }
            }
        }
        CompareSection(NULL, 16);
        CompareInt(NULL, "x", 5);
    }

    // Everything the file shows, in buffers that hold it all.
    void CompareWhole()
    {
        CompareString(NULL, NULL, "", 65536);
        for (const std::string& s : SystemSections()) {
            CompareSection(s.c_str(), 65536);
            CompareString(s.c_str(), NULL, "", 65536);
        }
    }

    std::string m_folder, m_sys, m_eng, m_what;
    size_t m_compared = 0;
};

TEST_F(IniDifferentialTest, ReadsGiveTheSystemsCountsAndBytes)
{
    for (const char* name : kFixtures) {
        m_what = name;
        MakePair(name, ReadFixture(std::string(KORVALO_TEST_DATA "/ini/differential/") + name));
        CompareReads();
    }
    m_what = "bench.ini";
    MakePair("bench.ini", ReadFixture(KORVALO_TEST_DATA "/ini/bench.ini"));
    CompareReads();
    RecordProperty("Compared", (int)m_compared);
}

TEST_F(IniDifferentialTest, MissingFilesReadTheSame)
{
    m_what = "missing file";
    m_sys = m_folder + "\\sys-none.ini";
    m_eng = m_folder + "\\eng-none.ini";
    for (DWORD size : {1u, 2u, 3u, 8u}) {
        CompareString("S", "k", "\"d\" ", size);
        CompareString("S", NULL, "'d'", size);
        CompareString(NULL, NULL, "d", size);
        CompareSection("S", size);
    }
    CompareInt("S", "k", -3);
}

// The fixtures without the lines whose loss in the system's rewrite changes
// what the file reads (see the top of the file).
std::string WithoutEmptyHeaders(const std::string& bytes)
{
    std::string out;
    for (size_t pos = 0; pos < bytes.size();) {
        size_t e = bytes.find('\n', pos);
        e = e == std::string::npos ? bytes.size() : e + 1;
        if (bytes.compare(pos, e - pos, "[]\r\n") != 0)
            out.append(bytes, pos, e - pos);
        pos = e;
    }
    return out;
}

// A random sequence of writes, the same on both sides, drawn from names and
// values that exercise trimming, quotes, case, duplicates and odd keys.
TEST_F(IniDifferentialTest, WrittenFilesReadBackAsTheSystems)
{
    std::mt19937 random(2024);
    const char* const kValues[] = {"v", "", " v ", "v  ", "\"q\"", "'q'", "x=y", "\xE9", "\xE9\xC9", "[s]",
                                   ";c", "a b c"};
    std::string longValue(300, 'L');
    for (const char* name : kFixtures) {
        if (strcmp(name, "mark.ini") == 0)
            continue;
        m_what = name;
        MakePair(name, WithoutEmptyHeaders(ReadFixture(std::string(KORVALO_TEST_DATA "/ini/differential/") + name)));
        std::vector<std::string> apps = SystemSections();
        apps.insert(apps.end(), {"New", " New ", "NEW", "", "A b", "[x", "x]y", "\xC9t\xE9"});
        // Names that would read back as other names ("[X]", "q=r") are
        // refused by the engine where the system writes them: not drawn here.
        std::vector<std::string> keys = {"k", "K", " k ", "new", "", ";c", "x]", "q]r", "a b", "\xC9" "cole"};
        for (const std::string& app : SystemSections())
            for (const std::string& key : SystemLineNames(app))
                keys.push_back(key);
        for (int step = 0; step < 50; step++) {
            std::string app = apps[random() % apps.size()], key = keys[random() % keys.size()];
            std::string value = random() % 10 == 0 ? longValue : kValues[random() % (sizeof kValues / sizeof *kValues)];
            unsigned kind = random() % 20;
            std::string what;
            BOOL ra, rb;
            if (kind < 12) {
                what = "write " + Show(app.c_str()) + "/" + Show(key.c_str()) + "=" + Show(value.c_str());
                ra = WritePrivateProfileStringA(app.c_str(), key.c_str(), value.c_str(), m_sys.c_str());
                rb = IniWritePrivateProfileString(app.c_str(), key.c_str(), value.c_str(), m_eng.c_str());
            } else if (kind < 15) {
                what = "delete " + Show(app.c_str()) + "/" + Show(key.c_str());
                ra = WritePrivateProfileStringA(app.c_str(), key.c_str(), NULL, m_sys.c_str());
                rb = IniWritePrivateProfileString(app.c_str(), key.c_str(), NULL, m_eng.c_str());
            } else if (kind < 17) {
                what = "delete section " + Show(app.c_str());
                ra = WritePrivateProfileStringA(app.c_str(), NULL, NULL, m_sys.c_str());
                rb = IniWritePrivateProfileString(app.c_str(), NULL, NULL, m_eng.c_str());
            } else if (kind < 19) {
                std::string strings = key + "=" + value + '\0' + "noeq" + '\0' + " s = 2 " + '\0' + '\0';
                what = "section " + Show(app.c_str()) + " <- " + Printable(strings);
                ra = WritePrivateProfileSectionA(app.c_str(), strings.data(), m_sys.c_str());
                rb = IniWritePrivateProfileSection(app.c_str(), strings.data(), m_eng.c_str());
            } else {
                what = "flush";
                ra = WritePrivateProfileStringA(NULL, NULL, NULL, m_sys.c_str());
                rb = IniWritePrivateProfileString(NULL, NULL, NULL, m_eng.c_str());
            }
            EXPECT_EQ(rb, ra) << m_what << ": " << what;
            // After each write the section written and the first few; at the
            // end all of them.
            CompareReadBack(what, 4, app, false);
            if (HasFailure())
                return;
        }
        CompareReadBack("the last write", (size_t)-1, "", true);
        CompareWhole();
    }
}

TEST_F(IniDifferentialTest, TheSystemsRewriteDropsLinesThatCountForReading)
{
    // The empty header goes, so "g" joins [A] in the system's file.
    m_what = "an empty header";
    MakePair("empty-header.ini", "[A]\r\na=1\r\n[]\r\ng=1\r\n");
    EXPECT_TRUE(WritePrivateProfileStringA("A", "b", "2", m_sys.c_str()));
    EXPECT_TRUE(IniWritePrivateProfileString("A", "b", "2", m_eng.c_str()));
    EXPECT_EQ(ReadBytes(m_eng), "[A]\r\na=1\r\nb=2\r\n[]\r\ng=1\r\n");
    char buf[16];
    GetPrivateProfileStringA("A", "g", "d", buf, sizeof buf, m_sys.c_str());
    EXPECT_STREQ(buf, "1");
    GetPrivateProfileStringA("A", "g", "d", buf, sizeof buf, m_eng.c_str());
    EXPECT_STREQ(buf, "d");
    CompareString("A", "b", "d", 16);

    // Two writes drop the NUL line and then the blank one it left, which
    // brings a UTF-16 mark's bytes to the top of the system's file.
    m_what = "a mark's bytes";
    MakePair("mark.ini", B("\0\r\n\xFE\xFF\r\n[A]\r\nk=1\r\n"));
    for (const char* value : {"1", "2"}) {
        EXPECT_TRUE(WritePrivateProfileStringA("A", "n", value, m_sys.c_str()));
        EXPECT_TRUE(IniWritePrivateProfileString("A", "n", value, m_eng.c_str()));
    }
    EXPECT_EQ(ReadBytes(m_sys).compare(0, 2, "\xFE\xFF"), 0) << Printable(ReadBytes(m_sys));
    EXPECT_EQ(Printable(ReadBytes(m_eng)), Printable(B("\0\r\n\xFE\xFF\r\n[A]\r\nk=1\r\nn=2\r\n")));
    EXPECT_EQ(GetPrivateProfileIntA("A", "k", 0, m_eng.c_str()), 1u);
}

TEST_F(IniDifferentialTest, FailedWritesFailOnBothSides)
{
    m_what = "missing folder";
    m_sys = m_folder + "\\no-such\\sys.ini";
    m_eng = m_folder + "\\no-such\\eng.ini";
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", m_sys.c_str()));
    EXPECT_FALSE(IniWritePrivateProfileString("S", "k", "v", m_eng.c_str()));
    CompareString("S", "k", "d", 8);
    EXPECT_EQ(GetFileAttributesA((m_folder + "\\no-such").c_str()), INVALID_FILE_ATTRIBUTES);

    m_what = "a folder in the file's place";
    m_sys = m_folder + "\\sys-dir.ini";
    m_eng = m_folder + "\\eng-dir.ini";
    CreateDirectoryA(m_sys.c_str(), NULL);
    CreateDirectoryA(m_eng.c_str(), NULL);
    EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "v", m_sys.c_str()));
    EXPECT_FALSE(IniWritePrivateProfileString("S", "k", "v", m_eng.c_str()));

    m_what = "deleting in a missing file";
    m_sys = m_folder + "\\sys-none.ini";
    m_eng = m_folder + "\\eng-none.ini";
    EXPECT_EQ(IniWritePrivateProfileString("S", "k", NULL, m_eng.c_str()),
              WritePrivateProfileStringA("S", "k", NULL, m_sys.c_str()));
    EXPECT_EQ(IniWritePrivateProfileString("S", NULL, NULL, m_eng.c_str()),
              WritePrivateProfileStringA("S", NULL, NULL, m_sys.c_str()));
    EXPECT_EQ(GetFileAttributesA(m_eng.c_str()), GetFileAttributesA(m_sys.c_str()));
}

TEST_F(IniDifferentialTest, ANameWithoutFolderIsInTheWindowsFolder)
{
    char windir[MAX_PATH];
    GetWindowsDirectoryA(windir, MAX_PATH);
    const char kName[] = "kvdiff-relative.ini";
    std::string full = std::string(windir) + "\\" + kName;
    DeleteFileA(full.c_str());
    ASSERT_TRUE(WritePrivateProfileStringA("S", "by", "system", kName));
    char buf[32];
    IniGetPrivateProfileString("S", "by", "", buf, sizeof buf, kName);
    EXPECT_STREQ(buf, "system");
    EXPECT_TRUE(IniWritePrivateProfileString("S", "also", "engine", kName));
    GetPrivateProfileStringA("S", "also", "", buf, sizeof buf, full.c_str());
    EXPECT_STREQ(buf, "engine");
    IniWritePrivateProfileString(NULL, NULL, NULL, kName);
    WritePrivateProfileStringA(NULL, NULL, NULL, kName);
    EXPECT_TRUE(DeleteFileA(full.c_str()));
}

TEST_F(IniDifferentialTest, LineBreaksAreWhereTheEngineDiffers)
{
    // The system turns a value with a line break into two lines, the second
    // a key of its own; the engine keeps the text up to the break.
    m_what = "line breaks";
    MakePair("breaks.ini", "[S]\r\na=0\r\n");
    EXPECT_TRUE(WritePrivateProfileStringA("S", "a", "x\r\ninjected=1", m_sys.c_str()));
    EXPECT_TRUE(IniWritePrivateProfileString("S", "a", "x\r\ninjected=1", m_eng.c_str()));
    EXPECT_EQ(ReadBytes(m_sys), "[S]\r\na=x\r\ninjected=1\r\n");
    EXPECT_EQ(ReadBytes(m_eng), "[S]\r\na=x\r\n");
    // Up to the break both read the same.
    CompareString("S", "a", "", 64);
}

} // namespace
