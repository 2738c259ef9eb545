#!/usr/bin/env bash
# The benchmarks, run by hand (not tests):
# - the INI engine against the system's profile functions under wine64: a
#   224-key settings file read key by key through both; and every key of the
#   settings table loaded as the start-up loads it, cold and warm;
# - the page engine: parse and lay out a generated 1 MB page, natively (an
#   optimised build without the sanitizers) and under wine64; time and memory,
#   and the first round (fresh memory) against the median of the warm ones;
# - the sortable list under wine64: 5,000 rows sorted by a text column by a
#   header click, against LVM_SORTITEMS on the same list by item data only.
# - the content filter: IsUrlFiltered on the compiled tables of 10,000
#   generated patterns against the plain scan over them, natively and under
#   wine64; fails when any answer differs.
# - a group of 50 loopback pages opened by its command on the built-in engine
#   under wine64, against the same pages opened one after another: the time
#   each group page takes to complete (taken at its DocumentComplete), the
#   last one's against the pages one after another, the private memory per tab.
# - find and highlight under wine64: a 1 MB page with one word about 10,000
#   times, counted, stepped to the last, coloured and uncoloured through the
#   text ranges, and its first screen painted coloured, each against its peer.
# - one loopback page under wine64, opened in a new tab of the program's frame
#   (the built-in engine) 20 times one after another, open to DocumentComplete,
#   against a plain urlmon BindToStorage of the same page on the same window
#   thread, timed to OnStopBinding: the medians and their ratio.
# - language files under wine64: every key of a generated language file of
#   full size (about 2,000 keys, every section), in file order and reversed,
#   against LoadString of as many string ids of Korvalo.exe.
# - the ad-content script under wine64 on the built-in engine: loopback pages
#   of 1,000 and 4,000 images, one in ten on the content list, against a
#   script reading each image's src in the same page; both medians, their
#   ratio, and the growth with four times the images.
# - scrolling in the built-in engine under wine64: the 1 MB page scrolled
#   1,000 times by one pixel, each step painted, against one whole paint of
#   its first screen in the same run; goal: a step at most 0.2 times it.
# - the side bar's Favorites tree under wine64: Fill of a folder of 5,000
#   favorites whose "Order" value places them all, against inserting the same
#   files into a plain tree view in directory order, unsorted (and once more
#   with the tree's drawing held, as Fill holds it); goal at most 1.5 times.
# - a drop in the side bar's Favorites tree under wine64: within a folder of
#   5,000 favorites, one link dropped after another with the folder's order
#   saved (scan, match, save), against scanning the folder alone; goal at
#   most 2 times.
# - start to main window visible under wine64: Korvalo.exe against the
#   system's iexplore.exe and a bare OLE window program, alternating, the
#   median of 11 starts each; and Korvalo.exe with the shipped language file.
# - the collector under wine64: 1,000 output lines put at the top of a pane
#   holding 900 KB, against the same lines into an empty pane in the same
#   run; goal at most 3 times.
# - the engine proxy under wine64: a loopback page of 50 pictures on the
#   built-in engine through the loopback proxy, against the same page direct,
#   alternating in one run, the median of 11 each; goal at most 1.3 times.
set -euo pipefail
. "$(dirname "$0")/common.sh"

