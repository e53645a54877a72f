#pragma once

class ORVNXPart;

// Assembly constraints of NX parts as the program sees them.
class OrvNXCSTTools
{
public:
    // Under the test switch "DumpConstraints": one line per constraint the
    // part owns, with the components it references.
    static void DumpConstraints(ORVNXPart* part, int level);
};
