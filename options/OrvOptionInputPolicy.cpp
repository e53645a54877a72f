/*
 * Decides which options input data may set, and records a reason for each decision. The table
 * kVerdicts holds one row per option name; VerdictsByName indexes it, FindVerdict looks a name up,
 * and Allows combines the row with a test of the value. CheckFromInput is the entry for code that
 * reads settings from input: it answers yes or no and warns on a no, but does not set the option
 * itself. A name without a row is refused, so a new option stays closed to input until somebody
 * adds a row that allows it.
 */
#include "options/OrvOptionInputPolicy.h"

#include <string_view>
#include <unordered_map>

#include "base/log/OrvQuorel.h"

namespace
{

// Why an option may be set from input data. Each names what the option
// chooses: among the update's own ways of doing its work, on the parts the
// run updates anyway; none names a program, a path, a test or a rule of the run.
constexpr const char* kSplit = "how the update is cut into pieces of the same run; each piece updates the same parts";
// Given for QuorelV4V5Handling alone.
constexpr const char* kVersions = "which model generations of a mixed part the update keeps";
// Covers analysing links only. Rows that change links in the assemblies come under kAssembly, and
// QuorelBrokenLinkToleration is refused under kCheck.
constexpr const char* kLinks = "whether and how links between models of the updated parts are analysed";
// Input may choose whether the postfix is applied, but not its text: QuorelCPPostfix is refused
// under kFileNames.
constexpr const char* kPostfixing = "whether copied products take the caller's postfix";
// The same division as for the postfix: input may ask for the extended content, while
// QuorelWriteQlnFile is refused as a path.
constexpr const char* kExtendedQln = "whether the QLN file the caller asked for holds the extended entities";
// Holds for a choice among built-in ways only. An option that shapes the resulting file names
// belongs under kFileNames and is refused.
constexpr const char* kRenaming = "which of the program's own ways renames or clones the updated parts";
// The largest of the allowed groups. QuorelTransienceSwitchPermission is here, while
// QuorelTransienceSwitchMode is refused under kRun, so two options with similar names can have
// opposite verdicts.
constexpr const char* kAssembly = "how components, links and their states are written into the updated assemblies";
// Covers the treatment of drawings the run finds anyway; QuorelSendDrawings is refused under
// kCopies.
constexpr const char* kDrawings = "how drawings found in the run's folders are assigned, labelled and classified";
// Input may shape how attributes are handled, but not whether that step runs:
// QuorelMetaDataProcessing and QuorelMDProcessing are refused under kRun.
constexpr const char* kAttributes = "which attributes the update reads and writes, and how their texts are spelled";
// Similar names need care here: QuorelIgnoreRep3D is allowed for this reason, while
// QuorelIgnoreMissingRep3DFile is refused as a check.
constexpr const char* kClasses = "which classes, collections or representations of the input count as what";
// Applies to the parts being updated and nothing beyond them, which is the condition every allowed
// reason has to meet.
constexpr const char* kFeatures =
    "whether kinematics, design tables and transient parts of the updated parts are handled";
// The important word is "anyway": an option that made the run read further files would not
// qualify.
constexpr const char* kAnalyses = "what the run checks and reports about the parts it reads anyway";

// Why an option may not.
constexpr const char* kProgram = "names a program, library or command to run";
// Kept apart from kProgram because such a value names no program, yet it still steers one.
// QuorelZipTool and QuorelZipToolOptions are therefore both refused, each for its own reason.
constexpr const char* kToolArgs = "gives a tool's command-line options";
// Covers reading as well as writing and deleting, so an option that only names a configuration or
// template file to read is refused too.
constexpr const char* kPath = "names a file or folder the run reads, writes or deletes";
// For options that shape a name and not a whole path, such as a postfix or a replacement of
// characters.
constexpr const char* kFileNames = "decides the names of files the run creates or renames";
// Includes QuorelGenericTestSwitch, which OrvBaseSettingsPush also hands on to the base layer.
constexpr const char* kTest = "a test or diagnostic switch";
// Applies in both directions: keeping files is refused just as deleting them is, as the
// KeepBatchConversionTmpDir row shows.
constexpr const char* kDeletion = "decides which files the run deletes or keeps";
// The counterpart to the allowed reasons, which concern how a step works; whether a step runs, and
// where the run ends, stays with the caller.
constexpr const char* kRun = "decides what the run does at all: its input, output, mode, or where it stops";
// Three rows carry this reason. The permitted target, QuorelSendToAllowedPath, is refused as a
// path instead.
constexpr const char* kCopies = "makes the run copy files to further places";
// Values that a run passes down to its children, such as QuorelSubProcLevel or the two range
// limits; a value from input would collide with the one the run has set.
constexpr const char* kSubProcess = "set by a run for its own sub-processes";
// When adding an option that relaxes a check or tolerates a failure, use this reason: with it
// allowed, the input under test could lift the test.
constexpr const char* kCheck = "a check that judges the input, which input may not excuse itself from";
// For the form and amount of the output, such as prefixes and verbosity. The locations of log
// files are refused under kPath.
constexpr const char* kRecord = "shapes the run's log and records, which belong to whoever runs it";
// Timeouts, thresholds and depths belong here; the caller sets them to suit the machine, and input
// could otherwise raise them.
constexpr const char* kLimit = "bounds the run's time, size or depth on the caller's machine";
// Given for QuorelQLNFileOptMap alone. Allowing it would undo the other refusals, since one
// setting from input could then open further ones.
constexpr const char* kOptionMap = "widens what input data may set";
// Refused as a precaution: when code starts to read such an option, its row needs a new decision
// and a reason that fits.
constexpr const char* kUnread = "nothing in this program reads it";

using V = OrvOptionInputPolicy::Verdict;

// One row for every option of the table (a test walks the table against it).
constexpr V kVerdicts[] = {
    // Input data may set these.
    {"QuorelSubAssHandling", true, kSplit},
    {"QuorelPerRootBundle", true, kSplit},
    {"QuorelClassifiedRootQLNVersions", true, kSplit},
    {"QuorelV4V5Handling", true, kVersions},
    {"QuorelMMLAnalysis", true, kLinks},
    {"QuorelScanBrokenLinks", true, kLinks},
    {"QuorelCPPostfixing", true, kPostfixing},
    {"QuorelWriteQlnFileExtended", true, kExtendedQln},
    {"QuorelRenameMethod", true, kRenaming},
    {"QuorelRenameBySaveAs", true, kRenaming},
    {"QuorelJTRenameWorkaround", true, kRenaming},
    {"QuorelJTMirrorMethod", true, kAssembly},
    {"QuorelJTInstantiation", true, kAssembly},
    {"QuorelKeepAllLinks", true, kAssembly},
    {"QuorelOmitLeafComponents", true, kAssembly},
    {"QuorelAddSuppressedLinks", true, kAssembly},
    {"QuorelRemoveTZRSuppressions", true, kAssembly},
    {"QuorelRemoveHideStatus", true, kAssembly},
    {"QuorelMarkMirrorComps", true, kAssembly},
    {"QuorelActivationMode", true, kAssembly},
    {"QuorelCleanBrokenLinks", true, kAssembly},
    {"QuorelCleanInvalidCSTs", true, kAssembly},
    {"QuorelCSTRepair", true, kAssembly},
    {"QuorelCreateArtificialFather", true, kAssembly},
    {"QuorelBrastowMethodology", true, kAssembly},
    {"QuorelExternalizeRoofComps", true, kAssembly},
    {"QuorelMatchInstNames", true, kAssembly},
    {"QuorelSwitchExtNames", true, kAssembly},
    {"QuorelAssembleInstanceName", true, kAssembly},
    {"QuorelSetStableIDs", true, kAssembly},
    {"QuorelCreateProducts", true, kAssembly},
    {"QuorelInsertionRefsetNameLeaf", true, kAssembly},
    {"QuorelInsertionRefsetNameProduct", true, kAssembly},
    {"QuorelTransienceSwitchPermission", true, kAssembly},
    {"QuorelDrawingAssignments", true, kDrawings},
    {"QuorelDrawingLabels", true, kDrawings},
    {"QuorelDrawingClassification", true, kDrawings},
    {"QuorelScanOrphans", true, kDrawings},
    {"QuorelAddTiffs", true, kDrawings},
    {"QuorelMetaDataMaster", true, kAttributes},
    {"QuorelMetaDataAddtlPropsPart", true, kAttributes},
    {"QuorelMetaDataAddtlPropsProduct", true, kAttributes},
    {"QuorelMetaDataAddtlPropsDraw", true, kAttributes},
    {"QuorelMetaDataAddtlPropsBrokenComp", true, kAttributes},
    {"QuorelMetaDataEmptyExit", true, kAttributes},
    {"QuorelMetaDataLocking", true, kAttributes},
    {"QuorelMetaDataCategory", true, kAttributes},
    {"QuorelOmitAttrSynch", true, kAttributes},
    {"QuorelMDParsing", true, kAttributes},
    {"QuorelMDStringSep", true, kAttributes},
    {"QuorelMDSynchAttrsProduct", true, kAttributes},
    {"QuorelMDSynchAttrsPart", true, kAttributes},
    {"QuorelMDSynchAttrsPartMapping", true, kAttributes},
    {"QuorelMDSynchAttrsPartDefVals", true, kAttributes},
    {"QuorelMDSynchAttrsDrawing", true, kAttributes},
    {"QuorelTCKeys", true, kAttributes},
    {"QuorelPLMXMLSkipMissingMetaData", true, kAttributes},
    {"QuorelRespDomain", true, kAttributes},
    {"QuorelEnableUTF8", true, kAttributes},
    {"QuorelExportLocale", true, kAttributes},
    {"QuorelCatProductQLNVersions", true, kClasses},
    {"QuorelUseQlnDia2PartNumFor", true, kClasses},
    {"QuorelMorphToProduct", true, kClasses},
    {"QuorelIgnoreRep3D", true, kClasses},
    {"QuorelDropExpColl", true, kClasses},
    {"QuorelCatalogExpColl", true, kClasses},
    {"QuorelPLMXMLRepresentation", true, kClasses},
    {"QuorelPLMXMLSkipDRWs", true, kClasses},
    {"QuorelPLMXMLRepsForProds", true, kClasses},
    {"QuorelPLMXMLWriteFileNamesAsRefd", true, kClasses},
    {"QuorelIgnoreFilteredXPDMObjects", true, kClasses},
    {"QuorelKinProcessing", true, kFeatures},
    {"QuorelKinScanMode", true, kFeatures},
    {"QuorelDTProcessing", true, kFeatures},
    {"QuorelReadDesignTables", true, kFeatures},
    {"QuorelTZRLoadBehavior", true, kFeatures},
    {"QuorelScanLastSaveVersion", true, kAnalyses},

    // Refused.
    {"ExecuteCommand", false, kProgram},
    {"CatiaEnforceSetting", false, kProgram},
    {"QuorelZipTool", false, kProgram},
    {"QuorelUnzipTool", false, kProgram},
    {"QuorelKTVArchiveToolRunner", false, kProgram},
    {"QuorelKTVArchiveToolRunnable", false, kProgram},
    {"QuorelQlnValidatorFullPath", false, kProgram},
    {"QuorelQlnValidatorRelPath", false, kProgram},
    {"QuorelNXEditRefsAbsPath", false, kProgram},
    {"QuorelNXEditRefsRelPath", false, kProgram},
    {"QuorelJtMirrorMakerRelPath", false, kProgram},
    {"QuorelJtAttributeRelPath", false, kProgram},
    {"QuorelJtBrepStripperRelPath", false, kProgram},
    {"QuorelPLMXMLScannerRelPath", false, kProgram},
    {"QuorelTZRLibsPath", false, kProgram},
    {"QuorelSubProcGoUp", false, kProgram},
    {"QuorelZipToolOptions", false, kToolArgs},
    {"QuorelUnzipToolOptions", false, kToolArgs},
    {"QuorelKTVArchiveToolRunnerOptions", false, kToolArgs},
    {"QuorelKTVArchiveToolRunnableOptions", false, kToolArgs},
    {"QuorelQlnValidatorOptions", false, kToolArgs},
    {"QuorelJtMirrorMakerOptions", false, kToolArgs},
    {"QuorelJtBrepStripperOptions", false, kToolArgs},
    {"OutFile", false, kPath},
    {"LogFile", false, kPath},
    {"LogFileCompressed", false, kPath},
    {"LogFileMeasuredTasks", false, kPath},
    {"BatchConversionTmpDir", false, kPath},
    {"QuorelCREOTrailDir", false, kPath},
    {"QuorelWorkLocallyIn", false, kPath},
    {"QuorelWorkingBaseDir", false, kPath},
    {"QuorelNewFiles", false, kPath},
    {"QuorelElectricTypes", false, kPath},
    {"QuorelBrokenLinkInfoFile", false, kPath},
    {"QuorelMissingPartsFile", false, kPath},
    {"QuorelErrorFile", false, kPath},
    {"QuorelWriteQlnFile", false, kPath},
    {"QuorelLogSubProcInfoFile", false, kPath},
    {"QuorelWriteTachometerFile", false, kPath},
    {"QuorelTrackTachometerFile", false, kPath},
    {"QuorelProductCreationFile", false, kPath},
    {"QuorelSubProcAsmFile", false, kPath},
    {"QuorelSubProcMinFile", false, kPath},
    {"QuorelSubProcMaxFile", false, kPath},
    {"QuorelMappingCfg", false, kPath},
    {"QuorelTemplateDefinitionFile", false, kPath},
    {"QuorelRelPathPNF", false, kPath},
    {"QuorelNXASMTemplateName", false, kPath},
    {"QuorelCPTemplate", false, kPath},
    {"QuorelVlmDesignTableDir", false, kPath},
    {"QuorelJtBrepStripperRelPathCfg", false, kPath},
    {"QuorelSendToAllowedPath", false, kPath},
    {"QuorelNewZipCont", false, kPath},
    {"NewFileNameConfig", false, kFileNames},
    {"ReplaceSpecialCharacters", false, kFileNames},
    {"QuorelProdNamePostfix", false, kFileNames},
    {"QuorelCPPostfix", false, kFileNames},
    {"QuorelCutPartNameUnderscores", false, kFileNames},
    {"QuorelKeepPartNameTokenPatterns", false, kFileNames},
    {"QuorelGenericTestSwitch", false, kTest},
    {"ProdDefDump", false, kTest},
    {"DiffLastFileOf", false, kTest},
    {"OpenLastFileOf", false, kTest},
    {"OpenLastFileOfType", false, kTest},
    {"MergeTZRMsgFile", false, kTest},
    {"QuorelTrackNXObjectTags", false, kTest},
    {"QuorelTrackNXObjectPtrs", false, kTest},
    {"QuorelCompareDSIDOfFile1", false, kTest},
    {"QuorelCompareDSIDOfFile2", false, kTest},
    {"CleanupTempDirs", false, kDeletion},
    {"KeepBatchConversionTmpDir", false, kDeletion},
    {"KeepCDA", false, kDeletion},
    {"QuorelTemplateDeletion", false, kDeletion},
    {"QuorelDeleteTBSVXMLFile", false, kDeletion},
    {"InFile", false, kRun},
    {"OutFormat", false, kRun},
    {"SubordinateOutFormat", false, kRun},
    {"AsmMap", false, kRun},
    {"StopAt", false, kRun},
    {"QuorelReverse", false, kRun},
    {"QuorelCustMode", false, kRun},
    {"QuorelQlnExport", false, kRun},
    {"QuorelPatchQlnFile", false, kRun},
    {"QuorelUseQlnFolder", false, kRun},
    {"QuorelScanDisallowed", false, kRun},
    {"QuorelScanFlat", false, kRun},
    {"QuorelActivateSendToOnly", false, kRun},
    {"QuorelActivateMetaDataOnly", false, kRun},
    {"QuorelDrawAssocAnalysis", false, kRun},
    {"QuorelTransienceSwitchMode", false, kRun},
    {"QuorelDataProcessing", false, kRun},
    {"QuorelStructureProcessing", false, kRun},
    {"QuorelMetaDataProcessing", false, kRun},
    {"QuorelMDProcessing", false, kRun},
    {"QuorelRecoverUUID", false, kRun},
    {"QuorelSarnic", false, kRun},
    {"QuorelWorkLocally", false, kRun},
    {"QuorelPruneSubTree", false, kRun},
    {"QuorelStopAfterSendTo", false, kRun},
    {"QuorelStopBeforeSubProc", false, kRun},
    {"QuorelStopAfterSubProc", false, kRun},
    {"QuorelStopBeforeSubProc2", false, kRun},
    {"QuorelStopAfterSubProc2", false, kRun},
    {"QuorelProcessAfterLineDump", false, kRun},
    {"QuorelActivateSendTo", false, kCopies},
    {"QuorelSendDrawings", false, kCopies},
    {"QuorelSendBBox", false, kCopies},
    {"QuorelSubProcLevel", false, kSubProcess},
    {"QuorelSubProcMode", false, kSubProcess},
    {"QuorelSubProcID", false, kSubProcess},
    {"QuorelSubProcMTRangeMin", false, kSubProcess},
    {"QuorelSubProcMTRangeMax", false, kSubProcess},
    {"QuorelMDOddEven", false, kSubProcess},
    {"QuorelAllInOneHandling", false, kSubProcess},
    {"QuorelRecoverUUIDImport", false, kSubProcess},
    {"QuorelDisallowDesignMode", false, kSubProcess},
    {"QuorelDisallowCacheMode", false, kSubProcess},
    {"AllowDuplLinks", false, kCheck},
    {"OmitStructureChecks", false, kCheck},
    {"OmitStructureCheckDiffPaths", false, kCheck},
    {"OmitStructureCheckMultiComp", false, kCheck},
    {"OmitStructureCheckIdentBaseName", false, kCheck},
    {"QuorelIgnoreMissingRep3DFile", false, kCheck},
    {"QuorelETToleration", false, kCheck},
    {"QuorelTemplatePropPattern", false, kCheck},
    {"QuorelTemplatePropName", false, kCheck},
    {"QuorelTemplateToleration", false, kCheck},
    {"QuorelTemplateCaseSensitivity", false, kCheck},
    {"QuorelCaseSensitivityToleration", false, kCheck},
    {"QuorelBrokenLinkToleration", false, kCheck},
    {"QuorelBadTrafoToleration", false, kCheck},
    {"QuorelSmarteamHandling", false, kCheck},
    {"QuorelClassifyAndValidatePrts", false, kCheck},
    {"QuorelQlnValidation", false, kCheck},
    {"QuorelSaveFailureToleration", false, kCheck},
    {"QuorelLoadFailureToleration", false, kCheck},
    {"QuorelPrtUpdateLocking", false, kCheck},
    {"QuorelInvalidPNChars", false, kCheck},
    {"QuorelBinaryAnalysis", false, kCheck},
    {"QuorelAllowSubFolder", false, kCheck},
    {"QuorelAllowLinkFolder", false, kCheck},
    {"QuorelAllowAmbiguousComps", false, kCheck},
    {"QuorelVerifyLowerCasing", false, kCheck},
    {"QuorelTZRVerificationLevel", false, kCheck},
    {"PrintOptions", false, kRecord},
    {"OrvMonitor", false, kRecord},
    {"DisableTimeStamps", false, kRecord},
    {"SaveStdoutFromChild", false, kRecord},
    {"QuorelDoMeasureTasks", false, kRecord},
    {"QuorelConsoleLogPrefix", false, kRecord},
    {"QuorelFileLogPrefix", false, kRecord},
    {"QuorelConsoleLogDelta", false, kRecord},
    {"QuorelWriteTachometerDelta", false, kRecord},
    {"QuorelTrackTachometerFilePeriod", false, kRecord},
    {"QuorelLogDepFiles", false, kRecord},
    {"QuorelLogSendToMap", false, kRecord},
    {"QuorelLogInstances", false, kRecord},
    {"QuorelLogXFileV5", false, kRecord},
    {"QuorelWriteErrorFile", false, kRecord},
    {"QuorelVerbosity", false, kRecord},
    {"QuorelVerbosityStrictness", false, kRecord},
    {"QuorelCapsVerbosity", false, kRecord},
    {"SubProcessTimeoutInSeconds", false, kLimit},
    {"JtBrepStripperTimeoutInSeconds", false, kLimit},
    {"JtMirrorMakerTimeoutInSeconds", false, kLimit},
    {"NXEditRefsTimeoutInSeconds", false, kLimit},
    {"QlnValidatorTimeoutInSeconds", false, kLimit},
    {"FenPLMXMLConverterTimeoutInSeconds", false, kLimit},
    {"QuorelGotoSleepMode", false, kLimit},
    {"QuorelAsmSizeThreshold", false, kLimit},
    {"QuorelMaxScanDepth", false, kLimit},
    {"QuorelMaxDesignTableRefs", false, kLimit},
    {"QuorelCritAssSizeImportScan", false, kLimit},
    {"QuorelCritAssSizeMDUpdate", false, kLimit},
    {"QuorelCritAssSizeRepair", false, kLimit},
    {"QuorelCritAssSizeRepairFactor", false, kLimit},
    {"QuorelCritAssSizeRepairMin", false, kLimit},
    {"QuorelCritDrawCount", false, kLimit},
    {"QuorelCritDrawCountRepair", false, kLimit},
    {"QuorelCrit64bitFactor", false, kLimit},
    {"QuorelQLNFileOptMap", false, kOptionMap},
    // Allowed would change nothing today, and a later reader would not look here.
    {"CatiaNodeProductIdentifier", false, kUnread},
    {"CatiaNodeProductIdentifierLong", false, kUnread},
    {"AllowDuplFiles", false, kUnread},
    {"InvisMap", false, kUnread},
    {"Transparency", false, kUnread},
    {"JtPartParameters", false, kUnread},
    {"QuorelKeepElecCompLeafChild", false, kUnread},
    {"QuorelBrokenLinkPrefix", false, kUnread},
    {"QuorelDummyPartPrefix", false, kUnread},
    {"QuorelKeepAllVisibilities", false, kUnread},
    {"QuorelCleanBrokenV4Links", false, kUnread},
    {"QuorelCreateDummyParts", false, kUnread},
    {"QuorelComplexProductSpecTypes", false, kUnread},
    {"QuorelParts", false, kUnread},
    {"QuorelExportifyNames", false, kUnread},
    {"QuorelCatProductPRPCs", false, kUnread},
    {"QuorelExternalizeQLNVersions", false, kUnread},
    {"QuorelVPMNomenclature", false, kUnread},
    {"QuorelScanHiddenInstances", false, kUnread},
    {"QuorelToolSNRPrefix", false, kUnread},
    {"QuorelGhostyProductTargets", false, kUnread},
    {"QuorelReadDrawingParametersStyle", false, kUnread},
    {"QuorelScanPhysicalProperties", false, kUnread},
    {"QuorelDSDZAccess", false, kUnread},
    {"QuorelDSDZMaster", false, kUnread},
    {"QuorelDSDZAssignments", false, kUnread},
    {"QuorelInsertionRefsetNameMirror", false, kUnread},
    {"QuorelTruncSNRChars", false, kUnread},
    {"QuorelPubRepair", false, kUnread},
    {"QuorelDoUpdate", false, kUnread},
    {"QuorelAdjustStepFile", false, kUnread},
    {"QuorelMasterTrafoV5", false, kUnread},
    {"QuorelAsmBinaryString", false, kUnread},
    {"QuorelScanBrokenDrawingLinks", false, kUnread},
    {"QuorelCATDUAPostProc", false, kUnread},
    {"QuorelCATDUARuleLogics", false, kUnread},
    {"QuorelCATDUARules", false, kUnread},
    {"QuorelSarnicAsynch", false, kUnread},
    {"QuorelReadUUIDs", false, kUnread},
    {"QuorelNXKinHandling", false, kUnread},
    {"QuorelCompNameRules", false, kUnread},
};

// Index over kVerdicts by exact, case-sensitive name. Keys and pointers refer to the table itself,
// which lives as long as the program, so no row is copied and a returned pointer stays valid.
const std::unordered_map<std::string_view, const V*>& VerdictsByName()
{
    // Filled once, on the first call; the language makes that initialisation safe against several
    // threads arriving together, and afterwards the map is only read.
    static const std::unordered_map<std::string_view, const V*> byName = []
    {
        std::unordered_map<std::string_view, const V*> map;
        // emplace keeps an existing entry, so if a name stood in the table twice, the first row
        // would decide and the second would have no effect.
        for (const V& verdict : kVerdicts)
            map.emplace(verdict.name, &verdict);
        return map;
    }();
    return byName;
}

// A %NAME% reference as the option-file reader finds it ("%%" is passed over).
bool HoldsVariableReference(const std::string& value)
{
    // The second condition protects the look at the following character: in "50%" the sign is the
    // last character, so the loop ends and the answer is false.
    for (size_t open = value.find('%'); open != std::string::npos && open + 1 < value.size();
         open = value.find('%', open))
    {
        // A doubled sign is skipped as a pair, so its second half cannot open a reference. In
        // "a%%b%C%" the pair at 1 is passed over, the sign at 4 opens and the one at 6 closes,
        // which gives true.
        if (value[open + 1] == '%')
        {
            open += 2;
            continue;
        }
        // The first single sign decides for good. If no other sign follows it, as in "5% off",
        // nothing later in the text could form a reference, so there is no need to go on
        // searching.
        return value.find('%', open + 1) != std::string::npos;
    }
    return false;
}

// Whether the line "-name=value" of a sub-process's option file gives the
// child this value: its reader splits at line ends, expands variables and
// trims quotes and trailing blanks.
bool PassesUnchanged(const std::string& value)
{
    // The explicit length 3 is needed to include the null character in the search set; built from
    // the literal alone, the view would end before it. A line end would cut the value, or begin a
    // further option line in the child's file.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos || HoldsVariableReference(value))
        return false;
    // The test for empty comes first because front and back must not be called on an empty string.
    // "a b" passes, while "a b " and a text that begins or ends with a quote are refused, since
    // the child would receive something shorter than the parent holds.
    return value.empty() || (value.front() != '"' && value.back() != '"' && value.back() != ' ');
}

} // namespace

