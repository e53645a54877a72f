#include "nxwrapper/ORVNXComponent.h"

#include <cstdio>

#include "nxsim/NXOpen.h"
#include "nxsim/PartContent.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"
#include "nxwrapper/ORVNXSysUtilsStrings.h"

namespace
{

const char* const kUndefined = "<undefined string value>";

NXOpen::Assemblies::Component* AsComponent(void* handle)
{
    return static_cast<NXOpen::Assemblies::Component*>(handle);
}

ORVNXComponent* Wrap(NXOpen::Assemblies::Component* component)
{
    if (!component)
        return nullptr;
    return static_cast<ORVNXComponent*>(
        &ORVNXObjectManager::GetInstance().Get(component, ORV_NXOBJECT_CLASSID_NXCOMPONENT));
}

std::string Blanks(int indent)
{
    return std::string(static_cast<std::size_t>(indent > 0 ? indent : 0), ' ');
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

} // namespace

ORVNXComponent::ORVNXComponent(void* handle) : ORVNXObject(nullptr)
{
    TrackObject("ORVNXComponent::ORVNXComponent", this);
    m_instanceName = kUndefined;
    m_classId = ORV_NXOBJECT_CLASSID_NXCOMPONENT;
    m_initialized = 1;
    SetHandle(handle);
}

ORVNXComponent::~ORVNXComponent()
{
    ORVNXSysUtils_LogTrace("ORVNXComponent::~ORVNXComponent", m_characteristicName);
}

std::string ORVNXComponent::CharacteristicName()
{
    if (m_characteristicName == kUndefined)
    {
        void* handle = GetHandle(1);
        if (!handle)
            return kUndefined;
        // The display name repeats across occurrences of one instance; the tag keeps names unique.
        m_characteristicName =
            AsComponent(handle)->DisplayName().str() + " [" + ORVNXSysUtils_IntToString(GetTag()) + "]";
    }
    return m_characteristicName;
}

std::string ORVNXComponent::ShortCharacteristicName()
{
    if (m_shortCharacteristicName == kUndefined)
    {
        void* handle = GetHandle(1);
        if (!handle)
            return kUndefined;
        m_shortCharacteristicName = AsComponent(handle)->DisplayName().str();
    }
    return m_shortCharacteristicName;
}

ORVNXPart* ORVNXComponent::GetPrototype()
{
    void* handle = GetHandle(1);
    NXOpen::BasePart* prototype = handle ? AsComponent(handle)->Prototype() : nullptr;
    if (!prototype)
        return nullptr;
    return dynamic_cast<ORVNXPart*>(&ORVNXObjectManager::GetInstance().Get(prototype, ORV_NXOBJECT_CLASSID_NXPART));
}

int ORVNXComponent::IsOccurrence()
{
    // NX hands out components of an assembly tree as occurrences only.
    return GetHandle(1) ? 1 : 0;
}

int ORVNXComponent::IsNXSuppressed()
{
    void* handle = GetHandle(1);
    const nxsim::ComponentRecord* record = handle ? AsComponent(handle)->Record() : nullptr;
    return record && record->suppressed ? 1 : 0;
}

ORV_NXPART_LOAD_FAILURE_CAUSE ORVNXComponent::IsBroken(int checkSuppression)
{
    if (m_loadFailureCause != LOAD_FAILURE_CAUSE_UNDEFINED)
        return m_loadFailureCause;
    TrackObject("ORVNXComponent::IsBroken", this);
    void* handle = GetHandle(1);
    if (!handle)
        return LOAD_FAILURE_CAUSE_UNDEFINED;
    const char* const context = "ORVNXComponent::IsBroken";
    if (checkSuppression != 0 && IsNXSuppressed() != 0)
    {
        ORVNXSysUtils_LogTrace(context, "Component >" + CharacteristicName() + "< is suppressed");
        m_loadFailureCause = LOAD_FAILURE_CAUSE_SUPPRESSED_COMPONENT;
        return m_loadFailureCause;
    }
    if (GetPrototype())
    {
        m_loadFailureCause = LOAD_OK;
        return m_loadFailureCause;
    }
    ORVNXSysUtils_LogTrace(context, "Component >" + CharacteristicName() + "< - GetPrototype() fails...");
    NXOpen::BasePart* owner = AsComponent(handle)->OwningPart();
    const std::string directory = owner ? ORVNXSysUtils_GetDirectory(owner->FullPath().str()) : std::string();
    const std::string path = ORVNXSysUtils_GetUniquePathInDir(directory, GetBrokenLinkFileName());
    const bool suppressed = IsNXSuppressed() == 1;
    if (ORVNXSysUtils_FileExists(path))
    {
        ORVNXSysUtils_LogTrace(context, "...even though the pointed file >" + path + "< does exist." +
                                            (suppressed ? " (comp is also suppressed)" : " (file corruption?)"));
        m_loadFailureCause = LOAD_FAILURE_CAUSE_CORRUPT_FILE;
    }
    else
    {
        ORVNXSysUtils_LogTrace(context, "...because the pointed file >" + path + "< does not exist." +
                                            (suppressed ? "(comp is also suppressed)" : ""));
        m_loadFailureCause = LOAD_FAILURE_CAUSE_MISSING_FILE;
    }
    return m_loadFailureCause;
}

void ORVNXComponent::ResetIsBroken()
{
    m_loadFailureCause = LOAD_FAILURE_CAUSE_UNDEFINED;
}

std::string ORVNXComponent::GetBrokenLinkFileName()
{
    void* handle = GetHandle(1);
    if (!handle)
        return "<unknown broken link's file name>";
    std::string name = AsComponent(handle)->DisplayName().str();
    if (!ORVNXSysUtils_HasTestSwitch("OmitBraceRemovalForBrokenLinkNames") && name.size() >= 2 && name.front() == '<' &&
        name.back() == '>')
    {
        ORVNXSysUtils_LogWarning("ORVNXComponent::GetBrokenLinkFileName - Adjust displayname " + name +
                                 " by removing the braces");
        name = name.substr(1, name.size() - 2);
    }
    // A display name that already carries the part suffix keeps a single one.
    if (!ORVNXSysUtils_EndsWith(name, ".prt"))
        name += ".prt";
    if (ORVNXSysUtils_EndsWith(name, "_jt.prt"))
    {
        const std::string jtName = ORVNXSysUtils_ReplaceSuffix(name, "_jt.prt", ".jt");
        if (ORVNXObjectManager::GetInstance().IsUnloadablePart(jtName, nullptr))
        {
            ORVNXSysUtils_LogTrace("ORVNXComponent::GetBrokenLinkFileName",
                                   "Changing >" + name + "< to >" + jtName + "<");
            return jtName;
        }
    }
    return name;
}

int ORVNXComponent::IsDraftingComponent()
{
    void* handle = GetHandle(1);
    return handle && nxsim::IsDraftingComponent(AsComponent(handle)) ? 1 : 0;
}

std::string ORVNXComponent::GetInstanceName()
{
    if (m_instanceName == kUndefined)
    {
        const std::string value = GetAttributeAsString("TZR_INSTANCENAME");
        if (!value.empty() && HasAttribute("TZR_INSTANCENAME"))
            m_instanceName = value;
    }
    return m_instanceName;
}

void ORVNXComponent::ResetAttributeCaches(const std::string& name)
{
    if (name == "TZR_INSTANCENAME")
        m_instanceName = kUndefined;
}

ORVNXComponent* ORVNXComponent::GetLocalEquivalent()
{
    void* handle = GetHandle(1);
    if (!handle)
        return nullptr;
    NXOpen::Assemblies::Component* component = AsComponent(handle);
    NXOpen::BasePart* recordOwner = component->RecordOwner();
    if (!recordOwner)
        return this;
    if (recordOwner == component->OwningPart())
        return this;
    NXOpen::Assemblies::ComponentAssembly* assembly = recordOwner->ComponentAssembly();
    NXOpen::Assemblies::Component* root = assembly ? assembly->RootComponent() : nullptr;
    if (!root)
        return nullptr;
    for (NXOpen::Assemblies::Component* child : root->GetChildren())
        if (child->RecordIndex() == component->RecordIndex())
            return Wrap(child);
    return nullptr;
}

void ORVNXComponent::CollectChildren(ORVNXComponentList& list, int recursive)
{
    void* handle = GetHandle(1);
    if (!handle)
        return;
    for (NXOpen::Assemblies::Component* child : AsComponent(handle)->GetChildren())
    {
        ORVNXComponent* occurrence = Wrap(child);
        list.instances.push_back(nullptr);
        list.occurrences.push_back(occurrence);
        ++list.numChildren;
        if (recursive && occurrence)
            occurrence->CollectChildren(list, recursive);
    }
}

ORVNXComponentList* ORVNXComponent::GetChildren(int recursive, int countOnly, int& numChildren)
{
    const char* const context = "ORVNXComponent::GetChildren";
    numChildren = 0;
    if (m_checkForRemoved)
    {
        if (WasRemoved())
            return nullptr;
        if (!GetHandle(1))
        {
            ORVNXSysUtils_LogError(std::string(context) + " : handle == NULL");
            return nullptr;
        }
        if (!IsOccurrence())
        {
            ORVNXSysUtils_LogError(std::string(context) + " : Called for non-occ component " + CharacteristicName());
            return nullptr;
        }
    }
    auto* list = new ORVNXComponentList();
    CollectChildren(*list, recursive);
    numChildren = list->numChildren;
    if (countOnly)
        TidyChildrenList(list);
    return list;
}

ORVNXComponentList* ORVNXComponent::GetDirectChildren()
{
    if (HandleGuardFails("ORVNXComponent::GetDirectChildren") || !GetHandle(1) || !IsOccurrence())
        return nullptr;
    int count = 0;
    return GetChildren(0, 0, count);
}

void ORVNXComponent::TidyChildrenList(ORVNXComponentList*& list)
{
    delete list;
    list = nullptr;
}

ORVNXObject* ORVNXComponent::GetDirectChild(int index, ORV_NXOBJECT_CHILDTYPE childType)
{
    ORVNXComponentList* list = GetDirectChildren();
    const int count = list ? list->numChildren : 0;
    if (index < 0 || index >= count)
    {
        ORVNXSysUtils_LogError("Index >" + ORVNXSysUtils_IntToString(index) + "< is out of range [0," +
                               ORVNXSysUtils_IntToString(count) + "]");
        TidyChildrenList(list);
        return nullptr;
    }
    const auto at = static_cast<std::size_t>(index);
    ORVNXComponent* occurrence = list->occurrences[at];
    ORVNXObject* result = nullptr;
    switch (childType)
    {
    case ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_INST: result = list->instances[at]; break;
    case ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_GLOBAL: result = occurrence; break;
    case ORV_NXOBJECT_CHILDTYPE_NXCOMPONENT_OCC_LOCAL:
        result = occurrence ? occurrence->GetLocalEquivalent() : nullptr;
        break;
    case ORV_NXOBJECT_CHILDTYPE_NXPART: result = occurrence ? occurrence->GetPrototype() : nullptr; break;
    default:
        TidyChildrenList(list);
        ORVNXSysUtils_Abort(
            "ORVNXComponent::GetDirectChild : childType " + GetChildTypeAsString(childType) + " is not supported", 210);
        return nullptr;
    }
    TidyChildrenList(list);
    return result;
}

int ORVNXComponent::GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE /*childType*/)
{
    ORVNXComponentList* list = GetDirectChildren();
    const int count = list ? list->numChildren : 0;
    TidyChildrenList(list);
    return count;
}

