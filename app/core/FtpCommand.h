// The command-line parameters with which ftp addresses are handed to another
// program. The address comes from a page, so it is always one quoted argument.
#pragma once

#include "base/CString.h"

// The text as one argument of a command line: in double quotes, a quote
// inside written as "%22" (the same address to an ftp program) and
// backslashes before the closing quote doubled, so that nothing in the text
// can end the argument or start another.
CString QuoteCommandArgument(CString text);

// For the user's ftp program: the address without a leading "http://", with
// "ftp://" in front unless it has it, as one quoted argument.
CString FtpProgramParameters(CString url);
