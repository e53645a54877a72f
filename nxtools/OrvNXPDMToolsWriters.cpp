// Writing PDM attributes onto NX parts and components: only when something
// would change, so that unchanged parts are not saved again.

#include <memory>
#include <map>
#include <string>
#include <string_view>

#include "run/OrvRunState.h"
#include "asm/AsmNode.h"
#include "asm/OrvMetaAttribute.h"
#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxtools/OrvNXObjectUtils.h"
#include "nxtools/OrvNXPDMTools.h"
#include "run/OrvQuorelStats.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXPart.h"
#include "options/OrvOptionValue.h"

namespace
{
// The attribute names "QuorelOmitAttrSynch" lists, read again only after an
// option changed: asked for every attribute of every part and component.
bool OmittedBySynchList(const std::string& name)
{
    static unsigned generation = 0;
    static std::map<std::string, std::string> names;
    if (generation != OrvOptionGeneration::Current())
    {
        names = OrvStringTools::TokenizeToSet(OrvOpt::QuorelOmitAttrSynch(), "; ", 1);
        generation = OrvOptionGeneration::Current();
    }
    return names.count(name) != 0;
}

bool Omitted(std::string_view qualifiedName)
{
    // Asked for every part: the switch name is built in one buffer.
    static std::string switchName;
    switchName.assign("Omit").append(qualifiedName);
    if (OrvSystemTools::TestSwitchIsSetTo(switchName) == 0)
        return false;
    OrvQuorel::Print("Omitting " + std::string(qualifiedName));
    return true;
}

// The current value of an attribute without a reader of its own, in UTF-8.
std::string PlainValue(ORVNXObject* object, const std::string& name)
{
    std::string value;
    OrvPropertyLockInfo fresh;
    if (OrvNXObjectUtils::GetProperty(object, name, value, 0, fresh) != 1)
        value.clear();
    return value;
}

bool IsMasterAttribute(const std::string& name)
{
    return name == "PARTNUMBER" || name == "NOMENCLATURE" || name == "REVISION";
}

// A component's own master attribute, read as the part readers read them: an
// unset one reads as the wrapper's unset text, so that writing an empty value
// onto a component that lacks the attribute is a change.
std::string ComponentMasterValue(ORVNXObject* component, const std::string& name)
{
    return component->GetAttributeAsString(name);
}

// The current value as the readers of the master attributes give it, in
// UTF-8.
std::string CurrentValue(ORVNXObject* object, const std::string& name)
{
    // Asked for every attribute written: the object's kind is asked only for
    // the names that have a reader of their own.
    const bool componentName = name == "TZR_INSTANCENAME" || name == "EFFECTIVE_PART_NUMBER";
    auto* component = componentName ? dynamic_cast<ORVNXComponent*>(object) : nullptr;
    if (component != nullptr && name == "TZR_INSTANCENAME")
        return OrvNXPDMTools::GetCompInstanceName(component);
    if (component != nullptr && name == "EFFECTIVE_PART_NUMBER")
        return OrvNXPDMTools::GetCompEffectivePartNumber(component);
    auto* part = componentName ? nullptr : dynamic_cast<ORVNXPart*>(object);
    if (part != nullptr)
    {
        std::string label;
        if (name == "PARTNUMBER")
            return OrvNXPDMTools::GetPartNumber(part, 0, label);
        if (name == "NOMENCLATURE")
            return OrvNXPDMTools::GetNomenclature(part, 0);
        if (name == "REVISION")
            return OrvNXPDMTools::GetRevision(part, 0);
        if (name == "TORQUE")
            return OrvNXPDMTools::GetTorque(part);
    }
    else if (IsMasterAttribute(name) && dynamic_cast<ORVNXComponent*>(object) != nullptr)
        return ComponentMasterValue(object, name);
    return PlainValue(object, name);
}

// Writes the value when it differs from the current one (read by
// readCurrent, as CurrentValue would) or the lock must change.
template <typename ReadCurrent>
int SetIfDue(ORVNXObject* object, const std::string& name, const std::string& value, const std::string& category,
             int encoding, ORV_VALUE_TYPE valueType, ReadCurrent readCurrent)
{
    const char* const qualified = "OrvNXPDMTools::SetMetaAttribute";
    if (OmittedBySynchList(name))
    {
        OrvQuorel::Print("Omit to set the attribute >" + name + "< (as per option OmitAttrSynch)");
        return 0;
    }
    if (object == nullptr)
    {
        OrvQuorel::Abort(std::string("Internal error (II) in ") + qualified, 1);
        return 0;
    }

    // Compared in NX's own encoding, so that a Latin-1 text that NX already
    // holds is not written again on every run.
    const auto current = readCurrent();
    // Asked for every attribute of every component: a UTF-8 value is compared
    // as it is, not copied first.
    const std::string converted = encoding == 1 ? OrvStringTools::ConvertToUTF8(value) : std::string();
    const std::string& newValue = encoding == 1 ? converted : value;
    OrvPropertyLockInfo info;
    OrvNXPDMTools::GetAttrLockInfo(info, name);
    const int locked = object->GetAttributeLock(name.c_str()) == ORV_ATTR_LOCK_VAL_LOCKED ? 1 : 0;
    bool due = current != newValue || info.lock != locked;
    if (!due && !category.empty())
    {
        OrvQuorel::DebugOutput(qualified,
                               "Property >" + name + "< has category >" + category + "<, enforce the update");
        due = true;
    }
    if (!due)
        return 0;
    if (encoding != 1 && encoding != 2)
    {
        OrvQuorel::Abort(std::string("Internal error in ") + qualified, 1);
        return 0;
    }
    const std::string writtenName = encoding == 1 ? OrvStringTools::ConvertToUTF8(name) : name;
    info.category = encoding == 1 ? OrvStringTools::ConvertToUTF8(category) : category;
    if (OrvNXObjectUtils::SetProperty(object, writtenName, newValue, info, valueType) == -4711)
    {
        OrvQuorel::Output("Something went wrong writing the attribute " + name + " for >" +
                              OrvNXObjectUtils::GetCharacteristicName(object) + "|" + std::to_string(object->GetTag()) +
                              "<",
                          "", ORV_OUT_WARNING);
        // A failed write is no change: callers must not count it as done.
        return -1;
    }
    return 1;
}

// The fixed master attributes are plain texts without a category; their
// setters know the object's kind and so the reader of the current value.
template <typename ReadCurrent>
int SetFixed(ORVNXObject* object, const std::string& name, const std::string& value, int encoding,
             ReadCurrent readCurrent)
{
    return SetIfDue(object, name, value, "", encoding, ORV_VALUE_TYPE_STRING, readCurrent);
}

int SetFixedPlain(ORVNXObject* object, const std::string& name, const std::string& value, int encoding)
{
    return SetFixed(object, name, value, encoding, [&] { return PlainValue(object, name); });
}
} // namespace

