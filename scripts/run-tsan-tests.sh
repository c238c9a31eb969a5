#!/bin/sh
# Builds the test programs whose tests use threads under ThreadSanitizer and
# runs them: any report fails the run (halt_on_error, exit code 66). Only
# these programs (and the library) are built. Extra arguments are passed to
# CMake's configure step; BUILD_DIR picks the build tree (default
# build-tsan), JOBS the number of parallel jobs.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-packages.sh
build=${BUILD_DIR:-build-tsan}
jobs=${JOBS:-$(nproc)}
# The programs with tests that start threads: the log queue and its lock, the
# FIFO tests (a thread that must not block), and the handles on four threads.
programs="common_tests platform_tests capi_tests capi_threads_isolated_test"
cmake -S . -B "$build" -DTAMSIL_BUILD_TESTS=ON -DTAMSIL_TSAN=ON -DTAMSIL_BUILD_BENCH=OFF \
  -DTAMSIL_BUILD_EXAMPLES=OFF "$@"
# shellcheck disable=SC2086 # one target per word
cmake --build "$build" -j "$jobs" --target $programs
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1"
for program in $programs; do
  echo "== $program under ThreadSanitizer"
  "$build/tests/$program" --gtest_brief=1
done
