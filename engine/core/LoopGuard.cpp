/*
 * Splices guard calls into JScript and VBScript source text without building a syntax tree. For
 * JScript, Guarder walks the text once, keeping a stack of open brackets and a few expectations
 * that last one token (a '(' after while, a '{' after a parameter list), and Guard hands back the
 * source unchanged when that walk fails or inserts nothing. Unguard takes the splices out again by
 * their exact spelling, so the literals below bind the two together. GuardVb does its work in one
 * function whose flags are reset where a statement ends. The public functions pick the narrow or
 * wide instantiation, and no state outlives a call.
 */
#include "engine/core/LoopGuard.h"

#include <vector>

namespace kvengine {

// The literals below spell these names out again, and GuardVb repeats the VBScript one in its
// insertions and, in lower case, in IsVbGuardName. A change of name has to be made in all of those
// places.
const char kLoopGuardName[] = "__korvaloGuard";
const char kLoopCounterName[] = "__korvaloCount";
const char kVBScriptLoopGuardName[] = "korvaloGuard";

namespace {

// In a loop's condition, and first in a function's body: the count runs
// down inline, and only every kLoopGuardStride turns is the guard called.
const char kLoopCall[] = "(--__korvaloCount>0||__korvaloGuard())";
// Ends with ';' because it stands as a statement of its own at the start of a body, while
// kLoopCall is an expression that a comma joins to the loop's condition.
const char kEntryCall[] = "(--__korvaloCount>0||__korvaloGuard(0));";
// VBScript's, after a loop's or procedure's first statement: past its time
// the script resumes after no error more, and the guard fails.
const char kVbGuard[] = ": If korvaloGuard.o Then: On Error GoTo 0: korvaloGuard.g: End If";
// Around the object of a with statement: the host gives it the guard as an
// own property that cannot change, so that the object hides no other.
const char kWithOpen[] = "__korvaloGuard.w((";
// The doubled '(' of the opening and the first ')' here keep a comma expression one argument:
// with(a,b) becomes with(__korvaloGuard.w((a,b),__korvaloGuard)).
const char kWithClose[] = "),__korvaloGuard)";
// The page's own identifiers of the guard's name get this behind them.
const char kRenamed[] = "$p";
// VBScript names cannot hold a '$', hence a suffix of its own.
const char kVbRenamed[] = "_p";

// Output is built lazily: m_i is the read position and m_copied marks how much of the source has
// already gone to m_out. Insert copies the stretch between them and then adds its text, so source
// characters are passed on as they were. An object serves for one Run.
template <class S>
class Guarder {
public:
    using C = typename S::value_type;
    // Keeps only a reference, so the text must outlive the object.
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
            // Comments have to be ruled out before the test for a pattern below, or "//" would be
            // read as the start of one.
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
            // "-->" counts as a comment only where nothing but blanks and comments stand before it
            // on the line; elsewhere, as in "n-->0", it is a decrement and a comparison.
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
            // Comes before the word test because IsWordChar accepts digits too; otherwise 12 would
            // be taken for a name and a '/' after it judged as after a word.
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
        // A bracket left open means the scan lost its way or the script is broken, and in both
        // cases Guard drops the partial output.
        if (!m_stack.empty())
            return false;
        m_out.append(m_s, m_copied, S::npos);
        return true;
    }

    const S& Result() const { return m_out; }
    bool Changed() const { return m_bChanged; }

private:
    enum class Kind { None, Value, Word, Punct };
    // What a bracket was opened for decides what its closing means: whether a pattern may follow,
    // whether a function body comes next, or whether the with wrapper has to be closed.
    enum class Open { Paren, CondParen, ForParen, FuncParen, WithParen, Bracket, Brace };
    struct Frame {
        Open open;
        bool bSemicolon = false;  // a for's first ';' seen
    };

