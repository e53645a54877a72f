#!/usr/bin/env bash
# The README's two commands on a copy of the scripts: cmake and ctest are
# stand-ins that record how they were called, the "release build" links the
# programs of this build folder, and the road then runs them for real.
# Usage: RunScriptsTest.sh <source folder> <build folder>
set -uo pipefail
src=$1
bin=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/orv-scripts-test.XXXXXX") && [ -n "$tmp" ] || { echo "cannot make a temporary folder" >&2; exit 2; }
trap 'rm -rf -- "$tmp"' EXIT

repo=$tmp/repo
mkdir -p "$repo/scripts" "$tmp/bin"
cp "$src/scripts/run-example.sh" "$src/scripts/run-tests.sh" "$repo/scripts/"
cp -r "$src/examples" "$repo/"
for stub in setup.sh check-format.sh run-fuzzers.sh; do
  printf '#!/usr/bin/env bash\n' >"$repo/scripts/$stub"
done
export CALLS=$tmp/calls.txt ORV_TEST_BIN=$bin
cat >"$tmp/bin/cmake" <<'EOF'
#!/usr/bin/env bash
echo "cmake $*" >>"$CALLS"
case $1 in
  -S) mkdir -p "$4" ;;
  --build)
    [ -n "${FAKE_BUILD_FAILS:-}" ] && exit 1
    [ -n "${FAKE_COMPILER_WARNING:-}" ] && echo "/src/x.cpp:1:5: warning: unused variable 'y' [-Wunused-variable]"
    mkdir -p "$2/tools" "$2/nxsim"
    ln -sf "$ORV_TEST_BIN/ORVNXMain" "$2/ORVNXMain"
    ln -sf "$ORV_TEST_BIN/tools/qlnvalidator" "$2/tools/qlnvalidator"
    ln -sf "$ORV_TEST_BIN/nxsim/nxsim-part" "$2/nxsim/nxsim-part"
    ;;
esac
exit 0
EOF
printf '#!/usr/bin/env bash\necho "ctest $*" >>"$CALLS"\n' >"$tmp/bin/ctest"
chmod +x "$tmp/bin/cmake" "$tmp/bin/ctest"
export PATH=$tmp/bin:$PATH

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
# Runs a script: run_script <script> [env settings...] [-- arguments...].
# Its output lands in $out, its exit status in $status. Its temporary
# folders go below this test's own.
run_script() {
  local script=$1
  shift
  local settings=()
  while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    settings+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  : >"$CALLS"
  out=$(env "${settings[@]}" TMPDIR="$tmp" bash "$repo/scripts/$script" "$@" 2>&1)
  status=$?
}

# The job count: taken from CMAKE_BUILD_PARALLEL_LEVEL when set, checked.
run_script run-example.sh CMAKE_BUILD_PARALLEL_LEVEL=2 FAKE_BUILD_FAILS=1
grep -q -- "--build .*--parallel 2 " "$CALLS" || fail "run-example.sh did not build with 2 jobs: $(cat "$CALLS")"
run_script run-example.sh -u CMAKE_BUILD_PARALLEL_LEVEL FAKE_BUILD_FAILS=1
jobs=$(sed -n 's/.*--build .*--parallel \([0-9]*\) .*/\1/p' "$CALLS")
[ -n "$jobs" ] && [ "$jobs" -ge 1 ] && [ "$jobs" -le "$(nproc)" ] ||
  fail "run-example.sh without a job count built with '$jobs' jobs (cores: $(nproc))"
run_script run-example.sh CMAKE_BUILD_PARALLEL_LEVEL=many
[ "$status" -eq 2 ] && grep -q "CMAKE_BUILD_PARALLEL_LEVEL must be a number of jobs, not 'many'" <<<"$out" &&
  ! grep -q -- "--build" "$CALLS" || fail "run-example.sh took the job count 'many' (status $status): $out"
run_script run-tests.sh CMAKE_BUILD_PARALLEL_LEVEL=3
grep -q -- "--build build/ci --parallel 3$" "$CALLS" && grep -q "^ctest .*-j 3$" "$CALLS" ||
  fail "run-tests.sh did not build and test with 3 jobs: $(cat "$CALLS")"
run_script run-tests.sh -u CMAKE_BUILD_PARALLEL_LEVEL
grep -q -- "--build build/ci$" "$CALLS" && grep -q "^ctest .*-j $(nproc)$" "$CALLS" ||
  fail "run-tests.sh without a job count: $(cat "$CALLS")"

# A compiler warning of the build fails the road before any run.
run_script run-example.sh FAKE_COMPILER_WARNING=1
[ "$status" -ne 0 ] && grep -q "the build printed compiler warnings" <<<"$out" && ! grep -q "Work folder" <<<"$out" ||
  fail "run-example.sh went on after a compiler warning (status $status): $out"

# The road itself: every run clean, the copies of the parts outside the
# folder that the reverse run scans.
run_script run-example.sh CMAKE_BUILD_PARALLEL_LEVEL=1 KEEP_EXAMPLE_FOLDER=1
work=$(sed -n 's/^Work folder: \([^ ]*\) .*/\1/p' <<<"$out")
if [ "$status" -ne 0 ] || [ -z "$work" ]; then
  fail "the road failed (status $status): $out"
else
  for name in reverse forward forward-again; do
    console=$work/$name-console.txt
    grep -q "finished successfully\.$" "$console" || fail "the $name run did not finish cleanly: $(grep -E '^@@ (WARNING|ERROR)' "$console")"
    ! grep -q "MULTIPLE DIRECTORIES" "$console" || fail "the $name run found the parts in several folders"
  done
  grep -q "part files unchanged but for their save history: 4 of 4" <<<"$out" || fail "the road's last step: $out"
  [ -e "$work/before" ] || [ -e "$work/after-forward" ] && fail "copies of the parts lie in the scanned folder"
  [ -f "$work/../before/gearbox.prt" ] || fail "no copy of the parts before the road beside the work folder"
  grep -q "^The work folder .* is kept" <<<"$out" || fail "run-example.sh did not say it kept its work folder: $out"
  rm -rf -- "$(dirname "$work")"
fi

# A severe warning of a run fails the road (arguments of the script go to the
# reverse run; JT files as JT parts need Multi-CAD, which is off).
run_script run-example.sh CMAKE_BUILD_PARALLEL_LEVEL=1 -- -QuorelJTInstantiation=JtAsJt
[ "$status" -ne 0 ] && grep -q "ORVNXMain (reverse) printed severe warnings" <<<"$out" &&
  grep -q "Cannot handle 'JTs as JTs' unless Multi-CAD is enabled" <<<"$out" ||
  fail "run-example.sh passed a run with a severe warning (status $status): $out"
# Unless asked to keep it, the script takes its work folder away, and says so.
left=$(find "$tmp" -maxdepth 1 -name 'quorel-example.*')
[ -z "$left" ] && grep -q "^Removed the work folder .*quorel-example\." <<<"$out" ||
  fail "run-example.sh left its work folder behind: ${left:-(none)}: $out"

[ "$failures" -eq 0 ] && echo "all script checks passed"
exit $((failures > 0))
