#!/usr/bin/env bash
# Builds Quorel and runs a user's road on a copy of the bundled example, a small
# gear box assembly in the NX stand-in's part format (examples/gearbox), in a
# fresh temporary folder:
#   1. reverse: the assembly to a QLN file, with the options in
#      examples/gearbox-to-qln.opt (extra arguments of this script go to it);
#   2. forward: the product structure the PDM system sends back
#      (examples/gearbox-forward.qln) moves one gear, drops the other and adds a
#      bearing in the part files;
#   3. the same forward run again, which changes nothing.
# It then prints where the outputs are and what changed, and removes its
# work folder as it ends (KEEP_EXAMPLE_FOLDER=1 keeps it for a look). It
# fails when the build prints a compiler warning or a run prints a severe
# warning or an error.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# CMAKE_BUILD_PARALLEL_LEVEL, when set, is the number of build jobs.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-}
if [ -n "$jobs" ] && ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "run-example: CMAKE_BUILD_PARALLEL_LEVEL must be a number of jobs, not '$jobs'" >&2
  exit 2
fi
bash scripts/setup.sh
build=$root/build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BENCHMARKS=OFF >/dev/null
if [ -z "$jobs" ]; then
  # One job per core, as many as the free memory carries (about 1 GiB a job).
  jobs=$(nproc)
  free_kib=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || echo 0)
  if [ "${free_kib:-0}" -gt 0 ]; then
    by_memory=$((free_kib / 1048576))
    [ "$by_memory" -lt 1 ] && by_memory=1
    [ "$by_memory" -lt "$jobs" ] && jobs=$by_memory
  fi
fi
build_output=$build/run-example-build.txt
cmake --build "$build" --parallel "$jobs" --target ORVNXMain qlnvalidator nxsim-part 2>&1 | tee "$build_output"
if grep -q ': warning: ' "$build_output"; then
  echo "run-example: the build printed compiler warnings (see above)" >&2
  exit 1
fi

# The runs work in a copy of the example; the copies of its parts made along
# the road lie beside it, outside the folder that the reverse run scans.
top=$(mktemp -d "${TMPDIR:-/tmp}/quorel-example.XXXXXX") && [ -n "$top" ] || { echo "run-example: cannot make a work folder" >&2; exit 2; }
# The folder goes on every way out, a failed run or a signal included.
finish() {
  if [ -n "${KEEP_EXAMPLE_FOLDER:-}" ]; then
    echo
    echo "The work folder $top is kept (KEEP_EXAMPLE_FOLDER is set)."
  else
    rm -rf -- "$top"
    echo
    echo "Removed the work folder $top with the outputs named above; KEEP_EXAMPLE_FOLDER=1 keeps it."
  fi
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
work=$top/gearbox
mkdir "$work" "$top/before" "$top/after-forward"
cp examples/gearbox/*.prt examples/gearbox-forward.qln examples/pdm-mapping.cfg "$work"/
cp "$work"/*.prt "$top/before"/

# Runs ORVNXMain in the work folder; its console output goes to a file, the
# last lines of which are shown when the run fails. A severe warning or an
# error line fails the road as well.
run() {
  local name=$1
  shift
  local status=0
  (cd "$work" && "$build/ORVNXMain" "$@") >"$work/$name-console.txt" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "ORVNXMain ($name) ended with exit status $status; its last lines:" >&2
    tail -n 20 "$work/$name-console.txt" >&2
    return "$status"
  fi
  if grep -qE '^@@ (WARNING!|ERROR   ):' "$work/$name-console.txt"; then
    echo "ORVNXMain ($name) printed severe warnings or errors:" >&2
    grep -E -A1 '^@@ (WARNING!|ERROR   ):' "$work/$name-console.txt" >&2
    return 1
  fi
}

# What a forward run did, from the lines of its log.
summary() {
  local log=$1
  local moved added removed saved
  moved=$(grep -c "Successfully changed child trafo on" "$log" || true)
  added=$(grep -c "Finished to add child component" "$log" || true)
  removed=$(sed -n 's/.*Finished to remove (\([0-9]*\)) *obsolete instance link.*/\1/p' "$log" |
    awk '{ n += $1 } END { print n + 0 }')
  saved=$(sed -n 's/.*Finished saving the document *: \([^ ]*\).*/\1/p' "$log" | paste -sd ' ' -)
  echo "  components moved: $moved, added: $added, removed: $removed"
  echo "  parts saved:      ${saved:-none}"
}

echo
echo "Work folder: $work (a copy of examples/gearbox, examples/gearbox-forward.qln and the PDM"
echo "             installation's classes, examples/pdm-mapping.cfg; the parts before and after step 2 are"
echo "             kept in $top/before and $top/after-forward)"

echo
echo "1. Reverse run: gearbox.prt to QLN"
run reverse "$root/examples/gearbox-to-qln.opt" "$@"
echo "  QLN file:      $work/gearbox.qln (header, note and trailer, checked by the validator)"
echo "  Structure:     $work/quorel_internal_asm.gearbox.qln (the nodes and links)"
echo "  Log file:      $work/gearbox.log"
if [ -f "$work/DravonelError.txt" ]; then
  echo "  Error file:    $work/DravonelError.txt"
else
  echo "  Error file:    none written (DravonelError.txt appears when a run ends through its error report)"
fi

# JT files through wrapper parts: JTs as parts of their own need NX's Multi-CAD
# support. The mapping file and the classification are set as in the reverse run.
forward=(-InFile="$work/gearbox-forward.qln" -OutFormat=NX -QuorelVerbosity=Info -QuorelJTInstantiation=JtAsWrapper
  -QuorelMappingCfg="$work/pdm-mapping.cfg" -QuorelClassifyAndValidatePrts=Never)
echo
echo "2. Forward run: gearbox-forward.qln to the part files"
run forward "${forward[@]}" -LogFile=forward.log
echo "  Log file:      $work/forward.log"
summary "$work/forward.log"
cp "$work"/*.prt "$top/after-forward"/
echo "  gearbox.prt before:"
"$build/nxsim/nxsim-part" dump "$top/before/gearbox.prt" | grep "^component:" | sed 's/^/    /'
echo "  gearbox.prt after:"
"$build/nxsim/nxsim-part" dump "$work/gearbox.prt" | grep "^component:" | sed 's/^/    /'

echo
echo "3. The same forward run again"
# The check after saving compares modification times in whole seconds: a save
# within the second of the one before would be reported as no change.
sleep 1
run forward-again "${forward[@]}" -LogFile=forward-again.log
echo "  Log file:      $work/forward-again.log"
summary "$work/forward-again.log"
kept=0
total=0
for file in "$top/after-forward"/*.prt; do
  total=$((total + 1))
  # A part saved again differs at most in its save history.
  if cmp -s <(grep -v '^hist ' "$file") <(grep -v '^hist ' "$work/$(basename "$file")"); then
    kept=$((kept + 1))
  fi
done
echo "  part files unchanged but for their save history: $kept of $total"
if [ "$kept" -ne "$total" ]; then
  echo "The second forward run changed part files." >&2
  exit 1
fi
