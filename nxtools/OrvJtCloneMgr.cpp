/*
 * Gives JT files new names when the assemblies around them are cloned, and puts off removing old
 * files until the saves are done. The constructor picks one of three methods; StartupJTRenames
 * then walks g_MasterAsmStruct and, for each JT that changes its name, either queues a simple
 * rename or marks the node for a post-rename. MakeNewJTNames checks the targets of both kinds and
 * makes copies under the names that are free. After the saves, FinishJTRenames or AddJTRenamesTo
 * works off the queues, while PostProcessJTRenames moves the marked files. Old and new name travel
 * together as one packed string in node markers and in an attribute of the QLN file entity.
 */
#include "nxtools/OrvJtCloneMgr.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "nxtools/AsmStructNXPasses.h"
#include "run/OrvRunState.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvRunMadeFiles.h"
#include "base/system/OrvStagedPlacement.h"
#include "base/system/OrvSystemTools.h"
#include "nxtools/OrvJtToolRunner.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxwrapper/ORVNXSession.h"
#include "options/OrvOption.h"
#include "options/OrvOptionValue.h"
#include "qln/OrvQLNAttrEncoding.h"
#include "qln/OrvQLNEntity.h"
#include "qln/OrvQLNRunModes.h"
#include "run/OrvQuorelStats.h"
#include "run/OrvSubAssManager.h"

namespace
{

// The static is built on the first call, so code that runs during the start-up of other
// translation units can call this too.
OrvJtCloneMgr::Statics& FileState()
{
    static OrvJtCloneMgr::Statics state;
    return state;
}

// Returns the holder itself, not the manager: GetInstance fills it, and the static functions test
// it for null without creating a manager.
std::unique_ptr<OrvJtCloneMgr>& Instance()
{
    return FileState().instance;
}

struct MethodText
{
    const char* optionValue;
    const char* logName;
};

// The row number is the method number of ORV_JT_CLONE_WORKAROUND_METHOD, so the rows must keep the
// order of that enum. The option texts count from 1: method 1, stable IDs, shows as
// "[JT-CLONE-WORKAROUND-2]".
const MethodText kMethods[] = {
    {"[JT-CLONE-WORKAROUND-1]", "simple rename"},
    {"[JT-CLONE-WORKAROUND-2]", "rely on stableIDs"},
    {"[JT-CLONE-WORKAROUND-3]", "nx_edit"},
};

// While the process runs in this sub-process mode, TrsfcnSubprocIsNeeded answers 0 whatever flag
// is stored.
const int kTrsfcnSubProcMode = 7;

// The next two names are built from this one at start-up, in the order of definition, so kChanged
// has to stay above them.
const std::string kChanged = "ASM-NODE-CHANGED-FOR-JT-CLONE-WORKAROUND";
const std::string kChangedSimple = kChanged + "_1";
const std::string kChangedPost = kChanged + "_2";
// Attribute of the file entity that holds the packed names from the preparation on, until
// RevertQlnChanges writes the plain old name back.
const std::string kOriginalFileName = "J0originalfilename";

bool IsJtNode(AsmNode* node)
{
    return AsmStructUtils::NodeIsA(node, 24) != 0 || AsmStructUtils::NodeIsA(node, 25) != 0;
}

// A name that the rename may give a JT file: a file name of its own folder.
// Names come from input files; a path, ".." or "|" (the separator of the
// packed original name) would move files elsewhere or break the packing.
bool IsPlainFileName(const std::string& name)
{
    // Only the exact names "." and ".." are refused, so "a..b.jt" passes, while "sub/a.jt" and
    // "a|b.jt" do not.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\|") == std::string::npos;
}

// Returns true when the name must not be used, and callers then leave before they touch the node.
// They pass the old name as well as the new one, because both go into the packed string.
bool RefuseName(AsmNode* node, const std::string& name)
{
    if (IsPlainFileName(name))
        return false;
    OrvQuorel::PrintSevereWarning("[JT-CLONE-WORKAROUND] Refusing to rename >" + node->GetExternalName() + "< to >" +
                                  name + "<, which is no plain file name");
    return true;
}

// The form in which paths enter the sets of old and new names. A lookup has to use the same form,
// or two spellings of one file could count as two files.
std::string JtUniquePath(const std::string& path)
{
    return OrvSystemTools::GetUniquePath(path, 0);
}

// The new name a packed original name holds, without the lines of
// DisAssembleOrigFileNameWA: the checks before the post-processing read it too.
std::string PackedNewName(const std::string& packed)
{
    const size_t first = packed.find('|');
    const size_t second = first == std::string::npos ? first : packed.find('|', first + 1);
    // Exactly two bars are accepted: "JT-CLONE-WORKAROUND|a.jt|b.jt" gives "b.jt", while a string
    // with none, one or three gives "".
    if (second == std::string::npos || packed.find('|', second + 1) != std::string::npos)
        return "";
    return packed.substr(second + 1);
}

// Whether the place holds the bytes of the file already, judged as a
// placement judges it: such a place needs no new file.
bool HoldsSameBytes(const std::string& file, const std::string& place)
{
    // The probe is neither staged nor run, so only its verdict is used: no refusal, and nothing
    // left to put in place.
    OrvStagedPlacement probe(false);
    probe.Add(file, place);
    return probe.Check().empty() && probe.Count() == 0;
}

// Looks for the part number in three places, in this order: the attribute i4OriginalSnr of the
// version entity, the name of the first JT child, and at last the node's own product identifier.
std::string GetOriginalPartNumber(AsmNode* node)
{
    const std::string pid = node->GetProductIdentifier();
    const std::string snr = node->GetQlnVersionEntity() != nullptr
                                ? node->GetQlnVersionEntity()->GetOptAttrVal("i4OriginalSnr")
                                : std::string();
    // A filled attribute decides at once. That it differs from the product identifier is only
    // logged.
    if (!snr.empty())
    {
        if (snr != pid)
        {
            OrvQuorel::DebugOutput("", "Node >" + pid + "< shows i4OriginalSnr = >" + snr +
                                           "<, which is different from >" + pid + "<");
        }
        return snr;
    }
    // Children that are no JT are passed over, and the first JT child ends the search in each of
    // its branches; later ones are not looked at.
    for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
    {
        AsmNode* child = node->GetChildLink(i)->GetChild();
        if (!IsJtNode(child))
            continue;
        const std::string name = child->GetExternalName();
        // A JT child that keeps its name points to no other part number, so the node's own
        // identifier stands.
        if (name == child->GetExternalNameNew())
            return pid;
        const size_t bar = name.rfind('_');
        if (bar == std::string::npos)
        {
            OrvQuorel::Output("Suspicious jt child name >" + name + "<", "", ORV_OUT_WARNING);
            return pid;
        }
        // Cuts at the last underscore: "4711_02.jt" gives "4711" and "A_B_1.jt" gives "A_B".
        return name.substr(0, bar);
    }
    return pid;
}

} // namespace

