#!/usr/bin/env bash
# The update run's lock, signals and pipes as cron and administrators meet
# them: a lock left empty or garbled is taken over, another host's after a
# day, a folder in its place is no lock (status 4); a home
# that cannot take the lock ends with status 4 and is not created; a closed
# pipe does not stop a run; SIGTERM ends it at a statement boundary with
# status 143, the lock released and the history line written, and a rerun
# leaves the tables as a clean run does; a dry run waits for a run in
# progress; a window's summary holds neither the lock nor a SIGTERM.
set -u
demo="$1"; app="$2"
. "$(dirname "$0")/../support/helpers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
failed=0
fail() { echo "FAIL $*"; failed=$((failed + 1)); }
"$demo" "$work/base" --items 300 --products 60 --xrefs 40 >/dev/null || exit 1

# Locks left behind, and locks that are not: an empty or garbled lock is
# taken over; another host's only after 24 hours (its run may be alive on a
# shared home); a folder in its place is a lock that cannot be made.
while IFS='|' read -r name age status says content; do
  rm -rf "$work/h"; cp -a "$work/base" "$work/h"
  if [ "$content" = "<folder>" ]; then
    mkdir "$work/h/update-run.lock"
  else
    printf '%b' "$content" >"$work/h/update-run.lock"
  fi
  touch -d "$age" "$work/h/update-run.lock"
  out=$(ZELVARO_HOME="$work/h" "$app" UPDATE --batch 2>&1); rc=$?
  [ $rc -eq "$status" ] || fail "$name: status $rc: $(echo "$out" | tail -n 3)"
  [ -n "$says" ] && { echo "$out" | grep -q "$says" || fail "$name: $(echo "$out" | head -n 2)"; }
  if [ "$status" -eq 0 ]; then
    [ -e "$work/h/update-run.lock" ] && fail "$name: the lock is left"
  else
    [ -e "$work/h/update-run.lock" ] || fail "$name: the other's lock was removed"
    ls "$work/h/changes/" >/dev/null 2>&1 && fail "$name: the refused run wrote a report"
  fi
  # A refused start is recorded with the home's hazard source (CDMS here).
  [ "$status" -eq 3 ] && { tail -n 1 "$work/h/history.log" | cut -f 4 | grep -qx CDMS ||
    fail "$name: recorded as $(tail -n 1 "$work/h/history.log" | cut -f 4)"; }
