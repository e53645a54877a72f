#!/bin/bash
# A run in pieces per classified root (a roof piece, then one piece per root)
# that renames p1.prt to p1n.prt below the father ARR00000000.prt, ended by
# SIGTERM or kill -9 in its last placement: at the link that holds a replaced
# file, after its last move. The next run, of the structure after the rename,
# first finishes the ended run's renames and then leaves what a run never
# ended leaves: p1n.prt alone holds P200, the father stays. A run ended by
# SIGTERM names each file once, the father among them.
set -m
holds() {
  for f in ARR00000000.prt p1.prt p1n.prt; do
    [ -e $f ] && echo "$1: $f holds $(sed -n 's/^attr DB_PART_NO|String|0|-|//p' $f | grep . || echo "no part number"), $(grep '^comp ' $f | cut -d'|' -f3 | tr '\n' ' ' | grep . || echo "no components")"
  done
}
options() {
  echo -InFile=$PWD/$1 -OutFormat=NX -QuorelVerbosity=Info -QuorelGenericTestSwitch=DoSaveGeoParts \
    -QuorelNXASMTemplateName=$PWD/asm_template.prt -QuorelSubAssHandling=PerGenericLDH -QuorelCritAssSizeRepair=150 \
    -QuorelCritAssSizeRepairMin=1 -QuorelActivateSendTo=Yes \
    -QuorelRenameMethod=UF_Clone -QuorelClassifyAndValidatePrts=Never
}
for end in link:20:TERM place-moved:7:KILL; do
  mkdir run-$end && cp asm_template.prt p1.prt p2.prt r1.prt r2.prt rename.qln after.qln run-$end/ && cd run-$end && mkdir killed-tmp
  ORV_HANG_SYSTEM_CALL=${end%:*} TMPDIR=$PWD/killed-tmp "$ORV_BINARY_DIR/ORVNXMain" $(options rename.qln) >killed.txt 2>&1 &
  pid=$!
  i=0
  while ! grep -q "waits for a signal" killed.txt 2>/dev/null && [ $i -lt 6000 ]; do sleep 0.02; i=$((i + 1)); done
  kill -${end##*:} $pid
  wait $pid
  echo "$end: exit $?"
  grep -h "Delegate job to" killed.txt | sed "s/^/$end: /"
  # The files the note of a SIGTERM lists as saved, on one line.
  if grep -q "ended by signal" killed.txt; then
    echo "$end: saved $(sed -n '/ended by signal/,$p' killed.txt | awk '/N\/U/ { rows = 1; getline; next } rows && /^@@ ====/ { exit } rows' | sed 's/^@@ //' | tr -s ' ' | paste -sd, | sed 's/,/, /g')"
  fi
  rm -rf killed-tmp
  holds "$end killed"
  "$ORV_BINARY_DIR/ORVNXMain" $(options after.qln) >next.txt 2>&1
  echo "$end next: exit $?"
  grep -e "Finishing the placement" -e "an old file of that placement" next.txt | sed "s/^/$end next: /"
  holds "$end next"
  echo "$end next: left: $(ls -A | grep -v -e '\.qln' -e '^killed' -e '^next\.txt$' -e '^DravonelError\.txt$' | tr '\n' ' ')"
  cd ..
done