std::string OrvJtCloneMgr::AssembleOrigFileNameWA(const std::string& oldName, const std::string& newName)
{
    // The string can be taken apart again only if neither name holds a "|". Both callers make sure
    // of that with RefuseName before they pack.
    return "JT-CLONE-WORKAROUND|" + oldName + "|" + newName;
}

// Returns the old name and hands the new one out through newName, which is cleared first and stays
// empty unless there are exactly three fields.
std::string OrvJtCloneMgr::DisAssembleOrigFileNameWA(const std::string& packed, std::string& newName)
{
    const char* context = "OrvJtCloneMgr::DisAssembleOrigFileNameWA";
    OrvQuorel::DebugOutput(context, "assembled string = >" + packed + "<");
    newName.clear();
    std::vector<std::string> fields;
    if (!packed.empty())
    {
        size_t start = 0;
        for (size_t bar = packed.find('|'); bar != std::string::npos; bar = packed.find('|', start))
        {
            fields.push_back(packed.substr(start, bar - start));
            start = bar + 1;
        }
        // The rest after the last bar is a field even when it is empty, so "a|" counts as two
        // fields and ends in the warning below.
        fields.push_back(packed.substr(start));
    }
    // A string without a bar is a plain name that was not packed or has been reverted already.
    // Getting it back unchanged tells RevertQlnChanges that there is nothing to write.
    if (fields.size() == 1)
        return packed;
    if (fields.size() == 3)
    {
        OrvQuorel::DebugOutput(context, "oldextname = >" + fields[1] + "<");
        newName = fields[2];
        return fields[1];
    }
    // An empty string arrives here too, since it yields no fields at all.
    OrvQuorel::PrintSevereWarning(
        OrvStringTools::InternalError(context, __LINE__, __FILE__, "wrong input >" + packed + "<"));
    return "";
}

// The first call runs the constructor, which reads options and asks AsmStructNXPasses for
// transientifications. Call it only when those answers are settled, because the choice of method
// is not repeated on later calls.
OrvJtCloneMgr& OrvJtCloneMgr::GetInstance()
{
    if (!Instance())
        Instance().reset(new OrvJtCloneMgr());
    return *Instance();
}

// Gives the class and its friend the same holder that GetInstance uses. Once the instance in it is
// reset, the next GetInstance builds a new manager and chooses the method again.
OrvJtCloneMgr::Statics& OrvJtCloneMgr::State()
{
    return FileState();
}

