/*
 * Reads, writes, deletes and lists attributes on NX objects through the ORVNXObject wrapper,
 * trying other spellings of a name where needed. The writing path runs through SetProperty: it
 * lifts an existing lock, writes, reads the value back, locks if asked, and only then has
 * CleanupProperties delete other spellings of the same name. Its result is 1 for a change, -2 when
 * nothing had to change, and kFailed for a failure; the deleting functions use the same codes. The
 * anonymous helpers keep static state between calls, namely a read buffer, the trace switch and
 * the omit list. InstallMasterDataHooks plugs these functions into OrvMDManager, which then
 * reaches part attributes through them.
 */
#include "nxtools/OrvNXObjectUtils.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "base/log/OrvQuorel.h"
#include "options/OrvOpt.h"
#include "base/strings/OrvOptionGeneration.h"
#include "base/strings/OrvStringTools.h"
#include "base/system/OrvSystemTools.h"
#include "masterdata/OrvMDManager.h"
#include "nxtools/OrvDRWTools.h"
#include "nxtools/OrvNXPDMTools.h"
#include "nxwrapper/ORVNXComponent.h"
#include "nxwrapper/ORVNXObject.h"
#include "nxwrapper/ORVNXObjectManager.h"
#include "nxwrapper/ORVNXPart.h"
#include "options/OrvOptionValue.h"
#include "qln/OrvQLNTypeUtils.h"
#include "run/OrvQuorelStats.h"

namespace
{
// Must stay apart from 1 (changed or found) and -2 (nothing to do), which callers compare against.
const int kFailed = -4711;

std::string NotRetrievable(const std::string& name)
{
    return "<PROPERTY [" + name + "] : NOT_RETRIEVABLE>";
}

// One wrapper read: into the usual buffer first, and for a longer value once
// more into one sized from the object's longest value.
int ReadOnce(ORVNXObject* object, const std::string& name, std::string& value)
{
    // One buffer of the usual size serves every read of the run (the program
    // has one thread), instead of one made and cleared per attribute.
    static std::vector<char> usual(ORVNXObject::kMaxAttrValueBuffer, '\0');
    // Clears what the previous read left, so an old value cannot be taken for this attribute's.
    usual[0] = '\0';
    int result = object->GetAttributeAsStringC(name.c_str(), usual.data(), -1);
    // The caller's value is assigned only on success; after any other result it still holds what
    // the caller put there.
    if (result == 1)
        value = usual.data();
    // -3 is the one result that leads to a second read with a larger buffer; every other one is
    // final.
    if (result != -3)
        return result;
    std::vector<char> buffer;
    // One more than the longest value, for the terminating null. The guard in the next line keeps
    // the buffer at one character or more even if the length comes back negative.
    const int length = object->GetMaxAttrValLength() + 1;
    buffer.assign(static_cast<size_t>(length > 0 ? length : 1), '\0');
    result = object->GetAttributeAsStringC(name.c_str(), buffer.data(), static_cast<int>(buffer.size()));
    if (result == 1)
        value = buffer.data();
    return result;
}

bool UtilsTrace()
{
    // Evaluated on the first call and then fixed for the run, so switching either setting later
    // has no effect here.
    static const bool on = OrvSystemTools::TestSwitchIsSetTo("OrvNXObjectUtils") != 0 ||
                           OrvSystemTools::TestSwitchIsSetTo("ORVQUORDEBUG") != 0;
    return on;
}

// The omit list is split at "; " exactly: "A;B" is one name.
bool IsOmitted(const std::string& name)
{
    // Asked for every attribute: the list is read again only after an
    // option may have changed, and its names are compared in place.
    static unsigned generation = 0;
    static std::string list;
    if (generation != OrvOptionGeneration::Current())
    {
        list = OrvOpt::QuorelOmitAttrSynch();
        generation = OrvOptionGeneration::Current();
    }
    // The view points into the static list, which is not reassigned while the loop runs. With "A;
    // B" the first pass compares "A" (positions 0 to 1), then start becomes 3 and the rest, "B",
    // is compared as the last name.
    const std::string_view names(list);
    size_t start = 0;
    while (true)
    {
        const size_t at = names.find("; ", start);
        if (names.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start) == name)
            return true;
        if (at == std::string_view::npos)
            return false;
        start = at + 2;
    }
}

// Puts back a lock that the write took off; a refusal is logged by the wrapper.
void RestoreLock(ORVNXObject* object, const std::string& name, bool lockedBefore)
{
    // The result is not passed on: the callers are already returning a failure of their own.
    if (lockedBefore)
        object->SetAttributeLock(name.c_str(), ORV_ATTR_LOCK_VAL_LOCKED);
}
} // namespace

