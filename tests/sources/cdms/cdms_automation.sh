#!/usr/bin/env bash
# The CDMS components through COM under Wine, in a Wine prefix of this
# test's own with the project's test server registered (regsvr32): the
# GoogleTest cases of the COM route, then what a user runs: the stock
# demo's batch run through COM gives the change report the data set gives
# and says which components ran; --cdms-members prints the members of both
# namings; a ListXML that never returns ends the run with 1 by its time-out,
# and within a second of Ctrl+C.
set -u
tests="$1"; server="$2"; demo="$3"; app="$4"; winerun="$5"
. "$(dirname "$0")/../../support/helpers.sh"
work=$(mktemp -d)
trap 'WINEPREFIX="$work/prefix" wineserver -k >/dev/null 2>&1; rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=$((failed + 1)); }

# (No Mono or Gecko: a new prefix would offer to fetch them, and wait.)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
start=$(date +%s)
wineboot -i >/dev/null 2>&1
wineserver -w
echo "the prefix: made in $(( $(date +%s) - start )) s"
server_w=$(winepath -w "$server" 2>/dev/null)
"$winerun" regsvr32 /s "$server_w" || { echo "regsvr32 failed"; exit 1; }

ZELVARO_TEST_CDMS_SERVER="$server_w" "$tests" || fail "the COM route's cases"

# The stock demo, once through the data set and once through COM.
"$demo" "$work/base" >/dev/null || exit 1
for h in files com; do cp -a "$work/base" "$work/$h"; done
printf '[CDMS]\r\nSource=dataset\r\n' >>"$work/files/INVSIG.INI"
for h in files com; do
  out=$(ZELVARO_HOME="$work/$h" "$app" UPDATE --batch 2>&1); rc=$?
  [ $rc -eq 0 ] || fail "$h: status $rc: $(echo "$out" | tail -n 5)"
  echo "$out" >"$work/$h.out"
done
grep -q "^CDMS source: CDMS components (COM)$" "$work/com.out" || fail "com: source not said: $(head -n 3 "$work/com.out")"
grep -q "^CDMS source: CDMS data set " "$work/files.out" || fail "files: source not said: $(head -n 3 "$work/files.out")"
tail -n 1 "$work/com/history.log" | cut -f 4 | grep -qx "CDMS (COM)" ||
  fail "com: the history says $(tail -n 1 "$work/com/history.log" | cut -f 4)"
cmp -s "$(ls "$work/files/changes/"*.csv)" "$(ls "$work/com/changes/"*.csv)" ||
  fail "the change reports differ: $(diff "$(ls "$work/files/changes/"*.csv)" "$(ls "$work/com/changes/"*.csv)" | head -n 5)"

# The members, in both namings.
out=$(ZELVARO_HOME="$work/com" "$app" --cdms-members 2>&1)
for want in "names entry: interface _CNameEntry" "property get  CommonName()" \
            "DOT description: interface _CDotDescription" "method        PlacardText(IDispatch* Placards)"; do
  echo "$out" | grep -qF "$want" || fail "--cdms-members lacks \"$want\": $out"
done
out=$(ZELVARO_TEST_CDMS_VARIANT=B ZELVARO_HOME="$work/com" "$app" --cdms-members 2>&1)
echo "$out" | grep -qF "property get  Chemical()" || fail "--cdms-members (B): $out"

# A ListXML that never returns: the time-out, then Ctrl+C.
cp -a "$work/base" "$work/hang"
printf '[CDMS]\r\nCallTimeoutMinutes=0.05\r\n' >>"$work/hang/INVSIG.INI"
start=$(date +%s)
out=$(ZELVARO_TEST_CDMS_FAULTS=hang-listxml ZELVARO_HOME="$work/hang" "$app" UPDATE --batch 2>&1); rc=$?
[ $rc -eq 1 ] || fail "hang: status $rc"
echo "$out" | grep -q "the CDMS call ListXML (pattern A) did not return within 3 seconds" ||
  fail "hang: $(echo "$out" | tail -n 4)"
echo "hang: ended $(( $(date +%s) - start )) s after its start (time-out 3 s)"
sed -i 's/CallTimeoutMinutes=0.05/CallTimeoutMinutes=60/' "$work/hang/INVSIG.INI"
ZELVARO_TEST_CDMS_FAULTS=hang-listxml ZELVARO_HOME="$work/hang" "$app" UPDATE --batch >"$work/hang.out" 2>&1 &
pid=$!
sleep 4
kill -"$STOP_SIGNAL" $pid
stopped=$(date +%s%N)
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
if kill -0 $pid 2>/dev/null; then fail "hang: Ctrl+C did not end it"; kill -KILL $pid; fi
wait $pid; rc=$?
echo "hang: ended $(( ($(date +%s%N) - stopped) / 1000000 )) ms after Ctrl+C"
[ $rc -eq "$STOP_STATUS" ] || fail "hang after Ctrl+C: status $rc: $(tail -n 3 "$work/hang.out")"

[ $failed -eq 0 ] || exit 1
echo "CDMS through COM: all cases passed"
