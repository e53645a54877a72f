/*
 * Prepares the time estimates of tasks whose duration depends on the nodes of the master assembly
 * structure. Two tables describe such tasks as a name, a condition and one or two weighted
 * parameters; SetupForAsm picks the tables by QLN mode, tests a row with ConditionHolds and hands
 * its parameters to AsmTaskParameters. Modes 1 and 4 take the forward table, mode 4 adds the
 * repair table, and modes 2 and 3 set up a single export task instead. The conditions read
 * g_MasterAsmStruct, so it has to be filled before. SetupForFiles stands apart and just passes the
 * mode to the task manager.
 */
#include "nxtools/OrvTaskEstimates.h"

#include <vector>

#include "asm/AsmStruct.h"
#include "asm/AsmTaskParameters.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvInfluencingParameter.h"
#include "base/log/OrvLogContext.h"
#include "base/log/OrvMeasuredTask.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "masterdata/OrvMDManager.h"
#include "nxtools/AsmStructNXPasses.h"

namespace
{
// asmnode_type values of the estimate tables.
const int kNxDocument = 20; // NX product, part or drawing
const int kNxJt = 24;
const int kNxKinematics = 28;

// When a node-based task is set up at all.
enum NodeTaskCondition
{
    ALWAYS,
    HAS_JT_OR_ENFORCED,     // a node of type 24, or the switch "EnforceCloseAll"
    RENAMES,                // the rename mapping is not empty
    RENAMES_BESIDES_KIN,    // ... also without kinematics archives
    RENAMES_TRANSIENT_ROOT, // ... and transientification in the top process
};

struct NodeParam
{
    std::vector<int> types; // empty: every node
    // This flag, not an empty list, makes setUp pass a null pointer in place of the types.
    bool allNodes;
    int category;
    double factor;
    int onlyExisting;
};

// One line of a task table. A row with hasSecond false leaves second as {}, and setUp then does
// not read it.
struct NodeTaskRow
{
    const char* name;
    NodeTaskCondition condition;
    NodeParam first;
    bool hasSecond;
    // Has an effect only together with hasSecond: in mode 4 such a task keeps just its first
    // parameter.
    bool secondOnlyInMode1;
    NodeParam second;
};

const NodeTaskRow kForwardNodeTasks[] = {
    {"OrvNXExport::PreProcessOpen",
     ALWAYS,
     {{kNxDocument}, false, ORV_INFLUPARAM_FILECOUNT, 5.0, 0},
     true,
     true,
     {{kNxJt}, false, ORV_INFLUPARAM_FILECOUNT, 1000.0, 1}},
    {"OrvNXExport::OutAddRefBegin", ALWAYS, {{}, true, ORV_INFLUPARAM_FILECOUNT, 2.0, 0}, false, false, {}},
    {"OrvNXExport::AddMetaDatas", ALWAYS, {{kNxDocument}, false, ORV_INFLUPARAM_FILECOUNT, 5.0, 0}, false, false, {}},
    {"OrvNXExport::AddMDs", ALWAYS, {{kNxDocument}, false, ORV_INFLUPARAM_FILECOUNT, 5.0, 0}, false, false, {}},
    {"OrvQuorel::ProcessWriteQLNFile", ALWAYS, {{}, true, ORV_INFLUPARAM_FILECOUNT, 15.0, 0}, false, false, {}},
    {"OrvNXPDMTools::CheckDependentPrts",
     ALWAYS,
     {{kNxDocument}, false, ORV_INFLUPARAM_FILECOUNT, 2.0, 0},
     false,
     false,
     {}},
    {"OrvNXPDMTools::LogInstancesRH", ALWAYS, {{}, true, ORV_INFLUPARAM_FILECOUNT, 1.0, 0}, false, false, {}},
    {"OrvSubAssManager::InitClassifiedRootNodes",
     ALWAYS,
     {{}, true, ORV_INFLUPARAM_FILECOUNT, 2.0, 0},
     false,
     false,
     {}},
    {"ORVNXSession::CloseAll",
     HAS_JT_OR_ENFORCED,
     {{kNxDocument}, false, ORV_INFLUPARAM_FILESIZE, 20.0, 1},
     true,
     false,
     {{kNxDocument}, false, ORV_INFLUPARAM_FILECOUNT, 2.0, 0}},
};

// These rows are added in mode 4 on top of the forward table. All but the first depend on the
// rename mapping, so a structure without renames gets just the ProcessDTs estimate from here.
const NodeTaskRow kRepairNodeTasks[] = {
    {"OrvNXExport::ProcessDTs", ALWAYS, {{kNxDocument}, false, ORV_INFLUPARAM_FILECOUNT, 4.0, 0}, false, false, {}},
    {"OrvNXRenameTools::GlobalKinClone",
     RENAMES,
     {{kNxKinematics}, false, ORV_INFLUPARAM_FILECOUNT, 200.0, 1},
     false,
     false,
     {}},
    {"OrvNXRenameTools::GlobalClone",
     RENAMES_BESIDES_KIN,
     {{kNxDocument, kNxJt}, false, ORV_INFLUPARAM_FILECOUNT, 75.0, 1},
     true,
     false,
     {{kNxDocument, kNxJt}, false, ORV_INFLUPARAM_FILESIZE, 50.0, 1}},
    {"OrvSubproc_Trsfcn",
     RENAMES_TRANSIENT_ROOT,
     {{kNxDocument, kNxJt}, false, ORV_INFLUPARAM_FILECOUNT, 75.0, 1},
     true,
     false,
     {{kNxDocument, kNxJt}, false, ORV_INFLUPARAM_FILESIZE, 75.0, 1}},
};

// Questions about the master structure that decide whether a task is set up.
bool StructureHasJtNodes()
{
    return AsmStructUtils::HasNodesOfType(g_MasterAsmStruct, kNxJt) != 0;
}

// Whether any node of the master structure gets a new file name; node type 1
// takes every node.
bool StructureHasRenames(bool withoutKinematics)
{
    return !AsmStructUtils::GetNameMapping(g_MasterAsmStruct, 1, withoutKinematics ? 1 : 0, 1).empty();
}

bool StructureNeedsTransientifications()
{
    return AsmStructNXPasses::NeedsTransientifications() != 0;
}

// The tests run from left to right and stop early: the switch is not read when JT nodes exist, and
// transientifications are not looked for when nothing is renamed.
bool ConditionHolds(NodeTaskCondition condition)
{
    switch (condition)
    {
    case ALWAYS: return true;
    case HAS_JT_OR_ENFORCED: return StructureHasJtNodes() || OrvHooks::TestSwitchIsSetTo("EnforceCloseAll");
    case RENAMES: return StructureHasRenames(false);
    case RENAMES_BESIDES_KIN: return StructureHasRenames(false) && StructureHasRenames(true);
    case RENAMES_TRANSIENT_ROOT:
        return StructureHasRenames(false) && StructureNeedsTransientifications() && OrvOpt::QuorelSubProcLevel() == 0;
    }
    // Reached only by a value outside the enum; such a row is left out.
    return false;
}
} // namespace

