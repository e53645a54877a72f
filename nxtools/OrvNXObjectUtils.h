#pragma once

#include <string>

#include "asm/OrvMetaAttribute.h"

class ORVNXObject;
struct OrvPropertyLockInfo;

// Attribute access on NX objects as the PDM tools need it: reading with one
// retry under another spelling, writing with unlocking, verification and
// locking, and deleting.
class OrvNXObjectUtils
{
public:
    OrvNXObjectUtils() = delete;

    static std::string GetCharacteristicName(ORVNXObject* object);
    static std::string GetShortCharacteristicName(ORVNXObject* object);
    // The value as text, empty when unset.
    static std::string GetPropertyValue(ORVNXObject* object, const std::string& name);
    // 1 and the value when the attribute was read; otherwise the value is
    // empty. retryUpperCase: a failed read is tried once more in upper case.
    static int GetProperty(ORVNXObject* object, const std::string& name, std::string& value, int retryUpperCase,
                           OrvPropertyLockInfo& info);
    // 1 when the attribute changed, -2 when nothing changed, -4711 when the
    // object is null or unlocking, writing or locking failed.
    static int SetProperty(ORVNXObject* object, const std::string& name, const std::string& value,
                           OrvPropertyLockInfo& info, ORV_VALUE_TYPE type);
    // 1 deleted, -2 nothing to delete (or kept by QuorelOmitAttrSynch), -4711
    // when the deletion failed.
    static int CleanupProperty(ORVNXObject* object, const std::string& name);
    // Hands the comma lists of QuorelTrackNXObjectTags and
    // QuorelTrackNXObjectPtrs to the wrapper's object manager, whose objects
    // with those tags or addresses then trace what happens to them.
    static void SetupObjectTracking();
};
