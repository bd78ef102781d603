#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
# Idempotent and non-interactive; run as root or with sudo available.
set -euo pipefail

PKGS=(cmake g++ ninja-build pkg-config googletest libgtest-dev libbenchmark-dev
      qt6-base-dev qt6-svg-dev qt6-qpa-plugins libqt6svg6 libcups2-dev fonts-dejavu-core fonts-dejavu-extra xvfb xauth
      xdotool lld)
if [ "${QYR_BENCH_PEERS:-0}" = 1 ]; then
  # Peers the benchmarks compare against; never linked into the library.
  PKGS+=(zlib1g-dev libeigen3-dev libfftw3-dev libgsl-dev libopencv-core-dev libalglib-dev)
  # The CSV import and the linkage compared with NumPy's loadtxt and SciPy's linkage.
  PKGS+=(python3-numpy python3-scipy)
  # The geographic database's benchmark.
  PKGS+=(libsqlite3-dev)
  # The chemistry benchmark and the script of its reference tables.
  PKGS+=(librdkit-dev libboost-dev python3-rdkit rdkit-data)
  # The geodetic conversions' benchmark.
  PKGS+=(libproj-dev libgeographiclib-dev)
  # The 3-D plots' benchmark: a surface of Qt Data Visualization for context, drawn by
  # Mesa's software rasteriser under Xvfb.
  PKGS+=(qt6-datavisualization-dev libqt6opengl6-dev qt6-declarative-dev libgl1-mesa-dri)
  # The chart's rendering benchmark (the package brings Qt 5 development files too).
  PKGS+=(libqcustomplot-dev)
  # The checksums' benchmark: ISA-L's CRC-32 and OpenSSL's SHA-1.
  PKGS+=(libisal-dev libssl-dev)
fi

if [ "${QYR_FUZZ_DEPS:-0}" = 1 ]; then
  # clang with its libFuzzer and sanitizer run-times, for scripts/fuzz.sh only (the tests
  # replay the corpora without them).
  PKGS+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
