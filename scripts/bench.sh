#!/usr/bin/env bash
# Builds and runs the benchmarks side by side with the peer libraries they compare with.
set -euo pipefail
cd "$(dirname "$0")/.."
QYR_BENCH_PEERS=1 scripts/setup-deps.sh
BUILD=${QYR_BUILD_DIR:-build/bench}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQYR_BUILD_TESTS=OFF -DQYR_BUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$(nproc)"
# The SD file of the chemistry benchmark, made once from the NCI set of RDKit's data.
[ -f "$BUILD/chem_bench.sdf" ] || /usr/bin/python3 scripts/chem_make_sdf.py "$BUILD/chem_bench.sdf"
shopt -s nullglob
for b in "$BUILD"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
