// The common dialogs (and the printer DLLs they bring) load with the first
// file or colour dialog.
#include "win/DelayLoad.h"

#include <commdlg.h>

namespace {
CDelayLoadedLibrary g_comdlg32("comdlg32.dll");
}

KV_DELAY_IMPORT(g_comdlg32, ChooseColorA, 4, FALSE);
KV_DELAY_IMPORT(g_comdlg32, GetOpenFileNameA, 4, FALSE);
KV_DELAY_IMPORT(g_comdlg32, GetSaveFileNameA, 4, FALSE);