// This and the three name functions after it accept null and return a fixed text instead, so
// messages can be built without a check.
std::string OrvNXObjectUtils::GetCharacteristicName(ORVNXObject* object)
{
    return object != nullptr ? object->CharacteristicName() : std::string("<unknown object name>");
}

std::string OrvNXObjectUtils::GetShortCharacteristicName(ORVNXObject* object)
{
    return object != nullptr ? object->ShortCharacteristicName() : std::string("<unknown short object name>");
}

std::string OrvNXObjectUtils::GetVeryShortCharacteristicName(ORVNXObject* object)
{
    return object != nullptr ? object->VeryShortCharacteristicName() : std::string("<unknown very short object name>");
}

std::string OrvNXObjectUtils::GetDisplayName(ORVNXComponent* component)
{
    return component != nullptr ? component->DisplayName() : std::string("<unknown display name>");
}

std::string OrvNXObjectUtils::GetClassIdAsString(ORVNXObject* object)
{
    return object != nullptr ? ORVNXObject::GetClassIdAsString(object->GetClassId()) : std::string("<unknown clid>");
}

// The object must not be null. The mapped number is 1 for each name, whatever the wrapper's own
// map holds.
std::map<std::string, int> OrvNXObjectUtils::GetAttributeNames(ORVNXObject* object)
{
    std::map<std::string, int> names;
    for (const auto& [name, unused] : object->GetAttributeNames())
        names[name] = 1;
    return names;
}

// The object must not be null. Values are returned, while types and categories are filled in the
// caller's maps, which are not cleared first: older entries stay unless the same name is read
// again. With no attributes both maps are left untouched.
std::map<std::string, std::string> OrvNXObjectUtils::GetAllProperties(ORVNXObject* object,
                                                                      std::map<std::string, std::string>& types,
                                                                      std::map<std::string, std::string>& categories)
{
    std::map<std::string, std::string> values;
    const bool trace = UtilsTrace();
    const int count = object->GetAttributeCount();
    if (count <= 0)
        return values;
    // One wrapper call for all attributes, into buffers sized from the
    // object's longest title and value: one block per kind, each
    // attribute's buffer at its place in it.
    int maxName = 0;
    int maxValue = 0;
    object->GetMaxAttrLengths(maxName, maxValue);
    const auto size = static_cast<size_t>(count);
    // One extra character for the terminating null. With a longest title of 11 characters nameSize
    // is 12, and the title of attribute 2 starts at offset 24 of its block.
    const size_t nameSize = static_cast<size_t>(std::max(maxName, 0)) + 1;
    const size_t valueSize = static_cast<size_t>(std::max(maxValue, 0)) + 1;
    const auto textSize = static_cast<size_t>(ORVNXObject::kTypeNameBuffer);
    std::vector<char> nameBlock(size * nameSize, '\0');
    std::vector<char> valueBlock(size * valueSize, '\0');
    std::vector<char> typeBlock(size * textSize, '\0');
    std::vector<char> categoryBlock(size * textSize, '\0');
    // The pointer arrays have one entry more than there are attributes, and it stays null. The
    // pointers refer into the blocks, so the blocks must not be resized after this.
    std::vector<char*> names(size + 1, nullptr);
    std::vector<char*> texts(size + 1, nullptr);
    std::vector<char*> typeNames(size + 1, nullptr);
    std::vector<char*> categoryNames(size + 1, nullptr);
    for (size_t i = 0; i < size; ++i)
    {
        names[i] = nameBlock.data() + i * nameSize;
        texts[i] = valueBlock.data() + i * valueSize;
        typeNames[i] = typeBlock.data() + i * textSize;
        categoryNames[i] = categoryBlock.data() + i * textSize;
    }
    object->GetAllAttributesC(names.data(), texts.data(), typeNames.data(), categoryNames.data());
    for (size_t i = 0; i < size; ++i)
    {
        // The blocks start zeroed, so an entry the wrapper did not fill reads as an empty name and
        // is skipped.
        const std::string name(names[i]);
        if (name.empty())
            continue;
        // The references bind to the map elements, not to copies. If a title occurs twice, the
        // later one overwrites value, type and category alike.
        const std::string& value = values[name] = texts[i];
        const std::string& type = types[name] = typeNames[i];
        const std::string& category = categories[name] =
            categoryNames[i][0] == '\0' ? std::string("<No Category>") : std::string(categoryNames[i]);
        if (trace)
        {
            const std::string index = std::to_string(i);
            OrvQuorel::Print("ppNames [" + index + "] = >" + name + "<");
            OrvQuorel::Print("ppValues[" + index + "] = >" + value + "<");
            OrvQuorel::Print("ppTypes [" + index + "] = >" + type + "<");
            OrvQuorel::Print("ppCats  [" + index + "] = >" + category + "<");
        }
    }
    return values;
}

