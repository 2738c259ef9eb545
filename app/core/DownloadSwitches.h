// Internet Explorer's switches for what a page fetches besides its text:
// "Display Inline Images", "Display Inline Videos" and
// "Play_Background_Sounds" of its Main key. A fresh profile stores none of
// them and the browser then fetches everything, so a missing value means
// on; only a stored "no" turns a switch off.
#pragma once

// The switch's stored text; nullptr when the value is missing (or holds no text).
bool DownloadSwitchOn(const char* pszStored);
