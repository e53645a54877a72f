#pragma once
// Assembly constraints displayed in a part, its PMI objects and its motion data,
// built from the part's "cst", "pmi", "msol" and "mlink" records at first use.

#include <cstddef>
#include <memory>
#include <vector>

#include "nxsim/NXObject.h"

namespace NXOpen
{
class BasePart;
namespace Assemblies
{
class Component;
}

namespace Positioning
{
class Constraint;

// One reference of a constraint: an entry of the record's id list. "*" is a
// reference NX lists as null, "?" before an id one without geometry; an id
// that names no first-level component of the owner has no movable object.
class ConstraintReference
{
public:
    explicit ConstraintReference(Constraint* constraint) : m_constraint(constraint) {}
    // The constraint itself stands in for the referenced geometry; null without one.
    NXObject* GetGeometry() const;
    Assemblies::Component* GetMovableObject() const { return m_movable; }

private:
    friend class Constraint;
    Constraint* m_constraint;
    bool m_hasGeometry = true;
    Assemblies::Component* m_movable = nullptr;
};

class Constraint : public NXObject
{
public:
    enum Type
    {
        TypeUndefined,
        TypeTouch,
        TypeConcentric,
        TypeFix,
        TypeDistance,
        TypeParallel,
        TypePerpendicular,
        TypeCenter12,
        TypeCenter22,
        TypeAngle,
        TypeFit,
        TypeBond,
        TypeOrientAngle,
        TypeSplineData,
        TypeSplineLength,
        TypeLinearPattern,
        TypeCircularPattern,
        TypeLinear2dPattern,
        TypeRadiantPattern
    };
    enum SolverStatus
    {
        SolverStatusNewlyCreated,
        SolverStatusSuppressed,
        SolverStatusOutOfDate,
        SolverStatusOverConstrained,
        SolverStatusNotConsistentDims,
        SolverStatusNotConsistentOther,
        SolverStatusNotConsistentUnknown,
        SolverStatusBetweenFixed,
        SolverStatusNotSolved,
        SolverStatusSolved,
        SolverStatusCannotSolve,
        SolverStatusDelayed,
        SolverStatusIgnoredInArrangement,
        SolverStatusInternallyInconsistent,
        SolverStatusUnloadedGeometry,
        SolverStatusPendingConvertedMc
    };

