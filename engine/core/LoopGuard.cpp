#include "engine/core/LoopGuard.h"

#include <vector>

namespace kvengine {

const wchar_t kLoopGuardCall[] = L"__korvaloLoopGuard";
const wchar_t kVBScriptLoopGuardCall[] = L"korvaloLoopGuard";
const char kLoopGuardPrelude[] = "var __korvaloLoopTurns = 0;";

namespace {

const char kGuard[] = "(--__korvaloLoopTurns>0||(__korvaloLoopTurns=__korvaloLoopGuard()))";
const char kVbGuard[] = ": korvaloLoopGuard";

template <class S>
class Guarder {
public:
    using C = typename S::value_type;
    explicit Guarder(const S& code) : m_s(code) {}

    // False when the text cannot be followed.
    bool Run()
    {
        while (m_i < m_s.size()) {
            C c = m_s[m_i];
            if (c == '\n' || c == '\r') {
                m_bLineStart = true;
                ++m_i;
                continue;
            }
            // (In UTF-16 text the no-break space and the byte-order mark are blanks too.)
            if (c == ' ' || c == '\t' || c == '\f' || c == '\v' || (unsigned)c == 0xA0 || (unsigned)c == 0xFEFF) {
                ++m_i;
                continue;
            }
            if (c == '/' && At(1) == '/') {
                SkipLine();
                continue;
            }
            if (c == '/' && At(1) == '*') {
                if (!SkipBlockComment())
                    return false;
                continue;
            }
            // The HTML comment marks that script blocks carry count as line comments.
            if (c == '<' && At(1) == '!' && At(2) == '-' && At(3) == '-') {
                SkipLine();
                continue;
            }
            if (m_bLineStart && c == '-' && At(1) == '-' && At(2) == '>') {
                SkipLine();
                continue;
            }
            m_bLineStart = false;
            if (c == '"' || c == '\'') {
                if (!SkipString(c))
                    return false;
                Token(Kind::Value);
                continue;
            }
            if (c == '/') {
                if (RegexMayFollow()) {
                    if (!SkipRegex())
                        return false;
                    Token(Kind::Value);
                } else {
                    ++m_i;
                    Token(Kind::Punct, '/');
                }
                continue;
            }
            if (IsDigit(c) || (c == '.' && IsDigit(At(1)))) {
                SkipNumber();
                Token(Kind::Value);
                continue;
            }
            if (IsWordChar(c)) {
                size_t b = m_i;
                while (m_i < m_s.size() && IsWordChar(m_s[m_i]))
                    ++m_i;
                Word(b, m_i);
                continue;
            }
            if (!Punct(c))
                return false;
        }
        if (!m_stack.empty())
            return false;
        m_out.append(m_s, m_copied, S::npos);
        return true;
    }

    const S& Result() const { return m_out; }
    bool Changed() const { return m_bChanged; }

private:
    enum class Kind { None, Value, Word, Punct };
    enum class Open { Paren, CondParen, ForParen, Bracket, Brace };
    struct Frame {
        Open open;
        bool bSemicolon = false;  // a for's first ';' seen
    };

    C At(size_t k) const { return m_i + k < m_s.size() ? m_s[m_i + k] : C(0); }
    static bool IsDigit(C c) { return c >= '0' && c <= '9'; }
    static bool IsWordChar(C c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_' || c == '$' ||
               c == '\\' || (unsigned)c >= 0x80;
    }

    void Token(Kind kind, int punct = 0)
    {
        m_last = kind;
        m_lastPunct = punct;
        m_lastWord.clear();
        m_pending = Pending::None;
    }