// The NXEdit option comes before everything else, then a need for transientification leads to
// stable IDs, and otherwise the simple rename is taken.
OrvJtCloneMgr::OrvJtCloneMgr() : m_trace(OrvSystemTools::TestSwitchIsSetTo("OrvJtCloneMgr") != 0 ? 1 : 0)
{
    const int transient = AsmStructNXPasses::NeedsTransientifications();
    if (OrvOpt::QuorelRenameMethod() == OrvOptEnum::QuorelRenameMethod::NXEdit)
    {
        SetWorkaroundMethod(ORV_JT_CLONE_WORKAROUND_METHOD_NX_EDIT);
        SetTrsfcnSubprocIsNeeded(1);
    }
    else if (transient != 0)
    {
        SetWorkaroundMethod(ORV_JT_CLONE_WORKAROUND_METHOD_STABLE_IDS);
        SetTrsfcnSubprocIsNeeded(1);
    }
    else
    {
        SetWorkaroundMethod(ORV_JT_CLONE_WORKAROUND_METHOD_SIMPLE_RENAME);
        SetTrsfcnSubprocIsNeeded(0);
    }
    // Stands last so that it overrules the choice above. It changes the method only; the
    // sub-process flag keeps the value it got there.
    if (OrvOpt::QuorelTransienceSwitchMode() == OrvOptEnum::QuorelTransienceSwitchMode::Classic ||
        OrvSystemTools::TestSwitchIsSetTo("ORV_JT_CLONE_WORKAROUND_METHOD_SIMPLE_RENAME") != 0)
    {
        SetWorkaroundMethod(ORV_JT_CLONE_WORKAROUND_METHOD_SIMPLE_RENAME);
    }
}

// Stores the method in every case, but the option and the log line need a row in kMethods, so a
// number outside 0 to 2 changes neither.
void OrvJtCloneMgr::SetWorkaroundMethod(int method)
{
    if (method >= 0 && method < static_cast<int>(std::size(kMethods)))
    {
        // A sub-process leaves the option alone. StartupJTRename reads the option, not
        // m_workaroundMethod, when it takes over a JT that has been moved already, so a value
        // written here would change that decision.
        if (OrvOpt::QuorelSubProcLevel() == 0)
        {
            if (OrvOption* option = OrvOptionValue::Find(OrvOptId::QuorelJTRenameWorkaround))
                option->SwitchValue(kMethods[method].optionValue);
        }
        OrvQuorel::Print(std::string("Setting JT rename method to '") + kMethods[method].logName + "'");
    }
    m_workaroundMethod = method;
}

int OrvJtCloneMgr::TrsfcnSubprocIsNeeded() const
{
    return OrvSubAssManager::GetSubProcMode() == kTrsfcnSubProcMode ? 0 : m_trsfcnSubprocIsNeeded;
}

// A sub-process has the flag forced to 0. In the main process a request counts only if there are
// transientifications, and it is stored as 0 or 1.
void OrvJtCloneMgr::SetTrsfcnSubprocIsNeeded(int needed)
{
    const std::string context = "OrvJtCloneMgr::SetTrsfcnSubprocIsNeeded";
    if (OrvOpt::QuorelSubProcLevel() > 0)
    {
        m_trsfcnSubprocIsNeeded = 0;
        OrvQuorel::Print(context + " - " +
                         "For any subproc, deactivate the necessity of a subprocess for transientification");
        return;
    }
    // The flag stays as it is here, even if the caller asked for 0; it starts at 0.
    if (AsmStructNXPasses::NeedsTransientifications() == 0)
        return;
    const int32_t flag = needed != 0 ? 1 : 0;
    if (flag != m_trsfcnSubprocIsNeeded)
    {
        OrvQuorel::Print(context + " - " + (flag != 0 ? "Activate" : "Deactivate") +
                         " the necessity of a subprocess for transientification");
    }
    m_trsfcnSubprocIsNeeded = flag;
}

// Does nothing if the simple rename is in use already, in a QLN export, or when the test switch
// forbids it.
void OrvJtCloneMgr::SwitchBackToSimpleRename()
{
    if (m_workaroundMethod == ORV_JT_CLONE_WORKAROUND_METHOD_SIMPLE_RENAME || OrvOpt::QuorelQlnExport() ||
        OrvSystemTools::TestSwitchIsSetTo("DontSwitchBackToSimpleRename") != 0)
    {
        return;
    }
    OrvQuorel::Print("Fall back to 'simple JT rename', because LDH handling is not compatible with "
                     "'post-transification'",
                     "MML are in trouble anyway, and a final TRSFCN would explode the memory");
    // The method is switched first because StartupJTRenames ends with MakeNewJTNames, which reads
    // it to decide whether post-renames still count.
    SetWorkaroundMethod(ORV_JT_CLONE_WORKAROUND_METHOD_SIMPLE_RENAME);
    StartupJTRenames(1);
}

void OrvJtCloneMgr::StartupJTRenames(int revertToSimpleHandling)
{
    const std::string context = "OrvJtCloneMgr::StartupJTRenames";
    if (OrvSystemTools::TestSwitchIsSetTo("[NO-JT-CLONE-WORKAROUND]") != 0 || OrvOpt::QuorelQlnExport() ||
        ORVNXSession::MultiCADIsEnabled() == 0)
    {
        return;
    }
    // A revert needs an earlier normal pass in this process, recorded in m_jtRenamesStarted.
    // Without it no node carries a prepared rename.
    if (revertToSimpleHandling == 1 && m_jtRenamesStarted == 0)
    {
        OrvQuorel::DebugOutput(context, "Don't revert, when nothing is to be reverted");
        return;
    }
    if (revertToSimpleHandling == 0)
        m_jtRenamesStarted = 1;
    if (m_trace != 0)
    {
        OrvQuorel::Print(context +
                         " - entering with revertToSimpleHandling = " + std::to_string(revertToSimpleHandling));
        g_MasterAsmStruct.Dump(1);
    }
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        if (!IsJtNode(node))
            continue;
        // Registered before the names are compared, so the message is tolerated for a JT that
        // keeps its name too.
        ORVNXSession::AddToleratedErrorMessage("Component of assembly to be cloned not found.",
                                               "[JT-CLONE-WORKAROUND]");
        // Only the first pass may skip equal names. A prepared post-rename has had its new name
        // set back to the old one, so in a revert exactly those nodes look unchanged and must
        // still go through.
        if (revertToSimpleHandling == 0 && node->GetExternalName() == node->GetExternalNameNew())
            continue;
        StartupJTRename(node, revertToSimpleHandling);
    }
    // Has to follow the loop: only when all renames are queued can a target such as b.jt be
    // recognised as the old file of another rename.
    MakeNewJTNames();
    if (m_trace != 0)
    {
        OrvQuorel::Print(context + " - exiting");
        g_MasterAsmStruct.Dump(1);
    }
}

