/*
 * Turns registry script text into a tree of keys and then into flat lists of operations; nothing
 * here touches the registry itself. Parse runs a recursive-descent Parser with one token of
 * look-ahead: Lex cuts tokens and makes the replacements, ParseBlock builds keys from them, and
 * the first failure ends the run with a line and a message. Each token carries both its raw bytes
 * and its replaced text: syntax is decided on the raw bytes, while names and values come from the
 * text. The planners walk the finished tree, parents first for registering and children first for
 * unregistering.
 */
#include "base/RegistryScript.h"

#include <cstring>

namespace {

// The lengths must agree, so a prefix never matches: HKC is not HKCR. Only A to Z are folded;
// bytes above 0x7F must be equal, whatever the locale.
bool EqualNoCase(const std::string& a, const char* b)
{
    size_t n = strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; i++) {
        unsigned char x = (unsigned char)a[i], y = (unsigned char)b[i];
        if (x >= 'A' && x <= 'Z')
            x = (unsigned char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = (unsigned char)(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

bool IsSpace(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\v' || ch == '\f';
}

int HexDigit(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// Characters, not bytes: a two-byte character of the ANSI code page counts once.
size_t CharCount(const std::string& s)
{
    size_t n = 0;
    for (const char* p = s.c_str(); *p; p += CharByteLength(p))
        n++;
    return n;
}

// A trail byte may equal '\\' in some code pages; it is no separator.
bool HasBackslash(const std::string& s)
{
    for (const char* p = s.c_str(); *p; p += CharByteLength(p)) {
        if (*p == '\\')
            return true;
    }
    return false;
}

// The hex branch needs at least one digit after the prefix: '0x10' gives 16, while a bare '0x'
// falls to the decimal branch and fails on the x. A leading zero does not mean octal, so '010' is
// ten. Signs, blanks and empty text are refused, and out is written only on success.
bool ParseDword(const std::string& s, DWORD& out)
{
    unsigned long long v = 0;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        for (size_t i = 2; i < s.size(); i++) {
            int d = HexDigit(s[i]);
            if (d < 0)
                return false;
            v = v * 16 + (unsigned)d;
            // Tested after every digit, so v is below 2^32 before each multiplication and 64 bits
            // cannot wrap, however long the text is.
            if (v > 0xFFFFFFFFull)
                return false;
        }
    } else {
        if (s.empty())
            return false;
        for (char ch : s) {
            if (ch < '0' || ch > '9')
                return false;
            v = v * 10 + (unsigned)(ch - '0');
            if (v > 0xFFFFFFFFull)
                return false;
        }
    }
    out = (DWORD)v;
    return true;
}

// Two digits make one byte, high half first: '0aFF' gives 0x0A, 0xFF. Empty text is a valid value
// of no bytes; blanks between pairs are refused. On a bad digit out keeps the bytes read so far,
// so a caller must not use it after a failure.
bool ParseHexBytes(const std::string& s, std::vector<BYTE>& out)
{
    if (s.size() % 2)
        return false;
    out.clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out.push_back((BYTE)(hi * 16 + lo));
    }
    return true;
}

bool RootFromName(const std::string& name, RegRootKey& root)
{
    static const struct {
        const char* shortName;
        const char* longName;
        RegRootKey root;
    } kRoots[] = {
        {"HKCR", "HKEY_CLASSES_ROOT", RegRootKey::ClassesRoot},
        {"HKCU", "HKEY_CURRENT_USER", RegRootKey::CurrentUser},
        {"HKLM", "HKEY_LOCAL_MACHINE", RegRootKey::LocalMachine},
        {"HKU", "HKEY_USERS", RegRootKey::Users},
    };
    for (const auto& r : kRoots) {
        if (EqualNoCase(name, r.shortName) || EqualNoCase(name, r.longName)) {
            root = r.root;
            return true;
        }
    }
    return false;
}

struct Token {
    enum Kind { End, Word, Quoted, OpenBrace, CloseBrace, Equals } kind = End;
    std::string text;  // with replacements made and '' turned into '
    std::string raw;   // the script's own bytes (inside the quotes for Quoted)
    int line = 0;
};

// Serves one script: m_p only moves forward, and m_line moves with it. The text and the
// replacements are held by pointer and reference, so both must outlive the parser.
class Parser {
public:
    Parser(const char* pch, size_t cb, const std::vector<CRegistryReplacement>& replacements)
        : m_p(pch), m_end(pch + cb), m_replacements(replacements)
    {
    }

    bool Run(std::vector<CRegistryRoot>& roots);

    CRegistryScriptError m_error;

private:
    // Returns false so that a caller can report and leave in one statement. Every caller then
    // unwinds at once, which keeps the first error from being overwritten.
    bool Fail(int line, const std::string& message)
    {
        m_error.line = line;
        m_error.message = message;
        return false;
    }

    bool Lex(Token& t);
    bool Next(Token& t);
    bool Peek(const Token*& t);
    bool Replace(const char*& p, std::string& out, int line);
    bool IsKeyword(const Token& t) const;
    bool ParseBlock(CRegistryKey* pOwner, std::vector<CRegistryKey>& keys, int depth, int openLine);
    bool ParseName(Token& t, const char* what);
    bool ParseValue(CRegistryValue& v);

    const char* m_p;
    const char* m_end;
    const std::vector<CRegistryReplacement>& m_replacements;
    int m_line = 1;
    // While this is set, m_peeked holds the next token and m_p already stands behind it.
    bool m_hasPeeked = false;
    Token m_peeked;
};

// Builds on raw, so a message shows the token as the script spells it, with %NAME% not yet
// replaced.
std::string Shown(const Token& t)
{
    switch (t.kind) {
    case Token::End:
        return "the end of the script";
    case Token::Quoted:
        return "'" + t.raw + "'";
    default:
        return t.raw;
    }
}

// %NAME% at p (p on the first '%'): appends the caller's text, or one '%'
// for %%, and moves p past the closing '%'. A name holds no blank or quote.
bool Parser::Replace(const char*& p, std::string& out, int line)
{
    const char* name = p + 1;
    const char* q = name;
    // Stopping at a blank or quote keeps a stray percent sign from pairing with one much further
    // on: '50% off' fails here, while '50%% off' gives one percent sign.
    while (q < m_end && *q != '%' && *q != '\'' && !IsSpace(*q))
        q++;
    if (q == m_end || *q != '%')
        return Fail(line, "a '%' without its closing '%'");
    std::string key(name, q);
    p = q + 1;
    if (key.empty()) {
        out += '%';
        return true;
    }
    // When two replacements have the same name, the first one wins. The value is appended as it is
    // and not scanned again, so a percent sign in it stays plain text.
    for (const CRegistryReplacement& r : m_replacements) {
        if (EqualNoCase(key, r.name.c_str())) {
            out += r.value;
            return true;
        }
    }
    return Fail(line, "unknown replacement %" + key + "%");
}

// Skips blanks, then reads a quoted string or a run of non-blank bytes. At the end of the text it
// succeeds with an End token, so callers must check the kind and not only the result. A false
// result means that m_error is set.
bool Parser::Lex(Token& t)
{
    t = Token();
    while (m_p < m_end && IsSpace(*m_p)) {
        if (*m_p == '\n')
            m_line++;
        m_p++;
    }
    t.line = m_line;
    if (m_p == m_end)
        return true;
    if (*m_p == '\'') {
        t.kind = Token::Quoted;
        const char* p = m_p + 1;
        for (;;) {
            if (p == m_end)
                return Fail(t.line, "a string without its closing quote");
            if (*p == '\'') {
                // A doubled quote is one quote and does not end the string: 'It''s' gives It's.
                if (p + 1 < m_end && p[1] == '\'') {
                    t.text += '\'';
                    p += 2;
                    continue;
                }
                break;
            }
            if (*p == '%') {
                // A string may run over several lines, so a bad replacement is reported on the
                // line reached, not on the one where the string began.
                if (!Replace(p, t.text, m_line))
                    return false;
                continue;
            }
            if (*p == '\n')
                m_line++;
            t.text += *p++;
        }
        t.raw.assign(m_p + 1, p);
        m_p = p + 1;
    } else {
        const char* p = m_p;
        while (p < m_end && !IsSpace(*p)) {
            // A quote opens a string only at the start of a token; s'text' is refused rather than
            // split in two.
            if (*p == '\'')
                return Fail(t.line, "a quote inside the word '" + std::string(m_p, p) + "...'");
            if (*p == '%') {
                if (!Replace(p, t.text, t.line))
                    return false;
                continue;
            }
            t.text += *p++;
        }
        t.raw.assign(m_p, p);
        m_p = p;
        // Tested on raw, so a word %X% that is replaced by a brace or an equals sign remains a
        // Word and cannot open or close a block.
        if (t.raw == "{") {
            t.kind = Token::OpenBrace;
        } else if (t.raw == "}") {
            t.kind = Token::CloseBrace;
        } else if (t.raw == "=") {
            t.kind = Token::Equals;
        } else {
            t.kind = Token::Word;
            if (t.raw.find('=') != std::string::npos)
                return Fail(t.line, "'=' inside the word " + t.raw + " (write it apart)");
            size_t brace = t.raw.find_first_of("{}");
            if (brace != std::string::npos) {
                // Only the {...} form of a GUID: anything else is a brace
                // written against a word, which would swallow the brace.
                bool guidForm = t.raw.size() > 2 && t.raw.front() == '{' && t.raw.back() == '}' &&
                                t.raw.find_first_of("{}", 1) == t.raw.size() - 1;
                if (!guidForm)
                    return Fail(t.line, "a brace inside the word " + t.raw + " (write it apart)");
            }
        }
    }
    // Run has already refused NUL bytes in the script, so one found here came from a replacement
    // value. CharCount and HasBackslash stop at a NUL and would miss whatever follows it.
    if (t.text.find('\0') != std::string::npos)
        return Fail(t.line, "a NUL byte in " + Shown(t));
    return true;
}

bool Parser::Next(Token& t)
{
    if (m_hasPeeked) {
        m_hasPeeked = false;
        t = std::move(m_peeked);
        return true;
    }
    return Lex(t);
}

// The pointer refers to m_peeked itself, so its contents are good only until Next takes the token
// away. Repeated calls without a Next give the same token.
bool Parser::Peek(const Token*& t)
{
    if (!m_hasPeeked) {
        if (!Lex(m_peeked))
            return false;
        m_hasPeeked = true;
    }
    t = &m_peeked;
    return true;
}

// Only a bare word counts, so a key that is really called Delete or val can be written in quotes.
bool Parser::IsKeyword(const Token& t) const
{
    return t.kind == Token::Word && (EqualNoCase(t.raw, "val") || EqualNoCase(t.raw, "NoRemove") ||
                                     EqualNoCase(t.raw, "ForceRemove") || EqualNoCase(t.raw, "Delete"));
}

bool Parser::Run(std::vector<CRegistryRoot>& roots)
{
    // memchr has found a NUL inside the range, so the counting loop is sure to stop there.
    if (memchr(m_p, '\0', m_end - m_p)) {
        int line = 1;
        for (const char* p = m_p; *p; p++)
            line += *p == '\n';
        return Fail(line, "a NUL byte in the script");
    }
    for (;;) {
        Token t;
        if (!Next(t))
            return false;
        if (t.kind == Token::End)
            return true;
        if (t.kind == Token::CloseBrace)
            return Fail(t.line, "unbalanced braces: a '}' without its '{'");
        CRegistryRoot root;
        // The raw bytes are compared, so a replacement cannot supply the root's name.
        if ((t.kind != Token::Word && t.kind != Token::Quoted) || !RootFromName(t.raw, root.root))
            return Fail(t.line, "unknown root key " + Shown(t));
        Token brace;
        if (!Next(brace))
            return false;
        if (brace.kind != Token::OpenBrace)
            return Fail(brace.line, "expected '{' after the root key, found " + Shown(brace));
        if (!ParseBlock(nullptr, root.keys, 1, brace.line))
            return false;
        roots.push_back(std::move(root));
    }
}

bool Parser::ParseName(Token& t, const char* what)
{
    if (t.kind == Token::Quoted || (t.kind == Token::Word && !IsKeyword(t)))
        return true;
    return Fail(t.line, std::string("expected ") + what + ", found " + Shown(t));
}

// Reads up to and including the closing brace; the opening one has been consumed already. pOwner
// is null directly under a root, which has no place for values. openLine lets a missing brace be
// reported where the block began, since the end of the script would say little.
bool Parser::ParseBlock(CRegistryKey* pOwner, std::vector<CRegistryKey>& keys, int depth, int openLine)
{
    for (;;) {
        Token t;
        if (!Next(t))
            return false;
        if (t.kind == Token::End)
            return Fail(openLine, "unbalanced braces: the '{' here is never closed");
        if (t.kind == Token::CloseBrace)
            return true;

        if (t.kind == Token::Word && EqualNoCase(t.raw, "val")) {
            if (!pOwner)
                return Fail(t.line, "a value directly under a root key");
            CRegistryValue v;
            Token name, eq;
            if (!Next(name) || !ParseName(name, "a value name"))
                return false;
            if (CharCount(name.text) > 16383)
                return Fail(name.line, "a value name longer than 16383 characters");
            if (!Next(eq))
                return false;
            if (eq.kind != Token::Equals)
                return Fail(eq.line, "expected '=' after the value name, found " + Shown(eq));
            if (!ParseValue(v))
                return false;
            v.name = name.text;
            pOwner->values.push_back(std::move(v));
            continue;
        }

        CRegistryKey key;
        if (IsKeyword(t)) {
            // val was handled above, so the last case can only be Delete.
            key.flag = EqualNoCase(t.raw, "NoRemove")      ? RegKeyFlag::NoRemove
                       : EqualNoCase(t.raw, "ForceRemove") ? RegKeyFlag::ForceRemove
                                                           : RegKeyFlag::Delete;
            if (!Next(t))
                return false;
        }
        // After a flag this also refuses a second one, as in NoRemove ForceRemove X, because a
        // bare keyword is no name.
        if (!ParseName(t, "a key name"))
            return false;
        if (t.text.empty())
            return Fail(t.line, "an empty key name");
        // This and the other name checks use the replaced text, so a replacement value cannot
        // bring in an empty name, a path of several keys or an overlong name.
        if (HasBackslash(t.text))
            return Fail(t.line, "a backslash in the key name " + Shown(t) + " (nest the keys instead)");
        if (CharCount(t.text) > 255)
            return Fail(t.line, "a key name longer than 255 characters");
        // Keys directly under a root have depth 1, so level 512 passes and 513 fails. The test
        // also bounds the recursion of this function and of the planners.
        if (depth > CRegistryScript::kMaxDepth)
            return Fail(t.line, "keys nested deeper than the registry allows");
        key.name = t.text;
        key.line = t.line;

        const Token* next;
        if (!Peek(next))
            return false;
        if (next->kind == Token::Equals) {
            // Cannot fail, because the token has already been peeked; the same holds for the
            // opening brace below.
            Next(t);
            if (!ParseValue(key.defaultValue))
                return false;
            key.hasDefault = true;
            if (!Peek(next))
                return false;
        }
        if (next->kind == Token::OpenBrace) {
            int line = next->line;
            Next(t);
            // The nested block gets the address of the local key, not of an element of keys, so
            // growing vectors cannot leave pOwner dangling. The key is moved into the list only
            // once its block is complete.
            if (!ParseBlock(&key, key.subKeys, depth + 1, line))
                return false;
        }
        keys.push_back(std::move(key));
    }
}

bool Parser::ParseValue(CRegistryValue& v)
{
    Token type, value;
    if (!Next(type))
        return false;
    if (type.kind == Token::Word && EqualNoCase(type.raw, "s"))
        v.type = RegValueType::String;
    else if (type.kind == Token::Word && EqualNoCase(type.raw, "d"))
        v.type = RegValueType::Dword;
    else if (type.kind == Token::Word && EqualNoCase(type.raw, "b"))
        v.type = RegValueType::Binary;
    else
        return Fail(type.line, "bad value type " + Shown(type) + " (s, d or b)");
    if (!Next(value))
        return false;
    // The quotes are required even for numbers, so d 16 is refused and d '16' is accepted.
    if (value.kind != Token::Quoted)
        return Fail(value.line, "expected a quoted value, found " + Shown(value));
    switch (v.type) {
    case RegValueType::String:
        v.text = value.text;
        break;
    case RegValueType::Dword:
        if (!ParseDword(value.text, v.number))
            return Fail(value.line, "bad number '" + value.text + "' (decimal or 0x hex, 32 bits)");
        break;
    case RegValueType::Binary:
        if (!ParseHexBytes(value.text, v.bytes))
            return Fail(value.line, "bad binary '" + value.text + "' (pairs of hex digits)");
        break;
    }
    return true;
}

// An empty parent means the root, so a first-level key gets no leading backslash: CLSID, then
// CLSID\Name below it.
std::string JoinPath(const std::string& parent, const std::string& name)
{
    return parent.empty() ? name : parent + "\\" + name;
}

CRegistryOperation MakeOp(RegOpKind kind, RegRootKey root, const std::string& path)
{
    CRegistryOperation op;
    op.kind = kind;
    op.root = root;
    op.keyPath = path;
    return op;
}

// Appends in the order in which the operations must run. A ForceRemove key with a default value
// gives DeleteTree, CreateKey, SetValue, and then its named values and sub-keys; a Delete key
// gives DeleteTree alone. Deleting after creating would throw away what was just written.
void PlanRegisterKeys(RegRootKey root, const std::string& parent, const std::vector<CRegistryKey>& keys,
                      std::vector<CRegistryOperation>& ops)
{
    for (const CRegistryKey& key : keys) {
        std::string path = JoinPath(parent, key.name);
        if (key.flag == RegKeyFlag::Delete || key.flag == RegKeyFlag::ForceRemove)
            ops.push_back(MakeOp(RegOpKind::DeleteTree, root, path));
        if (key.flag == RegKeyFlag::Delete)
            continue;
        ops.push_back(MakeOp(RegOpKind::CreateKey, root, path));
        if (key.hasDefault) {
            ops.push_back(MakeOp(RegOpKind::SetValue, root, path));
            ops.back().value = key.defaultValue;
        }
        for (const CRegistryValue& v : key.values) {
            ops.push_back(MakeOp(RegOpKind::SetValue, root, path));
            ops.back().value = v;
        }
        PlanRegisterKeys(root, path, key.subKeys, ops);
    }
}

// A plain key A with one value and a plain sub-key B gives DeleteKeyIfEmpty for A\B, DeleteValue
// for A, and DeleteKeyIfEmpty for A. A ForceRemove key needs only its DeleteTree, which covers
// everything below it.
void PlanUnregisterKeys(RegRootKey root, const std::string& parent, const std::vector<CRegistryKey>& keys,
                        std::vector<CRegistryOperation>& ops)
{
    for (const CRegistryKey& key : keys) {
        std::string path = JoinPath(parent, key.name);
        if (key.flag == RegKeyFlag::Delete)
            continue;
        if (key.flag == RegKeyFlag::ForceRemove) {
            ops.push_back(MakeOp(RegOpKind::DeleteTree, root, path));
            continue;
        }
        // Sub-keys go first: if the parent were tried before them, it would still have sub-keys
        // and be kept.
        PlanUnregisterKeys(root, path, key.subKeys, ops);
        // The operation's value name is left empty, which means the default value.
        if (key.hasDefault)
            ops.push_back(MakeOp(RegOpKind::DeleteValue, root, path));
        for (const CRegistryValue& v : key.values) {
            ops.push_back(MakeOp(RegOpKind::DeleteValue, root, path));
            ops.back().value.name = v.name;
        }
        // Comes after the value deletions, so a key that survives because of other sub-keys has
        // already lost the script's values.
        if (key.flag == RegKeyFlag::None)
            ops.push_back(MakeOp(RegOpKind::DeleteKeyIfEmpty, root, path));
    }
}

} // namespace

bool CRegistryScript::Parse(const char* pchText, size_t cbText, const std::vector<CRegistryReplacement>& replacements,
                            CRegistryScriptError* pError)
{
    // Cleared before parsing, so a failed call does not leave the tree of an earlier script to be
    // planned by mistake.
    m_roots.clear();
    Parser parser(pchText ? pchText : "", pchText ? cbText : 0, replacements);
    // Filled apart from m_roots, because Run may already have added complete roots when a later
    // one fails.
    std::vector<CRegistryRoot> roots;
    if (!parser.Run(roots)) {
        if (pError)
            *pError = parser.m_error;
        return false;
    }
    m_roots = std::move(roots);
    if (pError)
        *pError = CRegistryScriptError();
    return true;
}

std::vector<CRegistryOperation> CRegistryScript::PlanRegister() const
{
    std::vector<CRegistryOperation> ops;
    for (const CRegistryRoot& r : m_roots)
        PlanRegisterKeys(r.root, std::string(), r.keys, ops);
    return ops;
}

std::vector<CRegistryOperation> CRegistryScript::PlanUnregister() const
{
    std::vector<CRegistryOperation> ops;
    for (const CRegistryRoot& r : m_roots)
        PlanUnregisterKeys(r.root, std::string(), r.keys, ops);
    return ops;
}

// Gives the short form even when the script used the long name. The question mark is reached only
// by a value outside the enumeration.
const char* RegRootKeyName(RegRootKey root)
{
    switch (root) {
    case RegRootKey::ClassesRoot:
        return "HKCR";
    case RegRootKey::CurrentUser:
        return "HKCU";
    case RegRootKey::LocalMachine:
        return "HKLM";
    case RegRootKey::Users:
        return "HKU";
    }
    return "?";
}
