// The multimedia DLL (and its codecs) load with the first sound played.
#include "win/DelayLoad.h"

#include <mmsystem.h>

namespace {
CDelayLoadedLibrary g_winmm("winmm.dll");
}

KV_DELAY_IMPORT(g_winmm, PlaySoundA, 12, FALSE);
