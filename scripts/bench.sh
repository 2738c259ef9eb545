#!/usr/bin/env bash
# Times the INI engine against the system's profile functions under wine64:
# a 224-key settings file read key by key through both.
set -euo pipefail
. "$(dirname "$0")/common.sh"

kv_ensure_packages
KV_BUILD_TARGET=IniBench kv_build x86_64 -DKORVALO_TESTS=ON
kv_wine_prefix
"$KV_WINE" "$KV_BUILD/x86_64/tests/framework/base/tools/IniBench.exe" "$@"
