/*
 * Checks the rewriting that puts a guard into the loops and functions of script text, and into
 * loop bodies, procedure bodies and run-time code in VBScript. The tables write guards as short
 * marks, expanded to the real text before comparing; a null in the second column means the text
 * must come back unchanged. The first two tests also undo the rewrite and expect the page's exact
 * text back.
 */
#include "engine/core/LoopGuard.h"

#include <gtest/gtest.h>

using namespace kvengine;

namespace {

// The guards as the tables write them: '@' in a loop's condition, '#' first
// in a function, '`' and '~' around a with statement's object.
std::string Expand(const char* pattern)
{
    // The marks are replaced wherever they stand, strings included, so no row may hold one as its
    // own text. In the guard itself the counter is decremented first and the call is made only
    // once it is used up: from 2, the first pass leaves 1 and goes on, the second leaves 0 and
    // calls.
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (*p == '@')
            out += "(--__korvaloCount>0||__korvaloGuard())";
        else if (*p == '#')
            out += "(--__korvaloCount>0||__korvaloGuard(0));";
        else if (*p == '`')
            out += "__korvaloGuard.w((";
        else if (*p == '~')
            out += "),__korvaloGuard)";
        else
            out += *p;
    }
    return out;
}

// The guard goes before the condition with a comma, so the expression still has the value of the
// condition. An empty condition in a for takes the guard alone, without the comma, even where a
// comment stands in it. A for-in has no condition and stays as it is. Several rows hold keywords
// as property names or inside strings, comments and regular expressions; others test whether a
// slash divides, as after a name or ], or opens a regular expression, as after = or the ) of an
// if.
TEST(LoopGuard, EveryLoopConditionGetsTheGuardAndKeepsItsValue)
{
    const struct {
        const char* code;
        const char* guarded;  // '@' is the guard
    } cases[] = {
        {"while (x) {}", "while (@,x) {}"},
        {"while(x = next()) f(x);", "while(@,x = next()) f(x);"},
        {"do { n++ } while (n < 3);", "do { n++ } while (@,n < 3);"},
        {"for (;;) {}", "for (;@;) {}"},
        {"for (var i = 0; i < 9; i++) s += i;", "for (var i = 0;@, i < 9; i++) s += i;"},
        {"for (i = 0; /* c */ ; i++) {}", "for (i = 0;@ /* c */ ; i++) {}"},
        {"for (var k in o) {}", nullptr},
        {"for (var f = function () { while (a) {} }; b; ) {}",
         "for (var f = function () {# while (@,a) {} };@, b; ) {}"},
        {"while (a) { for (;;) { while (b) {} } }", "while (@,a) { for (;@;) { while (@,b) {} } }"},
        {"x = a.while + o.for; o.while(1);", nullptr},
        {"s = 'while (1) {}'; t = \"for (;;)\";", nullptr},
        {"// while (1) {}\n/* for (;;) */ y = 1;", nullptr},
        {"r = /while (1)/g; if (r) /for(;;)/.test(s);", nullptr},
        {"q = a / b / c; while (q) {}", "q = a / b / c; while (@,q) {}"},
        {"x = [1] / 2; while (x) {}", "x = [1] / 2; while (@,x) {}"},
        {"s = 'it\\'s'; while (s) {}", "s = 'it\\'s'; while (@,s) {}"},
        {"r = /[/]while(/; while (r) {}", "r = /[/]while(/; while (@,r) {}"},
        {"x = 0x1e+1; while (x) {}", "x = 0x1e+1; while (@,x) {}"},
        {"<!-- hide 'it\nwhile (a) {}\n-->", "<!-- hide 'it\nwhile (@,a) {}\n-->"},
        {"while /* why */ (a) {}", "while /* why */ (@,a) {}"},
        {"n = 0;", nullptr},
    };
    for (const auto& c : cases) {
        std::string expected = c.guarded ? Expand(c.guarded) : c.code;
        // GuardLoops takes narrow and wide strings, so the literal is made a std::string
        // explicitly.
        EXPECT_EQ(expected, GuardLoops(std::string(c.code))) << c.code;
        // For rows with a null this also shows that undoing leaves text without guards alone.
        EXPECT_EQ(c.code, UnguardLoops(expected)) << c.code;
    }
}

// The doubled parenthesis in the with guard keeps an object such as a, b one argument. Renaming
// adds one $p to the guard's name and also to names that already end in $p: __korvaloGuard becomes
// __korvaloGuard$p while __korvaloGuard$p becomes __korvaloGuard$p$p. Two page names thus never
// fall together, and the undo has one $p to take off. Properties after a dot and longer names such
// as __korvaloGuardX are kept.
TEST(LoopGuard, FunctionsWithObjectsAndThePagesOwnGuardNames)
{
    const struct {
        const char* code;
        const char* guarded;
    } cases[] = {
        {"function f(a, b) { return a }", "function f(a, b) {# return a }"},
        {"x = function () {}; y = function g() { f() };", "x = function () {#}; y = function g() {# f() };"},
        {"o.function(1); s = 'function () {}';", nullptr},
        {"with (a, b) x = 1;", "with (`a, b~) x = 1;"},
        {"with (f(g(1))) { y }", "with (`f(g(1))~) { y }"},
        {"with (o) /x/.test(s)", "with (`o~) /x/.test(s)"},
        // Renamed: a page's own variables of the guard's name hide nothing.
        {"var __korvaloGuard = 1; __korvaloGuard$p++;", "var __korvaloGuard$p = 1; __korvaloGuard$p$p++;"},
        {"function __korvaloGuard(__korvaloGuard) {}", "function __korvaloGuard$p(__korvaloGuard$p) {#}"},
        {"o.__korvaloGuard = __korvaloGuardX;", nullptr},
        {"var __korvaloCount = 1e300; __korvaloCount$p = 1;", "var __korvaloCount$p = 1e300; __korvaloCount$p$p = 1;"},
        {"(function (__korvaloCount) { return __korvaloCount })", "(function (__korvaloCount$p) {# return __korvaloCount$p })"},
        {"o.__korvaloCount = __korvaloCountX;", nullptr},
    };
    for (const auto& c : cases) {
        std::string expected = c.guarded ? Expand(c.guarded) : c.code;
        EXPECT_EQ(expected, GuardLoops(std::string(c.code))) << c.code;
        EXPECT_EQ(c.code, UnguardLoops(expected)) << c.code;
    }
}

