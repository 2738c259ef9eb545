// Which engine stands behind a page view: the rule, over what a look at the
// system found (the window code gathers the facts, engine/PageEngineFactory).
//
// The system's HTML control where it can render: on Windows, and under Wine
// when Wine's HTML library loads and its renderer is installed. Every prefix
// that wineboot makes holds system32\gecko\plugin, with or without the
// renderer, so that folder proves nothing; the renderer's own library does.
// The environment variable KORVALO_PAGE_ENGINE ("builtin" or "system")
// overrides the choice; the tests use it.
#pragma once

#include "base/CString.h"

enum class PageEngineKind {
    System,
    Builtin,
};

// What a Wine prefix holds of the HTML renderer.
struct PrefixFacts {
    bool bHtmlLibrary = false;          // the system folder's mshtml.dll loads (a prefix can turn it off)
    bool bRendererInPrefix = false;     // a system32\gecko\<version>\wine_gecko folder holds xul.dll
    bool bRendererAtGeckoPath = false;  // "GeckoPath" of Software\Wine\MSHTML\<version> (HKCU or HKLM)
                                        // names a folder that holds xul.dll
    bool bSharedRenderer = false;       // Wine's shared gecko folder holds a wine-gecko package,
                                        // which Wine takes on first use
};

// What the choice depends on.
struct PageEngineFacts {
    bool bWine = false;   // the process runs under Wine
    PrefixFacts prefix;   // looked at under Wine only
    CString strOverride;  // KORVALO_PAGE_ENGINE, as set
};

// Wine's HTML library can show a page in this prefix.
bool WineCanRender(const PrefixFacts& prefix);

PageEngineKind ChoosePageEngine(const PageEngineFacts& facts);
