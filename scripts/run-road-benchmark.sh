#!/usr/bin/env bash
# Times the reverse run and the forward update on generated stand-in
# assemblies (2,000 parts / 20,000 occurrences and 20,000 / 200,000) in a
# Release build, against reading every part file once, then the QLN scan
# against xmlwf. It ends with the ratios next to their floors. Not part of
# CI: the large case alone takes minutes. Extra arguments go to the road
# benchmark (e.g. --benchmark_filter=/0/ for the smaller case only).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BENCHMARKS=ON >/dev/null
targets=(ORVNXMain bench_road)
qln_bench=
if [ -f bench/qln/bench_qln_file.cpp ]; then
  targets+=(bench_qln_file)
  qln_bench="$build"/bench/bench_qln_file
fi
cmake --build "$build" -j3 --target "${targets[@]}"
# ORVNXMain puts its heap on huge pages (it starts itself once more with
# glibc.malloc.hugetlb=1). The benchmarks run under the same setting, so the
# reading the runs are measured against, done inside bench_road, has the same
# heap as the runs; a caller's own GLIBC_TUNABLES holds instead.
export GLIBC_TUNABLES=${GLIBC_TUNABLES-glibc.malloc.hugetlb=1}
# The generated assemblies go to a fresh folder, removed afterwards.
export TMPDIR
TMPDIR=$(mktemp -d) && [ -n "$TMPDIR" ] || { echo "run-road-benchmark: cannot make a temporary folder" >&2; exit 2; }
trap 'rm -rf "$TMPDIR"' EXIT
"$build"/bench/bench_road --benchmark_counters_tabular=true "$@"
if [ -n "$qln_bench" ]; then
  echo
  echo "QLN scan against xmlwf (floor: at least xmlwf's speed):"
  # The scan's own progress lines go to a file, as a run's output would, and
  # are left out of what is shown: written into a pipe they cost the scan
  # about a sixth of its time.
  "$qln_bench" --benchmark_counters_tabular=true >"$TMPDIR/qln-scan.txt"
  grep -v '^@@' "$TMPDIR/qln-scan.txt"
fi
