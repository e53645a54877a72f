#include "asm/AsmLeafNXDrw.h"

// Built from the path directly: the same names as an AsmNodeNX of that path, without a throw-away copy.
AsmLeafNXDrw::AsmLeafNXDrw(const std::string& path) : AsmNodeNX(path)
{
    mClassId = ASMNODE_LEAF_NXDRW;
}

AsmLeafNXDrw::AsmLeafNXDrw(const AsmNode& source, bool copyLinks) : AsmNodeNX(source, copyLinks) {}