kv_ensure_packages
KV_BUILD_TARGET=IniBench kv_build x86_64 -DKORVALO_TESTS=ON
KV_BUILD_TARGET=SettingsBench kv_build x86_64 -DKORVALO_TESTS=ON
KV_BUILD_TARGET=EngineBench kv_build x86_64 -DKORVALO_TESTS=ON
KV_BUILD_TARGET=EngineBench kv_build native -DKORVALO_TESTS=ON
KV_BUILD_TARGET=ListSortBench kv_build x86_64 -DKORVALO_TESTS=ON
KV_BUILD_TARGET=FilterBench kv_build x86_64 -DKORVALO_TESTS=ON
KV_BUILD_TARGET=FilterBench kv_build native -DKORVALO_TESTS=ON
KV_BUILD_TARGET=GroupBench kv_build x86_64 -DKORVALO_TESTS=ON
KV_BUILD_TARGET=FindBench kv_build x86_64 -DKORVALO_TESTS=ON
KV_BUILD_TARGET=PageBench kv_build x86_64 -DKORVALO_TESTS=ON
KV_BUILD_TARGET=StartBench kv_build x86_64 -DKORVALO_TESTS=ON
KV_BUILD_TARGET=LanguageBench kv_build x86_64 -DKORVALO_TESTS=ON
KV_BUILD_TARGET=AdScriptBench kv_build x86_64 -DKORVALO_TESTS=ON
KV_BUILD_TARGET=ScrollBench kv_build x86_64 -DKORVALO_TESTS=ON
KV_BUILD_TARGET=FavTreeBench kv_build x86_64 -DKORVALO_TESTS=ON
KV_BUILD_TARGET=FavDropBench kv_build x86_64 -DKORVALO_TESTS=ON
KV_BUILD_TARGET=CollectorBench kv_build x86_64 -DKORVALO_TESTS=ON
KV_BUILD_TARGET=ProxyBench kv_build x86_64 -DKORVALO_TESTS=ON
kv_wine_prefix
"$KV_WINE" "$KV_BUILD/x86_64/tests/framework/base/tools/IniBench.exe" "$@"
echo "settings table, wine64:"
"$KV_WINE" "$KV_BUILD/x86_64/tests/app/tools/SettingsBench.exe"
echo "page engine, native:"
"$KV_BUILD/native/tests/engine/tools/EngineBench"
echo "page engine, wine64:"
"$KV_WINE" "$KV_BUILD/x86_64/tests/engine/tools/EngineBench.exe"
echo "sortable list, wine64:"
kv_start_display
"$KV_WINE" "$KV_BUILD/x86_64/tests/chrome/tools/ListSortBench.exe"
kv_stop_display
echo "content filter, native:"
"$KV_BUILD/native/tests/pages/tools/FilterBench"
echo "content filter, wine64:"
"$KV_WINE" "$KV_BUILD/x86_64/tests/pages/tools/FilterBench.exe"
echo "group against one after another, wine64:"
kv_start_display
KORVALO_PAGE_ENGINE=builtin "$KV_WINE" "$KV_BUILD/x86_64/tests/favorites/tools/GroupBench.exe"
echo "find and highlight, wine64:"
"$KV_WINE" "$KV_BUILD/x86_64/tests/engine/tools/FindBench.exe"
echo "a page in a new tab against a plain urlmon bind, wine64:"
KORVALO_PAGE_ENGINE=builtin "$KV_WINE" "$KV_BUILD/x86_64/tests/engine/tools/PageBench.exe"
kv_stop_display
echo "language file lookups against LoadString, wine64:"
"$KV_WINE" "$KV_BUILD/x86_64/tests/app/tools/LanguageBench.exe"
echo "the ad-content script against a src-reading script, wine64:"
kv_start_display
KORVALO_PAGE_ENGINE=builtin "$KV_WINE" "$KV_BUILD/x86_64/tests/pages/tools/AdScriptBench.exe"
kv_stop_display
echo "scrolling a pixel at a time against a whole paint, wine64:"
kv_start_display
"$KV_WINE" "$KV_BUILD/x86_64/tests/engine/tools/ScrollBench.exe"
kv_stop_display
echo "the Favorites tree filled against a plain insertion, wine64:"
kv_start_display
"$KV_WINE" "$KV_BUILD/x86_64/tests/favorites/tools/FavTreeBench.exe"
kv_stop_display
echo "a drop in the Favorites tree against scanning the folder, wine64:"
kv_start_display
"$KV_WINE" "$KV_BUILD/x86_64/tests/favorites/tools/FavDropBench.exe"
kv_stop_display
echo "start to main window visible, wine64:"
kv_start_display
"$KV_WINE" "$KV_BUILD/x86_64/tests/app/tools/StartBench.exe"
kv_stop_display
echo "collector entries at the top of a 900 KB pane against an empty pane, wine64:"
kv_start_display
"$KV_WINE" "$KV_BUILD/x86_64/tests/tools/tools/CollectorBench.exe"
kv_stop_display
echo "a page of 50 pictures through the engine proxy against direct, wine64:"
kv_start_display
KORVALO_PAGE_ENGINE=builtin "$KV_WINE" "$KV_BUILD/x86_64/tests/engine/tools/ProxyBench.exe"
kv_stop_display
