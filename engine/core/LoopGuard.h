// A guard in every loop and function of a page's script, so that a runaway
// script ends.
//
// The system's JScript polls its host (QueryContinue) and takes
// InterruptScriptThread; Wine's does neither, so a loop that never calls
// out would hold the window for ever. The guard is a count taken down
// (kLoopCounterName) and, once it is out, a call of kLoopGuardName, put in
// front of each loop's condition (a comma expression: the condition keeps
// its value) and first into each function's body (recursion that catches
// the guard's error ends too). The host's prelude sets those globals, which
// page script reaches only by their names: a page's own identifiers of
// those names are renamed in all text it runs, so that no variable,
// parameter or assignment of the page hides or changes them, and a with
// statement's object gets the guard as an own property that cannot change
// and the count as one that only goes down. Line numbers stay as they were.
//
// VBScript: the guard starts the body of every Do, While, For and For Each
// loop and every procedure. Once the script is past its time it switches
// resuming after errors (On Error Resume Next) off and fails, so that the
// error ends the script. The text that Execute, ExecuteGlobal and Eval run
// passes through the host's guard (kVBScriptLoopGuardName.v) first.
#pragma once

#include <string>

namespace kvengine {

// The guard's name in JScript ("__korvaloGuard": called with no argument in
// a loop's condition, with 0 first in a function) and the VBScript named
// item's ("korvaloGuard": its "o" tells the script is past its time, its
// "g" then fails, its "v" guards text for Execute and Eval).
extern const char kLoopGuardName[];
// The JScript guard's count ("__korvaloCount"): each guard point takes one
// off and calls the guard once it is down; the guard sets it again.
extern const char kLoopCounterName[];
extern const char kVBScriptLoopGuardName[];
// How many turns the JScript guard counts before it asks the host.
const long kLoopGuardStride = 1000;

// The code with the guards in. Text the scanner cannot follow (an
// unterminated string, comment or pattern, brackets that do not match)
// comes back as it is, for the engine to report.
std::string GuardLoops(const std::string& code);
std::wstring GuardLoops(const std::wstring& code);
std::string GuardVBScriptLoops(const std::string& code);
std::wstring GuardVBScriptLoops(const std::wstring& code);
// The page's own text again from guarded JScript (what a function's text shows).
std::string UnguardLoops(const std::string& guarded);
std::wstring UnguardLoops(const std::wstring& guarded);

}  // namespace kvengine
