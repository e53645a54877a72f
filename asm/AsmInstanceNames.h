#pragma once

#include <string>
#include <vector>

class AsmLink;
class AsmNode;

// Names of instances and the part numbers of nodes, as the exporters and
// the scans of the assembly structure need them.
class AsmInstanceNames
{
public:
    AsmInstanceNames() = delete;

    // The instance name of the link to the node after the rule of
    // QuorelAssembleInstanceName; variant 1 takes the external name without
    // suffix, 2 the original product identifier, else the product identifier.
    static std::string AssembleInstanceName(int isProduct, AsmNode* node, AsmLink* link, const std::string& prefix,
                                            int variant);
    // Whether assembling a name of the link to the node writes the warning
    // of an uninitialized link count (the same for every variant).
    static bool AssemblingWarns(AsmNode* node, AsmLink* link);
    // Part numbers of a node, and of every master-structure node with the
    // external name: sorted, without repeats.
    static std::vector<std::string> GetSNRList(AsmNode* node);
    static std::vector<std::string> GetSNRListOfFile(const std::string& fileName);
    // Relation count from an NX instance name (customer mode 1 only).
    static void SetRelCountFromInstanceName(AsmLink* link);
    // The digits after one "_" or after blanks at the end of the text, else "-1".
    static std::string ParseRelCountSuffix(const std::string& text);
};
