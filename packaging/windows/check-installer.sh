#!/usr/bin/env bash
# Tries the Windows installer under Wine as an administrator would: a silent
# install into a folder of its own with the nightly task and a log, what it
# made (files, Start menu, home, task settings, registry, version resources),
# the installed program (--version, a batch run through nightly.cmd, a home
# with a non-ASCII name), a reinstall that finds the earlier folder, a
# downgrade refused, a running copy refused, and the registered quiet
# uninstall, which must have removed everything but the home when it returns.
# With an MSI (and the same package one version later, which the msi target
# writes as msi/upgrade-check.msi), then the same of the MSI: msiexec /i /qn
# NIGHTLY=1 with a log, an upgrade in place, msiexec /x.
# Usage: packaging/windows/check-installer.sh SETUP.exe VERSION [MSI UPGRADE.msi]
set -u
setup="$1"; version="$2"; msi="${3:-}"; upgrade_msi="${4:-}"
# Wine's schtasks needs a display: without one, the check runs in a virtual one.
if [ -z "${DISPLAY:-}" ] && [ -z "${CHECK_INSTALLER_XVFB:-}" ]; then
  CHECK_INSTALLER_XVFB=1 exec xvfb-run -a "$0" "$@"
fi
export WINEDEBUG=-all LC_ALL=C.UTF-8
unset ZELVARO_HOME WINEPATH # the installed program alone, with its own home
# A fresh prefix of its own, removed at the end; a caller's prefix is used as
# it is and never removed (nor the folder it lies in).
if [ -n "${WINEPREFIX:-}" ]; then
  fresh_prefix=0
else
  export WINEPREFIX="$(mktemp -d)/wine"
  fresh_prefix=1
