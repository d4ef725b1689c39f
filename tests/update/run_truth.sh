#!/usr/bin/env bash
# What a run says must be true around other runs, signals and a full disk:
# a run blocked on its source holds the home (a second is refused at once,
# before it signs on); SIGTERM ends a run that waits on the service at once,
# with its history line; a dry run writes nothing to INVSIG.INI, not even
# the password migration; a dry run whose scratch folder is full writes no
# plan and says so; leftovers of killed dry runs are removed; a password the
# host refused is not tried again by the next nights.
set -u
demo="$1"; app="$2"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../support/helpers.sh"
work=$(mktemp -d)
export QT_QPA_PLATFORM=offscreen
failed=0
fail() { echo "FAIL $*"; failed=$((failed + 1)); }
"$demo" "$work/agrian" --items 300 --products 60 --xrefs 40 --agrian "$work/svc" >/dev/null || exit 1
"$demo" "$work/cdms" --items 300 --products 60 --xrefs 40 >/dev/null || exit 1
export AGRIAN_CHANGES="$work/svc/changes.xml" AGRIAN_REGULATORY="$work/svc/regulatory"
. "$here/../sources/agrian/servers.sh"
start_agrian_servers || exit 1
trap 'kill "${agrian_pids[@]}" 2>/dev/null; umount "$work/tmp" 2>/dev/null; rm -rf "$agrian_work" "$work"' EXIT
ms() { echo $(( $(date +%s%N) / 1000000 )); }

# A run waits on a service that never answers, holding the home.
home="$work/agrian"
ZELVARO_HOME="$home" ZELVARO_AGRIAN_URL="$AGRIAN_TEST_DEAD" ZELVARO_AGRIAN_TIMEOUT_S=60 \
  "$app" UPDATE --batch >"$work/first.out" 2>&1 &
first=$!
for _ in $(seq 100); do [ -s "$AGRIAN_TEST_DEAD_LOG" ] && break; sleep 0.05; done
[ -s "$AGRIAN_TEST_DEAD_LOG" ] || fail "the first run never reached the service"
t0=$(ms)
out=$(ZELVARO_HOME="$home" ZELVARO_AGRIAN_URL="$AGRIAN_TEST_GOOD" "$app" UPDATE --batch 2>&1); rc=$?
t1=$(ms)
[ $rc -eq 3 ] || fail "second run while the first waits on its source: status $rc: $(echo "$out" | tail -n 3)"
[ $((t1 - t0)) -lt 5000 ] || fail "second run refused only after $((t1 - t0)) ms"
# (A Windows program's process has its own number, not the shell's.)
if on_windows; then holder="process [0-9]*"; else holder="process $first"; fi
echo "$out" | grep -q "Another update run is in progress ($holder" || fail "second run: $out"
echo "$out" | grep -q "Retrieving\|DOT Records" && fail "the refused run read its source or ran: $out"
grep -q "product_id=\|approval_date=" "$AGRIAN_TEST_LOG" 2>/dev/null && fail "the refused run asked the service"

# SIGTERM while the run waits on the service: it ends now, not after 60 s.
t0=$(ms)
kill -$STOP_SIGNAL $first
for _ in $(seq 100); do kill -0 $first 2>/dev/null || break; sleep 0.05; done
if kill -0 $first 2>/dev/null; then
  fail "SIGTERM did not end a run waiting on its source"
  kill -KILL $first
fi
wait $first; rc=$?
t1=$(ms)
[ $rc -eq $STOP_STATUS ] || fail "SIGTERM while waiting on the service: status $rc: $(tail -n 3 "$work/first.out")"
echo "SIGTERM ended the waiting run in $((t1 - t0)) ms"
ZELVARO_HOME="$home" "$app" --history 1 2>/dev/null | tail -n 1 | grep -q "stopped: stopped by signal" ||
  fail "SIGTERM while waiting: history $(ZELVARO_HOME="$home" "$app" --history 1 2>&1 | tail -n 1)"
[ -e "$home/update-run.lock" ] && fail "SIGTERM while waiting: the lock is left"

# A dry run writes nothing to INVSIG.INI: a password in the legacy form
# stays so (the real run migrates it).
home="$work/cdms"
legacy=$(python3 -c 'print("".join(chr(ord(c) + i + 7) for i, c in enumerate("demo")))')
sed -i -e '/^Pwdv2=/d' -e "s/^PWD=.*/PWD=$legacy/" "$home/INVSIG.INI"
cp "$home/INVSIG.INI" "$work/ini.before"
out=$(ZELVARO_HOME="$home" "$app" UPDATE --batch --dry-run 2>&1); rc=$?
[ $rc -eq 0 ] || fail "dry run with a legacy password: status $rc: $(echo "$out" | tail -n 2)"
cmp -s "$work/ini.before" "$home/INVSIG.INI" || fail "the dry run rewrote INVSIG.INI: $(diff "$work/ini.before" "$home/INVSIG.INI")"
out=$(ZELVARO_HOME="$home" "$app" UPDATE --batch 2>&1) || fail "run after the dry run ($?): $(echo "$out" | tail -n 20)"
grep -q "^Pwdv2=1" "$home/INVSIG.INI" || fail "the real run did not migrate the password"

