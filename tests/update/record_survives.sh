#!/usr/bin/env bash
# The run's record survives what a night can do to it: a report that cannot
# begin (nothing written to the host), kills at each step of the run's end
# and of the next run's recovery (every run recorded exactly once), an
# empty unfinished report (a power loss), a killed preview (never recorded
# as a run), a reader that never reads the output (the record and the lock
# are not held by it; SIGTERM ends it at once with the recorded status), a
# history that is a symbolic link (refused, its target untouched).
set -u
demo="$1"; app="$2"
. "$(dirname "$0")/../support/helpers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
failed=0
fail() { echo "FAIL $*"; failed=$((failed + 1)); }
"$demo" "$work/base" --items 300 --products 60 --xrefs 40 >/dev/null || exit 1
"$demo" "$work/large" --items 3000 --products 400 --xrefs 600 >/dev/null || exit 1
lib="hosts/DEMO400/CO01DATA.db"
dump() { sqlite3 "$1/$lib" .dump; }
fresh() { rm -rf "$work/h"; cp -a "$work/base" "$work/h"; }
run() { ZELVARO_HOME="$work/h" "$app" UPDATE --batch "$@" 2>&1; }
lines() { [ -f "$work/h/history.log" ] && wc -l <"$work/h/history.log" || echo 0; }
# History lines that name this run's report (finished or interrupted).
named() {
  awk -F'\t' -v s="$1" '$11 == s ".csv" || index($11, s "-interrupted") == 1' \
    "$work/h/history.log" 2>/dev/null | wc -l
}

# A report that cannot begin: nothing reaches the host, status 1, the
# folder and the reason named, the run recorded as stopped. (Wine shows a
# link as its target: the link case is Linux's.)
cases='changes is a file|: >"$work/h/changes"|'
if on_windows; then
  skip_on_windows "a dangling link for changes/ and a history that is a link: Wine shows a link as its target"
else
  cases="$cases"$'\n''changes is a dangling link|ln -s "$work/nowhere" "$work/h/changes"|is a symbolic link'
fi
while IFS='|' read -r name make says; do
  fresh
  eval "$make"
  before=$(dump "$work/h" | md5sum)
  out=$(run); rc=$?
  [ $rc -eq 1 ] || fail "$name: status $rc"
  [ "$(dump "$work/h" | md5sum)" = "$before" ] || fail "$name: the host was written"
  echo "$out" | grep -q "wrote nothing: its change report cannot be begun in .*changes.*$says" ||
    fail "$name: $(echo "$out" | tail -n 3)"
  tail -n 1 "$work/h/history.log" | grep -q "stopped: no change report" || fail "$name: not recorded"
done <<<"$cases"

# Kills at each step of the end: the run is recorded once, whatever the step.
for step in report-complete recorded renamed; do
  fresh
  ZELVARO_TEST_KILL_AT=$step run >/dev/null
  start=$(ls "$work/h/changes" | head -n 1 | cut -c1-15)
  [ -n "$start" ] || { fail "$step: no report left"; continue; }
  sleep 1 # the next run's report another second's
  out=$(run); rc=$?
  [ $rc -eq 0 ] || fail "$step: the next run: status $rc: $(echo "$out" | tail -n 3)"
  [ "$(named "$start")" -eq 1 ] || fail "$step: the killed run is recorded $(named "$start") times: $(cat "$work/h/history.log")"
  ls "$work/h/changes" | grep -q unfinished && fail "$step: an unfinished report is left: $(ls "$work/h/changes")"
  [ "$(lines)" -eq 2 ] || fail "$step: $(lines) history lines"
done

# The next run's recovery killed between its line and the report's rename.
fresh
ZELVARO_TEST_KILL_AT=report-complete run >/dev/null
start=$(ls "$work/h/changes" | head -n 1 | cut -c1-15)
sleep 1
ZELVARO_TEST_KILL_AT=interrupted-recorded run >/dev/null
run >/dev/null || fail "recovery killed: the next run failed"
[ "$(named "$start")" -eq 1 ] || fail "recovery killed: recorded $(named "$start") times"
ls "$work/h/changes/$start-interrupted.csv" >/dev/null 2>&1 || fail "recovery killed: $(ls "$work/h/changes")"

# An empty unfinished report (a power loss) and a killed preview of the same
# second: the run is recorded once as interrupted, the preview never.
fresh
mkdir -p "$work/h/changes"
: >"$work/h/changes/20261201-020000.unfinished.csv"
printf '\xef\xbb\xbftable,key,column,old,new,kind,cut\r\nU4ITHZD,I1,HZDS1,A,B,chan' \
  >"$work/h/changes/20261201-020000-dry-run-2.unfinished.csv"
out=$(run); rc=$?
[ $rc -eq 0 ] || fail "empty report: status $rc: $(echo "$out" | tail -n 3)"
[ "$(named 20261201-020000)" -eq 1 ] || fail "empty report: $(cat "$work/h/history.log")"
grep -q "20261201-020000-dry-run" "$work/h/history.log" && fail "a preview was recorded as a run"
run >/dev/null
[ "$(named 20261201-020000)" -eq 1 ] || fail "empty report: recorded again"

# Output nobody reads: the run ends, records and lets go of its lock; the
# process waits for the reader, and SIGTERM ends it at once with the
# status its record gives.
if on_windows; then
  skip_on_windows "a pipe nobody reads: a FIFO is Linux's"
else
  rm -rf "$work/h"; cp -a "$work/large" "$work/h" # enough output to fill a pipe
  mkfifo "$work/fifo"
  exec 3<>"$work/fifo" # held open, never read
  ZELVARO_HOME="$work/h" QT_LOGGING_RULES="zelvaro.sql.debug=true" \
    "$app" UPDATE --batch >"$work/fifo" 2>&1 &
  pid=$!
  for _ in $(seq 200); do [ "$(lines)" -ge 1 ] && break; sleep 0.05; done
  [ "$(lines)" -ge 1 ] || fail "stalled reader: no history line while output waits"
  [ -e "$work/h/update-run.lock" ] && sleep 0.5
  [ -e "$work/h/update-run.lock" ] && fail "stalled reader: the lock is held"
  kill -0 $pid 2>/dev/null || fail "stalled reader: the output was not enough to stall it"
  kill -TERM $pid
  for _ in $(seq 40); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
  kill -0 $pid 2>/dev/null && { fail "stalled reader: SIGTERM did not end it"; kill -KILL $pid; }
  wait $pid; rc=$?
  exec 3<&-
  recorded=$(tail -n 1 "$work/h/history.log" | cut -f 12)
  [ "$recorded" = "exit $rc" ] || fail "stalled reader: exit $rc, recorded \"$recorded\""
fi


# A history that is a link: refused by name; the file it points at stays whole.
if ! on_windows; then
fresh
printf 'one\ntwo\nthree' >"$work/victim.txt"
ln -s "$work/victim.txt" "$work/h/history.log"
out=$(run); rc=$?
[ $rc -eq 1 ] || fail "history link: status $rc"
echo "$out" | grep -q "history.log is a symbolic link" || fail "history link: $(echo "$out" | tail -n 2)"
[ "$(cat "$work/victim.txt")" = "$(printf 'one\ntwo\nthree')" ] || fail "history link: the target was changed"
fi

[ $failed -eq 0 ] || exit 1
echo "record survives: all cases passed ($skipped skipped)"
