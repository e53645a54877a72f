/*
 * Checks and adjusts an assembly structure in separate passes, most of them one walk over mNodes.
 * Some carry names down to components or swap current and new names, some look for cycles and for
 * clashes of names or part numbers, and two rebuild parts of the structure: JT file entities
 * become wrappers, and a layer is put between parts and their fathers. The passes share the node
 * list and the pairs of current and new external names. ChangeSendtoName exchanges those pairs, so
 * a pass that compares them reads them the other way round afterwards. Clashes that would
 * overwrite a file end in an abort, doubtful data in a warning.
 */
#include "asm/AsmQLNEntities.h"
#include "asm/AsmStruct.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "asm/AsmConnector.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmNodeNXProd.h"
#include "asm/AsmNodeProdV5.h"
#include "asm/AsmStructUtils.h"
#include "asm/AsmStructInternal.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvMessageCatalogue.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOption.h"
#include "options/OrvOptionValue.h"
#include "options/OrvRunInputs.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNRunModes.h"

using namespace AsmStructInternal;

// ---------------------------------------------------------------------------
// Component names

namespace
{

// Dumps the master structure, whichever object the caller belongs to.
void DumpMasterWithLine(const std::string& line)
{
    OrvQuorel::DebugOutput("", line);
    g_MasterAsmStruct.Dump(1);
}

} // namespace

namespace
{

// Walking every path, roots and children in order, the last path that
// reaches a component decides its names: a physical sub-assembly is walked
// anew from each father that reaches it. That path is the one a walk in
// reverse order (roots and children from the last) finds first, so each node
// is reached once, its father's names final by then. An additional
// representation stops being a component where it is first reached and
// keeps the names it got there: a walk in order, before, gives those.
void PropagateFrom(AsmNode* node, std::set<AsmNode*>& reached, bool lastPath)
{
    // Done before the children are visited, so that components below this node count their level
    // from 1 again, as they do below a product.
    if (node->IsComponent() != 0 && node->IsAdditionalRep() != 0)
        node->SetIsComponent(0);
    const uint64_t count = node->GetNumChildren();
    for (uint64_t k = 0; k < count; ++k)
    {
        // The reverse walk uses the same loop with mirrored indexes: with three children, k = 0,
        // 1, 2 visits 2, 1, 0.
        AsmLink* link = node->GetChildLink(lastPath ? count - 1 - k : k);
        AsmNode* child = link != nullptr ? link->GetChild() : nullptr;
        // The first arrival decides, and a node already reached is neither renamed nor walked
        // again. As it is entered before the recursion, a loop in the links also ends here.
        if (child == nullptr || !reached.insert(child).second)
            continue;
        if (child->IsComponent() != 0)
        {
            child->SetFilename(node->GetFilename());
            // The value is a depth and not just a flag: a component directly below a product gets
            // 1, one below that component gets 2.
            child->SetIsComponent(node->IsComponent() + 1);
            child->SetExternalName(node->GetExternalName(), 0);
            child->SetExternalPath(node->GetExternalPath(), 0);
            child->SetExternalNameNew(node->GetExternalNameNew(), 0);
            child->SetExternalPathNew(node->GetExternalPathNew(), 0);
        }
        // Must follow the assignments above, as the next level copies its names from this child.
        // With components C1 and C2 nested below frame.CATProduct, C2 gets that name by way of C1.
        PropagateFrom(child, reached, lastPath);
    }
}

void PropagateFromRoots(const std::vector<AsmNode*>& roots)
{
    for (const bool lastPath : {false, true})
    {
        // Each walk needs an empty set, or the second would find all nodes reached already. Within
        // one walk the roots share it, so a sub-assembly used by two roots is handled for the
        // first that gets there.
        std::set<AsmNode*> reached;
        for (size_t k = 0; k < roots.size(); ++k)
        {
            AsmNode* root = roots[lastPath ? roots.size() - 1 - k : k];
            if (root != nullptr && reached.insert(root).second)
                PropagateFrom(root, reached, lastPath);
        }
    }
}

} // namespace

void AsmStruct::PropagateComponentNames()
{
    const bool traced = AsmStructSwitch("PropagateComponentNames");
    if (traced)
        DumpMasterWithLine("Asm in the beginning of PropagateComponentNames");
    // Takes the roots of the master structure, not of this object, and collects them first so that
    // the walk can run over them in both directions.
    std::vector<AsmNode*> roots;
    for (int i = 0; i < g_MasterAsmStruct.GetNumRootNodes(); ++i)
        roots.push_back(g_MasterAsmStruct.GetRootNode(i));
    PropagateFromRoots(roots);
    if (traced)
        DumpMasterWithLine("Asm in the end of PropagateComponentNames");
}

