#pragma once
// The component structure of loaded parts. A part's component records are its
// instances; every loaded part that has some also has its own occurrence tree:
// a root occurrence for the part itself and, below an occurrence, one child
// occurrence per instance of the part that occurrence places. Trees are built
// on first request, so a deep structure costs only what is walked.

#include <memory>
#include <string>
#include <vector>

#include "nxsim/NXObject.h"
#include "nxsim/NXTypes.h"

namespace NXOpen
{
class BasePart;
class ErrorList;
class PartLoadStatus;
namespace Assemblies
{

class ComponentAssembly;

class Component : public NXObject
{
public:
    ~Component() override;

    bool IsOccurrence() const;
    // The loaded part the component places; null when it is not loaded. The root
    // occurrence places its own part.
    BasePart* Prototype() const;
    // The file base name of the referenced part ("bolt" for "bolt.prt"; a JT file
    // "x.jt" shows as its wrapper "x_jt").
    NXString DisplayName() const;
    // An occurrence: the top part of the tree it lives in; an instance: the part
    // that stores it.
    BasePart* OwningPart() override;
    // The component assembly of the part that stores the instance.
    ComponentAssembly* DirectOwner() const;
    // The child occurrences in file order; none for an instance.
    std::vector<Component*> GetChildren() const;
    // The child occurrence standing for the instance; null when none.
    Component* ChildFor(const Component* instance) const;
    // The parent occurrence; null for the root occurrence and for instances.
    Component* Parent() const;
    bool IsSuppressed() const;
    // Suppression and blanking change the instance record, so every occurrence of the
    // instance follows and a save keeps them. The root occurrence refuses both.
    void Suppress();
    void Unsuppress();
    bool IsBlanked() const;
    // Shows the components exact; unloaded ones are listed as errors. The caller owns the list.
    static ErrorList* DisplayComponentsExact(const std::vector<Component*>& components);
    void Blank();
    void Unblank();

    // Stand-in internals.
    // An occurrence's instance (null for the root occurrence); an instance itself.
    Component* Instance() const;
    // The loaded part placed, without fault injection.
    BasePart* PlacedPart() const;
    // Index of the component record in the part that stores it; -1 for the root occurrence.
    int RecordIndex() const;
    // The part that stores the component record; null for the root occurrence.
    BasePart* RecordOwner() const;
    const nxsim::ComponentRecord* Record() const;
    nxsim::ComponentRecord* MutableRecord();
    // Attributes of the instance (kept in its component record, so that a save keeps them).
    std::vector<nxsim::AttributeRecord>& InstanceAttributeRecords();
    std::vector<nxsim::AttributeRecord>& AttributeRecords() override;
    const std::vector<nxsim::AttributeRecord>* InheritedAttributeRecords() const override;
    // Only for instances: the loaded part found for the record.
    void SetPrototype(BasePart* prototype);
    // Drops the occurrences built below occurrences that place part (which is going away).
    void ForgetBelow(BasePart* part);
    // Keeps built occurrence trees in step with an edit of source's instances: a new
    // instance gets a child occurrence below every built occurrence placing source; a
    // removed one takes its occurrences (and all below them) with it; a replaced one
    // drops the occurrences built below its occurrences.
    void InstanceAdded(BasePart* source, Component* instance);
    void InstanceRemoved(BasePart* source, Component* instance);
    void InstanceReplaced(Component* instance);
    // Takes the name from the record again (after a replacement).
    void RenameFromRecord();

    static std::unique_ptr<Component> NewInstance(BasePart* owner, int recordIndex, BasePart* prototype);
    static std::unique_ptr<Component> NewRoot(BasePart* part);

private:
    Component(BasePart* globalOwner, Component* parent, Component* instance, BasePart* recordOwner, int recordIndex);
    void BuildChildren() const;
    // The part whose instances give this occurrence's children.
    BasePart* SourceOfChildren() const;

    BasePart* m_globalOwner; // occurrence: the tree's top part; instance: the storing part
    Component* m_parent;     // occurrences below the root
    Component* m_instance;   // occurrences below the root
    BasePart* m_recordOwner; // the part storing the record; null for the root occurrence
    int m_recordIndex;       // -1 for the root occurrence
    bool m_occurrence;
    BasePart* m_prototype = nullptr; // instances only
    mutable std::vector<std::unique_ptr<Component>> m_children;
    mutable bool m_childrenBuilt = false;
};

class ComponentAssembly : public NXObject
{
public:
    explicit ComponentAssembly(BasePart* owner);
    ~ComponentAssembly() override;
    // Null for a part without components.
    Component* RootComponent() const;
    BasePart* OwningPart() override;
    // Sets the reference set of the components' instances. The part's own sets, "Entire
    // Part" and "Empty" are known; others and unloaded components are listed as errors.
    // The caller owns the list.
    ErrorList* ReplaceReferenceSetInOwners(const NXString& referenceSet, const std::vector<Component*>& components);
    // Adds a component placing part into the owning part and returns its occurrence in
    // the owning part's tree. Throws NXException when part is the owning part or contains
    // it at any depth (a cycle). The origin is in the owning part's units.
    Component* AddComponent(BasePart* part, const NXString& referenceSet, const NXString& componentName,
                            const Point3d& origin, const Matrix3x3& orientation, int layer,
                            PartLoadStatus** loadStatus);
    // Removes the component (an occurrence of this part's tree or an instance of this
    // part) with its instance record. Throws NXException when NX refuses: the master of
    // a component pattern, or a scripted refusal.
    void RemoveComponent(Component* component);
    // Points the instance at another loaded part under a new name; throws NXException on
    // a cycle. Occurrences built below the instance's occurrences are dropped.
    void ReplaceInstance(Component* instance, BasePart* part, const std::string& file, const std::string& name);
    // True when part is owner or places owner at any depth.
    static bool Contains(BasePart* part, BasePart* owner);
    // Stand-in internals: an unloaded instance places part, loaded later; its occurrences follow.
    void PlaceLoaded(Component* instance, BasePart* part);

    // Stand-in internals: the part's instances in file order.
    const std::vector<std::unique_ptr<Component>>& Instances() const;
    void SetInstances(std::vector<std::unique_ptr<Component>> instances);
    void SetRoot(std::unique_ptr<Component> root);

private:
    BasePart* m_owner;
    std::vector<std::unique_ptr<Component>> m_instances;
    std::unique_ptr<Component> m_root;
};

} // namespace Assemblies
} // namespace NXOpen
