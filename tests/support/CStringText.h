// A CString's text as a std::string, to compare and print in tests.
#pragma once

#include "base/CString.h"

#include <string>

inline std::string Text(const CString& s)
{
    return std::string((LPCTSTR)s);
}