fi
first_prefix_dir=$(dirname "$WINEPREFIX")
window_pid=""
cleanup() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null
  wineserver -k 2>/dev/null
  [ $fresh_prefix -eq 1 ] && rm -rf "$first_prefix_dir"
}
trap cleanup EXIT
failed=0
fail() { echo "FAIL $*"; failed=$((failed + 1)); }
c_drive="$WINEPREFIX/drive_c"
win_dir='C:\Apps\Zelvaro hazmat'
dir="$c_drive/Apps/Zelvaro hazmat"
home="$c_drive/ProgramData/Zelvaro hazmat"
menu="$c_drive/ProgramData/Microsoft/Windows/Start Menu/Programs"
task="$c_drive/windows/system32/tasks/Zelvaro hazmat nightly update"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZelvaroHazmat'
utf16() { iconv -f UTF-16 -t UTF-8 "$1" 2>/dev/null | tr -d '\r'; }
# The task as the scheduler keeps it: UTF-16 on Windows, UTF-8 under Wine.
task_text() {
  if [ "$(head -c 2 "$task" 2>/dev/null | od -An -tx1 | tr -d ' ')" = fffe ]; then utf16 "$task"
  else tr -d '\r' <"$task" 2>/dev/null; fi
}
regvalue() { wine reg query "$key" /v "$1" /reg:64 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"; }

# A command line as cmd runs it from a batch file: NSIS wants /D= and _?=
# unquoted, at the end, spaces and all.
as_cmd() {
  printf '@%s\r\n@exit /b %%ERRORLEVEL%%\r\n' "$1" >"$c_drive/line.cmd"
  wine cmd /c 'C:\line.cmd' >/dev/null 2>&1
}
setup_win="Z:$(realpath "$setup" | tr / '\\')"
# (Refused while Wine's services still start, "Service database locked":
# asked until it says it runs.)
start_scheduler() {
  for _ in $(seq 1 30); do
    wine net start Schedule 2>&1 | grep -q "already running" && return
    sleep 1
  done
}

wineboot -i >/dev/null 2>&1
# Wine starts the task scheduler on demand only (Windows always runs it): a
# first install finds it stopped, cannot make the task and must say so.
as_cmd "\"$setup_win\" /S /NIGHTLY /LOG=C:\\install.log /D=$win_dir"; rc=$?
[ $rc -eq 5 ] && utf16 "$c_drive/install.log" | grep -q "^The nightly task could not be made" &&
  utf16 "$c_drive/install.log" | grep -q "^Done. Status 5.$" ||
  fail "an install whose task cannot be made: status $rc: $(utf16 "$c_drive/install.log" | tail -n 4)"
start_scheduler
rm -f "$c_drive/install.log"
# Installed again with the task: into the same folder (no /D= this time).
as_cmd "\"$setup_win\" /S /NIGHTLY /LOG=C:\\install.log"; rc=$?
[ $rc -eq 0 ] && [ ! -e "$c_drive/Program Files/Zelvaro hazmat" ] ||
  fail "silent reinstall: status $rc (or not where the first went): $(utf16 "$c_drive/install.log" | tail -n 3)"
for f in zelvaro-hazmat.exe zelvaro-hazmat.com zelvaro-hazmat-demo.exe uninstall.exe nightly.cmd \
         nightly-task.xml README.txt Qt6Core.dll platforms/qwindows.dll sqldrivers/qsqlite.dll \
         sqldrivers/qsqlodbc.dll; do
  [ -e "$dir/$f" ] || fail "not installed: $f"
done
grep -q "systemctl\|adduser" "$dir/README.txt" 2>/dev/null && fail "README.txt is the Linux guide"
for l in "Zelvaro hazmat interface.lnk" "Zelvaro hazmat interface guide.lnk"; do
  [ -e "$menu/$l" ] || fail "no Start menu entry $l"
done
[ -d "$home" ] || fail "the home was not made"
log=$(utf16 "$c_drive/install.log")
echo "$log" | grep -q "^Running: schtasks /Create /F /TN \"Zelvaro hazmat nightly update\" /XML" &&
  echo "$log" | grep -q "^Done. Status 0.$" || fail "the install log: $log"
# The task as Wine keeps it (UTF-16 on Windows, UTF-8 here): caught up after
# a night missed, on battery too.
tasktext=$(task_text)
echo "$tasktext" | grep -q "<StartWhenAvailable>true</StartWhenAvailable>" &&
  echo "$tasktext" | grep -q "<DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>" ||
  fail "the task's settings: $(echo "$tasktext" | head -n 20)"
[ "$(regvalue InstallLocation)" = "$win_dir" ] || fail "InstallLocation: $(regvalue InstallLocation)"
quiet=$(regvalue QuietUninstallString)
[ "$quiet" = "\"$win_dir\\uninstall.exe\" /S _?=$win_dir" ] || fail "QuietUninstallString: $quiet"
# Version resources: the window's icon where Qt looks, each program its own name.
LC_ALL=C strings -el "$dir/zelvaro-hazmat.exe" | grep -q "IDI_ICON1" || fail "no IDI_ICON1 in the program"
for p in zelvaro-hazmat.exe zelvaro-hazmat.com zelvaro-hazmat-demo.exe; do
  LC_ALL=C strings -el "$dir/$p" | grep -qx "$p" || fail "$p: no version resource naming it"
done

# No WINEPATH: the installed folder must hold every DLL the program needs.
out=$(wine "$win_dir\\zelvaro-hazmat.com" --version 2>/dev/null | tr -d '\r'); rc=$?
[ $rc -eq 0 ] && [ "$out" = "zelvaro-hazmat $version" ] || fail "--version: status $rc: $out"

wine "$win_dir\\zelvaro-hazmat-demo.exe" 'C:\ProgramData\Zelvaro hazmat' >/dev/null 2>&1 ||
  fail "the demo writer failed"
out=$(wine cmd /c "$win_dir\\nightly.cmd" 2>/dev/null | tr -d '\r'); rc=$?
[ $rc -eq 0 ] || fail "the nightly command: status $rc"
grep -qE "^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} DOT Records" "$home/nightly.log" 2>/dev/null ||
  fail "no stamped run in nightly.log: $(tail -n 3 "$home/nightly.log" 2>&1)"
out=$(wine "$win_dir\\zelvaro-hazmat.com" --history 1 2>/dev/null | tr -d '\r')
echo "$out" | grep -q "batch  CDMS .* exit 0" || fail "no history line of the run: $out"

# A home whose name is outside every ANSI code page: the embedded host lists
# its fields, a --sql-log there is written, and a path printed into a file
# through cmd comes back as UTF-8.
uhome='C:\Dane Łódź 東京'
wine "$win_dir\\zelvaro-hazmat-demo.exe" "$uhome" --items 30 --products 10 --xrefs 5 >/dev/null 2>&1 ||
  fail "the demo writer in $uhome"
out=$(ZELVARO_HOME="$uhome" wine "$win_dir\\zelvaro-hazmat.com" --list-fields U4ITMMR 2>&1 | tr -d '\r')
echo "$out" | grep -q "^IMPROD=" || fail "--list-fields in $uhome: $(echo "$out" | head -n 3)"
ZELVARO_HOME="$uhome" wine "$win_dir\\zelvaro-hazmat.com" UPDATE --batch --dry-run \
  --sql-log "$uhome\\sql.log" >/dev/null 2>&1 || fail "a preview in $uhome"
[ -s "$c_drive/Dane Łódź 東京/sql.log" ] || fail "no --sql-log in $uhome"
# (cmd reads a batch file in the OEM code page: the path comes from the
# environment, as wide as it was set.)
printf '@"%s\\zelvaro-hazmat.com" UPDATE --batch --sql-log "%%ZELVARO_HOME%%\\no\\sql.log" > C:\\said.txt 2>&1\r\n' \
  "$win_dir" >"$c_drive/said.cmd"
ZELVARO_HOME="$uhome" wine cmd /c 'C:\said.cmd' >/dev/null 2>&1
grep -qF "the SQL script $uhome\\no\\sql.log cannot be written" "$c_drive/said.txt" ||
  fail "a non-ASCII path through cmd: $(cat "$c_drive/said.txt")"

# A newer version is not replaced silently without /ALLOWDOWNGRADE.
wine reg add "$key" /v DisplayVersion /d 99.0.0.0 /f /reg:64 >/dev/null 2>&1
wine "$setup" /S '/LOG=C:\downgrade.log' >/dev/null 2>&1; rc=$?
[ $rc -eq 3 ] && utf16 "$c_drive/downgrade.log" | grep -q "version 99.0.0.0 is installed, newer" ||
  fail "a downgrade: status $rc: $(utf16 "$c_drive/downgrade.log")"
wine "$setup" /S /ALLOWDOWNGRADE >/dev/null 2>&1; rc=$?
[ $rc -eq 0 ] && [ "$(regvalue DisplayVersion)" = "$version" ] || fail "/ALLOWDOWNGRADE: status $rc"

# A running copy of the program: the installer refuses, says so and ends with 4.
wine "$win_dir\\zelvaro-hazmat.exe" >/dev/null 2>&1 &
window_pid=$!
for _ in $(seq 1 60); do
  wine winedbg --command "info process" 2>/dev/null | grep -q "zelvaro-hazmat.exe" && break
  sleep 1
done
sleep 2
wine "$setup" /S '/LOG=C:\running.log' >/dev/null 2>&1; rc=$?
[ $rc -eq 4 ] && utf16 "$c_drive/running.log" | grep -q "runs on this PC" ||
  fail "a running copy: status $rc: $(utf16 "$c_drive/running.log")"
kill "$window_pid" 2>/dev/null; wait "$window_pid" 2>/dev/null; window_pid=""
wineserver -w

# The registered quiet uninstall, as a deployment tool runs it: when it
# returns, the program, task, Start menu entries and registry key are gone;
# the uninstaller itself, which cannot delete itself while it runs, is gone
# after the next restart if Wine would not let it move out.
start=$(date +%s%N)
as_cmd "${quiet/ \/S _/ /S /LOG=C:\\uninstall.log _}"; rc=$?
ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ $rc -eq 0 ] || fail "quiet uninstall: status $rc: $(utf16 "$c_drive/uninstall.log" | tail -n 3)"
left=$(cd "$dir" 2>/dev/null && find . -mindepth 1 | sort | tr '\n' ' ')
[ -z "$left" ] || [ "$left" = "./uninstall.exe " ] || fail "left after the uninstall: $left"
[ -e "$task" ] && fail "the task is left after the uninstall"
ls "$menu" 2>/dev/null | grep -q "Zelvaro" && fail "Start menu entries are left after the uninstall"
wine reg query "$key" /reg:64 >/dev/null 2>&1 && fail "the uninstall key is left"
[ -f "$home/INVSIG.INI" ] && [ -f "$home/history.log" ] || fail "the uninstall did not keep the home"
echo "quiet uninstall: returned after $ms ms; left until a restart: ${left:-nothing}"
wineboot -r >/dev/null 2>&1
wineserver -w
[ -e "$dir" ] && fail "left after a restart: $(cd "$dir" && find . | tr '\n' ' ')"

