/*
 * Wraps an NX assembly constraint as an object that caches its name, type and status as text,
 * switches its suppression, and judges whether it is still valid. ReadFromNX fills the cached
 * texts and the list of referenced components; dumps and log messages print those texts, so they
 * show the state of the last read. Validity is instead worked out from NX on each call, by
 * combining the constraint's status with the condition of its references. NX exceptions caught
 * around these calls go to ORVNXException and become return values. InstallHooks gives the object
 * manager the function that creates these wrappers.
 */
#include "nxwrapper/ORVNXConstraint.h"

#include "nxsim/Annotations.h"
#include "nxsim/ComponentAssembly.h"
#include "nxsim/NXOpen.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

namespace
{
using NXConstraint = NXOpen::Positioning::Constraint;

// The line comes in as a parameter so that the message points at the caller; __LINE__ written here
// would give the same number for every error.
std::string ConstraintInternalError(const std::string& method, int line, const std::string& detail)
{
    return ORVNXSysUtils_InternalErrorText(method, line, __FILE__, detail);
}

std::string ConstraintPad(const std::string& text, int width)
{
    return ORVNXSysUtils_PadString(text, width, 0, " ");
}

// Negative indents count as zero. Without the clamp, -1, which GetValidity passes down to mean "no
// output", would become a huge size_t and the string constructor would throw.
std::string ConstraintIndent(int indent)
{
    return std::string(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
}

// Whether the generic test switch asks for the final validity; taken once per process.
bool ConstraintTraced()
{
    // Being a function-local static, the switch is read on the first call only, so a later change
    // of it has no effect here. ReadFromNX looks at the switch anew each time.
    static const bool traced = ORVNXSysUtils_GetGenericTestSwitch().find("ORVNXWrapper") != std::string::npos;
    return traced;
}

// Gives null both when the manager returns nothing for the tag and when the object it returns is
// not an ORVNXComponent, so callers need just one check.
ORVNXComponent* WrapperComponentOfTag(int tag)
{
    return dynamic_cast<ORVNXComponent*>(
        ORVNXObjectManager::GetInstance().Get(tag, ORV_NXOBJECT_CLASSID_NXCOMPONENT, 1));
}

// Indexed directly by the integer from ConstraintType(), so the order of the entries is their
// meaning: 4 gives "Distance". Inserting or sorting entries would rename the types after them.
const char* const kTypes[] = {"Undefined",       "Touch",           "Concentric",    "Fix",
                              "Distance",        "Parallel",        "Perpendicular", "Center12",
                              "Center22",        "Angle",           "Fit",           "Bond",
                              "OrientAngle",     "SplineData",      "SplineLength",  "LinearPattern",
                              "CircularPattern", "Linear2dPattern", "RadiantPattern"};

// Keeps the text and the verdict of a status in one row, so StatusToString and StatusValidity
// cannot drift apart.
struct StatusEntry
{
    const char* text;
    ORV_OBJECT_VALIDITY validity;
};

// Indexed by the integer from GetConstraintStatus(), so a row's position must equal the status
// number. Status 9 reaches "Solved", the only row rated VALID; status 3 reaches "OverConstrained",
// rated INVALID_1.
const StatusEntry kStatuses[] = {
    {"NewlyCreated", ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID},
    {"Suppressed", ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID},
    {"OutOfDate", ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID},
    {"OverConstrained", ORV_OBJECT_VALIDITY_INVALID_1},
    {"NotConsistentDims", ORV_OBJECT_VALIDITY_INVALID_1},
    {"NotConsistentOther", ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID},
    {"NotConsistentUnknown", ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID},
    {"BetweenFixed", ORV_OBJECT_VALIDITY_INVALID_1},
    {"NotSolved", ORV_OBJECT_VALIDITY_INVALID_1},
    {"Solved", ORV_OBJECT_VALIDITY_VALID},
    {"CannotSolve", ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID},
    {"Delayed", ORV_OBJECT_VALIDITY_INVALID_1},
    {"IgnoredInArrangement", ORV_OBJECT_VALIDITY_INVALID_1},
    {"InternallyInconsistent", ORV_OBJECT_VALIDITY_INVALID_1},
    {"UnloadedGeometry", ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID},
    {"PendingConvertedMc", ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID},
};
// Both counts follow from the array sizes, so the range checks adapt when a row is added. They are
// now 16 statuses and 19 types.
const int kStatusCount = static_cast<int>(sizeof(kStatuses) / sizeof(kStatuses[0]));
const int kTypeCount = static_cast<int>(sizeof(kTypes) / sizeof(kTypes[0]));
} // namespace

ORVNXConstraint::ORVNXConstraint(void* handle) : ORVNXObject(nullptr)
{
    TrackObject("ORVNXConstraint::ORVNXConstraint", this);
    m_classId = ORV_NXOBJECT_CLASSID_NXCONSTRAINT;
    m_initialized = 1;
    // The base is built with a null handle, and the real one is set here, after the class id and
    // the initialized flag.
    SetHandle(handle);
}

ORVNXConstraint::~ORVNXConstraint() = default;

// Numbers outside the table, negative ones included, give "<unknown>" and do not index past the
// array.
std::string ORVNXConstraint::TypeToString(int type)
{
    return type >= 0 && type < kTypeCount ? kTypes[type] : "<unknown>";
}

std::string ORVNXConstraint::StatusToString(int status)
{
    return status >= 0 && status < kStatusCount ? kStatuses[status].text : "<unknown>";
}

// An unlisted status gives UNDEFINED, not an invalid rating: 16 is one past the last row and so
// counts as not known.
ORV_OBJECT_VALIDITY ORVNXConstraint::StatusValidity(int status)
{
    return status >= 0 && status < kStatusCount ? kStatuses[status].validity : ORV_OBJECT_VALIDITY_UNDEFINED;
}

// Built from the owner name and the cached type and status, not from the constraint's own name.
// Log messages use it, so it makes no NX call and shows whatever was last stored.
std::string ORVNXConstraint::CharacteristicName()
{
    return ConstraintPad("[" + GetOwnerName() + "]", 18) + ConstraintPad("[" + m_type + "]", 10) + " " +
           ConstraintPad("[" + m_status + "]", 15);
}

std::string ORVNXConstraint::ShortCharacteristicName()
{
    return m_name;
}

void ORVNXConstraint::SetMarker(ORV_NXOBJECT_MARKER marker)
{
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    // Registration has to be sampled before the base call, since that call may end it. Only the
    // change from registered to unregistered hands the object to Retire; one that was not
    // registered beforehand is left alone.
    const bool registered = manager.IsRegistered(this);
    ORVNXObject::SetMarker(marker);
    if (registered && !manager.IsRegistered(this))
        manager.Retire(this);
}

void ORVNXConstraint::SetOwner(ORVNXPart* owner)
{
    m_pOwner = owner;
}

ORVNXPart* ORVNXConstraint::GetOwner()
{
    return m_pOwner;
}

// A null owner is shown as "<NULL>", so CharacteristicName can be used in messages for a
// constraint without a part.
std::string ORVNXConstraint::GetOwnerName()
{
    return m_pOwner != nullptr ? m_pOwner->ShortCharacteristicName() : "<NULL>";
}

void ORVNXConstraint::SetName(const std::string& name)
{
    m_name = name;
}

void ORVNXConstraint::SetType(const std::string& type)
{
    m_type = type;
}

void ORVNXConstraint::SetStatus(const std::string& status)
{
    m_status = status;
}

std::string ORVNXConstraint::GetName()
{
    return m_name;
}

std::string ORVNXConstraint::GetType()
{
    return m_type;
}

std::string ORVNXConstraint::GetStatus()
{
    return m_status;
}

// Refreshes the cached texts and the referenced components. Returns 0 on success and 1 when the
// handle is null or NX throws while name, status or type is read. A failure while listing
// references is caught inside RetrieveReferencedComponents and does not change the result.
int ORVNXConstraint::ReadFromNX()
{
    auto* constraint = static_cast<NXConstraint*>(GetHandle(1));
    if (constraint == nullptr)
    {
        ORVNXSysUtils_LogError(ConstraintInternalError("ORVNXConstraint::ReadFromNX", __LINE__, "NULL ptr II"));
        return 1;
    }
    int result = 0;
    try
    {
        const std::string name = constraint->Name().str();
        // An empty name from NX leaves the earlier m_name in place, so a name given through
        // SetName survives the read.
        if (!name.empty())
            m_name = name;
        // Status and type are stored before the references are read, because the messages logged
        // there print both through CharacteristicName.
        m_status = StatusToString(constraint->GetConstraintStatus());
        m_type = TypeToString(constraint->ConstraintType());
        // Called for its effect on m_referencedComponents; the returned list is not needed and is
        // disposed of at once.
        ORVNXObjectList* unused = RetrieveReferencedComponents();
        ORVNXObjectList::Tidy(unused);
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXException::HandleException(e, 0);
        result = 1;
    }
    if (ORVNXSysUtils_GetGenericTestSwitch().find("ORVNXConstraint::ReadFromNX") != std::string::npos)
        Dump(0);
    return result;
}

// UNKNOWN covers both a null handle and an NX exception, so callers must not treat "not ON" as
// unsuppressed.
ORV_CST_SUPPRESSION ORVNXConstraint::GetSuppression()
{
    auto* constraint = static_cast<NXConstraint*>(GetHandle(1));
    if (constraint == nullptr)
    {
        ORVNXSysUtils_LogError(ConstraintInternalError("ORVNXConstraint::GetSuppression", __LINE__, "NULL ptr II"));
        return ORV_CST_SUPPRESSION_UNKNOWN;
    }
    try
    {
        return constraint->Suppressed() ? ORV_CST_SUPPRESSION_ON : ORV_CST_SUPPRESSION_OFF;
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXException::HandleException(e, 0);
    }
    return ORV_CST_SUPPRESSION_UNKNOWN;
}

// Returns 0 when the constraint ends up in the wanted state, including when it was already there,
// and 1 otherwise. The cached m_status is not refreshed, so the success message still shows the
// status of the last read.
int ORVNXConstraint::SetSuppression(bool suppress)
{
    auto* constraint = static_cast<NXConstraint*>(GetHandle(1));
    if (constraint == nullptr)
    {
        ORVNXSysUtils_LogError(ConstraintInternalError("ORVNXConstraint::SetSuppression", __LINE__, "NULL ptr II"));
        return 1;
    }
    // Completes the verb in both messages: "suppress" or "unsuppress".
    const std::string un = suppress ? "" : "un";
    try
    {
        if (constraint->Suppressed() == suppress)
            return 0;
        constraint->SetSuppressed(suppress);
        if (constraint->Suppressed() != suppress)
        {
            // NX kept the old state: the caller must not take it as done.
            ORVNXSysUtils_LogError("Cannot " + un + "suppress " + CharacteristicName());
            return 1;
        }
        ORVNXSysUtils_LogInfo("Successfully " + un + "suppressed constraint " + CharacteristicName());
        // Set only when this call did the suppressing. A constraint found already suppressed
        // returns earlier and leaves the flag as it was, and unsuppressing does not reset it.
        if (suppress)
            m_wasSuppressed = 1;
        return 0;
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXException::HandleException(e, 0);
    }
    return 1;
}

int ORVNXConstraint::WasSuppressed()
{
    return m_wasSuppressed;
}

// The components found go into m_referencedComponents, while the returned list is newly allocated,
// stays empty and is the caller's to dispose of. References that are null, have no movable object
// or have no wrapper are logged and skipped; one without geometry is still followed.
ORVNXObjectList* ORVNXConstraint::RetrieveReferencedComponents()
{
    auto* result = new ORVNXObjectList();
    auto* constraint = static_cast<NXConstraint*>(GetHandle(1));
    if (constraint == nullptr)
    {
        ORVNXSysUtils_LogError(
            ConstraintInternalError("ORVNXConstraint::RetrieveReferencedComponents", __LINE__, "NULL ptr II"));
        return result;
    }
    try
    {
        // Emptied first so that repeated reads do not pile up entries. A null handle returns
        // before this point and keeps the previous list.
        m_referencedComponents.Clear();
        for (NXOpen::Positioning::ConstraintReference* reference : constraint->GetReferences())
        {
            if (reference == nullptr)
            {
                ORVNXSysUtils_LogWarning("NULL constraint reference on cst " + CharacteristicName());
                continue;
            }
            if (reference->GetGeometry() == nullptr)
                ORVNXSysUtils_LogTrace("", "NULL reference geometry on cst " + CharacteristicName());
            NXOpen::Assemblies::Component* movable = reference->GetMovableObject();
            if (movable == nullptr)
            {
                ORVNXSysUtils_LogInfo("NULL reference movable object on cst " + CharacteristicName());
                continue;
            }
            const int tag = static_cast<int>(movable->Tag());
            ORVNXSysUtils_LogTrace("", "Reference movable object has tag >" + ORVNXSysUtils_IntToString(tag) + "<");
            ORVNXComponent* component = WrapperComponentOfTag(tag);
            if (component == nullptr)
            {
                ORVNXSysUtils_LogWarning("Cannot retrieve constraint reference component on cst " +
                                         CharacteristicName());
                continue;
            }
            ORVNXSysUtils_LogTrace("", "Detected constraint reference component >" +
                                           component->ShortCharacteristicName() + "< on cst " + CharacteristicName());
            SetReferencedComponent(component);
        }
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXException::HandleException(e, 0);
    }
    // Also reached after an NX exception, so the flag means that a read was attempted with a valid
    // handle; the list may then hold only the components found before the failure.
    m_referencesRead = 1;
    return result;
}

void ORVNXConstraint::SetReferencedComponent(ORVNXComponent* component)
{
    m_referencedComponents.Add(component);
}

// Searches the list left by the last read and does not ask NX, so before any read it answers 0.
int ORVNXConstraint::HasReferencedComponent(int tag)
{
    for (std::uint64_t i = 0; i < m_referencedComponents.Size(); ++i)
    {
        if (m_referencedComponents.Get(i)->GetTag() == tag)
        {
            ORVNXSysUtils_LogTrace("ORVNXConstraint::HasReferencedComponent", "CST " + CharacteristicName() +
                                                                                  " references component with tag >" +
                                                                                  ORVNXSysUtils_IntToString(tag) + "<");
            return 1;
        }
    }
    return 0;
}

// Goes through the live NX references, not the cached list, and returns the worst validity with
// the text that caused it. A negative indent silences the per-reference lines. With no finding the
// result is VALID and reason keeps its "<unknown reason>" text.
ORV_OBJECT_VALIDITY ORVNXConstraint::GetReferencedComponentsStatus(std::string& reason, int indent)
{
    reason = "<unknown reason>";
    ORV_OBJECT_VALIDITY result = ORV_OBJECT_VALIDITY_VALID;
    const bool lines = indent >= 0;
    const std::string pad = ConstraintIndent(indent);
    auto* constraint = static_cast<NXConstraint*>(GetHandle(1));
    if (constraint == nullptr)
    {
        ORVNXSysUtils_LogError(
            ConstraintInternalError("ORVNXConstraint::GetReferencedComponentsStatus", __LINE__, "NULL ptr II"));
        return ORV_OBJECT_VALIDITY_UNDEFINED;
    }
    // The worst finding decides, with its reason: a later, milder finding
    // must not hide a reference that is gone.
    auto finding = [&](const std::string& text, ORV_OBJECT_VALIDITY validity)
    {
        if (lines)
            ORVNXSysUtils_LogWarning(pad + text);
        // Relies on the enum values rising with severity. The strict comparison keeps the first
        // reason among equally bad findings.
        if (validity > result)
        {
            result = validity;
            reason = text;
        }
    };
    try
    {
        for (NXOpen::Positioning::ConstraintReference* reference : constraint->GetReferences())
        {
            if (reference == nullptr)
            {
                finding("NULL constraint reference", ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID);
                continue;
            }
            // There is no continue here, so the same reference is also checked for its movable
            // object. If both are missing, the movable object's INVALID_1 outranks this finding
            // and supplies the reason.
            if (reference->GetGeometry() == nullptr)
                finding("NULL reference geometry", ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID);
            NXOpen::Assemblies::Component* movable = reference->GetMovableObject();
            if (movable == nullptr)
            {
                finding("NULL reference movable object", ORV_OBJECT_VALIDITY_INVALID_1);
                continue;
            }
            const int tag = static_cast<int>(movable->Tag());
            if (lines)
                ORVNXSysUtils_LogInfoAlways(pad + "Reference movable object has tag >" +
                                            ORVNXSysUtils_IntToString(tag) + "<");
            ORVNXComponent* component = WrapperComponentOfTag(tag);
            if (component == nullptr)
                finding("Cannot retrieve constraint reference component", ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID);
            else if (lines)
                ORVNXSysUtils_LogInfoAlways(pad + "Constraint reference component >" +
                                            component->ShortCharacteristicName() + "<");
        }
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXException::HandleException(e, 0);
        // Set directly, bypassing the comparison: once the listing fails, the findings so far are
        // incomplete and their reason is replaced.
        result = ORV_OBJECT_VALIDITY_INVALID_1;
        reason = "NX failed to list the references";
    }
    return result;
}

// Runs the status check just for the lines it logs and drops the verdict; a negative indent would
// suppress those lines.
void ORVNXConstraint::DumpReferencedComponents(int indent)
{
    std::string reason;
    GetReferencedComponentsStatus(reason, indent);
}

// Combines the rating of the current NX status with that of the references. Example: status 9
// rates VALID, but a reference without a movable object rates INVALID_1, so the warning is logged
// and both ratings go to MergeValidities. A null handle or a failing status query gives UNDEFINED
// before the references are looked at.
ORV_OBJECT_VALIDITY ORVNXConstraint::GetValidity()
{
    const bool finalTrace = ConstraintTraced();
    auto* constraint = static_cast<NXConstraint*>(GetHandle(1));
    if (constraint == nullptr)
    {
        ORVNXSysUtils_LogError(ConstraintInternalError("ORVNXConstraint::GetValidity", __LINE__, "NULL ptr"));
        return ORV_OBJECT_VALIDITY_UNDEFINED;
    }
    // NX failing here must not reach the program: the validity is then unknown.
    int statusValue = -1;
    try
    {
        statusValue = constraint->GetConstraintStatus();
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXException::HandleException(e, 0);
        return ORV_OBJECT_VALIDITY_UNDEFINED;
    }
    const ORV_OBJECT_VALIDITY statusValidity = StatusValidity(statusValue);
    std::string reason;
    // The indent of -1 keeps the check quiet; its reason is used in the trace and the warning
    // below.
    const ORV_OBJECT_VALIDITY referenceValidity = GetReferencedComponentsStatus(reason, -1);
    const char* const context = "ORVNXConstraint::GetValidity";
    ORVNXSysUtils_LogTrace(context, "Status    validity = >" + GetValidityAsString(statusValidity) + "<");
    ORVNXSysUtils_LogTrace(context, "Reference validity = >" + GetValidityAsString(referenceValidity) + "<");
    ORVNXSysUtils_LogTrace(context, "          reason   = >" + reason + "<");
    if (statusValidity == ORV_OBJECT_VALIDITY_VALID && referenceValidity != ORV_OBJECT_VALIDITY_VALID)
        ORVNXSysUtils_LogWarning("Constraint >" + CharacteristicName() + "< is 'valid per status' >" +
                                 StatusToString(statusValue) +
                                 "<, but not assured to be valid per reference validity >" +
                                 GetValidityAsString(referenceValidity) + "< (" + reason + ")");
    const ORV_OBJECT_VALIDITY result = MergeValidities(statusValidity, referenceValidity);
    if (finalTrace)
        ORVNXSysUtils_LogTrace(context, "Final     validity = >" + GetValidityAsString(result) + "<");
    return result;
}

// Joins the instance names of the cached components, so "A" and "B" give "[A,B]". The result is
// empty when no name was found, and also, with an error logged, when the references have not been
// read yet.
std::string ORVNXConstraint::AssembleRefCompNames()
{
    if (m_referencesRead == 0)
    {
        ORVNXSysUtils_LogError(
            ConstraintInternalError("ORVNXConstraint::AssembleRefCompNames", __LINE__, "Refcomps are not yet read"));
        return "";
    }
    std::string names;
    for (std::uint64_t i = 0; i < m_referencedComponents.Size(); ++i)
    {
        // The static cast holds because entries are added through SetReferencedComponent, which
        // accepts only ORVNXComponent pointers.
        auto* component = static_cast<ORVNXComponent*>(m_referencedComponents.Get(i));
        const std::string name = component->GetInstanceName();
        if (name.empty())
        {
            ORVNXSysUtils_LogError("Cannot get name for referenced component >" + component->CharacteristicName() +
                                   "<");
            continue;
        }
        // The comma depends on what has been collected, not on the index, so a skipped nameless
        // component leaves no stray separator.
        names += (names.empty() ? "" : ",") + name;
    }
    return names.empty() ? "" : "[" + names + "]";
}

// Best used after ReadFromNX: before it, AssembleRefCompNames logs an error and the last column
// stays blank.
void ORVNXConstraint::OneLinerDump(const std::string& prefix, int indent)
{
    ORVNXSysUtils_LogInfoAlways(ConstraintIndent(indent) + prefix + ConstraintPad("[" + m_name + "]", 20) + " " +
                                ConstraintPad("[" + m_type + "]", 10) + " " + ConstraintPad("[" + m_status + "]", 15) +
                                " " + ConstraintPad("[" + GetValidityAsString() + "]", 15) + " " +
                                ConstraintPad(AssembleRefCompNames(), 30));
}

void ORVNXConstraint::Dump(int indent)
{
    const std::string pad = ConstraintIndent(indent);
    ORVNXSysUtils_LogInfoAlways(pad + "CST Name     = >" + m_name + "<");
    ORVNXSysUtils_LogInfoAlways(pad + "CST Type     = >" + m_type + "<");
    ORVNXSysUtils_LogInfoAlways(pad + "CST Status   = >" + m_status + "<");
    ORVNXSysUtils_LogInfoAlways(pad + "CST Validity = >" + GetValidityAsString() + "<");
    DumpTimelyValidities(indent);
}

void ORVNXConstraint::ObjectManagerDump(int indent)
{
    OneLinerDump("", indent);
}

void ORVNXConstraint::InstallHooks()
{
    // Stored under the same class id that the constructor sets. The lambda captures nothing and
    // returns a newly allocated wrapper as a raw pointer.
    ORVNXObjectManager::GetHooks().create[ORV_NXOBJECT_CLASSID_NXCONSTRAINT] = [](void* handle) -> ORVNXObject*
    { return new ORVNXConstraint(handle); };
}
