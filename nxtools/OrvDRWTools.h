#pragma once

#include <list>
#include <ostream>
#include <string>

class AsmNode;
class AsmStruct;

// Drawings in the structure: their nodes below the products they belong to,
// orphan collectors and TIF scans, the drawing records of the sub-process
// info file, and the title-block (TBSV) data between the XML files the PDM
// side keeps below a product and the product itself.
class OrvDRWTools
{
public:
    OrvDRWTools() = delete;

    // ---- Assignment helpers of the drawing analysis
    // Appends the TIF scans of the directory ("tif", "tiff", "TIF", "TIFF"
    // endings, in this order).
    static void AddTiffsToScanList(const std::string& directory, std::list<std::string>& list);
    // The one father of a model node, several fathers of one file counting as
    // one; null with the reason otherwise.
    static AsmNode* GetUniqueFatherOfModel(AsmNode* model, std::string& reason);
    // Reports a drawing that has no unambiguous product (statistics value 74
    // unless the assignment is "ToLeastCommonMultiple") and writes its record
    // into the stream when there is one.
    static void ReportNonAssignableDrawing(const std::string& drawingPath, const std::string& message,
                                           const std::string& reason, std::ostream* stream);
    // Looks a drawing without a target up by its part number, else makes it an
    // orphan of the first root; 1 when the drawing became an orphan.
    static int AssignDRWViaPartnumber(const std::string& drawingPath, AsmStruct& asmStruct, AsmNode*& target);

    // ---- Drawing nodes
    // Gives the drawing node its identity and label and links it "prt
    // Dependency" below the product, the first root ("ToRoot") or its orphan
    // collector. A drawing without any father gets no link.
    static void AssignDrawingToProduct(AsmNode* drawing, AsmNode* product, int orphan, const std::string& assoc,
                                       std::ostream* stream);
    // Identity, label and external name of a drawing that stays without father.
    static void AddDrawingStandalone(AsmNode* drawing, const std::string& assoc, std::ostream* stream);
    // The drawing takes the place of the artificial root "ARR00000000.prt".
    static void AddDrawingAsARR000(AsmNode* drawing, const std::string& assoc, std::ostream* stream);
    // 1 when the path names a TIF file (a node is added as QuorelAddTiffs says), else 0.
    static int AddTiffDrawing(AsmStruct& asmStruct, const std::string& path, std::ostream* stream);

    // ---- Drawing records of the sub-process info file
    static std::string MakeDrawingAssocRecord(const std::string& drawingFile, const std::string& assignedNode,
                                              const std::string& assoc, const std::string& detail);
    // 0 parsed, 1 rejected (with a severe warning).
    static int ParseDrawingAssocRecord(const std::string& line, std::string& drawingFile, std::string& assignedNode,
                                       std::string& assoc, std::string& detail);
    static std::string MakeDrawingInfoRecord(const std::string& externalName, const std::string& tbsv);
    static int ParseDrawingInfoRecord(const std::string& line, std::string& externalName, std::string& tbsv);
    // Rebuild in the parent what the drawing-association sub-processes found.
    static void GetDrawingAssocInfoFromFile(AsmStruct& asmStruct);
    static void GetDrawingInfoFromFile(AsmStruct& asmStruct);
    static void AddTBSVInfoToDrawingNode(AsmNode* drawing, const std::string& tbsv);

    // ---- Title-block (TBSV) files
    // Writes the product's TBSV text into "<product base>.xml" beside it,
    // hangs that file below the product and keeps the text on the product.
    // 0 done or nothing to do, 1 failed.
    static int AddNewDrawingInfoToProductNode_catp2qln(AsmNode* product, const std::string& tbsv);
    // The product's TBSV child node, found by its full path or created.
    static AsmNode* CreateDrwChildNode(AsmNode* product);
    // 0 when the file was written; a file of that name that this run did not
    // write is never replaced.
    static int CreateDrwXMLFile(AsmNode* child, const std::string& tbsv);
    static void AddTBSVInfoToProductNode(AsmNode* node, const std::string& tbsv);
    // Every node of QLN class "j0TBPar" hands the contents of its XML file to
    // its one father product, as the product's generic attribute
    // "AsmNodeGenAttr_PROD_TBSV", from which the master data writes it into
    // the NX part. In a QLN export the file and its relation stay out of the
    // final QLN file.
    static void ProcessTBSVXMLFiles(AsmStruct& asmStruct);
    // 0 when the node was propagated or had nothing to propagate, 1 when it
    // could not be.
    static int PropagateDrawingInfoToProductNode(AsmNode* node);

    // Test switch "OrvDRWTools" or "ORVQUORDEBUG", read once per process;
    // Trace writes its DEBUG line only then.
    static bool Tracing();
    static void Trace(const char* context, const std::string& text, const std::string& detail = "");

    // The class's process-wide state.
    struct Statics
    {
        // Taken at the first call of the process: -1 not yet, then 0 or 1.
        int trace = -1;
    };

private:
    friend class OrvNXToolsTestState;
    static Statics& State();
};
