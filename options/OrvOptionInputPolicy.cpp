#include "options/OrvOptionInputPolicy.h"

#include <string_view>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvNoCaseString.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvSystemTools.h"

namespace
{

struct PolicyRow
{
    const char* name;
    OrvOptionInputPolicy::Kind kind;
};

using K = OrvOptionInputPolicy;

constexpr PolicyRow kPolicy[] = {
    {"ExecuteCommand", K::PROGRAM},
    {"QuorelZipTool", K::PROGRAM},
    {"QuorelUnzipTool", K::PROGRAM},
    {"QuorelKTVArchiveToolRunner", K::PROGRAM},
    {"QuorelKTVArchiveToolRunnable", K::PROGRAM},
    {"QuorelQlnValidatorFullPath", K::PROGRAM},
    {"QuorelQlnValidatorRelPath", K::PROGRAM},
    {"QuorelNXEditRefsAbsPath", K::PROGRAM},
    {"QuorelNXEditRefsRelPath", K::PROGRAM},
    {"QuorelJtMirrorMakerRelPath", K::PROGRAM},
    {"QuorelJtAttributeRelPath", K::PROGRAM},
    {"QuorelJtBrepStripperRelPath", K::PROGRAM},
    {"QuorelJtBrepStripperRelPathCfg", K::PROGRAM},
    {"QuorelPLMXMLScannerRelPath", K::PROGRAM},
    {"QuorelTZRLibsPath", K::PROGRAM},
    {"QuorelSubProcGoUp", K::PROGRAM},
    {"CatiaEnforceSetting", K::PROGRAM},
    {"QuorelZipToolOptions", K::TOOL_ARGS},
    {"QuorelUnzipToolOptions", K::TOOL_ARGS},
    {"QuorelKTVArchiveToolRunnerOptions", K::TOOL_ARGS},
    {"QuorelKTVArchiveToolRunnableOptions", K::TOOL_ARGS},
    {"QuorelQlnValidatorOptions", K::TOOL_ARGS},
    {"QuorelJtMirrorMakerOptions", K::TOOL_ARGS},
    {"QuorelJtBrepStripperOptions", K::TOOL_ARGS},
    {"QuorelGenericTestSwitch", K::TEST_SWITCH},
    {"CleanupTempDirs", K::DELETION_RULE},
    {"QuorelTemplateDeletion", K::DELETION_RULE},
    {"QuorelDeleteTBSVXMLFile", K::DELETION_RULE},
    {"InFile", K::RUN_SWITCH},
    {"OutFormat", K::RUN_SWITCH},
    {"QuorelReverse", K::RUN_SWITCH},
    {"QuorelScanDisallowed", K::RUN_SWITCH},
    {"QuorelActivateSendToOnly", K::RUN_SWITCH},
    {"QuorelActivateMetaDataOnly", K::RUN_SWITCH},
    {"QuorelSubProcLevel", K::RUN_SWITCH},
    {"QuorelSubProcMode", K::RUN_SWITCH},
    {"StopAt", K::RUN_SWITCH},
    {"QuorelStopAfterSendTo", K::RUN_SWITCH},
    {"QuorelStopBeforeSubProc", K::RUN_SWITCH},
    {"QuorelStopAfterSubProc", K::RUN_SWITCH},
    {"QuorelStopBeforeSubProc2", K::RUN_SWITCH},
    {"QuorelStopAfterSubProc2", K::RUN_SWITCH},
    {"QuorelProcessAfterLineDump", K::RUN_SWITCH},
    {"OutFile", K::WRITTEN_PATH},
    {"LogFile", K::WRITTEN_PATH},
    {"LogFileCompressed", K::WRITTEN_PATH},
    {"LogFileMeasuredTasks", K::WRITTEN_PATH},
    {"BatchConversionTmpDir", K::WRITTEN_PATH},
    {"QuorelCREOTrailDir", K::WRITTEN_PATH},
    {"QuorelErrorFile", K::WRITTEN_PATH},
    {"QuorelWriteQlnFile", K::WRITTEN_PATH},
    {"QuorelLogSubProcInfoFile", K::WRITTEN_PATH},
    {"QuorelWriteTachometerFile", K::WRITTEN_PATH},
    {"QuorelNewFiles", K::WRITTEN_PATH},
    {"QuorelElectricTypes", K::WRITTEN_PATH},
    {"QuorelBrokenLinkInfoFile", K::WRITTEN_PATH},
    {"QuorelMissingPartsFile", K::WRITTEN_PATH},
    {"QuorelProductCreationFile", K::WRITTEN_PATH},
    {"QuorelWorkLocallyIn", K::WRITTEN_PATH},
    {"QuorelWorkingBaseDir", K::WRITTEN_PATH},
    {"QuorelSubProcAsmFile", K::WRITTEN_PATH},
    {"QuorelSubProcMinFile", K::WRITTEN_PATH},
    {"QuorelSubProcMaxFile", K::WRITTEN_PATH},
    {"QuorelNewZipCont", K::WRITTEN_PATH},
    {"QuorelSendToAllowedPath", K::WRITTEN_PATH},
    {"QuorelCPTemplate", K::WRITTEN_PATH},
};

// A path stays inside the folder when, fully resolved, it is the folder or
// below it; a relative path is taken inside the folder and must not climb out.
bool IsInside(const std::string& path, const std::string& folder)
{
    if (path.empty())
        return true;
    const std::string corrected = OrvSystemTools::CorrectPathDelim(path);
    if (corrected[0] != '/' && corrected[0] != '\\')
        return OrvFilePort::LiesIn(".", corrected);
    if (folder.empty())
        return false;
    return OrvFilePort::LiesIn(OrvSystemTools::CorrectPathDelim(folder), corrected);
}

// A reader of an option word (the program itself, a sub-process reading its
// option file) expands %VARIABLES% and trims quotes; a value handed on to a
// further level is read that way once more. Each form must stay inside.
bool StaysInside(const std::string& value, const std::string& folder)
{
    constexpr int kLevels = 4;
    std::string form = value;
    for (int level = 0; level <= kLevels; ++level)
    {
        if (!IsInside(form, folder))
            return false;
        const std::string next = OrvStringTools::Trim(OrvSystemTools::ReplaceEnvVars(form), "\"", 0);
        if (next == form)
            return true;
        form = next;
    }
    // Still changing after every level a run hands a value on: not judged, so refused.
    return false;
}

} // namespace

OrvOptionInputPolicy::Kind OrvOptionInputPolicy::GetKind(const std::string& name)
{
    // Without a string per row: this runs for every option a file or label sets.
    const auto same = [](std::string_view a, std::string_view b)
    { return a.size() == b.size() && OrvNoCaseTraits::compare(a.data(), b.data(), a.size()) == 0; };
    const std::string prefixed = "Quorel" + name;
    for (const PolicyRow& row : kPolicy)
        if (same(name, row.name) || same(prefixed, row.name))
            return row.kind;
    return FREE;
}

bool OrvOptionInputPolicy::Allows(const std::string& name, const std::string& value, const std::string& workingDir)
{
    switch (GetKind(name))
    {
    case FREE: return true;
    case WRITTEN_PATH: return StaysInside(value, workingDir);
    default: return false;
    }
}

bool OrvOptionInputPolicy::CheckFromInput(const std::string& name, const std::string& value, const std::string& source)
{
    if (Allows(name, value, OrvHooks::GetWorkingDir(0)))
        return true;
    OrvQuorel::PrintSevereWarning("Option >" + name + "< cannot be set from " + source + ", setting ignored");
    return false;
}
