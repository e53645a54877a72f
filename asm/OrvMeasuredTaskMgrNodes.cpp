// The members of OrvMeasuredTaskMgr whose estimates count the nodes and
// instances of the master assembly structure.
#include "base/log/OrvInfluencingParameter.h"
#include "base/log/OrvMeasuredTask.h"
#include "base/log/OrvMeasuredTaskMgr.h"

// Tests the manager's own measuring flag before anything is allocated, so a call while measuring
// is off costs almost nothing and leaves the task untouched.
void OrvMeasuredTaskMgr::AddNodesParameter(OrvMeasuredTask* task, const std::vector<int>* types, double factor,
                                           int category, int onlyExisting)
{
    if (mDoMeasureTasks == 0 || task == nullptr)
        return;
    auto* parameter = new OrvInfluencingParameter(task->GetName(), OrvInfluencingParameter::GetCategoryName(category),
                                                  category, onlyExisting);
    // The parameter collects its own items from the master structure; null types take every node.
    parameter->AddInfluencingNodeItems(types);
    parameter->SetFactor(factor);
    task->AddInfluencingParameter(parameter);
    // Must follow the attachment, otherwise the estimate would be computed without the new
    // parameter.
    task->UpdateEstimate();
}

void OrvMeasuredTaskMgr::AddInstancesParameter(OrvMeasuredTask* task, const std::vector<int>* types, double factor,
                                               int category, int onlyExisting)
{
    if (mDoMeasureTasks == 0 || task == nullptr)
        return;
    auto* parameter = new OrvInfluencingParameter(task->GetName(), OrvInfluencingParameter::GetCategoryName(category),
                                                  category, onlyExisting);
    // Counts occurrences rather than nodes: a sub-assembly used three times contributes three
    // items for itself, plus its contents each time.
    parameter->AddInfluencingInstanceItems(types);
    parameter->SetFactor(factor);
    task->AddInfluencingParameter(parameter);
    task->UpdateEstimate();
}

OrvMeasuredTask* OrvMeasuredTaskMgr::GetOrCreateTaskForNodes(const std::vector<int>* types, const std::string& name,
                                                             int start, double factor, int category, int onlyExisting)
{
    // Starts at 0 so that the parameter is added only when GetOrCreateTask reports a new task; an
    // existing one is returned as it is.
    int created = 0;
    OrvMeasuredTask* task = GetOrCreateTask(name, start, &created);
    if (task != nullptr && created != 0)
        AddNodesParameter(task, types, factor, category, onlyExisting);
    return task;
}
