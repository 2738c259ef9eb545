/*
 * Converts between bits and boxes; the script, Java and ActiveX bits forbid, so those three are
 * inverted in both directions.
 */
#include "favorites/core/DownloadControlBoxes.h"

DownloadBoxes BoxesFromDownloadValue(unsigned dwValue)
{
    DownloadBoxes boxes;
    boxes.bImages = (dwValue & kDownloadImages) != 0;
    boxes.bSounds = (dwValue & kDownloadSounds) != 0;
    boxes.bVideos = (dwValue & kDownloadVideos) != 0;
    boxes.bScripts = (dwValue & kDownloadNoScripts) == 0;
    boxes.bJava = (dwValue & kDownloadNoJava) == 0;
    boxes.bActiveX = (dwValue & kDownloadNoActiveX) == 0;
    return boxes;
}

int DownloadValueFromBoxes(bool bUseSpecial, const DownloadBoxes& boxes)
{
    if (!bUseSpecial)
        return DOWNLOAD_FLAGS_NONE;
    // Built from zero, so other bits are dropped. Images and script checked alone give 0x10 |
    // 0x100 | 0x200 = 0x310.
    unsigned dwValue = 0;
    if (boxes.bImages)
        dwValue |= kDownloadImages;
    if (boxes.bSounds)
        dwValue |= kDownloadSounds;
    if (boxes.bVideos)
        dwValue |= kDownloadVideos;
    if (!boxes.bScripts)
        dwValue |= kDownloadNoScripts;
    if (!boxes.bJava)
        dwValue |= kDownloadNoJava;
    if (!boxes.bActiveX)
        dwValue |= kDownloadNoActiveX;
    return (int)dwValue;
}
