#!/bin/sh
# A developer's run opens the newest file of a folder in the editor and ends
# without waiting for it: the editor comes all the same, after the run and
# its temporary folder are gone, with the file as its one argument, and with
# no argument for a folder that holds no file.
mkdir -p empty
for folder in docs empty; do
  rm -f editor-args.txt
  "$ORV_BINARY_DIR/ORVNXMain" -OpenLastFileOf="$PWD/$folder" || exit $?
  i=0
  while [ ! -f editor-args.txt ] && [ $i -lt 200 ]; do
    sleep 0.1
    i=$((i + 1))
  done
  cat editor-args.txt 2>/dev/null || echo "editor: never started"
done
