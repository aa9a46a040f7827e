#!/usr/bin/env bash
# Share page benchmark: a synthetic catalogue of N skills (default 100,000) packed into a tree and
# served by the sample service on loopback; headless Chromium opens the share link of a character
# of 20 skills spread over the catalogue ROUNDS times, each in a new profile (nothing cached), and
# reports the time from the start of the navigation until the character is shown and the bytes the
# page fetched (bench/share-page-bench.js). Goals: within 1 s, under 2 MB.
#
#   nice -n 19 bash bench/share-page.sh [ROUNDS] [N]     (BUILD_DIR: build folder, default build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
ROUNDS=${1:-7}
SKILLS=${2:-100000}
NODE_DIR=${BVT_NODE_DIR:-$HOME/.cache/brevant/node}

command -v chromium >/dev/null || { echo "chromium is not installed (bash scripts/install-deps.sh)" >&2; exit 1; }
[[ -f "$NODE_DIR/node_modules/playwright-core/package.json" ]] ||
  { echo "playwright-core is not in $NODE_DIR (bash scripts/install-deps.sh)" >&2; exit 1; }
if [[ ! -f "$BUILD/CMakeCache.txt" ]]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD" -j2 --target bvt-tool

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
work=$(mktemp -d "${TMPDIR:-/tmp}/bvt-share-bench.XXXXXX")
server=
cleanup() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
tool=$BUILD/tools/bvt-tool/bvt-tool
QT_QPA_PLATFORM=offscreen "$tool" synth "$SKILLS" "$work/src" --with "$PWD/data/demo" >/dev/null
QT_QPA_PLATFORM=offscreen "$tool" pack "$work/src" "$work/tree" >/dev/null
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$tool" serve "$work/tree" --port "$port" >"$work/serve.log" 2>&1 &
server=$!
for _ in $(seq 50); do grep -q listening "$work/serve.log" && break; sleep 0.1; done
sandbox=()
[[ $(id -u) -eq 0 ]] && sandbox=(--no-sandbox)
NODE_PATH="$NODE_DIR/node_modules" node bench/share-page-bench.js "http://127.0.0.1:$port/bvt/code/" \
  "$work/tree/bvt/code/katalog/index.json" "$ROUNDS" "$work/profiles" "${sandbox[@]}"
echo "machine after: load average $(cut -d' ' -f1-3 /proc/loadavg)"
