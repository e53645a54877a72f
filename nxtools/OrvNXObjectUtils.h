#pragma once

#include <map>
#include <string>

#include "asm/OrvMetaAttribute.h"

class ORVNXComponent;
class ORVNXObject;
struct OrvPropertyLockInfo;

// Names and attributes ("properties") of wrapped NX objects as texts and
// maps: reading with retries under other forms of the name, writing with
// unlocking, verification, re-locking and change detection, deleting under
// the omit list, dumping. Names, values and attribute lists come from the
// wrapper as whole strings, so nothing is cut at a buffer size.
//
// Result codes: 1 read / changed / deleted; -1 attribute not set; -2 nothing
// changed or deleted; -3 value too long even for the resized read; -4711 no
// object, or a step of a write failed (the attribute then keeps its other
// spellings, and a lock taken off for the write is put back).
class OrvNXObjectUtils
{
public:
    OrvNXObjectUtils() = delete;

    static std::string GetCharacteristicName(ORVNXObject* object);
    static std::string GetShortCharacteristicName(ORVNXObject* object);
    static std::string GetVeryShortCharacteristicName(ORVNXObject* object);
    static std::string GetDisplayName(ORVNXComponent* component);
    static std::string GetClassIdAsString(ORVNXObject* object);

    // name -> 1 for every attribute of the object (not null).
    static std::map<std::string, int> GetAttributeNames(ORVNXObject* object);
    // name -> value of every attribute; the type names and categories ("<No
    // Category>" for none) go into the out-maps (not null).
    static std::map<std::string, std::string> GetAllProperties(ORVNXObject* object,
                                                               std::map<std::string, std::string>& types,
                                                               std::map<std::string, std::string>& categories);
    // Reads one attribute; a failed read is tried once under the qlnified
    // name and, with upperCaseRetry, else under the upper-case name. The value
    // is empty unless read (a placeholder for a null object).
    static int GetProperty(ORVNXObject* object, const std::string& name, std::string& value, int upperCaseRetry,
                           OrvPropertyLockInfo& info);
    static int GetProperty(ORVNXObject* object, const std::string& name, std::string& value);
    // The value, empty when unset or unreadable.
    static std::string GetPropertyValue(ORVNXObject* object, const std::string& name);
    // Writes, verifies, locks as info says, and only then deletes the other
    // spellings of the name (upper, lower, qlnified case). 1 when anything
    // changed (the object is then marked dirty), -2 when nothing did, -4711
    // when a step failed or the value does not read back.
    static int SetProperty(ORVNXObject* object, const std::string& name, const std::string& value,
                           OrvPropertyLockInfo& info, ORV_VALUE_TYPE type);
    // The same for a text, locked and categorised as the options say for the
    // name (OrvNXPDMTools::GetAttrLockInfo); a non-zero isInherited writes on
    // the component instance.
    static int SetProperty(ORVNXObject* object, const std::string& name, const std::string& value, int isInherited);
    // 1 deleted, -2 absent or kept by QuorelOmitAttrSynch, -4711 refused.
    static int CleanupProperty(ORVNXObject* object, const std::string& name);
    // Deletes the upper-case, lower-case and qlnified forms of the name that
    // differ from it; 1 when one was deleted, else -2.
    static int CleanupProperties(ORVNXObject* object, const std::string& name);
    // Forced INFO lines: the header, then the object's current value of every
    // name of the map; nothing but a DEBUG line for an empty map.
    static void DumpAttributes(const std::string& header, ORVNXObject* object,
                               const std::map<std::string, std::string>& attributes);
    // Hands the comma lists of QuorelTrackNXObjectTags and
    // QuorelTrackNXObjectPtrs to the wrapper's object manager, whose objects
    // with those tags or addresses then trace what happens to them.
    static void SetupObjectTracking();
    // Gives the master data their access to part attributes: reads without
    // the upper-case retry, writes as strings with the lock flag of
    // QuorelMetaDataLocking, deletes under the omit list.
    static void InstallMasterDataHooks();
};
