// The default QLN entities of OrvMDManager, built from the assembly nodes;
// the run's QLN mode lives in qln/.
#include "options/OrvOptionValue.h"
#include "options/OrvOpt.h"
#include "masterdata/OrvMDManager.h"

#include <memory>
#include <string>

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmQLNEntities.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "asm/OrvNXKinematics.h"
#include "asm/OrvQLNExportTypes.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "masterdata/OrvMDUtils.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNExportUtils.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNTypeUtils.h"

namespace
{
const char* const kContext = "OrvMDManager::CreateDefaultEntities";
// CreateDefaultEntities recognises a node without a usable type by comparing with this text, so it
// has to stay identical to what GetNodeFileType delivers.
const char* const kUnknownFileType = "<unknown node file type (missing extension?)>";

// The names every node's entities receive, each looked up once for the run.
struct EntityKeys
{
    // "J0respdomain" and "J0shrpartnomb" have no key here because they are set by name through
    // SetAttrValUnlessSpecial.
    OrvQLNEntity::AttrKey nomenclature{"Nomenclature"};
    OrvQLNEntity::AttrKey partnumber{"Partnumber"};
    OrvQLNEntity::AttrKey j0nomenclature{"J0nomenclature"};
    OrvQLNEntity::AttrKey sequence{"Sequence"};
    OrvQLNEntity::AttrKey revision{"Revision"};
    OrvQLNEntity::AttrKey j0nomenclature_en_us{"J0nomenclature_en_us"};
    OrvQLNEntity::AttrKey j0changedescription{"J0changedescription"};
    OrvQLNEntity::AttrKey j0lieferantsnr{"J0lieferantsnr"};
    OrvQLNEntity::AttrKey j0lieferantver{"J0lieferantver"};
    OrvQLNEntity::AttrKey documentdescription{"Documentdescription"};
    OrvQLNEntity::AttrKey j0documenttype{"J0documenttype"};
    OrvQLNEntity::AttrKey dataitemdesc{"Dataitemdesc"};
    OrvQLNEntity::AttrKey j0dataitemproctype{"J0dataitemproctype"};
    OrvQLNEntity::AttrKey parentrelativepath{"Parentrelativepath"};
    OrvQLNEntity::AttrKey relativepath{"Relativepath"};
    OrvQLNEntity::AttrKey workingrelativepath{"Workingrelativepath"};
    OrvQLNEntity::AttrKey j0originalfilename{"J0originalfilename"};
    OrvQLNEntity::AttrKey j0catiav5uuid{"J0catiav5uuid"};
    OrvQLNEntity::AttrKey j0programversion{"J0programversion"};
    OrvQLNEntity::AttrKey j0ctmodsnr{"J0ctmodsnr"};
    OrvQLNEntity::AttrKey j0ctmodnumber{"J0ctmodnumber"};
};

// The keys are built on the first call rather than during static initialisation, so their lookup
// does not depend on the order in which other globals come to life.
EntityKeys& Keys()
{
    static EntityKeys keys;
    return keys;
}

// Room for the attributes each kind of entity below receives, the ids and
// its class included: every node makes several, and growing their lists one
// doubling at a time would move each list a few times.
constexpr int kMasterAttrs = 7;
// Follows from the code that fills the entity: the version block below sets up to eleven
// attributes, and two more places cover the ids and the class, which makes 13. The master entity
// has 5 + 2 = 7 in the same way. Raise the number when an attribute is added.
constexpr int kVersionAttrs = 13;
constexpr int kItemRevAttrs = 6;
constexpr int kFolderAttrs = 6;
constexpr int kFileAttrs = 16;

// A new internal entity with the next free id, owned by the QLN file. Each
// default entity is made and takes its id also where the node holds one
// already, so that the ids of later entities do not depend on what the
// input held; such an entity is then attached nowhere and never written.
OrvQLNEntity* NewEntity(const std::string& type, int attrCount)
{
    OrvQLNEntity* made = OrvQLNFile::GetInstance()->MakeEntity(type, ORV_QLN_SOURCE_INTERNAL, attrCount);
    made->SetArtificialIDs();
    return made;
}

// The number tells the three relation failures apart in the message. Each caller returns right
// after it, so the null relation is not used even if Abort should come back.
void AbortInternal(const char* number)
{
    OrvQuorel::Abort(std::string("Internal error (") + number + ") in " + kContext, 1);
}

// Where the node lies as seen from the root's folder: the parent relative
// path ("." in the root's folder) and the folder part of "Relativepath".
// The root of a walk over all nodes, asked once for the walk: each entity a
// node receives makes the structure find its roots afresh.
AsmNode*& WalkRoot()
{
    static AsmNode* root = nullptr;
    return root;
}

// Both results are empty when the structure has no nodes. With repair, the new paths are used for
// root and node alike; mixing old and new would give a meaningless relative path.
void RelativeFolder(AsmNode* node, bool repair, std::string& parentPath, std::string& folder)
{
    parentPath.clear();
    folder.clear();
    AsmNode* root = WalkRoot();
    if (root == nullptr)
        root = g_MasterAsmStruct.GetNumNodes() > 0 ? g_MasterAsmStruct.GetRootNode() : nullptr;
    if (root == nullptr)
        return;
    const std::string rootDir = repair ? root->GetExternalPathNew() : root->GetExternalPath();
    const std::string nodeDir = repair ? node->GetExternalPathNew() : node->GetExternalPath();
    // Most nodes lie in the folder of the node before them: the last answer
    // is kept, with the option state it was computed under.
    struct LastRelative
    {
        std::string rootDir;
        std::string nodeDir;
        std::string relative;
        unsigned generation = 0;
        bool valid = false;
    };
    // Allocated once and never deleted, so it has no destructor to run at program exit.
    static LastRelative& last = *new LastRelative();
    // The answer is reused only if both folders and the option generation are unchanged. An empty
    // folder is computed afresh each time, even when it equals the stored one.
    if (!last.valid || last.generation != OrvOptionGeneration::Current() || last.nodeDir != nodeDir ||
        last.rootDir != rootDir || nodeDir.empty() || rootDir.empty())
    {
        last.relative = OrvFolderTools::GetRelativePath(nodeDir, rootDir);
        last.rootDir = rootDir;
        last.nodeDir = nodeDir;
        last.generation = OrvOptionGeneration::Current();
        last.valid = true;
    }
    const std::string& relative = last.relative;
    // The node lies in the root's own folder: the parent path becomes "." and the folder part
    // stays empty, so "Relativepath" is the bare file name.
    if (relative == "./" || relative == ".\\")
    {
        parentPath = ".";
        return;
    }
    parentPath = relative;
    folder = relative;
    // Only the folder part loses the leading "./". An answer of "./sub/" leaves "./sub/" as the
    // parent path and "sub/" as the folder, and a file a.prt then gets the relative path
    // "sub/a.prt".
    if (folder.compare(0, 2, "./") == 0 || folder.compare(0, 2, ".\\") == 0)
        folder.erase(0, 2);
}

// Looks at the first father link only, so a node used in several assemblies takes the number of
// the first. A root or a link without a father gives an empty string.
std::string FatherPartNumber(AsmNode* node)
{
    if (node->GetNumFathers() == 0)
        return "";
    AsmNode* father = node->GetFatherLink(0)->GetFather();
    return father != nullptr ? father->GetProductIdentifier() : "";
}
} // namespace

