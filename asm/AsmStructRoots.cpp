/*
 * Keeps track of which nodes are roots, manages the artificial root held in s_ArtificialRoot, and
 * walks down from a node to take out files that cannot be processed. HandleRootLUProducts drives
 * that walk: it calls RemoveUnsupportedChildren for each node, which in one customer mode lets
 * MorphToProduct decide between keeping, renaming and removing. Discards go through
 * g_MasterAsmStruct, and its mDiscarded list tells the walk which pending nodes are gone.
 * BeginRootLUScan has to fill the visited map before the walk.
 */
#include "asm/AsmQLNEntities.h"
#include "asm/AsmStruct.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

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
// Original and artificial roots

void AsmStruct::MarkOrigRoots()
{
    // Once an artificial root exists, the real roots have it as their father and would lose their
    // mark in the loop below, so the flags are left as they are.
    if (g_MasterAsmStruct.HasArtificialRoot() != 0)
        return;
    const int subProcMode = OrvOpt::QuorelSubProcMode() == 0 ? 1 : OrvOpt::QuorelSubProcMode();
    if (subProcMode == 6 || subProcMode == 8)
    {
        // In these two modes the structure may already come with an artificial root, recognized by
        // its product identifier. Its direct children are then the original roots; flags of deeper
        // nodes are not touched.
        AsmNode* root = GetRootNode();
        if (root != nullptr && root->GetProductIdentifier() == kArtificialBase)
        {
            MarkArtificialRoot();
            for (uint64_t i = 0; i < root->GetNumChildren(); ++i)
                root->GetChildLink(i)->GetChild()->SetOrigRoot(1);
            return;
        }
    }
    // Writes 0 as well as 1, so marks from an earlier call do not survive.
    for (AsmNode* node : mNodes)
        node->SetOrigRoot(node->GetNumFathers() == 0 ? 1 : 0);
}

void AsmStruct::MarkArtificialRoot()
{
    // Takes whatever GetRootNode returns, including null, which also wipes a root remembered
    // before.
    s_ArtificialRoot = GetRootNode();
    if (s_ArtificialRoot != nullptr)
        s_ArtificialRoot->SetIsArtificial(1);
    else
        OrvQuorel::Output("MarkArtificialRoot - root is NULL", "", ORV_OUT_WARNING);
}

// The answer rests on the remembered pointer alone. A structure with several roots, or with
// another root than the remembered one, is warned about and dumped, yet the result is still 1.
int AsmStruct::HasArtificialRoot()
{
    if (s_ArtificialRoot == nullptr)
        return 0;
    if (GetNumRootNodes() != 1)
    {
        OrvQuorel::PrintSevereWarning("Internal AsmStruct has an artificial root, but more than one roots", "");
        Dump(1);
    }
    else if (GetFirstRootNode() != s_ArtificialRoot)
    {
        OrvQuorel::PrintSevereWarning("Internal AsmStruct has an artificial root, but it is not really the root", "");
        Dump(1);
    }
    return 1;
}

void AsmStruct::DeleteArtificialRoot()
{
    const char* context = "AsmStruct::DeleteArtificialRoot";
    const bool trace = AsmStructSwitch("DeleteArtificialRoot");
    AsmNode* node = s_ArtificialRoot;
    // Without a remembered pointer, a single root is accepted as artificial by its file name, the
    // base name plus ".prt".
    if (node == nullptr && g_MasterAsmStruct.GetNumRootNodes() == 1)
    {
        AsmNode* root = g_MasterAsmStruct.GetRootNode();
        if (root != nullptr && root->GetExternalName() == std::string(kArtificialBase) + ".prt")
            node = root;
    }
    if (node == nullptr)
    {
        OrvQuorel::DebugOutput(context, "No artificial root is present...");
        return;
    }
    OrvQuorel::DebugOutput(context, "An artificial root is present, deleting...");
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "Asm before DeleteArtificialRoot");
        g_MasterAsmStruct.Dump(1);
    }
    g_MasterAsmStruct.DiscardNode(node);
    // Has to be cleared with the discard, or HasArtificialRoot would go on answering 1 for a node
    // no longer in the structure.
    s_ArtificialRoot = nullptr;
    if (trace)
    {
        OrvQuorel::DebugOutput(context, "Asm after DeleteArtificialRoot");
        g_MasterAsmStruct.Dump(1);
    }
}

