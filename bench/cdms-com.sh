#!/usr/bin/env bash
# The CDMS retrieval through COM against the data set, on the Windows build
# under Wine: a demo data set of 10,000 products, the project's test server
# (an in-process automation server over the same data set) registered in a
# Wine prefix of the benchmark's own; each route's median of three, and
# what COM adds a product.
# Usage: bench/cdms-com.sh [WINDOWS_BUILD_DIR]   (default build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${1:-build-windows}" && pwd)"
work=$(mktemp -d)
trap 'WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1; rm -rf "$work"' EXIT
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1
wineserver -w
"$build/tests/wine-bin/zelvaro-hazmat-demo" "$work/home" --items 2000 --products 10000 --xrefs 100 >/dev/null
"$build/tests/wine-run" regsvr32 /s "$(winepath -w "$build/tests/cdms_test_server.dll")"
ZELVARO_HOME="$work/home" "$build/tests/wine-run" "$build/bench/bench_cdms_retrieval.exe" --com
