#!/usr/bin/env bash
# The whole kill sweep: every case of tests/e2e/kill-sweep.cases ended and
# failed at each of its file calls, each followed by two next runs (see
# tests/e2e/kill-sweep.sh). It shows its progress and ends with its figures;
# the figures and every fault found also go to <build>/kill-sweep-report.txt.
# Usage: scripts/run-kill-sweep.sh [build folder, default build/ci]
# CMAKE_BUILD_PARALLEL_LEVEL, when set, is the number of points swept at once
# (default 4). The build must be there (scripts/run-tests.sh makes build/ci).
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/ci}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "run-kill-sweep: CMAKE_BUILD_PARALLEL_LEVEL must be a number of jobs, not '$jobs'" >&2
  exit 2
fi
if [ ! -x "$build/ORVNXMain" ]; then
  echo "run-kill-sweep: no program in $build; build it first (bash scripts/run-tests.sh)" >&2
  exit 2
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec bash tests/e2e/kill-sweep.sh -j "$jobs" --report "$build/kill-sweep-report.txt" tests/e2e/kill-sweep.cases "$build"
