#!/bin/sh
# Builds the library and runs the example program. Extra arguments are passed
# to CMake's configure step; BUILD_DIR picks the build tree (default
# build-example), JOBS the number of parallel build jobs (default: every core).
set -eu
cd "$(dirname "$0")/.."
./scripts/install-packages.sh example
build=${BUILD_DIR:-build-example}
cmake -S . -B "$build" -DTAMSIL_BUILD_TESTS=OFF -DTAMSIL_BUILD_BENCH=OFF "$@"
jobs=${JOBS:-$(nproc)}
cmake --build "$build" --target tamsil_example -j "$jobs"
"$build/examples/tamsil_example" "$build/session.tamsil"
