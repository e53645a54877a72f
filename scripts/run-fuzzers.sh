#!/usr/bin/env bash
# Builds the libFuzzer targets in a clang build of their own (build/fuzz) and
# runs each one for a while on its seed corpus (fuzz/corpus/<target>); new
# inputs go to build/fuzz/corpus/<target>, the committed seeds stay as they are.
# Usage: scripts/run-fuzzers.sh [seconds per target, default 30]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=build/fuzz
# libFuzzer comes with clang's runtime libraries (Debian: libclang-rt-*-dev).
if ! command -v clang++ >/dev/null; then
  echo "Installing clang for the fuzz targets"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends clang libclang-rt-dev 2>/dev/null ||
    apt-get install -y -qq --no-install-recommends clang
fi
targets=(fuzz_qln_scanner fuzz_qln_import fuzz_qln_patch fuzz_qln_escape fuzz_mapping_cfg fuzz_nxsim_partfile fuzz_option_lines fuzz_unicode fuzz_lies_in fuzz_xml_reader fuzz_xpdm_reader fuzz_plmxml_reader fuzz_plmxml_round_trip fuzz_input_policy fuzz_zip_entries fuzz_subproc_info_records fuzz_product_creation_list fuzz_staged_placement fuzz_placement_record)
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Line tables only, as in the sanitizer build: a finding still names file and
# line, and the build takes a tenth less time.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
      -DORV_SANITIZE=ON -DORV_FUZZ=ON -DORV_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
# Only the fuzz targets and the libraries they link.
cmake --build "$build" --target orv_fuzzers
# Stacks of eight frames where a finding shows where memory was taken or
# given back: recording thirty for every allocation was a tenth of a run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:malloc_context_size=8}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Each target runs for the seconds given; the QLN and option-line targets cost
# more per input and run until they reached 100,000 inputs instead, at most
# the seconds once per core (ten times the seconds at most): on two cores the
# four slow ones at their old limit took longer than all other targets together.
# The targets run side by side, one per core.
run_target() {
  local target=$1
  local work=$build/corpus/$target
  mkdir -p "$work" "$build/artifacts"
  # The run's progress lines go to a log; a failure shows its end (the
  # finding, its stack and the input that caused it).
  local log=$build/$target.log
  # Small inputs reach more paths per second; a dictionary gives the words of
  # the format. A heap check after every input that kept memory costs many
  # times the input itself (the readers keep caches between inputs): leaks are
  # found by the check at the end of the run instead.
  # A QLN text of a few entities reaches every path of its readers; longer
  # inputs only repeat them at a higher cost per run.
  local max_len=4096 length=(-max_total_time="$seconds")
  case $target in
    fuzz_qln_* | fuzz_option_lines)
      max_len=1024
      length=(-runs=100000 -max_total_time=$((seconds * (slots < 10 ? slots : 10))))
      ;;
  esac
  # The scheduler favours inputs that reach rarely reached code; in a run of
  # this length code reached fewer than 32 times is rare. At its default of
  # 255 nearly all code stays rare, and keeping the list of it took more time
  # than the runs themselves.
  local extra=(-max_len=$max_len -detect_leaks=0 -entropic_feature_frequency_threshold=32)
  if [[ -f fuzz/$target.dict ]]; then
    extra+=(-dict="fuzz/$target.dict")
  fi
  if ! "$build/fuzz/$target" "${length[@]}" -timeout=10 -rss_limit_mb=4096 "${extra[@]}" \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$target-" "$work" "fuzz/corpus/$target" >"$log" 2>&1; then
    return 1
  fi
}

# The targets' scratch files go below one folder of this run, removed however
# a target ends: a target stopped by its limits or by a finding may leave its own.
shm=/dev/shm
[[ -d $shm && -w $shm ]] || shm=${TMPDIR:-/tmp}
scratch=$(mktemp -d "$shm/orv-fuzz-run.XXXXXX")
[[ -n $scratch && -d $scratch ]] || { echo "run-fuzzers: cannot make a scratch folder" >&2; exit 2; }
trap 'rm -rf -- "$scratch"' EXIT
export ORV_FUZZ_TMPDIR=$scratch

# CMAKE_BUILD_PARALLEL_LEVEL, when set, limits them (a shared machine).
slots=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
declare -A pids
for target in "${targets[@]}"; do
  while [[ $(jobs -rp | wc -l) -ge $slots ]]; do
    wait -n || true
  done
  echo "== $target"
  run_target "$target" &
  pids[$target]=$!
done
failed=0
for target in "${targets[@]}"; do
  log=$build/$target.log
  if wait "${pids[$target]}"; then
    echo "$target: $(grep -a -E '^stat::(number_of_executed_units|peak_rss_mb)' "$log" | tr '\n' ' ')"
  else
    grep -a -v -E '^#[0-9]+' "$log" | tail -n 60
    echo "$target failed; its whole output: $log"
    failed=1
  fi
done
exit $failed
