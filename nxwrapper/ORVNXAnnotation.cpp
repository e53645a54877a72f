#include "nxwrapper/ORVNXAnnotation.h"

#include "nxsim/Annotations.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

ORVNXAnnotation::ORVNXAnnotation(void* handle) : ORVNXObject(nullptr)
{
    TrackObject("ORVNXAnnotation::ORVNXAnnotation", this);
    m_classId = ORV_NXOBJECT_CLASSID_NXANNOTATION;
    m_initialized = 1;
    SetHandle(handle);
}

ORVNXAnnotation::~ORVNXAnnotation() = default;

std::string ORVNXAnnotation::CharacteristicName()
{
    return m_name + " [" + ORVNXSysUtils_IntToString(GetTag()) + "]";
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

void ORVNXAnnotation::SetName(const std::string& name)
{
    m_name = name;
}

// An annotation wrapper holds only its owner and name, so there is nothing to read.
int ORVNXAnnotation::ReadFromNX()
{
    return 0;
}

void ORVNXAnnotation::OneLinerDump(const std::string& prefix, int indent)
{
    void* handle = GetHandle(1);
    const std::string type = handle ? static_cast<NXOpen::Annotations::Pmi*>(handle)->PmiType().str() : std::string();
    ORVNXSysUtils_LogInfo(std::string(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ') + prefix + "[" + type +
                          "][][]");
}

void ORVNXAnnotation::ObjectManagerDump(int indent)
{
    OneLinerDump("Annotation: ", indent);
}

void ORVNXAnnotation::InstallHooks()
{
    ORVNXObjectManager::GetHooks().create[ORV_NXOBJECT_CLASSID_NXANNOTATION] = [](void* handle) -> ORVNXObject*
    { return new ORVNXAnnotation(handle); };
}
