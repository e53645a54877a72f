#pragma once

class AsmNode;
class AsmStruct;

// Title-block (TBSV) data between the XML files the PDM side keeps below a
// product and the product itself.
class OrvDRWTools
{
public:
    OrvDRWTools() = delete;

    // Every node of QLN class "j0TBPar" hands the contents of its XML file to
    // its one father product, as the product's generic attribute
    // "AsmNodeGenAttr_PROD_TBSV", from which the master data writes it into
    // the NX part. In a QLN export the file and its relation stay out of the
    // final QLN file.
    static void ProcessTBSVXMLFiles(AsmStruct& asmStruct);
    // 0 when the node was propagated or had nothing to propagate, 1 when it
    // could not be.
    static int PropagateDrawingInfoToProductNode(AsmNode* node);
};