    Constraint(BasePart* owner, std::size_t index);
    ~Constraint() override;
    // The record's type field: a type name (any case) or a number; 99 for any other word.
    // The three reads below throw NXException under the fault "cst-read-throws".
    Type ConstraintType() const;
    // The record's status field: a status name (any case) or a number; 99 for any other word.
    SolverStatus GetConstraintStatus() const;
    // One reference per entry of the record's id list, in its order; owned by the constraint.
    std::vector<ConstraintReference*> GetReferences();
    bool Suppressed() const;
    // Suppresses or unsuppresses the constraint; throws NXException when the
    // fault script refuses it for the owner's file ("cst-suppress-refuses").
    void SetSuppressed(bool suppressed);
    // Removed from the part: no longer displayed, not written on save.
    void MarkDeleted();
    bool IsDeleted() const;
    BasePart* OwningPart() override;

private:
    void ThrowOnReadFault() const;
    BasePart* m_owner;
    std::size_t m_index;
    std::vector<std::unique_ptr<ConstraintReference>> m_references;
};

class DisplayedConstraint : public NXObject
{
public:
    DisplayedConstraint(BasePart* owner, Constraint* constraint);
    Constraint* GetConstraint() const;
    BasePart* GetConstraintPart() const;
    BasePart* OwningPart() override;

private:
    BasePart* m_owner;
    Constraint* m_constraint;
};

class DisplayedConstraintCollection
{
public:
    typedef std::vector<DisplayedConstraint*>::const_iterator iterator;
    iterator begin() const { return m_items.begin(); }
    iterator end() const { return m_items.end(); }
    void Add(DisplayedConstraint* item) { m_items.push_back(item); }
    void Remove(const Constraint* constraint);

private:
    std::vector<DisplayedConstraint*> m_items;
};

} // namespace Positioning

namespace Annotations
{

class Pmi : public NXObject
{
public:
    Pmi(BasePart* owner, std::size_t index);
    NXString PmiType() const;
    BasePart* OwningPart() override;

private:
    BasePart* m_owner;
    std::size_t m_index;
};

class PmiCollection
{
public:
    typedef std::vector<Pmi*>::const_iterator iterator;
    iterator begin() const { return m_items.begin(); }
    iterator end() const { return m_items.end(); }
    void Add(Pmi* item) { m_items.push_back(item); }

private:
    std::vector<Pmi*> m_items;
};

class PmiManager
{
public:
    PmiCollection* Pmis() { return &m_pmis; }
    PmiCollection m_pmis;
};

} // namespace Annotations

namespace Motion
{

// A motion solution, a motion link or a geometry object of a link: named objects of the part.
class MotionObject : public NXObject
{
public:
    MotionObject(BasePart* owner, const std::string& name, Assemblies::Component* owningComponent = nullptr);
    BasePart* OwningPart() override;
    // The component the geometry belongs to; null for the part's own geometry.
    Assemblies::Component* OwningComponent() const;

private:
    BasePart* m_owner;
    Assemblies::Component* m_component;
};

class SelectNXObjectList
{
public:
    std::vector<MotionObject*> GetArray() const { return m_items; }
    std::vector<MotionObject*> m_items;
};

class LinkBuilder
{
public:
    SelectNXObjectList* Geometries() { return &m_geometries; }
    SelectNXObjectList m_geometries;
};

class LinkCollection
{
public:
    typedef std::vector<MotionObject*>::const_iterator iterator;
    iterator begin() const { return m_links.begin(); }
    iterator end() const { return m_links.end(); }
    // The caller owns the builder.
    LinkBuilder* CreateLinkBuilder(MotionObject* link);
    std::vector<MotionObject*> m_links;
    std::vector<std::vector<MotionObject*>> m_geometries; // parallel to m_links
};

class MotionSolutionCollection
{
public:
    typedef std::vector<MotionObject*>::const_iterator iterator;
    iterator begin() const { return m_solutions.begin(); }
    iterator end() const { return m_solutions.end(); }
    std::vector<MotionObject*> m_solutions;
};

class MotionManager
{
public:
    MotionSolutionCollection* MotionSolutions() { return &m_solutions; }
    LinkCollection* Links() { return &m_links; }
    MotionSolutionCollection m_solutions;
    LinkCollection m_links;
};

} // namespace Motion
} // namespace NXOpen

namespace nxsim
{

class AnnotationContent
{
public:
    explicit AnnotationContent(NXOpen::BasePart* owner);
    NXOpen::Positioning::DisplayedConstraintCollection* DisplayedConstraints() { return &m_displayed; }
    NXOpen::Annotations::PmiManager* PmiManager() { return &m_pmiManager; }
    // Null for a part without motion records.
    NXOpen::Motion::MotionManager* MotionManager() { return m_hasMotion ? &m_motionManager : nullptr; }

private:
    std::vector<std::unique_ptr<NXOpen::Positioning::Constraint>> m_constraints;
    std::vector<std::unique_ptr<NXOpen::Positioning::DisplayedConstraint>> m_displayedObjects;
    std::vector<std::unique_ptr<NXOpen::Annotations::Pmi>> m_pmiObjects;
    NXOpen::Positioning::DisplayedConstraintCollection m_displayed;
    NXOpen::Annotations::PmiManager m_pmiManager;
    std::vector<std::unique_ptr<NXOpen::Motion::MotionObject>> m_motionObjects;
    NXOpen::Motion::MotionManager m_motionManager;
    bool m_hasMotion = false;
};

AnnotationContent& AnnotationsOf(NXOpen::BasePart* part);

} // namespace nxsim
