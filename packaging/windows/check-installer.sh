#!/usr/bin/env bash
# Tries the Windows installer under Wine as an administrator would: a silent
# install with the nightly task, the installed program's --version, a batch
# run on a demo home (through the console program, as the task runs it), a
# silent uninstall that removes the program and the task and keeps the home.
# Usage: packaging/windows/check-installer.sh SETUP.exe VERSION
set -u
setup="$1"; version="$2"
export WINEDEBUG=-all
unset ZELVARO_HOME WINEPATH # the installed program alone, with its own home
# A fresh prefix of its own, removed at the end; a caller's prefix is used as
# it is and never removed (nor the folder it lies in).
if [ -n "${WINEPREFIX:-}" ]; then
  fresh_prefix=0
else
  export WINEPREFIX="$(mktemp -d)/wine"
  fresh_prefix=1
fi
trap '[ $fresh_prefix -eq 1 ] && rm -rf "$(dirname "$WINEPREFIX")"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=$((failed + 1)); }
c_drive="$WINEPREFIX/drive_c"
dir="$c_drive/Program Files/Zelvaro hazmat"
win_dir='C:\Program Files\Zelvaro hazmat'

wineboot -i >/dev/null 2>&1
wine "$setup" /S /NIGHTLY >/dev/null 2>&1; rc=$?
[ $rc -eq 0 ] || fail "silent install: status $rc"
for f in zelvaro-hazmat.exe zelvaro-hazmat.com zelvaro-hazmat-demo.exe uninstall.exe nightly.cmd \
         Qt6Core.dll platforms/qwindows.dll sqldrivers/qsqlite.dll sqldrivers/qsqlodbc.dll; do
  [ -e "$dir/$f" ] || fail "not installed: $f"
done
ls "$c_drive/ProgramData/Microsoft/Windows/Start Menu/Programs/" 2>/dev/null | grep -q "Zelvaro hazmat interface.lnk" ||
  fail "no Start menu entry"
[ -d "$c_drive/ProgramData/Zelvaro hazmat" ] || fail "the home was not made"

# No WINEPATH: the installed folder must hold every DLL the program needs.
out=$(wine "$win_dir\\zelvaro-hazmat.com" --version 2>/dev/null | tr -d '\r'); rc=$?
[ $rc -eq 0 ] && [ "$out" = "zelvaro-hazmat $version" ] || fail "--version: status $rc: $out"

home="$c_drive/ProgramData/Zelvaro hazmat"
wine "$win_dir\\zelvaro-hazmat-demo.exe" 'C:\ProgramData\Zelvaro hazmat' >/dev/null 2>&1 ||
  fail "the demo writer failed"
out=$(wine cmd /c "$win_dir\\nightly.cmd" 2>/dev/null | tr -d '\r'); rc=$?
[ $rc -eq 0 ] || fail "the nightly command: status $rc"
grep -q "^DOT Records" "$home/nightly.log" 2>/dev/null || fail "no run in nightly.log: $(tail -n 3 "$home/nightly.log" 2>&1)"
out=$(wine "$win_dir\\zelvaro-hazmat.com" --history 1 2>/dev/null | tr -d '\r')
echo "$out" | grep -q "batch  CDMS .* exit 0" || fail "no history line of the run: $out"

# The uninstaller runs from a copy of itself, which it leaves running: wait
# for every process of the prefix to end.
wine "$win_dir\\uninstall.exe" /S >/dev/null 2>&1; rc=$?
wineserver -w
[ $rc -eq 0 ] || fail "silent uninstall: status $rc"
[ -e "$dir/zelvaro-hazmat.exe" ] && fail "the program is left after the uninstall"
[ -e "$dir/Qt6Core.dll" ] && fail "DLLs are left after the uninstall"
[ -f "$home/INVSIG.INI" ] && [ -f "$home/history.log" ] || fail "the uninstall did not keep the home"

size=$(stat -c %s "$setup")
echo "installer: $(basename "$setup"), $((size / 1024 / 1024)) MiB"
[ $failed -eq 0 ] || exit 1
echo "installer under Wine: all cases passed"
