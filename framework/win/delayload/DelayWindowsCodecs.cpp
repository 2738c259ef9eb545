// The imaging codecs load with the first picture a page shows.
#include "win/DelayLoad.h"

#include <wincodec.h>

namespace {
CDelayLoadedLibrary g_windowscodecs("windowscodecs.dll");
constexpr HRESULT kNotBound = HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
}

KV_DELAY_IMPORT(g_windowscodecs, WICConvertBitmapSource, 12, kNotBound);
