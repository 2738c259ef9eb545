// The system's HTML control behind the page engine interface.
#pragma once

#include "engine/PageEngine.h"

#include <memory>

// A new, not yet created engine on the system's WebBrowser control.
std::unique_ptr<IPageBrowser> CreateSystemPageEngine();
