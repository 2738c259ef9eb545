// The engine's own http and https protocol object: a URL moniker's request
// run over a WinINet session of the engine's proxy setting, where the
// system's protocol would only ever take the proxy its session started with.
// It behaves as the system's protocol does towards its sink (progress,
// IHttpNegotiate for the extra headers and the answer, data pulled with Read,
// IWinInetHttpInfo for the status and headers), and follows redirects itself
// so that each new address gets its own proxy choice. Asynchronous binds
// only: it writes no cache file for a synchronous caller.
#pragma once

#include <windows.h>
#include <urlmon.h>

#include <string>

// Creates the protocol for one request under the given proxy text and
// by-pass list (as SetPageEngineProxy takes them). The reference is the caller's.
HRESULT CreateEngineHttpProtocol(const std::string& strProxy, const std::string& strByPass,
                                 IInternetProtocol** ppProtocol);

// Lets go of the sessions of the setting that ends: requests still running
// keep theirs, later ones open sessions of the new setting.
void CloseEngineHttpSessions();
