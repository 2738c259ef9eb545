#!/usr/bin/env bash
# Builds the 64-bit Korvalo.exe and starts it under wine64.
set -euo pipefail
. "$(dirname "$0")/common.sh"

kv_ensure_packages
KV_BUILD_TARGET=Korvalo kv_build x86_64 -DKORVALO_TESTS=ON
kv_wine_prefix
# The program's helper processes (explorer.exe) go before the display does.
trap '"$KV_WINESERVER" -k >/dev/null 2>&1 || true; kv_stop_display' EXIT
kv_start_display
"$KV_WINE" "$KV_BUILD/x86_64/app/Korvalo.exe" "$@"