void AsmStruct::PropagateComponentNamesFrom(AsmNode* node)
{
    // The names of node itself stay as they are and serve as the source for the components below
    // it. Nothing happens for null.
    PropagateFromRoots({node});
}

void AsmStruct::ChangeSendtoName()
{
    // Stays empty unless the switch is set, and an empty prefix leaves the names alone in the loop
    // below. The process number, if asked for, keeps the names of parallel runs apart.
    std::string prefix;
    if (AsmStructSwitch("ChangeSendtoName"))
    {
        prefix = "orv_artificial_new_";
        if (AsmStructSwitch("ChangeSendtoNameWithPID"))
            prefix += std::to_string(OrvSystemTools::GetPID());
    }
    for (AsmNode* node : mNodes)
    {
        // Both old values are saved first, because the next two calls overwrite them and the
        // exchange would otherwise lose them.
        const std::string oldName = node->GetExternalName();
        const std::string oldPath = node->GetExternalPath();
        node->SetExternalName(node->GetExternalNameNew(), 0);
        node->SetExternalPath(node->GetExternalPathNew(), 0);
        node->SetExternalNameNew(oldName, 0);
        node->SetExternalPathNew(oldPath, 0);
        // Has to come after the exchange, so that the file names are adjusted with the new
        // external name in place.
        node->AdjustFileNames(1);
        // Added after the exchange, so the prefix lands on what was the current name before this
        // call.
        if (!prefix.empty())
            node->SetExternalNameNew(prefix + "_" + node->GetExternalNameNew(), 0);
    }
}

void AsmStruct::CheckBlankOnlyPartNumbers()
{
    // The check applies to this one mode; in the others the method does nothing.
    if (OrvHooks::GetCustMode() != 1)
        return;
    std::map<std::string, AsmNode*> seen;
    for (AsmNode* node : mNodes)
    {
        const std::string id = node->GetProductIdentifier();
        // Part numbers that differ by blanks alone share a key: A 12 and A12 both give A12.
        const std::string key = WithoutBlanks(id);
        auto found = seen.find(key);
        // Part numbers that are equal to the last character are no matter for this check;
        // CheckForIdenticalPartNumbers reports those.
        if (found != seen.end() && found->second->GetProductIdentifier() != id)
        {
            OrvQuorel::PrintSevereWarning("Found two part numbers >" + found->second->GetProductIdentifier() +
                                              "< and >" + id + "<, which only differ by blanks (files " +
                                              found->second->GetExternalName() + "," + node->GetExternalName() + ").",
                                          "This may for example cause trouble in DSDZ handling.");
        }
        // The newest node replaces the older one, so each is compared with its direct predecessor
        // of the same key. The sequence A 1, A1, A1 gives one warning, and A 1, A1, A 1 gives two.
        seen[key] = node;
    }
}

// ---------------------------------------------------------------------------
// Post-processing and the cycle check

