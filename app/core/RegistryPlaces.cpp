/*
 * Names the registry values of other programs as constant places, and works out where each one is
 * found at the moment. Both functions look at s_pszScratchBase on each call: while it is null a
 * place's own root and key are used, and once it is set the place moves under that base in
 * HKEY_CURRENT_USER. Root and key must be asked for together under the same base, since one
 * without the other names a key that neither setting means.
 */
#include "app/core/RegistryPlaces.h"

namespace RegistryPlaces {

namespace {
const char kIEMain[] = "Software\\Microsoft\\Internet Explorer\\Main";
} // namespace

const RegistryPlace StartPage{RegistryRoot::CurrentUser, kIEMain, "Start Page"};
const RegistryPlace DisableScriptDebugger{RegistryRoot::CurrentUser, kIEMain, "Disable Script Debugger"};
const RegistryPlace PlayAnimations{RegistryRoot::CurrentUser, kIEMain, "Play_Animations"};
const RegistryPlace SaveDirectory{RegistryRoot::CurrentUser, kIEMain, "Save Directory"};
const RegistryPlace DisplayInlineImages{RegistryRoot::CurrentUser, kIEMain, "Display Inline Images"};
const RegistryPlace DisplayInlineVideos{RegistryRoot::CurrentUser, kIEMain, "Display Inline Videos"};
const RegistryPlace PlayBackgroundSounds{RegistryRoot::CurrentUser, kIEMain, "Play_Background_Sounds"};
const RegistryPlace AutoDetect{RegistryRoot::CurrentUser, "Software\\Microsoft\\Internet Explorer\\International",
                               "AutoDetect"};
const RegistryPlace GlobalUserOffline{RegistryRoot::CurrentUser,
                                      "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
                                      "GlobalUserOffline"};
const RegistryPlace FlashCompatibility{
    RegistryRoot::LocalMachine,
    "Software\\Microsoft\\Internet Explorer\\ActiveX Compatibility\\{D27CDB6E-AE6D-11cf-96B8-444553540000}",
    "Compatibility Flags"};
const RegistryPlace AutoRun{RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run",
                            "Pellbrook"};

const RegistryPlace TypedUrls{RegistryRoot::CurrentUser, "Software\\Microsoft\\Internet Explorer\\TypedUrls", nullptr};
const RegistryPlace ProgramFilesDir{RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                                    "ProgramFilesDir"};
const RegistryPlace ClassesRoot{RegistryRoot::ClassesRoot, "", nullptr};

LPCTSTR s_pszScratchBase = nullptr;

RegistryRoot EffectiveRoot(const RegistryPlace& place)
{
    return s_pszScratchBase ? RegistryRoot::CurrentUser : place.root;
}

CString EffectiveSubKey(const RegistryPlace& place)
{
    // Only null turns redirection off; an empty base still counts as set and puts "HKCU", "HKLM"
    // or "HKCR" directly under the user root.
    if (!s_pszScratchBase)
        return place.pszSubKey;
    CString strKey = s_pszScratchBase;
    if (!strKey.IsEmpty() && strKey.Right(1).Compare("\\") != 0)
        strKey += '\\';
    // The root's name becomes a key level, so equal subkeys of different roots stay apart: base
    // "Test" or "Test\" turns StartPage into "Test\HKCU\Software\Microsoft\Internet
    // Explorer\Main".
    strKey += place.root == RegistryRoot::CurrentUser ? "HKCU"
              : place.root == RegistryRoot::LocalMachine ? "HKLM"
                                                          : "HKCR";
    // An empty subkey adds nothing, so the key does not end in a backslash.
    if (*place.pszSubKey)
        strKey += CString("\\") + place.pszSubKey;
    return strKey;
}

} // namespace RegistryPlaces