std::string ORVNXComponent::TransformText()
{
    void* handle = GetHandle(1);
    const nxsim::ComponentRecord* record = handle ? AsComponent(handle)->Record() : nullptr;
    if (!record)
        return "[identity]";
    std::string text = "[";
    for (int i = 0; i < 9; ++i)
        text += (i ? " " : "") + Number(record->rotation[i]);
    text += " |";
    for (double value : record->translation)
        text += " " + Number(value);
    return text + "]";
}

void ORVNXComponent::DumpComponentList(ORVNXComponentList*& list)
{
    if (!list)
        return;
    for (int i = 0; i < list->numChildren; ++i)
    {
        const auto at = static_cast<std::size_t>(i);
        const std::string number = ORVNXSysUtils_IntToString(i);
        ORVNXComponent* instance = list->instances[at];
        ORVNXComponent* occurrence = list->occurrences[at];
        ORVNXSysUtils_LogInfoAlways("  INST #" + number +
                                    (instance
                                         ? " >" + instance->ShortCharacteristicName() + "< " + instance->TransformText()
                                         : std::string(" - NULL")));
        ORVNXSysUtils_LogInfoAlways(
            "  OCC  #" + number +
            (occurrence ? " >" + occurrence->ShortCharacteristicName() + "< " + occurrence->TransformText()
                        : std::string(" - NULL")));
    }
}

