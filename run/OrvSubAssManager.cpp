/*
 * Holds the state by which a run hands work to sub-processes, and answers what the current process
 * has to do. Two mode numbers must be kept apart: the sub-assembly mode, set here for the pass to
 * be started, and the sub-process mode of the running process, which is read from OrvRunInputs and
 * steers WorksOnCopies and CurrentModeRequires. The state is one static object, so all instances
 * share it. The folder for sub-process files is created on demand by GetRunFolder and given up by
 * RemoveRunFolder.
 */
#include "run/OrvSubAssManager.h"

#include "run/OrvRunState.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/system/OrvRunTempFolder.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSystemTools.h"
#include "options/OrvRunInputs.h"

// The run inputs and this enumeration give the main process one number.
static_assert(SUBPROC_MODE_MAIN == OrvRunInputs::kMainSubProcMode);

namespace
{
using SubAssState = OrvSubAssManager::Statics;

SubAssState& StateOf()
{
    static SubAssState state;
    return state;
}

// Both pointers refer to string literals, so there is nothing to free.
struct ModeTexts
{
    const char* longDesc;
    const char* shortDesc;
};

// Indexed by sub-process mode; the short texts end up in directory names and
// console prefixes, so they must stay free of blanks.
const ModeTexts kModeTexts[] = {
    {nullptr, nullptr},
    {"MAIN PROCESS", "MAIN"},
    {"ONLY GEOPART META DATA UPDATE", "ONLY-PART-MD"},
    {"ONLY GEOPART META DATA UPDATE (ODD)", "ONLY-PART-MD-O"},
    {"ONLY GEOPART META DATA UPDATE (EVEN)", "ONLY-PART-MD-E"},
    {"STRUCTURE UPDATE + META DATA UPDATE", "ASM-MD"},
    {"FILE RENAME", "FN"},
    {"TRANSIENTIFICATION", "TRSFCN"},
    {"ROOF CREATION", "RFC"},
    {"ONLY MML ANALYSIS", "MML-A"},
    {"ONLY MML ANALYSIS AFC", "MML-A-AFC"},
    {"ONLY DRAW ASSOC ANALYSIS", "DRW-A"},
    {"ONLY DRAW FILE RENAME", "DRW-FN"},
    {"UUID REPAIR", "UUID"},
    {"PRODUCT CREATION", "PRD-CRTN"},
    {"WORK LOCALLY", "W-LOC"},
};
// Upper bound for GetModeDescs. A new mode needs its row in the table at the index of its
// enumerator, and this bound moved if it becomes the last one.
const int kMaxSubProcMode = SUBPROC_MODE_W_LOC;

// The order is the numbering that ClassificationAsStr uses, 0 to 3; its range check has to grow
// with this table.
const char* const kClassificationNames[] = {"CLASSIF_ERROR", "CLASSIF_NOT_DEFINED", "CLASSIF_BY_TYPE",
                                            "CLASSIF_BY_SIZE"};
} // namespace

// Resets shared state, not members: creating a second instance drops a mode set earlier and both
// externally given options. Counters, the number of sub-processes and the run folder survive.
OrvSubAssManager::OrvSubAssManager()
{
    SubAssState& state = StateOf();
    state.subAssMode = SUBASS_MODE_NONE;
    state.mdProcessingGivenExternally = 0;
    state.metaDataProcessingGivenExternally = 0;
}

OrvSubAssManager::~OrvSubAssManager() = default;

bool OrvSubAssManager::IsTracing()
{
    SubAssState& state = StateOf();
    // Asked several times for every link: a "no" is read again only after an
    // option or test switch changed.
    const unsigned generation = OrvOptionGeneration::Current();
    // A "yes" is final for the state, while a "no" holds for one generation. If generation 5
    // answered no, further calls at 5 skip the lookup and the first call at 6 reads the switch
    // again.
    if (!state.trace && state.traceGeneration != generation)
    {
        state.trace = OrvSystemTools::ClassIsTraced("OrvSubAssManager");
        state.traceGeneration = generation;
    }
    return state.trace;
}

