#!/usr/bin/env bash
# Builds everything and runs every test headless.
#   scripts/test.sh             the ordinary build (build/test)
#   scripts/test.sh --sanitize  with the address and undefined-behaviour sanitizers, in its
#                               own build folder (build/sanitize)
# QYR_BUILD_DIR overrides the build folder, QYR_JOBS the number of parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
SANITIZE=0
for a in "$@"; do
  case "$a" in
    --sanitize) SANITIZE=1 ;;
    *) echo "usage: scripts/test.sh [--sanitize]" >&2; exit 2 ;;
  esac
done
scripts/setup-deps.sh
JOBS=${QYR_JOBS:-$(nproc)}
# A compiler cache, where the machine has one, makes repeated builds of the same sources
# cheap (paths are taken relative to the checkout, so another clone hits the cache too).
if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR="$PWD"
fi
# The test programs include precompiled headers (cmake/QyrPch.cmake), which the cache
# accepts only with this sloppiness.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
export QT_QPA_PLATFORM=offscreen
if [ "$SANITIZE" = 1 ]; then
  BUILD=${QYR_BUILD_DIR:-build/sanitize}
  # -O1 keeps the instrumented build and its run quick; line tables suffice for reports.
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DQYR_BUILD_TESTS=ON -DQYR_SANITIZE=ON -DQYR_UNITY_TESTS=ON -DQYR_UNITY=ON >/dev/null
  # Every finding ends the test that made it.  Allocation failures are reported as such
  # (allocator_may_return_null) so that the readers' own out-of-memory paths stay testable.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:allocator_may_return_null=1:abort_on_error=1:detect_stack_use_after_return=0}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
else
  BUILD=${QYR_BUILD_DIR:-build/test}
  # QYR_DEBUG_INFO=-g1 (as CI sets it) keeps line tables only: the same code, built faster.
  # Each test program runs in a few processes rather than one process per test
  # (QYR_TEST_SHARDS=0 gives every test its own), and its units compile in batches.
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 ${QYR_DEBUG_INFO:--g} -DNDEBUG" -DQYR_BUILD_TESTS=ON \
    -DQYR_TEST_SHARDS="${QYR_TEST_SHARDS:-4}" -DQYR_UNITY_TESTS=ON -DQYR_UNITY=ON >/dev/null
fi
cmake --build "$BUILD" -j "$JOBS"
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" --timeout 300
