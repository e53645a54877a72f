// The members of OrvFileTools that treat file names and files as text.
#include <fstream>

#include "base/strings/OrvHooks.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileInfo.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"

namespace
{
bool TestSwitch(const char* word)
{
    return OrvSystemTools::TestSwitchIsSetTo(word) != 0;
}

void Debug(const std::string& context, const std::string& text)
{
    OrvHooks::DebugOutput(context, text);
}
} // namespace

// Only the base name goes through Exportify; the directory and the extension are joined on again
// as OrvFileInfo gave them.
std::string OrvFileTools::ExportifyFileName(const std::string& path, const char* characters, const char* replacement)
{
    const OrvFileInfo info(path);
    std::string result = OrvStringTools::Exportify(info.BaseName(), characters, replacement);
    const std::string directory = info.DirPath();
    // A bare file name gets no delimiter in front, which would turn it into a path below the root.
    if (!directory.empty())
        result = directory + OrvSystemTools::PathDelimStr() + result;
    const std::string extension = info.FileExtension();
    if (!extension.empty())
        result += "." + extension;
    return result;
}

// Each way out returns the path as given; the branches differ only in the trace and in the warning
// for a missing path.
std::string OrvFileTools::OrvGetShortPathName(const std::string& path, int onlyWithBlank)
{
    const std::string context = "OrvFileTools::OrvGetShortPathName";
    const bool trace = TestSwitch("GetShortPathName");
    if (trace)
        Debug(context, "ret orig  = >" + path + "<");
    // This comes before the existence test, so a missing path without a blank gives no warning
    // when onlyWithBlank is set.
    if (onlyWithBlank != 0 && !OrvStringTools::Contains(path, " "))
    {
        if (trace)
            Debug(context, "ret final = >" + path + "<");
        return path;
    }
    if (OrvFileTools::FileExists(path) == 0)
    {
        OrvHooks::Output("Path name >" + path + "< does not exist, cannot convert to DOS 8.3 naming convention", "",
                         ORV_OUT_WARNING, 1, 0, 0, 0);
        return path;
    }
    // The file systems here have no short names: a path is its own short form.
    // Nothing relies on it being free of blanks, as programs are started with argument vectors.
    if (trace)
        Debug(context, "ret final  = >" + path + "<");
    return path;
}

std::string OrvFileTools::OrvGetShortPathPath(const std::string& path, int onlyWithBlank)
{
    const std::string context = "OrvFileTools::OrvGetShortPathPath";
    const bool trace = TestSwitch("GetShortPathName");
    if (trace)
        Debug(context, "ret orig  = >" + path + "<");
    std::string directory = OrvFileTools::GetDirPath(path);
    std::string last = OrvFileTools::ExtractFileName(path);
    // A directory is taken whole as the folder part, so its last component also counts in the
    // blank test below.
    if (OrvFolderTools::IsDir(path) != 0)
    {
        directory = path;
        last.clear();
    }
    // Only the folder part is tested: with onlyWithBlank set, "/tmp/my part.txt" comes back as
    // given, without passing through GetUniquePath.
    if (onlyWithBlank != 0 && !OrvStringTools::Contains(directory, " "))
    {
        if (trace)
            Debug(context, "ret final = >" + path + "<");
        return path;
    }
    const std::string result = OrvSystemTools::GetUniquePath(
        OrvGetShortPathName(directory, onlyWithBlank) + OrvSystemTools::PathDelimStr() + last, 0);
    if (trace)
        Debug(context, "ret final  = >" + result + "<");
    return result;
}

int OrvFileTools::FindInFile(const std::string& path, const std::string& text, std::string* line)
{
    if (OrvFileTools::FileExists(path) == 0)
    {
        OrvHooks::Output(path + " does not exist", "", ORV_OUT_WARNING, 1, 0, 0, 0);
        return 0;
    }
    // Cleared only once the file is known to exist; for a missing file the caller's string keeps
    // its old value.
    if (line != nullptr)
        line->clear();
    if (text.empty())
        return 1;
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        OrvHooks::Output(path + " cannot be opened", "", ORV_OUT_WARNING, 1, 0, 0, 0);
        return 0;
    }
    // Whole lines, however long, so that no line after a long one is lost.
    std::string current;
    int number = 0;
    int found = 0;
    while (std::getline(in, current))
    {
        ++number;
        // Binary reading keeps the '\r' of a CRLF ending, so it is cut off before the search and
        // the copy to *line.
        if (!current.empty() && current.back() == '\r')
            current.pop_back();
        if (OrvStringTools::Contains(current, text))
        {
            found = number;
            if (line != nullptr)
                *line = current;
        }
    }
    return found;
}

// Puts each tag on its own line, in the file or, with an empty path, in the output: "<a>text</a>"
// gives "<a>" and "</a>".
void OrvFileTools::WriteTagsAsLines(const std::string& text, const std::string& path)
{
    // Lines are appended one by one below, so an earlier file has to go first or its content would
    // stay in front.
    if (!path.empty() && OrvFileTools::FileExists(path) != 0)
        OrvFileTools::RemoveFile(path);
    std::string buffer;
    for (char c : text)
    {
        if (c == '<')
        {
            // Starting afresh drops what was gathered since the last '>', which is how text
            // between tags is left out. An unclosed tag at the end is never written.
            buffer = "<";
        }
        else if (c == '>')
        {
            buffer += '>';
            if (path.empty())
                OrvHooks::PrintInfoForced(buffer, "");
            else
                OrvFileTools::OrvAppendLine(path, buffer);
            buffer.clear();
        }
        else
        {
            buffer += c;
        }
    }
}
