#include "nxsim/ComponentAssembly.h"

#include <memory>
#include <utility>

#include "nxsim/BasePart.h"

namespace NXOpen
{
namespace Assemblies
{

Component::Component(BasePart* owner, BasePart* prototype, int recordIndex, std::string displayName)
    : m_owner(owner), m_prototype(prototype), m_recordIndex(recordIndex), m_displayName(std::move(displayName)),
      m_recordOwner(owner)
{
}
Component::~Component() = default;

std::vector<Component*> Component::GetChildren() const
{
    if (m_recordIndex >= 0 && !m_deeperBuilt && m_prototype != nullptr)
    {
        m_deeperBuilt = true;
        ComponentAssembly* assembly = m_prototype->ComponentAssembly();
        Component* root = assembly != nullptr ? assembly->RootComponent() : nullptr;
        if (root != nullptr)
        {
            for (Component* child : root->GetChildren())
            {
                auto occurrence = std::make_unique<Component>(m_owner, child->Prototype(), child->RecordIndex(),
                                                              child->DisplayName().str());
                occurrence->m_recordOwner = m_prototype;
                m_children.push_back(std::move(occurrence));
            }
        }
    }
    std::vector<Component*> children;
    for (const auto& child : m_children)
    {
        children.push_back(child.get());
    }
    return children;
}

BasePart* Component::Prototype() const
{
    return m_prototype;
}
NXString Component::DisplayName() const
{
    return NXString(m_displayName);
}
BasePart* Component::OwningPart()
{
    return m_owner;
}
int Component::RecordIndex() const
{
    return m_recordIndex;
}
BasePart* Component::RecordOwner() const
{
    return m_recordIndex < 0 ? nullptr : m_recordOwner;
}
const nxsim::ComponentRecord* Component::Record() const
{
    if (m_recordIndex < 0 || m_recordOwner == nullptr)
    {
        return nullptr;
    }
    const auto& records = m_recordOwner->Record().components;
    const auto index = static_cast<std::size_t>(m_recordIndex);
    return index < records.size() ? &records[index] : nullptr;
}
// The instance attributes live in the owner part's component record, so that a save keeps them.
std::vector<nxsim::AttributeRecord>& Component::InstanceAttributeRecords()
{
    if (m_recordIndex < 0)
    {
        return m_rootInstanceAttributes;
    }
    return m_recordOwner->Record().components[static_cast<std::size_t>(m_recordIndex)].instanceAttributes;
}
void Component::AddChild(std::unique_ptr<Component> child)
{
    m_children.push_back(std::move(child));
}
void Component::SetPrototype(BasePart* prototype)
{
    m_prototype = prototype;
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
void ComponentAssembly::SetRoot(std::unique_ptr<Component> root)
{
    m_root = std::move(root);
}

} // namespace Assemblies
} // namespace NXOpen