// Accepts only the modes from MML analysis to work locally; SetSubAssModeInternal stores any value
// without this check.
void OrvSubAssManager::SetSubAssMode(int mode)
{
    if (IsTracing())
        OrvQuorel::DebugOutput("OrvSubAssManager::SetSubAssMode",
                               "Setting subassmode to >" + std::to_string(mode) + "<");
    if (mode < SUBASS_MODE_MML_ANALYSIS || mode > SUBASS_MODE_WORK_LOCALLY)
        OrvQuorel::Abort("Externally setting this subassmode is NYI", 1);
    StateOf().subAssMode = mode;
}

int OrvSubAssManager::GetSubAssMode()
{
    // The result is ignored; the call only refreshes the cached trace flag. The same holds for the
    // other bare calls of IsTracing below.
    IsTracing();
    return StateOf().subAssMode;
}

void OrvSubAssManager::SetNumSubProcs(int count)
{
    if (IsTracing())
        OrvQuorel::DebugOutput("OrvSubAssManager::SetNumSubProcs",
                               "Setting number of subprocesses to >" + std::to_string(count) + "<");
    StateOf().numSubProcs = count;
}

// The constructor sets both values back to 0, so call this after the manager has been created.
void OrvSubAssManager::SetMDOptionsGivenExternally(int mdProcessing, int metaDataProcessing)
{
    StateOf().mdProcessingGivenExternally = mdProcessing;
    StateOf().metaDataProcessingGivenExternally = metaDataProcessing;
}

int OrvSubAssManager::GetMDProcessingGivenExternally()
{
    return StateOf().mdProcessingGivenExternally;
}

int OrvSubAssManager::GetMetaDataProcessingGivenExternally()
{
    return StateOf().metaDataProcessingGivenExternally;
}

int OrvSubAssManager::GetSubProcMode()
{
    IsTracing();
    return OrvRunInputs::SubProcMode();
}

// Needs a sub-process level above 0 as well as one of the three modes, so at level 0 the answer is
// false whatever the mode.
bool OrvSubAssManager::WorksOnCopies()
{
    const int mode = GetSubProcMode();
    return OrvRunInputs::SubProcLevel() > 0 &&
           (mode == SUBPROC_MODE_ASM_MD || mode == SUBPROC_MODE_FN || mode == SUBPROC_MODE_RFC);
}

// Determines the path of the node's product file, has RetrieveDummyProductInt handle that path,
// marks the node as a new file and returns the path.
std::string OrvSubAssManager::RetrieveDummyProduct(AsmNode* node)
{
    IsTracing();
    if (node == nullptr)
    {
        OrvQuorel::Abort("Internal error in OrvSubAssManager::RetrieveDummyProduct", 1);
        return std::string();
    }
    // Has to stay ahead of the reads below, so that they see whatever PostFix changes on the node.
    // Sub-processes skip it, except in the work-locally mode.
    if (OrvOpt::QuorelSubProcLevel() <= 0 || GetSubProcMode() == SUBPROC_MODE_W_LOC)
        node->PostFix();
    const std::string name = node->GetExternalName();
    // An empty name and "/NULL" both count as no name. The path is then built from the folder and
    // the product identifier: /d/ and P1 give /d/P1.prt, the trimming preventing a doubled
    // delimiter.
    const std::string path = name.empty() || name == "/NULL"
                                 ? OrvSystemTools::TrimPathDelim(node->GetExternalPath()) +
                                       OrvSystemTools::PathDelimStr() + node->GetProductIdentifier() + ".prt"
                                 : node->GetExternalFullPath();
    RetrieveDummyProductInt(path);
    node->SetIsNewFile(1);
    return path;
}

int OrvSubAssManager::GetRunCounter()
{
    return StateOf().runCounter;
}

int OrvSubAssManager::GetMainProcCounter()
{
    return StateOf().mainProcCounter;
}

int OrvSubAssManager::GetNumSubProcs()
{
    return StateOf().numSubProcs;
}

// Clears the two piece counters only; the number of sub-processes and the info file mark stay.
void OrvSubAssManager::ResetCounters()
{
    StateOf().runCounter = 0;
    StateOf().mainProcCounter = 0;
}

