// Which engine stands behind a page view, decided in this one place.
//
// The system's HTML control where it can render: on Windows, and under Wine
// when Wine's HTML library loads and its renderer is installed. The built-in
// engine everywhere else. The environment variable KORVALO_PAGE_ENGINE
// ("builtin" or "system") overrides the choice; the tests use it.
#pragma once

#include "engine/PageEngine.h"

#include <memory>

enum class PageEngineKind {
    System,
    Builtin,
};

// What the choice depends on.
struct PageEngineFacts {
    bool bWine = false;          // the process runs under Wine
    bool bWineRenderer = false;  // Wine's HTML library loads and finds its renderer
    CString strOverride;         // KORVALO_PAGE_ENGINE, as set
};

PageEngineKind ChoosePageEngine(const PageEngineFacts& facts);

// The facts of this process; the Wine probe runs once, the override is read each time.
PageEngineFacts ReadPageEngineFacts();

// A new, not yet created engine of the kind this process uses.
std::unique_ptr<IPageBrowser> CreatePageEngine();