    // Gives 0 past the end, so lookahead needs no bounds check of its own.
    C At(size_t k) const { return m_i + k < m_s.size() ? m_s[m_i + k] : C(0); }
    static bool IsDigit(C c) { return c >= '0' && c <= '9'; }
    // The backslash is there for names written with Unicode escapes. Negative narrow characters
    // turn into large unsigned values, so bytes of UTF-8 sequences count as parts of words.
    // Unguard has to split words by the same set.
    static bool IsWordChar(C c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_' || c == '$' ||
               c == '\\' || (unsigned)c >= 0x80;
    }

    // Records a finished token that is neither a word nor handled by Punct, and drops all
    // expectations, since each holds for the very next token only.
    void Token(Kind kind, int punct = 0)
    {
        m_last = kind;
        m_lastPunct = punct;
        m_lastWord.clear();
        m_pending = Pending::None;
        m_function = 0;
        m_bBodyNext = false;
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
                // A continued line may end in CR LF; without this step the LF would look like an
                // unescaped line end and fail the string.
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
                // Inside a class a '/' does not end the pattern: /[/]/ runs to its third slash.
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
            // A sign belongs to the number only after a decimal exponent. 1e+5 is taken whole, but
            // in 0xE+1 the number stops after 0xE and the '+' is an operator.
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
        // Walks back from m_i to the number's first character to look for 0x. It is called in the
        // middle of a number, before m_i has moved past it.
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
            // After these words an operand is expected, so '/' opens a pattern. Other words are
            // taken as values, and the '/' after them as a division.
            for (const char* w : {"return", "typeof", "instanceof", "in", "new", "delete", "void", "throw", "case",
                                  "do", "else"})
                if (LastWordIs(w))
                    return true;
            return false;
        case Kind::Punct:
            // After "]", "++" or "--" a '/' divides. The 256 is the mark that Punct adds to
            // doubled signs.
            if (m_lastPunct == ']' || m_lastPunct == '+' + 256 || m_lastPunct == '-' + 256)
                return false;
            if (m_lastPunct == ')')
                return m_bCondClosed;  // if (...) /x/.test(s)
            return true;  // '}' ends a block more often than an object before a division
        }
        return true;
    }

    // The guard's or its count's name with "$p" after it none or more times.
    bool IsGuardName(size_t b, size_t e) const
    {
        size_t n = sizeof(kLoopGuardName) - 1;
        static_assert(sizeof(kLoopGuardName) == sizeof(kLoopCounterName), "the renaming below takes one length");
        if (e - b < n)
            return false;
        bool bGuard = true, bCounter = true;
        for (size_t k = 0; k < n; ++k) {
            bGuard = bGuard && m_s[b + k] == (C)kLoopGuardName[k];
            bCounter = bCounter && m_s[b + k] == (C)kLoopCounterName[k];
        }
        if (!bGuard && !bCounter)
            return false;
        // Names already renamed are matched as well, so they get one more suffix: __korvaloGuard
        // becomes __korvaloGuard$p, and a page's own __korvaloGuard$p becomes __korvaloGuard$p$p.
        // Distinct names stay distinct, and Unguard can take off exactly one.
        for (b += n; b < e; b += 2)
            if (e - b < 2 || m_s[b] != (C)kRenamed[0] || m_s[b + 1] != (C)kRenamed[1])
                return false;
        return true;
    }

