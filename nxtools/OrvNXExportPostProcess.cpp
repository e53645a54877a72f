// The NX exporter's post-processing: the whole-session steps while the parts
// are open, and what follows the save.

#include <vector>

#include "options/OrvOpt.h"
#include "nxtools/OrvNXExportChecks.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "asm/OrvQLNExportTypes.h"
#include "base/log/OrvMeasuredTask.h"
#include "base/log/OrvMeasuredTaskMgr.h"
#include "base/log/OrvQuorel.h"
#include "base/system/OrvFileTools.h"
#include "base/system/OrvSystemTools.h"
#include "masterdata/OrvMDManager.h"
#include "nxtools/OrvNXCSTTools.h"
#include "nxtools/OrvJtCloneMgr.h"
#include "nxtools/OrvMMLTools.h"
#include "nxtools/OrvNXDTTools.h"
#include "nxtools/OrvNXExport.h"
#include "nxtools/OrvNXInvDataMgr.h"
#include "nxtools/OrvNXMDMgr.h"
#include "nxtools/OrvNXMetaDataMgr.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxtools/OrvNXRenameTools.h"
#include "nxtools/OrvNXScanServices.h"
#include "nxtools/OrvNXSingleton.h"
#include "nxtools/OrvPDMTools.h"
#include "nxwrapper/ORVNXObjectList.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSession.h"
#include "run/OrvQuorelUtils.h"
#include "run/OrvSubAssManager.h"

namespace
{
bool PostSwitch(const std::string& name)
{
    return OrvSystemTools::TestSwitchIsSetTo(name) != 0;
}

std::vector<ORVNXPart*> PostManagedParts()
{
    // The object list is copied into a vector, null entries dropped, before a caller changes
    // anything: its loop runs over this fixed set and does not pick up parts that appear
    // meanwhile. The pointers are borrowed; nothing here frees them.
    const ORVNXObjectList list = ORVNXObjectManager::GetInstance().Get(
        ORV_NXOBJECT_CLASSID_NXPART, ORV_NXOBJECT_MARKER_VOID, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET);
    std::vector<ORVNXPart*> parts;
    for (std::uint64_t i = 0; i < list.Size(); ++i)
        if (auto* part = static_cast<ORVNXPart*>(list.Get(i)))
            parts.push_back(part);
    return parts;
}

// A whole-run step: its task is ended and finalised.
class Phase
{
public:
    // With an empty text the phase only measures, and a caller such as AddMetaDatas prints its own
    // Start and Finished lines. A non-empty text gets both lines from constructor and destructor,
    // so the second also appears on an early return.
    Phase(const std::string& task, const std::string& text) : mText(text)
    {
        mTask = OrvMeasuredTaskMgr::GetInstance()->GetOrCreateTask(task, 1);
        if (!mText.empty())
            OrvQuorel::PrintInfoForced("Start    " + mText);
    }
    ~Phase()
    {
        if (!mText.empty())
            OrvQuorel::PrintInfoForced("Finished " + mText);
        if (mTask != nullptr)
            mTask->End(1);
    }
    // A copy would end the same task twice.
    Phase(const Phase&) = delete;
    Phase& operator=(const Phase&) = delete;

private:
    std::string mText;
    OrvMeasuredTask* mTask = nullptr;
};

// Entering/Exiting lines of a traced method of the exporter.
class PostTrace
{
public:
    // The answer of IsTraced is kept in mOn, so the Entering and Exiting lines come in pairs even
    // if the setting changes in between.
    PostTrace(const std::string& method, bool on) : mMethod(method), mOn(on)
    {
        if (!mOn)
            return;
        OrvQuorel::Print("Entering " + mMethod);
        ORVNXPart::DumpRootPart();
        if (PostSwitch("DumpManagedNXObjects"))
            ORVNXObjectManager::GetInstance().Dump(0, ORV_NXOBJECT_CLASSID_ANY);
    }
    ~PostTrace()
    {
        if (!mOn)
            return;
        OrvQuorel::Print("Exiting  " + mMethod);
        ORVNXPart::DumpRootPart();
    }
    PostTrace(const PostTrace&) = delete;
    PostTrace& operator=(const PostTrace&) = delete;

private:
    std::string mMethod;
    bool mOn;
};
} // namespace

// The order matters: meta data and master data are set, links and constraints cleaned and design
// tables rerouted first, so that ClassifyAndValidateAll judges the parts in the state these steps
// leave.
void OrvNXExport::PostProcessOpen()
{
    static const std::string kMethod = "OrvNXExport::PostProcessOpen";
    PostTrace trace(kMethod, IsTraced(kMethod));
    // The file-rename sub-process changes no part.
    if (OrvSubAssManager::GetSubProcMode() == 6)
        return;
    // This pass sets the target transience without listing files for deletion; the pass at the end
    // lists them, once validation is over. Both do nothing when a subprocess has to do the work.
    TransientifyAll(1, 0);
    AddMetaDatas();
    AddMDs();
    RemoveInstanceLinks();
    RemoveInvalidConstraints();
    ProcessDTs();
    ClassifyAndValidateAll();
    OrvMMLTools::AddAllMMLConnectors(&g_MasterAsmStruct, 0);
    OrvNXDTTools::AddDesignTablesToGlobalAsm(&g_MasterAsmStruct, 0, 1);
    ORVNXPart* root = ORVNXPart::GetRootPart();
    OrvNXPDMTools::LogInstancesRH(root);
    if (root != nullptr)
        OrvNXPDMTools::ProductDump(root, 0, "");
    OrvNXExportChecks::CheckLinkStatus("After post-processing");
    OrvNXPDMTools::CheckDependentPrtsOfRoots(&g_MasterAsmStruct);
    TransientifyAll(1, 1);
}