// Tries the exact name, then the Qlnify spelling, and the upper-case one only if upperCaseRetry is
// set and Qlnify leaves the name unchanged. Returns 1 when found, otherwise the wrapper's code for
// the last spelling tried. The lock info is only handed through, not filled.
int OrvNXObjectUtils::GetProperty(ORVNXObject* object, const std::string& name, std::string& value, int upperCaseRetry,
                                  OrvPropertyLockInfo& info)
{
    // This text survives only for a null object; a read that fails on all spellings ends with an
    // empty value.
    value = NotRetrievable(name);
    if (object == nullptr)
        return kFailed;
    const int result = ReadOnce(object, name, value);
    if (result == 1)
        return 1;
    const std::string qlnified = OrvQLNTypeUtils::Qlnify(name);
    // The retry passes 0, so a changed spelling is not tried in upper case as well.
    if (qlnified != name)
        return GetProperty(object, qlnified, value, 0, info);
    const std::string upper = OrvStringTools::ToUpper(name);
    if (upperCaseRetry != 0 && upper != name)
        return GetProperty(object, upper, value, 0, info);
    value.clear();
    return result;
}

int OrvNXObjectUtils::GetProperty(ORVNXObject* object, const std::string& name, std::string& value)
{
    OrvPropertyLockInfo info;
    return GetProperty(object, name, value, 0, info);
}

// The result code is dropped, so a missing attribute and one with an empty value both give an
// empty text. A null object gives the NOT_RETRIEVABLE text.
std::string OrvNXObjectUtils::GetPropertyValue(ORVNXObject* object, const std::string& name)
{
    std::string value;
    GetProperty(object, name, value);
    return value;
}

