/*
 * Builds one text record about a placed part: a tag, then seven fields in fixed order, each passed
 * through the same escaping before it is joined on.
 */
#include "run/OrvPDMTools.h"

#include <initializer_list>

#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"

namespace
{
const char* const kSeparator = "|%|";

std::string Escaped(const std::string& value)
{
    std::string text = OrvStringTools::ReplaceSubString(value, "\r", "\\r");
    text = OrvStringTools::ReplaceSubString(text, "\n", "\\n");
    return OrvStringTools::ReplaceSubString(text, kSeparator, "|\\%|");
}
} // namespace

std::string OrvPDMTools::FormatInstanceInfoLine(const std::string& father, const std::string& kind,
                                                const std::string& childType, const std::string& instanceName,
                                                const std::string& childPartNumber, const double* values12,
                                                const std::string& trailing)
{
    std::string placement = " ";
    for (int row = 0; row < 4; ++row)
    {
        // The caller must supply twelve numbers: row 1, column 2 reads index 5, and the last row
        // reads 9 to 11.
        for (int column = 0; column < 3; ++column)
            placement += std::string(OrvSystemTools::Ftoa(values12[row * 3 + column])) + " ";
        placement += row < 3 ? "0 " : "1 ";
    }
    std::string line = "<INSTANCES INFO>";
    // The separator goes before each field, so an empty field still keeps its place. The line is
    // returned without a line end.
    for (const std::string* field : std::initializer_list<const std::string*>{&father, &kind, &childType, &instanceName,
                                                                              &childPartNumber, &placement, &trailing})
        line += kSeparator + Escaped(*field);
    return line;
}
