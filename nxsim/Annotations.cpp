/*
 * Simulates the constraint, PMI and motion objects of NXOpen on top of plain part records.
 * Constraint and Pmi objects hold only their part and an index, and read the record anew on each
 * call, so record changes show at once. AnnotationsOf builds the whole set for a part on first
 * request and keeps it in the part's live data. The collections hand out raw pointers to objects
 * that AnnotationContent owns. Faults registered with the Simulator can make constraint reads and
 * suppression changes fail on purpose.
 */
#include "nxsim/Annotations.h"

#include <cstdlib>
#include <sstream>
#include <string>

#include "nxsim/BasePart.h"
#include "nxsim/ComponentAssembly.h"
#include "nxsim/NXException.h"
#include "nxsim/PartFile.h"
#include "nxsim/Simulator.h"

namespace NXOpen
{
namespace Positioning
{

namespace
{
// The position in this table is the numeric value cast to Constraint::Type, so the order must
// match that enum; "Touch" gives 1 and "Bond" gives 11.
const char* const kTypeNames[] = {"Undefined",       "Touch",           "Concentric",    "Fix",
                                  "Distance",        "Parallel",        "Perpendicular", "Center12",
                                  "Center22",        "Angle",           "Fit",           "Bond",
                                  "OrientAngle",     "SplineData",      "SplineLength",  "LinearPattern",
                                  "CircularPattern", "Linear2dPattern", "RadiantPattern"};
// Positions are cast to Constraint::SolverStatus in the same way, so "Solved" gives 9; inserting a
// name in the middle would shift every later status.
const char* const kStatusNames[] = {"NewlyCreated",
                                    "Suppressed",
                                    "OutOfDate",
                                    "OverConstrained",
                                    "NotConsistentDims",
                                    "NotConsistentOther",
                                    "NotConsistentUnknown",
                                    "BetweenFixed",
                                    "NotSolved",
                                    "Solved",
                                    "CannotSolve",
                                    "Delayed",
                                    "IgnoredInArrangement",
                                    "InternallyInconsistent",
                                    "UnloadedGeometry",
                                    "PendingConvertedMc"};

// The index of the word in the names (any case), the number it is, or 99.
template <std::size_t N> int ValueOf(const std::string& word, const char* const (&names)[N])
{
    const std::string lower = nxsim::LowerCase(word);
    for (std::size_t i = 0; i < N; ++i)
        if (nxsim::LowerCase(names[i]) == lower)
            return static_cast<int>(i);
    // A purely numeric word passes through unchecked against the table, so a record can hold a
    // value that has no name: "42" gives 42. The limit of eight digits keeps atoi within the range
    // of a 32-bit int; longer numbers end up as 99, like unknown or empty words.
    if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos && word.size() < 9)
        return std::atoi(word.c_str());
    return 99;
}
} // namespace

NXObject* ConstraintReference::GetGeometry() const
{
    // The constraint itself serves as the geometry object, so callers can tell present from absent
    // geometry by null but learn nothing about a real face or edge.
    return m_hasGeometry ? m_constraint : nullptr;
}

Constraint::Constraint(BasePart* owner, std::size_t index) : m_owner(owner), m_index(index) {}
Constraint::~Constraint() = default;
// Called first by the type, status and reference getters, so a registered fault stops them before
// they touch the record. The fault's first argument, if there is one, becomes the exception text.
void Constraint::ThrowOnReadFault() const
{
    if (const nxsim::Fault* f = nxsim::Simulator::Get().Take("cst-read-throws", m_owner->FullPath().str()))
        throw NXException(f->args.empty() ? "" : f->args[0]);
}
Constraint::Type Constraint::ConstraintType() const
{
    ThrowOnReadFault();
    return static_cast<Type>(ValueOf(m_owner->Record().constraints[m_index].type, kTypeNames));
}
Constraint::SolverStatus Constraint::GetConstraintStatus() const
{
    ThrowOnReadFault();
    // Once the simulator reports that the call limit is passed, the record's status is ignored and
    // the constraint reads as not solved.
    if (nxsim::Simulator::Get().CallsPast("cst-breaks-after", m_owner->FullPath().str()))
        return SolverStatusNotSolved;
    return static_cast<SolverStatus>(ValueOf(m_owner->Record().constraints[m_index].status, kStatusNames));
}
// Turns the record's comma-separated component ids into references, in list order. For "A,*,?B"
// the result is a reference to A with geometry, a null entry, and a reference to B without
// geometry. Empty items are skipped.
std::vector<ConstraintReference*> Constraint::GetReferences()
{
    ThrowOnReadFault();
    Assemblies::ComponentAssembly* assembly = m_owner->ComponentAssembly();
    Assemblies::Component* root = assembly != nullptr ? assembly->RootComponent() : nullptr;
    std::vector<ConstraintReference*> result;
    std::istringstream ids(m_owner->Record().constraints[m_index].components);
    std::string id;
    std::size_t n = 0;
    while (std::getline(ids, id, ','))
    {
        if (id.empty())
            continue;
        // A null entry takes up a place in the result but no slot in m_references, which is why n
        // is counted separately from the result's size.
        if (id == "*")
        {
            result.push_back(nullptr);
            continue;
        }
        // The objects stay valid for the constraint's life: entries are refreshed in place.
        if (n == m_references.size())
            m_references.push_back(std::make_unique<ConstraintReference>(this));
        ConstraintReference* reference = m_references[n++].get();
        // The "?" has to be read before it is stripped, and stripped before the search below,
        // which compares the bare id with the component records.
        reference->m_hasGeometry = id[0] != '?';
        if (id[0] == '?')
            id.erase(0, 1);
        // Reference objects are reused between calls, so the old component must be cleared;
        // otherwise an id that no longer matches a direct child of the root would keep its former
        // component.
        reference->m_movable = nullptr;
        for (Assemblies::Component* child :
             root != nullptr ? root->GetChildren() : std::vector<Assemblies::Component*>())
        {
            const nxsim::ComponentRecord* record = child->Record();
            if (record != nullptr && record->id == id)
                reference->m_movable = child;
        }
        result.push_back(reference);
    }
    return result;
}
bool Constraint::Suppressed() const
{
    return m_owner->Record().constraints[m_index].suppressed;
}
void Constraint::SetSuppressed(bool suppressed)
{
    nxsim::ConstraintRecord& record = m_owner->Record().constraints[m_index];
    // Setting the present value again returns before the fault is asked for, so it cannot be
    // refused and does not mark the part as modified.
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
    // The record is only flagged, not erased, because the other Constraint objects address their
    // records by index and would shift to the wrong ones. A second call does nothing.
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

// Only the pointer leaves the list; the DisplayedConstraint object stays owned by
// AnnotationContent, so pointers handed out earlier remain valid. The order of the rest is kept.
void DisplayedConstraintCollection::Remove(const Constraint* constraint)
{
    std::vector<DisplayedConstraint*> kept;
    for (DisplayedConstraint* item : m_items)
        if (item->GetConstraint() != constraint)
            kept.push_back(item);
    m_items.swap(kept);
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

// Finds the link by pointer identity and gives the builder the geometries stored at the same
// index. A link that is not in the collection yields null. The builder is not kept here, so
// releasing it is up to the caller.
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

// Creates the objects in record order, because the loop position becomes each object's index into
// the records. The unique_ptr vectors own the objects while the collections get raw pointers,
// which survive growth of those vectors because the objects themselves do not move.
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
            // An item "Pin@C7" becomes an object named "Pin" whose component is the root's child
            // with id "C7". Without "@" the whole item is the name and the component stays null,
            // as it does when no child matches.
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
        // Pushed even when the link lists no geometries, so that m_links and m_geometries stay
        // parallel for CreateLinkBuilder.
        m_motionManager.m_links.m_geometries.push_back(geometries);
    }
}

AnnotationContent& AnnotationsOf(NXOpen::BasePart* part)
{
    PartRecord& record = part->Record();
    if (!record.live.annotations)
    {
        // The pointer is stored only after the constructor has finished, so nothing the
        // constructor calls may come back here for the same part, or it would start building
        // again. Records added after this point get no objects from the cached set.
        record.live.annotations = std::make_shared<AnnotationContent>(part);
    }
    return *record.live.annotations;
}

} // namespace nxsim
