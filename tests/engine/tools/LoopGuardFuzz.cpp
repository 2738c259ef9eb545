// libFuzzer target for the loop guard of page scripts. Checks, beyond the
// sanitizers:
// - the guarded text is the script with guards put in, nothing else changed
//   (taking the guards out gives the script back);
// - the guard comes in only where a loop condition begins: right after
//   "while(" or after the first ';' of a "for(";
// - VBScript text alike: taking its guard calls out gives it back;
// - narrow and wide text are guarded alike (ASCII text: beyond it UTF-8
//   bytes and UTF-16 characters are no longer the same units).
#include "engine/core/LoopGuard.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace kvengine;

namespace {

const std::string kGuard = "(--__korvaloLoopTurns>0||(__korvaloLoopTurns=__korvaloLoopGuard()))";

void Check(bool ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "LoopGuardFuzz: %s\n", what);
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string code((const char*)data, size);
    if (code.find("__korvalo") != std::string::npos)
        return 0;  // a script that names the guard itself cannot be told from a guarded one
    std::string guarded = GuardLoops(code);
    std::string back;
    size_t i = 0;
    while (i < guarded.size()) {
        if (guarded.compare(i, kGuard.size(), kGuard) == 0) {
            // What stands before it: "(" of a while, or ';' of a for.
            size_t b = back.find_last_not_of(" \t\r\n");
            Check(b != std::string::npos && (back[b] == '(' || back[b] == ';'), "guard where no condition begins");
            i += kGuard.size();
            if (i < guarded.size() && guarded[i] == ',')
                ++i;
            continue;
        }
        back += guarded[i++];
    }
    Check(back == code, "guarding changed the script");
    const std::string vbGuard = ": korvaloLoopGuard";
    if (code.find("korvaloLoopGuard") == std::string::npos) {
        std::string vb = GuardVBScriptLoops(code);
        for (size_t at; (at = vb.find(vbGuard)) != std::string::npos;)
            vb.erase(at, vbGuard.size());
        Check(vb == code, "guarding changed the VBScript text");
    }
    for (char c : code)
        if ((unsigned char)c >= 0x80)
            return 0;
    std::wstring wide(code.begin(), code.end());
    std::wstring wideGuarded = GuardLoops(wide);
    std::string narrowed;
    for (wchar_t c : wideGuarded)
        narrowed += (char)c;
    Check(narrowed == guarded, "wide text guarded otherwise");
    return 0;
}