// Gives a view of the whole table, allowed and refused rows alike, in table order. The view owns
// nothing and stays valid for the life of the program.
std::span<const OrvOptionInputPolicy::Verdict> OrvOptionInputPolicy::GetVerdicts()
{
    return kVerdicts;
}

// Returns the row for a name, or nullptr when the table has none; callers have to test for that
// before they read the verdict.
const OrvOptionInputPolicy::Verdict* OrvOptionInputPolicy::FindVerdict(const std::string& name)
{
    // The option list's own lookup: the name itself, else with the prefix.
    const auto& byName = VerdictsByName();
    auto found = byName.find(name);
    // "CSTRepair" finds nothing at first and is then found as "QuorelCSTRepair". A name that
    // already has the prefix gets no second try, and the prefix is never removed: "QuorelOutFile"
    // does not lead to the row "OutFile". If this differed from the lookup of the option list, a
    // short name could be judged by one row and set another option.
    if (found == byName.end() && name.rfind("Quorel", 0) != 0)
        found = byName.find("Quorel" + name);
    return found == byName.end() ? nullptr : found->second;
}

bool OrvOptionInputPolicy::Allows(const std::string& name, const std::string& value)
{
    const Verdict* verdict = FindVerdict(name);
    // All three conditions must hold, and the null test has to stand first. An allowed name is not
    // enough: "QuorelCSTRepair" with the value "a%B%" is refused, because a sub-process would
    // expand the reference and work with a different value. Whether the text suits the option's
    // type is not examined here; that is left to the option's own SetValue.
    return verdict != nullptr && verdict->allowed && PassesUnchanged(value);
}

// Call this before setting an option from input, and set it only on true. On false the caller is
// expected to drop the setting and go on; nothing is thrown.
bool OrvOptionInputPolicy::CheckFromInput(const std::string& name, const std::string& value, const std::string& source)
{
    if (Allows(name, value))
        return true;
    // The same warning serves an unknown name, a refused option and a value that would not reach a
    // sub-process unchanged. It names the option and the source, but neither the value nor the
    // reason from the table.
    OrvQuorel::PrintSevereWarning("Option >" + name + "< cannot be set from " + source + ", setting ignored");
    return false;
}
