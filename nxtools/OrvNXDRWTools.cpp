/*
 * Collects the NX drawings and TIF scans of the working directory and hangs them in an assembly
 * structure. The scan yields a list of paths; for each NX drawing the analysis sorts the parts it
 * depends on into assemblies and models and looks for the one product node they agree on. The
 * outcome is a target node, or null after a reported reason, and it decides whether a new leaf and
 * a connector are added. In a drawing sub-process the same loop handles just its own range of
 * paths and hands an info stream to the helpers. The link status check at the end is independent
 * of all this and shares only the trace state.
 */
#include "nxtools/OrvNXDRWTools.h"

#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "run/OrvRunState.h"
#include "asm/AsmConnector.h"
#include "asm/AsmLeafNXDrw.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvClassTrace.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSTLTools.h"
#include "base/system/OrvStatCache.h"
#include "base/system/OrvSystemTools.h"
#include "nxtools/OrvDRWTools.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxtools/OrvNXScannerPDM.h"
#include "nxtools/OrvNXSingleton.h"
#include "nxwrapper/ORVNXDrawing.h"
#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXPartDependencies.h"
#include "nxwrapper/ORVNXSession.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvSubAssManager.h"

namespace
{
const char* const kAdd = "OrvNXDRWTools::AddDrawingsToAsmStruct";
// The subtype given to the connectors made here, from a drawing to its product node or, for a
// drawing added without product, to the root.
const int kDrawingConnector = 3;

OrvNXDRWTools::Statics gNXDRWToolsStatics;

bool DRWTracing()
{
    return gNXDRWToolsStatics.trace.On();
}

// The caller has built the text before the trace is asked, so this suits short texts; the larger
// dumps test DRWTracing() themselves first.
void DRWTrace(const char* context, const std::string& text)
{
    if (DRWTracing())
        OrvQuorel::DebugOutput(context, text);
}

// The structure receives the raw pointer and nothing here deletes it. Both nodes must be non-null,
// the drawing as the start and the product or root as the end.
void AddConnector(AsmStruct& asmStruct, AsmNode* from, AsmNode* to)
{
    auto* connector = new AsmConnector(from, to);
    connector->SetSubType(kDrawingConnector);
    asmStruct.AddConnector(connector);
}

// Whether a DRW-A sub-process leaves the drawing to another: outside the
// range of paths its parent gave it (bounds included, whole paths compared).
bool OutsideRange(const std::string& path, const std::string& fileName)
{
    // With min /w/c.prt and max /w/f.prt, /w/b.prt and /w/g.prt are left out while /w/c.prt and
    // /w/f.prt are kept. The comparison is by character code, so /w/Z.prt sorts before /w/c.prt.
    const std::string min = OrvOpt::QuorelSubProcMinFile();
    const std::string max = OrvOpt::QuorelSubProcMaxFile();
    const std::string first = OrvFileTools::GetFileName(min);
    const std::string last = OrvFileTools::GetFileName(max);
    const std::string shown = OrvStringTools::FillUp(fileName + "<", 30, false, ' ');
    // A bound without a file name leaves its side of the range open; with both missing, no drawing
    // is left out.
    if (!first.empty() && path < min)
    {
        OrvQuorel::DebugOutput(kAdd, ">" + shown + " is 'left of' firstfile >" + first +
                                         "<, omit the processing in this subproc");
        return true;
    }
    if (!last.empty() && path > max)
    {
        OrvQuorel::DebugOutput(kAdd, ">" + shown + "< is 'right of' lastfile >" + last +
                                         "<,  omit the processing in this subproc");
        return true;
    }
    return false;
}

// What the analysis hands to the caller. A null target means that no single product node was
// found; the dependents are kept so that the caller can still look for any of them in the
// structure.
struct Analysis
{
    std::list<std::string> dependents;
    AsmNode* target = nullptr;
    // The external names the drawing is associated with: the product's own name, or those of the
    // models joined by a slash, as in bolt.prt/nut.prt.
    std::string assoc;
};

// Phases I and II: the dependencies of the drawing and the one product node
// they point to.
Analysis Analyse(AsmStruct& asmStruct, const std::string& path, const std::string& shortName, std::ostream* stream)
{
    Analysis result;
    result.dependents =
        OrvNXPDMTools::GetDependentPrts(path, 1, 1, 0, 0, ORV_NXPART_TYPE_ANY, ORV_NXPART_REF_TYPE_ANY, 0);
    std::list<std::string> products;
    std::list<std::string> models;
    std::list<std::string> all;
    int k = 0;
    const int count = static_cast<int>(result.dependents.size());
    // The drawing may turn up among its own dependencies and is then passed over silently. Another
    // file that is neither product, part nor JT part gives a warning and enters none of the three
    // lists.
    for (const std::string& file : result.dependents)
    {
        // Progress appears at each hundredth file: 250 dependencies print at 100 and 200.
        if (++k % 100 == 0)
            OrvQuorel::Print("Analysis phase I " + OrvStringTools::CounterText(k, count));
        // The product test comes first, so a file that passes it is never counted as a model.
        if (OrvNXPDMTools::IsTypeOf(file, ORV_NXPART_TYPE_PRODUCT) != 0)
        {
            products.push_back(file);
            all.push_back(file);
        }
        else if (OrvNXPDMTools::IsTypeOf(file, ORV_NXPART_TYPE_PART) != 0 ||
                 OrvNXPDMTools::IsTypeOf(file, ORV_NXPART_TYPE_JTPRT) != 0)
        {
            models.push_back(file);
            all.push_back(file);
        }
        else if (file != path)
            OrvQuorel::Output(std::string("Unexpected flow in ") + kAdd, "", ORV_OUT_WARNING);
    }

    OrvQuorel::Print("Analysis phase II");
    const std::string message = ">" + shortName + "< cannot be assigned unambiguously to the master structure";
    std::string reason;
    // Captures by reference: reason has to be set before each call, and one drawing can be
    // reported several times with different reasons.
    auto report = [&] { OrvDRWTools::ReportNonAssignableDrawing(path, message, reason, stream); };
    // Assemblies take precedence: every path through this block returns, so the models are looked
    // at on their own only when there is no product among the dependencies.
    if (!products.empty())
    {
        const std::string top = OrvNXPDMTools::CheckForRoot(products);
        if (top.empty())
        {
            reason = "assoc.to zero, two, or more assembly prts";
            report();
            return result;
        }
        std::vector<std::string> childVector;
        OrvNXScannerPDM scanner;
        scanner.GetAllChildren(top, 0, 1, childVector);
        const std::list<std::string> children(childVector.begin(), childVector.end());
        const std::string topName = OrvFileTools::ExtractFileName(top);
        if (DRWTracing())
        {
            OrvSTLTools::DumpList(children, "[ROOT CHILDREN]");
            OrvSTLTools::DumpList(all, "[DRAWDEPSPRODPARTS]");
        }
        // The test takes all dependencies, models included, so a single part from elsewhere is
        // enough to make the assignment ambiguous although the top assembly is clear.
        if (OrvSTLTools::IsSubset(top, all, children))
        {
            // When the top assembly is missing from the structure the target stays null, and the
            // enforced assignment further down is not reached.
            result.target = asmStruct.FindNodeByUniquePath(top);
            if (result.target != nullptr)
                result.assoc = result.target->GetExternalName();
            else
            {
                reason = "assoc.to a single assembly prt (" + topName + ") that is not within the master structure";
                report();
            }
            return result;
        }
        reason = "assoc.to a single assembly prt (" + topName + ") and a file that is not a child of it";
        report();
        // The ambiguity has been reported by now; this option still sets the target to the top
        // assembly. If that is not in the structure either, the target stays null.
        if (OrvOpt::QuorelDrawingAssignments() == OrvOptEnum::QuorelDrawingAssignments::ToLeastCommonMultiple)
        {
            result.target = asmStruct.FindNodeByUniquePath(top);
            if (result.target != nullptr)
            {
                result.assoc = result.target->GetExternalName();
                OrvQuorel::Print("Enforce assignment of >" + shortName + "< to the least common Asm product node >" +
                                 result.assoc + "<");
            }
        }
        return result;
    }
    if (models.empty())
    {
        reason = "no assoc.to any prt";
        report();
        return result;
    }
    const std::string firstName = OrvFileTools::ExtractFileName(models.front());
    AsmNode* first = asmStruct.FindNodeByUniquePath(OrvSystemTools::GetUniquePath(models.front()));
    if (first != nullptr)
    {
        // The reason goes into the call, so the report below needs no text of its own. The target
        // is the father, whereas assoc names the model itself.
        result.target = OrvDRWTools::GetUniqueFatherOfModel(first, reason);
        if (result.target == nullptr)
            report();
        else
            result.assoc = first->GetExternalName();
    }
    else
    {
        reason = "assoc.to geom model (" + firstName + ") that is not within the master structure";
        report();
    }
    // The first model set the target, the others can only confirm or refute it. If bolt.prt and
    // nut.prt both have father A, the target stays A and assoc becomes bolt.prt/nut.prt; if
    // nut.prt has father B, the target is cleared.
    for (auto model = std::next(models.begin()); model != models.end(); ++model)
    {
        const std::string name = OrvFileTools::ExtractFileName(*model);
        AsmNode* node = asmStruct.FindNodeByUniquePath(OrvSystemTools::GetUniquePath(*model));
        // A further model outside the structure is reported, but does not take away a target
        // already found.
        if (node == nullptr)
        {
            reason = "assoc.to geom prt (" + name + ") that is not within the master structure";
            report();
            continue;
        }
        result.assoc += "/" + node->GetExternalName();
        AsmNode* father = OrvDRWTools::GetUniqueFatherOfModel(node, reason);
        // Without a father from the first model no later one can supply a target, so the loop ends
        // at the next model that is in the structure.
        if (result.target == nullptr)
        {
            report();
            break;
        }
        // Only a different father counts as a contradiction; a model for which no unique father
        // came back leaves the target as it is.
        if (father != nullptr && father != result.target)
        {
            reason = "assoc.to two or more geom prts (" + firstName + "/" + name + ") with distinct fathers";
            report();
            result.target = nullptr;
            break;
        }
    }
    return result;
}
} // namespace

