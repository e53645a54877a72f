#!/usr/bin/env bash
# Builds Quorel and shows what runs so far on the bundled example, a small
# gear box assembly in the NX stand-in's part format (examples/gearbox).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BENCHMARKS=OFF >/dev/null
targets=(ORVNXWrapper nxsim-part)
[ -f main/ORVNXMain.cpp ] && targets+=(ORVNXMain)
cmake --build "$build" --target "${targets[@]}"
if [ -x "$build/ORVNXMain" ]; then
  "$build/ORVNXMain" "$@"
  exit $?
fi
# The program's driver is not there yet: show the example as the NX stand-in reads it.
echo "ORVNXMain cannot run a job yet. The example assembly, as the NX stand-in reads it:"
for part in examples/gearbox/gearbox.prt examples/gearbox/shaft.prt examples/gearbox/gear.prt; do
  echo
  "$build/nxsim/nxsim-part" dump "$part"
done
