// The six download-control boxes as both member dialogs have them (the same
// control ids in "Add to Favorite" and "URL in Group"): shown from a value,
// read back, enabled together.
#pragma once

#include "favorites/core/DownloadControlBoxes.h"
#include "win/WinTypes.h"

class CWnd;

void ShowDownloadBoxes(CWnd* pDlg, unsigned dwValue);
DownloadBoxes ReadDownloadBoxes(CWnd* pDlg);
void EnableDownloadBoxes(CWnd* pDlg, BOOL bEnable);