std::string ORVNXComponent::DumpComponentListOneLine(ORVNXComponentList*& list)
{
    std::string text = "<";
    if (list)
    {
        for (int i = 0; i < list->numChildren; ++i)
        {
            ORVNXComponent* occurrence = list->occurrences[static_cast<std::size_t>(i)];
            text += (i ? "||" : "") + (occurrence ? occurrence->ShortCharacteristicName() : std::string("[NULL]"));
        }
    }
    return text + ">";
}

void ORVNXComponent::ObjectManagerDump(int indent)
{
    Dump(indent);
}

void ORVNXComponent::Dump(int indent)
{
    const std::string prefix = Blanks(indent);
    ORVNXSysUtils_LogInfo(prefix + "Start    dumping component >" + CharacteristicName() + "<");
    ORVNXSysUtils_LogInfo(prefix + "Tag                   >" + ORVNXSysUtils_IntToString(GetTag()) + "<");
    ORVNXPart* prototype = GetPrototype();
    ORVNXSysUtils_LogInfo(prefix + "Prototype             >" +
                          (prototype ? prototype->GetFullPath() : std::string("[NULL]")) + "<");
    ORVNXSysUtils_LogInfo(prefix + "Suppressed            >" + ORVNXSysUtils_IntToString(IsNXSuppressed()) + "<");
    ORVNXSysUtils_LogInfo(prefix + "Transform             " + TransformText());
    DumpAttributes(indent);
    ORVNXSysUtils_LogInfo(prefix + "Finished dumping component >" + CharacteristicName() + "<");
}