    void SkipLine()
    {
        while (m_i < m_s.size() && m_s[m_i] != '\n' && m_s[m_i] != '\r')
            ++m_i;
    }
    bool SkipBlockComment()
    {
        for (m_i += 2; m_i + 1 < m_s.size(); ++m_i) {
            if (m_s[m_i] == '\n' || m_s[m_i] == '\r')
                m_bLineStart = true;
            if (m_s[m_i] == '*' && m_s[m_i + 1] == '/') {
                m_i += 2;
                return true;
            }
        }
        return false;
    }
    bool SkipString(C quote)
    {
        for (++m_i; m_i < m_s.size(); ++m_i) {
            C c = m_s[m_i];
            if (c == '\\') {
                ++m_i;  // an escape, a line continuation among them
                if (m_i < m_s.size() && m_s[m_i] == '\r' && At(1) == '\n')
                    ++m_i;
            } else if (c == quote) {
                ++m_i;
                return true;
            } else if (c == '\n' || c == '\r') {
                return false;
            }
        }
        return false;
    }
    bool SkipRegex()
    {
        bool bClass = false;
        for (++m_i; m_i < m_s.size(); ++m_i) {
            C c = m_s[m_i];
            if (c == '\\') {
                ++m_i;
                if (m_i < m_s.size() && (m_s[m_i] == '\n' || m_s[m_i] == '\r'))
                    return false;
            } else if (c == '\n' || c == '\r') {
                return false;
            } else if (c == '[') {
                bClass = true;
            } else if (c == ']') {
                bClass = false;
            } else if (c == '/' && !bClass) {
                ++m_i;
                while (m_i < m_s.size() && IsWordChar(m_s[m_i]))
                    ++m_i;  // flags
                return true;
            }
        }
        return false;
    }
    void SkipNumber()
    {
        while (m_i < m_s.size()) {
            C c = m_s[m_i];
            if ((c == 'e' || c == 'E') && (At(1) == '+' || At(1) == '-') && !IsHex()) {
                m_i += 2;
            } else if (IsWordChar(c) || c == '.') {
                ++m_i;
            } else {
                break;
            }
        }
    }
    // Inside a hexadecimal number an 'e' is a digit.
    bool IsHex() const
    {
        size_t b = m_i;
        while (b > 0 && (IsWordChar(m_s[b - 1]) || m_s[b - 1] == '.'))
            --b;
        return b + 1 < m_s.size() && m_s[b] == '0' && (m_s[b + 1] == 'x' || m_s[b + 1] == 'X');
    }

    bool WordIs(size_t b, size_t e, const char* w) const
    {
        size_t n = 0;
        for (; w[n]; ++n)
            if (b + n >= e || m_s[b + n] != (C)w[n])
                return false;
        return b + n == e;
    }
    bool LastWordIs(const char* w) const
    {
        size_t n = 0;
        for (; w[n]; ++n)
            if (n >= m_lastWord.size() || m_lastWord[n] != (C)w[n])
                return false;
        return n == m_lastWord.size();
    }

    // A '/' starts a pattern where no value stands before it.
    bool RegexMayFollow() const
    {
        switch (m_last) {
        case Kind::None:
            return true;
        case Kind::Value:
            return false;
        case Kind::Word:
            for (const char* w : {"return", "typeof", "instanceof", "in", "new", "delete", "void", "throw", "case",
                                  "do", "else"})
                if (LastWordIs(w))
                    return true;
            return false;
        case Kind::Punct:
            if (m_lastPunct == ']' || m_lastPunct == '+' + 256 || m_lastPunct == '-' + 256)
                return false;
            if (m_lastPunct == ')')
                return m_bCondClosed;  // if (...) /x/.test(s)
            return true;  // '}' ends a block more often than an object before a division
        }
        return true;
    }

    void Word(size_t b, size_t e)
    {
        bool bProperty = m_last == Kind::Punct && m_lastPunct == '.';
        m_pending = Pending::None;
        if (!bProperty) {
            if (WordIs(b, e, "while"))
                m_pending = Pending::While;
            else if (WordIs(b, e, "for"))
                m_pending = Pending::For;
            else if (WordIs(b, e, "if") || WordIs(b, e, "with"))
                m_pending = Pending::Cond;
        }
        m_last = Kind::Word;
        m_lastPunct = 0;
        m_lastWord = m_s.substr(b, e - b);
    }

