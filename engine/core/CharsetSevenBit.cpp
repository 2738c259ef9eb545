// The seven-bit charsets of the East Asian double-byte sets: escape and shift
// sequences switch between ASCII and a set whose characters are byte pairs
// 0x21-0x7E, which are the EUC pairs with the high bits cleared.

#include "engine/core/Charset.h"

namespace kvengine {

namespace {

bool In(unsigned char c, unsigned lo, unsigned hi)
{
    return c >= lo && c <= hi;
}

bool StartsWith(std::string_view s, size_t at, std::string_view prefix)
{
    return s.size() - at >= prefix.size() && s.compare(at, prefix.size(), prefix) == 0;
}

// Collects runs of double-byte characters for the EUC decoder; what is
// decoded here goes out between the runs, in order.
class CEucRuns {
public:
    CEucRuns(const EucDecoder& euc, std::string& out) : m_euc(euc), m_out(out) { m_out.clear(); }

    void Pair(unsigned char a, unsigned char b)
    {
        m_run += (char)(a | 0x80);
        m_run += (char)(b | 0x80);
        ++m_nChars;
    }
    void Triple(unsigned char a, unsigned char b)
    {
        m_run += '\x8F';
        Pair(a, b);
    }
    void Char(uint32_t cp)
    {
        Flush();
        AppendUtf8(m_out, cp);
    }
    void Bad() { Char(0xFFFD); }
    bool Finish()
    {
        Flush();
        return m_ok;
    }

private:
    void Flush()
    {
        if (m_run.empty())
            return;
        size_t before = m_out.size();
        if (!m_euc || !m_euc(m_run, m_out)) {
            m_ok = false;
            m_out.resize(before);
            for (size_t i = 0; i < m_nChars; ++i)
                AppendUtf8(m_out, 0xFFFD);
        }
        m_run.clear();
        m_nChars = 0;
    }

    const EucDecoder& m_euc;
    std::string& m_out;
    std::string m_run;
    size_t m_nChars = 0;
    bool m_ok = true;
};

// A double-byte character at b[i] of the seven-bit form: a lead without its
// trail (the next byte is then read anew) or cut off at the end is one U+FFFD.
size_t TakePair(std::string_view b, size_t i, unsigned trailMax, CEucRuns& runs, bool bTriple = false)
{
    if (i + 1 < b.size() && In((unsigned char)b[i + 1], 0x21, trailMax)) {
        if (bTriple)
            runs.Triple((unsigned char)b[i], (unsigned char)b[i + 1]);
        else
            runs.Pair((unsigned char)b[i], (unsigned char)b[i + 1]);
        return 2;
    }
    runs.Bad();
    return 1;
}

}  // namespace

bool DecodeIso2022Jp(std::string_view b, const EucDecoder& euc, std::string& out)
{
    enum class Set { Ascii, Roman, Katakana, Jis0208, Jis0212 };
    struct Escape {
        const char* seq;
        Set set;
    };
    static const Escape kEscapes[] = {
        {"(B", Set::Ascii}, {"(J", Set::Roman}, {"(I", Set::Katakana},
        {"$@", Set::Jis0208}, {"$B", Set::Jis0208}, {"$(D", Set::Jis0212},
    };
    CEucRuns runs(euc, out);
    Set set = Set::Ascii;
    size_t i = 0;
    while (i < b.size()) {
        unsigned char c = (unsigned char)b[i];
        if (c == 0x1B) {
            size_t len = 0;
            for (const Escape& e : kEscapes) {
                if (StartsWith(b, i + 1, e.seq)) {
                    set = e.set;
                    len = 1 + std::char_traits<char>::length(e.seq);
                    break;
                }
            }
            if (!len) {
                runs.Bad();
                len = 1;
            }
            i += len;
            continue;
        }
        if (c >= 0x80) {
            runs.Bad();
            ++i;
            continue;
        }
        if ((set == Set::Jis0208 || set == Set::Jis0212) && In(c, 0x21, 0x7E)) {
            i += TakePair(b, i, 0x7E, runs, set == Set::Jis0212);
            continue;
        }
        // Controls and blanks pass in every set.
        if (set == Set::Katakana && In(c, 0x21, 0x5F))
            runs.Char(0xFF61 + (c - 0x21u));
        else if (set == Set::Katakana && In(c, 0x60, 0x7E))
            runs.Bad();
        else if (set == Set::Roman && c == 0x5C)
            runs.Char(0x00A5);
        else if (set == Set::Roman && c == 0x7E)
            runs.Char(0x203E);
        else
            runs.Char(c);
        ++i;
    }
    return runs.Finish();
}

bool DecodeIso2022Kr(std::string_view b, const EucDecoder& euc, std::string& out)
{
    CEucRuns runs(euc, out);
    bool shifted = false;
    size_t i = 0;
    while (i < b.size()) {
        unsigned char c = (unsigned char)b[i];
        if (c == 0x1B) {
            // The designator of KS X 1001 says what SO means; it shows no character.
            if (StartsWith(b, i + 1, "$)C")) {
                i += 4;
            } else {
                runs.Bad();
                ++i;
            }
            continue;
        }
        if (c == 0x0E || c == 0x0F) {
            shifted = c == 0x0E;
            ++i;
            continue;
        }
        if (c >= 0x80) {
            runs.Bad();
            ++i;
            continue;
        }
        if (shifted && In(c, 0x21, 0x7E)) {
            i += TakePair(b, i, 0x7E, runs);
            continue;
        }
        // Every line starts in ASCII.
        if (c == '\n' || c == '\r')
            shifted = false;
        runs.Char(c);
        ++i;
    }
    return runs.Finish();
}

bool DecodeHzGb2312(std::string_view b, const EucDecoder& euc, std::string& out)
{
    CEucRuns runs(euc, out);
    bool gb = false;
    size_t i = 0;
    while (i < b.size()) {
        unsigned char c = (unsigned char)b[i];
        if (c == '~') {
            // "~~" a tilde, "~{" and "~}" switch sets, "~" at a line's end joins the lines.
            size_t len = 0;
            if (StartsWith(b, i + 1, "~")) {
                runs.Char('~');
                len = 2;
            } else if (StartsWith(b, i + 1, "{") || StartsWith(b, i + 1, "}")) {
                gb = b[i + 1] == '{';
                len = 2;
            } else if (StartsWith(b, i + 1, "\n")) {
                len = 2;
            } else if (StartsWith(b, i + 1, "\r\n")) {
                len = 3;
            } else {
                runs.Bad();
                len = 1;
            }
            i += len;
            continue;
        }
        if (c >= 0x80) {
            runs.Bad();
            ++i;
            continue;
        }
        if (gb && In(c, 0x21, 0x7D)) {
            i += TakePair(b, i, 0x7E, runs);
            continue;
        }
        runs.Char(c);
        ++i;
    }
    return runs.Finish();
}

}  // namespace kvengine
