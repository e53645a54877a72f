// The NX exporter's closed-file pre-processing and its transientification:
// assemblies that hold only JT documents become transient parts.

#include <set>
#include <string>

#include "run/OrvRunState.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvMeasuredTask.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvRunMadeFiles.h"
#include "base/system/OrvSystemTools.h"
#include "nxtools/OrvJtBrepStripper.h"
#include "nxtools/OrvJtCloneMgr.h"
#include "nxtools/OrvNXExport.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSession.h"
#include "qln/OrvQLNRunModes.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvSubAssManager.h"

namespace
{
const char* const kTransientMarker = "ORV_NXPART_CREATION_AS_TRANSIENT_ASM";

bool TransienceSwitch(const std::string& name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

void AddDeleteCandidate(const std::string& path)
{
    OrvRunState::AddDeleteCandidate(path, "DELETE_EVENTUALLY");
}

// The file, which this run made from the template, must leave its place for
// the transient part. It goes aside under a name nobody can have taken, which
// replaces nothing: a run that fails takes it away with the other files it
// made for itself, one that ends well deletes it at the end, and the next run
// removes it should this one be killed. A rerun then makes the part afresh
// instead of taking a copy of the template for a real part.
bool SetAside(const std::string& path)
{
    const std::string aside = OrvFileTools::MoveAside(path);
    if (aside.empty())
        return false;
    OrvRunMadeFiles::Add(aside, OrvRunMadeFiles::Kind::RunFile);
    AddDeleteCandidate(aside);
    return true;
}
} // namespace

void OrvNXExport::PreProcessClosed(AsmNode* node)
{
    if (node == nullptr)
        return;
    const std::string path = node->GetUniqueExternalFullPath();
    if (!OrvFileTools::FileExists(path))
        return;
    static const std::string kTask = "OrvNXExport::PreProcessClosed";
    OrvMeasuredTask* task = OrvMeasuredTaskMgr::GetInstance()->GetOrCreateTask(kTask, 1);
    if (OrvNXPDMTools::IsJtOnlyAssembly(node) && OrvRunState::IsPersistifiedFile(path))
    {
        const bool recreate = ORVNXSession::MultiCADIsEnabled() != 0 &&
                              (OrvOpt::QuorelQlnExport() || OrvQLNRunModes::GetQlnProcessType() == 3) &&
                              !TransienceSwitch("OmitTransientLoading");
        if (recreate)
        {
            OrvQuorel::DebugOutput("", node->GetExternalName() +
                                           " exists (via prior creation), but has only JT children in Asm. Delete and "
                                           "recreate via UF_PART_new_transient_part_from_template.");
            if (SetAside(path))
                node->SetMarker(kTransientMarker, "Create me via UF_PART_new_transient_part_from_template()");
            else
                OrvQuorel::PrintSevereWarning("Cannot move >" + path + "< aside, it stays a persistent part");
        }
    }
    if (OrvStringTools::EndsWith(path, ".jt", true))
    {
        OrvJtBrepStripper::Process(path);
        if (OrvOpt::QuorelJTInstantiation() == OrvOptEnum::QuorelJTInstantiation::JtAsWrapper &&
            !TransienceSwitch("KeepJTFiles"))
            AddDeleteCandidate(path);
    }
    if (task != nullptr)
        task->End(0);
}

void OrvNXExport::TransientifyAll(int effective, int deleteFiles)
{
    static const std::string kMethod = "OrvNXExport::TransientifyAll";
    if (OrvRunState::GetCustMode() != 1 || ORVNXSession::MultiCADIsEnabled() == 0 || OrvOpt::QuorelQlnExport() ||
        OrvOpt::QuorelMMLAnalysis() == OrvOptEnum::QuorelMMLAnalysis::Only ||
        TransienceSwitch("OmitTransientification"))
        return;
    const std::string pass =
        effective != 0 ? "setting transience (effectively), where appropriate" : "to check for where to set transience";
    if (effective != 0 && OrvJtCloneMgr::GetInstance().TrsfcnSubprocIsNeeded() != 0)
    {
        OrvQuorel::DebugOutput(kMethod, "Omit     " + pass + ", this needs to done in a subproc");
        return;
    }
    if (effective != 0)
        OrvQuorel::DebugOutput(kMethod, "Start    " + pass);
    // Asked of every node: the marker names are made once.
    static const std::string kParked = "ASM-NODE-IS-PARKED-PRODUCT";
    static const std::string kTurnsTransient = "ORV_NXPART_TURNS_TRANSIENT";
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        const std::string name = node->GetExternalName();
        const bool parked = node->HasMarker(kParked) != 0;
        if (parked)
            OrvQuorel::DebugOutput(kMethod, name + " is parked");
        const bool newInRepair =
            OrvRunState::IsPersistifiedFile(node->GetExternalFullPath()) && OrvQLNRunModes::GetQlnProcessType() == 3;
        if (newInRepair)
        {
            OrvQuorel::DebugOutput(kMethod, name + " is a new product within copy collection repair");
            OrvQuorelStats::AddStats(node->GetExternalFullPath(), QUOR_STATS_WAS_PERSISTIFIED);
        }
        const bool marked = node->HasMarker(kTurnsTransient) != 0;
        if (marked)
            OrvQuorel::DebugOutput(kMethod, name + " is marked to turn transient");
        if (!(parked || newInRepair || marked) || !OrvNXPDMTools::IsJtOnlyAssembly(node))
            continue;
        if (effective != 0)
        {
            if (ORVNXPart* part = node->GetNXPart())
                Transientify(part, deleteFiles);
            else
                OrvQuorel::PrintSevereWarning(kMethod + " >" + name + "< does not have an attached NX prt");
        }
        else
        {
            node->SetMarker("ORV_NXPART_TURNS_TRANSIENT", "This node will turn into a transient ASM");
            OrvQuorelStats::AddStats(node->GetExternalFullPath(), QUOR_STATS_WAS_TRANSIENTIFIED);
        }
    }
    if (effective != 0)
        OrvQuorel::DebugOutput(kMethod, "Finished " + pass);
}

void OrvNXExport::Transientify(ORVNXPart* part, int deleteFile)
{
    if (part == nullptr)
        return;
    const std::string name = OrvNXPDMTools::GetFileName(part);
    if (deleteFile != 0)
    {
        const std::string path = OrvNXPDMTools::GetFullPath(part);
        if (OrvFileTools::FileExists(path))
        {
            // The parts are not saved yet: the file goes with the run's other
            // obsolete files, after the save, so an abort leaves it in place.
            AddDeleteCandidate(path);
            OrvQuorel::Print(">" + name + "< will be removed at the end of the run, in order to set transience");
            OrvQuorelStats::AddStats(path, QUOR_STATS_WAS_TRANSIENTIFIED);
            OrvQuorelStats::AddStats(AsmStructUtils::GetOldSendtoName(path), QUOR_STATS_WAS_TRANSIENTIFIED);
        }
        else
            OrvQuorel::Print("No need to remove non-existing >" + name + "< in order to set transience");
    }
    if (part->IsMarked(PERSISTENT_TO_TRANSIENT, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) == 0)
        part->SetTargetTransience(1);
}
