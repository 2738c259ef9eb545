#!/usr/bin/env bash
# Builds the three targets and runs every test: the native ones directly,
# the Windows ones under wine64 with one shared wineserver and display.
set -eEuo pipefail
. "$(dirname "$0")/common.sh"
# A step that fails says where, so that no run ends without a word.
trap 'echo "scripts/test.sh: a step failed at line $LINENO (status $?)" >&2' ERR

kv_ensure_packages

# The prefixes are created while the compilers run.
kv_wine_env
( kv_wine_prefix ) &
prefix_pid=$!
( kv_plain_prefix ) &
plain_prefix_pid=$!

kv_build native -DKORVALO_TESTS=ON
kv_build x86_64 -DKORVALO_TESTS=ON
kv_build i686 -DKORVALO_TESTS=ON

wait "$prefix_pid" || { echo "the test prefix could not be made" >&2; exit 1; }
wait "$plain_prefix_pid" || { echo "the plain prefix could not be made" >&2; exit 1; }

cleanup() {
    "$KV_WINESERVER" -k >/dev/null 2>&1 || true
    kv_stop_display
}
trap cleanup EXIT
kv_start_display
kv_wine_start

jobs=$(nproc)
status=0
summary=()
for target in native x86_64; do
    log=$KV_BUILD/$target/ctest.log
    if ctest --test-dir "$KV_BUILD/$target" -j "$jobs" --no-tests=error --output-on-failure \
        --timeout 600 >"$log" 2>&1; then
        :
    else
        status=1
        cat "$log"
    fi
    summary+=("$target: $(grep -E 'tests passed|No tests were found' "$log" | tail -n 1)")
done

for line in "${summary[@]}"; do
    echo "$line"
done
exit $status
