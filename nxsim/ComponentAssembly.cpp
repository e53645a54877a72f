/*
 * Keeps assembly structure in two layers. Instances stand for stored component records and belong
 * to the part that holds them; occurrences form a tree for each top part, built from the instances
 * on demand. An edit changes the record or instance first, and ForEachRoot then carries structural
 * changes into the trees of all loaded parts, because one instance can appear in many of them.
 * Occurrences hold raw pointers to instances, so the trees must let go of an instance before it is
 * freed. Adding and replacing refuse a part that contains the owner, since a walk down such a tree
 * would never end.
 */
#include "nxsim/ComponentAssembly.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "nxsim/BasePart.h"
#include "nxsim/ErrorList.h"
#include "nxsim/NXException.h"
#include "nxsim/PartCollection.h"
#include "nxsim/PartFile.h"
#include "nxsim/Session.h"
#include "nxsim/Simulator.h"

namespace NXOpen
{
namespace Assemblies
{
namespace
{

// The referenced file of a component, for matching faults by file name.
std::string ReferenceOf(const Component& component)
{
    // The root occurrence has no record, so its faults are asked for under "*".
    const nxsim::ComponentRecord* record = component.Record();
    return record != nullptr ? record->file : std::string("*");
}

void ThrowOnFault(const char* kind, const Component& component)
{
    if (const nxsim::Fault* f = nxsim::Simulator::Get().Take(kind, ReferenceOf(component)))
    {
        throw NXException(f->args.empty() ? "" : f->args[0]);
    }
}

// NX shows a component by the base name of its file.
std::string DisplayNameOfFile(const std::string& reference)
{
    // "lib/Bolt.prt" gives "Bolt" and "Bolt.jt" gives "Bolt_jt"; a name with another extension is
    // kept whole.
    std::string leaf = nxsim::LeafOf(reference);
    if (nxsim::EndsWithNoCase(leaf, ".prt"))
    {
        leaf.resize(leaf.size() - 4);
    }
    else if (nxsim::EndsWithNoCase(leaf, ".jt"))
    {
        leaf = leaf.substr(0, leaf.size() - 3) + "_jt";
    }
    return leaf;
}

// Calls visit on the root occurrence of every loaded part.
template <typename Visit> void ForEachRoot(Visit visit)
{
    for (BasePart* part : *Session::GetSession()->Parts())
    {
        // A part without components has no root and is passed over.
        if (Component* root = part->ComponentAssembly()->RootComponent())
            visit(root);
    }
}

nxsim::ComponentRecord& RecordOrThrow(Component& component)
{
    // The result refers into the owner's component vector. Adding a component can move that
    // vector's contents, so the reference must not be kept across such a call.
    nxsim::ComponentRecord* record = component.MutableRecord();
    if (record == nullptr)
        throw NXException("The root component cannot be changed", UF_err_bad_parameter);
    return *record;
}

// A reference as NX saves it: the leaf for a file beside the owner, else the full path.
std::string ReferenceFrom(BasePart* owner, BasePart* part)
{
    const std::string path = part->FullPath().str();
    return nxsim::DirectoryOf(path) == nxsim::DirectoryOf(owner->FullPath().str()) ? nxsim::LeafOf(path) : path;
}

} // namespace

// One constructor serves three kinds of object, told apart by the arguments. With an instance it
// is an occurrence of that instance; with neither instance nor record owner it is a root, also an
// occurrence; with a record owner alone it is an instance. The name comes from the record, or from
// the part's leaf for a root.
Component::Component(BasePart* globalOwner, Component* parent, Component* instance, BasePart* recordOwner,
                     int recordIndex)
    : m_globalOwner(globalOwner), m_parent(parent), m_instance(instance), m_recordOwner(recordOwner),
      m_recordIndex(recordIndex), m_occurrence(instance != nullptr || recordOwner == nullptr)
{
    const nxsim::ComponentRecord* record = Record();
    InitName(record != nullptr ? record->name : globalOwner->Leaf().str());
}

Component::~Component() = default;

std::unique_ptr<Component> Component::NewInstance(BasePart* owner, int recordIndex, BasePart* prototype)
{
    // The owner is passed as both global owner and record owner, without an instance, which makes
    // m_occurrence false. The prototype may be null while the placed part is not loaded.
    std::unique_ptr<Component> instance(new Component(owner, nullptr, nullptr, owner, recordIndex));
    instance->m_prototype = prototype;
    return instance;
}

std::unique_ptr<Component> Component::NewRoot(BasePart* part)
{
    // Without a record owner and with index -1, Record returns null, and the calls that change a
    // component throw for the root.
    return std::unique_ptr<Component>(new Component(part, nullptr, nullptr, nullptr, -1));
}

bool Component::IsOccurrence() const
{
    return m_occurrence;
}

BasePart* Component::PlacedPart() const
{
    // Only instances store the placed part. An occurrence asks its instance, so one SetPrototype
    // call takes effect in every tree at once, and a root places the part it belongs to. Null
    // means that the part is not loaded.
    if (!m_occurrence)
    {
        return m_prototype;
    }
    return m_instance == nullptr ? m_globalOwner : m_instance->m_prototype;
}

BasePart* Component::Prototype() const
{
    // The scripted fault sits only in this call; the code here that maintains the trees uses
    // PlacedPart and is not disturbed by it.
    ThrowOnFault("prototype-throws", *this);
    return PlacedPart();
}

NXString Component::DisplayName() const
{
    const nxsim::ComponentRecord* record = Record();
    // Taken from the referenced file, not from the component's name, so renaming a component does
    // not change it.
    return NXString(record != nullptr ? DisplayNameOfFile(record->file) : m_globalOwner->Leaf().str());
}

BasePart* Component::OwningPart()
{
    return m_globalOwner;
}

ComponentAssembly* Component::DirectOwner() const
{
    ThrowOnFault("directowner-throws", *this);
    // The storing part is the one directly above, not the top of the tree: for a bolt in Sub, seen
    // from Top, it is Sub. A root has no storing part and falls back to its own.
    BasePart* storing = m_recordOwner != nullptr ? m_recordOwner : m_globalOwner;
    return storing->ComponentAssembly();
}

BasePart* Component::SourceOfChildren() const
{
    // Instances never have children here; the tree hangs on occurrences. An occurrence of an
    // unloaded part yields null and so has none either.
    return m_occurrence ? PlacedPart() : nullptr;
}

std::vector<Component*> Component::GetChildren() const
{
    // The returned pointers stay owned by this component and become invalid when a removal, a
    // replacement or ForgetBelow drops the children.
    BuildChildren();
    std::vector<Component*> children;
    children.reserve(m_children.size());
    for (const auto& child : m_children)
    {
        children.push_back(child.get());
    }
    return children;
}

void Component::BuildChildren() const
{
    if (!m_childrenBuilt)
    {
        // Set even when there is no source, so an unloaded part counts as built with no children.
        // InstanceReplaced resets the flag once a part is placed.
        m_childrenBuilt = true;
        BasePart* source = SourceOfChildren();
        if (source != nullptr)
        {
            // Makes one level only; each child builds its own when asked. The child keeps the top
            // part as global owner and gets the source as record owner, which is how its record is
            // found.
            for (const auto& instance : source->ComponentAssembly()->Instances())
            {
                m_children.push_back(std::unique_ptr<Component>(new Component(
                    m_globalOwner, const_cast<Component*>(this), instance.get(), source, instance->m_recordIndex)));
                // The child gets a copy. Later edits stay on the child, and BasePart reads them
                // from there when it saves.
                if (source == m_globalOwner)
                {
                    // The occurrences of the top part's own tree carry the part's occurrence attributes.
                    m_children.back()->AttributeRecords() = instance->Record()->occurrenceAttributes;
                }
            }
        }
    }
}

Component* Component::ChildFor(const Component* instance) const
{
    // Built first, so the search also works on a component nobody has opened yet. Only direct
    // children are compared, by instance pointer; null means none matches.
    BuildChildren();
    for (const auto& child : m_children)
    {
        if (child->m_instance == instance)
            return child.get();
    }
    return nullptr;
}

Component* Component::Parent() const
{
    return m_parent;
}

bool Component::IsSuppressed() const
{
    // Looks at this component's own record only: a child of a suppressed component still answers
    // false, and so does a root.
    const nxsim::ComponentRecord* record = Record();
    return record != nullptr && record->suppressed;
}

Component* Component::Instance() const
{
    // An instance answers with itself, an occurrence with the instance it shows, and a root with
    // null.
    return m_occurrence ? m_instance : const_cast<Component*>(this);
}

int Component::RecordIndex() const
{
    return m_recordIndex;
}

BasePart* Component::RecordOwner() const
{
    return m_recordOwner;
}

const nxsim::ComponentRecord* Component::Record() const
{
    return const_cast<Component*>(this)->MutableRecord();
}

nxsim::ComponentRecord* Component::MutableRecord()
{
    // The record is looked up by index on each call and not cached, because adding a component can
    // move the vector. A root or an index past the end gives null.
    if (m_recordIndex < 0 || m_recordOwner == nullptr)
    {
        return nullptr;
    }
    auto& records = m_recordOwner->Record().components;
    const auto index = static_cast<std::size_t>(m_recordIndex);
    return index < records.size() ? &records[index] : nullptr;
}

std::vector<nxsim::AttributeRecord>& Component::InstanceAttributeRecords()
{
    nxsim::ComponentRecord* record = MutableRecord();
    // The root occurrence has no instance: its own attributes stand in.
    return record != nullptr ? record->instanceAttributes : NXObject::AttributeRecords();
}

std::vector<nxsim::AttributeRecord>& Component::AttributeRecords()
{
    // An occurrence has a list of its own, while an instance uses the one in its record. All
    // occurrences of an instance see that shared list through InheritedAttributeRecords.
    return m_occurrence ? NXObject::AttributeRecords() : InstanceAttributeRecords();
}

const std::vector<nxsim::AttributeRecord>* Component::InheritedAttributeRecords() const
{
    // Instances and roots have nothing above them to inherit from.
    if (!m_occurrence || m_instance == nullptr)
    {
        return nullptr;
    }
    return &m_instance->InstanceAttributeRecords();
}

void Component::Suppress()
{
    // RecordOrThrow rejects the root before the next line uses m_recordOwner, which is null there.
    // The flag sits in the shared record, so it applies to all occurrences of the instance, and
    // the part that stores the record becomes modified, not the top part.
    RecordOrThrow(*this).suppressed = true;
    m_recordOwner->MarkModified();
}

void Component::Unsuppress()
{
    RecordOrThrow(*this).suppressed = false;
    m_recordOwner->MarkModified();
}

bool Component::IsBlanked() const
{
    const nxsim::ComponentRecord* record = Record();
    return record != nullptr && record->blanked;
}

ErrorList* Component::DisplayComponentsExact(const std::vector<Component*>& components)
{
    // The smart pointer frees the list if adding an entry throws; release then hands it to the
    // caller. It is empty when each component is loaded.
    auto errors = std::make_unique<ErrorList>();
    for (Component* component : components)
    {
        if (component == nullptr || component->PlacedPart() == nullptr)
            errors->Add(std::make_unique<ErrorInfo>(UF_err_bad_parameter, "Component is not loaded", "", component));
    }
    return errors.release();
}

void Component::Blank()
{
    RecordOrThrow(*this).blanked = true;
    m_recordOwner->MarkModified();
}

void Component::Unblank()
{
    RecordOrThrow(*this).blanked = false;
    m_recordOwner->MarkModified();
}

void Component::InstanceAdded(BasePart* source, Component* instance)
{
    // A node that is not built yet picks up the new instance when it reads Instances later.
    // Building it here would add the child twice.
    if (!m_childrenBuilt)
        return;
    for (const auto& child : m_children)
        child->InstanceAdded(source, instance);
    // A part placed twice in the tree gets the new child under both of its occurrences, since the
    // walk goes through all built nodes.
    if (PlacedPart() == source)
    {
        m_children.push_back(
            std::unique_ptr<Component>(new Component(m_globalOwner, this, instance, source, instance->m_recordIndex)));
    }
}

void Component::InstanceRemoved(BasePart* source, Component* instance)
{
    // Below an unbuilt node no occurrence exists that could point at the instance.
    if (!m_childrenBuilt)
        return;
    if (PlacedPart() == source)
    {
        m_children.erase(std::remove_if(m_children.begin(), m_children.end(),
                                        [&](const auto& child) { return child->m_instance == instance; }),
                         m_children.end());
        // No occurrence below places source again: an assembly never contains itself.
        return;
    }
    for (const auto& child : m_children)
        child->InstanceRemoved(source, instance);
}

void Component::InstanceReplaced(Component* instance)
{
    // An occurrence of the instance takes its new name whether or not its own
    // children were built; what lies below it is built again from the new part.
    if (m_instance == instance)
    {
        // The flag has to go with the list, otherwise the empty list would count as built. This
        // occurrence survives, but pointers to anything below it become invalid.
        m_children.clear();
        m_childrenBuilt = false;
        RenameFromRecord();
        return;
    }
    if (!m_childrenBuilt)
        return;
    for (const auto& child : m_children)
        child->InstanceReplaced(instance);
}

void Component::RenameFromRecord()
{
    if (const nxsim::ComponentRecord* record = Record())
        InitName(record->name);
}

void Component::SetPrototype(BasePart* prototype)
{
    m_prototype = prototype;
}

void Component::ForgetBelow(BasePart* part)
{
    if (!m_childrenBuilt)
    {
        return;
    }
    // The occurrence that places the part stays; only what was built from the part's instances is
    // dropped, to be built again on the next request.
    if (PlacedPart() == part)
    {
        m_children.clear();
        m_childrenBuilt = false;
        return;
    }
    for (const auto& child : m_children)
    {
        child->ForgetBelow(part);
    }
}

ComponentAssembly::ComponentAssembly(BasePart* owner) : m_owner(owner) {}
ComponentAssembly::~ComponentAssembly() = default;

Component* ComponentAssembly::RootComponent() const
{
    return m_root.get();
}

BasePart* ComponentAssembly::OwningPart()
{
    return m_owner;
}

ErrorList* ComponentAssembly::ReplaceReferenceSetInOwners(const NXString& referenceSet,
                                                          const std::vector<Component*>& components)
{
    if (const nxsim::Fault* f = nxsim::Simulator::Get().Take("refset-throws", m_owner->FullPath().str()))
    {
        throw NXException(f->args.empty() ? "" : f->args[0]);
    }
    auto errors = std::make_unique<ErrorList>();
    const std::string name = referenceSet.str();
    for (Component* component : components)
    {
        // A null, root or unloaded component gets an error entry and the loop goes on, so the
        // changes made to the other components remain.
        nxsim::ComponentRecord* record = component != nullptr ? component->MutableRecord() : nullptr;
        BasePart* part = component != nullptr ? component->PlacedPart() : nullptr;
        if (record == nullptr || part == nullptr)
        {
            errors->Add(std::make_unique<ErrorInfo>(UF_err_bad_parameter, "Component is not loaded", name, component));
            continue;
        }
        // The set must exist in the placed part, not in the assembly that uses it. "Entire Part"
        // and "Empty" are accepted for any part, and the comparison is case-sensitive.
        const std::vector<std::string>& sets = part->Record().referenceSets;
        const bool known =
            name == "Entire Part" || name == "Empty" || std::find(sets.begin(), sets.end(), name) != sets.end();
        if (!known)
        {
            errors->Add(
                std::make_unique<ErrorInfo>(UF_err_bad_parameter, "Reference set does not exist", name, component));
            continue;
        }
        record->referenceSet = name;
        // The record may belong to a subassembly below m_owner, so the part that stores it is
        // marked.
        component->RecordOwner()->MarkModified();
    }
    return errors.release();
}

// True when owner is the part itself or is placed anywhere below it. If Top holds Sub and Sub
// holds Bolt, adding Top to Sub asks Contains(Top, Sub), which finds Sub and refuses;
// Contains(Bolt, Sub) finds nothing and allows it.
bool ComponentAssembly::Contains(BasePart* part, BasePart* owner)
{
    // A work list with a visited set: a structure that already holds a cycle ends too.
    std::vector<BasePart*> pending{part};
    std::vector<BasePart*> seen;
    while (!pending.empty())
    {
        BasePart* current = pending.back();
        pending.pop_back();
        if (current == owner)
            return true;
        // A part placed many times is expanded once, which also keeps the work small for shared
        // parts.
        if (std::find(seen.begin(), seen.end(), current) != seen.end())
            continue;
        seen.push_back(current);
        for (const auto& instance : current->ComponentAssembly()->Instances())
        {
            // An instance without a loaded part has nothing to follow and is skipped.
            if (BasePart* placed = instance->PlacedPart())
                pending.push_back(placed);
        }
    }
    return false;
}

Component* ComponentAssembly::AddComponent(BasePart* part, const NXString& referenceSet, const NXString& componentName,
                                           const Point3d& origin, const Matrix3x3& orientation, int /*layer*/,
                                           PartLoadStatus** loadStatus)
{
    // Set to null at the start, so the caller never reads an old pointer, even when a check below
    // throws.
    if (loadStatus != nullptr)
        *loadStatus = nullptr;
    if (part == nullptr)
        throw NXException("Invalid part for the new component", UF_err_bad_parameter);
    if (const nxsim::Fault* f = nxsim::Simulator::Get().Take("add-throws", part->FullPath().str()))
        throw NXException(f->args.empty() ? "" : f->args[0]);
    // The checks all come before the first change, so a refused component leaves the owner as it
    // was.
    if (Contains(part, m_owner))
        throw NXException("Cannot add a component that would make the assembly contain itself", UF_err_bad_parameter);
    auto& records = m_owner->Record().components;
    // The new id is one above the highest id that is a whole number. Ids "1", "7" and "x3" give 8:
    // the last has no leading digits, and one like "7a" is dropped because text follows the
    // number. Removed records keep their id, so it is not given out again.
    long long next = 1;
    for (const nxsim::ComponentRecord& r : records)
    {
        char* end = nullptr;
        const long long id = std::strtoll(r.id.c_str(), &end, 10);
        if (end != r.id.c_str() && *end == '\0' && id >= next)
            next = id + 1;
    }
    nxsim::ComponentRecord record;
    record.id = std::to_string(next);
    record.name = componentName.str();
    record.file = ReferenceFrom(m_owner, part);
    record.referenceSet = referenceSet.str();
    // The nine values are stored in the order of the X, Y and Z groups, three components each.
    const double rotation[9] = {orientation.Xx, orientation.Xy, orientation.Xz, orientation.Yx, orientation.Yy,
                                orientation.Yz, orientation.Zx, orientation.Zy, orientation.Zz};
    std::copy(rotation, rotation + 9, record.rotation);
    record.translation[0] = origin.X;
    record.translation[1] = origin.Y;
    record.translation[2] = origin.Z;
    // This can move the records in memory, so the instance is given the index of the last one and
    // no pointer.
    records.push_back(record);
    m_instances.push_back(Component::NewInstance(m_owner, static_cast<int>(records.size() - 1), part));
    Component* instance = m_instances.back().get();
    // The first component brings the root into being. Its children are not built yet, so
    // InstanceAdded returns at once for it, and the GetChildren call below builds them from
    // Instances, where the new one already stands.
    if (!m_root)
        m_root = Component::NewRoot(m_owner);
    ForEachRoot([&](Component* root) { root->InstanceAdded(m_owner, instance); });
    m_owner->MarkModified();
    // The caller gets the occurrence in the owner's own tree, not the instance.
    for (Component* child : m_root->GetChildren())
    {
        if (child->Instance() == instance)
            return child;
    }
    return nullptr;
}

void ComponentAssembly::RemoveComponent(Component* component)
{
    // An occurrence from any tree will do, as long as this part stores its record. A root has no
    // instance and is refused like null.
    Component* instance = component != nullptr ? component->Instance() : nullptr;
    if (instance == nullptr || instance->RecordOwner() != m_owner)
        throw NXException("The component is not part of this assembly", UF_err_bad_parameter);
    const nxsim::ComponentRecord* record = instance->Record();
    nxsim::Simulator& sim = nxsim::Simulator::Get();
    if (sim.Take("pattern-master", record->file) != nullptr)
        throw NXException("Cannot delete the master component of a Component Pattern.");
    if (const nxsim::Fault* f = sim.Take("remove-throws", record->file))
        throw NXException(f->args.empty() ? "" : f->args[0]);
    // The trees come first because their occurrences point at the instance. The component passed
    // in may itself be freed here, so only the instance is used from now on.
    ForEachRoot([&](Component* root) { root->InstanceRemoved(m_owner, instance); });
    // The record stays as a gap that no save writes: the other records keep their places,
    // so nothing that points at them by index has to move.
    nxsim::ComponentRecord& gone = *instance->MutableRecord();
    // Saved because the blank record overwrites it; AddComponent still counts it when it picks the
    // next id.
    const std::string id = gone.id;
    gone = nxsim::ComponentRecord();
    gone.id = id;
    gone.removed = true;
    // Destroys the instance, so neither it nor its record lookup may be used after this line.
    m_instances.erase(
        std::find_if(m_instances.begin(), m_instances.end(), [&](const auto& i) { return i.get() == instance; }));
    // A part without components has no root component.
    if (m_instances.empty())
        m_root.reset();
    m_owner->MarkModified();
}

void ComponentAssembly::ReplaceInstance(Component* instance, BasePart* part, const std::string& file,
                                        const std::string& name)
{
    if (instance == nullptr || instance->RecordOwner() != m_owner || part == nullptr)
        throw NXException("Invalid component replacement", UF_err_bad_parameter);
    // Refused before anything changes, so the old reference, name and placed part stay in force.
    if (Contains(part, m_owner))
        throw NXException("Cannot replace a component by a part that contains the assembly", UF_err_bad_parameter);
    // Only the file and the name change; position, reference set, suppression and attributes of
    // the component are kept.
    nxsim::ComponentRecord* record = instance->MutableRecord();
    record->file = file;
    record->name = name;
    instance->SetPrototype(part);
    // The instance stands in no tree, so the walk below would not rename it. The record has to be
    // filled first, as both this call and the occurrences read the name from it.
    instance->RenameFromRecord();
    ForEachRoot([&](Component* root) { root->InstanceReplaced(instance); });
    m_owner->MarkModified();
}

void ComponentAssembly::PlaceLoaded(Component* instance, BasePart* part)
{
    // Leaves the record and the modified flag alone. Refreshing the trees lets occurrences that
    // were built without children, while their part was missing, build again from the part.
    instance->SetPrototype(part);
    ForEachRoot([&](Component* root) { root->InstanceReplaced(instance); });
}

const std::vector<std::unique_ptr<Component>>& ComponentAssembly::Instances() const
{
    return m_instances;
}

void ComponentAssembly::SetInstances(std::vector<std::unique_ptr<Component>> instances)
{
    // Frees the former instances. Built occurrences hold raw pointers to them, so no tree built
    // from the old ones may still be in use.
    m_instances = std::move(instances);
}

void ComponentAssembly::SetRoot(std::unique_ptr<Component> root)
{
    m_root = std::move(root);
}

} // namespace Assemblies
} // namespace NXOpen
