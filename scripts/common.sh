# Shared by run.sh and test.sh: packages, builds, the display and Wine.
# Sourced, not run.

KV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
KV_BUILD=${KV_BUILD:-$KV_ROOT/build}
KV_WINE=/usr/lib/wine/wine64
KV_WINESERVER=/usr/lib/wine/wineserver

# Installs what a fresh Debian 12 machine lacks; silent when all is there.
kv_ensure_packages() {
    local pkgs=(cmake ninja-build g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
                wine64 xvfb googletest clang libclang-rt-14-dev)
    local missing=()
    local p
    for p in "${pkgs[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq >/dev/null
    $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

# kv_build <target> [cmake args...]: configure (quick when nothing changed), then build
# everything, or only $KV_BUILD_TARGET when set.
kv_build() {
    local target=$1
    shift
    local dir=$KV_BUILD/$target
    cmake -S "$KV_ROOT" -B "$dir" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$KV_ROOT/cmake/toolchain-$target.cmake" "$@" >/dev/null
    if ! cmake --build "$dir" ${KV_BUILD_TARGET:+--target "$KV_BUILD_TARGET"} -- --quiet >"$dir/build.log" 2>&1; then
        cat "$dir/build.log"
        return 1
    fi
    grep -v '^ninja: no work to do' "$dir/build.log" || true
}

# Wine for the x86_64 build: a private prefix under the build folder.
kv_wine_env() {
    export WINEPREFIX=$KV_BUILD/x86_64/wineprefix
    export WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml="
}

# kv_wineboot <prefix> <command...>: makes a prefix by its wineboot command.
# The registry file its server writes on ending says whether the prefix is
# there, not wineboot's exit status; a prefix that is not is made once more,
# and a second failure is reported instead of ending the caller silently.
kv_wineboot() {
    local prefix=$1
    shift
    local try
    for try in 1 2; do
        "$@" >/dev/null 2>&1 </dev/null || true
        WINEPREFIX="$prefix" "$KV_WINESERVER" -w || true
        [ -f "$prefix/system.reg" ] && return 0
        echo "wineboot did not make $prefix (try $try)" >&2
        WINEPREFIX="$prefix" "$KV_WINESERVER" -k >/dev/null 2>&1 || true
        rm -rf "$prefix"
    done
    return 1
}

# Creates the prefix once per build folder.
kv_wine_prefix() {
    kv_wine_env
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$(dirname "$WINEPREFIX")"
        kv_wineboot "$WINEPREFIX" "$KV_WINE" wineboot -i
        # Without a window manager Wine waits 2 s for every shown window it
        # destroys unless it manages the windows itself.
        "$KV_WINE" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 ||
            echo "could not tell Wine to leave the windows unmanaged: tests will be slower" >&2
        "$KV_WINESERVER" -w || true
    fi
}

# A prefix as a new user's plain wineboot leaves it, for the first-start test:
# no overrides, no settings, and no display (which only the renderer's
# download question would use). Created once per build folder; the lock keeps
# a second caller waiting until the first has made it.
kv_plain_prefix() {
    local prefix=${1:-$KV_BUILD/x86_64/plainprefix}
    mkdir -p "$(dirname "$prefix")"
    (
        flock 9
        if [ ! -f "$prefix/system.reg" ]; then
            kv_wineboot "$prefix" env -u DISPLAY -u WINEDLLOVERRIDES WINEPREFIX="$prefix" WINEDEBUG=-all \
                "$KV_WINE" wineboot -i
        fi
    ) 9>"$prefix.lock"
}

# Starts the prefix's wineserver and background services for a run, with
# their output away from the caller's pipes (ctest waits for every holder).
kv_wine_start() {
    # One already running for the prefix (a by-hand test's) serves the run;
    # wineserver -p would end the caller with status 2 and not a word.
    "$KV_WINESERVER" -p || echo "a wineserver already runs for $WINEPREFIX: this run uses it" >&2
    "$KV_WINE" cmd /c exit >/dev/null 2>&1 </dev/null || true
}

# Starts Xvfb on a free display when there is no display; kv_stop_display ends it.
KV_XVFB_PID=
kv_start_display() {
    [ -n "${DISPLAY:-}" ] && return 0
    local fifo
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    KV_XVFB_PID=$!
    local display
    read -r -t 30 display <"$fifo" || true
    rm -f "$fifo"
    if [ -z "$display" ]; then
        echo "Xvfb did not start" >&2
        return 1
    fi
    export DISPLAY=:$display
}

kv_stop_display() {
    if [ -n "$KV_XVFB_PID" ]; then
        kill "$KV_XVFB_PID" 2>/dev/null || true
        wait "$KV_XVFB_PID" 2>/dev/null || true
        KV_XVFB_PID=
        # The display was ours and is gone: the next kv_start_display starts another.
        unset DISPLAY
    fi
}
