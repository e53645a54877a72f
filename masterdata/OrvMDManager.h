#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "qln/OrvQLNRunModes.h"

class AsmLink;
class AsmNode;
class AsmStruct;
class OrvQLNEntity;
class ORVNXPart;

// The master-data manager: the run's QLN modes (kept in OrvQLNRunModes,
// where the QLN model reads them), the master-data block of products and the
// default QLN entities of the structure's nodes.
class OrvMDManager
{
public:
    OrvMDManager() = delete;

    // ---- Run modes (ORV_QLN_MODE). Mode and submode are set once: a second,
    // different value ends the run as an internal error.
    static void SetQlnMode(int mode);
    static int GetQlnMode();
    static std::string GetQlnModeAsString();
    // The QLN submode: 1 when only disallowed things are scanned for
    // (QuorelScanDisallowed "Only"), 2 for JT wrappers only
    // (QuorelJTInstantiation "JtAsWrapperOnly"), else 0.
    static void SetQlnSubMode(int subMode);
    static int GetQlnSubMode();
    // The folder style of the QLN files read (1 old, 2 12.1, 0 none seen)
    // and written (1 old style with folders, else 12.1 style); both may
    // change while a file is read.
    static void SetQlnFolderReadMode(int mode);
    static int GetQlnFolderReadMode();
    static void SetQlnFolderWriteMode(int mode);
    static int GetQlnFolderWriteMode();
    // 1 when the master-data step `action` may touch the part under
    // QuorelMDProcessing; JT wrapper parts never.
    static int IsMDProcessingActive(ORVNXPart* part, const std::string& action);

    // ---- Synchronisation tables, built by Initialize for the run's mode
    // from the built-in lists and the QuorelMDSynchAttrs options. Keys are
    // qlnified names; the synch tables hold the mode's one digit.
    static void Initialize();
    // Whether the feature extension of the CAD files is the master of the
    // master data (QuorelMetaDataMaster "V5FtrExt"), as Initialize read it.
    static bool IsFtrExtMaster();
    static std::map<std::string, std::string> GetProductSynchTable();
    static std::map<std::string, std::string> GetPartSynchTable();
    static std::map<std::string, std::string> GetDrawingSynchTable();
    // Qlnified name -> master-data attribute of an NX geometry part.
    static std::map<std::string, std::string> GetPartAttrMapping();
    // Qlnified name -> default value on an NX geometry part.
    static std::map<std::string, std::string> GetPartDefaultValues();
    // The option that gave the attribute its digit in the product or part
    // synch table, as "name = >value<"; empty for a digit of the built-in list.
    static std::string GetSynchCodeOption(bool partTable, const std::string& attribute);

    // ---- Synchronisation lookups.
    // The synch digit of an attribute for a source entity of the class; 0
    // when not synchronised.
    static int IsSynchAttr(const std::string& entityClass, const std::string& attribute);
    static int IsSynchAttrProd(const std::string& attribute);
    static int IsSynchAttrPart(const std::string& attribute);
    static int IsSynchAttrDraw(const std::string& attribute);
    // 1 for the digits that overwrite a value already present (6, 7, 8).
    static int IsOverwriteSynchCode(int code);
    // The kind code of an entity (1 master ... 5 item revision), in its
    // overwrite form when asked; -1 when the kind is unknown.
    static int GetSynchCode(OrvQLNEntity* entity, int overwrite);
    // The entity of the node that holds the value for a synch digit; a
    // geometry part reads the entities of its part father, except its own
    // file entity. Null for the digits that synchronise nothing (0, 9).
    static OrvQLNEntity* GetSynchEntity(int code, AsmNode* node, AsmNode* partFather);
    // The name under which the source's attribute is written into the target.
    static std::string GetMappedAttrName(const std::string& attribute, OrvQLNEntity* source, OrvQLNEntity* target);

