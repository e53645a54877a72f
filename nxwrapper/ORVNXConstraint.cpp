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
