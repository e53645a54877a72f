#pragma once

// Run-wide set-up of the NX wrapper objects from the options.
class OrvNXObjectUtils
{
public:
    OrvNXObjectUtils() = delete;

    // Hands the comma lists of QuorelTrackNXObjectTags and
    // QuorelTrackNXObjectPtrs to the wrapper's object manager, whose objects
    // with those tags or addresses then trace what happens to them.
    static void SetupObjectTracking();
};
