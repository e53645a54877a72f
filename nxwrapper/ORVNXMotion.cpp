/*
 * Lists the motion solutions and links of one simulation part in the log, with each link's
 * geometry and the part and component that own it. SetOwner has to supply the part first. Dump
 * only forwards to ReadFromNX, which goes from the owner's handle to its motion manager and walks
 * the collections in nested loops. Nothing read is kept, so a second call reads NX again.
 */
#include "nxwrapper/ORVNXMotion.h"

#include <memory>
#include <string>

#include "nxsim/Annotations.h"
#include "nxsim/NXOpen.h"
#include "nxwrapper/ORVNXError.h"
#include "nxwrapper/ORVNXPart.h"
#include "nxwrapper/ORVNXSysUtils.h"
#include "nxwrapper/ORVNXSysUtilsFiles.h"

ORVNXMotion::ORVNXMotion()
{
    Init();
}

ORVNXMotion::~ORVNXMotion() = default;

void ORVNXMotion::Init()
{
    m_pOwner = nullptr;
}

void ORVNXMotion::SetOwner(ORVNXPart* owner)
{
    m_pOwner = owner;
}

ORVNXPart* ORVNXMotion::GetOwner()
{
    return m_pOwner;
}

std::string ORVNXMotion::GetOwnerName()
{
    return m_pOwner ? m_pOwner->ShortCharacteristicName() : "<NULL>";
}

void ORVNXMotion::Dump(int /*indent*/)
{
    ReadFromNX();
}

// Returns 1 only where there is no owner or no motion manager. A part of another type is a normal
// case: it gives 0 and logs nothing.
int ORVNXMotion::ReadFromNX()
{
    if (!m_pOwner)
    {
        ORVNXSysUtils_LogInternalError("ORVNXMotion::ReadFromNX", __LINE__, __FILE__, "NULL ptr");
        return 1;
    }
    if (!m_pOwner->IsTypeOf(ORV_NXPART_TYPE_KIN))
        return 0;
    auto* part = static_cast<NXOpen::BasePart*>(m_pOwner->GetHandle(0));
    try
    {
        // A null handle takes the same way out as a part without a manager, so both are logged as
        // a missing MotionManager.
        NXOpen::Motion::MotionManager* manager = part ? part->MotionManager() : nullptr;
        if (!manager)
        {
            ORVNXSysUtils_LogInfoAlways("No MotionManager in >" + GetOwnerName() + "<");
            return 1;
        }
        if (NXOpen::Motion::MotionSolutionCollection* solutions = manager->MotionSolutions())
        {
            int number = 0;
            for (NXOpen::Motion::MotionObject* solution : *solutions)
                ORVNXSysUtils_LogInfoAlways("pMotionSolution #" + std::to_string(++number) + " >" +
                                            solution->Name().str() + "<");
        }
        if (NXOpen::Motion::LinkCollection* links = manager->Links())
        {
            int number = 0;
            for (NXOpen::Motion::MotionObject* link : *links)
            {
                ORVNXSysUtils_LogInfoAlways("---------");
                ORVNXSysUtils_LogInfoAlways("Link #" + std::to_string(++number) + " >" + link->Name().str() + "<");
                // The unique_ptr deletes the builder at the end of each round, also when the
                // continue below skips a link without geometry.
                std::unique_ptr<NXOpen::Motion::LinkBuilder> builder(links->CreateLinkBuilder(link));
                NXOpen::Motion::SelectNXObjectList* geometries = builder ? builder->Geometries() : nullptr;
                if (!geometries)
                    continue;
                int geometryNumber = 0;
                for (NXOpen::Motion::MotionObject* geometry : geometries->GetArray())
                {
                    NXOpen::BasePart* owningPart = geometry->OwningPart();
                    NXOpen::Assemblies::Component* owningComponent = geometry->OwningComponent();
                    ORVNXSysUtils_LogInfoAlways("  LinkGeo #" + std::to_string(++geometryNumber) + " NAME = >" +
                                                geometry->Name().str() + "< TAG = >" + std::to_string(geometry->Tag()) +
                                                "<");
                    ORVNXSysUtils_LogInfoAlways("      Owning part = >" +
                                                (owningPart ? owningPart->Leaf().str() : std::string("NULL")) + "<");
                    ORVNXSysUtils_LogInfoAlways(
                        "      Owning comp = >" +
                        (owningComponent ? owningComponent->DisplayName().str() : std::string("NULL")) + "<");
                }
            }
        }
    }
    catch (const NXOpen::NXException& e)
    {
        // An NXException ends the listing where it stands. Lines logged so far stay, and the
        // result is still 0.
        ORVNXException::HandleException(e, 0);
    }
    return 0;
}
