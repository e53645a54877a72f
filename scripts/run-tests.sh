#!/usr/bin/env bash
# Builds the sanitizer configuration with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# CMAKE_BUILD_PARALLEL_LEVEL, when set, is the number of jobs of the build,
# the tests and the fuzz targets; unset, the build takes ninja's default and
# the others one per core.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-}
if [ -n "$jobs" ] && ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "run-tests: CMAKE_BUILD_PARALLEL_LEVEL must be a number of jobs, not '$jobs'" >&2
  exit 2
fi
bash scripts/setup.sh
bash scripts/check-format.sh
build=build/ci
# Line tables only: sanitizer reports keep file and line, the build stays
# a fraction of the size and links faster.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 \
      -DORV_SANITIZE=ON -DORV_WERROR=ON -DORV_BENCHMARKS=ON
cmake --build "$build" ${jobs:+--parallel "$jobs"}
cd "$build"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --output-on-failure -j "${jobs:-$(nproc)}"
# In CI the fuzz targets run as well, each for 30 seconds (own clang build).
if [ "${CI:-}" = "true" ]; then
  cd "$root"
  bash scripts/run-fuzzers.sh 30
fi
