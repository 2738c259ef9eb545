#include "engine/core/LoopGuard.h"

#include <gtest/gtest.h>

using namespace kvengine;

namespace {

// The guard as the tables write it: "G" stands for it.
const std::string kG = "(--__korvaloLoopTurns>0||(__korvaloLoopTurns=__korvaloLoopGuard()))";

std::string Expand(const char* pattern)
{
    std::string out;
    for (const char* p = pattern; *p; ++p) {
        if (*p == '@')
            out += kG;
        else
            out += *p;
    }
    return out;
}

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
         "for (var f = function () { while (@,a) {} };@, b; ) {}"},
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
        EXPECT_EQ(expected, GuardLoops(std::string(c.code))) << c.code;
    }
}

TEST(LoopGuard, TextTheScannerCannotFollowComesBackAsItIs)
{
    for (const char* code : {"while (a) { s = 'open", "while (a) { /* open", "while (a) { r = /open", "while (a) {",
                             "while (a)) {}", "for (;;) { ]"}) {
        EXPECT_EQ(code, GuardLoops(std::string(code))) << code;
    }
}

TEST(LoopGuard, VBScriptLoopBodiesStartWithTheGuard)
{
    const struct {
        const char* code;
        const char* guarded;  // '@' is ": korvaloLoopGuard"
    } cases[] = {
        {"Do\nn = n + 1\nLoop", "Do@\nn = n + 1\nLoop"},
        {"Do While n < 3: n = n + 1: Loop", "Do While n < 3@: n = n + 1: Loop"},
        {"do until x ' why\r\nloop", "do until x @' why\r\nloop"},
        {"While a And _\n b\nWend", "While a And _\n b@\nWend"},
        {"If a Then\nWhile b: Wend\nEnd If", "If a Then\nWhile b@: Wend\nEnd If"},
        {"s = \"Do: While\": Exit Do: Loop While x", nullptr},
        {"' Do\nRem While\nFor i = 1 To 3: Next", nullptr},
        {"Do", "Do@"},
        {"s = \"open\nDo\nLoop", nullptr},
    };
    for (const auto& c : cases) {
        std::string expected;
        for (const char* p = c.guarded ? c.guarded : c.code; *p; ++p)
            expected += *p == '@' ? std::string(": korvaloLoopGuard") : std::string(1, *p);
        EXPECT_EQ(expected, GuardVBScriptLoops(std::string(c.code))) << c.code;
    }
}

TEST(LoopGuard, WideTextIsGuardedAlike)
{
    std::wstring code = L"s = '\u00e9t\u00e9'; while (s) {}";
    std::wstring guarded = GuardLoops(code);
    std::wstring g(kG.begin(), kG.end());
    EXPECT_EQ(L"s = '\u00e9t\u00e9'; while (" + g + L",s) {}", guarded);
}

}  // namespace
