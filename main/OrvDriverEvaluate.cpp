// The driver's part that turns options into the run's state:
// direction queries, program and working directories, cheat sheet, option
// evaluation with the customer-mode rules, and the callbacks that tie the
// wrapper library to the program.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "run/OrvRunState.h"
#include "main/OrvDriver.h"
#include "options/OrvOpt.h"
#include "main/OrvDriverUtils.h"
#include "base/log/OrvLog.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvMonitor.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvRunTempFolder.h"
#include "base/system/OrvStatCache.h"
#include "base/system/OrvSystemFault.h"
#include "base/system/OrvSystemTools.h"
#include "main/OrvDriverOptions.h"
#include "nxtools/OrvNXSingleton.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPartClassificator.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"
#include "options/OrvOptError.h"
#include "options/OrvOptionList.h"
#include "options/OrvRunInputs.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNFile.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvQuorelUtils.h"
#include "run/OrvSubAssManager.h"

namespace
{

using Opt = OrvDriverOptions;

std::string Product()
{
    return OrvProcessorInfo::GetInstance()->GetProductName(0);
}

bool EvaluateSwitch(const std::string& name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

void Info(const std::string& text, const std::string& detail = "", int frame = 0)
{
    OrvQuorel::Print(text, detail, ORV_OUT_INFO, 1, frame, 0, 0);
}

std::string UniqueDirOf(const std::string& path)
{
    return OrvSystemTools::GetUniquePath(OrvFileTools::GetDirPath(path));
}

// A name relative to the current directory names a file there; left
// relative, its directory would be empty and later joins would land in the
// file system's root.
std::string EvaluateAbsolute(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path[0] == '\\')
        return path;
    return OrvSystemTools::GetCurrentWorkingDir() + "/" + path;
}

// ---- Callbacks of the wrapper library --------------------------------------

std::string Text(const char* text)
{
    // A std::string must not be built from a null pointer, so null becomes the empty text. The
    // callbacks that need a std::string pass the library's C strings through here.
    return text == nullptr ? std::string() : std::string(text);
}

int CallbackFileExists(const char* path)
{
    // The tool's answer may be another non-zero number; the library gets exactly 1 or 0.
    return OrvFileTools::FileExists(Text(path)) != 0 ? 1 : 0;
}

int CallbackFileIsDirectory(const char* path)
{
    return OrvFileTools::IsDirectory(Text(path));
}

std::uint64_t CallbackFileSize(const char* path)
{
    return OrvFileTools::GetFileSize(Text(path));
}

// NX saves and the library's own file helpers change files behind the kept
// answers.
void CallbackFilesChanged(int writtenFd)
{
    OrvStatCache::Forget();
    OrvStatCache::KeepsGrowing(writtenFd);
}

void CallbackDeltaWriteTachometerFile()
{
    OrvMeasuredTaskMgr::GetInstance()->DeltaWriteTachometerFile();
}

void CallbackAfterDump(int lineNumber)
{
    OrvQuorel::ProcessAfterLineDump(lineNumber);
}

void CallbackAbort(const char* reason, int code)
{
    OrvQuorel::AbortWithCode(code, Text(reason), 1);
}

void CallbackErrorMessage(const char* message, const char* context)
{
    // An error message from the library does not end the run here: it is kept as a severe warning
    // and the status is set to 1. Ending the run is the task of CallbackAbort.
    OrvQuorel::AddSevereWarning(Text(message), Text(context));
    OrvQuorel::SetStatus(1);
}

// The library passes (function, line, file); the monitor takes (file, line,
// function).
void CallbackMonitorEnter(const char* function, int line, const char* file)
{
    OrvMonitor::GetInstance()->Enter(Text(file), line, Text(function));
}

void CallbackMonitorExit(const char* function, int line, const char* file)
{
    OrvMonitor::GetInstance()->Exit(Text(file), line, Text(function));
}

// The library's file calls are counted with the program's own.
int CallbackFileCall(const char* call)
{
    return OrvSystemFault::Fails(call) ? 1 : 0;
}

void RegisterCallbacks()
{
    ORVNXSysUtils_SetFileCall(CallbackFileCall, &OrvSystemFault::Done);
    ORVNXSysUtils_SetFileExists(CallbackFileExists);
    ORVNXSysUtils_SetFileIsDirectory(CallbackFileIsDirectory);
    ORVNXSysUtils_SetFileSize(CallbackFileSize);
    ORVNXSysUtils_SetFilesChanged(CallbackFilesChanged);
    ORVNXSysUtils_SetDeltaWriteTachometerFile(CallbackDeltaWriteTachometerFile);
    ORVNXSysUtils_SetAfterDumpCallbackMethod(CallbackAfterDump);
    ORVNXSysUtils_SetStatsCallbackMethod(&OrvQuorelStats::StatsCallback);
    ORVNXSysUtils_SetAbortCallbackMethod(CallbackAbort);
    ORVNXSysUtils_SetErrorMsgCallbackMethod(CallbackErrorMessage);
    // Asked once, at registration: a monitor that becomes active later hears nothing of the
    // library's calls unless this function runs again.
    if (OrvMonitor::GetInstance()->IsActive())
    {
        ORVNXSysUtils_SetMonitorCallbackEnter(CallbackMonitorEnter);
        ORVNXSysUtils_SetMonitorCallbackExit(CallbackMonitorExit);
    }
}

// ---- Set-up steps ------------------------------------------------------------

std::map<std::string, std::string>& QlnFileOptMap()
{
    // Built on first use and shared by InitOptMap, which fills it, and GetMappedOptName, which
    // looks keys up in it.
    static std::map<std::string, std::string> map;
    return map;
}

std::string InternalError(const std::string& function, int line, const std::string& what)
{
    // The line must come from the caller, since __LINE__ written here would name this helper.
    // __FILE__ can stay here because the callers are in the same file.
    return OrvStringTools::InternalError(function, line, __FILE__, what);
}

// Cuts the enclosing brackets; empty when nothing is inside.
std::string Unbracket(const std::string& value)
{
    // The two outer characters are cut whatever they are: "(A,B)" gives "A,B", while "()" and
    // shorter texts give the empty text.
    if (value.size() <= 2)
        return "";
    return value.substr(1, value.size() - 2);
}

void InitConsoleLogPrefix()
{
    // A sub-process leaves the option alone. The value it got from its parent may already begin
    // with the variable's text, which would then be put in front twice.
    if (OrvOpt::QuorelSubProcLevel() != 0)
        return;
    const std::string prefix = OrvSystemTools::GetEnvVar("QuorelConsoleLogPrefixVar");
    if (prefix.empty())
        return;
    // The variable's text comes first: variable "X" and option "Y" give "X Y".
    Opt::Force(OrvOptId::QuorelConsoleLogPrefix, prefix + " " + OrvOpt::QuorelConsoleLogPrefix());
}

void InitOptMap()
{
    const std::string text = Unbracket(OrvOpt::QuorelQLNFileOptMap());
    if (text.empty())
        return;
    OrvQuorel::DebugOutput("InitOptMap", "optmapstr = >" + text + "<");
    // The outer brackets are gone by now, so "(a,N1),(b,N2)" arrives as "a,N1),(b,N2". The first
    // separator splits it into pairs, the second splits a pair into key a and option name N1.
    QlnFileOptMap() = OrvStringTools::DblTokenize(text, "),(", ",", 1);
    for (const auto& [key, name] : QlnFileOptMap())
        OrvQuorel::DebugOutput("InitOptMap", "OPT(" + key + ") = >" + name + "<");
}

void InitJTInstantiation()
{
    using Instantiation = OrvOptEnum::QuorelJTInstantiation;
    // Both wrapper values select the same wrapper type here. They differ in ApplyVelmoraRules,
    // where JtAsWrapperOnly also decides the default of the transience permission.
    const Instantiation value = OrvOpt::QuorelJTInstantiation();
    if (value == Instantiation::JtAsJt)
        ORVNXObjectManager::GetInstance().SetJtInstantiation(ORV_JT_WRAPPER_TYPE_JT);
    else if (value == Instantiation::JtAsWrapper || value == Instantiation::JtAsWrapperOnly)
        ORVNXObjectManager::GetInstance().SetJtInstantiation(ORV_JT_WRAPPER_TYPE_WRAPPER);
    else
        OrvQuorel::Abort(InternalError("InitJTInstantiation", __LINE__,
                                       "Invalid value " + OrvOpt::Text(OrvOptId::QuorelJTInstantiation)),
                         1);
}

void InitTransienceSwitches()
{
    const std::string text = Unbracket(OrvOpt::QuorelTransienceSwitchPermission());
    // An empty text or "()" leaves the object manager's permissions as they are. The reverse and
    // customer rules that default the option to the empty text lead to this exit.
    if (text.empty())
        return;
    // The text "(PRODUCT:TPO)(JT-PRT:TPO)" has lost its outer brackets, so ")(" parts the entries
    // and ":" parts the type name from its permission: PRODUCT gets TPO and JT-PRT gets TPO.
    for (const auto& [typeName, permission] : OrvStringTools::DblTokenize(text, ")(", ":", 1))
    {
        OrvQuorel::DebugOutput("InitTransienceSwitches", "TSP(" + typeName + ") = >" + permission + "<");
        const ORV_NXPART_TYPE type = ORVNXPartClassificator::GetPartTypeFromString(typeName.c_str());
        ORV_NXPART_TRANSIENCE_SWITCH_PERMISSION value;
        if (permission == "*")
            value = ORV_NXPART_TRANSIENCE_SWITCH_PERMISSION_ALL;
        else if (permission == "PTO")
            value = ORV_NXPART_TRANSIENCE_SWITCH_PERMISSION_PTO;
        else if (permission == "TPO")
            value = ORV_NXPART_TRANSIENCE_SWITCH_PERMISSION_TPO;
        else
        {
            OrvQuorel::Abort(
                InternalError("InitTransienceSwitches", __LINE__, "Disallowed TSP value >" + permission + "<"), 1);
            // The variable value has no content on this path, so the call below must not be
            // reached should Abort return.
            continue;
        }
        ORVNXObjectManager::GetInstance().SetTransienceSwitchPermission(type, value);
    }
}

void InitWrapperPermission()
{
    // One of the three is enough: a reverse run, a QLN export or the test switch.
    if (OrvRunState::IsReverseActive() || OrvOpt::QuorelQlnExport() || EvaluateSwitch("ORV_NX_PERMISSION_FOR_WRAPPERS"))
        ORVNXObjectManager::GetInstance().AddPermission(ORV_NX_PERMISSION_FOR_WRAPPERS);
}

// ---- Customer mode and run-specific defaults --------------------------------

struct OutputKind
{
    // At most one flag is set, as they come from one output format. With all three false
    // PrintProgramMode speaks of STEP, so a new format needs a flag of its own there.
    bool qln = false;
    bool plmxml = false;
    bool txt = false;
};

void ApplyPreselection()
{
    // Group A
    if (OrvOpt::QuorelCustMode() != OrvOptEnum::QuorelCustMode::Velmora)
        Opt::Default(OrvOptId::QuorelActivationMode, "None");
    // Group B: XPDM detection
    if (OrvOpt::QuorelCustMode() == OrvOptEnum::QuorelCustMode::XPDM || OrvRunInputs::InFileEndsWith(".xpdm"))
    {
        Opt::Default(OrvOptId::QuorelCustMode, "XPDM");
        // The mode is put into the run's state here, ahead of ApplyCustomerRules, so the banner,
        // the session start and the mode line that run in between already see 7.
        OrvRunState::SetCustMode(7);
        Opt::Default(OrvOptId::QuorelVerbosityStrictness, "Strict");
        Opt::Default(OrvOptId::QuorelActivationMode, "ActivateAndDeactivate");
    }
}

void ApplyVelmoraRules(const OutputKind& output)
{
    if (OrvOpt::QuorelAllInOneHandling() == OrvOptEnum::QuorelAllInOneHandling::Yes)
    {
        Opt::Default(OrvOptId::QuorelSendDrawings, "Yes");
        Opt::Default(OrvOptId::QuorelLogSendToMap, "Yes");
    }
    // UUID recovery depends on the options forced below, so they are set whatever the caller gave.
    // The MML analysis is switched off with them.
    if (OrvOpt::QuorelRecoverUUIDImport())
    {
        OrvQuorel::DebugOutput("", "QuorelRecoverUUIDImport requires some specific opts, (re)setting:",
                               "ActivateSendTo=yes / CSTRepair=yes / SendDrawings=yes");
        Opt::Force(OrvOptId::QuorelActivateSendTo, "Yes");
        Opt::Force(OrvOptId::QuorelCSTRepair, "Yes");
        Opt::Force(OrvOptId::QuorelSendDrawings, "Yes");
        Opt::Force(OrvOptId::QuorelMMLAnalysis, "No");
    }
    // Kept for the two tests below; a QLN export forces the MML analysis off, and a run without
    // one gets the stripper default.
    const bool qlnExport = OrvOpt::QuorelQlnExport();
    if (qlnExport)
        Opt::Force(OrvOptId::QuorelMMLAnalysis, "No");
    if (output.qln)
        Opt::Default(OrvOptId::QuorelAddTiffs, "ToPartNumber");
    if (!qlnExport)
        Opt::Default(OrvOptId::QuorelJtBrepStripperOptions, "<skip>");
    if (output.qln)
        Opt::Default(OrvOptId::QuorelKinScanMode, EvaluateSwitch("Unzipped_And_ZippedSimple")
                                                      ? "Unzipped_And_ZippedSimple"
                                                      : "Unzipped_And_ZippedExact");
    if (OrvOpt::QuorelActivateMetaDataOnly())
    {
        Opt::Default(OrvOptId::QuorelMetaDataProcessing, "All");
        Opt::Default(OrvOptId::QuorelMDProcessing, "OnlyProduct");
    }
    // Must come before the choice of the transience permission, which reads this option twice.
    Opt::Default(OrvOptId::QuorelJTInstantiation, "JtAsJt");

    // The first case that fits decides. A reverse run gets the empty text, so
    // InitTransienceSwitches sets nothing. JtAsWrapperOnly names just JT-PRT, even in a QLN
    // export. Another QLN export names PRODUCT, and JT-PRT as well unless JTs are instantiated as
    // JT. What is left gets "(PRODUCT:*)", which maps to the permission ALL.
    if (OrvRunState::IsReverseActive())
    {
        Opt::Default(OrvOptId::QuorelTransienceSwitchPermission, "");
        Opt::Default(OrvOptId::QuorelTZRLoadBehavior, "Partial");
    }
    else if (OrvOpt::QuorelJTInstantiation() == OrvOptEnum::QuorelJTInstantiation::JtAsWrapperOnly)
        Opt::Default(OrvOptId::QuorelTransienceSwitchPermission, "(JT-PRT:TPO)");
    else if (OrvOpt::QuorelQlnExport())
        Opt::Default(OrvOptId::QuorelTransienceSwitchPermission,
                     OrvOpt::QuorelJTInstantiation() == OrvOptEnum::QuorelJTInstantiation::JtAsJt
                         ? "(PRODUCT:TPO)"
                         : "(PRODUCT:TPO)(JT-PRT:TPO)");
    else
        Opt::Default(OrvOptId::QuorelTransienceSwitchPermission, "(PRODUCT:*)");

    if (OrvOpt::QuorelQlnExport())
        Opt::Default(OrvOptId::QuorelVerifyLowerCasing, "Informational");

    if (OrvOpt::QuorelSubAssHandling() == OrvOptEnum::QuorelSubAssHandling::PerGenericLDH)
    {
        // Both texts are read up to the first character that does not fit, and a text without a
        // leading number counts as 0, which makes the repair size 0.
        const long long size = std::strtoll(OrvOpt::QuorelCritAssSizeRepair().c_str(), nullptr, 10);
        const double factor = std::strtod(OrvOpt::QuorelCritAssSizeRepairFactor().c_str(), nullptr);
        // The cast cuts the fraction: size 101 with factor 2.5 gives 252.5 and is stored as 252.
        const auto repairSize = static_cast<int64_t>(factor * static_cast<double>(size));
        Info("Switching the critical assembly (repair) size to >" + std::to_string(repairSize) + "<",
             "to account for the fact that ALL ASM children need to be loaded in subprocs");
        // The product replaces the size it was computed from. A second pass would multiply again,
        // 1000 with factor 1.5 becoming 1500 and then 2250, so these rules rely on EvaluateOptions
        // running them once.
        Opt::Force(OrvOptId::QuorelCritAssSizeRepair, std::to_string(repairSize));
    }

    // Either switch brings the whole set: the text appended below contains StopT007 itself and
    // adds the other stops, and the links are kept while send-to and drawings are turned off.
    if (EvaluateSwitch("StopT007") || EvaluateSwitch("StopBeforeMMLRepair"))
    {
        OrvQuorel::Print("MML stop flag >StopT007< or >StopBeforeMMLRepair< is set, also set QuorelKeepAllLinks and "
                         "StopAfterTransferACsts",
                         "", ORV_OUT_WARNING, 1, 0, 0, 0);
        Opt::Force(OrvOptId::QuorelKeepAllLinks, "Yes");
        // Switch names are joined with an underscore to what is already set, so the caller's own
        // switches stay in force: "A" becomes "A_StopAfterTransferACsts" and so on.
        Opt::Force(OrvOptId::QuorelGenericTestSwitch,
                   OrvOpt::QuorelGenericTestSwitch() +
                       "_StopAfterTransferACsts_StopT007_StopT001_OmitDeleteObsoleteFiles");
        Opt::Force(OrvOptId::QuorelActivateSendTo, "No");
        Opt::Force(OrvOptId::QuorelSendDrawings, "No");
    }

    const std::string writeQln = OrvOpt::QuorelWriteQlnFile();
    if (OrvStringTools::EndsWith(writeQln, "::ONLY", true))
    {
        // The ending has six characters and is no part of the file name: "out.qln::ONLY" leaves
        // "out.qln". The data processing is then turned off, so the QLN file is what remains of
        // the job.
        Opt::Force(OrvOptId::QuorelWriteQlnFile, writeQln.substr(0, writeQln.size() - 6));
        Opt::Force(OrvOptId::QuorelDataProcessing, "None");
    }
}

void ApplyOtherCustomerRules()
{
    // Read from the run's state, not from the option, so ApplyCustomerRules has to store the mode
    // before it calls this function.
    const int mode = OrvRunState::GetCustMode();
    if (mode == 6 || mode == 8)
    {
        Opt::Default(OrvOptId::QuorelMetaDataAddtlPropsDraw, "*");
        Opt::Default(OrvOptId::QuorelMetaDataAddtlPropsPart, "*");
        Opt::Default(OrvOptId::QuorelMetaDataAddtlPropsProduct, "*");
        Opt::Default(OrvOptId::QuorelNXASMTemplateName, "");
        Opt::Default(OrvOptId::QuorelKinScanMode, "None");
        Opt::Default(OrvOptId::QuorelTransienceSwitchPermission, "");
        Opt::Default(OrvOptId::QuorelSetStableIDs, "No");
        const std::string switches = OrvOpt::QuorelGenericTestSwitch();
        // Appended just when it is absent, so the name does not pile up in the switch text: "A"
        // becomes "A_COMPONENT_LOAD_FULL", and a text that has it stays as it is.
        if (!OrvStringTools::Contains(switches, "COMPONENT_LOAD_FULL"))
        {
            OrvSystemTools::ResetTestSwitchCache();
            Opt::Force(OrvOptId::QuorelGenericTestSwitch, switches + "_" + "COMPONENT_LOAD_FULL");
        }
        // The switch text may have changed just above, and answers kept from the old text must not
        // be used for the tests that follow.
        OrvSystemTools::ResetTestSwitchCache();
        Opt::Default(OrvOptId::QuorelPLMXMLRepsForProds, "Yes");
        Opt::Default(OrvOptId::QuorelMMLAnalysis, "No");
        Opt::Default(OrvOptId::QuorelReadDesignTables, "No");
        Opt::Default(OrvOptId::QuorelAssembleInstanceName, "DontTouch");
        Opt::Default(OrvOptId::QuorelDrawingAssignments, "ToLeastCommonMultiple");
        Opt::Default(OrvOptId::QuorelPLMXMLSkipMissingMetaData, "Yes");
    }
    // Mode 7 gets its own short list; the broader list above belongs to modes 6 and 8.
    if (mode == 7)
    {
        Opt::Default(OrvOptId::QuorelRecoverUUID, "Yes");
        Opt::Default(OrvOptId::QuorelPLMXMLSkipMissingMetaData, "Yes");
        Opt::Default(OrvOptId::QuorelMMLAnalysis, "No");
        Opt::Default(OrvOptId::QuorelReadDesignTables, "No");
    }
    Info(Product() + " configuration: " + OrvOpt::Text(OrvOptId::QuorelCustMode), "", 1);

    // These rows apply to every mode that reaches this function, after the mode's own list.
    // QuorelMMLAnalysis and QuorelTransienceSwitchPermission show the two kinds of entry: the
    // first stands in both lists with the same value, the second in the mode list alone.
    static const std::pair<OrvOptId, const char*> kDefaults[] = {
        {OrvOptId::QuorelCreateProducts, "Yes"},
        {OrvOptId::QuorelMatchInstNames, "No"},
        {OrvOptId::QuorelCSTRepair, "No"},
        {OrvOptId::QuorelSendBBox, "No"},
        {OrvOptId::QuorelToolSNRPrefix, ""},
        {OrvOptId::QuorelGotoSleepMode, "No"},
        {OrvOptId::QuorelInvalidPNChars, "!:"},
        {OrvOptId::QuorelClassifyAndValidatePrts, "Never"},
        {OrvOptId::QuorelJtBrepStripperOptions, "<skip>"},
        {OrvOptId::QuorelRemoveTZRSuppressions, "No"},
        {OrvOptId::QuorelDTProcessing, "None"},
        {OrvOptId::QuorelMMLAnalysis, "No"},
        {OrvOptId::QuorelRenameMethod, "UF_Clone"},
    };
    for (const auto& row : kDefaults)
        Opt::Default(row.first, row.second);
    // A folder as input, rather than a single file, gets the orphan scan. The path is the absolute
    // one that EvaluateOptions stored before.
    if (OrvFileTools::IsDirectory(OrvRunInputs::InFile()) != 0)
        Opt::Default(OrvOptId::QuorelScanOrphans, "GeoDrw");
    Opt::Default(OrvOptId::QuorelMDProcessing, "None");
}

void ApplyCustomerRules(const OutputKind& output)
{
    using CustMode = OrvOptEnum::QuorelCustMode;
    // The numbers are what the rest of the run compares GetCustMode with, for example 7 for XPDM
    // in this file, so an existing row must keep its number. Velmora is 1 and is handled apart.
    static const std::pair<CustMode, int> kModes[] = {
        {CustMode::Corvale, 2}, {CustMode::SmarTeam, 3}, {CustMode::Selvane, 4}, {CustMode::Korvan, 5},
        {CustMode::XPDM, 7},    {CustMode::VQT, 6},      {CustMode::QJ, 8},
    };
    const CustMode value = OrvOpt::QuorelCustMode();
    if (value == CustMode::Velmora)
    {
        OrvRunState::SetCustMode(1);
        ApplyVelmoraRules(output);
        // The rules of the other modes must not follow, since they set several of the same options
        // to different values, such as QuorelDTProcessing's neighbours for stripping,
        // instantiation and kinematics.
        return;
    }
    // A value outside the table leaves the mode in the run's state as it was, and the common rules
    // still apply.
    for (const auto& [name, mode] : kModes)
        if (value == name)
        {
            OrvRunState::SetCustMode(mode);
            break;
        }
    ApplyOtherCustomerRules();
}

void ApplyValidationAndLinkRules()
{
    // Taken from the run's state, so ApplyCustomerRules has to come first.
    const bool velmora = OrvRunState::GetCustMode() == 1;
    // Group F: the development environment validates every written QLN file.
    if (OrvQuorelUtils::IsAtHome() && velmora)
    {
        Opt::Default(OrvOptId::QuorelQlnValidation, "All");
        // The name is joined without a separator, so the program directory has to bring its own
        // trailing one.
        Opt::Default(OrvOptId::QuorelQlnValidatorFullPath, OrvDriver::GetProgramDir() + "qlnvalidator");
    }
    // Group G
    using CleanBrokenLinks = OrvOptEnum::QuorelCleanBrokenLinks;
    const CleanBrokenLinks v = OrvOpt::QuorelCleanBrokenLinks();
    std::string w;
    // The explicit choices are tested first, so they hold in a QLN export too: ForceDel gives Yes
    // and ForceKeep gives No. Without them an export gives PerMaster whatever the option says.
    // Outside an export PerMaster stays, and any other value gives Yes.
    if (v == CleanBrokenLinks::ForceDel)
        w = "Yes";
    else if (v == CleanBrokenLinks::ForceKeep)
        w = "No";
    else if (OrvOpt::QuorelQlnExport())
        w = "PerMaster";
    else if (v == CleanBrokenLinks::PerMaster)
        w = "PerMaster";
    else
        w = "Yes";
    // For Velmora the option itself is rewritten, so later readers meet Yes, No or PerMaster
    // instead of ForceDel or ForceKeep.
    if (velmora)
        Opt::Force(OrvOptId::QuorelCleanBrokenLinks, w);
    else
        Opt::Default(OrvOptId::QuorelCleanBrokenLinks, w);
}

void PrintStartBanner()
{
    const OrvProcessorInfo* info = OrvProcessorInfo::GetInstance();
    const std::string build = "[Build# = " + info->GetVersion() + "]";
    OrvQuorel::PrintSeparator();
    Info(Product() + " build date : " + info->GetBuildDate());
    Info(Product() + " build time : " + info->GetBuildTime());
    Info("This is a release build " + build);
    OrvQuorel::PrintSeparator();
}

void PrintProgramMode(const OutputKind& output)
{
    std::string line;
    // Patch mode is asked first: it clears the QLN and PLMXML flags, so the last branch would call
    // such a run STEP file creation.
    if (OrvOpt::QuorelPatchQlnFile())
        line = Product() + " runs in QLN file patch mode";
    else if (OrvRunState::IsForwardActive())
        line = Product() + (OrvOpt::QuorelSarnic() == OrvOptEnum::QuorelSarnic::Only
                                ? " runs in pure check mode (Sarnic)"
                                : " runs in synchronization/update mode");
    else
    {
        // Relies on the flags excluding each other; STEP is the word when none is set.
        const char* word = output.qln ? "QLN" : output.plmxml ? "PLMXML" : output.txt ? "TXT" : "STEP";
        line = Product() + " runs in " + word + " file creation mode";
    }
    Info(line, "", 1);
}

// The sub-process level and mode as the options give them; the cheat sheet
// may still change them.
void StoreSubProcess()
{
    OrvRunInputs::Value& inputs = OrvRunInputs::Edit();
    inputs.subProcLevel = OrvOpt::QuorelSubProcLevel();
    // An option that was not given means the main process's mode, and the same constant serves as
    // the fallback for reading the number.
    inputs.subProcMode = OrvOpt::IsSet(OrvOptId::QuorelSubProcMode)
                             ? OrvOpt::Int(OrvOptId::QuorelSubProcMode, OrvRunInputs::kMainSubProcMode)
                             : OrvRunInputs::kMainSubProcMode;
}

void RemoveObsoleteErrorFile()
{
    const std::string path = OrvQuorel::GetErrorFilePath();
    // No configured path and no file are both normal and end the step quietly. A file that is left
    // from before would otherwise look like the result of this run.
    if (path.empty() || OrvFileTools::FileExists(path) == 0)
        return;
    Info("Removing obsolete error file >" + path + "<");
    OrvFileTools::RemoveFile(path);
}

} // namespace