// Handles one JT node. A sub-process takes over a finished move, a node without its file on disk
// is left alone, and the rest is prepared by the chosen method. With the nx_edit method and no
// revert neither preparation runs, and the node keeps both names.
void OrvJtCloneMgr::StartupJTRename(AsmNode* node, int revert)
{
    const std::string context = "OrvJtCloneMgr::StartupJTRename";
    const std::string oldPath = node->GetUniqueExternalFullPath();
    const std::string newPath = node->GetUniqueExternalFullPathNew();
    using Workaround = OrvOptEnum::QuorelJTRenameWorkaround;
    const Workaround method = OrvOpt::QuorelJTRenameWorkaround();
    const bool simple = method == Workaround::JT_CLONE_WORKAROUND_1;
    const bool post = method == Workaround::JT_CLONE_WORKAROUND_2;
    if ((simple || post) && OrvFileTools::FileExists(newPath) != 0 && OrvOpt::QuorelSubProcLevel() >= 1)
    {
        // The main process has moved this JT already: take its new name over.
        if (OrvFileTools::FileExists(oldPath) != 0)
            OrvQuorel::PrintSevereWarning("Unexpected flow in " + context + ", old JT >" + oldPath + "< exists");
        OrvQuorel::DebugOutput(context, "SetExternalName(" + node->GetExternalNameNew() + ")");
        node->SetExternalName(node->GetExternalNameNew(), 0);
        // The markers get an empty value on purpose: PostRenames finds no usable new name in it
        // and so lists no second move for this file.
        node->SetMarker(kChanged, "");
        node->SetMarker(simple ? kChangedSimple : kChangedPost, "");
        AsmStructUtils::AddSendtoMapping(oldPath, newPath, 0);
        return;
    }
    if (OrvFileTools::FileExists(oldPath) == 0)
        return;
    if (revert == 0 && m_workaroundMethod == ORV_JT_CLONE_WORKAROUND_METHOD_STABLE_IDS)
        PrepareForPostProcessOfJTRenames(node, 0);
    // In a revert this comes before PreProcessJTRenames, because it restores the new name that the
    // latter reads. For a.jt prepared to become b.jt the node's new name reads a.jt here; it turns
    // back into b.jt and is then queued as a simple rename.
    if (revert != 0)
        PrepareForPostProcessOfJTRenames(node, 1);
    if (m_workaroundMethod == ORV_JT_CLONE_WORKAROUND_METHOD_SIMPLE_RENAME || revert != 0)
        PreProcessJTRenames(node);
}

// Records the rename in the attribute, the markers and the send-to mapping, queues the two paths,
// and gives the node its new name. The file on disk is not touched here.
void OrvJtCloneMgr::PreProcessJTRenames(AsmNode* node)
{
    const std::string oldPath = node->GetUniqueExternalFullPath();
    const std::string newPath = node->GetUniqueExternalFullPathNew();
    // Refusing before the first change leaves the node exactly as it was, without markers or a
    // queue entry.
    if (RefuseName(node, node->GetExternalName()) || RefuseName(node, node->GetExternalNameNew()))
        return;
    const std::string packed = AssembleOrigFileNameWA(node->GetExternalName(), node->GetExternalNameNew());
    if (node->GetQlnFileEntity() != nullptr)
        node->SetQlnFileEntityAttr(kOriginalFileName, packed);
    // RevertQlnChanges looks for this marker, so without it the packed string would stay in the
    // entity's attribute.
    node->SetMarker(kChanged, packed);
    AsmStructUtils::AddSendtoMapping(oldPath, newPath, 0);
    OrvQuorel::Output("[JT-CLONE-WORKAROUND-1] 'Manually' renaming >" + OrvFileTools::GetFileName(oldPath) + "< to >" +
                          OrvFileTools::GetFileName(newPath) +
                          "<, this implies that multi-model-links to this file will break up",
                      "", ORV_OUT_WARNING);
    // The file gets its new name once every JT of the import is prepared
    // (MakeNewJTNames); a rename onto its own path changes nothing.
    if (JtUniquePath(oldPath) != JtUniquePath(newPath))
        m_simpleRenames.push_back(JtRename{oldPath, newPath});
    node->SetMarker(kChangedSimple, packed);
    OrvQuorel::DebugOutput("OrvJtCloneMgr::PreProcessJTRenames", "SetExternalName(" + node->GetExternalNameNew() + ")");
    // From here on the node goes by its new name, while the queue entry still knows the old path
    // that the copy is made from.
    node->SetExternalName(node->GetExternalNameNew(), 0);
}