// Pieces of the main process count in both counters: three pieces, one of them in the main
// process, give 3 and 1. The difference is the number of pieces done elsewhere.
void OrvSubAssManager::CountPiece(bool mainProcess)
{
    ++StateOf().runCounter;
    if (mainProcess)
        ++StateOf().mainProcCounter;
}

bool OrvSubAssManager::InfoFileIsSetUp()
{
    return StateOf().infoFileSetUp;
}

void OrvSubAssManager::MarkInfoFileSetUp()
{
    StateOf().infoFileSetUp = true;
}

void OrvSubAssManager::SetSubAssModeInternal(int mode)
{
    StateOf().subAssMode = mode;
}

// Starts from "required" and lets single modes switch kinds off, so a mode or kind that is not
// listed below gives 1.
int OrvSubAssManager::CurrentModeRequires(int kind)
{
    IsTracing();
    int answer = 1;
    switch (GetSubProcMode())
    {
    case SUBPROC_MODE_FN:
        // The file rename pass leaves the structure alone.
        if (kind == 1)
            answer = 0;
        break;
    // Kinds 1, 2 and 4 are dropped; 0 and 3 remain required.
    case SUBPROC_MODE_TRSFCN:
        if (kind == 1 || kind == 2 || kind == 4)
            answer = 0;
        break;
    case SUBPROC_MODE_MML_A:
    case SUBPROC_MODE_MML_A_AFC:
        // The analysis only reads.
        if (kind >= 0 && kind <= 4)
            answer = 0;
        break;
    default: break;
    }
    static const std::string kForceSwitch = "CurrentModeRequires";
    // Evaluated last so that the switch overrides every 0 decided above.
    if (OrvSystemTools::TestSwitchIsSetTo(kForceSwitch))
        answer = 1;
    return answer;
}

// The lower bound keeps out row 0 of the table, whose null pointers must not be assigned to a
// string. For a mode out of range the output strings are not written.
void OrvSubAssManager::GetModeDescs(int mode, std::string& longDesc, std::string& shortDesc)
{
    IsTracing();
    if (mode < SUBPROC_MODE_MAIN || mode > kMaxSubProcMode)
    {
        OrvQuorel::Abort("Internal error XII in OrvSubAssManager::GetModeDescs", 1);
        return;
    }
    longDesc = kModeTexts[mode].longDesc;
    shortDesc = kModeTexts[mode].shortDesc;
}

std::string OrvSubAssManager::GetModeLongDesc(int mode)
{
    std::string longDesc;
    std::string shortDesc;
    GetModeDescs(mode, longDesc, shortDesc);
    return longDesc;
}

std::string OrvSubAssManager::GetModeShortDesc(int mode)
{
    std::string longDesc;
    std::string shortDesc;
    GetModeDescs(mode, longDesc, shortDesc);
    return shortDesc;
}

std::string OrvSubAssManager::ClassificationAsStr(int classification)
{
    IsTracing();
    if (classification >= 0 && classification <= 3)
        return kClassificationNames[classification];
    return "<unknown classification>";
}

// Returns the folder for sub-process files, creating it on the first call. The remembered folder
// is reused only while it still exists on disk; if it has vanished, a new one is made.
std::string OrvSubAssManager::GetRunFolder()
{
    SubAssState& state = StateOf();
    if (!state.runFolder.empty() && OrvFolderTools::IsDir(state.runFolder) != 0)
        return state.runFolder;
    // An unset or missing working folder is replaced by the temp folder of the operating system.
    std::string parent = OrvSystemTools::TrimPathDelim(OrvRunState::GetWorkingDir(0));
    if (parent.empty() || OrvFolderTools::IsDir(parent) == 0)
        OrvSystemTools::GetOSTempFolder(parent);
    state.runFolder = OrvFolderTools::CreatePrivateDir(parent, "QuorSubProc");
    // A folder that is to be kept is not registered as an own one; the same switch stops
    // RemoveRunFolder from deleting it.
    if (!state.runFolder.empty() && !OrvSystemTools::TestSwitchIsSetTo("KeepSubProcInfoFile"))
        OrvRunTempFolder::AddOwnFolder(state.runFolder);
    // On failure the caller gets an empty string and must check for it. Since an empty path does
    // not count as remembered, the next call tries again.
    if (state.runFolder.empty())
        OrvQuorel::PrintSevereWarning("Cannot create a folder for the subprocesses in >" + parent + "<");
    else if (IsTracing())
        OrvQuorel::DebugOutput("OrvSubAssManager::GetRunFolder", "Subprocess files go to " + state.runFolder);
    return state.runFolder;
}