void OrvTaskEstimates::SetupForFiles()
{
    OrvMeasuredTaskMgr::GetInstance()->SetupEstimatesForFiles(OrvMDManager::GetQlnMode());
}

void OrvTaskEstimates::SetupForAsm()
{
    SetupForAsm(OrvMDManager::GetQlnMode());
}

void OrvTaskEstimates::SetupForAsm(int qlnMode)
{
    OrvMeasuredTaskMgr* mgr = OrvMeasuredTaskMgr::GetInstance();
    // Without a running measurement the method leaves before any log line and before the structure
    // is searched.
    if (mgr->IsMeasuring() == 0)
        return;
    const std::string what = "setting up the time estimates for tasks depending on the master assembly structure";
    OrvQuorel::PrintInfoForced("Start    " + what, "");
    auto setUp = [&](const NodeTaskRow& row)
    {
        if (!ConditionHolds(row.condition))
            return;
        const NodeParam& first = row.first;
        OrvMeasuredTask* task = AsmTaskParameters::GetOrCreateTaskForNodes(
            first.allNodes ? nullptr : &first.types, row.name, 0, first.factor, first.category, first.onlyExisting);
        // For example, OrvNXExport::PreProcessOpen gets its JT parameter with factor 1000.0 in
        // mode 1, while in mode 4 it keeps only the document parameter with factor 5.0.
        if (row.hasSecond && (!row.secondOnlyInMode1 || qlnMode == 1))
            AsmTaskParameters::AddNodesParameter(task, row.second.allNodes ? nullptr : &row.second.types,
                                                 row.second.factor, row.second.category, row.second.onlyExisting);
    };
    // A mode outside 1 to 4 matches none of the three branches: no task is set up, but the quality
    // is still set and the summary written.
    if (qlnMode == 1 || qlnMode == 4)
        for (const NodeTaskRow& row : kForwardNodeTasks)
            setUp(row);
    if (qlnMode == 4)
        for (const NodeTaskRow& row : kRepairNodeTasks)
            setUp(row);
    if (qlnMode == 3 || qlnMode == 2)
    {
        // The task is removed first so that the call below builds it anew with the node counts
        // instead of finding the one already there.
        mgr->RemoveTask("OrvQLNExport::WriteAllFiles");
        const std::vector<int> types = {kNxDocument, kNxJt};
        OrvMeasuredTask* task = AsmTaskParameters::GetOrCreateTaskForNodes(&types, "OrvQLNExport::WriteAllFiles", 0,
                                                                           10.0, ORV_INFLUPARAM_FILECOUNT, 0);
        if (task != nullptr)
            task->SetAbsIncrement(2);
        mgr->SetEstimateQuality(4);
    }
    OrvQuorel::PrintInfoForced("Finished " + what, "");
    mgr->SetEstimateQuality(4);
    // Comes last so that the summary covers the tasks set up above.
    mgr->DumpSummary(0);
}
