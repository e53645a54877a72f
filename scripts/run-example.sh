#!/usr/bin/env bash
# Builds Quorel and shows what runs so far on the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_BENCHMARKS=OFF >/dev/null
cmake --build "$build"
if [ -x "$build/ORVNXMain" ]; then
  "$build/ORVNXMain" "$@"
else
  echo "ORVNXMain cannot run a job yet; the libraries are built in $build."
fi
