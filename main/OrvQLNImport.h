#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "asm/OrvSpecImport.h"

class AsmLink;
class AsmNode;
class AsmSerialize;
class AsmStruct;
class OrvQLNEntity;

using OrvQLNEntityList = std::vector<OrvQLNEntity*>;

// The importer of QLN exchange files: reads a classic QLN file into the
// master structure (one node per version entity and per file entity with a
// father relation, one link per structural relation) and post-processes it,
// or rebuilds the structure exactly from an internal structure file that a
// parent process wrote for its sub-process.
class OrvQLNImport : public OrvSpecImport
{
public:
    OrvQLNImport() = default;
    ~OrvQLNImport() override = default;

    void ReadFile(const std::string& fileName) override;
    OrvImportType GetType() override { return ORV_IMPORT_TYPE_QLN; }
    OrvImportType GetImportType() { return GetType(); }
    virtual bool AcceptsFile(const std::string& fileName) { return IsQLNFile(fileName); }

    // The factory record of the import registry: {ORV_IMPORT_TYPE_QLN, Create, IsQLNFile}.
    static OrvSpecImport* Create();
    // The name ends in "qln", in either case; nothing else is looked at.
    static bool IsQLNFile(const std::string& fileName);

    // Classic mode: nodes and links from the scanned entities.
    static int CreateAsmStruct(const std::string& fileName, const OrvQLNEntityList& entities);
    static AsmNode* CreateNodeForVersionAndItemRevEntity(OrvQLNEntity* version, const OrvQLNEntityList& entities,
                                                         const std::string& qlnDir);
    static std::string ChoosePartNumber(const std::string& partNumber, const std::string& positionNumber,
                                        OrvQLNEntity* version);
    static AsmNode* CreateNodeForFileEntity(OrvQLNEntity* file, const std::string& qlnDir);
    static AsmLink* CreateLinkForRelEntity(OrvQLNEntity* relation, const OrvQLNEntityList& entities);
    // The node of the master structure at the relation's father end
    // (father 1) or child end (0), or null.
    static AsmNode* GetFatherOrChildNodeById(OrvQLNEntity* relation, const OrvQLNEntityList& entities, int father);

    // Direct mode: the structure as it was serialised.
    static int CreateAsmStructDirect(const std::string& fileName, const OrvQLNEntityList& entities);
    static AsmNode* CreateNodeForAsmNodeEntity(OrvQLNEntity* meta, const OrvQLNEntityList& entities);
    static AsmLink* CreateLinkForAsmLinkEntity(OrvQLNEntity* meta, const OrvQLNEntityList& entities);
    // Hands the serializer every QLN entity the meta entity names, role by
    // role; roles ends with 0.
    static void AddAllQlnEntities(OrvQLNEntity* meta, const OrvQLNEntityList& entities, AsmSerialize& serializer,
                                  const int* roles);

    // The class's process-wide state.
    struct Statics
    {
        // -1 undecided, then 0 or 1.
        int traceFlag = -1;
        // Where the relation lookup finds a node id: the first node in node
        // order that carries it. Rebuilt whenever the node list changed.
        struct NodeIndex
        {
            uint64_t version = UINT64_MAX;
            int count = -1;
            std::unordered_map<std::string, int> firstById;
        } index;
    };

private:
    friend class OrvMainTestState;
    static Statics& State();
    static bool IsTraced();
    static void PostProcess(int fullDump, int verbose);
    // The ids of the relation's father and child ends (false when it has
    // none to look up), and the node at one of them.
    static bool RelationEndIds(OrvQLNEntity* relation, const OrvQLNEntityList& entities, const std::string& relId,
                               std::string& fatherId, std::string& childId);
    static AsmNode* NodeForRelationEnd(const std::string& relId, const std::string& fatherId,
                                       const std::string& childId, int father);
};
