#!/usr/bin/env bash
# Start-up benchmark: the real BVT.exe -offline on the demo program folder (the packed demo data
# as a finished update leaves it) beside two bare Qt windows, an empty one and one with a line of
# text, all started ROUNDS times by turns on a virtual X server of their own, timed from the
# start of the process to its (main) window showing.
#
#   nice -n 19 bash bench/startup.sh [ROUNDS]      (BUILD_DIR: build folder, default build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
ROUNDS=${1:-30}

if [[ ! -f "$BUILD/CMakeCache.txt" ]]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD" --target BVT update_exe desktop_files startup_timer bare_window

WORK=$(mktemp -d)
# The runtime folder of a desktop session (/run/user/UID) is in memory; the program's instance lock
# there is synced to it at every start, which on a disk folder costs several milliseconds.
RUNTIME=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
XVFB=""
cleanup() {
  if [[ -n "$XVFB" ]]; then kill "$XVFB" 2>/dev/null || true; fi
  rm -rf "$WORK" "$RUNTIME"
}
trap cleanup EXIT

# The demo program folder with the program files, settings of its own, a runtime folder of its own
# (no other running instance takes the start over).
mkdir -p "$WORK/program" "$WORK/appdata"
chmod 700 "$RUNTIME"
cp -R "$BUILD/packaging/program/." "$WORK/program/"
cp "$BUILD/src/BVT.exe" "$BUILD/tools/update/update.exe" "$WORK/program/"
export APPDATA="$WORK/appdata" XDG_RUNTIME_DIR="$RUNTIME" QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

exec 5< <(Xvfb -displayfd 1 -screen 0 1600x1200x24 -nolisten tcp -noreset 2>"$WORK/xvfb.log")
XVFB=$!
read -r -t 10 -u 5 DISPLAY_NUMBER || { cat "$WORK/xvfb.log" >&2; echo "Xvfb does not start" >&2; exit 1; }
export DISPLAY=":$DISPLAY_NUMBER"

"$BUILD/bench/startup_timer" "$ROUNDS" \
  "Brevant - Hauptfenster" -- "$WORK/program/BVT.exe" -offline -- \
  "Leeres Fenster" -- "$BUILD/bench/bare_window" -- \
  "Fenster mit Text" -- "$BUILD/bench/bare_window" --label
