#pragma once

#include <string>

// The PDM tools of the sub-process handling.
class OrvPDMTools
{
public:
    OrvPDMTools() = delete;

    // One "<INSTANCES INFO>" record: the fields joined by "|%|", the
    // placement as sixteen numbers (three rotation rows, each closed by 0,
    // the translation closed by 1). values12: the rotation rows, then the
    // translation. Line breaks and the separator inside a value are escaped
    // ("\n", "\r", "|\%|"), so that a name from a part file cannot forge a
    // record.
    static std::string FormatInstanceInfoLine(const std::string& father, const std::string& kind,
                                              const std::string& childType, const std::string& instanceName,
                                              const std::string& childPartNumber, const double* values12,
                                              const std::string& trailing);
};
