#include "engine/SystemEngine.h"

#include "engine/BuiltinEngine.h"

// Placeholder until the adapter over the system control lands.
std::unique_ptr<IPageBrowser> CreateSystemPageEngine()
{
    return std::unique_ptr<IPageBrowser>(new CBuiltinEngine);
}
