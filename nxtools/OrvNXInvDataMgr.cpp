// Classification and validation results of NX parts.

#include "nxtools/OrvNXInvDataMgr.h"

#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "run/OrvRunState.h"
#include "asm/AsmLink.h"
#include "asm/AsmNode.h"
#include "asm/AsmStruct.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxtools/OrvNXObjectUtils.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxtools/OrvNXSingleton.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "run/OrvQuorelStats.h"

namespace
{
const char* const kClassify = "OrvNXInvDataMgr::ClassifyOrValidate";
const char* const kHeal = "OrvNXInvDataMgr::HealInvalidations";
const char* const kSynchNodes = "OrvNXInvDataMgr::SynchToNodes";
const char* const kSynchNode = "OrvNXInvDataMgr::SynchToNode";

// The walk passes every link: its lines are made only where they are
// written, and counted either way.
template <typename MakeText> void DebugLazy(const char* context, MakeText makeText)
{
    // makeText runs inside this call or not at all, so the lambdas can capture the caller's locals
    // by reference.
    OrvQuorel::DebugOutput(context, OrvQuorel::DebugLineIsWritten() ? makeText() : std::string());
}

// The nodes handled in the current structure walk.
std::unordered_set<const AsmNode*>& Visited()
{
    // Shared by the whole recursion. The structure overload empties the set before its first root;
    // the node overload only adds to it and relies on that.
    static std::unordered_set<const AsmNode*> visited;
    return visited;
}
const std::string kDashes(54, '-');

// The findings of one part in buffers of this side; freed on every way out.
class Findings
{
public:
    // The part fills its findings through an array of pointers, so each finding gets a text
    // buffer, a record pointing to it and an entry in that array. Buffers and records have their
    // own heap blocks, which keeps the pointers valid while the vectors grow. The preset text
    // remains when nothing is written over it.
    explicit Findings(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            mBuffers.emplace_back(new char[ORVNXPartClassificator::kInvalidationMessageBuffer]);
            std::strcpy(mBuffers.back().get(), "<unknown>");
            auto record = std::make_unique<ORVNXInvalidationData>();
            record->userData = nullptr;
            record->message = mBuffers.back().get();
            mRecords.push_back(std::move(record));
            mPointers.push_back(mRecords.back().get());
        }
    }
    ORVNXInvalidationData** Data() { return mPointers.data(); }
    int Size() const { return static_cast<int>(mPointers.size()); }

private:
    std::vector<std::unique_ptr<char[]>> mBuffers;
    std::vector<std::unique_ptr<ORVNXInvalidationData>> mRecords;
    std::vector<ORVNXInvalidationData*> mPointers;
};

// A null message becomes an empty text. The finding itself must not be null, which both callers
// test first.
std::string Message(const ORVNXInvalidationData* finding)
{
    return finding->message != nullptr ? finding->message : "";
}
} // namespace

OrvNXInvDataMgr::OrvNXInvDataMgr(ORVNXObject* object, ORV_NXPART_INVDATA_REFRESH_MODE refresh)
    : mObject(object), mRefresh(refresh)
{
    if (object == nullptr)
        OrvQuorel::Abort("Internal error in OrvNXInvDataMgr::OrvNXInvDataMgr()");
    else if (static_cast<int>(refresh) == 0)
        OrvQuorel::Abort("Internal error II in OrvNXInvDataMgr::OrvNXInvDataMgr()");
}

void OrvNXInvDataMgr::SynchToNodes(AsmStruct& structure, ORV_NXPART_INVDATA_REFRESH_MODE refresh)
{
    OrvQuorel::DebugOutput(kSynchNodes, "Entering  ");
    ORV_CLASSIFY_VALIDATE_MODE mode = OrvNXSingleton::GetInstance()->GetClassificationAndValidation();
    // Any mode but NONE becomes CALL_VASMDRW, even ONLY_C, which ClassifyOrValidate would turn
    // away. With NONE the walk still runs but adds nothing to the nodes.
    if (mode != ORV_CLASSIFY_VALIDATE_MODE_NONE)
        mode = ORV_CLASSIFY_VALIDATE_MODE_CALL_VASMDRW;
    Visited().clear();
    for (int i = 0; i < structure.GetNumRootNodes(); ++i)
        SynchToNodes(structure.GetRootNode(i), mode, refresh);
    OrvQuorel::DebugOutput(kSynchNodes, "Exiting   ");
}

