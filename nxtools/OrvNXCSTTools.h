#pragma once

#include <string>

#include "base/system/OrvClassTrace.h"

class ORVNXObjectList;
class ORVNXPart;

// Assembly constraints of NX parts as the program sees them.
class OrvNXCSTTools
{
public:
    // Under the test switch "DumpConstraints": one line per constraint the
    // part owns, with the components it references.
    static void DumpConstraints(ORVNXPart* part, int level);
    // The constraints of the part and of every part above it in the structure
    // that reference the component (all for -1); a new list, never null, that
    // the caller owns.
    static ORVNXObjectList* GetAllFatherConstraints(ORVNXPart* part, int componentTag);
    // Suppresses those constraints; the number suppressed, -1 when any
    // suppression failed or the part has no node.
    static int SuppressAllFatherConstraints(ORVNXPart* part, int componentTag);
    // The same for the constraints of this part alone.
    static int SuppressConstraints(ORVNXPart* part, int componentTag);
    // Records every constraint's validity under the label and reports what
    // got better or worse since the previous check.
    static void CheckCSTLinkStatus(ORVNXPart* part, const std::string& label);
    // Deletes the invalid constraints of a product as QuorelCleanInvalidCSTs asks.
    static void RemoveInvalidConstraints(ORVNXPart* part);
    // The class's process-wide state.
    struct Statics
    {
        OrvClassTrace trace{"OrvNXCSTTools"};
    };

private:
    friend class OrvNXToolsTestState;
    static Statics& State();
};