    void Insert(const char* text)
    {
        m_out.append(m_s, m_copied, m_i - m_copied);
        m_copied = m_i;
        for (const char* p = text; *p; ++p)
            m_out += (C)*p;
        m_bChanged = true;
    }

    // Where the next token starts, past blanks and comments.
    C NextSignificant() const
    {
        size_t i = m_i;
        while (i < m_s.size()) {
            C c = m_s[i];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++i;
            } else if (c == '/' && i + 1 < m_s.size() && m_s[i + 1] == '/') {
                while (i < m_s.size() && m_s[i] != '\n' && m_s[i] != '\r')
                    ++i;
            } else if (c == '/' && i + 1 < m_s.size() && m_s[i + 1] == '*') {
                size_t end = i + 2;
                while (end + 1 < m_s.size() && !(m_s[end] == '*' && m_s[end + 1] == '/'))
                    ++end;
                i = end + 2;
            } else {
                return c;
            }
        }
        return 0;
    }

    bool Punct(C c)
    {
        Pending pending = m_pending;
        m_pending = Pending::None;
        ++m_i;  // past the character; an insertion goes right after it
        int code = (int)c;
        if ((c == '+' || c == '-') && At(0) == c) {
            ++m_i;
            code = c + 256;  // ++ and --
        }
        bool bCondClosed = false;
        switch (c) {
        case '(':
            if (pending == Pending::While) {
                m_stack.push_back({Open::CondParen});
                Insert(kGuard);
                Insert(",");
            } else if (pending == Pending::For) {
                m_stack.push_back({Open::ForParen});
            } else {
                m_stack.push_back({pending == Pending::Cond ? Open::CondParen : Open::Paren});
            }
            break;
        case '[':
            m_stack.push_back({Open::Bracket});
            break;
        case '{':
            m_stack.push_back({Open::Brace});
            break;
        case ')':
            if (m_stack.empty() || (m_stack.back().open != Open::Paren && m_stack.back().open != Open::CondParen &&
                                    m_stack.back().open != Open::ForParen))
                return false;
            bCondClosed = m_stack.back().open != Open::Paren;
            m_stack.pop_back();
            break;
        case ']':
            if (m_stack.empty() || m_stack.back().open != Open::Bracket)
                return false;
            m_stack.pop_back();
            break;
        case '}':
            if (m_stack.empty() || m_stack.back().open != Open::Brace)
                return false;
            m_stack.pop_back();
            break;
        case ';':
            if (!m_stack.empty() && m_stack.back().open == Open::ForParen && !m_stack.back().bSemicolon) {
                m_stack.back().bSemicolon = true;
                if (NextSignificant() == ';') {
                    Insert(kGuard);
                } else {
                    Insert(kGuard);
                    Insert(",");
                }
            }
            break;
        default:
            if (code < 32 && c != 0)
                return false;
            break;
        }
        m_last = Kind::Punct;
        m_lastPunct = code;
        m_lastWord.clear();
        m_bCondClosed = bCondClosed;
        return true;
    }

    enum class Pending { None, While, For, Cond };

    const S& m_s;
    size_t m_i = 0;
    size_t m_copied = 0;
    S m_out;
    bool m_bChanged = false;
    bool m_bLineStart = true;
    Kind m_last = Kind::None;
    int m_lastPunct = 0;
    S m_lastWord;
    bool m_bCondClosed = false;
    Pending m_pending = Pending::None;
    std::vector<Frame> m_stack;
};

template <class S>
S Guard(const S& code)
{
    Guarder<S> g(code);
    if (!g.Run() || !g.Changed())
        return code;
    return g.Result();
}

}  // namespace

