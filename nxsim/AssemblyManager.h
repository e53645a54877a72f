#pragma once
// The assembly manager of a part and its replace-component builder: a builder
// collects the occurrences to replace and the new part, and Commit points their
// instances at that part.

#include <memory>
#include <string>
#include <vector>

#include "nxsim/NXObject.h"
#include "nxsim/PartLoadStatus.h"

namespace NXOpen
{
class BasePart;

class SelectDisplayableObjectList
{
public:
    bool Add(NXObject* object);
    const std::vector<NXObject*>& Objects() const { return m_objects; }

private:
    std::vector<NXObject*> m_objects;
};

// Base of the stand-in's builders.
class Builder
{
public:
    virtual ~Builder();
    virtual NXObject* Commit() = 0;
    // Ends the builder; it must not be used afterwards.
    void Destroy();
};

namespace Assemblies
{

class AssemblyManager;

class ReplaceComponentBuilder : public Builder
{
public:
    enum ComponentNameOption
    {
        ComponentNameOptionMaintain = 0,
        ComponentNameOptionPartName = 1,
        ComponentNameOptionAsSpecified = 2
    };
    enum ComponentReferenceSet
    {
        ComponentReferenceSetMaintain = 0,
        ComponentReferenceSetEntire = 1
    };

    SelectDisplayableObjectList* ComponentsToReplace() { return &m_selection; }
    void SetReplaceAllOccurrences(bool all) { m_all = all; }
    void SetComponentName(const NXString& name) { m_name = name.str(); }
    void SetReplacementPart(const NXString& path) { m_path = path.str(); }
    void SetComponentNameType(ComponentNameOption option) { m_nameOption = option; }
    void SetComponentReferenceSetType(ComponentReferenceSet option, const char* name);
    PartLoadStatus* RegisterReplacePartLoadStatus();
    void SetMaintainRelationships(bool maintain) { m_maintain = maintain; }
    // Loads the new part and points every selected occurrence's instance (with
    // "replace all": every instance of the old part in that owner) at it. Throws
    // NXException when the part cannot be loaded or would make an assembly contain itself.
    NXObject* Commit() override;

private:
    friend class AssemblyManager;
    // The owner comes with each selected occurrence.
    explicit ReplaceComponentBuilder(BasePart*) {}

    SelectDisplayableObjectList m_selection;
    bool m_all = false;
    std::string m_name;
    std::string m_path;
    ComponentNameOption m_nameOption = ComponentNameOptionMaintain;
    bool m_maintain = false;
    std::unique_ptr<PartLoadStatus> m_loadStatus;
};

class AssemblyManager
{
public:
    explicit AssemblyManager(BasePart* owner) : m_owner(owner) {}
    // The builder stays alive until its Destroy.
    ReplaceComponentBuilder* CreateReplaceComponentBuilder();

private:
    BasePart* m_owner;
};

} // namespace Assemblies
} // namespace NXOpen
