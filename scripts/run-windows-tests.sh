#!/bin/sh
# Cross-builds tamsil.dll and every test for Windows x86-64 with mingw-w64
# and runs the tests under Wine. Extra arguments are passed to CMake's
# configure step (for example -DTAMSIL_WERROR=ON); BUILD_DIR picks the build
# tree (default build-windows), JOBS the number of parallel jobs.
# The Windows builds of Snappy and GoogleTest are made once, into
# BUILD_DIR/deps (scripts/build-windows-deps.sh). The DLL to ship, without
# debug sections, is installed into BUILD_DIR/dist/bin.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
build=${BUILD_DIR:-build-windows}
jobs=${JOBS:-$(nproc)}

./scripts/install-packages.sh windows

mkdir -p "$build"
build=$(cd "$build" && pwd)
JOBS=$jobs ./scripts/build-windows-deps.sh "$build/deps"

cmake -S . -B "$build/tamsil" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_FIND_ROOT_PATH="$build/deps/prefix" -DTAMSIL_BUILD_TESTS=ON -DTAMSIL_BUILD_BENCH=OFF "$@"
cmake --build "$build/tamsil" -j "$jobs"
# The DLL to ship, without debug sections (they go to tamsil.dll.debug beside
# it), with its import library and the header: BUILD_DIR/dist.
cmake --install "$build/tamsil" --prefix "$build/dist" > "$build/dist-install.log"

# A Wine prefix of the build's own, without the .NET and HTML engines that a
# console program does not need (and whose installers would ask to download).
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# The prefix is made on the first run (some seconds); then one Wine server
# serves the whole run instead of one per test program.
wineboot -i > /dev/null 2>&1
wineserver -p 2>/dev/null || true  # (a server that is running already serves as well)
trap 'wineserver -k 2>/dev/null || true' EXIT
# Now and then Wine fails to start a test program on a loaded machine: the
# test then fails at once with no output at all. A test that fails is run
# once more, so that only such a start is forgiven; a test that fails twice
# fails the run.
ctest --test-dir "$build/tamsil" --output-on-failure -j "$jobs" --timeout 300 --repeat until-pass:2
echo "The DLL to ship: $build/dist/bin/tamsil.dll"
