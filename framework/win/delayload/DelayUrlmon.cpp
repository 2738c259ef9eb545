// URL monikers load with the first page fetch or namespace handler.
#include "win/DelayLoad.h"

#include <urlmon.h>

namespace {
CDelayLoadedLibrary g_urlmon("urlmon.dll");
constexpr HRESULT kNotBound = HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
}

KV_DELAY_IMPORT(g_urlmon, CoInternetGetSession, 12, kNotBound);
KV_DELAY_IMPORT(g_urlmon, CreateAsyncBindCtx, 16, kNotBound);
KV_DELAY_IMPORT(g_urlmon, CreateURLMonikerEx, 16, kNotBound);
KV_DELAY_IMPORT(g_urlmon, FindMimeFromData, 32, kNotBound);
KV_DELAY_IMPORT(g_urlmon, ObtainUserAgentString, 12, kNotBound);
// Nothing was bound, so there is nothing to release.
KV_DELAY_IMPORT(g_urlmon, ReleaseBindInfo, 4, 0);
