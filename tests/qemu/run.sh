#!/usr/bin/env bash
# A cross build for another processor (aarch64, armhf) under its emulator, qemu-user: the
# unit tests and the shell tests of the program's output and faults (ctest, which starts
# each program through the emulator), the golden report and trace, the golden plot stream
# from a plotting build made here beside BUILD, exit code 1 without a graphics mode, and
# the Debian package (tests/package/deb.sh).
# BUILD: a built folder configured with cmake/aarch64-linux-gnu.cmake or
# cmake/arm-linux-gnueabihf.cmake; ARCH: the package's Debian architecture (arm64, armhf).
set -euo pipefail
build=${1:?build folder} arch=${2:?Debian architecture}
root=$(cd "$(dirname "$0")/../.." && pwd)
golden=$root/tests/golden
jobs=${JOBS:-$(nproc)}
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
toolchain=$(cache CMAKE_TOOLCHAIN_FILE) qemu=$(cache VIERECK_QEMU)
[ -n "$toolchain" ] || { echo "FAIL: $build is no cross build"; exit 1; }
[ -x "$qemu" ] || { echo "FAIL: no emulator for $build (qemu-user)"; exit 1; }
emulated() { "$qemu" -L / "$@"; }

echo "-- $arch: ctest under $(basename "$qemu")"
ctest --test-dir "$build" --output-on-failure -j"$jobs"

echo "-- $arch: the golden report and trace"
VIERECK_GRAPHICS=trace:$build/run.trace emulated "$build/study/viereck" </dev/null >"$build/report.txt"
cmp "$build/report.txt" "$golden/report.txt"
cmp "$build/run.trace" "$golden/run.trace"

echo "-- $arch: the golden plot stream"
# The plotting build as the golden stream was made: plotter on, the file name typed.
plot=$build-plot
cmake -S "$root" -B "$plot" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DVIERECK_WERROR=ON \
  -DVIERECK_PLOTTER_ON=ON -DVIERECK_PLOT_CHANNEL=2 -DVIERECK_TESTS=OFF >/dev/null
cmake --build "$plot" -j"$jobs" --target viereck
rm -f "$plot/run.hpgl"
printf '%s/run.hpgl\r\n\r\n' "$plot" | VIERECK_GRAPHICS=offscreen emulated "$plot/study/viereck" >/dev/null
cmp "$plot/run.hpgl" "$golden/run.hpgl"

echo "-- $arch: no graphics mode"
code=0
VIERECK_GRAPHICS=none emulated "$build/study/viereck" </dev/null >/dev/null 2>&1 || code=$?
[ "$code" -eq 1 ] || { echo "FAIL: graphics without a graphics mode: exit $code under qemu, not 1"; exit 1; }

echo "-- $arch: the Debian package"
"$root/tests/package/deb.sh" "$build" "$arch"