bool AsmStruct::CheckForCycles(AsmNode* start)
{
    // Three colours over the nodes: a node met again while it is still open
    // lies on a cycle. Without a start every node is a start, so a cycle
    // that no root reaches is found as well.
    enum Colour
    {
        // On the stack, with children still to be looked at. A node not met so far has no entry in
        // the map at all.
        Open = 1,
        // Everything below has been followed without finding a cycle. Meeting such a node again
        // only means that it is used in several places: with A above B and C, and both above D, D
        // is done when C reaches it.
        Done = 2
    };
    std::unordered_map<AsmNode*, int> colour;
    std::vector<AsmNode*> starts;
    if (start != nullptr)
        starts.push_back(start);
    else
        starts = mNodes;
    for (AsmNode* first : starts)
    {
        if (first == nullptr || colour.count(first) != 0)
            continue;
        // Each entry: a node and the index of its next child link.
        std::vector<std::pair<AsmNode*, uint64_t>> stack{{first, 0}};
        colour[first] = Open;
        while (!stack.empty())
        {
            // These are references into the stack entry, so next++ below moves the stored position
            // on. They become invalid once emplace_back grows the vector and must not be used
            // after it.
            auto& [node, next] = stack.back();
            if (next >= node->GetNumChildren())
            {
                // Set before the pop, because node refers to the entry that the pop removes. A
                // node without children comes here at once.
                colour[node] = Done;
                stack.pop_back();
                continue;
            }
            // Steps to the next link before the child is looked at, so the walk carries on with
            // the following one when it returns to this node.
            AsmNode* child = node->GetChildLink(next++)->GetChild();
            if (child == nullptr)
                continue;
            auto found = colour.find(child);
            if (found == colour.end())
            {
                colour[child] = Open;
                stack.emplace_back(child, 0);
            }
            else if (found->second == Open)
            {
                *smpFileLog << OrvLogAlways << "fatal error: cyclic assembly" << std::endl;
                *smpConsoleLog << OrvLogAlways << "fatal error: cyclic assembly" << std::endl;
                // The nodes of the cycle are not recorded: the path is emptied and only the flag
                // is set. Without a cycle neither member is touched.
                mCyclePath.clear();
                mCycleFound = true;
                return true;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Rename conflicts

void AsmStruct::CheckForRenameConflicts()
{
    // New names of the non-components, each with the nodes that take it, in node order.
    std::unordered_map<std::string, std::vector<AsmNode*>> byNewName;
    // Filled completely before the check starts, as a node later in the list may take the name of
    // an earlier one. Components are left out because they can carry the names of their father and
    // would clash with it.
    for (AsmNode* node : mNodes)
        if (node->IsComponent() == 0)
            byNewName[node->GetExternalNameNew()].push_back(node);
    // The conflict of a node is looked for before its mapping is recorded, so
    // that a save-as over an original is named as such and not as an
    // ambiguous mapping.
    for (AsmNode* node : mNodes)
    {
        // For a component the search is skipped by using the end iterator; its mapping is still
        // recorded below.
        auto found = node->IsComponent() != 0 ? byNewName.end() : byNewName.find(node->GetExternalName());
        if (found != byNewName.end())
        {
            for (AsmNode* other : found->second)
            {
                // A node that keeps its own name overwrites nothing foreign. If A is to become B
                // while B is to become C, the check of B finds A and aborts, although B gets a new
                // name as well.
                if (other == node)
                    continue;
                OrvQuorel::AbortWithCode(300,
                                         "src/tgt naming conflict: SaveAs[ " + other->GetExternalName() + " => " +
                                             other->GetExternalNameNew() + " ] would overwrite the original >" +
                                             node->GetExternalName() + "<",
                                         1);
                return;
            }
        }
        // Recorded node by node, so when a conflict ends the loop, the mappings of the nodes
        // before it have already been entered.
        AsmStructUtils::AddSendtoMapping(node->GetExternalName(), node->GetExternalNameNew(), 0);
    }
}

void AsmStruct::CheckMoveToNewName(AsmNode* node)
{
    const std::string source = node->GetExternalFullPath();
    const std::string target = node->GetExternalFullPathNew();
    // An existing target is accepted only if it is the very file to be moved, for instance under
    // another spelling of its path. A new name that isn't a plain leaf name is refused without
    // looking at the disk.
    if (!IsLeafName(node->GetExternalNameNew()) ||
        (OrvFileTools::FileExists(target) != 0 && !OrvFileTools::IsSameFile(source, target)))
        OrvQuorel::AbortWithCode(300,
                                 "src/tgt naming conflict: SaveAs[ " + node->GetExternalName() + " => " +
                                     node->GetExternalNameNew() + " ] would overwrite the existing file >" + target +
                                     "<",
                                 1);
}

void AsmStruct::MoveToNewName(AsmNode* node, const std::string& context)
{
    const std::string source = node->GetExternalFullPath();
    const std::string target = node->GetExternalFullPathNew();
    // Asked again although the caller has checked the whole batch, because an earlier move of the
    // same batch may have created this target since then.
    CheckMoveToNewName(node);
    OrvQuorel::DebugOutput(context, "Moving >" + node->GetExternalName() + "< to >" + node->GetExternalNameNew() +
                                        "<, adjusting the Asm");
    // The file is copied before the node is given the new name, and this method leaves the source
    // file in place.
    OrvFileTools::OrvCopyFile(source, target, 1);
    node->SetExternalName(node->GetExternalNameNew(), 0);
}

void AsmStruct::PrepareForModelsWithUnicodeConflict()
{
    if (OrvHooks::IsReverseActive())
        return;
    std::vector<AsmNode*> models;
    for (AsmNode* node : mNodes)
    {
        const std::string name = node->GetExternalName();
        // Three conditions must hold: the model is to be renamed, its name changes when converted
        // from UTF-8, and it is a model file. A pure ASCII name comes out of the conversion
        // unchanged and so is left alone.
        if (name != node->GetExternalNameNew() && OrvStringTools::ConvertFromUTF8(name) != name &&
            AsmStructUtils::NodeIsA(node, "model", false) != 0)
            models.push_back(node);
    }
    // Every move is looked at before the first: a refused one leaves every model where it was.
    for (AsmNode* node : models)
        CheckMoveToNewName(node);
    for (AsmNode* node : models)
        MoveToNewName(node, "AsmStruct::PrepareForModelsWithUnicodeConflict");
}

void AsmStruct::AdjustLowerCaseConflicts()
{
    if (mNodes.empty())
        return;
    // Directory files by their upper-case form, in listing order.
    std::unordered_map<std::string, std::vector<std::string>> byUpper;
    // The directory is read once and indexed, so the nodes below need one lookup each instead of a
    // scan of their own.
    for (const std::string& file : OrvFolderTools::ScanDir(OrvHooks::GetWorkingDir(0), "*", 1, 1, nullptr))
        byUpper[OrvStringTools::ToUpper(file)].push_back(file);
    for (AsmNode* node : mNodes)
    {
        const std::string name = node->GetExternalName();
        // Compares without regard to case: Wheel.model in the structure finds wheel.model on disk,
        // and the node takes over the spelling of the file. A node without such a file keeps its
        // name.
        auto found = byUpper.find(OrvStringTools::ToUpper(name));
        if (found == byUpper.end())
            continue;
        for (const std::string& file : found->second)
        {
            if (file == name)
                continue;
            OrvQuorel::Output("Filename casing conflict: >" + file +
                                  "< is present on the file system, but the master structure refers to >" + name + "<",
                              "Adjust >" + name + "< to >" + file + "< in the internal master structure.",
                              ORV_OUT_WARNING);
            node->SetExternalName(file, 0);
        }
    }
}

void AsmStruct::CheckForIdenticalPartNumbers()
{
    // Products by part number; every equal pair is reported in node order.
    std::unordered_map<std::string, std::vector<size_t>> byId;
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t j = 0; j < mNodes.size(); ++j)
    {
        AsmNode* node = mNodes[j];
        // Nodes of other kinds and artificial ones may repeat a part number without a warning.
        if (AsmStructUtils::NodeIsA(node, 42) == 0 || node->IsArtificial() != 0)
            continue;
        std::vector<size_t>& same = byId[node->GetProductIdentifier()];
        // Pairs are formed with the nodes already listed, before this one joins them, so i is
        // smaller than j and no node is paired with itself. Nodes 1, 4 and 6 with one part number
        // give (1,4), (1,6) and (4,6).
        for (size_t i : same)
            pairs.emplace_back(i, j);
        same.push_back(j);
    }
    // The pairs arrive by their second node. With one part number at 0 and 5 and another at 1 and
    // 2, (1,2) comes before (0,5), and the sort turns this round.
    std::sort(pairs.begin(), pairs.end());
    for (const auto& [i, j] : pairs)
    {
        OrvQuorel::PrintSevereWarning("Detected two nodes with identical part number >" +
                                          mNodes[i]->GetProductIdentifier() + "<. Files: >" +
                                          mNodes[i]->GetExternalName() + "< and >" + mNodes[j]->GetExternalName() + "<",
                                      "You may want to check the part number sources in the log file, search for "
                                      "[Partnumber Source]");
    }
}

void AsmStruct::UnsetQlnMirrorAttributes()
{
    // The attributes are taken back only when no export runs; with an export they stay as they
    // are.
    if (OrvOpt::QuorelQlnExport())
        return;
    for (AsmNode* node : mNodes)
        AsmQLNEntities::SetOrUnsetQlnMirrorAttribute(node, 0, "");
}

// ---------------------------------------------------------------------------
// JT wrapper and JT mirror scans

void AsmStruct::ScanForJTWrapper()
{
    // Both conditions are needed: the pass changes file entities of the export and makes sense
    // only if JT files are to be instantiated as wrappers.
    if (!OrvOpt::QuorelQlnExport() || OrvOpt::QuorelJTInstantiation() != OrvOptEnum::QuorelJTInstantiation::JtAsWrapper)
        return;
    const char* context = "AsmStruct::ScanForJTWrapper";
    const bool traced = AsmStructSwitch(context);
    if (traced)
    {
        OrvQuorel::DebugOutput(context, "Asm in the beginning");
        g_MasterAsmStruct.Dump(1);
    }
    if (AsmStructSwitch(std::string("Omit") + context))
        return;
    for (int i = 0; i < GetNumNodes(); ++i)
    {
        AsmNode* node = mNodes[i];
        OrvQLNEntity* file = node->GetQlnFileEntity();
        // Besides nodes without an entity or of another kind, this passes over entities that
        // already have the target class, so a second run doesn't change them again.
        if (file == nullptr || (AsmStructUtils::NodeIsA(node, 24) == 0 && AsmStructUtils::NodeIsA(node, 25) == 0) ||
            file->GetClass() == "j0NXPrt")
            continue;
        OrvQuorel::DebugOutput(context, "'Wrapperize' the JT asm node >" + node->GetExternalName() +
                                            "< by adapting it's file entity " + file->GetPrefixedId());
        // The class is held twice, as the type of the entity and as an attribute, and both have to
        // be changed together to stay in step.
        file->SetType("j0NXPrt");
        file->SetAttrVal(OrvQLNEntity::GetInflationClassAttrName(), "j0NXPrt", ORV_QLN_ATTR_ENCODING_UTF8);
        // The path must name the wrapper instead of the JT file: wheel.jt becomes wheel_jt.prt. An
        // entity that lacks one of these attributes doesn't get it.
        for (const char* name : {"Relativepath", "Workingrelativepath"})
        {
            if (file->HasAttr(name) != 0)
            {
                file->SetAttrVal(name,
                                 OrvStringTools::ReplaceTrailingSubString(file->GetAttrVal(name), ".jt", "_jt.prt"),
                                 ORV_QLN_ATTR_ENCODING_UTF8);
            }
        }
        // These attributes are switched off and not removed, and only where the entity has them.
        for (const char* name : {"J0jtversion", "Obid", "J0objecthandle", "Nodeid"})
            if (file->HasAttr(name) != 0)
                file->SetActivationAttr(name, 0);
        AsmQLNEntities::SetArtificialAttributes(file, node->GetProductIdentifier(), node->GetExternalName());
    }
    if (traced)
    {
        OrvQuorel::DebugOutput(context, "Asm in the end");
        g_MasterAsmStruct.Dump(1);
    }
}

// ---------------------------------------------------------------------------
// Component layer

void AsmStruct::AddCompLayer()
{
    const int custMode = OrvHooks::GetCustMode();
    // Leaves the structure alone unless one of the two modes and the option come together.
    if ((custMode != 1 && custMode != 4) || !OrvOpt::QuorelBrastowMethodology())
        return;
    OrvQuorel::Print("Adding component layer. (This is done for specific scenarios only!)", "", ORV_OUT_INFO);
    // Decides what a layer is: a product with a file of its own, or a component that belongs to
    // the file of the father.
    const bool products = AsmStructSwitch("AsmStructAddCompLayerUseProds");
    const bool traced = AsmStructSwitch("AsmStructAddCompLayer");
    const int roots = GetNumRootNodes();
    if (traced)
    {
        OrvQuorel::Print("AsmStruct before AddCompLayer", "", ORV_OUT_INFO);
        Dump(1);
    }
    // Keyed by the external name of the part, so the fathers of one part share a single layer
    // instead of getting one each.
    std::map<std::string, AsmNode*> layers;
    // Fixed before the loop, as layers are appended to mNodes on the way and must not be visited
    // themselves. The nodes are reached by index because appending can move the storage of the
    // vector.
    const int count = GetNumNodes();
    for (int n = 0; n < count; ++n)
    {
        AsmNode* part = mNodes[static_cast<size_t>(n)];
        if (AsmStructUtils::NodeIsA(part, 26) == 0)
            continue;
        const std::string name = part->GetExternalName();
        const std::string id = part->GetProductIdentifier();
        // Father links to be dropped are only noted here. Removing them at once would shift the
        // indexes that the loop over j still needs.
        std::vector<uint64_t> moved;
        const uint64_t fathers = part->GetNumFathers();
        for (uint64_t j = 0; j < fathers; ++j)
        {
            AsmLink* link = part->GetFatherLink(j);
            AsmNode* father = link->GetFather();
            if (father == nullptr)
                continue;
            const std::string fatherId = father->GetProductIdentifier();
            // A part number that begins with that of the father needs no layer: AB12-01 below AB12
            // stays, X77 below AB12 gets one. Either switch forces the layer all the same.
            if (OrvStringTools::StartsWith(id, fatherId) && !AsmStructSwitch("Brastowize" + id) &&
                !AsmStructSwitch("AsmStructAddCompLayerEnforce"))
                continue;
            if (traced)
            {
                OrvQuorel::Print("Found a brastow candidate, child: " + part->GetAddressText() + " | " + name, "",
                                 ORV_OUT_INFO);
                OrvQuorel::Print("                         father: " + father->GetAddressText() + " | " +
                                     father->GetExternalName(),
                                 "", ORV_OUT_INFO);
                OrvQuorel::Print("Child ProdId >" + id + "< starts NOT with Father ProdId >" + fatherId + "<", "",
                                 ORV_OUT_INFO);
            }
            auto found = layers.find(name);
            if (found == layers.end())
            {
                auto* layer = new AsmNodeNXProd(father->GetFilename());
                AppendNode(layer);
                layer->SetIsComponent(products ? 0 : 1);
                layer->SetId((products ? "added_CP_for_" : "Component_for_") + name);
                layer->SetFilename(products ? part->GetFilename() : father->GetFilename());
                layer->SetLocalname(products ? part->GetLocalname() : father->GetLocalname());
                std::string external = father->GetExternalName();
                // A product needs a file name of its own, taken from the part number: X77 gives
                // X77.prt. If the part number is empty, the id of the layer takes its place.
                if (products)
                    external = (id.empty() ? layer->GetId() : id) + ".prt";
                layer->SetExternalName(external, 0);
                layer->SetExternalPath(products ? part->GetExternalPath() : father->GetExternalPath(), 0);
                layer->SetMetaDataEncoding(part->GetMetaDataEncoding());
                // The layer takes over the part number and the other metadata of the part, so
                // towards the father it stands for the part.
                layer->SetProductIdentifier(id);
                layer->SetProductLabel(part->GetProductLabel());
                layer->SetProductRevision(part->GetProductRevision());
                layer->SetProductDefinition(part->GetProductDefinition());
                layer->SetProductDescription(part->GetProductDescription());
                layer->SetExternalNameNew(layer->GetExternalName(), 0);
                layer->SetExternalPathNew(layer->GetExternalPath(), 0);
                if (products)
                    layer->AdjustFileNames(1);
                layers[name] = layer;
                // The link of the father is kept and only led to the layer, so the father's own
                // list of children needs no change.
                link->SetChild(layer);
                layer->AddFatherLink(link);
                auto* below = new AsmLink(layer, part, 0);
                below->SetInstanceName(name);
                layer->AddChildLink(below);
                // Puts the new link into the slot of the old one, so the number of fathers stays
                // the same and j keeps its meaning for the rest of the loop.
                part->SetFatherLink(j, below);
            }
            else
            {
                // The layer already has its link to the part, so only the father is led there.
                // With three fathers that all need the layer, slot 0 takes the link from the
                // layer, slots 1 and 2 are noted for removal, and the part ends with one father.
                link->SetChild(found->second);
                found->second->AddFatherLink(link);
                moved.push_back(j);
            }
            if (traced)
            {
                *smpFileLog << OrvLogAlways << "AsmStruct in AddCompLayer, ifthr = " << j << std::endl << std::endl;
                *smpFileLog << OrvLogAlways << "Note that these dumps are not 100% okay" << std::endl;
                *smpFileLog << OrvLogAlways << "because the deletion of node1's fathers is not yet done" << std::endl;
                Dump(1);
                *smpFileLog << OrvLogAlways << std::endl << "All the nodes " << std::endl;
                DumpNodeVec();
            }
        }
        // From the highest index down, so that each removal leaves the smaller ones valid.
        for (auto index = moved.rbegin(); index != moved.rend(); ++index)
            part->RemoveFather(static_cast<int64_t>(*index), 1);
    }
    layers.clear();
    // A new layer gets a father link in the same step and the part hangs below it, so neither
    // should turn up as a root. A different count means that a node has lost its connection
    // upwards.
    const int now = GetNumRootNodes();
    if (now != roots)
    {
        OrvQuorel::Abort("Internal error in AsmStruct::AddCompLayer - number of root nodes has changed to " +
                             std::to_string(now),
                         1);
        return;
    }
    if (traced)
    {
        OrvQuorel::Print("AsmStruct after AddCompLayer", "", ORV_OUT_INFO);
        Dump(1);
    }
}
