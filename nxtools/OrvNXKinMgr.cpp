// The kinematics of the run: found and bound in a reverse scan, unpacked and
// bound after a forward import, loaded into the NX session when the NX export
// opens its output.
#include "nxtools/OrvNXKinMgr.h"

#include <string>

#include "nxtools/AsmStructNXPasses.h"
#include "run/OrvRunState.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "asm/OrvNXKinematics.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvFolderTools.h"
#include "base/system/OrvSTLTools.h"
#include "base/system/OrvSystemTools.h"
#include "base/system/OrvZipFile.h"
#include "base/system/OrvZipFileMgr.h"
#include "base/system/OrvZipTools.h"
#include "nxtools/OrvNXKinTools.h"
#include "nxwrapper/ORVNXSession.h"
#include "run/OrvSubAssManager.h"

namespace
{
// asmnode_type of the kinematics archive nodes.
const int kKinArchiveNode = 28;
// The start and finish lines of PreProcess both end with this text, so they stay a matching pair
// in the log.
const std::string kTask = "pre-processing NX kinematics to the Asm";

// The line comes from the caller because __LINE__ expands where it is written. Taken here it would
// give the same number for every message.
std::string InternalError(const std::string& function, int line, const std::string& detail)
{
    return OrvStringTools::InternalError(function, line, __FILE__, detail);
}
} // namespace

// Null until the first GetInstance call, which uses that to decide whether to create the manager.
OrvNXKinMgr* OrvNXKinMgr::mpInstance = nullptr;

// Creates the manager on first use and returns the same object from then on, so mKinematics and
// mMade carry over from a scan to the later PreProcess, LoadKins and Dump calls.
OrvNXKinMgr& OrvNXKinMgr::GetInstance()
{
    if (mpInstance == nullptr)
        mpInstance = new OrvNXKinMgr();
    return *mpInstance;
}

// Cleanup only empties the map of plain pointers. The kinematics themselves are deleted when mMade
// is destroyed after this body, so nodes must not use their pointers beyond that.
OrvNXKinMgr::~OrvNXKinMgr()
{
    Cleanup();
}

// The order is fixed: Init stores the directory that FindAllKinematics reads, and AttachToAsm
// walks the map which that scan fills. The 0 selects the current external names, not the new ones,
// for finding root parts.
void OrvNXKinMgr::ProcessScan(const std::string& directory, AsmStruct& structure)
{
    Init(directory);
    FindAllKinematics();
    AttachToAsm(structure, 0);
}

// Accepts only an existing path that is a directory. Existence is tested first so that a missing
// path and a plain file get different messages.
void OrvNXKinMgr::Init(const std::string& directory)
{
    static const std::string kMethod = "OrvNXKinMgr::Init";
    if (OrvFileTools::FileExists(directory) == 0)
        OrvQuorel::AbortWithCode(297, InternalError(kMethod, __LINE__, "Directory >" + directory + "< does not exist"),
                                 1);
    else if (OrvFolderTools::IsDir(directory) == 0)
        OrvQuorel::AbortWithCode(
            297, InternalError(kMethod, __LINE__, "'Directory' >" + directory + "< is not a directory"), 1);
    mScanDir = directory;
}

void OrvNXKinMgr::FindAllKinematics()
{
    OrvQuorel::PrintInfoForced("Start    scanning for NX kinematics");
    // 1 asks for valid kinematics only, 2 for both zipped and unzipped ones. The assignment drops
    // the previous scan's entries from the map, while their objects live on in mMade.
    mKinematics = OrvNXKinTools::FindAllKinematics(mScanDir, 1, 2);
    // The scan returns new objects owned by the caller. Ownership moves to mMade here, and
    // mKinematics keeps the same pointers without owning them, so nothing may delete through the
    // map.
    for (const auto& entry : mKinematics)
        mMade.emplace_back(entry.first);
    OrvQuorel::PrintInfoForced("Finished scanning for NX kinematics");
}

void OrvNXKinMgr::AttachToAsm(AsmStruct& structure, int useNewNames)
{
    OrvQuorel::DebugOutput("", "Start    attaching NX kinematics to the Asm");
    for (OrvNXKinematics* kinematics : OrvSTLTools::SortMap(mKinematics))
    {
        AsmNode* node = structure.FindPhysicalNodeByExtName(kinematics->GetRootPartFileName(), useNewNames);
        // A kinematics without a root node is left unbound and gets no archive node. It only
        // causes a warning, and the remaining ones are still attached.
        if (node == nullptr)
        {
            OrvQuorel::PrintSevereWarning("Cannot (uniquely) assign the kinematic >" + kinematics->GetKinDirName() +
                                          "< to the internal AsmStruct");
            continue;
        }
        // Root node and archive node share one kinematics object. LoadKins later reaches it
        // through the archive node, which is why both are bound.
        node->SetKinematics(kinematics);
        AsmNode* archive = OrvNXKinTools::AddKinAsmNode(structure, *node, useNewNames, kinematics);
        archive->SetKinematics(kinematics);
    }
    OrvQuorel::DebugOutput("", "Finished attaching NX kinematics to the Asm");
    g_MasterAsmStruct.Dump(1);
}