void OrvNXExport::PostProcessClosed()
{
    static const std::string kMethod = "OrvNXExport::PostProcessClosed";
    PostTrace trace(kMethod, IsTraced(kMethod));
    const int subProcMode = OrvSubAssManager::GetSubProcMode();
    // PostProcessOpen returns early in mode 6, so its connector and design table steps are made up
    // for here, after the instances have been read from a file.
    if (subProcMode == 6)
    {
        OrvPDMTools::GetInstancesFromFile();
        OrvMMLTools::AddAllMMLConnectors(&g_MasterAsmStruct, 0);
        OrvNXDTTools::AddDesignTablesToGlobalAsm(&g_MasterAsmStruct, 0, 1);
    }
    if (OrvOpt::QuorelActivateSendTo())
        OrvNXRenameTools::GlobalClone(g_MasterAsmStruct);
    OrvJtCloneMgr::FinishJTRenames();
    OrvNXDTTools::FinishTableRenames();
    OrvNXRenameTools::AdjustCasing();
    // The artificial root is settled before ProcessWriteQLNFile runs: it is either rerouted or its
    // file is deleted.
    if (OrvQLNExportTypes::IsArtRootInQln())
        OrvNXPDMTools::RerouteArtificialRoot();
    else
        OrvNXScanServices::DeleteArtificialRootFile();
    OrvNXScanServices::ProcessWriteQLNFile(0);
    if (!PostSwitch("OmitCloseAll"))
    {
        // OmitCloseAll wins over EnforceCloseAll. With neither switch set, the session is closed
        // only if the structure holds a node of type 24, an NX JT.
        if (AsmStructUtils::HasNodesOfType(g_MasterAsmStruct, 24) != 0 || PostSwitch("EnforceCloseAll"))
        {
            Phase phase("ORVNXSession::CloseAll", "");
            ORVNXSession::CloseAll();
        }
        else
            OrvQuorel::DebugOutput(kMethod, "No need to explicitly close prt files");
    }
    if (subProcMode == 7)
        OrvNXRenameTools::FinalizeKinsTrsfcn(g_MasterAsmStruct);
    // Files are only deleted now that every part is saved: an earlier abort
    // leaves them in place.
    OrvNXScanServices::DeleteOldFiles();
    OrvJtCloneMgr& jtClones = OrvJtCloneMgr::GetInstance();
    // TransientifyAll asks the same question and skips its effective pass, so the work is left to
    // child processes, started only after the old files have been dealt with.
    if (jtClones.TrsfcnSubprocIsNeeded() != 0)
    {
        OrvQuorel::Print("Trigger a subprocess for 'transientification'");
        {
            Phase phase("OrvSubproc_Trsfcn", "");
            OrvSubAssManager::SetSubAssMode(10);
            // One child per root; the parts come back transient or the run has ended.
            int proceed = -1;
            if (OrvSubAssManager::Process(&proceed, 1) != 0)
                OrvQuorel::Abort("Subprocess for 'transientification' failed");
        }
        jtClones.PostProcessJTRenames();
    }
}

void OrvNXExport::AddMetaDatas()
{
    if (OrvOpt::QuorelMetaDataProcessing() == OrvOptEnum::QuorelMetaDataProcessing::None)
        return;
    Phase phase("OrvNXExport::AddMetaDatas", "");
    OrvQuorel::PrintInfoForced("Start    setting meta data on all prts");
    DumpDrawingViews();
    // One list serves both passes below: with products at 1 only parts whose IsProduct is non-zero
    // get through, with 0 only the rest, so a part is handled once.
    const std::vector<ORVNXPart*> parts = PostManagedParts();
    const OrvNXMetaDataMgr::NodeIndexScope byName;
    // Products first, then every other part.
    for (int products = 1; products >= 0; --products)
        for (ORVNXPart* part : parts)
            if ((part->IsProduct() != 0) == (products == 1))
            {
                OrvNXMetaDataMgr::AddPartMetaData(part);
                OrvNXMetaDataMgr::AddOwnedCompMetaData(part);
            }
    OrvQuorel::PrintInfoForced("Finished setting meta data on all prts");
    DumpDrawingViews();
}

void OrvNXExport::AddMDs()
{
    if (OrvOpt::QuorelMDProcessing() == OrvOptEnum::QuorelMDProcessing::None)
        return;
    Phase phase("OrvNXExport::AddMDs", "processing master data on all prts");
    const OrvMDManager::NodeIndexScope byPath;
    for (ORVNXPart* part : PostManagedParts())
        OrvNXMDMgr(part).SetOrUnsetMasterData();
}

