// The Win32 headers as the window framework and the program see them: the
// narrow character set, no min/max macros, the common controls and shell.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef STRICT
#define STRICT
#endif
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include "base/CharModel.h"
#include "base/CString.h"

#ifdef UNICODE
#error "Korvalo is a narrow (ANSI/multi-byte) build"
#endif

#define afx_msg