void ORVNXComponent::DumpChildren(int indent, dump_type scope)
{
    void* handle = GetHandle(1);
    if (!handle)
        return;
    const std::vector<NXOpen::Assemblies::Component*> children = AsComponent(handle)->GetChildren();
    for (std::size_t i = 0; i < children.size(); ++i)
    {
        ORVNXComponent* occurrence = Wrap(children[i]);
        if (!occurrence)
        {
            ORVNXSysUtils_LogError("Cannot get child component #" + std::to_string(i));
            continue;
        }
        // NX gives this stand-in's occurrences no separate instance object.
        ORVNXSysUtils_LogInfo(Blanks(indent + 2) + "INST #" + std::to_string(i) + " - NULL");
        if (scope == dump_only_direct_children)
            continue;
        occurrence->Dump(indent + 4);
        if (scope == dump_all_children)
            occurrence->DumpChildren(indent + 4, scope);
    }
}

void ORVNXComponent::InstallHooks()
{
    ORVNXObjectManager::Hooks& hooks = ORVNXObjectManager::GetHooks();
    hooks.create[ORV_NXOBJECT_CLASSID_NXCOMPONENT] = [](void* handle) -> ORVNXObject*
    { return new ORVNXComponent(handle); };
    hooks.getPrototype = [](ORVNXObject* component) -> ORVNXObject*
    { return component ? static_cast<ORVNXComponent*>(component)->GetPrototype() : nullptr; };
    hooks.isOccurrence = [](ORVNXObject* component) -> int
    { return component ? static_cast<ORVNXComponent*>(component)->IsOccurrence() : 0; };
    hooks.isNXSuppressed = [](ORVNXObject* component) -> int
    { return component ? static_cast<ORVNXComponent*>(component)->IsNXSuppressed() : 0; };
    hooks.getInstanceName = [](ORVNXObject* component) -> std::string
    { return component ? static_cast<ORVNXComponent*>(component)->GetInstanceName() : std::string(kUndefined); };
    hooks.getLocalEquivalent = [](ORVNXObject* component) -> ORVNXObject*
    { return component ? static_cast<ORVNXComponent*>(component)->GetLocalEquivalent() : nullptr; };
}
