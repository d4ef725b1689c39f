#!/usr/bin/env bash
# Data sources the nightly job cannot use, said as such (not as a driver to
# install): a run by hand that finds its system only as this account's user
# data source says the nightly one will not; on Windows a name defined only
# for 32-bit programs, or only as another account's user data source, is
# named with where it is and where to define it.
set -u
demo="$1"; app="$2"; driver="$3"; winerun="${4:-}"
. "$(dirname "$0")/../support/helpers.sh"
work=$(mktemp -d)
keys=()
cleanup() {
  local k v
  for k in "${keys[@]}"; do
    v="${k#*|}"
    "$winerun" reg delete "${k%|*}" /v "${v%:*}" /f /reg:"${k##*:}" >/dev/null 2>&1
  done
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() { echo "FAIL $*"; failed=$((failed + 1)); }
"$demo" "$work/home" --items 40 --products 20 --xrefs 10 >/dev/null || exit 1
use_system() { sed -i "s/^Host=.*/Host=$1\r/" "$work/home/INVSIG.INI"; }

# The system as a user data source only (unixODBC: ODBCINI; the system's are
# in ODBCSYSINI, here none).
mkdir "$work/system"
printf '[SQLite3 Test]\nDriver=%s\n' "$driver" >"$work/system/odbcinst.ini"
: >"$work/system/odbc.ini"
printf '[USERSYS]\nDriver=SQLite3 Test\nDatabase=%s\nTimeout=3000\n' \
  "$work/home/hosts/DEMO400/CO01DATA.db" >"$work/user.ini"
use_system USERSYS
out=$(ODBCSYSINI="$work/system" ODBCINI="$work/user.ini" ZELVARO_HOME="$work/home" \
      ZELVARO_HOST_DRIVER= "$app" UPDATE --batch --dry-run 2>&1); rc=$?
[ $rc -eq 0 ] || fail "a run on a user data source: status $rc: $(echo "$out" | tail -n 3)"
echo "$out" | grep -q "^USERSYS is a user data source of .*: this run finds it, the nightly one will not (" ||
  fail "no word of the nightly run: $(echo "$out" | head -n 5)"
# As a system data source it is nobody's concern.
cp "$work/user.ini" "$work/system/odbc.ini"
out=$(ODBCSYSINI="$work/system" ODBCINI="$work/none.ini" ZELVARO_HOME="$work/home" \
      ZELVARO_HOST_DRIVER= "$app" UPDATE --batch --dry-run 2>&1); rc=$?
[ $rc -eq 0 ] && ! echo "$out" | grep -q "user data source" ||
  fail "a system data source: status $rc: $(echo "$out" | head -n 5)"

if on_windows; then
  # Names the registry holds where a 64-bit program's driver manager does
  # not look: the 32-bit list, another account's profile.
  only32="ONLY32_$$"; others="OTHERS_$$"; sid="S-1-5-21-1-2-3-1001"
  list='Software\ODBC\ODBC.INI\ODBC Data Sources'
  "$winerun" reg add "HKLM\\$list" /v "$only32" /d "IBM i Access ODBC Driver" /f /reg:32 >/dev/null 2>&1 &&
    keys+=("HKLM\\$list|$only32:32")
  "$winerun" reg add "HKU\\$sid\\$list" /v "$others" /d "IBM i Access ODBC Driver" /f /reg:64 >/dev/null 2>&1 &&
    keys+=("HKU\\$sid\\$list|$others:64")
  for c in "$only32|is an ODBC data source of 32-bit programs only (ODBC Data Sources (32-bit))" \
           "$others|is a user data source of $sid only, which a run as "; do
    use_system "${c%%|*}"
    out=$(ZELVARO_HOME="$work/home" ZELVARO_HOST_DRIVER= "$app" UPDATE --batch 2>&1); rc=$?
    [ $rc -eq 1 ] && echo "$out" | grep -qF "${c%%|*} ${c#*|}" && echo "$out" | grep -qF "System DSN" &&
      ! echo "$out" | grep -q "is not installed" ||
      fail "${c%%|*}: status $rc: $(echo "$out" | grep -v '^$' | head -n 5)"
  done
fi
[ $failed -eq 0 ] || exit 1
echo "data sources: all cases passed"