# The scratch folder: leftovers of dry runs that are gone go; a full one
# gives no plan and says which folder.
if on_windows; then
  skip_on_windows "the scratch folder: TMPDIR and a small tmpfs are Linux's (Windows takes TEMP, which Wine sets itself)"
else
mkdir -p "$work/tmp"
full=0
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=96k tmpfs "$work/tmp" 2>/dev/null; then full=1; fi
mkdir -p "$work/tmp/zelvaro-dry-run-999999-abcdef/home"
echo "PWD=secret" >"$work/tmp/zelvaro-dry-run-999999-abcdef/home/INVSIG.INI"
rm -f "$home/changes/"*-dry-run.csv
out=$(ZELVARO_HOME="$home" TMPDIR="$work/tmp" "$app" UPDATE --batch --dry-run 2>&1); rc=$?
[ -e "$work/tmp/zelvaro-dry-run-999999-abcdef" ] && fail "a killed dry run's copy was left in the scratch folder"
if [ $full -eq 1 ]; then
  [ $rc -eq 1 ] || fail "full scratch folder: status $rc"
  echo "$out" | grep -q "scratch folder $work/tmp.*full" || fail "full scratch folder: $(echo "$out" | tail -n 3)"
  echo "$out" | grep -q "^Preview report: " && fail "full scratch folder: a plan was announced"
  ls "$home/changes/" | grep -q -- "-dry-run" && fail "full scratch folder: a plan was written: $(ls "$home/changes")"
  echo "$out" | grep -q "SQL0901" && fail "full scratch folder: worded as host refusals"
else
  [ $rc -eq 0 ] || fail "dry run with a scratch folder: status $rc"
  echo "full scratch folder: not checked (mounting a small tmpfs needs root)"
fi
fi

# A run whose record cannot be written (a file where its folder should be,
# a folder where its history should be) ends with 1 and says why.
for blocked in changes history.log; do
  rm -rf "$work/rec"; "$demo" "$work/rec" --items 100 --products 20 --xrefs 10 >/dev/null || exit 1
  if [ "$blocked" = changes ]; then echo x >"$work/rec/changes"; else mkdir "$work/rec/history.log"; fi
  out=$(ZELVARO_HOME="$work/rec" "$app" UPDATE --batch 2>&1); rc=$?
  [ $rc -eq 1 ] || fail "$blocked in the way: status $rc"
  echo "$out" | grep -q "Unable to write the $([ $blocked = changes ] && echo change report || echo run history)" ||
    fail "$blocked in the way: not said: $(echo "$out" | tail -n 3)"
done

# A password the host refuses is tried once, not every night: three nights
# of QMAXSIGN 3 would disable the profile.
"$demo" "$work/nights" --items 100 --products 20 --xrefs 10 >/dev/null || exit 1
home="$work/nights"
printf '[System]\nQMAXSIGN=3\n[Users]\nDEMOUSER=CHANGED\n' >"$home/hosts/DEMO400/users.ini"
for night in 1 2 3; do
  out=$(ZELVARO_HOME="$home" "$app" UPDATE --batch 2>&1); rc=$?
  [ $rc -eq 1 ] || fail "night $night with a refused password: status $rc"
  if [ $night -gt 1 ]; then
    echo "$out" | grep -q "password of user DEMOUSER on DEMO400 was refused" ||
      fail "night $night: not said why: $(echo "$out" | head -n 3)"
  fi
done
tries=$(grep -c "wrong password" "$home/hosts/DEMO400/signon.log")
[ "$tries" -eq 1 ] || fail "three nights tried the refused password $tries times"
grep -q "disabled" "$home/hosts/DEMO400/signon.log" && fail "the profile was disabled"
grep -qi "demo\b" "$home/signon-refused.txt" 2>/dev/null && fail "the record holds the password"
# The password changed (File, Setup): the next night signs on, the record goes.
sed -i "s/^PWD=.*/PWD=$(printf CHANGED | base64)/" "$home/INVSIG.INI"
out=$(ZELVARO_HOME="$home" "$app" UPDATE --batch 2>&1) ||
  fail "the night after the password was changed failed ($?): $(echo "$out" | tail -n 20)"
[ -e "$home/signon-refused.txt" ] && fail "the refused password's record is left after a good sign-on"

[ $failed -eq 0 ] || exit 1
echo "run truth: all cases passed ($skipped skipped)"