namespace
{

// A spreadsheet that parts read: told by its file's class, else by its suffix.
bool IsDesignTable(AsmNode* node)
{
    // The class decides as soon as there is a file entity: a spreadsheet whose entity has another
    // class is not a design table, whatever its suffix.
    if (OrvQLNEntity* file = node->GetQlnFileEntity())
        return file->GetClass() == "j0NXDt";
    return OrvFileTools::IsXLSFile(node->GetExternalName()) != 0;
}

} // namespace

// Walks the children from last to first and discards those with an unsupported suffix, unless they
// have children or are components. Returns the number of discarded nodes, which can include the
// given node itself, so a caller has to check that it is still there.
int AsmStruct::RemoveUnsupportedChildren(AsmNode* node)
{
    if (node == nullptr)
        return 0;
    const bool xpdm = OrvHooks::GetCustMode() == 7;
    const bool titleBlocksPending = OrvOpt::QuorelQlnExport();
    const bool renames = OrvOpt::QuorelActivateSendTo();
    int removed = 0;
    for (int64_t i = static_cast<int64_t>(node->GetNumChildren()) - 1; i >= 0; --i)
    {
        // A discard can take several links with it if the child hangs here more than once. With
        // five links and the child at 2, 3 and 4, two links remain; the step down gives 3, which
        // is cut back to 1.
        i = std::min<int64_t>(i, static_cast<int64_t>(node->GetNumChildren()) - 1);
        if (i < 0)
            break;
        AsmNode* child = node->GetChildLink(static_cast<uint64_t>(i))->GetChild();
        if (HasSupportedSuffix(child))
            continue;
        const std::string suffix = SuffixOf(child);
        // A title-block file of a Quellin export still has to hand its text to
        // its product; the import takes it out once that is done.
        if (titleBlocksPending && child->GetQlnClass() == kTitleBlockFileClass)
            continue;
        // Removal is the default. In customer mode 7 it is turned round: the child stays unless
        // MorphToProduct asks for its removal.
        int remove = 1;
        if (xpdm)
        {
            remove = 0;
            MorphToProduct(child, remove);
        }
        // Overrules both verdicts, since discarding such a node would tear out structure and not
        // just a file.
        if (child->GetNumChildren() > 0 || child->IsComponent() != 0)
            remove = 0;
        if (remove != 0)
        {
            // The messages read the child's names and have to come before the discard.
            OrvQuorel::DebugOutput("", "Node with extname >" + child->GetExternalName() +
                                           "< has an unsupported type (suffix = " + suffix +
                                           ") and gets removed from the processing list");
            // The user asked for this file's new name and does not get it.
            if (renames && child->GetExternalNameNew() != child->GetExternalName())
                OrvQuorel::Output(std::string(IsDesignTable(child) ? "The design table >" : "The file >") +
                                      child->GetExternalName() + "< is not renamed to >" + child->GetExternalNameNew() +
                                      "<: files of its type (suffix = " + suffix + ") are not processed",
                                  "", ORV_OUT_WARNING);
            g_MasterAsmStruct.DiscardNode(child);
            ++removed;
        }
    }
    // A root is nobody's child and would not be examined by the loop above, so it is treated here.
    if (xpdm && node->GetNumFathers() == 0)
    {
        int remove = 0;
        MorphToProduct(node, remove);
        if (remove != 0)
        {
            OrvQuorel::DebugOutput("", "Node with extname >" + node->GetExternalName() +
                                           "< has an unsupported type and gets removed from the processing list");
            g_MasterAsmStruct.DiscardNode(node);
            ++removed;
        }
    }
    return removed;
}

