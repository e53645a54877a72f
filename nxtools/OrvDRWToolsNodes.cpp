// Drawing nodes: their identity and label, the "prt Dependency" link below the
// product (or the first root, or an orphan collector), TIF scans, and the
// helpers of the drawing analysis that decide where a drawing belongs.
#include <string>

#include "asm/AsmConnector.h"
#include "nxtools/AsmStructNXPasses.h"
#include "asm/AsmLeafNXDrw.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "masterdata/OrvOrphanManager.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxtools/OrvDRWTools.h"
#include "run/OrvQuorelStats.h"
#include "run/QuorStatsType.h"

namespace
{
// Must stay the same text as kNoAssoc in the records code: GetDrawingAssocInfoFromFile compares
// the assigned node with it to recognise a drawing that found no place.
const char* const kNodesNoAssoc = "<no assoc>";
using DrawingAssignments = OrvOptEnum::QuorelDrawingAssignments;

// The drawing's file name from its local name; a local name that still
// holds the extension keeps it once.
std::string WithPrt(const std::string& localName)
{
    return OrvStringTools::EndsWith(localName, ".prt", false) ? localName : localName + ".prt";
}

// With the Assocs option the label names the association, with Filename it is the name with
// extension, otherwise the bare local name. For a local name "D1" and an association "P7" that
// gives "Associated to P7", "D1.prt" or "D1". An empty association shows as "?" only if the caller
// asks for it, as AssignDrawingToProduct does and AddDrawingStandalone does not.
std::string NodeLabel(const std::string& localName, const std::string& assoc, bool questionMarkForNone)
{
    using Labels = OrvOptEnum::QuorelDrawingLabels;
    const Labels option = OrvOpt::QuorelDrawingLabels();
    if (option == Labels::Assocs)
        return "Associated to " + (assoc.empty() && questionMarkForNone ? std::string("?") : assoc);
    if (option == Labels::Filename)
        return WithPrt(localName);
    return localName;
}

// Id and product identifier both come from the one local name read here, so they agree. Label and
// father are left to the callers, because they depend on the association.
void SetIdentity(AsmNode* drawing)
{
    drawing->SetIsExternal(1, 0);
    const std::string localName = drawing->GetLocalname();
    drawing->SetId(localName);
    drawing->SetMetaDataEncodingPerOption();
    drawing->SetFilenameEncodingPerOption();
    drawing->SetProductIdentifier(localName);
}

// A null stream means that no record is wanted, as when the parent process replays records it has
// just read. The line break ends the record, since the reader takes the info file line by line.
void WriteRecord(std::ostream* stream, const std::string& record)
{
    if (stream != nullptr)
        *stream << record << "\n";
}

// The part number a drawing or TIF is looked up by: its base name, with
// "AssignDRWViaPartnumberExtended" only up to the first "_".
std::string PartNumberOf(const std::string& path, const char* what)
{
    std::string partNumber = OrvFileTools::GetBaseName(path);
    if (OrvSystemTools::TestSwitchIsSetTo("AssignDRWViaPartnumberExtended") != 0)
    {
        // Without a "_" find gives npos and substr returns the whole name, so nothing changes and
        // nothing is logged. "4711_A_2" becomes "4711".
        const std::string shorter = partNumber.substr(0, partNumber.find('_'));
        if (shorter != partNumber)
        {
            OrvQuorel::Print(std::string(what) + " assignment: looking for SNR >" + shorter + "< instead of >" +
                             partNumber + "<");
            partNumber = shorter;
        }
    }
    return partNumber;
}
} // namespace

void OrvDRWTools::AddTiffsToScanList(const std::string& directory, std::list<std::string>& list)
{
    // The "$" ties each pattern to the end of the name, so "tif$" does not also pick up a "tiff"
    // file. The splice appends each result behind what the caller's list already holds.
    for (const char* pattern : {"tif$", "tiff$", "TIF$", "TIFF$"})
        list.splice(list.end(), OrvFolderTools::ScanDir(directory, pattern, 1, 0, nullptr));
}

// Fathers are compared by full path and not by node, so a model linked several times below the
// same file still has a unique father. Comparing each one with the first is enough, because a
// single difference already decides. The reason is written only when the result is null; the model
// itself must not be null.
AsmNode* OrvDRWTools::GetUniqueFatherOfModel(AsmNode* model, std::string& reason)
{
    if (model->GetNumFathers() == 0)
    {
        reason = "assoc.CATPart/model (" + model->GetExternalName() + ") has no fathers";
        return nullptr;
    }
    AsmNode* candidate = model->GetFatherLink(0)->GetFather();
    for (uint64_t i = 1; i < model->GetNumFathers(); ++i)
    {
        AsmNode* father = model->GetFatherLink(i)->GetFather();
        if (father->GetExternalFullPath() != candidate->GetExternalFullPath())
        {
            reason = "assoc.CATPart/model (" + model->GetExternalName() + ") has distinct fathers (" +
                     father->GetExternalName() + "/" + candidate->GetExternalName() + ")";
            return nullptr;
        }
    }
    return candidate;
}

