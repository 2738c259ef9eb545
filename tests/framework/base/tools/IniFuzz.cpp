// libFuzzer target for the INI engine: the input is a file's bytes, with a
// write chosen from its tail. Checks, beyond the sanitizers:
// - every listing stays inside its buffer and the counts agree with it;
// - IniReadString agrees with IniGetPrivateProfileString;
// - a key written with a plain name and value reads back as written;
// - every line a write does not touch is still in the file, in its order
//   and with its bytes;
// - what the engine holds after the write is what a fresh read of the
//   written file gives (the engine's in-memory edit equals a re-parse).
#include "base/IniProfile.h"
#include "framework/base/IniTestText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string g_folder;

void RemoveFolder()
{
    unlink((g_folder + "/f.ini").c_str());
    unlink((g_folder + "/g.ini").c_str());
    rmdir(g_folder.c_str());
}

void Check(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "IniFuzz: %s\n", what);
        abort();
    }
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    Check(f != nullptr, "cannot create the input file");
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);
    // Forget the cached copy: a rewrite within one clock tick keeps the stamp.
    IniWritePrivateProfileString(NULL, NULL, NULL, path.c_str());
}

std::string ReadFile(const std::string& path)
{
    std::string s;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return s;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

// A NUL-separated list as returned (count bytes), split.
std::vector<std::string> SplitList(const char* p, DWORD count)
{
    std::vector<std::string> out;
    const char* end = p + count;
    while (p < end) {
        size_t n = strnlen(p, end - p);
        out.emplace_back(p, n);
        p += n + 1;
    }
    return out;
}

// Calls with a guarded buffer of the given size and checks the bytes past it.
DWORD GetString(const char* app, const char* key, const char* def, DWORD size, const std::string& file,
                std::string* out)
{
    std::vector<char> buf(size + 8, '\x7F');
    DWORD n = IniGetPrivateProfileString(app, key, def, size ? buf.data() : nullptr, size, file.c_str());
    for (size_t i = size; i < buf.size(); i++)
        Check(buf[i] == '\x7F', "string result wrote past the buffer");
    if (size) {
        Check(n < size, "string count not below the buffer size");
        Check(buf[n] == '\0', "string result not terminated at the count");
    } else {
        Check(n == 0, "a zero-size buffer got a count");
    }
    if (out)
        out->assign(buf.data(), n);
    return n;
}

DWORD GetSection(const char* app, DWORD size, const std::string& file, std::string* out)
{
    std::vector<char> buf(size + 8, '\x7F');
    DWORD n = IniGetPrivateProfileSection(app, buf.data(), size, file.c_str());
    for (size_t i = size; i < buf.size(); i++)
        Check(buf[i] == '\x7F', "section result wrote past the buffer");
    if (size > 2) {
        Check(n <= size - 2, "section count too large");
        // A list that fits ends in the NUL of its last line and one more; a
        // cut one in two NULs at the end of the buffer.
        bool fits = n == 0 || buf[n - 1] == '\0', cut = n == size - 2 && buf[n + 1] == '\0';
        Check(buf[n] == '\0' && (fits || cut), "section result not double-NUL terminated");
    }
    if (out)
        out->assign(buf.data(), n);
    return n;
}

const DWORD kSizes[] = {1, 2, 3, 4, 7, 64, 70000};

// Everything a reader can see of the file, for comparing two readings.
std::string Dump(const std::string& file)
{
    std::string d, names;
    GetString(nullptr, nullptr, nullptr, 70000, file, &names);
    d += names + "|";
    std::vector<std::string> sections = SplitList(names.data(), (DWORD)names.size());
    sections.push_back("");
    size_t shown = 0;
    for (const std::string& s : sections) {
        if (++shown > 24)
            break;
        std::string dump, keys;
        GetSection(s.c_str(), 70000, file, &dump);
        GetString(s.c_str(), nullptr, "-", 70000, file, &keys);
        d += dump + "|" + keys + "|";
        size_t keysShown = 0;
        for (const std::string& k : SplitList(keys.data(), (DWORD)keys.size())) {
            if (++keysShown > 24)
                break;
            std::string v;
            GetString(s.c_str(), k.c_str(), "-", 70000, file, &v);
            d += v + "|" + std::to_string(IniGetPrivateProfileInt(s.c_str(), k.c_str(), 7, file.c_str())) + "|";
        }
    }
    return d;
}

// Reads in every buffer size; the counts must follow the full results.
void ExerciseReads(const std::string& file)
{
    std::string names;
    GetString(nullptr, nullptr, nullptr, 70000, file, &names);
    std::vector<std::string> sections = SplitList(names.data(), (DWORD)names.size());
    sections.push_back("");
    sections.push_back(" ");
    for (size_t si = 0; si < sections.size() && si < 6; si++) {
        const std::string& s = sections[si];
        std::string keys;
        GetString(s.c_str(), nullptr, nullptr, 70000, file, &keys);
        for (DWORD size : kSizes) {
            GetString(s.c_str(), nullptr, "d ", size, file, nullptr);
            GetSection(s.c_str(), size, file, nullptr);
            GetString(nullptr, nullptr, nullptr, size, file, nullptr);
        }
        std::vector<std::string> keyList = SplitList(keys.data(), (DWORD)keys.size());
        for (size_t ki = 0; ki < keyList.size() && ki < 8; ki++) {
            const std::string& k = keyList[ki];
            std::string full;
            DWORD n = GetString(s.c_str(), k.c_str(), "\x01-", 70000, file, &full);
            std::string value;
            bool found = IniReadString(s.c_str(), k.c_str(), value, file.c_str());
            // Listed names are looked up trimmed, so not every one is found;
            // a found value reads the same both ways (unless it is longer
            // than the big buffer), a missing one gives the default.
            if (!found)
                Check(full == "\x01-", "a key IniReadString misses does not read as the default");
            else if (n < 69999)
                Check(value == full, "IniReadString disagrees with the string read");
            for (DWORD size : kSizes) {
                std::string cut;
                DWORD m = GetString(s.c_str(), k.c_str(), "", size, file, &cut);
                Check(m <= n && full.compare(0, m, cut) == 0, "a cut value is not a prefix of the whole");
            }
        }
        Check(IniSectionHasContent(s.c_str(), file.c_str()) == (GetSection(s.c_str(), 70000, file, nullptr) > 0),
              "IniSectionHasContent disagrees with the section listing");
    }
}

// A plain name: no blanks at the ends, none of [ ] = ; and no control bytes.
std::string PlainName(const uint8_t* p, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; i++) {
        char c = (char)('a' + p[i] % 26);
        if (p[i] & 0x80)
            c = (char)(c - 32);
        s += c;
    }
    return s.empty() ? "k" : s;
}

