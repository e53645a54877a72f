/*
 * Reads, suppresses, checks and deletes the assembly constraints of NX parts, working through the
 * lists that ORVNXPart::GetConstraints hands out. Two methods widen the work from one part to its
 * node and all nodes above it: FatherSet collects the nodes, then each node's part is handled in
 * turn. The others stay with the given part, and the validity check and the removal act on
 * products alone. Lists fetched here go back through ORVNXObjectList::Tidy, except the merged one
 * that GetAllFatherConstraints gives its caller. Findings go to OrvQuorel as messages and, for
 * changes made, to OrvQuorelStats under the part's full path.
 */
#include "nxtools/OrvNXCSTTools.h"

#include "asm/AsmNode.h"
#include "asm/AsmStructUtils.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvClassTrace.h"
#include "base/system/OrvSystemTools.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxwrapper/ORVNXConstraint.h"
#include "nxwrapper/ORVNXObjectList.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSession.h"
#include "run/OrvQuorelStats.h"

namespace
{
OrvNXCSTTools::Statics gCSTToolsStatics;

bool Traced()
{
    return gCSTToolsStatics.trace.On();
}

// The line comes in as a parameter because __LINE__ has to be expanded at the place that reports;
// __FILE__ is the same for all callers here.
std::string CSTInternalError(const std::string& function, int line, const std::string& detail)
{
    return OrvStringTools::InternalError(function, line, __FILE__, detail);
}

std::string CSTLabel(ORVNXConstraint* constraint)
{
    return "Constraint " + OrvStringTools::FillUp(">" + constraint->ShortCharacteristicName() + "<", 60, false, ' ');
}

// The part's node and all nodes above it; false (with the severe warning)
// when the part stands for no node.
bool FatherSet(ORVNXPart* part, const std::string& function, int line, AsmNodeSet& nodes)
{
    // A null part also ends in the warning branch if it has no node, which is why the message
    // tests the pointer before asking for a name.
    AsmNode* node = AsmStructUtils::GetNodeByNXPart(part);
    if (node == nullptr)
    {
        OrvQuorel::PrintSevereWarning(CSTInternalError(
            function, line, "No AsmNode for NX part >" + (part != nullptr ? part->CharacteristicName() : "") + "<"));
        return false;
    }
    // The start node is entered by hand so that the part's own constraints are covered too. Nodes
    // are keys of the set, so one reached over several paths is handled once.
    nodes[node] = 1;
    AsmStructUtils::GetAllFathers(node, nodes, "");
    return true;
}

// Building a std::string from a null pointer is undefined, so a missing text becomes an empty one.
std::string Text(const char* text)
{
    return text != nullptr ? text : "";
}
} // namespace

OrvNXCSTTools::Statics& OrvNXCSTTools::State()
{
    return gCSTToolsStatics;
}

void OrvNXCSTTools::DumpConstraints(ORVNXPart* part, int level)
{
    if (part == nullptr || OrvSystemTools::TestSwitchIsSetTo("DumpConstraints") == 0)
        return;
    // A part without NX handle gives no list: it has no constraints to show.
    ORVNXObjectList* constraints = part->GetConstraints(-1, 1);
    if (constraints == nullptr)
        return;
    for (std::uint64_t i = 0; i < constraints->Size(); ++i)
    {
        // The list holds plain NX objects and the cast is unchecked: it relies on GetConstraints
        // delivering constraints only.
        auto* constraint = static_cast<ORVNXConstraint*>(constraints->Get(i));
        constraint->OneLinerDump("", level);
        constraint->DumpReferencedComponents(level);
    }
    ORVNXObjectList::Tidy(constraints);
}

ORVNXObjectList* OrvNXCSTTools::GetAllFatherConstraints(ORVNXPart* part, int componentTag)
{
    static const std::string kFunction = "OrvNXCSTTools::GetAllFatherConstraints";
    Traced();
    // Created before the node lookup, so a part without a node still yields an empty list instead
    // of null.
    auto* result = new ORVNXObjectList();
    AsmNodeSet nodes;
    if (!FatherSet(part, kFunction, __LINE__, nodes))
        return result;
    for (const auto& [node, unused] : nodes)
    {
        (void)unused;
        ORVNXPart* nodePart = node->GetNXPart();
        if (nodePart == nullptr)
        {
            OrvQuorel::PrintSevereWarning(
                CSTInternalError(kFunction, __LINE__, "No NX part for AsmNode >" + node->GetExternalName() + "<"));
            // One node without a part is reported and passed over; the constraints of the
            // remaining nodes are still collected.
            continue;
        }
        ORVNXObjectList* found = nodePart->GetConstraints(componentTag, 1);
        // Merging has to come before Tidy, which gives up the list the entries are taken from.
        result->Merge(found);
        ORVNXObjectList::Tidy(found);
    }
    return result;
}