done <<'CASES'
an empty lock|1 minute ago|0||
a garbled lock|1 minute ago|0||\x00\x01garbage
a lock of another host, an hour old|1 hour ago|3|Another update run is in progress on some-other-host (process 12345|12345\nzelvaro-hazmat\nsome-other-host\n
a lock of another host, a day old|25 hours ago|0||12345\nzelvaro-hazmat\nsome-other-host\n
a lock of another host dated a year ahead|next year|0||12345\nzelvaro-hazmat\nsome-other-host\n
a folder in the lock's place|1 minute ago|4|update-run.lock is not a file|<folder>
CASES

# A run in progress: a dry run waits for it as a second run does (status 3,
# no plan), for its tables may be half written.
if on_windows; then
  skip_on_windows "a dry run during a run: the live holder here is a Linux process, which a Windows program cannot see (UpdateRunMendsTest holds the lock in a Windows process)"
else
rm -rf "$work/h"; cp -a "$work/base" "$work/h"
sleep 60 &
holder=$!
printf '%s\nsleep\n%s\n' "$holder" "$(hostname)" >"$work/h/update-run.lock"
out=$(ZELVARO_HOME="$work/h" "$app" UPDATE --batch --dry-run 2>&1); rc=$?
kill $holder
[ $rc -eq 3 ] || fail "dry run during a run: status $rc: $(echo "$out" | tail -n 2)"
echo "$out" | grep -q "Another update run is in progress (process $holder" ||
  fail "dry run during a run: $(echo "$out" | head -n 2)"
ls "$work/h/changes/"*-dry-run.csv >/dev/null 2>&1 && fail "dry run during a run: a plan was written"
fi

# Two PCs (two homes) on one host: the second run of the library is refused
# with 3, naming the holder; a killed holder frees it (the lock is the host's
# and goes with the holding process, as with a job on an IBM i).
"$demo" "$work/big" --items 3000 --products 400 --xrefs 600 >/dev/null || exit 1
mkdir -p "$work/pc2"
cp "$work/big/INVSIG.INI" "$work/pc2/"
ln -s "$work/big/hosts" "$work/pc2/hosts"
cp -a "$work/big/cdms" "$work/pc2/cdms"
ZELVARO_EMBEDDED_LATENCY_MS=20 ZELVARO_HOME="$work/big" "$app" UPDATE --batch >"$work/pc1.out" 2>&1 &
pc1=$!
holder="$work/big/hosts/DEMO400/CO01DATA.runlock.txt"
for _ in $(seq 600); do [ -s "$holder" ] && break; sleep 0.05; done
out=$(ZELVARO_HOME="$work/pc2" "$app" UPDATE --batch 2>&1); rc=$?
[ $rc -eq 3 ] || fail "second PC: status $rc: $(echo "$out" | tail -n 3)"
echo "$out" | grep -q "Another update run of CO01DATA is in progress on .* (process [0-9]*, since " ||
  fail "second PC: $(echo "$out" | grep -i "progress\|lock" | head -n 2)"
kill -KILL $pc1 2>/dev/null
wait $pc1 2>/dev/null
out=$(ZELVARO_HOME="$work/pc2" "$app" UPDATE --batch 2>&1); rc=$?
[ $rc -eq 0 ] || fail "after the holder was killed: status $rc: $(echo "$out" | tail -n 3)"

# A home that cannot take the lock: status 4, the folder named, nothing created.
out=$(ZELVARO_HOME="$work/missing" "$app" UPDATE --batch 2>&1); rc=$?
[ $rc -eq 4 ] || fail "missing home: status $rc"
echo "$out" | grep -qF "lock file cannot be created in $(native "$work/missing"): the folder does not exist" ||
  fail "missing home: $(echo "$out" | tail -n 2)"
[ "$(echo "$out" | wc -l)" -eq 1 ] || fail "missing home: more than the one message: $out"
[ -e "$work/missing" ] && fail "missing home: it was created"

# A pipe closed early: the run goes on to its end.
rm -rf "$work/h"; cp -a "$work/base" "$work/h"
ZELVARO_HOME="$work/h" "$app" UPDATE --batch 2>/dev/null | head -n 1 >/dev/null
rc=${PIPESTATUS[0]}
[ $rc -eq 0 ] || fail "closed pipe: status $rc"
ZELVARO_HOME="$work/h" "$app" --history 1 2>/dev/null | tail -n 1 | grep -q "exit 0 *$" ||
  fail "closed pipe: no history line"
[ -e "$work/h/update-run.lock" ] && fail "closed pipe: the lock is left"

# The window's unattended run: its summary waits for OK, but neither the
# lock nor a SIGTERM waits with it.
if on_windows; then
  skip_on_windows "the window's unattended run: a window under Wine needs a display, and a Windows window ends with its session (log-off), not SIGTERM"
else
rm -rf "$work/h"; cp -a "$work/base" "$work/h"
ZELVARO_HOME="$work/h" "$app" UPDATE >/dev/null 2>&1 &
pid=$!
for _ in $(seq 300); do
  ls "$work/h/changes/"*.csv >/dev/null 2>&1 && [ ! -e "$work/h/update-run.lock" ] && break
  sleep 0.05
done
[ -e "$work/h/update-run.lock" ] && fail "window run: the lock is held while its summary waits"
sleep 0.3
kill -TERM $pid
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
if kill -0 $pid 2>/dev/null; then
  fail "window run: SIGTERM did not end it while its summary waited"
  kill -KILL $pid
fi
wait $pid; rc=$?
[ $rc -eq 143 ] || fail "window run: status $rc after SIGTERM"
ZELVARO_HOME="$work/h" "$app" --history 1 2>/dev/null | tail -n 1 | grep -q "exit 0 *$" ||
  fail "window run: no history line"
fi

# SIGTERM mid-run, then a rerun: as a clean run.
for h in clean termed; do
  "$demo" "$work/$h" --items 4000 --products 600 --xrefs 800 --seed 7 >/dev/null || exit 1
done
out=$(ZELVARO_HOME="$work/clean" "$app" UPDATE --batch 2>&1) || fail "clean run failed ($?): $(echo "$out" | tail -n 20)"
ZELVARO_HOME="$work/termed" "$app" UPDATE --batch --sql-log "$work/termed.sql" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 3000); do
  [ "$(cat "$work/termed.sql" 2>/dev/null | grep -c U4ITHZD)" -ge 50 ] && break
  sleep 0.01
done
kill -$STOP_SIGNAL $pid
wait $pid; rc=$?
[ $rc -eq $STOP_STATUS ] || fail "SIGTERM: status $rc"
ZELVARO_HOME="$work/termed" "$app" --history 1 2>/dev/null | tail -n 1 | grep -q "stopped: stopped by signal" ||
  fail "SIGTERM: history $(ZELVARO_HOME="$work/termed" "$app" --history 1 2>&1 | tail -n 1)"
[ -e "$work/termed/update-run.lock" ] && fail "SIGTERM: the lock is left"
out=$(ZELVARO_HOME="$work/termed" "$app" UPDATE --batch 2>&1) ||
  fail "rerun after SIGTERM failed ($?): $(echo "$out" | tail -n 20)"
lib="hosts/DEMO400/CO01DATA.db"
dump() {
  sqlite3 "$1/$lib" <<'SQL' | sed -E 's/ +\|/|/g; s/ +$//'
SELECT * FROM U4ITMMR ORDER BY IMPROD;
SELECT * FROM U4CDMSDOT ORDER BY CDITEM, CDNAME;
SELECT * FROM U4ITHZD ORDER BY HZPROD;
SQL
}
cmp -s <(dump "$work/clean") <(dump "$work/termed") || fail "tables differ after SIGTERM and a rerun"

[ $failed -eq 0 ] || exit 1
echo "lock and signals: all cases passed ($skipped skipped)"
