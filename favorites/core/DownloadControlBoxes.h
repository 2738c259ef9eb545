// The download-control value of a favorite or a group member as the six
// check boxes of the dialogs that edit it show it, and back.
#pragma once

#include "favorites/core/OpenFavoriteRules.h"

// DLCTL bits of the value.
const unsigned kDownloadImages = 0x10;
const unsigned kDownloadVideos = 0x20;
const unsigned kDownloadSounds = 0x40;
const unsigned kDownloadNoScripts = 0x80;
const unsigned kDownloadNoJava = 0x100;
const unsigned kDownloadNoActiveX = 0x200;

// Each box checked: the page does that thing.
struct DownloadBoxes {
    bool bImages = false;    // 1057 "Show Images"
    bool bSounds = false;    // 1058 "Play Sounds"
    bool bVideos = false;    // 1059 "Play Videos"
    bool bScripts = false;   // 1060 "Enable Script"
    bool bJava = false;      // 1061 "Enable Java"
    bool bActiveX = false;   // 1062 "Enable ActiveX"
};

// The boxes of a value (only its six bits count).
DownloadBoxes BoxesFromDownloadValue(unsigned dwValue);
// What the dialogs store on OK: DOWNLOAD_FLAGS_NONE while "Use Special
// Download Control" is unchecked, else the bits the boxes give.
int DownloadValueFromBoxes(bool bUseSpecial, const DownloadBoxes& boxes);
