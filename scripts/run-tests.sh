#!/usr/bin/env bash
# Builds the sanitizer configuration with warnings as errors and runs every
# test; then builds the Release configuration that users run (the one
# scripts/run-example.sh builds, in build/release) and runs the tests labelled
# "release" against it: the end-to-end cases and the kill sweep's CI part.
# Its last lines name the tests that were skipped and why.
set -euo pipefail
cd "$(dirname "$0")/.."
# CMAKE_BUILD_PARALLEL_LEVEL, when set, is the number of jobs of the builds,
# the tests and the fuzz targets; unset, the builds take ninja's default and
# the others one per core.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-}
if [ -n "$jobs" ] && ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "run-tests: CMAKE_BUILD_PARALLEL_LEVEL must be a number of jobs, not '$jobs'" >&2
  exit 2
fi
bash scripts/setup.sh
bash scripts/check-format.sh
build=build/ci
release=build/release
# Line tables only: sanitizer reports keep file and line, the build stays
# a fraction of the size and links faster.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
      -DORV_SANITIZE=ON -DORV_WERROR=ON -DORV_BENCHMARKS=ON
cmake --build "$build" ${jobs:+--parallel "$jobs"}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# A failed test does not stop the run: the Release tests still say whether
# they fail as well.
status=0
(cd "$build" && ctest --output-on-failure -j "${jobs:-$(nproc)}") || status=1

# The Release build: only the programs the labelled tests start. As for the
# first command of the README, a compiler warning fails it.
cmake -S . -B "$release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BENCHMARKS=OFF >/dev/null
release_output=$release/run-tests-build.txt
cmake --build "$release" ${jobs:+--parallel "$jobs"} --target release-test-programs 2>&1 | tee "$release_output"
if grep -q ': warning: ' "$release_output"; then
  echo "run-tests: the Release build printed compiler warnings (see above)" >&2
  exit 1
fi
(cd "$release" && ctest --output-on-failure -j "${jobs:-$(nproc)}" -L release) || status=1

# In CI the fuzz targets run as well, each for 30 seconds (own clang build),
# once the tests passed.
if [ "${CI:-}" = "true" ] && [ "$status" -eq 0 ]; then
  bash scripts/run-fuzzers.sh 30
fi

# CTest lists a skipped test's name only; the reason is in its output (the
# end-to-end driver's "skipped: " line, GoogleTest's message after "Skipped"),
# which only the test log holds. A suite whose cases were skipped passes.
report_skipped() {
  local dir=$1 log=$1/Testing/Temporary/LastTest.log
  [ -f "$log" ] || return 0
  awk -v dir="$dir" '
    /^[0-9]+\/[0-9]+ Test: / { test = substr($0, index($0, " Test: ") + 7); inside = 0; next }
    /^Output:$/ { inside = 1; next }
    /^<end of output>$/ { inside = 0; pending = 0; next }
    !inside { next }
    /^skipped: / { lines[++n] = test ": " substr($0, 10); next }
    /: Skipped$/ { pending = 1; reason = ""; next }
    pending && /^\[  SKIPPED \] / { lines[++n] = test " (" $4 "): " reason; pending = 0; next }
    pending && NF { reason = reason (reason == "" ? "" : " ") $0 }
    END {
      if (n == 0) { print "No test was skipped in " dir "."; exit }
      print n " test(s) skipped in " dir ":"
      for (i = 1; i <= n; ++i) print "  " lines[i]
    }' "$log"
}
echo
report_skipped "$build"
report_skipped "$release"
if [ "$status" -ne 0 ]; then
  if [ "${CI:-}" = "true" ]; then
    echo "run-tests: tests failed (see above); the fuzz targets did not run" >&2
  else
    echo "run-tests: tests failed (see above)" >&2
  fi
fi
exit "$status"
