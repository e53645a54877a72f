/*
 * Renders an entity as text lines for the log and checks it for basic consistency. Dump gathers
 * its lines first, with CategoryLine and AttrLine supplying the parts, and only then picks the
 * output they go to. Validate runs its checks when a test switch asks for them and calls Dump on
 * an entity that fails. That switch is read on first need and kept in the registry, where
 * ShowsAllAttributes and Validate both look it up. The remaining methods pass messages on, list
 * contained files in one attribute and copy attributes to an XML entity.
 */
#include "qln/OrvQLNEntity.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iterator>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/log/OrvLog.h"
#include "base/log/OrvLogContext.h"
#include "base/log/OrvProcessorInfo.h"
#include "base/log/OrvQuorel.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/strings/OrvBufferedStreamWriter.h"
#include "base/strings/OrvHooks.h"
#include "base/strings/OrvNoCaseString.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvFilePort.h"
#include "base/system/OrvMemoryPort.h"
#include "base/system/OrvSystemTools.h"
#include "formats/xml/OrvComparator.h"
#include "formats/xml/OrvXMLEntity.h"
#include "options/OrvOption.h"
#include "options/OrvOptionB.h"
#include "options/OrvOptionList.h"
#include "options/OrvOptionListItf.h"
#include "qln/OrvQLNArena.h"
#include "qln/OrvQLNEntityGrid.h"
#include "qln/OrvQLNEntityRegistry.h"
#include "qln/OrvQLNEntityTables.h"
#include "qln/OrvQLNExportUtils.h"
#include "qln/OrvQLNFile.h"
#include "qln/OrvQLNIdTable.h"
#include "qln/OrvQLNRegistryPause.h"
#include "qln/OrvQLNRunModes.h"
#include "qln/OrvQLNTypeUtils.h"

using namespace OrvQLNEntityTables;

// ---- Dump and validation ---------------------------------------------------

std::string OrvQLNEntity::AttrLine(const std::string& name, bool indented) const
{
    // The name has to belong to an attribute of this entity, because the result is dereferenced
    // without a test. Dump meets this by taking its names from the entity's own attributes.
    const Attribute& attribute = *FindAttr(name);
    // The number in brackets is the attribute's position in mAttributes, got from the distance
    // between the two pointers. The eighth attribute is shown as [#007].
    std::string line = OrvStringTools::FillUp(name, 20, false, ' ') + " [#" +
                       OrvStringTools::FillUp(std::to_string(&attribute - mAttributes.data()), 3, true, '0') + "] = >" +
                       attribute.Str() + "< ";
    switch (GetAttrValType(name))
    {
    case ORV_QLN_ATTR_VAL_PLAIN: break;
    case ORV_QLN_ATTR_VAL_LIST: line += "[LIST]"; break;
    case ORV_QLN_ATTR_VAL_MATRIX: line += "[MTRX]"; break;
    default: line += "[Unknown attrvaltype]"; break;
    }
    line += " ";
    line += IsAttrActive(name) != 0 ? "" : "[INACTIVE]";
    if (indented)
        line += " ";
    std::string tag;
    const auto encoding = static_cast<OrvQLNAttrEncoding>(attribute.encoding);
    if (encoding == ORV_QLN_ATTR_ENCODING_ISO8859)
        tag = "[ISO8859]";
    if (encoding == ORV_QLN_ATTR_ENCODING_UNDEFINED)
        tag = "[UNDEF Encoding]";
    // The encoding tag gets what is left of 80 columns: a line of 65 characters leaves 15. A long
    // value can push the line past 80, and the width is then held at 0 rather than going negative.
    const int width = 80 - static_cast<int>(line.size());
    return line + OrvStringTools::FillUp(tag, width > 0 ? width : 0, true, ' ');
}

