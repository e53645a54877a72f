#include "asm/AsmLeafNXPart.h"

// Built from the path directly: the same names as an AsmNodeNX of that path, without a throw-away copy.
AsmLeafNXPart::AsmLeafNXPart(const std::string& path) : AsmNodeNX(path)
{
    mClassId = ASMNODE_LEAF_NXPART;
}

AsmLeafNXPart::AsmLeafNXPart(const std::string& fileName, const std::string& folder) : AsmNodeNX(fileName, folder)
{
    mClassId = ASMNODE_LEAF_NXPART;
}

AsmLeafNXPart::AsmLeafNXPart(const AsmNode& source, bool copyLinks) : AsmNodeNX(source, copyLinks) {}
