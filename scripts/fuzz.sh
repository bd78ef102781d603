#!/usr/bin/env bash
# Runs every fuzz harness (fuzz/fuzz_*.cpp) with libFuzzer for SECONDS each (default 60),
# QYR_FUZZ_JOBS of them at once (default: half the cores, at most 3), each with a memory
# limit of 2 GB (also for a single allocation) and a time limit per input.
#   scripts/fuzz.sh [SECONDS] [HARNESS...]     e.g. scripts/fuzz.sh 300 matrix_xml asc
# New inputs that reach new code go to build/fuzz/corpus/<harness>/; an input that makes a
# harness fail is saved in fuzz/crashes/<harness>/, where it is committed with its fix so
# that the tests replay it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
shift || true
QYR_FUZZ_DEPS=1 scripts/setup-deps.sh
BUILD=${QYR_BUILD_DIR:-build/fuzz}
JOBS=${QYR_FUZZ_JOBS:-$(( $(nproc) / 2 ))}
[ "$JOBS" -gt 3 ] && JOBS=3
[ "$JOBS" -lt 1 ] && JOBS=1

CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DQYR_BUILD_TESTS=OFF -DQYR_FUZZ=ON >/dev/null
if [ $# -gt 0 ]; then
  harnesses=("$@")
else
  harnesses=()
  for f in fuzz/fuzz_*.cpp; do
    h=$(basename "$f" .cpp)
    harnesses+=("${h#fuzz_}")
  done
fi
targets=()
for h in "${harnesses[@]}"; do targets+=("fuzz_$h"); done
cmake --build "$BUILD" -j "$(nproc)" --target "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
LOGS="$BUILD/logs"
mkdir -p "$LOGS"

run_one() {
  local h=$1 secs=$2 build=$3 logs=$4
  mkdir -p "$build/corpus/$h" "fuzz/crashes/$h"
  if "$build/fuzz/fuzz_$h" -max_total_time="$secs" -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=10 \
      -print_final_stats=1 -artifact_prefix="fuzz/crashes/$h/" "$build/corpus/$h" "fuzz/corpus/$h" \
      >"$logs/$h.log" 2>&1; then
    echo "ok      $h ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$logs/$h.log" | grep -o '[0-9]*$') runs)"
  else
    echo "FINDING $h: see $logs/$h.log and fuzz/crashes/$h/"
    return 1
  fi
}
export -f run_one

status=0
printf '%s\n' "${harnesses[@]}" | xargs -P "$JOBS" -I{} bash -c 'run_one "$@"' _ {} "$SECONDS_EACH" "$BUILD" "$LOGS" || status=1
# Empty crash folders are not kept.
find fuzz/crashes -mindepth 1 -type d -empty -delete 2>/dev/null || true
exit $status
