// The member of OrvZipTools that writes the contained files into a QLN entity.
#include "base/strings/OrvHooks.h"
#include "base/system/OrvZipTools.h"
#include "qln/OrvQLNEntity.h"

namespace
{
std::string InternalError(const char* function, int line, const std::string& detail)
{
    // The message carries this fixed file name, while the line number it is given counts in the
    // present file.
    return OrvHooks::InternalError(function, line, "OrvZipTools.cpp", detail);
}
} // namespace

void OrvZipTools::AddContainedFiles(OrvQLNEntity* entity, const std::list<std::string>& names)
{
    if (!entity)
    {
        OrvHooks::Abort(InternalError("OrvZipTools::AddContainedFiles", __LINE__, "NULL ptr"));
        return;
    }
    const std::string attribute = "Containedfiles";
    if (entity->HasAttr(attribute))
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING,
                       "Attribute >" + attribute + "< already exists in qln entity >" + entity->GetPrefixedId() + "<");
        // An existing value is emptied first, so the finished list holds the names of this call
        // and no older ones.
        entity->SetAttrVal(attribute, "", ORV_QLN_ATTR_ENCODING_UTF8);
    }
    for (const auto& name : names)
    {
        const std::string current = entity->GetOptAttrVal(attribute);
        // The first name gets no separator; a later one starts a new line, indented by 18 blanks.
        // The names a and b thus give "a", a line break, 18 blanks and "b".
        const std::string separator = current.empty() ? "" : "\n" + std::string(18, ' ');
        entity->ConcatAttrVal(attribute, separator + "\"" + name + "\"");
        entity->SetAttrEncoding(attribute, ORV_QLN_ATTR_ENCODING_ISO8859);
    }
}