// ---------------------------------------------------------------------------
// Program path and working directories
// ---------------------------------------------------------------------------

OrvDriver& OrvDriver::Instance()
{
    static OrvDriver instance;
    return instance;
}

void OrvDriver::SetProgramPath(const std::string& word)
{
    OrvDriver& self = Instance();
    // The word counts when it names a directory; otherwise the path is asked from the file tools.
    // The stored program path can therefore be a directory or a program file.
    if (OrvFolderTools::IsDir(word) != 0)
        self.mProgramPath = word;
    else
        self.mProgramPath = OrvFileTools::GetProgramPath();
    // An empty path keeps the directory empty instead of asking for the directory part of nothing.
    self.mProgramDir = self.mProgramPath.empty() ? std::string() : OrvFileTools::GetDirPath(self.mProgramPath);
}

std::string OrvDriver::GetProgramPath()
{
    return Instance().mProgramPath;
}

std::string OrvDriver::GetProgramDir()
{
    return Instance().mProgramDir;
}

void OrvDriver::SetWorkingDir()
{
    // Reads the input path from OrvRunInputs, so EvaluateOptions must have stored it first. The
    // path is made absolute before its directory is taken, because a bare file name has no
    // directory part.
    const std::string dir = UniqueDirOf(EvaluateAbsolute(OrvRunInputs::InFile()));
    OrvRunState::SetWorkingDir(dir);
    // Folders with these marks in their path show up in the debug log as "<subdir>"; the run's
    // state keeps the real path.
    const bool sub = OrvStringTools::Contains(dir, "subassy_") || OrvStringTools::Contains(dir, "tmp_");
    OrvQuorel::DebugOutput("", "Working     dir = " + (sub ? std::string("<subdir>") : dir));
}

