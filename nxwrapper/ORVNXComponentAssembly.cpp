#include "nxwrapper/ORVNXComponentAssembly.h"

#include "nxsim/NXOpen.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"

namespace
{

const char* const kUndefined = "<undefined string value>";

NXOpen::Assemblies::ComponentAssembly* AsAssembly(void* handle)
{
    return static_cast<NXOpen::Assemblies::ComponentAssembly*>(handle);
}

} // namespace

ORVNXComponentAssembly::ORVNXComponentAssembly(void* handle) : ORVNXObject(nullptr)
{
    m_classId = ORV_NXOBJECT_CLASSID_NXCOMPASSY;
    m_initialized = 1;
    mName = kUndefined;
    m_characteristicName = kUndefined;
    SetHandle(handle);
    if (!GetOwnerPart())
        SetMarker(WO_OWNERPART);
}

ORVNXComponentAssembly::~ORVNXComponentAssembly() = default;

ORVNXPart* ORVNXComponentAssembly::GetOwnerPart()
{
    if (mOwnerPart)
        return mOwnerPart;
    void* handle = GetHandle(1);
    if (!handle)
    {
        ORVNXSysUtils_LogError("ORVNXComponentAssembly::GetOwnerPart : handle == NULL");
        return nullptr;
    }
    if (IsMarked(WO_OWNERPART, ORV_NXOBJECT_MARKER_FILTERING_MUST_BE_SET))
        return nullptr;
    if (NXOpen::BasePart* part = AsAssembly(handle)->OwningPart())
        mOwnerPart =
            dynamic_cast<ORVNXPart*>(&ORVNXObjectManager::GetInstance().Get(part, ORV_NXOBJECT_CLASSID_NXPART));
    else
        ORVNXSysUtils_LogTrace("", "Cannot get owner part for ORVNXComponentAssembly >" + GetTagAsString() + "<");
    return mOwnerPart;
}

void* ORVNXComponentAssembly::GetRootComponentHandle()
{
    void* handle = GetHandle(1);
    return handle ? AsAssembly(handle)->RootComponent() : nullptr;
}

ORVNXComponent* ORVNXComponentAssembly::GetRootComponent()
{
    if (!GetHandle(1))
    {
        ORVNXSysUtils_LogError("ORVNXComponentAssembly::GetRootComponent : handle == NULL");
        return nullptr;
    }
    if (void* root = GetRootComponentHandle())
        return dynamic_cast<ORVNXComponent*>(
            &ORVNXObjectManager::GetInstance().Get(root, ORV_NXOBJECT_CLASSID_NXCOMPONENT));
    if (ORVNXPart* owner = GetOwnerPart())
    {
        if (owner->IsProduct())
            ORVNXSysUtils_LogTrace("ORVNXComponentAssembly::GetRootComponent",
                                   "No root component for >" + CharacteristicName() + "<");
    }
    else
        ORVNXSysUtils_LogWarning("ORVNXComponentAssembly::GetRootComponent : no owner part for >" +
                                 CharacteristicName() + "<");
    return nullptr;
}

void ORVNXComponentAssembly::SetName(const std::string& name)
{
    mName = name;
}

std::string ORVNXComponentAssembly::Name()
{
    if (mName == kUndefined)
    {
        ORVNXPart* owner = GetOwnerPart();
        mName = owner ? "ComponentAssembly of " + owner->GetFileName()
                      : "ComponentAssembly (" + GetTagAsString() + ") <no owner>";
    }
    return mName;
}

std::string ORVNXComponentAssembly::CharacteristicName()
{
    if (m_characteristicName == kUndefined)
    {
        ORVNXPart* owner = GetOwnerPart();
        m_characteristicName = "ComponentAssembly of [" + (owner ? owner->GetFileName() : "<no owner>") + "]";
    }
    return m_characteristicName;
}

std::string ORVNXComponentAssembly::ShortCharacteristicName()
{
    return CharacteristicName();
}

void ORVNXComponentAssembly::SetInsertionRefsetName(const std::string& name)
{
    mInsertionRefsetName = name;
}

void ORVNXComponentAssembly::SetInsertionRefsetNameC(const char* name)
{
    SetInsertionRefsetName(name ? name : "");
}

void ORVNXComponentAssembly::ObjectManagerDump(int indent)
{
    Dump(indent);
}

void ORVNXComponentAssembly::Dump(int indent)
{
    SetWarnOnRemovedObject(0);
    void* handle = GetHandle(1);
    if (!handle)
    {
        ORVNXSysUtils_LogError("ORVNXComponentAssembly::Dump : handle == NULL");
        SetWarnOnRemovedObject(1);
        return;
    }
    const std::string prefix(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
    ORVNXSysUtils_LogInfo(prefix + "Start    dumping component assembly >" + CharacteristicName() + "<");
    DumpMarkers(indent);
    ORVNXSysUtils_LogInfo(prefix + "Tag          = >" + std::to_string(AsAssembly(handle)->Tag()) + "<");
    ORVNXSysUtils_LogInfo(prefix + "Name         = >" + Name() + "<");
    ORVNXPart* owner = GetOwnerPart();
    ORVNXSysUtils_LogInfo(prefix + "OwnerPart    = >" + (owner ? owner->GetFullPath() : "<NO OWNER PART>") + "<");
    SetWarnOnRemovedObject(1);
}

void ORVNXComponentAssembly::InstallHooks()
{
    ORVNXObjectManager::GetHooks().create[ORV_NXOBJECT_CLASSID_NXCOMPASSY] = [](void* handle) -> ORVNXObject*
    { return new ORVNXComponentAssembly(handle); };
}
