#!/bin/bash
# Ends a forward run at each step where it may wait for a signal
# (ORV_HANG_SYSTEM_CALL), by kill -9 and by SIGTERM, and then starts the same
# run again. Whatever step the first run was ended at, the folder after the
# second holds what one run that was never interrupted leaves: every product,
# JT file and archive in the one file the assembly names, nothing beside
# them; and no run crashed. SIGTERM ends the run at each step that changes
# the folder (the writes of files between them leave nothing the signal
# handler treats differently), kill -9 at those and at each write (a file
# half written); reading, opening and closing a file change nothing the next
# run finds.
#   kill-sweep.sh <case folder with command, environment, inputs> <build folder>
set -u
case_dir=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
# It copies a case's inputs as a run of the case starts from them.
driver="$build/tests/e2e/e2e_driver"
[ -x "$driver" ] || { echo "kill-sweep: no $driver" >&2; exit 2; }
scratch=$(mktemp -d) && [ -n "$scratch" ] || { echo "kill-sweep: cannot make a scratch folder" >&2; exit 2; }
trap 'rm -rf "$scratch"' EXIT
work="$scratch/work"
failures=0

# The case's command line, one word a line after the program's name, and its environment.
mapfile -t words < <(tail -n +2 "$case_dir/command")
args=()
# Without the INFO lines (the program folder's dump is most of a run's time).
for word in "${words[@]}"; do
  case "$word" in
    -QuorelVerbosity=*) ;;
    *) args+=("${word//\$\{WORK\}/$work}") ;;
  esac
done
envs=()
if [ -f "$case_dir/environment" ]; then
  while IFS= read -r line; do envs+=("${line//\$\{WORK\}/$work}"); done <"$case_dir/environment"
fi

fresh() {
  rm -rf "$work" "$scratch/tmp"
  mkdir -p "$scratch/tmp"
  "$driver" --copy-inputs "$case_dir" "$work" || exit 2
}

# start <extra NAME=VALUE ...>: becomes the program in the work folder (run
# it in a subshell: "(start ...)"), so that the process a signal is sent to
# is the program itself.
start() {
  cd "$work" && exec env -i PATH=/usr/bin:/bin HOME="$scratch" TMPDIR="$scratch/tmp" LANG=C \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" "${envs[@]}" "$@" \
    "$build/ORVNXMain" "${args[@]}"
}

# What the folder holds, one line a file: a part by its part number and the
# files its components name (a run that saved some parts before it was ended
# leaves the next one parts it may update once more, in attributes that do
# not say where a product lies), a JT file by its shape, an archive by its
# entries and the part numbers of its parts, another file by its bytes; the
# logs are the runs' own.
snapshot() {
  (cd "$work" && find . -mindepth 1 | LC_ALL=C sort | while read -r path; do
    name=${path#./}
    case "$name" in
      *.log | DravonelError.txt) continue ;;
    esac
    if [ -d "$path" ]; then
      echo "$name/"
    elif [ "${name%.prt}" != "$name" ]; then
      echo "$name: part $(sed -n 's/^attr DB_PART_NO|String|0|-|//p' "$path") of $(grep '^comp ' "$path" | cut -d'|' -f3 | LC_ALL=C sort | tr '\n' ' ')"
    elif [ "${name%.jt}" != "$name" ]; then
      echo "$name: JT $(sed -n 's/^shape //p' "$path")"
    elif [ "${name%.zip}" != "$name" ]; then
      echo "$name: archive $(unzip -Z1 "$path" | LC_ALL=C sort | tr '\n' ' ')"
      unzip -Z1 "$path" | LC_ALL=C sort | while read -r entry; do
        [ "${entry%.prt}" != "$entry" ] && echo "  $entry: part $(unzip -p "$path" "$entry" | sed -n 's/^attr DB_PART_NO|String|0|-|//p')"
      done
    else
      echo "$name: $(md5sum <"$path")"
    fi
  done)
}

# The run that is never interrupted, with the steps it may wait at.
fresh
(start ORV_TRACE_SYSTEM_CALLS=1) >"$scratch/out" 2>"$scratch/err"
rc=$?
if [ "$rc" -ne 0 ]; then
  echo "kill-sweep: the run ends with $rc" >&2
  tail -20 "$scratch/out" >&2
  exit 1
fi
snapshot >"$scratch/expected"
mapfile -t steps < <(sed -n 's/^ORV_TRACE_SYSTEM_CALLS: \([^ ]*\).*/\1/p' "$scratch/err")
echo "kill-sweep: ${#steps[@]} steps"

swept=0
for step in "${steps[@]}"; do
  for signal in KILL TERM; do
    case "$signal:${step%%:*}" in
      *:read | *:close | *:open | TERM:write) continue ;;
    esac
    # A run takes a second or two. Beside the other tests one run in some
    # hundred now and then neither reaches its step nor says why (it starts
    # half a minute late or is gone without a line), which alone the sweep
    # never saw: such a run is started again, twice at most.
    for try in 1 2 3; do
      fresh
      (start ORV_HANG_SYSTEM_CALL="$step") >"$scratch/killed" 2>&1 &
      pid=$!
      limit=$((SECONDS + 120))
      while ! grep -q "waits for a signal" "$scratch/killed" 2>/dev/null && [ $SECONDS -lt $limit ] &&
        kill -0 $pid 2>/dev/null; do
        sleep 0.01
      done
      grep -q "waits for a signal" "$scratch/killed" && break
      [ $try -lt 3 ] || break
      echo "$step ($signal): the run did not reach the step, started again ($(wc -l <"$scratch/killed") lines)"
      kill -KILL $pid 2>/dev/null
      wait $pid 2>/dev/null
    done
    if ! grep -q "waits for a signal" "$scratch/killed"; then
      if kill -0 $pid 2>/dev/null; then
        echo "$step: the run did not reach the step in time, it still runs"
      else
        echo "$step: the run ended before the step"
      fi
      tail -15 "$scratch/killed"
      failures=$((failures + 1))
      kill -KILL $pid 2>/dev/null
      wait $pid 2>/dev/null
      continue
    fi
    kill -$signal $pid
    wait $pid
    killed=$?
    (start) >"$scratch/next" 2>&1
    next=$?
    swept=$((swept + 1))
    if grep -q "Sanitizer" "$scratch/killed" "$scratch/next"; then
      echo "$step ($signal): a run crashed"
      grep -h -A10 "Sanitizer" "$scratch/killed" "$scratch/next" | head -20
      failures=$((failures + 1))
      continue
    fi
    if [ "$signal" = TERM ] && ls -A "$scratch/tmp" | grep -q '^quorel_'; then
      echo "$step ($signal): the ended run's temporary folder stayed behind"
      failures=$((failures + 1))
    fi
    if ! snapshot | cmp -s - "$scratch/expected"; then
      echo "$step ($signal, exit $killed, next exit $next): the folder is not what one run leaves"
      snapshot | diff "$scratch/expected" - | head -20
      grep -h "^@@ ERROR\|ended run" "$scratch/next" | head -5
      failures=$((failures + 1))
    fi
  done
done
echo "kill-sweep: $swept runs ended and run again, $failures faults found"
[ "$failures" -eq 0 ] && [ "$swept" -gt 0 ]