// With revert 0 it notes the wanted name and makes the node look as if it kept its old one, so the
// file is moved only after the export. With revert 1 it undoes that and puts the wanted name back.
void OrvJtCloneMgr::PrepareForPostProcessOfJTRenames(AsmNode* node, int revert)
{
    const std::string context = "OrvJtCloneMgr::PrepareForPostProcessOfJTRenames";
    if (revert != 0)
    {
        SetTrsfcnSubprocIsNeeded(0);
        std::string packed;
        // No marker means that this node was not prepared for a post-rename, so its names are
        // right as they stand.
        if (node->GetMarker(kChangedPost, packed) == 0)
            return;
        // Must run before the markers are deleted: without kChanged, RevertQlnChanges returns ""
        // and leaves the attribute packed.
        std::string name = RevertQlnChanges(node, node->GetQlnFileEntity());
        if (name.empty())
        {
            // Without a file entity the marker still holds the new name.
            DisAssembleOrigFileNameWA(packed, name);
        }
        node->DeleteMarker(kChanged);
        node->DeleteMarker(kChangedPost);
        if (name.empty())
            return;
        OrvQuorel::DebugOutput(context, "SetExternalNewName(" + name + ")");
        node->SetExternalNameNew(name, 0);
        return;
    }
    if (RefuseName(node, node->GetExternalName()) || RefuseName(node, node->GetExternalNameNew()))
        return;
    const std::string oldPath = node->GetUniqueExternalFullPath();
    const std::string newPath = node->GetUniqueExternalFullPathNew();
    const std::string packed = AssembleOrigFileNameWA(node->GetExternalName(), node->GetExternalNameNew());
    if (node->GetQlnFileEntity() != nullptr)
        node->SetQlnFileEntityAttr(kOriginalFileName, packed);
    node->SetMarker(kChanged, packed);
    node->SetMarker(kChangedPost, packed);
    AsmStructUtils::AddSendtoMapping(oldPath, newPath, 0);
    OrvQuorel::Output("[JT-CLONE-WORKAROUND-2] 'Manually' post-renaming (!) >" + OrvFileTools::GetFileName(oldPath) +
                          "< to >" + OrvFileTools::GetFileName(newPath) +
                          "<; this will only work for transient scenarios, where the father ASM is NOT persistent",
                      "", ORV_OUT_WARNING);
    SetTrsfcnSubprocIsNeeded(1);
    OrvQuorel::DebugOutput(context, "SetExternalNewName(" + node->GetExternalName() + ")");
    // The wanted name now lives only in the markers and the attribute. Equal names on the node are
    // what the first pass skips and what a revert has to undo.
    node->SetExternalNameNew(node->GetExternalName(), 0);
}

// Turns the attribute "JT-CLONE-WORKAROUND|a.jt|b.jt" into "a.jt" and returns "b.jt". A second
// call finds the plain name, writes nothing and returns "".
std::string OrvJtCloneMgr::RevertQlnChanges(AsmNode* node, OrvQLNEntity* entity)
{
    std::string ignored;
    if (node == nullptr || entity == nullptr || node->GetMarker(kChanged, ignored) == 0)
        return "";
    const std::string value = entity->GetAttrVal(kOriginalFileName);
    std::string newName;
    const std::string oldName = DisAssembleOrigFileNameWA(value, newName);
    if (value != oldName)
    {
        OrvQuorel::Print("[JT-CLONE-WORKAROUND] For QLN write, revert the name change for >" + oldName + "<");
        entity->SetAttrVal(kOriginalFileName, oldName, ORV_QLN_ATTR_ENCODING_UTF8);
    }
    return newName;
}

