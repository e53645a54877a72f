/*
 * Writes and reads back a list of file names, one a line. Write filters its names through CanHold
 * and replaces the file in one step; Read returns the lines as a sorted set.
 */
#include "run/OrvProductCreationList.h"

#include <algorithm>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"

bool OrvProductCreationList::CanHold(const std::string& name)
{
    // Where char is signed, bytes from 0x80 up are negative; without the cast they would count as
    // control characters and names with such letters would be refused.
    const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; };
    return !OrvStringTools::Trim(name).empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && std::none_of(name.begin(), name.end(), control);
}

bool OrvProductCreationList::Write(const std::set<std::string>& names, const std::string& path)
{
    if (OrvFileTools::FileExists(path) != 0)
        OrvQuorel::Print(path + " already exists, deleting", "", ORV_OUT_WARNING);
    std::string content;
    for (const std::string& name : names)
    {
        if (CanHold(name))
            content += name + "\n";
        else
            OrvQuorel::PrintSevereWarning("Refused to list >" + OrvStringTools::ShowControlChars(name) +
                                          "< for creation, it is no plain file name");
    }
    // Put in place whole: the child never reads half a list.
    std::string reason;
    // Only a failed write gives false: refused names are just missing from the file, and an empty
    // set writes an empty one.
    if (OrvFilePort::WriteFileReplacing(path, content, reason))
        return true;
    OrvQuorel::PrintSevereWarning("Cannot write the product creation list >" + path + "<", reason);
    return false;
}

std::set<std::string> OrvProductCreationList::Read(const std::string& path)
{
    std::set<std::string> names;
    for (const auto& [line, count] : OrvFileTools::ReadLinesToMap(path))
    {
        static_cast<void>(count);
        // Trim only serves the test; the line goes in with its outer blanks, since they are part
        // of the name.
        if (!OrvStringTools::Trim(line).empty())
            names.insert(line);
    }
    return names;
}