bool IsBlank(char ch)
{
    unsigned char c = (unsigned char)ch;
    return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x1A;
}

// What reading a value written as v gives: leading and trailing blanks go,
// then one pair of enclosing quotes.
std::string ReadBack(const std::string& v)
{
    size_t b = 0, e = v.size();
    while (b < e && IsBlank(v[b]))
        b++;
    while (e > b && IsBlank(v[e - 1]))
        e--;
    std::string r = v.substr(b, e - b);
    if (r.size() >= 2 && (r[0] == '"' || r[0] == '\'') && r.back() == r[0])
        r = r.substr(1, r.size() - 2);
    return r;
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c + 32);
    return s;
}

// What a line names, read the engine's way: a header's name (true) or a
// key's, trimmed, cut at a NUL, lower case.
bool LineName(std::string line, std::string& name)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    size_t b = 0, e = line.size();
    while (b < e && IsBlank(line[b]))
        b++;
    while (e > b && IsBlank(line[e - 1]))
        e--;
    size_t close = line.rfind(']', e ? e - 1 : 0);
    bool header = b < e && line[b] == '[' && close != std::string::npos && close > b;
    size_t nb = header ? b + 1 : b, ne = header ? close : std::min(e, line.find('=', b));
    while (nb < ne && IsBlank(line[nb]))
        nb++;
    while (ne > nb && IsBlank(line[ne - 1]))
        ne--;
    name = Lower(line.substr(nb, ne - nb));
    name = name.substr(0, name.find('\0'));
    return header;
}

enum class Touch { Key, Section };

