#!/usr/bin/env bash
# Runs every end-to-end case and the road on generated assemblies with two
# builds and lists where their logs and files differ, with what differs from
# run to run masked (times, process ids, temporary names, free memory and
# disk, the sizes in folder dumps, which the files themselves are compared
# for, the builds' own folders, node addresses in the internal structure
# dumps, and the notes on a save whose time stamp or size did not change,
# which depend on the second the save lands in). A change that keeps
# behaviour shows no difference. One case is racy by design: main-terminated-run-removes-temp-folder
# kills its run at a moment that varies, so its log may end a line earlier.
#
#   scripts/compare-runs.sh OLD_BUILD NEW_BUILD [OUT]
#
# Each build folder holds ORVNXMain, the e2e tests (ctest) and
# bench/road_write (-DORV_BENCHMARKS=ON). The road runs on the shapes in
# ORV_COMPARE_SHAPES ("PARTS OCCURRENCES SUBS" separated by ";", by default
# the road benchmark's 2,000 / 20,000 and 20,000 / 200,000): the reverse run
# to QLN, the forward run of the unchanged structure, then the update that
# moves 1 % of the placements. Runs and results stay in OUT (by default a
# fresh folder in TMPDIR).
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 OLD_BUILD NEW_BUILD [OUT]" >&2; exit 2; }
old=$(cd "$1" && pwd)
new=$(cd "$2" && pwd)
# The source trees the builds were made from (their folders appear in dumps).
source_of() { sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$1/CMakeCache.txt"; }
old_src=$(source_of "$old")
new_src=$(source_of "$new")
if [ $# -ge 3 ]; then
  out=$3
  mkdir -p "$out"
else
  out=$(mktemp -d) && [ -n "$out" ] || { echo "compare-runs: cannot make a folder" >&2; exit 2; }
fi
out=$(cd "$out" && pwd)
shapes=${ORV_COMPARE_SHAPES:-2000 20000 100;20000 200000 1000}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_e2e() { # build tag
  (cd "$1" && ORV_E2E_KEEP="$out/$2/e2e" ctest -j "$jobs" -R '^e2e\.' >"$out/$2/e2e-ctest.txt" 2>&1) ||
    echo "  $2: some e2e cases failed (see $out/$2/e2e-ctest.txt)"
}

run_road() { # build tag index pristine
  local dir="$out/$2/road$3"
  rm -rf "$dir"
  cp -r "$4" "$dir"
  (
    cd "$dir"
    export UGII_ENABLE_NATIVE_MULTICAD=1
    # The runs' return codes are part of what is compared.
    set +e
    "$1/ORVNXMain" -InFile="$dir/T.prt" -QuorelReverse=Yes -OutFormat=QLN -OutFile="$dir/reverse.qln" \
      >reverse.out 2>&1
    echo "reverse $?" >status.txt
    "$1/ORVNXMain" -InFile="$dir/unchanged.qln" -OutFormat=NX >unchanged.out 2>&1
    echo "unchanged $?" >>status.txt
    "$1/ORVNXMain" -InFile="$dir/road.qln" -OutFormat=NX >road.out 2>&1
    echo "road $?" >>status.txt
  )
}

normalise() { # file
  sed -E \
    -e 's#orv_e2e_[A-Za-z0-9]{6}#orv_e2e_X#g' \
    -e 's#quorel_[A-Za-z0-9_]+_[A-Za-z0-9]{6}#quorel_U_X#g' \
    -e 's#nxsim-syslog-[A-Za-z0-9]{6}#nxsim-syslog-X#g' \
    -e 's#QuorSubProc_[A-Za-z0-9]{6}#QuorSubProc_X#g' \
    -e "s#$old|$new#BUILD#g" \
    -e "s#$old_src|$new_src#SOURCE#g" \
    -e 's#tmpWorkDir_[0-9]+#tmpWorkDir_PID#g' \
    -e 's#nxsim-[A-Za-z0-9]{6}#nxsim-X#g' \
    -e 's#([Cc]alibration factor[^0-9]*)[0-9.]+#\1N#g' \
    -e "s#$out/(old|new)/#OUT/#g" \
    -e 's#[0-9]{4}-[0-9]{2}-[0-9]{2}[ T][0-9]{2}:[0-9]{2}:[0-9]{2}#DATETIME#g' \
    -e 's#[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}( |$)#DATETIME\1#g' \
    -e 's#[0-9]{2}:[0-9]{2}:[0-9]{2}#TIME#g' \
    -e 's#(process ID += >)[0-9]+#\1PID#' \
    -e 's#^(hist NXSIM\|.*\|)[0-9]+$#\1T#' \
    -e 's#(Phys\. memory \(available\) += +)[0-9.]+#\1N#' \
    -e 's#\[ *[0-9.]+\] (Bytes FREE|Bytes TOTAL)#[N] \1#' \
    -e 's#^(@@ INFO    : *\[DATETIME\] \[) *[0-9.]+(\] )#\1N\2#' \
    -e 's#(quorel_internal_asm\.|/|_|^)[0-9]+_[0-9]+\.qln#\1P_N.qln#g' \
    -e 's#[0-9]+_[0-9A-F]{16}#PID_ID#g' \
    -e 's#/[0-9]+__([0-9]+\.qln)#/PID__\1#g' \
    -e 's#\.orvtmp_[A-Za-z0-9]{6}#.orvtmp_X#g' \
    -e 's#/tmp_[0-9]+_#/tmp_PID_#g' \
    -e 's#(_unzip_[A-Za-z0-9_]*_|_before_unzip_)[A-Za-z0-9]{6}#\1X#g' \
    -e 's#(tmp_zip_[^/"<>]*_)[A-Za-z0-9]{6}/#\1X/#g' \
    -e 's#__[0-9]+_([0-9]+)#__PID_\1#g' \
    -e 's#(^|[/ >])[0-9]+_([0-9]+_zip)#\1PID_\2#g' \
    -e 's#is >[0-9.]+< \(Bytes\)#is >N< (Bytes)#' \
    -e 's#[0-9]+ ms$#N ms#' \
    -e 's#^(@@ INFO    : \[MEASURED TASK\]).*#\1 ...#' \
    -e 's#(ct = )[0-9]+#\1N#' \
    -e 's#(\.qln\.)[0-9]+(\.stp)#\1PID\2#g' \
    -e 's#(_p)[0-9]+$#\1PID#' \
    -e 's#(/|\[| |=)[0-9]+__1#\1PID__1#g' \
    -e 's#(tmp_clone_dir_global_results_|tmp_archive_packaging_)[0-9]+#\1PID#g' \
    -e 's#^(\[[0-9|]+\]\[[A-Z-]+\] @@ INFO    : \[DATETIME\] \[) *[0-9.]+(\] )#\1N\2#' \
    -e 's#^(\[[A-Z-]+\] @@ INFO    : \[DATETIME\] \[) *[0-9.]+(\] )#\1N\2#' \
    -e 's#(Asm-[a-z-]+-id=")[0-9A-F]{16}"#\1ADDRESS"#g' \
    "$1" |
    # Whether a save lands in the second of the check before it varies.
    grep -a -v 'did not change after Save()'
}

# A file's name with what differs from run to run masked: process ids and
# random suffixes of the run's own folders and files.
masked_name() {
  sed -E -e 's#(_unzip_[A-Za-z0-9_]*_|_before_unzip_|QuorSubProc_|orvtmp_)[A-Za-z0-9]{6}#\1X#g' \
    -e 's#quorel_[A-Za-z0-9_]+_[A-Za-z0-9]{6}#quorel_U_X#g' -e 's#nxsim-syslog-[A-Za-z0-9]{6}#nxsim-syslog-X#g' \
    -e 's#[0-9]+_[0-9A-F]{16}#PID_ID#g' -e 's#(^|/|_)[0-9]{3,}(_|\.)#\1PID\2#g'
}

# The files of a folder: masked name, tab, name.
listing() {
  (cd "$1" 2>/dev/null && find . -type f | sed 's#^\./##' | while IFS= read -r f; do
    printf '%s\t%s\n' "$(printf '%s' "$f" | masked_name)" "$f"
  done) | sort
}

compare_trees() { # relative folder
  local differ=0 rel a b
  declare -A olds news
  while IFS=$'\t' read -r rel name; do olds[$rel]=$name; done < <(listing "$out/old/$1")
  while IFS=$'\t' read -r rel name; do news[$rel]=$name; done < <(listing "$out/new/$1")
  while IFS= read -r rel; do
    a="$out/old/$1/${olds[$rel]:-/nonexistent}"
    b="$out/new/$1/${news[$rel]:-/nonexistent}"
    if [ ! -e "$a" ] || [ ! -e "$b" ]; then
      echo "  only in $([ -e "$a" ] && echo old || echo new): $1/$rel"
      differ=1
      continue
    fi
    case "$rel" in
      *.zip)
        if ! diff -q <(unzip -Z1 "$a" 2>&1) <(unzip -Z1 "$b" 2>&1) >/dev/null; then
          echo "  differs: $1/$rel (entries)"
          differ=1
        fi
        ;;
      *)
        if ! cmp -s "$a" "$b" && ! diff -q <(normalise "$a") <(normalise "$b") >/dev/null; then
          echo "  differs: $1/$rel"
          diff <(normalise "$a") <(normalise "$b") | head -n 8 | sed 's/^/    /'
          differ=1
        fi
        ;;
    esac
  done < <(printf '%s\n' "${!olds[@]}" "${!news[@]}" | sort -u)
  return $differ
}

mkdir -p "$out/old" "$out/new"
echo "compare-runs: results in $out"
echo "e2e cases ..."
run_e2e "$old" old
run_e2e "$new" new
status=0
compare_trees e2e || status=1
index=0
IFS=';' read -ra shape_list <<<"$shapes"
for shape in "${shape_list[@]}"; do
  read -r parts occurrences subs <<<"$shape"
  echo "road on $parts parts / $occurrences occurrences ..."
  pristine="$out/pristine$index"
  rm -rf "$pristine"
  "$new/bench/road_write" "$pristine" "$parts" "$occurrences" "$subs" >/dev/null
  run_road "$old" old "$index" "$pristine"
  run_road "$new" new "$index" "$pristine"
  compare_trees "road$index" || status=1
  index=$((index + 1))
done
[ $status -eq 0 ] && echo "compare-runs: no difference" || echo "compare-runs: differences listed above"
exit $status
