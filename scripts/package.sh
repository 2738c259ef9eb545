#!/usr/bin/env bash
# Lays out the portable program folder from the 32-bit build and zips it:
#   $KV_BUILD/package/Korvalo/       Korvalo.exe (no debug symbols), Resource\, skin\, Language\,
#                                    KorvaloHelp.htm, thanks.txt
#   $KV_BUILD/package/Korvalo.zip    that folder
#   $KV_BUILD/package/Korvalo.exe.debug   the symbols, linked from the exe, not shipped
set -euo pipefail
. "$(dirname "$0")/common.sh"

kv_ensure_packages
if ! command -v zip >/dev/null 2>&1; then
    sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq zip >/dev/null
fi

KV_BUILD_TARGET=Korvalo kv_build i686
exe=$KV_BUILD/i686/app/Korvalo.exe
out=$KV_BUILD/package
folder=$out/Korvalo
rm -rf "$folder" "$out/Korvalo.zip" "$out/Korvalo.exe.debug"
mkdir -p "$folder"

# The symbols go to a file of their own beside the build; the exe names it.
i686-w64-mingw32-objcopy --only-keep-debug "$exe" "$out/Korvalo.exe.debug"
i686-w64-mingw32-strip --strip-all -o "$folder/Korvalo.exe" "$exe"
(cd "$out" && i686-w64-mingw32-objcopy --add-gnu-debuglink=Korvalo.exe.debug "$folder/Korvalo.exe")

for dir in Resource skin Language; do
    if [ -d "$KV_ROOT/data/$dir" ]; then
        cp -r "$KV_ROOT/data/$dir" "$folder/$dir"
    fi
done

# The files that ship beside the folders.
for file in KorvaloHelp.htm thanks.txt; do
    cp "$KV_ROOT/data/$file" "$folder/$file"
done

(cd "$out" && zip -qr -X Korvalo.zip Korvalo)
echo "$folder"
echo "$out/Korvalo.zip ($(du -k "$out/Korvalo.zip" | cut -f1) KB; exe $(du -k "$folder/Korvalo.exe" | cut -f1) KB)"
