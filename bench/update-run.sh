#!/usr/bin/env bash
# Update-run benchmark: a full update run of the demo against the sample service on loopback
# (bench/bench_update_run.cpp) beside one curl process that fetches the same files from the same
# service, the two taking turns ROUNDS times in one run. Prints each round, the medians and their
# ratio.
#
#   nice -n 19 bash bench/update-run.sh [ROUNDS]      (BUILD_DIR: build folder, default build)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
ROUNDS=${1:-7}

command -v curl >/dev/null || { echo "curl is not installed (bash scripts/install-deps.sh)" >&2; exit 1; }
if [[ ! -f "$BUILD/CMakeCache.txt" ]]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD" -j2 --target bench_update_run

# The state of the machine belongs to the figures.
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
# The program folders and the packed service tree are made in the temporary folder (TMPDIR): on
# a disk, as a real program folder is, and not on a file system in memory, or the run's sync is free.
TEMP=${TMPDIR:-/tmp}
echo "temporary folder: $TEMP on $(df --output=fstype "$TEMP" | tail -1)"
QT_QPA_PLATFORM=offscreen "$BUILD/bench/bench_update_run" "$ROUNDS"
echo "machine after: load average $(cut -d' ' -f1-3 /proc/loadavg)"
