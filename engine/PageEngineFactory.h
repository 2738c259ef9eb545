// Which engine stands behind a page view, decided in this one place: the
// facts of this system gathered here, the rule in engine/core/PageEngineChoice.
#pragma once

#include "engine/PageEngine.h"
#include "engine/core/PageEngineChoice.h"

#include <memory>
#include <vector>

// Where a prefix keeps what its HTML library needs: the system folder and
// the Wine installation's shared gecko folders.
struct PrefixFolders {
    CString strSystem;
    std::vector<CString> sharedGecko;
};
PrefixFolders ThisPrefixFolders();

// What these folders and this process's registry hold of the renderer.
PrefixFacts ReadPrefixFacts(const PrefixFolders& folders);

// The facts of this process; the Wine probe runs once, the override is read each time.
PageEngineFacts ReadPageEngineFacts();

// A new, not yet created engine of the kind this process uses.
std::unique_ptr<IPageBrowser> CreatePageEngine();
