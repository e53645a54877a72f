#!/usr/bin/env bash
# Builds Quorel and runs ORVNXMain on the bundled example, a small gear box
# assembly in the NX stand-in's part format (examples/gearbox), with the
# options in examples/gearbox-to-qln.opt. Extra arguments go to ORVNXMain.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target ORVNXMain qlnvalidator
# The run works on a copy, so the example stays as it is.
work=build/example
rm -rf "$work"
mkdir -p "$work"
cp examples/gearbox/*.prt "$work"/
status=0
(cd "$work" && ../release/ORVNXMain ../../examples/gearbox-to-qln.opt "$@") || status=$?
echo
echo "ORVNXMain ended with exit status $status."
echo "QLN file:      $work/gearbox.qln (header, note and trailer)"
echo "Structure:     $work/quorel_internal_asm.gearbox.qln (the nodes and links)"
echo "Log file:      $work/gearbox.log"
if [ -f "$work/DravonelError.txt" ]; then
  echo "Error file:    $work/DravonelError.txt"
else
  echo "Error file:    none written ($work/DravonelError.txt appears when a run aborts through its error report)"
fi
echo "Progress file: $work/gearbox-progress.txt"
exit "$status"