int OrvNXCSTTools::SuppressAllFatherConstraints(ORVNXPart* part, int componentTag)
{
    static const std::string kFunction = "OrvNXCSTTools::SuppressAllFatherConstraints";
    Traced();
    AsmNodeSet nodes;
    if (!FatherSet(part, kFunction, __LINE__, nodes))
        return -1;
    int total = 0;
    for (const auto& [node, unused] : nodes)
    {
        (void)unused;
        ORVNXPart* nodePart = node->GetNXPart();
        if (nodePart == nullptr)
        {
            OrvQuorel::PrintSevereWarning(
                CSTInternalError(kFunction, __LINE__, "No NX part for AsmNode >" + node->GetExternalName() + "<"));
            continue;
        }
        // A failure sticks but does not stop the walk. If three parts return 2, -1 and 3, the
        // total goes 2, -1, -1: the third part is still suppressed, yet its 3 is no longer added.
        const int suppressed = SuppressConstraints(nodePart, componentTag);
        if (suppressed == -1)
            total = -1;
        else if (total >= 0 && suppressed > 0)
            total += suppressed;
    }
    return total;
}

int OrvNXCSTTools::SuppressConstraints(ORVNXPart* part, int componentTag)
{
    // Tested before the part, so with the switch set even a null part gives 0 and no warning.
    if (OrvSystemTools::TestSwitchIsSetTo("OmitCstSuppression") != 0)
        return 0;
    if (part == nullptr)
    {
        OrvQuorel::PrintSevereWarning(CSTInternalError("OrvNXCSTTools::SuppressConstraints", __LINE__, "NULL part"));
        return -1;
    }
    ORVNXObjectList* constraints = part->GetConstraints(componentTag, 1);
    if (constraints == nullptr)
        return 0;
    if (Traced())
        constraints->Dump(0, 0);
    int result = 0;
    int count = 0;
    for (std::uint64_t i = 0; i < constraints->Size(); ++i)
    {
        auto* constraint = static_cast<ORVNXConstraint*>(constraints->Get(i));
        // Constraints already suppressed are neither reported nor counted, so the result tells
        // only what this call changed.
        if (constraint->GetSuppression() == ORV_CST_SUPPRESSION_ON)
            continue;
        OrvQuorel::Output("Constraint >" + constraint->CharacteristicName() + "< gets suppressed", "", ORV_OUT_WARNING);
        if (constraint->SetSuppression(true) != 0)
            result = -1;
        // The state is read back instead of relying on the return code alone. Should
        // SetSuppression report an error while the constraint reads as suppressed, the part still
        // enters the statistics, but the method returns -1.
        if (constraint->GetSuppression() == ORV_CST_SUPPRESSION_ON)
        {
            OrvQuorelStats::AddStats(OrvNXPDMTools::GetFullPath(part), QUOR_STATS_HAS_SUPP_CST);
            ++count;
        }
        else
            result = -1;
    }
    ORVNXObjectList::Tidy(constraints);
    // A single failure hides the count: three suppressed and one failed gives -1, not 3.
    return result == -1 ? -1 : count;
}

