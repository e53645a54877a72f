#pragma once

#include <string>
#include <vector>

class OrvMeasuredTask;

// The influencing parameters of measured tasks that count the nodes and
// instances of the master assembly structure. Node types are asmnode_type
// values; null means every node.
class AsmTaskParameters
{
public:
    AsmTaskParameters() = delete;

    // The full paths of the nodes of those types.
    static std::vector<std::string> NodeItems(const std::vector<int>* types);
    // The full path of every occurrence below the roots, once per way down;
    // a cycle ends the walk where it closes.
    static std::vector<std::string> InstanceItems(const std::vector<int>* types);

    static void AddNodesParameter(OrvMeasuredTask* task, const std::vector<int>* types, double factor, int category,
                                  int onlyExisting);
    static void AddInstancesParameter(OrvMeasuredTask* task, const std::vector<int>* types, double factor, int category,
                                      int onlyExisting);
    static OrvMeasuredTask* GetOrCreateTaskForNodes(const std::vector<int>* types, const std::string& name, int start,
                                                    double factor, int category, int onlyExisting);
};
