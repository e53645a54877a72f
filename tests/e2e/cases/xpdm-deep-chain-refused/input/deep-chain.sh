#!/bin/sh
# A product structure of 600 levels, each product without a file of its own,
# then the forward run over it, then what it left in the folder.
levels=600
{
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<XPDMXML>\n  <ProductStructure rootRefs="P0">\n'
  i=0
  while [ $i -lt $levels ]; do
    printf '    <Product id="P%d"><ID>P%d</ID></Product>\n' $i $i
    if [ $i -gt 0 ]; then
      printf '    <ProductInst id="I%d"><Owned>P%d</Owned><Instancing>P%d</Instancing><ID>I%d</ID>' $i $((i - 1)) $i $i
      printf '<RelativeTransformation3D><Rotation3D>1 0 0 0 1 0 0 0 1</Rotation3D><Translation3D>0 0 0</Translation3D></RelativeTransformation3D></ProductInst>\n'
    fi
    i=$((i + 1))
  done
  printf '  </ProductStructure>\n</XPDMXML>\n'
} >deep.xpdm
"$ORV_BINARY_DIR/ORVNXMain" -InFile=deep.xpdm -OutFormat=NX -QuorelNewFiles=new.txt \
  -QuorelNXASMTemplateName="$PWD/asm_template.prt"
code=$?
echo "CATProduct files left: $(ls | grep -c 'CATProduct$')"
exit $code