std::list<std::string> OrvNXDRWTools::GetAllDrawingsToScan()
{
    const std::string directory = OrvRunState::GetWorkingDir(0);
    const ORV_CLASSIFY_VALIDATE_MODE mode = OrvNXSingleton::GetInstance()->GetClassificationAndValidation();
    std::list<std::string> result;
    // Telling drawings from other parts opens and writes nothing.
    std::optional<OrvStatCache::Scope> listing(std::in_place);
    for (const std::string& path : OrvFolderTools::ScanDir(directory, "prt$", 1, 0, nullptr))
    {
        const std::string fileName = OrvFileTools::GetFileName(path);
        ORVNXPart* part = ORVNXPart::Open(path.c_str(), nullptr, 0, 0, mode, nullptr, ORV_NXPART_TYPE_UNDEFINED);
        // One part that cannot be opened costs a warning, not the scan; it is missing from the
        // result.
        if (part == nullptr)
        {
            OrvQuorel::Output("Cannot open existing file >" + path + "<", "", ORV_OUT_WARNING);
            continue;
        }
        OrvQuorel::DebugOutput("OrvNXDRWTools::GetAllDrawingsToScan", "Checking >" + fileName + "<");
        if (part->IsTypeOf(ORV_NXPART_TYPE_DRAWING) != 0)
        {
            OrvQuorel::DebugOutput("OrvNXDRWTools::GetAllDrawingsToScan", ">" + fileName + "< is a drawing");
            if (OrvFileTools::FileExistsInDir(path, directory) != 0)
                result.push_back(path);
        }
        else
            OrvQuorel::DebugOutput("OrvNXDRWTools::GetAllDrawingsToScan", ">" + fileName + "< is not a drawing");
    }
    // Ends the cache scope here rather than at the end of the function, so the TIF search runs
    // outside it.
    listing.reset();
    OrvDRWTools::AddTiffsToScanList(directory, result);
    if (!result.empty())
    {
        OrvQuorel::Print("All drawings subject to analysis: ");
        OrvSTLTools::DumpList(result, "[DRWS]");
    }
    return result;
}

