#pragma once
// The component structure of a loaded assembly: a root component whose children
// are the part's component records, each with its loaded part (or none).

#include <memory>
#include <vector>

#include "nxsim/NXObject.h"

namespace NXOpen
{
class BasePart;
namespace Assemblies
{

class Component : public NXObject
{
public:
    Component(BasePart* owner, BasePart* prototype, int recordIndex, std::string displayName);
    ~Component() override;

    // Children of the root component are the part's component records; children of a deeper
    // occurrence are made on first request from its loaded prototype's components.
    std::vector<Component*> GetChildren() const;
    // The loaded part this component stands for; null when it is not loaded.
    BasePart* Prototype() const;
    NXString DisplayName() const;
    BasePart* OwningPart() override;
    // Index of the component record in the owner part; -1 for the root component.
    int RecordIndex() const;
    // The part whose component record this occurrence stands for; null for the root component.
    BasePart* RecordOwner() const;
    // That component record (suppression, placement); null for the root component.
    const nxsim::ComponentRecord* Record() const;

    // Attributes of the instance (the occurrence's are the object's own).
    std::vector<nxsim::AttributeRecord>& InstanceAttributeRecords();

    // Stand-in internals.
    void AddChild(std::unique_ptr<Component> child);
    void SetPrototype(BasePart* prototype);

private:
    BasePart* m_owner;
    BasePart* m_prototype;
    int m_recordIndex;
    std::string m_displayName;
    // The part whose component record this occurrence stands for (the owner on the first level).
    BasePart* m_recordOwner;
    mutable std::vector<std::unique_ptr<Component>> m_children;
    mutable bool m_deeperBuilt = false;
    std::vector<nxsim::AttributeRecord> m_rootInstanceAttributes;
};

class ComponentAssembly : public NXObject
{
public:
    explicit ComponentAssembly(BasePart* owner);
    ~ComponentAssembly() override;
    // Null for a part without components.
    Component* RootComponent() const;
    BasePart* OwningPart() override;

    void SetRoot(std::unique_ptr<Component> root);

private:
    BasePart* m_owner;
    std::unique_ptr<Component> m_root;
};

} // namespace Assemblies
} // namespace NXOpen
