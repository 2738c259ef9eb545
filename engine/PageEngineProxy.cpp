#include "engine/PageEngineProxy.h"

#include "engine/EngineHttpProtocol.h"
#include "engine/PageEngineFactory.h"

#include <urlmon.h>

#include <mutex>
#include <string>

namespace {

std::mutex g_mutex;
std::string g_server;
std::string g_byPass;

} // namespace

void SetPageEngineProxy(const CString& strServer, const CString& strByPass)
{
    // The system control takes the process's Internet option, with its own
    // sign-in and certificate prompts: only the built-in engine needs ours.
    std::string server = ChoosePageEngine(ReadPageEngineFacts()) == PageEngineKind::Builtin ? (LPCSTR)strServer : "";
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_server == server && g_byPass == (LPCSTR)strByPass)
            return;
        g_server = server;
        g_byPass = (LPCSTR)strByPass;
    }
    CloseEngineHttpSessions();
}

bool IsPageEngineProxySet()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return !g_server.empty();
}

HRESULT CreatePageEngineHttpProtocol(const wchar_t* szUrl, bool bAsynchronous, IInternetProtocol** ppProtocol)
{
    if (!ppProtocol)
        return E_POINTER;
    *ppProtocol = nullptr;
    if (!szUrl)
        return E_INVALIDARG;
    bool bHttps = _wcsnicmp(szUrl, L"https:", 6) == 0;
    if (bAsynchronous) {
        std::string server, byPass;
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            server = g_server;
            byPass = g_byPass;
        }
        // A by-passed address takes the engine's protocol too: a redirect
        // may lead it to an address the proxy applies to, and the engine's
        // protocol chooses again at each one.
        if (!server.empty())
            return CreateEngineHttpProtocol(server, byPass, ppProtocol);
    }
    return CoCreateInstance(bHttps ? CLSID_HttpSProtocol : CLSID_HttpProtocol, nullptr, CLSCTX_INPROC_SERVER,
                            IID_IInternetProtocol, (void**)ppProtocol);
}
