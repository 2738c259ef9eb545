/*
 * An explicit override wins over the detected facts, and an override that is neither known word
 * falls through to detection.
 */
#include "engine/core/PageEngineChoice.h"

bool WineCanRender(const PrefixFacts& prefix)
{
    return prefix.bHtmlLibrary && (prefix.bRendererInPrefix || prefix.bRendererAtGeckoPath || prefix.bSharedRenderer);
}

PageEngineKind ChoosePageEngine(const PageEngineFacts& facts)
{
    if (facts.strOverride.CompareNoCase("builtin") == 0)
        return PageEngineKind::Builtin;
    if (facts.strOverride.CompareNoCase("system") == 0)
        return PageEngineKind::System;
    // Outside Wine the prefix facts are not consulted.
    if (facts.bWine && !WineCanRender(facts.prefix))
        return PageEngineKind::Builtin;
    return PageEngineKind::System;
}
