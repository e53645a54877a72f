#include "nxwrapper/ORVNXConstraint.h"

#include "nxsim/Annotations.h"
#include "nxsim/NXOpen.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

ORVNXConstraint::ORVNXConstraint(void* handle) : ORVNXObject(nullptr)
{
    TrackObject("ORVNXConstraint::ORVNXConstraint", this);
    m_classId = ORV_NXOBJECT_CLASSID_NXCONSTRAINT;
    m_initialized = 1;
    SetHandle(handle);
}

ORVNXConstraint::~ORVNXConstraint() = default;

std::string ORVNXConstraint::CharacteristicName()
{
    // Several constraints of a part share the display name; the tag tells them apart.
    return m_name + " [" + ORVNXSysUtils_IntToString(GetTag()) + "]";
}

std::string ORVNXConstraint::ShortCharacteristicName()
{
    return m_name;
}

void ORVNXConstraint::SetMarker(ORV_NXOBJECT_MARKER marker)
{
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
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

void ORVNXConstraint::SetName(const std::string& name)
{
    m_name = name;
}

int ORVNXConstraint::ReadFromNX()
{
    void* handle = GetHandle(1);
    if (!handle)
        return 1;
    auto* constraint = static_cast<NXOpen::Positioning::Constraint*>(handle);
    try
    {
        m_type = constraint->ConstraintType().str();
        m_status = constraint->SolverStatus().str();
        m_suppressed = constraint->Suppressed() ? 1 : 0;
        m_componentTags.clear();
        m_componentNames.clear();
        m_namedComponents = constraint->ReferencedIdCount();
        for (NXOpen::Assemblies::Component* component : constraint->GetReferencedComponents())
        {
            m_componentTags.push_back(static_cast<int>(component->Tag()));
            m_componentNames.push_back(component->DisplayName().str());
        }
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXSysUtils_LogError("Cannot read constraint >" + m_name + "< : " + e.what());
        return 1;
    }
    return 0;
}

bool ORVNXConstraint::GetSuppression()
{
    void* handle = GetHandle(1);
    if (!handle)
        return m_suppressed != 0;
    try
    {
        m_suppressed = static_cast<NXOpen::Positioning::Constraint*>(handle)->Suppressed() ? 1 : 0;
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXSysUtils_LogError("Cannot read constraint >" + m_name + "< : " + e.what());
    }
    return m_suppressed != 0;
}

int ORVNXConstraint::SetSuppression(bool suppress)
{
    void* handle = GetHandle(1);
    if (!handle)
        return 1;
    if (GetSuppression() == suppress)
        return 0;
    const std::string verb = std::string(suppress ? "" : "un") + "suppress";
    try
    {
        static_cast<NXOpen::Positioning::Constraint*>(handle)->SetSuppressed(suppress);
    }
    catch (const NXOpen::NXException& e)
    {
        ORVNXSysUtils_LogWarning("Cannot " + verb + " " + CharacteristicName() + " : " + e.what());
        return 0;
    }
    if (GetSuppression() != suppress)
    {
        ORVNXSysUtils_LogWarning("Cannot " + verb + " " + CharacteristicName());
        return 0;
    }
    ORVNXSysUtils_LogInfo("Successfully " + verb + "ed constraint " + CharacteristicName());
    m_wasSuppressed = suppress ? 1 : 0;
    return 0;
}

int ORVNXConstraint::WasSuppressed()
{
    return m_wasSuppressed;
}

ORV_OBJECT_VALIDITY ORVNXConstraint::GetValidity()
{
    if (ReadFromNX() != 0)
        return ORV_OBJECT_VALIDITY_UNDEFINED;
    std::string status = ORVNXSysUtils_ToLower(m_status);
    if (status.empty())
        return ORV_OBJECT_VALIDITY_UNDEFINED;
    // A constraint that names a component the part no longer holds cannot be solved.
    if (m_componentTags.size() < m_namedComponents)
        return ORV_OBJECT_VALIDITY_INVALID_1;
    if (status == "solved")
        return ORV_OBJECT_VALIDITY_VALID;
    if (status == "underconstrained" || status == "not solved" || status == "unknown")
        return ORV_OBJECT_VALIDITY_POTENTIALLY_INVALID;
    return ORV_OBJECT_VALIDITY_INVALID_1;
}

void ORVNXConstraint::Dump(int indent)
{
    const std::string pad(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
    ORVNXSysUtils_LogInfoAlways(pad + "CST Name     = >" + CharacteristicName() + "<");
    ORVNXSysUtils_LogInfoAlways(pad + "CST Type     = >" + m_type + "<");
    ORVNXSysUtils_LogInfoAlways(pad + "CST Status   = >" + m_status + "<" + (m_suppressed ? " (suppressed)" : ""));
    ORVNXSysUtils_LogInfoAlways(pad + "CST Validity = >" + GetValidityAsString() + "<");
}

std::string ORVNXConstraint::GetType()
{
    return m_type;
}

std::string ORVNXConstraint::GetStatus()
{
    return m_status;
}

int ORVNXConstraint::IsSuppressed()
{
    return m_suppressed;
}

int ORVNXConstraint::HasReferencedComponent(int componentTag)
{
    int found = 0;
    for (int tag : m_componentTags)
        if (tag == componentTag)
            found = 1;
    ORVNXSysUtils_LogTrace("ORVNXConstraint::HasReferencedComponent",
                           ShortCharacteristicName() + " references component >" +
                               ORVNXSysUtils_IntToString(componentTag) + "< : " + (found ? "yes" : "no"));
    return found;
}

void ORVNXConstraint::OneLinerDump(const std::string& prefix, int indent)
{
    std::string links;
    for (const std::string& name : m_componentNames)
        links += (links.empty() ? "" : ", ") + name;
    ORVNXSysUtils_LogInfo(std::string(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ') + prefix + "[" + m_type +
                          "][" + m_status + (m_suppressed ? ", suppressed" : "") + "][" + links + "]");
}

void ORVNXConstraint::DumpReferencedComponents(int indent)
{
    const std::string pad(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
    for (const std::string& name : m_componentNames)
        ORVNXSysUtils_LogInfoAlways(pad + "Constraint reference component >" + name + "<");
}

void ORVNXConstraint::ObjectManagerDump(int indent)
{
    OneLinerDump("Constraint: ", indent);
}

void ORVNXConstraint::InstallHooks()
{
    ORVNXObjectManager::GetHooks().create[ORV_NXOBJECT_CLASSID_NXCONSTRAINT] = [](void* handle) -> ORVNXObject*
    { return new ORVNXConstraint(handle); };
}
