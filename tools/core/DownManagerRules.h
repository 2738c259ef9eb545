// Rules of handing addresses to an external download manager that need no
// window: which addresses it watches, and its script template filled with
// an address and a link text.
#pragma once

#include "base/CString.h"

// The address is one of the watched types: its text from the last '.' to
// the end equals, without regard to case, a whole entry of the list
// (entries are separated by ';' and blanks). Never while Ctrl is held, which
// lets the browser load the address itself. A query or fragment after the
// extension makes it no match.
bool IsWatchedFileType(const CString& url, const CString& monitorFileType, bool bCtrlHeld);

// The script language a script block runs in, as the page-script runner
// chooses it from the block's tag: "javascript", "jscript" or "vbscript";
// empty when the block names none.
CString ScriptBlockLanguage(const CString& block);

// Text to go inside a string literal of the language, escaped so that it
// ends neither the literal nor the script block: for JavaScript and JScript
// quotes, backslashes and control characters get backslash escapes and '<'
// and '>' hex escapes; for VBScript a quote is doubled and line breaks,
// other control characters, '<' and '>' become Chr() joined with '&' (a
// VBScript literal holds no line break).
CString EscapeForScriptLiteral(const CString& text, const CString& language);

// The template with every "%download_url" replaced by the address and every
// "%download_info" by the link text, each escaped for the template's
// language. One pass: placeholder text inside a filled value stays as it is.
CString FillDownloadManagerScript(const CString& tmpl, const CString& url, const CString& info);
