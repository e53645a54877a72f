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

std::string OrvPDMTools::ConvertRevision(const std::string& revision)
{
    const size_t comma = revision.find(',');
    if (comma == std::string::npos)
        return revision;
    const std::string major = revision.substr(0, comma);
    const std::string rest = revision.substr(comma + 1);
    // The minor part runs up to the next separator or the end.
    const size_t end = rest.find_first_of(",. ");
    const std::string minor = rest.substr(0, end);
    const std::string tail = end == std::string::npos ? "" : rest.substr(end);
    return major + "." + (minor.size() == 1 ? "0" : "") + minor + tail;
}
