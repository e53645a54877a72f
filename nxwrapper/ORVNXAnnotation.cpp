/*
 * Wraps one annotation of a part as an ORVNXObject that keeps name, type, status, owner and
 * referenced components in memory and prints them as padded columns or as a block. The hook from
 * InstallHooks lets the object manager create instances from a handle; afterwards the setters fill
 * in the texts. Validity comes from merging a fixed status part with the answer of
 * GetReferencedComponentsStatus, and the reading methods are stubs that do not touch the stored
 * values.
 */
#include "nxwrapper/ORVNXAnnotation.h"

#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

namespace
{
std::string Pad(const std::string& text, int width)
{
    return ORVNXSysUtils_PadString(text, width, 0, " ");
}

// A negative indent counts as zero; cast directly to size_t it would ask for a huge string.
std::string Indent(int indent)
{
    return std::string(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
}

// The annotation's own answer, apart from the constraint's; taken once per process.
bool WrapperTraced()
{
    // A static local is set on the first call, so a later change of the test switch has no effect
    // in this process.
    static const bool traced = ORVNXSysUtils_GetGenericTestSwitch().find("ORVNXWrapper") != std::string::npos;
    return traced;
}
} // namespace

// The base class starts with a null handle; the real one is put in by SetHandle at the end, when
// class id and initialized flag are already set.
ORVNXAnnotation::ORVNXAnnotation(void* handle) : ORVNXObject(nullptr)
{
    TrackObject("ORVNXAnnotation::ORVNXAnnotation", this);
    m_classId = ORV_NXOBJECT_CLASSID_NXANNOTATION;
    m_initialized = 1;
    SetHandle(handle);
}

ORVNXAnnotation::~ORVNXAnnotation() = default;

// Owner, type and status are put in brackets before padding, so an empty type still shows as "[]"
// in its column of 10.
std::string ORVNXAnnotation::CharacteristicName()
{
    return Pad("[" + GetOwnerName() + "]", 18) + Pad("[" + m_type + "]", 10) + " " + Pad("[" + m_status + "]", 15);
}

std::string ORVNXAnnotation::ShortCharacteristicName()
{
    return m_name;
}

void ORVNXAnnotation::SetOwner(ORVNXPart* owner)
{
    m_pOwner = owner;
}

ORVNXPart* ORVNXAnnotation::GetOwner()
{
    return m_pOwner;
}

// The text "<NULL>" stands in for a missing owner, so the dumps and CharacteristicName work before
// SetOwner is called.
std::string ORVNXAnnotation::GetOwnerName()
{
    return m_pOwner != nullptr ? m_pOwner->ShortCharacteristicName() : "<NULL>";
}

void ORVNXAnnotation::SetName(const std::string& name)
{
    m_name = name;
}

void ORVNXAnnotation::SetType(const std::string& type)
{
    m_type = type;
}

void ORVNXAnnotation::SetStatus(const std::string& status)
{
    m_status = status;
}

std::string ORVNXAnnotation::GetName()
{
    return m_name;
}

std::string ORVNXAnnotation::GetType()
{
    return m_type;
}

std::string ORVNXAnnotation::GetStatus()
{
    return m_status;
}

int ORVNXAnnotation::ReadFromNX()
{
    return 0;
}

ORVNXObjectList* ORVNXAnnotation::RetrieveReferencedComponents()
{
    return new ORVNXObjectList();
}

// The component must not be null, because HasReferencedComponent calls GetTag on the stored
// entries without a test.
void ORVNXAnnotation::SetReferencedComponent(ORVNXComponent* component)
{
    m_referencedComponents.Add(component);
}

// Searches the stored list from the front and stops at the first equal tag; a trace line is
// written only for a hit. With an empty list the answer is 0.
int ORVNXAnnotation::HasReferencedComponent(int tag)
{
    for (std::uint64_t i = 0; i < m_referencedComponents.Size(); ++i)
    {
        if (m_referencedComponents.Get(i)->GetTag() == tag)
        {
            ORVNXSysUtils_LogTrace("ORVNXAnnotation::HasReferencedComponent", "CST " + CharacteristicName() +
                                                                                  " references component with tag >" +
                                                                                  ORVNXSysUtils_IntToString(tag) + "<");
            return 1;
        }
    }
    return 0;
}

ORV_OBJECT_VALIDITY ORVNXAnnotation::GetReferencedComponentsStatus(std::string& /*reason*/, int /*indent*/)
{
    return ORV_OBJECT_VALIDITY_VALID;
}

// Kept for the same shape as the constraint wrapper: the called method ignores the indent and
// writes nothing, and the reason is dropped.
void ORVNXAnnotation::DumpReferencedComponents(int indent)
{
    std::string reason;
    GetReferencedComponentsStatus(reason, indent);
}

// The status text has no influence here: its part is fixed at UNDEFINED and the reference part is
// VALID, so the result rests on how MergeValidities weighs these two.
ORV_OBJECT_VALIDITY ORVNXAnnotation::GetValidity()
{
    const bool finalTrace = WrapperTraced();
    const ORV_OBJECT_VALIDITY statusValidity = ORV_OBJECT_VALIDITY_UNDEFINED;
    std::string reason;
    const ORV_OBJECT_VALIDITY referenceValidity = GetReferencedComponentsStatus(reason, -1);
    const char* const context = "ORVNXAnnotation::GetValidity";
    ORVNXSysUtils_LogTrace(context, "Status    validity = >" + GetValidityAsString(statusValidity) + "<");
    ORVNXSysUtils_LogTrace(context, "Reference validity = >" + GetValidityAsString(referenceValidity) + "<");
    ORVNXSysUtils_LogTrace(context, "          reason   = >" + reason + "<");
    const ORV_OBJECT_VALIDITY result = MergeValidities(statusValidity, referenceValidity);
    if (finalTrace)
        ORVNXSysUtils_LogTrace(context, "Final     validity = >" + GetValidityAsString(result) + "<");
    return result;
}

std::string ORVNXAnnotation::AssembleRefCompNames()
{
    return "";
}

// Writes one row with fixed column widths, so that the rows of several annotations line up below
// each other. The prefix stands before the first column and shifts the row by its length.
void ORVNXAnnotation::OneLinerDump(const std::string& prefix, int indent)
{
    ORVNXSysUtils_LogInfoAlways(Indent(indent) + prefix + Pad("[" + m_name + "]", 20) + " " +
                                Pad("[" + m_type + "]", 10) + " " + Pad("[" + m_status + "]", 15) + " " +
                                Pad("[" + GetValidityAsString() + "]", 15) + " " + Pad(AssembleRefCompNames(), 30));
}

void ORVNXAnnotation::Dump(int indent)
{
    const std::string pad = Indent(indent);
    ORVNXSysUtils_LogInfoAlways(pad + "PMI Name     = >" + m_name + "<");
    ORVNXSysUtils_LogInfoAlways(pad + "PMI Type     = >" + m_type + "<");
    ORVNXSysUtils_LogInfoAlways(pad + "PMI Status   = >" + m_status + "<");
    ORVNXSysUtils_LogInfoAlways(pad + "PMI Validity = >" + GetValidityAsString() + "<");
    DumpTimelyValidities(indent);
}

void ORVNXAnnotation::ObjectManagerDump(int indent)
{
    OneLinerDump("", indent);
}

// Has to run before the object manager is asked to make an annotation, since it fills the
// manager's create slot for this class id. The lambda captures nothing and returns a new object
// for the manager to own.
void ORVNXAnnotation::InstallHooks()
{
    ORVNXObjectManager::GetHooks().create[ORV_NXOBJECT_CLASSID_NXANNOTATION] = [](void* handle) -> ORVNXObject*
    { return new ORVNXAnnotation(handle); };
}
