#!/bin/sh
# Builds the library with its tests and runs every test.
# Extra arguments are passed to CMake's configure step (for example
# -DTAMSIL_WERROR=ON or -DTAMSIL_SANITIZE=ON); BUILD_DIR picks the build tree,
# JOBS the number of parallel build and test jobs (default: every core).
set -eu
cd "$(dirname "$0")/.."
./scripts/install-packages.sh
build=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$build" -DTAMSIL_BUILD_TESTS=ON "$@"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
