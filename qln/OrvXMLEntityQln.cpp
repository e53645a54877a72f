// The XML entity's construction from a QLN entity lives with the QLN model, so
// that the XML layer stays below it.
#include "formats/xml/OrvXMLEntity.h"
#include "qln/OrvQLNEntity.h"

OrvXMLEntity::OrvXMLEntity(OrvQLNEntity* entity)
{
    Init(entity->GetPrefixedId());
    for (const auto& [name, value] : entity->GetAttributes())
        SetAttr(name, value);
}
