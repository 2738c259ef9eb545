// Sockets load when the start-up's second half starts them.
#include "win/DelayLoad.h"

#include <winsock.h>

namespace {
CDelayLoadedLibrary g_ws2_32("ws2_32.dll");
constexpr hostent* kNoHost = nullptr;
}

KV_DELAY_IMPORT(g_ws2_32, WSAStartup, 8, WSASYSNOTREADY);
KV_DELAY_IMPORT(g_ws2_32, WSACleanup, 0, SOCKET_ERROR);
KV_DELAY_IMPORT(g_ws2_32, gethostname, 8, SOCKET_ERROR);
KV_DELAY_IMPORT(g_ws2_32, gethostbyname, 4, kNoHost);
