#!/bin/sh
# Builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for SECONDS (default 60):
#   ./scripts/run-fuzz.sh [SECONDS] [TARGET...]
# Each run starts from the committed seed corpus fuzz/corpus/<target> and
# first replays the committed regression inputs fuzz/regressions/<target>;
# new inputs go to a work corpus in the build tree, never into the repository.
# A crash, a sanitizer report, a finding of the target, a single allocation
# above MALLOC_MB or a process above RSS_MB fails the script and leaves the
# input in BUILD_DIR/findings/<target>/.
# BUILD_DIR (default build-fuzz), JOBS (build jobs, default 3), FORKS (fuzzing
# processes per target, default 1), MAX_LEN (default 65536) adjust the run.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=${*:-"read_file read_network read_stacked decode_records write_records"}
build=${BUILD_DIR:-build-fuzz}
jobs=${JOBS:-3}
forks=${FORKS:-1}
max_len=${MAX_LEN:-65536}
malloc_mb=${MALLOC_MB:-512}
rss_mb=${RSS_MB:-2048}

./scripts/install-packages.sh fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -DTAMSIL_FUZZ=ON -DTAMSIL_BUILD_TESTS=OFF \
  -DTAMSIL_BUILD_BENCH=OFF -DTAMSIL_BUILD_EXAMPLES=OFF
cmake --build "$build" -j "$jobs"

# Scratch files of the targets go to memory where the machine has it.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then TMPDIR=/dev/shm; export TMPDIR; fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# One process per target unless FORKS asks for more (libFuzzer's fork mode).
fork_arg=""
[ "$forks" -gt 1 ] && fork_arg="-fork=$forks -ignore_crashes=0"

passed=0
failed=0
for target in $targets; do
  binary="$build/fuzz/${target}_fuzzer"
  work="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$work" "$findings"
  regressions="fuzz/regressions/$target"
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    echo "== $target: replaying $regressions"
    if ! "$binary" -rss_limit_mb="$rss_mb" -malloc_limit_mb="$malloc_mb" "$regressions"/*; then
      failed=$((failed + 1))
      continue
    fi
  fi
  echo "== $target: fuzzing for $seconds s"
  if ! "$binary" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
      -rss_limit_mb="$rss_mb" -malloc_limit_mb="$malloc_mb" -dict=fuzz/tamsil.dict \
      $fork_arg -print_final_stats=1 -artifact_prefix="$findings/" \
      "$work" "fuzz/corpus/$target"; then
    echo "== $target: FAILED, input kept in $findings/"
    failed=$((failed + 1))
  else
    passed=$((passed + 1))
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
