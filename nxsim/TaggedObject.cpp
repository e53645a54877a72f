/*
 * Hands out tags from the simulator's running counter and keeps its table of live objects:
 * construction enters an object, destruction removes it, so looking up a dead tag gives null.
 */
#include "nxsim/TaggedObject.h"

#include "nxsim/Simulator.h"

namespace NXOpen
{

TaggedObject::TaggedObject() : m_tag(nxsim::Simulator::Get().nextTag++)
{
    nxsim::Simulator::Get().objects[m_tag] = this;
}

TaggedObject::~TaggedObject()
{
    nxsim::Simulator::Get().objects.erase(m_tag);
}

tag_t TaggedObject::Tag() const
{
    return m_tag;
}

TaggedObject* NXObjectManager::Get(tag_t tag)
{
    auto& objects = nxsim::Simulator::Get().objects;
    auto it = objects.find(tag);
    return it == objects.end() ? nullptr : it->second;
}

} // namespace NXOpen