// Works in three stages for each archive node: check the archive's entries, unpack it, then test
// validity and bind. Each refusal is followed by a continue, so a refused node never reaches the
// later stages even if the abort call returns.
void OrvNXKinMgr::PreProcess(AsmStruct& structure)
{
    static const std::string kMethod = "OrvNXKinMgr::PreProcess";
    if ((OrvOpt::QuorelQlnExport() && AsmStructNXPasses::NeedsKinematicLoadAndSave() == 0) ||
        OrvOpt::QuorelActivateMetaDataOnly())
        return;
    OrvQuorel::DebugOutput(kMethod, "Start    " + kTask);
    AsmNodeSet nodeSet = AsmStructUtils::GetNodesOfType(structure, kKinArchiveNode);
    // Copied into a map keyed by node so that SortMap can supply the order in which the nodes are
    // handled.
    std::map<AsmNode*, int> nodes(nodeSet.begin(), nodeSet.end());
    for (AsmNode* node : OrvSTLTools::SortMap(nodes))
    {
        const std::string zipPath = node->GetExternalFullPath();
        std::string rootPath = zipPath;
        // Fallback when no archive file exists: "in/arm.zip" becomes "in/arm.prt", the last four
        // characters being replaced. With an archive present, the name of its top folder decides
        // instead.
        if (OrvStringTools::EndsWith(rootPath, ".zip"))
            rootPath = rootPath.substr(0, rootPath.size() - 4) + ".prt";
        // Stays null when the zip file is missing. The Unzip call below tests for that.
        OrvZipFile* archive = nullptr;
        if (OrvFileTools::FileExists(zipPath) != 0)
        {
            archive = OrvZipFileMgr::GetInstance()->GetZipFile(zipPath);
            if (archive == nullptr)
            {
                OrvQuorel::AbortWithCode(297, InternalError(kMethod, __LINE__, "Cannot 'get' >" + zipPath + "<"), 1);
                continue;
            }
            // The kinematics is the archive's one folder, whatever the archive
            // is called. An archive with several folders is refused; where one
            // of them bears the archive's name, the refusal names an entry
            // outside it.
            const std::string top = archive->GetRootDir(1);
            const std::string ownName = OrvFileTools::GetBaseName(zipPath);
            // For "arm.zip" holding the single folder "robot", this is "robot". If GetRootDir
            // yields nothing but a folder "arm" is listed, it is "arm". Otherwise it is empty, the
            // entry checks are skipped and the test for an empty top refuses the archive.
            const std::string folder =
                !top.empty() ? top : (archive->GetDirectories(1).count(ownName) != 0 ? ownName : std::string());
            // The archive comes with the input: an entry outside the kinematics
            // directory refuses it before anything is extracted.
            std::string refusal;
            // Keeps the first refusal only. Later entries are still checked but cannot replace the
            // message. An empty reason means that the entry is accepted.
            const auto holdBelowFolder = [&](const std::string& entry)
            {
                const std::string reason = OrvZipTools::CheckEntryBelow(entry, folder);
                if (refusal.empty() && !reason.empty())
                    refusal = "the entry >" + entry + "< " + reason;
            };
            if (!folder.empty())
            {
                for (const auto& entry : archive->GetFiles(1, ""))
                    holdBelowFolder(entry.first);
                // The added slash hands a directory such as "arm/sub" to the check as "arm/sub/",
                // and the folder itself as "arm/".
                for (const auto& entry : archive->GetDirectories(1))
                    holdBelowFolder(entry.first + "/");
            }
            // Tested before the missing top folder, so that a misplaced entry is reported by name
            // rather than by the general message. It must also stay ahead of Unzip, which writes
            // to disk.
            if (!refusal.empty())
            {
                OrvQuorel::AbortWithCode(297, "Refused to unzip >" + zipPath + "<: " + refusal, 1);
                continue;
            }
            if (top.empty())
            {
                OrvQuorel::AbortWithCode(
                    297,
                    InternalError(kMethod, __LINE__,
                                  ">" + zipPath +
                                      "< does not contain a unique directory, this is invalid for a kinematic zip "
                                      "archive"),
                    1);
                continue;
            }
            // Root part and kinematics directory lie beside the archive.
            rootPath = OrvFileTools::GetDirPath(zipPath) + top + ".prt";
        }
        else if (OrvOpt::QuorelQlnExport())
        {
            // In a QLN export a node whose archive file is absent is skipped without a message. In
            // other runs the root part beside the missing archive is still tried.
            continue;
        }
        // Created as unzipped even when an archive exists, since the object describes the
        // directory beside the root part. It is owned by mMade from here on, also if it turns out
        // invalid, so the raw pointer given to the node stays usable.
        mMade.push_back(std::make_unique<OrvNXKinematics>(rootPath, ORV_NXKIN_UNZIPPED));
        OrvNXKinematics* kinematics = mMade.back().get();
        // Sub-process mode 7 unpacks only if the NX passes need the kinematics. All other modes
        // unpack always.
        const int needLoad =
            OrvSubAssManager::GetSubProcMode() == 7 ? AsmStructNXPasses::NeedsKinematicLoadAndSave() : 1;
        if (needLoad != 0)
        {
            // Without an archive this passes an empty file map. IsUnzipped is asked afterwards
            // because its answer decides whether paths are registered for deletion.
            kinematics->Unzip(archive != nullptr ? archive->GetFiles(1, "") : std::map<std::string, std::string>());
            // Only what this run extracted goes at its end: a directory that
            // was there without an archive is the user's.
            if (kinematics->IsUnzipped() != 0)
                kinematics->Cleanup(0, [](const std::string& path)
                                    { OrvRunState::AddDeleteCandidate(path, "DELETE_EVENTUALLY"); });
        }
        // Asked only after unpacking, because the files being judged may have just been extracted.
        // The abort below is reached by invalid kinematics only.
        if (kinematics->IsValid())
        {
            node->SetKinematics(kinematics);
            if (OrvSystemTools::TestSwitchIsSetTo("PreLoadSimFiles") != 0)
                kinematics->LoadSimFiles();
            continue;
        }
        OrvQuorel::AbortWithCode(297,
                                 "NX kinematics >" + node->GetExternalName() + "< does not appear to be clonable [" +
                                     OrvNXKinTools::ValidityAsString(kinematics->GetValidity()) + "]",
                                 0);
    }
    OrvQuorel::DebugOutput(kMethod, "Finished " + kTask);
}