// The node flags are tested first, so an entity that carries both a node flag and the relation
// flag is described as a node. Several node flags are listed together: version and file give
// "Entity is a node (version file )".
std::string OrvQLNEntity::CategoryLine() const
{
    std::string category = "<unknown category>";
    std::string subcategory;
    // The four relation tests below are called through a non-const pointer, which a const method
    // can't offer without this cast.
    auto* self = const_cast<OrvQLNEntity*>(this);
    if (mIsMaster != 0 || mIsVersion != 0 || mIsFolder != 0 || mIsFile != 0)
    {
        category = "node";
        if (mIsMaster != 0)
            subcategory += "master ";
        if (mIsVersion != 0)
            subcategory += "version ";
        if (mIsFolder != 0)
            subcategory += "folder ";
        if (mIsFile != 0)
            subcategory += "file ";
    }
    else if (mIsRelation != 0)
    {
        category = "relation";
        if (self->IsFolderToFileRel() != 0)
            subcategory += "file relation ";
        if (self->IsFileToVisuFileRel() != 0)
            subcategory += "file visu relation ";
        if (self->IsKEMRel() != 0)
            subcategory += "KEM relation ";
        if (self->IsAssyRel() != 0)
            subcategory += "assy relation ";
    }
    return "Entity is a " + category + (subcategory.empty() ? std::string() : " (" + subcategory + ")");
}

// The indentation pointer selects the output as well as the margin: null sends framed lines to
// OrvQuorel, a value sends indented lines to the file log. The pattern limits only the attributes,
// and an empty one lets all of them through.
void OrvQLNEntity::Dump(const int* indentation, const std::string& attrPattern) const
{
    std::vector<std::string> lines = {"Entity Type : " + TypeName(), "Entity ID   : " + mId.Str(),
                                      "Entity Addr : " + GetAddressAsStr(), "Entity Src  : " + GetSourceAsStr()};
    if (indentation != nullptr && mOutputActivation == ORV_QLN_OUTPUT_NEVER)
        lines.push_back("Entity is NOT activated for any output");
    if (indentation != nullptr && mOutputActivation == ORV_QLN_OUTPUT_SUBPROCESS_ONLY)
        lines.push_back("Entity is activated only for subproc output");
    lines.push_back(CategoryLine());
    for (const Attribute* attribute : AttrsByName())
    {
        const std::string& name = AttrName(*attribute);
        if (!attrPattern.empty() && !OrvStringTools::IsLike(name, attrPattern))
            continue;
        lines.push_back(AttrLine(name, indentation != nullptr));
    }
    if (indentation != nullptr)
    {
        // A negative indentation counts as 0. Cast to size_t unchecked, it would ask for a huge
        // string.
        const std::string blanks(*indentation > 0 ? static_cast<size_t>(*indentation) : 0, ' ');
        for (const std::string& line : lines)
            *smpFileLog << OrvLogAlways << blanks << line << std::endl;
    }
    else
    {
        OrvQuorel::Output("-----------", "", ORV_OUT_INFO, 2);
        for (const std::string& line : lines)
            OrvQuorel::Output(line, "", ORV_OUT_INFO, 2);
        OrvQuorel::Output("-----------", "", ORV_OUT_INFO, 2);
    }
    // The shadow copy is dumped by the same method with an empty pattern, so all its attributes
    // appear even when the caller filtered those of the entity itself.
    if (const OrvQLNEntity* shadow = GetShadowCopy())
    {
        OrvQuorel::Output("**** Shadow copy **** :", "", ORV_OUT_INFO, 2);
        shadow->Dump(indentation, "");
    }
}

void OrvQLNEntity::DumpEntityList(const std::string& prefix, OrvQLNEntityList list)
{
    for (OrvQLNEntity* entity : list)
    {
        if (entity == nullptr)
            continue;
        OrvQuorel::Print(prefix + " ID = >" + entity->GetPrefixedId() + "< TYPE = >" + entity->GetClass() + "<", "",
                         ORV_OUT_INFO, 1);
    }
}

