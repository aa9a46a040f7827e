#!/usr/bin/env bash
# Installs what is needed, builds Brevant, packs the demo data into a local tool service,
# serves it on 127.0.0.1, and starts the program in a fresh program folder. The service stops
# when the program (and any restart of it through update.exe) has ended.
# BVT_DEMO_UPDATE=1: the service offers the demo's second catalogue version (data/demo/update/)
# and the program folder of the last run is kept, so the start brings a changed catalogue.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
PORT=${BVT_DEMO_PORT:-8421}
BUILD=${BUILD_DIR:-build}
OUT=${BVT_DEMO_DIR:-$ROOT/out}

bash scripts/install-deps.sh
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBVT_BUILD_BENCH=OFF
cmake --build "$BUILD" --target BVT update_exe bvt-tool

TOOL="$BUILD/tools/bvt-tool/bvt-tool"
export BVT_TOOLS_URL="http://127.0.0.1:$PORT/bvt/"
export BVT_SKILLDB_URL="http://127.0.0.1:$PORT/skilldb/"

# The service tree, with the program files signed by the build's demo key.
UPDATE=()
if [[ "${BVT_DEMO_UPDATE:-0}" == 1 && -x "$OUT/program/BVT.exe" ]]; then
  UPDATE=(--overlay data/demo/update)
  rm -rf "$OUT/service"
else
  rm -rf "$OUT/service" "$OUT/program"
fi
mkdir -p "$OUT/service" "$OUT/program" "$OUT/programfiles"
cp "$BUILD/src/BVT.exe" "$BUILD/tools/update/update.exe" "$OUT/programfiles/"
"$TOOL" pack data/demo "$OUT/service" --program-files "$OUT/programfiles" --key "$BUILD/demo-key" \
  --tools-url "$BVT_TOOLS_URL" --skilldb-url "$BVT_SKILLDB_URL" "${UPDATE[@]}"

"$TOOL" serve "$OUT/service" --port "$PORT" 2>"$OUT/service.log" &
SERVER=$!
trap 'kill $SERVER 2>/dev/null || true' EXIT
sleep 1

# A fresh program folder holds only the program; start-up fetches everything else.
[[ ${#UPDATE[@]} -gt 0 ]] || cp "$BUILD/src/BVT.exe" "$OUT/program/"
export APPDATA="$OUT/appdata"
mkdir -p "$APPDATA"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found. Run it in a virtual display instead:"
  echo "  xvfb-run -a -s '-screen 0 1280x1024x24' bash scripts/run-demo.sh"
  exit 1
fi

echo "Tool service: $BVT_TOOLS_URL (log: $OUT/service.log)"
echo "Program folder: $OUT/program"
"$OUT/program/BVT.exe" "$@" || true
# The program may restart itself through update.exe: wait until no instance of this folder runs.
while pgrep -f "$OUT/program/(BVT|update)\.exe" >/dev/null; do sleep 1; done
echo "Program ended; stopping the tool service."