void OrvNXInvDataMgr::SynchToNodes(AsmNode* node, ORV_CLASSIFY_VALIDATE_MODE mode,
                                   ORV_NXPART_INVDATA_REFRESH_MODE refresh)
{
    if (node == nullptr)
        return;
    // The name as the walk finds the node, made only where its lines are written.
    const std::string name = OrvQuorel::DebugLineIsWritten() ? node->GetExternalName() : std::string();
    // Written before the visited test: a node met again through another parent leaves an Entering
    // line without an Exiting one.
    DebugLazy(kSynchNodes,
              [&] {
                  return "Entering for >" + name + "< with >" +
                         ORVNXPartClassificator::GetClassifyValidateModeAsString(mode) + "<";
              });
    // The insert tells in one step whether the node is new. A node below two parents is validated
    // once, and a cycle in the links ends here.
    if (!Visited().insert(node).second)
        return;
    // Leaving here also cuts off the children, as does a missing part below: they are visited only
    // if another path leads to them.
    if (AsmStructUtils::NodeIsA(node, 19) == 0)
        return;
    ORVNXPart* part = node->GetNXPart();
    if (part == nullptr)
    {
        DebugLazy(kSynchNodes, [&] { return "Asmnode >" + name + "< does not have an attached ORVNXPart"; });
        return;
    }
    OrvNXInvDataMgr(part, refresh).SynchToNode(node, mode);
    for (uint64_t i = 0; i < node->GetNumChildren(); ++i)
        if (AsmLink* link = node->GetChildLink(i))
            SynchToNodes(link->GetChild(), mode, refresh);
    DebugLazy(kSynchNodes, [&] { return "Exiting  for >" + name + "<"; });
}

// Validates without healing and reports as a warning, so a failing part does not end the run and
// its findings reach the node. The result is 0 on every path.
int OrvNXInvDataMgr::SynchToNode(AsmNode* node, ORV_CLASSIFY_VALIDATE_MODE mode)
{
    DebugLazy(kSynchNode, [&] { return "Entering for >" + (node != nullptr ? node->GetExternalName() : "") + "<"; });
    // The static_cast below checks nothing at run time, so an object of another class has to be
    // stopped here.
    if (mObject->GetClassId() != ORV_NXOBJECT_CLASSID_NXPART)
    {
        OrvQuorel::Abort("Cannot synch !ORVNXPart -> AsmNode");
        return 0;
    }
    ClassifyOrValidate(static_cast<ORVNXPart*>(mObject), mode, mRefresh, ORV_OUT_WARNING, 0, node);
    OrvQuorel::DebugOutput(kSynchNode, "Exiting");
    return 0;
}

void OrvNXInvDataMgr::ClassifyOrValidate(ORVNXPart* part, ORV_CLASSIFY_VALIDATE_MODE mode,
                                         ORV_NXPART_INVDATA_REFRESH_MODE refresh, int messageType, int heal,
                                         AsmNode* node)
{
    // These modes leave before the null test, so a null part is an error only in the other modes.
    // The wrapper and FEM notes further down are skipped as well.
    if (mode == ORV_CLASSIFY_VALIDATE_MODE_NONE || mode == ORV_CLASSIFY_VALIDATE_MODE_ONLY_C)
        return;
    if (part == nullptr)
    {
        OrvQuorel::Abort(std::string("Internal error in ") + kClassify);
        return;
    }
    part->ClassifyOrValidate(mode, refresh);
    // The count belongs to the validation just made and sizes the buffers that
    // GetClassifyAndValidateC fills, so the three calls must keep this order.
    const int count = part->GetClassifyAndValidateSize();
    if (count > 0)
    {
        Findings findings(count);
        part->GetClassifyAndValidateC(findings.Data());
        for (int i = 0; i < count; ++i)
        {
            OrvQuorel::Print(kDashes);
            ORVNXPartClassificator::DumpInvalidationData(findings.Data()[i], 0);
        }
        // Healing is all or nothing for the report: if two of three findings are healed,
        // HealInvalidations gives 0, and the part is recorded as invalid and reported.
        const bool healed = heal != 0 && HealInvalidations(findings.Data(), count) == 1;
        if (!healed)
        {
            const std::string fileName = OrvNXPDMTools::GetFileName(part);
            OrvQuorelStats::AddStats(OrvNXPDMTools::GetFullPath(part), QUOR_STATS_TZR_INVALID);
            const std::string text = ">" + fileName + "< (or a child of it) does not pass all " +
                                     OrvRunState::GetCurrentCustModeName() +
                                     " methodology checks or cannot be uniquely type-stamped;";
            const std::string detail =
                "@@           for details refer to the >Faulty object< messages above / in the logfile " +
                OrvOpt::LogFile();
            // ERROR ends the run before the findings are copied to the node; the other message
            // types go on to the copy.
            if (messageType == ORV_OUT_ERROR)
            {
                OrvQuorel::PrintSevereWarning(kDashes);
                OrvQuorel::AbortWithCode(229, text + "\n" + detail, 1);
            }
            else
                OrvQuorel::Output(text, detail, messageType);
            if (node != nullptr)
                SynchToNode(findings.Data(), count, node);
        }
    }
    // Reached with or without findings. The wrapper flag alone does not earn the note: a flagged
    // part whose best type is neither JTASM nor JTPRT only draws a warning.
    if (part->IsJTWrapper() == ORV_JT_WRAPPER_TYPE_WRAPPER)
    {
        const ORV_NXPART_TYPE type = part->GetBestType();
        if (type == ORV_NXPART_TYPE_JTASM || type == ORV_NXPART_TYPE_JTPRT)
        {
            if (node != nullptr)
                node->AddInvalidation("Part is a JT wrapper, probably created during Quellin export process");
        }
        else
            OrvQuorel::Output(">" + OrvNXObjectUtils::GetShortCharacteristicName(part) + "< is of type >" +
                                  ORVNXPartClassificator::GetPartTypeAsString(type) + "<, but also ends with >" +
                                  "_jt.prt" + "<. Still do not consider this a JT wrapper.",
                              "", ORV_OUT_WARNING);
    }
    // Independent of the findings, so a FEM part that passes the checks still gets this note on
    // its node.
    if (node != nullptr && part->IsMarked(IS_TZR_FEM, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET) != 0)
        node->AddInvalidation("Part is a FEM part; for Quellin " + OrvProcessorInfo::GetInstance()->GetPDMVersion() +
                              " import/export processing, FEM parts are not (yet) supported");
}

