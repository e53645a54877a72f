#pragma once

#include <string>
#include <vector>

#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXPart.h"

class ORVNXComponent;

// The direct children of an occurrence, in NX's order: per child the wrapper of
// its instance component (null where NX gives none) and of its occurrence.
// Made by ORVNXComponent::GetChildren / GetDirectChildren, owned by the caller,
// freed with ORVNXComponent::TidyChildrenList (the wrappers stay with the manager).
struct ORVNXComponentList
{
    int numChildren = 0;
    std::vector<ORVNXComponent*> instances;
    std::vector<ORVNXComponent*> occurrences;
};

// The wrapper of one NX assembly component, seen as instance or as occurrence.
// Made and owned by the object manager.
class ORVNXComponent : public ORVNXObject
{
public:
    explicit ORVNXComponent(void* handle);
    ~ORVNXComponent() override;
    ORVNXComponent(const ORVNXComponent&) = delete;
    ORVNXComponent& operator=(const ORVNXComponent&) = delete;

    void ObjectManagerDump(int indent) override;
    std::string CharacteristicName() override;
    std::string ShortCharacteristicName() override;
    ORVNXObject* GetDirectChild(int index, ORV_NXOBJECT_CHILDTYPE childType) override;
    int GetNumDirectChildren(ORV_NXOBJECT_CHILDTYPE childType) override;

    // The managed wrapper of the loaded prototype part; null when it is not loaded.
    ORVNXPart* GetPrototype();
    int IsOccurrence();
    int IsNXSuppressed();
    // Why the prototype is not loaded (LOAD_OK when it is). Decided once and kept
    // until ResetIsBroken; with checkSuppression a component suppressed in NX counts
    // as broken.
    ORV_NXPART_LOAD_FAILURE_CAUSE IsBroken(int checkSuppression);
    void ResetIsBroken();
    // The part file name (without directory) that the occurrence points to.
    std::string GetBrokenLinkFileName();
    int IsDraftingComponent();
    std::string GetInstanceName();
    // The occurrence in this component's direct owner part that this one stands for.
    ORVNXComponent* GetLocalEquivalent();

    // Children of the occurrence (all descendants when recursive); null with countOnly,
    // which only sets numChildren.
    ORVNXComponentList* GetChildren(int recursive, int countOnly, int& numChildren);
    ORVNXComponentList* GetDirectChildren();
    static void TidyChildrenList(ORVNXComponentList*& list);
    static void DumpComponentList(ORVNXComponentList*& list);
    static std::string DumpComponentListOneLine(ORVNXComponentList*& list);

    void Dump(int indent);
    void DumpChildren(int indent, dump_type scope);

    // Plugs component creation and the component queries into the object manager.
    static void InstallHooks();

protected:
    void ResetAttributeCaches(const std::string& name) override;

private:
    std::string TransformText();
    void CollectChildren(ORVNXComponentList& list, int recursive);

    std::string m_instanceName;
    ORV_NXPART_LOAD_FAILURE_CAUSE m_loadFailureCause = LOAD_FAILURE_CAUSE_UNDEFINED;
};
