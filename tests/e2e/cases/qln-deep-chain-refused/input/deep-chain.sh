#!/bin/sh
# A product structure of 600 levels, each version holding the master of the
# next, then the forward run over it.
levels=600
{
  printf '<?xml version="1.0" encoding="utf-8"?>\n<iso_10303_28 representation_category="OSEB" version="TS-1">\n'
  printf '<iso_10303_28_header>\n  <document_name>deep.qln</document_name>\n</iso_10303_28_header>\n'
  printf '<express_data id="DS1">\n<osb:uos xmlns="urn:iso10303-28:oseb/Quellin_pdm_schema" xmlns:osb="urn:iso10303-28:oseb" schema_name="Quellin_pdm_schema" schema_identifier="quellin_pdm_schema" c="">\n'
  i=0
  while [ $i -lt $levels ]; do
    b=$((i * 10 + 100))
    printf '<J0prtmst x-id="ID%d"\n  Class="j0PrtMst"\n/>\n' $((b + 1))
    printf '<J0prtver x-id="ID%d"\n  Class="j0PrtVer"\n  Partnumber="P%d"\n  Nomenclature="P%d"\n  Revision="1"\n  Sequence="1"\n/>\n' $((b + 2)) $i $i
    printf '<Itemrev x-id="ID%d"\n  Class="ItemRev"\n  Left-r="ID%d"\n  Right-r="ID%d"\n  Class1="j0PrtMst"\n  Class2="j0PrtVer"\n/>\n' $((b + 3)) $((b + 1)) $((b + 2))
    printf '<J0cdiass x-id="ID%d"\n  Class="j0CdiAss"\n  J0masterfileclass="j0NXAsm"\n  Dataitemdesc="P%d"\n  Sequence="1"\n  Relativepath="P%d.prt"\n  J0originalfilename="P%d.prt"\n  Obid="OBJ%d"\n/>\n' $((b + 4)) $i $i $i $((b + 4))
    printf '<J2pbidti x-id="ID%d"\n  Class="j2PbiDti"\n  Left-r="ID%d"\n  Right-r="ID%d"\n  Class1="j0PrtVer"\n  Class2="j0CdiAss"\n/>\n' $((b + 5)) $((b + 2)) $((b + 4))
    if [ $i -gt 0 ]; then
      printf '<J2pprdst x-id="ID%d"\n  Class="j2pPrdSt"\n  Left-r="ID%d"\n  Right-r="ID%d"\n  Class1="j0PrtVer"\n  Class2="j0PrtMst"\n  J0relcount="1"\n  Findnumber="10"\n/>\n' $((b + 6)) $((b - 8)) $((b + 1))
    fi
    i=$((i + 1))
  done
  printf '</osb:uos>\n</express_data>\n</iso_10303_28>\n'
} >deep.qln
exec "$ORV_BINARY_DIR/ORVNXMain" -InFile=deep.qln -OutFormat=NX -QuorelJTInstantiation=JtAsWrapper
