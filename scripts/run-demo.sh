#!/usr/bin/env bash
# Installs what is needed, builds Brevant, packs the demo data into a local tool service,
# serves it on 127.0.0.1, and starts the program in a fresh program folder. The service stops
# when the program (and any restart of it through update.exe) has ended.
# BVT_DEMO_UPDATE=1: the service offers the demo's second catalogue version (data/demo/update/)
# and the program folder of the last run is kept, so the start brings a changed catalogue.
#
# Without a display (no DISPLAY, no WAYLAND_DISPLAY, or BVT_DEMO_HEADLESS=1) the demo runs on a
# virtual screen of its own and plays the user: it accepts the download offer, starts the
# update, confirms the restart, opens the skill list and a new character, saves a screenshot of
# each step in $BVT_DEMO_DIR/shots/ and ends.
#
# Settings (environment):
#   BVT_DEMO_PORT      loopback port of the demo service (default 8421)
#   BUILD_DIR          build folder, configured on the first run and reused after (default build)
#   BVT_DEMO_DIR       where the service tree, program folder, settings and screenshots go (default out)
#   BVT_DEMO_HEADLESS  1: the virtual screen even when a display is there
#   BVT_DEMO_UPDATE    1: the second catalogue version, on the program folder of the last run
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
PORT=${BVT_DEMO_PORT:-8421}
BUILD=${BUILD_DIR:-build}
OUT=${BVT_DEMO_DIR:-$ROOT/out}
case $OUT in /*) ;; *) OUT=$ROOT/$OUT ;; esac

HEADLESS=${BVT_DEMO_HEADLESS:-0}
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  HEADLESS=1
fi

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port_taken() {
  echo "Port $PORT on 127.0.0.1 is already in use (is another demo still running?)." >&2
  echo "Stop it, or choose another port:  BVT_DEMO_PORT=8422 bash scripts/run-demo.sh" >&2
  exit 1
}
if port_in_use "$PORT"; then
  port_taken
fi

bash scripts/install-deps.sh
# Configured once; later runs build only what changed (nothing, when the build is finished).
if [[ ! -f "$BUILD/CMakeCache.txt" ]]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD" --target BVT update_exe bvt-tool

TOOL="$BUILD/tools/bvt-tool/bvt-tool"
export BVT_TOOLS_URL="http://127.0.0.1:$PORT/bvt/"
export BVT_SKILLDB_URL="http://127.0.0.1:$PORT/skilldb/"

# The service tree, with the program files signed by the build's demo key.
UPDATE=()
if [[ "${BVT_DEMO_UPDATE:-0}" == 1 && -x "$OUT/program/BVT.exe" ]]; then
  UPDATE=(--overlay data/demo/update)
  rm -rf "$OUT/service" "$OUT/shots"
else
  rm -rf "$OUT/service" "$OUT/program" "$OUT/shots"
fi
mkdir -p "$OUT/service" "$OUT/program" "$OUT/programfiles"
cp "$BUILD/src/BVT.exe" "$BUILD/tools/update/update.exe" "$OUT/programfiles/"
"$TOOL" pack data/demo "$OUT/service" --program-files "$OUT/programfiles" --key "$BUILD/demo-key" \
  --tools-url "$BVT_TOOLS_URL" --skilldb-url "$BVT_SKILLDB_URL" "${UPDATE[@]}"

"$TOOL" serve "$OUT/service" --port "$PORT" 2>"$OUT/service.log" &
SERVER=$!
XVFB=""
cleanup() {
  kill "$SERVER" 2>/dev/null || true
  if [[ -n "$XVFB" ]]; then kill "$XVFB" 2>/dev/null || true; fi
}
trap cleanup EXIT
# Up when it answers; a port taken meanwhile ends the server at once.
for _ in $(seq 50); do
  if ! kill -0 "$SERVER" 2>/dev/null; then
    port_taken
  fi
  if port_in_use "$PORT"; then break; fi
  sleep 0.1
done

# A fresh program folder holds only the program; start-up fetches everything else.
[[ ${#UPDATE[@]} -gt 0 ]] || cp "$BUILD/src/BVT.exe" "$OUT/program/"
export APPDATA="$OUT/appdata"
mkdir -p "$APPDATA"

# True while a program started from the demo folder runs (BVT.exe, or update.exe restarting it).
program_running() {
  local exe
  for exe in /proc/[0-9]*/exe; do
    case $(readlink "$exe" 2>/dev/null) in "$OUT/program/"*) return 0 ;; esac
  done
  return 1
}

echo "Tool service: $BVT_TOOLS_URL (log: $OUT/service.log)"
echo "Program folder: $OUT/program"

if [[ $HEADLESS != 1 ]]; then
  "$OUT/program/BVT.exe" "$@" || true
  # The program may restart itself through update.exe: wait until no instance of this folder runs.
  while program_running; do sleep 1; done
  echo "Program ended; stopping the tool service."
  exit 0
fi