void OrvNXDRWTools::AddDrawingsToAsmStruct(AsmStruct& asmStruct, bool standaloneAddition, bool standalone,
                                           bool fromInfoFile)
{
    if (DRWTracing())
    {
        OrvQuorel::DebugOutput(kAdd, "Entering with AsmStruct:");
        asmStruct.Dump(1);
    }
    AsmNode* root = asmStruct.GetRootNode();
    if (root == nullptr)
    {
        OrvQuorel::Abort(std::string("Internal error (VII) in ") + kAdd, 1);
        // Abort can come back when a run is told to go on, so the return keeps the null root from
        // being used below.
        return;
    }
    if (OrvRunState::IsReverseActive() && standaloneAddition)
    {
        OrvQuorel::Abort("Standalone addition is NYI for Quorel reverse, this will complicate subproc [DRW-A] handling",
                         1);
        return;
    }
    // This mode switches on two things together: the info file for the association records and the
    // restriction to the range of paths.
    const bool drawingSubProcess = OrvSubAssManager::GetSubProcMode() == 11;
    std::string infoPath;
    // Stays null outside a drawing sub-process; the helpers are then handed a null stream.
    std::unique_ptr<std::ofstream> stream;
    if (drawingSubProcess)
        stream = OrvSubAssManager::OpenSubProcInfoFile("drawing assoc info", infoPath);
    if (fromInfoFile)
    {
        OrvDRWTools::GetDrawingAssocInfoFromFile(asmStruct);
        return;
    }
    const std::list<std::string> drawings = GetAllDrawingsToScan();
    // Counts the whole scan, skipped drawings included. A sub-process that handles the fourth to
    // sixth of ten prints [4|10] to [6|10].
    const int total = static_cast<int>(drawings.size());
    int position = 0;
    for (const std::string& path : drawings)
    {
        ++position;
        const std::string fileName = OrvFileTools::GetFileName(path);
        const std::string shortName = OrvFileTools::ExtractFileName(path);
        // The lookup goes by file name, not by path. A hit is skipped in either case, so no second
        // node is made; only a node without the orphan marker is worth a warning.
        if (AsmNode* known = asmStruct.FindNodeByExtName(fileName, 0, 0))
        {
            if (known->HasMarker("ASM-NODE-IS-DRW-ORPHAN") == 0)
                OrvQuorel::Output(">" + fileName +
                                      "< is already part of the assembly struct, this should only happen with "
                                      "artificial root nodes",
                                  "", ORV_OUT_WARNING);
            continue;
        }
        // Comes before the analysis, so a sub-process spends no dependency query on a drawing
        // outside its range.
        if (drawingSubProcess && OutsideRange(path, fileName))
            continue;
        // The scan list mixes TIF files with NX parts. A result of 1 means the entry is dealt
        // with, and it must not reach the NX dependency analysis.
        if (OrvDRWTools::AddTiffDrawing(asmStruct, path, stream.get()) == 1)
            continue;
        OrvQuorel::PrintInfoForced("Start    analyzing the dependencies for >" + fileName + "< [" +
                                   std::to_string(position) + "|" + std::to_string(total) + "]");
        DRWTrace(kAdd, "Check the dependent products for " + path);
        Analysis analysis = Analyse(asmStruct, path, shortName, stream.get());

        OrvQuorel::Print("Analysis phase III");
        // Called whether or not the analysis found a target, and before the target is tested. A
        // result other than 0 suppresses the message below that names the product.
        const int orphan = OrvDRWTools::AssignDRWViaPartnumber(path, asmStruct, analysis.target);
        if (analysis.target != nullptr)
        {
            auto* drawing = new AsmLeafNXDrw(path);
            asmStruct.AppendNode(drawing);
            if (standalone)
                OrvDRWTools::AddDrawingStandalone(drawing, analysis.assoc, stream.get());
            else
                OrvDRWTools::AssignDrawingToProduct(drawing, analysis.target, orphan, analysis.assoc, stream.get());
            if (orphan == 0)
                OrvQuorel::PrintInfoForced("Proceed NX drawing detection: adding file >" + shortName + "<" +
                                               (standalone ? " (standalone)" : ""),
                                           "(points to >" + analysis.target->GetExternalName() + "< or a child of it)");
            // A standalone drawing gets this connector too; it is what ties it to its product in
            // the structure.
            AddConnector(asmStruct, drawing, analysis.target);
        }
        else if (standaloneAddition)
        {
            std::string known;
            // One dependency found in the structure is enough to add the drawing. The joined names
            // serve as that yes or no and as trace text; the association passed on is the root's
            // name.
            for (const std::string& file : analysis.dependents)
                if (AsmNode* node = asmStruct.FindNodeByUniquePath(file))
                    known += (known.empty() ? "" : "/") + node->GetExternalName();
            if (!known.empty())
            {
                auto* drawing = new AsmLeafNXDrw(path);
                asmStruct.AppendNode(drawing);
                OrvDRWTools::AddDrawingStandalone(drawing, root->GetExternalName(), stream.get());
                OrvQuorel::PrintInfoForced("Proceed  Drawing detection: adding file " + shortName + " (standalone)");
                DRWTrace(kAdd, "(assoc to : " + known + ")");
                AddConnector(asmStruct, drawing, root);
            }
        }
    }
    if (stream)
    {
        // Closed before the log reads the file, otherwise records still in the buffer would be
        // missing from the copy.
        stream->close();
        OrvQuorel::Print("Info file >" + infoPath + "< after Drawing assoc analysis");
        OrvFileTools::AppendFileToLog(infoPath, "[INFOFILE-DRA]", nullptr, "", 0, 0, OrvQuorelStats::PieceFileTag);
    }
    // Keeps the log small for large structures: 499 nodes are dumped, 500 only with the test
    // switch.
    if (asmStruct.GetNumNodes() < 500 || OrvSystemTools::TestSwitchIsSetTo("EnforceAsmDump") != 0)
    {
        OrvQuorel::Print(std::string(kAdd) + " - Exiting with AsmStruct:");
        asmStruct.Dump(1);
    }
}

