#!/usr/bin/env bash
# Kills a batch update part-way (SIGKILL once the statement stream reaches a
# count chosen here), runs it again, and compares every table with those of
# an uninterrupted run on an identical home. INVSIG.INI must be untouched.
set -u
demo="$1"; app="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for h in clean killed; do
  "$demo" "$work/$h" --items 4000 --products 600 --xrefs 800 --seed 7 >/dev/null || exit 1
done
cp "$work/killed/INVSIG.INI" "$work/ini.before"

ZELVARO_HOME="$work/clean" "$app" UPDATE --batch --sql-log "$work/clean.sql" >/dev/null 2>&1 || { echo "clean run failed"; exit 1; }
total=$(grep -c ';$' "$work/clean.sql")
kill_at=$(( total / 2 ))

ZELVARO_HOME="$work/killed" "$app" UPDATE --batch --sql-log "$work/killed.sql" >/dev/null 2>&1 &
pid=$!
while kill -0 $pid 2>/dev/null; do
  n=$(cat "$work/killed.sql" 2>/dev/null | grep -c ';$')
  if [ "$n" -ge "$kill_at" ]; then kill -9 $pid; break; fi
done
wait $pid 2>/dev/null
done_count=$(grep -c ';$' "$work/killed.sql")
if [ "$done_count" -ge "$total" ]; then echo "the run ended before it could be killed ($done_count of $total)"; exit 1; fi

lib="hosts/DEMO400/CO01DATA.db"
check=$(sqlite3 "$work/killed/$lib" 'PRAGMA integrity_check;')
[ "$check" = "ok" ] || { echo "integrity after the kill: $check"; exit 1; }
cmp -s "$work/ini.before" "$work/killed/INVSIG.INI" || { echo "INVSIG.INI changed"; exit 1; }

# What the killed run changed is in its unfinished report, all but its last
# few dozen lines.
unfinished=$(ls "$work/killed/changes/"*.unfinished.csv 2>/dev/null)
[ -n "$unfinished" ] || { echo "the killed run left no unfinished report: $(ls "$work/killed/changes" 2>&1)"; exit 1; }
cp "$unfinished" "$work/killed-report.csv"

ZELVARO_HOME="$work/killed" "$app" UPDATE --batch >/dev/null 2>&1 || { echo "second run failed"; exit 1; }
# The next run kept it as interrupted and recorded the run.
ls "$work/killed/changes/"*-interrupted.csv >/dev/null 2>&1 || { echo "no interrupted report: $(ls "$work/killed/changes")"; exit 1; }
ls "$work/killed/changes/" | grep -q unfinished && { echo "an unfinished report is left"; exit 1; }
ZELVARO_HOME="$work/killed" "$app" --history 2 2>/dev/null | grep -q "interrupted: " ||
  { echo "no history line for the killed run: $(ZELVARO_HOME="$work/killed" "$app" --history 2 2>&1)"; exit 1; }
# Between them, the interrupted report and the rerun's hold every change the
# clean run made, but for the killed run's last unflushed lines.
lines() {
  python3 -c 'import csv, sys
for name in sys.argv[1:]:
    with open(name, newline="", encoding="utf-8") as f:
        for row in csv.reader(f):
            if len(row) == 7 and row[5] in ("added", "changed"):
                print("\x1f".join(row[:3]))' "$@" | sort -u
}
missing=$(comm -23 <(lines "$work/clean/changes/"*.csv) \
  <(lines "$work/killed/changes/"*-interrupted.csv $(ls "$work/killed/changes/"*.csv | grep -v interrupted)) | wc -l)
[ "$missing" -le 40 ] || { echo "$missing changed columns are in no report after the kill"; exit 1; }

dump() {
  sqlite3 "$1/$lib" <<'SQL'
SELECT * FROM U4ITMMR ORDER BY IMPROD;
SELECT * FROM U4CDMSDOT ORDER BY CDITEM, CDNAME;
SELECT * FROM U4CDMSXRF ORDER BY CXAGITEM, CXCDMSPID;
SELECT * FROM U4ITHZD ORDER BY HZPROD;
SQL
}
# Character columns compare as the host's do: trailing blanks do not count
# (an insert may store a padded value where an update stores it trimmed).
dump "$work/clean" | sed -E 's/ +\|/|/g; s/ +$//' >"$work/clean.txt"
dump "$work/killed" | sed -E 's/ +\|/|/g; s/ +$//' >"$work/killed.txt"
if ! cmp -s "$work/clean.txt" "$work/killed.txt"; then
  echo "tables differ after the rerun (killed at statement $done_count of $total):"
  diff "$work/clean.txt" "$work/killed.txt" | head -20
  exit 1
fi
echo "killed at statement $done_count of $total; tables equal after the rerun; $missing changed columns in no report"
echo "kill and rerun: 1 passed, 0 failed"