// Works for the stable-ID method only. It collects the moves from the markers, then checks, stages
// and places them as one set, and removes old files at the very end.
void OrvJtCloneMgr::PostProcessJTRenames()
{
    if (m_workaroundMethod != ORV_JT_CLONE_WORKAROUND_METHOD_STABLE_IDS)
        return;
    const std::vector<JtRename> renames = PostRenames(true);
    if (renames.empty())
        return;
    // The files go in the way a save puts a part in place, all of them whole
    // beside their places before the first goes in; an old file goes only
    // once every new one is in, unless another JT took its name.
    OrvStagedPlacement placement(false);
    std::string moves;
    for (const JtRename& rename : renames)
    {
        placement.Add(rename.oldPath, rename.newPath, rename.oldPath);
        moves += (moves.empty() ? ">" : ", >") + OrvFileTools::GetFileName(rename.oldPath) + "< to >" +
                 OrvFileTools::GetFileName(rename.newPath) + "<";
    }
    const std::string text = "[JT-CLONE-WORKAROUND-2] Could not move " + moves;
    const std::vector<std::string> refusals = placement.Check();
    if (!refusals.empty())
    {
        // Starts at 1 because the first refusal goes into the text of the abort below.
        for (std::size_t i = 1; i < refusals.size(); ++i)
            OrvQuorel::PrintSevereWarning(refusals[i]);
        OrvQuorel::AbortWithCode(271, text + ": " + refusals.front() + "; every file is as it was");
        return;
    }
    std::string reason;
    if (!placement.Stage(reason))
    {
        OrvQuorel::AbortWithCode(271, text + ": " + reason + "; every file is as it was");
        return;
    }
    if (!placement.PutInPlace(reason))
    {
        // From this step on files may have changed places, so the state lines are printed instead
        // of the promise that every file is as it was.
        for (const std::string& line : placement.StateLines())
            OrvQuorel::PrintSevereWarning(line);
        OrvQuorel::AbortWithCode(271, text + ": " + reason);
        return;
    }
    // In a swap of a.jt and b.jt both old paths are new names too, so nothing is removed. In a
    // chain from a.jt to b.jt and b.jt to c.jt only a.jt goes.
    std::set<std::string> newNames;
    for (const JtRename& rename : renames)
        newNames.insert(JtUniquePath(rename.newPath));
    for (const JtRename& rename : renames)
        if (newNames.count(JtUniquePath(rename.oldPath)) == 0)
            OrvFileTools::RemoveFile(rename.oldPath);
}

// The export loads each renamed JT under its new name while it updates the
// assemblies: the file must be there then, although nothing the run cannot
// take back may have changed before its check before the first save. So the
// new name is made as a copy beside the old file, a file the run made for
// itself (a run that fails before its saves removes it, with mode and group of
// the old file), and the old file goes only after the saves
// (FinishJTRenames). Where the new name is the old file of another JT this
// run renames (a swap, a chain), that file is loadable there already: a JT
// part of the multi-CAD session is never saved, so the export writes nothing
// from its content; the new file takes that place after the saves, with the
// other renames, all staged before the first goes in.
void OrvJtCloneMgr::MakeNewJTNames()
{
    // Post-renames are only checked here, so that a conflict shows up before the export; their
    // files move in PostProcessJTRenames.
    const std::vector<JtRename> post =
        m_workaroundMethod == ORV_JT_CLONE_WORKAROUND_METHOD_STABLE_IDS ? PostRenames(false) : std::vector<JtRename>();
    // Takes only what was queued since the last call: with three entries and two already made,
    // just the third.
    std::vector<JtRename> fresh(m_simpleRenames.begin() + static_cast<std::ptrdiff_t>(m_simpleRenamesMade),
                                m_simpleRenames.end());
    m_simpleRenamesMade = m_simpleRenames.size();
    // Old files of the renames: their names are free for other JT files.
    std::set<std::string> leaving;
    // Goes through the whole queue, not only the fresh part, because old files of earlier calls
    // are still there and will leave as well.
    for (const JtRename& rename : m_simpleRenames)
        leaving.insert(JtUniquePath(rename.oldPath));
    for (const JtRename& rename : post)
        leaving.insert(JtUniquePath(rename.oldPath));
    std::vector<JtRename> checked = fresh;
    checked.insert(checked.end(), post.begin(), post.end());
    // All targets are judged before the first copy is made, so a conflict leaves the disk
    // unchanged. Renaming a.jt to b.jt stops at an unrelated b.jt, but passes if b.jt is itself to
    // become c.jt.
    for (const JtRename& rename : checked)
    {
        // A place that holds the file's bytes already (left by an earlier run
        // that ended after it made the new name) loses nothing.
        if (OrvFileTools::FileExists(rename.newPath) == 0 || leaving.count(JtUniquePath(rename.newPath)) != 0 ||
            HoldsSameBytes(rename.oldPath, rename.newPath))
            continue;
        OrvQuorel::Abort("Cannot rename >" + OrvFileTools::GetFileName(rename.oldPath) + "< to >" +
                             OrvFileTools::GetFileName(rename.newPath) + "<: the file >" +
                             JtUniquePath(rename.newPath) +
                             "< exists and is not renamed itself, it would be overwritten",
                         1);
        return;
    }
    OrvStagedPlacement placement(false);
    // A free name is made now, and one held by a leaving file waits in m_pendingRenames. A target
    // that fits neither case passed the check because it holds the same bytes, so it needs no
    // copy.
    for (const JtRename& rename : fresh)
    {
        if (OrvFileTools::FileExists(rename.newPath) == 0)
            placement.AddMade(rename.oldPath, rename.newPath, rename.oldPath);
        else if (leaving.count(JtUniquePath(rename.newPath)) != 0)
            m_pendingRenames.push_back(rename);
    }
    if (placement.Count() != 0)
        placement.Run("the renamed JT files");
}

