#include "nxtools/OrvPDMTools.h"

#include <initializer_list>

#include "base/log/OrvSubProcInfoFile.h"
#include "base/system/OrvSystemTools.h"

std::string OrvPDMTools::FormatInstanceInfoLine(const std::string& father, const std::string& kind,
                                                const std::string& childType, const std::string& instanceName,
                                                const std::string& childPartNumber, const double* values12,
                                                const std::string& trailing)
{
    std::string placement = " ";
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 3; ++column)
            placement += std::string(OrvSystemTools::Ftoa(values12[row * 3 + column])) + " ";
        placement += row < 3 ? "0 " : "1 ";
    }
    std::string line = "<INSTANCES INFO>";
    for (const std::string* field : std::initializer_list<const std::string*>{&father, &kind, &childType, &instanceName,
                                                                              &childPartNumber, &placement, &trailing})
        line += OrvSubProcInfoFile::Separator + OrvSubProcInfoFile::EscapeField(*field);
    return line;
}
