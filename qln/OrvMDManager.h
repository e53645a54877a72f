#pragma once

#include <map>
#include <string>

class AsmNode;
class ORVNXPart;

// What the run does with QLN data.
enum ORV_QLN_MODE
{
    ORV_QLN_MODE_UNKNOWN = 0,
    ORV_QLN_MODE_EXPORT_REPAIR = 1,
    ORV_QLN_MODE_IMPORT_CREATE = 2,
    ORV_QLN_MODE_IMPORT_PATCH = 3,
    ORV_QLN_MODE_IMPORT_REPAIR = 4,
    ORV_QLN_MODE_IMPORT_CREATE_PLMXML = 5,
    ORV_QLN_MODE_MAXIMUM = 6
};

// The master-data manager: static operations over the run's QLN modes.
class OrvMDManager
{
public:
    OrvMDManager() = delete;

    static int GetQlnMode();
    // The QLN submode: 1 when only disallowed things are scanned for
    // (QuorelScanDisallowed "Only"), 2 for JT wrappers only
    // (QuorelJTInstantiation "JtAsWrapperOnly"), else 0.
    static int GetQlnSubMode();
    // Whether the Quellin folder is written (1) or only read (2); 0 until the
    // pre-processing decides it from QuorelUseQlnFolder.
    static void SetQlnFolderWriteMode(int mode);
    static int GetQlnFolderWriteMode();
    // Gives the node its default QLN entities, built from its own names and
    // product data: master, version and item revision for a PDM item, a
    // primary folder for a product, a file entity for a document that is no
    // component, and the relations between them. Slots already filled keep
    // their entity; relations join the entities the node then holds. The
    // entities belong to the QLN file.
    static void CreateDefaultEntities(AsmNode* node);
    // Default entities of every master-structure node, in node order.
    static void CreateAllDefaultEntities();
    // Master data of the nodes from their CAD files (components excepted).
    static void SynchAsm();
    static void SetQlnMode(int mode);
    // One attribute of the master-data block ("RUR_MasterData") of a
    // product, its name compared without regard to case: 1 and the value
    // when found, else -1 and the empty text. Only products carry the block
    // (product flag 1).
    static int GetPRTMDDataAttr(ORVNXPart* part, int product, const std::string& name, std::string& value);
    // Brings a product's master-data map into the form the QLN import
    // expects: in the import modes "Revision" and "Sequence" from a combined
    // "J0revseq", and "Partnumber" without blanks.
    static void AdjustProductMDData(std::map<std::string, std::string>& map);
    // Process-wide state back to its start (tests).
    static void Reset();
};