// Every line of `before` but those of the key (in any section) or of the
// sections of the name must be found in `after`, in order, each starting
// a line. Unicode files are converted on reading, so their bytes are not
// compared.
void CheckKept(const std::string& before, const std::string& after, Touch touch, const std::string& name)
{
    if (before.compare(0, 3, "\xEF\xBB\xBF") == 0 || before.compare(0, 2, "\xFF\xFE") == 0 ||
        before.compare(0, 2, "\xFE\xFF") == 0)
        return;
    std::string want = Lower(name), got;
    bool inSection = false;
    size_t pos = 0;
    for (const std::string& line : Lines(before)) {
        bool header = LineName(line, got);
        if (header)
            inSection = got == want;
        bool touched = touch == Touch::Key ? !header && got == want : inSection;
        if (touched)
            continue;
        size_t at = after.find(line, pos);
        while (at != std::string::npos && at > 0 && after[at - 1] != '\r' && after[at - 1] != '\n')
            at = after.find(line, at + 1);
        if (at == std::string::npos) {
            fprintf(stderr, "line %s\nbefore: %s\nafter:  %s\n", Printable(line).c_str(), Printable(before).c_str(),
                    Printable(after).c_str());
            Check(false, "a line the write did not touch is gone or out of order");
        }
        pos = at + line.size();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_folder.empty()) {
        // In memory where there is such a file system: every write syncs.
        char shm[] = "/dev/shm/kvinifuzz-XXXXXX", tmp[] = "/tmp/kvinifuzz-XXXXXX";
        const char* made = mkdtemp(shm);
        if (!made)
            made = mkdtemp(tmp);
        Check(made != nullptr, "cannot make a folder");
        g_folder = made;
        atexit(RemoveFolder);
    }
    std::string file = g_folder + "/f.ini", copy = g_folder + "/g.ini";

    // The last 8 bytes, when there are enough, choose the write.
    uint8_t choice[8] = {};
    size_t body = size;
    if (size >= 16) {
        body = size - 8;
        memcpy(choice, data + body, 8);
    }
    WriteFile(file, data, body);
    ExerciseReads(file);

    std::string names;
    GetString(nullptr, nullptr, nullptr, 70000, file, &names);
    std::vector<std::string> sections = SplitList(names.data(), (DWORD)names.size());
    std::string section = (choice[0] & 1) && !sections.empty() ? sections[choice[1] % sections.size()]
                                                               : PlainName(choice + 1, 1 + choice[2] % 3);
    std::string key = PlainName(choice + 3, 1 + choice[4] % 4);
    // The value: input bytes without line ends or NULs (a NUL would end it).
    std::string value;
    for (size_t i = 0; i < body && value.size() < (size_t)(choice[5] % 40); i++) {
        char c = (char)data[(i * 7 + choice[6]) % body];
        if (c != '\r' && c != '\n' && c != '\0')
            value += c;
    }
    BOOL ok = TRUE;
    std::string before = ReadFile(file);
    switch (choice[7] % 4) {
    case 0:
        ok = IniWritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), file.c_str());
        break;
    case 1:
        ok = IniWritePrivateProfileString(section.c_str(), key.c_str(), nullptr, file.c_str());
        break;
    case 2:
        ok = IniWritePrivateProfileString(section.c_str(), nullptr, nullptr, file.c_str());
        break;
    case 3: {
        std::string strings = key + "=" + value + std::string(1, '\0') + "x=1" + std::string(1, '\0');
        strings += '\0';
        ok = IniWritePrivateProfileSection(section.c_str(), strings.data(), file.c_str());
        break;
    }
    }
    Check(ok, "a write failed");
    CheckKept(before, ReadFile(file), choice[7] % 4 < 2 ? Touch::Key : Touch::Section, choice[7] % 4 < 2 ? key : section);

    // A key written to a listed section reads back.
    GetString(nullptr, nullptr, nullptr, 70000, file, &names);
    sections = SplitList(names.data(), (DWORD)names.size());
    if (!sections.empty())
        section = sections[choice[1] % sections.size()];
    before = ReadFile(file);
    ok = IniWritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), file.c_str());
    Check(ok, "a write failed");
    CheckKept(before, ReadFile(file), Touch::Key, key);
    std::string got;
    IniReadString(section.c_str(), key.c_str(), got, file.c_str());
    if (got != ReadBack(value)) {
        fprintf(stderr, "[%s] %s=%s read back as %s\n", Printable(section).c_str(), key.c_str(),
                Printable(value).c_str(), Printable(got).c_str());
        Check(false, "a written value does not read back");
    }

    // The same bytes read fresh under another name must show the same.
    std::string written = ReadFile(file);
    WriteFile(copy, (const uint8_t*)written.data(), written.size());
    std::string held = Dump(file), fresh = Dump(copy);
    if (held != fresh) {
        fprintf(stderr, "held:  %s\nfresh: %s\n", Printable(held).c_str(), Printable(fresh).c_str());
        Check(false, "the engine's copy differs from a fresh read of the written file");
    }
    return 0;
}