// Expects the lock wish, category and inheritance in info, and marks the object dirty when value,
// lock state or leftover spellings changed.
int OrvNXObjectUtils::SetProperty(ORVNXObject* object, const std::string& name, const std::string& value,
                                  OrvPropertyLockInfo& info, ORV_VALUE_TYPE type)
{
    if (object == nullptr)
        return kFailed;
    const std::string shortName = GetShortCharacteristicName(object);
    // A category the wrapper cannot give back whole would read back as none.
    if (info.category.size() >= static_cast<size_t>(ORVNXObject::kTypeNameBuffer))
    {
        OrvQuorel::Output("Failed to set attribute " + name + " on >" + shortName + "<",
                          "The category >" + info.category + "< is longer than " +
                              std::to_string(ORVNXObject::kTypeNameBuffer - 1) + " characters",
                          ORV_OUT_WARNING);
        return kFailed;
    }
    std::string old;
    // Reads the exact name only. GetProperty would also accept another spelling, and an attribute
    // still to be created would then count as already set.
    const bool wasSet = ReadOnce(object, name, old) == 1;
    bool lockedBefore = false;
    // 0 means the lock was not touched, 2 that it was taken off, 1 that it was set at the end.
    int lockNow = 0;
    if (wasSet && object->GetAttributeLock(name.c_str()) == ORV_ATTR_LOCK_VAL_LOCKED)
    {
        lockedBefore = true;
        // Nothing has been written at this point, so a refusal can return without restoring
        // anything.
        if (object->SetAttributeLock(name.c_str(), ORV_ATTR_LOCK_VAL_UNLOCKED) != 0)
        {
            OrvQuorel::Output("Failed to unlock attribute " + name + " on >" + shortName + "<", "",
                              ORV_OUT_SEVERE_WARNING);
            return kFailed;
        }
        lockNow = 2;
    }
    const std::string failedSet = "Failed to set attribute " + name + " = >" + value + "< on >" + shortName;
    if (object->SetAttributeFromStringWCatC(name.c_str(), value.c_str(), info.category.c_str(), info.isInherited,
                                            OrvNXPDMTools::GetNXAttrType(type)) != 0)
    {
        OrvQuorel::Output(failedSet + "<", "", ORV_OUT_WARNING);
        RestoreLock(object, name, lockedBefore);
        return kFailed;
    }
    // Inherited attributes get a second write under this switch, with 2 in place of the
    // inheritance value and always as a string, whatever type was asked for.
    if (info.isInherited != 0 && OrvSystemTools::TestSwitchIsSetTo("ObjectOptionsOccurrence") != 0 &&
        object->SetAttributeFromStringWCatC(name.c_str(), value.c_str(), info.category.c_str(), 2,
                                            ORV_ATTR_TYPE_STRING) != 0)
    {
        OrvQuorel::Output(failedSet + "< with option ObjectOptionsOccurrence", "", ORV_OUT_WARNING);
        RestoreLock(object, name, lockedBefore);
        return kFailed;
    }
    std::string current;
    const bool readBack = ReadOnce(object, name, current) == 1;
    // Compares the raw text before and after the write; an attribute that did not exist before
    // counts as changed.
    const bool changed = readBack && (!wasSet || current != old);
    // A result of 0 means the texts differ. The comparison allows for encoding, so a value stored
    // in another encoding still passes as written.
    if (!readBack || OrvStringTools::CompareModuloEncoding(current, 2, value, 1) == 0)
    {
        // The attribute does not hold what was asked: a failure, and the
        // other spellings stay, as they may hold the only good value.
        OrvQuorel::Output("Failed to verify attribute " + name + " = >" + value + "< on >" + shortName + "<",
                          "Current value = >" + current + "<", ORV_OUT_WARNING);
        RestoreLock(object, name, lockedBefore);
        // The write may have altered the attribute although it failed the check, so the object is
        // still marked dirty.
        if (changed)
            object->SetMarker(OBJECT_IS_DIRTY);
        return kFailed;
    }
    // Without a lock wish, or with OmitAttributeLocking on, a lock taken off above is not put
    // back: the attribute ends unlocked.
    if (info.lock != 0 && OrvSystemTools::TestSwitchIsSetTo("OmitAttributeLocking") == 0)
    {
        if (object->SetAttributeLock(name.c_str(), ORV_ATTR_LOCK_VAL_LOCKED) != 0)
        {
            OrvQuorel::Output("Failed to lock attribute " + name + " on >" + shortName + "<", "",
                              ORV_OUT_SEVERE_WARNING);
            if (changed)
                object->SetMarker(OBJECT_IS_DIRTY);
            return kFailed;
        }
        lockNow = 1;
    }
    // Runs only after the new value was verified, since it deletes attributes that might otherwise
    // hold the last good value.
    int result = CleanupProperties(object, name);
    if (result == -2)
        result = wasSet && old == current && lockedBefore == (lockNow == 1) ? -2 : 1;
    // Deleting a spelling already gives 1. Otherwise -2 needs the same value and the same lock
    // state: locked before and locked again compares true with true and gives -2, while locked
    // before and now left open (lockNow 2) compares true with false and gives 1.
    if (result == 1)
        object->SetMarker(OBJECT_IS_DIRTY);
    return result;
}

// Takes lock, category and inheritance from GetAttrLockInfo for this name. A non-zero isInherited
// overrides the inheritance found there; 0 keeps it and does not switch it off.
int OrvNXObjectUtils::SetProperty(ORVNXObject* object, const std::string& name, const std::string& value,
                                  int isInherited)
{
    OrvPropertyLockInfo info;
    OrvNXPDMTools::GetAttrLockInfo(info, name);
    if (isInherited != 0)
        info.isInherited = isInherited;
    return SetProperty(object, name, value, info, ORV_VALUE_TYPE_STRING);
}

// -2 covers a null object, an omitted name and an absent attribute alike. The dirty marker is not
// set here; SetProperty does that for its own deletions.
int OrvNXObjectUtils::CleanupProperty(ORVNXObject* object, const std::string& name)
{
    if (object == nullptr)
        return -2;
    if (IsOmitted(name))
    {
        OrvQuorel::Print("Omit to delete the attribute >" + name + "< (as per option OmitAttrSynch)");
        return -2;
    }
    if (object->HasAttribute(name.c_str()) == 0)
        return -2;
    const std::string description = "attribute >" + name + "< from >" + GetShortCharacteristicName(object) + "<";
    if (object->DeleteAttribute(name.c_str()) != 0)
    {
        // Callers tell a refusal from an absent attribute: it is a failure.
        OrvQuorel::Output("OrvNXObjectUtils::CleanupProperty", "Failed to delete " + description, ORV_OUT_WARNING);
        return kFailed;
    }
    OrvQuorel::Print("Successfully deleted " + description);
    return 1;
}

