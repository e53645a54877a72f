// The parts of OrvMDManager that serve the QLN patch mode and need the
// assembly nodes: the dummy structure of the scanned file, the master-data
// blocks of its NX parts and the detaching of the entities before writing.
#include "masterdata/OrvMDManager.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "asm/AsmLeafCGR.h"
#include "asm/AsmLink.h"
#include "asm/AsmQLNEntities.h"
#include "asm/AsmLeafNXDrw.h"
#include "asm/AsmLeafNXPart.h"
#include "asm/AsmLeafOther.h"
#include "asm/AsmLeafV4.h"
#include "asm/AsmLeafV5.h"
#include "asm/AsmNode.h"
#include "asm/AsmNodeDrawV5.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmNodeProdV5.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "asm/OrvQLNExportTypes.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxwrapper/ORVNXPart.h"
#include "options/OrvOptionValue.h"
#include "options/OrvRunInputs.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNTypeUtils.h"

namespace
{
// DocumentPath asks for this attribute first and for kWorkFileName only when it is absent.
// Presence decides, not content: an attribute that is there but empty still keeps the fallback
// from being tried.
const std::string kOrigFileName = "J0originalfilename";
const std::string kWorkFileName = "Workingrelativepath";
const std::string kDummyTask = "creating a dummy AsmStruct for master data synch";
// Constructor text only. CreateDummyAsm sets the external name, file name, local name, id and
// product identifier before the node enters the structure.
const std::string kPlaceholder = "Dummy AsmNode";

// Either switch alone is enough to turn on the structure dumps and the extra trace output of the
// methods below.
bool PatchTracing()
{
    return OrvSystemTools::TestSwitchIsSetTo("OrvMDManager") != 0 ||
           OrvSystemTools::TestSwitchIsSetTo("ORVQLNDEBUG") != 0;
}

// The node class by the document's ending, compared case-sensitively; null
// for an NX file of no known file class.
std::unique_ptr<AsmNode> NewDummyNode(const std::string& path, OrvQLNEntity* entity)
{
    const auto EndsWith = [](const std::string& text, const char* suffix)
    { return OrvStringTools::EndsWith(text, suffix); };
    // The first matching ending wins. Because case counts, "gear.prt" reaches the NX branch while
    // "gear.PRT" matches nothing and ends as an AsmLeafOther.
    if (EndsWith(path, "CATProduct"))
        return std::make_unique<AsmNodeProdV5>(kPlaceholder, kPlaceholder);
    if (EndsWith(path, "CATPart"))
        return std::make_unique<AsmLeafV5>(kPlaceholder, kPlaceholder);
    if (EndsWith(path, "CATDrawing"))
        return std::make_unique<AsmNodeDrawV5>(kPlaceholder, kPlaceholder);
    if (EndsWith(path, "model"))
        return std::make_unique<AsmLeafV4>(kPlaceholder, kPlaceholder);
    if (EndsWith(path, "cgr"))
        return std::make_unique<AsmLeafCGR>(kPlaceholder, kPlaceholder);
    if (EndsWith(path, "prt"))
    {
        // Assemblies, parts and drawings of NX share the ending "prt", so the path cannot tell
        // them apart and the entity is asked instead.
        if (entity->IsAssemblyFile() != 0)
            return std::make_unique<AsmNodeNXProd>(kPlaceholder);
        if (entity->IsPartFile() != 0)
            return std::make_unique<AsmLeafNXPart>(kPlaceholder);
        if (entity->IsDrawingFile() != 0)
            return std::make_unique<AsmLeafNXDrw>(kPlaceholder);
        // CreateDummyAsm takes null as "no node for this entity": it warns and goes on with the
        // next one.
        return nullptr;
    }
    // An unknown ending still yields a node, so that the file entity has something to be attached
    // to.
    return std::make_unique<AsmLeafOther>(kPlaceholder, kPlaceholder);
}

// The document path of a file entity; empty when it names none.
std::string DocumentPath(OrvQLNEntity* entity)
{
    std::string path;
    if (entity->HasAttr(kOrigFileName) != 0)
        path = entity->GetOrigFileName();
    else if (entity->HasAttr(kWorkFileName) != 0)
    {
        path = entity->GetWorkFileName();
        OrvQuorel::Print("[INFOWARNING] " + kOrigFileName + " is not present within qln entity " +
                             entity->GetPrefixedId(),
                         "Using " + kWorkFileName + " = >" + path + "< for node search");
    }
    else
    {
        OrvQuorel::Output("Neither >" + kOrigFileName + "< nor >" + kWorkFileName + "< is present within qln entity " +
                              entity->GetPrefixedId(),
                          "No file will be scanned for this entity", ORV_OUT_WARNING);
        // The empty string is the signal on which CreateDummyAsm skips the entity without adding a
        // node.
        return "";
    }
    // The result is both the lookup key and the external name of a new node. Every path has to go
    // through this same call, or two entities naming one document might not meet on the same node.
    return OrvSystemTools::GetUniquePath(path, 0);
}

// Document paths come from the QLN file: only a relative name inside the
// working folder becomes a node (and later a file the run opens).
bool IsPlainRelativePath(const std::string& path)
{
    // Both slash kinds count as separators here and in the loop below, whatever the platform.
    if (path.empty() || path.front() == '/' || path.front() == '\\')
        return false;
    size_t start = 0;
    for (;;)
    {
        const size_t end = path.find_first_of("/\\", start);
        // Only a whole segment equal to ".." refuses the path. In "sub/../a.prt" the first pass
        // compares "sub" (start 0, end 3), the second compares ".." (start 4, end 6) and returns
        // false. "a..b.prt" passes, as its single segment is longer than the two dots.
        if (path.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
            return false;
        if (end == std::string::npos)
            return true;
        // After a trailing separator start equals the length of the path. That is still a valid
        // position for compare, which sees an empty segment, and the loop then ends with true.
        start = end + 1;
    }
}

// Decides in CreateDummyAsm which nodes get the full chain of entities, and in CheckAttachments
// which nodes must have it. Both use this one test so that no node is held to a chain it was never
// meant to get.
bool PatchIsProductNode(AsmNode* node)
{
    return (AsmStructUtils::NodeIsA(node, "CATProduct", true) != 0 || AsmStructUtils::NodeIsA(node, 21) != 0) &&
           node->GetLU() == 0;
}
} // namespace

// Gives each usable file entity a node, found by path or newly made, and attaches the entity to
// it. The return value is that of CheckAttachments, 0 or 1. Entities skipped for lack of a path, a
// refused path or an unknown NX class leave no node behind and so do not change the result by
// themselves.
int OrvMDManager::CreateDummyAsm(const std::vector<OrvQLNEntity*>& entities)
{
    const char* const context = "OrvMDManager::CreateDummyAsm";
    OrvQuorel::DebugOutput(context, "Begin    " + kDummyTask);
    if (PatchTracing())
        g_MasterAsmStruct.Dump(1);
    const std::string inFileDir = OrvRunInputs::InFileDir();
    // Nodes by external name, the first of a name winning as in a search in
    // node order: one look per file entity instead of a walk over all nodes.
    std::unordered_map<std::string, AsmNode*> byName;
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
        byName.emplace(g_MasterAsmStruct.GetNode(i)->GetExternalName(), g_MasterAsmStruct.GetNode(i));
    int created = 0;
    for (OrvQLNEntity* entity : entities)
    {
        if (entity == nullptr)
            OrvQuorel::Abort("Internal error in CreateDummyAsm()", 1);
        // Folder, version and master entities are passed over here. AttachProductEntities reaches
        // them from the file entity through its fathers, which is why it is given the whole list.
        if (entity->IsFile() == 0)
            continue;
        const std::string path = DocumentPath(entity);
        if (path.empty())
            continue;
        if (!IsPlainRelativePath(path))
        {
            OrvQuorel::PrintSevereWarning("Refused the document path >" + path + "< of qln entity " +
                                              entity->GetPrefixedId(),
                                          "Only relative names inside the working folder become nodes");
            continue;
        }
        AsmNode* node = nullptr;
        const auto found = byName.find(path);
        if (found != byName.end())
        {
            // A second file entity with the same path arrives here too and goes through the same
            // attach step on the shared node.
            node = found->second;
            OrvQuorel::Output("CreateDummyAsm - found an already existing AsmNode : " + node->GetExternalName(), "",
                              ORV_OUT_WARNING);
        }
        else
        {
            std::unique_ptr<AsmNode> fresh = NewDummyNode(path, entity);
            if (fresh == nullptr)
            {
                OrvQuorel::Output("NULL AsmNode while " + kDummyTask, "", ORV_OUT_WARNING);
                continue;
            }
            // For "sub/gear.prt" the base is "gear", used as id and product identifier. External
            // and local name keep "sub/gear.prt", and the file name becomes "sub/gear.stp".
            std::string base = OrvFileTools::GetFileName(path);
            OrvFileTools::RemoveExtension(base);
            fresh->SetExternalName(path, 0);
            fresh->SetExternalPath(inFileDir, 0);
            fresh->SetFilename(OrvFileTools::ReplaceExtension(path, "stp"));
            fresh->SetLocalname(path);
            fresh->SetId(base);
            fresh->SetProductIdentifier(base);
            // The plain pointer has to be taken before release(), which empties the unique_ptr and
            // leaves the node to the structure.
            node = fresh.get();
            g_MasterAsmStruct.AppendNode(fresh.release());
            // Without this entry a later entity with the same path would get a second node.
            byName.emplace(path, node);
            // Counts new nodes only, so the message comes at 50, 100 and so on, and reused nodes
            // do not move it.
            if (++created % 50 == 0)
                OrvQuorel::PrintInfoForced("Finished setting up the first " +
                                           OrvStringTools::FillUp(std::to_string(created), 3, true, ' ') +
                                           " assembly nodes");
        }
        // A broken chain ends the walk; its severe warning and the check
        // below report what is left unattached.
        if (PatchIsProductNode(node))
        {
            if (AttachProductEntities(node, entity, entities) != 0)
                break;
        }
        else
            node->SetQlnFileEntity(entity, 0);
    }
    // Runs after a broken chain as well, and looks at all nodes of the structure, including those
    // that were there before this call.
    const int result = CheckAttachments();
    OrvQuorel::DebugOutput(context, "Finished " + kDummyTask);
    if (PatchTracing())
        g_MasterAsmStruct.Dump(1);
    return result;
}

// Climbs from the file entity to its version, then to the master and the itemrev entity, storing
// each on the node as it is found. It returns 1 as soon as a needed link is missing, and 1 makes
// CreateDummyAsm stop its loop. Nothing is undone in that case: entities set before the gap stay
// on the node.
int OrvMDManager::AttachProductEntities(AsmNode* node, OrvQLNEntity* fileEntity,
                                        const std::vector<OrvQLNEntity*>& entities)
{
    if (node == nullptr || fileEntity == nullptr)
        return 1;
    OrvQuorel::Print("Start    attaching the qln entities to the product AsmNode : " + node->GetExternalName());
    if (node->IsComponent() != 0)
    {
        OrvQuorel::Output("Called AttachProductEntities for a component node " + node->GetAddressText(), "",
                          ORV_OUT_WARNING);
        return 1;
    }
    if (PatchTracing())
        g_MasterAsmStruct.Dump(1);
    node->SetQlnFileEntity(fileEntity, 0);
    OrvQLNEntity* version = nullptr;
    // In mode 1 the way leads from file to folder to version, and the folder is stored too. In
    // every other mode the version is looked up as the direct father of the file.
    if (GetQlnFolderWriteMode() == 1)
    {
        // Starts as null because the pointer left after the search is the only thing tested; the
        // same holds for version, master and itemRev.
        OrvQLNEntity* folder = nullptr;
        fileEntity->GetUniqueFatherEntity(entities, ORV_QLN_CAT_REL_FOLDER_TO_FILE, &folder);
        if (folder == nullptr)
        {
            OrvQuorel::PrintSevereWarning("Free-floating qln file entity " + fileEntity->GetId());
            return 1;
        }
        node->SetQlnPrimFolderEntity(folder, 0);
        folder->GetUniqueFatherEntity(entities, ORV_QLN_CAT_REL_VERSION_TO_FOLDER, &version);
        if (version == nullptr)
        {
            OrvQuorel::PrintSevereWarning("Free-floating qln folder entity " + folder->GetId());
            return 1;
        }
    }
    else
    {
        fileEntity->GetUniqueFatherEntity(entities, ORV_QLN_CAT_REL_VERSION_TO_FILE, &version);
        if (version == nullptr)
        {
            OrvQuorel::PrintSevereWarning("Free-floating qln file entity " + fileEntity->GetId());
            return 1;
        }
    }
    node->SetQlnVersionEntity(version, 0);
    OrvQLNEntity* master = nullptr;
    version->GetUniqueFatherEntity(entities, ORV_QLN_CAT_REL_MASTER_TO_VERSION, &master);
    // A missing master is only warned about and the climb goes on, so the method can still return
    // 0. CheckAttachments then counts the gap as an error.
    if (master != nullptr)
        node->SetQlnMasterEntity(master, 0);
    else
        OrvQuorel::PrintSevereWarning("Free-floating qln version entity " + version->GetId());
    OrvQLNEntity* itemRev = nullptr;
    // Uses the same relation category as the master search, but through GetUniqueFatherRelEntity,
    // and the result is kept as the itemrev entity. Unlike a missing master, its absence ends the
    // method with 1.
    version->GetUniqueFatherRelEntity(entities, ORV_QLN_CAT_REL_MASTER_TO_VERSION, &itemRev);
    if (itemRev == nullptr)
    {
        OrvQuorel::PrintSevereWarning("Free-floating qln version entity (no itemrev father) " + version->GetId());
        return 1;
    }
    node->SetQlnItemrevEntity(itemRev, 0);
    return 0;
}

// Checks the outcome of the attaching. A missing file entity is only reported, whereas a product
// node without master, version or required folder entity raises the error count. The itemrev
// entity is not checked here; AttachProductEntities warns about that one itself.
int OrvMDManager::CheckAttachments()
{
    int errors = 0;
    const auto Report = [](AsmNode* node, const std::string& text)
    {
        OrvQuorel::Print(text + node->GetExternalName());
        node->DumpInfo();
    };
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        // Components are left out, just as AttachProductEntities refuses to equip them.
        if (node->IsComponent() != 0)
            continue;
        if (node->GetQlnFileEntity() == nullptr)
        {
            OrvQuorel::Print("[INFOWARNING] A node of the internal AsmStruct does not have an attached Qln file "
                             "entity : " +
                             node->GetExternalName() + "/" + node->GetAddressText());
            node->DumpInfo();
        }
        if (!PatchIsProductNode(node))
            continue;
        const std::string prefix = "[INFOWARNING] A product node of the internal AsmStruct does not have an attached "
                                   "Qln ";
        if (node->GetQlnMasterEntity() == nullptr)
        {
            Report(node, prefix + "master entity : ");
            ++errors;
        }
        if (node->GetQlnVersionEntity() == nullptr)
        {
            Report(node, prefix + "version entity : ");
            ++errors;
        }
        // A folder is demanded in mode 1 only, since AttachProductEntities stores none in the
        // other modes.
        if (GetQlnFolderWriteMode() == 1 && node->GetQlnPrimFolderEntity() == nullptr)
        {
            Report(node, prefix + "folder entity : ");
            ++errors;
        }
    }
    // The count is reduced to a flag: a single product node lacking both master and version makes
    // it 2, yet the caller gets 1.
    if (errors == 0)
        return 0;
    OrvQuorel::Output("CheckAttachments : error != 0, this is the asm: ", "", ORV_OUT_WARNING);
    g_MasterAsmStruct.Dump(1);
    return 1;
}

