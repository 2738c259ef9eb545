// WinINet loads with the first cookie a page script reads or writes.
#include "win/DelayLoad.h"

#include <wininet.h>

namespace {
CDelayLoadedLibrary g_wininet("wininet.dll");
}

KV_DELAY_IMPORT(g_wininet, InternetGetCookieA, 16, FALSE);
KV_DELAY_IMPORT(g_wininet, InternetSetCookieA, 12, FALSE);
