#include "engine/PageEngineProxy.h"

// Still to come: requests go direct whatever is set.
void SetPageEngineProxy(const CString&, const CString&) {}