// Makes one new QLN entity for each NX product, and for each geometry part if the option asks for
// it, fills it from the part's attributes and hangs it on the node as its V5 file entity.
void OrvMDManager::ReadPRTFtrExt(AsmStruct* asmStruct)
{
    const char* const context = "OrvMDManager::ReadPRTFtrExt";
    const std::string what = "master/drw/dsdz";
    if (asmStruct == nullptr)
        return;
    if (PatchTracing())
        OrvQuorel::DebugOutput(context,
                               "Start    reading NX " + what + " data , and writing to the internal AsmStruct");
    using Parsing = OrvOptEnum::QuorelMDParsing;
    const Parsing parsing = OrvOpt::QuorelMDParsing();
    if (parsing == Parsing::None)
    {
        OrvQuorel::DebugOutput(context, "Do not scan NX " + what + " data as per option QuorelMDParsing = >" +
                                            OrvOpt::Text(OrvOptId::QuorelMDParsing) + "<");
        return;
    }
    // Every setting other than None and All means products only.
    const bool withParts = parsing == Parsing::All;
    // Taken once, because addDrawingInfo can add drawing nodes while the loop runs; the loop still
    // ends at the count found at the start.
    const int count = asmStruct->GetNumNodes();
    for (int i = 0; i < count; ++i)
    {
        // Progress counts the nodes looked at, including those the tests below skip. An empty
        // structure gets no start message, only the closing one.
        if (i == 0)
            OrvQuorel::PrintInfoForced("Start    scanning all " +
                                       std::string(withParts ? "Products/Parts" : "Products") + " for " + what +
                                       " data");
        else if (i % 50 == 0)
            OrvQuorel::PrintInfoForced("Finished scanning  the first " +
                                       OrvStringTools::FillUp(std::to_string(i), 3, true, ' ') +
                                       " nodes for master/drwg/dsdz data");
        AsmNode* node = asmStruct->GetNode(i);
        if (AsmStructUtils::NodeIsA(node, 20) == 0 || node->HasMarker("ASM-NODE-IS-COLLECTOR") != 0)
            continue;
        // A node without an NX part leaves both flags false and is skipped. Product is asked
        // first, so a part that answers yes to both questions is treated as a product.
        ORVNXPart* part = node->GetNXPart();
        const bool product = part != nullptr && part->IsProduct() != 0;
        const bool geometry = part != nullptr && !product && part->IsPart() != 0;
        if (!product && !(geometry && withParts))
            continue;
        if (PatchTracing())
            OrvQuorel::DebugOutput(context, "for node : " + node->GetExternalName());
        // The entity held so far belongs to the QLN file or to whoever made
        // it: it is only let go here, never destroyed.
        if (OrvQLNEntity* held = node->GetQlnV5FileEntity())
        {
            OrvQuorel::Output("Node already has an entity attached, overwrite it :", "", ORV_OUT_WARNING);
            held->Dump(nullptr, "");
        }
        const std::string type = OrvQLNTypeUtils::GetQlnNodeTypeForExt(
            OrvFileTools::GetExtension(node->GetExternalName()), product ? 21 : 22);
        OrvQLNFile* file = OrvQLNFile::GetInstance();
        // The QLN file takes over the ownership through the unique_ptr; the node later gets a
        // plain pointer to the same entity.
        OrvQLNEntity* entity =
            file->AdoptEntity(std::make_unique<OrvQLNEntity>(OrvQLNTypeUtils::Qlnify(type), ORV_QLN_SOURCE_INTERNAL));
        // Only products carry the master-data block; a geometry part selected
        // by "All" gets its entity without block values instead of ending
        // the run.
        if (!product)
            OrvQuorel::DebugOutput(context, "No master data block on the geometry part " + node->GetExternalName());
        // The conditional yields a map value in both cases, and the range-for keeps it alive until
        // the loop ends. For a geometry part the map is empty and no attribute is set.
        for (const auto& [name, value] : product ? GetPRTMDData(part, 1) : std::map<std::string, std::string>())
            entity->SetAttrVal(name, value, ORV_QLN_ATTR_ENCODING_UTF8);
        // The title-block text goes beside the product as a file of its own.
        if (product && part->HasAttribute("RUR_TableData") != 0)
        {
            const std::string tbsv = OrvStringTools::ConvertFromUTF8(part->GetAttributeAsString("RUR_TableData"));
            // The callback is optional and has to be tested before the call. The text is handed
            // over converted from UTF-8.
            if (!tbsv.empty() && Properties().addTbsvToProduct)
                Properties().addTbsvToProduct(node, tbsv);
        }
        // The title-block data of the product's drawing become a drawing
        // node below the product.
        if (product && Properties().addDrawingInfo)
        {
            // The callback was tested first, so the part is not asked for this text when nobody
            // takes it.
            const std::string tbsv = GetPRTProductFtrExtString(part, "NXFTREXT_STYLE_TBSVDATA");
            if (!tbsv.empty())
                Properties().addDrawingInfo(node, OrvStringTools::ConvertFromUTF8(tbsv));
        }
        if (product && part->HasAttribute("j0CPRevText") != 0)
        {
            // Stored as it was read and marked as UTF-8, unlike the title-block texts, which are
            // converted before they are passed on.
            const std::string revision = part->GetAttributeAsString("j0CPRevText");
            if (!revision.empty())
                entity->SetAttrVal("j0CPRevText", revision, ORV_QLN_ATTR_ENCODING_UTF8);
        }
        // Attached last, so both callbacks above run while the node still holds its former V5 file
        // entity, if it had one.
        node->SetQlnV5FileEntity(entity, 1);
    }
    OrvQuorel::PrintInfoForced("Finished scanning all PRTs for master data");
}

