#include "nxsim/ComponentAssembly.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "nxsim/BasePart.h"
#include "nxsim/ErrorList.h"
#include "nxsim/NXException.h"
#include "nxsim/PartFile.h"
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

} // namespace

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
    std::unique_ptr<Component> instance(new Component(owner, nullptr, nullptr, owner, recordIndex));
    instance->m_prototype = prototype;
    return instance;
}

std::unique_ptr<Component> Component::NewRoot(BasePart* part)
{
    return std::unique_ptr<Component>(new Component(part, nullptr, nullptr, nullptr, -1));
}

bool Component::IsOccurrence() const
{
    return m_occurrence;
}

BasePart* Component::PlacedPart() const
{
    if (!m_occurrence)
    {
        return m_prototype;
    }
    return m_instance == nullptr ? m_globalOwner : m_instance->m_prototype;
}

BasePart* Component::Prototype() const
{
    ThrowOnFault("prototype-throws", *this);
    return PlacedPart();
}

NXString Component::DisplayName() const
{
    const nxsim::ComponentRecord* record = Record();
    return NXString(record != nullptr ? DisplayNameOfFile(record->file) : m_globalOwner->Leaf().str());
}

BasePart* Component::OwningPart()
{
    return m_globalOwner;
}

ComponentAssembly* Component::DirectOwner() const
{
    ThrowOnFault("directowner-throws", *this);
    BasePart* storing = m_recordOwner != nullptr ? m_recordOwner : m_globalOwner;
    return storing->ComponentAssembly();
}

BasePart* Component::SourceOfChildren() const
{
    return m_occurrence ? PlacedPart() : nullptr;
}

std::vector<Component*> Component::GetChildren() const
{
    if (!m_childrenBuilt)
    {
        m_childrenBuilt = true;
        BasePart* source = SourceOfChildren();
        if (source != nullptr)
        {
            for (const auto& instance : source->ComponentAssembly()->Instances())
            {
                m_children.push_back(std::unique_ptr<Component>(new Component(
                    m_globalOwner, const_cast<Component*>(this), instance.get(), source, instance->m_recordIndex)));
                if (source == m_globalOwner)
                {
                    // The occurrences of the top part's own tree carry the part's occurrence attributes.
                    m_children.back()->AttributeRecords() = instance->Record()->occurrenceAttributes;
                }
            }
        }
    }
    std::vector<Component*> children;
    children.reserve(m_children.size());
    for (const auto& child : m_children)
    {
        children.push_back(child.get());
    }
    return children;
}

Component* Component::Parent() const
{
    return m_parent;
}

bool Component::IsSuppressed() const
{
    const nxsim::ComponentRecord* record = Record();
    return record != nullptr && record->suppressed;
}

Component* Component::Instance() const
{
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
    return m_occurrence ? NXObject::AttributeRecords() : InstanceAttributeRecords();
}

const std::vector<nxsim::AttributeRecord>* Component::InheritedAttributeRecords() const
{
    if (!m_occurrence || m_instance == nullptr)
    {
        return nullptr;
    }
    return &m_instance->InstanceAttributeRecords();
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
        nxsim::ComponentRecord* record = component != nullptr ? component->MutableRecord() : nullptr;
        BasePart* part = component != nullptr ? component->PlacedPart() : nullptr;
        if (record == nullptr || part == nullptr)
        {
            errors->Add(std::make_unique<ErrorInfo>(UF_err_bad_parameter, "Component is not loaded", name, component));
            continue;
        }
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
        component->RecordOwner()->MarkModified();
    }
    return errors.release();
}

const std::vector<std::unique_ptr<Component>>& ComponentAssembly::Instances() const
{
    return m_instances;
}

void ComponentAssembly::SetInstances(std::vector<std::unique_ptr<Component>> instances)
{
    m_instances = std::move(instances);
}

void ComponentAssembly::SetRoot(std::unique_ptr<Component> root)
{
    m_root = std::move(root);
}

} // namespace Assemblies
} // namespace NXOpen
