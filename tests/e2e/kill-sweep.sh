#!/bin/bash
# Ends or fails a run at each of its file calls, one call a run
# (ORV_BREAK_SYSTEM_CALL), and starts the same run twice after it. The
# cases are the lines of a table (tests/e2e/kill-sweep.cases). At each call
# that changes the folder the run is ended by kill -9 and by SIGTERM, just
# before the call and just after it; each call of any kind fails once with
# EIO, each rename and fsync once with ENOSPC. The next runs are the same
# job again (which, where the renames are done, refuses to rename once more).
# After them the folder must hold what one run that was never interrupted
# leaves (every product, JT file, drawing and archive in the one file the
# assembly names, nothing beside them), no run may report a sanitizer error,
# the run's temporary folder must be gone after every run that was not
# killed, a run ended by SIGTERM must say so, and every exit status must
# match what its run says (0 without an error line, another with one).
#   kill-sweep.sh [-j <jobs>] [--share <n>] [--only <name>] [--report <file>] <table> <build folder>
# -j: points swept at once (default 1). --share: of each case's points only n,
# spread evenly over them (the part CI runs). --only: that case of the table.
# --report: the figures and the faults found, also written to that file.
set -u
jobs=1
share=0
only=
report=
while [ $# -gt 2 ]; do
  case "$1" in
    -j) jobs=$2; shift 2 ;;
    --share) share=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --report) report=$2; shift 2 ;;
    *) echo "kill-sweep: unknown option $1" >&2; exit 2 ;;
  esac
done
[ $# -eq 2 ] || { echo "usage: kill-sweep.sh [-j <jobs>] [--share <n>] [--only <name>] [--report <file>] <table> <build>" >&2; exit 2; }
table=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
cases_dir=$(dirname "$table")/cases
build=$(cd "$2" && pwd)
[ -x "$build/ORVNXMain" ] || { echo "kill-sweep: no program in $build" >&2; exit 2; }
# It copies a case's inputs as a run of the case starts from them.
driver="$build/tests/e2e/e2e_driver"
[ -x "$driver" ] || { echo "kill-sweep: no $driver" >&2; exit 2; }
scratch=$(mktemp -d) && [ -n "$scratch" ] || { echo "kill-sweep: cannot make a scratch folder" >&2; exit 2; }
trap 'rm -rf "$scratch"' EXIT
started=$SECONDS

# The calls whose kill changes nothing the next run finds: what the folder
# holds is that of the kill at the call before.
quiet_call() {
  case "$1" in
    open | read | close | fsync) return 0 ;;
  esac
  return 1
}

# The modes of one call, given those the case asks for.
modes_of() {
  local name=$1 wanted=$2 mode
  for mode in KILL KILL-AFTER TERM TERM-AFTER EIO ENOSPC; do
    case ",$wanted," in
      *",$mode,"* | ,all,) ;;
      *) continue ;;
    esac
    case "$mode" in
      KILL | KILL-AFTER | TERM | TERM-AFTER) quiet_call "$name" && continue ;;
      ENOSPC) case "$name" in rename | place-move | fsync) ;; *) continue ;; esac ;;
    esac
    echo "$mode"
  done
}

