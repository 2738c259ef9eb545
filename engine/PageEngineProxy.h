// The proxy the built-in engine sends its http and https requests through,
// handed over by the program whenever its proxy state changes. The system
// control takes the process's Internet option instead.
#pragma once

#include "base/CString.h"

struct IInternetProtocol;

// An empty server means direct. strByPass is the system's by-pass list
// (entries separated by blanks or ';', "<local>" for names without a dot).
// Requests started afterwards take it; callable from any thread. Where the
// process's pages are the system control's, nothing is set.
void SetPageEngineProxy(const CString& strServer, const CString& strByPass);

// TRUE while a proxy is set: the program keeps its request handler in the
// Internet session then, so that every request meets the engine's protocol.
bool IsPageEngineProxySet();

// The protocol object for an http or https request that a request handler
// passes on: the engine's own while a proxy is set and the bind is
// asynchronous (it chooses proxy or direct for each address), else the system's (CLSID_HttpProtocol or
// CLSID_HttpSProtocol). The system's protocol writes the cache file a
// synchronous caller reads, and takes the proxy of the system's settings.
HRESULT CreatePageEngineHttpProtocol(const wchar_t* szUrl, bool bAsynchronous, IInternetProtocol** ppProtocol);
