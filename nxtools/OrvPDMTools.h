#pragma once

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
    // The NX form of a PDM revision: "x,y..." becomes "x.0y..", or "x.y.."
    // when y has two characters; anything else stays as it is.
    static std::string ConvertRevision(const std::string& revision);
};