// Relies on an earlier ProcessScan or PreProcess to have bound the kinematics to the archive
// nodes; it creates none itself.
void OrvNXKinMgr::LoadKins(AsmStruct& structure)
{
    if (OrvSystemTools::TestSwitchIsSetTo("DontPreLoadKins") != 0)
        return;
    AsmNodeSet nodeSet = AsmStructUtils::GetNodesOfType(structure, kKinArchiveNode);
    if (nodeSet.empty() || AsmStructNXPasses::NeedsKinematicLoadAndSave() == 0)
        return;
    std::map<AsmNode*, int> nodes(nodeSet.begin(), nodeSet.end());
    for (AsmNode* node : OrvSTLTools::SortMap(nodes))
    {
        const OrvNXKinematics* kinematics = node->GetKinematics();
        // An archive node can arrive here unbound, for example when PreProcess skipped it. That
        // costs a warning, not the run.
        if (kinematics == nullptr)
        {
            OrvQuorel::Output("Expected a NX Kin object on >" + node->GetExternalName() +
                                  "< - maybe the zip is suppressed",
                              "", ORV_OUT_WARNING);
            continue;
        }
        // Dumped before and after loading, so the log shows which parts this kinematics added to
        // the session.
        ORVNXSession::DumpLoadedParts(0);
        kinematics->LoadSimFiles();
        ORVNXSession::DumpLoadedParts(0);
    }
}

// Leaves mMade alone, so pointers held by nodes remain valid. A Dump afterwards prints just its
// start and finish lines.
void OrvNXKinMgr::Cleanup()
{
    mKinematics.clear();
}

void OrvNXKinMgr::Dump(int indent)
{
    // A negative indent counts as 0 for the padding, but is passed on unchanged to each
    // kinematics.
    const std::string pad = OrvStringTools::FillUp("", indent > 0 ? indent : 0, false, ' ');
    OrvQuorel::Print(pad + "Start    dumping NX kinematics");
    for (OrvNXKinematics* kinematics : OrvSTLTools::SortMap(mKinematics))
        kinematics->Dump(indent);
    OrvQuorel::Print(pad + "Finished dumping NX kinematics");
}