    void Word(size_t b, size_t e)
    {
        // Read before m_last is overwritten below. A name after '.' is a property: it can neither
        // hide a global nor act as a keyword, so a.while(x) gets no guard.
        bool bProperty = m_last == Kind::Punct && m_lastPunct == '.';
        m_pending = Pending::None;
        m_bBodyNext = false;
        // The value is taken and cleared first, so that "function" followed by a name moves from 1
        // to 2 and a further word leaves it at 0. Both 1 and 2 let the next '(' open a parameter
        // list, which covers anonymous functions.
        int function = m_function;
        m_function = 0;
        // A page's own variable of the guard's name would hide the guard: it becomes another name.
        if (!bProperty && IsGuardName(b, e))
            Insert(kRenamed);
        if (!bProperty && WordIs(b, e, "function"))
            m_function = 1;
        else if (function == 1)
            m_function = 2;  // its name
        if (!bProperty) {
            if (WordIs(b, e, "while"))
                m_pending = Pending::While;
            else if (WordIs(b, e, "for"))
                m_pending = Pending::For;
            else if (WordIs(b, e, "with"))
                m_pending = Pending::With;
            else if (WordIs(b, e, "if"))
                m_pending = Pending::Cond;
        }
        m_last = Kind::Word;
        m_lastPunct = 0;
        m_lastWord = m_s.substr(b, e - b);
    }

    void Insert(const char* text)
    {
        // Works at m_i, so callers place the cursor first. Two calls in a row simply join their
        // texts, because the second finds nothing left to copy.
        m_out.append(m_s, m_copied, m_i - m_copied);
        m_copied = m_i;
        for (const char* p = text; *p; ++p)
            m_out += (C)*p;
        m_bChanged = true;
    }

