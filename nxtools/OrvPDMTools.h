#pragma once

#include <map>
#include <string>

class AsmNode;

// The PDM tools of the sub-process handling.
class OrvPDMTools
{
public:
    OrvPDMTools() = delete;

    // One "<INSTANCES INFO>" record: the fields joined by "|%|", the
    // placement as sixteen numbers (three rotation rows, each closed by 0,
    // the translation closed by 1). values12: the rotation rows, then the
    // translation. Values are escaped as every info-file field is, so that a
    // name from a part file cannot forge a record or shift a field.
    static std::string FormatInstanceInfoLine(const std::string& father, const std::string& kind,
                                              const std::string& childType, const std::string& instanceName,
                                              const std::string& childPartNumber, const double* values12,
                                              const std::string& trailing);

    // Splits an "<INSTANCES INFO>" record; 0 on success, 1 on a bad line.
    static int ParseInstanceInfoLine(const std::string& line, std::string& father, std::string& kind,
                                     std::string& childType, std::string& instanceName, std::string& childPartNumber,
                                     std::string& extra);
    // The first non-component node of the master structure named so (the
    // new name when newNames is set); on a match the name becomes the node's
    // new name.
    static AsmNode* FindNodeForFile(bool newNames, std::string& name);
    // Fills the nodes' instance lists from the records that sub-processes
    // appended to the sub-process info file.
    static void GetInstancesFromFile();

    // A PDM revision in the form of the parts' REVISION: "A,1" gives "A.01",
    // "A,1 in work" gives "A.01 in work"; a text without a comma before its
    // first blank stays as it is.
    static std::string ConvertRevision(const std::string& revision);
    // 1 when a send-to (old full path to new full path) must go through a
    // temporary name: names that differ only in case, or a file that is the
    // target of one entry and the source of another. Such files leave the
    // deletion list and are registered as conflicts.
    static int CheckSendToConflicts(const std::map<std::string, std::string>& sendTo);
    // Rewrites the map for the first step (old to temporary) or the second
    // (temporary to new) and returns the root path under its name after it.
    static std::string ModifyMap(const std::string& root, std::map<std::string, std::string>& sendTo, int firstStep);
};
