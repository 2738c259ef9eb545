// A guard in every loop of a page's JScript, so that a runaway loop ends.
//
// The system's JScript polls its host (QueryContinue) and takes
// InterruptScriptThread; Wine's does neither, so a loop that never calls
// out would hold the window for ever. The guard is an expression put in
// front of each loop's condition: it counts down a script variable and,
// every kLoopGuardStride turns, calls the window's member kLoopGuardCall,
// which fails once the script is past its time. The condition keeps its
// value (a comma expression), line numbers stay as they were.
//
// VBScript has no expression to hide a guard in: a call of
// kVBScriptLoopGuardCall starts the body of each Do and While loop (For
// loops count to their end). A script that resumes after every error (On
// Error Resume Next) runs past it.
//
// Only the page's own text is guarded: code a script builds at run time
// (eval, new Function, Execute) runs as it is.
#pragma once

#include <string>

namespace kvengine {

// The window's member the guard calls (it answers a number, or fails).
extern const wchar_t kLoopGuardCall[];
extern const wchar_t kVBScriptLoopGuardCall[];
// The script variable that counts the turns; declared once per engine by
// kLoopGuardPrelude.
extern const char kLoopGuardPrelude[];
const long kLoopGuardStride = 1000;

// The code with the guard in the condition of every while, do-while and
// three-part for loop. Text the scanner cannot follow (an unterminated
// string, comment or pattern, brackets that do not match) comes back as it
// is, for the engine to report.
std::string GuardLoops(const std::string& code);
std::wstring GuardLoops(const std::wstring& code);
std::string GuardVBScriptLoops(const std::string& code);
std::wstring GuardVBScriptLoops(const std::wstring& code);

}  // namespace kvengine
