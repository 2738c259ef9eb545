#include "app/core/DownloadSwitches.h"

#include <cctype>

bool DownloadSwitchOn(const char* pszStored)
{
    if (!pszStored)
        return true;
    // The browser writes "yes" and "no"; hand edits may change the case.
    const char kNo[] = "no";
    for (int i = 0; i < 2; i++) {
        if (std::tolower((unsigned char)pszStored[i]) != kNo[i])
            return true;
    }
    return pszStored[2] != '\0';
}
