/*
 * Runs the INI profile engine against real files in a temporary folder and compares return counts,
 * whole buffers and file bytes with exact expectations. The fixture gives each test its own
 * folder; one helper writes a file and drops the engine's cached copy, another changes the file
 * behind the engine's back, and the read wrappers guard the end of the buffer. Tables of cases
 * cover reading first, then writing. The later tests deal with what the engine keeps between
 * calls: its cache, batches of pending writes and threads. The last one kills a writing process
 * and looks at the file left behind.
 */
#include "base/IniProfile.h"
#include "framework/base/IniTestText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// One call's result: the count and the whole buffer, which was filled with
// '#' first so that bytes the call did not touch show.
struct Got {
    // The count as the engine returned it. It leaves out the closing NUL of a value, and in a list
    // it includes the NULs between the entries.
    DWORD ret;
    std::string buf;
};

class IniProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counter lives across tests, so two tests that start within one clock tick still get
        // different folder names. If the folder exists all the same, create_directory returns
        // false and the test stops instead of sharing files.
        static int counter;
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        m_folder = fs::temp_directory_path() / ("kvini-" + std::to_string(stamp) + "-" + std::to_string(++counter));
        ASSERT_TRUE(fs::create_directory(m_folder));
    }
    void TearDown() override
    {
        IniWritePrivateProfileString(NULL, NULL, NULL, NULL);
        // The overload with an error code does not throw, so a file that cannot be removed leaves
        // litter behind but does not fail the test.
        std::error_code ec;
        fs::remove_all(m_folder, ec);
    }

    std::string P(const std::string& name) const { return (m_folder / name).string(); }

    // Writes a file as another program would, and makes the engine forget
    // its copy (a rewrite within one clock tick may keep the stamp).
    std::string Put(const std::string& name, const std::string& bytes) const
    {
        {
            // The inner block closes the stream, which puts the bytes in the file before the
            // engine is told to forget its copy. Without it the next read could meet an empty or
            // half-written file.
            std::ofstream out(m_folder / name, std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        IniWritePrivateProfileString(NULL, NULL, NULL, P(name).c_str());
        return P(name);
    }
    // The same, but the engine is not told.
    void Edit(const std::string& name, const std::string& bytes) const
    {
        // After this the engine may go on answering from its cached copy. A test that reads next
        // has to wait out the read interval or make the flush call first.
        std::ofstream out(m_folder / name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // Reads the disk without asking the engine, so writes still pending in a batch do not show. A
    // missing file gives an empty string, the same as an empty file.
    std::string Bytes(const std::string& name) const
    {
        std::ifstream in(m_folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The order of the names is whatever the directory iterator gives. The callers compare with a
    // single name, count the names or walk through them, so they need no sorting.
    std::vector<std::string> Listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path m_folder;
};

// Both check that nothing was written past the buffer.
Got Str(const char* app, const char* key, const char* def, DWORD size, const std::string& file)
{
    // The engine is told of size bytes, and two more '#' follow them as a guard. They also keep
    // &g.buf[0] a real character when size is 0.
    Got g{0, std::string(size + 2, '#')};
    g.ret = IniGetPrivateProfileString(app, key, def, &g.buf[0], size, file.c_str());
    EXPECT_EQ(g.buf.substr(size), "##") << "past the buffer of " << size;
    // The guard is cut off after its check, so the tables can give the buffer at exactly its
    // stated size, with '#' for every byte left untouched.
    g.buf.resize(size);
    return g;
}

Got Sec(const char* app, DWORD size, const std::string& file)
{
    // The same guard as for a single value; a section read takes neither a key nor a default.
    Got g{0, std::string(size + 2, '#')};
    g.ret = IniGetPrivateProfileSection(app, &g.buf[0], size, file.c_str());
    EXPECT_EQ(g.buf.substr(size), "##") << "past the buffer of " << size;
    g.buf.resize(size);
    return g;
}

// The string the call returned (up to its NUL).
std::string Value(const Got& g)
{
    // For a list this gives just the first name, as c_str() is read up to the first NUL. A buffer
    // without a NUL is no problem either, since the string adds its own at the end.
    return std::string(g.buf.c_str());
}

// One quoting or spacing shape for each key. The buffer test reads this text too and counts on a
// and b being the first two keys and on the value of k being "v v".
const char kQuotes[] = "[S]\r\n"
                       "a=\"x\"\r\n"
                       "b='x'\r\n"
                       "c=\"x\r\n"
                       "d=x\"\r\n"
                       "e=\" x \"\r\n"
                       "f=\"\"\r\n"
                       "g=\"x\"y\"\r\n"
                       "h= \"x\" \r\n"
                       "i=\"\r\n"
                       "j=''\r\n"
                       "  k  =  v v  \r\n"
                       "\tl\t=\tw\t\r\n"
                       "m=\"a\"b\r\n"
                       "o=\"\"x\"\"\r\n";

// Blanks are trimmed first and one matching pair of quotes is dropped after that. So h, with
// blanks outside its quotes, gives x, while e keeps the blanks inside them. From ""x"" the outer
// pair goes and "x" stays; "a"b begins with a quote but does not end in one and stays whole; the
// single quote character of i is no pair.
TEST_F(IniProfileTest, ValuesLoseOnePairOfQuotesAndTheBlanksAround)
{
    std::string file = Put("q.ini", kQuotes);
    struct Case {
        const char* app;
        const char* key;
        const char* value;
    } cases[] = {
        {"S", "a", "x"},        {"S", "b", "x"},   // single quotes count too
        {"S", "c", "\"x"},      {"S", "d", "x\""}, // a lone quote stays
        {"S", "e", " x "},      {"S", "f", ""},    {"S", "g", "x\"y"}, {"S", "h", "x"},
        {"S", "i", "\""},       {"S", "j", ""},    {"S", "k", "v v"},  {"S", "l", "w"},
        {"S", "m", "\"a\"b"},   {"S", "o", "\"x\""},
        {"s", "A", "x"},        {" S ", "\tk ", "v v"}, // names: any case, trimmed
    };
    for (const Case& c : cases) {
        Got g = Str(c.app, c.key, "D", 64, file);
        EXPECT_EQ(Value(g), c.value) << c.app << "/" << c.key;
        EXPECT_EQ(g.ret, strlen(c.value)) << c.app << "/" << c.key;
    }
}

// A default passes through two steps: trailing spaces go, then a pair of quotes. Leading spaces
// stay, and a default of spaces alone keeps its first one, so three spaces come back as one. The
// second check in the loop expects the same treatment when the file does not exist.
TEST_F(IniProfileTest, DefaultsLoseTrailingSpacesAndQuotes)
{
    std::string file = Put("d.ini", "[S]\r\na=1\r\n");
    struct Case {
        const char* def;
        const char* value;
    } cases[] = {
        {"D  ", "D"},    {"  D  ", "  D"}, {"D \t ", "D \t"}, // spaces only, not tabs
        {"   ", " "},    {"\"D\"", "D"},   {"'D'", "D"},     {"\"D", "\"D"},
        {NULL, ""},      {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Value(Str("S", "missing", c.def, 64, file)), c.value) << (c.def ? c.def : "NULL");
        EXPECT_EQ(Value(Str("S", "missing", c.def, 64, P("no-such.ini"))), c.value) << "missing file";
    }
    // The default plays no part when the key is there.
    EXPECT_EQ(Value(Str("S", "a", "   ", 64, file)), "1");
}

// Sections A and a are duplicates by name, and so are k and K within the first. "[E" has no ']'
// and is an ordinary line, so e=1 still belongs to D. "[G]x]" ends at its last ']' and names the
// section "G]x".
const char kStructure[] = "top=1\r\n"
                          "[A]\r\n"
                          "k=1\r\n"
                          "K=2\r\n"
                          "noeq\r\n"
                          ";c=3\r\n"
                          "# h=4\r\n"
                          "=empty\r\n"
                          "  \r\n"
                          "\r\n"
                          "[B]\r\n"
                          "x=1\r\n"
                          "[a]\r\n"
                          "k=3\r\n"
                          "z=9\r\n"
                          "[ C ]  \r\n"
                          "c=1\r\n"
                          "[D] tail\r\n"
                          "d=1\r\n"
                          "[E\r\n"
                          "e=1\r\n"
                          "[F]]\r\n"
                          "f=1\r\n"
                          "[]\r\n"
                          "g=1\r\n"
                          "[G]x]\r\n"
                          "h=1\r\n";

TEST_F(IniProfileTest, DuplicatesCommentsAndOddLinesReadAsTheSystemReadsThem)
{
    std::string file = Put("s.ini", kStructure);
    struct Case {
        const char* app;
        const char* key;
        const char* value;
    } cases[] = {
        {"", "top", "1"},   // lines above the first header
        {"A", "k", "1"},    // the first of duplicate keys
        {"A", "z", "D"},    // only the first of duplicate sections is read
        {"A", "noeq", "D"}, // a line without '=' has no value
        {"A", ";c", "3"},   // a comment is hidden from listings, not from a read
        {"A", "# h", "4"},  // '#' starts no comment
        {"A", "", "empty"},
        {"C", "c", "1"},      {" C ", "c", "1"},
        {"D", "d", "1"},      {"D] tail", "d", "D"}, // text after ']' is ignored
        {"D", "e", "1"},      {"E", "e", "D"},       // "[E" is no header
        {"F]", "f", "1"},     {"G]x", "h", "1"},     // the header ends at the last ']'
        {"", "g", "D"},       // "[]" is a second nameless section
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value(Str(c.app, c.key, "D", 64, file)), c.value) << c.app << "/" << c.key;

    // In the list of section names the first five take two bytes each with their NULs, "F]" takes
    // three and "G]x" four, which makes the 17 returned. One more NUL closes the list, and the
    // last 6 of the 24 bytes keep their '#'. The nameless sections are not listed.
    struct List {
        const char* what;
        // The calls run while the table is being built, so all the reads are done before the first
        // check.
        Got got;
        DWORD ret;
        // The nameless key of A counts as a lone NUL: k and K take two bytes each, "# h" four and
        // the empty name one, 9 in all. "noeq" is missing there for want of a '=', yet the listing
        // of the whole section has it.
        std::string buf;
    } lists[] = {
        {"section names", Str(NULL, NULL, "D", 24, file), 17, B("A\0B\0a\0C\0D\0F]\0G]x\0\0######")},
        {"keys of A", Str("A", NULL, "D", 16, file), 9, B("k\0K\0# h\0\0\0######")},
        {"keys of the top", Str("", NULL, "D", 8, file), 4, B("top\0\0###")},
        {"keys of a missing section", Str("Z", NULL, "DEF", 8, file), 3, B("DEF\0####")},
        {"keys of an unmatched untrimmed name", Str(" A ", NULL, "D", 8, file), 1, B("D\0######")},
        // Instead of an empty key list the default comes, spaces kept.
        {"keys of a missing section, spaced default", Str("Z", NULL, "\"D\" ", 8, file), 4, B("\"D\" \0###")},
        {"keys of a missing section, quoted default", Str("Z", NULL, "'D'", 8, file), 1, B("D\0######")},
        // A list that fits gets one NUL more; the byte after stays.
        {"section A", Sec("A", 32, file), 26, B("k=1\0K=2\0noeq\0# h=4\0=empty\0\0#####")},
        {"the top section", Sec("", 8, file), 6, B("top=1\0\0#")},
        {"the top section, filling the buffer", Sec("", 7, file), 5, B("top=1\0\0")},
        {"a missing section", Sec("Z", 4, file), 0, B("\0\0##")},
        {"no section name", Sec(NULL, 4, file), 0, B("####")},
    };
    // A key listing takes the section name as given, so " A " finds nothing and the default comes,
    // while a value read trims the name and finds C through " C ". A section read of a missing
    // section writes two NULs, but one with a NULL name leaves the buffer alone.
    for (const List& l : lists) {
        EXPECT_EQ(l.got.ret, l.ret) << l.what;
        EXPECT_EQ(Printable(l.got.buf), Printable(l.buf)) << l.what;
    }
}

TEST_F(IniProfileTest, LineEndsBlanksNulsAndBytesAbove127)
{
    struct Case {
        // A std::string, because some of the texts hold NULs. Literals such as "\x0B" "1" are
        // split because a hex escape takes every hex digit that follows it; joined, the two would
        // be read as one escape.
        std::string text;
        const char* app;
        const char* key;
        const char* value;
    } cases[] = {
        {B("[S]\ra=1\rb=2\n\nc=3\n\r\nd=4"), "S", "d", "4"}, // CR, LF, any mix; no final newline
        {B("[S]\r\na=1  \t  "), "S", "a", "1"},
        {B("[S]\r\n\x0Bv\x0B=\x0B" "1\x0B\r\n"), "S", "v", "1"},   // vertical tab
        {B("[S]\r\n\x0C" "f=\x0C" "2\x0C\r\n"), "S", "f", "2"},    // form feed
        {B("[S]\r\n\x1Az=\x1A" "3\x1A\r\n"), "S", "z", "3"},       // Ctrl-Z
        {B("[S]\r\n\xA0n=\xA0" "4\xA0\r\n"), "S", "\xA0n", "\xA0" "4\xA0"}, // NBSP is no blank
        {B("[S]\r\n\x01n=\x01" "5\r\n"), "S", "\x01n", "\x01" "5"},
        {B("[S]\r\na=x\0y\r\nb=2\r\n"), "S", "a", "x"}, // a NUL ends a value
        {B("[S]\r\na=x\0y\r\nb=2\r\n"), "S", "b", "2"},
        {B("[\xC9t\xE9]\r\n\xC9" "cole=\xE9\xE8\r\n"), "\xC9t\xE9", "\xC9" "cole", "\xE9\xE8"},
        {B("[\xC9t\xE9]\r\n\xC9" "cole=\xE9\xE8\r\n"), "\xC9T\xE9", "\xC9" "COLE", "\xE9\xE8"},
        // Only ASCII letters fold.
        {B("[\xC9t\xE9]\r\n\xC9" "cole=\xE9\xE8\r\n"), "\xE9t\xE9", "\xC9" "cole", "D"},
        {B("[S]\r\n\xE9=1\r\n"), "S", "\xC9", "D"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets a file name of its own, so no case can be answered from the cached copy
        // of another.
        std::string file = Put("l" + std::to_string(n++) + ".ini", c.text);
        EXPECT_EQ(Printable(Value(Str(c.app, c.key, "D", 64, file))), Printable(c.value)) << Printable(c.text);
    }
    // The section listing trims each line as a value read does: the vertical tab before v goes,
    // the 0xA0 bytes stay and the line with a NUL ends there. The entries take 4, 8 and 4 bytes
    // with their NULs, and ret + 1 takes in the NUL that closes the list.
    std::string file = Put("dump.ini", B("[S]\r\n\x0Bv=1\r\n\xA0n\xA0=\xA0" "4\xA0\r\na=x\0y\r\n"));
    Got g = Sec("S", 32, file);
    EXPECT_EQ(Printable(g.buf.substr(0, g.ret + 1)), Printable(B("v=1\0\xA0n\xA0=\xA0" "4\xA0\0a=x\0\0")));
}

TEST_F(IniProfileTest, BuffersCutAsTheSystemCuts)
{
    std::string file = Put("b.ini", kQuotes);
    // A value is cut to size - 1 characters and is not trimmed again: "v v" in three bytes reads
    // as "v" and a blank. For the key list, 5 bytes hold a, NUL, b and one closing NUL, which
    // returns 3; with 6 bytes the second NUL fits as well and the count is 4. With 2 bytes no key
    // name fits and the default comes, but a list of section names that small is just empty.
    struct Case {
        const char* app;
        const char* key;
        const char* def;
        DWORD size;
        DWORD ret;
        std::string buf;
    } cases[] = {
        {"S", "k", "D", 0, 0, ""},
        {"S", "k", "D", 1, 0, B("\0")},
        {"S", "k", "D", 2, 1, B("v\0")},
        {"S", "k", "D", 3, 2, B("v \0")},
        {"S", "k", "D", 4, 3, B("v v\0")},
        {"S", "a", "D", 3, 1, B("x\0#")},
        // The system drops the last character kept when the cut falls on the
        // closing quote: "x" in a 2-character buffer reads as "".
        {"S", "a", "D", 2, 0, B("\0#")},
        {"S", "zz", "DEFAULT", 3, 2, B("DE\0")},
        {"S", "zz", "\"D\"", 2, 0, B("\0#")},
        {"S", "zz", "\"D\"", 3, 1, B("D\0#")},
        // Key lists end in two NULs when they fit; cut, the system leaves one
        // NUL and returns size - 2. Too small for a name, the default comes.
        {"S", NULL, "D", 1, 0, B("\0")},
        {"S", NULL, "D", 2, 1, B("D\0")},
        {"S", NULL, "D", 3, 1, B("a\0#")},
        {"S", NULL, "D", 4, 2, B("a\0\0#")},
        {"S", NULL, "D", 5, 3, B("a\0b\0#")},
        {"S", NULL, "D", 6, 4, B("a\0b\0\0#")},
        {NULL, NULL, "D", 2, 0, B("\0#")},
        {NULL, NULL, "D", 3, 1, B("S\0#")},
        {NULL, NULL, "D", 4, 2, B("S\0\0#")},
    };
    for (const Case& c : cases) {
        Got g = Str(c.app, c.key, c.def, c.size, file);
        EXPECT_EQ(g.ret, c.ret) << (c.key ? c.key : "NULL") << " in " << c.size;
        EXPECT_EQ(Printable(g.buf), Printable(c.buf)) << (c.key ? c.key : "NULL") << " in " << c.size;
    }

    // The section listing: cut at size - 2, always two NULs after.
    struct SecCase {
        DWORD size;
        DWORD ret;
        std::string buf;
    } secCases[] = {
        {1, 0, B("\0")},         {2, 0, B("\0\0")},         {3, 1, B("a\0\0")},
        {4, 2, B("a=\0\0")},     {5, 3, B("a=\"\0\0")},     {10, 8, B("a=\"x\"\0b=\0\0")},
    };
    for (const SecCase& c : secCases) {
        Got g = Sec("S", c.size, file);
        EXPECT_EQ(g.ret, c.ret) << c.size;
        EXPECT_EQ(Printable(g.buf), Printable(c.buf)) << c.size;
    }

    // A long value fills a 1024 buffer with 1023 characters.
    std::string longValue(1500, 'v');
    // Both values are longer than the buffer, one plain and one in quotes. The quoted one must
    // lose its opening quote even though its closing quote lies far beyond the cut, so both reads
    // give 1023 times v.
    std::string big = Put("long.ini", "[S]\r\nv=" + longValue + "\r\nq=\"" + longValue + "\"\r\n");
    Got g = Str("S", "v", "", 1024, big);
    EXPECT_EQ(g.ret, 1023u);
    EXPECT_EQ(Value(g), std::string(1023, 'v'));
    g = Str("S", "q", "", 1024, big);
    EXPECT_EQ(g.ret, 1023u);
    EXPECT_EQ(Value(g), std::string(1023, 'v'));
    // IniReadString fills a std::string and has no buffer to cut to, so all 1500 characters come
    // back.
    std::string whole;
    EXPECT_TRUE(IniReadString("S", "q", whole, big.c_str()));
    EXPECT_EQ(whole, longValue);
}

TEST_F(IniProfileTest, IntegersParseAsTheSystemParsesThem)
{
    // The default comes back just for a missing or empty value; text without a leading number
    // gives 0. One sign is taken and must stand right before the digits, so "--5" and "- 5" give
    // 0. The digits wrap modulo 2^32: 99999999999 less 23 times 4294967296 is 1215752191. A
    // negative number comes back as its unsigned bit pattern. Of the two runs of zeros, the longer
    // loses its final 1 to the 30-character read and the shorter keeps it.
    struct Case {
        const char* value;
        UINT result;
    } cases[] = {
        {"-5", (UINT)-5},
        {" 12abc", 12},
        {"0x10", 16},
        {"0X10", 0},  // upper-case X is no prefix
        {"0b101", 5},
        {"0o17", 15},
        {"077", 77},  // no octal without 0o
        {"", 7},      // empty: the default
        {"\"\"", 7},
        {"  ", 7},
        {"99999999999", 1215752191}, // wraps modulo 2^32
        {"4294967296", 0},
        {"-2147483648", 0x80000000u},
        {"+7", 7},
        {"abc", 0},
        {"--5", 0},
        {"- 5", 0},
        {"0x", 0},
        {"0xfg", 15},
        {"1e3", 1},
        {"\"12\"", 12},
        {"\x01\x02" "12", 12}, // control characters skipped like blanks
        {"12 34", 12},
        {"-0x10", (UINT)-16},
        // The system reads into 30 characters first.
        {"0000000000000000000000000000000000000001", 0},
        {"00000000000000000000000000001", 1},
    };
    std::string text = "[S]\r\n";
    // The key comes from the row's index, and the checking loop builds the same name again, so a
    // row can be added without naming a key.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
        text += "k" + std::to_string(i) + "=" + cases[i].value + "\r\n";
    std::string file = Put("i.ini", text);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
        EXPECT_EQ(IniGetPrivateProfileInt("S", ("k" + std::to_string(i)).c_str(), 7, file.c_str()), cases[i].result)
            << cases[i].value;
    // A negative default comes back as the same bits in an unsigned number.
    EXPECT_EQ(IniGetPrivateProfileInt("S", "missing", -3, file.c_str()), (UINT)-3);
    EXPECT_EQ(IniGetPrivateProfileInt("S", "k0", -3, P("no-such.ini").c_str()), (UINT)-3);
    // A listing instead of a value: its first name is parsed.
    EXPECT_EQ(IniGetPrivateProfileInt(NULL, "k0", 7, file.c_str()), 0u);
}

TEST_F(IniProfileTest, AMissingFileReadsAsAnEmptyOne)
{
    std::string file = P("none.ini");
    EXPECT_EQ(Value(Str("S", "a", "\"D\"", 64, file)), "D");
    // A list of section names from a missing file is empty and does not fall back to the default,
    // while the key list below does.
    Got g = Str(NULL, NULL, "DEF", 4, file);
    EXPECT_EQ(g.ret, 0u);
    EXPECT_EQ(Printable(g.buf), Printable(B("\0###")));
    g = Str("S", NULL, "DEF", 8, file);
    EXPECT_EQ(Value(g), "DEF");
    g = Sec("S", 4, file);
    EXPECT_EQ(Printable(g.buf), Printable(B("\0\0##")));
    // Starts with other text to show that a failed read empties the string.
    std::string v = "x";
    EXPECT_FALSE(IniReadString("S", "a", v, file.c_str()));
    EXPECT_EQ(v, "");
    EXPECT_FALSE(IniSectionHasContent("S", file.c_str()));
    // None of the reads above may create the file.
    EXPECT_FALSE(fs::exists(file));
}

// A write sequence and the file each write leaves.
const char kUnchanged[] = "(unchanged)";

// One step of a sequence. A NULL value deletes the key and a NULL key deletes the section. The
// steps of a case run one after another on the same file, so each expected text builds on the one
// before it, and a step put in the middle changes all those after it.
struct Write {
    const char* app;
    const char* key;
    const char* value;
    // TRUE also for a write or deletion that finds nothing to change; FALSE is for a write that is
    // refused.
    BOOL ok;
    // The whole file and not just the changed line, since the other lines must stay byte for byte.
    // kUnchanged stands for the bytes the file had before this step.
    std::string after;
};

TEST_F(IniProfileTest, WritesTouchOnlyTheirOwnLines)
{
    // A rewritten line loses its spacing but keeps the key as the file spells it and its own line
    // end: "  k  =  v  " written through key K becomes k=changed. An added line takes the line end
    // that comes first in the file, so z=3 ends in LF although the line above it ends in CR. Added
    // keys go in before the blank lines that close a section.
    struct Case {
        const char* what;
        // Deletions compare names as given, while writes trim them to find a match. Deleting z
        // from A passes the first section, which has no z, and finds it in the second. One call
        // removes one match: k goes from the first section and stays in the second, and deleting
        // section a removes the first of the two.
        std::string initial;
        // Leading blanks of a new name or value are dropped and trailing ones are written, so "  N
        // " becomes the header "[N  ]". A later write to N still finds that header, because names
        // are trimmed when they are looked up.
        std::vector<Write> writes;
    } cases[] = {
        {"blank lines, spacing and line ends of other lines stay; new keys follow the last non-blank line",
         B("; head comment\r\n\r\n[A]\r\n  k  =  v  \r\nnoeq\r\n;c=1\r\n\r\n\r\n[B]\n x = 1 \nK=dup1\n\n[A]\nk=dup2\n"),
         {{"A", "new", "n1", TRUE,
           B("; head comment\r\n\r\n[A]\r\n  k  =  v  \r\nnoeq\r\n;c=1\r\nnew=n1\r\n\r\n\r\n[B]\n x = 1 \nK=dup1\n\n[A]\n"
             "k=dup2\n")},
          {"a", "K", "changed", TRUE,
           B("; head comment\r\n\r\n[A]\r\nk=changed\r\nnoeq\r\n;c=1\r\nnew=n1\r\n\r\n\r\n[B]\n x = 1 \nK=dup1\n\n[A]\n"
             "k=dup2\n")},
          {"C", "y", "3", TRUE,
           B("; head comment\r\n\r\n[A]\r\nk=changed\r\nnoeq\r\n;c=1\r\nnew=n1\r\n\r\n\r\n[B]\n x = 1 \nK=dup1\n\n[A]\n"
             "k=dup2\n[C]\r\ny=3\r\n")},
          {"A", "noeq", NULL, TRUE,
           B("; head comment\r\n\r\n[A]\r\nk=changed\r\n;c=1\r\nnew=n1\r\n\r\n\r\n[B]\n x = 1 \nK=dup1\n\n[A]\nk=dup2\n"
             "[C]\r\ny=3\r\n")},
          {"B", "X", "2", TRUE,
           B("; head comment\r\n\r\n[A]\r\nk=changed\r\n;c=1\r\nnew=n1\r\n\r\n\r\n[B]\nx=2\nK=dup1\n\n[A]\nk=dup2\n"
             "[C]\r\ny=3\r\n")},
          {"B", NULL, NULL, TRUE,
           B("; head comment\r\n\r\n[A]\r\nk=changed\r\n;c=1\r\nnew=n1\r\n\r\n\r\n[A]\nk=dup2\n[C]\r\ny=3\r\n")}}},
        {"new lines take the file's first line end",
         B("[A]\nx = 1 \r\ny=2\r"),
         {{"A", "x", "9", TRUE, B("[A]\nx=9\r\ny=2\r")}, {"A", "z", "3", TRUE, B("[A]\nx=9\r\ny=2\rz=3\n")}}},
        {"CR line ends", B("[A]\ra=1\rb=2\r"), {{"A", "c", "3", TRUE, B("[A]\ra=1\rb=2\rc=3\r")}}},
        {"a missing final newline stays unless a line goes after it",
         B("[A]\r\na=1\r\n[B]\r\nb=1"),
         {{"A", "c", "3", TRUE, B("[A]\r\na=1\r\nc=3\r\n[B]\r\nb=1")},
          {"B", "b", "2", TRUE, B("[A]\r\na=1\r\nc=3\r\n[B]\r\nb=2")},
          {"B", "d", "4", TRUE, B("[A]\r\na=1\r\nc=3\r\n[B]\r\nb=2\r\nd=4\r\n")}}},
        {"a new section after a missing final newline", B("[A]\na=1"), {{"B", "b", "2", TRUE, B("[A]\na=1\n[B]\nb=2\n")}}},
        {"a value is written with its trailing blanks", B("[A]\r\na=1\r\n"),
         {{"A", "a", "  sp  ", TRUE, B("[A]\r\na=sp  \r\n")}, {"A", "x", "q", TRUE, B("[A]\r\na=sp  \r\nx=q\r\n")}}},
        {"new names are written with their trailing blanks",
         B("[S]\r\na=1\r\n"),
         {{"  N  ", "  k  ", "v", TRUE, B("[S]\r\na=1\r\n[N  ]\r\nk  =v\r\n")},
          {"N", "z", "1", TRUE, B("[S]\r\na=1\r\n[N  ]\r\nk  =v\r\nz=1\r\n")}}},
        {"text after ']', nameless headers and NUL lines stay",
         B("[ C ]\r\n[D] tail\r\nk=1\r\n[]\r\ng=1\r\n\0\r\n"),
         {{"C", "x", "1", TRUE, B("[ C ]\r\nx=1\r\n[D] tail\r\nk=1\r\n[]\r\ng=1\r\n\0\r\n")},
          {"D", "k", "2", TRUE, B("[ C ]\r\nx=1\r\n[D] tail\r\nk=2\r\n[]\r\ng=1\r\n\0\r\n")}}},
        {"a line cut by a NUL stays until its key is written",
         B("[A]\r\na=x\0y\r\n"),
         {{"A", "b", "1", TRUE, B("[A]\r\na=x\0y\r\nb=1\r\n")}, {"A", "a", "z", TRUE, B("[A]\r\na=z\r\nb=1\r\n")}}},
        {"deletions compare names untrimmed and look in every section of the name",
         B("[A]\r\nk=1\r\n[B]\r\n[a]\r\nk=2\r\nz=3\r\n"),
         {{"A", "z", NULL, TRUE, B("[A]\r\nk=1\r\n[B]\r\n[a]\r\nk=2\r\n")},
          {"  A  ", "  k  ", NULL, TRUE, kUnchanged},
          {"A", "k", NULL, TRUE, B("[A]\r\n[B]\r\n[a]\r\nk=2\r\n")},
          {"  a  ", NULL, NULL, TRUE, kUnchanged},
          {"a", NULL, NULL, TRUE, B("[B]\r\n[a]\r\nk=2\r\n")}}},
        {"a deleted section takes its blank lines, the one above keeps its own",
         B("[A]\r\na=1\r\n; about B\r\n\r\n[B]\r\nb=1\r\n\r\n[C]\r\nc=1\r\n"),
         {{"A", "n", "1", TRUE, B("[A]\r\na=1\r\n; about B\r\nn=1\r\n\r\n[B]\r\nb=1\r\n\r\n[C]\r\nc=1\r\n")},
          {"B", NULL, NULL, TRUE, B("[A]\r\na=1\r\n; about B\r\nn=1\r\n\r\n[C]\r\nc=1\r\n")},
          {"C", NULL, NULL, TRUE, B("[A]\r\na=1\r\n; about B\r\nn=1\r\n\r\n")}}},
        {"keys that would read back otherwise are refused",
         B("[A]\r\nk=1\r\n"),
         {{"A", "[X]", "1", FALSE, kUnchanged},
          {"A", "q=r", "1", FALSE, kUnchanged},
          {"A", ";c", "1", TRUE, B("[A]\r\nk=1\r\n;c=1\r\n")}}},
        {"the same value leaves the file alone",
         B("[A]\r\n k = 1 \r\n"),
         {{"A", "k", "1", TRUE, kUnchanged},
          {"A", "K", "  1", TRUE, kUnchanged},
          {"A", "missing", NULL, TRUE, kUnchanged},
          {"Z", NULL, NULL, TRUE, kUnchanged},
          {"A", "k", "1  ", TRUE, B("[A]\r\nk=1  \r\n")},
          {"A", "k", "1  ", TRUE, kUnchanged}}},
        {"the nameless top section",
         B("; top\r\n\r\n[A]\r\na=1\r\n"),
         {{"", "top", "1", TRUE, B("; top\r\ntop=1\r\n\r\n[A]\r\na=1\r\n")},
          {NULL, "k", "1", FALSE, kUnchanged},
          {"", NULL, NULL, TRUE, B("[A]\r\na=1\r\n")},
          {"", "k3", "3", TRUE, B("k3=3\r\n[A]\r\na=1\r\n")}}},
        {"leading line ends of a value are blanks", B("[A]\r\n"), {{"A", "k", "\r\nj=1", TRUE, B("[A]\r\nk=j=1\r\n")}}},
        {"the last key and section go",
         B("[A]\r\na=1\r\n"),
         {{"A", "a", NULL, TRUE, B("[A]\r\n")}, {"A", NULL, NULL, TRUE, B("")}, {"A", "a", "1", TRUE, B("[A]\r\na=1\r\n")}}},
        {"a deleted top line that uncovers a mark makes the file Unicode",
         B("x\r\n\xFF\xFE[\0S\0]\0\r\0\n\0"),
         {{"", "x", NULL, TRUE, B("\xFF\xFE[\0S\0]\0\r\0\n\0")},
          {"S", "k", "1", TRUE, B("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0" "1\0\r\0\n\0")}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string name = "w" + std::to_string(n++) + ".ini";
        std::string file = Put(name, c.initial);
        // Follows the file from step to step, so that an unchanged step is compared with the
        // result of the last one and not with the initial text.
        std::string before = c.initial;
        for (const Write& w : c.writes) {
            EXPECT_EQ(IniWritePrivateProfileString(w.app, w.key, w.value, file.c_str()), w.ok)
                << c.what << ": " << (w.key ? w.key : "NULL");
            std::string expected = w.after == kUnchanged ? before : w.after;
            EXPECT_EQ(Printable(Bytes(name)), Printable(expected)) << c.what << ": " << (w.key ? w.key : "NULL");
            before = Bytes(name);
        }
    }
}

// A file as its user edits it; each write must change only the lines it
// names and leave every other line as it was, in its place.
TEST_F(IniProfileTest, AHandEditedFileKeepsEveryLineAWriteDoesNotTouch)
{
    // Read in binary mode, so that line ends and the byte above 127 reach the test as they are on
    // disk.
    const std::string original = [] {
        std::ifstream in(KORVALO_TEST_DATA "/ini/preserve/hand-edited.ini", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    const std::vector<std::string> lines = Lines(original);
    // The table below works with line numbers of this file. These two checks stop the test with a
    // plain reason when the data file has been changed, before the numbers point at the wrong
    // lines.
    ASSERT_EQ(lines.size(), 17u);
    ASSERT_EQ(lines[16], "url1=http://b/");
    struct Case {
        const char* app;
        const char* key;
        const char* value;         // NULL: delete
        // Counted from 0 in the original file. With removed at 0 the new lines go in before line
        // first. When all is 0 and nothing is inserted, the file must stay as it is: Width is
        // already 700.
        size_t first, removed;     // the lines the write replaces
        // The file has no newline at its end. Rewriting url1 in place keeps it that way, but when
        // url2 or a new section follows, the old last line is replaced by itself with a newline
        // added.
        std::vector<std::string> inserted;
    } cases[] = {
        {"Settings", "height", "600", 3, 1, {"Height=600\n"}},
        {"SETTINGS", "Title", "\"Caf\xE9\"", 6, 1, {"Title=\"Caf\xE9\"\n"}},
        {"Proxy", "bypass", "*.local", 11, 1, {"Bypass=*.local\n"}},
        {"LastVisit", "url1", "http://c/", 16, 1, {"url1=http://c/"}},
        {"Settings", "Width", "700", 0, 0, {}},
        {"Settings", "New", "1", 7, 0, {"New=1\n"}},
        {"Proxy", "Port", "80", 13, 0, {"Port=80\n"}},
        {"LastVisit", "url2", "x", 16, 1, {"url1=http://b/\n", "url2=x\n"}},
        {"Other", "k", "v", 16, 1, {"url1=http://b/\n", "[Other]\n", "k=v\n"}},
        {"Settings", "Width", NULL, 4, 1, {}},
        {"Proxy", "noequals line", NULL, 12, 1, {}},
        {"Proxy", NULL, NULL, 9, 5, {}},
        {"LastVisit", NULL, NULL, 14, 3, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string name = "p" + std::to_string(n++) + ".ini";
        std::string file = Put(name, original);
        EXPECT_TRUE(IniWritePrivateProfileString(c.app, c.key, c.value, file.c_str()));
        std::vector<std::string> expected = lines;
        // Erasing comes first, so that the position still means the original line when the new
        // ones go in.
        expected.erase(expected.begin() + c.first, expected.begin() + c.first + c.removed);
        expected.insert(expected.begin() + c.first, c.inserted.begin(), c.inserted.end());
        std::vector<std::string> got = Lines(Bytes(name));
        std::string what = std::string(c.app) + "/" + (c.key ? c.key : "NULL") + "=" + (c.value ? c.value : "NULL");
        // An assert, because the loop below indexes both lists and must not run past the shorter
        // one.
        ASSERT_EQ(got.size(), expected.size()) << what << ": " << Printable(Bytes(name));
        for (size_t i = 0; i < got.size(); i++)
            EXPECT_EQ(Printable(got[i]), Printable(expected[i])) << what << ", line " << i;
    }

    // A section write replaces the section's lines, not the blank line
    // before the next header.
    std::string file = Put("section.ini", original);
    EXPECT_TRUE(IniWritePrivateProfileSection("Proxy", B("a=1\0\0").data(), file.c_str()));
    std::vector<std::string> expected = lines;
    expected.erase(expected.begin() + 10, expected.begin() + 13);
    expected.insert(expected.begin() + 10, "a=1\n");
    EXPECT_EQ(Lines(Bytes("section.ini")), expected);
}

TEST_F(IniProfileTest, WritesThatChangeNothingOrFailCreateNothing)
{
    std::string file = P("new.ini");
    // Deleting from a file that does not exist counts as done, but it must not create the file
    // just to leave it empty.
    EXPECT_TRUE(IniWritePrivateProfileString("A", "a", NULL, file.c_str()));
    EXPECT_TRUE(IniWritePrivateProfileString("A", NULL, NULL, file.c_str()));
    // With all three NULL the call only makes the engine forget its copy, and it returns FALSE
    // although nothing went wrong.
    EXPECT_FALSE(IniWritePrivateProfileString(NULL, NULL, NULL, file.c_str()));
    EXPECT_FALSE(fs::exists(file));

    std::string inMissingFolder = (m_folder / "no-such-folder" / "x.ini").string();
    EXPECT_FALSE(IniWritePrivateProfileString("A", "a", "1", inMissingFolder.c_str()));
    EXPECT_EQ(Value(Str("A", "a", "D", 64, inMissingFolder)), "D");
    EXPECT_FALSE(fs::exists(m_folder / "no-such-folder"));

    // A folder where the file should be: the write fails and its temporary
    // file goes again.
    fs::create_directory(m_folder / "dir.ini");
    EXPECT_FALSE(IniWritePrivateProfileString("A", "a", "1", P("dir.ini").c_str()));
    std::vector<std::string> left = Listing();
    EXPECT_EQ(left, std::vector<std::string>{"dir.ini"});
}

TEST_F(IniProfileTest, AFileOverTheSizeLimitReadsAsUnreadableAndIsNeverWrittenBack)
{
    // Sets the size limit for this test alone. The member initializer of old runs before the
    // constructor body, so it holds the former limit, and the destructor puts that back even if
    // the test ends early.
    struct Limit {
        size_t old = IniMaxFileSize();
        explicit Limit(size_t cb) { IniSetMaxFileSize(cb); }
        ~Limit() { IniSetMaxFileSize(old); }
    } limit(4096);
    std::string small = "[S]\r\na=1\r\n";
    // 10 bytes of lines, 5000 semicolons and a line end make 5012 bytes, over the limit of 4096.
    // The key a lies well within the first 4096 bytes, so a read that merely stopped at the limit
    // would still find it.
    std::string large = small + std::string(5000, ';') + "\r\n";
    std::string file = Put("large.ini", large);
    EXPECT_EQ(Value(Str("S", "a", "D", 64, file)), "D");
    std::string value;
    EXPECT_FALSE(IniReadString("S", "a", value, file.c_str()));
    EXPECT_EQ(0u, Sec("S", 64, file).ret);
    // A write has to fail here. If the file counted as empty, writing b would replace all of its
    // content with one section and one key.
    EXPECT_FALSE(IniWritePrivateProfileString("S", "b", "2", file.c_str()));
    // The NUL the compiler adds to the literal is the second one, which ends the list.
    EXPECT_FALSE(IniWritePrivateProfileSection("S", "b=2\0", file.c_str()));
    EXPECT_EQ(large, Bytes("large.ini"));
    // One within the limit beside it works as ever.
    std::string other = Put("small.ini", small);
    EXPECT_EQ(Value(Str("S", "a", "D", 64, other)), "1");
    EXPECT_TRUE(IniWritePrivateProfileString("S", "b", "2", other.c_str()));
    EXPECT_EQ(small + "b=2\r\n", Bytes("small.ini"));
}

TEST_F(IniProfileTest, LineBreaksInNamesAndValuesAddNoLines)
{
    // The system writes them out and so adds lines; outside text must not
    // be able to add keys or sections, so a name or value ends at its first
    // CR or LF here.
    std::string file = Put("n.ini", "[A]\r\na=0\r\n");
    EXPECT_TRUE(IniWritePrivateProfileString("A", "a", "x\r\ny=z", file.c_str()));
    EXPECT_TRUE(IniWritePrivateProfileString("A", "k\n[Settings]", "v", file.c_str()));
    // The name is cut to "S]", which gives the header "[S]]". As a header ends at its last ']', it
    // reads back as "S]", and no section T appears.
    EXPECT_TRUE(IniWritePrivateProfileString("S]\r\n[T", "s", "1", file.c_str()));
    EXPECT_EQ(Printable(Bytes("n.ini")), Printable(B("[A]\r\na=x\r\nk=v\r\n[S]]\r\ns=1\r\n")));
    EXPECT_EQ(Value(Str("A", "y", "D", 64, file)), "D");
    std::string names = Str(NULL, NULL, "", 64, file).buf;
    // Six bytes hold both names with their NULs and the NUL that closes the list: 2 + 3 + 1.
    EXPECT_EQ(Printable(names.substr(0, 6)), Printable(B("A\0S]\0\0")));
}

TEST_F(IniProfileTest, WritesWhoseNamesWouldReadBackAsOthersAreRefused)
{
    const std::string start = "[A]\r\na=0\r\n";
    std::string file = Put("names.ini", start);
    // What counts is the line that key and value make together. "[X" with the value "]" gives
    // "[X=]", which starts with '[' and holds a ']' and so is a header; with the value "1" it is
    // an ordinary key. A '=' or a bracket in the value does no harm when the line starts
    // otherwise.
    struct Case {
        const char* key;
        const char* value;
        BOOL ok;
    } cases[] = {
        {"a=b", "1", FALSE},     // would read back as key "a" with value "b=1"
        {"[X]", "1", FALSE},     // would read back as section "X"
        {"  [X]  ", "1", FALSE},
        {"[X", "]", FALSE},      // the value closes the bracket: a section again
        {"[X", "1", TRUE},       // no ']' on the line: an ordinary key
        {"x]", "1", TRUE},
        {"k", "v=w]", TRUE},
        {"a", "[Settings]", TRUE},
    };
    for (const Case& c : cases) {
        // Taken anew in each round, since the accepted writes change the file between the refused
        // ones.
        std::string before = Bytes("names.ini");
        EXPECT_EQ(IniWritePrivateProfileString("A", c.key, c.value, file.c_str()), c.ok) << c.key;
        if (c.ok)
            EXPECT_EQ(Value(Str("A", c.key, "D", 64, file)), c.value) << c.key;
        else
            EXPECT_EQ(Bytes("names.ini"), before) << c.key;
    }
    // A section write with one such string writes none of them, also in a batch.
    std::string before = Bytes("names.ini");
    // The first string is fine and the second would be a header. Both must stay out, or the
    // section would lose its old lines for half of the new ones.
    EXPECT_FALSE(IniWritePrivateProfileSection("A", B("k=1\0[k=]\0\0").data(), file.c_str()));
    {
        // In a batch too the refusal comes from the call itself, and nothing is left pending that
        // could reach the file when the batch ends.
        CIniWriteBatch batch;
        EXPECT_FALSE(IniWritePrivateProfileString("A", "p=q", "1", file.c_str()));
    }
    EXPECT_EQ(Bytes("names.ini"), before);
    EXPECT_EQ(Value(Str("A", "k", "D", 64, file)), "v=w]");
}

TEST_F(IniProfileTest, SectionWritesReplaceEveryLineOfTheSection)
{
    std::string name = "sec.ini";
    std::string file = Put(name, "[A]\r\nk=1\r\n;c\r\n\r\nnoeq\r\n\r\n[B]\r\nb=1\r\n[a]\r\nz=2\r\n");
    struct Case {
        const char* app;
        // A NULL list removes the section with its header, while a list of two NULs only empties
        // it. The table needs a std::string to tell the two apart, since both look empty as C
        // strings.
        std::string strings; // NULL when empty
        BOOL ok;
        // Of "y = 2 " the blanks after the name and after the value stay and the one before the
        // value goes, giving "y =2 ". For "  c  " the old lines stay because clearing compares the
        // name untrimmed, but the new line still finds section C. Strings that are all dropped, as
        // for Z, create no section.
        std::string after;
    } cases[] = {
        // Every section of the name loses its lines, comments included, but
        // not the blank lines before the next header; the strings are
        // appended to the first, duplicates and all; strings without '='
        // are dropped.
        {"A", B("x=1\0y = 2 \0noeq\0x=3\0 sp =  v \0=e\0;cm=1\0\0"), TRUE,
         B("[A]\r\nx=1\r\ny =2 \r\nx=3\r\nsp =v \r\n=e\r\n;cm=1\r\n\r\n[B]\r\nb=1\r\n[a]\r\n")},
        {"B", "", TRUE, B("[A]\r\nx=1\r\ny =2 \r\nx=3\r\nsp =v \r\n=e\r\n;cm=1\r\n\r\n[a]\r\n")},
        {"C", B("c=1\0\0"), TRUE,
         B("[A]\r\nx=1\r\ny =2 \r\nx=3\r\nsp =v \r\n=e\r\n;cm=1\r\n\r\n[a]\r\n[C]\r\nc=1\r\n")},
        {NULL, "", FALSE, kUnchanged},
        {"A", B("\0\0"), TRUE, B("[A]\r\n\r\n[a]\r\n[C]\r\nc=1\r\n")},
        {"  c  ", B("q=1\0\0"), TRUE, B("[A]\r\n\r\n[a]\r\n[C]\r\nc=1\r\nq=1\r\n")},
        {"Z", B("k\0\0"), TRUE, kUnchanged},
        {"Y", B("\0\0"), TRUE, kUnchanged},
    };
    std::string before = Bytes(name);
    for (const Case& c : cases) {
        const char* strings = c.strings.empty() ? NULL : c.strings.data();
        EXPECT_EQ(IniWritePrivateProfileSection(c.app, strings, file.c_str()), c.ok) << (c.app ? c.app : "NULL");
        std::string expected = c.after == kUnchanged ? before : c.after;
        EXPECT_EQ(Printable(Bytes(name)), Printable(expected)) << (c.app ? c.app : "NULL");
        before = Bytes(name);
    }
    // Without a section name the call fails, with strings to write just as without.
    EXPECT_FALSE(IniWritePrivateProfileSection(NULL, B("a=1\0\0").data(), file.c_str()));
}

TEST_F(IniProfileTest, UnicodeFilesAreReadAndWrittenInTheirEncoding)
{
    struct Case {
        const char* what;
        std::string initial;
        // The value as the caller gets it, in single bytes of the code page: the UTF-16 unit 00E9
        // and the UTF-8 pair C3 A9 both arrive as 0xE9.
        const char* read;    // value of S/a
        // The one byte 0xE8 is encoded as the file is: E8 00 in little-endian UTF-16, 00 E8 in
        // big-endian, C3 A8 in UTF-8. The line end is encoded with it, and the byte order mark
        // stays in front. A file that holds just the mark already has its encoding. In the ANSI
        // file FF FE stands in the middle and is no mark.
        std::string after;   // after writing S/b = "\xE8"
    } cases[] = {
        {"UTF-16 LE", B("\xFF\xFE[\0S\0]\0\r\0\n\0a\0=\0\xE9\0\r\0\n\0"), "\xE9",
         B("\xFF\xFE[\0S\0]\0\r\0\n\0a\0=\0\xE9\0\r\0\n\0b\0=\0\xE8\0\r\0\n\0")},
        {"UTF-16 BE", B("\xFE\xFF\0[\0S\0]\0\r\0\n\0a\0=\0\xE9\0\r\0\n"), "\xE9",
         B("\xFE\xFF\0[\0S\0]\0\r\0\n\0a\0=\0\xE9\0\r\0\n\0b\0=\0\xE8\0\r\0\n")},
        // A character outside the code page reads as '?' and is written back
        // as it was.
        {"UTF-8", B("\xEF\xBB\xBF[S]\r\na=\xE4\xB8\x80\xC3\xA9\r\n"), "?\xE9",
         B("\xEF\xBB\xBF[S]\r\na=\xE4\xB8\x80\xC3\xA9\r\nb=\xC3\xA8\r\n")},
        {"an empty UTF-16 file", B("\xFF\xFE"), "D", B("\xFF\xFE[\0S\0]\0\r\0\n\0b\0=\0\xE8\0\r\0\n\0")},
        {"an empty UTF-8 file", B("\xEF\xBB\xBF"), "D", B("\xEF\xBB\xBF[S]\r\nb=\xC3\xA8\r\n")},
        {"ANSI", B("[S]\r\na=\xE9\r\n; \xFF\xFE\r\n"), "\xE9", B("[S]\r\na=\xE9\r\n; \xFF\xFE\r\nb=\xE8\r\n")},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string name = "u" + std::to_string(n++) + ".ini";
        std::string file = Put(name, c.initial);
        EXPECT_EQ(Printable(Value(Str("S", "a", "D", 64, file))), Printable(c.read)) << c.what;
        EXPECT_TRUE(IniWritePrivateProfileString("S", "b", "\xE8", file.c_str()));
        EXPECT_EQ(Printable(Bytes(name)), Printable(c.after)) << c.what;
        // Reads the new key back through the engine, which shows that encoding and decoding agree.
        EXPECT_EQ(Printable(Value(Str("S", "b", "D", 64, file))), "\\xE8") << c.what;
    }
}

TEST_F(IniProfileTest, ReadStringAndSectionContent)
{
    std::string file = Put("h.ini", "[A]\r\nq=\"x\"\r\nempty=\r\nnoeq\r\n[Comments]\r\n;only\r\n[Bare]\r\nnoeq\r\n[None]\r\n");
    struct Case {
        const char* key;
        bool found;
        const char* value;
    } cases[] = {{"q", true, "x"}, {"EMPTY", true, ""}, {"noeq", false, ""}, {"missing", false, ""}};
    for (const Case& c : cases) {
        // Set to other text each time, so that a key not found must empty the string and not just
        // leave it alone.
        std::string v = "junk";
        EXPECT_EQ(IniReadString("A", c.key, v, file.c_str()), c.found) << c.key;
        EXPECT_EQ(v, c.value) << c.key;
    }
    EXPECT_TRUE(IniSectionHasContent("a", file.c_str()));
    // A line without '=' counts as content although it has no value, while a comment does not.
    EXPECT_TRUE(IniSectionHasContent("Bare", file.c_str()));
    EXPECT_FALSE(IniSectionHasContent("Comments", file.c_str()));
    EXPECT_FALSE(IniSectionHasContent("None", file.c_str()));
    EXPECT_FALSE(IniSectionHasContent("Missing", file.c_str()));
}

TEST_F(IniProfileTest, AnOutsideEditIsReadAgain)
{
    std::string file = Put("o.ini", "[S]\r\na=1\r\n");
    // This read fills the cache. Without it the later reads could not show that a cached copy was
    // dropped.
    EXPECT_EQ(Value(Str("S", "a", "", 64, file)), "1");
    // Reads look at the disk at most every 100 ms.
    Edit("o.ini", "[S]\r\na=22\r\n");
    // Longer than the 100 ms interval, so the next read has to look at the disk. The edit made the
    // file one byte longer, which the stamp shows.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(Value(Str("S", "a", "", 64, file)), "22");

    // The same size: the time stamp tells.
    Edit("o.ini", "[S]\r\na=33\r\n");
    // Moves the write time well away from the old one, so the test does not depend on how fine the
    // file system's clock is.
    fs::last_write_time(P("o.ini"), fs::last_write_time(P("o.ini")) + std::chrono::seconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(Value(Str("S", "a", "", 64, file)), "33");

    // A change that keeps size and write time is read after the flush
    // call, whatever else the stamp holds.
    auto stamp = fs::last_write_time(P("o.ini"));
    Edit("o.ini", "[S]\r\na=44\r\n");
    // Puts back the time of the previous content. With the same size as well, neither of the two
    // gives the edit away, and only the flush call makes the next read see 44.
    fs::last_write_time(P("o.ini"), stamp);
    EXPECT_FALSE(IniWritePrivateProfileString(NULL, NULL, NULL, file.c_str()));
    EXPECT_EQ(Value(Str("S", "a", "", 64, file)), "44");
}

TEST_F(IniProfileTest, AWriteNeverWorksOnAStaleCopy)
{
    std::string file = Put("c.ini", "[S]\r\na=1\r\n");
    EXPECT_EQ(Value(Str("S", "a", "", 64, file)), "1");
    // Another program adds a key; our write comes at once, well within the
    // read interval.
    Edit("c.ini", "[S]\r\na=1\r\nother=2\r\n");
    // No pause and no flush call come before this write, so the cached copy lacks the other key. A
    // write made from that copy would wipe out the key the other program has just added.
    EXPECT_TRUE(IniWritePrivateProfileString("S", "mine", "3", file.c_str()));
    EXPECT_EQ(Bytes("c.ini"), "[S]\r\na=1\r\nother=2\r\nmine=3\r\n");
}

TEST_F(IniProfileTest, AtomicReplaceLeavesNoTemporaryFile)
{
    std::string file = Put("t.ini", "[S]\r\n");
    // Twenty writes go round five keys, so the last five values stay: k0 ends at 15 and k4 at 19.
    for (int i = 0; i < 20; i++)
        EXPECT_TRUE(IniWritePrivateProfileString("S", ("k" + std::to_string(i % 5)).c_str(), std::to_string(i).c_str(),
                                                 file.c_str()));
    {
        // The end of a batch writes the file too and must clean up in the same way.
        CIniWriteBatch batch;
        EXPECT_TRUE(IniWritePrivateProfileString("S", "batched", "1", file.c_str()));
    }
    EXPECT_EQ(Listing(), std::vector<std::string>{"t.ini"});
    EXPECT_EQ(Bytes("t.ini"), "[S]\r\nk0=15\r\nk1=16\r\nk2=17\r\nk3=18\r\nk4=19\r\nbatched=1\r\n");
}

TEST_F(IniProfileTest, ABatchWritesWhenItEnds)
{
    std::string file = Put("batch.ini", "[S]\r\na=0\r\n");
    {
        CIniWriteBatch outer;
        {
            // Batches nest. The end of the inner one writes nothing, and the changes wait for the
            // outer one.
            CIniWriteBatch inner;
            EXPECT_TRUE(IniWritePrivateProfileString("S", "a", "1", file.c_str()));
            // Another thread's write outside a batch is on disk when it
            // returns, without this batch's.
            std::string onDisk;
            // The new thread has no batch open, so its write goes straight to disk. It is joined
            // at once, which makes onDisk ready to read below and fixes the order of the two
            // writes.
            std::thread([&] {
                EXPECT_TRUE(IniWritePrivateProfileString("S", "b", "2", file.c_str()));
                onDisk = Bytes("batch.ini");
            }).join();
            EXPECT_EQ(onDisk, "[S]\r\na=0\r\nb=2\r\n");
        }
        // The inner batch has ended and a is still 0 on disk, while the read below already gives
        // the pending 1.
        EXPECT_EQ(Bytes("batch.ini"), "[S]\r\na=0\r\nb=2\r\n");
        EXPECT_EQ(Value(Str("S", "a", "", 64, file)), "1");
        EXPECT_EQ(Value(Str("S", "b", "", 64, file)), "2");
    }
    EXPECT_EQ(Bytes("batch.ini"), "[S]\r\na=1\r\nb=2\r\n");

    {
        CIniWriteBatch batch;
        EXPECT_TRUE(IniWritePrivateProfileString("S", "c", "3", file.c_str()));
        // A flush writes what is pending and leaves the batch open, so the next write waits again.
        // With NULL it does so without naming a file.
        EXPECT_TRUE(IniFlush(file.c_str()));
        EXPECT_EQ(Bytes("batch.ini"), "[S]\r\na=1\r\nb=2\r\nc=3\r\n");
        EXPECT_TRUE(IniWritePrivateProfileString("S", "d", "4", file.c_str()));
        EXPECT_TRUE(IniFlush(NULL));
        EXPECT_EQ(Bytes("batch.ini"), "[S]\r\na=1\r\nb=2\r\nc=3\r\nd=4\r\n");
    }
}

TEST_F(IniProfileTest, EachThreadsBatchWritesItsOwnChangesOnly)
{
    std::string file = Put("two.ini", "[S]\r\n");
    std::string other = Put("other.ini", "");
    {
        CIniWriteBatch batch;
        EXPECT_TRUE(IniWritePrivateProfileString("S", "a", "1", file.c_str()));
        std::vector<std::string> seen;
        // The worker runs to its end while the outer batch is still open, so each text it collects
        // shows what reaches the disk while a=1 is pending in the main thread.
        std::thread([&] {
            CIniWriteBatch workerBatch;
            EXPECT_TRUE(IniWritePrivateProfileString("S", "b", "2", file.c_str()));
            EXPECT_TRUE(IniWritePrivateProfileString("O", "o", "1", other.c_str()));
            // Writes both of the worker's files, but not a, which belongs to the other thread's
            // batch.
            EXPECT_TRUE(IniFlush(NULL));
            seen.push_back(Bytes("two.ini"));
            seen.push_back(Bytes("other.ini"));
            EXPECT_TRUE(IniWritePrivateProfileString("S", "c", "3", file.c_str()));
            // Flushing and forgetting the file keeps the writes the other
            // thread's batch has pending in it.
            EXPECT_FALSE(IniWritePrivateProfileString(NULL, NULL, NULL, file.c_str()));
            seen.push_back(Bytes("two.ini"));
            EXPECT_TRUE(IniWritePrivateProfileString("S", "d", "4", file.c_str()));
        }).join();
        // The first two texts follow the worker's flush, and the third follows the forget call,
        // which has written its pending c=3 as well. The key a is in none of them.
        EXPECT_EQ(seen, (std::vector<std::string>{"[S]\r\nb=2\r\n", "[O]\r\no=1\r\n", "[S]\r\nb=2\r\nc=3\r\n"}));
        // The end of the worker's batch added d, and a is still waiting for the main thread's
        // batch.
        EXPECT_EQ(Bytes("two.ini"), "[S]\r\nb=2\r\nc=3\r\nd=4\r\n");
        // Reads see every thread's writes, pending or not.
        for (const char* key : {"a", "b", "c", "d"})
            EXPECT_NE(Value(Str("S", key, "", 64, file)), "") << key;
    }
    // The pending write is applied to the file as it is now, so a comes after the worker's keys
    // although it was set before them.
    EXPECT_EQ(Bytes("two.ini"), "[S]\r\nb=2\r\nc=3\r\nd=4\r\na=1\r\n");
}

TEST_F(IniProfileTest, ABatchKeepsAnOutsideChangeMadeMeanwhile)
{
    std::string file = Put("m.ini", "[S]\r\na=0\r\n");
    {
        CIniWriteBatch batch;
        EXPECT_TRUE(IniWritePrivateProfileString("S", "a", "1", file.c_str()));
        EXPECT_TRUE(IniWritePrivateProfileString("T", "t", "1", file.c_str()));
        // The key does not exist yet, but the deletion is remembered all the same. When the
        // outside edit brings gone=1 in, the end of the batch removes it.
        EXPECT_TRUE(IniWritePrivateProfileString("S", "gone", NULL, file.c_str()));
        Edit("m.ini", "[S]\r\na=0\r\nother=2\r\ngone=1\r\n");
    }
    // The batch replays its own changes on the file it finds at its end: a is set, gone is deleted
    // and section T is added, while the outside key stays. Writing out the copy from the time of
    // the calls would have lost it.
    EXPECT_EQ(Bytes("m.ini"), "[S]\r\na=1\r\nother=2\r\n[T]\r\nt=1\r\n");
}

TEST_F(IniProfileTest, PendingWritesSurviveTheCacheLimit)
{
    std::string file = Put("keep.ini", "[S]\r\n");
    {
        CIniWriteBatch batch;
        EXPECT_TRUE(IniWritePrivateProfileString("S", "k", "1", file.c_str()));
        // Many shortcut-sized files push the cache past its limit.
        for (int i = 0; i < 150; i++) {
            std::string other = Put("f" + std::to_string(i) + ".url", "[InternetShortcut]\r\nURL=http://h/" +
                                                                        std::to_string(i) + "\r\n");
            // The read makes sure each file really enters the cache and adds to its size.
            EXPECT_EQ(Value(Str("InternetShortcut", "URL", "", 64, other)), "http://h/" + std::to_string(i));
        }
        // The pending key is read after all the other files have passed through the cache. If its
        // entry had been dropped with them, the write would be lost without an error.
        EXPECT_EQ(Value(Str("S", "k", "", 64, file)), "1");
    }
    EXPECT_EQ(Bytes("keep.ini"), "[S]\r\nk=1\r\n");
}

TEST_F(IniProfileTest, TwoThreadsReadAndWriteOneFile)
{
    std::string file = Put("th.ini", "[Settings]\r\n");
    const int kKeys = 40;
    // The workers only set this flag, and the check runs after both have been joined. One flag for
    // all the comparisons is enough, since a single wrong read fails the test.
    std::atomic<bool> failed(false);
    auto worker = [&](const std::string& prefix, const std::string& otherPrefix) {
        for (int i = 0; i < kKeys; i++) {
            std::string key = prefix + std::to_string(i);
            if (!IniWritePrivateProfileString("Settings", key.c_str(), std::to_string(i).c_str(), file.c_str()))
                failed = true;
            // What this thread wrote is there at once; what the other wrote
            // is a number or missing, never anything else.
            char buf[64];
            IniGetPrivateProfileString("Settings", key.c_str(), "", buf, sizeof buf, file.c_str());
            // The key was written by this very thread, so the read must give it at once, whatever
            // the other thread does with the file in between.
            if (std::to_string(i) != buf)
                failed = true;
            IniGetPrivateProfileString("Settings", (otherPrefix + std::to_string(i)).c_str(), "-", buf, sizeof buf,
                                       file.c_str());
            if (std::string(buf) != "-" && std::string(buf) != std::to_string(i))
                failed = true;
            // The result is not looked at, because it changes with the other thread's progress.
            // The call is there to run a section listing against the writes, and soon the section
            // no longer fits in the 64 bytes.
            IniGetPrivateProfileSection("Settings", buf, sizeof buf, file.c_str());
        }
    };
    // The prefixes are swapped, so each thread reads the keys the other one writes.
    std::thread a(worker, "main", "worker"), b(worker, "worker", "main");
    a.join();
    b.join();
    EXPECT_FALSE(failed);
    // Both threads have ended, so no key may be missing. The default of -1 comes back as
    // 4294967295 and cannot pass for one of the numbers 0 to 39.
    for (int i = 0; i < kKeys; i++) {
        EXPECT_EQ(IniGetPrivateProfileInt("Settings", ("main" + std::to_string(i)).c_str(), -1, file.c_str()), (UINT)i);
        EXPECT_EQ(IniGetPrivateProfileInt("Settings", ("worker" + std::to_string(i)).c_str(), -1, file.c_str()), (UINT)i);
    }
    // A fresh read of the file shows the same.
    IniWritePrivateProfileString(NULL, NULL, NULL, file.c_str());
    EXPECT_EQ(IniGetPrivateProfileInt("Settings", "worker39", -1, file.c_str()), 39u);
}

// ---------------------------------------------------------------------------
// A writer killed at any moment leaves the old or the new file, never a mix.

const char kCrashFileVariable[] = "KORVALO_INI_CRASH_FILE";

// Half a megabyte of one letter. The size makes a write last long enough for a kill to land inside
// it, and the single letter makes a mix of two versions show.
std::string CrashValue(char c)
{
    return std::string(512 * 1024, c);
}

// The whole file as the engine writes it when it creates it: one header and one key, with CR LF
// line ends. The comparisons after a kill are byte for byte, so this has to match exactly.
std::string CrashContent(char c)
{
    return "[S]\r\nbig=" + CrashValue(c) + "\r\n";
}

// Does not return; the process has to be killed. It starts with b because the parent has just
// written a, and it alternates because writing the same value again would leave the file
// untouched.
void RewriteForever(const std::string& file)
{
    std::string a = CrashValue('a'), b = CrashValue('b');
    for (unsigned i = 1;; i++)
        IniWritePrivateProfileString("S", "big", (i & 1) ? b.c_str() : a.c_str(), file.c_str());
}

// The child of the crash test; does nothing unless started by it.
TEST(IniCrash, DISABLED_RewriteForever)
{
    // The variable tells a child started by the crash test from a run in which someone has merely
    // enabled the disabled tests. That run skips here instead of looping for good.
    const char* file = getenv(kCrashFileVariable);
    if (!file)
        GTEST_SKIP();
    RewriteForever(file);
}

TEST_F(IniProfileTest, AKilledWriterLeavesTheOldOrTheNewFile)
{
    std::string file = P("crash.ini");
    const std::string a = CrashContent('a'), b = CrashContent('b');
    // A fixed seed, so the same sequence of delays is drawn in each run.
    std::mt19937 random(12345);
    int killedWhileWriting = 0;
#ifdef _WIN32
    const int kRounds = 6;
    char exe[MAX_PATH];
    GetModuleFileNameA(NULL, exe, MAX_PATH);
    // The program starts itself again with a filter for the one test that rewrites the file. The
    // path is quoted because it may hold blanks, and the second option is needed because a
    // disabled test does not run otherwise.
    std::string cmd = std::string("\"") + exe +
                      "\" --gtest_filter=IniCrash.DISABLED_RewriteForever --gtest_also_run_disabled_tests";
    // The child inherits the environment and finds the path of the file there.
    SetEnvironmentVariableA(kCrashFileVariable, file.c_str());
#else
    const int kRounds = 20;
#endif
    for (int round = 0; round < kRounds; round++) {
        // Every round starts from a, whichever version the last kill left. Only so does finding b
        // below prove that the new child has finished a write.
        ASSERT_TRUE(IniWritePrivateProfileString("S", "big", CrashValue('a').c_str(), file.c_str()));
#ifdef _WIN32
        // The child's own test output goes nowhere.
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
        HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                                 NULL);
        STARTUPINFOA si = {};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = si.hStdOutput = si.hStdError = nul;
        PROCESS_INFORMATION pi;
        // CreateProcessA takes the command line as a pointer to non-const characters, so it gets a
        // copy that ends in a NUL.
        std::vector<char> line(cmd.begin(), cmd.end());
        line.push_back('\0');
        BOOL started = CreateProcessA(NULL, line.data(), NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi);
        CloseHandle(nul);
        ASSERT_TRUE(started);
#else
        // The forked child goes straight into the endless loop and does not come back to the
        // test's own code.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            RewriteForever(file);
#endif
        // Once the child has written once, kill it: in odd rounds as soon as
        // its temporary file shows (in the middle of a write), else at a
        // random moment.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Bytes("crash.ini") != b && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (round & 1) {
            // Two names mean the file itself and a temporary one beside it. The loop does not
            // sleep, since the temporary file may be gone again before a sleep ends.
            while (Listing().size() < 2 && std::chrono::steady_clock::now() < deadline)
                ;
        } else {
            // Up to 30 ms, so the kills of the even rounds fall at different points, between
            // writes as well as within them.
            std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
        }
#ifdef _WIN32
        TerminateProcess(pi.hProcess, 1);
        // TerminateProcess only starts the end of the process. The file may be judged only when
        // the child is gone and can write no more.
        WaitForSingleObject(pi.hProcess, INFINITE);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
#else
        kill(pid, SIGKILL);
        // Waits until the child is really dead before the file is read, and clears its process
        // entry.
        waitpid(pid, NULL, 0);
#endif
        std::string left = Bytes("crash.ini");
        EXPECT_TRUE(left == a || left == b) << "round " << round << ": " << left.size() << " bytes";
        // Temporary files of killed writers stay; they are never read.
        for (const std::string& name : Listing()) {
            if (name != "crash.ini") {
                // Has to go before the next round. A leftover file would make the listing two
                // names long from the start, and an odd round would then kill its child without
                // waiting for a write.
                fs::remove(m_folder / name);
                killedWhileWriting++;
            }
        }
    }
    RecordProperty("KilledWhileWriting", killedWhileWriting);
    // The temporary file a killed writer left proves that a kill came in the
    // middle of a write: without one the rounds proved nothing.
    EXPECT_GT(killedWhileWriting, 0) << "no kill landed inside a write";
#ifdef _WIN32
    // The variable belongs to this process as well and would otherwise stay set for later tests
    // and the programs they start.
    SetEnvironmentVariableA(kCrashFileVariable, NULL);
#endif
}

} // namespace