void AsmStruct::HandleRootLUProducts(AsmNode* node, int flag)
{
    // Each node is entered once per pass, so shared sub-assemblies and
    // cycles cost no more than the node count.
    std::unordered_set<AsmNode*> entered;
    // An explicit stack in place of recursion, so deep structures do not use up the call stack. A
    // node may be pushed by several fathers; entered sorts that out when it is popped.
    std::vector<AsmNode*> pending;
    if (node != nullptr)
        pending.push_back(node);
    // Nodes this pass took out of the master structure.
    std::unordered_set<AsmNode*> removed;
    // Starts at the present end of the list, so discards made before this pass are not taken for
    // its own.
    size_t seenDiscarded = g_MasterAsmStruct.mDiscarded.size();
    // Copies only the entries added since the last call, which keeps repeated questions cheap. The
    // pointers are just compared, so a discarded node can be asked about.
    auto isRemoved = [&](AsmNode* candidate)
    {
        for (; seenDiscarded < g_MasterAsmStruct.mDiscarded.size(); ++seenDiscarded)
            removed.insert(g_MasterAsmStruct.mDiscarded[seenDiscarded]);
        return removed.count(candidate) != 0;
    };
    while (!pending.empty())
    {
        AsmNode* father = pending.back();
        pending.pop_back();
        if (!entered.insert(father).second)
            continue;
        // A node removed below another father is no longer in the structure.
        if (isRemoved(father))
            continue;
        // Set before the children are handled. A node with this mark no longer hands its file data
        // to a father further down.
        gAsmStructStatics.visitedNodeMap[father->GetId()] = 1;
        RemoveUnsupportedChildren(father);
        // Asked again because RemoveUnsupportedChildren can discard the node it was given.
        if (isRemoved(father))
            continue;
        for (bool again = true; again;)
        {
            again = false;
            for (AsmNode* child : DistinctChildren(father))
            {
                // A removal below one child may also have taken a node out of the list being
                // walked, so the list is fetched anew until a round removes nothing.
                if (RemoveUnsupportedChildren(child) > 0)
                {
                    again = true;
                    break;
                }
            }
        }
        if (flag == 1 && father->GetNumChildren() > 0)
        {
            int luCount = 0;
            int ktvCount = 0;
            std::string luId;
            std::string ktvId;
            for (uint64_t i = 0; i < father->GetNumChildren(); ++i)
            {
                AsmNode* child = father->GetChildLink(i)->GetChild();
                // The abort comes with the second hit only, so further ones do not repeat it. The
                // id is used below to tell this child from its siblings.
                if (child->GetLU() == 1)
                {
                    ++luCount;
                    luId = child->GetId();
                    if (luCount == 2)
                    {
                        OrvQuorel::Abort("Found more than one (old) root LU product within SNR " +
                                             father->GetProductIdentifier(),
                                         1);
                    }
                }
                if (child->IsKTV() != 0)
                {
                    ++ktvCount;
                    ktvId = child->GetId();
                    if (ktvCount == 2)
                    {
                        OrvQuorel::AbortWithCode(
                            261, "Found more than one root KTV product within SNR " + father->GetProductIdentifier(),
                            1);
                    }
                }
            }
            for (int64_t i = static_cast<int64_t>(father->GetNumChildren()) - 1; i >= 0; --i)
            {
                // The same cut-back as in RemoveUnsupportedChildren, as a discard can shorten the
                // list by more than one link.
                i = std::min<int64_t>(i, static_cast<int64_t>(father->GetNumChildren()) - 1);
                if (i < 0)
                    break;
                AsmLink* link = father->GetChildLink(static_cast<uint64_t>(i));
                AsmNode* child = link->GetChild();
                const std::string id = child->GetId();
                // With exactly one LU child, its childless siblings go, except for the KTV child
                // and drawings. For the takeover in the next branch this leaves only the KTV
                // child; without an LU child, any childless child that meets the conditions
                // qualifies.
                if (luCount == 1 && id != luId && id != ktvId && SuffixOf(child) != "CATDrawing" &&
                    child->GetNumChildren() == 0)
                {
                    LogAlways("@@ WARNING : node within LU extent gets removed, extname = " + child->GetExternalName());
                    g_MasterAsmStruct.DiscardNode(child);
                }
                else if (AsmStructUtils::NodeIsA(child, 21) != 0 && child->GetExternalName() != "/NULL" &&
                         child->GetNumChildren() == 0 && gAsmStructStatics.visitedNodeMap[id] != 1 &&
                         (luCount == 0 || (luCount == 1 && id == ktvId)))
                {
                    // The father takes over the child's file: names, paths, suppression,
                    // attributes and markers. All of it, including the entity of the link, has to
                    // be copied before the child is discarded.
                    father->SetExternalName(child->GetExternalName(), 0);
                    father->SetExternalPath(child->GetExternalPath(), 0);
                    father->SetExternalNameNew(child->GetExternalNameNew(), 0);
                    father->SetExternalPathNew(child->GetExternalPathNew(), 0);
                    father->AdjustFileNames(1);
                    father->SetSuppressed(child->IsSuppressed());
                    father->CopyMetaAttributes(*child);
                    // An entity the father already has takes precedence over the child's.
                    if (father->GetQlnFileEntity() == nullptr)
                        father->SetQlnFileEntity(child->GetQlnFileEntity(), 0);
                    father->SetQlnFolderToFileEntity(link->GetQlnEntity(), 1);
                    father->CopyMarkers(*child);
                    father->SynchExtNamesWProdId();
                    g_MasterAsmStruct.DiscardNode(child);
                }
            }
        }
        // Fetched only now, so children removed above are not pushed.
        std::vector<AsmNode*> children = DistinctChildren(father);
        // Children are descended from the last; the stack takes them in that order.
        for (AsmNode* child : children)
            pending.push_back(child);
    }
}