    // A new relation entity: for the link between father and child, or
    // between the two given entities of one node; null (with a severe
    // warning) when an end is missing. The QLN file owns it; the caller
    // attaches it.
    static OrvQLNEntity* CreateDefaultRelEntity(AsmLink* link, OrvQLNEntity* left, OrvQLNEntity* right);
    // The patch mode has no structure of its own: one node per document (file
    // entity) of the scanned QLN file, found again by its path, each holding
    // its file entity. 0 when every product node holds its file entity.
    static int CreateDummyAsm(const std::vector<OrvQLNEntity*>& entities);
    // Reads the master-data block of every NX product of the structure (and,
    // with QuorelMDParsing "All", of every part) into a new entity in the
    // node's CAD file slot, from which the synchronisation reads.
    static void ReadPRTFtrExt(AsmStruct* asmStruct);
    // Takes the object entities (master, version, item revision, folders,
    // file) off every node before the patched file is written; the relation
    // entities stay and nothing is freed.
    static void DetachFromAsm();
    // Equips a child the run adds under a father with its default entities
    // (its working path taken from its relative path) and the relation of the
    // link, all written as additional entities of the patched file: 0, or 1
    // when the relation is missing (a severe warning says which).
    static int AddAddtlEntitiesForChild(AsmLink* link);
    // When the artificial root of a multi-root structure goes into the
    // written QLN file: its entities and a relation for each of its child
    // links, as additional entities. A missing root file is a severe warning.
    static void AddArtRootToQln();
    // The master-data block of a product as name/value pairs; an absent
    // block gives an empty map. Only products carry the block (product flag
    // 1); anything else is an internal error.
    static std::map<std::string, std::string> GetPRTMDData(ORVNXPart* part, int product);
    // Gives the node its default QLN entities, built from its own names and
    // product data: master, version and item revision for a PDM item, a
    // primary folder for a product, a file entity for a document that is no
    // component, and the relations between them. Slots already filled keep
    // their entity; relations join the entities the node then holds. Every
    // default entity takes its id, also one a filled slot does not take. The
    // entities belong to the QLN file.
    static void CreateDefaultEntities(AsmNode* node);
    // Default entities of every master-structure node, in node order.
    static void CreateAllDefaultEntities();
    // Master data of the nodes from their CAD files (components excepted).
    static void SynchAsm();
    // One attribute of the master-data block ("RUR_MasterData") of a
    // product, its name compared without regard to case: 1 and the value
    // when found, else -1 and the empty text. Only products carry the block
    // (product flag 1).
    static int GetPRTMDDataAttr(ORVNXPart* part, int product, const std::string& name, std::string& value);
    // Brings a product's master-data map into the form the QLN import
    // expects: in the import modes "Revision" and "Sequence" from a combined
    // "J0revseq", and "Partnumber" without blanks.
    static void AdjustProductMDData(std::map<std::string, std::string>& map);
    // ---- NX property blocks and master-data attributes of NX parts. The
    // attribute access with its locks, verification and omit list belongs to
    // the NX tools, which fill these hooks; unfilled, every access fails.
    struct PropertyHooks
    {
        // 1 read, -1 not set, anything else failed; the value is the text read.
        std::function<int(ORVNXPart*, const std::string& name, std::string& value)> get;
        // A string attribute with the locking the name asks for and the given
        // category: 1 written, -2 already up to date, -4711 failed.
        std::function<int(ORVNXPart*, const std::string& name, const std::string& value, const std::string& category)>
            set;
        // 1 deleted, -2 absent or kept by QuorelOmitAttrSynch, -4711 refused.
        std::function<int(ORVNXPart*, const std::string& name)> erase;
        // Hangs the title-block data of a product's drawing under its node.
        std::function<void(AsmNode*, const std::string& tbsv)> addDrawingInfo;
        // Hangs the product's own title-block text under its node.
        std::function<void(AsmNode*, const std::string& tbsv)> addTbsvToProduct;
        // Records a written or erased attribute block in the run's statistics
        // (the path of the part, the statistics value of the attribute).
        std::function<void(const std::string& path, int type)> addStats;
    };
    static PropertyHooks& Properties();

    // Label ("master", "TBSV", "DSDZ") and NX attribute (RUR_MasterData,
    // RUR_TableData, RUR_FeatureData) of a block style; an unknown style is
    // the master-data style.
    static std::string GetFtrExtDataLabel(const std::string& style);
    static std::string GetFtrExtPropertyName(const std::string& style);
    // 0 read (value empty when the attribute is absent), 1 the read failed.
    static int GetMDProperty(ORVNXPart* part, const std::string& name, std::string& value);
    // -1 written, 0 nothing written (metadata name, up to date), 1 failed.
    // A write records the part under the statistics value of the name.
    static int SetMDProperty(ORVNXPart* part, const std::string& name, const std::string& value);
    // The block's text; empty when absent or unreadable.
    static std::string GetPRTProductFtrExtString(ORVNXPart* part, const std::string& style);
    // 1 when the write failed or the part is no product, else 0.
    static int SetPRTProductMDString(ORVNXPart* part, const std::string& text);
    // SetMDProperty's result; 1 for a part that is no product.
    static int SetPRTProductDrwString(ORVNXPart* part, const std::string& text);
    static int SetPRTProductDSDZString(ORVNXPart* part, const std::string& text);
    // Deletes the block (unless QuorelOmitAttrSynch keeps it); always 0.
    static int ErasePRTProductFtrExtData(ORVNXPart* part, const std::string& style);