bool OrvQLNEntity::ShowsAllAttributes() const
{
    EntityRegistry& registry = Registry();
    // The value -1 means that the switch has not been read yet. The answer is then stored as 0 or
    // 1, so later calls skip the lookup and don't notice a change of the switch.
    if (registry.validate == -1)
        registry.validate = TestSwitch("OrvQLNEntity_Do_Validate") ? 1 : 0;
    return mDebugLevel != 0 || registry.attrAccessTrace > 0 || registry.validate != 0;
}

// Returns 1 for a valid entity and 0 for a failed one. With the switch off it returns 1 without
// checking anything, so a 1 alone doesn't prove that the entity was looked at.
int OrvQLNEntity::Validate() const
{
    EntityRegistry& registry = Registry();
    if (registry.validate == -1)
        registry.validate = TestSwitch("OrvQLNEntity_Do_Validate") ? 1 : 0;
    if (registry.validate == 0)
        return 1;
    // Failures are collected rather than returned at once, so that one call reports each problem
    // and dumps the entity a single time.
    bool failed = false;
    if (mId.View().empty() || mId.View() == kPlaceholderView)
    {
        OrvQuorel::Output("Invalid qln entity ID : " + mId.Str(), "", ORV_OUT_WARNING, 1);
        failed = true;
    }
    if (TypeName().empty() || TypeName() == "<unknown qln entity type>")
    {
        OrvQuorel::Output("Invalid qln entity type : " + TypeName(), "", ORV_OUT_WARNING, 1);
        failed = true;
    }
    if (OrvQLNTypeUtils::GetRegistrationChecks() != 0)
    {
        // Each flag is compared with 0 before adding, so it counts once whatever its value. Master
        // and version together give 2 and fail. A sole mIsNode gives 0 but still makes the entity
        // a node, which rules out the relation flag.
        const int nodes = (mIsMaster != 0) + (mIsVersion != 0) + (mIsFolder != 0) + (mIsFile != 0);
        const bool node = nodes > 0 || mIsNode != 0;
        if (nodes > 1 || (node && mIsRelation != 0))
        {
            OrvQuorel::Output("Invalid qln entity (type inconsistency)", "", ORV_OUT_WARNING, 1);
            failed = true;
        }
    }
    if (failed)
        Dump(nullptr, "");
    return failed ? 0 : 1;
}

// ---- Messages ----------------------------------------------------------------

void OrvQLNEntity::Trace(const char* context, const std::string& text) const
{
    OrvQuorel::DebugOutput(context, text);
}

void OrvQLNEntity::Warn(const std::string& text) const
{
    OrvQuorel::Output(text, "", ORV_OUT_WARNING);
}

// Writes the names in quotes into one attribute, each after the first on a new line behind 18
// blanks. Values from an earlier call are dropped with a warning, not extended. An empty list
// therefore leaves an existing attribute empty.
void OrvQLNEntity::AddContainedFiles(const std::list<std::string>& names)
{
    const std::string attribute = "Containedfiles";
    if (HasAttr(attribute))
    {
        OrvHooks::Line(ORV_OUT_SEVERE_WARNING,
                       "Attribute >" + attribute + "< already exists in qln entity >" + GetPrefixedId() + "<");
        SetAttrVal(attribute, "", ORV_QLN_ATTR_ENCODING_UTF8);
    }
    for (const auto& name : names)
    {
        // The value is read again in each round because its being empty is what marks the first
        // name, which gets no separator.
        const std::string current = GetOptAttrVal(attribute);
        const std::string separator = current.empty() ? "" : "\n" + std::string(18, ' ');
        ConcatAttrVal(attribute, separator + "\"" + name + "\"");
        SetAttrEncoding(attribute, ORV_QLN_ATTR_ENCODING_ISO8859);
    }
}

void OrvQLNEntity::CopyAttributesTo(OrvXMLEntity& xml) const
{
    // Only name and value are handed over; the encoding kept with each attribute is not passed
    // along.
    for (const auto& [name, value] : GetAttributes())
        xml.SetAttr(name, value);
}
