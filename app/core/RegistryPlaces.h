// The registry places of other programs' settings that Korvalo reads and
// changes: Internet Explorer's main, international and Internet settings
// and typed addresses, the Flash control's compatibility flags, the Run key,
// the program files folder and the file classes. Tests point every
// place under one scratch key of HKEY_CURRENT_USER (s_pszScratchBase), so
// that no test touches the real values.
#pragma once

#include "base/CString.h"

enum class RegistryRoot : unsigned char { CurrentUser, LocalMachine, ClassesRoot };

struct RegistryPlace {
    RegistryRoot root;
    LPCTSTR pszSubKey;
    LPCTSTR pszValue;
};

namespace RegistryPlaces {

// HKCU "Software\Microsoft\Internet Explorer\Main"
extern const RegistryPlace StartPage;             // "Start Page"
extern const RegistryPlace DisableScriptDebugger; // "Disable Script Debugger"
extern const RegistryPlace PlayAnimations;        // "Play_Animations"
extern const RegistryPlace SaveDirectory;         // "Save Directory"
extern const RegistryPlace DisplayInlineImages;   // "Display Inline Images"
extern const RegistryPlace DisplayInlineVideos;   // "Display Inline Videos"
extern const RegistryPlace PlayBackgroundSounds;  // "Play_Background_Sounds"
// HKCU "Software\Microsoft\Internet Explorer\International": "AutoDetect"
extern const RegistryPlace AutoDetect;
// HKCU "Software\Microsoft\Windows\CurrentVersion\Internet Settings":
// "GlobalUserOffline"
extern const RegistryPlace GlobalUserOffline;
// HKLM, the Flash control's ActiveX compatibility key: "Compatibility Flags"
extern const RegistryPlace FlashCompatibility;
// HKLM "SOFTWARE\Microsoft\Windows\CurrentVersion\Run": this program's value
extern const RegistryPlace AutoRun;
// HKCU "Software\Microsoft\Internet Explorer\TypedUrls" (the key alone)
extern const RegistryPlace TypedUrls;
// HKLM "SOFTWARE\Microsoft\Windows\CurrentVersion": "ProgramFilesDir"
extern const RegistryPlace ProgramFilesDir;
// HKEY_CLASSES_ROOT itself (no subkey): the extensions and file classes
extern const RegistryPlace ClassesRoot;

// Null in the program. Set: every place is HKCU\<base>\HKCU\<key>,
// HKCU\<base>\HKLM\<key> or HKCU\<base>\HKCR\<key>.
extern LPCTSTR s_pszScratchBase;

// The root and key the place stands for now.
RegistryRoot EffectiveRoot(const RegistryPlace& place);
CString EffectiveSubKey(const RegistryPlace& place);

} // namespace RegistryPlaces
