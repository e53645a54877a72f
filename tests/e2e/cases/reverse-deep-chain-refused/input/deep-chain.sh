#!/bin/sh
# A chain of 6000 parts, each holding the next, then the reverse run over it.
i=0
while [ $i -lt 6000 ]; do
  n=$((i + 1))
  if [ $n -lt 6000 ]; then
    printf 'NXSIM-PART 1\npart uid=|units=MM\ncomp 1|C1|p%d.prt|MODEL|0|1 0 0 0 1 0 0 0 1|0 0 0\n' $n >p$i.prt
  else
    printf 'NXSIM-PART 1\npart uid=|units=MM\n' >p$i.prt
  fi
  i=$n
done
exec "$ORV_BINARY_DIR/ORVNXMain" -QuorelReverse=Yes -InFile=p0.prt -OutFormat=QLN -OutFile=out.qln \
  -QuorelJTInstantiation=JtAsWrapper