void OrvNXCSTTools::CheckCSTLinkStatus(ORVNXPart* part, const std::string& label)
{
    // Asked twice for every product: the switch name is made once, the trace
    // lines only when written.
    static const std::string kOmitSwitch = "OmitCheckCSTLinkStatus";
    if (OrvSystemTools::TestSwitchIsSetTo(kOmitSwitch) != 0 || part == nullptr || part->IsProduct() == 0)
        return;
    const bool trace = Traced();
    const std::string fileName = OrvNXPDMTools::GetFileName(part);
    const auto phaseLine = [&fileName](const char* step)
    {
        return OrvQuorel::DebugLineIsWritten() ? step + ("checking       CST status for >" + fileName + "<")
                                               : std::string();
    };
    OrvQuorel::DebugOutput("", phaseLine("Start    "));
    if (trace)
        ORVNXSession::DumpLoadedParts(0);
    ORVNXObjectList* constraints = part->GetConstraints(-1, 1);
    // Starts at valid, so a part without constraints ends without the closing warning.
    ORV_OBJECT_VALIDITY worst = ORV_OBJECT_VALIDITY_VALID;
    for (std::uint64_t i = 0; constraints != nullptr && i < constraints->Size(); ++i)
    {
        auto* constraint = static_cast<ORVNXConstraint*>(constraints->Get(i));
        const std::string name = CSTLabel(constraint);
        // A constraint that was suppressed is left out entirely: no validity is recorded for it,
        // and it does not affect the overall verdict.
        if (constraint->WasSuppressed() != 0)
        {
            OrvQuorel::DebugOutput("", name + " has been suppressed, omit status check");
            continue;
        }
        const ORV_OBJECT_VALIDITY validity = constraint->GetValidity();
        const std::string validityText = Text(ORVNXObject::GetValidityAsStringC(validity));
        const std::string line = name + " is " + validityText;
        // An unknown validity is not recorded: it would make the next known one look worse.
        const ORV_OBJECT_VALIDITY_CHANGE change = validity == ORV_OBJECT_VALIDITY_UNDEFINED
                                                      ? ORV_OBJECT_VALIDITY_CHANGE_NONE
                                                      : constraint->AddTimelyValidity(label.c_str(), validity);
        // Anything but valid is printed at every check, changed or not; valid constraints show up
        // only in the trace.
        if (validity != ORV_OBJECT_VALIDITY_VALID)
        {
            OrvQuorel::Print(line);
            constraint->Dump(2);
        }
        else if (trace)
            OrvQuorel::DebugOutput("", line);
        // Independent of the test above: a constraint can have improved and still not be valid, in
        // which case its line is printed twice, the second time with the remark.
        if (change == ORV_OBJECT_VALIDITY_CHANGE_BETTER)
        {
            OrvQuorel::Print(line, "This is an improvement since the last check");
            constraint->DumpTimelyValidities(2);
        }
        else if (change == ORV_OBJECT_VALIDITY_CHANGE_WORSE)
        {
            // Removed instance links can explain a regression. If the statistics list this part
            // under either kind of removal, the message is an ordinary print; otherwise it is a
            // severe warning. When both apply, the wording for broken links is used.
            const bool removed =
                OrvQuorelStats::HasFile(QUOR_STATS_C_STRUCT_CHANGED_REM, OrvNXPDMTools::GetFullPath(part)) != 0;
            const bool removedBroken =
                OrvQuorelStats::HasFile(QUOR_STATS_C_STRUCT_CHANGED_REM_BROKEN, OrvNXPDMTools::GetFullPath(part)) != 0;
            const std::string text = name + " within >" + fileName + "< is " + validityText;
            if (removed || removedBroken)
                OrvQuorel::Print(text, std::string("This is a regression since the last check within this processing, "
                                                   "but most likely due to deletion of ") +
                                           (removedBroken ? "(broken) " : "") + "instance link(s)");
            else
                OrvQuorel::PrintSevereWarning(text, "This is a regression since the last check within this processing");
            constraint->DumpTimelyValidities(2);
        }
        // Folds this validity into the verdict for the whole part, which is reported once after
        // the loop.
        worst = ORVNXObject::MergeValidities(worst, validity);
    }
    ORVNXObjectList::Tidy(constraints);
    // An undefined verdict raises no warning, as nothing is known to be wrong. Potentially invalid
    // gets the milder wording, and whatever else remains is called invalid/broken.
    if (worst != ORV_OBJECT_VALIDITY_VALID && worst != ORV_OBJECT_VALIDITY_UNDEFINED)
        OrvQuorel::Output("At least one constraint of >" + fileName + "<" +
                              (worst == ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID ? " is not guaranteed to be valid"
                                                                                : " is invalid/broken"),
                          "", ORV_OUT_MINOR_WARNING);
    OrvQuorel::DebugOutput("", phaseLine("Finished "));
}

void OrvNXCSTTools::RemoveInvalidConstraints(ORVNXPart* part)
{
    if (OrvSystemTools::TestSwitchIsSetTo("OmitCheckCSTLinkStatus") != 0 || part == nullptr || part->IsProduct() == 0)
        return;
    Traced();
    // Only this option value spares suppressed constraints; with any other, they are deleted like
    // the rest.
    const bool spareSuppressed =
        OrvOpt::QuorelCleanInvalidCSTs() == OrvOptEnum::QuorelCleanInvalidCSTs::OnlyUnSuppressed;
    const std::string fileName = OrvNXPDMTools::GetFileName(part);
    const std::string phase = std::string("removing all invalid ") + (spareSuppressed ? "and unsuppressed " : "") +
                              "assembly constraints on " + fileName;
    OrvQuorel::DebugOutput("", "Start    " + phase);
    ORVNXObjectList* constraints = part->GetConstraints(-1, 1);
    for (std::uint64_t i = 0; constraints != nullptr && i < constraints->Size(); ++i)
    {
        auto* constraint = static_cast<ORVNXConstraint*>(constraints->Get(i));
        const ORV_OBJECT_VALIDITY validity = constraint->GetValidity();
        // Relies on the order of the enumerators: everything up to and including potentially
        // invalid stays, and only values above it go on to deletion. A new enumerator has to be
        // placed with this in mind.
        if (validity <= ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID)
            continue;
        OrvQuorel::Print(CSTLabel(constraint) + " is " + Text(ORVNXObject::GetValidityAsStringC(validity)));
        constraint->Dump(2);
        // Comes after the print and the dump, so a spared constraint still appears in the log as
        // invalid.
        if (spareSuppressed && constraint->GetSuppression() == ORV_CST_SUPPRESSION_ON)
        {
            OrvQuorel::DebugOutput("", CSTLabel(constraint) + " is suppressed, omit deletion");
            continue;
        }
        // Label, validity and dump are all taken before this point, and the constraint is not used
        // afterwards; the statistics entry needs only the part.
        constraint->Delete();
        OrvQuorelStats::AddStats(OrvNXPDMTools::GetFullPath(part), QUOR_STATS_HAS_INVALID_CST);
    }
    ORVNXObjectList::Tidy(constraints);
    OrvQuorel::DebugOutput("", "Finished " + phase);
}
