// nxeditrefs: the stand-in of NX's part file reference editor. It rewrites the
// file names that stand-in part files reference, from its list files.
//
//   nxeditrefs -edit FILES_TO_PROCESS FILE_REF_MAPPING FOLDER_MAPPING
//
// Relative names are taken in the current directory. FILES_TO_PROCESS names
// one part file per line; FILE_REF_MAPPING holds "old==>new" file names
// (JT files by their wrapper names, "x_jt.prt"); FOLDER_MAPPING (the
// ".specref.txt" list) holds "old==>folder" lines. A component whose
// referenced file name equals an old name (case ignored, as NX on Windows
// does) gets the new name; its directory part stays. The parts are edited in
// place and written whole beside their files before they replace them.
//
// Exit status: 0 done, 1 bad arguments, 2 a list file is missing or
// malformed, 3 a part file cannot be read or written.

#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "nxsim/PartFile.h"

namespace
{

const std::string kArrow = "==>";

bool ReadLines(const std::string& path, std::vector<std::string>& lines)
{
    std::ifstream in(path);
    if (!in)
        return false;
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    return true;
}

bool SplitMapping(const std::string& line, std::string& left, std::string& right)
{
    const size_t at = line.find(kArrow);
    if (at == std::string::npos || at == 0 || at + kArrow.size() >= line.size())
        return false;
    left = line.substr(0, at);
    right = line.substr(at + kArrow.size());
    return true;
}

// The editor knows a JT file by its wrapper part's name.
std::string WrapperName(const std::string& name)
{
    if (nxsim::EndsWithNoCase(name, ".jt"))
        return name.substr(0, name.size() - 3) + "_jt.prt";
    return name;
}

std::string JtName(const std::string& wrapper)
{
    if (nxsim::EndsWithNoCase(wrapper, "_jt.prt"))
        return wrapper.substr(0, wrapper.size() - 7) + ".jt";
    return wrapper;
}

int Fail(int code, const std::string& text)
{
    std::cerr << "nxeditrefs: " << text << "\n";
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 || std::string(argv[1]) != "-edit")
        return Fail(1, "usage: nxeditrefs -edit FILES_TO_PROCESS FILE_REF_MAPPING FOLDER_MAPPING");

    std::vector<std::string> inFiles, fileRefs, folderRefs;
    if (!ReadLines(argv[2], inFiles) || inFiles.empty())
        return Fail(2, std::string("cannot read the files to process from >") + argv[2] + "<");
    if (!ReadLines(argv[3], fileRefs))
        return Fail(2, std::string("cannot read the file references from >") + argv[3] + "<");
    if (!ReadLines(argv[4], folderRefs))
        return Fail(2, std::string("cannot read the folder mapping from >") + argv[4] + "<");

    std::map<std::string, std::string> mapping; // lower-case old wrapper name -> new wrapper name
    for (const std::string& line : fileRefs)
    {
        std::string oldName, newName;
        if (!SplitMapping(line, oldName, newName) || newName.find_first_of("/\\") != std::string::npos ||
            newName == "..")
            return Fail(2, "malformed file reference >" + line + "<");
        mapping[nxsim::LowerCase(oldName)] = newName;
    }
    for (const std::string& line : folderRefs)
    {
        std::string oldName, directory;
        if (!SplitMapping(line, oldName, directory))
            return Fail(2, "malformed folder mapping >" + line + "<");
    }

    int edited = 0;
    for (const std::string& inFile : inFiles)
    {
        nxsim::PartRecord record;
        std::string error;
        if (nxsim::ReadPartFile(inFile, record, error) != nxsim::ReadResult::Ok)
            return Fail(3, "cannot read the part file >" + inFile + "<: " + error);
        int changes = 0;
        for (nxsim::ComponentRecord& component : record.components)
        {
            const std::string leaf = nxsim::LeafOf(component.file);
            const bool jt = nxsim::EndsWithNoCase(leaf, ".jt");
            const auto found = mapping.find(nxsim::LowerCase(WrapperName(leaf)));
            if (found == mapping.end())
                continue;
            const std::string newLeaf = jt ? JtName(found->second) : found->second;
            component.file = component.file.substr(0, component.file.size() - leaf.size()) + newLeaf;
            ++changes;
        }
        if (changes == 0)
            continue;
        if (!nxsim::WritePartFileAtomic(inFile, nxsim::FormatPartText(record), error))
            return Fail(3, "cannot write the part file >" + inFile + "<: " + error);
        std::cout << "edited " << inFile << " (" << changes << " reference" << (changes == 1 ? "" : "s") << ")\n";
        ++edited;
    }
    std::cout << "nxeditrefs: " << edited << " of " << inFiles.size() << " file(s) edited\n";
    return 0;
}
