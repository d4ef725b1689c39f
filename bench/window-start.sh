#!/usr/bin/env bash
# The main window's start on a demo home of 1,000,000 items (the one
# bench/views.sh makes, in /tmp/zelvaro-bench-views on first use): where the
# time goes from main() until the window has painted, and the whole process
# as the shell sees it (loading the libraries included), three times warm.
# Then one cold start with the home's files dropped from the page cache
# where this user may (root), said when it may not.
# Usage: bench/window-start.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(cd "${1:-build}" && pwd)"
home="${BENCH_HOME:-/tmp/zelvaro-bench-views}"
if [ ! -f "$home/INVSIG.INI" ]; then
  "$build/tools/demo/zelvaro-hazmat-demo" "$home" --items 1000000 --products 11100 --xrefs 100000 >/dev/null
fi
lib="$home/hosts/DEMO400/CO01DATA.db"
start_once() { # label
  local start end
  start=$(date +%s%N)
  out=$(ZELVARO_HOME="$home" QT_QPA_PLATFORM=offscreen "$build/bench/bench_window_start" --phases 2>/dev/null)
  end=$(date +%s%N)
  echo "$1: $out; whole process $(((end - start) / 1000000)) ms"
}
cat "$lib" >/dev/null
for i in 1 2 3; do start_once "warm $i"; done
if [ "$(id -u)" -eq 0 ] && [ -w /proc/sys/vm/drop_caches ]; then
  sync
  echo 3 >/proc/sys/vm/drop_caches
  start_once "cold"
else
  echo "cold: not measured (dropping the page cache needs root)"
fi
