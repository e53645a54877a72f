#include "nxtools/OrvNXCSTTools.h"

#include "base/system/OrvSystemTools.h"
#include "nxwrapper/ORVNXConstraint.h"
#include "nxwrapper/ORVNXObjectList.h"
#include "nxwrapper/ORVNXPart.h"

void OrvNXCSTTools::DumpConstraints(ORVNXPart* part, int level)
{
    if (part == nullptr || OrvSystemTools::TestSwitchIsSetTo("DumpConstraints") == 0)
        return;
    // A part without NX handle gives no list: it has no constraints to show.
    ORVNXObjectList* constraints = part->GetConstraints(-1, 1);
    if (constraints == nullptr)
        return;
    for (std::uint64_t i = 0; i < constraints->Size(); ++i)
    {
        auto* constraint = static_cast<ORVNXConstraint*>(constraints->Get(i));
        constraint->OneLinerDump("", level);
        constraint->DumpReferencedComponents(level);
    }
    ORVNXObjectList::Tidy(constraints);
}
