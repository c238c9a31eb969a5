#!/bin/sh
# Builds the library and runs the example program.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-packages.sh example
build=${BUILD_DIR:-build-example}
cmake -S . -B "$build" -DTAMSIL_BUILD_TESTS=OFF -DTAMSIL_BUILD_BENCH=OFF "$@"
cmake --build "$build" --target tamsil_example -j "$(nproc)"
"$build/examples/tamsil_example" "$build/session.tamsil"