void OrvDriver::SetWorkingBaseDir()
{
    const std::string value = OrvOpt::QuorelWorkingBaseDir();
    const int level = OrvOpt::QuorelSubProcLevel();
    std::string dir;
    // The main process is expected to come without the option and a sub-process with it, apart
    // from mode SUBPROC_MODE_W_LOC. The opposite cases are reported as internal errors, but the
    // run goes on with the directory found.
    if (value.empty())
    {
        if (level > 0 && OrvSubAssManager::GetSubProcMode() != SUBPROC_MODE_W_LOC)
            OrvQuorel::PrintSevereWarning("Internal error I in SetWorkingBaseDir", "", 0, 1, 0, 0, 0);
        // Needs SetWorkingDir to have run. The option is filled from now on, so a second call at
        // level 0 would take the other branch and report error II.
        Opt::Force(OrvOptId::QuorelWorkingBaseDir, OrvRunState::GetWorkingDir());
        dir = OrvRunState::GetWorkingDir();
    }
    else
    {
        if (level == 0)
            OrvQuorel::PrintSevereWarning("Internal error II in SetWorkingBaseDir", "", 0, 1, 0, 0, 0);
        dir = UniqueDirOf(EvaluateAbsolute(value));
    }
    // The same directory goes to the run inputs and to the wrapper library, so both sides build
    // their paths on one base.
    OrvRunInputs::Edit().workingBaseDir = dir;
    OrvQuorel::DebugOutput("", "Working base dir = " + dir);
    ORVNXSysUtils_SetWorkingBaseDir(dir.c_str());
}

