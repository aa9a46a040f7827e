#!/usr/bin/env bash
# Load benchmark of the tool service: the packed demo served by nginx (scripts/serve-nginx.sh)
# and by the sample service (bvt-tool serve), each hit by 1, 50 and 500 simulated players on
# loopback with wrk. A player asks for what one start and one full update run ask for: the
# version answer, the seven lists, the version answer again, every skill picture, every design
# and custom design file. Prints requests per second, the 99th-percentile latency and errors
# (failed requests, answers other than 2xx, and requests that take longer than 2 s in all;
# the updater gives up after 2.5 s of silence) as a Markdown table.
#
#   bash bench/load.sh          (BUILD_DIR, LOAD_SECONDS, LOAD_PLAYERS may be set)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
SECONDS_EACH=${LOAD_SECONDS:-10}
PLAYERS=${LOAD_PLAYERS:-"1 50 500"}
SAMPLE_PORT=${LOAD_SAMPLE_PORT:-18471}
NGINX_PORT=${LOAD_NGINX_PORT:-18472}

bash scripts/install-deps.sh
if ! command -v wrk >/dev/null; then
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends wrk
fi
[[ -f $BUILD/CMakeCache.txt ]] || cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD" --target bvt-tool BVT update_exe

work=$(mktemp -d)
SERVER=""
cleanup() {
  [[ -n $SERVER ]] && kill "$SERVER" 2>/dev/null
  BVT_NGINX_PREFIX="$work/nginx" bash scripts/serve-nginx.sh --stop "$NGINX_PORT" >/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The demo tree, with signed program files, as the tests pack it.
mkdir -p "$work/programfiles"
cp "$BUILD/src/BVT.exe" "$BUILD/tools/update/update.exe" "$work/programfiles/"
"$BUILD/tools/bvt-tool/bvt-tool" pack data/demo "$work/tree" --program-files "$work/programfiles" \
  --key "$BUILD/demo-key" >/dev/null
tree=$work/tree

# One player's requests.
{
  echo "/bvt/updates/version.php?v=0&u=1234567890-987654321--55555"
  for list in skilllist professionlist attributelist campaignlist graphiclist backgroundlist languagelist; do
    echo "/bvt/updates/$list.php"
  done
  echo "/bvt/updates/version.php"
  (cd "$tree" && find skilldb/images/skills bvt/design bvt/custom -type f | LC_ALL=C sort | sed 's|^|/|')
} >"$work/paths"
export BVT_LOAD_PATHS=$work/paths
requests=$(wc -l <"$work/paths")

"$BUILD/tools/bvt-tool/bvt-tool" serve "$tree" --port "$SAMPLE_PORT" 2>/dev/null >"$work/serve.out" &
SERVER=$!
BVT_NGINX_PREFIX="$work/nginx" bash scripts/serve-nginx.sh "$tree" "$NGINX_PORT" >/dev/null
for _ in $(seq 50); do grep -q listening "$work/serve.out" && break; sleep 0.1; done

# "1.23ms", "456.78us", "2.01s" -> milliseconds
to_ms() {
  awk -v v="$1" 'BEGIN { n = v + 0; if (v ~ /us$/) n /= 1000; else if (v ~ /ms$/) n += 0; else if (v ~ /s$/) n *= 1000; printf "%.1f", n }'
}

run() {
  local name=$1 port=$2 players=$3 out threads
  threads=$((players < 2 ? 1 : 2))
  out=$(wrk -t"$threads" -c"$players" -d"${SECONDS_EACH}s" --timeout 2s --latency -s bench/load-player.lua \
    "http://127.0.0.1:$port")
  local rps p99 socket non2xx
  rps=$(awk '/^Requests\/sec:/ { printf "%.0f", $2 }' <<<"$out")
  p99=$(to_ms "$(awk '$1 == "99%" { print $2 }' <<<"$out")")
  socket=$(awk '/Socket errors:/ { gsub(",", ""); print $4 + $6 + $8 + $10 }' <<<"$out")
  non2xx=$(awk '/Non-2xx or 3xx responses:/ { print $5 }' <<<"$out")
  local total
  total=$(awk '/requests in/ { print $1 }' <<<"$out")
  echo "| $name | $players | $rps | $p99 ms | $((${socket:-0} + ${non2xx:-0})) of $total |"
}

echo
echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) before the run; $requests requests per player; ${SECONDS_EACH} s per row"
echo
echo "| server | players | requests/s | p99 latency | errors |"
echo "|---|---|---|---|---|"
for players in $PLAYERS; do
  run nginx "$NGINX_PORT" "$players"
  run "bvt-tool serve" "$SAMPLE_PORT" "$players"
done
echo
echo "load average $(cut -d' ' -f1-3 /proc/loadavg) after the run"