void OrvSubAssManager::RemoveRunFolder()
{
    SubAssState& state = StateOf();
    if (state.runFolder.empty())
        return;
    // The registration is withdrawn in any case, also when an option or switch below keeps the
    // folder on disk.
    OrvRunTempFolder::ForgetOwnFolder(state.runFolder);
    if (!OrvOpt::KeepBatchConversionTmpDir() && !OrvSystemTools::TestSwitchIsSetTo("KeepEverything") &&
        !OrvSystemTools::TestSwitchIsSetTo("KeepSubProcInfoFile"))
        OrvFolderTools::RemoveDirRec(state.runFolder);
    // Cleared even if the folder was kept, so a later GetRunFolder makes a new one instead of
    // mixing files with the old one.
    state.runFolder.clear();
}

OrvSubAssManager::Statics& OrvSubAssManager::State()
{
    return StateOf();
}

// Handed out by reference, so what a caller sets in the hooks stays in effect for the whole
// process.
OrvSubAssManager::Hooks& OrvSubAssManager::GetHooks()
{
    static Hooks hooks;
    return hooks;
}

// Turns a component node into a physical product file named after its product identifier. It
// returns 0 on every path, refusals included, so the result does not tell whether the node was
// changed.
int OrvSubAssManager::MakePhysical(AsmNode* node)
{
    const char* context = "OrvSubAssManager::MakePhysical";
    if (node == nullptr)
        return 0;
    // Only a warning: the conversion goes on regardless.
    if (!OrvOpt::IsSet(OrvOptId::QuorelQlnExport) &&
        OrvOpt::QuorelExternalizeRoofComps() == OrvOptEnum::QuorelExternalizeRoofComps::No)
        OrvQuorel::Output("Called OrvSubAssManager::MakePhysical for import, this may confuse extnames", "",
                          ORV_OUT_WARNING);
    if (IsTracing())
    {
        OrvQuorel::DebugOutput(context, "Entering with node:");
        node->DumpInfo();
    }
    const std::string productId = node->GetProductIdentifier();
    const std::string address = node->GetAddressText();
    const std::string who = ">" + productId + "</>" + address + "<";
    if (node->IsComponent() == 0)
    {
        OrvQuorel::Output("Called OrvSubAssManager::MakePhysical for non-component node " + who, "", ORV_OUT_WARNING);
        return 0;
    }
    // Product identifier P1 gives P1.CATProduct. An identifier such as a/b is refused below,
    // because its slash would make the name point into another folder.
    const std::string name = productId + ".CATProduct";
    // The part number comes from the input and becomes a file name.
    if (productId.empty() || name.find_first_of("/\\") != std::string::npos || productId == "." || productId == "..")
    {
        OrvQuorel::PrintSevereWarning(std::string(context) + " - refused to name a file >" + name +
                                      "<, which is no plain file name");
        return 0;
    }
    // Has to be compared before Rename, while the node still carries its earlier names.
    if (node->GetExternalNameNew() != node->GetExternalName())
        OrvQuorel::Output("For node " + who + " extname != extnamenew,This may not be handled properly", "",
                          ORV_OUT_WARNING);
    OrvQuorel::Print("Node " + who + " should be a CATIA component,",
                     "but it will be artificially made a physical file >" + name + "< with a constant UUID");
    // The flag is cleared first, so Rename and the propagation already meet the node as a physical
    // one. The propagation comes last because it starts from the names that Rename has just set.
    node->SetIsComponent(0);
    node->Rename(productId, name, name, {});
    AsmStruct::PropagateComponentNamesFrom(node);
    if (IsTracing())
    {
        OrvQuorel::DebugOutput(context, "Exiting with node:");
        node->DumpInfo();
    }
    return 0;
}