// Empties all seven entity slots of every node. CreateDefaultRelEntity takes the ends of a link's
// relation from these slots, so such relations have to be made before this call. CheckAttachments
// would likewise report every product node afterwards.
void OrvMDManager::DetachFromAsm()
{
    const char* const context = "OrvMDManager::DetachFromAsm";
    OrvQuorel::DebugOutput(context, "Start    detaching the qln entities from the Asm");
    if (PatchTracing())
        g_MasterAsmStruct.Dump(1);
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        node->SetQlnMasterEntity(nullptr, 1);
        node->SetQlnVersionEntity(nullptr, 1);
        node->SetQlnItemrevEntity(nullptr, 1);
        node->SetQlnPrimFolderEntity(nullptr, 1);
        node->SetQlnSecFolderEntity(nullptr, 1);
        node->SetQlnFileEntity(nullptr, 1);
        node->SetQlnV5FileEntity(nullptr, 1);
    }
    OrvQuorel::DebugOutput(context, "Finished detaching the qln entities to the Asm");
    if (PatchTracing())
        g_MasterAsmStruct.Dump(1);
}

// Equips the child of a link with its entities and then adds the relation to its father. It
// returns 1 when there is no child or no relation could be made. A missing file entity or
// Relativepath is only warned about at that point.
int OrvMDManager::AddAddtlEntitiesForChild(AsmLink* link)
{
    const char* const context = "OrvMDManager::AddAddtlEntitiesForChild";
    AsmNode* child = link != nullptr ? link->GetChild() : nullptr;
    if (child == nullptr)
    {
        OrvQuorel::PrintSevereWarning(std::string("Internal error in ") + context, "No child node to equip");
        return 1;
    }
    // Has to come first: the file entity read next and the relation made further down both depend
    // on what is attached to the child.
    CreateDefaultEntities(child);
    OrvQLNEntity* file = child->GetQlnFileEntity();
    if (file == nullptr)
        OrvQuorel::PrintSevereWarning(std::string("Internal error in ") + context,
                                      "File entity for >" + child->GetExternalName() + "< is missing");
    else if (file->HasAttr("Relativepath") != 0)
        file->SetAttrVal("Workingrelativepath", file->GetAttrVal("Relativepath"), ORV_QLN_ATTR_ENCODING_UTF8);
    else
        // No placeholder text as a path: the working path stays as it was.
        OrvQuorel::PrintSevereWarning(std::string("Internal error in ") + context,
                                      "File entity for >" + child->GetExternalName() + "< has no Relativepath");
    AsmQLNEntities::AddAddtlEntities(child);
    // With a link given, both ends come from its father and child, so the two null arguments are
    // not needed. A product child is joined by its master entity to the father's version; any
    // other child by its file entity to the father's folder or, without a folder, to the father's
    // version.
    OrvQLNEntity* relation = CreateDefaultRelEntity(link, nullptr, nullptr);
    if (relation == nullptr)
    {
        OrvQuorel::PrintSevereWarning(std::string("Internal error in ") + context,
                                      "Relation entity for >" + child->GetExternalName() + "< will be missing");
        // What was already made for the child stays in place; only the relation is absent.
        return 1;
    }
    OrvQLNFile::GetInstance()->AddAddtlEntity(relation);
    return 0;
}

// Adds the root node and its relations to the QLN file, but only if the export type wants it and
// the root's file exists on disk. Otherwise nothing is marked or added.
void OrvMDManager::AddArtRootToQln()
{
    if (!OrvQLNExportTypes::IsArtRootInQln())
        return;
    AsmNode* root = g_MasterAsmStruct.GetRootNode();
    const std::string path = root->GetExternalFullPath();
    if (OrvFileTools::FileExists(path) == 0)
    {
        OrvQuorel::PrintSevereWarning("Artificial root file does not exist : " + path);
        return;
    }
    OrvQuorel::Print("Let the artificial root node be part of the written qln file");
    root->SetIsNewFile(1);
    AsmQLNEntities::AddAddtlEntities(root);
    OrvQLNFile* file = OrvQLNFile::GetInstance();
    // Makes one relation per child link, with the root as the left end. The entities of the
    // children are not created here, so they must be attached already when this runs.
    for (uint64_t i = 0; i < root->GetNumChildren(); ++i)
        file->AddAddtlEntity(CreateDefaultRelEntity(root->GetChildLink(i), nullptr, nullptr));
}