// Builds the list anew from the node markers on each call and changes nothing on disk. Nodes
// without the marker, without a file or without a usable new name are left out, as are files
// already at their target.
std::vector<OrvJtCloneMgr::JtRename> OrvJtCloneMgr::PostRenames(bool log)
{
    const std::string context = "OrvJtCloneMgr::PostProcessJTRenames";
    std::vector<JtRename> renames;
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        std::string packed;
        if (node->GetMarker(kChangedPost, packed) == 0)
            continue;
        const std::string path = node->GetUniqueExternalFullPath();
        if (log)
            OrvQuorel::DebugOutput(context,
                                   "[JT-CLONE-WORKAROUND-2] extname    = >" + OrvFileTools::GetFileName(path) + "<");
        if (OrvFileTools::FileExists(path) == 0)
            continue;
        std::string newName;
        if (log)
            DisAssembleOrigFileNameWA(packed, newName);
        else
            newName = PackedNewName(packed);
        // An empty or foreign name would make the folder itself, or a place
        // outside it, the target: the file stays where it is.
        if (!IsPlainFileName(newName))
        {
            if (log)
                OrvQuorel::PrintSevereWarning("[JT-CLONE-WORKAROUND-2] No usable new name for >" +
                                              OrvFileTools::GetFileName(path) + "< in >" + packed +
                                              "<, it keeps its name");
            continue;
        }
        const std::string workingDir = OrvRunState::GetWorkingDir(0);
        // The run's working directory comes first, if there is one: with /work set, /in/a.jt goes
        // to /work/b.jt, and otherwise to /in/b.jt.
        const std::string folder = workingDir.empty() ? OrvFileTools::GetDirPath(path) : workingDir;
        const std::string target = OrvSystemTools::GetUniquePath(folder + OrvSystemTools::PathDelimStr() + newName, 0);
        if (log)
            OrvQuorel::DebugOutput(context,
                                   "[JT-CLONE-WORKAROUND-2] extnamenew = >" + OrvFileTools::GetFileName(target) + "<");
        if (path == target)
            continue;
        if (log)
            OrvQuorel::Output("[JT-CLONE-WORKAROUND-2] Now 'manually' post-renaming >" +
                                  OrvFileTools::GetFileName(path) + "< to >" + OrvFileTools::GetFileName(target) + "<",
                              "", ORV_OUT_WARNING);
        renames.push_back(JtRename{path, target});
    }
    return renames;
}

// Tests Instance() rather than calling GetInstance, so that the question alone creates no manager.
// Simple renames whose copies were made already are not asked about again.
std::vector<std::string> OrvJtCloneMgr::CheckJTRenamePlaces()
{
    if (!Instance())
        return {};
    OrvJtCloneMgr& self = *Instance();
    OrvStagedPlacement placement(false);
    for (const JtRename& rename : self.m_pendingRenames)
        placement.Add(rename.oldPath, rename.newPath, rename.oldPath);
    if (self.m_workaroundMethod == ORV_JT_CLONE_WORKAROUND_METHOD_STABLE_IDS)
        for (const JtRename& rename : self.PostRenames(false))
            placement.Add(rename.oldPath, rename.newPath, rename.oldPath);
    return placement.Check();
}

// Empties both queues into the caller's placement, which the caller then has to run: the renames
// are no longer known here afterwards.
void OrvJtCloneMgr::AddJTRenamesTo(OrvStagedPlacement& placement)
{
    if (!Instance())
        return;
    OrvJtCloneMgr& self = *Instance();
    for (const JtRename& rename : self.m_pendingRenames)
        placement.AddCopy(rename.oldPath, rename.newPath, rename.oldPath);
    self.m_pendingRenames.clear();
    // An old file goes once every new file is in, unless another JT took its
    // name; the placement's record names it, so that a run cut short leaves
    // it to the next run to delete.
    std::set<std::string> newNames;
    // Pending renames stand in m_simpleRenames as well, so their new names are in this set and a
    // swapped file is not listed as obsolete.
    for (const JtRename& rename : self.m_simpleRenames)
        newNames.insert(JtUniquePath(rename.newPath));
    for (const JtRename& rename : self.m_simpleRenames)
        if (newNames.count(JtUniquePath(rename.oldPath)) == 0 && OrvFileTools::FileExists(rename.oldPath) != 0)
            placement.AddObsolete(rename.oldPath);
    self.m_simpleRenames.clear();
    // Must be reset together with the list. MakeNewJTNames starts at this offset, and a stale
    // count would point past the end of a shorter queue.
    self.m_simpleRenamesMade = 0;
}

// Without pending renames it only removes the old files. Otherwise it runs a placement of its own
// through AddJTRenamesTo. If that function was called before, both queues are empty and nothing
// happens.
void OrvJtCloneMgr::FinishJTRenames()
{
    if (!Instance())
        return;
    OrvJtCloneMgr& self = *Instance();
    if (self.m_pendingRenames.empty())
    {
        // Every new name was free and is in since before the saves: only the
        // old files go.
        std::set<std::string> newNames;
        for (const JtRename& rename : self.m_simpleRenames)
            newNames.insert(JtUniquePath(rename.newPath));
        // The test for the file also covers an old path that is queued twice: the second time it
        // is gone already.
        for (const JtRename& rename : self.m_simpleRenames)
            if (newNames.count(JtUniquePath(rename.oldPath)) == 0 && OrvFileTools::FileExists(rename.oldPath) != 0)
                OrvFileTools::RemoveFile(rename.oldPath);
        self.m_simpleRenames.clear();
        self.m_simpleRenamesMade = 0;
        return;
    }
    OrvStagedPlacement placement(false);
    AddJTRenamesTo(placement);
    placement.Run("the renamed JT files");
}

