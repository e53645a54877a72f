#!/bin/bash
# Makes each file and process call of a forward run fail in turn, the n-th in
# the n-th run, until a run reaches no n-th call: first the program's own calls,
# then the NX session's calls on the part files and its system log. Every run
# must either succeed with every part updated (or named as left unsaved) or
# end with an error line and a failing exit status; every part file must be
# whole (its bytes before the run or those the run writes) and no file of a
# save, nor the run's temporary folder, may stay behind.
#   fault-sweep.sh <case folder with inputs and expected/> <build folder>
set -u
case_dir=$1
build=$2
# Without its scratch folder the sweep stops: "$scratch/work" must never be /work.
scratch=$(mktemp -d) && [ -n "$scratch" ] || { echo "fault-sweep: cannot make a scratch folder" >&2; exit 2; }
trap 'rm -rf "$scratch"' EXIT
failures=0
# The files a run of the case starts from, as the driver copies them.
"$build/tests/e2e/e2e_driver" --copy-inputs "$case_dir" "$scratch/input" || exit 2

# sweep <marker>: ORV_FAIL_SYSTEM_CALL for the program's calls, NXSIM_FILE_CALL for the session's.
sweep() {
  local marker=$1 n=1 rc call old name new
  while [ "$n" -lt 5000 ]; do
    local work="$scratch/work"
    rm -rf "$work" "$scratch/tmp"
    mkdir -p "$work" "$scratch/tmp"
    cp -R "$scratch/input/." "$work/"
    local program_call=0
    if [ "$marker" = ORV_FAIL_SYSTEM_CALL ]; then
      program_call=$n
    else
      echo "* file-call-fails $n" >"$scratch/faults"
    fi
    (cd "$work" && env -i PATH=/usr/bin:/bin HOME="$scratch" TMPDIR="$scratch/tmp" LANG=C \
      ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
      UGII_ENABLE_NATIVE_MULTICAD=1 UGII_JT_TEMPLATE_FILE="$work/template.jt" ORV_FAIL_SYSTEM_CALL="$program_call" \
      NXSIM_FAULTS="$([ "$program_call" = 0 ] && echo "$scratch/faults")" \
      "$build/ORVNXMain" -InFile="$work/gearbox-forward.qln" -OutFormat=NX -QuorelVerbosity=Info \
      >"$scratch/out" 2>"$scratch/err")
    rc=$?
    if ! grep -q "^$marker: call $n " "$scratch/err"; then
      break
    fi
    call=$(sed -n "s/^$marker: call $n (\(.*\)) fails$/\1/p" "$scratch/err")
    if grep -q "Sanitizer" "$scratch/err"; then
      echo "$marker $n ($call): the run crashed"
      sed -n '1,40p' "$scratch/err"
      failures=$((failures + 1))
    elif [ "$rc" -ne 0 ] && ! grep -q "^@@ \(ERROR   :\|WARNING!:\)\|execution stopped" "$scratch/out" "$scratch/err"; then
      echo "$marker $n ($call): exit status $rc without an error line"
      failures=$((failures + 1))
    fi
    for old in "$scratch"/input/*.prt; do
      name=$(basename "$old")
      new="$case_dir/expected/$name"
      # The new part may differ from the expected one in its save history only.
      if cmp -s <(grep -v '^hist ' "$new") <(grep -v '^hist ' "$work/$name"); then
        continue
      fi
      if ! cmp -s "$old" "$work/$name"; then
        echo "$marker $n ($call): exit status $rc, $name is neither its old nor its new self"
        failures=$((failures + 1))
      elif [ "$rc" -eq 0 ] && ! grep -qF ">$name< is a geo part, which could only be loaded with 'UPDATE_ACCEPT_ALL'." "$scratch/out"; then
        # A geo part loaded only by accepting all updates is left unsaved on
        # purpose, with a severe warning that names it.
        echo "$marker $n ($call): exit status 0, but $name was not updated"
        failures=$((failures + 1))
      fi
    done
    # However the run ended, its own temporary folder goes with it.
    if ls -A "$scratch/tmp" | grep -q '^quorel_'; then
      echo "$marker $n ($call): exit status $rc, the run's temporary folder stayed behind"
      failures=$((failures + 1))
    fi
    if ls -A "$work" | grep -q '\.nxsim-'; then
      echo "$marker $n ($call): a file of a save stayed behind: $(ls -A "$work" | grep '\.nxsim-' | tr '\n' ' ')"
      failures=$((failures + 1))
    fi
    n=$((n + 1))
  done
  echo "$marker: $((n - 1)) calls made to fail"
  [ "$n" -gt 1 ] || failures=$((failures + 1))
}

sweep ORV_FAIL_SYSTEM_CALL
sweep NXSIM_FILE_CALL
echo "$failures faults found"
[ "$failures" -eq 0 ]