# --- Without a display: a virtual screen, and the steps a user would take. ---
SHOTS="$OUT/shots"
mkdir -p "$SHOTS"
# -noreset: the server would reset whenever its last client leaves (each xdotool call, the
# program between two starts) and turn away a program that is just connecting.
exec 5< <(Xvfb -displayfd 1 -screen 0 1600x1200x24 -nolisten tcp -noreset 2>"$OUT/xvfb.log")
XVFB=$!
read -r -t 10 -u 5 DISPLAY_NUMBER || { echo "Xvfb does not start (see $OUT/xvfb.log)." >&2; exit 1; }
export DISPLAY=":$DISPLAY_NUMBER"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
# One instance per runtime folder: this demo must not hand its start to a Brevant already running.
export XDG_RUNTIME_DIR="$OUT/runtime"
mkdir -p -m 700 "$XDG_RUNTIME_DIR"

shot() { scrot -o "$SHOTS/$1.png" && echo "  screenshot: $SHOTS/$1.png"; }
fail() {
  echo "Demo stopped: $1" >&2
  shot fehler || true
  pkill_program
  exit 1
}
pkill_program() {
  local exe
  for exe in /proc/[0-9]*/exe; do
    case $(readlink "$exe" 2>/dev/null) in "$OUT/program/"*) kill "$(basename "$(dirname "$exe")")" 2>/dev/null || true ;; esac
  done
}
# A window's caption; while the program updates, its windows' task-bar titles add " — <state>".
caption() { printf '^%s( — .*)?$' "$1"; }
# The id of a visible window with this caption, within 60 seconds.
window() {
  local id
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "$(caption "$1")" 2>/dev/null | head -n 1 || true)
    if [[ -n $id ]]; then echo "$id"; return 0; fi
    sleep 0.2
  done
  return 1
}
# The id of a visible window with this caption whose process is not the given one.
window_not_of() {
  local id
  for _ in $(seq 300); do
    for id in $(xdotool search --onlyvisible --name "$(caption "$2")" 2>/dev/null || true); do
      if [[ $(xdotool getwindowpid "$id" 2>/dev/null) != "$1" ]]; then echo "$id"; return 0; fi
    done
    sleep 0.2
  done
  return 1
}
gone() {
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "$(caption "$1")" >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  return 1
}
confirm() { # presses Return in the box with this caption
  local id
  id=$(window "$1") || fail "no box \"$1\""
  xdotool windowfocus "$id" key Return
  gone "$1" || fail "the box \"$1\" does not close"
}
click_in() { # window caption, x, y inside it
  local id x y
  id=$(window "$1") || fail "no window \"$1\""
  eval "$(xdotool getwindowgeometry --shell "$id")"
  x=$((X + $2)) y=$((Y + $3))
  xdotool mousemove "$x" "$y" click 1
}

"$OUT/program/BVT.exe" "$@" >"$OUT/program.log" 2>&1 &
echo "Virtual screen $DISPLAY; the demo plays the user:"
if [[ ${#UPDATE[@]} -eq 0 ]]; then
  echo "1. First start: no design and no language yet; the program offers to fetch them."
  window "Fehler" >/dev/null || fail "no download offer"
  shot 1-angebot
  confirm "Fehler"
  echo "2. It restarts through update.exe; pictures are missing, so the updater opens."
else
  echo "1.-2. The service offers a newer catalogue, so the updater opens with the main window."
fi
window "Brevant - Updates" >/dev/null || fail "no updater"
# The process that runs the update; its windows' titles carry the run's state from now on.
main=$(window "Brevant - Hauptfenster") || fail "no main window beside the updater"
updated=$(xdotool getwindowpid "$main")
sleep 1
shot 2-updater
for _ in $(seq 30); do
  click_in "Brevant - Updates" $((16 + 76)) $((200 + 12))
  sleep 1
  grep -q "/skilldb/images/skills/" "$OUT/service.log" && break
done
echo "3. The update run fetches pictures, designs and fonts, then restarts the program."
window "Information" >/dev/null || fail "the update run does not end"
shot 3-neustart
confirm "Information"
window_not_of "$updated" "Brevant - Hauptfenster" >/dev/null || fail "no main window after the update"
sleep 1
shot 4-hauptfenster
echo "4. The skill list and a new character."
click_in "Brevant - Hauptfenster" $((256 + 64)) $((72 + 11))
window "Brevant - Fertigkeitenliste" >/dev/null || fail "no skill list"
sleep 1
shot 5-fertigkeitenliste
click_in "Brevant - Fertigkeitenliste" $((552 + 11)) $((8 + 11))
gone "Brevant - Fertigkeitenliste" || fail "the skill list does not close"
click_in "Brevant - Hauptfenster" $((120 + 64)) $((40 + 11))
window "Brevant - Erstellen" >/dev/null || fail "no new-character dialog"
sleep 1
shot 6-neuer-charakter
click_in "Brevant - Erstellen" $((152 + 64)) $((112 + 12))
gone "Brevant - Erstellen" || fail "the dialog does not close"
click_in "Brevant - Hauptfenster" $((368 + 11)) $((8 + 11))
for _ in $(seq 50); do program_running || break; sleep 0.2; done
program_running && pkill_program
echo "Done; the screenshots are in $SHOTS/. Stopping the tool service."
