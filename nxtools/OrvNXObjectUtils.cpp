#include "nxtools/OrvNXObjectUtils.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "base/log/OrvQuorel.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "options/OrvOptionValue.h"

namespace
{
const int kFailed = -4711;

bool Read(ORVNXObject* object, const std::string& name, std::string& value)
{
    std::vector<char> buffer(ORVNXObject::kMaxAttrValueBuffer + 1, '\0');
    if (object->GetAttributeAsStringC(name.c_str(), buffer.data(), static_cast<int>(buffer.size())) != 1)
        return false;
    value = buffer.data();
    return true;
}

void Warn(const std::string& text)
{
    OrvQuorel::Output(text, "", ORV_OUT_WARNING);
}

std::string OmitList()
{
    return OrvOptionValue::Find("QuorelOmitAttrSynch") != nullptr
               ? OrvOptionValue::Text("QuorelOmitAttrSynch")
               : std::string("NX_MaterialMissingAssignments; NX_MaterialMultipleAssigned; ");
}
} // namespace

std::string OrvNXObjectUtils::GetCharacteristicName(ORVNXObject* object)
{
    return object != nullptr ? object->CharacteristicName() : std::string("<unknown object name>");
}

std::string OrvNXObjectUtils::GetShortCharacteristicName(ORVNXObject* object)
{
    return object != nullptr ? object->ShortCharacteristicName() : std::string("<unknown short object name>");
}

std::string OrvNXObjectUtils::GetPropertyValue(ORVNXObject* object, const std::string& name)
{
    if (object == nullptr)
        return "<PROPERTY [" + name + "] : NOT_RETRIEVABLE>";
    std::string value;
    if (object->HasAttribute(name.c_str()) == 0)
        return value;
    if (!Read(object, name, value))
        return "<PROPERTY [" + name + "] : NOT_RETRIEVABLE>";
    return value;
}

int OrvNXObjectUtils::GetProperty(ORVNXObject* object, const std::string& name, std::string& value, int retryUpperCase,
                                  OrvPropertyLockInfo& /*info*/)
{
    value.clear();
    if (object == nullptr)
    {
        value = "<PROPERTY [" + name + "] : NOT_RETRIEVABLE>";
        return 0;
    }
    if (object->HasAttribute(name.c_str()) != 0 && Read(object, name, value))
        return 1;
    const std::string upper = OrvStringTools::ToUpper(name);
    if (retryUpperCase != 0 && upper != name && object->HasAttribute(upper.c_str()) != 0 && Read(object, upper, value))
        return 1;
    value.clear();
    return 0;
}

int OrvNXObjectUtils::SetProperty(ORVNXObject* object, const std::string& name, const std::string& value,
                                  OrvPropertyLockInfo& info, ORV_VALUE_TYPE type)
{
    if (object == nullptr)
    {
        Warn("Cannot set attribute >" + name + "< on a NULL object");
        return kFailed;
    }
    const std::string shortName = object->ShortCharacteristicName();
    // NX would keep both spellings as two attributes.
    for (const auto& [existing, unused] : object->GetAttributeNames())
        if (existing != name && OrvStringTools::ToUpper(existing) == OrvStringTools::ToUpper(name))
            object->DeleteAttribute(existing.c_str());

    std::string before;
    const bool present = object->HasAttribute(name.c_str()) != 0 && Read(object, name, before);
    const bool wasLocked = object->GetAttributeLock(name.c_str()) == ORV_ATTR_LOCK_VAL_LOCKED;
    if (wasLocked && object->SetAttributeLock(name.c_str(), ORV_ATTR_LOCK_VAL_UNLOCKED) != 0)
    {
        Warn("Failed to unlock attribute >" + name + "< on >" + shortName + "<");
        return kFailed;
    }
    const orv_attr_type nxType = OrvNXPDMTools::GetNXAttrType(type);
    if (object->SetAttributeFromStringWCatC(name.c_str(), value.c_str(), info.category.c_str(), 0, nxType) != 0)
    {
        Warn("Failed to set attribute >" + name + "< on >" + shortName + "<");
        return kFailed;
    }
    if (info.special != 0 && OrvSystemTools::TestSwitchIsSetTo("ObjectOptionsOccurrence") != 0)
        object->SetAttributeFromStringWCatC(name.c_str(), value.c_str(), info.category.c_str(), 2, nxType);
    std::string after;
    if (!Read(object, name, after) || after != value)
        OrvQuorel::Output("Failed to verify attribute " + name + " on >" + shortName + "<",
                          "expected >" + value + "<, found >" + after + "<", ORV_OUT_WARNING);
    bool locked = false;
    if (info.lock != 0 && OrvSystemTools::TestSwitchIsSetTo("OmitAttributeLocking") == 0)
    {
        if (object->SetAttributeLock(name.c_str(), ORV_ATTR_LOCK_VAL_LOCKED) != 0)
        {
            Warn("Failed to lock attribute >" + name + "< on >" + shortName + "<");
            return kFailed;
        }
        locked = true;
    }
    if (present && before == value && locked == wasLocked)
        return -2;
    object->SetMarker(OBJECT_IS_DIRTY);
    return 1;
}

int OrvNXObjectUtils::CleanupProperty(ORVNXObject* object, const std::string& name)
{
    if (object == nullptr || object->HasAttribute(name.c_str()) == 0)
        return -2;
    if (OrvStringTools::TokenizeToSet(OmitList(), "; ", 1).count(name) != 0)
    {
        OrvQuorel::Print("Omit to delete the attribute >" + name + "< (as per option OmitAttrSynch)");
        return -2;
    }
    const std::string description = "attribute >" + name + "< from >" + object->ShortCharacteristicName() + "<";
    if (object->DeleteAttribute(name.c_str()) != 0 || object->HasAttribute(name.c_str()) != 0)
    {
        Warn("Failed to delete " + description);
        return kFailed;
    }
    OrvQuorel::Print("Successfully deleted " + description);
    return 1;
}

namespace
{
// NX tags are positive 32-bit numbers.
bool IsTag(const std::string& text)
{
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}
} // namespace

void OrvNXObjectUtils::SetupObjectTracking()
{
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    for (const std::string& item : OrvStringTools::Tokenize(OrvOptionValue::Text("QuorelTrackNXObjectTags"), ",", 1))
    {
        const std::string tag = OrvStringTools::Trim(item);
        if (tag.empty())
            continue;
        // Anything but a number would track tag 0, which means all.
        if (!IsTag(tag))
        {
            OrvQuorel::Output("Ignoring the NX object tag >" + tag + "<, it is no number", "", ORV_OUT_WARNING);
            continue;
        }
        manager.AddTrackedTag(std::stoi(tag));
    }
    for (const std::string& item : OrvStringTools::Tokenize(OrvOptionValue::Text("QuorelTrackNXObjectPtrs"), ",", 1))
    {
        const std::string address = OrvStringTools::Trim(item);
        if (!address.empty())
            manager.AddTrackedPtr(address.c_str());
    }
}