# run <slot> <output file> [NAME=VALUE ...]: the case's run in the slot's
# work folder, stdout and stderr in one file; the exit status is the program's.
run() {
  local slot=$1 out=$2
  shift 2
  # The shell's own note of a run ended by a signal is not the run's.
  { (cd "$slot/work" && exec env -i PATH=/usr/bin:/bin HOME="$slot" TMPDIR="$slot/tmp" LANG=C \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" "${envs[@]//\$\{WORK\}/$slot/work}" "$@" \
    "$build/ORVNXMain" "${args[@]//\$\{WORK\}/$slot/work}") >"$out" 2>&1; } 2>/dev/null
}

fresh() {
  rm -rf "$1"
  mkdir -p "$1/work" "$1/tmp"
  "$driver" --copy-inputs "$case_dir" "$1/work" || exit 2
}

# Waits until nothing the run started still works in the slot (a child
# ended by its parent's death cleans up after itself).
settle() {
  local i=0
  while pgrep -f -- "$1/" >/dev/null 2>&1 && [ $i -lt 500 ]; do
    sleep 0.02
    i=$((i + 1))
  done
}

# What the folder holds, one line a file: a part by its part number and the
# files its components name (a run that saved some parts before it was ended
# leaves the next one parts it may update once more, in attributes that do
# not say where a product lies), a JT file by its shape, an archive by its
# entries and the part numbers of its parts, another file by its bytes; the
# logs are the runs' own.
snapshot() {
  (cd "$1" && find . -mindepth 1 | LC_ALL=C sort | while read -r path; do
    name=${path#./}
    case "$name" in
      *.result.log | DravonelError.txt) continue ;;
    esac
    if [ -d "$path" ]; then
      echo "$name/"
    elif [ "${name%.prt}" != "$name" ]; then
      echo "$name: part $(sed -n 's/^attr DB_PART_NO|String|0|-|//p' "$path") of $(grep '^comp ' "$path" | cut -d'|' -f3 | LC_ALL=C sort | tr '\n' ' ')"
    elif [ "${name%.jt}" != "$name" ]; then
      echo "$name: JT $(sed -n 's/^shape //p' "$path")"
    elif [ "${name%.zip}" != "$name" ]; then
      echo "$name: archive $(unzip -Z1 "$path" 2>&1 | LC_ALL=C sort | tr '\n' ' ')"
      unzip -Z1 "$path" 2>/dev/null | LC_ALL=C sort | while read -r entry; do
        [ "${entry%.prt}" != "$entry" ] && echo "  $entry: part $(unzip -p "$path" "$entry" | sed -n 's/^attr DB_PART_NO|String|0|-|//p')"
      done
    else
      echo "$name: $(md5sum <"$path")"
    fi
  done)
}

# What a run's lines say of how it ended: an error line (which no run that
# ends with 0 may print), or one that explains a failing exit status.
says_error() {
  grep -q '^@@ ERROR   :' "$1"
}
explains_failure() {
  grep -q '^@@ \(ERROR   :\|WARNING!:\|PLMXML error\)\|execution stopped' "$1"
}

# mask <slot>: a run's lines without what differs from run to run (the
# slot's path, times, the warnings' counters).
mask() {
  sed "s#$1/work#<work>#g; s/#\[[0-9|]*\] \[[0-9:]*\] //; s/[0-9]\{4\}-[0-9-]* [0-9:]*/<time>/g"
}

# new_lines <slot> <output>: the lines of a run's output that say what went
# wrong or what it did with an ended run's files, and that the run which was
# never interrupted does not print; the slot's path reads <work>.
new_lines() {
  mask "$1" <"$2" |
    grep '^@@ \(ERROR   :\|WARNING!:\|WARNING :\|INFO    : \(Finishing\|Put\|Deleted\|Removed\|Kept\)\)\|^@@ The next run' |
    grep -v -x -F -f "$base_lines" | grep -v 'Time stamp ><time>< of .* did not change'
}

# sweep_point <slot> <level> <number> <name> <mode>: one point, its two next
# runs and the checks; a fault is written to <slot>.fault.
sweep_point() {
  local slot=$1 level=$2 number=$3 name=$4 mode=$5
  local prefix="" broken="$slot.broken" fault="$slot.fault" rc next1 next2 problems=()
  [ "$level" = child ] && prefix="child:"
  fresh "$slot"
  run "$slot" "$broken" ORV_BREAK_SYSTEM_CALL="$prefix$number:$mode"
  rc=$?
  settle "$slot"
  if ! grep -q "^ORV_BREAK_SYSTEM_CALL: call $number ($name)" "$broken"; then
    problems+=("the run did not reach its call $number ($name): exit $rc")
    : >"$slot.unreached"
  fi
  case "$level:$mode" in
    run:KILL | run:KILL-AFTER)
      [ "$rc" -eq 137 ] || problems+=("the run ended with $rc, not by SIGKILL")
      ;;
    run:TERM | run:TERM-AFTER)
      [ "$rc" -eq 143 ] || problems+=("the run ended with $rc, not by SIGTERM")
      grep -q "^@@ ERROR   : The run was ended by signal SIGTERM" "$broken" ||
        problems+=("the run ended by SIGTERM without saying so")
      ;;
    *)
      # The program's own statuses lie above 150.
      if [ "$rc" -gt 128 ] && [ "$rc" -le 150 ]; then
        problems+=("the run ended by signal $((rc - 128))")
      elif [ "$rc" -eq 0 ] && says_error "$broken"; then
        problems+=("the run ended with 0 after an error line: $(grep -m1 '^@@ ERROR' "$broken")")
      elif [ "$rc" -ne 0 ] && ! explains_failure "$broken"; then
        problems+=("the run ended with $rc without an error line")
      fi
      ;;
  esac
  # After a kill -9 the run's own temporary folder cannot go; the next runs
  # make their own.
  if [ "$level:${mode%-AFTER}" = run:KILL ]; then
    rm -rf "$slot/tmp" && mkdir "$slot/tmp"
  elif [ -n "$(ls -A "$slot/tmp")" ]; then
    problems+=("left in TMPDIR: $(ls -A "$slot/tmp" | tr '\n' ' ')")
    rm -rf "$slot/tmp" && mkdir "$slot/tmp"
  fi
  local killed_left
  killed_left=$(cd "$slot/work" && ls -A | tr '\n' ' ')
  local n out status
  local nexts=()
  for n in 1 2; do
    out="$slot.next$n"
    run "$slot" "$out"
    status=$?
    nexts+=("$status")
    if [ "$status" -eq 0 ] && says_error "$out"; then
      problems+=("next run $n ended with 0 after an error line: $(grep -m1 '^@@ ERROR' "$out")")
    elif [ "$status" -ne 0 ] && ! explains_failure "$out"; then
      problems+=("next run $n ended with $status without an error line")
    fi
    if [ -n "$(ls -A "$slot/tmp")" ]; then
      problems+=("next run $n left in TMPDIR: $(ls -A "$slot/tmp" | tr '\n' ' ')")
      rm -rf "$slot/tmp" && mkdir "$slot/tmp"
    fi
  done
  next1=${nexts[0]}
  next2=${nexts[1]}
  if grep -q "Sanitizer\|runtime error" "$broken" "$slot.next1" "$slot.next2"; then
    problems+=("a sanitizer report: $(grep -h -m1 "Sanitizer\|runtime error" "$broken" "$slot.next1" "$slot.next2" | head -1)")
  fi
  local diff_file="$slot.diff"
  snapshot "$slot/work" | diff "$expected" - >"$diff_file"
  [ -s "$diff_file" ] && problems+=("the folder is not what one run leaves")
  if [ ${#problems[@]} -gt 0 ]; then
    {
      echo "FAULT $case_name: $([ "$level" = child ] && echo "child's ")call $number ($name), $mode: exit $rc, next runs $next1 and $next2"
      for p in "${problems[@]}"; do echo "  $p"; done
      if [ -s "$diff_file" ]; then
        echo "  after the ended run: $killed_left"
        echo "  after the next runs (< one run, > here):"
        head -12 "$diff_file" | sed 's/^/    /'
      fi
      local run_name
      for run_name in broken next1 next2; do
        new_lines "$slot" "$slot.$run_name" | head -5 | sed "s/^/  $run_name: /"
      done
    } >"$fault"
  fi
  rm -rf "$slot" "$broken" "$slot.next1" "$slot.next2" "$diff_file"
}

total_points=0
total_held=0
total_faults=0
summary=()
all_faults="$scratch/faults"
: >"$all_faults"

# The figures so far, now and then.
progress() {
  local done=$1 all=$2 faults=$3
  local elapsed=$((SECONDS - started))
  printf 'kill-sweep: %s: %d/%d points, %d faults, %dm%02ds\n' "$case_name" "$done" "$all" "$faults" \
    $((elapsed / 60)) $((elapsed % 60))
}

cases=()
while IFS= read -r line; do
  case "$line" in '#'* | '') continue ;; esac
  cases+=("$line")