int OrvNXPDMTools::SetMetaAttribute(ORVNXObject* object, const std::string& name, const std::string& value,
                                    const std::string& category, int encoding, ORV_VALUE_TYPE valueType)
{
    return SetIfDue(object, name, value, category, encoding, valueType, [&] { return CurrentValue(object, name); });
}

int OrvNXPDMTools::SetPartNumber(ORVNXPart* part, const std::string& value, int encoding)
{
    if (Omitted("OrvNXPDMTools::SetPartNumber"))
        return 0;
    std::string label;
    return SetFixed(part, "PARTNUMBER", value, encoding, [&] { return GetPartNumber(part, 0, label); });
}

int OrvNXPDMTools::SetNomenclature(ORVNXPart* part, const std::string& value, int encoding)
{
    if (Omitted("OrvNXPDMTools::SetNomenclature"))
        return 0;
    return SetFixed(part, "NOMENCLATURE", value, encoding, [&] { return GetNomenclature(part, 0); });
}

int OrvNXPDMTools::SetNomenclatureEn(ORVNXPart* part, const std::string& value, int encoding)
{
    return Omitted("OrvNXPDMTools::SetNomenclatureEn") ? 0 : SetFixedPlain(part, "NOMENCLATURE_EN", value, encoding);
}

int OrvNXPDMTools::SetRevision(ORVNXPart* part, const std::string& value, int encoding)
{
    if (Omitted("OrvNXPDMTools::SetRevision"))
        return 0;
    return SetFixed(part, "REVISION", value, encoding, [&] { return GetRevision(part, 0); });
}

int OrvNXPDMTools::SetTorque(ORVNXPart* part, const std::string& value, int encoding)
{
    if (Omitted("OrvNXPDMTools::SetTorque"))
        return 0;
    return SetFixed(part, "TORQUE", value, encoding, [&] { return GetTorque(part); });
}

int OrvNXPDMTools::SetCompPartNumber(ORVNXComponent* component, const std::string& value, int encoding)
{
    return SetFixed(component, "PARTNUMBER", value, encoding,
                    [&] { return ComponentMasterValue(component, "PARTNUMBER"); });
}

int OrvNXPDMTools::SetCompNomenclature(ORVNXComponent* component, const std::string& value, int encoding)
{
    return SetFixed(component, "NOMENCLATURE", value, encoding,
                    [&] { return ComponentMasterValue(component, "NOMENCLATURE"); });
}

int OrvNXPDMTools::SetCompRevision(ORVNXComponent* component, const std::string& value, int encoding)
{
    return SetFixed(component, "REVISION", value, encoding,
                    [&] { return ComponentMasterValue(component, "REVISION"); });
}

