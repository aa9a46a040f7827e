#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and runs
# one of them, or all in turn, for SECONDS each (default 60):
#     bash scripts/fuzz.sh [TARGET|all] [SECONDS]
# The checked-in seeds (fuzz/corpus/TARGET/) are read, never changed; the inputs a run finds go to
# BUILD/fuzz-work/TARGET/ and a failing input to BUILD/fuzz-findings/TARGET/ (crash-*, timeout-*,
# oom-*). The run fails when any target finds a crash, a hang (-timeout) or a memory blow-up
# (-rss_limit_mb). Extra libFuzzer options can be passed in FUZZ_OPTIONS.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-all}
seconds=${2:-60}
build=${FUZZ_BUILD_DIR:-build-fuzz}

bash scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DBVT_FUZZ=ON -DBUILD_TESTING=OFF -DBVT_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzzers

if [[ $target == all ]]; then
  targets=$(cd fuzz && ls fuzz_*.cpp | sed 's/\.cpp$//')
else
  targets=$target
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
failed=()
passed=()
for t in $targets; do
  [[ -x $build/fuzz/$t ]] || { echo "no fuzz target $t" >&2; exit 2; }
  mkdir -p "$build/fuzz-work/$t" "$build/fuzz-findings/$t"
  echo "== $t for ${seconds} s"
  # shellcheck disable=SC2086
  if ! "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -max_len=8192 \
        -dict=fuzz/ini.dict -print_final_stats=1 -artifact_prefix="$build/fuzz-findings/$t/" \
        ${FUZZ_OPTIONS:-} "$build/fuzz-work/$t" "fuzz/corpus/$t"; then
    failed+=("$t")
  else
    passed+=("$t")
  fi
done
echo "fuzz: ${#passed[@]} passed, ${#failed[@]} failed"
if ((${#failed[@]})); then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $build/fuzz-findings/)" >&2
  exit 1
fi
