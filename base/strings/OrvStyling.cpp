/*
 * Builds styling records from name and color and clones them.
 */
#include "base/strings/OrvStyling.h"

OrvStyling::OrvStyling(const std::string& name, COLOR color) : mColor(color), mName(name) {}

OrvStyling* OrvStyling::Clone() const
{
    return new OrvStyling(*this);
}