std::string OrvDriver::GetMappedOptName(const std::string& key)
{
    const auto found = QlnFileOptMap().find(key);
    return found == QlnFileOptMap().end() ? std::string() : found->second;
}

// ---------------------------------------------------------------------------
// Cheat sheet and option evaluation
// ---------------------------------------------------------------------------

void OrvDriver::ReadCheatSheet()
{
    // Only a reverse run without a reverse variable falls back to the forward
    // cheat sheet; one set to the empty text reads none.
    const bool reverse = OrvRunState::IsReverseActive() && OrvOptionList::CheatSheetIsNamed(true);
    std::string path = OrvOptionList::GetCheatSheetFile(reverse);
    // A piece of a run reads none: its parent read the sheet, and the option
    // file it wrote for the piece holds the sheet's values, where the piece
    // needs its own (no send-to in a structure piece, its own log).
    if (!path.empty() && OrvOpt::QuorelSubProcLevel() > 0)
    {
        OrvQuorel::DebugOutput("OrvDriver::ReadCheatSheet",
                               "The cheat sheet >" + path + "< is not read in a subprocess",
                               "its parent's option file holds what it sets");
        // Just the sheet is skipped; the time stamps, the prefix and the log settings further down
        // still apply to the piece.
        path.clear();
    }
    // A named cheat sheet that is missing or no readable file stops the run:
    // the options it was to lock would be left as the caller gave them.
    if (!path.empty())
    {
        try
        {
            OrvOptionList::Get()->ProcessCheatSheet(path, OrvOptionList::GetCheatSheetVariable(reverse));
        }
        catch (const OrvOptError& error)
        {
            // The mode checks that read the cheat sheet end the run without
            // a word of their own: the reason is said here.
            OrvQuorel::Abort(error.GetMessage(), 1);
        }
        OrvQuorel::Print("I detected+parsed a " + Product() + " cheat sheet : " + path, "", ORV_OUT_WARNING, 1, 0, 0,
                         0);
        OrvFileTools::AppendFileToLog(path, "[CHEAT SHEET CONTENTS]", nullptr, "", 0, 0);
        // A piece keeps the log its parent gave it: the caller's cheat sheet
        // names the parent's own log, which the piece must not empty.
        if (OrvOpt::QuorelSubProcLevel() == 0)
            OrvOptionList::Get()->FollowLogFileOption();
    }
    if (EvaluateSwitch("AddTimeStamps"))
    {
        OrvQuorel::SetAddTimeStamps(true);
        ORVNXSysUtils_AddTimeStamps();
    }
    // May put the environment's text in front of the option, so it has to run before the prefix is
    // read below.
    InitConsoleLogPrefix();
    std::string consolePrefix = OrvOpt::QuorelConsoleLogPrefix();
    if (!consolePrefix.empty())
        consolePrefix += " ";
    // The library shares the program's log stream. This follows the handling of the sheet, because
    // FollowLogFileOption may have turned the log to another file.
    ORVNXSysUtils_SetLogStream(smpFileLog->GetStream(), "", consolePrefix.c_str());
    ORVNXSysUtils_SetLogLevel(OrvOpt::Text(OrvOptId::QuorelCapsVerbosity).c_str());
    OrvQuorel::ResetOutputSettings();
}