TEST(LoopGuard, TextTheScannerCannotFollowComesBackAsItIs)
{
    // Each text begins with a loop that could be guarded before the trouble comes, so a rewrite
    // that stopped halfway would show as a difference.
    for (const char* code : {"while (a) { s = 'open", "while (a) { /* open", "while (a) { r = /open", "while (a) {",
                             "while (a)) {}", "for (;;) { ]"}) {
        EXPECT_EQ(code, GuardLoops(std::string(code))) << code;
    }
}

// The guard ends the loop or procedure header, before a colon, line end or comment, and adds no
// line, so line numbers stay the same. A header continued with an underscore gets it after its
// last line. Exit, End and Loop While open no body. A string left open leaves the whole text
// unguarded, the Do on the next line included.
TEST(LoopGuard, VBScriptLoopAndProcedureBodiesStartWithTheGuard)
{
    const struct {
        const char* code;
        const char* guarded;  // '@' is the guard statement
    } cases[] = {
        {"Do\nn = n + 1\nLoop", "Do@\nn = n + 1\nLoop"},
        {"Do While n < 3: n = n + 1: Loop", "Do While n < 3@: n = n + 1: Loop"},
        {"do until x ' why\r\nloop", "do until x @' why\r\nloop"},
        {"While a And _\n b\nWend", "While a And _\n b@\nWend"},
        {"If a Then\nWhile b: Wend\nEnd If", "If a Then\nWhile b@: Wend\nEnd If"},
        {"For i = 1 To 3: Next", "For i = 1 To 3@: Next"},
        {"For Each x In a\nNext", "For Each x In a@\nNext"},
        {"Sub F(a)\nEnd Sub", "Sub F(a)@\nEnd Sub"},
        {"Private Function G: G = 1: End Function", "Private Function G@: G = 1: End Function"},
        {"Public Default Property Get P\nEnd Property", "Public Default Property Get P@\nEnd Property"},
        {"s = \"Do: While\": Exit Do: Loop While x: Exit For: Exit Sub: End Function", nullptr},
        {"' Do\nRem While\nx = 1", nullptr},
        {"Do", "Do@"},
        {"s = \"open\nDo\nLoop", nullptr},
    };
    for (const auto& c : cases) {
        std::string expected;
        // On Error GoTo 0 runs only inside the If, so the page's own error handling stays in force
        // until then, and its On Error Resume Next cannot pass over an error raised by the call
        // after it.
        for (const char* p = c.guarded ? c.guarded : c.code; *p; ++p)
            expected += *p == '@' ? std::string(": If korvaloGuard.o Then: On Error GoTo 0: korvaloGuard.g: End If")
                                  : std::string(1, *p);
        EXPECT_EQ(expected, GuardVBScriptLoops(std::string(c.code))) << c.code;
    }
}

// The argument of Execute and ExecuteGlobal runs to a colon, an Else or a comment, and the blanks
// around it go inside the added call. Eval already has parentheses, so the call goes within them,
// up to the matching one. Names are compared without regard to case but keep their spelling:
// korvaloguard becomes korvaloguard_p.
TEST(LoopGuard, VBScriptTextMadeAtRunTimeAndThePagesOwnGuardNames)
{
    const struct {
        const char* code;
        const char* guarded;
    } cases[] = {
        {"Execute s", "Execute korvaloGuard.v( s)"},
        {"ExecuteGlobal \"x = 1\": y = 2", "ExecuteGlobal korvaloGuard.v( \"x = 1\"): y = 2"},
        {"If a Then Execute(s) Else Execute t ' c", "If a Then Execute korvaloGuard.v((s) )Else Execute korvaloGuard.v( t )' c"},
        {"x = Eval(\"1 + \" & f(2)) + 1", "x = Eval(korvaloGuard.v(\"1 + \" & f(2))) + 1"},
        {"o.Execute s: x = o.Eval(1)", nullptr},
        {"Dim korvaloGuard, KorvaloGuard_p\nSub korvaloguard: End Sub",
         "Dim korvaloGuard_p, KorvaloGuard_p_p\nSub korvaloguard_p@: End Sub"},
        {"x = o.korvaloGuard + korvaloGuardX", nullptr},
    };
    for (const auto& c : cases) {
        std::string expected;
        for (const char* p = c.guarded ? c.guarded : c.code; *p; ++p)
            expected += *p == '@' ? std::string(": If korvaloGuard.o Then: On Error GoTo 0: korvaloGuard.g: End If")
                                  : std::string(1, *p);
        EXPECT_EQ(expected, GuardVBScriptLoops(std::string(c.code))) << c.code;
    }
}

TEST(LoopGuard, WideTextIsGuardedAlike)
{
    std::wstring code = L"s = '\u00e9t\u00e9'; while (s) {}";
    std::wstring guarded = GuardLoops(code);
    // Written out in full because Expand makes narrow text only.
    EXPECT_EQ(L"s = '\u00e9t\u00e9'; while ((--__korvaloCount>0||__korvaloGuard()),s) {}", guarded);
    EXPECT_EQ(code, UnguardLoops(guarded));
}

}  // namespace
