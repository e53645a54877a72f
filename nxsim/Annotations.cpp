#include "nxsim/Annotations.h"

#include <sstream>
#include <string>

#include "nxsim/BasePart.h"
#include "nxsim/ComponentAssembly.h"
#include "nxsim/NXException.h"
#include "nxsim/Simulator.h"

namespace NXOpen
{
namespace Positioning
{

Constraint::Constraint(BasePart* owner, std::size_t index) : m_owner(owner), m_index(index) {}
NXString Constraint::ConstraintType() const
{
    return NXString(m_owner->Record().constraints[m_index].type);
}
NXString Constraint::SolverStatus() const
{
    return NXString(m_owner->Record().constraints[m_index].status);
}
bool Constraint::Suppressed() const
{
    return m_owner->Record().constraints[m_index].suppressed;
}
void Constraint::SetSuppressed(bool suppressed)
{
    nxsim::ConstraintRecord& record = m_owner->Record().constraints[m_index];
    if (record.suppressed == suppressed)
        return;
    if (nxsim::Simulator::Get().Take("cst-suppress-refuses", m_owner->FullPath().str()) != nullptr)
        throw NXException("Constraint " + record.id + " cannot be changed", 3520012);
    record.suppressed = suppressed;
    m_owner->MarkModified();
}
void Constraint::MarkDeleted()
{
    nxsim::ConstraintRecord& record = m_owner->Record().constraints[m_index];
    if (record.deleted)
        return;
    record.deleted = true;
    m_owner->DisplayedConstraints()->Remove(this);
    m_owner->MarkModified();
}
bool Constraint::IsDeleted() const
{
    return m_owner->Record().constraints[m_index].deleted;
}
BasePart* Constraint::OwningPart()
{
    return m_owner;
}

void DisplayedConstraintCollection::Remove(const Constraint* constraint)
{
    std::vector<DisplayedConstraint*> kept;
    for (DisplayedConstraint* item : m_items)
        if (item->GetConstraint() != constraint)
            kept.push_back(item);
    m_items.swap(kept);
}

std::vector<Assemblies::Component*> Constraint::GetReferencedComponents() const
{
    std::vector<Assemblies::Component*> result;
    Assemblies::ComponentAssembly* assembly = m_owner->ComponentAssembly();
    Assemblies::Component* root = assembly != nullptr ? assembly->RootComponent() : nullptr;
    if (root == nullptr)
    {
        return result;
    }
    std::istringstream ids(m_owner->Record().constraints[m_index].components);
    std::string id;
    while (std::getline(ids, id, ','))
    {
        for (Assemblies::Component* child : root->GetChildren())
        {
            const nxsim::ComponentRecord* record = child->Record();
            if (record != nullptr && record->id == id)
            {
                result.push_back(child);
            }
        }
    }
    return result;
}

std::size_t Constraint::ReferencedIdCount() const
{
    std::istringstream ids(m_owner->Record().constraints[m_index].components);
    std::string id;
    std::size_t count = 0;
    while (std::getline(ids, id, ','))
        if (!id.empty())
            ++count;
    return count;
}

DisplayedConstraint::DisplayedConstraint(BasePart* owner, Constraint* constraint)
    : m_owner(owner), m_constraint(constraint)
{
}
Constraint* DisplayedConstraint::GetConstraint() const
{
    return m_constraint;
}
BasePart* DisplayedConstraint::GetConstraintPart() const
{
    return m_owner;
}
BasePart* DisplayedConstraint::OwningPart()
{
    return m_owner;
}

} // namespace Positioning

namespace Annotations
{

Pmi::Pmi(BasePart* owner, std::size_t index) : m_owner(owner), m_index(index) {}
NXString Pmi::PmiType() const
{
    return NXString(m_owner->Record().pmis[m_index].type);
}
BasePart* Pmi::OwningPart()
{
    return m_owner;
}

} // namespace Annotations

namespace Motion
{

MotionObject::MotionObject(BasePart* owner, const std::string& name, Assemblies::Component* owningComponent)
    : m_owner(owner), m_component(owningComponent)
{
    SetName(NXString(name));
}
BasePart* MotionObject::OwningPart()
{
    return m_owner;
}
Assemblies::Component* MotionObject::OwningComponent() const
{
    return m_component;
}

LinkBuilder* LinkCollection::CreateLinkBuilder(MotionObject* link)
{
    for (std::size_t i = 0; i < m_links.size(); ++i)
    {
        if (m_links[i] == link)
        {
            auto* builder = new LinkBuilder();
            builder->m_geometries.m_items = m_geometries[i];
            return builder;
        }
    }
    return nullptr;
}

} // namespace Motion
} // namespace NXOpen

namespace nxsim
{

AnnotationContent::AnnotationContent(NXOpen::BasePart* owner)
{
    for (std::size_t i = 0; i < owner->Record().constraints.size(); ++i)
    {
        m_constraints.push_back(std::make_unique<NXOpen::Positioning::Constraint>(owner, i));
        m_displayedObjects.push_back(
            std::make_unique<NXOpen::Positioning::DisplayedConstraint>(owner, m_constraints.back().get()));
        m_displayed.Add(m_displayedObjects.back().get());
    }
    for (std::size_t i = 0; i < owner->Record().pmis.size(); ++i)
    {
        m_pmiObjects.push_back(std::make_unique<NXOpen::Annotations::Pmi>(owner, i));
        m_pmiManager.m_pmis.Add(m_pmiObjects.back().get());
    }
    const PartRecord& record = owner->Record();
    m_hasMotion = !record.motionSolutions.empty() || !record.motionLinks.empty();
    for (const MotionSolutionRecord& solution : record.motionSolutions)
    {
        m_motionObjects.push_back(std::make_unique<NXOpen::Motion::MotionObject>(owner, solution.name));
        m_motionManager.m_solutions.m_solutions.push_back(m_motionObjects.back().get());
    }
    NXOpen::Assemblies::ComponentAssembly* assembly = owner->ComponentAssembly();
    NXOpen::Assemblies::Component* root = assembly != nullptr ? assembly->RootComponent() : nullptr;
    for (const MotionLinkRecord& link : record.motionLinks)
    {
        m_motionObjects.push_back(std::make_unique<NXOpen::Motion::MotionObject>(owner, link.name));
        m_motionManager.m_links.m_links.push_back(m_motionObjects.back().get());
        std::vector<NXOpen::Motion::MotionObject*> geometries;
        std::istringstream items(link.geometries);
        std::string item;
        while (std::getline(items, item, ','))
        {
            const std::size_t at = item.find('@');
            NXOpen::Assemblies::Component* component = nullptr;
            if (at != std::string::npos && root != nullptr)
            {
                for (NXOpen::Assemblies::Component* child : root->GetChildren())
                {
                    if (child->Record() != nullptr && child->Record()->id == item.substr(at + 1))
                        component = child;
                }
            }
            m_motionObjects.push_back(
                std::make_unique<NXOpen::Motion::MotionObject>(owner, item.substr(0, at), component));
            geometries.push_back(m_motionObjects.back().get());
        }
        m_motionManager.m_links.m_geometries.push_back(geometries);
    }
}

AnnotationContent& AnnotationsOf(NXOpen::BasePart* part)
{
    PartRecord& record = part->Record();
    if (!record.live.annotations)
    {
        record.live.annotations = std::make_shared<AnnotationContent>(part);
    }
    return *record.live.annotations;
}

} // namespace nxsim