int OrvNXDRWTools::AnalyzeDrawingsInSubProc()
{
    OrvQuorel::Abort("AnalyzeDrawingsInSubProc is NYI", 1);
    return 1;
}

OrvNXDRWTools::Statics& OrvNXDRWTools::State()
{
    return gNXDRWToolsStatics;
}

void OrvNXDRWTools::CheckDrwLinkStatus(ORVNXPart* part, const std::string& label)
{
    // The null test stands before IsDrawing(), which needs a part; parts that are no drawings
    // leave without a message.
    if (OrvSystemTools::TestSwitchIsSetTo("OmitCheckDrwLinkStatus") != 0 || part == nullptr || part->IsDrawing() == 0)
        return;
    const std::string fileName = OrvNXPDMTools::GetFileName(part);
    const std::string phase = "checking drawing link status for >" + fileName + "<";
    OrvQuorel::DebugOutput("", "Start    " + phase);
    if (gNXDRWToolsStatics.trace.On())
        ORVNXSession::DumpLoadedParts(0);
    const ORV_OBJECT_VALIDITY validity = ORVNXDrawing(*part).GetValidity();
    const std::string text = "At least one view of " + OrvStringTools::FillUp(">" + fileName + "<", 30, false, ' ') +
                             " is " + ORVNXObject::GetValidityAsString(validity);
    // An unknown validity is not recorded: it would make the next known one look worse.
    const ORV_OBJECT_VALIDITY_CHANGE change = validity == ORV_OBJECT_VALIDITY_UNDEFINED
                                                  ? ORV_OBJECT_VALIDITY_CHANGE_NONE
                                                  : part->AddTimelyValidity(label.c_str(), validity);
    // Sets the severity: a regression to potentially invalid is an ordinary warning, any other
    // regression a severe one. With no change, potentially invalid still warns each time, and
    // values above it are severe, which relies on the order of the enumerators.
    const bool potentially = validity == ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID;
    if (change == ORV_OBJECT_VALIDITY_CHANGE_BETTER)
    {
        OrvQuorel::Print(text, "This is an improvement since the last check");
        part->DumpTimelyValidities(2);
    }
    else if (change == ORV_OBJECT_VALIDITY_CHANGE_WORSE)
    {
        const std::string detail = "This is a regression since the last check within this processing";
        if (potentially)
            OrvQuorel::Output(text, detail, ORV_OUT_WARNING);
        else
            OrvQuorel::PrintSevereWarning(text, detail);
        part->DumpTimelyValidities(2);
    }
    else if (potentially)
        OrvQuorel::Output(text, "", ORV_OUT_WARNING);
    else if (validity > ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID)
        OrvQuorel::PrintSevereWarning(text);
    OrvQuorel::DebugOutput("", "Finished " + phase);
}