    // Where the next token starts, past blanks and comments.
    C NextSignificant() const
    {
        // Looks ahead with an index of its own and leaves m_i alone. An unclosed comment pushes i
        // past the end and gives 0.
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
        // Expectations are taken into locals and cleared at once, so a case below acts on them
        // only if this character directly follows the word or ')' that set them.
        Pending pending = m_pending;
        m_pending = Pending::None;
        int function = m_function;
        m_function = 0;
        bool bBody = m_bBodyNext;
        m_bBodyNext = false;
        ++m_i;  // past the character; an insertion goes right after it
        int code = (int)c;
        if ((c == '+' || c == '-') && At(0) == c) {
            ++m_i;
            // '+' is 43, so "++" becomes 299. Characters from 0x80 up are word characters and
            // never get here, so the sum cannot be mistaken for a single character. The switch
            // still runs on c and sends both signs to the default case.
            code = c + 256;  // ++ and --
        }
        bool bCondClosed = false;
        switch (c) {
        case '(':
            if (pending == Pending::While) {
                // "while(i<3)" becomes "while((--__korvaloCount>0||__korvaloGuard()),i<3)". The
                // while that closes a do loop takes the same path.
                m_stack.push_back({Open::CondParen});
                Insert(kLoopCall);
                Insert(",");
            } else if (pending == Pending::With) {
                m_stack.push_back({Open::WithParen});
                Insert(kWithOpen);
            } else if (function) {
                m_stack.push_back({Open::FuncParen});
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
            // A function's body starts with the guard: recursion ends in time too.
            if (bBody)
                Insert(kEntryCall);
            break;
        case ')': {
            if (m_stack.empty() || (m_stack.back().open != Open::Paren && m_stack.back().open != Open::CondParen &&
                                    m_stack.back().open != Open::ForParen && m_stack.back().open != Open::FuncParen &&
                                    m_stack.back().open != Open::WithParen))
                return false;
            Open open = m_stack.back().open;
            // The cursor already stands past the ')', and the closing text has to go inside it, so
            // it steps back for the insertion and then forward again.
            if (open == Open::WithParen) {
                // Before the ')'.
                --m_i;
                Insert(kWithClose);
                ++m_i;
            }
            // After the ')' of if, while, for or with a statement follows, so a '/' there starts a
            // pattern. After an ordinary ')' it divides, as in (a+b)/2.
            bCondClosed = open == Open::CondParen || open == Open::ForParen || open == Open::WithParen;
            m_stack.pop_back();
            m_last = Kind::Punct;
            m_lastPunct = ')';
            m_lastWord.clear();
            m_bCondClosed = bCondClosed;
            // Lets only the '{' right after a parameter list receive kEntryCall; blocks and object
            // literals do not get it.
            m_bBodyNext = open == Open::FuncParen;
            return true;
        }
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
            // Only the first ';' directly inside the for's parentheses leads to the condition. One
            // within a nested function body has a Brace on top of the stack and is passed over,
            // and a for-in has no ';' and so no insertion.
            if (!m_stack.empty() && m_stack.back().open == Open::ForParen && !m_stack.back().bSemicolon) {
                m_stack.back().bSemicolon = true;
                Insert(kLoopCall);
                // An empty condition must not get a comma: "for(;;)" becomes
                // "for(;(--__korvaloCount>0||__korvaloGuard());)", where a comma before the second
                // ';' would be a syntax error.
                if (NextSignificant() != ';')
                    Insert(",");
            }
            break;
        default:
            // Blanks and line ends were dealt with in Run, so what is refused here are the other
            // control characters; a NUL is let through.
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

    enum class Pending { None, While, For, Cond, With };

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
    int m_function = 0;  // 1 after "function", 2 after its name
    bool m_bBodyNext = false;  // a function's parameters closed: its body comes
    // One frame for each bracket still open, innermost last. Each closing bracket must match the
    // top, and an empty stack at the end is what makes Run succeed.
    std::vector<Frame> m_stack;
};

template <class S>
S Guard(const S& code)
{
    Guarder<S> g(code);
    // Partial output is never handed out: on failure the caller gets the source itself, and the
    // script engine sees the error where the author wrote it.
    if (!g.Run() || !g.Changed())
        return code;
    return g.Result();
}

// Whether text stands in s at the given place. Running off the end of s counts as no match.
template <class S>
bool Follows(const S& s, size_t at, const char* text)
{
    for (size_t k = 0; text[k]; ++k)
        if (at + k >= s.size() || s[at + k] != (typename S::value_type)text[k])
            return false;
    return true;
}

// Runs over the text from left to right, dropping inserted guards and one rename suffix from each
// guard name that carries any. It keeps no bracket stack, since the inserted spellings are
// distinctive enough to match directly.
template <class S>
S Unguard(const S& s)
{
    using C = typename S::value_type;
    auto isWordChar = [](C c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
               c == '\\' || (unsigned)c >= 0x80;
    };
    const size_t n = sizeof(kLoopGuardName) - 1;
    S out;
    size_t i = 0;
    while (i < s.size()) {
        // A guard the guarder put in (a page's own names of these spellings were renamed).
        if (s[i] == '(' && Follows(s, i, kEntryCall)) {
            i += sizeof(kEntryCall) - 1;
            continue;
        }
        if (s[i] == '(' && Follows(s, i, kLoopCall)) {
            i += sizeof(kLoopCall) - 1;
            // The comma belongs to the insertion where the loop had a condition; for an empty one
            // none was added, so it is optional here.
            if (i < s.size() && s[i] == ',')
                ++i;
            continue;
        }
        if (!isWordChar(s[i])) {
            out += s[i++];
            continue;
        }
        size_t e = i;
        while (e < s.size() && isWordChar(s[e]))
            ++e;
        bool bGuard = e - i >= n && Follows(s, i, kLoopGuardName);
        bool bName = bGuard || (e - i >= n && Follows(s, i, kLoopCounterName));
        size_t renames = 0;
        // Counts the "$p" pairs behind the name. A remainder that is not made up of whole pairs
        // clears bName, and the word is then copied as it is.
        for (size_t k = i + n; bName && k < e; k += 2, ++renames)
            bName = Follows(s, k, kRenamed) && k + 2 <= e;
        if (bGuard && bName && renames == 0) {
            // kWithOpen + n is its tail behind the guard's name, ".w((". The name has been read up
            // to e, so only the tail's four characters are left to skip.
            if (Follows(s, e, kWithOpen + n)) {
                i = e + sizeof(kWithOpen) - 1 - n;
                continue;
            }
            // The "),"  in front of the name was copied before the name was reached, so it is
            // taken back from out. The ')' after the name is skipped, and the with statement's own
            // ')' follows as ordinary text.
            if (Follows(s, e, ")") && out.size() >= 2 && out[out.size() - 2] == ')' && out.back() == ',') {
                out.resize(out.size() - 2);  // kWithClose
                i = e + 1;
                continue;
            }
        }
        out.append(s, i, bName && renames ? e - i - 2 : e - i);
        i = e;
    }
    return out;
}

}  // namespace

namespace {

template <class S>
bool IsVbWordChar(typename S::value_type c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           (unsigned)c >= 0x80;
}

// Declared ahead because IsVbGuardName calls it; lookup by the arguments' types alone would search
// std and not find it.
template <class S>
bool WordIsNoCase(const S& s, size_t b, size_t e, const char* w);

// The VBScript guard's name with "_p" after it none or more times, in any case.
template <class S>
bool IsVbGuardName(const S& s, size_t b, size_t e)
{
    size_t n = sizeof(kVBScriptLoopGuardName) - 1;
    // Passing b + n as the end compares only the head of the word, which leaves the suffix for the
    // loop below.
    if (e - b < n || !WordIsNoCase(s, b, b + n, "korvaloguard"))
        return false;
    for (b += n; b < e; b += 2)
        if (e - b < 2 || s[b] != '_' || (s[b + 1] != 'p' && s[b + 1] != 'P'))
            return false;
    return true;
}

// Folds only the letters A to Z of the text, so w must be given in lower case.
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

// VBScript: the guard at the start of the body of every loop and
// procedure. Statements split at line ends (not continued by " _") and at
// ':'; strings double their quotes; comments run from ' or Rem to the
// line's end. The text Execute, ExecuteGlobal and Eval run passes through
// the host's guard first.
template <class S>
S GuardVb(const S& s)
{
    using C = typename S::value_type;
    S out;
    size_t copied = 0;
    bool bChanged = false;
    bool bStatementStart = true;
    bool bProcStart = true;   // a procedure may start here (after Public, Private, Default too)
    bool bInHeader = false;   // between a loop's or procedure's keyword and its statement's end
    bool bExecute = false;    // an Execute statement's text runs to the statement's end
    bool bEval = false;       // Eval: its '(' comes
    int depth = 0;
    std::vector<int> evalDepths;  // the depths at which an Eval's argument closes
    // Positions must not go backwards from one call to the next, since the text up to the last one
    // has already been copied.
    auto insertAt = [&](size_t at, const char* text) {
        out.append(s, copied, at - copied);
        copied = at;
        for (const char* p = text; *p; ++p)
            out += (C)*p;
        bChanged = true;
    };
    // Closes what the statement left open, and the order matters: the ')' of an Execute has to
    // come before the guard, which begins with ':' and so starts a new statement. Clearing the
    // flags makes a second call harmless, as when a comment and then the line's end both end one
    // statement.
    auto endStatement = [&](size_t at) {
        if (bExecute)
            insertAt(at, ")");
        bExecute = false;
        if (bInHeader)
            insertAt(at, kVbGuard);
        bInHeader = false;
        bEval = false;
        depth = 0;
        evalDepths.clear();
    };
    size_t i = 0;
    while (i < s.size()) {
        C c = s[i];
        if (c == '\n' || c == '\r' || c == ':') {
            // Insertion happens before the separator, so "For i = 1 To 3: f i: Next" gets its
            // guard between the 3 and the first ':', and line numbers do not shift.
            endStatement(i);
            bStatementStart = bProcStart = true;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        // Tested before words because '_' is also a word character. Skipping the line end here,
        // without endStatement, keeps a header spread over several lines from getting its guard in
        // the middle.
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
            // The statement has to be ended before the comment; text inserted at the line's end
            // would become part of the comment.
            endStatement(i);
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
            bStatementStart = bProcStart = bEval = false;
            continue;
        }
        if (IsVbWordChar<S>(c)) {
            size_t b = i;
            while (i < s.size() && IsVbWordChar<S>(s[i]))
                ++i;
            bool bProperty = b > 0 && s[b - 1] == '.';
            if (WordIsNoCase(s, b, i, "rem") && (bStatementStart || bInHeader)) {
                endStatement(b);
                while (i < s.size() && s[i] != '\n' && s[i] != '\r')
                    ++i;
                continue;
            }
            bEval = false;
            if (!bProperty && IsVbGuardName(s, b, i)) {
                // A page's own name like the guard's would hide it: it becomes another name.
                insertAt(i, kVbRenamed);
            } else if (bProcStart && (WordIsNoCase(s, b, i, "do") || WordIsNoCase(s, b, i, "while") ||
                                      WordIsNoCase(s, b, i, "for") || WordIsNoCase(s, b, i, "sub") ||
                                      WordIsNoCase(s, b, i, "function") || WordIsNoCase(s, b, i, "property"))) {
                bool bProc = !WordIsNoCase(s, b, i, "do") && !WordIsNoCase(s, b, i, "while") &&
                             !WordIsNoCase(s, b, i, "for");
                // Loop words count only at a true statement start, while procedure words may also
                // follow Public, Private or Default. In "Exit Do" or "End Sub" the first word has
                // already cleared both flags, so no guard goes in.
                if (bStatementStart || bProc)
                    bInHeader = true;
            } else if (!bProperty && (WordIsNoCase(s, b, i, "execute") || WordIsNoCase(s, b, i, "executeglobal"))) {
                // A second Execute in the same statement first closes the argument of the one
                // before it.
                if (bExecute)
                    insertAt(b, ")");
                insertAt(i, " korvaloGuard.v(");
                bExecute = true;
            } else if (!bProperty && WordIsNoCase(s, b, i, "eval")) {
                bEval = true;
            } else if (bExecute && WordIsNoCase(s, b, i, "else")) {
                insertAt(b, ")");  // If a Then Execute x Else ...
                bExecute = false;
            }
            bool bModifier = WordIsNoCase(s, b, i, "public") || WordIsNoCase(s, b, i, "private") ||
                             WordIsNoCase(s, b, i, "default");
            // Modifiers can be chained, so "Public Default Function" still reaches Function with
            // the flag set.
            bProcStart = (bStatementStart || bProcStart) && bModifier;
            // A statement may follow Then or Else on the same line.
            bStatementStart = WordIsNoCase(s, b, i, "then") || WordIsNoCase(s, b, i, "else");
            bProcStart = bProcStart || bStatementStart;
            continue;
        }
        if (c == '(') {
            ++depth;
            // "Eval(f(a) & Eval(b))" records depths 1 and 2. The ')' of f closes depth 2 while
            // only 1 is recorded, so nothing is added there; the inner Eval's ')' and the last one
            // each get an extra ')' before them.
            if (bEval) {
                insertAt(i + 1, "korvaloGuard.v(");
                evalDepths.push_back(depth);
            }
        } else if (c == ')') {
            if (!evalDepths.empty() && evalDepths.back() == depth) {
                insertAt(i, ")");
                evalDepths.pop_back();
            }
            --depth;
        }
        bStatementStart = bProcStart = bEval = false;
        ++i;
    }
    // The text may end without a line end, and an open Execute or header is completed here.
    endStatement(s.size());
    if (!bChanged)
        return s;
    out.append(s, copied, S::npos);
    return out;
}

}  // namespace

// Meant for source not yet guarded: a second pass would take the inserted calls for the page's own
// names and add "$p" to them.
std::string GuardLoops(const std::string& code)
{
    return Guard(code);
}

std::wstring GuardLoops(const std::wstring& code)
{
    return Guard(code);
}

std::string UnguardLoops(const std::string& code)
{
    return Unguard(code);
}

std::wstring UnguardLoops(const std::wstring& code)
{
    return Unguard(code);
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
