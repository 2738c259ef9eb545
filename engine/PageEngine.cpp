#include "engine/PageEngine.h"

// {ED016940-BD5B-11CF-BA4E-00C04FD70816}; the system headers here do not define it.
const GUID CGID_IWebBrowser = {0xED016940, 0xBD5B, 0x11CF, {0xBA, 0x4E, 0x00, 0xC0, 0x4F, 0xD7, 0x08, 0x16}};