// Only the ToLeastCommonMultiple mode makes this a severe warning; the other modes give a plain
// warning and count the drawing in the statistics at once. The record is written in either case,
// with the no-association text as both node and association, so a parent process can still learn
// of the drawing and its reason.
void OrvDRWTools::ReportNonAssignableDrawing(const std::string& drawingPath, const std::string& message,
                                             const std::string& reason, std::ostream* stream)
{
    const std::string detail = reason.empty() ? std::string() : "(REASON: " + reason + ")";
    if (OrvOpt::QuorelDrawingAssignments() == DrawingAssignments::ToLeastCommonMultiple)
        OrvQuorel::PrintSevereWarning(message, detail);
    else
    {
        OrvQuorel::Output(message, detail, ORV_OUT_WARNING);
        OrvQuorelStats::AddStats(drawingPath, QUOR_STATS_NONASSOC_DRAW, &detail);
    }
    WriteRecord(stream, MakeDrawingAssocRecord(drawingPath, kNodesNoAssoc, kNodesNoAssoc, detail));
}

// The target is both input and output: one that is already set is kept. The result is 1 only when
// the fallback to the first root was taken, which tells the caller that the drawing is an orphan.
// A 0 therefore covers a target that was given, one found by part number, and none at all, so the
// caller has to look at the target too.
int OrvDRWTools::AssignDRWViaPartnumber(const std::string& drawingPath, AsmStruct& asmStruct, AsmNode*& target)
{
    const std::string shortName = OrvFileTools::ExtractFileName(drawingPath);
    if (target == nullptr && OrvSystemTools::TestSwitchIsSetTo("DontAssignDRWViaPartnumber") == 0)
    {
        const std::string partNumber = PartNumberOf(drawingPath, "DRW");
        target = asmStruct.FindNodeByProductId(partNumber, 1, 0);
        if (target != nullptr)
            OrvQuorel::Print("Enforce assignment of 'orphanized' >" + shortName +
                             " to the node with the 'matching' partnumber >" + partNumber + "<");
    }
    if (target != nullptr)
        return 0;
    // In this mode the fallback is taken even without the "EnforceOrphanDrawingAssignments"
    // switch. The root set below is then only a provisional target: AssignDrawingToProduct
    // replaces it by the collector node when it is called with orphan 1.
    const bool standalone =
        OrvOpt::QuorelDrawingAssignments() == DrawingAssignments::ToLeastCommonMultipleAndOrphansStandalone;
    if (!standalone && OrvSystemTools::TestSwitchIsSetTo("EnforceOrphanDrawingAssignments") == 0)
        return 0;
    OrvQuorel::Print("Enforce assignment of 'orphanized' >" + shortName +
                     (standalone ? "< to a standalone part" : "< to the (first) Asm root node"));
    // This may still be null when the structure has no root, although the result is 1.
    target = asmStruct.GetFirstRootNode();
    return 1;
}

// Sets the identity and label, writes the record, then chooses the father: the product by default,
// the first root in ToRoot mode, or a collector node for an orphan in the standalone mode. The
// link is made last, once the father is known. Callers append the drawing to the structure
// themselves.
void OrvDRWTools::AssignDrawingToProduct(AsmNode* drawing, AsmNode* product, int orphan, const std::string& assoc,
                                         std::ostream* stream)
{
    // A missing product is accepted only for an orphan. The record below relies on this, as it
    // uses the product without a further check when orphan is 0.
    if (drawing == nullptr || (product == nullptr && orphan == 0))
        return;
    SetIdentity(drawing);
    drawing->SetProductLabel(NodeLabel(drawing->GetLocalname(), assoc, true));
    // The record names the product the analysis found, even if ToRoot links the drawing elsewhere
    // below. Orphans get no record here.
    if (orphan == 0)
        WriteRecord(stream,
                    MakeDrawingAssocRecord(drawing->GetExternalFullPath(), product->GetExternalName(), assoc, ""));
    const DrawingAssignments mode = OrvOpt::QuorelDrawingAssignments();
    AsmNode* father = product;
    if (mode == DrawingAssignments::ToRoot)
    {
        // Several roots are no error: the structure is dumped to help the reader of the log, and
        // the first root is used. Without any root the father becomes null and the drawing ends up
        // unlinked.
        if (g_MasterAsmStruct.GetNumRootNodes() > 1)
        {
            g_MasterAsmStruct.Dump(1);
            OrvQuorel::Output("AsmStruct has multiple root nodes, all drawings will be assigned to the first one", "",
                              ORV_OUT_WARNING);
        }
        father = g_MasterAsmStruct.GetFirstRootNode();
    }
    drawing->SetMarker("ASM-NODE-PARTNUM-CHOICE", "Filename (without extension)");
    // The product passed in is overridden here, so an orphan does not hang below the root that
    // AssignDRWViaPartnumber chose. For part number 4711 the collector is asked for as
    // "NON-ASSIGNABLE FILE(s) FOR 4711", or as plain "4711" with the "OnlyUsePartNumberForOrphans"
    // switch.
    if (mode == DrawingAssignments::ToLeastCommonMultipleAndOrphansStandalone && orphan == 1)
    {
        const std::string partNumber = AsmStructNXPasses::GetOrphanPartNumber(drawing);
        const std::string prefix = OrvSystemTools::TestSwitchIsSetTo("OnlyUsePartNumberForOrphans") != 0
                                       ? std::string()
                                       : std::string("NON-ASSIGNABLE FILE(s) FOR ");
        father = OrvOrphanManager::GetInstance()->GetCollectorNode(prefix + partNumber, prefix, partNumber);
    }
    // A drawing that no rule gives a father stays in the structure unlinked.
    if (father == nullptr)
    {
        OrvQuorel::Output("No father for the drawing >" + drawing->GetExternalName() + "<, it stays unlinked", "",
                          ORV_OUT_WARNING);
        return;
    }
    auto* link = new AsmLink(father, drawing, 1);
    link->SetRelCount(1);
    link->SetInstanceName(std::string("prt") + " Dependency");
}

