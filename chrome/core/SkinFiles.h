// Skins as files: where a skin bitmap is found (the skin, else the skin
// "default") and which skin folders the Skin menu lists.
#pragma once

#include "base/CString.h"

#include <functional>
#include <vector>

// The Skin menu's items are ids 3840 + i: at most 256 skins.
const int SKIN_MENU_MAX = 256;

// The file of the skin, else of the skin "default"; empty when neither has
// it. lpszSkinsFolder ends with a backslash.
CString FindSkinBitmap(LPCTSTR lpszSkinsFolder, LPCTSTR lpszSkinName, LPCTSTR lpszFile,
                       const std::function<bool(const CString& path)>& exists);

// The folder names the Skin menu lists, in the given order: everything but
// ".", ".." and "default" in any letter case, the first 256.
std::vector<CString> SkinMenuNames(const std::vector<CString>& folders);