int OrvNXPDMTools::SetCompInstanceName(ORVNXComponent* component, const std::string& value, int encoding)
{
    // Written for every placed link: the names too long to be held inline are made once.
    static const std::string name = "TZR_INSTANCENAME";
    // Compared where the instance keeps it: a name is made only for a too long one.
    std::string made;
    return SetFixed(component, name, value, encoding, [&] { return GetCompInstanceNameView(component, made); });
}

int OrvNXPDMTools::SetCompEffectivePartNumber(ORVNXComponent* component, const std::string& value, int encoding)
{
    static const std::string name = "EFFECTIVE_PART_NUMBER";
    return SetFixed(component, name, value, encoding, [&] { return GetCompEffectivePartNumber(component); });
}

int OrvNXPDMTools::SetCompTransient(ORVNXComponent* component, const std::string& value, int encoding)
{
    return SetFixedPlain(component, "TZR_TRANSIENT", value, encoding);
}

int OrvNXPDMTools::SetMirrorSource(ORVNXPart* part, const std::string& value, int /*unused*/)
{
    if (part != nullptr)
        part->SetPseudoAttribute("NX Mirror Source", value.c_str());
    return 1;
}

int OrvNXPDMTools::SetCatalogAttributes(ORVNXPart* part, AsmNode* node)
{
    if (Omitted("OrvNXPDMTools::SetCatalogAttributes"))
        return 0;
    if (OrvRunState::GetCustMode() != 1 &&
        OrvSystemTools::TestSwitchIsSetTo("OrvNXPDMTools::SetCatalogAttributes") == 0)
        return 0;
    if (part == nullptr || node == nullptr)
        return 0;
    int count = 0;
    const auto add = [&count](int result) { count += result > 0 ? result : 0; };
    // Asked for every part: the names are made once.
    if (OrvOpt::QuorelQlnExport())
    {
        const std::string handle = node->GetGenAttr("AsmNodeGenAttr_ObjectHandle");
        if (handle.empty())
            return 0;
        add(SetMetaAttribute(part, "TZR_Catalog_Document", "Catalog", "", 2, ORV_VALUE_TYPE_STRING));
        add(SetMetaAttribute(part, "TZR_Catalog_Partnumber", node->GetProductIdentifier(), "", 2,
                             ORV_VALUE_TYPE_STRING));
        add(SetMetaAttribute(part, "TZR_Catalog_ObjHandle", handle, "", 2, ORV_VALUE_TYPE_STRING));
        return count;
    }
    static const std::string kNames[] = {"TZR_Catalog_Document", "TZR_Catalog_Partnumber", "TZR_Catalog_ObjHandle"};
    for (const std::string& name : kNames)
        if (OrvNXObjectUtils::CleanupProperty(part, name) == 1)
            ++count;
    return count;
}

int OrvNXPDMTools::SetMetaAttributes(ORVNXPart* part, AsmNode* node)
{
    const char* const qualified = "OrvNXPDMTools::SetMetaAttributes";
    if (Omitted(qualified) || part == nullptr || node == nullptr)
        return 0;
    const auto attributes = node->GetMetaAttributes();
    if (attributes.empty())
        return 0;
    const std::string subject = "setting parameters on >" + node->GetExternalName() + "<";
    OrvQuorel::DebugOutput(qualified, "Start    " + subject);
    int count = 0;
    for (const auto& [key, attribute] : attributes)
    {
        if (!attribute)
            continue;
        const std::string plainName = attribute->GetPlainName();
        if (plainName == "ORV_TC_UID")
            continue;
        const std::string tag = OrvStringTools::FillUp(">" + plainName + "<", 30, false, ' ');
        if (attribute->IsDeletionRequest())
        {
            const int result = OrvNXObjectUtils::CleanupProperty(part, plainName);
            if (result == 1)
            {
                OrvQuorelStats::AddStats(GetFullPath(part), QUOR_STATS_ATTR_CHANGED);
                ++count;
            }
            else if (result == -2)
                OrvQuorel::DebugOutput(qualified, "No need to delete (non-present or 'omit'-) property " + tag);
            else
                OrvQuorel::PrintSevereWarning("Failed to delete property " + tag);
            continue;
        }
        // A meta attribute without a category of its own carries a placeholder
        // text; it must not force a write on every run.
        const std::string category = attribute->GetCategory() == "<No Category>" ? "" : attribute->GetCategory();
        const int result = SetMetaAttribute(part, attribute->GetName(), attribute->GetStringValue(), category,
                                            attribute->GetEncoding() == 2 ? 2 : 1,
                                            static_cast<ORV_VALUE_TYPE>(attribute->GetValueType()));
        count += result > 0 ? result : 0;
    }
    OrvQuorel::DebugOutput(qualified, "Finished " + subject);
    return count;
}