// Decides by suffix what becomes of a node. If the suffix is in neither option, remove keeps the
// value the caller gave it; both callers start with 0, which means the node stays.
void AsmStruct::MorphToProduct(AsmNode* node, int& remove)
{
    if (node == nullptr)
        return;
    const std::string name = node->GetExternalName();
    const std::string suffix = OrvFileTools::GetExtension(name);
    const bool is3D = node->HasMarker("<3DPart>") != 0;
    auto matches = [&](OrvOptId option)
    {
        const std::string value = OrvOpt::Text(option);
        bool match = false;
        // The option value is a list separated by "+", compared without regard to case: "abc+xyz"
        // matches the suffix "XYZ". Empty entries are skipped, so a file without a suffix matches
        // nothing.
        for (const std::string& entry : OrvStringTools::TokenizeToVector(value, "+", 1))
        {
            if (!entry.empty() && OrvStringTools::EqualsIgnoreCase(entry, suffix) != 0)
            {
                OrvQuorel::DebugOutput("",
                                       "Node >" + name + "< has a suffix >" + suffix + "< matching -" +
                                           OrvOpt::Name(option) + "=" + value,
                                       std::string("and it is ") + (is3D ? "a " : "NOT a ") + "<3DPart>");
                match = true;
            }
        }
        return match;
    };
    const bool morph = matches(OrvOptId::QuorelMorphToProduct);
    const bool ignore = matches(OrvOptId::QuorelIgnoreRep3D);
    if (!morph && !ignore)
        return;
    // Anything marked as a 3D part goes, and so does a node matched only by the ignore option. If
    // both options match and the node is not a 3D part, morphing wins.
    if (is3D || !morph)
    {
        remove = 1;
        return;
    }
    const std::string productId = node->GetProductIdentifier();
    // The search has to return this very node, which shows that the identifier is not held by
    // another one. A node with the identifier "P1" then becomes "P1.CATProduct".
    if (g_MasterAsmStruct.FindNodeByProductId(productId, 1, 0) == node)
    {
        const std::string newName = productId + ".CATProduct";
        OrvQuorel::Print("Node >" + name + "< will be morphed into >" + newName + "<", "", ORV_OUT_INFO);
        // Both names are set, so a new name planned for the old file is replaced as well.
        node->SetExternalName(newName, 0);
        node->SetExternalNameNew(newName, 0);
        remove = 0;
    }
    else
    {
        OrvQuorel::Output("Another CATProduct node with product id >" + productId + "< already exists, remove the >" +
                              suffix + "< node",
                          "", ORV_OUT_WARNING);
        remove = 1;
    }
}
