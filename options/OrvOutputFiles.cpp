#include "options/OrvOutputFiles.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvHooks.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvOption.h"
#include "options/OrvOptionListItf.h"

namespace
{

std::string Value(OrvOptionListItf& options, const char* name)
{
    OrvOption* option = options.FindOption(name);
    return option == nullptr ? std::string() : option->GetValue();
}

std::string Absolute(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path[0] == '\\')
        return path;
    return OrvSystemTools::GetCurrentWorkingDir() + "/" + path;
}

bool ReverseRun(OrvOptionListItf& options)
{
    return Value(options, "QuorelReverse") == "Yes" || Value(options, "QuorelScanDisallowed") == "Only";
}

std::string InFile(OrvOptionListItf& options)
{
    return Absolute(OrvSystemTools::CorrectPathDelim(Value(options, "InFile")));
}

// Where the error file goes: a bare name into the working folder, the
// input's folder (the input itself when a reverse run scans a folder). Until
// that folder is known, an abort writes it into the current folder.
std::vector<std::string> ErrorFiles(OrvOptionListItf& options)
{
    const std::string value = OrvSystemTools::CorrectPathDelim(Value(options, "QuorelErrorFile"));
    if (value.empty() || value.find('/') != std::string::npos)
        return {value};
    const std::string folder = OrvHooks::GetWorkingDir(0);
    if (!folder.empty())
        return {OrvSystemTools::GetUniquePath(folder + "/" + value)};
    const std::string in = InFile(options);
    const std::string inputFolder =
        ReverseRun(options) && OrvFolderTools::IsDir(in) != 0 ? in : OrvFileTools::GetDirPath(in);
    return {OrvSystemTools::GetUniquePath(inputFolder + "/" + value), value};
}

bool TopLevel(OrvOptionListItf& options)
{
    return std::atoi(Value(options, "QuorelSubProcLevel").c_str()) <= 0;
}

// The run writes nothing more by the option that clashed: an abort writes
// the error file, and the end of the run its progress file.
void StopWriting(OrvOptionListItf& options, const OrvOutputFiles::Output& output)
{
    if (output.option == "-QuorelErrorFile")
    {
        // Also where a cheat sheet locked it.
        if (OrvOption* option = options.FindOption("QuorelWriteErrorFile"))
        {
            const bool locked = option->IsLocked();
            option->Unlock();
            option->SwitchValue("No");
            if (locked)
                option->Lock();
        }
    }
    else if (output.option == "-QuorelWriteTachometerFile")
    {
        OrvMeasuredTaskMgr::GetInstance()->DropTachometerFile();
    }
}

void Refuse(OrvOptionListItf& options, const OrvOutputFiles::Output& output, const std::string& what)
{
    StopWriting(options, output);
    OrvQuorel::AbortWithCode(
        211,
        output.option + " names >" + output.path + "<, " + what + ": the run writes no output over a file it reads", 1);
}

} // namespace

std::vector<OrvOutputFiles::Output> OrvOutputFiles::Named(OrvOptionListItf& options, const std::string& logFile)
{
    std::vector<Output> outputs;
    const auto add = [&outputs](const char* option, const std::string& path)
    {
        if (!path.empty())
            outputs.push_back(Output{std::string("-") + option, Absolute(OrvSystemTools::CorrectPathDelim(path))});
    };
    // A forward run writes into the parts of its structure, not into this file.
    if (ReverseRun(options) && Value(options, "QuorelScanDisallowed") != "Only")
        add("OutFile", Value(options, "OutFile"));
    add("LogFile", logFile);
    const std::string monitor = Value(options, "OrvMonitor");
    if (!logFile.empty() && (monitor == "MonitorLog" || monitor == "FullLog"))
        outputs.push_back(Output{"-LogFile (its monitor log)", Absolute(logFile + ".monitor")});
    const std::string compressed = Value(options, "LogFileCompressed");
    if (compressed != "None" && OrvStringTools::Contains(Value(options, "InFile"), "v5repair"))
        add("LogFileCompressed", !compressed.empty() ? compressed
                                                     : OrvSystemTools::GetUniquePath(
                                                           OrvFileTools::GetDirPath(Absolute(logFile)) + ".." + "/" +
                                                           "compressed_" + OrvFileTools::ExtractFileName(logFile)));
    for (const std::string& errorFile : ErrorFiles(options))
        add("QuorelErrorFile", errorFile);
    add("QuorelWriteTachometerFile", Value(options, "QuorelWriteTachometerFile"));
    add("QuorelWriteQlnFile", Value(options, "QuorelWriteQlnFile"));
    add("QuorelNewFiles", Value(options, "QuorelNewFiles"));
    add("QuorelElectricTypes", Value(options, "QuorelElectricTypes"));
    return outputs;
}