// Goes over the nodes and, for JT-only assemblies the run has persistified, replaces the product
// identifier in the name by the original part number. Node, file, run records and the JT
// children's part numbers are changed together.
void OrvJtCloneMgr::ModifyAsmForMissingCdiass()
{
    const char* context = "OrvJtCloneMgr::ModifyAsmForMissingCdiass";
    if (OrvQLNRunModes::GetQlnProcessType() != 3 || OrvSystemTools::TestSwitchIsSetTo("OmitTransientLoading") != 0 ||
        ORVNXSession::MultiCADIsEnabled() == 0)
    {
        return;
    }
    // A copy taken before the loop. The loop changes the run's list, and a path added for one node
    // must not make a later node qualify.
    const std::set<std::string> persistified = OrvRunState::GetPersistifiedFiles();
    for (int i = 0; i < g_MasterAsmStruct.GetNumNodes(); ++i)
    {
        AsmNode* node = g_MasterAsmStruct.GetNode(i);
        const std::string pid = node->GetProductIdentifier();
        const std::string ext = node->GetExternalName();
        // Applies to such nodes even if they are no JT-only assembly: "4711.prt" that is to be
        // renamed gets the original number "4711".
        if (AsmStructUtils::NodeIsA(node, 21) != 0 && ext != node->GetExternalNameNew())
            node->SetOriginalSNR(OrvStringTools::ReplaceSubString(ext, ".prt", ""));
        const std::string path = node->GetUniqueExternalFullPath();
        if (!OrvNXPDMTools::IsJtOnlyAssembly(node) || persistified.count(path) == 0)
            continue;
        const std::string orig = GetOriginalPartNumber(node);
        // Without a part number there is nothing to replace in the name.
        if (orig == pid || pid.empty())
            continue;
        // With identifier "X100" and original number "4711", "X100.prt" becomes "4711.prt".
        const std::string renamed = OrvStringTools::ReplaceSubString(ext, pid, orig);
        if (!IsPlainFileName(renamed))
        {
            OrvQuorel::PrintSevereWarning("Unexpected flow in " + std::string(context) + ", >" + renamed +
                                          "< is no plain file name");
            continue;
        }
        // The file moves within its own folder, where the run created it; a
        // file of the new name is not the run's to replace.
        const std::string target = OrvJtToolRunner::SiblingPath(path, renamed);
        // Stops only if both files exist and are different ones. If the two paths lead to the same
        // file, nothing foreign would be overwritten.
        if (OrvFileTools::FileExists(path) != 0 && OrvFileTools::FileExists(target) != 0 &&
            !OrvFilePort::SameFile(path, target))
        {
            OrvQuorel::Abort("Cannot rename >" + ext + "< to >" + renamed + "<: the file >" + target +
                                 "< exists and is not renamed itself, it would be overwritten",
                             1);
            return;
        }
        OrvQuorel::DebugOutput("", ext + " exists (via prior creation), but another original part number >" + orig +
                                       "< was 'detected'. Modify the node according to this rename scheme.");
        OrvQuorel::DebugOutput("", "=> modify 'original name' from >" + ext + "< to >" + renamed + "<");
        // The node takes the new name whether or not its file exists; a missing file only leads to
        // the warning below.
        node->SetExternalName(renamed, 0);
        if (OrvFileTools::FileExists(path) != 0)
        {
            OrvQuorel::DebugOutput("", "=> move file >" + ext + "< to >" + renamed + "<");
            // Asked before the file goes to its new path, since the record is kept under the old
            // one.
            const bool made = OrvRunMadeFiles::WasMade(path);
            OrvFileTools::OrvCopyFile(path, target, 1);
            // Under its new name it is still the file the run made.
            if (made)
                OrvRunMadeFiles::Add(target);
            // The list of persistified files is kept by path, so it has to follow the file to its
            // new name.
            OrvRunState::RemovePersistifiedFile(path);
            OrvRunState::AddPersistifiedFile(target);
            OrvQuorelStats::AddStats(target, QUOR_STATS_WAS_TRANSIENTIFIED);
        }
        else
        {
            OrvQuorel::PrintSevereWarning("Unexpected flow in " + std::string(context) + ", >" + ext +
                                          "< does not exist");
        }
        // Replaces the number that the ".prt" step above may have set from the old name.
        node->SetOriginalSNR(orig);
        for (uint64_t c = 0; c < node->GetNumChildren(); ++c)
        {
            AsmNode* child = node->GetChildLink(c)->GetChild();
            // Each JT child gets its number from its own name, so "4711_02.jt" yields "4711_02",
            // not the assembly's number.
            if (IsJtNode(child))
                child->SetOriginalSNR(OrvStringTools::ReplaceSubString(child->GetExternalName(), ".jt", ""));
        }
    }
}
