#!/bin/bash
# Makes each file and process call of a forward run fail in turn, the n-th in
# the n-th run, until a run reaches no n-th call. Every run must either succeed
# or end with an error line and a failing exit status, and every part file must
# be whole: its bytes before the run or those the run writes when it succeeds.
#   fault-sweep.sh <case folder with input/ and expected/> <build folder>
set -u
case_dir=$1
build=$2
# Without its scratch folder the sweep stops: "$scratch/work" must never be /work.
scratch=$(mktemp -d) && [ -n "$scratch" ] || { echo "fault-sweep: cannot make a scratch folder" >&2; exit 2; }
trap 'rm -rf "$scratch"' EXIT
failures=0
n=1
while [ "$n" -lt 5000 ]; do
  work="$scratch/work"
  rm -rf "$work"
  mkdir -p "$work" "$scratch/tmp"
  cp -R "$case_dir/input/." "$work/"
  (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$scratch" TMPDIR="$scratch/tmp" LANG=C \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
    UGII_ENABLE_NATIVE_MULTICAD=1 UGII_JT_TEMPLATE_FILE="$work/template.jt" ORV_FAIL_SYSTEM_CALL="$n" \
    "$build/ORVNXMain" -InFile="$work/gearbox-forward.qln" -OutFormat=NX -QuorelVerbosity=Info \
    >"$scratch/out" 2>"$scratch/err")
  rc=$?
  if ! grep -q "^ORV_FAIL_SYSTEM_CALL: call $n " "$scratch/err"; then
    break
  fi
  call=$(sed -n "s/^ORV_FAIL_SYSTEM_CALL: call $n (\(.*\)) fails$/\1/p" "$scratch/err")
  if grep -q "Sanitizer" "$scratch/err"; then
    echo "call $n ($call): the run crashed"
    sed -n '1,40p' "$scratch/err"
    failures=$((failures + 1))
  elif [ "$rc" -ne 0 ] && ! grep -q "^@@ \(ERROR   :\|WARNING!:\)\|execution stopped" "$scratch/out" "$scratch/err"; then
    echo "call $n ($call): exit status $rc without an error line"
    failures=$((failures + 1))
  fi
  for old in "$case_dir"/input/*.prt; do
    name=$(basename "$old")
    if cmp -s "$old" "$work/$name"; then
      continue
    fi
    # The new part may differ from the expected one in its save history only.
    if cmp -s <(grep -v '^hist ' "$case_dir/expected/$name") <(grep -v '^hist ' "$work/$name"); then
      continue
    fi
    echo "call $n ($call): exit status $rc, $name is neither its old nor its new self"
    failures=$((failures + 1))
  done
  n=$((n + 1))
done
echo "$((n - 1)) calls made to fail, $failures faults found"
[ "$n" -gt 1 ] && [ "$failures" -eq 0 ]