// Deletes the upper-case, lower-case and Qlnify spellings, but not the name itself: for "Abc" that
// includes "ABC" and "abc". If two spellings coincide, the second finds nothing left and does no
// harm. A refused deletion is logged but does not show in the result.
int OrvNXObjectUtils::CleanupProperties(ORVNXObject* object, const std::string& name)
{
    int result = -2;
    for (const std::string& variant :
         {OrvStringTools::ToUpper(name), OrvStringTools::ToLower(name), OrvQLNTypeUtils::Qlnify(name)})
        if (variant != name && CleanupProperty(object, variant) == 1)
            result = 1;
    return result;
}

// Only the names of the map are used; the values shown are read afresh from the object, which must
// not be null unless the map is empty.
void OrvNXObjectUtils::DumpAttributes(const std::string& header, ORVNXObject* object,
                                      const std::map<std::string, std::string>& attributes)
{
    if (attributes.empty())
    {
        OrvQuorel::DebugOutput("OrvNXObjectUtils::DumpAttributes", "empty map");
        return;
    }
    OrvQuorel::PrintInfoForced(header);
    const int total = static_cast<int>(attributes.size());
    int k = 0;
    for (const auto& [name, unused] : attributes)
    {
        const std::string text = object->HasAttribute(name.c_str()) != 0 ? GetPropertyValue(object, name)
                                                                         : std::string("[PROPERTY NOT SET IN NX]");
        OrvQuorel::PrintInfoForced(OrvStringTools::CounterText(++k, total) + "  " +
                                   OrvStringTools::FillUp(name, 20, false, ' ') + " = " +
                                   OrvStringTools::FillUp(">" + text + "<", 20, false, ' '));
    }
}

namespace
{
// NX tags are positive 32-bit numbers.
bool IsTag(const std::string& text)
{
    // At most nine digits keep the number at 999999999 or below, so std::stoi in
    // SetupObjectTracking cannot overflow an int. The unsigned char parameter matters because
    // std::isdigit is undefined for negative values.
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}
} // namespace

void OrvNXObjectUtils::SetupObjectTracking()
{
    ORVNXObjectManager& manager = ORVNXObjectManager::GetInstance();
    for (const std::string& item : OrvStringTools::Tokenize(OrvOpt::QuorelTrackNXObjectTags(), ",", 1))
    {
        // Trimming lets the list be written with blanks after the commas, such as "12, 34";
        // entries left empty are skipped.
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
    for (const std::string& item : OrvStringTools::Tokenize(OrvOpt::QuorelTrackNXObjectPtrs(), ",", 1))
    {
        const std::string address = OrvStringTools::Trim(item);
        if (!address.empty())
            manager.AddTrackedPtr(address.c_str());
    }
}

// Has to run before OrvMDManager uses the hooks. The lambdas capture nothing, so running it again
// just assigns the same functions.
void OrvNXObjectUtils::InstallMasterDataHooks()
{
    OrvMDManager::PropertyHooks& hooks = OrvMDManager::Properties();
    hooks.get = [](ORVNXPart* part, const std::string& name, std::string& value)
    {
        OrvPropertyLockInfo info;
        return GetProperty(part, name, value, 0, info);
    };
    hooks.set = [](ORVNXPart* part, const std::string& name, const std::string& value, const std::string& category)
    {
        OrvPropertyLockInfo info;
        OrvNXPDMTools::GetAttrLockInfo(info, name);
        // The caller's category replaces the one from GetAttrLockInfo, even when it is empty; lock
        // and inheritance stay as looked up.
        info.category = category;
        return SetProperty(part, name, value, info, ORV_VALUE_TYPE_STRING);
    };
    hooks.erase = [](ORVNXPart* part, const std::string& name) { return CleanupProperty(part, name); };
    hooks.addDrawingInfo = [](AsmNode* product, const std::string& tbsv)
    { OrvDRWTools::AddNewDrawingInfoToProductNode_catp2qln(product, tbsv); };
    // Does the same as addDrawingInfo: both hooks end in one function, so a change there affects
    // both.
    hooks.addTbsvToProduct = [](AsmNode* product, const std::string& tbsv)
    { OrvDRWTools::AddNewDrawingInfoToProductNode_catp2qln(product, tbsv); };
    // The hook takes a plain int, which must be a valid QUOR_STATS_TYPE value, as the cast does
    // not check it.
    hooks.addStats = [](const std::string& path, int type)
    { OrvQuorelStats::AddStats(path, static_cast<QUOR_STATS_TYPE>(type)); };
}