void OrvNXExport::ProcessDTs()
{
    using Processing = OrvOptEnum::QuorelDTProcessing;
    const Processing processing = OrvOpt::QuorelDTProcessing();
    if (processing == Processing::None || processing == Processing::OnlyNX2QLN || OrvOpt::QuorelQlnExport())
        return;
    Phase phase("OrvNXExport::ProcessDTs", "processing design table reroute on all prts");
    for (AsmNode* node : AsmStructUtils::GetNodesOfTypeSorted(g_MasterAsmStruct, 20))
        OrvNXDTTools::ProcessDTRepair(node);
    // Called once, after the repair has gone over all the nodes; FinishTableRenames follows in
    // PostProcessClosed.
    OrvNXDTTools::MakeRenamedTables();
}

void OrvNXExport::ClassifyAndValidateAll()
{
    static const std::string kMethod = "OrvNXExport::ClassifyAndValidateAll";
    // ClassifyOrValidate turns these two modes away as well; leaving here also spares the level
    // check and the stamping of JT wrappers.
    const ORV_CLASSIFY_VALIDATE_MODE mode = OrvNXSingleton::GetInstance()->GetClassificationAndValidation();
    if (mode == ORV_CLASSIFY_VALIDATE_MODE_NONE || mode == ORV_CLASSIFY_VALIDATE_MODE_ONLY_C)
        return;
    using Level = OrvOptEnum::QuorelTZRVerificationLevel;
    const Level level = OrvOpt::QuorelTZRVerificationLevel();
    // The level decides what a failing part does: Strict keeps ERROR, which ends the run with code
    // 229, Informational gives INFO, and Smart gives WARNING in a QLN export and ERROR otherwise.
    // Any other value aborts before a part is touched.
    int messageType = ORV_OUT_ERROR;
    if (level == Level::Informational)
        messageType = ORV_OUT_INFO;
    else if (level == Level::Smart)
        messageType = OrvOpt::QuorelQlnExport() ? ORV_OUT_WARNING : ORV_OUT_ERROR;
    else if (level != Level::Strict)
    {
        OrvQuorel::Abort("Unknown value >" + OrvOpt::Text(OrvOptId::QuorelTZRVerificationLevel) +
                         "< for QuorelTZRVerificationLevel");
        return;
    }
    const std::string phase = "classification/validation of all prts";
    OrvQuorel::PrintInfoForced("Start    " + phase);
    // Wrappers are stamped before the validation because ClassifyOrValidate accepts only JTASM or
    // JTPRT as the best type of a wrapper and warns about any other.
    for (ORVNXPart* part : PostManagedParts())
        if (part->IsJTWrapper() != 0)
            OrvNXPDMTools::AddTZRType(part, ORV_NXPART_TYPE_JTPRT);
    std::vector<AsmNode*> roots;
    g_MasterAsmStruct.GetOrigRootNodes(roots);
    // Only the original roots are passed in, with healing on and no node: findings are printed and
    // reported but not copied to the structure.
    for (AsmNode* node : roots)
    {
        const std::string path = node->GetExternalFullPath();
        OrvQuorel::DebugOutput(kMethod, "rootnode = " + OrvFileTools::GetFileName(path));
        if (ORVNXPart* part = node->GetNXPart())
            OrvNXInvDataMgr::ClassifyOrValidate(part, mode, ORV_NXPART_INVDATA_REFRESH_MODE_ALWAYS, messageType, 1,
                                                nullptr);
        else if (OrvFileTools::FileExists(path))
        {
            // A root whose file exists must have a part attached by now. A root with neither part
            // nor file is skipped without a message.
            OrvQuorel::Abort(kMethod + " - Internal error for existing file " + path);
            return;
        }
    }
    OrvQuorel::PrintInfoForced("Finished " + phase);
}

void OrvNXExport::AddTZRTypes()
{
    const std::string phase = "setting TZR type on all prts";
    OrvQuorel::PrintInfoForced("Start    " + phase);
    // UNDEFINED names no type, unlike the JTPRT given to wrappers in ClassifyAndValidateAll;
    // HealInvalidations makes the same call for a part that could not be classified.
    for (ORVNXPart* part : PostManagedParts())
        OrvNXPDMTools::AddTZRType(part, ORV_NXPART_TYPE_UNDEFINED);
    OrvQuorel::PrintInfoForced("Finished " + phase);
}

void OrvNXExport::RemoveInvalidConstraints()
{
    static const std::string kMethod = "OrvNXExport::RemoveInvalidConstraints";
    // Tested before the trace is made, so a clean-up that is switched off leaves no Entering or
    // Exiting lines.
    if (OrvOpt::QuorelCleanInvalidCSTs() == OrvOptEnum::QuorelCleanInvalidCSTs::No)
        return;
    PostTrace trace(kMethod, IsTraced(kMethod));
    for (ORVNXPart* part : PostManagedParts())
        if (part->IsProduct() != 0)
            OrvNXCSTTools::RemoveInvalidConstraints(part);
}
