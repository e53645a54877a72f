#include "nxwrapper/ORVNXComponentAssembly.h"

#include "nxsim/NXOpen.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXSysUtils.h"

ORVNXComponentAssembly::ORVNXComponentAssembly(void* handle) : ORVNXObject(nullptr)
{
    m_classId = ORV_NXOBJECT_CLASSID_NXCOMPASSY;
    m_initialized = 1;
    SetHandle(handle);
}

ORVNXComponentAssembly::~ORVNXComponentAssembly() = default;

void* ORVNXComponentAssembly::GetRootComponentHandle()
{
    void* handle = GetHandle(1);
    return handle ? static_cast<NXOpen::Assemblies::ComponentAssembly*>(handle)->RootComponent() : nullptr;
}

void ORVNXComponentAssembly::SetName(const std::string& name)
{
    m_name = name;
}

std::string ORVNXComponentAssembly::Name()
{
    return m_name;
}

std::string ORVNXComponentAssembly::CharacteristicName()
{
    return m_name;
}

std::string ORVNXComponentAssembly::ShortCharacteristicName()
{
    return m_name;
}

void ORVNXComponentAssembly::ObjectManagerDump(int indent)
{
    ORVNXSysUtils_LogInfo(std::string(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ') + "ComponentAssembly >" +
                          m_name + "<, tag >" + std::to_string(GetTag()) + "<");
}

void ORVNXComponentAssembly::InstallHooks()
{
    ORVNXObjectManager::GetHooks().create[ORV_NXOBJECT_CLASSID_NXCOMPASSY] = [](void* handle) -> ORVNXObject*
    { return new ORVNXComponentAssembly(handle); };
}