done <"$table"

for line in "${cases[@]}"; do
  read -r case_name folder processes modes rest <<<"$line"
  [ -n "$only" ] && [ "$only" != "$case_name" ] && continue
  case_dir="$cases_dir/$folder"
  [ -f "$case_dir/command" ] || { echo "kill-sweep: $case_name: no case folder $case_dir" >&2; exit 2; }
  words=()
  if [ -n "$rest" ]; then
    mapfile -t words < <(printf '%s\n' "$rest" | xargs -n1 printf '%s\n')
  else
    mapfile -t words < <(tail -n +2 "$case_dir/command")
  fi
  args=()
  for word in "${words[@]}"; do
    case "$word" in -QuorelVerbosity=*) ;; *) args+=("$word") ;; esac
  done
  envs=()
  if [ -f "$case_dir/environment" ]; then
    while IFS= read -r env_line; do envs+=("$env_line"); done <"$case_dir/environment"
  fi

  # The run that is never interrupted, with the calls it makes.
  base="$scratch/base"
  fresh "$base"
  run "$base" "$scratch/base.out" ORV_TRACE_SYSTEM_CALLS=1
  rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "kill-sweep: $case_name: the run ends with $rc" >&2
    tail -20 "$scratch/base.out" >&2
    exit 1
  fi
  expected="$scratch/$case_name.expected"
  snapshot "$base/work" >"$expected"
  base_lines="$scratch/$case_name.lines"
  mask "$base" <"$scratch/base.out" | grep '^@@ ' >"$base_lines"
  # The calls of the run itself (the first to make one) and of the first
  # program it started.
  sed -n 's/^ORV_TRACE_SYSTEM_CALLS: \([^ ]*\):[0-9]* (call \([0-9]*\), process \([0-9]*\))$/\3 \2 \1/p' \
    "$scratch/base.out" >"$scratch/calls"
  top=$(awk '{ print $1; exit }' "$scratch/calls")
  child=$(awk -v top="$top" '$1 != top { print $1; exit }' "$scratch/calls")
  points="$scratch/points"
  : >"$points"
  for level in run child; do
    case ",$processes," in *",$level,"*) ;; *) continue ;; esac
    pid=$top
    [ "$level" = child ] && pid=$child
    [ -n "$pid" ] || { echo "kill-sweep: $case_name: the run starts no program" >&2; exit 1; }
    awk -v pid="$pid" '$1 == pid { print $2, $3 }' "$scratch/calls" | while read -r number name; do
      for mode in $(modes_of "$name" "$modes"); do echo "$level $number $name $mode"; done
    done >>"$points"
  done
  all=$(wc -l <"$points")
  if [ "$share" -gt 0 ] && [ "$all" -gt "$share" ]; then
    # n points spread evenly: the middle one of each n-th of the list.
    awk -v all="$all" -v n="$share" 'BEGIN { for (i = 0; i < n; ++i) pick[int((i + 0.5) * all / n) + 1] = 1 }
      pick[NR]' "$points" >"$points.share"
    mv "$points.share" "$points"
  fi
  count=$(wc -l <"$points")
  echo "kill-sweep: $case_name: $(awk -v pid="$top" '$1 == pid' "$scratch/calls" | wc -l) calls$([ -n "$child" ] && [ "${processes#*child}" != "$processes" ] && echo ", $(awk -v pid="$child" '$1 == pid' "$scratch/calls" | wc -l) of its child"), $count of $all points"

  index=0
  last_shown=$SECONDS
  results="$scratch/results.$case_name"
  mkdir -p "$results"
  while read -r level number name mode; do
    index=$((index + 1))
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
      wait -n
    done
    sweep_point "$results/$index" "$level" "$number" "$name" "$mode" &
    if [ $((SECONDS - last_shown)) -ge 15 ]; then
      progress "$index" "$count" "$(ls "$results" | grep -c '\.fault$')"
      last_shown=$SECONDS
    fi
  done <"$points"
  wait
  faults=$(ls "$results" | grep -c '\.fault$')
  unreached=$(ls "$results" | grep -c '\.unreached$')
  for f in $(ls "$results" | grep '\.fault$' | sort -n); do
    cat "$results/$f"
    cat "$results/$f" >>"$all_faults"
  done
  progress "$count" "$count" "$faults"
  total_points=$((total_points + count - unreached))
  total_faults=$((total_faults + faults))
  total_held=$((total_held + count - faults))
  summary+=("$case_name: $((count - unreached)) of $count points reached, $((count - faults)) held")
done

{
  for s in "${summary[@]}"; do echo "kill-sweep: $s"; done
  echo "kill-sweep: $total_points points reached, $total_held held, $total_faults faults found, $((SECONDS - started)) s"
} | tee "$scratch/summary"
if [ -n "$report" ]; then
  cat "$scratch/summary" "$all_faults" >"$report"
fi
[ "$total_faults" -eq 0 ] && [ "$total_points" -gt 0 ]