// The healed findings are compared with count, so a count of 0 gives 1, while a null array gives
// 0. Types already set on parts stay set even when the result is 0.
int OrvNXInvDataMgr::HealInvalidations(ORVNXInvalidationData** findings, int count)
{
    if (findings == nullptr)
        return 0;
    int healed = 0;
    for (int i = 0; i < count; ++i)
    {
        ORVNXInvalidationData* finding = findings[i];
        // One finding that cannot be resolved already settles the result, so the loop stops and
        // later findings are not tried.
        if (finding == nullptr)
            return 0;
        ORVNXObject* object = ORVNXObjectManager::GetInstance().Get(finding->objectTag, ORV_NXOBJECT_CLASSID_ANY, 0);
        if (object == nullptr)
        {
            OrvQuorel::Print("Cannot get object with tag >" + std::to_string(finding->objectTag) + "<, omit healing");
            return 0;
        }
        const std::string message = Message(finding);
        const std::string text = ">" + message + "< on >" + ORVNXObject::GetClassIdAsString(object->GetClassId()) +
                                 " : " + OrvNXObjectUtils::GetCharacteristicName(object) + "<";
        OrvQuorel::DebugOutput(kHeal, "Processing " + text);
        // One verdict per finding: a message holding both healing texts, or
        // matching a test switch as well, still counts once.
        if (OrvStringTools::Contains(message, "The part could not be classified automatically"))
        {
            if (object->GetClassId() != ORV_NXOBJECT_CLASSID_NXPART)
            {
                OrvQuorel::PrintSevereWarning(std::string("Internal error II in ") + kHeal);
                return 0;
            }
            auto* part = static_cast<ORVNXPart*>(object);
            // Here 0 means success. Any other value leaves the count short, and the part is
            // reported as failing.
            if (OrvNXPDMTools::AddTZRType(part, ORV_NXPART_TYPE_UNDEFINED) == 0)
            {
                OrvQuorel::Print("Successfully 'healed' the TZR invalidation", text);
                ++healed;
            }
        }
        else if (OrvStringTools::Contains(message, "The parent part of this Occurrence is unloaded"))
        {
            if (object->GetClassId() != ORV_NXOBJECT_CLASSID_NXCOMPONENT)
            {
                OrvQuorel::PrintSevereWarning(std::string("Internal error III in ") + kHeal);
                return 0;
            }
            // Nothing is changed for this finding: on a component it is simply accepted and
            // counted as healed.
            ++healed;
        }
        // An empty message names no switch: it is no finding anyone healed.
        else if (!message.empty() && OrvSystemTools::TestSwitchIsSetTo(message) != 0)
        {
            // The message text itself serves as the switch name, so a finding can be waived from
            // outside; the warning leaves a trace of that in the output.
            OrvQuorel::Output("Healing invalidation >" + message + "<",
                              "as per external test switch! - Do you use a cheat sheet ?", ORV_OUT_WARNING);
            ++healed;
        }
    }
    return healed == count ? 1 : 0;
}

// Suppressed findings are printed with the others and count in HealInvalidations, but they leave
// no note on the node. Null entries are passed over too.
void OrvNXInvDataMgr::SynchToNode(ORVNXInvalidationData** findings, int count, AsmNode* node)
{
    if (findings == nullptr || node == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        if (findings[i] != nullptr && findings[i]->suppressed == 0)
            node->AddInvalidation(Message(findings[i]));
}