// Builds the chain of entities for one node in dependency order: master, version, the relation
// between them, for products a folder, then the file and the relations to it. Each relation needs
// the ids of its two ends, so it can only follow them. Nodes that are no PDM item get the file
// entity alone.
void OrvMDManager::CreateDefaultEntities(AsmNode* node)
{
    if (node == nullptr)
        return;
    const bool trace = TraceIsOn();
    const bool repair = GetQlnMode() == ORV_QLN_MODE_IMPORT_REPAIR;
    // Narrows the output encoding to two choices: anything other than ISO8859 is treated as UTF8.
    const OrvQLNAttrEncoding encoding = OrvQLNFile::GetQLNOutEncoding() == ORV_QLN_ATTR_ENCODING_ISO8859
                                            ? ORV_QLN_ATTR_ENCODING_ISO8859
                                            : ORV_QLN_ATTR_ENCODING_UTF8;
    if (trace)
    {
        OrvQuorel::DebugOutput(kContext, "start");
        OrvQuorel::DebugOutput(kContext, "Creating a default qln entity for node " + node->GetExternalName());
        node->DumpInfo();
        OrvQuorel::DebugOutput(kContext, std::string("will use ") + (repair ? "new" : "old") + " AsmNode extnames");
        OrvQuorel::DebugOutput(kContext, "encoding = " + std::to_string(static_cast<int>(encoding)));
    }

    EntityKeys& keys = Keys();
    const std::string fileClass = OrvQLNExportTypes::GetNodeFileType(node, 0);
    // Leaves before the first NewEntity call, so a node without a known type uses up no ids.
    if (fileClass == kUnknownFileType)
    {
        OrvQuorel::PrintSevereWarning("Cannot create default entities for >" + node->GetExternalName() +
                                      "<, fileType = " + fileClass);
        return;
    }

    const int lu = node->GetLU();
    const bool isProduct =
        AsmStructUtils::NodeIsA(node, "CATProduct", false) != 0 || AsmStructUtils::NodeIsA(node, 21) != 0;
    // The value of GetLU steers what is built: 1 to 3 is an archive with a file entity only, 4 and
    // 5 are PDM items, and 0 is a PDM item only for a component or product. A CATPart with 0
    // therefore gets just a file entity, with its UUID and program version.
    const bool isArchive = lu >= 1 && lu <= 3;
    const bool isComponent = node->IsComponent() != 0;
    const bool isPdmItem = lu == 4 || lu == 5 || (lu == 0 && (isComponent || isProduct));
    const bool isUuidDocument = lu == 0 && (isProduct || AsmStructUtils::NodeIsA(node, "CATPart", false) != 0 ||
                                            AsmStructUtils::NodeIsA(node, 22) != 0);

    const std::string partNumber = node->GetProductIdentifier();
    const std::string label = node->GetProductLabel();
    const std::string labelEn = node->GetProductLabelEn();
    const std::string productRevision = node->GetProductRevision();
    const std::string revision = OrvQLNExportUtils::GetRevFromRevSeq(productRevision);
    const std::string sequence = OrvQLNExportUtils::GetSeqFromRevSeq(productRevision);
    std::string documentName = repair ? node->GetExternalNameNew() : node->GetExternalName();
    // Starts from GetExternalName in repair mode too, so "J0originalfilename" keeps the old file
    // name while documentName already carries the new one.
    const std::string unmirrored = OrvStringTools::ReplaceSubString(node->GetExternalName(), "_TZR_MIRRORED", "");
    std::string parentPath;
    std::string folderPath;
    RelativeFolder(node, repair, parentPath, folderPath);
    std::string description = partNumber;
    // PDM items are described by their part number, other nodes by their label, or by the file
    // name without extension when the label is empty.
    if (!isPdmItem)
    {
        description = label;
        if (description.empty())
        {
            description = documentName;
            OrvFileTools::RemoveExtension(description);
        }
    }
    // Must follow the description above, whose fallback needs the node's real file name. An
    // archive with part number P1 and no label is thus described by its old name, while its
    // document is called "P1.KTVArchive".
    if (isArchive)
        documentName = partNumber + ".KTVArchive";

    OrvQLNEntity* master = node->GetQlnMasterEntity();
    OrvQLNEntity* version = node->GetQlnVersionEntity();
    if (isPdmItem)
    {
        const std::string respDomain = OrvOpt::QuorelRespDomain();
        std::string partInfo;
        {
            OrvQLNEntity* entity =
                NewEntity(OrvQLNTypeUtils::CheckNodeType(OrvQLNExportTypes::GetQlnMasterType(node, 0, partInfo), 0),
                          kMasterAttrs);
            entity->SetAttrVal(keys.nomenclature, label, encoding, false);
            entity->SetAttrVal(keys.partnumber, partNumber, encoding, false);
            entity->SetAttrVal(keys.j0nomenclature, label, encoding, false);
            entity->SetAttrValUnlessSpecial("J0respdomain", respDomain, encoding);
            entity->SetAttrValUnlessSpecial("J0shrpartnomb", partNumber, encoding);
            node->SetQlnMasterEntity(entity, 0);
            // Read back from the node because it may keep an entity it already held instead of the
            // new one. The relations below must point to the one that is really attached; version,
            // folder and file are read back for the same reason.
            master = node->GetQlnMasterEntity();
        }
        {
            OrvQLNEntity* entity = NewEntity(
                OrvQLNTypeUtils::CheckNodeType(OrvQLNExportTypes::GetQlnVersionType(node, 0), 0), kVersionAttrs);
            // An empty sequence, revision or English label leaves its attribute out altogether,
            // whereas the label, the part number and the change description are set even when
            // empty.
            if (!sequence.empty())
                entity->SetAttrVal(keys.sequence, sequence, encoding, false);
            if (!revision.empty())
                entity->SetAttrVal(keys.revision, revision, encoding, false);
            entity->SetAttrVal(keys.nomenclature, label, encoding, false);
            entity->SetAttrVal(keys.partnumber, partNumber, encoding, false);
            entity->SetAttrVal(keys.j0nomenclature, label, encoding, false);
            if (!labelEn.empty())
                entity->SetAttrVal(keys.j0nomenclature_en_us, labelEn, encoding, false);
            entity->SetAttrVal(keys.j0changedescription, "", encoding, false);
            entity->SetAttrVal(keys.j0lieferantsnr, partNumber, encoding, false);
            entity->SetAttrVal(keys.j0lieferantver, productRevision, encoding, false);
            entity->SetAttrValUnlessSpecial("J0respdomain", respDomain, encoding);
            entity->SetAttrValUnlessSpecial("J0shrpartnomb", partNumber, encoding);
            node->SetQlnVersionEntity(entity, 0);
            version = node->GetQlnVersionEntity();
        }
        {
            // Ties master to version by prefixed id and class. It takes both from the attached
            // entities, so it also fits when one of them came from the input.
            OrvQLNEntity* itemRev = NewEntity(OrvQLNTypeUtils::Qlnify("ItemRev"), kItemRevAttrs);
            itemRev->SetLeftId(master->GetPrefixedId());
            itemRev->SetRightId(version->GetPrefixedId());
            itemRev->SetLeftClass(master->GetType());
            itemRev->SetRightClass(version->GetType());
            node->SetQlnItemrevEntity(itemRev, 0);
        }
    }

    // Stays null unless the node is both a PDM item and a product; every later use is guarded by
    // withFolder.
    OrvQLNEntity* folder = nullptr;
    const bool withFolder = isPdmItem && isProduct;
    if (withFolder)
    {
        OrvQLNEntity* entity = NewEntity(OrvQLNTypeUtils::CheckNodeType("j0ProDoc", 0), kFolderAttrs);
        if (!sequence.empty())
            entity->SetAttrVal(keys.sequence, sequence, encoding, false);
        if (!revision.empty())
            entity->SetAttrVal(keys.revision, revision, encoding, false);
        entity->SetAttrVal(keys.documentdescription, OrvMDUtils::GetFolderDescription(0, partNumber, label), encoding,
                           false);
        entity->SetAttrVal(keys.j0documenttype, "j0BTBP", encoding, true);
        node->SetQlnPrimFolderEntity(entity, 0);
        folder = node->GetQlnPrimFolderEntity();
        // Links version to folder. The version is set here because withFolder implies isPdmItem,
        // whose block above has filled it.
        OrvQLNEntity* relation = CreateDefaultRelEntity(nullptr, version, folder);
        if (relation == nullptr)
        {
            AbortInternal("X");
            return;
        }
        node->SetQlnToPrimFolderEntity(relation, 0);
    }

    // A component has no file of its own, so it ends here with the master, version and folder
    // entities its kind called for, and without any relation to a file.
    if (isComponent)
    {
        if (trace)
            OrvQuorel::DebugOutput(kContext, "end");
        return;
    }

    {
        OrvQLNEntity* entity = NewEntity(OrvQLNTypeUtils::CheckNodeType(fileClass, 0), kFileAttrs);
        if (!sequence.empty())
            entity->SetAttrVal(keys.sequence, sequence, encoding, false);
        entity->SetAttrVal(keys.j0nomenclature, "document file for NX: " + documentName, encoding, false);
        entity->SetAttrVal(keys.dataitemdesc, description, encoding, false);
        entity->SetAttrVal(keys.j0dataitemproctype, OrvQLNExportTypes::GetJ0dataitemproctype(node, 0), encoding, false);
        entity->SetAttrVal(keys.parentrelativepath, parentPath, encoding, false);
        entity->SetAttrVal(keys.relativepath, folderPath + documentName, encoding, false);
        entity->SetAttrVal(keys.workingrelativepath, folderPath + documentName, encoding, false);
        AsmQLNEntities::SetArtificialAttributes(entity, partNumber, documentName);
        entity->SetAttrVal(keys.j0originalfilename, folderPath + unmirrored, encoding, false);
        if (isUuidDocument)
            entity->SetAttrVal(keys.j0catiav5uuid, node->GetDocUUID(), encoding, false);
        if (!isPdmItem && !isArchive)
            entity->SetAttrVal(keys.j0programversion, "5", encoding, true);
        if (!isPdmItem)
        {
            std::string name;
            std::string number;
            const std::string fatherPartNumber = FatherPartNumber(node);
            // A part number that splits into name and number fills both attributes. Otherwise only
            // "J0ctmodsnr" is set, to the father's part number, or to the node's own if it is
            // marked as a geometry orphan. Without a father's number neither is set, not even for
            // an orphan.
            if (OrvStringTools::SplitNameAndNumber(partNumber, name, number) != 0)
            {
                entity->SetAttrVal(keys.j0ctmodsnr, name, encoding, false);
                entity->SetAttrVal(keys.j0ctmodnumber, number, encoding, false);
            }
            else if (!fatherPartNumber.empty())
                entity->SetAttrVal(keys.j0ctmodsnr,
                                   node->HasMarker("ASM-NODE-IS-GEO-ORPHAN") != 0 ? partNumber : fatherPartNumber,
                                   encoding, false);
        }
        // The contained files are added to the new entity before it is handed to the node. The
        // kinematics pointer is tested last, so the call below cannot meet a null.
        if (OrvHooks::IsReverseActive() && AsmStructUtils::NodeIsA(node, 28) != 0 && node->GetKinematics() != nullptr)
            node->GetKinematics()->AddContainedFilesTo(entity);
        node->SetQlnFileEntity(entity, 0);
    }
    OrvQLNEntity* file = node->GetQlnFileEntity();

    // The entity is only restricted in its output, not removed: it keeps its id, and the relations
    // below can still refer to it.
    if (!OrvOpt::QuorelQlnExport() && node->HasMarker("ORV_NON_EXISTING_ROOT_PRODUCT_IN_MS") != 0)
    {
        OrvQuorel::Print("Suppress QLN entity          >" + file->GetPrefixedId() + "|" + file->GetClass() +
                         "< for *final* qln output");
        file->SetOutputActivation(ORV_QLN_OUTPUT_SUBPROCESS_ONLY);
    }

    if (isPdmItem)
    {
        if (withFolder)
        {
            OrvQLNEntity* relation = CreateDefaultRelEntity(nullptr, folder, file);
            if (relation == nullptr)
            {
                AbortInternal("XII");
                return;
            }
            node->SetQlnFolderToFileEntity(relation, 0);
        }
        OrvQLNEntity* folderToFile = node->GetQlnFolderToFileEntity();
        // The direct link from version to file is made when there is no link from folder to file,
        // or only an internal one. A folder link from another source already connects the file, so
        // no default link is added beside it.
        if (folderToFile == nullptr || folderToFile->GetSource() == ORV_QLN_SOURCE_INTERNAL)
        {
            OrvQLNEntity* relation = CreateDefaultRelEntity(nullptr, version, file);
            if (relation == nullptr)
            {
                AbortInternal("XIII");
                return;
            }
            node->SetQlnVersionToFileEntity(relation, 0);
        }
    }

    if (trace)
    {
        OrvQuorel::DebugOutput(kContext,
                               "Entity for AsmNode " + node->GetAddressText() + " after (over)write of meta data : ");
        node->DumpInfo();
        OrvQuorel::DebugOutput(kContext, "end");
    }
}

void OrvMDManager::CreateAllDefaultEntities()
{
    // Ties the stored root to this scope: the destructor clears it on every way out, an exception
    // included, so a later single call does not work with a stale pointer.
    struct RootForTheWalk
    {
        RootForTheWalk()
        {
            WalkRoot() = g_MasterAsmStruct.GetNumNodes() > 0 ? g_MasterAsmStruct.GetRootNode() : nullptr;
        }
        ~RootForTheWalk() { WalkRoot() = nullptr; }
    } rootForTheWalk;
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        // Reports progress at nodes 100, 200 and so on; i counts from zero, hence the + 1.
        if ((i + 1) % 100 == 0)
            OrvQuorel::PrintInfoForced("Creating default entity " +
                                       OrvStringTools::CounterText(i + 1, g_MasterAsmStruct.GetNumNodes()));
        // Ids are handed out in the order of this walk, so changing the order of the nodes changes
        // the ids their entities receive.
        CreateDefaultEntities(g_MasterAsmStruct.GetNode(i));
    }
}