namespace {

template <class S>
bool IsVbWordChar(typename S::value_type c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           (unsigned)c >= 0x80;
}

template <class S>
bool WordIsNoCase(const S& s, size_t b, size_t e, const char* w)
{
    size_t n = 0;
    for (; w[n]; ++n) {
        if (b + n >= e)
            return false;
        auto c = s[b + n];
        if (c >= 'A' && c <= 'Z')
            c = (typename S::value_type)(c - 'A' + 'a');
        if (c != (typename S::value_type)w[n])
            return false;
    }
    return b + n == e;
}

// VBScript: a call of the guard at the start of the body of every Do and
// While loop (For loops count to their end). Statements split at line ends
// (not continued by " _") and at ':'; strings double their quotes; comments
// run from ' or Rem to the line's end.
template <class S>
S GuardVb(const S& s)
{
    using C = typename S::value_type;
    S out;
    size_t copied = 0;
    bool bChanged = false;
    bool bStatementStart = true;
    bool bInHeader = false;  // between a loop's keyword and its statement's end
    size_t i = 0;
    auto insertAt = [&](size_t at) {
        out.append(s, copied, at - copied);
        copied = at;
        for (const char* p = kVbGuard; *p; ++p)
            out += (C)*p;
        bChanged = true;
        bInHeader = false;
    };
    while (i < s.size()) {
        C c = s[i];
        if (c == '\n' || c == '\r' || c == ':') {
            if (bInHeader)
                insertAt(i);
            bStatementStart = true;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (c == '_' && (i + 1 >= s.size() || s[i + 1] == '\n' || s[i + 1] == '\r' || s[i + 1] == ' ' ||
                         s[i + 1] == '\t')) {
            // A line continued: the statement goes on past the line's end.
            size_t j = i + 1;
            while (j < s.size() && (s[j] == ' ' || s[j] == '\t'))
                ++j;
            if (j >= s.size() || s[j] == '\n' || s[j] == '\r') {
                if (j < s.size() && s[j] == '\r' && j + 1 < s.size() && s[j + 1] == '\n')
                    ++j;
                i = j + 1;
                continue;
            }
        }
        if (c == '\'') {
            if (bInHeader)
                insertAt(i);
            while (i < s.size() && s[i] != '\n' && s[i] != '\r')
                ++i;
            continue;
        }
        if (c == '"') {
            for (++i; i < s.size(); ++i) {
                if (s[i] == '"') {
                    if (i + 1 < s.size() && s[i + 1] == '"') {
                        ++i;
                        continue;
                    }
                    break;
                }
                if (s[i] == '\n' || s[i] == '\r')
                    return s;  // an open string: the engine reports it
            }
            if (i >= s.size())
                return s;
            ++i;
            bStatementStart = false;
            continue;
        }
        if (IsVbWordChar<S>(c)) {
            size_t b = i;
            while (i < s.size() && IsVbWordChar<S>(s[i]))
                ++i;
            if (WordIsNoCase(s, b, i, "rem") && (bStatementStart || bInHeader)) {
                if (bInHeader)
                    insertAt(b);
                while (i < s.size() && s[i] != '\n' && s[i] != '\r')
                    ++i;
                continue;
            }
            if (bStatementStart && (WordIsNoCase(s, b, i, "do") || WordIsNoCase(s, b, i, "while")))
                bInHeader = true;
            // A statement may follow Then or Else on the same line.
            bStatementStart = WordIsNoCase(s, b, i, "then") || WordIsNoCase(s, b, i, "else");
            continue;
        }
        bStatementStart = false;
        ++i;
    }
    if (bInHeader)
        insertAt(s.size());
    if (!bChanged)
        return s;
    out.append(s, copied, S::npos);
    return out;
}

}  // namespace

std::string GuardLoops(const std::string& code)
{
    return Guard(code);
}

std::wstring GuardLoops(const std::wstring& code)
{
    return Guard(code);
}

std::string GuardVBScriptLoops(const std::string& code)
{
    return GuardVb(code);
}

std::wstring GuardVBScriptLoops(const std::wstring& code)
{
    return GuardVb(code);
}

}  // namespace kvengine