bool OrvOutputFiles::IsOfStructureKind(const std::string& path)
{
    if (OrvFileTools::FileExists(path) == 0 || OrvFolderTools::IsDir(path) != 0)
        return false;
    const std::string suffix = OrvStringTools::ToLower(OrvFileTools::GetExtension(path));
    return suffix == "prt" || suffix == "jt" || suffix == "sim" || suffix == "zip";
}

void OrvOutputFiles::CheckAtStart(OrvOptionListItf& options, const std::string& logFile)
{
    if (!TopLevel(options))
        return;
    const std::string input = InFile(options);
    for (const Output& output : Named(options, logFile))
    {
        // Its name is settled by the checks that follow, and it is written
        // only after the structure is read: it is checked then.
        if (output.option == "-OutFile")
            continue;
        if (OrvFilePort::SamePlace(output.path, input))
            return Refuse(options, output, "the input file of the run");
        // The structure is not read yet: a file of the kinds its files have
        // may be one of them.
        if (IsOfStructureKind(output.path))
            return Refuse(options, output,
                          "an existing file of a kind the run reads (." +
                              OrvStringTools::ToLower(OrvFileTools::GetExtension(output.path)) + " files)");
    }
}

void OrvOutputFiles::CheckAgainstStructure(OrvOptionListItf& options, const std::vector<std::string>& structureFiles)
{
    if (!TopLevel(options))
        return;
    struct Known
    {
        Output output;
        std::string leaf;
        std::optional<OrvFilePort::FileId> id;
    };
    std::vector<Known> outputs;
    for (Output& output : Named(options, Value(options, "LogFile")))
    {
        std::string leaf = OrvStringTools::ToLower(OrvFileTools::GetFileName(output.path));
        std::optional<OrvFilePort::FileId> id = OrvFilePort::IdentityOf(output.path);
        outputs.push_back(Known{std::move(output), std::move(leaf), id});
    }
    const std::string input = InFile(options);
    for (const Known& known : outputs)
        if (OrvFilePort::SamePlace(known.output.path, input))
            return Refuse(options, known.output, "the input file of the run");
    // One file-system question for each file of a structure of many: its
    // identity, and the place of a name like an output's (in any case, for
    // a file system that ignores it, or one of them not there yet).
    for (const std::string& file : structureFiles)
    {
        const std::string leaf = OrvStringTools::ToLower(OrvFileTools::GetFileName(file));
        std::optional<OrvFilePort::FileId> id;
        bool identityAsked = false;
        for (const Known& known : outputs)
        {
            bool same = false;
            if (known.leaf == leaf)
            {
                same = OrvFilePort::SamePlace(known.output.path, file);
            }
            else if (known.id)
            {
                if (!identityAsked)
                {
                    id = OrvFilePort::IdentityOf(file);
                    identityAsked = true;
                }
                same = id && *id == *known.id;
            }
            if (same)
                return Refuse(options, known.output,
                              "which is >" + OrvSystemTools::GetUniquePath(file) + "< of the run's structure");
        }
    }
}