void OrvDriver::EvaluateOptions()
{
    OrvDriver& self = Instance();
    if (self.mOptionsEvaluated)
        return;
    // Set before the work begins, so a call made from inside one of the steps returns at once, and
    // an evaluation broken off by an exception is not started again.
    self.mOptionsEvaluated = true;
    // A first copy for the steps up to the cheat sheet; it is taken again once the sheet has been
    // read.
    StoreSubProcess();

    if (OrvOpt::QuorelReverse() || OrvOpt::QuorelScanDisallowed() == OrvOptEnum::QuorelScanDisallowed::Only)
    {
        // Has to stand before ReadCheatSheet, which asks for the direction to choose between the
        // forward and the reverse sheet.
        OrvRunState::SetDirections(false, true);
    }
    ReadCheatSheet();
    // With both switches the new attribute wins.
    if (EvaluateSwitch("UseOldInflationClass"))
        OrvQLNEntity::SetInflationClassAttrUsage(1);
    if (EvaluateSwitch("UseNewInflationClass"))
        OrvQLNEntity::SetInflationClassAttrUsage(0);
    // A relative input names a file of the folder the run starts in; the
    // steps after this compare it with the absolute paths of loaded parts.
    // The option keeps the absolute input too: sub-processes and the
    // option dumps take it from there.
    const std::string inFile = OrvOpt::InFile();
    // An empty input stays empty and an absolute one is left untouched. Started in /work, the
    // input "a/top.x" is stored as "/work/a/top.x".
    if (!inFile.empty() && EvaluateAbsolute(inFile) != inFile)
        Opt::Force(OrvOptId::InFile, EvaluateAbsolute(inFile));
    StoreSubProcess();
    OrvRunInputs::Value& inputs = OrvRunInputs::Edit();
    // The local text is still the one read before the option was changed, so it is made absolute
    // once more and gives the same path.
    inputs.inFile = EvaluateAbsolute(inFile);
    inputs.outFile = OrvOpt::OutFile();
    inputs.runTempDir = OrvRunTempFolder::Get();
    // The order is fixed: the working directory comes from the stored input, the base directory
    // may fall back on the working directory, and the preselection looks at the ending of the
    // stored input.
    SetWorkingDir();
    SetWorkingBaseDir();
    ApplyPreselection();

    const bool patch = OrvOpt::QuorelPatchQlnFile();
    using Format = OrvOptEnum::OutFormat;
    const Format outFormat = OrvOpt::OutFormat();
    OutputKind output;
    // A patch run works on an existing QLN file, so it does not count as creating QLN or PLMXML
    // even when the output format says so. The TXT flag ignores patching.
    output.qln = outFormat == Format::QLN && !patch;
    output.plmxml = outFormat == Format::PLMXML && !patch;
    output.txt = outFormat == Format::TXT;

    PrintStartBanner();
    OrvDriverUtils::DumpEnvironment(0, 1, 0);
    OrvDriverUtils::DumpEnvironment(1, 1, 0);
    OrvMeasuredTaskMgr::GetInstance()->Initialize();
    OrvNXSingleton::GetInstance();
    OrvNXSingleton::GetNXSession();
    OrvQuorel::PrintSeparator();
    PrintProgramMode(output);

    // Sets the customer mode and the option values that the steps below read: the link rules ask
    // for the mode, and the JT and transience set-up parse the options. Moved after them, the
    // rules would come too late for this run.
    ApplyCustomerRules(output);
    RegisterCallbacks();
    Opt::Force(OrvOptId::AsmMap, "CC6");
    ApplyValidationAndLinkRules();

    // In the other modes the map stays empty, so GetMappedOptName answers every key of an option
    // note with the empty text.
    if (OrvOpt::QuorelCustMode() == OrvOptEnum::QuorelCustMode::Velmora)
        InitOptMap();
    InitJTInstantiation();
    InitTransienceSwitches();
    InitWrapperPermission();

    OrvQLNFile::SetQLNOutEncoding(2);
    self.mCPDeletion = 0;
    // Comes after the cheat sheet and the customer rules, so the path is asked for when the
    // options are settled.
    RemoveObsoleteErrorFile();
    OrvQLNFile::TraceOutEncoding(EvaluateSwitch("OrvQuorel"));
}
