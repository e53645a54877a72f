#!/bin/bash
# A run in pieces that renames p1.prt to p1n.prt below the father
# ARR00000000.prt, whose last move fails (p1n.prt cannot go in): the run ends
# with 240 and says that the next run puts the kept file in place; r1.prt,
# already in, and the father stay. The next run, of the structure after the
# rename, puts p1n.prt in, deletes p1.prt and leaves what a run that never
# failed leaves.
holds() {
  for f in ARR00000000.prt p1.prt p1n.prt; do
    [ -e $f ] && echo "$1: $f holds $(sed -n 's/^attr DB_PART_NO|String|0|-|//p' $f | grep . || echo "no part number"), $(grep '^comp ' $f | cut -d'|' -f3 | tr '\n' ' ' | grep . || echo "no components")"
  done
  echo "$1: left: $(ls -A | grep -v -e '\.qln' -e '^DravonelError\.txt$' -e '^\.orvplacement_' -e '^\.p1n\.prt\.orvtmp_' | tr '\n' ' ')"
  ls -A | grep -e '^\.orvplacement_' -e '^\.p1n\.prt\.orvtmp_' | sed "s/_.*/_XXXXXX/; s/^/$1: kept: /"
}
options() {
  echo -InFile=$PWD/$1 -OutFormat=NX -QuorelVerbosity=Info -QuorelGenericTestSwitch=DoSaveGeoParts \
    -QuorelNXASMTemplateName=$PWD/asm_template.prt -QuorelSubAssHandling=PerRoot -QuorelActivateSendTo=Yes \
    -QuorelRenameMethod=UF_Clone -QuorelClassifyAndValidatePrts=Never
}
# The run's console goes beside its folder: a text file in it would go to the
# pieces as a design table.
mkdir run && cp asm_template.prt p1.prt p2.prt r1.prt r2.prt rename.qln after.qln run/ && cd run
ORV_BREAK_SYSTEM_CALL=place-move:6:EIO "$ORV_BINARY_DIR/ORVNXMain" $(options rename.qln) >../failed.txt 2>&1
echo "failed: exit $?"
grep -e "^@@ ERROR   : Cannot put all" -e "^@@ WARNING!: >.*< is new" -e "finishes the renames" ../failed.txt | sed 's/^/failed: /'
holds failed
"$ORV_BINARY_DIR/ORVNXMain" $(options after.qln) >../next.txt 2>&1
echo "next: exit $?"
grep -e "Finishing the placement" -e "Finished that placement" -e "an old file of that placement" ../next.txt | sed 's/^/next: /'
holds next
