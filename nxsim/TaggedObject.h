#pragma once
// Base of every NX object in the stand-in: a tag, positive and unique while the
// object lives.

#include "nxsim/uf.h"

namespace NXOpen
{

class TaggedObject
{
public:
    virtual ~TaggedObject();
    tag_t Tag() const;

protected:
    TaggedObject();
    TaggedObject(const TaggedObject&) = delete;
    TaggedObject& operator=(const TaggedObject&) = delete;

private:
    tag_t m_tag;
};

// Finds the live object of a tag.
class NXObjectManager
{
public:
    static TaggedObject* Get(tag_t tag);
};

} // namespace NXOpen
