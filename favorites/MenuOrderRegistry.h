// The favorites order in the registry: CMenuOrder's Load and Save (declared
// with the codec) and the moving of a folder's order values.
#pragma once

#include "win/WinTypes.h"

#include "favorites/core/MenuOrder.h"

// lstrcmpA and lstrcmpiA, for the ordering of folder listings.
MenuOrderCompareFn MenuOrderSystemCompare();
MenuOrderCompareFn MenuOrderSystemCompareNoCase();

// Moves the order values of a moved folder (paths relative to the Favorites
// folder) and of every folder below it to the new place, and deletes the old
// keys. Nothing happens when the old folder has no key.
void MoveOrderKey(LPCTSTR lpszOldRelative, LPCTSTR lpszNewRelative);
