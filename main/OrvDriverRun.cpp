// The driver's share of the main run: pre-processing, QLN writing and
// patching, final deletion, the reverse post-processing, the small run-state
// accessors and the instance names.
#include "run/OrvRunState.h"
#include "main/OrvDriver.h"
#include "asm/OrvQLNExportTypes.h"
#include "nxtools/OrvTaskEstimates.h"
#include "base/log/OrvQuorel.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvMeasuredTask.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileFactory.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "main/OrvDriverOptions.h"
#include "main/OrvExportRegistry.h"
#include "main/OrvPreProcess.h"
#include "asm/OrvSpecExport.h"
#include "masterdata/OrvMDManager.h"
#include "nxtools/OrvNXDTTools.h"
#include "nxtools/OrvNXKinTools.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxtools/OrvNXSingleton.h"
#include "nxwrapper/ORVNXSetup.h"
#include "options/OrvOption.h"
#include "options/OrvRunInputs.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNExportUtils.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNMappingUtils.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNTypeUtils.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvQuorelUtils.h"

namespace
{
using Opt = OrvDriverOptions;

// The one form in which paths are compared: PreProcess holds the input against the write target in
// it, and AddRunTempDir stores its folders in it.
std::string Unique(const std::string& path)
{
    return OrvSystemTools::GetUniquePath(path, 0);
}

bool QlnFileHasBeenRead()
{
    return OrvQLNFile::GetInstance()->HasBeenRead() != 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Pre-processing

bool OrvIsSystemEnvVar(const std::string& name)
{
    static const char* const kReserved[] = {
        "PATH", "LD_LIBRARY_PATH", "LD_PRELOAD", "LD_AUDIT",   "HOME",    "SHELL",      "IFS",
        "ENV",  "BASH_ENV",        "TMPDIR",     "TMP",        "TEMP",    "PYTHONPATH", "PERL5LIB",
        "USER", "LOGNAME",         "PWD",        "GCONV_PATH", "LOCPATH", "NLSPATH"};
    // An empty name counts as reserved, so PreProcess refuses it before SetEnvVar is reached.
    if (name.empty())
        return true;
    // Whole names are compared here, with case: HOME is refused, HOME2 is not. The prefix tests
    // below use rfind with position 0, which can match only at the start, so UGII_X is refused and
    // MY_UGII_X is not.
    for (const char* reserved : kReserved)
        if (name == reserved)
            return true;
    // The loader reads every LD_ and DYLD_ variable; NX and every NX program
    // this run starts load start-up libraries from the UGII_ folders.
    return name.rfind("LD_", 0) == 0 || name.rfind("DYLD_", 0) == 0 || name.rfind("UGII_", 0) == 0;
}

// Decides the mode from options and input name alone and sets nothing. The first matching rule
// wins: QLN export without patching, PLMXML export, patching, then the repair modes. For example,
// input Part.QLN with no exporter, no patching and QuorelQlnExport off gives
// ORV_QLN_MODE_IMPORT_REPAIR; with QuorelQlnExport on it gives ORV_QLN_MODE_EXPORT_REPAIR.
int OrvDecideQlnMode(int exportType)
{
    const bool qlnExport = OrvOpt::QuorelQlnExport();
    const bool patch = OrvOpt::QuorelPatchQlnFile();
    // Patching takes a QLN export out of this rule, so that combination falls through to the patch
    // mode. A PLMXML export has no such exception and wins over patching.
    const bool toQln = exportType == ORV_EXPORT_TYPE_QLN && !patch;
    const bool toPlmxml = exportType == ORV_EXPORT_TYPE_PLMXML;
    const bool writeQln = !OrvOpt::QuorelWriteQlnFile().empty();
    // The lowered text serves the suffix tests only; it must not be used to open the file, since
    // case can matter in a path.
    const std::string input = OrvStringTools::ToLower(Unique(OrvRunInputs::InFile()));
    // Suffixes count in either case; an XPDM input counts as a PLMXML one.
    const bool fromQln = OrvStringTools::EndsWith(input, "qln");
    const bool fromPlmxml = OrvStringTools::EndsWith(input, "plmxml") || OrvStringTools::EndsWith(input, "xpdm");
    // 0 means that no rule applied, and OrvSetQlnModes then leaves the master data manager's mode
    // alone.
    int mode = 0;
    if (toQln)
        mode = ORV_QLN_MODE_IMPORT_CREATE;
    else if (toPlmxml)
        mode = ORV_QLN_MODE_IMPORT_CREATE_PLMXML;
    else if (patch)
        mode = ORV_QLN_MODE_IMPORT_PATCH;
    else if (fromQln || writeQln || fromPlmxml)
        mode = qlnExport ? ORV_QLN_MODE_EXPORT_REPAIR : ORV_QLN_MODE_IMPORT_REPAIR;
    return mode;
}

// Takes the decision first and applies it last. If it were taken after the default rule below,
// switching QuorelQlnExport to Yes would turn an import repair into an export repair.
void OrvSetQlnModes(int exportType)
{
    // The rules below read QuorelQlnExport as the user gave it.
    const int mode = OrvDecideQlnMode(exportType);
    if (OrvOpt::QuorelScanDisallowed() == OrvOptEnum::QuorelScanDisallowed::Only)
    {
        OrvMDManager::SetQlnSubMode(1);
        if (!OrvOpt::IsSet(OrvOptId::QuorelQlnExport))
            Opt::Default(OrvOptId::QuorelQlnExport, "Yes");
    }
    // JT wrappers are made in the repair mode; a rule below that asks for
    // another mode contradicts it and ends the run.
    if (OrvOpt::QuorelJTInstantiation() == OrvOptEnum::QuorelJTInstantiation::JtAsWrapperOnly)
    {
        OrvMDManager::SetQlnMode(ORV_QLN_MODE_EXPORT_REPAIR);
        OrvMDManager::SetQlnSubMode(2);
    }
    // Passing on a 0 would ask for a mode that no rule chose, and in a wrapper run it would follow
    // the repair mode set just above.
    if (mode != 0)
        OrvMDManager::SetQlnMode(mode);
}

// Prepares the run in a fixed order: log the surroundings, settle the QLN modes, initialize the
// master data and NX helpers with them, read mapping and types, then freeze the inputs. Only a
// patch run goes on to read its QLN file here and to build an assembly from its entities.
void OrvDriver::PreProcess()
{
    if (OrvSystemTools::TestSwitchIsSetTo("DoTaskLogging") != 0)
        OrvQuorelUtils::LogTaskList(0);
    OrvQuorel::DebugOutput("", "Start    OrvQuorel::PreProcess");
    // The program folder and the folders below it, except in the makers'
    // own development tree.
    if (OrvOpt::QuorelSubProcLevel() == 0 && !GetProgramDir().empty())
        OrvFolderTools::DumpDir(GetProgramDir(), "*", 0, 1, 0, OrvQuorelUtils::IsAtHome() ? 0 : 1, 0);
    if (OrvSystemTools::TestSwitchIsSetTo("DumpTZRMessageFile") != 0)
    {
        // The name is appended without a separator, so GetProgramDir has to end with one.
        const std::string msgFile = Unique(GetProgramDir() + "TZr_messages_english.msg");
        OrvFileTools::AppendFileToLog(msgFile, "[TZr MESSAGE FILE]", nullptr, "", 0, 0);
    }
    const std::string infile = OrvRunInputs::InFile();
    if (!infile.empty() && OrvFileTools::FileExists(infile) != 0)
        OrvFolderTools::DumpDir(infile, "*", 0, 1, 0, 0, 0);
    OrvNXKinTools::DumpAllKinematics(infile, 0, 2);

    OrvSpecExport* exporter = OrvExportRegistry::GetCurrentExport();
    // Without a current exporter the type is 0, and the run's kind then depends on the input
    // suffix and the options.
    const int exportType = exporter == nullptr ? 0 : exporter->GetType();
    const bool patch = OrvOpt::QuorelPatchQlnFile();
    const bool writeQln = !OrvOpt::QuorelWriteQlnFile().empty();
    const std::string unique = Unique(infile);
    const bool fromQln = OrvStringTools::EndsWith(OrvStringTools::ToLower(unique), "qln");

    OrvSetQlnModes(exportType);
    // The mode is read back from the manager instead of being decided again, because the wrapper
    // rule may have set it while OrvDecideQlnMode answered 0.
    const int mode = OrvMDManager::GetQlnMode();
    if (mode == ORV_QLN_MODE_IMPORT_CREATE && exportType == ORV_EXPORT_TYPE_QLN)
        OrvQLNFile::SetQLNOutEncoding(1);
    // Reading and writing the same QLN file would put the output over the input. Both paths go
    // through Unique first, so they are compared in the same form; the run ends with code 211 if
    // they match.
    if (fromQln && writeQln && Unique(OrvOpt::QuorelWriteQlnFile()) == unique)
        OrvQuorel::AbortWithCode(211, "-QuorelWriteQlnFile must differ from input qln file", 1);

    using QlnFolder = OrvOptEnum::QuorelUseQlnFolder;
    const QlnFolder qlnFolder = OrvOpt::QuorelUseQlnFolder();
    // The conditional binds last: ReadWrite and Write both give 1, and every other setting gives
    // 2.
    OrvMDManager::SetQlnFolderWriteMode(qlnFolder == QlnFolder::ReadWrite || qlnFolder == QlnFolder::Write ? 1 : 2);
    OrvMDManager::Initialize();
    OrvTaskEstimates::SetupForFiles();
    ORVNXSetup::TZrInitialize(OrvOpt::QuorelTZRLoadBehavior() == OrvOptEnum::QuorelTZRLoadBehavior::Full ? 1 : 0);
    // Takes the mode and sub-mode from the manager, so it has to stay behind OrvSetQlnModes.
    OrvNXPDMTools::SetLoadOptions(OrvMDManager::GetQlnMode(), OrvMDManager::GetQlnSubMode());

    // The variable reaches every program this run starts: a name that steers
    // programs or the loader is refused.
    const std::string dtVar = OrvOpt::QuorelVlmDesignTableDir();
    // The test runs left to right, so a refused name never reaches SetEnvVar. A refusal and a
    // failed call end in the same warning, and the run goes on. The value handed over is the
    // working directory.
    if (OrvIsSystemEnvVar(dtVar) || OrvSystemTools::SetEnvVar(dtVar, OrvRunState::GetWorkingDir(1)) != 0)
        OrvQuorel::Output("Failed to set >" + dtVar + "< , design table scan/repair my be wrong", "", ORV_OUT_WARNING);

    OrvNXSingleton::GetInstance()->GetClassificationAndValidation();
    // The master data of a PLMXML run lives in QLN entities too.
    const std::string lowerInput = OrvStringTools::ToLower(unique);
    // Either side makes it a PLMXML run: the input's suffix or the exporter's type. An input
    // part.xpdm without any QLN option sets this flag and leaves qlnRun false, so its mapping file
    // is read only if QuorelMappingCfg is set, while the types are registered in both cases.
    const bool plmxmlRun = OrvStringTools::EndsWith(lowerInput, "plmxml") ||
                           OrvStringTools::EndsWith(lowerInput, "xpdm") || exportType == ORV_EXPORT_TYPE_PLMXML;
    const bool qlnRun = fromQln || patch || (exportType == ORV_EXPORT_TYPE_QLN && !patch) || writeQln;
    // A run that only scans for disallowed parts reads its QLN input as any
    // other run does; a JT wrapper run reads none.
    if ((qlnRun || plmxmlRun) && OrvMDManager::GetQlnSubMode() != 2)
    {
        // A PLMXML or XPDM run reads a site's mapping file when one is named,
        // but needs none: only QLN runs warn of its absence.
        if (qlnRun || OrvOpt::IsSet(OrvOptId::QuorelMappingCfg))
            OrvQLNMappingUtils::ScanMappingFile();
        OrvQLNTypeUtils::RegisterAllTypes();
    }

    // The QLN modes complete the run's inputs: from the first pass on they
    // stay as they are.
    OrvRunInputs::Settle();
    // The order is needed: the file is opened and scanned before its entities are taken, and the
    // dummy assembly is created from those entities before the estimates, part attributes and
    // design tables are handled.
    if (patch)
    {
        OrvQLNFile* qln = OrvQLNFile::GetInstance();
        qln->Open(infile, infile);
        qln->ScanInFile();
        if (!QlnFileHasBeenRead())
            OrvQuorel::Abort("Qln file has not yet been read in patch mode", 1);
        OrvMDManager::CreateDummyAsm(qln->GetEntities());
        OrvTaskEstimates::SetupForAsm();
        OrvMDManager::ReadPRTFtrExt(&g_MasterAsmStruct);
        OrvNXDTTools::AddDesignTablesToGlobalAsm(&g_MasterAsmStruct, 0, 1);
    }
    OrvQuorel::DebugOutput("", "Finished OrvQuorel::PreProcess");
}

// ---------------------------------------------------------------------------
// QLN writing and patching

void OrvDriver::ProcessWriteQLNFile(int copy)
{
    // Without a target there is nothing to do, so callers need not test the option themselves.
    const std::string target = OrvOpt::QuorelWriteQlnFile();
    if (target.empty())
        return;
    // A copy takes the input file as it is: no assembly scan, no serialization and no measured
    // task is involved.
    if (copy != 0)
    {
        const std::string source = OrvRunInputs::InFile();
        OrvQuorel::DebugOutput("OrvQuorel::ProcessWriteQLNFile", "Copying >" + OrvFileTools::ExtractFileName(source) +
                                                                     "< to >" + OrvFileTools::ExtractFileName(target) +
                                                                     "<");
        OrvFileTools::OrvCopyFile(source, target, 0);
        return;
    }
    OrvMeasuredTaskMgr* tasks = OrvMeasuredTaskMgr::GetInstance();
    OrvMeasuredTask* task = tasks->GetOrCreateTask("OrvQuorel::ProcessWriteQLNFile", 1);
    g_MasterAsmStruct.ScanForDrawingNodes(0);
    g_MasterAsmStruct.ScanForJTWrapper();
    OrvMDManager::AddArtRootToQln();
    // The mode is set on the class, not on one entity, so it holds for all that is written until
    // it is put back to 0 below. An early return added in between would leave it at 2 for later
    // code.
    OrvQLNEntity::SetSerializationMode(2);
    // In export repair the QLN file that was read is itself written out again, so it must have
    // been read before. In the other modes the content comes from the assembly through the
    // registered QLN exporter.
    if (OrvMDManager::GetQlnMode() == ORV_QLN_MODE_EXPORT_REPAIR)
    {
        if (!QlnFileHasBeenRead())
            OrvQuorel::Abort("Qln file has not yet been read in export repair mode", 1);
        OrvQLNFile* qln = OrvQLNFile::GetInstance();
        OrvQuorel::PrintInfoForced("Start    writing the QLN file with extended info to", qln->GetOutFileName());
        qln->WriteOutFile();
        OrvQuorel::Print("Finished writing the extended QLN file");
    }
    else
    {
        OrvQuorel::PrintInfoForced("Start    writing the QLN file with info retrieved from the processed files");
        // The assembly is synchronized while the artificial root is still in it; the root is taken
        // out before the exporter writes.
        OrvMDManager::SynchAsm();
        g_MasterAsmStruct.DeleteArtificialRoot();
        OrvSpecExport* exporter = OrvExportRegistry::Get("QLN");
        // The lines below use the exporter without another test, so they rely on Abort not
        // returning.
        if (exporter == nullptr)
            OrvQuorel::Abort("Cannot create QLN export via factory", 1);
        exporter->OutOpen(nullptr, "dummy");
        exporter->WriteAllFiles();
        OrvQuorel::Print("Finished writing the QLN file");
    }
    OrvQLNEntity::SetSerializationMode(0);
    // The task manager may hand back no task. A task is ended only if it is running, and then
    // finalized under the same name it was created with.
    if (task != nullptr)
    {
        if (task->IsStarted() != 0)
            task->End(0);
        tasks->FinalizeTask("OrvQuorel::ProcessWriteQLNFile");
    }
}

// Writes the file that PreProcess opened and scanned in patch mode, after bringing the retrieved
// CAD data into it. Both preconditions are tested first, because a wrong mode or an unread file
// would leave nothing valid to write.
void OrvDriver::PatchQLNFile()
{
    if (OrvMDManager::GetQlnMode() != ORV_QLN_MODE_IMPORT_PATCH)
        OrvQuorel::Abort("Internal error in OrvQuorel::PatchQLNFile()", 1);
    if (!QlnFileHasBeenRead())
        OrvQuorel::Abort("Qln file has not yet been read in patch mode", 1);
    OrvQuorel::PrintInfoForced("Start    writing the patched QLN file with retrieved CAD file info");
    // SynchAsm has to run before DetachFromAsm, while the link to the assembly still stands; the
    // file is written only after both.
    OrvMDManager::SynchAsm();
    OrvMDManager::DetachFromAsm();
    OrvQLNEntity::SetSerializationMode(2);
    OrvQLNFile::GetInstance()->WriteOutFile();
    OrvQLNEntity::SetSerializationMode(0);
    OrvQuorel::Print("Finished writing the patched QLN file");
    // Zipping comes last so that the patched file is already on disk.
    OrvFileFactory::GetInstance()->ZipCreatedFiles(nullptr, OrvOpt::QuorelNewZipCont());
}

// Closes a reverse run, and aborts when none is active. Obsolete files are deleted before zipping,
// so they are gone when the created files are packed. The trace switch changes only the debug
// output: (b) marks the two create modes, (c) all others.
void OrvDriver::PostProcessReverse()
{
    const bool trace = OrvSystemTools::TestSwitchIsSetTo("PostProcessReverse") != 0;
    if (!OrvRunState::IsReverseActive())
        OrvQuorel::Abort("Internal error in PostProcessReverse", 1);
    DeleteOldFiles();
    OrvFileFactory::GetInstance()->ZipCreatedFiles(nullptr, OrvOpt::QuorelNewZipCont());
    if (trace)
    {
        const int mode = OrvMDManager::GetQlnMode();
        const bool created = mode == ORV_QLN_MODE_IMPORT_CREATE || mode == ORV_QLN_MODE_IMPORT_CREATE_PLMXML;
        OrvQuorel::DebugOutput("OrvQuorel::PostProcessReverse", created ? "Exiting (b)" : "Exiting (c)");
    }
}

void OrvDriver::PostProcess()
{
    AsmNode* root = g_MasterAsmStruct.GetFirstRootNode();
    OrvQuorelUtils::PostProcessHookA(root, 1, 1);
    // Each hook gets its own empty map, and both maps are dropped on return: what hook B enters
    // reaches neither hook C nor the caller.
    std::map<std::string, std::string> productsB;
    OrvQuorelUtils::PostProcessHookB(root, 1, productsB);
    std::map<std::string, std::string> productsC;
    OrvQuorelUtils::PostProcessHookC(root, 1, productsC);
}

// ---------------------------------------------------------------------------
// Delete candidates and final deletion

void OrvDriver::SetCPDeletion()
{
    // The flag only records the wish. DeleteOldFiles acts on it later by adding the run's
    // persisted files to the delete candidates, so it must be set before that call.
    Instance().mCPDeletion = 1;
    OrvQuorel::DebugOutput("OrvQuorel::SetCPDeletion", "Activate final deletion");
}

bool OrvDriver::CPDeletionIsActive()
{
    return Instance().mCPDeletion == 1;
}

// Widens what DeleteOldFiles may remove: paths below a folder registered here pass its location
// test even outside the working directory. Register only folders that belong to the run. An empty
// name is ignored and a repeated one is kept once.
void OrvDriver::AddRunTempDir(const std::string& directory)
{
    if (!directory.empty())
        Instance().mRunTempDirs.insert(Unique(directory));
}

namespace
{
// With no registered folder the answer is false, which leaves the working directory as the only
// place where deletion is allowed.
bool InRunTempDir(const std::set<std::string>& dirs, const std::string& path)
{
    return std::any_of(dirs.begin(), dirs.end(),
                       [&path](const std::string& dir) { return OrvFolderTools::IsSubPath(dir, path) != 0; });
}
} // namespace

// Removes the registered delete candidates and returns how many files and folders are really gone.
// Persisted files join the list first if final deletion is active; then one pass takes the files
// and a second the folders. Each path has to pass the location test before anything is removed.
int OrvDriver::DeleteOldFiles()
{
    const bool trace = OrvSystemTools::TestSwitchIsSetTo("OrvQuorel::DeleteOldFiles") != 0;
    // These switches return before the candidate list is touched, so final deletion adds nothing
    // to it either.
    if (OrvSystemTools::TestSwitchIsSetTo("OmitDeleteObsoleteFiles") != 0 ||
        OrvSystemTools::TestSwitchIsSetTo("KeepEverything") != 0)
        return 0;
    if (OrvOpt::QuorelActivateMetaDataOnly())
    {
        OrvQuorel::DebugOutput("OrvQuorel::DeleteOldFiles", "QuorelActivateMetaDataOnly, skip ");
        return 0;
    }
    OrvQuorel::Print("Start    to delete obsolete files");
    OrvDriver& self = Instance();
    if (self.mCPDeletion == 1)
    {
        OrvQuorel::Print("Adding all newly created Products in the working directory to the list of obsolete files");
        // This has to happen before the passes below, which read the candidate list. A persisted
        // file that is missing gets a warning instead of an entry, except under process type 3.
        for (const std::string& path : OrvRunState::GetPersistifiedFiles())
        {
            if (OrvFileTools::FileExists(path) != 0)
                OrvRunState::AddDeleteCandidate(path, "DELETE_EVENTUALLY");
            else if (OrvQLNRunModes::GetQlnProcessType() != 3)
                OrvQuorel::PrintSevereWarning(path + " pretends to be dummy-retrieved, but does not exist", "");
        }
    }
    const std::string workDir = OrvRunState::GetWorkingDir();
    int removed = 0;
    // Files go first so that a folder can be empty when its turn comes. With the candidates sub
    // and sub/a.prt in the working directory, pass 0 removes a.prt, pass 1 then finds sub empty
    // and removes it, and the result is 2.
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool dirPass = pass == 1;
        int count = 0;
        for (const auto& [path, mode] : OrvRunState::GetDeleteCandidates())
        {
            // Candidates may be gone already, for instance when an earlier removal took them
            // along; they are neither reported nor counted. The test covers folders too, so
            // FileExists has to answer for both.
            if (OrvFileTools::FileExists(path) == 0)
                continue;
            if ((OrvFolderTools::IsDir(path) != 0) != dirPass)
                continue;
            // Registered names may come from input files: only what lies in
            // the run's own folders is deleted.
            const bool inTempDir = InRunTempDir(self.mRunTempDirs, path);
            // The working directory itself is never accepted by this test, only what lies below
            // it. An empty name for it matches nothing.
            const bool inWorkDir = !workDir.empty() && OrvFolderTools::IsSubPath(workDir, path) != 0 && path != workDir;
            if (!inTempDir && !inWorkDir)
            {
                OrvQuorel::PrintSevereWarning("Refused to delete >" + path + "<, it lies outside the working directory",
                                              "");
                continue;
            }
            if (OrvStringTools::EndsWith(path, ".log"))
                OrvQuorel::DebugOutput("OrvQuorel::DeleteOldFiles", "Deleting obsolete logfile");
            else
                OrvQuorel::Print(std::string("Deleting obsolete ") + (dirPass ? "directory " : "file ") + ">" +
                                 OrvFileTools::ExtractFileName(path) + "<");
            if (trace)
                OrvQuorel::DebugOutput("OrvQuorel::DeleteOldFiles", "fullpath " + path);
            // Folders accepted through a registered temporary folder skip the emptiness test,
            // since the run owns their content. That test comes first for them even if they also
            // lie in the working directory.
            if (!dirPass)
                OrvFileTools::RemoveFile(path);
            else if (inTempDir)
                OrvFolderTools::RemoveDir(path, 0);
            else if (!OrvFolderTools::ScanDir(path, "*", 0, 0, nullptr).empty())
                // A folder in the working directory may hold files the run
                // did not make: it goes only once its registered files are gone.
                OrvQuorel::Output("Kept directory >" + path + "<, it holds files that were not registered", "",
                                  ORV_OUT_WARNING);
            else
                OrvFolderTools::RemoveDir(path, 0);
            // Counting looks at the disk again, so a failed removal or a kept folder does not add
            // to the result.
            if (OrvFileTools::FileExists(path) == 0)
                ++count;
        }
        removed += count;
        // The file pass reports even when it removed nothing, the folder pass only when it removed
        // something. The text reads (no) obsolete files for 0, (1) obsolete file for 1 and (3)
        // obsolete dirs for 3.
        if (!dirPass || count > 0)
            OrvQuorel::Print("Finished to delete (" + (count == 0 ? std::string("no") : std::to_string(count)) +
                             ") obsolete " + (dirPass ? "dir" : "file") + (count == 1 ? "" : "s"));
    }
    return removed;
}

void OrvDriver::DeleteArtificialRootFile()
{
    if (OrvSystemTools::TestSwitchIsSetTo("OmitDeleteObsoleteFiles") != 0 ||
        OrvSystemTools::TestSwitchIsSetTo("KeepEverything") != 0)
        return;
    const std::string name = "ARR00000000.prt";
    // The file name is appended directly, so GetWorkingDir(1) has to return a path that ends with
    // a separator.
    const std::string path = Unique(OrvRunState::GetWorkingDir(1) + name);
    // In customer mode 1 the file goes only in the top-level process, only if it exists and only
    // if QuorelQlnExport is set. The other modes skip these three tests and go straight to the
    // removal.
    if (OrvRunState::GetCustMode() == 1)
    {
        if (OrvOpt::QuorelSubProcLevel() != 0 || OrvFileTools::FileExists(path) == 0)
            return;
        // What counts is that the option is set, not which value it has.
        if (!OrvOpt::IsSet(OrvOptId::QuorelQlnExport))
        {
            OrvQuorel::DebugOutput("", "Do not delete the artificial root " + name + " for import");
            return;
        }
    }
    OrvQuorel::Print("Deleting the artificial root " + name);
    OrvFileTools::RemoveFile(path);
}

void OrvDriver::AddNewlyCreatedFileToBeDeletedWhenSuppChildrenAreThere(const std::string&) {}

int OrvDriver::IsNewlyCreatedFileToBeDeleted(const std::string&)
{
    return 0;
}

// ---------------------------------------------------------------------------
// Run-state accessors

void OrvDriver::SetQlnExportForSubProc(int flag)
{
    OrvQuorel::DebugOutput("SetQlnExportForSubProc", "Setting flag >" + std::to_string(flag) + "<");
    Instance().mQlnExportForSubProc = flag;
}

int OrvDriver::GetQlnExportForSubProc()
{
    return Instance().mQlnExportForSubProc;
}

int OrvDriver::IsSendToPerformed()
{
    return Instance().mSendToPerformed;
}

std::string OrvDriver::GetUUIDPrefix(bool good)
{
    return good ? "GOOD_UUID_" : "BAD_UUID_";
}

// Keeps the two maps exact inverses of each other: a pair is taken only if both numbers are new,
// and the first one wins. After S1 with P1, both S1 with P2 and S2 with P1 are ignored without a
// message.
void OrvDriver::AddIdMapping(const std::string& supplierNumber, const std::string& partNumber)
{
    OrvDriver& self = Instance();
    if (self.mIdMap.count(supplierNumber) != 0 || self.mIdMapReverse.count(partNumber) != 0)
        return;
    self.mIdMap[supplierNumber] = partNumber;
    self.mIdMapReverse[partNumber] = supplierNumber;
}

std::string OrvDriver::GetIdMapKey(const std::string& partNumber)
{
    // Uses find because the index operator would insert an empty entry for an unknown part number,
    // and AddIdMapping would then refuse that number. An unknown number gives an empty string.
    const auto found = Instance().mIdMapReverse.find(partNumber);
    return found == Instance().mIdMapReverse.end() ? std::string() : found->second;
}