echo "installer: $(basename "$setup"), $(( $(stat -c %s "$setup") / 1024 )) KiB"

if [ -n "$msi" ]; then
  # The MSI, as group policy runs it (the home and its reports are left from
  # the NSIS install: an MSI install and removal keep them too).
  win() { printf 'Z:%s' "$(realpath "$1" | tr / '\\')"; }
  programs="$c_drive/Program Files/Zelvaro hazmat"
  # (Wine puts a per-machine package's shortcuts in the user's Programs.)
  shortcuts() { find "$c_drive" -path "*Start Menu/Programs/Zelvaro hazmat interface*.lnk" | wc -l; }
  start_scheduler # (stopped by the restart above)
  wine msiexec /i "$(win "$msi")" /qn NIGHTLY=1 /l*v 'C:\msi-install.log' >/dev/null 2>&1; rc=$?
  wineserver -w
  [ $rc -eq 0 ] || fail "msiexec /i: status $rc: $(grep -a "Return value 3" -B 3 "$c_drive/msi-install.log" | head)"
  for f in zelvaro-hazmat.exe zelvaro-hazmat.com nightly.cmd nightly-task.xml README.txt Qt6Core.dll \
           platforms/qwindows.dll sqldrivers/qsqlodbc.dll; do
    [ -e "$programs/$f" ] || fail "MSI: not installed: $f"
  done
  [ "$(shortcuts)" -eq 2 ] || fail "MSI: Start menu entries: $(shortcuts)"
  task_text | grep -q "<StartWhenAvailable>true</StartWhenAvailable>" || fail "MSI: no task, or not caught up"
  grep -aq "MakeTask. Return value 1" "$c_drive/msi-install.log" || fail "MSI: the log does not show the task made"
  out=$(wine "C:\\Program Files\\Zelvaro hazmat\\zelvaro-hazmat.com" --version 2>/dev/null | tr -d '\r')
  [ "$out" = "zelvaro-hazmat $version" ] || fail "MSI: --version: $out"
  # In place: the later package replaces this one (one entry), the task and
  # the home stay.
  wine msiexec /i "$(win "$upgrade_msi")" /qn /l*v 'C:\msi-upgrade.log' >/dev/null 2>&1; rc=$?
  wineserver -w
  entries=$(wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s /reg:64 2>/dev/null |
            tr -d '\r' | grep -c "DisplayName.*Zelvaro hazmat interface")
  [ $rc -eq 0 ] && [ "$entries" -eq 1 ] && [ -e "$programs/zelvaro-hazmat.exe" ] && [ -e "$task" ] ||
    fail "MSI upgrade: status $rc, $entries entries, program $( [ -e "$programs/zelvaro-hazmat.exe" ] && echo kept || echo gone), task $( [ -e "$task" ] && echo kept || echo gone)"
  wine msiexec /x "$(win "$upgrade_msi")" /qn /l*v 'C:\msi-remove.log' >/dev/null 2>&1; rc=$?
  wineserver -w
  [ $rc -eq 0 ] || fail "msiexec /x: status $rc"
  [ -e "$programs" ] && fail "MSI: left after msiexec /x: $(cd "$programs" && find . | head -n 5 | tr '\n' ' ')"
  [ -e "$task" ] && fail "MSI: the task is left after msiexec /x"
  [ "$(shortcuts)" -eq 0 ] || fail "MSI: Start menu entries left after msiexec /x"
  [ -f "$home/INVSIG.INI" ] || fail "MSI: the removal did not keep the home"
  echo "MSI: $(basename "$msi"), $(( $(stat -c %s "$msi") / 1024 )) KiB: installed, upgraded in place, removed"
fi
[ $failed -eq 0 ] || exit 1
echo "installer under Wine: all cases passed"
