#include "nxsim/Update.h"

#include "nxsim/Annotations.h"

#include "nxsim/BasePart.h"
#include "nxsim/NXObject.h"
#include "nxsim/Simulator.h"

namespace NXOpen
{

void Update::SetUpdateLock(bool lock)
{
    m_lock = lock;
}
bool Update::UpdateLock() const
{
    return m_lock;
}
void Update::SetInterpartDelay(bool delay)
{
    m_interpartDelay = delay;
}
bool Update::InterpartDelay() const
{
    return m_interpartDelay;
}

int Update::AddToDeleteList(const std::vector<TaggedObject*>& objects)
{
    // The stand-in deletes nothing itself: objects belong to their parts.
    // A refusal is scripted with "delete-object-refuses".
    int refused = 0;
    for (TaggedObject* object : objects)
    {
        auto* nxObject = dynamic_cast<NXObject*>(object);
        std::string file =
            nxObject != nullptr && nxObject->OwningPart() != nullptr ? nxObject->OwningPart()->FullPath().str() : "*";
        if (object == nullptr || nxsim::Simulator::Get().Take("delete-object-refuses", file) != nullptr)
        {
            ++refused;
        }
        else if (auto* constraint = dynamic_cast<Positioning::Constraint*>(object))
        {
            // Constraints are records of their part: deleting one drops it from the file on the next save.
            constraint->MarkDeleted();
        }
    }
    return refused;
}

} // namespace NXOpen
