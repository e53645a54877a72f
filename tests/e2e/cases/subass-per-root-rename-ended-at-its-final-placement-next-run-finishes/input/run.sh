#!/bin/bash
# A run in pieces that renames p1.prt to p1n.prt below the father
# ARR00000000.prt, ended by kill -9 or SIGTERM (before or after the call) from
# its last placement to the deletion of the old file: at the folder that takes
# the replaced files, the link that holds one, each of its two moves, the
# release of the replaced files, the line that says they are in, the removal
# of the work folders, the deletion of p1.prt. The next run, of the structure
# after the rename, first finishes the ended run's renames and then leaves
# what a run never ended leaves: p1n.prt alone holds P200, the father stays.
# A run ended by SIGTERM names each file once, the father among them.
holds() {
  for f in ARR00000000.prt p1.prt p1n.prt; do
    [ -e $f ] && echo "$1: $f holds $(sed -n 's/^attr DB_PART_NO|String|0|-|//p' $f | grep . || echo "no part number"), $(grep '^comp ' $f | cut -d'|' -f3 | tr '\n' ' ' | grep . || echo "no components")"
  done
}
options() {
  echo -InFile=$PWD/$1 -OutFormat=NX -QuorelVerbosity=Info -QuorelGenericTestSwitch=DoSaveGeoParts \
    -QuorelNXASMTemplateName=$PWD/asm_template.prt -QuorelSubAssHandling=PerRoot -QuorelActivateSendTo=Yes \
    -QuorelRenameMethod=UF_Clone -QuorelClassifyAndValidatePrts=Never
}
# The run's console goes beside its folder: a text file in it would go to the
# pieces as a design table.
for end in mkdir:9:KILL link:14:TERM rename:30:KILL rename:30:TERM-AFTER rename:31:TERM rename:31:KILL-AFTER \
  release:9:TERM fsync:7:KILL unlink:4:TERM rmdir:9:KILL-AFTER unlink:9:TERM unlink:9:KILL-AFTER; do
  mkdir run-$end && cp asm_template.prt p1.prt p2.prt r1.prt r2.prt rename.qln after.qln run-$end/ && cd run-$end && mkdir killed-tmp
  ORV_BREAK_SYSTEM_CALL=$end TMPDIR=$PWD/killed-tmp "$ORV_BINARY_DIR/ORVNXMain" $(options rename.qln) >../killed-$end.txt 2>&1
  echo "$end: exit $?"
  # The files the note of a SIGTERM lists as saved, on one line.
  if grep -q "ended by signal" ../killed-$end.txt; then
    echo "$end: saved $(sed -n '/ended by signal/,$p' ../killed-$end.txt | awk '/N\/U/ { rows = 1; getline; next } rows && /^@@ ====/ { exit } rows' | sed 's/^@@ //' | tr -s ' ' | paste -sd, | sed 's/,/, /g')"
  fi
  grep -e "finishes the renames this run put in place" ../killed-$end.txt | sed "s/^/$end: /"
  rm -rf killed-tmp
  holds "$end killed"
  "$ORV_BINARY_DIR/ORVNXMain" $(options after.qln) >../next-$end.txt 2>&1
  echo "$end next: exit $?"
  grep -e "Finishing the placement" -e "an old file of that placement" ../next-$end.txt | sed "s/^/$end next: /"
  holds "$end next"
  echo "$end next: left: $(ls -A | grep -v -e '\.qln' -e '^killed-tmp$' -e '^DravonelError\.txt$' | tr '\n' ' ')"
  cd ..
done