    // Master-data attributes of geometry parts, one NX attribute each with
    // the category "VLM_MasterData". Mode 0 reads, 1 writes, 2 overwrites an
    // attribute the part has; the result is GetMDProperty's or
    // SetMDProperty's, 1 for a part that is no geometry part.
    static int XetPRTPartMDAttr(ORVNXPart* part, int mode, const std::string& name, std::string& value);
    static int ErasePRTPartMDAttr(ORVNXPart* part, const std::string& name);
    // Every entry of the map (qlnified names); with the mapping in use each is
    // written under its name as the synchronisation options write it, and
    // "EDCode" last, only when another attribute was written. 1 when an entry
    // failed or cannot be mapped, else 0.
    static int XetPRTPartMDAttrs(ORVNXPart* part, int mode, std::map<std::string, std::string>& map, int useMapping);
    // Unsets the master data of a geometry part: special values where the
    // mode defines one, else the attribute is emptied where present; both
    // under the name as the synchronisation options write it.
    static int ErasePRTPartMDAttrs(ORVNXPart* part);

    // ---- What the master structure holds for an NX part file (full path).
    // The master-data attributes to write; empty when nothing is to be written.
    static std::map<std::string, std::string> GetMDAttrsFromAsm(const std::string& path);
    // The TBSV string of the part's node; empty when there is none.
    // nodeFound, when given, tells whether the structure knows the part.
    static std::string GetDrwAttrFromAsm(const std::string& path, bool* nodeFound = nullptr);
    // The DSDZ string of the node of that file name; empty when there is none.
    static std::string GetDSDZAttrFromAsm(const std::string& path);
    // While one lives, those lookups use an index of the master structure's
    // paths and names taken when it was made: for passes over all parts,
    // during which the structure does not change.
    class NodeIndexScope
    {
    public:
        NodeIndexScope();
        ~NodeIndexScope();
        NodeIndexScope(const NodeIndexScope&) = delete;
        NodeIndexScope& operator=(const NodeIndexScope&) = delete;
    };

    // Whether the class trace is on (test switch "OrvMDManager" or
    // "ORVQLNDEBUG"), decided on the first call of the run.
    static bool TraceIsOn();

    // ---- The structure's entities in the patch mode and the file data.
    // Attaches the entities above a product's file entity (folder, version,
    // master, item revision) found over the relations of the list; 0 when
    // the chain up to the item revision was attached.
    static int AttachProductEntities(AsmNode* node, OrvQLNEntity* fileEntity,
                                     const std::vector<OrvQLNEntity*>& entities);
    // 1 when a product node of the master structure lacks its master,
    // version or (old folder style) primary folder entity.
    static int CheckAttachments();
    // The synchronisation of one node, and its per-node check.
    static void SynchAsmNode(AsmNode* node);
    // Copies the synchronised attributes of a node's CAD file entity into one
    // of its entities, by the synch digit of each attribute and the target's
    // kind; a value the target holds is overwritten only for the overwrite
    // digits when the feature extension is the master.
    static void SynchEntities(OrvQLNEntity* from, OrvQLNEntity* to);
    static void SynchCheck(AsmNode* node);
    // What the file entity takes from the structure, the disk and the
    // options: UUID, file size, design tables, rule violations and the
    // import mode of catalog parts. Appends are made once, so a second
    // synchronisation changes nothing.
    static void SynchNonV5FileEntityData(AsmNode* node);
    // Appends one instance to the instance lists of a product's CAD file
    // entity (made when it has none).
    static void CreateInstanceLists(AsmNode* father, int childIsProduct, int childIsBBox,
                                    const std::string& childInstName, const std::string& childProdName);

public:
    // Process-wide state; a fresh one is the state at process start.
    struct Statics
    {
        bool traceDecided = false;
        bool trace = false;
        bool ftrExtMaster = false;
        std::map<std::string, std::string> productSynch;
        std::map<std::string, std::string> partSynch;
        std::map<std::string, std::string> drawingSynch;
        std::map<std::string, std::string> partMapping;
        std::map<std::string, std::string> partDefaults;
        // Qlnified names whose digit the product or part option gave.
        std::map<std::string, std::string> productCodeOptions;
        std::map<std::string, std::string> partCodeOptions;
    };

private:
    friend class OrvMasterDataTestState;
    static Statics& State();
};
