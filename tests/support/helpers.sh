# Sourced by the shell tests: what differs when they run a Windows build of
# the program under Wine (ZELVARO_TEST_WINDOWS set by the build).
on_windows() { [ -n "${ZELVARO_TEST_WINDOWS:-}" ]; }
# A path as the program prints it: native separators (Wine maps "/" to the
# root of its Z: drive, which the program writes as "\").
native() { if on_windows; then printf '%s' "$1" | tr / '\\'; else printf '%s' "$1"; fi; }
# A path the program printed, as this shell reads it.
from_native() {
  local p="$1"
  if on_windows; then p="${p#[A-Za-z]:}"; p="${p//\\//}"; fi
  printf '%s' "$p"
}
# How a run is asked to stop: SIGTERM on Linux; on Windows Ctrl+C, which
# Wine delivers for SIGINT (SIGTERM ends a Wine process at once).
if on_windows; then STOP_SIGNAL=INT; STOP_STATUS=130; else STOP_SIGNAL=TERM; STOP_STATUS=143; fi
# A case that means nothing on Windows: said, with the reason, and skipped.
skipped=0
skip_on_windows() { echo "SKIP on Windows: $*"; skipped=$((skipped + 1)); }