// Gives the drawing its identity without linking it to a father. As there is no assigned node, the
// association text fills both places in the record.
void OrvDRWTools::AddDrawingStandalone(AsmNode* drawing, const std::string& assoc, std::ostream* stream)
{
    if (drawing == nullptr)
        return;
    SetIdentity(drawing);
    drawing->SetProductLabel(NodeLabel(drawing->GetLocalname(), assoc, false));
    drawing->SetExternalName(WithPrt(drawing->GetLocalname()), 0);
    WriteRecord(stream, MakeDrawingAssocRecord(drawing->GetExternalFullPath(), assoc, assoc, ""));
}

void OrvDRWTools::AddDrawingAsARR000(AsmNode* drawing, const std::string& assoc, std::ostream* stream)
{
    const char* const context = "OrvDRWTools::AddDrawingAsARR000";
    if (drawing == nullptr)
        return;
    AsmNode* root = g_MasterAsmStruct.GetRootNode();
    if (root == nullptr)
    {
        OrvQuorel::PrintSevereWarning(OrvStringTools::InternalError(context, __LINE__, __FILE__, "No root node"));
        return;
    }
    // Only the artificial root may be replaced; a real root would be lost with its place in the
    // structure. Both root checks come before the drawing is touched, so a refusal leaves it
    // unchanged and writes no record.
    if (root->GetExternalName() != std::string("ARR00000000") + ".prt")
    {
        OrvQuorel::PrintSevereWarning(
            OrvStringTools::InternalError(context, __LINE__, __FILE__, "No artificial root node"));
        return;
    }
    AddDrawingStandalone(drawing, assoc, stream);
    OrvQuorel::Print("Replacing the artificial root node with >" + drawing->GetExternalName() + "<");
    g_MasterAsmStruct.ReplaceRoot(drawing);
}

// The result says whether the path was a TIF, not whether a node was added: it is 1 even when the
// option turns TIFs off, so the caller need not treat the file as something else.
int OrvDRWTools::AddTiffDrawing(AsmStruct& asmStruct, const std::string& path, std::ostream* stream)
{
    if (!OrvStringTools::EndsWith(path, ".tif", false) && !OrvStringTools::EndsWith(path, ".tiff", false))
        return 0;
    using AddTiffs = OrvOptEnum::QuorelAddTiffs;
    const AddTiffs option = OrvOpt::QuorelAddTiffs();
    if (option == AddTiffs::No)
        return 1;
    auto* drawing = new AsmLeafNXDrw(path);
    OrvQuorel::Print("Adding >" + OrvFileTools::ExtractFileName(path) + "<");
    // Appended before the assignment, because a TIF without a father must still be in the
    // structure.
    asmStruct.AppendNode(drawing);
    AsmNode* product = nullptr;
    // A TIF counts as an orphan until a suitable product is found. If none is found, it gets a
    // father only from the ToRoot or the standalone orphan mode and otherwise stays unlinked.
    int orphan = 1;
    if (option == AddTiffs::ToPartNumber)
    {
        product = asmStruct.FindNodeByProductId(PartNumberOf(path, "TIF"), 1, 0);
        if (product != nullptr && product->IsComponent() == 0 &&
            (AsmStructUtils::NodeIsA(product, 21) != 0 || AsmStructUtils::NodeIsA(product, 7) != 0))
            orphan = 0;
    }
    AssignDrawingToProduct(drawing, product, orphan, "", stream);
    return 1;
}
