#include "asm/AsmLeafNXKinArc.h"

// Built from the path directly: the same names as an AsmNodeNX of that path, without a throw-away copy.
AsmLeafNXKinArc::AsmLeafNXKinArc(const std::string& path) : AsmNodeNX(path)
{
    mClassId = ASMNODE_LEAF_NX_KIN_ARC;
}

AsmLeafNXKinArc::AsmLeafNXKinArc(const std::string& fileName, const std::string& folder) : AsmNodeNX(fileName, folder)
{
    mClassId = ASMNODE_LEAF_NX_KIN_ARC;
}

AsmLeafNXKinArc::AsmLeafNXKinArc(const AsmNode& source, bool copyLinks) : AsmNodeNX(source, copyLinks) {}
